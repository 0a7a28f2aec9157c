/*
 * Checks the formatter with tables: a row pairs a format text and its arguments with the exact
 * result, and a loop formats the row and compares, naming the format text on a mismatch. Later
 * tests cover changed settings, formats that must raise an error, the conversions between float
 * and text, and a locale's separators. Tests that need other settings fill a TFormatSettings of
 * their own, so the process-wide one stays unchanged.
 */
#include "classlib/Format.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "classlib/Exceptions.h"

namespace {

// One row of a table. Args keeps views of its strings, so a string that is not a literal must
// outlive the table. The error table leaves Expected empty and does not read it.
struct TCase {
  const char* Fmt;
  std::vector<TVarRec> Args;
  std::string Expected;
};

std::string FormatCase(const TCase& C) { return Format(C.Fmt, std::span<const TVarRec>(C.Args)); }

TEST(Format, Integers) {
  // An int counts as 32 bits for %u and %x, so -1 gives FFFFFFFF while -1LL gives sixteen digits.
  // The sign is not a digit of the precision: %.4d of -5 is -0005, five characters.
  const TCase Cases[] = {
      {"%d", {42}, "42"},
      {"%d", {-42}, "-42"},
      {"[%5d]", {42}, "[   42]"},
      {"[%-5d]", {42}, "[42   ]"},
      {"[%05d]", {42}, "[   42]"},  // a leading zero is part of the width, not a fill
      {"%.10d", {1234}, "0000001234"},
      {"%.4d", {-5}, "-0005"},
      {"[%8.4d]", {-5}, "[   -0005]"},
      {"%d", {LLONG_MIN}, "-9223372036854775808"},
      {"%d", {4294967295u}, "4294967295"},
      {"%d", {18446744073709551615ull}, "18446744073709551615"},
      {"%u", {-1}, "4294967295"},
      {"%u", {7u}, "7"},
      {"%x", {255}, "FF"},
      {"%X", {48879}, "BEEF"},
      {"%.4x", {255}, "00FF"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%x", {-1LL}, "FFFFFFFFFFFFFFFF"},
      {"%D", {3}, "3"},
      {"%d%%", {50}, "50%"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(FormatCase(C), C.Expected) << C.Fmt;
}

TEST(Format, StringsCharsAndPointers) {
  // The length is passed because construction from the literal alone would stop at the NUL. A
  // named local keeps the view in the table valid.
  const std::string WithNul("a\0b", 3);
  // A pointer prints two hex digits per byte: with 8-byte pointers, 0x1234 gets 16 - 4 = 12
  // leading zeros.
  const TCase Cases[] = {
      {"%s", {"abc"}, "abc"},
      {"%.2s", {"abc"}, "ab"},
      {"[%5s|%-5s]", {"ab", "cd"}, "[   ab|cd   ]"},
      {"<%s>", {WithNul}, std::string("<a\0b>", 5)},
      {"%s", {static_cast<const char*>(nullptr)}, ""},
      {"%s", {'x'}, "x"},
      {"%c%c", {'O', 75}, "OK"},
      {"%p", {reinterpret_cast<const void*>(0x1234)}, std::string(2 * sizeof(void*) - 4, '0') + "1234"},
      {"100%% done", {}, "100% done"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(FormatCase(C), C.Expected) << C.Fmt;
}

TEST(Format, IndexAndStarSpecifiers) {
  const TCase Cases[] = {
      {"%1:s %0:s %s", {"a", "b"}, "b a b"},  // after an index, the next argument follows it
      {"[%*d]", {5, 42}, "[   42]"},         {"[%-*d]", {4, 7}, "[7   ]"},
      {"[%*d]", {-4, 7}, "[7   ]"},  // a negative width from "*" left-justifies
      {"%.*s", {2, "abcdef"}, "ab"},         {"%0:s%0:s", {"ab"}, "abab"},
      {"[%0:-4s]", {"ab"}, "[ab  ]"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(FormatCase(C), C.Expected) << C.Fmt;
}

TEST(Format, Floats) {
  // 0.125 is exact in binary, so it tests a true half. Rounding can carry into the exponent:
  // -0.000999951 is 9.99951E-004 in size, which at three digits becomes 10.0 and is shown as
  // -1.00E-003.
  const TCase Cases[] = {
      {"%f", {1.5}, "1.50"},
      {"%.3f", {2.0 / 3}, "0.667"},
      {"%.0f", {2.5}, "3"},  // halves round away from zero
      {"%.0f", {-2.5}, "-3"},
      {"%.2f", {0.125}, "0.13"},
      {"%.2f", {-0.001}, "0.00"},  // no minus sign on a value shown as zero
      {"%.1f", {9.96}, "10.0"},
      {"%e", {1.5}, "1.50000000000000E+000"},
      {"%.3e", {12345.0}, "1.23E+004"},
      {"%.3e", {-0.000999951}, "-1.00E-003"},
      {"%e", {0.0}, "0.00000000000000E+000"},
      {"%.3e", {-0.0}, "0.00E+000"},
      {"%g", {1.5}, "1.5"},
      {"%g", {100.0}, "100"},
      {"%g", {0.0001}, "0.0001"},
      {"%g", {0.000001}, "1E-6"},
      {"%g", {1e20}, "1E20"},
      {"%g", {0.0}, "0"},
      {"%.3g", {1234.0}, "1.23E3"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%.0n KB", {1234.0}, "1,234 KB"},
      {"%n", {-999.999}, "-1,000.00"},
      {"%m", {5.0}, "$5.00"},
      {"%m", {-1234.5}, "($1,234.50)"},
      {"[%8.2f]", {3.14159}, "[    3.14]"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(FormatCase(C), C.Expected) << C.Fmt;
}

TEST(Format, NonFiniteFloats) { EXPECT_EQ(Format("%f %e %g", {1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0}), "INF -INF NAN"); }

TEST(Format, SettingsChangeSeparators) {
  TFormatSettings S;
  S.DecimalSeparator = ',';
  S.ThousandSeparator = ' ';
  const TVarRec Args[] = {1234567.5};
  EXPECT_EQ(Format("%n", Args, S), "1 234 567,50");
  EXPECT_EQ(Format("%g", Args, S), "1234567,5");
}

TEST(Format, BadFormatsAndArgumentsRaiseConvertError) {
  const TCase Cases[] = {
      {"%d", {"x"}, ""},       {"%s", {1}, ""}, {"%d", {}, ""},        {"abc%", {1}, ""},
      {"%y", {1}, ""},         {"%f", {1}, ""}, {"%*d", {"a", 1}, ""}, {"%1:s", {"a"}, ""},
      {"%99999999d", {1}, ""}, {"%p", {1}, ""}, {"%c", {1.5}, ""},     {"%x", {2.5}, ""},
  };
  for (const TCase& C : Cases) {
    try {
      FormatCase(C);
      // Reached when Format returned instead of raising. The failure is recorded without leaving
      // the loop, so the remaining rows still run.
      ADD_FAILURE() << "no error for " << C.Fmt;
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), std::string("Format '") + C.Fmt + "' invalid or incompatible with argument");
    }
  }
}

TEST(Format, FloatToStrGeneral) {
  EXPECT_EQ(FloatToStrG(0.1 + 0.2), "0.3");
  EXPECT_EQ(FloatToStrG(0.1 + 0.2, 17), "0.30000000000000004");
  EXPECT_EQ(FloatToStrG(-1.5e-7), "-1.5E-7");
  EXPECT_EQ(FloatToStrG(123456789012345678.0), "1.23456789012346E17");
}

TEST(Format, TextToFloatTakesOnlyNumbersInTheSettingsFormat) {
  TFormatSettings Comma;
  Comma.DecimalSeparator = ',';
  struct TCase {
    const char* Text;
    bool Ok;
    double Value;
    bool UseComma;
  } const Cases[] = {
      {"2.5", true, 2.5, false},  {" -2.5 ", true, -2.5, false}, {"+7", true, 7, false},    {"1E3", true, 1000, false},
      {".5", true, 0.5, false},   {"5.", true, 5, false},        {"2,5", true, 2.5, true},  {"2.5", false, 0, true},
      {"2,5", false, 0, false},   {"", false, 0, false},         {"-", false, 0, false},    {"1e", false, 0, false},
      {"inf", false, 0, false},   {"nan", false, 0, false},      {"0x10", false, 0, false}, {"1e999", false, 0, false},
      {"1e-999", true, 0, false}, {"1 2", false, 0, false},
  };
  for (const TCase& C : Cases) {
    // No row expects this value, so a success that stored nothing shows as a mismatch. For refused
    // texts just the return value is compared.
    double V = -42;
    const bool Ok = TryStrToFloat(C.Text, V, C.UseComma ? Comma : FormatSettings());
    EXPECT_EQ(Ok, C.Ok) << C.Text;
    if (C.Ok) EXPECT_DOUBLE_EQ(V, C.Value) << C.Text;
  }
}

TEST(Format, LocaleNumberFactsComeFromTheLocale) {
  TFormatSettings En, Ru;
  // A character neither locale is expected to use, so the checks prove that the call wrote the
  // separator and did not leave the default in place.
  En.DecimalSeparator = Ru.DecimalSeparator = '?';
  GetLocaleFormatSettings(0x0409, En);
  GetLocaleFormatSettings(0x0419, Ru);
  EXPECT_EQ(En.DecimalSeparator, '.');
  EXPECT_EQ(En.ThousandSeparator, ',');
  EXPECT_EQ(Ru.DecimalSeparator, ',');
}

}  // namespace
