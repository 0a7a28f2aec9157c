// The drop-downs of the date and calculator editors: from Alt+Down on the focused editor
// to the popup's first frame painted (the popup shown, its window with nothing left to
// paint), on the headless display. The goal is a median under 16 ms (one frame at 60 Hz).
// The last line gives the medians side by side, with the date editor's plain text box
// repaint as the yardstick of one ordinary frame in the same run:
//   calendar_open_ms=A calculator_open_ms=B edit_repaint_ms=C calendar_over_frame=A/16 calculator_over_frame=B/16
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "classlib/Format.h"
#include "classlib/Forms.h"
#include "dataeditors/kdExEdtr.h"
#include "dataeditors/kdGrDate.h"
#include "platform/user_testing.h"
#include "platform/win32_kernel.h"

namespace {

namespace pt = klv::platform::test;

struct TFreer {
  void operator()(TObject* O) const { TObject::Free(O); }
};

// A shown form with a focused date editor and a calculator editor.
struct THost {
  std::unique_ptr<TForm, TFreer> Form{new TForm(nullptr)};
  TkdDateEdit* Date;
  TkdCalcEdit* Calc;
  THost() {
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 400, 300);
    Date = new TkdDateEdit(Form.get());
    Date->SetParent(Form.get());
    Date->SetBounds(10, 10, 121, 21);
    Date->LoadValue(Variant::Date(38027));
    Calc = new TkdCalcEdit(Form.get());
    Calc->SetParent(Form.get());
    Calc->SetBounds(10, 40, 121, 21);
    Calc->SetText("42");
    Form->Show();
    pt::PumpMessages();
  }
  static bool Painted(TWinControl* Popup) {
    return Popup && Popup->HandleAllocated() && IsWindowVisible(Popup->GetHandle()) &&
           !GetUpdateRect(Popup->GetHandle(), nullptr, FALSE);
  }
  // Alt+Down on the editor, then the messages until the popup is painted; false when it
  // never showed.
  bool Open(TkdInplaceEdit* Edit, TWinControl* (*PopupOf)(THost&)) {
    pt::KeyDown(VK_MENU);
    pt::KeyPress(VK_DOWN);
    pt::KeyUp(VK_MENU);
    for (int I = 0; I < 100 && !Painted(PopupOf(*this)); ++I) pt::PumpMessages();
    return Painted(PopupOf(*this));
  }
  void Close() {
    pt::KeyPress(VK_ESCAPE);
    pt::PumpMessages();
  }
};

TWinControl* CalendarOf(THost& H) { return H.Date->GetCalendar(); }
TWinControl* CalculatorOf(THost& H) { return H.Calc->GetCalculator(); }

THost& Host() {
  static THost H;
  return H;
}

void Focus(TkdInplaceEdit* E) {
  E->SetFocus();
  pt::PumpMessages();
}

void BM_CalendarOpen(benchmark::State& State) {
  THost& H = Host();
  Focus(H.Date);
  for (auto _ : State) {
    if (!H.Open(H.Date, CalendarOf)) State.SkipWithError("the calendar did not show");
    State.PauseTiming();
    H.Close();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_CalendarOpen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CalculatorOpen(benchmark::State& State) {
  THost& H = Host();
  Focus(H.Calc);
  for (auto _ : State) {
    if (!H.Open(H.Calc, CalculatorOf)) State.SkipWithError("the calculator did not show");
    State.PauseTiming();
    H.Close();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_CalculatorOpen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  setenv("KLV_BACKEND", "headless", 0);
  Application->Initialize();
  GetLocaleFormatSettings(LOCALE_USER_DEFAULT, FormatSettings());
  TkdExEdtrScope Resources;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  // Side by side: the two popups and an ordinary repaint of the editor, in turns.
  THost& H = Host();
  std::vector<double> Cal, Calc, Frame;
  using Clock = std::chrono::steady_clock;
  for (int I = 0; I < 31; ++I) {
    Focus(H.Date);
    auto T0 = Clock::now();
    H.Open(H.Date, CalendarOf);
    Cal.push_back(std::chrono::duration<double, std::milli>(Clock::now() - T0).count());
    if (I == 0) {
      // The frame measured is the real one: the header shows the button face.
      TkdGridDatePopup* P = H.Date->GetCalendar();
      const COLORREF F = ColorToRGB(clBtnFace);
      const uint32_t Face = GetRValue(F) << 16 | GetGValue(F) << 8 | GetBValue(F);
      if (pt::ClientPixel(P->GetHandle(), P->GetClientRect().right / 2, 2) != Face) {
        std::printf("the calendar was not painted\n");
        return 1;
      }
    }
    H.Close();
    Focus(H.Calc);
    T0 = Clock::now();
    H.Open(H.Calc, CalculatorOf);
    Calc.push_back(std::chrono::duration<double, std::milli>(Clock::now() - T0).count());
    H.Close();
    T0 = Clock::now();
    InvalidateRect(H.Date->GetHandle(), nullptr, TRUE);
    UpdateWindow(H.Date->GetHandle());
    Frame.push_back(std::chrono::duration<double, std::milli>(Clock::now() - T0).count());
  }
  const double A = Median(Cal), B = Median(Calc), C = Median(Frame);
  std::printf(
      "calendar_open_ms=%.3f calculator_open_ms=%.3f edit_repaint_ms=%.3f calendar_over_frame=%.3f "
      "calculator_over_frame=%.3f\n",
      A, B, C, A / 16.0, B / 16.0);
  benchmark::Shutdown();
  return 0;
}
