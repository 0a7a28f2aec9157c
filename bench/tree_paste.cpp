// Tree view clipboard costs for 20,000 and 40,000 selected top-level nodes: pasting copies
// into another tree, and cut and paste inside one tree (the nodes move under the focused
// node). Google Benchmark times both; the last lines repeat each once per size with a
// steady clock and print the ratio of 40,000 to 20,000 nodes, which stays near 2 while
// the cost is linear:
//   paste_copies_40000_vs_20000=R move_40000_vs_20000=R
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "treeview/VxTrees.h"

namespace {

using Clock = std::chrono::steady_clock;

class TBenchTree : public TBaseVxTree {
 public:
  TBenchTree() : TBaseVxTree(nullptr) {
    SetNodeDataSize(0);
    GetTreeOptions()->SetSelectionOptions({toMultiSelect});
  }
};

// A tree of Count selected top-level nodes, each with one child, and one more node
// (unselected, focused) at the end.
std::unique_ptr<TBenchTree> SelectedTree(uint32_t Count) {
  auto Tree = std::make_unique<TBenchTree>();
  Tree->BeginUpdate();
  Tree->SetRootNodeCount(Count + 1);
  for (PVxNode N = Tree->GetRootNode()->FirstChild; N != Tree->GetRootNode()->LastChild; N = N->NextSibling)
    Tree->SetChildCount(N, 1);
  Tree->SelectAll(false);
  Tree->SetSelected(Tree->GetRootNode()->LastChild, false);
  Tree->EndUpdate();
  Tree->SetFocusedNode(Tree->GetRootNode()->LastChild);
  return Tree;
}

double PasteCopies(uint32_t Count, benchmark::State* State) {
  auto Source = SelectedTree(Count);
  Source->CopySelectionToClipboard();
  auto Target = std::make_unique<TBenchTree>();
  const auto T0 = Clock::now();
  if (State) State->ResumeTiming();
  Target->PasteFromOleClipboard();
  if (State) State->PauseTiming();
  const auto T1 = Clock::now();
  if (Target->GetTotalCount() != 2 * Count) std::abort();
  return std::chrono::duration<double>(T1 - T0).count();
}

double MoveByCutAndPaste(uint32_t Count, benchmark::State* State) {
  auto Tree = SelectedTree(Count);
  Tree->CutSelectionToClipboard();
  const auto T0 = Clock::now();
  if (State) State->ResumeTiming();
  Tree->PasteFromOleClipboard();
  if (State) State->PauseTiming();
  const auto T1 = Clock::now();
  if (Tree->GetRootNodeCount() != 1 || Tree->GetTotalCount() != 2 * Count + 1) std::abort();
  return std::chrono::duration<double>(T1 - T0).count();
}

void BM_PasteCopies(benchmark::State& State) {
  for (auto _ : State) {
    State.PauseTiming();
    PasteCopies(static_cast<uint32_t>(State.range(0)), &State);
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_PasteCopies)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_MoveByCutAndPaste(benchmark::State& State) {
  for (auto _ : State) {
    State.PauseTiming();
    MoveByCutAndPaste(static_cast<uint32_t>(State.range(0)), &State);
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_MoveByCutAndPaste)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The best of five runs (the machine may be busy).
template <typename F>
double Best(F Run, uint32_t Count) {
  double B = Run(Count, nullptr);
  for (int I = 0; I < 4; ++I) B = std::min(B, Run(Count, nullptr));
  return B;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double Copy20 = Best(PasteCopies, 20000), Copy40 = Best(PasteCopies, 40000);
  const double Move20 = Best(MoveByCutAndPaste, 20000), Move40 = Best(MoveByCutAndPaste, 40000);
  std::printf("paste_copies_s 20000=%.4f 40000=%.4f; move_s 20000=%.4f 40000=%.4f\n", Copy20, Copy40, Move20, Move40);
  std::printf("paste_copies_40000_vs_20000=%.2f move_40000_vs_20000=%.2f\n", Copy40 / Copy20, Move40 / Move20);
  return 0;
}
