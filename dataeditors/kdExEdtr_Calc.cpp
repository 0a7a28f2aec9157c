// The calculator: button table, scaling and layout, the engine, keys, mouse, painting,
// its drop-down variant and the calculator editor.
#include "dataeditors/kdExEdtr.h"

#include <algorithm>
#include <cmath>

#include "classlib/Clipbrd.h"
#include "classlib/Format.h"
#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"
#include "platform/win32_kernel.h"

// Implements a calculator control whose current number lives only in its display text:
// DisplayValue parses that text and SetDisplayValue formats a result back into it. Keyboard, mouse
// and popup keys all end in PressButton, which drives a small state machine (csStart, csEntering,
// csError) together with one pending operator and its left operand. Size changes go through
// UpdateMetrics, which picks a button size, lays the buttons out and also resets the engine. In
// the drop-down variant the display is the text of the attached editor, and that editor forwards
// its keys to the popup while it is open.
KLV_CLASS_IMPL(TCustomkdCalculator)
KLV_CLASS_IMPL(TkdPopupCalculator)
KLV_CLASS_IMPL(TkdInplaceCalcEdit)
KLV_CLASS_IMPL(TkdCalcEdit)

namespace {

// Each class is one branch of PressButton's switch, except ccDecimal, which is handled before the
// switch. "%" and "=" count as operators because both first complete a pending calculation.
enum TCalcClass {
  ccBack,
  ccClear,
  ccMemClear,
  ccMemRecall,
  ccMemStore,
  ccMemAdd,
  ccDigit,
  ccNegate,
  ccDecimal,
  ccOperator,
  ccSqrt,
  ccReciprocal
};

// Red is the lowest byte and blue the highest, so 0x0000FF is red and 0xFF0000 is blue.
constexpr TColor kMaroon = 0x000080, kRed = 0x0000FF, kBlue = 0xFF0000, kNavy = 0x800000;

struct TButtonDef {
  const char* Caption;
  TColor Color;
  TCalcClass Class;
};

// Indexed by button code, so the order must match the kdcb constants. Digits must also stay
// consecutive from kdcb0, and the four memory buttons from kdcbMC, because other code computes
// their codes by addition.
const TButtonDef kButtons[kdCalcButtonCount] = {
    {"Back", kMaroon, ccBack}, {"CE", kMaroon, ccClear},     {"C", kMaroon, ccClear}, {"MC", kRed, ccMemClear},
    {"MR", kRed, ccMemRecall}, {"MS", kRed, ccMemStore},     {"M+", kRed, ccMemAdd},  {"0", kBlue, ccDigit},
    {"1", kBlue, ccDigit},     {"2", kBlue, ccDigit},        {"3", kBlue, ccDigit},   {"4", kBlue, ccDigit},
    {"5", kBlue, ccDigit},     {"6", kBlue, ccDigit},        {"7", kBlue, ccDigit},   {"8", kBlue, ccDigit},
    {"9", kBlue, ccDigit},     {"+/-", kBlue, ccNegate},     {".", kBlue, ccDecimal}, {"/", kRed, ccOperator},
    {"*", kRed, ccOperator},   {"-", kRed, ccOperator},      {"+", kRed, ccOperator}, {"sqrt", kNavy, ccSqrt},
    {"%", kNavy, ccOperator},  {"1/x", kNavy, ccReciprocal}, {"=", kRed, ccOperator},
};

// The keypad rows of the five columns.
const int32_t kKeypad[4][5] = {{kdcb7, kdcb8, kdcb9, kdcbDiv, kdcbSqrt},
                               {kdcb4, kdcb5, kdcb6, kdcbMul, kdcbPercent},
                               {kdcb1, kdcb2, kdcb3, kdcbSub, kdcbRev},
                               {kdcb0, kdcbNegate, kdcbDecimal, kdcbAdd, kdcbEq}};

// Rounds halves to even, as the class library's Round.
int32_t RoundEven(double X) { return static_cast<int32_t>(std::nearbyint(X)); }

bool IsArithmetic(int32_t Op) { return Op == kdcbDiv || Op == kdcbMul || Op == kdcbSub || Op == kdcbAdd; }

// ClosePopup compares the editor's text with this string, so Error and that check must both take
// it from here.
std::string ErrorText() {
  TkdExEdtrResources* R = kdExEdtrResources();
  return R ? R->CalcError : "Error";
}

// The key-down column: the button a key presses, or kdcbNone.
int32_t ButtonOfKey(uint16_t Key, TShiftState Shift) {
  // Ctrl+C gives no button here because it arrives again in KeyPress as character 3, which copies.
  // Without Ctrl the same key is the C button.
  const bool Ctrl = Shift.Contains(ssCtrl);
  switch (Key) {
    case VK_DELETE: return kdcbCE;
    case VK_ESCAPE: return kdcbC;
    case 'C': return Ctrl ? kdcbNone : kdcbC;
    case 'L': return Ctrl ? kdcbMC : kdcbNone;
    case 'R': return Ctrl ? kdcbMR : kdcbRev;
    case 'M': return Ctrl ? kdcbMS : kdcbNone;
    case 'P': return Ctrl ? kdcbMP : kdcbNone;
    case VK_F9: return kdcbNegate;
    case VK_RETURN: return kdcbEq;
    default: return kdcbNone;
  }
}

// The character column.
int32_t ButtonOfChar(char C) {
  if (C >= '0' && C <= '9') return kdcb0 + (C - '0');
  // Tested before the fixed characters, so the locale's separator wins if it is also one of them.
  if (C == FormatSettings().DecimalSeparator) return kdcbDecimal;
  switch (C) {
    case '\b': return kdcbBack;
    case '/': return kdcbDiv;
    case '*': return kdcbMul;
    case '-': return kdcbSub;
    case '+': return kdcbAdd;
    case '@': return kdcbSqrt;
    case '%': return kdcbPercent;
    case '=': return kdcbEq;
    default: return kdcbNone;
  }
}

// Right and bottom edges are outside, as in Windows rectangles, so adjoining areas never both
// claim a point.
bool Contains(const TRect& R, int32_t X, int32_t Y) { return X >= R.left && X < R.right && Y >= R.top && Y < R.bottom; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Construction, scaling and layout.

TCustomkdCalculator::TCustomkdCalculator(TComponent* AOwner) : TkdInplacePopupControl(AOwner) {
  for (int32_t K = 0; K < kdCalcButtonCount; ++K) {
    FButtons[K].Code = K;
    FButtons[K].Caption = kButtons[K].Caption;
    FButtons[K].Color = kButtons[K].Color;
  }
  SetColor(clBtnFace);
  SetTabStop(true);
  {
    // The first size is the constructor's; the metrics follow the next size change.
    TScopedValue<bool> Scaling(FScaling, true);
    // FScaling is set here, so the BoundsChanged this may cause returns from UpdateMetrics at once
    // and the initial metrics stay as they are.
    SetBounds(GetLeft(), GetTop(), FCalcWidth, FCalcHeight);
  }
  LayoutButtons();
}

TCustomkdCalculator::~TCustomkdCalculator() = default;

// Finds the button height whose total height comes closest to the room available, then derives the
// other metrics from it. A client of 414 x 200 gives a target of min(200, 274) = 200. Height 33
// with gap 6 needs 5 * 33 + 6 * 6 = 201, which misses by 1, while 32 needs 196 and 34 needs 206.
// The buttons become 42 wide, the font 12 and the calculator 304 x 201.
void TCustomkdCalculator::Rescale(int32_t ClientWidth, int32_t ClientHeight) {
  const int32_t Target = std::min(ClientHeight, RoundEven(ClientWidth * 137.0 / 207.0));
  auto Misfit = [&](int32_t H) { return std::abs(5 * H + 6 * RoundEven(4.0 * H / 22) - Target); };
  // 22 is the smallest button height, so a small client is outgrown and UpdateMetrics enlarges the
  // control. The total height rises with every step, so the first step that brings no improvement
  // ends the search at the best fit, and a tie keeps the smaller height.
  int32_t H = 22;
  // A limit keeps a huge window from a long scan; no screen holds buttons this tall.
  while (H < 2000 && Misfit(H + 1) < Misfit(H)) ++H;
  FButtonHeight = H;
  FButtonWidth = RoundEven(28.0 * H / 22);
  FHorzGap = FVertGap = RoundEven(4.0 * H / 22);
  FLargeWidth = RoundEven(17.0 * FButtonWidth / 10);
  FFontSize = RoundEven(8.0 * H / 22);
  FCalcHeight = 5 * H + 6 * FVertGap;
  // Six button columns, with 4 extra pixels between the memory column and the keypad.
  // LayoutButtons places its columns by the same sum, so the two must change together.
  FCalcWidth = 6 * FButtonWidth + 8 * FHorzGap + 4;
}

// Places the buttons from the current metrics and then clears the engine, so every layout drops
// the memory and any pending operator. The display text is left alone.
void TCustomkdCalculator::LayoutButtons() {
  const int32_t H = FButtonHeight, W = FButtonWidth, G = FHorzGap, L = FLargeWidth;
  auto RowTop = [&](int32_t R) { return G + R * (H + G); };
  // The keypad starts after the left margin, the memory column, two gaps and the 4 extra pixels.
  // With a width of 28 and a gap of 4 the first column begins at 8 + 28 + 4 + 4 = 44.
  auto ColLeft = [&](int32_t C) { return 2 * G + W + 4 + G + C * (W + G); };
  for (int32_t R = 0; R < 4; ++R) {
    for (int32_t C = 0; C < 5; ++C) {
      FButtons[kKeypad[R][C]].Bounds = TRect{ColLeft(C), RowTop(R + 1), ColLeft(C) + W, RowTop(R + 1) + H};
    }
    FButtons[kdcbMC + R].Bounds = TRect{G, RowTop(R + 1), G + W, RowTop(R + 1) + H};
  }
  // The top row is filled from right to left, flush with the "=" column, so the keypad bounds must
  // be set first. At the base size "=" ends at 200, which puts C at 152 to 200, CE at 100 to 148
  // and Back at 48 to 96.
  int32_t Right = FButtons[kdcbEq].Bounds.right;
  for (int32_t Code : {kdcbC, kdcbCE, kdcbBack}) {
    FButtons[Code].Bounds = TRect{Right - L, G, Right, G + H};
    Right -= L + G;
  }
  // Replaces the table's "." so that the caption shows the character PressButton really appends.
  FButtons[kdcbDecimal].Caption = std::string(1, FormatSettings().DecimalSeparator);
  GetFont()->SetSize(FFontSize);
  GetFont()->SetStyle(FFontSize >= 10 ? TFontStyles{fsBold} : TFontStyles{});
  Reset();
  UpdateMemoryButtons();
}

void TCustomkdCalculator::BoundsChanged(bool Resized) {
  TkdInplacePopupControl::BoundsChanged(Resized);
  if (Resized) UpdateMetrics();
}

// Fits the metrics to the client area and then the control to the metrics. It needs a valid client
// rectangle, which is why DropDown creates the window before calling it.
void TCustomkdCalculator::UpdateMetrics() {
  // The SetBounds below leads back here through BoundsChanged; without this guard the control
  // would resize itself recursively.
  if (FScaling) return;
  FScaling = true;
  const TRect C = GetClientRect();
  Rescale(C.right, C.bottom);
  // The frame thickness is measured before the resize, while the width and height still belong to
  // the client rectangle read above.
  LayoutButtons();
  // The client takes the calculator's size (the frame around it stays).
  const int32_t DW = GetWidth() - C.right, DH = GetHeight() - C.bottom;
  if (C.right != FCalcWidth || C.bottom != FCalcHeight)
    SetBounds(GetLeft(), GetTop(), FCalcWidth + DW, FCalcHeight + DH);
  FScaling = false;
  Invalidate();
}

// kdcbEq as the operator means that nothing is pending. FOperand needs no clearing, since it is
// read only into calculations that a pending arithmetic operator uses.
void TCustomkdCalculator::Reset() {
  FState = csStart;
  FMemory = 0;
  FOperator = kdcbEq;
}

void TCustomkdCalculator::UpdateMemoryButtons() {
  // MC and MR are grayed while the memory holds zero, so storing 0 looks the same as clearing it.
  // Only a change of state repaints.
  const bool Empty = FMemory == 0;
  for (int32_t Code : {kdcbMC, kdcbMR}) {
    if (FButtons[Code].Grayed != Empty) {
      FButtons[Code].Grayed = Empty;
      InvalidateButton(Code);
    }
  }
}

void TCustomkdCalculator::InvalidateButton(int32_t Code) {
  // Before the window exists there is nothing to repaint, and asking for the handle could create
  // it too early.
  if (Code < 0 || Code >= kdCalcButtonCount || !HandleAllocated()) return;
  const TRect R = FButtons[Code].Bounds;
  InvalidateRect(GetHandle(), &R, FALSE);
}

void TCustomkdCalculator::SetButtonStyle(TkdButtonStyle Value) {
  if (FButtonStyle == Value) return;
  FButtonStyle = Value;
  Invalidate();
}

void TCustomkdCalculator::SetShowButtonFrame(bool Value) {
  if (FShowButtonFrame == Value) return;
  FShowButtonFrame = Value;
  Invalidate();
}

void TCustomkdCalculator::SetShowFocusRect(bool Value) {
  if (FShowFocusRect == Value) return;
  FShowFocusRect = Value;
  InvalidateButton(kdcbEq);
}

// ---------------------------------------------------------------------------------------
// The engine.

double TCustomkdCalculator::DisplayValue() {
  // The display holds the error text in this state, so it is not parsed.
  if (FState == csError) return 0;
  std::string S = Trim(GetDisplayText());
  if (S.empty()) S = "0";
  double V;
  // A display that is no number (a program may write anything) counts as 0.
  return TryStrToFloat(S, V, FormatSettings()) ? V : 0;
}

// Results are rounded to the precision when they become text, and later steps read that text back.
// With a precision of 2, 1 / 3 shows 0.33 and multiplying by 3 gives 0.99, not 1.
void TCustomkdCalculator::SetDisplayValue(double Value) {
  // Overflow ends here: a product too large for a double is infinite and puts the calculator into
  // the error state instead of being shown.
  if (!std::isfinite(Value)) {
    Error();
    return;
  }
  const int Digits = std::clamp<int>(FPrecision, 2, 18);
  const std::string S = FloatToStrG(Value, Digits, FormatSettings());
  // Unchanged text is neither written nor reported, so OnDisplayChanged fires here only for a real
  // change.
  if (S != GetDisplayText()) {
    SetDisplayText(S);
    if (OnDisplayChanged) OnDisplayChanged(this);
  }
}

// Turns a finished result into a fresh "0" before the first key of a new number. In csEntering it
// does nothing, so further keys extend the same number.
void TCustomkdCalculator::BeginEntry() {
  if (FState != csStart) return;
  FState = csEntering;
  SetDisplayText("0");
}

void TCustomkdCalculator::Error() {
  FState = csError;
  SetDisplayText(ErrorText());
  if (FBeepOnError) MessageBeep(0);
  if (OnCalcError) OnCalcError(this);
}

// Runs one button, whatever its source. The state tells whether the display holds a live operand
// (csEntering) or a value that the next digit replaces (csStart); an operator calculates only in
// the first case.
void TCustomkdCalculator::PressButton(int32_t Code) {
  // Fires before the range check and the error lock, so handlers also see codes that have no
  // effect.
  if (OnCalcButtonClick) OnCalcButtonClick(this, Code);
  if (Code < 0 || Code >= kdCalcButtonCount) return;
  // An error locks the calculator until CE or C. Any other button signals the error again, with
  // its beep and event.
  if (FState == csError && Code != kdcbCE && Code != kdcbC) {
    Error();
    return;
  }
  const char Sep = FormatSettings().DecimalSeparator;
  // After a result of 7 this key gives "0." rather than "7.", because BeginEntry starts a new
  // number. A second separator in the same number is ignored.
  if (Code == kdcbDecimal) {
    BeginEntry();
    const std::string S = GetDisplayText();
    if (S.find(Sep) == std::string::npos) SetDisplayText(S + Sep);
    return;
  }
  switch (kButtons[Code].Class) {
    case ccDigit: {
      BeginEntry();
      std::string S = GetDisplayText();
      // The lone zero is replaced rather than extended, so "0" then 5 gives "5", not "05".
      if (S == "0") S.clear();
      // A leading minus sign is no digit; one inside an exponent ("1E-7") buys no room.
      const size_t Limit = static_cast<size_t>(std::max<int>(2, FPrecision)) + (!S.empty() && S[0] == '-' ? 1 : 0);
      if (S.size() < Limit) {
        SetDisplayText(S + static_cast<char>('0' + (Code - kdcb0)));
      } else if (FBeepOnError) {
        MessageBeep(0);
      }
      break;
    }
    case ccBack: {
      BeginEntry();
      const std::string S = GetDisplayText();
      // Removing the last digit must leave a number: both "7" and "-7" become "0", never an empty
      // text or a bare minus sign.
      if (S.size() <= 1 || (S.size() == 2 && S[0] == '-'))
        SetDisplayText("0");
      else
        SetDisplayText(S.substr(0, S.size() - 1));
      break;
    }
    // The state is left as it was, so a number being entered remains the operand and a result
    // remains a result.
    case ccNegate: SetDisplayValue(-DisplayValue()); break;
    case ccClear:
      // The state is cleared before the display is written, because DisplayValue and the next key
      // depend on it. CE and C share this branch and both drop the pending operator, while the
      // memory survives.
      FState = csStart;
      SetDisplayValue(0);
      FOperator = kdcbEq;
      break;
    case ccSqrt:
    case ccReciprocal: {
      // With an operator pending the result must count as its second operand: 5 + 9 sqrt shows 3,
      // and "=" then gives 8. With none pending the next digit starts a new number. Error may
      // override this state below, so it is set first.
      FState = IsArithmetic(FOperator) ? csEntering : csStart;
      const double V = DisplayValue();
      if (Code == kdcbSqrt ? V < 0 : V == 0)
        Error();
      else
        SetDisplayValue(Code == kdcbSqrt ? std::sqrt(V) : 1 / V);
      break;
    }
    case ccMemStore:
    case ccMemAdd:
      FState = csStart;
      FMemory = Code == kdcbMS ? DisplayValue() : static_cast<double>(FMemory + DisplayValue());
      // A sum that overflowed would make every later recall an error, so the memory falls back to
      // zero.
      if (!std::isfinite(static_cast<double>(FMemory))) FMemory = 0;
      UpdateMemoryButtons();
      break;
    case ccMemRecall:
      // Forcing csStart first makes BeginEntry replace a half-typed number and switch to
      // csEntering, so the recalled value serves as an operand for the pending operator.
      FState = csStart;
      BeginEntry();
      SetDisplayValue(static_cast<double>(FMemory));
      break;
    case ccMemClear:
      FMemory = 0;
      UpdateMemoryButtons();
      break;
    // Works strictly from left to right: for 2 + 3 * 4 =, the "*" key completes 2 + 3 and keeps 5
    // as the left operand, and "=" gives 20. Pressing "*" straight after "+" calculates nothing
    // and only replaces the operator, since no second number was entered.
    case ccOperator: {
      if (FState == csEntering) {
        // Set before the calculation, because Error must be able to replace it with csError.
        FState = csStart;
        double V = DisplayValue();
        const double Operand = static_cast<double>(FOperand);
        // After + or - the percentage is taken of the left operand: 200 + 10 % adds 20 and shows
        // 220. After * or / it is a plain fraction: 200 * 10 % is 200 * 0.1 = 20. With nothing
        // pending the display keeps its value.
        if (Code == kdcbPercent) {
          if (FOperator == kdcbDiv || FOperator == kdcbMul)
            V = V / 100;
          else if (FOperator == kdcbSub || FOperator == kdcbAdd)
            V = Operand * V / 100;
        }
        switch (FOperator) {
          case kdcbDiv:
            if (V == 0)
              Error();
            else
              SetDisplayValue(Operand / V);
            break;
          case kdcbMul: SetDisplayValue(Operand * V); break;
          case kdcbSub: SetDisplayValue(Operand - V); break;
          case kdcbAdd: SetDisplayValue(Operand + V); break;
          default: break;
        }
      }
      FOperator = Code;
      // Taken from the display, so the next step continues with the rounded value the user sees.
      // After an error this is 0.
      FOperand = DisplayValue();
      if ((Code == kdcbPercent || Code == kdcbEq) && OnCalcResult) OnCalcResult(this);
      break;
    }
    default: break;
  }
}

void TCustomkdCalculator::CopyToClipboard() { Clipboard()->SetAsText(GetDisplayText()); }

void TCustomkdCalculator::PasteFromClipboard() {
  if (!Clipboard()->HasFormat(CF_TEXT)) return;
  std::string S = Clipboard()->GetAsText();
  const std::string& Cur = FormatSettings().CurrencyString;
  // An empty currency string would be found at position 0 forever, so the loop must not run for
  // it.
  if (!Cur.empty())
    for (size_t P; (P = S.find(Cur)) != std::string::npos;) S.erase(P, Cur.size());
  double V;
  if (TryStrToFloat(Trim(S), V, FormatSettings())) {
    // The pasted number counts as typed: a pending operator will use it and further digits extend
    // it.
    SetDisplayValue(V);
    FState = csEntering;
  } else {
    SetDisplayValue(0);
  }
}

// ---------------------------------------------------------------------------------------
// Keys and mouse.

void TCustomkdCalculator::PressByKeyboard(int32_t Code) {
  // Shared by KeyDown and KeyPress. FDownButton remembers the key until KeyUp, so auto-repeat
  // cannot press a digit or an operator again.
  if (FDownButton == Code) {
    // A held key: only Back repeats.
    if (Code == kdcbBack) PressButton(Code);
    return;
  }
  const int32_t Old = FDownButton;
  if (Old != kdcbNone) FButtons[Old].Down = false;
  FDownButton = Code;
  // A grayed button does not look pressed, but its action below still runs.
  FButtons[Code].Down = !FButtons[Code].Grayed;
  InvalidateButton(Old);
  InvalidateButton(Code);
  // Paints the pressed look at once, before PressButton runs handlers that may take time.
  if (HandleAllocated()) UpdateWindow(GetHandle());
  PressButton(Code);
}

void TCustomkdCalculator::ReleaseKeyboardButton() {
  if (FDownButton == kdcbNone) return;
  FButtons[FDownButton].Down = false;
  InvalidateButton(FDownButton);
  FDownButton = kdcbNone;
}

void TCustomkdCalculator::KeyDown(uint16_t& Key, TShiftState Shift) {
  TkdInplacePopupControl::KeyDown(Key, Shift);
  if (Key == VK_INSERT && Shift == TShiftState{ssShift}) {
    PasteFromClipboard();
    return;
  }
  if (Key == VK_INSERT && Shift == TShiftState{ssCtrl}) {
    CopyToClipboard();
    return;
  }
  const int32_t Code = ButtonOfKey(Key, Shift);
  if (Code != kdcbNone) PressByKeyboard(Code);
}

void TCustomkdCalculator::KeyPress(char& Key) {
  TkdInplacePopupControl::KeyPress(Key);
  if (Key == 22) {
    PasteFromClipboard();
    return;
  }
  if (Key == 3) {
    CopyToClipboard();
    return;
  }
  const int32_t Code = ButtonOfChar(Key);
  if (Code != kdcbNone) PressByKeyboard(Code);
}

void TCustomkdCalculator::KeyUp(uint16_t& Key, TShiftState Shift) {
  TkdInplacePopupControl::KeyUp(Key, Shift);
  ReleaseKeyboardButton();
}

int32_t TCustomkdCalculator::ButtonAt(int32_t X, int32_t Y) const {
  for (int32_t K = 0; K < kdCalcButtonCount; ++K)
    if (Contains(FButtons[K].Bounds, X, Y)) return K;
  return kdcbNone;
}

void TCustomkdCalculator::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // A popup leaves the focus with its editor, so only a calculator standing on its own takes it.
  if (!GetIsPopup() && CanFocus() && !Focused()) SetFocus();
  TkdInplacePopupControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const int32_t Code = ButtonAt(X, Y);
  if (Code == kdcbNone) return;
  // The capture keeps mouse messages coming when the pointer leaves the window, so the release is
  // seen there too.
  if (HandleAllocated()) SetCapture(GetHandle());
  FTracking = true;
  ReleaseKeyboardButton();
  FDownButton = Code;
  // Pressing only arms the button; MouseUp performs it. A grayed button never gets Down by mouse
  // and therefore never performs.
  FButtons[Code].Down = !FButtons[Code].Grayed;
  InvalidateButton(Code);
}

void TCustomkdCalculator::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TkdInplacePopupControl::MouseMove(Shift, X, Y);
  if (FTracking && FDownButton != kdcbNone) {
    // Sliding off the pressed button raises it and sliding back lowers it, so a click can be
    // cancelled by releasing elsewhere.
    const bool Over = Contains(FButtons[FDownButton].Bounds, X, Y) && !FButtons[FDownButton].Grayed;
    if (Over != FButtons[FDownButton].Down) {
      FButtons[FDownButton].Down = Over;
      InvalidateButton(FDownButton);
    }
  }
  if (FButtonStyle == bsExtraFlat) {
    const TRect C = GetClientRect();
    const int32_t Hot = Contains(C, X, Y) ? ButtonAt(X, Y) : kdcbNone;
    if (Hot != FHotButton) {
      InvalidateButton(FHotButton);
      FHotButton = Hot;
      InvalidateButton(FHotButton);
    }
  }
}

