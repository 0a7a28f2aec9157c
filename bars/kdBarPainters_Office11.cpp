// The Office11 painter: docks, toolbars, marks, buttons and menus filled with gradients of
// the Office-2003 colour scheme; rounded toolbar ends with a shadow line; dotted grips; a
// dropped-down button in the toolbar's colours joined to its menu. With bar themes usable
// the size grip and push buttons are the XP painter's.
#include <algorithm>

#include "bars/kdBarDraw.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarPainters.h"
#include "bars/kdBarPaintersUtil.h"
#include "bars/kdBarToolbars.h"
#include "lookandfeel/kdOffice11.h"
#include "lookandfeel/kdThemeManager.h"
#include "platform/win32_user.h"

using namespace klv::bars::paintutil;

// The single painter is built on the first call and lives until the program ends, so callers must
// not delete it. It is const: what a method needs comes in through the window or view it is given,
// or from the scheme's shared colours and brushes.
TkdBarItemControlPainterClass TkdBarItemControlOffice11Painter::Instance() {
  static const TkdBarItemControlOffice11Painter P;
  return &P;
}

namespace {

// A TColor may hold a system colour index instead of RGB values, and GDI calls such as SetPixel
// need it resolved first.
COLORREF C(TColor Colour) { return ColorToRGB(Colour); }
// Stands in a system brush where the scheme has none. System brushes belong to Windows, so a
// caller must not delete the result.
HBRUSH Or(HBRUSH B, int SysColour) { return B ? B : GetSysColorBrush(SysColour); }
TkdBarItemControlPainterClass XP() { return TkdBarItemControlXPPainter::Instance(); }

// The 50 percent mix of two colours.
COLORREF Half(COLORREF A, COLORREF B) {
  // Each channel is averaged by itself and rounds down: 255 and 100 give 177.
  return RGB((GetRValue(A) + GetRValue(B)) / 2, (GetGValue(A) + GetGValue(B)) / 2, (GetBValue(A) + GetBValue(B)) / 2);
}

// Start and end of the gradient of a button's state.
void StateGradient(const TkdBarPaintWindow* W, bool Pressed, bool Down, bool Hot, TColor& A, TColor& B) {
  // The quick customization window has flat states: both ends get the same colour, so a gradient
  // fill with them comes out solid.
  if (W && W->IsQuickCustomizingWindow) {
    A = B = (Pressed || Down) ? Office11QuickPressedColor : Office11HotColor1;
    return;
  }
  // The mouse alone gives the hot pair. The mouse over a pressed or down button gives the pressed
  // pair turned round, so it still differs from a down button without the mouse. With no state set
  // the last branch would also give the pressed pair, so callers check for a state first.
  if (Hot && !(Pressed || Down)) {
    A = Office11HotColor1;
    B = Office11HotColor2;
  } else if (Hot) {
    A = Office11PressedColor2;
    B = Office11PressedColor1;
  } else {
    A = Office11PressedColor1;
    B = Office11PressedColor2;
    // A scheme with two equal pressed colours would make the turned pair look the same, so a down
    // button without the mouse takes the selected colour instead.
    if (A == B) A = B = Office11SelectedColor1;
  }
}

// The dock's gradient pair by its side.
void DockColours(TkdBarDockingStyle Side, TColor& A, TColor& B) {
  // Only the docks other than left and right keep a real gradient. The left dock is solid in its
  // start colour and the right dock solid in its end colour, so each matches the end of the top
  // dock's gradient that it touches.
  A = Office11FaceColor;
  B = Office11FaceLightColor;
  if (Side == dsLeft) B = A;
  if (Side == dsRight) A = B;
}

}  // namespace

HBRUSH TkdBarItemControlOffice11Painter::Office11FaceBrushOf() { return Or(Office11FaceBrush, COLOR_BTNFACE); }
HBRUSH TkdBarItemControlOffice11Painter::Office11MenuBrushOf() { return Or(Office11MenuBrush, COLOR_WINDOW); }
// A window without a manager counts as having no themes, and so does a null window.
bool TkdBarItemControlOffice11Painter::ThemesUsable(const TkdBarPaintWindow* W) {
  return W && W->Manager && W->Manager->BarVisualStylesUsable();
}

// ---- Brushes and colours ------------------------------------------------------------------

HBRUSH TkdBarItemControlOffice11Painter::BarFaceBrush(const TkdBarPaintWindow& W) const {
  return Office11MenuBrushOf();
}
HBRUSH TkdBarItemControlOffice11Painter::DockedBarFaceBrush(const TkdBarPaintWindow& W) const {
  if (W.IsMainMenu || W.IsStatusBarLike) return GetSysColorBrush(COLOR_BTNFACE);
  return Office11MenuBrushOf();
}
HBRUSH TkdBarItemControlOffice11Painter::BarCheckedBrush(const TkdBarPaintWindow& W) const {
  return Or(Office11CheckedBrush, COLOR_BTNHIGHLIGHT);
}
HBRUSH TkdBarItemControlOffice11Painter::BarCheckedHotBrush(const TkdBarPaintWindow& W) const {
  return Or(Office11PressedBrush, COLOR_BTNSHADOW);
}
HBRUSH TkdBarItemControlOffice11Painter::BarSelectedBrush(const TkdBarPaintWindow& W) const {
  return Or(Office11SelectedBrush, COLOR_HIGHLIGHT);
}
// Like the other brushes here it is shared, either the scheme's or the system's; callers only
// paint with it.
HBRUSH TkdBarItemControlOffice11Painter::ShadowBrush() const { return Or(Office11ShadowBrush, COLOR_BTNSHADOW); }
HBRUSH TkdBarItemControlOffice11Painter::StaticBorderBrush(const TkdBarPaintView& V, int32_t BorderStyle) const {
  return Or(Office11BorderBrush, COLOR_BTNSHADOW);
}
HBRUSH TkdBarItemControlOffice11Painter::SeparatorLineBrush(const TkdBarPaintWindow& M) const {
  return Or(Office11SeparatorBrush, COLOR_BTNSHADOW);
}
void TkdBarItemControlOffice11Painter::FrameWithBorderBrush(const TkdBarPaintWindow& W, HDC DC, const RECT& R) const {
  FrameBrush(DC, R, Or(Office11BorderBrush, COLOR_BTNSHADOW));
}
void TkdBarItemControlOffice11Painter::DrawHotFrame(HDC DC, const RECT& R) const {
  if (!Empty(R)) FrameHotRect(DC, R);
}

TColor TkdBarItemControlOffice11Painter::DisabledGlyphFadeColor(const TkdBarPaintWindow& W) const {
  // Uses the mark's colours for state 0 whatever state the window's own mark is in.
  return Office11MarkColors(0).Start;
}
// Active makes no difference: an inactive floating bar keeps the same caption colour.
COLORREF TkdBarItemControlOffice11Painter::FloatCaptionColor(const TkdBarPaintWindow& W, bool Active) const {
  return C(Office11ActiveCaptionColor);
}
COLORREF TkdBarItemControlOffice11Painter::FloatCaptionTextColor(const TkdBarPaintWindow& W) const {
  return C(Office11ActiveCaptionTextColor);
}
// State 1 is the hot glyph and 2 the pressed one; any other value falls back to the caption's text
// colour. DrawCaptionButtonFace uses the same numbers for the face below the glyph.
COLORREF TkdBarItemControlOffice11Painter::FloatCaptionGlyphColor(const TkdBarPaintWindow& W, int32_t State) const {
  if (State == 1) return C(Office11CaptionGlyphHotColor);
  if (State == 2) return C(Office11CaptionGlyphPressedColor);
  return C(Office11ActiveCaptionTextColor);
}
TColor TkdBarItemControlOffice11Painter::DateNavigatorColor() const { return Office11DateNavigatorColor; }
bool TkdBarItemControlOffice11Painter::HighlightsDownText() const { return !IsOffice11LunaScheme(); }

