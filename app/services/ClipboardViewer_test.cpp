/*
 * Runs the viewer in a real chain of test windows and checks what is captured, what is forwarded
 * and what happens to a large text at exit. ChainProc serves every window: it logs each chain
 * message in the current test's TChainLog and, for a window registered there, calls the viewer. A
 * test first joins behind a recording window, then changes the clipboard, and must pump messages
 * before it looks at the log or the history.
 */
#include "app/services/ClipboardViewer.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "app/services/ClipboardTestUtil.h"
#include "platform/CodePages.h"
#include "platform/user_testing.h"

namespace {

namespace kt = klv::platform::test;
using TCapture = TClipboardHistory::TCapture;

// What each test window heard of the chain: the viewer's window runs the viewer, another
// program's viewer window only records.
struct TChainLog {
  std::vector<std::pair<HWND, UINT>> Heard;
  // Windows found here have their messages handled by the viewer; the others end the chain, as
  // ChainProc answers 0 for them without forwarding.
  std::map<HWND, TClipboardViewer*> Viewers;
  // Handed to DrawClipboard at each capture, so it must be set before the messages are pumped, not
  // just before the check.
  bool Active = false;
  std::vector<TCapture> Captures;
};
// Null outside a test; ChainProc then leaves chain messages to DefWindowProc.
TChainLog* GLog = nullptr;
time_t GNow = 1000;

LRESULT ChainProc(HWND W, UINT Msg, WPARAM WP, LPARAM LP) {
  if (GLog && (Msg == WM_DRAWCLIPBOARD || Msg == WM_CHANGECBCHAIN)) {
    GLog->Heard.emplace_back(W, Msg);
    auto It = GLog->Viewers.find(W);
    if (It != GLog->Viewers.end()) {
      if (Msg == WM_DRAWCLIPBOARD) {
        // The clock moves two seconds per message, 1002 after 1000, so no capture falls in the
        // same second as the one before it.
        GLog->Captures.push_back(It->second->DrawClipboard(GLog->Active, GNow += 2));
        return 0;
      }
      return It->second->ChangeChain(reinterpret_cast<HWND>(WP), reinterpret_cast<HWND>(LP));
    }
    return 0;
  }
  return DefWindowProc(W, Msg, WP, LP);
}

class ClipboardViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window class outlives a single test, and registering its name a second time would fail.
    static bool Registered = false;
    if (!Registered) {
      WNDCLASS C{};
      C.lpfnWndProc = ChainProc;
      C.lpszClassName = "KlvClipboardViewerTest";
      RegisterClass(&C);
      Registered = true;
    }
    GLog = &Log;
  }
  void TearDown() override {
    // Both viewers leave the chain while their windows still exist, and the log goes last because
    // these calls may still send messages to ChainProc. The viewer's destructor calls Leave again,
    // which then finds no window and does nothing.
    Viewer.Leave();
    if (Other) ChangeClipboardChain(Other, nullptr);
    kt::ResetThreadWindows();
    kt::SetClipboardManager(false);
    GLog = nullptr;
  }
  static HWND Window() {
    return CreateWindowEx(0, "KlvClipboardViewerTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  void JoinAfterAnotherProgram() {
    Other = Window();
    // What an earlier test left on the clipboard is not this test's first capture.
    ASSERT_TRUE(OpenClipboard(Other));
    EmptyClipboard();
    CloseClipboard();
    // A null answer proves that the chain was empty, so no window of an earlier test is left in
    // it.
    ASSERT_EQ(SetClipboardViewer(Other), nullptr);
    Main = Window();
    // Registered before Join, because joining already sends the window its first message. What
    // that message logged is cleared below, so the tests count from zero.
    Log.Viewers[Main] = &Viewer;
    Viewer.Join(Main);
    ASSERT_EQ(Viewer.GetNext(), Other);
    Log.Heard.clear();
    Log.Captures.clear();
  }
  void CopyHere(const std::string& Text) { ASSERT_TRUE(klv::app::testutil::CopyTextAs(Main, Text)); }
  size_t HeardBy(HWND W, UINT Msg) const {
    size_t N = 0;
    // Each comparison adds 1 or 0, so N counts the entries matching both window and message.
    for (const auto& [Win, M] : Log.Heard) N += Win == W && M == Msg;
    return N;
  }

  TChainLog Log;
  TClipboardHistory History{std::make_unique<TClipboardHistoryMemory>(), true};
  // Declared after History, which it refers to, and so destroyed before it.
  TClipboardViewer Viewer{History};
  HWND Main = nullptr, Other = nullptr;
};

