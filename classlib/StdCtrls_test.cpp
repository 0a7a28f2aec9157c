// Standard controls: the single-line edit (typing, selection, clipboard, undo, limits),
// check boxes, buttons and labels.
#include "classlib/StdCtrls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "classlib/Actions.h"
#include "classlib/Clipbrd.h"
#include "classlib/Menus.h"
#include "classlib/ControlsTestUtil.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"

using namespace klv::classlib::testutil;

namespace {

// Puts a focused edit and a button on a shown form. The controls are made with the form as their
// owner, so no test deletes them. Edit comes before Other, and the Tab test depends on that order.
class StdCtrlsTest : public ControlTest {
 public:
  void SetUp() override {
    Form = PlainForm(300, 200, 20, 20);
    Edit = new TEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 200, 21);
    Edit->OnChange = [this](TObject*) { ++Changes; };
    Other = new TButton(Form.get());
    Other->SetParent(Form.get());
    Other->SetBounds(10, 50, 75, 25);
    Form->Show();
    Edit->SetFocus();
    Pump();
    // Cleared last, so that whatever set-up itself reports is not counted; the first test expects
    // exactly one change per typed character.
    Changes = 0;
  }
  // The modifiers go down before the first key and come up after the last, so they hold for the
  // whole list. A step that mixes plain and shifted keys needs one call for each. Pump runs before
  // returning, so the caller can check the result at once.
  void Keys(std::initializer_list<UINT> Vks, bool Shift = false, bool Ctrl = false) {
    if (Shift) pt::KeyDown(VK_SHIFT);
    if (Ctrl) pt::KeyDown(VK_CONTROL);
    for (UINT K : Vks) pt::KeyPress(K);
    if (Ctrl) pt::KeyUp(VK_CONTROL);
    if (Shift) pt::KeyUp(VK_SHIFT);
    Pump();
  }
  // Takes text in the control's code page, not UTF-8; tests with Cyrillic text pass it through
  // Cp1251 first.
  void Type(const std::string& Text) {
    pt::TypeText(Text);
    Pump();
  }
  TOwned<TForm> Form;
  TEdit* Edit = nullptr;
  TButton* Other = nullptr;
  int Changes = 0;
};

TEST_F(StdCtrlsTest, EditTakesTypedTextAndMovesAndSelectsWithKeys) {
  Type("hello world");
  EXPECT_EQ(Edit->GetText(), "hello world");
  EXPECT_EQ(Edit->GetSelStart(), 11);
  // One OnChange per character: the 11 characters of "hello world" make 11 changes.
  EXPECT_EQ(Changes, 11);
  EXPECT_TRUE(Edit->GetModified());
  // The steps run in order on one edit, and each starts from the text and caret the step before it
  // left, so a step added or moved changes what the later ones must expect. For example,
  // Ctrl+Right goes from 0 to 6, past the blank; Delete takes the "w" there, and two Backspaces
  // take the blank and the "O", leaving "HELLorld" with the caret at 4.
  struct Step {
    const char* Name;
    std::function<void(StdCtrlsTest*)> Act;
    const char* Text;
    int SelStart, SelLength;
  } const Steps[] = {
      {"home", [](StdCtrlsTest* T) { T->Keys({VK_HOME}); }, "hello world", 0, 0},
      {"shift right x5",
       [](StdCtrlsTest* T) {
         T->Keys({VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT}, true);
       },
       "hello world", 5, 5},
      {"type over the selection", [](StdCtrlsTest* T) { T->Type("HELLO"); }, "HELLO world", 5, 0},
      {"ctrl left", [](StdCtrlsTest* T) { T->Keys({VK_LEFT}, false, true); }, "HELLO world", 0, 0},
      {"ctrl right", [](StdCtrlsTest* T) { T->Keys({VK_RIGHT}, false, true); }, "HELLO world", 6, 0},
      {"delete", [](StdCtrlsTest* T) { T->Keys({VK_DELETE}); }, "HELLO orld", 6, 0},
      {"backspace x2",
       [](StdCtrlsTest* T) {
         T->Keys({VK_BACK, VK_BACK});
       },
       "HELLorld", 4, 0},
      {"shift end, delete",
       [](StdCtrlsTest* T) {
         // Shift must be up again before Delete, hence two calls. The first selects "orld" from 4
         // to 8, the second removes it. Undo in the next step puts these four characters back and
         // leaves the caret behind them, at 4 + 4 = 8.
         T->Keys({VK_END}, true);
         T->Keys({VK_DELETE});
       },
       "HELL", 4, 0},
      {"undo puts the caret after the restored text", [](StdCtrlsTest* T) { T->Keys({'Z'}, false, true); }, "HELLorld",
       8, 0},
      {"select all", [](StdCtrlsTest* T) { T->Keys({'A'}, false, true); }, "HELLorld", 8, 8},
      {"left ends the selection at its start", [](StdCtrlsTest* T) { T->Keys({VK_LEFT}); }, "HELLorld", 0, 0},
  };
  // The step's name goes into each message, since the loop reports the same source line for all
  // steps.
  for (const Step& S : Steps) {
    S.Act(this);
    EXPECT_EQ(Edit->GetText(), S.Text) << S.Name;
    EXPECT_EQ(Edit->GetSelStart(), S.SelStart) << S.Name;
    EXPECT_EQ(Edit->GetSelLength(), S.SelLength) << S.Name;
  }
}

// Text an input method commits reaches the edit as the characters it makes, once; one the
// code page lacks is refused with a beep, never typed as another.
TEST_F(StdCtrlsTest, EditTakesTheTextAnInputMethodCommits) {
  // Text is the whole content so far, not what the case adds: the refused letter therefore repeats
  // the text of the case before it. Each accepted two-byte UTF-8 sequence arrives as a single code
  // page byte.
  struct Case {
    const char* Name;
    std::string Utf8;
    const char* Text;
    int Beeps;
  } const Cases[] = {
      {"a Compose sequence", "\xC2\xAB", "\xAB", 0},
      {"a dead key and its letter", "\xD1\x91", "\xAB\xB8", 0},
      {"a letter the code page lacks", "\xC3\xA9", "\xAB\xB8", 1},
      {"a server's word", "ok", "\xAB\xB8ok", 0},
  };
  for (const Case& C : Cases) {
    // The beep counter is not reset between cases, so each case takes its value first and checks
    // only the difference.
    const int Beeps = pt::BeepCount();
    pt::CommitText(C.Utf8);
    Pump();
    EXPECT_EQ(Edit->GetText(), C.Text) << C.Name;
    EXPECT_EQ(pt::BeepCount() - Beeps, C.Beeps) << C.Name;
  }
}

