// Bar windows: the base of every toolbar and menu window (TCustomkdBarControl) and the
// toolbar window (TkdBarControl). A window shows one link collection; it owns nothing of
// the model and draws only through its manager's painter class.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "bars/kdBarLayout.h"
#include "bars/kdBarTypes.h"
#include "classlib/Controls.h"

class TkdBarPaintWindow;
class TkdBarShadow;
class TkdBarQuickControl;

// The command bars' cursors in the screen's cursor table: dragging an item, dragging a
// copy, no drop here, and sizing an edit item.
inline constexpr TCursor crkdBarDrag = 1041;
inline constexpr TCursor crkdBarDragCopy = 1042;
inline constexpr TCursor crkdBarDragNoDrop = 1043;
inline constexpr TCursor crkdBarEditSizing = 1044;
// Puts them in the table (once; the first bar window does it).
void RegisterBarCursors();

class TCustomkdBarControl : public TCustomControl {
  KLV_CLASS(TCustomkdBarControl, TCustomControl)
 public:
  explicit TCustomkdBarControl(TComponent* AOwner);
  ~TCustomkdBarControl() override;

  // The collection the window shows (set by the collection that owns the window).
  TkdBarItemLinks* GetItemLinks() const { return FItemLinks; }
  virtual void SetItemLinks(TkdBarItemLinks* Value) { FItemLinks = Value; }
  virtual TkdBarManager* GetBarManager() const;
  virtual bool IsMenuWindow() const { return false; }
  // The quick-customization window of a toolbar's mark.
  virtual bool IsQuickCustomizingWindow() const { return false; }
  // Views stacked top to bottom (menus, vertical toolbars).
  virtual bool HasVerticalLayout() const { return IsMenuWindow(); }
  // In the chain of active bar windows (menu or keyboard mode).
  virtual bool IsActive() const { return FActive; }
  virtual void SetActive(bool Value);
  TkdBarItemControl* GetSelectedControl() const { return FSelectedControl; }
  // Selection by keyboard; SetHotControl is the mouse's.
  virtual void SetSelectedControl(TkdBarItemControl* Value);
  virtual void SetHotControl(TkdBarItemControl* Value);
  // Rebuilds the views and the layout.
  virtual void Rebuild() {}
  // Re-reads colours and brushes and repaints frame and client area.
  virtual void RepaintBar();
  // Adapts to a new painter class of the manager.
  virtual void StyleChanged() {}
  // The font of the manager or the bar changed.
  virtual void BarFontChanged();
  // Closes the chain of open menus that this window belongs to.
  virtual void CloseAll();

  // What the painter reads of this window, drawing on DC.
  void Describe(HDC DC, TkdBarPaintWindow& W);
  // The font the window's captions are measured in and, upright, drawn in: the manager's
  // bar font unless the window's bar has a font of its own. TextFontObject is the font
  // object the handle was made from (its name, height and size for the painter).
  virtual HFONT TextFont() const;
  virtual TFont* TextFontObject() const;
  // Puts the text font's handle, height, size and name into W.
  void DescribeTextFont(TkdBarPaintWindow& W) const;
  // The window's background over R (a view's face shows it where it draws no fill).
  void PaintBackground(HDC DC, const RECT& R) { FillBackground(DC, R); }
  // The background of a rarely used view of a personalized menu.
  virtual void FillNonRecentBackground(HDC DC, const RECT& R) { FillBackground(DC, R); }
  virtual HBRUSH GetNonRecentBrush() const { return nullptr; }

  // ---- Views
  virtual void CreateControls();
  virtual void DestroyControls();
  virtual bool IsCustomizing() const;
  virtual int32_t GetSeparatorSize() const { return 6; }
  virtual RECT GetItemControlRect(TkdBarItemControl* View) const;
  TkdBarItemControl* ItemControlAtPos(POINT ClientPoint) const;
  // Where a dropped item goes: the view whose region (with its group separator) holds the
  // point; OnSeparator when the point is on that separator, Before when it lies in the
  // first half along the layout (Vertical tells which way that was measured).
  struct TItemHit {
    TkdBarItemControl* View = nullptr;
    bool OnSeparator = false;
    bool Vertical = false;
    bool Before = false;
  };
  virtual TItemHit HitTestItemControl(POINT ClientPoint);
  // A new region of the view's rectangle and its separator; the caller deletes it.
  virtual HRGN GetItemRegion(TkdBarItemControl* View);
  bool ContainsItemControl(const TkdBarItemControl* View) const;
  RECT GetItemScreenRect(TkdBarItemControl* View) const;
  // Draws one view; with InvalidateOnly only invalidates its rectangle.
  virtual void DrawItemControl(TkdBarItemControl* View);
  // Repaints the previous and the new selection only.
  virtual void RepaintSelection(TkdBarItemControl* Previous);
  bool PassKeyToSelected(uint16_t Key);
  // While customizing: frames the view the user selected (or, during a drag, the view of the
  // dragged link) so that it stands out from the hot selection of the mouse.
  void DrawCustomizingFocus(HDC DC, TkdBarItemControl* View);
  bool IsDestroyingViews() const { return FDestroying; }
  virtual bool HasMark() const { return false; }
  virtual void SetMarkState(int32_t State) { FMarkState = State; }
  int32_t GetMarkState() const { return FMarkState; }
  virtual bool IgnoresMouseMove(POINT ClientPoint);
  bool IsInActiveChain() const;
  // The window whose item opened this one (none for a toolbar or a popup menu).
  TCustomkdBarControl* GetParentBarControl() const { return FParentBarControl; }
  void SetSizeAllCursor(bool On);

