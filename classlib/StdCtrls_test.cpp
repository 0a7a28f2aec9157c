// Standard controls: the single-line edit (typing, selection, clipboard, undo, limits),
// check boxes, buttons and labels.
#include "classlib/StdCtrls.h"

#include <gtest/gtest.h>

#include <string>

#include "classlib/Actions.h"
#include "classlib/Clipbrd.h"
#include "classlib/ControlsTestUtil.h"
#include "classlib/SysUtils.h"

using namespace klv::classlib::testutil;

namespace {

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
    Changes = 0;
  }
  void Keys(std::initializer_list<UINT> Vks, bool Shift = false, bool Ctrl = false) {
    if (Shift) pt::KeyDown(VK_SHIFT);
    if (Ctrl) pt::KeyDown(VK_CONTROL);
    for (UINT K : Vks) pt::KeyPress(K);
    if (Ctrl) pt::KeyUp(VK_CONTROL);
    if (Shift) pt::KeyUp(VK_SHIFT);
    Pump();
  }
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
  EXPECT_EQ(Changes, 11);
  EXPECT_TRUE(Edit->GetModified());
  struct Step {
    const char* Name;
    std::function<void(StdCtrlsTest*)> Act;
    const char* Text;
    int SelStart, SelLength;
  } const Steps[] = {
      {"home", [](StdCtrlsTest* T) { T->Keys({VK_HOME}); }, "hello world", 0, 0},
      {"shift right x5", [](StdCtrlsTest* T) { T->Keys({VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT}, true); },
       "hello world", 5, 5},
      {"type over the selection", [](StdCtrlsTest* T) { T->Type("HELLO"); }, "HELLO world", 5, 0},
      {"ctrl left", [](StdCtrlsTest* T) { T->Keys({VK_LEFT}, false, true); }, "HELLO world", 0, 0},
      {"ctrl right", [](StdCtrlsTest* T) { T->Keys({VK_RIGHT}, false, true); }, "HELLO world", 6, 0},
      {"delete", [](StdCtrlsTest* T) { T->Keys({VK_DELETE}); }, "HELLO orld", 6, 0},
      {"backspace x2", [](StdCtrlsTest* T) { T->Keys({VK_BACK, VK_BACK}); }, "HELLorld", 4, 0},
      {"shift end, delete", [](StdCtrlsTest* T) {
         T->Keys({VK_END}, true);
         T->Keys({VK_DELETE});
       }, "HELL", 4, 0},
      {"undo puts the caret after the restored text", [](StdCtrlsTest* T) { T->Keys({'Z'}, false, true); }, "HELLorld", 8, 0},
      {"select all", [](StdCtrlsTest* T) { T->Keys({'A'}, false, true); }, "HELLorld", 8, 8},
      {"left ends the selection at its start", [](StdCtrlsTest* T) { T->Keys({VK_LEFT}); }, "HELLorld", 0, 0},
  };
  for (const Step& S : Steps) {
    S.Act(this);
    EXPECT_EQ(Edit->GetText(), S.Text) << S.Name;
    EXPECT_EQ(Edit->GetSelStart(), S.SelStart) << S.Name;
    EXPECT_EQ(Edit->GetSelLength(), S.SelLength) << S.Name;
  }
}

TEST_F(StdCtrlsTest, EditClipboardKeysAndLimits) {
  Type("abc def");
  Keys({VK_LEFT, VK_LEFT, VK_LEFT}, true);
  Keys({'X'}, false, true);
  EXPECT_EQ(Edit->GetText(), "abc ");
  EXPECT_EQ(Clipboard()->GetAsText(), "def");
  Keys({VK_HOME});
  Keys({'V'}, false, true);
  EXPECT_EQ(Edit->GetText(), "defabc ");
  // Only the first line of a pasted text goes in.
  Clipboard()->SetAsText("one\r\ntwo");
  Keys({VK_INSERT}, true);
  EXPECT_EQ(Edit->GetText(), "defoneabc ");
  // MaxLength cuts typed and pasted text; ReadOnly refuses it but still copies.
  Edit->SetMaxLength(12);
  Type("12345");
  EXPECT_EQ(Edit->GetText(), "defone12abc ");
  Edit->SetReadOnly(true);
  Keys({'A'}, false, true);
  Type("zz");
  Keys({VK_BACK, VK_DELETE});
  EXPECT_EQ(Edit->GetText(), "defone12abc ");
  Keys({'C'}, false, true);
  EXPECT_EQ(Clipboard()->GetAsText(), "defone12abc ");
}

