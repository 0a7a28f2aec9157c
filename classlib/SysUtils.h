// Text, number, path and file helpers of the class library.
//
// Texts are 8-bit strings (std::string holding bytes, Windows-1251 for the program's
// own texts). File names handed to the file helpers (and to the file streams) are
// Windows-1251 as well, with '\' or '/' as separators; they are converted to the native
// UTF-8 names at the boundary, and a native name that Windows-1251 cannot hold is
// reported (EConvertError), never mangled.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "classlib/Set.h"
#include "platform/CodePages.h"

// ---------------------------------------------------------------------------
// Source literals

// Cp1251(), which turns a UTF-8 literal written in source into its Windows-1251 bytes,
// is the platform's (platform/CodePages.h), so platform code and tests use it too.

namespace klv::classlib {
// Windows-1251 bytes -> UTF-8. Every byte converts: 0x98, the one byte without a
// character, stands for U+0098, so any byte string survives a round trip.
std::string Cp1251ToUtf8(std::string_view Text);
// UTF-8 -> Windows-1251. Returns false when the text is not UTF-8 or holds a character
// that Windows-1251 cannot hold.
bool Utf8ToCp1251(std::string_view Utf8, std::string& Out);
// A Windows-1251 file name as the native UTF-8 name, '\' read as a separator ('/').
std::string NativePath(std::string_view Name);
// File name conversions that raise EConvertError naming the offending name.
std::string NativeFileName(const std::string& Name);  // NativePath of a usable name
std::string FromNativeFileName(
    const std::string& Native);  // native -> Windows-1251, escaped where it lacks a character
}  // namespace klv::classlib

// ---------------------------------------------------------------------------
// Numbers

// Any integer type (signed or unsigned, 8 to 64 bits), so no caller needs a cast.
template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
std::string IntToStr(T Value) {
  return std::to_string(Value);
}
// Accepts optional blanks before, an optional sign, then decimal digits, or '$', '0x'
// or '0X' followed by hexadecimal digits; nothing may follow. Raises EConvertError
// "'%s' is not a valid integer value" on anything else or on overflow.
int32_t StrToInt(const std::string& S);
int64_t StrToInt64(const std::string& S);
int32_t StrToIntDef(const std::string& S, int32_t Default);
bool TryStrToInt(const std::string& S, int32_t& Value);
bool TryStrToInt64(const std::string& S, int64_t& Value);
// Upper-case hexadecimal, at least Digits digits (a negative value shows its
// two's-complement bits).
std::string IntToHex(int64_t Value, int32_t Digits);

// ---------------------------------------------------------------------------
// Strings

std::string Trim(const std::string& S);  // removes bytes <= ' ' at both ends
std::string TrimLeft(const std::string& S);
std::string TrimRight(const std::string& S);
std::string UpperCase(const std::string& S);  // ASCII letters only
std::string LowerCase(const std::string& S);
int32_t CompareStr(const std::string& S1, const std::string& S2);   // byte order
int32_t CompareText(const std::string& S1, const std::string& S2);  // ASCII case folded
bool SameText(const std::string& S1, const std::string& S2);

// Windows-1251 aware forms (the platform's case tables and collation): the Cyrillic
// letters (Ё/ё and the other letters of the code page too) change case, and comparison
// sorts by the alphabet: symbols first, then digits, then Latin letters, then Cyrillic
// letters in Russian alphabetical order. Ё sorts with Е: "ёж" and "еж" differ only at
// the accent level (Е first), so "ёа" < "еб". Case decides last (lower case first), and
// not at all in the ...Text forms. Results are -1, 0 or 1.
std::string AnsiUpperCase(const std::string& S);
std::string AnsiLowerCase(const std::string& S);
int32_t AnsiCompareStr(const std::string& S1, const std::string& S2);
// The first eight letter weights of S as one number, for sorting many texts: where the
// numbers of two texts differ, they order the texts as AnsiCompareStr and AnsiCompareText
// do (equal numbers decide nothing). False for a text the platform compares itself.
bool AnsiSortPrefix(const std::string& S, uint64_t& Prefix);
int32_t AnsiCompareText(const std::string& S1, const std::string& S2);
bool AnsiSameText(const std::string& S1, const std::string& S2);
// A key that two texts share exactly when AnsiSameText holds for them (their letter and
// accent weights), for finding texts by hashing. False for a text the platform compares
// itself; such a text must be compared with AnsiSameText.
bool AnsiSameTextKey(const std::string& S, std::string& Key);
bool AnsiSameStr(const std::string& S1, const std::string& S2);
char AnsiUpperChar(char C);
char AnsiLowerChar(char C);

// 1-based positions, as the class library counts them; 0 means not found.
int32_t Pos(const std::string& Sub, const std::string& S);
// Index below 1 counts as 1; Count is clamped to the end; an empty result when Index is
// past the end or Count <= 0.
std::string Copy(const std::string& S, int32_t Index, int32_t Count);
void Delete(std::string& S, int32_t Index, int32_t Count);
// Index below 1 inserts at the front, past the end appends.
void Insert(const std::string& Source, std::string& S, int32_t Index);

