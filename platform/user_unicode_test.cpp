// UTF-16 windows: classes, creation, text messages across the two kinds of caller, and
// the characters typed into such a window.
#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/backend/Backend.h"
#include "platform/user_test_util.h"

namespace {

using namespace klv::platform::testutil;
namespace kt = klv::platform::test;

// The wide class "KlvTestWide" records like "KlvTestWnd" but answers the text messages
// with DefWindowProcW, as a UTF-16 window's procedure does.
LRESULT WideRecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // With no current recorder the message goes straight to DefWindowProcW. Otherwise it is recorded
  // before the handler lookup, so a message that a test handles still shows up in seen, and the
  // handler's result replaces the default processing altogether.
  Recorder* r = CurrentRecorder();
  if (r) {
    if (r->recording) r->seen.push_back(Seen{hwnd, msg, wParam, lParam});
    auto it = r->handlers.find(msg);
    if (it != r->handlers.end()) return it->second(hwnd, msg, wParam, lParam);
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class UnicodeWindowTest : public UserTest {
 protected:
  // A window class outlives the test that registers it, while SetUp runs before each test. The
  // static flag keeps the registration to one per process, and it is set after the assertion, so a
  // failed registration is tried again by the next test.
  void SetUp() override {
    UserTest::SetUp();
    static bool registered = false;
    if (!registered) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = WideRecordingProc;
      wc.lpszClassName = u"KlvTestWide";
      ASSERT_NE(RegisterClassW(&wc), 0);
      registered = true;
    }
  }
  HWND Wide(const char16_t* title = u"Top") {
    return CreateWindowExW(0, u"KlvTestWide", title, WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr,
                           nullptr, nullptr);
  }
  HWND Narrow() { return Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 200}); }
};

TEST_F(UnicodeWindowTest, WindowsOfAWideClassAreUnicodeAndGetAWideCreateStruct) {
  std::u16string createdName;
  // The name is copied into a string because the structure is only good during the message. The
  // handler must still pass the message on: a zero answer to WM_NCCREATE makes the creation fail.
  rec.handlers[WM_NCCREATE] = [&](HWND h, UINT m, WPARAM w, LPARAM l) {
    createdName = reinterpret_cast<CREATESTRUCTW*>(l)->lpszName;
    return DefWindowProcW(h, m, w, l);
  };
  // "Ф" and a CJK character: the second has no Windows-1251 byte.
  HWND w = Wide(u"\u0424\u4E2D");
  rec.handlers.erase(WM_NCCREATE);  // the 8-bit window below gets an 8-bit structure
  ASSERT_TRUE(w);
  EXPECT_TRUE(IsWindowUnicode(w));
  EXPECT_EQ(createdName, u"\u0424\u4E2D");
  HWND n = Narrow();
  EXPECT_FALSE(IsWindowUnicode(n));

  WNDCLASSW info{};
  ASSERT_TRUE(GetClassInfoW(nullptr, u"KlvTestWide", &info));
  EXPECT_EQ(std::u16string(info.lpszClassName), u"KlvTestWide");
  EXPECT_EQ(info.lpfnWndProc, &WideRecordingProc);
  WNDCLASSW bad{};
  bad.lpfnWndProc = WideRecordingProc;
  bad.lpszClassName = u"Klv\u4E2D";
  EXPECT_EQ(RegisterClassW(&bad), 0) << "a class name Windows-1251 cannot hold is refused";
}

