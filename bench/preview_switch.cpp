// The document window's switch to its preview page on an X display (run it under
// xvfb-run), with the engine already running: from the switch until the engine reports
// the page loaded, for a 200 KB local page, beside the helper loading the same page alone
// (kelvora-preview --load-alone). The main window runs whole on the X backend, its loop
// handling messages as the program's does, with the real helper behind the page.
// After Google Benchmark's report, 20 switches beside the helper's loads, taken in turns in
// the same run.
// Last line: switch_warm_ms=A helper_alone_ms=B ratio=A/B
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/main/MainWindowTestUtil.h"
#include "app/services/PreviewHelperEngine.h"
#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "bench_timing.h"
#include "classlib/Forms.h"
#include "platform/Process.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace {

using klv::app::IPreviewEngine;
using klv::app::IPreviewSink;
using klv::app::TPreviewHelperEngine;
using klv::app::TPreviewPrintTarget;

constexpr int kRuns = 20;
constexpr int kRounds = 4;

std::string Helper() { return std::string(klv::testing::BinaryDir()) + "/app/kelvora-preview"; }

bool CanRun() { return access(Helper().c_str(), X_OK) == 0 && std::getenv("DISPLAY"); }

// The program's helper engine with a window on what it tells the pages: each event goes
// on to the page as it would, and a finished load or a lost engine is noted on the way.
class TWatchedEngine : public IPreviewEngine {
 public:
  explicit TWatchedEngine(TPreviewHelperEngine::TOptions Options) : FReal(std::move(Options)) {}

  bool Finished = false, Lost = false;

  bool Available() const override { return FReal.Available(); }
  int32_t CreateView(uint64_t Host, IPreviewSink* Sink) override {
    auto Relay = std::make_unique<TRelay>(*this, Sink);
    const int32_t View = FReal.CreateView(Host, Relay.get());
    if (View) FRelays[View] = std::move(Relay);
    return View;
  }
  void DestroyView(int32_t View) override {
    FReal.DestroyView(View);
    FRelays.erase(View);
  }
  void Navigate(int32_t View, const std::string& Url, bool BypassCache, const std::string& Charset) override {
    FReal.Navigate(View, Url, BypassCache, Charset);
  }
  void LoadHtml(int32_t View, const std::string& Html, const std::string& BaseUrl) override {
    FReal.LoadHtml(View, Html, BaseUrl);
  }
  void Stop(int32_t View) override { FReal.Stop(View); }
  void Reload(int32_t View) override { FReal.Reload(View); }
  void Find(int32_t View, const std::string& Text, bool Forward, bool MatchCase) override {
    FReal.Find(View, Text, Forward, MatchCase);
  }
  int32_t RequestPageBytes(int32_t View) override { return FReal.RequestPageBytes(View); }
  int32_t Print(int32_t View, const TPreviewPrintTarget& Target) override { return FReal.Print(View, Target); }

 private:
  struct TRelay : IPreviewSink {
    TRelay(TWatchedEngine& AOwner, IPreviewSink* AInner) : Owner(AOwner), Inner(AInner) {}
    TWatchedEngine& Owner;
    IPreviewSink* Inner;
    void PreviewReady() override { Inner->PreviewReady(); }
    void PreviewNavigating(const std::string& Url) override { Inner->PreviewNavigating(Url); }
    void PreviewProgress(int32_t Position, int32_t Maximum) override { Inner->PreviewProgress(Position, Maximum); }
    void PreviewStatusText(const std::string& Text) override { Inner->PreviewStatusText(Text); }
    void PreviewLoadFinished(const std::string& Url) override {
      Inner->PreviewLoadFinished(Url);
      Owner.Finished = true;
    }
    void PreviewPageBytes(int32_t Request, const std::string& Bytes) override {
      Inner->PreviewPageBytes(Request, Bytes);
    }
    void PreviewPrinted(int32_t Request, bool Ok, const std::string& Error) override {
      Inner->PreviewPrinted(Request, Ok, Error);
    }
    void PreviewLost() override {
      Inner->PreviewLost();
      Owner.Lost = true;
    }
  };

  TPreviewHelperEngine FReal;
  std::map<int32_t, std::unique_ptr<TRelay>> FRelays;
};

// The 200 KB local page both load.
struct TPageFile {
  klv::testing::TempFolder Dir{"bench-preview-docs"};
  std::string Path = Dir.Path() + "/big.html";
  TPageFile() {
    std::ofstream Out(Path, std::ios::binary);
    Out << "<html><body>";
    for (int I = 0; I < 3000; ++I)
      Out << "<p>line " << I << " of the page with some words in it to fill the space</p>\n";
    Out << "</body></html>";
  }
};

