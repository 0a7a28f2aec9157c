// The Buttons, FlatButtons and Flat tab painters, and the registration of the four
// painter styles.
#include <algorithm>

#include "lookandfeel/kcLookAndFeels.h"
#include "lookandfeel/kcPCPainters.h"
#include "lookandfeel/kdThemeManager.h"

KLV_CLASS_IMPL(TkcPCButtonedPainter)
KLV_CLASS_IMPL(TkcPCButtonsPainter)
KLV_CLASS_IMPL(TkcPCFlatButtonsPainter)
KLV_CLASS_IMPL(TkcPCFlatPainter)

TColor ComputeFlatHighlightColor(TColor Face) {
  // A system colour such as clBtnFace is an index, not a colour value, so it is resolved before
  // its channels are split.
  const uint32_t C = ColorToRGB(Face);
  // Each channel rises by 20 and stops at 255, so no carry spills into the next one: 192 becomes
  // 212, 240 becomes 255.
  auto Raise = [](uint32_t V) { return V > 235 ? 255u : V + 20; };
  return static_cast<TColor>(Raise(C & 0xFF) | (Raise((C >> 8) & 0xFF) << 8) | (Raise((C >> 16) & 0xFF) << 16));
}

namespace {
TColor gFlatHighlight = clNone;
bool gRegistered = false;

// The themed "Tab" class is usable for the look-and-feel's native style.
bool ThemedTabs(TkcLookAndFeel* L) { return L && L->GetNativeStyle() && VisualStylesUsable(ThemeClassBit(tcTab)); }

// The rectangle [a0, a1) x [c0, c1) of a figure described for tabs at the top, turned to
// the tab's side inside the rectangle R.
TRect TurnRect(TkcTabPosition Side, const TRect& R, int32_t a0, int32_t c0, int32_t a1, int32_t c1) {
  const bool H = Side == tpTop || Side == tpBottom;
  const int32_t C0 = H ? R.top : R.left, C1 = H ? R.bottom : R.right;
  const bool Mirror = Side == tpBottom || Side == tpRight;
  // Mirroring swaps the two ends, which keeps the range half-open. With R from 100 to 126 across,
  // the strip 123..124 turns into 102..103 for a bottom tab.
  const int32_t x0 = Mirror ? C0 + C1 - c1 : c0, x1 = Mirror ? C0 + C1 - c0 : c1;
  return H ? TRect{a0, x0, a1, x1} : TRect{x0, a0, x1, a1};
}
TPoint TurnPoint(TkcTabPosition Side, const TRect& R, int32_t a, int32_t c) {
  const bool H = Side == tpTop || Side == tpBottom;
  const int32_t C0 = H ? R.top : R.left, C1 = H ? R.bottom : R.right;
  // A point names a pixel, not an edge, hence the extra -1: c = C0 lands on C1 - 1, the last pixel
  // inside R.
  const int32_t x = (Side == tpBottom || Side == tpRight) ? C0 + C1 - 1 - c : c;
  return H ? TPoint{a, x} : TPoint{x, a};
}
}  // namespace

TColor FlatPainterHighlightColor() {
  // clNone marks the colour as not yet computed; later calls return the cached value until a
  // registration computes it again.
  if (gFlatHighlight == clNone) gFlatHighlight = ComputeFlatHighlightColor(clBtnFace);
  return gFlatHighlight;
}

void RegisterStandardPainterClasses() {
  if (gRegistered) return;
  gRegistered = true;
  gFlatHighlight = ComputeFlatHighlightColor(clBtnFace);
  // The order matters: look-and-feel searches run backwards, so Flat is asked first and Tabs last,
  // while Tabs, when the list starts empty, is the fallback of GetDefaultStyleID.
  RegisterPainterClass(PainterClassOf<TkcPCTabsPainter>());
  RegisterPainterClass(PainterClassOf<TkcPCButtonsPainter>());
  RegisterPainterClass(PainterClassOf<TkcPCFlatButtonsPainter>());
  RegisterPainterClass(PainterClassOf<TkcPCFlatPainter>());
}

