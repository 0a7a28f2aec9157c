/*
 * Checks how file bytes turn into the program's Windows-1251 text and back, and how 8-bit file
 * names stand for arbitrary native ones. The file tests decode bytes into text, a detected
 * encoding and a count of what did not fit, then encode with that same encoding and compare. Later
 * tests cover single pieces, lists of lines, charset names and the counting converters below the
 * decoder. The expected values mix UTF-8 source literals with raw byte escapes, so the source has
 * to stay UTF-8 for them to hold.
 */
#include "platform/TextFileEncoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CodePages.h"

using namespace klv::platform;

namespace {

// One row: a file's bytes, what the document holds after reading it, and how it is
// written back. Every row must come back byte for byte.
struct TFileCase {
  const char* Name;
  std::string Bytes;
  TTextFileEncoding Encoding;
  // For Bytes rows this equals the file's bytes unchanged, whatever code page they are really in.
  std::string Text;  // the document's Windows-1251 text
  // Counts characters, not bytes: each becomes one '?', so the two CJK characters of six UTF-8
  // bytes give 2.
  size_t Unfit;
  int64_t FirstUnfitLine;
};

// The rows pin down detection over the whole file. Pure ASCII without a mark counts as Bytes, and
// a single malformed sequence anywhere makes the whole file Bytes, even after valid UTF-8 or a
// mark; the mark then stays in the text. A mark before valid content is removed from the text and
// remembered only in the encoding.
std::vector<TFileCase> FileCases() {
  const std::string Privet = Cp1251("Привет, мир");
  return {
      {"EmptyFile", "", TTextFileEncoding::Bytes, "", 0, 0},
      {"AsciiOnly", "<?php echo 1; ?>\r\n", TTextFileEncoding::Bytes, "<?php echo 1; ?>\r\n", 0, 0},
      {"Utf8RussianLF", "<?php echo \"Привет, мир\"; ?>\n", TTextFileEncoding::Utf8,
       "<?php echo \"" + Privet + "\"; ?>\n", 0, 0},
      {"Utf8RussianCRLF", "a\r\nЖук\r\n", TTextFileEncoding::Utf8, "a\r\n" + Cp1251("Жук") + "\r\n", 0, 0},
      {"Utf8WithMark", "\xEF\xBB\xBF$lang['x'] = 'Анализ';\n", TTextFileEncoding::Utf8Bom,
       "$lang['x'] = '" + Cp1251("Анализ") + "';\n", 0, 0},
      {"MarkOnlyAscii", "\xEF\xBB\xBFplain", TTextFileEncoding::Utf8Bom, "plain", 0, 0},
      {"MarkAlone", "\xEF\xBB\xBF", TTextFileEncoding::Utf8Bom, "", 0, 0},
      {"Utf8Punctuation", "phpMyAdmin’s — «x» №5 €", TTextFileEncoding::Utf8,
       "phpMyAdmin\x92s \x97 \xABx\xBB \xB9"
       "5 \x88",
       0, 0},
      // The undefined 0x98 of Windows-1251 is U+0098 both ways.
      {"Utf8C1Control", "\xC2\x98\xD0\x96", TTextFileEncoding::Utf8, "\x98\xC6", 0, 0},
      {"Utf8CjkOnThirdLine", "one\r\nдва\r\n日本 ok\n", TTextFileEncoding::Utf8,
       "one\r\n" + Cp1251("два") + "\r\n?? ok\n", 2, 3},
      {"Utf8EmojiAfterLoneCR", "a\rb\r😀", TTextFileEncoding::Utf8, "a\rb\r?", 1, 3},
      {"Windows1251", "\xCF\xF0\xE8\xE2\xE5\xF2\r\n", TTextFileEncoding::Bytes, "\xCF\xF0\xE8\xE2\xE5\xF2\r\n", 0, 0},
      // KOI8-R "Привет": not UTF-8, kept as bytes for the code-page commands.
      {"Koi8R", "\xF0\xD2\xC9\xD7\xC5\xD4\n", TTextFileEncoding::Bytes, "\xF0\xD2\xC9\xD7\xC5\xD4\n", 0, 0},
      {"TruncatedSequence", "ok \xD0", TTextFileEncoding::Bytes, "ok \xD0", 0, 0},
      {"OverlongSlash", "\xC0\xAF", TTextFileEncoding::Bytes, "\xC0\xAF", 0, 0},
      {"EncodedSurrogate", "\xED\xA0\x80", TTextFileEncoding::Bytes, "\xED\xA0\x80", 0, 0},
      {"MarkThenInvalid", "\xEF\xBB\xBF\xCF\xF0", TTextFileEncoding::Bytes, "\xEF\xBB\xBF\xCF\xF0", 0, 0},
      {"ValidUtf8LaterInvalid", "Жук\n\xC6\xF3\xEA", TTextFileEncoding::Bytes, "Жук\n\xC6\xF3\xEA", 0, 0},
  };
}

TEST(TextFileEncoding, FilesDecodeAndComeBackByteForByte) {
  for (const TFileCase& C : FileCases()) {
    SCOPED_TRACE(C.Name);
    const TDecodedTextFile D = DecodeTextFile(C.Bytes, kCodePage1251);
    EXPECT_EQ(D.Encoding, C.Encoding);
    EXPECT_EQ(D.Text, C.Text);
    EXPECT_EQ(D.Unfit, C.Unfit);
    EXPECT_EQ(D.FirstUnfitLine, C.FirstUnfitLine);
    // Rows with unfit characters are left out: their text holds '?' in place of the original, so
    // encoding cannot restore the bytes.
    if (C.Unfit == 0) EXPECT_EQ(EncodeTextFile(D.Text, D.Encoding, kCodePage1251), C.Bytes);
  }
}

// The fault that was seen: "Жук" typed at the end of a UTF-8 file became Windows-1251
// bytes after UTF-8 text.
TEST(TextFileEncoding, TextTypedIntoAUtf8FileIsWrittenAsUtf8) {
  const std::string File = "<?php echo \"Привет, мир\"; ?>\n";
  // The Cyrillic already in the file is what makes it Utf8. An ASCII-only file would be detected
  // as Bytes, and the appended word would stay single bytes.
  TDecodedTextFile D = DecodeTextFile(File, kCodePage1251);
  D.Text += Cp1251("Жук");
  EXPECT_EQ(EncodeTextFile(D.Text, D.Encoding, kCodePage1251), File + "Жук");
}

TEST(TextFileEncoding, EveryByteOfTheCodePageSurvivesUtf8) {
  std::string All;
  // Starts at 1, so the zero byte is not covered; 0x98, which Windows-1251 leaves undefined, is.
  for (int B = 1; B < 256; ++B) All.push_back(static_cast<char>(B));
  const std::string Utf8 = EncodeTextFile(All, TTextFileEncoding::Utf8Bom, kCodePage1251);
  const TDecodedTextFile D = DecodeTextFile(Utf8, kCodePage1251);
  EXPECT_EQ(D.Encoding, TTextFileEncoding::Utf8Bom);
  EXPECT_EQ(D.Unfit, 0u);
  EXPECT_EQ(D.Text, All);
}

TEST(TextFileEncoding, PiecesCarryNoMarkAndBytesStayBytes) {
  EXPECT_EQ(EncodeTextPiece(Cp1251("Ж"), TTextFileEncoding::Utf8Bom, kCodePage1251), "Ж");
  EXPECT_EQ(EncodeTextPiece("\xC6", TTextFileEncoding::Bytes, kCodePage1251), "\xC6");
  // Only whole-file encoding adds the mark, and it does so even for empty text, which matches the
  // MarkAlone row read back.
  EXPECT_EQ(EncodeTextFile("", TTextFileEncoding::Utf8Bom, kCodePage1251), std::string(kUtf8Bom));
}

// A saved list of results: LF after every line, the locale's encoding, no mark.
TEST(TextFileEncoding, TextForPeopleEndsLinesWithLfInTheLocalesEncoding) {
  const std::vector<std::string> Lines = {Cp1251("/srv/a.php(3): письмо"), "", "b"};
  struct {
    const char* Name;
    TTextFileEncoding Encoding;
    std::string Expected;
  } const Cases[] = {
      {"UTF-8 locale", TTextFileEncoding::Utf8, "/srv/a.php(3): письмо\n\nb\n"},
      {"UTF-8 with a mark asked: none in a list", TTextFileEncoding::Utf8Bom, "/srv/a.php(3): письмо\n\nb\n"},
      {"8-bit locale: the bytes as they are", TTextFileEncoding::Bytes, Cp1251("/srv/a.php(3): письмо\n\nb\n")},
  };
  // The empty second line still yields its own LF, hence the two in a row.
  for (const auto& C : Cases) EXPECT_EQ(TextForPeople(Lines, C.Encoding), C.Expected) << C.Name;
  EXPECT_EQ(TextForPeople({}, TTextFileEncoding::Utf8), "");
}

TEST(TextFileEncoding, LocaleCharsetNames) {
  // The UTF-8 name is accepted in either case and with or without the hyphen; other names, the
  // empty one included, fall back to Bytes.
  struct {
    const char* Charset;
    TTextFileEncoding Expected;
  } const Cases[] = {{"UTF-8", TTextFileEncoding::Utf8},           {"utf8", TTextFileEncoding::Utf8},
                     {"KOI8-R", TTextFileEncoding::Bytes},         {"CP1251", TTextFileEncoding::Bytes},
                     {"ANSI_X3.4-1968", TTextFileEncoding::Bytes}, {"", TTextFileEncoding::Bytes}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Charset);
    EXPECT_EQ(TextFileEncodingForCharset(C.Charset), C.Expected);
  }
}