void TCustomkdCalculator::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TkdInplacePopupControl::MouseUp(Button, Shift, X, Y);
  if (!FTracking || Button != mbLeft) return;
  FTracking = false;
  if (GetCapture() == GetHandle()) ReleaseCapture();
  const int32_t Code = FDownButton;
  FDownButton = kdcbNone;
  // A key release during the mouse press may already have cleared the button through
  // ReleaseKeyboardButton.
  if (Code == kdcbNone) return;
  // All press state is read and cleared before PressButton, since its handlers may run arbitrary
  // code.
  const bool Perform = FButtons[Code].Down;
  FButtons[Code].Down = false;
  InvalidateButton(Code);
  if (Perform) PressButton(Code);
}

// Keeps the arrow keys from moving the focus to another control in a dialog.
LRESULT TCustomkdCalculator::DialogCode() { return DLGC_WANTARROWS; }

void TCustomkdCalculator::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // Paint covers the whole client area itself, so erasing first would only cause flicker.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TkdInplacePopupControl::Dispatch(Message);
      // The focus rectangle is drawn on "=" alone, so no other button needs repainting.
      InvalidateButton(kdcbEq);
      return;
    case CM_ENABLEDCHANGED:
    case CM_FONTCHANGED:
      TkdInplacePopupControl::Dispatch(Message);
      Invalidate();
      return;
    case CM_MOUSELEAVE:
      if (FHotButton != kdcbNone) {
        InvalidateButton(FHotButton);
        FHotButton = kdcbNone;
      }
      break;
    default: break;
  }
  TkdInplacePopupControl::Dispatch(Message);
}

