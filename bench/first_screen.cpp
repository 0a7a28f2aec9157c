// The first screen of a big HTML file, with the multi-language highlighter attached as
// the program attaches it, on the headless backend: the time from the start of the load
// to the first painted screen, then Ctrl+End and a character typed at the end, each with
// its repaint, while the background scan of the ranges still runs; then how long the
// rest of that scan takes. Beside it, in the same run, the same file with every range
// scanned before the first paint (as the control did before it scanned lazily).
//
// Counters (milliseconds): load_ms (read and split), first_screen_ms (load to the first
// painted screen), ctrl_end_ms, key_at_end_ms, scan_pending (1 when the scan still ran
// during both), rest_of_scan_ms; for the scan-first variant first_screen_ms only.
//
// The 1 GB file runs only when KLV_BENCH_1GB=1 is set (it takes about 3 GB of memory).
// Files are generated once in /tmp (KLV_BENCH_DIR overrides).
//
//   KLV_BENCH_1GB=1 first_screen [--benchmark_...]
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/edit_bench_host.h"
#include "bench/headless_bench.h"

namespace {

using namespace klv::bench;

// Generated HTML of MB megabytes (LF breaks), written once: pieces of 100 MB at most,
// so that making the file never holds more than one in memory.
std::string HtmlFile(int64_t MB) {
  const char* Dir = std::getenv("KLV_BENCH_DIR");
  const std::string Path = std::string(Dir ? Dir : "/tmp") + "/klv_first_screen_" + std::to_string(MB) + "mb.html";
  struct stat St;
  if (stat(Path.c_str(), &St) == 0 && St.st_size >= MB * 1000000) return Path;
  const std::string Tmp = Path + ".tmp";
  {
    std::ofstream F(Tmp, std::ios::binary);
    const int64_t PieceMB = std::min<int64_t>(MB, 100);
    const std::string Piece = GeneratedHtml(size_t(PieceMB) * 1000000);
    for (int64_t Done = 0; Done < MB; Done += PieceMB) F.write(Piece.data(), std::streamsize(Piece.size()));
  }
  std::rename(Tmp.c_str(), Path.c_str());
  return Path;
}

bool Wanted(benchmark::State& State) {
  if (State.range(0) >= 1000 && std::getenv("KLV_BENCH_1GB") == nullptr) {
    State.SkipWithError("1 GB only with KLV_BENCH_1GB=1");
    return false;
  }
  return true;
}

// Arguments: megabytes.
void BM_FirstScreen(benchmark::State& State) {
  if (!Wanted(State)) return;
  const std::string Path = HtmlFile(State.range(0));
  for (auto _ : State) {
    THost H(true);
    const auto T0 = Clock::now();
    H.Edit->GetLines()->LoadFromFile(Path);
    const double Load = MsSince(T0);
    H.Paint();
    const double First = MsSince(T0);
    const auto T1 = Clock::now();
    H.Edit->CommandProcessor(ecEditorBottom, '\0', nullptr);
    H.Paint();
    const double End = MsSince(T1);
    const auto T2 = Clock::now();
    H.Edit->CommandProcessor(ecChar, 'k', nullptr);
    H.Paint();
    const double Key = MsSince(T2);
    const bool Pending = H.Edit->GetScanPending();
    const auto T3 = Clock::now();
    H.Edit->FinishScan();
    const double Rest = MsSince(T3);
    State.SetIterationTime(First / 1000);
    State.counters["load_ms"] = Load;
    State.counters["first_screen_ms"] = First;
    State.counters["ctrl_end_ms"] = End;
    State.counters["key_at_end_ms"] = Key;
    State.counters["scan_pending"] = Pending ? 1 : 0;
    State.counters["rest_of_scan_ms"] = Rest;
  }
}
BENCHMARK(BM_FirstScreen)
    ->Arg(100)
    ->Arg(1000)
    ->ArgName("MB")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same with every range scanned before the first paint.
void BM_FirstScreenScanFirst(benchmark::State& State) {
  if (!Wanted(State)) return;
  const std::string Path = HtmlFile(State.range(0));
  for (auto _ : State) {
    THost H(true);
    const auto T0 = Clock::now();
    H.Edit->GetLines()->LoadFromFile(Path);
    H.Edit->FinishScan();
    H.Paint();
    const double First = MsSince(T0);
    State.SetIterationTime(First / 1000);
    State.counters["first_screen_ms"] = First;
  }
}
BENCHMARK(BM_FirstScreenScanFirst)
    ->Arg(100)
    ->Arg(1000)
    ->ArgName("MB")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return klv::bench::HeadlessBenchmarkMain(argc, argv); }
