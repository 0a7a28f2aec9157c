// The spin edit item: its value rules, keys, and the view's buttons with their repeat.
#include "bars/kdBarExtSpin.h"

#include <cmath>

#include "bars/kdBar.h"
#include "bars/kdBarExtItems.h"
#include "classlib/Format.h"
#include "classlib/SysUtils.h"
#include "platform/win32_user.h"

// Keeps a number as text and steps it from the keyboard, the mouse and the wheel. The item has no
// separate number: it parses its text whenever the value is asked for and writes results through
// one text routine that adds the unit. While a view edits, steps go into the view's field and the
// item's own text stays as it was. The view finds its buttons by the rectangle stored at its last
// paint. Key and mouse presses share one pressed state, and a running timer marks the press as the
// mouse's.
KLV_CLASS_IMPL(TkdBarSpinEdit)
KLV_CLASS_IMPL(TkdBarSpinEditControl)

namespace {

// The largest doubles that still convert to a 64-bit integer.
constexpr double kSpinInt64Max = 9223372036854774784.0;
// The ends differ because 2^63 - 1 has no double: the nearest one below 2^63 is 2^63 - 1024, while
// -2^63 is exact.
constexpr double kSpinInt64Min = -9223372036854775808.0;
// The largest float whose 15-digit text still reads back (the largest double's text
// rounds up beyond it).
constexpr double kSpinFloatMax = 1.79769313486231E308;

}  // namespace

// ---------------------------------------------------------------------------------------
// TkdBarSpinEdit

TkdBarSpinEdit::TkdBarSpinEdit(TComponent* AOwner) : TkdBarEdit(AOwner) {
  ExtItemsInitialization();
  FText = "0";
}

// The NaN test comes first since every comparison with NaN is false; it would pass the bounds
// below and reach the integer cast in ValueToText. Infinities end at the limits of the type.
double TkdBarSpinEdit::Truncate(double Value) const {
  if (std::isnan(Value)) return 0;
  if (FValueType == svtFloat)
    return Value > kSpinFloatMax ? kSpinFloatMax : Value < -kSpinFloatMax ? -kSpinFloatMax : Value;
  // Numbers beyond what an integer text can hold are held at its ends.
  if (Value >= kSpinInt64Max) return kSpinInt64Max;
  if (Value <= kSpinInt64Min) return kSpinInt64Min;
  return std::trunc(Value);
}

// One nonzero bound is enough to switch the range on: with 0 and 100, 150 becomes 100 and -3
// becomes 0. With both at 0 only the limits of the type apply.
double TkdBarSpinEdit::Clamp(double Value) const {
  Value = Truncate(Value);
  if (FMinValue != 0 || FMaxValue != 0) {
    if (Value < FMinValue) Value = FMinValue;
    if (Value > FMaxValue) Value = FMaxValue;
  }
  return Value;
}

// Truncates again because callers may pass a number that was never clamped; the cast to int64_t is
// defined only within the 64-bit range.
std::string TkdBarSpinEdit::ValueToText(double Value) const {
  Value = Truncate(Value);
  std::string S = FValueType == svtFloat ? FloatToStrG(Value, 15) : IntToStr(static_cast<int64_t>(Value));
  // "-0" reads as 0 and is written so.
  if (S == "-0") S = "0";
  return FPrefixPlace == ppStart ? FPrefix + S : S + FPrefix;
}

// With the suffix "1" the number 11 is written "111"; taking the unit from the end gives 11 back.
std::string TkdBarSpinEdit::WithoutPrefix(const std::string& Text) const {
  if (FPrefix.empty() || Text.size() < FPrefix.size()) return Text;
  // Taken off where it belongs first: a unit such as "-" or "1" may also occur inside the
  // number, and the text the item writes must read back as the same number.
  if (FPrefixPlace == ppEnd && Text.compare(Text.size() - FPrefix.size(), FPrefix.size(), FPrefix) == 0)
    return Text.substr(0, Text.size() - FPrefix.size());
  if (FPrefixPlace == ppStart && Text.compare(0, FPrefix.size(), FPrefix) == 0) return Text.substr(FPrefix.size());
  // A unit found elsewhere is still accepted, but only its first occurrence goes: "$3" reads as 3
  // even when the unit belongs at the end.
  const size_t At = Text.find(FPrefix);
  if (At == std::string::npos) return Text;
  return Text.substr(0, At) + Text.substr(At + FPrefix.size());
}

