/*
 * Shows one page of the attached printing component as a sheet on a workspace background and
 * steers it by scale, scroll bars, wheel and page commands. A change of scale or window size goes
 * through SizeChanged, which derives the sheet's size and position, resets the scroll offsets and
 * sets up the bars. Paint then draws the surroundings and lets the component draw the page through
 * a device mapping. Scroll offsets run from 0 downwards into negative values. The vertical bar
 * moves pixels in the scaled modes but selects pages in whole-page mode. UpdatePreview has to run
 * after a component is attached, since attaching alone neither lays out nor repaints.
 */
#include "editor/KlvEditPrintPreview.h"

#include <algorithm>
#include <cstdlib>

#include "classlib/Format.h"
#include "classlib/Forms.h"

KLV_CLASS_IMPL(TKlvEditPrintPreview)

namespace {
// The page-number hint; owned by the application, shared by every preview.
THintWindow* gPageHint = nullptr;
constexpr int32_t MarginSize = 12;   // workspace around the sheet, each side...
constexpr int32_t MarginTotal = 26;  // ...plus the shadow: 12 + 12 + 2
}  // namespace

TKlvEditPrintPreview::TKlvEditPrintPreview(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 200, 120);
  SetColor(clAppWorkSpace);
  FParentColor = false;
  SetAlign(alClient);
}

TKlvEditPrintPreview::~TKlvEditPrintPreview() {
  // The printing component is not owned here, so it is only told to forget this preview and is
  // left alive.
  if (FKlvEditPrint) FKlvEditPrint->RemoveFreeNotification(this);
}

THintWindow* TKlvEditPrintPreview::ScrollHintWindow() { return gPageHint; }

void TKlvEditPrintPreview::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // Both bars are part of the window style from the start; UpdateScrollBars later hides or shows
  // them by the range it sets.
  Params.Style |= WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL;
  if (FBorderStyle == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TKlvEditPrintPreview::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  // The border is an extended window style that CreateParams supplies at creation, so a new window
  // is needed to show the change.
  RecreateWnd();
}

void TKlvEditPrintPreview::SetPageBGColor(TColor Value) {
  if (Value == FPageBG) return;
  FPageBG = Value;
  Invalidate();
}

void TKlvEditPrintPreview::SetKlvEditPrint(TKlvEditPrint* Value) {
  if (Value == FKlvEditPrint) return;
  if (FKlvEditPrint) FKlvEditPrint->RemoveFreeNotification(this);
  FKlvEditPrint = Value;
  // Registering makes the component report its own destruction to Notification, which clears the
  // pointer before anything can paint through it. The old component is unregistered first, so a
  // late notice from it cannot arrive.
  if (FKlvEditPrint) FKlvEditPrint->FreeNotification(this);
}

void TKlvEditPrintPreview::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FKlvEditPrint) {
    FKlvEditPrint = nullptr;
    Invalidate();
  }
}

void TKlvEditPrintPreview::SetScaleMode(TKlvPreviewScale Value) {
  if (Value != FScaleMode) {
    FScaleMode = Value;
    // The offsets are cleared here as well as in SizeChanged, because SizeChanged returns early
    // while there is no window or no component.
    FScrollPosX = 0;
    FScrollPosY = 0;
    SizeChanged();
    if (OnScaleChange) OnScaleChange(this);
    Invalidate();
  }
}

// Selects percent scaling even when the percent is unchanged. OnScaleChange fires on every call;
// with an equal percent in another mode it fires twice, once from SetScaleMode and once at the
// end.
void TKlvEditPrintPreview::SetScalePercent(int32_t Value) {
  if (Value == FScalePercent) {
    SetScaleMode(pscUserScaled);
  } else {
    FScaleMode = pscUserScaled;
    FScrollPosX = 0;
    FScrollPosY = 0;
    FScalePercent = Value;
    SizeChanged();
    Invalidate();
  }
  if (OnScaleChange) OnScaleChange(this);
}