TEST_F(StdCtrlsTest, EditClipboardKeysAndLimits) {
  Type("abc def");
  // The caret stands at 7 after typing; three steps left with Shift select "def", which leaves
  // "abc " after the cut.
  Keys({VK_LEFT, VK_LEFT, VK_LEFT}, true);
  Keys({'X'}, false, true);
  EXPECT_EQ(Edit->GetText(), "abc ");
  EXPECT_EQ(Clipboard()->GetAsText(), "def");
  // The paste goes in at the caret, so Home makes "def" land in front of "abc " and leaves the
  // caret at 3, where the next paste puts "one".
  Keys({VK_HOME});
  Keys({'V'}, false, true);
  EXPECT_EQ(Edit->GetText(), "defabc ");
  // Only the first line of a pasted text goes in.
  Clipboard()->SetAsText("one\r\ntwo");
  // Shift+Insert is the second key combination for paste; Ctrl+V was used above.
  Keys({VK_INSERT}, true);
  EXPECT_EQ(Edit->GetText(), "defoneabc ");
  // MaxLength cuts typed and pasted text; ReadOnly refuses it but still copies.
  Edit->SetMaxLength(12);
  // The text has 10 characters and the limit is 12, so only "1" and "2" fit. They go in at the
  // caret, after "defone"; the rest is dropped and the existing text is not cut.
  Type("12345");
  EXPECT_EQ(Edit->GetText(), "defone12abc ");
  Edit->SetReadOnly(true);
  // Selecting still works in a read-only edit. The selection stays through the refused typing,
  // Backspace and Delete, so the Ctrl+C below copies the whole text.
  Keys({'A'}, false, true);
  Type("zz");
  Keys({VK_BACK, VK_DELETE});
  EXPECT_EQ(Edit->GetText(), "defone12abc ");
  Keys({'C'}, false, true);
  EXPECT_EQ(Clipboard()->GetAsText(), "defone12abc ");
}

TEST_F(StdCtrlsTest, EditTextSetByTheProgramResetsCaretAndUndoAndTellsOnChange) {
  Type("abc");
  // Drops the three changes that typing "abc" made, so that the count below is that of SetText
  // alone: one for the whole text, not one per character.
  Changes = 0;
  Edit->SetText(Cp1251("Привет"));
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Edit->GetSelStart(), 0);
  EXPECT_FALSE(Edit->CanUndo());
  // SetText left the caret at 0; without End the "!" would go in front of the word.
  Keys({VK_END});
  Type(Cp1251("!"));
  EXPECT_EQ(Edit->GetText(), Cp1251("Привет!"));
  // Password fields show stars and give nothing to the clipboard.
  Clipboard()->SetAsText("before");
  Edit->SetPasswordChar('*');
  Edit->SelectAll();
  Edit->CopyToClipboard();
  EXPECT_EQ(Clipboard()->GetAsText(), "before");
}

TEST_F(StdCtrlsTest, EditMouseSetsAndExtendsTheSelection) {
  Edit->SetText("abcdefghij");
  // Takes the focus away first, so that the check below proves the click brought it back.
  Other->SetFocus();
  Pump();
  // A click far right puts the caret at the end, a click at the left edge at the start.
  Click(Edit, 190, 8);
  Pump();
  EXPECT_TRUE(Edit->Focused());
  EXPECT_EQ(Edit->GetSelStart(), 10);
  EXPECT_EQ(Edit->GetSelLength(), 0);
  // The pt mouse calls take screen coordinates, so both points are converted from the edit's own
  // before the drag begins.
  const TPoint A = ScreenPoint(Edit, 1, 8), B = ScreenPoint(Edit, 190, 8);
  // The press at the left edge fixes one end of the selection and the move with the button held
  // carries the other end to the right; the release comes last, at the same point.
  pt::MouseDown(A.x, A.y);
  pt::MouseMove(B.x, B.y);
  pt::MouseUp(B.x, B.y);
  Pump();
  EXPECT_EQ(Edit->GetSelText(), "abcdefghij");
}

TEST_F(StdCtrlsTest, EditAnswersTheEditActions) {
  // The actions are given no target. They work on the edit because SetUp left the focus there.
  auto* Copy = new TEditCopy(Form.get());
  auto* Cut = new TEditCut(Form.get());
  auto* Undo = new TEditUndo(Form.get());
  Type("text");
  // Update makes the action look at the edit's present state; GetEnabled then reports what it
  // found.
  Copy->Update();
  EXPECT_FALSE(Copy->GetEnabled());  // nothing selected
  Edit->SelectAll();
  EXPECT_TRUE(Cut->Execute());
  EXPECT_EQ(Edit->GetText(), "");
  EXPECT_EQ(Clipboard()->GetAsText(), "text");
  // Takes back the cut, which shows that a change made through an action can be undone like one
  // made with keys.
  EXPECT_TRUE(Undo->Execute());
  EXPECT_EQ(Edit->GetText(), "text");
}

