// The look-and-feel scroll bar.
#include "lookandfeel/kcScrollBar.h"

#include <algorithm>

#include "classlib/Exceptions.h"
#include "platform/win32_kernel.h"

// Implements a themed scroll bar that does its own layout, painting and mouse tracking. Layout
// runs in a chain: arrow rectangles come from the size, the thumb from the arrows, range and
// position, and the track rectangles from what the thumb leaves over. Painting and hit testing
// read those rectangles, so a change of size, range or enabled state has to go through the chain
// again. Clicks, timer ticks, drags and scroll messages meet in ApplyScrollCode, which lets
// OnScroll adjust the position before it is stored. FPressedPart marks a mouse action in progress,
// and EndTracking closes it.
KLV_CLASS_IMPL(TkcScrollBar)

namespace {
constexpr UINT_PTR kRepeatTimer = 1;
// Inverted rectangles count as empty too, not just those of zero size.
bool EmptyRect(const TRect& R) { return R.right <= R.left || R.bottom <= R.top; }
}  // namespace

TkcScrollBar::TkcScrollBar(TComponent* AOwner) : TCustomControl(AOwner) {
  // csCaptureMouse matters for more than dragging: RepeatTimerTick ends the tracking once the
  // bar's window no longer holds the capture.
  FControlStyle = TControlStyle{csCaptureMouse, csFramed, csOpaque, csDoubleClicks};
  FBitmap = std::make_unique<TBitmap>();
  FBitmap->SetPixelFormat(pf32bit);
  FBitmapCanvas = std::make_unique<TkcCanvas>(FBitmap->GetCanvas());
  FLookAndFeel = std::make_unique<TkcLookAndFeel>(this);
  FLookAndFeel->OnChanged = TkcLookAndFeelChangedEvent(this, &TkcScrollBar::HandleLookAndFeelChanged);
  FThemeNotificator = std::make_unique<TkdThemeChangedNotificator>();
  FThemeNotificator->ThemeChangedHandler = TDelegate<void()>(this, &TkcScrollBar::HandleThemeChanged);
  EnsurePainterResources();
  CalcMinThumbLength();
  SetBounds(0, 0, 121, GetSystemMetrics(SM_CYHSCROLL));
  CalcArrowRects();
}

TkcScrollBar::~TkcScrollBar() {
  // The timer and the two sources of callbacks go first, then the canvas, which wraps the bitmap's
  // own canvas and so must not outlive it.
  StopTimer();
  FThemeNotificator.reset();
  FLookAndFeel.reset();
  FBitmapCanvas.reset();
  FBitmap.reset();
}

void TkcScrollBar::SetKind(TScrollBarKind Value) {
  if (Value == FKind) return;
  FKind = Value;
  // Turning the bar swaps width and height, so 121 by 17 becomes 17 by 121. While loading, the
  // size is kept as it stands.
  if (GetComponentState().Contains(csLoading))
    CalcArrowRects();
  else
    SetBounds(FLeft, FTop, FHeight, FWidth);
  CalcArrowRects();
  Invalidate();
}

// Sets range, page and position in one step. An inverted range, or a page size above AMax, throws
// before any field changes, while a position outside the range is clamped silently. OnChange fires
// only if the position differs.
void TkcScrollBar::SetScrollParams(int32_t AMin, int32_t AMax, int32_t APosition, int32_t APageSize, bool ARedraw) {
  if (AMax < AMin || AMax < APageSize) throw EInvalidOperation("Scrollbar property out of range");
  ARedraw = ARedraw && HandleAllocated();
  APosition = std::clamp(APosition, AMin, AMax);
  if (AMin == FMin && AMax == FMax && APageSize == FPageSize && APosition == FPosition)
    ARedraw = false;
  else {
    FMin = AMin;
    FMax = AMax;
    FPageSize = APageSize;
  }
  if (APosition == FPosition) {
    // The same position can still need a new thumb, because range or page size may have changed
    // its length and place.
    CalcThumbRect();
    if (ARedraw) Invalidate();
    return;
  }
  // A new position also enables the bar. This comes before CalcThumbRect, which gives a disabled
  // bar no thumb.
  SetEnabled(true);
  FPosition = APosition;
  CalcThumbRect();
  if (ARedraw) Invalidate();
  NotifyChange();
}

void TkcScrollBar::NotifyChange() {
  Changed();
  if (OnChange) OnChange(this);
}

void TkcScrollBar::NotifyScroll(TScrollCode ACode, int32_t& APosition) {
  if (OnScroll) OnScroll(this, ACode, APosition);
}

