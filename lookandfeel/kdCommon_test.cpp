// Tests of the drop-down helpers.
#include "lookandfeel/kdCommon.h"

#include <gtest/gtest.h>

#include "lookandfeel/LookAndFeelTestUtil.h"

using klv::lookandfeel::testutil::Rgb;
using klv::lookandfeel::testutil::Surface;

// Checks the corner choice, the frame height and the painted grip of the drop-down helpers. The
// corner cases use rectangles that just touch, and the grip is drawn on a red surface so that
// stray painting shows up.
TEST(DropDown, CornerAndHitTest) {
  const RECT Edit{100, 100, 200, 120};
  EXPECT_EQ(DropDownCornerOf(Edit, RECT{100, 120, 300, 300}), 3);
  EXPECT_EQ(HitTestOfCorner(3), HTBOTTOMRIGHT);
  EXPECT_EQ(DropDownCornerOf(Edit, RECT{0, 0, 100, 100}), 0);
  // The edit's bottom of 120 is below the drop-down's 100, so the window opens upwards, while 100
  // < 300 puts the grip on the right.
  EXPECT_EQ(DropDownCornerOf(Edit, RECT{100, 0, 300, 100}), 1);
  EXPECT_EQ(DropDownCornerOf(Edit, RECT{0, 120, 100, 300}), 2);
  EXPECT_EQ(HitTestOfCorner(0), HTTOPLEFT);
  EXPECT_EQ(HitTestOfCorner(1), HTTOPRIGHT);
  EXPECT_EQ(HitTestOfCorner(2), HTBOTTOMLEFT);
}

TEST(DropDown, FrameHeight) {
  // The helper adds 2 and then 1 outside its maximum; this spells the same sum out per metric.
  EXPECT_EQ(DropDownFrameHeight(), std::max(GetSystemMetrics(SM_CYHSCROLL) + 3, GetSystemMetrics(SM_CYSIZE) + 1));
}

TEST(DropDown, SizeGripInEachCorner) {
  const int W = GetSystemMetrics(SM_CXVSCROLL), H = GetSystemMetrics(SM_CYHSCROLL);
  for (int Corner = 0; Corner < 4; ++Corner) {
    Surface S(60, 60, clRed);
    RECT R{0, 0, 60, 60};
    PaintSizeGrip(S.Canvas->GetHandle(), R, Corner);
    const bool Right = Corner == 1 || Corner == 3, Top = Corner < 2;
    EXPECT_EQ(R.right - R.left, W);
    EXPECT_EQ(R.bottom - R.top, H);
    EXPECT_EQ(R.left, Right ? 60 - W : 0);
    EXPECT_EQ(R.top, Top ? 0 : 60 - H);
    // 2-pixel button-face margins on the outer edges.
    const int OuterX = Right ? R.right - 1 : R.left, OuterY = Top ? R.top : R.bottom - 1;
    EXPECT_EQ(S.Pixel(OuterX, (R.top + R.bottom) / 2), Rgb(clBtnFace));
    EXPECT_EQ(S.Pixel((R.left + R.right) / 2, OuterY), Rgb(clBtnFace));
    // Outside the square nothing changes.
    EXPECT_EQ(S.Pixel(30, 30), clRed);
    // The grip's ridges point into the corner: the darkest pixels sit on the corner's side
    // of the grip's diagonal.
    int Near = 0, Far = 0;
    for (int Y = R.top + 2; Y < R.bottom - 2; ++Y)
      for (int X = R.left + 2; X < R.right - 2; ++X) {
        if (S.Pixel(X, Y) == Rgb(clBtnFace)) continue;
        // DX and DY measure the distance from the outer corner. With W = 17, a pixel 4 and 5 away
        // sums to 9 and counts as near.
        const int DX = Right ? R.right - X : X - R.left, DY = Top ? Y - R.top : R.bottom - Y;
        (DX + DY < W ? Near : Far)++;
      }
    EXPECT_GT(Near, Far) << "corner " << Corner;
  }
}
