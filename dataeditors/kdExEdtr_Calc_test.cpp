// The calculator: layout and scaling, the engine, memory, keys, clipboard, painting, and
// the calculator editor's drop-down.
#include <gtest/gtest.h>

#include "classlib/Clipbrd.h"
#include "classlib/ControlsTestUtil.h"
#include "dataeditors/kdExEdtr.h"
#include "dataeditors/kdExEdtr_TestUtil.h"

namespace {

using namespace klv::classlib::testutil;
using namespace klv::dataeditors::testutil;

// A calculator whose display is a plain text.
class TTestCalculator : public TCustomkdCalculator {
 public:
  using TCustomkdCalculator::TCustomkdCalculator;
  // The engine reads its operand from this string, so a test can replace Display between two
  // presses to feed in any text.
  std::string GetDisplayText() override { return Display; }
  void SetDisplayText(const std::string& Value) override { Display = Value; }
  std::string Display = "0";
};

// Keys of a sequence: digits, ". + - * / % =", "@" sqrt, "r" 1/x, "n" +/-, "B" Back,
// "c" C, "e" CE, "S" MS, "P" M+, "R" MR, "L" MC.
int32_t CodeOf(char K) {
  // '7' gives kdcb0 + 7, which is kdcb7, because the digit codes are consecutive.
  if (K >= '0' && K <= '9') return kdcb0 + (K - '0');
  switch (K) {
    case '.': return kdcbDecimal;
    case '+': return kdcbAdd;
    case '-': return kdcbSub;
    case '*': return kdcbMul;
    case '/': return kdcbDiv;
    case '%': return kdcbPercent;
    case '=': return kdcbEq;
    case '@': return kdcbSqrt;
    case 'r': return kdcbRev;
    case 'n': return kdcbNegate;
    case 'B': return kdcbBack;
    case 'c': return kdcbC;
    case 'e': return kdcbCE;
    case 'S': return kdcbMS;
    case 'P': return kdcbMP;
    case 'R': return kdcbMR;
    case 'L': return kdcbMC;
    default: return kdcbNone;
  }
}

// Puts the calculator on a form at 204 x 134, the size at which the metrics come out unscaled, so
// the layout numbers below hold exactly. The form is not shown here; tests that need real input or
// pixels show it themselves.
class CalculatorTest : public ControlTest {
 public:
  void SetUp() override {
    Form = PlainForm(400, 300, 20, 20);
    Calc = new TTestCalculator(Form.get());
    Calc->SetParent(Form.get());
    Calc->SetBounds(10, 10, 204, 134);
    Calc->SetVisible(true);
  }
  void Press(const std::string& Keys) {
    // Calls the engine directly, without keyboard or mouse messages, so neither focus nor a
    // visible window is needed.
    for (char K : Keys) Calc->PressButton(CodeOf(K));
  }
  // US English fixes "." as the separator and "$" as the currency symbol. Declared before Form, so
  // it is set up first and outlives the form on destruction.
  TLocaleScope Locale{0x0409};
  TOwned<TForm> Form;
  TTestCalculator* Calc = nullptr;
};

// Expected numbers follow from width 28, height 22 and gap 4. Rows start at 4, 30, 56, 82 and 108,
// a step of 22 + 4. The memory column ends at 32, three gaps separate it from the digits at 44,
// and columns then step by 32 up to 172. The three wide buttons share 48 to 200: 152 less two gaps
// is 144, or 48 each.
TEST_F(CalculatorTest, LayoutAtTheDefaultSize) {
  struct Case {
    int32_t Code;
    TRect Bounds;
  } Cases[] = {
      {kdcbBack, {48, 4, 96, 26}},       {kdcbCE, {100, 4, 148, 26}},         {kdcbC, {152, 4, 200, 26}},
      {kdcbMC, {4, 30, 32, 52}},         {kdcbMR, {4, 56, 32, 78}},           {kdcbMS, {4, 82, 32, 104}},
      {kdcbMP, {4, 108, 32, 130}},       {kdcb7, {44, 30, 72, 52}},           {kdcbSqrt, {172, 30, 200, 52}},
      {kdcbPercent, {172, 56, 200, 78}}, {kdcb1, {44, 82, 72, 104}},          {kdcb0, {44, 108, 72, 130}},
      {kdcbNegate, {76, 108, 104, 130}}, {kdcbDecimal, {108, 108, 136, 130}}, {kdcbEq, {172, 108, 200, 130}},
  };
  for (const Case& C : Cases) EXPECT_EQ(RectText(Calc->Button(C.Code).Bounds), RectText(C.Bounds)) << C.Code;
  EXPECT_EQ(Calc->GetClientRect().right, 204);
  EXPECT_EQ(Calc->GetClientRect().bottom, 134);
  EXPECT_EQ(Calc->Button(kdcbDecimal).Caption, ".");
}

// The control snaps to a size its buttons fill. At height 180 the buttons are 30 high with gaps of
// 5, and 5 * 30 + 6 * 5 is 180 again. A width of 400 changes nothing and is cut back to 272.
TEST_F(CalculatorTest, ScalingFollowsTheClientSize) {
  struct Case {
    int32_t W, H;
    int32_t ButtonHeight, ButtonWidth, Gap, Large, Font, CalcW, CalcH;
  } Cases[] = {
      {204, 134, 22, 28, 4, 48, 8, 204, 134},
      {272, 180, 30, 38, 5, 65, 11, 272, 180},
      {400, 180, 30, 38, 5, 65, 11, 272, 180},  // the height decides
      {50, 30, 22, 28, 4, 48, 8, 204, 134},     // never below 22
  };
  // The same control goes through all cases, so the result may depend only on the size asked for,
  // not on the previous scale. The last case shrinks from 30 back to 22.
  for (const Case& C : Cases) {
    Calc->SetBounds(10, 10, C.W, C.H);
    EXPECT_EQ(Calc->GetButtonHeight(), C.ButtonHeight) << C.W << "x" << C.H;
    EXPECT_EQ(Calc->GetButtonWidth(), C.ButtonWidth) << C.W << "x" << C.H;
    EXPECT_EQ(Calc->GetGap(), C.Gap) << C.W << "x" << C.H;
    EXPECT_EQ(Calc->GetLargeWidth(), C.Large) << C.W << "x" << C.H;
    EXPECT_EQ(Calc->GetFontSize(), C.Font) << C.W << "x" << C.H;
    EXPECT_EQ(Calc->GetWidth(), C.CalcW) << C.W << "x" << C.H;
    EXPECT_EQ(Calc->GetHeight(), C.CalcH) << C.W << "x" << C.H;
  }
  EXPECT_TRUE(Calc->GetFont()->GetStyle().Contains(fsBold) == false);
}

// Percent takes the left operand as its base when adding or subtracting: 12+3% adds 0.36, and
// 200-10% subtracts 20. Square root works on the displayed number alone and leaves the pending
// operation waiting, so 4+9@= is 4 + 3. Back on "-5" gives "0" rather than a lone minus, and a
// second separator is ignored, which turns 1.5.2 into 1.52.
TEST_F(CalculatorTest, EngineSequences) {
  struct Case {
    const char* Keys;
    const char* Display;
  } Cases[] = {
      {"12+3=", "15"},
      {"12+3%", "12.36"},
      {"50*10%", "5"},
      {"200-10%", "180"},
      {"1/0=", "Error"},
      {"1/0=5", "Error"},
      {"1/0=5c", "0"},
      {"1/0=e7", "7"},
      {"9@", "3"},
      {"4+9@=", "7"},
      {"4n@", "Error"},
      {"0-4@", "2"},
      {"0r", "Error"},
      {"4r", "0.25"},
      {"5nB", "0"},
      {"123B", "12"},
      {"5n", "-5"},
      {"1.5.2", "1.52"},
      {"2*3*4=", "24"},
      {"7=", "7"},
      {"12345678901234", "1234567890123"},    // the 14th digit is refused
      {"1234567890123n4", "-1234567890123"},  // the sign does not count, the limit holds
      {"123456789012n4", "-1234567890124"},
      {"1.234567890123", "1.23456789012"},   // the separator counts
      {"0+7000000r5", "1.428571428571E-7"},  // the exponent's minus is no sign
  };
  for (const Case& C : Cases) {
    // C clears the error state and any pending operator left by the case before, so each sequence
    // starts from 0.
    Calc->PressButton(kdcbC);
    Press(C.Keys);
    EXPECT_EQ(Calc->Display, C.Display) << C.Keys;
  }
}

TEST_F(CalculatorTest, ErrorsBeepAndFireAndBadDisplaysReadAsZero) {
  int Errors = 0, Results = 0, Changes = 0;
  Calc->OnCalcError = [&](TObject*) { ++Errors; };
  Calc->OnCalcResult = [&](TObject*) { ++Results; };
  Calc->OnDisplayChanged = [&](TObject*) { ++Changes; };
  // The beep counter is not reset here, so the checks compare with its starting value.
  const int Beeps = pt::BeepCount();
  Press("1/0=");
  EXPECT_EQ(Calc->GetState(), csError);
  EXPECT_EQ(Errors, 1);
  // "=" reports a result even when the calculation failed.
  EXPECT_EQ(Results, 1);
  Press("5");
  // The digit is refused in the error state and reported as a second error, with a second beep.
  EXPECT_EQ(Errors, 2);
  EXPECT_EQ(pt::BeepCount(), Beeps + 2);
  EXPECT_EQ(Calc->DisplayValue(), 0);
  Calc->SetBeepOnError(false);
  Press("c");
  Press("5");
  EXPECT_GT(Changes, 0);
  // An overflow to infinity is an error, not a display of "INF".
  Press("c1");
  Calc->Display = "1E308";
  // "*" takes 1E308 as the left operand and "1" opens the right one, whose text is then replaced
  // by 1E308. The product, 1E616, is beyond the largest double of about 1.8E308.
  Press("*1");
  Calc->Display = "1E308";
  Press("=");
  EXPECT_EQ(Calc->Display, "Error");
  EXPECT_EQ(Calc->GetState(), csError);
  EXPECT_EQ(pt::BeepCount(), Beeps + 2);  // beeping was turned off
  // A display a program filled with anything counts as 0.
  Press("c");
  Calc->Display = "abc";
  // "abc" becomes the left operand as 0, so the sum is 0 + 1.
  Press("+1=");
  EXPECT_EQ(Calc->Display, "1");
  // A handler may change the button.
  Calc->OnCalcButtonClick = [](TObject*, int32_t& Code) {
    if (Code == kdcb1) Code = kdcb2;
  };
  // The handler gets the code by reference and before it is carried out, so pressing 1 enters 2.
  Press("c1");
  EXPECT_EQ(Calc->Display, "2");
}

TEST_F(CalculatorTest, MemoryButtonsAreGrayedWhileTheMemoryIsZero) {
  EXPECT_TRUE(Calc->Button(kdcbMC).Grayed);
  EXPECT_TRUE(Calc->Button(kdcbMR).Grayed);
  EXPECT_FALSE(Calc->Button(kdcbMS).Grayed);
  // A stored 0 cannot be told from an empty memory, so MR stays gray.
  Press("0S");
  EXPECT_TRUE(Calc->Button(kdcbMR).Grayed);
  Press("5S");
  EXPECT_FALSE(Calc->Button(kdcbMC).Grayed);
  EXPECT_FALSE(Calc->Button(kdcbMR).Grayed);
  Press("3P");
  // 5 + 3. MS has closed the entry, so the 3 began a new number; had it been appended, M+ would
  // have added 53.
  EXPECT_EQ(Calc->GetMemory(), 8);
  // C resets the calculation but keeps the memory; only then does MR have something to bring back.
  Press("cR");
  EXPECT_EQ(Calc->Display, "8");
  Press("1");  // digits go on after the recalled value
  EXPECT_EQ(Calc->Display, "81");
  Press("L");
  EXPECT_TRUE(Calc->Button(kdcbMC).Grayed);
  EXPECT_EQ(Calc->GetMemory(), 0);
}

TEST_F(CalculatorTest, PasteDropsTheCurrencySymbol) {
  Clipboard()->SetAsText("12.5$");
  Calc->PasteFromClipboard();
  EXPECT_EQ(Calc->Display, "12.5");
  EXPECT_EQ(Calc->GetState(), csEntering);
  // A pasted number is still open for entry, so the 3 is appended.
  Press("3");
  EXPECT_EQ(Calc->Display, "12.53");
  Clipboard()->SetAsText("no number");
  Calc->PasteFromClipboard();
  EXPECT_EQ(Calc->Display, "0");
  Calc->Display = "42";
  Calc->CopyToClipboard();
  EXPECT_EQ(Clipboard()->GetAsText(), "42");
}

// Real key messages instead of PressButton, so the form has to be shown and the calculator focused
// first. Pump lets the queued messages run before each check.
TEST_F(CalculatorTest, AHeldDigitEntersOnceAndAHeldBackspaceRepeats) {
  Form->Show();
  Calc->SetFocus();
  Pump();
  pt::KeyDown('7');
  Pump();
  EXPECT_EQ(Calc->GetPressedButton(), kdcb7);
  // Two more key-downs without a key-up are what a held key sends. The display must still be "7",
  // not "777".
  pt::KeyDown('7');  // the keyboard's auto-repeat
  pt::KeyDown('7');
  Pump();
  pt::KeyUp('7');
  Pump();
  EXPECT_EQ(Calc->Display, "7");
  EXPECT_EQ(Calc->GetPressedButton(), kdcbNone);
  pt::TypeText("123");
  Pump();
  EXPECT_EQ(Calc->Display, "7123");
  // Backspace acts on each key-down: three of them take "7123" to "712", "71" and "7".
  pt::KeyDown(VK_BACK);
  pt::KeyDown(VK_BACK);
  pt::KeyDown(VK_BACK);
  Pump();
  pt::KeyUp(VK_BACK);
  Pump();
  EXPECT_EQ(Calc->Display, "7");
  // Keys of the key-down column.
  pt::KeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(Calc->Display, "0");
  pt::TypeText("9");
  pt::KeyPress(VK_F9);
  Pump();
  EXPECT_EQ(Calc->Display, "-9");
}

TEST_F(CalculatorTest, MouseReleaseOutsideTheButtonDoesNothing) {
  Form->Show();
  Pump();
  const TRect R = Calc->Button(kdcb5).Bounds;
  const TPoint In = ScreenPoint(Calc, (R.left + R.right) / 2, (R.top + R.bottom) / 2);
  pt::MouseClick(In.x, In.y);
  Pump();
  EXPECT_EQ(Calc->Display, "5");
  pt::MouseDown(In.x, In.y);
  Pump();
  EXPECT_TRUE(Calc->Button(kdcb5).Down);
  // The button is 28 wide and the press was at its centre, 14 from the edge, so 40 pixels is well
  // outside.
  pt::MouseMove(In.x + 40, In.y);
  Pump();
  EXPECT_FALSE(Calc->Button(kdcb5).Down);
  pt::MouseUp(In.x + 40, In.y);
  Pump();
  // Still a single 5: the release entered neither the button pressed first nor whatever lies under
  // the pointer.
  EXPECT_EQ(Calc->Display, "5");
  // A grayed button never looks pressed.
  const TRect M = Calc->Button(kdcbMR).Bounds;
  const TPoint Mp = ScreenPoint(Calc, (M.left + M.right) / 2, (M.top + M.bottom) / 2);
  pt::MouseDown(Mp.x, Mp.y);
  Pump();
  EXPECT_FALSE(Calc->Button(kdcbMR).Down);
  pt::MouseUp(Mp.x, Mp.y);
  Pump();
  EXPECT_EQ(Calc->Display, "5");
}

TEST_F(CalculatorTest, PaintGraysMemoryCaptionsAndFramesTheFocusedEquals) {
  Form->Show();
  Calc->SetFocus();
  Pump();
  HWND W = Calc->GetHandle();
  auto Count = [&](const TRect& R, uint32_t Colour) {
    int N = 0;
    // Compares every pixel of the rectangle; right and bottom are exclusive, as in any Windows
    // rectangle.
    for (int X = R.left; X < R.right; ++X)
      for (int Y = R.top; Y < R.bottom; ++Y) N += pt::ClientPixel(W, X, Y) == Colour;
    return N;
  };
  auto Rgb = [](TColor C) {
    // A COLORREF holds red in its low byte, while the pixels read here are 0xRRGGBB, so the bytes
    // are put in that order before comparing.
    const COLORREF R = ColorToRGB(C);
    return static_cast<uint32_t>(GetRValue(R) << 16 | GetGValue(R) << 8 | GetBValue(R));
  };
  TRect MR = Calc->Button(kdcbMR).Bounds;
  // Leaves out the button's edge, so that a border drawn in the shadow colour is not counted as
  // caption ink.
  InflateRect(&MR, -3, -3);
  TRect MS = Calc->Button(kdcbMS).Bounds;
  InflateRect(&MS, -3, -3);
  EXPECT_EQ(Count(MR, 0xFF0000), 0);  // no red ink on the grayed "MR"
  EXPECT_GT(Count(MR, Rgb(clBtnShadow)), 0);
  EXPECT_GT(Count(MS, 0xFF0000), 0);
  // The focus rectangle, 3 pixels in, on "=" alone.
  const TRect Eq = Calc->Button(kdcbEq).Bounds;
  const TRect Add = Calc->Button(kdcbAdd).Bounds;
  const uint32_t Face = Rgb(clBtnFace);
  auto FocusDots = [&](const TRect& B) {
    int N = 0;
    // Looks at one row, 3 pixels below the top. On the 28-wide "=" that is 22 pixels, and a dotted
    // line colours only some of them, hence the low threshold below.
    for (int X = B.left + 3; X < B.right - 3; ++X) N += pt::ClientPixel(W, X, B.top + 3) != Face;
    return N;
  };
  EXPECT_GT(FocusDots(Eq), 4);
  EXPECT_EQ(FocusDots(Add), 0);
  Calc->SetShowFocusRect(false);
  // The repaint has to happen before the pixels are read again.
  Pump();
  EXPECT_EQ(FocusDots(Eq), 0);
}

// Here the editor is shown and focused from the start, since every test drives it by keys.
class CalcEditTest : public ControlTest {
 public:
  void SetUp() override {
    Form = PlainForm(400, 300, 20, 20);
    Edit = new TkdCalcEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 121, 21);
    Form->Show();
    Edit->SetFocus();
    Pump();
  }
  // The modifier is held around the key press, and messages are pumped only after all keys are
  // sent.
  void Key(UINT Vk, UINT Modifier = 0) {
    if (Modifier) pt::KeyDown(Modifier);
    pt::KeyPress(Vk);
    if (Modifier) pt::KeyUp(Modifier);
    Pump();
  }
  bool Shown() {
    TkdPopupCalculator* C = Edit->GetCalculator();
    // The calculator may not exist yet, or exist without a window, so both are ruled out before
    // visibility is asked.
    return C && C->HandleAllocated() && IsWindowVisible(C->GetHandle());
  }
  TLocaleScope Locale{0x0409};
  TOwned<TForm> Form;
  TkdCalcEdit* Edit = nullptr;
};