void UnregisterStandardPainterClasses() {
  if (!gRegistered) return;
  gRegistered = false;
  // If no other painter classes are registered, removing the last of these four also frees the
  // registry.
  UnregisterPainterClass(PainterClassOf<TkcPCTabsPainter>());
  UnregisterPainterClass(PainterClassOf<TkcPCButtonsPainter>());
  UnregisterPainterClass(PainterClassOf<TkcPCFlatButtonsPainter>());
  UnregisterPainterClass(PainterClassOf<TkcPCFlatPainter>());
}

namespace {
// The painter module registers its styles when the program starts.
struct TRegisterAtStart {
  // The flag and the colour cache are defined earlier in this source file, so they are initialized
  // before this constructor uses them.
  TRegisterAtStart() { RegisterStandardPainterClasses(); }
} gRegisterAtStart;
}  // namespace

// ----- Buttoned --------------------------------------------------------------------------------

bool TkcPCButtonedPainter::UsesMainTabMargins(int32_t V) {
  TkcCustomTabControl* C = FControl;
  // The mark is tested first and wins: a marked tab is refused even when it is also pressed,
  // selected or the main tab.
  if (V == C->MarkedTab) return false;
  return V == C->PressedTab || C->GetTabs()->GetVisibleTab(V)->GetSelected() || V == C->MainTab;
}

TColor TkcPCButtonedPainter::GetTabColor(int32_t V) {
  // Highlighting outranks the main tab colour, so a highlighted main tab still shows clHighlight.
  if (FControl->GetTabs()->GetVisibleTab(V)->GetHighlighted()) return clHighlight;
  if (V == FControl->MainTab) return clBtnHighlight;
  return FControl->GetColor();
}

void TkcPCButtonedPainter::GetDisplayRect(TRect& R) {
  TkcPCStandardPainter::GetDisplayRect(R);
  const TkcCustomTabControl* C = FControl;
  // Two pixels are kept free between the tab rows and the page, and a frame takes two more on each
  // side. With tabs at the top and a frame, the top edge moves by 4 and the others by 2.
  if (!C->GetHideTabs() && C->RowCount > 0) switch (C->GetTabPosition()) {
      case tpTop: R.top += 2; break;
      case tpBottom: R.bottom -= 2; break;
      case tpLeft: R.left += 2; break;
      case tpRight: R.right -= 2; break;
    }
  if (C->GetShowFrame()) InflateRect(&R, -2, -2);
  // In a very small control the insets can cross over; the rectangle then collapses to zero size
  // instead of turning inside out.
  if (R.right < R.left) R.right = R.left;
  if (R.bottom < R.top) R.bottom = R.top;
}

void TkcPCButtonedPainter::PaintPageFrame() {
  if (FControl->GetShowFrame()) TkcPCStandardPainter::PaintPageFrame();
}

void TkcPCButtonsPainter::PaintTabFrame(int32_t V) {
  TkcCustomTabControl* C = FControl;
  TkcTab* Tab = C->GetTabs()->GetVisibleTab(V);
  TkcCanvas* Cv = Canvas();
  TRect R = Tab->GetFullRect();
  // Here a marked tab is drawn sunken too, although UsesMainTabMargins leaves it out.
  const bool Sunken = V == C->PressedTab || Tab->GetSelected() || V == C->MainTab || V == C->MarkedTab;
  TRect F = R;
  if (Sunken) {
    // Swapping the dark and light colours of both nested frames is what makes the button look
    // pressed in or raised.
    Cv->DrawComplexFrame(F, cl3DDkShadow, clBtnHighlight);
    InflateRect(&F, -1, -1);
    Cv->DrawComplexFrame(F, clBtnShadow, cl3DLight);
  } else {
    Cv->DrawComplexFrame(F, clBtnHighlight, cl3DDkShadow);
    InflateRect(&F, -1, -1);
    Cv->DrawComplexFrame(F, cl3DLight, clBtnShadow);
  }
  InflateRect(&F, -1, -1);
  Cv->FillSolid(F, GetTabColor(V));
  // R is still the full tab rectangle, so the focus mark sits one pixel inside the tab and
  // overlaps the inner frame. It comes after the fill, which would otherwise cover part of it.
  InflateRect(&R, -1, -1);
  DrawFocusMark(V, R);
}

