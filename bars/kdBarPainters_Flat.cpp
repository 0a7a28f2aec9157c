// The Flat painter: one-pixel highlight frames, faces from the manager's flat brushes, a
// light glyph column and white rows in menus, thin separator lines, a striped grip and
// the dropped-down button joined to its open menu.
#include <algorithm>

#include "bars/kdBarDraw.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarPainters.h"
#include "bars/kdBarPaintersUtil.h"
#include "lookandfeel/kdOffice11.h"
#include "platform/win32_user.h"

using namespace klv::bars::paintutil;

// The function-local static is built on the first call and lives until the program ends. All
// callers share this one object, so it must hold no per-paint state, and the pointer must not be
// deleted.
TkdBarItemControlPainterClass TkdBarItemControlFlatPainter::Instance() {
  static const TkdBarItemControlFlatPainter P;
  return &P;
}

namespace {

// Brushes from GetSysColorBrush belong to the system, so what this returns may be selected or
// filled with but must not be deleted.
HBRUSH Or(HBRUSH B, int SysColour) { return B ? B : GetSysColorBrush(SysColour); }

}  // namespace

bool TkdBarItemControlFlatPainter::WhiteFace() { return ButtonFaceIsWhite(); }

// ---- Brushes: the manager's flat brushes (system brushes when drawn without one) --------

HBRUSH TkdBarItemControlFlatPainter::BarFaceBrush(const TkdBarPaintWindow& W) const {
  return Or(W.FlatFaceBrush, COLOR_BTNFACE);
}
// A main menu or a status-bar-like bar takes the plain button face even when the manager has a
// flat face brush; other bars go through BarFaceBrush.
HBRUSH TkdBarItemControlFlatPainter::DockedBarFaceBrush(const TkdBarPaintWindow& W) const {
  if (W.IsMainMenu || W.IsStatusBarLike) return GetSysColorBrush(COLOR_BTNFACE);
  return BarFaceBrush(W);
}
// This and the next two are the state brushes that ButtonBackgroundBrush picks from: checked,
// checked under the cursor, and hot. Each falls back to a system colour of its own, so the three
// states stay separate choices without a manager.
HBRUSH TkdBarItemControlFlatPainter::BarCheckedBrush(const TkdBarPaintWindow& W) const {
  return Or(W.FlatCheckedBrush, COLOR_BTNHIGHLIGHT);
}
HBRUSH TkdBarItemControlFlatPainter::BarCheckedHotBrush(const TkdBarPaintWindow& W) const {
  return Or(W.FlatCheckedHotBrush, COLOR_BTNSHADOW);
}
HBRUSH TkdBarItemControlFlatPainter::BarSelectedBrush(const TkdBarPaintWindow& W) const {
  return Or(W.FlatSelectedBrush, COLOR_HIGHLIGHT);
}

// ---- Appended operations ----------------------------------------------------------------

void TkdBarItemControlFlatPainter::DrawHotFrame(HDC DC, const RECT& R) const {
  if (Empty(R)) return;
  // On these two schemes the one-pixel frame takes the highlight text colour; on others
  // FrameHighlight chooses it. Either way this method fills nothing, so callers paint the inside
  // themselves, one pixel in.
  if (ButtonFaceIsBlack() || IsBlackFaceDarkText())
    FrameRectColor(DC, R, static_cast<TColor>(GetSysColor(COLOR_HIGHLIGHTTEXT)));
  else
    FrameHighlight(DC, R);
}

// The same shadow brush serves for every border style; DrawStaticBorder asks here once and uses
// the result for all its rings.
HBRUSH TkdBarItemControlFlatPainter::StaticBorderBrush(const TkdBarPaintView& V, int32_t BorderStyle) const {
  return GetSysColorBrush(COLOR_BTNSHADOW);
}

// The frame goes on the outer pixel ring and the fill starts one pixel in, so neither covers the
// other. PopupJointEdge affects the frame alone; an empty one gives a closed frame, as the mark
// methods below ask for.
void TkdBarItemControlFlatPainter::DrawDroppedButtonFace(const TkdBarPaintWindow& W, HDC DC, const RECT& R,
                                                         const RECT& PopupJointEdge) const {
  DrawDroppedFrame(W, DC, R, nullptr, PopupJointEdge);
  RECT In = R;
  InflateRect(&In, -1, -1);
  FillBrush(DC, In, W.Manager ? ManagerBarBrush(W.Manager) : BarFaceBrush(W));
}

void TkdBarItemControlFlatPainter::DrawDroppedFrame(const TkdBarPaintWindow& W, HDC DC, const RECT& R,
                                                    const TkdBarPaintView* V, const RECT& PopupJointEdge) const {
  if (Empty(R)) return;
  // With no joint there is nothing to leave open, so the frame is drawn whole and the clip region
  // is not touched.
  if (Empty(PopupJointEdge)) {
    FrameWithBorderBrush(W, DC, R);
    return;
  }
  // Leave out the segment the open popup covers, so the button and the menu read as one.
  HRGN Saved;
  bool Exists;
  SaveClipRgn(DC, Saved, Exists);
  // ExcludeClipRect changes the DC's clipping for whatever is drawn afterwards, so it must stay
  // between the save and the restore. An early return added here would leave the joint segment
  // unpaintable for the rest of the paint.
  ExcludeClipRect(DC, PopupJointEdge.left, PopupJointEdge.top, PopupJointEdge.right, PopupJointEdge.bottom);
  FrameWithBorderBrush(W, DC, R);
  RestoreClipRgn(DC, Saved, Exists);
}

void TkdBarItemControlFlatPainter::FrameWithBorderBrush(const TkdBarPaintWindow& W, HDC DC, const RECT& R) const {
  FrameBrush(DC, R, Or(W.FlatBorderBrush, COLOR_BTNSHADOW));
}

void TkdBarItemControlFlatPainter::FillViewBackground(const TkdBarPaintWindow& W, HDC DC, const TkdBarPaintView& V,
                                                      const RECT& R, const RECT& R2) const {
  // The brush is found in three steps: the manager's bar brush, without a manager the window's
  // flat face brush, and without that the system button face.
  FillBrush(DC, R, W.Manager ? ManagerBarBrush(W.Manager) : BarFaceBrush(W));
}

// ---- Buttons ------------------------------------------------------------------------------

void TkdBarItemControlFlatPainter::DrawButtonBorder(const TkdBarPaintView& V, HDC DC, const TkdBarButtonState& S,
                                                    const RECT& R, bool RoomForBorder, HBRUSH FaceBrush) const {
  if (Empty(R)) return;
  const bool InMenu = V.Layout == vlMenu;
  // Being down gives a frame in menus too, but being hot does so just outside them, because
  // DrawMenuButton has already framed the whole hot row.
  if (S.Down || (S.Hot && !InMenu)) {
    // A split button that is down takes the dropped frame, which stays open along
    // V.PopupJointEdge; other framed buttons get the closed hot frame.
    if (S.Down && V.ButtonStyle == bsDropDown && V.Window)
      DrawDroppedFrame(*V.Window, DC, R, &V, V.PopupJointEdge);
    else
      DrawHotFrame(DC, R);
  } else if (RoomForBorder) {
    // S.Down is false by now and S.Hot can be true just for a menu row. The ring is painted as
    // background so that no old frame stays behind when a button stops being hot.
    FrameBackground(V, DC, S.Pressed || S.Down || S.Hot || V.NonRecent, FaceBrush, R);
  }
}

