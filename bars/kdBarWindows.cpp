// Bar windows: the window base shared by toolbars and menus (selection, the chain of
// active windows, mouse and keyboard, metrics, painting the views).
#include "bars/kdBarWindows.h"

#include "bars/kdBarMDI.h"

#include <algorithm>

#include "bars/kdBarItems.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarMDI.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarMenuEffects.h"
#include "bars/kdBarPainter.h"
#include "bars/kdBarQuickCustomizing.h"
#include "bars/kdBarSubItems.h"
#include "bars/kdBarToolbars.h"
#include "bars/kdBarViews.h"
#include "classlib/Forms.h"
#include "classlib/Resources.h"
#include "platform/ForeignWindow.h"
#include "platform/Keyboard.h"
#include "platform/win32.h"

// Runs the behaviour that toolbar and menu windows share, on top of the link collection each
// window is given. WndProc turns Windows messages into the Handle functions, which find the view
// under the point or the next link for a key and select it; both ways of selecting end in
// ChangeSelectedControl, which only invalidates, and Paint draws the views later. Active windows
// form one chain with a single head for the whole program, and SetActive and the destructor keep
// it in order. Pressing, deactivating or closing can destroy the window or its views, so several
// functions test Alive again after such a call before they touch a member.
KLV_CLASS_IMPL(TCustomkdBarControl)

namespace {
// The window activated last, or null when none is active. The window that was the head before it
// is kept in its FPrevActiveBarControl, so the head can step back when it goes.
TCustomkdBarControl* gActiveBarControl = nullptr;

// An active chain (an open menu, a bar in keyboard mode) reads the thread's keys without
// taking the focus: an embedded window of another program that has the keyboard gives it
// up meanwhile (one hold for the whole chain, however deep).
bool gChainHoldsKeys = false;

// Call it after each change of gActiveBarControl. It acts only when the chain begins or ends: a
// second menu opening on top of the first leaves Holds true and returns at the comparison, so one
// hold is matched by one release.
void FollowActiveChain() {
  const bool Holds = gActiveBarControl != nullptr;
  if (Holds == gChainHoldsKeys) return;
  gChainHoldsKeys = Holds;
  klv::platform::HoldKeysForMenus(Holds);
}
}  // namespace

TCustomkdBarControl* TCustomkdBarControl::ActiveBarControl() { return gActiveBarControl; }

void RegisterBarCursors() {
  static bool Done = false;
  // Done stays false while there is no Screen, so a window created later tries again.
  if (Done || !Screen) return;
  Done = true;
  static const char* Names[] = {"KDBARDRAGCURSOR", "KDBARDRAGCOPYCURSOR", "KDBARDRAGNODROPCURSOR",
                                "KDBAREDITSIZINGCURSOR"};
  // The order of Names must follow the crkdBar constants: index 2 gives 1041 + 2 = 1043, the
  // no-drop cursor. A cursor that fails to load leaves its table entry as it was.
  for (int I = 0; I < 4; ++I)
    if (HCURSOR C = LoadCursorResource(Names[I])) Screen->SetCursors(TCursor(crkdBarDrag + I), C);
}

TCustomkdBarControl::TCustomkdBarControl(TComponent* AOwner) : TCustomControl(AOwner) {
  AddBarControl(this);
  RegisterBarCursors();
  // Capture is taken by hand in HandleLButtonDown, and only for a view that stays held while
  // pressed.
  FControlStyle.Exclude(csCaptureMouse);
  SetColor(clBtnFace);
  FVisible = false;
  SetBounds(100, 100, 50, 30);
}

TCustomkdBarControl::~TCustomkdBarControl() {
  // Unlinks this window from the chain by hand instead of through SetActive, which would also
  // deactivate the selected view and update hints.
  if (FActive) {
    FActive = false;
    if (gActiveBarControl == this) gActiveBarControl = FPrevActiveBarControl;
    // The window that was active before may have been destroyed in the meantime, so the stored
    // pointer is checked before it stays as the head.
    if (gActiveBarControl && !IsLiveBarControl(gActiveBarControl)) gActiveBarControl = nullptr;
  }
  if (gActiveBarControl == this) gActiveBarControl = nullptr;
  FollowActiveChain();
  TkdBarManager* Manager = GetBarManager();
  // The manager must not keep a selected view whose window is going away.
  if (Manager && Manager->GetSelectedItem() && Manager->GetSelectedItem()->Parent() == this)
    Manager->SetSelectedItem(nullptr);
  RemoveBarControl(this);
}

// The manager is reached through the links, so it is null until a collection is set; callers test
// for that.
TkdBarManager* TCustomkdBarControl::GetBarManager() const { return FItemLinks ? FItemLinks->GetBarManager() : nullptr; }

bool TCustomkdBarControl::Alive() const { return IsLiveBarControl(this); }

