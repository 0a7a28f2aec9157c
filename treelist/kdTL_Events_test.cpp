// Tree list node events: their order for the operations the application performs, where
// focus and the top row go when nodes are deleted, and an OnDeletion that raises.
#include "treelist/kdTL.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "treelist/kdTL_TestUtil.h"

namespace {

using kdtl_test::Build;
using kdtl_test::Name;
using kdtl_test::TEventLog;

TEST(TreeListEventsTest, FirstRootBecomesTopAndFocusedWithOneEvent) {
  TkdTreeList Tree(nullptr);
  TEventLog Log(Tree);
  TkdTreeListNode* A = Tree.Add();
  A->SetString(0, "a");
  EXPECT_EQ(Log.Take(), std::vector<std::string>{"ChangeTop "});  // fired before the text was set
  EXPECT_EQ(Tree.GetFocusedNode(), A);
  Tree.Add();
  A->AddChild();
  EXPECT_TRUE(Log.Take().empty());
}

// Event orders: each case builds an outline, prepares it, and runs one operation.
TEST(TreeListEventsTest, EventOrders) {
  struct Case {
    const char* Name;
    std::vector<std::string> Outline;
    std::function<void(TkdTreeList&, std::vector<TkdTreeListNode*>&)> Prepare, Run;
    std::vector<std::string> Events;
  };
  auto Nothing = [](TkdTreeList&, std::vector<TkdTreeListNode*>&) {};
  const Case Cases[] = {
      {"expanding",
       {"a", " a1"},
       Nothing,
       [](auto&, auto& N) { N[0]->SetExpanded(true); },
       {"Expanding a", "Expanded a"}},
      {"collapsing the parent of the focused node",
       {"a", " a1", " a2"},
       [](auto&, auto& N) {
         N[0]->SetExpanded(true);
         N[2]->SetFocused(true);
       },
       [](auto&, auto& N) { N[0]->SetExpanded(false); },
       {"Collapsing a", "ChangeNode a2>a", "Collapsed a"}},
      {"collapsing the parent of the top row and of the focused node",
       {"a", " a1", " a2"},
       [](auto& T, auto& N) {
         N[0]->SetExpanded(true);
         N[2]->SetFocused(true);
         T.SetTopVisibleNode(N[1]);
       },
       [](auto&, auto& N) { N[0]->SetExpanded(false); },
       {"Collapsing a", "ChangeTop a", "ChangeNode a2>a", "Collapsed a"}},
      {"deleting the focused node with its branch",
       {"a", "b", " b1", "  b11", " b2", "c"},
       [](auto&, auto& N) { N[1]->SetFocused(true); },
       [](auto&, auto& N) { N[1]->Free(); },
       {"Deletion b11", "Deletion b1", "Deletion b2", "Deletion b"}},
      {"setting the focused node",
       {"a", "b"},
       Nothing,
       [](auto& T, auto& N) { T.SetFocusedNode(N[1]); },
       {"ChangeNode a>b"}},
      {"focusing the focused node again", {"a", "b"}, Nothing, [](auto& T, auto& N) { T.SetFocusedNode(N[0]); }, {}},
      {"deleting the only root", {"a"}, Nothing, [](auto&, auto& N) { N[0]->Free(); }, {"Deletion a", "ChangeTop -"}},
      {"clearing with a selection",
       {"a", "b"},
       [](auto& T, auto& N) {
         T.SetOptions(T.GetOptions() + aoMultiSelect);
         N[1]->SetSelected(true);
       },
       [](auto& T, auto&) { T.ClearNodes(); },
       {"ChangeTop -", "Deletion a", "Deletion b", "SelectedCount"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TkdTreeList Tree(nullptr);
    kdtl_test::SizeForRows(Tree, 10);
    auto N = Build(Tree, C.Outline);
    C.Prepare(Tree, N);
    TEventLog Log(Tree);
    C.Run(Tree, N);
    EXPECT_EQ(Log.Take(), C.Events);
  }
}

// Deleting the focused node passes the focus silently to its previous sibling, else its
// parent, else the next visible node; the top row moves the same way.
TEST(TreeListEventsTest, DeletedFocusGoesToPreviousSiblingParentOrNextVisible) {
  struct Case {
    const char* Name;
    std::vector<std::string> Outline;
    int Deleted;
    const char* Focus;
  };
  const Case Cases[] = {
      {"previous sibling", {"a", "b", "c"}, 1, "a"},
      {"previous child", {"a", " a1", " a2", "b"}, 2, "a1"},
      {"first child: the parent", {"a", " a1", " a2"}, 1, "a"},
      {"first root: the next visible node", {"a", "b"}, 0, "b"},
      {"first root, expanded: its next sibling", {"a", " a1", "b"}, 0, "b"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TkdTreeList Tree(nullptr);
    kdtl_test::SizeForRows(Tree, 1);  // a one-row page: no clamping moves the top row back
    auto N = Build(Tree, C.Outline);
    Tree.FullExpand();
    Tree.SetFocusedNode(N[static_cast<size_t>(C.Deleted)]);
    Tree.SetTopVisibleNode(N[static_cast<size_t>(C.Deleted)]);
    TEventLog Log(Tree);
    N[static_cast<size_t>(C.Deleted)]->Free();
    EXPECT_EQ(Name(Tree.GetFocusedNode()), C.Focus);
    EXPECT_EQ(Name(Tree.GetTopVisibleNode()), C.Focus);
    for (const std::string& Line : Log.Take()) EXPECT_EQ(Line.rfind("ChangeNode", 0), std::string::npos) << Line;
  }
}

// An OnDeletion handler that raises: the node is freed all the same and nothing keeps a
// reference to it (run under AddressSanitizer, a stale one is a use after free).
TEST(TreeListEventsTest, RaisingOnDeletionLeavesNoReferenceToTheFreedNode) {
  TkdTreeList Tree(nullptr);
  Tree.SetOptions(Tree.GetOptions() + aoMultiSelect);
  auto N = Build(Tree, {"a", "b", " b1", " b2", "c"});
  Tree.FullExpand();
  TkdTreeListNode* B = N[1];
  N[2]->SetSelected(true);
  N[3]->SetSelected(true);
  Tree.SetFocusedNode(N[3]);
  Tree.SetTopVisibleNode(N[2]);
  Tree.SetSelectionAnchor(N[3]);
  Tree.OnDeletion = [](TObject*, TkdTreeListNode* Node) {
    if (Node->GetString(0) != "c") throw std::runtime_error("handler failed on " + Node->GetString(0));
  };
  try {
    B->Free();
    FAIL() << "no exception";
  } catch (const std::runtime_error& E) {
    EXPECT_STREQ(E.what(), "handler failed on b1");  // the first one goes on
  }
  EXPECT_EQ(kdtl_test::Names(kdtl_test::WalkVisible(Tree)), "a c");
  EXPECT_EQ(Name(Tree.GetFocusedNode()), "a");
  EXPECT_EQ(Name(Tree.GetTopVisibleNode()), "a");
  EXPECT_EQ(Name(Tree.GetSelectionAnchor()), "a");
  EXPECT_EQ(Tree.GetSelectedCount(), 0);
  ASSERT_EQ(Tree.GetAbsoluteCount(), 2);
  EXPECT_EQ(Name(Tree.GetAbsoluteNode(1)), "c");
  EXPECT_EQ(Tree.GetAbsoluteIndex(N[4]), 1);
  // The tree goes on working: deleting and clearing touch only live nodes.
  Tree.OnDeletion = nullptr;
  N[4]->Free();
  Tree.ClearNodes();
  EXPECT_EQ(Tree.GetCount(), 0);
}

}  // namespace
