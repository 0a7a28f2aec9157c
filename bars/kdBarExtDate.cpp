// The date combo's calendar logic and date routines.
#include "bars/kdBarExtDate.h"

#include <cmath>

#include "bars/kdBarExtItems.h"
#include "classlib/Format.h"
#include "classlib/LocaleFormat.h"
#include "platform/Calendar.h"
#include "platform/win32.h"

using klv::platform::DaysInMonth;

namespace {

// Dates the calendar can name: 1 January 1 to 31 December 9999.
constexpr TDateTime kFirstNamedDay = -693593;
constexpr TDateTime kLastNamedDay = 2958465;

// Both ends count as named. A step past them fails here: Right on 31 December 9999 gives 2958466,
// and KeyDown then leaves the selection alone.
bool IsNamedDay(TDateTime X) { return X >= kFirstNamedDay && X <= kLastNamedDay; }

// The parts are widened to signed integers, so month arithmetic may pass through zero or below
// before it is corrected.
void SplitDate(TDateTime X, int32_t& Y, int32_t& M, int32_t& D) {
  uint16_t Yy = 0, Mm = 0, Dd = 0;
  DecodeDateTrunc(X, Yy, Mm, Dd);
  Y = Yy;
  M = Mm;
  D = Dd;
}

// Gives kNullDate for a date that cannot be built. The year is tested before the cast, since a
// negative one would wrap to a large unsigned value. The day is clamped, so 31 in February 2023
// gives the 28th.
TDateTime JoinDate(int32_t Y, int32_t M, int32_t D) {
  TDateTime R = kNullDate;
  if (Y < 1 || Y > 9999 ||
      !TryEncodeDate(static_cast<uint16_t>(Y), static_cast<uint16_t>(M), static_cast<uint16_t>(ClampDay(Y, M, D)), R))
    return kNullDate;
  return R;
}

}  // namespace

// Keeps a day inside its month: 31 in April becomes 30, and zero or less becomes 1.
int32_t ClampDay(int32_t Year, int32_t Month, int32_t Day) {
  if (Day <= 0) return 1;
  const int32_t Last = static_cast<int32_t>(DaysInMonth(static_cast<unsigned>(Year), static_cast<unsigned>(Month)));
  return Day < Last ? Day : Last;
}

// Month must come in as 1 to 12. N / 12 rounds towards zero and N % 12 keeps the sign of N, so the
// month is off by at most 11 and one correction is enough. February 2024 with N = -14 gives year
// 2023 and month 0, which becomes December 2022.
void IncMonth(int32_t& Year, int32_t& Month, int32_t N) {
  Year += N / 12;
  Month += N % 12;
  if (Month <= 0) {
    --Year;
    Month += 12;
  } else if (Month > 12) {
    ++Year;
    Month -= 12;
  }
}

void PrevMonth(int32_t& Year, int32_t& Month) { IncMonth(Year, Month, -1); }
void NextMonth(int32_t& Year, int32_t& Month) { IncMonth(Year, Month, 1); }

// Kind 1 is the year, 2 the month and 3 the day; other kinds give -1.
int32_t DatePart(int32_t Kind, TDateTime Date) {
  if (Kind < 1 || Kind > 3) return -1;
  int32_t Y = 0, M = 0, D = 0;
  SplitDate(Date, Y, M, D);
  return Kind == 1 ? Y : Kind == 2 ? M : D;
}

// Days before 30 December 1899 are negative and carry their time of day away from zero, so
// the hair of rounding is forgiven away from zero too (towards zero it would turn a whole
// negative day into the day after).
TDateTime DateOnly(TDateTime X) { return std::trunc(X + std::copysign(1e-11, X)); }

TDateTime TextToDate(const std::string& S) {
  std::string T = S;
  // Dots are turned into spaces before parsing, so 5.12.2024 is read as 5 12 2024.
  for (char& C : T)
    if (C == '.') C = ' ';
  // The settings are a local copy filled from the thread's locale at each call, so the order of
  // day and month follows that locale and the program's own settings stay as they are.
  TFormatSettings Settings = FormatSettings();
  GetLocaleFormatSettings(GetThreadLocale(), Settings);
  TDateTime R = 0;
  // Text that does not parse and dates outside the calendar both give kNullDate, so callers have
  // one value to test for.
  if (!TryStrToDate(T, R, Settings) || !IsNamedDay(R)) return kNullDate;
  return DateOnly(R);
}

