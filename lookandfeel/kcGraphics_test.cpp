// Tests of the canvas wrapper, regions and light colours.
#include "lookandfeel/kcGraphics.h"

#include <gtest/gtest.h>

#include "lookandfeel/LookAndFeelTestUtil.h"

using klv::lookandfeel::testutil::Rgb;
using klv::lookandfeel::testutil::Surface;

// Checks the drawing by its pixels: a test makes a small surface, draws through the wrapper's
// canvas and reads single pixels or counts those that differ from the background. The region and
// colour tests instead compare bounding boxes, flag values and channels with figures worked out by
// hand. Rects are half-open, so in a frame from 2 to 18 the last painted column is 17.
TEST(KcCanvas, ComplexFrameColoursEachSide) {
  Surface S(20, 20);
  S.Canvas->DrawComplexFrame(Rect(2, 2, 18, 18), clRed, clBlue, kcAllBorders, 2);
  EXPECT_EQ(S.Pixel(2, 10), clRed);
  EXPECT_EQ(S.Pixel(3, 10), clRed);
  EXPECT_EQ(S.Pixel(10, 2), clRed);
  EXPECT_EQ(S.Pixel(17, 10), clBlue);
  EXPECT_EQ(S.Pixel(10, 17), clBlue);
  EXPECT_EQ(S.Pixel(17, 2), clBlue);  // right strip spans the full height, drawn after the top
  EXPECT_EQ(S.Pixel(10, 10), clWhite);
}

TEST(KcCanvas, Frame3DColourPairs) {
  struct Case {
    bool Sunken, Outer;
    TColor TL, BR;
  } Cases[] = {{true, true, clBtnShadow, clBtnHighlight},
               {true, false, cl3DDkShadow, cl3DLight},
               {false, true, cl3DLight, cl3DDkShadow},
               {false, false, clBtnHighlight, clBtnShadow}};
  for (const auto& C : Cases) {
    // The red ground differs from the colours under test, so a side left undrawn cannot pass.
    Surface S(10, 10, clRed);
    S.Canvas->DrawFrame3D(Rect(0, 0, 10, 10), C.Sunken, C.Outer);
    EXPECT_EQ(S.Pixel(0, 5), Rgb(C.TL));
    EXPECT_EQ(S.Pixel(9, 5), Rgb(C.BR));
  }
}

TEST(KcCanvas, FillBorderEdgesDefaultColourKeepsBrush) {
  Surface S(10, 10);
  S.Canvas->SetBrushColor(clLime);
  // clDefault must leave the lime brush in use, and the two sides not named must stay white.
  S.Canvas->FillBorderEdges(Rect(0, 0, 10, 10), clDefault, TkcBorders{bLeft, bBottom}, 1);
  EXPECT_EQ(S.Pixel(0, 3), clLime);
  EXPECT_EQ(S.Pixel(5, 9), clLime);
  EXPECT_EQ(S.Pixel(9, 3), clWhite);
  EXPECT_EQ(S.Pixel(5, 0), clWhite);
  // Width before borders picks the other overload. Two pixels on the right cover columns 8 and 9,
  // so 7 stays white.
  S.Canvas->FillBorderEdges(Rect(0, 0, 10, 10), clRed, 2, TkcBorders{bRight});
  EXPECT_EQ(S.Pixel(8, 3), clRed);
  EXPECT_EQ(S.Pixel(7, 3), clWhite);
}

TEST(KcCanvas, EmptyAndInvertedRectsDrawNothing) {
  Surface S(10, 10);
  S.Canvas->DrawComplexFrame(Rect(5, 5, 2, 2), clRed, clRed);
  S.Canvas->FillBorderEdges(Rect(5, 5, 5, 9), clRed, kcAllBorders);
  // The null bitmap would lead to a plain brush fill, so the inverted rect has to be refused
  // before that.
  S.Canvas->FillRectOrTile(Rect(0, 8, 10, 2), nullptr);
  S.Canvas->DrawCaptionText("x", Rect(5, 5, 1, 1), true, kcSingleLine);
  EXPECT_EQ(S.CountNot(clWhite), 0);
}

TEST(KcCanvas, CaptionTextEmptyDrawsNothingDisabledDrawsTwiceAndRestoresColour) {
  Surface S(60, 20);
  S.Canvas->GetFont()->SetColor(clRed);
  S.Canvas->DrawCaptionText("", Rect(0, 0, 60, 20), false, kcSingleLine);
  EXPECT_EQ(S.CountNot(clWhite), 0);
  S.Canvas->DrawCaptionText("WW", Rect(0, 0, 60, 20), false, kcSingleLine);
  // Text is drawn in shadow and highlight colours, yet the font must keep its red.
  EXPECT_EQ(S.Canvas->GetFont()->GetColor(), clRed);
  int Shadow = 0, Light = 0;
  for (int Y = 0; Y < 20; ++Y)
    for (int X = 0; X < 60; ++X) {
      Shadow += S.Pixel(X, Y) == Rgb(clBtnShadow);
      Light += S.Pixel(X, Y) == Rgb(clBtnHighlight);
    }
  EXPECT_GT(Shadow, 0);
  // White highlight on white: compare against a red background instead.
  Surface T(60, 20, clRed);
  T.Canvas->DrawCaptionText("WW", Rect(0, 0, 60, 20), false, kcSingleLine);
  int Hi = 0;
  for (int Y = 0; Y < 20; ++Y)
    for (int X = 0; X < 60; ++X) Hi += T.Pixel(X, Y) == Rgb(clBtnHighlight);
  EXPECT_GT(Hi, 0);
  (void)Light;
}

