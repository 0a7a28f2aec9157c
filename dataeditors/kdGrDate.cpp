// The drop-down calendar: dates, metrics, painting, keys, mouse, the arrow timer and the
// month list.
#include "dataeditors/kdGrDate.h"

#include <algorithm>
#include <cmath>

#include "classlib/Format.h"
#include "classlib/LocaleFormat.h"
#include "classlib/Resources.h"
#include "classlib/SysUtils.h"
#include "platform/Calendar.h"
#include "platform/win32_kernel.h"

// Runs a drop-down month calendar in which a press picks a day and the release closes the popup
// and reports it. The base calendar holds the selection and the mouse tracking; the grid popup
// adds a sheet of six weeks, keys, two optional buttons, month arrows on a timer and a month list
// opened from the caption. FMetrics, derived from the font, feeds size, hit tests and painting
// alike, so it must be computed before them. In the popup FFirstDate is the first of the month
// shown, and selecting a day outside the sheet scrolls it.
KLV_CLASS_IMPL(TCustomkdCalendar)
KLV_CLASS_IMPL(TkdGridDatePopup)
KLV_CLASS_IMPL(TAMonthListBox)

namespace {

// -1 means not read yet; otherwise 0 for Sunday to 6 for Saturday, the order in which
// ShortDayNames is indexed.
int32_t GFirstDayOfWeek = -1;

// The years a date may hold: 1 January 0001 to 31 December 9999.
constexpr double kMinDate = -693593.0;
constexpr double kMaxDate = 2958465.0;
bool InRange(double D) { return D >= kMinDate && D <= kMaxDate; }

double FirstOfMonth(double D) {
  uint16_t Y, M, Dd;
  DecodeDateTrunc(D, Y, M, Dd);
  return EncodeDate(Y, M, 1);
}

// The same day N months away (the day clamped to that month); false outside the years
// a date may hold.
bool MonthsAway(double D, int32_t N, double& Out) {
  uint16_t Y16, M16, D16;
  DecodeDateTrunc(D, Y16, M16, D16);
  int32_t Y = Y16, M = M16, Day = D16;
  kdAddMonths(Y, M, N);
  // Checked before the casts to uint16_t and the encoding; on failure Out keeps its old value.
  if (Y < 1 || Y > 9999) return false;
  // The length of the target month is known only after the move, so the day is clamped last: 31
  // January 2004 plus one month gives 29 February.
  kdClampDay(Y, M, Day);
  Out = EncodeDate(static_cast<uint16_t>(Y), static_cast<uint16_t>(M), static_cast<uint16_t>(Day));
  return true;
}

std::string MonthCaption(double D) {
  uint16_t Y, M, Dd;
  DecodeDateTrunc(D, Y, M, Dd);
  return FormatSettings().LongMonthNames[M - 1] + " " + std::to_string(Y);
}

HBRUSH Brush(TColor C) { return CreateSolidBrush(ColorToRGB(C)); }

void Fill(HDC DC, const TRect& R, TColor C) {
  HBRUSH B = Brush(C);
  FillRect(DC, &R, B);
  DeleteObject(B);
}

void HLine(HDC DC, int32_t X0, int32_t X1, int32_t Y, TColor C) { Fill(DC, TRect{X0, Y, X1, Y + 1}, C); }

// Takes R out of Rgn in place. Paint calls it for the parts it draws, so that what is left in the
// region is background still to be filled.
void Exclude(HRGN Rgn, const TRect& R) {
  HRGN T = CreateRectRgn(R.left, R.top, R.right, R.bottom);
  CombineRgn(Rgn, Rgn, T, RGN_DIFF);
  DeleteObject(T);
}

void Text(HDC DC, const std::string& S, TRect R, UINT Flags, TColor Color) {
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, ColorToRGB(Color));
  DrawText(DC, S.c_str(), static_cast<int>(S.size()), &R, Flags | DT_SINGLELINE | DT_NOPREFIX);
}

