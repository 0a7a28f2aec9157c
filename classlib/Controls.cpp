#include "classlib/Controls.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <exception>
#include <mutex>
#include <unordered_map>

#include "classlib/Forms.h"
#include "classlib/Menus.h"
#include "classlib/Scopes.h"
#include "platform/ModalLoop.h"

KLV_CLASS_IMPL(TControlCanvas)
KLV_CLASS_IMPL(TControl)
KLV_CLASS_IMPL(TWinControl)
KLV_CLASS_IMPL(TCustomControl)
KLV_CLASS_IMPL(TGraphicControl)

namespace klv::classlib {
namespace {
void DefaultExceptionSink(TObject*) {
  try {
    throw;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s\n", E.what());
  } catch (...) {
    std::fprintf(stderr, "unknown exception in a message handler\n");
  }
}
TExceptionSink gExceptionSink = &DefaultExceptionSink;
TFocusSink gFocusSink = nullptr;
thread_local TWinControl* gCreatingControl = nullptr;
constexpr const char* kControlProp = "KlvControl";
constexpr const char* kMethodProp = "KlvMethod";
}  // namespace

void SetControlExceptionSink(TExceptionSink Sink) { gExceptionSink = Sink ? Sink : &DefaultExceptionSink; }
void HandleControlException(TObject* Sender) { gExceptionSink(Sender); }
void SetFocusSink(TFocusSink Sink) { gFocusSink = Sink; }
}  // namespace klv::classlib

using namespace klv::classlib;

// ---------------------------------------------------------------------------------------
// Helpers

HCURSOR CursorHandle(TCursor Cursor) {
  LPCSTR Id = IDC_ARROW;
  switch (Cursor) {
    case crNone: return nullptr;
    case crCross: Id = IDC_CROSS; break;
    case crIBeam: Id = IDC_IBEAM; break;
    case crSizeNESW: Id = IDC_SIZENESW; break;
    case crSizeNS:
    case crVSplit: Id = IDC_SIZENS; break;
    case crSizeNWSE: Id = IDC_SIZENWSE; break;
    case crSizeWE:
    case crHSplit: Id = IDC_SIZEWE; break;
    case crUpArrow: Id = IDC_UPARROW; break;
    case crHourGlass:
    case crSQLWait: Id = IDC_WAIT; break;
    case crNo:
    case crNoDrop: Id = IDC_NO; break;
    case crAppStart: Id = IDC_APPSTARTING; break;
    case crHelp: Id = IDC_HELP; break;
    case crHandPoint: Id = IDC_HAND; break;
    case crSizeAll: Id = IDC_SIZEALL; break;
    default: break;
  }
  return LoadCursor(nullptr, Id);
}

TShiftState KeyboardStateToShiftState() {
  TShiftState S;
  if (GetKeyState(VK_SHIFT) < 0) S.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) S.Include(ssCtrl);
  if (GetKeyState(VK_MENU) < 0) S.Include(ssAlt);
  if (GetKeyState(VK_LBUTTON) < 0) S.Include(ssLeft);
  if (GetKeyState(VK_RBUTTON) < 0) S.Include(ssRight);
  if (GetKeyState(VK_MBUTTON) < 0) S.Include(ssMiddle);
  return S;
}

TShiftState KeysToShiftState(WPARAM Keys) {
  TShiftState S;
  if (Keys & MK_SHIFT) S.Include(ssShift);
  if (Keys & MK_CONTROL) S.Include(ssCtrl);
  if (Keys & MK_LBUTTON) S.Include(ssLeft);
  if (Keys & MK_RBUTTON) S.Include(ssRight);
  if (Keys & MK_MBUTTON) S.Include(ssMiddle);
  if (GetKeyState(VK_MENU) < 0) S.Include(ssAlt);
  return S;
}

TShiftState KeyDataToShiftState(LPARAM KeyData) {
  TShiftState S;
  if (GetKeyState(VK_SHIFT) < 0) S.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) S.Include(ssCtrl);
  if (static_cast<DWORD_PTR>(KeyData) & 0x20000000) S.Include(ssAlt);
  return S;
}

std::string GetShortHint(const std::string& Hint) {
  const size_t Bar = Hint.find('|');
  return Bar == std::string::npos ? Hint : Hint.substr(0, Bar);
}

std::string GetLongHint(const std::string& Hint) {
  const size_t Bar = Hint.find('|');
  return Bar == std::string::npos ? Hint : Hint.substr(Bar + 1);
}

static int MsgX(LPARAM L) { return GET_X_LPARAM(L); }
static int MsgY(LPARAM L) { return static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(L))); }
static LPARAM PointToLParam(int X, int Y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(X)), static_cast<WORD>(static_cast<SHORT>(Y)));
}

// ---------------------------------------------------------------------------------------
// Utility windows

namespace {
// The methods of the utility windows. A window still open when its thread ends (the main
// thread's at exit included) is taken out silently, with no WM_NCDESTROY; its method is
// then freed here at exit instead of being lost.
struct TUtilMethods {
  std::mutex Lock;
  std::unordered_map<HWND, std::unique_ptr<TWndMethod>> Map;
  // A window still open now (another thread's) falls back to the default procedure.
  ~TUtilMethods() {
    for (auto& Entry : Map) RemoveProp(Entry.first, kMethodProp);
  }
};
TUtilMethods& UtilMethods() {
  static TUtilMethods Methods;
  return Methods;
}
}  // namespace

static LRESULT UtilWindowProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  auto* Method = static_cast<TWndMethod*>(GetProp(Wnd, kMethodProp));
  if (Msg == WM_NCDESTROY && Method) {
    // However the window goes, its method goes with it.
    RemoveProp(Wnd, kMethodProp);
    std::unique_ptr<TWndMethod> Gone;
    {
      std::lock_guard<std::mutex> Guard(UtilMethods().Lock);
      auto It = UtilMethods().Map.find(Wnd);
      if (It != UtilMethods().Map.end()) {
        Gone = std::move(It->second);
        UtilMethods().Map.erase(It);
      }
    }
    return DefWindowProc(Wnd, Msg, W, L);
  }
  if (!Method || !*Method) return DefWindowProc(Wnd, Msg, W, L);
  TMessage M{Msg, W, L, 0};
  try {
    (*Method)(M);
  } catch (...) {
    HandleControlException(nullptr);
  }
  return M.Result;
}

HWND AllocateHWnd(TWndMethod Method) {
  // Workers make utility windows too (a thread's own message target): registered once,
  // by whichever thread comes first.
  static std::once_flag Registered;
  std::call_once(Registered, [] {
    WNDCLASSA Wc{};
    Wc.lpfnWndProc = UtilWindowProc;
    Wc.lpszClassName = "KlvUtilWindow";
    RegisterClass(&Wc);
  });
  HWND Wnd =
      CreateWindowEx(WS_EX_TOOLWINDOW, "KlvUtilWindow", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (!Wnd) throw EOutOfResources("Error creating window");
  auto Owned = std::make_unique<TWndMethod>(std::move(Method));
  SetProp(Wnd, kMethodProp, Owned.get());
  std::lock_guard<std::mutex> Guard(UtilMethods().Lock);
  UtilMethods().Map[Wnd] = std::move(Owned);
  return Wnd;
}

void DeallocateHWnd(HWND Wnd) {
  if (Wnd && IsWindow(Wnd)) DestroyWindow(Wnd);
}

// ---------------------------------------------------------------------------------------
// TControlCanvas

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* Value) {
  if (FControl == Value) return;
  FreeHandle();
  FControl = Value;
}

void TControlCanvas::FreeHandle() {
  if (!FDeviceContext) return;
  HDC Dc = FDeviceContext;
  FDeviceContext = nullptr;
  SetHandle(nullptr);
  ReleaseDC(FWindowHandle, Dc);
  FWindowHandle = nullptr;
}

void TControlCanvas::CreateHandle() {
  if (!FControl) return;
  if (auto* W = dynamic_cast<TWinControl*>(FControl)) {
    FWindowHandle = W->GetHandle();
    FDeviceContext = GetDC(FWindowHandle);
  } else {
    TWinControl* P = FControl->GetParent();
    if (!P) return;
    FWindowHandle = P->GetHandle();
    FDeviceContext = GetDC(FWindowHandle);
    SetViewportOrgEx(FDeviceContext, FControl->GetLeft(), FControl->GetTop(), nullptr);
    IntersectClipRect(FDeviceContext, 0, 0, FControl->GetWidth(), FControl->GetHeight());
  }
  SetHandle(FDeviceContext);
}

