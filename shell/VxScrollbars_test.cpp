// The owner-drawn scroll bar: its range, its geometry (positions counted from Min, no
// division by zero on a short track), what it reports to its owner window, the press,
// delay and repeat timers, hot tracking, and its pixels in the classic, flat and themed
// looks (headless backend, a fake theme whose fills encode part and state).
#include "shell/VxScrollbars.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "platform/uxtheme_fake.h"
#include "shell/ShellTestUtil.h"
#include "treeview/ThemeSrv.h"

using klv::classlib::testutil::ControlTest;
using klv::classlib::testutil::PlainForm;
using klv::classlib::testutil::Pump;
using klv::classlib::testutil::RectText;
using klv::classlib::testutil::TOwned;
namespace pt = klv::platform::test;

namespace {

using TReportLog = klv::shelltest::TScrollReportLog;

// Fixture with a real form holding the bar under test and a window that logs scroll reports. Input
// goes in through fake mouse calls and a frozen clock, so a timer runs out when a test advances
// the clock and pumps the messages, not by real time.
class ScrollbarTest : public ControlTest {
 protected:
  TOwned<TForm> Form = PlainForm(200, 300);
  // Bar and Owner are plain pointers to controls created with the form as their owner. They are
  // not deleted here, and must not be used once TearDown has reset Form.
  TOwnerDrawScrollbar* Bar = nullptr;
  TReportLog* Owner = nullptr;