TEST_F(ClipboardViewerTest, AnotherProgramsCopyIsCapturedAndPassedAlongTheChain) {
  JoinAfterAnotherProgram();
  kt::ForeignClipboard("from a browser\nline two");
  kt::PumpMessages();
  ASSERT_EQ(Log.Captures, std::vector<TCapture>{TCapture::Added});
  // The bare line feed of the other program arrives as CR LF.
  EXPECT_EQ(History.EntryText(0), "from a browser\r\nline two");
  EXPECT_EQ(HeardBy(Other, WM_DRAWCLIPBOARD), 1u);
  kt::ForeignClipboardItems({{"image/png", "\x89PNG"}});  // no text: nothing captured
  kt::PumpMessages();
  EXPECT_EQ(Log.Captures.back(), TCapture::NoText);
  EXPECT_EQ(History.Count(), 1);
  EXPECT_EQ(HeardBy(Other, WM_DRAWCLIPBOARD), 2u);
}

// The history holds only what Windows-1251 can hold: an entry with '?' for the Japanese
// would be inserted later without a question.
TEST_F(ClipboardViewerTest, ACopyWithCharactersTheCodePageLacksIsNotCaptured) {
  JoinAfterAnotherProgram();
  kt::ForeignClipboard("日本 Жук");
  kt::PumpMessages();
  EXPECT_EQ(Log.Captures, std::vector<TCapture>{TCapture::NoText});
  EXPECT_EQ(History.Count(), 0);
  kt::ForeignClipboard("Жук");
  kt::PumpMessages();
  ASSERT_EQ(History.Count(), 1);
  EXPECT_EQ(History.EntryText(0), Cp1251("Жук"));
}

TEST_F(ClipboardViewerTest, CopiesAPasswordManagerMarksSecretAreNotCaptured) {
  JoinAfterAnotherProgram();
  const std::string Password = "correct horse";
  // The hint and the text are offered together, so the text is readable and only the mark keeps it
  // out.
  kt::ForeignClipboardItems({{"x-kde-passwordManagerHint", "secret"}}, &Password);
  kt::PumpMessages();
  EXPECT_EQ(Log.Captures, std::vector<TCapture>{TCapture::Secret});
  EXPECT_EQ(History.Count(), 0);
  const std::string Plain = "not hidden";
  kt::ForeignClipboardItems({{"x-kde-passwordManagerHint", "public"}}, &Plain);
  kt::PumpMessages();
  // A hint with another value does not block the capture.
  EXPECT_EQ(History.Count(), 1);
}

TEST_F(ClipboardViewerTest, TheChainMendsItselfWhenAViewerLeaves) {
  JoinAfterAnotherProgram();
  HWND Third = Window();
  // A viewer further down leaves: told on, the next one stays.
  EXPECT_EQ(Viewer.ChangeChain(Third, nullptr), 0);
  EXPECT_EQ(HeardBy(Other, WM_CHANGECBCHAIN), 1u);
  EXPECT_EQ(Viewer.GetNext(), Other);
  // The next one leaves: the one after it becomes the next.
  ChangeClipboardChain(Other, Third);
  EXPECT_EQ(Viewer.GetNext(), Third);
  // Already out of the chain, so TearDown must not remove it again.
  Other = nullptr;
  Viewer.Leave();
  // Leave handed the chain to the viewer's next window, which is now its head.
  EXPECT_EQ(GetClipboardViewer(), Third);
  ChangeClipboardChain(Third, nullptr);
}

TEST_F(ClipboardViewerTest, ALargeTextCopiedHereIsKeptByTheManagerOrEmptied) {
  JoinAfterAnotherProgram();
  // 606 bytes in Windows-1251, six for the word and its blank, and so above the limit of 500. The
  // manager is expected to receive the same text in UTF-8.
  const std::string Large = Cp1251("Текст ") + std::string(600, 'x');
  Log.Active = true;
  CopyHere(Large);
  kt::PumpMessages();
  ASSERT_EQ(History.Count(), 1);
  EXPECT_TRUE(ShouldAskToKeepClipboard(History, Main));
  EXPECT_EQ(KeepClipboardQuestion(),
            Cp1251("Буфер обмена содержит большой фрагмент текста!\n\rОставить его для работы в других приложениях?"));

  kt::SetClipboardManager(true);
  EXPECT_EQ(KeepClipboard(Main, true), klv::platform::ClipboardHandOver::Saved);
  EXPECT_EQ(kt::ClipboardManagerSaved(), "Текст " + std::string(600, 'x'));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));

  KeepClipboard(Main, false);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  // The last capture still counts as made while active, but the clipboard now gives an empty text,
  // and size 0 is not large.
  EXPECT_FALSE(ShouldAskToKeepClipboard(History, Main));
}

TEST_F(ClipboardViewerTest, OnlyLargeTextsCopiedWhileActiveAreAskedAbout) {
  JoinAfterAnotherProgram();
  Log.Active = false;
  kt::ForeignClipboard(std::string(600, 'y'));  // copied in another program
  kt::PumpMessages();
  EXPECT_FALSE(ShouldAskToKeepClipboard(History, Main));
  Log.Active = true;
  // Exactly at the limit: with the program active, only the size can turn the question down.
  CopyHere(std::string(500, 'z'));  // not more than 500
  kt::PumpMessages();
  EXPECT_FALSE(ShouldAskToKeepClipboard(History, Main));
}

}  // namespace
