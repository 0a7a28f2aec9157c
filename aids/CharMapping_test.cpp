// Transliteration and keyboard-layout repair of Windows-1251 text.
#include "aids/CharMapping.h"

#include <gtest/gtest.h>

#include "platform/CodePages.h"

using namespace klv::aids;
using klv::platform::Cp1251ToUtf8;

namespace {

// Checks the mapping procedures through MapTextChars with a table of short texts, then the
// handling of blank texts and a round trip of the Russian alphabet on their own. Each case names
// its procedure by pointer, so one test body serves transliteration and both layout directions.
// Inputs are converted to Windows-1251 for the mapping and results back to UTF-8 for comparison.
struct TMapCase {
  const char* Name;
  const char* Input;  // UTF-8 here, Windows-1251 when mapped
  TCharMapProc Proc;
  const char* Expected;
};

class MapCases : public ::testing::TestWithParam<TMapCase> {};

TEST_P(MapCases, GiveTheExpectedText) {
  const TMapCase& C = GetParam();
  EXPECT_EQ(Cp1251ToUtf8(MapTextChars(Cp1251(C.Input), C.Proc)), C.Expected);
}

// The rows with punctuation show that the two layout directions differ for the same sign: ","
// becomes "б" one way and "?" the other. Characters on no row of the key table, such as "0" and
// "%", must stay in both.
INSTANTIATE_TEST_SUITE_P(
    Table, MapCases,
    ::testing::Values(TMapCase{"TranslitShchIsSH", "Щука", &TranslitChar, "SHuka"},
                      TMapCase{"TranslitYoAndZh", "Ёж", &TranslitChar, "Ezh"},
                      TMapCase{"TranslitHardSignIsApostrophe", "объявление", &TranslitChar, "ob'yavlenie"},
                      TMapCase{"TranslitCapitalsGiveCapitalPairs", "ЧАЩА ЮЯ", &TranslitChar, "CHASHA YUYA"},
                      TMapCase{"TranslitKeepsUkrainianLatinAndDigits", "їжак і abc 42", &TranslitChar,
                               "їzhak і abc 42"},
                      TMapCase{"UsTypedMeantRussian", "ghbdtn", &EngLayoutCharToRus, "привет"},
                      TMapCase{"RussianTypedMeantUs", "руддщ", &RusLayoutCharToEng, "hello"},
                      TMapCase{"UsCapitalsAndTildeToRussian", "GHBDTN~", &EngLayoutCharToRus, "ПРИВЕТЁ"},
                      TMapCase{"UsPunctuationReadAsTypedOnUs", "a.b/c,", &EngLayoutCharToRus, "фюи.сб"},
                      TMapCase{"UsShiftedDigitsToRussian", "@#$^&?|", &EngLayoutCharToRus, "\"№;:?,/"},
                      TMapCase{"LatinKeepsLettersLosesPunctuation", "Hi, you. a;b:c? \"q\" x/y", &RusLayoutCharToEng,
                               "Hi? you/ a$b^c& @q@ x|y"},
                      TMapCase{"RussianYuAndNumberSign", "ю№", &RusLayoutCharToEng, ".#"},
                      TMapCase{"SameKeysStayBothWays", "0!%()*+-=\\_", &EngLayoutCharToRus, "0!%()*+-=\\_"},
                      TMapCase{"SameKeysStayBackToo", "0!%()*+-=\\_", &RusLayoutCharToEng, "0!%()*+-=\\_"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(MapTextChars, BlanksAndControlsComeBackUnchanged) {
  // The last text is given its length; it holds the codes 0x01 and 0x20, the latter being the
  // highest that does not count as printable.
  for (const std::string& T : {std::string(), std::string(" \r\n\t "), std::string("\x01\x20", 2)})
    EXPECT_EQ(MapTextChars(T, &TranslitChar), T);
  // Once anything printable is there, every character goes through the procedure.
  EXPECT_EQ(MapTextChars(Cp1251(" я\r\n"), &TranslitChar), " ya\r\n");
}

TEST(LayoutSwitch, EveryRussianLetterRoundTripsThroughTheUsKeys) {
  std::string Letters;
  // The 64 letters from А to я stand together in the code page; Ё and ё lie apart and are added
  // after the loop.
  for (int C = 0xC0; C <= 0xFF; ++C) Letters += char(C);
  Letters += char(0xA8);
  Letters += char(0xB8);
  const std::string Us = SwitchTextLayout(Letters, false);
  // A letter missing from the key table would keep its own code, 0x80 or above, and fail here,
  // although the round trip below might still pass.
  for (char C : Us) EXPECT_LT(uint8_t(C), 0x80) << Cp1251ToUtf8(Us);
  // The way back works because each Russian letter has a key character of its own; two letters
  // sharing one would come back as the same letter.
  EXPECT_EQ(SwitchTextLayout(Us, true), Letters);
  EXPECT_EQ(TranslitText(Cp1251("Ёлка")), "Elka");
}

}  // namespace
