// Change records of folders: the translation of inotify events, the record layout and
// the watch on real folders.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/CodePages.h"
#include "platform/DirChanges.h"
#include "platform/TestSupport.h"
#include "platform/win32_kernel.h"

using klv::platform::DirChangeRecord;
using klv::platform::DirChangeTranslator;
using klv::platform::DirChangeWatch;

namespace {

// One inotify event in readable form, which Bytes turns into the raw layout; an empty Name stands
// for an event of the watched folder itself.
struct TEvent {
  int Wd;
  uint32_t Mask;
  uint32_t Cookie;
  std::string Name;
};

// The bytes of an inotify read holding Events (names padded to 4 bytes, as the kernel does).
std::string Bytes(const std::vector<TEvent>& Events) {
  std::string Out;
  for (const auto& E : Events) {
    struct inotify_event H {};
    H.wd = E.Wd;
    H.mask = E.Mask;
    H.cookie = E.Cookie;
    // Adding 4 before rounding down leaves room for at least one NUL: "a.txt" (5) gives 9 & ~3 =
    // 8, and "gone" (4) gives 8 as well, not 4. Without a name len is 0, as for events of the
    // folder itself.
    H.len = E.Name.empty() ? 0 : static_cast<uint32_t>((E.Name.size() + 4) & ~size_t{3});
    Out.append(reinterpret_cast<const char*>(&H), sizeof H);
    std::string Name = E.Name;
    Name.resize(H.len, '\0');
    Out += Name;
  }
  return Out;
}

constexpr DWORD A = FILE_ACTION_ADDED, R = FILE_ACTION_REMOVED, M = FILE_ACTION_MODIFIED,
                Old = FILE_ACTION_RENAMED_OLD_NAME, New = FILE_ACTION_RENAMED_NEW_NAME;

// A table of event lists and the records they must give. Pending defaults to false, so the cases
// that do not set it also check that no half of a move is left held.
TEST(DirChangeTranslatorTest, EventsBecomeRecordsInOrder) {
  struct TCase {
    const char* What;
    std::vector<TEvent> Events;
    std::vector<DirChangeRecord> Expected;
    bool Pending = false;
  };
  const TCase Cases[] = {
      {"created, written and closed, deleted",
       {{1, IN_CREATE, 0, "a.txt"}, {1, IN_CLOSE_WRITE, 0, "a.txt"}, {1, IN_DELETE, 0, "a.txt"}},
       {{1, A, "a.txt"}, {1, M, "a.txt"}, {1, R, "a.txt"}}},
      {"a rename in one folder, paired by cookie",
       {{1, IN_MOVED_FROM, 7, "tmp~"}, {1, IN_MOVED_TO, 7, "index.html"}},
       {{1, Old, "tmp~"}, {1, New, "index.html"}}},
      {"a rename between two watched folders keeps each side's folder",
       {{1, IN_MOVED_FROM, 9, "a"}, {2, IN_MOVED_TO, 9, "b"}},
       {{1, Old, "a"}, {2, New, "b"}}},
      {"a move-from followed by something else left the folders: removed",
       {{1, IN_MOVED_FROM, 3, "gone"}, {1, IN_CREATE, 0, "x"}},
       {{1, R, "gone"}, {1, A, "x"}}},
      {"a move-to with another cookie does not pair",
       {{1, IN_MOVED_FROM, 3, "a"}, {1, IN_MOVED_TO, 4, "b"}},
       {{1, R, "a"}, {1, A, "b"}}},
      {"a move-to from outside is an addition", {{1, IN_MOVED_TO, 5, "in"}}, {{1, A, "in"}}},
      {"the folder's own changes and dropped watches are no records",
       {{1, IN_ATTRIB, 0, ""}, {1, IN_IGNORED, 0, ""}, {1, IN_ATTRIB, 0, "f"}},
       {{1, M, "f"}}},
      {"moves without a name are no records", {{1, IN_MOVED_FROM, 2, ""}, {1, IN_MOVED_TO, 2, ""}}, {}},
      {"a move-from ending the read is held",
       {{1, IN_CREATE, 0, "x"}, {1, IN_MOVED_FROM, 2, "y"}},
       {{1, A, "x"}},
       true},
  };
  // A new translator per case keeps a held move of one case from being flushed into the records of
  // the next.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    DirChangeTranslator T;
    std::vector<DirChangeRecord> Out;
    const std::string Data = Bytes(C.Events);
    EXPECT_TRUE(T.Feed(Data.data(), Data.size(), Out));
    EXPECT_EQ(Out, C.Expected);
    EXPECT_EQ(T.HasPendingMove(), C.Pending);
  }
}