void TkdBarItemControlOffice11Painter::GetCaptionColors(bool Enabled, bool Flat, bool Highlighted, COLORREF& Text,
                                                        COLORREF& Shadow) const {
  // Disabled is tested first, so a highlighted disabled caption stays grey. A flat caption keeps
  // the normal text colour even when highlighted.
  if (!Enabled)
    Text = C(Office11DisabledTextColor);
  else if (Highlighted && !Flat)
    Text = WhiteFace() ? RGB(255, 255, 255) : C(Office11HotTextColor);
  else
    Text = C(Office11TextColor);
  // Shadow and text are the same colour in every case, so the shadow does not stand out as a
  // second colour.
  Shadow = Text;
}

void TkdBarItemControlOffice11Painter::GetEditColors(const TkdBarPaintView& V, COLORREF& TextColour,
                                                     COLORREF& BkColour) const {
  if (V.Enabled) {
    TextColour = C(Office11TextColor);
    BkColour = GetSysColor(COLOR_WINDOW);
  } else {
    TextColour = C(Office11DisabledTextColor);
    BkColour = GetSysColor(COLOR_BTNFACE);
  }
}

// ---- Docks and toolbars ------------------------------------------------------------------

void TkdBarItemControlOffice11Painter::DrawDockBackground(HDC DC, HBRUSH Brush, const RECT& R, const RECT& OriginRect,
                                                          TkdBarDockingStyle Side) const {
  if (Empty(R)) return;
  TColor A, B;
  DockColours(Side, A, B);
  // The gradient runs across the whole dock; only the asked part is painted.
  const RECT Whole = Empty(OriginRect) ? R : OriginRect;
  // The gradient is always laid over the whole dock and cut down by the clip. Filling only R would
  // restart it in each repainted piece: columns 200 to 300 of an 800-pixel dock must show the
  // colours from a quarter to three eighths of the way. The caller's clip region is put back at
  // the end.
  HRGN Saved;
  bool Exists;
  SaveClipRgn(DC, Saved, Exists);
  AddClipRect(DC, R);
  FillGradientRect(DC, Whole, A, B, true);
  RestoreClipRgn(DC, Saved, Exists);
}

void TkdBarItemControlOffice11Painter::DrawDockedBarBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush,
                                                               const RECT& R, const RECT& OriginRect) const {
  // A bar with a background bitmap has no gradient; the base painter handles it.
  if (W.BackgroundBitmap) {
    TkdBarItemControlPainter::DrawDockedBarBackground(W, DC, Brush, R, OriginRect);
    return;
  }
  if (!W.HasBorder || W.IsMainMenu) {
    // See-through: the dock's gradient continues behind the bar.
    W.FillDockBackground(DC, R, Brush);
    return;
  }
  if (Empty(R)) return;
  // The bar's own size (its client area and the 2-pixel border around it, in client
  // coordinates) shrunk by one pixel across its length.
  RECT Bar = W.ClientRect;
  // For a horizontal bar with client rows 0 to 22 the gradient spans rows -1 to 23, while the
  // columns stay as they are.
  if (W.IsVertical())
    InflateRect(&Bar, 1, 0);
  else
    InflateRect(&Bar, 0, 1);
  HRGN Saved;
  bool Exists;
  SaveClipRgn(DC, Saved, Exists);
  AddClipRect(DC, R);
  // The last argument turns the gradient to run left to right. It always runs across the bar's
  // length, so a vertical bar needs it set.
  FillMidGradientRect(DC, Bar, Office11ToolbarColor1, Office11ToolbarColor2, W.IsVertical());
  RestoreClipRgn(DC, Saved, Exists);
}

void TkdBarItemControlOffice11Painter::DrawFloatingBarBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush,
                                                                 const RECT& R, const RECT& OriginRect) const {
  // These two kinds of window are left to the base painter, which gets the caller's brush.
  if (W.IsQuickCustomizingWindow || W.BackgroundBitmap) {
    TkdBarItemControlPainter::DrawFloatingBarBackground(W, DC, Brush, R, OriginRect);
    return;
  }
  if (Empty(R)) return;
  HRGN Saved;
  bool Exists;
  SaveClipRgn(DC, Saved, Exists);
  AddClipRect(DC, R);
  // A floating bar always shades from top to bottom over its full client area; the clip limits the
  // painting to R, so partial repaints line up with what is already there.
  FillGradientRect(DC, W.ClientRect, Office11ToolbarColor1, Office11ToolbarColor2, false);
  RestoreClipRgn(DC, Saved, Exists);
}

void TkdBarItemControlOffice11Painter::FillBarNonClientArea(const TkdBarPaintWindow& W, HDC DC) const {
  FillBrush(DC, W.JointEdgeRect, Office11MenuBrushOf());
}

RECT TkdBarItemControlOffice11Painter::DockedBarBorderWidths(const TkdBarPaintWindow& W) const {
  // The main menu has no border at its two ends, only along its long sides. For the other bars
  // DrawDockedBarBorder shrinks its rectangle by a fixed 2 pixels, so a change of these widths has
  // to be made there too.
  if (!W.IsMainMenu) return RECT{2, 2, 2, 2};
  return W.IsHorizontalDocked() ? RECT{0, 2, 0, 2} : RECT{2, 0, 2, 0};
}

// The same widths as DockedBarBorderWidths, but chosen by the dock side passed in. A null bar
// counts as an ordinary bar, and for a main menu each side other than top and bottom, dsNone
// included, is treated as vertical.
RECT TkdBarItemControlOffice11Painter::FloatBarBorderWidths(const TkdBar* Bar, TkdBarDockingStyle Side) const {
  // The main menu runs to the ends of a top or bottom dock.
  if (!Bar || !Bar->GetIsMainMenu()) return RECT{2, 2, 2, 2};
  return Side == dsTop || Side == dsBottom ? RECT{0, 2, 0, 2} : RECT{2, 0, 2, 0};
}

void TkdBarItemControlOffice11Painter::DrawBarGripDots(const TkdBarPaintWindow& W, HDC DC, bool Vertical,
                                                       const RECT& R) const {
  if (!Empty(R)) DrawGripDots(DC, R, Vertical);
}

