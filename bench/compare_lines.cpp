// Marking the equal lines of two documents beside reading the same two files into edit
// controls: two generated HTML files of 100,000 lines that share about half their lines
// (in another order, some repeated), open in document windows of the main window; and the
// same at 200,000 lines, to show the marking grows with the lines and no faster.
//
// Its last line: read_s=A mark_s=B ratio=R mark200k_s=C growth=G (R = B / A, which should
// stay within 2; G = C / B, within 2.3; the best of 25, taken in turn, in this run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "app/document/uEditor.h"
#include "app/main/MainWindowTestUtil.h"
#include "app/main/uKLVMain.h"
#include "bench/headless_bench.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace {

using Clock = std::chrono::steady_clock;

// Two files of Lines lines each: a common pool of lines, each file taking about half of
// its lines from the pool and the rest of its own, shuffled.
class TPair {
 public:
  explicit TPair(int Lines) : FDir("bench-compare-lines") {
    std::mt19937 Random{uint32_t(Lines)};
    auto Line = [&](const char* Kind, int N) {
      return "<tr><td class=\"" + std::string(Kind) + std::to_string(N % 13) + "\">" + Kind + " cell " +
             std::to_string(N) + "</td><td>&nbsp;</td></tr>";
    };
    for (int F = 0; F < 2; ++F) {
      std::vector<std::string> Text;
      Text.reserve(size_t(Lines));
      for (int I = 0; I < Lines; ++I)
        Text.push_back(Random() % 2 ? Line("shared", int(Random() % uint32_t(Lines / 2))) : Line(F ? "b" : "a", I));
      std::shuffle(Text.begin(), Text.end(), Random);
      FNames[F] = FDir.Path() + (F ? "/b.html" : "/a.html");
      std::ofstream Out(FNames[F], std::ios::binary);
      for (const std::string& L : Text) Out << L << "\r\n";
    }
  }
  const std::string& Name(int F) const { return FNames[F]; }

 private:
  klv::testing::TempFolder FDir;
  std::string FNames[2];
};

const TPair& Pair(int Lines) {
  static TPair P100(100000), P200(200000);
  return Lines == 100000 ? P100 : P200;
}

// A registry and program folder of the benchmark's own, for as long as a main window runs.
struct TSandbox {
  TSandbox() { SetProgramFolderForTests(Program.Path()); }
  ~TSandbox() { SetProgramFolderForTests(""); }
  klv::testing::PrivateRegistry Registry{"bench-compare-reg"};
  klv::testing::TempFolder Program{"bench-compare-program"};
};

// The main window as the program shows it, without documents.
TfmKLVMain* NewMain() {
  TfmKLVMain* M = klv::app::testutil::StartMainWindow();
  while (M->EditorCount() > 0) M->Editors(0)->Close();
  Application->ProcessMessages();
  return M;
}

void FreeMain(TfmKLVMain* M) {
  klv::app::testutil::StopMainWindow(M);
  fmKLVMain = nullptr;
}

// Both files read into edit controls of document windows.
double ReadSeconds(TfmKLVMain* M, int Lines) {
  const TPair& Files = Pair(Lines);  // made (the first time) before the clock starts
  auto* A = new TfmEditor(M);
  auto* B = new TfmEditor(M);
  const auto T0 = Clock::now();
  A->seEditor->GetLines()->LoadFromFile(Files.Name(0));
  B->seEditor->GetLines()->LoadFromFile(Files.Name(1));
  const double S = std::chrono::duration<double>(Clock::now() - T0).count();
  TObject::Free(A);
  TObject::Free(B);
  return S;
}

// The two files open as documents; the marks made anew each time.
class TOpenPair {
 public:
  TOpenPair(TfmKLVMain* M, int Lines) : FMain(M) {
    FKeys = M->OpenDocument(false, Pair(Lines).Name(0), 0, false, "")->GetDocumentName() + "\r" +
            M->OpenDocument(false, Pair(Lines).Name(1), 0, false, "")->GetDocumentName();
    Application->ProcessMessages();
  }
  ~TOpenPair() {
    while (FMain->EditorCount() > 0) FMain->Editors(0)->Close();
    Application->ProcessMessages();
  }
  double MarkSeconds() {
    FMain->ClearEqualLineMarks();
    const auto T0 = Clock::now();
    benchmark::DoNotOptimize(FMain->MarkEqualLines(FKeys));
    return std::chrono::duration<double>(Clock::now() - T0).count();
  }

 private:
  TfmKLVMain* FMain;
  std::string FKeys;
};

void BM_ReadIntoEditControls(benchmark::State& State) {
  TSandbox Sandbox;
  TfmKLVMain* M = NewMain();
  // Only the reading is timed, not making and freeing the windows around it.
  for (auto _ : State) State.SetIterationTime(ReadSeconds(M, int(State.range(0))));
  FreeMain(M);
}
BENCHMARK(BM_ReadIntoEditControls)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MarkEqualLines(benchmark::State& State) {
  TSandbox Sandbox;
  TfmKLVMain* M = NewMain();
  {
    TOpenPair Open(M, int(State.range(0)));
    // Only the marking is timed, not clearing the marks before it.
    for (auto _ : State) State.SetIterationTime(Open.MarkSeconds());
  }
  FreeMain(M);
}
BENCHMARK(BM_MarkEqualLines)->Arg(100000)->Arg(200000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  klv::bench::StartHeadless();
  // Nothing asks: a message box would wait for no one.
  klv::platform::test::SetMessageBoxAnswer([](const char*, const char*, UINT) { return IDOK; });
  SetProgramArguments({"kelvora"});
  if (!klv::bench::RunBenchmarks(argc, argv)) return 1;
  TSandbox Sandbox;
  TfmKLVMain* M = NewMain();
  double Read = 1e9, Mark = 1e9, Mark200 = 1e9;
  {
    // Both pairs open at once, the three measured in turn, so that a busy moment of the
    // machine falls on all of them alike.
    TOpenPair Open100(M, 100000), Open200(M, 200000);
    for (int I = 0; I < 25; ++I) {
      Read = std::min(Read, ReadSeconds(M, 100000));
      Mark = std::min(Mark, Open100.MarkSeconds());
      Mark200 = std::min(Mark200, Open200.MarkSeconds());
    }
  }
  FreeMain(M);
  std::printf("read_s=%.4f mark_s=%.4f ratio=%.2f mark200k_s=%.4f growth=%.2f\n", Read, Mark, Mark / Read, Mark200,
              Mark200 / Mark);
  return 0;
}
