// String list costs that the program meets on every document and settings list: splitting
// and joining text, sorting and sorted insertion with the Windows-1251 collation, and
// the comma-separated form.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "classlib/Strings.h"
#include "classlib/SysUtils.h"

namespace {

// Lines of mixed Latin and Cyrillic words, deterministic.
std::string MakeText(int Lines) {
  static const char* kWords[] = {"alpha", "beta", "gamma", "delta", "Привет", "ёлка", "Ежик", "жук", "zeta", "Щука"};
  // The constant seed gives the same text for the same line count on every run, so timings can be
  // compared between builds.
  std::mt19937 rng(42);
  std::string text;
  for (int i = 0; i < Lines; ++i) {
    int n = 1 + static_cast<int>(rng() % 6);
    for (int w = 0; w < n; ++w) {
      text += Cp1251(kWords[rng() % 10]);
      // No space follows the last word, so the number is glued to it: two words and 417 give "beta
      // gamma417".
      text += w + 1 < n ? " " : "";
    }
    text += std::to_string(rng() % 1000);
    text += (i % 3 == 0) ? "\n" : "\r\n";
  }
  return text;
}

void BM_SetText(benchmark::State& State) {
  const std::string text = MakeText(static_cast<int>(State.range(0)));
  for (auto _ : State) {
    TStringList L;
    L.SetText(text);
    benchmark::DoNotOptimize(L.GetCount());
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SetText)->Arg(100000);

void BM_GetText(benchmark::State& State) {
  TStringList L;
  L.SetText(MakeText(static_cast<int>(State.range(0))));
  for (auto _ : State) benchmark::DoNotOptimize(L.GetText());
}
BENCHMARK(BM_GetText)->Arg(100000);

void BM_Sort(benchmark::State& State) {
  const std::string text = MakeText(static_cast<int>(State.range(0)));
  for (auto _ : State) {
    // Sort reorders the list in place, so each pass needs a fresh unsorted one; filling it is kept
    // off the clock, but its destruction at the end of the pass is timed.
    State.PauseTiming();
    TStringList L;
    L.SetText(text);
    State.ResumeTiming();
    L.Sort();
  }
}
BENCHMARK(BM_Sort)->Arg(10000)->Arg(100000);

void BM_SortedAdd(benchmark::State& State) {
  TStringList src;
  src.SetText(MakeText(static_cast<int>(State.range(0))));
  for (auto _ : State) {
    TStringList L;
    // Sorting is switched on while the list is empty, so the cost falls on the single Adds;
    // dupAccept matters because MakeText can repeat a line.
    L.SetSorted(true);
    L.SetDuplicates(dupAccept);
    for (int32_t i = 0; i < src.GetCount(); ++i) L.Add(src.Get(i));
    benchmark::DoNotOptimize(L.GetCount());
  }
}
BENCHMARK(BM_SortedAdd)->Arg(10000);

void BM_CommaTextRoundTrip(benchmark::State& State) {
  TStringList L;
  L.SetText(MakeText(static_cast<int>(State.range(0))));
  for (auto _ : State) {
    TStringList back;
    // Formatting and parsing are timed together, so the result is the sum of both directions.
    back.SetCommaText(L.GetCommaText());
    benchmark::DoNotOptimize(back.GetCount());
  }
}
BENCHMARK(BM_CommaTextRoundTrip)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
