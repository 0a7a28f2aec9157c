/*
 * Checks the code page tables, the strict UTF-8 decoder, the file-name conversions and the Win32
 * calls built on them. Many tests walk a table of cases and compare both directions of a
 * conversion, so that a loss on either way shows. Others feed text that is malformed or does not
 * fit and check whether it is refused or replaced, as each function promises. The Win32 tests also
 * read the last error, so GetLastError must come right after the call it is about, before another
 * call can change it.
 */
#include "platform/CodePages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32_kernel.h"

using namespace klv::platform;

namespace {

// The one helper for Russian source literals (the expected bytes here are the test's
// point, so they stay spelled out).
TEST(Cp1251Test, ConvertsRussianLiteralsAndMarksWhatDoesNotFit) {
  // The capitals start at 0xC0 in alphabetical order, so Д, the fifth letter, is 0xC4; the small
  // letters start at 0xE0.
  EXPECT_EQ(Cp1251("Документ"), std::string("\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2"));
  EXPECT_EQ(Cp1251("Ёё №"), std::string("\xA8\xB8 \xB9"));
  EXPECT_EQ(Cp1251("a\xE2\x82\xAC"), std::string("a\x88"));  // euro sign
  // The three bytes E4 B8 AD are one character, U+4E2D, and so give one '?', not three.
  EXPECT_EQ(Cp1251("x\xE4\xB8\xADy"), "x?y");                // CJK: not in the code page
  EXPECT_EQ(Cp1251(""), "");
}

std::string AllBytes() {
  std::string S;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end. The string begins with a NUL byte, so it must be passed with its length, not as a C
  // string.
  for (int B = 0; B < 256; ++B) S.push_back(static_cast<char>(B));
  return S;
}

// Only the single-byte code pages: UTF-8 cannot take part, since a byte from 0x80 up is not a
// character there by itself.
const unsigned kCodePages[] = {kCodePage1251,  kCodePage1252,      kCodePageOem866,
                               kCodePageKoi8R, kCodePageIso8859_5, kCodePageMacCyrillic};

TEST(CodePages, EveryByteOfEveryCodePageRoundTripsThroughUtf16AndUtf8) {
  const std::string Bytes = AllBytes();
  for (unsigned Cp : kCodePages) {
    SCOPED_TRACE(Cp);
    auto Wide = ToUtf16(Cp, Bytes);
    ASSERT_TRUE(Wide);
    // One UTF-16 unit for each byte, including those the code page leaves undefined.
    ASSERT_EQ(Wide->size(), 256u);
    // No two bytes share a character, or the way back could not be exact.
    std::vector<char16_t> Sorted(Wide->begin(), Wide->end());
    std::sort(Sorted.begin(), Sorted.end());
    // After sorting, equal characters would be neighbours, so finding no equal pair means that all
    // 256 differ.
    EXPECT_EQ(std::adjacent_find(Sorted.begin(), Sorted.end()), Sorted.end());
    EXPECT_EQ(FromUtf16(Cp, *Wide), Bytes);
    auto Utf8 = Utf16ToUtf8(*Wide);
    ASSERT_TRUE(Utf8);
    auto Back = Utf8ToUtf16(*Utf8);
    ASSERT_TRUE(Back);
    EXPECT_EQ(FromUtf16(Cp, *Back), Bytes);
  }
  // The same trip through the functions made for Windows-1251 alone, which return their own
  // optional or plain strings.
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(Bytes)), Bytes);
  EXPECT_EQ(Utf16ToCp1251(Cp1251ToUtf16(Bytes)), Bytes);
}

struct KnownLetter {
  unsigned CodePage;
  // Unsigned, because it is used as an index into the table; a signed char would be negative from
  // 0x80 up.
  unsigned char Byte;
  char16_t Char;
};

