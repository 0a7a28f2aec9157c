// The clipboard object: text round trips, formats joined while open, clearing, errors.
#include "classlib/Clipbrd.h"

#include <gtest/gtest.h>

#include <string>

#include "classlib/ControlsTestUtil.h"
#include "classlib/SysUtils.h"

using namespace klv::classlib::testutil;

namespace {

// Checks the clipboard object through its own methods and, where another program's view matters,
// through direct Win32 calls. Each test puts its own content on the clipboard before checking it.
class ClipboardTest : public ControlTest {};

TEST_F(ClipboardTest, TextRoundTripsAndReadersSeeItAsTheFormatSays) {
  // The empty text must still leave CF_TEXT present, and the last case is longer than a 16-bit
  // length can express.
  const std::string Cases[] = {"plain", "", "line 1\r\nline 2\r\n", Cp1251("Привет, мир"), std::string(70000, 'x')};
  for (const std::string& Text : Cases) {
    Clipboard()->SetAsText(Text);
    EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
    EXPECT_EQ(Clipboard()->GetAsText(), Text);
    // Another reader gets the same NUL-terminated bytes.
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE H = GetClipboardData(CF_TEXT);
    ASSERT_NE(H, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(H)), Text.c_str());
    GlobalUnlock(H);
    CloseClipboard();
  }
  char Small[5];
  Clipboard()->SetAsText("abcdefgh");
  EXPECT_EQ(Clipboard()->GetTextBuf(Small, sizeof(Small)), 4);
  EXPECT_STREQ(Small, "abcd");
}

TEST_F(ClipboardTest, FormatsPutWhileOpenGoTogetherAndAnotherCopyReplacesThem) {
  const UINT Private = RegisterClipboardFormat("Kelvora Test Format");
  // Holds the count above zero, so the Close inside each put does not end the copy.
  Clipboard()->Open();
  Clipboard()->SetAsText("text");
  Clipboard()->SetBuffer(Private, "\x01\x00\x02", 3);
  Clipboard()->Close();
  EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT));
  EXPECT_TRUE(Clipboard()->HasFormat(Private));
  // The length is given because the data holds a NUL, at which a plain literal would end.
  EXPECT_EQ(Clipboard()->GetBuffer(Private), std::string("\x01\x00\x02", 3));
  EXPECT_EQ(Clipboard()->GetAsText(), "text");
  // Outside Open each put is a copy of its own.
  Clipboard()->SetAsText("other");
  EXPECT_FALSE(Clipboard()->HasFormat(Private));
  Clipboard()->Clear();
  EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
  EXPECT_EQ(Clipboard()->GetAsText(), "");
}

TEST_F(ClipboardTest, OpenFailsClearlyWhileAnotherWindowHoldsTheClipboard) {
  auto F = PlainForm(100, 100);
  Clipboard()->SetAsText("kept");
  // Opened past the object, whose count stays 0, so its own Open has to ask the system and is
  // refused.
  ASSERT_TRUE(OpenClipboard(F->Handle()));
  try {
    Clipboard()->SetAsText("lost?");
    ADD_FAILURE() << "no exception";
  } catch (const EClipboardException& E) {
    EXPECT_EQ(E.Message(), "Cannot open clipboard");
  }
  EXPECT_FALSE(Clipboard()->IsOpen());
  CloseClipboard();
  // The failed put threw in Open, before Adding could empty anything, so the earlier text
  // survives.
  EXPECT_EQ(Clipboard()->GetAsText(), "kept");
}

}  // namespace
