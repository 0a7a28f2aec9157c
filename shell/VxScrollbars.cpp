// The owner-drawn vertical scroll bar (see VxScrollbars.h).
#include "shell/VxScrollbars.h"

#include <algorithm>
#include <cmath>

#include "treeview/ThemeSrv.h"

// Implements a vertical scroll bar that works out its own geometry, paints itself and follows the
// mouse with the help of three timers. Messages enter through Dispatch, which hands clicks to
// Press, moves to HotTrack and timer ticks to RepeatTick or HoverTick. These change FScrollState
// through SetState, which repaints just the parts concerned, and pass scroll actions to Report;
// when no owner window takes an action, the bar sets its position itself. Painting and hit testing
// use the same rectangle methods, so what is drawn and what reacts agree. The colours object calls
// back into the bar to rebuild the track's brush.
KLV_CLASS_IMPL(TScrollBarColors)
KLV_CLASS_IMPL(TCustomOwnerDrawScrollbar)
KLV_CLASS_IMPL(TOwnerDrawScrollbar)

namespace {

// Theme parts and states of the class "scrollbar".
constexpr int SBP_ARROWBTN = 1, SBP_THUMBBTNVERT = 3, SBP_UPPERTRACKVERT = 6, SBP_LOWERTRACKVERT = 7,
              SBP_GRIPPERVERT = 9;
constexpr int kStateNormal = 1, kStateHot = 2, kStatePressed = 3, kStateDisabled = 4;

// The right and bottom edges are outside, so adjoining parts such as a button and the track never
// both claim a pixel.
bool Inside(const TRect& R, TPoint P) { return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom; }
bool Empty(const TRect& R) { return R.right <= R.left || R.bottom <= R.top; }

// Rounds to the nearest integer, halves to the even neighbour, as the bar's geometry is
// defined (the default rounding mode).
int32_t RoundEven(float V) { return static_cast<int32_t>(std::nearbyint(V)); }

}  // namespace

// ---------------------------------------------------------------------------------------
// TScrollBarColors

void TScrollBarColors::Assign(TPersistent* Source) {
  // The fields are copied directly instead of through the setters, so the pattern is rebuilt once
  // and not for each colour. FOwner stays as it is.
  if (auto* Src = dynamic_cast<TScrollBarColors*>(Source)) {
    FThumbButton = Src->FThumbButton;
    FBackground = Src->FBackground;
    FBackgroundBlend = Src->FBackgroundBlend;
    FPageScrollHot = Src->FPageScrollHot;
    PatternChanged();
    return;
  }
  TPersistent::Assign(Source);
}

void TScrollBarColors::SetThumbButton(TColor Value) {
  if (FThumbButton == Value) return;
  FThumbButton = Value;
  // The thumb colour is not part of the pattern, but this call also brings the repaint.
  PatternChanged();
}

void TScrollBarColors::SetBackground(TColor Value) {
  if (FBackground == Value) return;
  FBackground = Value;
  PatternChanged();
}

void TScrollBarColors::SetBackgroundBlend(TColor Value) {
  if (FBackgroundBlend == Value) return;
  FBackgroundBlend = Value;
  PatternChanged();
}

void TScrollBarColors::PatternChanged() {
  // Without an owning bar the object merely stores colours. With one, the brush can be rebuilt
  // before a window exists, while repainting needs the window.
  if (!FOwner) return;
  FOwner->RebuildPattern();
  if (FOwner->HandleAllocated()) FOwner->Invalidate();
}

// ---------------------------------------------------------------------------------------
// TCustomOwnerDrawScrollbar: properties and geometry

TCustomOwnerDrawScrollbar::TCustomOwnerDrawScrollbar(TComponent* AOwner)
    : TCustomControl(AOwner), FColors(std::make_unique<TScrollBarColors>(this)) {
  SetBounds(0, 0, GetSystemMetrics(SM_CXVSCROLL), 200);
  SetColor(clScrollBar);
  SetTabStop(false);
}