// R comes in as the whole bar with its border and goes out as the area inside the border. An empty
// R is left unchanged.
void TkdBarItemControlOffice11Painter::DrawDockedBarBorder(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush,
                                                           RECT& R) const {
  if (Empty(R)) return;
  const RECT Outer = R;
  const bool Vertical = W.IsVertical();
  if (W.IsMainMenu) {
    // Only the dock shows through, in a 2-pixel strip at each end.
    const RECT Ends[2] = {
        Vertical ? RECT{R.left, R.top, R.right, R.top + 2} : RECT{R.left, R.top, R.left + 2, R.bottom},
        Vertical ? RECT{R.left, R.bottom - 2, R.right, R.bottom} : RECT{R.right - 2, R.top, R.right, R.bottom}};
    for (const RECT& E : Ends) W.FillDockBackground(DC, E, Brush);
    const RECT Widths = DockedBarBorderWidths(W);
    R.left += Widths.left;
    R.top += Widths.top;
    R.right -= Widths.right;
    R.bottom -= Widths.bottom;
    return;
  }
  // The pixel work needs at least 5 pixels each way: with L at 0 and Rt at 4, First and Last of
  // the shadow line both land on 2. Anything smaller would put First behind Last.
  if (W.HasBorder && Width(R) > 4 && Height(R) > 4) {
    // The rounded ends: the outermost ring beyond the rounding shows the dock, the
    // diagonal corner pixels mix the dock and the bar.
    const COLORREF Dock = C(Office11FaceColor);
    // The bar's colour is computed from the gradient instead of read back from the screen, so
    // nothing needs to have been painted at that point before.
    auto BarAt = [&](int X, int Y) {
      return C(GradientColorAt(Outer, Vertical ? X : Y, Office11ToolbarColor1, Office11ToolbarColor2, Vertical));
    };
    // Rt and B are the last pixels inside the bar, while the right and bottom of a RECT lie one
    // beyond. That is why the rectangles below add 1.
    const int L = R.left, T = R.top, Rt = R.right - 1, B = R.bottom - 1;
    // The four corner pixels are plain dock colour, and the two neighbours of each are half dock
    // and half bar, which makes the corner look round.
    for (POINT P : {POINT{L, T}, POINT{Rt, T}, POINT{L, B}, POINT{Rt, B}}) SetPixel(DC, P.x, P.y, Dock);
    for (POINT P : {POINT{L + 1, T}, POINT{L, T + 1}, POINT{Rt - 1, T}, POINT{Rt, T + 1}, POINT{L + 1, B},
                    POINT{L, B - 1}, POINT{Rt - 1, B}, POINT{Rt, B - 1}})
      SetPixel(DC, P.x, P.y, Half(Dock, BarAt(P.x, P.y)));
    // The shadow line along the bottom (or the right side), its ends mixed with the dock;
    // with the mark shown its last 12 pixels are the mark's, in the mark's closing colour
    // up to the corner, which mixes the mark's corner colour with the dock.
    const COLORREF Shadow = C(Office11BarShadowColor);
    const int MarkLen = W.ShowsQuickCustomizeMark ? 12 : 0;
    // A horizontal bar 100 pixels wide has Rt at 99, so First is 2 and Last is 97. Without the
    // mark the shadow covers 2 to 97. With it ShadowEnd is 85: the shadow covers 2 to 85, the
    // mark's colour 86 to 96 and the mixed corner is 97.
    const int First = (Vertical ? T : L) + 2, Last = (Vertical ? B : Rt) - 2;  // inclusive
    const int ShadowEnd = MarkLen ? Last - MarkLen : Last;                     // inclusive
    auto Put = [&](int Along, COLORREF Colour) {
      if (Vertical)
        SetPixel(DC, Rt, Along, Colour);
      else
        SetPixel(DC, Along, B, Colour);
    };
    const RECT Line = Vertical ? RECT{Rt, First, Rt + 1, ShadowEnd + 1} : RECT{First, B, ShadowEnd + 1, B + 1};
    FillColour(DC, Line, Shadow);
    // The ends are put in after the line is filled, because the fill covers them too.
    Put(First, Half(Shadow, Dock));
    if (MarkLen) {
      const TkdOffice11MarkColors M = Office11MarkColors(W.MarkState);
      // The rectangle stops short of Last, which is left for the corner pixel set below.
      const RECT End = Vertical ? RECT{Rt, ShadowEnd + 1, Rt + 1, Last} : RECT{ShadowEnd + 1, B, Last, B + 1};
      FillColour(DC, End, C(M.End));
      Put(Last, Half(C(M.Corner), Dock));
    } else {
      Put(Last, Half(Shadow, Dock));
    }
  }
  // The rectangle shrinks by the border even when the bar was too small, or had no border, for the
  // drawing above.
  InflateRect(&R, -2, -2);
  if (!W.CanMove || Empty(R)) return;
  // R is already inside the border here, so the 3 pixels kept free on each long side put the grip
  // 5 pixels from the bar's outer edge.
  const RECT G = Vertical ? RECT{R.left + 3, R.top + GripOffset(), R.right - 3, R.top + GripOffset() + GripWidth()}
                          : RECT{R.left + GripOffset(), R.top + 3, R.left + GripOffset() + GripWidth(), R.bottom - 3};
  // The dots run along the grip: down it on a horizontal bar.
  DrawBarGripDots(W, DC, !Vertical, G);
}

void TkdBarItemControlOffice11Painter::DrawMarkBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush,
                                                          const RECT& R) const {
  if (Empty(R)) return;
  // The colours follow the mark's state; DrawDockedBarBorder asks for the same set so that the
  // piece of the mark in the bottom or right border matches.
  const TkdOffice11MarkColors M = Office11MarkColors(W.MarkState);
  const bool Vertical = W.IsVertical();
  RECT G = R;
  // A floating horizontal bar, the main menu and a bar without a border fail this test and get the
  // gradient in exactly R.
  if (W.HasBorder && !W.IsMainMenu && (W.IsVertical() || W.IsHorizontalDocked())) {
    // Starts 2 pixels later along the bar and reaches into the border across it; the bar's
    // background shows under the first two pixels.
    const RECT Under = Vertical ? RECT{R.left, R.top, R.right, R.top + 2} : RECT{R.left, R.top, R.left + 2, R.bottom};
    // The gradient below no longer covers these two pixels, so without this fill they would keep
    // whatever was painted there before.
    W.FillBackground(DC, Under, Brush, false);
    if (Vertical) {
      G.top += 2;
      G.left -= 2;
      G.right += 2;
    } else {
      // On a horizontal bar a mark of columns 88 to 100 and rows 0 to 22 becomes columns 90 to 100
      // and rows -2 to 24.
      G.left += 2;
      G.top -= 2;
      G.bottom += 2;
    }
    FillMidGradientRect(DC, G, M.Start, M.End, Vertical);
    // One pixel on the mark's first edge, one step in from its start, is blended with the bar to
    // soften the mark's inner corner.
    const POINT P = Vertical ? POINT{G.left, G.top + 1} : POINT{G.left + 1, G.top};
    const COLORREF Bar =
        C(GradientColorAt(W.ClientRect, Vertical ? P.x : P.y, Office11ToolbarColor1, Office11ToolbarColor2, Vertical));
    SetPixel(DC, P.x, P.y, Half(C(M.Corner), Bar));
    return;
  }
  FillMidGradientRect(DC, G, M.Start, M.End, Vertical);
}

