// The bar manager: one per form, owning the form's command items, bars and dock sites,
// carrying the settings every bar window and view reads, choosing the painter class and
// the metrics derived from it. Also the process-wide services of the command bars that
// are not tied to one manager: the manager list, the item-kind registry, the list of live
// bar windows and the temporary items.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bars/kdBarTypes.h"
#include "classlib/Component.h"
#include "classlib/Events.h"
#include "classlib/Graphics.h"
#include "classlib/ImageList.h"
#include "lookandfeel/kcLookAndFeels.h"

class TCustomForm;
class TCustomImageList;
class TChangeLink;
class TkdThemeChangedNotificator;
struct HELPINFO;
class TkdBarManagerCategories;
class TkdBarBackgrounds;
class TkdBarPopupMenuLinks;

using TkdBarEvent = TDelegate<void(TkdBarManager* Sender, TkdBar* ABar)>;
using TkdBarVisibleChangeEvent = TDelegate<void(TkdBarManager* Sender, TkdBar* ABar)>;
using TkdBarItemLinkEvent = TDelegate<void(TkdBarManager* Sender, TkdBarItemLink* AItemLink)>;
using TkdBarCanDockingEvent =
    TDelegate<void(TkdBar* Sender, TkdBarDockingStyle Style, TkdDockControl* DockControl, bool& CanDocking)>;
using TkdBarMenuMergeEvent = TDelegate<void(TkdBarManager* Sender, TkdBarManager* ChildBarManager, bool AddItems)>;
using TkdBarShowPopupEvent = TDelegate<void(TkdBarManager* Sender, TkdBarItemLinks* PopupItemLinks)>;
using TkdBarClickItemEvent = TDelegate<void(TkdBarManager* Sender, TkdBarItem* ClickedItem)>;

// Resource strings of the manager's failures.
extern const TResStringRec SkdBarManagerBadOwner;
extern const TResStringRec SkdBarManagerMoreThanOne;

class TkdBarManager : public TComponent {
  KLV_CLASS(TkdBarManager, TComponent)
 public:
  // Owner: a form (none: the application's main form). Raises EkdBarManagerError for
  // another owner and for a form that has a manager already.
  explicit TkdBarManager(TComponent* AOwner);
  ~TkdBarManager() override;

  TCustomForm* GetOwnerForm() const { return FOwnerForm; }
  void Loaded() override;
  void SetName(const std::string& NewName) override;

  // ---- Items
  int32_t GetItemCount() const { return static_cast<int32_t>(FItems.size()); }
  TkdBarItem* GetItem(int32_t Index) const;
  TkdBarItem* ItemByName(std::string_view Name) const;
  void MoveItem(int32_t CurIndex, int32_t NewIndex);
  // Puts the item behind the last item of the category and into it (kdBarCustomizing.cpp).
  void MoveItemToCategory(TkdBarItem* Item, int32_t Category);
  void ExchangeItem(int32_t Index1, int32_t Index2);
  int32_t ItemsOfCategory(int32_t Category, std::vector<TkdBarItem*>& List) const;
  int32_t VisibleItemsOfCategory(int32_t Category, std::vector<TkdBarItem*>& List) const;
  // Registration (by the items themselves).
  void AddItem(TkdBarItem* Item);
  void RemoveItem(TkdBarItem* Item);
  // Tells the customizing dialog about a changed item (a later part; nothing yet).
  void ItemChanged(TkdBarItem* Item);

  // ---- Bars
  TkdBars* GetBars() const { return FBars.get(); }
  TkdBars* Bars() const { return FBars.get(); }
  // The bitmaps tiled behind the bars and docks and behind the menus.
  TkdBarBackgrounds* GetBackgrounds() const { return FBackgrounds.get(); }
  void SetBackgrounds(TkdBarBackgrounds* Value);
  TkdBar* BarByName(std::string_view Name) const;
  TkdBar* BarByCaption(std::string_view Caption) const;
  TkdBar* FindBarByCaption(std::string_view Caption) const { return BarByCaption(Caption); }
  TkdBar* GetMainMenuBar() const { return FMainMenuBar; }
  void SetMainMenuBar(TkdBar* Value) { FMainMenuBar = Value; }
  TkdBarControl* GetMainMenuControl() const;