// ---------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {
  WindowProc = MakeEvent(this, &TControl::WndProc);
  FFont->OnChange = MakeEvent(this, &TControl::FontChanged);
}

TControl::~TControl() {
  FActionLink.reset();
  LeaveHostDockSite();
  if (FParent) {
    TWinControl* P = FParent;
    P->RemoveControl(this);
  }
}

void TControl::BeforeDestruction() {
  TComponent::BeforeDestruction();
  LeaveHostDockSite();
  if (FParent) FParent->RemoveControl(this);
}

void TControl::LeaveHostDockSite() {
  if (!FHostDockSite) return;
  std::erase(FHostDockSite->FDockClients, this);
  FHostDockSite = nullptr;
}

void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  if (AParent) AParent->ValidateChildInsert(this);
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* Value) {
  if (auto* W = dynamic_cast<TWinControl*>(Value)) SetParent(W);
}

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  const bool Resized = AWidth != FWidth || AHeight != FHeight;
  InvalidateControl(FVisible, false);
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  InvalidateControl(FVisible, false);
  UpdateAnchorRules();
  BoundsChanged(Resized);
  RequestAlign();
}

void TControl::UpdateAnchorRules() {
  if (!FParent || FParent->FRealigning) return;
  const TRect R = FParent->GetClientRect();
  FAnchorOrigin = TPoint{RectWidth(R), RectHeight(R)};
  FAnchorOriginSet = true;
}

void TControl::RequestAlign() {
  if (FParent && !FParent->FRealigning && !FParent->GetComponentState().Contains(csDestroying)) FParent->Realign();
}

void TControl::SetAlign(TAlign Value) {
  if (FAlign == Value) return;
  FAlign = Value;
  RequestAlign();
}

void TControl::SetAnchors(TAnchors Value) {
  FAnchors = Value;
  UpdateAnchorRules();
}

void TControl::SetVisible(bool Value) {
  if (FVisible == Value) return;
  VisibleChanging();
  FVisible = Value;
  Perform(CM_VISIBLECHANGED, Value, 0);
  NotifyHostDockSite(CM_VISIBLECHANGED, Value, 0);
  InvalidateControl(true, false);
  RequestAlign();
}

bool TControl::Showing() const { return FVisible && FParent && FParent->Showing(); }

void TControl::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetColor(TColor Value) {
  FParentColor = false;
  if (FColor == Value) return;
  FColor = Value;
  Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool Value) {
  FParentColor = Value;
  if (Value && FParent) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::FontChanged(TObject*) {
  if (!FUpdatingFont) FParentFont = false;
  Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetParentFont(bool Value) {
  FParentFont = Value;
  if (Value && FParent) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor Value) {
  if (FCursor == Value) return;
  FCursor = Value;
  Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::SetShowHint(bool Value) {
  FParentShowHint = false;
  FShowHint = Value;
}

void TControl::SetParentShowHint(bool Value) {
  FParentShowHint = Value;
  if (Value && FParent) FShowHint = FParent->FShowHint;
}

void TControl::SetPopupMenu(TComponent* Value) {
  FPopupMenu = Value;
  if (Value) Value->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
}

void TControl::SetText(const std::string& Value) {
  if (GetText() == Value) return;
  FText = Value;
  Perform(CM_TEXTCHANGED, 0, 0);
  NotifyHostDockSite(CM_TEXTCHANGED, 0, reinterpret_cast<LPARAM>(FText.c_str()));
}

TRect TControl::GetClientRect() const { return Rect(0, 0, FWidth, FHeight); }

void TControl::SetClientSize(int32_t W, int32_t H) {
  const TRect R = GetClientRect();
  SetBounds(FLeft, FTop, FWidth - RectWidth(R) + W, FHeight - RectHeight(R) + H);
}

TPoint TControl::GetClientOrigin() const {
  if (!FParent) return TPoint{FLeft, FTop};
  TPoint P = FParent->GetClientOrigin();
  return TPoint{P.x + FLeft, P.y + FTop};
}

TPoint TControl::ClientToScreen(const TPoint& P) const {
  const TPoint O = GetClientOrigin();
  return TPoint{P.x + O.x, P.y + O.y};
}

TPoint TControl::ScreenToClient(const TPoint& P) const {
  const TPoint O = GetClientOrigin();
  return TPoint{P.x - O.x, P.y - O.y};
}

void TControl::InvalidateControl(bool IsVisible, bool IsOpaque) {
  if (!IsVisible || !FParent || !FParent->HandleAllocated()) return;
  const TRect R = GetBoundsRect();
  InvalidateRect(FParent->FHandle, &R, !IsOpaque);
}

void TControl::Invalidate() { InvalidateControl(FVisible, FControlStyle.Contains(csOpaque)); }

void TControl::Update() {
  if (FParent) FParent->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::SetZOrder(bool TopMost) {
  if (!FParent) return;
  auto& L = FParent->FControls;
  auto It = std::find(L.begin(), L.end(), this);
  if (It == L.end()) return;
  L.erase(It);
  if (TopMost)
    L.push_back(this);
  else
    L.insert(L.begin(), this);
  // Overlapping windowed siblings (the pages of a tab set, all filling the same place) are
  // stacked by the window system: the list order alone would change nothing on screen.
  if (auto* W = dynamic_cast<TWinControl*>(this); W && W->FHandle)
    SetWindowPos(W->FHandle, TopMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Invalidate();
}

void TControl::BringToFront() { SetZOrder(true); }
void TControl::SendToBack() { SetZOrder(false); }

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage M{Msg, WParam, LParam, 0};
  if (WindowProc)
    WindowProc(M);
  else
    WndProc(M);
  return M.Result;
}

void TControl::WndProc(TMessage& Message) { Dispatch(Message); }

void TControl::DefaultHandler(TMessage&) {}

void TControl::HandleMouseDown(TMessage& Message, TMouseButton Button, TShiftState Extra) {
  if (Button == mbLeft && FControlStyle.Contains(csCaptureMouse)) {
    if (auto* W = dynamic_cast<TWinControl*>(this)) {
      if (W->HandleAllocated()) ::SetCapture(W->FHandle);
    } else if (FParent && FParent->HandleAllocated()) {
      FParent->FCaptureControl = this;
      ::SetCapture(FParent->FHandle);
    }
  }
  if (Button == mbLeft && FControlStyle.Contains(csClickEvents)) FControlState.Include(csClicked);
  if (Button == mbLeft) FControlState.Include(csLButtonDown);
  MouseDown(Button, KeysToShiftState(Message.WParam) + Extra, MsgX(Message.LParam), MsgY(Message.LParam));
}

void TControl::HandleMouseUp(TMessage& Message, TMouseButton Button) {
  const int X = MsgX(Message.LParam), Y = MsgY(Message.LParam);
  if (Button == mbLeft) {
    FControlState.Exclude(csLButtonDown);
    HWND CaptureWnd = nullptr;
    if (auto* W = dynamic_cast<TWinControl*>(this))
      CaptureWnd = W->FHandle;
    else if (FParent && FParent->FCaptureControl == this)
      CaptureWnd = FParent->FHandle;
    if (CaptureWnd && ::GetCapture() == CaptureWnd) ::ReleaseCapture();
    if (FParent && FParent->FCaptureControl == this) FParent->FCaptureControl = nullptr;
    if (FControlState.Contains(csClicked)) {
      FControlState.Exclude(csClicked);
      const TRect R = GetClientRect();
      if (X >= R.left && X < R.right && Y >= R.top && Y < R.bottom) Click();
    }
  }
  MouseUp(Button, KeysToShiftState(Message.WParam), X, Y);
}

void TControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
      DefaultHandler(Message);
      HandleMouseDown(Message, mbLeft, {});
      return;
    case WM_RBUTTONDOWN:
      DefaultHandler(Message);
      HandleMouseDown(Message, mbRight, {});
      return;
    case WM_MBUTTONDOWN:
      DefaultHandler(Message);
      HandleMouseDown(Message, mbMiddle, {});
      return;
    case WM_LBUTTONDBLCLK:
      DefaultHandler(Message);
      if (FControlStyle.Contains(csDoubleClicks)) DblClick();
      HandleMouseDown(Message, mbLeft, TShiftState{ssDouble});
      return;
    case WM_RBUTTONDBLCLK:
      DefaultHandler(Message);
      HandleMouseDown(Message, mbRight, TShiftState{ssDouble});
      return;
    case WM_LBUTTONUP:
      DefaultHandler(Message);
      HandleMouseUp(Message, mbLeft);
      return;
    case WM_RBUTTONUP:
      DefaultHandler(Message);
      HandleMouseUp(Message, mbRight);
      return;
    case WM_MBUTTONUP:
      DefaultHandler(Message);
      HandleMouseUp(Message, mbMiddle);
      return;
    case WM_MOUSEMOVE:
      DefaultHandler(Message);
      MouseMove(KeysToShiftState(Message.WParam), MsgX(Message.LParam), MsgY(Message.LParam));
      return;
    case WM_MOUSEWHEEL: {
      const TPoint P{MsgX(Message.LParam), MsgY(Message.LParam)};
      if (DoMouseWheel(KeysToShiftState(LOWORD(Message.WParam)), GET_WHEEL_DELTA_WPARAM(Message.WParam), P))
        Message.Result = 1;
      else
        DefaultHandler(Message);
      return;
    }
    case CM_PARENTFONTCHANGED:
      if (FParentFont && FParent) {
        FUpdatingFont = true;
        FFont->Assign(FParent->FFont.get());
        FUpdatingFont = false;
      }
      return;
    case CM_PARENTCOLORCHANGED:
      if (FParentColor && FParent) {
        const bool Keep = FParentColor;
        if (FColor != FParent->FColor) {
          FColor = FParent->FColor;
          Perform(CM_COLORCHANGED, 0, 0);
        }
        FParentColor = Keep;
      }
      return;
    case CM_FONTCHANGED:
    case CM_COLORCHANGED:
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED: Invalidate(); return;
    case CM_MOUSEENTER: OnMouseEnter(this); return;
    case CM_MOUSELEAVE: OnMouseLeave(this); return;
    default: DefaultHandler(Message);
  }
}

bool TControl::ContextPopupHandled(LPARAM ScreenPos) {
  TPoint P{GET_X_LPARAM(ScreenPos), GET_Y_LPARAM(ScreenPos)};
  if (P.x != -1 || P.y != -1) P = ScreenToClient(P);
  bool Handled = false;
  DoContextPopup(P, Handled);
  return Handled;
}

void TControl::DoContextPopup(const TPoint& MousePos, bool& Handled) {
  if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}

void TControl::Click() {
  if (OnClick && !(FActionLink && FActionLink->IsOnExecuteLinked(OnClick)))
    OnClick(this);
  else if (FActionLink)
    FActionLink->Execute();
}

std::unique_ptr<TControlActionLink> TControl::CreateActionLink() { return std::make_unique<TControlActionLink>(this); }

void TControl::SetAction(TBasicAction* Value) {
  if (!Value) {
    FActionLink.reset();
    return;
  }
  if (!FActionLink) FActionLink = CreateActionLink();
  FActionLink->SetAction(Value);
}

TControlActionLink::TControlActionLink(TControl* AClient) : TActionLink(AClient), FControl(AClient) {}
void TControlActionLink::SetCaption(const std::string& Value) { FControl->SetCaption(Value); }
void TControlActionLink::SetEnabled(bool Value) { FControl->SetEnabled(Value); }
void TControlActionLink::SetHint(const std::string& Value) { FControl->SetHint(Value); }
void TControlActionLink::SetVisible(bool Value) { FControl->SetVisible(Value); }
void TControl::DblClick() { OnDblClick(this); }
void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) { OnMouseMove(this, Shift, X, Y); }
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  OnMouseUp(this, Button, Shift, X, Y);
}
bool TControl::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  bool Handled = false;
  OnMouseWheel(this, Shift, WheelDelta, MousePos, Handled);
  return Handled;
}
void TControl::Resize() { OnResize(this); }

