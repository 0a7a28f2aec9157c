// Node model, structure changes with their events, navigation and deletion.
#include "treeview/VxTrees.h"

#include <gtest/gtest.h>

#include <cstring>

#include "treeview/VxTreesTestUtil.h"

using namespace klv::treeview::testutil;

namespace {

// Gives each test a tree without an owner and an event log. Tests hang lambdas on the tree's event
// fields, drive the tree through its public calls and compare counters, node fields or the joined
// log. Nodes are created in bulk but initialized on first access, so the accessor a test picks
// decides which init events fire, and a handler must be in place before the access it is meant to
// see.
class StructureTest : public ::testing::Test {
 protected:
  void SetUp() override { Tree = std::make_unique<TTestTree>(nullptr); }
  // The tree goes first: its destruction still fires events into the log.
  void TearDown() override {
    // NavigationTest names nodes through Tree, and reset() empties that pointer before it destroys
    // the object. A fixed name keeps the log from reaching through the null pointer.
    Log.Name = [](PVxNode) { return std::string("?"); };
    // Many handlers capture locals of the test body by reference. Those locals are gone by now, so
    // the handlers have to be dropped before destruction can fire them.
    Tree->ClearEvents();
    Tree.reset();
  }
  // Declared before Tree, so by the language rules it is also destroyed after it.
  TEventLog Log;
  std::unique_ptr<TTestTree> Tree;

