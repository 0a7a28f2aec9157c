// Typing through a real X keyboard map: a private Xvfb given the layouts us, ru, de and
// fr as its four XKB groups (setxkbmap), key events as the X server delivers them to our
// window, and the characters and key messages a window gets after TranslateMessage.
// Skipped when Xvfb or setxkbmap is missing. Also: a window manager's part (iconify,
// maximize, hints) against a small manager of the test's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <thread>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "platform/Keyboard.h"
#include "platform/backend/Backend.h"
#include "platform/ClipboardRead.h"
#include "platform/backend/x11/X11Backend.h"
#include "platform/backend/x11/x11_test_server.h"
#include "platform/TestSupport.h"
#include "platform/user_test_util.h"
#include "platform/win32_shell.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef CursorShape
// After Xlib's macros, which must not reach the user layer's headers.
#include "platform/backend/x11/x11_test_peer.h"

extern char** environ;

namespace {

using klv::platform::xtest::XvfbServer;
using namespace klv::platform::testutil;

// X key codes (evdev) of the keys the cases press.
enum : unsigned {
  kGrave = 49,
  k1 = 10,
  k2 = 11,
  k0 = 19,
  kMinus = 20,
  kQ = 24,
  kE = 26,
  kY = 29,
  kA = 38,
  kZ = 52,
  kSemicolon = 47,
  kSpace = 65,
  kAltL = 64,
  kShiftL = 50,
  kAltGr = 108,
  kReturn = 36,
};
enum Group : unsigned { kUs = 0, kRu = 1, kDe = 2, kFr = 3 };

// Runs a program with arguments; true when it exits 0.
bool RunProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class X11Typing : public ::testing::Test {
 protected:
  void SetUp() override {
    XvfbServer& x = XvfbServer::Get();
    if (!x.Running()) GTEST_SKIP() << x.Why();
    setenv("DISPLAY", x.Display().c_str(), 1);
    std::string error;
    auto backend = klv::platform::CreateX11Backend(error);
    ASSERT_TRUE(backend) << error;
    klv::platform::SetBackend(std::move(backend));
    peer_ = XOpenDisplay(x.Display().c_str());
    ASSERT_NE(peer_, nullptr);
    RegisterTestClasses();
    CurrentRecorder() = &rec_;
    hwnd_ = CreateWindowEx(0, "KlvTestWnd", "typing", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                           nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
    SetFocus(hwnd_);
    xwin_ = FindByTitle("typing");
    ASSERT_NE(xwin_, 0u);
  }
  void TearDown() override {
    CurrentRecorder() = nullptr;
    if (hwnd_) DestroyWindow(hwnd_);
    // The x11 backend goes while its server still runs.
    klv::platform::SetBackend(klv::platform::CreateHeadlessBackend());
    if (peer_) XCloseDisplay(peer_);
  }

  // Gives the server the four layouts; false when setxkbmap is missing or the server
  // keeps its map.
  bool FourLayouts() {
    std::string d = XvfbServer::Get().Display();
    if (!RunProgram({"setxkbmap", "-display", d, "-layout", "us,ru,de,fr", "-model", "pc105"})) return false;
    // Our side follows once it has seen the new map and its names.
    if (!Pump([] { return ::GetKeyboardLayoutList(0, nullptr) == 4; })) return false;
    level3_ = XkbKeysymToModifiers(peer_, 0xFE03 /* ISO_Level3_Shift */);
    return level3_ != 0;
  }

  // Our window titled `title` as the peer sees it, once it is there (0: never came).
  Window FindByTitle(const std::string& title) {
    Atom name = XInternAtom(peer_, "_NET_WM_NAME", False);
    Window result = 0;
    Pump([&] {
      Window root = DefaultRootWindow(peer_), parent = 0, *children = nullptr;
      unsigned count = 0;
      Window found = 0;
      if (XQueryTree(peer_, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
          Atom type = 0;
          int format = 0;
          unsigned long n = 0, after = 0;
          unsigned char* data = nullptr;
          if (XGetWindowProperty(peer_, children[i], name, 0, 256, False, AnyPropertyType, &type, &format, &n, &after,
                                 &data) == Success &&
              data) {
            if (std::string(reinterpret_cast<char*>(data), n) == title) found = children[i];
            XFree(data);
          }
        }
        XFree(children);
      }
      result = found;
      return found != 0;
    });
    return result;
  }

  // Runs the message loop until `done` holds or the wait limit passes.
  bool Pump(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + klv::platform::xtest::kWaitLimit;
    for (;;) {
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
  }

  // One key event as the server sends it: `mods` the modifiers held before it.
  void Key(unsigned keycode, bool down, unsigned mods, Group group) {
    XEvent ev{};
    XKeyEvent& k = ev.xkey;
    k.type = down ? KeyPress : KeyRelease;
    k.display = peer_;
    k.window = xwin_;
    k.root = DefaultRootWindow(peer_);
    k.time = CurrentTime;
    k.x = k.y = k.x_root = k.y_root = 5;
    k.state = XkbBuildCoreState(mods, group);
    k.keycode = keycode;
    k.same_screen = True;
    XSendEvent(peer_, xwin_, False, down ? KeyPressMask : KeyReleaseMask, &ev);
  }
  void Tap(unsigned keycode, unsigned mods, Group group) {
    Key(keycode, true, mods, group);
    Key(keycode, false, mods, group);
  }
  // A key held around another one: Shift, Alt or AltGr.
  void Chord(unsigned modKey, unsigned modMask, unsigned keycode, Group group) {
    Key(modKey, true, 0, group);
    Tap(keycode, modMask, group);
    Key(modKey, false, modMask, group);
  }

  // What the window got for the keys sent since the last call: the characters (as
  // "C<byte>" for WM_CHAR, "S<byte>" for WM_SYSCHAR). A Return marks the end.
  std::string Typed() {
    Tap(kReturn, 0, kUs);
    XFlush(peer_);
    size_t from = rec_.seen.size();
    // Its release too: the keys' state must be settled for what follows.
    bool ended = Pump([&] {
      bool typed = false;
      for (size_t i = from; i < rec_.seen.size(); ++i) {
        if (rec_.seen[i].msg == WM_CHAR && rec_.seen[i].wParam == '\r') typed = true;
        if (typed && rec_.seen[i].msg == WM_KEYUP && rec_.seen[i].wParam == VK_RETURN) return true;
      }
      return false;
    });
    EXPECT_TRUE(ended) << "the end mark never arrived";
    std::string out;
    for (size_t i = mark_; i < rec_.seen.size(); ++i) {
      const Seen& s = rec_.seen[i];
      if (s.msg == WM_CHAR && s.wParam == '\r' && i >= from) break;
      if (s.msg == WM_CHAR || s.msg == WM_SYSCHAR) {
        out += s.msg == WM_CHAR ? 'C' : 'S';
        out += static_cast<char>(s.wParam);
      }
    }
    mark_ = rec_.seen.size();
    return out;
  }

  Display* peer_ = nullptr;
  Window xwin_ = 0;
  HWND hwnd_ = nullptr;
  unsigned level3_ = 0;
  Recorder rec_;
  size_t mark_ = 0;
};

// The Windows-1251 bytes of a UTF-8 text.
std::string Cp(const char* utf8) { return *klv::platform::Utf8ToCp1251(utf8); }

constexpr uintptr_t kUS = 0x04090409, kRU = 0x04190419, kDE = 0x04070407, kFR = 0x040C040C;

// While a paste waits for another program's clipboard, the window thread serves what
// other threads send it, and Escape ends the wait.
// Caps Lock and Num Lock locked by another client (no key event reaches our window): the
// lock state comes from the server's XKB state, so GetKeyState follows it.
TEST_F(X11Typing, LockKeysFollowTheServerWhoeverChangesThem) {
  const unsigned num = XkbKeysymToModifiers(peer_, 0xFF7F /* Num_Lock */);
  struct Case {
    unsigned locked;
    int caps, numLock;
  };
  for (const Case c : {Case{LockMask, 1, 0}, Case{num, 0, 1}, Case{0, 0, 0}}) {
    XkbLockModifiers(peer_, XkbUseCoreKbd, LockMask | num, c.locked);
    XFlush(peer_);
    EXPECT_TRUE(Pump([&] {
      return (GetKeyState(VK_CAPITAL) & 1) == c.caps && (num == 0 || (GetKeyState(VK_NUMLOCK) & 1) == c.numLock);
    })) << "locked mods "
        << c.locked << ": caps " << (GetKeyState(VK_CAPITAL) & 1) << " num " << (GetKeyState(VK_NUMLOCK) & 1);
  }
}

TEST_F(X11Typing, AWaitForAnotherProgramsClipboardServesSentMessagesAndEscapeEndsIt) {
  using klv::platform::ClipboardRead;
  using klv::platform::xtest::PeerOwner;
  // A limit far beyond the test's waits: only Escape ends this one.
  klv::platform::x11::SetForeignReadLimits(klv::platform::GetBackend(), size_t(1) << 20, 60000, 60000);
  const DWORD Sequence = GetClipboardSequenceNumber();
  PeerOwner owner(XvfbServer::Get().Display(), PeerOwner::kNever);
  ASSERT_TRUE(Pump([&] { return GetClipboardSequenceNumber() != Sequence; }));
  std::atomic<bool> reading{true}, servedWhileReading{false};
  rec_.handlers[WM_USER + 7] = [&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    servedWhileReading = reading.load();
    return 7;
  };
  LRESULT answer = 0;
  std::thread worker([&] {
    // Once the owner was asked, the window thread is waiting for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (owner.Requests() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    answer = SendMessage(hwnd_, WM_USER + 7, 0, 0);
    Key(9 /* Escape */, true, 0, kUs);
    Key(9, false, 0, kUs);
    XFlush(peer_);
  });
  ASSERT_TRUE(OpenClipboard(hwnd_));
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  const ClipboardRead result = klv::platform::LastClipboardRead();
  reading = false;
  CloseClipboard();
  worker.join();
  EXPECT_EQ(answer, 7);
  EXPECT_TRUE(servedWhileReading);
  EXPECT_EQ(result, ClipboardRead::Cancelled);
  EXPECT_EQ(owner.Requests(), 1);
}

// A file manager drags files over our window and drops them (XDND, text/uri-list): a
// window that takes files gets them as WM_DROPFILES, in the order given, names in
// Windows-1251; one that does not refuses the drag.
TEST_F(X11Typing, FilesDroppedByAFileManagerArriveAsDropFiles) {
  const klv::testing::TempFolder Dir("x11-filedrop");
  const std::vector<std::string> Files = {Dir.Path() + "/b file.html", Dir.Path() + "/\xD0\xB0.css"};
  std::vector<std::string> Got;
  rec_.handlers[WM_DROPFILES] = [&](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
    auto Drop = reinterpret_cast<HDROP>(wParam);
    char Buf[MAX_PATH];
    for (UINT i = 0; i < DragQueryFile(Drop, 0xFFFFFFFF, nullptr, 0); ++i) {
      DragQueryFile(Drop, i, Buf, sizeof Buf);
      Got.push_back(Buf);
    }
    DragFinish(Drop);
    return 0;
  };
  // The peer drags from its own connection; its report says whether the drop was taken.
  auto DragFiles = [&](const std::string& Report) {
    std::vector<std::string> Args = {"python3", std::string(klv::testing::SourceDir()) + "/scripts/x-dnd-peer.py",
                                     "files",   std::to_string(xwin_),
                                     "60",      "60"};
    for (const auto& F : Files) Args.push_back(F);
    std::vector<char*> Argv;
    for (auto& A : Args) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, Report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t Pid = 0;
    const bool Started = posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&Actions);
    if (!Started) return std::string("<not started>");
    int ExitCode = 0;
    Pump([&] { return waitpid(Pid, &ExitCode, WNOHANG) == Pid; });
    return klv::testing::ReadFileBytes(Report);
  };
  const std::string Report = Dir.Path() + "/peer.txt";
  const std::string Refused = DragFiles(Report);
  EXPECT_NE(Refused.find("finished accepted=0"), std::string::npos) << Refused;
  EXPECT_TRUE(Got.empty());

  DragAcceptFiles(hwnd_, TRUE);
  const std::string Taken = DragFiles(Report);
  EXPECT_NE(Taken.find("request text/uri-list"), std::string::npos) << Taken;
  EXPECT_NE(Taken.find("finished accepted=1"), std::string::npos) << Taken;
  ASSERT_TRUE(Pump([&] { return !Got.empty(); }));
  EXPECT_EQ(Got, (std::vector<std::string>{Dir.Path() + "/b file.html", Dir.Path() + "/\xE0.css"}));
}

// Moves that come in a burst are taken as one, but never from behind a button press: a
// press and the moves after it, all queued at once, still reach the window as a press
// followed by moves (else a press-and-drag that comes fast is a click).
TEST_F(X11Typing, MovesAreNotTakenFromBehindAButtonPress) {
  auto send = [&](int type, int x, int y) {
    XEvent ev{};
    ev.xany.type = type;
    ev.xany.display = peer_;
    ev.xany.window = xwin_;
    if (type == MotionNotify) {
      XMotionEvent& m = ev.xmotion;
      m.root = DefaultRootWindow(peer_);
      m.x = m.x_root = x;
      m.y = m.y_root = y;
      m.state = 0;
      m.same_screen = True;
    } else {
      XButtonEvent& b = ev.xbutton;
      b.root = DefaultRootWindow(peer_);
      b.x = b.x_root = x;
      b.y = b.y_root = y;
      b.button = Button1;
      b.state = type == ButtonRelease ? Button1Mask : 0;
      b.same_screen = True;
    }
    XSendEvent(peer_, xwin_, False, NoEventMask, &ev);
  };
  const size_t from = rec_.seen.size();
  send(MotionNotify, 40, 40);
  send(ButtonPress, 40, 40);
  send(MotionNotify, 50, 40);
  send(MotionNotify, 150, 120);
  send(ButtonRelease, 150, 120);
  XSync(peer_, False);
  ASSERT_TRUE(Pump([&] {
    for (size_t i = from; i < rec_.seen.size(); ++i)
      if (rec_.seen[i].msg == WM_LBUTTONUP) return true;
    return false;
  }));
  std::vector<UINT> order;
  for (size_t i = from; i < rec_.seen.size(); ++i) {
    const UINT m = rec_.seen[i].msg;
    if ((m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP) && (order.empty() || order.back() != m))
      order.push_back(m);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}));
}