  // ---- Dock sites
  int32_t GetDockControlCount() const { return static_cast<int32_t>(FDockControls.size()); }
  TkdDockControl* GetDockControl(int32_t Index) const;
  void AddDockControl(TkdDockControl* DockControl);
  void RemoveDockControl(TkdDockControl* DockControl);
  // Bars whose window the system destroyed with a window it hung on (its dock's or its
  // form's); they are shown again when that window is back.
  void AddBarToShowAgain(TkdBar* Bar);
  void ForgetBarToShowAgain(TkdBar* Bar);
  // Shows again the waiting bars of the dock (and, for an edge dock, which comes back with
  // the form's window, the floating ones), the last added first.
  void ShowBarsAgain(TkdDockControl* Dock);
  int32_t BarsToShowAgainCount() const { return static_cast<int32_t>(FBarsToShowAgain.size()); }
  // The widths of the left and right edge docks and the heights of the top and bottom ones.
  std::vector<int32_t> GetDockControlHeights() const;
  void SetDockControlHeights(const std::vector<int32_t>& Sizes);

  // ---- Categories (kdBarCategories.cpp)
  TkdBarManagerCategories* Categories() const { return FCategories.get(); }
  int32_t GetCategoryCount() const;
  TkdBarItemVisible GetCategoryItemsVisible(int32_t Index) const;
  bool GetCategoryVisible(int32_t Index) const;
  // Gives the category's items whose Visible was the category's value the new one; with
  // AutoHideEmptyBars hides the bars that end up empty and shows those it hid again.
  void SetCategoryItemsVisible(int32_t Index, TkdBarItemVisible Value);
  void SetCategoryVisible(int32_t Index, bool Value);
  int32_t VisibleCategoryToIndex(int32_t N) const;
  void ForgetAutoHiddenBar(TkdBar* Bar);
  // The bar was hidden by AutoHideEmptyBars and comes back when it has commands again.
  bool IsBarAutoHidden(const TkdBar* Bar) const;

  // ---- Groups and popup-menu links (kdBarCategories.cpp)
  TkdBarGroup* CreateGroup();
  void AddGroup(TkdBarGroup* Group);
  void InsertGroup(int32_t Index, TkdBarGroup* Group);
  void RemoveGroup(TkdBarGroup* Group);
  int32_t GetGroupCount() const { return static_cast<int32_t>(FGroups.size()); }
  TkdBarGroup* GetGroup(int32_t Index) const;
  TkdBarPopupMenuLinks* GetPopupMenuLinks() const { return FPopupMenuLinks.get(); }

  // ---- Hints (kdBarHints.cpp): the only entry for hints, from the bar and menu windows.
  void UpdateHint(bool Show, const std::string& Text = std::string());
  void DisplayHint();

  // ---- State
  bool IsDesigning() const { return FDesigning; }
  bool IsCustomizing() const { return FCustomizing; }
  // Customizing mode on or off (kdBarCustomizing.cpp).
  void SetCustomizing(bool Value);
  bool IsCustomizingOrDesigning() const { return FCustomizing || FDesigning; }
  bool IsLoading() const { return ComponentState().Contains(csLoading); }
  bool IsDestroying() const { return ComponentState().Contains(csDestroying); }
  bool InKeyboardMode() const { return FKeyboardModeBar != nullptr; }
  TkdBarControl* GetKeyboardModeBar() const { return FKeyboardModeBar; }
  void SetKeyboardModeBar(TkdBarControl* Value) { FKeyboardModeBar = Value; }
  TkdBarItemControl* GetSelectedItem() const { return FSelectedItem; }
  void SetSelectedItem(TkdBarItemControl* Value) { FSelectedItem = Value; }
  // The popup menus that use this manager (each registers itself while it does).
  const std::vector<TkdBarPopupMenu*>& PopupMenus() const { return FPopupMenus; }
  void AddPopupMenu(TkdBarPopupMenu* Menu);
  void RemovePopupMenu(TkdBarPopupMenu* Menu);
  bool CanReset() const { return FReadCount == 1 && FAllowReset; }
  // The designer's modified notice; sets the changed flag.
  void DesignerModified();
  bool IsChanged() const { return FChanged; }
  void SetChanged(bool Value) { FChanged = Value; }