// The order of the tests decides the result. Hot with pressed or down comes first, so a checked
// button under the cursor gets the checked-hot brush, not the hot one; a split button that is down
// and hot gets the bar's brush instead, to match its menu. Pressed without hot is not tested and
// falls through to the down, menu or plain brush.
HBRUSH TkdBarItemControlFlatPainter::ButtonBackgroundBrush(const TkdBarPaintView& V, const TkdBarButtonState& S) const {
  if (!V.Window) return GetSysColorBrush(COLOR_BTNFACE);
  const TkdBarPaintWindow& W = *V.Window;
  if (S.Hot && (S.Pressed || S.Down)) {
    if (S.Down && V.ButtonStyle == bsDropDown) return W.Manager ? ManagerBarBrush(W.Manager) : BarFaceBrush(W);
    return BarCheckedHotBrush(W);
  }
  if (S.Hot) return BarSelectedBrush(W);
  if (S.Down) return BarCheckedBrush(W);
  if (V.Layout == vlMenu) return BarFaceBrush(W);
  return W.BkBrush;
}

// The face is painted first and the glyph over it. When the face was filled here, or the
// background is textured, TransparentFace tells the glyph drawing to leave what lies beneath
// visible.
void TkdBarItemControlFlatPainter::DrawGlyphFace(const TkdBarPaintView& V, HDC DC, const TkdBarButtonState& S,
                                                 const RECT& R, const RECT& GlyphRect, HBRUSH FaceBrush) const {
  // Rarely used views do not count as filled, even in a window that draws button backgrounds.
  const bool Filled = V.Window && V.Window->DrawsButtonBackgrounds && !V.NonRecent;
  if (Filled && !TexturedBackground()) DrawBackground(V, DC, S.Pressed || S.Down || S.Hot, FaceBrush, R);
  TkdGlyphDrawParams P = GlyphFaceParams(V, DC, S, R, GlyphRect, FaceBrush);
  P.FlatLook = true;
  P.ShadowOnHot = true;
  P.TransparentFace = Filled || TexturedBackground();
  DrawItemGlyph(P);
}

void TkdBarItemControlFlatPainter::DrawCheckGlyph(const TkdBarPaintView& V, HDC DC, int32_t S, int32_t X,
                                                  int32_t Y) const {
  // S scales the tick. With S = 1 and C = 0 the stroke runs from (X+1, Y+2) down to (X+3, Y+4) and
  // up to (X+8, Y-1); each further C repeats it one pixel lower, which gives the tick its
  // thickness.
  auto Stroke = [&](int C) { Poly(DC, {{X + S, Y + C + 2 * S}, {X + 3 * S, Y + C + 4 * S}, {X + 8 * S, Y + C - S}}); };
  if (V.Enabled) {
    // The tick is white on a white face, and on a black face whose button text is not white;
    // otherwise it is black.
    const bool White = WhiteFace() || (ButtonFaceIsBlack() && GetSysColor(COLOR_BTNTEXT) != RGB(255, 255, 255));
    TPenScope Pen(DC, White ? RGB(255, 255, 255) : RGB(0, 0, 0));
    for (int C = 0; C < 2 * S; ++C) Stroke(C);
    return;
  }
  // Counting from 1 puts the disabled tick one pixel lower than the enabled one, with the same
  // thickness of 2 * S strokes.
  TPenScope Pen(DC, GetSysColor(COLOR_BTNSHADOW));
  for (int C = 1; C <= 2 * S; ++C) Stroke(C);
}

void TkdBarItemControlFlatPainter::DrawButtonArrowPart(const TkdBarPaintView& V, HDC DC, const RECT& R,
                                                       HBRUSH FaceBrush, int ArrowColourIndex, bool Hot, bool Pressed,
                                                       bool DroppedDown, bool MenuOpen, bool ArrowEnabled) const {
  if (Empty(R) || !V.Window) return;
  const TkdBarPaintWindow& W = *V.Window;
  const bool InMenu = V.Layout == vlMenu;
  RECT P = R;
  // PaintButtonView ends the face where the arrow part begins. With the arrow at 23, P starts at
  // 22, so the two frames share one column instead of making a double line.
  if (!InMenu) --P.left;  // shares the button's edge
  // While its menu is open, a toolbar button's arrow part draws no frame of its own and leaves
  // that ring as it was. PaintButtonView can already have framed face and arrow as one, and a
  // frame here would cut it in two.
  const bool Joined = !InMenu && DroppedDown && MenuOpen;
  if (!Joined) {
    if (Hot)
      DrawHotFrame(DC, P);
    else if (InMenu)
      FrameBrush(DC, P, GetSysColorBrush(COLOR_BTNSHADOW));
    else
      FrameBrush(DC, P, W.BkBrush);
  }
  RECT In = P;
  InflateRect(&In, -1, -1);
  if (!Empty(In)) DrawBackground(V, DC, true, FaceBrush, In);
  if (InMenu) {
    // The arrow box is ItemTextMargin wide and centred. With In from 10 to 20 and a size of 6, X
    // is (10 + 20 - 6) / 2 = 12.
    const int32_t Size = W.ItemTextMargin;
    const int X = (In.left + In.right - Size) / 2;
    DrawItemArrow(DC, RECT{X, In.top, X + Size, In.bottom}, false, ArrowEnabled, Pressed || (Hot && WhiteFace()), false,
                  Size);
  } else {
    // ArrowColourIndex is a system colour index and is turned into a colour here. The hot look is
    // dropped while the menu is down.
    DrawDropDownArrow(DC, In, true, ArrowEnabled, Hot && !DroppedDown && WhiteFace(),
                      static_cast<TColor>(GetSysColor(ArrowColourIndex)));
  }
}

// R comes back one pixel smaller on each side; PaintButtonView then draws the whole lowered button
// inside this frame.
void TkdBarItemControlFlatPainter::DrawViewFrame(const TkdBarPaintView& V, HDC DC, RECT& R) const {
  FrameBrush(DC, R, GetSysColorBrush(COLOR_BTNSHADOW));
  InflateRect(&R, -1, -1);
}

void TkdBarItemControlFlatPainter::DrawStaticBorder(const TkdBarPaintView& V, HDC DC, int32_t BorderStyle,
                                                    int32_t BorderWidth, RECT& R) const {
  if (BorderStyle == 0) return;
  const HBRUSH B = StaticBorderBrush(V, BorderStyle);
  // Each ring takes one pixel off every side of R, and the caller gets what is left. A width of 3
  // on a rectangle 4 pixels high stops after two rings, when the height has gone from 4 to 2 to 0.
  for (int I = 0; I < BorderWidth && !Empty(R); ++I) {
    FrameBrush(DC, R, B);
    InflateRect(&R, -1, -1);
  }
}