TEST_F(X11Typing, EachLayoutTypesItsOwnCharacters) {
  if (!FourLayouts()) GTEST_SKIP() << "setxkbmap is missing or the server keeps its map";
  unsigned l3 = level3_;
  struct Case {
    const char* name;
    std::function<void()> keys;
    std::string expect;  // "C" + byte per WM_CHAR, "S" + byte per WM_SYSCHAR
  } cases[] = {
      {"us a", [&] { Tap(kA, 0, kUs); }, "Ca"},
      {"us shift a", [&] { Chord(kShiftL, ShiftMask, kA, kUs); }, "CA"},
      {"us alt e is a shortcut", [&] { Chord(kAltL, Mod1Mask, kE, kUs); }, "Se"},
      {"ru a-key", [&] { Tap(kA, 0, kRu); }, "C" + Cp("ф")},
      {"ru io", [&] { Tap(kGrave, 0, kRu); }, "C" + Cp("ё")},
      {"ru shift io", [&] { Chord(kShiftL, ShiftMask, kGrave, kRu); }, "C" + Cp("Ё")},
      {"ru alt on the u-key is a shortcut", [&] { Chord(kAltL, Mod1Mask, kE, kRu); }, "S" + Cp("у")},
      {"de z on the US y key", [&] { Tap(kY, 0, kDe); }, "Cz"},
      {"de shift 2", [&] { Chord(kShiftL, ShiftMask, k2, kDe); }, "C\""},
      {"de altgr e is the euro", [&] { Chord(kAltGr, l3, kE, kDe); }, "C" + Cp("€")},
      {"de altgr q", [&] { Chord(kAltGr, l3, kQ, kDe); }, "C@"},
      {"de altgr sharp s key", [&] { Chord(kAltGr, l3, kMinus, kDe); }, "C\\"},
      {"de o umlaut is refused", [&] { Tap(kSemicolon, 0, kDe); }, ""},
      {"de sharp s is refused", [&] { Tap(kMinus, 0, kDe); }, ""},
      {"de dead circumflex then space",
       [&] {
         Tap(kGrave, 0, kDe);
         Tap(kSpace, 0, kDe);
       },
       "C^"},
      {"de dead circumflex twice",
       [&] {
         Tap(kGrave, 0, kDe);
         Tap(kGrave, 0, kDe);
       },
       "C^"},
      {"de dead circumflex then a is refused",
       [&] {
         Tap(kGrave, 0, kDe);
         Tap(kA, 0, kDe);
       },
       ""},
      {"fr a on the US q key", [&] { Tap(kQ, 0, kFr); }, "Ca"},
      {"fr e acute is refused", [&] { Tap(k2, 0, kFr); }, ""},
      {"fr altgr 0 is at", [&] { Chord(kAltGr, l3, k0, kFr); }, "C@"},
      {"fr altgr e is the euro", [&] { Chord(kAltGr, l3, kE, kFr); }, "C" + Cp("€")},
  };
  Typed();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.keys();
    EXPECT_EQ(Typed(), c.expect);
  }
}