RECT TkdBarItemControlOffice11Painter::MarkHitRect(const TkdBarPaintWindow& W) const {
  // On a docked bar the clickable area is larger than the mark, as the mark is also painted in the
  // border. On a horizontal bar, columns 88 to 100 and rows 0 to 22 grow to columns 87 to 102 and
  // rows -1 to 23. A floating horizontal bar keeps the plain rectangle.
  RECT M = MarkRect(W);
  if (!W.HasBorder || W.IsMainMenu) return M;
  if (W.IsVertical()) {
    M.left -= 1;
    M.right += 1;
    M.bottom += 2;
    M.top -= 1;
  } else if (W.IsHorizontalDocked()) {
    M.top -= 1;
    M.right += 2;
    M.bottom += 1;
    M.left -= 1;
  }
  return M;
}

void TkdBarItemControlOffice11Painter::InvalidateMark(const TkdBarPaintWindow& W) const {
  // The base painter deals with the mark's own rectangle first. The frame message is sent, not
  // posted, so the border has been repainted when this returns.
  TkdBarItemControlFlatPainter::InvalidateMark(W);
  // The mark reaches into the border: a docked bar repaints its frame too.
  if (W.Handle && W.DockingStyle != dsNone) SendMessage(W.Handle, WM_NCPAINT, 0, 0);
}

void TkdBarItemControlOffice11Painter::DrawMarkChevrons(const TkdBarPaintWindow& W, HDC DC, const RECT& R) const {
  if (Empty(R)) return;
  const bool Plain = !W.HasBorder || W.IsMainMenu;
  // For the arrow, O moves it back along the bar and D across it. Bars with a border use 0 for
  // both because their mark already reaches into the border.
  const int O = Plain ? 2 : 0, D = Plain ? 1 : 0;
  const COLORREF Shadow = C(Office11ChevronShadowColor), Ink = C(Office11ChevronColor);
  const bool Vertical = W.IsVertical();
  // The customize arrow: a 5-pixel bar, then a filled triangle below it (beside it on a
  // vertical bar); first the shadow one pixel right and down.
  auto Arrow = [&](int X, int Y, COLORREF Colour) {
    if (!Vertical) {
      FillColour(DC, RECT{X, Y, X + 5, Y + 1}, Colour);
      FillTriangle(DC, Colour, POINT{X, Y + 3}, POINT{X + 4, Y + 3}, POINT{X + 2, Y + 5});
    } else {
      FillColour(DC, RECT{X, Y, X + 1, Y + 5}, Colour);
      FillTriangle(DC, Colour, POINT{X + 3, Y}, POINT{X + 3, Y + 4}, POINT{X + 5, Y + 2});
    }
  };
  // In a bordered horizontal mark of columns 88 to 100 and rows 0 to 22 the arrow starts at 93,
  // 14: its bar is row 14 and its triangle starts at row 17. Without a border it starts at 91, 13.
  const int AX = Vertical ? R.right - D - 8 : R.right - O - 6 - 1;
  const int AY = Vertical ? R.bottom - O - 6 - 1 : R.bottom - D - 8;
  // The shadow overlaps the arrow, so drawing it second would cover part of the ink.
  Arrow(AX + 1, AY + 1, Shadow);
  Arrow(AX, AY, Ink);
  // The chevrons tell the user that some buttons do not fit, so a bar that shows all of its items
  // has only the arrow.
  if (!W.HasHiddenItems) return;
  // In the same bordered mark the chevrons start at 93, 3: the pairs stand at columns 93 and 97,
  // with their triangles at rows 3 and 6.
  const int CX = Vertical ? R.left - O + 3 : R.right - O - 7;
  const int CY = Vertical ? R.bottom - D - 7 : R.top - D + 3;
  // Each small triangle points along the bar, right on a horizontal bar and down on a vertical
  // one. It is 3 pixels across the bar, so two of them 3 pixels apart touch without overlapping.
  auto Small = [&](int X, int Y, COLORREF Colour) {
    if (!Vertical)
      FillTriangle(DC, Colour, POINT{X, Y}, POINT{X + 1, Y + 1}, POINT{X, Y + 2});
    else
      FillTriangle(DC, Colour, POINT{X, Y}, POINT{X + 1, Y + 1}, POINT{X + 2, Y});
  };
  for (int Pair = 0; Pair < 2; ++Pair) {
    const int X = CX + (Vertical ? 0 : 4 * Pair), Y = CY + (Vertical ? 4 * Pair : 0);
    // Each chevron: two triangles 3 pixels apart across the bar.
    for (int K = 0; K < 2; ++K) {
      const int PX = Vertical ? X + 3 * K : X, PY = Vertical ? Y : Y + 3 * K;
      Small(PX + 1, PY + 1, Shadow);
      Small(PX, PY, Ink);
    }
  }
}

// Bits above the low 24 are masked off. A value of 0x1000000 therefore gives black, while a plain
// 0 is read as system colour index 0.
void TkdBarItemControlOffice11Painter::DrawDownTriangle(HDC DC, int ColourIndex, int32_t Width, int32_t Top,
                                                        int32_t Left) const {
  // Takes a colour: index values below 0x100 are still system colour indices.
  const COLORREF Colour = ColourIndex >= 0 && ColourIndex < 0x100 ? GetSysColor(ColourIndex)
                                                                  : static_cast<COLORREF>(ColourIndex & 0xFFFFFF);
  if (Width <= 0) return;
  TBrushScope B(DC, Colour);
  // Each row loses a pixel at both sides: a width of 7 gives rows of 7, 5, 3 and 1. An even width
  // such as 6 gives 6, 4, 2 and then an empty row, which the test inside skips.
  for (int I = 0; I <= Width / 2; ++I) {
    const RECT Row{Left + I, Top + I, Left + Width - I, Top + I + 1};
    if (Row.right > Row.left) FillRect(DC, &Row, B.Brush());
  }
}

void TkdBarItemControlOffice11Painter::DrawToolbarSeparator(const TkdBarPaintWindow& W, HDC DC, bool Rotated,
                                                            HBRUSH Brush, const RECT& R) const {
  if (Empty(R)) return;
  // The background goes down first because the two lines cover only a small part of R.
  W.FillBackground(DC, R, Brush, false);
  const int M = SeparatorMargin(W, Rotated);
  const HBRUSH Dark = SeparatorLineBrush(W), Light = Or(Office11SeparatorLightBrush, COLOR_BTNHIGHLIGHT);
  // The line runs across the bar's length, so it lies flat on a vertical bar and in a rotated
  // layout.
  if (Rotated || W.IsVertical()) {
    const int Y = R.top + M;
    FillBrush(DC, RECT{R.left + 3, Y, R.right - 4, Y + 1}, Dark);
    FillBrush(DC, RECT{R.left + 4, Y + 1, R.right - 3, Y + 2}, Light);
  } else {
    const int X = R.left + M;
    // The light line is one pixel right of the dark one and one pixel lower, which gives an
    // engraved look. With R from row 0 to 22 the dark line covers rows 3 to 17 and the light one
    // rows 4 to 18.
    FillBrush(DC, RECT{X, R.top + 3, X + 1, R.bottom - 4}, Dark);
    FillBrush(DC, RECT{X + 1, R.top + 4, X + 2, R.bottom - 3}, Light);
  }
}

// ---- Floating bars ---------------------------------------------------------------------------