// TextToValue hides a failed conversion behind MinValue, so a caller that must tell bad text from
// a real number asks here first.
bool TkdBarSpinEdit::IsValidText(const std::string& Text) const {
  const std::string S = WithoutPrefix(Text);
  if (FValueType == svtFloat) {
    double D;
    return TryStrToFloat(S, D);
  }
  int64_t I;
  return TryStrToInt64(S, I);
}

double TkdBarSpinEdit::TextToValue(const std::string& Text) const {
  const std::string S = WithoutPrefix(Text);
  if (FValueType == svtFloat) {
    double D;
    return TryStrToFloat(S, D) ? D : FMinValue;
  }
  // A number beyond the 64-bit range does not convert: it is an error like any other.
  int64_t I;
  return TryStrToInt64(S, I) ? static_cast<double>(I) : FMinValue;
}

// Calls the inherited setter with text already in normal form. With the suffix " pt", both "12"
// and "12 pt" are stored as "12 pt".
void TkdBarSpinEdit::SetText(const std::string& Value) {
  if (!IsValidText(Value)) return;
  TkdBarEdit::SetText(ValueToText(Clamp(TextToValue(Value))));
}

// Compares numbers, not texts, so setting the present value again writes nothing.
void TkdBarSpinEdit::SetValue(double Value) {
  const double Y = Clamp(Value);
  if (Y != GetValue()) TkdBarEdit::SetText(ValueToText(Y));
}

// The check follows the truncation: as an integer, 0.5 turns into 0 and then 1, while 2.7 gives 2.
// A step therefore never stands still or runs backwards because of its sign.
void TkdBarSpinEdit::SetIncrement(double Value) {
  Value = Truncate(Value);
  if (FValueType == svtInteger ? Value < 1 : Value <= 0) Value = 1;
  FIncrement = Value;
}

// Pulls the lower bound along so that Min <= Max holds before anything is clamped. The item's text
// and the edited field are then brought into range separately, as they can differ during an edit.
void TkdBarSpinEdit::SetMaxValue(double Value) {
  Value = Truncate(Value);
  if (Value == FMaxValue) return;
  FMaxValue = Value;
  if (FMinValue > FMaxValue) FMinValue = FMaxValue;
  SetValue(GetValue());
  SetEditValue(GetEditValue());
}

// Mirror of SetMaxValue: from the default bounds, a minimum of 10 lifts the maximum to 10 and a
// value of 0 to 10.
void TkdBarSpinEdit::SetMinValue(double Value) {
  Value = Truncate(Value);
  if (Value == FMinValue) return;
  FMinValue = Value;
  if (FMaxValue < FMinValue) FMaxValue = FMinValue;
  SetValue(GetValue());
  SetEditValue(GetEditValue());
}

// The number must be read before the unit changes: "5%" no longer converts once the unit is "$",
// and would come back as MinValue.
void TkdBarSpinEdit::SetPrefix(const std::string& Value) {
  if (Value == FPrefix) return;
  const double Old = GetValue();
  FPrefix = Value;
  TkdBarEdit::SetText(ValueToText(Old));
}

// Read under the old place first. With the unit "1" at the end, 13 is stored as "131"; read with
// the unit at the start it would be 31.
void TkdBarSpinEdit::SetPrefixPlace(TkdBarSpinEditPrefixPlace Value) {
  if (Value == FPrefixPlace) return;
  const double Old = GetValue();
  FPrefixPlace = Value;
  TkdBarEdit::SetText(ValueToText(Old));
}