// The right and bottom edges do not belong to R, so a point where two cells meet falls in just one
// of them.
bool Inside(const TRect& R, int32_t X, int32_t Y) { return X >= R.left && X < R.right && Y >= R.top && Y < R.bottom; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Unit-wide state and date routines.

void ReadFirstDayOfWeek(uint32_t Locale) {
  char Buf[8] = "0";
  if (GetLocaleInfo(Locale, LOCALE_IFIRSTDAYOFWEEK, Buf, sizeof Buf) <= 0) std::strcpy(Buf, "0");
  // Windows counts this setting from 0 for Monday to 6 for Sunday. Adding 1 and turning 7 into 0
  // makes Monday 1 and Sunday 0. If the locale cannot be read, "0" stands and the week starts on
  // Monday.
  int32_t V = StrToIntDef(Buf, 0) + 1;
  GFirstDayOfWeek = V > 6 ? 0 : V;
}

void ReadFirstDayOfWeek() { ReadFirstDayOfWeek(GetThreadLocale()); }

// Reads the setting on first use and keeps it, so a later change of locale shows only after
// ReadFirstDayOfWeek is called again.
int32_t kdFirstDayOfWeek() {
  if (GFirstDayOfWeek < 0) ReadFirstDayOfWeek();
  return GFirstDayOfWeek;
}

const std::string& kdTodayCaption() {
  static const std::string S = LoadStr(38903);
  return S;
}

const std::string& kdClearCaption() {
  static const std::string S = LoadStr(38904);
  return S;
}

// Month must be 1 to 12 on entry. N / 12 and N % 12 round toward zero, so the new month lies
// between -10 and 23 and one correction by a year is enough. February 2004 with N = -3 gives month
// -1, which becomes November 2003.
void kdAddMonths(int32_t& Year, int32_t& Month, int32_t N) {
  Year += N / 12;
  Month += N % 12;
  if (Month <= 0) {
    Month += 12;
    --Year;
  } else if (Month > 12) {
    Month -= 12;
    ++Year;
  }
}

int32_t kdDaysInMonth(int32_t Year, int32_t Month) {
  return static_cast<int32_t>(klv::platform::DaysInMonth(static_cast<unsigned>(Year), static_cast<unsigned>(Month)));
}

void kdClampDay(int32_t Year, int32_t Month, int32_t& Day) {
  if (Day <= 0) Day = 1;
  const int32_t Last = kdDaysInMonth(Year, Month);
  if (Day > Last) Day = Last;
}

// The nudge of 1e-11 away from zero makes a value that rounding left just short of a whole day
// count as that day: 4.999999999999 gives 5, not 4.
double kdWholeDays(double X) { return std::trunc(X >= 0 ? X + 1e-11 : X - 1e-11); }

double kdTimeOfDay(double X) {
  uint16_t H, M, S, Ms;
  DecodeTimeAbs(X, H, M, S, Ms);
  return EncodeTime(H, M, S, Ms);
}

// DayOfWeek counts Sunday as 1 and the first weekday counts it as 0, so a difference of 1 means
// the first column. With Monday first, Monday gives 2 - 1 = 1 and column 0, while Sunday gives 1 -
// 1 = 0 and wraps to column 6.
int32_t kdDateColumn(double X) {
  const int32_t D = DayOfWeek(X) - kdFirstDayOfWeek();
  return D > 0 ? D - 1 : D + 6;
}

// ---------------------------------------------------------------------------------------
// TCustomkdCalendar

TCustomkdCalendar::TCustomkdCalendar(TComponent* AOwner) : TkdInplacePopupControl(AOwner) {
  FFirstDate = FSelStart = FSelFinish = Today();
  TControlStyle S = GetControlStyle();
  S.Include(csDoubleClicks);
  SetControlStyle(S);
}

// The two ends may be stored in either order, and this returns the earlier one. A null FSelFinish,
// as SetSelStart leaves it for a moment, is not taken for an earlier date.
double TCustomkdCalendar::GetSelStart() {
  return FSelStart >= FSelFinish && FSelFinish != kdNullDate ? FSelFinish : FSelStart;
}

double TCustomkdCalendar::GetSelFinish() { return FSelStart >= FSelFinish ? FSelStart : FSelFinish; }

void TCustomkdCalendar::SetFirstDate(double Value) {
  if (FFirstDate != Value) FFirstDate = Value;
}

void TCustomkdCalendar::SetSelStart(double Value) {
  FSelStart = Value;
  // Cleared first so that SetSelFinish sees a change even when the same date is chosen again. For
  // kdNullDate it sees none, returns at once, and both ends stay null.
  FSelFinish = kdNullDate;
  SetSelFinish(Value);
}

void TCustomkdCalendar::SetSelFinish(double Value) {
  if (Value == FSelFinish) return;
  MakeSelectionVisible();
  FSelFinish = Value;
  MakeSelectionVisible();
  Invalidate();
}

void TCustomkdCalendar::DoDateSelected() {
  if (OnDateSelected) OnDateSelected(this);
}

void TCustomkdCalendar::CreateParams(TCreateParams& Params) {
  TkdInplacePopupControl::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN;
}

// CM_FONTCHANGED is sent by hand because it makes the popup compute its metrics and take its size
// from them.
void TCustomkdCalendar::CreateWnd() {
  TkdInplacePopupControl::CreateWnd();
  // The metrics exist before the first paint.
  SendMessage(GetHandle(), CM_FONTCHANGED, 0, 0);
}

void TCustomkdCalendar::Dispatch(TMessage& Message) {
  // Reporting the background as erased keeps the system from filling it first; the popup's Paint
  // covers the whole client area itself.
  if (Message.Msg == WM_ERASEBKGND) {
    Message.Result = 1;
    return;
  }
  TkdInplacePopupControl::Dispatch(Message);
}

void TCustomkdCalendar::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The second press of a double click changes no selection. It is only noted, so that MouseUp can
  // swallow the matching release.
  if (Shift.Contains(ssDouble)) {
    FDoubleClickPress = true;
    return;
  }
  FDoubleClickPress = false;
  TkdInplacePopupControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  // Saved before the press selects anything, so that MouseMove can go back to it.
  FDragDate = GetSelStart();
  const double D = GetDateAtPos(TPoint{X, Y});
  if (D != kdNullDate) SetSelStart(D);
}

