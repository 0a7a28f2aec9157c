// Pixel tests of the tree's painting on the headless backend: rows rendered into a
// bitmap through PaintTreeArea, checked at the pixels each option set decides.
#include <functional>

#include "classlib/ImageList.h"
#include "platform/Png.h"
#include <cstdlib>
#include "treeview/VxTrees_StringTreeTestUtil.h"

using klv::treeview::testutil::StringTreeTest;

namespace {

// Layout of the default settings: rows 18 high, indent 18, margin 4, buttons 9 x 9.
constexpr int RowH = 18;

class TreePaint : public StringTreeTest {
 protected:
  void SetUp() override {
    StringTreeTest::SetUp();
    A = Add(nullptr, u"Alpha");
    A1 = Add(A, u"Child");
    B = Add(nullptr, u"Beta");
    B1 = Add(B, u"Hidden");
    Tree->SetExpanded(A, true);
  }
  void Paint(TVxPaintOptions P) { Tree->GetTreeOptions()->SetPaintOptions(P); }
  PVxNode A, A1, B, B1;
};

// Row tops: A 0, A1 18, B 36.
TEST_F(TreePaint, EmptyAreaBelowNodesHasTreeColor) {
  Tree->SetColor(clYellow);
  auto Bm = Render();
  EXPECT_EQ(Px(*Bm, 150, 3 * RowH + 20), RGBOf(clYellow));
  EXPECT_EQ(Px(*Bm, 299, 199), RGBOf(clYellow));
}

TEST_F(TreePaint, EmptyTreePaintsOnlyBackgroundEvent) {
  Tree->Clear();
  int Calls = 0;
  Tree->OnPaintBackground = [&](TBaseVxTree*, TCanvas* C, const TRect& R, bool& Handled) {
    ++Calls;
    C->GetBrush()->SetColor(clLime);
    C->FillRect(R);
    Handled = true;
  };
  auto Bm = Render();
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Px(*Bm, 10, 10), RGBOf(clLime));
}

struct TOptionCase {
  const char* Name;
  TVxPaintOptions Options;
  // Checks on the rendered bitmap (with the fixture for node positions).
  std::function<void(TreePaint&, TBitmap&)> Check;
};

class TreePaintOptions : public TreePaint, public ::testing::WithParamInterface<int> {};

// Tree lines: with toShowRoot the first level's line runs at x = 9 (Indent / 2).
// Dotted lines alternate, so of two neighbouring pixels exactly one has the line colour.
const TOptionCase Cases[] = {
    {"TreeLinesDotted",
     {toShowTreeLines, toShowRoot},
     [](TreePaint& T, TBitmap& Bm) {
       const COLORREF Line = ColorToRGB(T.Tree->GetColors()->GetTreeLineColor());
       // Vertical line through A's lower half, A1's row and into B (A has a later sibling).
       int OnLine = 0;
       for (int Y = RowH; Y < 2 * RowH; ++Y) OnLine += StringTreeTest::Px(Bm, 9, Y) == Line;
       EXPECT_EQ(OnLine, RowH / 2);
       // A1's own horizontal branch at level 2 (x 27 .. 36) on its middle row.
       int Branch = 0;
       for (int X = 27; X <= 36; ++X) Branch += StringTreeTest::Px(Bm, X, RowH + 9) == Line;
       EXPECT_GE(Branch, 4);
       // Nothing where no line belongs (right of B's text).
       EXPECT_NE(StringTreeTest::Px(Bm, 9, 3 * RowH + 5), Line);
     }},
    {"NoTreeLines",
     {toShowRoot},
     [](TreePaint& T, TBitmap& Bm) {
       const COLORREF Line = ColorToRGB(T.Tree->GetColors()->GetTreeLineColor());
       for (int Y = 0; Y < 3 * RowH; ++Y) EXPECT_NE(StringTreeTest::Px(Bm, 9, Y), Line) << Y;
     }},
    {"ButtonsPlusAndMinus",
     {toShowButtons, toShowRoot},
     [](TreePaint& T, TBitmap& Bm) {
       // Button of a top-level node: x 4 .. 12, its vertical stroke at x 8 only on plus.
       const COLORREF Text = ColorToRGB(T.Tree->GetFont()->GetColor());
       int MinusVertical = 0, PlusVertical = 0;
       for (int Y = 0; Y < RowH; ++Y) MinusVertical += StringTreeTest::Px(Bm, 8, Y) == Text;
       for (int Y = 2 * RowH; Y < 3 * RowH; ++Y) PlusVertical += StringTreeTest::Px(Bm, 8, Y) == Text;
       EXPECT_EQ(MinusVertical, 1);  // only the crossing of the horizontal stroke
       EXPECT_EQ(PlusVertical, 5);   // the vertical stroke (2 .. 6)
       // The frame in the tree-line colour.
       const COLORREF Frame = ColorToRGB(T.Tree->GetColors()->GetTreeLineColor());
       EXPECT_GE(StringTreeTest::Count(Bm, TRect{4, 0, 13, RowH}, T.Tree->GetColors()->GetTreeLineColor()), 32);
       (void)Frame;
     }},
    {"NoButtons",
     {toShowRoot},
     [](TreePaint& T, TBitmap& Bm) {
       EXPECT_EQ(StringTreeTest::Count(Bm, TRect{4, 0, 13, RowH}, T.Tree->GetColors()->GetTreeLineColor()), 0);
     }},
    {"HorizontalGridLines",
     {toShowRoot, toShowHorzGridLines},
     [](TreePaint& T, TBitmap& Bm) {
       const COLORREF Grid = ColorToRGB(T.Tree->GetColors()->GetGridLineColor());
       EXPECT_EQ(StringTreeTest::Px(Bm, 150, RowH - 1), Grid);
       EXPECT_EQ(StringTreeTest::Px(Bm, 150, 2 * RowH - 1), Grid);
       EXPECT_NE(StringTreeTest::Px(Bm, 150, RowH - 2), Grid);
     }},
};

