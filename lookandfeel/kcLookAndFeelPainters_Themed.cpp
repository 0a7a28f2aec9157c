// The themed look-and-feel painter (drawing through the visual styles, falling back to
// the classic drawing when a theme class does not open) and the choice of painter.
#include <algorithm>

#include "lookandfeel/kcLookAndFeelPainters.h"
#include "platform/CodePages.h"

// Draws grid and control elements with Windows visual styles and chooses which painter a
// look-and-feel gets. A typical method fetches a theme handle, hands the call to a base class
// painter if the handle is null, skips an empty rectangle, then turns the button state into a
// theme state number through a small table and draws. Size methods measure the same theme parts
// that the drawing methods paint, so layout and painting have to be changed together. The painter
// is a shared const object, so whatever a call needs comes through its arguments, the canvas and
// the theme handles.
KLV_CLASS_IMPL(TkcWinXPLookAndFeelPainter)

TkcLookAndFeelPainterClass TkcWinXPLookAndFeelPainter::Instance() {
  // The function-local static is built on the first call and lives until the program ends. Callers
  // share this one const object and must not delete it.
  static const TkcWinXPLookAndFeelPainter P;
  return &P;
}

// A null look-and-feel counts as lfUltraFlat and cannot get the themed painter. Native style wins
// over the kind, but only while VisualStylesUsable(0) holds; otherwise the kind decides, and a
// kind without its own case also ends at the ultra-flat painter.
TkcLookAndFeelPainterClass PainterClassOfLookAndFeel(const TkcLookAndFeel* ALookAndFeel) {
  const TkcLookAndFeelKind Kind = ALookAndFeel ? ALookAndFeel->GetKind() : lfUltraFlat;
  if (ALookAndFeel && ALookAndFeel->GetNativeStyle() && VisualStylesUsable(0))
    return TkcWinXPLookAndFeelPainter::Instance();
  switch (Kind) {
    case lfFlat: return TkcFlatLookAndFeelPainter::Instance();
    case lfStandard: return TkcStandardLookAndFeelPainter::Instance();
    default: return TkcUltraFlatLookAndFeelPainter::Instance();
  }
}

namespace {

// Zero width or height counts as empty, and so does an inverted rectangle.
bool Empty(const TRect& R) { return R.right <= R.left || R.bottom <= R.top; }
// A null result is the signal to fall back. The methods here do not close the handle, so treat it
// as borrowed.
HTHEME Th(TkdThemeClassIndex Index) { return AcquireThemeHandle(Index); }

// The state value indexes the table without a range check, so the enum must stay within 0 to 4 and
// keep its order. A new state needs an entry in this table and in the others like it. Slot 0 has
// its own push button state, 5, while the other tables fold it into 1.
int PushState(TkcPainterButtonState S) {
  static const int T[] = {5, 1, 2, 3, 4};
  return T[S];
}
// Checked states follow the four unchecked ones, so slot 2 gives 2 when unchecked and 2 + 4 = 6
// when checked.
int CheckState(TkcPainterButtonState S, bool Checked) {
  static const int T[] = {1, 1, 2, 3, 4};
  return T[S] + (Checked ? 4 : 0);
}
// The last slot maps back to 1, so a disabled header looks like a normal one.
int HeaderState(TkcPainterButtonState S) {
  static const int T[] = {1, 1, 2, 3, 1};
  return T[S];
}
int CommonState(TkcPainterButtonState S) {  // close, drop-down, tab
  static const int T[] = {1, 1, 2, 3, 4};
  return T[S];
}
int PinState(TkcPainterButtonState S) {
  static const int T[] = {1, 1, 2, 3, 1};
  return T[S];
}
// Serves the page areas of the scroll bar as well as the thumb.
int ThumbState(TkcPainterButtonState S) {
  static const int T[] = {1, 1, 2, 3, 4};
  return T[S];
}

// If the theme cannot answer, the whole rectangle comes back, which callers then read as margins
// of zero. Callers that probe with a 100 by 100 rectangle can take the left and top margins
// straight from C.left and C.top.
TRect ContentOf(HTHEME T, HDC DC, int Part, int State, const TRect& R) {
  TRect C = R;
  if (GetThemeBackgroundContentRect(T, DC, Part, State, &R, &C) != S_OK) C = R;
  return C;
}

// The result of the call is not checked: on failure the size stays 0 by 0, because S is cleared
// first.
TSize TrueSize(HTHEME T, int Part, int State) {
  SIZE S{0, 0};
  GetThemePartSize(T, nullptr, Part, State, nullptr, TS_TRUE, &S);
  return S;
}

std::u16string Wide(std::string_view Text) { return klv::platform::Cp1251ToUtf16(Text); }

}  // namespace