// R is returned without its frame, and DrawSpinButton centres its triangle in that smaller
// rectangle. Pressed changes the face just when the button is also hot.
void TkdBarItemControlFlatPainter::DrawSpinButtonFrame(const TkdBarPaintView& V, HDC DC, bool Pressed, bool Hot,
                                                       bool Enabled, RECT& R) const {
  if (!V.Window || Empty(R)) return;
  const TkdBarPaintWindow& W = *V.Window;
  HBRUSH Face;
  if (Hot) {
    DrawHotFrame(DC, R);
    Face = Pressed ? BarCheckedHotBrush(W) : BarSelectedBrush(W);
  } else {
    FrameBrush(DC, R, W.BkBrush);
    Face = W.BkBrush;
  }
  InflateRect(&R, -1, -1);
  FillBrush(DC, R, Face);
}

// Both outputs are set on every path. Under the cursor, an open list or a white face takes the
// checked-hot brush, and the arrow changes to the highlight text colour along with it.
void TkdBarItemControlFlatPainter::GetDropButtonColors(const TkdBarPaintView& V, int& ArrowColourIndex,
                                                       HBRUSH& FaceBrush) const {
  ArrowColourIndex = COLOR_BTNTEXT;
  if (!V.Window) {
    FaceBrush = GetSysColorBrush(COLOR_BTNFACE);
    return;
  }
  const TkdBarPaintWindow& W = *V.Window;
  if (!V.Hot) {
    FaceBrush = W.BkBrush;
  } else if (V.DroppedDown || WhiteFace()) {
    FaceBrush = BarCheckedHotBrush(W);
    ArrowColourIndex = COLOR_HIGHLIGHTTEXT;
  } else {
    FaceBrush = BarSelectedBrush(W);
  }
}

void TkdBarItemControlFlatPainter::GetComboButtonColors(const TkdBarPaintView& V, int& ArrowColourIndex,
                                                        HBRUSH& FaceBrush) const {
  // The shared choice is made first and then corrected. The disabled test must stay last so that
  // the shadow arrow replaces whatever colour was chosen before.
  GetDropButtonColors(V, ArrowColourIndex, FaceBrush);
  if (V.Layout == vlMenu && !V.Hot && V.Window) FaceBrush = BarFaceBrush(*V.Window);
  if (!V.Enabled) ArrowColourIndex = COLOR_BTNSHADOW;
}

void TkdBarItemControlFlatPainter::DrawComboDropButton(const TkdBarPaintView& V, HDC DC, const RECT& R,
                                                       bool Hot) const {
  if (!V.Window || Empty(R)) return;
  const TkdBarPaintWindow& W = *V.Window;
  // A view narrower than the button gives it all of its width; the button does not reach left of
  // R.
  RECT B{std::max<LONG>(R.left, R.right - W.ComboButtonWidth), R.top, R.right, R.bottom};
  // The rectangle is recorded in the view even though V is const, so code holding the view can
  // read where the button was last painted.
  V.ComboButtonRect = B;
  int ArrowColour;
  HBRUSH Face;
  GetComboButtonColors(V, ArrowColour, Face);
  RECT In = B;
  if (Hot && V.Enabled) {
    // The hot frame lies one pixel outside the button on each side, so this draws a little beyond
    // R.
    RECT Grown = B;
    InflateRect(&Grown, 1, 1);
    DrawHotFrame(DC, Grown);
    InflateRect(&In, -1, -1);
    FillBrush(DC, In, Face);
  } else {
    const HBRUSH Border = V.Enabled ? GetSysColorBrush(COLOR_BTNHIGHLIGHT) : W.BkBrush;
    FrameBrush(DC, B, Border);
    // One more column to the left of the button takes the border's brush, the column where the
    // left side of the hot frame falls. Painting it here removes that line when the button is no
    // longer hot.
    FillBrush(DC, RECT{B.left - 1, B.top, B.left, B.bottom}, Border);
    InflateRect(&In, -1, -1);
    FillBrush(DC, In, Face);
    // The shift comes after the fill, so just the triangle moves by a pixel while the list is open
    // and the face stays in place.
    if (V.DroppedDown) OffsetRect(&In, 1, 1);
  }
  // The triangle's width is half the inside, made odd so that it narrows evenly to one pixel. An
  // inside 9 wide gives 4, then 5, and starts at (9 - 5) / 2 = 2. DrawDownTriangle takes the
  // vertical position before the horizontal one.
  int Wd = Width(In) / 2;
  if (Wd % 2 == 0) ++Wd;
  DrawDownTriangle(DC, ArrowColour, Wd, (In.top + In.bottom - Wd / 2) / 2, (In.left + In.right - Wd) / 2);
}

// Two rings are drawn, shadow outside and window colour inside, and R comes back two pixels
// smaller on each side for the list itself.
void TkdBarItemControlFlatPainter::DrawDropDownListBorder(HDC DC, RECT& R) const {
  FrameBrush(DC, R, GetSysColorBrush(COLOR_BTNSHADOW));
  InflateRect(&R, -1, -1);
  FrameBrush(DC, R, GetSysColorBrush(COLOR_WINDOW));
  InflateRect(&R, -1, -1);
}

// ---- Sizes ----------------------------------------------------------------------------------

int32_t TkdBarItemControlFlatPainter::MenuGlyphColumnWidth(const TkdBarPaintView& V) const {
  const int32_t Base = TkdBarItemControlPainter::MenuGlyphColumnWidth(V);
  // A width of 0 stays 0, so a view without a glyph column does not get a two-pixel strip.
  // DrawMenuSeparator splits its strip at this width.
  return Base > 0 ? Base + 2 : 0;
}
int32_t TkdBarItemControlFlatPainter::ButtonArrowSize(const TkdBarManager* Manager) const {
  return TkdBarItemControlPainter::ButtonArrowSize(Manager) - 1;
}
int32_t TkdBarItemControlFlatPainter::LargeButtonArrowSize(const TkdBarManager* Manager) const {
  return TkdBarItemControlPainter::LargeButtonArrowSize(Manager) - 1;
}
// DrawSubItem skips this far before the caption when a captioned item has no image.
int32_t TkdBarItemControlFlatPainter::SubItemTextOffset(const TkdBarPaintView& V) const {
  if (V.Window && V.Window->IsMainMenu) return 8;
  return TkdBarItemControlPainter::SubItemTextOffset(V);
}
int32_t TkdBarItemControlFlatPainter::SubItemHeight(const TkdBarPaintView& V) const {
  return TkdBarItemControlPainter::SubItemHeight(V) + (V.Layout == vlMenu ? 2 : 0);
}
int32_t TkdBarItemControlFlatPainter::SubItemWidth(const TkdBarPaintView& V) const {
  return TkdBarItemControlPainter::SubItemWidth(V) + (V.Layout == vlMenu ? 9 : 0);
}
int32_t TkdBarItemControlFlatPainter::ChevronCountForHeight(int32_t Height) const {
  // Odd counts of 5 and more are made even, smaller ones are kept: a height of 10 gives 3, 14
  // gives 5 and then 4, and 16 gives 6.
  const int32_t N = (Height - 4) / 2;
  return N >= 5 && N % 2 != 0 ? N - 1 : N;
}