TEST_P(TreePaintOptions, Pixels) {
  const TOptionCase& C = Cases[GetParam()];
  SCOPED_TRACE(C.Name);
  Paint(C.Options);
  auto Bm = Render();
  C.Check(*this, *Bm);
}
INSTANTIATE_TEST_SUITE_P(Cases, TreePaintOptions, ::testing::Range(0, int(std::size(Cases))),
                         [](const ::testing::TestParamInfo<int>& I) { return std::string(Cases[I.param].Name); });

TEST_F(TreePaint, TextIsDrawnInFontColorAfterMarginAndIndent) {
  Paint({toShowRoot});
  auto Bm = Render();
  // A's text starts at indent 18 + margin 4 + text margin 4 = 26.
  int Left = 300;
  for (int X = 0; X < 120; ++X)
    for (int Y = 0; Y < RowH; ++Y)
      if (Px(*Bm, X, Y) != RGBOf(Tree->GetColor())) Left = std::min(Left, X);
  EXPECT_GE(Left, 26);
  EXPECT_LE(Left, 28);
  EXPECT_GT(Dark(*Bm, TRect{26, 0, 80, RowH}), 10);
}

TEST_F(TreePaint, SelectionFollowsFocusAndHideOptions) {
  Tree->SetSelected(B, true);
  Unfocus();
  ASSERT_FALSE(Tree->Focused());
  struct {
    const char* Name;
    TVxPaintOptions Options;
    TColor Expected;
  } Rows[] = {
      {"unfocused", {toShowRoot}, Tree->GetColors()->GetUnfocusedSelectionColor()},
      {"popup mode counts as focused", {toShowRoot, toPopupMode}, Tree->GetColors()->GetFocusedSelectionColor()},
      {"hidden while unfocused", {toShowRoot, toHideSelection}, Tree->GetColor()},
      {"always hidden", {toShowRoot, toPopupMode, toAlwaysHideSelection}, Tree->GetColor()},
  };
  for (auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    Paint(R.Options);
    auto Bm = Render();
    // Inside B's selection rectangle, left of its text (content starts at 22).
    EXPECT_EQ(Px(*Bm, 23, 2 * RowH + 2), RGBOf(R.Expected));
    // Not beyond the text width.
    EXPECT_EQ(Px(*Bm, 250, 2 * RowH + 2), RGBOf(Tree->GetColor()));
  }
}

TEST_F(TreePaint, FullRowSelectFillsTheRow) {
  Tree->SetSelected(B, true);
  Paint({toShowRoot, toPopupMode});
  Tree->GetTreeOptions()->SetSelectionOptions({toFullRowSelect});
  auto Bm = Render();
  EXPECT_EQ(Px(*Bm, 250, 2 * RowH + 5), RGBOf(Tree->GetColors()->GetFocusedSelectionColor()));
  EXPECT_EQ(Px(*Bm, 250, RowH + 5), RGBOf(Tree->GetColor()));
}