// Only index 6 differs from the parent. The value is laid out as 0x00BBGGRR, so 0x00800000 is a
// dark blue.
TColor TkcWinXPLookAndFeelPainter::DefaultColor(int32_t Index) const {
  return Index == 6 ? 0x00800000 : inherited::DefaultColor(Index);
}

// AWithFace matters only to the fallback. That fallback names TkcCustomLookAndFeelPainter rather
// than inherited, so an override in a class between the two is bypassed; other methods here do the
// same, and the two forms are not interchangeable.
void TkcWinXPLookAndFeelPainter::DrawArrowButton(TkcCanvas* ACanvas, const TRect& R, bool AWithFace,
                                                 TkcPainterArrow AArrow, TkcPainterButtonState AState) const {
  HTHEME T = Th(tcScrollBar);
  if (!T) return TkcCustomLookAndFeelPainter::DrawArrowButton(ACanvas, R, AWithFace, AArrow, AState);
  if (Empty(R)) return;
  static const int Offset[] = {1, 1, 2, 3, 4};
  // Each arrow direction owns four consecutive states, so the order of TkcPainterArrow is part of
  // the formula. Arrow value 2 with state slot 3 gives 4 * 2 + 3 = 11.
  DrawThemeBackground(T, ACanvas->GetHandle(), 1, 4 * static_cast<int>(AArrow) + Offset[AState], &R, nullptr);
}

void TkcWinXPLookAndFeelPainter::DrawButtonFace(TkcCanvas* ACanvas, const TRect& R,
                                                TkcPainterButtonState AState) const {
  HTHEME T = Th(tcButton);
  if (!T) return TkcCustomLookAndFeelPainter::DrawButtonFace(ACanvas, R, AState);
  if (!Empty(R)) DrawThemeBackground(T, ACanvas->GetHandle(), 1, PushState(AState), &R, nullptr);
}

int32_t TkcWinXPLookAndFeelPainter::BorderSize() const { return Th(tcListView) ? 1 : inherited::BorderSize(); }

// R is both input and output: after a themed draw it has shrunk by one pixel on each side, in step
// with the 1 that BorderSize reports. For example (0, 0, 50, 20) becomes (1, 1, 49, 19). An empty
// R comes back unchanged.
void TkcWinXPLookAndFeelPainter::DrawBorder(TkcCanvas* ACanvas, TRect& R) const {
  HTHEME T = Th(tcListView);
  if (!T) return inherited::DrawBorder(ACanvas, R);
  if (Empty(R)) return;
  const int32_t Saved = ACanvas->SaveState();
  TRect Inner = R;
  InflateRect(&Inner, -1, -1);
  // Cutting the interior out of the clip lets the theme paint its full background while only the
  // one-pixel frame reaches the canvas. The saved state must be restored afterwards, or later
  // drawing inside the border would be lost.
  ACanvas->ExcludeClip(Inner);
  DrawThemeBackground(T, ACanvas->GetHandle(), 5, 0, &R, nullptr);
  ACanvas->RestoreState(Saved);
  R = Inner;
}

// Takes the left content margin of a 100 by 100 push button as the width for the frame.
int32_t TkcWinXPLookAndFeelPainter::ButtonFrameWidth(TkcPainterButtonState AState) const {
  HTHEME T = Th(tcButton);
  if (!T) return inherited::ButtonFrameWidth(pbsNormal);
  return ContentOf(T, nullptr, 1, PushState(AState), Rect(0, 0, 100, 100)).left;
}

// clBtnFace covers two cases: the class did not open, or the theme defines no such colour for this
// state.
TColor TkcWinXPLookAndFeelPainter::ButtonFaceColor(TkcPainterButtonState AState) const {
  HTHEME T = Th(tcButton);
  COLORREF C;
  if (T && GetThemeColor(T, 1, PushState(AState), 204, &C) == S_OK) return static_cast<TColor>(C);
  return clBtnFace;
}

TRect TkcWinXPLookAndFeelPainter::ButtonFocusBounds(TkcCanvas* ACanvas, const TRect& R) const {
  HTHEME T = Th(tcButton);
  TRect C;
  // C is filled only when the call succeeds, so it may be returned only inside this branch.
  if (T && GetThemeBackgroundContentRect(T, ACanvas->GetHandle(), 1, 1, &R, &C) == S_OK) return C;
  return TkcCustomLookAndFeelPainter::ButtonFocusBounds(ACanvas, R);
}

