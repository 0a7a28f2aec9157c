/*
 * Tests the entry file format, the history and the disk folder, from plain functions up to real
 * files. ClipboardHistoryTest runs the history over a store in memory whose map the tests can read
 * and change; ClipboardHistoryFolderTest runs it over a real folder inside a temporary one. Time
 * is passed in as a number, so no test waits for a clock. A capture at the same second as the last
 * one is refused, so texts meant to be kept get a time that differs from the one before.
 */
#include "app/services/ClipboardHistory.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/services/CbdFile.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"

namespace fs = std::filesystem;
using TCapture = TClipboardHistory::TCapture;

namespace {

// ---- the entry file ------------------------------------------------------------------

struct TCbdCase {
  const char* Name;
  std::string Copied;  // as another program put it on the clipboard
  std::string Text;    // as the history keeps it
  std::string File;    // the entry file's bytes
};

TEST(CbdFile, TextsComeBackAsTheEditControlGaveThem) {
  const std::string Cyr = Cp1251("Привет");
  const TCbdCase Cases[] = {
      {"one line", "abc", "abc", "abc\r\n"},
      {"windows breaks", "a\r\nb", "a\r\nb", "a\r\nb\r\n"},
      {"unix breaks", "a\nb\nc", "a\r\nb\r\nc", "a\r\nb\r\nc\r\n"},
      {"lone carriage return", "a\rb", "a\r\nb", "a\r\nb\r\n"},
      {"final break kept", "a\n", "a\r\n", "a\r\n\r\n"},
      {"breaks only", "\n\n", "\r\n\r\n", "\r\n\r\n\r\n"},
      {"blank lines inside", "a\r\n\r\nb", "a\r\n\r\nb", "a\r\n\r\nb\r\n"},
      {"8-bit text", Cyr + "\n" + Cyr, Cyr + "\r\n" + Cyr, Cyr + "\r\n" + Cyr + "\r\n"},
  };
  // Each case goes the whole way round: the copied text to its kept form, that form to file bytes,
  // and the bytes back to the kept form.
  for (const TCbdCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Text = EditControlText(C.Copied);
    EXPECT_EQ(Text, C.Text);
    EXPECT_EQ(EncodeCbd(Text), C.File);
    const TCbdRead R = DecodeCbd(C.File);
    ASSERT_TRUE(R.Ok) << R.Error;
    EXPECT_EQ(R.Text, C.Text);
  }
}

TEST(CbdFile, FilesWrittenElsewhereReadAsLines) {
  EXPECT_EQ(DecodeCbd("a\nb").Text, "a\r\nb");  // LF breaks, no final break
  // No CR here is followed by LF, so each ends a line of its own: "a", "" and "b". The last CR
  // ends "b" and starts no further line.
  EXPECT_EQ(DecodeCbd("a\r\rb\r").Text, "a\r\n\r\nb");
  EXPECT_TRUE(DecodeCbd("").Ok);
  EXPECT_EQ(DecodeCbd("").Text, "");
}

TEST(CbdFile, ANulByteIsReportedWithItsPlace) {
  // The length is given because a string built from the bare literal would stop at the NUL and
  // hold only "ab".
  const TCbdRead R = DecodeCbd(std::string("ab\0c", 4));
  EXPECT_FALSE(R.Ok);
  EXPECT_EQ(R.Error, "a NUL byte at offset 2");
}

// The refused names fail at different steps. "2026121_153000.cbd" is 18 characters long, one short
// of the least length; "20261213_153000x.cbd" has no "_" after the stamp; "20261213_153000_.cbd"
// has no digits after it.
TEST(CbdFile, OnlyStampNamesAreHistoryFiles) {
  const std::pair<const char*, bool> Cases[] = {
      {"20261213_153000.cbd", true},
      {"20261213_153000_2.cbd", true},
      {"20261213_153000.txt", false},
      {"notes.cbd", false},
      {"20261213-153000.cbd", false},
      {"2026121_153000.cbd", false},
      {"20261213_153000_.cbd", false},
      {"20261213_153000x.cbd", false},
      {".cbd", false},
      {"20261213_15300a.cbd", false},
  };
  for (const auto& [Name, Want] : Cases) EXPECT_EQ(IsClipboardHistoryFileName(Name), Want) << Name;
}

// The local time zone set to UTC for the life of the object.
class TUtcZone {
 public:
  // The old value is copied into a string before setenv, which may overwrite or free what getenv
  // pointed to.
  TUtcZone() : FHad(std::getenv("TZ") != nullptr), FOld(FHad ? std::getenv("TZ") : "") {
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~TUtcZone() {
    // A variable that was not set is removed again rather than left empty, since an empty TZ need
    // not mean the same zone as none.
    if (FHad)
      setenv("TZ", FOld.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Must stay declared before FOld, whose initializer reads it.
  bool FHad;
  std::string FOld;
};

TEST(CbdFile, StampIsLocalTimeWithSecondsAndTwentyFourHours) {
  TUtcZone Utc;
  EXPECT_EQ(ClipboardStamp(1797183005), "20261213_173005");  // 2026-12-13 17:30:05 UTC
  // January is month 0 in struct tm, so this checks the added one, and midnight checks that zeros
  // fill each field.
  EXPECT_EQ(ClipboardStamp(1767225600), "20260101_000000");
}

// ---- the history -----------------------------------------------------------------------

class ClipboardHistoryTest : public ::testing::Test {
 protected:
  // Declared first, so the zone is set before the history exists and put back only after it is
  // gone.
  TUtcZone Utc;
  // The plain pointer lets tests reach into the store after the history has taken it over. It
  // stays valid as long as History lives, and must be declared before Files and History, which
  // both use it.
  TClipboardHistoryMemory* Store = new TClipboardHistoryMemory;  // owned by the history
  std::map<std::string, std::string>& Files = Store->Files;
  TClipboardHistory History{std::unique_ptr<TClipboardHistoryFiles>(Store), true};
  time_t Now = 1797183000;
  // The clock moves before the capture, so the first copy is stamped 17:30:05 and the second
  // 17:30:10, and no two copies in a row share a second.
  TCapture Copy(const std::string& Text, bool Active = false) { return History.Capture(Text, Now += 5, Active, false); }
};

TEST_F(ClipboardHistoryTest, ANewTextGoesOnTopWithItsStampAndFile) {
  EXPECT_EQ(Copy("first"), TCapture::Added);
  EXPECT_EQ(Copy("second\nline"), TCapture::Added);
  ASSERT_EQ(History.Count(), 2);
  EXPECT_EQ(History.Entry(0).Shown, "second line");
  EXPECT_EQ(History.Entry(0).Stamp, "20261213_173010");
  EXPECT_EQ(History.Entry(1).Stamp, "20261213_173005");
  // The file has one break more than the text: the inner LF became CR LF, and the last line got
  // its own.
  EXPECT_EQ(Files.at("20261213_173010.cbd"), "second\r\nline\r\n");
  EXPECT_EQ(History.EntryText(0), "second\r\nline");
  EXPECT_EQ(History.StampText("20261213_173005"), "first");
  // Adding an entry leaves nothing selected.
  EXPECT_EQ(History.GetSelected(), -1);
}

TEST_F(ClipboardHistoryTest, TheSameTextAgainSelectsItsEntryInItsPlace) {
  Copy("alpha");
  Copy("beta");
  Copy("gamma");
  // The list runs gamma, beta, alpha, so the match is at index 2. It is not moved to the top.
  EXPECT_EQ(Copy("alpha"), TCapture::Found);
  ASSERT_EQ(History.Count(), 3);
  EXPECT_EQ(History.GetSelected(), 2);
  EXPECT_EQ(History.Entry(2).Shown, "alpha");
  // Line breaks of another kind are the same text once the edit control has it.
  EXPECT_EQ(Copy("x\ny"), TCapture::Added);
  EXPECT_EQ(Copy("x\r\ny"), TCapture::Found);
  EXPECT_EQ(History.GetSelected(), 0);
  // The same length as "alpha", but other bytes, so it is a new entry.
  EXPECT_EQ(Copy("Alpha"), TCapture::Added);  // letter case counts
}

TEST_F(ClipboardHistoryTest, ASecondCopyInTheSameSecondIsNotCaptured) {
  EXPECT_EQ(History.Capture("one", 100, false, false), TCapture::Added);
  EXPECT_EQ(History.Capture("two", 100, false, false), TCapture::SameSecond);
  EXPECT_EQ(History.Count(), 1);
  EXPECT_EQ(History.Capture("two", 101, false, false), TCapture::Added);
  EXPECT_EQ(History.Count(), 2);
}

TEST_F(ClipboardHistoryTest, NothingIsDoneForNoTextOrASecret) {
  EXPECT_EQ(History.Capture("", 100, true, false), TCapture::NoText);
  EXPECT_EQ(History.Capture("hunter2", 101, true, true), TCapture::Secret);
  EXPECT_EQ(History.Count(), 0);
  EXPECT_TRUE(Files.empty());
  // Still the initial value: both captures returned before the exit check was filled in.
  EXPECT_EQ(History.GetCheck().Size, 0u);
  // Neither counts as the last capture: a text in the same second is taken.
  EXPECT_EQ(History.Capture("open", 101, false, false), TCapture::Added);
}

TEST_F(ClipboardHistoryTest, TheEleventhTextRemovesTheOldestAndItsFile) {
  for (int I = 0; I < 10; ++I) Copy("text " + std::to_string(I));
  const std::string Oldest = History.Entry(9).Stamp;
  EXPECT_EQ(Files.count(Oldest + ".cbd"), 1u);
  Copy("text 10");
  // The new text makes eleven entries for a moment; the one at index 10, "text 0", is then deleted
  // with its file, which leaves "text 1" last.
  ASSERT_EQ(History.Count(), 10);
  EXPECT_EQ(History.FindItem(Oldest), -1);
  EXPECT_EQ(Files.count(Oldest + ".cbd"), 0u);
  EXPECT_EQ(Files.size(), 10u);
  EXPECT_EQ(History.Entry(9).Shown, "text 1");
}

TEST_F(ClipboardHistoryTest, TheShownTextIsTheFirst256CharactersOnOneLine) {
  const std::string Long = "  head  \r\n" + std::string(300, 'x') + "\r\ntail";
  Copy(Long);
  // The cut at 256 takes the 10 characters of "  head  \r\n" and 246 of the x. The leading spaces
  // then vanish, and the spaces and break after "head" become one space.
  EXPECT_EQ(History.Entry(0).Shown, "head " + std::string(256 - 10, 'x'));
  EXPECT_EQ(History.EntryText(0), Long);  // the whole text is what gets inserted
}

TEST_F(ClipboardHistoryTest, WithoutWritableFilesTheHistoryStaysAtTenWithTextsInMemory) {
  // The two rounds reach memory by different ways: with false no write is tried, with true each
  // write is tried and fails.
  for (bool Writable : {false, true}) {
    SCOPED_TRACE(Writable ? "folder full" : "data folder read-only");
    auto Memory = std::make_unique<TClipboardHistoryMemory>();
    Memory->Full = Writable;  // writable but every write fails
    // Taken before the store is moved away; it stays good because only the pointer moves, not the
    // store that H then owns.
    const std::map<std::string, std::string>& Files = Memory->Files;
    TClipboardHistory H(std::move(Memory), Writable);
    // Twelve texts leave numbers 2 to 11, newest first, so "text 5" sits at index 11 - 5 = 6.
    for (int I = 0; I < 12; ++I) H.Capture("text " + std::to_string(I), 200 + I, false, false);
    EXPECT_EQ(H.Count(), 10);
    EXPECT_TRUE(Files.empty());
    EXPECT_EQ(H.EntryText(0), "text 11");
    EXPECT_EQ(H.EntryText(9), "text 2");
    EXPECT_EQ(H.Capture("text 5", 300, false, false), TCapture::Found);
    EXPECT_EQ(H.GetSelected(), 6);
  }
}

TEST_F(ClipboardHistoryTest, AnEntryWhoseFileWentIsNotFoundAndInsertsNothing) {
  Copy("kept");
  Files.clear();  // removed by someone else
  EXPECT_EQ(History.EntryText(0), std::nullopt);
  // The old entry still matches in size and hash, but its text can't be loaded, so the search
  // passes it over. It stays in the list, which is why the count becomes 2.
  EXPECT_EQ(Copy("kept"), TCapture::Added);  // a new entry with a file again
  EXPECT_EQ(History.Count(), 2);
  EXPECT_EQ(History.EntryText(0), "kept");
}

TEST_F(ClipboardHistoryTest, CapturesWhoseLocalTimesReadAlikeGetStampsOfTheirOwn) {
  // The clock set back an hour: the same wall-clock second again.
  History.Capture("before", 5000, false, false);
  History.Capture("after", 5001, false, false);
  // Only the capture just before is compared by time, and that was 5001, so this one is taken. Its
  // stamp equals the oldest entry's and gets "_2".
  History.Capture("again", 5000, false, false);
  ASSERT_EQ(History.Count(), 3);
  EXPECT_EQ(History.Entry(0).Stamp, History.Entry(2).Stamp + "_2");
  EXPECT_EQ(History.StampText(History.Entry(2).Stamp), "before");
  EXPECT_EQ(History.StampText(History.Entry(0).Stamp), "again");
}

TEST_F(ClipboardHistoryTest, DeletingKeepsTheSelectionOnItsEntry) {
  Copy("a");
  Copy("b");
  Copy("c");
  // The list is c, b, a. Deleting b, behind the selected c, leaves the index alone; deleting c, in
  // front of the selected a, moves it from 1 to 0; deleting the selected entry itself gives -1.
  History.SetSelected(0);
  History.Delete(1);
  EXPECT_EQ(History.GetSelected(), 0);
  History.SetSelected(1);
  History.Delete(0);
  EXPECT_EQ(History.GetSelected(), 0);
  EXPECT_EQ(History.Entry(0).Shown, "a");
  History.Delete(0);
  EXPECT_EQ(History.GetSelected(), -1);
  History.Delete(5);  // out of range: nothing
  EXPECT_EQ(History.Count(), 0);
}

TEST_F(ClipboardHistoryTest, ALargeTextCopiedWhileActiveIsAskedAboutAtExit) {
  Copy(std::string(600, 'a'), true);
  EXPECT_TRUE(History.GetCheck().Active);
  // The length comes from the caller, not from the captured text of 600. The limit itself, 500, is
  // not yet large.
  EXPECT_TRUE(History.AskToKeep(501));
  EXPECT_FALSE(History.AskToKeep(500));
  // The newer capture replaces the whole check, so the earlier active copy no longer counts.
  Copy(std::string(600, 'b'), false);  // copied in another program
  EXPECT_FALSE(History.AskToKeep(600));
  EXPECT_EQ(History.GetCheck().Size, 600u);
  EXPECT_EQ(History.GetCheck().Hash, ClipboardTextHash(std::string(600, 'b')));
}

// ---- the folder on disk ----------------------------------------------------------------

class ClipboardHistoryFolderTest : public ::testing::Test {
 protected:
  klv::testing::TempFolder Data{"clpb"};
  std::string Folder = Data.Path() + "/KLV_Clpb";
  // Points into the history's own store, so a test can call it directly or set WriteFault. Valid
  // from SetUp until History is destroyed.
  TClipboardHistoryFolder* Disk = nullptr;
  std::unique_ptr<TClipboardHistory> History;
  void SetUp() override {
    auto F = std::make_unique<TClipboardHistoryFolder>(Folder);
    Disk = F.get();
    History = std::make_unique<TClipboardHistory>(std::move(F), true);
  }
  static unsigned Mode(const std::string& Path) {
    struct stat St {};
    stat(Path.c_str(), &St);
    // The mask drops the file type bits, so the result compares with a plain octal mode.
    return St.st_mode & 07777;
  }
};

TEST_F(ClipboardHistoryFolderTest, FilesAreReadableByTheUserAlone) {
  History->Capture("secret-ish\n", 1000, false, false);
  const std::string File = Folder + "/" + History->Entry(0).Stamp + ".cbd";
  // The text ends in a break, so it has an empty last line, and the file ends in two breaks.
  // Reading it back gives one.
  EXPECT_EQ(klv::testing::ReadFileBytes(File), "secret-ish\r\n\r\n");
  EXPECT_EQ(Mode(File), 0600u);
  EXPECT_EQ(Mode(Folder), 0700u);
  EXPECT_EQ(History->EntryText(0), "secret-ish\r\n");
  for (const auto& E : fs::directory_iterator(Folder))  // no temporary left behind
    EXPECT_TRUE(IsClipboardHistoryFileName(E.path().filename().string())) << E.path();
}

TEST_F(ClipboardHistoryFolderTest, ClearingDeletesOnlyHistoryFiles) {
  History->Capture("one", 1000, false, false);
  History->Capture("two", 1001, false, false);
  // A directory, which the listing leaves out before its name is even looked at.
  fs::create_directories(Folder + "/sub.cbd");
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the next step. The same holds for the files below.
  std::ofstream(Folder + "/notes.txt") << "mine";
  std::ofstream(Folder + "/keep.cbd") << "mine";
  // Has a proper stamp but no entry in this history, so only the pass over the folder can remove
  // it.
  std::ofstream(Folder + "/20200101_000000.cbd") << "left by a run that crashed";
  History->Clear();
  EXPECT_EQ(History->Count(), 0);
  std::set<std::string> Left;
  for (const auto& E : fs::directory_iterator(Folder)) Left.insert(E.path().filename().string());
  EXPECT_EQ(Left, (std::set<std::string>{"keep.cbd", "notes.txt", "sub.cbd"}));
}

TEST_F(ClipboardHistoryFolderTest, AFullFolderKeepsTheHistoryWithTextsInMemory) {
  History->Capture("on disk", 1000, false, false);
  Disk->WriteFault = [](const std::string&) { return true; };
  // Ten failed writes still add ten entries, which push "on disk" past the end. WriteFault does
  // not concern removals, so its file is deleted as usual.
  for (int I = 0; I < 10; ++I) History->Capture("full " + std::to_string(I), 1001 + I, false, false);
  Disk->WriteFault = nullptr;
  EXPECT_EQ(History->Count(), 10);
  EXPECT_EQ(History->EntryText(0), "full 9");
  EXPECT_EQ(History->EntryText(9), "full 0");
  EXPECT_FALSE(fs::exists(Folder + "/" + History->Entry(0).Stamp + ".cbd"));
  // The entry that had a file lost it with its place; nothing else is in the folder.
  EXPECT_TRUE(fs::is_empty(Folder));
  // Found by comparing with the text in memory, as this entry has no file to read.
  EXPECT_EQ(History->Capture("full 3", 2000, false, false), TCapture::Found);
}

// A history file is replaced whole or not at all: a write that fails (here the file-size
// limit stops it halfway) is reported and leaves the earlier file as it was; a link at the
// name is replaced, never followed. No temporary stays behind either way.
TEST_F(ClipboardHistoryFolderTest, AFileIsReplacedWholeOrNotAtAll) {
  const std::string Name = "20260101_120000.cbd";
  const std::string Path = Folder + "/" + Name;
  const std::string Outside = Data.Path() + "/outside.txt";
  const struct {
    const char* Name;
    std::function<void()> Before;  // run after the earlier file is written
    bool WantOk;
    // Null when the new long text is expected at the name.
    const char* WantAtName;
  } Cases[] = {
      {"a write stopped halfway", [] {}, false, "earlier\r\n"},
      {"a link at the name",
       [&] {
         std::ofstream(Outside, std::ios::binary) << "not ours";
         fs::remove(Path);
         // The link takes the earlier file's place. The write must replace the link itself, so the
         // file it points to is compared again after the loop.
         fs::create_symlink(Outside, Path);
       },
       true, nullptr},
  };
  const std::string Long(8 * 1024, 'x');
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Each case starts from a complete earlier file; the first of these writes also makes the
    // folder.
    ASSERT_TRUE(Disk->Write(Name, "earlier\r\n"));
    C.Before();
    bool Ok;
    if (C.WantOk) {
      Ok = Disk->Write(Name, Long);
    } else {
      struct rlimit Was {};
      getrlimit(RLIMIT_FSIZE, &Was);
      struct rlimit Small = Was;
      // Half of the 8192 bytes to be written, so the failure comes after part of the data is
      // already in the temporary. Only the soft limit is lowered, so it can be raised again
      // afterwards.
      Small.rlim_cur = 4096;
      // Going over the limit sends SIGXFSZ, which would end the test program by default. When it
      // is ignored, write fails with an error instead, and that error is what is tested here.
      void (*OldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Small), 0);
      Ok = Disk->Write(Name, Long);
      // Put back before the checks, so that neither the limit nor the ignored signal reaches later
      // tests.
      setrlimit(RLIMIT_FSIZE, &Was);
      signal(SIGXFSZ, OldHandler);
    }
    EXPECT_EQ(Ok, C.WantOk);
    EXPECT_FALSE(fs::is_symlink(Path));
    EXPECT_EQ(klv::testing::ReadFileBytes(Path), C.WantAtName ? std::string(C.WantAtName) : Long);
    std::set<std::string> Names;
    for (const auto& E : fs::directory_iterator(Folder)) Names.insert(E.path().filename().string());
    // The whole folder is compared, so a temporary left behind would show up as a second name.
    EXPECT_EQ(Names, std::set<std::string>{Name});
    fs::remove(Path);
  }
  EXPECT_EQ(klv::testing::ReadFileBytes(Outside), "not ours");
}

TEST_F(ClipboardHistoryFolderTest, AFileDamagedByAnotherProgramIsNotTakenForTheText) {
  History->Capture("abc", 1000, false, false);
  const std::string File = Folder + "/" + History->Entry(0).Stamp + ".cbd";
  // The length 5 keeps the NUL inside the string. Decoding refuses it, so the entry gives no text
  // at all.
  std::ofstream(File, std::ios::binary) << std::string("ab\0\r\n", 5);
  EXPECT_EQ(History->EntryText(0), std::nullopt);
  std::ofstream(File, std::ios::binary) << "xyz\r\n";  // the same length: the hash tells
  // The entry still holds the size and hash of "abc". The size 3 matches but the hash does not, so
  // the file, which now does hold "xyz", is not even read.
  EXPECT_EQ(History->Capture("xyz", 1001, false, false), TCapture::Added);
}

}  // namespace
