// The code explorer's outline on big documents, in the real main window on the headless
// backend: a PHP file opened, the program left to settle (the explorer's worker scans it and
// the window takes the tree over), ten letters typed at its end, settled again. Beside it the
// same file loaded into a document window's edit control alone.
//
// Files, generated (not kept): PHP whose variables, functions, classes and members all
// have distinct names, of 1, 4 and 40 MB; and one of 100 MB whose names repeat, as a big
// project's concatenated sources do.
//
// One line per file: size_mb, open_cpu_s / open_wall_s (open and settle), type_cpu_s /
// type_wall_s (ten letters and settle), type2_cpu_s / type2_wall_s (ten more),
// enter_cpu_s / enter_wall_s / enter_peak_mb (a line break at the top, every later line moved;
// its peak from the same level, not in peak_mb), peak_mb (the rise of the resident size over the
// run, from the idle program), settled_mb (the most of that rise once settled: after the opening and
// after each ten letters), edit_cpu_s / edit_peak_mb (the edit control alone), the ratios
// cpu_ratio = open_cpu_s / edit_cpu_s, mem_ratio = peak_mb / edit_peak_mb and settled_ratio =
// settled_mb / edit_peak_mb, entries (in the model; 0 while it holds the categories alone)
// and max_pass_ms (the longest single message, or call synchronized from the worker,
// handled while settling: how long any other message waited at most) with max_pass_msg,
// the message and control that took it (0: only what the worker synchronized). KLV_BENCH_SIZES picks
// sizes ("1,4,40,100" by default); KLV_BENCH_SLICE sets the nodes the tree takes per step
// of its copy (0: the whole copy in one step, as before it was sliced); KLV_BENCH_NO_AUTOSAVE
// stops the auto-save timer; KLV_BENCH_EXPLORER_HIDDEN=1 leaves the code explorer behind another
// tab (as by default) instead of in front; KLV_BENCH_MIDDLE types the letters at the start of the middle line. With KLV_BENCH_EXPAND the file is opened once more, settled, and
// the entry of the most occurrences opened in the tree: a second line gives their number,
// first_ms (the opening, with its first rows), fill_s (until the last line node) and
// max_pass_ms (the longest single message meanwhile).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main/MainWindowTestUtil.h"
#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "bench/headless_bench.h"
#include "bench/main_window_typing.h"
#include "bench/proc_memory.h"
#include "editor/KlvEditTextBuffer.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"
#include "treelist/kdTL.h"

