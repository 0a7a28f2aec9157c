// The data editors in the host: the documents list in step with the tabs, Replace with
// the session's earlier texts, Go to line bounded by the line count.
#include "testhost/HostEditors.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/parts/AppTestUtil.h"
#include "testhost/demo_form.h"
#include "platform/user_testing.h"

namespace {

namespace fs = std::filesystem;
namespace test = klv::platform::test;
using klv::app::TfmDemo;
using klv::app::THostEditors;

using klv::app::testutil::Pump;

// Drives a real demo form with typed keys, mouse clicks and menu items and checks what the list,
// the dialogs and the documents then show. Each test starts from a new form and an empty temporary
// folder. WithDialog gets inside a modal dialog: it sets an idle handler and clicks the menu item,
// and the handler acts on the form while that click is still running.
class HostEditorsTest : public testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("klv-hosteditors-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    Form = new TfmDemo(nullptr);
    Editors = Form->GetHostEditors();
  }
  void TearDown() override {
    Application->OnIdle = nullptr;
    // A document changed by a test may ask whether to save when the form goes; answering No keeps
    // the teardown from waiting for a user. The answer is taken back once the form is freed.
    test::SetMessageBoxAnswer([](const char*, const char*, UINT) { return IDNO; });
    TObject::Free(Form);
    test::SetMessageBoxAnswer(nullptr);
    test::ResetThreadWindows();
    Pump();
    fs::remove_all(Dir);
  }
  std::string Fixture(const std::string& Name, const std::string& Text) {
    const fs::path P = Dir / Name;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(P, std::ios::binary) << Text;
    return P.string();
  }
  // Runs Act on the shown dialog once the modal loop idles, while Menu's item runs.
  template <class TDialog>
  void WithDialog(TDialog* THostEditors::*Shown, const std::function<void(TDialog*)>& Act, TMenuItem* Item) {
    int Steps = 0;
    Application->OnIdle = [&](TObject*, bool& Done) {
      TDialog* D = Editors->*Shown;
      // Idle can come many times, also before the dialog shows; Steps lets Act run once.
      if (!D || !D->HandleAllocated() || !IsWindowVisible(D->Handle()) || Steps) return;
      ++Steps;
      Act(D);
      // Asks for another idle pass instead of a wait, so the modal loop turns again and sees the
      // result Act has set.
      Done = false;
    };
    Item->Click();
    Pump();
    // The handler refers to this call's locals and must go before they do.
    Application->OnIdle = nullptr;
    EXPECT_EQ(Steps, 1);
  }
  fs::path Dir;
  TfmDemo* Form = nullptr;
  THostEditors* Editors = nullptr;
};

TEST_F(HostEditorsTest, TheListFollowsTheDocumentsAndAClickActivatesOne) {
  Form->OpenDocuments({Fixture("a.txt", "A\n"), Fixture("b.txt", "B\n")});
  Form->Show();
  Pump();
  THostEditors* L = Editors;
  ASSERT_EQ(L->ListCount(), 2);
  EXPECT_EQ(L->ListText(0), "a.txt");
  EXPECT_EQ(L->ListItemIndex(), 1);
  EXPECT_EQ(L->ListImage(1), 0);
  test::TypeText("x");
  Pump();
  EXPECT_EQ(L->ListImage(1), 1);  // modified
  EXPECT_EQ(L->ListImage(0), 0);
  const TRect R = L->ListItemRect(0);
  const TPoint P = L->ListControl()->ClientToScreen(TPoint{R.left + 20, (R.top + R.bottom) / 2});
  test::MouseClick(P.x, P.y);
  Pump();
  EXPECT_EQ(Form->ActiveDocument(), 0);
  EXPECT_EQ(Form->View->GetLines()->Get(0), "A");
  Form->CloseDocument(0);
  Pump();
  // Closing the first document moves b.txt from index 1 to 0, and its modified picture moves with
  // it.
  EXPECT_EQ(L->ListCount(), 1);
  EXPECT_EQ(L->ListImage(0), 1);
}

TEST_F(HostEditorsTest, ReplaceOffersTheTextsUsedBefore) {
  ASSERT_TRUE(Form->OpenDocument(Fixture("r.txt", "one two\n")));
  Form->Show();
  Pump();
  WithDialog<klv::app::TfmHostReplace>(
      &THostEditors::ShownReplace,
      [](klv::app::TfmHostReplace* D) {
        EXPECT_EQ(D->FindItems()->GetCount(), 0);
        D->SetTexts("one", "1");
        D->SetModalResult(mrOk);
      },
      Form->miReplace);
  EXPECT_EQ(Form->View->GetLines()->Get(0), "1 two");
  WithDialog<klv::app::TfmHostReplace>(
      &THostEditors::ShownReplace,
      [](klv::app::TfmHostReplace* D) {
        EXPECT_EQ(D->FindItems()->GetCommaText(), "one");
        EXPECT_EQ(D->ReplaceItems()->GetCommaText(), "1");
        D->SetModalResult(mrCancel);
      },
      Form->miReplace);
  THostEditors::Remember(Editors->FindHistory(), "two");
  // From [one], adding two gave [two, one]; adding one again moves it back to the front.
  THostEditors::Remember(Editors->FindHistory(), "one");
  EXPECT_EQ(Editors->FindHistory()->GetCommaText(), "one,two");
}

TEST_F(HostEditorsTest, GoToLineIsBoundedByTheLineCount) {
  std::string Text;
  for (int I = 1; I <= 20; ++I) Text += "line " + std::to_string(I) + "\n";
  ASSERT_TRUE(Form->OpenDocument(Fixture("g.txt", Text)));
  Form->Show();
  Pump();
  WithDialog<klv::app::TfmGoToLine>(
      &THostEditors::ShownGoToLine,
      [](klv::app::TfmGoToLine* D) {
        EXPECT_EQ(D->MinLine(), 1);
        // The text ends with a line break, which may count as one more empty line, so 20 is a
        // lower limit here and the last check compares with the real count.
        EXPECT_GE(D->MaxLine(), 20);
        D->SetLine(12);
        D->SetModalResult(mrOk);
      },
      Editors->miGoToLine);
  EXPECT_EQ(Form->View->GetCaretY(), 12);
  WithDialog<klv::app::TfmGoToLine>(
      &THostEditors::ShownGoToLine,
      [](klv::app::TfmGoToLine* D) {
        D->SetLine(500);  // clamped to the last line
        D->SetModalResult(mrOk);
      },
      Editors->miGoToLine);
  EXPECT_EQ(Form->View->GetCaretY(), Form->View->GetLines()->GetCount());
}

}  // namespace
