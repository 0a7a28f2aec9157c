// The predefined "Static" and "Edit" controls.
#include "platform/CodePages.h"
#include "platform/user_test_util.h"

namespace {

using namespace klv::platform::testutil;
namespace kt = klv::platform::test;

class ControlsTest : public UserTest {
 protected:
  // The control ID, 7, travels in the menu argument, as it does for child windows.
  HWND MakeEdit(HWND parent, DWORD style = ES_AUTOHSCROLL, const char* text = "") {
    return CreateWindowEx(WS_EX_CLIENTEDGE, "EDIT", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, 10, 200, 24,
                          parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(7)), nullptr, nullptr);
  }
  // Texts longer than 255 bytes would come back cut.
  static std::string Text(HWND h) {
    char buf[256];
    GetWindowText(h, buf, sizeof buf);
    return buf;
  }
  static std::pair<DWORD, DWORD> Sel(HWND h) {
    DWORD a = 0, b = 0;
    SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {a, b};
  }
  // Lists the notification codes from the high word of the recorded WM_COMMAND messages, whichever
  // control sent them.
  std::vector<WORD> Notifications() const {
    std::vector<WORD> v;
    for (auto& s : rec.Of(WM_COMMAND)) v.push_back(HIWORD(s.wParam));
    return v;
  }
};

TEST_F(ControlsTest, EditTypingSelectionAndNotifications) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 400, 300});
  HWND e = MakeEdit(top);
  ASSERT_NE(e, nullptr);
  SetFocus(e);
  // Drops what creation and SetFocus sent, so that the count below covers the typing alone.
  rec.seen.clear();
  kt::TypeText("hello world");
  kt::PumpMessages();
  EXPECT_EQ(Text(e), "hello world");
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{11, 11}));
  EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
  auto n = Notifications();
  // One change for each of the 11 characters typed.
  EXPECT_EQ(std::count(n.begin(), n.end(), EN_CHANGE), 11);

  struct Step {
    std::vector<UINT> keys;  // with VK_SHIFT/VK_CONTROL held as listed first
    bool shift, ctrl;
    std::string text;
    std::pair<DWORD, DWORD> sel;
  };
  // The steps build on each other: Shift+End selects 6 to 11, Delete removes that range, and
  // Backspace then takes the space. Two Shift+Left from 5 leave the caret at 3, and EM_GETSEL
  // reports the lower end first, so {3, 5}.
  const std::vector<Step> steps = {
      {{VK_HOME}, false, false, "hello world", {0, 0}},
      {{VK_RIGHT}, false, true, "hello world", {6, 6}},  // next word
      {{VK_END}, true, false, "hello world", {6, 11}},   // select to the end
      {{VK_DELETE}, false, false, "hello ", {6, 6}},
      {{VK_BACK}, false, false, "hello", {5, 5}},
      {{VK_LEFT, VK_LEFT}, true, false, "hello", {3, 5}},
  };
  for (const Step& s : steps) {
    if (s.shift) kt::KeyDown(VK_SHIFT);
    if (s.ctrl) kt::KeyDown(VK_CONTROL);
    for (UINT k : s.keys) kt::KeyPress(k);
    if (s.ctrl) kt::KeyUp(VK_CONTROL);
    if (s.shift) kt::KeyUp(VK_SHIFT);
    kt::PumpMessages();
    EXPECT_EQ(Text(e), s.text);
    EXPECT_EQ(Sel(e), s.sel) << s.keys.front();
  }
  // Undo puts back what the last change removed.
  EXPECT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0));
  // The last change is the Backspace step; the Shift+Left moves after it only changed the
  // selection.
  SendMessage(e, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(e), "hello ");
}

TEST_F(ControlsTest, EditLimitsReadOnlyPasswordAndStyles) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 400, 300});
  struct Case {
    DWORD style;
    const char* typed;
    size_t limit;
    std::string expected;
  };
  // The typed text replaces the selected "start". A limit of 0 means that none is set. The keys
  // arrive one at a time, so in "1a2" the number style refuses the "a" and keeps both digits.
  const std::vector<Case> cases = {
      {ES_AUTOHSCROLL, "abcdef", 4, "abcd"},
      {ES_AUTOHSCROLL | ES_UPPERCASE, "abc", 0, "ABC"},
      {ES_AUTOHSCROLL | ES_NUMBER, "1a2", 0, "12"},
      {ES_AUTOHSCROLL | ES_READONLY, "abc", 0, "start"},
  };
  for (const Case& c : cases) {
    HWND e = MakeEdit(top, c.style, "start");
    if (c.limit) SendMessage(e, EM_LIMITTEXT, c.limit, 0);
    SendMessage(e, EM_SETSEL, 0, -1);
    SetFocus(e);
    rec.seen.clear();
    kt::TypeText(c.typed);
    kt::PumpMessages();
    EXPECT_EQ(Text(e), c.expected) << std::hex << c.style;
    if (c.limit) {
      auto n = Notifications();
      EXPECT_NE(std::find(n.begin(), n.end(), EN_MAXTEXT), n.end());
    }
    DestroyWindow(e);
  }
  HWND e = MakeEdit(top, ES_AUTOHSCROLL | ES_PASSWORD, "secret");
  EXPECT_EQ(SendMessage(e, EM_GETPASSWORDCHAR, 0, 0), '*');
  SendMessage(e, EM_SETSEL, 0, -1);
  SendMessage(e, WM_COPY, 0, 0);
  OpenClipboard(top);
  // Emptied between the two copies, so any text found afterwards must have come from the second
  // one.
  EmptyClipboard();
  CloseClipboard();
  SendMessage(e, WM_COPY, 0, 0);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT)) << "passwords are never copied";
  // Text set from outside is cut at the first line break.
  SetWindowText(e, "one\r\ntwo");
  EXPECT_EQ(Text(e), "one");
  EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
}