std::string DateToShortText(TDateTime X) {
  if (X == kNullDate || !IsNamedDay(X)) return {};
  int32_t Y = 0, M = 0, D = 0;
  SplitDate(X, Y, M, D);
  SYSTEMTIME T{};
  T.wYear = static_cast<WORD>(Y);
  T.wMonth = static_cast<WORD>(M);
  T.wDay = static_cast<WORD>(D);
  char Buffer[101] = {};
  // With no format string the locale's short date is produced. A result of 0 means failure and
  // becomes an empty text, the same as for a null date.
  if (GetDateFormat(0, 0, &T, nullptr, Buffer, sizeof Buffer) == 0) return {};
  return Buffer;
}

TDateTime FirstOfMonth(TDateTime Date) {
  int32_t Y = 0, M = 0, D = 0;
  SplitDate(Date, Y, M, D);
  return JoinDate(Y, M, 1);
}

// ---------------------------------------------------------------------------------------
// Navigator

TkdBarDateNavigator::TkdBarDateNavigator()
    : FirstDayOfWeek(ExtItemsFirstDayOfWeek()), FFirstDate(FirstOfMonth(Today())), FAnchor(Today()), FSelEnd(Today()) {}

// DayOfWeek counts from 1 for Sunday and FirstDayOfWeek from 0 for Sunday. With weeks starting on
// Monday (1), a Monday gives 2 - 1 - 1 = 0 and a Sunday gives -1, which wraps to column 6.
int32_t TkdBarDateNavigator::WeekColumn(TDateTime Date) const {
  int32_t C = DayOfWeek(Date) - FirstDayOfWeek - 1;
  if (C < 0) C += 7;
  return C;
}

// Any day of a month selects that month, because the date is brought to the 1st. Dates outside the
// calendar leave the shown month as it is.
void TkdBarDateNavigator::SetFirstDate(TDateTime Date) {
  if (!IsNamedDay(Date)) return;
  const TDateTime First = FirstOfMonth(Date);
  if (First != kNullDate && First != FFirstDate) FFirstDate = First;
}

// A month that starts in column 0 gets a full week of the previous month above it, so the grid
// begins with at least one earlier day. A month starting in column 3 begins 3 days earlier.
TDateTime TkdBarDateNavigator::FirstDisplayedDate() const {
  const int32_t C = WeekColumn(FFirstDate);
  return FFirstDate - (C == 0 ? 7 : C);
}

// The earlier of the two ends. A null end is left out of the comparison, so the anchor counts
// alone.
TDateTime TkdBarDateNavigator::SelStart() const {
  return FSelEnd != kNullDate && FSelEnd <= FAnchor ? FSelEnd : FAnchor;
}

TDateTime TkdBarDateNavigator::SelFinish() const { return FAnchor >= FSelEnd ? FAnchor : FSelEnd; }

// The end is cleared first so that SetSelectionEnd does not return early when the same date is
// chosen again, and the date is scrolled into view. Passing kNullDate leaves both ends null, which
// is the empty selection.
void TkdBarDateNavigator::SelectDate(TDateTime Date) {
  FAnchor = Date;
  FSelEnd = kNullDate;
  SetSelectionEnd(Date);
}

// Moves both ends to the date, so the selection is a single day afterwards.
void TkdBarDateNavigator::SetSelectionEnd(TDateTime Date) {
  if (Date == FSelEnd) return;
  FSelEnd = Date;
  FAnchor = Date;
  MakeSelectionVisible();
}

void TkdBarDateNavigator::MakeSelectionVisible() {
  const TDateTime S = SelStart();
  if (S == kNullDate || !IsNamedDay(S)) return;
  int32_t Y = 0, M = 0, D = 0;
  SplitDate(S, Y, M, D);
  // Going back, the month before the date's own is tried first. The next test then looks at the
  // new display: 20 March is out of reach of the February page, so March is shown instead.
  if (S < FirstDisplayedDate()) {
    int32_t Py = Y, Pm = M;
    PrevMonth(Py, Pm);
    SetFirstDate(JoinDate(Py, Pm, 1));
  }
  if (LastDisplayedDate() < S) SetFirstDate(JoinDate(Y, M, 1));
}

