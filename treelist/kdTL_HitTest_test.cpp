// Hit testing: the application's trees (text, button, bare indent, below the rows), a tree
// list showing every panel so that each hit code is reached, the sizing zones of header
// cells and rows, and the root's button under ShowRoot off.
#include <gtest/gtest.h>

#include <set>

#include "classlib/ControlsTestUtil.h"
#include "classlib/ImageList.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"
#include "treelist/kdTL_TestUtil.h"
#include "treelist/kdTL_ViewTestUtil.h"

using namespace klv::classlib::testutil;
using namespace klv::treelist::test;

namespace {

class TreeListHitTest : public ControlTest {
 protected:
  TkdTreeList* Make(int W = 200, int H = 150) {
    Form = PlainForm(W + 20, H + 20);
    TkdTreeList* T = AppTree(Form.get(), 0, 0, W, H);
    T->SetBorderStyle(bsNone);
    return T;
  }
  TOwned<TForm> Form;
};

// The expected answer at one point; Node and Column are checked as given.
struct THitCase {
  const char* Name;
  int32_t X, Y;
  TkdTreeListHitType Code;
  TkdTreeListNode* Node;
  int32_t Column = -1;
  int32_t Band = -1;
  bool CheckFields = true;
};

void ExpectHits(TCustomkdTreeList* T, const std::vector<THitCase>& Cases) {
  for (const THitCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TkdTreeListHitInfo H = T->GetHitInfo(TPoint{C.X, C.Y});
    EXPECT_EQ(H.X, C.X);
    EXPECT_EQ(H.Y, C.Y);
    EXPECT_EQ(H.HitType, C.Code);
    EXPECT_EQ(kdtl_test::Name(H.Node), kdtl_test::Name(C.Node));
    if (C.CheckFields) {
      EXPECT_EQ(H.Column, C.Column);
      EXPECT_EQ(H.Band, C.Band);
    }
  }
}

int32_t Mid(const TRect& R) { return (R.top + R.bottom) / 2; }

// a (collapsed, two children), b (a leaf without image) and c (a leaf), as the code
// explorer shows them.
TEST_F(TreeListHitTest, TheApplicationsTrees) {
  TkdTreeList* T = Make();
  Fill(T, {"a", "b", "c"}, 2);
  T->Items(1)->DeleteChildren();
  // The explorer's leaves carry no image; a text node's image indexes start at 0.
  T->Items(1)->SetImageIndex(-1);
  T->Items(1)->SetSelectedIndex(-1);
  T->Items(2)->DeleteChildren();
  Form->Show();
  Pump();
  TkdTreeListNode* A = T->Items(0);
  TkdTreeListNode* B = T->Items(1);
  TkdTreeListNode* C = T->Items(2);
  const TRect RA = T->GetNodeRect(A, true), RB = T->GetNodeRect(B, true), RC = T->GetNodeRect(C, true);
  const int32_t Right = T->CalcDrawInfo().DataRight;
  ExpectHits(T, {
                    {"the text of a parent", 40, Mid(RA), htCell, A, 0, 0},
                    {"the text of a leaf", 40, Mid(RB), htCell, B, 0, 0},
                    {"the expand button", 8, Mid(RA), htButton, A},
                    {"a leaf's bare indent", 8, Mid(RB), htNowhere, B},
                    {"the indent before a leaf's image", 8, Mid(RC), htIndent, C},
                    {"below the last row", 40, RC.bottom + 3, htNowhere, nullptr},
                    {"the last data pixel", Right, Mid(RA), htRowRight, A},
                    {"left of the client area", -1, Mid(RA), htOutside, nullptr},
                    {"right of the client area", T->GetClientWidth(), Mid(RA), htOutside, nullptr},
                    {"above the client area", 40, -1, htOutside, nullptr},
                });
  EXPECT_EQ(T->GetNodeAt(40, Mid(RB)), B);
  EXPECT_EQ(T->GetHitInfo(TPoint{8, Mid(RA)}).RowIndex, 0);
  EXPECT_EQ(T->GetHitInfo(TPoint{8, Mid(RB)}).RowIndex, 1);
}

// a > a1 > x, all expanded: without ShowRoot the root's button lies left of the tree part
// and a1's button takes the place the root's had.
TEST_F(TreeListHitTest, ShowRootOffMovesARootsButtonOutOfReach) {
  TkdTreeList* T = Make();
  const auto Nodes = kdtl_test::Build(*T, {"a", " a1", "  x"});
  T->FullExpand();
  Form->Show();
  Pump();
  const TRect R0 = T->GetNodeRect(Nodes[0], true), R1 = T->GetNodeRect(Nodes[1], true);
  ExpectHits(T, {
                    {"root's button with ShowRoot", 8, Mid(R0), htButton, Nodes[0]},
                    {"a1's button with ShowRoot", 24, Mid(R1), htButton, Nodes[1]},
                });
  T->SetShowRoot(false);
  Pump();
  ExpectHits(T, {
                    {"root's place without ShowRoot", 8, Mid(R0), htCell, Nodes[0], 0, 0},
                    {"a1's button without ShowRoot", 8, Mid(R1), htButton, Nodes[1]},
                    {"right of a1's button", 24, Mid(R1), htCell, Nodes[1], 0, 0},
                });
}

// A first band narrower than a node's text indent cuts the tree part there: the image
// beyond the cut is data (htCell), the indent before it is still the indent.
TEST_F(TreeListHitTest, TheTreeColumnCutsTheImages) {
  TkdTreeList* T = Make(300, 150);
  T->SetOptions(T->GetOptions() - TkdTreeListOptions{aoAutoWidth});
  T->GetBands()->Add();
  T->CreateColumn()->SetBandIndex(1);
  T->GetBands()->GetItem(0)->SetMinWidth(20);
  T->GetBands()->GetItem(0)->SetWidth(40);
  T->GetColumn(0)->SetMinWidth(20);
  T->GetColumn(0)->SetWidth(40);
  TCustomImageList Images(16, 16);
  T->SetImages(&Images);
  const auto Nodes = kdtl_test::Build(*T, {"a", " a1"});
  T->FullExpand();
  Nodes[1]->SetImageIndex(0);
  Form->Show();
  Pump();
  ASSERT_EQ(T->CalcDrawInfo().TreeColumnWidth, 40);
  const int32_t Y = Mid(T->GetNodeRect(Nodes[1], true));
  ExpectHits(T, {
                    {"a1's indent", 20, Y, htIndent, Nodes[1]},
                    {"a1's image before the cut", 36, Y, htIcon, Nodes[1]},
                    {"a1's image beyond the cut", 42, Y, htCell, Nodes[1], 0, 0, false},
                });
  Form.reset();  // before the image list goes
}

// Two columns under a header: the sizing zone reaches 4 pixels to either side of an edge.
TEST_F(TreeListHitTest, HeaderSizingZones) {
  TkdTreeList* T = Make(300, 150);
  T->CreateColumn()->SetCaption("second");
  T->SetShowHeader(true);
  Form->Show();
  Pump();
  const auto I = T->CalcDrawInfo();
  ASSERT_EQ(I.Headers.size(), 2u);
  const int32_t Edge = I.Headers[0].Rect.right, Y = Mid(I.HeaderRect);
  const int32_t Last = I.Headers[1].Rect.right;
  ExpectHits(T, {
                    {"3 px left of the edge", Edge - 3, Y, htColumnEdge, nullptr, 0, 0},
                    {"4 px left of the edge", Edge - 4, Y, htColumnEdge, nullptr, 0, 0},
                    {"5 px left of the edge", Edge - 5, Y, htColumn, nullptr, 0, 0},
                    {"on the next cell's first pixel", Edge, Y, htColumnEdge, nullptr, 0, 0},
                    {"3 px right of the edge", Edge + 3, Y, htColumnEdge, nullptr, 0, 0},
                    {"4 px right of the edge", Edge + 4, Y, htColumn, nullptr, 1, 0},
                    {"the last column's right edge", Last - 2, Y, htColumnEdge, nullptr, 1, 0},
                });
  T->SetOptions(T->GetOptions() - TkdTreeListOptions{aoColumnSizing});
  ExpectHits(T, {{"3 px left without column sizing", Edge - 3, Y, htColumn, nullptr, 0, 0}});
}

// Rows of the application's height with aoRowSizing and no indicator.
TEST_F(TreeListHitTest, RowEdgesWithoutAnIndicator) {
  TkdTreeList* T = Make();
  Fill(T, {"a", "b", "c"}, 0);
  T->SetOptionsEx(T->GetOptionsEx() + TkdTreeListOptionsEx{aoRowSizing});
  Form->Show();
  Pump();
  TkdTreeListNode* A = T->Items(0);
  TkdTreeListNode* B = T->Items(1);
  TkdTreeListNode* C = T->Items(2);
  const int32_t Edge = T->GetNodeRect(A, true).bottom, End = T->GetNodeRect(C, true).bottom;
  ExpectHits(T, {
                    {"the first row's top edge", 40, 1, htCell, A, 0, 0},
                    {"5 px above a boundary", 40, Edge - 5, htCell, A, 0, 0},
                    {"4 px above a boundary", 40, Edge - 4, htRowEdge, A},
                    {"on the boundary", 40, Edge, htRowEdge, A},
                    {"3 px below a boundary", 40, Edge + 3, htRowEdge, A},
                    {"4 px below a boundary", 40, Edge + 4, htCell, B, 0, 0},
                    {"in the last row's zone", 40, End - 2, htRowEdge, C},
                    {"below the last row's edge", 40, End + 3, htRowEdge, C},
                    {"past the last row's zone", 40, End + 4, htNowhere, nullptr},
                });
  T->SetOptionsEx(T->GetOptionsEx() - TkdTreeListOptionsEx{aoRowSizing});
  ExpectHits(T, {{"a boundary without row sizing", 40, Edge, htCell, B, 0, 0}});
}

// A tree list with every panel: a top and a bottom panel and a new-item row (which this
// family never shows on its own), bands, header, indicator, footer, row footers, preview,
// images and state images.
class TPanelledTree : public TkdTreeList {
 public:
  using TkdTreeList::TkdTreeList;
  void LayoutCalculated() override {
    TkdTreeList::LayoutCalculated();
    FM.TopPanelHeight = 10;
    FM.BottomPanelHeight = 10;
    FM.NewItemRowHeight = 20;
  }
};

TEST_F(TreeListHitTest, EveryHitCode) {
  Form = PlainForm(340, 360);
  auto* T = new TPanelledTree(Form.get());
  T->SetParent(Form.get());
  T->SetBounds(0, 0, 320, 340);
  T->SetBorderStyle(bsNone);
  T->SetLookAndFeel(lfFlat);
  T->CreateColumn()->SetCaption("one");
  T->CreateColumn()->SetCaption("two");
  TCustomImageList Images(16, 16), States(12, 12);
  T->SetImages(&Images);
  T->SetStateImages(&States);
  const auto Nodes = kdtl_test::Build(*T, {"a", " a1", "b"});
  T->FullExpand();
  Nodes[1]->SetImageIndex(0);
  Nodes[2]->SetStateIndex(0);
  Nodes[2]->SetImageIndex(0);
  T->OnGetPreviewText = [B = Nodes[2]](TObject*, TkdTreeListNode* N, std::string& S) {
    if (N == B) S = "MMMM";
  };
  T->OnIsLevelFooter = [](TObject*, int32_t Level, bool& Exist) { Exist = Level == 0; };
  T->SetOptions(T->GetOptions() + TkdTreeListOptions{aoPreview});
  T->SetOptionsEx(T->GetOptionsEx() + TkdTreeListOptionsEx{aoBandSizing, aoBandPanelSizing, aoHeaderPanelSizing,
                                                           aoRowSizing, aoAutoCalcPreviewLines});
  T->SetShowBands(true);
  T->SetShowIndicator(true);
  T->SetShowFooter(true);
  T->SetShowRowFooter(true);
  Form->Show();
  Pump();
  const auto I = T->CalcDrawInfo();
  ASSERT_EQ(I.Headers.size(), 2u);
  ASSERT_EQ(I.Rows.size(), 3u);
  const TRect RA = T->GetNodeRect(Nodes[0], true), RA1 = T->GetNodeRect(Nodes[1], true),
              RB = T->GetNodeRect(Nodes[2], true);
  ASSERT_GT(RA1.bottom - RA1.top, T->GetDefaultRowHeight());  // a1 carries a row footer
  ASSERT_GT(RB.bottom - RB.top, T->GetDefaultRowHeight());    // b carries a preview line
  const int32_t L = I.CellsRect.left, Row = T->GetDefaultRowHeight();
  const int32_t Edge0 = I.Headers[0].Rect.right;
  const THitCase Cases[] = {
      {"outside", -1, -1, htOutside, nullptr},
      {"top panel", 50, I.TopPanelRect.top + 2, htTopPanel, nullptr},
      {"band panel edge", 50, I.BandRect.bottom - 2, htBandPanelEdge, nullptr},
      {"band indicator", 2, I.BandRect.top + 2, htBandIndicator, nullptr},
      {"band", 50, I.BandRect.top + 2, htBand, nullptr, -1, 0},
      {"band edge", I.BandRect.right - 2, I.BandRect.top + 2, htBandEdge, nullptr, -1, 0},
      {"header panel edge", 50, I.HeaderRect.bottom - 2, htHeaderPanelEdge, nullptr},
      {"header indicator", 2, Mid(I.HeaderRect), htHeaderIndicator, nullptr},
      {"column", I.Headers[0].Rect.left + 30, Mid(I.HeaderRect), htColumn, nullptr, 0, 0},
      {"column edge", Edge0 - 2, Mid(I.HeaderRect), htColumnEdge, nullptr, 0, 0},
      {"new-item row", Edge0 + 10, I.NewItemRowRect.top + 8, htNewItemRow, nullptr, 1, 0},
      {"indicator", 2, Mid(RA), htIndicator, Nodes[0], -1, -1},
      {"row edge in the indicator", 2, RA.bottom - 1, htRowEdge, Nodes[0]},
      {"button", L + 8, Mid(RA), htButton, Nodes[0]},
      {"indent", L + 4, RA1.top + Row / 2, htIndent, Nodes[1]},
      {"image", L + 34, RA1.top + Row / 2, htIcon, Nodes[1]},
      {"state image", L + 18, RB.top + Row / 2, htStateIcon, Nodes[2]},
      {"image after a state image", L + 16 + 12 + 2, RB.top + Row / 2, htIcon, Nodes[2]},
      {"cell", Edge0 + 10, Mid(RA), htCell, Nodes[0], 1, 0},
      {"row right", I.DataRight, Mid(RA), htRowRight, Nodes[0]},
      {"row footer", Edge0 + 10, RA1.bottom - 4, htRowFooter, Nodes[1], 1, 0},
      {"preview", 100, RB.bottom - 2, htPreview, Nodes[2]},
      {"below the rows", 100, RB.bottom + 6, htNowhere, nullptr},
      {"footer", Edge0 + 10, I.FooterRect.top + 4, htFooter, nullptr, 1, 0},
      {"bottom panel", 50, I.BottomPanelRect.top + 2, htBottomPanel, nullptr},
  };
  ExpectHits(T, std::vector<THitCase>(std::begin(Cases), std::end(Cases)));
  // Every code of the record is reached by some point.
  std::set<int32_t> Seen;
  for (const THitCase& C : Cases) Seen.insert(C.Code);
  EXPECT_EQ(Seen.size(), 24u);
  const TkdTreeListHitInfo Footer = T->GetHitInfo(TPoint{Edge0 + 10, RA1.bottom - 4});
  EXPECT_EQ(Footer.SubIndex, 0);
  EXPECT_EQ(Footer.RowIndex, 1);
  Form.reset();  // before the image lists go
}

}  // namespace