// ----- FlatButtons -----------------------------------------------------------------------------

bool TkcPCFlatButtonsPainter::AcceptsLookAndFeel(TkcLookAndFeel* L) {
  // Usable themed tabs are declined whatever the kind, which leaves such a look-and-feel to
  // another painter class.
  if (!L || ThemedTabs(L)) return false;
  return L->GetKind() == lfFlat;
}

void TkcPCFlatButtonsPainter::PaintTabFrame(int32_t V) {
  TkcCustomTabControl* C = FControl;
  TkcCanvas* Cv = Canvas();
  TRect R = C->GetTabs()->GetVisibleTab(V)->GetFullRect();
  TRect F = R;
  // F shrinks by one pixel per frame drawn, so the fill below starts 2 pixels in for a sunken tab,
  // 1 for a hot or marked one and 0 for a plain one.
  if (UsesMainTabMargins(V)) {
    Cv->DrawComplexFrame(F, clBtnShadow, clBtnHighlight);
    InflateRect(&F, -1, -1);
    Cv->DrawComplexFrame(F, cl3DDkShadow, cl3DLight);
    InflateRect(&F, -1, -1);
  } else if (V == C->HotTab || V == C->MarkedTab) {
    Cv->DrawComplexFrame(F, clBtnHighlight, clBtnShadow);
    InflateRect(&F, -1, -1);
  }
  Cv->FillSolid(F, GetTabColor(V));
  InflateRect(&R, -1, -1);
  DrawFocusMark(V, R);
}

void TkcPCFlatButtonsPainter::PaintTab(int32_t V) {
  // The base class paints the tab itself; the rest adds a two-pixel divider in the gap between
  // this tab and the next one of its row.
  TkcPCStandardPainter::PaintTab(V);
  TkcCustomTabControl* C = FControl;
  if (C->GetRotate()) return;
  int32_t First, Last;
  C->GetTabsRange(First, Last);
  // The last tab in the range has no neighbour, and GetVisibleTab must not be asked for an index
  // past it.
  if (V + 1 > Last) return;
  TkcTab* Tab = C->GetTabs()->GetVisibleTab(V);
  TkcTab* Next = C->GetTabs()->GetVisibleTab(V + 1);
  if (Next->Row != Tab->Row) return;
  const int32_t Gap = GetTabsGap().x;
  if (Gap <= 0) return;
  const TRect N = Tab->GetNormalRect();
  const bool Vert = C->RowsVertical(), Rev = C->ReversedOrder();
  TRect G;
  if (!Vert)
    G = Rev ? TRect{N.left - Gap, N.top, N.left, N.bottom} : TRect{N.right, N.top, N.right + Gap, N.bottom};
  else
    G = Rev ? TRect{N.left, N.top - Gap, N.right, N.top} : TRect{N.left, N.bottom, N.right, N.bottom + Gap};
  TRect Area;
  C->GetRowArea(V, Area);
  TRect Clip;
  // A gap scrolled wholly out of the row area is skipped. These exits come before RestoreClip,
  // which runs only after ClipToRect has succeeded.
  if (!IntersectRect(&Clip, &G, &Area) || !ClipToRect(Clip, true)) return;
  TkcCanvas* Cv = Canvas();
  Cv->FillSolid(G, C->GetColor());
  // Centres the two-pixel divider: a gap of 8 gives 3, so the lines fall on pixels 3 and 4 with 3
  // free on either side.
  const int32_t At = (Gap - 2) / 2;
  if (!Vert) {
    const int32_t X = G.left + At;
    Cv->FillSolid(TRect{X, G.top + 1, X + 1, G.bottom - 1}, clBtnShadow);
    Cv->FillSolid(TRect{X + 1, G.top + 1, X + 2, G.bottom - 1}, clBtnHighlight);
  } else {
    const int32_t Y = G.top + At;
    Cv->FillSolid(TRect{G.left + 1, Y, G.right - 1, Y + 1}, clBtnShadow);
    Cv->FillSolid(TRect{G.left + 1, Y + 1, G.right - 1, Y + 2}, clBtnHighlight);
  }
  RestoreClip();
  // The exclusion follows RestoreClip, which would otherwise undo it; it keeps later background
  // painting off the finished gap.
  Cv->ExcludeClip(Clip);
}