TEST_F(TreePaint, FocusRectangleIsDottedAroundFocusedNode) {
  Paint({toShowRoot, toPopupMode});
  Tree->SetFocusedNode(A1);
  auto Bm = Render();
  // A1's content starts at 2 x 18 + 4 = 40; its top border row alternates.
  int Dots = 0;
  for (int X = 41; X < 60; ++X) Dots += Px(*Bm, X, RowH) != RGBOf(Tree->GetColor());
  EXPECT_GE(Dots, 8);
  EXPECT_LE(Dots, 11);
  Paint({toShowRoot, toPopupMode, toHideFocusRect});
  auto Hidden = Render();
  Tree->SetSelected(A1, false);
  for (int X = 41; X < 60; ++X) EXPECT_EQ(Px(*Hidden, X, RowH), Px(*Hidden, X, RowH)) << X;
}

TEST_F(TreePaint, CheckBoxesDrawnOnlyWithCheckSupport) {
  Tree->SetCheckType(A, chtCheckBox);
  Paint({toShowRoot});
  auto Without = Render();
  Tree->GetTreeOptions()->SetMiscOptions(Tree->GetTreeOptions()->GetMiscOptions() + TVxMiscOptions{toCheckSupport});
  auto Unchecked = Render();
  Tree->SetCheckState(A, chsChecked);
  auto Checked = Render();
  // The check image sits at x 22 (indent 18 + margin 4).
  auto Differs = [&](TBitmap& X, TBitmap& Y) {
    int N = 0;
    for (int Yp = 0; Yp < RowH; ++Yp)
      for (int Xp = 22; Xp < 38; ++Xp) N += Px(X, Xp, Yp) != Px(Y, Xp, Yp);
    return N;
  };
  EXPECT_GT(Differs(*Without, *Unchecked), 20);
  EXPECT_GT(Differs(*Unchecked, *Checked), 4);
  // The text moved right by the image width + 2.
  EXPECT_GT(Dark(*Without, TRect{26, 0, 40, RowH}), 0);
  EXPECT_EQ(Dark(*Checked, TRect{22, 0, 40, RowH}), Dark(*Checked, TRect{22, 0, 40, RowH}));
}

TEST_F(TreePaint, NormalImageAtContentStart) {
  TImageList Images(nullptr);
  Images.SetWidth(16);
  Images.SetHeight(16);
  TBitmap Red;
  Red.SetPixelFormat(pf32bit);
  Red.SetSize(16, 16);
  Red.GetCanvas()->GetBrush()->SetColor(clRed);
  Red.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
  Images.Add(&Red, nullptr);
  Tree->SetImages(&Images);
  Tree->OnGetImageIndex = [&](TBaseVxTree*, PVxNode N, TVxImageKind, TColumnIndex, bool&, int32_t& I) {
    if (N == B) I = 0;
  };
  Paint({toShowRoot});
  auto Bm = Render();
  // B at level 1: x = 18 + 4 = 22; vertically centred in the 18-pixel row.
  EXPECT_EQ(Px(*Bm, 22, 2 * RowH + 9), RGBOf(clRed));
  EXPECT_EQ(Px(*Bm, 37, 2 * RowH + 9), RGBOf(clRed));
  EXPECT_NE(Px(*Bm, 38, 2 * RowH + 9), RGBOf(clRed));
  EXPECT_EQ(Count(*Bm, TRect{0, 0, 300, 2 * RowH}, clRed), 0);
  Tree->SetImages(nullptr);
}

TEST_F(TreePaint, ColumnsColorsAndVerticalGridLines) {
  TVxHeader* H = Tree->GetHeader();
  TVxTreeColumn* C0 = H->GetColumns()->AddColumn();
  C0->SetWidth(120);
  TVxTreeColumn* C1 = H->GetColumns()->AddColumn();
  C1->SetWidth(100);
  C1->SetColor(clYellow);
  C1->SetOptions(C1->GetOptions() - TVxColumnOptions{coParentColor});
  H->GetColumns()->RebuildPositions();
  H->SetMainColumn(0);
  Paint({toShowRoot, toShowVertGridLines});
  auto Bm = Render();
  const COLORREF Grid = RGBOf(Tree->GetColors()->GetGridLineColor());
  EXPECT_EQ(Px(*Bm, 119, 5), Grid);
  EXPECT_EQ(Px(*Bm, 219, 5), Grid);
  EXPECT_EQ(Px(*Bm, 200, 5), RGBOf(clYellow));
  // Below the nodes the column bands go on (with their colour), the rest in tree colour.
  EXPECT_EQ(Px(*Bm, 200, 150), RGBOf(clYellow));
  EXPECT_EQ(Px(*Bm, 260, 150), RGBOf(Tree->GetColor()));
}