bool TkdBarDateNavigator::KeyDown(uint16_t Key, bool Ctrl) {
  TDateTime S = SelStart();
  // Enter counts as handled even while the month list is open, but it chooses no date then.
  if (Key == VK_RETURN) {
    if (!MonthListOpen) DateChosen();
    return true;
  }
  // With nothing selected the keys move from today.
  if (S == kNullDate) S = Today();
  int32_t Y = 0, M = 0, D = 0;
  SplitDate(S, Y, M, D);
  TDateTime To = kNullDate;
  switch (Key) {
    case VK_LEFT: To = S - 1; break;
    case VK_RIGHT: To = S + 1; break;
    case VK_UP: To = S - 7; break;
    case VK_DOWN: To = S + 7; break;
    case VK_PRIOR:
    case VK_NEXT: {
      int32_t Ny = Y, Nm = M;
      IncMonth(Ny, Nm, Key == VK_PRIOR ? -1 : 1);
      // JoinDate clamps the day, so Page Down on 31 January lands on the last day of February.
      To = JoinDate(Ny, Nm, D);
      break;
    }
    // Without Ctrl, Home and End stay in the week: from column 2 they go 2 days back and 4 days
    // on.
    case VK_HOME: To = Ctrl ? JoinDate(Y, M, 1) : S - WeekColumn(S); break;
    case VK_END:
      To = Ctrl ? JoinDate(Y, M, static_cast<int32_t>(DaysInMonth(static_cast<unsigned>(Y), static_cast<unsigned>(M))))
                : S + 6 - WeekColumn(S);
      break;
    default: return false;
  }
  // A move off the calendar is dropped, yet the key is still reported as handled.
  if (To != kNullDate && IsNamedDay(To)) SelectDate(To);
  return true;
}

// The selection is set before DateChosen, which is given no date of its own.
void TkdBarDateNavigator::PressToday() {
  SelectDate(Today());
  DateChosen();
}

void TkdBarDateNavigator::PressClear() {
  SelectDate(kNullDate);
  DateChosen();
}

// Style must be set before this call, because the header height depends on it. DayWidth comes
// first since the button widths use it. For a FontSize of 11 the offset is 5, the button height 28
// (27.5 rounded) and the band 8 + 28 + 5 = 41.
void TkdBarDateNavigator::SetMetrics(int32_t ZeroWidth, int32_t ZeroHeight, int32_t FontSize, int32_t TodayTextWidth,
                                     int32_t ClearTextWidth) {
  DayWidth = 3 * ZeroWidth;
  SideMargin = 2 * ZeroWidth;
  RowHeight = ZeroHeight + 2;
  HeaderHeight = ZeroHeight + 4 + (Style != 0 ? 1 : 0);
  DayNameHeight = RowHeight + 1;
  TodayWidth = TodayTextWidth + DayWidth;
  ClearWidth = ClearTextWidth + DayWidth;
  ButtonOffset = FontSize / 2;
  ButtonHeight = MulDiv(FontSize, 5, 2);
  ButtonBandHeight = FontSize * 3 / 4 + ButtonHeight + ButtonOffset;
}

SIZE TkdBarDateNavigator::NaturalClientSize(bool Popup) const {
  // The extra pixel is added here for style 0 and in HeaderHeight for the others, so the total
  // height is the same.
  int32_t H = HeaderHeight + DayNameHeight + 6 * RowHeight + 1 + (Style == 0 ? 1 : 0);
  if (Popup && (ShowTodayButton || ShowClearButton)) H += ButtonBandHeight;
  return SIZE{2 * SideMargin + 7 * DayWidth, H};
}

RECT TkdBarDateNavigator::TitleRect(SIZE Client) const {
  const int32_t S = Style == 0 ? 1 : 0;
  return RECT{DayWidth, 1, Client.cx - DayWidth - S, HeaderHeight - 1};
}

RECT TkdBarDateNavigator::LeftArrowRect(SIZE) const { return RECT{1, 1, DayWidth - 1, HeaderHeight - 1}; }

RECT TkdBarDateNavigator::RightArrowRect(SIZE Client) const {
  const int32_t S = Style == 0 ? 1 : 0;
  return RECT{Client.cx - DayWidth, 1, Client.cx - 1 - S, HeaderHeight - 1};
}

RECT TkdBarDateNavigator::DayGridRect() const {
  const int32_t Top = HeaderHeight + (Style == 0 ? 1 : 0) + DayNameHeight;
  return RECT{SideMargin, Top, SideMargin + 7 * DayWidth, Top + 6 * RowHeight};
}

