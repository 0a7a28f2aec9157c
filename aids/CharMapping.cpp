// Transliteration and keyboard-layout repair (aids/CharMapping.h).
#include "aids/CharMapping.h"

#include <array>
#include <cstdint>

#include "platform/CodePages.h"

namespace klv::aids {

namespace {

// Latin texts of А to Я in code order; the small letters use the same texts in small letters.
constexpr const char* kTranslitCapitals[32] = {"A", "B",  "V",  "G",  "D", "E", "ZH", "Z", "I",  "Y", "K",
                                               "L", "M",  "N",  "O",  "P", "R", "S",  "T", "U",  "F", "H",
                                               "C", "CH", "SH", "SH", "'", "Y", "'",  "E", "YU", "YA"};

// Pairs of characters one key gives on the US layout and on the Russian one (ЙЦУКЕН).
struct TKeyPair {
  // Plain ASCII, so the byte is the same in UTF-8 and Windows-1251.
  char Us;
  const char* Rus;  // UTF-8 in the source, one Windows-1251 character at run time
};
// Both maps are filled from this table, one in each direction, so a character may stand only once
// in each column: a second row for it would overwrite the first. The same sign may stand in both
// columns with different partners: "," typed on the US layout gives "б", but read as typed on the
// Russian one it gives "?".
constexpr TKeyPair kKeyPairs[] = {{'q', "й"},
                                  {'w', "ц"},
                                  {'e', "у"},
                                  {'r', "к"},
                                  {'t', "е"},
                                  {'y', "н"},
                                  {'u', "г"},
                                  {'i', "ш"},
                                  {'o', "щ"},
                                  {'p', "з"},
                                  {'[', "х"},
                                  {']', "ъ"},
                                  {'a', "ф"},
                                  {'s', "ы"},
                                  {'d', "в"},
                                  {'f', "а"},
                                  {'g', "п"},
                                  {'h', "р"},
                                  {'j', "о"},
                                  {'k', "л"},
                                  {'l', "д"},
                                  {';', "ж"},
                                  {'\'', "э"},
                                  {'z', "я"},
                                  {'x', "ч"},
                                  {'c', "с"},
                                  {'v', "м"},
                                  {'b', "и"},
                                  {'n', "т"},
                                  {'m', "ь"},
                                  {',', "б"},
                                  {'.', "ю"},
                                  {'`', "ё"},
                                  {'Q', "Й"},
                                  {'W', "Ц"},
                                  {'E', "У"},
                                  {'R', "К"},
                                  {'T', "Е"},
                                  {'Y', "Н"},
                                  {'U', "Г"},
                                  {'I', "Ш"},
                                  {'O', "Щ"},
                                  {'P', "З"},
                                  {'{', "Х"},
                                  {'}', "Ъ"},
                                  {'A', "Ф"},
                                  {'S', "Ы"},
                                  {'D', "В"},
                                  {'F', "А"},
                                  {'G', "П"},
                                  {'H', "Р"},
                                  {'J', "О"},
                                  {'K', "Л"},
                                  {'L', "Д"},
                                  {':', "Ж"},
                                  {'"', "Э"},
                                  {'Z', "Я"},
                                  {'X', "Ч"},
                                  {'C', "С"},
                                  {'V', "М"},
                                  {'B', "И"},
                                  {'N', "Т"},
                                  {'M', "Ь"},
                                  {'<', "Б"},
                                  {'>', "Ю"},
                                  {'~', "Ё"},
                                  // The shifted digits and the slash key.
                                  {'@', "\""},
                                  {'#', "№"},
                                  {'$', ";"},
                                  {'^', ":"},
                                  {'&', "?"},
                                  {'/', "."},
                                  {'?', ","},
                                  {'|', "/"}};

using TByteMap = std::array<uint8_t, 256>;

// Starting with each byte mapped to itself lets characters that no row lists, such as digits, pass
// unchanged.
TByteMap IdentityMap() {
  TByteMap M{};
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int I = 0; I < 256; ++I) M[I] = uint8_t(I);
  return M;
}

// Built on the first call and kept; the language runs the initialiser of a local static once, even
// when several threads arrive together.
const TByteMap& UsToRus() {
  static const TByteMap Map = [] {
    TByteMap M = IdentityMap();
    // The Russian character is two bytes in the source but one after conversion, so [0] takes the
    // whole of it: "й" becomes 0xE9, and the entry for 'q' (0x71) is set to 0xE9.
    for (const TKeyPair& P : kKeyPairs) M[uint8_t(P.Us)] = uint8_t(Cp1251(P.Rus)[0]);
    return M;
  }();
  return Map;
}

// The opposite direction, but not a full inverse of UsToRus: Latin letters stay as they are here,
// while UsToRus turns them into Russian ones.
const TByteMap& RusToUs() {
  static const TByteMap Map = [] {
    TByteMap M = IdentityMap();
    // The cast to unsigned is needed for the index: Russian letters lie above 0x7F and would be
    // negative where char is signed. Here entry 0xE9 ("й") is set to 'q'.
    for (const TKeyPair& P : kKeyPairs) M[uint8_t(Cp1251(P.Rus)[0])] = uint8_t(P.Us);
    return M;
  }();
  return Map;
}

}  // namespace

