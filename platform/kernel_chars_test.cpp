// Character types, case and collation of Windows-1251 and UTF-16 text.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "platform/win32_kernel.h"

namespace {

// Upper/lower pairs of Windows-1251, written out independently of the code's tables.
std::vector<std::pair<int, int>> CasePairs() {
  std::vector<std::pair<int, int>> P;
  // Latin letters and the main Cyrillic block both sit 0x20 apart, so 0xC0 pairs with 0xE0 and
  // 0xDF with 0xFF.
  for (int C = 'A'; C <= 'Z'; ++C) P.push_back({C, C + 0x20});
  for (int C = 0xC0; C <= 0xDF; ++C) P.push_back({C, C + 0x20});
  // These pairs follow no common offset: 0xA8 and 0xB8 are 0x10 apart, 0x81 and 0x83 only 2, so
  // each one has to be listed.
  const std::pair<int, int> Others[] = {{0xA8, 0xB8}, {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C},
                                        {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC},
                                        {0xA5, 0xB4}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE}};
  P.insert(P.end(), std::begin(Others), std::end(Others));
  return P;
}

// Expected properties of each byte value, indexed by the byte as an unsigned number. The bool
// tables start out false, so the constructor only marks members; Upper and Lower have no initial
// values and must be filled completely.
struct Expected1251 {
  int Upper[256], Lower[256];
  bool IsUpper[256] = {}, IsLower[256] = {}, Alpha[256] = {}, Digit[256] = {}, Control[256] = {}, Space[256] = {},
       Punct[256] = {};
  Expected1251() {
    // Identity comes first, so that bytes without a case partner map to themselves; the pairs then
    // overwrite their own entries.
    for (int B = 0; B < 256; ++B) Upper[B] = Lower[B] = B;
    for (auto [U, L] : CasePairs()) {
      Lower[U] = L;
      Upper[L] = U;
      IsUpper[U] = IsLower[L] = Alpha[U] = Alpha[L] = true;
    }
    IsLower[0xB5] = Alpha[0xB5] = true;  // µ has no upper case in the code page
    for (int B = '0'; B <= '9'; ++B) Digit[B] = true;
    for (int B = 0; B < 0x20; ++B) Control[B] = true;
    Control[0x7F] = Control[0x98] = true;
    for (int B : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0xA0}) Space[B] = true;
    // Reads Alpha and Digit, so it must run after both are filled. The range leaves out the space
    // at 0x20 and the control 0x7F.
    for (int B = 0x21; B < 0x7F; ++B) Punct[B] = !Alpha[B] && !Digit[B];
    // From 0x80 to 0xBF each byte is either a letter, listed here, the control 0x98 or the space
    // 0xA0. A byte moved between these groups has to be changed in both places.
    for (int B : {0x82, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8B, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x99,
                  0x9B, 0xA4, 0xA6, 0xA7, 0xA9, 0xAB, 0xAC, 0xAD, 0xAE, 0xB0, 0xB1, 0xB6, 0xB7, 0xB9, 0xBB})
      Punct[B] = true;
  }
};

TEST(CharCase, CharUpperBuffAndCharLowerBuffOverAllBytes) {
  const Expected1251 E;
  char Up[256], Low[256];
  // The arrays hold exactly 256 bytes with no terminator after them, so they may only go to calls
  // that take a length.
  for (int B = 0; B < 256; ++B) Up[B] = Low[B] = static_cast<char>(B);
  EXPECT_EQ(CharUpperBuff(Up, 256), 256u);  // explicit length: the NUL byte is just a byte
  EXPECT_EQ(CharLowerBuffA(Low, 256), 256u);
  for (int B = 0; B < 256; ++B) {
    SCOPED_TRACE(B);
    // Where char is signed, byte 0xC0 reads as -64 and would not equal the expected 192, hence the
    // cast.
    EXPECT_EQ(static_cast<unsigned char>(Up[B]), E.Upper[B]);
    EXPECT_EQ(static_cast<unsigned char>(Low[B]), E.Lower[B]);
    // The double negation reduces whatever nonzero value means true to a plain bool before the
    // comparison.
    EXPECT_EQ(!!IsCharUpper(static_cast<char>(B)), E.IsUpper[B]);
    EXPECT_EQ(!!IsCharLower(static_cast<char>(B)), E.IsLower[B]);
    EXPECT_EQ(!!IsCharAlpha(static_cast<char>(B)), E.Alpha[B]);
    EXPECT_EQ(!!IsCharAlphaNumeric(static_cast<char>(B)), E.Alpha[B] || E.Digit[B]);
  }
}