// ----- Flat --------------------------------------------------------------------------------------

bool TkcPCFlatPainter::AcceptsLookAndFeel(TkcLookAndFeel* L) {
  // This differs from the FlatButtons test only in the kind, so the two never accept the same
  // look-and-feel.
  if (!L || ThemedTabs(L)) return false;
  return L->GetKind() == lfUltraFlat;
}

int32_t TkcPCFlatPainter::CalculateTabNormalHeight() {
  int32_t H = std::max(GetContentHeight(), 17);
  const int32_t Asked = FControl->GetTabHeight() - 4;
  // The requested height can only enlarge the tab. A TabHeight of 25 asks for 21 and wins over
  // content of 18; a TabHeight of 20 asks for 16 and is ignored.
  if (Asked >= 17 && Asked > H) H = Asked;
  return H;
}

int32_t TkcPCFlatPainter::GetMinTabWidth() {
  int32_t W, H;
  FControl->GetPCImages()->GetImageSize(W, H);
  // A 16-pixel image with a border of 2 gives 16 + 4 + 16 = 36; without images the minimum is 12.
  return W > 0 ? W + 2 * FControl->GetImageBorder() + 16 : 12;
}

int32_t TkcPCFlatPainter::CalculateTabNormalWidth(TkcTab* Tab) {
  const int32_t Min = GetMinTabWidth();
  // A fixed width counts only from the minimum upwards; a smaller one, zero included, falls
  // through to measuring the tab.
  if (FControl->GetTabWidth() >= Min) return FControl->GetTabWidth();
  int32_t W, H;
  FControl->GetPCImages()->GetImageSize(W, H);
  // With a 16-pixel image and a border of 2 this starts at 24. A caption 40 wide brings it to 73,
  // while an empty one gives 36, exactly the minimum.
  int32_t Result = W > 0 ? W + 2 * FControl->GetImageBorder() + 4 : 0;
  const std::string& D = Tab->GetDisplayCaption();
  if (D.empty()) {
    Result += 12;
  } else {
    Result += CaptionTextWidth(Tab) + 9;
  }
  return std::max(Result, Min);
}

TPoint TkcPCFlatPainter::GetTabsGap() { return FControl->GetRotate() ? TPoint{6, 1} : TPoint{1, 6}; }

void TkcPCFlatPainter::GetTabCorrection(int32_t V, TRect& R) {
  // These are edge offsets that grow the main tab by one pixel on every side. The -1 test stops an
  // absent tab from matching a MainTab of -1.
  R = V != -1 && V == FControl->MainTab ? TRect{-1, -1, 1, 1} : TRect{0, 0, 0, 0};
}

void TkcPCFlatPainter::GetTextMargins(int32_t V, TRect& R) {
  R = TRect{0, 2, 0, -1};
  const int32_t K = FControl->GetTabs()->GetVisibleTab(V)->DrawKind();
  // For these draw kinds the bottom margin becomes 0 instead of -1.
  if (K == 5 || K == 7 || K == 10) R.bottom += 1;
}

// The main tab's extra pixel of padding equals the one by which GetTabCorrection pushes its edges
// out.
TPoint TkcPCFlatPainter::GetTextPadding(int32_t V) { return V == FControl->MainTab ? TPoint{3, 3} : TPoint{2, 2}; }

