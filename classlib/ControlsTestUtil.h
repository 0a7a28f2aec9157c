// Shared helpers for the control, form and thread tests (headless backend).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "platform/user_testing.h"

namespace klv::classlib::testutil {

namespace pt = klv::platform::test;

inline std::string RectText(const TRect& R) {
  return std::to_string(R.left) + "," + std::to_string(R.top) + "," + std::to_string(R.right) + "," +
         std::to_string(R.bottom);
}

// Frees with TObject::Free (BeforeDestruction first), as an owner would.
struct TFreer {
  void operator()(TObject* O) const { TObject::Free(O); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFreer>;

// A borderless form at Left, Top of the given size (client area = bounds).
inline TOwned<TForm> PlainForm(int W = 400, int H = 300, int Left = 0, int Top = 0) {
  TOwned<TForm> F(new TForm(nullptr));
  F->SetBorderStyle(bsNone);
  F->SetBounds(Left, Top, W, H);
  return F;
}

// The screen point of a point in a control's client area.
inline TPoint ScreenPoint(TControl* C, int X, int Y) { return C->ClientToScreen(TPoint{X, Y}); }

inline void Click(TControl* C, int X, int Y) {
  const TPoint P = ScreenPoint(C, X, Y);
  pt::MouseClick(P.x, P.y);
}

inline void Pump() {
  Application->ProcessMessages();
  pt::PumpMessages();
}

// Runs the actions one by one, each the next time the loop has nothing to do (a modal
// form's loop too).
class IdleScript {
 public:
  explicit IdleScript(std::vector<std::function<void()>> Steps) : FSteps(std::move(Steps)) {
    FSaved = Application->OnIdle;
    Application->OnIdle = MakeEvent(this, &IdleScript::Idle);
  }
  ~IdleScript() { Application->OnIdle = FSaved; }
  IdleScript(const IdleScript&) = delete;
  IdleScript& operator=(const IdleScript&) = delete;
  size_t Done() const { return FNext; }

 private:
  void Idle(TObject*, bool& Done) {
    if (FNext < FSteps.size()) {
      FSteps[FNext++]();
      Done = false;
    }
  }
  std::vector<std::function<void()>> FSteps;
  size_t FNext = 0;
  TIdleEvent FSaved;
};

class ControlTest : public ::testing::Test {
 protected:
  void TearDown() override {
    pt::SetMessageBoxAnswer(nullptr);
    pt::ResetThreadWindows();
    pt::PumpMessages();
  }
};

}  // namespace klv::classlib::testutil
