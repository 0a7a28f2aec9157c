// The tree list's layout store at scale: reading a stored layout that reverses the order of
// 50 columns of a 10^5-node tree (every node holding a text per column), beside filling
// those 50 texts of every node once. The reader moves each node's texts once for the whole
// new order; moving the columns one by one (MoveTo per column, also measured) moves them
// once per column step. The last line prints
//   read_ms=A fill_ms=B ratio=A/B moveto_ms=C
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "classlib/IniFiles.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"

namespace {

constexpr int32_t kColumns = 50;
constexpr int32_t kNodes = 100000;
double ReadMs = 0, FillMs = 0, MoveToMs = 0;

// 1000 roots with 99 children each; texts empty.
std::unique_ptr<TkdTreeList> MakeTree() {
  auto Tree = std::make_unique<TkdTreeList>(nullptr);
  Tree->SetName("T");
  for (int32_t C = 0; C < kColumns; ++C) Tree->CreateColumn()->SetName("C" + std::to_string(C));
  Tree->BeginUpdate();
  for (int32_t R = 0; R < kNodes / 100; ++R) {
    TkdTreeListNode* Root = Tree->Add();
    for (int32_t K = 0; K < 99; ++K) Root->AddChild();
  }
  Tree->EndUpdate();
  return Tree;
}

// What a node shows in a column: short texts, as a tree list's cells mostly hold.
std::string CellText(int32_t Node, int32_t Column) { return std::to_string(Node) + ":" + std::to_string(Column); }

void Fill(TkdTreeList& Tree) {
  Tree.BeginUpdate();
  int32_t N = 0;
  Tree.ForEachNode([&](TkdTreeListNode* Node) {
    for (int32_t C = 0; C < kColumns; ++C) Node->SetString(C, CellText(N, C));
    ++N;
  });
  Tree.EndUpdate();
}

// A stored layout giving column Ck the index Reversed ? 49 - k : k.
std::unique_ptr<TMemIniFile> Layout(bool Reversed) {
  auto Ini = std::make_unique<TMemIniFile>("");
  for (int32_t C = 0; C < kColumns; ++C)
    Ini->WriteInteger("\\T\\Columns\\C" + std::to_string(C), "Index", Reversed ? kColumns - 1 - C : C);
  return Ini;
}

void BM_FillTexts(benchmark::State& State) {
  double Total = 0;
  int64_t N = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto Tree = MakeTree();
    State.ResumeTiming();
    const auto T0 = std::chrono::steady_clock::now();
    Fill(*Tree);
    Total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count();
    ++N;
    State.PauseTiming();
    Tree.reset();
    State.ResumeTiming();
  }
  FillMs = Total / static_cast<double>(N);
}

// Each read reverses the order: the reversed layout from the plain order, the plain layout
// from the reversed order.
void BM_ReadReversingLayout(benchmark::State& State) {
  auto Tree = MakeTree();
  Fill(*Tree);
  auto Reversed = Layout(true), Plain = Layout(false);
  double Total = 0;
  int64_t N = 0;
  bool Back = false;
  for (auto _ : State) {
    const auto T0 = std::chrono::steady_clock::now();
    Tree->LoadLayout(Back ? Plain.get() : Reversed.get(), "T");
    Total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count();
    ++N;
    Back = !Back;
  }
  if (Tree->GetColumn(0)->GetName() != (Back ? "C49" : "C0") ||
      Tree->GetItem(0)->GetString(0) != (Back ? CellText(0, 49) : CellText(0, 0)))
    State.SkipWithError("the layout did not reverse the columns with their texts");
  ReadMs = Total / static_cast<double>(N);
}

// The same reversal by moving one column at a time.
void BM_ReverseByMoveTo(benchmark::State& State) {
  auto Tree = MakeTree();
  Fill(*Tree);
  double Total = 0;
  int64_t N = 0;
  for (auto _ : State) {
    const auto T0 = std::chrono::steady_clock::now();
    Tree->BeginUpdate();
    std::vector<TkdTreeListColumn*> Order;
    for (int32_t C = kColumns - 1; C >= 0; --C) Order.push_back(Tree->GetColumn(C));
    for (int32_t I = 0; I < kColumns; ++I) Order[static_cast<size_t>(I)]->MoveTo(I);
    Tree->EndUpdate();
    Total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count();
    ++N;
  }
  MoveToMs = Total / static_cast<double>(N);
}

BENCHMARK(BM_FillTexts)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadReversingLayout)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReverseByMoveTo)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  setenv("KLV_BACKEND", "headless", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (ReadMs > 0 && FillMs > 0)
    std::printf("read_ms=%.2f fill_ms=%.2f ratio=%.2f moveto_ms=%.2f\n", ReadMs, FillMs, ReadMs / FillMs, MoveToMs);
  return 0;
}