TCustomOwnerDrawScrollbar::~TCustomOwnerDrawScrollbar() {
  CloseTheme();
  // The brush was made from the bitmap, so it goes first.
  if (FPatternBrush) DeleteObject(FPatternBrush);
  if (FPatternBitmap) DeleteObject(FPatternBitmap);
}

void TCustomOwnerDrawScrollbar::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  if (!ComponentState().Contains(csReading)) AWidth = GetSystemMetrics(SM_CXVSCROLL);
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TCustomOwnerDrawScrollbar::SetFlat(bool Value) {
  if (FFlat == Value) return;
  FFlat = Value;
  if (HandleAllocated()) Invalidate();
}

// Keeps FMin below FMax by adjusting the value being set and not the other one: with Min 0,
// setting 0 stores 1. The page size and position are left as they were.
void TCustomOwnerDrawScrollbar::SetMax(int32_t Value) {
  FMax = Value;
  if (FMin >= FMax) FMax = FMin + 1;
}

// The order of calls matters when a range moves up: from 0..100 to 200..300, setting Min first
// stores 99, so Max has to be set before it.
void TCustomOwnerDrawScrollbar::SetMin(int32_t Value) {
  FMin = Value;
  if (FMin >= FMax) FMin = FMax - 1;
}

void TCustomOwnerDrawScrollbar::SetPageSize(int32_t Value) {
  // The limit is the range at the time of the call, so Min and Max come first: a page of 50 set
  // while the range is 0..10 is stored as 10.
  FPageSize = std::min(Value, FMax - FMin);
  if (FPageSize <= 0) FPageSize = 1;
}

// Reports nothing, so an owner that answers WM_VSCROLL by calling this starts no loop. The whole
// track is invalidated because both page areas change with the thumb, and UpdateWindow paints at
// once so that the thumb keeps up with a drag.
void TCustomOwnerDrawScrollbar::SetPosition(int32_t Value) {
  if (Value == FPosition) return;
  FPosition = std::clamp(Value, FMin, HighestPosition());
  if (!HandleAllocated()) return;
  const TRect R = TrackRect();
  InvalidateRect(GetHandle(), &R, TRUE);
  UpdateWindow(GetHandle());
}

void TCustomOwnerDrawScrollbar::SetOptions(TScrollOptions Value) {
  if (FOptions == Value) return;
  FOptions = Value;
  if (HandleAllocated()) Invalidate();
}

void TCustomOwnerDrawScrollbar::SetOwnerWindow(TWinControl* Value) {
  if (FOwnerWindow == Value) return;
  // The old owner window's notification is withdrawn before the new one is requested; it is what
  // lets Notification clear the pointer when the control is destroyed.
  if (FOwnerWindow) FOwnerWindow->RemoveFreeNotification(this);
  FOwnerWindow = Value;
  if (FOwnerWindow) FOwnerWindow->FreeNotification(this);
}

void TCustomOwnerDrawScrollbar::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // Otherwise Report would go on using a control that no longer exists.
  if (Operation == opRemove && AComponent == FOwnerWindow) FOwnerWindow = nullptr;
}

// A page larger than what the range leaves after Min would put the highest position
// below the first one; the bar then has one position only.
int32_t TCustomOwnerDrawScrollbar::HighestPosition() const { return std::max(FMin, FMax - FPageSize); }

int32_t TCustomOwnerDrawScrollbar::ButtonHeight() const {
  const int32_t B = GetSystemMetrics(SM_CYVSCROLL);
  const int32_t H = RectHeight(GetClientRect());
  // On a bar too short for two full buttons they share the height: with a system height of 17 and
  // a client height of 30 each gets 15, and TrackLength is 0.
  return 2 * B < H ? B : H / 2;
}

int32_t TCustomOwnerDrawScrollbar::TrackLength() const {
  const int32_t B = GetSystemMetrics(SM_CYVSCROLL);
  const int32_t H = RectHeight(GetClientRect());
  return 2 * B < H ? H - 2 * B : 0;
}

