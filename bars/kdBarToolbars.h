// Toolbars: the model of one toolbar or of the main menu bar (TkdBar) and the manager's
// collection of bars (TkdBars), which also owns the form's four edge docks and runs the
// moving of a bar with the mouse. A bar never draws itself: when visible, its links own
// a toolbar window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bars/kdBarTypes.h"
#include "classlib/Component.h"
#include "classlib/Graphics.h"

class TkdBar : public TCollectionItem {
  KLV_CLASS(TkdBar, TCollectionItem)
 public:
  explicit TkdBar(TCollection* ACollection);
  ~TkdBar() override;

  TkdBars* GetBars() const;
  TkdBarManager* GetBarManager() const;
  TkdBarItemLinks* GetItemLinks() const { return FItemLinks.get(); }
  TkdBarItemLinks* ItemLinks() const { return FItemLinks.get(); }
  void SetItemLinks(TkdBarItemLinks* Value);
  // The window while the bar is visible.
  TkdBarControl* GetControl() const;
  std::string GetDisplayName() const override;

  // ---- Properties
  bool GetAllowClose() const { return FAllowClose; }
  void SetAllowClose(bool Value);
  bool AllowCustomizing = true;
  bool GetAllowQuickCustomizing() const { return FAllowQuickCustomizing; }
  void SetAllowQuickCustomizing(bool Value);
  bool AllowReset = true;
  uint8_t GetAlphaBlendValue() const { return FAlphaBlendValue; }
  void SetAlphaBlendValue(uint8_t Value);
  TBitmap* GetBackgroundBitmap() const { return FBackgroundBitmap.get(); }
  void SetBackgroundBitmap(TBitmap* Value);
  TkdBarBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TkdBarBorderStyle Value);
  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  TkdBarDockControl* GetDockControl() const { return FDockControl; }
  void SetDockControl(TkdBarDockControl* Value);
  TkdBarDockControl* GetDockedDockControl() const { return FDockedDockControl; }
  void SetDockedDockControl(TkdBarDockControl* Value);
  TkdBarDockingStyle DockedDockingStyle = dsTop;
  int32_t GetDockedLeft() const { return FDockedLeft; }
  int32_t GetDockedTop() const { return FDockedTop; }
  void SetDockedPosition(int Index, int32_t Value);
  void SetDockedLeft(int32_t Value) { SetDockedPosition(1, Value); }
  void SetDockedTop(int32_t Value) { SetDockedPosition(2, Value); }
  TkdBarDockingStyle GetDockingStyle() const { return FDockingStyle; }
  void SetDockingStyle(TkdBarDockingStyle Value);
  int32_t GetFloatLeft() const { return FFloatLeft; }
  int32_t GetFloatTop() const { return FFloatTop; }
  int32_t GetFloatClientWidth() const { return FFloatClientWidth; }
  int32_t GetFloatClientHeight() const { return FFloatClientHeight; }
  void SetFloatPosition(int Index, int32_t Value);
  void SetFloatLeft(int32_t Value) { SetFloatPosition(1, Value); }
  void SetFloatTop(int32_t Value) { SetFloatPosition(2, Value); }
  void SetFloatClientWidth(int32_t Value) { SetFloatPosition(3, Value); }
  void SetFloatClientHeight(int32_t Value) { SetFloatPosition(4, Value); }
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* Value);
  bool GetHidden() const { return FHidden; }
  void SetHidden(bool Value);
  bool GetIsMainMenu() const { return FIsMainMenu; }
  void SetIsMainMenu(bool Value);
  bool GetMultiLine() const { return FMultiLine; }
  void SetMultiLine(bool Value);
  // Set directly, without checks.
  std::string Name;
  TkdBarDockingStyles NotDocking;
  bool OneOnRow = false;
  // The bar has stood in a dock since it was made (its docked place is its own, not the
  // defaults).
  bool WasDocked = false;
  bool GetRotateWhenVertical() const { return FRotateWhenVertical; }
  void SetRotateWhenVertical(bool Value);
  int32_t GetRow() const { return FRow; }
  void SetRow(int32_t Value);
  bool GetShowMark() const { return FShowMark; }
  void SetShowMark(bool Value);
  bool GetSizeGrip() const { return FSizeGrip; }
  void SetSizeGrip(bool Value);
  bool GetUseOwnFont() const { return FUseOwnFont; }
  void SetUseOwnFont(bool Value);
  bool GetUseRecentItems() const { return FUseRecentItems; }
  void SetUseRecentItems(bool Value);
  bool GetUseRestSpace() const { return FUseRestSpace; }
  void SetUseRestSpace(bool Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  bool GetWholeRow() const { return FWholeRow; }
  void SetWholeRow(bool Value);

  // Values remembered while the manager loads.
  TkdBarDockControl* GetLoadedDockControl() const { return FLoadedDockControl; }
  TkdBarDockingStyle GetLoadedDockingStyle() const { return FLoadedDockingStyle; }
  bool GetLoadedVisible() const { return FLoadedVisible; }
  // Applies the remembered state after loading.
  void ApplyLoadedState();

  // ---- Queries
  TkdDockControl* GetRealDockControl() const;
  bool ShowsCloseButton() const;
  bool CanMove() const;
  bool CanReset() const { return FFromStoredDescription && AllowReset; }
  bool IsStatusBarLike() const;
  // A status-bar-like bar shows its size grip while it sits in the form's bottom-right
  // corner and the form is not maximized.
  bool ShowsSizeGrip() const;
  // The bar window's frame for a side (dsNone: floating): its total width and height.
  int32_t GetNonClientWidth(TkdBarDockingStyle Side) const;
  int32_t GetNonClientHeight(TkdBarDockingStyle Side) const;
  bool IsShortCut(TkdShortCut ShortCut);
  HFONT GetOwnFontHandle() const { return FOwnFontHandle; }

  void SetDockingStyleAndControl(TkdBarDockingStyle Style, TkdDockControl* DockControl);
  void SetLockUpdate(bool Value);
  bool GetLockUpdate() const { return FLockUpdate; }
  // The docked window's redraw flag while the manager's redraw lock is on.
  bool GetDockedRedrawLocked() const { return FDockedRedrawLocked; }
  void SetDockedRedrawLocked(bool Value) { FDockedRedrawLocked = Value; }
  void FontChanged(TObject* Sender = nullptr);
  // Takes a copy of the manager's font without making it the bar's own.
  void TakeManagerFont(TFont* Value);
  void Assign(TPersistent* Source) override;
  // Back to the form's design (the manager's design copy): with the manager's UseFullReset
  // every property and the links, otherwise the links only (with their usage). Nothing
  // without a design copy.
  void Reset();
  bool ConfirmReset();
  void MarkFromStoredDescription() { FFromStoredDescription = true; }
  // Built with the form (not made by the user).
  bool IsFromStoredDescription() const { return FFromStoredDescription; }
  // The bar is taking its own window away (hiding).
  bool IsHiding() const { return FHiding; }

  // Detached sub-items (a later part keeps them here).
  void AddDetachedSubItem(TCustomkdBarSubItem* Item);
  void RemoveDetachedSubItem(TCustomkdBarSubItem* Item);
  void ReleaseDetachedSubItems();

 private:
  friend class TkdBars;
  void ShowBar();
  void HideBar();
  void VisibleEvents();
  void Relayout();
  void RefreshWindow();
  bool FontUpdating() const { return FFontUpdating; }

  std::unique_ptr<TkdBarItemLinks> FItemLinks;
  bool FAllowClose = true;
  bool FAllowQuickCustomizing = true;
  uint8_t FAlphaBlendValue = 255;
  std::unique_ptr<TBitmap> FBackgroundBitmap;
  TkdBarBorderStyle FBorderStyle = bbsSingle;
  std::string FCaption;
  TColor FColor = clDefault;
  TkdBarDockControl* FDockControl = nullptr;
  TkdBarDockControl* FDockedDockControl = nullptr;
  int32_t FDockedLeft = 0, FDockedTop = 0;
  TkdBarDockingStyle FDockingStyle = dsNone;
  int32_t FFloatLeft = 0, FFloatTop = 0, FFloatClientWidth = 0, FFloatClientHeight = 0;
  std::unique_ptr<TFont> FFont;
  HFONT FOwnFontHandle = nullptr;
  bool FHidden = false;
  bool FIsMainMenu = false;
  bool FMultiLine = false;
  bool FRotateWhenVertical = true;
  int32_t FRow = 0;
  bool FShowMark = true;
  bool FSizeGrip = true;
  bool FUseOwnFont = false;
  bool FUseRecentItems = true;
  bool FUseRestSpace = false;
  bool FVisible = false;
  bool FWholeRow = false;

  TkdBarDockControl* FLoadedDockControl = nullptr;
  TkdBarDockingStyle FLoadedDockingStyle = dsNone;
  bool FLoadedVisible = false;
  bool FChangingDock = false;
  bool FLockUpdate = false;
  bool FDockedRedrawLocked = false;
  bool FFromStoredDescription = false;
  bool FFontUpdating = false;
  bool FHiding = false;
  std::vector<TCustomkdBarSubItem*> FDetachedSubItems;
};

