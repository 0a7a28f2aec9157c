// The control base: look-and-feel, painting, mouse, keyboard, focus, context menu, the
// destroy watch, built-in scroll bars and scrolling, and the control's drag and drop.
#include "lookandfeel/kcControls.h"

#include <algorithm>
#include <cstdlib>

#include "classlib/Resources.h"
#include "platform/ModalLoop.h"
#include "platform/win32_kernel.h"

// Base for windowed controls: it turns window messages into overridable handlers and keeps border,
// built-in scroll bars, mouse capture and dragging consistent. WndProc and Dispatch are the entry
// points, acting partly before and partly after the inherited handling. Subclasses supply scroll
// ranges through ComputeScrollBars, which RefreshScrollBars repeats until the set of visible bars
// stops changing. Two kinds of drag live side by side: the control's own, driven by
// FDragDropState, and the class library's, started from MouseDownProcessed. Handlers may destroy
// the control, so code that goes on after calling one holds a TDestroyWatch and checks it first.
KLV_CLASS_IMPL(TkcControlScrollBar)
KLV_CLASS_IMPL(TkcSizeGrip)
KLV_CLASS_IMPL(TkcControl)
KLV_CLASS_IMPL(TkcControlChildComponent)
KLV_CLASS_IMPL(TkcDragImageList)
KLV_CLASS_IMPL(TkcDragControlObject)

TCursor TkcDragControlObject::GetDragCursor(bool Accepted, int32_t, int32_t) {
  // The high bit means Ctrl is down at this moment, so pressing or releasing it during a drag
  // changes the answer at the next query.
  if (Accepted && (GetAsyncKeyState(VK_CONTROL) & 0x8000)) return crkcDragCopy;
  return Accepted ? crDrag : crNoDrop;
}

void RegisterControlCursors() {
  static bool Done = false;
  // Done is set only once Screen exists, so a call made too early registers nothing and a later
  // one can still do the work.
  if (Done || !Screen) return;
  Done = true;
  static const char* Names[] = {
      "KC_DRAGCOPYCURSOR",    "KC_FULLSCROLLCURSOR", "KC_HORSCROLLCURSOR",  "KC_VERSCROLLCURSOR", "KC_UPSCROLLCURSOR",
      "KC_RIGHTSCROLLCURSOR", "KC_DOWNSCROLLCURSOR", "KC_LEFTSCROLLCURSOR", "KC_REMOVECURSOR",    "KC_VERTSIZECURSOR",
      "KC_HORZSIZECURSOR",    "KC_MULTIDRAGCURSOR",  "KC_NODROPCURSOR",     "KC_DRAGCURSOR"};
  // The bound must equal the number of names. A cursor that fails to load is skipped without
  // shifting the numbers of the others.
  for (int I = 0; I < 14; ++I)
    if (HCURSOR C = LoadCursorResource(Names[I])) Screen->SetCursors(crkcDragCopy + I, C);
}

// The limits are exclusive and both axes must stay inside: with a system drag width of 4, a
// horizontal move of 3 is within the threshold and a move of 4 is not.
bool WithinDragThreshold(TPoint DownPos, int32_t X, int32_t Y) {
  return std::abs(X - DownPos.x) < GetSystemMetrics(SM_CXDRAG) && std::abs(Y - DownPos.y) < GetSystemMetrics(SM_CYDRAG);
}

// ----- drag-and-drop object -------------------------------------------------------------
TkcDragAndDropObject::TkcDragAndDropObject(TkcControl* AControl)
    : Control(AControl), Canvas(AControl ? AControl->GetCanvasWrapper() : nullptr) {}

// StaleChanged runs only on a real change, so repeated moves that clear the flag cost nothing.
void TkcDragAndDropObject::SetStale(bool Value) {
  if (Value == FStale) return;
  FStale = Value;
  StaleChanged();
}

// A move makes the object current again before the cursor is chosen. The point is unused at this
// level.
void TkcDragAndDropObject::MoveTo(TPoint, bool Accepted) {
  SetStale(false);
  if (Screen) Screen->SetCursor(CursorForDrop(Accepted));
}

// ----- built-in bars ----------------------------------------------------------------------
TkcControlScrollBar::TkcControlScrollBar(TkcControl* AOwnerControl, TScrollBarKind AKind)
    : TkcScrollBar(AOwnerControl), FOwnerControl(AOwnerControl) {
  SetKind(AKind);
  SetColor(clBtnFace);
  FControlStyle.Exclude(csFramed);
  SetTabStop(false);
  // Bars start hidden; RefreshScrollBars shows them once a range calls for it.
  SetVisible(false);
  // Chains the bar's look to the owner's, so the two are styled alike.
  GetLookAndFeel()->SetMaster(AOwnerControl->GetLookAndFeel());
}

// The inherited call comes first because it receives APosition by reference and may adjust it; the
// owner then scrolls to the resulting value.
void TkcControlScrollBar::NotifyScroll(TScrollCode ACode, int32_t& APosition) {
  inherited::NotifyScroll(ACode, APosition);
  FOwnerControl->Scroll(GetKind(), ACode, APosition);
}

// A left press on a bar gives the focus to the parent, not to the bar. A TkcControl parent decides
// through TakesFocusFromChild; another kind of parent only has to be focusable.
void TkcControlScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft) {
    if (auto* P = dynamic_cast<TkcControl*>(GetParent())) {
      if (P->TakesFocusFromChild(this)) P->SetFocus();
    } else if (GetParent() && GetParent()->CanFocus()) {
      GetParent()->SetFocus();
    }
  }
  inherited::MouseDown(Button, Shift, X, Y);
}

TkcSizeGrip::TkcSizeGrip(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clBtnFace);
  SetVisible(false);
}

void TkcSizeGrip::Paint() {
  TkcCanvas C(GetCanvas());
  C.FillSolid(GetClientRect(), GetColor());
}

// ----- the control ------------------------------------------------------------------------
TkcControl::TDestroyWatch::TDestroyWatch(TkcControl* C) : Control(C) { C->FDestroyWatches.push_back(this); }

// Control is null once the control has been destroyed, and its list is gone too, so there is
// nothing to leave. Nested handlers each add a watch of their own, hence removal by identity.
TkcControl::TDestroyWatch::~TDestroyWatch() {
  if (!Control) return;
  auto& L = Control->FDestroyWatches;
  L.erase(std::remove(L.begin(), L.end(), this), L.end());
}