// Codes without a case, such as scTrack, scPosition and scEndScroll, keep the current position and
// serve to notify OnScroll.
void TkcScrollBar::ApplyScrollCode(TScrollCode ACode) {
  int32_t Pos = FPosition;
  switch (ACode) {
    case scLineUp: Pos -= FSmallChange; break;
    case scLineDown: Pos += FSmallChange; break;
    case scPageUp: Pos -= FLargeChange; break;
    case scPageDown: Pos += FLargeChange; break;
    case scTop: Pos = FMin; break;
    case scBottom: Pos = FMax; break;
    default: break;
  }
  Pos = std::clamp(Pos, FMin, FMax);
  NotifyScroll(ACode, Pos);
  // OnScroll receives Pos by reference and may have moved it out of range, hence the second clamp.
  Pos = std::clamp(Pos, FMin, FMax);
  if (Pos == FPosition) return;
  // During tracking the position is stored directly, leaving the thumb rectangle where the mouse
  // put it.
  if (ACode == scTrack) {
    FPosition = Pos;
    Invalidate();
  } else {
    SetPosition(Pos);
  }
}

// ----- geometry -----------------------------------------------------------------------
void TkcScrollBar::CalcMinThumbLength() {
  // Eight pixels is the floor, and it stays in force for other painters, a missing theme handle or
  // a failed size query.
  FMinThumbLength = 8;
  if (PainterClassOfLookAndFeel(FLookAndFeel.get()) != TkcWinXPLookAndFeelPainter::Instance()) return;
  HTHEME T = AcquireThemeHandle(tcScrollBar);
  if (!T) return;
  // The gripper: part 8 on a horizontal bar, 9 on a vertical one.
  const int Part = Horizontal() ? 8 : 9;
  SIZE Min{0, 0}, True{0, 0};
  if (GetThemePartSize(T, nullptr, Part, 1, nullptr, TS_MIN, &Min) != S_OK) return;
  int32_t L = Horizontal() ? Min.cx : Min.cy;
  // The thumb must hold the gripper at its true size plus 4 pixels: a minimum of 8 and a true size
  // of 7 give 11.
  if (GetThemePartSize(T, nullptr, Part, 1, nullptr, TS_TRUE, &True) == S_OK)
    L = std::max(L, (Horizontal() ? True.cx : True.cy) + 4);
  FMinThumbLength = std::max(L, 8);
}

void TkcScrollBar::CalcArrowRects() {
  const int32_t W = FWidth, H = FHeight;
  if (Horizontal()) {
    // Arrows shrink to half the bar when space is short: with a width of 20 and a system size of
    // 17, each gets 10 and no track remains.
    const int32_t A = std::min(GetSystemMetrics(SM_CYHSCROLL), W / 2);
    FArrow1 = Rect(0, 0, A, H);
    FArrow2 = Rect(W - A, 0, W, H);
  } else {
    const int32_t A = std::min(GetSystemMetrics(SM_CXVSCROLL), H / 2);
    FArrow1 = Rect(0, 0, W, A);
    FArrow2 = Rect(0, H - A, W, H);
  }
  CalcThumbRect();
}

int32_t TkcScrollBar::TrackLength() const {
  return Horizontal() ? FArrow2.left - FArrow1.right : FArrow2.top - FArrow1.bottom;
}

void TkcScrollBar::SetTrackRects() {
  if (EmptyRect(FThumb)) {
    FTrack1 = FTrack2 = TRect{0, 0, 0, 0};
    return;
  }
  if (Horizontal()) {
    FTrack1 = Rect(FArrow1.right, 0, FThumb.left, FHeight);
    FTrack2 = Rect(FThumb.right, 0, FArrow2.left, FHeight);
  } else {
    FTrack1 = Rect(0, FArrow1.bottom, FWidth, FThumb.top);
    FTrack2 = Rect(0, FThumb.bottom, FWidth, FArrow2.top);
  }
}