void TCustomkdCalculator::CreateParams(TCreateParams& Params) {
  TkdInplacePopupControl::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN | WS_TABSTOP;
  // Without double-click messages the second of two quick clicks arrives as a normal button press,
  // so fast clicking enters both digits.
  Params.WindowClass.style &= ~CS_DBLCLKS;
}

// ---------------------------------------------------------------------------------------
// Painting.

void TCustomkdCalculator::Paint() {
  // Draws each button off screen where a shared bitmap is available, then fills only the area
  // between the buttons. Cutting the buttons out of the background region keeps the fill from
  // painting over them.
  HDC DC = GetCanvas()->GetHandle();
  const TRect Client = GetClientRect();
  HRGN Background = CreateRectRgn(0, 0, Client.right, Client.bottom);
  TkdExEdtrResources* Res = kdExEdtrResources();
  TBitmap* Buffer = Res ? Res->CalcBitmap.get() : nullptr;
  for (int32_t K = 0; K < kdCalcButtonCount; ++K) {
    const TRect& R = FButtons[K].Bounds;
    HRGN B = CreateRectRgn(R.left, R.top, R.right, R.bottom);
    CombineRgn(Background, Background, B, RGN_DIFF);
    DeleteObject(B);
    const int32_t W = R.right - R.left, H = R.bottom - R.top;
    if (Buffer) {
      // The buffer is shared and only ever grows, so it suits the largest button drawn so far and
      // is rarely reallocated.
      if (Buffer->GetWidth() < W || Buffer->GetHeight() < H)
        Buffer->SetSize(std::max(Buffer->GetWidth(), W), std::max(Buffer->GetHeight(), H));
      HDC BDC = Buffer->GetCanvas()->GetHandle();
      PaintButton(BDC, K, TRect{0, 0, W, H});
      BitBlt(DC, R.left, R.top, W, H, BDC, 0, 0, SRCCOPY);
    } else {
      PaintButton(DC, K, R);
    }
  }
  HBRUSH Back = CreateSolidBrush(ColorToRGB(GetColor()));
  FillRgn(DC, Background, Back);
  DeleteObject(Back);
  DeleteObject(Background);
}

