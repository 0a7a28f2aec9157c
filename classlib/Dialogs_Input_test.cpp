// The input box: what the form starts from, and what OK and Cancel hand back.
#include <gtest/gtest.h>

#include <string>

#include "classlib/ControlsTestUtil.h"
#include "classlib/Dialogs.h"
#include "classlib/StdCtrls.h"

using namespace klv::classlib::testutil;

namespace {

// Checks what the input box starts from and what it returns. The first two tests set the form's
// static driver, which reads or fills the controls and picks the modal result; the third sets none
// and sends keys instead. TearDown clears the driver, whose lambdas refer to locals of the test.
class InputBoxTest : public ControlTest {
 protected:
  void TearDown() override {
    TInputQueryForm::TestDriver = nullptr;
    ControlTest::TearDown();
  }
};

TEST_F(InputBoxTest, TheFormShowsCaptionPromptAndTheValueSelected) {
  std::string Seen;
  TInputQueryForm::TestDriver = [&](TInputQueryForm& F) {
    EXPECT_EQ(F.GetCaption(), "Code");
    EXPECT_EQ(F.lbPrompt->GetCaption(), "Type the code");
    // #FFFFFF has 7 characters, so a length of 7 means all of it.
    EXPECT_EQ(F.edValue->GetSelLength(), 7) << "the old value is selected for typing over";
    Seen = F.edValue->GetText();
    F.SetModalResult(mrCancel);
  };
  std::string Value = "#FFFFFF";
  EXPECT_FALSE(InputQuery("Code", "Type the code", Value));
  EXPECT_EQ(Seen, "#FFFFFF");
  EXPECT_EQ(Value, "#FFFFFF") << "Cancel leaves the value";
}

TEST_F(InputBoxTest, OkHandsBackWhatWasTypedAndCancelTheDefault) {
  struct Case {
    const char* Name;
    TModalResult Result;
    const char* Expect;
  } Cases[] = {{"ok", mrOk, "ff8000"}, {"cancel", mrCancel, "#FFFFFF"}};
  for (const Case& C : Cases) {
    TInputQueryForm::TestDriver = [&](TInputQueryForm& F) {
      // Both cases type the same text, so only the modal result decides which string comes back.
      F.edValue->SetText("ff8000");
      F.SetModalResult(C.Result);
    };
    EXPECT_EQ(InputBox("Code", "Type", "#FFFFFF"), C.Expect) << C.Name;
  }
}

TEST_F(InputBoxTest, EnterTakesTheTextAndEscapeCancelsInTheRealForm) {
  struct Case {
    const char* Name;
    UINT Key;
    bool Taken;
  } Cases[] = {{"enter", VK_RETURN, true}, {"escape", VK_ESCAPE, false}};
  for (const Case& C : Cases) {
    IdleScript Script({[] { pt::TypeText("abc"); }, [&] { pt::KeyPress(C.Key); }});
    std::string Value = "old";
    EXPECT_EQ(InputQuery("Code", "Type", Value), C.Taken) << C.Name;
    // The typed abc replaces old instead of joining it, which also shows that the text starts out
    // selected.
    EXPECT_EQ(Value, C.Taken ? "abc" : "old") << C.Name;
  }
}

}  // namespace
