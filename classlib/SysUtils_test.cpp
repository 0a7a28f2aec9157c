/*
 * Pins down the behaviour of the text, number, path, file and date helpers, together with the
 * Win32 error texts. Cyrillic literals pass through Cp1251() before they reach a helper, because
 * the helpers work on Windows-1251 bytes; plain UTF-8 literals stand for native names. Small case
 * tables drive the parsing, slicing and path checks, while the fast collation is compared with the
 * platform's CompareString over generated input. The file tests work on real files in a temporary
 * folder, and their steps build on each other. The error text test changes the interface language,
 * so it has to set it back at its end.
 */
#include "classlib/SysUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "classlib/Exceptions.h"
#include "platform/TestSupport.h"
#include "platform/win32_kernel.h"
#include "platform/win32_types.h"

namespace {

TEST(Cp1251Test, FileNamesRoundTripEscapingWhatTheCodePageLacks) {
  std::string name = Cp1251("/tmp/Папка/файл.txt");
  std::string native = klv::classlib::NativeFileName(name);
  EXPECT_EQ(native, "/tmp/Папка/файл.txt");
  EXPECT_EQ(klv::classlib::FromNativeFileName(native), name);
  // A CJK name has an escaped 8-bit form that names the same file.
  const std::string Cjk = klv::classlib::FromNativeFileName("/tmp/\xE4\xB8\xAD");
  // Each UTF-8 byte of the character becomes 0x98 plus two hexadecimal digits: E4 B8 AD gives
  // three such groups. The literal is split because a \x escape takes in every hexadecimal digit
  // that follows, so "\x98E4" would be read as a single escape.
  EXPECT_EQ(Cjk,
            "/tmp/\x98"
            "E4\x98"
            "B8\x98"
            "AD");
  EXPECT_EQ(klv::classlib::NativeFileName(Cjk), "/tmp/\xE4\xB8\xAD");
  // The explicit length 3 keeps the embedded NUL in the string. A C file call would stop at it and
  // open "a" instead, so such a name has to be refused.
  EXPECT_THROW(klv::classlib::NativeFileName(std::string("a\0b", 3)), EConvertError);
}

TEST(StrToIntTest, AcceptsTheClassLibraryForms) {
  // Hexadecimal input may fill all 32 bits and is taken as a bit pattern, so $FFFFFFFF gives -1,
  // while $100000000 needs a 33rd bit and fails. Decimal input is held to the signed range:
  // 2147483648 is one too many, yet -2147483648 fits. A sign or prefix without digits is no
  // number.
  struct Case {
    const char* Text;
    bool Ok;
    int32_t Value;
  } cases[] = {
      {"0", true, 0},
      {"123", true, 123},
      {"-45", true, -45},
      {"+7", true, 7},
      {"  12", true, 12},
      {"$1F", true, 31},
      {"0x1f", true, 31},
      {"-$10", true, -16},
      {"$FFFFFFFF", true, -1},
      {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"$100000000", false, 0},
      {"12 ", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"1.5", false, 0},
      {"abc", false, 0},
      {"0x", false, 0},
  };
  for (const auto& c : cases) {
    // No row has the value -999, so a default returned by StrToIntDef cannot be mistaken for a
    // parsed number. After a failed TryStrToInt the content of v is left unchecked.
    int32_t v = -999;
    EXPECT_EQ(TryStrToInt(c.Text, v), c.Ok) << c.Text;
    if (c.Ok) {
      EXPECT_EQ(v, c.Value) << c.Text;
    }
    EXPECT_EQ(StrToIntDef(c.Text, -999), c.Ok ? c.Value : -999) << c.Text;
  }
}

TEST(StrToIntTest, ErrorNamesTheText) {
  try {
    StrToInt("12a");
    // Reached only when StrToInt returns normally; without it a missing exception would let the
    // test pass.
    FAIL() << "no exception";
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "'12a' is not a valid integer value");
  }
  // The lowest value has a magnitude one above INT64_MAX, so a parser that builds the positive
  // number first and then negates it would overflow here.
  EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
}