void TCustomkdCalculator::PaintButton(HDC DC, int32_t Code, TRect R) {
  const TkdCalcButtonInfo& B = FButtons[Code];
  const bool Down = B.Down && !B.Grayed;
  HBRUSH Face = CreateSolidBrush(ColorToRGB(GetColor()));
  FillRect(DC, &R, Face);
  DeleteObject(Face);
  switch (FButtonStyle) {
    case bsStandard: DrawFrameControl(DC, &R, DFC_BUTTON, DFCS_BUTTONPUSH | (Down ? DFCS_PUSHED : 0)); break;
    case bsFlat: DrawEdge(DC, &R, Down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT); break;
    case bsExtraFlat:
      if (Down || Code == FHotButton) DrawEdge(DC, &R, Down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
      break;
  }
  HGDIOBJ OldFont = SelectObject(DC, GetFont()->GetHandle());
  SetBkMode(DC, TRANSPARENT);
  TRect T = R;
  // The caption moves with the pressed face, while the frame and focus rectangle stay in place.
  if (Down) OffsetRect(&T, 2, 2);
  const UINT Flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  // A disabled caption is drawn twice, light and shifted by one pixel and then dark on top, which
  // gives the engraved look.
  if (!GetEnabled()) {
    TRect E = T;
    OffsetRect(&E, 1, 1);
    SetTextColor(DC, ColorToRGB(clBtnHighlight));
    DrawText(DC, B.Caption.c_str(), static_cast<int>(B.Caption.size()), &E, Flags);
    SetTextColor(DC, ColorToRGB(clBtnShadow));
  } else {
    SetTextColor(DC, ColorToRGB(B.Grayed ? clBtnShadow : B.Color));
  }
  DrawText(DC, B.Caption.c_str(), static_cast<int>(B.Caption.size()), &T, Flags);
  SelectObject(DC, OldFont);
  if (FShowButtonFrame) {
    TRect F = R;
    InflateRect(&F, -3, -3);
    // The corner diameter follows the height: a 22-pixel button has a 16-pixel frame and corners
    // of 12.
    const int32_t D = (F.bottom - F.top) - 4;
    HPEN Pen = CreatePen(PS_SOLID, 1, ColorToRGB(clBtnShadow));
    HGDIOBJ OP = SelectObject(DC, Pen), OB = SelectObject(DC, GetStockObject(NULL_BRUSH));
    RoundRect(DC, F.left, F.top, F.right, F.bottom, D, D);
    // The old objects go back before the pen is deleted, because a pen still selected into a DC
    // must not be deleted.
    SelectObject(DC, OP);
    SelectObject(DC, OB);
    DeleteObject(Pen);
  }
  if (Code == kdcbEq && FShowFocusRect && HandleAllocated() && GetFocus() == GetHandle()) {
    TRect F = R;
    InflateRect(&F, -3, -3);
    DrawFocusRect(DC, &F);
  }
}

// ---------------------------------------------------------------------------------------
// The drop-down calculator.

TkdPopupCalculator::TkdPopupCalculator(TComponent* AOwner) : TCustomkdCalculator(AOwner) { SetIsPopup(true); }

std::string TkdPopupCalculator::GetDisplayText() { return FEdit ? FEdit->GetText() : std::string("0"); }

void TkdPopupCalculator::SetDisplayText(const std::string& Value) {
  // A read-only editor keeps its text, so button presses change nothing in it.
  if (!FEdit || !FEdit->CanModify()) return;
  // When the editor refuses the text the popup gives up before the failure goes on.
  TScopeExit CloseOnFailure([this] { ClosePopup(); });
  FEdit->SetText(Value);
  FEdit->SetModified(true);
  CloseOnFailure.Dismiss();
}

void TkdPopupCalculator::ClosePopup() {
  TCustomkdCalculator::ClosePopup();
  // The error text must not remain as the editor's value once the calculator is gone, so it
  // becomes "0".
  if (FEdit && FEdit->GetText() == ErrorText()) {
    FEdit->SetText("0");
    FEdit->SetModified(true);
  }
}

void TkdPopupCalculator::KeyDown(uint16_t& Key, TShiftState Shift) {
  const bool Alt = Shift.Contains(ssAlt);
  // These keys are taken before the inherited handler. Enter completes the calculation and closes,
  // and Escape closes instead of acting as C.
  if (((Key == VK_UP || Key == VK_DOWN) && Alt) || Key == VK_F4) {
    ClosePopup();
    return;
  }
  if (Key == VK_RETURN) {
    PressButton(kdcbEq);
    ClosePopup();
    return;
  }
  if (Key == VK_ESCAPE) {
    ClosePopup();
    return;
  }
  TCustomkdCalculator::KeyDown(Key, Shift);
}

void TkdPopupCalculator::KeyPress(char& Key) {
  TCustomkdCalculator::KeyPress(Key);
  // The inherited call has already pressed "=", so the result is in the editor before the popup
  // closes.
  if (Key == '=' && FQuickClose) ClosePopup();
}

// ---------------------------------------------------------------------------------------
// The calculator editor.

TkdInplaceCalcEdit::TkdInplaceCalcEdit(TComponent* AOwner) : TkdInplaceDropDownEdit(AOwner) {}

TkdInplaceCalcEdit::~TkdInplaceCalcEdit() = default;

// Prepares the popup afresh on each opening; the calculator object is kept between openings. Since
// the layout resets the engine, the editor's text acts as a finished value: on "120", typing 5
// replaces it, while + 5 = gives 125.
void TkdInplaceCalcEdit::DropDown() {
  if (FPopupOpen || !IsTextEditable()) return;
  if (!FCalculator)
    FCalculator = std::make_unique<TkdPopupCalculator>(nullptr);
  else if (FCalculator->HandleAllocated())
    FCalculator->ReleaseWindow();
  FCalculator->SetOwnerEdit(this);
  SetActivePopup(FCalculator.get());
  DoDropDown();
  FCalculator->SetPopupBorder(EffectivePopupBorder());
  FCalculator->SetShadow(GetStyle()->GetShadow());
  // Must come before the layout, which then sets its own size and boldness on the font.
  FCalculator->GetFont()->Assign(GetFont());
  FCalculator->SetQuickClose(FQuickClose);
  FCalculator->SetBeepOnError(FBeepOnError);
  FCalculator->SetButtonStyle(FButtonStyle);
  FCalculator->SetShowButtonFrame(FShowButtonFrame);
  FCalculator->SetPrecision(FPrecision);
  FCalculator->SetShowFocusRect(false);
  // From here on the display reads and writes this editor, so it must be set before the popup is
  // shown.
  FCalculator->SetEdit(this);
  FCalculator->HandleNeeded();
  FCalculator->UpdateMetrics();
  FCalculator->LayoutButtons();
  PlacePopup(FCalculator.get(), false);
  FPopupOpen = true;
  FCalculator->ShowPopup();
}

bool TkdInplaceCalcEdit::DropDownKey(uint16_t& Key, TShiftState Shift) {
  // While the calculator is open it takes the keys itself (Enter is its "=").
  if (IsPopupOpen() && FCalculator && FCalculator->HandleAllocated()) {
    // With Alt held the key goes out as a system key with the Alt bit set in lParam, so that the
    // popup recognises Alt+Up and Alt+Down as closing keys.
    SendMessage(FCalculator->GetHandle(), Shift.Contains(ssAlt) ? WM_SYSKEYDOWN : WM_KEYDOWN, Key,
                Shift.Contains(ssAlt) ? 0x20000000 : 0);
    // The Enter character already queued for the editor is removed, or the editor would handle
    // Enter a second time. The handle is checked again because the message just sent may have run
    // handlers.
    if (Key == VK_RETURN && HandleAllocated()) {
      MSG M;
      PeekMessage(&M, GetHandle(), WM_CHAR, WM_CHAR, PM_REMOVE);
    }
    // Clearing the key marks it as used, so the editor does not act on it as well.
    Key = 0;
    return true;
  }
  return TkdInplaceDropDownEdit::DropDownKey(Key, Shift);
}

void TkdInplaceCalcEdit::CloseUp(bool Accept) {
  // Does nothing unless the calculator is on screen, so repeated calls are harmless.
  if (FCalculator && FCalculator->HandleAllocated() && IsWindowVisible(FCalculator->GetHandle()))
    FCalculator->ClosePopup();
}

void TkdInplaceCalcEdit::WndProc(TMessage& Message) {
  // The release must follow the key press to the popup; otherwise its button would stay down and
  // the next press of the same key would count as a held key.
  if (Message.Msg == WM_KEYUP && IsPopupOpen() && FCalculator && FCalculator->HandleAllocated()) {
    Message.Result = SendMessage(FCalculator->GetHandle(), WM_KEYUP, Message.WParam, Message.LParam);
    return;
  }
  TkdInplaceDropDownEdit::WndProc(Message);
}

TkdCalcEdit::TkdCalcEdit(TComponent* AOwner) : TkdInplaceCalcEdit(AOwner) { InitStandalone(); }