  // ---- Redraw lock (a plain on/off state; callers save and restore it)
  bool GetLockUpdate() const { return FLockUpdate; }
  void SetLockUpdate(bool Value);

  // ---- Recent use
  int32_t CalcInitialUseCount() const { return FInitialUseCount; }
  // The smallest n >= 1 with n * (100 - Percents) div 100 > 0; 0 for 100.
  static int32_t InitialUseCountOf(int32_t Percents);

  // ---- Style, painter and metrics
  TkdBarManagerStyle GetStyle() const { return FStyle; }
  void SetStyle(TkdBarManagerStyle Value);
  TkcLookAndFeel* GetLookAndFeel() const { return FLookAndFeel.get(); }
  void SetLookAndFeel(TkcLookAndFeel* Value);
  TkdBarItemControlPainterClass PainterClass() const { return FPainterClass; }
  bool BarVisualStylesUsable() const { return FBarVisualStylesUsable; }
  virtual TkdBarItemControlPainterClass PainterClassForStyle();
  void UpdatePainterClass();
  void StyleChanged();
  bool IsRestyling() const { return FRestyling; }
  bool ShowsRecentItemsFirst() const;
  bool IsFlatStyleSet() const { return FStyle == bmsFlat; }
  void CalcItemMetrics();
  int32_t GlyphSize() const { return FGlyphSize; }
  int32_t ButtonWidth() const { return FButtonWidth; }
  int32_t ButtonHeight() const { return FButtonHeight; }
  int32_t ArrowWidth() const { return FArrowWidth; }
  int32_t GripOffset() const { return FGripOffset; }
  int32_t GripAreaSize() const { return FGripAreaSize; }
  int32_t SeparatorIndent() const { return FSeparatorIndent; }
  int32_t FloatFrameWidth() const;
  int32_t FloatFrameHeight() const;
  int32_t LargeButtonArrowSize() const;
  int32_t BarGripArea(const TkdBar* Bar) const;
  // The five flat-style brushes and the toolbar theme brush (none without visual styles).
  HBRUSH FlatBorderBrush() const { return FFlatBorderBrush; }
  HBRUSH FlatFaceBrush() const { return FFlatFaceBrush; }
  HBRUSH FlatCheckedBrush() const { return FFlatCheckedBrush; }
  HBRUSH FlatCheckedHotBrush() const { return FFlatCheckedHotBrush; }
  HBRUSH FlatSelectedBrush() const { return FFlatSelectedBrush; }
  HBRUSH ThemeFaceBrush() const { return FThemeFaceBrush; }
  void CreateBrushes();
  void RefreshBrushes();
  void ReleaseBrushes();
  void CreateFlatBrushes();
  void CreateToolbarThemeBrush();
  void RepaintAll();
  void RefreshFloatingShadows();
  // A system colour change (routed from the owner form).
  void SysColorChanged();
  // The font bar windows use by default.
  HFONT GetBarFontHandle() const { return FBarFont; }
  void UpdateSystemFont();
  void ThemeChanged();
  void LookAndFeelChanged(TkcLookAndFeel* Sender, TkcLookAndFeelValues AChangedValues);

  // ---- Image lists
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  TCustomImageList* GetLargeImages() const { return FLargeImages; }
  void SetLargeImages(TCustomImageList* Value);
  TCustomImageList* GetHotImages() const { return FHotImages; }
  void SetHotImages(TCustomImageList* Value);
  TCustomImageList* GetDisabledImages() const { return FDisabledImages; }
  void SetDisabledImages(TCustomImageList* Value);
  TCustomImageList* GetDisabledLargeImages() const { return FDisabledLargeImages; }
  void SetDisabledLargeImages(TCustomImageList* Value);

  // ---- Layout store (kdBarLayoutStore.cpp): the bars' arrangement and the personalization
  // options under a registry key (below HKEY_CURRENT_USER) or in an INI file. An empty
  // path or file name does nothing.
  void WriteLayoutToRegistry(const std::string& Path);
  void ReadLayoutFromRegistry(const std::string& Path);
  void WriteLayoutToIni(const std::string& FileName);
  void ReadLayoutFromIni(const std::string& FileName);
  // "Form.Dock" names a dock site of another form, "Dock" one of the manager's own form.
  TkdBarDockControl* FindDockControlByPath(const std::string& Path) const;

