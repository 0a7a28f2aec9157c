// Test support for the text tools' dialogs: a dialog made for one test, and a modal showing
// driven by one action once the dialog's loop runs (a key, clicks).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "classlib/ControlsTestUtil.h"
#include "classlib/Forms.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace tool_dialogs_test {

namespace test = klv::platform::test;

class DialogTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Application->OnIdle = nullptr;
    test::ResetThreadWindows();
    test::PumpMessages();
  }
  template <class TDialog>
  static std::unique_ptr<TDialog> Make() {
    std::unique_ptr<TDialog> Dialog(new TDialog(nullptr));
    Dialog->AfterConstruction();
    return Dialog;
  }
  // Shows Dialog modally and runs Act once its loop is idle; Esc afterwards if it stays.
  static TModalResult ShowDoing(TForm* Dialog, std::function<void()> Act) {
    int Step = 0;
    Application->OnIdle = [&](TObject*, bool&) {
      if (Step++ == 0)
        Act();
      else if (Step > 50)
        test::KeyPress(VK_ESCAPE);
    };
    const TModalResult R = Dialog->ShowModal();
    Application->OnIdle = nullptr;
    return R;
  }
  // A double click in the middle of a control's left part.
  static void DoubleClick(TControl* C) {
    const TPoint P = C->ClientToScreen(TPoint{8, C->GetHeight() / 2});
    test::MouseClick(P.x, P.y);
    test::MouseClick(P.x, P.y);
  }
};

}  // namespace tool_dialogs_test
