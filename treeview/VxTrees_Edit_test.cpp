// In-place editing of string tree cells through the default edit link.
#include "treeview/VxTrees_Edit.h"

#include "platform/user_testing.h"
#include "treeview/VxTrees_StringTreeTestUtil.h"

using klv::treeview::testutil::StringTreeTest;
namespace pt = klv::platform::test;

namespace {

// The fixture puts two nodes into a string tree, makes the tree editable and counts how often an
// edit ends or is cancelled. The tests open a cell with EditNodeCell, drive the edit control, then
// compare the control's text, the node's stored text and the counters. Input takes two routes: Key
// and Char send messages straight to the control, while the pt functions imitate real keyboard,
// mouse and clock input and are followed by PumpMessages before results are read.
class InPlaceEdit : public StringTreeTest {
 public:
  void SetUp() override {
    StringTreeTest::SetUp();
    A = Add(nullptr, u"中文 Имя");  // the Chinese characters do not exist in Windows-1251
    B = Add(nullptr, u"other");
    // The option is added to those already set; without toEditable the tree refuses every
    // EditNodeCell below.
    Tree->GetTreeOptions()->SetMiscOptions(Tree->GetTreeOptions()->GetMiscOptions() + TVxMiscOptions{toEditable});
    Tree->OnEdited = [this](TBaseVxTree*, PVxNode, TColumnIndex) { ++Edited; };
    Tree->OnEditCancelled = [this](TBaseVxTree*, TColumnIndex) { ++Cancelled; };
  }
  // Null when no link is present or the link is of another class. Key and Char use the result
  // unchecked, so an editor must be open before they are called.
  TVxEdit* Edit() {
    auto* L = dynamic_cast<TStringEditLink*>(Tree->GetEditLink());
    return L ? L->Edit() : nullptr;
  }
  std::u16string TextOf(PVxNode N) { return Texts[{N, NoColumn}]; }
  void Key(uint16_t K) { Edit()->Perform(WM_KEYDOWN, K, 0); }
  void Char(uint8_t C) { Edit()->Perform(WM_CHAR, C, 0); }
  PVxNode A, B;
  int Edited = 0, Cancelled = 0;
};

TEST_F(InPlaceEdit, TextSurvivesAsUnicode) {
  ASSERT_TRUE(Tree->EditNodeCell(A, NoColumn));
  ASSERT_NE(Edit(), nullptr);
  EXPECT_EQ(Edit()->GetWideText(), u"中文 Имя");
  // Two Chinese characters, a space and three Cyrillic letters make 6 UTF-16 units.
  EXPECT_EQ(Edit()->GetSelLength(), 6);  // all selected
  // End drops the initial selection; otherwise the space typed next would replace the whole name.
  Key(VK_END);
  Char(' ');
  Char(0xC4);  // 'Д' in Windows-1251
  Key(VK_RETURN);
  EXPECT_FALSE(Tree->EditorActive());
  EXPECT_EQ(TextOf(A), u"中文 Имя Д");
  EXPECT_EQ(Edited, 1);
}

TEST_F(InPlaceEdit, EscapeCancelsAndKeepsTheText) {
  ASSERT_TRUE(Tree->EditNodeCell(A, NoColumn));
  Char('x');  // replaces the selection
  EXPECT_EQ(Edit()->GetWideText(), u"x");
  Key(VK_ESCAPE);
  EXPECT_FALSE(Tree->EditorActive());
  EXPECT_EQ(TextOf(A), u"中文 Имя");
  EXPECT_EQ(Cancelled, 1);
  EXPECT_EQ(Edited, 0);
}

TEST_F(InPlaceEdit, BackspaceAndDelete) {
  ASSERT_TRUE(Tree->EditNodeCell(B, NoColumn));
  // From "other", Backspace at the end leaves "othe", and Delete at the start then leaves "the".
  Key(VK_END);
  Char(8);
  Key(VK_HOME);
  Key(VK_DELETE);
  EXPECT_EQ(Edit()->GetWideText(), u"the");
  EXPECT_TRUE(Tree->EndEditing());
  EXPECT_EQ(TextOf(B), u"the");
}

TEST_F(InPlaceEdit, NotEditableOrReadOnlyOpensNothing) {
  // SetMiscOptions replaces the whole set, so each step tests one ground for refusal: no
  // toEditable, toReadOnly beside it, then a disabled node in an editable tree.
  Tree->GetTreeOptions()->SetMiscOptions({});
  EXPECT_FALSE(Tree->EditNodeCell(A, NoColumn));
  Tree->GetTreeOptions()->SetMiscOptions({toEditable, toReadOnly});
  EXPECT_FALSE(Tree->EditNodeCell(A, NoColumn));
  Tree->GetTreeOptions()->SetMiscOptions({toEditable});
  Tree->SetDisabled(A, true);
  EXPECT_FALSE(Tree->EditNodeCell(A, NoColumn));
  // A refused edit must leave no link behind either.
  EXPECT_EQ(Tree->GetEditLink(), nullptr);
}

TEST_F(InPlaceEdit, EditorCoversTheCellAndStaysInTheClientArea) {
  ASSERT_TRUE(Tree->EditNodeCell(B, NoColumn));
  const TRect R = Edit()->GetBoundsRect();
  const TRect N = Tree->NodeDisplayRect(B, NoColumn, true, true);
  EXPECT_EQ(R.left, N.left);
  EXPECT_GE(R.right - R.left, 30);
  EXPECT_LE(R.right, Tree->GetClientWidth());
  // The editor widens with its text. Eighty wide letters need more room than there is, so its
  // right edge must move past R.right yet stop at the client width.
  for (int I = 0; I < 80; ++I) Char('W');
  EXPECT_LE(Edit()->GetBoundsRect().right, Tree->GetClientWidth());
  EXPECT_GT(Edit()->GetBoundsRect().right, R.right);
  Tree->CancelEditing();
}

// A second, slow press on the selected focused node renames it once the edit delay has
// passed; a double click or a first press on an unselected node never does.
TEST_F(InPlaceEdit, SlowSecondClickStartsTheEdit) {
  struct Case {
    const char* Name;
    std::vector<int> Clicks;  // milliseconds before each click on B's name
    int Wait;                 // milliseconds after the last
    bool Editing;
  };
  const Case Cases[] = {
      {"SlowSecondClick", {0, 800}, 1000, true},
      {"BeforeTheEditDelay", {0, 800}, 500, false},
      {"OneClickOnAnUnselectedNode", {0}, 1000, false},
      {"DoubleClickAfterTheSecond", {0, 800, 100}, 1000, false},
  };
  // With the clock frozen, time passes only through AdvanceClock, so the delays do not depend on
  // the speed of the machine.
  pt::FreezeClock(true);
  const TPoint P = Tree->ClientToScreen(TPoint{30, 27});
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Every case starts with B neither selected nor focused, so its first click can only select
    // and focus the node.
    Tree->ClearSelection();
    Tree->SetFocusedNode(nullptr);
    Tree->SetFocus();
    for (int Delay : C.Clicks) {
      pt::AdvanceClock(Delay);
      pt::MouseClick(P.x, P.y);
      pt::PumpMessages();
    }
    // The clicks alone open nothing; only the wait that follows can. After the second click 500 ms
    // is too short and 1000 ms is enough.
    EXPECT_FALSE(Tree->EditorActive());
    pt::AdvanceClock(C.Wait);
    pt::PumpMessages();
    EXPECT_EQ(Tree->EditorActive(), C.Editing);
    if (C.Editing) EXPECT_EQ(Edit()->GetWideText(), u"other");
    Tree->CancelEditing();
    pt::PumpMessages();
    // The pause keeps the first click of the next case from pairing with the last one of this case
    // as a double click.
    pt::AdvanceClock(2000);
  }
  pt::FreezeClock(false);
}

