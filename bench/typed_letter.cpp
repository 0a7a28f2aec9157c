// The background work one typed letter costs in a big PHP document, in the real main
// window on the headless backend: the document opened and settled, then letters typed at
// its end one at a time, each settled (its worker's scan and tree, if any, done) before
// the next; then a word typed and settled, and its undo (one Ctrl+Z) settled.
//
// BM_TypedLetter/mb:M/explorer:E/steps:S/at:A, M of 4, 40 and 100 megabytes of distinct names; E the code
// explorer's panel: 0 behind another tab (as by default: the scan put off), 1 behind another
// tab but scanning after every edit as before scans were put off there, 2 in front.
// Counters: cpu_per_letter_s (CPU of the whole process, window thread and workers, per
// letter), open_cpu_per_mb_s (the opening, settled, per megabyte), wall_per_letter_s (wall time to settle, the worker's quiet spell and the settle's
// own 300 ms included), undo_cpu_s (the undo of the typed word), scans (the worker's, over
// the letters), trims (the worker's handing of its free memory back, over the letters).
// steps:S: 0 the worker hands its free memory back after every tree taken and copies the
// whole text after each edit (as before), 1 hands it back only once a lot was freed, 2 that
// and copies only from the first line changed. at:A: 0 the letters typed at the end, 1 at the
// start of a line in the middle (the text from there to the end changes place: the worker's
// copy of it is what it costs). settled_rss_mb: the process's resident size once the undo
// settled. doc:D: 0 names all distinct (bench/main_window_typing.h), 1 a package's sources
// repeated (bench/big_php_document.h: the same classes and functions again and again, as a
// project's files concatenated; the letters then go after the last line, or at the start of a
// blank line between statements in its middle package). The 40 and 100 MB cases run only when a filter names them.
// KLV_TYPED_INPUT=/path/file.php opens that file instead (bench/compare_big_peers.sh's
// documents; mb:M then only names the case, the opening is counted per megabyte of the
// file), the letters in the middle typed at the start of its middle line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

#include "app/document/uEditor.h"
#include "app/main/MainWindowTestUtil.h"
#include "app/main/uKLVMain.h"
#include "bench/big_php_document.h"
#include "bench/headless_bench.h"
#include "bench/main_window_typing.h"
#include "bench/proc_memory.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace {

namespace pt = klv::platform::test;
using klv::bench::CpuSeconds;

constexpr int kLetters = 5;

