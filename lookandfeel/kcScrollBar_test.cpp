// Tests of the look-and-feel scroll bar: parameters, geometry, scroll codes, auto-repeat
// driven by the test clock, thumb dragging with the snap-back zone, and painting.
#include "lookandfeel/kcScrollBar.h"

#include <gtest/gtest.h>

#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "lookandfeel/LookAndFeelTestUtil.h"
#include "platform/win32_kernel.h"

using namespace klv::classlib::testutil;

namespace {
// Exercises a scroll bar on a shown form, partly by direct calls and partly by simulated mouse
// input followed by a message pump. The bar's two events feed the fixture: one handler logs each
// scroll code and may overwrite the position, the other counts change notices. Expected geometry
// is worked out from the system metrics, so the numbers hold for different arrow sizes. Tests that
// count notices or read whole code lists clear them just before the step they measure.
class ScrollBarTest : public ControlTest {
 protected:
  void SetUp() override {
    Form = PlainForm(400, 400, 10, 10);
    Bar = new TkcScrollBar(Form.get());
    Bar->SetParent(Form.get());
    Bar->OnScroll = TScrollEvent(this, &ScrollBarTest::Scrolled);
    Bar->OnChange = TNotifyEvent(this, &ScrollBarTest::Changed);
    Form->Show();
    Pump();
  }
  // Starts the bar at Min and clears the logs only after the pump, so notices raised by the setup
  // itself are not counted. A Height of 100 plus two arrow lengths leaves a track of exactly 100
  // pixels, which lets pixels be read as percentages.
  void Vertical(int Height, int Min, int Max, int Page) {
    Bar->SetKind(sbVertical);
    Bar->SetBounds(20, 20, 17, Height);
    Bar->SetScrollParams(Min, Max, Min, Page);
    Pump();
    Codes.clear();
    Changes = 0;
  }
  void Scrolled(TObject*, TScrollCode Code, int32_t& Pos) {
    Codes.push_back(Code);
    // Pos is a reference, so writing it replaces the position the bar is about to take. The test
    // is >= 0 so that 0 can be forced too; -1 leaves the position alone.
    if (ForcePos >= 0) Pos = ForcePos;
  }
  void Changed(TObject*) { ++Changes; }
  TPoint Screen(int X, int Y) { return Bar->ClientToScreen(TPoint{X, Y}); }

  TOwned<TForm> Form;
  TkcScrollBar* Bar = nullptr;
  std::vector<TScrollCode> Codes;
  int Changes = 0;
  int ForcePos = -1;
};
}  // namespace

TEST_F(ScrollBarTest, DefaultsAndOutOfRangeParameters) {
  EXPECT_EQ(Bar->GetWidth(), 121);
  EXPECT_EQ(Bar->GetHeight(), GetSystemMetrics(SM_CYHSCROLL));
  EXPECT_EQ(Bar->GetMax(), 100);
  // The maximum would fall below the minimum of 0; the next call fails on a page of 20 against a
  // maximum of 10. The maximum still being 100 afterwards shows that a refused call stores
  // nothing.
  EXPECT_THROW(Bar->SetMax(-1), EInvalidOperation);
  EXPECT_THROW(Bar->SetScrollParams(0, 10, 0, 20), EInvalidOperation);
  EXPECT_EQ(Bar->GetMax(), 100);
  try {
    Bar->SetMin(200);
  } catch (const EInvalidOperation& E) {
    EXPECT_EQ(E.Message(), "Scrollbar property out of range");
  }
}

TEST_F(ScrollBarTest, PositionIsClampedAndUnchangedSendsNoChange) {
  Bar->SetPosition(500);
  EXPECT_EQ(Bar->GetPosition(), 100);
  EXPECT_EQ(Changes, 1);
  Bar->SetPosition(100);
  EXPECT_EQ(Changes, 1);
}

