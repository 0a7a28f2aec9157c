// One long line through the multi-language highlighter in the application's HTML setup
// (styles, scripts and PHP inside HTML), as minified pages and generated templates give
// it: an ordinary 1 MB line of HTML, a 1 MB line that is nothing but PHP blocks
// ("<?x?>" repeated: a marker every two or three bytes), a 1 MB line that mixes all
// three kinds of blocks into HTML, and 60 KB of "<style" without a closing ">".
//
// Google Benchmark runs first; the last line is markers_to_html_ratio=X: the processor
// time of the "<?x?>" line over that of the ordinary HTML line, medians of scans taken
// in turn (the goal is 3 or less). Also a scan resumed inside a long line from a kept
// state, whose cost does not grow with the line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "highlight/KlvHighlighterShared.h"

namespace {

std::string Repeat(const std::string& Piece, size_t Size) {
  std::string S;
  S.reserve(Size + Piece.size());
  while (S.size() < Size) S += Piece;
  return S;
}

enum TLineKind { lkHtml, lkPhpBlocks, lkMixed, lkStyleUnclosed };

std::string LineOf(TLineKind Kind) {
  constexpr size_t MB = 1 << 20;
  switch (Kind) {
    case lkHtml:
      return Repeat(
          "<div class=\"item\" id=\"n7\"><h2>the quick brown fox</h2><p>jumps over the lazy dog while seven "
          "wizards box the quick brown fox &amp; the lazy dog &copy; 2001 &#169;</p><a href=\"page7.html\" "
          "title='seven wizards box'>brown fox</a><br></div>",
          MB);
    case lkPhpBlocks: return Repeat("<?x?>", MB);
    case lkMixed:
      return Repeat(
          "<p class=\"a\">text</p><?php echo $v; ?><style>p { color: red }</style>"
          "<script>var x = 1;</script>",
          MB);
    case lkStyleUnclosed: return Repeat("<style", 60 * 1024);
  }
  return {};
}

struct TSetup {
  TKlvSharedHighlighters Shared;
  TKlvMultiKlv Multi{nullptr};
  TSetup() { Shared.ConfigureHtmlMulti(&Multi); }

  // Scans the line from the first line's range; returns the number of tokens.
  uint64_t Scan(const std::string& Line) {
    Multi.ResetRange();
    Multi.SetLine(Line, 0);
    uint64_t Tokens = 0;
    while (!Multi.IsEndOfLine()) {
      benchmark::DoNotOptimize(Multi.GetTokenAttribute());
      benchmark::DoNotOptimize(Multi.GetTokenKind());
      ++Tokens;
      Multi.NextToken();
    }
    benchmark::DoNotOptimize(Multi.GetRange());
    return Tokens;
  }
};

void BM_MultiLongLine(benchmark::State& State) {
  TSetup S;
  const std::string Line = LineOf(static_cast<TLineKind>(State.range(0)));
  uint64_t Tokens = 0;
  for (auto _ : State) Tokens = S.Scan(Line);
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Line.size()));
  State.counters["tokens"] = static_cast<double>(Tokens);
  State.counters["markers"] = static_cast<double>(S.Multi.Markers().size());
}
BENCHMARK(BM_MultiLongLine)
    ->ArgName("kind")
    ->Arg(lkHtml)
    ->Arg(lkPhpBlocks)
    ->Arg(lkMixed)
    ->Arg(lkStyleUnclosed)
    ->Unit(benchmark::kMillisecond);

// A scan resumed in the middle of a line of Arg(1) bytes of the mixed kind, from a state
// kept there, over 8 KB of tokens (what painting a screenful of a wrapped line scans):
// the same for a line of 64 KB and one of 4 MB.
void BM_MultiResumedInLongLine(benchmark::State& State) {
  TSetup S;
  std::string Line = LineOf(lkMixed);
  while (Line.size() < size_t(State.range(0))) Line += Line;
  Line.resize(size_t(State.range(0)));
  std::unique_ptr<TKlvLineScan> Scan = S.Multi.NewLineScan();
  std::vector<int32_t> Facts;
  Scan->LineFacts(Line, Facts);
  TKlvScanPoint Middle;
  Scan->StartPoint(true, 0, Middle);
  Scan->Resume(Line, Facts, 0, Middle);
  while (!Scan->AtEnd() && !(Scan->TokenPos() >= int32_t(Line.size() / 2) && Scan->Save(Middle))) Scan->Next();
  for (auto _ : State) {
    Scan->Resume(Line, Facts, 0, Middle);
    while (!Scan->AtEnd() && Scan->TokenPos() < Middle.Pos + 8192) {
      benchmark::DoNotOptimize(Scan->TokenAttribute());
      Scan->Next();
    }
  }
  State.SetBytesProcessed(int64_t(State.iterations()) * 8192);
}
BENCHMARK(BM_MultiResumedInLongLine)->ArgName("bytes")->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);

// The processor time of one scan in milliseconds: on a shared machine the wall clock
// also counts the time other programs had the processor.
double Ms(TSetup& S, const std::string& Line) {
  auto Now = [] {
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return static_cast<double>(T.tv_sec) * 1e3 + static_cast<double>(T.tv_nsec) / 1e6;
  };
  const double T0 = Now();
  S.Scan(Line);
  return Now() - T0;
}

// The two lines scanned in turn, so that both see the same machine load.
double MarkersToHtmlRatio(int Runs) {
  TSetup S;
  const std::string Html = LineOf(lkHtml), Php = LineOf(lkPhpBlocks);
  std::vector<double> H, P;
  Ms(S, Html);
  Ms(S, Php);
  for (int I = 0; I < Runs; ++I) {
    H.push_back(Ms(S, Html));
    P.push_back(Ms(S, Php));
  }
  std::sort(H.begin(), H.end());
  std::sort(P.begin(), P.end());
  const double HM = H[H.size() / 2], PM = P[P.size() / 2];
  std::printf("html_1mb_ms=%.2f php_blocks_1mb_ms=%.2f\n", HM, PM);
  return PM / HM;
}

}  // namespace

int main(int Argc, char** Argv) {
  benchmark::Initialize(&Argc, Argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("markers_to_html_ratio=%.2f\n", MarkersToHtmlRatio(21));
  return 0;
}