TEST(CharCase, SingleCharacterAndInPlaceForms) {
  // A pointer-sized argument with zero high bits is one character.
  auto One = reinterpret_cast<LPSTR>(static_cast<uintptr_t>(0xE0));  // а
  // The converted character comes back in the pointer value itself, so the result is compared as
  // an integer and must not be dereferenced.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(CharUpper(One)), 0xC0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(CharLower(reinterpret_cast<LPSTR>(uintptr_t{0xA8}))), 0xB8u);
  // The space also ends the last hex escape: a hex digit placed directly after it would be read as
  // part of the same escape.
  char Text[] = "\xb8\xeb\xea\xe0 Tree";  // ёлка
  // The same pointer must come back, because the string is converted where it lies; that needs a
  // writable array, not a literal.
  EXPECT_EQ(CharUpper(Text), Text);
  EXPECT_STREQ(Text, "\xa8\xcb\xca\xc0 TREE");
  char16_t Wide[] = u"Ёлка Straße ÿ";
  // 13 is the whole text without its NUL: 4 + 1 + 6 + 1 + 1. The length cannot change in place, so
  // ß stays as it is instead of becoming SS, while ÿ moves to Ÿ, far outside the Latin-1 range.
  CharUpperBuffW(Wide, 13);
  EXPECT_EQ(std::u16string(Wide), u"ЁЛКА STRAßE Ÿ");
  CharLowerBuffW(Wide, 13);
  EXPECT_EQ(std::u16string(Wide), u"ёлка straße ÿ");
  EXPECT_TRUE(IsCharAlphaW(u'Ж'));
  EXPECT_TRUE(IsCharAlphaW(u'ї'));
  EXPECT_FALSE(IsCharAlphaW(u'№'));
  EXPECT_TRUE(klv::platform::Cp1251SameText("\xa8\xcb\xca\xc0", "\xb8\xeb\xea\xe0"));
  EXPECT_FALSE(klv::platform::Cp1251SameText("\xe5", "\xb8"));  // е is not ё
}

TEST(StringType, CType1OverAllBytes) {
  const Expected1251 E;
  char All[256];
  for (int B = 0; B < 256; ++B) All[B] = static_cast<char>(B);
  WORD T[256];
  // The explicit 256 keeps the NUL at index 0 from ending the text, and T needs one entry for each
  // input byte.
  ASSERT_TRUE(GetStringTypeEx(LOCALE_SYSTEM_DEFAULT, CT_CTYPE1, All, 256, T));
  for (int B = 0; B < 256; ++B) {
    SCOPED_TRACE(B);
    EXPECT_EQ((T[B] & C1_UPPER) != 0, E.IsUpper[B]);
    EXPECT_EQ((T[B] & C1_LOWER) != 0, E.IsLower[B]);
    EXPECT_EQ((T[B] & C1_ALPHA) != 0, E.Alpha[B]);
    EXPECT_EQ((T[B] & C1_DIGIT) != 0, E.Digit[B]);
    EXPECT_EQ((T[B] & C1_CNTRL) != 0, E.Control[B]);
    EXPECT_EQ((T[B] & C1_SPACE) != 0, E.Space[B]);
    EXPECT_EQ((T[B] & C1_PUNCT) != 0, E.Punct[B]);
    EXPECT_EQ((T[B] & C1_XDIGIT) != 0, E.Digit[B] || (B >= 'a' && B <= 'f') || (B >= 'A' && B <= 'F'));
    // Blank is narrower than space: line feed and carriage return count as C1_SPACE but not as
    // C1_BLANK.
    EXPECT_EQ((T[B] & C1_BLANK) != 0, B == 0x09 || B == 0x20 || B == 0xA0);
    EXPECT_TRUE(T[B] & C1_DEFINED);
  }
}