// The first half is held in the translator and not in the caller's buffer, so feeding two separate
// reads to the same object must give the same pair as one read would.
TEST(DirChangeTranslatorTest, AMoveSplitAcrossReadsStillPairs) {
  DirChangeTranslator T;
  std::vector<DirChangeRecord> Out;
  const std::string First = Bytes({{1, IN_MOVED_FROM, 11, "save.tmp"}});
  const std::string Second = Bytes({{1, IN_MOVED_TO, 11, "doc.txt"}});
  T.Feed(First.data(), First.size(), Out);
  EXPECT_TRUE(Out.empty());
  T.Feed(Second.data(), Second.size(), Out);
  EXPECT_EQ(Out, (std::vector<DirChangeRecord>{{1, Old, "save.tmp"}, {1, New, "doc.txt"}}));

  // Without a partner the held half is a removal.
  Out.clear();
  // The same bytes serve again, since the pairing above left nothing held.
  T.Feed(First.data(), First.size(), Out);
  T.FlushPending(Out);
  EXPECT_EQ(Out, (std::vector<DirChangeRecord>{{1, R, "save.tmp"}}));
  EXPECT_FALSE(T.HasPendingMove());
}

// The first part puts the special event between two ordinary ones: Feed must return false and
// still deliver the records on both sides of it. The second part cuts an event short, which must
// not be taken for an overflow.
TEST(DirChangeTranslatorTest, OverflowAndLostFoldersAreReportedAndTruncatedEventsEndTheWalk) {
  for (uint32_t Mask : {uint32_t{IN_Q_OVERFLOW}, uint32_t{IN_DELETE_SELF}, uint32_t{IN_MOVE_SELF}}) {
    DirChangeTranslator T;
    std::vector<DirChangeRecord> Out;
    const std::string Data = Bytes({{1, IN_CREATE, 0, "a"}, {1, Mask, 0, ""}, {1, IN_DELETE, 0, "b"}});
    EXPECT_FALSE(T.Feed(Data.data(), Data.size(), Out)) << Mask;
    EXPECT_EQ(Out, (std::vector<DirChangeRecord>{{1, A, "a"}, {1, R, "b"}})) << Mask;
  }
  DirChangeTranslator T;
  std::vector<DirChangeRecord> Out;
  std::string Data = Bytes({{1, IN_CREATE, 0, "whole"}, {1, IN_CREATE, 0, "cut-short-name"}});
  // The second event is 16 bytes of header and 16 of padded name. With 3 bytes gone, 13 remain
  // after the header while len says 16, so Feed stops there and keeps "whole".
  Data.resize(Data.size() - 3);
  EXPECT_TRUE(T.Feed(Data.data(), Data.size(), Out));
  EXPECT_EQ(Out, (std::vector<DirChangeRecord>{{1, A, "whole"}}));
}

// ---------------------------------------------------------------------------

std::vector<std::pair<DWORD, std::string>> Walk(const std::vector<uint8_t>& Buffer) {
  std::vector<std::pair<DWORD, std::string>> Seen;
  klv::platform::WalkNotifyRecords(Buffer.data(), Buffer.size(), [&](DWORD Action, const std::u16string& Name) {
    // The result of the conversion is dereferenced without a check, so Walk is meant for buffers
    // whose names are valid UTF-16.
    Seen.emplace_back(Action, *klv::platform::Utf16ToUtf8(Name));
  });
  return Seen;
}

