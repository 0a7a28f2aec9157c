// Keys of the tree list on the headless display: the arrow, page, Home and End keys in both
// row-select modes with their selection and anchor, Ctrl moves and Space, Left and Right in
// the tree, "+", "-", "*", the automatic search and copying the selection.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "classlib/Clipbrd.h"
#include "classlib/ControlsTestUtil.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"
#include "treelist/kdTL_TestUtil.h"
#include "treelist/kdTL_ViewTestUtil.h"

using namespace klv::classlib::testutil;
using namespace klv::treelist::test;
using kdtl_test::Name;

namespace {

// Sends synthetic key presses to a tree list on a shown form and compares the focused node,
// selection, anchor, column, search text or clipboard with what is expected. A test builds its
// list with Make, fills it with nodes, and usually calls Start to bring focus, selection and
// anchor to a known state before the first key. Keys then turns a written sequence into key events
// and pumps messages after each token, so the checks see the finished result. The list lives on
// Form, so tests that loop over cases reset Form at the end of a pass and build a new list in the
// next.
class TreeListKeyboardTest : public ControlTest {
 protected:
  // The form is 20 pixels larger than the list each way. Border and scroll bars are switched off
  // so that neither takes room from the client area, which keeps the number of rows on a page
  // predictable. Assigning Form replaces the previous form, so a list from an earlier call must no
  // longer be used.
  TkdTreeList* Make(int W = 200, int H = 150) {
    Form = PlainForm(W + 20, H + 20);
    TkdTreeList* T = AppTree(Form.get(), 0, 0, W, H);
    T->SetBorderStyle(bsNone);
    T->SetScrollBars(ssNone);
    return T;
  }
  // Needs a non-null node that is already in the list. The anchor is cleared after the focus and
  // selection calls, so whatever those did to it, a case starts with one selected node and no
  // anchor.
  void Start(TkdTreeList* T, TkdTreeListNode* Focused) {
    Form->Show();
    T->SetFocus();
    Pump();
    Focused->SetFocused(true);
    T->ClearSelection();
    Focused->SetSelected(true);
    T->SetSelectionAnchor(nullptr);
    Pump();
  }
  // Holds the form of the current case. As a fixture member it outlives the local variables of a
  // test body.
  TOwned<TForm> Form;
};

// Presses keys written as "Down", "S+Down" (Shift), "C+Space" (Ctrl), "CS+End".
void Keys(const std::string& Sequence) {
  // Names are case sensitive and must be listed here, because the lookup below uses at(), which
  // throws on an unknown name instead of pressing a wrong key.
  static const std::map<std::string, UINT> Codes = {
      {"Down", VK_DOWN},  {"Up", VK_UP},        {"Left", VK_LEFT},  {"Right", VK_RIGHT}, {"Home", VK_HOME},
      {"End", VK_END},    {"PgUp", VK_PRIOR},   {"PgDn", VK_NEXT},  {"Space", VK_SPACE}, {"Tab", VK_TAB},
      {"Esc", VK_ESCAPE}, {"Enter", VK_RETURN}, {"Ins", VK_INSERT}, {"Back", VK_BACK},   {"Del", VK_DELETE}};
  std::istringstream In(Sequence);
  std::string Token;
  while (In >> Token) {
    std::string Mods;
    // Splits at the first plus: "CS+End" gives the modifiers "CS" and the key "End", while "Down"
    // has no plus and leaves Mods empty. The plus key itself therefore cannot be written in a
    // sequence and has to go through TypeText.
    if (const size_t Plus = Token.find('+'); Plus != std::string::npos) {
      Mods = Token.substr(0, Plus);
      Token = Token.substr(Plus + 1);
    }
    const bool Shift = Mods.find('S') != std::string::npos, Ctrl = Mods.find('C') != std::string::npos;
    // Modifiers go down before the key and come up after it in reverse order, so the list sees
    // them held during the press and none stays down for the next token.
    if (Shift) pt::KeyDown(VK_SHIFT);
    if (Ctrl) pt::KeyDown(VK_CONTROL);
    pt::KeyPress(Codes.at(Token));
    if (Ctrl) pt::KeyUp(VK_CONTROL);
    if (Shift) pt::KeyUp(VK_SHIFT);
    // Lets the list finish with this key before the next one is sent; "S+Down S+Down" depends on
    // the first step having moved the focus.
    Pump();
  }
}

// a (a1, a2), b (b1), c, d: the outline of every arrow-key case.
const std::vector<std::string> kOutline = {"a", " a1", " a2", "b", " b1", "c", "d"};

// One row of the key table: the state to start from, the keys to press and the expected outcome.
// From and Focused are node names out of kOutline.
struct TKeyCase {
  const char* Name;
  bool RowSelect;
  bool ExpandA;
  const char* From;
  const char* Keys;
  const char* Focused;
  // Names separated by blanks in tree order, not in the order of selection: Shift+Up twice from c
  // still reads "a b c".
  const char* Selected;
  const char* Anchor;  // "-" for none, "*" when not checked
};

TEST_F(TreeListKeyboardTest, ArrowPageHomeEndKeysInBothRowSelectModes) {
  // The anchor decides what Shift selects: from a, two Shift+Down reach c with "a b c", and
  // Shift+Up then shrinks the range to "a b" while the anchor stays on a. Ctrl+Down moves the
  // focus alone, and Ctrl+Space toggles the node there and makes it the anchor. Left on a
  // collapsed or childless node goes to the row above, so a2 leads to a1 and not to its parent a.
  const TKeyCase Cases[] = {
      {"Down moves and selects", true, false, "a", "Down", "b", "b", "-"},
      {"Up on the first node stays", true, false, "a", "Up", "a", "a", "-"},
      {"Up moves and selects", true, false, "c", "Up", "b", "b", "-"},
      {"Shift+Down twice selects a range", true, false, "a", "S+Down S+Down", "c", "a b c", "a"},
      {"Shift back towards the anchor", true, false, "a", "S+Down S+Down S+Up", "b", "a b", "a"},
      {"Shift+Up from below the anchor", true, false, "c", "S+Up S+Up", "a", "a b c", "c"},
      {"a plain step ends the range", true, false, "a", "S+Down S+Down Down", "d", "d", "-"},
      {"Ctrl+Down leaves the selection", true, false, "a", "C+Down C+Down", "c", "a", "*"},
      {"Ctrl+Space toggles the focused node", true, false, "a", "C+Down C+Space", "b", "a b", "b"},
      {"Ctrl+Space twice", true, false, "a", "C+Down C+Space C+Space", "b", "a", "b"},
      {"Ctrl+End focuses the last node", true, false, "a", "C+End", "d", "a", "*"},
      {"Ctrl+Shift+End extends as Shift+End", true, false, "a", "CS+End", "d", "a b c d", "a"},
      {"End", true, false, "a", "End", "d", "d", "-"},
      {"Home", true, false, "d", "Home", "a", "a", "-"},
      {"Shift+End selects to the last", true, false, "b", "S+End", "d", "b c d", "b"},
      {"Shift+Home selects to the first", true, false, "c", "S+Home", "a", "a b c", "c"},
      {"Left collapses an expanded node", true, true, "a", "Left", "a", "a", "*"},
      {"Left on a collapsed first child", true, true, "a1", "Left", "a", "a", "*"},
      {"Left on a collapsed second child", true, true, "a2", "Left", "a1", "a1", "*"},
      {"Left on a root", true, false, "b", "Left", "a", "a", "*"},
      {"Right expands a collapsed parent", true, false, "a", "Right", "a", "a", "*"},
      {"Right enters an expanded parent", true, true, "a", "Right", "a1", "a1", "*"},
      {"Right on a leaf moves down", true, true, "a2", "Right", "b", "b", "*"},
      {"Tab moves down with row select", true, false, "a", "Tab", "b", "b", "*"},
      {"Esc clears the selection but the focused", true, false, "a", "S+Down Esc", "b", "b", "*"},
      {"Down without row select", false, false, "a", "Down", "b", "b", "-"},
      {"Shift+Down without row select", false, false, "a", "S+Down", "b", "a b", "a"},
      {"Left without row select stays in the row", false, true, "a1", "Left", "a1", "a1", "*"},
      {"Right without row select stays in the row", false, false, "a", "Right", "a", "a", "*"},
      {"End without row select keeps the node", false, false, "a", "End", "a", "a", "*"},
      {"Shift+End without row select", false, false, "b", "S+End", "d", "b c d", "b"},
      {"Ctrl+Down without row select", false, false, "a", "C+Down", "b", "a", "*"},
  };
  // Each case gets its own form and list, so expansion, options and selection cannot leak from one
  // row of the table into the next.
  for (const TKeyCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TkdTreeList* T = Make();
    const auto Nodes = kdtl_test::Build(*T, kOutline);
    T->SetOptions(T->GetOptions() + TkdTreeListOptions{aoTabs});
    // The option is only added here; cases without row select rely on the list from Make starting
    // without it.
    if (C.RowSelect) T->SetOptions(T->GetOptions() + TkdTreeListOptions{aoRowSelect});
    // The node at index 0 is a. It has to be open before Start, since cases that begin on a1 or a2
    // need those rows visible.
    if (C.ExpandA) Nodes[0]->SetExpanded(true);
    TkdTreeListNode* From = nullptr;
    // Looks the start node up by name. A name missing from kOutline would leave From null, and
    // Start dereferences it.
    for (TkdTreeListNode* N : Nodes)
      if (Name(N) == C.From) From = N;
    Start(T, From);
    Keys(C.Keys);
    EXPECT_EQ(Name(T->GetFocusedNode()), C.Focused);
    EXPECT_EQ(kdtl_test::SelectedNames(*T), C.Selected);
    // Name yields "-" for a missing node, so the same comparison covers both a named anchor and
    // none.
    if (std::string(C.Anchor) != "*") EXPECT_EQ(Name(T->GetSelectionAnchor()), C.Anchor);
    // In these two cases the focus stays on a, so the expansion state is what shows that the key
    // did anything.
    if (std::string(C.Name) == "Left collapses an expanded node") EXPECT_FALSE(Nodes[0]->GetExpanded());
    if (std::string(C.Name) == "Right expands a collapsed parent") EXPECT_TRUE(Nodes[0]->GetExpanded());
    Form.reset();
  }
}

// Columns: Left and Right move the focused column without row select, and pass into the
// neighbouring rows with aoHorzThrough.
TEST_F(TreeListKeyboardTest, ColumnKeysWithoutRowSelect) {
  // From is a single letter because its distance from 'a' is used as the item index. Columns count
  // from 0, and with two of them the last is 1: Right from b in column 1 with HorzThrough ends on
  // c in column 0.
  struct Case {
    const char* Name;
    bool HorzThrough;
    const char* From;
    int32_t FromColumn;
    const char* Keys;
    const char* Focused;
    int32_t Column;
  } Cases[] = {
      {"Right", false, "b", 0, "Right", "b", 1},
      {"Right at the last column stays", false, "b", 1, "Right", "b", 1},
      {"Right at the last column passes on", true, "b", 1, "Right", "c", 0},
      {"Left at the first column passes back", true, "b", 0, "Left", "a", 1},
      {"Ctrl+Right the last column", false, "b", 0, "C+Right", "b", 1},
      {"Home the first column", false, "b", 1, "Home", "b", 0},
      {"Tab past the last column with aoTabThrough", false, "b", 1, "Tab", "c", 0},
      {"Shift+Tab", false, "b", 1, "S+Tab", "b", 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TkdTreeList* T = Make();
    T->CreateColumn();
    Fill(T, {"a", "b", "c"}, 0);
    T->SetOptions(T->GetOptions() + TkdTreeListOptions{aoTabs});
    if (C.HorzThrough) T->SetOptionsEx(T->GetOptionsEx() + TkdTreeListOptionsEx{aoHorzThrough});
    TkdTreeListNode* From = T->Items(C.From[0] - 'a');
    Start(T, From);
    // Set after Start, so that nothing Start does to the focus can change the starting column.
    T->SetFocusedColumn(C.FromColumn);
    Keys(C.Keys);
    EXPECT_EQ(Name(T->GetFocusedNode()), C.Focused);
    EXPECT_EQ(T->GetFocusedColumn(), C.Column);
    Form.reset();
  }
}

// 40 rows, a page of them on screen: the first PgDn goes to the page's last row, the next
// a page less one row on.
TEST_F(TreeListKeyboardTest, PageMoves) {
  TkdTreeList* T = Make(200, 150);
  T->BeginUpdate();
  for (int I = 0; I < 40; ++I) T->Add()->SetString(0, "n" + std::to_string(I));
  T->EndUpdate();
  // Sizes the client area in rows rather than pixels, so the test does not depend on the height of
  // the font.
  T->SetClientHeight(8 * T->GetDefaultRowHeight());
  Start(T, T->Items(0));
  // The expected positions are computed from the page size the list reports. With R = 8 the first
  // PgDn lands on row 7 and the second on 14, because one row of the old page stays in view.
  const int32_t R = T->GetPageRowCount();
  ASSERT_GE(R, 8);
  Keys("PgDn");
  EXPECT_EQ(T->GetFocusedAbsoluteIndex(), R - 1);
  Keys("PgDn");
  EXPECT_EQ(T->GetFocusedAbsoluteIndex(), 2 * (R - 1));
  EXPECT_EQ(kdtl_test::SelectedNames(*T), "n" + std::to_string(2 * (R - 1)));
  Keys("PgUp");
  EXPECT_EQ(T->GetFocusedAbsoluteIndex(), T->GetTopIndex());
  // Kept before the next keys scroll the list. With R = 8 and Top = 7, Shift+PgDn goes to row 14
  // and selects the 8 rows 7 to 14; Ctrl+PgDn then goes to 21 and leaves those 8 selected.
  const int32_t Top = T->GetTopIndex();
  Keys("S+PgDn");
  EXPECT_EQ(T->GetFocusedAbsoluteIndex(), Top + R - 1);
  EXPECT_EQ(T->GetSelectedCount(), R);
  Keys("C+PgDn");
  EXPECT_EQ(T->GetFocusedAbsoluteIndex(), Top + 2 * (R - 1));
  EXPECT_EQ(T->GetSelectedCount(), R);
  // Starts from the last row, where PgDn has nowhere to go and must keep index 39.
  Keys("C+End PgDn");
  EXPECT_EQ(T->GetFocusedAbsoluteIndex(), 39);
}

// "+", "-" and "*" on the focused node; "*" opens the whole branch inside one update.
TEST_F(TreeListKeyboardTest, PlusMinusAndStar) {
  TkdTreeList* T = Make();
  const auto Nodes = kdtl_test::Build(*T, {"a", " a1", "  x", " a2", "  y", "b"});
  // Records for each expansion whether the list was inside an update at that moment.
  std::vector<bool> UpdatingAtExpand;
  T->OnExpanded = [&](TObject*, TkdTreeListNode*) { UpdatingAtExpand.push_back(T->IsUpdating()); };
  Start(T, Nodes[0]);
  pt::TypeText("+");
  Pump();
  EXPECT_TRUE(Nodes[0]->GetExpanded());
  // "+" opens one level: a1 has a child of its own and must stay closed.
  EXPECT_FALSE(Nodes[1]->GetExpanded());
  pt::TypeText("-");
  Pump();
  EXPECT_FALSE(Nodes[0]->GetExpanded());
  // Drops the entry left by "+", so that the count below covers "*" alone.
  UpdatingAtExpand.clear();
  pt::TypeText("*");
  Pump();
  EXPECT_TRUE(Nodes[0]->GetExpanded() && Nodes[1]->GetExpanded() && Nodes[3]->GetExpanded());
  // Three nodes in the branch have children, namely a, a1 and a2; x and y are leaves and raise no
  // event.
  ASSERT_EQ(UpdatingAtExpand.size(), 3u);
  for (bool U : UpdatingAtExpand) EXPECT_TRUE(U);
  EXPECT_EQ(Name(T->GetFocusedNode()), "a");
  EXPECT_FALSE(T->IsSearching() && !T->GetSearchText().empty());
}

// Typing searches the first column from the focused node on, without regard to case.
TEST_F(TreeListKeyboardTest, AutomaticSearch) {
  TkdTreeList* T = Make();
  // The order of the matches is what is tested, so the rows must stay as they are filled in.
  T->SetOptions(T->GetOptions() - TkdTreeListOptions{aoAutoSort});
  Fill(T, {"xa", "Abc", "abd", "b", "ABe"}, 0);
  Start(T, T->Items(0));
  pt::TypeText("ab");
  Pump();
  EXPECT_TRUE(T->IsSearching());
  EXPECT_EQ(T->GetSearchText(), "ab");
  EXPECT_EQ(Name(T->GetFocusedNode()), "Abc");
  EXPECT_EQ(kdtl_test::SelectedNames(*T), "Abc");
  pt::TypeText("z");  // leads nowhere: dropped
  Pump();
  EXPECT_EQ(T->GetSearchText(), "ab");
  EXPECT_EQ(Name(T->GetFocusedNode()), "Abc");
  // Ctrl+Enter goes to the next match and Shift+Enter to the previous one. The matches of "ab" are
  // rows 1, 2 and 4; "b" in row 3 is passed over.
  Keys("C+Enter");
  EXPECT_EQ(Name(T->GetFocusedNode()), "abd");
  Keys("C+Enter");
  EXPECT_EQ(Name(T->GetFocusedNode()), "ABe");
  Keys("C+Enter");  // wraps to the first match
  EXPECT_EQ(Name(T->GetFocusedNode()), "Abc");
  Keys("S+Enter");  // and back over the start
  EXPECT_EQ(Name(T->GetFocusedNode()), "ABe");
  EXPECT_EQ(T->GetSearchText(), "ab");
  // The keys undo the search in stages: Back removes one letter, Del removes the text but stays in
  // search mode, and Esc leaves the mode.
  Keys("Back");
  EXPECT_EQ(T->GetSearchText(), "a");
  Keys("Del");
  EXPECT_EQ(T->GetSearchText(), "");
  EXPECT_TRUE(T->IsSearching());
  Keys("Esc");
  EXPECT_FALSE(T->IsSearching());
  // A move by other means ends the search.
  pt::TypeText("b");
  Pump();
  // Just one row begins with "b", so the result does not depend on where the steps above left the
  // focus.
  EXPECT_EQ(Name(T->GetFocusedNode()), "b");
  EXPECT_TRUE(T->IsSearching());
  Keys("Down");
  EXPECT_FALSE(T->IsSearching());
}

TEST_F(TreeListKeyboardTest, SearchInCollapsedBranches) {
  for (bool AutoExpand : {true, false}) {
    SCOPED_TRACE(AutoExpand ? "AutoExpandOnSearch" : "visible nodes only");
    TkdTreeList* T = Make();
    const auto Nodes = kdtl_test::Build(*T, {"root", " hidden", "other"});
    T->SetAutoExpandOnSearch(AutoExpand);
    // Starts on the last root node, so the search has to wrap round to come to the branch at all.
    Start(T, Nodes[2]);
    pt::TypeText("hi");
    Pump();
    // With AutoExpand the match below the closed root is found and root is opened to show it.
    // Without it the hidden node is no candidate and the focus stays where it was.
    EXPECT_EQ(Name(T->GetFocusedNode()), AutoExpand ? "hidden" : "other");
    EXPECT_EQ(Nodes[0]->GetExpanded(), AutoExpand);
    EXPECT_EQ(T->GetSearchText(), AutoExpand ? "hi" : "");
    Form.reset();
  }
}

// Ctrl+Insert (and Ctrl+C with aoAutoCopySelectedToClipboard) copy the header line and the
// selected rows in tree order as tab-separated lines.
TEST_F(TreeListKeyboardTest, CopyingTheSelection) {
  TkdTreeList* T = Make();
  T->GetColumn(0)->SetCaption("Name");
  T->CreateColumn()->SetCaption("Kind");
  T->SetOptions(T->GetOptions() - TkdTreeListOptions{aoAutoSort});
  Fill(T, {"c", "a", "b"}, 0);
  T->Items(0)->SetString(1, "third");
  T->Items(2)->SetString(1, "second");
  // The last row is selected first and the first row after it, so an output in order of selection
  // would differ from the expected tree order.
  Start(T, T->Items(2));
  T->Items(0)->SetSelected(true);
  Keys("C+Ins");
  EXPECT_EQ(Clipboard()->GetAsText(), "Name\tKind\r\nc\tthird\r\nb\tsecond");
  // Overwrites the first copy, so the next check can tell whether Ctrl+C without the option wrote
  // to the clipboard.
  Clipboard()->SetAsText("");
  pt::KeyDown(VK_CONTROL);
  pt::TypeText("c");
  pt::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(Clipboard()->GetAsText(), "");
  T->SetOptionsEx(T->GetOptionsEx() + TkdTreeListOptionsEx{aoAutoCopySelectedToClipboard});
  // Selects both rows again, so the second copy does not depend on what the earlier keystroke did
  // to the selection.
  T->Items(0)->SetSelected(true);
  T->Items(2)->SetSelected(true);
  pt::KeyDown(VK_CONTROL);
  pt::TypeText("c");
  pt::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(Clipboard()->GetAsText(), "Name\tKind\r\nc\tthird\r\nb\tsecond");
}

// One OnSelectedCountChange per key, however many nodes the key selects.
TEST_F(TreeListKeyboardTest, OneSelectedCountChangePerKey) {
  TkdTreeList* T = Make();
  Fill(T, {"a", "b", "c", "d"}, 0);
  Start(T, T->Items(0));
  int Changes = 0;
  // Attached after Start, whose own selection changes must not be counted. Shift+End then adds
  // three nodes and has to raise a single event.
  T->OnSelectedCountChange = [&](TObject*) { ++Changes; };
  Keys("S+End");
  EXPECT_EQ(kdtl_test::SelectedNames(*T), "a b c d");
  EXPECT_EQ(Changes, 1);
  // The handler refers to a local variable, while the list lives until the fixture is destroyed;
  // it is detached before that variable goes away.
  T->OnSelectedCountChange = nullptr;
}

// OnKeyDown runs first and may take the key; without nodes only it runs.
TEST_F(TreeListKeyboardTest, OnKeyDownFirstAndNothingWithoutNodes) {
  TkdTreeList* T = Make();
  int KeyDowns = 0;
  bool Swallow = false;
  // Key arrives by reference, and setting it to 0 tells the list that the handler has taken the
  // key.
  T->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) {
    ++KeyDowns;
    if (Swallow) Key = 0;
  };
  Form->Show();
  T->SetFocus();
  Pump();
  // The list has no nodes yet: movement, toggling and typed characters must leave the focus null
  // and the selection at zero.
  Keys("Down End C+Space");
  pt::TypeText("*a");
  Pump();
  EXPECT_GE(KeyDowns, 3);  // the modifier and character keys count too
  EXPECT_EQ(T->GetFocusedNode(), nullptr);
  EXPECT_EQ(T->GetSelectedCount(), 0);
  Fill(T, {"a", "b"}, 0);
  T->Items(0)->SetFocused(true);
  Swallow = true;
  Keys("Down");
  EXPECT_EQ(Name(T->GetFocusedNode()), "a");
  Swallow = false;
  Keys("Down");
  EXPECT_EQ(Name(T->GetFocusedNode()), "b");
  // Detached for the same reason as above: KeyDowns and Swallow end with this function, before the
  // list does.
  T->OnKeyDown = nullptr;
}

}  // namespace
