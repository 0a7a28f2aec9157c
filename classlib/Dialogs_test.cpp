// Message dialogs: captions, icons and buttons given to the message box, and answers.
#include "classlib/Dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "classlib/ControlsTestUtil.h"

using namespace klv::classlib::testutil;

namespace {

struct Shown {
  std::string Text, Caption;
  UINT Type = 0;
};
Shown gShown;
int gAnswer = IDOK;

class DialogsTest : public ControlTest {
 protected:
  void SetUp() override {
    gShown = Shown{};
    pt::SetMessageBoxAnswer([](const char* Text, const char* Caption, UINT Type) {
      gShown = Shown{Text, Caption, Type};
      return gAnswer;
    });
  }
};

TEST_F(DialogsTest, MessageDlgShowsTypeCaptionIconAndButtonsAndReturnsTheAnswer) {
  struct Case {
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    int Answer;
    const char* Caption;
    UINT Flags;
    int32_t Result;
  } const Cases[] = {
      {mtWarning, TMsgDlgButtons{mbOK}, IDOK, "Warning", MB_OK | MB_ICONWARNING, mrOk},
      {mtError, mbOKCancel, IDCANCEL, "Error", MB_OKCANCEL | MB_ICONSTOP, mrCancel},
      {mtConfirmation, mbYesNoCancel, IDNO, "Confirm", MB_YESNOCANCEL | MB_ICONQUESTION, mrNo},
      {mtInformation, mbYesNo, IDYES, "Information", MB_YESNO | MB_ICONINFORMATION, mrYes},
      {mtConfirmation, TMsgDlgButtons{mbRetry, mbCancel, mbHelp}, IDRETRY, "Confirm",
       MB_RETRYCANCEL | MB_HELP | MB_ICONQUESTION, mrRetry},
      {mtWarning, mbAbortRetryIgnore, IDIGNORE, "Warning", MB_ABORTRETRYIGNORE | MB_ICONWARNING, mrIgnore},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Caption);
    gAnswer = C.Answer;
    EXPECT_EQ(MessageDlg("Save changes?", C.Type, C.Buttons, 0), C.Result);
    EXPECT_EQ(gShown.Text, "Save changes?");
    EXPECT_EQ(gShown.Caption, C.Caption);
    EXPECT_EQ(gShown.Type, C.Flags);
  }
}

TEST_F(DialogsTest, ButtonsTheBoxCannotShowRaiseWithoutShowingAnything) {
  EXPECT_THROW(MessageDlg("x", mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbYesToAll, mbNoToAll}, 0),
               EInvalidOperation);
  EXPECT_THROW(MessageDlg("x", mtConfirmation, TMsgDlgButtons{mbOK, mbNo}, 0), EInvalidOperation);
  EXPECT_EQ(gShown.Text, "");
}

TEST_F(DialogsTest, ShowMessageUsesTheApplicationTitle) {
  Application->SetTitle("Kelvora");
  gAnswer = IDOK;
  ShowMessage("Done");
  EXPECT_EQ(gShown.Text, "Done");
  EXPECT_EQ(gShown.Caption, "Kelvora");
  EXPECT_EQ(gShown.Type, static_cast<UINT>(MB_OK));
  Application->SetTitle("");
}

}  // namespace
