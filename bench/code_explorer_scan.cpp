// One code-explorer scan of a 1 MB PHP file beside `grep -owE` counting the same eleven
// scan words in the same file in the same run, and the description lookup through every
// kind for a word that no table holds.
//
//   code_explorer_scan [benchmark flags]   the Google Benchmarks, then a last line
//       "scan_ms=A grep_ms=B ratio=R entries=N grep_matches=M"
//
// With KLV_SCAN_MEMORY=40,100 (sizes in MB) it only scans the outline benchmark's files of
// those sizes (distinct names below 100 MB, repeated ones from 100 on), one line each: the
// findings, the whole scan's and a rescan's time after a word typed at the end, what the
// scanner holds after the scan (held_mb, the rise of the resident size less the text it let
// go) and the peak rise during it (peak_mb, over the process with the text), and the
// scanner's own account of what it holds. With KLV_SCAN_EDITS=40,100 it scans those files
// and then rescans after each of a series of edits (letters at the end, in the middle, a word
// there and its undo, one at the start), the text copied as the worker copies it;
// KLV_SCAN_EDITS_AT=end, middle or start makes only those. KLV_SCAN_INPUT=sources makes
// both take a package's sources repeated instead (bench/big_php_document.h: the same classes
// and functions again and again, every class with twins); KLV_SCAN_INPUT=/path/file.php the
// file instead, whatever the size (bench/compare_big_peers.sh's documents), its breaks made
// CR LF as the worker's copy of a document has them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include "aids/AidsTestUtil.h"
#include "aids/CodeExplorerScan.h"
#include "aids/CodeExplorerTestUtil.h"
#include "bench/big_php_document.h"
#include "bench/proc_memory.h"
#include "aids/RefKinds.h"