RECT TkdBarDateNavigator::TodayButtonRect(SIZE Client) const {
  if (!ShowTodayButton) return RECT{0, 0, 0, 0};
  const int32_t Top = Client.cy + ButtonOffset - ButtonBandHeight;
  // With both buttons the free width is split into three equal gaps. In a client 175 wide, buttons
  // of 60 and 55 leave gaps of 20: this one spans 20 to 80, the other 100 to 155.
  const int32_t Left = ShowClearButton ? (Client.cx - TodayWidth - ClearWidth) / 3 : (Client.cx - TodayWidth) / 2;
  return RECT{Left, Top, Left + TodayWidth, Top + ButtonHeight};
}

RECT TkdBarDateNavigator::ClearButtonRect(SIZE Client) const {
  if (!ShowClearButton) return RECT{0, 0, 0, 0};
  const int32_t Top = Client.cy + ButtonOffset - ButtonBandHeight;
  const int32_t Right =
      Client.cx - (ShowTodayButton ? (Client.cx - TodayWidth - ClearWidth) / 3 : (Client.cx - ClearWidth) / 2);
  return RECT{Right - ClearWidth, Top, Right, Top + ButtonHeight};
}

TDateTime TkdBarDateNavigator::DateAtPoint(POINT P, SIZE Client) const {
  // The tests for zero sizes prevent a division by zero below while the metrics are not set.
  if (P.x < 0 || P.y < 0 || P.x >= Client.cx || P.y >= Client.cy || DayWidth <= 0 || RowHeight <= 0) return kNullDate;
  const RECT G = DayGridRect();
  if (P.x < G.left || P.x >= G.right || P.y < G.top || P.y >= G.bottom) return kNullDate;
  // Whole divisions give the row and column: row 2, column 3 is 17 days after the first displayed
  // date.
  return FirstDisplayedDate() + 7 * ((P.y - G.top) / RowHeight) + (P.x - G.left) / DayWidth;
}

// The further the pointer is from the list, the shorter the interval: 500 up to distance 11, 250
// from 12, 100 from 24 and 50 from 36 on. Zero means no scrolling.
int32_t TkdBarDateNavigator::MonthListScrollInterval(int32_t Distance) {
  if (Distance <= 0) return 0;
  int32_t Level = 1 + Distance / 12;
  if (Level > 4) Level = 4;
  static constexpr int32_t kIntervals[4] = {500, 250, 100, 50};
  return kIntervals[Level - 1];
}

// ---------------------------------------------------------------------------------------
// Month list

TkdBarMonthList::TkdBarMonthList(TDateTime Shown) {
  int32_t Y = DatePart(1, Shown), M = DatePart(2, Shown);
  // Starting three months earlier puts the shown month in row 3. In March of year 1 that would
  // reach year 0, so the list then starts at the shown month itself.
  IncMonth(Y, M, -3);
  TopDate = JoinDate(Y, M, 1);
  if (TopDate == kNullDate) TopDate = FirstOfMonth(Shown);
}

TDateTime TkdBarMonthList::RowMonth(int32_t Row) const {
  int32_t Y = DatePart(1, TopDate), M = DatePart(2, TopDate);
  IncMonth(Y, M, Row);
  return JoinDate(Y, M, 1);
}

TkdBarMonthList::TScroll TkdBarMonthList::MouseAt(POINT P, SIZE Client) {
  TScroll S;
  if (P.x >= 0 && P.x < Client.cx && P.y >= 0 && P.y < Client.cy) {
    HotRow = ItemHeight > 0 ? P.y / ItemHeight : -1;
    // Pixels left over below the last full row count as that row.
    if (HotRow >= kRows) HotRow = kRows - 1;
    return S;
  }
  HotRow = -1;
  if (P.y < 0) {
    S.Direction = -1;
    S.Interval = TkdBarDateNavigator::MonthListScrollInterval(-P.y);
  } else if (P.y >= Client.cy) {
    S.Direction = 1;
    // The 1 makes the first pixel below the list distance 1, matching the first one above it.
    S.Interval = TkdBarDateNavigator::MonthListScrollInterval(P.y - Client.cy + 1);
  } else {
    // Beside the list, level with its rows, there is no direction of its own to give, so the
    // caller is told to keep what it has.
    S.Keep = true;
  }
  return S;
}

void TkdBarMonthList::Scroll(int32_t Direction) {
  // Going down, the month that would enter at the bottom must exist too, so the rows never run
  // past December 9999.
  const TDateTime Next = RowMonth(Direction < 0 ? -1 : 1);
  // The list stops at the calendar's first and last months.
  if (Next != kNullDate && RowMonth(Direction < 0 ? -1 : kRows) != kNullDate) TopDate = Next;
}