int32_t TCustomOwnerDrawScrollbar::ThumbLength() const {
  const int32_t Track = TrackLength();
  // The thumb takes the page's share of the track: a track of 166, a range of 100 and a page of 25
  // give 41.5, rounded to 42. It is at least half the system thumb height, and 0 when even that
  // does not fit, which leaves it neither painted nor clickable.
  const float Ratio = static_cast<float>(FPageSize) / static_cast<float>(std::max(1, FMax - FMin));
  int32_t L = RoundEven(static_cast<float>(Track) * Ratio);
  L = std::max(L, GetSystemMetrics(SM_CYVTHUMB) / 2);
  return L > Track ? 0 : L;
}

TRect TCustomOwnerDrawScrollbar::UpButtonRect() const {
  const TRect C = GetClientRect();
  return TRect{C.left, C.top, C.left + GetSystemMetrics(SM_CXVSCROLL), C.top + ButtonHeight()};
}

TRect TCustomOwnerDrawScrollbar::DownButtonRect() const {
  const TRect C = GetClientRect();
  return TRect{C.left, C.bottom - ButtonHeight(), C.left + GetSystemMetrics(SM_CXVSCROLL), C.bottom};
}

TRect TCustomOwnerDrawScrollbar::TrackRect() const {
  TRect C = GetClientRect();
  const int32_t B = ButtonHeight();
  C.top += B;
  C.bottom -= B;
  if (C.bottom < C.top) C.bottom = C.top;
  return C;
}

// Positions count from Min; an empty range (one position) keeps the thumb at the top.
TRect TCustomOwnerDrawScrollbar::ThumbRect() const {
  const TRect Track = TrackRect();
  const int32_t L = ThumbLength();
  const int32_t Highest = HighestPosition();
  // SetMin, SetMax and SetPageSize do not touch FPosition, so it can lie outside the current
  // range; the thumb is drawn at the nearest end.
  const int32_t Pos = std::clamp(FPosition, FMin, Highest);
  int32_t Centre;
  if (Pos == FMin)
    Centre = Track.top + L / 2;
  else if (Pos == Highest)
    Centre = Track.bottom - L / 2;
  else {
    const int32_t T = Track.top + L / 2;
    // H is the distance the thumb's centre can travel. With a track of 100, a thumb of 20 and 40
    // steps, H is 80, so position 10 above Min puts the centre 10 + 20 = 30 below the track's top.
    const int32_t H = RectHeight(Track) - 2 * (L / 2);
    // Highest is greater than FMin here, since Pos lies strictly between them, so the division is
    // by a positive number.
    const float Ratio = static_cast<float>(H) / static_cast<float>(Highest - FMin);
    Centre = T + RoundEven(static_cast<float>(Pos - FMin) * Ratio);
  }
  // An odd length centred at the last position would reach one pixel into the button.
  const int32_t Top = std::max(Track.top, std::min(Centre - L / 2, Track.bottom - L));
  return TRect{Track.left, Top, Track.right, Top + L};
}

TRect TCustomOwnerDrawScrollbar::PageUpRect() const {
  const TRect Track = TrackRect();
  // With an empty thumb the two page areas meet at its place, so together they still cover the
  // track.
  return TRect{Track.left, Track.top, Track.right, std::max(Track.top, ThumbRect().top)};
}

TRect TCustomOwnerDrawScrollbar::PageDownRect() const {
  const TRect Track = TrackRect();
  return TRect{Track.left, std::min(Track.bottom, ThumbRect().bottom), Track.right, Track.bottom};
}

TRect TCustomOwnerDrawScrollbar::BackgroundRect() const {
  TRect C = GetClientRect();
  const int32_t W = GetSystemMetrics(SM_CXVSCROLL);
  C.top += W;
  C.bottom -= W;
  return C;
}

// A track no longer than the thumb leaves no room to drag in: the thumb stays at Min.
int32_t TCustomOwnerDrawScrollbar::PositionFromY(int32_t Y) const {
  // The inverse of ThumbRect with the same T and H, taking Y as the thumb's centre: in a track of
  // 100 with a thumb of 20 and 40 steps, a point 30 below the top gives (30 - 10) * 40 / 80 = 10
  // above Min.
  const TRect Track = TrackRect();
  const int32_t L = ThumbLength();
  const int32_t T = Track.top + L / 2;
  const int32_t H = RectHeight(Track) - 2 * (L / 2);
  const int32_t Highest = HighestPosition();
  if (H <= 0) return FMin;
  if (Y < T) return FMin;
  if (Y > T + H) return Highest;
  const float Ratio = static_cast<float>(Highest - FMin) / static_cast<float>(H);
  return FMin + RoundEven(static_cast<float>(Y - T) * Ratio);
}

