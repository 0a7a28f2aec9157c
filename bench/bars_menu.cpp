// Menus at scale: opening a menu of 200 entries (window made, placed and painted) beside
// one of 20; a hover step (the mouse to the next entry and the paint that follows) in the
// 200-entry menu beside the 20-entry one; the GDI objects a full paint leaves behind.
//
// Google Benchmark runs first; the last line is
//   open_200_ms=O hover_ratio=H gdi_left=G
// (medians of repeated runs side by side; goals: O under 10, H within 1.2, G 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bars/kdBar.h"
#include "bench/bar_menu_bench.h"
#include "bench/bench_timing.h"
#include "bars/kdBarMenuEffects.h"
#include "bars/kdBarMenuWindow.h"
#include "classlib/Forms.h"
#include "platform/user_testing.h"

namespace {

namespace pt = klv::platform::test;
using klv::bench::Median;
using klv::bench::MedianMs;

struct TFree {
  void operator()(TObject* O) const { TObject::Free(O); }
};

struct MenuHost {
  std::unique_ptr<TForm, TFree> Form;
  TkdBarManager* Manager = nullptr;
  std::unique_ptr<TkdBarItemLinks> Links;
  TkdBarSubMenuControl* Menu = nullptr;
  int Next = 0;
  explicit MenuHost(int Entries) : Form(new TForm(nullptr)) {
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 400, 300);
    Form->Show();
    Manager = new TkdBarManager(Form.get());
    Manager->SetMenusShowRecentItemsFirst(false);
    Links = std::make_unique<TkdBarItemLinks>(Manager, Form.get());
    for (int I = 0; I < Entries; ++I) {
      auto* B = new TkdBarButton(Form.get());
      B->SetCaption("Entry number " + std::to_string(I));
      TkdBarItemLink* L = Links->Add();
      L->SetItem(B);
      if (I % 10 == 0) L->SetBeginGroup(true);
    }
    pt::PumpMessages();
  }
  ~MenuHost() {
    Close();
    Links.reset();
  }
  void Open() { Menu = klv::bench::OpenBenchMenu(Links.get()); }
  void Close() { klv::bench::CloseBenchMenu(Menu); }
  void Hover() {
    // Up and down over the first entries, as a user runs along a menu.
    const RECT& R = Links->GetItem(Next)->ItemRect;
    Next = (Next + 1) % 10;
    SendMessage(Menu->GetHandle(), WM_MOUSEMOVE, 0, MAKELPARAM((R.left + R.right) / 2, (R.top + R.bottom) / 2));
    UpdateWindow(Menu->GetHandle());
  }
};

void BM_OpenMenu(benchmark::State& State) {
  MenuHost H(int(State.range(0)));
  for (auto _ : State) {
    H.Open();
    State.PauseTiming();
    H.Close();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_OpenMenu)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_HoverStep(benchmark::State& State) {
  MenuHost H(int(State.range(0)));
  H.Open();
  for (auto _ : State) H.Hover();
}
BENCHMARK(BM_HoverStep)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int Argc, char** Argv) {
  Application->Initialize();
  benchmark::Initialize(&Argc, Argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  double Open20 = 0, Open200 = 0, Hover20 = 0, Hover200 = 0;
  int GdiLeft = 0;
  {
    MenuHost Small(20), Large(200);
    // Side by side, alternating, so both see the same machine.
    std::vector<double> A, B;
    for (int I = 0; I < 15; ++I) {
      A.push_back(MedianMs(1, [&] { Small.Open(); }));
      Small.Close();
      B.push_back(MedianMs(1, [&] { Large.Open(); }));
      Large.Close();
    }
    Open20 = Median(A);
    Open200 = Median(B);
    // One open menu at a time (the open chain takes the mouse), alternating.
    std::vector<double> C, D;
    for (int I = 0; I < 15; ++I) {
      Small.Open();
      C.push_back(MedianMs(21, [&] { Small.Hover(); }));
      Small.Close();
      Large.Open();
      D.push_back(MedianMs(21, [&] { Large.Hover(); }));
      Large.Close();
    }
    Hover20 = Median(C);
    Hover200 = Median(D);
    Large.Open();
    // A full paint of the large menu, twice: the second leaves what the first left.
    RedrawWindow(Large.Menu->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const int Before = pt::LiveGdiObjectCount();
    for (int I = 0; I < 5; ++I) RedrawWindow(Large.Menu->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    GdiLeft = pt::LiveGdiObjectCount() - Before;
  }
  std::printf("open_20_ms=%.4f open_200_ms=%.4f hover_20_ms=%.4f hover_200_ms=%.4f\n", Open20, Open200, Hover20,
              Hover200);
  std::printf("open_200_ms=%.3f hover_ratio=%.2f gdi_left=%d\n", Open200, Hover200 / Hover20, GdiLeft);
  return 0;
}