TEST(NotifyRecordsTest, PackedRecordsWalkBackWholeAndAligned) {
  const std::vector<DirChangeRecord> Records = {{1, M, "index.html"}, {1, Old, "старое имя.txt"}, {1, New, "b"},
                                                {1, A, ""},           {1, R, "\xff\xfe"},         {1, R, "z"}};
  std::vector<uint8_t> Buffer;
  // The return value equals the number of records although two are left out: a name that is
  // skipped still counts as handled.
  EXPECT_EQ(klv::platform::PackNotifyRecords(Records, 0, Buffer, 4097), Records.size());
  // Every record starts on a 4-byte boundary: the walk copies the header, but a reader
  // that casts the buffer needs it.
  size_t Offset = 0;
  // Follows the distances by hand. The names take 20, 28, 2 and 2 bytes after 12 of header, so the
  // records start at 0, 32, 72 and 88; the third ends at 86 and is padded by 2.
  for (;;) {
    ASSERT_EQ(Offset % 4, 0u);
    DWORD Next;
    std::memcpy(&Next, Buffer.data() + Offset, 4);
    if (!Next) break;
    Offset += Next;
  }
  // The empty name and the one that is not UTF-8 are left out.
  EXPECT_EQ(Walk(Buffer), (std::vector<std::pair<DWORD, std::string>>{
                              {M, "index.html"}, {Old, "старое имя.txt"}, {New, "b"}, {R, "z"}}));
}

// Feeds the returned index back as First until the list is used up, and checks that nothing is
// lost, doubled or out of order at the seams.
TEST(NotifyRecordsTest, RecordsBeyondTheCapacityWaitForTheNextBuffer) {
  std::vector<DirChangeRecord> Records;
  for (int I = 0; I < 100; ++I) Records.push_back({1, M, "file-" + std::to_string(I) + ".txt"});
  std::vector<std::string> Names;
  std::vector<uint8_t> Buffer;
  size_t Next = 0;
  while (Next < Records.size()) {
    // "file-0.txt" takes 12 + 20 = 32 bytes, so four such records fill 128 exactly. "file-10.txt"
    // takes 34 and is padded to 36, so three of those fit.
    Next = klv::platform::PackNotifyRecords(Records, Next, Buffer, 128);
    ASSERT_LE(Buffer.size(), 128u);
    for (auto& [Action, Name] : Walk(Buffer)) Names.push_back(Name);
  }
  ASSERT_EQ(Names.size(), 100u);
  for (int I = 0; I < 100; ++I) EXPECT_EQ(Names[I], Records[I].Name);

  // A name too long for any buffer is dropped, not cut.
  const std::vector<DirChangeRecord> Huge = {{1, M, std::string(100, 'h')}, {1, M, "after"}};
  // 100 letters need 12 + 200 bytes, more than 64. The call returns 1 with an empty buffer, and
  // the next one, started at 1, delivers "after".
  EXPECT_EQ(klv::platform::PackNotifyRecords(Huge, 0, Buffer, 64), 1u);
  EXPECT_TRUE(Buffer.empty());
  EXPECT_EQ(klv::platform::PackNotifyRecords(Huge, 1, Buffer, 64), 2u);
  EXPECT_EQ(Walk(Buffer).size(), 1u);
}

