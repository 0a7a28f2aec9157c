// The spin edit item: its value rules, the keys of its field, and the view's buttons with
// their repeat on a toolbar of the headless backend.
#include "bars/kdBarExtSpin.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bars/BarsTestUtil.h"
#include "bars/kdBar.h"
#include "platform/user_testing.h"
#include "platform/win32_user.h"

namespace pt = klv::platform::test;

namespace {

using klv::bars::testutil::BarTest;

// Checks the spin edit in two ways: bare items without a view for the value rules, and an item on
// a docked toolbar for keys, mouse and wheel. The form is shown and its messages pumped before
// each test, because the buttons' rectangle exists only once the view has painted. Input goes
// through window messages or the simulated mouse, and results are read from the view's field,
// which runs ahead of the item's text until Enter.
class SpinEditTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    Form->Show();
    pt::PumpMessages();
  }
  void TearDown() override {
    // Runs here rather than in the test that froze the clock, so a failed ASSERT cannot leave it
    // frozen for the next test.
    pt::FreezeClock(false);
    BarTest::TearDown();
  }
  TkdBarSpinEdit* OnToolbar() {
    auto* Item = new TkdBarSpinEdit(Form.get());
    Item->SetName("Size");
    return OnDockedToolbar(Item, "Format");
  }
  static TkdBarSpinEditControl* ViewOf(TkdBarItem* Item) {
    return dynamic_cast<TkdBarSpinEditControl*>(Item->GetLink(0)->GetControl());
  }
  // The middle of the upper or lower button, on the screen.
  static POINT ButtonPoint(TkdBarSpinEditControl* V, TkdBarSpinEditButton Button) {
    const RECT& B = V->GetButtonsRect();
    const int32_t Half = (B.bottom - B.top) / 2;
    // Aims at the middle of each half: with top 2 and bottom 22, Half is 10 and the points lie at
    // 7 and 17.
    POINT P{(B.left + B.right) / 2, Button == sebUp ? B.top + Half / 2 : B.top + Half + Half / 2};
    // The rectangle is in the parent's client coordinates, but the simulated mouse takes screen
    // positions.
    ClientToScreen(V->Parent()->GetHandle(), &P);
    return P;
  }
};