void TkcScrollBar::CalcThumbRect() {
  // Thumb and tracks are cleared first, so each early return below leaves a bar with arrows only.
  FThumb = TRect{0, 0, 0, 0};
  SetTrackRects();
  if (!GetEnabled()) return;
  const int32_t L = TrackLength();
  int32_t T = 0, Offset = 0;
  if (FPageSize > 0) {
    // The thumb takes the page's share of the track. For range 0 to 99, page 10 and a track of
    // 200, T is 10 * 200 / 100 = 20.
    T = std::min(L, MulDiv(FPageSize, L, FMax - FMin + 1));
    if (L < FMinThumbLength || FMax == FMin) return;
    T = std::max(T, FMinThumbLength);
    // D is the number of steps the thumb can travel. In the same example D is 90, so position 45
    // gives 180 * 45 / 90 = 90 pixels, and positions above 90 stay at the end.
    const int32_t D = FMax - FMin - FPageSize + 1;
    // A page that covers the whole range leaves the thumb at the start (the system's
    // product-quotient would give -1 for an empty divisor).
    Offset = D > 0 ? MulDiv(L - T, std::min(FPosition - FMin, D), D) : 0;
  } else {
    // Without a page size the thumb has the fixed system length and the full range maps onto the
    // free track.
    T = GetSystemMetrics(Horizontal() ? SM_CXHTHUMB : SM_CYVTHUMB);
    if (L < T) return;
    Offset = (L - T <= 0 || FMax == FMin) ? 0 : MulDiv(L - T, FPosition - FMin, FMax - FMin);
  }
  if (Horizontal())
    FThumb = Rect(FArrow1.right + Offset, 0, FArrow1.right + Offset + T, FHeight);
  else
    FThumb = Rect(0, FArrow1.bottom + Offset, FWidth, FArrow1.bottom + Offset + T);
  SetTrackRects();
}

// Inverse of the offset calculation in CalcThumbRect: with range 0 to 99, page 10, a track of 200
// and a thumb of 20, an offset of 90 gives 90 * 90 / 180 = 45. A thumb with no room to move yields
// FMin.
int32_t TkcScrollBar::PositionFromThumb() const {
  int32_t N = FMax - FMin;
  if (FPageSize > 0) N -= FPageSize - 1;
  const int32_t T = Horizontal() ? RectWidth(FThumb) : RectHeight(FThumb);
  const int32_t Free = TrackLength() - T;
  if (Free <= 0) return FMin;
  const int32_t Offset = Horizontal() ? FThumb.left - FArrow1.right : FThumb.top - FArrow1.bottom;
  return FMin + MulDiv(N, Offset, Free);
}

TkcPainterScrollBarPart TkcScrollBar::PartAtPoint(TPoint P) const {
  const TRect Client = Rect(0, 0, FWidth, FHeight);
  if (!PtInRect(&Client, P)) return pspNone;
  if (PtInRect(&FArrow1, P)) return pspLineUp;
  if (PtInRect(&FArrow2, P)) return pspLineDown;
  // With no thumb, the space between the arrows belongs to no part and ignores clicks.
  if (EmptyRect(FThumb)) return pspNone;
  if (PtInRect(&FThumb, P)) return pspThumb;
  if (PtInRect(&FTrack1, P)) return pspPageUp;
  if (PtInRect(&FTrack2, P)) return pspPageDown;
  return pspNone;
}

TkcPainterButtonState TkcScrollBar::PartState(TkcPainterScrollBarPart APart) const {
  if (!GetEnabled()) return pbsDisabled;
  if (APart == pspThumb && !PainterClassOfLookAndFeel(FLookAndFeel.get())->HotTrackStyle()) return pbsNormal;
  // While a part is held, no other part lights up, and the held one looks pressed only with the
  // pointer over it.
  if (FPressedPart != pspNone) return APart == FPressedPart && APart == FHotPart ? pbsPressed : pbsNormal;
  return APart == FHotPart ? pbsHot : pbsNormal;
}

// ----- painting -----------------------------------------------------------------------
void TkcScrollBar::Paint() { PaintBar(); }

// Draws all parts into the bitmap and copies it in one go, so no half-drawn bar shows on screen.
void TkcScrollBar::PaintBar() {
  const int32_t W = FWidth, H = FHeight;
  if (W <= 0 || H <= 0) return;
  if (FBitmap->GetWidth() != W || FBitmap->GetHeight() != H) FBitmap->SetSize(W, H);
  TkcLookAndFeelPainterClass P = PainterClassOfLookAndFeel(FLookAndFeel.get());
  TkcCanvas* C = FBitmapCanvas.get();
  const bool Horz = Horizontal();
  // Without a thumb the whole bar is painted as one track, and the arrows are then drawn over its
  // ends.
  if (EmptyRect(FThumb))
    P->DrawScrollBarPart(C, Horz, Rect(0, 0, W, H), pspPageUp, GetEnabled() ? pbsNormal : pbsDisabled);
  else
    P->DrawScrollBarPart(C, Horz, FThumb, pspThumb, PartState(pspThumb));
  P->DrawScrollBarPart(C, Horz, FArrow1, pspLineUp, PartState(pspLineUp));
  P->DrawScrollBarPart(C, Horz, FArrow2, pspLineDown, PartState(pspLineDown));
  if (!EmptyRect(FTrack1)) P->DrawScrollBarPart(C, Horz, FTrack1, pspPageUp, PartState(pspPageUp));
  if (!EmptyRect(FTrack2)) P->DrawScrollBarPart(C, Horz, FTrack2, pspPageDown, PartState(pspPageDown));
  BitBlt(GetCanvas()->GetHandle(), 0, 0, W, H, C->GetHandle(), 0, 0, SRCCOPY);
}

