// Selection, focus, check states, expanding, keyboard and mouse input, and nodes
// deleted inside the events of their own operation.
#include <gtest/gtest.h>

#include "platform/Keyboard.h"
#include "platform/user_testing.h"
#include "treeview/VxTrees.h"
#include "treeview/VxTreesTestUtil.h"

using namespace klv::treeview::testutil;
namespace pt = klv::platform::test;

namespace {

// Drives a tree through its setters and through synthetic keyboard and mouse input, then checks
// selection, focus, node counts and the order of events. Key and ClickRow turn a key or a row
// number into input for the tree and pump the message queue, so the assertions after them see the
// handled result. Selected renders the selection as text, which lets a single comparison cover
// both membership and order. Tests call Fill or install their own init handlers before setting the
// root count, then hook the events they watch. Handlers often capture locals of the test by
// reference, so a handler must not fire after those locals are gone.
class InputTest : public TreeTest {
 protected:
  // Top-level nodes 0..Count-1; the even ones have three children (on demand).
  void Fill(uint32_t Count) {
    // P is null for a top-level node, so the flag goes to top-level nodes alone and their children
    // stay leaves. Fill(4) gives nodes 0 and 2 children, and nodes 1 and 3 none.
    Tree->OnInitNode = [](TBaseVxTree*, PVxNode P, PVxNode N, TVxNodeInitStates& S) {
      if (!P && N->Index % 2 == 0) S.Include(ivsHasChildren);
    };
    Tree->OnInitChildren = [](TBaseVxTree*, PVxNode, uint32_t& C) { C = 3; };
    // The count is set last, so that the nodes it creates find both handlers in place.
    Tree->SetRootNodeCount(Count);
  }

 public:
  PVxNode Top(uint32_t I) {
    PVxNode N = Tree->FirstNode();
    while (N && I--) N = Tree->NextSiblingOf(N);
    return N;
  }
  // Writes each selected node as level:index, separated by spaces, for example "0:0 0:2"; nothing
  // selected gives an empty string. The index is the one among siblings, so children of different
  // parents can look alike.
  std::string Selected() {
    std::string S;
    for (PVxNode N = Tree->FirstSelectedNode(); N; N = Tree->NextSelectedNode(N))
      S += (S.empty() ? "" : " ") + std::to_string(Tree->NodeLevel(N)) + ":" + std::to_string(N->Index);
    return S;
  }
  // Focuses the tree first, since keystrokes go to the window with the focus. The modifier is held
  // around the key press and released again, so it does not leak into the next call.
  void Key(UINT Vk, UINT Modifier = 0) {
    Tree->SetFocus();
    if (Modifier) pt::KeyDown(Modifier);
    pt::KeyPress(Vk);
    if (Modifier) pt::KeyUp(Modifier);
    pt::PumpMessages();
  }
  // Aims at the middle of a row of 18 pixels: row 1 gives y = 27. Rows count from the top of the
  // client area, not from the first node, so the result names a node by number only while the tree
  // is unscrolled and the nodes above are collapsed. The default X lies on the label.
  void ClickRow(int Row, int X = 60, UINT Modifier = 0) {
    if (Modifier) pt::KeyDown(Modifier);
    const TPoint P = Tree->ClientToScreen(TPoint{X, Row * 18 + 9});
    pt::MouseClick(P.x, P.y);
    if (Modifier) pt::KeyUp(Modifier);
    pt::PumpMessages();
  }
  TEventLog Log;
};

// ---------------------------------------------------------------------------------------
// Selection.

TEST_F(InputTest, SingleSelectionReplacesAndReportsBothChanges) {
  Fill(4);
  std::vector<std::string> Changes;
  Tree->OnChange = [&](TBaseVxTree*, PVxNode N) { Changes.push_back(N ? std::to_string(N->Index) : "nil"); };
  Tree->SetSelected(Top(1), true);
  // Drops what selecting node 1 reported, so that only the replacement is compared.
  Changes.clear();
  Tree->SetSelected(Top(3), true);
  EXPECT_EQ(Selected(), "0:3");
  // Replacing the selection is reported twice: a null node for the old selection being cleared,
  // then the newly selected node.
  EXPECT_EQ(Changes, (std::vector<std::string>{"nil", "3"}));
}

TEST_F(InputTest, MultiSelectionFlipAndSelectAll) {
  Fill(4);
  Tree->GetTreeOptions()->SetSelectionOptions({toMultiSelect});
  Tree->SetSelected(Top(0), true);
  Tree->SetSelected(Top(2), true);
  EXPECT_EQ(Selected(), "0:0 0:2");
  Tree->FlipSelection(true);
  EXPECT_EQ(Selected(), "0:1 0:3");
  Tree->SelectAll(true);
  // The three children that nodes 0 and 2 could have are not counted here, unlike with Ctrl+A in
  // CtrlASelectsAllOnlyWithMultiSelect, which reaches 10.
  EXPECT_EQ(Tree->GetSelectedCount(), 4u);
  // Switching multiple selection off clears it.
  Tree->GetTreeOptions()->SetSelectionOptions({});
  EXPECT_EQ(Tree->GetSelectedCount(), 0u);
  // Disabled nodes are never selected.
  Tree->SetDisabled(Top(1), true);
  Tree->SetSelected(Top(1), true);
  EXPECT_EQ(Tree->GetSelectedCount(), 0u);
}

TEST_F(InputTest, ClickShiftClickAndCtrlClick) {
  Fill(8);
  Tree->GetTreeOptions()->SetSelectionOptions({toMultiSelect});
  ClickRow(1);
  EXPECT_EQ(Selected(), "0:1");
  EXPECT_EQ(Tree->GetFocusedNode(), Top(1));
  // The plain click on row 1 set the anchor, so Shift selects everything from 1 to 4.
  ClickRow(4, 60, VK_SHIFT);
  EXPECT_EQ(Selected(), "0:1 0:2 0:3 0:4");
  // Ctrl flips one row and leaves the others alone: row 2 was selected and drops out, while row 6
  // below was not and joins.
  ClickRow(2, 60, VK_CONTROL);
  EXPECT_EQ(Selected(), "0:1 0:3 0:4");
  ClickRow(6, 60, VK_CONTROL);
  EXPECT_EQ(Selected(), "0:1 0:3 0:4 0:6");
  // A click without a modifier replaces the whole selection, even with multiple selection on.
  ClickRow(5);
  EXPECT_EQ(Selected(), "0:5");
}

TEST_F(InputTest, ShiftClickWithoutAnchorStartsAtTheFirstNode) {
  Fill(5);
  Tree->GetTreeOptions()->SetSelectionOptions({toMultiSelect});
  ClickRow(2, 60, VK_SHIFT);
  EXPECT_EQ(Selected(), "0:0 0:1 0:2");
}

TEST_F(InputTest, ClickOnTheButtonToggles) {
  Fill(3);
  int Expanded = 0;
  Tree->OnExpanded = [&](TBaseVxTree*, PVxNode) { ++Expanded; };
  ClickRow(0, 9);  // the button lies in the first Indent with toShowRoot
  EXPECT_EQ(Expanded, 1);
  EXPECT_TRUE(Top(0)->Has(nsExpanded));
  // Three top-level rows plus the three children of node 0.
  EXPECT_EQ(Tree->GetVisibleCount(), 6u);
  // A press on the button must not select the row it belongs to.
  EXPECT_EQ(Tree->GetSelectedCount(), 0u);
}

// ---------------------------------------------------------------------------------------
// Keys.

TEST_F(InputTest, DownWithoutFocusSelectsTheFirstNode) {
  Fill(5);
  Key(VK_DOWN);
  EXPECT_EQ(Tree->GetFocusedNode(), Top(0));
  EXPECT_EQ(Selected(), "0:0");
  Key(VK_DOWN);
  EXPECT_EQ(Tree->GetFocusedNode(), Top(1));
  EXPECT_EQ(Selected(), "0:1");
}

// The second plain Down moves both focus and anchor to node 1. Each Shift+Down adds the row it
// reaches, and Shift+Up removes the row it leaves, here node 3, while the focus follows to node 2.
TEST_F(InputTest, ShiftDownExtendsAndShiftUpGivesBack) {
  Fill(6);
  Tree->GetTreeOptions()->SetSelectionOptions({toMultiSelect});
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(Selected(), "0:1");
  Key(VK_DOWN, VK_SHIFT);
  Key(VK_DOWN, VK_SHIFT);
  EXPECT_EQ(Selected(), "0:1 0:2 0:3");
  Key(VK_UP, VK_SHIFT);
  EXPECT_EQ(Selected(), "0:1 0:2");
  EXPECT_EQ(Tree->GetFocusedNode(), Top(2));
}

// Keyboard ranges from an anchor: a range key flips what lies between the old and the
// new focus, so going back past the anchor leaves only the anchor's side selected.
TEST_F(InputTest, ShiftRangeKeysKeepOnlyTheRangeFromTheAnchor) {
  struct Case {
    const char* Name;
    std::vector<UINT> Keys;  // pressed with Shift after Down, Down, Down (anchor 0:2)
    const char* Expected;
    std::vector<std::string> Changes;  // nodes reported by OnChange for the last key
  };
  // In EndThenHome, End selects 2 to 5; Home then drops 3 to 5 and adds 0 and 1, and these many
  // changes arrive as one null report. HomeThenDown changes node 0 alone, so that node is named.
  // EndThenEnd does not move the focus, so nothing is reported.
  const Case Cases[] = {
      {"EndThenHome", {VK_END, VK_HOME}, "0:0 0:1 0:2", {"nil"}},
      {"HomeThenEnd", {VK_HOME, VK_END}, "0:2 0:3 0:4 0:5", {"nil"}},
      {"EndThenEnd", {VK_END, VK_END}, "0:2 0:3 0:4 0:5", {}},
      {"HomeThenDown", {VK_HOME, VK_DOWN}, "0:1 0:2", {"0"}},
  };
  Fill(6);
  Tree->GetTreeOptions()->SetSelectionOptions({toMultiSelect});
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Tree->ClearSelection();
    // Without a focused node the first Down lands on node 0, so three of them reach node 2 in
    // every case, whatever the case before left behind.
    Tree->SetFocusedNode(nullptr);
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_DOWN);
    ASSERT_EQ(Selected(), "0:2");
    std::vector<std::string> Changes;
    for (size_t I = 0; I < C.Keys.size(); ++I) {
      // Hooked just before the last key, so the reports of the earlier keys do not count.
      if (I + 1 == C.Keys.size())
        Tree->OnChange = [&](TBaseVxTree*, PVxNode N) { Changes.push_back(N ? std::to_string(N->Index) : "nil"); };
      Key(C.Keys[I], VK_SHIFT);
    }
    // The handler holds a reference to Changes, which ends with this pass of the loop. It has to
    // go before the next pass clears the selection and could fire it.
    Tree->OnChange = nullptr;
    EXPECT_EQ(Selected(), C.Expected);
    EXPECT_EQ(Changes, C.Changes);
    // Shift moves the focus but not the anchor; otherwise the next range key would measure from
    // the wrong node.
    EXPECT_EQ(Tree->GetRangeAnchor(), Top(2));
  }
}