TEST_F(StdCtrlsTest, EditTextSetByTheProgramResetsCaretAndUndoAndTellsOnChange) {
  Type("abc");
  Changes = 0;
  Edit->SetText(Cp1251("Привет"));
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Edit->GetSelStart(), 0);
  EXPECT_FALSE(Edit->CanUndo());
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
  Other->SetFocus();
  Pump();
  // A click far right puts the caret at the end, a click at the left edge at the start.
  Click(Edit, 190, 8);
  Pump();
  EXPECT_TRUE(Edit->Focused());
  EXPECT_EQ(Edit->GetSelStart(), 10);
  EXPECT_EQ(Edit->GetSelLength(), 0);
  const TPoint A = ScreenPoint(Edit, 1, 8), B = ScreenPoint(Edit, 190, 8);
  pt::MouseDown(A.x, A.y);
  pt::MouseMove(B.x, B.y);
  pt::MouseUp(B.x, B.y);
  Pump();
  EXPECT_EQ(Edit->GetSelText(), "abcdefghij");
}

TEST_F(StdCtrlsTest, EditAnswersTheEditActions) {
  auto* Copy = new TEditCopy(Form.get());
  auto* Cut = new TEditCut(Form.get());
  auto* Undo = new TEditUndo(Form.get());
  Type("text");
  Copy->Update();
  EXPECT_FALSE(Copy->GetEnabled());  // nothing selected
  Edit->SelectAll();
  EXPECT_TRUE(Cut->Execute());
  EXPECT_EQ(Edit->GetText(), "");
  EXPECT_EQ(Clipboard()->GetAsText(), "text");
  EXPECT_TRUE(Undo->Execute());
  EXPECT_EQ(Edit->GetText(), "text");
}

TEST_F(StdCtrlsTest, CheckBoxTogglesWithClickAndSpaceAndGrayedOnlyWhenAllowed) {
  auto* C = new TCheckBox(Form.get());
  C->SetParent(Form.get());
  C->SetBounds(10, 100, 120, 17);
  int Clicks = 0;
  C->OnClick = [&](TObject*) { ++Clicks; };
  Click(C, 5, 8);
  Pump();
  EXPECT_TRUE(C->GetChecked());
  EXPECT_TRUE(C->Focused());
  Keys({VK_SPACE});
  EXPECT_FALSE(C->GetChecked());
  C->SetState(cbGrayed);  // not allowed
  EXPECT_EQ(C->GetState(), cbUnchecked);
  C->SetAllowGrayed(true);
  Keys({VK_SPACE});
  EXPECT_EQ(C->GetState(), cbGrayed);
  Keys({VK_SPACE});
  EXPECT_EQ(C->GetState(), cbChecked);
  EXPECT_EQ(Clicks, 4);
}

TEST_F(StdCtrlsTest, ButtonClicksWithSpaceAndLabelSizesToItsText) {
  int Clicks = 0;
  Other->OnClick = [&](TObject*) { ++Clicks; };
  Other->SetFocus();
  Pump();
  Keys({VK_SPACE});
  EXPECT_EQ(Clicks, 1);
  auto* L = new TLabel(Form.get());
  L->SetParent(Form.get());
  L->SetCaption("Short");
  const int W1 = L->GetWidth();
  L->SetCaption("A much longer caption");
  EXPECT_GT(L->GetWidth(), W1);
  EXPECT_GT(L->GetHeight(), 0);
  L->SetAutoSize(false);
  L->SetCaption("x");
  EXPECT_GT(L->GetWidth(), W1);  // keeps its size
}

}  // namespace
