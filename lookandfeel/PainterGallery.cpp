// The painter gallery's element list and its one-picture drawing.
#include "lookandfeel/PainterGallery.h"

#include <algorithm>

namespace klv::lookandfeel::gallery {

namespace {
// The font is made on the first call and then shared by every caller for the rest of the process.
// The lambda finishes the set-up before F is assigned, so no caller sees a half-configured font.
// Changing it in one element would change the text of the others.
TFont* GalleryFont() {
  static TFont* F = [] {
    auto* Font = new TFont();
    Font->SetName("Tahoma");
    // By the Windows convention a negative height is the height of the characters without internal
    // leading; 11 pixels is about 8 points at 96 dpi (8 * 96 / 72 = 10.7).
    Font->SetHeight(-11);
    return Font;
  }();
  return F;
}
// Works on a copy because InflateRect changes its argument in place. D comes off each side, so a
// 60 x 18 rectangle with D = 2 becomes 56 x 14.
TRect Inset(const TRect& R, int D) {
  TRect Q = R;
  InflateRect(&Q, -D, -D);
  return Q;
}
}  // namespace

// The list is built once, on the first call, and returned by reference, so callers can keep
// pointers to its entries. The lambdas convert to the plain function pointer in Element, which
// works only while they capture nothing; that is why the font is fetched inside them.
const std::vector<Element>& Elements() {
  using P = TkcLookAndFeelPainterClass;
  using S = TkcPainterButtonState;
  // The order of the entries is the order of the rows in DrawGallery, so inserting one moves the
  // rows after it. Where a lambda leaves its state parameter unnamed, the five columns come from
  // identical calls.
  static const std::vector<Element> List = {
      {"Button", 40, 20, [](P p, TkcCanvas* c, const TRect& r, S s) { p->DrawButton(c, r, "", s); }},
      {"ButtonCaption", 40, 20,
       [](P p, TkcCanvas* c, const TRect& r, S s) {
         // DrawButton takes no font argument, unlike DrawHeader, so the caption's font has to be
         // on the canvas beforehand.
         c->AssignFont(GalleryFont());
         p->DrawButton(c, r, "&Ok", s);
       }},
      {"ButtonFace", 20, 20, [](P p, TkcCanvas* c, const TRect& r, S s) { p->DrawButtonFace(c, r, s); }},
      {"ArrowButtonUp", 17, 17,
       [](P p, TkcCanvas* c, const TRect& r, S s) { p->DrawArrowButton(c, r, true, TkcPainterArrow::paUp, s); }},
      {"ArrowButtonRight", 17, 17,
       [](P p, TkcCanvas* c, const TRect& r, S s) { p->DrawArrowButton(c, r, false, TkcPainterArrow::paRight, s); }},
      {"ButtonArrowDown", 17, 17,
       [](P p, TkcCanvas* c, const TRect& r, S s) { p->DrawButtonArrow(c, r, TkcPainterArrow::paDown, s); }},
      {"ArrowMarkLeft", 15, 15,
       [](P p, TkcCanvas* c, const TRect& r, S) { p->DrawArrowMark(c, r, clBtnText, TkcPainterArrow::paLeft); }},
      {"Border", 20, 20, [](P p, TkcCanvas* c, const TRect& r, S) { p->DrawBorderInRect(c, r); }},
      {"CheckButton", 13, 13, [](P p, TkcCanvas* c, const TRect& r, S s) { p->DrawCheckButtonInRect(c, r, true, s); }},
      {"CheckButtonOff", 13, 13,
       [](P p, TkcCanvas* c, const TRect& r, S s) { p->DrawCheckButtonInRect(c, r, false, s); }},
      {"RadioButton", 13, 13,
       [](P p, TkcCanvas* c, const TRect& r, S s) { p->DrawRadioButton(c, r.left, r.top, s, true, false, false); }},
      {"RadioButtonOff", 13, 13,
       [](P p, TkcCanvas* c, const TRect& r, S s) {
         // Differs from the entry above in more than the check: the two flags after it are set as
         // well, and a colour is passed where the other call leaves the default.
         p->DrawRadioButton(c, r.left, r.top, s, false, true, true, clBtnFace);
       }},
      {"ExpandButton", 11, 11,
       [](P p, TkcCanvas* c, const TRect& r, S s) {
         // DrawGallery uses one canvas for all its cells, so the state is saved and put back here
         // to keep this element's changes out of the next one.
         const int Saved = c->SaveState();
         // The flag follows the state, so one row shows both forms: set in the pressed column and
         // clear in the other four.
         p->DrawExpandButton(c, r, clDefault, s == pbsPressed);
         c->RestoreState(Saved);
       }},
      {"GroupExpandButton", 15, 15,
       [](P p, TkcCanvas* c, const TRect& r, S s) { p->DrawGroupExpandButton(c, r, s, s != pbsHot); }},
      {"SmallExpandButton", 9, 9,
       [](P p, TkcCanvas* c, const TRect& r, S s) {
         p->DrawSmallExpandButton(c, r, clBtnShadow, clWindow, s == pbsHot);
       }},
      {"Header", 60, 18,
       [](P p, TkcCanvas* c, const TRect& r, S s) {
         // The second rectangle, 2 pixels in from the bounds, is 56 x 14 for this 60 x 18 header.
         p->DrawHeader(c, r, Inset(r, 2), TkcNeighbors{bRight}, kcAllBorders, s, taLeftJustify, vaCenter, false, true,
                       "Name", GalleryFont(), clDefault, clDefault);
       }},
      {"HeaderAlternative", 60, 18,
       [](P p, TkcCanvas* c, const TRect& r, S s) {
         p->DrawHeaderAlternative(c, r, Inset(r, 2), TkcNeighbors{}, kcAllBorders, s, taCenter, vaCenter, false, true,
                                  "Size", GalleryFont(), clDefault, clDefault);
       }},
      {"HeaderPressedEffect", 20, 18,
       [](P p, TkcCanvas* c, const TRect& r, S s) {
         // The effect is drawn over something, so the face colour goes down first. Only the
         // pressed column adds the effect; the others show the plain fill.
         c->FillSolid(r, clBtnFace);
         if (s == pbsPressed) p->DrawHeaderPressedEffect(c, r);
       }},
      {"SortMark", 16, 16, [](P p, TkcCanvas* c, const TRect& r, S s) { p->DrawSortMark(c, r, s != pbsPressed); }},
      {"HeaderWithArrows", 60, 18,
       [](P p, TkcCanvas* c, const TRect& r, S s) {
         p->DrawHeaderWithArrows(c, r, "Feb", GalleryFont(), clDefault, clDefault, s, 3, TkcNeighbors{bLeft});
       }},
      {"FooterCell", 60, 18,
       [](P p, TkcCanvas* c, const TRect& r, S) {
         p->DrawFooterCell(c, r, taRightJustify, vaCenter, false, false, "123", GalleryFont(), clDefault, clBtnFace);
       }},
      {"FooterBorder", 30, 18, [](P p, TkcCanvas* c, const TRect& r, S) { p->DrawFooterBorder(c, r); }},
      {"FooterSeparator", 30, 4, [](P p, TkcCanvas* c, const TRect& r, S) { p->DrawFooterSeparator(c, r); }},
      {"CloseButton", 16, 14, [](P p, TkcCanvas* c, const TRect& r, S s) { p->DrawCloseButton(c, r, s); }},
      {"CrossButton", 16, 14, [](P p, TkcCanvas* c, const TRect& r, S s) { p->DrawCrossButton(c, r, s); }},
      {"PinButton", 18, 18,
       [](P p, TkcCanvas* c, const TRect& r, S s) { p->DrawPinButton(c, r, clBtnFace, true, s == pbsHot ? 1 : 0, s); }},
      {"DropDownButton", 17, 20,
       [](P p, TkcCanvas* c, const TRect& r, S s) { p->DrawDropDownButton(c, r, s, s == pbsHot); }},
      {"DropDownArrow", 15, 15, [](P p, TkcCanvas* c, const TRect& r, S) { p->DrawDropDownArrow(c, r, clBtnText); }},
      {"ButtonInGroup", 30, 20,
       [](P p, TkcCanvas* c, const TRect& r, S s) { p->DrawButtonInGroup(c, r, clBtnShadow, 1, 3, s); }},
      {"ButtonGroupBorder", 30, 20,
       [](P p, TkcCanvas* c, const TRect& r, S s) { p->DrawButtonGroupBorder(c, r, s == pbsHot, s == pbsPressed); }},
      {"CheckMark", 13, 13, [](P p, TkcCanvas* c, const TRect& r, S s) { p->DrawCheckMark(c, r, s, true, clBtnText); }},
      {"ScrollLineUp", 17, 17,
       [](P p, TkcCanvas* c, const TRect& r, S s) { p->DrawScrollBarPart(c, false, r, pspLineUp, s); }},
      {"ScrollLineRight", 17, 17,
       [](P p, TkcCanvas* c, const TRect& r, S s) { p->DrawScrollBarPart(c, true, r, pspLineDown, s); }},
      {"ScrollThumb", 17, 30,
       [](P p, TkcCanvas* c, const TRect& r, S s) { p->DrawScrollBarPart(c, false, r, pspThumb, s); }},
      {"ScrollPageUp", 17, 30,
       [](P p, TkcCanvas* c, const TRect& r, S s) { p->DrawScrollBarPart(c, false, r, pspPageUp, s); }},
      {"ScrollPageRight", 30, 17,
       [](P p, TkcCanvas* c, const TRect& r, S s) { p->DrawScrollBarPart(c, true, r, pspPageDown, s); }},
      {"IndicatorCell", 14, 18,
       [](P p, TkcCanvas* c, const TRect& r,
          S s) { p->DrawIndicatorCell(c, r, TkcNeighbors{bTop}, kcAllBorders, s, 1); }},
      {"IndicatorCellAlternative", 14, 18,
       [](P p, TkcCanvas* c, const TRect& r,
          S s) { p->DrawIndicatorCellAlternative(c, r, TkcNeighbors{}, kcAllBorders, s, 2); }},
      {"Tab", 50, 20,
       [](P p, TkcCanvas* c, const TRect& r,
          S s) { p->DrawTab(c, r, "Tab", GalleryFont(), clDefault, s, false, TkcBorders{bLeft, bTop, bRight}); }},
      {"TabEdgeTop", 40, 4, [](P p, TkcCanvas* c, const TRect& r, S) { p->DrawTabEdge(c, r, 1, kcAllBorders, false); }},
      {"TabEdgeRight", 4, 20,
       [](P p, TkcCanvas* c, const TRect& r, S) { p->DrawTabEdge(c, r, 2, kcAllBorders, false); }},
      {"TabStripBackground", 40, 20,
       [](P p, TkcCanvas* c, const TRect& r, S) { p->DrawTabStripBackground(c, r, false, kcAllBorders); }},
  };
  return List;
}

// The order here sets the order of the blocks of rows in the picture: all elements of one painter,
// then all of the next.
std::vector<PainterEntry> Painters() {
  return {{"Standard", TkcStandardLookAndFeelPainter::Instance()},
          {"Flat", TkcFlatLookAndFeelPainter::Instance()},
          {"UltraFlat", TkcUltraFlatLookAndFeelPainter::Instance()},
          {"Themed", TkcWinXPLookAndFeelPainter::Instance()}};
}

// The state is used directly as an index, so the names must stay in the order of the enum's
// values, and S must lie within the five listed.
const char* StateName(TkcPainterButtonState S) {
  static const char* N[] = {"Default", "Normal", "Hot", "Pressed", "Disabled"};
  return N[S];
}

// Rows run painter by painter and columns follow States. With 42 elements and 4 painters that
// makes 168 rows and 840 calls.
int DrawGallery(TBitmap& Target) {
  const auto& E = Elements();
  const auto Ps = Painters();
  constexpr int CellW = CellWidth, CellH = CellHeight;
  Target.SetPixelFormat(pf32bit);
  // Five columns of 70 make the width 350, and 168 rows of 36 make the height 6048. The fill below
  // reads the size back from Target, so it has to be set first.
  Target.SetSize(CellW * 5, CellH * static_cast<int>(E.size() * Ps.size()));
  TkcCanvas C(Target.GetCanvas());
  C.FillSolid(Rect(0, 0, Target.GetWidth(), Target.GetHeight()), Background);
  int Calls = 0, Row = 0;
  for (const auto& P : Ps)
    for (const auto& El : E) {
      // The 5 must agree with the length of States and with the column count used for the bitmap's
      // width.
      for (int I = 0; I < 5; ++I) {
        // The 4-pixel offset leaves background around each element. Column 2 of row 1 starts at 2
        // * 70 + 4 = 144 across and 36 + 4 = 40 down. An element larger than 66 x 32 would run
        // into the neighbouring cell.
        const TRect R = Bounds(I * CellW + 4, Row * CellH + 4, El.Width, El.Height);
        El.Draw(P.Painter, &C, R, States[I]);
        ++Calls;
      }
      // Not reset between painters, so the second painter's first element lands on row 42.
      ++Row;
    }
  return Calls;
}

}  // namespace klv::lookandfeel::gallery