TRect TkcWinXPLookAndFeelPainter::ButtonGroupFrameWidths(int32_t AButtonCount, int32_t AButtonIndex) const {
  HTHEME T = Th(tcButton);
  // Without the class the standard widths serve.
  if (!T) return TkcCustomLookAndFeelPainter::ButtonGroupFrameWidths(AButtonCount, AButtonIndex);
  // The screen DC serves just for measuring and must be released on the same path, before the
  // result is worked out.
  HDC DC = GetDC(nullptr);
  const TRect C = ContentOf(T, DC, 1, 1, Rect(0, 0, 100, 100));
  ReleaseDC(nullptr, DC);
  // W holds four frame widths, not a position. A content rectangle of (3, 3, 97, 96) gives left 3,
  // top 3, right 3 and bottom 4.
  TRect W{C.left, C.top, 100 - C.right, 100 - C.bottom};
  if (IsThemeBackgroundPartiallyTransparent(T, 1, 1)) InflateRect(&W, 1, 1);
  return W;
}

TColor TkcWinXPLookAndFeelPainter::ButtonSymbolColor(TkcPainterButtonState AState) const {
  HTHEME T = Th(tcButton);
  COLORREF C;
  if (T && GetThemeColor(T, 1, PushState(AState), TMT_TEXTCOLOR, &C) == S_OK) return static_cast<TColor>(C);
  return TkcCustomLookAndFeelPainter::ButtonSymbolColor(AState);
}

// The themed path leaves ADrawBorder, AColor and ATextColor unused, since the theme supplies the
// look. They still count for the fallback.
void TkcWinXPLookAndFeelPainter::DrawButton(TkcCanvas* ACanvas, const TRect& R, std::string_view ACaption,
                                            TkcPainterButtonState AState, bool ADrawBorder, TColor AColor,
                                            TColor ATextColor) const {
  HTHEME T = Th(tcButton);
  if (!T) return inherited::DrawButton(ACanvas, R, ACaption, AState, ADrawBorder, AColor, ATextColor);
  if (Empty(R)) return;
  DrawThemeBackground(T, ACanvas->GetHandle(), 1, PushState(AState), &R, nullptr);
  if (ACaption.empty()) return;
  const std::u16string W = Wide(ACaption);
  // DT_VCENTER works only together with DT_SINGLELINE. DT_NOPREFIX is absent, so an ampersand in
  // the caption marks an accelerator here, unlike in DrawThemedText.
  DrawThemeText(T, ACanvas->GetHandle(), 1, PushState(AState), W.c_str(), static_cast<int>(W.size()),
                DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0, &R);
}

void TkcWinXPLookAndFeelPainter::DrawExpandButton(TkcCanvas* ACanvas, const TRect& R, TColor AColor,
                                                  bool AExpanded) const {
  HTHEME T = Th(tcTreeView);
  if (!T) return inherited::DrawExpandButton(ACanvas, R, AColor, AExpanded);
  if (Empty(R)) return;
  DrawThemeBackground(T, ACanvas->GetHandle(), 2, AExpanded ? 2 : 1, &R, nullptr);
  // Removing the button from the clip keeps later background painting off it. The exclusion stays
  // on the canvas after the return, so a caller that wants to draw there again must restore the
  // clip, and it has to come after the button is drawn.
  ACanvas->ExcludeClip(R);
}

// Expanded and collapsed are separate theme parts here, 6 and 7, whereas the tree view button uses
// one part with two states. A disabled button is drawn as normal.
void TkcWinXPLookAndFeelPainter::DrawGroupExpandButton(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState,
                                                       bool AExpanded) const {
  HTHEME T = Th(tcExplorerBar);
  if (!T) return inherited::DrawGroupExpandButton(ACanvas, R, AState, AExpanded);
  if (Empty(R)) return;
  static const int States[] = {1, 1, 2, 3, 1};
  DrawThemeBackground(T, ACanvas->GetHandle(), AExpanded ? 6 : 7, States[AState], &R, nullptr);
}

// With a theme this is the ordinary expand button, including its lasting clip exclusion, and
// ABorderColor goes unused. SmallExpandButtonSize makes the same switch so that the size matches.
void TkcWinXPLookAndFeelPainter::DrawSmallExpandButton(TkcCanvas* ACanvas, const TRect& R, TColor ABorderColor,
                                                       TColor AColor, bool AExpanded) const {
  if (Th(tcTreeView))
    DrawExpandButton(ACanvas, R, AColor, AExpanded);
  else
    TkcCustomLookAndFeelPainter::DrawSmallExpandButton(ACanvas, R, ABorderColor, AColor, AExpanded);
}