// ---------------------------------------------------------------------------------------
// Window, timers and messages

void TCustomOwnerDrawScrollbar::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style &= ~WS_TABSTOP;
}

void TCustomOwnerDrawScrollbar::CreateWindowDone() {
  TCustomControl::CreateWindowDone();
  RebuildPattern();
  // Sending the message to itself runs ThemeChanged, which opens the theme for the window just
  // created.
  SendMessage(FHandle, WM_THEMECHANGED, 0, 0);
}

void TCustomOwnerDrawScrollbar::DestroyWnd() {
  // Timers and theme data belong to the window handle, so they go before the base class destroys
  // it. Stopping the hover timer also resets FHoverRunning, so a recreated window can start it
  // again.
  for (UINT_PTR Id : {kScrollHoverTimer, kScrollRepeatTimer, kScrollDelayTimer}) StopTimer(Id);
  CloseTheme();
  FScrollState.Exclude(ssThemed);
  TCustomControl::DestroyWnd();
}

void TCustomOwnerDrawScrollbar::StopTimer(UINT_PTR Id) {
  if (Id == kScrollHoverTimer) FHoverRunning = false;
  if (HandleAllocated()) KillTimer(FHandle, Id);
}

void TCustomOwnerDrawScrollbar::RebuildPattern() {
  if (FPatternBrush) DeleteObject(FPatternBrush);
  if (FPatternBitmap) DeleteObject(FPatternBitmap);
  const COLORREF Odd = ColorToRGB(FColors->GetBackground()), Even = ColorToRGB(FColors->GetBackgroundBlend());
  uint32_t Bits[64];
  for (int Y = 0; Y < 8; ++Y)
    for (int X = 0; X < 8; ++X) {
      // A checkerboard: pixel (0, 0) has an even sum and takes the blend colour, its neighbours
      // the background.
      const COLORREF C = (X + Y) % 2 ? Odd : Even;
      // A COLORREF has red in its low byte, the 32-bit bitmap has blue there, so red 0x0000FF has
      // to become 0xFF0000.
      Bits[Y * 8 + X] =
          (static_cast<uint32_t>(GetRValue(C)) << 16) | (static_cast<uint32_t>(GetGValue(C)) << 8) | GetBValue(C);
    }
  FPatternBitmap = CreateBitmap(8, 8, 1, 32, Bits);
  FPatternBrush = CreatePatternBrush(FPatternBitmap);
}

void TCustomOwnerDrawScrollbar::CloseTheme() {
  if (FTheme) CloseThemeData(FTheme);
  FTheme = nullptr;
}

void TCustomOwnerDrawScrollbar::ThemeChanged() {
  CloseTheme();
  // The theme is opened even when soThemeAware is off, so switching that option needs no more than
  // a repaint. ssThemed then records whether opening succeeded.
  if (ThemesEnabled() && HandleAllocated()) FTheme = OpenThemeData(FHandle, u"scrollbar");
  if (FTheme)
    FScrollState.Include(ssThemed);
  else
    FScrollState.Exclude(ssThemed);
  if (HandleAllocated()) Invalidate();
}

bool TCustomOwnerDrawScrollbar::Report(WORD Code, int32_t Pos) {
  if (!FOwnerWindow) return false;
  HWND Owner = FOwnerWindow->GetHandle();
  // The LParam is the pointer to this object, not a window handle as in a standard WM_VSCROLL. The
  // position travels in 16 bits, so 70000 arrives as 4464. The handler may clear FOwnerWindow,
  // hence the second test before the end message.
  SendMessage(Owner, WM_VSCROLL, MAKELONG(Code, static_cast<WORD>(Pos)), reinterpret_cast<LPARAM>(this));
  // One end of scrolling per action: an end reported by itself is not followed by a second.
  if (Code != SB_THUMBTRACK && Code != SB_ENDSCROLL && FOwnerWindow)
    SendMessage(Owner, WM_VSCROLL, MAKELONG(SB_ENDSCROLL, static_cast<WORD>(Pos)), reinterpret_cast<LPARAM>(this));
  return true;
}