TEST(CodePages, KnownCharactersOfEachCodePage) {
  const KnownLetter Cases[] =
      {
          {1251, 0xC0, u'А'},      {1251, 0xFF, u'я'},  {1251, 0xA8, u'Ё'},     {1251, 0xB8, u'ё'},
          {1251, 0xB9, u'№'},      {1251, 0x88, u'€'},  {1251, 0xA5, u'Ґ'},     {1251, 0xB3, u'і'},
          {1251, 0x98, u'\x0098'},  // undefined: kept as the C1 control with its number
          {1252, 0x80, u'€'},      {1252, 0xE9, u'é'},  {1252, 0x9F, u'Ÿ'},     {1252, 0x81, u'\x0081'},
          {866, 0x80, u'А'},       {866, 0xAF, u'п'},   {866, 0xE0, u'р'},      {866, 0xF0, u'Ё'},
          {866, 0xF1, u'ё'},       {866, 0xC4, u'─'},   {866, 0xFF, u'\x00A0'}, {20866, 0xC1, u'а'},
          {20866, 0xE1, u'А'},     {20866, 0xDF, u'ъ'}, {20866, 0xB3, u'Ё'},    {20866, 0xA3, u'ё'},
          {20866, 0xC0, u'ю'},     {28595, 0xB0, u'А'}, {28595, 0xEF, u'я'},    {28595, 0xA1, u'Ё'},
          {28595, 0xF1, u'ё'},     {28595, 0xF0, u'№'}, {10007, 0x80, u'А'},    {10007, 0xE0, u'а'},
          {10007, 0xDF, u'я'},     {10007, 0xDD, u'Ё'}, {10007, 0xDE, u'ё'},
      };
  // Each case is checked in the table itself and then in both directions. The letters were picked
  // where the pages differ: А is 0xC0 in 1251, 0x80 in 866, 0xE1 in 20866 and 0xB0 in 28595.
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.CodePage << " byte " << int(C.Byte));
    EXPECT_EQ(CodePageTable(C.CodePage)[C.Byte], C.Char);
    const std::string Byte(1, static_cast<char>(C.Byte));
    EXPECT_EQ(ToUtf16(C.CodePage, Byte), std::u16string(1, C.Char));
    EXPECT_EQ(FromUtf16(C.CodePage, std::u16string(1, C.Char)), Byte);
  }
}