int32_t TKlvEditPrintPreview::ScreenPixelsPerInch(bool Horizontal) const {
  const HDC DC = GetDC(nullptr);
  // Callers multiply by this value, so a missing screen DC or a zero answer is replaced by 96 to
  // keep the page from shrinking to nothing.
  if (!DC) return 96;
  const int32_t R = GetDeviceCaps(DC, Horizontal ? LOGPIXELSX : LOGPIXELSY);
  ReleaseDC(nullptr, DC);
  return R > 0 ? R : 96;
}

TPoint TKlvEditPrintPreview::PhysicalSize() const {
  if (!FKlvEditPrint) return TPoint{100, 141};
  TKlvEditPrinterInfo* Info = FKlvEditPrint->GetPrinterInfo();
  // SizeChanged and Paint divide by these sizes, so each is kept at 1 or more.
  return TPoint{std::max(1, Info->GetPhysicalWidth()), std::max(1, Info->GetPhysicalHeight())};
}

void TKlvEditPrintPreview::SizeChanged() {
  if (!HandleAllocated() || !FKlvEditPrint) return;
  const TPoint Phys = PhysicalSize();
  const int32_t CW = GetClientWidth(), CH = GetClientHeight();
  // The products are formed in 64 bits, since a sheet size times a printer size can exceed 32
  // bits; the division rounds down.
  auto HeightOf = [&](int32_t W) { return int32_t(int64_t(W) * Phys.y / Phys.x); };
  auto WidthOf = [&](int32_t H) { return int32_t(int64_t(H) * Phys.x / Phys.y); };
  int32_t W = 0, H = 0;
  switch (FScaleMode) {
    case pscWholePage:
      W = CW - MarginTotal;
      H = CH - MarginTotal;
      // The tighter side decides. In a client area of 900 x 500 with a page of 2481 x 3507, the
      // height left is 474 and its matching width 335, less than 874, so the sheet is 335 x 474.
      if (WidthOf(H) < W)
        W = WidthOf(H);
      else
        H = HeightOf(W);
      break;
    case pscPageWidth:
      W = CW - MarginTotal;
      H = HeightOf(W);
      break;
    case pscUserScaled: {
      TKlvEditPrinterInfo* Info = FKlvEditPrint->GetPrinterInfo();
      // Printer pixels become screen pixels at real size first, then the percent is applied,
      // rounding down both times. A page 2481 wide at 300 dpi on a 96 dpi screen gives 793, and at
      // 50 percent 396.
      W = int32_t(int64_t(Phys.x) * ScreenPixelsPerInch(true) / std::max(1, Info->GetXPixPrInch()));
      W = int32_t(int64_t(W) * FScalePercent / 100);
      H = int32_t(int64_t(Phys.y) * ScreenPixelsPerInch(false) / std::max(1, Info->GetYPixPrInch()));
      H = int32_t(int64_t(H) * FScalePercent / 100);
      break;
    }
  }
  // A client area smaller than the margins would give a negative size; it becomes 0, and Paint
  // then skips the page.
  FPageSize = TPoint{std::max(0, W), std::max(0, H)};
  FVirtualSize = TPoint{FPageSize.x + MarginTotal, FPageSize.y + MarginTotal};
  // The sheet is centred only when there is room to spare. With a client width of 900 and a sheet
  // of 335, the virtual width is 361 and the left edge 12 + 539 / 2 = 281.
  FPageLeft = MarginSize + std::max(0, (CW - FVirtualSize.x) / 2);
  FPageTop = MarginSize + std::max(0, (CH - FVirtualSize.y) / 2);
  FScrollPosX = 0;
  FScrollPosY = 0;
  UpdateScrollBars();
}

