// Pixels of the column kinds' cells on the headless display: each kind's cell is painted by
// its editor's painter from the view data the column fills. A cell is compared with another
// cell that must look the same (a plain text cell showing the expected text, the column a
// wrapper borrows) or must differ (another check state, a cell without its buttons).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "classlib/StdCtrls.h"
#include "classlib/SysUtils.h"
#include "dataeditors/kdExEdtr_TestUtil.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms_Extra.h"

using namespace klv::classlib::testutil;

namespace kdtl_extra_paint {

// Checks how the column kinds paint and edit by reading pixels back from a shown tree. The fixture
// builds a form with a tree and a second control; a test adds columns and rows, calls
// ShowUnfocused to have them painted, and takes cells as pixel lists to compare or count by
// colour. A setting changed later needs another ShowUnfocused before the pixels are read. Colours
// are compared as 0xRRGGBB numbers, so a COLORREF, which keeps red in its low byte, is reordered
// first.
uint32_t Rgb(TColor C) {
  const COLORREF R = ColorToRGB(C);
  return (GetRValue(R) << 16) | (GetGValue(R) << 8) | GetBValue(R);
}

using TPixels = std::vector<uint32_t>;

// Column 0 is taken by the narrow column made in SetUp, so the columns a test adds start at 1 and
// its rows begin with an empty text. Form owns the tree and the edit; the raw pointers are just
// for access.
class ExtraColumnsPaintTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    Form = PlainForm(420, 300);
    Tree = new TkdTreeList(Form.get());
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 400, 200);
    Tree->SetBorderStyle(bsNone);
    Tree->SetShowHeader(false);
    // Together with the focus moving to Other, this keeps a focused row from being painted in the
    // highlight colour, which would upset comparisons and ink counts.
    Tree->SetHideSelection(true);
    Tree->SetOptions(TkdTreeListOptions{aoColumnSizing});
    // A first narrow column takes the tree's indent, so the cells compared have none.
    Tree->CreateColumn(TkdTreeListMaskColumn::StaticClass())->SetWidth(30);
    // Somewhere for the focus to go outside the tree, placed below its 200 pixel height so that it
    // covers no cell.
    Other = new TEdit(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(300, 260, 100, 21);
  }
  template <class T>
  T* Column(int Width) {
    auto* C = static_cast<T*>(Tree->CreateColumn(T::StaticClass()));
    C->SetWidth(Width);
    return C;
  }
  // The texts fill the node's values from index 0 on, in the order of the columns.
  TkdTreeListNode* Row(std::initializer_list<std::string> Texts) {
    TkdTreeListNode* N = Tree->Add();
    int I = 0;
    for (const std::string& T : Texts) N->SetString(I++, T);
    return N;
  }
  // Pump lets the pending repaint run, so the focus change and Invalidate must come before it.
  void ShowUnfocused() {
    Form->Show();
    Other->SetFocus();
    Tree->Invalidate();
    Pump();
  }
  // The cell's pixels without its last row and column (the grid may pass there).
  TPixels Cell(TkdTreeListNode* Node, int Column) {
    // Pixels are listed row by row, so the index modulo the width gives the column; a cell 41
    // pixels wide yields rows of 40.
    const TRect R = Tree->GetCellRect(Node, Column);
    TPixels P;
    for (int Y = R.top; Y < R.bottom - 1; ++Y)
      for (int X = R.left; X < R.right - 1; ++X) P.push_back(pt::ClientPixel(Tree->GetHandle(), X, Y));
    return P;
  }
  static int Count(const TPixels& P, uint32_t Colour) {
    int N = 0;
    for (uint32_t C : P) N += C == Colour ? 1 : 0;
    return N;
  }
  // Counts whatever differs from the window background, so it is meaningful just for cells painted
  // on that colour, not for selected ones.
  static int Ink(const TPixels& P) { return static_cast<int>(P.size()) - Count(P, Rgb(clWindow)); }

  TOwned<TForm> Form;
  TkdTreeList* Tree = nullptr;
  TEdit* Other = nullptr;
  // The texts of dates, times and decimals depend on a locale, so the tests run under this one.
  klv::dataeditors::testutil::TLocaleScope Locale{0x0409};
};

