// Typing through a real X keyboard map: a private Xvfb whose keys are given the keysyms
// of the us, ru, de and fr layouts (the server's XKB makes groups and shift levels of
// them), key events as the server delivers them to our window, and the characters and
// key messages a window gets after TranslateMessage. Skipped when Xvfb is missing.
//
// The maps are set key by key with the core request, as xdotool does: the Xvfb of
// Debian 12 accepts setxkbmap without error but keeps its US map.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "platform/Keyboard.h"
#include "platform/backend/Backend.h"
#include "platform/backend/x11/X11Backend.h"
#include "platform/backend/x11/x11_test_server.h"
#include "platform/user_test_util.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef CursorShape

namespace {

using klv::platform::xtest::XvfbServer;
using namespace klv::platform::testutil;

// X key codes (evdev) of the keys the cases press.
enum : unsigned {
  kGrave = 49, k1 = 10, k2 = 11, k0 = 19, kMinus = 20, kQ = 24, kE = 26, kY = 29, kA = 38,
  kZ = 52, kSemicolon = 47, kSpace = 65, kAltL = 64, kShiftL = 50, kAltGr = 108, kReturn = 36,
};
// Group 1 is the layout under test; group 2 (us,ru) is Russian.
enum Group : unsigned { kFirst = 0, kSecond = 1 };

// One layout: its XKB name(s) and the keysyms of the keys the cases press, in the core
// order (group 1 levels 1-2, group 2 levels 1-2).
struct KeyDef {
  unsigned keycode;
  KeySym syms[6];
};
struct LayoutDef {
  const char* names;  // as in _XKB_RULES_NAMES
  std::vector<KeyDef> keys;
};

// Keysyms by value, as the layouts' symbol files give them. Only the first two levels:
// the server does not make a third level of keysyms set through the core request.
constexpr KeySym kDeadCircumflex = 0xFE52, kLevel3 = 0xFE03;
const KeyDef kCommon[] = {
    {k1, {'1', '!', '1', '!', 0, 0}},
    {kShiftL, {0xFFE1, 0, 0, 0, 0, 0}},
    {kAltL, {0xFFE9, 0, 0, 0, 0, 0}},
    {kAltGr, {kLevel3, 0, 0, 0, 0, 0}},
    {kSpace, {' ', 0, 0, 0, 0, 0}},
    {kReturn, {0xFF0D, 0, 0, 0, 0, 0}},
};
const LayoutDef kUsRu{"us,ru",
                      {{kA, {'a', 'A', 0x6C6, 0x6E6, 0, 0}},
                       {kE, {'e', 'E', 0x6D5, 0x6F5, 0, 0}},
                       {kY, {'y', 'Y', 0x6CE, 0x6EE, 0, 0}},
                       {kGrave, {'`', '~', 0x6A3, 0x6B3, 0, 0}}}};
const LayoutDef kDe{"de",
                    {{kY, {'z', 'Z', 'z', 'Z', 0, 0}},
                     {kZ, {'y', 'Y', 'y', 'Y', 0, 0}},
                     {kA, {'a', 'A', 'a', 'A', 0, 0}},
                     {kSemicolon, {0xF6, 0xD6, 0xF6, 0xD6, 0, 0}},
                     {kMinus, {0xDF, '?', 0xDF, '?', 0, 0}},
                     {k2, {'2', '"', '2', '"', 0, 0}},
                     {kE, {'e', 'E', 'e', 'E', 0, 0}},
                     {kQ, {'q', 'Q', 'q', 'Q', 0, 0}},
                     {kGrave, {kDeadCircumflex, 0xB0, kDeadCircumflex, 0xB0, 0, 0}}}};
const LayoutDef kFr{"fr",
                    {{kQ, {'a', 'A', 'a', 'A', 0, 0}},
                     {k2, {0xE9, '2', 0xE9, '2', 0, 0}},
                     {k0, {0xE0, '0', 0xE0, '0', 0, 0}}}};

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
    hwnd_ = CreateWindowEx(0, "KlvTestWnd", "typing", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                           300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
    SetFocus(hwnd_);
    xwin_ = FindByTitle("typing");
    ASSERT_NE(xwin_, 0u);
    // AltGr selects the third level through Mod5, Alt is Mod1.
    XModifierKeymap* mods = XGetModifierMapping(peer_);
    mods = XDeleteModifiermapEntry(mods, KeyCode(kAltGr), Mod1MapIndex);
    mods = XInsertModifiermapEntry(mods, KeyCode(kAltGr), Mod5MapIndex);
    XSetModifierMapping(peer_, mods);
    XFreeModifiermap(mods);
  }