void TCustomkdCalendar::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TkdInplacePopupControl::MouseMove(Shift, X, Y);
  if (Shift.Contains(ssLeft)) {
    const double D = GetDateAtPos(TPoint{X, Y});
    if (D != kdNullDate) {
      SetSelFinish(D);
    } else if (!Inside(GetClientRect(), X, Y)) {
      // Dragged out of the calendar: the selection held before the press comes back.
      const double Old = FSelFinish;
      if (FDragDate != kdNullDate && FDragDate != GetSelFinish()) SetSelFinish(FDragDate);
      if (FSelFinish == Old) Invalidate();
    }
  }
  if (HandleAllocated()) UpdateWindow(GetHandle());
}

void TCustomkdCalendar::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TkdInplacePopupControl::MouseUp(Button, Shift, X, Y);
  if (FDoubleClickPress) {
    FDoubleClickPress = false;
    return;
  }
  if (Inside(GetClientRect(), X, Y)) DoDateSelected();
}

// ---------------------------------------------------------------------------------------
// TkdGridDatePopup

TkdGridDatePopup::TkdGridDatePopup(TComponent* AOwner) : TCustomkdCalendar(AOwner) {
  // The base constructor left today here; GetFirstVisibleDate and GetLastDate need the first of
  // the month to count from.
  FFirstDate = FirstOfMonth(Today());
  SetBounds(GetLeft(), GetTop(), 20, 20);
  SetIsPopup(true);
  ComputeMetrics();
}

TkdGridDatePopup::~TkdGridDatePopup() {
  StopArrowTimer();
  FMonthList.reset();
}

// At least one day of the month before is shown: a month that starts in column 0 is preceded by a
// whole week. February 2004 starts on a Sunday, so the sheet begins on 26 January with Monday
// first and on 25 January with Sunday first.
double TkdGridDatePopup::GetFirstVisibleDate() {
  const int32_t Col = kdDateColumn(FFirstDate);
  return Col == 0 ? FFirstDate - 7 : FFirstDate - Col;
}

double TkdGridDatePopup::GetLastVisibleDate() { return GetFirstVisibleDate() + 41; }

double TkdGridDatePopup::GetLastDate() {
  uint16_t Y, M, D;
  DecodeDateTrunc(FFirstDate, Y, M, D);
  return FFirstDate + kdDaysInMonth(Y, M) - 1;
}

void TkdGridDatePopup::SetFirstDate(double Value) {
  uint16_t Y, M, D;
  DecodeDateTrunc(Value, Y, M, D);
  // Any day of a month will do as Value and is moved back to the first: 10 February 2004 is day
  // 38027, and 38027 - 10 + 1 = 38018 is 1 February.
  TCustomkdCalendar::SetFirstDate(kdWholeDays(Value) - D + 1);
}

// Both ends move together, so the popup holds a single day even while the mouse is dragged.
// FSelStart is set before the base call because that call scrolls to GetSelStart.
void TkdGridDatePopup::SetSelFinish(double Value) {
  if (Value != FSelFinish) FSelStart = Value;
  TCustomkdCalendar::SetSelFinish(Value);
}

// Going back, the month before S is tried first; if S lies past the end of that sheet, the second
// test shows its own month. With February 2004 shown and Monday first, 3 January appears in the
// December sheet, which runs to 4 January, but 20 January brings up January.
void TkdGridDatePopup::MakeSelectionVisible() {
  const double S = GetSelStart();
  if (S == kdNullDate || !InRange(S)) return;
  if (GetFirstVisibleDate() > S) {
    double Before;
    // In the first month a date may hold there is no month before to show.
    SetFirstDate(MonthsAway(S, -1, Before) ? Before : S);
  }
  if (GetLastVisibleDate() < S) SetFirstDate(S);
}

double TkdGridDatePopup::GetDateAtPos(const TPoint& P) {
  const TRect Client = GetClientRect();
  const TMetrics& M = FMetrics;
  const TRect Grid{M.SideWidth, M.HeaderHeight + M.DaysOfWeekHeight, Client.right - M.SideWidth,
                   M.HeaderHeight + M.DaysOfWeekHeight + 6 * M.RowHeight};
  if (!Inside(Client, P.x, P.y) || !Inside(Grid, P.x, P.y) || M.ColWidth <= 0 || M.RowHeight <= 0) return kdNullDate;
  const int32_t C = (P.x - M.SideWidth) / M.ColWidth;
  const int32_t R = (P.y - Grid.top) / M.RowHeight;
  if (C > 6) return kdNullDate;
  // With SideWidth 14 and ColWidth 21, x = 60 gives column 2; in row 1 that is 9 days after the
  // first visible date.
  return GetFirstVisibleDate() + 7 * R + C;
}

