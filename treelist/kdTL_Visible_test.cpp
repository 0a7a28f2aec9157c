// Tree list visible order, top row and scrolling by rows, focus and selection.
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "classlib/Forms.h"
#include "treelist/kdTL_TestUtil.h"

namespace {

using kdtl_test::Build;
using kdtl_test::Name;
using kdtl_test::Names;
using kdtl_test::TEventLog;
using kdtl_test::WalkVisible;

// The lists and a walk of the nodes give the same answers; the walk serves while an
// update is open.
TEST(TreeListVisibleTest, AbsoluteIndexesWithListsAndByWalking) {
  for (bool InUpdate : {false, true}) {
    SCOPED_TRACE(InUpdate ? "inside an update" : "with the lists");
    TkdTreeList Tree(nullptr);
    auto N = Build(Tree, {"r0", "r1", " c1", " c2", "r2"});
    N[1]->SetExpanded(true);
    if (InUpdate) Tree.BeginUpdate();
    EXPECT_EQ(Tree.GetAbsoluteCount(), 5);
    for (int I = 0; I < 5; ++I) {
      EXPECT_EQ(Tree.GetAbsoluteIndex(N[static_cast<size_t>(I)]), I);
      EXPECT_EQ(Tree.GetAbsoluteNode(I), N[static_cast<size_t>(I)]);
    }
    EXPECT_EQ(Tree.GetAbsoluteNode(5), nullptr);
    EXPECT_EQ(Tree.GetAbsoluteNode(-1), nullptr);
    EXPECT_EQ(N[3]->GetNextVisible(), N[4]);
    EXPECT_EQ(N[4]->GetPrevVisible(), N[3]);
    EXPECT_EQ(N[4]->GetNextVisible(), nullptr);
    EXPECT_EQ(N[0]->GetPrevVisible(), nullptr);
    N[1]->SetExpanded(false);
    EXPECT_EQ(Tree.GetAbsoluteIndex(N[4]), 2);
    EXPECT_EQ(Tree.GetAbsoluteIndex(N[2]), -1);
    EXPECT_EQ(Tree.GetAbsoluteIndex(N[3]), -1);
    EXPECT_EQ(Tree.GetLastVisibleNode(), N[4]);
    if (InUpdate) Tree.EndUpdate();
  }
}

// The tree's visible-row lists (count, node by row, row by node) equal a fresh walk.
void ExpectListsAsAWalk(TkdTreeList& Tree, const char* Step) {
  SCOPED_TRACE(Step);
  std::vector<TkdTreeListNode*> Walk = WalkVisible(Tree);
  ASSERT_EQ(Tree.GetAbsoluteCount(), static_cast<int32_t>(Walk.size()));
  for (size_t I = 0; I < Walk.size(); ++I) {
    EXPECT_EQ(Tree.GetAbsoluteNode(static_cast<int32_t>(I)), Walk[I]);
    EXPECT_EQ(Tree.GetAbsoluteIndex(Walk[I]), static_cast<int32_t>(I));
  }
}

// Every change outside an update keeps the lists equal to a fresh walk.
TEST(TreeListVisibleTest, ListsFollowChangesOutsideAnUpdate) {
  TkdTreeList Tree(nullptr);
  auto N = Build(Tree, {"a", " a1", "  a11", " a2", "b", " b1", "c"});
  Tree.FullExpand();
  auto Check = [&](const char* Step) { ExpectListsAsAWalk(Tree, Step); };
  Check("expanded");
  ASSERT_EQ(Tree.GetAbsoluteIndex(N[6]), 6);
  N[1]->AddChild()->SetString(0, "a12");
  Check("child added");
  EXPECT_EQ(Tree.GetAbsoluteIndex(N[6]), 7);
  N[0]->InsertChild(N[1])->SetString(0, "a0");
  Check("child inserted first");
  N[1]->SetExpanded(false);
  Check("a1 collapsed");
  N[1]->SetExpanded(true);
  Check("a1 expanded");
  N[4]->Free();
  Check("b freed");
  Tree.Add()->SetString(0, "d");
  Check("root added");
  N[0]->GetItem(0)->Free();
  Check("a0 freed");
  Tree.SortNodes(-1, 0, true);
  Check("sorted descending");
  EXPECT_EQ(Names(WalkVisible(Tree)), "d c a a2 a1 a12 a11");
}

// Children appended in a run keep the lists equal to a fresh walk: to an open branch in the
// middle (its rows go before those below it), to a closed one and to a hidden one.
TEST(TreeListVisibleTest, ChildrenAppendedInARunAreLaidOutAsAFreshWalk) {
  TkdTreeList Tree(nullptr);
  auto N = Build(Tree, {"a", " a1", "  a11", " a2", "b", " b1", "c"});
  Tree.FullExpand();
  N[1]->SetExpanded(false);
  auto Check = [&](const char* Step) { ExpectListsAsAWalk(Tree, Step); };
  Check("before");
  int32_t Made = 0;
  const auto Label = [&](TkdTreeListNode* C) { C->SetString(0, "n" + std::to_string(Made++)); };
  Tree.AppendChildren(N[0], 3, Label);
  Check("an open branch in the middle");
  EXPECT_EQ(kdtl_test::ChildNames(Tree, N[0]), "a1 a2 n0 n1 n2");
  EXPECT_EQ(Tree.GetAbsoluteIndex(N[4]), 6);
  Tree.AppendChildren(N[1], 2, Label);
  Check("a closed branch");
  N[1]->SetExpanded(true);
  Check("the closed branch opened");
  Tree.AppendChildren(N[6], 2, Label);
  Check("a leaf at the end");
  N[6]->SetExpanded(true);
  Check("the leaf opened");
  N[0]->SetExpanded(false);
  Tree.AppendChildren(N[2], 1, Label);
  Check("below a closed branch");
  EXPECT_EQ(Made, 8);
}

TEST(TreeListVisibleTest, TopIndexIsClampedSoTheLastPageIsFull) {
  struct Case {
    int32_t Rows, Set, Top;
  };
  const Case Cases[] = {{100, 95, 80}, {100, -5, 0}, {100, 30, 30}, {100, 1000, 80}, {1, 5, 0}, {15, 10, 0}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Rows) + " rows, top index set to " + std::to_string(C.Set));
    TkdTreeList Tree(nullptr);
    kdtl_test::SizeForRows(Tree, 20);
    for (int32_t I = 0; I < C.Rows; ++I) Tree.Add();
    Tree.SetTopIndex(C.Set);
    EXPECT_EQ(Tree.GetTopIndex(), C.Top);
  }
  TkdTreeList Empty(nullptr);
  EXPECT_EQ(Empty.GetTopIndex(), -1);
}