// The locale's input method: a Compose sequence (the right Alt made the Compose key) and a
// dead key before a letter of another group are taken by it and come as committed text,
// typed as the characters they make; what Windows-1251 lacks is refused.
TEST_F(X11Typing, ComposeAndDeadKeysGoThroughTheInputMethod) {
  const std::string d = XvfbServer::Get().Display();
  if (!RunProgram({"setxkbmap", "-display", d, "-layout", "us,ru", "-variant", "intl,", "-option", "", "-option",
                   "compose:ralt"}) ||
      !Pump([] { return ::GetKeyboardLayoutList(0, nullptr) == 2; }))
    GTEST_SKIP() << "setxkbmap is missing or the server keeps its map";
  // The options stay with the server's map: the Compose key goes again for the tests after.
  struct TDropOptions {
    std::string Display;
    ~TDropOptions() { RunProgram({"setxkbmap", "-display", Display, "-option", ""}); }
  } DropOptions{d};
  enum : unsigned { kComma = 59, kApostrophe = 48, kT = 28, kE2 = 26 };
  struct Case {
    const char* name;
    std::function<void()> keys;
    std::string expect;  // "C" + byte per WM_CHAR
  } cases[] = {
      {"compose < < is the left guillemet",
       [&] {
         Tap(kAltGr, 0, kUs);
         Chord(kShiftL, ShiftMask, kComma, kUs);
         Chord(kShiftL, ShiftMask, kComma, kUs);
       },
       "C" + Cp("«")},
      {"dead diaeresis then the Cyrillic ie is io",
       [&] {
         Chord(kShiftL, ShiftMask, kApostrophe, kUs);
         Tap(kT, 0, kRu);
       },
       "C" + Cp("ё")},
      {"dead acute then e is refused",
       [&] {
         Tap(kApostrophe, 0, kUs);
         Tap(kE2, 0, kUs);
       },
       ""},
  };
  Typed();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t from = rec_.seen.size();
    c.keys();
    EXPECT_EQ(Typed(), c.expect);
    int compositions = 0;
    for (size_t i = from; i < rec_.seen.size(); ++i) compositions += rec_.seen[i].msg == WM_IME_COMPOSITION;
    EXPECT_EQ(compositions, 1);
  }
}