TkcControl::TkcControl(TComponent* AOwner) : TCustomControl(AOwner) {
  RegisterControlCursors();
  FCanvasWrapper = std::make_unique<TkcCanvas>(GetCanvas());
  // Remembers the cursor from before any hover change; HandleMouseMove takes care to preserve it.
  FDefaultCursor = GetCursor();
  FLookAndFeel = std::make_unique<TkcLookAndFeel>(this);
  FLookAndFeel->OnChanged = TkcLookAndFeelChangedEvent(this, &TkcControl::LookAndFeelChanged);
  FAllowedBars = ssBoth;
  SetTabStop(true);
  EnsurePainterResources();
}

TkcControl::~TkcControl() {
  if (FHasScrollBars) TkcSettingsController::Instance()->UnregisterControl(this);
  FFontWatchers.clear();
  FDragDropObject.reset();
  // Handlers still on the call stack learn from the cleared pointer that the control is gone, and
  // the watch destructors then keep away from the freed list.
  for (TDestroyWatch* W : FDestroyWatches) W->Control = nullptr;
  FDestroyWatches.clear();
}

// The bars and the grip are created on the first pass only, guarded by FPartsMade, while attaching
// them to this control is repeated on each pass.
void TkcControl::CreateWindowDone() {
  inherited::CreateWindowDone();
  if (!FPartsMade) {
    FPartsMade = true;
    if (!WantsFocus()) SetTabStop(false);
    FHasScrollBars = HasScrollBars();
    if (FHasScrollBars) {
      FHorzBar = new TkcControlScrollBar(this, sbHorizontal);
      FVertBar = new TkcControlScrollBar(this, sbVertical);
      FGrip = new TkcSizeGrip(this);
      TkcSettingsController::Instance()->RegisterControl(this);
    }
  }
  AttachInternalControls();
}

void TkcControl::AttachInternalControls() {
  if (!FHasScrollBars) return;
  FHorzBar->SetParent(this);
  FVertBar->SetParent(this);
  FGrip->SetParent(this);
}

// The null test matters: the part pointers can themselves be null in a control without bars, and a
// null argument would otherwise match them.
bool TkcControl::IsOwnPart(TControl* AControl) const {
  return AControl && (AControl == FHorzBar || AControl == FVertBar || AControl == FGrip);
}

// The border thickness feeds GetClientArea, so a change needs a new layout as well as a repaint.
void TkcControl::SetControlBorder(TkcControlBorderStyle Value) {
  if (Value == FControlBorder) return;
  FControlBorder = Value;
  LayoutChanged();
  Invalidate();
}

void TkcControl::SetPopupMenu(TComponent* Value) {
  // Only the two kinds of menu that ShowContextMenu can open are accepted; another component
  // counts as no menu.
  if (Value && !dynamic_cast<TPopupMenu*>(Value) && !dynamic_cast<IkcPopupMenu*>(Value)) Value = nullptr;
  if (Value == GetPopupMenu()) return;
  if (GetPopupMenu()) GetPopupMenu()->RemoveFreeNotification(this);
  TCustomControl::SetPopupMenu(Value);
}

void TkcControl::SetAllowedBars(TkcScrollBarsKind Value) {
  if (Value == FAllowedBars) return;
  FAllowedBars = Value;
  LayoutChanged();
}

// An empty rectangle switches the override off, because GetDrawBounds ignores an empty one.
void TkcControl::SetBoundsOverride(const TRect& R) {
  FBoundsOverride = R;
  LayoutChanged();
}

// The handle test comes first because ::GetFocus() may return null, which would compare equal to
// the null handle of a control that has no window.
bool TkcControl::HasFocus() const {
  return const_cast<TkcControl*>(this)->HandleAllocated() && ::GetFocus() == FHandle;
}

bool TkcControl::TakesFocusOnClick() { return !InDesignMode() && WantsFocus() && CanFocus(); }

int32_t TkcControl::GetBorderThickness() const {
  return FControlBorder == cbsNoneBorder ? 0 : PainterClass()->BorderSize();
}

// The override wins, then the real client rectangle. Without a window the stored width and height
// are used, so layout can be computed before a handle exists.
void TkcControl::GetDrawBounds(TRect& R) const {
  if (!IsRectEmpty(&FBoundsOverride))
    R = FBoundsOverride;
  else if (HandleAllocated())
    R = GetClientRect();
  else
    R = Rect(0, 0, FWidth, FHeight);
}

// Takes the border off all sides, then the visible bars off the bottom and right. Bounds of 200 by
// 100 with a border of 2 and both bars 17 thick give left 2, top 2, right 181, bottom 81.
void TkcControl::GetClientArea(TRect& R) const {
  GetDrawBounds(R);
  const int32_t B = GetBorderThickness();
  InflateRect(&R, -B, -B);
  if (HorzBarVisible()) R.bottom -= FHorzBar->GetHeight();
  if (VertBarVisible()) R.right -= FVertBar->GetWidth();
}

// While ComputeScrollBars runs, the visibility being tried out in Params counts rather than that
// of the real bar. GetClientArea therefore measures the layout under trial without any window
// being shown or hidden.
bool TkcControl::BarVisible(const TkcControlScrollBar* Bar) const {
  if (!FHasScrollBars || !Bar) return false;
  return FUpdatingScrollBarData ? Bar->Params.Visible : Bar->GetVisible();
}
bool TkcControl::HorzBarVisible() const { return BarVisible(FHorzBar); }
bool TkcControl::VertBarVisible() const { return BarVisible(FVertBar); }

// GetClientArea has already left room for a visible bar, so the bar starts exactly where that area
// ends: with a client bottom of 81 and a height of 17 it covers 81 to 98.
void TkcControl::HorzBarRect(TRect& R) const {
  TRect C;
  GetClientArea(C);
  R = Rect(C.left, C.bottom, C.right, C.bottom + (FHorzBar ? FHorzBar->GetHeight() : 0));
}

void TkcControl::VertBarRect(TRect& R) const {
  TRect C;
  GetClientArea(C);
  R = Rect(C.right, C.top, C.right + (FVertBar ? FVertBar->GetWidth() : 0), C.bottom);
}

