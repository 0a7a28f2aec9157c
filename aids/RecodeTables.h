// The fixed recodings of the selection: six translation tables between Windows-1251 and
// KOI8-R, KOI8-U, ISO-8859-5 and CP866, numeric character references of the Russian letters,
// and the nine conversions of the recode window built on them and on the pair tables.
#pragma once

#include <string>
#include <string_view>

#include "aids/uCodePageConvertor.h"

namespace klv::aids {

enum class TRecodeTable { Ansi2Koi8r, Ansi2Koi8u, Koi8r2Ansi, Koi8u2Ansi, Iso2Ansi, Oem2Ansi };

// A table as a text of 255 characters: the target of source code c (1 to 255) at index c - 1.
// Codes 0x01 to 0x7F stay; letters go by the published mappings; the pseudo-graphics that
// Windows-1251 lacks become look-alike substitutes ("─" a hyphen, "│" a broken bar ...).
// Windows-1251 Ё goes to KOI8 0xB3, and the KOI8-U table carries the Ukrainian letters, so
// that KOI8 to Windows-1251 gives back every letter the other direction maps.
const std::string& TranslationTable(TRecodeTable Table);

// Each character replaced by the table's entry for its code; code 0 stays 0.
std::string TranslateChars(std::string_view Text, std::string_view Table);
std::string TranslateChars(std::string_view Text, TRecodeTable Table);

// "&#1025;" for Ё, "&#1105;" for ё, "&#1040;" to "&#1103;" for А to я; any other character as
// it is.
std::string CharToCharRef(char Ch);
std::string TextToCharRefs(std::string_view Text);
// The code of one of the 66 references (exactly seven characters, case included), else 0.
uint8_t CharRefToChar(std::string_view Text);
// Every one of the 66 references replaced by its letter, left to right; a letter made by a
// replacement is not looked at again.
std::string CharRefsToText(std::string_view Text);

// The options of the recode window, in the order the command looks at them.
enum class TRecodeOption {
  Ansi2Koi8r,
  Ansi2Koi8u,
  Koi8r2Ansi,
  Koi8u2Ansi,
  Iso2Ansi,
  Oem2Ansi,
  Rus2Iso8859,
  Iso88592Rus,
  ListChoose
};
// The selection converted by an option; ListChoose converts From to To with the converter.
std::string RecodeText(std::string_view Text, TRecodeOption Option, TCodePage From = cpWIN, TCodePage To = cpWIN);
// The same conversion of a text given up: converted where it lies by the options that
// change bytes one for one (all but the references), so that a whole document costs no
// second copy.
std::string RecodeOwnText(std::string Text, TRecodeOption Option, TCodePage From = cpWIN, TCodePage To = cpWIN);

}  // namespace klv::aids