// A program folder and registry of its own, the main window with the page open as a
// document, and the engine behind it, warmed by a first switch.
class TSession {
 public:
  explicit TSession(const std::string& Page) : FRegistry("bench-preview-reg"), FProgram("bench-preview") {
    SetProgramFolderForTests(FProgram.Path());
    TPreviewHelperEngine::TOptions Options;
    Options.HelperPath = Helper();
    Engine = std::make_unique<TWatchedEngine>(Options);
    klv::app::SetPreviewEngineForTesting(Engine.get());
    Main = klv::app::testutil::StartMainWindow();
    Editor = Main->OpenDocument(false, Page, 0, true, "");
    Ok = Editor && Switch();  // the helper started, the view made, the page loaded once
  }
  ~TSession() {
    for (int32_t I = 0; I < Main->EditorCount(); ++I) Main->Editors(I)->seEditor->SetModified(false);
    klv::app::testutil::StopMainWindow(Main);
    klv::app::SetPreviewEngineForTesting(nullptr);
    SetProgramFolderForTests("");
  }

  // Back on the editor page, as the user leaves the preview.
  void Leave() {
    Editor->TabSetChange(0);
    Application->ProcessMessages();
  }
  // The switch to the preview page, the program's loop running until the page loaded;
  // false when the engine was lost instead.
  bool Switch() {
    Engine->Finished = false;
    Editor->TabSetChange(1);
    while (!Engine->Finished && !Engine->Lost) Application->HandleMessage();
    return Engine->Finished;
  }

  std::unique_ptr<TWatchedEngine> Engine;
  TfmKLVMain* Main = nullptr;
  TfmEditor* Editor = nullptr;
  bool Ok = false;

 private:
  klv::testing::PrivateRegistry FRegistry;
  klv::testing::TempFolder FProgram;
};

TSession* gSession = nullptr;

void BM_WarmSwitch(benchmark::State& State) {
  if (!CanRun()) {
    State.SkipWithError("kelvora-preview is not built or there is no X display (run under xvfb-run)");
    return;
  }
  if (!gSession->Ok) {
    State.SkipWithError("the first preview did not load");
    return;
  }
  for (auto _ : State) {
    State.PauseTiming();
    gSession->Leave();
    State.ResumeTiming();
    if (!gSession->Switch()) State.SkipWithError("the helper died");
  }
}
BENCHMARK(BM_WarmSwitch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kRuns);

}  // namespace

int main(int argc, char** argv) {
  Application->Initialize();
  // Nothing asks: a message box would wait for no one.
  klv::platform::test::SetMessageBoxAnswer([](const char*, const char*, UINT) { return IDOK; });
  SetProgramArguments({"kelvora"});
  TPageFile Page;
  std::unique_ptr<TSession> Session;
  if (CanRun()) {
    Session = std::make_unique<TSession>(Page.Path);
    gSession = Session.get();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!Session || !Session->Ok) return 0;
  // Side by side in rounds, so that a machine busier at one moment than another weighs on
  // both: each round times some switches, then the helper alone loading the page 20 times
  // (as warm as the session's helper, whose view idles meanwhile); the median of the
  // rounds' medians stands beside the switches' median.
  std::vector<double> Switches, Alone;
  klv::platform::RunOptions Options;
  Options.TimeoutMs = 120000;
  for (int Round = 0; Round < kRounds; ++Round) {
    for (int I = 0; I < kRuns / kRounds; ++I) {
      Session->Leave();
      const auto T0 = std::chrono::steady_clock::now();
      if (!Session->Switch()) {
        std::fprintf(stderr, "preview_switch: the helper died\n");
        return 1;
      }
      Switches.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count());
    }
    const klv::platform::RunResult R = klv::platform::RunCaptured(
        {Helper(), "--load-alone=file://" + Page.Path, "--count=" + std::to_string(kRuns)}, Options);
    const size_t At = R.Out.find("load_ms=");
    if (At == std::string::npos) {
      std::fprintf(stderr, "the helper alone reported nothing: %s%s\n", R.Error.c_str(), R.Err.c_str());
      return 1;
    }
    Alone.push_back(std::atof(R.Out.c_str() + At + 8));
  }
  const double Switch = klv::bench::Median(Switches), HelperMs = klv::bench::Median(Alone);
  std::printf("switch_warm_ms=%.2f helper_alone_ms=%.2f ratio=%.2f\n", Switch, HelperMs, Switch / HelperMs);
  return 0;
}