void TCustomOwnerDrawScrollbar::SetState(TScrollStates Value) {
  const TScrollStates Old = FScrollState;
  if (Old == Value) return;
  FScrollState = Value;
  if (!HandleAllocated()) return;
  // Compares the pressed and hot bits of a part between the old and the new state. Changes of
  // ssMouseDown or ssInPressedPage match no part and repaint nothing.
  auto Changed = [&](TScrollState A, TScrollState B) {
    return Old.Contains(A) != Value.Contains(A) || Old.Contains(B) != Value.Contains(B);
  };
  bool Any = false;
  auto Mark = [&](const TRect& R, bool Erase) {
    InvalidateRect(FHandle, &R, Erase ? TRUE : FALSE);
    Any = true;
  };
  if (Changed(ssDownPressed, ssDownHot)) Mark(DownButtonRect(), false);
  if (Changed(ssUpPressed, ssUpHot)) Mark(UpButtonRect(), false);
  if (Changed(ssThumbHot, ssThumbPressed)) Mark(ThumbRect(), false);
  // Erasing matters here: it brings WM_ERASEBKGND, which paints the track.
  if (Changed(ssPageDownPressed, ssPageUpPressed)) Mark(TrackRect(), true);
  if (Any) UpdateWindow(FHandle);
}

void TCustomOwnerDrawScrollbar::HotTrack(TPoint P, bool ForceClear) {
  TScrollStates S = FScrollState;
  const TScrollStates Hots{ssUpHot, ssDownHot, ssThumbHot};
  TScrollState Part = ssThemed;  // none
  bool OnPart = false;
  if (!ForceClear) {
    if (Inside(UpButtonRect(), P)) {
      Part = ssUpHot;
      OnPart = true;
    } else if (Inside(DownButtonRect(), P)) {
      Part = ssDownHot;
      OnPart = true;
    } else if (!Empty(ThumbRect()) && Inside(ThumbRect(), P)) {
      Part = ssThumbHot;
      OnPart = true;
    }
  }
  if (OnPart) {
    // The part is hot already, so the frequent calls from mouse moves and the hover timer cost no
    // repaint.
    if (S.Contains(Part)) return;
    S = S - Hots;
    S.Include(Part);
  } else {
    const bool AnyHot = !(S * Hots).Empty();
    // While the thumb is held, dragging off it onto the track keeps it hot; a forced clear removes
    // the hot bits even then.
    if (!ForceClear && (!AnyHot || S.Contains(ssThumbPressed))) return;
    S = S - Hots;
  }
  SetState(S);
}

// The pressed state is set before the action is reported, so the part is painted as held before
// the owner reacts. Pressing the thumb scrolls nothing by itself; the mouse moves that follow do.
void TCustomOwnerDrawScrollbar::Press(TPoint P) {
  TScrollStates S = FScrollState;
  if (Inside(UpButtonRect(), P)) {
    S.Include(ssUpPressed);
    SetState(S);
    if (!Report(SB_LINEUP, FPosition)) SetPosition(FPosition - FSmallChange);
  } else if (Inside(DownButtonRect(), P)) {
    S.Include(ssDownPressed);
    SetState(S);
    if (!Report(SB_LINEDOWN, FPosition)) SetPosition(FPosition + FSmallChange);
  } else if (!Empty(ThumbRect()) && Inside(ThumbRect(), P)) {
    S.Include(ssThumbPressed);
    SetState(S);
  } else if (Inside(PageDownRect(), P)) {
    S.Include(ssPageDownPressed);
    S.Include(ssInPressedPage);
    SetState(S);
    if (!Report(SB_PAGEDOWN, FPosition)) SetPosition(FPosition + FLargeChange);
  } else if (Inside(PageUpRect(), P)) {
    S.Include(ssPageUpPressed);
    S.Include(ssInPressedPage);
    SetState(S);
    if (!Report(SB_PAGEUP, FPosition)) SetPosition(FPosition - FLargeChange);
  }
}