void TkdGridDatePopup::ComputeMetrics() {
  // The screen's DC is enough for measuring, so this also works in the constructor, before there
  // is a window.
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, GetFont()->GetHandle());
  SIZE Zero{0, 0}, Wg{0, 0}, Today{0, 0}, Clear{0, 0};
  GetTextExtentPoint32(DC, "0", 1, &Zero);
  GetTextExtentPoint32(DC, "Wg", 2, &Wg);
  GetTextExtentPoint32(DC, kdTodayCaption().c_str(), static_cast<int>(kdTodayCaption().size()), &Today);
  GetTextExtentPoint32(DC, kdClearCaption().c_str(), static_cast<int>(kdClearCaption().size()), &Clear);
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  const int32_t H = Zero.cy, W = Zero.cx, P = GetFont()->GetSize();
  TMetrics& M = FMetrics;
  // Everything scales with the size of a digit: 7 by 13 pixels give columns of 21, sides of 14,
  // rows of 15 and a header of 18.
  M.ColWidth = 3 * W;
  M.SideWidth = 2 * W;
  M.RowHeight = H + 2;
  M.HeaderHeight = H + 5;
  M.DaysOfWeekHeight = H + 3;
  M.TodayButtonWidth = Today.cx + M.ColWidth;
  M.ClearButtonWidth = Clear.cx + M.ColWidth;
  M.ButtonsOffset = P / 2;
  M.ButtonHeight = MulDiv(Wg.cy, 20, 13);
  M.ButtonsRegionHeight = P * 3 / 4 + M.ButtonHeight + M.ButtonsOffset;
}

TSize TkdGridDatePopup::FrameSize() {
  if (HandleAllocated()) {
    RECT WR, CR;
    GetWindowRect(GetHandle(), &WR);
    ::GetClientRect(GetHandle(), &CR);
    return TSize{(WR.right - WR.left) - CR.right, (WR.bottom - WR.top) - CR.bottom};
  }
  // Indexed by the popup border kind, whose values must stay within 0 to 3 and in this order. It
  // serves only until there is a window to measure.
  static const int32_t Insets[] = {0, 1, 4, 2};
  const int32_t I = 2 * Insets[GetPopupBorder()] + (GetShadow() ? GetShadowSize() : 0);
  return TSize{I, I};
}

void TkdGridDatePopup::UpdateSize() {
  const TSize F = FrameSize();
  const TMetrics& M = FMetrics;
  // Digits of 7 by 13 pixels give a width of 28 + 147 = 175 and a height of 18 + 16 + 90 + 1 =
  // 125, plus the frame.
  const int32_t W = F.cx + 2 * M.SideWidth + 7 * M.ColWidth;
  int32_t H = F.cy + M.HeaderHeight + M.DaysOfWeekHeight + 6 * M.RowHeight + 1;
  if (FShowTodayButton || FShowClearButton) H += M.ButtonsRegionHeight;
  // SetBounds leads back here through BoundsChanged and WM_SIZE; skipping it when the size is
  // already right ends that round.
  if (W != GetWidth() || H != GetHeight()) SetBounds(GetLeft(), GetTop(), W, H);
}

void TkdGridDatePopup::BoundsChanged(bool Resized) {
  TCustomkdCalendar::BoundsChanged(Resized);
  if (Resized && !FSizing) {
    FSizing = true;
    UpdateSize();
    FSizing = false;
  }
}

TRect TkdGridDatePopup::TodayButtonRect() {
  const TRect C = GetClientRect();
  const TMetrics& M = FMetrics;
  const int32_t Cw = FShowClearButton ? M.ClearButtonWidth : 0;
  // The free width is split into equal gaps, 3 around two buttons or 2 around one. A client width
  // of 175 with buttons of 60 and 55 leaves gaps of 20, so this button runs from 20 to 80.
  const int32_t K = FShowClearButton ? 3 : 2;
  const int32_t Left = (C.right - M.TodayButtonWidth - Cw) / K;
  const int32_t Top = C.bottom + M.ButtonsOffset - M.ButtonsRegionHeight;
  return TRect{Left, Top, Left + M.TodayButtonWidth, Top + M.ButtonHeight};
}

TRect TkdGridDatePopup::ClearButtonRect() {
  const TRect C = GetClientRect();
  const TMetrics& M = FMetrics;
  const int32_t Tw = FShowTodayButton ? M.TodayButtonWidth : 0;
  const int32_t K = FShowTodayButton ? 3 : 2;
  const int32_t Gap = (C.right - Tw - M.ClearButtonWidth) / K;
  const int32_t Left = C.right - M.ClearButtonWidth - Gap;
  const int32_t Top = C.bottom + M.ButtonsOffset - M.ButtonsRegionHeight;
  return TRect{Left, Top, Left + M.ClearButtonWidth, Top + M.ButtonHeight};
}

TRect TkdGridDatePopup::CaptionRect() {
  const TRect C = GetClientRect();
  return TRect{FMetrics.ColWidth, 1, C.right - FMetrics.ColWidth, FMetrics.HeaderHeight - 1};
}

TRect TkdGridDatePopup::ArrowRect(bool Left) {
  const TRect C = GetClientRect();
  const int32_t H = FMetrics.HeaderHeight, Cw = FMetrics.ColWidth;
  return Left ? TRect{1, 1, Cw - 1, H - 1} : TRect{C.right - Cw, 1, C.right - 1, H - 1};
}