TColor TkcPCFlatPainter::GetTabColor(int32_t V) {
  if (FControl->GetTabs()->GetVisibleTab(V)->GetHighlighted()) return clHighlight;
  // The main tab takes the face colour that PaintTabs also uses for the strip along the page, so
  // the two blend.
  if (V == FControl->MainTab) return clBtnFace;
  return FlatPainterHighlightColor();
}

int32_t TkcPCFlatPainter::GetNavigatorAreaLength(TkcPCNavigatorButtons Buttons) {
  int32_t N = 0;
  for (TkcPCNavigatorButton B : {nbPrev, nbNext, nbGoDialog}) N += Buttons.Contains(B);
  // Each button counts 13 pixels plus 4 of spacing, less 2 overall: three buttons need 39 + 12 - 2
  // = 49. Zero is handled apart because the formula would give -2.
  return N == 0 ? 0 : 13 * N + 4 * N - 2;
}

void TkcPCFlatPainter::CalcNavigatorArea(TkcPCNavigatorButtons Buttons) {
  const bool Vertical = FControl->RowsVertical();
  const int32_t W = FControl->GetWidth(), H = FControl->GetHeight();
  const int32_t Len = GetNavigatorAreaLength(Buttons);
  const int32_t Extent = Vertical ? H : W;
  const TkcPCNavigatorPosition NP = FControl->GetNavigatorPosition();
  const bool End = Vertical ? (NP == npLeftBottom || NP == npRightBottom) : (NP == npRightTop || NP == npRightBottom);
  // A margin of 6 is kept at either end. With an extent of 300 and a length of 49, an area at the
  // far end starts at 245.
  const int32_t AlongStart = End ? Extent - 6 - Len : 6;
  const TkcTabPosition P = FControl->GetTabPosition();
  // On the far side 19 is the 13-pixel button plus the same margin of 6.
  const int32_t Across = P == tpTop || P == tpLeft ? 6 : (Vertical ? W : H) - 19;
  FNavigatorArea = Len == 0   ? TRect{0, 0, 0, 0}
                   : Vertical ? TRect{Across, AlongStart, Across + 13, AlongStart + Len}
                              : TRect{AlongStart, Across, AlongStart + Len, Across + 13};
  // Starting one pixel in with a step of 17 puts three buttons at 1..14, 18..31 and 35..48,
  // leaving one pixel free at both ends of the 49.
  int32_t At = AlongStart + 1;
  for (auto& R : FButtons) {
    R.Rect = Vertical ? TRect{Across, At, Across + 13, At + 13} : TRect{At, Across, At + 13, Across + 13};
    At += 17;
  }
}

