// Tree list nodes: ownership, the HasChildren and Expanded rules, inserting, order, the
// update brackets, clearing, and trees deep enough to overflow any recursion.
#include "treelist/kdTL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "treelist/kdTL_TestUtil.h"

namespace {

using kdtl_test::Build;
using kdtl_test::ChildNames;
using kdtl_test::Name;
using kdtl_test::TEventLog;

// The first half works with a real child: AddChild turns HasChildren on, and freeing that one
// child turns off both HasChildren and Expanded. The second half goes on from the same, now
// childless, root.
TEST(TreeListNodesTest, LastChildLeavingClearsHasChildrenAndExpanded) {
  TkdTreeList Tree(nullptr);
  TkdTreeListNode* Root = Tree.Add();
  TkdTreeListNode* Child = Root->AddChild();
  EXPECT_TRUE(Root->GetHasChildren());
  Root->SetExpanded(true);
  EXPECT_TRUE(Root->GetExpanded());
  Child->Free();
  EXPECT_EQ(Root->GetCount(), 0);
  EXPECT_FALSE(Root->GetHasChildren());
  EXPECT_FALSE(Root->GetExpanded());
  // HasChildren alone keeps the button and allows expanding: a handler fills on demand.
  Root->SetHasChildren(true);
  // The handler runs inside SetExpanded, so the child it makes is there when GetFirstChild is read
  // below. The bool is left as it came in, which lets the expanding go on.
  Tree.OnExpanding = [](TObject*, TkdTreeListNode* N, bool&) { N->AddChild()->SetString(0, "filled"); };
  Root->SetExpanded(true);
  EXPECT_TRUE(Root->GetExpanded());
  EXPECT_EQ(Name(Root->GetFirstChild()), "filled");
}

TEST(TreeListNodesTest, InsertChildIgnoresTheBeforeNodeOnAChildlessParent) {
  TkdTreeList Tree(nullptr);
  // Build makes one node per string, with a leading space for each level down, and returns them in
  // the same order: N[2] and N[3] are the children b1 and b2 of b.
  auto N = Build(Tree, {"a", "b", " b1", " b2"});
  TkdTreeListNode* A = N[0];
  TkdTreeListNode* B = N[1];
  A->InsertChild(N[3])->SetString(0, "a1");  // a node of another parent: ignored
  EXPECT_EQ(ChildNames(Tree, A), "a1");
  // The same before-node now belongs to the parent that inserts, so it counts and bx lands in
  // front of b2.
  B->InsertChild(N[3])->SetString(0, "bx");
  EXPECT_EQ(ChildNames(Tree, B), "b1 bx b2");
}

TEST(TreeListNodesTest, ANodeWithoutOwnerIsRefused) {
  try {
    // The constructor is expected to throw, and new then gives the memory back itself, so nothing
    // is left to delete. FAIL is reached only when no exception came.
    new TkdTreeListTextNode(nullptr);
    FAIL() << "no exception";
  } catch (const EInvalidkdTreeListOperation& E) {
    EXPECT_STREQ(E.what(), "Invalid Owner TkdTreeListNode");
  }
}

// Index, siblings and last child after changes at the front, middle and back of a list.
TEST(TreeListNodesTest, SiblingPositionsFollowEveryKindOfChange) {
  // One row of the table: a change made under a parent with the children c0 to c3, and the
  // children's names expected after it. Change is a plain function pointer, so the lambdas in the
  // table must not capture.
  struct Case {
    const char* Name;
    void (*Change)(TkdTreeListNode* Parent);
    const char* Children;
  };
  auto Insert = [](TkdTreeListNode* P, int32_t Before, const char* Text) {
    P->InsertChild(P->GetItem(Before))->SetString(0, Text);
  };
  // The static copy gives the lambdas below a name they can use without capturing it; with a
  // capture they would no longer convert to the function pointer in Case.
  static decltype(Insert) Ins = Insert;
  const Case Cases[] = {
      {"append", [](TkdTreeListNode* P) { P->AddChild()->SetString(0, "x"); }, "c0 c1 c2 c3 x"},
      {"insert at front", [](TkdTreeListNode* P) { Ins(P, 0, "x"); }, "x c0 c1 c2 c3"},
      {"insert in the middle", [](TkdTreeListNode* P) { Ins(P, 2, "x"); }, "c0 c1 x c2 c3"},
      {"free the first", [](TkdTreeListNode* P) { P->GetItem(0)->Free(); }, "c1 c2 c3"},
      {"free the last", [](TkdTreeListNode* P) { P->GetItem(3)->Free(); }, "c0 c1 c2"},
      {"free one in the middle", [](TkdTreeListNode* P) { P->GetItem(1)->Free(); }, "c0 c2 c3"},
      {"front, middle, back",
       [](TkdTreeListNode* P) {
         // Step by step from c0 c1 c2 c3: c1 c2 c3, then x c1 c2 c3, then x c1 y c2 c3, then x c1
         // y c2 and at last x z c1 y c2. The indexes refer to the list as the step before left it.
         P->GetItem(0)->Free();
         Ins(P, 0, "x");
         Ins(P, 2, "y");
         P->GetItem(P->GetCount() - 1)->Free();
         Ins(P, 1, "z");
       },
       "x z c1 y c2"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Each case gets its own tree, so the changes of one do not reach the next.
    TkdTreeList Tree(nullptr);
    auto N = Build(Tree, {"p", " c0", " c1", " c2", " c3"});
    TkdTreeListNode* P = N[0];
    // Positions are asked for first, so the change has cached ones to keep right.
    for (int32_t I = 0; I < P->GetCount(); ++I) ASSERT_EQ(P->GetItem(I)->GetIndex(), I);
    C.Change(P);
    EXPECT_EQ(ChildNames(Tree, P), C.Children);
    for (int32_t I = 0; I < P->GetCount(); ++I) {
      TkdTreeListNode* Child = P->GetItem(I);
      EXPECT_EQ(Child->GetIndex(), I);
      EXPECT_EQ(P->IndexOf(Child), I);
      // At the two ends the indexes here run out of range, to GetCount() and to -1. GetItem must
      // then answer with the same null that a missing sibling gives.
      EXPECT_EQ(Child->GetNextSibling(), P->GetItem(I + 1));
      EXPECT_EQ(Child->GetPrevSibling(), P->GetItem(I - 1));
      EXPECT_EQ(Child->GetIsLast(), I == P->GetCount() - 1);
    }
    EXPECT_EQ(P->GetLastChild(), P->GetItem(P->GetCount() - 1));
  }
}

TEST(TreeListNodesTest, TreeOrderAndLevels) {
  TkdTreeList Tree(nullptr);
  auto N = Build(Tree, {"a", " a1", "  a11", " a2", "b"});
  std::vector<std::string> Forward, Backward;
  for (TkdTreeListNode* X = Tree.GetFirstNode(); X; X = X->GetNext()) Forward.push_back(Name(X));
  // The backward walk starts at b, the last node in tree order, and must meet the same five nodes
  // in reverse. Nothing was expanded, so both walks go through collapsed branches too.
  for (TkdTreeListNode* X = N[4]; X; X = X->GetPrev()) Backward.push_back(Name(X));
  EXPECT_EQ(Forward, (std::vector<std::string>{"a", "a1", "a11", "a2", "b"}));
  EXPECT_EQ(Backward, (std::vector<std::string>{"b", "a2", "a11", "a1", "a"}));
  EXPECT_EQ(N[2]->GetLevel(), 2);
  EXPECT_EQ(N[4]->GetLevel(), 0);
  EXPECT_EQ(N[4]->GetIndex(), 1);
  EXPECT_TRUE(N[2]->HasAsParent(N[0]));
  EXPECT_FALSE(N[0]->HasAsParent(N[0]));
  // The last of these three checks compares nodes of different levels: a11 at level 2 takes its
  // place from its parent a1, which stands before a2 under a.
  EXPECT_EQ(TreeOrderCompare(N[1], N[0]), 1);   // a node after its parent
  EXPECT_EQ(TreeOrderCompare(N[0], N[4]), -1);  // roots by their indexes
  EXPECT_LT(TreeOrderCompare(N[2], N[3]), 0);   // a11 before a2
}

TEST(TreeListNodesTest, ExpandWithAndWithoutRecursion) {
  TkdTreeList Tree(nullptr);
  auto N = Build(Tree, {"a", " a1", "  a11", " a2"});
  N[0]->Expand(false);
  EXPECT_TRUE(N[0]->GetExpanded());
  EXPECT_FALSE(N[1]->GetExpanded());
  // Collapsed again so that the recursive call starts from a closed node and has to open both a
  // and a1.
  N[0]->Collapse(false);
  N[0]->Expand(true);
  EXPECT_TRUE(N[0]->GetExpanded());
  EXPECT_TRUE(N[1]->GetExpanded());
  EXPECT_FALSE(N[3]->GetExpanded());  // no children: left alone
  Tree.FullCollapse();
  EXPECT_FALSE(N[0]->GetExpanded());
  EXPECT_FALSE(N[1]->GetExpanded());
  // FullCollapse must close as many update brackets as it opens.
  EXPECT_EQ(Tree.GetUpdateCount(), 0);
}

// A refusing OnCollapsing or FocusCollapsingNode leaves the node expanded and the focus
// where it was.
class TRefusingTree : public TkdTreeList {
 public:
  using TkdTreeList::TkdTreeList;
  // Refusing here is the second way to stop a collapse, beside the event: the focus may not leave
  // the branch that is about to close, so SetExpanded(false) has to give up.
  bool FocusCollapsingNode(TkdTreeListNode*) override { return false; }
};

TEST(TreeListNodesTest, RefusedCollapseChangesNothing) {
  {
    TkdTreeList Tree(nullptr);
    auto N = Build(Tree, {"a", " a1"});
    N[0]->SetExpanded(true);
    // The focus sits on the child, which the collapse would hide; a refusal that came too late
    // would show as a moved focus.
    N[1]->SetFocused(true);
    Tree.OnCollapsing = [](TObject*, TkdTreeListNode*, bool& Allow) { Allow = false; };
    N[0]->SetExpanded(false);
    EXPECT_TRUE(N[0]->GetExpanded());
    EXPECT_EQ(Tree.GetFocusedNode(), N[1]);
  }
  {
    TRefusingTree Tree(nullptr);
    auto N = Build(Tree, {"a", " a1"});
    N[0]->SetExpanded(true);
    N[1]->SetFocused(true);
    N[0]->SetExpanded(false);
    EXPECT_TRUE(N[0]->GetExpanded());
    EXPECT_EQ(Tree.GetFocusedNode(), N[1]);
  }
}

TEST(TreeListNodesTest, UpdateBracketsNestAndTheLastCloseRebuilds) {
  TkdTreeList Tree(nullptr);
  auto N = Build(Tree, {"a", " a1", "b"});
  N[0]->SetExpanded(true);
  // Indexes count the visible rows from 0, so a, a1, b puts b at 2. Adding a2 under the expanded a
  // moves it to 3.
  ASSERT_EQ(Tree.GetAbsoluteIndex(N[2]), 2);
  Tree.BeginUpdate();
  Tree.BeginUpdate();
  N[0]->AddChild()->SetString(0, "a2");
  Tree.EndUpdate();
  EXPECT_EQ(Tree.GetUpdateCount(), 1);
  EXPECT_EQ(Tree.GetAbsoluteIndex(N[2]), 3);  // answered by walking while the update is open
  Tree.EndUpdate();
  EXPECT_EQ(Tree.GetUpdateCount(), 0);
  EXPECT_EQ(Tree.GetAbsoluteIndex(N[2]), 3);
  EXPECT_EQ(kdtl_test::Names(kdtl_test::WalkVisible(Tree)), "a a1 a2 b");
}

TEST(TreeListNodesTest, ClearNodesFiresDeletionForEveryNodeChildrenFirst) {
  TkdTreeList Tree(nullptr);
  Build(Tree, {"a", " a1", "  a11", " a2", "b", " b1"});
  // The log is attached after the building, so the first Take shows what the clearing causes and
  // nothing else.
  TEventLog Log(Tree);
  Tree.ClearNodes();
  // The top row is given up once, before the first deletion. After that a node follows its own
  // children: a11 comes before a1, and a1 and a2 before a. A handler is thus told about a child
  // before its parent goes.
  EXPECT_EQ(Log.Take(), (std::vector<std::string>{"ChangeTop -", "Deletion a11", "Deletion a1", "Deletion a2",
                                                  "Deletion a", "Deletion b1", "Deletion b"}));
  EXPECT_EQ(Tree.GetCount(), 0);
  EXPECT_EQ(Tree.GetTopVisibleNode(), nullptr);
  EXPECT_EQ(Tree.GetFocusedNode(), nullptr);
  Tree.ClearNodes();  // empty: no events, the update still opens and closes
  EXPECT_TRUE(Log.Take().empty());
  EXPECT_EQ(Tree.GetUpdateCount(), 0);
}

// A big tree leaves at once and is freed a slice at a time, in ClearNodes' order, while a
// new one grows; what is left goes with the next ClearNodes.
TEST(TreeListNodesTest, ClearNodesInStepsEmptiesAtOnceAndFreesInSlices) {
  TkdTreeList Tree(nullptr);
  auto Old = Build(Tree, {"a", " a1", "  a11", " a2", "b", " b1"});
  Old[0]->SetExpanded(true);
  // a1 takes the focus so that the test can see it dropped at once, although a1 itself still waits
  // to be freed.
  Tree.SetFocusedNode(Old[1]);
  TEventLog Log(Tree);
  Tree.ClearNodesInSteps();
  // No deletion is reported yet: the six nodes have left the tree but have not been freed.
  EXPECT_EQ(Log.Take(), (std::vector<std::string>{"ChangeTop -"}));
  EXPECT_EQ(Tree.GetCount(), 0);
  EXPECT_EQ(Tree.GetAbsoluteCount(), 0);
  EXPECT_EQ(Tree.GetFocusedNode(), nullptr);
  EXPECT_EQ(Tree.GetTopVisibleNode(), nullptr);
  EXPECT_EQ(Tree.GetUpdateCount(), 0);
  EXPECT_TRUE(Tree.HasClearedNodes());
  // The new tree grows meanwhile, untouched by the freeing.
  auto New = Build(Tree, {"x", " x1"});
  // Drops whatever the building of the new tree logged, so that the next Take shows the freeing
  // alone.
  Log.Take();
  // The argument limits how many nodes one call frees, and the result tells whether none are left.
  // The six nodes go as 2, 3 and 1: the third call may free three, finds one and returns true.
  EXPECT_FALSE(Tree.FreeClearedNodes(2));
  EXPECT_EQ(Log.Take(), (std::vector<std::string>{"Deletion a11", "Deletion a1"}));
  EXPECT_FALSE(Tree.FreeClearedNodes(3));
  EXPECT_EQ(Log.Take(), (std::vector<std::string>{"Deletion a2", "Deletion a", "Deletion b1"}));
  EXPECT_TRUE(Tree.FreeClearedNodes(3));
  EXPECT_EQ(Log.Take(), (std::vector<std::string>{"Deletion b"}));
  EXPECT_FALSE(Tree.HasClearedNodes());
  EXPECT_TRUE(Tree.FreeClearedNodes(1));
  EXPECT_EQ(Tree.GetCount(), 1);
  EXPECT_EQ(kdtl_test::Names(kdtl_test::WalkVisible(Tree)), "x");
  EXPECT_EQ(ChildNames(Tree, New[0]), "x1");
  // Cleared twice before a step; ClearNodes frees the rest with the tree.
  Tree.ClearNodesInSteps();
  Build(Tree, {"y"});
  Tree.ClearNodesInSteps();
  Log.Take();
  // Two cleared trees wait now, x with x1 and then y, and the later one is served first. One step
  // frees the whole of y, yet the answer is false because x1 and x still wait.
  EXPECT_FALSE(Tree.FreeClearedNodes(1));
  EXPECT_EQ(Log.Take(), (std::vector<std::string>{"Deletion y"}));
  Tree.ClearNodes();
  EXPECT_EQ(Log.Take(), (std::vector<std::string>{"Deletion x1", "Deletion x"}));
  EXPECT_FALSE(Tree.HasClearedNodes());
}

TEST(TreeListNodesTest, TextNodesPadTheirValuesAndPassImageIndexesThroughTheEvents) {
  TkdTreeList Tree(nullptr);
  // Add returns the base type, while FStrings and FImageIndex, read below, are fields of the text
  // node. The cast relies on the tree making text nodes when CreateNode is not overridden.
  auto* N = static_cast<TkdTreeListTextNode*>(Tree.Add());
  EXPECT_EQ(N->GetImageIndex(), 0);
  EXPECT_EQ(N->GetSelectedIndex(), -1);
  EXPECT_EQ(N->GetStateIndex(), -1);
  N->SetString(0, "zero");
  // Writing index 3 while one string is stored fills the gap with empty strings, for a count of 4.
  // Reading past the end, as with index 7 below, gives an empty string.
  N->SetString(3, "three");
  EXPECT_EQ(N->FStrings, (std::vector<std::string>{"zero", "", "", "three"}));
  EXPECT_EQ(N->GetString(7), "");
  EXPECT_EQ(N->GetValue(3).AsString(), "three");
  N->SetValue(1, Variant(int64_t{42}));
  EXPECT_EQ(N->GetString(1), "42");
  // The event's answer is what reading gives; writing that same answer stores nothing.
  Tree.OnGetImageIndex = [](TObject*, TkdTreeListNode*, int32_t& Index) { Index += 10; };
  EXPECT_EQ(N->GetImageIndex(), 10);
  // Reading gives 10 now, the stored 0 plus the handler's 10, so this write counts as no change.
  // The 5 below differs from 10 and is stored, and reading then gives 15.
  N->SetImageIndex(10);
  EXPECT_EQ(N->FImageIndex, 0);
  N->SetImageIndex(5);
  EXPECT_EQ(N->FImageIndex, 5);
  EXPECT_EQ(N->GetImageIndex(), 15);
}

// The texts of a node keep their count exactly (the stream writes it), whether the values
// are empty or not and wherever one is removed or moved.
TEST(TreeListNodesTest, NodeTextsKeepTheirCountAndOrder) {
  using TOp = void (*)(TkdTreeListTexts&);
  // The operations run in order on a list that starts empty. In "the first removed", three empty
  // values get b at index 1, and erasing index 0 then leaves b and one empty value.
  struct Case {
    const char* Name;
    std::vector<TOp> Ops;
    std::vector<std::string> Expected;
  };
  const Case Cases[] = {
      {"none", {}, {}},
      {"one empty value", {[](TkdTreeListTexts& T) { T.resize(1); }}, {""}},
      {"a value emptied",
       {[](TkdTreeListTexts& T) { T.insert(0, "a"); }, [](TkdTreeListTexts& T) { T.Set(0, ""); }},
       {""}},
      {"empty first of two",
       {[](TkdTreeListTexts& T) { T.resize(2); }, [](TkdTreeListTexts& T) { T.Set(1, "b"); }},
       {"", "b"}},
      {"the first removed",
       {[](TkdTreeListTexts& T) { T.resize(3); }, [](TkdTreeListTexts& T) { T.Set(1, "b"); },
        [](TkdTreeListTexts& T) { T.erase(0); }},
       {"b", ""}},
      {"down to one empty value",
       {[](TkdTreeListTexts& T) { T.resize(2); }, [](TkdTreeListTexts& T) { T.Set(0, "a"); },
        [](TkdTreeListTexts& T) { T.erase(0); }},
       {""}},
      {"the last removed",
       {[](TkdTreeListTexts& T) { T.insert(0, "a"); }, [](TkdTreeListTexts& T) { T.insert(1, "b"); },
        [](TkdTreeListTexts& T) { T.erase(1); }},
       {"a"}},
      {"inserted first and in the middle",
       {[](TkdTreeListTexts& T) { T.insert(0, "c"); }, [](TkdTreeListTexts& T) { T.insert(0, "a"); },
        [](TkdTreeListTexts& T) { T.insert(1, "b"); }},
       {"a", "b", "c"}},
      {"shrunk",
       {[](TkdTreeListTexts& T) { T.resize(4); }, [](TkdTreeListTexts& T) { T.Set(0, "x"); },
        [](TkdTreeListTexts& T) { T.resize(1); }},
       {"x"}},
      {"emptied", {[](TkdTreeListTexts& T) { T.resize(4); }, [](TkdTreeListTexts& T) { T.resize(0); }}, {}},
      {"set past the end", {[](TkdTreeListTexts& T) { T.Set(2, "c"); }}, {"", "", "c"}},
      {"set first, then emptied",
       {[](TkdTreeListTexts& T) { T.Set(0, "a"); }, [](TkdTreeListTexts& T) { T.Set(0, ""); }},
       {""}},
      {"an empty value set past the end", {[](TkdTreeListTexts& T) { T.Set(0, ""); }}, {""}},
  };
  for (const Case& C : Cases) {
    TkdTreeListTexts T;
    for (TOp Op : C.Ops) Op(T);
    EXPECT_EQ(T.ToVector(), C.Expected) << C.Name;
    EXPECT_EQ(T.size(), C.Expected.size()) << C.Name;
  }
}

// A chain of 100,000 levels: built, walked, expanded, sorted, written, read and freed
// with no step recursing per level.
TEST(TreeListNodesTest, DeepChainIsHandledWithoutRecursion) {
  constexpr int32_t Depth = 100000;
  TkdTreeList Tree(nullptr);
  Tree.BeginUpdate();
  TkdTreeListNode* N = Tree.Add();
  // The loop starts at 1 because Add has already made the root, so the levels run from 0 to
  // 99,999. The texts go round through 0 to 6, and the root gets none.
  for (int32_t I = 1; I < Depth; ++I) {
    N = N->AddChild();
    N->SetString(0, std::to_string(I % 7));
  }
  TkdTreeListNode* Deepest = N;
  Tree.EndUpdate();
  EXPECT_EQ(Deepest->GetLevel(), Depth - 1);
  Tree.FullExpand();
  EXPECT_EQ(Tree.GetAbsoluteCount(), Depth);
  EXPECT_EQ(Tree.GetAbsoluteIndex(Deepest), Depth - 1);
  Tree.SortNodes(-1, 0, false);
  int32_t Walked = 0;
  for (TkdTreeListNode* X = Tree.GetFirstNode(); X; X = X->GetNext()) ++Walked;
  EXPECT_EQ(Walked, Depth);
  TMemoryStream Stream;
  Tree.WriteData(&Stream);
  // Writing leaves the position at the end of the data, and reading starts from the position.
  Stream.SetPosition(0);
  // Reading replaces the nodes of the tree, so Deepest must not be used from here on.
  Tree.ReadData(&Stream);
  EXPECT_EQ(Tree.GetFirstNode()->GetLastVisibleDescendant()->GetLevel(), 0);  // read collapsed
  int32_t Read = 0;
  for (TkdTreeListNode* X = Tree.GetFirstNode(); X; X = X->GetNext()) ++Read;
  EXPECT_EQ(Read, Depth);
  Tree.FullExpand();
  EXPECT_EQ(Tree.GetAbsoluteCount(), Depth);
  int32_t Deleted = 0;
  // Set this late, the handler counts the nodes that the one Free below takes with it and not
  // those replaced by the reading.
  Tree.OnDeletion = [&](TObject*, TkdTreeListNode*) { ++Deleted; };
  Tree.GetFirstNode()->Free();
  EXPECT_EQ(Deleted, Depth);
  EXPECT_EQ(Tree.GetCount(), 0);
}

}  // namespace

namespace {

// A descendant that makes every other node itself, with new, beside the pooled ones.
class TMixedNodesTree : public TkdTreeList {
 public:
  using TkdTreeList::TkdTreeList;
  // Made is 1 for the first node, so odd ones come from new and even ones from the inherited
  // CreateNode. The tree frees both kinds.
  TkdTreeListNode* CreateNode() override {
    if (++Made % 2 == 0) return TkdTreeList::CreateNode();
    return new TkdTreeListTextNode(this);
  }
  int Made = 0;
};

TEST(TreeListNodesTest, PooledAndOwnNodesAreFreedAndMadeAgainInAnyOrder) {
  TMixedNodesTree Tree(nullptr);
  for (int Round = 0; Round < 3; ++Round) {
    Tree.BeginUpdate();
    // A root and its 30 children take 31 calls of CreateNode, an odd number, so the kinds swap
    // from one root to the next. In the first round root 0 comes from new and root 1 from the
    // inherited method, and the sixth children freed below are of both kinds too.
    for (int R = 0; R < 40; ++R) {
      TkdTreeListNode* Root = Tree.Add();
      Root->SetString(0, "root " + std::to_string(R));
      for (int C = 0; C < 30; ++C) Root->AddChild()->SetString(0, std::string(C, 'x'));
    }
    Tree.EndUpdate();
    // Some freed in the middle, their slots taken by the next ones made.
    for (int R = 0; R < 40; R += 3) Tree.GetItem(R)->GetItem(5)->Free();
    for (int R = 0; R < 10; ++R) Tree.GetItem(R)->AddChild()->SetString(0, "again");
    // Root 0 lost one child and gained one, 30 - 1 + 1. Root 1 is no multiple of 3, so it lost
    // none and stands at 31.
    EXPECT_EQ(Tree.GetItem(0)->GetCount(), 30);
    EXPECT_EQ(Tree.GetItem(1)->GetCount(), 31);
    EXPECT_EQ(Tree.GetItem(1)->GetLastChild()->GetString(0), "again");
    EXPECT_EQ(Tree.GetItem(39)->GetString(0), "root 39");
    if (Round < 2) Tree.ClearNodes();  // the last round is freed with the tree
  }
}

}  // namespace