namespace {

using namespace klv::aids;
using Clock = std::chrono::steady_clock;

std::string PhpFile(size_t Bytes) {
  std::string T = "<?php\r\ninclude \"missing.php\";\r\n";
  for (int I = 0; T.size() < Bytes; ++I) {
    const std::string N = std::to_string(I);
    T += "$var" + N + " = strlen($text" + N + ");\r\nfunction f" + N + "($a,$b) {\r\n  return $a + $b;\r\n}\r\n";
    T += "class C" + N + " extends Base {\r\n  var $m" + N + ";\r\n  function get() { return $this->m" + N +
         "; }\r\n}\r\n";
    T += "?><a href=\"page" + N + ".html\"><img src='img/p" + N + ".png'></a><?php\r\n";
    T += "// plain text without any of the words, as comments and strings often are\r\n";
  }
  return T;
}

const std::string& OneMB() {
  static const std::string T = PhpFile(1024 * 1024);
  return T;
}

void BM_ScanOneMB(benchmark::State& State) {
  TCodeExplorerScanner S;
  for (auto _ : State) {
    S.Forget();  // a whole scan each time, not the reuse of an unchanged text
    S.Scan(OneMB(), "/nonexistent/doc.php");
    benchmark::DoNotOptimize(S.Entries().size());
  }
  State.counters["entries"] = double(S.Entries().size());
}
BENCHMARK(BM_ScanOneMB)->Unit(benchmark::kMillisecond);

// The outline-heavy PHP of the main-window typing benchmark, MB megabytes: every name
// distinct, or names from a few thousand (a project's concatenated sources).
std::string OutlinePhp(int Mb, bool Distinct = true) {
  std::string T = "<?php\r\n";
  for (int64_t I = 0; int64_t(T.size()) < (int64_t(Mb) << 20); ++I) {
    const std::string N = std::to_string(Distinct ? I : I % 3000);
    T += "$value" + N + " = compute" + N + "($input);\r\nfunction compute" + N +
         "($arg) {\r\n  return $arg + 1; // see page" + N + ".php\r\n}\r\nclass Holder" + N + " {\r\n  var $item" + N +
         ";\r\n  function get" + N + "() { return $this->item" + N + "; }\r\n}\r\n";
  }
  return T;
}

// The text KLV_SCAN_MEMORY and KLV_SCAN_EDITS scan, and what it is called in their lines.
std::string InputPhp(int Mb, const char*& Kind) {
  const char* Input = std::getenv("KLV_SCAN_INPUT");
  if (Input && std::strcmp(Input, "sources") == 0) {
    Kind = "sources";
    return klv::bench::RepeatedSources(Mb);
  }
  if (Input && Input[0] == '/') {
    Kind = "file";
    std::ifstream In(Input, std::ios::binary);
    std::ostringstream Raw;
    Raw << In.rdbuf();
    // As the worker copies a document from the edit control's lines: every break CR LF.
    return klv::aids::test::WithCrLfBreaks(Raw.str());
  }
  Kind = Mb < 100 ? "distinct" : "repeated";
  return OutlinePhp(Mb, Mb < 100);
}

// A rescan after a word typed at the end of the document (or taken away again), reusing
// the scan before it (/reuse:1), beside a whole scan of the same text (/reuse:0): the
// former should cost what changed, not what the document holds.
void BM_RescanAfterTypingAtEnd(benchmark::State& State) {
  const std::string Text = OutlinePhp(int(State.range(0)));
  const bool Reuse = State.range(1) != 0;
  TCodeExplorerScanner S;
  S.Scan(Text, "/nonexistent/doc.php");
  bool Typed = false;
  for (auto _ : State) {
    Typed = !Typed;
    if (!Reuse) S.Forget();
    S.ScanTaken(Typed ? Text + "$typedname" : std::string(Text), "/nonexistent/doc.php");
    benchmark::DoNotOptimize(S.Entries().size());
  }
  State.counters["entries"] = double(S.Entries().size());
}
BENCHMARK(BM_RescanAfterTypingAtEnd)
    ->ArgNames({"mb", "reuse"})
    ->ArgsProduct({{1, 4}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

// The first rescan after a document is opened, the one the first key pays for: the scan
// before it was whole, so nothing it left is warm or spare (/reuse:1), beside a whole scan
// of the same typed text (/reuse:0).
void BM_FirstRescanAfterOpen(benchmark::State& State) {
  const std::string Text = OutlinePhp(int(State.range(0)));
  const bool Reuse = State.range(1) != 0;
  size_t Entries = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto S = std::make_unique<TCodeExplorerScanner>();
    S->Scan(Text, "/nonexistent/doc.php");
    if (!Reuse) S->Forget();
    std::string Typed = Text + "$typedname";
    State.ResumeTiming();
    S->ScanTaken(std::move(Typed), "/nonexistent/doc.php");
    Entries = S->Entries().size();
    State.PauseTiming();
    S.reset();
    State.ResumeTiming();
  }
  State.counters["entries"] = double(Entries);
}
BENCHMARK(BM_FirstRescanAfterOpen)
    ->ArgNames({"mb", "reuse"})
    ->ArgsProduct({{1, 4}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

void BM_DescribeUnknownWordEveryKind(benchmark::State& State) {
  aids_test::FillReferenceBase();
  for (auto _ : State) {
    int Found = 0;
    for (int32_t Kind = 1; Kind <= 36; ++Kind) {
      if (!IsReferenceKind(Kind)) continue;
      std::string Caption, Name, Description;
      TColor Color = clNone;
      DescribeReferenceItem("qqzzyyxxnothing", Caption, Name, Color, Kind, false, Description);
      Found += !Description.empty();
    }
    benchmark::DoNotOptimize(Found);
  }
}
BENCHMARK(BM_DescribeUnknownWordEveryKind)->Unit(benchmark::kMicrosecond);

// The side-by-side figure: best of five each.
void CompareWithGrep() {
  namespace fs = std::filesystem;
  const fs::path File = fs::temp_directory_path() / ("klv_scan_" + std::to_string(::getpid()) + ".php");
  std::ofstream(File, std::ios::binary) << OneMB();
  double Scan = 1e9, Grep = 1e9;
  size_t Entries = 0;
  long Matches = -1;
  TCodeExplorerScanner S;
  for (int I = 0; I < 5; ++I) {
    S.Forget();
    auto T0 = Clock::now();
    S.Scan(OneMB(), File.string());
    Scan = std::min(Scan, std::chrono::duration<double, std::milli>(Clock::now() - T0).count());
    Entries = S.Entries().size();
    const std::string Cmd = "grep -owiE '\\$|var|function|sub|class|href|src|action|background|include|require' '" +
                            File.string() + "' | wc -l";
    T0 = Clock::now();
    if (FILE* P = popen(Cmd.c_str(), "r")) {
      if (std::fscanf(P, "%ld", &Matches) != 1) Matches = -1;
      pclose(P);
    }
    Grep = std::min(Grep, std::chrono::duration<double, std::milli>(Clock::now() - T0).count());
  }
  fs::remove(File);
  std::printf("scan_ms=%.2f grep_ms=%.2f ratio=%.2f entries=%zu grep_matches=%ld\n", Scan, Grep, Scan / Grep, Entries,
              Matches);
}

void ScanMemory(const char* Sizes) {
  using klv::bench::StatusKb;
  std::stringstream List(Sizes);
  for (std::string Item; std::getline(List, Item, ',');) {
    const int Mb = std::atoi(Item.c_str());
    if (Mb <= 0) continue;
    const char* Kind = nullptr;
    std::string Text = InputPhp(Mb, Kind);
    std::string Typed = Text + "$typedname";
    const long TextKb = long(Text.size() / 1024);  // freed by the scan's end
    const long Before = StatusKb("VmRSS:");
    klv::bench::ResetPeak();
    auto S = std::make_unique<TCodeExplorerScanner>();
    const auto T0 = Clock::now();
    S->ScanTaken(std::move(Text), "/nonexistent/doc.php");
    const double ScanS = std::chrono::duration<double>(Clock::now() - T0).count();
    const long Held = StatusKb("VmRSS:"), Peak = StatusKb("VmHWM:");
    const auto T1 = Clock::now();
    S->ScanTaken(std::move(Typed), "/nonexistent/doc.php");
    const double RescanMs = std::chrono::duration<double, std::milli>(Clock::now() - T1).count();
    std::printf("scan_memory file=%s size_mb=%d findings=%zu scan_s=%.2f rescan_ms=%.1f held_mb=%ld peak_mb=%ld %s\n",
                Kind, Mb, S->Entries().size(), ScanS, RescanMs, (Held - Before + TextKb) / 1024, (Peak - Before) / 1024,
                S->MemoryNote().c_str());
    std::fflush(stdout);
  }
}

// The rescans the worker makes after edits, its copy of the text in pages as it makes it:
// the bytes before the first changed line not copied (as far as the last scan will not read
// them again), the rest copied and hashed block by block. One line per edit: its rescan's
// time (the copy's apart: the window thread makes it), the bytes dropped, and what the
// scanner holds after; with KLV_SCAN_CHECK=1 whether a whole scan of the text finds the same.
void RescanEdits(const char* Sizes) {
  using klv::bench::StatusKb;
  std::stringstream List(Sizes);
  for (std::string Item; std::getline(List, Item, ',');) {
    const int Mb = std::atoi(Item.c_str());
    if (Mb <= 0) continue;
    const char* Kind = nullptr;
    std::string Text = InputPhp(Mb, Kind);
    const std::string Key = "/nonexistent/doc.php";
    const long Before = StatusKb("VmRSS:");
    klv::bench::ResetPeak();
    auto S = std::make_unique<TCodeExplorerScanner>();
    S->FillText = [&Text](int32_t, int64_t From, int64_t To, char* Out) {
      std::memcpy(Out + From, Text.data() + From, size_t(std::min<int64_t>(To, int64_t(Text.size())) - From));
      return true;
    };
    const auto T0 = Clock::now();
    S->Scan(Text, Key);
    const double ScanS = std::chrono::duration<double>(Clock::now() - T0).count();
    std::printf("rescan_edits file=%s size_mb=%d findings=%zu scan_s=%.2f held_mb=%ld peak_mb=%ld %s\n", Kind, Mb,
                S->Entries().size(), ScanS, (StatusKb("VmRSS:") - Before) / 1024, (StatusKb("VmHWM:") - Before) / 1024,
                S->MemoryNote().c_str());
    // Rescans the text after an edit at At (Removed bytes taken away, Inserted put in).
    const auto Edit = [&](const char* What, size_t At, size_t Removed, const std::string& Inserted) {
      size_t LineStart = Text.rfind('\n', At == 0 ? 0 : At - 1);
      LineStart = LineStart == std::string::npos ? 0 : LineStart + 1;
      Text.replace(At, Removed, Inserted);
      // The lines after the edit's are the same at the end, as the document tells them.
      const size_t EditEnd = At + Inserted.size();
      int32_t SameAtEnd = 0;
      for (size_t P = Text.find('\n', EditEnd); P != std::string::npos && P + 1 < Text.size();
           P = Text.find('\n', P + 1))
        ++SameAtEnd;
      // The copy ends a margin after the second of those lines, as the worker's does (with
      // KLV_SCAN_WHOLE_TAIL=1 it goes on to the end).
      const char* WholeTail = std::getenv("KLV_SCAN_WHOLE_TAIL");
      int64_t Held = int64_t(Text.size());
      if (SameAtEnd > 1 && !(WholeTail && WholeTail[0] == '1')) {
        const size_t Second = Text.find('\n', Text.find('\n', EditEnd) + 1) + 1;
        Held = std::min<int64_t>(Held, int64_t(Second) + klv::aids::kCodeExplorerTailMargin);
      }
      const auto T0 = Clock::now();
      S->BeginCopy(Key, int64_t(Text.size()));
      const int64_t Dropped = S->CopySameUpTo(int64_t(LineStart));
      TTextPages Pages(Text.size());
      std::memcpy(Pages.data() + Dropped, Text.data() + Dropped, size_t(Held - Dropped));
      const auto T1 = Clock::now();
      S->ScanTaken(std::move(Pages), Key, nullptr, Dropped, SameAtEnd, Held);
      const double Ms = std::chrono::duration<double, std::milli>(Clock::now() - T1).count();
      const double CopyMs = std::chrono::duration<double, std::milli>(T1 - T0).count();
      // With KLV_SCAN_CHECK=1, what a whole scan of the same text finds, beside it.
      std::string Check;
      if (const char* C = std::getenv("KLV_SCAN_CHECK"); C && C[0] == '1') {
        TCodeExplorerScanner Whole;
        Whole.Scan(Text, Key);
        const bool Same = Whole.ResultHash() == S->ResultHash() && Whole.Entries().size() == S->Entries().size();
        Check = Same ? " whole_scan=same" : " whole_scan=DIFFERS";
      }
      std::printf(
          "rescan_edits size_mb=%d edit=%s copy_ms=%.1f rescan_ms=%.1f dropped_mb=%lld refilled_kb=%lld "
          "taken_over=%zu%s\n",
          Mb, What, CopyMs, Ms, (long long)(Dropped >> 20), (long long)(S->Refilled() >> 10), S->TakenOver(),
          Check.c_str());
      std::fflush(stdout);
    };
    const char* Only = std::getenv("KLV_SCAN_EDITS_AT");
    const auto At = [&](const char* Where) { return !Only || std::strcmp(Only, Where) == 0; };
    if (At("end"))
      for (char C = 'a'; C < 'f'; ++C) Edit("letter_at_end", Text.size(), 0, std::string("$v") + C);
    const size_t Middle = Text.find("function", Text.size() / 2);
    if (At("middle")) {
      for (char C = 'a'; C < 'd'; ++C) Edit("letter_in_middle", Middle + 9, 0, std::string(1, C));
      Edit("word_in_middle", Middle + 9, 0, "word");
      Edit("undo_word_in_middle", Middle + 9, 4, "");
    }
    if (At("start")) Edit("letter_at_start", 7, 0, "$x");
    std::printf("rescan_edits size_mb=%d peak_mb=%ld %s\n", Mb, (StatusKb("VmHWM:") - Before) / 1024,
                S->MemoryNote().c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* Sizes = std::getenv("KLV_SCAN_EDITS")) {
    RescanEdits(Sizes);
    return 0;
  }
  if (const char* Sizes = std::getenv("KLV_SCAN_MEMORY")) {
    ScanMemory(Sizes);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CompareWithGrep();
  return 0;
}