// The corner takes its columns from the vertical bar and its rows from the horizontal one.
void TkcControl::GripRect(TRect& R) const {
  TRect H, V;
  HorzBarRect(H);
  VertBarRect(V);
  R = Rect(V.left, H.top, V.right, H.bottom);
}

void TkcControl::PlaceScrollBars() {
  if (!FHasScrollBars) return;
  TRect R;
  if (FHorzBar->GetVisible()) {
    HorzBarRect(R);
    FHorzBar->SetBoundsRect(R);
  }
  if (FVertBar->GetVisible()) {
    VertBarRect(R);
    FVertBar->SetBoundsRect(R);
  }
  if (FGrip->GetVisible()) {
    GripRect(R);
    FGrip->SetBoundsRect(R);
  }
}

void TkcControl::EvaluateBar(TkcScrollBarParams& P, TScrollBarKind Kind, int32_t AMin, int32_t AMax, int32_t AStep,
                             int32_t APage, int32_t APos, bool AAllowShow, bool AAllowHide) const {
  const bool KindAllowed =
      FAllowedBars == ssBoth || (Kind == sbHorizontal ? FAllowedBars == ssHorizontal : FAllowedBars == ssVertical);
  // A bar must be allowed both by the caller and by FAllowedBars; otherwise it is hidden whatever
  // its range.
  P.AllowShow = AAllowShow && KindAllowed;
  P.AllowHide = AAllowHide;
  if (!P.AllowShow) {
    P.Visible = false;
    return;
  }
  // A bar is useful only when the page is smaller than the inclusive range. For 0 to 99 the range
  // is 100, so a page of 20 shows the bar and a page of 100 does not.
  if (AMax >= AMin && APage < AMax - AMin + 1 && APos >= AMin) {
    P.PageSize = APage;
    P.Min = AMin;
    P.Max = AMax;
    P.SmallChange = static_cast<int16_t>(AStep);
    P.LargeChange = static_cast<int16_t>(APage);
    P.Position = APos;
    P.Enabled = true;
    P.Visible = true;
  } else if (!P.AllowHide) {
    // Nothing to scroll, but hiding is not allowed: the bar stays visible and disabled, and its
    // range fields keep their earlier values.
    P.Enabled = false;
    P.Visible = true;
  } else {
    P.Visible = false;
  }
}

// Only fills Params. The real bar changes later, when RefreshScrollBars hands the result to
// ApplyBarParams.
void TkcControl::SetScrollBarParams(TScrollBarKind AKind, int32_t AMin, int32_t AMax, int32_t AStep, int32_t APage,
                                    int32_t APos, bool AAllowShow, bool AAllowHide) {
  if (!FHasScrollBars) return;
  TkcControlScrollBar* Bar = AKind == sbHorizontal ? FHorzBar : FVertBar;
  EvaluateBar(Bar->Params, AKind, AMin, AMax, AStep, APage, APos, AAllowShow, AAllowHide);
}

void TkcControl::ApplyBarParams(TkcControlScrollBar* Bar) {
  const TkcScrollBarParams& P = Bar->Params;
  if (P.Visible) {
    // The position is forced into the range, so 120 in a range of 0 to 99 becomes 99. std::clamp
    // requires Min not to exceed Max, which EvaluateBar checks before it stores a range.
    Bar->SetScrollParams(P.Min, P.Max, std::clamp(P.Position, P.Min, P.Max), std::min(P.PageSize, P.Max), true);
    Bar->SetSmallChange(P.SmallChange);
    Bar->SetLargeChange(P.LargeChange);
  }
  Bar->SetEnabled(P.Enabled);
  Bar->SetVisible(P.Visible);
}

// Computes, applies and places the bars. A change of visibility calls LayoutChanged, which can
// lead back here, so the method is built to be re-entered: FInScrollBarsUpdate marks the nested
// calls, and FScrollBarsSettled stops further computing once an oscillation has been found.
void TkcControl::RefreshScrollBars() {
  if (!FHasScrollBars) return;
  const bool Nested = FInScrollBarsUpdate;
  // Only the outermost call records the starting visibility; nested calls compare against it to
  // detect that the layout is going in circles.
  if (!Nested) {
    FSavedHorzVisible = FHorzBar->GetVisible();
    FSavedVertVisible = FVertBar->GetVisible();
  }
  FInScrollBarsUpdate = true;
  const bool HorzBefore = FHorzBar->GetVisible(), VertBefore = FVertBar->GetVisible();
  if (!FScrollBarsSettled) {
    if (!FUpdatingScrollBarData) {
      FUpdatingScrollBarData = true;
      // Starting with both bars off means a bar appears only if the content needs it, not because
      // it was there before.
      FHorzBar->Params.Visible = FVertBar->Params.Visible = false;
      // One bar takes space from the other, so a pass can create a new need: the first may show
      // the vertical bar, the second the horizontal one because the width shrank, and the third
      // finds no change and stops. The guard bounds ranges that never settle.
      for (int Guard = 0; Guard < 8; ++Guard) {
        const bool H = FHorzBar->Params.Visible, V = FVertBar->Params.Visible;
        ComputeScrollBars();
        if (H == FHorzBar->Params.Visible && V == FVertBar->Params.Visible) break;
      }
      // The fit check: both bars shown only because of each other.
      TkcScrollBarParams& HP = FHorzBar->Params;
      TkcScrollBarParams& VP = FVertBar->Params;
      // Applies only when both bars are enabled, may hide and are scrolled to their end. Say a
      // range of 0 to 99 has page 83 and position 17, and the other bar is 17 thick: 17 + 83
      // reaches 100, and the retry with page 83 + 17 = 100 no longer needs the bar.
      if (HP.Visible && VP.Visible && HP.Enabled && VP.Enabled && HP.AllowHide && VP.AllowHide &&
          UsesFitCheck(sbHorizontal) && UsesFitCheck(sbVertical) && HP.Position + HP.PageSize >= HP.Max - HP.Min + 1 &&
          VP.Position + VP.PageSize >= VP.Max - VP.Min + 1) {
        const TkcScrollBarParams H0 = HP, V0 = VP;
        EvaluateBar(HP, sbHorizontal, H0.Min, H0.Max, H0.SmallChange, H0.PageSize + FVertBar->GetWidth(), H0.Position,
                    H0.AllowShow, H0.AllowHide);
        EvaluateBar(VP, sbVertical, V0.Min, V0.Max, V0.SmallChange, V0.PageSize + FHorzBar->GetHeight(), V0.Position,
                    V0.AllowShow, V0.AllowHide);
      }
      FUpdatingScrollBarData = false;
    }
    // A nested call has arrived back at the visibility the outermost call started from, so
    // applying it would only start the same cycle again.
    if (Nested && FHorzBar->Params.Visible == FSavedHorzVisible && FVertBar->Params.Visible == FSavedVertVisible) {
      // The layout oscillates: keep the bars as they were, disabled.
      FScrollBarsSettled = true;
      for (TkcControlScrollBar* B : {FHorzBar, FVertBar}) {
        const bool Saved = B == FHorzBar ? FSavedHorzVisible : FSavedVertVisible;
        // A bar that differs from its saved state is left visible but disabled, which gives the
        // layout a fixed size to end on.
        if (Saved != B->GetVisible()) {
          B->SetEnabled(false);
          B->SetVisible(true);
        }
      }
    } else {
      ApplyBarParams(FHorzBar);
      ApplyBarParams(FVertBar);
    }
  }
  // When visibility changed, the layout has to be redone, so placing is left out here. Otherwise
  // the parts are placed and raised above sibling child windows.
  if (FHorzBar->GetVisible() != HorzBefore || FVertBar->GetVisible() != VertBefore) {
    LayoutChanged();
  } else {
    FGrip->SetVisible(FHorzBar->GetVisible() && FVertBar->GetVisible());
    PlaceScrollBars();
    FHorzBar->BringToFront();
    FVertBar->BringToFront();
    FGrip->BringToFront();
  }
  // Restores the caller's state; only the outermost call clears the settled flag, so the next
  // refresh computes afresh.
  FInScrollBarsUpdate = Nested;
  if (!Nested) FScrollBarsSettled = false;
}