// A key the form takes (Tab to the next control, a command's shortcut) never reaches an
// edit as a typed character: a box that takes only digits beeped at every Tab out of it.
TEST_F(StdCtrlsTest, KeysTheFormTakesReachNoControlAsCharacters) {
  // Both edits report to this one string, so a stray character is caught whichever of them
  // receives it.
  std::string Typed;
  auto Record = [&Typed](TObject*, char& Key) { Typed += Key; };
  Edit->OnKeyPress = Record;
  // Made after Edit and Other, which puts it third in the Tab order: Edit, Other, Next.
  auto* Next = new TEdit(Form.get());
  Next->SetParent(Form.get());
  Next->SetBounds(10, 90, 200, 21);
  Next->OnKeyPress = Record;
  int Ran = 0;
  auto* List = new TActionList(Form.get());
  auto* Command = new TAction(Form.get());
  Command->SetActionList(List);
  Command->SetShortCut(ShortCut('K', TShiftState{ssCtrl}));
  Command->OnExecute = [&Ran](TObject*) { ++Ran; };
  // The cases build on each other: Tab goes from Edit to Other, then from Other to Next, and the
  // shortcut leaves the focus in Next. RanAfter is the running total of command runs.
  struct Case {
    const char* Name;
    std::function<void()> Keys;
    TWinControl* FocusAfter;
    int RanAfter;
  } Cases[] = {
      {"Tab to the next control", [&] { Keys({VK_TAB}); }, Other, 0},
      {"Tab into an edit and on", [&] { Keys({VK_TAB}); }, Next, 0},
      {"a command's shortcut", [&] { Keys({'K'}, false, true); }, Next, 1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    C.Keys();
    EXPECT_EQ(GetFocus(), C.FocusAfter->Handle());
    EXPECT_EQ(Ran, C.RanAfter);
    EXPECT_EQ(Typed, "") << "no character reached an edit";
  }
  // The focus is still in Next here. That the "7" is recorded shows the handler works, so the
  // empty string in the cases above means something.
  Type("7");
  EXPECT_EQ(Typed, "7") << "typed characters still arrive";
}

TEST_F(StdCtrlsTest, CheckBoxTogglesWithClickAndSpaceAndGrayedOnlyWhenAllowed) {
  auto* C = new TCheckBox(Form.get());
  C->SetParent(Form.get());
  C->SetBounds(10, 100, 120, 17);
  int Clicks = 0;
  C->OnClick = [&](TObject*) { ++Clicks; };
  // The box starts unchecked. The click checks it and also gives it the focus, which the Space key
  // below needs.
  Click(C, 5, 8);
  Pump();
  EXPECT_TRUE(C->GetChecked());
  EXPECT_TRUE(C->Focused());
  Keys({VK_SPACE});
  EXPECT_FALSE(C->GetChecked());
  // The refused state changes nothing and makes no click; the total at the end of the test counts
  // on that.
  C->SetState(cbGrayed);  // not allowed
  EXPECT_EQ(C->GetState(), cbUnchecked);
  // With the grayed state allowed, Space goes from unchecked to grayed and from there to checked,
  // in that order.
  C->SetAllowGrayed(true);
  Keys({VK_SPACE});
  EXPECT_EQ(C->GetState(), cbGrayed);
  Keys({VK_SPACE});
  EXPECT_EQ(C->GetState(), cbChecked);
  // One mouse click and three presses of Space.
  EXPECT_EQ(Clicks, 4);
}

TEST_F(StdCtrlsTest, ButtonClicksWithSpaceAndLabelSizesToItsText) {
  int Clicks = 0;
  Other->OnClick = [&](TObject*) { ++Clicks; };
  // SetUp focused the edit, so without this Space would be typed there as a blank.
  Other->SetFocus();
  Pump();
  Keys({VK_SPACE});
  EXPECT_EQ(Clicks, 1);
  auto* L = new TLabel(Form.get());
  L->SetParent(Form.get());
  L->SetCaption("Short");
  // The label sizes itself without being asked: AutoSize is not touched before the longer caption
  // makes it wider.
  const int W1 = L->GetWidth();
  L->SetCaption("A much longer caption");
  EXPECT_GT(L->GetWidth(), W1);
  EXPECT_GT(L->GetHeight(), 0);
  L->SetAutoSize(false);
  L->SetCaption("x");
  EXPECT_GT(L->GetWidth(), W1);  // keeps its size
}

TEST_F(StdCtrlsTest, AltAndAHotkeyLetterChooseTheControlThatMarksIt) {
  // A form with a menu, a button, a check box, a radio button inside a group, a label naming
  // the edit, and a button whose "&&" is a literal ampersand.
  auto* Menu = new TMainMenu(Form.get());
  auto* File = new TMenuItem(Form.get());
  File->SetCaption("&File");
  Menu->GetItems()->Add(File);
  Form->SetMenu(Menu);
  int NewClicks = 0, AmpClicks = 0;
  Other->SetCaption("&New...");
  Other->OnClick = [&](TObject*) { ++NewClicks; };
  auto* Amp = new TButton(Form.get());
  Amp->SetParent(Form.get());
  Amp->SetBounds(100, 50, 75, 25);
  Amp->SetCaption("Q && A");
  Amp->OnClick = [&](TObject*) { ++AmpClicks; };
  auto* Wrap = new TCheckBox(Form.get());
  Wrap->SetParent(Form.get());
  Wrap->SetBounds(10, 90, 100, 17);
  Wrap->SetCaption("Word &wrap");
  auto* Group = new TGroupBox(Form.get());
  Group->SetParent(Form.get());
  Group->SetBounds(120, 80, 150, 60);
  // The form owns the radio button but the group is its parent, so the search for the letter has
  // to go down into the group's children to find it.
  auto* Radio = new TRadioButton(Form.get());
  Radio->SetParent(Group);
  Radio->SetBounds(5, 15, 100, 17);
  Radio->SetCaption("&Lines");
  auto* Label = new TLabel(Form.get());
  Label->SetParent(Form.get());
  Label->SetBounds(10, 150, 60, 13);
  Label->SetCaption("&Toolbar name:");
  Label->SetFocusControl(Edit);
  Pump();
  // Alt stays down while the letter is pressed and released; Pump then lets the form act before
  // the row is checked.
  auto Alt = [&](UINT Key) {
    pt::KeyDown(VK_MENU);
    pt::KeyPress(Key);
    pt::KeyUp(VK_MENU);
    Pump();
  };
  // Starts the focus on the button, so that none of the focus checks below can pass just because
  // its control had the focus from the start.
  Other->SetFocus();
  Pump();
  // The rows run in order and share state. The "Z" row, for instance, expects the single click
  // from the "N" row and the focus that the "T" row gave to the edit.
  struct Row {
    const char* Name;
    UINT Key;
    std::function<bool()> Check;
  } Rows[] = {
      {"the button's letter clicks it", 'N', [&] { return NewClicks == 1; }},
      {"the check box's letter toggles it and focuses it", 'W', [&] { return Wrap->GetChecked() && Wrap->Focused(); }},
      {"a radio button inside a group is reached", 'L', [&] { return Radio->GetChecked() && Radio->Focused(); }},
      {"the label's letter focuses the edit it names", 'T', [&] { return Edit->Focused(); }},
      {"a letter nothing marks changes nothing", 'Z', [&] { return NewClicks == 1 && Edit->Focused(); }},
      {"a doubled ampersand is no hotkey", 'A', [&] { return AmpClicks == 0; }},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    Alt(R.Key);
    EXPECT_TRUE(R.Check());
  }
  // The count stays at the 1 reached in the rows above; a second click would make it 2.
  Other->SetEnabled(false);
  Alt('N');
  EXPECT_EQ(NewClicks, 1) << "a disabled button is skipped";
}

}  // namespace

namespace {

// Has no set-up of its own: each test builds the form it needs.
class MoreCtrlsTest : public ControlTest {};

TEST_F(MoreCtrlsTest, RadioButtonsOfOneParentExcludeEachOtherButNotOthers) {
  auto F = PlainForm(300, 200, 10, 10);
  auto* G1 = new TGroupBox(F.get());
  G1->SetParent(F.get());
  G1->SetBounds(0, 0, 150, 200);
  auto* G2 = new TGroupBox(F.get());
  G2->SetParent(F.get());
  G2->SetBounds(150, 0, 150, 200);
  std::vector<TRadioButton*> R;
  // The first two buttons go into G1 and the third into G2, at tops 30, 50 and 70 inside their
  // group.
  for (int I = 0; I < 3; ++I) {
    auto* B = new TRadioButton(F.get());
    B->SetParent(I < 2 ? G1 : G2);
    B->SetBounds(10, 30 + 20 * I, 100, 17);
    R.push_back(B);
  }
  F->Show();
  Pump();
  // Checked before the clicks in the other group, so that those clicks have something they could
  // wrongly clear.
  R[2]->SetChecked(true);
  Click(R[0], 3, 8);
  Pump();
  EXPECT_TRUE(R[0]->GetChecked());
  EXPECT_TRUE(R[2]->GetChecked());  // another group
  Click(R[1], 3, 8);
  Pump();
  EXPECT_FALSE(R[0]->GetChecked());
  EXPECT_TRUE(R[1]->GetChecked());
  EXPECT_TRUE(R[1]->Focused());
  // Children of a group box are aligned below its caption.
  auto* Inner = new TButton(F.get());
  Inner->SetParent(G1);
  Inner->SetAlign(alBottom);
  // The group box keeps 2 pixels of frame for itself at the left and at the bottom, so the aligned
  // button ends at 198 of 200.
  EXPECT_EQ(Inner->GetLeft(), 2);
  EXPECT_EQ(Inner->GetTop() + Inner->GetHeight(), 200 - 2);
  auto* Top = new TButton(F.get());
  Top->SetParent(G1);
  Top->SetAlign(alTop);
  EXPECT_GT(Top->GetTop(), 2);  // below the caption line
}

TEST_F(MoreCtrlsTest, ScrollBarFollowsArrowClicksWithinItsRange) {
  auto F = PlainForm(300, 200, 10, 10);
  auto* S = new TScrollBar(F.get());
  S->SetParent(F.get());
  S->SetBounds(10, 10, 200, 17);
  // The arguments are the position, the lowest and the highest value: 5 in a range from 0 to 10.
  S->SetParams(5, 0, 10);
  // An arrow click moves by 2. From 5 the clicks give 7, 9, 10 and 10: the step that would reach
  // 11 is cut to 10, and the next one has nowhere to go. The left arrow then goes from 10 to 8.
  S->SetSmallChange(2);
  int Changes = 0;
  std::vector<TScrollCode> Codes;
  S->OnChange = [&](TObject*) { ++Changes; };
  S->OnScroll = [&](TObject*, TScrollCode Code, int32_t&) { Codes.push_back(Code); };
  F->Show();
  Pump();
  // The position is read from the window as well as from the object, to show that the two agree.
  EXPECT_EQ(GetScrollPos(S->Handle(), SB_CTL), 5);
  Click(S, 200 - 5, 8);  // the right arrow
  Pump();
  EXPECT_EQ(S->GetPosition(), 7);
  EXPECT_EQ(GetScrollPos(S->Handle(), SB_CTL), 7);
  for (int I = 0; I < 3; ++I) {
    Click(S, 200 - 5, 8);
    Pump();
  }
  EXPECT_EQ(S->GetPosition(), 10);  // stops at Max
  Click(S, 5, 8);                   // the left arrow
  Pump();
  EXPECT_EQ(S->GetPosition(), 8);
  ASSERT_FALSE(Codes.empty());
  // The first click was on the right arrow; a horizontal bar reports it with the same code as a
  // step down.
  EXPECT_EQ(Codes.front(), scLineDown);
  EXPECT_GE(Changes, 3);
  // A lowest value of 10 above a highest of 5 raises, and the checks that follow show the old
  // range is still in force.
  EXPECT_THROW(S->SetParams(0, 10, 5), EInvalidOperation);
  EXPECT_EQ(S->GetMin(), 0);
  EXPECT_EQ(S->GetMax(), 10);
}

}  // namespace