  // ---- Docking
  virtual bool CanDocking(TkdBar* Bar, TkdBarDockingStyle Style, TkdDockControl* DockControl);

  // ---- Clicks and events
  virtual void DoClickItem(TkdBarItem* Item);
  virtual void DoBarAfterReset(TkdBar* Bar);
  virtual void DoBarBeforeReset(TkdBar* Bar);
  virtual void DoBarClose(TkdBar* Bar);
  virtual void DoBarDockingStyleChange(TkdBar* Bar);
  virtual void DoCloseButtonClick();
  virtual void DoHelpButtonClick();
  virtual void DoShowCustomizingPopup(TkdBarItemLinks* Links);
  virtual void DoShowToolbarsPopup(TkdBarItemLinks* Links);

  // ---- Properties
  bool AllowCallFromAnotherForm = false;
  bool AlwaysMerge = false;
  bool AlwaysSaveText = false;
  bool CanCustomize = true;
  uint32_t HelpContext = 0;
  std::string IniFileName;
  TkdBarDockingStyles NotDocking;
  std::string RegistryPath;
  bool ShowHintForDisabledItems = true;
  bool StoreInIniFile = false;
  bool StoreInRegistry = false;
  bool StretchGlyphs = true;
  bool UseF10ForMenu = true;
  bool UseFullReset = false;