// ---- Floating caption and the mark ---------------------------------------------------------

COLORREF TkdBarItemControlFlatPainter::FloatCaptionColor(const TkdBarPaintWindow& W, bool Active) const {
  // An active and an inactive floating bar get the same caption colour.
  return GetSysColor(COLOR_INACTIVECAPTION);
}
COLORREF TkdBarItemControlFlatPainter::FloatCaptionGlyphColor(const TkdBarPaintWindow& W, int32_t State) const {
  // States 1 and 2 use the button text colour and any other state the caption's; DrawCloseButton
  // passes the close button's state straight in.
  return GetSysColor(State == 1 || State == 2 ? COLOR_BTNTEXT : COLOR_CAPTIONTEXT);
}
int TkdBarItemControlFlatPainter::MarkArrowColorIndex(const TkdBarPaintWindow& W) const {
  return W.MarkState == 1 && WhiteFace() ? COLOR_BTNFACE : COLOR_BTNTEXT;
}

void TkdBarItemControlFlatPainter::DrawMarkBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush,
                                                      const RECT& R) const {
  if (Empty(R)) return;
  RECT In = R;
  InflateRect(&In, -1, -1);
  // State 2 is drawn as dropped down with a closed frame and state 1 as hot. Other values get the
  // plain look.
  switch (W.MarkState) {
    case 2: DrawDroppedButtonFace(W, DC, R, RECT{}); break;
    case 1:
      DrawHotFrame(DC, R);
      FillBrush(DC, In, BarSelectedBrush(W));
      break;
    // The inside goes through the window's virtual FillBackground instead of a plain fill, so a
    // window that paints its own background shows it behind the mark too.
    default: FrameBrush(DC, R, Brush); W.FillBackground(DC, In, Brush, false);
  }
}

void TkdBarItemControlFlatPainter::DrawMarkChevrons(const TkdBarPaintWindow& W, HDC DC, const RECT& R) const {
  DrawEnhancedMarkChevrons(this, W, DC, R);
}

RECT TkdBarItemControlFlatPainter::MarkRect(const TkdBarPaintWindow& W) const {
  if (W.IsVertical() || W.IsHorizontalDocked()) return EnhancedMarkRect(W);
  // Floating: a square at the right end of the caption area, left of the close button.
  const RECT& A = W.FloatMarkArea;
  // The square is as wide as the area is high. In an area 100 by 12 it runs from 88 to 100; a
  // close button 14 wide moves it 15 to the left, to 73 to 85.
  const int Side = Height(A);
  RECT M{A.right - Side, A.top, A.right, A.bottom};
  if (W.ShowsCloseButton) OffsetRect(&M, -(CaptionButtonSize().cx + 1), 0);
  // In an area too narrow for both, the mark is lined up with the left edge and keeps its full
  // width: in one 20 wide, the shift gives -7 to 5, which becomes 0 to 12.
  if (M.left < A.left) OffsetRect(&M, A.left - M.left, 0);
  return M;
}

int32_t TkdBarItemControlFlatPainter::GetCaptionTextLeft(const TkdBarPaintWindow& W, const RECT& R) const {
  return TkdBarItemControlPainter::GetCaptionTextLeft(W, R) + 2;
}

void TkdBarItemControlFlatPainter::DrawQuickCustomizeMark(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush,
                                                          const RECT& R) const {
  if (Empty(R)) return;
  // MarkRect leaves one pixel between the mark and the close button; that column is painted here
  // in the caption's colour.
  if (W.ShowsCloseButton) FillColour(DC, RECT{R.right, R.top, R.right + 1, R.bottom}, FloatCaptionColor(W, true));
  // The face is drawn on a copy, so the arrow below is still placed from the full R.
  RECT Face = R;
  if (W.MarkState == 2)
    DrawDroppedButtonFace(W, DC, Face, RECT{});
  else
    DrawCaptionButtonFace(W, DC, W.MarkState, Face);
  DrawQuickCustomizeArrow(W, DC, R);
}

void TkdBarItemControlFlatPainter::DrawCloseButton(const TkdBarPaintWindow& W, HDC DC, const RECT& R) const {
  if (Empty(R)) return;
  RECT Face = R;
  DrawCaptionButtonFace(W, DC, W.CloseButtonState, Face);
  RECT X = R;
  // The cross is square with an even width before it is cut to the shorter side. A 15 by 14 button
  // leaves 9 by 6 after the inset, then 8 by 6, and the cross is 6 by 6, kept at the left of that
  // space.
  InflateRect(&X, -3, -4);
  if (Width(X) % 2 != 0) --X.right;
  const int Side = std::min(Width(X), Height(X));
  // A button too small for a cross keeps its face alone.
  if (Side <= 0) return;
  X.right = X.left + Side;
  X.bottom = X.top + Side;
  TPenScope Pen(DC, FloatCaptionGlyphColor(W, W.CloseButtonState));
  // Each diagonal is two lines one column apart, which makes it two pixels thick. LineTo leaves
  // out its end point, so the end rows are one past the cross: X.bottom going down and X.top - 1
  // going up.
  Line(DC, X.left, X.top, X.right - 1, X.bottom);
  Line(DC, X.left + 1, X.top, X.right, X.bottom);
  Line(DC, X.left, X.bottom - 1, X.right - 1, X.top - 1);
  Line(DC, X.left + 1, X.bottom - 1, X.right, X.top - 1);
}

// ---- Toolbars and floating bars ----------------------------------------------------------

void TkdBarItemControlFlatPainter::DrawDockedBarBorder(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush,
                                                       RECT& R) const {
  if (Empty(R)) return;
  const HBRUSH Face = GetSysColorBrush(COLOR_BTNFACE);
  FrameBrush(DC, R, Face);
  // Of the second ring just the four corner pixels are set here; its sides are left as they are,
  // though R is then moved in past both rings.
  for (POINT P : {POINT{R.left + 1, R.top + 1}, POINT{R.right - 2, R.top + 1}, POINT{R.left + 1, R.bottom - 2},
                  POINT{R.right - 2, R.bottom - 2}})
    SetPixel(DC, P.x, P.y, GetSysColor(COLOR_BTNFACE));
  InflateRect(&R, -2, -2);
  // R has already been reduced, so the caller gets the same inside whether or not the bar has a
  // grip.
  if (!W.CanMove || Empty(R)) return;
  // A striped grip: one-pixel lines across the bar, shadow and face in turn.
  const bool Vertical = W.IsVertical();
  RECT G = Vertical ? RECT{R.left + 3, R.top + GripOffset(), R.right - 3, R.top + GripOffset() + GripWidth()}
                    : RECT{R.left + GripOffset(), R.top + 3, R.left + GripOffset() + GripWidth(), R.bottom - 3};
  // N is GripWidth in either direction, as the stripes follow one another along the bar. A grip of
  // 3 gives shadow, Brush, shadow; with a null Brush the odd stripes stay unpainted.
  const int N = Vertical ? Height(G) : Width(G);
  for (int I = 0; I < N; ++I) {
    const RECT L =
        Vertical ? RECT{G.left, G.top + I, G.right, G.top + I + 1} : RECT{G.left + I, G.top, G.left + I + 1, G.bottom};
    FillBrush(DC, L, I % 2 == 0 ? GetSysColorBrush(COLOR_BTNSHADOW) : Brush);
  }
}

