// The XP painter: the bars drawn with the visual styles' parts: docks and grips from the
// rebar class, buttons, separators and menus from the toolbar class, combos, edits, spin
// buttons, progress bars, status grips and caption buttons from their own classes. Part
// sizes are asked each time they are needed; a class that does not open leaves the
// classic drawing in place.
#include <algorithm>

#include "bars/kdBarDraw.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarPainters.h"
#include "bars/kdBarPaintersUtil.h"
#include "lookandfeel/kdOffice11.h"
#include "lookandfeel/kdThemeManager.h"
#include "platform/win32_kernel.h"
#include "platform/win32_user.h"
#include "platform/win32_uxtheme.h"

using namespace klv::bars::paintutil;

// The painter is a function-local static, so it is built on the first call and later calls return
// the same address; painters can therefore be compared by pointer. It is const, so what a drawing
// has to leave behind goes into the view instead, as DrawComboDropButton does with ComboButtonRect
// and DrawMenuSeparator with SeparatorRect.
TkdBarItemControlPainterClass TkdBarItemControlXPPainter::Instance() {
  static const TkdBarItemControlXPPainter P;
  return &P;
}

namespace {

// Parts and states of the visual-styles classes used here.
constexpr int TP_BUTTON = 1, TP_SPLITBUTTON = 3, TP_SPLITBUTTONDROPDOWN = 4, TP_SEPARATOR = 5, TP_SEPARATORVERT = 6;
// ButtonState returns these for toolbar parts, and GripWidth borrows TS_NORMAL for a rebar part.
// The combo, spin and MDI button code writes its states as plain numbers: 1 normal, 2 hot, 3
// pressed, 4 disabled.
constexpr int TS_NORMAL = 1, TS_HOT = 2, TS_PRESSED = 3, TS_DISABLED = 4, TS_CHECKED = 5;
constexpr int RP_BACKGROUND = 0, RP_GRIPPER = 1, RP_GRIPPERVERT = 2;
constexpr int CP_DROPDOWNBUTTON = 1;
constexpr int EP_EDITTEXT = 1;
constexpr int PP_BAR = 1, PP_BARVERT = 2, PP_CHUNK = 3, PP_CHUNKVERT = 4;
constexpr int SPNP_UP = 1, SPNP_DOWN = 2;
constexpr int SP_BACKGROUND = 0, SP_GRIPPER = 3;
constexpr int WP_MDIMINBUTTON = 16, WP_SMALLCLOSEBUTTON = 19, WP_MDICLOSEBUTTON = 20, WP_MDIRESTOREBUTTON = 22;
constexpr int SBP_SIZEBOX = 10;
// The number of the SDK's TMT_TEXTCOLOR property under a name of its own; DrawEditInterior asks
// for it.
constexpr int TMT_TEXTCOLOR_ = 3803;

// A null handle means the class did not open, which is the sign for the classic fallback. The
// callers here fetch the handle for each use and neither store nor close it.
HTHEME Theme(TkdThemeClassIndex Class) { return AcquireThemeHandle(Class); }

// False stands for three cases the caller cannot tell apart: no theme class, an empty rectangle,
// or a failed draw. The dock, status bar and size grip code falls back on it; the other callers
// ignore it, so there a missing class leaves what was painted before the call.
bool DrawPart(TkdThemeClassIndex Class, HDC DC, int Part, int State, const RECT& R) {
  HTHEME T = Theme(Class);
  if (!T || Empty(R)) return false;
  return DrawThemeBackground(T, DC, Part, State, &R, nullptr) == S_OK;
}

// Without a theme the size is zero, which callers such as GripWidth take as the sign to use their
// own constant. A screen DC is borrowed only when the caller passes none, and it must go back with
// ReleaseDC on the same null window.
SIZE PartSize(TkdThemeClassIndex Class, int Part, int State, HDC DC = nullptr) {
  SIZE S{0, 0};
  HTHEME T = Theme(Class);
  if (!T) return S;
  HDC Screen = DC ? nullptr : GetDC(nullptr);
  GetThemePartSize(T, DC ? DC : Screen, Part, State, nullptr, TS_TRUE, &S);
  if (Screen) ReleaseDC(nullptr, Screen);
  return S;
}

// The part's content margins on a 100 by 100 rectangle (left + right, top + bottom).
SIZE ContentMargins(TkdThemeClassIndex Class, int Part, int State) {
  HTHEME T = Theme(Class);
  if (!T) return SIZE{0, 0};
  const RECT B{0, 0, 100, 100};
  RECT Cn = B;
  // When a theme insets the content by 3 on each side, Cn becomes 3, 3, 97, 97 and both sums are
  // 100 - 94 = 6. A failed call gives zero margins, so the caller is left with just the constants
  // it adds.
  if (GetThemeBackgroundContentRect(T, nullptr, Part, State, &B, &Cn) != S_OK) return SIZE{0, 0};
  return SIZE{100 - Width(Cn), 100 - Height(Cn)};
}

// The order of the tests is the precedence. Disabled hides every other flag, pressed wins over
// down, and down wins over hot, so a checked button keeps state 5 while the mouse is over it.
int ButtonState(bool Enabled, bool Pressed, bool Down, bool Hot) {
  if (!Enabled) return TS_DISABLED;
  if (Pressed) return TS_PRESSED;
  if (Down) return TS_CHECKED;
  if (Hot) return TS_HOT;
  return TS_NORMAL;
}

// Work handed to this painter runs on the Flat object, so virtual calls made inside it reach the
// Flat metrics and not the overrides of this class.
TkdBarItemControlPainterClass Flat() { return TkdBarItemControlFlatPainter::Instance(); }

}  // namespace