int32_t TkcWinXPLookAndFeelPainter::ExpandButtonSize() const {
  HTHEME T = Th(tcTreeView);
  return T ? TrueSize(T, 2, 2).cx : inherited::ExpandButtonSize();
}

int32_t TkcWinXPLookAndFeelPainter::GroupExpandButtonSize() const {
  HTHEME T = Th(tcExplorerBar);
  return T ? TrueSize(T, 7, 1).cx : 15;
}

// Tests against the real outline of the button, so a point in a corner outside a round shape
// misses. The expanded state is not known here, so part 7 stands for both forms. Without a region
// the plain rectangle decides.
bool TkcWinXPLookAndFeelPainter::PtInGroupExpandButton(const TRect& R, TPoint P) const {
  HTHEME T = Th(tcExplorerBar);
  HRGN Rgn = nullptr;
  if (T && GetThemeBackgroundRegion(T, nullptr, 7, 1, &R, &Rgn) == S_OK && Rgn) {
    const bool In = PtInRegion(Rgn, P.x, P.y) != FALSE;
    // The region returned by the theme call belongs to the caller, so it is deleted once the hit
    // test has been taken.
    DeleteObject(Rgn);
    return In;
  }
  return PtInRect(&R, P) != FALSE;
}

int32_t TkcWinXPLookAndFeelPainter::SmallExpandButtonSize() const {
  return Th(tcTreeView) ? ExpandButtonSize() : TkcCustomLookAndFeelPainter::SmallExpandButtonSize();
}

// The themed check box part drawn by DrawCheckMark brings its own frame. That is why the border
// size is 0 here and DrawCheckBorder draws nothing when the class is open.
int32_t TkcWinXPLookAndFeelPainter::CheckBorderSize() const {
  return Th(tcButton) ? 0 : TkcCustomLookAndFeelPainter::CheckBorderSize();
}

void TkcWinXPLookAndFeelPainter::DrawCheckMark(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState,
                                               bool AChecked, TColor AMarkColor) const {
  HTHEME T = Th(tcButton);
  if (!T) return TkcCustomLookAndFeelPainter::DrawCheckMark(ACanvas, R, AState, AChecked, AMarkColor);
  if (!Empty(R)) DrawThemeBackground(T, ACanvas->GetHandle(), 3, CheckState(AState, AChecked), &R, nullptr);
}

void TkcWinXPLookAndFeelPainter::DrawCheckBorder(TkcCanvas* ACanvas, const TRect& R,
                                                 TkcPainterButtonState AState) const {
  if (!Th(tcButton)) inherited::DrawCheckBorder(ACanvas, R, AState);
}

void TkcWinXPLookAndFeelPainter::DrawRadioButton(TkcCanvas* ACanvas, int32_t X, int32_t Y, TkcPainterButtonState AState,
                                                 bool AChecked, bool, bool, TColor) const {
  HTHEME T = Th(tcButton);
  if (!T) return;
  const int S = CheckState(AState, AChecked);
  // The caller gives only the top left corner; the extent is the theme's own size for this exact
  // state.
  const TSize Size = TrueSize(T, 2, S);
  const TRect R = Bounds(X, Y, Size.cx, Size.cy);
  DrawThemeBackground(T, ACanvas->GetHandle(), 2, S, &R, nullptr);
}

// In the themed path the neighbours, borders, ABkColor and OnDrawBackground are not used. An empty
// ABounds also suppresses the text, even if ATextRect is not empty.
void TkcWinXPLookAndFeelPainter::DrawHeader(TkcCanvas* ACanvas, const TRect& ABounds, const TRect& ATextRect,
                                            TkcNeighbors ANeighbors, TkcBorders ABorders, TkcPainterButtonState AState,
                                            TAlignment AAlignHorz, TkcAlignmentVert AAlignVert, bool AMultiLine,
                                            bool AShowEndEllipsis, std::string_view AText, TFont* AFont,
                                            TColor ATextColor, TColor ABkColor,
                                            const TkcCellBackgroundEvent& OnDrawBackground) const {
  HTHEME T = Th(tcHeader);
  if (!T)
    return TkcCustomLookAndFeelPainter::DrawHeader(ACanvas, ABounds, ATextRect, ANeighbors, ABorders, AState,
                                                   AAlignHorz, AAlignVert, AMultiLine, AShowEndEllipsis, AText, AFont,
                                                   ATextColor, ABkColor, OnDrawBackground);
  if (Empty(ABounds)) return;
  DrawThemeBackground(T, ACanvas->GetHandle(), 1, HeaderState(AState), &ABounds, nullptr);
  TRect TR = ATextRect;
  // The text moves one pixel right and down with a pressed header. The shift is made on a copy
  // because ATextRect is const.
  if (AState == pbsPressed) OffsetRect(&TR, 1, 1);
  DrawThemedText(ACanvas, T, AFont, ATextColor, AText, AAlignHorz, AAlignVert, AMultiLine, AShowEndEllipsis, TR, 1,
                 HeaderState(AState));
}