TEST_F(InputTest, CtrlDownScrollsOnly) {
  Fill(40);
  Key(VK_DOWN);
  Key(VK_DOWN, VK_CONTROL);
  // One row of 18 pixels. The offset is zero at the top and turns negative as the content moves
  // up. Forty rows make 720 pixels, enough for the tree to have something to scroll.
  EXPECT_EQ(Tree->GetOffsetY(), -18);
  EXPECT_EQ(Tree->GetFocusedNode(), Top(0));
  EXPECT_EQ(Selected(), "0:0");
}

// Right and Left each do one of two things. Right expands a collapsed node and, on an expanded
// one, steps to its first child; Left steps from a child to its parent and collapses an expanded
// node.
TEST_F(InputTest, RightExpandsThenEntersLeftGoesBack) {
  Fill(3);
  Key(VK_DOWN);
  Key(VK_RIGHT);
  EXPECT_TRUE(Top(0)->Has(nsExpanded));
  EXPECT_EQ(Tree->GetFocusedNode(), Top(0));
  Key(VK_RIGHT);
  EXPECT_EQ(Tree->GetFocusedNode(), Top(0)->FirstChild);
  Key(VK_LEFT);
  EXPECT_EQ(Tree->GetFocusedNode(), Top(0));
  Key(VK_LEFT);
  EXPECT_FALSE(Top(0)->Has(nsExpanded));
}

TEST_F(InputTest, PlusAndMinusExpandAndCollapse) {
  Fill(3);
  Key(VK_DOWN);
  Key(VK_ADD);
  EXPECT_TRUE(Top(0)->Has(nsExpanded));
  Key(VK_SUBTRACT);
  EXPECT_FALSE(Top(0)->Has(nsExpanded));
  Key(VK_OEM_PLUS, VK_SHIFT);  // "+" on the main keyboard
  EXPECT_TRUE(Top(0)->Has(nsExpanded));
}