bool TControl::GetMouseCapture() const {
  if (auto* W = dynamic_cast<const TWinControl*>(this)) return W->FHandle && ::GetCapture() == W->FHandle;
  return FParent && FParent->FCaptureControl == this && ::GetCapture() == FParent->FHandle;
}

void TControl::SetMouseCapture(bool Value) {
  if (Value == GetMouseCapture()) return;
  auto* W = dynamic_cast<TWinControl*>(this);
  if (!Value) {
    if (FParent && FParent->FCaptureControl == this) FParent->FCaptureControl = nullptr;
    ::ReleaseCapture();
    return;
  }
  if (W) {
    ::SetCapture(W->GetHandle());
  } else if (FParent) {
    HWND H = FParent->GetHandle();
    FParent->FCaptureControl = this;
    ::SetCapture(H);
  }
}

KLV_CLASS_IMPL(TDragObject)
KLV_CLASS_IMPL(TDragControlObject)

TCursor TDragObject::GetDragCursor(bool Accepted, int32_t, int32_t) { return Accepted ? crDrag : crNoDrop; }
TObject* TDragControlObject::DragSource() { return Control; }

void TControl::DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
  Accept = static_cast<bool>(OnDragOver);
  if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int32_t X, int32_t Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::DoStartDrag(TDragObject*& DragObject) {
  if (OnStartDrag) OnStartDrag(this, DragObject);
}

