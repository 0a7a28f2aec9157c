#include "editor/KlvEditTextBuffer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "classlib/Exceptions.h"
#include "classlib/Streams.h"
#include "classlib/SysUtils.h"
#include "platform/SessionEndTesting.h"
#include "platform/TestSupport.h"

namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

Lines LinesOf(const TKlvEditStringList& L) {
  Lines R;
  for (int32_t I = 0; I < L.GetCount(); ++I) R.push_back(L.Get(I));
  return R;
}

void Fill(TKlvEditStringList& L, const Lines& Src) {
  for (const std::string& S : Src) L.Add(S);
}

std::string SaveStream(TKlvEditStringList& L) {
  TStringStream S;
  L.SaveToStream(&S);
  return S.GetDataString();
}

void LoadBytes(TKlvEditStringList& L, const std::string& Bytes) {
  TStringStream S(Bytes);
  S.Seek(0, soFromEnd);  // the position is ignored: loading always starts at 0
  L.LoadFromStream(&S);
}

std::string ReadFile(const std::string& Name) {
  std::ifstream F(Name, std::ios::binary);
  std::stringstream SS;
  SS << F.rdbuf();
  return SS.str();
}

void WriteFile(const std::string& Name, const std::string& Bytes) {
  std::ofstream F(Name, std::ios::binary | std::ios::trunc);
  F << Bytes;
}

std::string TempName(const std::string& Leaf) { return testing::TempDir() + "klv_buffer_" + Leaf; }

// Logs every notification of a buffer in order.
struct Recorder : TObject {
  std::vector<std::string> Log;
  TKlvEditStringList* List = nullptr;
  explicit Recorder(TKlvEditStringList& L) : List(&L) {
    L.OnChanging = MakeEvent(this, &Recorder::Changing);
    L.OnChange = MakeEvent(this, &Recorder::Change);
    L.OnCleared = MakeEvent(this, &Recorder::Cleared);
    L.OnInserted = MakeEvent(this, &Recorder::Inserted);
    L.OnDeleted = MakeEvent(this, &Recorder::Deleted);
    L.OnPut = MakeEvent(this, &Recorder::Put);
  }
  void Changing(TObject*) { Log.push_back("changing"); }
  void Change(TObject*) { Log.push_back("change"); }
  void Cleared(TObject*) { Log.push_back("cleared"); }
  void Inserted(TObject*, int32_t I, int32_t N) {
    Log.push_back("inserted " + std::to_string(I) + " " + std::to_string(N));
  }
  void Deleted(TObject*, int32_t I, int32_t N) {
    Log.push_back("deleted " + std::to_string(I) + " " + std::to_string(N));
  }
  void Put(TObject*, int32_t I, int32_t N) { Log.push_back("put " + std::to_string(I) + " " + std::to_string(N)); }
};

// --- Loading and saving ---------------------------------------------------------

struct LoadCase {
  std::string Bytes;
  bool AppendFinalBreak;
  Lines Expected;
  TKlvLineBreakStyle Style;
  std::string Saved;
};

const LoadCase kLoadCases[] = {
    {"a\r\nb\r\n", true, {"a", "b"}, lbsCRLF, "a\r\nb\r\n"},
    {"a\nb", true, {"a", "b"}, lbsLF, "a\nb\n"},
    {"a\rb\r", true, {"a", "b"}, lbsCR, "a\rb\r"},
    {"a\r\nb\nc", true, {"a", "b", "c"}, lbsCRLF, "a\r\nb\nc\r\n"},  // mixed: each line keeps its end
    {"abc", true, {"abc"}, lbsCRLF, "abc\r\n"},                      // no break at all
    {"", true, {}, lbsCRLF, ""},
    {"a\n\rb", true, {"a", "", "b"}, lbsLF, "a\n\rb\n"},  // LF CR: two breaks
    {"a\0b\nc\0\n"s, true, {"a\0b"s, "c\0"s}, lbsLF, "a\0b\nc\0\n"s},
    {"\xCF\xF0\xE8\xE2\xE5\xF2\r\n", true, {"\xCF\xF0\xE8\xE2\xE5\xF2"}, lbsCRLF, "\xCF\xF0\xE8\xE2\xE5\xF2\r\n"},
    {"\n", true, {""}, lbsLF, "\n"},
    {"\r\n\r\n", true, {"", ""}, lbsCRLF, "\r\n\r\n"},
    {"\r", true, {""}, lbsCR, "\r"},
    {"\r\r\n", true, {"", ""}, lbsCRLF, "\r\r\n"},
    {"a\nb\n", false, {"a", "b", ""}, lbsLF, "a\nb\n"},
    {"a\nb", false, {"a", "b"}, lbsLF, "a\nb"},
    {"", false, {}, lbsCRLF, ""},
    {"\r\n", false, {"", ""}, lbsCRLF, "\r\n"},
    {"x\0"s, false, {"x\0"s}, lbsCRLF, "x\0"s},
    {"a\rb\r", false, {"a", "b", ""}, lbsCR, "a\rb\r"},
    {"a\rb\r\nc\nd", false, {"a", "b", "c", "d"}, lbsCRLF, "a\rb\r\nc\nd"},  // a tie goes to CR LF
    {"l1\nline2 \r inside\nl3\n", false, {"l1", "line2 ", " inside", "l3", ""}, lbsLF, "l1\nline2 \r inside\nl3\n"},
    {"a\rb\rc\nd", true, {"a", "b", "c", "d"}, lbsCR, "a\rb\rc\nd\r"},  // the most frequent end
};

