// The find in files' engine: occurrences as the edit control's search finds them, the
// walk's files (binary ones left out, names shown in Windows-1251), result lines and item
// values, and the worker with its batches and cancellation.
#include "aids/FindInFiles.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "classlib/Exceptions.h"
#include "editor/KlvEditSearch.h"
#include "platform/CodePages.h"

namespace klv::aids {
namespace {

namespace fs = std::filesystem;

struct Found {
  int32_t Line, Column, Length;
  std::string LineText;
  bool operator==(const Found&) const = default;
};
std::ostream& operator<<(std::ostream& O, const Found& F) {
  return O << "{" << F.Line << "," << F.Column << "," << F.Length << ",\"" << F.LineText << "\"}";
}

std::vector<Found> Occurrences(const TFindOptions& O, std::string_view Text) {
  TTextSearcher S(O);
  std::vector<TFindHit> Hits;
  S.Search(Text, "doc", "", Hits);
  std::vector<Found> R;
  for (const auto& H : Hits) {
    EXPECT_EQ(H.File(), "doc");
    R.push_back({H.Line, H.Column, H.Length, H.LineText});
  }
  return R;
}

TFindOptions Plain(std::string T, bool Case = false, bool Whole = false) {
  TFindOptions O;
  O.Text = std::move(T);
  O.CaseSensitive = Case;
  O.WholeWords = Whole;
  return O;
}
TFindOptions Regex(std::string T) {
  TFindOptions O;
  O.Text = std::move(T);
  O.RegularExpression = true;
  return O;
}

TEST(FindInFiles, OccurrencesAsTheEditControlFindsThem) {
  using V = std::vector<Found>;
  struct {
    const char* Name;
    TFindOptions Options;
    std::string Text;
    V Want;
  } Cases[] = {
      {"lines end at CR LF, CR and LF", Plain("ab"), "x ab\r\nab\rz\nabab",
       V{{1, 3, 2, "x ab"}, {2, 1, 2, "ab"}, {4, 1, 2, "abab"}, {4, 3, 2, "abab"}}},
      {"case ignored by default", Plain("Echo"), "ECHO echo", V{{1, 1, 4, "ECHO echo"}, {1, 6, 4, "ECHO echo"}}},
      {"case sensitive", Plain("Echo", true), "ECHO Echo", V{{1, 6, 4, "ECHO Echo"}}},
      {"whole words", Plain("id", false, true), "id idx $id\n_id", V{{1, 1, 2, "id idx $id"}, {1, 9, 2, "id idx $id"}}},
      {"Russian letters fold", Plain(Cp1251("привет")), Cp1251("ПРИВЕТ мир"), V{{1, 1, 6, Cp1251("ПРИВЕТ мир")}}},
      {"a match at the very end", Plain("z"), "a\nz", V{{2, 1, 1, "z"}}},
      {"no match", Plain("q"), "abc\n", V{}},
      {"regex: its own match length", Regex("a+"), "caaat\na", V{{1, 2, 3, "caaat"}, {2, 1, 1, "a"}}},
      {"regex: anchors see each line", Regex("^b"), "ab\nbc\r\nb", V{{2, 1, 1, "bc"}, {3, 1, 1, "b"}}},
      {"regex: a final break leaves an empty line", Regex("^$"), "a\n", V{{2, 1, 0, ""}}},
  };
  for (const auto& C : Cases) EXPECT_EQ(Occurrences(C.Options, C.Text), C.Want) << C.Name;
}

// Lines of matches found in the whole buffer: LF-only text has its lines counted between
// matches at once, text with CRs is walked line by line; both give each match's line,
// column and line text as the lines split one by one give them.
TEST(FindInFiles, MatchesFoundInTheWholeBufferGetTheirLines) {
  std::string Long;
  for (int I = 0; I < 500; ++I) Long += (I % 97 == 0 ? "a needle here" : "nothing") + std::string(I % 3, '\n') + "\n";
  struct Row {
    const char* Name;
    TFindOptions Options;
    std::string Text;
  } const Rows[] = {
      {"matches many lines apart", Plain("needle", true), Long},
      {"the same, case ignored", Plain("NEEDLE"), Long},
      {"several on a line, empty lines between", Plain("ab", true), "ab ab\n\n\nxab\n\nab"},
      {"first and last line, no final break", Plain("q", true), "q\nx\nq"},
      {"a final break", Plain("q", true), "x\nq\n"},
      {"CR LF lines", Plain("needle", true), "needle\r\n\r\nx\r\nneedle needle\r\n"},
      {"lone CRs and LFs mixed", Plain("ab", true), "ab\rx\n\rab\r\nab\n"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    // Lines split one by one (CR LF, CR or LF), the text found in each.
    std::vector<Found> Want;
    int32_t Line = 1;
    for (size_t Start = 0;;) {
      const size_t End = std::min(R.Text.find_first_of("\r\n", Start), R.Text.size());
      const std::string L = R.Text.substr(Start, End - Start);
      for (const Found& F : Occurrences(R.Options, L)) Want.push_back({Line, F.Column, F.Length, L});
      if (End == R.Text.size()) break;
      Start = End + (R.Text.compare(End, 2, "\r\n") == 0 ? 2 : 1);
      ++Line;
    }
    ASSERT_FALSE(Want.empty());
    EXPECT_EQ(Occurrences(R.Options, R.Text), Want);
  }
}

// A case-sensitive text is found by its bytes directly: the same places as the edit
// control's engine finds, left to right and not overlapping, on both sides of every
// sixteen-byte step, at the text's very end and with bytes above 127.
TEST(FindInFiles, BytesFoundDirectlyWhereTheEngineFindsThem) {
  std::string Mixed;
  for (int I = 0; I < 300; ++I) {
    const char C = char(I * 37 % 251 + 1);
    Mixed += C == '\r' || C == '\n' ? 'x' : C;  // one text, one line
  }
  struct Row {
    const char* Name;
    std::string Pattern, Text;
  } const Rows[] = {
      {"overlapping runs", "aa", "aaaaa b aaa"},
      {"one byte", "x", "x..x...............x"},
      {"at the end", "needle", std::string(40, '.') + "needle"},
      {"across each step", "abc",
       [] {
         std::string T;
         for (int I = 0; I < 64; ++I) T += std::string(size_t(I % 17), '-') + "abc";
         return T;
       }()},
      {"longer than the text", "needle", "need"},
      {"bytes above 127", std::string("\xD4\xE0\xE9\xEB"), std::string(20, '\xD4') + "\xD4\xE0\xE9\xEB" + Mixed},
      {"first and last bytes without the middle", "a-z", std::string(100, 'a') + "a+z a-z" + std::string(50, 'z')},
      {"mixed bytes", Mixed.substr(100, 5), Mixed + Mixed},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    TKlvEditSearch Engine(nullptr);
    Engine.SetOptions(TKlvSearchOptions{ssoMatchCase});
    Engine.SetPattern(R.Pattern);
    std::vector<size_t> Want, Got;
    for (int32_t I = 0, N = Engine.FindAll(R.Text); I < N; ++I) Want.push_back(size_t(Engine.GetMatchPos(I) - 1));
    for (size_t P = FindLiteral(R.Text, 0, R.Pattern); P != std::string_view::npos;
         P = FindLiteral(R.Text, P + R.Pattern.size(), R.Pattern))
      Got.push_back(P);
    EXPECT_EQ(Got, Want);
    EXPECT_EQ(Occurrences(Plain(R.Pattern, true), R.Text).size(), Want.size());
  }
}

// A hit in a very long line keeps the line's start only, and forms the result line and
// value the whole line would: the line is fitted to the list's width anyway.
TEST(FindInFiles, AHitInAVeryLongLineKeepsItsStartAndFormsTheSameResult) {
  const std::string Line = std::string(3000, 'a') + "needle" + std::string(2000, 'b');
  const std::vector<Found> Hits = Occurrences(Plain("needle", true), "x\n" + Line + "\n");
  ASSERT_EQ(Hits.size(), 1u);
  EXPECT_EQ(Hits[0].Line, 2);
  EXPECT_EQ(Hits[0].Column, 3001);
  EXPECT_EQ(Hits[0].LineText, Line.substr(0, kHitLineBytes));
  const auto Fit = [](const std::string& T) { return T.substr(0, 60) + "..."; };
  TFindHit Kept, Whole;
  Kept.Source = Whole.Source = std::make_shared<const TFindSourceFile>(TFindSourceFile{"/d/f.js", "/d/f.js"});
  Kept.Line = Whole.Line = 2;
  Kept.Column = Whole.Column = 3001;
  Kept.Length = Whole.Length = 6;
  Kept.LineText = Hits[0].LineText;
  Whole.LineText = Line;
  std::string KeptText, KeptValue, WholeText, WholeValue;
  FormFindResult(Kept, Fit, KeptText, &KeptValue);
  FormFindResult(Whole, Fit, WholeText, &WholeValue);
  EXPECT_EQ(KeptText, WholeText);
  EXPECT_EQ(KeptValue, WholeValue);
}

TEST(FindInFiles, ARejectedExpressionRaises) {
  TFindOptions O;
  O.Text = "a(";
  O.RegularExpression = true;
  EXPECT_THROW(
      {
        TTextSearcher S(O);
        std::vector<TFindHit> H;
        S.Search("a(", "d", "", H);
      },
      Exception);
}

TEST(FindInFiles, ResultLinesAndItemValues) {
  TFindHit H;
  H.Source = std::make_shared<const TFindSourceFile>(TFindSourceFile{"/w/a(1).php", ""});
  H.Line = 12;
  H.Column = 5;
  H.Length = 3;
  H.LineText = "abc def";
  EXPECT_EQ(FindResultLine(H, nullptr), "/w/a(1).php(12): abc def");
  // Position: the column after the 17 characters of "/w/a(1).php(12): ".
  EXPECT_EQ(FindItemValue(H), "(22)3-5");
  std::string File;
  int32_t Line = 0, Column = 0;
  ASSERT_TRUE(ParseFindResult(FindResultLine(H, nullptr), FindItemValue(H), File, Line, Column));
  EXPECT_EQ(File, "/w/a(1).php");  // a path holding "(" and ")" still opens at its line
  EXPECT_EQ(Line, 12);
  EXPECT_EQ(Column, 5);
  EXPECT_FALSE(ParseFindResult("no line", "(1)1-1", File, Line, Column));

  // A long line is fitted; the position still counts in the full line.
  H.LineText = std::string(300, 'x');
  H.Column = 200;
  EXPECT_EQ(FindResultLine(H, [](const std::string& T) { return T.substr(0, 10) + "..."; }),
            "/w/a(1).php(12): xxxxxxxxxx...");
  EXPECT_EQ(FindItemValue(H), "(217)3-200");
}

// The list forms every hit into the same two texts, kept from hit to hit: what a longer
// hit left must not show in a shorter one's.
TEST(FindInFiles, ResultsFormedIntoKeptTextsMatchTheOneByOneForms) {
  auto Hit = [](const std::string& File, int32_t Line, int32_t Column, int32_t Length, std::string LineText) {
    TFindHit H;
    H.Source = std::make_shared<const TFindSourceFile>(TFindSourceFile{File, ""});
    H.Line = Line;
    H.Column = Column;
    H.Length = Length;
    H.LineText = std::move(LineText);
    return H;
  };
  struct Row {
    const char* Name;
    TFindHit H;
    const char* Text;
    const char* Value;
  };
  const auto Fit = [](const std::string& T) { return T.substr(0, 4) + "..."; };
  const Row Rows[] = {
      {"long path, big numbers", Hit("/a/very/long/path/to/the/file.html", 1234567, 98765, 14, "the line"),
       "/a/very/long/path/to/the/file.html(1234567): the line", "(98810)14-98765"},
      {"short after long", Hit("b", 1, 1, 1, "x"), "b(1): x", "(7)1-1"},
      {"fitted line", Hit("c", 2, 250, 3, std::string(300, 'y')), "c(2): yyyy...", "(256)3-250"},
      {"empty line text", Hit(Cp1251("Документ 2"), 7, 1, 0, ""), nullptr, "(16)0-1"},
  };
  std::string Text = "left from before", Value = "(999)999-999";
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    FormFindResult(R.H, Fit, Text, &Value);
    EXPECT_EQ(Text, R.Text ? std::string(R.Text) : Cp1251("Документ 2(7): "));
    EXPECT_EQ(Value, R.Value);
    EXPECT_EQ(Text, FindResultLine(R.H, Fit));
    EXPECT_EQ(Value, FindItemValue(R.H));
  }
}

// Files are read whole whatever their size says: the size seen first, none at all (as the
// system's own status files give), or more than the first read block.
TEST(FindInFiles, FilesReadWhole) {
  const fs::path Dir = fs::temp_directory_path() / ("klv_fif_read_" + std::to_string(::getpid()));
  fs::create_directories(Dir);
  struct Row {
    const char* Name;
    std::string Content;
  };
  const Row Rows[] = {
      {"empty", ""},
      {"small", "one\ntwo\n"},
      {"one spare block", std::string(4096, 'a')},
      {"larger than the spare block", std::string(70000, 'b') + "end"},
  };
  std::string Buffer = "left from before";
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const fs::path P = Dir / "f.txt";
    std::ofstream(P, std::ios::binary | std::ios::trunc) << R.Content;
    ASSERT_TRUE(ReadWholeFile(P.string(), Buffer));
    EXPECT_EQ(Buffer, R.Content);
  }
  // A file whose size reads 0 while it holds text.
  std::string Status;
  ASSERT_TRUE(ReadWholeFile("/proc/self/status", Status));
  EXPECT_NE(Status.find("Name:"), std::string::npos);
  EXPECT_GT(Status.size(), 100u);
  // A limit refuses a longer file and reads one of its length.
  std::ofstream(Dir / "ten.txt", std::ios::binary | std::ios::trunc) << "0123456789";
  EXPECT_FALSE(ReadWholeFile((Dir / "ten.txt").string(), Buffer, 9));
  ASSERT_TRUE(ReadWholeFile((Dir / "ten.txt").string(), Buffer, 10));
  EXPECT_EQ(Buffer, "0123456789");
  // A folder and a missing file cannot be read, and say so.
  EXPECT_FALSE(ReadWholeFile(Dir.string(), Buffer));
  EXPECT_FALSE(ReadWholeFile((Dir / "missing").string(), Buffer));
  fs::remove_all(Dir);
}

// What a search of the file in blocks of Block bytes finds, as Found rows.
std::vector<Found> FoundInBlocks(const TFindOptions& O, const std::string& Path, size_t Block,
                                 TFileSearched* Result = nullptr, const std::function<bool()>& Stop = {}) {
  TTextSearcher S(O);
  std::vector<TFindHit> Hits;
  std::string Buffer;
  const TFileSearched R = SearchFileInBlocks(S, Path, "f", Buffer, Hits, Stop, Block);
  if (Result) *Result = R;
  std::vector<Found> Out;
  for (const auto& H : Hits) Out.push_back({H.Line, H.Column, H.Length, H.LineText});
  return Out;
}

// A file searched a block at a time finds what the search of its whole text finds, with
// matches across every block boundary, line breaks split between blocks, lines longer
// than a block and the empty lines a final break leaves.
TEST(FindInFiles, SearchInBlocksFindsWhatTheWholeTextHolds) {
  const fs::path P = fs::temp_directory_path() / ("klv_fif_blocks_" + std::to_string(::getpid()) + ".txt");
  struct Row {
    const char* Name;
    TFindOptions Options;
    std::string Content;
  } Rows[] = {
      {"matches on every line", Plain("needle"), "a needle\nneedle b\n\nxx needle needle\nneedle"},
      {"CR LF and lone CR breaks", Plain("ab"), "x ab\r\nab\rz\r\n\r\nabab\r"},
      {"a line longer than the blocks", Plain("needle"),
       std::string(50, 'x') + "needle" + std::string(30, 'y') + "\nneedle"},
      {"empty lines and a final break", Regex("^$"), "a\n\nb\r\n\r\n\n"},
      {"anchored expression", Regex("^n[a-z]+"), "needle\n xneedle\nnext\r\nno"},
      {"no final break", Plain("e"), "e\ne"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    std::ofstream(P, std::ios::binary | std::ios::trunc) << R.Content;
    const std::vector<Found> Whole = Occurrences(R.Options, R.Content);
    ASSERT_FALSE(Whole.empty());
    for (size_t Block : {1, 2, 3, 5, 7, 16, 4096}) {
      SCOPED_TRACE("block " + std::to_string(Block));
      TFileSearched Result{};
      EXPECT_EQ(FoundInBlocks(R.Options, P.string(), Block, &Result), Whole);
      EXPECT_EQ(Result, TFileSearched::Searched);
    }
  }
  // The fixture in plain sight: "needle" spans the boundary after the 7th byte.
  std::ofstream(P, std::ios::binary | std::ios::trunc) << "line\nneedle\n";
  EXPECT_EQ(FoundInBlocks(Plain("needle"), P.string(), 7), (std::vector<Found>{{2, 1, 6, "needle"}}));
  fs::remove(P);
}

// A large file costs a block and a line, not its size; the binary probe still sees its
// first bytes, however small the block.
TEST(FindInFiles, SearchInBlocksHoldsABlockNotTheFile) {
  const fs::path P = fs::temp_directory_path() / ("klv_fif_large_" + std::to_string(::getpid()) + ".txt");
  {
    std::ofstream Out(P, std::ios::binary);
    const std::string Line = std::string(90, '.') + " needle\n";  // 98 bytes
    for (int I = 0; I < 100000; ++I) Out << Line;                 // 9.8 MB
  }
  TFindOptions O;
  O.Text = "needle";
  TTextSearcher S(O);
  std::vector<TFindHit> Hits;
  std::string Buffer;
  ASSERT_EQ(SearchFileInBlocks(S, P.string(), "f", Buffer, Hits, {}, 64 * 1024), TFileSearched::Searched);
  ASSERT_EQ(Hits.size(), 100000u);
  EXPECT_EQ(Hits.back().Line, 100000);
  EXPECT_LT(Buffer.capacity(), 512u * 1024) << "the buffer grew towards the file's size";

  std::ofstream(P, std::ios::binary | std::ios::trunc) << std::string(kBinaryProbeBytes / 2, 'n') << '\0' << "needle";
  Hits.clear();
  EXPECT_EQ(SearchFileInBlocks(S, P.string(), "f", Buffer, Hits, {}, 16), TFileSearched::Binary);
  EXPECT_TRUE(Hits.empty());
  fs::remove(P);
}

// A file smaller than a block gets room for what it holds, not a whole block: a tree of
// small files is not paid for a megabyte of cleared room each.
TEST(FindInFiles, ASmallFileTakesRoomForItsSizeNotABlock) {
  const fs::path P = fs::temp_directory_path() / ("klv_fif_small_" + std::to_string(::getpid()) + ".txt");
  std::ofstream(P, std::ios::binary | std::ios::trunc) << "one needle\ntwo\n";
  TFindOptions O;
  O.Text = "needle";
  TTextSearcher S(O);
  std::vector<TFindHit> Hits;
  std::string Buffer;
  ASSERT_EQ(SearchFileInBlocks(S, P.string(), "f", Buffer, Hits), TFileSearched::Searched);
  ASSERT_EQ(Hits.size(), 1u);
  EXPECT_EQ(Hits[0].Line, 1);
  EXPECT_LT(Buffer.capacity(), kSearchBlockBytes / 16);
  fs::remove(P);
}

// Cancel is seen within a file, after the block being searched: the hits before it stay.
TEST(FindInFiles, StopIsAskedAfterEachBlock) {
  const fs::path P = fs::temp_directory_path() / ("klv_fif_stop_" + std::to_string(::getpid()) + ".txt");
  {
    std::ofstream Out(P, std::ios::binary);
    for (int I = 0; I < 1000; ++I) Out << "needle " << std::string(92, '.') << "\n";  // 100 KB: past the probe
  }
  TFindOptions O;
  O.Text = "needle";
  int Asked = 0;
  TFileSearched Result{};
  const std::vector<Found> Got = FoundInBlocks(O, P.string(), 4096, &Result, [&] { return ++Asked == 1; });
  EXPECT_EQ(Result, TFileSearched::Stopped);
  EXPECT_EQ(Asked, 1);
  ASSERT_FALSE(Got.empty());
  EXPECT_LT(Got.size(), 1000u);
  EXPECT_EQ(Got.front().Line, 1);
  fs::remove(P);
}

class FindOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("klv_fif_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }
  // A search for "needle" in the whole folder, not started.
  TFindInFilesThread* NeedleSearch() const {
    TFindOptions O;
    O.Text = "needle";
    TFindSource S;
    S.Folder = Dir.string();
    return new TFindInFilesThread(O, S);
  }
  void Make(const std::string& Rel, const std::string& Text) {
    fs::create_directories((Dir / Rel).parent_path());
    std::ofstream(Dir / Rel, std::ios::binary) << Text;
  }
  fs::path Dir;
};

TEST_F(FindOnDisk, FolderWalkedInOrderBinaryFilesLeftOutNamesShownInWindows1251) {
  Make("b.php", "needle\n");
  Make("a.html", "needle in html\n");  // not matching the mask
  Make("sub.d/c.php", "x\nneedle\n");
  std::string Bin = "needle";
  Bin += '\0';
  Make("z/bin.php", Bin + "needle");
  std::string LateNul(40000, 'x');
  Make("z/late.php", LateNul + '\0' + "needle");  // a NUL after the probe: searched
  Make("\xd0\xb4.php", "needle");                 // "д" in UTF-8
  Make("\xe4\xb8\xad.php", "needle");             // a name Windows-1251 cannot hold
  fs::create_directory_symlink(Dir, Dir / "sub.d" / "loop");
  TFindOptions O;
  O.Text = "needle";
  TFindSource S;
  S.Folder = Dir.string();
  S.Mask = "*.php";
  S.Subfolders = true;
  std::vector<TFindHit> Hits;
  EXPECT_EQ(FindInFilesNow(O, S, [&](std::vector<TFindHit>&& B) { Hits.insert(Hits.end(), B.begin(), B.end()); }), 5u);
  std::vector<std::string> Files;
  for (const auto& H : Hits) Files.push_back(H.File() + ":" + std::to_string(H.Line));
  const std::string D = Cp1251(std::string_view(Dir.string())) + "/";
  EXPECT_EQ(Files,
            (std::vector<std::string>{D + "b.php:1", D + "sub.d/c.php:2", D + "z/late.php:1", D + Cp1251("д.php:1"),
                                      D + "\x98"
                                          "E4\x98"
                                          "B8\x98"
                                          "AD.php:1"}));
  ASSERT_EQ(Hits.size(), 5u);
  EXPECT_EQ(Hits[4].NativePath(), (Dir / "\xe4\xb8\xad.php").string());  // opened by its real name
  EXPECT_EQ(Hits[2].Column, 40002);
}

// A FIFO without a writer and a device among the files are left out at once: the
// open never waits and only regular files are read. A search that still waits is freed by
// a writer, so the test ends either way.
TEST_F(FindOnDisk, WhatIsNotARegularFileIsLeftOutWithoutWaiting) {
  Make("a.txt", "needle\n");
  const fs::path Fifo = Dir / "pipe.txt";
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", Dir / "zero.txt");
  Make("z.txt", "a needle\n");
  TFindOptions O;
  O.Text = "needle";
  TFindSource S;
  S.Folder = Dir.string();
  std::atomic<bool> Done{false};
  size_t Found = 0;
  std::thread Search([&] {
    Found = FindInFilesNow(O, S, {});
    Done = true;
  });
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Done && std::chrono::steady_clock::now() < Deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool Waited = !Done;
  if (Waited) ::close(::open(Fifo.c_str(), O_WRONLY | O_NONBLOCK));  // lets a waiting open go on
  Search.join();
  EXPECT_FALSE(Waited) << "the search waited on the FIFO";
  EXPECT_EQ(Found, 2u);
  std::string Buffer;
  for (const char* Path : {"/dev/zero", "/dev/null"}) EXPECT_FALSE(ReadWholeFile(Path, Buffer)) << Path;
}

// Russian in UTF-8 files (with and without the mark) is found by the Windows-1251 search
// text, at the column the opened document shows, and the result line reads right; a
// Windows-1251 file is found as before.
TEST_F(FindOnDisk, RussianIsFoundInUtf8FilesAsInTheirDocuments) {
  Make("utf8.php", "<?php\n$a = 'Файл'; // Сохранить\n");
  Make("bom.php",
       "\xEF\xBB\xBF"
       "Сохранить\n");
  Make("cp1251.php", Cp1251("x Сохранить\n"));
  TFindOptions O;
  O.Text = Cp1251("Сохранить");
  TFindSource S;
  S.Folder = Dir.string();
  S.Mask = "*.php";
  std::vector<TFindHit> Hits;
  EXPECT_EQ(FindInFilesNow(O, S, [&](std::vector<TFindHit>&& B) { Hits.insert(Hits.end(), B.begin(), B.end()); }), 3u);
  ASSERT_EQ(Hits.size(), 3u);
  struct {
    std::string File;
    int32_t Line, Column;
    std::string LineText;
  } const Want[] = {{"bom.php", 1, 1, Cp1251("Сохранить")},
                    {"cp1251.php", 1, 3, Cp1251("x Сохранить")},
                    {"utf8.php", 2, 17, Cp1251("$a = 'Файл'; // Сохранить")}};
  for (size_t I = 0; I < Hits.size(); ++I) {
    SCOPED_TRACE(Want[I].File);
    EXPECT_NE(Hits[I].File().find(Want[I].File), std::string::npos) << Hits[I].File();
    EXPECT_EQ(Hits[I].Line, Want[I].Line);
    EXPECT_EQ(Hits[I].Column, Want[I].Column);
    EXPECT_EQ(Hits[I].LineText, Want[I].LineText);
  }
}

// An ASCII search text in a UTF-8 file: a block whose bytes do not hold it is passed over
// undecoded, and one that does is decoded as before, so columns and lines are the
// document's. A '?' in the search text also matches a character Windows-1251 lacks (the
// decoding's '?'), which the file's bytes do not show.
TEST_F(FindOnDisk, AsciiSearchTextsInUtf8FilesAsInTheirDocuments) {
  auto Zhe = [](size_t N) {
    std::string T;
    for (size_t I = 0; I < N; ++I) T += "ж";
    return T;
  };
  struct Row {
    const char* Name;
    std::string Text;
    bool CaseSensitive;
    std::string Content;
    std::vector<Found> Want;
  } const Rows[] = {
      {"after Russian: the decoded column",
       "needle",
       true,
       "<?php\n// Файл needle\n",
       {{2, 9, 6, Cp1251("// Файл needle")}}},
      {"a character Windows-1251 lacks matched by '?'",
       "a?b",
       true,
       "x a\xe4\xb8\xad"
       "b\n",
       {{1, 3, 3, "x a?b"}}},
      {"case ignored",
       "NEEDLE",
       false,
       "Файл\nneedle Needle\n",
       {{2, 1, 6, "needle Needle"}, {2, 8, 6, "needle Needle"}}},
      {"not in the bytes", "needle", true, "Файл\nnothing here\n", {}},
      {"with the mark",
       "needle",
       true,
       "\xEF\xBB\xBF"
       "Файл needle",
       {{1, 6, 6, Cp1251("Файл needle")}}},
      {"a long Russian line: its first characters kept, each hit's column counted",
       "needle",
       true,
       Zhe(2000) + " needle x needle\nneedle",
       {{1, 2002, 6, Cp1251(Zhe(1024))}, {1, 2011, 6, Cp1251(Zhe(1024))}, {2, 1, 6, "needle"}}},
      {"a character Windows-1251 lacks before the hit",
       "needle",
       true,
       "\xe4\xb8\xad needle\n",
       {{1, 3, 6, "? needle"}}},
  };
  int N = 0;
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    const std::string Name = "f" + std::to_string(N++) + ".php";
    Make(Name, R.Content);
    TFindSource S;
    S.Folder = Dir.string();
    S.Mask = Name;
    std::vector<Found> Got;
    FindInFilesNow(Plain(R.Text, R.CaseSensitive), S, [&](std::vector<TFindHit>&& B) {
      for (const auto& H : B) Got.push_back({H.Line, H.Column, H.Length, H.LineText});
    });
    EXPECT_EQ(Got, R.Want);
  }
}

// A file that changes between its opening (when its size is taken) and its reading is
// searched as it then stands, to its real end: grown past its size, cut short, or removed
// (still read through its open handle).
TEST_F(FindOnDisk, AFileChangedAfterItWasOpenedIsSearchedAsItStands) {
  const std::string Start = "needle one\n" + std::string(100, '.') + "\nneedle two\n";
  const std::string Grown = std::string(200000, 'g') + "\nthree needle\n";  // past the size, past a read
  struct Row {
    const char* Name;
    std::function<void(const fs::path&)> Change;
    std::vector<int32_t> Lines;
  } const Rows[] = {
      {"grown", [&](const fs::path& P) { std::ofstream(P, std::ios::binary | std::ios::app) << Grown; }, {1, 3, 5}},
      {"cut short", [](const fs::path& P) { fs::resize_file(P, 20); }, {1}},
      {"removed", [](const fs::path& P) { fs::remove(P); }, {1, 3}},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    Make("f.txt", Start);
    TSearchedFile F;
    ASSERT_TRUE(F.Open((Dir / "f.txt").string()));
    R.Change(Dir / "f.txt");
    TTextSearcher S(Plain("needle", true));
    std::string Buffer;
    std::vector<TFindHit> Hits;
    EXPECT_EQ(SearchOpenFileInBlocks(S, F, (Dir / "f.txt").string(), "f", Buffer, Hits), TFileSearched::Searched);
    std::vector<int32_t> Lines;
    for (const auto& H : Hits) Lines.push_back(H.Line);
    EXPECT_EQ(Lines, R.Lines);
  }
  // Files listed, then one removed and one grown before their turn: the removed one is
  // passed over, the grown one searched whole.
  Make("a.txt", "needle\n");
  Make("b.txt", "needle\n");
  Make("c.txt", "needle\n");
  fs::remove(Dir / "f.txt");
  TFindSource Src;
  Src.Folder = Dir.string();
  std::vector<std::string> Found;
  FindInFilesNow(Plain("needle", true), Src, [&](std::vector<TFindHit>&& B) {
    for (const auto& H : B)
      Found.push_back(fs::path(H.NativePath()).filename().string() + ":" + std::to_string(H.Line));
    if (Found.size() == 1) {
      fs::remove(Dir / "b.txt");
      std::ofstream(Dir / "c.txt", std::ios::binary | std::ios::app) << Grown;
    }
  });
  EXPECT_EQ(Found, (std::vector<std::string>{"a.txt:1", "c.txt:1", "c.txt:3"}));
}

TEST(FindInFiles, BinaryProbe) {
  EXPECT_FALSE(LooksBinary("plain text"));
  EXPECT_TRUE(LooksBinary(std::string_view("a\0b", 3)));
  EXPECT_FALSE(LooksBinary(std::string(kBinaryProbeBytes, 'x') + '\0'));
}

// Runs the window thread's loop until Done or the deadline.
bool PumpUntil(const std::function<bool()>& Done) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!Done() && std::chrono::steady_clock::now() < Deadline) klv::classlib::CheckSynchronize(20);
  return Done();
}