void TCustomOwnerDrawScrollbar::RepeatTick() {
  // A held arrow goes on repeating wherever the pointer is, unlike the page areas below.
  if (FScrollState.Contains(ssUpPressed)) {
    if (!Report(SB_LINEUP, FPosition)) SetPosition(FPosition - FSmallChange);
    return;
  }
  if (FScrollState.Contains(ssDownPressed)) {
    if (!Report(SB_LINEDOWN, FPosition)) SetPosition(FPosition + FSmallChange);
    return;
  }
  const bool Down = FScrollState.Contains(ssPageDownPressed), Up = FScrollState.Contains(ssPageUpPressed);
  if (!Down && !Up) return;
  POINT Cursor;
  GetCursorPos(&Cursor);
  ::ScreenToClient(FHandle, &Cursor);
  // The page area shrinks as the thumb approaches, so paging pauses once the thumb reaches the
  // pointer. The pressed bit stays set, and a later tick resumes if the pointer is in the area
  // again.
  const bool In = Inside(Down ? PageDownRect() : PageUpRect(), TPoint{Cursor.x, Cursor.y});
  TScrollStates S = FScrollState;
  if (In)
    S.Include(ssInPressedPage);
  else
    S.Exclude(ssInPressedPage);
  SetState(S);
  if (!In) return;
  if (Down) {
    if (!Report(SB_PAGEDOWN, FPosition)) SetPosition(FPosition + FLargeChange);
  } else if (!Report(SB_PAGEUP, FPosition)) {
    SetPosition(FPosition - FLargeChange);
  }
}

void TCustomOwnerDrawScrollbar::HoverTick() {
  POINT Cursor;
  GetCursorPos(&Cursor);
  RECT W;
  GetWindowRect(FHandle, &W);
  // Polling the pointer is how the bar learns that the mouse has left. It then clears the hot part
  // and stops the timer, and the next WM_MOUSEMOVE starts it again.
  if (PtInRect(&W, Cursor)) {
    ::ScreenToClient(FHandle, &Cursor);
    HotTrack(TPoint{Cursor.x, Cursor.y}, false);
  } else {
    HotTrack(TPoint{0, 0}, true);
    StopTimer(kScrollHoverTimer);
  }
}

