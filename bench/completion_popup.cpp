// The completion list with 5,000 formatted two-column items (a bold kind, then the
// name): from ActivateFor to the painted popup (the application's OnExecute fills the
// lists each time, as the program does), then one typed character, filtered and painted
// again. Runs on the headless backend unless KLV_BACKEND says otherwise.
//
// Google Benchmark runs first; then the median and 99th percentile of each step are
// printed, and the last line is popup_open_ms=A filter_ms=B (medians; goals: open at most
// 16 ms, a character at most 4 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "editor/KlvCompletionProposal.h"
#include "platform/win32.h"

namespace {

struct TFree {
  void operator()(TObject* O) const { TObject::Free(O); }
};

constexpr int kItems = 5000;

// A host form with an edit control and a proposal whose OnExecute fills 5,000 items.
struct Host {
  std::unique_ptr<TForm, TFree> Form;
  TKlvEdit* Edit = nullptr;
  TKlvCompletionProposal* Proposal = nullptr;
  TStringList Display, Insert;

  Host() : Form(new TForm(nullptr)) {
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 800, 600);
    Edit = new TKlvEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(0, 0, 800, 600);
    Proposal = new TKlvCompletionProposal(Form.get());
    Proposal->SetOptions(Proposal->GetOptions() + scoUsePrettyText + scoUseInsertList);
    Proposal->GetColumns()->AddColumn()->SetDefaultFontStyle({fsBold});
    Proposal->GetColumns()->AddColumn();
    Proposal->SetEditor(Edit);
    static const char* Kinds[] = {"function", "var", "property", "method", "const"};
    static const char* Stems[] = {"alpha",  "beta",  "gamma", "delta", "epsilon", "zeta",   "theta",  "kappa",
                                  "lambda", "sigma", "omega", "item",  "index",   "insert", "iterate"};
    for (int I = 0; I < kItems; ++I) {
      const std::string Name = std::string(Stems[I % 15]) + "_" + std::to_string(I);
      Display.Add("\\style{+B}" + std::string(Kinds[I % 5]) + "\\style{-B}\\column{}" + Name);
      Insert.Add(Name);
    }
    Proposal->OnExecute = [this](KlvCompletionType, TObject*, std::string&, int32_t&, int32_t&, bool&) {
      Proposal->GetItemList()->Assign(&Display);
      Proposal->GetInsertList()->Assign(&Insert);
    };
    Form->Show();
    Edit->SetFocus();
    Application->ProcessMessages();
  }
  HWND Popup() { return Proposal->GetForm()->GetHandle(); }
  // ActivateFor and the first paint of the list.
  void Open() {
    Edit->GetLines()->SetText("");
    Edit->SetCaretXY(BufferCoord(1, 1));
    Proposal->ActivateFor(Edit);
    UpdateWindow(Popup());
  }
  void Close() {
    Proposal->HidePopup();
    Application->ProcessMessages();
  }
  // One character typed into the open list, filtered and painted.
  void TypeChar(char C) {
    SendMessage(Popup(), WM_CHAR, WPARAM(uint8_t(C)), 1);
    UpdateWindow(Popup());
  }
};

Host& TheHost() {
  static Host* H = new Host();
  return *H;
}

const char kTyped[] = "item_12";

void BM_OpenList(benchmark::State& State) {
  Host& H = TheHost();
  for (auto _ : State) {
    H.Open();
    State.PauseTiming();
    H.Close();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_OpenList)->Unit(benchmark::kMillisecond);

void BM_TypeAndFilter(benchmark::State& State) {
  Host& H = TheHost();
  size_t N = 0;
  H.Open();
  for (auto _ : State) {
    H.TypeChar(kTyped[N++]);
    if (N == sizeof(kTyped) - 1) {
      State.PauseTiming();
      H.Close();
      H.Open();
      N = 0;
      State.ResumeTiming();
    }
  }
  H.Close();
}
BENCHMARK(BM_TypeAndFilter)->Unit(benchmark::kMillisecond);

double Ms(std::chrono::steady_clock::time_point T0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count();
}

struct Stats {
  double Median, P99;
};
Stats Summary(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return {V[V.size() / 2], V[std::min(V.size() - 1, V.size() * 99 / 100)]};
}

}  // namespace

int main(int Argc, char** Argv) {
  setenv("KLV_BACKEND", "headless", 0);
  Application->Initialize();
  benchmark::Initialize(&Argc, Argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  Host& H = TheHost();
  std::vector<double> Opens, Chars;
  for (int Run = 0; Run < 101; ++Run) {
    auto T0 = std::chrono::steady_clock::now();
    H.Open();
    Opens.push_back(Ms(T0));
    for (const char* C = kTyped; *C; ++C) {
      T0 = std::chrono::steady_clock::now();
      H.TypeChar(*C);
      Chars.push_back(Ms(T0));
    }
    H.Close();
  }
  const Stats O = Summary(Opens), F = Summary(Chars);
  std::printf("items=%d open_median_ms=%.3f open_p99_ms=%.3f\n", kItems, O.Median, O.P99);
  std::printf("items=%d char_median_ms=%.3f char_p99_ms=%.3f\n", kItems, F.Median, F.P99);
  std::printf("popup_open_ms=%.3f filter_ms=%.3f\n", O.Median, F.Median);
  return 0;
}