TEST_F(InPlaceEdit, EnterBreaksAMultilineNodeAndCtrlEnterEndsIt) {
  Tree->SetMultiline(B, true);
  ASSERT_TRUE(Tree->EditNodeCell(B, NoColumn));
  EXPECT_TRUE(Edit()->GetMultiline());
  // Simulated keys are used here instead of Key because the edit has to tell Enter from Ctrl+Enter
  // by the state of the Ctrl key.
  pt::KeyPress(VK_END);
  pt::KeyPress(VK_RETURN);
  pt::TypeText("x");
  pt::PumpMessages();
  EXPECT_TRUE(Tree->EditorActive());
  EXPECT_EQ(Edit()->GetWideText(), u"other\r\nx");
  // Up goes to the line above (to the same column or its end).
  pt::KeyPress(VK_UP);
  // The caret stood after "x", at column 1 of the second line, so Up puts it at column 1 of
  // "other" and "y" lands between "o" and "t".
  pt::TypeText("y");
  pt::PumpMessages();
  EXPECT_EQ(Edit()->GetWideText(), u"oyther\r\nx");
  pt::KeyDown(VK_CONTROL);
  pt::KeyPress(VK_RETURN);
  pt::KeyUp(VK_CONTROL);
  pt::PumpMessages();
  EXPECT_FALSE(Tree->EditorActive());
  EXPECT_EQ(TextOf(B), u"oyther\r\nx");
}

