// The directory monitor component: records reported on the window thread, in order,
// filtered; activation, re-aiming and the errors of both; the worker's end.
#include "app/services/DirMonitor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "classlib/Exceptions.h"
#include "classlib/Threads.h"
#include "platform/CodePages.h"
#include "platform/DirChanges.h"
#include "platform/TestSupport.h"

namespace {

using TAct = TDirMonitor::TAction;

// One OnChange call as the handler saw it. Folder is taken from GetChangeDirectory during the
// call, and the defaulted comparison lets a test check action, name, folder and order in a single
// EXPECT_EQ on the whole vector.
struct TSeen {
  TAct Action;
  std::string Name;
  std::string Folder;
  bool operator==(const TSeen&) const = default;
};

// Lets gtest print a failed comparison readably. The action comes out as its number, so a
// modification reads as 3.
std::ostream& operator<<(std::ostream& Out, const TSeen& S) {
  return Out << "{" << S.Action << ", " << S.Name << ", " << S.Folder << "}";
}

class DirMonitorTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir(A.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(B.c_str(), 0700), 0);
    // With names and sizes both watched, creating a file with text in it brings two reports,
    // faADDED and then faMODIFIED. The counts the tests wait for rest on this, unless they narrow
    // the action filter.
    Monitor.SetFilterNotification({TDirMonitor::nfFILE_NAME, TDirMonitor::nfSIZE});
    Monitor.OnChange = [this](TObject* Sender, TAct Action, const std::string& Name) {
      EXPECT_EQ(Sender, &Monitor);
      EXPECT_TRUE(TThread::IsMainThread());
      // The folder has to be read here: ProcessChanges puts the former value back once its batch
      // is told.
      Seen.push_back({Action, Name, Monitor.GetChangeDirectory()});
    };
  }
  // The stream is a temporary, so the file is written out and closed before the next statement
  // runs.
  static void Write(const std::string& Path, const char* Text = "x") { std::ofstream(Path) << Text; }
  // Runs the worker's calls until Count changes were seen (or the time is up).
  bool WaitFor(size_t Count) {
    // The worker's calls run only inside CheckSynchronize, so a plain sleep would never see a
    // change. One pass may deliver several, hence >= rather than ==.
    return klv::testing::WaitUntil([&] {
      klv::classlib::CheckSynchronize(5);
      return Seen.size() >= Count;
    });
  }
  // The order of these members matters: Root is built from FFolder, and A and B from Root.
  // Destruction goes the other way, so the monitor stops watching before its folder goes.
  klv::testing::TempFolder FFolder{"dirmonitor"};
  const std::string Root = FFolder.Path() + "/";
  const std::string A = Root + "a", B = Root + "b";
  TDirMonitor Monitor{nullptr};
  std::vector<TSeen> Seen;
};

constexpr TAct Added = TDirMonitor::faADDED, Removed = TDirMonitor::faREMOVED, Modified = TDirMonitor::faMODIFIED,
               Old = TDirMonitor::faRENAMED_OLD_NAME, New = TDirMonitor::faRENAMED_NEW_NAME;

TEST_F(DirMonitorTest, ChangesArriveOnTheWindowThreadInOrderAndFiltered) {
  Monitor.SetDirectory(A);
  Monitor.SetFilterAction({Removed, Modified, Old, New});  // no additions
  Monitor.SetActive(true);
  EXPECT_TRUE(Monitor.GetActive());
  Write(A + "/index.html");
  ASSERT_EQ(std::rename((A + "/index.html").c_str(), (A + "/главная.html").c_str()), 0);
  ASSERT_EQ(unlink((A + "/главная.html").c_str()), 0);
  // Four reports from three operations: the write leaves only its modification, as the addition is
  // filtered out, the rename gives an old and a new name, and the unlink gives a removal.
  ASSERT_TRUE(WaitFor(4));
  // The file is created under its UTF-8 name, but the monitor reports names in Windows-1251, so
  // the expected name is converted.
  const std::string Folder = A + "/", Cyr = klv::platform::Utf8ToCp1251("главная.html").value();
  EXPECT_EQ(
      Seen,
      (std::vector<TSeen>{
          {Modified, "index.html", Folder}, {Old, "index.html", Folder}, {New, Cyr, Folder}, {Removed, Cyr, Folder}}));
  EXPECT_EQ(Monitor.GetChangeDirectory(), "");
}