void TControl::DoEndDrag(TObject* Target, int32_t X, int32_t Y) {
  if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

void TControl::EndDrag(bool Drop) {
  if (FDragging) FDragEnd = Drop ? 1 : -1;
}

namespace {
TDragObject* gDragObject = nullptr;
}  // namespace

TDragObject* DragObjectInProgress() { return gDragObject; }

TControl* FindDragTarget(const TPoint& Pos) {
  TWinControl* W = TWinControl::FindControl(WindowFromPoint(POINT{Pos.x, Pos.y}));
  if (!W) return nullptr;
  if (TControl* C = W->ControlAtPos(W->ScreenToClient(Pos), false)) return C;
  return W;
}

void TControl::BeginDrag(bool Immediate, int32_t Threshold) {
  if (FDragging) return;
  HWND W = nullptr;
  if (auto* WC = dynamic_cast<TWinControl*>(this))
    W = WC->GetHandle();
  else if (FParent)
    W = FParent->GetHandle();
  if (!W) return;
  if (Threshold < 0) Threshold = std::max(GetSystemMetrics(SM_CXDRAG), 1);
  FDragging = true;
  FDragEnd = 0;
  // A dock drag goes to dock sites and floats the control where no site takes it.
  const bool Dock = FDragKind == dkDock;
  TDragObject* Obj = nullptr;
  TDragDockObject* DockObj = nullptr;
  std::unique_ptr<TDragObject> Own;
  if (Dock) {
    DoStartDock(DockObj);
    if (!DockObj && FDragging && FDragEnd == 0) {
      Own = std::make_unique<TDragDockObject>(this);
      DockObj = static_cast<TDragDockObject*>(Own.get());
    }
    Obj = DockObj;
  } else {
    DoStartDrag(Obj);
    if (!Obj && FDragging && FDragEnd == 0) {
      Own = std::make_unique<TDragControlObject>(this);
      Obj = Own.get();
    }
  }
  // Where the mouse was for the message being handled (the press that starts a drag),
  // not where it is now: later input may already be waiting in the queue.
  const DWORD Pos = GetMessagePos();
  POINT Start{GET_X_LPARAM(static_cast<LPARAM>(Pos)), GET_Y_LPARAM(static_cast<LPARAM>(Pos))};
  POINT At = Start;
  bool Started = Immediate, Accepted = false, Drop = false;
  TControl* Target = nullptr;
  auto Local = [&](TControl* C) { return C->ScreenToClient(TPoint{At.x, At.y}); };
  auto Over = [&](TControl* T, TDragState State, bool& Accept) {
    const TPoint L = Local(T);
    if (Dock)
      static_cast<TWinControl*>(T)->DockOver(DockObj, L.x, L.y, State, Accept);
    else
      T->DragOver(Obj->DragSource(), L.x, L.y, State, Accept);
  };
  auto Leave = [&] {
    if (!Target) return;
    bool Dummy = false;
    Over(Target, dsDragLeave, Dummy);
    Target = nullptr;
  };
  auto MoveTo = [&](POINT P) {
    At = P;
    Obj->DragPos = TPoint{P.x, P.y};
    TControl* C = Dock ? FindDockSite(TPoint{P.x, P.y}) : FindDragTarget(TPoint{P.x, P.y});
    TDragState State = dsDragMove;
    if (C != Target) {
      Leave();
      Target = C;
      State = dsDragEnter;
    }
    Accepted = Dock;
    if (Target)
      Over(Target, State, Accepted);
    else
      Accepted = false;
    Obj->DragTarget = Target;
    ::SetCursor(Screen ? Screen->GetCursors(Obj->GetDragCursor(Accepted, P.x, P.y))
                       : CursorHandle(Obj->GetDragCursor(Accepted, P.x, P.y)));
  };
  if (Obj) {
    struct TInProgress {
      TDragObject* Saved;
      explicit TInProgress(TDragObject* O) : Saved(gDragObject) { gDragObject = O; }
      ~TInProgress() { gDragObject = Saved; }
    } InProgress(Obj);
    ::SetCapture(W);
    if (Started) MoveTo(Start);
    MSG Msg;
    while (FDragEnd == 0 && ::GetCapture() == W) {
      if (!klv::platform::GetModalMessage(Msg)) break;
      if (Msg.message == WM_MOUSEMOVE) {
        const POINT P = Msg.pt;  // where the mouse was when it moved, not where it is now
        if (!Started) {
          if (std::abs(P.x - Start.x) < Threshold && std::abs(P.y - Start.y) < Threshold) continue;
          Started = true;
        }
        MoveTo(P);
        continue;
      }
      if (Msg.message == WM_LBUTTONUP || Msg.message == WM_RBUTTONUP || Msg.message == WM_MBUTTONUP) {
        if (Started && (Msg.pt.x != At.x || Msg.pt.y != At.y)) MoveTo(Msg.pt);
        FDragEnd = 1;
        break;
      }
      if ((Msg.message >= WM_LBUTTONDOWN && Msg.message <= WM_MBUTTONDBLCLK) || Msg.message == WM_MOUSEWHEEL) continue;
      if ((Msg.message == WM_KEYDOWN || Msg.message == WM_KEYUP) && Msg.wParam == VK_ESCAPE) {
        FDragEnd = -1;
        break;
      }
      TranslateMessage(&Msg);
      DispatchMessage(&Msg);
    }
    if (::GetCapture() == W) ::ReleaseCapture();
    Drop = Started && FDragEnd == 1 && Target && Accepted;
    TControl* Dropped = Drop ? Target : nullptr;
    if (Dock) {
      // Docked into the site under the mouse, or floated where it was dropped.
      const bool Float = Started && FDragEnd == 1 && !Drop && DockObj->Floating;
      if (!Drop) Leave();
      Target = nullptr;
      FDragging = false;
      FDragEnd = 0;
      if (Drop)
        ManualDock(static_cast<TWinControl*>(Dropped), DockObj->DropOnControl, DockObj->DropAlign);
      else if (Float)
        FloatAt(TPoint{At.x, At.y});
      const TPoint L = Dropped ? Local(Dropped) : TPoint{At.x, At.y};
      Obj->Finished(Dropped, L.x, L.y, Drop);
      DoEndDock(Dropped, L.x, L.y);
      ::SetCursor(CursorHandle(crDefault));
      return;
    }
    if (Drop) {
      const TPoint L = Local(Target);
      Target->DragDrop(Obj->DragSource(), L.x, L.y);
      Target = nullptr;
    } else {
      Leave();
    }
    const TPoint L = Dropped ? Local(Dropped) : TPoint{At.x, At.y};
    Obj->Finished(Dropped, L.x, L.y, Drop);
    FDragging = false;
    FDragEnd = 0;
    DoEndDrag(Dropped, L.x, L.y);
  } else {
    FDragging = false;
    FDragEnd = 0;
    if (Dock)
      DoEndDock(nullptr, Start.x, Start.y);
    else
      DoEndDrag(nullptr, Start.x, Start.y);
  }
  ::SetCursor(CursorHandle(crDefault));
}

TCustomForm* TControl::GetParentForm() const { return ::GetParentForm(const_cast<TControl*>(this)); }

// ---------------------------------------------------------------------------------------
// TWinControl: the window procedure

LRESULT klvControlWndProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  auto* C = static_cast<TWinControl*>(GetProp(Wnd, kControlProp));
  if (!C && gCreatingControl) {
    C = gCreatingControl;
    C->FHandle = Wnd;
    SetProp(Wnd, kControlProp, C);
  }
  if (!C) return DefWindowProc(Wnd, Msg, W, L);
  TMessage M{Msg, W, L, 0};
  try {
    C->WindowProc(M);
  } catch (...) {
    HandleControlException(C);
  }
  if (Msg == WM_NCDESTROY) {
    RemoveProp(Wnd, kControlProp);
    if (C->FHandle == Wnd) C->FHandle = nullptr;
  }
  return M.Result;
}

TWinControl* TWinControl::FindControl(HWND Handle) {
  return Handle ? static_cast<TWinControl*>(GetProp(Handle, kControlProp)) : nullptr;
}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner), FBrush(std::make_unique<TBrush>()) {
  FParentColor = false;
  FBrush->SetColor(FColor);
}

void TWinControl::BeforeDestruction() {
  TControl::BeforeDestruction();
  ForgetDockClients();
  // Children go first, while this object is whole.
  while (!FControls.empty()) {
    TControl* C = FControls.back();
    RemoveControl(C);
    TObject::Free(C);
  }
  DestroyHandle();
}

TWinControl::~TWinControl() {
  // Deleted while it still has a parent (not freed): by the time the base destructor takes
  // it out of the parent it is no longer a windowed control, so it leaves the parent's tab
  // order here.
  if (FParent) std::erase(FParent->FTabList, this);
  ForgetDockClients();
  FComponentState.Include(csDestroying);
  while (!FControls.empty()) {
    TControl* C = FControls.back();
    RemoveControl(C);
    delete C;
  }
  if (FHandle) {
    HWND H = FHandle;
    RemoveProp(H, kControlProp);
    FHandle = nullptr;
    FTakenImc = nullptr;
    DestroyWindow(H);
  }
}

HWND TWinControl::GetHandle() {
  HandleNeeded();
  return FHandle;
}

void TWinControl::HandleNeeded() {
  if (FHandle) return;
  if (FParent) FParent->HandleNeeded();
  if (!FHandle) CreateHandle();
}

void TWinControl::CreateParams(TCreateParams& Params) {
  Params = TCreateParams{};
  Params.Caption = FText;
  Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (FControlStyle.Contains(csAcceptsControls)) Params.Style |= WS_CLIPCHILDREN;
  if (FTabStop) Params.Style |= WS_TABSTOP;
  if (FVisible) Params.Style |= WS_VISIBLE;
  if (!FEnabled) Params.Style |= WS_DISABLED;
  if (!FParent) Params.Style = (Params.Style & ~WS_CHILD) | WS_POPUP;
  Params.X = FLeft;
  Params.Y = FTop;
  Params.Width = FWidth;
  Params.Height = FHeight;
  Params.WndParent = FParent ? FParent->FHandle : nullptr;
  Params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  Params.WindowClass.lpfnWndProc = DefWindowProc;
  Params.WindowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  Params.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
  TCreateParams Params;
  CreateParams(Params);
  FDefWndProc = Params.WindowClass.lpfnWndProc ? Params.WindowClass.lpfnWndProc : DefWindowProc;
  WNDCLASSA Existing{};
  if (!GetClassInfo(nullptr, Params.WinClassName.c_str(), &Existing)) {
    WNDCLASSA Wc = Params.WindowClass;
    Wc.lpfnWndProc = klvControlWndProc;
    Wc.lpszClassName = Params.WinClassName.c_str();
    // Another thread may have registered the class since the question above.
    if (!RegisterClass(&Wc) && !GetClassInfo(nullptr, Params.WinClassName.c_str(), &Existing))
      throw EOutOfResources("Error creating window class");
  }
  CreateWindowHandle(Params);
  if (!FHandle) throw EOutOfResources("Error creating window");
  CreateWindowDone();
}