namespace {

// Puts a focused list of 20 items, five of them in view, on a shown form. No row is chosen at
// first, which is why the first Down goes to row 0.
class ListBoxTest : public ControlTest {
 public:
  void SetUp() override {
    Form = PlainForm(300, 300, 10, 10);
    List = new TListBox(Form.get());
    List->SetParent(Form.get());
    // The 4 is two pixels of edge at the top and two at the bottom, and a row is 16 pixels high.
    // The row arithmetic in the tests below depends on both.
    List->SetBounds(10, 10, 150, 4 + 5 * 16);  // five rows inside the client edge
    for (int I = 0; I < 20; ++I) List->GetItems()->Add("Item " + std::to_string(I));
    // Notes the index at the moment of each click event, so a test can check the order and the
    // number of events together.
    List->OnClick = [this](TObject*) { Clicks.push_back(List->GetItemIndex()); };
    Form->Show();
    List->SetFocus();
    Pump();
  }
  void Key(UINT Vk, bool Ctrl = false) {
    if (Ctrl) pt::KeyDown(VK_CONTROL);
    pt::KeyPress(Vk);
    if (Ctrl) pt::KeyUp(VK_CONTROL);
    Pump();
  }
  TOwned<TForm> Form;
  TListBox* List = nullptr;
  std::vector<int> Clicks;
};

TEST_F(ListBoxTest, KeysMoveTheChoiceAndKeepItInView) {
  ASSERT_EQ(List->VisibleRows(), 5);
  // The steps run in order. Page Down goes four rows on, from 1 to 5, and scrolls just far enough
  // for row 5 to be the last in view, so the top is 1. End chooses 19 with the top at 20 - 5 = 15;
  // Page Up then goes to 15, already at the top, and Up has to scroll to 14.
  struct Step {
    UINT Key;
    int Index, Top;
  } const Steps[] = {{VK_DOWN, 0, 0},   {VK_DOWN, 1, 0},    {VK_NEXT, 5, 1}, {VK_END, 19, 15},
                     {VK_DOWN, 19, 15}, {VK_PRIOR, 15, 15}, {VK_UP, 14, 14}, {VK_HOME, 0, 0}};
  for (const Step& S : Steps) {
    Key(S.Key);
    EXPECT_EQ(List->GetItemIndex(), S.Index) << S.Key;
    EXPECT_EQ(List->GetTopIndex(), S.Top) << S.Key;
  }
  // OnClick for every change made by the user, none when nothing changed.
  EXPECT_EQ(Clicks, (std::vector<int>{0, 1, 5, 19, 15, 14, 0}));
  SCROLLINFO Si{};
  // GetScrollInfo needs the size of the structure filled in before the call, otherwise it fails.
  Si.cbSize = sizeof(Si);
  Si.fMask = SIF_ALL;
  GetScrollInfo(List->Handle(), SB_VERT, &Si);
  // The range ends at the last row's index, not at the count. With a page of 5 the highest
  // position is 19 - 5 + 1 = 15, the same top row that End gave above.
  EXPECT_EQ(Si.nMax, 19);
  EXPECT_EQ(Si.nPage, 5u);
}

TEST_F(ListBoxTest, ClickChoosesTheRowUnderTheMouseAndCtrlClickTogglesInMultiSelect) {
  // Row N begins at N * 16 inside the list; the extra 5 pixels keep the click well within the row.
  Click(List, 20, 2 * 16 + 5);
  Pump();
  EXPECT_EQ(List->GetItemIndex(), 2);
  EXPECT_TRUE(List->GetSelected(2));
  // Row 2 stays selected when multiple selection is turned on, so with rows 4 and 1 added the
  // count is 3.
  List->SetMultiSelect(true);
  for (int Row : {4, 1}) {
    pt::KeyDown(VK_CONTROL);
    Click(List, 20, Row * 16 + 5);
    pt::KeyUp(VK_CONTROL);
    Pump();
  }
  EXPECT_EQ(List->GetSelCount(), 3);
  // The same click that added row 4 now removes it and leaves rows 1 and 2.
  pt::KeyDown(VK_CONTROL);
  Click(List, 20, 4 * 16 + 5);
  pt::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_FALSE(List->GetSelected(4));
  EXPECT_EQ(List->GetSelCount(), 2);
  Click(List, 20, 3 * 16 + 5);  // a plain click chooses that row alone
  Pump();
  EXPECT_EQ(List->GetSelCount(), 1);
  EXPECT_TRUE(List->GetSelected(3));
}

TEST_F(ListBoxTest, ItemIndexFollowsTheItemsAndBadIndexesRaise) {
  List->SetItemIndex(19);
  EXPECT_EQ(List->GetTopIndex(), 15);
  // Deleting the chosen last row moves the choice to the row that is now last, not to none.
  List->GetItems()->Delete(19);
  EXPECT_EQ(List->GetItemIndex(), 18);
  // With 19 items left, 19 is one past the end. The check of the index below shows that a refused
  // call leaves the choice alone.
  EXPECT_THROW(List->SetItemIndex(19), EListError);
  EXPECT_THROW(List->GetSelected(-2), EListError);
  EXPECT_EQ(List->GetItemIndex(), 18);
  List->Clear();
  EXPECT_EQ(List->GetItemIndex(), -1);
  EXPECT_EQ(List->GetTopIndex(), 0);
  // Sorting is turned on while the list is empty, so each item is put in its place as it is added.
  List->SetSorted(true);
  for (const char* S : {"pear", "apple", "fig"}) List->GetItems()->Add(S);
  EXPECT_EQ(List->GetItems()->Get(0), "apple");
  // The point is at y 50, just below the three rows. With true only a real row counts, giving -1;
  // with false the answer is 3, the place after the last item.
  EXPECT_EQ(List->ItemAtPos(TPoint{5, 3 * 16 + 2}, true), -1);
  EXPECT_EQ(List->ItemAtPos(TPoint{5, 3 * 16 + 2}, false), 3);
}

// Records what a list box or a combo box shows its descendants before each change of the
// items.
template <class TBox>
class TWatched : public TBox {
 public:
  using TBox::TBox;
  // One line of text per change, in the order the box was told of them.
  std::vector<std::string> Seen;

