// The status bar of the main window: nine panels (keyboard states, operation, a container,
// caret, INS/OVR, modified, selection mode, read-only and a wide hint panel) at 1280
// pixels. A repaint as one caret move makes it (the caret panel's text changes, the whole
// bar is laid out and painted again) with the Standard painter beside the Office11 one,
// and one hit test (GetPanelAt), which solves the layout anew.
//
// Google Benchmark runs first; the last line is
//   repaint_standard_us=S repaint_office11_us=O office11_ratio=R hit_test_ns=H
// (medians of repeated runs; goals: S at most 200, R within 1.5, H under 2000).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bars/kdStatusBar.h"
#include "classlib/Forms.h"
#include "headless_bench.h"

namespace {

struct TFree {
  void operator()(TObject* O) const { TObject::Free(O); }
};

struct Host {
  std::unique_ptr<TForm, TFree> Form;
  TkdStatusBar* Bar = nullptr;
  TBitmap Target;
  std::unique_ptr<TkcCanvas> Canvas;
  int Moves = 0;

  explicit Host(TkdStatusBarPaintStyle Style) : Form(new TForm(nullptr)) {
    Form->SetBorderStyle(bsSizeable);
    Form->SetBounds(0, 0, 1280 + 8, 400);
    Form->SetClientWidth(1280);
    Bar = new TkdStatusBar(Form.get());
    Bar->SetName("kdStatusBar");
    Bar->SetParent(Form.get());
    auto Add = [&](const char* StyleClass, int Width, bool Fixed = true) {
      TkdStatusBarPanel* P = Bar->GetPanels()->Add();
      if (StyleClass) P->SetPanelStyleClassName(StyleClass);
      P->SetWidth(Width);
      P->SetFixed(Fixed);
      return P;
    };
    Add("TkdStatusBarKeyboardStatePanelStyle", 0);
    Add(nullptr, 140)->SetText("Scanning 40%");
    Add("TkdStatusBarContainerPanelStyle", 120);
    Add(nullptr, 110);
    Add(nullptr, 36)->SetText("INS");
    Add(nullptr, 64)->SetText("Modified");
    Add(nullptr, 56)->SetText("Normal");
    Add(nullptr, 70);
    Add(nullptr, 100, false)->SetText("Saves the document under its name");
    Bar->SetPaintStyle(Style);
    Form->Show();
    Target.SetPixelFormat(pf32bit);
    Target.SetSize(Bar->GetWidth(), Bar->GetHeight());
    Canvas = std::make_unique<TkcCanvas>(Target.GetCanvas());
  }
  // One caret move: the caret panel's text changes and the bar is painted again.
  void CaretMove() {
    ++Moves;
    Bar->GetPanels()->GetItem(3)->SetText("Ln " + std::to_string(Moves % 5000 + 1) + ", Col 7");
    Bar->PaintTo(Canvas.get(), TRect{0, 0, Bar->GetWidth(), Bar->GetHeight()});
  }
};

// The same through the window: the change invalidates the bar and the window paints it
// (WM_PAINT into the window's surface) at once.
void BM_WindowRepaint(benchmark::State& State, TkdStatusBarPaintStyle Style) {
  Host H(Style);
  for (auto _ : State) {
    ++H.Moves;
    H.Bar->GetPanels()->GetItem(3)->SetText("Ln " + std::to_string(H.Moves % 5000 + 1) + ", Col 7");
    UpdateWindow(H.Bar->GetHandle());
  }
}
BENCHMARK_CAPTURE(BM_WindowRepaint, standard, stpsStandard)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WindowRepaint, office11, stpsOffice11)->Unit(benchmark::kMicrosecond);

void BM_Repaint(benchmark::State& State, TkdStatusBarPaintStyle Style) {
  Host H(Style);
  for (auto _ : State) H.CaretMove();
}
BENCHMARK_CAPTURE(BM_Repaint, standard, stpsStandard)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Repaint, office11, stpsOffice11)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Repaint, flat, stpsFlat)->Unit(benchmark::kMicrosecond);

void BM_GetPanelAt(benchmark::State& State) {
  Host H(stpsStandard);
  int X = 0;
  for (auto _ : State) {
    benchmark::DoNotOptimize(H.Bar->GetPanelAt(X, 10));
    X = (X + 97) % 1280;
  }
}
BENCHMARK(BM_GetPanelAt)->Unit(benchmark::kNanosecond);

// Median of Runs timings of Count calls of F, per call, in microseconds.
template <class F>
double MedianMicros(int Runs, int Count, F&& Fn) {
  std::vector<double> T;
  for (int R = 0; R < Runs; ++R) {
    const auto Start = std::chrono::steady_clock::now();
    for (int I = 0; I < Count; ++I) Fn();
    T.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - Start).count() / Count);
  }
  std::sort(T.begin(), T.end());
  return T[T.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  klv::bench::StartHeadless();
  if (!klv::bench::RunBenchmarks(argc, argv)) return 1;
  Host Standard(stpsStandard), Office11(stpsOffice11);
  // Interleaved, so that both see the same machine.
  std::vector<double> S, O;
  for (int R = 0; R < 9; ++R) {
    S.push_back(MedianMicros(1, 500, [&] { Standard.CaretMove(); }));
    O.push_back(MedianMicros(1, 500, [&] { Office11.CaretMove(); }));
  }
  std::sort(S.begin(), S.end());
  std::sort(O.begin(), O.end());
  int X = 0;
  const double Hit = MedianMicros(9, 20000,
                                  [&] {
                                    benchmark::DoNotOptimize(Standard.Bar->GetPanelAt(X, 10));
                                    X = (X + 97) % 1280;
                                  }) *
                     1000.0;
  std::printf("repaint_standard_us=%.1f repaint_office11_us=%.1f office11_ratio=%.2f hit_test_ns=%.0f\n", S[4], O[4],
              O[4] / S[4], Hit);
  return 0;
}
