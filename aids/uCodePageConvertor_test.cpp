// Code-page conversion: the pair tables of the five Cyrillic pages and the six translation
// tables, checked letter by letter against glibc's iconv, the character references, and
// the conversions that give back what they map.
#include "aids/uCodePageConvertor.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>

#include "aids/RecodeTables.h"
#include "platform/CodePages.h"
#include "platform/SessionEndTesting.h"

using namespace klv::aids;

namespace {

// The bytes iconv gives for a text, or a failure of the test.
std::string Iconv(const char* From, const char* To, const std::string& In) {
  // iconv_open takes the target first, the reverse of this function's parameters.
  iconv_t Cd = iconv_open(To, From);
  EXPECT_NE(Cd, iconv_t(-1)) << From << " -> " << To;
  // EXPECT_NE records the failure but goes on, and an ASSERT cannot be used in a function that
  // returns a value, so the bad descriptor is kept from iconv by hand.
  if (Cd == iconv_t(-1)) return {};
  // More than enough room, as the targets used here are 8-bit pages with one byte per character;
  // the spare 16 bytes also keep the buffer from being empty for an empty input.
  std::string Out(In.size() * 4 + 16, '\0');
  // iconv moves the pointer along the input and declares it non-const, though it does not write to
  // the text.
  char* InP = const_cast<char*>(In.data());
  size_t InLeft = In.size();
  char* OutP = Out.data();
  size_t OutLeft = Out.size();
  const size_t Done = iconv(Cd, &InP, &InLeft, &OutP, &OutLeft);
  // Closed before the result is checked, so the descriptor is released on failure too.
  iconv_close(Cd);
  EXPECT_NE(Done, size_t(-1)) << From << " -> " << To;
  // OutLeft is the room left over. For 66 letters the buffer has 66 * 4 + 16 = 280 bytes, 214 stay
  // free, and the text is cut to 66.
  Out.resize(Out.size() - OutLeft);
  return Out;
}

// Indexed by TCodePage, so the order must follow that enumeration: cpALT is CP866 and cpWIN is
// CP1251.
constexpr const char* kIconvName[kCodePageCount] = {"CP866", "ISO-8859-5", "KOI8-R", "MACCYRILLIC", "CP1251"};

// The 66 Russian letters in Windows-1251.
std::string WinLetters() {
  // The codes 0xC0 to 0xFF give 64 letters, А to я; Ё (0xA8) and ё (0xB8) lie outside that run and
  // are added at the end.
  std::string L;
  for (int C = 0xC0; C <= 0xFF; ++C) L += char(C);
  return L + char(0xA8) + char(0xB8);
}
// The letters come from iconv rather than from the converter, so the tests do not check the tables
// against themselves. Page indexes kIconvName and must be one of the five.
std::string LettersIn(TCodePage Page) { return Iconv("CP1251", kIconvName[Page], WinLetters()); }

// Takes int, so that codes above 0x7F can be written in braces without a narrowing error where
// char is signed.
std::string Bytes(std::initializer_list<int> Codes) {
  std::string S;
  for (int C : Codes) S += char(C);
  return S;
}

// Expected codes written by hand, a check that needs no iconv. In Mac Cyrillic only the capital
// changes, 0xCF to 0x8F; the five small letters have the same codes as in Windows-1251 and so have
// no entry in that table.
TEST(PairTables, PrivetInEveryPage) {
  const std::string Privet = Bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2});
  // Stops here if the hand-written input is not the word itself, as the comparisons below would
  // then mean nothing.
  ASSERT_EQ(Privet, Cp1251("Привет"));
  EXPECT_EQ(ConvertCodePage(Privet, cpWIN, cpKOI), Bytes({0xF0, 0xD2, 0xC9, 0xD7, 0xC5, 0xD4}));
  EXPECT_EQ(ConvertCodePage(Privet, cpWIN, cpALT), Bytes({0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2}));
  EXPECT_EQ(ConvertCodePage(Privet, cpWIN, cpISO), Bytes({0xBF, 0xE0, 0xD8, 0xD2, 0xD5, 0xE2}));
  EXPECT_EQ(ConvertCodePage(Privet, cpWIN, cpMAC), Bytes({0x8F, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}));
}