  // ---- The item this window dropped from
  // Its screen rectangle (empty when the window did not drop from an item).
  RECT OwnerItemRect{0, 0, 0, 0};
  // The window's border touches that item along one side and overlaps it along the other.
  bool IsAttachedToOwnerItem() const;
  // The one-pixel segment of the border that touches the item, in window coordinates; with
  // Outside the segment just beyond the border, in screen coordinates. Painters leave it
  // open so that the item and the window read as one.
  RECT GetJointEdgeRect(bool Outside) const;

  // ---- The drop shadow (kdBarMenuEffects.cpp)
  // Whether the window casts one now: its painter gives windows like it one and it shows.
  virtual bool IsShadowVisible();
  // Lays the shadow along the window (joined with the owner item) and shows it when due.
  void UpdateShadow();
  TkdBarShadow* Shadow() const { return FShadow.get(); }

  // ---- Metrics from the window font
  virtual void CalcDrawingConsts();
  int32_t ItemTextHeight = 0;
  int32_t ItemHeight = 0;
  int32_t ItemTextMargin = 4;
  int32_t ComboButtonWidth = 0;

  // Views drawn by paints since the counter was reset (a selection change draws two).
  int32_t ViewsDrawn = 0;
  // While set, DrawItemControl only invalidates.
  bool InvalidateOnly = false;

  TkdBarItemControl* GetPressedControl() const { return FPressedControl; }
  bool IgnoreNextMouseUp = false;
  // Customizing: a view was pressed; moving out of the drag rectangle around
  // DragStartPos starts dragging it (kdBarCustomizing.cpp).
  bool DragPending = false;
  POINT DragStartPos{0, 0};

  // The head of the chain of active bar windows (none when nothing is active).
  static TCustomkdBarControl* ActiveBarControl();

 protected:
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& Message) override;
  // Every paint of a bar window, into the window or into a menu's animation image, starts
  // with the window's text font in the DC: a fresh DC holds the system's bold font, which
  // the views were not measured with.
  void PaintWindow(HDC DC) override;
  virtual HFONT PaintFont() const { return TextFont(); }
  void Paint() override;
  virtual void ChangeSelectedControl(TkdBarItemControl* Value);
  virtual void HandleKeyDown(uint16_t& Key);
  virtual void HandleLButtonDown(POINT P, TShiftState Shift);
  virtual void HandleLButtonUp(POINT P);
  virtual void HandleMouseMove(POINT P);
  virtual void HandleMouseLeave();
  virtual void HandleDblClick(POINT P);
  virtual void FillBackground(HDC DC, const RECT& R);
  bool Alive() const;
  // The customizing side of a press and of a move (kdBarCustomizing.cpp); the move
  // answers true when it started a drag.
  void CustomizingLButtonDown(POINT P, TkdBarItemControl* View);
  bool CustomizingMouseMove(POINT P);

  TkdBarItemLinks* FItemLinks = nullptr;
  TkdBarItemControl* FSelectedControl = nullptr;
  TkdBarItemControl* FPressedControl = nullptr;
  bool FPressedControlHot = false;
  bool FActive = false;
  bool FDestroying = false;
  bool FTrackingLeave = false;
  int32_t FMarkState = 0;
  POINT FLastMousePos{-1, -1};
  TCustomkdBarControl* FPrevActiveBarControl = nullptr;
  TCustomkdBarControl* FParentBarControl = nullptr;
  std::unique_ptr<TkdBarShadow> FShadow;
};

class TkdBarControl : public TCustomkdBarControl {
  KLV_CLASS(TkdBarControl, TCustomkdBarControl)
 public:
  explicit TkdBarControl(TComponent* AOwner);
  ~TkdBarControl() override;
  // The bar's own font where it has one.
  HFONT TextFont() const override;
  TFont* TextFontObject() const override;