void TkdBarItemControlFlatPainter::DrawToolbarSeparator(const TkdBarPaintWindow& W, HDC DC, bool Rotated, HBRUSH Brush,
                                                        const RECT& R) const {
  if (Empty(R)) return;
  // The background must come first, as it covers all of R, including the place of the line drawn
  // over it.
  W.FillBackground(DC, R, Brush, false);
  const int M = SeparatorMargin(W, Rotated);
  // Across a vertical bar the line is a row; on a horizontal bar a column.
  const RECT L = Rotated || W.IsVertical() ? RECT{R.left, R.top + M, R.right, R.top + M + 1}
                                           : RECT{R.left + M, R.top, R.left + M + 1, R.bottom};
  FillBrush(DC, L, GetSysColorBrush(COLOR_BTNSHADOW));
}

void TkdBarItemControlFlatPainter::DrawFloatBarFrame(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, RECT& R,
                                                     const RECT& CaptionRect) const {
  FrameBrush(DC, R, Or(W.FlatBorderBrush, COLOR_BTNSHADOW));
  InflateRect(&R, -1, -1);
  FrameBrush(DC, R, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  InflateRect(&R, -1, -1);
  // Two rings are already drawn, so counting starts at 2 to make FloatFrameWidth rings in all. A
  // width of 4 gives border, highlight and two of Brush, and R ends up 4 pixels in on each side.
  for (int I = 2; I < FloatFrameWidth() && !Empty(R); ++I) {
    FrameBrush(DC, R, Brush);
    InflateRect(&R, -1, -1);
  }
}

void TkdBarItemControlFlatPainter::DrawMDIButton(const TkdBarPaintWindow& W, int32_t Kind, const RECT& R, HDC DC,
                                                 bool Hot, bool Pressed) const {
  // The bitmap is two pixels smaller than R each way, so 3 is the least size that leaves it a
  // pixel.
  if (Width(R) < 3 || Height(R) < 3) return;
  static constexpr UINT Kinds[3] = {DFCS_CAPTIONMIN, DFCS_CAPTIONRESTORE, DFCS_CAPTIONCLOSE};
  HBRUSH Face = W.BkBrush;
  // Pressed with the cursor elsewhere still shows the checked face, so both flags are tested
  // together before either one alone.
  if (Pressed && Hot)
    Face = BarCheckedHotBrush(W);
  else if (Pressed)
    Face = BarCheckedBrush(W);
  else if (Hot)
    Face = BarSelectedBrush(W);
  FillBrush(DC, R, Face);
  // The glyph through a bitmap one pixel smaller on each side, the control's own border
  // drawn outside it; then copied over the face without its background.
  const int BW = Width(R) - 2, BH = Height(R) - 2;
  HDC Mem = CreateCompatibleDC(DC);
  HBITMAP Bmp = CreateCompatibleBitmap(DC, BW, BH);
  HGDIOBJ Old = SelectObject(Mem, Bmp);
  RECT F{-1, -1, BW + 1, BH + 1};
  // Clamping keeps the table index valid for any Kind: -1 draws the minimize glyph and 5 the close
  // glyph. The availability array is read just for a Kind from 0 to 2.
  UINT State = Kinds[std::clamp(Kind, 0, 2)] | DFCS_FLAT;
  if (Kind >= 0 && Kind < 3 && W.MDICommandUnavailable[Kind]) State |= DFCS_INACTIVE;
  DrawFrameControl(Mem, &F, DFC_CAPTION, State);
  // Pixels in the button face colour are skipped, so the face filled above shows around the glyph.
  TransparentBlt(DC, R.left + 1, R.top + 1, BW, BH, Mem, 0, 0, BW, BH, GetSysColor(COLOR_BTNFACE));
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(Mem, Old);
  DeleteObject(Bmp);
  DeleteDC(Mem);
  if (Hot || Pressed) DrawHotFrame(DC, R);
}

// ---- Quick customization rows ----------------------------------------------------------------

int32_t TkdBarItemControlFlatPainter::QuickCustomizeCheckRect(RECT& Row) const {
  // Row is changed from the whole row into the check square, and the return value is two pixels
  // past it. A row from 0 to 100 and 20 high becomes 1 to 19 each way and returns 21.
  Row.right = Row.left + Height(Row);
  InflateRect(&Row, -1, -1);
  return Row.right + 2;
}

void TkdBarItemControlFlatPainter::DrawQuickCustomizeCheck(const TkdBarPaintView& V, HDC DC, const RECT& R,
                                                           const RECT& Row) const {
  if (!V.Window) return;
  if (V.Hot) {
    DrawHotFrame(DC, Row);
    // This fills the two-pixel gap that QuickCustomizeCheckRect leaves after the square, without
    // the top and bottom rows, which belong to the hot frame.
    FillBrush(DC, RECT{R.right, Row.top + 1, R.right + 2, Row.bottom - 1}, BarSelectedBrush(*V.Window));
  } else {
    FrameBrush(DC, R, BarFaceBrush(*V.Window));
  }
}

// ---- Menus ------------------------------------------------------------------------------------

void TkdBarItemControlFlatPainter::DrawMenuButton(const TkdBarPaintView& V, HDC DC, bool Down, bool ShowsGlyph,
                                                  bool Hot, const RECT& R) const {
  if (!V.Window || Empty(R)) return;
  const TkdBarPaintWindow& W = *V.Window;
  // The glyph part is one pixel wider than the row is high. For a row 100 by 20 at the origin,
  // Square ends at 21, the glyph runs from 1 to 20, the strip after it from 20 to 22, the rest
  // from 22 to 99, and the text starts at 30.
  const RECT Square{R.left, R.top, R.left + Height(R) + 1, R.bottom};
  if (Hot) {
    DrawHotFrame(DC, R);
  } else {
    // A row that is not hot still has to paint its outer ring, or an earlier hot frame would
    // remain. The part over the glyph column takes the column's brush and the part to its right
    // the menu's own.
    const HBRUSH Column = BarFaceBrush(W);
    FillBrush(DC, RECT{Square.left, R.top, Square.right, R.top + 1}, Column);
    FillBrush(DC, RECT{Square.left, R.bottom - 1, Square.right, R.bottom}, Column);
    FillBrush(DC, RECT{Square.left, R.top, Square.left + 1, R.bottom}, Column);
    FillBrush(DC, RECT{Square.right, R.top, R.right, R.top + 1}, W.BkBrush);
    FillBrush(DC, RECT{Square.right, R.bottom - 1, R.right, R.bottom}, W.BkBrush);
    FillBrush(DC, RECT{R.right - 1, R.top, R.right, R.bottom}, W.BkBrush);
  }
  RECT In = R;
  InflateRect(&In, -1, -1);
  if (Empty(In)) return;
  const RECT Glyph{In.left, In.top, std::min<LONG>(Square.right - 1, In.right), In.bottom};
  TkdBarButtonState S;
  S.Down = Down;
  S.Hot = Hot;
  S.Glyphless = !ShowsGlyph || !V.HasImage();
  DrawButtonWithGlyph(V, Glyph, S, true, !ShowsGlyph);
  const RECT Column{Glyph.right, In.top, std::min<LONG>(Glyph.right + 2, In.right), In.bottom};
  // These two pixels continue the glyph column after the glyph. In a hot row they and the rest
  // share the hot brush, so the selection looks unbroken.
  FillBrush(DC, Column, Hot ? BarSelectedBrush(W) : BarFaceBrush(W));
  const RECT Rest{Column.right, In.top, In.right, In.bottom};
  FillBrush(DC, Rest, Hot ? BarSelectedBrush(W) : W.BkBrush);
  RECT Text = Rest;
  Text.left += 8;
  DrawItemText(V, DC, !WhiteFace(), false, false, Hot, V.Enabled, 0, Text, V.Caption);
}

void TkdBarItemControlFlatPainter::CalcMenuItemMetrics(const TkdBarPaintWindow& M, int32_t& ItemHeight,
                                                       int32_t& ArrowPartWidth, int32_t& ExpandButtonHeight,
                                                       int32_t& MenuGlyphSize) const {
  // The height is raised before it is used: 19 becomes 20, and the arrow part 20 / 4 * 3 + 1 = 16.
  // The division comes first and drops the remainder, so 22 also gives 16.
  ++ItemHeight;
  ArrowPartWidth = ItemHeight / 4 * 3 + 1;
  SIZE Zero{};
  // The digit is measured in the font currently selected into M.DC, so the menu's font must be
  // selected before the call.
  GetTextExtentPoint32A(M.DC, "0", 1, &Zero);
  ExpandButtonHeight = Zero.cy + 1;
  const int32_t N = ChevronCountForHeight(Zero.cy - 1);
  // An odd chevron count replaces the height taken from the text. A text height of 13 gives 4
  // chevrons and keeps 14; a height of 11 gives 3 and makes it 2 * 3 + 4 = 10.
  if (N % 2 != 0) ExpandButtonHeight = 2 * N + 4;
  MenuGlyphSize = 20;
}

void TkdBarItemControlFlatPainter::MenuClientRect(const TkdBarPaintWindow& M, bool Measuring, int32_t& TopLimit,
                                                  int32_t& BottomLimit, RECT& Margins) const {
  // Left and right are positions in the client area, the band's end plus one and the width minus
  // one, while top and bottom are plain ones.
  Margins = RECT{M.BandWidth + 1, 1, Width(M.ClientRect) - 1, 1};
  if (Measuring) {
    TopLimit = 0;
    BottomLimit = INT32_MAX;
    return;
  }
  // TopLimit keeps the caller's value here; just the measuring branch sets it. The expand button's
  // row is taken off the bottom so that items stop above it.
  BottomLimit = Height(M.ClientRect) - 1 - (M.HasExpandButton ? M.ItemTextHeight : 0);
}

void TkdBarItemControlFlatPainter::AdjustMenuSize(const TkdBarPaintWindow& M, SIZE& Size, const RECT& ItemsRect) const {
  // A menu with no width gets 100 pixels, without the band added.
  Size.cx = Size.cx == 0 ? 100 : Size.cx + M.BandWidth + 4;
  int32_t H = Size.cy;
  // A nearly empty menu and an expand button each call for a row, but just one is added when both
  // hold. A height of 0 with a text height of 20 and no detach bar becomes 23.
  if (H < 3 || M.HasExpandButton) H += M.ItemTextHeight;
  Size.cy = H + 3 + (M.HasDetachBar ? DetachBarHeight(M) : 0);
}

void TkdBarItemControlFlatPainter::DrawMenuBackground(const TkdBarPaintWindow& M, HDC DC,
                                                      const TkdBarMenuBackground& State) const {
  TkdBarMenuBackground Plain = State;
  // The inherited drawing is told that the expand button is not hot, so it paints the plain look;
  // the hot look is then laid over it below.
  Plain.ExpandButtonHot = false;
  TkdBarItemControlPainter::DrawMenuBackground(M, DC, Plain);
  if (!M.HasExpandButton || Empty(State.ExpandButtonRect)) return;
  const RECT& B = State.ExpandButtonRect;
  DrawMenuBackgroundPart(M, DC, M.BkBrush, RECT{B.left - 1, B.top, B.left, B.bottom});
  if (!State.ExpandButtonHot) return;
  DrawHotFrame(DC, B);
  RECT In = B;
  InflateRect(&In, -1, -1);
  FillBrush(DC, In, M.SelectedBrush ? M.SelectedBrush : BarSelectedBrush(M));
  // The chevrons are drawn again because the fill has just covered the button's inside.
  DrawExpandChevrons(M, DC, true, B);
}

void TkdBarItemControlFlatPainter::DrawMenuFrame(const TkdBarPaintWindow& M, HDC DC, const RECT& R) const {
  FrameBrush(DC, R, Or(M.FlatBorderBrush, COLOR_BTNSHADOW));
  FillBarNonClientArea(M, DC);
  if (!M.HasDetachBar) return;
  RECT In = R;
  InflateRect(&In, -1, -1);
  const HBRUSH White = GetSysColorBrush(COLOR_WINDOW);
  // The white line across the top and the two short ones down the sides surround the detach bar,
  // which is filled last. The side lines start one row lower, below the top line.
  FillBrush(DC, RECT{In.left, In.top, In.right, In.top + 1}, White);
  FillBrush(DC, RECT{In.left, In.top + 1, In.left + 1, In.top + 1 + M.DetachMarkHeight}, White);
  FillBrush(DC, RECT{In.right - 1, In.top + 1, In.right, In.top + 1 + M.DetachMarkHeight}, White);
  FillMenuDetachBar(M, DC, M.DetachBarRect);
}

void TkdBarItemControlFlatPainter::DrawMenuDetachBarFrame(const TkdBarPaintWindow& M, HDC DC, HBRUSH Brush,
                                                          RECT& R) const {
  FrameBrush(DC, R, ExpandButtonBrush());
  // The left side is painted over after the frame, which leaves it open between its two corner
  // pixels; in the other order the frame would close it again.
  FillBrush(DC, RECT{R.left, R.top + 1, R.left + 1, R.bottom - 1}, Brush);
  InflateRect(&R, -1, -1);
}

void TkdBarItemControlFlatPainter::FillMenuDetachBar(const TkdBarPaintWindow& M, HDC DC, const RECT& R) const {
  if (Empty(R)) return;
  const bool Active = M.MarkState == 1;
  if (Active) {
    DrawHotFrame(DC, R);
    RECT In = R;
    InflateRect(&In, -1, -1);
    FillBrush(DC, In, BarSelectedBrush(M));
  } else {
    FillBrush(DC, R, BarFaceBrush(M));
  }
  // The grip lines are 33 pixels wide, or as wide as a narrower bar, and centred: a bar 100 wide
  // starting at 0 puts them at 33.
  const int GW = std::min(33, Width(R));
  const int X = R.left + (Width(R) - GW) / 2;
  const HBRUSH Line = GetSysColorBrush(Active ? COLOR_BTNTEXT : COLOR_BTNSHADOW);
  // Every second row gets a line, and the first and last rows are left out, where an active bar
  // has its hot frame. A bar 9 high has lines at 1, 3, 5 and 7.
  for (int Y = R.top + 1; Y < R.bottom - 1; Y += 2) FillBrush(DC, RECT{X, Y, X + GW, Y + 1}, Line);
}

void TkdBarItemControlFlatPainter::DrawMenuSeparator(const TkdBarPaintWindow& M, const TkdBarPaintView& V,
                                                     bool NoSideBand, const RECT& R, HDC DC) const {
  // The separator lies above the row, not inside it: R is the row's own rectangle and the strip
  // ends at R.top. The strip is recorded in the view before the empty test, so an empty one is
  // recorded too.
  const RECT S{R.left, R.top - MenuSeparatorHeight(), R.right, R.top};
  V.SeparatorRect = S;
  if (Empty(S)) return;
  const int32_t Column = MenuGlyphColumnWidth(V);
  // The minimum keeps the column inside a strip narrower than it. With no glyph column this
  // rectangle is empty and the rest covers the whole strip.
  FillBrush(DC, RECT{S.left, S.top, std::min<LONG>(S.left + Column, S.right), S.bottom}, BarFaceBrush(M));
  HBRUSH Brush = M.BkBrush;
  // A band that starts with a rarely used view takes the expand button's brush, unless the painter
  // keeps the menu's brush for such views.
  if (V.BandStart && V.NonRecent && !KeepsMenuBrushForNonRecent()) Brush = ExpandButtonBrush();
  const RECT Rest{std::min<LONG>(S.left + Column, S.right), S.top, S.right, S.bottom};
  if (!Empty(Rest)) DrawBackground(V, DC, V.NonRecent && !V.BandStart, Brush, Rest);
  // The line takes the middle row: a strip from 10 to 13 gives 11. It starts after the glyph
  // column and the indent.
  const int Y = (S.top + S.bottom) / 2;
  FillBrush(DC, RECT{S.left + Column + SeparatorIndent(), Y, S.right + 1, Y + 1}, SeparatorLineBrush(M));
}

// ---- Edits ---------------------------------------------------------------------------------

void TkdBarItemControlFlatPainter::DrawEditFrame(const TkdBarPaintView& V, HDC DC, bool Hot, RECT& R) const {
  if (!V.Window) return;
  const TkdBarPaintWindow& W = *V.Window;
  // Being hot outranks the rest, and a menu edit gets the column's brush even when disabled. Each
  // case draws one ring, so the inside has the same place in every state.
  if (Hot)
    DrawHotFrame(DC, R);
  else if (V.Layout == vlMenu)
    FrameBrush(DC, R, BarFaceBrush(W));
  else if (V.Enabled)
    FrameBackground(V, DC, V.NonRecent, W.BkBrush, R);
  else
    FrameBrush(DC, R, GetSysColorBrush(COLOR_BTNSHADOW));
  InflateRect(&R, -1, -1);
}

void TkdBarItemControlFlatPainter::DrawEditCaption(const TkdBarPaintView& V, HDC DC, bool Hot, RECT& R) const {
  if (!V.Window) return;
  const TkdBarPaintWindow& W = *V.Window;
  SIZE Ext{};
  // The accelerator marks are not drawn as characters, so they are removed before measuring; the
  // caption itself is drawn with them. The width depends on the font selected into DC.
  const std::string Plain = RemoveAccelerators(V.Caption);
  GetTextExtentPoint32A(DC, Plain.data(), static_cast<int>(Plain.size()), &Ext);
  RECT Box{R.left, R.top, std::min<LONG>(R.right, R.left + EditCaptionWidth(Ext.cx)), R.bottom};
  const bool Selected = V.Layout == vlMenu && Hot;
  if (Selected) {
    // The selected box is one pixel wider, and since R.left is set from it at the end, the edit
    // starts one pixel further right as well.
    ++Box.right;
    DrawHotFrame(DC, Box);
    RECT In = Box;
    InflateRect(&In, -1, -1);
    FillBrush(DC, In, W.SelectedBrush);
  } else {
    DrawBackground(V, DC, V.Layout == vlMenu && V.NonRecent, W.BkBrush, Box);
  }
  RECT T = Box;
  T.right -= 5;
  DrawItemText(V, DC, !WhiteFace(), false, false, Selected, V.Enabled, 2, T, V.Caption);
  R.left = Box.right;
}

void TkdBarItemControlFlatPainter::DrawEditInterior(const TkdBarPaintView& V, HDC DC, bool Hot, const RECT& R) const {
  // The inherited interior is asked for as hot in every case, so the state of the edit does not
  // change it here.
  TkdBarItemControlPainter::DrawEditInterior(V, DC, true, R);
}

void TkdBarItemControlFlatPainter::SetupEditWindow(const TkdBarPaintView& V, HWND Edit) const {
  RECT C{};
  GetClientRect(Edit, &C);
  InflateRect(&C, -2, -2);
  // EM_SETRECTNP sets the text rectangle without repainting the control. Windows honours it just
  // for multiline edit controls.
  SendMessage(Edit, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&C));
}

