// Tab strips: the tabs model (a tab, the tab list that is also a string list of the
// captions, the ordered visible indexes, the image link with rotated copies), the tab
// control with its single-line and multi-line layout, navigator buttons, hot tracking,
// keys and accelerators, the page control with its tab sheets, and the go dialog that
// lists every tab.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/ImageList.h"
#include "classlib/Strings.h"
#include "lookandfeel/kcContainer.h"
#include "lookandfeel/kcControls.h"
#include "lookandfeel/kcPCPaintersFactory.h"

// Keeps the state of a tab strip and divides the work between a model, a control and a painter.
// Tabs are addressed in two ways: by tab index, which counts hidden tabs too, and by visible
// index, the position in the ordered list of visible tabs. The hot, main, pressed and marked tabs
// and the painter calls use the visible index. The layout leaves its results in public fields of
// the tabs and the control, and the painter reads them to place, clip and draw. The page control
// puts a list of sheets on top of the same strip.
class TkcCustomTabControl;
class TkcPageControl;
class TkcTabs;
class TkcTabSheet;
class TkcPCGoDialog;

// tpTop and tpBottom give horizontal rows, tpLeft and tpRight vertical ones. Rows above or left of
// the page count as near rows and rows below or right of it as far rows, which lets one pair of
// row counts serve all four sides.
enum TkcTabPosition { tpTop, tpBottom, tpLeft, tpRight };
// Each value names a corner, but the strip's place along the row depends on just one half of it:
// left or right for horizontal rows, top or bottom for vertical ones. With tabs at the top,
// npRightTop and npRightBottom both put the buttons at the right end.
enum TkcPCNavigatorPosition { npLeftTop, npLeftBottom, npRightTop, npRightBottom };
enum TkcPCOption { pcoGoDialog, pcoNoArrows, pcoSort, pcoTopToBottomText };
using TkcPCOptions = TSet<TkcPCOption>;
// The values are also subscripts into the control's array of three button states, so a further
// button needs a larger array as well.
enum TkcPCNavigatorButton { nbPrev, nbNext, nbGoDialog };
using TkcPCNavigatorButtons = TSet<TkcPCNavigatorButton>;
// The state of a navigator button.
enum TkcNavigatorButtonState : uint8_t { nbsNormal, nbsPressed, nbsHot, nbsDisabled };
// The kind decides how much is repainted. For tcMainTab on a tab that isn't the main one, a
// painter of the Tabs family invalidates the whole row; for the other kinds the standard painter
// takes the tab's own rectangle, one pixel larger on each side.
enum TkcPCTabChange {
  tcContent,
  tcEnabled,
  tcFocus,
  tcHighlighted,
  tcHotTrack,
  tcMainTab,
  tcLayout,
  tcPressed,
  tcSelected,
  tcKeyboardMark
};
using TImageIndex = int32_t;

// Row bounds {first visible index, last visible index}.
struct TkcPCLineIndexBounds {
  // Both ends are inclusive, so {3, 6} is a row of four tabs and {-1, -1} a row without tabs.
  int32_t First = -1, Last = -1;
};
using TkcPCLineIndexBoundsArray = std::vector<TkcPCLineIndexBounds>;

// The navigator layout a painter gives for a set of buttons (what the layout keeps).
struct TkcPCNavigatorLayout {
  TRect TabsArea{0, 0, 0, 0};
  // The extras and the gap adjust where rows lie against the page; the Tabs painter sets 1 for
  // near rows with tabs at the top or left, -1 for far rows with tabs at the bottom or right, and
  // a gap of 0. AvailableLength is the room along the row and isn't clamped, so a control narrower
  // than its buttons gives a negative value.
  int32_t NearRowsExtra = 0, FarRowsExtra = 0, AreaGap = 0, AvailableLength = 0;
  // Starts equal to TabsArea; the Tabs painter then narrows it further, for instance to 2 to 248
  // where TabsArea goes from 0 to 248.
  TRect TabsAreaCopy{0, 0, 0, 0};
};

