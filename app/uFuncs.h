// Small text and path helpers shared by the program and its editing aids: the cleaning of a
// word before a reference lookup, link and address recognition, relative paths, editable
// extensions and one-line texts. Pure functions of their arguments; Windows-1251 text.
#pragma once

#include <string>
#include <string_view>

// The word a reference lookup compares: cut to its first 100 characters, then the first
// rule that applies: a trailing "()" dropped; a leading "$", "--" or "-" dropped; a word
// beginning with "<" becomes the text between its "<" and ">" (less a trailing "/"); a
// trailing "=" dropped.
std::string CleanLookupWord(std::string_view Word);

// True when the text, trimmed and lower-cased, holds one of the address marks ("www.",
// "http://", "https://", "mailto:", "ftp://", "file:///", "telnet:", "news:", "wais:",
// "gopher://").
bool IsURL(std::string_view Text);

// The link value after the first "=" or quote of a tag's attribute text; IsAddress tells
// whether it is an address. Empty when there is no link.
std::string ExtractLinkTarget(std::string_view Text, bool& IsAddress);

// The referenced path resolved against the folder of the base document. An address or an
// absolute path comes back unchanged. With MustExist, a path that names no file gives "".
std::string ResolveRelativePath(std::string_view BasePath, std::string_view Reference, bool MustExist);

// Extensions (case ignored, leading "." optional, trimmed) of files the editor opens.
bool IsEditableExt(std::string_view Ext);

// Every "/" and "\" replaced by Slash.
std::string ReplaceSlashes(std::string_view Text, char Slash);

// Every line trimmed and followed by one blank, the whole trimmed.
std::string TextToOneLine(std::string_view Text);

// Text helpers that the lookups share.
std::string ExtractBetweenChars(std::string_view Text, char Open, char Close);
std::string TrimText(std::string_view Text);