bool TCustomkdBarControl::IsCustomizing() const {
  TkdBarManager* M = GetBarManager();
  return M && M->IsCustomizingOrDesigning();
}

// Copies the window's current metrics, so they must be up to date when this is called. The painter
// calls in CalcDrawingConsts depend on that order.
void TCustomkdBarControl::Describe(HDC DC, TkdBarPaintWindow& W) {
  TkdBarManager* M = GetBarManager();
  W.DC = DC;
  W.AssignManager(M);
  DescribeTextFont(W);
  W.Handle = FHandle;
  if (W.Handle) ::GetClientRect(W.Handle, &W.ClientRect);
  W.ItemTextHeight = ItemTextHeight;
  W.ItemTextMargin = ItemTextMargin;
  W.ComboButtonWidth = ComboButtonWidth;
  W.IsMenuWindow = IsMenuWindow();
  if (auto* Bar = dynamic_cast<TkdBarControl*>(this)) {
    W.DockingStyle = Bar->GetDockingStyle();
    W.IsMainMenu = Bar->GetBar() && Bar->GetBar()->GetIsMainMenu();
    // The function stored here holds a plain pointer to the bar, so W must not be used after the
    // window is gone.
    if (Bar->GetDockingStyle() != dsNone && Bar->GetDockControl())
      W.DockBackground = [Bar](HDC D, const RECT& R) { Bar->FillDockBackground(D, R, false); };
  }
  if (M && M->PainterClass()) W.AssignPainterBrushes(M->PainterClass());
}

HFONT TCustomkdBarControl::TextFont() const {
  TkdBarManager* M = GetBarManager();
  return M ? M->GetBarFontHandle() : nullptr;
}

TFont* TCustomkdBarControl::TextFontObject() const {
  TkdBarManager* M = GetBarManager();
  return M ? M->GetFont() : nullptr;
}

void TCustomkdBarControl::DescribeTextFont(TkdBarPaintWindow& W) const {
  W.Font = TextFont();
  if (TFont* F = TextFontObject()) {
    W.FontHeight = F->GetHeight();
    W.FontSize = F->GetSize();
    W.FontName = F->GetName();
  }
}

void TCustomkdBarControl::RepaintBar() {
  if (!HandleAllocated()) return;
  // SWP_FRAMECHANGED makes Windows calculate and draw the frame again although nothing moves;
  // Invalidate alone would reach only the client area.
  SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  Invalidate();
}

void TCustomkdBarControl::BarFontChanged() {
  // The metrics come first, so that a Rebuild that lays out the views finds the sizes of the new
  // font.
  CalcDrawingConsts();
  Rebuild();
}

// ---- views ----------------------------------------------------------------------------------

void TCustomkdBarControl::CreateControls() {
  if (!FItemLinks) return;
  for (int32_t i = 0; i < FItemLinks->GetVisibleItemCount(); ++i)
    if (TkdBarItemLink* Link = FItemLinks->GetVisibleItem(i); Link && !Link->GetControl()) Link->CreateControl();
}

void TCustomkdBarControl::DestroyControls() {
  if (!FItemLinks) return;
  bool Saved = FDestroying;
  // While this is set, Paint, DrawItemControl and HandleMouseMove return at once, so nothing
  // reaches a view that is half gone. The former value is put back at the end, so a nested call
  // does not lift the guard early.
  FDestroying = true;
  // Both pointers are cleared before the views are destroyed, so neither can be left pointing at a
  // freed view.
  FSelectedControl = nullptr;
  FPressedControl = nullptr;
  for (int32_t i = 0; i < FItemLinks->GetVisibleItemCount(); ++i)
    if (TkdBarItemLink* Link = FItemLinks->GetVisibleItem(i)) Link->DestroyControl();
  FDestroying = Saved;
}

void TCustomkdBarControl::CreateWnd() {
  TCustomControl::CreateWnd();
  CreateControls();
  CalcDrawingConsts();
}

void TCustomkdBarControl::DestroyWnd() {
  if (FTrackingLeave) FTrackingLeave = false;
  // The shadow's parts belong to this handle.
  FShadow.reset();
  FMarkState = 0;
  // The views go while the window handle still exists; the inherited call then destroys it.
  DestroyControls();
  TCustomControl::DestroyWnd();
}

