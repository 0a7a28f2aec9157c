// What the tests of the stored lists' dialogs share: message boxes recorded and answered,
// a scratch data folder, a dialog shown modally while a step of the test acts in it, and
// a file read back whole.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "classlib/Forms.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace klv::aids::testutil {

namespace pt = klv::platform::test;

inline std::vector<std::string> Shown;  // the message boxes' texts, in order
inline int Answer = IDOK;               // what every box answers

class AidsDialogTest : public klv::classlib::testutil::ControlTest {
 protected:
  void SetUp() override {
    Shown.clear();
    Answer = IDOK;
    pt::SetMessageBoxAnswer([](const char* Text, const char*, UINT) {
      Shown.push_back(Text);
      return Answer;
    });
  }
  void TearDown() override {
    Application->OnIdle = nullptr;
    ControlTest::TearDown();
  }
  // Shows Dialog modally; once it runs, Act acts in it and then Key is pressed (0: none).
  static TModalResult ShowActing(TForm* Dialog, std::function<void()> Act, UINT Key) {
    static std::function<void()> Pending;
    static UINT PendingKey = 0;
    Pending = std::move(Act);
    PendingKey = Key;
    Application->OnIdle = [](TObject*, bool&) {
      if (Pending) {
        std::exchange(Pending, nullptr)();
        // A modal result set here is seen once a message arrives.
        if (TCustomForm* F = Screen->GetActiveForm()) PostMessage(F->Handle(), WM_NULL, 0, 0);
      }
      if (PendingKey) pt::KeyPress(std::exchange(PendingKey, 0u));
    };
    const TModalResult R = Dialog->ShowModal();
    Application->OnIdle = nullptr;
    return R;
  }
  static std::string Read(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  }
  static void Write(const std::string& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary) << Bytes;
  }
  klv::testing::TempFolder Data{"aids-lists"};
};

}  // namespace klv::aids::testutil
