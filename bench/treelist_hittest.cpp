// Hit testing at random client points of a tree list set up as the application's trees
// are, with 10^6 nodes (top row in the middle) and with 100 nodes; both fill the window
// with rows, so the ratio shows what the node count costs a hit test. Heap allocations per
// hit test come from a counting operator new, after one warm-up test. Last line:
//   hittest_1e6_us=A hittest_100_us=B ratio=R allocs_1e6=C allocs_100=D
// (CPU time per hit test: the machine may be shared)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/counting_new.h"
#include "bench/treelist_bench_tree.h"
#include "classlib/Forms.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"
#include "treelist/kdTL_ViewTestUtil.h"

namespace {

constexpr int W = klv::bench::TBenchTree::W, H = klv::bench::TBenchTree::H;

struct TResult {
  double Us = 0;
  double Allocs = 0;
};
TResult Results[2];

struct TFixture : klv::bench::TBenchTree {
  explicit TFixture(int32_t Count) : TBenchTree(Count) {
    const int32_t Top = Count > 1000 ? Tree->GetAbsoluteCount() / 2 : 0;
    Tree->SetTopIndex(Top);
    Tree->GetAbsoluteNode(Top)->SetFocused(true);
  }
};

void HitTest(benchmark::State& State, int Slot, int32_t Count) {
  TFixture F(Count);
  std::mt19937 Random(12345);
  std::vector<TPoint> Points(4096);
  for (TPoint& P : Points) P = TPoint{static_cast<LONG>(Random() % W), static_cast<LONG>(Random() % H)};
  F.Tree->GetHitInfo(Points[0]);  // warm-up: row heights measured, the layout's arrays grown
  const uint64_t A0 = klv::bench::Allocations.load();
  const auto T0 = std::chrono::steady_clock::now();
  int64_t N = 0;
  size_t K = 0;
  for (auto _ : State) {
    TkdTreeListHitInfo Hit = F.Tree->GetHitInfo(Points[K++ & 4095]);
    benchmark::DoNotOptimize(Hit);
    ++N;
  }
  const auto T1 = std::chrono::steady_clock::now();
  Results[Slot].Us = std::chrono::duration<double, std::micro>(T1 - T0).count() / static_cast<double>(N);
  Results[Slot].Allocs = static_cast<double>(klv::bench::Allocations.load() - A0) / static_cast<double>(N);
  State.counters["allocs_per_hit"] = Results[Slot].Allocs;
  State.counters["rows"] = static_cast<double>(F.Tree->CalcDrawInfo().Rows.size());
}

void BM_HitTest1e6(benchmark::State& State) { HitTest(State, 0, 1000000); }
void BM_HitTest100(benchmark::State& State) { HitTest(State, 1, 100); }
BENCHMARK(BM_HitTest1e6)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_HitTest100)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (Results[0].Us > 0 && Results[1].Us > 0)
    std::printf("hittest_1e6_us=%.3f hittest_100_us=%.3f ratio=%.2f allocs_1e6=%.2f allocs_100=%.2f\n", Results[0].Us,
                Results[1].Us, Results[0].Us / Results[1].Us, Results[0].Allocs, Results[1].Allocs);
  return 0;
}