 protected:
  // Builds the line as kind, index, then for an exchange the second index, for a reorder the new
  // order, "r" for half of a replacement, and last the count of items. Thus "exchange 0 1 /2"
  // swaps rows 0 and 1 of two.
  void ListChanging(const TListBoxChange& C) override {
    // Indexed by the kind of the change, so the names must stand in the same order as the values
    // of that type.
    static const char* const Names[] = {"add", "insert", "delete", "reset", "exchange", "reorder"};
    std::string S = std::string(Names[C.Kind]) + " " + std::to_string(C.Index);
    if (C.Kind == lbcExchange) S += " " + std::to_string(C.Index2);
    // Order is a pointer that may be null, and is followed only when set. Each place in it holds
    // the old index of the row that goes there.
    if (C.Order)
      for (int32_t I : *C.Order) S += " " + std::to_string(I);
    if (C.Replace) S += " r";
    // The list has not changed yet.
    S += " /" + std::to_string(this->GetItems()->GetCount());
    Seen.push_back(S);
  }
};

// Every kind of change, in the order the boxes' tests run them, and what each box is
// shown: the change before it happens (with the count of lines still unchanged).
template <class TBox>
void RunEveryChange(TWatched<TBox>* W) {
  TStrings* Items = W->GetItems();
  Items->Add("b");
  Items->Insert(0, "a");
  Items->Put(1, "c");  // a replacement: delete and insert in place
  // A move is shown as a delete and an insert without the "r" mark. The insert sees a count of 1,
  // because the delete before it has already happened.
  Items->Move(0, 1);
  Items->Exchange(0, 1);
  Items->Delete(0);
  Items->Clear();
  Items->Clear();  // nothing to clear: nothing shown
  // The list is empty here, so turning sorting on shows no reorder.
  W->SetSorted(true);
  for (const char* S : {"pear", "apple", "fig", "apple"}) Items->Add(S);  // the second apple is ignored
  // Without this "banana" would go straight to its sorted place. Unsorted, it is added at the end
  // as index 3, which gives the sort below something to do.
  W->SetSorted(false);
  Items->Add("banana");
  // The rows are apple, fig, pear, banana at this point. Sorted, they come from the old places 0,
  // 3, 1 and 2, which is the order shown in the last line of the expected log.
  W->SetSorted(true);
  const std::vector<std::string> Want = {
      "add 0 /0",    "insert 0 /1",     "delete 1 r /2", "insert 1 r /2",         "delete 0 /2",
      "insert 1 /1", "exchange 0 1 /2", "delete 0 /2",   "reset -1 /1",           "add 0 /0",
      "add 0 /1",    "add 1 /2",        "add 3 /3",      "reorder -1 0 3 1 2 /4",
  };
  EXPECT_EQ(W->Seen, Want);
  EXPECT_EQ(Items->GetCommaText(), "apple,banana,fig,pear");
}

TEST_F(ListBoxTest, EveryChangeOfTheItemsIsShownBeforeItHappens) {
  auto* W = new TWatched<TListBox>(Form.get());
  W->SetParent(Form.get());
  RunEveryChange(W);
}

TEST_F(ListBoxTest, SelectionFollowsItsRowThroughInsertsDeletesAndSorting) {
  List->SetMultiSelect(true);
  // Rows 3 and 5 hold "Item 3" and "Item 5". The insert at the front moves them to 4 and 6, and
  // deleting row 1, which is "Item 0" by then, brings them back to 3 and 5.
  List->SetSelected(3, true);
  List->SetSelected(5, true);
  List->GetItems()->Insert(0, "new");
  EXPECT_TRUE(List->GetSelected(4));
  EXPECT_TRUE(List->GetSelected(6));
  List->GetItems()->Delete(1);
  EXPECT_TRUE(List->GetSelected(3));
  EXPECT_TRUE(List->GetSelected(5));
  EXPECT_EQ(List->GetSelCount(), 2);
  List->SetSorted(true);  // "Item 10".."Item 19" come before "Item 2"
  // The rows are looked up by their text, because sorting gives them new places.
  EXPECT_TRUE(List->GetSelected(List->GetItems()->IndexOf("Item 3")));
  EXPECT_TRUE(List->GetSelected(List->GetItems()->IndexOf("Item 5")));
  EXPECT_EQ(List->GetSelCount(), 2);
}

TEST_F(ListBoxTest, ExtendedSelectTakesRangesWithShiftAndSimpleSelectTogglesByClick) {
  List->SetMultiSelect(true);
  // The plain click also sets the row from which Shift measures its range: a Shift click on row 3
  // takes 1 to 3, and Shift+Down then extends it to 4.
  Click(List, 20, 1 * 16 + 5);
  pt::KeyDown(VK_SHIFT);
  Click(List, 20, 3 * 16 + 5);
  pt::KeyUp(VK_SHIFT);
  Pump();
  EXPECT_EQ(List->GetSelCount(), 3);
  for (int I : {1, 2, 3}) EXPECT_TRUE(List->GetSelected(I)) << I;
  pt::KeyDown(VK_SHIFT);
  Key(VK_DOWN);
  pt::KeyUp(VK_SHIFT);
  EXPECT_EQ(List->GetSelCount(), 4);  // rows 1 to 4
  EXPECT_TRUE(List->GetSelected(4));

  List->SetExtendedSelect(false);
  // Turning multiple selection off and on again drops the range and leaves a single selected row,
  // the starting point for the three clicks below: row 0 on, row 2 on, row 0 off, so two rows in
  // all.
  List->SetMultiSelect(false);
  List->SetMultiSelect(true);
  Click(List, 20, 0 * 16 + 5);
  Click(List, 20, 2 * 16 + 5);
  Click(List, 20, 0 * 16 + 5);  // toggled off again
  Pump();
  EXPECT_EQ(List->GetSelCount(), 2);  // the row chosen before and row 2
  EXPECT_TRUE(List->GetSelected(2));
  EXPECT_FALSE(List->GetSelected(0));
}

TEST_F(ListBoxTest, IntegralHeightKeepsWholeRows) {
  // The edge is measured, not assumed, so the heights below are exact whatever its width.
  const int32_t Frame = List->GetHeight() - List->GetClientHeight();
  List->SetIntegralHeight(true);
  // Five rows and 9 spare pixels are asked for; the spare pixels are cut off.
  List->SetHeight(Frame + 5 * 16 + 9);
  EXPECT_EQ(List->GetClientHeight(), 5 * 16);
  // A new row height fits the control again: 80 pixels hold four rows of 20.
  List->SetItemHeight(20);
  EXPECT_EQ(List->GetClientHeight(), 4 * 20);
  List->SetHeight(Frame + 5);  // never less than a row
  EXPECT_EQ(List->GetClientHeight(), 20);
}

TEST_F(ListBoxTest, VariableHeightRowsAreMeasuredWhenAdded) {
  List->Clear();
  // Set before the items are added, since that is when a row is measured. Even rows are 10 pixels
  // high, odd ones 30.
  List->OnMeasureItem = [](TWinControl*, int32_t Index, int32_t& Height) { Height = Index % 2 ? 30 : 10; };
  List->SetStyle(lbOwnerDrawVariable);
  for (int I = 0; I < 10; ++I) List->GetItems()->Add("Row " + std::to_string(I));
  // Rows 0..3 take 10, 30, 10, 30 pixels: 80 of the 80 visible.
  EXPECT_EQ(List->GetRowHeight(1), 30);
  // Rows 0 to 2 take 10 + 30 + 10, so row 3 begins at 50; y 45 below therefore falls in row 2,
  // which runs from 40 to 50.
  EXPECT_EQ(List->ItemRect(3).top, 50);
  EXPECT_EQ(List->ItemRect(3).bottom, 80);
  EXPECT_EQ(List->ItemAtPos(TPoint{5, 45}, true), 2);
  EXPECT_EQ(List->VisibleRows(), 4);
  // Rows 2 to 5 take 10 + 30 + 10 + 30 = 80 pixels and fill the view exactly, hence a top row of
  // 2.
  List->SetItemIndex(5);  // scrolled just so far that row 5 ends at the bottom
  EXPECT_EQ(List->GetTopIndex(), 2);
  EXPECT_EQ(List->ItemRect(5).bottom, 80);
  List->GetItems()->Insert(0, "Top");  // measured as row 0: 10
  EXPECT_EQ(List->GetRowHeight(0), 10);
  // Measuring row 2 afresh would give 10, as its index is even; the 30 shows that the heights
  // travel with the rows and only the new one is measured.
  EXPECT_EQ(List->GetRowHeight(2), 30);  // the old row 1 moved down with its height
}

TEST_F(ListBoxTest, OwnerDrawGetsEachVisibleRowWithItsState) {
  List->SetStyle(lbOwnerDrawFixed);
  List->SetItemIndex(1);
  // Each entry is the row's index, "@" and its top, followed by "s" if selected and "f" if
  // focused.
  std::vector<std::string> Drawn;
  List->OnDrawItem = [&](TWinControl*, int32_t Index, TRect R, TOwnerDrawState State) {
    Drawn.push_back(std::to_string(Index) + "@" + std::to_string(R.top) + (State.Contains(odSelected) ? "s" : "") +
                    (State.Contains(odFocused) ? "f" : ""));
  };
  List->Invalidate();
  Pump();
  // An assertion that stops the test, because the lines below read entries 0 to 4. More than five
  // draws are accepted.
  ASSERT_GE(Drawn.size(), 5u);
  EXPECT_EQ(Drawn[0], "0@0");
  // Row 1 is the chosen row, and SetUp gave the list the focus, so it carries both marks.
  EXPECT_EQ(Drawn[1], "1@16sf");
  EXPECT_EQ(Drawn[4], "4@64");
}

}  // namespace

