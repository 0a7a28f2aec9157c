// Files dropped from other programs: text/uri-list into paths, and WM_DROPFILES with its
// HDROP on the window that takes files.
#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "platform/FileDrop.h"
#include "platform/win32_shell.h"
#include "platform/user_test_util.h"

namespace {

using namespace klv::platform::testutil;
namespace kt = klv::platform::test;
using klv::platform::ParseUriList;

// Tests the way of dropped files from the text of a uri-list to the handler of WM_DROPFILES. A
// table drives ParseUriList through good and refused entries. The window tests then drop native
// paths on a point, pump the posted message and read the names back through the HDROP, which lives
// until DragFinish. The last test passes a handle that no drop ever made.
TEST(ParseUriList, LocalFilesInOrderEscapesDecoded) {
  // Each row holds a list and the paths expected from it. A refused line gives no path but does
  // not stop the lines after it, as the row with the NUL escape shows.
  struct Case {
    const char* Name;
    std::string List;
    std::vector<std::string> Paths;
  } Cases[] = {
      {"two files, CR LF",
       "file:///srv/www/a.html\r\nfile:///srv/www/b.css\r\n",
       {"/srv/www/a.html", "/srv/www/b.css"}},
      {"LF alone, no final break", "file:///a\nfile:///b", {"/a", "/b"}},
      {"blanks and Cyrillic escaped",
       "file:///home/u/My%20Site/%D0%B8%D0%BD%D0%B4%D0%B5%D0%BA%D1%81.html\r\n",
       {"/home/u/My Site/\xD0\xB8\xD0\xBD\xD0\xB4\xD0\xB5\xD0\xBA\xD1\x81.html"}},
      {"localhost is this machine", "file://localhost/etc/hosts\r\n", {"/etc/hosts"}},
      {"another host is not", "file://server/share/a.txt\r\n", {}},
      {"comments and blank lines", "# from a file manager\r\n\r\n  file:///x  \r\n", {"/x"}},
      {"other schemes left out", "http://example.org/a.html\r\nsmb://h/s\r\nfile:///ok\r\n", {"/ok"}},
      {"a NUL escape is no name", "file:///a%00b\r\nfile:///c\r\n", {"/c"}},
      {"broken escapes", "file:///a%2\r\nfile:///a%zz\r\nfile:///a%\r\n", {}},
      {"query and fragment are no part of the name", "file:///a.html?x=1#top\r\n", {"/a.html"}},
      {"relative is no file", "file:a.txt\r\nfile://\r\n/abs/path\r\n", {}},
      {"scheme case ignored", "FILE:///A\r\n", {"/A"}},
      {"empty", "", {}},
  };
  for (const auto& C : Cases) EXPECT_EQ(ParseUriList(C.List), C.Paths) << C.Name;
}

class FileDropTest : public UserTest {};

TEST_F(FileDropTest, TheWindowThatTakesFilesGetsThemInOrder) {
  HWND W = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND Inner = Child(W, RECT{10, 10, 200, 150});
  // The point lies over the child, which does not accept files itself, so the search has to climb
  // to W.
  const POINT Over = ScreenOf(Inner, 20, 30);
  EXPECT_FALSE(klv::platform::FileDropOver(Over)) << "no window there takes files yet";
  EXPECT_FALSE(klv::platform::FileDropAt(Over, {"/tmp/a"}));

  DragAcceptFiles(W, TRUE);
  EXPECT_EQ(klv::platform::FileDropTargetAt(Over), W) << "a child passes the drop to its parent";
  std::vector<std::string> Got;
  POINT At{};
  BOOL InClient = FALSE;
  HDROP Kept = nullptr;
  rec.handlers[WM_DROPFILES] = [&](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
    auto Drop = reinterpret_cast<HDROP>(wParam);
    const UINT N = DragQueryFile(Drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < N; ++i) {
      // With no buffer the call returns the length alone, without the terminating zero. The string
      // made here serves only to hold that length for the comparison below.
      std::string Name(DragQueryFile(Drop, i, nullptr, 0), '\0');
      char Buf[260];
      EXPECT_EQ(DragQueryFile(Drop, i, Buf, sizeof Buf), Name.size());
      Got.push_back(Buf);
    }
    InClient = DragQueryPoint(Drop, &At);
    // Keeps the handle past DragFinish so the test can show that it no longer works.
    Kept = Drop;
    DragFinish(Drop);
    return 0;
  };
  // Names arrive in Windows-1251; the order is the other program's.
  ASSERT_TRUE(klv::platform::FileDropAt(
      Over, {"/srv/c.html", "/srv/a.html", "/home/u/\xD0\xB8\xD0\xBD\xD0\xB4\xD0\xB5\xD0\xBA\xD1\x81.php"}));
  EXPECT_TRUE(Got.empty()) << "posted, not sent: the drop's events are answered first";
  kt::PumpMessages();
  // Each Cyrillic letter shrinks from two UTF-8 bytes to one: D0 B8 arrives as E8.
  EXPECT_EQ(Got, (std::vector<std::string>{"/srv/c.html", "/srv/a.html", "/home/u/\xE8\xED\xE4\xE5\xEA\xF1.php"}));
  POINT WantClient = Over;
  // The point is converted for W, the window that accepted the drop, and not for the child under
  // the pointer.
  ScreenToClient(W, &WantClient);
  EXPECT_TRUE(InClient);
  EXPECT_EQ(At.x, WantClient.x);
  EXPECT_EQ(At.y, WantClient.y);
  // A finished drop is gone: its handle reads nothing.
  EXPECT_EQ(DragQueryFile(Kept, 0xFFFFFFFF, nullptr, 0), 0u);
  DragFinish(Kept);  // twice is harmless

  DragAcceptFiles(W, FALSE);
  EXPECT_FALSE(klv::platform::FileDropOver(Over));
  DestroyWindow(W);
}

TEST_F(FileDropTest, NamesTheCodePageCannotHoldArriveEscaped) {
  HWND W = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  DragAcceptFiles(W, TRUE);
  // The message box hook below captures nothing, so the text it records must be static for it to
  // reach.
  static std::string Said;
  Said.clear();
  kt::SetMessageBoxAnswer([](const char* Text, const char*, UINT) -> int {
    Said = Text;
    return IDOK;
  });
  std::vector<std::string> Got;
  rec.handlers[WM_DROPFILES] = [&](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
    auto Drop = reinterpret_cast<HDROP>(wParam);
    char Buf[260];
    for (UINT i = 0; i < DragQueryFile(Drop, 0xFFFFFFFF, nullptr, 0); ++i) {
      DragQueryFile(Drop, i, Buf, sizeof Buf);
      Got.push_back(Buf);
    }
    DragFinish(Drop);
    return 0;
  };
  const POINT Over = ScreenOf(W, 50, 50);
  // "日本" has no Windows-1251 form: the file arrives under its escaped name, which
  // names the same file, never left out or renamed.
  EXPECT_TRUE(klv::platform::FileDropAt(Over, {"/srv/\xE6\x97\xA5\xE6\x9C\xAC.html", "/srv/ok.html"}));
  EXPECT_TRUE(klv::platform::FileDropAt(Over, {"/srv/\xE6\x97\xA5.html"}));
  kt::AdvanceClock(20);
  kt::PumpMessages();
  // The hook is removed before the assertion below, which leaves the test at once if it fails.
  kt::SetMessageBoxAnswer(nullptr);
  // Two drops were queued before pumping: the first gives entries 0 and 1, the second entry 2.
  ASSERT_EQ(Got.size(), 3u);
  EXPECT_EQ(Got[1], "/srv/ok.html");
  // Converting the escaped names back must yield the original UTF-8 paths, which proves that
  // nothing was lost on the way.
  for (size_t I : {size_t(0), size_t(2)})
    EXPECT_EQ(klv::platform::FileNameFrom1251(Got[I]),
              I == 0 ? "/srv/\xE6\x97\xA5\xE6\x9C\xAC.html" : "/srv/\xE6\x97\xA5.html");
  EXPECT_EQ(Said, "") << "nothing to say";
  DestroyWindow(W);
}

TEST(DragQueryFile, AnUnknownHandleReadsNothing) {
  char Buf[8] = "x";
  int Local = 0;
  // The address is valid memory but not that of a live record, so the lookup has to refuse it by
  // its value, without reading what it points to.
  const auto Forged = reinterpret_cast<HDROP>(&Local);
  EXPECT_EQ(DragQueryFile(Forged, 0xFFFFFFFF, nullptr, 0), 0u);
  EXPECT_EQ(DragQueryFile(Forged, 0, Buf, sizeof Buf), 0u);
  POINT P{};
  EXPECT_FALSE(DragQueryPoint(Forged, &P));
  DragFinish(Forged);
}

}  // namespace