void TkdBarItemControlOffice11Painter::DrawFloatBarFrame(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, RECT& R,
                                                         const RECT& CaptionRect) const {
  // R goes out as the area inside the frame. In this window the first ring is the border line and
  // the rest, up to FloatFrameWidth, are filled with the caller's brush.
  if (W.IsQuickCustomizingWindow) {
    FrameBrush(DC, R, Or(Office11BorderBrush, COLOR_BTNSHADOW));
    InflateRect(&R, -1, -1);
    for (int I = 1; I < FloatFrameWidth() && !Empty(R); ++I) {
      FrameBrush(DC, R, Brush);
      InflateRect(&R, -1, -1);
    }
    return;
  }
  const COLORREF Dark = C(Office11DockDarkColor), Light = C(Office11DockLightColor);
  // An ordinary floating bar gets two dark rings and a light one, so R ends up 3 pixels smaller on
  // each side. The tests for an empty rectangle stop early on a tiny bar.
  for (int I = 0; I < 2 && !Empty(R); ++I) {
    FrameColour(DC, R, Dark);
    InflateRect(&R, -1, -1);
  }
  if (Empty(R)) return;
  FrameColour(DC, R, Light);
  // Dark corner pixels in the light ring make its corners look round.
  for (POINT P :
       {POINT{R.left, R.top}, POINT{R.right - 1, R.top}, POINT{R.left, R.bottom - 1}, POINT{R.right - 1, R.bottom - 1}})
    SetPixel(DC, P.x, P.y, Dark);
  InflateRect(&R, -1, -1);
}

void TkdBarItemControlOffice11Painter::DrawFloatCaption(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, bool Active,
                                                        const RECT& R) const {
  // The caption is filled with the toolbar's start colour in place of the caller's brush. The
  // brush is made for this one call and deleted after it, so the called method must not keep it.
  HBRUSH Solid = CreateSolidBrush(C(Office11ToolbarColor1));
  TkdBarItemControlFlatPainter::DrawFloatCaption(W, DC, Solid, Active, R);
  DeleteObject(Solid);
}

void TkdBarItemControlOffice11Painter::DrawCaptionButtonFace(const TkdBarPaintWindow& W, HDC DC, int32_t State,
                                                             RECT& R) const {
  if (Empty(R)) return;
  // A resting button blends into the caption and leaves R at full size. The hot and pressed faces
  // get a frame, and R shrinks by a pixel to the area inside it.
  if (State == 0) {
    FillColour(DC, R, FloatCaptionColor(W, W.ManagerActive));
    return;
  }
  FrameHotRect(DC, R);
  InflateRect(&R, -1, -1);
  FillColour(DC, R, C(State == 1 ? Office11HotColor1 : Office11HotColor2));
}

// ---- Hand-overs to the XP painter while bar themes are usable --------------------------------

void TkdBarItemControlOffice11Painter::DrawSizeGripArea(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush,
                                                        const RECT& R) const {
  // Both ways skip this painter's direct base class: the choice is between the XP painter and the
  // common base.
  if (ThemesUsable(&W))
    XP()->DrawSizeGripArea(W, DC, Brush, R);
  else
    TkdBarItemControlPainter::DrawSizeGripArea(W, DC, Brush, R);
}
void TkdBarItemControlOffice11Painter::DrawBarNonClientBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush,
                                                                  const RECT& R) const {
  if (ThemesUsable(&W))
    XP()->DrawBarNonClientBackground(W, DC, Brush, R);
  else
    TkdBarItemControlPainter::DrawBarNonClientBackground(W, DC, Brush, R);
}
void TkdBarItemControlOffice11Painter::DrawBarBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush,
                                                         const RECT& R, const RECT& OriginRect) const {
  if (ThemesUsable(&W))
    XP()->DrawBarBackground(W, DC, Brush, R, OriginRect);
  else
    TkdBarItemControlPainter::DrawBarBackground(W, DC, Brush, R, OriginRect);
}
SIZE TkdBarItemControlOffice11Painter::SizeGripSize(const TkdBarManager* Manager) const {
  // The size has to come from the same painter that DrawSizeGripArea picks, or the grip would not
  // fit the space kept for it. A null manager gets the base size.
  if (Manager && Manager->BarVisualStylesUsable()) return XP()->SizeGripSize(Manager);
  return TkdBarItemControlPainter::SizeGripSize(Manager);
}
void TkdBarItemControlOffice11Painter::DrawPushButton(HDC DC, const RECT& R, bool Pressed,
                                                      std::string_view Caption) const {
  // No window here: the theme decides (the visual styles usable for the bar classes).
  if (VisualStylesUsable(ThemeClassBit(tcToolBar)))
    XP()->DrawPushButton(DC, R, Pressed, Caption);
  else
    TkdBarItemControlFlatPainter::DrawPushButton(DC, R, Pressed, Caption);
}

// ---- Buttons ----------------------------------------------------------------------------------

void TkdBarItemControlOffice11Painter::DrawButtonBorder(const TkdBarPaintView& V, HDC DC, const TkdBarButtonState& S,
                                                        const RECT& R, bool RoomForBorder, HBRUSH FaceBrush) const {
  if (Empty(R) || !V.Window) return;
  const TkdBarPaintWindow& W = *V.Window;
  const bool InMenu = V.Layout == vlMenu;
  // A hot menu item without a glyph gets just the face brush, with no frame round the empty glyph
  // area.
  if (InMenu && S.Glyphless && S.Hot && !S.Down) {
    FillBrush(DC, R, FaceBrush);
    return;
  }
  // The button counts as joined only while it is down and there is a joint edge to its menu; with
  // an empty edge it is drawn as an ordinary down button.
  const bool Joined =
      S.Down && (V.IsSubItem || V.ButtonStyle == bsDropDown) && !Empty(V.PopupJointEdge) && !W.IsQuickCustomizingWindow;
  const bool Vertical = V.Layout == vlRotated || W.IsVertical();
  if (Joined) {
    // The toolbar's own gradient replaces the pressed colours, so that the button and its open
    // menu read as one shape.
    FillGradientRect(DC, R, Office11ToolbarColor1, Office11ToolbarColor2, Vertical);
  } else if (!InMenu && (S.Pressed || S.Down || S.Hot)) {
    TColor A, B;
    StateGradient(&W, S.Pressed, S.Down, S.Hot, A, B);
    FillGradientRect(DC, R, A, B, Vertical);
  } else {
    DrawBackground(V, DC, V.NonRecent, FaceBrush, R);
  }
  // Frames come after the fills because each fill covers R up to its edges. A menu item that is
  // only hot gets no hot frame here.
  if (S.Down || (S.Hot && !InMenu)) {
    if (S.Down && V.ButtonStyle == bsDropDown)
      DrawDroppedFrame(W, DC, R, &V, V.PopupJointEdge);
    else if (S.Hot || S.Down)
      FrameHotRect(DC, R);
    else
      FrameWithBorderBrush(W, DC, R);
  } else if (RoomForBorder) {
    // Framing in the background colour wipes out the frame left from an earlier hot or down state.
    FrameBackground(V, DC, V.NonRecent, FaceBrush, R);
  }
}

void TkdBarItemControlOffice11Painter::DrawGlyphFace(const TkdBarPaintView& V, HDC DC, const TkdBarButtonState& S,
                                                     const RECT& R, const RECT& GlyphRect, HBRUSH FaceBrush) const {
  TkdGlyphDrawParams P = GlyphFaceParams(V, DC, S, R, GlyphRect, FaceBrush);
  // The face below the glyph already carries the gradient from the button's border drawing, and a
  // solid fill behind the image would hide it.
  P.TransparentFace = true;
  DrawItemGlyph(P);
}