void TkdGridDatePopup::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_FONTCHANGED:
      TCustomkdCalendar::Dispatch(Message);
      ComputeMetrics();
      if (HandleAllocated()) SendMessage(GetHandle(), WM_SIZE, 0, 0);
      UpdateSize();
      return;
    case WM_SIZE:
      TCustomkdCalendar::Dispatch(Message);
      UpdateSize();
      return;
    case WM_TIMER:
      if (Message.WParam == FArrowTimer && FArrowTimer != 0) {
        POINT P;
        GetCursorPos(&P);
        ::ScreenToClient(GetHandle(), &P);
        // Timer 1 belongs to the left arrow and 2 to the right. While the pointer is off the arrow
        // the timer runs on without stepping, and stepping resumes when it comes back.
        if (Inside(ArrowRect(FArrowTimer == 1), P.x, P.y)) StepMonth(FArrowTimer == 1 ? -1 : 1);
        return;
      }
      break;
    default: break;
  }
  TCustomkdCalendar::Dispatch(Message);
}

void TkdGridDatePopup::DestroyWnd() {
  // KillTimer needs the window handle, so the timer goes before the base class destroys the
  // window.
  StopArrowTimer();
  TCustomkdCalendar::DestroyWnd();
}

void TkdGridDatePopup::StopArrowTimer() {
  if (FArrowTimer != 0 && HandleAllocated()) KillTimer(GetHandle(), FArrowTimer);
  FArrowTimer = 0;
}

void TkdGridDatePopup::StepMonth(int32_t Delta) {
  double D;
  // At the first or the last month a date may hold the arrows stop.
  if (!MonthsAway(FFirstDate, Delta, D)) return;
  SetFirstDate(D);
  Invalidate();
}

void TkdGridDatePopup::ClosePopup() {
  if (HandleAllocated() && IsWindowVisible(GetHandle())) {
    if (GetCapture() == GetHandle()) ReleaseCapture();
    StopArrowTimer();
    FMonthList.reset();
    FTodayActive = FClearActive = false;
  }
  TCustomkdCalendar::ClosePopup();
}

void TkdGridDatePopup::KeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomkdCalendar::KeyDown(Key, Shift);
  const bool CtrlAlone = Shift == TShiftState{ssCtrl};
  const bool AltAlone = Shift == TShiftState{ssAlt};
  double S = GetSelStart();
  // With nothing selected the keys start from today, so Right then selects tomorrow.
  if (S == kdNullDate) S = Today();
  double Target = kdNullDate;
  uint16_t Y, M, D;
  DecodeDateTrunc(S, Y, M, D);
  switch (Key) {
    case VK_RETURN:
      if (FMonthList) return;
      ClosePopup();
      DoDateSelected();
      return;
    case VK_ESCAPE:
    case VK_F4: ClosePopup(); return;
    case VK_PRIOR:
    case VK_NEXT:
      // The day is clamped, so Page Up from 31 March 2004 gives 29 February.
      if (!MonthsAway(S, Key == VK_PRIOR ? -1 : 1, Target)) return;
      break;
    case VK_END:
      // With Monday first, Tuesday 10 February 2004 is in column 1, so End gives 10 + 6 - 1 = 15
      // February and Home gives the 9th. With Ctrl alone they give the 29th and the 1st.
      Target = CtrlAlone ? EncodeDate(Y, M, static_cast<uint16_t>(kdDaysInMonth(Y, M))) : S + 6 - kdDateColumn(S);
      break;
    case VK_HOME: Target = CtrlAlone ? EncodeDate(Y, M, 1) : S - kdDateColumn(S); break;
    case VK_LEFT: Target = S - 1; break;
    case VK_RIGHT: Target = S + 1; break;
    case VK_UP:
    case VK_DOWN:
      if (AltAlone) {
        ClosePopup();
        return;
      }
      Target = Key == VK_UP ? S - 7 : S + 7;
      break;
    default: return;
  }
  // Moves stop at the first and the last day a date may hold.
  if (InRange(Target)) SetSelStart(Target);
}

void TkdGridDatePopup::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const bool AnyButton = FShowTodayButton || FShowClearButton;
  if (Button == mbLeft && !Shift.Contains(ssDouble)) {
    if (FShowTodayButton && Inside(TodayButtonRect(), X, Y)) {
      // Active lasts for the whole press and tells MouseMove and MouseUp which button it began on;
      // Pressed follows the pointer on and off that button.
      FTodayActive = FTodayPressed = true;
      const TRect R = TodayButtonRect();
      InvalidateRect(GetHandle(), &R, FALSE);
      return;
    }
    if (FShowClearButton && Inside(ClearButtonRect(), X, Y)) {
      FClearActive = FClearPressed = true;
      const TRect R = ClearButtonRect();
      InvalidateRect(GetHandle(), &R, FALSE);
      return;
    }
    if (AnyButton && Y >= GetClientRect().bottom - FMetrics.ButtonsRegionHeight) return;
  }
  // The base class selects the day under the pointer. Over the caption and the arrows GetDateAtPos
  // gives null, so the selection stays as it is there.
  TCustomkdCalendar::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || Shift.Contains(ssDouble)) return;
  if (Inside(CaptionRect(), X, Y)) {
    OpenMonthList();
  } else if (Inside(ArrowRect(true), X, Y) || Inside(ArrowRect(false), X, Y)) {
    const bool Left = Inside(ArrowRect(true), X, Y);
    // The first step comes at once, and the timer then repeats it every 170 ms while the button is
    // held.
    StepMonth(Left ? -1 : 1);
    if (FArrowTimer == 0) FArrowTimer = SetTimer(GetHandle(), Left ? 1 : 2, 170, nullptr);
  }
}