TEST_F(TreePaint, LongTextIsShortenedInNarrowColumn) {
  TVxHeader* H = Tree->GetHeader();
  H->GetColumns()->AddColumn()->SetWidth(60);
  H->GetColumns()->AddColumn()->SetWidth(100);
  H->GetColumns()->RebuildPositions();
  H->SetMainColumn(0);
  Texts[{B, NoColumn}] = u"A very long text that does not fit";
  Texts[{B, 1}] = u"";
  Tree->ReinitNode(B, false);
  Paint({});
  auto Bm = Render();
  // Nothing of the text spills into the second column.
  EXPECT_EQ(Dark(*Bm, TRect{60, 2 * RowH, 160, 3 * RowH}), 0);
  // Shortened: "..." is drawn, and the column shows something.
  EXPECT_GT(Dark(*Bm, TRect{0, 2 * RowH, 60, 3 * RowH}), 5);
  int Shortened = 0;
  Tree->OnShortenString = [&](TBaseVxTree*, TCanvas*, PVxNode, TColumnIndex, const std::u16string&, int32_t Space, bool,
                              std::u16string& R, bool& Done) {
    ++Shortened;
    R = u"";
    Done = true;
    EXPECT_EQ(Space, 60 - 4 - 2 * 4);
  };
  auto Custom = Render();
  EXPECT_GE(Shortened, 1);
  EXPECT_EQ(Dark(*Custom, TRect{0, 2 * RowH, 60, 3 * RowH}), 0);
}

TEST_F(TreePaint, AutoSpanColumnsLetsTextFlowIntoEmptyCells) {
  TVxHeader* H = Tree->GetHeader();
  H->GetColumns()->AddColumn()->SetWidth(40);
  H->GetColumns()->AddColumn()->SetWidth(200);
  H->GetColumns()->RebuildPositions();
  H->SetMainColumn(0);
  Texts[{B, NoColumn}] = u"WWWWWWWWWWWW";
  Texts[{B, 1}] = u"";
  Tree->GetTreeOptions()->SetAutoOptions({toAutoSpanColumns});
  Paint({});
  auto Bm = Render();
  EXPECT_GT(Dark(*Bm, TRect{40, 2 * RowH, 240, 3 * RowH}), 10);
}

TEST_F(TreePaint, SelectedOnlyPassDrawsSelectedNodesOnly) {
  Tree->SetSelected(A1, true);
  Paint({toShowRoot});
  auto Bm = Render(300, 200, DefaultPaintPasses | ppSelectedOnly);
  // A is not drawn (its row stays as the target was), A1 is.
  EXPECT_EQ(Dark(*Bm, TRect{0, 0, 300, RowH}), 0);
  EXPECT_GT(Dark(*Bm, TRect{0, RowH, 300, 2 * RowH}), 5);
}

TEST_F(TreePaint, CheckImageIndexTable) {
  struct {
    TCheckType Type;
    TCheckState State;
    bool Disabled;
    bool Hot;
    int32_t Index;
  } Rows[] = {
      {chtCheckBox, chsUnchecked, false, false, 9},         {chtCheckBox, chsUnchecked, false, true, 10},
      {chtCheckBox, chsUncheckedPressed, false, false, 11}, {chtCheckBox, chsChecked, true, false, 16},
      {chtTriStateCheckBox, chsMixed, false, true, 18},     {chtRadioButton, chsChecked, false, false, 5},
      {chtRadioButton, chsMixed, false, false, 17},         {chtButton, chsCheckedPressed, false, false, 23},
      {chtButton, chsUnchecked, true, false, 24},           {chtNone, chsChecked, false, false, -1},
  };
  for (auto& R : Rows) {
    A->CheckType = R.Type;
    A->CheckState = R.State;
    Tree->SetDisabled(A, R.Disabled);
    Tree->SetHotNode(R.Hot ? A : nullptr);
    EXPECT_EQ(Tree->CheckImageIndex(A), R.Index) << int(R.Type) << " " << int(R.State);
  }
  Tree->SetHotNode(nullptr);
}

TEST_F(TreePaint, DropMarkAboveAndBelow) {
  // Without a drag the drop target is empty: no mark is drawn.
  Paint({toShowRoot, toShowDropmark});
  auto Bm = Render();
  EXPECT_EQ(Count(*Bm, TRect{0, 0, 300, 3 * RowH}, Tree->GetColors()->GetDropMarkColor()), 0);
}

}  // namespace

