// The program's start on the headless backend, to a usable window: the main window made
// (settings, reference base, completion lists), shown, its first showing over and the
// messages that brings handled. An empty start (a previous run left nothing to reopen: one
// untitled document) beside a start that reopens 100 documents of the last working set,
// which the previous run left at its close, and the first start of a new installation
// (no settings yet: its own first-run work).
//
// Its last line: empty_start_s=A reopen_100_s=B ratio=R first_start_s=F (R = B / A,
// medians of runs made side by side in this one process; the aim is R within 1.5), then
// the same starts' processor time of the main thread (empty_cpu_s, reopen_cpu_s,
// first_cpu_s), which a busy machine changes less than the elapsed time.
// bench/compare_app_start.sh sets two builds' figures side by side. With KLV_START_PHASES
// set in the environment it prints instead the steps of one reopening start that took
// longer than 0.3 ms, with the main thread's processor time in each (of an empty start
// with KLV_START_PHASES=empty, of a new installation's first start with
// KLV_START_PHASES=first).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/document/uEditor.h"
#include "app/main/MainWindowTestUtil.h"
#include "app/main/uKLVMain.h"
#include "bench/headless_bench.h"
#include "classlib/SysUtils.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace test = klv::platform::test;

constexpr int kDocuments = 100;

// A program folder and registry of its own; unless Fresh, a previous run has opened
// Documents files (about 2 KB each, five languages) and closed, leaving them as its last
// working set.
class TInstallation {
 public:
  explicit TInstallation(int Documents, bool Fresh = false)
      : FRegistry("bench-start-reg"), FProgram("bench-start"), FDocs("bench-docs") {
    Use();
    if (Fresh) return;
    static const char* const Ext[] = {".html", ".css", ".js", ".php", ".txt"};
    std::vector<std::string> Args = {"kelvora"};
    for (int I = 0; I < Documents; ++I) {
      const std::string Name = FDocs.Path() + "/doc" + std::to_string(I) + Ext[I % 5];
      std::ofstream Out(Name, std::ios::binary);
      for (int L = 0; L < 40; ++L) Out << "<p class=\"c" << L << "\">line " << L << " of document " << I << "</p>\n";
      Args.push_back(Name);
    }
    SetProgramArguments(Args);
    TfmKLVMain* Form = Start();
    if (Form->EditorCount() != std::max(Documents, 1))  // none to open: one untitled
      std::fprintf(stderr, "app_start: only %d documents opened\n", Form->EditorCount());
    Stop(Form);
    SetProgramArguments({"kelvora"});
  }
  void Use() { SetProgramFolderForTests(FProgram.Path()); }
  ~TInstallation() { SetProgramFolderForTests(""); }

  static TfmKLVMain* Start() { return klv::app::testutil::StartMainWindow(); }
  static void Stop(TfmKLVMain* Form) { klv::app::testutil::StopMainWindow(Form); }

 private:
  klv::testing::PrivateRegistry FRegistry;
  klv::testing::TempFolder FProgram;
  klv::testing::TempFolder FDocs;
};

// The start the phases are printed of, a call of its own so that a profiler can collect it
// alone (valgrind --tool=callgrind --toggle-collect='*TracedStart*').
// The thread is named "klv-traced" meanwhile, so that a sampling profiler's samples of it
// are told apart (perf script shows the name).
[[gnu::noinline]] TfmKLVMain* TracedStart() {
  char Name[16] = {};
  prctl(PR_GET_NAME, Name);
  prctl(PR_SET_NAME, "klv-traced");
  TfmKLVMain* Form = TInstallation::Start();
  prctl(PR_SET_NAME, Name);
  return Form;
}

