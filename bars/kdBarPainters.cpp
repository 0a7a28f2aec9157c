// The Standard painter (classic three-dimensional bars: raised and sunken edges, dithered
// checked buttons, two grip fingers, the system caption close button) and the Enhanced
// painter on it (one grip finger, the quick-customization mark with chevrons).
#include <algorithm>

#include "bars/kdBarDraw.h"
#include "bars/kdBarPainters.h"
#include "bars/kdBarPaintersUtil.h"
#include "lookandfeel/kdOffice11.h"
#include "platform/win32_user.h"

using klv::bars::paintutil::TBrushScope;
using klv::bars::paintutil::TPenScope;

namespace {

int Width(const RECT& R) { return R.right - R.left; }
int Height(const RECT& R) { return R.bottom - R.top; }

// LineTo stops one pixel short of its end point, so callers pass an end one step beyond the last
// pixel they want painted.
void Line(HDC DC, int X1, int Y1, int X2, int Y2) {
  MoveToEx(DC, X1, Y1, nullptr);
  LineTo(DC, X2, Y2);
}

// Polyline also leaves its last point unpainted with these thin pens. The final point in each list
// therefore gives the direction and length of the last stroke, not a visible pixel.
void Poly(HDC DC, std::initializer_list<POINT> Pts) { Polyline(DC, Pts.begin(), static_cast<int>(Pts.size())); }

// Colour is a COLOR_ index that is looked up here, so an RGB value must not be passed.
void SetPixelColour(HDC DC, int X, int Y, int Colour) { SetPixel(DC, X, Y, GetSysColor(Colour)); }

}  // namespace

// ---- Standard -------------------------------------------------------------------------------