namespace {

// Has no SetUp, because the style differs from test to test: each test calls Make first. The two
// buttons are made before and after the box and so stand on either side of it in the Tab order.
class ComboBoxTest : public ControlTest {
 public:
  // May be called again in the same test; the new form then takes the place of the old one and the
  // pointers are set anew. Log is not cleared here.
  void Make(TComboBoxStyle Style) {
    Form = PlainForm(300, 300, 10, 10);
    Before = new TButton(Form.get());
    Before->SetParent(Form.get());
    Before->SetBounds(10, 200, 75, 25);
    Combo = new TComboBox(Form.get());
    Combo->SetParent(Form.get());
    Combo->SetBounds(10, 10, 150, 21);
    Combo->SetStyle(Style);
    for (const char* S : {"red", "green", "blue", "cyan"}) Combo->GetItems()->Add(S);
    After = new TButton(Form.get());
    After->SetParent(Form.get());
    After->SetBounds(100, 200, 75, 25);
    // Both handlers write to one string together with the text at that moment, which lets a test
    // check their order as well as their number.
    Combo->OnSelect = [this](TObject*) { Log += "select:" + Combo->GetText() + " "; };
    Combo->OnChange = [this](TObject*) { Log += "change:" + Combo->GetText() + " "; };
    Form->Show();
    Combo->SetFocus();
    Pump();
  }
  void Key(UINT Vk) {
    pt::KeyPress(Vk);
    Pump();
  }
  TOwned<TForm> Form;
  TComboBox* Combo = nullptr;
  TButton* Before = nullptr;
  TButton* After = nullptr;
  std::string Log;
};

TEST_F(ComboBoxTest, EveryChangeOfTheItemsIsShownBeforeItHappens) {
  for (TComboBoxStyle Style : {csDropDownList, csDropDown}) {
    SCOPED_TRACE(Style);
    Make(Style);
    // A second combo box beside the one from Make, because only the watched class records what it
    // is shown.
    auto* W = new TWatched<TComboBox>(Form.get());
    W->SetParent(Form.get());
    W->SetStyle(Style);
    RunEveryChange(W);
  }
}

TEST_F(ComboBoxTest, ArrowsChooseAndTheDroppedListTakesReturnAndEscape) {
  for (TComboBoxStyle Style : {csDropDownList, csDropDown}) {
    SCOPED_TRACE(Style == csDropDown ? "drop down" : "drop down list");
    Make(Style);
    // Nothing is chosen at first, so two Downs lead to row 0 and then to row 1, "green". Each is
    // reported at once, as the list is closed.
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(Combo->GetItemIndex(), 1);
    EXPECT_EQ(Combo->GetText(), "green");
    Key(VK_F4);
    ASSERT_TRUE(Combo->GetDroppedDown());
    // In the dropped list the arrows only move a tentative choice. Neither this Down nor the two
    // before Return leaves an entry of its own in Log.
    Key(VK_DOWN);
    Key(VK_ESCAPE);
    EXPECT_FALSE(Combo->GetDroppedDown());
    EXPECT_EQ(Combo->GetText(), "green");  // Escape keeps the old choice
    Key(VK_F4);
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_RETURN);
    EXPECT_FALSE(Combo->GetDroppedDown());
    EXPECT_EQ(Combo->GetText(), "cyan");
    // OnSelect comes before OnChange, and each sees the new text. "blue", passed on the way from
    // "green" to "cyan", is not reported.
    EXPECT_EQ(Log, "select:red change:red select:green change:green select:cyan change:cyan ");
    // The dropped list must have given up the mouse capture when it closed, or later clicks would
    // still go to it.
    EXPECT_EQ(GetCapture(), nullptr);
    Pump();
    pt::ResetThreadWindows();
    // Log lives as long as the fixture, so the entries of the first style would otherwise be found
    // in the check of the second.
    Log.clear();
  }
}

TEST_F(ComboBoxTest, ButtonClickDropsTheListAndAClickOnAnItemChoosesIt) {
  Make(csDropDownList);
  // 8 pixels in from the right edge of the 150 pixel wide box, on the drop button.
  Click(Combo, 150 - 8, 8);
  Pump();
  ASSERT_TRUE(Combo->GetDroppedDown());
  // The list lies under the box, one row of 16 pixels per item.
  const TPoint Blue = ScreenPoint(Combo, 10, 21 + 2 * 16 + 6);
  pt::MouseMove(Blue.x, Blue.y);
  pt::MouseClick(Blue.x, Blue.y);
  Pump();
  EXPECT_FALSE(Combo->GetDroppedDown());
  EXPECT_EQ(Combo->GetText(), "blue");
  // A click elsewhere closes it without a choice.
  Click(Combo, 150 - 8, 8);
  Pump();
  ASSERT_TRUE(Combo->GetDroppedDown());
  Click(Form.get(), 280, 280);
  Pump();
  EXPECT_FALSE(Combo->GetDroppedDown());
  EXPECT_EQ(Combo->GetText(), "blue");
}

