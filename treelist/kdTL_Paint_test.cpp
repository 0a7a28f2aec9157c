// Pixels of the tree list on the headless display: tree lines and their dots, expand
// buttons, selection and hidden-selection colours, the focus mark, the flat frame, the
// indicator, header and grid over a table of looks and paint styles, and the automatic
// search overlay.
#include <gtest/gtest.h>

#include "classlib/ControlsTestUtil.h"
#include "classlib/StdCtrls.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"
#include "treelist/kdTL_ViewTestUtil.h"

using namespace klv::classlib::testutil;
using namespace klv::treelist::test;

namespace {

uint32_t Rgb(TColor C) {
  const COLORREF R = ColorToRGB(C);
  return (GetRValue(R) << 16) | (GetGValue(R) << 8) | GetBValue(R);
}

class TreeListPaintTest : public ControlTest {
 protected:
  // A tree list without a border (client = window) beside an edit that can take the focus.
  TkdTreeList* Make(int W = 200, int H = 150) {
    Form = PlainForm(420, 300);
    TkdTreeList* T = AppTree(Form.get(), 0, 0, W, H);
    T->SetBorderStyle(bsNone);
    Other = new TEdit(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(310, 270, 100, 21);  // clear of every tree list of these tests
    return T;
  }
  uint32_t Px(TkdTreeList* T, int X, int Y) { return pt::ClientPixel(T->GetHandle(), X, Y); }
  TOwned<TForm> Form;
  TEdit* Other = nullptr;
};

// Roots a (collapsed, two children), b (expanded, two children), c (a leaf).
TEST_F(TreeListPaintTest, TreeLinesAndExpandButtons) {
  TkdTreeList* T = Make();
  Fill(T, {"a", "b"}, 2);
  Fill(T, {"c"}, 0);
  T->Items(1)->SetExpanded(true);
  Form->Show();
  Other->SetFocus();
  Pump();
  const int H = T->GetDefaultRowHeight(), C0 = H / 2;
  const uint32_t Line = Rgb(clGrayText), Back = Rgb(clWindow), Ink = Rgb(clWindowText);
  // The collapsed button: a 9 x 9 frame with a plus; the expanded one has no vertical bar.
  EXPECT_EQ(Px(T, 3, C0 - 4), Line);
  EXPECT_EQ(Px(T, 11, C0 + 4), Line);
  EXPECT_EQ(Px(T, 12, C0 + 4), Back);
  EXPECT_EQ(Px(T, 5, C0), Ink);
  EXPECT_EQ(Px(T, 7, C0 - 2), Ink);
  EXPECT_EQ(Px(T, 7, H + C0 - 2), Back);
  EXPECT_EQ(Px(T, 5, H + C0), Ink);
  // Dotted lines: a dot where the distance from the rows area's corner is even.
  auto Dots = [&](int X, int Y0, int Y1) {
    for (int Y = Y0; Y <= Y1; ++Y) EXPECT_EQ(Px(T, X, Y), (X + Y) % 2 == 0 ? Line : Back) << X << "," << Y;
  };
  auto Blank = [&](int X, int Y0, int Y1) {
    for (int Y = Y0; Y <= Y1; ++Y) EXPECT_EQ(Px(T, X, Y), Back) << X << "," << Y;
  };
  // The first root: no line above its button, a line below it to the next root.
  Blank(7, 0, C0 - 5);
  Dots(7, C0 + 5, H - 1);
  // Horizontal stub from the button to the text.
  for (int X = 12; X <= 15; ++X) EXPECT_EQ(Px(T, X, C0), (X + C0) % 2 == 0 ? Line : Back);
  // b's first child (row 2): the ancestor column continues, its own vertical runs through.
  Dots(7, 2 * H, 3 * H - 1);
  Dots(23, 2 * H, 3 * H - 1);
  // b's last child (row 3): its vertical ends at the row centre.
  Dots(23, 3 * H, 3 * H + C0);
  Blank(23, 3 * H + C0 + 1, 4 * H - 1);
  // c, the last root and a leaf: the line comes from the top and ends at its centre.
  Dots(7, 4 * H, 4 * H + C0);
  Blank(7, 4 * H + C0 + 1, 5 * H - 1);
}

TEST_F(TreeListPaintTest, DotsKeepTheirPlaceForAnOddOrigin) {
  // With the header shown, the standard look's header is one pixel higher than the flat
  // look's, so the rows area starts at rows of different parity.
  std::vector<uint32_t> Patterns[2];
  int Tops[2];
  const TkdLookAndFeel Looks[2] = {lfFlat, lfStandard};
  for (int K = 0; K < 2; ++K) {
    TkdTreeList* T = Make();
    T->SetLookAndFeel(Looks[K]);
    T->SetShowHeader(true);
    Fill(T, {"a", "b"}, 0);
    Form->Show();
    Other->SetFocus();
    Pump();
    Tops[K] = T->CalcDrawInfo().CellsRect.top;
    const int H = T->GetDefaultRowHeight();
    for (int Y = 0; Y < 2 * H; ++Y) Patterns[K].push_back(Px(T, 7, Tops[K] + Y));
    Form.reset();
  }
  ASSERT_NE(Tops[0] % 2, Tops[1] % 2);
  EXPECT_EQ(Patterns[0], Patterns[1]);
}

TEST_F(TreeListPaintTest, SelectionColoursByFocusAndHideSelection) {
  struct Case {
    const char* Name;
    bool Focused, HideSelection, Selected;
    TColor Expected;
  } Cases[] = {
      {"focused, selected", true, true, true, clHighlight},
      {"focused, not selected", true, true, false, clWindow},
      {"unfocused, hidden selection", false, true, true, clWindow},
      {"unfocused, selection kept", false, false, true, clBtnFace},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TkdTreeList* T = Make();
    Fill(T, {"a", "b", "c"}, 0);
    T->SetHideSelection(C.HideSelection);
    Form->Show();
    T->Items(0)->SetFocused(true);
    if (C.Selected) T->Items(1)->SetSelected(true);
    if (C.Focused)
      T->SetFocus();
    else
      Other->SetFocus();
    Pump();
    const int H = T->GetDefaultRowHeight();
    EXPECT_EQ(Px(T, 150, H + H / 2), Rgb(C.Expected));
    // The selected text takes the matching text colour.
    EXPECT_EQ(Px(T, 150, 2 * H + H / 2), Rgb(clWindow));
  }
}

TEST_F(TreeListPaintTest, FocusRectangleOrInvertedFrame) {
  struct Case {
    const char* Name;
    bool Focused, HideFocusRect;
    bool Dotted, Inverted;
  } Cases[] = {
      {"focused: dotted frame", true, true, true, false},
      {"unfocused, HideFocusRect: nothing", false, true, false, false},
      {"unfocused, shown: inverted frame", false, false, false, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TkdTreeList* T = Make();
    Fill(T, {"a", "b"}, 0);
    T->SetHideFocusRect(C.HideFocusRect);
    T->SetOptions(T->GetOptions() - TkdTreeListOptions{aoMultiSelect});
    Form->Show();
    T->Items(1)->SetFocused(true);
    if (C.Focused)
      T->SetFocus();
    else
      Other->SetFocus();
    Pump();
    const int H = T->GetDefaultRowHeight();
    int32_t Level = 0, Text = 0;
    T->GetNodeIndents(T->Items(1), Level, Text);
    // Without multi-select nothing is selected: the cell is white; its top edge tells.
    const uint32_t Back = Rgb(clWindow);
    int Changed = 0, Black = 0;
    for (int X = Text; X < Text + 20; ++X) {
      const uint32_t P = Px(T, X, H);
      Changed += P != Back;
      Black += P == 0;
    }
    EXPECT_EQ(Changed > 0, C.Dotted || C.Inverted);
    EXPECT_EQ(Black == 20, C.Inverted);
    if (C.Dotted) EXPECT_LT(Changed, 20);
    EXPECT_EQ(Px(T, 150, H + H / 2), Back);
  }
}

// Looks, paint styles, grid, indicator and header together: each element where the draw
// info puts it, and the selected focused row in the highlight colour.
TEST_F(TreeListPaintTest, PanelsGridAndFrameOverLooksAndStyles) {
  for (TkdLookAndFeel Look : {lfStandard, lfFlat, lfUltraFlat})
    for (TkdTreeListPaintStyle Style : {TkdTreeListPaintStyle::psStandard, TkdTreeListPaintStyle::psOutlook})
      for (int Bits = 0; Bits < 8; ++Bits) {
        const bool Grid = Bits & 1, Indicator = Bits & 2, Header = Bits & 4;
        SCOPED_TRACE("look " + std::to_string(Look) + " style " + std::to_string(Style) + " grid " +
                     std::to_string(Grid) + " indicator " + std::to_string(Indicator) + " header " +
                     std::to_string(Header));
        TkdTreeList* T = Make();
        T->SetBorderStyle(bsSingle);
        T->SetLookAndFeel(Look);
        T->SetPaintStyle(Style);
        T->SetShowGrid(Grid);
        T->SetShowIndicator(Indicator);
        T->SetShowHeader(Header);
        Fill(T, {"a", "b", "c"}, 0);
        Form->Show();
        T->SetFocus();
        T->Items(0)->SetFocused(true);
        T->Items(0)->SetSelected(true);
        Pump();
        const auto I = T->CalcDrawInfo();
        const TRect& Cells = I.CellsRect;
        ASSERT_EQ(I.Rows.size(), 3u);
        const int H0 = I.Rows[0].Height, H1 = I.Rows[1].Height;
        EXPECT_EQ(Cells.left, Indicator ? 12 : 0);
        EXPECT_EQ(Cells.top > 0, Header);
        // The focused, selected row and an unselected one.
        EXPECT_EQ(Px(T, Cells.right - 5, Cells.top + H0 / 2), Rgb(clHighlight));
        EXPECT_EQ(Px(T, Cells.right - 5, Cells.top + H0 + H1 / 2), Rgb(clWindow));
        // The grid line under a row.
        EXPECT_EQ(Px(T, Cells.right - 5, Cells.top + H0 + H1 - 1), Grid ? Rgb(clBtnShadow) : Rgb(clWindow));
        if (Indicator) EXPECT_EQ(Px(T, 4, Cells.top + H0 + 4), Rgb(clBtnFace));
        if (Header) EXPECT_EQ(Px(T, Cells.left + 20, Cells.top / 2), Rgb(clBtnFace));
        // The frame outside the client area (the platform's sunken edge for the standard look).
        EXPECT_EQ(pt::WindowPixel(T->GetHandle(), 0, 0), Rgb(clBtnShadow));
        if (Look == lfUltraFlat) EXPECT_EQ(pt::WindowPixel(T->GetHandle(), 0, 100), Rgb(clBtnShadow));
        Form.reset();
      }
}

TEST_F(TreeListPaintTest, AutomaticSearchShowsTheTypedPrefixInvertedWithAFrame) {
  TkdTreeList* T = Make();
  Fill(T, {"MMMMMMMM", "b"}, 0);
  Form->Show();
  T->SetFocus();
  T->Items(0)->SetFocused(true);
  T->Items(0)->SetSelected(true);
  Pump();
  const int H = T->GetDefaultRowHeight();
  int32_t Level = 0, Text = 0;
  T->GetNodeIndents(T->Items(0), Level, Text);
  auto Count = [&](uint32_t Colour, int X0, int X1) {
    int N = 0;
    for (int X = X0; X < X1; ++X)
      for (int Y = 2; Y < H - 2; ++Y) N += Px(T, X, Y) == Colour;
    return N;
  };
  // The focused row is selected: highlight text on highlight; the search colours are
  // those inverted (AutoSearchColor and AutoSearchTextColor are clNone).
  const uint32_t Inverted = Rgb(clHighlight) ^ 0xFFFFFF;
  ASSERT_EQ(Count(Inverted, Text + 1, 190), 0);
  T->SetSearchText(0, "MM");
  Pump();
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, T->GetFont()->GetHandle());
  SIZE Two{0, 0};
  GetTextExtentPoint32(DC, "MM", 2, &Two);
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  EXPECT_GT(Count(Inverted, Text + 3, Text + 4 + Two.cx), 0);
  EXPECT_EQ(Count(Inverted, Text + 4 + Two.cx, 190), 0);
  // The frame one pixel inside the cell: its top edge is no longer all highlight.
  int Frame = 0;
  for (int X = Text + 1; X < Text + 21; ++X) Frame += Px(T, X, 1) != Rgb(clHighlight);
  EXPECT_GT(Frame, 0);
  T->EndSearch();
  Pump();
  EXPECT_EQ(Count(Inverted, Text + 1, 190), 0);
}

}  // namespace

namespace {

TEST_F(TreeListPaintTest, AColumnsOwnFontDrawsItsTextAndRaisesTheRowHeight) {
  TkdTreeList* T = Make(200, 150);
  Fill(T, {"MMMM", "MMMM"}, 0);
  Form->Show();
  const int32_t Before = T->GetMinRowHeight();
  TFont Big;
  Big.Assign(T->GetFont());
  Big.SetSize(T->GetFont()->GetSize() * 2);
  Big.SetColor(clRed);
  T->Columns(0)->SetFont(&Big);
  T->SetFocus();
  T->Items(0)->SetFocused(true);
  T->Items(0)->SetSelected(true);
  Pump();
  EXPECT_GT(T->GetMinRowHeight(), Before);
  const auto I = T->CalcDrawInfo();
  ASSERT_GE(I.Rows.size(), 2u);
  auto Count = [&](uint32_t Colour, int Y0, int Y1) {
    int N = 0;
    for (int Y = Y0; Y < Y1; ++Y)
      for (int X = 16; X < 190; ++X) N += Px(T, X, Y) == Colour;
    return N;
  };
  const int H0 = I.Rows[0].Height, H1 = I.Rows[1].Height;
  // The unselected row's text in the column font's colour; the selected one's in the
  // highlight text colour.
  EXPECT_GT(Count(Rgb(clRed), H0, H0 + H1), 20);
  EXPECT_EQ(Count(Rgb(clRed), 0, H0), 0);
  EXPECT_GT(Count(Rgb(clHighlightText), 2, H0 - 2), 20);
}

}  // namespace

namespace {

TEST_F(TreeListPaintTest, PreviewLinesUnderTheCellsInThePreviewFont) {
  TkdTreeList* T = Make(300, 200);
  Fill(T, {"a", "b"}, 0);
  T->OnGetPreviewText = [T](TObject*, TkdTreeListNode* N, std::string& S) {
    if (N == T->Items(0)) S = "MMMM MMMM MMMM";
  };
  T->SetOptions(T->GetOptions() + TkdTreeListOptions{aoPreview});
  Form->Show();
  Other->SetFocus();
  Pump();
  const int32_t Base = T->GetDefaultRowHeight(), PH = T->Metrics().PreviewTextHeight;
  // One measured line for the node with a text, none for the other (aoAutoCalcPreviewLines).
  EXPECT_EQ(T->GetRowHeight(T->Items(0)), Base + PH + 2);
  EXPECT_EQ(T->GetRowHeight(T->Items(1)), Base);
  // Without aoAutoCalcPreviewLines every row has PreviewLines lines.
  T->SetOptionsEx(T->GetOptionsEx() - TkdTreeListOptionsEx{aoAutoCalcPreviewLines});
  EXPECT_EQ(T->GetRowHeight(T->Items(1)), Base + 2 * PH + 2);
  T->SetOptionsEx(T->GetOptionsEx() + TkdTreeListOptionsEx{aoAutoCalcPreviewLines});
  Pump();
  // The preview text in blue below the cell, indented by IndentDesc from the text.
  int32_t Level = 0, Text = 0;
  T->GetNodeIndents(T->Items(0), Level, Text);
  int Blue = 0, BlueLeft = 0;
  for (int Y = Base; Y < Base + PH + 2; ++Y)
    for (int X = Text; X < 290; ++X)
      if (Px(T, X, Y) == Rgb(clBlue)) {
        ++Blue;
        BlueLeft += X < Text + 1 + T->GetIndentDesc();
      }
  EXPECT_GT(Blue, 20);
  EXPECT_EQ(BlueLeft, 0);
  for (int X = Text; X < 290; ++X) EXPECT_NE(Px(T, X, Base / 2), Rgb(clBlue));
}

}  // namespace

namespace {

// a > a1 > (x, y); b. y is the last leaf under a1 (itself a's last child): with footers
// for levels 0 and 1 it gets two footer bands, the inner one indented one level more.
TEST_F(TreeListPaintTest, RowFootersUnderTheLastLeafOfEachLevel) {
  TkdTreeList* T = Make(300, 250);
  T->BeginUpdate();
  TkdTreeListNode* A = T->Add();
  A->SetString(0, "a");
  TkdTreeListNode* A1 = A->AddChild();
  A1->SetString(0, "a1");
  A1->AddChild()->SetString(0, "x");
  TkdTreeListNode* Y = A1->AddChild();
  Y->SetString(0, "y");
  T->Add()->SetString(0, "b");
  T->EndUpdate();
  T->FullExpand();
  T->SetRowFooterColor(clYellow);
  T->OnIsLevelFooter = [](TObject*, int32_t Level, bool& Exist) { Exist = Level <= 1; };
  T->SetShowRowFooter(true);
  Form->Show();
  Other->SetFocus();
  Pump();
  const int32_t Base = T->GetDefaultRowHeight(), F = T->Metrics().RowFooterHeight;
  EXPECT_EQ(T->GetRowFooterCount(Y), 2);
  EXPECT_EQ(T->GetRowFooterCount(A1->GetItem(0)), 0);
  EXPECT_EQ(T->GetRowFooterCount(A), 0);
  EXPECT_EQ(T->GetRowHeight(Y), Base + 2 * F);
  const auto I = T->CalcDrawInfo();
  const int32_t YTop = 3 * Base;  // a, a1, x above it
  const TRect Inner = T->GetRowFooterRect(Y, 0, I, YTop + Base), Outer = T->GetRowFooterRect(Y, 1, I, YTop + Base);
  EXPECT_EQ(Inner.left, 2 * 16);  // a1's level 1, below its indent
  EXPECT_EQ(Outer.left, 16);
  EXPECT_EQ(Inner.top, YTop + Base);
  EXPECT_EQ(Outer.top, YTop + Base + F);
  EXPECT_EQ(Px(T, Inner.left + 5, Inner.top + F / 2), Rgb(clYellow));
  EXPECT_EQ(Px(T, Outer.left + 5, Outer.top + F / 2), Rgb(clYellow));
  EXPECT_NE(Px(T, Inner.left - 5, Inner.top + F / 2), Rgb(clYellow));
  // b below the footers.
  EXPECT_EQ(T->GetNodeRect(T->Items(1), true).top, YTop + Base + 2 * F);
}

}  // namespace

namespace {

TEST_F(TreeListPaintTest, FooterPanelCellsWithTheirTexts) {
  TkdTreeList* T = Make(300, 200);
  Fill(T, {"a", "b"}, 0);
  T->SetShowFooter(true);
  T->SetHeaderColor(clYellow);
  bool Exist = false;
  T->OnIsExistFooterCell = [&Exist](TObject*, int32_t, bool& E) { E = Exist; };
  T->OnGetFooterCellText = [](TObject*, TkdTreeListNode* N, int32_t C, int32_t F, std::string& S) {
    if (!N && C == 0 && F == -1) S = "MMMMMMMM";
  };
  Form->Show();
  Other->SetFocus();
  Pump();
  const auto I = T->CalcDrawInfo();
  ASSERT_FALSE(IsRectEmpty(&I.FooterRect));
  EXPECT_EQ(I.CellsRect.bottom, I.FooterRect.top);
  auto Yellow = [&] {
    int N = 0;
    for (int Y = I.FooterRect.top; Y < I.FooterRect.bottom; ++Y)
      for (int X = 0; X < I.FooterRect.right; ++X) N += Px(T, X, Y) == Rgb(clYellow);
    return N;
  };
  const int Plain = Yellow();
  EXPECT_GT(Plain, 0);
  Exist = true;
  T->Invalidate();
  Pump();
  // The cell's frame and text take some of the panel's colour.
  EXPECT_LT(Yellow(), Plain - 20);
}

}  // namespace

namespace {

TEST_F(TreeListPaintTest, HeaderSortMarkAndOutlookLevelColours) {
  TkdTreeList* T = Make(300, 200);
  Fill(T, {"a"}, 1);
  T->Items(0)->SetExpanded(true);
  T->SetShowHeader(true);
  T->SetHeaderColor(clYellow);
  Form->Show();
  Other->SetFocus();
  Pump();
  const auto I = T->CalcDrawInfo();
  ASSERT_EQ(I.Headers.size(), 1u);
  const TRect Hd = I.Headers[0].Rect;
  auto MarkPixels = [&] {
    int N = 0;
    for (int Y = Hd.top + 1; Y < Hd.bottom - 1; ++Y)
      for (int X = Hd.right - 16; X < Hd.right - 2; ++X) N += Px(T, X, Y) == Rgb(clBtnShadow);
    return N;
  };
  const int Frame = MarkPixels();  // the cell's own edge
  for (TkdTreeListColumnSort S : {csUp, csDown}) {
    T->Columns(0)->SetSorted(S);
    T->Invalidate();
    Pump();
    EXPECT_GE(MarkPixels(), Frame + 4) << S;
  }
  // psOutlook: the parent's indent cell in the level's colour.
  T->SetPaintStyle(TkdTreeListPaintStyle::psOutlook);
  T->OnGetLevelColor = [](TObject*, int32_t Level, TColor& C) { C = Level == 0 ? clRed : clGreen; };
  T->Invalidate();
  Pump();
  const int Row0 = I.CellsRect.top;
  // (left of the button, which is drawn over the cell)
  EXPECT_EQ(Px(T, 1, Row0 + 2), Rgb(clRed));
}

}  // namespace