  bool GetAllowReset() const { return FAllowReset; }
  void SetAllowReset(bool Value) { FAllowReset = Value; }
  bool GetAutoDockColor() const { return FAutoDockColor; }
  void SetAutoDockColor(bool Value);
  bool GetAutoHideEmptyBars() const { return FAutoHideEmptyBars; }
  // Switched off, the bars it hid stay hidden for good.
  void SetAutoHideEmptyBars(bool Value) {
    FAutoHideEmptyBars = Value;
    if (!Value) FAutoHiddenBars.clear();
  }
  bool GetScaled() const { return FScaled; }
  void SetScaled(bool Value);
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* Value);
  int32_t GetButtonArrowWidth() const { return FButtonArrowWidth; }
  void SetButtonArrowWidth(int32_t Value);
  TColor GetDockColor() const;
  void SetDockColor(TColor Value);
  bool IsDockColorStored() const { return !FAutoDockColor; }
  bool GetFlatCloseButton() const { return FFlatCloseButton; }
  void SetFlatCloseButton(bool Value);
  bool GetHideFloatingBarsWhenInactive() const { return FHideFloatingBarsWhenInactive; }
  void SetHideFloatingBarsWhenInactive(bool Value);
  TColor GetImageListBkColor() const { return FImageListBkColor; }
  void SetImageListBkColor(TColor Value);
  int32_t GetLargeButtonArrowWidth() const { return FLargeButtonArrowWidth; }
  void SetLargeButtonArrowWidth(int32_t Value);
  bool GetLargeIcons() const { return FLargeIcons; }
  void SetLargeIcons(bool Value);
  bool GetMakeDisabledImagesFaded() const { return FMakeDisabledImagesFaded; }
  void SetMakeDisabledImagesFaded(bool Value);
  TkdBarMenuAnimations GetMenuAnimations() const { return FMenuAnimations; }
  void SetMenuAnimations(TkdBarMenuAnimations Value);
  bool GetMenusShowRecentItemsFirst() const { return FMenusShowRecentItemsFirst; }
  void SetMenusShowRecentItemsFirst(bool Value);
  int32_t GetMostRecentItemsPercents() const { return FMostRecentItemsPercents; }
  void SetMostRecentItemsPercents(int32_t Value);
  bool GetShowCloseButton() const { return FShowCloseButton; }
  void SetShowCloseButton(bool Value);
  bool GetShowFullMenusAfterDelay() const { return FShowFullMenusAfterDelay; }
  void SetShowFullMenusAfterDelay(bool Value);
  bool GetShowHelpButton() const { return FShowHelpButton; }
  void SetShowHelpButton(bool Value);
  bool GetShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  bool GetShowShortCutInHint() const { return FShowShortCutInHint; }
  void SetShowShortCutInHint(bool Value);
  bool GetSunkenBorder() const { return FSunkenBorder; }
  void SetSunkenBorder(bool Value);
  bool GetUseLargeImagesForLargeIcons() const { return FUseLargeImagesForLargeIcons; }
  void SetUseLargeImagesForLargeIcons(bool Value);
  bool GetUseSystemFont() const { return FUseSystemFont; }
  void SetUseSystemFont(bool Value);
  int32_t GetWaitForDockingTime() const { return FWaitForDockingTime; }
  void SetWaitForDockingTime(int32_t Value);

  TkdBarEvent OnBarAdd;
  TkdBarEvent OnBarAfterReset;
  TkdBarEvent OnBarBeforeReset;
  TkdBarEvent OnBarClose;
  TkdBarEvent OnBarDelete;
  TkdBarEvent OnBarDockingStyleChange;
  TkdBarVisibleChangeEvent OnBarVisibleChange;
  TkdBarItemLinkEvent OnItemLinkAdd;
  TkdBarItemLinkEvent OnItemLinkChange;
  TkdBarItemLinkEvent OnItemLinkDelete;
  TNotifyEvent OnCloseButtonClick;
  TkdBarCanDockingEvent OnDocking;
  TNotifyEvent OnHelpButtonClick;
  TNotifyEvent OnHideCustomizingForm;
  TkdBarMenuMergeEvent OnMenuMerge;
  TNotifyEvent OnShowCustomizingForm;
  TkdBarShowPopupEvent OnShowCustomizingPopup;
  TkdBarShowPopupEvent OnShowToolbarsPopup;
  TkdBarClickItemEvent OnClickItem;

  // ---- The owner form's messages and the floating bars (kdBarOwnerForm.cpp), handed
  // over by the call-window hook (kdBarHooks.cpp), with those of its MDI children.
  // Sees every message of the form's window before the form does; never consumes one.
  virtual void FormMessage(UINT Msg, WPARAM WParam, LPARAM LParam);
  bool IsFormActive() const { return FFormActive; }
  void SetFormActive(bool Active, bool Forced, HWND Window);
  void ShowFloatingBars(bool Active, bool Forced, HWND Window);
  void KeepFloatingBarsOnScreen();
  // F1 on an item: its help context through the application's help.
  void ShowItemHelp(const HELPINFO& Info);

  // ---- Multiple-document frames (kdBarMDI.cpp)
  void MDIChildChanged(HWND Window);
  void MergeChildMenu(HWND Child, bool Activate, bool SystemMenuOnly, bool KeepLocked);
  void AddSystemMenuItem(HWND Child);
  void RemoveSystemMenuItem();
  HWND GetActiveMDIChild() const;
  HWND GetMDIActiveChild() const { return FMDIChild; }
  bool IsMDIChildMaximized() const { return FMDIChildMaximized; }

  // ---- Customizing (kdBarCustomizing.cpp)
  // The modal drag loop of a link (or, with no link, of a command from the dialog's list).
  void DragItem(TkdBarItem* Item, TkdBarItemLink* Link);
  bool IsDraggingItem() const { return FDraggingItem; }
  TkdBarItem* GetDraggedItem() const { return FDraggedItem; }
  TkdBarItemLink* GetDraggedLink() const { return FDraggedLink; }
  void SetDraggedItem(TkdBarItem* Item, TkdBarItemLink* Link) {
    FDraggedItem = Item;
    FDraggedLink = Link;
  }
  HWND DragCaptureWindow() const;
  // The I-beam beside a view that shows where a dropped command goes; drawn twice it is gone.
  void DrawInsertMark(TkdBarItemControl* View, bool InGap, bool Vertical, bool FirstHalf);
  void FillToolbarsPopup(TkdBarItemLinks* Links);
  // A fresh collection for the entries of a toolbars popup. The manager keeps it until the
  // next popup, so that a chosen entry still exists after its menu closed.
  TkdBarItemLinks* NewToolbarsPopupEntries();
  void AddCustomizeItem(TkdBarItemLinks* Links, bool BeginGroup, TClass ItemClass);
  void ToolbarsPopupItemClick(TObject* Sender);
  void ResetUsageData();
  bool ConfirmResetUsageData();
  void CloseMenus();
  // A menu's detach bar is being dragged.
  bool IsDetachingMenu() const { return FDetachingMenu; }
  void SetDetachingMenu(bool Value) { FDetachingMenu = Value; }
  // The form's stored design, built again by the builder its form class registered
  // (RegisterBarDesignBuilder); none without one. The caller frees the form.
  TCustomForm* BuildDesignTimeCopy();
  // A form that builds its bars in code says so once they are made: they count as read from
  // the form's description (they can be reset, not renamed or deleted), as Loaded makes
  // them, without the loaded state that Loaded applies.
  void DesignBuilt();

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TkdBarItem;
  void FontChanged(TObject* Sender);
  void RefreshImageItems(int Which);
  void ImageListChanged(int Which);
  void SetImageList(TCustomImageList*& Field, TChangeLink* Link, TCustomImageList* Value, int Which);
  void LargeIconsChanged();
  void RelayoutAllBars();
  void OptionsChanged();

  TCustomForm* FOwnerForm = nullptr;
  bool FConstructed = false;
  bool FDesigning = false;
  bool FCustomizing = false;
  bool FChanged = false;
  bool FLockUpdate = false;
  int32_t FReadCount = 0;
  std::vector<TkdBarItem*> FItems;
  std::unique_ptr<TkdBarManagerCategories> FCategories;
  std::vector<TkdBar*> FAutoHiddenBars;
  std::vector<TkdBarPopupMenu*> FPopupMenus;
  std::vector<TkdBarGroup*> FGroups;
  std::unique_ptr<TkdBarPopupMenuLinks> FPopupMenuLinks;
  std::vector<TkdDockControl*> FDockControls;
  std::vector<TkdBar*> FBarsToShowAgain;
  std::unique_ptr<TkdBars> FBars;
  TkdBar* FMainMenuBar = nullptr;
  TkdBarControl* FKeyboardModeBar = nullptr;
  TkdBarItemControl* FSelectedItem = nullptr;
  int32_t FInitialUseCount = 20;

  // Owner form, MDI and customizing state.
  void ShowWaitingBars();
  void WriteStoredLayout();
  bool FFormActive = false;
  bool FShowingFloatingBars = false;
  bool FLayoutWritten = false;
  HWND FMDIChild = nullptr;
  bool FMDIChildMaximized = false;
  bool FMergedBarVisible = false;
  bool FMDILock = false;
  bool FMDIChanging = false;
  TkdBarItem* FDraggedItem = nullptr;
  TkdBarItemLink* FDraggedLink = nullptr;
  bool FDraggingItem = false;
  bool FDetachingMenu = false;
  std::unique_ptr<TkdBarItemLinks> FToolbarsPopupEntries;
  std::unique_ptr<TkdBarBackgrounds> FBackgrounds;

  TkdBarManagerStyle FStyle = bmsEnhanced;
  std::unique_ptr<TkcLookAndFeel> FLookAndFeel;
  std::unique_ptr<TkdThemeChangedNotificator> FThemeListener;
  TkdBarItemControlPainterClass FPainterClass = nullptr;
  bool FBarVisualStylesUsable = false;
  bool FRestyling = false;
  bool FSettingSystemFont = false;
  int32_t FGripOffset = 0, FGripAreaSize = 0, FSeparatorIndent = 0;
  int32_t FGlyphSize = 16, FButtonWidth = 23, FButtonHeight = 22, FArrowWidth = 11;
  HBRUSH FFlatBorderBrush = nullptr, FFlatFaceBrush = nullptr, FFlatCheckedBrush = nullptr,
         FFlatCheckedHotBrush = nullptr, FFlatSelectedBrush = nullptr, FThemeFaceBrush = nullptr;
  bool FSchemeAcquired = false;
  HFONT FBarFont = nullptr;
  std::unique_ptr<TFont> FFont;

  TCustomImageList* FImages = nullptr;
  TCustomImageList* FLargeImages = nullptr;
  TCustomImageList* FHotImages = nullptr;
  TCustomImageList* FDisabledImages = nullptr;
  TCustomImageList* FDisabledLargeImages = nullptr;
  std::unique_ptr<TChangeLink> FImagesLink, FLargeImagesLink, FHotImagesLink, FDisabledImagesLink,
      FDisabledLargeImagesLink;

  bool FAllowReset = true;
  bool FAutoDockColor = true;
  bool FAutoHideEmptyBars = false;
  bool FScaled = true;
  int32_t FButtonArrowWidth = 11;
  TColor FDockColor = clBtnFace;
  bool FFlatCloseButton = false;
  bool FHideFloatingBarsWhenInactive = true;
  TColor FImageListBkColor = clFuchsia;
  int32_t FLargeButtonArrowWidth = 13;
  bool FLargeIcons = false;
  bool FMakeDisabledImagesFaded = false;
  TkdBarMenuAnimations FMenuAnimations = maNone;
  bool FMenusShowRecentItemsFirst = true;
  int32_t FMostRecentItemsPercents = 95;
  bool FShowCloseButton = false;
  bool FShowFullMenusAfterDelay = true;
  bool FShowHelpButton = false;
  bool FShowHint = true;
  bool FShowShortCutInHint = false;
  bool FSunkenBorder = false;
  bool FUseLargeImagesForLargeIcons = false;
  bool FUseSystemFont = true;
  int32_t FWaitForDockingTime = 21;
};

