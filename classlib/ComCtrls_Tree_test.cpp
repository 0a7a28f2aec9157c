// The small tree view: its nodes' order and lookup, the deletion order, copying, sorting,
// the rows the expanded state gives, where a point lies on a row, and the keys.
#include "classlib/ComCtrls_Tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "platform/win32.h"

using namespace klv::classlib::testutil;

namespace {

// Root "A" (children "A1" with "A1a", and "A2"), root "B".
struct TreeFixture {
  // Has no owner component, so the fixture's lifetime is the tree's. The node pointers below
  // belong to the tree and dangle once their node is deleted.
  TCustomTreeView Tree{nullptr};
  TTreeNode *A, *A1, *A1a, *A2, *B;
  TreeFixture() {
    auto* N = Tree.GetItems();
    A = N->Add("A");
    A1 = N->AddChild(A, "A1");
    A1a = N->AddChild(A1, "A1a");
    A2 = N->AddChild(A, "A2");
    B = N->Add("B");
  }
};

// Joins the texts with spaces, so one string comparison checks both which nodes are present and
// their order.
std::string Texts(const std::vector<TTreeNode*>& Nodes) {
  std::string S;
  for (TTreeNode* N : Nodes) S += (S.empty() ? "" : " ") + N->GetText();
  return S;
}

class TreeViewTest : public ControlTest {};

TEST_F(TreeViewTest, NodesCountAndWalkDepthFirstAndRowsFollowTheExpandedState) {
  TreeFixture F;
  TTreeNodes* N = F.Tree.GetItems();
  EXPECT_EQ(N->GetCount(), 5);
  std::vector<TTreeNode*> All;
  for (int32_t I = 0; I < N->GetCount(); ++I) All.push_back(N->GetItem(I));
  EXPECT_EQ(Texts(All), "A A1 A1a A2 B");
  // Five nodes take the indexes 0 to 4, so 5 is the first one past the end.
  EXPECT_EQ(N->GetItem(5), nullptr);
  EXPECT_EQ(F.A1a->GetLevel(), 2);
  EXPECT_EQ(F.A2->GetIndex(), 1);
  EXPECT_EQ(Texts(F.Tree.VisibleNodes()), "A B") << "a new node is collapsed";
  F.A->Expand(false);
  EXPECT_EQ(Texts(F.Tree.VisibleNodes()), "A A1 A2 B");
  F.Tree.FullExpand();
  EXPECT_EQ(Texts(F.Tree.VisibleNodes()), "A A1 A1a A2 B");
  // Selects two levels below A, so the collapse has to climb through A1 to find that the selection
  // lies inside.
  F.Tree.SetSelected(F.A1a);
  F.A->Collapse(false);
  EXPECT_EQ(F.Tree.GetSelected(), F.A) << "a selection inside a collapsed branch moves up to it";
  // The handler captures Allow by reference and passes on its false, which overrides the view's
  // default of true.
  bool Allow = false;
  F.Tree.OnExpanding = [&](TObject*, TTreeNode*, bool& A) { A = Allow; };
  F.A->Expand(false);
  EXPECT_FALSE(F.A->GetExpanded()) << "OnExpanding may refuse";
}

TEST_F(TreeViewTest, DeletingFreesChildrenLastFirstAndClearsTheSelection) {
  TreeFixture F;
  std::vector<std::string> Gone;
  F.Tree.OnDeletion = [&](TObject*, TTreeNode* Node) { Gone.push_back(Node->GetText()); };
  int Changes = 0;
  F.Tree.OnChange = [&](TObject*, TTreeNode*) { ++Changes; };
  // Selecting A1a also opens A and A1, but only the selection itself counts as a change.
  F.Tree.SetSelected(F.A1a);
  ASSERT_EQ(Changes, 1);
  F.Tree.GetItems()->Delete(F.A);
  // A2 is A's last child and goes first; A1 must then lose A1a before it can go, and A comes last.
  // The selection falls with A1a, so the later deletions add no further change.
  EXPECT_EQ(Gone, (std::vector<std::string>{"A2", "A1a", "A1", "A"}));
  EXPECT_EQ(F.Tree.GetSelected(), nullptr);
  EXPECT_EQ(Changes, 2) << "losing the selection is a change";
  EXPECT_EQ(F.Tree.GetItems()->GetCount(), 1);
  EXPECT_EQ(F.Tree.GetItems()->GetFirstNode(), F.B);
  // Destroying the tree still deletes B, which would call the handlers after the locals they
  // capture are gone.
  F.Tree.OnDeletion = nullptr;  // the tree outlives the list above
  F.Tree.OnChange = nullptr;
}

TEST_F(TreeViewTest, AssignCopiesTheNodesAndSortingOrdersSiblingsWithoutCase) {
  TreeFixture F;
  F.A1a->SetImageIndex(3);
  F.A1a->SetSelectedIndex(4);
  F.A1a->SetStateIndex(1);
  F.A->Expand(false);
  TCustomTreeView Copy(nullptr);
  // This node must disappear: if Assign kept it, the count would be 6.
  Copy.GetItems()->Add("old");
  Copy.GetItems()->Assign(*F.Tree.GetItems());
  ASSERT_EQ(Copy.GetItems()->GetCount(), 5);
  // Index 2 is A1a in depth-first order, which shows that the copy reaches the second level below
  // a root.
  TTreeNode* C = Copy.GetItems()->GetItem(2);
  EXPECT_EQ(C->GetText(), "A1a");
  EXPECT_EQ(C->GetImageIndex(), 3);
  EXPECT_EQ(C->GetSelectedIndex(), 4);
  EXPECT_EQ(C->GetStateIndex(), 1);
  EXPECT_TRUE(Copy.GetItems()->GetFirstNode()->GetExpanded());

  TCustomTreeView S(nullptr);
  for (const char* T : {"pear", "Apple", "banana"}) S.GetItems()->Add(T);
  S.SetSortType(TSortType::stText);
  EXPECT_EQ(Texts(S.VisibleNodes()), "Apple banana pear");
  S.GetItems()->Add("Cherry");
  // Cherry is what proves that case is ignored: a comparison by character code would put its
  // capital C ahead of banana.
  EXPECT_EQ(Texts(S.VisibleNodes()), "Apple banana Cherry pear") << "a new node takes its sorted place";
  // The first node is Apple at this point, and its new text sends it to the end.
  S.GetItems()->GetFirstNode()->SetText("zucchini");
  EXPECT_EQ(Texts(S.VisibleNodes()), "banana Cherry pear zucchini") << "a renamed node moves";
}

TEST_F(TreeViewTest, PointsOnARowAndKeysSelectAndExpand) {
  auto Form = PlainForm();
  TreeFixture F;
  F.Tree.SetParent(Form.get());
  F.Tree.SetBounds(0, 0, 200, 200);
  Form->Show();
  Pump();
  // The points are derived from the tree's own measures, so they hold for whatever font height is
  // in use.
  const int32_t H = F.Tree.RowHeight();
  const int32_t Indent = F.Tree.GetIndent();
  // The second point lies 3 pixels into the label, which is at least 4 wide through its padding
  // alone. Only A and B have rows, so a point ten rows down meets none.
  struct Case {
    const char* Name;
    int32_t X, Y;
    THitTest Hit;
  } Cases[] = {
      {"the button in front of a root with children", Indent / 2, H / 2, THitTest::htOnButton},
      {"the label", Indent + 3, H / 2, THitTest::htOnLabel},
      {"right of the label", 190, H / 2, THitTest::htOnRight},
      {"below the last row", 5, 10 * H, THitTest::htNowhere},
  };
  for (const Case& K : Cases) EXPECT_EQ(F.Tree.GetHitTestAt(K.X, K.Y), K.Hit) << K.Name;
  // The same point as in the first case now falls on plain indent.
  F.Tree.SetShowButtons(false);
  EXPECT_EQ(F.Tree.GetHitTestAt(Indent / 2, H / 2), THitTest::htOnIndent) << "no buttons shown";
  F.Tree.SetShowButtons(true);

  // The steps form one sequence, each starting from the state the last one left. The first Left
  // finds A2, which is not expanded, and moves to A; the second finds A still open and closes it.
  struct KeyStep {
    const char* Name;
    uint16_t Key;
    const char* Selected;
    const char* Rows;
  } Steps[] = {
      {"Down with nothing selected starts at the top", VK_DOWN, "A", "A B"},
      {"Right expands", VK_RIGHT, "A", "A A1 A2 B"},
      {"Right again enters the first child", VK_RIGHT, "A1", "A A1 A2 B"},
      {"Down moves one row", VK_DOWN, "A2", "A A1 A2 B"},
      {"Left goes to the parent", VK_LEFT, "A", "A A1 A2 B"},
      {"Left on an expanded node collapses it", VK_LEFT, "A", "A B"},
      {"End takes the last row", VK_END, "B", "A B"},
  };
  for (const KeyStep& S : Steps) {
    F.Tree.Perform(WM_KEYDOWN, S.Key, 0);
    // Stops the test here, since the next line dereferences the selection.
    ASSERT_NE(F.Tree.GetSelected(), nullptr) << S.Name;
    EXPECT_EQ(F.Tree.GetSelected()->GetText(), S.Selected) << S.Name;
    EXPECT_EQ(Texts(F.Tree.VisibleNodes()), S.Rows) << S.Name;
  }
  // The keys left A collapsed and B selected, so the click can show that the button toggles A
  // without taking the selection from B.
  Click(&F.Tree, Indent / 2, H / 2);
  Pump();
  EXPECT_TRUE(F.A->GetExpanded()) << "a click on the button expands";
  EXPECT_EQ(F.Tree.GetSelected(), F.B) << "and does not select";
  F.Tree.SetParent(nullptr);
}

}  // namespace