TEST_F(InputTest, CtrlASelectsAllOnlyWithMultiSelect) {
  Fill(4);
  Key('A', VK_CONTROL);
  // Without multiple selection the shortcut leaves the selection empty instead of choosing a
  // single node.
  EXPECT_EQ(Tree->GetSelectedCount(), 0u);
  Tree->GetTreeOptions()->SetSelectionOptions({toMultiSelect});
  Key('A', VK_CONTROL);
  EXPECT_EQ(Tree->GetSelectedCount(), 4u + 2 * 3);  // every node, children created on the way
}

TEST_F(InputTest, HomeEndAndPageKeys) {
  Fill(100);
  Key(VK_END);
  EXPECT_EQ(Tree->GetFocusedNode(), Top(99));
  // At the end the last row touches the lower edge, so the offset is the client height minus the
  // 1800 pixels of content, a negative number.
  EXPECT_EQ(Tree->GetOffsetY(), Tree->GetClientHeight() - 100 * 18);
  Key(VK_HOME);
  EXPECT_EQ(Tree->GetFocusedNode(), Top(0));
  EXPECT_EQ(Tree->GetOffsetY(), 0);
  Key(VK_NEXT);
  const uint32_t Page = static_cast<uint32_t>(Tree->GetClientHeight() / 18);
  // A page step is about one window less a row, with one row of tolerance for a partly visible
  // one. A client height of 200, say, holds 11 whole rows, so the focus may end on node 9, 10 or
  // 11.
  EXPECT_NEAR(static_cast<double>(Tree->GetFocusedNode()->Index), Page - 1, 1.0);
}

TEST_F(InputTest, F1FallsBackToTheTreesHelpContext) {
  Fill(2);
  Tree->SetHelpContext(77);
  // The handler answers 0 for the node, which counts as no context of its own, so the 77 set on
  // the tree is used.
  Tree->OnGetHelpContext = [](TBaseVxTree*, PVxNode, TColumnIndex, int32_t& C) { C = 0; };
  Key(VK_DOWN);
  Key(VK_F1);
  EXPECT_EQ(Tree->GetLastHelpContext(), 77);
}

// ---------------------------------------------------------------------------------------
// Check states.

class CheckTest : public InputTest {
 protected:
  // A tri-state parent with three check-box children.
  void SetUp() override {
    InputTest::SetUp();
    // Adds to the options already set, so the fixture's other misc options stay on.
    Tree->GetTreeOptions()->SetMiscOptions(Tree->MiscOptions() + toCheckSupport);
    Tree->OnInitNode = [](TBaseVxTree* T, PVxNode P, PVxNode N, TVxNodeInitStates& S) {
      if (!P) {
        S.Include(ivsHasChildren);
        T->SetCheckType(N, chtTriStateCheckBox);
      } else {
        T->SetCheckType(N, chtCheckBox);
      }
    };
    Tree->OnInitChildren = [](TBaseVxTree*, PVxNode, uint32_t& C) { C = 3; };
    Tree->SetRootNodeCount(1);
    Parent = Tree->FirstNode();
    // Expanding creates the three children, which the tests reach directly through FirstChild,
    // LastChild and NextSibling.
    Tree->ToggleExpansion(Parent);
    Log.Name = [this](PVxNode N) { return N == Parent ? std::string("P") : std::to_string(N->Index); };
    // Logging is hooked after the tree is built, so the log of a test starts empty. Neither the
    // proposed state nor the permission is touched here, so changes go through.
    Tree->OnChecking = [this](TBaseVxTree*, PVxNode N, TCheckState&, bool&) { Log.Add("checking", N); };
    Tree->OnChecked = [this](TBaseVxTree*, PVxNode N) { Log.Add("checked", N); };
  }
  // Set in SetUp and valid as long as the node lives; the tests on this fixture do not delete it.
  PVxNode Parent = nullptr;
};

TEST_F(CheckTest, CheckingTheParentChecksTheChildrenInOrder) {
  Tree->SetCheckState(Parent, chsChecked);
  // The parent's question comes first and its confirmation last, with a full checking and checked
  // pair for each child in between. When "checked P" arrives the children already have their new
  // state.
  EXPECT_EQ(Log.Joined(), "checking P, checking 0, checked 0, checking 1, checked 1, checking 2, checked 2, checked P");
  EXPECT_EQ(Parent->CheckState, chsChecked);
  for (PVxNode C = Parent->FirstChild; C; C = C->NextSibling) EXPECT_EQ(C->CheckState, chsChecked);
}

// The parent follows its children in the other direction too: two of three checked gives mixed,
// and checking the third again makes it checked.
TEST_F(CheckTest, UncheckingOneChildMakesTheParentMixed) {
  Tree->SetCheckState(Parent, chsChecked);
  Tree->SetCheckState(Parent->FirstChild, chsUnchecked);
  EXPECT_EQ(Parent->CheckState, chsMixed);
  Tree->SetCheckState(Parent->FirstChild, chsChecked);
  EXPECT_EQ(Parent->CheckState, chsChecked);
}

TEST_F(CheckTest, RefusedChangeKeepsTheState) {
  // Replaces the fixture's logging handler with one that refuses each change.
  Tree->OnChecking = [](TBaseVxTree*, PVxNode, TCheckState&, bool& Allowed) { Allowed = false; };
  Tree->SetCheckState(Parent->FirstChild, chsChecked);
  EXPECT_EQ(Parent->FirstChild->CheckState, chsUnchecked);
}

TEST_F(CheckTest, RadioButtonsUncheckTheirSiblingsSilently) {
  for (PVxNode C = Parent->FirstChild; C; C = C->NextSibling) Tree->SetCheckType(C, chtRadioButton);
  Tree->SetCheckState(Parent->FirstChild, chsChecked);
  // The first radio button logged its own events; only those of the second choice are compared.
  Log.Clear();
  Tree->SetCheckState(Parent->LastChild, chsChecked);
  // Node 0 loses its check as a side effect and fires no event for it. Code that tracks radio
  // buttons through OnChecked has to look at the siblings itself.
  EXPECT_EQ(Log.Joined(), "checking 2, checked 2");
  EXPECT_EQ(Parent->FirstChild->CheckState, chsUnchecked);
  EXPECT_EQ(Parent->LastChild->CheckState, chsChecked);
}