class TkdBars : public TCollection {
  KLV_CLASS(TkdBars, TCollection)
 public:
  explicit TkdBars(TkdBarManager* ABarManager);
  ~TkdBars() override;

  TkdBarManager* GetBarManager() const { return FBarManager; }
  TPersistent* GetOwner() const override;
  TkdBar* Add();
  TkdBar* GetItem(int32_t Index) const;
  TkdBar* operator[](int32_t Index) const { return GetItem(Index); }
  std::string MakeUniqueBarName(const std::string& Text) const;

  // The edge dock of a side (none for dsNone or once it went).
  TkdDockControl* GetDockControl(TkdBarDockingStyle Style) const;
  void ForgetDockControl(TkdDockControl* Dock);
  bool IsBuiltInDock(const TkdDockControl* Dock) const;
  // Depth of the docking zone beyond the first and last rows.
  static constexpr int32_t DockingZoneSize = 23;

  bool IsLoading() const { return FLoading; }
  void SetLoading(bool Value) { FLoading = Value; }

  // ---- Moving bars between docks
  void DockBarAt(TkdBarControl* Window, TkdBarDockingStyle Style, TkdDockControl* Dock, POINT ScreenPoint);
  void UndockBar(TkdBarControl* Window);
  // The side and dock at a screen point (dsNone: floating).
  TkdBarDockingStyle FindDockAt(TkdBar* Bar, POINT ScreenPoint, TkdDockControl*& Dock);
  void MoveDraggedBar(TkdBarControl* Window, POINT ScreenPoint, bool FromTimer = false);
  void DragBar(TkdBarControl* Window);
  bool IsDragging() const { return FDragging; }
  TkdBarControl* GetDraggedWindow() const { return FDraggedWindow; }
  POINT GetDragOffset() const { return FDragOffset; }
  // The cursor's offset from the dragged window's top-left corner, and its side at the start.
  POINT GetDragAnchor() const { return FAnchor; }
  TkdBarDockingStyle GetDragStartStyle() const { return FDragStartStyle; }

 protected:
  void Update(TCollectionItem* Item) override {}

 private:
  TkdBarManager* FBarManager;
  TkdDockControl* FDocks[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  bool FLoading = false;
  TkdBarControl* FDraggedWindow = nullptr;
  TkdBarDockingStyle FDragStartStyle = dsNone;
  POINT FDragOffset{0, 0};
  POINT FAnchor{0, 0};  // the cursor's offset from a floating window's top-left corner
  bool FDragging = false;
  bool FDockingAllowed = false;
};
