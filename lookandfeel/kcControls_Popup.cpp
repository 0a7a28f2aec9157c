// The popup window base with its placement, the settings controller and mouse-leave
// tracking.
#include <algorithm>

#include "lookandfeel/kcControls.h"

// Shows a borderless stay-on-top window beside an anchor rectangle, passes system metric changes
// on to registered controls, and tells callers when the mouse has left an area. ShowPopup fits the
// window to its children, derives a position from the resulting size and the monitor's work area,
// then shows it; losing activation hides it again. The settings controller keeps one message
// window while controls are registered. Mouse tracking holds a polling timer per caller in a
// shared list, and the timer goes away on leave or on StopMouseTracking.
KLV_CLASS_IMPL(TkcPopupWindow)
KLV_CLASS_IMPL(TMouseTrackingTimer)

TRect MonitorWorkAreaAt(TPoint P) {
  // The nearest monitor is asked for, so a point off the screens, such as a centred anchor with a
  // negative x, still yields a real work area.
  if (HMONITOR M = MonitorFromPoint(P, MONITOR_DEFAULTTONEAREST)) {
    MONITORINFO Info{};
    Info.cbSize = sizeof(Info);
    if (GetMonitorInfo(M, &Info)) return Info.rcWork;
  }
  RECT R{0, 0, 0, 0};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &R, 0);
  return R;
}

TkcPopupWindow::TkcPopupWindow(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  FFormCanvas = std::make_unique<TControlCanvas>();
  FFormCanvas->SetControl(this);
  FCanvasWrapper = std::make_unique<TkcCanvas>(FFormCanvas.get());
}

TkcPopupWindow::~TkcPopupWindow() = default;

// Must agree with PaintFrame: style 3 draws two nested frames one pixel apart and so takes 2
// pixels.
int32_t TkcPopupWindow::BorderWidthOf(int32_t) const {
  switch (FrameStyle) {
    case 1:
    case 2: return 1;
    case 3: return 2;
    default: return 0;
  }
}

void TkcPopupWindow::PreparePopup() {
  if (AnchorControl) SetFont(AnchorControl->GetFont());
}

// Reads FWidth and FHeight, so the window needs its final size first. OpenAxis 0 opens sideways, 1
// vertically. Along that axis placement 0 means before the rectangle and 2 after it; across it
// they align the near or far edges; 1 centres.
void TkcPopupWindow::ComputePopupPosition(TPoint& P) {
  TRect R = AnchorRect;
  // With an anchor control the rectangle is in its client coordinates and is shifted to the
  // screen, size kept; without one it already counts as screen coordinates.
  if (AnchorControl) {
    const TPoint TL = AnchorControl->ClientToScreen(TPoint{R.left, R.top});
    OffsetRect(&R, TL.x - R.left, TL.y - R.top);
  }
  const int32_t L = R.left, T = R.top, Rt = R.right, B = R.bottom, W = FWidth, H = FHeight;
  int32_t HA = HorzPlacement, VA = VertPlacement;
  TPoint Anchor{L, T};
  int32_t X = L, Y = T;
  // Works from the current HA and VA, so a flip just changes the placement and calls it again. The
  // monitor is picked from Anchor, the edge the window is attached to.
  auto Place = [&](bool Horizontal) {
    if (Horizontal) {
      if (HA == 1) {
        X = (L + Rt - W) / 2;
        Anchor.x = X;
      } else if (OpenAxis == 0) {
        if (HA == 0)
          X = L - W, Anchor.x = L;
        else
          X = Rt, Anchor.x = Rt;
      } else {
        if (HA == 0)
          X = L, Anchor.x = L;
        else
          X = Rt - W, Anchor.x = Rt;
      }
    } else {
      if (VA == 1) {
        Y = (T + B - H) / 2;
        Anchor.y = Y;
      } else if (OpenAxis == 0) {
        if (VA == 0)
          Y = T, Anchor.y = T;
        else
          Y = B - H, Anchor.y = B;
      } else {
        if (VA == 0)
          Y = T - H, Anchor.y = T;
        else
          Y = B, Anchor.y = B;
      }
    }
  };
  Place(true);
  Place(false);
  const TRect D = MonitorWorkAreaAt(Anchor);
  // Flip across the owner rectangle along the opening axis.
  if (OpenAxis == 0) {
    // The comparison is strict, so equal room favours the side after the rectangle. With a
    // rectangle from 700 to 780, a width of 100 and a right limit of 800, 20 pixels after are
    // fewer than 700 before, and X flips from 780 to 600.
    const bool MoreBefore = (D.right - Rt) < (L - D.left);
    if (HA == 2 && X + W > D.right && MoreBefore)
      HA = 0, Place(true);
    else if (HA == 0 && X < D.left && !MoreBefore)
      HA = 2, Place(true);
  } else {
    const bool MoreBefore = (D.bottom - B) < (T - D.top);
    if (VA == 2 && Y + H > D.bottom && MoreBefore)
      VA = 0, Place(false);
    else if (VA == 0 && Y < D.top && !MoreBefore)
      VA = 2, Place(false);
  }
  // The opening axis is clamped only when centred, since shifting the window there could cover the
  // anchor rectangle. The left and top edges are tested last and win when the window exceeds the
  // work area.
  if (OpenAxis == 1 || HA == 1) {
    if (X + W > D.right) X = D.right - W;
    if (X < D.left) X = D.left;
  }
  if (OpenAxis == 0 || VA == 1) {
    if (Y + H > D.bottom) Y = D.bottom - H;
    if (Y < D.top) Y = D.top;
  }
  P = TPoint{X, Y};
}

