// Painting through the command-bar painters, view by view as the bar windows do: a
// 30-view toolbar (glyph buttons, a split button, a combo, separators, the grip, the
// mark) and menus of 20 and 200 items, in each style. Heap allocations are counted
// (operator new) per view and paint: views without captions make none, captions make
// their short-lived copies; GDI objects left per paint are reported (0 expected).
//
// Google Benchmark runs first; the last line is
//   office11_vs_standard_toolbar=A menu_item_200_vs_20=B <Style>_allocs_per_view=C ...
//   menu_allocs_per_item=D gdi_left_per_paint=E
// (medians of repeated runs; goals: A at most 2, B at most 1.2, C 0; a menu item's
// allocations are its caption's copies; the XP row runs over the test theme, whose own
// drawing makes brushes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bars/BarPainterGallery.h"
#include "bars/kdBarPainters.h"
#include "lookandfeel/kdOffice11.h"
#include "lookandfeel/kdThemeManager.h"
#include "platform/user_testing.h"
#include "platform/uxtheme_fake.h"
#include "bench/counting_new.h"

// ---- Counting heap allocations ---------------------------------------------------------------

namespace {
std::atomic<uint64_t>& gNews = klv::bench::Allocations;
}  // namespace

namespace {

namespace pt = klv::platform::test;
using Painter = TkdBarItemControlPainterClass;

struct Style {
  const char* Name;
  Painter P;
};
const Style Styles[] = {{"Standard", TkdBarItemControlStandardPainter::Instance()},
                        {"Enhanced", TkdBarItemControlEnhancedPainter::Instance()},
                        {"Flat", TkdBarItemControlFlatPainter::Instance()},
                        {"Office11", TkdBarItemControlOffice11Painter::Instance()},
                        {"XP", TkdBarItemControlXPPainter::Instance()}};

// A 32-bit bitmap with a DC, the size of what is painted.
struct Surface {
  TBitmap Bitmap;
  HDC DC;
  Surface(int W, int H) {
    Bitmap.SetPixelFormat(pf32bit);
    Bitmap.SetSize(W, H);
    DC = Bitmap.GetCanvas()->GetHandle();
  }
};

HFONT MenuFont() {
  static HFONT F = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  return F;
}

// One paint of a docked toolbar of 30 views: 24 glyph buttons (one hot, one checked), a
// split button, a combo, 4 separators; its background, border with grip, and mark.
constexpr int kToolbarViews = 30;
// Heap allocations made while the views (not the bar's background, border and mark) drew.
long gViewNews = 0;
void PaintToolbar(Painter P, klv::bars::gallery::Scene& S, HDC DC) {
  TkdBarPaintWindow& W = S.Window;
  const RECT Client = W.ClientRect;
  P->DrawDockedBarBackground(W, DC, W.BkBrush, Client, Client);
  RECT Inner = Client;
  P->DrawDockedBarBorder(W, DC, W.BkBrush, Inner);
  SelectClipRgn(DC, nullptr);
  TkdBarPaintView& V = S.View;
  const long ViewsFrom = gNews.load(std::memory_order_relaxed);
  int X = Inner.left + P->GripAreaSize();
  const int Top = Inner.top, Bottom = Inner.bottom;
  for (int I = 0; I < 24; ++I) {
    if (I % 6 == 0 && I > 0) {
      const int Sep = P->SeparatorSize(W, false);
      P->DrawToolbarSeparator(W, DC, false, W.BkBrush, RECT{X, Top, X + Sep, Bottom});
      X += Sep;
    }
    TkdBarButtonState B;
    B.Hot = I == 3;
    B.Down = I == 7;
    V.ButtonStyle = bsDefault;
    P->DrawButtonWithGlyph(V, RECT{X, Top, X + 23, Bottom}, B, false, false);
    X += 23;
  }
  V.ButtonStyle = bsDropDown;
  P->DrawButtonWithGlyph(V, RECT{X, Top, X + 23, Bottom}, TkdBarButtonState(), false, false);
  int Arrow;
  HBRUSH Brush;
  P->GetDropButtonColors(V, Arrow, Brush);
  P->DrawButtonArrowPart(V, DC, RECT{X + 23, Top, X + 34, Bottom}, Brush, Arrow, false, false, false, false, true);
  X += 34;
  V.ButtonStyle = bsDefault;
  RECT Combo{X, Top + 1, X + 100, Bottom - 1};
  P->DrawEditFrame(V, DC, false, Combo);
  P->DrawComboDropButton(V, DC, Combo, false);
  gViewNews += gNews.load(std::memory_order_relaxed) - ViewsFrom;
  P->DrawToolbarMark(W, DC, W.BkBrush, 0, P->MarkRect(W));
}

// One paint of a menu of N items (every tenth after a separator): background, frame and
// each row with its caption.
void PaintMenu(Painter P, klv::bars::gallery::Scene& S, HDC DC, int Items) {
  TkdBarPaintWindow& W = S.Window;
  TkdBarPaintView& V = S.View;
  P->DrawMenuFrame(W, DC, W.ClientRect);
  int Y = 2;
  static const char* const Captions[] = {"&Open...", "&Save", "Save &As...", "&Close", "P&rint..."};
  for (int I = 0; I < Items; ++I) {
    if (I % 10 == 0 && I > 0) {
      Y += P->MenuSeparatorHeight();
      P->DrawMenuSeparator(W, V, true, RECT{2, Y, W.ClientRect.right - 2, Y + 20}, DC);
    }
    V.Caption = Captions[I % 5];
    P->DrawMenuButton(V, DC, false, true, I == 2, RECT{2, Y, W.ClientRect.right - 2, Y + 20});
    Y += 20;
  }
}

int MenuHeight(int Items) { return 4 + Items * 20 + (Items / 10) * 10; }

struct ToolbarFixture {
  Surface Canvas{900, 26};
  klv::bars::gallery::Scene S;
  explicit ToolbarFixture(Painter P) {
    S.Prepare(P, Canvas.DC, RECT{0, 0, 900, 26}, vlToolbar, 0);
    S.Window.ShowsQuickCustomizeMark = P->ShowsQuickCustomizeMark();
  }
};

struct MenuFixture {
  Surface Canvas;
  klv::bars::gallery::Scene S;
  MenuFixture(Painter P, int Items) : Canvas(220, MenuHeight(Items)) {
    S.Prepare(P, Canvas.DC, RECT{0, 0, 220, MenuHeight(Items)}, vlMenu, 0);
    SelectObject(Canvas.DC, MenuFont());
  }
};

void BM_Toolbar(benchmark::State& State, Painter P) {
  ToolbarFixture F(P);
  PaintToolbar(P, F.S, F.Canvas.DC);
  const int Gdi = pt::LiveGdiObjectCount();
  const long News = gNews.load(), ViewNews = gViewNews;
  for (auto _ : State) PaintToolbar(P, F.S, F.Canvas.DC);
  const double Paints = double(State.iterations());
  State.counters["allocs_per_view"] = double(gViewNews - ViewNews) / Paints / double(kToolbarViews);
  State.counters["allocs_bar_frame"] = double(gNews.load() - News - (gViewNews - ViewNews)) / Paints;
  State.counters["gdi_left"] = pt::LiveGdiObjectCount() - Gdi;
  State.counters["us_per_view"] = benchmark::Counter(double(State.iterations()) * kToolbarViews,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Menu(benchmark::State& State, Painter P) {
  const int Items = int(State.range(0));
  MenuFixture F(P, Items);
  PaintMenu(P, F.S, F.Canvas.DC, Items);
  const int Gdi = pt::LiveGdiObjectCount();
  const long News = gNews.load();
  for (auto _ : State) PaintMenu(P, F.S, F.Canvas.DC, Items);
  State.counters["allocs_per_item"] = double(gNews.load() - News) / double(State.iterations()) / double(Items);
  State.counters["gdi_left"] = pt::LiveGdiObjectCount() - Gdi;
  State.counters["per_item"] =
      benchmark::Counter(double(State.iterations()) * Items, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Register() {
  for (const Style& S : Styles) {
    benchmark::RegisterBenchmark((std::string("toolbar30/") + S.Name).c_str(), BM_Toolbar, S.P);
    benchmark::RegisterBenchmark((std::string("menu/") + S.Name).c_str(), BM_Menu, S.P)->Arg(20)->Arg(200);
  }
}

template <class F>
double MedianUs(int Runs, int Reps, F&& Step) {
  std::vector<double> T;
  for (int R = 0; R < Runs; ++R) {
    const auto A = std::chrono::steady_clock::now();
    for (int I = 0; I < Reps; ++I) Step();
    T.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - A).count() / Reps);
  }
  std::nth_element(T.begin(), T.begin() + T.size() / 2, T.end());
  return T[T.size() / 2];
}

}  // namespace

int main(int Argc, char** Argv) {
  // The XP painter over the test theme (at run time on Linux bmsXP draws with Enhanced).
  klv::platform::test::FakeTheme Theme;
  klv::lookandfeel::RestartThemeManager();
  AcquireOffice11Scheme();
  {
    // The gallery's glyph, fonts and brushes and the platform's one-time caches first.
    TBitmap Warm;
    klv::bars::gallery::DrawGallery(Warm);
  }
  if (Argc > 1 && std::string(Argv[1]) == "--allocations") {
    // Heap allocations of one call of each gallery operation, normal state, per painter.
    for (const Style& St : Styles) {
      TBitmap B;
      B.SetPixelFormat(pf32bit);
      B.SetSize(200, 60);
      HDC DC = B.GetCanvas()->GetHandle();
      SelectObject(DC, MenuFont());
      for (const auto& E : klv::bars::gallery::Elements()) {
        klv::bars::gallery::Scene S;
        const RECT R{4, 4, 4 + E.Width, 4 + E.Height};
        S.Prepare(St.P, DC, R, E.Layout, 0);
        E.Draw(St.P, S, DC, R, 0);
        S.Prepare(St.P, DC, R, E.Layout, 0);
        const long Before = gNews.load();
        E.Draw(St.P, S, DC, R, 0);
        std::printf("%-9s %-24s %ld\n", St.Name, E.Name, long(gNews.load() - Before));
      }
    }
    return 0;
  }
  Register();
  benchmark::Initialize(&Argc, Argv);
  benchmark::RunSpecifiedBenchmarks();

  // The ratios, side by side in one run.
  const Painter Std = TkdBarItemControlStandardPainter::Instance();
  const Painter O11 = TkdBarItemControlOffice11Painter::Instance();
  ToolbarFixture TS(Std), TO(O11);
  double A = 0, B = 0;
  {
    std::vector<double> Ratios;
    for (int K = 0; K < 5; ++K) {
      const double S = MedianUs(9, 50, [&] { PaintToolbar(Std, TS.S, TS.Canvas.DC); });
      const double O = MedianUs(9, 50, [&] { PaintToolbar(O11, TO.S, TO.Canvas.DC); });
      Ratios.push_back(O / S);
    }
    std::sort(Ratios.begin(), Ratios.end());
    A = Ratios[Ratios.size() / 2];
  }
  {
    std::vector<double> Ratios;
    MenuFixture Small(O11, 20), Large(O11, 200);
    for (int K = 0; K < 5; ++K) {
      const double S = MedianUs(9, 20, [&] { PaintMenu(O11, Small.S, Small.Canvas.DC, 20); }) / 20;
      const double L = MedianUs(9, 2, [&] { PaintMenu(O11, Large.S, Large.Canvas.DC, 200); }) / 200;
      Ratios.push_back(L / S);
    }
    std::sort(Ratios.begin(), Ratios.end());
    B = Ratios[Ratios.size() / 2];
  }
  std::string ViewAllocs;
  for (const Style& St : Styles) {
    ToolbarFixture T(St.P);
    const long Before = gViewNews;
    PaintToolbar(St.P, T.S, T.Canvas.DC);
    char Buf[64];
    std::snprintf(Buf, sizeof(Buf), " %s_allocs_per_view=%.2f", St.Name, double(gViewNews - Before) / kToolbarViews);
    ViewAllocs += Buf;
  }
  long News = gNews.load();
  MenuFixture M(Std, 200);
  News = gNews.load();
  PaintMenu(Std, M.S, M.Canvas.DC, 200);
  const double MenuAllocs = double(gNews.load() - News) / 200;
  const int Gdi = pt::LiveGdiObjectCount();
  for (const Style& S : Styles) {
    ToolbarFixture T(S.P);
    PaintToolbar(S.P, T.S, T.Canvas.DC);
  }
  std::printf(
      "office11_vs_standard_toolbar=%.2f menu_item_200_vs_20=%.2f%s menu_allocs_per_item=%.2f "
      "gdi_left_per_paint=%d\n",
      A, B, ViewAllocs.c_str(), MenuAllocs, pt::LiveGdiObjectCount() - Gdi);
  ReleaseOffice11Scheme();
  return 0;
}
