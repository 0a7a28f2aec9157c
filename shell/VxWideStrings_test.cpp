/*
 * Pins down the behaviour of the UTF-16 list, the file stream and the free text and path routines
 * with literal inputs and exact expected results. The list cases mostly go through two helpers:
 * one feeds raw bytes from a memory stream into a fresh list, the other copies the entries out so
 * that whole lists compare with ==. File cases work in a temporary folder of their own. Cases
 * share no state, but inside a case the order matters, since later checks build on entries, files
 * or folders left by earlier ones.
 */
#include "shell/VxWideStrings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "classlib/Exceptions.h"
#include "classlib/Graphics.h"
#include "classlib/Strings.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"

namespace {

// Appending one char at a time keeps zero bytes, which a C string literal passed to std::string
// would cut off. Taking int lets values such as 0xFF be listed without a narrowing error.
std::string Bytes(std::initializer_list<int> B) {
  std::string S;
  for (int C : B) S += static_cast<char>(C);
  return S;
}

std::vector<WideString> Entries(const TWideStringList& L) {
  std::vector<WideString> R;
  for (int32_t I = 0; I < L.GetCount(); ++I) R.push_back(L.Get(I));
  return R;
}

std::vector<WideString> Load(const std::string& Data) {
  TStringStream S(Data);
  TWideStringList L;
  L.LoadFromStream(&S);
  return Entries(L);
}

TEST(WideStringList, SavesMarkAndCrLfAfterEveryEntry) {
  TWideStringList L;
  L.Add(u"a");
  L.Add(u"");
  TStringStream S("");
  L.SaveToStream(&S);
  // The mark FF FE comes first, then 61 00 for the entry and 0D 00 0A 00 for its break. The empty
  // entry adds only a break, 12 bytes in all.
  EXPECT_EQ(S.GetDataString(), Bytes({0xFF, 0xFE, 0x61, 0, 0x0D, 0, 0x0A, 0, 0x0D, 0, 0x0A, 0}));
  // The last empty entry survives because a break ends each entry instead of standing between
  // entries.
  EXPECT_EQ(Load(S.GetDataString()), (std::vector<WideString>{u"a", u""}));
}

TEST(WideStringList, LoadsEachTextForm) {
  // Data without a mark is read as Windows-1251. Only CR followed by LF counts as one break, so in
  // LF CR the LF ends "a" and the CR ends an empty line. In the unit forms the low byte comes
  // first after FF FE, so 28 20 is U+2028.
  struct Case {
    const char* What;
    std::string Data;
    std::vector<WideString> Want;
  } Cases[] = {
      {"big-endian mark", Bytes({0xFE, 0xFF, 0x00, 0x61}), {u"a"}},
      {"8-bit text", Bytes({0x61, 0x0D, 0x0A, 0x62}), {u"a", u"b"}},
      {"empty file", "", {}},
      {"one byte", "x", {u"x"}},
      {"Windows-1251 letters", Bytes({0xC0, 0xE1}), {u"\u0410\u0431"}},
      {"odd last byte ignored", Bytes({0xFF, 0xFE, 0x61, 0x00, 0x62}), {u"a"}},
      {"LF CR gives an empty line", Bytes({0xFF, 0xFE, 'a', 0, 0x0A, 0, 0x0D, 0, 'b', 0}), {u"a", u"", u"b"}},
      {"lone CR, VT, FF, U+2028, U+2029",
       Bytes({0xFF, 0xFE, 'a', 0, 0x0D, 0,    'b', 0, 0x0B, 0,    'c', 0,
              0x0C, 0,    'd', 0, 0x28, 0x20, 'e', 0, 0x29, 0x20, 'f', 0}),
       {u"a", u"b", u"c", u"d", u"e", u"f"}},
      {"U+0000 ends the text", Bytes({0xFF, 0xFE, 'a', 0, 0, 0, 'b', 0}), {u"a"}},
      {"trailing break adds no line", Bytes({'a', 0x0D, 0x0A}), {u"a"}},
  };
  // What is streamed into the message so that a failure names its row.
  for (const auto& C : Cases) EXPECT_EQ(Load(C.Data), C.Want) << C.What;
}

TEST(WideStringList, SortedListIgnoresCaseInsensitiveDuplicates) {
  TWideStringList L;
  L.SetSorted(true);
  L.Add(u"xyz");
  L.Add(u"abc");
  // Sorting has put "abc" at 0 and "xyz" at 1. Under the default wdupIgnore the add returns the
  // index of the equal entry and the count stays 2.
  EXPECT_EQ(L.Add(u"ABC"), 0);
  EXPECT_EQ(L.GetCount(), 2);
  L.SetDuplicates(wdupError);
  EXPECT_THROW(L.Add(u"Abc"), EStringListError);
  L.SetDuplicates(wdupAccept);
  L.Add(u"Abc");
  EXPECT_EQ(L.GetCount(), 3);
  // A sorted list refuses a position or a replacement chosen by the caller, since either could
  // break the order.
  EXPECT_THROW(L.Insert(0, u"q"), EStringListError);
  EXPECT_THROW(L.Put(0, u"q"), EStringListError);
}

TEST(WideStringList, IndexOfOnUnsortedListIgnoresCase) {
  TWideStringList L;
  L.Add(u"zz");
  L.Add(u"abc");
  // The list is not reordered by the search: "zz" stays at 0, so the match is at 1.
  EXPECT_EQ(L.IndexOf(u"ABC"), 1);
  EXPECT_EQ(L.IndexOf(u"nope"), -1);
}

TEST(WideStringList, ErrorsCarryTheirTexts) {
  TWideStringList L;
  L.Add(u"a");
  try {
    L.Get(5);
    // FAIL returns from the test, so a missing exception cannot slip through to the later checks.
    FAIL();
  } catch (const EStringListError& E) {
    EXPECT_EQ(E.Message(), "List index out of bounds (5)");
  }
  try {
    L.SetCapacity(0);
    FAIL();
  } catch (const EStringListError& E) {
    EXPECT_EQ(E.Message(), "List capacity out of bounds (0)");
  }
  // With one entry the highest index allowed is 1, the append position, so 2 is refused.
  EXPECT_THROW(L.Insert(2, u"x"), EStringListError);
  L.Insert(1, u"x");  // Count appends
  EXPECT_EQ(L.Get(1), u"x");
}

TEST(WideStringList, EveryChangeFiresBothEventsAndDestructionNone) {
  // The counters live outside the inner block because the handlers capture them by reference and
  // they are read again after the list is destroyed.
  int Changing = 0, Changed = 0;
  {
    TWideStringList L;
    L.OnChanging = [&](TObject*) { ++Changing; };
    L.OnChange = [&](TObject*) { ++Changed; };
    L.Add(u"b");
    L.Add(u"a");
    L.Exchange(0, 1);
    // Exchange has already put the entries in order, yet Sort still fires both events once: two
    // adds, one exchange and one sort make 4.
    L.Sort();
    EXPECT_EQ(Changing, 4);
    EXPECT_EQ(Changed, 4);
  }
  EXPECT_EQ(Changing, 4);
  EXPECT_EQ(Changed, 4);
}

TEST(WideStringList, SortOrdersWithoutRegardToCase) {
  TWideStringList L;
  for (auto S : {u"delta", u"Alpha", u"charlie", u"Bravo", u"echo", u"alpha2"}) L.Add(S);
  L.Sort();
  // By plain code points "Bravo" would come before "alpha2"; ignoring case puts both alpha entries
  // first.
  EXPECT_EQ(Entries(L), (std::vector<WideString>{u"Alpha", u"alpha2", u"Bravo", u"charlie", u"delta", u"echo"}));
}

TEST(WideStringList, OwnedObjectsAreFreedOnDelete) {
  struct Probe : TObject {
    int* Count;
    explicit Probe(int* C) : Count(C) {}
    ~Probe() override { ++*Count; }
  };
  int Freed = 0;
  TWideStringList L;
  // Ownership is off by default and must be switched on before entries are removed, or the probes
  // would not be freed.
  L.SetOwnsObjects(true);
  L.AddObject(u"a", new Probe(&Freed));
  L.AddObject(u"b", new Probe(&Freed));
  L.Delete(0);
  EXPECT_EQ(Freed, 1);
  L.Clear();
  EXPECT_EQ(Freed, 2);
}

TEST(WideStringList, AssignsToAndFromEightBitLists) {
  TStringList A;
  A.Add("one");
  // 8-bit entries are taken as Windows-1251, so the literal is converted to that code page first.
  A.Add(Cp1251("два"));
  TWideStringList W;
  W.Assign(&A);
  EXPECT_EQ(Entries(W), (std::vector<WideString>{u"one", u"два"}));
  TStringList Back;
  Back.Assign(&W);
  EXPECT_EQ(Back.Get(1), Cp1251("два"));
}

TEST(WideStringList, FileRoundTripAndFailedLoadKeepsTheList) {
  klv::testing::TempFolder Dir("widestrings");
  // The name holds Cyrillic: the platform's W calls take it as it stands.
  WideString Name = AnsiToWide(Dir.Path()) + u"/список.txt";
  TWideStringList L;
  L.Add(u"первая");
  L.Add(u"second");
  L.SaveToFile(Name);
  TWideStringList R;
  R.LoadFromFile(Name);
  EXPECT_EQ(Entries(R), Entries(L));

  // The list already holds two entries here, so a load that cleared it before opening the file
  // would be caught.
  EXPECT_THROW(R.LoadFromFile(AnsiToWide(Dir.Path()) + u"/missing.txt"), EOSError);
  EXPECT_EQ(Entries(R), Entries(L));
}

TEST(WideFileStream, RefusesBadModesAndMissingFiles) {
  klv::testing::TempFolder Dir("widestream");
  WideString Name = AnsiToWide(Dir.Path()) + u"/f.bin";
  // The low two bits are 3, which names no access. In the next mode bits 4 to 7 give 5, one above
  // the highest sharing value.
  EXPECT_THROW(TWideFileStream(Name, 0x0003), ERangeError);
  EXPECT_THROW(TWideFileStream(Name, 0x0050), ERangeError);
  try {
    TWideFileStream S(Name, 0);
    FAIL();
  } catch (const EFOpenError& E) {
    EXPECT_EQ(E.Message(), "Cannot open file " + Dir.Path() + "/f.bin");
  }
  {
    // The block ends the writing stream before the file is opened again for reading.
    TWideFileStream S(Name, 0xFFFF);
    S.WriteBuffer("xy", 2);
  }
  TWideFileStream R(Name, 0x40);
  EXPECT_EQ(R.GetSize(), 2);
}

TEST(WideText, CodePointOrderPutsSurrogatesLast) {
  // The second text is stored as D83D DE00. Comparing raw units would put D83D before FFFD and
  // reverse the order.
  EXPECT_LT(WideStrCompareCodePoint(u"\uFFFD", u"\U0001F600"), 0);
  EXPECT_LT(WideStrCompareCodePoint(u"A", u"a"), 0);
  EXPECT_EQ(WideStrCompareCodePoint(u"same", u"same"), 0);
  EXPECT_LT(WideStrCompareCodePoint(WideString(u"ab"), WideString(u"abc")), 0);
  // These are the neighbours on either side of the surrogate range, where an adjustment for
  // surrogates could go wrong by one.
  EXPECT_GT(WideStrCompareCodePoint(WideString(u"\uE000"), WideString(u"\uD7FF")), 0);
}

TEST(WideText, PathPieces) {
  // The extension runs from the last dot even across a separator, hence ".dir/file". The directory
  // drops its final separator except for the root, and is empty when the path has none.
  struct Case {
    WideString In, Ext, Dir;
  } Cases[] = {
      {u"/my.dir/file", u".dir/file", u"/my.dir"},
      {u"/file", u"", u"/"},
      {u"name.txt", u".txt", u""},
      {u"/a/b\\c.d", u".d", u"/a"},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(WideExtractExtension(C.In), C.Ext);
    EXPECT_EQ(WideExtractDirectory(C.In), C.Dir);
  }
  EXPECT_TRUE(WideIsDriveRoot(u"/"));
  EXPECT_FALSE(WideIsDriveRoot(u"/a"));
  EXPECT_EQ(WideAddTrailingBackslash(u""), u"/");
  EXPECT_EQ(WideAddTrailingBackslash(u"/a/"), u"/a/");
  EXPECT_EQ(WideRemoveTrailingBackslash(u"/a/"), u"/a");
  EXPECT_EQ(WideRemoveTrailingBackslash(u"/"), u"/");
  EXPECT_EQ(WideRemoveTrailingBackslash(u"/", true), u"");
  EXPECT_EQ(WideRemoveTrailingBackslash(u"a\\"), u"a\\");  // '\' is a name character
  EXPECT_TRUE(WideIsBackslashAt(u"a/b", 2));
  // Index 4 lies past the three characters and gives false instead of an error.
  EXPECT_FALSE(WideIsBackslashAt(u"a/b", 4));
}

TEST(WideText, BufferRoutines) {
  const char16_t* S = u"abcab";
  EXPECT_EQ(WideStrLength(S), 5u);
  EXPECT_EQ(WideStrScan(S, u'b'), S + 1);
  // Searching for zero finds the terminator, at offset 5, in both scan directions.
  EXPECT_EQ(WideStrScan(S, 0), S + 5);
  EXPECT_EQ(WideStrScanBack(S, u'b'), S + 4);
  EXPECT_EQ(WideStrScanBack(S, 0), S + 5);
  EXPECT_EQ(WideStrFind(S, u"ca"), S + 2);
  // An empty sought text gives null here, unlike strstr, which returns the start of the text.
  EXPECT_EQ(WideStrFind(S, u""), nullptr);
  EXPECT_EQ(WideStrFind(u"ab", u"abc"), nullptr);
  char16_t Buf[] = u"abcdef";
  WideStrMove(Buf + 1, Buf, 4);  // overlapping, forward
  EXPECT_EQ(WideString(Buf), u"aabcdf");
  // 0x6100 becomes 0x0061, the letter a, and 0x0062 becomes 0x6200. The zero unit ends the swap,
  // so no length is passed.
  char16_t Swap[] = {0x6100, 0x0062, 0};
  WideSwapByteOrder(Swap);
  EXPECT_EQ(WideString(Swap), u"a\u6200");
  WideString T = u"ace";
  WideInsertText(u"b", T, 1);
  // Index 9 is past the end of the four-character text, so nothing is inserted.
  WideInsertText(u"z", T, 9);
  EXPECT_EQ(T, u"abce");
  EXPECT_EQ(WideLowerCaseCopy(u"ABВГ"), u"abвг");
  EXPECT_EQ(WideStrCompareNoCase(u"abc", u"ABC"), 0);
}

TEST(WideText, ThousandSeparators) {
  EXPECT_EQ(WideInsertThousandSeparators(u"1234567"), u"1,234,567");
  // A length divisible by three must not produce a leading comma.
  EXPECT_EQ(WideInsertThousandSeparators(u"123456"), u"123,456");
  EXPECT_EQ(WideInsertThousandSeparators(u"123"), u"123");
  // The routine works on digits as text, so a value beyond 32 bits needs no special care.
  EXPECT_EQ(WideInsertThousandSeparators(u"5000000000"), u"5,000,000,000");
}

TEST(WideText, NewFolderNameCountsUpAndGivesUp) {
  klv::testing::TempFolder Dir("newfolder");
  WideString F = AnsiToWide(Dir.Path());
  // The trailing separator of the folder is not doubled, and a free suggested name comes back
  // without a number.
  EXPECT_EQ(WideNewFolderName(F + u"/", u"Docs"), F + u"/Docs");
  ASSERT_TRUE(CreateDirectoryW((F + u"/New Folder").c_str(), nullptr));
  EXPECT_EQ(WideNewFolderName(F, u""), F + u"/New Folder (1)");
  // A file takes the name as well as a folder does: a folder could not be made there.
  std::ofstream(WideToAnsi(F + u"/New Folder (1)")) << "x";
  EXPECT_EQ(WideNewFolderName(F, u""), F + u"/New Folder (2)");
  // With the plain name taken and the file holding number 1, these folders use up 2 to 19. The
  // next call then has no candidate left and returns an empty text.
  for (int N = 2; N <= 19; ++N)
    ASSERT_TRUE(CreateDirectoryW((F + u"/New Folder (" + WideIntToText(N) + u")").c_str(), nullptr));
  EXPECT_EQ(WideNewFolderName(F, u""), u"");
  EXPECT_TRUE(WideDirectoryExists(F));
  // The path is a folder, and WideFileExists still reports it.
  EXPECT_TRUE(WideFileExists(F + u"/New Folder"));
  EXPECT_FALSE(WideFileExists(F + u"/nothing"));
}

}  // namespace

namespace {
TEST(WideText, ExtentGrowsWithTheTextAndIsZeroForNone) {
  TFont Font;
  SIZE Empty = WideTextExtentForFont(u"", &Font);
  EXPECT_EQ(Empty.cx, 0);
  EXPECT_EQ(Empty.cy, 0);
  // Only signs and order are checked, because the exact pixel sizes depend on the font and screen.
  SIZE One = WideTextExtentForFont(u"W", &Font), Three = WideTextExtentForFont(u"WWW", &Font);
  EXPECT_GT(One.cx, 0);
  EXPECT_GT(One.cy, 0);
  EXPECT_GT(Three.cx, One.cx);
}
}  // namespace