TEST_F(DirMonitorTest, ABatchIsWalkedWholeWithOddActionsAsAdditionsAndNamelessRecordsSkipped) {
  // The second number is the action. 3, 2 and 5 are in the range 1 to 5 and pass unchanged, while
  // 9 is outside it and must come out as faADDED.
  const std::vector<klv::platform::DirChangeRecord> Records = {
      {1, 3, "first.txt"}, {1, 9, "odd-action"}, {1, 2, "third"}, {1, 5, "last"}};
  std::vector<uint8_t> Buffer;
  klv::platform::PackNotifyRecords(Records, 0, Buffer, TDirMonitor::BufferSize);
  // A record with an empty name in the middle: inserted by hand, the packer leaves none.
  const uint32_t Empty[3] = {12, 2, 0};
  std::vector<uint8_t> WithEmpty(reinterpret_cast<const uint8_t*>(Empty), reinterpret_cast<const uint8_t*>(Empty) + 12);
  // The nameless record goes in front, its first field giving 12 bytes as the distance to the next
  // record, which is where the packed ones begin. Its action, 2, passes the filter, so only the
  // empty name can keep it from being reported.
  WithEmpty.insert(WithEmpty.end(), Buffer.begin(), Buffer.end());
  // ProcessChanges does not look at FActive or at the disk, so it can be called on an inactive
  // monitor with a folder that need not exist.
  Monitor.ProcessChanges(WithEmpty.data(), WithEmpty.size(), "/site");
  EXPECT_EQ(Seen, (std::vector<TSeen>{{Modified, "first.txt", "/site/"},
                                      {Added, "odd-action", "/site/"},
                                      {Removed, "third", "/site/"},
                                      {New, "last", "/site/"}}));
  Seen.clear();
  Monitor.OnChange = nullptr;  // nobody listening: nothing to call
  Monitor.ProcessChanges(Buffer.data(), Buffer.size(), "/site");
  EXPECT_TRUE(Seen.empty());
}

// A name Windows-1251 lacks characters of is reported in the escaped form a document of
// that file has as its name, not dropped.
TEST_F(DirMonitorTest, ANameTheCodePageLacksIsReportedAsItsDocumentNamesIt) {
  const std::vector<klv::platform::DirChangeRecord> Records = {{1, 3, "日本_index.php"}};
  std::vector<uint8_t> Buffer;
  klv::platform::PackNotifyRecords(Records, 0, Buffer, TDirMonitor::BufferSize);
  Monitor.ProcessChanges(Buffer.data(), Buffer.size(), "/site");
  // The expected name comes from the same conversion the monitor uses, so this checks that the two
  // agree, not how the escaped form is spelled.
  EXPECT_EQ(Seen, (std::vector<TSeen>{{Modified, klv::platform::FileNameTo1251("日本_index.php"), "/site/"}}));
}

TEST_F(DirMonitorTest, ActivationErrorsLeaveTheMonitorInactive) {
  Write(Root + "file");
  // The empty path is stored as a list of one empty string, so it gets past the check for an empty
  // list and is refused by AddWatches, as the other two are.
  for (const std::string& Bad : {Root + "missing", Root + "file", std::string()}) {
    Monitor.SetDirectory(Bad);
    try {
      Monitor.SetActive(true);
      ADD_FAILURE() << "no error for " << Bad;
    } catch (const EInvalidOperation& E) {
      EXPECT_EQ(E.Message(), "No se ha encontrado el directorio");
    }
    EXPECT_FALSE(Monitor.GetActive());
  }
}

TEST_F(DirMonitorTest, ReaimingWatchesOnlyTheNewFolderWithOneWorker) {
  Monitor.SetFilterAction({Added});
  // Every re-aiming deactivates and activates again; the last one wins, with exactly one
  // read outstanding: a change is reported once.
  for (int I = 0; I < 20; ++I) {
    Monitor.SetActive(false);
    // Set while inactive, the folder is merely stored, and the next activation adds its watch. The
    // last pass has I = 19, which is odd, so A is the folder left watched.
    Monitor.SetDirectory(I % 2 ? A : B);
    Monitor.SetActive(true);
    // If this activated again, A would be listed twice and each of its changes reported twice.
    Monitor.SetActive(true);  // the value in force: nothing happens
  }
  Write(B + "/in-b");
  Write(A + "/in-a");
  // One queue holds every watch's changes in order: what was to come before the marker
  // has come when the marker is seen.
  Write(A + "/marker");
  ASSERT_TRUE(WaitFor(2));
  EXPECT_EQ(Seen, (std::vector<TSeen>{{Added, "in-a", A + "/"}, {Added, "marker", A + "/"}}));
}

