// The main window's panel trees: the reference tree and the code explorer's findings, each
// filled from the model the editing aids build.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "aids/ManualsTree.h"
#include "app/MainWindowTestUtil.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"
#include "treelist/kdTL.h"

namespace {

using klv::app::testutil::Pump;

class PanelTreesTest : public testing::Test {
 protected:
  void SetUp() override { SetProgramFolderForTests(Program.Path()); }
  void TearDown() override {
    Run.Free();
    SetProgramFolderForTests("");
    klv::platform::test::ResetThreadWindows();
    klv::platform::test::PumpMessages();
  }
  klv::testing::PrivateRegistry Registry{"trees-reg"};
  klv::testing::TempFolder Program{"trees-prog"};
  klv::app::testutil::TMainWindowRun Run;
};

// The reference tree and the code explorer's findings are shown in their panels' trees.
TEST_F(PanelTreesTest, ThePanelsTreesShowTheReferenceAndTheCodeExplorersFindings) {
  TfmKLVMain* Main = Run.Start();
  ASSERT_NE(Main->tlManuals, nullptr);
  ASSERT_NE(Main->tlCodeExplorer, nullptr);
  EXPECT_EQ(Main->tlManuals->GetParent()->GetName(), "dpManuals");
  EXPECT_EQ(Main->tlCodeExplorer->GetParent()->GetName(), "dpCodeExplorer");
  ASSERT_FALSE(Main->ManualsTree->Roots.empty());
  ASSERT_EQ(Main->tlManuals->GetCount(), int32_t(Main->ManualsTree->Roots.size()));
  EXPECT_EQ(Main->tlManuals->GetItem(0)->GetString(0), Main->ManualsTree->Roots[0]->Caption);

  klv::testing::TempFolder Files{"layout-trees"};
  const std::string Php = Files.Path() + "/page.php";
  std::ofstream(Php, std::ios::binary) << "<?php\nfunction greet($name) { return $name; }\n?>\n";
  Main->OpenDocument(false, Php, 0, true, "");
  // The scan runs on its worker; its findings reach the tree in its synchronized call.
  for (int I = 0; I < 400 && Main->tlCodeExplorer->GetCount() == 0; ++I) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GT(Main->tlCodeExplorer->GetCount(), 0);
  bool FoundFunction = false;
  for (int32_t R = 0; R < Main->tlCodeExplorer->GetCount(); ++R) {
    TkdTreeListNode* Category = Main->tlCodeExplorer->GetItem(R);
    for (int32_t C = 0; C < Category->GetCount(); ++C)
      if (Category->GetItem(C)->GetString(0).rfind("greet", 0) == 0) {
        FoundFunction = true;
        EXPECT_EQ(Category->GetItem(C)->GetString(1), "2") << "its line, a hidden value";
        EXPECT_EQ(Category->GetItem(C)->GetString(4), Php) << "the document it was found in";
      }
  }
  EXPECT_TRUE(FoundFunction);
}

}  // namespace