void TCustomkdBarControl::CalcDrawingConsts() {
  // The screen's DC is used for measuring, so this also works before the window has a handle.
  HDC DC = GetDC(nullptr);
  // The font the window draws its items in: a toolbar's own font when it has one.
  HFONT Font = TextFont();
  HGDIOBJ Old = Font ? SelectObject(DC, Font) : nullptr;
  SIZE Zero{0, 0};
  GetTextExtentPoint32(DC, "0", 1, &Zero);
  // A digit 13 pixels high gives a text height of 19 and a margin of max(19 / 5, 4) = 4. The
  // margin grows beyond 4 only from a text height of 25 on.
  ItemTextHeight = Zero.cy + 6;
  ItemTextMargin = std::max<int32_t>(ItemTextHeight / 5, 4);
  // The heights of rows and the width of a combo's button are the style's to decide.
  TkdBarManager* M = GetBarManager();
  if (TkdBarItemControlPainterClass Painter = M ? M->PainterClass() : nullptr) {
    TkdBarPaintWindow W;
    // Describe copies ItemTextHeight and ItemTextMargin, so they are set above. ComboButtonWidth
    // still has its former value in W at this point.
    Describe(DC, W);
    ItemHeight = Painter->ItemHeightFromText(W, DC, Zero.cy);
    ComboButtonWidth = Painter->ComboButtonWidthFromText(W, DC, Zero.cx);
  } else {
    // Without a painter, a digit 13 high and 6 wide gives rows of 19 and a combo button of 6 * 2 -
    // 1 = 11.
    ItemHeight = Zero.cy + 6;
    ComboButtonWidth = Zero.cx * 2 - 1;
  }
  if (Old) SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
}

RECT TCustomkdBarControl::GetItemControlRect(TkdBarItemControl* View) const {
  return View && View->ItemLink() ? View->ItemLink()->ItemRect : RECT{0, 0, 0, 0};
}

HRGN TCustomkdBarControl::GetItemRegion(TkdBarItemControl* View) {
  const RECT R = GetItemControlRect(View);
  HRGN Region = CreateRectRgnIndirect(&R);
  if (View && !IsRectEmpty(&View->SeparatorRect)) {
    HRGN Separator = CreateRectRgnIndirect(&View->SeparatorRect);
    CombineRgn(Region, Region, Separator, RGN_OR);
    DeleteObject(Separator);
  }
  return Region;
}

// Unlike ItemControlAtPos this counts a view's separator as part of it, and the first shown view
// that holds the point wins.
TCustomkdBarControl::TItemHit TCustomkdBarControl::HitTestItemControl(POINT P) {
  TItemHit Hit;
  Hit.Vertical = HasVerticalLayout();
  if (!FItemLinks) return Hit;
  for (int32_t i = 0; i < FItemLinks->GetShownItemCount() && !Hit.View; ++i) {
    TkdBarItemControl* View = FItemLinks->GetShownItem(i)->GetControl();
    if (!View || !View->IsSameManager()) continue;
    HRGN Region = GetItemRegion(View);
    if (PtInRegion(Region, P.x, P.y)) Hit.View = View;
    DeleteObject(Region);
  }
  if (!Hit.View) return Hit;
  RECT R = GetItemControlRect(Hit.View);
  Hit.OnSeparator = !PtInRect(&R, P);
  if (Hit.OnSeparator) {
    // A separator above its item lies between two lines, so the halves are measured from top to
    // bottom even on a horizontal bar.
    if (P.y < R.top) Hit.Vertical = true;
    R = Hit.View->SeparatorRect;
  }
  // The middle itself belongs to the second half: for an item from 10 to 50 the middle is 30, so x
  // = 29 is before it and x = 30 is after.
  Hit.Before = Hit.Vertical ? P.y < (R.top + R.bottom) / 2 : P.x < (R.left + R.right) / 2;
  return Hit;
}

TkdBarItemControl* TCustomkdBarControl::ItemControlAtPos(POINT P) const {
  if (!FItemLinks) return nullptr;
  const int32_t Shown = FItemLinks->GetShownItemCount();
  for (int32_t i = 0; i < Shown; ++i) {
    // Links are first sorted out by their plain rectangle, and only those left are tested with
    // GetItemControlRect, which a toolbar overrides. For an item at (10, 0)-(50, 20) the point
    // (60, 25) is outside both ways and skipped, while (30, 25) is within its width and goes on to
    // the full test.
    TkdBarItemLink* Link = FItemLinks->GetShownItem(i);
    const RECT& Own = Link->ItemRect;
    // The stretched rectangle spans the line across but never more along it.
    if (Own.right <= Own.left || ((P.x < Own.left || P.x >= Own.right) && (P.y < Own.top || P.y >= Own.bottom)))
      continue;
    TkdBarItemControl* View = Link->GetControl();
    if (!View) continue;
    RECT R = GetItemControlRect(View);
    if (PtInRect(&R, P)) return View;
  }
  return nullptr;
}

// Compares addresses only and never looks into View, so it may be asked about a view that has
// already been destroyed.
bool TCustomkdBarControl::ContainsItemControl(const TkdBarItemControl* View) const {
  if (!View || !FItemLinks) return false;
  for (int32_t i = 0; i < FItemLinks->GetVisibleItemCount(); ++i)
    if (TkdBarItemLink* Link = FItemLinks->GetVisibleItem(i); Link && Link->GetControl() == View) return true;
  return false;
}