TEST_F(FindOnDisk, TheWorkerHandsHitsOverInBatchesOnTheWindowThread) {
  for (int I = 0; I < 50; ++I) Make("f" + std::to_string(100 + I) + ".txt", "one needle\nneedle two\n");
  auto* T = NeedleSearch();
  std::vector<TFindHit> Got;
  int32_t LastDone = 0, LastTotal = 0;
  bool Finished = false, WasCancelled = true;
  T->OnHits = [&](std::vector<TFindHit>&& B) {
    EXPECT_TRUE(TThread::IsMainThread());
    for (auto& H : B) Got.push_back(std::move(H));
  };
  T->OnProgress = [&](int32_t Done, int32_t Total, const std::string&) {
    LastDone = Done;
    LastTotal = Total;
  };
  T->OnDone = [&](bool Cancelled, const std::string& Error) {
    Finished = true;
    WasCancelled = Cancelled;
    EXPECT_EQ(Error, "");
  };
  T->Start();
  EXPECT_TRUE(PumpUntil([&] { return Finished; }));
  T->WaitFor();
  TObject::Free(T);
  EXPECT_FALSE(WasCancelled);
  EXPECT_EQ(Got.size(), 100u);
  EXPECT_EQ(LastDone, 50);
  EXPECT_EQ(LastTotal, 50);
  EXPECT_EQ(Got.front().Line, 1);
  EXPECT_EQ(Got.back().Line, 2);
}

