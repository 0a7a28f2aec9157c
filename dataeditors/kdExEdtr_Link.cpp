/*
 * Gives three text editors a meaning for their text: a link to open, a time of day and a number.
 * The link keeps one underlined font, rebuilt when font, colour or window change and used by both
 * the live window and the view data. The time goes through SetValue into masked text and is read
 * back by parsing it, while the date of a loaded value waits in FSavedDate. The number lives in
 * the text itself: typed keys are checked before they go in, and limits apply when a value is set.
 */
#include <cmath>
#include <cstring>

#include "classlib/LocaleFormat.h"
#include "classlib/ShortCuts.h"
#include "dataeditors/kdExEdtr.h"
#include "platform/ShellOpen.h"
#include "platform/win32_richedit.h"

KLV_CLASS_IMPL(TkdHyperLinkEditViewData)
KLV_CLASS_IMPL(TkdInplaceHyperLinkEdit)
KLV_CLASS_IMPL(TkdInplaceTimeEdit)
KLV_CLASS_IMPL(TkdInplaceCurrencyEdit)
KLV_CLASS_IMPL(TkdHyperLinkEdit)
KLV_CLASS_IMPL(TkdTimeEdit)
KLV_CLASS_IMPL(TkdCurrencyEdit)

namespace {

// Every byte up to the space counts as blank; the unsigned cast keeps bytes from 0x80 up from
// looking negative and being cut.
std::string Trimmed(const std::string& S) {
  size_t B = 0, E = S.size();
  while (B < E && static_cast<unsigned char>(S[B]) <= ' ') ++B;
  while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ') --E;
  return S.substr(B, E - B);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Hyperlink editor.

TkdInplaceHyperLinkEdit::TkdInplaceHyperLinkEdit(TComponent* AOwner) : TkdInplaceTextEdit(AOwner) {
  FAutoSelect = false;
}

TkdInplaceHyperLinkEdit::~TkdInplaceHyperLinkEdit() = default;

bool TkdInplaceHyperLinkEdit::LinkActive() {
  return !ComponentState().Contains(csDesigning) && (FSingleClick || IsInplace() || !IsTextEditable());
}

TFont* TkdInplaceHyperLinkEdit::LinkFont() {
  if (!FLinkFont) RefreshLinkFont();
  return FLinkFont.get();
}

void TkdInplaceHyperLinkEdit::RefreshLinkFont() {
  if (!FLinkFont) FLinkFont = std::make_unique<TFont>();
  FLinkFont->Assign(GetFont());
  TFontStyles Style = FLinkFont->GetStyle();
  Style.Include(fsUnderline);
  FLinkFont->SetStyle(Style);
  FLinkFont->SetColor(FEditFontColor);
  // What follows is only for a rich edit window, which takes its text colour from a character
  // format.
  if (!HasRichEditWindow()) return;
  SendMessage(GetHandle(), WM_SETFONT, reinterpret_cast<WPARAM>(FLinkFont->GetHandle()), 0);
  CHARFORMATA CF{};
  CF.cbSize = sizeof CF;
  CF.dwMask = CFM_COLOR;
  if (FEditFontColor == clWindowText || FEditFontColor == clDefault)
    CF.dwEffects = CFE_AUTOCOLOR;
  else
    CF.crTextColor = ColorToRGB(FEditFontColor);
  SendMessage(GetHandle(), EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&CF));
}

void TkdInplaceHyperLinkEdit::SetEditFontColor(TColor Value) {
  if (FEditFontColor == Value) return;
  FEditFontColor = Value;
  RefreshLinkFont();
  Invalidate();
}

std::unique_ptr<TkdEditViewData> TkdInplaceHyperLinkEdit::CreateViewData(bool PaintCopy) {
  std::unique_ptr<TkdEditViewData> VD = TkdInplaceTextEdit::CreateViewData(PaintCopy);
  if (auto* H = dynamic_cast<TkdHyperLinkEditViewData*>(VD.get())) {
    H->LinkActive = LinkActive();
    H->Font = LinkFont()->GetHandle();
    H->TextColor = ColorToRGB(FEditFontColor);
  }
  return VD;
}

HCURSOR TkdInplaceHyperLinkEdit::GetViewCursor(int32_t X, int32_t Y, TkdEditViewData* ViewData) {
  auto* H = dynamic_cast<TkdHyperLinkEditViewData*>(ViewData);
  if (H && H->LinkActive) {
    if (HCURSOR Hand = CursorHandle(crkdHandPoint)) return Hand;
  }
  return TkdInplaceTextEdit::GetViewCursor(X, Y, ViewData);
}

void TkdInplaceHyperLinkEdit::ContainerClick() {
  if (!FSingleClick) return;
  if (HandleAllocated()) UpdateWindow(GetHandle());
  Start();
}

void TkdInplaceHyperLinkEdit::SelectAfterShow() {
  if (!IsInplace()) SelectAll();
}

// An assigned handler takes over completely, even for blank text. The trimmed copy only serves the
// blank test; the text is passed on with its spaces.
void TkdInplaceHyperLinkEdit::Start() {
  if (OnStartClick) {
    OnStartClick(this);
    return;
  }
  const std::string Text = GetText();
  if (Trimmed(Text).empty()) return;
  // The text goes to xdg-open as one argument; a text that would read as an option or
  // holds control characters is not started (ShellOpen refuses it).
  klv::platform::ShellOpen(Text);
}

void TkdInplaceHyperLinkEdit::CreateWnd() {
  TkdInplaceTextEdit::CreateWnd();
  RefreshLinkFont();
}

void TkdInplaceHyperLinkEdit::Dispatch(TMessage& Message) {
  // The inherited handling goes first, so that the link font is the last one given to the window.
  TkdInplaceTextEdit::Dispatch(Message);
  if (Message.Msg == CM_FONTCHANGED || Message.Msg == CM_COLORCHANGED) RefreshLinkFont();
}

void TkdInplaceHyperLinkEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  // The default key 16397 is 16384 for Ctrl plus 13 for Enter.
  if (ShortCut(Key, Shift) == FStartKey) {
    if (HandleAllocated()) {
      MSG M;
      // The key's WM_CHAR may already be in the queue and would reach the editor as a typed
      // character, so it is taken out here.
      PeekMessage(&M, GetHandle(), WM_CHAR, WM_CHAR, PM_REMOVE);
    }
    Start();
    Key = 0;
    return;
  }
  TkdInplaceTextEdit::KeyDown(Key, Shift);
}