void TCustomOwnerDrawScrollbar::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    // The second of two quick clicks arrives as a double click, so it has to act as a press too,
    // or fast clicking on an arrow would lose steps.
    case WM_LBUTTONDBLCLK: {
      TCustomControl::Dispatch(Message);
      if (Message.Msg == WM_LBUTTONDOWN) {
        TScrollStates S = FScrollState;
        S.Include(ssMouseDown);
        SetState(S);
      }
      Press(TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
      StopTimer(kScrollRepeatTimer);
      // The first repeat waits for this delay; its tick then starts the repeat timer at
      // FRepeatInterval.
      SetTimer(FHandle, kScrollDelayTimer, kScrollDelayPeriod, nullptr);
      return;
    }
    case WM_MOUSEMOVE: {
      TCustomControl::Dispatch(Message);
      // Calling SetTimer on each move would restart the period and keep putting off the tick.
      if (!FHoverRunning) {
        FHoverRunning = true;
        SetTimer(FHandle, kScrollHoverTimer, kScrollHoverPeriod, nullptr);
      }
      const TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      HotTrack(P, false);
      if (FScrollState.Contains(ssMouseDown) && FScrollState.Contains(ssThumbPressed)) {
        const int32_t Pos = PositionFromY(P.y);
        // In a drag the bar moves itself even when it has an owner window, and reports afterwards,
        // so Report's result is not needed. For the other actions the owner does the moving.
        SetPosition(Pos);
        Report(SB_THUMBTRACK, Pos);
      }
      return;
    }
    case WM_LBUTTONUP: {
      TCustomControl::Dispatch(Message);
      StopTimer(kScrollDelayTimer);
      StopTimer(kScrollRepeatTimer);
      // Drag reports carry no end of scrolling, so it is sent on release, and before the loop
      // below clears ssThumbPressed.
      if (FScrollState.Contains(ssThumbPressed)) Report(SB_ENDSCROLL, FPosition);
      TScrollStates S = FScrollState;
      for (TScrollState E :
           {ssThumbPressed, ssDownPressed, ssMouseDown, ssPageDownPressed, ssPageUpPressed, ssUpPressed})
        S.Exclude(E);
      SetState(S);
      return;
    }
    case WM_MOUSEACTIVATE:
      if (!ComponentState().Contains(csDesigning)) {
        // The click is still delivered, but the bar's window is not activated by it.
        Message.Result = MA_NOACTIVATE;
        return;
      }
      break;
    case WM_TIMER:
      switch (Message.WParam) {
        case kScrollHoverTimer: HoverTick(); return;
        case kScrollDelayTimer:
          // Makes the delay timer fire once; without this it would go on restarting the repeat
          // timer.
          StopTimer(kScrollDelayTimer);
          StopTimer(kScrollRepeatTimer);
          SetTimer(FHandle, kScrollRepeatTimer, FRepeatInterval, nullptr);
          return;
        case kScrollRepeatTimer: RepeatTick(); return;
        default: break;
      }
      break;
    case WM_ERASEBKGND:
      PaintTrack(reinterpret_cast<HDC>(Message.WParam));
      // A result of 1 tells the system that the background is done, so it does not fill it.
      Message.Result = 1;
      return;
    case WM_PRINTCLIENT:
      PaintAll(reinterpret_cast<HDC>(Message.WParam));
      Message.Result = 0;
      return;
    case WM_THEMECHANGED: ThemeChanged(); return;
    case WM_SYSCOLORCHANGE:
      TCustomControl::Dispatch(Message);
      // The pattern holds resolved RGB values, so system colours such as clScrollBar must be
      // looked up again.
      RebuildPattern();
      if (HandleAllocated()) Invalidate();
      return;
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

// ---------------------------------------------------------------------------------------
// Painting

TScrollPaintState TCustomOwnerDrawScrollbar::PartState(TScrollState Pressed, TScrollState Hot) const {
  // The order of the tests is the priority: disabled hides pressed, and pressed hides hot.
  if (!GetEnabled()) return spsDisabled;
  if (FScrollState.Contains(Pressed)) return spsPressed;
  if (FScrollState.Contains(Hot)) return spsHot;
  return spsNormal;
}

bool TCustomOwnerDrawScrollbar::CustomPaint(TScrollPaintCycle Cycle, TScrollPaintState State, const TRect& R, HDC DC) {
  if (!OnScrollCustomPaint) return false;
  TCanvas Canvas;
  Canvas.SetHandle(DC);
  bool Handled = false;
  OnScrollCustomPaint(this, Cycle, State, R, &Canvas, Handled);
  // The canvas only borrows the caller's DC and has to let go of it before it is destroyed. When
  // the handler leaves Handled false, the default drawing follows over whatever it drew.
  Canvas.SetHandle(nullptr);
  return Handled;
}

void TCustomOwnerDrawScrollbar::PaintAll(HDC DC) {
  PaintTrack(DC);
  PaintUpButton(DC);
  PaintDownButton(DC);
  PaintThumb(DC);
}

void TCustomOwnerDrawScrollbar::Paint() { PaintAll(GetCanvas()->GetHandle()); }

void TCustomOwnerDrawScrollbar::PaintTrack(HDC DC) {
  if (CustomPaint(spcTrack, GetEnabled() ? spsNormal : spsDisabled, BackgroundRect(), DC)) return;
  const TRect Up = PageUpRect(), Down = PageDownRect();
  const bool DownHeld = FScrollState.Contains(ssPageDownPressed), UpHeld = FScrollState.Contains(ssPageUpPressed);
  if (UsesThemes()) {
    // One track part for both areas while one is held (the held one pressed); at rest the
    // area above takes the lower track's look and the area below the upper's.
    const int UpPart = UpHeld ? SBP_UPPERTRACKVERT : SBP_LOWERTRACKVERT;
    const int DownPart = DownHeld ? SBP_LOWERTRACKVERT : SBP_UPPERTRACKVERT;
    DrawThemeBackground(FTheme, DC, UpPart, UpHeld ? kStatePressed : kStateNormal, &Up, nullptr);
    DrawThemeBackground(FTheme, DC, DownPart, DownHeld ? kStatePressed : kStateNormal, &Down, nullptr);
    return;
  }
  // Created for each painting, which is why SetPageScrollHot can store its colour without
  // rebuilding anything.
  HBRUSH Hot = CreateSolidBrush(ColorToRGB(FColors->GetPageScrollHot()));
  FillRect(DC, &Up, UpHeld ? Hot : FPatternBrush);
  FillRect(DC, &Down, DownHeld ? Hot : FPatternBrush);
  DeleteObject(Hot);
}

void TCustomOwnerDrawScrollbar::PaintUpButton(HDC DC) { PaintButton(DC, true); }

void TCustomOwnerDrawScrollbar::PaintDownButton(HDC DC) { PaintButton(DC, false); }

// The arrow buttons: the theme's states of the up arrow are 1 to 4, of the down arrow 5 to
// 8; classic, a held button looks flat (pushed in the flat look).
void TCustomOwnerDrawScrollbar::PaintButton(HDC DC, bool Up) {
  TRect R = Up ? UpButtonRect() : DownButtonRect();
  const TScrollState Pressed = Up ? ssUpPressed : ssDownPressed;
  const TScrollPaintState State = PartState(Pressed, Up ? ssUpHot : ssDownHot);
  if (CustomPaint(Up ? spcUpButton : spcDownButton, State, R, DC)) return;
  if (UsesThemes()) {
    static const int States[] = {kStateNormal, kStateHot, kStatePressed, kStateDisabled};
    // States is indexed by TScrollPaintState, so its order must match that enum: a pressed down
    // arrow gives 3 + 4 = 7.
    DrawThemeBackground(FTheme, DC, SBP_ARROWBTN, States[State] + (Up ? 0 : 4), &R, nullptr);
    return;
  }
  UINT Flags = Up ? DFCS_SCROLLUP : DFCS_SCROLLDOWN;
  if (!GetEnabled()) Flags |= DFCS_INACTIVE;
  if (FFlat) Flags |= DFCS_FLAT;
  if (FScrollState.Contains(Pressed)) Flags |= FFlat ? DFCS_PUSHED : DFCS_FLAT;
  DrawFrameControl(DC, &R, DFC_SCROLL, Flags);
}

void TCustomOwnerDrawScrollbar::PaintThumb(HDC DC) {
  TRect R = ThumbRect();
  const TScrollPaintState State = PartState(ssThumbPressed, ssThumbHot);
  if (CustomPaint(spcThumb, State, R, DC)) return;
  // Tested after the custom handler, which is therefore called with an empty rectangle too.
  if (Empty(R)) return;
  if (UsesThemes()) {
    static const int States[] = {kStateNormal, kStateHot, kStatePressed, kStateDisabled};
    DrawThemeBackground(FTheme, DC, SBP_THUMBBTNVERT, States[State], &R, nullptr);
    // Starts as the whole thumb, so the gripper has a usable rectangle even if the theme call
    // fails; otherwise it is drawn inside the thumb's borders.
    RECT Content = R;
    GetThemeBackgroundContentRect(FTheme, DC, SBP_THUMBBTNVERT, States[State], &R, &Content);
    DrawThemeBackground(FTheme, DC, SBP_GRIPPERVERT, States[State], &Content, nullptr);
    return;
  }
  HBRUSH Face = CreateSolidBrush(ColorToRGB(FColors->GetThumbButton()));
  FillRect(DC, &R, Face);
  DeleteObject(Face);
  if (FFlat) {
    HBRUSH Shadow = CreateSolidBrush(ColorToRGB(clBtnShadow));
    FrameRect(DC, &R, Shadow);
    DeleteObject(Shadow);
  } else {
    DrawEdge(DC, &R, EDGE_RAISED, BF_RECT);
  }
}
