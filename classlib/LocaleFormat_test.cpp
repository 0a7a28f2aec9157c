/*
 * Checks formatting and reading of numbers, dates and times against tables of inputs and expected
 * texts. The tests work with two sets of settings: English-style ones, default-constructed except
 * where the raw locale settings are compared, and ones loaded for locale 0x0419 through the helper
 * below. Some tests replace the clock that Now and Today read; the replacement stays in force
 * until it is cleared, so each test that sets it clears it again.
 */
#include "classlib/LocaleFormat.h"

#include <gtest/gtest.h>

#include <cmath>

#include "classlib/Exceptions.h"
#include "platform/CodePages.h"
#include "platform/win32_kernel.h"

namespace {

TFormatSettings Russian() {
  TFormatSettings S;
  GetLocaleFormatSettings(0x0419, S);
  return S;
}

TEST(LocaleFormat, LocaleSettingsCarryDatesTimesNamesAndCurrency) {
  const TFormatSettings Ru = Russian();
  TFormatSettings En;
  GetLocaleFormatSettings(0x0409, En);
  EXPECT_EQ(Ru.ShortDateFormat, "dd.MM.yyyy");
  EXPECT_EQ(Ru.DateSeparator, '.');
  EXPECT_EQ(Ru.LongTimeFormat, "H:mm:ss");
  EXPECT_EQ(Ru.ShortTimeFormat, "H:mm");
  EXPECT_EQ(Ru.LongMonthNames[0], Cp1251("Январь"));
  EXPECT_EQ(Ru.ShortDayNames[0], Cp1251("Вс"));  // Sunday first in the settings
  EXPECT_EQ(Ru.ShortDayNames[1], Cp1251("Пн"));
  EXPECT_EQ(Ru.CurrencyString, Cp1251("р."));
  EXPECT_EQ(Ru.CurrencyFormat, 3);
  EXPECT_EQ(En.ShortDateFormat, "M/d/yyyy");
  EXPECT_EQ(En.LongTimeFormat, "h:mm:ss AMPM");
  EXPECT_EQ(En.ShortTimeFormat, "h:mm AMPM");
  EXPECT_EQ(En.LongDayNames[6], "Saturday");
  EXPECT_EQ(En.CurrencyString, "$");
  // Room for the one digit and its terminating zero that the calls count as 2. This setting
  // numbers the week from Monday as 0, so "6" is Sunday, while the day name arrays above start
  // with Sunday at index 0.
  char Buf[4];
  EXPECT_EQ(GetLocaleInfo(0x0419, LOCALE_IFIRSTDAYOFWEEK, Buf, sizeof Buf), 2);
  EXPECT_STREQ(Buf, "0");
  EXPECT_EQ(GetLocaleInfo(0x0409, LOCALE_IFIRSTDAYOFWEEK, Buf, sizeof Buf), 2);
  EXPECT_STREQ(Buf, "6");
}

TEST(LocaleFormat, FormatFloatSectionsQuotesAndGrouping) {
  TFormatSettings En;
  // Used for the last check alone. Its expected text is split after \xA0, the no-break space that
  // groups thousands, because the digits 234 would otherwise be read as part of the hex escape.
  const TFormatSettings Ru = Russian();
  // Halves round away from zero: -2.5 under "0" must give "-3", where rounding to even would give
  // "-2".
  struct Case {
    const char* Format;
    double Value;
    const char* Expected;
  } Cases[] = {
      {"0.00", 1.005e3, "1005.00"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {",0.00", 1234.5, "1,234.50"},
      {"$,0.00;-$,0.00", -1234.5, "-$1,234.50"},
      {"$,0.00;-$,0.00", 0, "$0.00"},
      {"0.##", 2.5, "2.5"},
      {"0.##", 2, "2"},
      {"#.##", 0.25, ".25"},
      {"000", 7, "007"},
      {"0;(0);zero", -3, "(3)"},
      {"0;(0);zero", 0.2, "zero"},
      {"0.00", -0.001, "0.00"},  // rounds to zero: no sign
      {"0", -2.5, "-3"},
      {"'#'0", 5, "#5"},
      {"\"x.\"0.0", 5, "x.5.0"},
      {"0.00E+00", 12345, "1.23E+04"},
      {"0.0E-0", 0.00123, "1.2E-3"},
      {"", 1.5, "1.5"},
      // Placeholders after the exponent are text, never digit places of their own.
      {"E+#0", 5, "5E+0"},
      {"0E+0 ##0", 5, "5E+0 "},
      {"0", 1e20, "1E20"},
  };
  for (const Case& C : Cases) EXPECT_EQ(FormatFloat(C.Format, C.Value, En), C.Expected) << C.Format;
  // The locale's separators; a quoted full stop in a currency stays a full stop.
  EXPECT_EQ(FormatFloat(",0.00 'р.'", 1234.5, Ru),
            "1\xA0"
            "234,50 р.");
}

// The last check takes -1.25 apart as day -1 (29.12.1899) and the absolute fraction 0.25 (06:00).
// Rounding the day down instead would give day -2 and 18:00.
TEST(LocaleFormat, FormatDateTimeLettersAndLocaleForms) {
  TFormatSettings En;
  const TFormatSettings Ru = Russian();
  // Day, month, hour, minute, second and millisecond all differ, so a mixed-up letter shows in the
  // result. The one-digit parts tell "d" (9) from "dd" (09), and 30 milliseconds must be padded to
  // "030".
  const TDateTime D = EncodeDate(2004, 2, 9) + EncodeTime(14, 5, 7, 30);
  struct Case {
    const char* Format;
    const char* Expected;
  } Cases[] = {
      {"d/m/yy", "9/2/04"},
      {"dd.mm.yyyy", "09.02.2004"},
      {"ddd dddd", "Mon Monday"},
      {"mmm mmmm", "Feb February"},
      {"hh:nn:ss.zzz", "14:05:07.030"},
      {"h:mm", "14:05"},
      {"h:mm am/pm", "2:05 pm"},
      {"'dd' d", "dd 9"},
      {"c", "2/9/2004 2:05:07 PM"},
      {"ddddd", "2/9/2004"},
      {"tt", "2:05:07 PM"},
  };
  for (const Case& C : Cases) EXPECT_EQ(FormatDateTime(C.Format, D, En), C.Expected) << C.Format;
  EXPECT_EQ(FormatDateTime("c", EncodeDate(2005, 12, 31), Ru), "31.12.2005");
  EXPECT_EQ(FormatDateTime("c", D, Ru), "09.02.2004 14:05:07");
  EXPECT_EQ(FormatDateTime("mmmm yyyy", D, Ru), Cp1251("Февраль 2004"));
  // A date before 30 December 1899 carries its time with its sign.
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn", -1.25, En), "29.12.1899 06:00");
}

TEST(LocaleFormat, ReadingDatesAndTimes) {
  const TFormatSettings Ru = Russian();
  TFormatSettings En;
  // Fixes the current year for the row "5.3", which names no year and must come out as 5 March
  // 2026. The checks up to ClearTestNow are EXPECTs, which do not leave the test on failure, so
  // the clock is restored even when a row fails.
  SetTestNow(EncodeDate(2026, 12, 12));
  struct Case {
    const char* Text;
    bool Russian;
    bool Ok;
    int Y, M, D;
  } Cases[] = {
      {"31.12.2005", true, true, 2005, 12, 31},
      {"31 12 2005", true, true, 2005, 12, 31},
      {"5.3", true, true, 2026, 3, 5},
      {"12/31/2005", false, true, 2005, 12, 31},
      {"1.2.05", true, true, 2005, 2, 1},
      {"31.02.2005", true, false, 0, 0, 0},
      {"0.1.2005", true, false, 0, 0, 0},
      {"1.1.10000", true, false, 0, 0, 0},
      {"abc", true, false, 0, 0, 0},
      {"1.1.2005x", true, false, 0, 0, 0},
      {"", true, false, 0, 0, 0},
  };
  for (const Case& C : Cases) {
    // No row expects day -1, so a successful read that left the value alone would be caught.
    TDateTime V = -1;
    EXPECT_EQ(TryStrToDate(C.Text, V, C.Russian ? Ru : En), C.Ok) << C.Text;
    if (C.Ok) EXPECT_EQ(V, EncodeDate(C.Y, C.M, C.D)) << C.Text;
  }
  ClearTestNow();
  TDateTime T;
  ASSERT_TRUE(TryStrToTime("10:30", T, Ru));
  // Times are fractions of a day and are compared with a small tolerance; the whole-day dates
  // above can be compared exactly.
  EXPECT_DOUBLE_EQ(T, EncodeTime(10, 30, 0, 0));
  ASSERT_TRUE(TryStrToTime("2:05:07 PM", T, En));
  EXPECT_DOUBLE_EQ(T, EncodeTime(14, 5, 7, 0));
  EXPECT_FALSE(TryStrToTime("24:00", T, Ru));
  // A blank separates the parts of a date, as in "31 12 2005", but not those of a time.
  EXPECT_FALSE(TryStrToTime("1 2", T, Ru));
  ASSERT_TRUE(TryStrToDateTime("05.03.2005 10:30", T, Ru));
  EXPECT_DOUBLE_EQ(T, EncodeDate(2005, 3, 5) + EncodeTime(10, 30, 0, 0));
  EXPECT_THROW(StrToDate("x", Ru), EConvertError);
  EXPECT_THROW(StrToTime("25:00", Ru), EConvertError);
}

TEST(LocaleFormat, TestClockFixesNowAndToday) {
  // Noon, so that Today has a fraction to drop.
  SetTestNow(EncodeDate(2004, 2, 10) + 0.5);
  EXPECT_EQ(Now(), EncodeDate(2004, 2, 10) + 0.5);
  EXPECT_EQ(Today(), EncodeDate(2004, 2, 10));
  ClearTestNow();
  EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
  EXPECT_EQ(DayOfWeek(EncodeDate(2004, 2, 10)), 3);  // a Tuesday
  // Day 0 is a Saturday and day -1 the Friday before it. The numbering must run on below zero,
  // where the C++ remainder turns negative.
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);
  EXPECT_EQ(DayOfWeek(-1), 6);
}

}  // namespace