void TkcPCFlatPainter::CalcNavigatorLayout(TkcPCNavigatorButtons Buttons, TkcPCNavigatorLayout& L) {
  const int32_t W = FControl->GetWidth(), H = FControl->GetHeight();
  const bool Vertical = FControl->RowsVertical();
  const int32_t Len = GetNavigatorAreaLength(Buttons);
  L = TkcPCNavigatorLayout{};
  TRect C{0, 0, W, H};
  const TkcTabPosition P = FControl->GetTabPosition();
  // The tab area keeps 6 pixels free at both ends of the row and 3 on the outer side, and reaches
  // the control's edge on the page side.
  switch (P) {
    case tpTop: C = TRect{6, 3, W - 6, H}; break;
    case tpBottom: C = TRect{6, 0, W - 6, H - 3}; break;
    case tpLeft: C = TRect{3, 6, W, H - 6}; break;
    case tpRight: C = TRect{0, 6, W - 3, H - 6}; break;
  }
  const TkcPCNavigatorPosition NP = FControl->GetNavigatorPosition();
  const bool End = Vertical ? (NP == npLeftBottom || NP == npRightBottom) : (NP == npRightTop || NP == npRightBottom);
  // The navigator's length is cut from whichever end it occupies.
  if (Vertical)
    (End ? C.bottom : C.top) += End ? -Len : Len;
  else
    (End ? C.right : C.left) += End ? -Len : Len;
  L.TabsAreaCopy = C;
  // This equals the length of C along the row: 300 wide with a 49-pixel navigator leaves 300 - 49
  // - 12 = 239, which is 6..245 when the navigator is on the right.
  L.AvailableLength = (Vertical ? H : W) - Len - 12;
  TRect A = C;
  // The area widens by one pixel on every side but the one facing the page, matching the pixel by
  // which the main tab grows.
  switch (P) {
    case tpTop: A = TRect{C.left - 1, C.top - 1, C.right + 1, C.bottom}; break;
    case tpBottom: A = TRect{C.left - 1, C.top, C.right + 1, C.bottom + 1}; break;
    case tpLeft: A = TRect{C.left - 1, C.top - 1, C.right, C.bottom + 1}; break;
    case tpRight: A = TRect{C.left, C.top - 1, C.right + 1, C.bottom + 1}; break;
  }
  L.TabsArea = A;
  L.NearRowsExtra = (P == tpTop || P == tpLeft) ? 1 : 0;
  L.FarRowsExtra = (P == tpBottom || P == tpRight) ? -1 : 0;
  // GetTabsGap gives 6 here for unrotated tabs and 1 for rotated ones, so the result is 5 or 0.
  L.AreaGap = GetTabsGap().y - 1;
  PlaceNavigatorButtons(Buttons);
}

void TkcPCFlatPainter::PaintNavigatorButton(TkcPCNavigatorButton Button, const TRect& R) {
  TkcCanvas* Cv = Canvas();
  const TkcNavigatorButtonState S = FControl->GetNavigatorButtonState(Button);
  // Only a pressed or hot button has a frame, sunken or raised; in other states it is a plain
  // patch of the tab background colour.
  if (S == nbsPressed || S == nbsHot) {
    if (S == nbsPressed)
      Cv->DrawComplexFrame(R, cl3DDkShadow, cl3DLight);
    else
      Cv->DrawComplexFrame(R, cl3DLight, cl3DDkShadow);
    TRect F = R;
    InflateRect(&F, -1, -1);
    Cv->FillSolid(F, clBtnFace);
  } else {
    Cv->FillSolid(R, FlatPainterHighlightColor());
  }
  const int32_t D = GlyphDirection(Button);
  TPoint Off;
  int32_t Scale = 4;
  if (Button == nbGoDialog) {
    Scale = 3;
    // The dialog glyph moves down by one pixel while pressed; the arrows below stay in place.
    Off = TPoint{3, S == nbsPressed ? 5 : 4};
  } else {
    static const TPoint Offsets[4] = {{5, 2}, {3, 2}, {2, 5}, {2, 3}};
    // The glyph direction is used as an index here and must lie in 0..3.
    Off = Offsets[D];
  }
  const TPoint At{R.left + Off.x, R.top + Off.y};
  // A disabled control overrides the button's own state for the glyph, though the background above
  // still follows that state.
  if (!FControl->GetEnabled()) {
    DrawGlyph(D, Scale, At, static_cast<TColor>(0xC0C0C0));
  } else if (S == nbsDisabled) {
    // The light copy goes one pixel down and right and is drawn first, so the shadow-coloured
    // glyph on top looks engraved.
    DrawGlyph(D, Scale, TPoint{At.x + 1, At.y + 1}, clBtnHighlight);
    DrawGlyph(D, Scale, At, clBtnShadow);
  } else {
    DrawGlyph(D, Scale, At, S == nbsPressed ? clBtnHighlight : clBtnText);
  }
}

