// The completion popup's open handler (the seven context checks and the decision) and
// FillCompletion (the code explorer's lists, the context lists and the 2,559 items of the
// global list) with the caret near the end of a 10 KB and of a 1 MB PHP document, on the
// headless backend. The explorer holds the findings of the first 10 KB in both, so the
// figures differ by the document's size alone; then the same in a 4 and a 40 MB document
// whose explorer holds the findings of all of it (its names narrowed to the typed word),
// and the parameter hint's look for a function there.
#include <benchmark/benchmark.h>

#include <string>

#include "aids/AidsTestUtil.h"
#include "aids/CodeExplorerScan.h"
#include "aids/CodeExplorerTree.h"
#include "aids/CompletionContext.h"
#include "aids/CompletionLists.h"
#include "aids/ParamHints.h"
#include "bench/edit_bench_host.h"
#include "classlib/Strings.h"
#include "editor/KlvCompletionProposal.h"

namespace {

using namespace klv::aids;

std::string PhpDocument(size_t Bytes) {
  std::string T = "<?php\n";
  for (int I = 0; T.size() < Bytes; ++I) {
    const std::string N = std::to_string(I);
    T += "$var" + N + " = strlen($text" + N + ");\nfunction f" + N + "($a, $b) {\n  return $a + $b;\n}\n";
    T += "class C" + N + " { var $m" + N + "; }\n<table border=1><tr><td>text " + N + "</td></tr></table>\n";
  }
  T += "?>\n<p>{ style }</p>\n<table ";
  return T;
}

struct TSetup {
  TSetup() {
    aids_test::FillReferenceBase();
    CP = new TKlvCompletionProposal(nullptr);
    AddGlobalCompletionItems(CP);
    Lists.InitCompletion(CP, nullptr);
    TCodeExplorerScanner S;
    S.Scan(PhpDocument(10 * 1024), "doc");
    Explorer.Rebuild(S.Entries(), "doc", false);
  }
  TKlvCompletionProposal* CP;
  TCompletionLists Lists;
  TCodeExplorerModel Explorer;
};

TSetup& Setup() {
  static TSetup S;
  return S;
}

struct TDoc : klv::bench::THost {
  explicit TDoc(size_t Bytes) : THost(false) {
    Edit->GetLines()->SetText(PhpDocument(Bytes));
    const int32_t Last = Edit->GetLines()->GetCount();
    Edit->SetCaretXY(BufferCoord(int32_t(Edit->GetLines()->Get(Last - 1).size()) + 1, Last));
  }
};

void BM_OpenHandler(benchmark::State& State) {
  TSetup& S = Setup();
  TDoc Doc(size_t(State.range(0)) * 1024);
  TShiftState None;
  for (auto _ : State) {
    TEditContextSource Src(Doc.Edit);
    TCompletionContext Ctx = FindCompletionContext(Src, &S.Explorer);
    benchmark::DoNotOptimize(CompletionOpens(Ctx, 32, None));
    if (Ctx.Tag != "table") State.SkipWithError("no tag context at the caret");
  }
}
BENCHMARK(BM_OpenHandler)->Arg(10)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_FillCompletion(benchmark::State& State) {
  TSetup& S = Setup();
  TDoc Doc(size_t(State.range(0)) * 1024);
  TStringList Items, Inserts;
  for (auto _ : State) {
    TEditContextSource Src(Doc.Edit);
    TCompletionContext Ctx = FindCompletionContext(Src, &S.Explorer);
    FillCompletion(&Items, &Inserts, S.Lists, Ctx, &S.Explorer);
    benchmark::DoNotOptimize(Items.GetCount());
  }
  State.counters["items"] = double(Items.GetCount());
}
BENCHMARK(BM_FillCompletion)->Arg(10)->Arg(1024)->Unit(benchmark::kMicrosecond);

// The same in a big document whose explorer holds the findings of all of it (first Arg:
// MB): the popup opened at its end, on the window thread, with no word typed yet (second
// Arg 0: the first names in order fill the list) or a word few names begin with (1: every
// name is read).
void BM_FillCompletionBigOutline(benchmark::State& State) {
  TSetup& S = Setup();
  const std::string Text = PhpDocument(size_t(State.range(0)) << 20);
  TCodeExplorerModel Explorer;
  {
    TCodeExplorerScanner Scanner;
    Scanner.Scan(Text, "doc");
    Explorer.Rebuild(Scanner.Entries(), "doc", false);
  }
  klv::bench::THost Doc(false);
  Doc.Edit->GetLines()->SetText(Text);
  const int32_t Last = Doc.Edit->GetLines()->GetCount();
  Doc.Edit->SetCaretXY(BufferCoord(int32_t(Doc.Edit->GetLines()->Get(Last - 1).size()) + 1, Last));
  TStringList Items, Inserts;
  for (auto _ : State) {
    TEditContextSource Src(Doc.Edit);
    TCompletionContext Ctx = FindCompletionContext(Src, &Explorer);
    FillCompletion(&Items, &Inserts, S.Lists, Ctx, &Explorer, State.range(1) ? "$text9999" : "");
    benchmark::DoNotOptimize(Items.GetCount());
  }
  State.counters["items"] = double(Items.GetCount());
  State.counters["entries"] = double(Explorer.BuiltEntryCount());
}
BENCHMARK(BM_FillCompletionBigOutline)
    ->Args({4, 0})
    ->Args({4, 1})
    ->Args({40, 0})
    ->Args({40, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The parameter hint's look for a function of the same big document (Arg MB) among the
// explorer's, on the window thread: one it holds, and a name it does not (every function
// read, then the reference's tables).
void BM_ParamsHintBigOutline(benchmark::State& State) {
  const std::string Text = PhpDocument(size_t(State.range(0)) << 20);
  TCodeExplorerModel Explorer;
  {
    TCodeExplorerScanner Scanner;
    Scanner.Scan(Text, "doc");
    Explorer.Rebuild(Scanner.Entries(), "doc", false);
  }
  TStringList Items;
  const char* Name = State.range(1) ? "nosuchfunction" : "f99999";
  for (auto _ : State) benchmark::DoNotOptimize(BuildParamsHint(Name, &Items, &Explorer));
  if (!State.range(1) && Items.GetCount() != 1) State.SkipWithError("no hint for a function the document has");
}
BENCHMARK(BM_ParamsHintBigOutline)->Args({40, 0})->Args({40, 1})->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