TEST_F(CheckTest, SpaceTogglesOnReleaseAndAnotherKeyCancels) {
  Tree->SetFocusedNode(Parent->FirstChild);
  Tree->SetFocus();
  pt::KeyDown(VK_SPACE);
  pt::PumpMessages();
  // Pressing only shows the pressed state. The new state is applied on release, which leaves room
  // to cancel.
  EXPECT_EQ(Parent->FirstChild->CheckState, chsUncheckedPressed);
  pt::KeyUp(VK_SPACE);
  pt::PumpMessages();
  EXPECT_EQ(Parent->FirstChild->CheckState, chsChecked);
  // Space, then an arrow key before the release: nothing changes.
  pt::KeyDown(VK_SPACE);
  pt::PumpMessages();
  // The arrow key takes the box out of its pressed state, so the Space release that follows has
  // nothing to apply and the box stays checked.
  pt::KeyPress(VK_DOWN);
  pt::KeyUp(VK_SPACE);
  pt::PumpMessages();
  EXPECT_EQ(Parent->FirstChild->CheckState, chsChecked);
}

TEST_F(CheckTest, ClickOnTheCheckImage) {
  // Row 1 is the first child (level 1): indentation 2 * Indent, then Margin.
  ClickRow(1, 2 * 18 + 4 + 3);
  EXPECT_EQ(Parent->FirstChild->CheckState, chsChecked);
  EXPECT_EQ(Parent->CheckState, chsMixed);
}

// A double click is two presses of the check image: the box is checked and unchecked
// again, each change applied on its release.
TEST_F(CheckTest, DoubleClickOnTheCheckImagePressesItTwice) {
  const TPoint P = Tree->ClientToScreen(TPoint{2 * 18 + 4 + 3, 18 + 9});
  // Both clicks hit the same point with no pause and no pumping in between, so they count as a
  // double click.
  pt::MouseClick(P.x, P.y);
  pt::MouseClick(P.x, P.y);
  pt::PumpMessages();
  EXPECT_EQ(Parent->FirstChild->CheckState, chsUnchecked);
  // Each toggle nests the parent's change inside the child's: the parent is asked and confirmed
  // before "checked 0". Two toggles give the same four entries twice, once towards checked and
  // once back.
  EXPECT_EQ(Log.Joined(), "checking 0, checking P, checked P, checked 0, checking 0, checking P, checked P, checked 0");
}

// ---------------------------------------------------------------------------------------
// Expanding and collapsing.

TEST_F(InputTest, ExpandingWithoutChildrenFiresOnlyExpanding) {
  // The node promises children but its handler then delivers none. The expansion is dropped after
  // OnExpanding, and the promise is withdrawn from the node's state.
  Tree->OnInitNode = [](TBaseVxTree*, PVxNode, PVxNode, TVxNodeInitStates& S) { S.Include(ivsHasChildren); };
  Tree->OnInitChildren = [](TBaseVxTree*, PVxNode, uint32_t& C) { C = 0; };
  Tree->OnExpanding = [&](TBaseVxTree*, PVxNode N, bool&) { Log.Add("expanding", N); };
  Tree->OnExpanded = [&](TBaseVxTree*, PVxNode N) { Log.Add("expanded", N); };
  Tree->SetRootNodeCount(1);
  Tree->ToggleExpansion(Tree->FirstNode());
  EXPECT_EQ(Log.Joined(), "expanding 0");
  EXPECT_FALSE(Tree->FirstNode()->Has(nsHasChildren));
  EXPECT_FALSE(Tree->FirstNode()->Has(nsExpanded));
}

TEST_F(InputTest, RefusedCollapseChangesNothing) {
  Fill(3);
  Tree->ToggleExpansion(Top(0));
  // Taken while the node is expanded, so these are the values a refused collapse has to leave
  // alone.
  const uint64_t Height = Top(0)->TotalHeight;
  const uint32_t Visible = Tree->GetVisibleCount();
  Tree->OnCollapsing = [](TBaseVxTree*, PVxNode, bool& Allowed) { Allowed = false; };
  Tree->ToggleExpansion(Top(0));
  EXPECT_TRUE(Top(0)->Has(nsExpanded));
  EXPECT_EQ(Top(0)->TotalHeight, Height);
  EXPECT_EQ(Tree->GetVisibleCount(), Visible);
}

TEST_F(InputTest, AutoFreeOnCollapseRecreatesChildren) {
  Fill(3);
  int ChildInits = 0, Frees = 0;
  // Takes the place of Fill's handler before anything is expanded, so the first creation of
  // children is counted as well.
  Tree->OnInitChildren = [&](TBaseVxTree*, PVxNode, uint32_t& C) {
    ++ChildInits;
    C = 3;
  };
  Tree->OnFreeNode = [&](TBaseVxTree*, PVxNode) { ++Frees; };
  Tree->GetTreeOptions()->SetAutoOptions(Tree->AutoOptions() + toAutoFreeOnCollapse);
  Tree->ToggleExpansion(Top(0));
  // Visits the three children through the tree's own navigation before the collapse; the count
  // below expects a free event for each of them.
  for (PVxNode C = Tree->FirstChildOf(Top(0)); C; C = Tree->NextSiblingOf(C)) {}
  Tree->ToggleExpansion(Top(0));
  EXPECT_EQ(Frees, 3);
  // The records are gone but the flag stays, so the node can be expanded again, and doing so asks
  // OnInitChildren a second time.
  EXPECT_TRUE(Top(0)->Has(nsHasChildren));
  EXPECT_EQ(Top(0)->ChildCount, 0u);
  Tree->ToggleExpansion(Top(0));
  EXPECT_EQ(ChildInits, 2);
}

TEST_F(InputTest, FullExpandCreatesEverythingAndFullCollapseUndoesIt) {
  Tree->OnInitNode = [](TBaseVxTree*, PVxNode, PVxNode N, TVxNodeInitStates& S) {
    // Levels 0 and 1 get children and level 2 does not: 3, then 12, then 48 nodes. Without this
    // limit FullExpand would create children without end.
    if (OwnerTreeOf(N)->NodeLevel(N) < 2) S.Include(ivsHasChildren);
  };
  Tree->OnInitChildren = [](TBaseVxTree*, PVxNode, uint32_t& C) { C = 4; };
  Tree->SetRootNodeCount(3);
  Tree->FullExpand();
  EXPECT_EQ(Tree->GetTotalCount(), 3u + 12 + 48);
  EXPECT_EQ(Tree->GetVisibleCount(), 63u);
  EXPECT_EQ(Tree->GetRangeY(), 63 * 18);
  Tree->FullCollapse();
  EXPECT_EQ(Tree->GetVisibleCount(), 3u);
  EXPECT_EQ(Tree->GetTotalCount(), 63u);  // collapsing keeps the records
}