  // Gives the keys the layout's keysyms and names the layout on the root window, then
  // waits until our side has taken both.
  void UseLayout(const LayoutDef& layout, uintptr_t expectLayout) {
    std::vector<KeyDef> keys(std::begin(kCommon), std::end(kCommon));
    keys.insert(keys.end(), layout.keys.begin(), layout.keys.end());
    for (const KeyDef& k : keys) {
      int n = 6;
      while (n > 1 && !k.syms[n - 1]) --n;
      XChangeKeyboardMapping(peer_, int(k.keycode), n, const_cast<KeySym*>(k.syms), 1);
    }
    std::string names = std::string("evdev") + '\0' + "pc105" + '\0' + layout.names + '\0' + '\0';
    XChangeProperty(peer_, DefaultRootWindow(peer_), XInternAtom(peer_, "_XKB_RULES_NAMES", False),
                    XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(names.data()), int(names.size()));
    XSync(peer_, False);
    ASSERT_TRUE(Pump([&] {
      return reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)) == expectLayout;
    })) << layout.names;
  }
  void TearDown() override {
    CurrentRecorder() = nullptr;
    if (hwnd_) DestroyWindow(hwnd_);
    // The x11 backend goes while its server still runs.
    klv::platform::SetBackend(klv::platform::CreateHeadlessBackend());
    if (peer_) XCloseDisplay(peer_);
  }

  Window FindByTitle(const std::string& title) {
    Atom name = XInternAtom(peer_, "_NET_WM_NAME", False);
    for (int attempt = 0; attempt < 200; ++attempt) {
      Window root = DefaultRootWindow(peer_), parent = 0, *children = nullptr;
      unsigned count = 0;
      Window found = 0;
      if (XQueryTree(peer_, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
          Atom type = 0;
          int format = 0;
          unsigned long n = 0, after = 0;
          unsigned char* data = nullptr;
          if (XGetWindowProperty(peer_, children[i], name, 0, 256, False, AnyPropertyType, &type,
                                 &format, &n, &after, &data) == Success &&
              data) {
            if (std::string(reinterpret_cast<char*>(data), n) == title) found = children[i];
            XFree(data);
          }
        }
        XFree(children);
      }
      if (found) return found;
      Pump([] { return false; }, 10);
    }
    return 0;
  }

  // Runs the message loop until `done` holds or the deadline passes.
  bool Pump(const std::function<bool()>& done, int ms = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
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
    Tap(kReturn, 0, kFirst);
    XFlush(peer_);
    size_t from = rec_.seen.size();
    bool ended = Pump([&] {
      for (size_t i = from; i < rec_.seen.size(); ++i)
        if (rec_.seen[i].msg == WM_CHAR && rec_.seen[i].wParam == '\r') return true;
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
  Recorder rec_;
  size_t mark_ = 0;
};

// The Windows-1251 bytes of a UTF-8 text.
std::string Cp(const char* utf8) { return *klv::platform::Utf8ToCp1251(utf8); }

constexpr uintptr_t kUS = 0x04090409, kRU = 0x04190419, kDE = 0x04070407, kFR = 0x040C040C;

TEST_F(X11Typing, EachLayoutTypesItsOwnCharacters) {
  struct Case {
    const char* name;
    std::function<void()> keys;
    std::string expect;  // "C" + byte per WM_CHAR, "S" + byte per WM_SYSCHAR
  };
  struct Table {
    const LayoutDef* layout;
    uintptr_t first;  // the layout of the first group
    std::vector<Case> cases;
  } tables[] = {
      {&kUsRu, kUS,
       {
           {"us a", [&] { Tap(kA, 0, kFirst); }, "Ca"},
           {"us shift a", [&] { Chord(kShiftL, ShiftMask, kA, kFirst); }, "CA"},
           {"us alt e is a shortcut", [&] { Chord(kAltL, Mod1Mask, kE, kFirst); }, "Se"},
           {"ru a-key", [&] { Tap(kA, 0, kSecond); }, "C" + Cp("ф")},
           {"ru io", [&] { Tap(kGrave, 0, kSecond); }, "C" + Cp("ё")},
           {"ru shift io", [&] { Chord(kShiftL, ShiftMask, kGrave, kSecond); }, "C" + Cp("Ё")},
           {"ru alt u-key is a shortcut", [&] { Chord(kAltL, Mod1Mask, kE, kSecond); },
            "S" + Cp("у")},
       }},
      {&kDe, kDE,
       {
           {"de z on the US y key", [&] { Tap(kY, 0, kFirst); }, "Cz"},
           {"de shift 2", [&] { Chord(kShiftL, ShiftMask, k2, kFirst); }, "C\""},
           // AltGr is no Alt: what it types is a character, not a menu shortcut. (The
           // characters of the third level come from the server's map; the map built here
           // has none, so the key's first level shows.)
           {"de altgr e is no shortcut", [&] { Chord(kAltGr, Mod5Mask, kE, kFirst); }, "Ce"},
           {"de odiaeresis is refused", [&] { Tap(kSemicolon, 0, kFirst); }, ""},
           {"de sharp s is refused", [&] { Tap(kMinus, 0, kFirst); }, ""},
           {"de dead circumflex then space", [&] { Tap(kGrave, 0, kFirst); Tap(kSpace, 0, kFirst); },
            "C^"},
           {"de dead circumflex twice", [&] { Tap(kGrave, 0, kFirst); Tap(kGrave, 0, kFirst); },
            "C^"},
           {"de dead circumflex then a is refused",
            [&] { Tap(kGrave, 0, kFirst); Tap(kA, 0, kFirst); }, ""},
       }},
      {&kFr, kFR,
       {
           {"fr a on the US q key", [&] { Tap(kQ, 0, kFirst); }, "Ca"},
           {"fr eacute is refused", [&] { Tap(k2, 0, kFirst); }, ""},
       }},
  };
  for (const Table& t : tables) {
    UseLayout(*t.layout, t.first);
    Typed();
    for (const Case& c : t.cases) {
      SCOPED_TRACE(c.name);
      c.keys();
      EXPECT_EQ(Typed(), c.expect);
    }
  }
}

TEST_F(X11Typing, VirtualKeysStayOnThePhysicalKeyAndTheLayoutFollowsTheGroup) {
  struct Case {
    const char* name;
    const LayoutDef* layout;
    Group group;
    unsigned keycode;
    UINT vk;
    uintptr_t layoutAfter;
  } cases[] = {
      {"us y", &kUsRu, kFirst, kY, 'Y', kUS},
      {"ru y key", &kUsRu, kSecond, kY, 'Y', kRU},
      {"de z key", &kDe, kFirst, kY, 'Y', kDE},
      {"de y key", &kDe, kFirst, kZ, 'Z', kDE},
      {"de odiaeresis key", &kDe, kFirst, kSemicolon, VK_OEM_1, kDE},
      {"fr a key", &kFr, kFirst, kQ, 'Q', kFR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseLayout(*c.layout, c.layout == &kUsRu ? kUS : c.layoutAfter);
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
    EXPECT_EQ(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)), c.layoutAfter);
  }
  // AltGr is Ctrl with Alt (no menu keys), a left Alt is Alt.
  UseLayout(kDe, kDE);
  size_t from = rec_.seen.size();
  Chord(kAltGr, Mod5Mask, kE, kFirst);
  Chord(kAltL, Mod1Mask, kE, kFirst);
  XFlush(peer_);
  std::vector<UINT> keys;
  ASSERT_TRUE(Pump([&] {
    keys.clear();
    for (size_t i = from; i < rec_.seen.size(); ++i)
      if (rec_.seen[i].msg == WM_KEYDOWN || rec_.seen[i].msg == WM_SYSKEYDOWN)
        keys.push_back(rec_.seen[i].msg == WM_KEYDOWN ? UINT(rec_.seen[i].wParam)
                                                      : 0x1000 | UINT(rec_.seen[i].wParam));
    return keys.size() >= 5;
  }));
  EXPECT_EQ(keys, (std::vector<UINT>{VK_CONTROL, VK_MENU, 'E', 0x1000 | VK_MENU, 0x1000 | 'E'}));
}

}  // namespace