TEST_F(ScrollBarTest, ThumbOfAPageAndMinimumLength) {
  const int A = GetSystemMetrics(SM_CXVSCROLL);
  Vertical(100 + 2 * A, 0, 99, 10);
  // The range 0 to 99 holds 100 positions, so a page of 10 takes 10 of the 100 track pixels.
  EXPECT_EQ(RectHeight(Bar->GetThumbRect()), 10);
  Bar->SetScrollParams(0, 999, 0, 10);
  // The proportional length would be 10 * 100 / 1000 = 1 pixel.
  EXPECT_EQ(RectHeight(Bar->GetThumbRect()), 8);  // at least the minimum length
  Bar->SetScrollParams(0, 999, 999, 10);
  // The travel must be reckoned with the enlarged thumb, or its end would overshoot the arrow at
  // the maximum.
  EXPECT_EQ(Bar->GetThumbRect().bottom, Bar->GetSecondArrowRect().top);
}

TEST_F(ScrollBarTest, RangeAboveZeroAndPageCoveringItDoNotDivideByZero) {
  const int A = GetSystemMetrics(SM_CXVSCROLL);
  Vertical(100 + 2 * A, 50, 100, 60);  // the page is larger than the range
  Bar->SetPosition(80);
  EXPECT_EQ(Bar->GetThumbRect().top, A);
  EXPECT_GE(Bar->PositionFromThumb(), 50);
  // Minimum and maximum coincide, so there is no distance to divide by and the thumb rests at the
  // start of the track.
  Bar->SetScrollParams(50, 50, 50, 0);
  EXPECT_EQ(Bar->GetThumbRect().top, A);
  Bar->SetScrollParams(50, 150, 100, 0);
  const int T = GetSystemMetrics(SM_CYVTHUMB);
  // With no page the thumb has the system length T and travels 100 - T pixels. Position 100 is 50
  // of 100 steps above the minimum; for T = 17 that is 41.5 pixels, which MulDiv rounds to 42.
  EXPECT_EQ(Bar->GetThumbRect().top, A + MulDiv(100 - T, 50, 100));
}

TEST_F(ScrollBarTest, ShortBarGetsHalfArrowsAndNoThumb) {
  Bar->SetBounds(0, 0, 20, 17);
  EXPECT_EQ(RectWidth(Bar->GetFirstArrowRect()), 10);
  EXPECT_EQ(RectWidth(Bar->GetSecondArrowRect()), 10);
  EXPECT_EQ(RectWidth(Bar->GetThumbRect()), 0);
  // The rectangles exclude their right edge, so x = 10 is already the first pixel of the second
  // arrow.
  EXPECT_EQ(Bar->PartAtPoint(TPoint{10, 5}), pspLineDown);
}

TEST_F(ScrollBarTest, ScrollCodesAndHandlerResult) {
  Bar->SetSmallChange(3);
  Bar->SetLargeChange(20);
  Bar->ApplyScrollCode(scLineDown);
  EXPECT_EQ(Bar->GetPosition(), 3);
  Bar->ApplyScrollCode(scPageDown);
  EXPECT_EQ(Bar->GetPosition(), 23);
  Bar->ApplyScrollCode(scBottom);
  EXPECT_EQ(Bar->GetPosition(), 100);
  ForcePos = 1000;  // clamped again
  // The step itself would go to the minimum, but the handler's 1000 wins and is then cut to the
  // maximum of 100.
  Bar->ApplyScrollCode(scTop);
  EXPECT_EQ(Bar->GetPosition(), 100);
  ForcePos = 40;
  const int Before = Changes;
  Bar->ApplyScrollCode(scTrack);
  EXPECT_EQ(Bar->GetPosition(), 40);
  EXPECT_EQ(Changes, Before);  // tracking stores without a change notice
  // The notification message carries the scroll code in its first parameter and must reach the
  // same handler as a direct call.
  SendMessage(Bar->GetHandle(), CN_HSCROLL, scPageUp, 0);
  EXPECT_EQ(Codes.back(), scPageUp);
}