TEST(IntToStrTest, NumbersAndHex) {
  EXPECT_EQ(IntToStr(int32_t{-2147483647 - 1}), "-2147483648");
  EXPECT_EQ(IntToStr(int64_t{1} << 40), "1099511627776");
  // 4000000000 is above INT32_MAX; squeezed into 32 signed bits it would print as -294967296.
  EXPECT_EQ(IntToStr(size_t{4000000000u}), "4000000000");  // unsigned: no sign flip
  EXPECT_EQ(IntToStr(uint8_t{200}), "200");                // a byte is a number, not a character
  EXPECT_EQ(IntToStr(static_cast<long long>(-1)), "-1");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0x1FFFFFFF, 8), "1FFFFFFF");
  EXPECT_EQ(IntToHex(0xABCDEF, 2), "ABCDEF");  // never cut
  // Digits is only a minimum: -1 shows all 64 bits, hence 16 digits although one was asked for.
  EXPECT_EQ(IntToHex(int64_t{-1}, 1), "FFFFFFFFFFFFFFFF");
}

TEST(StringsHelpersTest, TrimRemovesControlBytesAndBlanksOnly) {
  EXPECT_EQ(Trim(std::string(" \t\r\nab c\0\x01", 9)), "ab c");
  EXPECT_EQ(TrimLeft("  a  "), "a  ");
  EXPECT_EQ(TrimRight("  a  "), "  a");
  // Bytes of Cyrillic letters are negative where char is signed, so a signed comparison with ' '
  // would strip them as if they were control bytes.
  EXPECT_EQ(Trim(Cp1251(" Ёж ")), Cp1251("Ёж"));  // bytes above 0x80 stay
  EXPECT_EQ(Trim("   "), "");
}

TEST(StringsHelpersTest, CopyDeleteInsertCountFromOneAndClamp) {
  // Raising a low Index to 1 does not shorten Count: (-5, 2) still yields two characters, "ab".
  struct CopyCase {
    int32_t Index, Count;
    const char* Result;
  } copies[] = {{1, 3, "abc"}, {0, 2, "ab"}, {-5, 2, "ab"}, {4, 10, "def"},
                {6, 1, "f"},   {7, 1, ""},   {3, 0, ""},    {3, -1, ""}};
  for (const auto& c : copies) EXPECT_EQ(Copy("abcdef", c.Index, c.Count), c.Result) << c.Index << "," << c.Count;

  // Unlike Copy, Delete does not raise a low Index to 1: (0, 2) leaves the text as it is. Count is
  // clamped in the same way, so (5, 10) removes just "ef".
  struct DeleteCase {
    int32_t Index, Count;
    const char* Result;
  } deletes[] = {{1, 2, "cdef"}, {5, 10, "abcd"}, {0, 2, "abcdef"}, {7, 1, "abcdef"}, {2, 0, "abcdef"}};
  for (const auto& c : deletes) {
    std::string s = "abcdef";
    Delete(s, c.Index, c.Count);
    EXPECT_EQ(s, c.Result) << c.Index << "," << c.Count;
  }
  std::string s = "abc";
  // The three inserts build on one another, each working on the text the previous one left.
  Insert("X", s, 2);
  EXPECT_EQ(s, "aXbc");
  Insert("Y", s, 0);
  EXPECT_EQ(s, "YaXbc");
  Insert("Z", s, 99);
  EXPECT_EQ(s, "YaXbcZ");
  EXPECT_EQ(Pos("cd", "abcdcd"), 3);
  EXPECT_EQ(Pos("x", "abc"), 0);
  // std::string::find reports an empty needle at offset 0, which would become position 1; Pos has
  // to answer "not found" instead.
  EXPECT_EQ(Pos("", "abc"), 0);
  EXPECT_EQ(Pos(std::string("\0b", 2), std::string("a\0b", 3)), 2);
}

TEST(StringsHelpersTest, AnsiCaseCoversCyrillicIncludingYo) {
  EXPECT_EQ(AnsiUpperCase(Cp1251("привет, ёлка! abc")), Cp1251("ПРИВЕТ, ЁЛКА! ABC"));
  EXPECT_EQ(AnsiLowerCase(Cp1251("ПРИВЕТ ЁЛКА ЇІЄҐЎ")), Cp1251("привет ёлка їієґў"));
  EXPECT_EQ(UpperCase(Cp1251("abc ёж")), Cp1251("ABC ёж"));  // ASCII only
  EXPECT_EQ(AnsiUpperChar(Cp1251("я")[0]), Cp1251("Я")[0]);
}