TEST(CodePages, Utf8ConversionOfCyrillicText) {
  EXPECT_EQ(Cp1251ToUtf8("\xcf\xf0\xe8\xe2\xe5\xf2"), "Привет");
  // The expected literal is split before the 5, because a hex escape takes every hex digit that
  // follows and "\xb95" would be read as one number.
  EXPECT_EQ(Utf8ToCp1251("Ёлка №5"), std::string("\xa8\xeb\xea\xe0 \xb9"
                                                 "5"));
  // The length 3 is given because a string built from the pointer alone would stop at the NUL.
  EXPECT_EQ(Cp1251ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(CodePages, FileNamesConvertAroundEveryRunOfAscii) {
  // ASCII is taken several bytes at a time: other bytes just before, at and after such a
  // step must come out the same, and nothing is written past the room a name may take.
  struct Case {
    const char* Name;
    std::string Bytes;
    std::u16string Wide;
  };
  // Seven ASCII characters put the two bytes of ж at offsets 7 and 8, eight put them at 8 and 9,
  // so the character falls across and just after a multiple of eight. The stray byte 0xE9 is
  // expected as U+DCE9, which is 0xDC00 + 0xE9.
  const Case Cases[] = {
      {"ascii longer than a step", "report-2026-final.txt", u"report-2026-final.txt"},
      {"cyrillic after seven ascii", "abcdefg\xD0\xB6.txt", u"abcdefg\u0436.txt"},
      {"cyrillic after eight ascii", "abcdefgh\xD0\xB6", u"abcdefgh\u0436"},
      {"non-ascii first", "\xC3\xA9tude-des-noms", u"\u00E9tude-des-noms"},
      {"stray byte inside a run", "abcdef\xE9ghijklmnop", u"abcdef\xDCE9ghijklmnop"},
      {"four-byte character between runs",
       "12345678\xF0\x9F\x98\x80"
       "12345678",
       u"12345678\U0001F60012345678"},
      {"empty", "", u""},
  };
  for (const Case& C : Cases) {
    // One unit more than the name may take, filled with '#'. The last one must still be '#'
    // afterwards, which shows that no more than Bytes.size() units were written. The four-byte
    // case needs fewer: 20 bytes give 18 units, as the emoji takes two.
    std::u16string Room(C.Bytes.size() + 1, u'#');
    const size_t N = FileNameToWideInto(C.Bytes, Room.data());
    EXPECT_EQ(Room.substr(0, N), C.Wide) << C.Name;
    EXPECT_EQ(Room.back(), u'#') << C.Name;
    EXPECT_EQ(FileNameToWide(C.Bytes), C.Wide) << C.Name;
    EXPECT_EQ(WideToFileName(C.Wide), C.Bytes) << C.Name;
  }
}

TEST(CodePages, TheLossyFormMarksEachCharacterWindows1251CannotHold) {
  struct Case {
    const char* Name;
    std::u16string Text;
    std::string Want;
  } const Cases[] = {
      {"ascii and cyrillic", u"a\u0436", "a\xE6"},
      {"cjk", u"\u4E2D!", "?!"},
      {"a pair is one character", u"\U0001F600x", "?x"},
      {"a lone high surrogate", u"\xD83Dx", "?x"},
      {"euro", u"\u20AC", "\x88"},
  };
  for (const Case& C : Cases) EXPECT_EQ(Utf16ToCp1251Lossy(C.Text), C.Want) << C.Name;
}

// One character that does not fit refuses the whole text, as in "Straße", where the other letters
// would fit. The number 12345 is not a supported code page, so even plain ASCII is refused both
// ways.
TEST(CodePages, CharactersWindows1251CannotHoldAreRefused) {
  EXPECT_FALSE(Utf8ToCp1251("日本"));
  EXPECT_FALSE(Utf8ToCp1251("Straße"));            // ß is not in 1251
  EXPECT_FALSE(Utf8ToCp1251("\xF0\x9F\x98\x80"));  // outside the BMP
  EXPECT_FALSE(Utf16ToCp1251(u"\u00E9"));
  EXPECT_FALSE(FromUtf16(12345, u"a"));
  EXPECT_FALSE(ToUtf16(12345, "a"));
}

TEST(CodePages, MalformedUtf8IsRefused) {
  // None of these holds a NUL byte, so passing them as plain pointers keeps them whole.
  const char* Bad[] = {
      "\x80",              // lone continuation byte
      "\xC0\xAF",          // overlong '/'
      "\xE0\x80\xAF",      // overlong
      "\xED\xA0\x80",      // an encoded surrogate
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xE2\x82",          // cut short
      "\xFF",
  };
  for (const char* S : Bad) {
    SCOPED_TRACE(S);
    EXPECT_FALSE(Utf8ToUtf16(S));
    EXPECT_FALSE(Utf8ToCp1251(S));
  }
  // The counterpart: a correct four-byte sequence is accepted, so the refusals above are not due
  // to its length.
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), std::u16string(u"\U0001F600"));
  EXPECT_FALSE(Utf16ToUtf8(std::u16string(1, u'\xD800')));
}