// Acts like a click on a bar's arrow: Scroll receives a line code and a local copy of the bar's
// current position. dirNone does nothing, which AnchorScroll relies on while the pointer rests.
void TkcControl::ScrollContent(TkcScrollDirection ADirection) {
  if (ADirection == dirNone || !FHasScrollBars) return;
  const TScrollBarKind Kind = ADirection == dirUp || ADirection == dirDown ? sbVertical : sbHorizontal;
  const TScrollCode Code = ADirection == dirLeft || ADirection == dirUp ? scLineUp : scLineDown;
  int32_t Pos = (Kind == sbHorizontal ? FHorzBar : FVertBar)->GetPosition();
  Scroll(Kind, Code, Pos);
}

// ----- mouse, keyboard, focus -------------------------------------------------------------
void TkcControl::WndProc(TMessage& Message) {
  TDestroyWatch Watch(this);
  inherited::WndProc(Message);
  // The inherited handling may have run a handler that destroyed the control, so no member may be
  // touched before this test.
  if (!Watch.Alive()) return;
  switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: FocusChanged(); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Runs after the inherited handling, so the ordinary mouse-down handlers have finished
      // before a library drag or anchor scrolling can begin.
      MouseDownProcessed(mbLeft, GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      MouseDownProcessed(mbRight, GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      MouseDownProcessed(mbMiddle, GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
      break;
    default: break;
  }
}

void TkcControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  HandleMouseDown(Button, Shift, X, Y);
}

// Handles a press in a fixed order: focus, start or cancel of the own drag, MouseDownHook, then
// the inherited handler. The steps before the last can run foreign code, so the watch is checked
// between them.
void TkcControl::HandleMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TDestroyWatch Watch(this);
  // HandleMouseMove measures the drag threshold from this point.
  FLastPressPoint = TPoint{X, Y};
  const bool Double = Shift.Contains(ssDouble);
  if (TakesFocusOnClick() && !Double) {
    SetFocus();
    if (!Watch.Alive()) return;
    // The focus did not arrive, for example because another control kept it. The press is then
    // dropped and capture released, unless the control accepts clicks without focus.
    if (!HasFocus() && !AllowsClickWithoutFocus()) {
      SetMouseCapture(false);
      return;
    }
  }
  if (Button == mbLeft && !Double && DragDropWanted(TPoint{X, Y})) {
    // The object chooses between dragging from the press itself and waiting in ddsStarting until
    // the pointer leaves the threshold.
    if (GetDragDropObject()->StartsAtPress())
      DragDropBegin();
    else
      SetDragDropState(ddsStarting);
  } else {
    // Any other press, such as a right click or a double click, cancels a drag that is pending or
    // running.
    DragDropFinish(false);
  }
  if (!Watch.Alive()) return;
  MouseDownHook(Button, Shift, X, Y);
  if (!Watch.Alive()) return;
  inherited::MouseDown(Button, Shift, X, Y);
}

void TkcControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) { HandleMouseMove(Shift, X, Y); }

void TkcControl::HandleMouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  const TCursor C = GetCursorAt(X, Y);
  if (C != GetCursor()) {
    // Saves the default around SetCursor, so a cursor meant for one spot does not become the
    // control's default.
    const TCursor Keep = FDefaultCursor;
    SetCursor(C);
    FDefaultCursor = Keep;
  }
  inherited::MouseMove(Shift, X, Y);
  // The move that crosses the threshold starts the drag and also falls into the test below, so the
  // object gets its first position at once.
  if (FDragDropState == ddsStarting && !WithinDragThreshold(FLastPressPoint, X, Y)) DragDropBegin();
  if (FDragDropState == ddsDragging) {
    bool Accepted = false;
    DragDropMove(TPoint{X, Y}, Accepted);
  }
}

void TkcControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  HandleMouseUp(Button, Shift, X, Y);
}

void TkcControl::HandleMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TDestroyWatch Watch(this);
  FinishMouseOperations();
  if (!Watch.Alive()) return;
  inherited::MouseUp(Button, Shift, X, Y);
}

// Releasing a button completes a running drag as accepted; a drag that was only pending is simply
// reset.
void TkcControl::FinishMouseOperations() {
  DragDropFinish(true);
  SetMouseHolder(nullptr);
}