TEST_F(ComboBoxTest, TypedTextMatchesAnItemOrStandsAlone) {
  Make(csDropDown);
  // The beginning of an item is not a match: "gr" leaves the index at -1, and only the full
  // "green" finds row 1.
  pt::TypeText("gr");
  Pump();
  EXPECT_EQ(Combo->GetText(), "gr");
  EXPECT_EQ(Combo->GetItemIndex(), -1);
  pt::TypeText("een");
  Pump();
  EXPECT_EQ(Combo->GetItemIndex(), 1);
  // Four items make 3 the highest valid index. The refused call leaves the matched row chosen.
  EXPECT_THROW(Combo->SetItemIndex(4), EListError);
  EXPECT_EQ(Combo->GetItemIndex(), 1);
}

TEST_F(ComboBoxTest, TabAndShiftTabPassOverTheBoxAsOneControl) {
  Make(csDropDown);
  ASSERT_TRUE(Combo->Focused());
  pt::KeyPress(VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), After->Handle());
  // Shift is pressed by hand because this fixture's Key takes no modifiers; it must be down around
  // Tab for the focus to go backwards.
  pt::KeyDown(VK_SHIFT);
  pt::KeyPress(VK_TAB);
  pt::KeyUp(VK_SHIFT);
  Pump();
  EXPECT_TRUE(Combo->Focused());
  pt::KeyDown(VK_SHIFT);
  pt::KeyPress(VK_TAB);
  pt::KeyUp(VK_SHIFT);
  Pump();
  EXPECT_EQ(GetFocus(), Before->Handle());
}

}  // namespace