class EkdBarManagerError : public Exception {
  KLV_CLASS(EkdBarManagerError, Exception)
 public:
  using Exception::Exception;
};

// Every live manager of the process, in creation order.
class TkdBarManagerList {
 public:
  int32_t Count() const { return static_cast<int32_t>(FManagers.size()); }
  TkdBarManager* GetManager(int32_t Index) const;
  TkdBarManager* CustomizingManager() const;
  void Add(TkdBarManager* Manager) { FManagers.push_back(Manager); }
  void Remove(TkdBarManager* Manager);

 private:
  std::vector<TkdBarManager*> FManagers;
};
TkdBarManagerList& BarManagerList();
// The live manager whose owner form is that component, or none.
TkdBarManager* ManagerOfForm(const TComponent* Form);

// Forms are built in code: a form class that wants its bars reset registers a builder
// that makes a fresh form of that class's design (with its manager) for the resets.
using TkdBarDesignBuilder = std::function<TCustomForm*()>;
void RegisterBarDesignBuilder(const std::string& FormClassName, TkdBarDesignBuilder Builder);
void UnregisterBarDesignBuilder(const std::string& FormClassName);
// True while a design copy is being built: its manager reads no stored layout.
bool BuildingBarDesignCopy();

// The effective drawing style (never bmsUseLookAndFeel) and whether it is not the
// Standard one.
TkdBarManagerStyle EffectiveBarStyle(const TkdBarManager* Manager);
bool HasEnhancedLook(const TkdBarManager* Manager);
void DesignModifiedOf(TkdBarManager* Manager);