TEST(StringsHelpersTest, AnsiCompareFollowsTheRussianAlphabet) {
  // Each row sorts strictly ascending without regard to case.
  const char* rows[][3] = {
      {"123", "abc", "абв"},                      // digits, Latin, Cyrillic
      {"е", "ё", "ж"},                            // Ё between Е and Ж
      {"ёа", "еб", "ж"},                          // Ё is Е at the first level
      {"ЕЖ", "ёж", "жа"},    {"Я", "яя", "яяя"},  // a prefix first
      {"!x", "0", "A"},                           // symbols before digits
  };
  for (const auto& r : rows) {
    // Compares neighbours in the row, in both directions, so a comparison that ignores the order
    // of its arguments fails as well.
    for (int i = 0; i < 2; ++i) {
      std::string a = Cp1251(r[i]), b = Cp1251(r[i + 1]);
      EXPECT_LT(AnsiCompareText(a, b), 0) << r[i] << " < " << r[i + 1];
      EXPECT_GT(AnsiCompareText(b, a), 0) << r[i + 1] << " > " << r[i];
    }
  }
  EXPECT_EQ(AnsiCompareText(Cp1251("ПрИвЕт"), Cp1251("привет")), 0);
  EXPECT_TRUE(AnsiSameText(Cp1251("ЁЛКА"), Cp1251("ёлка")));
  EXPECT_FALSE(AnsiSameText(Cp1251("елка"), Cp1251("ёлка")));
  // Case-sensitive: case decides only between otherwise equal texts, lower case first.
  EXPECT_LT(AnsiCompareStr(Cp1251("ёлка"), Cp1251("Ёлка")), 0);
  // Byte order would say the opposite, since 'B' is 0x42 and 'a' is 0x61. Here the letter b
  // outranks a before length or case is looked at.
  EXPECT_GT(AnsiCompareStr("B", "a2"), 0);  // letters first, case last
  EXPECT_LT(AnsiCompareStr("a", "B"), 0);
  EXPECT_EQ(AnsiCompareStr("same", "same"), 0);
  // ASCII-only forms compare bytes.
  EXPECT_LT(CompareStr("B", "a"), 0);
  EXPECT_EQ(CompareText("HeLLo", "hello"), 0);
  // Only ASCII is folded, so the two cases of Ё remain different bytes, although AnsiSameText
  // treats them as equal.
  EXPECT_NE(CompareText(Cp1251("Ё"), Cp1251("ё")), 0);
}

// The fast comparison must agree with the platform's CompareString on every input.
TEST(StringsHelpersTest, AnsiCompareAgreesWithThePlatformCollation) {
  // CompareString answers 1, 2 or 3; subtracting CSTR_EQUAL, which is 2, turns that into the -1, 0
  // or 1 of the Ansi functions. Passing the sizes lets NUL bytes take part in the comparison.
  auto platform = [](const std::string& A, const std::string& B, DWORD Flags) {
    return CompareString(LOCALE_USER_DEFAULT, Flags, A.data(), static_cast<int>(A.size()), B.data(),
                         static_cast<int>(B.size())) -
           CSTR_EQUAL;
  };
  // A failing ASSERT returns from this lambda only, so the loops that call it carry on with the
  // next pair.
  auto check = [&](const std::string& A, const std::string& B) {
    ASSERT_EQ(AnsiCompareStr(A, B), platform(A, B, 0))
        << IntToHex(A.empty() ? 0 : (uint8_t)A[0], 2) << " " << IntToHex(B.empty() ? 0 : (uint8_t)B[0], 2);
    ASSERT_EQ(AnsiCompareText(A, B), platform(A, B, NORM_IGNORECASE));
  };
  // All 65536 pairs of single bytes, including NUL and 0x98.
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) check(std::string(1, static_cast<char>(a)), std::string(1, static_cast<char>(b)));
  // Texts that differ on several levels at once, and random texts.
  const std::string alphabet = Cp1251("aAeEzZ09 -_.,'\"еЕёЁжЖяЯіІїЇ№") + std::string("\0\x98\xA0\xAD", 4);
  // The fixed seed gives the same texts on every run, so a failure can be reproduced. The
  // arithmetic is unsigned and wraps modulo 2^32.
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int i = 0; i < 40000; ++i) {
    std::string x, y;
    // Lengths run from 0 to 4, so empty texts occur too. The letter is picked from the bits above
    // the lowest eight, because the low bits of such a generator repeat after very few steps.
    for (size_t n = next() % 5; n; --n) x += alphabet[(next() >> 8) % alphabet.size()];
    for (size_t n = next() % 5; n; --n) y += alphabet[(next() >> 8) % alphabet.size()];
    check(x, y);
    check(x, x);
    // Sort prefixes that differ agree with the comparison (longer texts share 8 letters more often).
    const std::string lx = x + x + x, ly = x + x + y;
    for (const auto& [A, B] : {std::pair{x, y}, std::pair{lx, ly}}) {
      uint64_t PA = 0, PB = 0;
      // Equal prefixes decide nothing, and a false result means the text has no usable prefix;
      // both kinds of pair are skipped.
      if (AnsiSortPrefix(A, PA) && AnsiSortPrefix(B, PB) && PA != PB) {
        // Both comparisons must agree with the prefix, so a prefix may not differ by case alone:
        // AnsiCompareText would call those texts equal.
        ASSERT_EQ(PA < PB ? -1 : 1, AnsiCompareStr(A, B));
        ASSERT_EQ(PA < PB ? -1 : 1, AnsiCompareText(A, B));
      }
    }
  }
}