// The caption with accelerator marks removed: "&&" gives "&", a final lone "&" gives "_".
std::string TabDisplayCaption(const std::string& Caption);
// The accelerator character of a caption (0 when none).
char TabAccelerator(const std::string& Caption);

// ---------------------------------------------------------------------------------------
class TkcTab : public TPersistent {
  KLV_CLASS(TkcTab, TPersistent)
 public:
  TkcTab(TkcTabs* ATabs, int32_t AIndex);
  ~TkcTab() override;

  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool GetHighlighted() const { return FHighlighted; }
  void SetHighlighted(bool Value);
  // The stored image index (-1 none).
  TImageIndex GetStoredImageIndex() const { return FImageIndex; }
  // The image actually drawn (the control's answer).
  TImageIndex GetImageIndex() const;
  void SetImageIndex(TImageIndex Value);
  // Written to a window description only when it differs from the tab's index.
  bool IsImageIndexStored() const { return FImageIndex != FIndex; }
  bool GetSelected() const { return FSelected; }
  void SetSelected(bool Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  int32_t GetIndex() const { return FIndex; }
  TObject* GetObject() const { return FObject; }
  void SetObject(TObject* Value) { FObject = Value; }
  // The caption as it is measured, without accelerator marks. Widths have to come from this one;
  // GetCaption still holds the marks, which the text drawing needs to show the accelerator.
  const std::string& GetDisplayCaption() const { return FDisplayCaption; }

  int32_t VisibleIndex() const;
  TkcCustomTabControl* Control() const;
  TkcTabs* GetTabs() const { return FTabs; }
  bool IsHot() const;
  bool IsMainTab() const;
  bool IsPressed() const;
  bool IsMarked() const;
  // Painters ask this, not GetEnabled, before they apply hot or highlight colours, draw the focus
  // mark or draw the image as enabled.
  bool RealEnabled() const;

  TRect GetNormalRect() const;
  TRect GetFullRect() const;
  // The painter clips to this rectangle, invalidates it and, after painting, takes it out of the
  // clip region. Image, text and frame are placed by GetFullRect instead, and what falls outside
  // the display rectangle isn't shown.
  TRect GetDisplayRect() const;
  bool IsShown() const;
  int32_t RowExtent() const;
  TkcTabPosition Side() const;
  // A numeric kind that the standard painter tests for 5, 7 and 10: where the painter class keeps
  // the main tab's row next to the page, those kinds swap top and bottom margins and give the text
  // one more pixel.
  int32_t DrawKind() const;
  void Changed(TkcPCTabChange Kind);
  void AssignTo(TPersistent* Dest) const;

  // Layout fields.
  int32_t FillRow = 0;
  int32_t Left = 0, Top = 0;
  int32_t Width = 0;
  // Edge offsets for the tab. The Tabs painter gives zeros except for the main tab, which it
  // extends over its neighbours, with {-2, -2, 2, 1} for tabs at the top.
  TRect Correction{0, 0, 0, 0};
  // Subscript into the array from GetRowBounds. The theme part lookup checks it against the
  // array's size and, when it doesn't fit, takes the tab as a row of its own.
  int32_t Row = 0;
  // The display caption's text width as last measured, with the caption and the font it
  // was measured in: a layout measures again only the tabs whose caption or font changed
  // (a strip of thousands of tabs is laid out on every change).
  std::string MeasuredCaption;
  // Compared byte for byte with the control's current font, so a difference in any field, not just
  // in face or size, causes a new measurement.
  LOGFONTA MeasuredFont{};
  int32_t MeasuredTextWidth = -1;
  // A bitmap the painter may keep for the tab; freed whenever the tab is re-measured.
  std::unique_ptr<TBitmap> CacheBitmap;
  std::unique_ptr<TBitmap> RotationBitmap;

 private:
  friend class TkcTabs;
  std::string FCaption;
  bool FEnabled = true, FHighlighted = false;
  // This and FIndex have no initializer, unlike their neighbours, so a constructor has to set both
  // before anything reads them.
  TImageIndex FImageIndex;
  int32_t FIndex;
  TObject* FObject = nullptr;
  bool FSelected = false;
  TkcTabs* FTabs;
  bool FVisible = true;
  std::string FDisplayCaption;
};

// The ordered tab indexes of the visible tabs.
class TkcVisibleTabList {
 public:
  explicit TkcVisibleTabList(TkcCustomTabControl* AControl) : FControl(AControl) {}
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // The tab index at a visible index; raises outside the range.
  int32_t GetTab(int32_t VisibleIndex) const;
  bool Find(int32_t TabIndex, int32_t& Position) const;
  void Add(int32_t TabIndex);
  void Remove(int32_t TabIndex);
  void Rebuild();
  int32_t IndexOf(int32_t TabIndex) const;