// Sort marks do not come from the theme; the ultra-flat painter draws them whether or not the
// header class is open.
void TkcWinXPLookAndFeelPainter::DrawSortMark(TkcCanvas* ACanvas, const TRect& R, bool AAscendingSorting) const {
  TkcUltraFlatLookAndFeelPainter::Instance()->DrawSortMark(ACanvas, R, AAscendingSorting);
}

int32_t TkcWinXPLookAndFeelPainter::HeaderFrameWidth() const {
  HTHEME T = Th(tcHeader);
  if (!T) return inherited::HeaderFrameWidth();
  const TRect C = ContentOf(T, nullptr, 1, 1, Rect(0, 0, 100, 100));
  // One number stands for both directions: the mean of the left and top margins, rounded down, so
  // 3 and 2 give 2.
  return (C.left + C.top) / 2;
}

void TkcWinXPLookAndFeelPainter::DrawFooterCell(TkcCanvas* ACanvas, const TRect& ABounds, TAlignment AAlignHorz,
                                                TkcAlignmentVert AAlignVert, bool AMultiLine, bool AShowEndEllipsis,
                                                std::string_view AText, TFont* AFont, TColor ATextColor,
                                                TColor ABkColor, const TkcCellBackgroundEvent& OnDrawBackground) const {
  HTHEME T = Th(tcTrackBar);
  if (!T)
    return TkcCustomLookAndFeelPainter::DrawFooterCell(ACanvas, ABounds, AAlignHorz, AAlignVert, AMultiLine,
                                                       AShowEndEllipsis, AText, AFont, ATextColor, ABkColor,
                                                       OnDrawBackground);
  if (Empty(ABounds)) return;
  DrawThemeBackground(T, ACanvas->GetHandle(), 1, 1, &ABounds, nullptr);
  DrawThemedText(ACanvas, T, AFont, ATextColor, AText, AAlignHorz, AAlignVert, AMultiLine, AShowEndEllipsis,
                 CellTextBounds(ABounds), 1, 1);
}

int32_t TkcWinXPLookAndFeelPainter::FooterBorderSize() const { return 1; }

// Measures the same class, part and state that DrawFooterCell paints, so the border reported is
// the border drawn.
int32_t TkcWinXPLookAndFeelPainter::FooterCellBorderSize() const {
  HTHEME T = Th(tcTrackBar);
  return T ? ContentOf(T, nullptr, 1, 1, Rect(0, 0, 100, 100)).left : inherited::FooterCellBorderSize();
}

int32_t TkcWinXPLookAndFeelPainter::FooterCellOffset() const { return 1; }

void TkcWinXPLookAndFeelPainter::DrawFooterBorder(TkcCanvas* ACanvas, const TRect& R) const {
  HTHEME T = Th(tcEdit);
  if (!T) return inherited::DrawFooterBorder(ACanvas, R);
  if (!Empty(R)) DrawThemeEdge(T, ACanvas->GetHandle(), 0, 0, &R, BDR_RAISEDINNER, BF_RECT, nullptr);
}

void TkcWinXPLookAndFeelPainter::DrawCloseButton(TkcCanvas* ACanvas, const TRect& R,
                                                 TkcPainterButtonState AState) const {
  HTHEME T = Th(tcWindow);
  if (!T) return TkcCustomLookAndFeelPainter::DrawCloseButton(ACanvas, R, AState);
  if (!Empty(R)) DrawThemeBackground(T, ACanvas->GetHandle(), 19, CommonState(AState), &R, nullptr);
}

void TkcWinXPLookAndFeelPainter::DrawDropDownButton(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState,
                                                    bool AHighlighted) const {
  HTHEME T = Th(tcComboBox);
  if (!T) return inherited::DrawDropDownButton(ACanvas, R, AState, AHighlighted);
  if (!Empty(R)) DrawThemeBackground(T, ACanvas->GetHandle(), 1, CommonState(AState), &R, nullptr);
}

