// Change notification: events of listed folders reach a registered window through the
// lock protocol, renames pair by cookie, overflows refresh every watched folder, mounts
// come and go, refused watches are reported once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <set>

#include "platform/shell_test_util.h"
#include "platform/win32.h"
#include "platform/win32_shell.h"

using namespace klv::platform::shell;
using klv::testing::ShellSandbox;
using klv::testing::WaitUntil;

namespace {

// Drives change notification end to end: real file operations in a scratch home, a message-only
// window that receives the posted messages, and the lock protocol that turns each message into
// item lists. A typical test lists a folder, which starts its watch, changes something on disk,
// then polls until the expected kind and path turn up. Events pile up in the fixture across waits,
// so later checks also see earlier ones. Folder objects are held until teardown because a watch
// ends with its object.
constexpr UINT kNotifyMessage = 0x8037;

// One decoded notification. A rename has the old path in Path1 and the new one in Path2; an absent
// item leaves its path empty.
struct Event {
  LONG Kind;
  std::string Path1, Path2;
};

class ShellNotifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "KlvShellNotifyTest";
    // The result is ignored: when several tests share a process, the class already exists from the
    // second one on, and the window can still be created from it.
    RegisterClass(&wc);
    FWindow = CreateWindowEx(0, "KlvShellNotifyTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(FWindow);
    // A null item list stands for the desktop, the root of the namespace, and TRUE takes in
    // everything below it, so one entry covers whatever folder a test lists.
    SHChangeNotifyEntry Entry{nullptr, TRUE};
    FId = SHChangeNotifyRegister(FWindow, SHCNRF_ShellLevel | SHCNRF_InterruptLevel | SHCNRF_NewDelivery,
                                 SHCNE_ALLEVENTS, kNotifyMessage, 1, &Entry);
    ASSERT_NE(FId, 0u);
  }
  void TearDown() override {
    for (IShellFolder* F : FFolders) F->Release();
    // Must come before DestroyWindow: a registration ends with its window, so deregistering
    // afterwards would find nothing.
    SHChangeNotifyDeregister(FId);
    DestroyWindow(FWindow);
  }

  // Lists a folder (given by path) through its folder object, which stays alive.
  IShellFolder* ListFolder(LPITEMIDLIST Abs) {
    IShellFolder* D = nullptr;
    SHGetDesktopFolder(&D);
    IShellFolder* F = nullptr;
    D->BindToObject(Abs, nullptr, IShellFolder::IID, reinterpret_cast<void**>(&F));
    D->Release();
    // Abs is taken over and freed whether or not the bind worked, so callers can pass a fresh
    // PathToPidl result directly.
    ILFree(Abs);
    if (!F) return nullptr;
    IEnumIDList* E = nullptr;
    // The act of listing is what counts here, so the enumerator is released unread.
    if (F->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &E) == S_OK) E->Release();
    // The fixture keeps the only reference; the returned pointer is borrowed and good until
    // TearDown.
    FFolders.push_back(F);
    return F;
  }

  // Reads every notification that arrived, through the lock protocol.
  void Drain() {
    MSG M;
    while (PeekMessage(&M, FWindow, kNotifyMessage, kNotifyMessage, PM_REMOVE)) {
      LPITEMIDLIST* Pidls = nullptr;
      LONG Kind = 0;
      HANDLE Lock =
          SHChangeNotification_Lock(reinterpret_cast<HANDLE>(M.wParam), static_cast<DWORD>(M.lParam), &Pidls, &Kind);
      // A message whose lock no longer exists carries nothing to read, so it is passed over.
      if (!Lock) continue;
      // The item lists belong to the lock, so paths and raw bytes are copied out before it is
      // released.
      FEvents.push_back({Kind, Pidls[0] ? PidlToPath(Pidls[0]) : "", Pidls[1] ? PidlToPath(Pidls[1]) : ""});
      FRawFirst.push_back(Pidls[0] ? std::string(reinterpret_cast<char*>(Pidls[0]), ILGetSize(Pidls[0])) : "");
      EXPECT_TRUE(SHChangeNotification_Unlock(Lock));
      EXPECT_FALSE(SHChangeNotification_Unlock(Lock)) << "a lock is freed once";
    }
  }

  bool WaitFor(LONG Kind, const std::string& Path1, size_t Count = 1) {
    // Recounts the whole history on each poll, so an event drained by an earlier wait satisfies
    // this one at once. Count asks for that many matches in total, not for new ones.
    return WaitUntil([&] {
      Drain();
      size_t N = 0;
      for (const Event& E : FEvents) N += E.Kind == Kind && E.Path1 == Path1;
      return N >= Count;
    });
  }

  HWND FWindow = nullptr;
  ULONG FId = 0;
  std::vector<IShellFolder*> FFolders;
  std::vector<Event> FEvents;
  // The bytes of each event's first item list, index for index with FEvents. Two lists that lead
  // to the same path can still be told apart here.
  std::vector<std::string> FRawFirst;
};