TEST(TreeListVisibleTest, ThumbDragReachesTheLastOf100000Rows) {
  TkdTreeList Tree(nullptr);
  kdtl_test::SizeForRows(Tree, 20);
  Tree.BeginUpdate();
  for (int32_t I = 0; I < 100000; ++I) Tree.Add();
  Tree.EndUpdate();
  for (int32_t Track : {99999, 100000, 250000}) {
    Tree.WMVScroll(SB_TOP, 0);
    ASSERT_EQ(Tree.GetTopIndex(), 0);
    Tree.WMVScroll(SB_THUMBTRACK, Track);
    EXPECT_EQ(Tree.GetTopIndex(), 100000 - 20);
    EXPECT_EQ(Tree.GetTopIndex() + Tree.GetPageRowCount(), Tree.GetAbsoluteCount());
  }
  Tree.WMVScroll(SB_PAGEUP, 0);
  EXPECT_EQ(Tree.GetTopIndex(), 100000 - 40);
  Tree.WMVScroll(SB_LINEDOWN, 0);
  EXPECT_EQ(Tree.GetTopIndex(), 100000 - 39);
}

class TreeListScrollBarTest : public klv::classlib::testutil::ControlTest {};

SCROLLINFO VertBar(TkdTreeList* T) {
  SCROLLINFO Si{};
  Si.cbSize = sizeof(Si);
  Si.fMask = SIF_ALL;
  EXPECT_TRUE(T->GetFlatScrollInfo(SB_VERT, Si));
  return Si;
}