  void LogInit() {
    Tree->OnInitNode = [this](TBaseVxTree*, PVxNode, PVxNode N, TVxNodeInitStates&) { Log.Add("init", N); };
  }
  // A tree of Count top-level nodes, each with Children children created on demand.
  void TwoLevels(uint32_t Count, uint32_t Children) {
    // Children is captured by value because the handler outlives this call. P is null for a
    // top-level node, so children get no children of their own and the tree stops at two levels.
    Tree->OnInitNode = [Children](TBaseVxTree* T, PVxNode P, PVxNode N, TVxNodeInitStates& S) {
      if (!P && Children > 0) S.Include(ivsHasChildren);
    };
    Tree->OnInitChildren = [Children](TBaseVxTree*, PVxNode, uint32_t& C) { C = Children; };
    Tree->SetRootNodeCount(Count);
  }
};

TEST_F(StructureTest, NewNodeRecordHasTheDocumentedLayout) {
  // Pointer-sized links and a 64-bit subtree height, 72 bytes on a 64-bit machine.
  EXPECT_EQ(sizeof(TVxNodeRec), 32 + 5 * sizeof(void*));
  Tree->SetRootNodeCount(1);
  // The Uninitialized accessor leaves the record as it was created. FirstNode would initialize the
  // node and add nsInitialized, and the exact comparison of States below would fail.
  PVxNode N = Tree->FirstNodeUninitialized();
  ASSERT_NE(N, nullptr);
  EXPECT_EQ(N->Index, 0u);
  EXPECT_EQ(N->NodeHeight, 18);
  EXPECT_EQ(N->TotalHeight, 18u);
  EXPECT_EQ(N->TotalCount, 1u);
  EXPECT_EQ(N->Align, 50);
  EXPECT_EQ(N->States, 1u << nsVisible);
  EXPECT_EQ(N->Parent, Tree->GetRootNode());
  EXPECT_EQ(OwnerTreeOf(N), Tree.get());
  // The hidden root and a null node both give null here, whereas a real node in a tree without
  // data space raises an assertion (see UserDataNeedsASize).
  EXPECT_EQ(Tree->UserDataOf(Tree->GetRootNode()), nullptr);
  EXPECT_EQ(Tree->UserDataOf(nullptr), nullptr);
}

TEST_F(StructureTest, AMillionRootNodesInitializeOnlyWhatIsTouched) {
  int Inits = 0, ChildInits = 0;
  Tree->OnInitNode = [&](TBaseVxTree*, PVxNode, PVxNode, TVxNodeInitStates&) { ++Inits; };
  Tree->OnInitChildren = [&](TBaseVxTree*, PVxNode, uint32_t&) { ++ChildInits; };
  Tree->SetRootNodeCount(1000000);
  EXPECT_EQ(Inits, 0);
  EXPECT_EQ(Tree->GetRootNodeCount(), 1000000u);
  EXPECT_EQ(Tree->GetVisibleCount(), 1000000u);
  // TotalCount includes the node itself, so the hidden root reports its 1000000 children plus one.
  EXPECT_EQ(Tree->GetRootNode()->TotalCount, 1000001u);
  PVxNode First = Tree->FirstNode();
  EXPECT_EQ(Inits, 1);
  EXPECT_TRUE(First->Has(nsInitialized));
  // Walking ten nodes initializes ten.
  PVxNode Run = First;
  // FirstNode has initialized one node already; nine more steps make ten and end at index 9.
  for (int I = 0; I < 9; ++I) Run = Tree->NextNode(Run);
  EXPECT_EQ(Inits, 10);
  EXPECT_EQ(Run->Index, 9u);
  // The position of the last node is found without initializing anything.
  EXPECT_EQ(Tree->NodeAtPosition(0, 18LL * 999999, false, nullptr)->Index, 999999u);
  EXPECT_EQ(Inits, 10);
  EXPECT_EQ(ChildInits, 0);
}

// Two separate delays are checked. A node can promise children through nsHasChildren while
// ChildCount is still 0, and when the children are created only the one asked for is initialized.
TEST_F(StructureTest, ReadingFirstChildInitializesOnceAndChildrenOnlyWhenAsked) {
  int Inits = 0, ChildInits = 0;
  Tree->OnInitNode = [&](TBaseVxTree*, PVxNode P, PVxNode, TVxNodeInitStates& S) {
    ++Inits;
    if (!P) S.Include(ivsHasChildren);
  };
  Tree->OnInitChildren = [&](TBaseVxTree*, PVxNode, uint32_t& C) {
    ++ChildInits;
    C = 3;
  };
  Tree->SetRootNodeCount(1000);
  EXPECT_EQ(Inits, 0);
  PVxNode First = Tree->FirstNode();
  EXPECT_EQ(Inits, 1);
  EXPECT_EQ(ChildInits, 0);  // has children, not created yet
  EXPECT_TRUE(First->Has(nsHasChildren));
  EXPECT_EQ(First->ChildCount, 0u);
  PVxNode Child = Tree->FirstChildOf(First);
  EXPECT_EQ(ChildInits, 1);
  EXPECT_EQ(First->ChildCount, 3u);
  // All three child records exist now, but only the first was handed out: one init for the parent
  // and one for that child.
  EXPECT_EQ(Inits, 2);
  EXPECT_EQ(Child->Index, 0u);
}

TEST_F(StructureTest, ShrinkingTheRootCountDeletesLastFirst) {
  Tree->SetRootNodeCount(5);
  // The empty loop is run for its side effect: NextNode initializes each node it returns, so all
  // five are initialized before the free handler is attached.
  for (PVxNode N = Tree->FirstNode(); N; N = Tree->NextNode(N)) {}
  Tree->OnFreeNode = [&](TBaseVxTree*, PVxNode N) { Log.Add("free", N); };
  Tree->SetRootNodeCount(2);
  EXPECT_EQ(Log.Joined(), "free 4, free 3, free 2");
  EXPECT_EQ(Tree->GetRootNodeCount(), 2u);
  // Two remaining nodes plus the root itself.
  EXPECT_EQ(Tree->GetRootNode()->TotalCount, 3u);
}

TEST_F(StructureTest, AppendChildOnAnEmptyTree) {
  // A null parent stands for the hidden root, as the Parent check below shows.
  PVxNode N = Tree->AppendChild(nullptr);
  ASSERT_NE(N, nullptr);
  EXPECT_EQ(N->Index, 0u);
  EXPECT_EQ(N->Parent, Tree->GetRootNode());
  EXPECT_EQ(Tree->GetRootNodeCount(), 1u);
}

TEST_F(StructureTest, AppendChildKeepsAPointerSizedDatum) {
  static int Target = 7;
  PVxNode N = Tree->AppendChild(nullptr, &Target);
  EXPECT_TRUE(N->Has(nsInitialUserData));
  void* Stored;
  // UserDataOf returns the address of the node's data area, not the datum. The pointer value lies
  // in those bytes and is copied out of them.
  std::memcpy(&Stored, Tree->UserDataOf(N), sizeof(Stored));
  EXPECT_EQ(Stored, &Target);
  // Freed with OnFreeNode although never initialized.
  int Frees = 0;
  Tree->OnFreeNode = [&](TBaseVxTree*, PVxNode) { ++Frees; };
  Tree->Clear();
  EXPECT_EQ(Frees, 1);
}

// The child is already linked when the missing space is noticed. A caller that catches the error
// gets no node pointer back, yet the tree has grown by one.
TEST_F(StructureTest, AppendChildWithADatumAndNoRoomRaises2008AndKeepsTheChild) {
  Tree->SetNodeDataSize(0);
  static int Target = 1;
  try {
    Tree->AppendChild(nullptr, &Target);
    // Reached only if AppendChild returns normally; without it a missing exception would skip the
    // checks in the handler unnoticed.
    FAIL() << "no error";
  } catch (const EVxTreeError& E) {
    EXPECT_EQ(E.HelpContext(), 2008);
    EXPECT_EQ(E.Message(), "Cannot set initial user data because there is not enough user data space allocated.");
  }
  EXPECT_EQ(Tree->GetRootNodeCount(), 1u);
}

// The init handler asks for an expanded node, which forces the children to be counted during
// initialization. The answer 0 overrules both requests, so neither nsExpanded nor nsHasChildren
// remains.
TEST_F(StructureTest, ExpandedInitStateWithoutChildrenLeavesTheNodeCollapsed) {
  Tree->OnInitNode = [](TBaseVxTree*, PVxNode, PVxNode, TVxNodeInitStates& S) {
    S.Include(ivsHasChildren);
    S.Include(ivsExpanded);
  };
  Tree->OnInitChildren = [](TBaseVxTree*, PVxNode, uint32_t& C) { C = 0; };
  Tree->SetRootNodeCount(1);
  PVxNode N = Tree->FirstNode();
  EXPECT_EQ(N->ChildCount, 0u);
  EXPECT_FALSE(N->Has(nsExpanded));
  EXPECT_FALSE(N->Has(nsHasChildren));
}

TEST_F(StructureTest, UserDataNeedsASize) {
  Tree->SetNodeDataSize(0);
  Tree->SetRootNodeCount(1);
  EXPECT_THROW(Tree->UserDataOf(Tree->FirstNodeUninitialized()), EAssertionFailed);
}

TEST_F(StructureTest, TotalsFollowExpansion) {
  TwoLevels(3, 4);
  PVxNode A = Tree->FirstNode();
  EXPECT_EQ(Tree->GetRootNode()->TotalCount, 1u + 3);  // children come with the expansion
  Tree->ToggleExpansion(A);
  EXPECT_EQ(Tree->GetRootNode()->TotalCount, 1u + 3 + 4);
  // The node's own row and four children: 5 * 18 = 90.
  EXPECT_EQ(A->TotalHeight, 18u * 5);
  EXPECT_EQ(Tree->GetVisibleCount(), 3u + 4);
  // The root's TotalHeight includes its own NodeHeight, which belongs to no row. Without it 7 * 18
  // = 126 remain for the three top-level nodes and four children.
  EXPECT_EQ(Tree->GetRootNode()->TotalHeight - Tree->GetRootNode()->NodeHeight, 18u * 7);
  Tree->SetNodeHeight(Tree->FirstChildOf(A), 30);
  // The child's change from 18 to 30 is passed up to its parent: 18 for A, 3 * 18 for the other
  // children and 30 make 102.
  EXPECT_EQ(A->TotalHeight, 18u * 4 + 30);
  Tree->ToggleExpansion(A);
  // A collapsed node counts its own height alone, whatever the heights of its children.
  EXPECT_EQ(A->TotalHeight, 18u);
  EXPECT_EQ(Tree->GetVisibleCount(), 3u);
}

// ---------------------------------------------------------------------------------------
// Navigation.

class NavigationTest : public StructureTest {
 protected:
  // A (expanded: A0, A1 (hidden), A2), B (collapsed: B0, B1), C
  void SetUp() override {
    // Must come first, since it creates the tree that everything below works on.
    StructureTest::SetUp();
    Tree->OnInitNode = [](TBaseVxTree*, PVxNode P, PVxNode N, TVxNodeInitStates& S) {
      // Indexes 0 and 1 are A and B. C stays a leaf, and the null test on P keeps the children of
      // A and B leaves too.
      if (!P && N->Index < 2) S.Include(ivsHasChildren);
    };
    Tree->OnInitChildren = [](TBaseVxTree*, PVxNode N, uint32_t& C) { C = N->Index == 0 ? 3 : 2; };
    Tree->SetRootNodeCount(3);
    A = Tree->FirstNode();
    B = Tree->NextSiblingOf(A);
    C = Tree->NextSiblingOf(B);
    // Opening A creates its three children. Those of B do not exist until a test asks for them, so
    // some tests touch FirstChildOf(B) first.
    Tree->ToggleExpansion(A);
    A1 = Tree->NextSiblingOf(Tree->FirstChildOf(A));
    // Clearing the flag directly on the record updates no totals. The next call therefore takes
    // A1's 18 pixels out by hand, which brings A from 72 to 54.
    A1->Exclude(nsVisible);
    Tree->PropagateTotalHeight(A, -18, true);
    Log.Name = [this](PVxNode N) { return NameOf(N); };
  }
  // Builds the name from the position: a letter for a top-level node, and the parent's name plus
  // the index below that, so the second child of A is A1. The current index is used, so once B is
  // deleted the node held in C is named B.
  std::string NameOf(PVxNode N) {
    if (!N) return "nil";
    if (N->Parent == Tree->GetRootNode()) return std::string(1, static_cast<char>('A' + N->Index));
    return NameOf(N->Parent) + std::to_string(N->Index);
  }
  // Follows Next from Start until it returns null and joins the names with blanks. Start itself is
  // included even if the order would pass over it, as with the hidden A1.
  template <class Step>
  std::string Walk(PVxNode Start, Step Next) {
    std::string S;
    for (PVxNode N = Start; N; N = Next(N)) S += (S.empty() ? "" : " ") + NameOf(N);
    return S;
  }
  // Plain pointers to records owned by the tree; one must not be used after a test has deleted its
  // node.
  PVxNode A, B, C, A1;
};

TEST_F(NavigationTest, EveryOrder) {
  struct Case {
    const char* Name;
    // Holds the walk unexecuted. It runs in the loop below, so the cases run in table order and
    // share one tree, and the first one already creates B0 and B1.
    std::function<std::string()> Run;
    const char* Expected;
  };
  // The tree orders visit all eight nodes, hidden or not. The display orders leave out A1, which
  // is hidden, and B0 and B1, whose parent is collapsed. Starting at B0 leads straight to C,
  // because its sibling B1 is not displayed either.
  const Case Cases[] = {
      {"tree order", [&] { return Walk(Tree->FirstNode(), [&](PVxNode N) { return Tree->NextNode(N); }); },
       "A A0 A1 A2 B B0 B1 C"},
      {"tree order backwards", [&] { return Walk(Tree->LastNode(), [&](PVxNode N) { return Tree->PreviousNode(N); }); },
       "C B1 B0 B A2 A1 A0 A"},
      {"display order",
       [&] { return Walk(Tree->FirstVisibleNode(), [&](PVxNode N) { return Tree->NextVisibleNode(N); }); },
       "A A0 A2 B C"},
      {"display order backwards",
       [&] { return Walk(Tree->LastVisibleNode(), [&](PVxNode N) { return Tree->PreviousVisibleNode(N); }); },
       "C B A2 A0 A"},
      {"display order, existing records",
       [&] {
         return Walk(Tree->FirstVisibleNodeUninitialized(),
                     [&](PVxNode N) { return Tree->NextVisibleNodeUninitialized(N); });
       },
       "A A0 A2 B C"},
      {"display order from a hidden node",
       [&] { return Walk(A1, [&](PVxNode N) { return Tree->NextVisibleNode(N); }); }, "A1 A2 B C"},
      {"display order from inside a collapsed node",
       [&] { return Walk(Tree->FirstChildOf(B), [&](PVxNode N) { return Tree->NextVisibleNode(N); }); }, "B0 C"},
      {"siblings", [&] { return Walk(A, [&](PVxNode N) { return Tree->NextSiblingOf(N); }); }, "A B C"},
      {"visible siblings",
       [&] { return Walk(Tree->FirstChildOf(A), [&](PVxNode N) { return Tree->NextVisibleSiblingOf(N); }); }, "A0 A2"},
  };
  // C is the table row here and hides the member node C; the lambdas were built outside this scope
  // and are not affected.
  for (const Case& C : Cases) EXPECT_EQ(C.Run(), C.Expected) << C.Name;
  // Going back from inside a collapsed node ends at the node that hides it.
  EXPECT_EQ(Tree->PreviousVisibleNode(Tree->FirstChildOf(B)), B);
}

TEST_F(NavigationTest, RelationsAndComparisons) {
  PVxNode A0 = Tree->FirstChildOf(A);
  // A parent comes before its children, so the child compares greater.
  EXPECT_GT(Tree->CompareNodePositions(A0, A), 0);
  EXPECT_LT(Tree->CompareNodePositions(A, A0), 0);
  // For siblings the result is the difference of their indexes, 0 - 2. Callers should rely on the
  // sign and not expect just -1, 0 or 1.
  EXPECT_EQ(Tree->CompareNodePositions(A, C), -2);
  EXPECT_LT(Tree->CompareNodePositions(A1, B), 0);
  EXPECT_FALSE(Tree->IsDescendantOf(A, A));
  EXPECT_FALSE(Tree->IsDescendantOf(A, nullptr));
  EXPECT_TRUE(Tree->IsDescendantOf(A1, A));
  EXPECT_TRUE(Tree->IsDescendantOf(A1, Tree->GetRootNode()));
  EXPECT_EQ(Tree->NodeLevel(A1), 1u);
  EXPECT_EQ(Tree->LevelDistance(A, A1), 1);
  // B is collapsed and cannot serve as a visible parent for B0, so the search climbs on to the
  // root.
  EXPECT_EQ(Tree->VisibleParentOf(Tree->FirstChildOf(B)), Tree->GetRootNode());
  // The hidden root is not a valid starting point and raises an assertion, while null is accepted
  // and gives null back.
  EXPECT_THROW(Tree->NextNode(Tree->GetRootNode()), EAssertionFailed);
  EXPECT_EQ(Tree->NextNode(nullptr), nullptr);
}

TEST_F(NavigationTest, SelectedNodesInTreeOrderResolved) {
  Tree->GetTreeOptions()->SetSelectionOptions({toMultiSelect});
  PVxNode A2 = Tree->LastChildOf(A);
  // Selected in the order A2, A, C on purpose: the results below must follow the tree and not the
  // order of selection.
  Tree->SetSelected(A2, true);
  Tree->SetSelected(A, true);
  Tree->SetSelected(C, true);
  EXPECT_EQ(Tree->NextSelectedNode(nullptr), A);
  EXPECT_EQ(Walk(Tree->FirstSelectedNode(), [&](PVxNode N) { return Tree->NextSelectedNode(N); }), "A A2 C");
  // With true, a node is dropped when one of its ancestors is selected as well. A2 lies below A,
  // so A and C remain.
  TNodeArray All = Tree->SortedSelection(false), Resolved = Tree->SortedSelection(true);
  ASSERT_EQ(All.size(), 3u);
  EXPECT_EQ(All[1], A2);
  ASSERT_EQ(Resolved.size(), 2u);
  EXPECT_EQ(Resolved[0], A);
  EXPECT_EQ(Resolved[1], C);
  // Cut/copy marks only count while a cut or copy is pending.
  Tree->MarkSelectionCutOrCopy();
  EXPECT_EQ(Tree->NextCutCopyNode(nullptr), nullptr);
}

// ---------------------------------------------------------------------------------------
// Deletion and linking.

TEST_F(NavigationTest, DeletingANodeFiresItsEventsInOrder) {
  Tree->ToggleExpansion(B);
  Tree->SetSelected(B, true);
  // Initializes B0 and B1 before the handlers are attached, so that the log holds the events of
  // the deletion alone.
  for (PVxNode N = Tree->FirstChildOf(B); N; N = Tree->NextSiblingOf(N)) {}
  Tree->OnStructureChange = [&](TBaseVxTree*, PVxNode N, TChangeReason R) {
    Log.Add(R == crChildDeleted ? "deleted-under" : "other", N);
  };
  Tree->OnChange = [&](TBaseVxTree*, PVxNode N) { Log.Add("change", N); };
  Tree->OnFreeNode = [&](TBaseVxTree*, PVxNode N) { Log.Add("free", N); };
  Tree->DeleteNode(B);
  // The parent is reported first, as nil for a top-level node. Then B loses its selection, its
  // children go from last to first, and B's own record is freed last, so the handlers can still
  // read it until then.
  EXPECT_EQ(Log.Joined(), "deleted-under nil, change B, free B1, free B0, deleted-under B, free B");
  EXPECT_EQ(Tree->GetRootNodeCount(), 2u);
  EXPECT_EQ(C->Index, 1u);
  EXPECT_EQ(Tree->GetSelectedCount(), 0u);
}

TEST_F(NavigationTest, DeletingTheLastChildCollapsesTheParent) {
  Tree->ToggleExpansion(B);
  // Counts are compared with this starting value, so the test depends on the change and not on the
  // fixture's absolute number.
  const uint32_t Visible = Tree->GetVisibleCount();
  Tree->DeleteNode(Tree->LastChildOf(B));
  EXPECT_EQ(Tree->GetVisibleCount(), Visible - 1);
  Tree->DeleteNode(Tree->FirstChildOf(B));
  EXPECT_EQ(Tree->GetVisibleCount(), Visible - 2);
  // Without children the parent must not stay expanded or keep claiming children; its height falls
  // back to its own row.
  EXPECT_FALSE(B->Has(nsExpanded));
  EXPECT_FALSE(B->Has(nsHasChildren));
  EXPECT_EQ(B->TotalHeight, 18u);
}

TEST_F(NavigationTest, DeleteAllNodesResetsEverything) {
  Tree->SetFocusedNode(A);
  Tree->SetSelected(A, true);
  Tree->DeleteAllNodes();
  EXPECT_EQ(Tree->GetRootNodeCount(), 0u);
  EXPECT_EQ(Tree->GetRootNode()->TotalCount, 1u);
  // The root's own node height stays in the total even when there are no rows.
  EXPECT_EQ(Tree->GetRootNode()->TotalHeight, 18u);
  EXPECT_EQ(Tree->GetVisibleCount(), 0u);
  EXPECT_EQ(Tree->GetSelectedCount(), 0u);
  EXPECT_EQ(Tree->GetFocusedNode(), nullptr);
  EXPECT_EQ(Tree->GetOffsetX(), 0);
  EXPECT_EQ(Tree->GetOffsetY(), 0);
}

TEST_F(NavigationTest, DeleteSelectedNodesTakesASelectedSubtreeOnce) {
  Tree->GetTreeOptions()->SetSelectionOptions({toMultiSelect});
  Tree->SetSelected(A, true);
  // A0 is selected together with its parent. Deleting A frees A0 too, so a second deletion of it
  // from the selection list would work on a freed record.
  Tree->SetSelected(Tree->FirstChildOf(A), true);
  int Frees = 0;
  Tree->OnFreeNode = [&](TBaseVxTree*, PVxNode) { ++Frees; };
  Tree->DeleteSelectedNodes();
  EXPECT_EQ(Frees, 4);  // A and its three children
  EXPECT_EQ(Tree->GetRootNodeCount(), 2u);
  EXPECT_EQ(Tree->FirstNode(), B);
  EXPECT_EQ(B->Index, 0u);
}

TEST_F(NavigationTest, ConnectingADetachedSubtreeAdjustsTheCounts) {
  // B with its two children, detached, goes under the expanded A.
  Tree->FirstChildOf(B);
  // Root, three top-level nodes, three children of A and two of B make 9. Detaching B takes 3
  // away, and connecting it under A brings the 9 back.
  const uint32_t RootCount = Tree->GetRootNode()->TotalCount;
  Tree->DisconnectNode(B, false, true);
  EXPECT_EQ(Tree->GetRootNode()->TotalCount, RootCount - 3);
  EXPECT_EQ(C->Index, 1u);
  const uint32_t Visible = Tree->GetVisibleCount();
  Tree->ConnectNode(B, A, amAddChildLast, Tree.get());
  EXPECT_EQ(A->TotalCount, 1u + 3 + 3);
  EXPECT_EQ(Tree->GetRootNode()->TotalCount, RootCount);
  // B is still collapsed, so it adds a single row although three records move.
  EXPECT_EQ(Tree->GetVisibleCount(), Visible + 1);
  // Added last, behind A0, A1 and A2.
  EXPECT_EQ(B->Index, 3u);
  EXPECT_EQ(B->Parent, A);
  Tree->DisconnectNode(B, false, true);
  Tree->ConnectNode(B, C, amInsertBefore, Tree.get());
  // Inserting before C puts B back in its old place and shifts C from 1 to 2.
  EXPECT_EQ(B->Index, 1u);
  EXPECT_EQ(C->Index, 2u);
}

TEST_F(StructureTest, ResetNodeDeletesChildrenAndInitializesAgain) {
  TwoLevels(1, 2);
  int Inits = 0;
  // Replaces the init handler set by TwoLevels with one that counts; its OnInitChildren stays in
  // use and delivers the two children.
  Tree->OnInitNode = [&](TBaseVxTree*, PVxNode P, PVxNode, TVxNodeInitStates& S) {
    ++Inits;
    if (!P) S.Include(ivsHasChildren);
  };
  PVxNode A = Tree->FirstNode();
  Tree->FirstChildOf(A);
  EXPECT_EQ(A->ChildCount, 2u);
  int Resets = 0;
  Tree->OnResetNode = [&](TBaseVxTree*, PVxNode) { ++Resets; };
  // The record of A itself survives the reset, so the pointer stays usable below. Its children are
  // gone and it counts as uninitialized again.
  Tree->ResetNode(A);
  EXPECT_EQ(Resets, 1);
  EXPECT_EQ(A->ChildCount, 0u);
  EXPECT_FALSE(A->Has(nsInitialized));
  Tree->FirstChildOf(Tree->FirstNode());
  EXPECT_EQ(Inits, 4);  // the node and its first child, twice
  EXPECT_EQ(A->ChildCount, 2u);
}

// ---------------------------------------------------------------------------------------
// Update suspension and change events.

TEST_F(StructureTest, NestedSuspensionFiresUpdatingOnceEachWay) {
  std::vector<TVxUpdateState> States;
  Tree->OnUpdating = [&](TBaseVxTree*, TVxUpdateState S) { States.push_back(S); };
  Tree->BeginUpdate();
  Tree->BeginUpdate();
  Tree->EndUpdate();
  Tree->EndUpdate();
  // The outer pair reports usBegin and usEnd; the inner pair shows up as two usUpdate events.
  EXPECT_EQ(States, (std::vector<TVxUpdateState>{usBegin, usUpdate, usUpdate, usEnd}));
}

TEST_F(StructureTest, TenThousandAppendsInsideAnUpdateGiveOneStructureChange) {
  int Changes = 0;
  TChangeReason Reason = crNoReason;
  Tree->OnStructureChange = [&](TBaseVxTree*, PVxNode, TChangeReason R) {
    ++Changes;
    Reason = R;
  };
  Tree->BeginUpdate();
  for (int I = 0; I < 10000; ++I) Tree->AppendChild(nullptr);
  EXPECT_EQ(Changes, 0);
  Tree->EndUpdate();
  EXPECT_EQ(Changes, 1);
  // Individual reasons are not kept during an update; the single event at the end reports
  // crAccumulated.
  EXPECT_EQ(Reason, crAccumulated);
  EXPECT_EQ(Tree->GetRootNodeCount(), 10000u);
}

TEST_F(StructureTest, StateChangeEventFiresOnlyForRealChanges) {
  int Events = 0;
  Tree->OnStateChange = [&](TBaseVxTree*, TVxTreeStates, TVxTreeStates) { ++Events; };
  Tree->ChangeTreeStates({tsSearchActive}, {});
  // The state is already set, so this call changes nothing and fires no event.
  Tree->ChangeTreeStates({tsSearchActive}, {});
  EXPECT_EQ(Events, 1);
  EXPECT_TRUE(Tree->HasState(tsSearchActive));
  // When a state is both entered and left in one call, leaving wins.
  Tree->ChangeTreeStates({tsIterating}, {tsIterating});
  EXPECT_FALSE(Tree->HasState(tsIterating));
}

TEST_F(StructureTest, ReadOnlyIgnoresStructureChanges) {
  Tree->SetRootNodeCount(3);
  // Adds to the current set, because the setter replaces the whole set.
  Tree->GetTreeOptions()->SetMiscOptions(Tree->MiscOptions() + toReadOnly);
  Tree->SetRootNodeCount(5);
  // A refused append returns null without raising an error, so callers must check the result
  // before using it.
  EXPECT_EQ(Tree->AppendChild(nullptr), nullptr);
  Tree->DeleteNode(Tree->FirstNode());
  Tree->Clear();
  EXPECT_EQ(Tree->GetRootNodeCount(), 3u);
}

TEST_F(StructureTest, DeletingDuringIterationIsRefused) {
  Tree->SetRootNodeCount(2);
  // Entered by hand to stand for a running iteration, and therefore also left by hand below.
  Tree->ChangeTreeStates({tsIterating}, {});
  EXPECT_THROW(Tree->DeleteNode(Tree->FirstNode()), EAssertionFailed);
  Tree->ChangeTreeStates({}, {tsIterating});
  EXPECT_EQ(Tree->GetRootNodeCount(), 2u);
}

TEST_F(StructureTest, SettingsDefaultsAndSetters) {
  EXPECT_EQ(Tree->GetWidth(), 200);
  EXPECT_EQ(Tree->GetHeight(), 100);
  EXPECT_EQ(Tree->GetDefaultNodeHeight(), 18u);
  EXPECT_EQ(Tree->GetIndent(), 18u);
  EXPECT_EQ(Tree->GetAnimationDuration(), 200u);
  EXPECT_EQ(Tree->PaintOptions(), (TVxPaintOptions{toShowButtons, toShowDropmark, toShowRoot, toShowTreeLines,
                                                   toThemeAware, toUseBlendedImages}));
  for (int I = 0; I < TVxColors::ColorCount; ++I)
    EXPECT_EQ(Tree->GetColors()->GetIndexedColor(I), TVxColors::DefaultColor(I));
  // A height of 0 is not taken over; the default stays at 18.
  Tree->SetDefaultNodeHeight(0);
  EXPECT_EQ(Tree->GetDefaultNodeHeight(), 18u);
  // The duration and the option are coupled: 0 removes toAnimatedToggle, and a positive value puts
  // it back.
  Tree->SetAnimationDuration(0);
  EXPECT_FALSE(Tree->AnimationOptions().Contains(toAnimatedToggle));
  Tree->SetAnimationDuration(200);
  EXPECT_TRUE(Tree->AnimationOptions().Contains(toAnimatedToggle));
  // The style is refused before it is stored, so the getter still reports sbmRegular.
  EXPECT_THROW(Tree->GetScrollBarOptions()->SetScrollBarStyle(sbmFlat), EAssertionFailed);
  EXPECT_EQ(Tree->GetScrollBarOptions()->GetScrollBarStyle(), sbmRegular);
}

TEST_F(StructureTest, LegacyOptionsMapToTheNewSets) {
  // Each old name goes to the set it belongs to now; the unknown name and the empty one are
  // skipped without an error. The sets are replaced, not extended: of the six default paint
  // options only toShowRoot is left.
  Tree->ReadOldOptions({"voMultiSelect", "voShowRoot", "voNoSuchOption", ""});
  EXPECT_EQ(Tree->SelectionOptions(), TVxSelectionOptions{toMultiSelect});
  EXPECT_EQ(Tree->PaintOptions(), TVxPaintOptions{toShowRoot});
  EXPECT_TRUE(Tree->MiscOptions().empty());
  EXPECT_TRUE(Tree->AutoOptions().empty());
}

TEST_F(StructureTest, ErrorTextsAndHelpers) {
  try {
    ReportTreeError(SWrongStreamFormat, hcTFWrongStreamFormat);
  } catch (const EVxTreeError& E) {
    EXPECT_EQ(E.HelpContext(), 2002);
    EXPECT_EQ(E.Message(), "Unable to load tree structure, the format is wrong.");
  }
  // Left 10 and right 0 are swapped, and so are top 20 and bottom 5.
  const TRect R = NormalizeRect(TRect{10, 20, 0, 5});
  EXPECT_EQ(R.left, 0);
  EXPECT_EQ(R.right, 10);
  EXPECT_EQ(R.top, 5);
  EXPECT_EQ(R.bottom, 20);
  EXPECT_EQ(Tree->NextCheckState(chtCheckBox, chsCheckedPressed), chsChecked);
  EXPECT_EQ(Tree->NextCheckState(chtCheckBox, chsChecked), chsUnchecked);
  // Unlike a check box, a checked radio button is not unchecked by a further step.
  EXPECT_EQ(Tree->NextCheckState(chtRadioButton, chsChecked), chsChecked);
  EXPECT_EQ(Tree->NextCheckState(chtButton, chsChecked), chsUnchecked);
  EXPECT_EQ(Tree->NextCheckState(chtNone, chsChecked), chsMixed);
}

TEST(VxTreeGlobals, BlendingArithmetic) {
  struct Case {
    const char* Name;
    uint8_t S, D;
    int Alpha, Bias;
    uint8_t Expected;
  };
  // Alpha 255 is worked out as (10 + 255 * 200) >> 8, that is 51010 / 256, which gives 199 and not
  // 200. The bias rows need clamping to 0..255; plain byte arithmetic would wrap around.
  const Case Cases[] = {
      {"alpha 0 keeps the destination", 200, 10, 0, 0, 10},
      {"alpha 255 is one step short of a copy", 200, 10, 255, 0, static_cast<uint8_t>((10 + 255 * 200) >> 8)},
      {"bias saturates up", 255, 255, 128, 50, 255},
      {"bias saturates down", 0, 0, 128, -50, 0},
  };
  for (const Case& C : Cases) {
    // One pixel with four equal bytes, so checking the first byte does not depend on the channel
    // order.
    uint8_t Src[4] = {C.S, C.S, C.S, C.S}, Dst[4] = {C.D, C.D, C.D, C.D};
    BlendRowConstantAlpha(Src, Dst, 1, C.Alpha, C.Bias);
    EXPECT_EQ(Dst[0], C.Expected) << C.Name;
  }
}

TEST(VxTreeGlobals, TextBuildersKeepLongTexts) {
  TWideBufferedString W;
  W.Append(std::u16string(10000, u'x'));
  W.AppendLineBreak();
  // The line break is two characters, CR and LF, hence 10000 + 2.
  EXPECT_EQ(W.Text().size(), 10002u);
  TBufferedString S;
  S.Append("ab");
  S.AppendLineBreak();
  EXPECT_EQ(S.Text(), "ab\r\n");
}

}  // namespace
