// SIGTERM, SIGHUP and a lost display reach the watched window as WM_ENDSESSION.
#include <signal.h>

#include <thread>

#include "platform/SessionEnd.h"
#include "platform/TestSupport.h"
#include "platform/backend/Backend.h"
#include "platform/user_test_util.h"

using namespace klv::platform;
using namespace klv::platform::testutil;

namespace {

class SessionEndTest : public UserTest {
 protected:
  void TearDown() override {
    WatchSessionEnd(nullptr);
    UserTest::TearDown();
  }
  // Pumps until the window got WM_ENDSESSION.
  bool WaitForEnd() {
    return klv::testing::WaitUntil([&] {
      MSG M;
      while (PeekMessage(&M, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&M);
      return rec.Count(WM_ENDSESSION) > 0;
    });
  }
};

TEST_F(SessionEndTest, TermAndHangUpSignalsArePostedToTheWatchedWindow) {
  for (int Sig : {SIGTERM, SIGHUP}) {
    rec.seen.clear();
    HWND W = Top();
    WatchSessionEnd(W);
    rec.handlers[WM_ENDSESSION] = [&](HWND, UINT, WPARAM, LPARAM) {
      WatchSessionEnd(nullptr);  // the program ends here; the test re-arms for the next signal
      return 0;
    };
    ASSERT_EQ(raise(Sig), 0);
    ASSERT_TRUE(WaitForEnd()) << Sig;
    const auto Ends = rec.Of(WM_ENDSESSION);
    ASSERT_EQ(Ends.size(), 1u);
    EXPECT_EQ(Ends[0].hwnd, W);
    EXPECT_EQ(Ends[0].wParam, WPARAM(TRUE));
    EXPECT_EQ(Ends[0].lParam, LPARAM(Sig));
    // The default action is back: a second signal would end a hung program. Catch it here.
    struct sigaction Old {};
    sigaction(Sig, nullptr, &Old);
    EXPECT_EQ(Old.sa_handler, SIG_DFL) << Sig;
    struct sigaction Act {};
    Act.sa_handler = SIG_IGN;
    sigaction(Sig, &Act, nullptr);
    DestroyWindow(W);
  }
}

TEST_F(SessionEndTest, ALostDisplayIsAnnouncedAtOnceOnTheDisplayThread) {
  HWND W = Top();
  WatchSessionEnd(W);
  bool Inside = false;
  rec.handlers[WM_ENDSESSION] = [&](HWND, UINT, WPARAM, LPARAM) {
    Inside = true;
    return 0;
  };
  input::DisplayLost();
  EXPECT_TRUE(Inside) << "sent, not posted: the process ends right after";
  ASSERT_EQ(rec.Of(WM_ENDSESSION).size(), 1u);
  EXPECT_EQ(rec.Of(WM_ENDSESSION)[0].lParam, kSessionEndDisplayLost);
}

// A window thread busy in a long task gets the end at the task's next ServeSessionEnd,
// inside the task, once: the posted message that follows is dropped, and a call on
// another thread hands nothing over.
TEST_F(SessionEndTest, ALongTaskTakesTheEndWhereItServesItAndOnlyOnce) {
  HWND W = Top();
  WatchSessionEnd(W);
  bool InTask = false, HandledInTask = false;
  rec.handlers[WM_ENDSESSION] = [&](HWND, UINT, WPARAM, LPARAM) {
    HandledInTask = InTask;
    WatchSessionEnd(nullptr);  // calls the last resort off: the program would end here
    return 0;
  };
  ASSERT_FALSE(SessionEndPending());
  ASSERT_EQ(raise(SIGTERM), 0);
  ASSERT_TRUE(klv::testing::WaitUntil([] { return SessionEndPending(); }));
  std::thread([] { ServeSessionEnd(); }).join();
  EXPECT_EQ(rec.Count(WM_ENDSESSION), 0) << "handed over on a thread that does not own the window";
  // The task: many steps, none of them taking a message off the queue.
  InTask = true;
  for (int Step = 0; Step < 1000 && rec.Count(WM_ENDSESSION) == 0; ++Step) ServeSessionEnd();
  InTask = false;
  ASSERT_EQ(rec.Count(WM_ENDSESSION), 1);
  EXPECT_TRUE(HandledInTask);
  EXPECT_EQ(rec.Of(WM_ENDSESSION)[0].lParam, LPARAM(SIGTERM));
  EXPECT_FALSE(SessionEndPending());
  MSG M;
  while (PeekMessage(&M, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&M);
  EXPECT_EQ(rec.Count(WM_ENDSESSION), 1) << "the posted message came a second time";
  struct sigaction Act {};
  Act.sa_handler = SIG_IGN;
  sigaction(SIGTERM, &Act, nullptr);
}

// A window thread that serves nothing: the watcher ends the process by the deadline, the
// way the signal asks, rather than leave it to a SIGKILL.
using SessionEndDeathTest = SessionEndTest;
TEST_F(SessionEndDeathTest, AWindowThreadThatNeverServesTheEndIsEndedByTheDeadline) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the watcher thread is its own
  EXPECT_EXIT(
      {
        HWND W = Top();
        SetSessionEndDeadline(std::chrono::milliseconds(200));
        WatchSessionEnd(W);
        raise(SIGTERM);
        std::this_thread::sleep_for(std::chrono::seconds(60));  // stuck: no loop, no ServeSessionEnd
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "did not take the end of the session in time");
}

}  // namespace
