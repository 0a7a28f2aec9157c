// The date, currency and resource routines of the extended editors.
#include <gtest/gtest.h>

#include "dataeditors/kdExEdtr.h"
#include "dataeditors/kdExEdtr_TestUtil.h"

namespace {

using namespace klv::dataeditors::testutil;

// Checks the extended editors' text routines against fixed tables: masks and formats taken from
// the locale settings, text turned into dates and amounts and back, and the counted lifetime of
// the shared resources. The conversion tests begin with a TLocaleScope, which loads a locale,
// fixes the clock at 10 February 2004, 10:30, and puts the old settings back at the end. The last
// test goes without that scope, because the scope would itself hold the resources open.
TEST(ExEdtrRoutines, DateMaskAndEditFormatFollowTheShortDateFormat) {
  TLocaleScope L;
  struct Case {
    const char* Format;
    const char* Mask;
    const char* EditFormat;
  } Cases[] = {
      {"dd.MM.yyyy", "!99.99.9999;1; ", "dd.MM.yyyy"}, {"d.M.yy", "!99.99.99;1; ", "dd.MM.yy"},
      {"M/d/yyyy", "!99/99/9999;1; ", "MM/dd/yyyy"},   {"dd-MMMM-yyyy", "!99-lll-9999;1; ", "dd-MMM-yyyy"},
      {"yyyy.MM.dd", "!9999.99.99;1; ", "yyyy.MM.dd"},
  };
  // Mask slots have a fixed width, so the edit format is padded to match: d.M.yy becomes 99.99.99
  // with dd.MM.yy, and a full month name is cut to three letters.
  for (const Case& C : Cases) {
    FormatSettings().ShortDateFormat = C.Format;
    EXPECT_EQ(GetDateEditMask(), C.Mask) << C.Format;
    EXPECT_EQ(GetDateEditFormat(), C.EditFormat) << C.Format;
  }
}

TEST(ExEdtrRoutines, KeywordsWithDayOffsets) {
  // Tuesday 10 February 2004 (a leap year), 10:30.
  TLocaleScope L;
  struct Case {
    const char* Text;
    double Expected;
  } Cases[] = {
      {"today", D(2004, 2, 10)},    {"Today + 3", D(2004, 2, 13)},   {"TODAY-1", D(2004, 2, 9)},
      {"yesterday", D(2004, 2, 9)}, {"tomorrow +1", D(2004, 2, 12)}, {"tuesday", D(2004, 2, 10)},
      {"monday", D(2004, 2, 16)},   {"sunday", D(2004, 2, 15)},      {"first", D(2004, 2, 8)},
      {"seventh", D(2004, 2, 14)},  {"bom", D(2004, 2, 1)},          {"eom", D(2004, 2, 29)},
      {"eom + 1", D(2004, 3, 1)},   {"today +x", D(2004, 2, 10)},    {"today +", D(2004, 2, 10)},
  };
  // A weekday name means today or the next such day: on Tuesday the 10th, tuesday is the 10th and
  // monday the 16th. The words first and seventh give the 8th and the 14th, the Sunday and
  // Saturday around today. A remainder that is no number, as in "today +x", is ignored.
  for (const Case& C : Cases) {
    double V = 0;
    ASSERT_TRUE(SmartTextToDate(C.Text, V)) << C.Text;
    EXPECT_EQ(V, C.Expected) << C.Text;
  }
  double V = 0;
  ASSERT_TRUE(SmartTextToDate("now", V));
  EXPECT_DOUBLE_EQ(V, D(2004, 2, 10) + EncodeTime(10, 30, 0, 0));
  // Only keywords are read here; a date in digits is left to TextToDate.
  EXPECT_FALSE(SmartTextToDate("10.02.2004", V));
  // Offsets that leave the years 1 to 9999 are no date (and raise nothing).
  for (const char* Text : {"today + 3000000", "today - 800000", "bom - 9000000000", "eom + 9223372036854775807"})
    EXPECT_FALSE(SmartTextToDate(Text, V)) << Text;
  // A remainder too long for an integer is no offset: it is ignored.
  ASSERT_TRUE(SmartTextToDate("today + 99999999999999999999", V));
  // Twenty nines do not fit 64 bits, while 9223372036854775807 above just does and so counts as an
  // offset.
  EXPECT_EQ(V, D(2004, 2, 10));
}

TEST(ExEdtrRoutines, TextToDateReadsKeywordsAndLocaleDates) {
  TLocaleScope L;
  struct Case {
    const char* Text;
    bool Ok;
    double Expected;
  } Cases[] = {
      {"31.12.2005", true, D(2005, 12, 31)},
      {"  31.12.2005 ", true, D(2005, 12, 31)},
      {"5.3.2005 10:30", true, D(2005, 3, 5) + EncodeTime(10, 30, 0, 0)},
      {"today + 3", true, D(2004, 2, 13)},
      {"", false, 0},
      {"   ", false, 0},
      {"31.02.2005", false, 0},
      {"hello", false, 0},
      {"  .  .    ", false, 0},
  };
  for (const Case& C : Cases) {
    double V = -1;
    EXPECT_EQ(TextToDate(C.Text, V), C.Ok) << C.Text;
    if (C.Ok) EXPECT_DOUBLE_EQ(V, C.Expected) << C.Text;
  }
}

TEST(ExEdtrRoutines, DatesAsText) {
  TLocaleScope L;
  EXPECT_EQ(DateToText(kdNullDate), "");
  EXPECT_EQ(DateToText(D(2005, 3, 5)), "05.03.2005");
  EXPECT_EQ(DateToText(D(2005, 3, 5) + EncodeTime(10, 30, 0, 0)), "05.03.2005 10:30:00");
  EXPECT_EQ(DateToEditText(true, kdNullDate), "");
  // Without leading zeros in the short format, only the text for editing is padded to two digits.
  FormatSettings().ShortDateFormat = "d.M.yyyy";
  EXPECT_EQ(DateToEditText(true, D(2005, 3, 5)), "05.03.2005");
  EXPECT_EQ(DateToEditText(false, D(2005, 3, 5)), "5.3.2005");
}

TEST(ExEdtrRoutines, CurrencyDisplayFormatPlacesAndQuotesTheSymbol) {
  TLocaleScope L;
  struct Case {
    const char* Symbol;
    uint8_t Placement, Decimals;
    const char* Expected;
  } Cases[] = {
      {"$", 0, 2, "$,0.00;-$,0.00"},           {"$", 1, 0, ",0.$;-,0.$"},
      {"EUR", 2, 3, "EUR ,0.000;-EUR ,0.000"}, {"р.", 3, 2, ",0.00 р'.';-,0.00 р'.'"},
      {"a,b", 1, 1, ",0.0a','b;-,0.0a','b"},   {"", 3, 2, ",0.00;-,0.00"},
  };
  // Placement 0 puts the symbol in front, 1 behind, and 2 and 3 do the same with a space between.
  // A stop or comma inside the symbol is quoted, as the format would otherwise read it as a
  // separator.
  for (const Case& C : Cases) {
    FormatSettings().CurrencyString = C.Symbol;
    FormatSettings().CurrencyFormat = C.Placement;
    FormatSettings().CurrencyDecimals = C.Decimals;
    EXPECT_EQ(GetCurrencyDisplayFormat(), C.Expected) << C.Symbol;
  }
  // The quoted stop is shown, never taken for the decimal point.
  FormatSettings().CurrencyString = "р.";
  FormatSettings().CurrencyFormat = 3;
  FormatSettings().CurrencyDecimals = 2;
  // The expected text is split after \xA0 because the digits that follow would be read as part of
  // the hex escape.
  EXPECT_EQ(FormatFloat(GetCurrencyDisplayFormat(), -1234.5),
            "-1\xA0"
            "234,50 р.");
}

TEST(ExEdtrRoutines, CurrencyTextDropsThousandSeparatorsAndRefusesWhatNoDoubleHolds) {
  TLocaleScope L(0x0409);
  struct Case {
    const char* Text;
    bool Ok;
    double Value;
  } Cases[] = {
      {"1,234.5", true, 1234.5}, {"-12", true, -12},  {"0", true, 0},    {"1e308", true, 1e308}, {"1e309", false, 0},
      {"1e-400", false, 0},      {"0e-400", true, 0}, {"abc", false, 0}, {"", false, 0},         {"1.2.3", false, 0},
  };
  for (const Case& C : Cases) {
    // The start value -7 shows that a refused text sets V to 0. An overflow such as 1e309 and an
    // underflow such as 1e-400 are both refused, but 0e-400 is a true zero and passes.
    double V = -7;
    EXPECT_EQ(TryCurrencyTextToFloat(C.Text, V), C.Ok) << C.Text;
    EXPECT_EQ(V, C.Value) << C.Text;
  }
}

TEST(ExEdtrRoutines, SharedResourcesLiveFromTheFirstStartToTheLastEnd) {
  ASSERT_EQ(kdExEdtrResources(), nullptr);
  kdExEdtrStart();
  TkdExEdtrResources* R = kdExEdtrResources();
  ASSERT_NE(R, nullptr);
  kdExEdtrStart();
  EXPECT_EQ(kdExEdtrResources(), R);  // the second start makes nothing new
  EXPECT_EQ(R->InvalidDate, "Invalid Date");
  EXPECT_EQ(R->CalcError, "Error");
  EXPECT_EQ(R->OKCaption, "&OK");
  EXPECT_EQ(R->CommandCaptions[5], "&Save To...");
  EXPECT_EQ(R->CommandHints[4], "Load from file...");
  EXPECT_EQ(R->DateTimeTable[1], "00:00:00;1;0");
  EXPECT_EQ(R->DateTimeTable[6], "TODAY");
  EXPECT_EQ(R->DateTimeTable[25], "NOW");
  ASSERT_TRUE(R->ToolGlyphs);
  EXPECT_EQ(R->ToolGlyphs->GetCount(), 6);
  ASSERT_TRUE(R->BlobImages);
  EXPECT_EQ(R->BlobImages->GetCount(), 8);
  EXPECT_TRUE(R->CheckStyleController);
  EXPECT_NE(R->HandCursor, nullptr);
  EXPECT_DOUBLE_EQ(R->MaxTime, EncodeTime(23, 59, 59, 0));
  // Two starts need two ends: the first end leaves the same object alive and the second one frees
  // it.
  kdExEdtrEnd();
  EXPECT_EQ(kdExEdtrResources(), R);
  kdExEdtrEnd();
  EXPECT_EQ(kdExEdtrResources(), nullptr);
  kdExEdtrEnd();  // an unmatched end does nothing
  EXPECT_EQ(kdExEdtrResources(), nullptr);
}

}  // namespace