// Starts from the link's plain ItemRect, not from GetItemControlRect, so an override of that has
// no effect here. Without a handle the result stays in client coordinates.
RECT TCustomkdBarControl::GetItemScreenRect(TkdBarItemControl* View) const {
  RECT R = View && View->ItemLink() ? View->ItemLink()->ItemRect : RECT{0, 0, 0, 0};
  if (View && FHandle) MapWindowPoints(FHandle, nullptr, reinterpret_cast<POINT*>(&R), 2);
  return R;
}

void TCustomkdBarControl::DrawItemControl(TkdBarItemControl* View) {
  if (!View || !View->ItemLink() || !HandleAllocated() || FDestroying) return;
  RECT R = View->ItemLink()->ItemRect;
  // Drawn in the next paint, once.
  InvalidateRect(FHandle, &R, FALSE);
}

void TCustomkdBarControl::RepaintSelection(TkdBarItemControl* Previous) {
  bool Saved = InvalidateOnly;
  InvalidateOnly = true;
  // A view that goes clears the selection first, so Previous is one of ours or gone.
  if (Previous && Previous->Parent() == this) DrawItemControl(Previous);
  if (FSelectedControl && FSelectedControl != Previous) DrawItemControl(FSelectedControl);
  InvalidateOnly = Saved;
}

// True means that the view took the key and the caller must not handle it further.
bool TCustomkdBarControl::PassKeyToSelected(uint16_t Key) {
  if (FSelectedControl && FSelectedControl->GetEnabled() && FSelectedControl->WantsKey(Key)) {
    FSelectedControl->KeyDown(Key);
    return true;
  }
  return false;
}

// One edge must coincide exactly and the overlap along it must be real. An item at (100, 50)-(160,
// 70) is attached to a window at (100, 70)-(300, 200); rectangles that meet only at a corner are
// not attached, since the other comparisons are strict.
bool TCustomkdBarControl::IsAttachedToOwnerItem() const {
  if (IsRectEmpty(&OwnerItemRect) || !FHandle) return false;
  RECT B{};
  ::GetWindowRect(FHandle, &B);
  const RECT& A = OwnerItemRect;
  return ((A.bottom == B.top || A.top == B.bottom) && A.left < B.right && B.left < A.right) ||
         ((A.right == B.left || A.left == B.right) && A.top < B.bottom && B.top < A.bottom);
}

// With an item at (100, 50)-(160, 70) above a window at (100, 70)-(300, 200) the inner segment is
// (1, 0)-(59, 1) in window coordinates. The outer one is (101, 69)-(159, 70) on the screen. One
// pixel is left out at each end, so the corners of the border stay closed.
RECT TCustomkdBarControl::GetJointEdgeRect(bool Outside) const {
  RECT R{0, 0, 0, 0};
  if (!IsAttachedToOwnerItem()) return R;
  RECT W{}, A = OwnerItemRect;
  ::GetWindowRect(FHandle, &W);
  const POINT Origin{W.left, W.top};
  OffsetRect(&A, -W.left, -W.top);
  OffsetRect(&W, -W.left, -W.top);
  // An item beside the window: the same shape with x and y exchanged.
  const bool Across = A.bottom == W.top || A.top == W.bottom;
  auto Turn = [](RECT& X) {
    std::swap(X.left, X.top);
    std::swap(X.right, X.bottom);
  };
  if (!Across) {
    Turn(W);
    Turn(A);
  }
  const bool Top = W.top == A.bottom;
  R.top = Top ? W.top : W.bottom - 1;
  if (Outside) R.top += Top ? -1 : 1;
  R.bottom = R.top + 1;
  R.left = std::max(W.left, A.left) + 1;
  R.right = std::min(W.right, A.right) - 1;
  // Exchanging x and y a second time undoes the turn made above, before the screen origin is
  // added.
  if (!Across) Turn(R);
  if (Outside) OffsetRect(&R, Origin.x, Origin.y);
  return R;
}