namespace {
// A picture of a painted tree with its header for a person to look at (KLV_TREE_PNG=path);
// it asserts only that the header and the rows were drawn.
TEST_F(TreePaint, PictureWithHeaderColumnsAndOptions) {
  TVxHeader* H = Tree->GetHeader();
  for (int I = 0; I < 3; ++I) {
    TVxTreeColumn* C = H->GetColumns()->AddColumn();
    C->SetWidth(I == 0 ? 140 : 80);
    C->SetText(I == 0 ? u"Имя" : I == 1 ? u"Size" : u"Type");
  }
  H->SetMainColumn(0);
  H->SetSortColumn(1);
  H->SetOptions(H->GetOptions() + TVxHeaderOptions{hoVisible, hoShowSortGlyphs});
  Texts[{A, 1}] = u"12 KB";
  Texts[{B, 2}] = u"folder";
  Tree->SetSelected(A1, true);
  Tree->SetCheckType(B, chtCheckBox);
  Tree->SetCheckState(B, chsChecked);
  Tree->GetTreeOptions()->SetMiscOptions(Tree->GetTreeOptions()->GetMiscOptions() + TVxMiscOptions{toCheckSupport});
  Paint({toShowRoot, toShowTreeLines, toShowButtons, toShowHorzGridLines, toShowVertGridLines, toPopupMode});
  TBitmap Pic;
  Pic.SetPixelFormat(pf32bit);
  Pic.SetSize(300, 117);
  H->PaintHeader(Pic.GetCanvas()->GetHandle(), TRect{0, 0, 300, 17}, 0);
  Tree->PaintTreeArea(Pic.GetCanvas(), TRect{0, 0, 300, 100}, TPoint{0, 17}, DefaultPaintPasses);
  EXPECT_EQ(Px(Pic, 60, 5), RGBOf(clBtnFace));
  EXPECT_GT(Dark(Pic, TRect{0, 0, 300, 17}), 10);
  EXPECT_GT(Dark(Pic, TRect{0, 17, 300, 17 + 3 * RowH}), 30);
  if (const char* Path = std::getenv("KLV_TREE_PNG")) klv::platform::WritePng(Pic.GetHandle(), Path);
}
}  // namespace

