// The image list box at scale: 10,000 and 100,000 AddItem calls inside one update of the
// items (the records kept in step on the way), and one repaint of a list of 10 and of
// 100,000 items (a repaint draws only the rows in view: ten in both). Headless display. The last line
// gives the ratios measured side by side in this run:
//   additem_1e5_over_1e4=X (linear: about 10) repaint_1e5_over_10=Y (about 1)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "dataeditors/dximctrl.h"

namespace {

struct TFreer {
  void operator()(TObject* O) const { TObject::Free(O); }
};

// A shown form with an image list box (16 x 16 images) of Count items.
struct TListHost {
  std::unique_ptr<TForm, TFreer> Form{new TForm(nullptr)};
  TImageList Images{16, 16};
  TkdImageListBox* List;
  explicit TListHost(int Count) {
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 400, 600);
    TBitmap B;
    B.SetSize(16, 16);
    Images.Add(&B, nullptr);
    List = new TkdImageListBox(Form.get());
    List->SetParent(Form.get());
    List->SetImageList(&Images);
    // Ten rows in view whatever the count, so both repaints draw the same rows.
    List->SetBounds(0, 0, 400, 10 * List->TListBox::GetItemHeight() + 4);
    Fill(List, Count);
    List->SetItemIndex(Count / 2);
    Form->Show();
    Repaint();
  }
  static void Fill(TkdImageListBox* L, int Count) {
    L->GetItems()->BeginUpdate();
    for (int I = 0; I < Count; ++I) L->AddItem("document " + std::to_string(I) + ".html", I & 1);
    L->GetItems()->EndUpdate();
  }
  void Repaint() {
    InvalidateRect(List->Handle(), nullptr, TRUE);
    UpdateWindow(List->Handle());
  }
};

void BM_AddItemInOneUpdate(benchmark::State& State) {
  for (auto _ : State) {
    State.PauseTiming();
    auto L = std::unique_ptr<TkdImageListBox, TFreer>(new TkdImageListBox(nullptr));
    State.ResumeTiming();
    TListHost::Fill(L.get(), static_cast<int>(State.range(0)));
  }
}
BENCHMARK(BM_AddItemInOneUpdate)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Repaint(benchmark::State& State) {
  TListHost Host(static_cast<int>(State.range(0)));
  for (auto _ : State) Host.Repaint();
}
BENCHMARK(BM_Repaint)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);

template <class F>
double BestSeconds(int Runs, F&& Run) {
  double Best = 1e30;
  for (int I = 0; I < Runs; ++I) {
    const auto T0 = std::chrono::steady_clock::now();
    Run();
    Best = std::min(Best, std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count());
  }
  return Best;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("KLV_BACKEND", "headless", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The ratios, side by side.
  // The two sizes take turns, nine fills each on a fresh list, and each gives its median:
  // the best of a few runs would favour the small list, whose arrays stay in the cache
  // from one run to the next.
  std::vector<double> T4, T5;
  for (int I = 0; I < 9; ++I)
    for (int N : {10000, 100000}) {
      std::unique_ptr<TkdImageListBox, TFreer> L(new TkdImageListBox(nullptr));
      (N == 10000 ? T4 : T5).push_back(BestSeconds(1, [&] { TListHost::Fill(L.get(), N); }));
    }
  const auto Median = [](std::vector<double> V) {
    std::sort(V.begin(), V.end());
    return V[V.size() / 2];
  };
  const double A4 = Median(T4), A5 = Median(T5);
  TListHost Small(10), Big(100000);
  const double R10 = BestSeconds(200, [&] { Small.Repaint(); });
  const double R1e5 = BestSeconds(200, [&] { Big.Repaint(); });
  std::printf("additem_1e4_s=%.4f additem_1e5_s=%.4f repaint_10_us=%.1f repaint_1e5_us=%.1f\n", A4, A5, R10 * 1e6,
              R1e5 * 1e6);
  std::printf("additem_1e5_over_1e4=%.2f repaint_1e5_over_10=%.2f\n", A5 / A4, R1e5 / R10);
  benchmark::Shutdown();
  return 0;
}
