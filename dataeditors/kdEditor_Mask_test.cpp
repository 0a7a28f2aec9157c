// The mask editor: Text through the mask both ways, typing, deleting, pasting and
// clearing on the window, the input position as a one-character selection, validation
// with EDBEditError, and the plain behaviour without a mask.
#include <gtest/gtest.h>

#include "classlib/Clipbrd.h"
#include "classlib/ControlsTestUtil.h"
#include "dataeditors/kdEditor.h"
#include "platform/user_testing.h"
#include "platform/win32_richedit.h"

using namespace klv::classlib::testutil;
namespace pt = klv::platform::test;

namespace {

class MaskEditorTest : public ControlTest {
 protected:
  TOwned<TForm> Form = PlainForm();
  TkdMaskEdit* Make(const std::string& Mask) {
    Form->Show();
    auto* E = new TkdMaskEdit(Form.get());
    E->SetParent(Form.get());
    E->HandleNeeded();
    E->SetEditMask(Mask);
    return E;
  }
  static std::pair<LONG, LONG> Sel(TkdMaskEdit* E) {
    CHARRANGE R{};
    SendMessage(E->GetHandle(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&R));
    return {R.cpMin, R.cpMax};
  }
};

TEST_F(MaskEditorTest, TextGoesThroughTheMaskBothWays) {
  TkdMaskEdit* Date = Make("!99/99/00;1;_");
  Date->SetText("1/2/03");
  EXPECT_EQ(Date->GetEditText(), "_1/_2/03");
  EXPECT_EQ(Date->GetText(), " 1/ 2/03");
  EXPECT_EQ(Date->GetStoredValues() & kdsvEditMask, kdsvEditMask);
  TkdMaskEdit* Phone = Make("000-0000;0;_");
  SetWindowText(Phone->GetHandle(), "123-4567");
  EXPECT_EQ(Phone->GetText(), "1234567");
  Phone->SetText("7654321");
  EXPECT_EQ(Phone->GetEditText(), "765-4321");
  // Only literals and blanks: the cell shows nothing.
  Phone->Clear();
  EXPECT_EQ(Phone->GetEditText(), "___-____");
  EXPECT_EQ(Phone->GetDisplayText(), "");
  Phone->SetIgnoreMaskBlank(true);
  EXPECT_EQ(Phone->GetDisplayText(), "___-____");
  // The window refuses dropped text while a mask is set.
  EXPECT_TRUE(SendMessage(Phone->GetHandle(), EM_GETREFUSEDROP, 0, 0));
  Phone->SetEditMask("");
  EXPECT_FALSE(SendMessage(Phone->GetHandle(), EM_GETREFUSEDROP, 0, 0));
  EXPECT_EQ(Phone->GetText(), "");  // the kept value had no characters
}

TEST_F(MaskEditorTest, CharCaseConvertsTheEditTextInItsShape) {
  TkdMaskEdit* E = Make("!cc-cc;0;_");
  E->SetText("ab");
  E->SetCharCase(TEditCharCase::ecUpperCase);
  EXPECT_EQ(E->GetEditText(), "__-AB");
  EXPECT_EQ(E->GetText(), "AB");
  EXPECT_FALSE(E->GetModified());  // converted in place, not re-entered
}

TEST_F(MaskEditorTest, ANewMaskFormatsTheKeptValue) {
  TkdMaskEdit* E = Make("");
  E->SetText("12345");
  E->SetEditMask("00-000;0;*");
  EXPECT_EQ(E->GetEditText(), "12-345");
  EXPECT_EQ(E->GetText(), "12345");
  EXPECT_EQ(SendMessage(E->GetHandle(), EM_GETLIMITTEXT, 0, 0), 6);
  E->SetSelectionBar(true);  // a new window keeps the mask's limit
  EXPECT_EQ(SendMessage(E->GetHandle(), EM_GETLIMITTEXT, 0, 0), 6);
  E->SetText("9");
  EXPECT_EQ(SendMessage(E->GetHandle(), EM_GETLIMITTEXT, 0, 0), 6);
}

TEST_F(MaskEditorTest, TypingFillsInputPositionsAndSkipsLiterals) {
  TkdMaskEdit* E = Make("00-00;1;_");
  E->SetFocus();
  E->SetCaret(0);
  EXPECT_EQ(Sel(E), (std::pair<LONG, LONG>{0, 1}));  // the input position: one character
  const int Beeps = pt::BeepCount();
  pt::TypeText("1x2");
  Pump();
  EXPECT_EQ(E->GetEditText(), "12-__");
  EXPECT_EQ(pt::BeepCount(), Beeps + 1);  // the letter was refused
  EXPECT_EQ(Sel(E), (std::pair<LONG, LONG>{3, 4}));
  EXPECT_TRUE(E->GetModified());
  pt::KeyPress(VK_BACK);  // back over the literal
  Pump();
  EXPECT_EQ(E->GetEditText(), "1_-__");
  EXPECT_EQ(Sel(E), (std::pair<LONG, LONG>{1, 2}));
  pt::KeyPress(VK_LEFT);
  pt::KeyPress(VK_DELETE);
  Pump();
  EXPECT_EQ(E->GetEditText(), "__-__");
  pt::KeyPress(VK_END);
  Pump();
  EXPECT_EQ(Sel(E), (std::pair<LONG, LONG>{5, 5}));
}

TEST_F(MaskEditorTest, InvalidValueRaisesEDBEditErrorAtTheFirstUnfilledPosition) {
  TkdMaskEdit* E = Make("000-0;1;_");
  E->SetFocus();
  E->SetCaret(0);
  pt::TypeText("12");
  Pump();
  try {
    E->ValidateEdit();
    FAIL() << "no error";
  } catch (const EDBEditError& Err) {
    EXPECT_STREQ(Err.what(), "Invalid input value.  Use escape key to abandon changes");
  }
  EXPECT_EQ(Sel(E), (std::pair<LONG, LONG>{2, 3}));
  EXPECT_EQ(E->GetEditText(), "12_-_");  // kept for correcting
  pt::TypeText("34");
  Pump();
  EXPECT_NO_THROW(E->ValidateEdit());
  // A closing container reverts an invalid value instead of raising.
  E->SetText("");
  E->SetModified(true);
  E->SetClosing(true);
  EXPECT_NO_THROW(E->ValidateEdit());
}

TEST_F(MaskEditorTest, PasteTypesIntoTheMaskAndClearBlanksTheSelectedPositions) {
  TkdMaskEdit* E = Make("000-000;1;_");
  E->SetFocus();
  E->SetCaret(0);
  Clipboard()->SetAsText("123456");
  E->PasteFromClipboard();
  EXPECT_EQ(E->GetEditText(), "123-456");
  // A pasted part that leaves required positions open is validated at once.
  static std::string Shown;
  pt::SetMessageBoxAnswer([](const char* Text, const char*, UINT) {
    Shown = Text;
    return IDOK;
  });
  E->SetText("");
  E->SetCaret(0);
  Clipboard()->SetAsText("12345");
  E->PasteFromClipboard();
  EXPECT_EQ(E->GetEditText(), "123-45_");
  EXPECT_EQ(Shown, "Invalid input value.  Use escape key to abandon changes");
  EXPECT_EQ(Sel(E), (std::pair<LONG, LONG>{6, 7}));  // the first open position
  E->SetText("123-456");
  E->SetModified(false);
  SendMessage(E->GetHandle(), EM_SETSEL, 1, 5);
  E->ClearSelection();  // the context menu's Delete: only the selected input positions
  EXPECT_EQ(E->GetEditText(), "1__-_56");
  EXPECT_TRUE(E->GetModified());
  SendMessage(E->GetHandle(), EM_SETSEL, 5, 7);
  E->CutToClipboard();
  EXPECT_EQ(E->GetEditText(), "1__-___");
  EXPECT_EQ(Clipboard()->GetAsText(), "56");
  // A replacement of another length than the selection's is refused.
  SendMessage(E->GetHandle(), EM_SETSEL, 0, 1);
  SendMessage(E->GetHandle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("99"));
  EXPECT_EQ(E->GetEditText(), "1__-___");
}

TEST_F(MaskEditorTest, EscapeRestoresTheValueFromActivation) {
  TkdMaskEdit* E = Make("00;1;_");
  E->SetText("42");
  E->SetModified(false);
  E->SetFocus();
  Pump();
  E->SetCaret(0);
  pt::TypeText("7");
  Pump();
  EXPECT_EQ(E->GetEditText(), "72");
  EXPECT_EQ(E->Perform(CM_WANTSPECIALKEY, VK_ESCAPE, 0), 1);  // claimed while modified
  pt::KeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(E->GetEditText(), "42");
  EXPECT_FALSE(E->GetModified());
  EXPECT_EQ(E->Perform(CM_WANTSPECIALKEY, VK_ESCAPE, 0), 0);
}

TEST_F(MaskEditorTest, WithoutAMaskItIsThePlainTextEditor) {
  TkdMaskEdit* E = Make("");
  E->SetText("free text");
  EXPECT_EQ(E->GetText(), "free text");
  EXPECT_EQ(E->GetEditText(), "free text");
  E->SetFocus();
  E->SelectAll();
  pt::TypeText("new");
  Pump();
  EXPECT_EQ(E->GetText(), "new");
  EXPECT_NO_THROW(E->ValidateEdit());
}

}  // namespace