// ---- Sizes from the theme -----------------------------------------------------------------

int32_t TkdBarItemControlXPPainter::GripWidth() const {
  // The fallback of 3 keeps a classic grip: with an offset of 0 and the 2 pixels added after it,
  // GripAreaSize is then 5. A theme whose gripper is 4 wide gives 6.
  const SIZE S = PartSize(tcRebar, RP_GRIPPER, TS_NORMAL);
  return S.cx > 0 ? S.cx : 3;
}
// Three pixels are added to the base size after the base has made it odd, so an arrow width of 10
// becomes 11 and then 14.
int32_t TkdBarItemControlXPPainter::ButtonArrowSize(const TkdBarManager* Manager) const {
  return TkdBarItemControlPainter::ButtonArrowSize(Manager) + 3;
}
int32_t TkdBarItemControlXPPainter::LargeButtonArrowSize(const TkdBarManager* Manager) const {
  return TkdBarItemControlPainter::LargeButtonArrowSize(Manager) + 3;
}
int32_t TkdBarItemControlXPPainter::ComboButtonWidthFromText(const TkdBarPaintWindow& W, HDC DC,
                                                             int32_t TextWidth) const {
  // Measured on the caller's DC. A themed button has its own width and the text width plays no
  // part; without a theme the base class derives the width from the text.
  const SIZE S = PartSize(tcComboBox, CP_DROPDOWNBUTTON, 1, DC);
  return S.cx > 0 ? S.cx : TkdBarItemControlPainter::ComboButtonWidthFromText(W, DC, TextWidth);
}
int32_t TkdBarItemControlXPPainter::ItemHeightPadding() const { return ContentMargins(tcEdit, EP_EDITTEXT, 1).cx + 5; }
int32_t TkdBarItemControlXPPainter::SeparatorSize(const TkdBarPaintWindow& W, bool Rotated) const {
  const SIZE S = PartSize(tcToolBar, TP_SEPARATOR, TS_NORMAL);
  return S.cx > 0 ? S.cx : 6;
}
SIZE TkdBarItemControlXPPainter::CaptionButtonSize() const {
  const SIZE S = PartSize(tcWindow, WP_SMALLCLOSEBUTTON, 1);
  return S.cx > 0 ? S : TkdBarItemControlPainter::CaptionButtonSize();
}
SIZE TkdBarItemControlXPPainter::SizeGripSize(const TkdBarManager* Manager) const {
  const SIZE S = PartSize(tcStatus, SP_GRIPPER, 1);
  return S.cx > 0 ? S : TkdBarItemControlPainter::SizeGripSize(Manager);
}
// The handle is tested rather than the size, so a theme whose margins are really zero keeps its
// zero; 6 is used only when the toolbar class does not open.
int32_t TkdBarItemControlXPPainter::ButtonHeightPadding() const {
  return Theme(tcToolBar) ? ContentMargins(tcToolBar, TP_SPLITBUTTON, 1).cy : 6;
}
// A menu separator is a horizontal line, which is the part for vertical toolbars, so its thickness
// is cy. DrawMenuSeparator uses the same value to place its strip, so room reserved and room drawn
// agree.
int32_t TkdBarItemControlXPPainter::MenuSeparatorHeight() const {
  const SIZE S = PartSize(tcToolBar, TP_SEPARATORVERT, TS_NORMAL);
  return S.cy > 0 ? S.cy : 10;
}
// The grip strip must hold the taller of the close button with 4 pixels around it and the size box
// with 5. A close button 14 high and a box 13 high both ask for 18. Without a theme both sizes are
// zero and 5 is left.
int32_t TkdBarItemControlXPPainter::DropDownGripHeight() const {
  const SIZE Close = PartSize(tcWindow, WP_SMALLCLOSEBUTTON, 1);
  const SIZE Box = PartSize(tcScrollBar, SBP_SIZEBOX, 1);
  return std::max<int32_t>(Close.cy + 4, Box.cy + 2 + 3);
}
COLORREF TkdBarItemControlXPPainter::ProgressBarColor() const {
  // Colour has no value until GetThemeColor succeeds, so it may be read only behind the S_OK test;
  // each other path ends at the system highlight colour.
  COLORREF Colour;
  if (HTHEME T = Theme(tcProgress))
    if (GetThemeColor(T, PP_CHUNK, 1, TMT_FILLCOLOR, &Colour) == S_OK) return Colour;
  return GetSysColor(COLOR_HIGHLIGHT);
}
int32_t TkdBarItemControlXPPainter::ProgressBarHeight() const {
  if (!Theme(tcProgress)) return 12;
  return PartSize(tcProgress, PP_CHUNK, 1).cy + ContentMargins(tcProgress, PP_BAR, 1).cx;
}
TColor TkdBarItemControlXPPainter::DisabledGlyphFadeColor(const TkdBarPaintWindow& W) const {
  return MixColors(ToolbarThemeFillColor(), clBtnShadow, 70);
}
// Sub-items on the main menu bar are shown by a highlight fill and keep their place when pressed.
// DrawButtonBorder and both Shift methods ask here, so the fill and the missing shift stay in
// step.
bool TkdBarItemControlXPPainter::SkipsPressedShift(const TkdBarPaintView& V) const {
  return V.IsSubItem && V.Window && V.Window->IsMainMenu;
}