void TkdBarSpinEdit::SetValueType(TkdBarSpinEditValueType Value) {
  if (Value == FValueType) return;
  // Both numbers are taken under the old type, because "2.5" fails to convert as an integer and
  // would read as MinValue.
  const double OldValue = GetValue(), OldEdit = GetEditValue();
  FValueType = Value;
  if (Value == svtInteger) {
    // Needs the new FValueType in place, since Truncate rounds by it.
    SetIncrement(FIncrement);
    const double Min = Truncate(FMinValue), Max = Truncate(FMaxValue);
    FMinValue = Min;
    FMaxValue = std::max(Min, Max);
  }
  // The texts are written again even when the number stays: "1.5" is no integer text.
  TkdBarEdit::SetText(ValueToText(Clamp(OldValue)));
  // SetEditValue would skip the write when the number is equal, so the field is written directly.
  WriteValue(Clamp(OldEdit));
}

TkdBarSpinEditControl* TkdBarSpinEdit::EditingSpinView() const {
  return dynamic_cast<TkdBarSpinEditControl*>(EditingView());
}

// Field text that does not convert counts as MinValue: with a minimum of -10, a lone "-" steps up
// to -9.
double TkdBarSpinEdit::GetEditValue() const {
  const TkdBarSpinEditControl* V = EditingSpinView();
  return TextToValue(V ? V->GetEditText() : FText);
}

// Does not clamp; callers pass a number already in range.
void TkdBarSpinEdit::WriteValue(double Value) {
  if (TkdBarSpinEditControl* V = EditingSpinView()) {
    V->SetEditText(ValueToText(Value));
    CurChange();
  } else {
    TkdBarEdit::SetText(ValueToText(Value));
  }
}

void TkdBarSpinEdit::SetEditValue(double Value) {
  const double Y = Clamp(Value);
  if (Y != GetEditValue()) WriteValue(Y);
}

// The event comes after the step, so a handler sees the new edit value, and it is raised even when
// the range kept the value where it was.
void TkdBarSpinEdit::ButtonClick(TkdBarSpinEditButton Button) {
  if (Button == sebUp)
    SetEditValue(GetEditValue() + FIncrement);
  else if (Button == sebDown)
    SetEditValue(GetEditValue() - FIncrement);
  if (OnButtonClick) OnButtonClick(this, Button);
}

void TkdBarSpinEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  TkdBarEdit::KeyDown(Key, Shift);
  // The inherited handler runs first and can use up the key by changing it, in which case nothing
  // steps.
  if (Key != VK_UP && Key != VK_DOWN) return;
  TkdBarSpinEditControl* V = EditingSpinView();
  if (!V || GetReadOnly()) return;
  const auto Button = Key == VK_UP ? sebUp : sebDown;
  Key = 0;
  // A running timer means the mouse holds a button, so the key is swallowed without a step.
  // Otherwise each repeated key-down message steps once more.
  if (V->GetTimer() == 0) V->PressButton(Button);
}

void TkdBarSpinEdit::KeyUp(uint16_t& Key, TShiftState Shift) {
  TkdBarEdit::KeyUp(Key, Shift);
  if (Key != VK_UP && Key != VK_DOWN) return;
  // Only ends a press made by key; one made by the mouse ends with its own release.
  if (TkdBarSpinEditControl* V = EditingSpinView(); V && V->GetTimer() == 0) V->ReleaseButton();
}

// Filters single characters, not the whole text: "0-3" can be typed when the minimum is negative,
// and it reads as MinValue.
void TkdBarSpinEdit::KeyPress(char& Key) {
  TkdBarEdit::KeyPress(Key);
  if (Key == 0) return;
  const bool Passes = Key == '\b' || (Key >= '0' && Key <= '9') || (Key == '-' && FMinValue < 0) ||
                      (FValueType == svtFloat && Key == FormatSettings().DecimalSeparator);
  if (!Passes) Key = 0;
}

// ---------------------------------------------------------------------------------------
// TkdBarSpinEditControl

TkdBarSpinEditControl::~TkdBarSpinEditControl() { StopTimer(); }

TkdBarSpinEdit* TkdBarSpinEditControl::SpinEdit() const { return dynamic_cast<TkdBarSpinEdit*>(Item()); }

int32_t TkdBarSpinEditControl::ButtonsWidth(int32_t Height, int32_t Width) {
  // For a height of 22 the arrow is (11 - 2) / 2 = 4 and the buttons take 4 * 4 + 3 = 19.
  const int32_t W = 4 * ArrowSize(Height) + 3;
  return W < Width / 2 ? W : 0;
}