void TkdInplaceHyperLinkEdit::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TkdInplaceTextEdit::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const TRect C = GetClientRect();
  if (X < C.left || X >= C.right || Y < C.top || Y >= C.bottom) return;
  if (FSingleClick || IsInplace() || !IsTextEditable()) Start();
}

// This is how the mouse opens a standalone editable link without single-click mode, since MouseUp
// does not start that one.
void TkdInplaceHyperLinkEdit::DblClick() {
  TkdInplaceTextEdit::DblClick();
  Start();
}

// ---------------------------------------------------------------------------------------
// Time editor.

namespace {
// Times are fractions of a day: an hour is 3600 / 86400, or 1/24, and the last time allowed is
// 23:59:59.
constexpr double kOneSecond = 1.0 / 86400, kOneMinute = 60.0 / 86400, kOneHour = 3600.0 / 86400;
constexpr double kMaxTime = 86399.0 / 86400;
}  // namespace

const char* TkdInplaceTimeEdit::DisplayFormatOf(TkdTimeEditFormat F) {
  switch (F) {
    case tfHourMin: return "hh:nn";
    case tfHour: return "hh";
    default: return "hh:nn:ss";
  }
}

const char* TkdInplaceTimeEdit::EditMaskOf(TkdTimeEditFormat F) {
  switch (F) {
    case tfHourMin: return "00:00;1;0";
    case tfHour: return "00;1;0";
    default: return "00:00:00;1;0";
  }
}

TkdInplaceTimeEdit::TkdInplaceTimeEdit(TComponent* AOwner) : TkdInplaceSpinEdit(AOwner) {
  FIgnoreMaskBlank = true;
  SetEditMask(EditMaskOf(FTimeEditFormat));
  SetValue(0);
}

