// The preview engine through its helper process, on an X display (run it under xvfb-run):
//   ColdFirstPage  a new engine: the helper started, a view made, a small local page loaded
//   WarmLoad       a running engine: a 200 KB local page loaded again at a new address
// After Google Benchmark's report, the same warm loads through the engine and by the helper
// alone (kelvora-preview --load-alone), medians of 20 each in the same run.
// Last line: client_warm_ms=A helper_alone_ms=B ratio=A/B cold_first_ms=C
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/services/PreviewHelperEngine.h"
#include "bench_timing.h"
#include "classlib/Threads.h"
#include "platform/Process.h"
#include "platform/TestSupport.h"

namespace {

using klv::app::IPreviewSink;
using klv::app::TPreviewHelperEngine;

std::string Helper() { return std::string(klv::testing::BinaryDir()) + "/app/kelvora-preview"; }

struct TFolder {
  klv::testing::TempFolder Dir{"preview-bench"};
  std::string Small, Big;
  TFolder() {
    Small = Dir.Path() + "/small.html";
    Big = Dir.Path() + "/big.html";
    std::ofstream(Small) << "<html><body><h1>Small</h1><p>page</p></body></html>";
    std::ofstream Out(Big);
    Out << "<html><body>";
    for (int I = 0; I < 3000; ++I)
      Out << "<p>line " << I << " of the page with some words in it to fill the space</p>\n";
    Out << "</body></html>";
  }
};
TFolder& Files() {
  static TFolder F;
  return F;
}

struct TSink : IPreviewSink {
  bool Finished = false, Lost = false;
  void PreviewLoadFinished(const std::string&) override { Finished = true; }
  void PreviewLost() override { Lost = true; }
};

// Serves the window thread's queued calls until the load finished; false when the helper
// died instead.
bool WaitLoaded(TSink& Sink) {
  Sink.Finished = false;
  while (!Sink.Finished && !Sink.Lost) klv::classlib::CheckSynchronize(50);
  return Sink.Finished;
}

std::unique_ptr<TPreviewHelperEngine> NewEngine() {
  TPreviewHelperEngine::TOptions Options;
  Options.HelperPath = Helper();
  return std::make_unique<TPreviewHelperEngine>(Options);
}

bool Usable(benchmark::State& State) {
  if (access(Helper().c_str(), X_OK) != 0) {
    State.SkipWithError("kelvora-preview is not built");
    return false;
  }
  if (!std::getenv("DISPLAY")) {
    State.SkipWithError("no X display (run under xvfb-run)");
    return false;
  }
  return true;
}

double ColdFirstPageMs() {
  const auto T0 = std::chrono::steady_clock::now();
  auto Engine = NewEngine();
  TSink Sink;
  const int32_t View = Engine->CreateView(0, &Sink);
  Engine->Navigate(View, "file://" + Files().Small, false);
  const bool Ok = WaitLoaded(Sink);
  const double Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count();
  return Ok ? Ms : -1;
}

void BM_ColdFirstPage(benchmark::State& State) {
  if (!Usable(State)) return;
  for (auto _ : State) {
    if (ColdFirstPageMs() < 0) State.SkipWithError("the helper died");
  }
}
BENCHMARK(BM_ColdFirstPage)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

struct TWarm {
  std::unique_ptr<TPreviewHelperEngine> Engine = NewEngine();
  TSink Sink;
  int32_t View = 0;
  int Loads = 0;
  TWarm() {
    View = Engine->CreateView(0, &Sink);
    Load();  // warms the helper and its browser processes
  }
  bool Load() {
    Engine->Navigate(View, "file://" + Files().Big + "?n=" + std::to_string(Loads++), false);
    return WaitLoaded(Sink);
  }
};

void BM_WarmLoad(benchmark::State& State) {
  if (!Usable(State)) return;
  TWarm Warm;
  for (auto _ : State) {
    if (!Warm.Load()) State.SkipWithError("the helper died");
  }
}
BENCHMARK(BM_WarmLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (access(Helper().c_str(), X_OK) != 0 || !std::getenv("DISPLAY")) return 0;
  double Client;
  {
    TWarm Warm;
    Client = klv::bench::MedianMs(20, [&] { Warm.Load(); });
  }
  klv::platform::RunOptions Options;
  Options.TimeoutMs = 120000;
  const klv::platform::RunResult Alone =
      klv::platform::RunCaptured({Helper(), "--load-alone=file://" + Files().Big, "--count=20"}, Options);
  const size_t At = Alone.Out.find("load_ms=");
  if (At == std::string::npos) {
    std::fprintf(stderr, "the helper alone reported nothing: %s%s\n", Alone.Error.c_str(), Alone.Err.c_str());
    return 1;
  }
  const double HelperMs = std::atof(Alone.Out.c_str() + At + 8);
  std::vector<double> Cold;
  for (int I = 0; I < 3; ++I) Cold.push_back(ColdFirstPageMs());
  std::printf("client_warm_ms=%.2f helper_alone_ms=%.2f ratio=%.2f cold_first_ms=%.1f\n", Client, HelperMs,
              Client / HelperMs, klv::bench::Median(Cold));
  return 0;
}