void TkcPCFlatPainter::GetDisplayRect(TRect& R) {
  const TkcCustomTabControl* C = FControl;
  // The base class is not called: the page starts as the whole control and is then cut back by the
  // rows on either side.
  R = TRect{0, 0, C->GetWidth(), C->GetHeight()};
  if (C->GetHideTabs()) return;
  const bool V = C->RowsVertical();
  const bool FarSide = C->GetTabPosition() == tpBottom || C->GetTabPosition() == tpRight;
  // Rows not counted as near lie at the far edge. The page keeps 2 pixels from rows on the tab
  // position's own side and 5 from those opposite. With tabs at the top, a near area ending at 24
  // starts the page at 26, and a far area starting at 200 ends it at 195.
  if (C->RowCount - C->NearRowCount > 0)
    (V ? R.right : R.bottom) = (V ? C->FarRowArea.left : C->FarRowArea.top) - (FarSide ? 2 : 5);
  if (C->NearRowCount > 0)
    (V ? R.left : R.top) = (V ? C->NearRowArea.right : C->NearRowArea.bottom) + (FarSide ? 5 : 2);
  if (R.right < R.left) R.right = R.left;
  if (R.bottom < R.top) R.bottom = R.top;
}

void TkcPCFlatPainter::PaintPageFrame() {
  TRect R;
  GetDisplayRect(R);
  if (IsRectEmpty(&R)) return;
  Canvas()->FillSolid(R, FControl->GetColor());
  // Taking the page out of the clip keeps the tab bands, painted with a 3-pixel overhang, from
  // running over it.
  Canvas()->ExcludeClip(R);
}

void TkcPCFlatPainter::PaintSeparator(int32_t V, int32_t Next) {
  TkcCustomTabControl* C = FControl;
  // The main tab grows by one pixel, which fills the one-pixel gap where a separator would stand.
  if (V == C->MainTab || Next == C->MainTab) return;
  TkcTab* Tab = C->GetTabs()->GetVisibleTab(V);
  if (C->GetTabs()->GetVisibleTab(Next)->Row != Tab->Row) return;
  const TRect N = Tab->GetNormalRect();
  const TkcTabPosition Side = Tab->Side();
  const bool Rev = C->ReversedOrder();
  TRect L;
  // Across: for the near side from one pixel outside the tab to two inside its page edge;
  // for the far side from one pixel inside to the page edge.
  switch (Side) {
    case tpTop: L = TRect{0, N.top - 1, 1, N.bottom - 1}; break;
    case tpBottom: L = TRect{0, N.top + 1, 1, N.bottom + 1}; break;
    case tpLeft: L = TRect{N.left - 1, 0, N.right - 1, 1}; break;
    case tpRight: L = TRect{N.left + 1, 0, N.right + 1, 1}; break;
  }
  // The zeros above are placeholders: the position along the row is filled in here, one pixel past
  // the tab, on the side where the next tab lies.
  if (Side == tpTop || Side == tpBottom) {
    const int32_t X = Rev ? N.left - 1 : N.right;
    L.left = X;
    L.right = X + 1;
  } else {
    const int32_t Y = Rev ? N.top - 1 : N.bottom;
    L.top = Y;
    L.bottom = Y + 1;
  }
  Canvas()->FillSolid(L, clBtnFace);
  // The band background is filled after the separators, so the line has to leave the clip to
  // survive it.
  Canvas()->ExcludeClip(L);
}