TEST(StringType, CType3OverAllBytes) {
  const Expected1251 E;
  char All[256];
  for (int B = 0; B < 256; ++B) All[B] = static_cast<char>(B);
  WORD T[256];
  ASSERT_TRUE(GetStringTypeEx(LOCALE_USER_DEFAULT, CT_CTYPE3, All, 256, T));
  for (int B = 0; B < 256; ++B) {
    SCOPED_TRACE(B);
    EXPECT_EQ((T[B] & C3_ALPHA) != 0, E.Alpha[B]);
    EXPECT_EQ((T[B] & C3_SYMBOL) != 0, E.Punct[B]);
    EXPECT_EQ((T[B] & C3_HALFWIDTH) != 0, B >= 0x20 && B < 0x7F);
    // One comparison with 0 checks that none of the five bits is set for the byte.
    EXPECT_EQ(T[B] & (C3_FULLWIDTH | C3_IDEOGRAPH | C3_KATAKANA | C3_HIRAGANA | C3_NONSPACING), 0);
  }
  // From here most checks compare the complete value, so an unexpected extra bit fails too, which
  // the masked checks in the loop could miss.
  EXPECT_EQ(T[0xC0], C3_ALPHA);  // А: a letter, not half-width
  EXPECT_EQ(T[int{'a'}], C3_ALPHA | C3_HALFWIDTH);
  EXPECT_EQ(T[int{'^'}], C3_SYMBOL | C3_DIACRITIC | C3_HALFWIDTH);
  EXPECT_EQ(T[int{'-'}], C3_SYMBOL | C3_LEXICAL | C3_HALFWIDTH);
  EXPECT_EQ(T[0xB4] & C3_ALPHA, C3_ALPHA);  // ґ
  EXPECT_EQ(T[int{'0'}], C3_HALFWIDTH);
}

TEST(StringType, WideClassesAndFailures) {
  const char16_t Text[] = u"я\u0301Ａ\u3042\u4E00\xD800";
  WORD T[6];
  ASSERT_TRUE(GetStringTypeW(CT_CTYPE3, Text, 6, T));
  EXPECT_EQ(T[0], C3_ALPHA);
  EXPECT_EQ(T[1], C3_NONSPACING | C3_DIACRITIC);
  EXPECT_EQ(T[2], C3_ALPHA | C3_FULLWIDTH);
  EXPECT_EQ(T[3], C3_ALPHA | C3_FULLWIDTH | C3_HIRAGANA);
  EXPECT_EQ(T[4], C3_ALPHA | C3_FULLWIDTH | C3_IDEOGRAPH);
  EXPECT_EQ(T[5], C3_HIGHSURROGATE);
  WORD One;
  EXPECT_FALSE(GetStringTypeEx(LOCALE_USER_DEFAULT, CT_CTYPE3, "a", 0, &One));
  // The information types are alternatives, not flags to combine, so asking for two at once must
  // fail.
  EXPECT_FALSE(GetStringTypeEx(LOCALE_USER_DEFAULT, CT_CTYPE3 | CT_CTYPE1, "a", 1, &One));
  EXPECT_FALSE(GetStringTypeEx(LOCALE_USER_DEFAULT, CT_CTYPE1, nullptr, 1, &One));
  // -1: up to and including the NUL.
  WORD Two[2];
  // With -1 the NUL is classified as well, so one letter fills two entries and Two[1] describes
  // the terminator.
  EXPECT_TRUE(GetStringTypeA(LOCALE_USER_DEFAULT, CT_CTYPE1, "x", -1, Two));
  EXPECT_EQ(Two[1], C1_CNTRL | C1_DEFINED);
  // Both bytes are lead bytes in some double-byte code pages, but Windows-1251 is single-byte and
  // has none.
  EXPECT_FALSE(IsDBCSLeadByte(0x81));
  EXPECT_FALSE(IsDBCSLeadByteEx(CP_ACP, 0xE0));
}

