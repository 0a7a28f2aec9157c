// The host form opening many documents on the headless backend: N small files of the
// languages the host colours (HTML, CSS, JavaScript, PHP, plain text) opened as the command
// line does (OpenDocuments), then the form shown; the same opened one call at a time; and,
// apart, closing them all with the form. Opening must grow about linearly with N.
//
// Its last line: open_1000_s=A open_2000_s=B ratio=R (R = B / A, measured in this run).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "testhost/demo_form.h"
#include "classlib/Forms.h"
#include "platform/TestSupport.h"
#include "bench/headless_bench.h"

namespace {

using Clock = std::chrono::steady_clock;
using klv::app::TfmDemo;

// A scratch folder with Count small documents (about 2 KB each), made once per count.
class TDocumentFolder {
 public:
  explicit TDocumentFolder(int Count) : FDir("bench-open") {
    static const char* const Ext[] = {".html", ".css", ".js", ".php", ".txt"};
    for (int I = 0; I < Count; ++I) {
      const std::string Name = FDir.Path() + "/doc" + std::to_string(I) + Ext[I % 5];
      std::ofstream Out(Name, std::ios::binary);
      for (int L = 0; L < 40; ++L) Out << "<p class=\"c" << L << "\">line " << L << " of document " << I << "</p>\n";
      FNames.push_back(Name);
    }
  }
  const std::vector<std::string>& Names() const { return FNames; }

 private:
  klv::testing::TempFolder FDir;
  std::vector<std::string> FNames;
};

// Opens every file in a new host form, all at once or one call at a time, and shows it;
// returns the form.
TfmDemo* OpenAll(const TDocumentFolder& Docs, bool OneByOne = false) {
  auto* Form = new TfmDemo(nullptr);
  if (OneByOne)
    for (const std::string& N : Docs.Names()) Form->OpenDocument(N);
  else
    Form->OpenDocuments(Docs.Names());
  Form->Show();
  Application->ProcessMessages();
  return Form;
}

void BM_OpenFiles(benchmark::State& State) {
  const TDocumentFolder Docs(int(State.range(0)));
  for (auto _ : State) {
    TfmDemo* Form = OpenAll(Docs);
    State.PauseTiming();
    if (Form->DocumentCount() != int32_t(Docs.Names().size())) State.SkipWithError("a document did not open");
    TObject::Free(Form);
    State.ResumeTiming();
  }
  State.SetComplexityN(State.range(0));
}
BENCHMARK(BM_OpenFiles)->Arg(300)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Each file through its own OpenDocument call, laid out and activated at once (as files
// opened one at a time by the user are).
void BM_OpenFilesOneByOne(benchmark::State& State) {
  const TDocumentFolder Docs(int(State.range(0)));
  for (auto _ : State) {
    TfmDemo* Form = OpenAll(Docs, true);
    State.PauseTiming();
    TObject::Free(Form);
    State.ResumeTiming();
  }
}
BENCHMARK(BM_OpenFilesOneByOne)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CloseAllWithForm(benchmark::State& State) {
  const TDocumentFolder Docs(int(State.range(0)));
  for (auto _ : State) {
    State.PauseTiming();
    TfmDemo* Form = OpenAll(Docs);
    State.ResumeTiming();
    TObject::Free(Form);
  }
}
BENCHMARK(BM_CloseAllWithForm)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

double OpenSeconds(int Count) {
  const TDocumentFolder Docs(Count);
  const auto T0 = Clock::now();
  TfmDemo* Form = OpenAll(Docs);
  const double S = std::chrono::duration<double>(Clock::now() - T0).count();
  TObject::Free(Form);
  return S;
}

}  // namespace

int main(int argc, char** argv) {
  klv::bench::StartHeadless();
  if (!klv::bench::RunBenchmarks(argc, argv)) return 1;
  // The two sizes side by side in one run, for the ratio.
  const double A = OpenSeconds(1000), B = OpenSeconds(2000);
  std::printf("open_1000_s=%.3f open_2000_s=%.3f ratio=%.2f\n", A, B, B / A);
  return 0;
}
