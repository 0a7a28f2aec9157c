// The spin editor.
#include <cmath>
#include <limits>

#include "classlib/Format.h"
#include "classlib/SysUtils.h"
#include "platform/win32_kernel.h"
#include "dataeditors/kdCntner.h"
#include "dataeditors/kdEditor.h"

// Edits a number kept as text: GetValue parses it, SetValue limits it to the range, formats it and
// writes it back when the text differs. Arrow keys, wheel and the two buttons all step through
// StepPart. The buttons lie in the window's frame; SpinRects places them for painting and for
// PartAt's hit tests alike. FPressedPart is the button held down and FHotPart the one under the
// pointer; for a mouse press, the capture and a timer repeat the step until ReleasePart or the
// loss of the capture ends it. CreateViewData copies this state for drawing.
KLV_CLASS_IMPL(TkdSpinEditViewData)
KLV_CLASS_IMPL(TkdInplaceSpinEdit)

namespace {

// The number format of the user's locale (its decimal separator), read once.
const TFormatSettings& LocaleNumbers() {
  static const TFormatSettings S = [] {
    TFormatSettings R;
    GetLocaleFormatSettings(LOCALE_USER_DEFAULT, R);
    return R;
  }();
  return S;
}

int32_t Ht(const TRect& R) { return R.bottom - R.top; }

}  // namespace

TkdInplaceSpinEdit::TkdInplaceSpinEdit(TComponent* AOwner) : TkdInplaceMaskEdit(AOwner) { SetText("0"); }

TkdInplaceSpinEdit::~TkdInplaceSpinEdit() { StopTimer(); }

// ---------------------------------------------------------------------------------------
// The value.

std::string TkdInplaceSpinEdit::FormatValue(double X) const {
  if (FValueType == vtFloat) return FloatToStrG(X, 15, LocaleNumbers());
  // Half to the even neighbour, then as a 64-bit integer (saturated: a double beyond 64
  // bits has no integer to write).
  const double R = std::nearbyint(X);
  // As a double this literal rounds up to 2^63, one past the largest int64_t, so the test must be
  // >=: casting 2^63 itself would overflow.
  constexpr double Limit = 9223372036854775807.0;
  if (R >= Limit) return IntToStr(std::numeric_limits<int64_t>::max());
  if (R <= -Limit) return IntToStr(std::numeric_limits<int64_t>::min());
  return IntToStr(static_cast<int64_t>(R));
}

double TkdInplaceSpinEdit::GetValue() {
  const std::string T = GetText();
  if (FValueType == vtFloat) {
    double V = 0;
    if (!T.empty() && TryStrToFloat(T, V, LocaleNumbers())) return V;
    return FMinValue;
  }
  // Integers are read as written, also beyond 32 bits.
  int64_t V = 0;
  // The characters $ and x would make the text a hexadecimal number; such text counts as
  // unreadable and gives the minimum.
  if (!T.empty() && T.find_first_of("$xX") == std::string::npos && TryStrToInt64(T, V)) return static_cast<double>(V);
  return std::trunc(FMinValue);
}