  void SetUp() override {
    // Frozen before the bar exists, so that no timer it starts can run on real time.
    pt::FreezeClock(true);
    Bar = new TOwnerDrawScrollbar(Form.get());
    Bar->SetParent(Form.get());
    // The width of 40 is not kept: the bar takes the system scroll bar width, as
    // TheBarKeepsTheSystemWidthAndItsParts checks. The height of 200 is the one the geometry
    // numbers below rest on.
    Bar->SetBounds(10, 10, 40, 200);
    Owner = new TReportLog(Form.get());
    Owner->SetParent(Form.get());
    Owner->SetBounds(100, 10, 50, 50);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    // Takes the mouse off the bar and the log window while the form still exists and can handle
    // the move. The clock runs again after the form is gone.
    pt::MouseMove(190, 290);
    Pump();
    Form.reset();
    pt::FreezeClock(false);
    ControlTest::TearDown();
  }
  // The order matters because each setter fits its value to those already set. The end goes in
  // before Min, and the position goes last, when the highest position is known. With 0, 100, 10,
  // 95 the position is cut to 100 - 10 = 90.
  void Range(int32_t Min, int32_t Max, int32_t Page, int32_t Pos) {
    Bar->SetMax(Max);
    Bar->SetMin(Min);
    Bar->SetPageSize(Page);
    Bar->SetPosition(Pos);
  }
  // The part rectangles are in the bar's client coordinates while the fake mouse takes screen
  // ones, so the middle is converted here.
  TPoint Centre(const TRect& R) { return Bar->ClientToScreen(TPoint{(R.left + R.right) / 2, (R.top + R.bottom) / 2}); }
  // A press, never taken for the second click of a double click.
  void Down(TPoint P) {
    // The clock moves before the press, not after it, so a test that times the delay or the repeat
    // can count from the press itself.
    pt::AdvanceClock(GetDoubleClickTime() + 1);
    Pump();
    pt::MouseMove(P.x, P.y);
    pt::MouseDown(P.x, P.y);
    Pump();
  }
  void Up(TPoint P) {
    pt::MouseUp(P.x, P.y);
    Pump();
  }
  // Moving the clock makes timers due; Pump then lets their messages reach the bar. Both are
  // needed before the result is read.
  void Wait(int Ms) {
    pt::AdvanceClock(Ms);
    Pump();
  }
  uint32_t Pixel(int X, int Y) { return pt::ClientPixel(Bar->GetHandle(), X, Y); }
  // A COLORREF has red in its low byte, while the pixels read back have it in the high one:
  // 0x000000FF becomes 0xFF0000.
  static uint32_t Rgb(COLORREF C) { return (GetRValue(C) << 16) | (GetGValue(C) << 8) | GetBValue(C); }
};

TEST_F(ScrollbarTest, TheRangeStaysConsistent) {
  struct TCase {
    const char* Name;
    int32_t Min, Max, Page, Pos;
    // WantHighest is the end less the page, with the values as corrected. In the last row Min 10
    // is not below the end 5, so it becomes 4; the highest position is 5 - 1 = 4 and the position
    // 10 is cut to 4.
    int32_t WantMin, WantHighest, WantPage, WantPos;
  } Cases[] = {
      {"a page of 10 in 0..100", 0, 100, 10, 50, 0, 90, 10, 50},
      {"a position past the highest is held there", 0, 100, 10, 95, 0, 90, 10, 90},
      {"a position below Min is held at Min", 0, 100, 10, -5, 0, 90, 10, 0},
      {"a range not starting at 0", 50, 150, 10, 20, 50, 140, 10, 50},
      {"a page larger than the range is cut to it", 0, 100, 500, 30, 0, 0, 100, 0},
      {"a page of 0 becomes 1", 0, 100, 0, 100, 0, 99, 1, 99},
      {"a Min at or past the end lies one before it", 10, 5, 1, 10, 4, 4, 1, 4},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Starts every row from the same wide range. With Min at -1000 the end that Range sets first
    // lies above it, so a Min left by the row before cannot push that end up.
    Bar->SetMin(-1000);
    Bar->SetMax(1000);
    Bar->SetPageSize(1);
    Bar->SetPosition(0);
    Range(C.Min, C.Max, C.Page, C.Pos);
    EXPECT_EQ(Bar->GetMin(), C.WantMin);
    EXPECT_EQ(Bar->GetMax(), C.WantHighest) << "reading Max gives the highest position";
    EXPECT_EQ(Bar->GetPageSize(), C.WantPage);
    EXPECT_EQ(Bar->GetPosition(), C.WantPos);
  }
  // An end at or below Min lies one past it.
  Range(10, 100, 1, 10);
  Bar->SetMax(5);
  // RangeEnd gives the end itself, 10 + 1 = 11, whereas GetMax takes the page of 1 off it and
  // gives 10.
  EXPECT_EQ(Bar->RangeEnd(), 11);
  EXPECT_EQ(Bar->GetMax(), 10);
  // A page left larger than the range by a later, smaller end keeps one position, never
  // a highest position below Min.
  Range(0, 100, 50, 0);
  // The page stays at 50, so the end less the page would be 20 - 50 = -30. The highest position is
  // held at Min instead, and the 7 set next falls back to 0.
  Bar->SetMax(20);
  EXPECT_EQ(Bar->GetMax(), 0);
  Bar->SetPosition(7);
  EXPECT_EQ(Bar->GetPosition(), 0);
}

TEST_F(ScrollbarTest, TheBarKeepsTheSystemWidthAndItsParts) {
  EXPECT_EQ(Bar->GetWidth(), GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(Bar->GetHeight(), 200);
  const int32_t B = GetSystemMetrics(SM_CYVSCROLL);
  Range(0, 100, 10, 0);
  EXPECT_EQ(Bar->ButtonHeight(), B);
  // With buttons of 16 the track is 200 - 32 = 168 pixels, the length used in the thumb sums.
  EXPECT_EQ(Bar->TrackLength(), 200 - 2 * B);
  // 168 x 0.1 = 16.8.
  EXPECT_EQ(Bar->ThumbLength(), 17);
  EXPECT_EQ(Bar->ThumbRect().top, B) << "at Min the thumb touches the up button";
  Bar->SetPosition(90);
  EXPECT_EQ(Bar->ThumbRect().bottom, 200 - B) << "at the highest position it touches the down button";
  // A page of 1 in 100 would give a thumb of 168 x 0.01 = 1.68 pixels, so the lower limit decides
  // the length here.
  Bar->SetPageSize(1);
  EXPECT_EQ(Bar->ThumbLength(), GetSystemMetrics(SM_CYVTHUMB) / 2) << "never thinner than half a system thumb";
  // Too short for its two buttons: each button half the height, no track, no thumb.
  Bar->SetHeight(30);
  // Two system buttons of 16 need 32 pixels and the bar has 30, so they share it at 15 each and
  // nothing is left between them.
  EXPECT_EQ(Bar->ButtonHeight(), 15);
  EXPECT_EQ(Bar->TrackLength(), 0);
  EXPECT_EQ(Bar->ThumbLength(), 0);
}

// The thumb of a range starting at 50 stands where that of the same range starting at 0
// does, and a thumb dragged to its own centre gives its position back.
TEST_F(ScrollbarTest, PositionsCountFromMin) {
  struct TCase {
    const char* Name;
    int32_t Min;
  } Cases[] = {{"from 0", 0}, {"from 50", 50}, {"from -30", -30}};
  std::vector<TRect> Thumbs;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Min goes far down first, so that the end of the next range, 70 in the row from -30, is above
    // the Min still set when Range sets it.
    Bar->SetMin(-1000);
    Range(C.Min, C.Min + 100, 10, C.Min + 45);
    Thumbs.push_back(Bar->ThumbRect());
    // Y 0 lies in the up button and Y 199 in the down button. Points outside the track give the
    // nearest end of the range, not a value beyond it.
    EXPECT_EQ(Bar->PositionFromY(0), C.Min) << "above the track";
    EXPECT_EQ(Bar->PositionFromY(199), C.Min + 90) << "below the track";
    for (int32_t P = C.Min; P <= C.Min + 90; ++P) {
      Bar->SetPosition(P);
      const TRect T = Bar->ThumbRect();
      // The 17 pixel thumb has 168 - 17 = 151 pixels to move in for 90 steps, about 1.7 pixels a
      // step. Rounding the thumb's place and its centre to whole pixels can therefore cost one
      // position.
      EXPECT_NEAR(Bar->PositionFromY((T.top + T.bottom) / 2), P, 1) << P;
    }
  }
  // The three rows stand 45 above their own Min, so their thumbs must have the same rectangle
  // whatever Min is.
  EXPECT_EQ(RectText(Thumbs[1]), RectText(Thumbs[0]));
  EXPECT_EQ(RectText(Thumbs[2]), RectText(Thumbs[0]));
}

TEST_F(ScrollbarTest, ATrackNoLongerThanTheThumbNeverDividesByZero) {
  struct TCase {
    const char* Name;
    int32_t Height, Page;
    // At height 36 the track is 36 - 32 = 4 pixels, less than the shortest thumb of 8, so none is
    // drawn. With a page of 100 in 0..100 the thumb fills the track and 0 is the one position
    // left.
    bool Thumb;  // a thumb is drawn (and can be grabbed)
  } Cases[] = {
      {"thumb as long as the track", 40, 50, true},  // track 8, thumb 8: no room to move
      {"thumb longer than the track", 36, 50, false},
      {"one position only", 200, 100, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Bar->SetHeight(C.Height);
    Range(0, 100, C.Page, 0);
    Pump();
    EXPECT_EQ(Bar->ThumbLength() > 0, C.Thumb);
    // Runs from 5 pixels above the bar to 4 below its last row, so both buttons and points outside
    // the bar are asked as well.
    for (int32_t Y = -5; Y < C.Height + 5; ++Y) {
      const int32_t P = Bar->PositionFromY(Y);
      EXPECT_TRUE(P >= 0 && P <= Bar->GetMax()) << Y;
      // A thumb without room to move must give position 0 at every Y. Without a thumb, any
      // position within the range is accepted.
      if (C.Thumb) EXPECT_EQ(P, 0) << Y;
    }
    // A drag from the thumb (or the track's middle) over the whole bar.
    const TPoint From = Centre(C.Thumb ? Bar->ThumbRect() : Bar->TrackRect());
    Down(From);
    // The moves go both ways from the grabbed point and beyond the thumb, so the drag code also
    // has to work out positions with no free track.
    for (int32_t Dy = -20; Dy <= 20; Dy += 5) {
      pt::MouseMove(From.x, From.y + Dy);
      Pump();
    }
    Up(From);
    if (C.Thumb) EXPECT_EQ(Bar->GetPosition(), 0);
  }
}

// With an owner window every action goes there and the bar stays where it is.
TEST_F(ScrollbarTest, AnOwnerWindowGetsEveryActionAndMovesTheBarItself) {
  Bar->SetOwnerWindow(Owner);
  Range(0, 100, 10, 40);
  Pump();
  struct TCase {
    const char* Name;
    // The rectangles are taken once, before the presses. They stay right for all rows because the
    // position stays at 40 throughout, which the end of the loop checks.
    TRect Part;
    std::vector<WORD> Want;
  } Cases[] = {
      {"up button", Bar->UpButtonRect(), {SB_LINEUP, SB_ENDSCROLL}},
      {"down button", Bar->DownButtonRect(), {SB_LINEDOWN, SB_ENDSCROLL}},
      {"page up", Bar->PageUpRect(), {SB_PAGEUP, SB_ENDSCROLL}},
      {"page down", Bar->PageDownRect(), {SB_PAGEDOWN, SB_ENDSCROLL}},
      {"thumb pressed and released", Bar->ThumbRect(), {SB_ENDSCROLL}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Owner->Reports.clear();
    // The release follows at once, before the delay timer can run out, so a press reports one step
    // and the release adds SB_ENDSCROLL. The thumb does not move in its row, so no SB_THUMBTRACK
    // is expected there.
    Down(Centre(C.Part));
    Up(Centre(C.Part));
    EXPECT_EQ(Owner->Codes(), C.Want);
    // The report carries the address of the bar object, not its window handle, so an owner can
    // compare it directly with its own bar.
    for (const auto& R : Owner->Reports) EXPECT_EQ(R.From, reinterpret_cast<LPARAM>(Bar)) << "the bar object itself";
    EXPECT_EQ(Bar->GetPosition(), 40);
  }
  // Dragging the thumb reports each position it is dragged to.
  Owner->Reports.clear();
  const TPoint From = Centre(Bar->ThumbRect());
  Down(From);
  pt::MouseMove(From.x, From.y + 30);
  Pump();
  Up(TPoint{From.x, From.y + 30});
  ASSERT_EQ(Owner->Codes(), (std::vector<WORD>{SB_THUMBTRACK, SB_ENDSCROLL}));
  EXPECT_GT(Owner->Reports[0].Pos, 40);
  // Dragging differs from the buttons and page areas: the bar's own position follows the thumb
  // even with an owner window set. The report and GetPosition must agree, so an owner may use
  // either.
  EXPECT_EQ(Owner->Reports[0].Pos, Bar->GetPosition());
}

// Without an owner the press steps once, then the delay (500 ms) and the repeat (every
// 100 ms) step on while the button is held.
TEST_F(ScrollbarTest, HoldingAButtonRepeatsAfterTheDelay) {
  Range(0, 100, 10, 50);
  // A step of 2 tells the number of steps from the position: 52 is one step, 54 two and 56 three.
  Bar->SetSmallChange(2);
  Pump();
  const TPoint P = Centre(Bar->DownButtonRect());
  Down(P);
  EXPECT_EQ(Bar->GetPosition(), 52) << "one step at the press";
  // The waits of 499 and 99 stop one millisecond short of each limit, so a timer that fires early
  // is caught as well as one that fires late.
  Wait(499);
  EXPECT_EQ(Bar->GetPosition(), 52);
  Wait(1);  // the delay ends: the repeat timer starts
  EXPECT_EQ(Bar->GetPosition(), 52);
  Wait(99);
  EXPECT_EQ(Bar->GetPosition(), 52);
  Wait(1);  // 600 ms after the press
  EXPECT_EQ(Bar->GetPosition(), 54);
  Wait(100);
  EXPECT_EQ(Bar->GetPosition(), 56);
  Up(P);
  // Long enough for the whole delay or for five repeats, so a timer left running after the release
  // would show in the position.
  Wait(500);
  EXPECT_EQ(Bar->GetPosition(), 56) << "the release stops both timers";
}

// Traced with buttons of 16: the cursor is at Y 16 + 168 x 2/3 = 128. At position 50 the thumb
// covers about 100 to 117, and at 60 about 117 to 134, so paging by 10 must end at 60.
TEST_F(ScrollbarTest, HoldingAPageAreaStopsWhenTheThumbReachesTheCursor) {
  Range(0, 100, 10, 0);
  Bar->SetLargeChange(10);
  Pump();
  // A point two thirds down the track.
  const TRect Track = Bar->TrackRect();
  const TPoint P = Bar->ClientToScreen(TPoint{8, Track.top + RectHeight(Track) * 2 / 3});
  Down(P);
  EXPECT_EQ(Bar->GetPosition(), 10);
  EXPECT_TRUE(Bar->GetScrollState().Contains(ssPageDownPressed));
  Wait(500);
  std::vector<int32_t> Steps;
  // The press gives 10 and five repeats bring 60. The other seven ticks must change nothing
  // although the button is still held.
  for (int I = 0; I < 12; ++I) {
    Wait(100);
    Steps.push_back(Bar->GetPosition());
  }
  const TRect Thumb = Bar->ThumbRect();
  const TPoint Local = Bar->ScreenToClient(P);
  EXPECT_TRUE(Local.y >= Thumb.top && Local.y < Thumb.bottom) << "the thumb stands under the cursor";
  EXPECT_EQ(Steps.back(), Steps[Steps.size() - 3]) << "and stepped no further";
  // Below the highest position of 90, which shows that the cursor stopped the paging and not the
  // end of the range.
  EXPECT_LT(Steps.back(), 90);
  // Read before the release: the bar drops this state as soon as the cursor is no longer over the
  // pressed page area, while the button is still down.
  EXPECT_FALSE(Bar->GetScrollState().Contains(ssInPressedPage));
  Up(P);
}

TEST_F(ScrollbarTest, HotTrackingFollowsTheMouseAndLeavesWithIt) {
  Range(0, 100, 10, 0);
  Pump();
  const TScrollStates Hots{ssUpHot, ssDownHot, ssThumbHot};
  // The product of two sets is what they share, so states other than the three hot ones do not
  // disturb the comparisons.
  auto HotNow = [&] { return Bar->GetScrollState() * Hots; };
  const TPoint UpP = Centre(Bar->UpButtonRect()), ThumbP = Centre(Bar->ThumbRect());
  pt::MouseMove(UpP.x, UpP.y);
  Pump();
  EXPECT_TRUE(HotNow() == TScrollStates{ssUpHot});
  // The clock is not advanced between the two moves, so the mouse move itself must clear the old
  // hot part and not the hover timer.
  pt::MouseMove(ThumbP.x, ThumbP.y);
  Pump();
  EXPECT_TRUE(HotNow() == TScrollStates{ssThumbHot}) << "one hot part at a time";
  // Off the bar the hover timer's next tick clears it.
  pt::MouseMove(150, 250);
  Pump();
  Wait(kScrollHoverPeriod);
  EXPECT_TRUE(HotNow().Empty());
}

TEST_F(ScrollbarTest, TheBarNeverTakesTheFocusOrTheActivation) {
  Owner->SetTabStop(true);
  Owner->SetFocus();
  Pump();
  ASSERT_TRUE(Owner->Focused());
  // Windows sends this message to ask whether a click may activate the window. It is sent directly
  // here, so the bar's answer is checked apart from the focus after a real press.
  EXPECT_EQ(SendMessage(Bar->GetHandle(), WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(Form->GetHandle()),
                        MAKELONG(HTCLIENT, WM_LBUTTONDOWN)),
            MA_NOACTIVATE);
  const TPoint P = Centre(Bar->DownButtonRect());
  Down(P);
  Up(P);
  EXPECT_TRUE(Owner->Focused());
  EXPECT_FALSE(GetWindowLong(Bar->GetHandle(), GWL_STYLE) & WS_TABSTOP);
}

// ---------------------------------------------------------------------------------------
// Pixels

constexpr TColor Red = static_cast<TColor>(0x000000FF), Blue = static_cast<TColor>(0x00FF0000),
                 Green = static_cast<TColor>(0x0000FF00), Yellow = static_cast<TColor>(0x0000FFFF);

TEST_F(ScrollbarTest, TheTrackIsAnEightByEightPatternAndTheHeldPageIsFilled) {
  Bar->GetColors()->SetBackground(Red);
  Bar->GetColors()->SetBackgroundBlend(Blue);
  Bar->GetColors()->SetPageScrollHot(Yellow);
  Range(0, 100, 10, 40);
  Pump();
  // The colours alternate with X + Y counted from the bar's corner, not from the area's. At (2,
  // 18) the sum 20 is even and gives the blend colour, at (3, 18) it is odd and gives the
  // background. Both page areas must fit the same grid.
  auto CheckPattern = [&](const TRect& R, const char* Where) {
    SCOPED_TRACE(Where);
    int Wrong = 0;
    for (int Y = R.top; Y < R.bottom; ++Y)
      for (int X = R.left; X < R.right; ++X)
        if (Pixel(X, Y) != Rgb(ColorToRGB((X + Y) % 2 ? Red : Blue))) ++Wrong;
    EXPECT_EQ(Wrong, 0);
    // More than 8 rows are needed to see that the pattern joins up where it repeats.
    EXPECT_GT(RectHeight(R), 8);
  };
  CheckPattern(Bar->PageUpRect(), "page up");
  CheckPattern(Bar->PageDownRect(), "page down");
  // A new colour rebuilds the pattern.
  Bar->GetColors()->SetBackgroundBlend(Green);
  Pump();
  const TRect Upper = Bar->PageUpRect();
  EXPECT_EQ(Pixel(Upper.left + 2, Upper.top + 2), Rgb(ColorToRGB(Green)));
  // Held, the page-down area is one colour until the release.
  const TPoint P = Centre(Bar->PageDownRect());
  Down(P);
  // Read again after the press: with no owner window set, paging can move the thumb and so change
  // the area's bounds.
  const TRect Held = Bar->PageDownRect();
  for (int Y = Held.top; Y < Held.bottom; Y += 3)
    for (int X = Held.left; X < Held.right; X += 3) EXPECT_EQ(Pixel(X, Y), Rgb(ColorToRGB(Yellow))) << X << "," << Y;
  Up(P);
  EXPECT_NE(Pixel(Held.left + 3, Held.bottom - 3), Rgb(ColorToRGB(Yellow)));
}

// Each classic state draws the frame control the look asks for: the bar's button
// compared pixel for pixel with that control drawn alone.
TEST_F(ScrollbarTest, ClassicAndFlatButtonsInEachState) {
  Range(0, 100, 10, 40);
  struct TCase {
    const char* Name;
    bool Flat, Pressed, Enabled;
    // The flags for DrawFrameControl. Held, the classic button is drawn flat and not pushed;
    // DFCS_PUSHED belongs to the flat look.
    UINT Want;
  } Cases[] = {
      {"classic", false, false, true, DFCS_SCROLLDOWN},
      {"classic held", false, true, true, DFCS_SCROLLDOWN | DFCS_FLAT},
      {"flat", true, false, true, DFCS_SCROLLDOWN | DFCS_FLAT},
      {"flat held", true, true, true, DFCS_SCROLLDOWN | DFCS_FLAT | DFCS_PUSHED},
      {"disabled", false, false, false, DFCS_SCROLLDOWN | DFCS_INACTIVE},
  };
  const TRect R = Bar->DownButtonRect();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Bar->SetFlat(C.Flat);
    Bar->SetEnabled(C.Enabled);
    Pump();
    const TPoint P = Centre(R);
    if (C.Pressed) Down(P);
    // The reference is drawn at the origin of a bitmap the size of the button, so its pixel (0, 0)
    // stands for the button's left top corner in the bar. With 32 bits a pixel no colour is
    // rounded.
    auto Want = std::make_unique<TBitmap>();
    Want->SetPixelFormat(pf32bit);
    Want->SetSize(RectWidth(R), RectHeight(R));
    RECT Whole{0, 0, RectWidth(R), RectHeight(R)};
    DrawFrameControl(Want->GetCanvas()->GetHandle(), &Whole, DFC_SCROLL, C.Want);
    int Wrong = 0;
    for (int Y = 0; Y < RectHeight(R); ++Y)
      for (int X = 0; X < RectWidth(R); ++X)
        if (Pixel(R.left + X, R.top + Y) != Rgb(ColorToRGB(Want->GetCanvas()->GetPixel(X, Y)))) ++Wrong;
    EXPECT_EQ(Wrong, 0);
    // Released before the next row changes the look, so that no row starts with the button still
    // held.
    if (C.Pressed) Up(P);
  }
  Bar->SetEnabled(true);
}

TEST_F(ScrollbarTest, TheThumbIsRaisedOrFramedFlat) {
  Bar->GetColors()->SetThumbButton(Green);
  Range(0, 100, 10, 40);
  Pump();
  const TRect T = Bar->ThumbRect();
  const TPoint Mid{(T.left + T.right) / 2, (T.top + T.bottom) / 2};
  EXPECT_EQ(Pixel(Mid.x, Mid.y), Rgb(ColorToRGB(Green)));
  EXPECT_NE(Pixel(T.left, Mid.y), Rgb(ColorToRGB(Green))) << "a raised edge";
  EXPECT_EQ(Pixel(T.right - 1, Mid.y), Rgb(GetSysColor(COLOR_3DDKSHADOW))) << "its dark outer side";
  Bar->SetFlat(true);
  Pump();
  const uint32_t Shadow = Rgb(ColorToRGB(clBtnShadow));
  // Right and bottom lie just outside the rectangle, hence the - 1. One point is read in the
  // middle of each side.
  for (TPoint P :
       {TPoint{T.left, Mid.y}, TPoint{T.right - 1, Mid.y}, TPoint{Mid.x, T.top}, TPoint{Mid.x, T.bottom - 1}})
    EXPECT_EQ(Pixel(P.x, P.y), Shadow) << "flat: a one-pixel frame at " << P.x << "," << P.y;
  // One pixel further in the thumb colour is back, so the frame is no thicker than one pixel.
  EXPECT_EQ(Pixel(T.left + 1, Mid.y), Rgb(ColorToRGB(Green)));
}

// Runs the same bar with a fake theme. The theme library is loaded before the base creates the bar
// and released after the base has destroyed the form, so it is there for the bar's whole life.
class ThemedScrollbarTest : public ScrollbarTest {
 protected:
  klv::platform::test::FakeTheme Theme;
  void SetUp() override {
    // If loading fails, the test body is skipped but TearDown still runs.
    ASSERT_TRUE(LoadThemeLibrary());
    ScrollbarTest::SetUp();
  }
  void TearDown() override {
    ScrollbarTest::TearDown();
    ReleaseThemeLibrary();
  }
  // The colour the fake theme fills a part with in a given state. Comparing a pixel with it tells
  // both which part was drawn there and in which state.
  static uint32_t Part(int PartId, int State) {
    return Rgb(klv::platform::test::FakeTheme::PartColor(u"scrollbar", PartId, State));
  }
  uint32_t At(const TRect& R) { return Pixel((R.left + R.right) / 2, (R.top + R.bottom) / 2); }
};

TEST_F(ThemedScrollbarTest, EachPartDrawsItsThemePartAndState) {
  Range(0, 100, 10, 40);
  Pump();
  // Without themes in use every colour below would be wrong for the same reason, so the test ends
  // here.
  ASSERT_TRUE(Bar->UsesThemes());
  EXPECT_EQ(At(Bar->UpButtonRect()), Part(1, 1));
  EXPECT_EQ(At(Bar->DownButtonRect()), Part(1, 5));
  EXPECT_EQ(At(Bar->PageUpRect()), Part(7, 1)) << "at rest the areas take the track parts crosswise";
  EXPECT_EQ(At(Bar->PageDownRect()), Part(6, 1));
  const TRect T = Bar->ThumbRect();
  EXPECT_EQ(Pixel(T.left, T.top), Part(3, 1)) << "the thumb's edge";
  EXPECT_EQ(At(T), Part(9, 1)) << "its gripper inside";

  struct TCase {
    const char* Name;
    TRect Where;
    bool Press;
    // Where the pixel is read, apart from where the mouse goes. The thumb's rows use a one-pixel
    // rectangle at its corner, as the gripper covers its middle: 1 / 2 is 0, so the point read is
    // the corner itself.
    TRect Check;
    uint32_t Want;
  } Cases[] = {
      {"up button hot", Bar->UpButtonRect(), false, Bar->UpButtonRect(), Part(1, 2)},
      {"up button pressed", Bar->UpButtonRect(), true, Bar->UpButtonRect(), Part(1, 3)},
      {"down button hot", Bar->DownButtonRect(), false, Bar->DownButtonRect(), Part(1, 6)},
      {"down button pressed", Bar->DownButtonRect(), true, Bar->DownButtonRect(), Part(1, 7)},
      {"thumb hot", T, false, TRect{T.left, T.top, T.left + 1, T.top + 1}, Part(3, 2)},
      {"thumb pressed", T, true, TRect{T.left, T.top, T.left + 1, T.top + 1}, Part(3, 3)},
  };
  Bar->SetOwnerWindow(Owner);  // the bar stays put while pressed
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TPoint P = Centre(C.Where);
    pt::MouseMove(P.x, P.y);
    Pump();
    if (C.Press) Down(P);
    EXPECT_EQ(Pixel(C.Check.left + RectWidth(C.Check) / 2, C.Check.top + RectHeight(C.Check) / 2), C.Want);
    if (C.Press) Up(P);
  }
  // A held page area looks pressed, and both areas take its track part.
  struct THeld {
    const char* Name;
    TRect Where;
    // The part changes with the press as well as the state. At rest the upper area is part 7 and
    // the lower part 6; holding page down makes both part 7, and holding page up makes both part
    // 6.
    uint32_t WantUp, WantDown;
  } Held[] = {{"page down held", Bar->PageDownRect(), Part(7, 1), Part(7, 3)},
              {"page up held", Bar->PageUpRect(), Part(6, 3), Part(6, 1)}};
  for (const THeld& H : Held) {
    SCOPED_TRACE(H.Name);
    const TPoint P = Centre(H.Where);
    Down(P);
    EXPECT_EQ(At(Bar->PageUpRect()), H.WantUp);
    EXPECT_EQ(At(Bar->PageDownRect()), H.WantDown);
    Up(P);
  }
  pt::MouseMove(150, 250);
  Pump();
  // The mouse has left the bar by now, so the disabled states are not mixed with hot ones. T still
  // fits, since the owner window kept the position at 40.
  Bar->SetEnabled(false);
  Pump();
  EXPECT_EQ(At(Bar->UpButtonRect()), Part(1, 4));
  EXPECT_EQ(At(Bar->DownButtonRect()), Part(1, 8));
  EXPECT_EQ(Pixel(T.left, T.top), Part(3, 4));
  // Without soThemeAware the classic look comes back.
  Bar->SetEnabled(true);
  Bar->SetOptions(TScrollOptions{});
  Pump();
  EXPECT_NE(At(Bar->UpButtonRect()), Part(1, 1));
}

TEST_F(ThemedScrollbarTest, MovingFromTheUpButtonOntoTheThumbRepaintsBoth) {
  Range(0, 100, 10, 0);
  Pump();
  const TPoint UpP = Centre(Bar->UpButtonRect()), ThumbP = Centre(Bar->ThumbRect());
  const TRect T = Bar->ThumbRect();
  pt::MouseMove(UpP.x, UpP.y);
  Pump();
  // The hot look must have been painted first, or the check that it goes away would prove nothing.
  ASSERT_EQ(At(Bar->UpButtonRect()), Part(1, 2));
  pt::MouseMove(ThumbP.x, ThumbP.y);
  Pump();
  EXPECT_EQ(At(Bar->UpButtonRect()), Part(1, 1)) << "the button lost its hot look";
  EXPECT_EQ(Pixel(T.left, T.top), Part(3, 2));
}

TEST_F(ScrollbarTest, ACustomPainterMayTakeOverEachPart) {
  Range(0, 100, 10, 40);
  struct TPainter {
    std::vector<TScrollPaintCycle> Seen;
    TScrollPaintCycle Take = spcThumb;
    void Paint(TCustomOwnerDrawScrollbar*, TScrollPaintCycle Cycle, TScrollPaintState, const TRect& R, TCanvas* C,
               bool& Handled) {
      Seen.push_back(Cycle);
      // Handled is left as it came for the other parts, so the bar paints those itself.
      if (Cycle != Take) return;
      C->GetBrush()->SetColor(Yellow);
      C->FillRect(R);
      Handled = true;
    }
  } Painter;
  // The handler points to a local object, so it is taken off at the end of the test: the bar lives
  // on until TearDown and could still paint after Painter is gone.
  Bar->OnScrollCustomPaint = TOnScrollCustomPaint(&Painter, &TPainter::Paint);
  struct TCase {
    const char* Name;
    TScrollPaintCycle Take;
    TRect Where;
  } Cases[] = {{"thumb", spcThumb, Bar->ThumbRect()},
               {"up button", spcUpButton, Bar->UpButtonRect()},
               {"down button", spcDownButton, Bar->DownButtonRect()},
               {"track", spcTrack, Bar->PageUpRect()}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Painter.Take = C.Take;
    Painter.Seen.clear();
    Bar->Invalidate();
    Pump();
    const TRect W = C.Where;
    EXPECT_EQ(Pixel((W.left + W.right) / 2, (W.top + W.bottom) / 2), Rgb(ColorToRGB(Yellow)));
    // Guards the step back by four from the end. A pump may bring more than one paint, so the last
    // four calls are compared and earlier ones are ignored.
    ASSERT_GE(Painter.Seen.size(), 4u);
    // The track first, then the buttons and the thumb.
    const std::vector<TScrollPaintCycle> Tail(Painter.Seen.end() - 4, Painter.Seen.end());
    EXPECT_EQ(Tail, (std::vector<TScrollPaintCycle>{spcTrack, spcUpButton, spcDownButton, spcThumb}));
  }
  Bar->OnScrollCustomPaint = nullptr;
}

}  // namespace