TSize TkcWinXPLookAndFeelPainter::CheckButtonSize() const {
  HTHEME T = Th(tcButton);
  // State 5 is the checked normal box, 1 + 4 in CheckState.
  return T ? TrueSize(T, 3, 5) : TSize{13, 13};
}

TSize TkcWinXPLookAndFeelPainter::CloseButtonSize() const {
  HTHEME T = Th(tcWindow);
  if (!T) return TSize{16, 14};
  TSize S = TrueSize(T, 19, 1);
  // Two pixels are added on every side of the theme's size, so a 13 by 13 part reports 17 by 17.
  return TSize{S.cx + 4, S.cy + 4};
}

TSize TkcWinXPLookAndFeelPainter::PinButtonSize() const {
  HTHEME T = Th(tcExplorerBar);
  return T ? TrueSize(T, 3, 1) : TSize{16, 14};
}

// The theme supplies only the push button face. The cross is drawn over it, two pixels in from
// each edge, and moves one pixel right and down when disabled.
void TkcWinXPLookAndFeelPainter::DrawCrossButton(TkcCanvas* ACanvas, const TRect& R,
                                                 TkcPainterButtonState AState) const {
  HTHEME T = Th(tcButton);
  if (!T) return TkcCustomLookAndFeelPainter::DrawCrossButton(ACanvas, R, AState);
  if (Empty(R)) return;
  DrawThemeBackground(T, ACanvas->GetHandle(), 1, PushState(AState), &R, nullptr);
  TRect G = R;
  InflateRect(&G, -2, -2);
  if (AState == pbsDisabled) OffsetRect(&G, 1, 1);
  DrawCrossGlyph(ACanvas, G, AState);
}

void TkcWinXPLookAndFeelPainter::DrawPinButton(TkcCanvas* ACanvas, const TRect& R, TColor AColor, bool AHorizontal,
                                               int32_t APinned, TkcPainterButtonState AState) const {
  HTHEME T = Th(tcExplorerBar);
  if (!T) return TkcCustomLookAndFeelPainter::DrawPinButton(ACanvas, R, AColor, AHorizontal, APinned, AState);
  if (Empty(R)) return;
  const int32_t W = RectWidth(R), H = RectHeight(R);
  TBitmap B;
  B.SetPixelFormat(pf32bit);
  B.SetSize(W, H);
  TkcCanvas BC(B.GetCanvas());
  // The bitmap is filled first because a theme part may leave pixels transparent, and those would
  // otherwise show whatever the new bitmap held.
  BC.FillSolid(Rect(0, 0, W, H), AColor == clDefault || AColor == clNone ? clBtnFace : AColor);
  const TRect Local = Rect(0, 0, W, H);
  DrawThemeBackground(T, BC.GetHandle(), 3, PinState(AState), &Local, nullptr);
  // R describes the unturned button. With R 20 wide and 16 high the result covers 16 by 20 from
  // the same top left corner, and source pixel (0, 0) lands at (15, 0), a clockwise turn. Both
  // bitmaps are pf32bit so that ScanLine can be indexed by whole pixels.
  if (!AHorizontal) {
    // A quarter turn: pixel (x, y) goes to (H - 1 - y, x).
    TBitmap Turned;
    Turned.SetPixelFormat(pf32bit);
    Turned.SetSize(H, W);
    for (int32_t Y = 0; Y < H; ++Y)
      for (int32_t X = 0; X < W; ++X) Turned.ScanLine(X)[H - 1 - Y] = B.ScanLine(Y)[X];
    ACanvas->CopyRectFrom(Bounds(R.left, R.top, H, W), Turned.GetCanvas(), Rect(0, 0, H, W));
    return;
  }
  ACanvas->CopyRectFrom(Bounds(R.left, R.top, W, H), B.GetCanvas(), Local);
}