TEST(StringsHelpersTest, StringReplaceFlags) {
  // In "aaa" the first "aa" becomes "a" and the search goes on at the third letter, giving "aa";
  // searching the result again would shrink it to "a".
  struct Case {
    const char *S, *Old, *New;
    TReplaceFlags Flags;
    const char* Result;
  } cases[] = {
      {"aXbXc", "X", "--", {}, "a--bXc"},           {"aXbXc", "X", "--", {rfReplaceAll}, "a--b--c"},
      {"aXbxc", "x", "_", {rfReplaceAll}, "aXb_c"}, {"aXbxc", "x", "_", {rfReplaceAll, rfIgnoreCase}, "a_b_c"},
      {"aaa", "aa", "a", {rfReplaceAll}, "aa"},  // no rescanning of the replacement
      {"abc", "", "x", {rfReplaceAll}, "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(StringReplace(c.S, c.Old, c.New, c.Flags), c.Result) << c.S;
  EXPECT_EQ(StringReplace(Cp1251("ЁЖ ёж"), Cp1251("ёж"), "x", {rfReplaceAll, rfIgnoreCase}), "x x");
}

TEST(StringsHelpersTest, QuotingRoundTrips) {
  EXPECT_EQ(QuotedStr("It's"), "'It''s'");
  EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");
  for (const char* text : {"", "plain", "a\"b", "\"\"", "x,\" y"}) {
    // The text of two quotes becomes six in a row, so the reader must pair them up to find the
    // closing one. The appended "rest" shows that Src stops right behind it. The view v points
    // into q, which has to outlive it.
    std::string q = AnsiQuotedStr(text, '"') + "rest";
    std::string_view v(q);
    EXPECT_EQ(AnsiExtractQuotedStr(v, '"'), text);
    EXPECT_EQ(v, "rest");
  }
  std::string_view unclosed("\"abc");
  EXPECT_EQ(AnsiExtractQuotedStr(unclosed, '"'), "abc");
  EXPECT_TRUE(unclosed.empty());
  EXPECT_EQ(AnsiDequotedStr("'a''b'", '\''), "a'b");
  EXPECT_EQ(AnsiDequotedStr("plain", '\''), "plain");
  EXPECT_EQ(StringOfChar('-', 3), "---");
  EXPECT_EQ(StringOfChar('-', -1), "");
  // Separators stand at positions 2, 4 and 6; the last one counts, whichever delimiter it is.
  EXPECT_EQ(LastDelimiter("./", "a/b.c/d"), 6);
  EXPECT_EQ(LastDelimiter("x", "abc"), 0);
  EXPECT_TRUE(IsDelimiter(",;", "a;b", 2));
  // Index 4 lies past the three characters and gives false rather than an error.
  EXPECT_FALSE(IsDelimiter(",;", "a;b", 4));
}

TEST(PathTest, PartsOfNamesWithEitherSeparator) {
  // A dot counts as the start of an extension only after the last separator, so "dir.d/noext" has
  // none. The parts keep the separators they came with, and the root folder keeps its "/" even in
  // the Dir column.
  struct Case {
    const char *Name, *Path, *Dir, *File, *Ext;
  } cases[] = {
      {"/home/u/a.txt", "/home/u/", "/home/u", "a.txt", ".txt"},
      {"C:\\Docs\\b.tar.gz", "C:\\Docs\\", "C:\\Docs", "b.tar.gz", ".gz"},
      {"dir.d/noext", "dir.d/", "dir.d", "noext", ""},
      {"/a.txt", "/", "/", "a.txt", ".txt"},
      {"name.", "", "", "name.", "."},
      {"mixed\\dir/f.html", "mixed\\dir/", "mixed\\dir", "f.html", ".html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.Name), c.Path) << c.Name;
    EXPECT_EQ(ExtractFileDir(c.Name), c.Dir) << c.Name;
    EXPECT_EQ(ExtractFileName(c.Name), c.File) << c.Name;
    EXPECT_EQ(ExtractFileExt(c.Name), c.Ext) << c.Name;
  }
  EXPECT_EQ(ChangeFileExt("/a/b.txt", ".bkp"), "/a/b.bkp");
  EXPECT_EQ(ChangeFileExt("/a.d/b", ".txt"), "/a.d/b.txt");
  EXPECT_EQ(ChangeFileExt("b.txt", ""), "b");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  // A trailing '\' already counts as a separator, so no '/' is added after it.
  EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\a\\"), "C:\\a\\");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a"), "/a");
  EXPECT_EQ(ExpandFileName("/a/b/../c/./d"), "/a/c/d");
  EXPECT_EQ(ExpandFileName("\\x\\y\\..\\z"), "/x/z");
  // A ".." at the root has nothing to remove and stays at the root.
  EXPECT_EQ(ExpandFileName("/.."), "/");
  EXPECT_EQ(ExpandFileName("rel"), IncludeTrailingPathDelimiter(GetCurrentDir()) + "rel");
}

class FileHelpersTest : public ::testing::Test {
 protected:
  klv::testing::TempFolder FFolder{"sysutils"};
  // Must stay below FFolder: members are initialised in the order they are declared, and this one
  // reads the folder's path.
  std::string FDir = FFolder.Path();
};

TEST_F(FileHelpersTest, CreateQueryRenameDeleteWithCyrillicNames) {
  std::string dir = FDir + Cp1251("/Папка/вложенная");
  EXPECT_FALSE(DirectoryExists(dir));
  EXPECT_TRUE(ForceDirectories(dir));
  EXPECT_TRUE(DirectoryExists(dir));
  struct stat st;
  // Calls stat directly with the UTF-8 name, so a wrong conversion that the helpers apply
  // consistently both ways would still show up.
  EXPECT_EQ(stat((FDir + "/Папка/вложенная").c_str(), &st), 0) << "stored under its UTF-8 name";

  std::string file = dir + Cp1251("/файл.txt");
  // The temporary stream is destroyed at the end of the statement, which closes the file before
  // the checks below look at it.
  std::ofstream(klv::classlib::NativeFileName(file)) << "x";
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(FileExists(dir));  // a folder is not a file
  EXPECT_EQ(FileGetAttr(file) & (faDirectory | faReadOnly), 0);
  EXPECT_NE(FileGetAttr(dir) & faDirectory, 0);
  EXPECT_EQ(FileGetAttr(dir + "/missing"), -1);

  std::string other = dir + "/other.txt";
  std::ofstream(klv::classlib::NativeFileName(other)) << "y";
  // POSIX rename() would silently overwrite the target, so RenameFile has to refuse by itself.
  // Both files survive the refusal; the rename succeeds once the target has been deleted.
  EXPECT_FALSE(RenameFile(file, other)) << "an existing target is not replaced";
  EXPECT_TRUE(DeleteFile(other));
  EXPECT_TRUE(RenameFile(file, other));
  EXPECT_FALSE(FileExists(file));
  EXPECT_TRUE(FileExists(other));

  std::string backslashed = FDir + Cp1251("\\Папка\\вложенная\\other.txt");
  EXPECT_TRUE(FileExists(backslashed)) << "'\\' separates folders too";
  EXPECT_NE(FileGetAttr(backslashed), -1);

  // other.txt is still inside; the same call succeeds below, after that file has been deleted.
  EXPECT_FALSE(RemoveDir(dir)) << "not empty";
  EXPECT_FALSE(DeleteFile(dir)) << "a folder is not deleted as a file";
  EXPECT_TRUE(DeleteFile(other));
  EXPECT_FALSE(DeleteFile(other));
  EXPECT_TRUE(RemoveDir(dir));
  EXPECT_FALSE(FileExists(""));
}

TEST_F(FileHelpersTest, ReadOnlyAttributeAndHiddenNames) {
  std::string file = FDir + "/.hidden";
  std::ofstream(file) << "x";
  EXPECT_NE(FileGetAttr(file) & faHidden, 0);
  EXPECT_EQ(FileSetAttr(file, faReadOnly), 0);
  EXPECT_NE(FileGetAttr(file) & faReadOnly, 0);
  EXPECT_EQ(FileSetAttr(file, 0), 0);
  EXPECT_EQ(FileGetAttr(file) & faReadOnly, 0);
  EXPECT_EQ(FileSetAttr(FDir + "/missing", 0), static_cast<int32_t>(ERROR_FILE_NOT_FOUND));
}

TEST(DateTest, EncodeDecodeAndFileDates) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
  // 2024-01-01 is 36526 + 24 * 365 + 6 leap days = 45292, and 29 February comes 31 + 28 days
  // later. Whole days are exact in a double, so plain equality is enough.
  EXPECT_EQ(EncodeDate(2024, 2, 29), 45351.0);
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(2023, 13, 1), EConvertError);
  uint16_t y, m, d;
  // The fraction .75 is 18:00 and must be cut off: rounding to 45352 would give 1 March.
  DecodeDate(45351.75, y, m, d);
  EXPECT_EQ(y, 2024);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(d, 29);
  uint16_t h, mi, s, ms;
  // 49530250 of 86400000 milliseconds is no exact binary fraction, so decoding has to round to the
  // nearest millisecond; plain truncation could yield 249.
  DecodeTime(EncodeTime(13, 45, 30, 250), h, mi, s, ms);
  EXPECT_EQ(h, 13);
  EXPECT_EQ(mi, 45);
  EXPECT_EQ(s, 30);
  EXPECT_EQ(ms, 250);
  // A DOS date-time stores seconds in steps of two, so the even 30 survives the round trip where
  // an odd second would not.
  TDateTime t = EncodeDate(2021, 6, 15) + EncodeTime(10, 20, 30, 0);
  EXPECT_DOUBLE_EQ(FileDateToDateTime(DateTimeToFileDate(t)), t);
  EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
}