namespace {

// Puts a focused, empty memo on a shown form. SetUp does not clear Changes, so a test that needs
// an exact count sets it to 0 first.
class MemoTest : public ControlTest {
 public:
  void SetUp() override {
    Form = PlainForm(300, 300, 10, 10);
    Memo = new TMemo(Form.get());
    Memo->SetParent(Form.get());
    Memo->SetBounds(10, 10, 200, 150);
    Memo->OnChange = [this](TObject*) { ++Changes; };
    Form->Show();
    Memo->SetFocus();
    Pump();
  }
  // Works like the helper of the same name for the single-line edit: the modifiers are held
  // through the whole list, and the messages are handled before it returns.
  void Keys(std::initializer_list<UINT> Vks, bool Shift = false, bool Ctrl = false) {
    if (Shift) pt::KeyDown(VK_SHIFT);
    if (Ctrl) pt::KeyDown(VK_CONTROL);
    for (UINT K : Vks) pt::KeyPress(K);
    if (Ctrl) pt::KeyUp(VK_CONTROL);
    if (Shift) pt::KeyUp(VK_SHIFT);
    Pump();
  }
  void Type(const std::string& T) {
    pt::TypeText(T);
    Pump();
  }
  TOwned<TForm> Form;
  TMemo* Memo = nullptr;
  int Changes = 0;
};

TEST_F(MemoTest, ReturnSplitsLinesAndBackspaceAndDeleteJoinThem) {
  Type("first");
  Keys({VK_RETURN});
  Type("second");
  EXPECT_EQ(Memo->GetText(), "first\r\nsecond");
  EXPECT_EQ(Memo->GetLines()->GetCount(), 2);
  // In a caret position y is the line and x the column, both counted from 0.
  EXPECT_EQ(Memo->GetCaretPos().y, 1);
  // As in the edit's table, every step goes on from the text and caret left by the one before.
  struct Step {
    const char* Name;
    std::function<void(MemoTest*)> Act;
    const char* Text;
    int Row, Col;
  } const Steps[] = {
      {"home", [](MemoTest* T) { T->Keys({VK_HOME}); }, "first\r\nsecond", 1, 0},
      {"backspace joins", [](MemoTest* T) { T->Keys({VK_BACK}); }, "firstsecond", 0, 5},
      {"return splits again", [](MemoTest* T) { T->Keys({VK_RETURN}); }, "first\r\nsecond", 1, 0},
      {"up keeps the column within the line",
       [](MemoTest* T) {
         // End goes to column 6 of "second". The line above has only 5 characters, so Up stops at
         // its end, column 5.
         T->Keys({VK_END});
         T->Keys({VK_UP});
       },
       "first\r\nsecond", 0, 5},
      {"delete at the end joins", [](MemoTest* T) { T->Keys({VK_DELETE}); }, "firstsecond", 0, 5},
      {"ctrl end", [](MemoTest* T) { T->Keys({VK_END}, false, true); }, "firstsecond", 0, 11},
      {"return at the end adds an empty line", [](MemoTest* T) { T->Keys({VK_RETURN}); }, "firstsecond\r\n", 1, 0},
  };
  for (const Step& S : Steps) {
    S.Act(this);
    EXPECT_EQ(Memo->GetText(), S.Text) << S.Name;
    EXPECT_EQ(Memo->GetCaretPos().y, S.Row) << S.Name;
    EXPECT_EQ(Memo->GetCaretPos().x, S.Col) << S.Name;
  }
  EXPECT_TRUE(Memo->GetModified());
  EXPECT_GT(Changes, 0);
}

TEST_F(MemoTest, SelectionAcrossLinesGoesToTheClipboardWithLineBreaks) {
  Memo->GetLines()->Add("alpha");
  Memo->GetLines()->Add("beta");
  Memo->GetLines()->Add("gamma");
  Memo->SetCaretPos(TPoint{2, 0});
  Keys({VK_DOWN, VK_DOWN}, true);
  EXPECT_EQ(Memo->GetSelText(), "pha\r\nbeta\r\nga");
  Keys({'C'}, false, true);
  EXPECT_EQ(Clipboard()->GetAsText(), "pha\r\nbeta\r\nga");
  // What is left on both sides of the selection, "al" and "mma", joins into one line with the
  // caret between them, where the paste below goes in.
  Keys({'X'}, false, true);
  EXPECT_EQ(Memo->GetText(), "almma");
  // Pasted text with bare line feeds gets CR LF.
  Clipboard()->SetAsText("one\ntwo\n");
  Keys({'V'}, false, true);
  EXPECT_EQ(Memo->GetText(), "alone\r\ntwo\r\nmma");
  EXPECT_EQ(Memo->GetLines()->GetCount(), 3);
  EXPECT_EQ(Memo->GetCaretPos().y, 2);
  EXPECT_EQ(Memo->GetCaretPos().x, 0);
}

TEST_F(MemoTest, ReadOnlyAndMaxLengthKeepTheText) {
  Memo->SetMaxLength(6);
  // "abc", the line break and "d" use up 3 + 2 + 1 = 6 bytes, so "efg" is refused.
  Type("abc");
  Keys({VK_RETURN});
  Type("defg");
  EXPECT_EQ(Memo->GetText(), "abc\r\nd");  // 6 bytes, the line break counts 2
  Memo->SetMaxLength(0);
  Memo->SetReadOnly(true);
  Type("x");
  Keys({VK_BACK, VK_RETURN, VK_DELETE});
  EXPECT_EQ(Memo->GetText(), "abc\r\nd");
  // Return reaches the form's default button when the memo does not want it.
  Memo->SetReadOnly(false);
  Memo->SetWantReturns(false);
  auto* Ok = new TButton(Form.get());
  Ok->SetParent(Form.get());
  Ok->SetBounds(10, 200, 75, 25);
  Ok->SetDefault(true);
  int Clicked = 0;
  Ok->OnClick = [&](TObject*) { ++Clicked; };
  // Return is pressed with the focus in the memo, so a click on the button can only come from the
  // memo passing the key on. The text is checked too, to show that no line break went in.
  Memo->SetFocus();
  Pump();
  Keys({VK_RETURN});
  EXPECT_EQ(Clicked, 1);
  EXPECT_EQ(Memo->GetText(), "abc\r\nd");
}

// The memo is an edit of many lines: what the edit does (undo, word steps, the edit
// actions, selection collapsing) it does too, across line breaks.
TEST_F(MemoTest, MemoIsAnEditOfManyLines) {
  // Code written for the common edit class, such as the edit actions used below, can therefore
  // take a memo.
  EXPECT_NE(dynamic_cast<TCustomEdit*>(Memo), nullptr);
  Type("one two");
  Keys({VK_RETURN});
  Type("three");
  // The caret starts behind "three". Two steps of Ctrl+Left bring it before "two", and Shift+Down
  // selects from there to column 4 of the next line. The "X" replaces all of it, break included,
  // and one undo restores it.
  struct Step {
    const char* Name;
    std::function<void(MemoTest*)> Act;
    const char* Text;
    int Row, Col;
  } const Steps[] = {
      {"ctrl left stops at the word", [](MemoTest* T) { T->Keys({VK_LEFT}, false, true); }, "one two\r\nthree", 1, 0},
      {"ctrl left crosses the line break", [](MemoTest* T) { T->Keys({VK_LEFT}, false, true); }, "one two\r\nthree", 0,
       4},
      {"shift down selects to the next line", [](MemoTest* T) { T->Keys({VK_DOWN}, true); }, "one two\r\nthree", 1, 4},
      {"typing replaces it", [](MemoTest* T) { T->Type("X"); }, "one Xe", 0, 5},
      {"undo brings the lines back", [](MemoTest* T) { T->Keys({'Z'}, false, true); }, "one two\r\nthree", 1, 4},
      {"select all then left goes to the start",
       [](MemoTest* T) {
         T->Keys({'A'}, false, true);
         T->Keys({VK_LEFT});
       },
       "one two\r\nthree", 0, 0},
  };
  for (const Step& S : Steps) {
    S.Act(this);
    EXPECT_EQ(Memo->GetText(), S.Text) << S.Name;
    EXPECT_EQ(Memo->GetCaretPos().y, S.Row) << S.Name;
    EXPECT_EQ(Memo->GetCaretPos().x, S.Col) << S.Name;
  }
  EXPECT_EQ(Memo->GetLines()->GetCount(), 2);
  // The edit actions reach the memo as the focused control.
  auto* Undo = new TEditUndo(Form.get());
  auto* Copy = new TEditCopy(Form.get());
  // Offsets run through the whole text and count a line break as two: 4 skips "one ", and 5 covers
  // "two" with its CR LF.
  Memo->SetSelStart(4);
  Memo->SetSelLength(5);
  EXPECT_EQ(Memo->GetSelText(), "two\r\n");
  EXPECT_TRUE(Copy->Execute());
  EXPECT_EQ(Clipboard()->GetAsText(), "two\r\n");
  Keys({VK_DELETE});
  EXPECT_EQ(Memo->GetText(), "one three");
  Undo->Update();
  EXPECT_TRUE(Undo->GetEnabled());
  EXPECT_TRUE(Undo->Execute());
  EXPECT_EQ(Memo->GetText(), "one two\r\nthree");
}

// A line wider than the memo goes on in the next rows, broken after a blank: every word
// shows whole inside the memo, and Up, Down, Home and End move by the rows shown. Without
// word wrap the line stays one row.
TEST_F(MemoTest, LongLinesWrapAtBlanksAndKeysMoveByRows) {
  std::string Long;
  // Each word is followed by a blank, the last one too, so the line has a place to break after
  // every word.
  for (int I = 0; I < 30; ++I) Long += "word" + std::to_string(I) + " ";
  Memo->GetLines()->SetText(Long + "\r\nlast");
  Pump();
  // Text is drawn in the font's colour: a row of text has dark pixels, a row without none.
  auto RowHasText = [this](int Row) {
    const int H = 13;  // the caret's height at the default font
    // Two pixels are left out on each side, to keep the neighbouring rows and the edges out of the
    // result. Row 1, for example, is searched from y 15 to 23.
    for (int Y = Row * H + 2; Y < Row * H + H - 2; ++Y)
      for (int X = 2; X < Memo->GetClientWidth() - 2; ++X)
        if ((pt::ClientPixel(Memo->Handle(), X, Y) & 0xFF) < 0x80) return true;
    return false;
  };
  EXPECT_TRUE(RowHasText(0));
  EXPECT_TRUE(RowHasText(1)) << "the long line goes on in the second row";
  // The caret at the line's start; Down goes to the next row of the same line.
  Memo->SetCaretPos(TPoint{0, 0});
  Keys({VK_DOWN});
  EXPECT_EQ(Memo->GetCaretPos().y, 0) << "still the first line, its second row";
  // The column counts from the start of the whole line, not of the row shown, so it can serve as
  // an index into Long.
  const int32_t SecondRow = Memo->GetCaretPos().x;
  EXPECT_GT(SecondRow, 0);
  EXPECT_EQ(Long[static_cast<size_t>(SecondRow) - 1], ' ') << "a row begins after a blank";
  EXPECT_NE(Long[static_cast<size_t>(SecondRow)], ' ');
  Keys({VK_END});
  const int32_t RowEnd = Memo->GetCaretPos().x;
  EXPECT_GT(RowEnd, SecondRow);
  EXPECT_LT(RowEnd, static_cast<int32_t>(Long.size())) << "End stays on the row";
  // Goes back to where the second row begins, not to column 0; only the Up that follows reaches
  // the start of the line.
  Keys({VK_HOME});
  EXPECT_EQ(Memo->GetCaretPos().x, SecondRow);
  Keys({VK_UP});
  EXPECT_EQ(Memo->GetCaretPos().x, 0);
  // Without word wrap: one row a line, Down goes to the next line.
  Memo->SetWordWrap(false);
  Pump();
  EXPECT_FALSE(RowHasText(2)) << "two lines, two rows";
  Memo->SetCaretPos(TPoint{0, 0});
  Keys({VK_DOWN});
  EXPECT_EQ(Memo->GetCaretPos().y, 1);
}

// Lines changed by the program keep the caret on its line and column where they can.
TEST_F(MemoTest, LinesChangedByTheProgramKeepTheCaretInside) {
  Memo->GetLines()->SetText("alpha\r\nbeta\r\ngamma");
  Memo->SetCaretPos(TPoint{3, 2});
  // Setting the lines above counted as a change; it is cleared so that the delete alone is
  // measured.
  Changes = 0;
  // The caret's own line disappears. It moves to the line that is now last and keeps column 3,
  // which "beta" is long enough to have.
  Memo->GetLines()->Delete(2);
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Memo->GetCaretPos().y, 1);
  EXPECT_EQ(Memo->GetCaretPos().x, 3);
  // The new line has one character, so column 3 no longer exists and the caret moves back to its
  // end, column 1.
  Memo->GetLines()->Put(1, "b");
  EXPECT_EQ(Memo->GetCaretPos().x, 1);
  Memo->SetText("set\nby text");  // the control's text goes to the lines
  EXPECT_EQ(Memo->GetLines()->GetCount(), 2);
  EXPECT_EQ(Memo->GetText(), "set\r\nby text");
}

}  // namespace