TEST_F(InputTest, AutoScrollOnExpandShowsTheChildren) {
  Fill(40);
  // Scrolls down by 20 rows, which puts row 30 at y = 540 - 360 = 180. Its last child becomes row
  // 33, at y = 234 until the tree scrolls further.
  Tree->SetOffsetY(-18 * 20);
  PVxNode N = Top(30);  // even: has children; its last child lies below the window
  Tree->ToggleExpansion(N);
  const TRect R = Tree->GetDisplayRect(N->LastChild, NoColumn, false);
  EXPECT_LE(R.bottom, Tree->GetClientHeight());
  // Scrolling must not overshoot either: the last child has to be wholly inside the window, not
  // above it.
  EXPECT_GE(R.top, 0);
}

TEST_F(InputTest, AnimatedToggleEndsAndKeepsTheCounts) {
  Fill(4);
  Tree->GetTreeOptions()->SetAnimationOptions({toAnimatedToggle});
  Tree->SetAnimationDuration(30);
  Tree->ToggleExpansion(Top(0));
  EXPECT_TRUE(Top(0)->Has(nsExpanded));
  // The animation has finished by the time ToggleExpansion returns, so the counts can be read
  // right away.
  EXPECT_FALSE(Tree->HasState(tsAnimating));
  EXPECT_EQ(Tree->GetVisibleCount(), 7u);
  Tree->ToggleExpansion(Top(0));
  EXPECT_EQ(Tree->GetVisibleCount(), 4u);
}

// ---------------------------------------------------------------------------------------
// A node deleted inside the events of its own operation is not used afterwards (these
// tests matter under AddressSanitizer).

TEST_F(InputTest, NodeDeletedInItsOwnCollapsingAndExpandedEvents) {
  Fill(4);
  Tree->ToggleExpansion(Top(0));
  // The node is gone when OnCollapsed returns, so ToggleExpansion must not read it after the
  // event. The same holds for the OnExpanded and OnExpanding handlers below.
  Tree->OnCollapsed = [](TBaseVxTree* T, PVxNode N) { T->DeleteNode(N); };
  Tree->ToggleExpansion(Top(0));
  EXPECT_EQ(Tree->GetRootNodeCount(), 3u);
  Tree->OnExpanded = [](TBaseVxTree* T, PVxNode N) { T->DeleteNode(N); };
  Tree->ToggleExpansion(Top(1));  // index 1 now: an even node before
  EXPECT_EQ(Tree->GetRootNodeCount(), 2u);
  // The node deleted from OnExpanded had just added three visible rows. They leave with it, so
  // visible and top-level counts agree again.
  EXPECT_EQ(Tree->GetVisibleCount(), 2u);
  Tree->OnExpanding = [](TBaseVxTree* T, PVxNode N, bool&) { T->DeleteNode(N); };
  Tree->ToggleExpansion(Top(1));
  EXPECT_EQ(Tree->GetRootNodeCount(), 1u);
}

TEST_F(InputTest, NodeDeletedInTheChangeEventOfItsOwnDeletion) {
  Fill(4);
  // Selected before the handler is installed, so that selecting the node does not already delete
  // it.
  Tree->SetSelected(Top(2), true);
  PVxNode Victim = Top(2);
  // Deleting a selected node changes the selection, so this can run while the outer DeleteNode is
  // still at work on the same node. The inner call must not free it a second time.
  Tree->OnChange = [Victim](TBaseVxTree* T, PVxNode N) {
    if (N == Victim) T->DeleteNode(N);  // deleting it again from inside
  };
  int Frees = 0;
  Tree->OnFreeNode = [&](TBaseVxTree*, PVxNode) { ++Frees; };
  Tree->DeleteNode(Victim);
  EXPECT_EQ(Frees, 1);
  EXPECT_EQ(Tree->GetRootNodeCount(), 3u);
}

TEST_F(InputTest, ParentDeletedFromTheStructureChangeOfItsChildsDeletion) {
  Fill(2);
  Tree->ToggleExpansion(Top(0));
  PVxNode Parent = Top(0);
  Tree->OnStructureChange = [Parent](TBaseVxTree* T, PVxNode N, TChangeReason R) {
    if (N == Parent && R == crChildDeleted) {
      // Removed first, so that deleting the parent does not enter this handler again. Assigning
      // null may destroy the closure, so from here on only the parameters are used, not the
      // captured Parent.
      T->OnStructureChange = nullptr;
      T->DeleteNode(N);
    }
  };
  Tree->DeleteNode(Parent->FirstChild);
  EXPECT_EQ(Tree->GetRootNodeCount(), 1u);
  EXPECT_EQ(Tree->GetVisibleCount(), 1u);
}

TEST_F(InputTest, ParentDeletedWhileItsChildrenAreFreed) {
  Fill(2);
  Tree->ToggleExpansion(Top(0));
  for (PVxNode C = Tree->FirstChildOf(Top(0)); C; C = Tree->NextSiblingOf(C)) {}
  PVxNode Parent = Top(0);
  int Frees = 0;
  Tree->OnFreeNode = [&, Parent](TBaseVxTree* T, PVxNode N) {
    ++Frees;
    // The counter is raised before this test, so only the first freed child asks for the parent.
    // RemoveChildren then has to finish although the node it works on is being deleted, and each
    // node must still be freed exactly once.
    if (N->Parent == Parent && Frees == 1) T->DeleteNode(Parent);
  };
  Tree->RemoveChildren(Parent);
  EXPECT_EQ(Frees, 4);  // three children and the parent
  EXPECT_EQ(Tree->GetRootNodeCount(), 1u);
}

TEST_F(InputTest, NodeDeletedInItsOwnInitEvent) {
  Tree->OnInitNode = [](TBaseVxTree* T, PVxNode P, PVxNode N, TVxNodeInitStates& S) {
    if (!P && N->Index == 1) {
      S.Include(ivsHasChildren);
      // Asking to start expanded makes the tree request the child count during the node's own
      // initialisation, which is where the handler below deletes it.
      S.Include(ivsExpanded);
    }
  };
  bool Deleted = false;
  Tree->OnInitChildren = [&Deleted](TBaseVxTree* T, PVxNode N, uint32_t& C) {
    C = 2;
    // After the deletion the next node moves up to index 1 and can receive the same flags. The
    // guard keeps it from being deleted as well.
    if (!Deleted) {
      Deleted = true;
      T->DeleteNode(N);
    }
  };
  Tree->SetRootNodeCount(3);
  int Count = 0;
  // Walking the siblings runs over the place where the node was taken out, so a broken link or a
  // stale node would show here.
  for (PVxNode N = Tree->FirstNode(); N; N = Tree->NextSiblingOf(N)) ++Count;
  EXPECT_EQ(Count, 2);
  EXPECT_TRUE(Deleted);
}

