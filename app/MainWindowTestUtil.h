// A main window started and stopped the way the program's main block does it, for tests
// that run it on the headless backend with a private registry and program folder.
#pragma once

#include "app/AppTestUtil.h"
#include "app/uKLVMain.h"
#include "classlib/Forms.h"

namespace klv::app::testutil {

class TMainWindowRun {
 public:
  TMainWindowRun() = default;
  TMainWindowRun(const TMainWindowRun&) = delete;
  TMainWindowRun& operator=(const TMainWindowRun&) = delete;
  ~TMainWindowRun() { Free(); }

  // A start up to the end of the first showing.
  TfmKLVMain* Start() {
    Main = new TfmKLVMain(Application);
    Application->SetMainForm(Main);
    Main->AfterConstruction();
    Main->Show();
    Pump();
    return Main;
  }
  // Closed as the user closes it (the settings are written), then gone.
  void Stop() {
    Application->SetMainForm(nullptr);
    Main->Close();
    Free();
  }
  void Free() {
    if (!Main) return;
    Application->SetMainForm(nullptr);
    TObject::Free(Main);
    Main = nullptr;
  }

  TfmKLVMain* Main = nullptr;
};

}  // namespace klv::app::testutil
