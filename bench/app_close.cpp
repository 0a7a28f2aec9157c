// The main window's close on the headless backend with its full layout: all bars and the
// seven dock panels, a toolbar moved to the left edge and the files' list docked on the
// right side. The close writes the last working set, the recent files, the layout and
// the settings; what is timed is Close() (the window's close handler with every save it
// makes), and what is counted is how often the registry file was written (renamed into
// place) during it. Aim: one write, under 50 ms.
//
// Last line: close_ms=M registry_file_writes=N goal_ratio=R (M the median of the runs,
// N the most writes any close made, R = M / 50). Exits 1 when a close wrote the registry
// file more than once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/main/MainWindowTestUtil.h"
#include "app/main/uKLVMain.h"
#include "bars/kdBarToolbars.h"
#include "bench/headless_bench.h"
#include "classlib/SysUtils.h"
#include "docking/kdDockControl.h"
#include "docking/kdDockPanel.h"
#include "platform/RegistryStore.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace test = klv::platform::test;

// A program folder and registry of its own, after one earlier start and close (so the
// close below is not a first run's), with the window open again and its layout changed.
class TOpenWindow {
 public:
  TOpenWindow() : FRegistry("bench-close-reg"), FProgram("bench-close") {
    SetProgramFolderForTests(FProgram.Path());
    klv::app::testutil::StopMainWindow(klv::app::testutil::StartMainWindow());
    FForm = klv::app::testutil::StartMainWindow();
    FForm->barEdit->SetDockingStyle(dsLeft);
    FForm->dpFilesList->DockTo(FForm->kdDockSiteRight, dtClient, -1);
    Application->ProcessMessages();
    test::PumpMessages();
    klv::platform::RegistryFlushAll();  // what the session wrote before the close
  }
  ~TOpenWindow() {
    if (FForm) TObject::Free(FForm);
    SetProgramFolderForTests("");
  }
  // The close alone: the window is freed afterwards, outside what is measured.
  void CloseNow() { klv::app::testutil::CloseMainWindow(FForm); }

 private:
  klv::testing::PrivateRegistry FRegistry;
  klv::testing::TempFolder FProgram;
  TfmKLVMain* FForm = nullptr;
};

std::atomic<int> RegistryWrites{0};

void CountRegistryWrites() {
  // Step 3 is the rename that puts a written registry file in place.
  klv::platform::registry::SetWriteStepHookForTests([](int Step) { RegistryWrites += Step == 3; });
}

// One close: its time in seconds and the registry file writes it made.
double CloseSeconds(int& Writes) {
  TOpenWindow Window;
  RegistryWrites = 0;
  CountRegistryWrites();
  const auto T0 = Clock::now();
  Window.CloseNow();
  const double S = std::chrono::duration<double>(Clock::now() - T0).count();
  klv::platform::registry::SetWriteStepHookForTests(nullptr);
  Writes = RegistryWrites;
  return S;
}

void BM_Close(benchmark::State& State) {
  int MostWrites = 0;
  for (auto _ : State) {
    State.PauseTiming();
    {
      TOpenWindow Window;
      RegistryWrites = 0;
      CountRegistryWrites();
      State.ResumeTiming();
      Window.CloseNow();
      State.PauseTiming();
      klv::platform::registry::SetWriteStepHookForTests(nullptr);
      MostWrites = std::max(MostWrites, RegistryWrites.load());
    }
    State.ResumeTiming();
  }
  State.counters["registry_file_writes"] = MostWrites;
}
BENCHMARK(BM_Close)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  klv::bench::StartHeadless();
  // Nothing asks: a message box would wait for no one.
  test::SetMessageBoxAnswer([](const char*, const char*, UINT) { return IDOK; });
  SetProgramArguments({"kelvora"});
  if (!klv::bench::RunBenchmarks(argc, argv)) return 1;
  std::vector<double> Ms;
  int MostWrites = 0;
  for (int Round = 0; Round < 9; ++Round) {
    int Writes = 0;
    Ms.push_back(CloseSeconds(Writes) * 1000);
    MostWrites = std::max(MostWrites, Writes);
  }
  std::sort(Ms.begin(), Ms.end());
  const double Median = Ms[Ms.size() / 2];
  std::printf("close_ms=%.2f registry_file_writes=%d goal_ratio=%.2f\n", Median, MostWrites, Median / 50.0);
  return MostWrites <= 1 ? 0 : 1;
}
