// The extra bar items at scale: filling the font-name combo with the installed families;
// shortening a 4,000-character path beside a 400-character one for the recent-files list;
// opening a File menu whose recent list holds ten 500-character names beside one of ten
// short names.
//
// Google Benchmark runs first; the last line is
//   fill_ms=F families=N shorten_ratio=S menu_ratio=M
// before it fill_first_ms=C, the first fill of the run (fonts not yet asked for).
// (medians of repeated runs side by side; goals: S at most 10, M within 2).
// bench/compare_bars_extra.sh sets the fills beside `fc-list : family` in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bars/kdBar.h"
#include "bars/kdBarExtCombos.h"
#include "bars/kdBarExtItems_Recent.h"
#include "bars/kdBarMenuEffects.h"
#include "bars/kdBarMenuWindow.h"
#include "bench/bar_menu_bench.h"
#include "bench/bench_timing.h"
#include "classlib/Forms.h"
#include "platform/user_testing.h"

namespace {

namespace pt = klv::platform::test;
using klv::bench::Median;
using klv::bench::MedianMs;

struct TFree {
  void operator()(TObject* O) const { TObject::Free(O); }
};

// A path of about Length characters: folders of ten letters, then a file name.
std::string LongPath(size_t Length) {
  std::string P;
  for (int I = 0; P.size() + 11 < Length; ++I) P += "/folder" + std::to_string(100 + I % 900);
  return P + "/file.html";
}

struct Host {
  std::unique_ptr<TForm, TFree> Form;
  TkdBarManager* Manager = nullptr;
  Host() : Form(new TForm(nullptr)) {
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 400, 300);
    Form->Show();
    Manager = new TkdBarManager(Form.get());
    Manager->SetMenusShowRecentItemsFirst(false);
  }
};

// A File menu: a few commands, the recent list with ten names, Exit.
struct FileMenu {
  Host H;
  std::unique_ptr<TkdBarItemLinks> Links;
  TkdBarMRUListItem* Recent = nullptr;
  TkdBarSubMenuControl* Menu = nullptr;
  explicit FileMenu(size_t NameLength) {
    Links = std::make_unique<TkdBarItemLinks>(H.Manager, H.Form.get());
    for (const char* C : {"&New", "&Open...", "&Save", "Save &As..."}) {
      auto* B = new TkdBarButton(H.Form.get());
      B->SetCaption(C);
      Links->Add()->SetItem(B);
    }
    Recent = new TkdBarMRUListItem(H.Form.get());
    Recent->SetMaxItemCount(10);
    for (int I = 0; I < 10; ++I)
      Recent->Items()->Add(NameLength > 40 ? LongPath(NameLength) + std::to_string(I) : "/w/f" + std::to_string(I));
    TkdBarItemLink* L = Links->Add();
    L->SetItem(Recent);
    L->SetBeginGroup(true);
    auto* Exit = new TkdBarButton(H.Form.get());
    Exit->SetCaption("E&xit");
    L = Links->Add();
    L->SetItem(Exit);
    L->SetBeginGroup(true);
    pt::PumpMessages();
  }
  ~FileMenu() {
    Close();
    Links.reset();
  }
  void Open() { Menu = klv::bench::OpenBenchMenu(Links.get()); }
  void Close() { klv::bench::CloseBenchMenu(Menu); }
};

void BM_FillFontList(benchmark::State& State) {
  Host H;
  auto* Combo = new TkdBarFontNameCombo(H.Form.get());
  for (auto _ : State) Combo->FillFontList();
  State.counters["families"] = double(Combo->Items()->GetCount());
}
BENCHMARK(BM_FillFontList)->Unit(benchmark::kMillisecond);

void BM_ShortenPath(benchmark::State& State) {
  Host H;
  auto* Recent = new TkdBarMRUListItem(H.Form.get());
  const std::string Path = LongPath(size_t(State.range(0)));
  for (auto _ : State) {
    std::string Shown;
    Recent->GetDisplayText(Path, Shown);
    benchmark::DoNotOptimize(Shown);
  }
}
BENCHMARK(BM_ShortenPath)->Arg(400)->Arg(4000)->Unit(benchmark::kMicrosecond);

void BM_OpenFileMenu(benchmark::State& State) {
  FileMenu M(size_t(State.range(0)));
  for (auto _ : State) {
    M.Open();
    State.PauseTiming();
    M.Close();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_OpenFileMenu)->Arg(10)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int Argc, char** Argv) {
  Application->Initialize();
  // The first fill of the run, before anything has asked for the fonts: what a program
  // start pays (the peer tool pays its own start too).
  double FirstFill = 0;
  {
    Host H;
    FirstFill = MedianMs(1, [&] { new TkdBarFontNameCombo(H.Form.get()); });
  }
  benchmark::Initialize(&Argc, Argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  double Fill = 0, Short = 0, Long = 0, MenuShort = 0, MenuLong = 0;
  int Families = 0;
  {
    Host H;
    auto* Combo = new TkdBarFontNameCombo(H.Form.get());
    Fill = MedianMs(15, [&] { Combo->FillFontList(); });
    Families = int(Combo->Items()->GetCount());
    auto* Recent = new TkdBarMRUListItem(H.Form.get());
    const std::string P400 = LongPath(400), P4000 = LongPath(4000);
    std::string Shown;
    // Side by side, alternating, so both see the same machine.
    std::vector<double> A, B;
    for (int I = 0; I < 15; ++I) {
      A.push_back(MedianMs(5, [&] { Recent->GetDisplayText(P400, Shown); }));
      B.push_back(MedianMs(5, [&] { Recent->GetDisplayText(P4000, Shown); }));
    }
    Short = Median(A);
    Long = Median(B);
  }
  {
    FileMenu Small(10), Large(500);
    std::vector<double> A, B;
    for (int I = 0; I < 15; ++I) {
      A.push_back(MedianMs(1, [&] { Small.Open(); }));
      Small.Close();
      B.push_back(MedianMs(1, [&] { Large.Open(); }));
      Large.Close();
    }
    MenuShort = Median(A);
    MenuLong = Median(B);
  }
  std::printf("shorten_400_us=%.2f shorten_4000_us=%.2f menu_short_ms=%.4f menu_long_ms=%.4f\n", Short * 1000,
              Long * 1000, MenuShort, MenuLong);
  std::printf("fill_first_ms=%.3f\n", FirstFill);
  std::printf("fill_ms=%.3f families=%d shorten_ratio=%.2f menu_ratio=%.2f\n", Fill, Families, Long / Short,
              MenuLong / MenuShort);
  return 0;
}