TEST_F(InputTest, FocusedNodeDeletedFromFocusChanged) {
  Fill(3);
  Tree->SetFocusedNode(Top(1));
  Tree->OnFocusChanged = [](TBaseVxTree* T, PVxNode N, TColumnIndex) {
    // The check skips notifications without a node, such as one for the focus being lost through
    // this very deletion.
    if (N) T->DeleteNode(N);
  };
  Tree->SetFocusedNode(Top(2));
  EXPECT_EQ(Tree->GetFocusedNode(), nullptr);
  EXPECT_EQ(Tree->GetRootNodeCount(), 2u);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------------------
// Delayed change events (window timers 5 and 6).

TEST_F(InputTest, ChangeDelayCollectsSelectionChanges) {
  Fill(5);
  Tree->GetTreeOptions()->SetSelectionOptions({toMultiSelect});
  // With a delay set, OnChange waits for a timer instead of firing inside SetSelected. The delay
  // is in milliseconds.
  Tree->SetChangeDelay(100);
  std::vector<uint32_t> Changes;
  // 99 stands for a null node; no index in this tree reaches it.
  Tree->OnChange = [&](TBaseVxTree*, PVxNode N) { Changes.push_back(N ? N->Index : 99); };
  Tree->SetSelected(Top(0), true);
  Tree->SetSelected(Top(1), true);
  Tree->SetSelected(Top(3), true);
  EXPECT_TRUE(Changes.empty());
  EXPECT_TRUE(Tree->HasState(tsChangeEventPending));
  pt::AdvanceClock(150);
  pt::PumpMessages();
  // Three changes end in one event, and it names the node changed last.
  EXPECT_EQ(Changes, std::vector<uint32_t>{3});
  EXPECT_FALSE(Tree->HasState(tsChangeEventPending));
}

TEST_F(InputTest, DelayedStructureChangesAccumulateAndNeverNameAFreedNode) {
  Fill(4);
  Tree->SetChangeDelay(100);
  // The pointers are kept for comparison only, since a recorded node may no longer exist.
  std::vector<std::pair<PVxNode, TChangeReason>> Changes;
  Tree->OnStructureChange = [&](TBaseVxTree*, PVxNode N, TChangeReason R) { Changes.emplace_back(N, R); };
  PVxNode Parent = Top(0);
  // Creates the children, so that FirstChild below is not null.
  Tree->ToggleExpansion(Parent);
  Tree->AppendChild(Parent->FirstChild);  // a change recorded for the first child ...
  Tree->DeleteNode(Parent->FirstChild);   // ... which is deleted before the delay ends
  pt::AdvanceClock(150);
  pt::PumpMessages();
  ASSERT_EQ(Changes.size(), 1u);
  EXPECT_EQ(Changes[0].second, crAccumulated);
  EXPECT_EQ(Changes[0].first, Parent);  // the nearest surviving node, not the freed one
}

}  // namespace