enum TReplaceFlag { rfReplaceAll, rfIgnoreCase };
using TReplaceFlags = TSet<TReplaceFlag>;
// An empty OldPattern replaces nothing. rfIgnoreCase folds Windows-1251 case.
std::string StringReplace(const std::string& S, const std::string& OldPattern, const std::string& NewPattern,
                          TReplaceFlags Flags);

std::string QuotedStr(const std::string& S);  // 'It''s'
std::string AnsiQuotedStr(const std::string& S, char Quote);
// Reads a quoted text from the start of Src (which must begin with Quote), undoubling
// inner quotes; Src is advanced past the closing quote (or to the end when unclosed).
// Returns the empty string and leaves Src alone when Src does not start with Quote.
std::string AnsiExtractQuotedStr(std::string_view& Src, char Quote);
std::string AnsiDequotedStr(const std::string& S, char Quote);
std::string StringOfChar(char C, int32_t Count);
// 1-based index of the last byte of S that is one of Delimiters, 0 when none.
int32_t LastDelimiter(const std::string& Delimiters, const std::string& S);
bool IsDelimiter(const std::string& Delimiters, const std::string& S, int32_t Index);

// ---------------------------------------------------------------------------
// Paths. The separator written is PathDelim; both '\' and '/' are read as separators.

constexpr char PathDelim = '/';
constexpr char DriveDelim = '\0';
constexpr char PathSep = ':';
bool IsPathDelimiter(const std::string& S, int32_t Index);
std::string IncludeTrailingPathDelimiter(const std::string& S);
std::string ExcludeTrailingPathDelimiter(const std::string& S);
std::string ExtractFilePath(const std::string& FileName);  // with the trailing separator
std::string ExtractFileDir(const std::string& FileName);   // without it (except the root)
std::string ExtractFileName(const std::string& FileName);
std::string ExtractFileExt(const std::string& FileName);  // with the dot, "" when none
std::string ChangeFileExt(const std::string& FileName, const std::string& Extension);
// Absolute, '\' turned into '/', "." and ".." resolved (without touching the disk).
std::string ExpandFileName(const std::string& FileName);

// ---------------------------------------------------------------------------
// Files and folders (names in Windows-1251)

bool FileExists(const std::string& FileName);  // an existing non-directory
bool DirectoryExists(const std::string& Name);
bool CreateDir(const std::string& Dir);
bool ForceDirectories(const std::string& Dir);  // creates the missing parents too
bool RemoveDir(const std::string& Dir);
bool DeleteFile(const std::string& FileName);
bool RenameFile(const std::string& OldName, const std::string& NewName);
std::string GetCurrentDir();  // EConvertError when Windows-1251 cannot name it
bool SetCurrentDir(const std::string& Dir);

// TDateTime: days since 1899-12-30, the fraction is the time of day.
using TDateTime = double;
TDateTime EncodeDate(uint16_t Year, uint16_t Month, uint16_t Day);  // EConvertError when invalid
TDateTime EncodeTime(uint16_t Hour, uint16_t Min, uint16_t Sec, uint16_t MSec);
bool TryEncodeDate(uint16_t Year, uint16_t Month, uint16_t Day, TDateTime& Date);
void DecodeDate(TDateTime Date, uint16_t& Year, uint16_t& Month, uint16_t& Day);
void DecodeTime(TDateTime Time, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec);
TDateTime Now();    // local time
TDateTime Today();  // Now() without the time of day
// A test fixes the clock: until ClearTestNow, Now() answers Value (and Today() its day).
void SetTestNow(TDateTime Value);
void ClearTestNow();
// A file's modification time as a packed DOS date-time in local time, -1 when the file
// does not exist.
int32_t FileAge(const std::string& FileName);
bool FileAge(const std::string& FileName, TDateTime& FileDateTime);
TDateTime FileDateToDateTime(int32_t FileDate);
int32_t DateTimeToFileDate(TDateTime DateTime);

// File attributes with the class library's bits. faHidden means the name starts with a
// dot; faReadOnly means nobody may write; faArchive is reported for every plain file.
constexpr int32_t faReadOnly = 0x01;
constexpr int32_t faHidden = 0x02;
constexpr int32_t faSysFile = 0x04;
constexpr int32_t faVolumeID = 0x08;
constexpr int32_t faDirectory = 0x10;
constexpr int32_t faArchive = 0x20;
constexpr int32_t faAnyFile = 0x3F;
int32_t FileGetAttr(const std::string& FileName);  // -1 when missing
// Only faReadOnly changes anything (it clears or restores the write permissions);
// returns 0 or the Win32 error code.
int32_t FileSetAttr(const std::string& FileName, int32_t Attr);