// Formats FTime anew rather than the shown text, so parts hidden by the old format are not lost:
// 13:45:10 set while only hours show returns in full.
void TkdInplaceTimeEdit::SetTimeEditFormat(TkdTimeEditFormat Value) {
  if (FTimeEditFormat == Value) return;
  FTimeEditFormat = Value;
  SetEditMask(EditMaskOf(Value));
  SetValue(FTime);
}

// Takes the letter right of the caret, or the one before it on a colon. In hh:nn:ss caret 2 is P
// 3, a colon, so the H before it counts; caret 8, at the end, is cut back from 9 to 8 and gives S.
char TkdInplaceTimeEdit::SectionAtCaret() {
  std::string F = DisplayFormatOf(FTimeEditFormat);
  for (char& C : F) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
  int32_t P = GetCaret() + 1;  // 1-based
  const int32_t Max = std::min<int32_t>(static_cast<int32_t>(F.size()), GetMaxChars() > 0 ? GetMaxChars() : 1 << 30);
  P = std::clamp(P, 1, Max);
  char C = F[P - 1];
  if (C != 'H' && C != 'N' && C != 'S' && P >= 2) C = F[P - 2];
  return C;
}

double TkdInplaceTimeEdit::GetIncrement() {
  switch (SectionAtCaret()) {
    case 'H': return kOneHour;
    case 'N': return kOneMinute;
    case 'S': return kOneSecond;
    default: return 0;
  }
}

double TkdInplaceTimeEdit::GetValue() {
  TDateTime T = 0;
  if (!TryStrToTime(GetEditText(), T)) return 0;
  return T;
}

// Judges a digit by its place: the first hour digit goes up to 2, the second up to 3 after a 2,
// and the tens of minutes and seconds up to 5. After 2 a 4 is refused, after 1 it is taken.
bool TkdInplaceTimeEdit::IsValidChar(char Key) {
  const unsigned char C = static_cast<unsigned char>(Key);
  if (C < 32 || C < '0' || C > '9') return true;  // the mask decides the rest
  const int32_t P = GetCaret();
  const std::string Edit = GetEditText();
  switch (P) {
    case 0: return C <= '2';
    case 1: return !(Edit.size() > 0 && Edit[0] == '2' && C > '3');
    case 3:
    case 6: return C <= '5';
    default: return true;
  }
}

// A value out of range is dropped, not cut to the limit: 23:30 plus an hour leaves 23:30. The test
// is written as a negation so that NaN, which fails every comparison here, is dropped too.
void TkdInplaceTimeEdit::SetValue(double Value) {
  // Small rounding from adding steps must not push 23:59:59 past the end.
  if (!(Value >= -kOneSecond / 1000 && Value <= kMaxTime + kOneSecond / 1000)) return;
  Value = std::clamp(Value, 0.0, kMaxTime);
  const int32_t Caret = GetCaret();
  // Puts the caret on the second digit of its section, 1, 4 or 7, so that repeated steps keep
  // changing the same part.
  const int32_t Section = Caret < 3 ? 1 : Caret < 6 ? 4 : 7;
  FTime = Value;
  std::string Text = FormatDateTime(DisplayFormatOf(FTimeEditFormat), Value);
  if (Text.empty()) Text = FormatDateTime(FormatSettings().LongTimeFormat, Now() - std::floor(Now()));
  if (HandleAllocated()) {
    PutEditText(Text);
    const int32_t Max = GetMaxChars() > 0 ? GetMaxChars() - 1 : 0;
    SetCaret(std::min(Section, Max));
  } else {
    TkdInplaceMaskEdit::SetText(Text);
  }
}