TEST_F(ExtraColumnsPaintTest, CurrencyCellsDrawTheirTextThroughTheDisplayFormat) {
  auto* C = Column<TkdTreeListCurrencyColumn>(120);
  C->SetDisplayFormat("0.00");
  // A plain text column that shows the expected result, so the formatted cell can be compared with
  // it pixel by pixel.
  Column<TkdTreeListMaskColumn>(120);
  struct Case {
    const char* Text;
    const char* Expected;
  } const Cases[] = {{"12.5", "12.50"}, {"", "0.00"}, {"abc", "abc"}};
  std::vector<TkdTreeListNode*> Nodes;
  for (const Case& K : Cases) Nodes.push_back(Row({"", K.Text, K.Expected}));
  ShowUnfocused();
  for (size_t I = 0; I < Nodes.size(); ++I) {
    SCOPED_TRACE(Cases[I].Text);
    const TPixels Currency = Cell(Nodes[I], 1);
    // Two blank cells would also be equal, so the cell must be seen to draw something first.
    EXPECT_GT(Ink(Currency), 0);
    EXPECT_EQ(Currency, Cell(Nodes[I], 2));
  }
}

TEST_F(ExtraColumnsPaintTest, CheckCellsDrawTheStateOfTheirTextCentred) {
  auto* Check = Column<TkdTreeListCheckColumn>(41);
  TkdTreeListNode* Checked = Row({"", "True"});
  TkdTreeListNode* Upper = Row({"", "TRUE"});
  TkdTreeListNode* Unchecked = Row({"", "False"});
  TkdTreeListNode* Grayed = Row({"", "maybe"});
  ShowUnfocused();
  const TPixels C = Cell(Checked, 1), U = Cell(Unchecked, 1), G = Cell(Grayed, 1);
  // The case of the text makes no difference to the state.
  EXPECT_EQ(C, Cell(Upper, 1));
  EXPECT_NE(C, U);
  // A grayed text looks as ShowNullFieldStyle says: unchecked by default, else its own.
  EXPECT_EQ(G, U);
  Check->SetShowNullFieldStyle(nsInactive);
  ShowUnfocused();
  const TPixels Inactive = Cell(Grayed, 1);
  EXPECT_NE(Inactive, C);
  EXPECT_NE(Inactive, U);
  EXPECT_EQ(Cell(Checked, 1), C);
  // The box sits in the middle of the cell: its ink is as far from either side.
  const TRect R = Tree->GetCellRect(Unchecked, 1);
  const int W = R.right - R.left - 1;
  // These start out crossed, so a cell without ink fails the assertion below instead of passing as
  // centred.
  int Left = W, Right = -1;
  for (size_t I = 0; I < U.size(); ++I)
    if (U[I] != Rgb(clWindow)) {
      Left = std::min(Left, static_cast<int>(I % W));
      Right = std::max(Right, static_cast<int>(I % W));
    }
  ASSERT_GE(Right, Left);
  // The free space may be odd and cannot always be split evenly. In a row of 40, a box from 13 to
  // 25 leaves 13 on the left and 14 on the right, which is still accepted.
  EXPECT_LE(std::abs(Left - (W - 1 - Right)), 1);
}

