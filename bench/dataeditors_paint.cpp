// The data editors' painting hot paths, side by side with a bare ExtTextOut: cell painting
// by the editor class from a view data (what a container does for every cell without an
// editor window) and DrawTextInRect's fast path. Every benchmark counts the heap
// allocations it makes per call (counter allocs_per_call, from a counting operator new).
// The last line compares the fast path with the bare call:
//   drawtext_fast_ns=A exttextout_ns=B ratio=R cell_allocs=C drawtext_allocs=D exttextout_allocs=E
// (CPU time per call: the machine may be shared)
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "classlib/Graphics.h"
#include "dataeditors/kdEditor.h"
#include "bench/counting_new.h"

namespace {
std::atomic<uint64_t>& Allocations = klv::bench::Allocations;
}

namespace {

const char kText[] = "Cell text 12345";
constexpr int32_t kLen = sizeof(kText) - 1;

struct TSurface {
  TBitmap Bitmap;
  TFont Font;
  HDC DC;
  HBRUSH Brush;
  TSurface() {
    Bitmap.SetSize(400, 40);
    Font.SetName("MS Sans Serif");
    Font.SetSize(8);
    DC = Bitmap.GetCanvas()->GetHandle();
    Brush = CreateSolidBrush(RGB(255, 255, 255));
    Font.GetHandle();
  }
  ~TSurface() { DeleteObject(Brush); }
};

TSurface& Surface() {
  static TSurface S;
  return S;
}

void CountAllocations(benchmark::State& State, uint64_t Before) {
  State.counters["allocs_per_call"] =
      benchmark::Counter(static_cast<double>(Allocations.load() - Before) / static_cast<double>(State.iterations()));
}

// A column's view data, made once as a container keeps it, painted into cell after cell.
void BM_CellPaintFromViewData(benchmark::State& State) {
  TSurface& S = Surface();
  const TkdEditClassOps* Ops = EditClassOps(TkdInplaceEdit::StaticClass());
  std::unique_ptr<TkdEditViewData> VD = Ops->NewViewData();
  VD->BorderStyle = static_cast<TkdEditBorderStyle>(State.range(0));
  VD->Shadow = State.range(1) != 0;
  VD->Font = S.Font.GetHandle();
  VD->Brush = S.Brush;
  VD->BkColor = RGB(255, 255, 255);
  VD->TextColor = 0;
  VD->ViewBounds = TRect{0, 0, 120, 22};
  Ops->PaintViewData(S.DC, nullptr, VD.get());  // warm caches
  const uint64_t Before = Allocations.load();
  int32_t X = 0;
  for (auto _ : State) {
    VD->ViewBounds = TRect{X, 0, X + 120, 22};
    Ops->PaintViewData(S.DC, nullptr, VD.get());
    X = (X + 7) % 200;
  }
  CountAllocations(State, Before);
}
BENCHMARK(BM_CellPaintFromViewData)
    ->ArgNames({"border", "shadow"})
    ->Args({xbs3D, 0})
    ->Args({xbsSingle, 0})
    ->Args({xbsFlat, 1})
    ->Args({xbsNone, 0});

void BM_DrawTextInRectFastPath(benchmark::State& State) {
  TSurface& S = Surface();
  const TRect Fill{0, 0, 200, 20}, Text{2, 2, 198, 18};
  const uint16_t Flags = static_cast<uint16_t>(State.range(0));
  DrawTextInRect(S.DC, kText, kLen, Fill, Text, Flags, S.Brush, S.Font.GetHandle(), RGB(255, 255, 255), 0, nullptr);
  const uint64_t Before = Allocations.load();
  for (auto _ : State)
    DrawTextInRect(S.DC, kText, kLen, Fill, Text, Flags, S.Brush, S.Font.GetHandle(), RGB(255, 255, 255), 0, nullptr);
  CountAllocations(State, Before);
}
BENCHMARK(BM_DrawTextInRectFastPath)->Arg(0)->Arg(KDDT_VCENTER | KDDT_RIGHT)->Arg(KDDT_END_ELLIPSIS);

// What the fast path stands beside: the same text written with one call, the font and
// colours already chosen.
void BM_BareExtTextOut(benchmark::State& State) {
  TSurface& S = Surface();
  const RECT Fill{0, 0, 200, 20};
  HGDIOBJ Old = SelectObject(S.DC, S.Font.GetHandle());
  SetBkColor(S.DC, RGB(255, 255, 255));
  SetTextColor(S.DC, 0);
  ExtTextOutA(S.DC, 2, 2, ETO_CLIPPED | ETO_OPAQUE, &Fill, kText, kLen, nullptr);
  const uint64_t Before = Allocations.load();
  for (auto _ : State) ExtTextOutA(S.DC, 2, 2, ETO_CLIPPED | ETO_OPAQUE, &Fill, kText, kLen, nullptr);
  CountAllocations(State, Before);
  SelectObject(S.DC, Old);
}
BENCHMARK(BM_BareExtTextOut);

// Keeps each run's time per call and allocations for the closing line.
class TRecorder : public benchmark::ConsoleReporter {
 public:
  // name -> (CPU ns per call, allocs per call); CPU time, as the machine may be shared
  std::map<std::string, std::pair<double, double>> Runs;
  void ReportRuns(const std::vector<Run>& Report) override {
    for (const Run& R : Report) {
      auto It = R.counters.find("allocs_per_call");
      Runs[R.benchmark_name()] = {R.GetAdjustedCPUTime(), It == R.counters.end() ? 0.0 : It->second.value};
    }
    ConsoleReporter::ReportRuns(Report);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TRecorder Recorder;
  benchmark::RunSpecifiedBenchmarks(&Recorder);
  auto Get = [&](const std::string& Name) {
    auto It = Recorder.Runs.find(Name);
    return It == Recorder.Runs.end() ? std::make_pair(0.0, 0.0) : It->second;
  };
  const auto Fast = Get("BM_DrawTextInRectFastPath/0"), Bare = Get("BM_BareExtTextOut"),
             Cell = Get("BM_CellPaintFromViewData/border:4/shadow:0");
  std::printf(
      "drawtext_fast_ns=%.1f exttextout_ns=%.1f ratio=%.2f cell_allocs=%.2f drawtext_allocs=%.2f "
      "exttextout_allocs=%.2f\n",
      Fast.first, Bare.first, Bare.first > 0 ? Fast.first / Bare.first : 0.0, Cell.second, Fast.second, Bare.second);
  benchmark::Shutdown();
  return 0;
}