void TkcControl::KeyDown(uint16_t& Key, TShiftState Shift) { HandleKeyDown(Key, Shift); }

void TkcControl::HandleKeyDown(uint16_t& Key, TShiftState Shift) {
  // Escape cancels the drag, and the key still reaches the inherited handler.
  if (Key == VK_ESCAPE) DragDropFinish(false);
  inherited::KeyDown(Key, Shift);
}

// Runs its own message loop until the pointer leaves a small square, a button is released, Escape
// is used or capture is lost; the last leaves the initial ddCancelled. Start is in screen
// coordinates, to match Msg.pt.
TkcDragDetect DetectDrag(HWND Wnd, POINT Start) {
  const int32_t DX = GetSystemMetrics(SM_CXDRAG), DY = GetSystemMetrics(SM_CYDRAG);
  // PtInRect excludes the right and bottom edges: with Start.x 100 and a drag width of 4, columns
  // 96 to 103 count as still inside.
  const RECT Square{Start.x - DX, Start.y - DY, Start.x + DX, Start.y + DY};
  TkcDragDetect Result = ddCancelled;
  // Capture keeps mouse messages coming when the pointer leaves the window; losing it is also what
  // ends the loop from outside.
  SetCapture(Wnd);
  MSG Msg;
  bool Done = false;
  while (!Done && GetCapture() == Wnd) {
    if (!klv::platform::GetModalMessage(Msg)) break;
    switch (Msg.message) {
      case WM_KEYDOWN:
      case WM_KEYUP:
        if (Msg.wParam == VK_ESCAPE) {
          Result = ddCancelled;
          Done = true;
        }
        break;
      case WM_MOUSEMOVE:
        if (!PtInRect(&Square, Msg.pt)) {
          Result = ddMoved;
          Done = true;
        }
        break;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP:
        Result = ddReleased;
        Done = true;
        break;
      default: break;
    }
    TranslateMessage(&Msg);
    DispatchMessage(&Msg);
  }
  // Capture may already belong to another window, and that one must not lose it.
  if (GetCapture() == Wnd) ReleaseCapture();
  return Result;
}

namespace {
TDragObject* gCurrentDragObject = nullptr;
}

// A drop or a drag that ends elsewhere sends no leave: a cell that no longer names the
// running drag's object is stale.
TDragObject* kcCurrentDragObject() {
  if (gCurrentDragObject && gCurrentDragObject != DragObjectInProgress()) gCurrentDragObject = nullptr;
  return gCurrentDragObject;
}

void TkcControl::MouseDownProcessed(TMouseButton Button, int32_t X, int32_t Y) {
  if (GetDragMode() == dmAutomatic && (!InDesignMode() || AllowsDesignDrag(X, Y)) && CanStartDrag(X, Y) &&
      HandleAllocated()) {
    const TPoint S = ClientToScreen(TPoint{X, Y});
    TDestroyWatch Watch(this);
    // DetectDrag dispatches messages, so the control can be gone when it returns. The threshold is
    // already passed at this point, which is why BeginDrag is told to start immediately.
    if (DetectDrag(GetHandle(), POINT{S.x, S.y}) == ddMoved && Watch.Alive()) BeginDrag(true);
    if (!Watch.Alive()) return;
  }
  if (Button == mbMiddle) AnchorScroll();
}

TkcDragControlObjectClass TkcControl::DragControlObjectClass() const {
  return [](TControl* C) { return new TkcDragControlObject(C); };
}

// The inherited call may supply a drag object, which is then used as it is. Otherwise the control
// makes one, keeps ownership in FDragControlObject and lends out the pointer until DoEndDrag
// releases it.
void TkcControl::DoStartDrag(TDragObject*& DragObject) {
  inherited::DoStartDrag(DragObject);
  FDragImageList.reset(MakeDragImageList());
  if (DragObject) return;
  FDragControlObject.reset(DragControlObjectClass()(this));
  // If its own object is refused, the control drops object and image before ending the drag as not
  // accepted.
  if (!AcceptsDragObject(FDragControlObject.get())) {
    FDragControlObject.reset();
    FDragImageList.reset();
    EndDrag(false);
    return;
  }
  DragObject = FDragControlObject.get();
}

void TkcControl::DoEndDrag(TObject* Target, int32_t X, int32_t Y) {
  inherited::DoEndDrag(Target, X, Y);
  FDragImageList.reset();
  FDragControlObject.reset();
}

void TkcControl::DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
  // Set before the inherited call, so handlers run from there can already ask kcCurrentDragObject.
  gCurrentDragObject = State == dsDragLeave ? nullptr : DragObjectInProgress();
  inherited::DragOver(Source, X, Y, State, Accept);
}

void TkcControl::FocusChanged() {
  if (OnFocusChanged) OnFocusChanged(this);
}

void TkcControl::FontChanged() {
  // Walks a copy, because a listener may add or remove listeners while it is being notified.
  for (IkcFontListener* L : std::vector<IkcFontListener*>(FFontWatchers)) L->FontChanged(this, GetFont());
  Invalidate();
}

void TkcControl::AddFontListener(IkcFontListener* L) {
  // Null and duplicates are ignored, so a listener is told once per change.
  if (L && std::find(FFontWatchers.begin(), FFontWatchers.end(), L) == FFontWatchers.end()) FFontWatchers.push_back(L);
}

void TkcControl::RemoveFontListener(IkcFontListener* L) {
  FFontWatchers.erase(std::remove(FFontWatchers.begin(), FFontWatchers.end(), L), FFontWatchers.end());
}

