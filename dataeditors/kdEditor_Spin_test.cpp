// The spin editor: values, bounds and formats, keys, the buttons with auto-repeat, the
// painted halves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "classlib/ControlsTestUtil.h"
#include "classlib/Format.h"
#include "platform/win32_kernel.h"
#include "dataeditors/kdEditor.h"

namespace {

using namespace klv::classlib::testutil;

// The user's decimal separator, which the spin editor reads and writes.
char DecimalSeparator() {
  // Read from the locale at each call, so the expected texts follow the user's settings: where the
  // separator is a comma, 0.3 is expected as 0,3.
  TFormatSettings S;
  GetLocaleFormatSettings(LOCALE_USER_DEFAULT, S);
  return S.DecimalSeparator;
}

// A number text in the user's format.
std::string Local(std::string S) {
  for (char& C : S)
    if (C == '.') C = DecimalSeparator();
  return S;
}

// The editor is created with the form as owner and the fixture never deletes it. SetUp leaves the
// form hidden; tests that send keys or mouse input call Show first, because input needs a visible,
// focused window.
class SpinEditTest : public ControlTest {
 public:
  void SetUp() override {
    Form = PlainForm(300, 200, 20, 20);
    Spin = new TkdSpinEdit(Form.get());
    Spin->SetParent(Form.get());
    Spin->SetBounds(10, 10, 121, 21);
  }
  void Show() {
    Form->Show();
    Spin->SetFocus();
    Pump();
  }
  // The screen point in the middle of the up (or down) half.
  TPoint HalfPoint(bool Up) {
    // The layout is computed afresh from new view data, so the point follows the editor's present
    // size. SpinRects answers in window coordinates, hence the window's screen origin is added: a
    // half from 100 to 116 gives left + 108.
    std::unique_ptr<TkdEditViewData> VD = Spin->CreateViewData(false);
    TkdEditLayout L;
    Spin->EditClass().CalcLayout(VD.get(), false, L);
    TRect U, D;
    TkdInplaceSpinEdit::SpinRects(L, VD.get(), U, D);
    const TRect& R = Up ? U : D;
    RECT WR;
    GetWindowRect(Spin->Handle(), &WR);
    return TPoint{WR.left + (R.left + R.right) / 2, WR.top + (R.top + R.bottom) / 2};
  }
  TOwned<TForm> Form;
  TkdSpinEdit* Spin = nullptr;
};

TEST_F(SpinEditTest, ValuesAreClampedOnlyWhileTheBoundsDifferAndFormattedByType) {
  EXPECT_EQ(Spin->GetText(), "0");
  Spin->SetValue(2000);
  EXPECT_EQ(Spin->GetText(), "2000");  // bounds 0 and 0: no limit
  Spin->SetMinMaxValues(1, 10);
  // New bounds apply to the number already shown: 2000 is pulled down to 10.
  EXPECT_EQ(Spin->GetText(), "10");
  Spin->SetIntValue(15);
  EXPECT_EQ(Spin->GetText(), "10");
  // Text without a number reads as 0, which the bounds 1 to 10 then raise to 1.
  Spin->SetText("");
  EXPECT_EQ(Spin->GetValue(), 1);
  Spin->SetText("abc");
  EXPECT_EQ(Spin->GetIntValue(), 1);
  // Equal bounds lift the limit again, so that cases such as -2.75 and 1E20 are not clamped.
  Spin->SetMinMaxValues(0, 0);
  // Integer halves round to the even neighbour: 2.5 gives 2 but 3.5 gives 4. The sum 0.1 + 0.2 is
  // slightly above 0.3 in binary, and the text must not show that.
  struct TCase {
    TkdValueType Type;
    double Value;
    const char* Text;
  } const Cases[] = {{vtInt, 2.5, "2"},           {vtInt, 3.5, "4"},         {vtInt, -2.5, "-2"},
                     {vtFloat, 0.1 + 0.2, "0.3"}, {vtFloat, -2.75, "-2.75"}, {vtFloat, 1e20, "1E20"}};
  for (const TCase& C : Cases) {
    Spin->SetValueTypeProperty(C.Type);
    Spin->SetValue(C.Value);
    EXPECT_EQ(Spin->GetText(), Local(C.Text)) << C.Value;
  }
  // No property setter for a bound has run yet; the bounds came through SetMinMaxValues, and their
  // flags are expected all the same.
  EXPECT_EQ(Spin->GetStoredValues() & (kdsvValueType | kdsvMinValue | kdsvMaxValue),
            kdsvValueType | kdsvMinValue | kdsvMaxValue);
  Spin->SetValueTypeProperty(vtFloat);
  Spin->SetText(Local("-2.7"));
  // GetIntValue cuts toward zero, so -2.7 reads as -2, while the change of type below rounds it to
  // -3.
  EXPECT_EQ(Spin->GetIntValue(), -2);
  Spin->SetValueTypeProperty(vtInt);  // switching rounds the shown number
  EXPECT_EQ(Spin->GetText(), "-3");
  Spin->SetMinMaxValues(8, 20);
  // A maximum below the minimum is raised to it: 5 against a minimum of 8 becomes 8, so the bounds
  // do not cross.
  Spin->SetMaxValueProperty(5);
  EXPECT_EQ(Spin->GetMaxValue(), 8);
  EXPECT_FALSE(Spin->GetModified());  // values set by the program do not mark it
}

TEST_F(SpinEditTest, LargeAndNonFiniteValuesStayDefined) {
  Spin->SetValue(5e9);  // beyond 32 bits: read back as written
  EXPECT_EQ(Spin->GetText(), "5000000000");
  EXPECT_EQ(Spin->GetValue(), 5e9);
  EXPECT_EQ(Spin->GetIntValue(), std::numeric_limits<int32_t>::max());
  Spin->SetValue(-5e9);
  EXPECT_EQ(Spin->GetIntValue(), std::numeric_limits<int32_t>::min());
  Spin->SetValue(1e300);
  // Integer text saturates at the largest signed 64-bit number, while GetIntValue saturates at 32
  // bits.
  EXPECT_EQ(Spin->GetText(), "9223372036854775807");
  Spin->SetValue(std::numeric_limits<double>::infinity());
  Spin->SetValue(std::nan(""));
  EXPECT_EQ(Spin->GetText(), "9223372036854775807");
  Spin->SetValueTypeProperty(vtFloat);
  Spin->SetValue(1e300);
  EXPECT_EQ(Spin->GetText(), "1E300");
  EXPECT_EQ(Spin->GetIntValue(), std::numeric_limits<int32_t>::max());
  // The exponent is beyond the range of a double, so the text counts as no number.
  Spin->SetText("1E999");  // no number: the bounded default
  EXPECT_EQ(Spin->GetValue(), 0);
}

TEST_F(SpinEditTest, UpAndDownStepAndCtrlIncrementAsksForCtrl) {
  Show();
  pt::KeyPress(VK_UP);
  pt::KeyPress(VK_UP);
  pt::KeyPress(VK_DOWN);
  Pump();
  EXPECT_EQ(Spin->GetText(), "1");
  EXPECT_TRUE(Spin->GetModified());
  // With this set, a plain Up leaves the text at 1; only the press with Ctrl held steps to 2.
  Spin->SetUseCtrlIncrement(true);
  pt::KeyPress(VK_UP);
  Pump();
  EXPECT_EQ(Spin->GetText(), "1");
  pt::KeyDown(VK_CONTROL);
  pt::KeyPress(VK_UP);
  pt::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(Spin->GetText(), "2");
  EXPECT_EQ(Spin->GetPressedPart(), spNone);  // released with the key
}

TEST_F(SpinEditTest, ValidCharactersAndADisabledEditorOnlySteps) {
  struct TCase {
    char C;
    TkdValueType Type;
    bool Ok;
  } const Cases[] = {{'5', vtInt, true},  {'-', vtInt, true},   {'+', vtInt, true},    {'a', vtInt, false},
                     {'.', vtInt, false}, {'.', vtFloat, true}, {'e', vtFloat, false}, {'\t', vtInt, true}};
  // Taken by copy, because the period is replaced by the user's separator before the check.
  for (TCase C : Cases) {
    if (C.C == '.') C.C = DecimalSeparator();
    Spin->SetValueTypeProperty(C.Type);
    EXPECT_EQ(Spin->IsValidChar(C.C), C.Ok) << C.C;
  }
  Show();
  Spin->SetEditorEnabled(false);
  EXPECT_FALSE(Spin->IsValidChar('5'));
  // Even Backspace is refused, since it would change the text; the arrow keys below still step.
  EXPECT_FALSE(Spin->IsValidChar('\b'));
  const int Beeps = pt::BeepCount();
  pt::TypeText("7");
  Pump();
  EXPECT_EQ(pt::BeepCount(), Beeps + 1);
  Spin->SetValueTypeProperty(vtInt);
  Spin->SetValue(4);
  pt::KeyPress(VK_UP);
  Pump();
  EXPECT_EQ(Spin->GetText(), "5");
  Spin->SetReadOnly(true);  // not editable: a step beeps
  pt::KeyPress(VK_UP);
  Pump();
  EXPECT_EQ(Spin->GetText(), "5");
  // Counted from the start: one beep for the typed 7, one for the step refused by read-only.
  EXPECT_EQ(pt::BeepCount(), Beeps + 2);
}

TEST_F(SpinEditTest, HoldingAButtonStepsAtOnceThenAfter400ThenEvery100) {
  Show();
  const TPoint Up = HalfPoint(true);
  pt::MouseMove(Up.x, Up.y);
  pt::MouseDown(Up.x, Up.y);
  Pump();
  EXPECT_EQ(Spin->GetText(), "1");
  EXPECT_EQ(Spin->GetPressedPart(), spUp);
  // The first repeat is due at 400 ms: 390 is too early, and 20 more make 410.
  pt::AdvanceClock(390);
  Pump();
  EXPECT_EQ(Spin->GetText(), "1");
  pt::AdvanceClock(20);
  Pump();
  EXPECT_EQ(Spin->GetText(), "2");
  pt::AdvanceClock(105);
  Pump();
  EXPECT_EQ(Spin->GetText(), "3");
  // Off the button the steps pause, the press goes on.
  pt::MouseMove(Up.x, Up.y + 40);
  // Two full intervals pass here, so a step that was merely late would show.
  pt::AdvanceClock(105);
  Pump();
  pt::AdvanceClock(105);
  Pump();
  EXPECT_EQ(Spin->GetText(), "3");
  EXPECT_EQ(Spin->GetPressedPart(), spUp);
  // Coming back needs no new press: the next interval steps again.
  pt::MouseMove(Up.x, Up.y);
  pt::AdvanceClock(105);
  Pump();
  EXPECT_EQ(Spin->GetText(), "4");
  pt::MouseUp(Up.x, Up.y);
  Pump();
  EXPECT_EQ(Spin->GetPressedPart(), spNone);
  // Longer than both the first delay and the repeat interval, so a timer still running would have
  // stepped.
  pt::AdvanceClock(500);
  Pump();
  EXPECT_EQ(Spin->GetText(), "4");
  const TPoint Down = HalfPoint(false);
  pt::MouseMove(Down.x, Down.y);
  pt::MouseClick(Down.x, Down.y);
  Pump();
  EXPECT_EQ(Spin->GetText(), "3");
}

TEST_F(SpinEditTest, TheWheelStepsOneIncrementPerNotch) {
  Show();
  Spin->SetIncrement(5);
  RECT W;
  GetWindowRect(Spin->Handle(), &W);
  const int X = W.left + 10, Y = (W.top + W.bottom) / 2;
  pt::MouseMove(X, Y);
  pt::MouseWheel(X, Y, WHEEL_DELTA);
  Pump();
  EXPECT_EQ(Spin->GetText(), "5");
  // From 5, two notches down give 0 and then -5; the bounds are equal, so nothing stops the value
  // at zero.
  pt::MouseWheel(X, Y, -WHEEL_DELTA);
  pt::MouseWheel(X, Y, -WHEEL_DELTA);
  Pump();
  EXPECT_EQ(Spin->GetText(), "-5");
  EXPECT_EQ(Spin->GetPressedPart(), spNone);
}

}  // namespace