// Builds every tab as if the strip were horizontal, with the page below it. A vertical tab is
// painted that way into a bitmap and then flipped into place.
void TkcWinXPLookAndFeelPainter::DrawTab(TkcCanvas* ACanvas, const TRect& R, std::string_view AText, TFont* AFont,
                                         TColor ATextColor, TkcPainterButtonState AState, bool AVertical,
                                         TkcBorders ABorders) const {
  HTHEME T = Th(tcTab);
  if (!T || Empty(R)) return;
  const int S = CommonState(AState);
  const bool Selected = AState == pbsPressed;
  const int32_t W = AVertical ? RectHeight(R) : RectWidth(R), H = AVertical ? RectWidth(R) : RectHeight(R);
  // Work in strip coordinates: along the strip is x, across is y.
  TRect Part = Rect(0, 0, W, H), Clip = Part;
  const bool NearOpen = AVertical ? !ABorders.Contains(bTop) : !ABorders.Contains(bLeft);
  const bool FarOpen = AVertical ? !ABorders.Contains(bBottom) : !ABorders.Contains(bRight);
  // At an end without a border the part reaches two pixels past the clip, which hides the frame
  // there. Clip was copied before these changes and must keep the tab's own limits.
  if (NearOpen) Part.left -= 2;
  if (FarOpen) Part.right += 2;
  // A selected tab loses its bottom row to the clip and so opens towards the page; another tab
  // leaves its last row unpainted. For a 60 by 20 tab open at the near end, selected gives Part
  // (-2, 0, 60, 21) and Clip (0, 0, 60, 20), and TextR then ends at 19.
  if (Selected)
    ++Part.bottom;
  else
    --Clip.bottom;
  TRect TextR = Part;
  if (Selected) TextR.bottom -= 2;
  if (!AVertical) {
    TRect P = Part, C = Clip, TR = TextR;
    OffsetRect(&P, R.left, R.top);
    OffsetRect(&C, R.left, R.top);
    OffsetRect(&TR, R.left, R.top);
    DrawThemeBackground(T, ACanvas->GetHandle(), 1, S, &P, &C);
    DrawThemedText(ACanvas, T, AFont, ATextColor, AText, taCenter, vaCenter, false, false, TR, 1, S);
    return;
  }
  TBitmap B;
  B.SetPixelFormat(pf32bit);
  B.SetSize(W, H);
  B.GetCanvas()->CopyRect(Rect(0, 0, W, H), ACanvas->GetCanvas(), Rect(R.left, R.top, R.left + W, R.top + H));
  TkcCanvas BC(B.GetCanvas());
  DrawThemeBackground(T, BC.GetHandle(), 1, S, &Part, &Clip);
  TBitmap Turned;
  Turned.SetPixelFormat(pf32bit);
  Turned.SetSize(H, W);
  // Swaps x and y, a mirror along the diagonal rather than the quarter turn used for the pin. The
  // strip direction now runs downwards and the page side, at the bottom in the bitmap, becomes the
  // right edge.
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) Turned.ScanLine(X)[Y] = B.ScanLine(Y)[X];
  ACanvas->CopyRectFrom(Bounds(R.left, R.top, H, W), Turned.GetCanvas(), Rect(0, 0, H, W));
  TRect TR = Rect(R.left, R.top, R.right - (Selected ? 2 : 0), R.bottom);
  // The text is drawn on the real canvas after the flip, so it stays upright and readable; in the
  // bitmap it would be mirrored.
  DrawThemedText(ACanvas, T, AFont, ATextColor, AText, taCenter, vaCenter, false, false, TR, 1, S);
}

void TkcWinXPLookAndFeelPainter::DrawTabEdge(TkcCanvas* ACanvas, const TRect& R, int32_t ASide, TkcBorders ABorders,
                                             bool AVertical) const {
  if (!Th(tcTab)) inherited::DrawTabEdge(ACanvas, R, ASide, ABorders, AVertical);
}

void TkcWinXPLookAndFeelPainter::DrawTabStripBackground(TkcCanvas* ACanvas, const TRect& R, bool AVertical,
                                                        TkcBorders ABorders) const {
  HTHEME T = Th(tcTab);
  if (!T) return inherited::DrawTabStripBackground(ACanvas, R, AVertical, ABorders);
  if (Empty(R)) return;
  const TRect C = ContentOf(T, ACanvas->GetHandle(), 9, 0, R);
  // D is drawn but R clips it. The extra 10 pixels push the edge on the page side out of sight.
  // The other sum evens out the frame at the two ends: with a left margin of 2 and a right margin
  // of 4, D grows by 2 and only 2 pixels of the right frame remain visible.
  TRect D = R;
  if (AVertical) {
    D.right += 10;
    D.bottom += (R.bottom - C.bottom) - (C.top - R.top);
  } else {
    D.bottom += 10;
    D.right += (R.right - C.right) - (C.left - R.left);
  }
  DrawThemeBackground(T, ACanvas->GetHandle(), 9, 0, &D, &R);
}