void TCustomkdBarControl::DrawCustomizingFocus(HDC DC, TkdBarItemControl* View) {
  TkdBarManager* M = GetBarManager();
  if (!View || !View->ItemLink() || !M || !IsCustomizing()) return;
  // While customizing, the mouse changes only FSelectedControl and not the manager's selected
  // item, so a view that is merely hot fails this test. During a drag the dragged link alone
  // decides.
  const bool Shown = M->IsDraggingItem() ? View->ItemLink() == M->GetDraggedLink()
                                         : View == FSelectedControl && View == M->GetSelectedItem();
  if (!Shown) return;
  RECT R = GetItemControlRect(View);
  if (IsRectEmpty(&R)) return;
  if (IsMenuWindow() && dynamic_cast<TkdBarSubItemControl*>(View)) {
    // A sub-item in a menu is drawn selected in the highlight colour: inverting keeps the
    // frame visible on it whatever the colours are.
    --R.right;
    --R.bottom;
    const int OldRop = SetROP2(DC, R2_NOT);
    // Inverting a pixel twice would restore it. LineTo leaves out its end point, so each corner is
    // inverted once, and the loop stops before a rectangle one pixel wide or high would be traced
    // over itself.
    for (int I = 0; I < 2 && R.left < R.right - 1 && R.top < R.bottom - 1; ++I) {
      const POINT Corners[5] = {
          {R.left, R.top}, {R.right - 1, R.top}, {R.right - 1, R.bottom - 1}, {R.left, R.bottom - 1}, {R.left, R.top}};
      MoveToEx(DC, Corners[0].x, Corners[0].y, nullptr);
      for (int C = 1; C < 5; ++C) LineTo(DC, Corners[C].x, Corners[C].y);
      InflateRect(&R, -1, -1);
    }
    SetROP2(DC, OldRop);
    return;
  }
  HBRUSH Brush = GetSysColorBrush(COLOR_WINDOWTEXT);
  FrameRect(DC, &R, Brush);
  InflateRect(&R, -1, -1);
  if (R.left < R.right && R.top < R.bottom) FrameRect(DC, &R, Brush);
}

void TCustomkdBarControl::SetSizeAllCursor(bool On) { SetCursor(On ? crSizeAll : crDefault); }

// ---- the active chain and the selection -------------------------------------------------------

void TCustomkdBarControl::SetActive(bool Value) {
  if (TkdBarManager* M = GetBarManager()) M->UpdateHint(false);
  if (FActive == Value) return;
  // Set before any call out, so a nested call with the same value returns at the test above.
  FActive = Value;
  if (Value) {
    FPrevActiveBarControl = gActiveBarControl;
    gActiveBarControl = this;
    if (!IsCustomizing() && FItemLinks) FItemLinks->UpdateActions();
  } else {
    // While customizing, the selection is dropped without deactivating the view, repainting it or
    // changing hints.
    if (IsCustomizing())
      FSelectedControl = nullptr;
    else
      SetSelectedControl(nullptr);
    // A window further back leaves the head alone. With A and then B active, A going leaves B as
    // the head; when B goes, A is found inactive and the chain ends.
    if (gActiveBarControl == this) {
      gActiveBarControl = FPrevActiveBarControl;
      if (gActiveBarControl && (!IsLiveBarControl(gActiveBarControl) || !gActiveBarControl->IsActive()))
        gActiveBarControl = nullptr;
    }
  }
  FollowActiveChain();
}

// Follows the parent windows up from the head, not the order of activation, so a window that was
// active earlier but did not lead to the head's menu is not in the chain.
bool TCustomkdBarControl::IsInActiveChain() const {
  for (TCustomkdBarControl* W = gActiveBarControl; W; W = W->FParentBarControl)
    if (W == this) return true;
  return false;
}

// Closes from this window up through its parents. Deactivating can destroy the window, so Alive is
// asked before FParentBarControl is read.
void TCustomkdBarControl::CloseAll() {
  SetActive(false);
  if (Alive() && FParentBarControl && IsLiveBarControl(FParentBarControl)) FParentBarControl->CloseAll();
}

void TCustomkdBarControl::SetSelectedControl(TkdBarItemControl* Value) {
  if (FSelectedControl == Value) return;
  if (FSelectedControl && FSelectedControl->IsActive()) FSelectedControl->Deactivate();
  // Deactivating the old view may have destroyed this window.
  if (!Alive()) return;
  if (Value) Value->SetSelectedByMouse(false);
  ChangeSelectedControl(Value);
}

void TCustomkdBarControl::SetHotControl(TkdBarItemControl* Value) {
  if (!HandleAllocated() || FSelectedControl == Value) return;
  if (FSelectedControl && FSelectedControl->IsActive()) FSelectedControl->Deactivate();
  if (Value) Value->SetSelectedByMouse(true);
  ChangeSelectedControl(Value);
}

void TCustomkdBarControl::ChangeSelectedControl(TkdBarItemControl* Value) {
  TkdBarItemControl* Previous = FSelectedControl;
  FSelectedControl = Value;
  TkdBarManager* M = GetBarManager();
  // While customizing, the manager keeps its own selected item, which DrawCustomizingFocus
  // compares with this window's.
  if (M && !IsCustomizing()) M->SetSelectedItem(Value);
  RepaintSelection(Previous);
  if (M && (Value || IsMenuWindow() || FMarkState == 0)) M->UpdateHint(true);
  // The window's hint is the long hint of what it has selected: the application takes it
  // from the window under the mouse (a status bar's hint panel shows it). A menu's entry
  // chosen by the keys is the application's hint at once, wherever the mouse is; none
  // chosen (the menu closing) clears it.
  std::string Long;
  if (Value && (Value->GetEnabled() || !M || M->ShowHintForDisabledItems)) Long = GetLongHint(Value->GetHint());
  SetHint(Long);
  if (IsMenuWindow() && !IsCustomizing() && Application) Application->SetHint(Long);
  // Another bar window selecting a view while the quick window waits: it closes soon.
  if (Value && !IsQuickCustomizingWindow())
    if (TkdBarQuickControl* Q = QuickControl(); Q && Q != this && !Q->IsActive()) Q->StartCloseTimer();
}

