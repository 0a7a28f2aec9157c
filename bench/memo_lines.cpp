// Every line of a 1 MB memo read through Lines (the window's line index, length and text
// range for each line), beside splitting the same text at its line breaks in memory. Runs
// on the headless backend unless KLV_BACKEND says otherwise.
//
// Google Benchmark runs first; the last line is lines_ms=A split_ms=B ratio=A/B (medians
// of 15 rounds side by side; goal: ratio at most 2).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "dataeditors/kdEditor.h"

namespace {

struct TFree {
  void operator()(TObject* O) const { TObject::Free(O); }
};

// About 1 MB of lines from 0 to 120 characters, CR LF breaks.
std::string MakeText() {
  std::mt19937 Rng(7);
  std::string T;
  while (T.size() < 1000000) {
    const size_t N = Rng() % 121;
    for (size_t I = 0; I < N; ++I) T += static_cast<char>('a' + Rng() % 26);
    T += "\r\n";
  }
  return T;
}

struct Host {
  std::unique_ptr<TForm, TFree> Form;
  TkdMemo* Memo = nullptr;
  std::string Text = MakeText();
  Host() : Form(new TForm(nullptr)) {
    Form->SetBounds(0, 0, 400, 300);
    Memo = new TkdMemo(Form.get());
    Memo->SetParent(Form.get());
    Memo->HandleNeeded();
    Memo->GetLines()->SetTextStr(Text);
  }
};

Host& TheHost() {
  static Host H;
  return H;
}

size_t ReadLines() {
  TStrings* L = TheHost().Memo->GetLines();
  size_t Total = 0;
  const int32_t N = L->GetCount();
  for (int32_t I = 0; I < N; ++I) Total += L->Get(I).size();
  return Total;
}

size_t SplitLines() {
  const std::string& T = TheHost().Text;
  std::vector<std::string> Lines;
  size_t Total = 0;
  for (size_t P = 0; P < T.size();) {
    size_t E = T.find("\r\n", P);
    if (E == std::string::npos) E = T.size();
    Lines.emplace_back(T, P, E - P);
    Total += Lines.back().size();
    P = E + 2;
  }
  return Total;
}

void BM_MemoLines(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(ReadLines());
}
BENCHMARK(BM_MemoLines)->Unit(benchmark::kMillisecond);

void BM_SplitText(benchmark::State& State) {
  for (auto _ : State) benchmark::DoNotOptimize(SplitLines());
}
BENCHMARK(BM_SplitText)->Unit(benchmark::kMillisecond);

double Ms(size_t (*F)()) {
  const auto T0 = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(F());
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count();
}

}  // namespace

int main(int Argc, char** Argv) {
  setenv("KLV_BACKEND", "headless", 0);
  Application->Initialize();
  benchmark::Initialize(&Argc, Argv);
  benchmark::RunSpecifiedBenchmarks();
  if (ReadLines() != SplitLines()) {
    std::fprintf(stderr, "the memo's lines differ from the text's\n");
    return 1;
  }
  std::vector<double> A, B;
  for (int R = 0; R < 15; ++R) {
    A.push_back(Ms(&ReadLines));
    B.push_back(Ms(&SplitLines));
  }
  std::sort(A.begin(), A.end());
  std::sort(B.begin(), B.end());
  std::printf("lines_ms=%.2f split_ms=%.2f ratio=%.2f\n", A[7], B[7], A[7] / B[7]);
  return 0;
}
