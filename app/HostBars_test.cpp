// The host's command bars on their own form: View > "Style" switches the bar manager's
// drawing style at once, checks one entry, tells the listener, and reports the style.
#include "app/HostBars.h"

#include <gtest/gtest.h>

#include "bars/kdBarPainters.h"
#include "classlib/ControlsTestUtil.h"
#include "classlib/Menus.h"
#include "platform/user_testing.h"

namespace {

namespace test = klv::platform::test;
using klv::app::THostBars;

// Runs the command bars on a real form and drives them by clicking their menu entries. SetUp
// builds the form, its menu and the bars, then shows the form and pumps messages so that the
// toolbars have windows to read pixels from. The editor callback returns null, so no editor is
// needed for the style checks. The test then compares manager, menu, report line, listener and a
// drawn pixel after each switch.
class HostBarsStyle : public klv::classlib::testutil::ControlTest {
 protected:
  void SetUp() override {
    Form = klv::classlib::testutil::PlainForm(500, 300);
    Menu = new TMainMenu(Form.get());
    Form->SetMenu(Menu);
    for (auto** Item : {&Save, &Cut}) {
      *Item = new TMenuItem(Form.get());
      (*Item)->SetCaption("x");
    }
    Bars = std::make_unique<THostBars>(Form.get(), Menu, THostBars::TCommands{Save, Cut, Cut, Cut, Cut, Cut, Cut},
                                       [] { return static_cast<TKlvEdit*>(nullptr); });
    Form->Show();
    test::PumpMessages();
  }
  void TearDown() override {
    // The bars go before the form, because they hold pointers to menu items and toolbars that the
    // form owns.
    Bars.reset();
    Form.reset();
    ControlTest::TearDown();
  }
  // The colour of a pixel of the Standard toolbar's window as drawn now.
  COLORREF ToolbarPixel(int X, int Y) {
    HWND W = Bars->Standard->GetControl()->GetHandle();
    // Carries out any pending repaint now, so GetPixel reads the current style and not the
    // previous drawing.
    UpdateWindow(W);
    HDC DC = GetDC(W);
    const COLORREF C = GetPixel(DC, X, Y);
    ReleaseDC(W, DC);
    return C;
  }
  klv::classlib::testutil::TOwned<TForm> Form;
  TMainMenu* Menu = nullptr;
  TMenuItem *Save = nullptr, *Cut = nullptr;
  std::unique_ptr<THostBars> Bars;
};

TEST_F(HostBarsStyle, ViewStyleSwitchesTheBarsAtOnce) {
  ASSERT_NE(Bars->miStyle, nullptr);
  EXPECT_EQ(Bars->miStyle->GetCaption(), "Style");
  EXPECT_EQ(Bars->miStyle->GetParent(), Bars->miView);
  EXPECT_TRUE(Bars->miStyles[0]->GetChecked()) << "the look-and-feel style at start";
  std::vector<TkdBarManagerStyle> Told;
  Bars->OnStyleChanged = [&](TkdBarManagerStyle S) { Told.push_back(S); };
  // Entry is the index into miStyles, which is not the order of the cases; Style and Painter are
  // what the manager must give after that entry is clicked.
  struct Case {
    int Entry;
    TkdBarManagerStyle Style;
    TkdBarItemControlPainterClass Painter;
  } Cases[] = {{4, bmsOffice11, TkdBarItemControlOffice11Painter::Instance()},
               {3, bmsFlat, TkdBarItemControlFlatPainter::Instance()},
               {2, bmsEnhanced, TkdBarItemControlEnhancedPainter::Instance()},
               // No visual styles on Linux: XP is drawn by the Enhanced painter.
               {5, bmsXP, TkdBarItemControlEnhancedPainter::Instance()},
               {1, bmsStandard, TkdBarItemControlStandardPainter::Instance()}};
  // Taken while the look-and-feel style is still active, as the reference for the Office11 repaint
  // check.
  const COLORREF Before = ToolbarPixel(1, 1);
  for (const auto& C : Cases) {
    Bars->miStyles[C.Entry]->Click();
    EXPECT_EQ(Bars->Manager->GetStyle(), C.Style) << C.Entry;
    EXPECT_EQ(Bars->Manager->PainterClass(), C.Painter) << C.Entry;
    for (int I = 0; I < THostBars::StyleCount; ++I)
      EXPECT_EQ(Bars->miStyles[I]->GetChecked(), I == C.Entry) << C.Entry << " " << I;
    // The spaces on both sides make the match exact: without the trailing one, a value of 1 would
    // also match 10.
    EXPECT_NE(Bars->ReportLine().find(" style=" + std::to_string(int(C.Style)) + " "), std::string::npos)
        << Bars->ReportLine();
    if (C.Style == bmsOffice11) EXPECT_NE(ToolbarPixel(1, 1), Before) << "the toolbar repainted in the new style";
  }
  // One call per click, in the order of the cases; a repeated or missing notification would change
  // the vector.
  EXPECT_EQ(Told, (std::vector<TkdBarManagerStyle>{bmsOffice11, bmsFlat, bmsEnhanced, bmsXP, bmsStandard}));
}

}  // namespace