// The vertical bar shows the visible rows, the page and the top index, and follows them.
TEST_F(TreeListScrollBarTest, VerticalBarShowsRowsPageAndTopIndex) {
  auto Form = klv::classlib::testutil::PlainForm(300, 300);
  auto* T = new TkdTreeList(Form.get());
  T->SetParent(Form.get());
  T->SetBounds(0, 0, 200, 200);
  T->SetBorderStyle(bsNone);
  T->SetScrollBars(ssVertical);
  T->SetShowHeader(false);  // the rows area is the client area
  T->BeginUpdate();
  for (int I = 0; I < 50; ++I) T->Add()->AddChild();
  T->EndUpdate();
  Form->Show();
  T->SetClientHeight(20 * T->GetRowHeight(T->GetItem(0)));
  SCROLLINFO Si = VertBar(T);
  EXPECT_EQ(Si.nMin, 0);
  EXPECT_EQ(Si.nMax, 49);
  EXPECT_EQ(Si.nPage, 20u);
  EXPECT_EQ(Si.nPos, 0);
  T->SetTopIndex(25);
  EXPECT_EQ(VertBar(T).nPos, 25);
  T->FullExpand();  // 100 rows; the top row stays
  Si = VertBar(T);
  EXPECT_EQ(Si.nMax, 99);
  EXPECT_EQ(Si.nPos, T->GetTopIndex());
  T->ClearNodes();
  T->Add();
  EXPECT_EQ(VertBar(T).nMax, 0);  // all rows fit: no range
}

