// SIGTERM, SIGHUP and a lost display reach the watched window as WM_ENDSESSION.
#include <signal.h>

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

}  // namespace