TEST_F(DirMonitorTest, AListOfFoldersChangesWhileActiveWithoutLosingTheFoldersThatStay) {
  Monitor.SetFilterAction({Added});
  // Only the first folder must exist for activation to succeed, so A has to come before the
  // missing one.
  Monitor.SetDirectories({A, Root + "missing"});  // a folder that is not there is left out
  Monitor.SetActive(true);
  Monitor.SetDirectories({B, A});
  Write(A + "/1");
  Write(B + "/2");
  // Both changes must be delivered before the next list drops A, because a batch whose watch is no
  // longer listed is discarded.
  ASSERT_TRUE(WaitFor(2));
  Monitor.SetDirectories({B});
  Write(A + "/3");
  Write(B + "/4");
  ASSERT_TRUE(WaitFor(3));
  EXPECT_EQ(Seen, (std::vector<TSeen>{{Added, "1", A + "/"}, {Added, "2", B + "/"}, {Added, "4", B + "/"}}));
  EXPECT_EQ(Monitor.GetDirectory(), B);
}

TEST_F(DirMonitorTest, AFolderReachedByTwoPathsIsToldUnderEach) {
  const std::string Link = Root + "link";
  ASSERT_EQ(symlink(A.c_str(), Link.c_str()), 0);
  Monitor.SetFilterAction({Added});
  Monitor.SetDirectories({A, Link});
  Monitor.SetActive(true);
  Write(A + "/1");
  // A single write gives two reports, one for each path, in the order of the list.
  ASSERT_TRUE(WaitFor(2));
  Monitor.SetDirectories({Link});  // the one watch stays for the path that is left
  Write(A + "/2");
  ASSERT_TRUE(WaitFor(3));
  EXPECT_EQ(Seen, (std::vector<TSeen>{{Added, "1", A + "/"}, {Added, "1", Link + "/"}, {Added, "2", Link + "/"}}));
}

TEST_F(DirMonitorTest, ASubtreeReportsNamesBelowTheFolder) {
  // The subfolder must exist before activation, because that is when AddWatches reads the tree.
  // The subtree setting is likewise only consulted there.
  ASSERT_EQ(mkdir((A + "/sub").c_str(), 0700), 0);
  Monitor.SetFilterAction({Added});
  Monitor.SetDirectory(A);
  Monitor.SetWatchSubtree(true);
  Monitor.SetActive(true);
  Write(A + "/sub/deep.txt");
  ASSERT_TRUE(WaitFor(1));
  EXPECT_EQ(Seen.front(), (TSeen{Added, "sub/deep.txt", A + "/"}));
}

TEST_F(DirMonitorTest, LostChangesAreAnOverflowAndAStoppedMonitorReportsNothing) {
  int Overflows = 0;
  Monitor.OnOverflow = [&](TObject*) { ++Overflows; };
  Monitor.SetDirectories({A, B});
  Monitor.SetActive(true);
  // Deleting a watched folder ends its watch, which the owner learns through OnOverflow and not as
  // a change in A.
  ASSERT_EQ(rmdir(B.c_str()), 0);
  ASSERT_TRUE(klv::testing::WaitUntil([&] {
    klv::classlib::CheckSynchronize(5);
    return Overflows > 0;
  }));
  Monitor.SetActive(false);
  Write(A + "/after-stop");
  // B is gone by now, but it is second in the list, so activation leaves it out instead of
  // raising.
  Monitor.SetActive(true);  // what happened while inactive was never seen
  Write(A + "/marker");
  ASSERT_TRUE(WaitFor(1));
  EXPECT_EQ(Seen.front().Name, "marker");
}