// Two bars that are shown only because of each other are dropped.
TEST_F(TreeListScrollBarTest, BarsNeededOnlyByEachOtherAreDropped) {
  auto Form = klv::classlib::testutil::PlainForm(300, 300);
  auto* T = new TkdTreeList(Form.get());
  T->SetParent(Form.get());
  T->SetBounds(0, 0, 280, 200);  // the band's 250 pixels fit
  for (int I = 0; I < 3; ++I) T->Add();
  Form->Show();
  HWND H = T->GetHandle();
  SetWindowLong(H, GWL_STYLE, GetWindowLong(H, GWL_STYLE) | WS_HSCROLL | WS_VSCROLL);
  T->DropNeedlessScrollBars();
  EXPECT_EQ(GetWindowLong(H, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), 0);
  // Rows that need the height keep both bars.
  for (int I = 0; I < 100; ++I) T->Add();
  SetWindowLong(H, GWL_STYLE, GetWindowLong(H, GWL_STYLE) | WS_HSCROLL | WS_VSCROLL);
  T->DropNeedlessScrollBars();
  EXPECT_EQ(GetWindowLong(H, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL | WS_VSCROLL);
}

// A horizontal thumb position rounds down to a multiple of 4 past the first pixel, except
// near the end, where it goes to the pixel.
TEST_F(TreeListScrollBarTest, HorizontalThumbPositions) {
  auto Form = klv::classlib::testutil::PlainForm(300, 300);
  auto* T = new TkdTreeList(Form.get());
  T->SetParent(Form.get());
  T->SetBounds(0, 0, 200, 200);
  TkdTreeListColumn* Column = T->CreateColumn();
  Column->SetWidth(600);
  T->GetBands()->GetItem(0)->SetWidth(600);
  T->Add();
  Form->Show();
  const int32_t Area = T->GetScrollAreaWidth(), Width = T->GetScrollWidth();
  ASSERT_GT(Width, Area + 20);
  struct Case {
    int32_t Track, LeftCoord;
  };
  const Case Cases[] = {{10, 8}, {0, 0}, {-3, 0}, {5, 4}, {Width - Area - 1, Width - Area}, {Width + 50, Width - Area}};
  for (const Case& C : Cases) {
    T->WMHScroll(SB_THUMBTRACK, C.Track);
    EXPECT_EQ(T->GetLeftCoord(), C.LeftCoord) << "track " << C.Track;
  }
  T->WMHScroll(SB_LEFT, 0);
  EXPECT_EQ(T->GetLeftCoord(), 0);
  T->WMHScroll(SB_LINERIGHT, 0);
  EXPECT_EQ(T->GetLeftCoord(), T->GetCharWidth());
}

TEST(TreeListVisibleTest, FocusChangesFireOnlyWhenSomethingChanged) {
  TkdTreeList Tree(nullptr);
  kdtl_test::SizeForRows(Tree, 10);
  auto N = Build(Tree, {"a", " a1", "b"});
  TEventLog Log(Tree);
  Tree.SetFocusedNode(N[1]);  // hidden: its parent expands to show it
  EXPECT_EQ(Log.Take(), (std::vector<std::string>{"Expanding a", "Expanded a", "ChangeNode a>a1"}));
  EXPECT_TRUE(N[1]->GetFocused());
  Tree.SetFocusedNode(N[1]);
  EXPECT_TRUE(Log.Take().empty());
  Tree.SetFocusedAbsoluteIndex(99);  // clamped to the last row
  EXPECT_EQ(Log.Take(), std::vector<std::string>{"ChangeNode a1>b"});
  N[2]->SetFocused(false);  // no node to focus: nothing happens
  EXPECT_EQ(Tree.GetFocusedNode(), N[2]);
  Tree.BeginUpdate();
  Tree.SetFocusedNode(N[0]);  // inside an update the event fires at once
  EXPECT_EQ(Log.Take(), std::vector<std::string>{"ChangeNode b>a"});
  Tree.EndUpdate();
}

TEST(TreeListSelectionTest, SiblingRuleWithoutExtendedMultiSelect) {
  for (bool Extended : {false, true}) {
    SCOPED_TRACE(Extended ? "aoExtMultiSelect" : "siblings only");
    TkdTreeList Tree(nullptr);
    Tree.SetOptions(Tree.GetOptions() + aoMultiSelect);
    if (Extended) Tree.SetOptions(Tree.GetOptions() + aoExtMultiSelect);
    auto N = Build(Tree, {"a", " a1", " a2", "b"});
    N[1]->SetSelected(true);
    N[2]->SetSelected(true);
    N[3]->SetSelected(true);  // another parent
    EXPECT_EQ(N[3]->GetSelected(), Extended);
    EXPECT_EQ(Tree.GetSelectedCount(), Extended ? 3 : 2);
  }
}

TEST(TreeListSelectionTest, SelectedCountChangeIsBatchedAndFiresForANoOpDeselect) {
  TkdTreeList Tree(nullptr);
  auto N = Build(Tree, {"a", "b", "c", "d"});
  TEventLog Log(Tree);
  N[0]->SetSelected(true);  // without aoMultiSelect nothing changes and nothing fires
  EXPECT_EQ(Tree.GetSelectedCount(), 0);
  EXPECT_TRUE(Log.Take().empty());
  Tree.SetOptions(Tree.GetOptions() + aoMultiSelect);  // selects the focused node, a
  EXPECT_EQ(Log.Take(), std::vector<std::string>{"SelectedCount"});
  N[0]->SetSelected(true);  // once selected, selecting again keeps one entry and still reports
  N[0]->SetSelected(true);
  EXPECT_EQ(Tree.GetSelectedCount(), 1);
  EXPECT_EQ(Log.Take(), (std::vector<std::string>{"SelectedCount", "SelectedCount"}));
  N[3]->SetSelected(false);  // not selected: still reported
  EXPECT_EQ(Log.Take(), std::vector<std::string>{"SelectedCount"});
  Tree.BeginUpdate();
  Tree.SelectRange(N[3], N[1]);
  Tree.BeginUpdate();
  N[0]->SetSelected(false);
  Tree.EndUpdate();
  EXPECT_TRUE(Log.Take().empty());
  Tree.EndUpdate();
  EXPECT_EQ(Log.Take(), std::vector<std::string>{"SelectedCount"});
  EXPECT_EQ(Tree.GetSelectedCount(), 3);
  Tree.BeginUpdate();
  N[1]->SetSelected(false);
  N[1]->SetSelected(true);
  Tree.EndUpdate();  // the same count as before: nothing to report
  EXPECT_TRUE(Log.Take().empty());
}

TEST(TreeListSelectionTest, RangesMergeInAddressOrderWithoutDuplicates) {
  TkdTreeList Tree(nullptr);
  Tree.SetOptions(Tree.GetOptions() + aoMultiSelect + aoExtMultiSelect);
  auto N = Build(Tree, {"a", "b", " b1", "c", "d", "e"});
  Tree.FullExpand();
  Tree.OnCanNodeSelected = [](TObject*, TkdTreeListNode* Node, bool& Allow) { Allow = Node->GetString(0) != "d"; };
  N[3]->SetSelected(true);
  N[0]->SetSelected(true);
  Tree.SelectRange(N[5], N[1]);  // backwards: the same as forwards
  std::vector<std::string> Selected;
  for (int32_t I = 0; I < Tree.GetSelectedCount(); ++I) {
    if (I > 0) EXPECT_LT(Tree.GetSelectedItem(I - 1), Tree.GetSelectedItem(I));
    Selected.push_back(Name(Tree.GetSelectedItem(I)));
  }
  std::sort(Selected.begin(), Selected.end());
  EXPECT_EQ(Selected, (std::vector<std::string>{"a", "b", "b1", "c", "e"}));
  EXPECT_EQ(Tree.GetSelectedItem(5), nullptr);
  EXPECT_EQ(Tree.GetSelectedItem(-1), nullptr);
  Tree.DeleteSelection();  // b's branch holds b1: both go once
  EXPECT_EQ(Names(WalkVisible(Tree)), "d");
  EXPECT_EQ(Tree.GetSelectedCount(), 0);
}

}  // namespace
