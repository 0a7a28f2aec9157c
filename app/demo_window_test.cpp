// The demo window on the headless backend: keys typed through the input queue, clicks on
// the text and the scroll bar, the wheel, and the pixels of text, selection and caret.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/demo_text.h"
#include "app/demo_window.h"
#include "classlib/SysUtils.h"
#include "platform/user_testing.h"
#include "platform/win32.h"

namespace {

namespace test = klv::platform::test;
using klv::app::DemoGeometry;
using klv::app::DemoText;
using klv::app::TextPos;

class DemoWindow : public testing::Test {
 protected:
  void SetUp() override {
    ActivateKeyboardLayout(klv::platform::LayoutHandle(klv::platform::kLayoutUS), 0);
    frame_ = klv::app::CreateDemoWindow(RECT{40, 40, 680, 460});
    ASSERT_NE(frame_, nullptr);
    ShowWindow(frame_, SW_SHOWNORMAL);
    UpdateWindow(frame_);
    test::PumpMessages();
    view_ = klv::app::DemoTextView(frame_);
    ASSERT_NE(view_, nullptr);
    text_ = klv::app::DemoTextOf(view_);
    ASSERT_NE(text_, nullptr);
    g_ = klv::app::GetDemoGeometry(frame_);
    ASSERT_GT(g_.lineHeight, 0);
    ASSERT_GT(g_.charWidth, 0);
  }
  void TearDown() override {
    ActivateKeyboardLayout(klv::platform::LayoutHandle(klv::platform::kLayoutUS), 0);
    test::ResetThreadWindows();
  }

  // Screen point of a text cell (its left edge, half a line down).
  POINT Cell(int row, int col) const {
    return POINT{g_.text.left + g_.margin + col * g_.charWidth,
                 g_.text.top + row * g_.lineHeight + g_.lineHeight / 2};
  }
  // Client pixel of the view.
  uint32_t Pixel(int x, int y) const { return test::ClientPixel(view_, x, y); }
  // How many pixels of a text row (cells from..to) have colour `rgb`.
  int CountInRow(int row, int fromCol, int toCol, uint32_t rgb) const {
    int n = 0;
    for (int y = row * g_.lineHeight; y < (row + 1) * g_.lineHeight; ++y)
      for (int x = g_.margin + fromCol * g_.charWidth; x < g_.margin + toCol * g_.charWidth; ++x)
        n += Pixel(x, y) == rgb;
    return n;
  }
  static uint32_t Sys(int index) {
    COLORREF c = GetSysColor(index);
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
  }

  HWND frame_ = nullptr;
  HWND view_ = nullptr;
  DemoText* text_ = nullptr;
  DemoGeometry g_{};
};

TEST_F(DemoWindow, ShowsTextSelectionAndScrollBar) {
  // Text in the window text colour on the window colour.
  EXPECT_GT(CountInRow(0, 0, 8, Sys(COLOR_WINDOWTEXT)), 0);
  EXPECT_GT(CountInRow(0, 0, 8, Sys(COLOR_WINDOW)), 0);
  // The initial selection (four cells of line 3) in the highlight colours.
  EXPECT_GT(CountInRow(2, 0, 4, Sys(COLOR_HIGHLIGHT)), 0);
  EXPECT_GT(CountInRow(2, 0, 4, Sys(COLOR_HIGHLIGHTTEXT)), 0);
  EXPECT_EQ(CountInRow(2, 5, 9, Sys(COLOR_HIGHLIGHT)), 0);
  // The Russian line is drawn too.
  EXPECT_GT(CountInRow(1, 0, 8, Sys(COLOR_WINDOWTEXT)), 0);
  // A vertical scroll bar right of the text area.
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(view_, SB_VERT, &si));
  EXPECT_EQ(si.nMax, text_->LineCount() - 1);
  EXPECT_EQ(si.nPos, 0);
  EXPECT_EQ(int(si.nPage), (g_.text.bottom - g_.text.top) / g_.lineHeight);
}

TEST_F(DemoWindow, TypingOnBothLayoutsThroughTheKeyboard) {
  POINT p = Cell(0, 0);
  test::MouseClick(p.x, p.y);
  test::PumpMessages();
  EXPECT_EQ(text_->Caret(), (TextPos{0, 0}));
  std::string before = text_->Lines()[0];

  // Physical keys G, H, I with and without Shift on the US layout...
  test::KeyPress('G');
  test::KeyDown(VK_SHIFT);
  test::KeyPress('H');
  test::KeyUp(VK_SHIFT);
  test::KeyPress(VK_OEM_1);
  // Characters come from the layout active when the key message is translated.
  test::PumpMessages();
  // ...and the same keys on the Russian layout.
  ActivateKeyboardLayout(klv::platform::LayoutHandle(klv::platform::kLayoutRussian), 0);
  test::KeyPress('G');
  test::KeyDown(VK_SHIFT);
  test::KeyPress('H');
  test::KeyUp(VK_SHIFT);
  test::KeyPress(VK_OEM_1);
  test::KeyPress(VK_OEM_2);
  test::PumpMessages();
  EXPECT_EQ(text_->Lines()[0], "gH;" + Cp1251("пРж.") + before);
  EXPECT_EQ(text_->Caret(), (TextPos{0, 7}));

  // Backspace removes the character before the caret; Ctrl+letter types nothing.
  test::KeyPress(VK_BACK);
  test::KeyDown(VK_CONTROL);
  test::KeyPress('D');
  test::KeyUp(VK_CONTROL);
  test::PumpMessages();
  EXPECT_EQ(text_->Lines()[0], "gH;" + Cp1251("пРж") + before);

  // Arrows move the caret; Enter splits the line.
  test::KeyPress(VK_LEFT);
  test::KeyPress(VK_LEFT);
  test::KeyPress(VK_RETURN);
  test::PumpMessages();
  EXPECT_EQ(text_->Lines()[0], "gH;" + Cp1251("п"));
  EXPECT_EQ(text_->Caret(), (TextPos{1, 0}));
}