std::string MapTextChars(std::string_view Text, TCharMapProc Proc) {
  bool Printable = false;
  for (char C : Text)
    if (uint8_t(C) > 0x20) {
      Printable = true;
      break;
    }
  if (!Printable) return std::string(Text);
  std::string Result;
  // Only a starting size: transliteration may give more characters than it reads, as "Щука" (4)
  // gives "SHuka" (5), and the string then grows.
  Result.reserve(Text.size());
  // Blanks and control characters go through Proc too once the text holds something printable, so
  // a procedure must give them back itself.
  for (char C : Text) Result += Proc(C);
  return Result;
}

std::string TranslitChar(char Ch) {
  const uint8_t C = uint8_t(Ch);
  // Ё and ё lie outside the unbroken run from 0xC0 to 0xFF and need tests of their own. They give
  // the same letter as Е and е, so transliteration cannot be undone.
  if (C == 0xA8) return "E";  // Ё
  if (C == 0xB8) return "e";  // ё
  // The table follows the code order: "Щ" is 0xD9, less 0xC0 is 25, which holds "SH", the same
  // text as entry 24 for "Ш".
  if (C >= 0xC0 && C <= 0xDF) return kTranslitCapitals[C - 0xC0];
  // No upper bound is needed: the highest byte, 0xFF, gives index 31, the last entry.
  if (C >= 0xE0) {
    std::string S = kTranslitCapitals[C - 0xE0];
    // Each letter of the copy is lowered, so "ж" (0xE6, index 6) turns "ZH" into "zh"; an
    // apostrophe has no case and stays.
    for (char& L : S) L = char(klv::platform::Cp1251Lower(uint8_t(L)));
    return S;
  }
  return std::string(1, Ch);
}

// One lookup for each character, and the result is not mapped again: "." becomes "ю" here, whereas
// RusLayoutCharToEng turns "." into "/".
std::string EngLayoutCharToRus(char Ch) { return std::string(1, char(UsToRus()[uint8_t(Ch)])); }
std::string RusLayoutCharToEng(char Ch) { return std::string(1, char(RusToUs()[uint8_t(Ch)])); }

std::string TranslitText(std::string_view Text) { return MapTextChars(Text, &TranslitChar); }

// ToRussian names the layout the text should have had, not the one it was typed in: "ghbdtn" with
// true gives "привет", "руддщ" with false gives "hello".
std::string SwitchTextLayout(std::string_view Text, bool ToRussian) {
  return MapTextChars(Text, ToRussian ? &EngLayoutCharToRus : &RusLayoutCharToEng);
}

}  // namespace klv::aids
