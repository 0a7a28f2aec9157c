// Cost of the look-and-feel painters: the whole gallery (every element of every painter
// in every state) drawn 1,000 times, reported per element drawn, and each element on its
// own (all painters, all states).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "lookandfeel/PainterGallery.h"
#include "lookandfeel/kdThemeManager.h"
#include "platform/uxtheme_fake.h"

namespace gal = klv::lookandfeel::gallery;

namespace {

void BM_Gallery(benchmark::State& State) {
  TBitmap Picture;
  int Calls = 0;
  for (auto _ : State) Calls += gal::DrawGallery(Picture);
  State.counters["elements"] = Calls;
  State.counters["per_element"] = benchmark::Counter(Calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Gallery)->Iterations(1000)->Unit(benchmark::kMillisecond);

void BM_Element(benchmark::State& State, const gal::Element* E) {
  TBitmap B;
  B.SetPixelFormat(pf32bit);
  B.SetSize(E->Width + 8, E->Height + 8);
  TkcCanvas C(B.GetCanvas());
  const TRect R = Bounds(4, 4, E->Width, E->Height);
  const auto Painters = gal::Painters();
  int64_t Calls = 0;
  for (auto _ : State)
    for (const auto& P : Painters)
      for (auto S : gal::States) {
        const int Saved = C.SaveState();
        E->Draw(P.Painter, &C, R, S);
        C.RestoreState(Saved);
        ++Calls;
      }
  State.counters["per_element"] =
      benchmark::Counter(static_cast<double>(Calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
  klv::platform::test::FakeTheme Theme;  // so the themed painter takes its themed paths
  klv::lookandfeel::RestartThemeManager();
  for (const auto& E : gal::Elements())
    benchmark::RegisterBenchmark((std::string("BM_Element/") + E.Name).c_str(), BM_Element, &E);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
