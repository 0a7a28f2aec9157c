// Code page conversions and Windows-1251 character services in C++ form.
//
// The program's own 8-bit texts are Windows-1251. Every code page here is a full
// 256-entry table: a byte the code page leaves undefined (0x98 in Windows-1251) maps to
// the C1 control with the same number (U+0098) and back, so any byte string survives a
// round trip through UTF-16 or UTF-8 unchanged.
//
// The Win32 forms (MultiByteToWideChar, CharUpperBuff, GetStringTypeEx ...) are in
// platform/win32_kernel.h and are built on these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace klv::platform {

// Code page numbers as Windows numbers them.
constexpr unsigned kCodePageOem866 = 866;
constexpr unsigned kCodePage1251 = 1251;
constexpr unsigned kCodePage1252 = 1252;
constexpr unsigned kCodePageMacCyrillic = 10007;
constexpr unsigned kCodePageKoi8R = 20866;
constexpr unsigned kCodePageIso8859_5 = 28595;
constexpr unsigned kCodePageUtf8 = 65001;

// True for the code pages above (single-byte tables and UTF-8).
bool IsSupportedCodePage(unsigned CodePage);
// The UTF-16 unit for a byte of a single-byte code page; nullptr table for UTF-8 or an
// unknown code page.
const char16_t* CodePageTable(unsigned CodePage);

// --- Windows-1251 <-> UTF-8 / UTF-16 ---------------------------------------
// Never fails: every byte has a character.
std::string Cp1251ToUtf8(std::string_view Bytes);
std::u16string Cp1251ToUtf16(std::string_view Bytes);
// nullopt when the text is not well-formed UTF-8 / UTF-16 or holds a character that
// Windows-1251 cannot hold; callers refuse such input rather than mangle it.
std::optional<std::string> Utf8ToCp1251(std::string_view Utf8);
std::optional<std::string> Utf16ToCp1251(std::u16string_view Text);
// Never fails: '?' for each character Windows-1251 cannot hold (a surrogate pair is one
// character), as a UTF-16 window's text looks to an 8-bit reader.
std::string Utf16ToCp1251Lossy(std::u16string_view Text);

// --- Any supported code page ------------------------------------------------
// nullopt for an unknown code page, or (UTF-8 only) malformed input.
std::optional<std::u16string> ToUtf16(unsigned CodePage, std::string_view Bytes);
// nullopt for an unknown code page or a character the code page cannot hold (for UTF-8:
// an unpaired surrogate).
std::optional<std::string> FromUtf16(unsigned CodePage, std::u16string_view Text);

// --- One UTF-8 character -------------------------------------------------------
// The one decoder every UTF-8 reader here uses. Strict: overlong forms, surrogates,
// values above U+10FFFF and cut sequences are malformed.
// The character of Bytes at I (I < Bytes.size()), I moved past it; or -1 for a malformed
// sequence, I then moved past the longest start of it that could have begun a character
// (at least one byte): a following character is never swallowed, and each malformed
// piece counts once.
int32_t DecodeUtf8(std::string_view Bytes, size_t& I);
// The same for a file name: a byte that does not decode is taken alone and gives
// U+DC00 + the byte (U+DC80..U+DCFF), so that the name can go back to its bytes.
char32_t DecodeFileNameChar(std::string_view Bytes, size_t& I);
// The UTF-8 of one code point (at most U+10FFFF), appended to Out.
void AppendUtf8(std::string& Out, char32_t C);

// --- UTF-8 <-> a single-byte code page, counting what does not fit -------------
// True when Bytes is well-formed UTF-8 (as strict as Utf8ToUtf16); NonAscii, when given,
// tells whether it holds a character above U+007F.
bool IsWellFormedUtf8(std::string_view Bytes, bool* NonAscii = nullptr);
struct TCodePageFit {
  std::string Text;                       // in the code page, Replacement where a character does not fit
  size_t Unfit = 0;                       // characters (and malformed sequences) that did not fit
  size_t FirstUnfit = std::string::npos;  // offset in Text of the first of them
};
// Never fails for a single-byte code page; a code page that is not one gives the bytes
// unchanged with every non-ASCII byte counted as unfit.
TCodePageFit Utf8ToCodePageCounted(unsigned CodePage, std::string_view Utf8, char Replacement = '?');
// The same from UTF-16: a surrogate pair is one character, an unpaired surrogate unfit.
TCodePageFit Utf16ToCodePageCounted(unsigned CodePage, std::u16string_view Text, char Replacement = '?');
// The UTF-8 of a single-byte code page's text: every byte has a character, so this never
// loses anything (an unknown code page gives the bytes unchanged).
std::string CodePageToUtf8(unsigned CodePage, std::string_view Bytes);