TEST_F(ScrollBarTest, HoldingAnArrowRepeatsAfter400ThenEvery60) {
  const int A = GetSystemMetrics(SM_CXVSCROLL);
  Vertical(200, 0, 100, 0);
  const TPoint P = Screen(8, 200 - A / 2);
  pt::MouseMove(P.x, P.y);
  pt::MouseDown(P.x, P.y);
  pt::PumpMessages();
  // One step at once, then the repeat timer at 400 ms; its ticks are driven here by hand.
  EXPECT_EQ(Bar->GetPosition(), 1);
  EXPECT_EQ(Bar->GetPressedPart(), pspLineDown);
  EXPECT_TRUE(Bar->RepeatTimerRunning());
  EXPECT_EQ(Bar->RepeatInterval(), 400u);
  // The first tick moves 1 to 2 and shortens the interval; the three ticks after it use the short
  // interval and reach 5.
  Bar->RepeatTimerTick();
  EXPECT_EQ(Bar->GetPosition(), 2);
  EXPECT_EQ(Bar->RepeatInterval(), 60u);
  for (int I = 0; I < 3; ++I) Bar->RepeatTimerTick();
  EXPECT_EQ(Bar->GetPosition(), 5);
  // Off the arrow the timer stops; back on, it runs again.
  const TPoint Off = Screen(8, 100);
  // The button stays down while the pointer lies over the track, so the press is only suspended.
  pt::MouseMove(Off.x, Off.y);
  pt::PumpMessages();
  EXPECT_FALSE(Bar->RepeatTimerRunning());
  pt::MouseMove(P.x, P.y);
  pt::PumpMessages();
  EXPECT_TRUE(Bar->RepeatTimerRunning());
  // The window timer drives the same ticks.
  pt::AdvanceClock(1000);
  // The number of ticks within that second is left open; the position only has to pass 5.
  pt::PumpMessages();
  EXPECT_GT(Bar->GetPosition(), 5);
  pt::MouseUp(P.x, P.y);
  pt::PumpMessages();
  EXPECT_EQ(Bar->GetPressedPart(), pspNone);
  EXPECT_FALSE(Bar->RepeatTimerRunning());
  EXPECT_EQ(Codes.back(), scEndScroll);
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksAndSnapsBackOutsideTheZone) {
  const int A = GetSystemMetrics(SM_CXVSCROLL);
  Vertical(100 + 2 * A, 0, 99, 10);
  Bar->SetPosition(0);
  Changes = 0;
  // The press lands 5 pixels into the thumb. That offset is kept during the drag, so a pointer at
  // A + 50 puts the thumb's top at A + 45. A 10-pixel thumb leaves 90 pixels of travel for 90
  // positions, hence position 45.
  const TPoint Down = Screen(8, A + 5);
  pt::MouseMove(Down.x, Down.y);
  pt::MouseDown(Down.x, Down.y);
  pt::PumpMessages();
  EXPECT_EQ(Bar->GetPressedPart(), pspThumb);
  const TPoint Drag = Screen(8, A + 50);
  pt::MouseMove(Drag.x, Drag.y);
  pt::PumpMessages();
  EXPECT_EQ(Bar->GetThumbRect().top, A + 45);
  EXPECT_EQ(Bar->GetPosition(), MulDiv(90, 45, 90));
  EXPECT_EQ(Changes, 0);
  EXPECT_EQ(Codes.back(), scTrack);
  // 140 pixels to the side: outside the tracking zone, the position comes back.
  const TPoint Away = Screen(17 + 140, A + 50);  // 140 pixels beyond the bar: outside the zone
  pt::MouseMove(Away.x, Away.y);
  pt::PumpMessages();
  EXPECT_EQ(Bar->GetPosition(), 0);
  EXPECT_EQ(Bar->GetThumbRect().top, A);
  // Snapping back does not end the drag: returning to the zone gives the same position as before.
  pt::MouseMove(Drag.x, Drag.y);
  pt::PumpMessages();
  EXPECT_EQ(Bar->GetPosition(), 45);
  Codes.clear();
  pt::MouseUp(Drag.x, Drag.y);
  pt::PumpMessages();
  // Releasing reports the final position first and the end of scrolling second; handlers may rely
  // on that order.
  ASSERT_EQ(Codes.size(), 2u);
  EXPECT_EQ(Codes[0], scPosition);
  EXPECT_EQ(Codes[1], scEndScroll);
}

