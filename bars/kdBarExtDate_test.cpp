// The date routines of the date combo and its calendar's selection, paging and keys.
#include "bars/kdBarExtDate.h"

#include <gtest/gtest.h>

#include <string>

#include "classlib/LocaleFormat.h"
#include "platform/win32.h"

namespace {

// The thread locale for one test, then Russian again.
struct ThreadLocaleScope {
  // Changes the locale of the calling thread only. The destructor sets Russian rather than the
  // locale found here, so a nested scope would not give back the outer one.
  explicit ThreadLocaleScope(LCID Locale) { SetThreadLocale(Locale); }
  ~ThreadLocaleScope() { SetThreadLocale(LOCALE_RUSSIAN); }
};

// Today fixed for one test.
struct TodayScope {
  // Half a day makes it noon, so code that forgets to drop the time of day won't equal the whole
  // dates the tests expect.
  explicit TodayScope(TDateTime Day) { SetTestNow(Day + 0.5); }
  ~TodayScope() { ClearTestNow(); }
};

TEST(BarDateRoutines, ClampIncrementAndPartsOfDates) {
  // The day is limited to the month's real length, and zero or less becomes 1.
  EXPECT_EQ(ClampDay(2004, 2, 31), 29) << "leap February";
  EXPECT_EQ(ClampDay(1900, 2, 29), 28) << "a century that is not a leap year";
  EXPECT_EQ(ClampDay(2000, 2, 30), 29) << "a fourth century is";
  EXPECT_EQ(ClampDay(2005, 4, 0), 1);
  EXPECT_EQ(ClampDay(2005, 4, -3), 1);
  // N counts months and may be negative. Thirteen back from January 2005 is a year to January 2004
  // and one more to December 2003; eleven back from December must stay in its year.
  struct Case {
    const char* Name;
    int32_t Y, M, N, ExpectedY, ExpectedM;
  } const Cases[] = {
      {"one on", 2005, 3, 1, 2005, 4},
      {"over the year's end", 2005, 12, 1, 2006, 1},
      {"back over the year's start", 2005, 1, -1, 2004, 12},
      {"thirteen back", 2005, 1, -13, 2003, 12},
      {"two years on", 2005, 6, 24, 2007, 6},
      {"eleven back from December", 2005, 12, -11, 2005, 1},
  };
  for (const Case& C : Cases) {
    // IncMonth changes its arguments in place, so it works on copies of the constant case.
    int32_t Y = C.Y, M = C.M;
    IncMonth(Y, M, C.N);
    EXPECT_EQ(Y, C.ExpectedY) << C.Name;
    EXPECT_EQ(M, C.ExpectedM) << C.Name;
  }
  const TDateTime D = EncodeDate(2005, 3, 31);
  EXPECT_EQ(DatePart(1, D), 2005);
  EXPECT_EQ(DatePart(2, D), 3);
  EXPECT_EQ(DatePart(3, D), 31);
  // There are only parts 1 to 3, for year, month and day; another number gives -1 instead of
  // failing.
  EXPECT_EQ(DatePart(4, D), -1);
  EXPECT_EQ(DateOnly(D + 0.999), D);
  EXPECT_EQ(DateOnly(D - 1e-12), D) << "a hair of rounding below a day counts as that day";
  const TDateTime Old = EncodeDate(1543, 4, 13);
  EXPECT_EQ(DateOnly(Old), Old) << "a whole day before 1899 stays itself";
  // Dates before the end of 1899 are negative, and their fraction still counts time forward within
  // the day: -2.25 is six in the morning of day -2. Rounding down would land on the day before.
  EXPECT_EQ(DateOnly(Old - 0.25), Old) << "its time of day counts away from zero";
}

TEST(BarDateRoutines, TextsAndDatesFollowTheThreadLocale) {
  // The locale decides the order of the parts: "2.1.2006" is 1 February under English rules even
  // with dots between them. Text that makes no real date gives kNullDate rather than an error or a
  // day moved to fit.
  struct Case {
    const char* Name;
    LCID Locale;
    std::string Text;
    TDateTime Expected;
  } const Cases[] = {
      {"russian day.month.year", 0x0419, "31.12.2005", EncodeDate(2005, 12, 31)},
      {"russian with blanks", 0x0419, " 1 2 2006", EncodeDate(2006, 2, 1)},
      {"english month/day/year", 0x0409, "12/31/2005", EncodeDate(2005, 12, 31)},
      {"english with dots", 0x0409, "2.1.2006", EncodeDate(2006, 2, 1)},
      {"letters", 0x0419, "tomorrow", kNullDate},
      {"empty", 0x0419, "", kNullDate},
      {"no such day", 0x0419, "30.02.2005", kNullDate},
      {"english order under russian rules is no date", 0x0419, "12/31/2005", kNullDate},
  };
  for (const Case& C : Cases) {
    // Set inside the loop, before the parsing, so that each case is read under its own locale and
    // Russian is back before the next.
    ThreadLocaleScope Locale(C.Locale);
    EXPECT_EQ(TextToDate(C.Text), C.Expected) << C.Name;
  }
  EXPECT_EQ(DateToShortText(kNullDate), "");
  // No scope is open here: this relies on the Russian locale that the loop's scopes left behind.
  EXPECT_EQ(DateToShortText(EncodeDate(2005, 3, 1) + 0.75), "01.03.2005") << "the time of day is not shown";
  {
    ThreadLocaleScope Locale(0x0409);
    EXPECT_EQ(DateToShortText(EncodeDate(2005, 3, 1)), "3/1/2005");
  }
  // Every date comes back from its own text, in both locales, from the first year to the last.
  for (LCID L : {LCID{0x0419}, LCID{0x0409}}) {
    ThreadLocaleScope Locale(L);
    // A step of 997 days is no whole number of weeks or months, so weekdays and days of the month
    // keep changing over some 3,660 dates. ASSERT stops at the first mismatch instead of reporting
    // thousands.
    for (TDateTime D = EncodeDate(1, 1, 1); D <= EncodeDate(9999, 12, 31); D += 997)
      ASSERT_EQ(TextToDate(DateToShortText(D)), D) << DateToShortText(D);
    // The steps from 1 January of year 1 end 47 days short of this date, so the last day needs a
    // check of its own.
    EXPECT_EQ(TextToDate(DateToShortText(EncodeDate(9999, 12, 31))), EncodeDate(9999, 12, 31));
  }
}

TEST(BarDateNavigator, ColumnsStartOnTheLocalesFirstDayAndTheFirstRowShowsTheMonthBefore) {
  // The first row holds at least one day of the month before. March 2005 starts on a Tuesday, so
  // one Monday is enough; August starts on the Monday itself, so a whole week from 25 July goes in
  // front.
  struct Case {
    const char* Name;
    LCID Locale;
    TDateTime Month, FirstShown;
  } const Cases[] = {
      // 1 August 2005 is a Monday, 1 May 2005 a Sunday, 1 March 2005 a Tuesday.
      {"monday-first month starting on monday", 0x0419, EncodeDate(2005, 8, 17), EncodeDate(2005, 7, 25)},
      {"monday-first month starting on tuesday", 0x0419, EncodeDate(2005, 3, 1), EncodeDate(2005, 2, 28)},
      {"sunday-first month starting on sunday", 0x0409, EncodeDate(2005, 5, 3), EncodeDate(2005, 4, 24)},
      {"sunday-first month starting on monday", 0x0409, EncodeDate(2005, 8, 1), EncodeDate(2005, 7, 31)},
  };
  for (const Case& C : Cases) {
    ThreadLocaleScope Locale(C.Locale);
    // Built after the locale is set, because the navigator takes its first day of the week from
    // there.
    TkdBarDateNavigator N;
    N.SetFirstDate(C.Month);
    EXPECT_EQ(N.GetFirstDate(), FirstOfMonth(C.Month)) << C.Name;
    EXPECT_EQ(N.FirstDisplayedDate(), C.FirstShown) << C.Name;
    // The grid is six weeks, 42 days, so the last one is 41 after the first.
    EXPECT_EQ(N.LastDisplayedDate(), C.FirstShown + 41) << C.Name;
    EXPECT_EQ(N.WeekColumn(C.FirstShown), 0) << C.Name;
  }
}

TEST(BarDateNavigator, KeysMoveTheSelectionAndTheShownMonthFollows) {
  // Arrows cross month ends, while the page keys keep the day of the month where they can: 31
  // March goes back to 28 February, or 29 in a leap year, and 31 December goes on to 31 January.
  struct Case {
    const char* Name;
    TDateTime From;
    uint16_t Key;
    bool Ctrl;
    TDateTime To;
  } const Cases[] = {
      {"left", EncodeDate(2005, 3, 1), VK_LEFT, false, EncodeDate(2005, 2, 28)},
      {"right", EncodeDate(2005, 3, 31), VK_RIGHT, false, EncodeDate(2005, 4, 1)},
      {"up a week", EncodeDate(2005, 3, 3), VK_UP, false, EncodeDate(2005, 2, 24)},
      {"down a week", EncodeDate(2005, 3, 30), VK_DOWN, false, EncodeDate(2005, 4, 6)},
      {"page up from 31 march", EncodeDate(2005, 3, 31), VK_PRIOR, false, EncodeDate(2005, 2, 28)},
      {"page up from 31 march of a leap year", EncodeDate(2004, 3, 31), VK_PRIOR, false, EncodeDate(2004, 2, 29)},
      {"page down over the year", EncodeDate(2005, 12, 31), VK_NEXT, false, EncodeDate(2006, 1, 31)},
      // Thursday 31 March 2005 in a Monday-first week.
      {"home of the week", EncodeDate(2005, 3, 31), VK_HOME, false, EncodeDate(2005, 3, 28)},
      {"end of the week", EncodeDate(2005, 3, 31), VK_END, false, EncodeDate(2005, 4, 3)},
      {"ctrl home of the month", EncodeDate(2005, 3, 17), VK_HOME, true, EncodeDate(2005, 3, 1)},
      {"ctrl end of the month", EncodeDate(2004, 2, 3), VK_END, true, EncodeDate(2004, 2, 29)},
  };
  for (const Case& C : Cases) {
    TkdBarDateNavigator N;
    // Fixed to Monday so that Home and End don't depend on the thread's locale.
    N.FirstDayOfWeek = 1;
    N.SetFirstDate(C.From);
    N.SelectDate(C.From);
    ASSERT_TRUE(N.KeyDown(C.Key, C.Ctrl)) << C.Name;
    // Start and finish are the same: a key without Shift-style extension leaves one day selected.
    EXPECT_EQ(N.SelStart(), C.To) << C.Name;
    EXPECT_EQ(N.SelFinish(), C.To) << C.Name;
    EXPECT_GE(N.SelStart(), N.FirstDisplayedDate()) << C.Name << ": the selection stays in view";
    EXPECT_LE(N.SelStart(), N.LastDisplayedDate()) << C.Name << ": the selection stays in view";
  }
  TkdBarDateNavigator N;
  // A refused key reports false, which lets the window pass it to its inherited handler.
  EXPECT_FALSE(N.KeyDown('A', false));
}

TEST(BarDateNavigator, SelectingFarAwayShowsTheSelectionsMonthAndEnterTodayClearChoose) {
  // Has to stand before the navigator, which takes today's date and month when it is built.
  const TodayScope Fixed(EncodeDate(2005, 3, 15));
  TkdBarDateNavigator N;
  N.FirstDayOfWeek = 1;
  EXPECT_EQ(N.GetFirstDate(), EncodeDate(2005, 3, 1)) << "starts on today's month";
  EXPECT_EQ(N.SelStart(), EncodeDate(2005, 3, 15));
  // Goes first to an earlier year and then to a later one, so the shown month has to follow in
  // both directions.
  N.SelectDate(EncodeDate(2003, 7, 9));
  EXPECT_EQ(N.GetFirstDate(), EncodeDate(2003, 7, 1));
  N.SelectDate(EncodeDate(2007, 1, 20));
  EXPECT_EQ(N.GetFirstDate(), EncodeDate(2007, 1, 1));

  int Chosen = 0;
  N.OnDateChosen = [&] { ++Chosen; };
  N.MonthListOpen = true;
  N.KeyDown(VK_RETURN, false);
  EXPECT_EQ(Chosen, 0) << "Enter picks a month in the open month list, not a date";
  N.MonthListOpen = false;
  N.KeyDown(VK_RETURN, false);
  EXPECT_EQ(Chosen, 1);
  N.PressToday();
  EXPECT_EQ(N.SelStart(), EncodeDate(2005, 3, 15));
  EXPECT_EQ(N.GetFirstDate(), EncodeDate(2005, 3, 1));
  N.PressClear();
  EXPECT_EQ(N.SelStart(), kNullDate);
  // Enter, Today and Clear have each called OnDateChosen once. Clearing counts as a choice too,
  // with kNullDate as the date.
  EXPECT_EQ(Chosen, 3);
}

TEST(BarDateNavigator, MonthListScrollsFasterFurtherFromItsEdge) {
  // The interval is the timer's delay in milliseconds, and 0 means no scrolling. The pairs sit on
  // the edges of the paces: 11 pixels still gives 500 and 12 already gives 250.
  struct Case {
    const char* Name;
    int32_t Distance, Interval;
  } const Cases[] = {
      {"inside", 0, 0},           {"5 pixels out", 5, 500},   {"just before the second pace", 11, 500},
      {"12 pixels out", 12, 250}, {"30 pixels out", 30, 100}, {"60 pixels out", 60, 50},
      {"far away", 600, 50},
  };
  for (const Case& C : Cases) EXPECT_EQ(TkdBarDateNavigator::MonthListScrollInterval(C.Distance), C.Interval) << C.Name;
}

}  // namespace