// ----- mouse and timer ----------------------------------------------------------------
void TkcScrollBar::StartTimer(UINT Interval) {
  // The interval is remembered so that MouseMove can resume a paused repeat. Setting a timer with
  // the same id replaces the running one.
  FTimerInterval = Interval;
  FTimerRunning = true;
  if (HandleAllocated()) SetTimer(GetHandle(), kRepeatTimer, Interval, nullptr);
}

void TkcScrollBar::StopTimer() {
  if (FTimerRunning && HandleAllocated()) KillTimer(GetHandle(), kRepeatTimer);
  FTimerRunning = false;
}

void TkcScrollBar::StepPart(TkcPainterScrollBarPart APart) {
  switch (APart) {
    case pspLineUp: ApplyScrollCode(scLineUp); break;
    case pspLineDown: ApplyScrollCode(scLineDown); break;
    case pspPageUp: ApplyScrollCode(scPageUp); break;
    case pspPageDown: ApplyScrollCode(scPageDown); break;
    default: break;
  }
}

TPoint TkcScrollBar::CursorClientPos() {
  POINT P{0, 0};
  GetCursorPos(&P);
  return ScreenToClient(P);
}

void TkcScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const TkcPainterScrollBarPart Part = PartAtPoint(TPoint{X, Y});
  if (Part == pspNone) return;
  FPressedPart = FHotPart = Part;
  if (Part == pspThumb) {
    // The drag is measured from these values; FDownPosition is what the bar returns to when the
    // pointer strays too far.
    FDownPoint = TPoint{X, Y};
    FDownPosition = FPosition;
    FDownThumbCorner = TPoint{FThumb.left, FThumb.top};
    ApplyScrollCode(scTrack);
  } else {
    // The first step happens at once, and repeating begins after 400 ms.
    StepPart(Part);
    StartTimer(400);
  }
  Invalidate();
}

void TkcScrollBar::RepeatTimerTick() {
  const bool Repeating = FPressedPart == pspLineUp || FPressedPart == pspLineDown || FPressedPart == pspPageUp ||
                         FPressedPart == pspPageDown;
  if (!HandleAllocated() || GetCapture() != GetHandle() || !Repeating) {
    EndTracking();
    return;
  }
  // The first tick switches from the initial delay to the faster 60 ms repeat.
  if (FTimerInterval != 60) StartTimer(60);
  StepPart(FPressedPart);
  // Checked after the step, because paging moves the thumb: once it lies under the pointer, the
  // repeat stops there.
  if (PartAtPoint(CursorClientPos()) != FPressedPart) StopTimer();
}

void TkcScrollBar::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  const TPoint P{X, Y};
  if (FPressedPart == pspThumb) {
    // The pointer may stray 34 pixels past the ends and 136 to the sides before the drag snaps
    // back, unless FUnlimitedTracking is set.
    TRect Zone = Rect(0, 0, FWidth, FHeight);
    if (Horizontal())
      InflateRect(&Zone, 34, 136);
    else
      InflateRect(&Zone, 136, 34);
    if (FUnlimitedTracking || PtInRect(&Zone, P)) {
      const int32_t T = Horizontal() ? RectWidth(FThumb) : RectHeight(FThumb);
      const int32_t Lo = Horizontal() ? FArrow1.right : FArrow1.bottom;
      const int32_t Hi = (Horizontal() ? FArrow2.left : FArrow2.top) - T;
      // The thumb keeps its distance to the pointer: left edge 100, pressed at 110 and now at 150
      // gives 140. std::max keeps the upper bound from falling below the lower, which std::clamp
      // requires.
      const int32_t Start =
          std::clamp(Horizontal() ? FDownThumbCorner.x + X - FDownPoint.x : FDownThumbCorner.y + Y - FDownPoint.y, Lo,
                     std::max(Lo, Hi));
      if (Horizontal())
        FThumb = Rect(Start, 0, Start + T, FHeight);
      else
        FThumb = Rect(0, Start, FWidth, Start + T);
      SetTrackRects();
      Invalidate();
      const int32_t NewPos = PositionFromThumb();
      if (NewPos != FPosition) {
        // Stored first, so ApplyScrollCode reports the dragged value to OnScroll and changes
        // nothing more unless the handler picks another.
        FPosition = NewPos;
        ApplyScrollCode(scTrack);
      }
    } else {
      SetPosition(FDownPosition);
      ApplyScrollCode(scTrack);
    }
    return;
  }
  const TkcPainterScrollBarPart Part = PartAtPoint(P);
  if (FPressedPart != pspNone) {
    const bool Over = Part == FPressedPart;
    // Leaving the held part pauses the repeat and coming back resumes it at the last interval, 400
    // ms if no tick has come yet, otherwise 60.
    if (Over && !FTimerRunning)
      StartTimer(FTimerInterval);
    else if (!Over && FTimerRunning)
      StopTimer();
    if (Part != FHotPart) {
      FHotPart = Part;
      Invalidate();
    }
    return;
  }
  if (Part != FHotPart) {
    FHotPart = Part;
    if (PainterClassOfLookAndFeel(FLookAndFeel.get())->HotTrackStyle()) Invalidate();
  }
}

void TkcScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  EndTracking();
  // Has to follow EndTracking, which resets FHotPart and may move the thumb.
  FHotPart = PartAtPoint(TPoint{X, Y});
  inherited::MouseUp(Button, Shift, X, Y);
}

void TkcScrollBar::EndTracking() {
  // Makes extra calls harmless, as several messages can end the same action.
  if (FPressedPart == pspNone) return;
  if (FPressedPart == pspThumb) {
    // The position is read from the dragged thumb before CalcThumbRect below replaces that
    // rectangle.
    FPosition = std::clamp(PositionFromThumb(), FMin, FMax);
    ApplyScrollCode(scPosition);
  }
  StopTimer();
  // Cleared before scEndScroll is reported, so an OnScroll handler that leads back here finds
  // nothing pressed.
  FPressedPart = FHotPart = pspNone;
  ApplyScrollCode(scEndScroll);
  // Moves the thumb from its free pixel place to the one that belongs to the position.
  CalcThumbRect();
  Invalidate();
}

void TkcScrollBar::BoundsChanged(bool Resized) {
  inherited::BoundsChanged(Resized);
  CalcArrowRects();
}

void TkcScrollBar::HandleLookAndFeelChanged(TkcLookAndFeel*, TkcLookAndFeelValues) {
  // The minimum length comes first, since CalcArrowRects goes on to size the thumb with it.
  CalcMinThumbLength();
  CalcArrowRects();
  Invalidate();
}

void TkcScrollBar::HandleThemeChanged() {
  CalcMinThumbLength();
  CalcArrowRects();
  RebuildScrollBarTrackBitmaps();
  Invalidate();
  if (GetParent()) GetParent()->Realign();
}

void TkcScrollBar::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_TIMER:
      if (Message.WParam == kRepeatTimer) {
        RepeatTimerTick();
        return;
      }
      break;
    // Reports the background as erased, since PaintBar covers the full client area itself.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_CANCELMODE: EndTracking(); break;
    case WM_SYSCOLORCHANGE:
    case WM_CTLCOLORSCROLLBAR: RebuildScrollBarTrackBitmaps(); break;
    case CN_HSCROLL:
    case CN_VSCROLL:
    case WM_HSCROLL:
    case WM_VSCROLL:
      // The low word is cast directly, so the TScrollCode values must match the Windows SB_ codes.
      ApplyScrollCode(static_cast<TScrollCode>(LOWORD(Message.WParam)));
      Message.Result = 0;
      return;
    default: break;
  }
  inherited::Dispatch(Message);
  switch (Message.Msg) {
    case CM_ENABLEDCHANGED:
      // The thumb exists only on an enabled bar, so the layout has to be redone here.
      CalcArrowRects();
      if (!GetEnabled()) EndTracking();
      Invalidate();
      break;
    case CM_VISIBLECHANGED:
      if (!GetVisible()) EndTracking();
      break;
    case CM_MOUSEENTER:
      if (PainterClassOfLookAndFeel(FLookAndFeel.get())->HotTrackStyle() || FPressedPart == pspLineUp ||
          FPressedPart == pspLineDown || FPressedPart == pspPageUp || FPressedPart == pspPageDown)
        Invalidate();
      break;
    case CM_MOUSELEAVE:
      // A dragged thumb stays hot when the pointer leaves the bar, so it keeps its pressed look.
      if (FPressedPart != pspThumb) {
        FHotPart = pspNone;
        Invalidate();
      }
      break;
    default: break;
  }
}