// While a Put of a long line without tabs is reported, the buffer tells which part of
// it changed (so that word wrap need not look at the whole line); a short line, a line
// with tabs, or one that gets a tab tells nothing, and nothing is told after the report.
TEST(KlvEditStringList, PutOfALongLineTellsWhereItChanged) {
  const std::string Long = std::string(3000, 'a') + std::string(3000, 'b');
  struct Case {
    const char* Name;
    std::string Before, After;
    bool Told;
    int32_t Prefix, OldEnd, NewEnd;
  } Cases[] = {
      {"a character typed in the middle", Long, Long.substr(0, 3000) + "x" + Long.substr(3000), true, 3000, 3000, 3001},
      {"a character taken from the middle", Long, Long.substr(0, 2999) + Long.substr(3000), true, 2999, 3000, 2999},
      {"the last character replaced", Long, Long.substr(0, 5999) + "z", true, 5999, 6000, 6000},
      {"a run repeated by the insertion", Long, Long.substr(0, 10) + "a" + Long.substr(10), true, 3000, 3000, 3001},
      {"the same text", Long, Long, true, 6000, 6000, 6000},
      {"a tab typed", Long, Long.substr(0, 10) + "\t" + Long.substr(10), false, 0, 0, 0},
      {"a line with a tab", "\t" + Long, "\t" + Long + "x", false, 0, 0, 0},
      {"a short line", "abc", "abxc", false, 0, 0, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TKlvEditStringList L;
    Fill(L, {"first", C.Before});
    L.GetExpandedLength(1);  // measured, as word wrap and painting measure it
    bool Told = false;
    int32_t Prefix = -1, OldEnd = -1, NewEnd = -1;
    L.OnPut = [&](TObject*, int32_t Index, int32_t) { Told = L.GetPutChange(Index, Prefix, OldEnd, NewEnd); };
    L.Put(1, C.After);
    EXPECT_EQ(Told, C.Told);
    if (C.Told) {
      EXPECT_EQ(Prefix, C.Prefix);
      EXPECT_EQ(OldEnd, C.OldEnd);
      EXPECT_EQ(NewEnd, C.NewEnd);
    }
    EXPECT_FALSE(L.GetPutChange(1, Prefix, OldEnd, NewEnd));
    // The length it keeps is the one measuring the new text gives.
    TKlvEditStringList Measured;
    Fill(Measured, {C.After});
    EXPECT_EQ(L.GetExpandedLength(1), Measured.GetExpandedLength(0));
    EXPECT_EQ(L.GetLineFlags(1), Measured.GetLineFlags(0));
  }
}

// PutPart leaves a line as Put of the same text would (text, expanded length and tab
// flags), on lines of the last load and lines of their own, with and without tabs, down
// to an empty line; it reports the part it was given as the change of a long line.
TEST(KlvEditStringList, PutPartEqualsPutOfTheSameText) {
  std::mt19937 Rnd(7);
  const std::string Long = std::string(5000, 'x') + " tail";
  for (int Round = 0; Round < 40; ++Round) {
    TKlvEditStringList A, B;
    const std::string Start = Round % 4 == 0 ? "a\tb" + Long : Round % 4 == 1 ? "short" : Long;
    LoadBytes(A, "first\r\n" + Start + "\r\nlast");
    LoadBytes(B, "first\r\n" + Start + "\r\nlast");
    A.GetExpandedLength(1);
    B.GetExpandedLength(1);
    std::string Text = Start;
    bool Told = false;
    int32_t Prefix = 0, OldEnd = 0, NewEnd = 0;
    A.OnPut = [&](TObject*, int32_t Index, int32_t) { Told = A.GetPutChange(Index, Prefix, OldEnd, NewEnd); };
    for (int Step = 0; Step < 30; ++Step) {
      const int32_t Pos = int32_t(Rnd() % (Text.size() + 1));
      const int32_t Count =
          int32_t(std::min<size_t>(Text.size() - size_t(Pos), Rnd() % 4 == 0 ? Rnd() % 3000 : Rnd() % 3));
      const std::string Ins = Rnd() % 10 == 0 ? "\t" : std::string(Rnd() % 3, char('a' + Rnd() % 26));
      const bool WasKnown = A.GetLineFlags(1).Contains(lfHasNoTabs) && Ins.find('\t') == std::string::npos;
      const size_t OldSize = Text.size();
      A.PutPart(1, Pos, Count, Ins);
      Text.replace(size_t(Pos), size_t(Count), Ins);
      B.Put(1, Text);
      ASSERT_EQ(A.Get(1), Text);
      ASSERT_EQ(A.GetExpandedLength(1), B.GetExpandedLength(1));
      ASSERT_EQ(A.GetLineFlags(1), B.GetLineFlags(1));
      const bool LongLine = std::max(OldSize, Text.size()) >= size_t(TKlvEditStringList::PutChangeMinLength);
      ASSERT_EQ(Told, WasKnown && LongLine);
      if (Told) {
        EXPECT_EQ(Prefix, Pos);
        EXPECT_EQ(OldEnd, Pos + Count);
        EXPECT_EQ(NewEnd, Pos + int32_t(Ins.size()));
      }
      if (Rnd() % 15 == 0) {  // now and then the whole line goes
        A.PutPart(1, 0, int32_t(Text.size()), "");
        Text.clear();
        ASSERT_EQ(A.Get(1), "");
      }
    }
    EXPECT_EQ(A.Get(0), "first");
    EXPECT_EQ(A.Get(2), "last");
  }
  TKlvEditStringList L;
  Fill(L, {"abc"});
  EXPECT_THROW(L.PutPart(0, 2, 2, "x"), EKlvEditStringList);
  EXPECT_THROW(L.PutPart(1, 0, 0, "x"), EKlvEditStringList);
}

TEST(KlvEditStringListLoad, SplitsDetectsTheStyleAndSavesItBack) {
  int N = 0;
  for (const LoadCase& C : kLoadCases) {
    SCOPED_TRACE(testing::Message() << "case " << N++);
    TKlvEditStringList L;
    L.SetAppendFinalBreak(C.AppendFinalBreak);
    L.Add("old line");
    LoadBytes(L, C.Bytes);
    EXPECT_EQ(LinesOf(L), C.Expected);
    EXPECT_EQ(L.GetLineBreakStyle(), C.Style);
    EXPECT_EQ(SaveStream(L), C.Saved);
    EXPECT_EQ(L.GetSaveSize(), static_cast<int64_t>(C.Saved.size()));
    const std::string File = TempName("roundtrip");
    L.SaveToFile(File);
    EXPECT_EQ(ReadFile(File), C.Saved);
    std::remove(File.c_str());
  }
}

// Each line keeps its own end: lines put, inserted and moved keep theirs or take the
// document's style; a change of end is reported before it happens (undo keeps the line)
// and an end left as it was reports nothing.
TEST(KlvEditStringListLoad, EachLineKeepsItsOwnEndThroughChanges) {
  struct TCase {
    const char* Name;
    const char* Bytes;
    std::function<void(TKlvEditStringList&)> Change;
    std::string Saved;
  };
  const TCase Cases[] = {
      {"a line written keeps its end", "a\rb\nc\n", [](auto& L) { L.Put(0, "AA"); }, "AA\rb\nc\n"},
      {"a line inserted takes the style", "a\rb\nc\n", [](auto& L) { L.Insert(1, "new"); }, "a\rnew\nb\nc\n"},
      {"a line deleted takes its end along", "a\rb\nc\n", [](auto& L) { L.Delete(0); }, "b\nc\n"},
      {"lines exchanged take their ends", "a\rb\nc\n", [](auto& L) { L.Exchange(0, 1); }, "b\na\rc\n"},
      {"an end set", "a\nb\nc\n", [](auto& L) { L.SetLineBreak(1, lbsCRLF); }, "a\nb\r\nc\n"},
      {"a new style moves the lines that had the old", "a\nb\rc\n", [](auto& L) { L.SetLineBreakStyle(lbsCRLF); },
       "a\r\nb\rc\r\n"},
      // A lone CR and the LF of an empty line after it would read back as one end.
      {"a lone CR before an empty line", "a\rb\nc\n", [](auto& L) { L.Put(1, ""); }, "a\r\n\nc\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TKlvEditStringList L;
    L.SetAppendFinalBreak(false);
    LoadBytes(L, C.Bytes);
    C.Change(L);
    EXPECT_EQ(SaveStream(L), C.Saved);
    EXPECT_EQ(L.GetSaveSize(), int64_t(C.Saved.size()));
    const std::string File = TempName("own_ends");
    L.SaveToFile(File);
    EXPECT_EQ(ReadFile(File), C.Saved);
    std::remove(File.c_str());
    TKlvEditStringList Again;
    Again.SetAppendFinalBreak(false);
    LoadBytes(Again, C.Saved);
    EXPECT_EQ(LinesOf(Again), LinesOf(L));
  }

  TKlvEditStringList L;
  LoadBytes(L, "a\nb\n");
  std::vector<std::string> Told;
  L.OnBeforeChange = [&](TObject*, int32_t I, int32_t N, int32_t New) {
    Told.push_back(std::to_string(I) + " " + std::to_string(N) + " " + std::to_string(New) + " " +
                   std::to_string(int(L.GetLineBreak(I))));
  };
  L.SetLineBreak(0, lbsLF);  // as it is: nothing
  L.SetLineBreak(0, lbsCR);
  EXPECT_EQ(Told, (std::vector<std::string>{"0 1 1 1"}));  // told while the line still ended with LF
  EXPECT_EQ(L.GetLineBreak(0), lbsCR);
  EXPECT_THROW(L.SetLineBreak(2, lbsCR), EKlvEditStringList);
}

// Lines exchanged with a list of another style keep the ends they had.
TEST(KlvEditStringListLoad, LinesExchangedWithAListOfAnotherStyleKeepTheirEnds) {
  TKlvEditStringList A, B;
  A.SetAppendFinalBreak(false);
  B.SetAppendFinalBreak(false);
  LoadBytes(A, "a1\na2\ra3\n");
  LoadBytes(B, "b1\r\nb2\r\n");
  ASSERT_TRUE(A.ExchangeLines(B));
  EXPECT_EQ(A.GetLineBreakStyle(), lbsLF);
  EXPECT_EQ(SaveStream(A), "b1\r\nb2\r\n");
  EXPECT_EQ(SaveStream(B), "a1\na2\ra3\n");
  A.Insert(0, "typed");
  EXPECT_EQ(SaveStream(A), "typed\nb1\r\nb2\r\n");
}

TEST(KlvEditStringListLoad, LoadedLinesAreFreshAndReportedAsOneInsertion) {
  TKlvEditStringList L;
  Fill(L, {"x"});
  Recorder R(L);
  std::vector<std::string> Seen;
  L.OnInserted = [&](TObject*, int32_t I, int32_t N) {
    // The handler sees every loaded line in the list.
    EXPECT_EQ(L.GetCount(), I + N);
    for (int32_t K = I; K < I + N; ++K) Seen.push_back(L.Get(K));
  };
  LoadBytes(L, "one\ntwo\n\tthree");
  EXPECT_EQ(Seen, (Lines{"one", "two", "\tthree"}));
  EXPECT_EQ(R.Log, (std::vector<std::string>{"changing", "cleared", "change"}));
  for (int32_t I = 0; I < L.GetCount(); ++I) {
    EXPECT_EQ(L.GetRange(I), -1);
    EXPECT_TRUE(L.GetLineFlags(I).Contains(lfLengthUnknown));
  }
  EXPECT_EQ(L.GetExpandedLength(2), 13);
}

TEST(KlvEditStringListLoad, FixtureFiles) {
  const std::string Dir = std::string(klv::testing::SourceDir()) + "/testdata/buffer/";
  const struct {
    const char* Name;
    int32_t Count;
    TKlvLineBreakStyle Style;
    bool Exact;  // saving gives back the very same bytes
  } Cases[] = {
      {"crlf_cp1251.txt", 2, lbsCRLF, true},           {"lf_nul.bin", 3, lbsLF, true},  {"cr_only.txt", 4, lbsCR, true},
      {"mixed_no_final_break.txt", 4, lbsCRLF, false}, {"empty.txt", 0, lbsCRLF, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TKlvEditStringList L;
    L.LoadFromFile(Dir + C.Name);
    EXPECT_EQ(L.GetCount(), C.Count);
    EXPECT_EQ(L.GetLineBreakStyle(), C.Style);
    const std::string Original = ReadFile(Dir + C.Name);
    if (C.Exact) {
      EXPECT_EQ(SaveStream(L), Original);
    }
  }
  TKlvEditStringList L;
  L.LoadFromFile(Dir + "crlf_cp1251.txt");
  EXPECT_EQ(L.Get(0), Cp1251("<p>Привет, мир!</p>"));
  EXPECT_EQ(L.GetExpandedString(1), Cp1251("\t\t\t\t\t\t\t\t<b>жирный</b>"));
  L.LoadFromFile(Dir + "lf_nul.bin");
  EXPECT_EQ(L.Get(0), "head\0tail"s);
  EXPECT_EQ(L.Get(1), "\0\0"s);
}

TEST(KlvEditStringListLoad, MissingFileRaisesAndKeepsTheLines) {
  TKlvEditStringList L;
  Fill(L, {"keep"});
  EXPECT_THROW(L.LoadFromFile(TempName("does_not_exist/x.txt")), EFOpenError);
  EXPECT_EQ(LinesOf(L), (Lines{"keep"}));
}

// What is not a file is refused at once, naming it; a kernel file that reports no size
// is read for what it gives, up to the bound, and one with nothing to give yet ends the
// read instead of holding it.
TEST(KlvEditStringListLoad, PipesAndDevicesAreRefusedAndKernelFilesReadUpToABound) {
  klv::testing::TempFolder Dir("textbuffer-fifo");
  const std::string Fifo = Dir.Path() + "/pipe";
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
  // Should the open wait after all, opening the other end after the test's limit ends it.
  std::atomic<bool> Done{false}, Fired{false};
  std::thread Watchdog([&] {
    if (klv::testing::WaitUntil([&] { return Done.load(); })) return;
    Fired = true;
    close(open(Fifo.c_str(), O_RDWR | O_NONBLOCK));
  });
  for (const std::string& Name : {Fifo, std::string("/dev/zero")}) {
    TKlvEditStringList L;
    Fill(L, {"kept"});
    try {
      L.LoadFromFile(Name);
      ADD_FAILURE() << "loaded " << Name;
    } catch (const EFOpenError& E) {
      EXPECT_NE(E.Message().find("\"" + Name + "\""), std::string::npos) << E.Message();
      EXPECT_NE(E.Message().find(", not a file."), std::string::npos) << E.Message();
    }
    EXPECT_EQ(LinesOf(L), (Lines{"kept"}));
  }
  Done = true;
  Watchdog.join();
  EXPECT_FALSE(Fired) << "opening the pipe waited for a writer";

  TKlvEditStringList L;
  L.LoadFromFile("/proc/self/status");
  ASSERT_GT(L.GetCount(), 3);
  EXPECT_EQ(L.Get(0).rfind("Name:", 0), 0u) << L.Get(0);
  // Years of address space: only the bound is read.
  L.LoadFromFile("/proc/self/pagemap");
  int64_t Text = 0;
  for (int32_t I = 0; I < L.GetCount(); ++I) Text += static_cast<int64_t>(L.Get(I).size());
  EXPECT_LE(Text + L.GetCount() - 1, TKlvEditStringList::kPseudoFileLimit);
  EXPECT_GT(Text, TKlvEditStringList::kPseudoFileLimit / 2);
}

// A stream that claims a size without holding the bytes: reading is counted and
// comes up short after Available bytes.
class FakeStream : public TStream {
 public:
  FakeStream(int64_t Size, int64_t Available) : FSize(Size), FAvailable(Available) {}
  int32_t Read(void* Buffer, int32_t Count) override {
    ++Reads;
    const int64_t N = std::max<int64_t>(0, std::min<int64_t>(Count, FAvailable - FPos));
    std::memset(Buffer, 'x', static_cast<size_t>(N));
    FPos += N;
    return static_cast<int32_t>(N);
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t Offset, uint16_t Origin) override {
    FPos = Origin == soFromBeginning ? Offset : Origin == soFromCurrent ? FPos + Offset : FSize + Offset;
    return FPos;
  }
  int64_t GetSize() override { return FSize; }
  int Reads = 0;

 private:
  int64_t FSize, FAvailable, FPos = 0;
};

// A large text is read and split on two threads: it gives the lines that splitting the
// whole text byte by byte gives, breaks of every kind on piece borders included; a read
// that fails half way leaves the lines as they were.
TEST(KlvEditStringListLoad, LargeTextsSplitWhileReadMatchAByteByByteSplit) {
  constexpr size_t Size = size_t{40} << 20, Piece = size_t{4} << 20;
  std::string Text(Size, 'a');
  std::mt19937 Rnd(7);
  for (size_t I = 0; I < Size; I += 1 + Rnd() % 120) Text[I] = "\r\n\0\t"[Rnd() % 4];
  for (size_t P = Piece; P < Size; P += Piece) Text.replace(P - 1, 2, (P / Piece) % 2 ? "\r\n" : "\n\r");
  // The reference: a line runs to the next CR or LF; CR LF is one break. Each line's end,
  // and the end most lines have.
  std::vector<std::pair<size_t, size_t>> Want;
  std::vector<TKlvLineBreakStyle> WantBreak;
  size_t Start = 0, Kinds[3] = {0, 0, 0};
  for (size_t I = 0; I < Size; ++I) {
    if (Text[I] != '\r' && Text[I] != '\n') continue;
    Want.emplace_back(Start, I - Start);
    const TKlvLineBreakStyle Kind = Text[I] == '\n' ? lbsLF : (I + 1 < Size && Text[I + 1] == '\n') ? lbsCRLF : lbsCR;
    WantBreak.push_back(Kind);
    ++Kinds[Kind];
    if (Kind == lbsCRLF) ++I;
    Start = I + 1;
  }
  if (Start < Size) Want.emplace_back(Start, Size - Start);
  const TKlvLineBreakStyle Most = Kinds[lbsCRLF] >= std::max(Kinds[lbsLF], Kinds[lbsCR]) ? lbsCRLF
                                  : Kinds[lbsLF] >= Kinds[lbsCR]                         ? lbsLF
                                                                                         : lbsCR;
  // From memory, and from a file.
  const std::string Name = TempName("large_split.txt");
  {
    std::ofstream F(Name, std::ios::binary);
    F.write(Text.data(), std::streamsize(Text.size()));
  }
  for (int Way = 0; Way < 3; ++Way) {
    const bool Watched = Way == 1, FromFile = Way == 2;
    SCOPED_TRACE(FromFile ? "file" : Watched ? "watched" : "memory");
    TKlvEditStringList L;
    int64_t Reported = 0;
    if (Watched) L.OnInserted = [&](TObject*, int32_t, int32_t N) { Reported += N; };
    if (FromFile)
      L.LoadFromFile(Name);
    else
      LoadBytes(L, Text);
    ASSERT_EQ(L.GetCount(), int32_t(Want.size()));
    for (int32_t I = 0; I < L.GetCount(); ++I)
      ASSERT_EQ(L.GetLineView(I), std::string_view(Text).substr(Want[size_t(I)].first, Want[size_t(I)].second))
          << "line " << I;
    EXPECT_EQ(L.GetLineBreakStyle(), Most);
    for (size_t I = 0; I < WantBreak.size(); ++I) ASSERT_EQ(L.GetLineBreak(int32_t(I)), WantBreak[I]) << "line " << I;
    EXPECT_EQ(Reported, Watched ? L.GetCount() : 0);
  }

  TKlvEditStringList L;
  Fill(L, {"kept"});
  FakeStream Short(int64_t(Size), int64_t(Size / 2));
  EXPECT_THROW(L.LoadFromStream(&Short), EReadError);
  EXPECT_EQ(LinesOf(L), (Lines{"kept"}));
  // A file cut short after its size was taken: the read fails, nothing changes.
  struct TLongerThanItIs : TFileStream {
    using TFileStream::TFileStream;
    int64_t GetSize() override { return TFileStream::GetSize() + (int64_t{8} << 20); }
  } Cut(Name, fmOpenRead | fmShareDenyNone);
  EXPECT_THROW(L.LoadFromStream(&Cut), EReadError);
  EXPECT_EQ(LinesOf(L), (Lines{"kept"}));
  std::remove(Name.c_str());
}

// A signal's end of the session while a big text loads is served during the load, with
// the lines as they were (what a last auto-save would copy), and the load goes on after.
TEST(KlvEditStringListLoad, TheSessionsEndIsServedWhileTheTextIsReadWithTheOldLines) {
  struct TCase {
    const char* Name;
    size_t Size;
  };
  for (const TCase& C : {TCase{"read piece by piece", size_t{9} << 20}, TCase{"split while read", size_t{40} << 20}}) {
    SCOPED_TRACE(C.Name);
    std::string Text;
    Text.reserve(C.Size);
    while (Text.size() < C.Size) Text += "line\r\n";
    TKlvEditStringList L;
    Fill(L, {"kept", "unsaved"});
    int Served = 0;
    Lines Seen;
    klv::testing::PendingSessionEnd End([&] {
      ++Served;
      Seen = LinesOf(L);
    });
    LoadBytes(L, Text);
    EXPECT_EQ(Served, 1);
    EXPECT_EQ(Seen, (Lines{"kept", "unsaved"}));
    EXPECT_EQ(size_t(L.GetCount()), Text.size() / 6);
  }
}

TEST(KlvEditStringListLoad, TooLargeForThirtyTwoBitCountsIsRefusedBeforeReading) {
  for (int64_t Size : {int64_t{0x80000000}, int64_t{0x100000000}, int64_t{1} << 40}) {
    TKlvEditStringList L;
    Fill(L, {"kept", "also kept"});
    Recorder R(L);
    FakeStream S(Size, 0);
    try {
      L.LoadFromStream(&S);
      ADD_FAILURE() << "loaded " << Size << " bytes";
    } catch (const EKlvEditStringList& E) {
      EXPECT_NE(E.Message().find("too large"), std::string::npos) << E.Message();
      EXPECT_NE(E.Message().find(std::to_string(Size)), std::string::npos) << E.Message();
    }
    EXPECT_EQ(S.Reads, 0);
    EXPECT_EQ(LinesOf(L), (Lines{"kept", "also kept"}));
    EXPECT_EQ(R.Log, (std::vector<std::string>{"changing", "change"}));
  }
}

TEST(KlvEditStringListLoad, UnknownSizeIsRefused) {
  TKlvEditStringList L;
  Fill(L, {"kept"});
  FakeStream S(-1, 0);
  try {
    L.LoadFromStream(&S);
    ADD_FAILURE() << "no exception";
  } catch (const EKlvEditStringList& E) {
    EXPECT_EQ(E.Message(), "The size of the text to load cannot be determined");
  }
  EXPECT_EQ(S.Reads, 0);
  EXPECT_EQ(LinesOf(L), (Lines{"kept"}));
}

TEST(KlvEditStringListLoad, ShortReadLeavesTheLinesAndClosesTheUpdate) {
  TKlvEditStringList L;
  Fill(L, {"kept"});
  L.SetLineBreakStyle(lbsLF);
  Recorder R(L);
  FakeStream S(100, 40);
  EXPECT_THROW(L.LoadFromStream(&S), EReadError);
  EXPECT_EQ(LinesOf(L), (Lines{"kept"}));
  EXPECT_EQ(L.GetLineBreakStyle(), lbsLF);
  EXPECT_EQ(R.Log, (std::vector<std::string>{"changing", "change"}));
}

TEST(KlvEditStringListSave, LongLineGrowsTheWriterAndIsWrittenWhole) {
  TKlvEditStringList L;
  std::string Long(100000, 'q');
  Long[50000] = '\0';
  Fill(L, {"short", Long, "end"});
  L.SetLineBreakStyle(lbsLF);
  const std::string File = TempName("long");
  L.SaveToFile(File);
  EXPECT_EQ(ReadFile(File), "short\n" + Long + "\nend\n");
  EXPECT_EQ(ReadFile(File), SaveStream(L));
  std::remove(File.c_str());
}

// Saving a part at a time (an auto-save copy of a big document is written so): the parts
// one after another are the text written at once, whatever the budget, the break style,
// lines longer than the pieces a save gathers, or lines spread over rotated slot chunks.
TEST(KlvEditStringListSave, PartsOfASaveJoinToTheWholeSave) {
  struct TCase {
    const char* Name;
    Lines Text;
    TKlvLineBreakStyle Style;
    bool FinalBreak;
  };
  // The list saves in pieces of 100 bytes here.
  Lines Many;  // many pieces of short lines
  for (int I = 0; I < 3000; ++I) Many.push_back("line " + std::to_string(I) + std::string(I % 40, 'x'));
  const std::string Huge(250, 'h');  // a line longer than a piece
  const TCase Cases[] = {
      {"empty list", {}, lbsCRLF, false},
      {"one empty line with a final break", {""}, lbsLF, true},
      {"short lines, CR LF", {"a", "", "bc", "d"}, lbsCRLF, false},
      {"short lines, CR, final break", {"a", "", "bc", "d"}, lbsCR, true},
      {"many lines across pieces", Many, lbsCRLF, true},
      {"a line longer than a piece between short ones", {"first", Huge, "", Huge + "!", "last"}, lbsLF, false},
  };
  for (const TCase& C : Cases) {
    for (int64_t Budget : {int64_t{1}, int64_t{250}, INT64_MAX}) {
      SCOPED_TRACE(std::string(C.Name) + ", budget " + std::to_string(Budget));
      TKlvEditStringList L;
      L.SetChunkShift(6);
      L.SetSavePiece(100);
      Fill(L, C.Text);
      // Lines inserted and deleted near the start turn the chunks after them.
      if (L.GetCount() > 1000) {
        L.Insert(3, "inserted");
        L.Delete(3);
      }
      L.SetLineBreakStyle(C.Style);
      L.SetAppendFinalBreak(C.FinalBreak);
      std::string Want;
      const std::string Brk = C.Style == lbsCRLF ? "\r\n" : C.Style == lbsLF ? "\n" : "\r";
      for (size_t I = 0; I < C.Text.size(); ++I) Want += C.Text[I] + (I + 1 < C.Text.size() || C.FinalBreak ? Brk : "");
      ASSERT_EQ(SaveStream(L), Want);
      TStringStream S;
      int32_t Line = 0;
      int Parts = 0;
      bool Whole = false;
      for (; !Whole && Parts < 1000000; ++Parts) {
        const int32_t Before = Line;
        Whole = L.SaveStep(&S, Line, Budget);
        if (!Whole) ASSERT_GT(Line, Before);  // every part moves on
      }
      EXPECT_EQ(S.GetDataString(), Want);
      EXPECT_EQ(Line, L.GetCount());
      if (Budget == 1) EXPECT_GE(size_t(Parts), std::max<size_t>(1, Want.size() / 100 / 2));  // a piece a part
      if (Budget == INT64_MAX) EXPECT_EQ(Parts, 1);
    }
  }
}

TEST(KlvEditStringListSave, FailedSaveLeavesTheOldFile) {
  const std::string File = TempName("keep_old");
  WriteFile(File, "old contents\n");
  {
    TKlvEditFileWriter W(File);
    W.WriteLine("half");
    // destroyed without Commit: as if the save had failed midway
  }
  EXPECT_EQ(ReadFile(File), "old contents\n");
  TKlvEditStringList L;
  Fill(L, {"x"});
  EXPECT_THROW(L.SaveToFile(TempName("no_such_dir/f.txt")), EFCreateError);
  std::remove(File.c_str());
}

// A disk that fills up (the file-size limit stands in for it) names the file and why.
TEST(KlvEditStringListSave, AFailedWriteNamesTheFileAndTheCause) {
  const std::string File = TempName("too_big");
  WriteFile(File, "old contents\n");
  TKlvEditStringList L;
  Fill(L, {std::string(1 << 20, 'b')});
  rlimit Old{};
  getrlimit(RLIMIT_FSIZE, &Old);
  auto OldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit Low = Old;
  Low.rlim_cur = 1 << 16;
  setrlimit(RLIMIT_FSIZE, &Low);
  std::string Message;
  try {
    L.SaveToFile(File);
  } catch (const EWriteError& E) {
    Message = E.Message();
  }
  setrlimit(RLIMIT_FSIZE, &Old);
  signal(SIGXFSZ, OldHandler);
  EXPECT_EQ(Message,
            "Cannot write file \"" + File + "\". The file size exceeds the limit allowed and cannot be saved.");
  EXPECT_EQ(ReadFile(File), "old contents\n");
  std::remove(File.c_str());
}

TEST(KlvEditFiler, BuffersGrowAndBreaksFollowTheStyle) {
  const struct {
    TKlvLineBreakStyle Style;
    const char* Expected;
  } Cases[] = {{lbsCRLF, "ab\r\ncd"}, {lbsLF, "ab\ncd"}, {lbsCR, "ab\rcd"}};
  for (const auto& C : Cases) {
    TKlvEditFiler F;
    F.SetLineBreakStyle(C.Style);
    F.WriteLine("ab");
    F.Write("cd");
    EXPECT_EQ(F.GetBuffered(), C.Expected);
  }
  // The base filer has nowhere to flush to: it grows instead of looping.
  TKlvEditFiler F;
  EXPECT_EQ(F.GetBufferSize(), 16384);
  const std::string Chunk(10000, 'z');
  F.Write(Chunk);
  F.Write(Chunk);
  EXPECT_EQ(F.GetBuffered().size(), 20000u);
  EXPECT_GE(F.GetBufferSize(), 20000);
  F.SetBufferSize(10);  // never below what it holds
  EXPECT_EQ(F.GetBuffered(), Chunk + Chunk);
}

// --- Notifications ----------------------------------------------------------------

TEST(KlvEditStringListNotify, EachOperationReportsInOrder) {
  using Log = std::vector<std::string>;
  const struct {
    const char* Name;
    std::function<void(TKlvEditStringList&)> Op;
    Log Expected;
    Lines After;
  } Cases[] = {
      {"Add", [](auto& L) { L.Add("x"); }, {"changing", "inserted 3 1", "change"}, {"a", "b", "c", "x"}},
      {"Insert", [](auto& L) { L.Insert(1, "x"); }, {"changing", "inserted 1 1", "change"}, {"a", "x", "b", "c"}},
      {"Put", [](auto& L) { L.Put(2, "x"); }, {"changing", "put 2 1", "change"}, {"a", "b", "x"}},
      {"Put at count", [](auto& L) { L.Put(3, "x"); }, {"changing", "inserted 3 1", "change"}, {"a", "b", "c", "x"}},
      {"Delete", [](auto& L) { L.Delete(0); }, {"changing", "deleted 0 1", "change"}, {"b", "c"}},
      {"DeleteLines before others", [](auto& L) { L.DeleteLines(0, 2); }, {"changing", "change", "deleted 0 2"}, {"c"}},
      {"DeleteLines to the end", [](auto& L) { L.DeleteLines(1, 2); }, {"deleted 1 2"}, {"a"}},
      {"DeleteLines none", [](auto& L) { L.DeleteLines(1, 0); }, {}, {"a", "b", "c"}},
      {"InsertLines",
       [](auto& L) { L.InsertLines(1, 2); },
       {"changing", "inserted 1 2", "change"},
       {"a", "", "", "b", "c"}},
      {"InsertLines none", [](auto& L) { L.InsertLines(3, 0); }, {}, {"a", "b", "c"}},
      {"Exchange", [](auto& L) { L.Exchange(0, 2); }, {"changing", "change"}, {"c", "b", "a"}},
      {"PutRange", [](auto& L) { L.PutRange(1, 7); }, {"changing", "change"}, {"a", "b", "c"}},
      {"PutObject", [](auto& L) { L.PutObject(1, &L); }, {"changing", "change"}, {"a", "b", "c"}},
      {"Clear", [](auto& L) { L.Clear(); }, {"changing", "cleared", "change"}, {}},
      {"AddStrings",
       [](auto& L) {
         TStringList S;
         S.Add("x");
         S.Add("y");
         L.AddStrings(&S);
       },
       {"changing", "inserted 3 2", "change"},
       {"a", "b", "c", "x", "y"}},
      {"AddStrings of itself",
       [](auto& L) { L.AddStrings(&L); },
       {"changing", "inserted 3 3", "change"},
       {"a", "b", "c", "a", "b", "c"}},
      {"one update around many",
       [](auto& L) {
         L.BeginUpdate();
         L.Add("x");
         L.Delete(0);
         L.EndUpdate();
       },
       {"changing", "inserted 3 1", "deleted 0 1", "change"},
       {"b", "c", "x"}},
      {"Load", [](auto& L) { LoadBytes(L, "p\r\nq"); }, {"changing", "cleared", "inserted 0 2", "change"}, {"p", "q"}},
      {"Text",
       [](auto& L) { L.SetText("p\rq\n"); },
       {"changing", "cleared", "inserted 0 1", "inserted 1 1", "change"},
       {"p", "q"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TKlvEditStringList L;
    Fill(L, {"a", "b", "c"});
    Recorder R(L);
    C.Op(L);
    EXPECT_EQ(R.Log, C.Expected);
    EXPECT_EQ(LinesOf(L), C.After);
  }
}

TEST(KlvEditStringListNotify, ClearOfAnEmptyListAndDestructionReportNothing) {
  std::vector<std::string> Log;
  {
    TKlvEditStringList L;
    Recorder R(L);
    L.Clear();
    EXPECT_TRUE(R.Log.empty());
    L.Add("x");
    L.OnChange = [&](TObject*) { Log.push_back("change"); };
    L.OnChanging = [&](TObject*) { Log.push_back("changing"); };
  }
  EXPECT_TRUE(Log.empty());
}

// --- Errors -------------------------------------------------------------------------

TEST(KlvEditStringListErrors, IndexErrorsNameTheIndexAndChangeNothing) {
  const struct {
    const char* Name;
    std::function<void(TKlvEditStringList&)> Op;
    int32_t Index;
  } Cases[] = {
      {"Delete(Count)", [](auto& L) { L.Delete(3); }, 3},
      {"Delete(-1)", [](auto& L) { L.Delete(-1); }, -1},
      {"Insert(Count + 1)", [](auto& L) { L.Insert(4, "x"); }, 4},
      {"Insert(-1)", [](auto& L) { L.Insert(-1, "x"); }, -1},
      {"InsertLines(-1)", [](auto& L) { L.InsertLines(-1, 2); }, -1},
      {"InsertLines checks the index before N", [](auto& L) { L.InsertLines(5, 0); }, 5},
      {"DeleteLines(Count + 1)", [](auto& L) { L.DeleteLines(4, 1); }, 4},
      {"DeleteLines past the end", [](auto& L) { L.DeleteLines(2, 5); }, 7},
      {"Exchange", [](auto& L) { L.Exchange(0, 3); }, 3},
      {"Put(Count + 1)", [](auto& L) { L.Put(4, "x"); }, 4},
      {"Put(-1)", [](auto& L) { L.Put(-1, "x"); }, -1},
      {"PutObject", [](auto& L) { L.PutObject(3, nullptr); }, 3},
      {"PutRange", [](auto& L) { L.PutRange(-1, 1); }, -1},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TKlvEditStringList L;
    Fill(L, {"a", "b", "c"});
    Recorder R(L);
    try {
      C.Op(L);
      ADD_FAILURE() << "no exception";
    } catch (const EKlvEditStringList& E) {
      EXPECT_EQ(E.Message(), "Invalid stringlist index " + std::to_string(C.Index));
    }
    EXPECT_EQ(LinesOf(L), (Lines{"a", "b", "c"}));
    EXPECT_TRUE(R.Log.empty());
  }
}

TEST(KlvEditStringListErrors, ReadsOutsideTheListGiveEmptyValues) {
  TKlvEditStringList L;
  Fill(L, {"a"});
  for (int32_t I : {-1, 1, 100}) {
    EXPECT_EQ(L.Get(I), "");
    EXPECT_EQ(L.GetObject(I), nullptr);
    EXPECT_EQ(L.GetRange(I), 0);
    EXPECT_EQ(L.GetExpandedString(I), "");
    EXPECT_EQ(L.GetExpandedLength(I), 0);
    EXPECT_TRUE(L.GetLineView(I).empty());
  }
}

TEST(KlvEditStringListErrors, CapacityBelowCountIsRefused) {
  TKlvEditStringList L;
  Fill(L, {"a", "b", "c"});
  const int32_t Before = L.GetCapacity();
  try {
    L.SetCapacity(2);
    ADD_FAILURE() << "no exception";
  } catch (const EListError& E) {
    EXPECT_EQ(E.Message(), "Stringlist capacity cannot be smaller than count");
  }
  EXPECT_EQ(L.GetCapacity(), Before);
  EXPECT_EQ(LinesOf(L), (Lines{"a", "b", "c"}));
}

// --- Records, capacity, text ------------------------------------------------------

TEST(KlvEditStringList, CapacityGrowsBySixteenThenByAQuarter) {
  TKlvEditStringList L;
  std::vector<int32_t> Seen;
  for (int I = 0; I < 130; ++I) {
    L.Add("x");
    if (Seen.empty() || Seen.back() != L.GetCapacity()) Seen.push_back(L.GetCapacity());
  }
  EXPECT_EQ(Seen, (std::vector<int32_t>{16, 32, 48, 64, 80, 100, 125, 156}));
  L.Clear();
  EXPECT_EQ(L.GetCapacity(), 0);
  // AddStrings sizes the array once, rounded up to a multiple of 16.
  Fill(L, {"a", "b", "c", "d", "e"});
  TStringList S;
  for (int I = 0; I < 30; ++I) S.Add("s");
  L.AddStrings(&S);
  EXPECT_EQ(L.GetCapacity(), 48);
  // InsertLines makes it exactly big enough.
  L.InsertLines(0, 20);
  EXPECT_EQ(L.GetCapacity(), 55);
  // Room set aside before (for lines put in a step at a time) stays.
  L.SetCapacity(100);
  L.InsertLines(55, 10);
  L.InsertLines(0, 5);
  EXPECT_EQ(L.GetCapacity(), 100);
  EXPECT_EQ(L.GetCount(), 70);
}

TEST(KlvEditStringList, RangesObjectsAndFlagsOfNewLines) {
  TKlvEditStringList L;
  Fill(L, {"a", "b"});
  L.Insert(1, "i");
  L.InsertLines(0, 2);
  // Zero records: empty text, no object, range 0, expanded length 0, no flags.
  EXPECT_EQ(L.GetRange(0), 0);
  EXPECT_EQ(L.GetLineFlags(0), TKlvLineFlags{});
  EXPECT_EQ(L.GetExpandedLength(0), 0);
  for (int32_t I : {2, 3, 4}) {
    EXPECT_EQ(L.GetRange(I), -1);
    EXPECT_TRUE(L.GetLineFlags(I).Contains(lfLengthUnknown));
  }
  L.PutRange(2, 42);
  L.PutObject(2, &L);
  L.Put(2, "changed");
  EXPECT_EQ(L.GetRange(2), 42);  // Put keeps range and object
  EXPECT_EQ(L.GetObject(2), &L);
  EXPECT_EQ(L.Get(2), "changed");
  L.Exchange(2, 4);
  EXPECT_EQ(L.GetObject(4), &L);
  EXPECT_EQ(L.GetRange(4), 42);
  EXPECT_EQ(L.Get(4), "changed");
}

TEST(KlvEditStringList, TextJoinsByCrLfWithoutAFinalBreak) {
  const struct {
    Lines In;
    std::string Text;
  } Cases[] = {{{"a", "b"}, "a\r\nb"}, {{""}, ""}, {{}, ""}, {{"", ""}, "\r\n"}, {{"x\0y"s}, "x\0y"s}};
  for (const auto& C : Cases) {
    TKlvEditStringList L;
    Fill(L, C.In);
    EXPECT_EQ(L.GetText(), C.Text);
  }
}

// --- Tab expansion and the longest line -------------------------------------------

TEST(KlvEditStringListTabs, ExpansionForEveryKindOfWidth) {
  const std::string Line = "a\tbc\t\td";
  const struct {
    int32_t Width;
    std::string Expanded;
  } Cases[] = {
      {1, "a bc  d"},
      {2, "a\tbc\t\t\t\td"},
      {4, "a\t\t\tbc\t\t\t\t\t\td"},
      {8, "a" + std::string(7, '\t') + "bc" + std::string(14, '\t') + "d"},
      {3, "a\t\tbc\t\t\t\td"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Width);
    TKlvEditStringList L;
    L.SetTabWidth(C.Width);
    Fill(L, {Line, "no tabs", ""});
    EXPECT_EQ(L.GetExpandedLength(0), static_cast<int32_t>(C.Expanded.size()));
    EXPECT_TRUE(L.GetLineFlags(0).Contains(lfHasTabs));
    EXPECT_FALSE(L.GetLineFlags(0).Contains(lfLengthUnknown));
    EXPECT_EQ(L.GetExpandedString(0), C.Expanded);
    EXPECT_EQ(L.GetExpandedString(1), "no tabs");
    EXPECT_TRUE(L.GetLineFlags(1).Contains(lfHasNoTabs));
    EXPECT_EQ(L.GetExpandedString(2), "");
    EXPECT_EQ(L.GetLineFlags(2).Bits, 1u << lfHasNoTabs);
  }
}

TEST(KlvEditStringListTabs, TabWidthChangeRecomputesLazily) {
  TKlvEditStringList L;
  EXPECT_EQ(L.GetTabWidth(), 8);
  Fill(L, {"\t", "abc"});
  EXPECT_EQ(L.GetExpandedLength(0), 8);
  EXPECT_EQ(L.GetLongestLineLength(), 8);
  L.SetTabWidth(4);
  EXPECT_TRUE(L.GetLineFlags(0).Contains(lfLengthUnknown));
  EXPECT_TRUE(L.GetLineFlags(0).Contains(lfHasTabs));  // stays until recomputed
  EXPECT_FALSE(L.GetLineFlags(1).Contains(lfHasNoTabs));
  EXPECT_EQ(L.GetLongestLineIndex(), -1);
  EXPECT_EQ(L.GetExpandedLength(0), 4);
  EXPECT_EQ(L.GetLongestLineLength(), 4);
  EXPECT_EQ(L.GetLongestLineIndex(), 0);
  L.SetTabWidth(2);
  EXPECT_EQ(L.GetLongestLineLength(), 3);
  EXPECT_EQ(L.GetLongestLineIndex(), 1);
}

// Expanded lengths are not stored: a line with tabs is measured when asked. Random edits
// (whole lines, parts of lines, inserts, deletes, exchanges, loads, new tab widths, lines
// swapped with a list of another tab width) against a count made from each line's text.
TEST(KlvEditStringListTabs, ExpandedLengthsFollowEveryEditAsACountOfTheTextGives) {
  std::mt19937 Rnd(7);
  const auto Text = [&] {
    std::string S;
    for (int K = int(Rnd() % 12); K > 0; --K) S += "\tab c"[Rnd() % 6];
    return S;
  };
  TKlvEditStringList L, Other;
  L.SetChunkShift(2);  // edits cross chunk borders
  Other.SetTabWidth(3);
  for (int I = 0; I < 20; ++I) L.Add(Text());
  for (int Step = 0; Step < 3000; ++Step) {
    SCOPED_TRACE("step " + std::to_string(Step));
    const int32_t N = L.GetCount();
    const int32_t At = N > 0 ? int32_t(Rnd() % uint32_t(N)) : 0;
    switch (Rnd() % 10) {
      case 0:
        if (N > 0) L.Put(At, Text());
        break;
      case 1: {
        if (N == 0) break;
        const int32_t Len = L.GetLineLength(At), Pos = int32_t(Rnd() % uint32_t(Len + 1));
        L.PutPart(At, Pos, int32_t(Rnd() % uint32_t(Len - Pos + 1)), Text());
        break;
      }
      case 2: L.Insert(At, Text()); break;
      case 3:
        if (N > 1) L.Delete(At);
        break;
      case 4:
        if (N > 1) L.Exchange(At, int32_t(Rnd() % uint32_t(N)));
        break;
      case 5: L.SetTabWidth(1 + int32_t(Rnd() % 8)); break;
      case 6:
        if (Rnd() % 20 == 0) L.SetText("a\tb\r\n\t\r\nabc\r\n\t\t\r\n");
        break;
      case 7:
        if (Rnd() % 10 == 0) ASSERT_TRUE(L.ExchangeLines(Other));
        break;
      case 8:
        if (N > 0) L.InsertLines(At, 1 + int32_t(Rnd() % 3));
        break;
      case 9:
        // The bound measured a few lines at a time, between the edits.
        L.MeasureLongestStep(std::chrono::steady_clock::now() + std::chrono::hours(1), 1 + int32_t(Rnd() % 4));
        break;
    }
    int32_t Longest = 0;
    for (int32_t I = 0; I < L.GetCount(); ++I) {
      int32_t Want = 0;
      for (char C : L.GetLineView(I))
        Want += C == '\t' && L.GetTabWidth() > 1 ? L.GetTabWidth() - Want % L.GetTabWidth() : 1;
      // Asked in turn as painting, word wrap and the scroll bar ask.
      if (Rnd() % 2 == 0) ASSERT_EQ(int32_t(L.GetExpandedString(I).size()), Want) << "line " << I;
      ASSERT_EQ(L.GetExpandedLength(I), Want) << "line " << I;
      Longest = std::max(Longest, Want);
    }
    // Known (kept as lines are written, or measured in steps), the bound covers every line;
    // asked while unknown, the buffer counts every line at once.
    if (L.GetLongestLineBoundKnown() || Rnd() % 16 == 0) ASSERT_GE(L.GetLongestLineBound(), Longest);
    if (Rnd() % 16 == 0) ASSERT_EQ(L.GetLongestLineLength(), Longest);
  }
}

// The bound measured a few lines at a time while edits come between the steps: the
// lines moved into the measured part, and those written there, count.
TEST(KlvEditStringListTabs, BoundMeasuredInStepsCoversLinesMovedAndWrittenMeanwhile) {
  const auto Far = std::chrono::steady_clock::now() + std::chrono::hours(1);
  const struct {
    const char* Name;
    int32_t LongAt;  // where "\t\tlong" (20 columns) starts among short lines
    std::function<void(TKlvEditStringList&)> Edit;
    int32_t Want;
  } Cases[] = {
      {"a delete moves an unmeasured line into the measured part", 4, [](auto& L) { L.Delete(0); }, 20},
      {"a block delete does", 6, [](auto& L) { L.DeleteLines(1, 3); }, 20},
      {"an exchange does", 8, [](auto& L) { L.Exchange(1, 8); }, 20},
      {"a line written there", 8, [](auto& L) { L.Put(1, "\t\t\tlonger"); }, 30},
      {"a part written there", 8, [](auto& L) { L.PutPart(2, 0, 0, "\t\t\t"); }, 25},
      {"a line inserted there", 8, [](auto& L) { L.Insert(0, "\t\t\tlonger"); }, 30},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TKlvEditStringList L;
    for (int32_t I = 0; I < 12; ++I) L.Add(I == C.LongAt ? "\t\tlong" : "x");
    L.SetTabWidth(4);
    L.SetTabWidth(8);  // the bound unknown: measured from the first line
    ASSERT_FALSE(L.GetLongestLineBoundKnown());
    EXPECT_FALSE(L.MeasureLongestStep(Far, 4));
    C.Edit(L);
    EXPECT_TRUE(L.MeasureLongestStep(Far));
    ASSERT_TRUE(L.GetLongestLineBoundKnown());
    EXPECT_EQ(L.GetLongestLineBound(), C.Want);
    EXPECT_EQ(L.GetLongestLineLength(), C.Want);
  }
}

TEST(KlvEditStringListTabs, LongestLineCacheIsDroppedByChanges) {
  TKlvEditStringList L;
  EXPECT_EQ(L.GetLongestLineLength(), 0);
  Fill(L, {"", ""});
  EXPECT_EQ(L.GetLongestLineLength(), 0);
  EXPECT_EQ(L.GetLongestLineIndex(), -1);  // every line empty
  L.Clear();
  Fill(L, {"abcd", "dcba", "ab", "\t"});
  EXPECT_EQ(L.GetLongestLineLength(), 8);
  EXPECT_EQ(L.GetLongestLineIndex(), 3);
  L.Exchange(3, 0);  // the cached index follows the line
  EXPECT_EQ(L.GetLongestLineIndex(), 0);
  EXPECT_EQ(L.GetLongestLineLength(), 8);
  L.Delete(0);
  EXPECT_EQ(L.GetLongestLineIndex(), -1);
  EXPECT_EQ(L.GetLongestLineLength(), 4);
  EXPECT_EQ(L.GetLongestLineIndex(), 0);  // "dcba", the first of two equal lines
  const struct {
    const char* Name;
    std::function<void(TKlvEditStringList&)> Op;
    int32_t Longest;
  } Ops[] = {
      {"Put", [](auto& L) { L.Put(2, "0123456789"); }, 10},
      {"Add", [](auto& L) { L.Add("0123456789ab"); }, 12},
      {"Insert", [](auto& L) { L.Insert(0, "01234"); }, 5},
      {"Delete", [](auto& L) { L.Delete(1); }, 3},
      {"InsertLines", [](auto& L) { L.InsertLines(0, 1); }, 4},
      {"DeleteLines", [](auto& L) { L.DeleteLines(0, 3); }, 0},
      {"Clear", [](auto& L) { L.Clear(); }, 0},
      {"SetTabWidth", [](auto& L) { L.SetTabWidth(3); }, 4},
      {"Load", [](auto& L) { LoadBytes(L, "\t\t\n"); }, 16},
  };
  for (const auto& C : Ops) {
    SCOPED_TRACE(C.Name);
    TKlvEditStringList M;
    Fill(M, {"ab", "abcd", "abc"});
    EXPECT_EQ(M.GetLongestLineLength(), 4);
    C.Op(M);
    EXPECT_EQ(M.GetLongestLineLength(), C.Longest);
  }
}

// The bound on the longest line follows every change without counting all lines again:
// written lines raise it, shorter or deleted lines leave it (still a bound); a load, Clear
// or a new tab width count again, and so does asking for the exact length.
TEST(KlvEditStringListTabs, LongestLineBoundFollowsChangesWithoutACount) {
  const struct {
    const char* Name;
    std::function<void(TKlvEditStringList&)> Op;
    int32_t Bound;
    bool Counted;  // the bound needed a count of every line
  } Ops[] = {
      {"Put longer", [](auto& L) { L.Put(2, "0123456789"); }, 10, false},
      {"Put shorter", [](auto& L) { L.Put(1, "a"); }, 4, false},
      {"Put a tab", [](auto& L) { L.Put(0, "a\tb"); }, 9, false},
      {"Add", [](auto& L) { L.Add("0123456789ab"); }, 12, false},
      {"Insert", [](auto& L) { L.Insert(0, "01234"); }, 5, false},
      {"Delete the longest", [](auto& L) { L.Delete(1); }, 4, false},
      {"InsertLines", [](auto& L) { L.InsertLines(0, 1); }, 4, false},
      {"DeleteLines", [](auto& L) { L.DeleteLines(0, 3); }, 4, false},
      {"Clear", [](auto& L) { L.Clear(); }, 0, true},
      {"SetTabWidth", [](auto& L) { L.SetTabWidth(3); }, 4, true},
      {"Load", [](auto& L) { LoadBytes(L, "\t\t\n"); }, 16, true},
  };
  for (const auto& C : Ops) {
    SCOPED_TRACE(C.Name);
    TKlvEditStringList M;
    Fill(M, {"ab", "abcd", "abc"});
    EXPECT_EQ(M.GetLongestLineBound(), 4);
    C.Op(M);
    EXPECT_EQ(M.GetLongestLineBound(), C.Bound);
    // A count leaves the longest line's index behind; a kept bound does not need one.
    if (M.GetCount() > 0) EXPECT_EQ(M.GetLongestLineIndex() >= 0, C.Counted);
    EXPECT_GE(M.GetLongestLineBound(), M.GetLongestLineLength());
  }
  // Asking for the exact length makes the bound exact again.
  TKlvEditStringList M;
  Fill(M, {"ab", "abcdef"});
  EXPECT_EQ(M.GetLongestLineBound(), 6);
  M.Put(1, "a");
  EXPECT_EQ(M.GetLongestLineBound(), 6);
  EXPECT_EQ(M.GetLongestLineLength(), 2);
  EXPECT_EQ(M.GetLongestLineBound(), 2);
}

TEST(KlvEditStringListTabs, NulBytesDoNotEndALine) {
  TKlvEditStringList L;
  L.SetTabWidth(4);
  Fill(L, {"\0\0\tx"s});
  EXPECT_EQ(L.GetExpandedLength(0), 5);
  EXPECT_EQ(L.GetExpandedString(0), "\0\0\t\tx"s);
  EXPECT_EQ(L.GetLineLength(0), 4);
}

// The character index of a line start (breaks counted as two) stays what summing the
// lines before it gives, through every kind of change, before and after the kept starts
// (every 4096th line), with lines rotated inside small chunks too.
TEST(KlvEditStringList, CharIndexOfALineFollowsEveryKindOfChange) {
  auto Naive = [](const TKlvEditStringList& L, int32_t Index) {
    int64_t N = 0;
    for (int32_t I = 0; I < std::min(Index, L.GetCount()); ++I) N += L.GetLineLength(I) + 2;
    return N;
  };
  struct TChange {
    const char* Name;
    std::function<void(TKlvEditStringList&)> Apply;
  };
  const std::vector<TChange> Changes = {
      {"a longer line early", [](TKlvEditStringList& L) { L.Put(3, std::string(300, 'p')); }},
      {"a shorter line late", [](TKlvEditStringList& L) { L.Put(L.GetCount() - 2, "s"); }},
      {"a part grows", [](TKlvEditStringList& L) { L.PutPart(5000, 1, 1, "grown"); }},
      {"a part shrinks", [](TKlvEditStringList& L) { L.PutPart(9000, 0, 2, ""); }},
      {"a line inserted", [](TKlvEditStringList& L) { L.Insert(4100, "inserted line"); }},
      {"lines written, then one inserted between them, before the next question",
       [](TKlvEditStringList& L) {
         L.Put(1000, std::string(500, 'w'));
         L.PutPart(11000, 0, 3, "written");
         L.Insert(9000, "between");
         L.Put(12000, "");
       }},
      {"a line deleted", [](TKlvEditStringList& L) { L.Delete(10); }},
      {"empty lines inserted", [](TKlvEditStringList& L) { L.InsertLines(8191, 3); }},
      {"a block deleted", [](TKlvEditStringList& L) { L.DeleteLines(4000, 200); }},
      {"two lines exchanged", [](TKlvEditStringList& L) { L.Exchange(2, 12000); }},
      {"a line added", [](TKlvEditStringList& L) { L.Add(std::string(77, 'a')); }},
      {"lines added",
       [](TKlvEditStringList& L) {
         TStringList More;
         More.Add("m1");
         More.Add("m22");
         L.AddStrings(&More);
       }},
      {"a new text loaded",
       [](TKlvEditStringList& L) {
         std::string T;
         for (int I = 0; I < 13000; ++I) T += std::string(size_t(I % 13), 'n') + "\r\n";
         LoadBytes(L, T);
       }},
      {"cleared", [](TKlvEditStringList& L) { L.Clear(); }},
  };
  for (int32_t Shift : {15, 2}) {
    SCOPED_TRACE(Shift);
    TKlvEditStringList L;
    L.SetChunkShift(Shift);
    for (int I = 0; I < 13000; ++I) L.Add(std::string(size_t(I % 29), 'x'));
    for (const TChange& C : Changes) {
      SCOPED_TRACE(C.Name);
      // Asked before, so kept starts are there to be kept right.
      EXPECT_EQ(L.GetCharIndexOfLine(L.GetCount()), Naive(L, L.GetCount()));
      C.Apply(L);
      for (int32_t Line : {0, 1, 4095, 4096, 4097, 6000, 8192, 12287, 12999, L.GetCount(), L.GetCount() + 5})
        ASSERT_EQ(L.GetCharIndexOfLine(Line), Naive(L, Line)) << "line " << Line;
    }
  }
}

// Every change of the text gives the list a stamp no list had before; what leaves the text
// as it was (ranges, objects, the tab width, reading) keeps it.
TEST(KlvEditStringList, TheTextStampChangesWithTheTextOnly) {
  struct TChange {
    const char* Name;
    std::function<void(TKlvEditStringList&)> Apply;
    bool Changes;
  };
  const std::vector<TChange> Changes = {
      {"a line put", [](TKlvEditStringList& L) { L.Put(1, "put"); }, true},
      {"the same text put again", [](TKlvEditStringList& L) { L.Put(1, "put"); }, true},
      {"a part put", [](TKlvEditStringList& L) { L.PutPart(1, 0, 1, "P"); }, true},
      {"a line inserted", [](TKlvEditStringList& L) { L.Insert(0, "first"); }, true},
      {"a line added", [](TKlvEditStringList& L) { L.Add("last"); }, true},
      {"lines added",
       [](TKlvEditStringList& L) {
         TStringList More;
         More.Add("m");
         L.AddStrings(&More);
       },
       true},
      {"empty lines inserted", [](TKlvEditStringList& L) { L.InsertLines(2, 2); }, true},
      {"a line deleted", [](TKlvEditStringList& L) { L.Delete(0); }, true},
      {"lines deleted", [](TKlvEditStringList& L) { L.DeleteLines(0, 2); }, true},
      {"two lines exchanged", [](TKlvEditStringList& L) { L.Exchange(0, 1); }, true},
      {"a text loaded, unwatched", [](TKlvEditStringList& L) { LoadBytes(L, "x\r\ny\r\nz"); }, true},
      {"a text loaded, watched",
       [](TKlvEditStringList& L) {
         L.OnInserted = [](TObject*, int32_t, int32_t) {};
         LoadBytes(L, "u\r\nv\r\nw");
         L.OnInserted = nullptr;
       },
       true},
      {"a range stored", [](TKlvEditStringList& L) { L.PutRange(0, 7); }, false},
      {"an object stored", [](TKlvEditStringList& L) { L.PutObject(0, nullptr); }, false},
      {"another tab width", [](TKlvEditStringList& L) { L.SetTabWidth(3); }, false},
      {"read", [](TKlvEditStringList& L) { (void)L.GetTextStr(), (void)L.GetCharIndexOfLine(L.GetCount()); }, false},
      {"cleared", [](TKlvEditStringList& L) { L.Clear(); }, true},
  };
  TKlvEditStringList L, Other;
  Fill(L, {"a", "b", "c"});
  std::set<uint64_t> Seen = {L.GetTextStamp(), Other.GetTextStamp()};
  EXPECT_EQ(Seen.size(), 2u) << "two lists, two stamps";
  for (const TChange& C : Changes) {
    const uint64_t Before = L.GetTextStamp();
    C.Apply(L);
    if (C.Changes)
      EXPECT_TRUE(Seen.insert(L.GetTextStamp()).second) << C.Name;
    else
      EXPECT_EQ(L.GetTextStamp(), Before) << C.Name;
  }
  // Exchanged lines take their stamps along: quietly there and back, nothing changed.
  Fill(L, {"mine"});
  Fill(Other, {"theirs"});
  Other.SetTabWidth(L.GetTabWidth());
  const uint64_t Mine = L.GetTextStamp(), Theirs = Other.GetTextStamp();
  ASSERT_TRUE(L.ExchangeLinesQuietly(Other));
  EXPECT_EQ(L.GetTextStamp(), Theirs);
  ASSERT_TRUE(L.ExchangeLinesQuietly(Other));
  EXPECT_EQ(L.GetTextStamp(), Mine);
  ASSERT_TRUE(L.ExchangeLines(Other));
  EXPECT_EQ(L.GetTextStamp(), Theirs);
  EXPECT_EQ(Other.GetTextStamp(), Mine);
}

TEST(KlvEditStringList, LinesOutliveTheLoadedBlockThatHeldThem) {
  // Lines loaded from a stream lie in one shared block; replacing, deleting and
  // reloading must never leave a line pointing into freed memory (checked under the
  // address sanitizer build as well).
  TKlvEditStringList L;
  LoadBytes(L, "one\ntwo\nthree\n");
  L.Put(0, "ONE");
  L.Delete(1);
  const std::string Kept = L.Get(1);
  L.Put(1, "THREE");
  EXPECT_EQ(LinesOf(L), (Lines{"ONE", "THREE"}));
  LoadBytes(L, "four\n");
  L.Insert(0, "zero");
  LoadBytes(L, "five\nsix");
  L.Exchange(0, 1);
  EXPECT_EQ(LinesOf(L), (Lines{"six", "five"}));
  EXPECT_EQ(Kept, "three");
  TKlvEditStringList Other;
  Other.AddStrings(&L);
  L.Clear();
  EXPECT_EQ(LinesOf(Other), (Lines{"six", "five"}));
}

// Ranges, objects and flags are kept beside the line records; every change that moves
// lines must move them along, on loaded lines and on added ones alike.
TEST(KlvEditStringList, RangesObjectsAndFlagsFollowTheirLines) {
  TKlvEditStringList L;
  LoadBytes(L, "l0\nl1\n\tl2\nl3\nl4\n");
  TObject Objs[5];
  const intptr_t Ranges[5] = {7, -5, 0x7FFFFFFF, 3, 11};
  for (int32_t I = 0; I < 5; ++I) {
    L.PutRange(I, Ranges[I]);
    L.PutObject(I, &Objs[I]);
    L.GetExpandedLength(I);  // computes the tab flags
  }
  // Each state as (text, range, object) after the step.
  struct TStep {
    const char* Name;
    void (*Do)(TKlvEditStringList&);
    Lines Text;
  };
  const TStep Steps[] = {
      {"insert", [](TKlvEditStringList& X) { X.Insert(1, "new"); }, {"l0", "new", "l1", "\tl2", "l3", "l4"}},
      {"insert lines",
       [](TKlvEditStringList& X) { X.InsertLines(3, 2); },
       {"l0", "new", "l1", "", "", "\tl2", "l3", "l4"}},
      {"delete", [](TKlvEditStringList& X) { X.Delete(0); }, {"new", "l1", "", "", "\tl2", "l3", "l4"}},
      {"delete lines", [](TKlvEditStringList& X) { X.DeleteLines(2, 2); }, {"new", "l1", "\tl2", "l3", "l4"}},
      {"exchange", [](TKlvEditStringList& X) { X.Exchange(0, 4); }, {"l4", "l1", "\tl2", "l3", "new"}},
  };
  for (const TStep& S : Steps) {
    S.Do(L);
    EXPECT_EQ(LinesOf(L), S.Text) << S.Name;
  }
  EXPECT_EQ(L.GetRange(0), 11);
  EXPECT_EQ(L.GetObject(0), &Objs[4]);
  EXPECT_EQ(L.GetRange(1), -5);
  EXPECT_EQ(L.GetObject(1), &Objs[1]);
  EXPECT_EQ(L.GetRange(2), 0x7FFFFFFF);
  EXPECT_EQ(L.GetObject(2), &Objs[2]);
  EXPECT_EQ(L.GetLineFlags(2).Bits, 1u << lfHasTabs);
  EXPECT_EQ(L.GetLineFlags(1).Bits, 1u << lfHasNoTabs);
  EXPECT_EQ(L.GetRange(4), -1);  // the inserted line
  EXPECT_EQ(L.GetObject(4), nullptr);
  EXPECT_TRUE(L.GetLineFlags(4).Contains(lfLengthUnknown));
}

// Ranges are kept in 32 bits until one does not fit; then every range keeps its value.
TEST(KlvEditStringList, RangesBeyondThirtyTwoBitsKeepTheirValues) {
  const intptr_t Wide[] = {intptr_t{1} << 40, -(intptr_t{1} << 33), intptr_t{0xFFFFFFFF},
                           INTPTR_MAX,        INTPTR_MIN,           intptr_t{INT32_MIN} - 1};
  for (intptr_t W : Wide) {
    TKlvEditStringList L;
    LoadBytes(L, "a\nb\nc\n");
    L.PutRange(0, 5);
    L.PutRange(1, INT32_MIN);
    L.PutRange(2, W);
    L.Insert(0, "x");
    L.Delete(3);
    L.Insert(3, "y");
    EXPECT_EQ(L.GetRange(0), -1);
    EXPECT_EQ(L.GetRange(1), 5);
    EXPECT_EQ(L.GetRange(2), INT32_MIN);
    EXPECT_EQ(L.GetRange(3), -1);
    L.PutRange(3, W);
    EXPECT_EQ(L.GetRange(3), W);
    L.Clear();
    Fill(L, {"again"});
    L.PutRange(0, 9);
    EXPECT_EQ(L.GetRange(0), 9);
  }
}

// Ranges start in 16-bit slots: the first range that does not fit widens them, and every
// range stored before or after keeps its value through line moves, at each width.
TEST(KlvEditStringList, RangesKeepTheirValuesAsTheirSlotsWiden) {
  struct TCase {
    const char* Name;
    intptr_t Range;
  };
  const TCase Cases[] = {
      {"16-bit maximum", INT16_MAX},         {"16-bit minimum", INT16_MIN}, {"just above 16 bits", INT16_MAX + 1},
      {"just below 16 bits", INT16_MIN - 1}, {"32-bit maximum", INT32_MAX}, {"beyond 32 bits", intptr_t{1} << 40},
  };
  for (const TCase& C : Cases) {
    TKlvEditStringList L;
    L.SetChunkShift(1);  // lines rotated within chunks before the widening
    LoadBytes(L, "a\nb\nc\nd\ne\n");
    L.PutRange(0, 5);
    L.PutRange(1, -7);
    L.Insert(1, "x");  // a, x, b, c, d, e
    L.PutRange(3, C.Range);
    L.Delete(0);  // x, b, c, d, e
    L.Insert(4, "y");
    L.Exchange(0, 1);  // b, x, c, d, y, e
    EXPECT_EQ(L.GetRange(0), -7) << C.Name;
    EXPECT_EQ(L.GetRange(1), -1) << C.Name;
    EXPECT_EQ(L.GetRange(2), C.Range) << C.Name;
    EXPECT_EQ(L.GetRange(3), -1) << C.Name;
    EXPECT_EQ(L.GetRange(4), -1) << C.Name;
    L.PutRange(4, INT16_MIN);
    EXPECT_EQ(L.GetRange(4), INT16_MIN) << C.Name;
    EXPECT_EQ(L.GetRange(2), C.Range) << C.Name;
  }
}

// The ways every line can leave the block it lies in.
struct TLetGo {
  const char* Name;
  void (*Do)(TKlvEditStringList&);
};
const TLetGo kLetGo[] = {
    {"put each",
     [](TKlvEditStringList& L) {
       for (int32_t I = 0; I < L.GetCount(); ++I) L.Put(I, "x");
     }},
    {"part of each",
     [](TKlvEditStringList& L) {
       for (int32_t I = 0; I < L.GetCount(); ++I)
         if (L.GetLineLength(I) > 1) L.PutPart(I, 1, 1, "ZZ");
     }},
    {"delete each",
     [](TKlvEditStringList& L) {
       while (L.GetCount() > 0) L.Delete(0);
     }},
    {"delete lines", [](TKlvEditStringList& L) { L.DeleteLines(0, L.GetCount()); }},
    {"clear", [](TKlvEditStringList& L) { L.Clear(); }},
};

// The loaded block is freed as soon as no line lies in it, however the lines left it.
TEST(KlvEditStringList, LoadBlockIsReleasedWhenNoLineLiesInIt) {
  using TCase = TLetGo;
  std::vector<TCase> Cases(std::begin(kLetGo), std::end(kLetGo));
  Cases.push_back({"load again, no text", [](TKlvEditStringList& L) { LoadBytes(L, "\n\n"); }});
  for (const TCase& C : Cases) {
    TKlvEditStringList L;
    LoadBytes(L, "one\n\ntwo\r\nthree");
    EXPECT_EQ(L.GetLoadBlockSize(), 15) << C.Name;
    L.Put(0, "changed");
    L.Insert(1, "added");
    EXPECT_EQ(L.GetLoadBlockSize(), 15) << C.Name;  // two, three still lie in it
    C.Do(L);
    EXPECT_EQ(L.GetLoadBlockSize(), 0) << C.Name;
  }
  TKlvEditStringList Empty;
  LoadBytes(Empty, "\r\n\n\r");  // breaks only: no line needs the block
  EXPECT_EQ(Empty.GetCount(), 3);
  EXPECT_EQ(Empty.GetLoadBlockSize(), 0);
}

// Unwatched, a load splits each piece of the file as it is read; watched (OnInserted
// bound), it splits the whole text after reading. Both give the same lines, also where a
// CR LF or LF CR straddles a piece or a 64-byte block, and at either final-break setting.
TEST(KlvEditStringListLoad, PiecewiseSplitMatchesTheWholeTextSplit) {
  constexpr size_t Piece = size_t{4} << 20;
  struct TCase {
    const char* Name;
    size_t At;  // where the pair starts
    const char* Pair;
    size_t Gap = 97;  // bytes from one break to the next before it
  };
  const TCase Cases[] = {
      {"CR LF across a piece", Piece - 1, "\r\n"},
      {"LF CR across a piece", Piece - 1, "\n\r"},
      {"CR LF across a block", 64 * 3 - 1, "\r\n"},
      {"CR at the piece end", Piece - 1, "\rx"},
      {"CR LF at the text end", 2 * Piece + 7, "\r\n"},
      {"CR at the text end", 2 * Piece + 8, "\r"},
      {"short lines", Piece + 5, "\r\n", 3},  // more lines than the first record array holds
  };
  for (const TCase& C : Cases) {
    std::string Text(C.At + std::strlen(C.Pair), 'a');
    for (size_t I = 50; I + 1 < C.At; I += C.Gap) Text[I] = (I / C.Gap) % 3 == 0 ? '\r' : '\n';
    std::memcpy(Text.data() + C.At, C.Pair, std::strlen(C.Pair));
    for (bool Final : {true, false}) {
      TKlvEditStringList Plain, Watched;
      Plain.SetAppendFinalBreak(Final);
      Watched.SetAppendFinalBreak(Final);
      int32_t Reported = 0;
      Watched.OnInserted = [&](TObject*, int32_t, int32_t N) { Reported += N; };
      LoadBytes(Plain, Text);
      LoadBytes(Watched, Text);
      ASSERT_EQ(Plain.GetCount(), Watched.GetCount()) << C.Name;
      EXPECT_EQ(Reported, Watched.GetCount()) << C.Name;
      EXPECT_EQ(Plain.GetCapacity(), Watched.GetCapacity()) << C.Name;
      EXPECT_EQ(Plain.GetLineBreakStyle(), Watched.GetLineBreakStyle()) << C.Name;
      EXPECT_EQ(Plain.GetLoadBlockSize(), static_cast<int64_t>(Text.size())) << C.Name;
      for (int32_t I = 0; I < Plain.GetCount(); ++I) {
        ASSERT_EQ(Plain.GetLineView(I), Watched.GetLineView(I)) << C.Name << " line " << I;
        ASSERT_EQ(Plain.GetRange(I), -1);
        ASSERT_EQ(Plain.GetLineFlags(I), Watched.GetLineFlags(I));
      }
    }
  }
}

// The record array is sized from the breaks in the first bytes read: a text whose first
// megabyte says little about the rest still loads every line, and the list gets the same
// capacity as from an exact count.
TEST(KlvEditStringListLoad, RecordArrayGuessedFromTheFirstBytesFitsAnyText) {
  constexpr size_t MB = size_t{1} << 20;
  struct TCase {
    const char* Name;
    size_t Size;
    size_t HeadBytes;         // bytes with HeadGap between breaks, then RestGap
    size_t HeadGap, RestGap;  // 0: one line of all the head's bytes
    const char* Break;
  };
  const TCase Cases[] = {
      {"sparse head, dense rest: the array grows", 9 * MB, 2 * MB, 5000, 4, "\n"},
      {"dense head, sparse rest: the array shrinks", 9 * MB, 2 * MB, 4, 3000, "\n"},
      {"no break in the first megabyte", 6 * MB, 3 * MB / 2, 0, 7, "\r\n"},
      {"CR LF throughout", 6 * MB, 0, 0, 11, "\r\n"},
      {"CR only", 6 * MB, 0, 0, 9, "\r"},
      {"shorter than a 64-byte block", 40, 0, 0, 5, "\n"},
      {"no break at all", 5 * MB, 5 * MB, 0, 0, "\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string Text;
    Text.reserve(C.Size + 16);
    Lines Want;
    while (Text.size() < C.Size) {
      const size_t Gap = Text.size() < C.HeadBytes ? C.HeadGap : C.RestGap;
      const size_t Len = Gap == 0 ? std::min(C.Size, C.HeadBytes) - Text.size() : Gap;
      Want.push_back(std::string(Len, char('a' + Want.size() % 26)));
      Text += Want.back();
      if (Text.size() < C.Size) Text += C.Break;
    }
    TKlvEditStringList L;
    LoadBytes(L, Text);
    ASSERT_EQ(L.GetCount(), int32_t(Want.size()));
    for (int32_t I = 0; I < L.GetCount(); ++I) ASSERT_EQ(L.GetLineView(I), Want[size_t(I)]) << "line " << I;
    EXPECT_EQ(L.GetCapacity(), L.GetCount() + L.GetCount() / 4 + 16);
  }
}

// --- Chunked slots against a plain vector ------------------------------------------

// What a line should hold: its text, range, object and flags.
struct TModelLine {
  std::string Text;
  intptr_t Range;
  TObject* Object;
  uint8_t Flags;
};

class TSlotModel {
 public:
  TSlotModel(int32_t Shift, int32_t Lines) {
    L.SetChunkShift(Shift);
    for (int32_t I = 0; I < Lines; ++I) Insert(I, "l" + std::to_string(I));
    for (int32_t I = 0; I < Lines; I += 3) PutRange(I, I * 10);
  }

  void Insert(int32_t At, const std::string& S, TObject* O = nullptr) {
    L.InsertObject(At, S, O);
    M.insert(M.begin() + At, TModelLine{S, -1, O, Fresh});
  }
  void InsertLines(int32_t At, int32_t N) {
    L.InsertLines(At, N);
    M.insert(M.begin() + At, size_t(N), TModelLine{"", 0, nullptr, 0});
  }
  void Delete(int32_t At) {
    L.Delete(At);
    M.erase(M.begin() + At);
  }
  void DeleteLines(int32_t At, int32_t N) {
    L.DeleteLines(At, N);
    M.erase(M.begin() + At, M.begin() + At + N);
  }
  void Exchange(int32_t A, int32_t B) {
    L.Exchange(A, B);
    std::swap(M[size_t(A)], M[size_t(B)]);
  }
  void PutRange(int32_t At, intptr_t R) {
    L.PutRange(At, R);
    M[size_t(At)].Range = R;
  }
  void PutObject(int32_t At, TObject* O) {
    L.PutObject(At, O);
    M[size_t(At)].Object = O;
  }
  void Put(int32_t At, const std::string& S) {
    L.Put(At, S);
    M[size_t(At)].Text = S;
    M[size_t(At)].Flags = Fresh;
  }
  // Computes the line's tab state where it is not known, which sets its flags.
  void Measure(int32_t At) {
    L.GetExpandedLength(At);
    if (M[size_t(At)].Flags == Fresh)
      M[size_t(At)].Flags =
          uint8_t(1u << (M[size_t(At)].Text.find('\t') != std::string::npos ? lfHasTabs : lfHasNoTabs));
  }

  // Every line as the model has it; the first difference is named.
  ::testing::AssertionResult Matches() const {
    if (L.GetCount() != int32_t(M.size()))
      return ::testing::AssertionFailure() << "count " << L.GetCount() << " != " << M.size();
    for (int32_t I = 0; I < L.GetCount(); ++I) {
      const TModelLine& E = M[size_t(I)];
      if (L.Get(I) != E.Text || L.GetRange(I) != E.Range || L.GetObject(I) != E.Object ||
          L.GetLineFlags(I).Bits != E.Flags)
        return ::testing::AssertionFailure() << "line " << I << ": \"" << L.Get(I) << "\" range " << L.GetRange(I)
                                             << " flags " << int(L.GetLineFlags(I).Bits) << ", expected \"" << E.Text
                                             << "\" range " << E.Range << " flags " << int(E.Flags);
    }
    const std::string Saved = SaveStream(const_cast<TKlvEditStringList&>(L));
    std::string Want;
    for (const TModelLine& E : M) Want += E.Text + "\r\n";
    if (Saved != Want) return ::testing::AssertionFailure() << "saved text differs";
    return ::testing::AssertionSuccess();
  }

  TKlvEditStringList L;
  std::vector<TModelLine> M;
  static constexpr uint8_t Fresh = 1u << lfLengthUnknown;
};

// Inserts, deletes, exchanges, ranges and objects across chunk borders give what a plain
// vector gives: each case starts from lines in chunks of 4 (shift 2) and of 8 (shift 3),
// and every line is compared after every step.
TEST(KlvEditStringListSlots, OperationsAcrossChunksMatchAPlainVector) {
  static TObject Obj[4];
  enum TOp { Ins, InsL, Del, DelL, Xch, Rng, Obj_, Put, Meas };
  struct TStep {
    TOp Op;
    int32_t A, B;  // index and count / second index / value
  };
  struct TCase {
    const char* Name;
    int32_t Lines;
    std::vector<TStep> Steps;
  };
  const TCase Cases[] = {
      {"insert at the start turns every chunk", 21, {{Ins, 0, 0}, {Ins, 0, 0}, {Ins, 0, 0}, {Ins, 0, 0}, {Ins, 0, 0}}},
      {"insert at chunk borders",
       24,
       {{Ins, 4, 0}, {Ins, 8, 0}, {Ins, 3, 0}, {Ins, 16, 0}, {Ins, 24, 0}, {Ins, 28, 0}}},
      {"insert in the tail and at the end", 22, {{Ins, 21, 0}, {Ins, 23, 0}, {Ins, 20, 0}, {Ins, 25, 0}}},
      {"insert fills the tail chunk exactly", 23, {{Ins, 2, 0}, {Ins, 2, 0}, {Ins, 2, 0}}},
      {"delete at the start", 21, {{Del, 0, 0}, {Del, 0, 0}, {Del, 0, 0}, {Del, 0, 0}, {Del, 0, 0}}},
      {"delete empties the tail chunk",
       17,
       {{Ins, 0, 0}, {Ins, 0, 0}, {Del, 1, 0}, {Del, 1, 0}, {Del, 6, 0}, {Ins, 0, 0}, {Del, 15, 0}}},
      {"delete the last line of a full list", 16, {{Ins, 0, 0}, {Del, 16, 0}, {Del, 15, 0}, {Del, 3, 0}}},
      {"blocks smaller than a chunk", 30, {{InsL, 2, 3}, {DelL, 1, 3}, {InsL, 7, 2}, {DelL, 6, 3}, {InsL, 0, 3}}},
      {"block delete spans two chunks", 30, {{Ins, 0, 0}, {DelL, 3, 3}, {DelL, 6, 3}, {DelL, 14, 2}}},
      {"block delete reaches into the tail", 26, {{Ins, 1, 0}, {DelL, 22, 3}, {DelL, 18, 3}, {DelL, 15, 2}}},
      {"block delete from a full chunk into the tail",
       25,
       {{Ins, 0, 0}, {Ins, 0, 0}, {Ins, 0, 0}, {DelL, 23, 3}, {DelL, 19, 3}}},
      {"delete shrinks the list by a chunk", 33, {{Ins, 0, 0}, {DelL, 2, 3}, {DelL, 2, 3}, {DelL, 2, 3}, {Del, 0, 0}}},
      {"blocks of a chunk or more", 40, {{Ins, 0, 0}, {InsL, 5, 9}, {Del, 1, 0}, {DelL, 3, 12}, {InsL, 0, 16}}},
      {"exchange across rotated chunks", 30, {{Ins, 0, 0}, {Del, 9, 0}, {Xch, 0, 28}, {Xch, 5, 13}, {Xch, 27, 1}}},
      {"ranges, objects and flags travel",
       30,
       {{Rng, 5, 77},
        {Obj_, 5, 1},
        {Meas, 5, 0},
        {Ins, 0, 0},
        {Rng, 13, int32_t(0x80000000u)},
        {Obj_, 20, 2},
        {Meas, 20, 0},
        {Del, 2, 0},
        {InsL, 3, 2},
        {Put, 11, 0},
        {DelL, 0, 3},
        {Xch, 0, 17}}},
      {"everything goes and comes back", 12, {{DelL, 0, 12}, {Ins, 0, 0}, {InsL, 0, 3}, {Ins, 2, 0}, {Del, 0, 0}}},
  };
  for (int32_t Shift : {2, 3}) {
    for (const TCase& C : Cases) {
      TSlotModel X(Shift, C.Lines);
      int32_t N = 0;
      for (const TStep& S : C.Steps) {
        ++N;
        const std::string Text = "s" + std::to_string(N) + (N % 2 ? "\t" : "");
        switch (S.Op) {
          case Ins: X.Insert(std::min<int32_t>(S.A, X.L.GetCount()), Text, &Obj[N % 4]); break;
          case InsL: X.InsertLines(S.A, S.B); break;
          case Del: X.Delete(S.A); break;
          case DelL: X.DeleteLines(S.A, S.B); break;
          case Xch: X.Exchange(S.A, S.B); break;
          case Rng: X.PutRange(S.A, intptr_t{S.B} * (S.B < 0 ? (intptr_t{1} << 20) : 1)); break;
          case Obj_: X.PutObject(S.A, &Obj[S.B]); break;
          case Put: X.Put(S.A, Text); break;
          case Meas: X.Measure(S.A); break;
        }
        ASSERT_TRUE(X.Matches()) << C.Name << ", shift " << Shift << ", step " << N;
      }
    }
  }
}

// A long random sequence of the same operations, with chunks of 4, 8 and 64 lines.
TEST(KlvEditStringListSlots, RandomOperationsMatchAPlainVector) {
  static TObject Obj[3];
  for (int32_t Shift : {2, 3, 6}) {
    TSlotModel X(Shift, 150);
    std::mt19937 Rnd{uint32_t(Shift)};
    const int32_t Chunk = 1 << Shift;
    for (int32_t Step = 0; Step < 3000; ++Step) {
      const int32_t Count = X.L.GetCount();
      auto Pick = [&](int32_t N) { return N <= 0 ? 0 : int32_t(Rnd() % uint32_t(N)); };
      const int32_t Kind = Pick(10);
      if (Count < 40 && Kind >= 4) {
        X.InsertLines(Pick(Count + 1), 1 + Pick(3 * Chunk));
      } else if (Kind <= 1) {
        X.Insert(Pick(Count + 1), "r" + std::to_string(Step), Kind ? &Obj[Step % 3] : nullptr);
      } else if (Kind == 2) {
        X.InsertLines(Pick(Count + 1), 1 + Pick(Chunk + 2));
      } else if (Kind == 3 && Count > 0) {
        X.Delete(Pick(Count));
      } else if (Kind == 4 && Count > 0) {
        const int32_t At = Pick(Count);
        X.DeleteLines(At, 1 + Pick(std::min(Count - At, Chunk + 2)));
      } else if (Kind == 5 && Count > 1) {
        X.Exchange(Pick(Count), Pick(Count));
      } else if (Kind == 6 && Count > 0) {
        X.PutRange(Pick(Count), Step % 7 == 0 ? intptr_t{Step} << 33 : Step);
      } else if (Kind == 7 && Count > 0) {
        X.PutObject(Pick(Count), &Obj[Step % 3]);
      } else if (Kind == 8 && Count > 0) {
        X.Put(Pick(Count), "p" + std::to_string(Step));
      } else if (Count > 0) {
        X.Measure(Pick(Count));
      }
      ASSERT_TRUE(X.Matches()) << "shift " << Shift << ", step " << Step;
    }
  }
}

// The chunk size is fixed once the list holds slots.
TEST(KlvEditStringListSlots, ChunkSizeChangesOnlyWhileEmpty) {
  TKlvEditStringList L;
  L.SetChunkShift(4);
  EXPECT_EQ(L.GetChunkShift(), 4);
  L.Add("a");
  EXPECT_THROW(L.SetChunkShift(5), EKlvEditStringList);
  EXPECT_EQ(L.GetChunkShift(), 4);
  EXPECT_THROW(TKlvEditStringList().SetChunkShift(0), EKlvEditStringList);
  L.Clear();
  L.SetChunkShift(5);
  EXPECT_EQ(L.GetChunkShift(), 5);
}

// A watched load reports all its lines as one insertion, after one before-change report
// that announces them. A before-change handler that changes the list meanwhile (inserts,
// deletes, a new capacity, a clear) does not disturb the lines still to come, which then
// follow what it left; one that fails drops them all.
TEST(KlvEditStringListLoad, HandlersThatChangeTheListWhileALoadReports) {
  std::string Text;
  Lines Loaded;
  for (int I = 0; I < 40; ++I) {
    Loaded.push_back(I % 7 == 3 ? "" : "line" + std::to_string(I));
    Text += Loaded.back() + "\n";
  }
  struct TCase {
    const char* Name;
    void (*Act)(TKlvEditStringList&, Lines&);  // on the list and on the expected lines
  };
  const TCase Cases[] = {
      {"nothing", [](TKlvEditStringList&, Lines&) {}},
      {"insert at the start", [](TKlvEditStringList& L, Lines& E) { L.Insert(0, "h"), E.insert(E.begin(), "h"); }},
      {"append", [](TKlvEditStringList& L, Lines& E) { L.Add("h"), E.push_back("h"); }},
      {"insert lines", [](TKlvEditStringList& L, Lines& E) { L.InsertLines(0, 9), E.insert(E.begin(), 9, ""); }},
      {"delete", [](TKlvEditStringList& L, Lines& E) { L.Delete(0), E.erase(E.begin()); }},
      {"capacity", [](TKlvEditStringList& L, Lines&) { L.SetCapacity(L.GetCount()); }},
      {"clear", [](TKlvEditStringList& L, Lines& E) { L.Clear(), E.clear(); }},
      {"a range beyond 32 bits", [](TKlvEditStringList& L, Lines&) { L.PutRange(0, intptr_t{1} << 40); }},
  };
  for (const TCase& C : Cases) {
    TKlvEditStringList L;
    L.SetChunkShift(2);
    Lines Expected;
    int32_t Befores = 0, Inserts = 0;
    bool Acting = false;
    L.OnBeforeChange = [&](TObject*, int32_t I, int32_t Count, int32_t NewCount) {
      if (Acting || NewCount != int32_t(Loaded.size())) return;  // the handler's own changes, the clear
      ++Befores;
      EXPECT_EQ(I, L.GetCount()) << C.Name;
      EXPECT_EQ(Count, 0) << C.Name;
      // The list as the load's clear left it, with two lines of its own added back.
      Acting = true;
      L.Add("x"), L.Add("y");
      Expected = {"x", "y"};
      C.Act(L, Expected);
      Acting = false;
    };
    L.OnInserted = [&](TObject*, int32_t I, int32_t N) {
      if (Acting) return;
      ++Inserts;
      EXPECT_EQ(N, int32_t(Loaded.size())) << C.Name;
      EXPECT_EQ(I + N, L.GetCount()) << C.Name;
    };
    LoadBytes(L, Text);
    Expected.insert(Expected.end(), Loaded.begin(), Loaded.end());
    EXPECT_EQ(Befores, 1) << C.Name;
    EXPECT_EQ(Inserts, 1) << C.Name;
    EXPECT_EQ(LinesOf(L), Expected) << C.Name;
    // Every loaded line still comes unscanned and fresh.
    for (int32_t I = L.GetCount() - int32_t(Loaded.size()); I < L.GetCount(); ++I) {
      EXPECT_EQ(L.GetRange(I), -1) << C.Name << " line " << I;
      EXPECT_TRUE(L.GetLineFlags(I).Contains(lfLengthUnknown)) << C.Name << " line " << I;
    }
    L.DeleteLines(L.GetCount() - int32_t(Loaded.size()), int32_t(Loaded.size()));
    EXPECT_EQ(L.GetLoadBlockSize(), 0) << C.Name;
  }

  // A failing before-change handler: the load's lines go with the block, the list stays
  // as the load's clear left it.
  {
    TKlvEditStringList L;
    L.Add("old");
    L.OnBeforeChange = [&](TObject*, int32_t, int32_t, int32_t NewCount) {
      if (NewCount > 0) throw EKlvEditStringList("stop");
    };
    EXPECT_THROW(LoadBytes(L, Text), EKlvEditStringList);
    EXPECT_EQ(L.GetCount(), 0);
    EXPECT_EQ(L.GetLoadBlockSize(), 0);
  }
  // A failing insertion handler: the lines are in by then and stay.
  {
    TKlvEditStringList L;
    L.OnInserted = [&](TObject*, int32_t, int32_t) { throw EKlvEditStringList("stop"); };
    EXPECT_THROW(LoadBytes(L, Text), EKlvEditStringList);
    EXPECT_EQ(LinesOf(L), Loaded);
    EXPECT_EQ(L.GetLoadBlockSize(), int64_t(Text.size()));
  }

  // A load asked for while one reports its lines is refused, and the first goes on.
  TKlvEditStringList Outer;
  int Refused = 0;
  auto TryLoad = [&] {
    try {
      LoadBytes(Outer, "x\ny\n");
    } catch (const EKlvEditStringList&) {
      ++Refused;
    }
  };
  Outer.OnBeforeChange = [&](TObject*, int32_t, int32_t, int32_t NewCount) {
    if (NewCount > 0) TryLoad();
  };
  Outer.OnInserted = [&](TObject*, int32_t, int32_t) { TryLoad(); };
  LoadBytes(Outer, Text);
  EXPECT_EQ(Refused, 2);
  EXPECT_EQ(LinesOf(Outer), Loaded);
}

}  // namespace

namespace {
std::unique_ptr<char, klv::editor::TFreeDeleter> BlockOf(std::string_view S) {
  std::unique_ptr<char, klv::editor::TFreeDeleter> B(static_cast<char*>(klv::editor::AllocBig(S.size())));
  std::memcpy(B.get(), S.data(), S.size());
  return B;
}
}  // namespace

// Lines put as views into a shared block lie in it: the block stays while one of them
// does (or it is pinned), every way of changing a line lets go of it, and a change in
// place (PutPart) never writes into the block, where other lines lie.
TEST(KlvEditStringListShared, LinesLieInASharedBlockUntilTheLastIsChanged) {
  const std::string Text = "alpha\nbeta\ngamma";
  for (const TLetGo& C : kLetGo) {
    TKlvEditStringList L;
    L.InsertLines(0, 3);
    auto Block = BlockOf(Text);
    const char* B = Block.get();
    L.ShareBlock(std::move(Block), Text.size());
    L.PutView(0, std::string_view(B, 5));
    L.PutView(1, std::string_view(B + 6, 4));
    L.PutView(2, std::string_view(B + 11, 5));
    EXPECT_EQ(L.GetLineView(1).data(), B + 6) << C.Name;  // not a copy
    L.UnpinBlock(B);
    EXPECT_EQ(L.GetLoadBlockSize(), int64_t(Text.size())) << C.Name;
    L.PutPart(1, 0, 1, "B");  // the line leaves the block, the block stays as it was
    EXPECT_EQ(std::string(B, Text.size()), Text) << C.Name;
    EXPECT_EQ(L.GetTextStr(), "alpha\r\nBeta\r\ngamma") << C.Name;
    C.Do(L);
    EXPECT_EQ(L.GetLoadBlockSize(), 0) << C.Name;
  }
  // A block no line took goes when unpinned.
  TKlvEditStringList L;
  auto Block = BlockOf(Text);
  const char* B = Block.get();
  L.ShareBlock(std::move(Block), Text.size());
  EXPECT_EQ(L.GetLoadBlockSize(), int64_t(Text.size()));
  L.UnpinBlock(B);
  EXPECT_EQ(L.GetLoadBlockSize(), 0);
}

// A big block freed is kept and handed out again for a request it fits (not for one it
// would waste more than half of), and given back when a big block none fits is asked for,
// or on request.
TEST(KlvEditBigBlocks, AFreedBigBlockIsReused) {
  klv::editor::ReleaseSpareBlocks();
  const size_t Size = klv::editor::kBigBlock * 2;
  void* P = klv::editor::AllocBig(Size);
  // A new big block starts on a huge page, so that its first pages can be huge ones.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(P) % (uintptr_t{2} << 20), 0u);
  std::memset(P, 1, Size);
  klv::editor::FreeBig(P);
  EXPECT_GE(klv::editor::SpareBlockBytes(), Size);
  void* Small = klv::editor::AllocBig(klv::editor::kBigBlock / 2);
  EXPECT_NE(Small, P);
  klv::editor::FreeBig(Small);  // below the size kept
  void* Q = klv::editor::AllocBig(Size - 4096);
  EXPECT_EQ(Q, P);
  EXPECT_EQ(klv::editor::SpareBlockBytes(), 0u);
  klv::editor::FreeBig(Q);
  // A big block none fits: the kept ones are given back rather than kept beside it.
  void* Bigger = klv::editor::AllocBig(Size * 3);
  EXPECT_EQ(klv::editor::SpareBlockBytes(), 0u);
  klv::editor::FreeBig(Bigger);
  klv::editor::ReleaseSpareBlocks();
  EXPECT_EQ(klv::editor::SpareBlockBytes(), 0u);
}

// Trimming a big block gives back the pages after the bytes in use up to the end of the
// huge page they end in (they read as zeros again); the bytes in use and the pages after
// that huge page stay as they were.
TEST(KlvEditBigBlocks, TrimGivesBackTheRestOfTheLastHugePageInUse) {
  klv::editor::ReleaseSpareBlocks();
  constexpr size_t Huge = size_t{2} << 20, Page = 4096;
  const size_t Size = 4 * Huge, Used = Huge + 100;
  char* P = static_cast<char*>(klv::editor::AllocBig(Size));
  std::memset(P, 1, Size);
  klv::editor::TrimBig(P, Size, Used);
  auto AllAre = [&](size_t From, size_t To, char C) {
    for (size_t I = From; I < To; ++I)
      if (P[I] != C) return false;
    return true;
  };
  EXPECT_TRUE(AllAre(0, Huge + Page, 1));  // the page the bytes in use end in is kept whole
  EXPECT_TRUE(AllAre(Huge + Page, 2 * Huge, 0));
  EXPECT_TRUE(AllAre(2 * Huge, Size, 1));
  klv::editor::TrimBig(P, Size, Size);  // all in use: nothing to give back
  EXPECT_TRUE(AllAre(2 * Huge, Size, 1));
  klv::editor::FreeBig(P);
  klv::editor::ReleaseSpareBlocks();
}

// A kept block that nothing takes within the idle time is given back without any further
// request; one taken before that is not.
TEST(KlvEditBigBlocks, KeptBlocksNobodyTakesAreGivenBackAfterTheIdleTime) {
  using namespace std::chrono_literals;
  klv::editor::ReleaseSpareBlocks();
  klv::editor::SetSpareBlockIdleTime(60s);
  const size_t Size = klv::editor::kBigBlock;
  void* P = klv::editor::AllocBig(Size);
  klv::editor::FreeBig(P);
  void* Again = klv::editor::AllocBig(Size);  // well within the idle time
  EXPECT_EQ(Again, P);
  klv::editor::FreeBig(Again);
  klv::editor::SetSpareBlockIdleTime(20ms);
  const auto Deadline = std::chrono::steady_clock::now() + 20s;
  while (klv::editor::SpareBlockBytes() != 0 && std::chrono::steady_clock::now() < Deadline)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(klv::editor::SpareBlockBytes(), 0u);
  klv::editor::SetSpareBlockIdleTime(10s);
}

// A block is detached only when the lines asked for are all its users, back to back from
// its first byte; otherwise nothing changes.
TEST(KlvEditStringListShared, ABlockIsDetachedOnlyFromAllItsLinesInOrder) {
  const std::string Text = "onetwothree";
  struct TCase {
    const char* Name;
    int32_t Index, Count;
    bool Swapped;  // lines two and three put in the other order
    bool Detached;
  };
  const TCase Cases[] = {
      {"all its lines", 0, 4, false, true},      {"all, the empty line last", 0, 5, false, true},
      {"one line left out", 0, 3, false, false}, {"not from its first byte", 1, 4, false, false},
      {"lines out of order", 0, 4, true, false},
  };
  for (const TCase& C : Cases) {
    TKlvEditStringList L;
    L.InsertLines(0, 5);  // line 2 stays empty, line 4 too
    auto Block = BlockOf(Text);
    const char* B = Block.get();
    L.ShareBlock(std::move(Block), Text.size());
    L.PutView(0, std::string_view(B, 3));
    L.PutView(C.Swapped ? 3 : 1, std::string_view(B + 3, 3));
    L.PutView(C.Swapped ? 1 : 3, std::string_view(B + 6, 5));
    L.UnpinBlock(B);
    const std::string Before = L.GetTextStr();
    std::vector<uint32_t> Ends;
    size_t Bytes = 0, Cap = 0;
    const uint64_t Stamp = L.GetTextStamp();
    auto Got = L.DetachBlock(C.Index, C.Count, Ends, Bytes, Cap);
    EXPECT_EQ(Got != nullptr, C.Detached) << C.Name;
    EXPECT_EQ(L.GetTextStamp() != Stamp, C.Detached) << C.Name << ": lines emptied, a new stamp";
    if (C.Detached) {
      EXPECT_EQ(Got.get(), B) << C.Name;
      EXPECT_EQ(Bytes, Text.size()) << C.Name;
      const std::vector<uint32_t> Want = {3, 6, 6, 11, 11};
      EXPECT_EQ(Ends, std::vector<uint32_t>(Want.begin(), Want.begin() + C.Count)) << C.Name;
      EXPECT_EQ(L.GetLoadBlockSize(), 0) << C.Name;
      L.DeleteLines(C.Index, C.Count);  // the lines left empty go
    } else {
      EXPECT_TRUE(Ends.empty()) << C.Name;
      EXPECT_EQ(L.GetTextStr(), Before) << C.Name;
      EXPECT_EQ(L.GetLoadBlockSize(), int64_t(Text.size())) << C.Name;
    }
  }
}

// Exchanging lines moves every line with its range, its block and its measured length,
// each list keeping its tab width and events; the receiving list reports the lines both
// had as put and the rest as added or gone.
TEST(KlvEditStringListExchange, LinesMoveWholeWithTheirStateAndAreReported) {
  struct TCase {
    const char* Name;
    Lines Mine, Theirs;
    int32_t MyTab, TheirTab;
    std::vector<std::string> Log;
  } Cases[] = {
      {"a loaded document for one empty line",
       {"one", "\ttwo", "three"},
       {""},
       8,
       8,
       {"changing", "put 0 1", "deleted 1 2", "change"}},
      {"one empty line for a loaded document",
       {""},
       {"one", "\ttwo", "three"},
       4,
       4,
       {"changing", "put 0 1", "inserted 1 2", "change"}},
      {"tab widths differ", {"x"}, {"\ta", "b"}, 4, 8, {"changing", "put 0 1", "inserted 1 1", "change"}},
      {"an empty list", {"a", "b"}, {}, 8, 8, {"changing", "deleted 0 2", "change"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TKlvEditStringList Me, They;
    Me.SetTabWidth(C.MyTab);
    They.SetTabWidth(C.TheirTab);
    // Lines in the block of a load as well as lines of their own.
    std::string Bytes;
    for (const std::string& S : C.Mine) Bytes += S + "\n";
    if (!C.Mine.empty()) LoadBytes(Me, Bytes);
    Fill(They, C.Theirs);
    for (int32_t I = 0; I < Me.GetCount(); ++I) Me.PutRange(I, 100 + I);
    for (int32_t I = 0; I < They.GetCount(); ++I) They.PutRange(I, 200 + I);
    for (int32_t I = 0; I < They.GetCount(); ++I) They.GetExpandedLength(I);  // measured for their width
    const int64_t Block = Me.GetLoadBlockSize();
    Recorder R(Me);
    ASSERT_TRUE(Me.ExchangeLines(They));
    EXPECT_EQ(LinesOf(Me), C.Theirs);
    EXPECT_EQ(LinesOf(They), C.Mine);
    EXPECT_EQ(R.Log, C.Log);
    EXPECT_EQ(Me.GetTabWidth(), C.MyTab);
    EXPECT_EQ(They.GetTabWidth(), C.TheirTab);
    for (int32_t I = 0; I < Me.GetCount(); ++I) {
      EXPECT_EQ(Me.GetRange(I), 200 + I);
      EXPECT_EQ(Me.GetExpandedLength(I), int32_t(Me.GetExpandedString(I).size())) << "line " << I;
    }
    for (int32_t I = 0; I < They.GetCount(); ++I) EXPECT_EQ(They.GetRange(I), 100 + I);
    EXPECT_EQ(They.GetLoadBlockSize(), Block);
    EXPECT_EQ(Me.GetLoadBlockSize(), 0);
    // Both go on as lists of their own.
    They.Add("more");
    Me.Insert(0, "first");
    EXPECT_EQ(They.Get(They.GetCount() - 1), "more");
    EXPECT_EQ(Me.Get(0), "first");
  }
}

// The first line a list tells changed since a stamp of its own is never after the first
// line whose text (joined with its breaks) differs from the text at that stamp, found by
// comparing the two; for one change it is that change's line. So from the end for the
// lines it tells the same there.
TEST(KlvEditStringList, TheFirstLineChangedSinceAStampIsWhereTheTextsFirstDiffer) {
  struct TChange {
    const char* Name;
    std::function<void(TKlvEditStringList&)> Apply;
    int32_t First;
    int32_t SameAtEnd;  // the lines the same at the end
  };
  const std::vector<TChange> Changes = {
      {"nothing changed", [](TKlvEditStringList&) {}, 10, 10},
      {"a line put", [](TKlvEditStringList& L) { L.Put(6, "put"); }, 6, 3},
      {"a part put", [](TKlvEditStringList& L) { L.PutPart(4, 0, 1, "P"); }, 4, 5},
      {"a line inserted", [](TKlvEditStringList& L) { L.Insert(3, "new"); }, 3, 7},
      {"a line added", [](TKlvEditStringList& L) { L.Add("last"); }, 10, 0},
      {"empty lines inserted", [](TKlvEditStringList& L) { L.InsertLines(8, 2); }, 8, 2},
      {"the last line deleted", [](TKlvEditStringList& L) { L.Delete(9); }, 9, 0},
      {"the first line deleted", [](TKlvEditStringList& L) { L.Delete(0); }, 0, 9},
      {"lines deleted", [](TKlvEditStringList& L) { L.DeleteLines(2, 3); }, 2, 5},
      {"two lines exchanged", [](TKlvEditStringList& L) { L.Exchange(7, 5); }, 5, 2},
      {"two changes, the later one first",
       [](TKlvEditStringList& L) {
         L.Put(8, "late");
         L.Put(1, "early");
       },
       1, 1},
      {"a line inserted, then one deleted before it",
       [](TKlvEditStringList& L) {
         L.Insert(6, "new");
         L.Delete(2);
       },
       2, 4},
      {"a text loaded", [](TKlvEditStringList& L) { LoadBytes(L, "x\r\ny\r\nz"); }, 0, 0},
      {"cleared", [](TKlvEditStringList& L) { L.Clear(); }, 0, 0},
      {"more changes than are recorded",
       [](TKlvEditStringList& L) {
         for (int I = 0; I < 100; ++I) L.Put(9, "again" + std::to_string(I));
       },
       0, 0},
  };
  for (const TChange& C : Changes) {
    TKlvEditStringList L;
    Fill(L, {"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9"});
    const uint64_t Stamp = L.GetTextStamp();
    std::vector<std::string> Old;
    for (int32_t I = 0; I < L.GetCount(); ++I) Old.emplace_back(L.GetLineView(I));
    C.Apply(L);
    const int32_t First = L.FirstLineChangedSince(Stamp);
    EXPECT_EQ(First, C.First) << C.Name;
    // Every line before it is the old one, and so is the break after it.
    ASSERT_LE(First, L.GetCount()) << C.Name;
    for (int32_t I = 0; I < First; ++I) EXPECT_EQ(L.GetLineView(I), Old.at(size_t(I))) << C.Name << ", line " << I;
    // So for the lines the same at the end, counted back from it.
    const int32_t Same = L.LinesSameAtEndSince(Stamp);
    EXPECT_EQ(Same, C.SameAtEnd) << C.Name;
    ASSERT_LE(Same, std::min(L.GetCount(), int32_t(Old.size()))) << C.Name;
    for (int32_t K = 1; K <= Same; ++K)
      EXPECT_EQ(L.GetLineView(L.GetCount() - K), Old.at(Old.size() - size_t(K))) << C.Name << ", line " << -K;
  }
  // Another list's stamp, or one of its own from before what it recorded: all changed.
  TKlvEditStringList L, Other;
  Fill(L, {"a", "b"});
  Fill(Other, {"a", "b"});
  EXPECT_EQ(L.FirstLineChangedSince(Other.GetTextStamp()), 0);
  EXPECT_EQ(L.LinesSameAtEndSince(Other.GetTextStamp()), 0);
}