void TkcPopupWindow::FitToChildren() {
  if (!AutoFit) return;
  int32_t MaxRight = 0, MaxBottom = 0;
  for (int32_t I = 0; I < GetControlCount(); ++I) {
    TControl* C = GetControl(I);
    const TRect B = C->GetBoundsRect();
    // Extents are taken before the child is shifted by the frame, so the frame is added just once
    // per side below. An extent of 0, as with no children, leaves that dimension alone.
    MaxRight = std::max(MaxRight, B.right);
    MaxBottom = std::max(MaxBottom, B.bottom);
    C->SetBounds(B.left + FrameWidthOf(0), B.top + FrameWidthOf(1), RectWidth(B), RectHeight(B));
  }
  if (MaxRight != 0) SetWidth(FrameWidthOf(0) + MaxRight + FrameWidthOf(2));
  if (MaxBottom != 0) SetHeight(FrameWidthOf(1) + MaxBottom + FrameWidthOf(3));
}

void TkcPopupWindow::PaintFrame() {
  TkcCanvas* C = FCanvasWrapper.get();
  const TRect R = Rect(0, 0, FWidth, FHeight);
  switch (FrameStyle) {
    case 1: C->FillBorderEdges(R, LineColor, kcAllBorders, 1); break;
    case 2: C->DrawFrame3D(R, false, false); break;
    case 3: {
      C->DrawFrame3D(R, false, true);
      TRect In = R;
      InflateRect(&In, -1, -1);
      C->DrawFrame3D(In, false, false);
      break;
    }
    default: break;
  }
}

// Fitting may change the size that the position is computed from, and the bounds are set before
// Show so the window does not first appear at its old place.
void TkcPopupWindow::ShowPopup() {
  PreparePopup();
  FitToChildren();
  TPoint P;
  ComputePopupPosition(P);
  SetBounds(P.x, P.y, FWidth, FHeight);
  Show();
}

void TkcPopupWindow::PaintWindow(HDC DC) {
  inherited::PaintWindow(DC);
  // The DC is only lent for this paint, so the canvas gives it up right after. Painting the frame
  // after the inherited part keeps it on top.
  FFormCanvas->SetHandle(DC);
  PaintFrame();
  FFormCanvas->SetHandle(nullptr);
}

void TkcPopupWindow::Deactivate() {
  inherited::Deactivate();
  HidePopup();
}

void TkcPopupWindow::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // Without this the next ShowPopup would read the font and position of a freed control.
  if (Operation == opRemove && AComponent == AnchorControl) AnchorControl = nullptr;
}

void TkcPopupWindow::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ACTIVATE:
      if (LOWORD(Message.WParam) != WA_INACTIVE) {
        // LParam is the window losing activation. WM_NCACTIVATE with TRUE keeps its title bar
        // drawn as active while the popup is up; WM_ACTIVATEAPP below undoes that when the whole
        // application is deactivated.
        PreviousActiveWindow = reinterpret_cast<HWND>(Message.LParam);
        if (PreviousActiveWindow) SendMessage(PreviousActiveWindow, WM_NCACTIVATE, TRUE, 0);
      }
      break;
    case WM_ACTIVATEAPP:
      if (!Message.WParam) {
        if (PreviousActiveWindow) SendMessage(PreviousActiveWindow, WM_NCACTIVATE, FALSE, 0);
        HidePopup();
      }
      break;
    default: break;
  }
  // Read before the inherited dispatch, which may change it: WM_SHOWWINDOW counts only if the
  // value differs afterwards.
  const bool WasVisible = GetVisible();
  inherited::Dispatch(Message);
  if (Message.Msg == CM_VISIBLECHANGED || (Message.Msg == WM_SHOWWINDOW && WasVisible != GetVisible()))
    PopupVisibleChanged();
}

// ----- settings controller ------------------------------------------------------------------
TkcSettingsController* TkcSettingsController::Instance() {
  static TkcSettingsController* S = new TkcSettingsController();  // to the end of the program
  return S;
}

void TkcSettingsController::RegisterControl(TkcControl* AControl) {
  if (std::find(FControls.begin(), FControls.end(), AControl) != FControls.end()) return;
  FControls.push_back(AControl);
  // The window is made with the first control and destroyed with the last; IsWindow also catches a
  // handle whose window has gone meanwhile.
  if (!FWindow || !IsWindow(FWindow)) FWindow = AllocateHWnd(TWndMethod(this, &TkcSettingsController::WndProc));
}