TEST_F(ExtraColumnsPaintTest, EditorButtonsAppearByStyleInTheFocusedRowOrAll) {
  auto* Pick = Column<TkdTreeListPickColumn>(100);
  auto* Spin = Column<TkdTreeListSpinColumn>(100);
  TkdTreeListNode* A = Row({"", "a", "1"});
  TkdTreeListNode* B = Row({"", "b", "2"});
  A->SetFocused(true);
  Tree->SetOptionsEx(Tree->GetOptionsEx() + TkdTreeListOptionsEx{aoShowButtonAlways});
  // Repaints with one style and returns four cells in a fixed order: pick in the focused row, pick
  // in the other row, then the same two for spin. A stays the tree's focused node although the
  // tree itself has lost the focus.
  auto Paint = [&](TkdShowButtonStyle S) {
    Pick->SetShowButtonStyle(S);
    Spin->SetShowButtonStyle(S);
    ShowUnfocused();
    return std::vector<TPixels>{Cell(A, 1), Cell(B, 1), Cell(A, 2), Cell(B, 2)};
  };
  // The cells without buttons are the yardstick: a cell that differs from this is taken to show
  // its button.
  const std::vector<TPixels> Bare = Paint(sbNone);
  struct Case {
    const char* Name;
    TkdShowButtonStyle Style;
    bool InFocused, InOther;
  } const Cases[] = {{"default", sbDefault, true, false}, {"always", sbAlways, true, true}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    const std::vector<TPixels> Now = Paint(K.Style);
    EXPECT_EQ(Now[0] != Bare[0], K.InFocused) << "pick";
    EXPECT_EQ(Now[1] != Bare[1], K.InOther) << "pick";
    EXPECT_EQ(Now[2] != Bare[2], K.InFocused) << "spin";
    EXPECT_EQ(Now[3] != Bare[3], K.InOther) << "spin";
  }
  // Without aoShowButtonAlways no style shows them.
  Tree->SetOptionsEx(Tree->GetOptionsEx() - TkdTreeListOptionsEx{aoShowButtonAlways});
  // The whole set must match the bare one, so even the focused row has no button now.
  EXPECT_EQ(Paint(sbAlways), Bare);
}

TEST_F(ExtraColumnsPaintTest, HyperlinkCellsTakeTheLinkColourInSingleClickMode) {
  auto* L = Column<TkdTreeListHyperLinkColumn>(150);
  L->SetEditFontColor(clRed);
  TkdTreeListNode* N = Row({"", "www.example.org"});
  ShowUnfocused();
  EXPECT_EQ(Count(Cell(N, 1), Rgb(clRed)), 0);
  EXPECT_GT(Count(Cell(N, 1), Rgb(clWindowText)), 0);
  L->SetSingleClick(true);
  ShowUnfocused();
  EXPECT_GT(Count(Cell(N, 1), Rgb(clRed)), 20);
  // No pixel in the normal text colour may remain, so the link colour replaces it and is not
  // merely added.
  EXPECT_EQ(Count(Cell(N, 1), Rgb(clWindowText)), 0);
}

// Returns a 3 by 2 bitmap, all red, in the stored form a node keeps. Its 6 pixels are the number
// the graphic tests count on.
std::string RedBitmapBytes() {
  const uint32_t Px[6] = {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000};
  TBitmap B;
  klv::classlib::SetBitmapPixels(&B, 3, 2, Px);
  TPicture P;
  P.SetGraphic(&B);
  return SavePictureToString(&P);
}

TEST_F(ExtraColumnsPaintTest, GraphicCellsDrawTheNodesPictureBytes) {
  auto* G = Column<TkdTreeListGraphicColumn>(60);
  TkdTreeListNode* Pic = Row({"", RedBitmapBytes()});
  TkdTreeListNode* Empty = Row({"", ""});
  TkdTreeListNode* Junk = Row({"", "not a picture"});
  G->SetStretch(false);
  ShowUnfocused();
  EXPECT_EQ(Count(Cell(Pic, 1), 0xFF0000), 6);
  EXPECT_EQ(Ink(Cell(Empty, 1)), 0);
  // Bytes that are not a picture leave the cell blank, just like an empty value.
  EXPECT_EQ(Ink(Cell(Junk, 1)), 0);
  G->SetStretch(true);
  ShowUnfocused();
  // Stretching must enlarge the picture well beyond its own 6 pixels; the exact size is left open.
  EXPECT_GT(Count(Cell(Pic, 1), 0xFF0000), 60);
}