void TypedLetter(benchmark::State& State) {
  const int Mb = int(State.range(0));
  const int Explorer = int(State.range(1));
  const int Steps = int(State.range(2));
  const bool Middle = State.range(3) != 0;
  const bool Sources = State.range(4) != 0;
  klv::testing::TempFolder Files("bench-typed-letter");
  const char* Input = std::getenv("KLV_TYPED_INPUT");
  const std::string File = Input     ? std::string(Input)
                           : Sources ? klv::bench::MakeRepeatedSources(Files.Path(), Mb)
                                     : klv::bench::MakeOutlinePhp(Files.Path(), Mb, true);
  const double FileMb = Input ? double(std::filesystem::file_size(File)) / (1 << 20) : Mb;
  TfmKLVMain* M = klv::app::testutil::StartMainWindow();
  while (M->EditorCount() > 0) M->Editors(0)->Close();
  Application->ProcessMessages();
  M->ShowDockPanel(M->dpCodeExplorer, 1);
  if (Explorer < 2) M->ShowDockPanel(M->dpFilesList, 1);
  M->CodeExplorerScansUnseen = Explorer == 1;
  Application->ProcessMessages();
  double MaxPassMs = 0;
  std::string MaxPassWhat;
  const auto Settle = [&] { klv::bench::SettleMainWindow(M, M->CodeExplorerTakes, MaxPassMs, MaxPassWhat); };
  const double OpenCpu0 = CpuSeconds();
  TfmEditor* E = M->OpenDocument(false, File, 0, true, "");
  Settle();
  const double OpenCpu = CpuSeconds() - OpenCpu0;
  if (!E) {
    State.SkipWithError("the document did not open");
    klv::app::testutil::StopMainWindow(M);
    return;
  }
  if (M->CodeExplorerThread && Steps < 1) M->CodeExplorerThread->SetTrimFreedBytes(0);
  if (M->CodeExplorerThread) M->CodeExplorerThread->SetCopyChangedOnly(Steps >= 2);
  E->seEditor->SetFocus();
  if (Middle) {
    // (The first line of a block of the generated text: "$v = 1;" goes before it.)
    const int Count = E->seEditor->GetLines()->GetCount();
    // (Of the sources: the blank line after the first file's define in the middle package.)
    const std::string Package = klv::bench::SourcesPackage();
    const int PackageLines = int(std::count(Package.begin(), Package.end(), '\n'));
    const int Line = Input     ? Count / 2
                     : Sources ? Count / PackageLines / 2 * PackageLines + 12
                               : 2 + (Count - 2) / 16 * 8;
    E->seEditor->SetCaretXY(TBufferCoord{1, Line});
    pt::TypeText("$v = 1;");
    E->seEditor->SetCaretXY(TBufferCoord{3, Line});
  } else {
    E->seEditor->SetCaretXY(TBufferCoord{1, E->seEditor->GetLines()->GetCount()});
    pt::TypeText("$v");
  }
  // (Each letter lengthens a variable's name: the findings change every time.)
  Settle();
  double Cpu = 0, Wall = 0, UndoCpu = 0;
  int32_t Letters = 0;
  const int32_t Scans = M->CodeExplorerThread ? M->CodeExplorerThread->ScanCount() : 0;
  const int32_t Trims = M->CodeExplorerThread ? M->CodeExplorerThread->TrimCount() : 0;
  for (auto _ : State) {
    for (int I = 0; I < kLetters; ++I) {
      const double C0 = CpuSeconds();
      const auto W0 = std::chrono::steady_clock::now();
      pt::TypeText(std::string(1, char('a' + I)));
      Settle();
      Cpu += CpuSeconds() - C0;
      Wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - W0).count();
      ++Letters;
    }
  }
  const int32_t LetterScans = (M->CodeExplorerThread ? M->CodeExplorerThread->ScanCount() : 0) - Scans;
  const int32_t LetterTrims = (M->CodeExplorerThread ? M->CodeExplorerThread->TrimCount() : 0) - Trims;
  pt::TypeText(" $word");
  Settle();
  {
    const double C0 = CpuSeconds();
    pt::KeyDown(VK_CONTROL);
    pt::KeyPress('Z');
    pt::KeyUp(VK_CONTROL);
    Settle();
    UndoCpu = CpuSeconds() - C0;
  }
  State.counters["cpu_per_letter_s"] = Cpu / std::max(Letters, 1);
  State.counters["wall_per_letter_s"] = Wall / std::max(Letters, 1);
  State.counters["undo_cpu_s"] = UndoCpu;
  State.counters["open_cpu_per_mb_s"] = OpenCpu / FileMb;
  State.counters["scans"] = LetterScans;
  State.counters["trims"] = LetterTrims;
  State.counters["settled_rss_mb"] = double(klv::bench::StatusKb("VmRSS:")) / 1024;
  E->seEditor->SetModified(false);
  E->Close();
  Application->ProcessMessages();
  klv::app::testutil::StopMainWindow(M);
}
BENCHMARK(TypedLetter)
    ->Name("BM_TypedLetter")
    ->ArgNames({"mb", "explorer", "steps", "at", "doc"})
    ->ArgsProduct({{4, 40, 100}, {0, 1, 2}, {0, 1, 2}, {0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

bool NamesACase(int argc, char** argv) {
  for (int I = 1; I < argc; ++I)
    if (std::string(argv[I]).rfind("--benchmark_filter", 0) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  klv::testing::TempFolder Dir("bench-typed-letter-home");
  // The run's own settings and data folder.
  setenv("XDG_CONFIG_HOME", (Dir.Path() + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (Dir.Path() + "/data").c_str(), 1);
  klv::bench::StartHeadless();
  klv::testing::TempFolder Program("bench-typed-letter-program");
  SetProgramFolderForTests(Program.Path());
  std::vector<char*> Args(argv, argv + argc);
  std::string Default = "--benchmark_filter=mb:4/";
  if (!NamesACase(argc, argv)) Args.push_back(Default.data());
  int Count = int(Args.size());
  const bool Ok = klv::bench::RunBenchmarks(Count, Args.data());
  SetProgramFolderForTests("");
  return Ok ? 0 : 1;
}