namespace {

TEST(BarDateNavigator, LayoutFromTheFontAndTheDayUnderAPoint) {
  TkdBarDateNavigator N;
  N.FirstDayOfWeek = 1;
  // "0" 7 wide and 13 high, an 8-point font, "Today" 30 and "Clear" 28 wide.
  N.SetMetrics(7, 13, 8, 30, 28);
  // For a digit 7 wide and 13 high, a day is three digits wide, a side margin two, and a row two
  // pixels higher than the text.
  EXPECT_EQ(N.DayWidth, 21);
  EXPECT_EQ(N.SideMargin, 14);
  EXPECT_EQ(N.RowHeight, 15);
  EXPECT_EQ(N.HeaderHeight, 18) << "standard style: one more than plain";
  EXPECT_EQ(N.DayNameHeight, 16);
  EXPECT_EQ(N.ButtonHeight, 20);
  EXPECT_EQ(N.ButtonBandHeight, 6 + 20 + 4);
  // Comes to 175 by 155, and the button checks below work on that size.
  const SIZE Popup = N.NaturalClientSize(true);
  EXPECT_EQ(Popup.cx, 2 * 14 + 7 * 21);
  EXPECT_EQ(Popup.cy, 18 + 16 + 6 * 15 + 1 + 30);
  N.ShowTodayButton = N.ShowClearButton = false;
  EXPECT_EQ(N.NaturalClientSize(true).cy, 18 + 16 + 6 * 15 + 1) << "no button, no band";
  // Both flags go back on, since the next checks need the two buttons side by side.
  N.ShowTodayButton = N.ShowClearButton = true;

  // Both buttons share the free width in thirds; alone, one is centred.
  const RECT T = N.TodayButtonRect(Popup), C = N.ClearButtonRect(Popup);
  // The buttons are 51 and 49 wide, 21 more than their texts, which leaves 75 of the 175 pixels:
  // 25 on the left, between them and on the right. Alone, the Today button starts at 62.
  EXPECT_EQ(T.left, (Popup.cx - 51 - 49) / 3);
  EXPECT_EQ(Popup.cx - C.right, (Popup.cx - 51 - 49) / 3);
  EXPECT_EQ(T.top, Popup.cy + 4 - 30);
  EXPECT_EQ(C.bottom - C.top, 20);
  N.ShowClearButton = false;
  EXPECT_EQ(N.TodayButtonRect(Popup).left, (Popup.cx - 51) / 2);

  N.SetFirstDate(EncodeDate(2005, 3, 1));  // first shown: Monday 28 February
  const RECT G = N.DayGridRect();
  // The right and bottom edges are outside: G.bottom - 1 is still the last row and G.bottom is
  // nothing. The last cell is 10 April, 41 days after 28 February.
  struct Case {
    const char* Name;
    POINT P;
    TDateTime Expected;
  } const Cases[] = {
      {"top left cell", {G.left, G.top}, EncodeDate(2005, 2, 28)},
      {"second cell's last pixel", {G.left + 2 * 21 - 1, G.top + 14}, EncodeDate(2005, 3, 1)},
      {"second row", {G.left + 3, G.top + 15}, EncodeDate(2005, 3, 7)},
      {"bottom right cell", {G.right - 1, G.bottom - 1}, EncodeDate(2005, 2, 28) + 41},
      {"side margin", {G.left - 1, G.top}, kNullDate},
      {"day names", {G.left, G.top - 1}, kNullDate},
      {"below the grid", {G.left, G.bottom}, kNullDate},
      {"outside the window", {-5, G.top}, kNullDate},
  };
  for (const Case& K : Cases) EXPECT_EQ(N.DateAtPoint(K.P, Popup), K.Expected) << K.Name;
}

}  // namespace