// Each case acts on a fresh item that has no view, so edit values and stored values come from the
// same text.
TEST_F(SpinEditTest, ValueRules) {
  struct Case {
    const char* Name;
    std::function<void(TkdBarSpinEdit&)> Act;
    const char* Text;
    double Value;
  };
  const Case Cases[] = {
      {"a new one shows 0 without a range", [](TkdBarSpinEdit& E) { EXPECT_EQ(E.GetIncrement(), 1); }, "0", 0},
      {"150 with the range 0 to 100",
       [](TkdBarSpinEdit& E) {
         // The minimum stays 0; the one nonzero bound is enough to make the range active.
         E.SetMaxValue(100);
         E.SetText("150");
       },
       "100", 100},
      {"a number followed by a letter is ignored",
       [](TkdBarSpinEdit& E) {
         E.SetText("7");
         // The whole text must convert, so no leading 12 is picked out and the earlier 7 stays.
         E.SetText("12a");
       },
       "7", 7},
      {"MinValue above MaxValue raises it and the value",
       [](TkdBarSpinEdit& E) {
         E.SetMinValue(10);
         EXPECT_EQ(E.GetMaxValue(), 10);
       },
       "10", 10},
      {"MaxValue below MinValue lowers it",
       [](TkdBarSpinEdit& E) {
         E.SetMinValue(-5);
         // The lower bound follows down to -8, and the value, still 0 until now, is clamped to the
         // only number left.
         E.SetMaxValue(-8);
         EXPECT_EQ(E.GetMinValue(), -8);
       },
       "-8", -8},
      {"a suffix follows the number and reads back",
       [](TkdBarSpinEdit& E) {
         E.SetPrefix("%");
         E.SetValue(5);
       },
       "5%", 5},
      {"a prefix at the start, the text rewritten from the old value",
       [](TkdBarSpinEdit& E) {
         E.SetValue(3);
         // Written as "3$" at first, since a unit goes to the end by default; the next call moves
         // it to the front.
         E.SetPrefix("$");
         E.SetPrefixPlace(ppStart);
       },
       "$3", 3},
      {"a typed prefix is taken off before converting",
       [](TkdBarSpinEdit& E) {
         E.SetPrefix(" pt");
         // The space is part of the unit, so what is left to convert is a bare "12".
         E.SetText("12 pt");
       },
       "12 pt", 12},
      {"integers truncate towards zero", [](TkdBarSpinEdit& E) { E.SetValue(-2.9); }, "-2", -2},
      {"floats keep 15 digits",
       [](TkdBarSpinEdit& E) {
         E.SetValueType(svtFloat);
         // The value read back is that of the 15-digit text, not 1.0 / 3 itself, as the item keeps
         // only the text.
         E.SetValue(1.0 / 3);
       },
       "0.333333333333333", 0.333333333333333},
      {"an integer beyond 64 bits is no number",
       [](TkdBarSpinEdit& E) {
         E.SetText("4");
         // Text this large fails to convert and is ignored, whereas a double this large, as in the
         // next case, is held at the limit.
         E.SetText("99999999999999999999");
       },
       "4", 4},
      {"a value beyond 64 bits is held at the end", [](TkdBarSpinEdit& E) { E.SetValue(1e30); }, "9223372036854774784",
       9223372036854774784.0},
      {"float to integer writes an integer text",
       [](TkdBarSpinEdit& E) {
         E.SetValueType(svtFloat);
         // Also lifts the maximum and the value to 1.5 for the moment; the next two calls set them
         // apart again.
         E.SetMinValue(1.5);
         E.SetMaxValue(9.5);
         E.SetValue(2.5);
         // Truncates 1.5 to 1 and 9.5 to 9, and the value 2.5 to 2, which is inside the new range.
         E.SetValueType(svtInteger);
         EXPECT_EQ(E.GetMinValue(), 1);
         EXPECT_EQ(E.GetMaxValue(), 9);
       },
       "2", 2},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TkdBarSpinEdit E(nullptr);
    C.Act(E);
    EXPECT_EQ(E.GetText(), C.Text);
    EXPECT_DOUBLE_EQ(E.GetValue(), C.Value);
  }
}