  TkdBar* GetBar() const { return FBar; }
  void SetBar(TkdBar* Value) { FBar = Value; }
  TkdBarDockingStyle GetDockingStyle() const { return FDockingStyle; }
  // Takes a side (dsNone: floating) and the dock it lies in (none when floating).
  virtual void SetDockingStyle(TkdBarDockingStyle Value);
  TkdDockControl* GetDockControl() const { return FDockControl; }
  virtual void SetDockControl(TkdDockControl* Value);
  // Paints the dock's background where it lies under R, given in client coordinates or,
  // with WindowCoords, in the coordinates of the whole window (its frame).
  void FillDockBackground(HDC DC, const RECT& R, bool WindowCoords);
  // The window size of a floating bar showing its links.
  virtual SIZE GetFloatingSize();
  // Stores the window's place into its bar (before the window is freed).
  virtual void StoreBarPosition();
  // Update lock around changes of side and dock.
  virtual void BeginUpdate() { ++FUpdateLock; }
  virtual void EndUpdate() {
    if (FUpdateLock > 0) --FUpdateLock;
  }
  bool IsUpdateLocked() const { return FUpdateLock > 0; }
  // Whether the window offers a close button (when the bar allows one).
  virtual bool AllowsCloseButton() const { return true; }
  // The bar's opacity on its floating window; docked it is opaque.
  virtual void UpdateAlphaBlend();
  // The window is being dragged by TkdBars::DragBar.
  virtual void SetDragMode(bool Value);
  bool IsDragging() const { return FDragging; }

  void Rebuild() override;
  void StyleChanged() override;
  void CloseAll() override;
  void SetActive(bool Value) override;
  void SetSelectedControl(TkdBarItemControl* Value) override;
  bool HasMark() const override;
  int32_t GetSeparatorSize() const override { return 6; }
  RECT GetItemControlRect(TkdBarItemControl* View) const override;
  bool IgnoresMouseMove(POINT ClientPoint) override;

  // ---- Layout and sizes (client sizes; side dsNone is floating)
  bool IsVertical() const { return FDockingStyle == dsLeft || FDockingStyle == dsRight; }
  bool HasVerticalLayout() const override { return IsVertical(); }
  // Also answers for the empty space of a line: the view that ends it.
  TItemHit HitTestItemControl(POINT ClientPoint) override;
  bool IsHorizontalDocked() const { return FDockingStyle == dsTop || FDockingStyle == dsBottom; }
  bool IsFloating() const { return FDockingStyle == dsNone; }
  bool CanWrap() const;
  bool Rotates() const;
  void CalcItemRects();
  int32_t GetMinWidth(TkdBarDockingStyle Side);
  int32_t GetMinHeight(TkdBarDockingStyle Side);
  int32_t GetFullWidth(TkdBarDockingStyle Side);
  int32_t GetFullHeight(TkdBarDockingStyle Side);
  SIZE GetSizeForWidth(TkdBarDockingStyle Side, int32_t Width);
  SIZE GetSizeForHeight(TkdBarDockingStyle Side, int32_t Height);
  // Sets the links' recent count to what fits the client length the dock gave.
  void ShowRecentItemsFitting(int32_t ClientLength);
  // Window size (client plus non-client) for a side.
  SIZE GetNaturalSize(TkdBarDockingStyle Side);
  POINT GetGrabPoint(TkdBarDockingStyle Side);
  // Non-client extents for a side: total width and height of the frame.
  SIZE NonClientSize(TkdBarDockingStyle Side) const;
  int32_t GripSize() const;

  // ---- Caption of the floating window
  RECT GetCaptionRect() const;      // window coordinates
  RECT GetCloseButtonRect() const;  // window coordinates
  int32_t CaptionHeight() const;
  int32_t FrameWidth() const;
  // The size grip of a status-bar-like bar: right of the client area, in client coordinates
  // (empty when none is shown).
  RECT GetSizeGripRect() const;
  // Whether the size grip is shown, taken again with every frame calculation.
  bool ShowsSizeGrip = false;
  // Calculates the frame again when the grip came or went (the bar or a window it lies in
  // moved into or out of the form's corner).
  void UpdateSizeGrip();

  // ---- Keyboard mode
  void EnterKeyboardMode(TkdBarItemControl* View);
  void LeaveKeyboardMode();
  HWND FocusedWindow() const { return FFocusedWindow; }

  // ---- MDI buttons of the main menu bar (minimize, restore, close)
  bool ShowsMDIButtons() const;
  bool ShowsCloseButtonArea() const;
  int32_t GetMDIAreaWidth() const;
  int32_t GetMDIAreaHeight() const;
  RECT GetMDIButtonRect(int32_t Index) const;
  bool IsMDIButtonEnabled(int32_t Index, uint32_t Flags) const;
  // For tests and the host: the MDI state the manager would report.
  static void SetMDIStateForTest(bool Maximized, uint32_t DisabledCommands);