namespace {

TEST(BarMonthList, SevenMonthsAroundTheShownOneTheHotRowAndTheScrollPace) {
  // Seven rows with February on the fourth: November 2004 at the top, May 2005 at the bottom.
  TkdBarMonthList L(EncodeDate(2005, 2, 1));
  L.ItemHeight = 15;
  const SIZE Client{126, 7 * 15};
  EXPECT_EQ(L.TopDate, EncodeDate(2004, 11, 1)) << "three months before the one shown";
  EXPECT_EQ(L.RowMonth(6), EncodeDate(2005, 5, 1));
  EXPECT_EQ(L.HotMonth(), kNullDate);
  // Distance counts from the last pixel inside: the rows end at y 104, so 109 is five below. Off
  // the rows no month is hot. Beside the list Keep is set, which tells the window to leave a
  // running scroll alone.
  struct Case {
    const char* Name;
    POINT P;
    int32_t HotRow, Direction, Interval;
    bool Keep;
  } const Cases[] = {
      {"first row", {10, 0}, 0, 0, 0, false},
      {"fourth row", {10, 3 * 15 + 14}, 3, 0, 0, false},
      {"5 pixels below", {10, 7 * 15 + 4}, -1, 1, 500, false},
      {"60 pixels below", {10, 7 * 15 + 59}, -1, 1, 50, false},
      {"12 pixels above", {10, -12}, -1, -1, 250, false},
      {"beside", {-3, 20}, -1, 0, 0, true},
  };
  for (const Case& K : Cases) {
    const TkdBarMonthList::TScroll S = L.MouseAt(K.P, Client);
    EXPECT_EQ(L.HotRow, K.HotRow) << K.Name;
    EXPECT_EQ(S.Direction, K.Direction) << K.Name;
    EXPECT_EQ(S.Interval, K.Interval) << K.Name;
    EXPECT_EQ(S.Keep, K.Keep) << K.Name;
  }
  // The last case left no row hot, so the pointer goes back to the fourth row, three months below
  // the November top.
  L.MouseAt({10, 3 * 15}, Client);
  EXPECT_EQ(L.HotMonth(), EncodeDate(2005, 2, 1));
  L.Scroll(1);
  EXPECT_EQ(L.TopDate, EncodeDate(2004, 12, 1));
  L.Scroll(-1);
  L.Scroll(-1);
  EXPECT_EQ(L.TopDate, EncodeDate(2004, 10, 1));
  // Three months before February of year 1 would fall in year 0, so the list starts on the shown
  // month itself. The first scroll up reaches January and the second changes nothing.
  TkdBarMonthList First(EncodeDate(1, 2, 1));
  EXPECT_EQ(First.TopDate, EncodeDate(1, 2, 1)) << "nothing before the first month";
  First.Scroll(-1);
  First.Scroll(-1);
  EXPECT_EQ(First.TopDate, EncodeDate(1, 1, 1)) << "up to the first month and no further";
  // The top is June, so December is already in the last row and neither scroll down has room to
  // move.
  TkdBarMonthList Last(EncodeDate(9999, 9, 1));
  Last.Scroll(1);
  EXPECT_EQ(Last.RowMonth(6), EncodeDate(9999, 12, 1));
  Last.Scroll(1);
  EXPECT_EQ(Last.RowMonth(6), EncodeDate(9999, 12, 1)) << "down to the last month and no further";
}

}  // namespace
