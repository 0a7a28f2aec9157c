// A started main window for the tests of its completion and description panel: a private
// registry and program folder, documents written to a scratch folder and opened with the
// focus in their edit control, and the keys the user presses.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app/main/MainWindowTestUtil.h"
#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "classlib/Threads.h"
#include "editor/KlvEdit.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace klv::app::testutil {

class AidsMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolderForTests(Program.Path());
    Main = Run.Start();
  }
  void TearDown() override {
    if (Main)
      for (int32_t I = 0; I < Main->EditorCount(); ++I) Main->Editors(I)->seEditor->SetModified(false);
    Run.Free();
    Main = nullptr;
    SetProgramFolderForTests("");
    klv::platform::test::ResetThreadWindows();
    klv::platform::test::PumpMessages();
  }

  // A file of the scratch folder opened in front, the keys going to its edit control.
  TfmEditor* Open(const std::string& Name, const std::string& Text) {
    const std::string Path = Files.Path() + "/" + Name;
    std::ofstream(Path, std::ios::binary) << Text;
    TfmEditor* E = Main->OpenDocument(false, Path, 0, true, "");
    Pump();
    if (E) Main->ActivateEditor(E->GetDocumentName(), true);
    Pump();
    return E;
  }
  static void Press(UINT Key, bool Ctrl = false, bool Shift = false) {
    namespace pt = klv::platform::test;
    if (Ctrl) pt::KeyDown(VK_CONTROL);
    if (Shift) pt::KeyDown(VK_SHIFT);
    pt::KeyPress(Key);
    if (Shift) pt::KeyUp(VK_SHIFT);
    if (Ctrl) pt::KeyUp(VK_CONTROL);
    Pump();
  }
  static void Type(const std::string& Text) {
    klv::platform::test::TypeText(Text);
    Pump();
  }
  // Runs the loop (timers, the workers' calls) until Done, at most Seconds.
  static bool PumpUntil(const std::function<bool()>& Done, int Seconds = 10) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (!Done() && std::chrono::steady_clock::now() < Deadline) {
      klv::classlib::CheckSynchronize(5);
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Done();
  }

  klv::testing::PrivateRegistry Registry{"aids-main-reg"};
  klv::testing::TempFolder Program{"aids-main-prog"};
  klv::testing::TempFolder Files{"aids-main-files"};
  TMainWindowRun Run;
  TfmKLVMain* Main = nullptr;
};

}  // namespace klv::app::testutil
