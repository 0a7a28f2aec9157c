// The host's companions through the keyboard: the built-in auto-correct pairs, Ctrl+J on
// "table", and the recorder's two shortcuts recording and playing.
#include "testhost/HostCompanions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/parts/AppTestUtil.h"
#include "testhost/demo_form.h"
#include "platform/CodePages.h"
#include "platform/Keyboard.h"
#include "platform/user_testing.h"
#include "platform/win32.h"

namespace {

namespace test = klv::platform::test;
using klv::app::TfmDemo;

using klv::app::testutil::Pump;

// The held keys go down before Key and come up after it, so the control sees the whole chord. The
// pump runs once at the end, and on return the chord has been handled.
void PressAndPump(std::initializer_list<UINT> Held, UINT Key) {
  for (UINT K : Held) test::KeyDown(K);
  test::KeyPress(Key);
  for (UINT K : Held) test::KeyUp(K);
  Pump();
}

class HostCompanions : public testing::Test {
 public:
  void SetUp() override {
    // The US layout is set before any key is pressed, so the result does not depend on the layout
    // the machine has active.
    ActivateKeyboardLayout(klv::platform::LayoutHandle(klv::platform::kLayoutUS), 0);
    Form = new TfmDemo(nullptr);
    Form->NewDocument("");
    Form->Show();
    Pump();
    View = Form->View;
    View->SetFocus();
    Pump();
  }
  void TearDown() override {
    // A message box that comes up while the form is freed is answered No, so no box waits for a
    // user. The answer is taken off again before the next test.
    test::SetMessageBoxAnswer([](const char*, const char*, UINT) { return IDNO; });
    TObject::Free(Form);
    test::SetMessageBoxAnswer(nullptr);
    test::ResetThreadWindows();
    test::PumpMessages();
  }
  void Type(const std::string& S) {
    test::TypeText(S);
    Pump();
  }
  std::string Text() const { return View->GetLines()->GetTextStr(); }

  TfmDemo* Form = nullptr;
  TKlvEdit* View = nullptr;
};

TEST(HostCompanionLists, TheBuiltInTemplates) {
  const std::vector<std::string> T = klv::app::HostTemplates();
  // The list must hold the entry exactly, with the Cyrillic caption in Windows-1251, not in the
  // UTF-8 of this source.
  EXPECT_NE(std::find(T.begin(), T.end(), "[table | " + Cp1251("Таблица") + "]"), T.end());
}

TEST_F(HostCompanions, TypingAMisspellingAndABlankCorrectsIt) {
  Type("ture ");
  EXPECT_EQ(View->GetLines()->Get(0), "true");  // the control trims the trailing blank
  // Five characters were typed, so the caret is at column 6, past the four that are left of the
  // line.
  EXPECT_EQ(View->GetCaretXY(), BufferCoord(6, 1));
  // Ctrl+Z goes through the Edit menu; the character it types must not correct again.
  PressAndPump({VK_CONTROL}, 'Z');
  EXPECT_EQ(View->GetLines()->Get(0), "ture");
}

TEST_F(HostCompanions, CtrlJExpandsTableWithTheCaretInTheCell) {
  Type("  table");
  PressAndPump({VK_CONTROL}, 'J');
  EXPECT_EQ(Text(), "  <table>\r\n    <tr>\r\n      <td></td>\r\n    </tr>\r\n  </table>\r\n");
  // The third line has six blanks and the four characters of "<td>", so column 11 lies between the
  // opening and the closing tag.
  EXPECT_EQ(View->GetCaretXY(), BufferCoord(11, 3));
}

TEST_F(HostCompanions, TheRecorderShortcutsRecordAndPlay) {
  klv::app::THostCompanions* C = dynamic_cast<klv::app::THostCompanions*>(Form->FindComponent("HostCompanions"));
  ASSERT_NE(C, nullptr);
  PressAndPump({VK_CONTROL, VK_SHIFT}, 'R');
  EXPECT_EQ(C->GetRecorder()->GetState(), mrsRecording);
  Type("ab");
  PressAndPump({}, VK_RETURN);
  PressAndPump({VK_CONTROL, VK_SHIFT}, 'R');
  EXPECT_EQ(C->GetRecorder()->GetState(), mrsStopped);
  // The events are a, b and Return; the shortcut that stops the recording is not among them.
  EXPECT_EQ(C->GetRecorder()->EventCount(), 3);
  for (int I = 0; I < 3; ++I) PressAndPump({VK_CONTROL, VK_SHIFT}, 'P');
  // One line comes from the typing and three from the playing. The recorded Return leaves the
  // caret on a new line, so each playing adds a line of its own.
  EXPECT_EQ(Text(), "ab\r\nab\r\nab\r\nab\r\n");
}

}  // namespace
