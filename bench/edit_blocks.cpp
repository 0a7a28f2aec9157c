// Block edits of a whole document and their undo, with the multi-language highlighter
// attached as the program attaches it to HTML documents (and without, beside it), over
// generated HTML of 1, 10, 40 (select all, delete) and 100 MB on the headless backend; each edit and its undo is
// timed apart and repainted, and the text must come back byte for byte:
//  - select all, delete, undo;
//  - the whole text pasted into an empty document (the paste primitive), undo;
//  - a replace-all of about 80,000 matches per 100 MB, its one-step undo.
// Their cost must grow linearly with the size, and the highlighter must not multiply it.
// The highlighter's ranges of the changed lines are scanned lazily (the view at once, the
// rest in the background): the counter scan_ms is that rest, scanned to the end after
// the pair and not part of the iteration's time.
#include <benchmark/benchmark.h>

#include <string>

#include <sys/resource.h>

#include "bench/edit_bench_host.h"
#include "classlib/Streams.h"
#include "editor/KlvEditSearch.h"
#include "bench/headless_bench.h"

namespace {

using namespace klv::bench;

// The document of MB megabytes, loaded as a file is (read whole from a stream, not added
// line by line), nothing to undo, painted, scanned.
void Load(THost& H, int64_t MB) {
  TStringStream Stream(GeneratedHtml(size_t(MB) * 1000000));
  H.Edit->GetLines()->LoadFromStream(&Stream);
  H.Edit->ClearUndo();
  H.Paint();
  H.Edit->FinishScan();
}

// Scans what the pair left waiting; returns its milliseconds.
double ScanRest(THost& H) {
  const auto T0 = Clock::now();
  H.Edit->FinishScan();
  return MsSince(T0);
}

// Page faults of this process so far: a fresh page costs a fault and the kernel's
// clearing of it, which a busy machine's timings hide among other costs.
int64_t Faults() {
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  return int64_t(U.ru_minflt) + int64_t(U.ru_majflt);
}

// Times Edit and then Undo, each with its repaint, and checks the text came back.
template <class TEdit>
void EditAndUndo(benchmark::State& State, THost& H, TEdit Edit) {
  const std::string Before = H.Edit->GetAllText();
  double EditMs = 0, UndoMs = 0, ScanMs = 0;
  int64_t EditFaults = 0, UndoFaults = 0;
  for (auto _ : State) {
    const int64_t F0 = Faults();
    const auto T0 = Clock::now();
    Edit();
    H.Paint();
    const double E = MsSince(T0);
    const int64_t F1 = Faults();
    const auto T1 = Clock::now();
    H.Edit->Undo();
    H.Paint();
    const double U = MsSince(T1);
    EditFaults += F1 - F0;
    UndoFaults += Faults() - F1;
    State.SetIterationTime((E + U) / 1000);
    EditMs += E;
    UndoMs += U;
    ScanMs += ScanRest(H);
    if (H.Edit->CanUndo()) State.SkipWithError("not one undo step");
    H.Edit->ClearUndo();
  }
  if (H.Edit->GetAllText() != Before) State.SkipWithError("undo did not restore the text");
  const double N = double(State.iterations());
  State.counters["edit_ms"] = EditMs / N;
  State.counters["undo_ms"] = UndoMs / N;
  State.counters["scan_ms"] = ScanMs / N;
  State.counters["edit_faults"] = double(EditFaults) / N;
  State.counters["undo_faults"] = double(UndoFaults) / N;
}

// Arguments: megabytes, highlighter (1) or none (0).
void BM_DeleteAllUndo(benchmark::State& State) {
  THost H(State.range(1) != 0);
  Load(H, State.range(0));
  EditAndUndo(State, H, [&] {
    H.Edit->SelectAll();
    H.Edit->SetSelText("");
  });
}
BENCHMARK(BM_DeleteAllUndo)
    ->ArgsProduct({{1, 10, 40, 100}, {1, 0}})
    ->ArgNames({"MB", "highlighter"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_PasteAllUndo(benchmark::State& State) {
  THost H(State.range(1) != 0);
  const std::string Text = GeneratedHtml(size_t(State.range(0)) * 1000000);
  H.Edit->ClearUndo();
  H.Paint();
  EditAndUndo(State, H, [&] { H.Edit->SetSelText(Text); });
}
BENCHMARK(BM_PasteAllUndo)
    ->ArgsProduct({{1, 10, 100}, {1, 0}})
    ->ArgNames({"MB", "highlighter"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Replace-all of "wp-content" and its undo, timed apart; the time of the pair is the
// iteration's. Arguments: megabytes, highlighter (1) or none (0).
void BM_ReplaceAllUndo(benchmark::State& State) {
  THost H(State.range(1) != 0);
  TKlvEditSearch Engine(nullptr);
  H.Edit->SetSearchEngine(&Engine);
  H.Edit->GetLines()->SetText(GeneratedHtml(size_t(State.range(0)) * 1000000));
  H.Edit->ClearUndo();
  H.Paint();
  H.Edit->FinishScan();
  const size_t Size = size_t(H.Edit->GetLines()->GetSaveSize());
  double Replace = 0, Undo = 0, Scan = 0;
  int32_t Matches = 0;
  for (auto _ : State) {
    const auto T0 = Clock::now();
    Matches = H.Edit->SearchReplace("wp-content", "static-files",
                                    TKlvSearchOptions{ssoReplaceAll, ssoEntireScope, ssoMatchCase});
    H.Paint();
    const double R = MsSince(T0);
    const auto T1 = Clock::now();
    H.Edit->Undo();
    H.Paint();
    const double U = MsSince(T1);
    State.SetIterationTime((R + U) / 1000);
    Replace += R;
    Undo += U;
    Scan += ScanRest(H);
    if (H.Edit->CanUndo() || !H.Edit->CanRedo()) State.SkipWithError("not one undo step");
    H.Edit->ClearUndo();
  }
  if (size_t(H.Edit->GetLines()->GetSaveSize()) != Size) State.SkipWithError("undo did not restore the size");
  const double N = double(State.iterations());
  State.counters["replace_ms"] = Replace / N;
  State.counters["undo_ms"] = Undo / N;
  State.counters["undo_over_replace"] = Replace > 0 ? Undo / Replace : 0;
  State.counters["scan_ms"] = Scan / N;
  State.counters["matches"] = Matches;
}
BENCHMARK(BM_ReplaceAllUndo)
    ->ArgsProduct({{1, 10, 100}, {1, 0}})
    ->ArgNames({"MB", "highlighter"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return klv::bench::HeadlessBenchmarkMain(argc, argv); }