void TkdGridDatePopup::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (FArrowTimer != 0) return;
  if (FMonthList) {
    // The moves arrive at the popup, so the point goes through screen coordinates into those of
    // the list.
    POINT P{X, Y};
    ::ClientToScreen(GetHandle(), &P);
    ::ScreenToClient(FMonthList->GetHandle(), &P);
    FMonthList->TrackMouse(P.x, P.y);
    return;
  }
  if (FTodayActive || FClearActive) {
    const TRect R = FTodayActive ? TodayButtonRect() : ClearButtonRect();
    bool& Pressed = FTodayActive ? FTodayPressed : FClearPressed;
    if (Pressed != Inside(R, X, Y)) {
      Pressed = !Pressed;
      InvalidateRect(GetHandle(), &R, FALSE);
    }
    return;
  }
  TCustomkdCalendar::MouseMove(Shift, X, Y);
}

void TkdGridDatePopup::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The tests run through what the press may have begun: an arrow, the month list, a button or
  // anything else. Releasing an arrow leaves the popup open.
  if (FArrowTimer != 0) {
    StopArrowTimer();
    return;
  }
  if (FMonthList) {
    // Read before the list is destroyed. Null means that no row was under the pointer, and the
    // month shown stays.
    const double Chosen = FMonthList->GetDate();
    FMonthList.reset();
    if (Chosen != kdNullDate) SetFirstDate(Chosen);
    Invalidate();
    return;
  }
  if (FTodayActive || FClearActive) {
    const bool Today = FTodayActive;
    const bool Pressed = Today ? FTodayPressed : FClearPressed;
    FTodayActive = FClearActive = FTodayPressed = FClearPressed = false;
    // Sliding off the button before the release cancels it and leaves the popup open.
    if (!Pressed) return;
    // The local Today hides the function, hence ::Today(). Control then runs on to close the popup
    // and report the choice.
    SetSelStart(Today ? ::Today() : kdNullDate);
  }
  const bool Inner = Inside(GetClientRect(), X, Y);
  // Closing comes first, so that OnDateSelected, called from the base method, runs with the popup
  // gone.
  if (HandleAllocated() && Inner) ClosePopup();
  TCustomkdCalendar::MouseUp(Button, Shift, X, Y);
}

void TkdGridDatePopup::OpenMonthList() {
  FMonthList = std::make_unique<TAMonthListBox>(this);
  // Set before the list's window is created, since CreateParams takes the owner window from
  // FPopup.
  FMonthList->SetPopup(this);
  double Top;
  // Starting three months back puts the month shown in the fourth of seven rows, and the list is
  // centred on the caption, so that row lies over it. In January to March of year 1 the list
  // starts with the month shown.
  if (!MonthsAway(FFirstDate, -3, Top)) Top = FFirstDate;
  FMonthList->SetTopDate(FirstOfMonth(Top));
  FMonthList->GetFont()->Assign(GetFont());
  FMonthList->Measure(FMetrics.HeaderHeight - 2, FMetrics.ColWidth);
  const TRect Cap = CaptionRect();
  POINT A{Cap.left, Cap.top}, B{Cap.right, Cap.bottom};
  ::ClientToScreen(GetHandle(), &A);
  ::ClientToScreen(GetHandle(), &B);
  const int32_t W = FMonthList->GetWidth(), H = FMonthList->GetHeight();
  FMonthList->SetBounds((A.x + B.x - W) / 2, (A.y + B.y) / 2 - H / 2, W, H);
  ShowWindow(FMonthList->GetHandle(), SW_SHOWNOACTIVATE);
}