TEST(KcCanvas, TileFollowsTheGrid) {
  TBitmap Tile;
  Tile.SetPixelFormat(pf32bit);
  Tile.SetSize(4, 4);
  Tile.GetCanvas()->GetBrush()->SetColor(clBlue);
  Tile.GetCanvas()->FillRect(Rect(0, 0, 4, 4));
  Tile.GetCanvas()->SetPixel(0, 0, clRed);
  Surface S(12, 12);
  // The tile's one red pixel sits at its corner, so it marks the grid. It must show at multiples
  // of 4 and not at the corner of the filled rect.
  S.Canvas->FillRectOrTile(Rect(1, 1, 11, 11), &Tile);
  EXPECT_EQ(S.Pixel(0, 0), clWhite);
  EXPECT_EQ(S.Pixel(1, 1), clBlue);
  EXPECT_EQ(S.Pixel(4, 4), clRed);
  EXPECT_EQ(S.Pixel(8, 4), clRed);
  EXPECT_EQ(S.Pixel(5, 5), clBlue);
}

TEST(KcCanvas, ClipRegionWithoutClipIsTheLargeRectangle) {
  Surface S(10, 10);
  std::unique_ptr<TkcRegion> R(S.Canvas->GetClipRegion());
  RECT Box;
  GetRgnBox(R->GetHandle(), &Box);
  EXPECT_EQ(Box.right, 107374182);
  EXPECT_EQ(Box.bottom, 107374182);
}

TEST(KcCanvas, SetClipRegionCombinesWithTheCurrentClip) {
  Surface S(20, 20);
  S.Canvas->IntersectClip(Rect(0, 0, 10, 20));
  // The clip from 0 to 10 meets the region from 5 to 20, which leaves columns 5 to 9.
  // SetClipRegion frees the new region by default.
  S.Canvas->SetClipRegion(TkcRegion::CreateBounds(5, 0, 20, 20), roIntersect);
  S.Canvas->FillRect(Rect(0, 0, 20, 20), clRed);
  EXPECT_EQ(S.Pixel(2, 5), clWhite);
  EXPECT_EQ(S.Pixel(7, 5), clRed);
  EXPECT_EQ(S.Pixel(12, 5), clWhite);
}

TEST(KcRegion, CombineOperations) {
  std::unique_ptr<TkcRegion> R(TkcRegion::CreateBounds(0, 0, 10, 10));
  R->Combine(TkcRegion::CreateBounds(5, 0, 20, 10), roAdd);
  RECT B;
  GetRgnBox(R->GetHandle(), &B);
  EXPECT_EQ(B.right, 20);
  // Taking 0 to 15 from the joined 0 to 20 leaves 15 to 20, so the box now starts at 15.
  R->Combine(TkcRegion::CreateBounds(0, 0, 15, 10), roSubtract);
  GetRgnBox(R->GetHandle(), &B);
  EXPECT_EQ(B.left, 15);
  R->Combine(TkcRegion::CreateEmpty(), roSet);
  EXPECT_TRUE(R->IsEmpty());
}

TEST(KcLightColors, BlackFaceGivesTheHighlight) {
  // SetSysColors changes the colours of the whole desktop, so the old value is kept and put back
  // below.
  const COLORREF Old = GetSysColor(COLOR_BTNFACE);
  INT Index = COLOR_BTNFACE;
  COLORREF Black = 0;
  SetSysColors(1, &Index, &Black);
  EXPECT_EQ(SystemLightColor(14, 44, 40), Rgb(clHighlight));
  SetSysColors(1, &Index, &Old);
  const COLORREF F = ColorToRGB(clBtnFace), H = ColorToRGB(clHighlight), W = ColorToRGB(clWindow);
  // Works out the red channel separately, with the same truncating division and clamp.
  const int Red = std::clamp<int>((int(F & 0xFF) * -2 + int(H & 0xFF) * 30 + int(W & 0xFF) * 72) / 100, 0, 255);
  EXPECT_EQ(SystemLightColor(-2, 30, 72) & 0xFF, Red);
}

TEST(KcTextFlags, ConvertToSystemFlags) {
  // Left and top add no bits, so just the default that turns prefixes off remains.
  EXPECT_EQ(TextFlagsToSystemFlags(kcAlignLeft | kcAlignTop), DT_NOPREFIX);
  EXPECT_EQ(TextFlagsToSystemFlags(kcShowPrefix | kcAlignHorzCenter | kcSingleLine), DT_CENTER | DT_SINGLELINE);
  EXPECT_EQ(TextFlagsToSystemFlags(kcWordBreak), DT_NOPREFIX | DT_WORDBREAK | DT_EDITCONTROL);
}