// Loading is not an edit, so the modified flag is put back at the end. Text that is no number is
// tried as a date and time.
void TkdInplaceTimeEdit::LoadValue(const Variant& Value) {
  const bool Modified = GetModified();
  double X = 0;
  if (!Value.IsNullOrEmpty() && !(Value.Type() == varString && Value.AsString().empty())) {
    try {
      X = Value.AsDouble();
    } catch (const Exception&) {
      TDateTime D = 0;
      X = TryStrToDateTime(Value.AsString(), D) ? D : 0;
    }
  }
  if (X == 0) {
    FSavedDate = 0;
    FTime = 0;
    SetValue(0);
  } else {
    const double Sign = X < 0 ? -1 : 1;
    // The tiny addition, under a microsecond, makes a value just short of a whole day count as
    // that day: 44999.999999999995 gives 45000. Sign moves negative values the same way, away from
    // zero.
    FSavedDate = std::trunc(X + Sign * 1e-11);
    uint16_t H, M, S, Ms;
    DecodeTimeAbs(X, H, M, S, Ms);
    SetValue(EncodeTime(H, M, S, Ms));
  }
  SetModified(Modified);
}

Variant TkdInplaceTimeEdit::GetEditValue() {
  const double T = GetValue();
  if (FSavedDate == 0 && T == 0) return Variant(0.0);
  return Variant(FSavedDate + T);
}

// ---------------------------------------------------------------------------------------
// Currency editor.

TkdInplaceCurrencyEdit::TkdInplaceCurrencyEdit(TComponent* AOwner) : TkdInplaceMaskEdit(AOwner) {
  FDisplayFormat = GetCurrencyDisplayFormat();
}

double TkdInplaceCurrencyEdit::GetValue() {
  const std::string T = GetText();
  if (T.empty()) return 0;
  double V = 0;
  return TryCurrencyTextToFloat(T, V) ? V : FMinValue;
}

void TkdInplaceCurrencyEdit::SetValue(double Value) {
  // Equal limits, as in the initial 0 and 0, mean no limits. With 0 and 100 a value of 150 becomes
  // 100.
  if (FMinValue != FMaxValue) Value = std::clamp(Value, FMinValue, FMaxValue);
  const std::string Text = FloatToStrG(Value, 15, FormatSettings());
  if (Text == GetText()) return;
  const bool Modified = GetModified();
  SetText(Text);
  SetModified(Modified);
}

void TkdInplaceCurrencyEdit::SetMaxValue(double Value) {
  FStoredValues |= kdsvMaxValue;
  ApplyMinMaxValues(FMinValue, Value);
}

void TkdInplaceCurrencyEdit::SetMinValue(double Value) {
  FStoredValues |= kdsvMinValue;
  ApplyMinMaxValues(Value, FMaxValue);
}

void TkdInplaceCurrencyEdit::ApplyMinMaxValues(double AMin, double AMax) {
  if (AMin > AMax && AMax != 0) std::swap(AMin, AMax);
  FMinValue = AMin;
  FMaxValue = AMax;
  SetValue(GetValue());
}

void TkdInplaceCurrencyEdit::SetMinMaxValues(double AMin, double AMax) {
  FStoredValues |= kdsvMaxValue | kdsvMinValue;
  ApplyMinMaxValues(AMin, AMax);
}

void TkdInplaceCurrencyEdit::SetDisplayFormat(const std::string& Value) {
  // Marked before the comparison: setting the current format again still keeps a change of
  // regional settings from replacing it.
  FStoredValues |= kdsvDisplayFormat;
  if (FDisplayFormat == Value) return;
  FDisplayFormat = Value;
  Invalidate();
}

Variant TkdInplaceCurrencyEdit::GetDisplayValue(bool PaintCopy) {
  if (FDisplayFormat.empty()) return TkdInplaceMaskEdit::GetDisplayValue(PaintCopy);
  double V = 0;
  const std::string T = GetText();
  if (!T.empty() && !TryCurrencyTextToFloat(T, V)) V = 0;
  return Variant(FormatFloat(FDisplayFormat, V));
}

// The inactive editor shows formatted text and the active one the raw text, so a change between
// them needs a repaint.
bool TkdInplaceCurrencyEdit::RepaintsOnActivation() {
  return TkdInplaceMaskEdit::RepaintsOnActivation() || !FDisplayFormat.empty();
}