void TWinControl::CreateWindowHandle(const TCreateParams& Params) {
  TWinControl* Saved = gCreatingControl;
  gCreatingControl = this;
  HWND H = CreateWindowEx(Params.ExStyle, Params.WinClassName.c_str(), Params.Caption.c_str(), Params.Style, Params.X,
                          Params.Y, Params.Width, Params.Height, Params.WndParent, nullptr, nullptr, Params.Param);
  gCreatingControl = Saved;
  if (H && !FHandle) {
    FHandle = H;
    SetProp(H, kControlProp, this);
  }
  // A window of a class of the window system's own (a scroll bar): its procedure becomes
  // the default handler and ours goes in front of it.
  if (H && reinterpret_cast<WNDPROC>(GetWindowLongPtr(H, GWLP_WNDPROC)) != klvControlWndProc) {
    FDefWndProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtr(H, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&klvControlWndProc)));
    FHandle = H;
    SetProp(H, kControlProp, this);
  }
}

void TWinControl::CreateHandle() {
  if (FHandle) return;
  {
    FControlState.Include(csCreating);
    TScopeExit Created([this] { FControlState.Exclude(csCreating); });
    CreateWnd();
  }
  // Each new child window goes on top of its siblings: making them from the bottom of the
  // z-order up stacks them as the controls are, whatever was raised before there were windows.
  const std::vector<TControl*> Stack = FControls;
  for (TControl* C : Stack)
    if (auto* W = dynamic_cast<TWinControl*>(C); W && W->FParent == this) W->CreateHandle();
  // Bounds may have been changed by the window system (minimum sizes, frames).
  UpdateBounds();
  Realign();
}

void TWinControl::DestroyWindowHandle() {
  if (!FHandle) return;
  HWND H = FHandle;
  DestroyWindow(H);
  FHandle = nullptr;
  FTakenImc = nullptr;  // a new window has a context of its own
}

void TWinControl::DestroyWnd() { DestroyWindowHandle(); }

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  FControlState.Include(csDestroyingHandle);
  if (auto* CC = dynamic_cast<TCustomControl*>(this)) CC->FCanvas->FreeHandle();
  for (TControl* C : FControls)
    if (auto* G = dynamic_cast<TGraphicControl*>(C)) G->FCanvas->FreeHandle();
  for (TWinControl* C : FTabList) C->DestroyHandle();
  DestroyWnd();
  FCaptureControl = nullptr;
  FMouseControl = nullptr;
  FControlState.Exclude(csDestroyingHandle);
}

void TWinControl::RecreateWnd() {
  if (!FHandle) return;
  // Remember which control of this subtree has the focus.
  TWinControl* FocusedOne = FindControl(::GetFocus());
  if (FocusedOne && FocusedOne != this && !ContainsControl(FocusedOne)) FocusedOne = nullptr;
  DestroyHandle();
  CreateHandle();
  // A top-level window is made hidden and shown afterwards.
  if (FVisible && !FParent && !IsWindowVisible(FHandle)) ShowWindow(FHandle, SW_SHOW);
  if (FocusedOne && FocusedOne->CanFocus()) ::SetFocus(FocusedOne->GetHandle());
}

// ---------------------------------------------------------------------------------------
// Children

void TWinControl::InsertControl(TControl* AControl) {
  AControl->FParent = this;
  FControls.push_back(AControl);
  if (auto* W = dynamic_cast<TWinControl*>(AControl)) FTabList.push_back(W);
  AControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
  AControl->Perform(CM_PARENTCOLORCHANGED, 0, 0);
  if (auto* W = dynamic_cast<TWinControl*>(AControl); W && W->FParentCtl3D) W->ApplyCtl3D(FCtl3D);
  if (AControl->FParentShowHint) AControl->FShowHint = FShowHint;
  AControl->UpdateAnchorRules();
  if (auto* W = dynamic_cast<TWinControl*>(AControl)) {
    if (FHandle) W->CreateHandle();
  } else {
    AControl->Invalidate();
  }
  if (AControl->FAlign != alNone) Realign();
}

void TWinControl::RemoveControl(TControl* AControl) {
  auto It = std::find(FControls.begin(), FControls.end(), AControl);
  if (It == FControls.end()) return;
  if (auto* W = dynamic_cast<TWinControl*>(AControl)) {
    W->DestroyHandle();
    std::erase(FTabList, W);
  } else {
    AControl->Invalidate();
  }
  if (FCaptureControl == AControl) FCaptureControl = nullptr;
  if (FMouseControl == AControl) FMouseControl = nullptr;
  FControls.erase(std::find(FControls.begin(), FControls.end(), AControl));
  AControl->FParent = nullptr;
  if (AControl->FAlign != alNone && !FComponentState.Contains(csDestroying)) Realign();
}

bool TWinControl::ContainsControl(const TControl* Control) const {
  for (const TControl* C = Control; C; C = C->FParent)
    if (C->FParent == this) return true;
  return false;
}