// Damaged buffers for the reading side: the walk must return the number of records it could visit
// and must not read past the end.
TEST(NotifyRecordsTest, TheWalkStopsAtWhatDoesNotFit) {
  // Next and Length are written as given, without regard to NameBytes, which is what allows a
  // header that contradicts its buffer.
  auto Record = [](DWORD Next, DWORD Action, DWORD Length, size_t NameBytes) {
    std::vector<uint8_t> B(12 + NameBytes, 'a');
    const DWORD H[3] = {Next, Action, Length};
    std::memcpy(B.data(), H, 12);
    return B;
  };
  struct TCase {
    const char* What;
    std::vector<uint8_t> Buffer;
    size_t Visited;
  };
  // Two chained records: the first is 14 bytes padded to 16, the second 14, so 30 in all.
  // FirstNext is right at 16 only; other values lead past the end or back into the first record.
  auto Two = [&](DWORD FirstNext) {
    auto B = Record(FirstNext, M, 2, 2);
    B.resize(16, 0);
    auto C = Record(0, R, 2, 2);
    B.insert(B.end(), C.begin(), C.end());
    return B;
  };
  const TCase Cases[] = {
      {"two records", Two(16), 2},
      {"a next offset past the end", Two(400), 1},
      {"a next offset inside the record itself", Two(4), 1},
      {"a name longer than the buffer", Record(0, M, 50, 4), 0},
      {"an odd name length", Record(0, M, 3, 4), 0},
      {"a header cut short", std::vector<uint8_t>(11, 0), 0},
      {"an empty name is a record", Record(0, M, 0, 0), 1},
  };
  for (const auto& C : Cases) {
    size_t Count =
        klv::platform::WalkNotifyRecords(C.Buffer.data(), C.Buffer.size(), [](DWORD, const std::u16string&) {});
    EXPECT_EQ(Count, C.Visited) << C.What;
  }
}

// ---------------------------------------------------------------------------

class DirChangeWatchTest : public testing::Test {
 protected:
  // Makes two sibling folders inside the temporary one. Neither is watched until a test adds it.
  void SetUp() override {
    ASSERT_TRUE(Watch.Ok());
    ASSERT_EQ(mkdir(Other.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Outside.c_str(), 0700), 0);
  }
  // The temporary stream is destroyed at the end of the statement, so the file is created, written
  // and closed before Write returns.
  static void Write(const std::string& Path, const char* Text = "x") { std::ofstream(Path) << Text; }
  // Collects records until Count arrived (or the time is up).
  std::vector<DirChangeRecord> Collect(size_t Count) {
    std::vector<DirChangeRecord> All;
    // A batch is added whole, so the result may hold more than Count records; comparing it with
    // the exact list also reveals unwanted extra ones in that batch.
    klv::testing::WaitUntil([&] {
      auto B = Watch.Wait(50);
      All.insert(All.end(), B.Records.begin(), B.Records.end());
      return All.size() >= Count;
    });
    return All;
  }
  // The order of these members matters: Root is made from FFolder, and Other and Outside from
  // Root. Watch comes last and is destroyed first, before the folders it watches.
  klv::testing::TempFolder FFolder{"dirchanges"};
  const std::string Root = FFolder.Path();
  const std::string Other = Root + "/other", Outside = Root + "/outside";
  DirChangeWatch Watch;
};