void TkcControl::MouseEnter(TControl*) {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TkcControl::MouseLeave(TControl*) {
  if (OnMouseLeave) OnMouseLeave(this);
}

void TkcControl::AttachChild(TkcControlChildComponent* AChild) { AChild->FControl = this; }
void TkcControl::DetachChild(TkcControlChildComponent* AChild) { AChild->FControl = nullptr; }

// Beyond the control itself, its form must be focusable, enabled and visible. Without a parent
// form the control's own answer is enough.
bool TkcControl::CanFocusNow() {
  if (!CanFocus()) return false;
  TCustomForm* F = GetParentForm();
  return !F || (F->CanFocus() && F->GetEnabled() && F->GetVisible());
}

bool TkcControl::CanStartAutoDrag(int32_t X, int32_t Y) {
  return GetDragMode() == dmManual || WithinDragThreshold(FLastPressPoint, X, Y);
}

void TkcControl::SetMouseHolder(IkcMouseCaptureObject* AObject) {
  if (AObject != FMouseHolder) {
    IkcMouseCaptureObject* Old = FMouseHolder;
    // The new holder is stored before the old one is told, so a callback that asks or sets the
    // holder sees the new state. Setting the same holder again notifies nobody but still renews
    // capture.
    FMouseHolder = AObject;
    if (Old) Old->MouseCaptureLost();
  }
  SetMouseCapture(AObject != nullptr);
}

void TkcControl::HandleNotification(TComponent* AComponent, TOperation Operation) {
  // The menu is being destroyed, so the base setter clears the pointer directly and skips the
  // RemoveFreeNotification call on the dying component.
  if (Operation == opRemove && AComponent == GetPopupMenu()) TCustomControl::SetPopupMenu(nullptr);
}

void TkcControl::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  HandleNotification(AComponent, Operation);
}

void TkcControl::HandleColorChanged() { Invalidate(); }

void TkcControl::HandleResize() { LayoutChanged(); }

void TkcControl::BoundsChanged(bool Resized) {
  inherited::BoundsChanged(Resized);
  // A pure move keeps the layout; only a change of size redoes it.
  if (Resized) HandleResize();
}

void TkcControl::InvalidateRect(const TRect& R, bool EraseBackground) {
  if (HandleAllocated()) ::InvalidateRect(FHandle, &R, EraseBackground ? TRUE : FALSE);
}

// Returns whether a menu was opened. A TPopupMenu with AutoPopup off gives false, and
// WM_CONTEXTMENU then goes on to the inherited handling.
bool TkcControl::ShowContextMenu(TComponent* AMenu, int32_t X, int32_t Y) {
  if (!AMenu) return false;
  if (auto* I = dynamic_cast<IkcPopupMenu*>(AMenu)) {
    I->Popup(X, Y);
    return true;
  }
  if (auto* M = dynamic_cast<TPopupMenu*>(AMenu); M && M->GetAutoPopup()) {
    M->SetPopupComponent(this);
    M->Popup(X, Y);
    return true;
  }
  return false;
}

// ----- painting and messages --------------------------------------------------------------
void TkcControl::Paint() { PaintControl(); }

void TkcControl::PaintControl() {
  if (FControlBorder == cbsSingleBorder) {
    TRect R;
    GetDrawBounds(R);
    PainterClass()->DrawBorder(FCanvasWrapper.get(), R);
    TRect C;
    GetClientArea(C);
    // The border is drawn first, since this clip limits later painting to the area inside the
    // border and the bars.
    FCanvasWrapper->IntersectClip(C);
  }
  PaintContent();
}

// The first switch handles messages that must be answered before or instead of the inherited
// handling; the second reacts to notifications after the base class has processed them.
void TkcControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      if (!ErasesBackground()) {
        // A nonzero result tells Windows that the background is taken care of, so it is not erased
        // before painting.
        Message.Result = 1;
        return;
      }
      break;
    case WM_CANCELMODE:
      inherited::Dispatch(Message);
      DragDropFinish(false);
      DropMouseHolder();
      return;
    case WM_GETDLGCODE: Message.Result = 0; return;
    case WM_CONTEXTMENU: {
      if (Message.Result != 0 || InDesignMode()) break;
      TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      // Windows passes -1, -1 when the menu was requested by keyboard. There is no pointer
      // position then, so the menu opens at the client area's top left corner.
      const bool FromKeyboard = P.x == -1 && P.y == -1;
      if (!FromKeyboard) {
        const TPoint C = ScreenToClient(P);
        const TRect R = GetClientRect();
        // A click outside the client area is left to the inherited handling.
        if (!PtInRect(&R, C)) break;
      }
      const TPoint S = FromKeyboard ? ClientToScreen(TPoint{0, 0}) : P;
      if (ShowContextMenu(GetPopupMenu(), S.x, S.y)) {
        Message.Result = 1;
        return;
      }
      break;
    }
    case WM_KC_SYSTEMMETRICS:
      if (FHasScrollBars && (FHorzBar->GetHeight() != GetSystemMetrics(SM_CYHSCROLL) ||
                             FVertBar->GetWidth() != GetSystemMetrics(SM_CXVSCROLL))) {
        FHorzBar->SetHeight(GetSystemMetrics(SM_CYHSCROLL));
        FVertBar->SetWidth(GetSystemMetrics(SM_CXVSCROLL));
        LayoutChanged();
      }
      return;
    case WM_MOUSEWHEEL: {
      inherited::Dispatch(Message);
      if (Message.Result == 0 && WheelScrollKind() != wskNone) {
        // The value 3 stands if the system query fails. Only the sign of the wheel delta is used,
        // so a message scrolls by this many line steps.
        UINT Lines = 3;
        SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &Lines, 0);
        const bool Forward = GET_WHEEL_DELTA_WPARAM(Message.WParam) > 0;
        const TkcScrollDirection D =
            WheelScrollKind() == wskVertical ? (Forward ? dirUp : dirDown) : (Forward ? dirLeft : dirRight);
        for (UINT I = 0; I < Lines; ++I) ScrollContent(D);
        Message.Result = 1;
      }
      return;
    }
    case WM_NCCALCSIZE:
      inherited::Dispatch(Message);
      // Posted rather than sent, so the bar sizes are compared with the system metrics after this
      // size calculation has returned.
      if (HandleAllocated()) PostMessage(FHandle, WM_KC_SYSTEMMETRICS, 0, 0);
      return;
    default: break;
  }
  inherited::Dispatch(Message);
  switch (Message.Msg) {
    case CM_COLORCHANGED:
      ColorChangeHook();
      HandleColorChanged();
      break;
    case CM_FONTCHANGED: FontChanged(); break;
    case CM_CURSORCHANGED: CursorChanged(); break;
    case CM_TEXTCHANGED: TextChanged(); break;
    case CM_VISIBLECHANGED: VisibleChanged(); break;
    case CM_MOUSEENTER:
      // A null LParam means the control itself was entered; otherwise it names the child
      // concerned.
      MouseEnter(reinterpret_cast<TControl*>(Message.LParam) ? reinterpret_cast<TControl*>(Message.LParam) : this);
      break;
    case CM_MOUSELEAVE:
      MouseLeave(reinterpret_cast<TControl*>(Message.LParam) ? reinterpret_cast<TControl*>(Message.LParam) : this);
      break;
    default: break;
  }
}

