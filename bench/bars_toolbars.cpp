// Toolbars at scale: realigning 8 toolbars of 40 buttons on 5 rows of the top dock after
// a 1-pixel change of the form's width; a WM_SIZING step of a floating toolbar of 300
// buttons beside one of 30 (sizing must not turn quadratic); a hover step (the mouse to
// the next button and the paint that follows) on a toolbar of 400 buttons beside one of
// 40, and the GDI objects a paint leaves behind.
//
// Google Benchmark runs first; the last line is
//   realign_ms=R sizing_ratio=S hover_ratio=H
// (medians of repeated runs; goals: R under 2, S at most 10 with the 300-button step under
// 8 ms, H within 1.2).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bars/kdBar.h"
#include "bench/bench_timing.h"
#include "classlib/Forms.h"
#include "platform/user_testing.h"

namespace {

namespace pt = klv::platform::test;
using klv::bench::MedianMs;

struct TFree {
  void operator()(TObject* O) const { TObject::Free(O); }
};

TkdBarButton* GlyphButton(TForm* Form, int I) {
  auto* B = new TkdBarButton(Form);
  B->SetCaption("b" + std::to_string(I));
  TBitmap G;
  G.SetSize(16, 16);
  G.GetCanvas()->GetBrush()->SetColor(TColor(0x0000C0 + (I % 7) * 0x1000));
  G.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
  B->SetGlyph(&G);
  return B;
}

struct Host {
  std::unique_ptr<TForm, TFree> Form;
  TkdBarManager* Manager = nullptr;
  Host(int Width, int Height) : Form(new TForm(nullptr)) {
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, Width, Height);
    Form->Show();
    Manager = new TkdBarManager(Form.get());
  }
  TkdBar* Toolbar(int Buttons, TkdBarDockingStyle Side, int Row = 0, bool NewRow = false) {
    TkdBar* B = Manager->Bars()->Add();
    B->SetCaption("Bar" + std::to_string(Manager->Bars()->GetCount()));
    for (int I = 0; I < Buttons; ++I) {
      TkdBarItemLink* L = B->ItemLinks()->Add();
      L->SetItem(GlyphButton(Form.get(), I));
      if (I % 8 == 0) L->SetBeginGroup(true);
    }
    B->SetRow(Row);
    B->OneOnRow = NewRow;
    B->SetFloatLeft(10);
    B->SetFloatTop(10);
    B->SetFloatClientWidth(Buttons * 23);
    B->SetDockingStyle(Side);
    B->SetVisible(true);
    pt::PumpMessages();
    return B;
  }
};

// 8 toolbars of 40 buttons on 5 rows; each step changes the form's width by one pixel.
struct RealignHost : Host {
  int Width = 1600;
  RealignHost() : Host(1600, 600) {
    const int Rows[] = {0, 0, 1, 1, 2, 2, 3, 4};
    for (int I = 0; I < 8; ++I) Toolbar(40, dsTop, Rows[I], I == 0 || Rows[I] != Rows[I - 1]);
  }
  void Step() {
    Width = Width == 1600 ? 1599 : 1600;
    Form->SetBounds(0, 0, Width, 600);
  }
};

struct SizingHost : Host {
  TkdBar* Bar = nullptr;
  HWND Window = nullptr;
  bool Narrow = false;
  explicit SizingHost(int Buttons) : Host(800, 600) {
    Bar = Toolbar(Buttons, dsNone);
    Window = Bar->GetControl()->GetHandle();
  }
  int Step() {
    RECT R{};
    GetWindowRect(Window, &R);
    Narrow = !Narrow;
    RECT Ask{R.left, R.top, R.left + (Narrow ? 200 : 320), R.bottom};
    SendMessage(Window, WM_SIZING, WMSZ_RIGHT, LPARAM(&Ask));
    return int(Ask.bottom - Ask.top);
  }
};

struct HoverHost : Host {
  TkdBar* Bar = nullptr;
  HWND Window = nullptr;
  int Next = 0;
  explicit HoverHost(int Buttons) : Host(10000, 600) {
    Bar = Toolbar(Buttons, dsTop);
    Window = Bar->GetControl()->GetHandle();
  }
  void Activate() {
    SetActiveWindow(Form->GetHandle());
    pt::PumpMessages();
  }
  void Step() {
    // Back and forth over the first buttons, as a user moves along a toolbar.
    const RECT& R = Bar->ItemLinks()->GetItem(Next)->ItemRect;
    Next = (Next + 1) % 10;
    SendMessage(Window, WM_MOUSEMOVE, 0, MAKELPARAM((R.left + R.right) / 2, (R.top + R.bottom) / 2));
    UpdateWindow(Window);
  }
};

void BM_Realign(benchmark::State& State) {
  RealignHost H;
  for (auto _ : State) H.Step();
}
BENCHMARK(BM_Realign)->Unit(benchmark::kMillisecond);

void BM_SizingStep(benchmark::State& State) {
  SizingHost H(int(State.range(0)));
  for (auto _ : State) benchmark::DoNotOptimize(H.Step());
}
BENCHMARK(BM_SizingStep)->Arg(30)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_HoverStep(benchmark::State& State) {
  HoverHost H(int(State.range(0)));
  for (auto _ : State) H.Step();
}
BENCHMARK(BM_HoverStep)->Arg(40)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int Argc, char** Argv) {
  Application->Initialize();
  benchmark::Initialize(&Argc, Argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  double Realign = 0, Sizing30 = 0, Sizing300 = 0, Hover40 = 0, Hover400 = 0;
  int Gdi40 = 0, Gdi400 = 0;
  {
    RealignHost H;
    Realign = MedianMs(41, [&] { H.Step(); });
  }
  {
    SizingHost Small(30), Large(300);
    // Side by side, alternating, so both see the same machine.
    std::vector<double> A, B;
    for (int I = 0; I < 15; ++I) {
      A.push_back(MedianMs(5, [&] { Small.Step(); }));
      B.push_back(MedianMs(5, [&] { Large.Step(); }));
    }
    std::sort(A.begin(), A.end());
    std::sort(B.begin(), B.end());
    Sizing30 = A[A.size() / 2];
    Sizing300 = B[B.size() / 2];
  }
  {
    HoverHost Small(40), Large(400);
    std::vector<double> A, B;
    for (int I = 0; I < 15; ++I) {
      Small.Activate();
      A.push_back(MedianMs(21, [&] { Small.Step(); }));
      Large.Activate();
      B.push_back(MedianMs(21, [&] { Large.Step(); }));
    }
    std::sort(A.begin(), A.end());
    std::sort(B.begin(), B.end());
    Hover40 = A[A.size() / 2];
    Hover400 = B[B.size() / 2];
    auto Leak = [](HoverHost& H) {
      H.Activate();
      H.Step();
      int Before = pt::LiveGdiObjectCount();
      RedrawWindow(H.Window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      return pt::LiveGdiObjectCount() - Before;
    };
    Gdi40 = Leak(Small);
    Gdi400 = Leak(Large);
  }
  std::printf(
      "sizing_30_ms=%.4f sizing_300_ms=%.4f hover_40_ms=%.4f hover_400_ms=%.4f gdi_left_40=%d gdi_left_400=%d\n",
      Sizing30, Sizing300, Hover40, Hover400, Gdi40, Gdi400);
  std::printf("realign_ms=%.3f sizing_ratio=%.2f hover_ratio=%.2f\n", Realign, Sizing300 / Sizing30,
              Hover400 / Hover40);
  return 0;
}