TEST_F(SpinEditTest, IncrementIsKeptPositive) {
  struct Case {
    const char* Name;
    TkdBarSpinEditValueType Type;
    double Set, Expect;
  } const Cases[] = {
      {"integer 0.5 truncates to 0, below 1", svtInteger, 0.5, 1},
      {"integer 2.7 truncates", svtInteger, 2.7, 2},
      {"float 0.5 stays", svtFloat, 0.5, 0.5},
      {"float 0 becomes 1", svtFloat, 0, 1},
      {"float negative becomes 1", svtFloat, -3, 1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TkdBarSpinEdit E(nullptr);
    // The type has to come first: as an integer the item would turn 0.5 into 1, and a later change
    // to float would not bring 0.5 back.
    E.SetValueType(C.Type);
    E.SetIncrement(C.Set);
    EXPECT_DOUBLE_EQ(E.GetIncrement(), C.Expect);
  }
}

TEST_F(SpinEditTest, ButtonsAppearOnlyWhenTheyTakeLessThanHalfTheView) {
  EXPECT_EQ(TkdBarSpinEditControl::ArrowSize(22), 4);
  EXPECT_EQ(TkdBarSpinEditControl::ButtonsWidth(22, 40), 19);
  // Half of 39 is 19 in integer division, and 19 is not less than 19, so one unit less of width
  // removes the buttons.
  EXPECT_EQ(TkdBarSpinEditControl::ButtonsWidth(22, 39), 0);

  auto* E = OnToolbar();
  auto* V = ViewOf(E);
  ASSERT_NE(V, nullptr);
  const RECT& Item = E->GetLink(0)->ItemRect;
  const RECT& B = V->GetButtonsRect();
  EXPECT_GT(B.right, B.left);
  EXPECT_LE(B.right, Item.right);
  EXPECT_GE(B.left, Item.right - TkdBarSpinEditControl::ButtonsWidth(Item.bottom - Item.top, Item.right - Item.left))
      << "the buttons sit at the view's right end";
}

TEST_F(SpinEditTest, TheFieldTakesDigitsOnlyAndTheArrowKeysStep) {
  auto* E = OnToolbar();
  // A minimum below 0 is what lets the minus sign through KeyPress.
  E->SetMinValue(-10);
  E->SetMaxValue(10);
  int Clicks = 0;
  E->OnButtonClick = [&](TkdBarSpinEdit*, TkdBarSpinEditButton) { ++Clicks; };
  auto* V = ViewOf(E);
  E->SetFocus();
  ASSERT_TRUE(V->IsEditing());
  HWND Field = V->GetWindow();
  // Moves the caret behind the "0" already there, so the characters that pass are appended to it.
  SendMessage(Field, WM_KEYDOWN, VK_END, 0);
  // The point is refused too, because the item holds integers by default.
  for (char C : std::string("a-3%.x")) SendMessage(Field, WM_CHAR, static_cast<unsigned char>(C), 0);
  EXPECT_EQ(V->GetEditText(), "0-3") << "only digits, and the minus of a negative range";

  // Replaces "0-3", which does not convert and would make the next step start from the minimum,
  // -10.
  SetWindowText(Field, "4");
  SendMessage(Field, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(V->GetEditText(), "5");
  // The key is still down here, so the button stays pressed until the key-up message below.
  EXPECT_EQ(V->GetPressedButton(), sebUp);
  EXPECT_TRUE(V->IsDrawnPressed());
  EXPECT_EQ(E->GetText(), "0") << "the field steps, the item's text waits for Enter";
  SendMessage(Field, WM_KEYUP, VK_UP, 0);
  EXPECT_EQ(V->GetPressedButton(), sebNone);
  SendMessage(Field, WM_KEYDOWN, VK_DOWN, 0);
  SendMessage(Field, WM_KEYUP, VK_DOWN, 0);
  EXPECT_EQ(Clicks, 2);
  // Up took the field from 4 to 5 and Down back to 4; Enter now carries that 4 into the item's
  // text.
  SendMessage(Field, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(E->GetText(), "4");

  E->SetReadOnly(true);
  E->SetFocus();
  // KeyDown leaves before PressButton when the item is read-only, so neither the field nor the
  // pressed state changes.
  SendMessage(V->GetWindow(), WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(V->GetEditText(), "4") << "a read-only item does not step";
}

TEST_F(SpinEditTest, HoldingAButtonRepeatsAfterTheDoubleClickTimeAndPausesOffIt) {
  auto* E = OnToolbar();
  auto* V = ViewOf(E);
  // With the clock frozen, the timers advance only through AdvanceClock, which makes the exact
  // millisecond of each step testable.
  pt::FreezeClock(true);
  const POINT Up = ButtonPoint(V, sebUp), Down = ButtonPoint(V, sebDown);
  pt::MouseMove(Up.x, Up.y);
  pt::MouseDown(Up.x, Up.y);
  pt::PumpMessages();
  ASSERT_TRUE(V->IsEditing());
  EXPECT_EQ(V->GetEditText(), "1") << "the press steps once at once";
  EXPECT_EQ(GetCapture(), V->GetWindow());
  // The 100 is kRepeatInterval: a double-click time of 500 gives a first wait of 400.
  const int64_t First = static_cast<int64_t>(GetDoubleClickTime()) - 100;
  // Stops one millisecond short of the first timer, then the next advance reaches it exactly.
  pt::AdvanceClock(First - 1);
  pt::PumpMessages();
  EXPECT_EQ(V->GetEditText(), "1");
  pt::AdvanceClock(1);
  pt::PumpMessages();
  EXPECT_EQ(V->GetTimer(), TkdBarSpinEditControl::kRepeatTimer) << "the first wait is over; no step yet";
  // Three intervals add three steps to the one made by the press: 1 + 3 = 4.
  for (int I = 0; I < 3; ++I) {
    pt::AdvanceClock(100);
    pt::PumpMessages();
  }
  EXPECT_EQ(V->GetEditText(), "4");

  // The captured mouse still reports to the field, where ButtonAt now gives the lower button
  // instead of the pressed one.
  pt::MouseMove(Down.x, Down.y);
  pt::PumpMessages();
  EXPECT_FALSE(V->IsDrawnPressed()) << "off the button it was pressed on";
  // Long enough for three repeats; the timer keeps running, but its ticks do not step while the
  // button is drawn released.
  pt::AdvanceClock(300);
  pt::PumpMessages();
  EXPECT_EQ(V->GetEditText(), "4") << "the steps pause";
  // Returning to the button does not step by itself; the one interval that follows takes 4 to 5.
  pt::MouseMove(Up.x, Up.y);
  pt::AdvanceClock(100);
  pt::PumpMessages();
  EXPECT_EQ(V->GetEditText(), "5");

  pt::MouseUp(Up.x, Up.y);
  pt::PumpMessages();
  EXPECT_EQ(V->GetPressedButton(), sebNone);
  EXPECT_EQ(V->GetTimer(), 0u);
  EXPECT_NE(GetCapture(), V->GetWindow());
  // Five intervals would show up as more steps if the timer had outlived the release.
  pt::AdvanceClock(500);
  pt::PumpMessages();
  EXPECT_EQ(V->GetEditText(), "5");
}

// The button holds the mouse, so the release comes to the field wherever it is made; it
// ends the press, not the edit with the value stepped so far.
TEST_F(SpinEditTest, ReleasingAButtonOffItKeepsTheSteppedValue) {
  auto* E = OnToolbar();
  auto* V = ViewOf(E);
  const POINT Up = ButtonPoint(V, sebUp);
  // A point on the form away from the view, so the release reaches the field only through the
  // capture.
  const TPoint Away = klv::classlib::testutil::ScreenPoint(Form.get(), 300, 250);
  pt::MouseMove(Up.x, Up.y);
  pt::MouseDown(Up.x, Up.y);
  pt::PumpMessages();
  ASSERT_EQ(V->GetEditText(), "1");
  pt::MouseMove(Away.x, Away.y);
  pt::MouseUp(Away.x, Away.y);
  pt::PumpMessages();
  EXPECT_EQ(V->GetPressedButton(), sebNone);
  ASSERT_TRUE(V->IsEditing()) << "the edit goes on";
  EXPECT_EQ(V->GetEditText(), "1");
  SendMessage(V->GetWindow(), WM_KEYDOWN, VK_RETURN, 0);
  // The item's value is read here, not the field's, to show that the stepped number was committed.
  EXPECT_EQ(E->GetValue(), 1) << "Enter commits the stepped value";
}

TEST_F(SpinEditTest, TheWheelStepsTheField) {
  auto* E = OnToolbar();
  auto* V = ViewOf(E);
  E->SetFocus();
  // The cast keeps the low 16 bits of -120, which WndProc reads back as a signed number. With no
  // range set, the step from 0 goes to -1.
  SendMessage(V->GetWindow(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(-120)), 0);
  EXPECT_EQ(V->GetEditText(), "-1");
  SendMessage(V->GetWindow(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  // A second message is needed for a second step: -1 goes to 0 and then to 1.
  SendMessage(V->GetWindow(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  EXPECT_EQ(V->GetEditText(), "1");
}

}  // namespace