void TkdBarItemControlStandardPainter::DrawButtonBorder(const TkdBarPaintView& V, HDC DC, const TkdBarButtonState& S,
                                                        const RECT& R, bool RoomForBorder, HBRUSH FaceBrush) const {
  const bool InMenu = V.Layout == vlMenu;
  // A hot menu item without a glyph is left out here, because ButtonBackgroundBrush gives it the
  // selection brush instead of an edge. It then reaches the branch below and gets a plain frame if
  // there is room for one.
  if (S.Down || (S.Hot && !InMenu) || (S.Hot && InMenu && !S.Glyphless)) {
    RECT E = R;
    // DrawEdge works on a copy, and a checked or pressed button sinks while a merely hot one
    // rises.
    DrawEdge(DC, &E, S.Pressed || S.Down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  } else if (RoomForBorder) {
    FrameBackground(V, DC, S.Pressed || S.Down || S.Hot || V.NonRecent, FaceBrush, R);
  }
}

void TkdBarItemControlStandardPainter::DrawCheckGlyph(const TkdBarPaintView& V, HDC DC, int32_t S, int32_t X,
                                                      int32_t Y) const {
  // One stroke of the check mark, moved down by C pixels; stacking strokes gives it thickness.
  // With S = 1 and C = 0 it runs from (X+1, Y+2) down to (X+3, Y+4) and up to (X+7, Y), since the
  // end point (X+8, Y-1) is not painted.
  auto Stroke = [&](int C) { Poly(DC, {{X + S, Y + C + 2 * S}, {X + 3 * S, Y + C + 4 * S}, {X + 8 * S, Y + C - S}}); };
  if (V.Enabled) {
    // On a black button face the main and light colours swap, so the mark keeps its contrast with
    // the background.
    const bool Black = ButtonFaceIsBlack();
    const COLORREF Main = Black ? RGB(255, 255, 255) : RGB(0, 0, 0);
    const COLORREF Light = Black ? RGB(0, 0, 0) : RGB(255, 255, 255);
    {
      TPenScope Pen(DC, RGB(0xC0, 0xC0, 0xC0));
      Stroke(0);
    }
    {
      TPenScope Pen(DC, Main);
      // With S = 1 the grey stroke lies at offset 0, the main colour at 1 and 2, and the light
      // colour at 3. The bands touch without overlapping, and the main band grows to 2 * S strokes
      // at larger scales.
      for (int C = 1; C <= 2 * S; ++C) Stroke(C);
    }
    TPenScope Pen(DC, Light);
    Stroke(2 * S + 1);
    // These two short verticals close the left and right ends of the mark in the light colour.
    // With S = 1 they cover rows Y+3 to Y+4 at X and Y+1 to Y+2 at X+8.
    Line(DC, X + S - 1, Y + 2 * S + 1, X + S - 1, Y + 6 * S - 1);
    Line(DC, X + 8 * S, Y - S + 2, X + 8 * S, Y + 3 * S);
    return;
  }
  {
    TPenScope Pen(DC, GetSysColor(COLOR_BTNSHADOW));
    for (int C = 1; C <= 2 * S; ++C) Stroke(C);
  }
  TPenScope Pen(DC, GetSysColor(COLOR_BTNHIGHLIGHT));
  // The highlight sits directly under the rising arm of the shadow strokes, which gives the
  // engraved look. With S = 1 the first line starts at (X+4, Y+6), just below the lowest shadow
  // pixel of that column at (X+4, Y+5), and the second line runs one row lower.
  for (int K = 0; K < S; ++K) {
    Line(DC, X + 3 * S + 1, Y + 7 * S - K - 1, X + 9 * S, Y + S - K);
    Line(DC, X + 4 * S, Y + 7 * S - K, X + 9 * S, Y + 2 * S - K);
  }
}

// A is the chevron's position along the bar: an x coordinate on a horizontal bar and a y
// coordinate on a vertical one. In the vertical case the x positions are counted back from the
// client's right edge, so R is not consulted.
void TkdBarItemControlStandardPainter::DrawMarkChevron(const TkdBarPaintWindow& W, HDC DC, int32_t A,
                                                       const RECT& R) const {
  const int T = R.top;
  if (!W.IsVertical()) {
    {
      TPenScope Pen(DC, GetSysColor(COLOR_BTNHIGHLIGHT));
      Line(DC, A - 1, T + 1, A + 2, T + 4);
      Line(DC, A + 3, T + 4, A - 1, T + 8);
    }
    TPenScope Pen(DC, GetSysColor(COLOR_BTNSHADOW));
    Poly(DC, {{A, T + 1}, {A + 2, T + 3}, {A + 2, T + 4}, {A - 1, T + 7}});
    return;
  }
  const int Wd = W.ClientRect.right;
  {
    TPenScope Pen(DC, GetSysColor(COLOR_BTNSHADOW));
    Line(DC, Wd - 8, A, Wd - 4, A + 4);
    Line(DC, Wd - 4, A + 1, Wd - 2, A - 1);
  }
  TPenScope Pen(DC, GetSysColor(COLOR_BTNHIGHLIGHT));
  Poly(DC, {{Wd - 7, A}, {Wd - 5, A + 2}, {Wd - 4, A + 2}, {Wd - 1, A - 1}});
}

void TkdBarItemControlStandardPainter::DrawMarkBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush,
                                                          const RECT& R) const {
  W.FillBackground(DC, R, Brush, false);
}