TEST_F(X11Typing, VirtualKeysStayOnThePhysicalKeyAndTheLayoutFollowsTheGroup) {
  if (!FourLayouts()) GTEST_SKIP() << "setxkbmap is missing or the server keeps its map";
  struct Case {
    const char* name;
    Group group;
    unsigned keycode;
    UINT vk;
    uintptr_t layout;
  } cases[] = {
      {"us y", kUs, kY, 'Y', kUS},
      {"ru y key", kRu, kY, 'Y', kRU},
      {"de z key", kDe, kY, 'Y', kDE},
      {"de y key", kDe, kZ, 'Z', kDE},
      {"de o umlaut key", kDe, kSemicolon, VK_OEM_1, kDE},
      {"fr a key", kFr, kQ, 'Q', kFR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t from = rec_.seen.size();
    Tap(c.keycode, 0, c.group);
    XFlush(peer_);
    UINT vk = 0;
    ASSERT_TRUE(Pump([&] {
      for (size_t i = from; i < rec_.seen.size(); ++i)
        if (rec_.seen[i].msg == WM_KEYUP) {
          vk = UINT(rec_.seen[i].wParam);
          return true;
        }
      return false;
    }));
    EXPECT_EQ(vk, c.vk);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)), c.layout);
  }
  // AltGr is Ctrl with Alt (no menu keys), a left Alt is Alt.
  size_t from = rec_.seen.size();
  Chord(kAltGr, level3_, kE, kDe);
  Chord(kAltL, Mod1Mask, kE, kUs);
  XFlush(peer_);
  std::vector<UINT> keys;
  ASSERT_TRUE(Pump([&] {
    keys.clear();
    int ups = 0;
    for (size_t i = from; i < rec_.seen.size(); ++i) {
      if (rec_.seen[i].msg == WM_KEYDOWN || rec_.seen[i].msg == WM_SYSKEYDOWN)
        keys.push_back(rec_.seen[i].msg == WM_KEYDOWN ? UINT(rec_.seen[i].wParam) : 0x1000 | UINT(rec_.seen[i].wParam));
      ups += rec_.seen[i].msg == WM_KEYUP || rec_.seen[i].msg == WM_SYSKEYUP;
    }
    return keys.size() >= 5 && ups >= 5;  // all released again
  }));
  EXPECT_EQ(keys, (std::vector<UINT>{VK_CONTROL, VK_MENU, 'E', 0x1000 | VK_MENU, 0x1000 | 'E'}));
}

// ---- a window manager's part ---------------------------------------------------------

