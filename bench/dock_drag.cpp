// One step of a docking drag (the zone search under the pointer, erasing the selection
// drawn before, drawing the new one on the screen overlay) over a form with 7 panels and
// one with 100. Goals: the 7-panel step under 0.3 ms (median), the 100-panel step within
// 1.5x of it.
// Last line: drag_step_ms=M ratio_100_to_7=R
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "docking/kdDockControl.h"
#include "docking/kdDockPanel.h"
#include "platform/ScreenOverlay.h"
#include "platform/user_testing.h"

namespace {

// A visible form with a dock site and N panels along its four edges, beside and onto
// each other (the arrangement of the layout benchmark).
struct TDragForm {
  std::unique_ptr<TForm> Form;
  TkdDockSite* Site = nullptr;
  std::vector<TkdDockPanel*> Panels;

  explicit TDragForm(int32_t N) {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 1280, 1000);
    Site = new TkdDockSite(Form.get());
    Site->SetParent(Form.get());
    Site->SetAlign(alClient);
    Form->SetVisible(true);
    const TkdDockingType Sides[] = {dtLeft, dtBottom, dtRight, dtTop};
    const int32_t Group = (N + 3) / 4;
    for (int32_t I = 0; I < N; ++I) {
      auto* P = new TkdDockPanel(Form.get());
      P->SetCaption("Panel " + std::to_string(I));
      P->SetOriginalWidth(120);
      P->SetOriginalHeight(90);
      P->SetBounds(0, 0, 120, 90);
      Panels.push_back(P);
      const int32_t G = I / Group, K = I % Group;
      if (K == 0) {
        P->DockTo(Site, Sides[G % 4], -1);
      } else if (K % 3 == 0) {
        P->DockTo(Panels[static_cast<size_t>(I - 1)], dtClient, -1);
      } else {
        TkdCustomDockControl* T = Panels[static_cast<size_t>(I - 1)];
        if (T->GetTabContainer()) T = T->GetTabContainer();
        P->DockTo(T, (G % 2) ? dtRight : dtBottom, -1);
      }
    }
    kdDockingController()->FreeQueued();
    klv::platform::test::PumpMessages();
  }
  ~TDragForm() {
    Form.reset();
    kdDockingController()->FreeQueued();
  }
};

// Median milliseconds of one drag step: the pointer moves between two places over the
// site, each in another zone, so every step erases and draws.
double StepMs(TDragForm& F, int Steps) {
  TkdDockPanel* P = F.Panels.front();
  RECT W;
  GetWindowRect(F.Site->GetHandle(), &W);
  const TPoint A{W.left + 3, (W.top + W.bottom) / 2}, B{W.right - 3, (W.top + W.bottom) / 2};
  P->StartDocking(TPoint{(W.left + W.right) / 2, (W.top + W.bottom) / 2});
  std::vector<double> T;
  for (int I = 0; I < Steps; ++I) {
    const TPoint& Q = (I & 1) ? A : B;
    auto S = std::chrono::steady_clock::now();
    P->Docking(Q.x, Q.y);
    T.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - S).count());
  }
  P->EndDocking(true);
  std::sort(T.begin(), T.end());
  return T[T.size() / 2];
}

TDragForm& Form(int32_t N) {
  static std::map<int32_t, std::unique_ptr<TDragForm>> Forms;
  auto& F = Forms[N];
  if (!F) F = std::make_unique<TDragForm>(N);
  return *F;
}

void BM_DragStep(benchmark::State& State) {
  TDragForm& F = Form(static_cast<int32_t>(State.range(0)));
  TkdDockPanel* P = F.Panels.front();
  RECT W;
  GetWindowRect(F.Site->GetHandle(), &W);
  P->StartDocking(TPoint{(W.left + W.right) / 2, (W.top + W.bottom) / 2});
  int I = 0;
  for (auto _ : State) {
    P->Docking((++I & 1) ? W.left + 3 : W.right - 3, (W.top + W.bottom) / 2);
  }
  P->EndDocking(true);
}
BENCHMARK(BM_DragStep)->Arg(7)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int Argc, char** Argv) {
  setenv("KLV_BACKEND", "headless", 1);
  benchmark::Initialize(&Argc, Argv);
  benchmark::RunSpecifiedBenchmarks();
  const double Ms7 = StepMs(Form(7), 2001), Ms100 = StepMs(Form(100), 2001);
  const bool Clean = klv::platform::GetScreenOverlay().region.IsEmpty();
  std::printf("drag step, median: 7 panels %.4f ms, 100 panels %.4f ms; selections erased: %s\n", Ms7, Ms100,
              Clean ? "yes" : "NO");
  std::printf("drag_step_ms=%.4f ratio_100_to_7=%.2f\n", Ms7, Ms100 / Ms7);
  return Clean ? 0 : 1;
}