// A selected picture cell with ShadowSelection is halftoned in the highlight colour: half
// of the picture's pixels show; without it the whole picture shows.
TEST_F(ExtraColumnsPaintTest, ASelectedGraphicCellIsHalftonedWithShadowSelection) {
  auto* G = Column<TkdTreeListGraphicColumn>(60);
  TkdTreeListNode* Pic = Row({"", RedBitmapBytes()});
  G->SetStretch(false);
  // The tree is painted without the focus, so the selection would not show with the fixture's
  // setting.
  Tree->SetHideSelection(false);
  Tree->SetOptions(Tree->GetOptions() + TkdTreeListOptions{aoRowSelect, aoMultiSelect});
  Pic->SetFocused(true);
  Pic->SetSelected(true);
  // The halftone lets every other pixel through: 3 of the 6 red ones with the shadow, all 6
  // without it.
  const struct {
    const char* Name;
    bool Shadow;
    int Red;
  } Cases[] = {{"with the shadow", true, 3}, {"without it", false, 6}};
  for (const auto& C : Cases) {
    G->SetShadowSelection(C.Shadow);
    ShowUnfocused();
    EXPECT_EQ(Count(Cell(Pic, 1), 0xFF0000), C.Red) << C.Name;
  }
}

TEST_F(ExtraColumnsPaintTest, WrapperCellsPaintAsTheColumnTheyBorrow) {
  auto* Check = Column<TkdTreeListCheckColumn>(41);
  auto* W = Column<TkdTreeListWrapperColumn>(41);
  TkdTreeListNode* N = Row({"", "True", "True"});
  TkdTreeListNode* M = Row({"", "False", "False"});
  ShowUnfocused();
  // Without a handler the wrapper shows the text.
  EXPECT_NE(Cell(N, 2), Cell(N, 1));
  W->OnGetReferenceColumn = [&](TObject*, TkdTreeListNode* Node, TkdTreeListColumn*& C) {
    // For other nodes the reference is left as it came, so row M goes on showing its text and must
    // still differ from the check cell.
    if (Node == N) C = Check;
  };
  ShowUnfocused();
  EXPECT_EQ(Cell(N, 2), Cell(N, 1));
  EXPECT_NE(Cell(M, 2), Cell(M, 1));
}

TEST_F(ExtraColumnsPaintTest, BlobCellsShowWhetherTheyHoldAValue) {
  Column<TkdTreeListBlobColumn>(40);
  // The length is given because the value holds a zero byte; built from the literal alone, the
  // string would end there with 2 bytes instead of 4.
  TkdTreeListNode* Full = Row({"", std::string("\x01\x02\0x", 4)});
  TkdTreeListNode* Empty = Row({"", ""});
  ShowUnfocused();
  const TPixels F = Cell(Full, 1), E = Cell(Empty, 1);
  EXPECT_GT(Ink(F), 0);
  EXPECT_NE(F, E);
}

TEST_F(ExtraColumnsPaintTest, RowsGrowForTextLinesButNotForTheLineBreaksOfBytes) {
  Tree->SetOptionsEx(Tree->GetOptionsEx() + TkdTreeListOptionsEx{aoRowAutoHeight});
  const std::string Lines = "a\r\nb\r\nc\r\nd";
  struct Case {
    const char* Name;
    TClass Kind;
    bool Grows;
  } const Cases[] = {
      {"memo", TkdTreeListMemoColumn::StaticClass(), true},
      {"graphic", TkdTreeListGraphicColumn::StaticClass(), false},
      {"blob", TkdTreeListBlobColumn::StaticClass(), false},
      {"check", TkdTreeListCheckColumn::StaticClass(), false},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    while (Tree->GetColumnCount() > 1) TObject::Free(Tree->GetColumn(1));
    // The columns from the last round go first and column 0 stays, so the new column is again
    // number 1.
    Tree->ClearNodes();
    Tree->CreateColumn(K.Kind)->SetWidth(80);
    TkdTreeListNode* Plain = Row({"", ""});
    TkdTreeListNode* Multi = Row({"", Lines});
    ShowUnfocused();
    // An empty row in the same tree gives the normal height, so no pixel height has to be written
    // into the test.
    EXPECT_EQ(Tree->GetRowHeight(Multi) > Tree->GetRowHeight(Plain), K.Grows);
  }
}

