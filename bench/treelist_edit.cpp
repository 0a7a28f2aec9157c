// F2 to a painted in-place editor: a tree list set up as the application's trees are, with
// editing on, 10^6 nodes (the focused row in the middle) beside one of 100 nodes. Each
// iteration presses F2 on the focused cell (the editor is bound, loaded, placed over the
// cell and shown), then paints the editor and the tree list; closing it again is not timed.
// Last line:
//   f2_1e6_ms=A f2_100_ms=B ratio=R
// (wall time per opening: the machine may be shared)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/headless_bench.h"
#include "bench/treelist_bench_tree.h"
#include "classlib/Forms.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"
#include "treelist/kdTL_ViewTestUtil.h"

namespace {

double Results[2];

struct TFixture : klv::bench::TBenchTree {
  explicit TFixture(int32_t Count) : TBenchTree(Count, {aoEditing}) {
    Tree->SetFocus();
    const int32_t Middle = Count > 1000 ? Tree->GetAbsoluteCount() / 2 : Tree->GetAbsoluteCount() / 3;
    Tree->SetTopIndex(Middle - 5);
    Tree->GetAbsoluteNode(Middle)->SetFocused(true);
    Application->ProcessMessages();
  }
};

void OpenEditor(benchmark::State& State, int Slot, int32_t Count) {
  TFixture F(Count);
  double Total = 0;
  int64_t N = 0;
  for (auto _ : State) {
    const auto T0 = std::chrono::steady_clock::now();
    SendMessage(F.Tree->GetHandle(), WM_KEYDOWN, VK_F2, 0);
    TkdInplaceEdit* E = F.Tree->GetInplaceEditor();
    if (!F.Tree->IsEditorOpen() || !E || !E->HandleAllocated()) {
      State.SkipWithError("the editor did not open");
      break;
    }
    UpdateWindow(E->GetHandle());
    UpdateWindow(F.Tree->GetHandle());
    const auto T1 = std::chrono::steady_clock::now();
    Total += std::chrono::duration<double, std::milli>(T1 - T0).count();
    ++N;
    State.PauseTiming();
    F.Tree->HideEditor();
    Application->ProcessMessages();
    State.ResumeTiming();
  }
  if (N > 0) Results[Slot] = Total / static_cast<double>(N);
  State.counters["open_ms"] = Results[Slot];
}

void BM_F2Editor1e6(benchmark::State& State) { OpenEditor(State, 0, 1000000); }
void BM_F2Editor100(benchmark::State& State) { OpenEditor(State, 1, 100); }
BENCHMARK(BM_F2Editor1e6)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_F2Editor100)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  klv::bench::StartHeadless();
  if (!klv::bench::RunBenchmarks(argc, argv)) return 1;
  if (Results[0] > 0 && Results[1] > 0)
    std::printf("f2_1e6_ms=%.3f f2_100_ms=%.3f ratio=%.2f\n", Results[0], Results[1], Results[0] / Results[1]);
  return 0;
}