void TkdBarSpinEditControl::Paint(HDC DC, const RECT& R, int32_t PaintType) {
  const int32_t Buttons = ButtonsWidth(R.bottom - R.top, R.right - R.left);
  RECT Field = R;
  Field.right -= Buttons;
  PaintField(DC, Field, PaintType, 0, false);
  // Cleared before the early return, so a view painted without buttons keeps no old area that
  // would still answer to the mouse.
  FButtonsRect = RECT{0, 0, 0, 0};
  TkdBarManager* M = GetBarManager();
  TkdBarItemControlPainterClass Painter = M ? M->PainterClass() : nullptr;
  if (Buttons == 0 || !Painter || !FParent) return;
  RECT B{Field.right, R.top, R.right, R.bottom};
  TkdBarPaintWindow W;
  TkdBarPaintView V;
  DescribeView(DC, PaintType, W, V);
  Painter->DrawProgressFrame(V, DC, B);
  FButtonsRect = B;
  const int32_t S = ArrowSize(R.bottom - R.top);
  for (int32_t Part = sebUp; Part <= sebDown; ++Part)
    Painter->DrawSpinButton(V, DC, FDrawnPressed, FPressedButton, Part, V.Hot, (B.bottom - B.top) / 2, S, 2 * S - 1, B);
}

TkdBarSpinEditButton TkdBarSpinEditControl::ButtonAt(POINT P) const {
  TkdBarSpinEdit* E = SpinEdit();
  if (!E || E->GetReadOnly() || !FParent || !FParent->HandleAllocated()) return sebNone;
  // The stored rectangle is in the parent's client coordinates, while P comes in those of the edit
  // window.
  if (FWindow) MapWindowPoints(FWindow, FParent->GetHandle(), &P, 1);
  if (!PtInRect(&FButtonsRect, P)) return sebNone;
  // An odd height gives the spare row to the lower button: from 2 to 23 the middle is 12, so 11 is
  // up and 12 is down.
  return P.y < FButtonsRect.top + (FButtonsRect.bottom - FButtonsRect.top) / 2 ? sebUp : sebDown;
}

void TkdBarSpinEditControl::SetDrawnPressed(bool Value) {
  if (FDrawnPressed == Value) return;
  FDrawnPressed = Value;
  Repaint();
}

void TkdBarSpinEditControl::PressButton(TkdBarSpinEditButton Button) {
  FPressedButton = Button;
  // Reset first so that SetDrawnPressed sees a change and repaints, even when a repeated key left
  // the flag set or the other button was pressed.
  FDrawnPressed = false;
  SetDrawnPressed(true);
  if (TkdBarSpinEdit* E = SpinEdit()) E->ButtonClick(Button);
}

void TkdBarSpinEditControl::StopTimer() {
  if (FTimer == 0) return;
  if (FWindow) KillTimer(FWindow, FTimer);
  FTimer = 0;
}

void TkdBarSpinEditControl::ReleaseButton() {
  // On Win32 this sends WM_CAPTURECHANGED at once, and for a mouse press WndProc then clears the
  // state itself; the check below returns without a second repaint.
  if (FWindow && GetCapture() == FWindow) ReleaseCapture();
  StopTimer();
  if (FPressedButton == sebNone && !FDrawnPressed) return;
  FPressedButton = sebNone;
  FDrawnPressed = false;
  Repaint();
}

void TkdBarSpinEditControl::StartMousePress(TkdBarSpinEditButton Button) {
  if (!FWindow || Button == sebNone) return;
  SetCapture(FWindow);
  const TLifeFlag::TWatch Alive = FLife.Watch();
  PressButton(Button);
  // The click handler may have destroyed the view or ended the press, so the watch is asked before
  // any member is touched.
  if (!Alive.Alive() || !FWindow || FPressedButton == sebNone) return;
  // The times are unsigned: 500 gives 400, but a time of 100 or less would reach zero or wrap, so
  // it becomes 1.
  const UINT First = GetDoubleClickTime() > kRepeatInterval ? GetDoubleClickTime() - kRepeatInterval : 1;
  FTimer = SetTimer(FWindow, kFirstRepeatTimer, First, nullptr) ? kFirstRepeatTimer : 0;
}

