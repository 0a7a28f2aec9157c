// The multi-line tab layout of large strips: 1,000 tabs (and 100 and 10,000 for the
// trend) laid out on a 600-pixel strip with the Tabs painter, rows filled, balanced and
// stretched. The balancing used to search every split of the rows (exponential in the
// rows of a group); it is now a table over (rows, end of the last row).
//
// Google Benchmark runs first; the last line is layout_1000_tabs_ms=X (median of
// repeated layouts of the 1,000-tab strip; goal under 5 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "lookandfeel/kcPC.h"

namespace {

struct TFree {
  void operator()(TObject* O) const { TObject::Free(O); }
};

// A form with a multi-line strip of N tabs whose captions vary in length, so that rows
// break at different places and every row is balanced. Adversarial: one long caption
// and five short ones in turn, so every row keeps room for tabs of the row before it
// (the exhaustive search over splits grows by a constant factor per row there).
struct Strip {
  std::unique_ptr<TForm, TFree> Form;
  TkcTabControl* Control = nullptr;
  explicit Strip(int N, bool Adversarial = false) : Form(new TForm(nullptr)) {
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 600, 400);
    Form->HandleNeeded();
    Control = new TkcTabControl(Form.get());
    Control->SetBounds(0, 0, 600, 400);
    Control->SetParent(Form.get());
    Control->HandleNeeded();
    Control->SetStyle(1);
    Control->SetMultiLine(true);
    static const char* Words[] = {"index.html", "a.css", "main.js", "README", "long-file-name.php", "x", "site.xml"};
    Control->GetTabs()->BeginUpdate();
    for (int I = 0; I < N; ++I)
      Control->GetTabs()->Add(Adversarial ? (I % 6 == 0 ? std::string(52, 'w') : std::string("x"))
                                          : std::string(Words[I % 7]) + std::to_string(I % 13));
    Control->GetTabs()->EndUpdate();
    Control->RequestLayout();
  }
};

void BM_MultiLineLayout(benchmark::State& State) {
  Strip S(static_cast<int>(State.range(0)));
  for (auto _ : State) {
    S.Control->RequestLayout();
    benchmark::DoNotOptimize(S.Control->RowCount);
  }
  State.counters["rows"] = S.Control->RowCount;
}
BENCHMARK(BM_MultiLineLayout)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_MultiLineLayoutAdversarial(benchmark::State& State) {
  Strip S(static_cast<int>(State.range(0)), true);
  for (auto _ : State) {
    S.Control->RequestLayout();
    benchmark::DoNotOptimize(S.Control->RowCount);
  }
  State.counters["rows"] = S.Control->RowCount;
}
BENCHMARK(BM_MultiLineLayoutAdversarial)->Arg(60)->Arg(1000)->Unit(benchmark::kMillisecond);

double MedianLayoutMs(int N, int Runs) {
  Strip S(N);
  std::vector<double> Times;
  for (int I = 0; I < Runs; ++I) {
    const auto T0 = std::chrono::steady_clock::now();
    S.Control->RequestLayout();
    Times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count());
  }
  std::sort(Times.begin(), Times.end());
  return Times[Times.size() / 2];
}

}  // namespace

int main(int Argc, char** Argv) {
  Application->Initialize();
  benchmark::Initialize(&Argc, Argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("layout_1000_tabs_ms=%.3f\n", MedianLayoutMs(1000, 31));
  return 0;
}