// Sorted with CompareString, each text is less than the next.
TEST(Collation, RussianOrder) {
  // Case is weaker than length here: "a" comes before "A", yet "A" still comes before "ab". A new
  // entry must go exactly at its sorted place, since the position in the array is the expected
  // order.
  const char* Ordered[] = {
      "",         " ", "!", "0", "9", "a", "A", "ab", "b", "z",
      "\xe0",      // а
      "\xc0",      // А
      "\xe0\xe1",  // аб
      "\xe5",      // е
      "\xb8",      // ё (an accented е)
      "\xe5\xe0",  // еа: ё decides only when the rest is equal
      "\xe6",      // ж
      "\xe8",      // и
      "\xb3",      // і
      "\xe9",      // й
      "\xff",      // я
  };
  const int N = std::size(Ordered);
  // Each pair is compared in both directions, and each text with itself, so an asymmetric result
  // or a wrong equality shows up, not just a bad neighbour.
  for (int I = 0; I < N; ++I)
    for (int J = 0; J < N; ++J) {
      SCOPED_TRACE(testing::Message() << I << " vs " << J);
      const int Expect = I < J ? CSTR_LESS_THAN : I > J ? CSTR_GREATER_THAN : CSTR_EQUAL;
      EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, 0, Ordered[I], -1, Ordered[J], -1), Expect);
    }
}

TEST(Collation, FlagsAndLengths) {
  struct Case {
    DWORD Flags;
    const char* A;
    const char* B;
    int Expect;
  };
  // Digits are compared as characters, not as numbers: in "File10" against "File9" the 1 is less
  // than the 9, which decides before the length matters.
  const Case Cases[] = {
      {NORM_IGNORECASE, "\xcf\xf0\xe8\xe2\xe5\xf2", "\xef\xd0\xc8\xc2\xc5\xd2", CSTR_EQUAL},  // ПРИВЕТ
      {NORM_IGNORECASE, "\xa8\xcb\xca\xc0", "\xb8\xeb\xea\xe0", CSTR_EQUAL},                  // ЁЛКА
      {NORM_IGNORECASE, "\xe5\xeb\xea\xe0", "\xb8\xeb\xea\xe0", CSTR_LESS_THAN},              // елка < ёлка
      {NORM_IGNORECASE | NORM_IGNORENONSPACE, "\xe5\xeb\xea\xe0", "\xb8\xeb\xea\xe0", CSTR_EQUAL},
      {0, "abc", "ABC", CSTR_LESS_THAN},
      {NORM_IGNORESYMBOLS, "a-b", "ab", CSTR_EQUAL},
      {0, "File10", "File9", CSTR_LESS_THAN},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.A << " / " << C.B);
    EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, C.Flags, C.A, -1, C.B, -1), C.Expect);
  }
  // Explicit lengths compare only that much.
  EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, 0, "abX", 2, "abY", 2), CSTR_EQUAL);
  // The texts are equal, so a call that ignored the unaccepted flag would return CSTR_EQUAL. The 0
  // here means failure, with the reason in GetLastError.
  EXPECT_EQ(CompareString(LOCALE_USER_DEFAULT, 0x40000000, "a", 1, "a", 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Unlike CompareString, the lstrcmp family returns 0 for equal texts and a negative or positive
  // number for the order.
  EXPECT_EQ(lstrcmpi("\xc0\xc1\xc2", "\xe0\xe1\xe2"), 0);
  EXPECT_LT(lstrcmp("abc", "abd"), 0);
  EXPECT_GT(lstrcmpi("b", "A"), 0);
  EXPECT_EQ(lstrcmpiW(u"Привет", u"пРИВЕТ"), 0);
  EXPECT_GT(lstrcmpW(u"Ель", u"Ёж"), 0);  // ж before л decides before the accent
  // The accent is a separate combining unit here, so the first text has two units and the second
  // one; the accented form sorts later.
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"e\u0301", -1, u"e", -1), CSTR_GREATER_THAN);
}