// Goes through all 25 ordered pairs, the five equal ones included, where the text must come back
// as it was.
TEST(PairTables, EveryPairOfPagesGivesIconvsBytesForTheLetters) {
  for (int F = 0; F < kCodePageCount; ++F)
    for (int T = 0; T < kCodePageCount; ++T) {
      const std::string In = LettersIn(TCodePage(F));
      // One byte per letter in each page; another size would mean that the input, not the
      // conversion, is at fault.
      ASSERT_EQ(In.size(), 66u) << kIconvName[F];
      EXPECT_EQ(ConvertCodePage(In, TCodePage(F), TCodePage(T)), Iconv(kIconvName[F], kIconvName[T], In))
          << kIconvName[F] << " -> " << kIconvName[T];
    }
}

TEST(PairTables, TablesHoldEachSourceOnceAndOnlyLettersBesideTheMacExtras) {
  int Tables = 0;
  for (int F = 0; F < kCodePageCount; ++F)
    for (int T = 0; T < kCodePageCount; ++T) {
      const auto Pairs = CodePagePairs(TCodePage(F), TCodePage(T));
      if (F == T) {
        EXPECT_TRUE(Pairs.empty());
        continue;
      }
      ++Tables;
      const std::string Letters = LettersIn(TCodePage(F));
      // insert reports false for a code already present. A source listed twice would be settled by
      // order alone, since the later pair overwrites the earlier one in the lookup.
      std::set<int> Sources;
      size_t NonLetters = 0;
      for (const TCodePair& P : Pairs) {
        EXPECT_TRUE(Sources.insert(P.Source).second) << kIconvName[F] << " -> " << kIconvName[T] << " " << P.Source;
        // The pair holds 16-bit numbers but the lookup keeps one byte, so a larger target would be
        // cut.
        EXPECT_LT(P.Target, 256);
        // Counts the sources that are not Russian letters in the source page, whose codes differ
        // from page to page.
        if (Letters.find(char(P.Source)) == std::string::npos) ++NonLetters;
      }
      // Just these two directions carry the extra pairs: eight Ukrainian letters and three signs,
      // 11 in each.
      const bool MacWin = (F == cpMAC && T == cpWIN) || (F == cpWIN && T == cpMAC);
      EXPECT_EQ(NonLetters, MacWin ? 11u : 0u) << kIconvName[F] << " -> " << kIconvName[T];
    }
  // Five pages give 25 ordered pairs, less the five equal ones.
  EXPECT_EQ(Tables, 20);
}

TEST(PairTables, DigitsLatinAndUnmappedBytesPassUnchanged) {
  // Holds each byte value once, at the index equal to its code, so Out[C] is what C turned into.
  // The zero byte is included, which std::string allows.
  std::string All;
  for (int C = 0; C < 256; ++C) All += char(C);
  for (int F = 0; F < kCodePageCount; ++F)
    for (int T = 0; T < kCodePageCount; ++T) {
      const std::string Out = ConvertCodePage(All, TCodePage(F), TCodePage(T));
      ASSERT_EQ(Out.size(), 256u);
      // The mapped codes are taken from the table itself, so what is checked is that the
      // conversion touches nothing outside it. For equal pages the table is empty and the 256
      // bytes must all stay.
      std::set<int> Mapped;
      for (const TCodePair& P : CodePagePairs(TCodePage(F), TCodePage(T))) Mapped.insert(P.Source);
      for (int C = 0; C < 256; ++C)
        if (!Mapped.count(C)) EXPECT_EQ(uint8_t(Out[C]), C) << kIconvName[F] << " -> " << kIconvName[T];
    }
  // CP866 box drawing keeps its codes between pages.
  EXPECT_EQ(ConvertCodePage(Bytes({0xC4, 0xB3}), cpALT, cpWIN), Bytes({0xC4, 0xB3}));
}