TEST(TextFileEncoding, StoredNumbersAndNames) {
  EXPECT_EQ(TextFileEncodingFromNumber(0), TTextFileEncoding::Bytes);
  EXPECT_EQ(TextFileEncodingFromNumber(2), TTextFileEncoding::Utf8Bom);
  // 3 is the first number past the last encoding; numbers out of range give no value instead of a
  // default.
  EXPECT_EQ(TextFileEncodingFromNumber(3), std::nullopt);
  EXPECT_EQ(TextFileEncodingFromNumber(-1), std::nullopt);
  EXPECT_EQ(TextFileEncodingName(TTextFileEncoding::Bytes, kCodePage1251), "Windows-1251");
  EXPECT_EQ(TextFileEncodingName(TTextFileEncoding::Utf8Bom, kCodePage1251), "UTF-8 BOM");
}

TEST(CodePageFit, CountsWhatDoesNotFitAndWhereTheFirstIs) {
  const TCodePageFit F = Utf8ToCodePageCounted(kCodePage1251, "ab日本語 → ✓");
  // Three CJK characters, the arrow and the check mark make 5; the first stands after "ab", at
  // offset 2.
  EXPECT_EQ(F.Unfit, 5u);
  EXPECT_EQ(F.FirstUnfit, 2u);
  EXPECT_EQ(F.Text, "ab??? ? ?");
  const TCodePageFit Wide = Utf16ToCodePageCounted(kCodePage1251, u"\u0416 \U0001F600 \xD800x");
  EXPECT_EQ(Wide.Text, Cp1251("Ж ? ?x")) << "a pair is one character, a lone surrogate another";
  EXPECT_EQ(Wide.Unfit, 2u);
  // Offset 2 counts Ж as one unit; its two UTF-8 bytes would have made it 3.
  EXPECT_EQ(Wide.FirstUnfit, 2u);
  const TCodePageFit Bad = Utf8ToCodePageCounted(kCodePage1251, "x\xFFy", '_');
  EXPECT_EQ(Bad.Unfit, 1u);
  EXPECT_EQ(Bad.Text, "x_y");
  // Starts as true so that the false expected below proves the call writes the flag.
  bool NonAscii = true;
  EXPECT_TRUE(IsWellFormedUtf8("plain ascii text longer than eight", &NonAscii));
  EXPECT_FALSE(NonAscii);
  EXPECT_TRUE(IsWellFormedUtf8("0123456789Ж", &NonAscii));
  EXPECT_TRUE(NonAscii);
  // 0xF5 would start a code point above U+10FFFF, so it is malformed; eight ASCII bytes come
  // before it.
  EXPECT_FALSE(IsWellFormedUtf8("01234567\xF5\x80\x80\x80"));
}