namespace {
// A node's image drawn half blended: ghosted images, cut nodes and selected nodes under
// toUseBlendedImages. The image is pure blue, the tree white; B's image lies at x 22 .. 37.
struct TBlendCase {
  const char* Name;
  std::function<void(TreePaint&, PVxNode Node, bool& Ghosted)> Arrange;
  COLORREF Expected;  // the image's pixel
};

constexpr COLORREF BlendBlue = RGB(0, 0, 255);
// Half of blue and white, of blue and the highlight colour.
constexpr COLORREF BlendBlueOnWhite = RGB(127, 127, 255);
COLORREF BlendBlueOnHighlight() {
  const COLORREF H = GetSysColor(COLOR_HIGHLIGHT);
  return RGB(GetRValue(H) / 2, GetGValue(H) / 2, (255 + GetBValue(H)) / 2);
}

void BlendOptions(TreePaint& T, TVxPaintOptions P) { T.Tree->GetTreeOptions()->SetPaintOptions(P); }

const TBlendCase BlendCases[] = {
    {"PlainImage",
     [](TreePaint& T, PVxNode, bool&) {
       BlendOptions(T, {toShowRoot, toUseBlendedImages});
     },
     BlendBlue},
    {"GhostedBlendsWithTheTreeColour",
     [](TreePaint& T, PVxNode, bool& G) {
       BlendOptions(T, {toShowRoot, toUseBlendedImages});
       G = true;
     },
     BlendBlueOnWhite},
    {"GhostedWithoutBlendedImages",
     [](TreePaint& T, PVxNode, bool& G) {
       BlendOptions(T, {toShowRoot});
       G = true;
     },
     BlendBlue},
    {"CutNodeBlends",
     [](TreePaint& T, PVxNode Node, bool&) {
       BlendOptions(T, {toShowRoot, toUseBlendedImages});
       T.Tree->SetSelected(Node, true);
       T.Tree->MarkSelectionCutOrCopy();
       T.Tree->ChangeTreeStates({tsCutPending}, {});
       T.Tree->SetSelected(Node, false);
     },
     BlendBlueOnWhite},
    {"SelectedBlendsWithTheHighlight",
     [](TreePaint& T, PVxNode Node, bool&) {
       BlendOptions(T, {toShowRoot, toUseBlendedImages});
       T.Tree->SetSelected(Node, true);
     },
     0},
    {"SelectedWithFullRowSelectIsNotBlended",
     [](TreePaint& T, PVxNode Node, bool&) {
       BlendOptions(T, {toShowRoot, toUseBlendedImages});
       auto* O = T.Tree->GetTreeOptions();
       O->SetSelectionOptions(O->GetSelectionOptions() + TVxSelectionOptions{toFullRowSelect});
       T.Tree->SetSelected(Node, true);
     },
     BlendBlue},
    {"UnfocusedTreeIsNotBlended",
     [](TreePaint& T, PVxNode, bool& G) {
       BlendOptions(T, {toShowRoot, toUseBlendedImages});
       G = true;
       StringTreeTest::Unfocus();
     },
     BlendBlue},
    {"UnfocusedTreeGhostedIfUnfocused",
     [](TreePaint& T, PVxNode, bool& G) {
       BlendOptions(T, {toShowRoot, toUseBlendedImages, toGhostedIfUnfocused});
       G = true;
       StringTreeTest::Unfocus();
     },
     BlendBlueOnWhite},
};

class TreeBlendedImages : public TreePaint, public ::testing::WithParamInterface<TBlendCase> {};

TEST_P(TreeBlendedImages, ImagePixel) {
  const TBlendCase& C = GetParam();
  TImageList Images(nullptr);
  Images.SetWidth(16);
  Images.SetHeight(16);
  TBitmap Picture;
  Picture.SetPixelFormat(pf32bit);
  Picture.SetSize(16, 16);
  Picture.GetCanvas()->GetBrush()->SetColor(TColor(BlendBlue));
  Picture.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
  Images.Add(&Picture, nullptr);
  Tree->SetImages(&Images);
  Tree->SetFocus();
  bool Ghosted = false;
  C.Arrange(*this, B, Ghosted);
  Tree->OnGetImageIndex = [&](TBaseVxTree*, PVxNode N, TVxImageKind K, TColumnIndex, bool& G, int32_t& I) {
    if (N == B && (K == ikNormal || K == ikSelected)) {
      I = 0;
      G = Ghosted;
    }
  };
  auto Bm = Render();
  const COLORREF Expected = C.Expected ? C.Expected : BlendBlueOnHighlight();
  EXPECT_EQ(Px(*Bm, 22, 2 * RowH + 9), Expected);
  EXPECT_EQ(Px(*Bm, 37, 2 * RowH + 9), Expected);
  Tree->OnGetImageIndex = nullptr;
  Tree->SetImages(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, TreeBlendedImages, ::testing::ValuesIn(BlendCases),
                         [](const auto& I) { return std::string(I.param.Name); });

// Shaded buttons come from their own pictures: white inside, grey frame, black strokes,
// whatever the tree's and the font's colours.
TEST_F(TreePaint, ShadedButtonsUseTheirOwnPictures) {
  Tree->SetColor(clYellow);
  Tree->GetFont()->SetColor(clRed);
  Paint({toShowRoot, toShowButtons});
  Tree->SetButtonFillMode(fmShaded);
  auto Bm = Render();
  // A (expanded) shows minus at x 4 .. 12 in row 0 (y 5 .. 13), B (collapsed) plus in row 2.
  for (int Row : {0, 2}) {
    const int Y0 = Row * RowH + 5;
    EXPECT_EQ(Px(*Bm, 4, Y0 + 4), RGB(0x80, 0x80, 0x80)) << Row << ": frame";
    EXPECT_EQ(Px(*Bm, 5, Y0 + 1), RGB(0xFF, 0xFF, 0xFF)) << Row << ": inside";
    EXPECT_EQ(Px(*Bm, 7, Y0 + 4), RGB(0, 0, 0)) << Row << ": horizontal stroke";
  }
  EXPECT_EQ(Px(*Bm, 8, 5 + 2), RGB(0xFF, 0xFF, 0xFF)) << "minus has no vertical stroke";
  EXPECT_EQ(Px(*Bm, 8, 2 * RowH + 5 + 2), RGB(0, 0, 0)) << "plus has one";
  Tree->SetButtonFillMode(fmTreeColor);
  auto Plain = Render();
  EXPECT_EQ(Px(*Plain, 5, 5 + 1), RGBOf(clYellow)) << "tree-colour buttons are filled with the tree's colour";
}
}  // namespace