TEST_F(InPlaceEdit, MultilineTextWrapsAtWords) {
  // The text is stored before the edit opens, because the editor takes its text from the node at
  // that moment.
  Texts[{B, NoColumn}] = u"one two three four five six seven eight nine ten eleven twelve";
  Tree->SetMultiline(B, true);
  ASSERT_TRUE(Tree->EditNodeCell(B, NoColumn));
  const auto Lines = Edit()->LayOutLines();
  // With a single line the loop below would check nothing and pass.
  ASSERT_GT(Lines.size(), 1u);
  // More lines than the editor shows: the scroll bar is there.
  EXPECT_TRUE(GetWindowLong(Edit()->GetHandle(), GWL_STYLE) & WS_VSCROLL);
  // Every line but the last ends after a space: no word is cut.
  const std::u16string& T = Edit()->GetWideText();
  // The space at a wrap belongs to the line it ends, so it is counted in Length and sits at Start
  // + Length - 1.
  for (size_t I = 0; I + 1 < Lines.size(); ++I) EXPECT_EQ(T[Lines[I].Start + Lines[I].Length - 1], u' ') << I;
  Tree->CancelEditing();
}

TEST_F(InPlaceEdit, KeysOfASingleLine) {
  struct Case {
    const char* Name;
    std::vector<std::pair<UINT, UINT>> Keys;  // {modifier or 0, key}
    const char16_t* Text;                     // after typing "Z"
  };
  // The typed "Z" marks where the caret ended or what was selected. In ShiftExtendsTheSelection
  // two Shift+Left steps from the end select "er", which "Z" replaces, giving "othZ". In the cut
  // case "o" leaves the front and returns at the end, giving "thero" before the "Z".
  const Case Cases[] = {
      {"UpMovesLeft", {{0, VK_END}, {0, VK_UP}}, u"otheZr"},
      {"DownMovesRight", {{0, VK_HOME}, {0, VK_DOWN}}, u"oZther"},
      {"ShiftExtendsTheSelection", {{0, VK_END}, {VK_SHIFT, VK_LEFT}, {VK_SHIFT, VK_LEFT}}, u"othZ"},
      {"CopyAndPaste",
       {{0, VK_HOME}, {VK_SHIFT, VK_RIGHT}, {VK_SHIFT, VK_RIGHT}, {VK_CONTROL, 'C'}, {0, VK_END}, {VK_CONTROL, 'V'}},
       u"otherotZ"},
      {"CutAndPasteByInsertKeys",
       {{0, VK_HOME}, {VK_SHIFT, VK_RIGHT}, {VK_SHIFT, VK_DELETE}, {0, VK_END}, {VK_SHIFT, VK_INSERT}},
       u"theroZ"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ASSERT_TRUE(Tree->EditNodeCell(B, NoColumn));
    for (auto [Modifier, K] : C.Keys) {
      if (Modifier) pt::KeyDown(Modifier);
      pt::KeyPress(K);
      if (Modifier) pt::KeyUp(Modifier);
    }
    pt::TypeText("Z");
    pt::PumpMessages();
    EXPECT_EQ(Edit()->GetWideText(), C.Text);
    // Cancelling keeps B's stored text, so the next case starts from "other" again.
    Tree->CancelEditing();
    pt::PumpMessages();
  }
}

TEST_F(InPlaceEdit, MousePlacesTheCaretAndDragSelects) {
  ASSERT_TRUE(Tree->EditNodeCell(B, NoColumn));
  const TRect F = Edit()->GetFormattingRect();
  const int Y = (F.top + F.bottom) / 2;
  const TPoint Start = Edit()->ClientToScreen(TPoint{F.left, Y});
  const TPoint End = Edit()->ClientToScreen(TPoint{F.right - 1, Y});
  pt::MouseDown(Start.x, Start.y);
  pt::MouseMove(End.x, End.y);
  pt::MouseUp(End.x, End.y);
  pt::PumpMessages();
  EXPECT_EQ(Edit()->GetSelStart(), 0);
  EXPECT_EQ(Edit()->GetSelLength(), 5);
  pt::AdvanceClock(1000);  // the next press is no double click
  // Twelve pixels in is past the first letter but before the end of the word, so the caret must
  // land strictly between 0 and 5.
  const TPoint Mid = Edit()->ClientToScreen(TPoint{F.left + 12, Y});
  pt::MouseClick(Mid.x, Mid.y);
  pt::PumpMessages();
  EXPECT_EQ(Edit()->GetSelLength(), 0);
  EXPECT_GT(Edit()->GetSelStart(), 0);
  EXPECT_LT(Edit()->GetSelStart(), 5);
  Tree->CancelEditing();
}

TEST_F(InPlaceEdit, EditorFollowsANarrowerTree) {
  Texts[{B, NoColumn}] = u"a rather long name that fills the row";
  ASSERT_TRUE(Tree->EditNodeCell(B, NoColumn));
  // The editor must first reach beyond 150, or the check after the tree shrinks to that width
  // would hold without the editor having moved.
  EXPECT_GT(Edit()->GetBoundsRect().right, 150);
  Tree->SetBounds(0, 0, 150, 200);
  pt::PumpMessages();
  EXPECT_LE(Edit()->GetBoundsRect().right, Tree->GetClientWidth());
  Tree->CancelEditing();
}

}  // namespace