// The one decoder against a reference: the expected values were made once by another
// decoder (Python's, with its "replace" and "surrogateescape" handlers), -1 standing for
// each replacement character.
TEST(CodePages, TheUtf8DecoderSplitsEachSequenceAsTheReferenceDoes) {
  struct Case {
    const char* Name;
    std::string Bytes;
    std::vector<int32_t> Chars;           // DecodeUtf8, one a step
    std::vector<char32_t> FileNameChars;  // DecodeFileNameChar, one a step
  };
  // The lengths are explicit so that the NUL case keeps its byte. E2 82 alone is one -1, because
  // both bytes could begin a character, while E0 80 AF gives three, because 80 cannot follow E0.
  // In file names every undecodable byte stands alone, so E2 82 becomes U+DCE2 and U+DC82. In E2
  // 82 41 the final A must survive in both forms.
  const Case Cases[] = {
      {"ascii", std::string("\x41", 1), {0x41}, {0x41}},
      {"nul", std::string("\x00", 1), {0x0}, {0x0}},
      {"two bytes", std::string("\xC3\xA9", 2), {0xE9}, {0xE9}},
      {"three bytes", std::string("\xE2\x82\xAC", 3), {0x20AC}, {0x20AC}},
      {"four bytes", std::string("\xF0\x9F\x98\x80", 4), {0x1F600}, {0x1F600}},
      {"smallest of three", std::string("\xE0\xA0\x80", 3), {0x800}, {0x800}},
      {"smallest of four", std::string("\xF0\x90\x80\x80", 4), {0x10000}, {0x10000}},
      {"largest", std::string("\xF4\x8F\xBF\xBF", 4), {0x10FFFF}, {0x10FFFF}},
      {"before the surrogates", std::string("\xED\x9F\xBF", 3), {0xD7FF}, {0xD7FF}},
      {"after the surrogates", std::string("\xEE\x80\x80", 3), {0xE000}, {0xE000}},
      {"overlong C0", std::string("\xC0\xAF", 2), {-1, -1}, {0xDCC0, 0xDCAF}},
      {"overlong C1", std::string("\xC1\xBF", 2), {-1, -1}, {0xDCC1, 0xDCBF}},
      {"overlong of three", std::string("\xE0\x80\xAF", 3), {-1, -1, -1}, {0xDCE0, 0xDC80, 0xDCAF}},
      {"overlong of four", std::string("\xF0\x80\x80\xAF", 4), {-1, -1, -1, -1}, {0xDCF0, 0xDC80, 0xDC80, 0xDCAF}},
      {"high surrogate", std::string("\xED\xA0\x80", 3), {-1, -1, -1}, {0xDCED, 0xDCA0, 0xDC80}},
      {"low surrogate", std::string("\xED\xBF\xBF", 3), {-1, -1, -1}, {0xDCED, 0xDCBF, 0xDCBF}},
      {"past U+10FFFF", std::string("\xF4\x90\x80\x80", 4), {-1, -1, -1, -1}, {0xDCF4, 0xDC90, 0xDC80, 0xDC80}},
      {"lead F5", std::string("\xF5\x80\x80\x80", 4), {-1, -1, -1, -1}, {0xDCF5, 0xDC80, 0xDC80, 0xDC80}},
      {"byte FF", std::string("\xFF", 1), {-1}, {0xDCFF}},
      {"bytes FE FF", std::string("\xFE\xFF", 2), {-1, -1}, {0xDCFE, 0xDCFF}},
      {"lone continuation", std::string("\x80", 1), {-1}, {0xDC80}},
      {"cut two", std::string("\xC3", 1), {-1}, {0xDCC3}},
      {"cut three", std::string("\xE2\x82", 2), {-1}, {0xDCE2, 0xDC82}},
      {"cut four", std::string("\xF0\x9F\x98", 3), {-1}, {0xDCF0, 0xDC9F, 0xDC98}},
      {"cut three then ASCII", std::string("\xE2\x82\x41", 3), {-1, 0x41}, {0xDCE2, 0xDC82, 0x41}},
      {"cut four then ASCII", std::string("\xF0\x9F\x41", 3), {-1, 0x41}, {0xDCF0, 0xDC9F, 0x41}},
      {"lead then lead", std::string("\xC3\xC3\xA9", 3), {-1, 0xE9}, {0xDCC3, 0xE9}},
      {"mixed", std::string("\x61\xD0\x96\x80\x7A", 5), {0x61, 0x416, -1, 0x7A}, {0x61, 0x416, 0xDC80, 0x7A}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<int32_t> Chars;
    // The loop has no step of its own: the decoder moves I, by at least one byte even on malformed
    // input, so the loop ends.
    for (size_t I = 0; I < C.Bytes.size();) Chars.push_back(DecodeUtf8(C.Bytes, I));
    EXPECT_EQ(Chars, C.Chars);
    std::vector<char32_t> FileNameChars;
    for (size_t I = 0; I < C.Bytes.size();) FileNameChars.push_back(DecodeFileNameChar(C.Bytes, I));
    EXPECT_EQ(FileNameChars, C.FileNameChars);
    // The expected list also decides this: a single -1 in it means that the strict functions must
    // refuse the bytes.
    const bool Wellformed = std::find(C.Chars.begin(), C.Chars.end(), -1) == C.Chars.end();
    EXPECT_EQ(IsWellFormedUtf8(C.Bytes), Wellformed);
    EXPECT_EQ(Utf8ToUtf16(C.Bytes).has_value(), Wellformed);
    if (Wellformed) {
      // And the encoder gives the same bytes back.
      std::string Encoded;
      // Done only for well-formed input, since -1 stands for no code point that could be encoded.
      for (int32_t Char : Chars) AppendUtf8(Encoded, static_cast<char32_t>(Char));
      EXPECT_EQ(Encoded, C.Bytes);
    }
    // A file name goes back to its bytes whatever they are.
    EXPECT_EQ(WideToFileName(FileNameToWide(C.Bytes)), C.Bytes);
  }
}

TEST(MultiByteToWideChar, SizeQueryShortBufferAndTerminator) {
  const char* Src = "\xc0\xe1\xe2";                                   // Абв
  // With length -1 the terminator is counted, so three letters give 4; with the length 3 given
  // they give 3. A null buffer of size 0 only asks for the room needed.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, Src, -1, nullptr, 0), 4);  // with the NUL
  EXPECT_EQ(MultiByteToWideChar(1251, 0, Src, 3, nullptr, 0), 3);
  char16_t Buf[8] = {};
  // Cleared so that an error left by an earlier call cannot satisfy the check below.
  SetLastError(0);
  // Four units are needed and three are offered: the call returns 0 instead of a shortened text.
  EXPECT_EQ(MultiByteToWideChar(1251, 0, Src, -1, Buf, 3), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(MultiByteToWideChar(1251, 0, Src, -1, Buf, 8), 4);
  EXPECT_EQ(std::u16string(Buf), u"Абв");
  // Explicit lengths pass NUL bytes through.
  EXPECT_EQ(MultiByteToWideChar(1251, 0, "a\0b", 3, Buf, 8), 3);
  EXPECT_EQ(Buf[1], u'\0');
  EXPECT_EQ(Buf[2], u'b');
  // An unknown code page fails too, but with a different error than a short buffer.
  EXPECT_EQ(MultiByteToWideChar(4242, 0, Src, -1, Buf, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(MultiByteToWideChar, MalformedUtf8ReplacedOrRefused) {
  char16_t Buf[8];
  // Without the flag the bad byte becomes U+FFFD and the text keeps its three units; with
  // MB_ERR_INVALID_CHARS the whole call fails. The literal is split because b is a hex digit and
  // would join the escape.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0,
                                "a\xFF"
                                "b",
                                3, Buf, 8),
            3);
  EXPECT_EQ(Buf[1], u'\xFFFD');
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                "a\xFF"
                                "b",
                                3, Buf, 8),
            0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(WideCharToMultiByte, DefaultCharacterIsReported) {
  char Buf[8];
  BOOL Used = FALSE;
  // Я fits and 日 does not, so one '?' is written and Used is set.
  EXPECT_EQ(WideCharToMultiByte(1251, 0, u"Я日", 2, Buf, 8, nullptr, &Used), 2);
  EXPECT_EQ(std::string(Buf, 2), "\xDF?");
  EXPECT_TRUE(Used);
  // A surrogate pair is one character and one default character.
  EXPECT_EQ(WideCharToMultiByte(1251, 0, u"\U0001F600", 2, Buf, 8, "#", &Used), 1);
  EXPECT_EQ(Buf[0], '#');
  // Used is still true from the calls before, so this also checks that a call without replacement
  // resets it.
  EXPECT_EQ(WideCharToMultiByte(1251, 0, u"Ёё", 2, Buf, 8, nullptr, &Used), 2);
  EXPECT_FALSE(Used);
  // UTF-8 takes no default character.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"Я", 1, Buf, 8, nullptr, &Used), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Я takes two bytes in UTF-8 and the terminator one, hence 3; the buffer of 2 in the next call
  // is therefore too short.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"Я", -1, nullptr, 0, nullptr, nullptr), 3);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"Я", -1, Buf, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(CodePages, SystemCodePages) {
  // The system code pages match the program's own: its 8-bit texts are 1251, and 866 is the OEM
  // page. 932 is not among the supported ones and must be reported as invalid.
  EXPECT_EQ(GetACP(), 1251u);
  EXPECT_EQ(GetOEMCP(), 866u);
  EXPECT_TRUE(IsValidCodePage(20866));
  EXPECT_TRUE(IsValidCodePage(CP_UTF8));
  EXPECT_FALSE(IsValidCodePage(932));
}

}  // namespace