// Windows also sends mouse moves when the mouse has not moved, for example when a window appears
// under it. Comparing screen positions keeps such a message from replacing a selection made by
// keys.
bool TCustomkdBarControl::IgnoresMouseMove(POINT ClientPoint) {
  if (IsCustomizing()) return true;
  POINT S = ClientPoint;
  if (HandleAllocated()) ::ClientToScreen(FHandle, &S);
  return S.x == FLastMousePos.x && S.y == FLastMousePos.y;
}

// ---- messages -------------------------------------------------------------------------------

namespace {
// The coordinates are signed: 0xFFFB must become -5, not 65531, when a captured mouse is left of
// or above the client area.
POINT PointOf(LPARAM lp) { return POINT{static_cast<int16_t>(LOWORD(lp)), static_cast<int16_t>(HIWORD(lp))}; }
bool InClient(HWND H, POINT P) {
  RECT R{};
  GetClientRect(H, &R);
  return PtInRect(&R, P) != 0;
}
}  // namespace

void TCustomkdBarControl::WndProc(TMessage& Message) {
  // The window that holds the capture is exempt from the filter below, so it still gets the
  // release that ends its press.
  UINT Msg = Message.Msg;
  // While a chain of bar windows is active, mouse input to windows outside it is dropped.
  if (gActiveBarControl && ((Msg >= WM_MOUSEMOVE && Msg <= WM_MOUSEWHEEL) || (Msg >= 0x00A0 && Msg <= 0x00A9)) &&
      !IsInActiveChain() && GetCapture() != FHandle)
    return;
  switch (Msg) {
    // The views' hints show in the bars' own hint window, never in the application's.
    case CM_HINTSHOW: Message.Result = 1; return;
    // A click on a bar does not activate its window, so the form keeps its activation.
    case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
    // Reports the background as erased; Paint fills it together with the views, which avoids
    // flicker.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_KDBAR_RELAYOUT: Rebuild(); return;
    case WM_COMMAND:
      // A field hosted by a view (an edit item's) tells its view about its changes.
      if (Message.LParam && FItemLinks)
        for (int32_t I = 0; I < FItemLinks->GetCount(); ++I)
          if (TkdBarItemControl* View = FItemLinks->GetItem(I)->GetControl();
              View && View->ChildNotify(reinterpret_cast<HWND>(Message.LParam), HIWORD(Message.WParam)))
            return;
      break;
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS; return;
    case WM_LBUTTONDOWN: HandleLButtonDown(PointOf(Message.LParam), TShiftState()); return;
    case WM_LBUTTONUP: HandleLButtonUp(PointOf(Message.LParam)); return;
    case WM_LBUTTONDBLCLK: HandleDblClick(PointOf(Message.LParam)); return;
    case WM_MOUSEMOVE: HandleMouseMove(PointOf(Message.LParam)); return;
    case WM_MOUSELEAVE:
      // Windows drops the tracking request once it has sent this message, so the next mouse move
      // must ask again.
      FTrackingLeave = false;
      HandleMouseLeave();
      return;
    // This also arrives during the window's own ReleaseCapture calls, before they return. Code
    // that needs FPressedControl or DragPending afterwards must have read it first.
    case WM_CAPTURECHANGED:
      TCustomControl::WndProc(Message);
      FPressedControl = nullptr;
      DragPending = false;
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      uint16_t Key = static_cast<uint16_t>(Message.WParam);
      HandleKeyDown(Key);
      return;
    }
    case WM_KILLFOCUS:
      TCustomControl::WndProc(Message);
      // WParam is the window that gets the focus. Only when there is none does the chain close;
      // focus moving to a known window leaves it open.
      if (!Message.WParam) CloseAll();
      return;
    case WM_WINDOWPOSCHANGED: {
      TCustomControl::WndProc(Message);
      const auto* WP = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
      // Both flags together mean that neither place nor size changed, as in RepaintBar. Then only
      // the shadow's visibility is brought up to date, without laying it out again.
      const bool Moved = !WP || (WP->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE);
      if (Moved) {
        UpdateShadow();
      } else if (IsShadowVisible()) {
        if (FShadow)
          FShadow->SetVisible(true);
        else
          UpdateShadow();
      } else if (FShadow) {
        FShadow->SetVisible(false);
      }
      return;
    }
  }
  TCustomControl::WndProc(Message);
}

