// Saving and loading the dock layout of a form with 7 and with 100 panels (side
// containers of tab containers on the four edges of a dock site). Goals: a 7-panel load
// under 5 ms; the cost per panel at 100 within 1.5x of that at 7; one frame
// recalculation per control per load.
// Last line: layout_load_ms=M per_panel_ratio=R
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "docking/DockTreeCheck.h"
#include "docking/kdDockControl.h"
#include "docking/kdDockPanel.h"
#include "platform/win32_registry.h"

namespace {

struct TLayoutForm {
  std::unique_ptr<TForm> Form;
  TkdDockSite* Site = nullptr;
  std::vector<TkdDockPanel*> Panels;
  std::string Key;

  TLayoutForm(int32_t N, const std::string& Name) : Key("\\Software\\Varmund\\KLV\\Bench" + Name) {
    Form = std::make_unique<TForm>(nullptr);
    Form->SetName(Name);
    Form->SetBounds(0, 0, 1600, 1200);
    Site = new TkdDockSite(Form.get());
    Site->SetName("Site");
    Site->SetParent(Form.get());
    Site->SetAlign(alClient);
    const TkdDockingType Sides[] = {dtLeft, dtBottom, dtRight, dtTop};
    for (int32_t I = 0; I < N; ++I) {
      auto* P = new TkdDockPanel(Form.get());
      P->SetName("Panel" + std::to_string(I));
      P->SetCaption("Panel " + std::to_string(I));
      P->SetOriginalWidth(120);
      P->SetOriginalHeight(90);
      Panels.push_back(P);
    }
    // Four groups, one per edge: the first panel of a group docks at the edge, then
    // every third panel joins the previous one as a tab, the others line up beside it.
    const int32_t Group = (N + 3) / 4;
    for (int32_t I = 0; I < N; ++I) {
      const int32_t G = I / Group, K = I % Group;
      TkdDockPanel* P = Panels[static_cast<size_t>(I)];
      if (K == 0)
        P->DockTo(Site, Sides[G % 4], -1);
      else if (K % 3 == 0)
        P->DockTo(Panels[static_cast<size_t>(I - 1)], dtClient, -1);
      else {
        // Beside the previous panel, or beside the tab container that holds it.
        TkdCustomDockControl* T = Panels[static_cast<size_t>(I - 1)];
        if (T->GetTabContainer()) T = T->GetTabContainer();
        P->DockTo(T, (G % 2) ? dtRight : dtBottom, -1);
      }
    }
    kdDockingController()->FreeQueued();
    for (TkdDockPanel* P : Panels)
      if (!P->ParentDockControl()) std::fprintf(stderr, "%s was not docked\n", P->GetName().c_str());
    Save();
  }
  ~TLayoutForm() {
    Form.reset();
    kdDockingController()->FreeQueued();
  }
  void Save() { kdDockingController()->SaveLayoutToRegistry(Key, Form.get()); }
  void Load() {
    kdDockingController()->LoadLayoutFromRegistry(Key, Form.get());
    kdDockingController()->FreeQueued();
  }
};

TLayoutForm& Layout(int32_t N) {
  static std::map<int32_t, std::unique_ptr<TLayoutForm>> Forms;
  auto& F = Forms[N];
  if (!F) F = std::make_unique<TLayoutForm>(N, "BenchForm" + std::to_string(N));
  return *F;
}

void BM_Save(benchmark::State& State) {
  TLayoutForm& F = Layout(static_cast<int32_t>(State.range(0)));
  for (auto _ : State) F.Save();
}
BENCHMARK(BM_Save)->Arg(7)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& State) {
  TLayoutForm& F = Layout(static_cast<int32_t>(State.range(0)));
  for (auto _ : State) F.Load();
}
BENCHMARK(BM_Load)->Arg(7)->Arg(100)->Unit(benchmark::kMillisecond);

// Median milliseconds of Runs loads.
double LoadMs(TLayoutForm& F, int Runs) {
  std::vector<double> T;
  for (int I = 0; I < Runs; ++I) {
    auto A = std::chrono::steady_clock::now();
    F.Load();
    T.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - A).count());
  }
  std::sort(T.begin(), T.end());
  return T[T.size() / 2];
}

}  // namespace

int main(int Argc, char** Argv) {
  char Dir[] = "/tmp/klv-bench-dock-XXXXXX";
  if (!mkdtemp(Dir)) return 1;
  klv::platform::RegistrySetDirectory(Dir);
  benchmark::Initialize(&Argc, Argv);
  benchmark::RunSpecifiedBenchmarks();
  TLayoutForm& Small = Layout(7);
  TLayoutForm& Large = Layout(100);
  const std::string Tree7 = klv::docking::testutil::TreeText(Small.Site);
  const double Ms7 = LoadMs(Small, 31), Ms100 = LoadMs(Large, 11);
  // One frame recalculation per control per load (the load runs in one controller update).
  int MaxPerControl = 0;
  for (TLayoutForm* F : {&Small, &Large}) {
    std::vector<TkdCustomDockControl*> Log;
    kdDockingController()->SetRecalculationLog(&Log);
    F->Load();
    kdDockingController()->SetRecalculationLog(nullptr);
    std::map<TkdCustomDockControl*, int> Count;
    for (TkdCustomDockControl* C : Log) MaxPerControl = std::max(MaxPerControl, ++Count[C]);
  }
  const bool Same =
      klv::docking::testutil::TreeText(Small.Site) == Tree7 && klv::docking::testutil::TreeProblem().empty();
  const double Ratio = (Ms100 / 100.0) / (Ms7 / 7.0);
  std::printf("7 panels: load %.3f ms; 100 panels: load %.3f ms; per panel %.4f / %.4f ms\n", Ms7, Ms100, Ms7 / 7.0,
              Ms100 / 100.0);
  std::printf("most frame recalculations of one control in a load: %d; tree after loads %s\n", MaxPerControl,
              Same ? "unchanged" : "CHANGED");
  std::printf("layout_load_ms=%.3f per_panel_ratio=%.2f\n", Ms7, Ratio);
  return Same ? 0 : 1;
}