// ----- drag and drop ------------------------------------------------------------------------
TkcDragAndDropObjectClass TkcControl::DragDropObjectClass() const {
  if (FDragDropObjectClassOverride) return FDragDropObjectClassOverride;
  return [](TkcControl* C) { return new TkcDragAndDropObject(C); };
}

// Created on first use and destroyed by DragDropFinish, so state from one drag does not carry over
// to the next.
TkcDragAndDropObject* TkcControl::GetDragDropObject() {
  if (!FDragDropObject) FDragDropObject.reset(DragDropObjectClass()(this));
  return FDragDropObject.get();
}

void TkcControl::SetDragDropState(TkcDragDropState AState) {
  if (AState == FDragDropState) return;
  FDragDropState = AState;
  // Inside DragDropFinish the holder is released by DragDropEnd, so it is not dropped here as
  // well.
  if (AState == ddsNone && !FInDragDropFinish) DropMouseHolder();
}

void TkcControl::DragDropBegin() {
  TkcDragAndDropObject* O = GetDragDropObject();
  POINT P{0, 0};
  GetCursorPos(&P);
  // Both points start equal, so the first move reports the start position as the previous point.
  O->CurrentPoint = O->PreviousPoint = ScreenToClient(P);
  O->StartHook();
  SetMouseCapture(true);
  // MoveTo replaces the screen cursor during the drag; DragDropEnd puts this one back.
  FSavedScreenCursor = Screen ? Screen->GetCursor() : crDefault;
  SetDragDropState(ddsDragging);
}

void TkcControl::DragDropMove(TPoint P, bool& Accepted) {
  TkcDragAndDropObject* O = GetDragDropObject();
  O->PreviousPoint = O->CurrentPoint;
  O->CurrentPoint = P;
  O->MoveTo(P, Accepted);
}

void TkcControl::DragDropEnd(bool Accepted) {
  // The state is reset before capture is released, so handlers triggered by the release no longer
  // see a running drag. The object's hooks come last, when cursor and capture are back to normal.
  SetDragDropState(ddsNone);
  if (Screen) Screen->SetCursor(FSavedScreenCursor);
  SetMouseCapture(false);
  SetMouseHolder(nullptr);
  TkcDragAndDropObject* O = GetDragDropObject();
  O->PrepareFinish(Accepted);
  O->FinishHook(Accepted);
}

void TkcControl::DragDropFinish(bool Accepted) {
  // Releasing capture or running a hook can lead back here. The mark turns such calls into no-ops,
  // and its destructor clears the flag even if a hook throws.
  if (FInDragDropFinish) return;
  struct TMark {
    bool& Flag;
    explicit TMark(bool& F) : Flag(F) { Flag = true; }
    ~TMark() { Flag = false; }
  } Mark(FInDragDropFinish);
  if (FDragDropState == ddsDragging)
    DragDropEnd(Accepted);
  else
    FDragDropState = ddsNone;
  // Freed only after DragDropEnd has run the object's finishing hooks.
  FDragDropObject.reset();
}

// The caller takes ownership. The list is at least 1 by 1, so a size of 0 by 0 yields a valid list
// to which BuildDragImage adds no picture.
TkcDragImageList* TkcControl::MakeDragImageList() {
  if (!WantsDragImage()) return nullptr;
  const TSize S = DragImageSize();
  auto* L = new TkcDragImageList(std::max<int32_t>(S.cx, 1), std::max<int32_t>(S.cy, 1));
  BuildDragImage(L);
  return L;
}

void TkcControl::BuildDragImage(TkcDragImageList* AImages) {
  const TSize S = DragImageSize();
  if (S.cx <= 0 || S.cy <= 0) return;
  TBitmap B;
  B.SetPixelFormat(pf32bit);
  B.SetSize(S.cx, S.cy);
  TkcCanvas C(B.GetCanvas());
  PaintDragImage(&C, Rect(0, 0, S.cx, S.cy));
  // Pixels in the bitmap's transparent colour are masked out, so PaintDragImage need not fill the
  // whole rectangle.
  AImages->AddMasked(&B, B.GetTransparentColor());
}

// ----- anchor scrolling -------------------------------------------------------------------
TkcScrollDirection AnchorScrollDirectionAt(TPoint Anchor, TPoint P, int32_t W, bool HorzVisible, bool VertVisible,
                                           int32_t& Speed, bool& Moved) {
  // A square of side W around the anchor in which nothing scrolls. Subtracting W / 2 and adding W
  // keeps the full side for odd sizes: anchor 100 with W 29 gives 86 to 115.
  RECT Dead{Anchor.x - W / 2, Anchor.y - W / 2, Anchor.x - W / 2 + W, Anchor.y - W / 2 + W};
  // An axis without a bar is dead across the screen, so movement along it alone never counts as
  // leaving the square.
  if (!HorzVisible) {
    Dead.left = 0;
    Dead.right = GetSystemMetrics(SM_CXSCREEN);
  }
  if (!VertVisible) {
    Dead.top = 0;
    Dead.bottom = GetSystemMetrics(SM_CYSCREEN);
  }
  if (PtInRect(&Dead, P)) {
    Speed = 0;
    return dirNone;
  }
  // Set here but not cleared, so the caller knows that the pointer has left the square at some
  // time.
  Moved = true;
  const int32_t DX = P.x - Anchor.x, DY = P.y - Anchor.y;
  // With both bars the larger distance picks the axis, and a tie goes to vertical.
  const bool Vert = !HorzVisible || (VertVisible && std::abs(DY) >= std::abs(DX));
  const int32_t D = Vert ? std::abs(DY) : std::abs(DX);
  // Speed grows by one for every 5 pixels and stops at 12. With W 29, a distance of 40 gives (40 -
  // 14) / 5 + 1 = 6.
  Speed = std::min((D - W / 2) / 5 + 1, 12);
  if (Vert) return DY < 0 ? dirUp : dirDown;
  return DX < 0 ? dirLeft : dirRight;
}