void TCustomkdBarControl::HandleLButtonDown(POINT P, TShiftState) {
  // A press is ignored as long as a release is still to be swallowed by HandleLButtonUp.
  if (IgnoreNextMouseUp || !FItemLinks || FItemLinks->GetShownItemCount() == 0) return;
  TkdBarItemControl* View = InClient(FHandle, P) ? ItemControlAtPos(P) : nullptr;
  // Disabled views, and those that take neither selection nor clicks, count as empty space; while
  // customizing they can still be picked.
  if (View && !IsCustomizing() && (!View->GetEnabled() || !(View->CanSelect() || View->CanClick()))) View = nullptr;
  if (IsCustomizing()) {
    CustomizingLButtonDown(P, View);
    return;
  }
  if (!View) return;
  SetSelectedControl(View);
  auto* Button = dynamic_cast<TkdBarButtonControl*>(View);
  if (Button) Button->PressedByMouse = true;
  View->Press(true);
  // Press may run a command that destroys the window or rebuilds its views. Alive must come first,
  // because the second test reads members, and View and Button may be used again only after both.
  if (!Alive() || !ContainsItemControl(View)) return;
  if (Button) Button->PressedByMouse = false;
  if (!IsMenuWindow() && FSelectedControl && FSelectedControl->IsHeldOnPress()) {
    FPressedControl = FSelectedControl;
    FPressedControlHot = true;
    // With the capture, the release arrives here even when the mouse has left the window.
    SetCapture(FHandle);
    FPressedControl->Repaint();
  }
}

void TCustomkdBarControl::HandleLButtonUp(POINT P) {
  if (IgnoreNextMouseUp) {
    IgnoreNextMouseUp = false;
    return;
  }
  if (DragPending) {
    DragPending = false;
    if (GetCapture() == FHandle) ReleaseCapture();
    return;
  }
  // Read before ReleaseCapture, whose WM_CAPTURECHANGED clears FPressedControl.
  bool HadPressed = FPressedControl != nullptr;
  if (HadPressed && GetCapture() == FHandle) ReleaseCapture();
  if (InClient(FHandle, P) && FActive && !IsCustomizing()) {
    TkdBarItemControl* View = ItemControlAtPos(P);
    // A view the keys pass by may still take clicks (a label that allows them).
    if (View && (View->CanSelect() || View->CanClick()) && View->GetEnabled() && View == FSelectedControl) {
      View->ReleaseClick();
    } else if (View && !View->GetEnabled() && View != FSelectedControl && !IsMenuWindow()) {
      // Releasing over a disabled view of a toolbar closes the chain, unless the selected button
      // reports that it is still pressed under the cursor.
      auto* B = dynamic_cast<TkdBarButtonControl*>(FSelectedControl);
      if (!(B && B->IsPressedUnderCursor())) CloseAll();
    }
  }
  if (HadPressed && Alive()) CloseAll();
}

void TCustomkdBarControl::HandleMouseMove(POINT P) {
  if (FDestroying) return;
  if (DragPending && CustomizingMouseMove(P)) return;
  // Done before the client test below, because under capture the mouse may be outside and the held
  // view must then lose its pressed look.
  if (FPressedControl) {
    RECT R = GetItemControlRect(FPressedControl);
    bool Hot = PtInRect(&R, P) != 0;
    if (Hot != FPressedControlHot) {
      FPressedControlHot = Hot;
      FPressedControl->Repaint();
    }
  }
  if (!InClient(FHandle, P) || IgnoresMouseMove(P)) return;
  FLastMousePos = P;
  ::ClientToScreen(FHandle, &FLastMousePos);
  if (!FTrackingLeave) {
    TRACKMOUSEEVENT T{sizeof(TRACKMOUSEEVENT), TME_LEAVE, FHandle, 0};
    FTrackingLeave = TrackMouseEvent(&T) != 0;
  }
  TkdBarItemControl* View = ItemControlAtPos(P);
  if (View && !View->CanSelectByKey()) View = nullptr;
  // An active toolbar keeps its selection when the mouse is over no selectable view, whereas a
  // menu clears it. A held view keeps the selection until the release.
  if ((FActive && !IsMenuWindow() && !View) || FPressedControl) return;
  SetHotControl(View);
}

void TCustomkdBarControl::HandleMouseLeave() {
  if (FMarkState == 1) SetMarkState(0);
  if (TkdBarManager* M = GetBarManager()) M->UpdateHint(false);
  if (IsCustomizing()) return;
  // Forgets the last position, so that coming back at the very same point counts as a move.
  FLastMousePos = POINT{-1, -1};
  auto* B = dynamic_cast<TkdBarButtonControl*>(FSelectedControl);
  // In an active chain the selection outlives the mouse leaving the window.
  if (FActive) return;
  if (B && B->IsPressedUnderCursor()) return;
  SetHotControl(nullptr);
}