TEST(Locale, FactsTheProgramAsksFor) {
  char Buf[8];
  // The returned count includes the NUL: "0" needs 2 bytes and exactly fits the size given, just
  // as "1252" below needs 5.
  EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, Buf, 2), 2);
  EXPECT_STREQ(Buf, "0");
  EXPECT_EQ(GetLocaleInfo(0x0409, LOCALE_IDEFAULTANSICODEPAGE, Buf, 6), 5);
  EXPECT_STREQ(Buf, "1252");
  EXPECT_EQ(GetLocaleInfo(0x0419, LOCALE_IDEFAULTANSICODEPAGE, Buf, 6), 5);
  EXPECT_STREQ(Buf, "1251");
  // A null buffer with size 0 asks for the needed size: a one-character separator and its NUL.
  EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SLIST, nullptr, 0), 2);
  // The four digits and the NUL need 5 bytes, so a size of 3 fails with 0 rather than returning a
  // shortened text.
  EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, Buf, 3), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, 0x7777, Buf, 8), 0);
  EXPECT_EQ(GetUserDefaultLCID(), 0x0419u);
}

}  // namespace

TEST(KernelDates, GetDateFormatWritesTheLocalesPicturesAndFollowsTheThreadLocale) {
  // Thursday 31 March 2005.
  const SYSTEMTIME Day{2005, 3, 0, 31, 0, 0, 0, 0};
  // A null Picture selects the locale's own short or long picture, depending on Flags; otherwise
  // Picture is the format itself.
  struct Case {
    const char* Name;
    LCID Locale;
    DWORD Flags;
    const char* Picture;
    std::u16string Expected;
  };
  const Case Cases[] = {
      {"russian short date", 0x0419, 0, nullptr, u"31.03.2005"},
      {"english short date", 0x0409, 0, nullptr, u"3/31/2005"},
      {"english long date", 0x0409, DATE_LONGDATE, nullptr, u"Thursday, March 31, 2005"},
      {"russian long date with quoted text", 0x0419, DATE_LONGDATE, nullptr,
       u"31 \u041C\u0430\u0440\u0442 2005 \u0433."},
      {"short day name and two-digit year", 0x0409, 0, "ddd yy-M-d", u"Thu 05-3-31"},
      {"quoted picture letters stay", 0x0409, 0, "'dd' d", u"dd 31"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    char Buf[64] = {};
    // Day holds 0 in its day-of-week field, which would be Sunday, yet the cases expect Thursday:
    // the weekday has to be worked out from the date.
    const int N = GetDateFormat(C.Locale, C.Flags, &Day, C.Picture, Buf, sizeof Buf);
    ASSERT_GT(N, 0);
    // The result counts the NUL, so "31.03.2005" gives 11.
    EXPECT_EQ(N, static_cast<int>(std::string(Buf).size()) + 1);
    // Expected texts are kept in UTF-16 and converted to the code page of the case's locale, since
    // the call writes bytes: 1252 for 0x0409, 1251 for the rest. A new locale with another code
    // page needs a change here.
    const std::string Bytes = FromUtf16(C.Locale == 0x0409 ? 1252 : 1251, C.Expected).value();
    EXPECT_EQ(std::string(Buf), Bytes);
  }
  char Buf[64] = {};
  const SYSTEMTIME Bad{2005, 13, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(GetDateFormat(0x0419, 0, &Bad, nullptr, Buf, sizeof Buf), 0);
  // Flags choose between the locale's pictures, so they are refused together with an explicit one.
  EXPECT_EQ(GetDateFormat(0x0419, DATE_SHORTDATE, &Day, "d", Buf, sizeof Buf), 0);
  EXPECT_EQ(GetDateFormat(0x0419, 0, &Day, nullptr, Buf, 5), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  // Locale 0 is the thread's locale.
  ASSERT_TRUE(SetThreadLocale(0x0409));
  EXPECT_EQ(GetThreadLocale(), 0x0409u);
  ASSERT_GT(GetDateFormat(0, 0, &Day, nullptr, Buf, sizeof Buf), 0);
  EXPECT_STREQ(Buf, "3/31/2005");
  // An unsupported locale is refused.
  EXPECT_FALSE(SetThreadLocale(0x0411));
  // The thread locale outlasts this test, so this last setting is what later code on the same
  // thread sees. The Russian date below shows that it took effect.
  ASSERT_TRUE(SetThreadLocale(LOCALE_RUSSIAN));
  ASSERT_GT(GetDateFormat(0, 0, &Day, nullptr, Buf, sizeof Buf), 0);
  EXPECT_STREQ(Buf, "31.03.2005");
}