// ---- Brushes ----------------------------------------------------------------------------------

HBRUSH TkdBarItemControlXPPainter::BarFaceBrush(const TkdBarPaintWindow& W) const {
  return W.ThemeFaceBrush ? W.ThemeFaceBrush : GetSysColorBrush(COLOR_BTNFACE);
}
HBRUSH TkdBarItemControlXPPainter::ButtonBackgroundBrush(const TkdBarPaintView& V, const TkdBarButtonState& S) const {
  if (!V.Window) return GetSysColorBrush(COLOR_BTNFACE);
  // A hot menu row without a glyph is filled in the selected colour, unless it is down: then the
  // themed checked button shows on the normal background. DrawButtonBorder leaves out down rows in
  // the same way, and the two conditions must change together.
  if (V.Layout == vlMenu && S.Hot && S.Glyphless && !S.Down) return V.Window->SelectedBrush;
  return V.Window->BkBrush;
}

// ---- Buttons ----------------------------------------------------------------------------------

void TkdBarItemControlXPPainter::DrawButtonBorder(const TkdBarPaintView& V, HDC DC, const TkdBarButtonState& S,
                                                  const RECT& R, bool RoomForBorder, HBRUSH FaceBrush) const {
  if (Empty(R)) return;
  const bool InMenu = V.Layout == vlMenu;
  // Glyphless rows that are hot or non-recent are one flat fill with no toolbar part over it, so
  // the glyph square merges with the rest of the row.
  if (InMenu && S.Glyphless && (S.Hot || V.NonRecent) && !S.Down) {
    FillBrush(DC, R, FaceBrush);
    return;
  }
  // The background goes first, because a toolbar part may leave pixels uncovered in its normal
  // state, and because DrawPart paints nothing when the class does not open.
  DrawBackground(V, DC, false, FaceBrush, R);
  if (SkipsPressedShift(V)) {
    if (S.Pressed || S.Hot || S.Down) FillBrush(DC, R, GetSysColorBrush(COLOR_HIGHLIGHT));
    return;
  }
  // The body of a drop-down button uses the split part; its arrow half is drawn apart by
  // DrawButtonArrowPart with the matching drop-down part.
  const int Part = V.ButtonStyle == bsDropDown ? TP_SPLITBUTTON : TP_BUTTON;
  DrawPart(tcToolBar, DC, Part, ButtonState(V.Enabled, S.Pressed, S.Down, S.Hot), R);
}

void TkdBarItemControlXPPainter::DrawCheckGlyph(const TkdBarPaintView& V, HDC DC, int32_t Scale, int32_t Left,
                                                int32_t Top) const {
  Flat()->DrawCheckGlyph(V, DC, Scale, Left, Top);
}

void TkdBarItemControlXPPainter::DrawGlyphFace(const TkdBarPaintView& V, HDC DC, const TkdBarButtonState& S,
                                               const RECT& R, const RECT& GlyphRect, HBRUSH FaceBrush) const {
  TkdGlyphDrawParams P = GlyphFaceParams(V, DC, S, R, GlyphRect, FaceBrush);
  P.FlatLook = true;
  P.TransparentFace = true;
  DrawItemGlyph(P);
}

void TkdBarItemControlXPPainter::DrawButtonArrowPart(const TkdBarPaintView& V, HDC DC, const RECT& R, HBRUSH FaceBrush,
                                                     int ArrowColourIndex, bool Hot, bool Pressed, bool DroppedDown,
                                                     bool MenuOpen, bool ArrowEnabled) const {
  if (Empty(R) || !V.Window) return;
  DrawBackground(V, DC, V.NonRecent, FaceBrush, R);
  // The arrow has its own enabled flag, since it may differ from the item's. An open menu counts
  // as pressed, so the arrow stays sunken after the mouse has moved away.
  const int State = !ArrowEnabled ? TS_DISABLED : (Pressed || DroppedDown) ? TS_PRESSED : Hot ? TS_HOT : TS_NORMAL;
  if (V.Layout == vlMenu) {
    DrawPart(tcToolBar, DC, TP_BUTTON, State, R);
    // In a menu the arrow is drawn by hand over a plain button part, in a box ItemTextMargin wide
    // and centred. For R from 25 to 36 and a margin of 4 the box runs from 28 to 32.
    const int32_t Size = V.Window->ItemTextMargin;
    const int X = (R.left + R.right - Size) / 2;
    DrawItemArrow(DC, RECT{X, R.top, X + Size, R.bottom}, false, ArrowEnabled, Hot, false, Size);
  } else {
    DrawPart(tcToolBar, DC, TP_SPLITBUTTONDROPDOWN, State, R);
  }
}