void TkdBarItemControlOffice11Painter::DrawDropDownArrow(HDC DC, const RECT& R, bool PointsDown, bool Enabled, bool Hot,
                                                         TColor Colour) const {
  // The arrow's colours follow from Enabled and Hot; the Colour passed in has no effect, which is
  // why DrawButtonArrowPart can pass clNone.
  if (!Empty(R)) DrawOffice11ArrowInRect(DC, R, PointsDown, Enabled, Hot);
}

void TkdBarItemControlOffice11Painter::DrawItemArrow(HDC DC, const RECT& R, bool PointsDown, bool Enabled, bool Hot,
                                                     bool Flat, int32_t Size) const {
  if (!Empty(R) && Size > 0) DrawOffice11Arrow(DC, R, PointsDown, Enabled, Hot, 0, Size);
}

HBRUSH TkdBarItemControlOffice11Painter::ButtonBackgroundBrush(const TkdBarPaintView& V,
                                                               const TkdBarButtonState& S) const {
  // Resting menu items take the menu's face so they do not stand out from it; the other states use
  // the flat painter's choice.
  if (V.Layout == vlMenu && !S.Hot && !S.Down && V.Window) return BarFaceBrush(*V.Window);
  return TkdBarItemControlFlatPainter::ButtonBackgroundBrush(V, S);
}

void TkdBarItemControlOffice11Painter::DrawButtonArrowPart(const TkdBarPaintView& V, HDC DC, const RECT& R,
                                                           HBRUSH FaceBrush, int ArrowColourIndex, bool Hot,
                                                           bool Pressed, bool DroppedDown, bool MenuOpen,
                                                           bool ArrowEnabled) const {
  if (Empty(R) || !V.Window) return;
  const TkdBarPaintWindow& W = *V.Window;
  const bool InMenu = V.Layout == vlMenu;
  RECT P = R;
  // Outside a menu the part grows one pixel to the left, so its left frame line falls on the
  // column just before R and not inside it.
  if (!InMenu) --P.left;
  // While joined to its open menu the part draws no frame of its own, as a line here would cut
  // through the joined shape.
  const bool Joined = !InMenu && DroppedDown && MenuOpen;
  if (!Joined) {
    if (Hot)
      FrameHotRect(DC, P);
    else if (InMenu)
      FrameBrush(DC, P, SeparatorLineBrush(W));
    else
      FrameBackground(V, DC, false, W.BkBrush, P);
  }
  RECT In = P;
  InflateRect(&In, -1, -1);
  if (!Empty(In)) {
    // This also covers the joined part, whose inside is filled with the down state's gradient even
    // though its frame is left out.
    if (!InMenu && (Hot || Pressed || DroppedDown)) {
      TColor A, B;
      StateGradient(&W, Pressed, DroppedDown, Hot, A, B);
      FillGradientRect(DC, In, A, B, W.IsVertical());
    } else {
      DrawBackground(V, DC, V.NonRecent, FaceBrush, In);
    }
  }
  if (InMenu) {
    const int32_t Size = W.ItemTextMargin;
    // Centres the arrow: with In from 101 to 119 and a size of 6, X is 107 and the arrow takes
    // columns 107 to 113.
    const int X = (In.left + In.right - Size) / 2;
    DrawItemArrow(DC, RECT{X, In.top, X + Size, In.bottom}, false, ArrowEnabled, Pressed || Hot, false, Size);
  } else {
    // While the menu is open the arrow keeps its normal look even under the mouse.
    DrawDropDownArrow(DC, In, true, ArrowEnabled, Hot && !DroppedDown, clNone);
  }
}

void TkdBarItemControlOffice11Painter::FillViewBackground(const TkdBarPaintWindow& W, HDC DC, const TkdBarPaintView& V,
                                                          const RECT& R, const RECT& R2) const {
  // Items that open a menu get one flat colour from the toolbar's gradient pair, chosen by the
  // side on which the menu opens. In the quick customization window they are treated like the
  // others.
  if ((V.IsSubItem || V.ButtonStyle == bsDropDown) && !W.IsQuickCustomizingWindow) {
    FillColour(DC, R, C(V.PopupBefore ? Office11ToolbarColor2 : Office11ToolbarColor1));
    return;
  }
  TkdBarItemControlFlatPainter::FillViewBackground(W, DC, V, R, R2);
}

void TkdBarItemControlOffice11Painter::DrawSpinButtonFrame(const TkdBarPaintView& V, HDC DC, bool Pressed, bool Hot,
                                                           bool Enabled, RECT& R) const {
  if (!V.Window || Empty(R)) return;
  const TkdBarPaintWindow& W = *V.Window;
  HBRUSH Face;
  // The mouse is tested first, so Pressed has an effect only together with Hot. Unless the method
  // returns early, R goes out one pixel smaller on each side, ready for the arrow.
  if (Hot) {
    FrameHotRect(DC, R);
    Face = Pressed ? BarCheckedHotBrush(W) : BarSelectedBrush(W);
  } else if (Enabled) {
    FrameBrush(DC, R, W.BkBrush);
    Face = Office11FaceBrushOf();
  } else {
    FrameColour(DC, R, C(Office11DisabledTextColor));
    Face = GetSysColorBrush(COLOR_BTNFACE);
  }
  InflateRect(&R, -1, -1);
  FillBrush(DC, R, Face);
}

void TkdBarItemControlOffice11Painter::GetDropButtonColors(const TkdBarPaintView& V, int& ArrowColourIndex,
                                                           HBRUSH& FaceBrush) const {
  // ArrowColourIndex carries either a system colour index or an encoded colour, the two forms that
  // DrawDownTriangle can tell apart.
  auto AsColour = Office11ArrowColour;
  const TkdBarPaintWindow* W = V.Window;
  if (!V.Enabled) {
    ArrowColourIndex = AsColour(C(Office11DisabledTextColor));
    FaceBrush = GetSysColorBrush(COLOR_BTNFACE);
  } else if (!V.Hot) {
    ArrowColourIndex = AsColour(C(Office11TextColor));
    FaceBrush = W ? W->BkBrush : GetSysColorBrush(COLOR_BTNFACE);
  } else {
    // A white face wins over the scheme test. COLOR_HIGHLIGHTTEXT is passed on as a bare index
    // because DrawDownTriangle looks it up itself.
    if (WhiteFace())
      ArrowColourIndex = AsColour(RGB(255, 255, 255));
    else if (V.DroppedDown && !IsOffice11LunaScheme())
      ArrowColourIndex = COLOR_HIGHLIGHTTEXT;
    else
      ArrowColourIndex = AsColour(C(Office11TextColor));
    FaceBrush = W ? (V.DroppedDown ? BarCheckedHotBrush(*W) : BarSelectedBrush(*W)) : GetSysColorBrush(COLOR_BTNFACE);
  }
}

void TkdBarItemControlOffice11Painter::GetComboButtonColors(const TkdBarPaintView& V, int& ArrowColourIndex,
                                                            HBRUSH& FaceBrush) const {
  GetDropButtonColors(V, ArrowColourIndex, FaceBrush);
  // Here an open list counts even without the mouse. Dropped down but not hot, GetDropButtonColors
  // gives the window's background brush, and this replaces it with the pressed one; the arrow's
  // colour stays as it was.
  if (V.Enabled && V.Window) {
    if (V.DroppedDown)
      FaceBrush = BarCheckedHotBrush(*V.Window);
    else if (V.Hot)
      FaceBrush = BarSelectedBrush(*V.Window);
  }
}