void TCustomkdBarControl::HandleDblClick(POINT P) {
  // A view that answers double clicks itself: the system-menu icon closes its child.
  if (auto* SystemMenu = dynamic_cast<TSystemMenuSubItemControl*>(ItemControlAtPos(P));
      SystemMenu && !IsCustomizing()) {
    SystemMenu->DoubleClick();
    return;
  }
  // Windows sends a double click in place of the second press, so without passing it on every
  // other one of several fast clicks would be lost.
  if (!FSelectedControl) return;
  // A second press on the selected view.
  HandleLButtonDown(P, TShiftState());
}

void TCustomkdBarControl::HandleKeyDown(uint16_t& Key) {
  if (!gActiveBarControl || !FItemLinks) return;
  // The selected view has the first say; the keys below apply only to what it does not want.
  if (PassKeyToSelected(Key)) return;
  bool Shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  TkdBarItemLink* Selected = FSelectedControl ? FSelectedControl->ItemLink() : nullptr;
  TkdBarItemLink* Next = nullptr;
  switch (Key) {
    case VK_TAB:
      Next = Shift ? (Selected ? FItemLinks->GetPrevSelectable(Selected) : FItemLinks->GetFirstSelectable())
                   : (Selected ? FItemLinks->GetNextSelectable(Selected) : FItemLinks->GetFirstSelectable());
      break;
    case VK_END: Next = FItemLinks->GetLastSelectable(); break;
    case VK_HOME: Next = FItemLinks->GetFirstSelectable(); break;
    case VK_LEFT: Next = Selected ? FItemLinks->GetPrevSelectable(Selected) : FItemLinks->GetFirstSelectable(); break;
    case VK_RIGHT: Next = Selected ? FItemLinks->GetNextSelectable(Selected) : FItemLinks->GetFirstSelectable(); break;
    default: {
      // A letter or digit: the next link whose caption has it as its accelerator.
      if (!((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9'))) return;
      TShiftState State;
      if (Shift) State.Include(ssShift);
      TkdBarItemLink* First = FItemLinks->FindAccel(Key, State, Selected);
      if (!First || !First->GetItem() || !First->GetItem()->GetEnabled() || !First->GetControl()) return;
      // More than one match: each press selects the next, none is run.
      bool Ambiguous = false;
      // Searches on from the first match until it comes round to it again. With two matches A and
      // B, starting at A finds B and marks the key ambiguous; a single match finds itself and ends
      // at once.
      for (TkdBarItemLink* L = FItemLinks->FindAccel(Key, State, First); L && L != First;
           L = FItemLinks->FindAccel(Key, State, L)) {
        Ambiguous = true;
        if (!L->GetControl()) break;
      }
      SetSelectedControl(First->GetControl());
      // The Return key goes back through WndProc and reaches the view just selected, if it wants
      // that key. Selecting it may have destroyed the window, hence Alive.
      if (!Ambiguous && Alive()) SendMessage(FHandle, WM_KEYDOWN, VK_RETURN, 0);
      return;
    }
  }
  // With no further link the selection stays where it is.
  if (Next && Next->GetControl()) SetSelectedControl(Next->GetControl());
}

// ---- painting -------------------------------------------------------------------------------

void TCustomkdBarControl::FillBackground(HDC DC, const RECT& R) { FillRect(DC, &R, GetSysColorBrush(COLOR_BTNFACE)); }

void TCustomkdBarControl::PaintWindow(HDC DC) {
  HFONT Font = PaintFont();
  HGDIOBJ Old = Font ? SelectObject(DC, Font) : nullptr;
  TCustomControl::PaintWindow(DC);
  if (Old) SelectObject(DC, Old);
}

void TCustomkdBarControl::Paint() {
  if (FDestroying || !FItemLinks) return;
  HDC DC = Canvas()->GetHandle();
  RECT Client{};
  ::GetClientRect(FHandle, &Client);
  FillBackground(DC, Client);
  for (int32_t i = 0; i < FItemLinks->GetShownItemCount(); ++i) {
    TkdBarItemLink* Link = FItemLinks->GetShownItem(i);
    if (!Link || !Link->GetControl() || IsRectEmpty(&Link->ItemRect)) continue;
    // Skips views outside the invalid area, so after a change of selection usually just the old
    // and the new view are drawn and counted.
    if (!RectVisible(DC, &Link->ItemRect)) continue;
    ++ViewsDrawn;
    Link->GetControl()->Paint(DC, Link->ItemRect, IsMenuWindow() ? 1 : 0);
  }
}
