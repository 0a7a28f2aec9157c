// The encoding of a text file as the program keeps it: documents hold 8-bit text in
// their code page, while Linux keeps most text files in UTF-8. A file that is valid UTF-8
// and holds a character above U+007F, or that starts with the UTF-8 byte-order mark, is
// decoded into the code page on reading and encoded back on saving; any other file (a
// Windows-1251 or KOI8-R file, pure ASCII, invalid UTF-8) is its bytes as they are, so
// what the program read before it still reads the same.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klv::platform {

// Stored by number (working sets, auto-save copies): the values never change.
enum class TTextFileEncoding : uint8_t {
  Bytes = 0,    // the bytes as they are
  Utf8 = 1,     // UTF-8 without a byte-order mark
  Utf8Bom = 2,  // UTF-8 starting with the byte-order mark
};

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// How Bytes (a whole file) is to be read.
TTextFileEncoding DetectTextFileEncoding(std::string_view Bytes);

struct TDecodedTextFile {
  TTextFileEncoding Encoding = TTextFileEncoding::Bytes;
  std::string Text;  // in the code page (the mark dropped); '?' where a character does not fit
  size_t Unfit = 0;  // characters the code page cannot hold
  // 1-based line (counted by LF, or CR alone) of the first such character; 0 when none.
  int64_t FirstUnfitLine = 0;
};
// Reads a whole file: detection, then decoding where it is UTF-8.
TDecodedTextFile DecodeTextFile(std::string_view Bytes, unsigned CodePage);
// What a file of that encoding holds for Text (in the code page). Never fails and never
// replaces anything: every byte of a single-byte code page has a character.
std::string EncodeTextFile(std::string_view Text, TTextFileEncoding Encoding, unsigned CodePage);
// The same for one piece of a file written piece by piece (no mark: the writer puts it
// first).
std::string EncodeTextPiece(std::string_view Text, TTextFileEncoding Encoding, unsigned CodePage);

// A text the program writes for people to read (a saved list of results): each line (in
// Windows-1251) ended by LF, as Linux ends lines, in the encoding Encoding names (the
// locale's, LocaleTextFileEncoding()).
std::string TextForPeople(const std::vector<std::string>& Lines, TTextFileEncoding Encoding);

// The encoding new documents are saved in: UTF-8 where the user's locale is (LC_ALL,
// LC_CTYPE, LANG, as the C library reads them), the bytes as they are in an 8-bit one.
TTextFileEncoding LocaleTextFileEncoding();
// The same from a locale's character set name ("UTF-8", "utf8", "KOI8-R" ...).
TTextFileEncoding TextFileEncodingForCharset(std::string_view Charset);

// The name the status bar shows: "UTF-8", "UTF-8 BOM", or the code page's ("Windows-1251").
std::string TextFileEncodingName(TTextFileEncoding Encoding, unsigned CodePage);
// A stored number back; nullopt for a value no version wrote.
std::optional<TTextFileEncoding> TextFileEncodingFromNumber(int64_t Value);

}  // namespace klv::platform