TControl* TWinControl::ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls) const {
  for (size_t i = FControls.size(); i-- > 0;) {
    TControl* C = FControls[i];
    if (!AllowWinControls && dynamic_cast<TWinControl*>(C)) continue;
    if (!C->FVisible || (!C->FEnabled && !AllowDisabled)) continue;
    if (Pos.x >= C->FLeft && Pos.x < C->FLeft + C->FWidth && Pos.y >= C->FTop && Pos.y < C->FTop + C->FHeight) return C;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Alignment

void TWinControl::EnableAlign() {
  if (FAlignLevel > 0) --FAlignLevel;
  if (FAlignLevel == 0 && FControlState.Contains(csAlignmentNeeded)) Realign();
}

void TWinControl::Realign() {
  TRect R = GetClientRect();
  AlignControls(nullptr, R);
}

void TWinControl::AlignControls(TControl*, TRect& Rect) {
  if (FAlignLevel > 0) {
    FControlState.Include(csAlignmentNeeded);
    return;
  }
  FControlState.Exclude(csAlignmentNeeded);
  TScopedValue Realigning(FRealigning, true);
  AdjustClientRect(Rect);
  const TRect Client = GetClientRect();
  // Anchored controls first keep their distances to the right and bottom edges.
  for (TControl* C : FControls) {
    if (C->FAlign != alNone || !C->FAnchorOriginSet) continue;
    const int Dx = RectWidth(Client) - C->FAnchorOrigin.x;
    const int Dy = RectHeight(Client) - C->FAnchorOrigin.y;
    int L = C->FLeft, T = C->FTop, W = C->FWidth, H = C->FHeight;
    if (C->FAnchors.Contains(akRight)) {
      if (C->FAnchors.Contains(akLeft))
        W += Dx;
      else
        L += Dx;
    }
    if (C->FAnchors.Contains(akBottom)) {
      if (C->FAnchors.Contains(akTop))
        H += Dy;
      else
        T += Dy;
    }
    C->FAnchorOrigin = TPoint{RectWidth(Client), RectHeight(Client)};
    if (Dx || Dy) C->SetBounds(L, T, W, H);
  }
  for (TAlign Kind : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* C : FControls) {
      if (C->FAlign != Kind || !C->FVisible) continue;
      const int W = RectWidth(Rect), H = RectHeight(Rect);
      switch (Kind) {
        case alTop:
          C->SetBounds(Rect.left, Rect.top, W, C->FHeight);
          Rect.top += C->FHeight;
          break;
        case alBottom:
          C->SetBounds(Rect.left, Rect.bottom - C->FHeight, W, C->FHeight);
          Rect.bottom -= C->FHeight;
          break;
        case alLeft:
          C->SetBounds(Rect.left, Rect.top, C->FWidth, H);
          Rect.left += C->FWidth;
          break;
        case alRight:
          C->SetBounds(Rect.right - C->FWidth, Rect.top, C->FWidth, H);
          Rect.right -= C->FWidth;
          break;
        default: C->SetBounds(Rect.left, Rect.top, W, H); break;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// Bounds and visibility

TRect TWinControl::GetClientRect() const {
  if (FHandle) {
    RECT R{};
    ::GetClientRect(FHandle, &R);
    return R;
  }
  // No window yet: the frame its style will give (border, caption, edges) takes its
  // share of the bounds, so that setting ClientWidth/ClientHeight before the window
  // exists gives the client area asked for.
  TCreateParams Params;
  const_cast<TWinControl*>(this)->CreateParams(Params);
  RECT Frame{0, 0, 0, 0};
  AdjustWindowRectEx(&Frame, Params.Style, FALSE, Params.ExStyle);
  return Rect(0, 0, std::max<int32_t>(0, FWidth - (Frame.right - Frame.left)),
              std::max<int32_t>(0, FHeight - (Frame.bottom - Frame.top)));
}

TPoint TWinControl::GetClientOrigin() const {
  if (FHandle) {
    POINT P{0, 0};
    ::ClientToScreen(FHandle, &P);
    return P;
  }
  return TControl::GetClientOrigin();
}

void TWinControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (!FHandle) {
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    return;
  }
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateBounds();
}

void TWinControl::UpdateBounds() {
  if (!FHandle) return;
  RECT R{};
  GetWindowRect(FHandle, &R);
  HWND ParentWnd = FParent ? FParent->FHandle : nullptr;
  // A child window without a parent control (a document form in its frame's client).
  if (!FParent && (static_cast<DWORD>(GetWindowLong(FHandle, GWL_STYLE)) & WS_CHILD)) ParentWnd = ::GetParent(FHandle);
  if (ParentWnd) MapWindowPoints(nullptr, ParentWnd, reinterpret_cast<POINT*>(&R), 2);
  if (R.left == FLeft && R.top == FTop && RectWidth(R) == FWidth && RectHeight(R) == FHeight) return;
  const bool Resized = RectWidth(R) != FWidth || RectHeight(R) != FHeight;
  FLeft = R.left;
  FTop = R.top;
  FWidth = RectWidth(R);
  FHeight = RectHeight(R);
  UpdateAnchorRules();
  BoundsChanged(Resized);
  RequestAlign();
}

void TWinControl::BoundsChanged(bool Resized) {
  if (Resized) {
    Realign();
    Resize();
  }
}

void TWinControl::SetClientSize(int32_t W, int32_t H) { TControl::SetClientSize(W, H); }

void TWinControl::SetVisible(bool Value) {
  if (FVisible == Value) return;
  VisibleChanging();
  FVisible = Value;
  if (FHandle) {
    ShowWindow(FHandle, Value ? SW_SHOWNA : SW_HIDE);
  } else if (Value && (!FParent || FParent->FHandle)) {
    HandleNeeded();
  }
  Perform(CM_VISIBLECHANGED, Value, 0);
  NotifyHostDockSite(CM_VISIBLECHANGED, Value, 0);
  RequestAlign();
}

bool TWinControl::Showing() const { return FHandle && IsWindowVisible(FHandle); }

void TWinControl::Invalidate() {
  if (FHandle) InvalidateRect(FHandle, nullptr, !FControlStyle.Contains(csOpaque));
}

void TWinControl::Update() {
  if (FHandle) UpdateWindow(FHandle);
}

void TWinControl::Repaint() {
  if (!FHandle) return;
  RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TWinControl::ColorBrushChanged() {
  FBrush->SetColor(FColor);
  Invalidate();
}

// ---------------------------------------------------------------------------------------
// Focus and tab order

bool TWinControl::CanFocus() const {
  for (const TControl* C = this; C; C = C->FParent)
    if (!C->FVisible || !C->FEnabled) return false;
  return true;
}

bool TWinControl::Focused() const { return FHandle && ::GetFocus() == FHandle; }

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(SCannotFocus);
  if (TCustomForm* Form = ::GetParentForm(this); Form && Form != this) {
    Form->FocusControl(this);
    return;
  }
  ::SetFocus(GetHandle());
}

void TWinControl::SetTabStop(bool Value) {
  if (FTabStop == Value) return;
  FTabStop = Value;
  if (FHandle) {
    LONG Style = GetWindowLong(FHandle, GWL_STYLE);
    SetWindowLong(FHandle, GWL_STYLE,
                  Value ? (Style | static_cast<LONG>(WS_TABSTOP)) : (Style & ~static_cast<LONG>(WS_TABSTOP)));
  }
  Perform(CM_TABSTOPCHANGED, 0, 0);
}

int32_t TWinControl::GetTabOrder() const {
  if (!FParent) return -1;
  auto& L = FParent->FTabList;
  auto It = std::find(L.begin(), L.end(), this);
  return It == L.end() ? -1 : static_cast<int32_t>(It - L.begin());
}

void TWinControl::SetTabOrder(int32_t Value) {
  if (!FParent) return;
  auto& L = FParent->FTabList;
  auto It = std::find(L.begin(), L.end(), this);
  if (It == L.end()) return;
  L.erase(It);
  const size_t Pos = Value < 0 ? L.size() : std::min(static_cast<size_t>(Value), L.size());
  L.insert(L.begin() + static_cast<std::ptrdiff_t>(Pos), this);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) const {
  for (TWinControl* C : FTabList) {
    List.push_back(C);
    C->GetTabOrderList(List);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                          bool CheckParent) const {
  std::vector<TWinControl*> List;
  GetTabOrderList(List);
  if (List.empty()) return nullptr;
  const int N = static_cast<int>(List.size());
  auto It = std::find(List.begin(), List.end(), CurControl);
  int Start = It == List.end() ? (GoForward ? -1 : N) : static_cast<int>(It - List.begin());
  for (int Step = 1; Step <= N; ++Step) {
    int I = GoForward ? Start + Step : Start - Step;
    I = ((I % N) + N) % N;
    TWinControl* C = List[static_cast<size_t>(I)];
    if (C == CurControl) continue;
    if (!C->CanFocus()) continue;
    if (CheckTabStop && !C->FTabStop) continue;
    if (CheckParent && C->FParent != this) continue;
    return C;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  if (TWinControl* C = FindNextControl(CurControl, GoForward, CheckTabStop, false)) C->SetFocus();
}

void TWinControl::DoEnter() { OnEnter(this); }
void TWinControl::DoExit() { OnExit(this); }

void TWinControl::WMSetFocus(TMessage& Message) {
  DefaultHandler(Message);
  ApplyImeMode();
  if (TCustomForm* Form = ::GetParentForm(this); Form && Form != this) {
    Form->SetFocusedControl(this);
  } else if (gFocusSink) {
    gFocusSink(this);
  }
}

void TWinControl::WMKillFocus(TMessage& Message) { DefaultHandler(Message); }

void TWinControl::SetCtl3D(bool Value) {
  FParentCtl3D = false;
  ApplyCtl3D(Value);
}

void TWinControl::SetParentCtl3D(bool Value) {
  FParentCtl3D = Value;
  if (Value && FParent) ApplyCtl3D(FParent->FCtl3D);
}

void TWinControl::ApplyCtl3D(bool Value) {
  if (FCtl3D == Value) return;
  FCtl3D = Value;
  Ctl3DChanged();
  for (TControl* C : FControls)
    if (auto* W = dynamic_cast<TWinControl*>(C); W && W->FParentCtl3D) W->ApplyCtl3D(Value);
}

void TWinControl::SetImeMode(TImeMode Value) {
  if (FImeMode == Value) return;
  FImeMode = Value;
  if (FHandle && ::GetFocus() == FHandle) ApplyImeMode();
}

void TWinControl::ApplyImeMode() {
  if (!FHandle) return;
  if (FImeMode == imDisable) {
    if (HIMC Had = ImmAssociateContext(FHandle, nullptr)) FTakenImc = Had;
    return;
  }
  if (FTakenImc) {
    ImmAssociateContext(FHandle, FTakenImc);
    FTakenImc = nullptr;
  }
  if (FImeMode == imDontCare) return;
  HIMC Imc = ImmGetContext(FHandle);
  if (!Imc) return;
  ImmSetOpenStatus(Imc, FImeMode == imClose ? FALSE : TRUE);
  ImmReleaseContext(FHandle, Imc);
}

// ---------------------------------------------------------------------------------------
// Keyboard

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift) { OnKeyDown(this, Key, Shift); }
void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift) { OnKeyUp(this, Key, Shift); }
void TWinControl::KeyPress(char& Key) { OnKeyPress(this, Key); }

bool TWinControl::DoKeyDown(TMessage& Message) {
  TCustomForm* Form = ::GetParentForm(this);
  if (Form && Form != this && Form->PreviewKeys() && Form->DoKeyDown(Message)) return true;
  uint16_t Key = static_cast<uint16_t>(Message.WParam);
  KeyDown(Key, KeyDataToShiftState(Message.LParam));
  if (Key == 0) return true;
  Message.WParam = Key;
  return false;
}

bool TWinControl::DoKeyUp(TMessage& Message) {
  TCustomForm* Form = ::GetParentForm(this);
  if (Form && Form != this && Form->PreviewKeys() && Form->DoKeyUp(Message)) return true;
  uint16_t Key = static_cast<uint16_t>(Message.WParam);
  KeyUp(Key, KeyDataToShiftState(Message.LParam));
  if (Key == 0) return true;
  Message.WParam = Key;
  return false;
}

bool TWinControl::DoKeyPress(TMessage& Message) {
  TCustomForm* Form = ::GetParentForm(this);
  if (Form && Form != this && Form->PreviewKeys() && Form->DoKeyPress(Message)) return true;
  char Key = static_cast<char>(Message.WParam);
  KeyPress(Key);
  if (Key == 0) return true;
  Message.WParam = static_cast<uint8_t>(Key);
  return false;
}

namespace {
// A key the form took (a shortcut, Tab to the next control, Return for the default button)
// was already translated: its character waits first in the queue for this window and would
// reach the control as typed (a beep from a number box after each Tab, a control
// character in an edit). The character a key-down makes carries its key data.
void DropTranslatedCharacter(HWND Window, const TMessage& KeyDown) {
  for (UINT Kind : {WM_CHAR, WM_SYSCHAR}) {
    MSG M{};
    if (PeekMessage(&M, Window, Kind, Kind, PM_NOREMOVE | PM_NOYIELD) && M.lParam == KeyDown.LParam)
      PeekMessage(&M, Window, Kind, Kind, PM_REMOVE | PM_NOYIELD);
  }
}
}  // namespace

void TWinControl::WMKeyDown(TMessage& Message) {
  const auto Key = static_cast<UINT>(Message.WParam);
  const HWND Window = FHandle;
  if (TCustomForm* Form = ::GetParentForm(this);
      Form && Form->IsShortCut(static_cast<uint16_t>(Key), KeyDataToShiftState(Message.LParam))) {
    DropTranslatedCharacter(Window, Message);
    return;
  }
  if (Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN) {
    LRESULT Want = 0;
    bool Special = true;
    switch (Key) {
      case VK_TAB: Want = DLGC_WANTTAB | DLGC_WANTALLKEYS; break;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN: Want = DLGC_WANTARROWS | DLGC_WANTALLKEYS; break;
      case VK_RETURN:
      case VK_ESCAPE:
      case VK_EXECUTE:
      case VK_CANCEL: Want = DLGC_WANTALLKEYS; break;
      default: Special = false;
    }
    if (Special && !(Perform(WM_GETDLGCODE, 0, 0) & Want)) {
      if (TCustomForm* Form = ::GetParentForm(this)) {
        if (Form->Perform(CM_DIALOGKEY, Key, Message.LParam) != 0) {
          DropTranslatedCharacter(Window, Message);
          return;
        }
      }
    }
  }
  if (!DoKeyDown(Message)) DefaultHandler(Message);
}

// ---------------------------------------------------------------------------------------
// Painting and messages

void TWinControl::PaintWindow(HDC) {}

void TWinControl::PaintControls(HDC DC, TControl* First) {
  bool Started = First == nullptr;
  for (TControl* C : FControls) {
    if (!Started) {
      Started = C == First;
      if (!Started) continue;
    }
    if (dynamic_cast<TWinControl*>(C) || !C->FVisible) continue;
    const int Saved = SaveDC(DC);
    POINT Org{};
    GetViewportOrgEx(DC, &Org);
    SetViewportOrgEx(DC, Org.x + C->FLeft, Org.y + C->FTop, nullptr);
    IntersectClipRect(DC, 0, 0, C->FWidth, C->FHeight);
    C->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    RestoreDC(DC, Saved);
  }
}

void TWinControl::PaintHandler(TMessage& Message) {
  PAINTSTRUCT Ps{};
  HDC DC = reinterpret_cast<HDC>(Message.WParam);
  const bool Own = DC == nullptr;
  if (Own) DC = BeginPaint(FHandle, &Ps);
  if (FDoubleBuffered && Own) {
    // Paint the part that needs it into a bitmap, then copy that in one piece: a tall
    // window that uncovers a strip paints the strip, not its whole client area.
    const RECT& R = Ps.rcPaint;
    const int W = std::max(1, static_cast<int>(R.right - R.left)), H = std::max(1, static_cast<int>(R.bottom - R.top));
    HDC MemDC = CreateCompatibleDC(DC);
    HBITMAP Bmp = CreateCompatibleBitmap(DC, W, H);
    HGDIOBJ OldBmp = SelectObject(MemDC, Bmp);
    SetViewportOrgEx(MemDC, -R.left, -R.top, nullptr);  // client coordinates go on working
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(MemDC), reinterpret_cast<LPARAM>(MemDC));
    PaintWindow(MemDC);
    PaintControls(MemDC, nullptr);
    SetViewportOrgEx(MemDC, 0, 0, nullptr);
    BitBlt(DC, R.left, R.top, W, H, MemDC, 0, 0, SRCCOPY);
    SelectObject(MemDC, OldBmp);
    DeleteObject(Bmp);
    DeleteDC(MemDC);
  } else {
    PaintWindow(DC);
    PaintControls(DC, nullptr);
  }
  if (Own) EndPaint(FHandle, &Ps);
}

void TWinControl::PaintTo(HDC DC, int32_t X, int32_t Y) {
  const int Saved = SaveDC(DC);
  POINT Org{};
  GetViewportOrgEx(DC, &Org);
  SetViewportOrgEx(DC, Org.x + X, Org.y + Y, nullptr);
  IntersectClipRect(DC, 0, 0, FWidth, FHeight);
  Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
  Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
  for (TWinControl* C : FTabList)
    if (C->FVisible) C->PaintTo(DC, C->FLeft, C->FTop);
  RestoreDC(DC, Saved);
}

void TWinControl::WMEraseBkgnd(TMessage& Message) {
  HDC DC = reinterpret_cast<HDC>(Message.WParam);
  const TRect R = GetClientRect();
  FillRect(DC, &R, FBrush->GetHandle());
  Message.Result = 1;
}

void TWinControl::WMSetCursor(TMessage& Message) {
  if (LOWORD(static_cast<DWORD_PTR>(Message.LParam)) == HTCLIENT && reinterpret_cast<HWND>(Message.WParam) == FHandle) {
    TCursor Cur = Screen ? Screen->GetCursor() : crDefault;
    if (Cur == crDefault) {
      POINT P{};
      GetCursorPos(&P);
      ::ScreenToClient(FHandle, &P);
      TControl* C = ControlAtPos(P, false);
      Cur = C && C->FCursor != crDefault ? C->FCursor : FCursor;
    }
    if (Cur != crDefault) {
      ::SetCursor(Screen ? Screen->GetCursors(Cur) : CursorHandle(Cur));
      Message.Result = 1;
      return;
    }
  }
  DefaultHandler(Message);
}

bool TWinControl::IsControlMouseMsg(TMessage& Message) {
  if (Message.Msg == WM_MOUSEWHEEL) return false;
  TControl* C = nullptr;
  const TPoint P{MsgX(Message.LParam), MsgY(Message.LParam)};
  if (FCaptureControl && ::GetCapture() == FHandle)
    C = FCaptureControl;
  else
    C = ControlAtPos(P, false);
  if (Message.Msg == WM_MOUSEMOVE && C != FMouseControl) {
    if (FMouseControl) FMouseControl->Perform(CM_MOUSELEAVE, 0, 0);
    FMouseControl = C;
    if (C) C->Perform(CM_MOUSEENTER, 0, 0);
  }
  if (!C) return false;
  Message.Result = C->Perform(Message.Msg, Message.WParam, PointToLParam(P.x - C->FLeft, P.y - C->FTop));
  return true;
}

// Context menus seen on this thread (a right button release asks for one when the window
// system did not).
static thread_local unsigned gContextMenus = 0;

// A press of a mouse button on Sender: the focused control of each form Sender stands
// on hears of it first (CM_CANCELMODE, Sender in LParam), so that what it keeps open for
// the mouse (a drop-down list, a tracked button) ends, as the window system tells the
// focused window when a press lands elsewhere.
static void SendCancelMode(TControl* Sender) {
  for (TControl* C = Sender; C; C = C->GetParent()) {
    auto* Form = dynamic_cast<TCustomForm*>(C);
    if (!Form || !Form->GetActive()) continue;
    TWinControl* Focused = Form->GetActiveControl();
    if (Focused && Focused != Sender) Focused->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Sender));
  }
}

void TWinControl::WndProc(TMessage& Message) {
  if (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_RBUTTONDOWN || Message.Msg == WM_MBUTTONDOWN)
    if (TCustomForm* Form = ::GetParentForm(this)) Form->MouseActivate();
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: SendCancelMode(this); break;
    default: break;
  }
  if (Message.Msg == WM_MOUSEMOVE && FHandle && !FMouseInside) {
    // The mouse came in: watch for it leaving.
    FMouseInside = true;
    TRACKMOUSEEVENT Tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, FHandle, 0};
    TrackMouseEvent(&Tme);
    Perform(CM_MOUSEENTER, 0, 0);
  } else if (Message.Msg == WM_MOUSELEAVE) {
    FMouseInside = false;
    if (FMouseControl) {
      FMouseControl->Perform(CM_MOUSELEAVE, 0, 0);
      FMouseControl = nullptr;
    }
    Perform(CM_MOUSELEAVE, 0, 0);
    return;
  }
  if (Message.Msg == WM_RBUTTONUP && FHandle) {
    const unsigned Before = gContextMenus;
    const LPARAM Pos = Message.LParam;
    HWND Wnd = FHandle;
    if (!IsControlMouseMsg(Message)) TControl::WndProc(Message);
    if (gContextMenus == Before && IsWindow(Wnd)) {
      POINT P{GET_X_LPARAM(Pos), static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(Pos)))};
      ::ClientToScreen(Wnd, &P);
      SendMessage(Wnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Wnd),
                  MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(P.x)), static_cast<WORD>(static_cast<SHORT>(P.y))));
    }
    return;
  }
  if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST && FHandle && IsControlMouseMsg(Message)) return;
  TControl::WndProc(Message);
}

void TWinControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DOCKCLIENT: DefaultDockClient(Message); return;
    case CM_UNDOCKCLIENT: DefaultUnDockClient(Message); return;
    case WM_PAINT:
      if (FHandle || Message.WParam) PaintHandler(Message);
      return;
    case WM_ERASEBKGND: WMEraseBkgnd(Message); return;
    case WM_SETFOCUS: WMSetFocus(Message); return;
    case WM_KILLFOCUS: WMKillFocus(Message); return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: WMKeyDown(Message); return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (!DoKeyUp(Message)) DefaultHandler(Message);
      return;
    case WM_CHAR:
      if (!DoKeyPress(Message)) DefaultHandler(Message);
      return;
    case WM_SYSCHAR:
      // Alt and a letter: a control of the form whose caption marks that letter (a button,
      // a check box, a label's control, a tab) takes it before the menu does.
      if (TCustomForm* Form = ::GetParentForm(this);
          Form && Form->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam)) {
        Message.Result = 0;
        return;
      }
      DefaultHandler(Message);
      return;
    case WM_GETDLGCODE:
      DefaultHandler(Message);
      Message.Result |= DialogCode();
      return;
    case WM_SETCURSOR: WMSetCursor(Message); return;
    case WM_WINDOWPOSCHANGED:
      DefaultHandler(Message);
      UpdateBounds();
      return;
    case WM_CAPTURECHANGED:
      FCaptureControl = nullptr;
      DefaultHandler(Message);
      return;
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_COMMAND:
      // A child window's notification goes back to the child's control.
      if (TWinControl* C = FindControl(reinterpret_cast<HWND>(Message.LParam)); C && C != this) {
        Message.Result = C->Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam);
        return;
      }
      DefaultHandler(Message);
      return;
    case WM_NOTIFY:
      // The record starts with the window it comes from (NMHDR): back to its control.
      if (Message.LParam) {
        if (TWinControl* C = FindControl(*reinterpret_cast<const HWND*>(Message.LParam)); C && C != this) {
          Message.Result = C->Perform(CN_NOTIFY, Message.WParam, Message.LParam);
          return;
        }
      }
      DefaultHandler(Message);
      return;
    case WM_CONTEXTMENU: {
      ++gContextMenus;
      // The popup menu of the graphic child under the mouse, else this control's; else
      // the parent gets its turn.
      TPoint P{GET_X_LPARAM(Message.LParam), static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(Message.LParam)))};
      const bool FromKeyboard = P.x == -1 && P.y == -1;
      TControl* Target = this;
      if (FromKeyboard) {
        P = ClientToScreen(TPoint{FWidth / 2, FHeight / 2});
      } else if (TControl* C = ControlAtPos(ScreenToClient(P), false); C && C->FPopupMenu) {
        Target = C;
      }
      if (Target->ContextPopupHandled(Message.LParam)) {
        Message.Result = 1;
        return;
      }
      auto* Menu = dynamic_cast<TPopupMenu*>(Target->FPopupMenu);
      if (Menu && Menu->GetAutoPopup()) {
        Menu->SetPopupComponent(Target);
        Target->FreeNotification(Menu);
        Menu->Popup(P.x, P.y);
        Message.Result = 1;
        return;
      }
      DefaultHandler(Message);
      return;
    }
    case WM_SETTEXT: {
      // Copied first: the text may be this control's own, which a handler below can
      // replace (a hyperlink editor styles its text as it changes).
      const bool HasText = Message.LParam != 0;
      std::string Text = HasText ? reinterpret_cast<const char*>(Message.LParam) : "";
      DefaultHandler(Message);
      if (HasText) FText = std::move(Text);
      return;
    }
    case CM_TEXTCHANGED:
      if (FHandle) SetWindowText(FHandle, FText.c_str());
      Invalidate();
      return;
    case CM_ENABLEDCHANGED:
      if (FHandle) EnableWindow(FHandle, FEnabled);
      Invalidate();
      return;
    case CM_COLORCHANGED:
      ColorBrushChanged();
      for (TControl* C : FControls) C->Perform(CM_PARENTCOLORCHANGED, 0, 0);
      return;
    case CM_FONTCHANGED:
      Invalidate();
      for (TControl* C : FControls) C->Perform(CM_PARENTFONTCHANGED, 0, 0);
      return;
    case CM_DIALOGCHAR:
    case CM_DIALOGKEY:
      // The first shown, enabled child that answers takes it: a hotkey letter, or Return and
      // Escape for children with a default or cancel behaviour.
      for (TControl* C : FControls) {
        if (!C->FVisible || !C->FEnabled) continue;
        if (LRESULT R = C->Perform(Message.Msg, Message.WParam, Message.LParam)) {
          Message.Result = R;
          return;
        }
      }
      return;
    default: TControl::Dispatch(Message);
  }
}

