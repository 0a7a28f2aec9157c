// Folder change notifications and drive facts.
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/win32_kernel.h"

namespace {

// Long enough for any machine to deliver a change; the tests never measure time.
constexpr DWORD kDelivery = 10000;

// Each test gets its own temporary folder with an empty "sub" inside, so the changes a test makes
// are the ones its handles should report.
class ChangeTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mkdir((Native + "/sub").c_str(), 0700), 0); }
  // Creates the file or overwrites it. The temporary stream is closed at the end of the statement,
  // so the text has been written out before the next line of the test runs.
  void Touch(const std::string& Rel, const char* Text = "x") { std::ofstream(Native + "/" + Rel) << Text; }
  klv::testing::TempFolder FFolder{"change"};
  // Must stay declared after FFolder, because members are initialised in declaration order and
  // this one reads the folder's path.
  std::string Native = FFolder.Path();
};

TEST_F(ChangeTest, SignalledByAWantedChangeUntilRearmed) {
  HANDLE Names = FindFirstChangeNotification(Native.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  ASSERT_NE(Names, INVALID_HANDLE_VALUE);
  // Nothing has changed since the handle was made, so a zero wait must time out. Without this
  // check the later signal could be a stale one.
  EXPECT_EQ(WaitForSingleObject(Names, 0), WAIT_TIMEOUT);
  Touch("new.txt");
  EXPECT_EQ(WaitForSingleObject(Names, kDelivery), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(Names, 0), WAIT_OBJECT_0);  // stays signalled
  // Rearming clears the signal, so the zero wait below times out again until another file name
  // changes.
  ASSERT_TRUE(FindNextChangeNotification(Names));
  EXPECT_EQ(WaitForSingleObject(Names, 0), WAIT_TIMEOUT);

  // A write is not a name change; a write notification sees it, together with an event.
  HANDLE Writes = FindFirstChangeNotification(Native.c_str(), FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE);
  ASSERT_NE(Writes, INVALID_HANDLE_VALUE);
  HANDLE Event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE Both[2] = {Event, Writes};
  // new.txt already exists, so this alters its contents without adding a name. Only the write
  // handle should react.
  Touch("new.txt", "more");
  // Event is never set, so the wait can end only through Writes, which is index 1 in the array.
  EXPECT_EQ(WaitForMultipleObjects(2, Both, FALSE, kDelivery), WAIT_OBJECT_0 + 1);
  // The write has been delivered by now. The extra 50 ms gives a wrong signal on Names time to
  // show up.
  EXPECT_EQ(WaitForSingleObject(Names, 50), WAIT_TIMEOUT);
  CloseHandle(Event);
  EXPECT_TRUE(FindCloseChangeNotification(Writes));
  EXPECT_TRUE(FindCloseChangeNotification(Names));
  // Using the handle after it was closed must fail with an error code instead of reaching a freed
  // watch.
  EXPECT_FALSE(FindNextChangeNotification(Names));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(ChangeTest, AGroupWaitsOnManyFoldersThroughOneHandle) {
  HANDLE Group = klv::platform::CreateChangeGroup();
  ASSERT_NE(Group, INVALID_HANDLE_VALUE);
  // Far more folders than one wait could take handles for.
  std::vector<DWORD> Members;
  // 100 exceeds the 64 handles that WaitForMultipleObjects accepts, which is the case a group has
  // to cover.
  for (int I = 0; I < 100; ++I) {
    const std::string Dir = Native + "/d" + std::to_string(I);
    ASSERT_EQ(mkdir(Dir.c_str(), 0700), 0);
    const DWORD M =
        klv::platform::ChangeGroupAdd(Group, klv::platform::FileNameToWide(Dir).c_str(), FILE_NOTIFY_CHANGE_FILE_NAME);
    // Zero is the failure value of ChangeGroupAdd, as the last check of this test also shows, so a
    // real member is never 0.
    ASSERT_NE(M, 0u);
    Members.push_back(M);
  }
  EXPECT_EQ(WaitForSingleObject(Group, 0), WAIT_TIMEOUT);
  Touch("d7/a");
  Touch("d93/b");
  ASSERT_EQ(WaitForSingleObject(Group, kDelivery), WAIT_OBJECT_0);
  std::vector<DWORD> Fired;
  const klv::testing::Deadline End;
  // The two changes may be delivered separately. The loop collects until both are in, and the
  // deadline ends it if one never comes.
  while (Fired.size() < 2 && !End.Expired()) {
    auto More = klv::platform::ChangeGroupTakeFired(Group);
    Fired.insert(Fired.end(), More.begin(), More.end());
    if (Fired.size() < 2) WaitForSingleObject(Group, kDelivery);
  }
  // The order of delivery is not fixed. Sorting makes the comparison stable, and relies on member
  // 7 having a lower number than member 93.
  std::sort(Fired.begin(), Fired.end());
  EXPECT_EQ(Fired, (std::vector<DWORD>{Members[7], Members[93]}));
  EXPECT_EQ(WaitForSingleObject(Group, 0), WAIT_TIMEOUT) << "taking rearms";
  // A removed member fires no more.
  EXPECT_TRUE(klv::platform::ChangeGroupRemove(Group, Members[7]));
  EXPECT_FALSE(klv::platform::ChangeGroupRemove(Group, Members[7]));
  Touch("d7/c");
  // The change in d8 proves that the group still works, so a missing report for d7 can't be
  // mistaken for a group that went silent.
  Touch("d8/c");
  ASSERT_EQ(WaitForSingleObject(Group, kDelivery), WAIT_OBJECT_0);
  std::vector<DWORD> Later;
  while (Later.empty() && !End.Expired()) {
    Later = klv::platform::ChangeGroupTakeFired(Group);
    if (Later.empty()) WaitForSingleObject(Group, kDelivery);
  }
  EXPECT_EQ(Later, (std::vector<DWORD>{Members[8]}));
  EXPECT_EQ(klv::platform::ChangeGroupAdd(Group, u"/no/such/folder", FILE_NOTIFY_CHANGE_FILE_NAME), 0u);
  EXPECT_TRUE(CloseHandle(Group));
}

TEST_F(ChangeTest, SubfoldersOnlyWithWatchSubtree) {
  HANDLE Flat = FindFirstChangeNotification(Native.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  HANDLE Deep = FindFirstChangeNotification(Native.c_str(), TRUE, FILE_NOTIFY_CHANGE_FILE_NAME);
  ASSERT_NE(Flat, INVALID_HANDLE_VALUE);
  ASSERT_NE(Deep, INVALID_HANDLE_VALUE);
  Touch("sub/inner.txt");
  EXPECT_EQ(WaitForSingleObject(Deep, kDelivery), WAIT_OBJECT_0);
  // Deep has already reported the new file, so Flat has had its chance. The short wait confirms
  // that a change inside "sub" does not count for it.
  EXPECT_EQ(WaitForSingleObject(Flat, 50), WAIT_TIMEOUT);
  // A folder created after the start is watched too.
  FindNextChangeNotification(Deep);
  // The filter asks for file names, and a new folder is not one. The signal awaited below
  // therefore has to come from f.txt, inside a folder that did not exist when the watch began.
  ASSERT_EQ(mkdir((Native + "/sub/later").c_str(), 0700), 0);
  Touch("sub/later/f.txt");
  EXPECT_EQ(WaitForSingleObject(Deep, kDelivery), WAIT_OBJECT_0);
  FindCloseChangeNotification(Flat);
  FindCloseChangeNotification(Deep);
}

TEST_F(ChangeTest, RefusedStarts) {
  struct Case {
    std::string Path;
    DWORD Filter;
    DWORD Error;
  };
  Touch("file");
  // A missing folder, a path that is a file, and an empty filter on a valid folder each have their
  // own error code.
  const Case Cases[] = {
      {Native + "/missing", FILE_NOTIFY_CHANGE_FILE_NAME, ERROR_PATH_NOT_FOUND},
      {Native + "/file", FILE_NOTIFY_CHANGE_FILE_NAME, ERROR_DIRECTORY},
      {Native, 0, ERROR_INVALID_PARAMETER},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Path);
    EXPECT_EQ(FindFirstChangeNotification(C.Path.c_str(), FALSE, C.Filter), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), C.Error);
  }
  // A Cyrillic folder name in Windows-1251.
  ASSERT_EQ(mkdir((Native + "/Папка").c_str(), 0700), 0);
  // The ANSI call takes the name in the program's code page, while mkdir takes the native bytes,
  // so the path has to be converted first.
  const std::string Name = *klv::platform::PathFromNative(Native + "/Папка");
  // With the folder name filter, creating the subfolder "x" is the change that signals.
  HANDLE H = FindFirstChangeNotification(Name.c_str(), FALSE, FILE_NOTIFY_CHANGE_DIR_NAME);
  ASSERT_NE(H, INVALID_HANDLE_VALUE);
  ASSERT_EQ(mkdir((Native + "/Папка/x").c_str(), 0700), 0);
  EXPECT_EQ(WaitForSingleObject(H, kDelivery), WAIT_OBJECT_0);
  FindCloseChangeNotification(H);
}

TEST(Drives, TypesAndSizes) {
  EXPECT_EQ(GetDriveType("/no/such/folder"), DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(GetDriveType("/proc/self/exe"), DRIVE_NO_ROOT_DIR);  // not a folder
  const UINT Root = GetDriveType("/");
  // The type of the root depends on the machine running the test, so several answers are accepted.
  EXPECT_TRUE(Root == DRIVE_FIXED || Root == DRIVE_REMOTE || Root == DRIVE_RAMDISK) << Root;
  struct statfs Fs;
  // Checked only where /dev/shm exists and really is tmpfs, so other machines skip it instead of
  // failing.
  if (statfs("/dev/shm", &Fs) == 0 && Fs.f_type == 0x01021994 /* tmpfs */) {
    EXPECT_EQ(GetDriveTypeW(u"/dev/shm"), DRIVE_RAMDISK);
  }
  ULONGLONG Avail = 0, Total = 0, Free = 0;
  ASSERT_TRUE(GetDiskFreeSpaceEx("/tmp", &Avail, &Total, &Free));
  EXPECT_GT(Total, 0u);
  EXPECT_LE(Free, Total);
  // Avail is what the caller may use. It can be below Free, because a file system may hold back
  // space for privileged users.
  EXPECT_LE(Avail, Free);
  DWORD Spc = 0, Bps = 0, FreeC = 0, TotalC = 0;
  ASSERT_TRUE(GetDiskFreeSpace("/tmp", &Spc, &Bps, &FreeC, &TotalC));
  EXPECT_EQ(Bps, 512u);
  EXPECT_GT(Spc, 0u);
  EXPECT_FALSE(GetDiskFreeSpaceEx("/no/such/folder", &Avail, &Total, &Free));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

}  // namespace