// ---- Other items ------------------------------------------------------------------------------

void TkdBarItemControlFlatPainter::DrawPushButton(HDC DC, const RECT& R, bool Pressed, std::string_view Caption) const {
  if (Empty(R)) return;
  RECT In = R;
  FrameBrush(DC, In, GetSysColorBrush(COLOR_BTNSHADOW));
  InflateRect(&In, -1, -1);
  FrameBrush(DC, In, GetSysColorBrush(COLOR_BTNFACE));
  InflateRect(&In, -1, -1);
  // The caption gets what two rings leave, two pixels in on each side. Pressed has no effect on
  // the drawing.
  DrawPushButtonCaption(DC, In, true, Caption, 0);
}

void TkdBarItemControlFlatPainter::DrawInPlaceSubItem(const TkdBarPaintView& V, HDC DC, const RECT& R, bool Expanded,
                                                      bool Hot) const {
  // The last row of pixels is split off below, so a height of at least 2 is needed to leave
  // something for the face.
  if (!V.Window || Empty(R) || Height(R) < 2) return;
  const TkdBarPaintWindow& W = *V.Window;
  FillBrush(DC, RECT{R.left, R.bottom - 1, R.right, R.bottom}, W.BkBrush);
  RECT Rest{R.left, R.top, R.right, R.bottom - 1};
  if (Hot) {
    DrawHotFrame(DC, Rest);
    RECT In = Rest;
    InflateRect(&In, -1, -1);
    FillBrush(DC, In, BarSelectedBrush(W));
  } else {
    FillBrush(DC, Rest, ShadowBrush());
  }
  RECT T = Rest;
  T.left += 5;
  DrawItemText(V, DC, Hot && !WhiteFace(), false, false, true, true, 0, T, V.Caption);
  if (!V.Enabled) return;
  const int32_t Size = W.ItemTextMargin;
  const bool ArrowHot = !Hot || WhiteFace();
  if (Expanded) {
    // The arrow of an expanded item gets a box nearly twice as wide. With R.right at 100, a text
    // height of 20 and a size of 6, it runs from 80 to 91; the collapsed one runs from 86 to 92.
    const int X = R.right - W.ItemTextHeight;
    DrawItemArrow(DC, RECT{X, Rest.top, X + 2 * Size - 1, Rest.bottom}, true, true, ArrowHot, false, Size);
  } else {
    const int X = R.right + Size - W.ItemTextHeight;
    DrawItemArrow(DC, RECT{X, Rest.top, X + Size, Rest.bottom}, false, true, ArrowHot, false, Size);
  }
}

