// The main window's panel trees on the headless backend: the whole reference tree (2,705
// items and their children) copied into the panel's tree list, sorted; and a code-explorer
// rebuild of 5,000 entries that keeps the branches' remembered open states and the top
// row. Goals: 150 ms and 50 ms. And the window thread's part of a big document's
// rebuild, the code explorer's model taking a prepared one's place (goal: 50 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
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

// Findings of a big document whose names are all distinct, as the 40 MB outline benchmark
// makes them: Classes classes with three members each, and as many variables and functions
// (1.6 million nodes for 265,000 classes).
std::vector<TCodeExplRec> BigFindings(const std::string& Key, int Classes) {
  std::vector<TCodeExplRec> Out;
  Out.reserve(size_t(Classes) * 6);
  for (int I = 0; I < Classes; ++I) {
    TCodeExplRec C;
    C.Category = klv::aids::CatClasses();
    C.Name = "Widget" + std::to_string(I);
    C.Line = I * 9 + 1;
    C.Column = 1;
    C.FileName = Key;
    Out.push_back(C);
    for (int M = 0; M < 3; ++M) {
      TCodeExplRec E = C;
      E.Category = M == 0 ? klv::aids::CatVariables() : klv::aids::CatFunctions();
      E.Name = (M == 0 ? "$field" : "method") + std::to_string(I) + "_" + std::to_string(M);
      E.ClassName = C.Name.str();
      E.Line = C.Line + 1 + M;
      Out.push_back(std::move(E));
    }
    TCodeExplRec V = C;
    V.Category = klv::aids::CatVariables();
    V.Name = "$value" + std::to_string(I);
    V.Line = C.Line + 5;
    Out.push_back(std::move(V));
    TCodeExplRec F = C;
    F.Category = klv::aids::CatFunctions();
    F.Name = "compute" + std::to_string(I) + "()";
    F.Line = C.Line + 6;
    Out.push_back(std::move(F));
  }
  return Out;
}