TEST_F(CalcEditTest, AltDownTypeEnterShowsTheResultInTheField) {
  Key(VK_DOWN, VK_MENU);
  // An ASSERT, because the next line dereferences the calculator.
  ASSERT_TRUE(Shown());
  EXPECT_TRUE(Edit->GetCalculator()->Button(kdcbMR).Grayed);
  pt::TypeText("12+3=");
  Pump();
  // The field already shows 15 while the popup is open; Enter below only closes it and leaves the
  // text alone.
  EXPECT_EQ(Edit->GetText(), "15");
  Key(VK_RETURN);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(Edit->GetText(), "15");
  EXPECT_TRUE(Edit->GetModified());
  // An error left in the field becomes 0 when the popup closes.
  Key(VK_F4);
  ASSERT_TRUE(Shown());
  pt::TypeText("1/0=");
  Pump();
  EXPECT_EQ(Edit->GetText(), "Error");
  Key(VK_ESCAPE);
  EXPECT_FALSE(Shown());
  // Not the 15 from before: Escape closes the popup without bringing back the earlier text.
  EXPECT_EQ(Edit->GetText(), "0");
  // Each opening starts afresh: the memory is cleared.
  Key(VK_DOWN, VK_MENU);
  pt::TypeText("5");
  // Ctrl+M stores the 5 in the memory, which is why MR is no longer gray.
  Key('M', VK_CONTROL);
  EXPECT_FALSE(Edit->GetCalculator()->Button(kdcbMR).Grayed);
  Key(VK_UP, VK_MENU);
  EXPECT_FALSE(Shown());
  Key(VK_DOWN, VK_MENU);
  EXPECT_TRUE(Edit->GetCalculator()->Button(kdcbMR).Grayed);
  Key(VK_ESCAPE);
}

// Shown also covers the case in which no calculator was ever created.
TEST_F(CalcEditTest, ReadOnlyEditorNeverOpens) {
  Edit->SetReadOnly(true);
  Key(VK_DOWN, VK_MENU);
  EXPECT_FALSE(Shown());
}

}  // namespace