 private:
  TkcCustomTabControl* FControl;
  // A position in this vector is a visible index and the value there is a tab index. With tabs 0
  // to 4, of which 1 and 3 are hidden, it holds 0, 2, 4, so visible index 1 is tab 2.
  std::vector<int32_t> FItems;
};

// String list and tab model in one: the string list's indexes are tab indexes and cover hidden
// tabs, while GetVisibleTab, Changed, SetHotTab and SetMarkedTab take visible indexes. Passing one
// kind for the other picks a wrong tab as soon as an earlier tab is hidden.
class TkcTabs : public TStrings {
  KLV_CLASS(TkcTabs, TStrings)
 public:
  explicit TkcTabs(TkcCustomTabControl* AControl);
  ~TkcTabs() override;

  int32_t GetCount() const override { return static_cast<int32_t>(FTabs.size()); }
  std::string Get(int32_t Index) const override;
  TObject* GetObject(int32_t Index) const override;
  void PutObject(int32_t Index, TObject* AObject) override;
  void Insert(int32_t Index, const std::string& S) override;
  void Delete(int32_t Index) override;
  void Clear() override;
  void SetUpdateState(bool Updating) override;

  TkcTab* GetTab(int32_t Index) const;
  TkcTab* GetVisibleTab(int32_t VisibleIndex) const;
  int32_t VisibleTabCount() const;
  void Changed(int32_t VisibleIndex, TkcPCTabChange Kind);
  void SetHotTab(int32_t VisibleIndex);
  void UpdateMainTab();
  void SetMarkedTab(int32_t VisibleIndex);
  void FreeCacheBitmaps();
  void RedrawImageTabs();
  TkcCustomTabControl* Control() const { return FControl; }

  int32_t NormalHeight = 0;

 private:
  friend class TkcTab;
  [[noreturn]] void IndexError(const char* Operation, int32_t Index) const;
  void DeleteTab(int32_t Index, bool FromTab);
  std::vector<TkcTab*> FTabs;
  bool FNotifying = false;
  TkcCustomTabControl* FControl;
  bool FUpdating = false;
};

// The strip's image list with rotated copies of its images.
class TkcPCImageList {
 public:
  explicit TkcPCImageList(TkcCustomTabControl* AControl);
  ~TkcPCImageList();
  TCustomImageList* GetImages() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  int32_t GetRotation() const { return FRotation; }
  void SetRotation(int32_t Value);
  void GetImageSize(int32_t& W, int32_t& H) const;
  void GetRotatedImageSize(int32_t& W, int32_t& H) const;
  void Draw(TCanvas* Canvas, int32_t X, int32_t Y, int32_t ImageIndex, bool Enabled, TColor BackgroundColor);
  TDelegate<void()> OnChange;

