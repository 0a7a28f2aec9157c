// Tree view node costs for 10^5, 10^6 and 10^7 nodes, flat and in three levels: creating
// the records, expanding everything, building the position cache, finding the node at a
// random position once the cache is valid, resident memory per node, and the work of a
// first screen of a 10^7-node tree (the nodes at the top found and initialized, the
// scroll range computed). Google Benchmark times the lookup; the table is measured once
// per size with a steady clock. The last line is
//   bytes_per_node=B lookup_us=L
// for 10^6 flat nodes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

#include "treeview/VxTrees.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point A, Clock::time_point B) { return std::chrono::duration<double>(B - A).count(); }

// Resident memory of the process in bytes.
long ResidentBytes() {
  std::ifstream F("/proc/self/statm");
  long Pages = 0, Resident = 0;
  F >> Pages >> Resident;
  return Resident * sysconf(_SC_PAGESIZE);
}

class TBenchTree : public TBaseVxTree {
 public:
  TBenchTree() : TBaseVxTree(nullptr) { SetNodeDataSize(0); }
};

// Builds a tree of about Count nodes: flat, or three levels with equal fan-out.
void Build(TBaseVxTree* Tree, uint64_t Count, bool ThreeLevels) {
  Tree->BeginUpdate();
  if (!ThreeLevels) {
    Tree->SetRootNodeCount(static_cast<uint32_t>(Count));
  } else {
    const uint32_t F = static_cast<uint32_t>(std::llround(std::cbrt(static_cast<double>(Count))));
    Tree->SetRootNodeCount(F);
    for (PVxNode A = Tree->FirstNodeUninitialized(); A; A = A->NextSibling) {
      Tree->SetChildCount(A, F);
      for (PVxNode B = A->FirstChild; B; B = B->NextSibling) Tree->SetChildCount(B, F);
    }
  }
  Tree->EndUpdate();
}

struct TRow {
  uint64_t Nodes = 0;
  double Create = 0, Expand = 0, Cache = 0, LookupUs = 0, BytesPerNode = 0;
};

TRow Measure(uint64_t Count, bool ThreeLevels) {
  TRow Row;
  const long Before = ResidentBytes();
  auto Tree = std::make_unique<TBenchTree>();
  auto T0 = Clock::now();
  Build(Tree.get(), Count, ThreeLevels);
  auto T1 = Clock::now();
  Row.Create = Seconds(T0, T1);
  Row.Nodes = Tree->GetTotalCount();
  Row.BytesPerNode = static_cast<double>(ResidentBytes() - Before) / static_cast<double>(Row.Nodes);
  T0 = Clock::now();
  Tree->FullExpand();
  T1 = Clock::now();
  Row.Expand = Seconds(T0, T1);
  // The cache build runs here on the calling thread (the tree has no window, so no
  // worker takes it).
  Tree->InvalidateCache();
  Tree->ChangeTreeStates({}, {tsStopValidation});
  T0 = Clock::now();
  Tree->ValidateCacheInThread();
  T1 = Clock::now();
  Row.Cache = Seconds(T0, T1);
  Tree->ChangeTreeStates({tsUseCache}, {tsValidationNeeded});
  std::mt19937_64 Rng(42);
  const int64_t Range = static_cast<int64_t>(Tree->GetRootNode()->TotalHeight) - Tree->GetRootNode()->NodeHeight;
  std::uniform_int_distribution<int64_t> Pick(0, Range - 1);
  constexpr int Lookups = 200000;
  uint64_t Sum = 0;
  T0 = Clock::now();
  for (int I = 0; I < Lookups; ++I) Sum += Tree->NodeAtPosition(0, Pick(Rng), false, nullptr)->Index;
  T1 = Clock::now();
  benchmark::DoNotOptimize(Sum);
  Row.LookupUs = Seconds(T0, T1) * 1e6 / Lookups;
  return Row;
}

// The work of a first screen: the top node found, the rows of a 1000-pixel window
// initialized, the scroll range computed.
double FirstScreen(uint64_t Count) {
  auto Tree = std::make_unique<TBenchTree>();
  Build(Tree.get(), Count, false);
  const auto T0 = Clock::now();
  int64_t Top = 0;
  PVxNode N = Tree->NodeAtPosition(0, 0, true, &Top);
  for (int64_t Y = Top; N && Y < 1000; Y += Tree->GetNodeHeight(N)) N = Tree->NextVisibleNode(N);
  Tree->RefreshScrollBars(false);
  Tree->UpdateVerticalScrollBar(false);
  const auto T1 = Clock::now();
  return Seconds(T0, T1);
}

void BM_NodeAtRandomPosition(benchmark::State& State) {
  auto Tree = std::make_unique<TBenchTree>();
  Build(Tree.get(), static_cast<uint64_t>(State.range(0)), State.range(1) != 0);
  Tree->FullExpand();
  Tree->InvalidateCache();
  Tree->ChangeTreeStates({}, {tsStopValidation});
  Tree->ValidateCacheInThread();
  Tree->ChangeTreeStates({tsUseCache}, {tsValidationNeeded});
  std::mt19937_64 Rng(1);
  const int64_t Range = static_cast<int64_t>(Tree->GetRootNode()->TotalHeight) - Tree->GetRootNode()->NodeHeight;
  std::uniform_int_distribution<int64_t> Pick(0, Range - 1);
  for (auto _ : State) benchmark::DoNotOptimize(Tree->NodeAtPosition(0, Pick(Rng), false, nullptr));
}
BENCHMARK(BM_NodeAtRandomPosition)->Args({100000, 0})->Args({1000000, 0})->Args({1000000, 1});

void BM_CreateRecords(benchmark::State& State) {
  for (auto _ : State) {
    auto Tree = std::make_unique<TBenchTree>();
    Build(Tree.get(), static_cast<uint64_t>(State.range(0)), false);
    benchmark::DoNotOptimize(Tree->GetTotalCount());
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_CreateRecords)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("\n%-7s %-6s %10s %10s %10s %10s %10s %10s\n", "nodes", "shape", "records", "create_s", "expand_s",
              "cache_s", "lookup_us", "bytes/node");
  TRow Million;
  for (uint64_t Count : {uint64_t(100000), uint64_t(1000000), uint64_t(10000000)}) {
    for (bool Three : {false, true}) {
      const TRow R = Measure(Count, Three);
      std::printf("%-7s %-6s %10llu %10.3f %10.3f %10.3f %10.3f %10.1f\n",
                  Count == 100000    ? "1e5"
                  : Count == 1000000 ? "1e6"
                                     : "1e7",
                  Three ? "3-lvl" : "flat", static_cast<unsigned long long>(R.Nodes), R.Create, R.Expand, R.Cache,
                  R.LookupUs, R.BytesPerNode);
      if (Count == 1000000 && !Three) Million = R;
    }
  }
  std::printf("first_screen_1e7_ms=%.3f\n", FirstScreen(10000000) * 1e3);
  std::printf("bytes_per_node=%.1f lookup_us=%.3f\n", Million.BytesPerNode, Million.LookupUs);
  return 0;
}