TEST_F(ControlsTest, EditClipboardAndMouseSelection) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 400, 300});
  // Cp1251 gives one byte per letter, so the six letters of the first word are positions 0 to 6.
  HWND e = MakeEdit(top, ES_AUTOHSCROLL, Cp1251("Привет мир").c_str());
  SetFocus(e);
  SendMessage(e, EM_SETSEL, 0, 6);
  SendMessage(e, WM_CUT, 0, 0);
  EXPECT_EQ(Text(e), Cp1251(" мир"));
  SendMessage(e, EM_SETSEL, -1, 0);  // keeps the caret
  // The remaining text has 4 characters, so this puts the caret at its end and the paste appends.
  SendMessage(e, EM_SETSEL, 4, 4);
  SendMessage(e, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(e), Cp1251(" мирПривет"));
  // A double click selects a word; a drag selects from the press to the pointer.
  LRESULT p0 = SendMessage(e, EM_POSFROMCHAR, 1, 0);
  LRESULT p2 = SendMessage(e, EM_POSFROMCHAR, 2, 0);
  ASSERT_NE(p0, -1);
  POINT a = ScreenOf(e, GET_X_LPARAM(p0) + 1, GET_Y_LPARAM(p0) + 3);
  kt::MouseClick(a.x, a.y);
  // Same point and no clock advance in between, so this press arrives as a double click.
  kt::MouseClick(a.x, a.y);
  kt::PumpMessages();
  auto sel = Sel(e);
  EXPECT_EQ(sel.first, 1u);
  // One space, then 3 + 6 letters without a break: the word runs from 1 to 10.
  EXPECT_EQ(sel.second, 10u);
  // Moves past the double-click time, so that the next press starts a plain drag.
  kt::AdvanceClock(1000);
  POINT b = ScreenOf(e, GET_X_LPARAM(p2), GET_Y_LPARAM(p2) + 3);
  // Takes back the pixel added to `a`, so the press is exactly on the left edge of character 1.
  // The move ends on the left edge of character 2, which gives the selection 1 to 2.
  kt::MouseDown(a.x - 1, a.y);
  kt::MouseMove(b.x, b.y);
  kt::MouseUp(b.x, b.y);
  kt::PumpMessages();
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{1, 2}));
  // Releasing the button must also give up the capture taken at the press.
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ControlsTest, StaticDrawsTextAndPassesClicksThrough) {
  HWND top = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 400, 300});
  HWND s = CreateWindowEx(0, "Static", "Label", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, 100, 20, top, nullptr, nullptr,
                          nullptr);
  HWND n = CreateWindowEx(0, "STATIC", "Link", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 10, 40, 100, 20, top,
                          reinterpret_cast<HMENU>(static_cast<intptr_t>(9)), nullptr, nullptr);
  ASSERT_TRUE(s && n);
  kt::PumpMessages();
  // Some pixel of the label is text-coloured (glyph edges may be smoothed).
  bool dark = false;
  for (int y = 0; y < 20 && !dark; ++y)
    for (int x = 0; x < 40 && !dark; ++x) {
      uint32_t px = kt::ClientPixel(s, x, y);
      dark = ((px >> 16) & 0xFF) < 0x60 && ((px >> 8) & 0xFF) < 0x60 && (px & 0xFF) < 0x60;
    }
  EXPECT_TRUE(dark);
  rec.seen.clear();
  POINT p = ScreenOf(s, 5, 5);
  kt::MouseClick(p.x, p.y);
  kt::PumpMessages();
  EXPECT_EQ(rec.Count(WM_LBUTTONDOWN, top), 1) << "a plain static is transparent to the mouse";
  p = ScreenOf(n, 5, 5);
  kt::MouseClick(p.x, p.y);
  kt::PumpMessages();
  auto cmd = rec.Of(WM_COMMAND);
  // The recorder was cleared before both clicks, so a single command also shows that the plain
  // static sent none.
  ASSERT_EQ(cmd.size(), 1u);
  EXPECT_EQ(LOWORD(cmd[0].wParam), 9);
  EXPECT_EQ(HIWORD(cmd[0].wParam), STN_CLICKED);
}

}  // namespace