TEST_F(FindOnDisk, CancelKeepsWhatWasFoundAndStopsBeforeTheNextFile) {
  // A thousand hits a file: the search hands over a full batch after each file and waits
  // for the one before to be taken, so the cancel the first batch brings reaches it early
  // however slow the window thread is (with a hit a file, a loaded machine let it search
  // every file before the first batch was taken).
  constexpr size_t kFiles = 200, kPerFile = 1000;
  std::string Text;
  for (size_t K = 0; K < kPerFile; ++K) Text += "needle\n";
  for (size_t I = 0; I < kFiles; ++I) Make("f" + std::to_string(1000 + I) + ".txt", Text);
  auto* T = NeedleSearch();
  size_t Got = 0;
  bool Finished = false, WasCancelled = false;
  T->OnHits = [&](std::vector<TFindHit>&& B) {
    Got += B.size();
    T->Cancel();  // the first batch cancels
  };
  T->OnDone = [&](bool Cancelled, const std::string&) {
    Finished = true;
    WasCancelled = Cancelled;
  };
  T->Start();
  EXPECT_TRUE(PumpUntil([&] { return Finished; }));
  TObject::Free(T);
  EXPECT_TRUE(WasCancelled);
  EXPECT_GE(Got, 1u);
  EXPECT_LT(Got, kFiles * kPerFile);
}

TEST(FindInFiles, OpenDocumentsAreSearchedUnderTheirKeys) {
  TFindOptions O;
  O.Text = "x";
  TFindSource S;
  S.Documents = {{Cp1251("Документ 1"), "a\r\nx"}, {"/w/b.html", "x"}};
  std::vector<TFindHit> Hits;
  FindInFilesNow(O, S, [&](std::vector<TFindHit>&& B) { Hits.insert(Hits.end(), B.begin(), B.end()); });
  ASSERT_EQ(Hits.size(), 2u);
  EXPECT_EQ(FindResultLine(Hits[0], nullptr), Cp1251("Документ 1(2): x"));
  EXPECT_EQ(Hits[1].File(), "/w/b.html");
  EXPECT_EQ(Hits[1].NativePath(), "");
}

}  // namespace
}  // namespace klv::aids
