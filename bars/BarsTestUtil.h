// Shared helpers of the command-bar tests: a form with a bar manager on the headless
// backend, and items that count what they are told.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bars/kdBar.h"
#include "classlib/ControlsTestUtil.h"
#include "classlib/Forms.h"
#include "platform/user_testing.h"

namespace klv::bars::testutil {

using klv::classlib::testutil::TOwned;

// How far a pixel lies from another, over the three channels.
inline int ColourDistance(uint32_t A, uint32_t B) {
  return std::abs(int(A >> 16 & 0xFF) - int(B >> 16 & 0xFF)) + std::abs(int(A >> 8 & 0xFF) - int(B >> 8 & 0xFF)) +
         std::abs(int(A & 0xFF) - int(B & 0xFF));
}

// The text drawn in a band of pixels: its first and last columns and its pixel count, a
// pixel counting when it stands out from the background.
struct Ink {
  int First = -1, Last = -1, Pixels = 0;
  template <class PixelAt>
  static Ink Of(int Left, int Right, int Top, int Bottom, uint32_t Background, PixelAt&& At) {
    Ink I;
    for (int X = Left; X < Right; ++X)
      for (int Y = Top; Y < Bottom; ++Y)
        if (ColourDistance(At(X, Y), Background) > 200) {
          if (I.First < 0) I.First = X;
          I.Last = X;
          ++I.Pixels;
        }
    return I;
  }
  int Span() const { return First < 0 ? 0 : Last - First + 1; }
};

// A button that counts the repaints asked of its views.
class TCountingButton : public TkdBarButton {
 public:
  using TkdBarButton::TkdBarButton;
  int ViewUpdates = 0;
  bool Large = false, Hot = false;
  void UpdateViews() override {
    ++ViewUpdates;
    TkdBarButton::UpdateViews();
  }
  bool UsesLargeImages() const override { return Large; }
  bool UsesHotImages() const override { return Hot; }
};

// Drives a modal loop (a drag) from inside: Start enters the loop, and each step runs on a
// thread timer that the loop's own message dispatch serves, with a few idle ticks after
// it for the loop to take the input the step injected; once the steps run out the capture
// is released, which ends any loop.
struct LoopScript {
  static std::vector<std::function<void()>>& Steps() {
    static std::vector<std::function<void()>> S;
    return S;
  }
  static void Tick(HWND, UINT, UINT_PTR Id, DWORD) {
    auto& S = Steps();
    if (S.empty()) {
      KillTimer(nullptr, Id);
      ReleaseCapture();
      return;
    }
    auto Step = S.front();
    S.erase(S.begin());
    Step();
  }
  static void Run(const std::function<void()>& Start, std::vector<std::function<void()>> Script) {
    Steps().clear();
    for (auto& Step : Script) {
      Steps().push_back(std::move(Step));
      for (int I = 0; I < 3; ++I) Steps().push_back([] {});
    }
    const UINT_PTR Id = SetTimer(nullptr, 0, 1, &LoopScript::Tick);
    Start();
    KillTimer(nullptr, Id);
    Steps().clear();
  }
};

// Moves to and clicks a screen point, as a hand does, and lets the program take it.
inline void ClickOnScreen(POINT P) {
  klv::platform::test::MouseMove(P.x, P.y);
  klv::platform::test::MouseClick(P.x, P.y);
  klv::platform::test::PumpMessages();
}

// Moves to and clicks the middle of a link's place in a bar window.
inline void ClickLink(TCustomkdBarControl* Window, TkdBarItemLink* Link) {
  const RECT E = Link->ItemRect;
  POINT P{(E.left + E.right) / 2, (E.top + E.bottom) / 2};
  ClientToScreen(Window->GetHandle(), &P);
  ClickOnScreen(P);
}

// The middle of a combo view's drop button, on the screen.
inline POINT DropButtonOnScreen(TCustomkdBarComboControl* View) {
  const RECT B = View->GetDropButtonRect();
  POINT P{(B.left + B.right) / 2, (B.top + B.bottom) / 2};
  ClientToScreen(View->Parent()->GetHandle(), &P);
  return P;
}

class BarTest : public klv::classlib::testutil::ControlTest {
 protected:
  void SetUp() override {
    Form = klv::classlib::testutil::PlainForm(400, 300);
    Manager = new TkdBarManager(Form.get());
  }
  void TearDown() override {
    Form.reset();
    klv::classlib::testutil::ControlTest::TearDown();
  }
  TkdBarButton* Button(const std::string& Caption) {
    auto* B = new TkdBarButton(Form.get());
    B->SetCaption(Caption);
    return B;
  }
  TkdBar* Bar(const std::string& Caption) {
    TkdBar* B = Manager->Bars()->Add();
    B->SetCaption(Caption);
    return B;
  }
  TkdBarItemLink* Link(TkdBar* ABar, TkdBarItem* Item) {
    TkdBarItemLink* L = ABar->ItemLinks()->Add();
    L->SetItem(Item);
    return L;
  }
  // Item alone on a new toolbar docked at the top, shown and laid out.
  template <class T>
  T* OnDockedToolbar(T* Item, const std::string& Caption) {
    TkdBar* B = Bar(Caption);
    Link(B, Item);
    B->SetDockingStyle(dsTop);
    B->SetVisible(true);
    klv::platform::test::PumpMessages();
    return Item;
  }
  TOwned<TForm> Form;
  TkdBarManager* Manager = nullptr;  // owned by the form
};

}  // namespace klv::bars::testutil