// Cuts towards zero, so -2.9 gives -2, and saturates: 3000000000 gives 2147483647. The limits are
// tested before the cast, which is undefined for a double out of range.
int32_t TkdInplaceSpinEdit::GetIntValue() {
  const double V = std::trunc(GetValue());
  if (std::isnan(V)) return 0;
  if (V >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (V <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(V);
}

void TkdInplaceSpinEdit::SetValue(double X) {
  if (std::isnan(X)) return;
  // Equal bounds mean no limits: with both at 0 a value of 500 stays, with 0 and 10 it becomes 10.
  if (FMinValue != FMaxValue) X = std::fmin(std::fmax(X, FMinValue), FMaxValue);
  // Tested after the limits, so an infinite value still becomes a finite bound; without one it is
  // refused.
  if (!std::isfinite(X)) return;
  const std::string T = FormatValue(X);
  if (T == GetText()) return;
  // Setting the value from code must not count as an edit, so the flag is put back after SetText;
  // StepPart sets it itself afterwards.
  const bool WasModified = GetModified();
  SetText(T);
  SetModified(WasModified);
}

void TkdInplaceSpinEdit::SetMaxValue(double X) {
  if (std::isnan(X)) return;
  if (X < FMinValue) X = FMinValue;
  if (X == FMaxValue) return;
  FMaxValue = X;
  SetValue(GetValue());
}

void TkdInplaceSpinEdit::SetMinValue(double X) {
  if (std::isnan(X)) return;
  if (X > FMaxValue) X = FMaxValue;
  if (X == FMinValue) return;
  FMinValue = X;
  SetValue(GetValue());
}

// Sets the range without marking it as stored, which lets RestoreDefaults apply the binding's
// range; SetMinMaxValues marks it first.
void TkdInplaceSpinEdit::ApplyMinMaxValues(double AMin, double AMax) {
  if (std::isnan(AMin) || std::isnan(AMax)) return;
  FMinValue = std::fmin(AMin, AMax);
  FMaxValue = AMax;
  SetValue(GetValue());
}

void TkdInplaceSpinEdit::SetMinMaxValues(double AMin, double AMax) {
  FStoredValues |= kdsvMinValue | kdsvMaxValue;
  ApplyMinMaxValues(AMin, AMax);
}

void TkdInplaceSpinEdit::SetValueType(TkdValueType Value) {
  if (FValueType == Value) return;
  // Read in the old type, written in the new one.
  const double V = GetValue();
  FValueType = Value;
  if (!GetText().empty()) SetValue(V);
}

// Works on the unsigned code, so bytes above 127 count as printable, not as control characters.
// Control characters pass, but with FEditorEnabled off Backspace is refused along with all
// printable ones.
bool TkdInplaceSpinEdit::IsValidChar(char Key) {
  const unsigned char C = static_cast<unsigned char>(Key);
  if (!FEditorEnabled && (C == VK_BACK || C >= 32)) return false;
  if (C < 32) return true;
  if (C == '+' || C == '-' || (C >= '0' && C <= '9')) return true;
  return FValueType == vtFloat && Key == LocaleNumbers().DecimalSeparator;
}

void TkdInplaceSpinEdit::RestoreDefaults() {
  TkdInplaceMaskEdit::RestoreDefaults();
  // The range comes before the type, so that SetValueType rewrites the value within the new
  // bounds.
  ApplyMinMaxValues(BindingMinValue(), BindingMaxValue());
  SetValueType(BindingIsFloat() ? vtFloat : vtInt);
}

void TkdInplaceSpinEdit::ValidateEdit() {
  TkdInplaceMaskEdit::ValidateEdit();
  // Only an edited text is rewritten: in an integer editor "007" becomes "7", and text that is no
  // number becomes the minimum.
  if (GetModified()) SetValue(GetValue());
}

// ---------------------------------------------------------------------------------------
// Stepping.

void TkdInplaceSpinEdit::StepPart(TkdSpinPart Part) {
  if (Part == spNone) return;
  if (!IsTextEditable()) {
    MessageBeep(0);
    return;
  }
  if (!CanModify()) return;
  const double Inc = GetIncrement();
  SetValue(Part == spUp ? GetValue() + Inc : GetValue() - Inc);
  // Must follow SetValue, which restores the flag it found.
  SetModified(true);
}

void TkdInplaceSpinEdit::StopTimer() {
  if (FTimer && HandleAllocated()) KillTimer(GetHandle(), KD_SPIN_TIMER);
  FTimer = 0;
}

void TkdInplaceSpinEdit::RepaintFrame() {
  if (HandleAllocated()) SendMessage(GetHandle(), WM_NCPAINT, 1, 0);
}

void TkdInplaceSpinEdit::ReleasePart() {
  StopTimer();
  const bool Changed = FPressedPart != spNone || FHotPart != spNone;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once: its handler then finds
  // nothing pressed and does not repaint a second time.
  FPressedPart = spNone;
  FHotPart = spNone;
  if (HandleAllocated() && GetCapture() == GetHandle()) ReleaseCapture();
  if (Changed) RepaintFrame();
}

// ---------------------------------------------------------------------------------------
// View data, layout and painting.

int32_t TkdInplaceSpinEdit::GetButtonWidth(TkdEditViewData* ViewData) {
  auto* VD = dynamic_cast<TkdSpinEditViewData*>(ViewData);
  if (!VD || !VD->ButtonShown) return 0;
  int32_t W = GetSystemMetrics(SM_CXVSCROLL);
  if (W % 2 == 0) W -= 1;
  W = std::max(W, 13);
  if (VD->ButtonStyle == btsFlat || VD->ButtonStyle == btsSimple) W -= 1;
  return W;
}

std::unique_ptr<TkdEditViewData> TkdInplaceSpinEdit::CreateViewData(bool PaintCopy) {
  std::unique_ptr<TkdEditViewData> VD = TkdInplaceMaskEdit::CreateViewData(PaintCopy);
  if (auto* S = dynamic_cast<TkdSpinEditViewData*>(VD.get())) {
    S->ButtonShown = !(GetStyle()->GetButtonTransparence() == ebtHideInactive && !GetMouseInside() &&
                       !(IsFocused() && GetEnabled()));
    // A press without the capture comes from a key. The pointer's hit tests may have cleared
    // FHotPart meanwhile, and DrawBorder draws a button pressed only when it is hot too, so the
    // pressed part stands in for it.
    const bool ByKeyboard = FPressedPart != spNone && !(HandleAllocated() && GetCapture() == GetHandle());
    S->HotPart = ByKeyboard ? FPressedPart : FHotPart;
    S->PressedPart = FPressedPart;
  }
  return VD;
}

void TkdInplaceSpinEdit::CalcLayout(TkdEditViewData* ViewData, bool AutoSize, TkdEditLayout& L) {
  TkdInplaceMaskEdit::CalcLayout(ViewData, AutoSize, L);
  L.InnerRect.right = std::max(L.InnerRect.left, L.InnerRect.right - GetButtonWidth(ViewData));
}

// Expects a layout from CalcLayout, whose inner rectangle has already given up the buttons' width,
// so they start at its right edge. An odd height gives the spare row to the lower button: 17
// splits into 8 and 9.
void TkdInplaceSpinEdit::SpinRects(const TkdEditLayout& L, TkdEditViewData* ViewData, TRect& Up, TRect& Down) {
  const int32_t W = GetButtonWidth(ViewData);
  const TRect Area = Rect(L.InnerRect.right, L.InnerRect.top, L.InnerRect.right + W, L.InnerRect.bottom);
  const int32_t Mid = Area.top + Ht(Area) / 2;
  Up = Rect(Area.left, Area.top, Area.right, Mid);
  Down = Rect(Area.left, Mid, Area.right, Area.bottom);
}

void TkdInplaceSpinEdit::DrawBorder(HDC DC, const TkdEditLayout& L, TkdEditViewData* ViewData) {
  TkdInplaceMaskEdit::DrawBorder(DC, L, ViewData);
  auto* VD = dynamic_cast<TkdSpinEditViewData*>(ViewData);
  if (!VD || GetButtonWidth(VD) == 0) return;
  TRect Up, Down;
  SpinRects(L, VD, Up, Down);
  TkdEditButtonViewInfo B;
  B.Index = -1;
  B.Width = GetButtonWidth(VD);
  for (const TkdSpinPart Part : {spUp, spDown}) {
    B.Kind = Part == spUp ? 3 : 1;
    const bool Hot = VD->HotPart == Part;
    TkdInplaceDropDownEdit::DrawButton(DC, Part == spUp ? Up : Down, VD, B, Hot, Hot && VD->PressedPart == Part);
  }
}

// Takes a point relative to the window's top left corner, not the client area's, and lays the
// editor out afresh at its present size. Hidden buttons have no width, so no point falls in them.
TkdSpinPart TkdInplaceSpinEdit::PartAt(const TPoint& P) {
  if (!HandleAllocated()) return spNone;
  std::unique_ptr<TkdEditViewData> VD = CreateViewData(false);
  RECT WR;
  GetWindowRect(GetHandle(), &WR);
  VD->ViewBounds = TRect{0, 0, WR.right - WR.left, WR.bottom - WR.top};
  TkdEditLayout L;
  EditClass().CalcLayout(VD.get(), false, L);
  TRect Up, Down;
  SpinRects(L, VD.get(), Up, Down);
  if (P.x < Up.left || P.x >= Up.right || P.y < Up.top || P.y >= Down.bottom) return spNone;
  return P.y < Up.bottom ? spUp : spDown;
}

// ---------------------------------------------------------------------------------------
// Keys, mouse and messages.

void TkdInplaceSpinEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (!FEditorEnabled && IsTextChangingKey(Key, Shift)) {
    Key = 0;
    return;
  }
  // With FUseCtrlIncrement set, a plain arrow skips this block, goes to the inherited handler and
  // is discarded after it.
  if ((Key == VK_UP || Key == VK_DOWN) && (!FUseCtrlIncrement || Shift.Contains(ssCtrl))) {
    FPressedPart = FHotPart = Key == VK_UP ? spUp : spDown;
    if (HandleAllocated() && GetCapture() == GetHandle()) ReleaseCapture();
    RepaintFrame();
    StepPart(FPressedPart);
    Key = 0;
    return;
  }
  TkdInplaceMaskEdit::KeyDown(Key, Shift);
  // The caret never moves on Up and Down.
  if (Key == VK_UP || Key == VK_DOWN) Key = 0;
}

void TkdInplaceSpinEdit::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_UP || Key == VK_DOWN) ReleasePart();
  TkdInplaceMaskEdit::KeyUp(Key, Shift);
}

