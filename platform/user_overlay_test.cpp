// The screen overlay through the desktop's device context, and owned windows following
// their owner's minimize and restore.
#include "platform/ScreenOverlay.h"
#include "platform/Surface.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/user_test_util.h"

namespace {

using namespace klv::platform::testutil;
namespace kt = klv::platform::test;
using klv::platform::GetScreenOverlay;
using klv::platform::Region;

// Frame draws with the brush made in SetUp, and the tests read the outcome from the overlay, which
// is kept outside the fixture. That is why it is reset both before and after a test: a frame left
// over would be toggled by the next one instead of starting from nothing.
class OverlayTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    klv::platform::ResetScreenOverlay();
    // The 8x8 checker the docking selection brush is made of.
    static const WORD bits[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    // Rows of a one-bit bitmap are aligned to a WORD, so the array holds one WORD for each of the
    // 8 rows.
    HBITMAP bm = CreateBitmap(8, 8, 1, 1, bits);
    brush = CreatePatternBrush(bm);
    // The pattern brush does not depend on the bitmap once created, so the bitmap can go at once.
    DeleteObject(bm);
  }
  void TearDown() override {
    DeleteObject(brush);
    klv::platform::ResetScreenOverlay();
    UserTest::TearDown();
  }
  // The four bars of a selection frame F wide, no pixel inverted twice.
  void Frame(RECT r, int f, HRGN clip = nullptr) {
    // DCX_LOCKWINDOWUPDATE asks for a context that draws even under LockWindowUpdate, as drag
    // loops do.
    HDC dc = GetDCEx(GetDesktopWindow(), nullptr, DCX_CACHE | DCX_LOCKWINDOWUPDATE);
    ASSERT_NE(dc, nullptr);
    if (clip) SelectClipRgn(dc, clip);
    HGDIOBJ old = SelectObject(dc, brush);
    int w = r.right - r.left, h = r.bottom - r.top;
    // Each bar owns one corner. For {100, 50, 300, 150} and f = 4 the top bar spans x 104 to 300,
    // the right one y 54 to 150, the bottom one x 100 to 296 and the left one y 50 to 146. A
    // corner drawn by two bars would be inverted twice and vanish.
    PatBlt(dc, r.left + f, r.top, w - f, f, PATINVERT);
    PatBlt(dc, r.right - f, r.top + f, f, h - f, PATINVERT);
    PatBlt(dc, r.left, r.bottom - f, w - f, f, PATINVERT);
    PatBlt(dc, r.left, r.top, f, h - f, PATINVERT);
    // Takes the fixture's brush out of the context, so that TearDown does not delete a selected
    // one.
    SelectObject(dc, old);
    ReleaseDC(GetDesktopWindow(), dc);
  }
  HBRUSH brush = nullptr;
};

TEST_F(OverlayTest, InvertingFrameOnTheDesktopShowsItAndDrawingAgainErases) {
  RECT r{100, 50, 300, 150};
  Frame(r, 4);
  // The frame is the outer rectangle less the inner one, which lies 4 pixels further in on every
  // side.
  Region expect = Region(r).Subtract(Region(RECT{104, 54, 296, 146}));
  EXPECT_EQ(GetScreenOverlay().region, expect);
  // Rows alternate 0x55 / 0xAA: the brush's set pixels, one bit per pixel.
  EXPECT_EQ(GetScreenOverlay().pattern[0], 0x55);
  EXPECT_EQ(GetScreenOverlay().pattern[1], 0xAA);
  int shows = 0;
  EXPECT_EQ(klv::platform::headless::ShownScreenOverlay(&shows), expect) << "shown when the DC is released";
  EXPECT_EQ(shows, 1) << "once for the whole frame";
  // The same inversion a second time cancels the first.
  Frame(r, 4);
  EXPECT_TRUE(GetScreenOverlay().region.IsEmpty());
  EXPECT_TRUE(klv::platform::headless::ShownScreenOverlay().IsEmpty());
}

TEST_F(OverlayTest, OverlappingFramesToggleTheirCommonPixels) {
  Frame(RECT{0, 0, 100, 100}, 4);
  Frame(RECT{50, 0, 150, 100}, 4);
  Region a = Region(RECT{0, 0, 100, 100}).Subtract(Region(RECT{4, 4, 96, 96}));
  Region b = Region(RECT{50, 0, 150, 100}).Subtract(Region(RECT{54, 4, 146, 96}));
  // Where the two frames cross, the pixels were inverted twice and are off again, which is just
  // what Xor leaves out.
  EXPECT_EQ(GetScreenOverlay().region, a.Xor(b));
  // Drawing the first frame again takes it out of the sum: a xor b xor a is b, crossings included.
  Frame(RECT{0, 0, 100, 100}, 4);
  EXPECT_EQ(GetScreenOverlay().region, b);
}

TEST_F(OverlayTest, ClipRegionLimitsTheInversion) {
  HRGN clip = CreateRectRgn(0, 0, 200, 100);
  Frame(RECT{100, 50, 300, 150}, 4, clip);
  DeleteObject(clip);
  Region frame = Region(RECT{100, 50, 300, 150}).Subtract(Region(RECT{104, 54, 296, 146}));
  // The clip ends at x = 200 and y = 100, so only the upper left part of the frame toggles.
  EXPECT_EQ(GetScreenOverlay().region, frame.Intersect(Region(RECT{0, 0, 200, 100})));
}

TEST_F(OverlayTest, OtherDrawingOnTheDesktopChangesNothing) {
  HDC dc = GetDC(nullptr);
  SelectObject(dc, brush);
  // The call still reports success, though the overlay takes nothing from a copy.
  EXPECT_TRUE(PatBlt(dc, 10, 10, 50, 50, PATCOPY));
  RECT r{10, 10, 60, 60};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // A solid black brush inverts nothing.
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  PatBlt(dc, 10, 10, 50, 50, PATINVERT);
  EXPECT_TRUE(GetScreenOverlay().region.IsEmpty());
  // DSTINVERT inverts every pixel.
  PatBlt(dc, 10, 10, 5, 5, DSTINVERT);
  // Exactly the 5 by 5 block, which also shows that the calls before it left nothing.
  EXPECT_EQ(GetScreenOverlay().region, Region(RECT{10, 10, 15, 15}));
  ReleaseDC(nullptr, dc);
}

TEST_F(OverlayTest, MinimizingAnOwnerHidesItsOwnedWindowsAndRestoringShowsThem) {
  HWND owner = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND tool = CreateWindowEx(WS_EX_TOOLWINDOW, "KlvTestWnd", "Tool", WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10, 100,
                             80, owner, nullptr, nullptr, nullptr);
  // Created without WS_VISIBLE: restoring the owner must tell windows hidden by the minimize from
  // those hidden already.
  HWND hiddenBefore = CreateWindowEx(WS_EX_TOOLWINDOW, "KlvTestWnd", "Hidden", WS_POPUP, 10, 10, 100, 80, owner,
                                     nullptr, nullptr, nullptr);
  // A second top-level window without an owner, to show that minimizing does not reach beyond the
  // owned ones.
  HWND other = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  kt::PumpMessages();
  ShowWindow(owner, SW_MINIMIZE);
  kt::PumpMessages();
  EXPECT_FALSE(IsWindowVisible(tool));
  EXPECT_TRUE(IsWindowVisible(other)) << "not owned";
  ShowWindow(owner, SW_RESTORE);
  kt::PumpMessages();
  EXPECT_TRUE(IsWindowVisible(tool));
  EXPECT_FALSE(IsWindowVisible(hiddenBefore)) << "a window hidden before stays hidden";
}

}  // namespace
