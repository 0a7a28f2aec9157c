// Opening a big document in the main window beside the line buffer's own load of the same
// file: a generated HTML file of 100 MB, opened as "&Открыть файл..." opens it (a document
// window, its highlighter, the open-documents list, shown and its messages handled), and
// loaded into a bare line buffer. The peak memory of the open is how far the resident size
// rose above its level before the open (the peak is reset first).
//
// Beside both, the same load into a document window's edit control alone, which shows
// what the edit control adds to the bare buffer and what opening adds to the edit control.
//
// Its last line: load_s=A edit_load_s=E open_s=B ratio=R edit_ratio=Q size_mb=S peak_mb=P
// mem_ratio=M (R = B / A, Q = B / E, M = P / S; the best of five, alternating, in this run).
// KLV_BENCH_MB sets the size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "bench/headless_bench.h"
#include "bench/proc_memory.h"
#include "editor/KlvEditTextBuffer.h"
#include "platform/TestSupport.h"

namespace {

using klv::bench::ResetPeak;
using klv::bench::StatusKb;

using Clock = std::chrono::steady_clock;

// The file, made once: lines of HTML of a few dozen bytes.
class TBigFile {
 public:
  TBigFile() : FDir("bench-open-big") {
    const char* Mb = std::getenv("KLV_BENCH_MB");
    const int64_t Want = int64_t(Mb ? std::atoi(Mb) : 100) << 20;
    FName = FDir.Path() + "/big.html";
    std::ofstream Out(FName, std::ios::binary);
    std::string Block;
    for (int I = 0; I < 1000; ++I)
      Block += "<tr><td class=\"c" + std::to_string(I % 7) + "\">cell " + std::to_string(I) +
               "</td><td>&nbsp;</td></tr>\r\n";
    for (FSize = 0; FSize < Want; FSize += int64_t(Block.size())) Out << Block;
  }
  const std::string& Name() const { return FName; }
  int64_t Size() const { return FSize; }

 private:
  klv::testing::TempFolder FDir;
  std::string FName;
  int64_t FSize = 0;
};

const TBigFile& Big() {
  static TBigFile F;
  return F;
}

TfmKLVMain* NewMain() {
  auto* M = new TfmKLVMain(nullptr);
  Application->SetMainForm(M);
  M->Show();
  Application->ProcessMessages();
  // The first showing's new document is closed, so the big file stands alone.
  while (M->EditorCount() > 0) M->Editors(0)->Close();
  Application->ProcessMessages();
  return M;
}

void FreeMain(TfmKLVMain* M) {
  TObject::Free(M);
  fmKLVMain = nullptr;
  Application->SetMainForm(nullptr);
}

double LoadSeconds() {
  TKlvEditStringList Lines;
  Lines.SetAppendFinalBreak(false);
  const auto T0 = Clock::now();
  Lines.LoadFromFile(Big().Name());
  return std::chrono::duration<double>(Clock::now() - T0).count();
}

// The same file loaded into a document window's edit control alone (no main window).
double EditLoadSeconds(TfmKLVMain* M) {
  auto* E = new TfmEditor(M);
  const auto T0 = Clock::now();
  E->seEditor->GetLines()->LoadFromFile(Big().Name());
  const double S = std::chrono::duration<double>(Clock::now() - T0).count();
  TObject::Free(E);
  return S;
}

// Seconds to a usable window; PeakKb the rise of the resident size meanwhile.
double OpenSeconds(TfmKLVMain* M, long& PeakKb) {
  ResetPeak();
  const long Before = StatusKb("VmRSS:");
  const auto T0 = Clock::now();
  TfmEditor* E = M->OpenDocument(false, Big().Name(), 0, true, "");
  Application->ProcessMessages();
  const double S = std::chrono::duration<double>(Clock::now() - T0).count();
  PeakKb = StatusKb("VmHWM:") - Before;
  if (E) {
    E->Close();
    Application->ProcessMessages();
  }
  return S;
}

void BM_LineBufferLoad(benchmark::State& State) {
  Big();
  for (auto _ : State) benchmark::DoNotOptimize(LoadSeconds());
  State.SetBytesProcessed(State.iterations() * Big().Size());
}
BENCHMARK(BM_LineBufferLoad)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_OpenDocument(benchmark::State& State) {
  Big();
  TfmKLVMain* M = NewMain();
  long Peak = 0;
  for (auto _ : State) benchmark::DoNotOptimize(OpenSeconds(M, Peak));
  State.counters["peak_MB"] = double(Peak) / 1024;
  State.SetBytesProcessed(State.iterations() * Big().Size());
  FreeMain(M);
}
BENCHMARK(BM_OpenDocument)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  klv::bench::StartHeadless();
  if (!klv::bench::RunBenchmarks(argc, argv)) return 1;
  // Side by side, alternating, the best of three of each.
  TfmKLVMain* M = NewMain();
  double Load = 1e9, Open = 1e9, EditLoad = 1e9;
  long Peak = 0;
  for (int I = 0; I < 5; ++I) {
    Load = std::min(Load, LoadSeconds());
    EditLoad = std::min(EditLoad, EditLoadSeconds(M));
    long P = 0;
    Open = std::min(Open, OpenSeconds(M, P));
    Peak = std::max(Peak, P);
  }
  FreeMain(M);
  const double SizeMb = double(Big().Size()) / (1 << 20), PeakMb = double(Peak) / 1024;
  std::printf(
      "load_s=%.3f edit_load_s=%.3f open_s=%.3f ratio=%.2f edit_ratio=%.2f size_mb=%.0f peak_mb=%.0f "
      "mem_ratio=%.2f\n",
      Load, EditLoad, Open, Open / Load, Open / EditLoad, SizeMb, PeakMb, PeakMb / SizeMb);
  return 0;
}