  int32_t NCHitCode = 0;
  bool Truncated = false;
  int32_t MinLength = 0, FullLength = 0;
  int32_t GrabX = 0, GrabWidth = 0, GrabY = 0, GrabHeight = 0;
  bool DropDownMode = false;
  int32_t CloseButtonState = 0;  // 0 normal, 1 hot, 2 pressed
  void SetCloseButtonState(int32_t State);

  // Docked or floating double click: to the last dock, or off the docks.
  void ToggleDocking();

  // ---- The mark's drop-down: quick customization (kdBarQuickCustomizing.cpp)
  // State 0 normal, 1 hot, 2 dropped: the dropped mark shows the quick window.
  void SetMarkState(int32_t State) override;
  // Where the mark lies to the mouse (the painter's MarkHitRect), in client coordinates;
  // on a floating window it lies in the caption band, above the client area.
  RECT MarkClientRect() const;
  // The painter's mark rectangle and its hit rectangle: in client coordinates on a docked
  // window, in window coordinates (in the caption) on a floating one.
  RECT GetMarkRect() const;
  RECT GetMarkHitRect() const;
  // The mark's hit rectangle in window coordinates.
  RECT GetMarkWindowRect() const;
  // The mark's place on the screen.
  RECT MarkScreenRect() const;
  // Where the quick-customizing window drops from, on the screen: the mark, on a docked bar
  // stretched across the whole client thickness, so that the window opens beside the bar
  // (below a horizontal one) and never over its buttons, however small the style's mark.
  RECT QuickWindowAnchor() const;
  TkdBarQuickControl* GetQuickControl() const { return FQuickControl; }
  void SetQuickControl(TkdBarQuickControl* Value) { FQuickControl = Value; }
  // The quick window went (closed from inside): the mark is normal again.
  void QuickControlGone(TkdBarQuickControl* Control);
  // The press that closed the quick window was on the mark: it does not open it again.
  bool MarkHitOnClose = false;

  // ---- Widths of edit items dragged by their edges while customizing (kdBarCustomizing.cpp)
  bool EditSizing = false;
  bool EditSizingFromRight = false;
  int32_t EditNewWidth = 0;  // the width the sizing frame shows; 0 while none is drawn
  // Recomputes EditSizing for a client point: within 7 pixels inside an edge of the
  // selected view whose command has a width of its own.
  bool UpdateEditSizing(POINT P);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  void Paint() override;
  void HandleLButtonDown(POINT P, TShiftState Shift) override;
  void HandleLButtonUp(POINT P) override;
  void HandleMouseMove(POINT P) override;
  void HandleMouseLeave() override;
  void CloseButtonMouseMove(POINT P);
  void HandleDblClick(POINT P) override;
  void HandleKeyDown(uint16_t& Key) override;
  void FillBackground(HDC DC, const RECT& R) override;
  void SwitchToNextBar(bool Forward);
  // The window font, turned by -90 degrees on a vertical bar that rotates.
  void ApplyRotatedFont();
  HFONT PaintFont() const override;
  void PaintNonClient();
  void CalcNonClient(RECT& R) const;
  LRESULT HitTest(POINT Screen, LRESULT Default);
  void RunCloseButtonLoop();
  void DrawMDIButtons(HDC DC);
  void EditSizingMove(POINT P);
  void EditSizingEnd(bool Take);
  void DrawEditSizingFrame();
  // The shown views with their sizes, in link order.
  std::vector<kdbar::LayoutItem> LayoutItems(bool Vertical, bool RotatedCaption);
  // Personalized bars (recent items in force, not designing) show on a short single line
  // only as many of their most recently used items as fit.
  bool FitsRecentItems() const;
  kdbar::Fit FitRecentItems(bool Vertical, int32_t Room, int32_t& Count);
  int32_t FirstRecentLength(bool Vertical, bool Across);

  TkdBar* FBar = nullptr;
  TkdBarDockingStyle FDockingStyle = dsNone;
  TkdDockControl* FDockControl = nullptr;
  int32_t FUpdateLock = 0;
  bool FDragging = false;
  HWND FFocusedWindow = nullptr;
  int32_t FMDIPressed = -1, FMDIHot = -1;
  HFONT FRotatedFont = nullptr;
  TkdBarQuickControl* FQuickControl = nullptr;
  // Hot and pressed mark; answers whether the point was on the mark.
  bool MarkMouseMove(POINT P);
  bool MarkLButtonDown(POINT P);
  // What the painter needs to place and draw the mark.
  void DescribeMark(HDC DC, TkdBarPaintWindow& W) const;
  // The 50 ms timer of a floating window's hot mark: the mark goes back to normal once the
  // mouse has left it (the caption band reports no mouse leave of its own).
  static constexpr UINT_PTR kBarTimerId = 1;
  bool FBarTimer = false;
  void StopBarTimer();
  void BarTimerTick();
};