 private:
  struct TRotated {
    TColor Background = clNone;
    std::unique_ptr<TBitmap> Bitmap;
    bool Valid = false;
  };
  void Rebuild();
  void ImagesChanged(TObject*);
  void ImagesFreed(TComponent*);
  TkcCustomTabControl* FControl;
  TCustomImageList* FImages = nullptr;
  TNotifyEvent FChainedChange;
  int32_t FRotation = 0;
  std::vector<TRotated> FRotated;
  std::unique_ptr<TkcFreeNotificator> FFreeNotificator;
};

// Turns a 32-bit bitmap: 1 and 2 a quarter turn each way, 3 a half turn.
void RotateBitmap(TBitmap* Bitmap, int32_t Rotation);

using TkcDrawTabEvent = TDelegate<void(TkcCustomTabControl* AControl, TkcTab* ATab, bool& DefaultDraw)>;
using TkcDrawTabExEvent = TDelegate<void(TkcCustomTabControl* AControl, TkcTab* ATab, TFont* Font)>;
using TkcTabChangingEvent = TDelegate<void(TObject* Sender, bool& AllowChange)>;
using TkcGetImageIndexEvent = TDelegate<void(TObject* Sender, int32_t TabIndex, int32_t& ImageIndex)>;

// ---------------------------------------------------------------------------------------
class TkcCustomTabControl : public TkcControl {
  KLV_CLASS(TkcCustomTabControl, TkcControl)
 public:
  explicit TkcCustomTabControl(TComponent* AOwner);
  ~TkcCustomTabControl() override;

  // Published properties.
  bool GetHideTabs() const { return FHideTabs; }
  void SetHideTabs(bool Value);
  bool GetHotTrack() const { return FHotTrack; }
  void SetHotTrack(bool Value);
  int32_t GetImageBorder() const { return FImageBorder; }
  void SetImageBorder(int32_t Value);
  TCustomImageList* GetImages() const { return FImages->GetImages(); }
  void SetImages(TCustomImageList* Value) { FImages->SetImages(Value); }
  int32_t GetMaxRotatedTabWidth() const { return FMaxRotatedTabWidth; }
  void SetMaxRotatedTabWidth(int32_t Value);
  bool GetMultiLine() const { return FMultiLine; }
  void SetMultiLine(bool Value);
  bool GetMultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value) { FMultiSelect = Value; }
  TkcPCNavigatorPosition GetNavigatorPosition() const { return FNavigatorPosition; }
  void SetNavigatorPosition(TkcPCNavigatorPosition Value);
  TkcPCOptions GetOptions() const { return FOptions; }
  void SetOptions(TkcPCOptions Value);
  bool GetOwnerDraw() const { return FOwnerDraw; }
  void SetOwnerDraw(bool Value);
  bool GetRaggedRight() const { return FRaggedRight; }
  void SetRaggedRight(bool Value);
  bool GetRotate() const { return FRotate; }
  void SetRotate(bool Value);
  bool GetScrollOpposite() const { return FScrollOpposite; }
  void SetScrollOpposite(bool Value);
  bool GetShowFrame() const { return FShowFrame; }
  void SetShowFrame(bool Value);
  TkcPCStyleID GetStyle() const { return FStyle; }
  void SetStyle(TkcPCStyleID Value);
  int16_t GetTabHeight() const { return FTabHeight; }
  void SetTabHeight(int16_t Value);
  int32_t GetTabIndex() const { return FTabIndex; }
  TkcTabPosition GetTabPosition() const { return FTabPosition; }
  void SetTabPosition(TkcTabPosition Value);
  TkcTabs* GetTabs() const { return FTabs.get(); }
  void SetTabs(TStrings* Value) { FTabs->Assign(Value); }
  int16_t GetTabWidth() const { return FTabWidth; }
  void SetTabWidth(int16_t Value);

  TNotifyEvent OnChange;
  TkcTabChangingEvent OnChanging;
  TkcDrawTabEvent OnDrawTab;
  TkcDrawTabExEvent OnDrawTabEx;
  TkcGetImageIndexEvent OnGetImageIndex;

