// The date combo's calendar: the small date routines the calendar and the combo share (day
// numbers of the class library's dates; the null date -700000 shows as no date), and the
// navigator's selection, paging and keyboard logic, with the month list's scrolling pace.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "classlib/SysUtils.h"
#include "platform/win32_types.h"

constexpr TDateTime kNullDate = -700000;

// The day clamped into the month: 1 for a day of 0 or less.
int32_t ClampDay(int32_t Year, int32_t Month, int32_t Day);
// N months on (back for a negative N), the year following.
void IncMonth(int32_t& Year, int32_t& Month, int32_t N);
void PrevMonth(int32_t& Year, int32_t& Month);
void NextMonth(int32_t& Year, int32_t& Month);
// 1 year, 2 month, 3 day of the date; -1 for another kind.
int32_t DatePart(int32_t Kind, TDateTime Date);
// The whole days of a date (a hair of rounding error forgiven).
TDateTime DateOnly(TDateTime X);
// A text in the thread locale's short-date order ("." counts as a blank); the null date
// when it is not a date.
TDateTime TextToDate(const std::string& S);
// The thread locale's short date; empty for the null date (and for a day no calendar
// names).
std::string DateToShortText(TDateTime X);
// The first day of the date's month.
TDateTime FirstOfMonth(TDateTime Date);

// The calendar's state and what the user's keys and clicks do to it, for one month shown
// six weeks at a time.
class TkdBarDateNavigator {
 public:
  TkdBarDateNavigator();
  TkdBarDateNavigator(const TkdBarDateNavigator&) = delete;
  TkdBarDateNavigator& operator=(const TkdBarDateNavigator&) = delete;

  // Sunday = 0; the thread locale's at creation.
  uint16_t FirstDayOfWeek = 0;
  // Column 0 to 6 of the date's day of the week.
  int32_t WeekColumn(TDateTime Date) const;

  TDateTime GetFirstDate() const { return FFirstDate; }
  // Shows the month of Date.
  void SetFirstDate(TDateTime Date);
  // The first and last of the 42 cells; the first row always holds days of the month before.
  TDateTime FirstDisplayedDate() const;
  TDateTime LastDisplayedDate() const { return FirstDisplayedDate() + 41; }

  TDateTime SelStart() const;
  TDateTime SelFinish() const;
  void SelectDate(TDateTime Date);
  void SetSelectionEnd(TDateTime Date);
  // Scrolls the shown month so that the selection is among the cells.
  void MakeSelectionVisible();

  // The keys of the popup calendar (VK_ codes); true when the key was used.
  bool KeyDown(uint16_t Key, bool Ctrl);
  bool MonthListOpen = false;

  // The selection was chosen (Enter, a click on a day, Today, Clear).
  std::function<void()> OnDateChosen;
  void DateChosen() const {
    if (OnDateChosen) OnDateChosen();
  }

  bool ShowTodayButton = true;
  bool ShowClearButton = true;
  void PressToday();
  void PressClear();

  // ---- Layout, from the font: the width and height of "0", the font's size in points and
  // the widths of the Today and Clear texts. Style 0 is plain, 1 standard, 2 flat.
  int32_t Style = 1;
  void SetMetrics(int32_t ZeroWidth, int32_t ZeroHeight, int32_t FontSize, int32_t TodayTextWidth,
                  int32_t ClearTextWidth);
  int32_t DayWidth = 0, SideMargin = 0, RowHeight = 0, HeaderHeight = 0, DayNameHeight = 0;
  int32_t TodayWidth = 0, ClearWidth = 0, ButtonOffset = 0, ButtonHeight = 0, ButtonBandHeight = 0;
  // The client size that shows a whole month (the popup adds the buttons' band).
  SIZE NaturalClientSize(bool Popup) const;
  // Where things are in a client area of Client's size.
  RECT TitleRect(SIZE Client) const;
  RECT LeftArrowRect(SIZE Client) const;
  RECT RightArrowRect(SIZE Client) const;
  RECT DayGridRect() const;
  RECT TodayButtonRect(SIZE Client) const;
  RECT ClearButtonRect(SIZE Client) const;
  // The day under a client point; the null date off the day grid.
  TDateTime DateAtPoint(POINT P, SIZE Client) const;

  // The month list's scrolling pace in ms for the mouse Distance pixels above or below
  // it; 0 inside.
  static int32_t MonthListScrollInterval(int32_t Distance);

 private:
  TDateTime FFirstDate;
  TDateTime FAnchor;
  TDateTime FSelEnd;
};

// The month list that pops up over the calendar's title: seven months, the one under the
// mouse hot, scrolling a month per tick while the mouse is above or below it.
class TkdBarMonthList {
 public:
  static constexpr int32_t kRows = 7;
  // Opened over the month shown: three months before it at the top.
  explicit TkdBarMonthList(TDateTime Shown);
  TDateTime TopDate = kNullDate;
  int32_t HotRow = -1;
  int32_t ItemHeight = 1;
  // The month of a row (first day).
  TDateTime RowMonth(int32_t Row) const;
  // The hot row's month, or the null date.
  TDateTime HotMonth() const { return HotRow < 0 ? kNullDate : RowMonth(HotRow); }
  // The mouse at P in the list's client area of Client's size: the hot row follows it; the
  // answer is the scrolling wanted (-1 up, 1 down, 0 none) and its pace in ms; Keep is true
  // beside the list, where a scroll that runs goes on.
  struct TScroll {
    int32_t Direction = 0;
    int32_t Interval = 0;
    bool Keep = false;
  };
  TScroll MouseAt(POINT P, SIZE Client);
  // One month up or down.
  void Scroll(int32_t Direction);
};
