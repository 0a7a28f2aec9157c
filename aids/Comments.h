// Commenting and uncommenting of the selection in five styles, the style a selection or a
// document proposes, and whether a document is a PHP file.
//   1 "#" before each line      2 "//" before each line      5 "'" before each line
//   3 "/*" ... "*/" around the text                          4 "<!--" ... "-->" around it
// Lines end in CR LF afterwards; the text keeps or lacks its final line break as it had.
#pragma once

#include <string>
#include <string_view>

namespace klv::aids {

std::string CommentText(std::string_view Text, int Style);
// Removes a line's mark only where it is the line's first non-blank text (styles 1, 2, 5),
// and the two marks only where they are the first and the last non-blank text of the whole
// text (3, 4): a "#" of a colour value or a "//" inside a line stays.
std::string UncommentText(std::string_view Text, int Style);

// The style whose mark the text, trimmed of blanks and control characters, begins with ("#"
// 1, "//" 2, "/*" 3, "<!--" 4, "'" 5); 0 when none: the text is to be commented.
int LeadingCommentStyle(std::string_view Text);
// The style proposed for commenting in a document coloured by the highlighter of that
// component name (empty: none); IsPHP tells whether the document is a PHP file.
int DefaultCommentStyle(std::string_view HighlighterName, bool IsPHP);

// The PHP highlighter's file filter, which the main window gives it.
std::string PHPFilesFilter();
// True when the document's extension (from its last dot, lower-cased) occurs in the PHP
// filter text; false for an untitled document (a key holding neither "\" nor "/") or a name
// without an extension.
bool IsPHPDocument(std::string_view Name, std::string_view PHPFilter);
bool IsPHPDocument(std::string_view Name);

}  // namespace klv::aids