TEST_F(DemoWindow, SynthesizedKeysTypeIntoTheFocusedWindow) {
  POINT p = Cell(0, 0);
  test::MouseClick(p.x, p.y);
  test::PumpMessages();
  std::string before = text_->Lines()[0];
  // A closing brace typed the way a program presses keys for the user: switch to the US
  // layout if another is active, then Shift and the key right of P.
  ActivateKeyboardLayout(klv::platform::LayoutHandle(klv::platform::kLayoutRussian), 0);
  ASSERT_NE(LoadKeyboardLayout("00000409", KLF_ACTIVATE), nullptr);
  keybd_event(VK_SHIFT, static_cast<BYTE>(MapVirtualKey(VK_SHIFT, MAPVK_VK_TO_VSC)), 0, 0);
  keybd_event(VK_OEM_6, static_cast<BYTE>(MapVirtualKey(VK_OEM_6, MAPVK_VK_TO_VSC)), 0, 0);
  keybd_event(VK_OEM_6, 0, KEYEVENTF_KEYUP, 0);
  keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
  keybd_event(VK_END, 0, KEYEVENTF_EXTENDEDKEY, 0);
  keybd_event(VK_END, 0, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
  test::PumpMessages();
  EXPECT_EQ(text_->Lines()[0], "}" + before);
  EXPECT_EQ(text_->Caret(), (TextPos{0, int(before.size()) + 1}));
  // The modifiers were released again.
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

TEST_F(DemoWindow, CopyAndPasteThroughTheClipboard) {
  auto press = [](std::initializer_list<UINT> held, UINT key) {
    for (UINT k : held) test::KeyDown(k);
    test::KeyPress(key);
    for (UINT k : held) test::KeyUp(k);
    test::PumpMessages();
  };
  POINT p = Cell(1, 0);
  test::MouseClick(p.x, p.y);
  test::PumpMessages();
  press({VK_SHIFT}, VK_END);
  const std::string russian = text_->Lines()[1];
  ASSERT_EQ(text_->SelectedText(), russian);
  press({VK_CONTROL}, 'C');
  // The clipboard has it as 8-bit and as UTF-16 text.
  ASSERT_TRUE(OpenClipboard(view_));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  CloseClipboard();

  p = Cell(0, 0);
  test::MouseClick(p.x, p.y);
  test::PumpMessages();
  std::string first = text_->Lines()[0];
  press({VK_CONTROL}, 'V');
  EXPECT_EQ(text_->Lines()[0], russian + first);
  EXPECT_EQ(text_->Caret(), (TextPos{0, int(russian.size())}));

  // Cut takes the selection out; pasting it back restores the text.
  press({VK_SHIFT}, VK_HOME);
  press({VK_CONTROL}, 'X');
  EXPECT_EQ(text_->Lines()[0], first);
  press({VK_CONTROL}, 'V');
  EXPECT_EQ(text_->Lines()[0], russian + first);
}

TEST_F(DemoWindow, ClickPlacesTheCaretWhereTheCaretIsDrawn) {
  POINT p = Cell(3, 5);
  test::MouseClick(p.x, p.y);
  test::PumpMessages();
  EXPECT_EQ(text_->Caret(), (TextPos{3, 5}));
  EXPECT_FALSE(text_->HasSelection());
  POINT caret{};
  ASSERT_TRUE(GetCaretPos(&caret));
  EXPECT_EQ(caret.x, g_.margin + 5 * g_.charWidth);
  EXPECT_EQ(caret.y, 3 * g_.lineHeight);
  // Clicking past the end of a line puts the caret at its end.
  p = Cell(0, 200);
  test::MouseClick(std::min<int>(p.x, g_.text.right - 1), p.y);
  test::PumpMessages();
  EXPECT_EQ(text_->Caret().line, 0);
  EXPECT_EQ(text_->Caret().col, int(text_->Lines()[0].size()));
}

TEST_F(DemoWindow, ScrollBarArrowAndWheelScroll) {
  uint32_t rowBefore[4];
  for (int i = 0; i < 4; ++i) rowBefore[i] = Pixel(g_.margin + i, g_.lineHeight + g_.lineHeight / 2);
  POINT arrow{(g_.downArrow.left + g_.downArrow.right) / 2,
              (g_.downArrow.top + g_.downArrow.bottom) / 2};
  test::MouseClick(arrow.x, arrow.y);
  test::PumpMessages();
  EXPECT_EQ(text_->Top(), 1);
  EXPECT_EQ(GetScrollPos(view_, SB_VERT), 1);
  // What was the second line is now drawn first.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(Pixel(g_.margin + i, g_.lineHeight / 2), rowBefore[i]) << i;

  POINT mid{(g_.text.left + g_.text.right) / 2, (g_.text.top + g_.text.bottom) / 2};
  test::MouseWheel(mid.x, mid.y, -WHEEL_DELTA);
  test::PumpMessages();
  EXPECT_EQ(text_->Top(), 4);
  test::MouseWheel(mid.x, mid.y, 10 * WHEEL_DELTA);
  test::PumpMessages();
  EXPECT_EQ(text_->Top(), 0);
}

}  // namespace