void TkdBarItemControlXPPainter::ShiftPressedContent(const TkdBarPaintView& V, bool Pressed, RECT& R) const {
  if (SkipsPressedShift(V)) return;
  // Text moves for a checked item as well as a pressed one; ShiftPressedGlyph moves the glyph only
  // while pressed.
  if (Pressed || V.Down) OffsetRect(&R, 1, 1);
}
void TkdBarItemControlXPPainter::ShiftPressedGlyph(const TkdBarPaintView& V, bool Pressed, RECT& R) const {
  if (Pressed && !SkipsPressedShift(V)) OffsetRect(&R, 1, 1);
}

void TkdBarItemControlXPPainter::DrawComboDropButton(const TkdBarPaintView& V, HDC DC, const RECT& R, bool Hot) const {
  if (!V.Window || Empty(R)) return;
  // The button takes the right end of R, held to R.left when R is narrower than the button. With R
  // from 40 to 90 and a width of 11 it covers 79 to 90. The rectangle is stored before drawing, so
  // it is set without a theme too.
  const RECT B{std::max<LONG>(R.left, R.right - V.Window->ComboButtonWidth), R.top, R.right, R.bottom};
  V.ComboButtonRect = B;
  const int State = !V.Enabled ? 4 : V.DroppedDown ? 3 : Hot ? 2 : 1;
  DrawPart(tcComboBox, DC, CP_DROPDOWNBUTTON, State, B);
}

void TkdBarItemControlXPPainter::DrawSpinButton(const TkdBarPaintView& V, HDC DC, bool Pressed, int32_t PressedPart,
                                                int32_t Part, bool Hot, int32_t Offset, int32_t ArrowSize,
                                                int32_t ArrowWidth, const RECT& R) const {
  if (Empty(R) || !V.Window) return;
  // Offset splits the height with no overlap: for R from 30 to 50 and an offset of 10, part 1
  // covers 30 to 40 and the other part 40 to 50. PressedPart names the half under the mouse for
  // both pressed and hot, so the other half stays normal.
  const RECT P =
      Part == 1 ? RECT{R.left, R.top, R.right, R.top + Offset} : RECT{R.left, R.top + Offset, R.right, R.bottom};
  FillBrush(DC, P, V.Window->BkBrush);
  const int State = !V.Enabled ? 4 : (PressedPart == Part && Pressed) ? 3 : (PressedPart == Part && Hot) ? 2 : 1;
  DrawPart(tcSpin, DC, Part == 1 ? SPNP_UP : SPNP_DOWN, State, P);
}

void TkdBarItemControlXPPainter::DrawPushButton(HDC DC, const RECT& R, bool Pressed, std::string_view Caption) const {
  if (Empty(R)) return;
  FillBrush(DC, R, GetSysColorBrush(COLOR_WINDOW));
  // An idle push button is drawn in the hot state, since a normal toolbar button may show no frame
  // and would not look like a button.
  DrawPart(tcToolBar, DC, TP_BUTTON, Pressed ? TS_PRESSED : TS_HOT, R);
  DrawPushButtonCaption(DC, R, false, Caption, Pressed ? 1 : 0);
}

void TkdBarItemControlXPPainter::DrawViewFrame(const TkdBarPaintView& V, HDC DC, RECT& R) const {
  RECT E = R;
  DrawEdge(DC, &E, BDR_SUNKENOUTER, BF_RECT);
  InflateRect(&R, -1, -1);
}

// ---- Toolbars, docks and floating bars -------------------------------------------------------

void TkdBarItemControlXPPainter::DrawDockBackground(HDC DC, HBRUSH Brush, const RECT& R, const RECT& OriginRect,
                                                    TkdBarDockingStyle Side) const {
  // The part is laid out over the whole dock and clipped to R, so a partial repaint matches its
  // surroundings. With R covering the first 50 pixels of a 200-pixel dock, the first quarter of
  // the full background appears. The clip must be restored whether the theme or the brush did the
  // painting.
  const RECT Whole = Empty(OriginRect) ? R : OriginRect;
  HRGN Saved;
  bool Exists;
  SaveClipRgn(DC, Saved, Exists);
  AddClipRect(DC, R);
  if (!DrawPart(tcRebar, DC, RP_BACKGROUND, 1, Whole)) FillBrush(DC, R, Brush);
  RestoreClipRgn(DC, Saved, Exists);
}