  // Virtual operations, in slot order.
  virtual bool IsTabAllowed(int32_t ATabIndex) { return true; }
  // Does nothing, but holds its place in the virtual slot order; removing it would shift the slots
  // of the functions after it.
  virtual void ReservedHook() {}
  virtual int32_t GetImageIndex(int32_t ATabIndex);
  virtual void GoDialogClosed(TObject* Sender = nullptr);
  virtual void ImagesChanged();
  virtual bool HandleKey(uint16_t& Key, TShiftState Shift);
  virtual bool TabsTiedToPages() const { return false; }
  virtual bool CanChange(int32_t NewTabIndex);
  virtual void Change();
  virtual void RequestLayout();

  // Operations the application calls.
  void SetTabIndex(int32_t Value);
  int32_t IndexOfTabAt(int32_t X, int32_t Y);
  void UpdateHotTrack(TShiftState Shift);
  void UpdateNavigatorButtons();
  void OpenGoDialog();
  // Locks are counted and may be nested: after two locks, one unlock leaves the count at 1. Each
  // lock needs its own unlock. An unlock too many is ignored, so the count can't fall below zero
  // and swallow a later lock.
  void LockEvents() { ++FEventLockCount; }
  void UnlockEvents() {
    if (FEventLockCount > 0) --FEventLockCount;
  }
  bool EventsLocked() const;
  void Loaded() override;

  // Layout (single entry RequestLayout).
  void CalculateTabNormalSizes();
  void ScrollTabs(int32_t Delta);
  void ScrollStep(TkcPCNavigatorButton Button);
  void MakeTabVisible(int32_t VisibleIndex);
  bool CanScroll(TkcPCNavigatorButton Button) const;
  // The painters raise First to 0 and loop while the index is <= Last, so a range of -1 to -1
  // paints nothing.
  void GetTabsRange(int32_t& First, int32_t& Last) const;
  void GetRowBounds(TkcPCLineIndexBoundsArray& Bounds) const;
  void GetRowArea(int32_t VisibleIndex, TRect& R) const;
  // Text orientation (0 horizontal, 1 bottom-to-top, 2 top-to-bottom).
  int32_t TextOrientation() const;
  bool TextVertical() const { return TextOrientation() != 0; }
  bool ReversedOrder() const;
  // Tells the direction of the rows, not of the text: sizes along and across a row go by this,
  // while the placing of image and caption goes by TextOrientation.
  bool RowsVertical() const { return FTabPosition == tpLeft || FTabPosition == tpRight; }
  // Recomputes the display rows and positions of a multi-line layout (after the main
  // tab or ScrollOpposite changed).
  void UpdateRowsAndPositions();