TEST_F(ShellNotifyTest, ChangesInAListedFolderArriveWithTheirItems) {
  ShellSandbox Box;
  const std::string Dir = Box.Home + "/watched";
  mkdir(Dir.c_str(), 0755);
  ASSERT_TRUE(ListFolder(PathToPidl(Dir)));
  ShellSandbox::Write(Dir + "/new.txt", "x");
  ASSERT_TRUE(WaitFor(SHCNE_CREATE, Dir + "/new.txt"));
  mkdir((Dir + "/sub").c_str(), 0755);
  ASSERT_TRUE(WaitFor(SHCNE_MKDIR, Dir + "/sub"));
  // Both halves of this rename fall inside the watched folder, so they pair into one event found
  // by its old path.
  ASSERT_EQ(rename((Dir + "/new.txt").c_str(), (Dir + "/renamed.txt").c_str()), 0);
  ASSERT_TRUE(WaitFor(SHCNE_RENAMEITEM, Dir + "/new.txt"));
  for (const Event& E : FEvents)
    if (E.Kind == SHCNE_RENAMEITEM) EXPECT_EQ(E.Path2, Dir + "/renamed.txt");
  // Moved out of every watched folder: the half without a partner is a delete.
  ASSERT_EQ(rename((Dir + "/renamed.txt").c_str(), (Box.Root() + "/away.txt").c_str()), 0);
  ASSERT_TRUE(WaitFor(SHCNE_DELETE, Dir + "/renamed.txt"));
  for (const Event& E : FEvents) EXPECT_EQ(E.Kind & SHCNE_INTERRUPT, 0) << "the translator drops interrupt events";
}

TEST_F(ShellNotifyTest, ChildrenAndTheFolderItselfChangedRightAfterAListingAreReported) {
  // The children's writes and attributes are watched a moment after the listing: reading
  // a child's details waits for that, so a change made after the read is never lost.
  ShellSandbox Box;
  const std::string Dir = Box.Home + "/fresh";
  mkdir(Dir.c_str(), 0755);
  ShellSandbox::Write(Dir + "/a.txt", "one");
  IShellFolder* F = ListFolder(PathToPidl(Dir));
  ASSERT_TRUE(F);
  LPITEMIDLIST Abs = PathToPidl(Dir + "/a.txt");
  LPCITEMIDLIST Child = ILFindLastID(Abs);
  ULONG Attributes = SFGAO_READONLY | SFGAO_CANRENAME;
  // This read is the step that waits for the children's watches; without it the write below could
  // come too early to be seen.
  ASSERT_EQ(F->GetAttributesOf(1, &Child, &Attributes), S_OK);
  // Child points into Abs, so Abs can go only after the call that uses it.
  ILFree(Abs);
  ShellSandbox::Write(Dir + "/a.txt", "two");
  EXPECT_TRUE(WaitFor(SHCNE_UPDATEITEM, Dir + "/a.txt"));
  ASSERT_EQ(chmod((Dir + "/a.txt").c_str(), 0600), 0);
  EXPECT_TRUE(WaitFor(SHCNE_ATTRIBUTES, Dir + "/a.txt"));
  // The folder's own attributes, changed before anything of it was read.
  const std::string Other = Box.Home + "/other";
  mkdir(Other.c_str(), 0755);
  ASSERT_TRUE(ListFolder(PathToPidl(Other)));
  ASSERT_EQ(chmod(Other.c_str(), 0700), 0);
  // A change to the folder's own mode arrives as a refresh of the folder, not as an attribute
  // event.
  EXPECT_TRUE(WaitFor(SHCNE_UPDATEDIR, Other));
}