void TkdBarItemControlFlatPainter::DropDownNCPaint(HWND Wnd, bool Sizable, int32_t Corner, RECT& CloseButtonRect,
                                                   RECT& GripRect, bool Pressed, bool Hot) const {
  // The flat frame: its outer line in the shadow colour.
  PaintDropDownFrame(Wnd, Sizable, true, Corner, CloseButtonRect, GripRect, Pressed, Hot);
}

void TkdBarItemControlFlatPainter::DrawSpinButton(const TkdBarPaintView& V, HDC DC, bool Pressed, int32_t PressedPart,
                                                  int32_t Part, bool Hot, int32_t Offset, int32_t ArrowSize,
                                                  int32_t ArrowWidth, const RECT& R) const {
  if (Empty(R)) return;
  // The up part is one pixel taller; nothing moves when pressed; one flat triangle.
  RECT P = R;
  // Both parts meet at R.top + Offset + 1, so they neither overlap nor leave a gap. An offset of
  // 10 in a height of 20 gives the up part 11 rows and the down part 9.
  if (Part == 1)
    P.bottom = R.top + Offset + 1;
  else
    P.top = R.top + Offset + 1;
  if (Empty(P)) return;
  const bool PartPressed = Pressed && PressedPart == Part;
  // P loses its frame here, and the triangle is placed from the reduced rectangle, so this call
  // must come before the positions are worked out.
  DrawSpinButtonFrame(V, DC, PartPressed, Hot, V.Enabled, P);
  const int Left = P.left + ArrowSize;
  int Y = (P.top + P.bottom - ArrowSize) / 2;
  // The up triangle is drawn from its base upwards, so its first row is moved to the bottom of the
  // arrow's space.
  if (Part == 1) Y += ArrowSize - 1;
  const int Colour = !V.Enabled ? COLOR_BTNSHADOW : (Hot && WhiteFace()) ? COLOR_BTNFACE : COLOR_BTNTEXT;
  TBrushScope B(DC, GetSysColor(Colour));
  // Each row is one pixel shorter at both ends: a width of 5 gives rows of 5, 3 and 1. A width of
  // 6 gives 6, 4 and 2, and then an empty fourth row, which the test in the loop skips.
  for (int I = 0; I <= ArrowWidth / 2; ++I) {
    const int Row = Part == 1 ? Y - I : Y + I;
    const RECT Line{Left + I, Row, Left + ArrowWidth - I, Row + 1};
    if (Line.right > Line.left) FillRect(DC, &Line, B.Brush());
  }
}