// A window manager small enough to watch: it takes over the root (redirecting maps and
// configures to itself), says it handles maximizing, and records what it is asked.
class FakeWm {
 public:
  explicit FakeWm(Display* d) : d_(d) {
    Window root = DefaultRootWindow(d_);
    XSelectInput(d_, root, SubstructureRedirectMask | SubstructureNotifyMask);
    check_ = XCreateSimpleWindow(d_, root, -10, -10, 1, 1, 0, 0, 0);
    XChangeProperty(d_, root, A("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&check_), 1);
    Atom supported[] = {A("_NET_WM_STATE"), A("_NET_WM_STATE_MAXIMIZED_VERT"), A("_NET_WM_STATE_MAXIMIZED_HORZ")};
    XChangeProperty(d_, root, A("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(supported), 3);
    XSync(d_, False);
  }
  ~FakeWm() {
    Window root = DefaultRootWindow(d_);
    XDeleteProperty(d_, root, A("_NET_SUPPORTING_WM_CHECK"));
    XDeleteProperty(d_, root, A("_NET_SUPPORTED"));
    XSelectInput(d_, root, NoEventMask);
    XDestroyWindow(d_, check_);
    XSync(d_, False);
  }
  Atom A(const char* name) { return XInternAtom(d_, name, False); }

  // Handles what has arrived: maps and configures as asked, iconify and maximize requests
  // recorded (and carried out, as a manager would).
  void Serve() {
    while (XPending(d_)) {
      XEvent ev;
      XNextEvent(d_, &ev);
      if (ev.type == MapRequest) {
        SetState(ev.xmaprequest.window, NormalState);
        XMapWindow(d_, ev.xmaprequest.window);
        ++maps;
      } else if (ev.type == ConfigureRequest) {
        XConfigureRequestEvent& c = ev.xconfigurerequest;
        XWindowChanges ch{};
        ch.x = c.x;
        ch.y = c.y;
        ch.width = c.width;
        ch.height = c.height;
        XConfigureWindow(d_, c.window, unsigned(c.value_mask) & (CWX | CWY | CWWidth | CWHeight), &ch);
      } else if (ev.type == ClientMessage && ev.xclient.message_type == A("WM_CHANGE_STATE")) {
        if (ev.xclient.data.l[0] == IconicState) {
          ++iconifies;
          SetState(ev.xclient.window, IconicState);
          XUnmapWindow(d_, ev.xclient.window);
        }
      } else if (ev.type == ClientMessage && ev.xclient.message_type == A("_NET_WM_STATE")) {
        bool add = ev.xclient.data.l[0] == 1;
        Atom a1 = Atom(ev.xclient.data.l[1]), a2 = Atom(ev.xclient.data.l[2]);
        if (a1 == A("_NET_WM_STATE_MAXIMIZED_VERT") && a2 == A("_NET_WM_STATE_MAXIMIZED_HORZ")) {
          ++maximizeRequests;
          SetMaximized(ev.xclient.window, add);
        }
      }
    }
    XFlush(d_);
  }
  // The user restores the window from the task bar; the manager gives it the focus.
  void Restore(Window w) {
    SetState(w, NormalState);
    XMapWindow(d_, w);
    XSetInputFocus(d_, w, RevertToPointerRoot, CurrentTime);
    XFlush(d_);
  }

  // Maximizes to the whole 800x600 screen or gives back the size it had, marking it in
  // _NET_WM_STATE before or after the new size as `stateFirst` says (managers differ).
  void SetMaximized(Window w, bool on) {
    if (on == maximized) return;
    maximized = on;
    auto mark = [&] {
      Atom states[] = {A("_NET_WM_STATE_MAXIMIZED_VERT"), A("_NET_WM_STATE_MAXIMIZED_HORZ")};
      XChangeProperty(d_, w, A("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(states),
                      on ? 2 : 0);
    };
    if (stateFirst) mark();
    if (on) {
      Window root = 0;
      unsigned border = 0, depth = 0;
      XGetGeometry(d_, w, &root, &saved_.x, &saved_.y, &saved_.width, &saved_.height, &border, &depth);
      XMoveResizeWindow(d_, w, 0, 0, 800, 600);
    } else {
      XMoveResizeWindow(d_, w, saved_.x, saved_.y, saved_.width, saved_.height);
    }
    if (!stateFirst) mark();
    XFlush(d_);
  }

  int maps = 0, iconifies = 0, maximizeRequests = 0;
  bool maximized = false;
  bool stateFirst = true;

 private:
  void SetState(Window w, long state) {
    long data[2] = {state, 0};
    XChangeProperty(d_, w, A("WM_STATE"), A("WM_STATE"), 32, PropModeReplace, reinterpret_cast<unsigned char*>(data),
                    2);
  }
  Display* d_;
  Window check_ = 0;
  struct {
    int x = 0, y = 0;
    unsigned width = 0, height = 0;
  } saved_;
};

class X11Managed : public X11Typing {
 protected:
  void SetUp() override {
    XvfbServer& x = XvfbServer::Get();
    if (!x.Running()) GTEST_SKIP() << x.Why();
    setenv("DISPLAY", x.Display().c_str(), 1);
    peer_ = XOpenDisplay(x.Display().c_str());
    ASSERT_NE(peer_, nullptr);
    wm_ = std::make_unique<FakeWm>(peer_);
    std::string error;
    auto backend = klv::platform::CreateX11Backend(error);
    ASSERT_TRUE(backend) << error;
    klv::platform::SetBackend(std::move(backend));
    RegisterTestClasses();
    CurrentRecorder() = &rec_;
    rec_.handlers[WM_GETMINMAXINFO] = [](HWND, UINT, WPARAM, LPARAM lp) -> LRESULT {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
      mmi->ptMinTrackSize = POINT{240, 160};
      return 0;
    };
  }
  void TearDown() override {
    CurrentRecorder() = nullptr;
    if (hwnd_) DestroyWindow(hwnd_);
    klv::platform::SetBackend(klv::platform::CreateHeadlessBackend());
    wm_.reset();
    if (peer_) XCloseDisplay(peer_);
  }
  bool Serve(const std::function<bool()>& done) {
    return Pump([&] {
      wm_->Serve();
      return done();
    });
  }
  std::vector<WPARAM> Sizes() {
    std::vector<WPARAM> out;
    for (auto& m : rec_.seen)
      if (m.msg == WM_SIZE) out.push_back(m.wParam);
    return out;
  }
  std::unique_ptr<FakeWm> wm_;
};

TEST_F(X11Managed, MinimizeAndMaximizeGoThroughTheManager) {
  hwnd_ = CreateWindowEx(0, "KlvTestWnd", "managed", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 400, 300,
                         nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd_, nullptr);
  ShowWindow(hwnd_, SW_SHOW);
  ASSERT_TRUE(Serve([&] { return wm_->maps == 1; }));
  xwin_ = FindByTitle("managed");
  ASSERT_NE(xwin_, 0u);

  // The hints: the minimum size from WM_GETMINMAXINFO, no position (the manager places a
  // window created at CW_USEDEFAULT), the class.
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(peer_, xwin_, &hints, &supplied));
  EXPECT_TRUE(hints.flags & PMinSize);
  EXPECT_EQ(hints.min_width, 240);
  EXPECT_EQ(hints.min_height, 160);
  EXPECT_FALSE(hints.flags & (USPosition | PPosition));
  XClassHint cls{};
  ASSERT_TRUE(XGetClassHint(peer_, xwin_, &cls));
  EXPECT_STREQ(cls.res_name, "kelvora");
  EXPECT_STREQ(cls.res_class, "Kelvora");
  XFree(cls.res_name);
  XFree(cls.res_class);

  // Minimize asks the manager to iconify; the window stays known to it.
  rec_.seen.clear();
  ShowWindow(hwnd_, SW_MINIMIZE);
  ASSERT_TRUE(Serve([&] { return wm_->iconifies == 1; }));
  EXPECT_TRUE(IsIconic(hwnd_));
  EXPECT_EQ(Sizes(), (std::vector<WPARAM>{SIZE_MINIMIZED}));
  // The user restores it through the manager: restored, sized, and it takes input again.
  rec_.seen.clear();
  wm_->Restore(xwin_);
  ASSERT_TRUE(Serve([&] { return !IsIconic(hwnd_) && GetFocus() == hwnd_; }));
  EXPECT_EQ(Sizes(), (std::vector<WPARAM>{SIZE_RESTORED}));
  rec_.seen.clear();
  Tap(kA, 0, kUs);
  XFlush(peer_);
  EXPECT_TRUE(Pump([&] { return rec_.Count(WM_KEYUP) > 0; }));

  // The manager minimizes it by itself (its own key or button): the program learns it.
  rec_.seen.clear();
  XIconifyWindow(peer_, xwin_, DefaultScreen(peer_));
  XFlush(peer_);
  ASSERT_TRUE(Serve([&] { return IsIconic(hwnd_); }));
  EXPECT_EQ(Sizes(), (std::vector<WPARAM>{SIZE_MINIMIZED}));
  wm_->Restore(xwin_);
  ASSERT_TRUE(Serve([&] { return !IsIconic(hwnd_); }));

  // Maximize asks the manager, which gives the size; restore asks it back.
  ShowWindow(hwnd_, SW_MAXIMIZE);
  ASSERT_TRUE(Serve([&] {
    RECT r{};
    GetWindowRect(hwnd_, &r);
    return wm_->maximized && r.right - r.left == 800 && r.bottom - r.top == 600;
  }));
  EXPECT_TRUE(IsZoomed(hwnd_));
  ShowWindow(hwnd_, SW_RESTORE);
  ASSERT_TRUE(Serve([&] { return wm_->maximizeRequests == 2; }));
  EXPECT_FALSE(wm_->maximized);
  EXPECT_FALSE(IsZoomed(hwnd_));
}

// The manager maximizes and restores the window by itself (its menu, a double click on
// its title): the program follows, with WM_SIZE as Windows sends it and the caption
// redrawn; the size before stays the normal one. Managers set the state before or after
// the size.
TEST_F(X11Managed, TheManagersOwnMaximizeAndRestoreReachTheProgram) {
  struct Row {
    const char* name;
    bool stateFirst;
  } rows[] = {{"state, then size", true}, {"size, then state", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    wm_->stateFirst = row.stateFirst;
    hwnd_ = CreateWindowEx(0, "KlvTestWnd", "managed", WS_OVERLAPPEDWINDOW, 30, 40, 400, 300, nullptr, nullptr, nullptr,
                           nullptr);
    ASSERT_NE(hwnd_, nullptr);
    int maps = wm_->maps;
    ShowWindow(hwnd_, SW_SHOW);
    ASSERT_TRUE(Serve([&] { return wm_->maps == maps + 1; }));
    xwin_ = FindByTitle("managed");
    ASSERT_NE(xwin_, 0u);
    auto sizeIs = [&](int cx, int cy) {
      RECT r{};
      GetWindowRect(hwnd_, &r);
      return r.right - r.left == cx && r.bottom - r.top == cy;
    };
    ASSERT_TRUE(Serve([&] { return sizeIs(400, 300); }));

    rec_.seen.clear();
    wm_->SetMaximized(xwin_, true);
    ASSERT_TRUE(Serve([&] { return IsZoomed(hwnd_) && sizeIs(800, 600); }));
    std::vector<WPARAM> sizes = Sizes();
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), SIZE_MAXIMIZED);
    // Told the state with or before the size: never a restored size on the way.
    if (row.stateFirst) {
      EXPECT_EQ(std::count(sizes.begin(), sizes.end(), SIZE_MAXIMIZED), long(sizes.size()));
    }
    EXPECT_GT(rec_.Count(WM_NCPAINT), 0) << "the caption's maximize glyph is not redrawn";
    EXPECT_EQ(wm_->maximizeRequests, 0) << "the program asked back instead of following";

    rec_.seen.clear();
    wm_->SetMaximized(xwin_, false);
    ASSERT_TRUE(Serve([&] { return !IsZoomed(hwnd_) && sizeIs(400, 300); }));
    sizes = Sizes();
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), SIZE_RESTORED);
    EXPECT_GT(rec_.Count(WM_NCPAINT), 0);

    // Maximized by the manager, restored by the program: back to the size before.
    wm_->SetMaximized(xwin_, true);
    ASSERT_TRUE(Serve([&] { return IsZoomed(hwnd_) && sizeIs(800, 600); }));
    // Minimized and given back by the manager, it comes back maximized.
    rec_.seen.clear();
    XIconifyWindow(peer_, xwin_, DefaultScreen(peer_));
    XFlush(peer_);
    ASSERT_TRUE(Serve([&] { return IsIconic(hwnd_); }));
    wm_->Restore(xwin_);
    ASSERT_TRUE(Serve([&] { return !IsIconic(hwnd_); }));
    EXPECT_EQ(Sizes(), (std::vector<WPARAM>{SIZE_MINIMIZED, SIZE_MAXIMIZED}));
    EXPECT_TRUE(IsZoomed(hwnd_));
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    ASSERT_TRUE(GetWindowPlacement(hwnd_, &wp));
    EXPECT_EQ(wp.rcNormalPosition.right - wp.rcNormalPosition.left, 400);
    EXPECT_EQ(wp.rcNormalPosition.bottom - wp.rcNormalPosition.top, 300);
    ShowWindow(hwnd_, SW_RESTORE);
    ASSERT_TRUE(Serve([&] { return !wm_->maximized && !IsZoomed(hwnd_) && sizeIs(400, 300); }));
    wm_->maximizeRequests = 0;

    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
}

// The window's icons reach the manager as _NET_WM_ICON: the class's at creation, a
// WM_SETICON one replacing its size.
TEST_F(X11Managed, WindowIconsGoToTheManager) {
  auto makeIcon = [](int size, COLORREF color) {
    HDC screen = GetDC(nullptr);
    HBITMAP bits = CreateCompatibleBitmap(screen, size, size);
    HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bits);
    RECT all{0, 0, size, size};
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    SelectObject(dc, mask);
    // Opaque but for the top-left pixel.
    PatBlt(dc, 0, 0, size, size, BLACKNESS);
    SetPixel(dc, 0, 0, RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    ICONINFO ii{TRUE, 0, 0, mask, bits};
    HICON icon = CreateIconIndirect(&ii);
    DeleteObject(bits);
    DeleteObject(mask);
    return icon;
  };
  HICON big = makeIcon(32, RGB(200, 0, 0)), small = makeIcon(16, RGB(0, 0, 200));
  HICON other = makeIcon(16, RGB(0, 160, 0));
  ASSERT_TRUE(big && small && other);
  WNDCLASSEX wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "KlvIconWnd";
  wc.hIcon = big;
  wc.hIconSm = small;
  ASSERT_TRUE(RegisterClassEx(&wc));
  hwnd_ = CreateWindowEx(0, "KlvIconWnd", "icons", WS_OVERLAPPEDWINDOW, 30, 40, 300, 200, nullptr, nullptr, nullptr,
                         nullptr);
  ASSERT_NE(hwnd_, nullptr);
  xwin_ = FindByTitle("icons");
  ASSERT_NE(xwin_, 0u);

  // Each image: width, height, pixels; what we check is the size, the colour of a middle
  // pixel and the transparent corner.
  struct Image {
    long width, height, corner, middle;
  };
  auto read = [&] {
    std::vector<Image> out;
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(peer_, xwin_, XInternAtom(peer_, "_NET_WM_ICON", False), 0, 1 << 16, False, XA_CARDINAL,
                           &type, &format, &n, &after, &data) == Success &&
        data) {
      const long* v = reinterpret_cast<const long*>(data);
      for (unsigned long i = 0; i + 2 <= n;) {
        long w = v[i], h = v[i + 1];
        if (w <= 0 || h <= 0 || i + 2 + size_t(w * h) > n) break;
        out.push_back({w, h, v[i + 2] & 0xFFFFFFFF, v[i + 2 + size_t((h / 2) * w + w / 2)] & 0xFFFFFFFF});
        i += 2 + size_t(w * h);
      }
      XFree(data);
    }
    return out;
  };
  // The property is written on our connection and read on the peer's: wait for it.
  std::vector<Image> images;
  auto readUntil = [&](const std::function<bool()>& ok) {
    return Pump([&] {
      images = read();
      return ok();
    });
  };
  ASSERT_TRUE(readUntil([&] { return images.size() == 2; }));
  // No icon of its own yet: the caption's is the class's small one.
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(hwnd_, WM_GETICON, ICON_BIG, 0)), nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(hwnd_, WM_GETICON, ICON_SMALL2, 0)), small);
  EXPECT_EQ(images[0].width, 16);
  EXPECT_EQ(images[0].middle, 0xFF0000C8);
  EXPECT_EQ(images[0].corner, 0);
  EXPECT_EQ(images[1].width, 32);
  EXPECT_EQ(images[1].height, 32);
  EXPECT_EQ(images[1].middle, 0xFFC80000);

  // WM_SETICON's small icon takes the 16x16 place; the old one comes back.
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(other))),
            nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(hwnd_, WM_GETICON, ICON_SMALL, 0)), other);
  ASSERT_TRUE(readUntil([&] { return images.size() == 2 && images[0].middle == 0xFF00A000; }));
  EXPECT_EQ(images[1].middle, 0xFFC80000);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(hwnd_, WM_GETICON, ICON_SMALL2, 0)), other);
  // A new class icon replaces the 32x32 one; the window's own small one stays.
  SetClassLongPtr(hwnd_, GCLP_HICON, reinterpret_cast<LONG_PTR>(small));
  ASSERT_TRUE(readUntil([&] { return images.size() == 1 && images[0].width == 16; })) << images.size() << " images";
  EXPECT_EQ(images[0].middle, 0xFF00A000);

  DestroyWindow(hwnd_);
  hwnd_ = nullptr;
  UnregisterClass("KlvIconWnd", nullptr);
  DestroyIcon(big);
  DestroyIcon(small);
  DestroyIcon(other);
}

