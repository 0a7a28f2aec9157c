// One step of an auto-hidden panel sliding out (the sliding container grows by the moving
// size and is painted) on a 1280x1024 and a 3840x2160 form. Only the container repaints,
// so with the same dock site (1000x800) on both forms the step costs the same. Goals: under
// 1 ms; the large form within 1.2x of the small one. For information it also measures the
// site filling each form: the panel is then as tall as the form, and a step copies and
// paints a container 2.1 times the size.
// Last line: slide_step_ms=M ratio_large_to_small=R
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "classlib/Forms.h"
#include "docking/kdDockControl.h"
#include "docking/kdDockPanel.h"
#include "platform/user_testing.h"

namespace {

class TSlidingPanel : public TkdDockPanel {
 public:
  using TkdDockPanel::TkdDockPanel;
  bool CanAutoHide() const override { return GetDockSite() != nullptr; }
};

struct TSlideForm {
  std::unique_ptr<TForm> Form;
  TkdDockSite* Site = nullptr;
  TSlidingPanel* Panel = nullptr;

  TSlideForm(int W, int H, bool SiteFillsForm = false) {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, W, H);
    auto* M = new TkdDockingManager(Form.get());
    M->SetOptions(M->GetOptions() + doImmediatelyHideOnAutoHide);
    Site = new TkdDockSite(Form.get());
    Site->SetParent(Form.get());
    // The same site on both forms: what a step costs must not depend on the form around it.
    if (SiteFillsForm)
      Site->SetAlign(alClient);
    else
      Site->SetBounds(0, 0, 1000, 800);
    Form->SetVisible(true);
    Panel = new TSlidingPanel(Form.get());
    Panel->SetCaption("Panel");
    Panel->SetOriginalWidth(400);
    Panel->SetOriginalHeight(300);
    Panel->SetBounds(0, 0, 400, 300);
    Panel->DockTo(Site, dtLeft, -1);
    Panel->SetAutoHide(true);
    klv::platform::test::PumpMessages();
  }
  ~TSlideForm() {
    Form.reset();
    kdDockingController()->FreeQueued();
  }
  // One showing step and the painting it causes; starts a new slide when one ended.
  void Step() {
    if (!Site->MovingControl()) {
      Site->HideImmediately(false);
      klv::platform::test::PumpMessages();
      Site->SlideTo(Panel);
    } else {
      Site->ShowingStep();
    }
    UpdateWindow(Form->GetHandle());
    klv::platform::test::PumpMessages();
  }
};

double StepMs(TSlideForm& F, int Steps) {
  std::vector<double> T;
  for (int I = 0; I < Steps; ++I) {
    auto S = std::chrono::steady_clock::now();
    F.Step();
    T.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - S).count());
  }
  std::sort(T.begin(), T.end());
  return T[T.size() / 2];
}

void BM_SlideStep(benchmark::State& State) {
  TSlideForm F(static_cast<int>(State.range(0)), static_cast<int>(State.range(1)));
  for (auto _ : State) F.Step();
}
BENCHMARK(BM_SlideStep)->Args({1280, 1024})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int Argc, char** Argv) {
  setenv("KLV_BACKEND", "headless", 1);
  setenv("KLV_HEADLESS_SCREEN", "3840x2160", 1);
  benchmark::Initialize(&Argc, Argv);
  benchmark::RunSpecifiedBenchmarks();
  double Small = 0, Large = 0;
  {
    TSlideForm F(1280, 1024);
    Small = StepMs(F, 401);
  }
  {
    TSlideForm F(3840, 2160);
    Large = StepMs(F, 401);
  }
  double SmallFull = 0, LargeFull = 0;
  {
    TSlideForm F(1280, 1024, true);
    SmallFull = StepMs(F, 401);
  }
  {
    TSlideForm F(3840, 2160, true);
    LargeFull = StepMs(F, 401);
  }
  std::printf("site filling the form, median: 1280x1024 %.4f ms, 3840x2160 %.4f ms (%.2fx)\n", SmallFull, LargeFull,
              LargeFull / SmallFull);
  std::printf("slide step, median: 1280x1024 %.4f ms, 3840x2160 %.4f ms\n", Small, Large);
  std::printf("slide_step_ms=%.4f ratio_large_to_small=%.2f\n", std::max(Small, Large), Large / Small);
  return 0;
}