// --- UTF-8 <-> UTF-16 -------------------------------------------------------
// Strict: overlong forms, surrogates encoded in UTF-8, values above U+10FFFF and
// truncated sequences are malformed (nullopt).
std::optional<std::u16string> Utf8ToUtf16(std::string_view Utf8);
// nullopt on an unpaired surrogate.
std::optional<std::string> Utf16ToUtf8(std::u16string_view Text);

// --- File names: bytes <-> UTF-16 without loss ----------------------------------
// Linux file names are bytes, mostly UTF-8. A byte that does not decode becomes one of
// U+DC80..U+DCFF (U+DC00 + the byte) and such a code unit goes back to its byte, so every
// name survives the trip; another lone surrogate becomes '?'.
std::u16string FileNameToWide(std::string_view Bytes);
// The same into Out, which has room for Bytes.size() units (a name never takes more units
// than bytes); the count written. For callers that place names in buffers of their own.
size_t FileNameToWideInto(std::string_view Bytes, char16_t* Out);
std::string WideToFileName(std::u16string_view Text);

// --- File names: native bytes <-> Windows-1251 without loss ---------------------
// A name's characters that Windows-1251 holds become its bytes. Every other byte of the
// name (a character Windows-1251 lacks, a byte that is not UTF-8, and U+0098 itself)
// becomes kNameEscape followed by the byte in two upper-case hex digits: 0x98 is the one
// byte Windows-1251 leaves unassigned, so no other name holds it, and the way back
// restores the exact bytes. "日本_index.php" is "\x98E6\x9897\x98A5\x98E6\x9C\xAC_index.php"
// written out, shown as "??_index.php".
constexpr char kNameEscape = '\x98';
std::string FileNameTo1251(std::string_view Native);
// Back to the native bytes; a 0x98 not followed by two hex digits is U+0098 as before.
std::string FileNameFrom1251(std::string_view Name1251);
// The name as a person reads it: each character written as escapes is one '?'.
std::string FileNameShown(std::string_view Name1251);

// --- Windows-1251 case and character classes --------------------------------
// Single bytes. Case pairs: A-Z/a-z, А-Я/а-я, Ё/ё and the other Cyrillic letters of the
// code page (Ђ/ђ, Ѓ/ѓ, Љ/љ, Њ/њ, Ќ/ќ, Ћ/ћ, Џ/џ, Ў/ў, Ј/ј, Ґ/ґ, Є/є, Ї/ї, І/і, Ѕ/ѕ);
// every other byte is its own upper and lower case.
unsigned char Cp1251Upper(unsigned char C);
unsigned char Cp1251Lower(unsigned char C);
bool Cp1251IsAlpha(unsigned char C);  // Latin and Cyrillic letters (and µ)
bool Cp1251IsUpper(unsigned char C);
bool Cp1251IsLower(unsigned char C);
// Case-folded comparison of Windows-1251 bytes: equality only (no collation).
bool Cp1251SameText(std::string_view A, std::string_view B);
// Windows-1251 text folded to upper case.
std::string Cp1251UpperCase(std::string_view S);
std::string Cp1251LowerCase(std::string_view S);
// A Windows-1251 byte after the round trip through the OEM code page (866) that edit
// controls with ES_OEMCONVERT make of typed text: a character 866 lacks comes back '?'.
unsigned char Cp1251ThroughOem(unsigned char C);

// --- UTF-16 case and classes (Latin, Latin-1, Latin Extended-A, Cyrillic, Greek µ) ---
char16_t WideUpper(char16_t C);
char16_t WideLower(char16_t C);
// CT_CTYPE1 and CT_CTYPE3 bits of one UTF-16 unit (values as GetStringTypeEx gives).
uint16_t WideCharType1(char16_t C);
uint16_t WideCharType3(char16_t C);

}  // namespace klv::platform

// Turns a UTF-8 literal written in source into its Windows-1251 bytes: the one way
// Russian texts of the program and of tests are written (never hand-encoded). A
// character Windows-1251 cannot hold (or malformed UTF-8) becomes '?' so that a typo in
// a literal shows up on screen instead of aborting; the tests pin down every literal
// they use.
std::string Cp1251(const char* Utf8);
std::string Cp1251(std::string_view Utf8);