// ---- Item kinds: item class -> view class, in registration order.
void RegisterItemKind(TClass ItemClass, TClass ViewClass, bool Public);
void UnregisterItemKind(TClass ItemClass);
// The view class registered for exactly that item class, or none.
TClass ItemKindViewClass(TClass ItemClass);
int32_t ItemKindCount();
int32_t PublicItemKindCount();
TClass PublicItemKind(int32_t Index);
// The class name without its first letter plus the first free number (case ignored).
std::string UniqueItemName(const TkdBarManager* Manager, TClass ItemClass);

// ---- Live bar windows
void AddBarControl(TCustomkdBarControl* Control);
void RemoveBarControl(TCustomkdBarControl* Control);
bool IsLiveBarControl(const TObject* Control);
int32_t BarControlCount();
TCustomkdBarControl* GetBarControl(int32_t Index);

// ---- Temporary items (the bars' own menus)
void AddTempItem(TkdBarItem* Item);
void RemoveTempItem(TkdBarItem* Item);
int32_t TempItemCount();
void FreeUnusedTempItems();

// ---- Small services
TkdBarItemVisible VisibleToItemVisible(bool Visible);
// "&" removed except a last character; "&&" becomes "&".
std::string RemoveAccelerators(std::string_view Text);
int32_t MinItemWidth(int32_t Width);
// Below 255 the window becomes layered with that opacity; at 255 it is plain again and
// redrawn with its frame and children.
void SetWindowAlphaBlend(HWND Window, uint8_t Value);
// Deletes the old handle; with Scaled, the font at the icon-title font's height (-11 at
// most), else a plain copy.
void CreateBarFont(TFont* Font, HFONT& Handle, bool Scaled);
