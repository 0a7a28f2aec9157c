// Loading speed and memory of the edit control's line buffer.
//
//   buffer_load FILE [REPEATS]   loads FILE into a TKlvEditStringList and prints its
//                                lines, line-break style, MB/s (best of REPEATS loads,
//                                default 5; also with every line reported to a handler
//                                as the edit control has it) and the peak memory the
//                                first load took,
//                                alone and with every line scanned by the multi-language
//                                highlighter as the edit control scans an HTML file
//   buffer_load --loads FILE [N] loads FILE N times (default 1) and prints each load's
//                                time and page faults: the first as a fresh editor
//                                process has it, the later ones with the blocks kept
//   buffer_load [--benchmark_...] runs the registered benchmark cases on generated text
//                                (BM_OpenFileInItsEncoding: a file's encoding detected
//                                and decoded, against the plain load)
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "classlib/Exceptions.h"
#include "classlib/Streams.h"
#include "editor/KlvEditFileText.h"
#include "editor/KlvEditTextBuffer.h"
#include "platform/CodePages.h"
#include "highlight/KlvHighlighterShared.h"

namespace {

// Resident set size and its peak, in bytes, from /proc/self/status.
int64_t ReadStatusKb(const char* Key) {
  std::ifstream F("/proc/self/status");
  std::string Line;
  const size_t N = std::strlen(Key);
  while (std::getline(F, Line))
    if (Line.compare(0, N, Key) == 0) return std::strtoll(Line.c_str() + N + 1, nullptr, 10);
  return -1;
}

// Resets the peak resident size to the current one (Linux 4.0 and later).
bool ResetPeak() {
  std::FILE* F = std::fopen("/proc/self/clear_refs", "w");
  if (F == nullptr) return false;
  const bool Ok = std::fputs("5", F) >= 0;
  return std::fclose(F) == 0 && Ok;
}

const char* StyleName(TKlvLineBreakStyle S) {
  switch (S) {
    case lbsLF: return "LF";
    case lbsCR: return "CR";
    default: return "CRLF";
  }
}

int RunFile(const char* Name, int Repeats) {
  int64_t Size = 0;
  int32_t Lines = 0;
  TKlvLineBreakStyle Style = lbsCRLF;
  int64_t PeakKb = -1, BaseKb = -1, ScannedPeakKb = -1;
  double ScanSeconds = 0;
  double FirstInsert = 0, NextInsert = 0, FirstDelete = 0, NextDelete = 0;
  TKlvMultiKlv Multi(nullptr);
  SharedHighlighters().ConfigureHtmlMulti(&Multi);
  {
    // Warm the page cache so that every measured load reads from memory.
    TFileStream Warm(Name, fmOpenRead | fmShareDenyNone);
    Size = Warm.GetSize();
    std::unique_ptr<char[]> Tmp(new char[1 << 20]);
    while (Warm.Read(Tmp.get(), 1 << 20) > 0) {}
  }
  const bool PeakReset = ResetPeak();
  BaseKb = ReadStatusKb("VmRSS:");
  {
    TKlvEditStringList L;
    L.LoadFromFile(Name);
    Lines = L.GetCount();
    Style = L.GetLineBreakStyle();
    PeakKb = ReadStatusKb("VmHWM:");
    // The ranges the edit control stores when the highlighter is attached.
    const auto T0 = std::chrono::steady_clock::now();
    Multi.ResetRange();
    for (int32_t I = 0; I < Lines; ++I) {
      Multi.SetLine(L.GetLineView(I), I);
      Multi.SkipToEol();
      L.PutRange(I, static_cast<intptr_t>(static_cast<int32_t>(Multi.GetRange())));
    }
    ScanSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
    ScannedPeakKb = ReadStatusKb("VmHWM:");
    // A line inserted and one deleted in the middle after the scan (as the edit control
    // has the list when the user starts typing): the first of each, then the mean of the
    // next hundred.
    auto Time = [](auto&& F) {
      const auto T0 = std::chrono::steady_clock::now();
      F();
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
    };
    const int32_t Mid = L.GetCount() / 2, Spread = std::max(1, std::min(50000, Mid / 2));
    FirstInsert = Time([&] { L.Insert(Mid, "inserted"); });
    NextInsert = Time([&] {
                   for (int32_t I = 1; I <= 100; ++I) L.Insert(Mid + I * 997 % Spread, "inserted");
                 }) /
                 100;
    FirstDelete = Time([&] { L.Delete(Mid / 2); });
    NextDelete = Time([&] {
                   for (int32_t I = 1; I <= 100; ++I) L.Delete(Mid / 2 + I * 997 % Spread);
                 }) /
                 100;
  }
  double Best = 1e100;
  for (int I = 0; I < Repeats; ++I) {
    TKlvEditStringList L;
    const auto T0 = std::chrono::steady_clock::now();
    L.LoadFromFile(Name);
    const auto T1 = std::chrono::steady_clock::now();
    Best = std::min(Best, std::chrono::duration<double>(T1 - T0).count());
    benchmark::DoNotOptimize(L.GetCount());
  }
  // The same with the lines watched as the edit control watches them: the lines are
  // reported as they are added (the handlers here only count).
  double BestWatched = 1e100;
  for (int I = 0; I < Repeats; ++I) {
    TKlvEditStringList L;
    int64_t Reported = 0;
    L.OnInserted = [&](TObject*, int32_t, int32_t N) { Reported += N; };
    L.OnBeforeChange = [&](TObject*, int32_t, int32_t, int32_t) {};
    const auto T0 = std::chrono::steady_clock::now();
    L.LoadFromFile(Name);
    const auto T1 = std::chrono::steady_clock::now();
    BestWatched = std::min(BestWatched, std::chrono::duration<double>(T1 - T0).count());
    benchmark::DoNotOptimize(Reported);
  }
  const double MB = static_cast<double>(Size) / 1e6;
  std::printf("file: %s\n", Name);
  std::printf("bytes: %lld\n", static_cast<long long>(Size));
  std::printf("lines: %d\n", Lines);
  std::printf("style: %s\n", StyleName(Style));
  std::printf("load: %.1f ms, %.1f MB/s (best of %d)\n", Best * 1e3, MB / Best, Repeats);
  std::printf("watched load: %.1f ms, %.1f MB/s (best of %d)\n", BestWatched * 1e3, MB / BestWatched, Repeats);
  std::printf("insert in the middle: first %.3f ms, next %.3f ms; delete: first %.3f ms, next %.3f ms\n",
              FirstInsert * 1e3, NextInsert * 1e3, FirstDelete * 1e3, NextDelete * 1e3);
  if (PeakReset && PeakKb >= 0 && BaseKb >= 0) {
    const double PeakMB = static_cast<double>(PeakKb - BaseKb) * 1024 / 1e6;
    std::printf("peak memory: %.1f MB above the start (%.2f x the file size)\n", PeakMB, Size > 0 ? PeakMB / MB : 0.0);
    const double ScannedMB = static_cast<double>(ScannedPeakKb - BaseKb) * 1024 / 1e6;
    std::printf("peak memory with the highlighter scan: %.1f MB above the start (%.2f x the file size; scan %.0f ms)\n",
                ScannedMB, Size > 0 ? ScannedMB / MB : 0.0, ScanSeconds * 1e3);
  } else {
    std::printf("peak memory: not measurable here (no /proc/self/clear_refs)\n");
  }
  return 0;
}

// Loads of FILE in a row, each timed with its page faults: the first in a process that
// has loaded nothing before pays the first load's own costs (fresh pages, a fresh record
// array); the later ones find the blocks the one before gave back.
int LoadRepeatedly(const char* Name, int Loads) {
  for (int I = 0; I < Loads; ++I) {
    rusage R0{}, R1{};
    getrusage(RUSAGE_SELF, &R0);
    const auto T0 = std::chrono::steady_clock::now();
    int32_t Lines = 0;
    {
      TKlvEditStringList L;
      L.LoadFromFile(Name);
      Lines = L.GetCount();
    }
    const auto T1 = std::chrono::steady_clock::now();
    getrusage(RUSAGE_SELF, &R1);
    std::printf("load %d: %.1f ms, %d lines, %ld page faults\n", I + 1,
                std::chrono::duration<double, std::milli>(T1 - T0).count(), Lines, R1.ru_minflt - R0.ru_minflt);
  }
  return 0;
}

// Generated HTML-like text of about Bytes bytes with the given break, each link's text
// ItemText.
std::string MakeText(size_t Bytes, const char* Break, const std::string& ItemText = "Item text") {
  std::string S;
  S.reserve(Bytes + 256);
  int N = 0;
  while (S.size() < Bytes) {
    S += "  <div class=\"row\"><a href=\"/item/";
    S += std::to_string(N++);
    S += "\">\t" + ItemText + "</a></div>";
    S += Break;
  }
  return S;
}

void BM_LoadFromStream(benchmark::State& State) {
  const char* Breaks[] = {"\r\n", "\n", "\r"};
  const std::string Text = MakeText(8 << 20, Breaks[State.range(0)]);
  TStringStream S(Text);  // loading always reads from the start
  for (auto _ : State) {
    TKlvEditStringList L;
    L.LoadFromStream(&S);
    benchmark::DoNotOptimize(L.GetCount());
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Text.size()));
}
BENCHMARK(BM_LoadFromStream)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A file opened as a document opens it, in its own encoding, against the plain load of
// its bytes, side by side on the same 8 MB of Russian HTML-like text: 0 Windows-1251 bytes
// loaded plainly, 1 the same file in its own encoding (the UTF-8 check fails at once),
// 2 the text as UTF-8 decoded into the code page, 3 ASCII loaded plainly, 4 ASCII in its
// own encoding (checked whole).
void BM_OpenFileInItsEncoding(benchmark::State& State) {
  const int Case = static_cast<int>(State.range(0));
  std::string Text = MakeText(8 << 20, "\r\n", Case <= 2 ? Cp1251("Пункт меню") : "Item text");
  if (Case == 2) Text = klv::platform::Cp1251ToUtf8(Text);
  const std::string Name = "/tmp/klv_bench_encoding_" + std::to_string(::getpid()) + "_" + std::to_string(Case);
  std::ofstream(Name, std::ios::binary) << Text;
  const bool InItsEncoding = Case == 1 || Case == 2 || Case == 4;
  for (auto _ : State) {
    TKlvEditStringList L;
    if (InItsEncoding)
      benchmark::DoNotOptimize(klv::editor::LoadTextFile(L, Name).Encoding);
    else
      L.LoadFromFile(Name);
    benchmark::DoNotOptimize(L.GetCount());
  }
  std::remove(Name.c_str());
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Text.size()));
}
BENCHMARK(BM_OpenFileInItsEncoding)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_SaveToStream(benchmark::State& State) {
  const std::string Text = MakeText(8 << 20, "\r\n");
  TKlvEditStringList L;
  {
    TStringStream S(Text);
    L.LoadFromStream(&S);
  }
  for (auto _ : State) {
    TStringStream S;
    L.SaveToStream(&S);
    benchmark::DoNotOptimize(S.GetSize());
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Text.size()));
}
BENCHMARK(BM_SaveToStream)->Unit(benchmark::kMillisecond);

