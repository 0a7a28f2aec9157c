// The tree list at the sizes of a large code explorer tree:
// - filling 10^5 and 10^6 nodes (kinds, items, members, as the code explorer shapes its
//   tree) inside one update with aoAutoSort and aoAnsiSort, sorted before the update
//   closes, as the application fills it; the time should grow linearly with the nodes;
// - sorting the same texts as a flat list, beside `LC_ALL=C sort` on a file of those
//   texts, in the same run;
// - expanding or collapsing one node and reading an absolute index in a tree of 10^6
//   visible rows, each of which must fit in a frame (16 ms);
// - walking, indexing and freeing 10^6 siblings.
// The last lines print the ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"

namespace {

std::map<std::string, double> Seconds;  // per iteration, by name, for the ratios

// Identifier-like texts, the same in every run.
std::vector<std::string> Texts(size_t Count) {
  std::mt19937 Random(42);
  const char* Parts[] = {"get", "set",   "Item", "Node",   "value", "Count", "draw",  "Text", "list",  "Index",
                         "on",  "Click", "tree", "Column", "_",     "x",     "Width", "html", "Style", "parse"};
  std::vector<std::string> Result;
  Result.reserve(Count);
  for (size_t I = 0; I < Count; ++I) {
    std::string S;
    for (int K = 1 + static_cast<int>(Random() % 3); K > 0; --K) S += Parts[Random() % 20];
    S += std::to_string(Random() % 1000);
    Result.push_back(std::move(S));
  }
  return Result;
}

// The application's configuration of its code explorer tree.
void Configure(TkdTreeList& Tree) {
  Tree.SetOptions({aoColumnSizing, aoTabThrough, aoMultiSelect, aoAutoWidth, aoAutoSort});
  Tree.SetOptionsEx({aoUseBitmap, aoBandHeaderWidth, aoAutoCalcPreviewLines, aoBandSizing, aoFullSizing, aoDragScroll,
                     aoDragExpand, aoRowAutoHeight, aoAnsiSort, aoMouseScroll, aoAutoSearch});
  TkdTreeListColumn* Column = Tree.CreateColumn(TkdTreeListMaskColumn::StaticClass());
  Column->SetSorted(csUp);
}

// 10 kinds; under them items with 9 members each, N nodes in all.
void Fill(TkdTreeList& Tree, const std::vector<std::string>& Names, bool Sort = true) {
  Tree.BeginUpdate();
  size_t Next = 0;
  std::vector<TkdTreeListNode*> Kinds;
  for (int K = 0; K < 10; ++K) {
    Kinds.push_back(Tree.Add());
    Kinds.back()->SetString(0, Names[Next++]);
  }
  for (size_t K = 0; Next < Names.size(); K = (K + 1) % 10) {
    TkdTreeListNode* Item = Kinds[K]->AddChild();
    Item->SetString(0, Names[Next++]);
    Item->SetStateIndex(static_cast<int32_t>(K));
    for (int M = 0; M < 9 && Next < Names.size(); ++M) Item->AddChild()->SetString(0, Names[Next++]);
  }
  if (Sort) Tree.RefreshSorting();
  Tree.EndUpdate();
}

void BM_FillSortedInOneUpdate(benchmark::State& State) {
  std::vector<std::string> Names = Texts(static_cast<size_t>(State.range(0)));
  for (auto _ : State) {
    auto* Tree = new TkdTreeList(nullptr);
    Configure(*Tree);
    Fill(*Tree, Names);
    State.PauseTiming();
    TObject::Free(Tree);
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_FillSortedInOneUpdate)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same fill without its sort: what the nodes and their texts cost alone.
void BM_FillUnsortedInOneUpdate(benchmark::State& State) {
  std::vector<std::string> Names = Texts(static_cast<size_t>(State.range(0)));
  for (auto _ : State) {
    auto* Tree = new TkdTreeList(nullptr);
    Configure(*Tree);
    Fill(*Tree, Names, false);
    State.PauseTiming();
    TObject::Free(Tree);
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_FillUnsortedInOneUpdate)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The re-sort alone of a filled tree (as RefreshSorting after a refill of the texts).
void BM_ResortFilledTree(benchmark::State& State) {
  std::vector<std::string> Names = Texts(static_cast<size_t>(State.range(0)));
  TkdTreeList Tree(nullptr);
  Configure(Tree);
  Fill(Tree, Names);
  for (auto _ : State) {
    State.PauseTiming();
    Tree.SortNodes(-1, 0, true);  // the other order to start from
    State.ResumeTiming();
    Tree.RefreshSorting();
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_ResortFilledTree)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A flat list of the texts: the sort alone, by the locale (aoAnsiSort) or by bytes.
void SortFlat(benchmark::State& State, bool Ansi) {
  std::vector<std::string> Names = Texts(static_cast<size_t>(State.range(0)));
  TkdTreeList Tree(nullptr);
  if (Ansi) Tree.SetOptionsEx(Tree.GetOptionsEx() + aoAnsiSort);
  Tree.BeginUpdate();
  for (const std::string& S : Names) Tree.Add()->SetString(0, S);
  Tree.EndUpdate();
  std::mt19937 Random(1);
  for (auto _ : State) {
    State.PauseTiming();
    Tree.SortNodes(-1, 0, Random() % 2 == 0);  // a shuffled order to start from
    State.ResumeTiming();
    Tree.BeginUpdate();
    Tree.SortNodes(-1, 0, false);
    Tree.EndUpdate();
  }
}
void BM_SortFlatBytes(benchmark::State& State) { SortFlat(State, false); }
void BM_SortFlatAnsi(benchmark::State& State) { SortFlat(State, true); }
BENCHMARK(BM_SortFlatBytes)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SortFlatAnsi)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer: `LC_ALL=C sort` over a file of the same texts, one per line (its time
// includes its start, reading and writing, as a user would run it); once as it comes
// (several threads on a large input) and once with one thread, as the tree list sorts.
// The counter child_cpu_ms is the peer's own processor time per run.
double ChildCpuMs() {
  rusage Usage{};
  getrusage(RUSAGE_CHILDREN, &Usage);
  return (Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) * 1e3 +
         (Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e3;
}

void PeerSort(benchmark::State& State, const char* Options) {
  std::vector<std::string> Names = Texts(static_cast<size_t>(State.range(0)));
  std::string Base = "/tmp/treelist_fill_" + std::to_string(getpid());
  std::string In = Base + ".in", Out = Base + ".out";
  {
    std::ofstream File(In, std::ios::binary);
    for (const std::string& S : Names) File << S << '\n';
  }
  std::string Command = std::string("LC_ALL=C sort ") + Options + In + " -o " + Out;
  double Cpu0 = ChildCpuMs();
  for (auto _ : State)
    if (std::system(Command.c_str()) != 0) State.SkipWithError("sort failed");
  State.counters["child_cpu_ms"] = (ChildCpuMs() - Cpu0) / static_cast<double>(State.iterations());
  std::remove(In.c_str());
  std::remove(Out.c_str());
}
void BM_PeerSortLcAllC(benchmark::State& State) { PeerSort(State, ""); }
void BM_PeerSortLcAllCOneThread(benchmark::State& State) { PeerSort(State, "--parallel=1 "); }
BENCHMARK(BM_PeerSortLcAllC)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeerSortLcAllCOneThread)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// 1000 kinds of 1000 items, all expanded: 1,001,000 visible rows.
struct TBigTree {
  TkdTreeList Tree{nullptr};
  TBigTree() {
    Tree.SetBounds(0, 0, 300, 800);
    Tree.BeginUpdate();
    for (int K = 0; K < 1000; ++K) {
      TkdTreeListNode* Kind = Tree.Add();
      for (int I = 0; I < 1000; ++I) Kind->AddChild();
    }
    Tree.EndUpdate();
    Tree.FullExpand();
    Tree.GetAbsoluteCount();
  }
};

void BM_CollapseExpandOneNodeOf1e6Rows(benchmark::State& State) {
  TBigTree Big;
  TkdTreeListNode* Middle = Big.Tree.GetItem(500);
  TkdTreeListNode* Last = Big.Tree.GetLastVisibleNode();
  int32_t Index = 0;
  for (auto _ : State) {
    Middle->SetExpanded(!Middle->GetExpanded());
    Index = Big.Tree.GetAbsoluteIndex(Last);
    benchmark::DoNotOptimize(Index);
  }
  State.counters["rows"] = Big.Tree.GetAbsoluteCount();
}
BENCHMARK(BM_CollapseExpandOneNodeOf1e6Rows)->Unit(benchmark::kMillisecond);

void BM_AbsoluteIndexOf1e6Rows(benchmark::State& State) {
  TBigTree Big;
  std::mt19937 Random(3);
  int32_t Count = Big.Tree.GetAbsoluteCount();
  for (auto _ : State) {
    TkdTreeListNode* N = Big.Tree.GetAbsoluteNode(static_cast<int32_t>(Random() % static_cast<uint32_t>(Count)));
    benchmark::DoNotOptimize(Big.Tree.GetAbsoluteIndex(N));
  }
}
BENCHMARK(BM_AbsoluteIndexOf1e6Rows)->Unit(benchmark::kMicrosecond);

// A parent with 10^6 children: walking them by next sibling with each one's index, and
// freeing them all (the first child each time, as freeing a branch does). Each step costs
// O(1) amortised, so the per-child time stays that of a short list.
void BM_SiblingsOf1e6Children(benchmark::State& State) {
  for (auto _ : State) {
    State.PauseTiming();
    auto* Tree = new TkdTreeList(nullptr);
    Tree->BeginUpdate();
    TkdTreeListNode* Parent = Tree->Add();
    for (int I = 0; I < 1000000; ++I) Parent->AddChild();
    Tree->EndUpdate();
    State.ResumeTiming();
    int64_t Sum = 0;
    for (TkdTreeListNode* N = Parent->GetFirstChild(); N; N = N->GetNextSibling()) Sum += N->GetIndex();
    benchmark::DoNotOptimize(Sum);
    Parent->GetItem(500000)->Free();  // a change in the middle, then the walk again
    for (TkdTreeListNode* N = Parent->GetLastChild(); N; N = N->GetPrevSibling()) Sum += N->GetIndex();
    Parent->DeleteChildren();
    State.PauseTiming();
    TObject::Free(Tree);
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * 1000000);
}
BENCHMARK(BM_SiblingsOf1e6Children)->Unit(benchmark::kMillisecond)->Iterations(3);

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& R : Runs) Seconds[R.benchmark_name()] = R.GetAdjustedRealTime() / 1000.0;  // ms -> s
  }
};

}  // namespace