TCursor AnchorScrollCursor(TkcScrollDirection Direction, bool HorzVisible, bool VertVisible) {
  switch (Direction) {
    case dirLeft: return crkcLeftScroll;
    case dirRight: return crkcRightScroll;
    case dirUp: return crkcUpScroll;
    case dirDown: return crkcDownScroll;
    default:
      if (HorzVisible && VertVisible) return crkcFullScroll;
      return HorzVisible ? crkcHorScroll : crkcVerScroll;
  }
}

void TkcControl::AnchorScroll() {
  const bool Horz = HorzBarVisible(), Vert = VertBarVisible();
  if (!Horz && !Vert) return;
  FAnchorScrollActive = true;
  POINT Anchor{0, 0};
  GetCursorPos(&Anchor);
  bool Moved = false;
  std::unique_ptr<TBitmap> Bitmap = std::make_unique<TBitmap>();
  try {
    Bitmap->LoadFromResourceName(nullptr, !Horz   ? "KC_VERSCROLLBITMAP"
                                          : !Vert ? "KC_HORSCROLLBITMAP"
                                                  : "KC_FULLSCROLLBITMAP");
  } catch (const Exception&) {
    // Without the picture a blank one of fixed size is used, so the window and the dead square
    // still have a size.
    Bitmap->SetSize(29, 29);
  }
  const int32_t W = std::max(Bitmap->GetWidth(), 1), H = std::max(Bitmap->GetHeight(), 1);
  HWND AnchorWnd = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP, Anchor.x - W / 2,
                                  Anchor.y - H / 2, W, H, GetHandle(), nullptr, nullptr, nullptr);
  HWND Self = GetHandle();
  // Whatever ends the loop, the capture, the timer and the anchor window go with it.
  struct TCleanup {
    TkcControl* C;
    HWND Self, Anchor;
    UINT_PTR Timer;
    ~TCleanup() {
      if (GetCapture() == Self) ReleaseCapture();
      if (Timer) KillTimer(nullptr, Timer);
      if (Anchor) DestroyWindow(Anchor);
      C->FAnchorScrollActive = false;
    }
  } Cleanup{this, Self, AnchorWnd, 0};
  if (AnchorWnd) {
    HRGN Rgn = CreateEllipticRgn(0, 0, W + 1, H + 1);
    // After a successful call the system owns Rgn, so it is not deleted here, unlike Frame below.
    SetWindowRgn(AnchorWnd, Rgn, FALSE);
    // Shown without activation, so the focus stays where it was.
    ShowWindow(AnchorWnd, SW_SHOWNOACTIVATE);
    HDC DC = GetDC(AnchorWnd);
    BitBlt(DC, 0, 0, W, H, Bitmap->GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
    HRGN Frame = CreateEllipticRgn(0, 0, W + 1, H + 1);
    FrameRgn(DC, Frame, GetSysColorBrush(COLOR_WINDOWTEXT), 1, 1);
    DeleteObject(Frame);
    ReleaseDC(AnchorWnd, DC);
  }
  TkcScrollDirection Direction = dirNone;
  int32_t Speed = 1, Ticks = 0;
  if (Screen) Screen->SetCursor(AnchorScrollCursor(Direction, Horz, Vert));
  // A timer without a window posts WM_TIMER with a null hwnd under the returned id; the loop
  // recognises its ticks by both.
  Cleanup.Timer = SetTimer(nullptr, 0, 20, nullptr);
  SetCapture(Self);
  POINT Last = Anchor;
  MSG Msg;
  while (GetCapture() == Self) {
    if (!klv::platform::GetModalMessage(Msg)) break;
    if (Msg.message == WM_PAINT && Msg.hwnd == AnchorWnd) {
      // The bitmap was drawn once by hand. Validating and skipping the paint message keeps the
      // static control from painting over it.
      ValidateRect(AnchorWnd, nullptr);
      continue;
    }
    // The message range also covers left and right releases. The middle release is left out,
    // because the press that started the scrolling is still to be released.
    const bool Button =
        (Msg.message >= WM_LBUTTONDOWN && Msg.message <= WM_MBUTTONDBLCLK && Msg.message != WM_MBUTTONUP) ||
        Msg.message == WM_MOUSEWHEEL;
    if (Button) break;
    bool End = false;
    if ((Msg.message == WM_KEYDOWN || Msg.message == WM_KEYUP) && Msg.wParam == VK_ESCAPE) End = true;
    // Supports two ways of use: press, move out and release ends here, while a click inside the
    // square leaves scrolling on until another button, the wheel or Escape ends it.
    if (Msg.message == WM_MBUTTONUP && Moved) End = true;
    if (Msg.message == WM_MOUSEMOVE) {
      POINT P;
      GetCursorPos(&P);
      // Windows can send mouse moves without a change of position; those are ignored.
      if (P.x != Last.x || P.y != Last.y) {
        Last = P;
        Direction = AnchorScrollDirectionAt(Anchor, P, W, Horz, Vert, Speed, Moved);
        if (Screen) Screen->SetCursor(AnchorScrollCursor(Direction, Horz, Vert));
      }
    }
    if (Msg.message == WM_TIMER && Msg.hwnd == nullptr && Msg.wParam == Cleanup.Timer) {
      ++Ticks;
      // Faster means fewer ticks between steps: at 20 ms a tick, speed 12 scrolls on each tick and
      // speed 1 on every twelfth, about every 240 ms.
      if (Speed > 0 && Ticks % (13 - Speed) == 0) ScrollContent(Direction);
      continue;
    }
    TranslateMessage(&Msg);
    DispatchMessage(&Msg);
    // Checked after dispatching, so the ending key or release still reaches its window, whereas a
    // button press or wheel turn leaves the loop undispatched.
    if (End) break;
  }
}

// ----- child component --------------------------------------------------------------------
TkcControlChildComponent::~TkcControlChildComponent() {
  if (FControl) FControl->DetachChild(this);
}

void TkcControlChildComponent::SetParentComponent(TComponent* Value) {
  // A parent of another type is ignored and leaves the current link as it was.
  if (auto* C = dynamic_cast<TkcControl*>(Value)) C->AttachChild(this);
}
