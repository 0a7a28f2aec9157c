// WM_QUIT inside an inner loop: the loop ends and the quit reaches the loop outside
// exactly once, with its exit code.
#include "platform/ModalLoop.h"

#include <functional>
#include <string>
#include <vector>

#include "platform/user_test_util.h"

namespace {

using namespace klv::platform::testutil;
namespace kt = klv::platform::test;

// The members are public because the case lambdas below call Window through a ModalLoopTest
// reference, which protected access from a derived test class would not allow.
class ModalLoopTest : public UserTest {
 public:
  HWND Window(DWORD style, RECT r = RECT{100, 100, 500, 400}) { return Top(style, r); }
  // The quits waiting in the queue, each with its exit code.
  std::vector<WPARAM> QuitsLeft() {
    // The filter takes quits alone and PM_REMOVE empties them out, so a quit posted twice shows as
    // two codes and a second call starts from nothing.
    std::vector<WPARAM> codes;
    MSG m;
    while (PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) codes.push_back(m.wParam);
    return codes;
  }
};

TEST_F(ModalLoopTest, GetModalMessageGivesMessagesThenStopsAtTheQuit) {
  HWND h = Top();
  kt::PumpMessages();
  PostMessage(h, WM_USER + 1, 0, 0);
  // Posted after WM_USER + 1, so the first call must deliver that message and the second must meet
  // the quit.
  PostQuitMessage(3);
  MSG m;
  ASSERT_TRUE(klv::platform::GetModalMessage(m));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
  EXPECT_FALSE(klv::platform::GetModalMessage(m));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(QuitsLeft(), std::vector<WPARAM>{3});
}

TEST_F(ModalLoopTest, EndsModalLoopPassesOtherMessagesOn) {
  // Built by hand and never queued, so a quit found afterwards can only come from EndsModalLoop.
  MSG other{nullptr, WM_USER, 0, 0, 0, {}};
  EXPECT_FALSE(klv::platform::EndsModalLoop(other));
  EXPECT_TRUE(QuitsLeft().empty());
  MSG quit{nullptr, WM_QUIT, 9, 0, 0, {}};
  EXPECT_TRUE(klv::platform::EndsModalLoop(quit));
  EXPECT_EQ(QuitsLeft(), std::vector<WPARAM>{9});
}

// The platform's own inner loops, each given a quit while it runs.
TEST_F(ModalLoopTest, InnerLoopsEndOnAQuitAndPostItOnceMore) {
  struct Case {
    const char* name;
    std::function<void(ModalLoopTest&)> run;
  };
  // Static, so that the lambdas read it without a capture; the hook procedure must convert to a
  // plain function pointer.
  static WPARAM code;
  const std::vector<Case> cases = {
      {"drag detection",
       [](ModalLoopTest& t) {
         HWND h = t.Window(WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 300});
         kt::PumpMessages();
         PostQuitMessage(static_cast<int>(code));
         EXPECT_FALSE(DragDetect(h, POINT{50, 50}));
         EXPECT_EQ(GetCapture(), nullptr);
       }},
      {"message box",
       [](ModalLoopTest& t) {
         HWND owner = t.Window(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
         kt::PumpMessages();
         // MessageBox blocks until the box closes, so the quit is posted from inside it, when a
         // window of this thread is about to be activated.
         HHOOK hook = SetWindowsHookEx(
             WH_CBT,
             [](int c, WPARAM wp, LPARAM lp) -> LRESULT {
               if (c == HCBT_ACTIVATE) PostQuitMessage(static_cast<int>(code));
               return CallNextHookEx(nullptr, c, wp, lp);
             },
             nullptr, GetCurrentThreadId());
         EXPECT_EQ(MessageBox(owner, "Quit?", "Kelvora", MB_YESNOCANCEL), IDCANCEL);
         UnhookWindowsHookEx(hook);
         EXPECT_TRUE(IsWindowEnabled(owner));
       }},
  };
  code = 40;
  for (const Case& c : cases) {
    // Each case gets its own code, 41 then 42, so a quit left by one cannot pass for the next
    // one's.
    ++code;
    c.run(*this);
    EXPECT_EQ(QuitsLeft(), std::vector<WPARAM>{code}) << c.name;
  }
}

}  // namespace
