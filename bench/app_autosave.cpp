// An auto-save tick of the main window with 1,000 open documents of which one changed,
// against a tick with that one document alone: a tick visits every document, but only the
// changed one costs a copy, so the two must stay close (the goal: within 1.2x).
//
// Its last lines: cpu_alone_ms, cpu_among_1000_ms and cpu_ratio (the processor time of a
// tick), then tick_alone_ms=A tick_among_1000_ms=B ratio=R (wall time, most of it the
// disk's forcing of the copy and the registry; medians of ticks in this run, R = B / A).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "bench/headless_bench.h"
#include "platform/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// A main window as after its first showing with Count documents of about 2 KB open, and
// its own data folder and registry.
class TSession {
 public:
  explicit TSession(int Count) : FRegistry("bench-autosave-reg"), FDir("bench-autosave") {
    SetProgramFolderForTests(FDir.Path() + "/");
    std::filesystem::create_directories(FDir.Path() + "/KLV_Main");
    FMain = new TfmKLVMain(Application);
    Application->SetMainForm(FMain);
    FMain->OnShow = nullptr;
    FMain->ProgramFolderWritable = true;
    FMain->StartupComplete = true;
    FMain->Show();
    for (int I = 0; I < Count; ++I) {
      const std::string Name = FDir.Path() + "/doc" + std::to_string(I) + ".html";
      std::ofstream Out(Name, std::ios::binary);
      for (int L = 0; L < 40; ++L) Out << "<p class=\"c" << L << "\">line " << L << " of document " << I << "</p>\n";
      Out.close();
      FMain->OpenDocument(false, Name, 0, false, "");
    }
    Application->ProcessMessages();
    FChanged = FMain->FindEditorByName(FDir.Path() + "/doc0.html");
  }
  ~TSession() {
    FMain->StartupComplete = false;
    for (int32_t I = FMain->EditorCount() - 1; I >= 0; --I) FMain->Editors(I)->seEditor->SetModified(false);
    Application->SetMainForm(nullptr);
    TObject::Free(FMain);
    SetProgramFolderForTests("");
  }
  bool Ready() const { return FChanged != nullptr; }
  int Count() const { return FMain->EditorCount(); }
  // One change to the one document, then one tick; its wall time in ms (CpuMs: the
  // thread's processor time, free of the disk's waits).
  double Tick(double* CpuMs = nullptr) {
    FChanged->seEditor->SetSelStart(0);
    FChanged->seEditor->SetSelText("x");
    const double C0 = ThreadCpuMs();
    const auto T0 = Clock::now();
    FMain->AutoSaveDocuments();
    const double Wall = std::chrono::duration<double, std::milli>(Clock::now() - T0).count();
    if (CpuMs) *CpuMs = ThreadCpuMs() - C0;
    return Wall;
  }
  static double ThreadCpuMs() {
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return double(T.tv_sec) * 1e3 + double(T.tv_nsec) / 1e6;
  }

 private:
  klv::testing::PrivateRegistry FRegistry;
  klv::testing::TempFolder FDir;
  TfmKLVMain* FMain = nullptr;
  TfmEditor* FChanged = nullptr;
};

void BM_AutoSaveTick(benchmark::State& State) {
  TSession S(int(State.range(0)));
  if (!S.Ready()) State.SkipWithError("the documents did not open");
  for (auto _ : State) State.SetIterationTime(S.Tick() / 1000.0);
}
BENCHMARK(BM_AutoSaveTick)->Arg(1)->Arg(1000)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  klv::bench::StartHeadless();
  if (!klv::bench::RunBenchmarks(argc, argv)) return 1;
  // The lone document before and after the 1,000, so a drift of the disk falls on both.
  // Only one registry can be private at a time: the sessions take turns.
  std::vector<double> Alone, Among, AloneCpu, AmongCpu;
  auto Run = [](TSession& S, std::vector<double>& Wall, std::vector<double>& Cpu) {
    for (int I = 0; I < 40; ++I) {
      double C = 0;
      Wall.push_back(S.Tick(&C));
      Cpu.push_back(C);
    }
  };
  {
    TSession One(1);
    Run(One, Alone, AloneCpu);
  }
  {
    TSession Many(1000);
    std::printf("documents open: %d\n", Many.Count());
    Run(Many, Among, AmongCpu);
  }
  {
    TSession One(1);
    Run(One, Alone, AloneCpu);
  }
  const double A = Median(Alone), B = Median(Among), CA = Median(AloneCpu), CB = Median(AmongCpu);
  std::printf("cpu_alone_ms=%.3f cpu_among_1000_ms=%.3f cpu_ratio=%.2f\n", CA, CB, CB / CA);
  std::printf("tick_alone_ms=%.3f tick_among_1000_ms=%.3f ratio=%.2f\n", A, B, B / A);
  return 0;
}