void TkdBarItemControlOffice11Painter::DrawComboDropButton(const TkdBarPaintView& V, HDC DC, const RECT& R,
                                                           bool Hot) const {
  if (!V.Window || Empty(R)) return;
  const TkdBarPaintWindow& W = *V.Window;
  // The button takes the right end of R and never starts left of it, however narrow the combo is.
  // With R from 0 to 100 and a button width of 11 it covers columns 89 to 100.
  RECT B{std::max<LONG>(R.left, R.right - W.ComboButtonWidth), R.top, R.right, R.bottom};
  // The rectangle is stored in the view on each paint, although the view is passed as const, so it
  // is only as fresh as the last drawing.
  V.ComboButtonRect = B;
  int ArrowColour;
  HBRUSH Face;
  GetComboButtonColors(V, ArrowColour, Face);
  RECT In = B;
  InflateRect(&In, -1, -1);
  if (Hot && V.Enabled) {
    // The hot frame lies one pixel outside the button, so it also paints just beyond R at the top,
    // right and bottom.
    RECT Grown = B;
    InflateRect(&Grown, 1, 1);
    FrameHotRect(DC, Grown);
    if (!Empty(In)) {
      TColor A, Bc;
      StateGradient(&W, false, V.DroppedDown, true, A, Bc);
      FillGradientRect(DC, In, A, Bc, false);
    }
  } else {
    const HBRUSH Border = V.Enabled ? GetSysColorBrush(COLOR_WINDOW) : Face;
    FrameBrush(DC, B, Border);
    // This extra column lies left of the button, where the hot frame's left line runs, so it
    // clears that line once the mouse has gone.
    FillBrush(DC, RECT{B.left - 1, B.top, B.left, B.bottom}, Border);
    FillBrush(DC, In, V.Enabled && V.Layout == vlMenu ? Office11FaceBrushOf() : Face);
  }
  // With the list open the arrow moves one pixel right and down, as if pushed in.
  if (V.DroppedDown) OffsetRect(&In, 1, 1);
  int Wd = Width(In) / 2;
  // An odd width lets the triangle end in a single pixel: an inner width of 9 gives 4, raised to
  // 5, and rows of 5, 3 and 1.
  if (Wd % 2 == 0) ++Wd;
  // Centres the triangle by its width and by half its width as the height. With In at columns 90
  // to 99, rows 0 to 20, and a width of 5, it starts at column 92, row 9.
  DrawDownTriangle(DC, ArrowColour, Wd, (In.top + In.bottom - Wd / 2) / 2, (In.left + In.right - Wd) / 2);
}

void TkdBarItemControlOffice11Painter::DrawDropDownListBorder(HDC DC, RECT& R) const {
  // A border line and a ring in the menu's colour; R goes out 2 pixels smaller on each side.
  FrameBrush(DC, R, Or(Office11BorderBrush, COLOR_BTNSHADOW));
  InflateRect(&R, -1, -1);
  FrameBrush(DC, R, Office11MenuBrushOf());
  InflateRect(&R, -1, -1);
}

// ---- Edits ----------------------------------------------------------------------------------

void TkdBarItemControlOffice11Painter::DrawEditFrame(const TkdBarPaintView& V, HDC DC, bool Hot, RECT& R) const {
  if (!V.Window) return;
  // Hot comes before the disabled test, so callers decide whether a disabled edit may look hot. R
  // shrinks by a pixel whichever frame is drawn.
  if (Hot)
    FrameHotRect(DC, R);
  else if (!V.Enabled)
    FrameColour(DC, R, C(Office11DisabledTextColor));
  else if (V.Layout == vlMenu)
    FrameBrush(DC, R, Office11FaceBrushOf());
  else
    FrameBackground(V, DC, V.NonRecent, V.Window->BkBrush, R);
  InflateRect(&R, -1, -1);
}

void TkdBarItemControlOffice11Painter::DrawEditCaption(const TkdBarPaintView& V, HDC DC, bool Hot, RECT& R) const {
  TkdBarItemControlFlatPainter::DrawEditCaption(V, DC, Hot, R);
}

// ---- Menus ------------------------------------------------------------------------------------

void TkdBarItemControlOffice11Painter::DrawMenuButton(const TkdBarPaintView& V, HDC DC, bool Down, bool ShowsGlyph,
                                                      bool Hot, const RECT& R) const {
  if (!V.Window || Empty(R)) return;
  const TkdBarPaintWindow& W = *V.Window;
  // The glyph part is one pixel wider than the row is high. For a row of 120 by 22 the square ends
  // at 23, the glyph covers columns 1 to 22, the joining column 22 to 24, the rest 24 to 119, and
  // the text starts at 32.
  const RECT Square{R.left, R.top, R.left + Height(R) + 1, R.bottom};
  if (Hot) {
    FrameHotRect(DC, R);
  } else {
    // Only the edges right of the square are cleared. The edge round the glyph part is not
    // painted, so the band from the menu's background stays visible there.
    FillBrush(DC, RECT{Square.right, R.top, R.right, R.top + 1}, W.BkBrush);
    FillBrush(DC, RECT{Square.right, R.bottom - 1, R.right, R.bottom}, W.BkBrush);
    FillBrush(DC, RECT{R.right - 1, R.top, R.right, R.bottom}, W.BkBrush);
  }
  RECT In = R;
  InflateRect(&In, -1, -1);
  if (Empty(In)) return;
  const RECT Glyph{In.left, In.top, std::min<LONG>(Square.right - 1, In.right), In.bottom};
  // Must come before the glyph is drawn, as it fills the whole glyph area.
  if (Hot) FillBrush(DC, Glyph, BarSelectedBrush(W));
  TkdBarButtonState S;
  S.Down = Down;
  S.Hot = Hot;
  // An item also counts as without a glyph when its view has no image; DrawButtonBorder then fills
  // a hot one without framing it.
  S.Glyphless = !ShowsGlyph || !V.HasImage();
  DrawButtonWithGlyph(V, Glyph, S, true, !ShowsGlyph);
  const RECT Column{Glyph.right, In.top, std::min<LONG>(Glyph.right + 2, In.right), In.bottom};
  const RECT Rest{Column.right, In.top, In.right, In.bottom};
  if (Hot) {
    FillBrush(DC, Column, BarSelectedBrush(W));
    FillBrush(DC, Rest, BarSelectedBrush(W));
  } else {
    FillBrush(DC, Rest, W.BkBrush);
  }
  RECT Text = Rest;
  Text.left += 8;
  DrawItemText(V, DC, !WhiteFace(), false, false, Hot, V.Enabled, 0, Text, V.Caption);
}