void TWinControl::DefaultHandler(TMessage& Message) {
  if (FHandle)
    Message.Result =
        CallWindowProc(FDefWndProc ? FDefWndProc : DefWindowProc, FHandle, Message.Msg, Message.WParam, Message.LParam);
}

// ---------------------------------------------------------------------------------------
// TCustomControl and TGraphicControl

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>()) {
  FCanvas->SetControl(this);
}

TCustomControl::~TCustomControl() { FCanvas->FreeHandle(); }

namespace {
// The canvas draws on a device context it does not own for the scope: locked, then let
// go of the context and unlocked, also when Paint raises.
class TCanvasOnDC {
 public:
  TCanvasOnDC(TCanvas* Canvas, HDC DC) : FLock(Canvas), FCanvas(Canvas) { FCanvas->SetHandle(DC); }
  ~TCanvasOnDC() { FCanvas->SetHandle(nullptr); }
  TCanvasOnDC(const TCanvasOnDC&) = delete;
  TCanvasOnDC& operator=(const TCanvasOnDC&) = delete;

 private:
  TLockScope<TCanvas> FLock;
  TCanvas* FCanvas;
};
}  // namespace

void TCustomControl::PaintWindow(HDC DC) {
  FCanvas->FreeHandle();
  TCanvasOnDC OnDC(FCanvas.get(), DC);
  Paint();
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), FCanvas(std::make_unique<TControlCanvas>()) {
  FCanvas->SetControl(this);
}

TGraphicControl::~TGraphicControl() { FCanvas->FreeHandle(); }

void TGraphicControl::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_PAINT && Message.WParam) {
    FCanvas->FreeHandle();
    TCanvasOnDC OnDC(FCanvas.get(), reinterpret_cast<HDC>(Message.WParam));
    Paint();
    return;
  }
  TControl::Dispatch(Message);
}
