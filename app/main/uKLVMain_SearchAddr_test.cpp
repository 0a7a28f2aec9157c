// "Перейти по адресу": the first selected node of the code explorer goes to the desktop's
// opener when it is an address; anything else is refused with a message, and nothing
// happens without a document or a selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main/MainWindowTestUtil.h"
#include "classlib/Scopes.h"
#include "platform/CodePages.h"
#include "platform/Process.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"
#include "treelist/kdTL.h"

namespace {

using namespace klv::app::testutil;
namespace pt = klv::platform::test;

// Kept at namespace scope because the message box answer below captures nothing. The test never
// clears it and counts from an empty list.
std::vector<std::string> Shown;

TEST(GoToAddress, TheSelectedAddressGoesToTheOpener) {
  klv::testing::PrivateRegistry Registry{"goto-addr-registry"};
  klv::testing::TempFolder Program{"goto-addr-program"};
  SetProgramFolderForTests(Program.Path());
  std::vector<std::vector<std::string>> Started;
  // Returning true reports a successful start without launching a process. The lambda holds
  // Started by reference, so it must be removed before Started goes.
  klv::platform::SetProcessStarterForTests([&](const std::vector<std::string>& Argv, std::string*) {
    Started.push_back(Argv);
    return true;
  });
  pt::SetMessageBoxAnswer([](const char* Text, const char*, UINT) {
    Shown.push_back(Text);
    return IDOK;
  });
  // Locals are destroyed in reverse order: Run goes first, with both hooks still set, then this
  // guard removes them while Started is still alive.
  TScopeExit Restore([] {
    klv::platform::SetProcessStarterForTests(nullptr);
    pt::SetMessageBoxAnswer(nullptr);
    SetProgramFolderForTests("");
    pt::ResetThreadWindows();
    pt::PumpMessages();
  });
  TMainWindowRun Run;
  TfmKLVMain* Main = Run.Start();
  ASSERT_TRUE(Main->ActiveEditor());
  TkdTreeListNode* Category = Main->tlCodeExplorer->Add();
  Category->SetString(0, Cp1251("Адреса"));
  TkdTreeListNode* Address = Category->AddChild();
  Address->SetString(0, "\"www.example.org\"");
  TkdTreeListNode* Script = Category->AddChild();
  Script->SetString(0, "\"javascript:go()\"");

  Main->kdGoToAddr->Execute();  // nothing selected
  EXPECT_TRUE(Started.empty());
  EXPECT_TRUE(Shown.empty());
  Address->SetSelected(true);
  Main->kdGoToAddr->Execute();
  ASSERT_EQ(Started.size(), 1u);
  EXPECT_EQ(Started[0].back(), "http://www.example.org");
  // The handler reads only selected item 0, so the earlier node is deselected to leave Script as
  // the sole choice.
  Address->SetSelected(false);
  Script->SetSelected(true);
  Main->kdGoToAddr->Execute();
  // Still 1 from the first address: the refused text adds a message, not a second start.
  EXPECT_EQ(Started.size(), 1u);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find("javascript:go()"), std::string::npos);
  Run.Stop();
}

}  // namespace