void TkdBarItemControlOffice11Painter::DrawMenuBackgroundPart(const TkdBarPaintWindow& M, HDC DC, HBRUSH Brush,
                                                              const RECT& R) const {
  if (Empty(R)) return;
  if (M.BackgroundBitmap) {
    TkdBarItemControlPainter::DrawMenuBackgroundPart(M, DC, Brush, R);
    return;
  }
  // The band covers the space left of the captions. The height of the text stands for the glyph's
  // size, and AdjustMenuTextIndent may still change the sum.
  int32_t Indent = M.BandWidth + M.ItemTextHeight + 2;
  AdjustMenuTextIndent(Indent);
  HRGN Saved;
  bool Exists;
  SaveClipRgn(DC, Saved, Exists);
  AddClipRect(DC, R);
  // The band starts at the client area's left edge and not at R's, so a repaint of a narrow piece
  // shows the right part of the gradient.
  const RECT Band{M.ClientRect.left, R.top, M.ClientRect.left + Indent, R.bottom};
  FillMidGradientRect(DC, Band, Office11ToolbarColor1, Office11ToolbarColor2, true);
  RECT Rest{Band.right, R.top, R.right, R.bottom};
  // The quick customization window has a second column beside the band. With a band width of 20, a
  // text height of 20 and no adjustment, Indent is 42 and the extra column runs from 42 to 62.
  if (M.IsQuickCustomizingWindow) {
    const RECT Extra{Band.right, R.top, Band.right + Indent - M.BandWidth - 2, R.bottom};
    FillColour(DC, Extra, C(Office11ToolbarColor2));
    Rest.left = Extra.right;
  }
  FillBrush(DC, Rest, Brush);
  RestoreClipRgn(DC, Saved, Exists);
}

void TkdBarItemControlOffice11Painter::DrawMenuFrame(const TkdBarPaintWindow& M, HDC DC, const RECT& R) const {
  FrameBrush(DC, R, Or(Office11BorderBrush, COLOR_BTNSHADOW));
  // Filled after the frame, because it has to remove the border line where the menu meets its
  // button.
  FillBrush(DC, M.JointEdgeRect, Office11MenuBrushOf());
  if (!M.HasDetachBar) return;
  RECT In = R;
  InflateRect(&In, -1, -1);
  const HBRUSH Menu = Office11MenuBrushOf();
  // The strip round the detach bar gets the menu's colour: two rows at the top and one pixel on
  // the other sides. The detach bar itself is painted last, over this.
  const RECT Area{In.left, In.top, In.right, In.top + M.DetachMarkHeight + 5};
  FrameBrush(DC, Area, Menu);
  FillBrush(DC, RECT{Area.left, Area.top, Area.right, Area.top + 2}, Menu);
  FillBrush(DC, RECT{Area.left, Area.bottom - 1, Area.right, Area.bottom}, Menu);
  FillMenuDetachBar(M, DC, M.DetachBarRect);
}

void TkdBarItemControlOffice11Painter::DrawMenuDetachBarFrame(const TkdBarPaintWindow& M, HDC DC, HBRUSH Brush,
                                                              RECT& R) const {
  if (M.BackgroundBitmap || M.BandWidth > 0) {
    FrameBrush(DC, R, Office11MenuBrushOf());
  } else {
    // Without a band the left column takes the toolbar's start colour, the colour in which the
    // band of DrawMenuBackgroundPart begins, so the left edge runs on unbroken.
    const HBRUSH Menu = Office11MenuBrushOf();
    FillBrush(DC, RECT{R.left, R.top, R.right, R.top + 1}, Menu);
    FillBrush(DC, RECT{R.right - 1, R.top, R.right, R.bottom}, Menu);
    FillBrush(DC, RECT{R.left, R.bottom - 1, R.right, R.bottom}, Menu);
    FillColour(DC, RECT{R.left, R.top, R.left + 1, R.bottom}, C(Office11ToolbarColor1));
  }
  InflateRect(&R, -1, -1);
}

void TkdBarItemControlOffice11Painter::FillMenuDetachBar(const TkdBarPaintWindow& M, HDC DC, const RECT& R) const {
  if (Empty(R)) return;
  // State 1 means that the mouse is on the detach bar.
  const bool Active = M.MarkState == 1;
  RECT G = R;
  if (Active) {
    FrameHotRect(DC, R);
    RECT In = R;
    InflateRect(&In, -1, -1);
    FillBrush(DC, In, Or(Office11SelectedBrush, COLOR_HIGHLIGHT));
    InflateRect(&G, -(Width(R) / 4), -1);
  } else {
    FillBrush(DC, R, Or(Office11DetachBarBrush, COLOR_BTNFACE));
    // The dots take about the middle half of the bar: a width of 100 gives 25 pixels free on both
    // sides. The rounding differs a little from the active case, so a width of 102 leaves 26 here
    // and 25 there.
    InflateRect(&G, -((Width(R) + 2) / 4), -2);
  }
  DrawBarGripDots(M, DC, false, G);
}

void TkdBarItemControlOffice11Painter::DrawExpandChevrons(const TkdBarPaintWindow& M, HDC DC, bool Hot,
                                                          const RECT& R) const {
  TBitmap* B = Office11ExpandBitmap;
  if (!B || B->GetEmpty() || Empty(R)) return;
  // Centres the bitmap between one-pixel margins: an area 100 wide with a bitmap of 12 puts it at
  // column 44.
  const int X = R.left + 1 + (Width(R) - 2 - B->GetWidth()) / 2, Y = R.top + 1;
  HDC Src = B->GetCanvas()->GetHandle();
  // The colour of the bitmap's bottom left pixel is the transparent one, so that pixel must belong
  // to the background of the image.
  TransparentBlt(DC, X, Y, B->GetWidth(), B->GetHeight(), Src, 0, 0, B->GetWidth(), B->GetHeight(),
                 GetPixel(Src, 0, B->GetHeight() - 1));
}

void TkdBarItemControlOffice11Painter::CalcMenuItemMetrics(const TkdBarPaintWindow& M, int32_t& ItemHeight,
                                                           int32_t& ArrowPartWidth, int32_t& ExpandButtonHeight,
                                                           int32_t& MenuGlyphSize) const {
  // The base call has to come first because it sets all four values, and the height of the expand
  // button is then replaced.
  TkdBarItemControlFlatPainter::CalcMenuItemMetrics(M, ItemHeight, ArrowPartWidth, ExpandButtonHeight, MenuGlyphSize);
  if (Office11ExpandBitmap && !Office11ExpandBitmap->GetEmpty())
    ExpandButtonHeight = Office11ExpandBitmap->GetHeight() + 2;
}

// ---- Quick customization rows ----------------------------------------------------------------

int32_t TkdBarItemControlOffice11Painter::QuickCustomizeCheckRect(RECT& Row) const {
  return TkdBarItemControlFlatPainter::QuickCustomizeCheckRect(Row);
}

void TkdBarItemControlOffice11Painter::DrawQuickCustomizeCheck(const TkdBarPaintView& V, HDC DC, const RECT& R,
                                                               const RECT& Row) const {
  if (!V.Window) return;
  // The hot frame goes round the whole row, not just the check box. The two columns right of the
  // box are filled so that no gap shows between it and the rest of the highlighted row; the fill
  // stays inside the frame's top and bottom lines.
  if (V.Hot) {
    FrameHotRect(DC, Row);
    FillBrush(DC, RECT{R.right, Row.top + 1, R.right + 2, Row.bottom - 1}, BarSelectedBrush(*V.Window));
  } else {
    FrameBrush(DC, R, BarFaceBrush(*V.Window));
  }
}