void TKlvEditPrintPreview::UpdateScrollBars() {
  if (!HandleAllocated()) return;
  SCROLLINFO Hidden{};
  // A zero range without SIF_DISABLENOSCROLL makes Windows remove the bar altogether.
  Hidden.cbSize = sizeof Hidden;
  Hidden.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  SCROLLINFO SI{};
  SI.cbSize = sizeof SI;
  SI.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  switch (FScaleMode) {
    case pscWholePage:
      SetScrollInfo(GetHandle(), SB_HORZ, &Hidden, TRUE);
      // Keeps the bar visible but disabled for a one-page document. With positions from 1 and a
      // page size of 1, the last position equals the page count, so the thumb position is the page
      // number.
      SI.fMask |= SIF_DISABLENOSCROLL;
      SI.nMin = 1;
      SI.nMax = FKlvEditPrint ? std::max(1, FKlvEditPrint->GetPageCount()) : 1;
      SI.nPage = 1;
      SI.nPos = FPageNumber;
      SetScrollInfo(GetHandle(), SB_VERT, &SI, TRUE);
      break;
    case pscPageWidth:
      SetScrollInfo(GetHandle(), SB_HORZ, &Hidden, TRUE);
      SI.nMax = FVirtualSize.y;
      SI.nPage = UINT(GetClientHeight());
      // Bar positions count up from 0 while the offset counts down, hence the sign change here and
      // in the thumb messages.
      SI.nPos = -FScrollPosY;
      SetScrollInfo(GetHandle(), SB_VERT, &SI, TRUE);
      break;
    case pscUserScaled:
      SI.nMax = FVirtualSize.x;
      SI.nPage = UINT(GetClientWidth());
      SI.nPos = -FScrollPosX;
      SetScrollInfo(GetHandle(), SB_HORZ, &SI, TRUE);
      SI.nMax = FVirtualSize.y;
      SI.nPage = UINT(GetClientHeight());
      SI.nPos = -FScrollPosY;
      SetScrollInfo(GetHandle(), SB_VERT, &SI, TRUE);
      break;
  }
}

void TKlvEditPrintPreview::ScrollHorzTo(int32_t Value) {
  const int32_t CW = GetClientWidth();
  // The lower limit is applied before the upper one, so a sheet smaller than the client area,
  // whose limit is positive, ends at 0.
  Value = std::min(std::max(Value, CW - FVirtualSize.x), 0);
  if (Value == FScrollPosX) return;
  const int32_t D = Value - FScrollPosX;
  FScrollPosX = Value;
  UpdateScrollBars();
  if (!HandleAllocated()) return;
  if (std::abs(D) > CW / 2) {
    Invalidate();
  } else {
    ScrollWindow(GetHandle(), D, 0, nullptr, nullptr);
    Update();
  }
}

void TKlvEditPrintPreview::ScrollVertTo(int32_t Value) {
  const int32_t CH = GetClientHeight();
  // With a client height of 500 and a virtual height of 1148 the offset stays between -648 and 0,
  // so a request for -900 stops at -648. The scroll handlers rely on this and pass unchecked
  // targets.
  Value = std::min(std::max(Value, CH - FVirtualSize.y), 0);
  if (Value == FScrollPosY) return;
  const int32_t D = Value - FScrollPosY;
  FScrollPosY = Value;
  UpdateScrollBars();
  if (!HandleAllocated()) return;
  // A jump over half the view repaints everything; a shorter one shifts the existing pixels and
  // paints only the uncovered strip, at once, so that quick scrolling keeps up.
  if (std::abs(D) > CH / 2) {
    Invalidate();
  } else {
    ScrollWindow(GetHandle(), 0, D, nullptr, nullptr);
    Update();
  }
}

void TKlvEditPrintPreview::Resize() {
  inherited::Resize();
  // At design time PaintPaper draws a fixed placeholder that needs no geometry.
  if (!GetComponentState().Contains(csDesigning)) SizeChanged();
}

void TKlvEditPrintPreview::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // Claims the background as erased to avoid flicker, so PaintPaper has to cover the whole
    // client area itself.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_HSCROLL: WMHScroll(Message); return;
    case WM_VSCROLL: WMVScroll(Message); return;
    default: inherited::Dispatch(Message);
  }
}

