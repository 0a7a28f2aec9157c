// The first edits in a freshly opened document: an Enter and a typed character in the
// middle of a generated HTML file of 1 MB beside the same in a 1 GB file, with the
// multi-language highlighter attached as the program attaches it to HTML. Each iteration
// opens the file again (outside the timing), so every measured edit is the first one
// after the load; the counter peak_growth_MB is how far the resident size rose above its
// level before the edit at any moment during it (the peak is reset before each edit).
//
// The counter best_ms is the fastest single edit; rss_before_MB and rss_after_MB are
// the resident size just before and just after the edit (of the last iteration).
//
// The 1 GB case loads and scans a gigabyte per iteration, so it runs only when
// KLV_BENCH_1GB=1 is set; the file is generated once in /tmp (KLV_BENCH_DIR overrides).
// With KLV_PERF_CTL=FIFO (the control fifo of `perf record --control=fifo:FIFO -D -1`)
// the profiler records only the edits, not the loads and scans around them.
//
//   KLV_BENCH_1GB=1 edit_bigfile [--benchmark_...]
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>

#include "bench/edit_bench_host.h"
#include "bench/proc_memory.h"
#include "classlib/Forms.h"
#include "editor/KlvEdit.h"
#include "highlight/KlvHighlighterShared.h"

namespace {

using klv::bench::ResetPeak;
using klv::bench::StatusKb;

// Switches a waiting `perf record` on and off around the measured edits.
void PerfControl(const char* Command) {
  static std::FILE* Ctl = [] {
    const char* Name = std::getenv("KLV_PERF_CTL");
    return Name != nullptr ? std::fopen(Name, "w") : nullptr;
  }();
  if (Ctl == nullptr) return;
  std::fputs(Command, Ctl);
  std::fputc('\n', Ctl);
  std::fflush(Ctl);
}

// CLOCK_MONOTONIC, the clock of `perf record -k CLOCK_MONOTONIC`: with
// KLV_BENCH_EDIT_TIMES=1 each edit's start and end go to stderr, for `perf report --time`.
double MonotonicSeconds() {
  timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) * 1e-9;
}

// A generated HTML page of at least MB megabytes (LF breaks), made once.
std::string BigHtml(int MB) {
  const char* Dir = std::getenv("KLV_BENCH_DIR");
  const std::string Path = std::string(Dir ? Dir : "/tmp") + "/klv_edit_bigfile_" + std::to_string(MB) + "mb.html";
  struct stat St;
  const long long Want = static_cast<long long>(MB) * 1000000;
  if (stat(Path.c_str(), &St) == 0 && St.st_size >= Want) return Path;
  const std::string Tmp = Path + ".tmp";
  {
    std::ofstream F(Tmp, std::ios::binary);
    std::mt19937 Rnd(1);
    const char* Words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "elit", "sed", "tempor", "magna", "aliqua"};
    const char* Tags[] = {"div", "span", "p", "li", "td", "a", "em", "strong"};
    std::string Chunk;
    long long Total = 0;
    F << "<!DOCTYPE html>\n<html>\n<head><title>Edit test</title></head>\n<body>\n";
    for (long long N = 0; Total < Want; ++N) {
      const int Depth = 1 + static_cast<int>(Rnd() % 6);
      const char* Tag = Tags[Rnd() % 8];
      std::string Line(static_cast<size_t>(Depth), '\t');
      Line += "<" + std::string(Tag) + " id=\"n" + std::to_string(N) + "\">";
      for (int W = 2 + static_cast<int>(Rnd() % 10); W > 0; --W) Line += std::string(Words[Rnd() % 10]) + " ";
      Line += "</" + std::string(Tag) + ">\n";
      if (N % 1000 == 500) Line += "<script>var x = \"<b>\"; // comment\n</script>\n<style>p { color: red }</style>\n";
      Chunk += Line;
      Total += static_cast<long long>(Line.size());
      if (Chunk.size() > (1 << 20)) {
        F << Chunk;
        Chunk.clear();
      }
    }
    F << Chunk << "</body>\n</html>\n";
  }
  std::rename(Tmp.c_str(), Path.c_str());
  return Path;
}

// State.range(0): megabytes; range(1): 0 an Enter, 1 a typed character; range(2): 1 with
// word wrap on (its rows are wrapped outside the timing).
void BM_FirstEdit(benchmark::State& State) {
  const int MB = static_cast<int>(State.range(0));
  if (MB >= 1000 && std::getenv("KLV_BENCH_1GB") == nullptr) {
    State.SkipWithError("the 1 GB case runs with KLV_BENCH_1GB=1");
    return;
  }
  if (!ResetPeak()) {
    State.SkipWithError("no /proc/self/clear_refs to measure the peak");
    return;
  }
  const std::string File = BigHtml(MB);
  TKlvMultiKlv Multi(nullptr);
  SharedHighlighters().ConfigureHtmlMulti(&Multi);
  double Growth = 0, RssBefore = 0, RssAfter = 0, Best = 1e100;
  int32_t Lines = 0, Rows = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto H = std::make_unique<klv::bench::THost>(false);
    H->Edit->GetLines()->LoadFromFile(File);
    H->Edit->SetHighlighter(&Multi);
    if (State.range(2) != 0) H->Edit->SetWordWrap(true);
    Lines = H->Edit->GetLines()->GetCount();
    H->Edit->SetCaretXY(BufferCoord(5, Lines / 2));
    H->Edit->EnsureCursorPosVisible();
    H->Edit->Update();
    ResetPeak();
    const long Before = StatusKb("VmRSS:");
    PerfControl("enable");
    const double T0 = MonotonicSeconds();
    State.ResumeTiming();
    H->Edit->CommandProcessor(State.range(1) ? ecChar : ecLineBreak, 'x', nullptr);
    H->Edit->Update();
    State.PauseTiming();
    const double T1 = MonotonicSeconds();
    PerfControl("disable");
    Best = std::min(Best, (T1 - T0) * 1e3);
    if (std::getenv("KLV_BENCH_EDIT_TIMES") != nullptr) std::fprintf(stderr, "edit: %.6f,%.6f\n", T0, T1);
    Growth += static_cast<double>(StatusKb("VmHWM:") - Before) / 1024.0;
    RssBefore = static_cast<double>(Before) / 1024.0;
    RssAfter = static_cast<double>(StatusKb("VmRSS:")) / 1024.0;
    if (State.range(2) != 0) Rows = H->Edit->GetWordWrapPlugin()->RowCount();
    H->Edit->SetHighlighter(nullptr);
    H.reset();
    State.ResumeTiming();
  }
  State.counters["lines"] = Lines;
  if (State.range(2) != 0) State.counters["rows"] = Rows;
  State.counters["peak_growth_MB"] = benchmark::Counter(Growth, benchmark::Counter::kAvgIterations);
  State.counters["best_ms"] = Best;  // the shared machine's noise only adds
  State.counters["rss_before_MB"] = RssBefore;
  State.counters["rss_after_MB"] = RssAfter;
}
BENCHMARK(BM_FirstEdit)
    ->ArgsProduct({{1}, {0, 1}, {0, 1}})
    ->ArgNames({"MB", "char", "wrap"})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstEdit)
    ->ArgsProduct({{1000}, {0, 1}, {0, 1}})
    ->ArgNames({"MB", "char", "wrap"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("KLV_BACKEND", "headless", 1);
  Application->Initialize();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
