// Translation tables and character references (aids/RecodeTables.h).
#include "aids/RecodeTables.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "aids/CharMapping.h"
#include "platform/CodePages.h"

namespace klv::aids {

namespace {

namespace cp = klv::platform;

// Pseudo-graphics that Windows-1251 lacks and the character shown in their place.
struct TSubstitute {
  const char16_t* Sources;
  uint8_t Target;
};
// Targets are Windows-1251 codes of similar shape: "└" becomes 0x4C, the letter L, and "╔" becomes
// 0xE3, the letter г. ToWindows asks for a substitute only after Windows-1251 itself has no code
// for the character.
constexpr TSubstitute kSubstitutes[] = {{u"─┌┘╒╛╜╝▀▄█░▒▓", 0x2D},
                                        {u"│║╞╟╠╡╢╣╧╨╩▌▐■", 0xA6},
                                        {u"┐╕╖╗", 0xAC},
                                        {u"└╘╙╚", 0x4C},
                                        {u"├┤┴┼╪╫╬", 0x2B},
                                        {u"┬╤╥╦", 0x54},
                                        {u"═", 0x3D},
                                        {u"╓╔", 0xE3},
                                        {u"⌠⌡≈≤≥²÷", 0x3F},
                                        {u"√", 0x76}};

std::optional<uint8_t> SubstituteOf(char16_t C) {
  for (const TSubstitute& S : kSubstitutes)
    for (const char16_t* P = S.Sources; *P; ++P)
      if (*P == C) return S.Target;
  return std::nullopt;
}

std::optional<uint8_t> Win1251Of(char16_t C) {
  // One UTF-16 unit goes in and the page has one byte per character, so the first byte is the
  // whole answer.
  const auto B = cp::FromUtf16(cp::kCodePage1251, std::u16string(1, C));
  if (!B) return std::nullopt;
  return uint8_t((*B)[0]);
}

using TTable = std::array<uint8_t, 256>;

TTable Identity() {
  TTable T{};
  for (int I = 0; I < 256; ++I) T[I] = uint8_t(I);
  return T;
}

// A table into Windows-1251 from a page given by the character of each of its codes: what
// Windows-1251 holds by its code, a no-break space as a blank, the bullet operator as the
// bullet, the pseudo-graphics by their substitutes, anything else as "?".
TTable ToWindows(const char16_t* Page) {
  // Starting from the identity keeps the codes below 0x80, as the loop fills only the upper half.
  // Page is indexed by code and must therefore hold 256 characters.
  TTable T = Identity();
  for (int B = 0x80; B < 256; ++B) {
    const char16_t C = Page[B];
    // This test has to precede Win1251Of: Windows-1251 has a no-break space of its own at 0xA0,
    // which would be taken instead of the blank.
    if (C == u'\u00A0')
      T[B] = 0x20;
    else if (C == u'\u2219')
      T[B] = 0x95;
    else if (auto W = Win1251Of(C))
      T[B] = *W;
    else if (auto S = SubstituteOf(C))
      T[B] = *S;
    else
      T[B] = '?';
  }
  return T;
}

// KOI8-U differs from KOI8-R by its Ukrainian letters.
constexpr std::pair<uint8_t, char16_t> kKoi8uLetters[] = {{0xA4, u'є'}, {0xA6, u'і'}, {0xA7, u'ї'}, {0xAD, u'ґ'},
                                                          {0xB4, u'Є'}, {0xB6, u'І'}, {0xB7, u'Ї'}, {0xBD, u'Ґ'}};

std::u16string PageChars(unsigned CodePage) {
  const char16_t* T = cp::CodePageTable(CodePage);
  // The length is given by the end pointer, so a zero character at index 0 does not cut the string
  // short.
  return std::u16string(T, T + 256);
}

std::u16string Koi8uChars() {
  std::u16string K = PageChars(cp::kCodePageKoi8R);
  for (auto [B, C] : kKoi8uLetters) K[B] = C;
  return K;
}

TTable FromWindows(bool Ukrainian) {
  // Codes from 0x80 to 0xBF that are not assigned below keep their value.
  TTable T = Identity();
  const std::u16string Koi = Ukrainian ? Koi8uChars() : PageChars(cp::kCodePageKoi8R);
  const std::u16string Win = PageChars(cp::kCodePage1251);
  // Searches the KOI8 page backwards, from character to code, and gives "?" when the character is
  // absent. The linear scan runs only while the tables are being built.
  auto KoiCode = [&](char16_t C) {
    for (int B = 0x80; B < 256; ++B)
      if (Koi[B] == C) return uint8_t(B);
    return uint8_t('?');
  };
  // These 64 codes are the letters А to я; А, for example, goes from 0xC0 to 0xE1. Ё and ё stand
  // outside this run and get their own lines.
  for (int B = 0xC0; B < 256; ++B) T[B] = KoiCode(Win[B]);
  T[0xA8] = KoiCode(u'Ё');
  T[0xB8] = KoiCode(u'ё');
  T[0xA0] = 0x20;
  T[0xB9] = 0x97;
  // The Ukrainian letters lie below 0xC0 in Windows-1251, so the loop above has not touched them:
  // є goes from 0xBA to 0xA4. Each of the eight exists in Windows-1251, which the unchecked
  // dereference relies on.
  if (Ukrainian)
    for (auto [B, C] : kKoi8uLetters) T[*Win1251Of(C)] = B;
  return T;
}

std::string AsText(const TTable& T) { return std::string(reinterpret_cast<const char*>(T.data()) + 1, 255); }

const std::array<std::string, 6>& Tables() {
  // The tables are built once, on the first call, and later calls return references into the same
  // array.
  static const std::array<std::string, 6> All = [] {
    TTable Koi8u = ToWindows(Koi8uChars().c_str());
    // Koi8uChars keeps the box-drawing characters of KOI8-R at these two codes, and ToWindows has
    // turned them into substitutes; the letters have to be written over them afterwards. The
    // opposite table has no entry for ў and Ў.
    Koi8u[0xAE] = *Win1251Of(u'ў');
    Koi8u[0xBE] = *Win1251Of(u'Ў');
    // The order must follow the enumerators of TRecodeTable, because TranslationTable uses the
    // enumerator's value as the index.
    return std::array<std::string, 6>{
        AsText(FromWindows(false)),
        AsText(FromWindows(true)),
        AsText(ToWindows(PageChars(cp::kCodePageKoi8R).c_str())),
        AsText(Koi8u),
        AsText(ToWindows(PageChars(cp::kCodePageIso8859_5).c_str())),
        AsText(ToWindows(PageChars(cp::kCodePageOem866).c_str())),
    };
  }();
  return All;
}

}  // namespace

const std::string& TranslationTable(TRecodeTable Table) { return Tables()[size_t(Table)]; }

namespace {

// Byte C (1..the table's length) becomes Table[C - 1]; zero and the bytes past the table
// stay.
std::array<uint8_t, 256> TranslationMap(std::string_view Table) {
  std::array<uint8_t, 256> Map;
  // Zero has to be tested before the lookup, where C - 1 would wrap round to the largest size_t.
  for (size_t C = 0; C < Map.size(); ++C) Map[C] = uint8_t(C == 0 || C > Table.size() ? char(C) : Table[C - 1]);
  return Map;
}

// The table of an option that changes bytes one for one; nullptr for the others.
const std::string* OptionTable(TRecodeOption Option) {
  switch (Option) {
    case TRecodeOption::Ansi2Koi8r: return &TranslationTable(TRecodeTable::Ansi2Koi8r);
    case TRecodeOption::Ansi2Koi8u: return &TranslationTable(TRecodeTable::Ansi2Koi8u);
    case TRecodeOption::Koi8r2Ansi: return &TranslationTable(TRecodeTable::Koi8r2Ansi);
    case TRecodeOption::Koi8u2Ansi: return &TranslationTable(TRecodeTable::Koi8u2Ansi);
    case TRecodeOption::Iso2Ansi: return &TranslationTable(TRecodeTable::Iso2Ansi);
    case TRecodeOption::Oem2Ansi: return &TranslationTable(TRecodeTable::Oem2Ansi);
    default: return nullptr;
  }
}

}  // namespace

std::string TranslateChars(std::string_view Text, std::string_view Table) {
  return MapBytes(Text, TranslationMap(Table));
}

std::string TranslateChars(std::string_view Text, TRecodeTable Table) {
  return TranslateChars(Text, TranslationTable(Table));
}

std::string CharToCharRef(char Ch) {
  const uint8_t C = uint8_t(Ch);
  // Ё and ё lie outside the run А to я both in Windows-1251 and in Unicode, so the formula below
  // cannot produce them.
  if (C == 0xA8) return "&#1025;";
  if (C == 0xB8) return "&#1105;";
  // Both runs have the same order, so the distance from А carries over: а is 0xE0, and 1040 + 32
  // gives 1072.
  if (C >= 0xC0) return "&#" + std::to_string(1040 + (C - 0xC0)) + ";";
  return std::string(1, Ch);
}

std::string TextToCharRefs(std::string_view Text) { return MapTextChars(Text, &CharToCharRef); }

// All the references have four digits, hence the fixed length with digits at 2 to 5. Zero can
// stand for "no reference" because none of the letters has that code. The number 1072 gives 0xC0 +
// 32, which is 0xE0.
uint8_t CharRefToChar(std::string_view Text) {
  if (Text.size() != 7 || Text[0] != '&' || Text[1] != '#' || Text[6] != ';') return 0;
  int N = 0;
  for (size_t I = 2; I < 6; ++I) {
    if (Text[I] < '0' || Text[I] > '9') return 0;
    N = N * 10 + (Text[I] - '0');
  }
  if (N == 1025) return 0xA8;
  if (N == 1105) return 0xB8;
  if (N >= 1040 && N <= 1103) return uint8_t(0xC0 + N - 1040);
  return 0;
}

std::string CharRefsToText(std::string_view Text) {
  std::string Result;
  Result.reserve(Text.size());
  size_t I = 0;
  while (I < Text.size()) {
    // Near the end substr returns fewer than seven characters, which CharRefToChar rejects by
    // length. When there is no reference the "&" is copied and the scan moves on by one, so
    // "&&#1040;" becomes "&" followed by А.
    if (Text[I] == '&')
      if (const uint8_t C = CharRefToChar(Text.substr(I, 7))) {
        Result += char(C);
        I += 7;
        continue;
      }
    Result += Text[I++];
  }
  return Result;
}

std::string RecodeText(std::string_view Text, TRecodeOption Option, TCodePage From, TCodePage To) {
  // The one-for-one options are settled here, which leaves three for the switch; an option unknown
  // to both gives the text back unchanged.
  if (const std::string* Table = OptionTable(Option)) return TranslateChars(Text, *Table);
  switch (Option) {
    case TRecodeOption::Rus2Iso8859: return TextToCharRefs(Text);
    case TRecodeOption::Iso88592Rus: return CharRefsToText(Text);
    case TRecodeOption::ListChoose: return ConvertCodePage(Text, From, To);
    default: return std::string(Text);
  }
}

// Text is taken by value so that a caller can move it in and have its storage reused. The
// reference options go through RecodeText and a new string, because a letter and its reference
// differ in length, one character against seven.
std::string RecodeOwnText(std::string Text, TRecodeOption Option, TCodePage From, TCodePage To) {
  if (const std::string* Table = OptionTable(Option))
    MapBytesInPlace(Text, TranslationMap(*Table));
  else if (Option == TRecodeOption::ListChoose)
    ConvertCodePageInPlace(Text, From, To);
  else
    return RecodeText(Text, Option, From, To);
  return Text;
}

}  // namespace klv::aids