// Each kind's editor opens over its cell with the node's value, and Escape leaves the
// node's text as it was.
TEST_F(ExtraColumnsPaintTest, EachKindsEditorOpensOnItsCellWithTheNodesValue) {
  // Replaces the fixture's options with a set that includes aoEditing, without which no editor
  // would open.
  Tree->SetOptions(TkdTreeListOptions{aoColumnSizing, aoEditing});
  struct Case {
    const char* Name;
    TClass Kind, Editor;
    std::string Text, Shown;
  } const Cases[] = {
      {"memo", TkdTreeListMemoColumn::StaticClass(), TkdInplaceTreeListMemoEdit::StaticClass(), "two\r\nlines",
       "two\r\nlines"},
      {"date", TkdTreeListDateColumn::StaticClass(), TkdInplaceTreeListDateEdit::StaticClass(),
       DateToText(EncodeDate(2004, 2, 10)), DateToText(EncodeDate(2004, 2, 10))},
      {"pick", TkdTreeListPickColumn::StaticClass(), TkdInplaceTreeListPickEdit::StaticClass(), "b", "b"},
      {"spin", TkdTreeListSpinColumn::StaticClass(), TkdInplaceTreeListSpinEdit::StaticClass(), "12", "12"},
      {"calculator", TkdTreeListCalcColumn::StaticClass(), TkdInplaceTreeListCalcEdit::StaticClass(), "3", "3"},
      {"hyperlink", TkdTreeListHyperLinkColumn::StaticClass(), TkdInplaceTreeListHyperLinkEdit::StaticClass(),
       "example.org", "example.org"},
      {"time", TkdTreeListTimeColumn::StaticClass(), TkdInplaceTreeListTimeEdit::StaticClass(), "10:30:00", "10:30:00"},
      {"currency", TkdTreeListCurrencyColumn::StaticClass(), TkdInplaceTreeListCurrencyEdit::StaticClass(), "12.5",
       "12.5"},
      {"button", TkdTreeListButtonColumn::StaticClass(), TkdInplaceTreeListButtonEdit::StaticClass(), "b1", "b1"},
      {"MRU", TkdTreeListMRUColumn::StaticClass(), TkdInplaceTreeListMRUEdit::StaticClass(), "m", "m"},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    while (Tree->GetColumnCount() > 1) TObject::Free(Tree->GetColumn(1));
    Tree->ClearNodes();
    Tree->CreateColumn(K.Kind)->SetWidth(120);
    TkdTreeListNode* N = Row({"", K.Text});
    ShowUnfocused();
    // ShowUnfocused has moved the focus away; the tree needs it back, and then the node and the
    // column, before the editor is asked for.
    Tree->SetFocus();
    N->SetFocused(true);
    Tree->SetFocusedColumn(1);
    Tree->ShowEditor();
    Pump();
    // Stops the test here, since the checks that follow use the editor.
    ASSERT_TRUE(Tree->IsEditorOpen());
    TkdInplaceEdit* E = Tree->GetInplaceEditor();
    ASSERT_NE(E, nullptr);
    // An exact class match, so a base or related editor class would not do.
    EXPECT_EQ(E->ClassType(), K.Editor);
    EXPECT_EQ(E->GetDisplayText(), K.Shown);
    pt::KeyPress(VK_ESCAPE);
    Pump();
    EXPECT_EQ(N->GetString(1), K.Text);
  }
}

}  // namespace kdtl_extra_paint