  TkcPCCustomPainter* GetPainter() const { return FPainter.get(); }
  TkcPCPainterClass TabPainterClass() const;
  TkcVisibleTabList* GetVisibleTabs() const { return FVisibleTabs.get(); }
  TkcPCImageList* GetPCImages() const { return FImages.get(); }
  TkcPCGoDialog* GetGoDialog() const { return FGoDialog; }
  bool GetGoDialogShown() const { return FGoDialogShown; }
  // Two sources are joined, the component state and a flag of the control's own, and either is
  // enough. The Tabs painter tests this first, so that a control being destroyed is neither asked
  // for its look and feel nor painted through a theme.
  bool IsDestroying() const { return GetComponentState().Contains(csDestroying) || FDestroying; }
  bool IsDesigning() const { return GetComponentState().Contains(csDesigning); }
  TkcNavigatorButtonState GetNavigatorButtonState(TkcPCNavigatorButton B) const { return FNavigatorButtonStates[B]; }
  void SetNavigatorButtonState(TkcPCNavigatorButton B, TkcNavigatorButtonState S);
  TkcPCNavigatorButtons GetHotNavigatorButton() const { return FHotNavigatorButton; }
  TkcPCNavigatorButtons GetPressedNavigatorButton() const { return FPressedNavigatorButton; }
  TTimer* GetRepeatTimer() const { return FRepeatTimer; }
  // The repeat timer's tick (tests call it directly).
  void RepeatTimerTick(TObject* Sender = nullptr);
  // The client rectangle for contained controls and pages.
  TRect TabClientRect() const;
  bool StoredClientRectRead() const { return FClientRectRead; }
  // Window-description values "ClientRectLeft" ... (read while loading).
  void ReadClientRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);

  // Layout state.
  int32_t FirstTab = -1, LastTab = -1;
  bool LastTabComplete = false;
  // RowCount is the total and includes the near rows; the far rows are the difference. With 3 and
  // 1 there are two far rows.
  int32_t RowCount = 0, NearRowCount = 0;
  TkcPCNavigatorLayout NavLayout;
  // Each is used only when its side has rows; the painters check the row counts before they read
  // either rectangle.
  TRect NearRowArea{0, 0, 0, 0}, FarRowArea{0, 0, 0, 0};
  int32_t TabAcrossExtent = 0;
  // The buttons now in use. The painter keeps rectangles for the set it last placed, and both
  // painting and hit tests skip those that aren't in this set.
  TkcPCNavigatorButtons NavigatorButtons;
  bool LayoutInProgress = false;
  // Visible indexes, -1 for none. They refer to another tab once an earlier tab is shown or
  // hidden, whereas a tab index doesn't change with visibility.
  int32_t HotTab = -1, MainTab = -1, PressedTab = -1, MarkedTab = -1;

 protected:
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void AdjustClientRect(TRect& Rect) override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWindowDone() override;
  void Dispatch(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) override;
  void BoundsChanged(bool Resized) override;
  void PaintContent() override;
  // Asks the dialog manager to send the arrow keys to the control; otherwise they would move the
  // focus inside a dialog.
  LRESULT DialogCode() override { return DLGC_WANTARROWS; }
  bool HasScrollBars() const override { return false; }
  // The standard Paint ends with a fill of all that is still in the clip region, so a separate
  // erase would paint the same area twice and flicker.
  bool ErasesBackground() const override { return false; }
  void LookAndFeelChanged(TkcLookAndFeel* Sender, TkcLookAndFeelValues AChangedValues) override;
  void FocusChanged() override;
  void FontChanged() override;
  void MouseLeave(TControl* AControl) override;
  bool DesignTimeHit(int32_t X, int32_t Y, TShiftState Shift) override;
  // Sets TabIndex without the checks (the page control's silent updates).
  void StoreTabIndex(int32_t Value) { FTabIndex = Value; }
  bool FDestroying = false;

 private:
  friend class TkcTabs;
  friend class TkcTab;
  void ComputeLayout();
  bool ArrangeRow(TkcPCNavigatorButtons Buttons);
  bool PlaceRowTabs(int32_t First, int32_t Last, bool& AllMinimal);
  void ArrangeSingleLine();
  void ArrangeMultiLine();
  void FillRows(int32_t L, int32_t G);
  void BalanceGroup(int32_t GroupFirst, int32_t GroupLast, int32_t L, int32_t G);
  void ComputeAcrossExtent();
  void ComputeDisplayRows();
  void ComputePositions();
  bool IsAccelerator(char C);
  void DropHiddenNavigatorButtons();

  int32_t FEventLockCount = 0;
  TRect FStoredClientRect{0, 0, 0, 0};
  bool FClientRectRead = false;
  TkcPCGoDialog* FGoDialog = nullptr;
  bool FGoDialogShown = false;
  TkcPCNavigatorButtons FHotNavigatorButton, FPressedNavigatorButton;
  TkcNavigatorButtonState FNavigatorButtonStates[3] = {nbsNormal, nbsNormal, nbsNormal};
  // Members are destroyed in reverse order, so unless the destructor resets them earlier, the
  // visible list goes first, then the tabs, the images and last the painter. Reordering these four
  // changes what is still alive while the tabs are destroyed.
  std::unique_ptr<TkcPCCustomPainter> FPainter;
  std::unique_ptr<TkcPCImageList> FImages;
  std::unique_ptr<TkcTabs> FTabs;
  std::unique_ptr<TkcVisibleTabList> FVisibleTabs;
  TTimer* FRepeatTimer = nullptr;

  bool FHideTabs = false, FHotTrack = false, FMultiLine = false, FMultiSelect = false, FOwnerDraw = false,
       FRaggedRight = false, FRotate = false, FScrollOpposite = false, FShowFrame = false;
  int32_t FImageBorder = 0, FMaxRotatedTabWidth = 0;
  TkcPCNavigatorPosition FNavigatorPosition = npRightTop;
  TkcPCOptions FOptions;
  TkcPCStyleID FStyle = -2;
  int16_t FTabHeight = 0, FTabWidth = 0;
  int32_t FTabIndex = -1;
  TkcTabPosition FTabPosition = tpTop;
};

