// A change of the display mode or of the work area reaches every top-level window.
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/user_test_util.h"

namespace {

using namespace klv::platform::testutil;

// Checks that a new headless screen size brings one WM_DISPLAYCHANGE and one WM_SETTINGCHANGE to a
// visible window and to a hidden popup alike, and that repeating the size brings neither. The
// fixture records the screen size before the test body runs and puts it back in TearDown.
class DisplayChangeTest : public UserTest {
 protected:
  void TearDown() override {
    klv::platform::headless::SetScreenSize(Saved);
    // Handles the notices of the restored size while the fixture is still set up.
    klv::platform::test::PumpMessages();
    UserTest::TearDown();
  }
  SIZE Saved{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
};

TEST_F(DisplayChangeTest, ANewScreenSizeIsADisplayChangeAndANewWorkArea) {
  HWND A = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND B = Top(WS_POPUP);
  klv::platform::test::PumpMessages();
  // Drops what creating the windows produced, so the counts below start at the resize.
  rec.seen.clear();
  klv::platform::headless::SetScreenSize(SIZE{Saved.cx + 200, Saved.cy + 100});
  klv::platform::test::PumpMessages();
  for (HWND H : {A, B}) {
    ASSERT_EQ(rec.Count(WM_DISPLAYCHANGE, H), 1);
    EXPECT_EQ(rec.Count(WM_SETTINGCHANGE, H), 1) << "the work area grew with the screen";
  }
  const Seen D = rec.Of(WM_DISPLAYCHANGE)[0];
  EXPECT_EQ(D.wParam, 32u);
  EXPECT_EQ(LOWORD(D.lParam), Saved.cx + 200);
  EXPECT_EQ(HIWORD(D.lParam), Saved.cy + 100);
  EXPECT_EQ(rec.Of(WM_SETTINGCHANGE)[0].wParam, static_cast<WPARAM>(SPI_SETWORKAREA));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), Saved.cx + 200);
  // The same size again changes nothing.
  rec.seen.clear();
  klv::platform::headless::SetScreenSize(SIZE{Saved.cx + 200, Saved.cy + 100});
  klv::platform::test::PumpMessages();
  EXPECT_EQ(rec.Count(WM_DISPLAYCHANGE), 0);
  EXPECT_EQ(rec.Count(WM_SETTINGCHANGE), 0);
}

}  // namespace