TEST_F(ScrollBarTest, UnlimitedTrackingKeepsFollowingFarAway) {
  const int A = GetSystemMetrics(SM_CXVSCROLL);
  Vertical(100 + 2 * A, 0, 99, 10);
  Bar->SetUnlimitedTracking(true);
  const TPoint Down = Screen(8, A + 5);
  pt::MouseMove(Down.x, Down.y);
  pt::MouseDown(Down.x, Down.y);
  const TPoint Away = Screen(8 + 300, A + 50);
  pt::MouseMove(Away.x, Away.y);
  pt::PumpMessages();
  // The pointer is 300 pixels to the side, yet only its 45 pixels along the bar count.
  EXPECT_EQ(Bar->GetPosition(), 45);
  pt::MouseUp(Away.x, Away.y);
  pt::PumpMessages();
}

TEST_F(ScrollBarTest, PaintsThroughThePainterOfItsLookAndFeel) {
  const int A = GetSystemMetrics(SM_CXVSCROLL);
  Vertical(100 + 2 * A, 0, 99, 10);
  Bar->GetLookAndFeel()->SetKind(lfStandard);
  Bar->Repaint();
  pt::PumpMessages();
  const TPoint Org = Bar->ClientToScreen(TPoint{0, 0});
  const TPoint FormOrg = Form->ClientToScreen(TPoint{0, 0});
  auto Px = [&](int X, int Y) {
    // The pixel is read from the form's client area, so the bar's offset inside the form is added.
    const uint32_t P = pt::ClientPixel(Form->GetHandle(), Org.x - FormOrg.x + X, Org.y - FormOrg.y + Y);
    // Swaps the red and blue bytes to get a TColor: 0x00112233 becomes 0x00332211.
    return static_cast<TColor>(((P & 0xFF) << 16) | (P & 0xFF00) | ((P >> 16) & 0xFF));
  };
  // A track below the thumb shows the checker; the thumb's face is button face.
  const TRect T = Bar->GetThumbRect();
  EXPECT_EQ(Px(8, (T.top + T.bottom) / 2), klv::lookandfeel::testutil::Rgb(clBtnFace));
  // Two neighbouring pixels well below the 10-pixel thumb must differ, which a plain fill would
  // fail.
  const TColor C1 = Px(6, 80), C2 = Px(7, 80);
  EXPECT_NE(C1, C2);
  Bar->SetEnabled(false);
  Bar->Repaint();
  pt::PumpMessages();
  EXPECT_EQ(Bar->PartState(pspLineUp), pbsDisabled);
  EXPECT_EQ(RectHeight(Bar->GetThumbRect()), 0);
}

TEST_F(ScrollBarTest, ThemedMinimumThumbComesFromTheGripper) {
  klv::lookandfeel::testutil::ThemedScope T;
  T->PartSizes[{9, 1}] = SIZE{8, 10};           // the vertical gripper
  auto* Themed = new TkcScrollBar(Form.get());  // made after the theme, so it hears its changes
  Themed->SetParent(Form.get());
  Themed->SetKind(sbVertical);
  Themed->GetLookAndFeel()->SetNativeStyle(true);
  EXPECT_EQ(Themed->GetMinThumbLength(), 14);  // its true height plus 4
  T->PartSizes[{9, 1}] = SIZE{8, 2};
  SendMessage(klv::lookandfeel::ThemeChangedReceiverWindow(), WM_THEMECHANGED, 0, 0);
  // The new gripper gives 2 + 4 = 6, which is raised to the floor.
  EXPECT_EQ(Themed->GetMinThumbLength(), 8);  // never below 8
  // Freed here so that the bar is gone before the theme scope ends.
  TObject::Free(Themed);
}