void TkdGridDatePopup::Paint() {
  HDC DC = GetCanvas()->GetHandle();
  const TRect Client = GetClientRect();
  const int32_t W = Client.right, V = Client.bottom;
  const TMetrics& M = FMetrics;
  const int32_t S = M.SideWidth, C = M.ColWidth, R = M.RowHeight, H = M.HeaderHeight, Dh = M.DaysOfWeekHeight;
  // Begins as the whole client area and loses the parts as they are drawn; the remainder is filled
  // at the end. Since the background is not erased, a part excluded but not painted would keep its
  // old pixels.
  HRGN Rest = CreateRectRgn(0, 0, W, V);
  HGDIOBJ OldFont = SelectObject(DC, GetFont()->GetHandle());
  const double TodayDate = Today();
  const double LastDay = GetLastDate();

  // Header: edge, triangles, caption.
  TRect Header{0, 0, W, H};
  DrawEdge(DC, &Header, BDR_RAISEDINNER, BF_RECT);
  TRect Inner{1, 1, W - 1, H - 1};
  int32_t A = H / 2;
  // An odd height gives the triangle one middle row for its tip. H = 18 gives A = 9 and Y0 = 4, so
  // the tip lies at 8, halfway between 4 and 12.
  if (A % 2 == 0) ++A;
  const int32_t Y0 = (H - A) / 2;
  const POINT LeftTri[3] = {{S - 1, Y0}, {S - 1, Y0 + A - 1}, {S - 1 - A / 2, Y0 + A / 2}};
  const POINT RightTri[3] = {{W - S, Y0}, {W - S, Y0 + A - 1}, {W - S + A / 2, Y0 + A / 2}};
  // The face first, the triangles over it: the fill never covers them.
  Fill(DC, Inner, clBtnFace);
  {
    HBRUSH B = Brush(clBtnText);
    HPEN P = CreatePen(PS_SOLID, 1, ColorToRGB(clBtnText));
    HGDIOBJ OB = SelectObject(DC, B), OP = SelectObject(DC, P);
    Polygon(DC, LeftTri, 3);
    Polygon(DC, RightTri, 3);
    SelectObject(DC, OB);
    SelectObject(DC, OP);
    DeleteObject(B);
    DeleteObject(P);
  }
  Text(DC, MonthCaption(FFirstDate), Inner, DT_CENTER | DT_VCENTER, clBtnText);
  Exclude(Rest, Header);

  // Week-day letters.
  HLine(DC, S, W - S, H + Dh - 2, clBtnShadow);
  HLine(DC, S, W - S, H + Dh - 1, clWindow);
  for (int32_t I = 0; I < 7; ++I) {
    const TRect Head{S + I * C, H, S + (I + 1) * C, H + Dh - 2};
    Fill(DC, Head, clWindow);
    const std::string& Name = FormatSettings().ShortDayNames[(kdFirstDayOfWeek() + I) % 7];
    TRect T = Head;
    T.right -= 3;
    Text(DC, Name.substr(0, 1), T, DT_RIGHT | DT_VCENTER, clBtnText);
  }
  Exclude(Rest, TRect{S, H, W - S, H + Dh});

  // Days.
  const double First = GetFirstVisibleDate();
  const double SelA = GetSelStart(), SelB = GetSelFinish();
  for (int32_t Row = 0; Row < 6; ++Row) {
    for (int32_t Col = 0; Col < 7; ++Col) {
      const double D = First + 7 * Row + Col;
      TRect Cell{S + Col * C, H + Dh + Row * R, S + (Col + 1) * C, H + Dh + (Row + 1) * R};
      // Excluded at full size, before the frame around today shrinks the cell.
      Exclude(Rest, Cell);
      const bool Selected = SelA != kdNullDate && D >= SelA && D <= SelB;
      if (D == TodayDate) {
        HBRUSH B = Brush(clMaroon);
        FrameRect(DC, &Cell, B);
        DeleteObject(B);
        InflateRect(&Cell, -1, -1);
      }
      Fill(DC, Cell, Selected ? clBtnFace : clWindow);
      // Selection is tested first, so a selected day of a neighbouring month is not drawn in grey.
      const TColor Ink = Selected ? clHighlightText : (D < FFirstDate || D > LastDay) ? clGrayText : clWindowText;
      uint16_t Yy, Mm, Dd;
      DecodeDateTrunc(D, Yy, Mm, Dd);
      TRect T = Cell;
      T.right -= 3;
      if (InRange(D)) Text(DC, std::to_string(Dd), T, DT_RIGHT | DT_VCENTER, Ink);
    }
  }

  // Buttons.
  if (FShowTodayButton || FShowClearButton) {
    HLine(DC, S, W - S, V - M.ButtonsRegionHeight - 1, clBtnShadow);
    Exclude(Rest, TRect{S, V - M.ButtonsRegionHeight - 1, W - S, V - M.ButtonsRegionHeight});
    auto DrawButton = [&](const TRect& Rb, const std::string& Caption, bool Pushed) {
      TRect B = Rb;
      if (Pushed) {
        DrawFrameControl(DC, &B, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
      } else {
        // Outer ring: right and bottom dark, left and top face; inner ring: shadow and
        // highlight.
        Fill(DC, TRect{B.left, B.top, B.right, B.top + 1}, clBtnFace);
        Fill(DC, TRect{B.left, B.top, B.left + 1, B.bottom}, clBtnFace);
        Fill(DC, TRect{B.right - 1, B.top, B.right, B.bottom}, clBtnText);
        Fill(DC, TRect{B.left, B.bottom - 1, B.right, B.bottom}, clBtnText);
        Fill(DC, TRect{B.left + 1, B.top + 1, B.right - 1, B.top + 2}, clBtnHighlight);
        Fill(DC, TRect{B.left + 1, B.top + 1, B.left + 2, B.bottom - 1}, clBtnHighlight);
        Fill(DC, TRect{B.right - 2, B.top + 1, B.right - 1, B.bottom - 1}, clBtnShadow);
        Fill(DC, TRect{B.left + 1, B.bottom - 2, B.right - 1, B.bottom - 1}, clBtnShadow);
        // Highlight and shadow have both covered this corner pixel, so it gets the face colour
        // last.
        Fill(DC, TRect{B.right - 2, B.top + 1, B.right - 1, B.top + 2}, clBtnFace);
      }
      TRect In = Rb;
      InflateRect(&In, -2, -2);
      Fill(DC, In, clBtnFace);
      if (Pushed) OffsetRect(&In, 1, 1);
      Text(DC, Caption, In, DT_CENTER | DT_VCENTER, clBtnText);
      Exclude(Rest, Rb);
    };
    if (FShowTodayButton) DrawButton(TodayButtonRect(), kdTodayCaption(), FTodayActive && FTodayPressed);
    if (FShowClearButton) DrawButton(ClearButtonRect(), kdClearCaption(), FClearActive && FClearPressed);
  }

  HBRUSH Window = Brush(clWindow);
  FillRgn(DC, Rest, Window);
  DeleteObject(Window);
  DeleteObject(Rest);
  SelectObject(DC, OldFont);
}

// ---------------------------------------------------------------------------------------
// TAMonthListBox

TAMonthListBox::TAMonthListBox(TComponent* AOwner) : TCustomControl(AOwner) { FVisible = false; }

TAMonthListBox::~TAMonthListBox() { StopTimer(); }

void TAMonthListBox::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style = WS_POPUP | WS_BORDER;
  Params.ExStyle = WS_EX_TOPMOST;
  Params.WindowClass.style |= CS_SAVEBITS;
  if (FPopup && FPopup->HandleAllocated()) Params.WndParent = FPopup->GetHandle();
}