void TKlvEditPrintPreview::WMHScroll(TMessage& Message) {
  if (FScaleMode == pscWholePage) return;
  const int32_t CW = GetClientWidth();
  const int32_t Pos = int16_t(HIWORD(Message.WParam));
  switch (LOWORD(Message.WParam)) {
    case SB_LINEUP: ScrollHorzFor(CW / 10); break;
    case SB_LINEDOWN: ScrollHorzFor(-(CW / 10)); break;
    case SB_PAGEUP: ScrollHorzFor(CW / 2); break;
    case SB_PAGEDOWN: ScrollHorzFor(-(CW / 2)); break;
    case SB_TOP: ScrollHorzTo(0); break;
    // Deliberately too far; ScrollHorzTo stops it at the right edge.
    case SB_BOTTOM: ScrollHorzTo(-FVirtualSize.x); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollHorzTo(-Pos); break;
    default: break;
  }
}

void TKlvEditPrintPreview::WMVScroll(TMessage& Message) {
  const int32_t Code = LOWORD(Message.WParam);
  const int32_t Pos = int16_t(HIWORD(Message.WParam));
  if (FScaleMode != pscWholePage) {
    const int32_t CH = GetClientHeight();
    switch (Code) {
      case SB_LINEUP: ScrollVertFor(CH / 10); break;
      case SB_LINEDOWN: ScrollVertFor(-(CH / 10)); break;
      case SB_PAGEUP: ScrollVertFor(CH / 2); break;
      case SB_PAGEDOWN: ScrollVertFor(-(CH / 2)); break;
      case SB_TOP: ScrollVertTo(0); break;
      case SB_BOTTOM: ScrollVertTo(-FVirtualSize.y); break;
      case SB_THUMBPOSITION:
      case SB_THUMBTRACK: ScrollVertTo(-Pos); break;
      default: break;
    }
    return;
  }
  // From here on the bar selects pages, and every code, SB_ENDSCROLL included, ends in the shared
  // update, page event and repaint below.
  if (!FKlvEditPrint) return;
  const int32_t Count = FKlvEditPrint->GetPageCount();
  switch (Code) {
    case SB_LINEUP:
    case SB_PAGEUP: FPageNumber = std::max(1, FPageNumber - 1); break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN: FPageNumber = std::min(Count, FPageNumber + 1); break;
    case SB_TOP: FPageNumber = 1; break;
    case SB_BOTTOM: FPageNumber = Count; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      FPageNumber = std::clamp(Pos, 1, std::max(1, Count));
      if (FShowScrollHint) ShowPageHint(FPageNumber);
      break;
    case SB_ENDSCROLL: HidePageHint(); break;
    default: break;
  }
  // A page count of 0 would leave page 0 after SB_BOTTOM or a step down; the page number never
  // goes below 1.
  FPageNumber = std::max(1, FPageNumber);
  UpdateScrollBars();
  DoPreviewPage();
  Invalidate();
}

void TKlvEditPrintPreview::ShowPageHint(int32_t Page) {
  if (!gPageHint) gPageHint = new THintWindow(Application);
  gPageHint->SetColor(Application->GetHintColor());
  const std::string Text = Format("Page: %d", {Page});
  const TRect R = gPageHint->CalcHintRect(200, Text);
  const int32_t W = RectWidth(R), H = RectHeight(R);
  // The hint is a window of its own and needs screen coordinates: 4 pixels in from the right edge
  // of the client area, 10 below its top.
  const TPoint P = ClientToScreen(TPoint{GetClientWidth() - W - 4, 10});
  gPageHint->ActivateHint(TRect{P.x, P.y, P.x + W, P.y + H}, Text);
  gPageHint->Update();
}

void TKlvEditPrintPreview::HidePageHint() {
  if (gPageHint && gPageHint->HandleAllocated()) ShowWindow(gPageHint->GetHandle(), SW_HIDE);
}