// Starts from mapped sources alone, because an unmapped byte need not come back: Windows-1251 0x8F
// passes to Mac Cyrillic unchanged, but there it is the code of П and returns as 0xCF.
TEST(PairTables, EveryConversionRoundTripsWhatItMaps) {
  for (int F = 0; F < kCodePageCount; ++F)
    for (int T = 0; T < kCodePageCount; ++T)
      for (const TCodePair& P : CodePagePairs(TCodePage(F), TCodePage(T))) {
        const std::string One(1, char(P.Source));
        EXPECT_EQ(ConvertCodePage(ConvertCodePage(One, TCodePage(F), TCodePage(T)), TCodePage(T), TCodePage(F)), One)
            << kIconvName[F] << " -> " << kIconvName[T] << " " << P.Source;
      }
}

TEST(PairTables, MacAndWindowsExchangeUkrainianLettersAndSigns) {
  // Є є І і Ї ї Ґ ґ № « » from Windows-1251 to Mac Cyrillic and back.
  const std::string Win = Bytes({0xAA, 0xBA, 0xB2, 0xB3, 0xAF, 0xBF, 0xA5, 0xB4, 0xB9, 0xAB, 0xBB});
  // Matches Win position by position. These letters cannot pass through unchanged: 0xB8 is Є in
  // Mac Cyrillic but ё in Windows-1251.
  const std::string Mac = Bytes({0xB8, 0xB9, 0xA7, 0xB4, 0xBA, 0xBB, 0xAE, 0xAF, 0xDC, 0xC7, 0xC8});
  EXPECT_EQ(ConvertCodePage(Win, cpWIN, cpMAC), Mac);
  // "№" would otherwise come back as Windows-1251 0xDC, "Ь".
  EXPECT_EQ(ConvertCodePage(Mac, cpMAC, cpWIN), Win);
}

TEST(PairTables, LongTextsConvertInFullAndBadPagesGiveNothing) {
  std::string Long;
  // Runs through the 64 codes 0xC0 to 0xFF again and again: 15 full rounds and 40 letters more.
  for (int I = 0; I < 1000; ++I) Long += char(0xC0 + I % 64);
  const std::string Koi = ConvertCodePage(Long, cpWIN, cpKOI);
  EXPECT_EQ(Koi.size(), Long.size());
  EXPECT_EQ(Koi, Iconv("CP1251", "KOI8-R", Long));
  EXPECT_EQ(ConvertCodePage(Long, cpALT, cpALT), Long);
  // 5 is the first value past cpWIN, and 255 below is the largest the enumeration's byte can hold.
  // One bad page, on either side, is enough for an empty result.
  EXPECT_EQ(ConvertCodePage(Long, TCodePage(5), cpWIN), "");
  EXPECT_EQ(ConvertCodePage(Long, cpWIN, TCodePage(255)), "");
}

TEST(CodePageConvertor, StartsAtAltToAltAndConvertsOnEverySetter) {
  // Created without an owner; the local variable ends its life.
  TCodePageConvertor Conv(nullptr);
  EXPECT_EQ(Conv.GetInputCodePage(), cpALT);
  EXPECT_EQ(Conv.GetOutputCodePage(), cpALT);
  EXPECT_EQ(Conv.GetOutputString(), "");
  // The output is recomputed in each setter, so the pages may be set while the text is still
  // empty; setting the text last gives the result in one real conversion.
  Conv.SetInputCodePage(cpWIN);
  Conv.SetOutputCodePage(cpKOI);
  Conv.SetInputString(Cp1251("Привет, world"));
  EXPECT_EQ(Conv.GetOutputString(), Iconv("CP1251", "KOI8-R", Cp1251("Привет, world")));
  // This setter has an empty body: the output always follows from the input text and the two
  // pages.
  Conv.SetOutputString("ignored");
  EXPECT_EQ(Conv.GetOutputString(), Iconv("CP1251", "KOI8-R", Cp1251("Привет, world")));
  // A bad page empties the output at once, without the text being set again.
  Conv.SetOutputCodePage(TCodePage(7));
  EXPECT_EQ(Conv.GetOutputString(), "");
}

// ---- Translation tables ----

struct TTableCase {
  // Becomes part of the test's name, where googletest accepts letters, digits and underscores but
  // no spaces.
  const char* Name;
  TRecodeTable Table;
  const char* From;  // iconv names
  const char* To;
};

class TranslationLetters : public ::testing::TestWithParam<TTableCase> {};

