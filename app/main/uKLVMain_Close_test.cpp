// The main window's close with its full layout (a toolbar moved, a panel docked on
// another side): every save of the shut-down reaches the registry file in one write,
// and the next start finds the layout as it was left.
#include <gtest/gtest.h>

#include "app/parts/AppTestUtil.h"
#include "app/main/MainWindowTestUtil.h"
#include "app/services/uConsts.h"
#include "app/main/uKLVMain.h"
#include "classlib/Registry.h"
#include "bars/kdBarToolbars.h"
#include "docking/kdDockControl.h"
#include "docking/kdDockPanel.h"
#include "platform/RegistryStore.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"
#include "platform/win32_registry.h"

namespace {

namespace test = klv::platform::test;
using klv::app::testutil::Pump;

class CloseTest : public testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolderForTests(Program.Path());
    test::SetMessageBoxAnswer([](const char*, const char*, UINT) { return IDOK; });
  }
  void TearDown() override {
    test::FreezeClock(false);
    klv::platform::registry::SetWriteStepHookForTests(nullptr);
    if (Main) {
      Application->SetMainForm(nullptr);
      TObject::Free(Main);
    }
    SetProgramFolderForTests("");
    test::SetMessageBoxAnswer(nullptr);
    test::ResetThreadWindows();
    test::PumpMessages();
  }
  void Start() { Main = klv::app::testutil::StartMainWindow(); }
  void Close() { klv::app::testutil::CloseMainWindow(Main); }
  void Stop() {
    klv::app::testutil::StopMainWindow(Main);
    Main = nullptr;
  }

  klv::testing::PrivateRegistry Registry{"close-reg"};
  klv::testing::TempFolder Program{"close-prog"};
  TfmKLVMain* Main = nullptr;
};

TEST_F(CloseTest, TheCloseWritesTheRegistryFileOnceWithTheWholeLayout) {
  Start();
  Stop();  // past the first start's own writes
  Start();
  Main->barEdit->SetDockingStyle(dsLeft);
  Main->dpFilesList->DockTo(Main->kdDockSiteRight, dtClient, -1);
  Pump();
  ASSERT_TRUE(klv::platform::RegistryFlushAll());
  int Renames = 0;
  klv::platform::registry::SetWriteStepHookForTests([&](int Step) { Renames += Step == 3; });
  Close();
  klv::platform::registry::SetWriteStepHookForTests(nullptr);
  EXPECT_EQ(Renames, 1);
  EXPECT_EQ(klv::platform::RegistryPendingChanges(), 0u) << "nothing left for the exit";
  TObject::Free(Main);
  Main = nullptr;

  // Read back as the next start reads it.
  klv::platform::RegistryReset();
  Start();
  EXPECT_EQ(Main->barEdit->GetDockingStyle(), dsLeft);
  EXPECT_EQ(Main->dpFilesList->GetDockSite(), Main->kdDockSiteRight);
}

// The factory snapshot of the first showing ("Style_first", "Toolbars_first",
// "Layout_first") reaches the registry file in one write too, with the rest of the start's
// changes, once the window is painted (the timer set at the first showing's end).
TEST_F(CloseTest, TheFactorySnapshotIsWrittenInOneWrite) {
  // The timer comes when the test says, not when a slow painting lets it.
  test::FreezeClock(true);
  Start();
  Stop();
  Start();
  {
    TRegistry Reg;
    ASSERT_TRUE(Reg.DeleteKey(std::string(KLVRegKey) + "\\Layout_first"));
  }
  ASSERT_TRUE(klv::platform::RegistryFlushAll());
  int Renames = 0;
  klv::platform::registry::SetWriteStepHookForTests([&](int Step) { Renames += Step == 3; });
  Main->SaveFactoryLayout();
  EXPECT_EQ(Renames, 0) << "not before the window is painted";
  test::AdvanceClock(20);
  Pump();
  test::FreezeClock(false);
  klv::platform::registry::SetWriteStepHookForTests(nullptr);
  EXPECT_EQ(Renames, 1);
  EXPECT_EQ(klv::platform::RegistryPendingChanges(), 0u);
  for (const char* Key : {"Style_first", "Toolbars_first", "Layout_first"})
    EXPECT_TRUE(RegKeyExists(std::string(KLVRegKey) + "\\" + Key)) << Key;
}

}  // namespace