void TkdInplaceSpinEdit::KeyPress(char& Key) {
  // The form moves the focus on Tab; the character it leaves behind is no text.
  if (Key == '\t' && !KeepsTab() && !(DialogCode() & (DLGC_WANTTAB | DLGC_WANTALLKEYS))) {
    Key = 0;
    return;
  }
  // Either key types the locale's separator; an integer editor then refuses it through
  // IsValidChar.
  if (Key == ',' || Key == '.') Key = LocaleNumbers().DecimalSeparator;
  const unsigned char C = static_cast<unsigned char>(Key);
  if ((C == VK_BACK || C >= 32) && !IsValidChar(Key)) {
    MessageBeep(0);
    Key = 0;
    return;
  }
  TkdInplaceMaskEdit::KeyPress(Key);
}

bool TkdInplaceSpinEdit::DoMouseWheel(TShiftState, int32_t WheelDelta, TPoint) {
  const TkdSpinPart Saved = FPressedPart;
  StepPart(WheelDelta <= 0 ? spDown : spUp);
  FPressedPart = Saved;
  return true;
}

void TkdInplaceSpinEdit::SetMouseInside(bool Value) {
  TkdInplaceMaskEdit::SetMouseInside(Value);
  if (!Value && FHotPart != spNone && FPressedPart == spNone) {
    FHotPart = spNone;
    RepaintFrame();
  }
}