void TkdInplaceCurrencyEdit::RestoreDefaults() {
  TkdInplaceMaskEdit::RestoreDefaults();
  if (!(FStoredValues & kdsvDisplayFormat)) FDisplayFormat = GetCurrencyDisplayFormat();
  if (!(FStoredValues & (kdsvMaxValue | kdsvMinValue))) ApplyMinMaxValues(0, 0);
}

void TkdInplaceCurrencyEdit::ValidateEdit() {
  TkdInplaceMaskEdit::ValidateEdit();
  if (GetModified()) SetValue(GetValue());
}

bool TkdInplaceCurrencyEdit::AcceptsChar(const std::string& Text, int32_t SelStart, int32_t SelLength, char Key) const {
  const TFormatSettings& F = FormatSettings();
  const bool Digit = Key >= '0' && Key <= '9';
  const bool Thousand = FUseThousandSeparator && Key == F.ThousandSeparator;
  if (!(Digit || Key == '+' || Key == '-' || Key == 'E' || Key == 'e' || Key == F.DecimalSeparator || Thousand))
    return false;
  SelStart = std::clamp<int32_t>(SelStart, 0, static_cast<int32_t>(Text.size()));
  SelLength = std::clamp<int32_t>(SelLength, 0, static_cast<int32_t>(Text.size()) - SelStart);
  const std::string Rest = Text.substr(0, SelStart) + Text.substr(SelStart + SelLength);
  const std::string New = Text.substr(0, SelStart) + Key + Text.substr(SelStart + SelLength);
  // A minus sign alone is not a number yet, but it has to be let in so that one can follow.
  if (Key == '-' && Rest.empty()) return true;
  double V = 0;
  if (!TryCurrencyTextToFloat(New, V)) return false;
  const size_t Dec = New.find(F.DecimalSeparator);
  if (Dec == std::string::npos) return true;
  size_t End = New.find_first_of("eE", Dec + 1);
  if (End == std::string::npos) End = New.size();
  // With two decimal places 1.25 counts 4 - 1 - 1 = 2 and passes, while 1.255 counts 3 and is
  // refused. An exponent is left out: in 1.25e3 End is still 4.
  return End - Dec - 1 <= FDecimalPlaces;
}

bool TkdInplaceCurrencyEdit::IsValidChar(char Key) {
  if (static_cast<unsigned char>(Key) < 32) return true;
  int32_t Start = 0, End = 0;
  GetSel(Start, End);
  return AcceptsChar(GetText(), Start, End - Start, Key);
}

void TkdInplaceCurrencyEdit::KeyPress(char& Key) {
  const TFormatSettings& F = FormatSettings();
  // A comma or point becomes the regional decimal separator, whichever was typed, unless it is a
  // thousand separator in use.
  if (!(FUseThousandSeparator && Key == F.ThousandSeparator) && (Key == ',' || Key == '.')) Key = F.DecimalSeparator;
  if (static_cast<unsigned char>(Key) >= 32 && !IsValidChar(Key)) {
    MessageBeep(0);
    Key = 0;
    return;
  }
  TkdInplaceMaskEdit::KeyPress(Key);
}

void TkdInplaceCurrencyEdit::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_WININICHANGE) {
    // The regional settings changed (the program's format settings follow them): a
    // display format not set here becomes the new default.
    TkdInplaceMaskEdit::Dispatch(Message);
    if (!(FStoredValues & kdsvDisplayFormat)) {
      FDisplayFormat = GetCurrencyDisplayFormat();
      Invalidate();
    }
    return;
  }
  if (Message.Msg == WM_PASTE) {
    if (!IsTextEditable()) return;
    const std::string Before = GetText();
    // The pasted text is let in first and judged as part of the whole; if that is no number, the
    // earlier text returns, selected.
    TkdInplaceMaskEdit::Dispatch(Message);
    double V = 0;
    const std::string After = GetText();
    if (!After.empty() && !TryStrToFloat(After, V, FormatSettings())) {
      SetText(Before);
      SelectAll();
    }
    return;
  }
  TkdInplaceMaskEdit::Dispatch(Message);
}