// The worker's whole build of the same big tree (its nodes and what a patch and a takeover
// of it need).
void BM_CodeExplorerBuildBig(benchmark::State& State) {
  const std::string Key = "/srv/big.php";
  const std::vector<TCodeExplRec> Entries = BigFindings(Key, int(State.range(0)));
  std::unique_ptr<klv::aids::TCodeExplorerModel> Built;
  for (auto _ : State) {
    State.PauseTiming();
    Built.reset();
    State.ResumeTiming();
    Built = std::make_unique<klv::aids::TCodeExplorerModel>();
    Built->Build(Entries, Key);
  }
  State.counters["nodes"] = double(Built->BuiltEntryCount());
}
BENCHMARK(BM_CodeExplorerBuildBig)->Arg(265000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CodeExplorerTakeOverBig(benchmark::State& State) {
  const std::string Key = "/srv/big.php";
  const std::vector<TCodeExplRec> Entries = BigFindings(Key, int(State.range(0)));
  klv::aids::TCodeExplorerModel Shown;
  Shown.Rebuild(Entries, Key, false);
  // The user has closed one category: its state is looked up with the others'.
  Shown.Roots()[0]->Expanded = false;
  std::unique_ptr<klv::aids::TCodeExplorerModel> Prepared;
  for (auto _ : State) {
    // The worker's part (and the freeing of the nodes replaced) is not timed.
    State.PauseTiming();
    Prepared = std::make_unique<klv::aids::TCodeExplorerModel>();
    Prepared->Build(Entries, Key);
    State.ResumeTiming();
    Shown.TakeOver(std::move(*Prepared), false);
  }
  State.counters["nodes"] = double(Shown.BuiltEntryCount());
}
BENCHMARK(BM_CodeExplorerTakeOverBig)->Arg(265000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same for a page whose class has a twin differing in letter case only: the twin's
// members, which find no class of its exact name, each get a root of their own, all of
// one text, and each takes its state from the first of that text. A key typed, the tree
// built anew (such a tree is never patched), then taken over; lookup_ms: a Ctrl held over
// the last member's name then (its entry among the roots of one text).
void BM_CodeExplorerTakeOverRootsOfOneText(benchmark::State& State) {
  std::string Page = "<?php\r\nclass Box { var $a; }\r\nclass BOX {\r\n";
  for (int64_t I = 0; I < State.range(0); ++I) Page += "  var $m" + std::to_string(I) + ";\r\n";
  Page += "}\r\n";
  klv::aids::TCodeExplorerScanner Scanner;
  Scanner.ReadFile = [](const std::string&, std::string&) { return false; };
  Scanner.Scan(Page, "page.php");
  klv::aids::TCodeExplorerModel Shown;
  Shown.Rebuild(Scanner.Entries(), "page.php", false);
  Page.insert(Page.size() - 3, "$x");
  Scanner.Scan(Page, "page.php");
  for (auto _ : State) {
    State.PauseTiming();
    klv::aids::TCodeExplorerModel Prepared;
    Prepared.Build(Scanner.Entries(), "page.php");
    State.ResumeTiming();
    Shown.TakeOver(std::move(Prepared), false);
  }
  State.counters["roots"] = double(Shown.Roots().size());
  const auto T0 = std::chrono::steady_clock::now();
  std::string Category, File, Additional;
  int32_t Line = 0, Column = 0;
  const std::string Last = "$m" + std::to_string(State.range(0) - 1);
  if (!Shown.FindCodeExplorerEntry(Last, Category, File, Additional, Line, Column))
    State.SkipWithError("the member was not found");
  State.counters["lookup_ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count();
}
BENCHMARK(BM_CodeExplorerTakeOverRootsOfOneText)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The prints of a tree shown made again before the next edit's scan, from the findings of a
// page of distinct names of State.range(0) MB (as the worker does once it let them go).
void BM_CodeExplorerMakePrints(benchmark::State& State) {
  std::string Page = "<?php\r\n";
  for (int64_t I = 0; int64_t(Page.size()) < (State.range(0) << 20); ++I) {
    const std::string N = std::to_string(I);
    Page += "$value" + N + " = compute" + N + "($input);\r\nfunction compute" + N +
            "($arg) {\r\n  return $arg + 1;\r\n}\r\n";
  }
  klv::aids::TCodeExplorerScanner Scanner;
  Scanner.ReadFile = [](const std::string&, std::string&) { return false; };
  Scanner.Scan(Page, "page.php");
  klv::aids::TCodeExplorerModel Built;
  Built.PrintsLater = true;
  Built.Build(Scanner.Entries(), "page.php");
  std::unique_ptr<klv::aids::TCodeExplorerModel> Prints = Built.SplitPrints();
  for (auto _ : State) {
    State.PauseTiming();
    Prints->LetPrintsGo();
    State.ResumeTiming();
    if (!Prints->MakePrints(Scanner.Entries())) State.SkipWithError("the prints were not made");
  }
  State.counters["findings"] = double(Scanner.Entries().size());
}
BENCHMARK(BM_CodeExplorerMakePrints)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

// The window thread's part of an edit's patch of the same big tree shown: a letter typed
// into the last variable's name, the patch planned on the worker (not timed) and applied to
// the shown nodes in place (goal: 50 ms, as the takeover).
void BM_CodeExplorerPatchInPlaceBig(benchmark::State& State) {
  const std::string Key = "/srv/big.php";
  std::vector<TCodeExplRec> Entries = BigFindings(Key, int(State.range(0)));
  klv::aids::TCodeExplorerModel Shown;
  auto Built = std::make_unique<klv::aids::TCodeExplorerModel>();
  Built->Build(Entries, Key);
  std::unique_ptr<klv::aids::TCodeExplorerModel> Prints = Built->SplitPrints();
  Shown.TakeOver(std::move(*Built), false);
  Shown.Roots()[0]->Expanded = false;
  size_t Last = Entries.size();
  while (Last > 0 && Entries[Last - 1].Category != klv::aids::CatVariables()) --Last;
  int Typed = 0;
  for (auto _ : State) {
    State.PauseTiming();
    Entries[Last - 1].Name = "$value_typed" + std::to_string(++Typed);
    Prints->Build(Entries, Key);
    State.ResumeTiming();
    Shown.TakeOver(std::move(*Prints), false);
    if (!Prints->Taken()) State.SkipWithError("the patch was not applied");
  }
  State.counters["nodes"] = double(Shown.BuiltEntryCount());
}
BENCHMARK(BM_CodeExplorerPatchInPlaceBig)->Arg(265000)->Unit(benchmark::kMillisecond)->Iterations(5);

// PHP of distinct names, Mb megabytes, in the shape the outline benchmark opens.
std::string DistinctPhp(int Mb) {
  std::string Text = "<?php\r\n";
  for (int64_t I = 0; Text.size() < (size_t(Mb) << 20); ++I) {
    const std::string N = std::to_string(I);
    Text += "$value" + N + " = compute" + N + "($input);\r\nfunction compute" + N +
            "($arg) {\r\n  return $arg + 1; // see page" + N + ".php\r\n}\r\nclass Holder" + N + " {\r\n  var $item" +
            N + ";\r\n  function get" + N + "() { return $this->item" + N + "; }\r\n}\r\n";
  }
  return Text;
}

// The window thread's part of a line typed in the middle of a big document (every finding
// after it moved along): the scan and the plan on the worker are not timed; the shown
// nodes' moves, made a part per synchronized call as the worker asks for them
// (kCodeExplorerMoveSlice nodes each), and the takeover that applies the rest are: the
// time is all of them, part_max_ms the longest call (goal: 50 ms, as every message),
// parts their count. patched is 1 when the tree was patched, 0 when it was built whole.
void BM_CodeExplorerMovedByALineBig(benchmark::State& State) {
  const std::string Key = "/srv/big.php";
  const std::string Base = DistinctPhp(int(State.range(0)));
  const size_t Mid = Base.find("\r\n", Base.size() / 2) + 2;
  klv::aids::TCodeExplorerScanner Scanner;
  Scanner.ScanTaken(std::string(Base), Key);
  klv::aids::TCodeExplorerModel Shown;
  auto Built = std::make_unique<klv::aids::TCodeExplorerModel>();
  Built->Build(Scanner.Entries(), Key);
  std::unique_ptr<klv::aids::TCodeExplorerModel> Prints = Built->SplitPrints();
  Shown.TakeOver(std::move(*Built), false);
  bool Patched = true;
  int Typed = 0;
  double PartMax = 0;
  size_t Parts = 0;
  const auto Ms = [](auto From) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - From).count();
  };
  for (auto _ : State) {
    State.PauseTiming();
    // A line typed, then taken out again: the findings after it move down, then back.
    std::string Text = Base;
    if (++Typed % 2 == 1) Text.insert(Mid, "$typed = 1;\r\n");
    Scanner.ScanTaken(std::move(Text), Key);
    Prints->Build(Scanner.Entries(), Key);
    Patched = Patched && Prints->IsPatch();
    // A tree built whole: what the next edit's patch is planned from, split off first.
    std::unique_ptr<klv::aids::TCodeExplorerModel> Next = Prints->IsPatch() ? nullptr : Prints->SplitPrints();
    State.ResumeTiming();
    Parts = 0;
    if (Prints->PatchMoves())
      for (bool Done = false; !Done; ++Parts) {
        const auto T0 = std::chrono::steady_clock::now();
        Done = Shown.MovePart(*Prints, klv::aids::kCodeExplorerMoveSlice);
        PartMax = std::max(PartMax, Ms(T0));
      }
    const auto T0 = std::chrono::steady_clock::now();
    Shown.TakeOver(std::move(*Prints), false);
    PartMax = std::max(PartMax, Ms(T0));
    ++Parts;
    State.PauseTiming();
    if (!Prints->Taken() || Prints->PatchRefused()) {
      State.SkipWithError("the tree was not taken");
      break;
    }
    if (Next) Prints = std::move(Next);
    Prints->SettlePrints();
    State.ResumeTiming();
  }
  State.counters["nodes"] = double(Shown.BuiltEntryCount());
  State.counters["patched"] = Patched ? 1 : 0;
  State.counters["part_max_ms"] = PartMax;
  State.counters["parts"] = double(Parts);
}
BENCHMARK(BM_CodeExplorerMovedByALineBig)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(4);

// The lookups of words in the same big tree after its takeover, as a Ctrl held over the
// text makes them on the window thread: the first one (the time shown) and next_ms, another
// word's. Both read the hashes of the nodes' words the build keeps, and nothing is made for
// them after the takeover.
void BM_CodeExplorerWordsBig(benchmark::State& State) {
  const std::string Key = "/srv/big.php";
  const std::vector<TCodeExplRec> Entries = BigFindings(Key, int(State.range(0)));
  klv::aids::TCodeExplorerModel Shown;
  double Next = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto Prepared = std::make_unique<klv::aids::TCodeExplorerModel>();
    Prepared->Build(Entries, Key);
    Shown.TakeOver(std::move(*Prepared), false);
    Prepared.reset();
    State.ResumeTiming();
    std::string Category, File, Additional;
    int32_t Line = 0, Column = 0;
    if (!Shown.FindCodeExplorerEntry("compute77()", Category, File, Additional, Line, Column))
      State.SkipWithError("the first word was not found");
    State.PauseTiming();
    const auto T0 = std::chrono::steady_clock::now();
    if (!Shown.FindCodeExplorerEntry("$value12345", Category, File, Additional, Line, Column))
      State.SkipWithError("the next word was not found");
    Next = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count();
    State.ResumeTiming();
  }
  State.counters["next_ms"] = Next;
}
BENCHMARK(BM_CodeExplorerWordsBig)->Arg(265000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  klv::bench::StartHeadless();
  test::SetMessageBoxAnswer([](const char*, const char*, UINT) { return IDOK; });
  SetProgramArguments({"kelvora"});
  return klv::bench::RunBenchmarks(argc, argv) ? 0 : 1;
}