void BM_LongestLineAfterTabWidthChange(benchmark::State& State) {
  const std::string Text = MakeText(8 << 20, "\n");
  TKlvEditStringList L;
  TStringStream S(Text);
  L.LoadFromStream(&S);
  int32_t W = 4;
  for (auto _ : State) {
    L.SetTabWidth(W = (W == 4 ? 8 : 4));
    benchmark::DoNotOptimize(L.GetLongestLineLength());
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Text.size()));
}
BENCHMARK(BM_LongestLineAfterTabWidthChange)->Unit(benchmark::kMillisecond);

// An Enter in the middle of a list of State.range(0) lines with slot chunks of
// 2^State.range(1) lines (0: the list's default): one line inserted and, outside the
// timing, deleted again. Sets the cost of a line insertion in a big document against a
// small one.
void BM_InsertLineInMiddle(benchmark::State& State) {
  const int64_t Lines = State.range(0);
  std::string Text;
  Text.reserve(size_t(Lines) * 2);
  for (int64_t I = 0; I < Lines; ++I) Text += "x\n";
  TKlvEditStringList L;
  if (State.range(1) != 0) L.SetChunkShift(static_cast<int32_t>(State.range(1)));
  {
    TStringStream S(Text);
    L.LoadFromStream(&S);
  }
  std::string().swap(Text);
  // Spread edits over a small window of the middle, as typing does.
  int32_t At = L.GetCount() / 2;
  for (auto _ : State) {
    L.Insert(At, "y");
    State.PauseTiming();
    L.Delete(At);
    At = L.GetCount() / 2 + (At - L.GetCount() / 2 + 7) % 64;
    State.ResumeTiming();
  }
  State.counters["chunk_shift"] = L.GetChunkShift();
}
BENCHMARK(BM_InsertLineInMiddle)
    ->ArgsProduct({{16 << 10, 16 << 20}, {0, 13, 16}})
    ->ArgNames({"lines", "shift"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--loads") == 0) {
    try {
      return LoadRepeatedly(argv[2], argc == 4 ? std::max(1, std::atoi(argv[3])) : 1);
    } catch (const Exception& E) {
      std::fprintf(stderr, "buffer_load: %s\n", E.Message().c_str());
      return 1;
    }
  }
  if (argc >= 2 && std::strncmp(argv[1], "--", 2) != 0) {
    try {
      return RunFile(argv[1], argc >= 3 ? std::max(1, std::atoi(argv[2])) : 5);
    } catch (const Exception& E) {
      std::fprintf(stderr, "buffer_load: %s\n", E.Message().c_str());
      return 1;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