TEST_F(DirMonitorTest, ActiveStoredWhileLoadingTakesEffectWhenLoaded) {
  Monitor.BeginLoading();
  Monitor.SetActive(true);  // read before Directory: nothing happens yet
  Monitor.SetDirectory(A);
  EXPECT_FALSE(Monitor.GetActive());
  // Loaded lets the base class finish loading first and then applies the stored value through
  // SetActive.
  Monitor.Loaded();
  EXPECT_TRUE(Monitor.GetActive());
  Write(A + "/loaded");
  ASSERT_TRUE(WaitFor(2));
  EXPECT_EQ(Seen.front(), (TSeen{Added, "loaded", A + "/"}));
}

TEST(DirMonitorLifeTest, FreeingAMonitorWithChangesUnreportedCallsNothing) {
  klv::testing::TempFolder Folder{"dirmonitor-free"};
  // Declared outside the block because the handler holds a reference to it and the check comes
  // after the monitor is gone.
  bool Called = false;
  {
    TDirMonitor Monitor(nullptr);
    Monitor.OnChange = [&](TObject*, TDirMonitor::TAction, const std::string&) { Called = true; };
    Monitor.SetDirectory(Folder.Path());
    Monitor.SetActive(true);
    // Nothing calls CheckSynchronize while the monitor lives, so its destructor runs with these
    // changes still unreported.
    for (int I = 0; I < 50; ++I) std::ofstream(Folder.Path() + "/f" + std::to_string(I)) << I;
  }
  klv::classlib::CheckSynchronize(0);
  EXPECT_FALSE(Called);
}

TEST(FileStampTest, TellsAFileRewrittenOrReplacedFromTheSameOne) {
  klv::testing::TempFolder Folder{"filestamp"};
  const std::string Path = Folder.Path() + "/doc.txt";
  EXPECT_FALSE(TFileStamp::Of(Path).Exists);
  std::ofstream(Path) << "one";
  const TFileStamp First = TFileStamp::Of(Path);
  EXPECT_TRUE(First.Exists);
  EXPECT_EQ(TFileStamp::Of(Path), First);
  // Same size, another inode (a program that writes a new file and renames it in).
  std::ofstream(Path + ".new") << "two";
  // The old file still holds its inode while the new one is written, so the two inodes differ.
  // Both texts are three bytes long, so size alone could not tell them apart.
  ASSERT_EQ(std::rename((Path + ".new").c_str(), Path.c_str()), 0);
  EXPECT_NE(TFileStamp::Of(Path), First);
}

}  // namespace

namespace {

TEST(OutsideChangeTest, JudgedFromTheFileAsItIsNow) {
  // The values are Exists, Device, Inode, Size and ModifiedNs. Written keeps inode 10 but has a
  // new size and time; Replaced differs from Read in the inode alone, 11 against 10.
  const TFileStamp Missing, Read{true, 1, 10, 5, 100}, Written{true, 1, 10, 7, 200}, Replaced{true, 1, 11, 5, 100};
  struct TCase {
    const char* What;
    TFileStamp Now, Disk, Asked;
    bool RenamedToExists;
    TOutsideChange Expected;
  };
  // Now is compared with Disk first, then with Asked. The two rows with Now and Asked both missing
  // differ only through Disk: a file known here gives ocNone even with a rename target, one never
  // known gives ocRemoved.
  const TCase Cases[] = {
      {"as read: our own save, or a change undone", Read, Read, Read, false, ocNone},
      {"written by another program", Written, Read, Read, false, ocModified},
      {"another editor's file renamed onto it (same size and time, new inode)", Replaced, Read, Read, false,
       ocModified},
      {"a change already asked about", Written, Read, Written, false, ocNone},
      {"changed again after the question", Replaced, Read, Written, false, ocModified},
      {"deleted", Missing, Read, Read, false, ocRemoved},
      {"renamed to a file that is there", Missing, Read, Read, true, ocRenamed},
      {"gone, asked about already", Missing, Read, Missing, true, ocNone},
      {"gone, never known here: asked", Missing, Missing, Missing, false, ocRemoved},
      {"back as it was read after being asked about", Read, Read, Missing, false, ocNone},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(ClassifyOutsideChange(C.Now, C.Disk, C.Asked, C.RenamedToExists), C.Expected) << C.What;
}

}  // namespace