bool TKlvEditPrintPreview::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // Deltas smaller than a notch add up across messages, so two of 60 scroll once. Each full notch
  // moves 120 pixels, and the remainder keeps its sign for the next message.
  FWheelAccumulator += WheelDelta;
  while (FWheelAccumulator >= WHEEL_DELTA) {
    FWheelAccumulator -= WHEEL_DELTA;
    ScrollVertFor(WHEEL_DELTA);
  }
  while (FWheelAccumulator <= -WHEEL_DELTA) {
    FWheelAccumulator += WHEEL_DELTA;
    ScrollVertFor(-WHEEL_DELTA);
  }
  return true;
}

void TKlvEditPrintPreview::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (CanFocus() && !Focused()) SetFocus();
  inherited::MouseDown(Button, Shift, X, Y);
}

void TKlvEditPrintPreview::DoPreviewPage() {
  if (OnPreviewPage) OnPreviewPage(this, FPageNumber);
}

// Switches to 100 percent for the layout, then puts the caller's mode back, and the percent too if
// that mode uses it. The view ends at the top left, and OnScaleChange can fire several times on
// the way.
void TKlvEditPrintPreview::UpdatePreview() {
  const TKlvPreviewScale OldMode = FScaleMode;
  const int32_t OldPercent = FScalePercent;
  SetScalePercent(100);
  if (FKlvEditPrint) {
    // The control's canvas needs a window; without one only the page count is asked for.
    if (HandleAllocated())
      FKlvEditPrint->LayoutFor(GetCanvas());
    else
      FKlvEditPrint->GetPageCount();
    // The new layout may have fewer pages than before, so the current page is pulled back into
    // range.
    FPageNumber = std::clamp(FPageNumber, 1, std::max(1, FKlvEditPrint->GetPageCount()));
  }
  SizeChanged();
  Invalidate();
  SetScaleMode(OldMode);
  if (OldMode == pscUserScaled) SetScalePercent(OldPercent);
  DoPreviewPage();
}

void TKlvEditPrintPreview::FirstPage() {
  FPageNumber = 1;
  UpdateScrollBars();
  DoPreviewPage();
  Invalidate();
}

void TKlvEditPrintPreview::LastPage() {
  if (FKlvEditPrint) FPageNumber = std::max(1, FKlvEditPrint->GetPageCount());
  UpdateScrollBars();
  DoPreviewPage();
  Invalidate();
}

// At the last page the number stays, yet the page event still fires; the other page commands
// report in the same way.
void TKlvEditPrintPreview::NextPage() {
  ++FPageNumber;
  if (FKlvEditPrint) FPageNumber = std::min(FPageNumber, std::max(1, FKlvEditPrint->GetPageCount()));
  UpdateScrollBars();
  DoPreviewPage();
  Invalidate();
}

void TKlvEditPrintPreview::PreviousPage() {
  if (FPageNumber > 1) --FPageNumber;
  UpdateScrollBars();
  DoPreviewPage();
  Invalidate();
}

void TKlvEditPrintPreview::Print() {
  if (!FKlvEditPrint) return;
  FKlvEditPrint->PrintAll();
  // Printing sets the component up on the printer's canvas, as PrintRange does, so the layout for
  // the screen has to be made again.
  UpdatePreview();
}

int32_t TKlvEditPrintPreview::GetPageCount() { return FKlvEditPrint ? FKlvEditPrint->GetPageCount() : 0; }

TRect TKlvEditPrintPreview::SheetRect() const {
  const int32_t X = FPageLeft + FScrollPosX;
  // In whole-page mode the vertical bar stands for pages, so no vertical offset applies. The right
  // and bottom edges lie just outside the sheet.
  const int32_t Y = FPageTop + (FScaleMode == pscWholePage ? 0 : FScrollPosY);
  return TRect{X, Y, X + FPageSize.x, Y + FPageSize.y};
}