class TkcTabControl : public TkcCustomTabControl {
  KLV_CLASS(TkcTabControl, TkcCustomTabControl)
 public:
  using TkcCustomTabControl::TkcCustomTabControl;
};

// ---------------------------------------------------------------------------------------
class TkcTabSheet : public TCustomControl {
  KLV_CLASS(TkcTabSheet, TCustomControl)
 public:
  explicit TkcTabSheet(TComponent* AOwner);
  ~TkcTabSheet() override;
  TkcPageControl* GetPageControl() const { return FPageControl; }
  void SetPageControl(TkcPageControl* Value);
  int32_t GetPageIndex() const;
  void SetPageIndex(int32_t Value);
  int32_t GetTabVisibleIndex() const;
  TkcTab* GetTab() const { return FTab; }
  bool GetHighlighted() const { return FHighlighted; }
  void SetHighlighted(bool Value);
  TImageIndex GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(TImageIndex Value);
  bool GetTabVisible() const { return FTabVisible; }
  void SetTabVisible(bool Value);
  int32_t GetBorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int32_t Value);
  void SetEnabled(bool Value) override;
  void SetParent(TWinControl* AParent) override;

  TNotifyEvent OnHide, OnShow;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void Paint() override;
  void BoundsChanged(bool Resized) override;

 private:
  friend class TkcPageControl;
  void UpdateTab();
  bool FHighlighted = false;
  TImageIndex FImageIndex = -1;
  // Starts null, as FTab does, so callers of GetPageControl and GetTab have to expect null for a
  // sheet that belongs to no page control yet.
  TkcPageControl* FPageControl = nullptr;
  TkcTab* FTab = nullptr;
  bool FTabVisible = true;
  int32_t FBorderWidth = 0;
  bool FWasShowing = false;
  bool FSettingControl = false;
};

using TkcPageChangingEvent = TDelegate<void(TObject* Sender, TkcTabSheet* NewPage, bool& AllowChange)>;

class TkcPageControl : public TkcCustomTabControl {
  KLV_CLASS(TkcPageControl, TkcCustomTabControl)
 public:
  explicit TkcPageControl(TComponent* AOwner);
  ~TkcPageControl() override;

  TkcTabSheet* GetActivePage() const { return FActivePage; }
  void SetActivePage(TkcTabSheet* Page);
  int32_t GetActivePageIndex() const;
  void SetActivePageIndex(int32_t Index);
  TkcTabSheet* GetPage(int32_t Index) const;
  int32_t GetPageCount() const { return static_cast<int32_t>(FPages.size()); }
  bool GetFocusable() const { return FFocusable; }
  void SetFocusable(bool Value);
  TkcTabSheet* FindNextPage(TkcTabSheet* Current, bool GoForward, bool CheckTabVisible) const;
  void SelectNextPage(bool GoForward, bool CheckTabVisible = true);

  TkcPageChangingEvent OnPageChanging;