bool TkcWinXPLookAndFeelPainter::TabBackgroundThemed() const { return Th(tcTab) != nullptr; }
bool TkcWinXPLookAndFeelPainter::TabTextThemed() const { return Th(tcTab) != nullptr; }
int32_t TkcWinXPLookAndFeelPainter::TabFrameWidth(bool) const { return 1; }

void TkcWinXPLookAndFeelPainter::DrawIndicatorCell(TkcCanvas* ACanvas, const TRect& R, TkcNeighbors ANeighbors,
                                                   TkcBorders ABorders, TkcPainterButtonState AState,
                                                   int32_t AKind) const {
  TkcFlatLookAndFeelPainter::Instance()->DrawIndicatorCell(ACanvas, R, ANeighbors, ABorders, AState, AKind);
}

// Up and down in the part names mean towards the start and the end, so on a horizontal bar
// pspLineUp is the left arrow. pspNone goes to the parent even when the theme is open.
void TkcWinXPLookAndFeelPainter::DrawScrollBarPart(TkcCanvas* ACanvas, bool AHorizontal, const TRect& R,
                                                   TkcPainterScrollBarPart APart, TkcPainterButtonState AState) const {
  if (Empty(R)) return;
  HTHEME T = Th(tcScrollBar);
  if (!T || APart == pspNone) return inherited::DrawScrollBarPart(ACanvas, AHorizontal, R, APart, AState);
  HDC DC = ACanvas->GetHandle();
  switch (APart) {
    case pspLineUp:
    case pspLineDown: {
      const TkcPainterArrow A = APart == pspLineUp ? (AHorizontal ? TkcPainterArrow::paLeft : TkcPainterArrow::paUp)
                                                   : (AHorizontal ? TkcPainterArrow::paRight : TkcPainterArrow::paDown);
      DrawArrowButton(ACanvas, R, true, A, AState);
      break;
    }
    case pspThumb:
      DrawThemeBackground(T, DC, AHorizontal ? 2 : 3, ThumbState(AState), &R, nullptr);
      // The second part goes over the thumb in the same rectangle, so it has to be drawn after it.
      DrawThemeBackground(T, DC, AHorizontal ? 8 : 9, 0, &R, nullptr);
      break;
    // Whatever is not pspPageUp is taken as the page area after the thumb, giving part 5 or 7.
    default: {
      const int Part = AHorizontal ? (APart == pspPageUp ? 4 : 5) : (APart == pspPageUp ? 6 : 7);
      DrawThemeBackground(T, DC, Part, ThumbState(AState), &R, nullptr);
    }
  }
}

void TkcWinXPLookAndFeelPainter::DrawThemedText(TkcCanvas* ACanvas, HTHEME ATheme, TFont* AFont, TColor ATextColor,
                                                std::string_view AText, TAlignment AAlignHorz,
                                                TkcAlignmentVert AAlignVert, bool AMultiLine, bool AShowEndEllipsis,
                                                const TRect& R, int32_t APart, int32_t AState) const {
  if (AText.empty() || Empty(R)) return;
  ACanvas->AssignFont(AFont);
  // Measuring an empty string puts the assigned font into the DC. It must happen before the raw
  // handle is used, since DrawThemeText draws with the font selected there.
  ACanvas->TextExtent("");  // selects the font
  HDC DC = ACanvas->GetHandle();
  // System colours such as clBtnText are not plain RGB values, so ColorToRGB must resolve them
  // before GDI gets them. The DC keeps this text colour after the return.
  SetTextColor(DC, ColorToRGB(ATextColor == clDefault ? clBtnText : ATextColor));
  // DT_NOPREFIX shows ampersands as they are, and DT_EDITCONTROL leaves out a last line that fits
  // only partly. DT_VCENTER and DT_BOTTOM take effect only with DT_SINGLELINE, so multi-line text
  // starts at the top whatever AAlignVert says.
  UINT Flags = DT_NOPREFIX | DT_EDITCONTROL;
  Flags |= AAlignHorz == taRightJustify ? DT_RIGHT : AAlignHorz == taCenter ? DT_CENTER : DT_LEFT;
  Flags |= AAlignVert == vaBottom ? DT_BOTTOM : AAlignVert == vaCenter ? DT_VCENTER : DT_TOP;
  Flags |= AMultiLine ? DT_WORDBREAK : DT_SINGLELINE;
  if (AShowEndEllipsis) Flags |= DT_END_ELLIPSIS;
  const std::u16string W = Wide(AText);
  DrawThemeText(ATheme, DC, APart, AState, W.c_str(), static_cast<int>(W.size()), Flags, 0, &R);
}
