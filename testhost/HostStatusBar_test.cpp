// The main window's status bar: nine panels that follow the editor, the lock keys, the
// hint panel, the progress bar of a long operation and the grip in the window's corner.
#include "app/parts/HostStatusBar.h"

#include <gtest/gtest.h>

#include "app/parts/AppTestUtil.h"
#include "testhost/demo_form.h"
#include "classlib/Forms.h"
#include "platform/Keyboard.h"
#include "platform/user_testing.h"

namespace {

namespace test = klv::platform::test;
using klv::app::TfmDemo;
using klv::app::THostStatusBar;

using klv::app::testutil::Pump;

// Drives a shown demo form with key presses and direct calls, then reads the status bar's panels
// back as text. SetUp opens a three-line document and keeps the form's bar in Bar, which is valid
// only while Form lives. Messages are pumped after input so that the panels can catch up before
// they are read. Lock keys and message box answers outlive a form, so TearDown resets them.
class HostStatusBarTest : public testing::Test {
 protected:
  void SetUp() override {
    ActivateKeyboardLayout(klv::platform::LayoutHandle(klv::platform::kLayoutUS), 0);
    Form = new TfmDemo(nullptr);
    // The replace test depends on this text: it holds exactly two letters "t", in "two" and
    // "three".
    Form->NewDocument("one\r\ntwo\r\nthree");
    Form->Show();
    Pump();
    Bar = Form->pnStatus;
  }
  void TearDown() override {
    // Tests leave the document modified, so a message box raised while the form is freed is
    // answered No instead of waiting for a user. The answer has to be in place before Free and is
    // withdrawn after it.
    test::SetMessageBoxAnswer([](const char*, const char*, UINT) { return IDNO; });
    TObject::Free(Form);
    test::SetMessageBoxAnswer(nullptr);
    test::SetLockKeys(false, false, false);
    test::ResetThreadWindows();
    test::PumpMessages();
  }
  std::string Text(THostStatusBar::TPanelIndex I) const { return Bar->Panel(I)->GetText(); }
  TfmDemo* Form = nullptr;
  THostStatusBar* Bar = nullptr;
};

TEST_F(HostStatusBarTest, NinePanelsFollowTheEditor) {
  ASSERT_EQ(Bar->GetPanels()->Count(), 9);
  EXPECT_EQ(Bar->Panel(THostStatusBar::piKeys)->GetPanelStyleClassName(), "TkdStatusBarKeyboardStatePanelStyle");
  EXPECT_EQ(Bar->Panel(THostStatusBar::piProgress)->GetPanelStyleClassName(), "TkdStatusBarContainerPanelStyle");
  EXPECT_TRUE(
      static_cast<TkdStatusBarTextPanelStyle*>(Bar->Panel(THostStatusBar::piHint)->GetPanelStyle())->GetAutoHint());
  EXPECT_FALSE(Bar->Panel(THostStatusBar::piHint)->GetFixed()) << "the hint panel takes the rest";
  EXPECT_EQ(Text(THostStatusBar::piCaret), "Ln 1, Col 1");
  EXPECT_EQ(Text(THostStatusBar::piInsert), "INS");
  EXPECT_EQ(Text(THostStatusBar::piSelection), "Normal");

  // One typed character moves the caret from column 1 to 2 and marks the document modified. The
  // caption check at the end relies on both, and on the overwrite mode switched on next.
  test::KeyPress('X');
  Pump();
  EXPECT_EQ(Text(THostStatusBar::piCaret), "Ln 1, Col 2");
  EXPECT_EQ(Text(THostStatusBar::piModified), "Modified");
  test::KeyPress(VK_INSERT);
  Pump();
  EXPECT_EQ(Text(THostStatusBar::piInsert), "OVR");
  Form->View->SetSelectionMode(smColumn);
  Form->View->SetReadOnly(true);
  Pump();
  EXPECT_EQ(Text(THostStatusBar::piSelection), "Column");
  EXPECT_EQ(Text(THostStatusBar::piReadOnly), "Read only");
  EXPECT_EQ(Bar->GetCaption(), " Line: 1  Col: 2    Overwrite    Modified") << "the one-line text stays";
}

TEST_F(HostStatusBarTest, TheReportLineShowsPanelsLocksAndHints) {
  test::SetLockKeys(true, false, false);
  EXPECT_NE(Bar->ReportLine().find(" caps=1"), std::string::npos) << Bar->ReportLine();
  test::SetLockKeys(false, false, false);
  EXPECT_NE(Bar->ReportLine().find(" caps=0"), std::string::npos);
  // The hint is set on Application, not on the bar; it arrives through the hint panel's auto-hint
  // setting checked in the first test.
  Application->SetHint("Opens the menus");
  EXPECT_EQ(Text(THostStatusBar::piHint), "Opens the menus");
  EXPECT_NE(Bar->ReportLine().find("hint=[Opens the menus]"), std::string::npos) << Bar->ReportLine();
  // Application outlives this form, so the hint is cleared for the tests that follow.
  Application->SetHint("");
}

TEST_F(HostStatusBarTest, ALongOperationShowsItsProgressInTheContainerPanel) {
  TProgressBar* P = Bar->GetProgressBar();
  ASSERT_NE(P, nullptr);
  EXPECT_FALSE(P->GetVisible());
  Bar->BeginOperation("Replacing...", 10);
  EXPECT_TRUE(P->GetVisible());
  EXPECT_EQ(Text(THostStatusBar::piOperation), "Replacing...");
  Bar->StepOperation(4);
  // A step of 4 from a fresh operation of 10 leaves the bar at 4.
  EXPECT_EQ(P->GetPosition(), 4);
  Pump();
  // The progress bar fills the container, which sits in the third panel.
  TkdStatusBarPanel* Hit = Bar->GetPanelAt(P->GetParent()->GetLeft() + P->GetWidth() / 2, Bar->GetHeight() / 2);
  // The point tested is the container's left edge plus half the bar's width: with a left edge of
  // 200 and a width of 100, x is 250.
  EXPECT_EQ(Hit, Bar->Panel(THostStatusBar::piProgress));
  EXPECT_EQ(P->GetWidth(), P->GetParent()->GetWidth());
  Bar->EndOperation();
  EXPECT_FALSE(P->GetVisible());
  EXPECT_EQ(Form->ReplaceAll("t", "T"), 2);
  EXPECT_FALSE(P->GetVisible()) << "hidden again after Replace All";
}

TEST_F(HostStatusBarTest, TheBarFollowsTheToolbarsStyle) {
  struct Case {
    TkdBarManagerStyle Bars;
    TkdStatusBarPaintStyle Status;
    TkdStatusBarPainterClass Painter;
  };
  // Style and painter are both listed because the last two rows share a painter and differ only in
  // the paint style.
  const Case Cases[] = {
      {bmsOffice11, stpsOffice11, TkdStatusBarOffice11Painter::Instance()},
      {bmsFlat, stpsFlat, TkdStatusBarFlatPainter::Instance()},
      // No visual styles on Linux: XP bars get the standard status bar painter.
      {bmsXP, stpsXP, TkdStatusBarStandardPainter::Instance()},
      {bmsEnhanced, stpsStandard, TkdStatusBarStandardPainter::Instance()},
  };
  for (const Case& C : Cases) {
    Form->Bars->Manager->SetStyle(C.Bars);
    // The bar takes its style from the manager passed in, so the manager's style has to be set
    // first.
    Bar->FollowBarStyle(Form->Bars->Manager);
    EXPECT_EQ(Bar->GetPaintStyleProperty(), C.Status) << C.Bars;
    EXPECT_EQ(Bar->GetPainter(), C.Painter) << C.Bars;
  }
}

TEST_F(HostStatusBarTest, TheGripSitsInTheWindowsCorner) {
  EXPECT_TRUE(Bar->IsSizeGripVisible());
  const TRect Client = Form->GetClientRect();
  // Both values are in the form's client coordinates: in a client area 600 high, a bar 20 high
  // must have its top at 580.
  EXPECT_EQ(Bar->GetTop() + Bar->GetHeight(), Client.bottom);
}

}  // namespace
