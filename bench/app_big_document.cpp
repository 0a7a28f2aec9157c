// A gigabyte in the main window: how soon its first screen is drawn, and how long Ctrl+End,
// Ctrl+Home and a typed character take (keys as the display delivers them, each until
// its messages are handled and the editor drawn) while the background work on the
// document (its highlighting, its outline) goes on between them. Beside the first screen,
// the line buffer's own load of the same file, in the same run.
//
// Then the long tasks a window thread runs on such a document, each with its time and the
// longest stretch in it that served no end of the session (between its start, its
// ServeSessionEnd points and its end): a replace-all, a code-page conversion of the whole
// text, the last auto-save tick of a session (autosave_tick: the end's own write of the
// whole copy, which serves nothing because it is what the end waits for), select-all and
// delete, its undo, redo and undo again, the timer's tick and the first half of its steps
// (autosave_timer_steps: the longest of those messages), and the last tick at the end of
// the session when the timer's copy was half written in steps.
//
// Lines: "task NAME s=T unserved_s=U" per task, then last: first_screen_s=A load_s=L
// first_ratio=A/L first_budget_ratio=A/2s ctrl_end_ms=E ctrl_home_ms=H type_ms=T
// keys_budget_ratio=max(E,H,T)/50ms unserved_budget_ratio=max(U)/1s size_mb=S (keys: the
// slowest of their repetitions). KLV_BENCH_MB sets the size (1024); KLV_BENCH_TASKS_ONLY=1
// skips the Google Benchmark cases below and runs only the document's.
//
// Before all that, as Google Benchmark cases, ten letters typed at the end of outline-heavy
// PHP in the main window: open, settle, type, settle, for 1 and 4 MB of distinct names
// (BM_TypeTenLetters/1, /4) and, only when a filter names them, 40 MB of distinct names and
// a 100 MB WordPress-like file (BM_TypeTenLettersBig/40, /100), each with and without the
// code explorer reusing its last scan (/reuse:1 and /reuse:0, the latter as before: every
// scan whole, every finished one a new tree). Counters: type_cpu_s, type_wall_s (the ten
// letters), open_cpu_s, open_wall_s, peak_mb (the rise of the resident size), edit_cpu_s
// and edit_peak_mb (the edit control alone on the same file), mem_ratio, scans (the
// worker's, for the ten letters), entries. Then the code explorer's model alone after the
// ten letters, built whole or from the tree before them (BM_ExplorerModelAfterTyping/1,
// /4, /spare:0 and /spare:1). A filter given skips the gigabyte that follows.
// KLV_BENCH_EXPLORER_HIDDEN=1 types with the code explorer behind another tab (as by
// default) instead of in front.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "aids/CodeExplorerScan.h"
#include "aids/CodeExplorerTree.h"
#include "aids/RecodeTables.h"
#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "bench/big_php_document.h"
#include "bench/headless_bench.h"
#include "bench/main_window_typing.h"
#include "editor/KlvEditSearch.h"
#include "editor/KlvEditTextBuffer.h"
#include "platform/SessionEnd.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace {

using klv::bench::Clock;
namespace pt = klv::platform::test;

using klv::bench::MakeDocument;
using klv::bench::Since;

// Seconds for one key (with Ctrl when asked) until all it caused is handled and drawn.
double KeySeconds(UINT Vk, bool Ctrl) {
  const auto T0 = Clock::now();
  if (Ctrl) pt::KeyDown(VK_CONTROL);
  pt::KeyPress(Vk);
  if (Ctrl) pt::KeyUp(VK_CONTROL);
  pt::PumpMessages();
  return Since(T0);
}

// A task's time and its longest stretch that served no end of the session: an end stays
// pending meanwhile, and each ServeSessionEnd of the task reports here instead of ending.
struct TServed {
  double Seconds = 0, Unserved = 0;
};
Clock::time_point GLastServed;
double GLongest = 0;
void NoteServed() {
  const auto Now = Clock::now();
  GLongest = std::max(GLongest, std::chrono::duration<double>(Now - GLastServed).count());
  GLastServed = Now;
}
template <class Task>
TServed Measure(const char* Name, Task&& Run) {
  namespace d = klv::platform::detail;
  void (*Old)() = d::gSessionEndDelivery.exchange(NoteServed);
  GLongest = 0;
  const auto T0 = GLastServed = Clock::now();
  d::gSessionEndPending.store(SIGTERM);
  Run();
  d::gSessionEndPending.store(0);
  NoteServed();
  d::gSessionEndDelivery.store(Old);
  const TServed R{Since(T0), GLongest};
  std::printf("task %s s=%.3f unserved_s=%.3f\n", Name, R.Seconds, R.Unserved);
  std::fflush(stdout);
  return R;
}

double TypeSeconds() {
  const auto T0 = Clock::now();
  pt::TypeText("x");
  pt::PumpMessages();
  return Since(T0);
}