// Follows one file through writing, a rename, a move between two watched folders, a move out and a
// move back in. The steps build on each other, since each Collect must use up the records of the
// step before it.
TEST_F(DirChangeWatchTest, WritesRenamesAndMovesArriveAsRecords) {
  const int W1 = Watch.AddFolder(Other, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE);
  ASSERT_GE(W1, 0);
  EXPECT_EQ(Watch.AddFolder(Other, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE), W1);
  const int W2 = Watch.AddFolder(Root, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE);
  ASSERT_GE(W2, 0);
  EXPECT_EQ(Watch.FolderOf(W1), Other);

  {  // many writes, one close: one change
    std::ofstream Out(Other + "/doc.txt");
    // The flush makes each line a write of its own, so the single change record comes from the
    // close and not from the stream's buffering.
    for (int I = 0; I < 1000; ++I) Out << "line " << I << "\n" << std::flush;
  }
  EXPECT_EQ(Collect(2), (std::vector<DirChangeRecord>{{W1, A, "doc.txt"}, {W1, M, "doc.txt"}}));
  ASSERT_EQ(std::rename((Other + "/doc.txt").c_str(), (Other + "/renamed.txt").c_str()), 0);
  EXPECT_EQ(Collect(2), (std::vector<DirChangeRecord>{{W1, Old, "doc.txt"}, {W1, New, "renamed.txt"}}));
  ASSERT_EQ(std::rename((Other + "/renamed.txt").c_str(), (Root + "/moved.txt").c_str()), 0);
  EXPECT_EQ(Collect(2), (std::vector<DirChangeRecord>{{W1, Old, "renamed.txt"}, {W2, New, "moved.txt"}}));
  ASSERT_EQ(std::rename((Root + "/moved.txt").c_str(), (Outside + "/away.txt").c_str()), 0);
  // "outside" is a subfolder of a watched folder, but no subtree is watched: the move
  // left the watched folders.
  EXPECT_EQ(Collect(1), (std::vector<DirChangeRecord>{{W2, R, "moved.txt"}}));
  // The source folder is not watched, so the kernel sends a move-to alone, which is translated as
  // an addition.
  ASSERT_EQ(std::rename((Outside + "/away.txt").c_str(), (Other + "/back.txt").c_str()), 0);
  EXPECT_EQ(Collect(1), (std::vector<DirChangeRecord>{{W1, A, "back.txt"}}));
}

// The marker in the folder that is still watched is written last: once its record arrives alone,
// the earlier events of the removed folder have been dropped and not merely delayed.
TEST_F(DirChangeWatchTest, ARemovedFolderReportsNothingMoreAndWakeEndsAWait) {
  const int W = Watch.AddFolder(Other, FILE_NOTIFY_CHANGE_FILE_NAME);
  const int Kept = Watch.AddFolder(Root, FILE_NOTIFY_CHANGE_FILE_NAME);
  Write(Other + "/before");
  Watch.RemoveFolder(W);  // what it saw and nobody read yet is dropped too
  EXPECT_FALSE(Watch.IsWatched(W));
  Write(Other + "/after");
  Write(Root + "/marker");
  EXPECT_EQ(Collect(1), (std::vector<DirChangeRecord>{{Kept, A, "marker"}}));

  // The thread may run before or after Wait begins; the byte stays in the pipe, so the wait ends
  // in both cases.
  std::thread Waker([&] { Watch.Wake(); });
  EXPECT_EQ(Watch.Wait().Result, DirChangeWatch::TWait::Woken);
  Waker.join();
}

// A deleted folder cannot be described by records of its files, so the watch must answer with
// Overflow, the sign that earlier knowledge is void.
TEST_F(DirChangeWatchTest, AWatchedFolderThatGoesAwayIsAnOverflow) {
  ASSERT_GE(Watch.AddFolder(Outside, FILE_NOTIFY_CHANGE_FILE_NAME), 0);
  ASSERT_EQ(rmdir(Outside.c_str()), 0);
  bool Overflow = false;
  // The lambda assigns and returns the flag, so waiting goes on through batches with another
  // result.
  ASSERT_TRUE(
      klv::testing::WaitUntil([&] { return Overflow = Watch.Wait(50).Result == DirChangeWatch::TWait::Overflow; }));
  EXPECT_TRUE(Overflow);
}

// The two refusals carry different errors: a missing path and a path that is a plain file.
TEST_F(DirChangeWatchTest, OnlyExistingFoldersCanBeWatched) {
  Write(Root + "/file");
  struct TCase {
    std::string Path;
    DWORD Error;
  } Cases[] = {{Root + "/missing", ERROR_PATH_NOT_FOUND}, {Root + "/file", ERROR_DIRECTORY}};
  for (const auto& C : Cases) {
    EXPECT_EQ(Watch.AddFolder(C.Path, FILE_NOTIFY_CHANGE_FILE_NAME), -1) << C.Path;
    EXPECT_EQ(GetLastError(), C.Error) << C.Path;
  }
}

}  // namespace