TEST_P(TranslationLetters, GiveIconvsBytes) {
  const TTableCase& C = GetParam();
  const std::string Table = TranslationTable(C.Table);
  // There is no entry for the zero byte: the entry for code B stands at B - 1, and the last, for
  // 0xFF, at index 254.
  ASSERT_EQ(Table.size(), 255u);
  // The ASCII codes must map to themselves, so Table[0] is 1 and Table[126] is 127.
  for (int B = 1; B < 0x80; ++B) EXPECT_EQ(uint8_t(Table[B - 1]), B);
  std::string Letters = WinLetters();
  // Added for KOI8-U alone: KOI8-R has no Ukrainian letters, and iconv would stop with an error on
  // them.
  if (std::string(C.From) == "KOI8-U" || std::string(C.To) == "KOI8-U") Letters += Cp1251("ЄєІіЇїҐґ");
  // The letters are first brought into the table's source page; when that is CP1251 they stay as
  // they are.
  const std::string In = Iconv("CP1251", C.From, Letters);
  EXPECT_EQ(TranslateChars(In, C.Table), Iconv(C.From, C.To, In));
}

// The iconv names fix what the table names mean here: Ansi is Windows-1251 and Oem is CP866.
INSTANTIATE_TEST_SUITE_P(Table, TranslationLetters,
                         ::testing::Values(TTableCase{"AnsiToKoi8r", TRecodeTable::Ansi2Koi8r, "CP1251", "KOI8-R"},
                                           TTableCase{"AnsiToKoi8u", TRecodeTable::Ansi2Koi8u, "CP1251", "KOI8-U"},
                                           TTableCase{"Koi8rToAnsi", TRecodeTable::Koi8r2Ansi, "KOI8-R", "CP1251"},
                                           TTableCase{"Koi8uToAnsi", TRecodeTable::Koi8u2Ansi, "KOI8-U", "CP1251"},
                                           TTableCase{"IsoToAnsi", TRecodeTable::Iso2Ansi, "ISO-8859-5", "CP1251"},
                                           TTableCase{"OemToAnsi", TRecodeTable::Oem2Ansi, "CP866", "CP1251"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct TByteCase {
  const char* Name;
  TRecodeTable Table;
  // int rather than char, so that codes from 0x80 up stay positive in comparisons and messages.
  int Source;
  int Target;
};

// Single bytes with the expected code written out, for what the letter test leaves aside: signs,
// pseudo-graphics and controls.
class TranslationBytes : public ::testing::TestWithParam<TByteCase> {};

TEST_P(TranslationBytes, MapAsTheTableSays) {
  const TByteCase& C = GetParam();
  // Without the cast to uint8_t a result such as 0xB3 would be -77 where char is signed, and would
  // not equal 179.
  EXPECT_EQ(uint8_t(TranslateChars(std::string(1, char(C.Source)), C.Table)[0]), C.Target);
}

INSTANTIATE_TEST_SUITE_P(Table, TranslationBytes,
                         ::testing::Values(
                             // Ё goes where KOI8 has it, so it survives the way back.
                             TByteCase{"AnsiYoToKoi8r", TRecodeTable::Ansi2Koi8r, 0xA8, 0xB3},
                             TByteCase{"AnsiYoToKoi8u", TRecodeTable::Ansi2Koi8u, 0xA8, 0xB3},
                             TByteCase{"AnsiSmallYo", TRecodeTable::Ansi2Koi8r, 0xB8, 0xA3},
                             TByteCase{"AnsiNumeroSign", TRecodeTable::Ansi2Koi8r, 0xB9, 0x97},
                             TByteCase{"AnsiNoBreakSpace", TRecodeTable::Ansi2Koi8r, 0xA0, 0x20},
                             TByteCase{"AnsiCopyrightStays", TRecodeTable::Ansi2Koi8r, 0xA9, 0xA9},
                             TByteCase{"AnsiUkrainianStaysForKoi8r", TRecodeTable::Ansi2Koi8r, 0xBA, 0xBA},
                             TByteCase{"AnsiUkrainianYeToKoi8u", TRecodeTable::Ansi2Koi8u, 0xBA, 0xA4},
                             TByteCase{"AnsiCapitalGheToKoi8u", TRecodeTable::Ansi2Koi8u, 0xA5, 0xBD},
                             TByteCase{"Koi8rA4IsBoxDrawingGhe", TRecodeTable::Koi8r2Ansi, 0xA4, 0xE3},
                             TByteCase{"Koi8uA4IsYe", TRecodeTable::Koi8u2Ansi, 0xA4, 0xBA},
                             TByteCase{"Koi8uAEIsShortU", TRecodeTable::Koi8u2Ansi, 0xAE, 0xA2},
                             TByteCase{"Koi8uBEIsCapitalShortU", TRecodeTable::Koi8u2Ansi, 0xBE, 0xA1},
                             TByteCase{"Koi8rBulletOperator", TRecodeTable::Koi8r2Ansi, 0x95, 0x95},
                             TByteCase{"Koi8rNoBreakSpace", TRecodeTable::Koi8r2Ansi, 0x9A, 0x20},
                             TByteCase{"Koi8rDegree", TRecodeTable::Koi8r2Ansi, 0x9C, 0xB0},
                             TByteCase{"Koi8rMiddleDot", TRecodeTable::Koi8r2Ansi, 0x9E, 0xB7},
                             TByteCase{"Koi8rCopyright", TRecodeTable::Koi8r2Ansi, 0xBF, 0xA9},
                             TByteCase{"Koi8rSuperscriptTwo", TRecodeTable::Koi8r2Ansi, 0x9D, 0x3F},
                             TByteCase{"Koi8rSquareRoot", TRecodeTable::Koi8r2Ansi, 0x96, 0x76},
                             TByteCase{"Koi8rDoubleHorizontal", TRecodeTable::Koi8r2Ansi, 0xA0, 0x3D},
                             TByteCase{"Koi8rHorizontal", TRecodeTable::Koi8r2Ansi, 0x80, 0x2D},
                             TByteCase{"Koi8rVertical", TRecodeTable::Koi8r2Ansi, 0x81, 0xA6},
                             TByteCase{"Koi8rTopRightCorner", TRecodeTable::Koi8r2Ansi, 0x83, 0xAC},
                             TByteCase{"Koi8rBottomLeftCorner", TRecodeTable::Koi8r2Ansi, 0x84, 0x4C},
                             TByteCase{"Koi8rCross", TRecodeTable::Koi8r2Ansi, 0x8A, 0x2B},
                             TByteCase{"Koi8rDownTee", TRecodeTable::Koi8r2Ansi, 0x88, 0x54},
                             TByteCase{"IsoControlIsQuestionMark", TRecodeTable::Iso2Ansi, 0x80, 0x3F},
                             TByteCase{"Iso98Stays", TRecodeTable::Iso2Ansi, 0x98, 0x98},
                             TByteCase{"IsoNoBreakSpace", TRecodeTable::Iso2Ansi, 0xA0, 0x20},
                             TByteCase{"IsoNumeroSign", TRecodeTable::Iso2Ansi, 0xF0, 0xB9},
                             TByteCase{"IsoSection", TRecodeTable::Iso2Ansi, 0xFD, 0xA7},
                             TByteCase{"OemHorizontalIsHyphen", TRecodeTable::Oem2Ansi, 0xC4, 0x2D},
                             TByteCase{"OemDoubleDownRightIsGhe", TRecodeTable::Oem2Ansi, 0xC9, 0xE3},
                             TByteCase{"OemBulletOperator", TRecodeTable::Oem2Ansi, 0xF9, 0x95},
                             TByteCase{"OemSquareRoot", TRecodeTable::Oem2Ansi, 0xFB, 0x76},
                             TByteCase{"OemBlackSquare", TRecodeTable::Oem2Ansi, 0xFE, 0xA6},
                             TByteCase{"OemNoBreakSpace", TRecodeTable::Oem2Ansi, 0xFF, 0x20},
                             TByteCase{"OemNumeroSign", TRecodeTable::Oem2Ansi, 0xFC, 0xB9},
                             TByteCase{"OemCurrencySign", TRecodeTable::Oem2Ansi, 0xFD, 0xA4}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(TranslationTables, KoiAndWindowsRoundTripEveryLetterTheyMap) {
  const std::string Letters = WinLetters();
  EXPECT_EQ(TranslateChars(TranslateChars(Letters, TRecodeTable::Ansi2Koi8r), TRecodeTable::Koi8r2Ansi), Letters);
  // The Ukrainian letters join only for the KOI8-U pair of tables. The table to KOI8-R leaves є at
  // 0xBA, a pseudo-graphic code there, so it would not come back as the letter.
  const std::string WithUkrainian = Letters + Cp1251("ЄєІіЇїҐґ");
  EXPECT_EQ(TranslateChars(TranslateChars(WithUkrainian, TRecodeTable::Ansi2Koi8u), TRecodeTable::Koi8u2Ansi),
            WithUkrainian);
  // Zero has no entry and stays; plain text passes every table.
  const std::string Plain = std::string("a\0b 1.\r\n", 8);
  // Covers the six tables by number. Plain is built with its length, 8, given; otherwise the text
  // would end at the embedded zero and the bytes after it would go untested.
  for (int T = 0; T < 6; ++T) EXPECT_EQ(TranslateChars(Plain, TRecodeTable(T)), Plain);
}

TEST(TranslationTables, EveryKoiAndOemPseudoGraphicBecomesASubstitute) {
  // The characters that may stand for line drawing in Windows-1251; 0xE3 is г, whose shape serves
  // as a top left corner.
  const std::string Substitutes =
      "-\xA6\xAC"
      "LT+=\xE3?v";
  // KOI8-R 0x80 to 0xBF: pseudo-graphics, and beside them the bullet operator, no-break
  // space, degree, middle dot, copyright, ё and Ё.
  const std::string KoiOthers = "\x95\x20\xB0\xB7\xA9\xB8\xA8";
  // A code passes if its result is in either list, so this checks that no byte of the range is
  // left without a chosen replacement, not which one it gets.
  for (int B = 0x80; B <= 0xBF; ++B) {
    const char T = TranslateChars(std::string(1, char(B)), TRecodeTable::Koi8r2Ansi)[0];
    EXPECT_TRUE(Substitutes.find(T) != std::string::npos || KoiOthers.find(T) != std::string::npos) << B;
  }
  // The 48 pseudo-graphic codes of CP866 hold no letters or signs between them, so the substitutes
  // alone are allowed.
  for (int B = 0xB0; B <= 0xDF; ++B) {
    const char T = TranslateChars(std::string(1, char(B)), TRecodeTable::Oem2Ansi)[0];
    EXPECT_NE(Substitutes.find(T), std::string::npos) << B;
  }
}

// ---- Character references ----

TEST(CharRefs, LettersBecomeDecimalReferences) {
  // The numbers are the decimal Unicode codes: Ё is U+0401, 1025, and ж is U+0436, 1078.
  EXPECT_EQ(TextToCharRefs(Cp1251("Ёж")), "&#1025;&#1078;");
  // А is Cyrillic and the "a" after it Latin, so one becomes a reference and the other stays.
  EXPECT_EQ(TextToCharRefs(Cp1251("ё, Аa я")), "&#1105;, &#1040;a &#1103;");
  // Cyrillic, but outside the 66 Russian letters, so left as they are.
  EXPECT_EQ(TextToCharRefs(Cp1251("єї")), Cp1251("єї"));
  const std::string Letters = WinLetters();
  EXPECT_EQ(CharRefsToText(TextToCharRefs(Letters)), Letters);
}

struct TRefCase {
  const char* Name;
  const char* Input;
  // The rows are written in UTF-8 as the source is, while CharRefsToText gives Windows-1251; the
  // test converts the result before comparing.
  const char* Expected;  // UTF-8
};

class CharRefCases : public ::testing::TestWithParam<TRefCase> {};

TEST_P(CharRefCases, TurnBackOnlyTheSixtySixReferences) {
  EXPECT_EQ(klv::platform::Cp1251ToUtf8(CharRefsToText(GetParam().Input)), GetParam().Expected);
}

// Only the exact decimal form with its semicolon is turned back. 1106 is the code right after ё,
// 1105, so it marks the edge of the set. In "&&#1040;&" the first ampersand begins no reference
// and must not hide the one that follows it.
INSTANTIATE_TEST_SUITE_P(
    Table, CharRefCases,
    ::testing::Values(TRefCase{"Adjacent", "&#1040;&#1041;", "АБ"}, TRefCase{"YoBothCases", "&#1025;&#1105;", "Ёё"},
                      TRefCase{"Hexadecimal", "&#x410;", "&#x410;"}, TRefCase{"LeadingZero", "&#01040;", "&#01040;"},
                      TRefCase{"NoSemicolon", "&#1040 x", "&#1040 x"}, TRefCase{"Dje", "&#1106;", "&#1106;"},
                      TRefCase{"CutAtTheEnd", "a&#104", "a&#104"}, TRefCase{"AmpersandsAround", "&&#1040;&", "&А&"},
                      TRefCase{"AmidText", "x&#1040;y", "xАy"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The codes run in parallel: 0xC6 is 6 past 0xC0, so its reference is 1040 + 6 = 1046, and 0xFF is
// 63 past it, giving 1103. Zero means that the text is no reference to one of the letters: 1039
// lies just below the range, and "&#1040" lacks its semicolon.
TEST(CharRefs, SingleReferences) {
  EXPECT_EQ(CharRefToChar("&#1040;"), 0xC0);
  EXPECT_EQ(CharRefToChar("&#1103;"), 0xFF);
  EXPECT_EQ(CharRefToChar("&#1025;"), 0xA8);
  EXPECT_EQ(CharRefToChar("&#1105;"), 0xB8);
  EXPECT_EQ(CharRefToChar("&#1039;"), 0);
  EXPECT_EQ(CharRefToChar("&#1040"), 0);
  EXPECT_EQ(CharToCharRef(char(0xC6)), "&#1046;");
  // A character that has no reference comes back as itself.
  EXPECT_EQ(CharToCharRef('z'), "z");
}

TEST(RecodeOptions, EachOptionUsesItsConversion) {
  const std::string Text = Cp1251("Ёж и №");
  // The two options agree on this text because it has only Russian letters and "№"; a Ukrainian
  // letter would tell them apart.
  EXPECT_EQ(RecodeText(Text, TRecodeOption::Ansi2Koi8r), RecodeText(Text, TRecodeOption::Ansi2Koi8u));
  EXPECT_EQ(RecodeText(Text, TRecodeOption::Ansi2Koi8r), TranslateChars(Text, TRecodeTable::Ansi2Koi8r));
  // Despite its name this option writes character references, not ISO-8859-5 bytes.
  EXPECT_EQ(RecodeText(Text, TRecodeOption::Rus2Iso8859), TextToCharRefs(Text));
  EXPECT_EQ(RecodeText("&#1078;", TRecodeOption::Iso88592Rus), Cp1251("ж"));
  EXPECT_EQ(RecodeText(Text, TRecodeOption::ListChoose, cpWIN, cpALT), ConvertCodePage(Text, cpWIN, cpALT));
  // With the pages left out the text is returned unchanged.
  EXPECT_EQ(RecodeText(Text, TRecodeOption::ListChoose), Text);
}

// A text given up converts as the same text lent, in its own storage where the option
// changes bytes one for one (a whole document is converted without a second copy).
TEST(RecodeOptions, AnOwnTextConvertsAsALentOneWhereItLies) {
  // Mixes letters, a reference, a sign and the bytes 0x01, 0x7F and 0xFF, so that each option
  // meets something to change. At 38 bytes it is also too long for the small buffer inside a
  // std::string, which the storage check below needs: a short text would change its address just
  // by being moved.
  const std::string Text = Cp1251("Ёжик &#1078; и № в тексте подлиннее") + "\x01\x7F\xFF";
  struct TCase {
    const char* Name;
    TRecodeOption Option;
    TCodePage From, To;
    // False where the length may change, as with references, and for the bad page, whose result is
    // empty; the address is then not checked.
    bool InPlace;
  } Cases[] = {
      {"Windows to KOI8-R", TRecodeOption::Ansi2Koi8r, cpWIN, cpWIN, true},
      {"Windows to KOI8-U", TRecodeOption::Ansi2Koi8u, cpWIN, cpWIN, true},
      {"KOI8-R to Windows", TRecodeOption::Koi8r2Ansi, cpWIN, cpWIN, true},
      {"KOI8-U to Windows", TRecodeOption::Koi8u2Ansi, cpWIN, cpWIN, true},
      {"ISO to Windows", TRecodeOption::Iso2Ansi, cpWIN, cpWIN, true},
      {"DOS to Windows", TRecodeOption::Oem2Ansi, cpWIN, cpWIN, true},
      {"to references", TRecodeOption::Rus2Iso8859, cpWIN, cpWIN, false},
      {"from references", TRecodeOption::Iso88592Rus, cpWIN, cpWIN, false},
      {"list, Windows to DOS", TRecodeOption::ListChoose, cpWIN, cpALT, true},
      {"list, Mac to Windows", TRecodeOption::ListChoose, cpMAC, cpWIN, true},
      {"list, the same page", TRecodeOption::ListChoose, cpKOI, cpKOI, true},
      {"list, a page outside the five", TRecodeOption::ListChoose, cpWIN, TCodePage(9), false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string Own = Text;
    // Taken before the move and only compared afterwards, never read through.
    const char* Storage = Own.data();
    const std::string Got = RecodeOwnText(std::move(Own), C.Option, C.From, C.To);
    EXPECT_EQ(Got, RecodeText(Text, C.Option, C.From, C.To));
    // As void pointers, so that a failure prints two addresses and not two texts.
    if (C.InPlace) EXPECT_EQ(static_cast<const void*>(Got.data()), static_cast<const void*>(Storage));
  }
}

// Converted where it lies, a big text hands a pending end of the session over on the way
// too, and is converted whole.
TEST(ConvertCodePage, ABigTextConvertedInPlaceServesTheEndOfTheSession) {
  // Two and a half pieces of the converter's 16 MB, so that the last one is shorter than the
  // others.
  std::string Text(size_t{40} << 20, 'a');
  // The step is odd and so does not divide a piece, which puts the letters at different offsets in
  // each of them.
  for (size_t I = 0; I < Text.size(); I += 4099) Text[I] = '\xE0';  // "а" of Windows-1251
  size_t Served = 0;
  {
    // Lives only for this block, so the checks below run with the handler gone.
    klv::testing::PendingSessionEnd End([&] {
      ++Served;
      klv::platform::detail::gSessionEndPending.store(SIGTERM);  // pending again: each piece serves
    });
    ConvertCodePageInPlace(Text, cpWIN, cpKOI);
  }
  // The pieces are 16, 16 and 8 MB, and the handler sets the signal pending again each time, so
  // each of the three serves it.
  EXPECT_EQ(Served, 3u);  // 40 MB in pieces of 16
  ASSERT_EQ(Text.size(), size_t{40} << 20);
  // An ASSERT, because there are over ten thousand such places and one wrong piece would otherwise
  // flood the output.
  for (size_t I = 0; I < Text.size(); I += 4099) ASSERT_EQ(Text[I], '\xC1') << I;  // "а" of KOI8-R
  // Between the letters lie Latin "a" bytes, which no table changes, so a 0xE0 found here is a
  // letter that was passed over.
  EXPECT_EQ(Text.find('\xE0'), std::string::npos);
}

}  // namespace

// A whole big document's conversion hands a pending end of the session over on the way
// (the document itself is untouched meanwhile), and converts the same for it.
TEST(ConvertCodePage, ABigTextServesTheEndOfTheSessionOnTheWay) {
  std::string Text(size_t{40} << 20, 'a');
  for (size_t I = 0; I < Text.size(); I += 4099) Text[I] = '\xE0';  // "а" of Windows-1251
  size_t Served = 0;
  // Declared outside the block, as the result is checked after the handler has gone.
  std::string Out;
  {
    // This handler counts without setting the signal pending again, so the remaining two pieces
    // find nothing to serve.
    klv::testing::PendingSessionEnd End([&] { ++Served; });
    Out = ConvertCodePage(Text, cpWIN, cpKOI);
  }
  EXPECT_EQ(Served, 1u);  // the first piece's end hands it over; it is not pending after
  // The result grows piece by piece, so its full length shows that the conversion went on after
  // the end of the session was served.
  ASSERT_EQ(Out.size(), Text.size());
  for (size_t I = 0; I < Text.size(); I += 4099) ASSERT_EQ(Out[I], '\xC1') << I;  // "а" of KOI8-R
  EXPECT_EQ(Out.find('\xE0'), std::string::npos);
}
