// The main window of the tests and benchmarks that start and close it whole: made, shown
// and its first showing over as the program's main block does it, and closed as the user
// closes it.
#pragma once

#include "app/parts/AppTestUtil.h"
#include "app/main/uKLVMain.h"
#include "classlib/Forms.h"

namespace klv::app::testutil {

// Made, shown and its first showing over: what the user sees as the program ready.
inline TfmKLVMain* StartMainWindow() {
  auto* Form = new TfmKLVMain(Application);
  Application->SetMainForm(Form);
  Form->AfterConstruction();
  Form->Show();
  Pump();
  return Form;
}

// Closed (the settings written); the window itself is still there.
inline void CloseMainWindow(TfmKLVMain* Form) {
  Application->SetMainForm(nullptr);
  Form->Close();
}

inline void StopMainWindow(TfmKLVMain* Form) {
  CloseMainWindow(Form);
  TObject::Free(Form);
}

// One window at a time for a test's fixture: started, stopped or freed, never left behind.
class TMainWindowRun {
 public:
  TMainWindowRun() = default;
  TMainWindowRun(const TMainWindowRun&) = delete;
  TMainWindowRun& operator=(const TMainWindowRun&) = delete;
  ~TMainWindowRun() { Free(); }

  TfmKLVMain* Start() { return Main = StartMainWindow(); }
  // Closed as the user closes it (the settings are written), then gone.
  void Stop() {
    CloseMainWindow(Main);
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