namespace {

using klv::bench::ResetPeak;
using klv::bench::StatusKb;

using Clock = std::chrono::steady_clock;
namespace test = klv::platform::test;

using TRun = klv::bench::TTypingRun;

std::string MakePhp(const std::string& Dir, int Mb, bool Distinct) {
  return klv::bench::MakeOutlinePhp(Dir, Mb, Distinct);
}
TRun Measure(TfmKLVMain* M, const std::string& File) { return klv::bench::MeasureTyping(M, File); }

// The program as it starts (its code explorer's worker running), its first new document
// closed so that the file stands alone.
TfmKLVMain* NewMain() {
  TfmKLVMain* M = klv::app::testutil::StartMainWindow();
  while (M->EditorCount() > 0) M->Editors(0)->Close();
  Application->ProcessMessages();
  return M;
}

void FreeMain(TfmKLVMain* M) { klv::app::testutil::StopMainWindow(M); }

// Opens File, settles, opens the entry of the most occurrences and serves the window until
// all its line nodes are in; prints one line.
void MeasureExpand(TfmKLVMain* M, const std::string& File, int Mb) {
  double MaxPassMs = 0;
  std::string What;
  TfmEditor* E = M->OpenDocument(false, File, 0, true, "");
  klv::bench::SettleMainWindow(M, M->CodeExplorerTakes + 1, MaxPassMs, What);
  // The categories opened first (a closed one holds no nodes of its entries), their entries
  // all in.
  for (int32_t I = 0; I < M->tlCodeExplorer->GetCount(); ++I) M->tlCodeExplorer->GetItem(I)->SetExpanded(true);
  // (A big document's entries are built once a category opens.)
  if (M->CodeExplorerModel.WaitsForEntries()) {
    klv::bench::SettleMainWindow(M, M->CodeExplorerTakes + 1, MaxPassMs, What);
    for (int32_t I = 0; I < M->tlCodeExplorer->GetCount(); ++I) M->tlCodeExplorer->GetItem(I)->SetExpanded(true);
  }
  while (!M->CodeExplorerFillLevels.empty()) {
    MSG Msg{};
    Application->ProcessMessage(Msg);
  }
  TkdTreeListNode* Biggest = nullptr;
  size_t Most = 0;
  M->tlCodeExplorer->ForEachNode([&](TkdTreeListNode* N) {
    const auto* Model = reinterpret_cast<const klv::aids::TExplorerNode*>(N->GetData());
    if (Model && Model->Lines().size() > Most) {
      Most = Model->Lines().size();
      Biggest = N;
    }
  });
  if (Biggest) {
    MaxPassMs = 0;
    const auto T0 = Clock::now();
    Biggest->SetExpanded(true);
    const double FirstMs = std::chrono::duration<double, std::milli>(Clock::now() - T0).count();
    while (!M->CodeExplorerFillLevels.empty()) {
      MSG Msg{};
      const auto T1 = Clock::now();
      Application->ProcessMessage(Msg);
      MaxPassMs = std::max(MaxPassMs, std::chrono::duration<double, std::milli>(Clock::now() - T1).count());
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::printf("expand size_mb=%d entry=%s lines=%zu first_ms=%.1f fill_s=%.2f max_pass_ms=%.0f\n", Mb,
                Biggest->GetString(0).c_str(), Most, FirstMs, std::chrono::duration<double>(Clock::now() - T0).count(),
                MaxPassMs);
    std::fflush(stdout);
  }
  if (E) {
    E->seEditor->SetModified(false);
    E->Close();
    Application->ProcessMessages();
  }
}

// One megabyte of distinct names, opened and typed into, as Google Benchmark counts it.
void BM_OutlineOpenTypeSettle1MB(benchmark::State& State) {
  klv::testing::TempFolder Files("bench-outline-gb");
  const std::string File = MakePhp(Files.Path(), 1, true);
  TfmKLVMain* M = NewMain();
  TRun R;
  for (auto _ : State) R = Measure(M, File);
  State.counters["open_cpu_s"] = R.OpenCpu;
  State.counters["type_cpu_s"] = R.TypeCpu;
  State.counters["cpu_ratio"] = R.OpenCpu / std::max(R.EditCpu, 1e-3);
  State.counters["max_pass_ms"] = R.MaxPassMs;
  FreeMain(M);
}
BENCHMARK(BM_OutlineOpenTypeSettle1MB)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  klv::bench::StartHeadless();
  klv::testing::PrivateRegistry Registry("bench-outline-reg");
  klv::testing::TempFolder Program("bench-outline");
  klv::testing::TempFolder Files("bench-outline-files");
  SetProgramFolderForTests(Program.Path());
  if (!klv::bench::RunBenchmarks(argc, argv)) return 1;
  const char* Sizes = std::getenv("KLV_BENCH_SIZES");
  std::stringstream List(Sizes ? Sizes : "1,4,40,100");
  TfmKLVMain* M = NewMain();
  // The auto-save tick writes the modified document on the window thread; without it the
  // longest message is the outline's own.
  if (std::getenv("KLV_BENCH_NO_AUTOSAVE")) M->tmAutoSave->SetEnabled(false);
  if (const char* Slice = std::getenv("KLV_BENCH_SLICE")) {
    const int Nodes = std::atoi(Slice);
    M->CodeExplorerFillSlice = Nodes > 0 ? Nodes : INT32_MAX;
  }
  for (std::string Item; std::getline(List, Item, ',');) {
    const int Mb = std::atoi(Item.c_str());
    if (Mb <= 0) continue;
    const bool Distinct = Mb < 100;
    const std::string File = MakePhp(Files.Path(), Mb, Distinct);
    const TRun R = Measure(M, File);
    std::printf(
        "file=%s size_mb=%d open_cpu_s=%.2f open_wall_s=%.2f type_cpu_s=%.3f type_wall_s=%.2f type2_cpu_s=%.3f "
        "type2_wall_s=%.2f enter_cpu_s=%.2f enter_wall_s=%.2f enter_peak_mb=%.0f peak_mb=%.0f settled_mb=%.0f "
        "edit_cpu_s=%.2f edit_peak_mb=%.0f cpu_ratio=%.1f mem_ratio=%.2f settled_ratio=%.2f entries=%d "
        "max_pass_ms=%.0f "
        "max_pass_msg=%s\n",
        Distinct ? "distinct" : "repeated", Mb, R.OpenCpu, R.OpenWall, R.TypeCpu, R.TypeWall, R.Type2Cpu, R.Type2Wall,
        R.EnterCpu, R.EnterWall, R.EnterPeakMb, R.PeakMb, R.SettledMb, R.EditCpu, R.EditPeakMb,
        R.OpenCpu / std::max(R.EditCpu, 1e-3), R.PeakMb / std::max(R.EditPeakMb, 1.0),
        R.SettledMb / std::max(R.EditPeakMb, 1.0), R.Entries, R.MaxPassMs, R.MaxPassWhat.c_str());
    std::fflush(stdout);
    if (std::getenv("KLV_BENCH_EXPAND")) MeasureExpand(M, File, Mb);
    std::remove(File.c_str());
  }
  FreeMain(M);
  SetProgramFolderForTests("");
  return 0;
}