void TkdBarItemControlStandardPainter::DrawDisabledDot(const TkdBarPaintView& V, HDC DC, const RECT& R) const {
  RECT Light = R;
  OffsetRect(&Light, 1, 1);
  // The light copy must go down first: it lies one pixel lower and to the right, and the shadow
  // copy then covers the overlap, leaving only a light rim.
  FillRect(DC, &Light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  FillRect(DC, &R, GetSysColorBrush(COLOR_BTNSHADOW));
}

// Paints a menu item from left to right as a square for the glyph, a one-pixel column and the text
// area. For R = {0, 0, 100, 20} these span x 0 to 20, 20 to 21 and 21 to 100, and the text starts
// at 23. Without a window there are no brushes to take, so nothing is painted.
void TkdBarItemControlStandardPainter::DrawMenuButton(const TkdBarPaintView& V, HDC DC, bool Down, bool ShowsGlyph,
                                                      bool Hot, const RECT& R) const {
  if (!V.Window || R.right <= R.left || R.bottom <= R.top) return;
  const TkdBarPaintWindow& W = *V.Window;
  const RECT Square{R.left, R.top, R.left + Height(R), R.bottom};
  TkdBarButtonState S;
  S.Down = Down;
  S.Hot = Hot;
  S.Glyphless = !ShowsGlyph || !V.HasImage();
  DrawButtonWithGlyph(V, Square, S, true, !ShowsGlyph);
  const RECT Column{Square.right, R.top, Square.right + 1, R.bottom};
  const bool UseBrush = Hot || V.NonRecent;
  // The column joins the selection only when the square is selected too, which is the same test as
  // in ButtonBackgroundBrush. Next to a raised or checked glyph it stays in the bar's background
  // and separates the button from the highlighted text.
  DrawBackground(V, DC, UseBrush, Hot && S.Glyphless && !Down ? W.SelectedBrush : W.BkBrush, Column);
  const RECT Rest{Column.right, R.top, R.right, R.bottom};
  DrawBackground(V, DC, UseBrush, Hot ? W.SelectedBrush : W.BkBrush, Rest);
  RECT Text = Rest;
  Text.left += 2;
  DrawItemText(V, DC, false, false, false, Hot, V.Enabled, 0, Text, V.Caption);
}

// R is shrunk in place by the thickness of the edge, so the caller gets back the area left for the
// content.
void TkdBarItemControlStandardPainter::DrawViewFrame(const TkdBarPaintView& V, HDC DC, RECT& R) const {
  DrawEdge(DC, &R, BDR_SUNKENOUTER, BF_RECT);
  InflateRect(&R, -1, -1);
}

void TkdBarItemControlStandardPainter::DrawSpinButtonFrame(const TkdBarPaintView& V, HDC DC, bool Pressed, bool Hot,
                                                           bool Enabled, RECT& R) const {
  const HBRUSH Bk = V.Window ? V.Window->BkBrush : GetSysColorBrush(COLOR_BTNFACE);
  // The cold state still paints the border ring, in the background brush, so an edge left from an
  // earlier hot state is covered.
  if (Hot)
    DrawEdge(DC, &R, Pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  else
    FrameRect(DC, &R, Bk);
  InflateRect(&R, -1, -1);
  FillRect(DC, &R, Bk);
}

HBRUSH TkdBarItemControlStandardPainter::ButtonBackgroundBrush(const TkdBarPaintView& V,
                                                               const TkdBarButtonState& S) const {
  if (!V.Window) return GetSysColorBrush(COLOR_BTNFACE);
  const TkdBarPaintWindow& W = *V.Window;
  // The checked state is tested before the selection, so a checked item keeps its checked brush
  // while hot. A disabled checked item fails this test and, because of the !S.Down below, ends
  // with the plain background brush.
  if (S.Down && V.Enabled) return S.Hot ? W.CheckedHotBrush : W.CheckedBrush;
  if (S.Hot && V.Layout == vlMenu && S.Glyphless && !S.Down) return W.SelectedBrush;
  return W.BkBrush;
}

void TkdBarItemControlStandardPainter::DrawCloseButton(const TkdBarPaintWindow& W, HDC DC, const RECT& R) const {
  RECT B = R;
  {
    TBrushScope Frame(DC, FloatCaptionColor(W, W.ManagerActive));
    FrameRect(DC, &B, Frame.Brush());
  }
  // Shrinking first keeps the caption-coloured ring visible around the system button.
  InflateRect(&B, -1, -1);
  DrawFrameControl(DC, &B, DFC_CAPTION, DFCS_CAPTIONCLOSE | (W.CloseButtonState == 2 ? DFCS_PUSHED : 0));
}

void TkdBarItemControlStandardPainter::DrawGripFinger(HDC DC, const RECT& R, bool Vertical, bool CornerPixel) const {
  RECT F = R;
  DrawEdge(DC, &F, BDR_RAISEDINNER, BF_RECT);
  // The recoloured corner is the top right for a finger lying across a vertical bar and the bottom
  // left for an upright one. It must follow DrawEdge, which paints the same pixels.
  if (CornerPixel) {
    if (Vertical)
      SetPixelColour(DC, F.right - 1, F.top, COLOR_BTNHIGHLIGHT);
    else
      SetPixelColour(DC, F.left, F.bottom - 1, COLOR_BTNHIGHLIGHT);
  }
  RECT Inside = F;
  InflateRect(&Inside, -1, -1);
  // A finger two pixels wide or less has no interior, and the test skips the fill for it.
  if (Inside.right > Inside.left && Inside.bottom > Inside.top) FillRect(DC, &Inside, GetSysColorBrush(COLOR_BTNFACE));
  // The finger is taken out of the clip region so that later background fills on this DC cannot
  // paint over it. The exclusion stays in force after the return, so anything meant to appear on
  // the finger has to be drawn before this.
  ExcludeClipRect(DC, F.left, F.top, F.right, F.bottom);
}

// R comes back two pixels smaller on each side whether or not the bar can move; the fingers are
// placed inside that reduced area.
void TkdBarItemControlStandardPainter::DrawDockedBarBorder(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush,
                                                           RECT& R) const {
  DrawEdge(DC, &R, BDR_RAISEDINNER, BF_RECT);
  InflateRect(&R, -2, -2);
  if (!W.CanMove) return;
  // Across the bar's length: a vertical bar has its fingers lying across the top.
  const bool Vertical = W.IsVertical();
  for (int I = 0; I < 2; ++I) {
    // The second finger starts exactly where the first ends, so together they take up 2 *
    // GripWidth() pixels from GripOffset() onwards.
    const int At = GripOffset() + I * GripWidth();
    const RECT F = Vertical ? RECT{R.left, R.top + At, R.right, R.top + At + GripWidth()}
                            : RECT{R.left + At, R.top, R.left + At + GripWidth(), R.bottom};
    DrawGripFinger(DC, F, Vertical, true);
  }
}

void TkdBarItemControlStandardPainter::DrawFloatBarFrame(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, RECT& R,
                                                         const RECT& CaptionRect) const {
  DrawEdge(DC, &R, EDGE_RAISED, BF_RECT);
  InflateRect(&R, -2, -2);
  // Two one-pixel rings of button face follow the two-pixel raised edge, so R loses four pixels on
  // each side in total: {0, 0, 100, 60} becomes {4, 4, 96, 56}.
  for (int I = 0; I < 2; ++I) {
    FrameRect(DC, &R, GetSysColorBrush(COLOR_BTNFACE));
    InflateRect(&R, -1, -1);
  }
}

void TkdBarItemControlStandardPainter::DrawMDIButton(const TkdBarPaintWindow& W, int32_t Kind, const RECT& R, HDC DC,
                                                     bool Hot, bool Pressed) const {
  static constexpr UINT Kinds[3] = {DFCS_CAPTIONMIN, DFCS_CAPTIONRESTORE, DFCS_CAPTIONCLOSE};
  // Kind indexes both Kinds and MDICommandUnavailable, so this check must come before either is
  // read.
  if (Kind < 0 || Kind > 2) return;
  UINT State = Kinds[Kind];
  // An unavailable command is drawn inactive even while it is hot and pressed.
  if (W.MDICommandUnavailable[Kind])
    State |= DFCS_INACTIVE;
  else if (Hot && Pressed)
    State |= DFCS_PUSHED;
  RECT B = R;
  if (Kind == 2 && W.FlatCloseButton && W.AllowsFlatCloseButton) {
    HRGN Saved;
    bool Exists;
    SaveClipRgn(DC, Saved, Exists);
    RECT Inner = R;
    InflateRect(&Inner, -1, -1);
    // Clipping to the inner rectangle keeps the flat system button off the outermost pixel ring.
    // The old clip region has to be restored before DrawEdge, or the edge drawn in that ring would
    // be cut away.
    AddClipRect(DC, Inner);
    DrawFrameControl(DC, &B, DFC_CAPTION, State | DFCS_FLAT);
    RestoreClipRgn(DC, Saved, Exists);
    B = R;
    DrawEdge(DC, &B, Hot && Pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    return;
  }
  DrawFrameControl(DC, &B, DFC_CAPTION, State);
}

// The mark sits in the bottom right corner of a vertical bar, 9 wide and 11 high, and in the top
// right corner of a horizontal docked one with the sides exchanged. In the remaining case it takes
// the first 13 pixels of FloatMarkArea.
RECT TkdBarItemControlStandardPainter::MarkRect(const TkdBarPaintWindow& W) const {
  const RECT& C = W.ClientRect;
  if (W.IsVertical()) return RECT{C.right - 9, C.bottom - 11, C.right, C.bottom};
  if (W.IsHorizontalDocked()) return RECT{C.right - 11, C.top, C.right, C.top + 9};
  return RECT{W.FloatMarkArea.left, W.FloatMarkArea.top, W.FloatMarkArea.left + 13, W.FloatMarkArea.bottom};
}

void TkdBarItemControlStandardPainter::DrawButtonArrowPart(const TkdBarPaintView& V, HDC DC, const RECT& R,
                                                           HBRUSH FaceBrush, int ArrowColourIndex, bool Hot,
                                                           bool Pressed, bool DroppedDown, bool MenuOpen,
                                                           bool ArrowEnabled) const {
  const bool InMenu = V.Layout == vlMenu;
  DrawBackground(V, DC, V.NonRecent || (InMenu && Hot), FaceBrush, R);
  if (Hot || DroppedDown) {
    RECT E = R;
    DrawEdge(DC, &E, Pressed || DroppedDown ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  } else if (InMenu) {
    // An idle menu item gets a two-pixel etched groove at its left side instead of a full edge, to
    // set the arrow part off from the rest of the item.
    RECT Etch{R.left, R.top, R.left + 2, R.bottom};
    DrawEdge(DC, &Etch, EDGE_ETCHED, BF_LEFT | BF_RIGHT);
  }
  RECT A = R;
  if (InMenu) {
    if (Pressed) OffsetRect(&A, 1, 1);
    const int32_t Size = V.Window ? V.Window->ItemTextMargin : 4;
    DrawItemArrow(DC, A, false, ArrowEnabled, Hot, false, Size);
  } else {
    // On a toolbar, an arrow part of 9 pixels or less stays still when pressed; a wider one moves
    // by a pixel.
    if (Pressed && Width(R) > 9) OffsetRect(&A, 1, 1);
    DrawDropDownArrow(DC, A, true, ArrowEnabled, false, clBtnText);
  }
}

// The two shifts add up: content that is both checked and pressed moves two pixels right and down.
// ShiftPressedGlyph reacts to the press alone.
void TkdBarItemControlStandardPainter::ShiftPressedContent(const TkdBarPaintView& V, bool Pressed, RECT& R) const {
  if (V.Down) OffsetRect(&R, 1, 1);
  if (Pressed) OffsetRect(&R, 1, 1);
}

void TkdBarItemControlStandardPainter::ShiftPressedGlyph(const TkdBarPaintView& V, bool Pressed, RECT& R) const {
  if (Pressed) OffsetRect(&R, 1, 1);
}

void TkdBarItemControlStandardPainter::DrawComboDropButton(const TkdBarPaintView& V, HDC DC, const RECT& R,
                                                           bool Hot) const {
  if (!V.Window || R.right <= R.left || R.bottom <= R.top) return;
  const TkdBarPaintWindow& W = *V.Window;
  RECT B = R;
  B.left = R.right - W.ComboButtonWidth;
  // The button's rectangle is recorded in the view although V is const, so each paint that gets
  // past the checks above refreshes it.
  V.ComboButtonRect = B;
  int ArrowColour;
  HBRUSH Face;
  GetComboButtonColors(V, ArrowColour, Face);
  HBRUSH Border;
  if (V.Enabled && Hot) {
    RECT E = B;
    DrawEdge(DC, &E, V.DroppedDown ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    Border = W.BkBrush;
  } else {
    Border = V.Enabled ? GetSysColorBrush(COLOR_BTNHIGHLIGHT) : W.BkBrush;
    FrameRect(DC, &B, Border);
  }
  // The column left of the button takes the same brush as its border, so Border has to be set in
  // both branches above.
  const RECT Column{B.left - 1, R.top, B.left, R.bottom};
  FillRect(DC, &Column, Border);
  RECT Inner = B;
  InflateRect(&Inner, -1, -1);
  FillRect(DC, &Inner, Face);
  // Moving Inner after the fill shifts only the arrow; the face stays in place.
  if (V.DroppedDown) OffsetRect(&Inner, 1, 1);
  int32_t Wd = Width(Inner) / 2;
  // The width is made odd so that the triangle can narrow evenly to a single pixel. An Inner of 12
  // gives 6, raised to 7, while an Inner of 10 gives 5 and stays. With Inner from x 0 to 10 and y
  // 0 to 18, Top becomes 8 and Left 2.
  if (Wd % 2 == 0) ++Wd;
  const int32_t Top = (Inner.top + Inner.bottom - Wd / 2) / 2;
  const int32_t Left = (Inner.left + Inner.right - Wd) / 2;
  if (V.Enabled) {
    DrawDownTriangle(DC, ArrowColour, Wd, Top, Left);
  } else {
    DrawDownTriangle(DC, COLOR_BTNHIGHLIGHT, Wd, Top + 1, Left + 1);
    DrawDownTriangle(DC, COLOR_BTNSHADOW, Wd, Top, Left);
  }
}

void TkdBarItemControlStandardPainter::DrawDropDownListBorder(HDC DC, RECT& R) const {
  DrawEdge(DC, &R, EDGE_RAISED, BF_RECT);
  InflateRect(&R, -2, -2);
}

// ---- Enhanced -------------------------------------------------------------------------------

void TkdBarItemControlEnhancedPainter::DrawMarkChevron(const TkdBarPaintWindow& W, HDC DC, int32_t A,
                                                       const RECT& R) const {
  TPenScope Pen(DC, GetSysColor(COLOR_BTNTEXT));
  if (!W.IsVertical()) {
    const int T = R.top;
    // Two identical strokes side by side make a chevron two pixels thick. The first paints x = A,
    // A+1, A+2, A+1, A on rows T+4 to T+8, and its end point at A-1 is not painted.
    Poly(DC, {{A, T + 4}, {A + 2, T + 6}, {A - 1, T + 9}});
    Poly(DC, {{A + 1, T + 4}, {A + 3, T + 6}, {A, T + 9}});
    return;
  }
  const int Wd = W.ClientRect.right;
  Poly(DC, {{Wd - 8, A}, {Wd - 6, A + 2}, {Wd - 3, A - 1}});
  Poly(DC, {{Wd - 8, A + 1}, {Wd - 6, A + 3}, {Wd - 3, A}});
}

void TkdBarItemControlEnhancedPainter::DrawMarkBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush,
                                                          const RECT& R) const {
  RECT B = R;
  // State 0 draws the ring flat in the background brush, 1 raises it, and other values sink it.
  // The interior is filled afterwards, one pixel in, so the ring survives.
  if (W.MarkState == 0)
    FrameRect(DC, &B, Brush);
  else
    DrawEdge(DC, &B, W.MarkState == 1 ? BDR_RAISEDINNER : BDR_SUNKENINNER, BF_RECT);
  InflateRect(&B, -1, -1);
  if (B.right > B.left && B.bottom > B.top) W.FillBackground(DC, B, Brush, false);
}

// Reaches the painter's colour, low-bar test and triangle through P. The small triangle is drawn
// in both orientations, the chevrons only when the bar has hidden items.
void DrawEnhancedMarkChevrons(TkdBarItemControlPainterClass P, const TkdBarPaintWindow& W, HDC DC, const RECT& R) {
  const int Colour = P->MarkArrowColorIndex(W);
  if (W.IsHorizontalDocked()) {
    int Y = R.bottom - 7;
    if (P->IsLowBar(W, R)) ++Y;
    P->DrawDownTriangle(DC, Colour, 5, Y, R.left + 3);
  } else {
    // Pointing left: columns of 5, 3 and 1 pixels from x leftwards.
    const int X = R.left + 5, Y = R.top + 3;
    TBrushScope B(DC, GetSysColor(Colour));
    for (int I = 0; I < 3; ++I) {
      // RECT ends are exclusive. With R at the origin, the strips cover rows 3 to 7 at x = 5, rows
      // 4 to 6 at x = 4, and row 5 at x = 3.
      const RECT Col{X - I, Y + I, X - I + 1, Y + 5 - I};
      FillRect(DC, &Col, B.Brush());
    }
  }
  if (!W.HasHiddenItems) return;
  // The two-pixel chevrons at the base positions.
  TPenScope Pen(DC, GetSysColor(COLOR_BTNTEXT));
  // The chevrons stand four pixels apart, at left + 2 and left + 6 on a horizontal bar, or at
  // bottom - 9 and bottom - 5 otherwise.
  for (int I = 0; I < 2; ++I) {
    if (W.IsHorizontalDocked()) {
      const int A = R.left + 2 + 4 * I, T = R.top;
      Poly(DC, {{A, T + 4}, {A + 2, T + 6}, {A - 1, T + 9}});
      Poly(DC, {{A + 1, T + 4}, {A + 3, T + 6}, {A, T + 9}});
    } else {
      const int A = R.bottom - 9 + 4 * I, Wd = W.ClientRect.right;
      Poly(DC, {{Wd - 8, A}, {Wd - 6, A + 2}, {Wd - 3, A - 1}});
      Poly(DC, {{Wd - 8, A + 1}, {Wd - 6, A + 3}, {Wd - 3, A}});
    }
  }
}

RECT EnhancedMarkRect(const TkdBarPaintWindow& W) {
  const RECT& C = W.ClientRect;
  if (W.IsVertical()) return RECT{C.left, C.bottom - 11, C.right, C.bottom};
  return RECT{C.right - 11, C.top, C.right, C.bottom};
}

void TkdBarItemControlEnhancedPainter::DrawMarkChevrons(const TkdBarPaintWindow& W, HDC DC, const RECT& R) const {
  const int Colour = MarkArrowColorIndex(W);
  if (W.IsHorizontalDocked()) {
    int Y = R.bottom - 7;
    // On a low bar the triangle moves down one pixel, to bottom - 6.
    if (IsLowBar(W, R)) ++Y;
    DrawDownTriangle(DC, Colour, 5, Y, R.left + 3);
  } else {
    // Pointing left: columns of 5, 3 and 1 pixels from x leftwards.
    const int X = R.left + 5, Y = R.top + 3;
    TBrushScope B(DC, GetSysColor(Colour));
    for (int I = 0; I < 3; ++I) {
      const RECT Col{X - I, Y + I, X - I + 1, Y + 5 - I};
      FillRect(DC, &Col, B.Brush());
    }
  }
  // The qualified call runs the base version instead of recursing into this override, and it
  // follows the triangle on the same DC.
  TkdBarItemControlPainter::DrawMarkChevrons(W, DC, R);
}

void TkdBarItemControlEnhancedPainter::DrawDockedBarBorder(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush,
                                                           RECT& R) const {
  DrawEdge(DC, &R, BDR_RAISEDINNER, BF_RECT);
  InflateRect(&R, -2, -2);
  if (!W.CanMove) return;
  const bool Vertical = W.IsVertical();
  const int At = GripOffset();
  // One finger, a pixel shorter at both of its ends.
  const RECT F = Vertical ? RECT{R.left + 1, R.top + At, R.right - 1, R.top + At + GripWidth()}
                          : RECT{R.left + At, R.top + 1, R.left + At + GripWidth(), R.bottom - 1};
  // Passing false leaves out the highlighted corner pixel that the Standard fingers have.
  DrawGripFinger(DC, F, Vertical, false);
}

// When docked, the mark takes the last 11 pixels along the bar and its full extent across. Other
// bars fall back to the Standard rectangle.
RECT TkdBarItemControlEnhancedPainter::MarkRect(const TkdBarPaintWindow& W) const {
  const RECT& C = W.ClientRect;
  if (W.IsVertical()) return RECT{C.left, C.bottom - 11, C.right, C.bottom};
  if (W.IsHorizontalDocked()) return RECT{C.right - 11, C.top, C.right, C.bottom};
  return TkdBarItemControlStandardPainter::MarkRect(W);
}

// ---- Standard menu band and edit window ---------------------------------------------------

void TkdBarItemControlStandardPainter::DrawMenuBand(const TkdBarPaintWindow& M, const TkdBarPaintView& V,
                                                    bool NoSideBand, int32_t ItemIndex, const RECT& R, HDC DC) const {
  const int Left = NoSideBand ? R.left - 1 : R.left;
  if (V.BandStart) {
    // The light line goes above the separator when a recent item has one. With R.top at 50 and a
    // separator height of 8, Y is 41; otherwise it is 49.
    const int Y = (V.HasSeparator && !V.NonRecent) ? R.top - MenuSeparatorHeight() - 1 : R.top - 1;
    // Inside this block the rectangle hides the helper function of the same name.
    const RECT Line{Left, Y, R.right + 1, Y + 1};
    FillRect(DC, &Line, GetSysColorBrush(V.NonRecent ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
  }
  // The rest covers the menu's margins around a non-recent item with M.BkBrush, so the band
  // reaches past R on the outer sides.
  if (!V.NonRecent) return;
  const HBRUSH Current = M.BkBrush;
  if (ItemIndex == 0 && !M.HasDetachBar) {
    const RECT Above{Left, R.top - 2, R.right + 2, R.top};
    FillRect(DC, &Above, Current);
    // This pixel lies in the top right corner of the area just filled, so it has to be set after
    // the fill.
    SetPixelColour(DC, R.right + 1, R.top - 2, COLOR_BTNHIGHLIGHT);
  }
  if (NoSideBand) {
    const RECT Col{R.left - 1, R.top, R.left, R.bottom};
    FillRect(DC, &Col, Current);
  }
  const RECT Right{R.right, R.top, R.right + 2, R.bottom};
  FillRect(DC, &Right, Current);
  if (ItemIndex == M.ItemCount - 1) {
    const RECT Below{Left, R.bottom, R.right + 2, M.ClientRect.bottom};
    // The last item extends the band down to the client's bottom edge; if it already reaches that
    // far, there is nothing to fill.
    if (Below.bottom > Below.top) FillRect(DC, &Below, Current);
    if (NoSideBand) SetPixelColour(DC, R.left - 2, M.ClientRect.bottom - 1, COLOR_BTNHIGHLIGHT);
  }
}

void TkdBarItemControlStandardPainter::SetupEditWindow(const TkdBarPaintView& V, HWND Edit) const {
  // MAKELONG carries the left margin in its low word and the right margin in its high word, two
  // pixels each.
  SendMessage(Edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(2, 2));
}