void TkdBarItemControlFlatPainter::DrawSubItem(const TkdBarPaintView& V, HDC DC, bool Hot, bool Pressed,
                                               bool DroppedDown, const RECT& R) const {
  if (!V.Window || Empty(R)) return;
  const TkdBarPaintWindow& W = *V.Window;
  const bool White = WhiteFace();
  if (V.Layout == vlMenu) {
    // A menu row is painted as a menu button that is not down, and the submenu arrow goes over its
    // right end. The arrow must come second, as the row's background would cover it.
    DrawMenuButton(V, DC, false, true, Hot, R);
    const int32_t Size = W.ItemTextMargin;
    const int X = R.right + Size - W.ItemTextHeight;
    DrawItemArrow(DC, RECT{X, R.top, X + Size, R.bottom}, false, V.Enabled, Hot && White, false, Size);
    return;
  }
  TkdBarButtonState S;
  S.Hot = Hot;
  S.Pressed = Pressed;
  S.DroppedDown = DroppedDown;
  S.Glyphless = !V.HasImage();
  DrawButtonWithGlyph(V, R, S, false, !V.HasImage());
  const bool Rotated = V.Layout == vlRotated;
  const int32_t GlyphArea = Rotated ? W.ButtonHeight : W.ButtonWidth;
  // An item with an image, or with no caption to show, skips the whole glyph area; one with a
  // caption alone starts at the smaller text offset.
  const int32_t Skip = (V.HasImage() || !V.ShowsCaption) ? GlyphArea : SubItemTextOffset(V);
  RECT T = R;
  if (Rotated)
    T.top += Skip;
  else
    T.left += Skip;
  // The arrow is placed from T as well, so a pressed item moves caption and arrow together.
  if (Pressed && !SkipsPressedShift(V)) OffsetRect(&T, 1, 1);
  // Flat text but on a white face; highlighted only hot, unpressed, on a white face.
  if (V.ShowsCaption) DrawItemText(V, DC, !White, false, Rotated, Hot && !Pressed && White, V.Enabled, 0, T, V.Caption);
  if (W.IsMainMenu) return;
  // A font height may be negative, which in Windows means character height instead of cell height;
  // the arrow's position needs just the size.
  const int32_t FontPixels = W.FontHeight < 0 ? -W.FontHeight : W.FontHeight;
  const int32_t Size = W.ItemTextMargin - 1;
  const bool ArrowHot = Hot && !Pressed && White;
  if (Rotated) {
    const int Y = T.bottom - W.ItemTextHeight / 2 - FontPixels / 2;
    DrawItemArrow(DC, RECT{T.left, Y, T.right, Y + 2 * Size - 1}, false, V.Enabled, ArrowHot, false, Size);
  } else {
    // With T.right at 60, a text height of 20 and a font of 11 pixels, X is 60 - 10 - 5 = 45. The
    // rotated case does the same sum from the bottom.
    const int X = T.right - W.ItemTextHeight / 2 - FontPixels / 2;
    DrawItemArrow(DC, RECT{X, T.top, X + 2 * Size - 1, T.bottom}, true, V.Enabled, ArrowHot, false, Size);
  }
}