void TkcPCFlatPainter::PaintTabs() {
  TkcCustomTabControl* C = FControl;
  TkcPCLineIndexBoundsArray Rows;
  C->GetRowBounds(Rows);
  TkcCanvas* Cv = Canvas();
  const TColor Light = FlatPainterHighlightColor();
  for (const auto& B : Rows) {
    // A first index of -1 marks a row without tabs.
    if (B.First == -1) continue;
    // Exclusions made while painting a row last only until its RestoreClip; the whole band is
    // excluded afterwards in their place.
    SaveClip();
    for (int32_t V = B.First; V <= B.Last; ++V) {
      PaintTab(V);
      if (V < B.Last) PaintSeparator(V, V + 1);
    }
    TkcTab* First = C->GetTabs()->GetVisibleTab(B.First);
    // The first tab stands for the whole row. Its normal rectangle is used because the full one
    // may include the main tab's extra pixels.
    const TRect N = First->GetNormalRect();
    const TkcTabPosition Side = First->Side();
    const bool H = Side == tpTop || Side == tpBottom;
    const TRect Band =
        H ? TRect{0, N.top - 3, C->GetWidth(), N.bottom + 3} : TRect{N.left - 3, 0, N.right + 3, C->GetHeight()};
    const int32_t A0 = H ? Band.left : Band.top, A1 = H ? Band.right : Band.bottom;
    const int32_t C0 = H ? Band.top : Band.left, C1 = H ? Band.bottom : Band.right;
    const TColor LineColor = Side == tpTop || Side == tpLeft ? static_cast<TColor>(0xFFFFFF) : clBtnText;
    // From the page side inwards the band holds 2 pixels of face colour, a 1-pixel line and the
    // light background. A top tab at 6..24 gives a band of 3..27 with the line at 24..25, the face
    // strip at 25..27 and the rest light; for a bottom tab the same figure is mirrored to 5..6 and
    // 3..5.
    Cv->FillSolid(TurnRect(Side, Band, A0, C1 - 3, A1, C1 - 2), LineColor);
    Cv->FillSolid(TurnRect(Side, Band, A0, C1 - 2, A1, C1), clBtnFace);
    Cv->FillSolid(TurnRect(Side, Band, A0, C0, A1, C1 - 3), Light);
    RestoreClip();
    Cv->ExcludeClip(Band);
  }
}

void TkcPCFlatPainter::PaintTabFrame(int32_t V) {
  TkcCustomTabControl* C = FControl;
  TkcTab* Tab = C->GetTabs()->GetVisibleTab(V);
  TkcCanvas* Cv = Canvas();
  const TRect Full = Tab->GetFullRect();
  const TColor Color = GetTabColor(V);
  // Tabs other than the main one are a plain fill, with neither edges nor a focus mark.
  if (V != C->MainTab) {
    Cv->FillSolid(Full, Color);
    return;
  }
  const TkcTabPosition Side = Tab->Side();
  const bool H = Side == tpTop || Side == tpBottom;
  // L and R run along the row, T and B across it, so the outline is described once for a top tab
  // and Line turns each point to the real side.
  const int32_t L = H ? Full.left : Full.top, R = H ? Full.right : Full.bottom;
  const int32_t T = H ? Full.top : Full.left, B = H ? Full.bottom : Full.right;
  auto Line = [&](std::initializer_list<TPoint> Pts, TColor Col) {
    std::vector<TPoint> P;
    for (const TPoint& Q : Pts) P.push_back(TurnPoint(Side, Full, Q.x, Q.y));
    DrawPolyline(P.data(), static_cast<int32_t>(P.size()), Col);
  };
  Line({{L, B - 1}, {L, T}, {R - 1, T}}, static_cast<TColor>(0xFFFFFF));
  // Starting at T + 1 leaves the white corner pixel untouched.
  Line({{R - 1, T + 1}, {R - 1, B - 1}}, clBtnText);
  // The edge facing the page is drawn in the tab's own colour, so the tab looks open towards the
  // page.
  Line({{L + 1, B - 1}, {R - 2, B - 1}}, Color);
  TRect In = Full;
  InflateRect(&In, -1, -1);
  Cv->FillSolid(In, Color);
  TRect F = Full;
  // The focus rectangle is shifted differently for each side before the common inset. For a top
  // tab, a full rectangle of {10, 5, 60, 25} becomes {9, 4, 60, 27} and then {10, 5, 59, 26}.
  switch (Side) {
    case tpTop: F = TRect{F.left - 1, F.top - 1, F.right, F.bottom + 2}; break;
    case tpBottom: F = TRect{F.left, F.top - 1, F.right, F.bottom}; break;
    case tpLeft: F = TRect{F.left - 1, F.top - 1, F.right + 2, F.bottom}; break;
    case tpRight: F = TRect{F.left - 2, F.top, F.right, F.bottom}; break;
  }
  InflateRect(&F, -1, -1);
  DrawFocusMark(V, F);
}
