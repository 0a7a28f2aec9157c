// Runs of the program one after another for the tests of what outlives a run (auto-save
// copies, crash recovery, working sets): a main window as after its first showing, without
// the settings and reference data, on a private registry and data folder; each start is
// another run, and a stop is a killed program that leaves its copies behind.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/dialogs/uFilesRestore.h"
#include "app/document/uEditor.h"
#include "app/parts/AppTestUtil.h"
#include "app/main/uKLVMain.h"
#include "app/services/AutoSaveStore.h"
#include "classlib/AppEvnts.h"
#include "editor/KlvEdit.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace klv::app::testutil {

class MainRunTest : public ::testing::Test {
 protected:
  // Tag names the scratch folder ("TAG") and registry ("TAG-reg"); the runs' owners are
  // OWNER1, OWNER2, ...
  MainRunTest(const std::string& Tag, const std::string& Owner)
      : Registry(Tag + "-reg"), Dir(Tag), OwnerPrefix(Owner) {}

  klv::testing::PrivateRegistry Registry;
  klv::testing::TempFolder Dir;
  TfmKLVMain* Main = nullptr;
  int Runs = 0;

  void SetUp() override {
    std::filesystem::create_directories(Dir.Path() + "/prog/KLV_Main");
    std::filesystem::create_directories(Dir.Path() + "/site");
    SetProgramFolderForTests(Dir.Path() + "/prog/");
    klv::platform::test::SetMessageBoxAnswer([](const char*, const char*, UINT) { return IDNO; });
    StartMain();
  }
  void TearDown() override {
    StopMain();
    klv::platform::test::SetMessageBoxAnswer(nullptr);
    SetAutoSaveOwnerForTests("");
    SetProgramFolderForTests("");
    klv::platform::test::ResetThreadWindows();
    Pump();
  }
  // Each start is another run of the program: the copies of the one before belong to an
  // owner that no longer runs.
  void StartMain() {
    SetAutoSaveOwnerForTests(OwnerPrefix + std::to_string(++Runs) + " 1 1 :0");
    Main = new TfmKLVMain(Application);
    Application->SetMainForm(Main);
    Main->OnShow = nullptr;  // its first-show handler would open documents of its own
    Main->ProgramFolderWritable = true;
    Main->StartupComplete = true;
    Main->Show();
    Pump();
  }
  // Gone without a word, as a killed program: no shut-down, nothing deleted.
  void StopMain() {
    if (!Main) return;
    Main->StartupComplete = false;  // closing asks nothing
    for (int32_t I = Main->EditorCount() - 1; I >= 0; --I)
      if (TfmEditor* E = Main->Editors(I)) E->seEditor->SetModified(false);
    Application->SetMainForm(nullptr);
    TObject::Free(Main);
    Main = nullptr;
    Pump();
  }
  // A file of the scratch folder's "site" holding Bytes; its path.
  std::string File(const std::string& Name, const std::string& Bytes) {
    const std::string P = Dir.Path() + "/site/" + Name;
    std::ofstream(P, std::ios::binary) << Bytes;
    return P;
  }
  // The text of a document's copy, read through its proof.
  static std::string CopyText(const std::string& Key) {
    TAutoSaveHeader H;
    std::string Text, Why;
    const std::string Bytes = klv::testing::ReadFileBytes(*klv::platform::NativePath(AutoSaveName(Key)));
    return ParseAutoSaveCopy(Bytes, H, Text, Why) == TAutoSaveCopyState::acsDamaged ? "<damaged: " + Why + ">" : Text;
  }
  // The restore after a crash, its notice closed as the user would while it runs.
  void Restore() {
    TApplicationEvents Watch{nullptr};
    Watch.OnIdle = [](TObject*, bool& Done) {
      Done = false;
      for (int32_t I = 0; I < Screen->GetFormCount(); ++I)
        if (auto* Notice = dynamic_cast<TfmFilesRestore*>(Screen->GetForms(I)); Notice && Notice->GetVisible())
          Notice->SetModalResult(mrOk);
    };
    Main->RestoreAfterCrash();
  }

 private:
  std::string OwnerPrefix;
};

}  // namespace klv::app::testutil