TEST_F(ShellNotifyTest, AFolderListedThroughTwoPidlsReportsUnderBoth) {
  ShellSandbox Box;
  const std::string Dir = Box.Home + "/Desktop/twice";
  mkdir(Dir.c_str(), 0755);
  // Once below Home, once below the desktop.
  ASSERT_TRUE(ListFolder(PathToPidl(Dir)));
  // The desktop's own item for it, as listing the desktop gives it.
  IShellFolder* Desk = nullptr;
  SHGetDesktopFolder(&Desk);
  IEnumIDList* E = nullptr;
  ASSERT_EQ(Desk->EnumObjects(nullptr, SHCONTF_FOLDERS, &E), S_OK);
  LPITEMIDLIST Item = nullptr, Found = nullptr;
  while (E->Next(1, &Item, nullptr) == S_OK) {
    STRRET S;
    WCHAR Buf[256];
    Desk->GetDisplayNameOf(Item, SHGDN_INFOLDER, &S);
    StrRetToBufW(&S, Item, Buf, 256);
    if (std::u16string(Buf) == u"twice")
      Found = Item;
    else
      ILFree(Item);
  }
  E->Release();
  // Hands the desktop reference to the fixture, which releases it in TearDown.
  FFolders.push_back(Desk);
  ASSERT_TRUE(Found);
  // An item taken straight from the desktop is already an absolute list, and ListFolder frees it.
  ASSERT_TRUE(ListFolder(Found));
  ShellSandbox::Write(Dir + "/f", "x");
  // Both events resolve to the same path, hence a count of two. Their bytes differ: one list is
  // Home, Desktop, twice (three items), the other just twice (one item).
  ASSERT_TRUE(WaitFor(SHCNE_CREATE, Dir + "/f", 2));
  std::set<std::string> Distinct;
  for (size_t I = 0; I < FEvents.size(); ++I)
    if (FEvents[I].Kind == SHCNE_CREATE) Distinct.insert(FRawFirst[I]);
  EXPECT_EQ(Distinct.size(), 2u) << "one event under each PIDL the folder was listed through";
}

TEST_F(ShellNotifyTest, OverflowRefreshesEveryWatchedFolder) {
  ShellSandbox Box;
  const std::string A = Box.Home + "/a", B = Box.Home + "/b";
  mkdir(A.c_str(), 0755);
  mkdir(B.c_str(), 0755);
  ASSERT_TRUE(ListFolder(PathToPidl(A)));
  ASSERT_TRUE(ListFolder(PathToPidl(B)));
  // Nothing on disk changes after the listings, so the refreshes below can come only from the
  // overflow.
  InjectInotifyOverflowForTest();
  EXPECT_TRUE(WaitFor(SHCNE_UPDATEDIR, A));
  EXPECT_TRUE(WaitFor(SHCNE_UPDATEDIR, B));
}

TEST_F(ShellNotifyTest, WatchesEndWithTheirFolderObjects) {
  ShellSandbox Box;
  const std::string Dir = Box.Home + "/short";
  mkdir(Dir.c_str(), 0755);
  // Compared relative to this value, so watches that exist for other reasons do not matter.
  const int Before = WatchCount();
  IShellFolder* F = ListFolder(PathToPidl(Dir));
  ASSERT_TRUE(F);
  EXPECT_EQ(WatchCount(), Before + 1);
  // Taken off the list before the release, or TearDown would release it a second time.
  FFolders.pop_back();
  F->Release();
  EXPECT_EQ(WatchCount(), Before);
}