void TkdInplaceSpinEdit::ContainerMouseDown(int32_t X, int32_t Y) {
  if (!FContainer || !HandleAllocated()) return;
  POINT P{X, Y};
  ::ClientToScreen(FContainer->GetHandle(), &P);
  RECT WR;
  GetWindowRect(GetHandle(), &WR);
  const TkdSpinPart Part = PartAt(TPoint{P.x - WR.left, P.y - WR.top});
  if (Part != spNone) {
    FHotPart = Part;
    SendMessage(GetHandle(), WM_NCLBUTTONDOWN, HTBORDER, MAKELPARAM(P.x, P.y));
  }
}

void TkdInplaceSpinEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCHITTEST: {
      RECT WR;
      GetWindowRect(GetHandle(), &WR);
      const TkdSpinPart Part =
          PartAt(TPoint{GET_X_LPARAM(Message.LParam) - WR.left, GET_Y_LPARAM(Message.LParam) - WR.top});
      if (Part != spNone) {
        TkdSpinPart Hot = Part;
        // While one button is held the other never lights up, nor does either while a capture is
        // held without a press here.
        if (FPressedPart != spNone && Part != FPressedPart) Hot = spNone;
        if (FPressedPart == spNone && GetCapture()) Hot = spNone;
        if (Hot != FHotPart) {
          FHotPart = Hot;
          RepaintFrame();
        }
        // HTBORDER makes Windows send the non-client mouse messages handled below instead of
        // giving the click to the text.
        Message.Result = HTBORDER;
        return;
      }
      break;
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      if (FHotPart != spNone) {
        // The second press of a fast pair arrives as a double-click; it ends the first press and
        // steps like a new one.
        if (Message.Msg == WM_NCLBUTTONDBLCLK) ReleasePart();
        POINT P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        RECT WR;
        GetWindowRect(GetHandle(), &WR);
        FHotPart = PartAt(TPoint{P.x - WR.left, P.y - WR.top});
        if (FHotPart == spNone) return;
        FPressedPart = FHotPart;
        SetCapture(GetHandle());
        RepaintFrame();
        StepPart(FPressedPart);
        // The first repeat waits 400 ms, later ones 100 ms: a button held for a second steps at
        // once and then at 400, 500 and so on to 1000, eight steps in all.
        FTimer = SetTimer(GetHandle(), KD_SPIN_TIMER, 400, nullptr);
        if (CanFocus() && !Focused()) SetFocus();
        Message.Result = 0;
        return;
      }
      break;
    case WM_MOUSEMOVE:
      if (FPressedPart != spNone && GetCapture() == GetHandle()) {
        POINT P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        ::ClientToScreen(GetHandle(), &P);
        RECT WR;
        GetWindowRect(GetHandle(), &WR);
        const TkdSpinPart Part = PartAt(TPoint{P.x - WR.left, P.y - WR.top});
        // Sliding off the held button stops the steps but not the timer, so sliding back resumes
        // them.
        const TkdSpinPart Hot = Part == FPressedPart ? Part : spNone;
        if (Hot != FHotPart) {
          FHotPart = Hot;
          RepaintFrame();
        }
      }
      break;
    case WM_TIMER:
      if (Message.WParam == KD_SPIN_TIMER) {
        KillTimer(GetHandle(), KD_SPIN_TIMER);
        FTimer = 0;
        if (FPressedPart != spNone && GetCapture() == GetHandle()) {
          if (FPressedPart == FHotPart) StepPart(FPressedPart);
          FTimer = SetTimer(GetHandle(), KD_SPIN_TIMER, 100, nullptr);
        }
        return;
      }
      break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
    case WM_CANCELMODE:
      if (FPressedPart != spNone) ReleasePart();
      break;
    case WM_CAPTURECHANGED:
      if (FPressedPart != spNone && reinterpret_cast<HWND>(Message.LParam) != GetHandle()) {
        StopTimer();
        FPressedPart = FHotPart = spNone;
        RepaintFrame();
      }
      break;
    case WM_KILLFOCUS:
      // The release of a held arrow key would go to the window that has the focus next, so KeyUp
      // would not come here to end the press.
      if (FPressedPart != spNone && ((GetAsyncKeyState(VK_UP) | GetAsyncKeyState(VK_DOWN)) & 0x8000)) ReleasePart();
      break;
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
      // These commands can reach the window without a key press, so KeyDown and KeyPress alone
      // could not stop them.
      if (!FEditorEnabled) return;
      break;
    default: break;
  }
  TkdInplaceMaskEdit::Dispatch(Message);
}