void TkdBarItemControlXPPainter::DrawDockRowLines(HDC DC, const RECT& R, TkdBarDockingStyle Side,
                                                  const std::vector<TkdBarPaintDockRow>& Rows) const {
  if (Empty(R) || Rows.empty()) return;
  const bool Vertical = Side == dsLeft || Side == dsRight;
  HRGN Saved;
  bool Exists;
  SaveClipRgn(DC, Saved, Exists);
  AddClipRect(DC, R);
  for (size_t I = 0; I < Rows.size(); ++I) {
    // Rows of borderless bars (a main menu) run on without a seam.
    if (!Rows[I].Bordered) continue;
    const RECT& B = Rows[I].Band;
    // The outer edges of the dock need no line: the top or left one against the form's
    // frame, the far one of every dock but the left (which meets the client area).
    const bool Leading = !(I == 0 && (Side == dsTop || Side == dsLeft));
    // With two bordered rows in a top dock, the first gets just a shadow below it and the second
    // just a highlight above it, which together form the seam. A single row there gets no line at
    // all, while in a left dock it keeps its trailing shadow.
    const bool Trailing = !(I + 1 == Rows.size() && Side != dsLeft);
    if (Leading)
      FillBrush(DC, Vertical ? RECT{B.left, B.top, B.left + 1, B.bottom} : RECT{B.left, B.top, B.right, B.top + 1},
                GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    if (Trailing)
      FillBrush(DC,
                Vertical ? RECT{B.right - 1, B.top, B.right, B.bottom} : RECT{B.left, B.bottom - 1, B.right, B.bottom},
                GetSysColorBrush(COLOR_BTNSHADOW));
  }
  RestoreClipRgn(DC, Saved, Exists);
}

void TkdBarItemControlXPPainter::DrawDockedBarBorder(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, RECT& R) const {
  if (!W.CanMove || Empty(R)) return;
  // The grip lies 2 pixels inside the bar. In a bar 26 high with a grip 4 wide and no offset, it
  // covers columns 2 to 5 and rows 2 to 23. A vertical bar uses GripWidth as the grip's height. R
  // itself is left as it was.
  RECT In = R;
  InflateRect(&In, -2, -2);
  const bool Vertical = W.IsVertical();
  const RECT G = Vertical ? RECT{In.left, In.top + GripOffset(), In.right, In.top + GripOffset() + GripWidth()}
                          : RECT{In.left + GripOffset(), In.top, In.left + GripOffset() + GripWidth(), In.bottom};
  DrawPart(tcRebar, DC, Vertical ? RP_GRIPPERVERT : RP_GRIPPER, 1, G);
}

void TkdBarItemControlXPPainter::DrawToolbarSeparator(const TkdBarPaintWindow& W, HDC DC, bool Rotated, HBRUSH Brush,
                                                      const RECT& R) const {
  if (Empty(R)) return;
  W.FillBackground(DC, R, Brush, false);
  DrawPart(tcToolBar, DC, Rotated || W.IsVertical() ? TP_SEPARATORVERT : TP_SEPARATOR, TS_NORMAL, R);
}

void TkdBarItemControlXPPainter::DrawMarkBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush,
                                                    const RECT& R) const {
  if (Empty(R)) return;
  W.FillBackground(DC, R, Brush, false);
  RECT M = R;
  // On a borderless bar the mark is drawn 2 pixels smaller on both sides across the bar, so that
  // it does not touch the bar's edges.
  if (!W.HasBorder) {
    if (W.IsVertical())
      InflateRect(&M, -2, 0);
    else
      InflateRect(&M, 0, -2);
  }
  // MarkState 0, 1, 2 becomes theme state 1, 2, 3: normal, hot, pressed. The clamp keeps any other
  // value inside that range.
  DrawPart(tcToolBar, DC, TP_BUTTON, std::clamp(W.MarkState, 0, 2) + 1, M);
}

void TkdBarItemControlXPPainter::DrawMarkChevrons(const TkdBarPaintWindow& W, HDC DC, const RECT& R) const {
  DrawEnhancedMarkChevrons(this, W, DC, R);
}

RECT TkdBarItemControlXPPainter::MarkRect(const TkdBarPaintWindow& W) const { return Flat()->MarkRect(W); }

void TkdBarItemControlXPPainter::DrawBarBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R,
                                                   const RECT& OriginRect) const {
  const RECT Whole = Empty(OriginRect) ? R : OriginRect;
  HRGN Saved;
  bool Exists;
  SaveClipRgn(DC, Saved, Exists);
  AddClipRect(DC, R);
  if (!DrawPart(tcStatus, DC, SP_BACKGROUND, 1, Whole))
    TkdBarItemControlPainter::DrawBarBackground(W, DC, Brush, R, OriginRect);
  RestoreClipRgn(DC, Saved, Exists);
}

void TkdBarItemControlXPPainter::DrawSizeGrip(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R) const {
  if (Empty(R)) return;
  FillBarBackground(DC, R, R, nullptr, clBtnFace, Brush);
  if (!DrawPart(tcStatus, DC, SP_GRIPPER, 1, R)) DrawTransparentSizeGrip(DC, R);
}