// Ten letters at the end of Mb megabytes of PHP (distinct names below 100 MB), in a main
// window of its own.
void TypeTenLetters(benchmark::State& State) {
  const int Mb = int(State.range(0));
  const bool Reuse = State.range(1) != 0;
  klv::testing::TempFolder Files("bench-type-ten");
  const std::string File = klv::bench::MakeOutlinePhp(Files.Path(), Mb, Mb < 100);
  TfmKLVMain* M = klv::app::testutil::StartMainWindow();
  while (M->EditorCount() > 0) M->Editors(0)->Close();
  Application->ProcessMessages();
  if (M->CodeExplorerThread) M->CodeExplorerThread->SetWholeScans(!Reuse);
  klv::bench::TTypingRun R;
  for (auto _ : State) R = klv::bench::MeasureTyping(M, File);
  State.counters["type_cpu_s"] = R.TypeCpu;
  State.counters["type_wall_s"] = R.TypeWall;
  State.counters["open_cpu_s"] = R.OpenCpu;
  State.counters["open_wall_s"] = R.OpenWall;
  State.counters["peak_mb"] = R.PeakMb;
  State.counters["edit_cpu_s"] = R.EditCpu;
  State.counters["edit_peak_mb"] = R.EditPeakMb;
  State.counters["mem_ratio"] = R.PeakMb / std::max(R.EditPeakMb, 1.0);
  State.counters["settled_mb"] = R.SettledMb;
  State.counters["settled_ratio"] = R.SettledMb / std::max(R.EditPeakMb, 1.0);
  State.counters["scans"] = R.Scans;
  State.counters["entries"] = R.Entries;
  klv::app::testutil::StopMainWindow(M);
}
BENCHMARK(TypeTenLetters)
    ->Name("BM_TypeTenLetters")
    ->ArgNames({"mb", "reuse"})
    ->ArgsProduct({{1, 4}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(TypeTenLetters)
    ->Name("BM_TypeTenLettersBig")
    ->ArgNames({"mb", "reuse"})
    ->ArgsProduct({{40, 100}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The code explorer's model alone after the ten letters: the tree of the typed document's
// findings built whole (/spare:0, as every edit did before) or from the nodes of the tree
// before the edit (/spare:1), side by side; the findings come from the scanner on the same
// PHP as above. Counter: changes (entry nodes made anew or dropped), nodes.
void ModelAfterTyping(benchmark::State& State) {
  const int Mb = int(State.range(0));
  const bool Spare = State.range(1) != 0;
  klv::testing::TempFolder Files("bench-model-typing");
  const std::string File = klv::bench::MakeOutlinePhp(Files.Path(), Mb, true);
  std::ifstream In(File, std::ios::binary);
  std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  klv::aids::TCodeExplorerScanner Scanner;
  Scanner.Scan(Text, File);
  const std::vector<TCodeExplRec> Before = Scanner.Entries();
  Scanner.Scan(Text + "$typedname", File);
  const std::vector<TCodeExplRec> After = Scanner.Entries();
  size_t Changes = 0, Nodes = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto Model = std::make_unique<klv::aids::TCodeExplorerModel>();
    if (Spare) Model->Build(Before, File);
    State.ResumeTiming();
    Model->Build(After, File);
    State.PauseTiming();
    Changes = Model->LastBuildChanges();
    Nodes = Model->BuiltEntryCount();
    Model.reset();
    State.ResumeTiming();
  }
  State.counters["changes"] = double(Changes);
  State.counters["nodes"] = double(Nodes);
}
BENCHMARK(ModelAfterTyping)
    ->Name("BM_ExplorerModelAfterTyping")
    ->ArgNames({"mb", "spare"})
    ->ArgsProduct({{1, 4}, {1, 0}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The big cases run only when a filter names them.
bool HasFilter(int argc, char** argv) {
  for (int I = 1; I < argc; ++I)
    if (std::string(argv[I]).rfind("--benchmark_filter", 0) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  klv::testing::TempFolder Dir("bench-big-document");
  // The run's own settings and data folder (the auto-save copies go there).
  setenv("XDG_CONFIG_HOME", (Dir.Path() + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (Dir.Path() + "/data").c_str(), 1);
  klv::bench::StartHeadless();
  klv::testing::TempFolder Program("bench-big-document-program");
  SetProgramFolderForTests(Program.Path());
  const bool Filtered = HasFilter(argc, argv);
  std::vector<char*> Args(argv, argv + argc);
  std::string Default = "--benchmark_filter=-BM_TypeTenLettersBig";
  if (!Filtered) Args.push_back(Default.data());
  int Count = int(Args.size());
  const char* TasksOnly = std::getenv("KLV_BENCH_TASKS_ONLY");
  if (!(TasksOnly && *TasksOnly == '1' && !Filtered) && !klv::bench::RunBenchmarks(Count, Args.data())) return 1;
  SetProgramFolderForTests("");
  if (Filtered) return 0;
  int64_t Size = 0;
  const std::string Name = MakeDocument(Dir.Path(), Size);

  double Load = 1e9;
  for (int I = 0; I < 2; ++I) {
    TKlvEditStringList Lines;
    const auto T0 = Clock::now();
    Lines.LoadFromFile(Name);
    Load = std::min(Load, Since(T0));
  }

  auto* M = new TfmKLVMain(nullptr);
  M->ProgramFolderWritable = true;  // the program's start probes it; the copies go to the run's folder
  Application->SetMainForm(M);
  M->Show();
  Application->ProcessMessages();
  while (M->EditorCount() > 0) M->Editors(0)->Close();
  Application->ProcessMessages();

  const auto T0 = Clock::now();
  TfmEditor* E = M->OpenDocument(false, Name, 0, true, "");
  if (!E) {
    std::fprintf(stderr, "app_big_document: %s did not open\n", Name.c_str());
    return 1;
  }
  UpdateWindow(E->seEditor->GetHandle());
  const double First = Since(T0);

  double End = 0, Home = 0, Type = 0;
  for (int I = 0; I < 5; ++I) {
    End = std::max(End, KeySeconds(VK_END, true));
    Type = std::max(Type, TypeSeconds());
    Home = std::max(Home, KeySeconds(VK_HOME, true));
    Type = std::max(Type, TypeSeconds());
  }
  if (!E->seEditor->GetModified()) {
    std::fprintf(stderr, "app_big_document: the typed keys did not reach the document\n");
    return 1;
  }
  const double Keys = std::max({End, Home, Type});

  TKlvEdit* Ed = E->seEditor;
  TKlvEditSearch Engine(nullptr);  // the plain engine, as the Replace dialog sets it
  TKlvEditSearchCustom* OldEngine = Ed->GetSearchEngine();
  Ed->SetSearchEngine(&Engine);
  double Unserved = 0;
  auto Note = [&](const TServed& R) { Unserved = std::max(Unserved, R.Unserved); };
  Note(Measure("replace_all", [&] { Ed->SearchReplace("row", "line", {ssoReplaceAll, ssoEntireScope}); }));
  Note(Measure("recode_all", [&] {
    Ed->SelectAll();
    Ed->SetSelText(klv::aids::RecodeOwnText(Ed->GetSelectedText(), klv::aids::TRecodeOption::Ansi2Koi8r));
  }));
  Note(Measure("autosave_tick", [&] { M->AutoSaveDocuments(); }));
  Note(Measure("select_all_delete", [&] {
    Ed->SelectAll();
    Ed->CommandProcessor(ecDeleteChar, '\0', nullptr);
  }));
  Note(Measure("undo_delete", [&] { Ed->Undo(); }));
  Note(Measure("redo_delete", [&] { Ed->Redo(); }));
  Note(Measure("undo_again", [&] { Ed->Undo(); }));
  // The end of the session while the timer's copy is half written in steps: the last
  // tick finishes that copy instead of writing it again.
  // The timer's tick and the first half of its steps, each a message of its own: the loop
  // serves a pending end between them, so the longest one is what the end waits for.
  ++E->ChangeStamp;
  const int64_t Steps = Size / int64_t(std::max<uint64_t>(M->AutoSaveStepBytes, 1)) / 2;
  Note(Measure("autosave_timer_steps", [&] {
    M->tmAutoSaveTimer(nullptr);
    NoteServed();
    for (int64_t I = 0; I < Steps && M->tmAutoSaveStep && M->tmAutoSaveStep->GetEnabled(); ++I) {
      M->tmAutoSaveStepTimer(nullptr);
      NoteServed();
    }
  }));
  Note(Measure("autosave_end_half_stepped", [&] { M->AutoSaveDocuments(); }));
  Ed->SetSearchEngine(OldEngine);

  std::printf(
      "first_screen_s=%.3f load_s=%.3f first_ratio=%.2f first_budget_ratio=%.2f ctrl_end_ms=%.1f ctrl_home_ms=%.1f "
      "type_ms=%.1f keys_budget_ratio=%.2f unserved_budget_ratio=%.2f size_mb=%.0f\n",
      First, Load, First / Load, First / 2.0, End * 1000, Home * 1000, Type * 1000, Keys / 0.050, Unserved / 1.0,
      double(Size) / (1 << 20));
  std::fflush(stdout);
  // The files go (a gigabyte's document and its copies left behind by every run would
  // fill the disk); the document and its undo in memory, freed piece by piece, would only
  // cost time.
  std::error_code Ignored;
  std::filesystem::remove_all(Dir.Path(), Ignored);
  std::filesystem::remove_all(Program.Path(), Ignored);
  _exit(0);
}
