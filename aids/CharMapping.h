// Character-by-character rewriting of Windows-1251 text: transliteration of Russian letters
// into Latin ones, and the repair of text typed in the wrong keyboard layout (US keys meant
// in Russian and back). Each mapping procedure gives the character itself for every
// character it does not list.
#pragma once

#include <string>
#include <string_view>

namespace klv::aids {

// One 8-bit character to a text of one or more characters.
using TCharMapProc = std::string (*)(char Ch);

// The text with every character replaced by what Proc gives for it. A text that is empty or
// holds only blanks and control characters (codes up to 0x20) comes back as it is.
std::string MapTextChars(std::string_view Text, TCharMapProc Proc);

// Russian letters in Latin letters ("Щ" gives "SH", "ъ" and "ь" an apostrophe); the other
// Cyrillic letters of the code page stay.
std::string TranslitChar(char Ch);
// The character the same key gives on the Russian layout, read as typed on the US layout.
std::string EngLayoutCharToRus(char Ch);
// The character the same key gives on the US layout, read as typed on the Russian layout.
std::string RusLayoutCharToEng(char Ch);

std::string TranslitText(std::string_view Text);
std::string SwitchTextLayout(std::string_view Text, bool ToRussian);

}  // namespace klv::aids