void TkdBarItemControlXPPainter::FillFloatCaption(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush,
                                                  const RECT& R) const {
  FillBrush(DC, R, GetSysColorBrush(W.ManagerActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
}

void TkdBarItemControlXPPainter::DrawCloseButton(const TkdBarPaintWindow& W, HDC DC, const RECT& R) const {
  DrawPart(tcWindow, DC, WP_SMALLCLOSEBUTTON, std::clamp(W.CloseButtonState, 0, 2) + 1, R);
}

void TkdBarItemControlXPPainter::DrawFloatBarFrame(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, RECT& R,
                                                   const RECT& CaptionRect) const {
  Flat()->DrawFloatBarFrame(W, DC, Brush, R, CaptionRect);
}

void TkdBarItemControlXPPainter::DrawMDIButton(const TkdBarPaintWindow& W, int32_t Kind, const RECT& R, HDC DC,
                                               bool Hot, bool Pressed) const {
  if (Empty(R)) return;
  static constexpr int Parts[3] = {WP_MDIMINBUTTON, WP_MDIRESTOREBUTTON, WP_MDICLOSEBUTTON};
  const int K = std::clamp(Kind, 0, 2);
  W.FillBackground(DC, R, BarFaceBrush(W), false);
  // Kind indexes Parts and MDICommandUnavailable alike, so their orders must agree: minimize,
  // restore, close. A pressed button looks pressed only while hot, so dragging the mouse off it
  // shows the normal state again.
  const int State = W.MDICommandUnavailable[K] ? 4 : (Hot && Pressed) ? 3 : Hot ? 2 : 1;
  DrawPart(tcWindow, DC, Parts[K], State, R);
}

// ---- Menus ------------------------------------------------------------------------------------

void TkdBarItemControlXPPainter::DrawMenuButton(const TkdBarPaintView& V, HDC DC, bool Down, bool ShowsGlyph, bool Hot,
                                                const RECT& R) const {
  // The Standard row, drawn through this painter's own operations.
  if (!V.Window || Empty(R)) return;
  const TkdBarPaintWindow& W = *V.Window;
  // The row is cut into a square for the glyph, a one-pixel column and the rest. For a row from 0
  // to 120 that is 20 high, these are 0 to 20, 20 to 21 and 21 to 120, with the text starting at
  // 23.
  const RECT Square{R.left, R.top, R.left + Height(R), R.bottom};
  TkdBarButtonState S;
  S.Down = Down;
  S.Hot = Hot;
  S.Glyphless = !ShowsGlyph || !V.HasImage();
  DrawButtonWithGlyph(V, Square, S, true, !ShowsGlyph);
  const RECT Column{Square.right, R.top, std::min<LONG>(Square.right + 1, R.right), R.bottom};
  const bool UseBrush = Hot || V.NonRecent;
  // The column takes the selected colour only when the square beside it does, that is, for a hot
  // row with no glyph that is not down. Otherwise it stays as a gap between the button part and
  // the highlighted text.
  DrawBackground(V, DC, UseBrush, Hot && S.Glyphless && !Down ? W.SelectedBrush : W.BkBrush, Column);
  const RECT Rest{Column.right, R.top, R.right, R.bottom};
  DrawBackground(V, DC, UseBrush, Hot ? W.SelectedBrush : W.BkBrush, Rest);
  RECT Text = Rest;
  Text.left += 2;
  DrawItemText(V, DC, false, false, false, Hot, V.Enabled, 0, Text, V.Caption);
}

void TkdBarItemControlXPPainter::MenuClientRect(const TkdBarPaintWindow& M, bool Measuring, int32_t& TopLimit,
                                                int32_t& BottomLimit, RECT& Margins) const {
  Flat()->MenuClientRect(M, Measuring, TopLimit, BottomLimit, Margins);
}
void TkdBarItemControlXPPainter::AdjustMenuSize(const TkdBarPaintWindow& M, SIZE& Size, const RECT& ItemsRect) const {
  // An empty menu still gets 100 pixels of width and the height of one item, so with a text height
  // of 20 it becomes 100 by 23. An expand button also adds one item height.
  Size.cx = Size.cx == 0 ? 100 : Size.cx + M.BandWidth + 4;
  int32_t H = Size.cy;
  if (H < 3 || M.HasExpandButton) H += M.ItemTextHeight;
  Size.cy = H + 3 + (M.HasDetachBar ? DetachBarHeight(M) : 0);
}

void TkdBarItemControlXPPainter::DrawMenuFrame(const TkdBarPaintWindow& M, HDC DC, const RECT& R) const {
  FrameBrush(DC, R, GetSysColorBrush(COLOR_BTNSHADOW));
  if (!M.HasDetachBar) return;
  RECT In = R;
  InflateRect(&In, -1, -1);
  // The strip's frame is DetachMarkHeight + 1 high. It is drawn before the detach bar is filled,
  // so the fill lies on top where they meet.
  FrameBrush(DC, RECT{In.left, In.top, In.right, In.top + M.DetachMarkHeight + 1}, ExpandButtonBrush());
  FillMenuDetachBar(M, DC, M.DetachBarRect);
}

void TkdBarItemControlXPPainter::DrawMenuDetachBarFrame(const TkdBarPaintWindow& M, HDC DC, HBRUSH Brush,
                                                        RECT& R) const {
  FrameBrush(DC, R, ExpandButtonBrush());
  InflateRect(&R, -1, -1);
}

void TkdBarItemControlXPPainter::DrawMenuSeparator(const TkdBarPaintWindow& M, const TkdBarPaintView& V,
                                                   bool NoSideBand, const RECT& R, HDC DC) const {
  // The separator lies above the item's rectangle, not inside it: with a height of 7 and R.top at
  // 40 it covers rows 33 to 39. The view gets the rectangle even when it is empty.
  const RECT S{R.left, R.top - MenuSeparatorHeight(), R.right, R.top};
  V.SeparatorRect = S;
  if (Empty(S)) return;
  DrawBackground(V, DC, V.NonRecent && !V.BandStart, M.BkBrush, S);
  DrawPart(tcToolBar, DC, TP_SEPARATORVERT, TS_NORMAL, S);
}

// ---- Edits and drop-down windows ---------------------------------------------------------------

void TkdBarItemControlXPPainter::DrawEditFrame(const TkdBarPaintView& V, HDC DC, bool Hot, RECT& R) const {
  if (!V.Window || Empty(R)) return;
  const int State = !V.Enabled ? 4 : 1;
  HTHEME T = Theme(tcEdit);
  RECT Content = R;
  if (T)
    GetThemeBackgroundContentRect(T, DC, EP_EDITTEXT, State, &R, &Content);
  else
    InflateRect(&Content, -1, -1);
  HRGN Saved;
  bool Exists;
  SaveClipRgn(DC, Saved, Exists);
  // The content is cut out of the clip, so drawing the whole edit part or frame cannot paint over
  // the text area. Without a theme the content is R less one pixel on each side.
  ExcludeClipRect(DC, Content.left, Content.top, Content.right, Content.bottom);
  // An idle enabled edit on a toolbar gets a frame in the bar's own brush. The content rectangle
  // is the same either way, so the text does not move when the themed frame appears.
  if ((Hot || !V.Enabled || V.Layout == vlMenu) && T)
    DrawThemeBackground(T, DC, EP_EDITTEXT, State, &R, nullptr);
  else
    FrameBackground(V, DC, false, V.Window->BkBrush, R);
  RestoreClipRgn(DC, Saved, Exists);
  // The caller gets the content rectangle back through R, ready for the caption or the interior.
  R = Content;
}

void TkdBarItemControlXPPainter::DrawEditInterior(const TkdBarPaintView& V, HDC DC, bool Hot, const RECT& R) const {
  if (!V.Window || Empty(R)) return;
  HTHEME T = Theme(tcEdit);
  const int State = V.Enabled ? 1 : 4;
  COLORREF Bk = GetSysColor(COLOR_WINDOW), Text = GetSysColor(V.Enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  COLORREF Got;
  // Got is used only after S_OK, so the system colours stand wherever the theme gives none. The
  // theme's fill colour is asked for just when the edit is disabled.
  if (T && !V.Enabled && GetThemeColor(T, EP_EDITTEXT, State, TMT_FILLCOLOR, &Got) == S_OK) Bk = Got;
  if (T && GetThemeColor(T, EP_EDITTEXT, State, TMT_TEXTCOLOR_, &Got) == S_OK) Text = Got;
  FillColour(DC, R, Bk);
  if (!V.Value) return;
  HRGN Saved;
  bool Exists;
  SaveClipRgn(DC, Saved, Exists);
  AddClipRect(DC, R);
  const COLORREF OldText = SetTextColor(DC, Text), OldBk = SetBkColor(DC, Bk);
  // DrawValue works on the caller's DC, so font, colours and clip are put back afterwards. A null
  // OldFont means that no font was selected and there is none to restore.
  const HGDIOBJ OldFont = V.Window->EditFont ? SelectObject(DC, V.Window->EditFont) : nullptr;
  V.Value->DrawValue(DC, R);
  if (OldFont) SelectObject(DC, OldFont);
  SetBkColor(DC, OldBk);
  SetTextColor(DC, OldText);
  RestoreClipRgn(DC, Saved, Exists);
}

void TkdBarItemControlXPPainter::DrawDropDownListBorder(HDC DC, RECT& R) const {
  Flat()->DrawDropDownListBorder(DC, R);
}

void TkdBarItemControlXPPainter::DropDownNCPaint(HWND Wnd, bool Sizable, int32_t Corner, RECT& CloseButtonRect,
                                                 RECT& GripRect, bool Pressed, bool Hot) const {
  PaintDropDownFrame(Wnd, Sizable, true, Corner, CloseButtonRect, GripRect, Pressed, Hot);
}

// ---- Progress bars ------------------------------------------------------------------------------

void TkdBarItemControlXPPainter::DrawProgressBar(const TkdBarPaintView& V, HDC DC, int32_t Maximum, int32_t Minimum,
                                                 int32_t Position, bool Solid, int32_t Direction, COLORREF Colour,
                                                 const RECT& R) const {
  if (Empty(R)) return;
  HTHEME T = Theme(tcProgress);
  if (!T) {
    TkdBarItemControlPainter::DrawProgressBar(V, DC, Maximum, Minimum, Position, Solid, Direction, Colour, R);
    return;
  }
  const bool Vertical = Direction == 2;
  const int BarPart = Vertical ? PP_BARVERT : PP_BAR, ChunkPart = Vertical ? PP_CHUNKVERT : PP_CHUNK;
  // Where the bar part lets the background through, the bar's brush must come first, or old pixels
  // of the DC would show.
  if (IsThemeBackgroundPartiallyTransparent(T, BarPart, 1) && V.Window) FillBrush(DC, R, V.Window->BkBrush);
  DrawThemeBackground(T, DC, BarPart, 1, &R, nullptr);
  RECT Content = R;
  GetThemeBackgroundContentRect(T, DC, BarPart, 1, &R, &Content);
  // An equal or inverted range fills nothing; a position outside fills at most all.
  const int Range = Maximum - Minimum;
  const int Extent = Vertical ? Height(Content) : Width(Content);
  // The range is tested before std::clamp, which needs its lower bound not above its upper one.
  // MulDiv keeps a 64-bit product, so large ranges do not overflow. For an extent of 60 and
  // position 50 of 0 to 100 it gives 30.
  const int Filled =
      Range > 0 && Extent > 0 ? MulDiv(Extent, std::clamp(Position, Minimum, Maximum) - Minimum, Range) : 0;
  if (Filled <= 0) return;
  RECT F = Content;
  if (Vertical)
    F.bottom = F.top + Filled;
  else
    F.right = F.left + Filled;
  if (Solid)
    FillColour(DC, F, Colour);
  else
    DrawThemeBackground(T, DC, ChunkPart, 1, &F, nullptr);
}

int32_t TkdBarItemControlXPPainter::GetCaptionTextLeft(const TkdBarPaintWindow& W, const RECT& R) const {
  return Flat()->GetCaptionTextLeft(W, R);
}

void TkdBarItemControlXPPainter::SetupEditWindow(const TkdBarPaintView& V, HWND Edit) const {
  Flat()->SetupEditWindow(V, Edit);
}

void TkdBarItemControlXPPainter::DrawEditCaption(const TkdBarPaintView& V, HDC DC, bool Hot, RECT& R) const {
  if (!V.Window || Empty(R)) return;
  const TkdBarPaintWindow& W = *V.Window;
  // The Flat caption box, without its hot frame, with plain text.
  SIZE Ext{};
  const std::string Plain = RemoveAccelerators(V.Caption);
  // The width is measured without the accelerator marks, which take no room, while DrawItemText
  // gets the full caption so it can underline. R.left then moves past the box, leaving the rest to
  // the edit.
  GetTextExtentPoint32A(DC, Plain.data(), static_cast<int>(Plain.size()), &Ext);
  const RECT Box{R.left, R.top, std::min<LONG>(R.right, R.left + EditCaptionWidth(Ext.cx)), R.bottom};
  const bool Selected = V.Layout == vlMenu && Hot;
  if (Selected)
    FillBrush(DC, Box, W.SelectedBrush);
  else
    DrawBackground(V, DC, V.Layout == vlMenu && V.NonRecent, W.BkBrush, Box);
  RECT T = Box;
  T.right -= 5;
  DrawItemText(V, DC, false, false, false, Selected, V.Enabled, 2, T, V.Caption);
  R.left = Box.right;
}

void TkdBarItemControlXPPainter::DrawEllipsisButton(const TkdBarPaintView& V, HDC DC, bool Pressed, bool Hot,
                                                    RECT& Content, const RECT& R) const {
  if (!V.Window || Empty(R)) return;
  const HBRUSH Bk = V.Window->BkBrush;
  FrameBackground(V, DC, false, Bk, R);
  RECT B = R;
  InflateRect(&B, -1, -1);
  Content = B;
  if (Empty(B)) return;
  // The inside is a glyphless toolbar button of the theme.
  TkdBarPaintView Button = V;
  // The copy is made a plain toolbar button so that DrawButtonBorder takes the themed path even
  // when the item sits in a menu.
  Button.Layout = vlToolbar;
  Button.ButtonStyle = bsDefault;
  TkdBarButtonState S;
  S.Pressed = Pressed;
  S.Hot = Hot;
  S.Glyphless = true;
  DrawButtonBorder(Button, DC, S, B, true, Bk);
  ShiftPressedGlyph(V, Pressed, B);
  // Three dots, the two gaps between them and a margin at either end make seven equal units. An
  // inside 14 wide gives dots of 2 by 2 at offsets 2, 6 and 10; one narrower than 7 gets none. B
  // has been shifted by now if pressed, while Content has not.
  const int D = Width(B) / 7;
  if (D <= 0) return;
  for (int K = 0; K < 3; ++K) {
    const int X = B.left + D + 2 * K * D;
    const RECT Dot{X, B.bottom - 2 * D, X + D, B.bottom - D};
    if (V.Enabled)
      FillBrush(DC, Dot, GetSysColorBrush(COLOR_BTNTEXT));
    else
      DrawDisabledDot(V, DC, Dot);
  }
}