namespace {

TEST_F(InputTest, DraggingASelectionRectangleSelectsTheRowsItCrosses) {
  Fill(5);
  Tree->GetTreeOptions()->SetSelectionOptions({toMultiSelect});
  const TPoint Start = Tree->ClientToScreen(TPoint{100, 150});  // below the last row
  const TPoint End = Tree->ClientToScreen(TPoint{40, 20});      // inside row 1's text
  // The press only arms the rectangle. It becomes active once the mouse has moved, which is why
  // the pending and the active state are checked separately.
  pt::MouseDown(Start.x, Start.y);
  pt::PumpMessages();
  EXPECT_TRUE(Tree->HasState(tsRubberBandPending));
  // An intermediate point, so the drag arrives in two moves, as a real one would come in several.
  pt::MouseMove((Start.x + End.x) / 2, (Start.y + End.y) / 2);
  pt::MouseMove(End.x, End.y);
  pt::PumpMessages();
  EXPECT_TRUE(Tree->HasState(tsRubberBandActive));
  pt::MouseUp(End.x, End.y);
  pt::PumpMessages();
  EXPECT_FALSE(Tree->IsRubberBandSelecting());
  // The rectangle spans y 20 to 150. Row 1 covers 18 to 35 and is touched, row 0 ends at 17 and is
  // not.
  EXPECT_EQ(Selected(), "0:1 0:2 0:3 0:4");
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The selection rectangle.

namespace {

// Splits a drag into press, move and release, each in client coordinates and each pumped at once,
// so a test can look at states and pixels while the button is still down. Each Press needs its
// Release, or the next step would start with the button held.
class RubberBandTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    Fill(5);  // rows 0..89; a node's text runs from x 22 to 72
  }
  void Press(int X, int Y) {
    const TPoint P = Tree->ClientToScreen(TPoint{X, Y});
    pt::MouseDown(P.x, P.y);
    pt::PumpMessages();
  }
  // Coordinates may be negative or lie beyond the client area, which is how a drag out of the tree
  // is played.
  void MoveTo(int X, int Y) {
    const TPoint P = Tree->ClientToScreen(TPoint{X, Y});
    pt::MouseMove(P.x, P.y);
    pt::PumpMessages();
  }
  void Release(int X, int Y) {
    const TPoint P = Tree->ClientToScreen(TPoint{X, Y});
    pt::MouseUp(P.x, P.y);
    pt::PumpMessages();
  }
  // The tests compare the result as 0xRRGGBB, so blue is 0x0000FF.
  uint32_t Pixel(int X, int Y) { return pt::WindowPixel(Tree->GetHandle(), X, Y); }
  uint32_t Rgb(TColor C) {
    const COLORREF R = ColorToRGB(C);
    return (GetRValue(R) << 16) | (GetGValue(R) << 8) | GetBValue(R);
  }
};

TEST_F(RubberBandTest, PressArmsTheRectangleOnlyBesideALabel) {
  struct Case {
    const char* Name;
    TVxSelectionOptions Options;
    int X;
    bool Armed;
    // A function rather than a node, because the expected node belongs to the running fixture and
    // is looked up when the case is checked. Lambdas without captures convert to this pointer
    // type.
    PVxNode (*Focus)(RubberBandTest*);
  };
  auto None = [](RubberBandTest*) -> PVxNode { return nullptr; };
  auto Row1 = [](RubberBandTest* T) -> PVxNode { return T->Top(1); };
  const Case Cases[] = {
      {"BesideTheLabel", {toMultiSelect}, 200, true, None},
      {"OnTheLabel", {toMultiSelect}, 40, false, Row1},
      {"DrawSelectionDisabled", {toMultiSelect, toDisableDrawSelection}, 200, false, None},
      {"SingleSelection", {}, 200, false, None},
      {"FullRowCellArmsAndFocuses", {toMultiSelect, toFullRowSelect}, 200, true, Row1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Tree->GetTreeOptions()->SetSelectionOptions(C.Options);
    Tree->SetFocusedNode(nullptr);
    Tree->ClearSelection();
    Press(C.X, 27);
    EXPECT_EQ(Tree->HasState(tsRubberBandPending), C.Armed);
    EXPECT_EQ(Tree->GetFocusedNode(), C.Focus(this));
    // Focus and selection go together: a press that focuses row 1 also selects it, and one that
    // only arms the rectangle leaves both empty.
    EXPECT_EQ(Selected(), C.Focus(this) ? "0:1" : "");
    Release(C.X, 27);
    EXPECT_FALSE(Tree->IsRubberBandSelecting());
  }
}

TEST_F(RubberBandTest, RectangleIsDrawnWhileDraggedAndGoneAfterTheRelease) {
  Tree->GetTreeOptions()->SetSelectionOptions({toMultiSelect});
  // White, red and blue are set explicitly, so the pixel checks do not depend on the system's
  // colours.
  Tree->SetColor(clWhite);
  Tree->GetColors()->SetIndexedColor(TVxColors::SelectionRectangleBlendColorIndex, clRed);
  Tree->GetColors()->SetIndexedColor(TVxColors::SelectionRectangleBorderColorIndex, clBlue);
  Tree->SetDrawSelectionMode(smBlendedRectangle);
  Press(250, 150);
  MoveTo(200, 120);
  MoveTo(150, 60);
  ASSERT_TRUE(Tree->HasState(tsRubberBandActive));
  // The border on the rectangle's edges, the inside tinted towards the blend colour,
  // both below the last row and over a row.
  EXPECT_EQ(Pixel(150, 130), 0x0000FFu);
  EXPECT_EQ(Pixel(200, 60), 0x0000FFu);
  // One point below the rows and one beside the label of row 3. Equal colours show that the blend
  // covers both alike.
  const uint32_t Inside = Pixel(200, 120), OverRow = Pixel(200, 70);
  EXPECT_EQ(Inside, OverRow);
  // Red blended over white keeps the red channel full and lowers the blue one, so the inside is
  // recognised without fixing the exact blend strength.
  EXPECT_EQ(Inside >> 16, 0xFFu);
  EXPECT_LT(Inside & 0xFF, 0xC0u);
  EXPECT_EQ(Pixel(120, 120), 0xFFFFFFu);  // outside
  Release(150, 60);
  // The release has to repaint the area, both the inside and the border, back to the plain
  // background.
  EXPECT_EQ(Pixel(200, 120), 0xFFFFFFu);
  EXPECT_EQ(Pixel(150, 130), 0xFFFFFFu);

  // The dotted frame of the default mode: about every other pixel of the top edge.
  Tree->SetDrawSelectionMode(smDottedRectangle);
  Press(280, 170);  // away from the last press: not a double click
  MoveTo(150, 100);
  int Dots = 0;
  // Eighty pixels are sampled, so alternating dots give about 40. The margin of 5 allows for
  // either phase of the pattern.
  for (int X = 160; X < 240; ++X) Dots += Pixel(X, 100) != 0xFFFFFFu;
  EXPECT_GE(Dots, 35);
  EXPECT_LE(Dots, 45);
  // The dotted mode draws only the frame and leaves the inside untinted.
  EXPECT_EQ(Pixel(200, 120), 0xFFFFFFu);
  Release(150, 100);
}

TEST_F(RubberBandTest, RectangleEndStaysInsideTheTree) {
  Tree->GetTreeOptions()->SetSelectionOptions({toMultiSelect});
  Tree->GetTreeOptions()->SetAutoOptions({});
  Tree->SetColor(clWhite);
  Tree->GetColors()->SetIndexedColor(TVxColors::SelectionRectangleBorderColorIndex, clBlue);
  Tree->SetDrawSelectionMode(smBlendedRectangle);
  Press(150, 150);
  MoveTo(100, 100);
  // The target lies outside at the upper left. The end of the rectangle is held at 0,0, so its
  // edges remain visible.
  MoveTo(-40, -30);
  EXPECT_EQ(Pixel(0, 120), 0x0000FFu);  // the left edge at the tree's left
  EXPECT_EQ(Pixel(100, 0), 0x0000FFu);  // the top edge at its top
  EXPECT_EQ(Selected(), "0:0 0:1 0:2 0:3 0:4");
  Release(-40, -30);
}

TEST_F(RubberBandTest, ContentIsFoundByTheMainColumnsAlignmentAndDirection) {
  struct Case {
    const char* Name;
    TAlignment Alignment;
    TBiDiMode BiDi;
    int Left, Right;  // the rectangle's horizontal extent
    const char* Expected;
  };
  // Each drag runs from y 150 up to 40, which touches rows 2 to 4, so a hit always gives the same
  // three. Only the horizontal part decides: left-aligned text ends at x 72, so 60 to 100 overlaps
  // it and 240 to 290 does not.
  const Case Cases[] = {
      {"LeftMissesTheRight", taLeftJustify, bdLeftToRight, 240, 290, ""},
      {"LeftHitsTheLeft", taLeftJustify, bdLeftToRight, 60, 100, "0:2 0:3 0:4"},
      {"RightHitsTheRight", taRightJustify, bdLeftToRight, 260, 290, "0:2 0:3 0:4"},
      {"RightMissesTheLeft", taRightJustify, bdLeftToRight, 60, 100, ""},
      {"CentreHitsTheMiddle", taCenter, bdLeftToRight, 150, 170, "0:2 0:3 0:4"},
      {"RightToLeftStartsAtTheRight", taLeftJustify, bdRightToLeft, 240, 260, "0:2 0:3 0:4"},
      {"RightToLeftMissesTheLeft", taLeftJustify, bdRightToLeft, 60, 100, ""},
  };
  Tree->GetTreeOptions()->SetSelectionOptions({toMultiSelect});
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Tree->SetAlignment(C.Alignment);
    Tree->SetBiDiModeOverride(C.BiDi);
    // Without this a case that expects no hit would still see the rows of the case before.
    Tree->ClearSelection();
    Press(C.Left, 150);
    MoveTo(C.Left + 10, 100);
    MoveTo(C.Right, 40);
    Release(C.Right, 40);
    EXPECT_EQ(Selected(), C.Expected);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Wheel panning.

namespace {

TEST_F(RubberBandTest, MiddleClickShowsThePanningMarkerAndCursorsPointTheWay) {
  // One hundred rows make 1800 pixels, far more than the window shows, so there is something to
  // pan.
  Tree->SetRootNodeCount(100);  // scrolls vertically only
  Tree->GetTreeOptions()->SetMiscOptions(Tree->GetTreeOptions()->GetMiscOptions() + TVxMiscOptions{toWheelPanning});
  const TPoint P = Tree->ClientToScreen(TPoint{100, 100});
  pt::MouseClick(P.x, P.y, 2);
  pt::PumpMessages();
  // Released without a move: panning goes on until the next press.
  ASSERT_TRUE(Tree->HasState(tsPanningUnmoved));
  HWND Marker = FindWindow("VxPanningWindow", nullptr);
  ASSERT_NE(Marker, nullptr);
  EXPECT_EQ(Marker, Tree->GetPanningWindow());
  RECT R;
  GetWindowRect(Marker, &R);
  // The marker is 32 pixels square and centred on the point that was clicked.
  EXPECT_EQ(R.left, P.x - 16);
  EXPECT_EQ(R.top, P.y - 16);
  EXPECT_EQ(R.right - R.left, 32);
  EXPECT_EQ(R.bottom - R.top, 32);
  // The picture for a tree that scrolls up and down: arrows north and south, none east;
  // the fuchsia corners are outside the window's region.
  EXPECT_EQ(pt::WindowPixel(Marker, 16, 5), 0x000000u);
  EXPECT_EQ(pt::WindowPixel(Marker, 16, 27), 0x000000u);
  EXPECT_EQ(pt::WindowPixel(Marker, 27, 16), 0xFFFFFFu);
  // GetWindowRgn copies into a region that must already exist, so an empty one is created first.
  // The copy belongs to the test and is deleted below.
  HRGN Region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(Marker, Region), ERROR);
  EXPECT_FALSE(PtInRegion(Region, 0, 0));
  EXPECT_TRUE(PtInRegion(Region, 16, 16));
  DeleteObject(Region);
  struct Step {
    int DX, DY;
    const char* Cursor;
  };
  // Offsets count from the click that began panning. Three pixels still show the neutral cursor,
  // 40 down points south, and 30 right with 40 up points north, because a tree without horizontal
  // scrolling ignores the sideways part.
  for (const Step& S : {Step{0, 3, "VX_MOVENS"}, Step{0, 40, "VX_MOVES"}, Step{30, -40, "VX_MOVEN"}}) {
    SCOPED_TRACE(S.Cursor);
    pt::MouseMove(P.x + S.DX, P.y + S.DY);
    pt::PumpMessages();
    EXPECT_EQ(::GetCursor(), PanningCursor(S.Cursor));
  }
  // If both names gave the same cursor, the comparisons in the loop would prove nothing.
  EXPECT_NE(PanningCursor("VX_MOVES"), PanningCursor("VX_MOVEN"));
  // A left press ends panning and does nothing else.
  Tree->SetFocusedNode(nullptr);
  pt::MouseClick(P.x, P.y);
  pt::PumpMessages();
  EXPECT_FALSE(Tree->HasState(tsPanning) || Tree->HasState(tsPanningUnmoved));
  EXPECT_EQ(FindWindow("VxPanningWindow", nullptr), nullptr);
  EXPECT_EQ(Tree->GetFocusedNode(), nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Hot node and column clicks.

namespace {

TEST_F(RubberBandTest, HotNodeOnlyOverALabelUnlessFullRowSelect) {
  struct Case {
    const char* Name;
    TVxSelectionOptions Options;
    int X;
    bool Hot;
  };
  const Case Cases[] = {
      {"OverTheLabel", {}, 40, true},
      {"BesideTheLabel", {}, 200, false},
      {"BesideWithFullRowSelect", {toFullRowSelect}, 200, true},
  };
  std::vector<std::string> Changes;
  Tree->OnHotChange = [&](TBaseVxTree*, PVxNode Old, PVxNode New) {
    Changes.push_back((Old ? std::to_string(Old->Index) : "nil") + ">" + (New ? std::to_string(New->Index) : "nil"));
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Tree->GetTreeOptions()->SetSelectionOptions(C.Options);
    MoveTo(C.X, 45);  // row 2
    EXPECT_EQ(Tree->GetHotNode(), C.Hot ? Top(2) : nullptr);
    // Leaving the rows after each case resets the hot node, so the next case starts from none.
    MoveTo(290, 190);  // below the rows: nothing is hot
    EXPECT_EQ(Tree->GetHotNode(), nullptr);
  }
  // Two of the three cases make row 2 hot, and each adds one entry for entering and one for
  // leaving. The case beside the label adds nothing.
  EXPECT_EQ(Changes, (std::vector<std::string>{"nil>2", "2>nil", "nil>2", "2>nil"}));
}

TEST_F(RubberBandTest, ColumnClicksInTheBodyNeedPressAndReleaseInOneColumn) {
  // Column 0 covers x 0 to 149 and column 1 x 150 to 299, so 40 and 100 fall in the first and 200
  // in the second.
  for (int I = 0; I < 2; ++I) Tree->GetHeader()->GetColumns()->AddColumn()->SetWidth(150);
  std::vector<std::string> Clicks;
  Tree->OnColumnClick = [&](TBaseVxTree*, TColumnIndex C, TShiftState) {
    Clicks.push_back("click " + std::to_string(C));
  };
  Tree->OnColumnDblClick = [&](TBaseVxTree*, TColumnIndex C, TShiftState) {
    Clicks.push_back("double " + std::to_string(C));
  };
  // With the clock stopped, the time between clicks is just what AdvanceClock adds. A full second
  // keeps separate clicks from pairing up, while the last two have no gap and form a double click.
  pt::FreezeClock(true);
  Press(200, 27);
  Release(200, 27);
  pt::AdvanceClock(1000);
  Press(100, 27);
  Release(200, 27);  // pressed in column 0, released in column 1
  pt::AdvanceClock(1000);
  const TPoint P = Tree->ClientToScreen(TPoint{40, 27});
  pt::MouseClick(P.x, P.y);
  pt::MouseClick(P.x, P.y);
  pt::PumpMessages();
  // Set running again only after the last clicks have been handled, so that later tests get a
  // moving clock.
  pt::FreezeClock(false);
  // The press in column 0 released in column 1 leaves no entry. In the double click the second
  // press reports "double 0", and its release still reports a click of its own.
  EXPECT_EQ(Clicks, (std::vector<std::string>{"click 1", "click 0", "double 0", "click 0"}));
}

}  // namespace
