// The main window's panel trees on the headless backend: the whole reference tree (2,705
// items and their children) copied into the panel's tree list, sorted; and a code-explorer
// rebuild of 5,000 entries that keeps the branches' remembered open states and the top
// row. Goals: 150 ms and 50 ms.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <vector>

#include "aids/CodeExplorerScan.h"
#include "aids/ManualsTree.h"
#include "app/main/MainWindowTestUtil.h"
#include "app/main/uKLVMain.h"
#include "bench/headless_bench.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"
#include "treelist/kdTL.h"

namespace {

namespace test = klv::platform::test;

// A started main window of a fresh installation, its code-explorer worker stopped so that
// only the benchmark's findings reach the tree.
class TWindow {
 public:
  TWindow() : FRegistry("bench-trees-reg"), FProgram("bench-trees") {
    SetProgramFolderForTests(FProgram.Path());
    Main = klv::app::testutil::StartMainWindow();
    Main->CodeExplorerThread->ShutDown();
    Main->CodeExplorerThread.reset();
  }
  ~TWindow() {
    klv::app::testutil::StopMainWindow(Main);
    SetProgramFolderForTests("");
  }
  TfmKLVMain* Main = nullptr;

 private:
  klv::testing::PrivateRegistry FRegistry;
  klv::testing::TempFolder FProgram;
};

void BM_ReferenceTreeIntoTheTreeList(benchmark::State& State) {
  TWindow W;
  W.Main->ManualsTreeState = 1;
  W.Main->BuildManualsTreeNow();
  for (auto _ : State) {
    W.Main->FillManualsTree();
    benchmark::DoNotOptimize(W.Main->tlManuals->GetCount());
  }
  State.counters["items"] = W.Main->ManualsTree->Count;
}
BENCHMARK(BM_ReferenceTreeIntoTheTreeList)->Unit(benchmark::kMillisecond);

// 5,000 findings: variables, functions, members of 50 classes, files and addresses.
std::vector<TCodeExplRec> Findings(const std::string& Key) {
  std::vector<TCodeExplRec> Out;
  for (int I = 0; I < 5000; ++I) {
    TCodeExplRec E;
    E.Line = I + 1;
    E.Column = 1 + I % 40;
    E.FileName = I % 7 == 0 ? "/srv/lib.php" : Key;
    switch (I % 5) {
      case 0:
        E.Category = klv::aids::CatVariables();
        E.Name = "$v" + std::to_string(I % 1500);
        break;
      case 1:
        E.Category = klv::aids::CatFunctions();
        E.Name = "f" + std::to_string(I % 900);
        break;
      case 2:
        E.Category = klv::aids::CatClasses();
        E.Name = I % 50 == 2 ? "C" + std::to_string(I / 50) : "m" + std::to_string(I);
        if (I % 50 != 2) E.ClassName = "C" + std::to_string(I / 50);
        break;
      case 3:
        E.Category = klv::aids::CatFiles();
        E.Name = "inc" + std::to_string(I % 300) + ".php";
        break;
      default:
        E.Category = klv::aids::CatAddresses();
        E.Name = "http://h" + std::to_string(I % 200) + ".example";
        break;
    }
    Out.push_back(std::move(E));
  }
  return Out;
}

void BM_CodeExplorerRebuild5000(benchmark::State& State) {
  TWindow W;
  const std::string Key = "/srv/page.php";
  const std::vector<TCodeExplRec> Entries = Findings(Key);
  std::atomic<bool> Stopping{false};
  W.Main->RebuildTree(Entries, Key, false, Stopping);
  // The user has closed one category and scrolled down: both survive every rebuild.
  W.Main->tlCodeExplorer->GetItem(0)->SetExpanded(false);
  W.Main->tlCodeExplorer->SetTopIndex(100);
  for (auto _ : State) W.Main->RebuildTree(Entries, Key, false, Stopping);
  State.counters["entries"] = double(Entries.size());
  State.counters["top_row"] = W.Main->tlCodeExplorer->GetTopIndex();
}
BENCHMARK(BM_CodeExplorerRebuild5000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  klv::bench::StartHeadless();
  test::SetMessageBoxAnswer([](const char*, const char*, UINT) { return IDOK; });
  SetProgramArguments({"kelvora"});
  return klv::bench::RunBenchmarks(argc, argv) ? 0 : 1;
}