// The borders are added to the outer size, so that the client area holds seven full rows.
void TAMonthListBox::Measure(int32_t ItemHeight, int32_t ColWidth) {
  FItemHeight = ItemHeight;
  SetBounds(GetLeft(), GetTop(), 2 * GetSystemMetrics(SM_CXBORDER) + 6 * ColWidth,
            2 * GetSystemMetrics(SM_CYBORDER) + 7 * ItemHeight);
}

// Row 0 is FTopDate itself. The result is null when no row is marked or when the row lies beyond
// the year 9999.
double TAMonthListBox::GetDate() const {
  if (FItemIndex < 0) return kdNullDate;
  double D;
  return MonthsAway(FTopDate, FItemIndex, D) ? D : kdNullDate;
}

void TAMonthListBox::StopTimer() {
  if (FTimerId != 0 && HandleAllocated()) KillTimer(GetHandle(), FTimerId);
  FTimerId = 0;
}

void TAMonthListBox::TrackMouse(int32_t X, int32_t Y) {
  const TRect C = GetClientRect();
  if (Inside(C, X, Y)) {
    StopTimer();
    const int32_t Index = FItemHeight > 0 ? Y / FItemHeight : 0;
    if (Index != FItemIndex) {
      FItemIndex = Index;
      Invalidate();
    }
    return;
  }
  if (FItemIndex != -1) {
    FItemIndex = -1;
    Invalidate();
  }
  if (Y >= 0 && Y < C.bottom) return;
  const int32_t Distance = Y < 0 ? -Y : Y - C.bottom + 1;
  // Scrolling gets one step faster for each 12 pixels of distance, up to step 4. At 30 pixels
  // above, K = 3 gives timer 2 and 100 ms; at 6 pixels below, K = 1 gives timer 6 and 500 ms.
  const int32_t K = std::min(1 + Distance / 12, 4);
  const UINT_PTR Id = static_cast<UINT_PTR>(Y < 0 ? 5 - K : 5 + K);
  // The same id means the same direction and speed. Setting the timer again at each mouse move
  // would restart its interval and hold the scrolling back.
  if (FTimerId == Id) return;
  StopTimer();
  static const UINT Intervals[] = {500, 250, 100, 50};
  FTimerId = SetTimer(GetHandle(), Id, Intervals[K - 1], nullptr);
}

void TAMonthListBox::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_ERASEBKGND) {
    Message.Result = 1;
    return;
  }
  if (Message.Msg == WM_TIMER && Message.WParam == FTimerId && FTimerId != 0) {
    double D;
    // The list stops at the first and the last month a date may hold.
    if (MonthsAway(FTopDate, FTimerId < 6 ? -1 : 1, D) && MonthsAway(D, 6, D)) {
      // Timers 1 to 4 were set above the list and scroll back; 6 to 9 were set below it and scroll
      // forward.
      MonthsAway(FTopDate, FTimerId < 6 ? -1 : 1, FTopDate);
      Invalidate();
    }
    return;
  }
  TCustomControl::Dispatch(Message);
}

void TAMonthListBox::Paint() {
  HDC DC = GetCanvas()->GetHandle();
  const TRect C = GetClientRect();
  HGDIOBJ Old = SelectObject(DC, GetFont()->GetHandle());
  for (int32_t I = 0; I < 7; ++I) {
    const TRect Row{0, I * FItemHeight, C.right, (I + 1) * FItemHeight};
    const bool Hot = I == FItemIndex;
    Fill(DC, Row, Hot ? clWindowText : clWindow);
    double D;
    if (MonthsAway(FTopDate, I, D))
      Text(DC, MonthCaption(D), Row, DT_CENTER | DT_VCENTER | DT_NOCLIP, Hot ? clWindow : clWindowText);
  }
  // Fills what is left under the seventh row, since the background is not erased here either.
  if (7 * FItemHeight < C.bottom) Fill(DC, TRect{0, 7 * FItemHeight, C.right, C.bottom}, clWindow);
  SelectObject(DC, Old);
}