  virtual void SyncActivePage();
  bool IsTabAllowed(int32_t ATabIndex) override;
  bool TabsTiedToPages() const override { return true; }
  void ImagesChanged() override;
  bool CanChange(int32_t NewTabIndex) override;
  void Change() override;
  virtual bool CanChangePage(TkcTabSheet* Page);
  virtual void PageChanged();
  // As a dock site: a control docked here gets a page of its own (see DockSite).
  void GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock) override;
  // The page holding a docked control (none when it is not one of this control's).
  TkcTabSheet* GetDockSheet(TControl* Client) const;
  // The docked control a page holds (none when it holds none).
  TControl* GetDockedControl(TkcTabSheet* Page) const;
  // FFocusable can only take focus away: when it is true the base class still decides, and when it
  // is false the answer is false. CanFocus combines the two in the same way.
  bool TakesFocusOnClick() override { return TkcCustomTabControl::TakesFocusOnClick() && FFocusable; }
  bool CanFocus() const override { return FFocusable && TkcCustomTabControl::CanFocus(); }
  void Loaded() override;

 protected:
  void Dispatch(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void DoAddDockClient(TControl* Client, const TRect& ARect) override;
  void DoRemoveDockClient(TControl* Client) override;

 private:
  friend class TkcTabSheet;
  TkcTabSheet* FNewDockSheet = nullptr;  // the page made for the control docking now
  TkcTabSheet* FUndockSheet = nullptr;   // the page of the control undocking now
  void InsertPage(TkcTabSheet* Page);
  void RemovePage(TkcTabSheet* Page);
  void UpdateTab(TkcTabSheet* Page);
  void ChangeActivePage(TkcTabSheet* Page);
  TkcTabSheet* FActivePage = nullptr;
  bool FFocusable = true;
  std::vector<TkcTabSheet*> FPages;
  bool FInserting = false;
};

// ---------------------------------------------------------------------------------------
// The item object of the go dialog's list: the visible index of its tab.
class TkcTabIndex : public TObject {
  // Carries the visible index with the list item, so the tab can still be found after the captions
  // were sorted and an item's position no longer matches its tab.
  KLV_CLASS(TkcTabIndex, TObject)
 public:
  explicit TkcTabIndex(int32_t AIndex) : Index(AIndex) {}
  int32_t Index;
};

class TkcPCGoDialogListBox : public TkcCustomInnerListBox {
  KLV_CLASS(TkcPCGoDialogListBox, TkcCustomInnerListBox)
 public:
  using TkcCustomInnerListBox::TkcCustomInnerListBox;
  TNotifyEvent OnItemChosen;
  // Selects the item (-1 none) and tells OnItemChosen.
  void ChooseItem(int32_t Index);

 protected:
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
};

class TkcPCGoDialogViewInfo : public TkcContainerViewInfo {
 public:
  void Render(TkcCanvas* ACanvas) override;
};

class TkcPCGoDialog : public TkcCustomPopupWindow {
  KLV_CLASS(TkcPCGoDialog, TkcCustomPopupWindow)
 public:
  explicit TkcPCGoDialog(TkcCustomTabControl* ATabControl);
  ~TkcPCGoDialog() override;
  void BeforeDestruction() override;
  TkcPCGoDialogListBox* ListBox = nullptr;
  int32_t ChosenTab = -1;
  // The width the list scrolls over horizontally (its widest caption).
  int32_t HorizontalExtent = 0;
  void ClearList();
  void FillList();
  void PopupDialog();
  void SetSorted(bool Value);
  void UpdateFrame();
  TSize CalcListSize();
  void ItemChosen(TObject* Sender);
  void FitToChildren() override;
  TkcPCGoDialogViewInfo& GetGoViewInfo() { return FGoViewInfo; }

 protected:
  void PaintWindow(HDC DC) override;
  void Resize() override;

 private:
  TkcCustomTabControl* FTabControl;
  TkcPCGoDialogViewInfo FGoViewInfo;
  // Owns the index objects of the list's items. Emptying this vector while items still refer to
  // them would leave those items with pointers to freed objects.
  std::vector<std::unique_ptr<TkcTabIndex>> FItemObjects;
};