// A floating tool palette (WS_POPUP + WS_THICKFRAME, no caption) is left to the window
// manager, so it stacks with its form and is covered with it; it stays undecorated, placed
// where the program put it and never takes the focus; and it sizes in the program's own
// loop. A captionless popup without a sizing frame (a menu, a hint), or a sizeable tool
// window (a completion list with its size grip), stays out of the manager's hands.
TEST_F(X11Managed, AFloatingPaletteIsAManagedUtilityWindowOfItsForm) {
  hwnd_ = CreateWindowEx(0, "KlvTestWnd", "form", WS_OVERLAPPEDWINDOW, 30, 40, 400, 300, nullptr, nullptr, nullptr,
                         nullptr);
  ASSERT_NE(hwnd_, nullptr);
  ShowWindow(hwnd_, SW_SHOW);
  ASSERT_TRUE(Serve([&] { return wm_->maps == 1; }));
  Window form = FindByTitle("form");
  ASSERT_NE(form, 0u);
  HWND palette =
      CreateWindowEx(0, "KlvTestWnd", "palette", 0x868C0000, 120, 130, 150, 60, hwnd_, nullptr, nullptr, nullptr);
  HWND menu =
      CreateWindowEx(0, "KlvTestWnd", "menu", WS_POPUP | WS_BORDER, 60, 70, 100, 80, hwnd_, nullptr, nullptr, nullptr);
  HWND list = CreateWindowEx(WS_EX_TOOLWINDOW, "KlvTestWnd", "list", WS_POPUP | WS_THICKFRAME, 200, 90, 120, 100, hwnd_,
                             nullptr, nullptr, nullptr);
  ASSERT_TRUE(palette && menu && list);
  ShowWindow(palette, SW_SHOWNOACTIVATE);
  ShowWindow(menu, SW_SHOWNOACTIVATE);
  ShowWindow(list, SW_SHOWNOACTIVATE);
  ASSERT_TRUE(Serve([&] { return wm_->maps == 2; }));  // the menu and the list map by themselves
  Window xpal = FindByTitle("palette"), xmenu = FindByTitle("menu"), xlist = FindByTitle("list");
  ASSERT_TRUE(xpal && xmenu && xlist);

  XWindowAttributes attrs{};
  ASSERT_TRUE(XGetWindowAttributes(peer_, xpal, &attrs));
  EXPECT_FALSE(attrs.override_redirect);
  ASSERT_TRUE(XGetWindowAttributes(peer_, xmenu, &attrs));
  EXPECT_TRUE(attrs.override_redirect);
  ASSERT_TRUE(XGetWindowAttributes(peer_, xlist, &attrs));
  EXPECT_TRUE(attrs.override_redirect);

  auto atoms = [&](Window w, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> out;
    if (XGetWindowProperty(peer_, w, XInternAtom(peer_, name, False), 0, 64, False, XA_ATOM, &type, &format, &n, &after,
                           &data) == Success &&
        data) {
      out.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + n);
      XFree(data);
    }
    return out;
  };
  EXPECT_EQ(atoms(xpal, "_NET_WM_WINDOW_TYPE"),
            (std::vector<Atom>{XInternAtom(peer_, "_NET_WM_WINDOW_TYPE_UTILITY", False)}));
  std::vector<Atom> states = atoms(xpal, "_NET_WM_STATE");
  EXPECT_NE(std::find(states.begin(), states.end(), XInternAtom(peer_, "_NET_WM_STATE_SKIP_TASKBAR", False)),
            states.end());
  Window transientFor = 0;
  ASSERT_TRUE(XGetTransientForHint(peer_, xpal, &transientFor));
  EXPECT_EQ(transientFor, form);
  XWMHints* hints = XGetWMHints(peer_, xpal);
  ASSERT_NE(hints, nullptr);
  EXPECT_TRUE(hints->flags & InputHint);
  EXPECT_FALSE(hints->input);
  XFree(hints);
  XSizeHints size{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(peer_, xpal, &size, &supplied));
  EXPECT_TRUE(size.flags & USPosition);
  EXPECT_EQ(size.x, 120);
  EXPECT_EQ(size.y, 130);
  // Undecorated: the program paints its frame and caption.
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* motif = nullptr;
  ASSERT_EQ(XGetWindowProperty(peer_, xpal, XInternAtom(peer_, "_MOTIF_WM_HINTS", False), 0, 5, False, AnyPropertyType,
                               &type, &format, &n, &after, &motif),
            Success);
  ASSERT_TRUE(motif && n >= 3);
  EXPECT_EQ(reinterpret_cast<long*>(motif)[2], 0);
  XFree(motif);

  // Its sizing stays with the program's loop (WM_SIZING steps); the form's goes to the manager.
  POINT pt{270, 150};
  EXPECT_FALSE(klv::platform::GetBackend().BeginNativeMoveSize(palette, HTRIGHT, pt));
  DestroyWindow(list);
  DestroyWindow(menu);
  DestroyWindow(palette);
}

}  // namespace
