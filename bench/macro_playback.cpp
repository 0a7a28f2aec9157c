// Macro playback beside the same commands run directly: a macro of 100,000 events
// (characters, line breaks, caret moves) played into a 10,000-line document, and the same
// commands through the control's ProcessCommand, in the same run, on the headless
// backend; both end with the same text. Also the time to load the macro's stream.
// Last line: playback_ratio=R load_ms=L (goal: R <= 1.2, L <= 20).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/edit_bench_host.h"
#include "editor/KlvMacroRecorder.h"

namespace {

using namespace klv::bench;

struct TStep {
  TKlvEditorCommand Cmd;
  char Ch;
};

const std::vector<TStep>& Steps() {
  static const std::vector<TStep> S = [] {
    std::vector<TStep> V;
    std::mt19937 Rnd(7);
    const TKlvEditorCommand Moves[] = {ecLeft, ecRight, ecUp, ecDown, ecLineStart, ecLineEnd, ecWordLeft, ecWordRight};
    while (V.size() < 100000) {
      const uint32_t R = Rnd() % 100;
      if (R < 75)
        V.push_back({ecChar, char('a' + Rnd() % 26)});
      else if (R < 80)
        V.push_back({ecLineBreak, 0});
      else
        V.push_back({Moves[Rnd() % std::size(Moves)], 0});
    }
    return V;
  }();
  return S;
}

const std::string& Document() {
  static const std::string D = [] {
    std::string T;
    for (int I = 0; I < 10000; ++I) T += "line " + std::to_string(I) + " of the document with some words\r\n";
    return T;
  }();
  return D;
}

// The macro's stream, made by recording the steps.
const std::string& MacroStream() {
  static const std::string S = [] {
    TKlvMacroRecorder Rec(nullptr);
    for (const TStep& St : Steps()) {
      auto E = Rec.CreateEvent(St.Cmd);
      E->Initialize(St.Cmd, St.Ch, nullptr);
      Rec.AddEvent(std::move(E));
    }
    TStringStream Out;
    Rec.SaveToStream(&Out);
    return Out.GetDataString();
  }();
  return S;
}

std::map<std::string, std::vector<double>> GTimes;
bool GSameText = true;

double Median(std::vector<double> V) {
  if (V.empty()) return 0;
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

// Puts the document back (not timed), runs the commands, and gives the milliseconds.
template <class TRun>
double RunOn(THost& H, TRun Run) {
  H.Edit->GetLines()->SetText(Document());
  H.Edit->ClearUndo();
  H.Edit->SetCaretXY(BufferCoord(1, 5000));
  const auto T0 = Clock::now();
  Run(H.Edit);
  return MsSince(T0);
}

// Each iteration runs the commands directly and plays the macro, one right after the
// other, so that both sides see the same machine; the ratio is taken per pair.
void BM_PlaybackBesideDirect(benchmark::State& State) {
  // A small window: painting is the same on both sides and would only hide the difference.
  THost Direct(false, 240, 120), Played(false, 240, 120);
  TKlvMacroRecorder Rec(nullptr);
  TStringStream In(MacroStream());
  Rec.LoadFromStream(&In);
  if (Rec.EventCount() != 100000) State.SkipWithError("the macro did not load");
  int64_t Round = 0;
  for (auto _ : State) {
    const auto RunDirect = [&] {
      return RunOn(Direct, [](TKlvEdit* E) {
        for (const TStep& S : Steps()) E->ProcessCommand(S.Cmd, S.Ch, nullptr);
      });
    };
    const auto RunPlayed = [&] { return RunOn(Played, [&](TKlvEdit* E) { Rec.PlaybackMacro(E); }); };
    // Which side goes first alternates, so neither always runs on a warmer machine.
    double D = 0, P = 0;
    if (Round++ % 2 == 0) {
      D = RunDirect();
      P = RunPlayed();
    } else {
      P = RunPlayed();
      D = RunDirect();
    }
    State.SetIterationTime(P / 1000);
    GTimes["direct"].push_back(D);
    GTimes["playback"].push_back(P);
    GTimes["ratio"].push_back(P / D);
    if (Direct.Edit->GetAllText() != Played.Edit->GetAllText()) GSameText = false;
  }
  State.counters["direct_ms"] = Median(GTimes["direct"]);
  State.counters["ratio"] = Median(GTimes["ratio"]);
}

void BM_LoadStream(benchmark::State& State) {
  TKlvMacroRecorder Rec(nullptr);
  for (auto _ : State) {
    TStringStream In(MacroStream());
    const auto T0 = Clock::now();
    Rec.LoadFromStream(&In);
    const double Ms = MsSince(T0);
    State.SetIterationTime(Ms / 1000);
    GTimes["load"].push_back(Ms);
  }
  State.counters["bytes"] = double(MacroStream().size());
}

BENCHMARK(BM_PlaybackBesideDirect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_LoadStream)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!GSameText) std::printf("playback and the direct commands ended with different texts\n");
  std::printf("playback_ms=%.1f direct_ms=%.1f (medians)\n", Median(GTimes["playback"]), Median(GTimes["direct"]));
  std::printf("playback_ratio=%.3f load_ms=%.2f\n", Median(GTimes["ratio"]), Median(GTimes["load"]));
  return 0;
}