// Native names through the program's 8-bit names and back, byte for byte, with what a
// person is shown.
TEST(FileNames, EveryNativeNameSurvivesWindows1251) {
  // A byte sequence with no Windows-1251 form is written as 0x98 plus two upper-case hex digits
  // per native byte, so 日 (E6 97 A5) takes nine bytes. Literals are split after \x98 because a hex
  // escape would swallow the digits that follow.
  struct {
    const char* Name;
    std::string Native, Name1251, Shown;
  } const Cases[] = {
      {"Ascii", "proj/index.php", "proj/index.php", "proj/index.php"},
      {"Cyrillic", "Ёлка.txt", "\xA8\xEB\xEA\xE0.txt", "\xA8\xEB\xEA\xE0.txt"},
      {"Cjk", "日本_index.php",
       "\x98"
       "E6\x98"
       "97\x98"
       "A5\x98"
       "E6\x98"
       "9C\x98"
       "AC_index.php",
       "??_index.php"},
      {"NotUtf8", "a\xFF.txt",
       "a\x98"
       "FF.txt",
       "a?.txt"},
      // U+0098 itself would read as an escape: escaped too.
      {"C1Control",
       "\xC2\x98"
       "E6",
       "\x98"
       "C2\x98"
       "98E6",
       "?E6"},
      {"Emoji", "😀",
       "\x98"
       "F0\x98"
       "9F\x98"
       "98\x98"
       "80",
       "?"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(FileNameTo1251(C.Native), C.Name1251);
    EXPECT_EQ(FileNameFrom1251(C.Name1251), C.Native);
    // The shown name has one '?' per character, not per escaped byte: the emoji's four escapes
    // become a single '?'. It cannot be turned back into the native name.
    EXPECT_EQ(FileNameShown(C.Name1251), C.Shown);
  }
  // A 0x98 the program wrote itself, without hex digits after it, is still U+0098.
  EXPECT_EQ(FileNameFrom1251("x\x98y"), "x\xC2\x98y");
  EXPECT_EQ(FileNameFrom1251("x\x98"
                             "e6"),
            "x\xC2\x98"
            "e6")
      << "lower-case digits are no escape";
}

}  // namespace
