// A full 1280 x 1024 repaint of a flat tree list set up as the application's trees are
// (one mask column, row auto height, flat look, state images off), with 10^6 nodes (top
// row in the middle) and with 100 nodes. Both fill the window with rows, so the ratio
// shows what the node count costs the paint. Heap allocations per paint come from a
// counting operator new, after one warm-up paint. Last line:
//   paint_1e6_ms=A paint_100_ms=B ratio=R allocs_1e6=C allocs_100=D
// and, for a node of a shown 10^6-row tree expanded or collapsed and the window repainted,
//   expand_collapse_frame_1e6_ms=E
// (CPU time per paint: the machine may be shared)
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "classlib/Forms.h"
#include "classlib/Graphics.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"
#include "bench/counting_new.h"

namespace {
std::atomic<uint64_t>& Allocations = klv::bench::Allocations;
}

namespace {

constexpr int W = 1280, H = 1024;

struct TResult {
  double Ms = 0;
  double Allocs = 0;
};
TResult Results[2];

struct TFixture {
  TForm* Form;
  TkdTreeList* Tree;
  // Count flat rows, or (Kinds > 0) Kinds roots of Count / Kinds children, all expanded.
  explicit TFixture(int32_t Count, int32_t Kinds = 0) {
    Form = new TForm(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, W, H);
    Tree = new TkdTreeList(Form);
    Tree->SetParent(Form);
    Tree->SetBorderStyle(bsNone);
    Tree->SetScrollBars(ssNone);
    Tree->SetBounds(0, 0, W, H);
    Tree->BeginUpdate();
    (new TkdTreeListMaskColumn(Form))->AttachTo(Tree);
    Tree->SetShowHeader(false);
    Tree->SetLookAndFeel(lfFlat);
    Tree->SetOptions(TkdTreeListOptions{aoColumnSizing, aoTabThrough, aoMultiSelect, aoAutoWidth, aoAutoSort});
    Tree->SetOptionsEx(TkdTreeListOptionsEx{aoUseBitmap, aoBandHeaderWidth, aoAutoCalcPreviewLines, aoBandSizing,
                                            aoFullSizing, aoDragScroll, aoDragExpand, aoRowAutoHeight, aoAnsiSort,
                                            aoMouseScroll, aoAutoSearch});
    if (Kinds == 0) {
      for (int32_t I = 0; I < Count; ++I) Tree->Add()->SetString(0, "item " + std::to_string(I * 7919 % 1000003));
    } else {
      for (int32_t K = 0; K < Kinds; ++K) {
        TkdTreeListNode* Kind = Tree->Add();
        Kind->SetString(0, "kind " + std::to_string(K));
        for (int32_t I = 0; I < Count / Kinds; ++I) Kind->AddChild()->SetString(0, "item " + std::to_string(I));
      }
    }
    Tree->EndUpdate();
    if (Kinds > 0) Tree->FullExpand();
    Form->Show();
    Tree->HandleNeeded();
    Tree->SetTopIndex(Count / 2);
    Tree->GetAbsoluteNode(Count / 2)->SetFocused(true);
  }
  ~TFixture() { TObject::Free(Form); }
};

void Paint(benchmark::State& State, int Slot, int32_t Count) {
  TFixture F(Count);
  TBitmap Target;
  Target.SetPixelFormat(pf32bit);
  Target.SetSize(W, H);
  HDC DC = Target.GetCanvas()->GetHandle();
  const TRect All{0, 0, W, H};
  F.Tree->PaintTo(DC, All);  // warm-up: row heights measured, arrays grown, brushes made
  const uint64_t A0 = Allocations.load();
  const auto T0 = std::chrono::steady_clock::now();
  int64_t N = 0;
  for (auto _ : State) {
    F.Tree->PaintTo(DC, All);
    benchmark::ClobberMemory();
    ++N;
  }
  const auto T1 = std::chrono::steady_clock::now();
  Results[Slot].Ms = std::chrono::duration<double, std::milli>(T1 - T0).count() / static_cast<double>(N);
  Results[Slot].Allocs = static_cast<double>(Allocations.load() - A0) / static_cast<double>(N);
  State.counters["allocs_per_paint"] = Results[Slot].Allocs;
  State.counters["rows"] = static_cast<double>(F.Tree->CalcDrawInfo().Rows.size());
}

void BM_Paint1e6(benchmark::State& State) { Paint(State, 0, 1000000); }
void BM_Paint100(benchmark::State& State) { Paint(State, 1, 100); }
BENCHMARK(BM_Paint1e6)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Paint100)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// One frame after a click on an expand button: a node of a shown 10^6-row tree expanded or
// collapsed, then the window repainted.
double ExpandFrameMs = 0;
void BM_ExpandCollapseAndRepaint1e6(benchmark::State& State) {
  TFixture F(1000000, 1000);
  TBitmap Target;
  Target.SetPixelFormat(pf32bit);
  Target.SetSize(W, H);
  HDC DC = Target.GetCanvas()->GetHandle();
  const TRect All{0, 0, W, H};
  TkdTreeListNode* Middle = F.Tree->GetItem(500);
  F.Tree->PaintTo(DC, All);
  const auto T0 = std::chrono::steady_clock::now();
  int64_t N = 0;
  for (auto _ : State) {
    Middle->SetExpanded(!Middle->GetExpanded());
    F.Tree->PaintTo(DC, All);
    ++N;
  }
  ExpandFrameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count() / N;
  State.counters["rows"] = F.Tree->GetAbsoluteCount();
}
BENCHMARK(BM_ExpandCollapseAndRepaint1e6)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (Results[0].Ms > 0 && Results[1].Ms > 0)
    std::printf("paint_1e6_ms=%.3f paint_100_ms=%.3f ratio=%.2f allocs_1e6=%.1f allocs_100=%.1f\n", Results[0].Ms,
                Results[1].Ms, Results[0].Ms / Results[1].Ms, Results[0].Allocs, Results[1].Allocs);
  if (ExpandFrameMs > 0) std::printf("expand_collapse_frame_1e6_ms=%.3f\n", ExpandFrameMs);
  return 0;
}