void TkcSettingsController::UnregisterControl(TkcControl* AControl) {
  FControls.erase(std::remove(FControls.begin(), FControls.end(), AControl), FControls.end());
  if (FControls.empty() && FWindow) {
    DeallocateHWnd(FWindow);
    FWindow = nullptr;
  }
}

void TkcSettingsController::NotifyControls() {
  for (TkcControl* C : FControls)
    if (C->HandleAllocated()) SendNotifyMessage(C->GetHandle(), WM_KC_SYSTEMMETRICS, 0, 0);
}

void TkcSettingsController::WndProc(TMessage& Message) {
  try {
    if (Message.Msg == WM_SETTINGCHANGE && Message.WParam == SPI_SETNONCLIENTMETRICS) {
      NotifyControls();
      Message.Result = 0;
      return;
    }
    Message.Result = DefWindowProc(FWindow, Message.Msg, Message.WParam, Message.LParam);
  } catch (...) {
    klv::classlib::HandleControlException(nullptr);
  }
}

// ----- mouse tracking -----------------------------------------------------------------------
namespace {
std::vector<TMouseTrackingTimer*>& Timers() {
  static auto* L = new std::vector<TMouseTrackingTimer*>();
  return *L;
}
}  // namespace

namespace {
// The timer whose leave notice is being delivered now.
TMouseTrackingTimer* gPolling = nullptr;
}  // namespace

TMouseTrackingTimer::TMouseTrackingTimer() : TTimer(nullptr) {
  SetInterval(10);
  SetOnTimer(TNotifyEvent(this, &TMouseTrackingTimer::Tick));
}

void TMouseTrackingTimer::Poll() {
  POINT Cursor{0, 0};
  GetCursorPos(&Cursor);
  bool Inside;
  // A caller that supplies a hit area is asked afresh in the control's current client coordinates.
  // The plain rectangle was fixed on the screen at the start and does not follow a control that
  // moves.
  if (auto* Hit = dynamic_cast<IkcMouseTrackingHitArea*>(Caller)) {
    Inside = TrackedControl && TrackedControl->HandleAllocated() &&
             Hit->ContainsPoint(TrackedControl->ScreenToClient(Cursor));
  } else {
    Inside = PtInRect(&TrackedArea, Cursor) != FALSE;
  }
  if (Inside) return;
  // Out of the area: this timer leaves the list before anyone hears of it, since the
  // leave notice may stop the tracking (or free the caller) itself; a StopMouseTracking
  // meanwhile only forgets the caller, and the timer is freed here.
  auto& L = Timers();
  L.erase(std::remove(L.begin(), L.end(), this), L.end());
  SetEnabled(false);
  TMouseTrackingTimer* const SavedPolling = gPolling;
  gPolling = this;
  if (TrackedControl && TrackedControl->HandleAllocated()) {
    // Leaving a smaller tracked part tells the caller alone; the control gets CM_MOUSELEAVE only
    // when the cursor is outside its whole client area.
    const TRect Client = TrackedControl->GetClientRect();
    if (!PtInRect(&Client, TrackedControl->ScreenToClient(Cursor)))
      TrackedControl->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(TrackedControl));
  }
  // Caller is read again here because the CM_MOUSELEAVE handler may have called StopMouseTracking,
  // which sets it to null.
  if (IkcMouseTrackingCaller* C = Caller) C->MouseLeft();
  gPolling = SavedPolling;
  TObject::Free(this);
}

void StartMouseTracking(TWinControl* AControl, const TRect& Area, IkcMouseTrackingCaller* Caller) {
  // A repeated start keeps the first timer with its old control and area; to change them, stop
  // first.
  if (IsMouseTracked(Caller)) return;
  auto* T = new TMouseTrackingTimer();
  T->TrackedControl = AControl;
  T->TrackedArea = Area;
  if (AControl) {
    const TPoint TL = AControl->ClientToScreen(TPoint{Area.left, Area.top});
    OffsetRect(&T->TrackedArea, TL.x - Area.left, TL.y - Area.top);
  }
  T->Caller = Caller;
  Timers().push_back(T);
  T->SetEnabled(true);
}

void StopMouseTracking(IkcMouseTrackingCaller* Caller) {
  // The polling timer has already left the list, so the loop below cannot find it. Clearing its
  // caller keeps Poll from calling MouseLeft.
  if (gPolling && gPolling->Caller == Caller) gPolling->Caller = nullptr;
  auto& L = Timers();
  for (auto It = L.begin(); It != L.end(); ++It)
    if ((*It)->Caller == Caller) {
      TMouseTrackingTimer* T = *It;
      L.erase(It);
      TObject::Free(T);
      return;
    }
}

bool IsMouseTracked(IkcMouseTrackingCaller* Caller) {
  for (auto* T : Timers())
    if (T->Caller == Caller) return true;
  return false;
}

int32_t MouseTrackingTimerCount() { return static_cast<int32_t>(Timers().size()); }
