// The seven ways the case-change command rewrites the selection. Three are commands of the
// edit control (upper, lower, swapped case); the other four are the routines below, which
// give a text of the same length. Letter case follows the Windows-1251 case mapping.
#pragma once

#include <string>
#include <string_view>

namespace klv::aids {

enum class TCaseChange { Upper, Lower, Reverse, Words, Sentences, TagsUpper, TagsLower };
constexpr int kCaseChangeCount = 7;

// The edit control's command for Upper, Lower and Reverse (625, 626, 627); 0 for the others.
int EditorCommandOfCaseChange(TCaseChange Way);

// The first character of each word upper-cased; nothing lower-cased. Word characters are
// "!", "-", "_", digits, Latin letters and the 66 Russian letters; everything else, the other
// Cyrillic letters of the code page included, separates words.
std::string CapitalizeWords(std::string_view Text);
// The first character after the start or after ".", "!" or "?" (blanks, tabs and line breaks
// skipped) upper-cased, whatever it is.
std::string SentenceCase(std::string_view Text);
// The run right after each "<" up to the next blank, "<" or ">" in lower or upper case: the
// tag names, leaving attributes and the text between tags alone.
std::string ChangeTagsCase(std::string_view Text, bool ToLower);
// Words, Sentences, TagsUpper and TagsLower by their routine; the three editor ways by the
// same case mapping as the edit control's commands.
std::string ChangeCaseText(std::string_view Text, TCaseChange Way);

}  // namespace klv::aids