void TkdBarSpinEditControl::Press(bool ByMouse) {
  TkdBarSpinEditButton Button = sebNone;
  if (ByMouse && FParent && FParent->HandleAllocated()) {
    POINT P{};
    GetCursorPos(&P);
    ::ScreenToClient(FParent->GetHandle(), &P);
    TkdBarSpinEdit* E = SpinEdit();
    if (E && !E->GetReadOnly() && PtInRect(&FButtonsRect, P))
      Button = P.y < FButtonsRect.top + (FButtonsRect.bottom - FButtonsRect.top) / 2 ? sebUp : sebDown;
  }
  const TLifeFlag::TWatch Alive = FLife.Watch();
  TkdBarEditControl::Press(ByMouse);
  // A press on a button starts editing and steps at once, as a press in the field would.
  if (Alive.Alive() && FEditing && Button != sebNone && FPressedButton == sebNone) StartMousePress(Button);
}

void TkdBarSpinEditControl::Deactivate() {
  // Lets go of the capture and the timer before the inherited code ends the view's activity.
  ReleaseButton();
  TkdBarEditControl::Deactivate();
}

LRESULT TkdBarSpinEditControl::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam, bool& Handled) {
  // Signed, because a captured mouse also reports positions left of or above the window.
  const POINT P{static_cast<int16_t>(LOWORD(LParam)), static_cast<int16_t>(HIWORD(LParam))};
  switch (Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (FPressedButton != sebNone) break;
      const TkdBarSpinEditButton B = ButtonAt(P);
      if (B == sebNone) break;
      Handled = true;
      StartMousePress(B);
      return 0;
    }
    case WM_TIMER:
      // FTimer is compared too, since a WM_TIMER already queued can arrive after its timer was
      // killed.
      if (WParam == kFirstRepeatTimer && FTimer == kFirstRepeatTimer) {
        Handled = true;
        KillTimer(FWindow, kFirstRepeatTimer);
        // Changes timers without stepping, so the second step comes a further 100 ms later, a full
        // double-click time after the press.
        FTimer = SetTimer(FWindow, kRepeatTimer, kRepeatInterval, nullptr) ? kRepeatTimer : 0;
        return 0;
      }
      if (WParam == kRepeatTimer && FTimer == kRepeatTimer) {
        Handled = true;
        // The steps pause while the mouse is off the button.
        if (FDrawnPressed && FPressedButton != sebNone)
          if (TkdBarSpinEdit* E = SpinEdit()) E->ButtonClick(FPressedButton);
        return 0;
      }
      break;
    case WM_MOUSEMOVE:
      if (FTimer != 0 && FPressedButton != sebNone) {
        Handled = true;
        SetDrawnPressed(ButtonAt(P) == FPressedButton);
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      if (FPressedButton != sebNone && FTimer != 0) {
        Handled = true;
        ReleaseButton();
        return 0;
      }
      break;
    case WM_CAPTURECHANGED:
      // The mouse was taken away: the held button lets go (the capture is gone already).
      if (FTimer != 0) {
        StopTimer();
        FPressedButton = sebNone;
        FDrawnPressed = false;
        Repaint();
      }
      break;
    case WM_KILLFOCUS:
      // The key-up message will go to another window, so a press by key has to end here as well.
      if (FTimer != 0 || FPressedButton != sebNone) ReleaseButton();
      break;
    case WM_MOUSEWHEEL:
      // One step for each message, whatever the size of the turn; a read-only item takes the
      // message but does not step.
      if (FEditing) {
        Handled = true;
        if (TkdBarSpinEdit* E = SpinEdit(); E && !E->GetReadOnly())
          E->ButtonClick(static_cast<int16_t>(HIWORD(WParam)) < 1 ? sebDown : sebUp);
        return 0;
      }
      break;
    default: break;
  }
  return TkdBarEditControl::WndProc(Msg, WParam, LParam, Handled);
}
