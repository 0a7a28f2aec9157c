// Expanding a folder of 100,000 files in the explorer tree as the main window's panel lists
// it (folders and files, no columns), beside a folder of 1,000, and beside `ls -1` of the
// same folder in the same run: the time from the expand to the painted window, the paint
// of the listed folder against the small one's, and the memory each listed item costs.
// Google Benchmark times the repaints; the last line is
//   expand_ms=E ls_ratio=R paint_ratio=P bytes_per_item=B
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/bench_timing.h"
#include "bench/headless_bench.h"
#include "classlib/Forms.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "shell/ShellTestSupport.h"
#include "shell/VxExplorerTree.h"

namespace {

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point T) { return std::chrono::duration<double, std::milli>(Clock::now() - T).count(); }

klv::shell::testing::TTemporaryHome* Home = nullptr;
TForm* Form = nullptr;
TVxExplorerTree* Tree = nullptr;

void MakeFiles(const std::string& Dir, int Count) {
  std::filesystem::create_directories(Dir);
  for (int I = 0; I < Count; ++I) std::ofstream(Dir + "/file" + std::to_string(I) + ".txt");
}

// Resident memory of the process in bytes.
long ResidentBytes() {
  std::ifstream S("/proc/self/statm");
  long Pages = 0, Resident = 0;
  S >> Pages >> Resident;
  return Resident * sysconf(_SC_PAGESIZE);
}

PVxNode FolderNode(const char* Name) {
  PVxNode Top = Tree->GetRootNode()->FirstChild;
  for (PVxNode C = Tree->FirstChildOf(Top); C; C = Tree->NextSiblingOf(C))
    if (Tree->CellText(C, NoColumn) == klv::platform::Utf8ToUtf16(Name).value()) return C;
  return nullptr;
}

void PaintNow() {
  Tree->Invalidate();
  Tree->Update();
}

// Expands the folder, paints; returns the milliseconds.
double ExpandAndPaint(const char* Name) {
  PVxNode N = FolderNode(Name);
  Tree->SetExpanded(N, false);
  Tree->RemoveChildren(N, false);
  Tree->SetHasChildren(N, true);
  const auto T = Clock::now();
  Tree->SetExpanded(N, true);
  Tree->SetTopNode(N);
  PaintNow();
  return MsSince(T);
}

double LsMs(const std::string& Dir) { return klv::bench::RunQuiet({"ls", "-1", Dir}).WallMs; }

void BM_PaintListedFolder(benchmark::State& State, const char* Name) {
  PVxNode N = FolderNode(Name);
  if (!Tree->GetExpanded(N)) Tree->SetExpanded(N, true);
  Tree->SetTopNode(N);
  for (auto _ : State) PaintNow();
}
BENCHMARK_CAPTURE(BM_PaintListedFolder, big, "big")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PaintListedFolder, small, "small")->Unit(benchmark::kMicrosecond);

double MeanPaintMs(const char* Name, int Rounds) {
  PVxNode N = FolderNode(Name);
  if (!Tree->GetExpanded(N)) Tree->SetExpanded(N, true);
  Tree->SetTopNode(N);
  PaintNow();
  const auto T = Clock::now();
  for (int I = 0; I < Rounds; ++I) PaintNow();
  return MsSince(T) / Rounds;
}

}  // namespace

int main(int argc, char** argv) {
  klv::bench::StartHeadless();
  klv::shell::testing::TTemporaryHome H;
  Home = &H;
  MakeFiles(H.Path("big"), 100000);
  MakeFiles(H.Path("small"), 1000);
  Form = new TForm(nullptr);
  Form->SetBounds(0, 0, 400, 800);
  Tree = new TVxExplorerTree(Form);
  Tree->SetParent(Form);
  Tree->SetAlign(alClient);
  Tree->SetFileObjects(TFileObjects{foFolders, foNonFolders});
  Tree->SetRootFolderCustomPath(klv::platform::Utf8ToUtf16(H.Path("")).value());
  Form->Show();
  Tree->SetActive(true);
  Application->ProcessMessages();

  // The memory of the listed items: the big folder expanded once, resident growth / items.
  ExpandAndPaint("small");
  const long Before = ResidentBytes();
  double ExpandMs = ExpandAndPaint("big");
  const long After = ResidentBytes();
  for (int I = 0; I < 2; ++I) ExpandMs = std::min(ExpandMs, ExpandAndPaint("big"));
  double Ls = LsMs(H.Path("big"));
  for (int I = 0; I < 2; ++I) Ls = std::min(Ls, LsMs(H.Path("big")));

  if (!klv::bench::RunBenchmarks(argc, argv)) return 1;
  const double PaintBig = MeanPaintMs("big", 50), PaintSmall = MeanPaintMs("small", 50);
  std::printf("expand_ms=%.1f ls_ms=%.1f ls_ratio=%.2f paint_ratio=%.2f bytes_per_item=%ld\n", ExpandMs, Ls,
              ExpandMs / Ls, PaintBig / PaintSmall, (After - Before) / 100000);
  TObject::Free(Form);
  return 0;
}