void TKlvEditPrintPreview::PaintPaper() {
  TCanvas* C = GetCanvas();
  const int32_t CW = GetClientWidth(), CH = GetClientHeight();
  C->GetBrush()->SetStyle(bsSolid);
  C->GetPen()->SetStyle(psSolid);
  C->GetPen()->SetWidth(1);
  if (!FKlvEditPrint || GetComponentState().Contains(csDesigning)) {
    C->GetBrush()->SetColor(GetColor());
    C->FillRect(TRect{0, 0, CW, CH});
    C->GetBrush()->SetColor(FPageBG);
    C->GetPen()->SetColor(clBlack);
    C->Rectangle(12, 12, 42, 55);
    return;
  }
  const TRect S = SheetRect();
  C->GetBrush()->SetColor(GetColor());
  // Four strips around the sheet instead of one fill beneath it, so the sheet's area is not
  // painted twice and does not flicker.
  C->FillRect(TRect{0, 0, CW, S.top});
  C->FillRect(TRect{0, S.top, S.left, S.bottom});
  C->FillRect(TRect{S.right, S.top, CW, S.bottom});
  C->FillRect(TRect{0, S.bottom, CW, CH});
  C->GetPen()->SetColor(clBlack);
  // The shadow is two rows below and two columns to the right, each starting one pixel further in.
  // LineTo leaves out its end point, hence the extra pixel in the end coordinates. It must follow
  // the strips, which would cover it.
  C->MoveTo(S.left + 1, S.bottom);
  C->LineTo(S.right + 1, S.bottom);
  C->MoveTo(S.left + 2, S.bottom + 1);
  C->LineTo(S.right + 2, S.bottom + 1);
  C->MoveTo(S.right, S.top + 1);
  C->LineTo(S.right, S.bottom + 1);
  C->MoveTo(S.right + 1, S.top + 2);
  C->LineTo(S.right + 1, S.bottom + 2);
  C->GetBrush()->SetColor(FPageBG);
  C->Rectangle(S);
}

void TKlvEditPrintPreview::Paint() {
  TCanvas* C = GetCanvas();
  const TRect Clip = C->GetClipRect();
  if (Clip.right <= Clip.left || Clip.bottom <= Clip.top) return;
  PaintPaper();
  if (!FKlvEditPrint || GetComponentState().Contains(csDesigning) || FPageSize.x <= 0 || FPageSize.y <= 0) return;
  const TRect S = SheetRect();
  TKlvEditPrinterInfo* Info = FKlvEditPrint->GetPrinterInfo();
  const TPoint Phys = PhysicalSize();
  const HDC DC = C->GetHandle();
  // Printer pixels map onto the sheet; the printable area starts past the unprintable
  // edges, and nothing is drawn beyond it.
  C->Refresh();
  const int Saved = SaveDC(DC);
  // The extents set next take effect only in a mapping mode that allows them, so this comes first.
  // One page of printer pixels then spans exactly the sheet.
  SetMapMode(DC, MM_ANISOTROPIC);
  SetWindowExtEx(DC, Phys.x, Phys.y, nullptr);
  SetViewportExtEx(DC, FPageSize.x, FPageSize.y, nullptr);
  // The origin is given in screen pixels, so the gutters are scaled by hand. With a left gutter of
  // 65, a page width of 2481 and a sheet 793 wide, drawing starts 20 pixels inside the sheet's
  // left edge.
  SetViewportOrgEx(DC, S.left + int32_t(int64_t(Info->GetLeftGutter()) * FPageSize.x / Phys.x),
                   S.top + int32_t(int64_t(Info->GetTopGutter()) * FPageSize.y / Phys.y), nullptr);
  // The clip rectangle is read in mapped units, so it must follow the mapping calls; here it is in
  // printer pixels.
  IntersectClipRect(DC, 0, 0, Info->GetPrintableWidth(), Info->GetPrintableHeight());
  FKlvEditPrint->PrintToCanvas(C, FPageNumber);
  C->Refresh();
  // Undoes the mapping and the clipping together, so later drawing on this canvas is in client
  // pixels again.
  RestoreDC(DC, Saved);
}