TEST(ErrorTextTest, ErrnoMapsToWin32Texts) {
  using namespace klv::classlib;
  EXPECT_EQ(klv::platform::ErrorFromErrno(ENOENT), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(klv::platform::ErrorFromErrno(ENOSPC), static_cast<uint32_t>(ERROR_DISK_FULL));
  EXPECT_EQ(SysErrorMessage(ERROR_ACCESS_DENIED), "Access is denied.");
  EXPECT_EQ(SysErrorMessage(ERROR_DISK_FULL), "There is not enough space on the disk.");
  EXPECT_FALSE(SysErrorMessage(klv::platform::ErrorFromErrno(ENOTCONN)).empty());
  // A Russian interface gets the cause in Russian, a known code or not.
  klv::platform::SetInterfaceLanguage(0x0419);
  EXPECT_EQ(SysErrorMessage(ERROR_DISK_FULL), Cp1251("Недостаточно места на диске."));
  EXPECT_EQ(SysErrorMessage(99999), Cp1251("Системная ошибка, код 99999."));
  // The language outlives this call, so it is set back here; the checks above are EXPECTs, which
  // let the test run on to this line even when one fails.
  klv::platform::SetInterfaceLanguage(0);
  EXPECT_EQ(SysErrorMessage(99999), "System error code 99999.");
}

}  // namespace
