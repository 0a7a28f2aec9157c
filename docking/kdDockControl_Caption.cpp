// The caption, mouse, drag-to-dock and resize loops of the dock controls, and their frame
// (non-client) layout and painting.
//
// The loops run on the window thread with the mouse captured. Their selections are drawn
// by inverting on the desktop's device context (the screen overlay on this platform), so
// nothing behind them is saved: drawing a selection again erases it. While a loop runs, a
// keyboard hook brings Esc and Ctrl to it whatever window has the keyboard focus.
#include <algorithm>

#include "classlib/Scopes.h"
#include "platform/win32_kernel.h"
#include "docking/kdDockControl.h"
#include "docking/kdDockControlPainters.h"
#include "docking/kdDockZones.h"

namespace {

// The right and bottom edges are outside, so two rectangles sharing an edge do not both claim a
// point, and an empty rectangle holds none.
bool PtIn(const TRect& R, const TPoint& P) { return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom; }

// The keyboard hook of a running drag or resize.
HHOOK gKeyHook = nullptr;

// Passes Esc and Ctrl to the control whose loop is running by calling its message handler
// directly, where KeyDuringDrag picks them up. Other keys, and these two when no loop runs, go on
// to the next hook.
LRESULT DragKeyHook(int Code, WPARAM WParam, LPARAM LParam) {
  if (Code == HC_ACTION && (WParam == VK_ESCAPE || WParam == VK_CONTROL)) {
    TkdDockingController* C = kdDockingController();
    TkdCustomDockControl* D = C->DraggingControl() ? C->DraggingControl() : C->ResizingControl();
    if (D) {
      // Bit 31 of a keyboard hook's LParam is set when the key is being released; the hook itself
      // gets no message number, so up and down are told apart by it.
      const bool Up = (static_cast<uint64_t>(LParam) & 0x80000000u) != 0;
      TMessage M;
      M.Msg = Up ? WM_KEYUP : WM_KEYDOWN;
      M.WParam = WParam;
      M.LParam = LParam;
      D->HandleNCMessage(M);
      return 1;  // the focused window does not see it
    }
  }
  return CallNextHookEx(nullptr, Code, WParam, LParam);
}

// The program losing the focus to another (the X focus leaving all its windows arrives
// as WM_ACTIVATEAPP) cancels a running drag or resize, with or without a main form.
HHOOK gActivateHook = nullptr;

LRESULT DragActivateHook(int Code, WPARAM WParam, LPARAM LParam) {
  if (Code == HC_ACTION) {
    const auto* M = reinterpret_cast<const CWPSTRUCT*>(LParam);
    // A zero wParam means the application is being deactivated. Both cancels are called because
    // the hook does not look which loop is running.
    if (M && M->message == WM_ACTIVATEAPP && M->wParam == 0) {
      TkdDockingController* C = kdDockingController();
      C->CancelDocking();
      C->CancelResizing();
    }
  }
  return CallNextHookEx(nullptr, Code, WParam, LParam);
}

// The two hooks are installed and removed together, with gKeyHook telling whether they are in
// place, so a repeated call with the same value changes nothing. They cover the calling thread
// only, the one the loops run on.
void HookKeys(bool On) {
  if (On && !gKeyHook) {
    gKeyHook = SetWindowsHookEx(WH_KEYBOARD, &DragKeyHook, nullptr, GetCurrentThreadId());
    gActivateHook = SetWindowsHookEx(WH_CALLWNDPROC, &DragActivateHook, nullptr, GetCurrentThreadId());
  }
  if (!On && gKeyHook) {
    UnhookWindowsHookEx(gKeyHook);
    gKeyHook = nullptr;
    if (gActivateHook) UnhookWindowsHookEx(gActivateHook);
    gActivateHook = nullptr;
  }
}

// The Ctrl key as the key message being handled says (a hook sees the message before the
// key state changes), else as the keyboard state says.
int gCtrlFromMessage = -1;
// -1 means that no key message is being handled, so the keyboard state is asked, where the high
// bit marks a key held down. KeyDuringDrag sets 0 or 1 for the time of its own call.
bool CtrlHeld() { return gCtrlFromMessage >= 0 ? gCtrlFromMessage != 0 : (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

}  // namespace

// ---------------------------------------------------------------------------------------
// The frame

void TkdCustomDockControl::CalculateNC(TRect& R) {
  // R comes in as the window rectangle with its origin at (0, 0) and goes out as the client area.
  // The caption, button and text rectangles are left in fields, in the same window coordinates,
  // for painting and hit tests.
  TkdDockControlPainter* P = Painter();
  const int32_t B = P->GetBorderWidth(), S = P->GetCaptionButtonSize(), H = P->GetCaptionHeight(),
                G = P->GetCaptionSpace();
  if (HasBorder()) InflateRect(&R, -B, -B);
  // The caption fields keep their old values here, so whoever reads them must first ask HasCaption
  // or one of the button checks, as the functions below do.
  if (!HasCaption()) return;
  if (IsCaptionVertical()) {
    CaptionRect = TRect{R.left, R.top, R.left + H, R.bottom};
    // With the standard metrics a window of 200 x 100 has its caption from x = 2 to 18. The
    // buttons then lie at y = 6 to 18, 20 to 32 and 34 to 46, the text runs from 48 to 94, and the
    // client area starts at x = 20.
    int32_t Y = CaptionRect.top + 2 * G;
    auto Place = [&](bool Has, TRect& Btn) {
      // A button that is not there takes no room, so the next one moves up into its place.
      if (!Has) return;
      const int32_t L = CaptionRect.left + (RectWidth(CaptionRect) - S) / 2;
      Btn = TRect{L, Y, L + S, Y + S};
      Y = Btn.bottom + G;
    };
    Place(HasCloseButton(), CloseButtonRect);
    Place(HasHideButton(), HideButtonRect);
    Place(HasMaximizeButton(), MaximizeButtonRect);
    CaptionTextRect = CaptionRect;
    CaptionTextRect.top = Y;
    CaptionTextRect.bottom -= 2 * G;
    R.left = CaptionRect.right + B;
    return;
  }
  CaptionRect = TRect{R.left, R.top, R.right, R.top + H};
  // Laid out from the right end inwards. With the same window and metrics X starts at 194: close
  // takes 182 to 194, hide 168 to 180, maximize 154 to 166, and the text is left with 6 to 152.
  int32_t X = CaptionRect.right - 2 * G;
  auto Place = [&](bool Has, TRect& Btn) {
    if (!Has) return;
    const int32_t T = CaptionRect.top + (RectHeight(CaptionRect) - S) / 2;
    Btn = TRect{X - S, T, X, T + S};
    X = Btn.left - G;
  };
  Place(HasCloseButton(), CloseButtonRect);
  Place(HasHideButton(), HideButtonRect);
  Place(HasMaximizeButton(), MaximizeButtonRect);
  CaptionTextRect = CaptionRect;
  CaptionTextRect.left += 2 * G;
  CaptionTextRect.right = X;
  R.top = CaptionRect.bottom + B;
}

bool TkdCustomDockControl::HasCloseButton() const { return HasCaption() && FCaptionButtons.Contains(cbClose); }
// Asks CanAutoHide as well, so the button is not offered where SetAutoHide would refuse to switch
// on.
bool TkdCustomDockControl::HasHideButton() const {
  return HasCaption() && FCaptionButtons.Contains(cbHide) && CanAutoHide();
}
bool TkdCustomDockControl::HasMaximizeButton() const {
  return HasCaption() && FCaptionButtons.Contains(cbMaximize) && CanMaximize();
}

// Inside a side container the container's dock type decides and not the control's own, so that its
// members turn their captions the same way. The const_cast is there for Painter, which is not
// const.
bool TkdCustomDockControl::IsCaptionVertical() const {
  auto* Self = const_cast<TkdCustomDockControl*>(this);
  if (!Self->Painter()->CanVerticalCaption()) return false;
  TkdDockingType T = FDockType;
  if (TkdSideContainerDockSite* S = GetSideContainer()) T = S->GetDockType();
  return T == dtTop || T == dtBottom;
}

void TkdCustomDockControl::NCPaint(TCanvas* C) {
  TkdDockControlPainter* P = Painter();
  if (HasBorder()) {
    P->DrawBorder(C, FWindowRectNC);
    const int32_t B = P->GetBorderWidth();
    const TRect W = FWindowRectNC;
    HDC DC = C->GetHandle();
    // Each strip of the border is taken out of the clipping region once it is drawn, so the
    // caption and whatever follows cannot paint over it.
    ExcludeClipRect(DC, W.left, W.top, W.left + B, W.bottom);
    ExcludeClipRect(DC, W.left, W.bottom - B, W.right, W.bottom);
    ExcludeClipRect(DC, W.right - B, W.top, W.right, W.bottom);
    ExcludeClipRect(DC, W.left, W.top, W.right, W.top + B);
  }
  if (!HasCaption()) return;
  const bool Active = IsCaptionActive();
  P->DrawCaption(C, CaptionRect, Active);
  P->DrawCaptionText(C, CaptionTextRect, Active);
  if (HasCloseButton()) P->DrawCloseButton(C, CloseButtonRect, Active, CloseDown, CloseHot, 0);
  if (HasHideButton()) P->DrawHideButton(C, HideButtonRect, Active, HideDown, HideHot, FAutoHide);
  if (HasMaximizeButton()) {
    TkdSideContainerDockSite* S = GetSideContainer();
    // The active child is tested for null first, so that an absent item and an absent active child
    // do not compare equal and pass for maximized.
    const bool Maximized = S && S->GetActiveChild() && S->GetActiveChild() == GetSideContainerItem();
    P->DrawMaximizeButton(C, MaximizeButtonRect, Active, MaximizeDown, MaximizeHot, Maximized);
  }
  // Whatever is painted on this canvas after this call leaves the finished caption alone.
  ExcludeClipRect(C->GetHandle(), CaptionRect.left, CaptionRect.top, CaptionRect.right, CaptionRect.bottom);
}

void TkdCustomDockControl::NCCalcSize(TMessage& Message) {
  // With a nonzero WParam, LParam points to an NCCALCSIZE_PARAMS whose first rectangle is the
  // proposed window; with zero it points to that rectangle itself. In both cases the same
  // rectangle carries the client area back.
  RECT* Proposed = Message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                                  : reinterpret_cast<RECT*>(Message.LParam);
  if (!Proposed) return;
  // The layout works from (0, 0), so the window's position is set aside here and added again
  // before the result goes back.
  const TPoint Origin{Proposed->left, Proposed->top};
  // While the controller holds frame work back, the stored client rectangle is handed back,
  // but only to a window of the size it was computed for: a window sized meanwhile (an
  // auto-size site stretched by its form) would otherwise keep the old client area, and
  // its children would be laid out in it.
  const bool SameSize = RectWidth(FWindowRectNC) == Proposed->right - Proposed->left &&
                        RectHeight(FWindowRectNC) == Proposed->bottom - Proposed->top;
  // The stored area is reused only if all four conditions hold: no frame change is pending, the
  // controller holds recalculation back, no alignment is waiting and the size is the same.
  // Dropping one would hand back a stale client area.
  if (!FNCChanged && !kdDockingController()->CanRecalculateNC(this) && !ControlState().Contains(csAlignmentNeeded) &&
      SameSize) {
    TRect R = FClientRectNC;
    OffsetRect(&R, Origin.x, Origin.y);
    *Proposed = R;
    Message.Result = 0;
    return;
  }
  TRect R{0, 0, Proposed->right - Proposed->left, Proposed->bottom - Proposed->top};
  // Kept for painting, and for the size comparison at the next call.
  FWindowRectNC = R;
  // The buffer grows 100 pixels beyond the window when it must, so a control being resized
  // does not get a new bitmap at every step; it never shrinks.
  if (NCBuffered) {
    if (!NCBuffer) NCBuffer = std::make_unique<TBitmap>();
    // A window 300 wide with a buffer of 250 gets one of 400, which then serves until the window
    // grows beyond 400.
    if (NCBuffer->GetWidth() < R.right) NCBuffer->SetWidth(R.right + 100);
    if (NCBuffer->GetHeight() < R.bottom) NCBuffer->SetHeight(R.bottom + 100);
  } else {
    NCBuffer.reset();
  }
  // Set before the layout, so that anything measured on this canvas is measured in the control's
  // current font.
  if (GetCanvas()) GetCanvas()->SetFont(GetFont());
  CalculateNC(R);
  // A window smaller than its frame would give an inverted rectangle. At a width of 3 and a border
  // of 2, left is 2 and right is 1; left is pulled back to 1 and the client area has no width.
  if (R.left > R.right) R.left = R.right;
  if (R.top > R.bottom) R.top = R.bottom;
  FClientRectNC = R;
  OffsetRect(&R, Origin.x, Origin.y);
  *Proposed = R;
  // Cleared only when the new layout is stored; while it is set, the shortcut above is barred.
  FNCChanged = false;
  Message.Result = 0;
}

void TkdCustomDockControl::NCPaintMessage() {
  if (!HandleAllocated() || !kdDockingController()->CanPaintNC(this)) return;
  // A window context starts at the window's corner and not at the client area's, which matches the
  // coordinates CalculateNC stored.
  HDC DC = GetWindowDC(FHandle);
  if (!DC) return;
  // The client area is cut out, so copying the whole buffer below does not wipe what the control
  // and its children have drawn there.
  ExcludeClipRect(DC, FClientRectNC.left, FClientRectNC.top, FClientRectNC.right, FClientRectNC.bottom);
  if (NCBuffered && NCBuffer) {
    TCanvas* B = NCBuffer->GetCanvas();
    B->SetFont(GetFont());
    NCPaint(B);
    // Whatever clipping the painting left on the buffer must not cut the copy.
    SelectClipRgn(B->GetHandle(), nullptr);
    BitBlt(DC, 0, 0, FWindowRectNC.right, FWindowRectNC.bottom, B->GetHandle(), 0, 0, SRCCOPY);
  } else {
    TCanvas C;
    C.SetHandle(DC);
    C.SetFont(GetFont());
    NCPaint(&C);
    // Detaches the context before the canvas is destroyed, since it has to go back through
    // ReleaseDC below.
    C.SetHandle(nullptr);
  }
  ReleaseDC(FHandle, DC);
}

// ---------------------------------------------------------------------------------------
// Point checks

TPoint TkdCustomDockControl::ClientToScreenPoint(const TPoint& P) { return ClientToScreen(P); }

namespace {
// A client point in the control's window coordinates.
TPoint ToWindow(TkdCustomDockControl* C, const TPoint& P) {
  TPoint S = C->ClientToScreen(P);
  if (C->HandleAllocated()) {
    RECT W;
    GetWindowRect(C->GetHandle(), &W);
    return TPoint{S.x - W.left, S.y - W.top};
  }
  // Without a window there is no screen position to compare, so the client offset of the last
  // layout is used.
  const TRect R = C->GetClientRectNC();
  return TPoint{P.x + R.left, P.y + R.top};
}
}  // namespace

// P is a client point, and as the caption lies outside the client area its coordinates may be
// negative. With the client area at (2, 20), the point (10, -12) becomes (12, 8), which is inside
// a caption from y = 2 to 18.
bool TkdCustomDockControl::PointOnCaption(const TPoint& P) const {
  auto* Self = const_cast<TkdCustomDockControl*>(this);
  return HasCaption() && PtIn(CaptionRect, ToWindow(Self, P));
}
bool TkdCustomDockControl::PointOnCloseButton(const TPoint& P) const {
  return HasCloseButton() && PtIn(CloseButtonRect, ToWindow(const_cast<TkdCustomDockControl*>(this), P));
}
bool TkdCustomDockControl::PointOnHideButton(const TPoint& P) const {
  return HasHideButton() && PtIn(HideButtonRect, ToWindow(const_cast<TkdCustomDockControl*>(this), P));
}
bool TkdCustomDockControl::PointOnMaximizeButton(const TPoint& P) const {
  return HasMaximizeButton() && PtIn(MaximizeButtonRect, ToWindow(const_cast<TkdCustomDockControl*>(this), P));
}

bool TkdCustomDockControl::CanResizeAtPos(const TPoint& P) {
  // P is in screen coordinates here, unlike in the caption and button checks. The caption is kept
  // out of resizing so that a press on it can start a drag.
  if (ComponentState().Contains(csDesigning)) return false;
  const TPoint C = ScreenToClient(P);
  return !PointOnCaption(C);
}

bool TkdCustomDockControl::CanResizing(int32_t NewWidth, int32_t NewHeight) {
  bool Resize = true;
  if (OnCanResize) OnCanResize(this, NewWidth, NewHeight, Resize);
  return Resize;
}

TkdCustomDockControl* TkdCustomDockControl::GetDockControlAtPos(const TPoint& P) {
  return kdDockingController()->GetDockControlAtPos(P);
}

// ---------------------------------------------------------------------------------------
// The drag-to-dock loop

TRect TkdCustomDockControl::FloatingFrame() const {
  // Gives a size at the origin; the callers move it to the pointer. A control that floats already
  // uses its form's size, another one the stored original size.
  if (TkdFloatDockSite* F = GetFloatDockSite())
    if (TkdFloatForm* Form = F->GetFloatFormObject()) return TRect{0, 0, Form->GetWidth(), Form->GetHeight()};
  return TRect{0, 0, FOriginalWidth, FOriginalHeight};
}

void TkdCustomDockControl::StartDocking(const TPoint& P) {
  if (ComponentState().Contains(csAncestor)) throw EkdDockingError(kd::sAncestorFormOperation);
  // A control that may not be docked, or that belongs to an auto-hide host, starts nothing: no
  // event, no capture, no hook.
  if (!FDockable || GetAutoHideHostSite()) return;
  if (OnStartDocking) OnStartDocking(this, P.x, P.y);
  kdDockingController()->SetDraggingControl(this);
  DragZone = nullptr;
  DragPos = P;
  FDragEndPoint = P;
  TkdFloatForm* Form = nullptr;
  if (TkdFloatDockSite* F = GetFloatDockSite()) Form = F->GetFloatFormObject();
  if (Form) {
    // The distance from the window's corner to the pointer. It is kept through the whole drag, so
    // the frame hangs from the pointer where it was grabbed and a floating drop lands there.
    DragOffset = TPoint{P.x - Form->GetLeft(), P.y - Form->GetTop()};
  } else {
    TPoint O{GetLeft(), GetTop()};
    if (HandleAllocated()) {
      RECT W;
      GetWindowRect(FHandle, &W);
      O = TPoint{W.left, W.top};
    } else if (GetParent()) {
      O = GetParent()->ClientToScreen(O);
    }
    DragOffset = TPoint{P.x - O.x, P.y - O.y};
  }
  const TRect Frame = FloatingFrame();
  // The docked control can be larger than its floating frame. Grabbed at x = 350 with a frame 200
  // wide, the pointer would be outside it, so the offset becomes 100, the middle.
  if (DragOffset.x < 0 || DragOffset.x >= RectWidth(Frame)) DragOffset.x = RectWidth(Frame) / 2;
  if (DragOffset.y < 0 || DragOffset.y >= RectHeight(Frame)) DragOffset.y = RectHeight(Frame) / 2;
  // The first drawing, without a zone. Each later erase must repeat the zone and position of the
  // drawing before it, which is what DragZone and DragPos are kept for.
  DrawDockingSelection(nullptr, DragPos, false);
  // The capture keeps the mouse messages coming to this window when the pointer is over others or
  // outside the program.
  SetMouseCapture(true);
  HookKeys(true);
}

void TkdCustomDockControl::Docking(int32_t X, int32_t Y) {
  const TPoint P{X, Y};
  FDragEndPoint = P;
  TkdZone* Z = nullptr;
  TkdCustomDockControl* T = GetDockControlAtPos(P);
  // With Ctrl held no zone is looked for, so the control can be dropped floating on top of a place
  // where it would otherwise dock.
  if (T && !CtrlHeld()) {
    Z = T->GetDockZoneAtPos(this, P);
    bool Accept = true;
    if (OnDocking) OnDocking(this, Z, P.x, P.y, Accept);
    // The target is asked even when the first handler refused, and it finds that answer in Accept,
    // so it has the last word.
    if (T->OnCanDocking) T->OnCanDocking(T, this, Z, P.x, P.y, Accept);
    if (!Accept) Z = nullptr;
  }
  // Over the same zone nothing is redrawn, which avoids flicker. Without a zone the floating frame
  // follows the pointer and needs drawing at each move. The old selection must be erased before
  // DragPos and DragZone are replaced, or the inverted pixels would stay on the screen.
  if (Z != DragZone || !Z) {
    DrawDockingSelection(DragZone, DragPos, true);
    DragPos = P;
    DragZone = Z;
    DrawDockingSelection(Z, P, false);
  }
  // Windows sends no WM_SETCURSOR while the mouse is captured, so it is sent by hand to keep the
  // cursor in step with the zone.
  if (HandleAllocated()) SendMessage(FHandle, WM_SETCURSOR, reinterpret_cast<WPARAM>(FHandle), HTCLIENT);
}

void TkdCustomDockControl::EndDocking(bool Cancel) { EndDockingAt(FDragEndPoint, Cancel); }

void TkdCustomDockControl::EndDockingAt(const TPoint& P, bool Cancel) {
  TkdDockingController* Ctl = kdDockingController();
  // Only the control whose drag is running can end it; for others the call does nothing, not even
  // the event.
  if (Ctl->DraggingControl() != this) return;
  TkdZone* Z = DragZone;
  // Whatever the drop does, the loop ends.
  TScopeExit Done([this, Ctl] {
    DragZone = nullptr;
    Ctl->SetDraggingControl(nullptr);
    HookKeys(false);
  });
  SetMouseCapture(false);
  // Erased before the drop, because inverting again only restores the screen while the windows
  // beneath have not moved.
  DrawDockingSelection(DragZone, DragPos, true);
  // A drop on a zone docks there. Without one the control floats with its corner at the pointer
  // less the grab offset, or stays where it is when floating is not allowed.
  if (!Cancel) {
    if (Z)
      Z->DoDock(this);
    else if (FAllowFloating)
      MakeFloating(P.x - DragOffset.x, P.y - DragOffset.y);
  }
  // Raised after a cancelled drag as well, with the zone the pointer was last on, so a handler
  // cannot take a zone as proof of a drop.
  if (OnEndDocking) OnEndDocking(this, Z, P.x, P.y);
}

void TkdCustomDockControl::DrawDockingSelection(TkdZone* Z, const TPoint& P, bool Erasing) {
  // DCX_LOCKWINDOWUPDATE allows drawing even while a LockWindowUpdate call is holding back other
  // output.
  HDC DC = GetDCEx(GetDesktopWindow(), nullptr, DCX_CACHE | DCX_LOCKWINDOWUPDATE);
  if (!DC) return;
  TScopeExit Release([DC] { ReleaseDC(GetDesktopWindow(), DC); });
  TRect R{0, 0, 0, 0};
  if (Z) {
    // The selection stays inside the window the zone's tree lives in.
    TWinControl* Clip = Z->GetOwner()->GetTopMostDockControl();
    // For an auto-size site the limit is widened to its form, since the selection may reach beyond
    // the site's present size.
    if (auto* Site = dynamic_cast<TkdDockSite*>(Clip); Site && Site->GetAutoSize())
      if (TCustomForm* F = Site->GetDockParentForm()) Clip = F;
    if (Clip && Clip->HandleAllocated()) {
      RECT W;
      GetWindowRect(Clip->GetHandle(), &W);
      IntersectClipRect(DC, W.left, W.top, W.right, W.bottom);
    }
    Z->GetDockingSelection(this, R);
  } else {
    R = FloatingFrame();
    OffsetRect(&R, P.x - DragOffset.x, P.y - DragOffset.y);
  }
  // The control's own event is asked first and the controller second. Either one can take over the
  // drawing, and then has to undo it too when called with Erasing set.
  bool Handled = false;
  if (OnCustomDrawDockingSelection) OnCustomDrawDockingSelection(this, DC, Z, R, Erasing, Handled);
  if (!Handled) Handled = kdDockingController()->DoCustomDrawDockingSelection(this, DC, Z, R, Erasing);
  if (Handled) return;
  HGDIOBJ Old = SelectObject(DC, kdDockingController()->SelectionBrush());
  if (Z)
    Z->DrawDockingSelection(DC, this, P);
  else if (FAllowFloating)
    kdDrawSelectionFrame(DC, R, SelectionFrameWidth());
  // The old brush goes back before the context is released, as the selection brush is the
  // controller's and stays in use.
  SelectObject(DC, Old);
}

// ---------------------------------------------------------------------------------------
// The resize loop

void TkdCustomDockControl::StartResizing(TkdZone* Zone, int32_t X, int32_t Y) {
  const TPoint P{X, Y};
  // Without a given zone the one under the pointer is looked up; with none there either, the call
  // ends before any state or event.
  ResizeZone = Zone ? Zone : GetResizeZoneAtPos(P);
  if (!ResizeZone) return;
  if (OnStartResizing) OnStartResizing(this, ResizeZone, P.x, P.y);
  kdDockingController()->SetResizingControl(this);
  ResizeStart = P;
  ResizePos = P;
  DrawResizingSelection(ResizeZone, ResizePos, false);
  SetMouseCapture(true);
  HookKeys(true);
}

void TkdCustomDockControl::Resizing(int32_t X, int32_t Y) {
  const TPoint P{X, Y};
  // A position the zone refuses is skipped altogether, so the selection stays at the last accepted
  // one and ResizePos holds a permitted value.
  if (!ResizeZone || !ResizeZone->CanResizeTo(ResizeStart, P)) return;
  if (OnResizing) OnResizing(this, ResizeZone, P.x, P.y);
  DrawResizingSelection(ResizeZone, ResizePos, true);
  ResizePos = P;
  DrawResizingSelection(ResizeZone, ResizePos, false);
}

void TkdCustomDockControl::EndResizing(bool Cancel) { EndResizingAt(ResizePos, Cancel); }

void TkdCustomDockControl::EndResizingAt(const TPoint& P, bool Cancel) {
  TkdDockingController* Ctl = kdDockingController();
  if (Ctl->ResizingControl() != this) return;
  TkdZone* Z = ResizeZone;
  // Runs however the function is left, so an exception in a handler or in the resize cannot leave
  // the loop or its hooks active. The cursor message comes last, when the resize is already over.
  TScopeExit Done([this, Ctl] {
    Ctl->SetResizingControl(nullptr);
    ResizeZone = nullptr;
    HookKeys(false);
    if (HandleAllocated()) SendMessage(FHandle, WM_SETCURSOR, reinterpret_cast<WPARAM>(FHandle), HTCLIENT);
  });
  SetMouseCapture(false);
  if (Z) {
    DrawResizingSelection(Z, ResizePos, true);
    if (!Cancel && FParentDockControl) {
      TkdCustomDockControl* Owner = Z->GetOwner();
      // The size applied is that of the last position drawn.
      if (Owner->GetAutoHide()) {
        // An auto-hidden control is not laid out by its parent, so it is resized alone and the
        // site then adjusts the position it is shown at.
        Z->DoResize(ResizeStart, ResizePos);
        if (TkdDockSite* S = Owner->GetDockSite()) S->UpdateShownPosition(Owner);
      } else {
        // A docked control shares its space with its neighbours. The parent's frame is marked for
        // recalculation and the resize is done within one update scope.
        TUpdateScope Lock(Ctl);
        if (TkdCustomDockControl* Parent = Owner->ParentDockControl()) Parent->RecalculateNC();
        Z->DoResize(ResizeStart, ResizePos);
      }
    }
  }
  // The handler gets the point of release, which can differ from the size applied when the zone
  // refused the last moves.
  if (OnEndResizing) OnEndResizing(this, Z, P.x, P.y);
}

void TkdCustomDockControl::DrawResizingSelection(TkdZone* Z, const TPoint& P, bool Erasing) {
  if (!Z) return;
  HDC DC = GetDCEx(GetDesktopWindow(), nullptr, DCX_CACHE | DCX_LOCKWINDOWUPDATE);
  if (!DC) return;
  TScopeExit Release([DC] { ReleaseDC(GetDesktopWindow(), DC); });
  TRect R;
  // The rectangle is only for the handlers; the standard drawing below asks the zone again with
  // the same point. Erasing works only with the zone and point used for drawing.
  Z->GetResizingSelection(P, R);
  bool Handled = false;
  if (OnCustomDrawResizingSelection) OnCustomDrawResizingSelection(this, DC, Z, R, Erasing, Handled);
  if (!Handled) Handled = kdDockingController()->DoCustomDrawResizingSelection(this, DC, Z, R, Erasing);
  if (Handled) return;
  HGDIOBJ Old = SelectObject(DC, kdDockingController()->SelectionBrush());
  Z->DrawResizingSelection(DC, P);
  SelectObject(DC, Old);
}

// ---------------------------------------------------------------------------------------
// Messages

void TkdCustomDockControl::KeyDuringDrag(TMessage& Message) {
  TkdDockingController* Ctl = kdDockingController();
  const bool Dragging = Ctl->DraggingControl() == this, Resizing = Ctl->ResizingControl() == this;
  const TPoint Screen = ClientToScreen(LastMousePos);
  if (Message.WParam == VK_CONTROL && Dragging) {
    // Docking runs again at the last pointer position, so pressing or releasing Ctrl switches
    // between docking and floating at once, without a mouse move.
    gCtrlFromMessage = Message.Msg == WM_KEYDOWN ? 1 : 0;
    // Put back on an exception too, or later drags would go by this one message instead of the
    // keyboard.
    TScopeExit Back([] { gCtrlFromMessage = -1; });
    Docking(FDragEndPoint.x, FDragEndPoint.y);
    return;
  }
  // Only the press of Esc cancels; its release arrives when the loop is already over and finds no
  // control to act on.
  if (Message.WParam == VK_ESCAPE && Message.Msg == WM_KEYDOWN && (Dragging || Resizing)) {
    if (Dragging) EndDockingAt(FDragEndPoint, true);
    if (Resizing) EndResizingAt(Screen, true);
    return;
  }
}

// Returns true for a message dealt with here and false to leave it to the caller. The cases that
// need the normal behaviour as well call TCustomControl::WndProc themselves before or between
// their own steps.
bool TkdCustomDockControl::HandleNCMessage(TMessage& Message) {
  TkdDockingController* Ctl = kdDockingController();
  switch (Message.Msg) {
    case WM_NCCALCSIZE: NCCalcSize(Message); return true;
    // The whole window, frame included, counts as client area, so presses on the caption arrive as
    // ordinary mouse messages in client coordinates. A hidden control lets the point through to
    // the window beneath.
    case WM_NCHITTEST: Message.Result = GetVisible() ? HTCLIENT : HTTRANSPARENT; return true;
    case WM_NCPAINT: NCPaintMessage(); return true;
    case CM_VISIBLECHANGED: {
      // The tree follows a visibility change of the window; a change made under the
      // visibility lock (sliding, the rules themselves) is left alone.
      const bool Rules = !IsLoading() && FParentDockControl && FVisibilityLock == 0;
      if (Rules) {
        UpdateVisibility();
        UpdateCaption();
      }
      TCustomControl::WndProc(Message);
      // Uses the answer worked out before the steps above, since those may change the parent or
      // the lock. It comes after the base handling, when the window has taken its new visibility.
      if (Rules) UpdateAutoHideState();
      if (OnVisibleChanged) OnVisibleChanged(this);
      return true;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
      if ((Message.WParam == VK_ESCAPE || Message.WParam == VK_CONTROL) &&
          (Ctl->DraggingControl() == this || Ctl->ResizingControl() == this)) {
        KeyDuringDrag(Message);
        return true;
      }
      return false;
    case WM_LBUTTONDOWN: {
      TCustomControl::WndProc(Message);
      Message.Result = 0;
      const TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      // The place of the press is kept because a drag from the caption starts there and not where
      // the pointer has got to.
      PressPos = P;
      LastMousePos = P;
      const TPoint S = ClientToScreen(P);
      // Resize zones come first, so an edge that overlaps something else starts a resize.
      if (TkdZone* Z = GetResizeZoneAtPos(S)) {
        StartResizing(Z, S.x, S.y);
        Message.Result = 1;
        return true;
      }
      // The buttons lie inside the caption and must be tested before it. A press only marks the
      // button; the action waits for the release.
      if (PointOnCloseButton(P)) {
        CloseDown = true;
        InvalidateNC(false);
      } else if (PointOnHideButton(P)) {
        HideDown = true;
        InvalidateNC(false);
      } else if (PointOnMaximizeButton(P)) {
        MaximizeDown = true;
        InvalidateNC(false);
      } else if (PointOnCaption(P)) {
        CaptionDown = true;
      } else {
        return true;
      }
      SetMouseCapture(true);
      Message.Result = 1;
      return true;
    }
    case WM_MOUSEMOVE: {
      TCustomControl::WndProc(Message);
      Message.Result = 0;
      const TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      LastMousePos = P;
      const TPoint S = ClientToScreen(P);
      if (Ctl->DraggingControl() == this) {
        Docking(S.x, S.y);
        Message.Result = 1;
        return true;
      }
      if (Ctl->ResizingControl() == this) {
        Resizing(S.x, S.y);
        Message.Result = 1;
        return true;
      }
      // Buttons light up only while the form is active or being designed, so an inactive window
      // does not react to the pointer passing over it.
      if (IsFloatFormActive() || IsParentFormActive() || ComponentState().Contains(csDesigning)) {
        auto Hot = [&](bool On, bool& Flag) {
          // Repaints only when the state changes, not at every mouse move.
          if (On == Flag) return;
          Flag = On;
          InvalidateNC(false);
          Message.Result = 1;
        };
        Hot(PointOnCloseButton(P), CloseHot);
        Hot(PointOnHideButton(P), HideHot);
        Hot(PointOnMaximizeButton(P), MaximizeHot);
      }
      // At run time a drag starts only when the pointer leaves the caption, held.
      if (CaptionDown) {
        const bool Moved = ComponentState().Contains(csDesigning) &&
                           (std::abs(P.x - PressPos.x) > 3 || std::abs(P.y - PressPos.y) > 3);
        if (Moved || !PointOnCaption(P)) {
          // The capture and the flag are dropped first: StartDocking takes the capture itself, and
          // a leftover flag would start another drag at the next move.
          SetMouseCapture(false);
          CaptionDown = false;
          StartDocking(ClientToScreen(PressPos));
          Message.Result = 1;
        }
      }
      return true;
    }
    case WM_LBUTTONUP: {
      TCustomControl::WndProc(Message);
      Message.Result = 0;
      const TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      LastMousePos = P;
      const TPoint S = ClientToScreen(P);
      if (Ctl->DraggingControl() == this) {
        EndDockingAt(S, false);
        Message.Result = 1;
      } else if (Ctl->ResizingControl() == this) {
        EndResizingAt(S, false);
        Message.Result = 1;
      } else if (CloseDown || HideDown || MaximizeDown) {
        SetMouseCapture(false);
        // The action needs press and release on the same button; sliding off before letting go
        // calls it off. This is worked out before the flags are cleared in the next step.
        const bool Close = CloseDown && PointOnCloseButton(P), Hide = HideDown && PointOnHideButton(P),
                   Max = MaximizeDown && PointOnMaximizeButton(P);
        CloseDown = HideDown = MaximizeDown = false;
        Message.Result = 1;
        if (Close && !ComponentState().Contains(csDesigning))
          DoClose();
        else if (Hide)
          DoAutoHide();
        else if (Max)
          DoMaximize();
        // Closing may have begun to destroy the control, whose frame must then be left alone.
        if (!IsDestroying()) InvalidateNC(false);
      } else if (CaptionDown) {
        // The caption was pressed and released without a drag, so nothing remains but to let go of
        // the mouse.
        SetMouseCapture(false);
        CaptionDown = false;
        Message.Result = 1;
      }
      return true;
    }
    case WM_LBUTTONDBLCLK: {
      TCustomControl::WndProc(Message);
      Message.Result = 0;
      if (ComponentState().Contains(csDesigning) || !Options().Contains(doDblClickDocking) || FAutoHide || !FDockable)
        return true;
      // Only the bare caption counts, so two quick clicks on a button do not make the control
      // float as well.
      if (!PointOnCaption(LastMousePos) || PointOnCloseButton(LastMousePos) || PointOnHideButton(LastMousePos) ||
          PointOnMaximizeButton(LastMousePos))
        return true;
      const TPoint S = ClientToScreen(LastMousePos);
      if (OnStartDocking) OnStartDocking(this, S.x, S.y);
      MakeFloating();
      if (OnEndDocking) OnEndDocking(this, nullptr, S.x, S.y);
      Message.Result = 1;
      return true;
    }
    case WM_RBUTTONDOWN:
      // The right button cancels a running loop, and false is returned so that the press is still
      // handled in the normal way.
      Ctl->CancelDocking();
      Ctl->CancelResizing();
      return false;
    case CM_MOUSELEAVE:
    case WM_MOUSELEAVE: {
      TCustomControl::WndProc(Message);
      // Restarts the site's hide timer when the pointer leaves the auto-hidden control being
      // shown, so it is not hidden by time that ran out earlier.
      if (FAutoHide)
        if (TkdDockSite* S = GetDockSite(); S && S->ShowingControl() == this) S->RestartHideTimer();
      // No further mouse move arrives once the pointer is outside, so the highlights have to be
      // cleared here.
      if (CloseHot || HideHot || MaximizeHot) {
        CloseHot = HideHot = MaximizeHot = false;
        InvalidateNC(false);
      }
      return true;
    }
    case WM_SETCURSOR: {
      // Outside a drag, a resize zone under the pointer chooses a split cursor. During a drag
      // without a zone the no-drop cursor appears when floating is not allowed. In the remaining
      // cases false leaves the cursor to the normal handling.
      if (!Ctl->DraggingControl()) {
        POINT Cur;
        // WM_SETCURSOR carries no position, so the pointer is asked for directly, in the screen
        // coordinates the zone lookup expects.
        GetCursorPos(&Cur);
        if (TkdZone* Z = GetResizeZoneAtPos(TPoint{Cur.x, Cur.y})) {
          if (Z->Direction() == 1) {
            ::SetCursor(Screen->GetCursors(crHSplit));
            Message.Result = 1;
            return true;
          }
          if (Z->Direction() == 2) {
            ::SetCursor(Screen->GetCursors(crVSplit));
            Message.Result = 1;
            return true;
          }
        }
      } else if (!Ctl->DraggingControl()->DragZone && !FAllowFloating) {
        ::SetCursor(Screen->GetCursors(crNo));
        Message.Result = 1;
        return true;
      }
      return false;
    }
    default: return false;
  }
}