int main(int argc, char** argv) {
  setenv("KLV_BACKEND", "headless", 1);
  benchmark::Initialize(&argc, argv);
  TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  auto Get = [](const char* Name) {
    for (auto& [Key, Value] : Seconds)
      if (Key.rfind(Name, 0) == 0) return Value;
    return 0.0;
  };
  double Fill5 = Get("BM_FillSortedInOneUpdate/100000"), Fill6 = Get("BM_FillSortedInOneUpdate/1000000");
  double Bytes = Get("BM_SortFlatBytes"), Ansi = Get("BM_SortFlatAnsi"), Peer = Get("BM_PeerSortLcAllC/"),
         Peer1 = Get("BM_PeerSortLcAllCOneThread");
  if (Fill5 > 0 && Fill6 > 0) std::printf("fill_1e6/fill_1e5=%.2f\n", Fill6 / Fill5);
  double Unsorted5 = Get("BM_FillUnsortedInOneUpdate/100000"), Unsorted6 = Get("BM_FillUnsortedInOneUpdate/1000000");
  if (Unsorted5 > 0 && Unsorted6 > 0) std::printf("fill_unsorted_1e6/fill_unsorted_1e5=%.2f\n", Unsorted6 / Unsorted5);
  double Resort5 = Get("BM_ResortFilledTree/100000"), Resort6 = Get("BM_ResortFilledTree/1000000");
  if (Resort5 > 0 && Resort6 > 0) std::printf("resort_1e6/resort_1e5=%.2f\n", Resort6 / Resort5);
  if (Peer > 0) std::printf("sort_bytes/peer_sort=%.2f sort_ansi/peer_sort=%.2f\n", Bytes / Peer, Ansi / Peer);
  if (Peer1 > 0)
    std::printf("sort_bytes/peer_sort_1thread=%.2f sort_ansi/peer_sort_1thread=%.2f\n", Bytes / Peer1, Ansi / Peer1);
  benchmark::Shutdown();
  return 0;
}