// The processor time the calling thread has used, in seconds: on a busy machine a start's
// own work, without the time it waited for a processor.
double ThreadCpuSeconds() {
  timespec T{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
  return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

// The page faults the calling thread has taken: memory touched for the first time (new
// surfaces, fresh heap) costs processor time that no instruction count shows.
long ThreadFaults() {
  rusage U{};
  getrusage(RUSAGE_THREAD, &U);
  return U.ru_minflt + U.ru_majflt;
}

// The part of the calling thread's processor time spent in the kernel (system calls, page
// faults), in seconds.
double ThreadSystemSeconds() {
  rusage U{};
  getrusage(RUSAGE_THREAD, &U);
  return double(U.ru_stime.tv_sec) + double(U.ru_stime.tv_usec) * 1e-6;
}

struct TStartTime {
  double Wall = 0, Cpu = 0;
};

// One start in Setup's installation (made anew, so each start finds the same state).
TStartTime StartSeconds(int Documents, int* Opened = nullptr, bool Fresh = false) {
  TInstallation Setup(Documents, Fresh);
  Setup.Use();
  const double C0 = ThreadCpuSeconds();
  const auto T0 = Clock::now();
  TfmKLVMain* Form = TInstallation::Start();
  const TStartTime S{std::chrono::duration<double>(Clock::now() - T0).count(), ThreadCpuSeconds() - C0};
  if (Opened) *Opened = Form->EditorCount();
  TInstallation::Stop(Form);
  return S;
}

void BM_Start(benchmark::State& State) {
  const int Documents = int(State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    TInstallation Setup(Documents);
    Setup.Use();
    State.ResumeTiming();
    TfmKLVMain* Form = TInstallation::Start();
    State.PauseTiming();
    if (Form->EditorCount() != std::max(Documents, 1)) State.SkipWithError("the documents did not come back");
    TInstallation::Stop(Form);
    State.ResumeTiming();
  }
}
BENCHMARK(BM_Start)->Arg(0)->Arg(kDocuments)->Iterations(5)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  klv::bench::StartHeadless();
  // Nothing asks: a message box would wait for no one.
  test::SetMessageBoxAnswer([](const char*, const char*, UINT) { return IDOK; });
  SetProgramArguments({"kelvora"});
  if (const char* Phases = std::getenv("KLV_START_PHASES")) {
    // Where a start reopening the documents spends its time: each step of the life cycle
    // that took above 0.3 ms. A start before it settles what only a process's first start
    // does (fonts, caches), as the timed starts find it.
    static auto T0 = Clock::now();
    static double C0 = 0;
    static long F0 = 0;
    static double S0 = 0;
    static std::string Last = "begin";
    const std::string_view Kind = Phases;
    TInstallation Setup(Kind == "empty" || Kind == "first" ? 0 : kDocuments);
    Setup.Use();
    TInstallation::Stop(TInstallation::Start());
    // A first start: in an installation of its own that no start has seen.
    std::optional<TInstallation> Fresh;
    if (Kind == "first") {
      Fresh.emplace(0, true);
      Fresh->Use();
    }
    SetAppTraceSink([](std::string_view Step) {
      const auto Now = Clock::now();
      const double Ms = std::chrono::duration<double, std::milli>(Now - T0).count();
      const double Cpu = ThreadCpuSeconds();
      const long Faults = ThreadFaults();
      const double Sys = ThreadSystemSeconds();
      // The processor time beside it: a step that took much longer waited (a lock, the disk).
      if (Ms > 0.3)
        std::printf("%7.2f ms (cpu %6.2f, sys %5.2f, %5ld faults)  %s\n", Ms, (Cpu - C0) * 1000, (Sys - S0) * 1000,
                    Faults - F0, Last.c_str());
      T0 = Now;
      C0 = Cpu;
      F0 = Faults;
      S0 = Sys;
      Last = std::string(Step);
    });
    T0 = Clock::now();
    C0 = ThreadCpuSeconds();
    F0 = ThreadFaults();
    S0 = ThreadSystemSeconds();
    TfmKLVMain* Form = TracedStart();
    AppTrace("end");
    SetAppTraceSink(nullptr);
    std::printf("%d documents\n", Form->EditorCount());
    TInstallation::Stop(Form);
    return 0;
  }
  if (!klv::bench::RunBenchmarks(argc, argv)) return 1;
  std::vector<TStartTime> Empty, Reopen, First;
  int Opened = 0;
  for (int Round = 0; Round < 7; ++Round) {
    Empty.push_back(StartSeconds(0));
    Reopen.push_back(StartSeconds(kDocuments, &Opened));
    First.push_back(StartSeconds(0, nullptr, true));
  }
  if (Opened != kDocuments) std::fprintf(stderr, "app_start: %d of %d documents came back\n", Opened, kDocuments);
  auto Wall = [](const std::vector<TStartTime>& V) {
    std::vector<double> W;
    for (const auto& T : V) W.push_back(T.Wall);
    return Median(W);
  };
  auto Cpu = [](const std::vector<TStartTime>& V) {
    std::vector<double> C;
    for (const auto& T : V) C.push_back(T.Cpu);
    return Median(C);
  };
  const double A = Wall(Empty), B = Wall(Reopen);
  std::printf(
      "empty_start_s=%.4f reopen_%d_s=%.4f ratio=%.2f first_start_s=%.4f empty_cpu_s=%.4f reopen_cpu_s=%.4f "
      "first_cpu_s=%.4f\n",
      A, kDocuments, B, B / A, Wall(First), Cpu(Empty), Cpu(Reopen), Cpu(First));
  return Opened == kDocuments ? 0 : 1;
}