TEST_F(UnicodeWindowTest, TextCrossesBetweenTheTwoKindsOfCaller) {
  const std::u16string mixed = u"a\u0436\u4E2D";  // a, ж, and a character with no 8-bit form
  // The CJK character survives only where both the window and the caller are UTF-16, which is the
  // first row. In the other rows it has become '?' by the time it is read back, while ж passes
  // both ways as 0x0436 and 0xE6.
  struct Case {
    const char* name;
    bool wideWindow;
    bool setWide;  // SetWindowTextW, else SetWindowText with the 8-bit form
    std::u16string wideBack;
    std::string ansiBack;
  } cases[] = {
      {"wide window, wide text", true, true, mixed, "a\xE6?"},
      {"wide window, 8-bit text", true, false, u"a\u0436?", "a\xE6?"},
      {"8-bit window, wide text", false, true, u"a\u0436?", "a\xE6?"},
      {"8-bit window, 8-bit text", false, false, u"a\u0436?", "a\xE6?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND h = c.wideWindow ? Wide() : Narrow();
    if (c.setWide)
      ASSERT_TRUE(SetWindowTextW(h, mixed.c_str()));
    else
      ASSERT_TRUE(SetWindowText(h, "a\xE6?"));
    char16_t wbuf[16] = {};
    EXPECT_EQ(GetWindowTextW(h, wbuf, 16), static_cast<int>(c.wideBack.size()));
    EXPECT_EQ(std::u16string(wbuf), c.wideBack);
    EXPECT_EQ(GetWindowTextLengthW(h), static_cast<int>(c.wideBack.size()));
    char abuf[16] = {};
    EXPECT_EQ(GetWindowText(h, abuf, 16), static_cast<int>(c.ansiBack.size()));
    EXPECT_EQ(std::string(abuf), c.ansiBack);
    // Three units of room leave two for text, so each row expects the first two characters, "aж",
    // and a returned count of 2 that leaves out the terminator.
    char16_t small[3] = {};
    EXPECT_EQ(GetWindowTextW(h, small, 3), 2) << "a short buffer gets what fits and the terminator";
    EXPECT_EQ(std::u16string(small), c.wideBack.substr(0, 2));
    DestroyWindow(h);
  }
}

TEST_F(UnicodeWindowTest, TypedCharactersReachAWideWindowWhole) {
  namespace in = klv::platform::input;
  // The flag is combined with the code point in one value, so T | 0x0451 carries the character ё
  // along with the key. A plain 0 carries no text.
  constexpr uint32_t T = in::kKeyText;
  // The pair for U+1F600 comes from 0x1F600 - 0x10000 = 0xF600: the upper bits give 0xD800 + 0x3D
  // = 0xD83D and the low ten bits give 0xDC00 + 0x200 = 0xDE00. In the last row ё is 0xB8 in
  // Windows-1251, and in the row before it an empty list means that no WM_CHAR arrives.
  struct Case {
    const char* name;
    bool wideWindow;
    UINT vk;
    uint32_t text;  // 0: the layout's tables decide
    std::vector<WPARAM> chars;
  } cases[] = {
      {"cyrillic from the display", true, VK_OEM_3, T | 0x0451, {0x0451}},
      {"cjk from the display", true, 'E', T | 0x4E2D, {0x4E2D}},
      {"latin-1 e acute", true, 'E', T | 0x00E9, {0x00E9}},
      {"beyond the basic plane as a pair", true, 'E', T | 0x1F600, {0xD83D, 0xDE00}},
      {"the tables' letter", true, 'A', 0, {u'a'}},
      {"an 8-bit window still refuses cjk", false, 'E', T | 0x4E2D, {}},
      {"an 8-bit window gets the byte", false, VK_OEM_3, T | 0x0451, {0xB8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND h = c.wideWindow ? Wide() : Narrow();
    SetFocus(h);
    // Creation and focus messages are drained and forgotten first, so that what is recorded
    // afterwards comes from the key press and release alone.
    kt::PumpMessages();
    rec.seen.clear();
    in::KeyEvent(c.vk, 0, true, false, 0, c.text);
    in::KeyEvent(c.vk, 0, false, false);
    kt::PumpMessages();
    std::vector<WPARAM> got;
    for (const Seen& s : rec.Of(WM_CHAR)) got.push_back(s.wParam);
    EXPECT_EQ(got, c.chars);
    DestroyWindow(h);
  }
}

TEST_F(UnicodeWindowTest, CharactersPostedOrSentAreConvertedForTheOtherKind) {
  HWND w = Wide();
  HWND n = Narrow();
  // The expected order differs from the order of the calls. The sent character is delivered at
  // once and comes first as '?', then the pump delivers the three posted ones in posting order:
  // 0x0436 to the wide window, 0xE6 to the 8-bit one and 0x4E2D to the wide one.
  rec.seen.clear();
  PostMessage(w, WM_CHAR, 0xE6, 0);     // ж in Windows-1251
  PostMessageW(n, WM_CHAR, 0x0436, 0);  // ж in UTF-16
  PostMessageW(w, WM_CHAR, 0x4E2D, 0);  // stays whole
  SendMessageW(n, WM_CHAR, 0x4E2D, 0);  // no 8-bit form
  kt::PumpMessages();
  auto chars = rec.Of(WM_CHAR);
  ASSERT_EQ(chars.size(), 4u);
  EXPECT_EQ(chars[0].hwnd, n);
  EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>('?'));
  EXPECT_EQ(chars[1].hwnd, w);
  EXPECT_EQ(chars[1].wParam, 0x0436u);
  EXPECT_EQ(chars[2].hwnd, n);
  EXPECT_EQ(chars[2].wParam, 0xE6u);
  EXPECT_EQ(chars[3].hwnd, w);
  EXPECT_EQ(chars[3].wParam, 0x4E2Du);
}

TEST_F(UnicodeWindowTest, SettingTheProcedureThroughAnEntryPointDecidesTheKind) {
  HWND n = Narrow();
  SetWindowText(n, "\xE6");
  // The same window changes kind twice without being created again. The single byte 0xE6 must read
  // back as 0x0436 while the window is UTF-16, and as 0xE6 again once the 8-bit entry point has
  // set the procedure.
  SetWindowLongPtrW(n, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WideRecordingProc));
  EXPECT_TRUE(IsWindowUnicode(n));
  char16_t buf[4] = {};
  GetWindowTextW(n, buf, 4);
  EXPECT_EQ(std::u16string(buf), u"\u0436") << "the text carries over";
  SetWindowLongPtr(n, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingProc));
  EXPECT_FALSE(IsWindowUnicode(n));
  char abuf[4] = {};
  GetWindowText(n, abuf, 4);
  EXPECT_EQ(std::string(abuf), "\xE6");
}

}  // namespace
