// Typing with the command bars' hooks in: every key of the form passes the bar manager's
// keyboard hook, which looks for a shortcut in the main menu and every visible toolbar
// before the key reaches the edit control. Measured on the host's edit control (an HTML
// document of 1000 lines, caret in the middle): a character typed through the input queue
// (key down, character, key up) and the repaint, with a manager of 320 items on the form
// (a main menu and six toolbars, every item with a shortcut) beside the same without a
// manager, rounds interleaved in one run; and the edit control's own keystroke (the
// edit_keystroke path: the character command and the repaint) for scale.
//
// Google Benchmark runs first; the last line is
//   keystroke_us=K typed_us=T typed_hooks_us=H hooks_ratio=R
// (medians; goal: R, hooks in over hooks out, at most 1.1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bars/kdBar.h"
#include "bench/edit_bench_host.h"
#include "bench/headless_bench.h"
#include "platform/user_testing.h"

namespace {

namespace pt = klv::platform::test;
using namespace klv::bench;

constexpr int kDocumentLines = 1000;
constexpr int kMenuItems = 20;
constexpr int kToolbars = 6;
constexpr int kToolbarItems = 50;

std::string HtmlLines(int Lines) {
  std::string T;
  for (int I = 0; I < Lines; ++I)
    T += "<div class=\"row\"><span id=\"n" + std::to_string(I) + "\">item</span></div>\r\n";
  return T;
}

struct TTypingHost {
  THost Host;
  TkdBarManager* Manager = nullptr;
  int Typed = 0;

  TTypingHost() {
    Host.Edit->GetLines()->SetText(HtmlLines(kDocumentLines));
    Host.Edit->SetCaretXY(BufferCoord(20, kDocumentLines / 2));
    Host.Edit->EnsureCursorPosVisible();
    Host.Edit->SetFocus();
    Host.Paint();
  }
  ~TTypingHost() { RemoveManager(); }

  // A main menu and toolbars whose items all have shortcuts (Ctrl+Shift+F-keys and
  // Ctrl+Alt+digits), none of them a plain letter: the hook searches them all per key.
  void AddManager() {
    Manager = new TkdBarManager(Host.Form);
    int N = 0;
    auto Bar = [&](int Items, bool MainMenu) {
      TkdBar* B = Manager->Bars()->Add();
      B->SetCaption(MainMenu ? "Menu" : "Toolbar" + std::to_string(Manager->Bars()->GetCount()));
      for (int I = 0; I < Items; ++I, ++N) {
        auto* Item = new TkdBarButton(Host.Form);
        Item->SetCaption("Command &" + std::to_string(N));
        Item->SetShortCut(N % 2 ? TkdShortCut(kdscCtrl | kdscShift | (VK_F1 + N % 24))
                                : TkdShortCut(kdscCtrl | kdscAlt | ('0' + N % 10)));
        B->ItemLinks()->Add()->SetItem(Item);
      }
      if (MainMenu) B->SetIsMainMenu(true);
      B->SetDockingStyle(dsTop);
      B->SetVisible(true);
    };
    Bar(kMenuItems, true);
    for (int T = 0; T < kToolbars; ++T) Bar(kToolbarItems, false);
    Application->ProcessMessages();
    pt::PumpMessages();
    Host.Edit->SetFocus();
  }
  void RemoveManager() {
    if (!Manager) return;
    // The items and bars go with the manager.
    TObject::Free(Manager);
    Manager = nullptr;
    pt::PumpMessages();
  }

  // One letter through the input queue, then the repaint.
  void TypeKey() {
    const UINT Key = (Typed % 50 == 49) ? VK_RETURN : UINT('A' + Typed % 26);
    ++Typed;
    pt::KeyPress(Key);
    pt::PumpMessages();
    Host.Paint();
  }
  // The edit control's own keystroke, as edit_keystroke measures it.
  void Keystroke() {
    Host.Edit->CommandProcessor(ecChar, char('a' + Typed++ % 26), nullptr);
    Host.Paint();
  }
};

TTypingHost& SharedHost() {
  static TTypingHost* H = new TTypingHost();
  return *H;
}

void BM_Keystroke(benchmark::State& State) {
  TTypingHost& H = SharedHost();
  for (auto _ : State) H.Keystroke();
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMicrosecond);

void BM_TypedKey(benchmark::State& State) {
  TTypingHost& H = SharedHost();
  if (State.range(0)) H.AddManager();
  for (auto _ : State) H.TypeKey();
  H.RemoveManager();
}
BENCHMARK(BM_TypedKey)->Arg(0)->Arg(1)->ArgName("hooks")->Unit(benchmark::kMicrosecond);

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V.empty() ? 0 : V[V.size() / 2];
}

template <class F>
void Sample(std::vector<double>& Us, int Count, F&& Step) {
  for (int I = 0; I < Count; ++I) {
    const auto T0 = Clock::now();
    Step();
    Us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - T0).count());
  }
}

}  // namespace

int main(int Argc, char** Argv) {
  StartHeadless();
  if (!RunBenchmarks(Argc, Argv)) return 1;
  TTypingHost& H = SharedHost();
  std::vector<double> Keystroke, Typed, TypedHooks;
  for (int Round = 0; Round < 6; ++Round) {
    Sample(Keystroke, 200, [&] { H.Keystroke(); });
    Sample(Typed, 200, [&] { H.TypeKey(); });
    H.AddManager();
    Sample(TypedHooks, 200, [&] { H.TypeKey(); });
    H.RemoveManager();
  }
  const double K = Median(Keystroke), T = Median(Typed), TH = Median(TypedHooks);
  std::printf("keystroke_us=%.1f typed_us=%.1f typed_hooks_us=%.1f hooks_ratio=%.3f\n", K, T, TH, T > 0 ? TH / T : 0);
  return 0;
}
