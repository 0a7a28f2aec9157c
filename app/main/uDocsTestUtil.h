// A main window for the document tests: shown as the application's main form on the
// headless display, a private registry and scratch folder, message boxes and the save
// dialog answered by the test, and small helpers to read the result.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "classlib/ControlsTestUtil.h"
#include "dataeditors/dximctrl.h"
#include "classlib/Dialogs.h"
#include "classlib/StdCtrls.h"
#include "classlib/SysUtils.h"
#include "editor/KlvHighlighterMulti.h"
#include "highlight/KlvHighlighterShared.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"

namespace klv::app::testutil {

namespace pt = klv::platform::test;

// What the message boxes said, in order, and the answer they all get.
inline std::vector<std::string> Shown;
inline int Answer = IDOK;
// What the save and open dialogs do; unset: cancel.
inline std::function<void(TFileDialogForm&)> SaveAsAnswer;

class DocsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Shown.clear();
    Answer = IDOK;
    SaveAsAnswer = nullptr;
    pt::SetMessageBoxAnswer([](const char* Text, const char*, UINT) {
      Shown.push_back(Text);
      return Answer;
    });
    TFileDialogForm::TestDriver = [](TFileDialogForm& F) {
      if (SaveAsAnswer)
        SaveAsAnswer(F);
      else
        F.SetModalResult(mrCancel);
    };
    Dir = std::filesystem::path(FFolder.Path());
    Main = new TfmKLVMain(nullptr);
    Application->SetMainForm(Main);
    Main->Show();
    Pump();
    // The first showing opened a new document; the tests start from none.
    Reset();
    Main->WindowNameCounter = 1;
  }
  void TearDown() override {
    for (int32_t I = 0; I < Main->EditorCount(); ++I) Main->Editors(I)->seEditor->SetModified(false);
    TObject::Free(Main);
    fmKLVMain = nullptr;
    Application->SetMainForm(nullptr);
    TFileDialogForm::TestDriver = nullptr;
    pt::SetMessageBoxAnswer(nullptr);
    pt::ResetThreadWindows();
    pt::PumpMessages();
  }
  static void Pump() { pt::PumpMessages(); }
  // Every document closed without a question; untitled numbers start again.
  void CloseAllQuietly() {
    while (Main->EditorCount() > 0) {
      TfmEditor* E = Main->Editors(0);
      E->seEditor->SetModified(false);
      E->Close();
    }
    Pump();
  }
  void Reset() {
    CloseAllQuietly();
    Main->UntitledCounter = 1;
    Shown.clear();
  }
  // A file in the scratch folder (Rel in UTF-8), its full name as the program names it.
  std::string Make(const std::string& Rel, const std::string& Text = "x") {
    const auto P = Dir / Rel;
    std::filesystem::create_directories(P.parent_path());
    std::ofstream(P, std::ios::binary) << Text;
    return *klv::platform::PathFromNative(P.string());
  }
  std::string D() const { return *klv::platform::PathFromNative(Dir.string()) + "/"; }
  static std::string Read(const std::string& Name) {
    std::ifstream In(*klv::platform::NativePath(Name), std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  }
  static std::string U(int N) { return UntitledCaption(N); }
  // The open documents' keys in the order they were opened.
  std::vector<std::string> Keys() const {
    std::vector<TfmEditor*> All;
    for (int32_t I = 0; I < Main->EditorCount(); ++I) All.push_back(Main->Editors(I));
    auto Number = [](TfmEditor* E) { return std::stoi(E->GetName().substr(8)); };
    std::sort(All.begin(), All.end(), [&](TfmEditor* A, TfmEditor* B) { return Number(A) < Number(B); });
    std::vector<std::string> K;
    for (TfmEditor* E : All) K.push_back(E->GetDocumentName());
    return K;
  }
  // The keys in window order, the active document first.
  std::vector<std::string> WindowOrder() const {
    std::vector<std::string> K;
    for (int32_t I = 0; I < Main->EditorCount(); ++I) K.push_back(Main->Editors(I)->GetDocumentName());
    return K;
  }
  std::vector<std::string> ListItems() const {
    std::vector<std::string> K;
    for (int32_t I = 0; I < Main->lbFilesList->GetItems()->GetCount(); ++I)
      K.push_back(Main->lbFilesList->GetItems()->Get(I));
    return K;
  }
  // Text typed at the start of the document, as the user would (modified and marked).
  static void Type(TfmEditor* E, const std::string& Text) {
    E->seEditor->SetCaretXY(BufferCoord(1, 1));
    E->seEditor->SetSelText(Text);
  }

  klv::testing::PrivateRegistry FRegistry{"docs-registry"};
  klv::testing::TempFolder FFolder{"docs"};
  std::filesystem::path Dir;
  TfmKLVMain* Main = nullptr;
};

}  // namespace klv::app::testutil