TEST_F(ShellNotifyTest, MountTableChangesAddAndRemoveDrives) {
  ShellSandbox Box;
  LPITEMIDLIST Computer = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &Computer), S_OK);
  ASSERT_TRUE(ListFolder(Computer));
  const std::string Table = Box.Root() + "/mountinfo";
  // Against the sandbox's first table this one keeps "/", drops Box.Mount and gains STICK, so a
  // single write must yield both a removal and an addition.
  ShellSandbox::Write(Table,
                      "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n50 22 8:3 / /media/u/STICK rw - vfat /dev/sdc1 rw\n");
  ASSERT_TRUE(WaitFor(SHCNE_DRIVEADD, "/media/u/STICK"));
  EXPECT_TRUE(WaitFor(SHCNE_DRIVEREMOVED, Box.Mount));
}

TEST_F(ShellNotifyTest, ARefusedWatchIsReportedOnceNamingTheLimit) {
  ShellSandbox Box;
  SetInotifyRefuseWatchesForTest(true);
  for (const char* N : {"/r1", "/r2"}) {
    mkdir((Box.Home + N).c_str(), 0755);
    ListFolder(PathToPidl(Box.Home + N));
  }
  // Switched back before the checks, so a failing one cannot leave refusal on for later tests.
  SetInotifyRefuseWatchesForTest(false);
  const std::string Report = RefusedWatchReport();
  EXPECT_NE(Report.find("fs.inotify.max_user_watches"), std::string::npos);
  EXPECT_NE(Report.find("/r1"), std::string::npos);
  EXPECT_EQ(Report.find("/r2"), std::string::npos) << "reported once";
}

TEST_F(ShellNotifyTest, LocksAreHandlesNotPointers) {
  // Both outputs start with values other than null and zero, so the checks can tell cleared from
  // untouched.
  LPITEMIDLIST* Pidls = reinterpret_cast<LPITEMIDLIST*>(1);
  LONG Kind = 5;
  EXPECT_EQ(SHChangeNotification_Lock(reinterpret_cast<HANDLE>(0x12345678), 0, &Pidls, &Kind), nullptr);
  EXPECT_EQ(Pidls, nullptr);
  EXPECT_EQ(Kind, 0);
  // A program's own event naming an invalid item is dropped; a valid one arrives.
  const char Junk[] = "\x05\x00xyz\x00\x00";
  // The framing is sound, a count of 5 covering itself and three bytes, then a zero count, but the
  // item lacks the namespace's header.
  SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_IDLIST, Junk, nullptr);
  ShellSandbox Box;
  SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW, NameToWide(Box.Home).c_str(), nullptr);
  ASSERT_TRUE(WaitFor(SHCNE_UPDATEDIR, Box.Home));
  // The junk event was sent first, so a total of one shows it was dropped rather than late.
  EXPECT_EQ(FEvents.size(), 1u);
}

}  // namespace

// Uses its own window instead of the fixture, whose teardown expects a live one.
TEST(ShellNotifyLifetime, ARegistrationEndsWithItsWindow) {
  ShellSandbox Box;
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "KlvShellNotifyGone";
  RegisterClass(&wc);
  HWND W = CreateWindowEx(0, "KlvShellNotifyGone", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(W);
  SHChangeNotifyEntry Entry{nullptr, TRUE};
  const ULONG Id =
      SHChangeNotifyRegister(W, SHCNRF_ShellLevel | SHCNRF_NewDelivery, SHCNE_ALLEVENTS, 0x8037, 1, &Entry);
  ASSERT_NE(Id, 0u);
  // A lock posted to it, never read.
  SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW, NameToWide(Box.Home).c_str(), nullptr);
  MSG M;
  // Leaves the message queued, so its lock is still outstanding when the window goes.
  ASSERT_TRUE(PeekMessage(&M, W, 0x8037, 0x8037, PM_NOREMOVE));
  const HANDLE Lost = reinterpret_cast<HANDLE>(M.wParam);
  DestroyWindow(W);
  SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW, NameToWide(Box.Home).c_str(), nullptr);
  LPITEMIDLIST* Pidls = nullptr;
  LONG Kind = 0;
  EXPECT_EQ(SHChangeNotification_Lock(Lost, 0, &Pidls, &Kind), nullptr) << "freed with its window";
  EXPECT_FALSE(SHChangeNotifyDeregister(Id)) << "the registration went with the window";
}
