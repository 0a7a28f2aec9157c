// Pictures of the gutter: the word-wrap glyph and the bookmark image strip, drawn from
// the built-in bitmap resources.
#include <gtest/gtest.h>

#include <memory>

#include "classlib/Resources.h"
#include "editor/KlvEditMiscClasses.h"

namespace {

// The colour of a bitmap pixel as a TColor (0x00BBGGRR).
TColor PixelOf(TBitmap& B, int32_t X, int32_t Y) {
  const uint32_t P = B.ScanLine(Y)[X];  // 0x00RRGGBB
  // Red and blue change places and green stays: a red pixel 0x00FF0000 becomes 0x000000FF, which
  // is clRed. Without the swap, the blue brush of the glyph test would not compare equal.
  return static_cast<TColor>(((P & 0xFF) << 16) | (P & 0xFF00) | ((P >> 16) & 0xFF));
}

// A white target bitmap to draw on.
std::unique_ptr<TBitmap> Target(int32_t W, int32_t H) {
  // The white ground shows where a drawing reached: a pixel still clWhite just outside the picture
  // proves that it went no further.
  auto T = std::make_unique<TBitmap>();
  T->SetSize(W, H);
  T->GetCanvas()->GetBrush()->SetColor(clWhite);
  T->GetCanvas()->FillRect(Rect(0, 0, W, H));
  return T;
}

TEST(KlvInternalImage, StripOfTenBookmarkImages) {
  TKlvInternalImage Images(nullptr, 10, "KlvEditInternalImages");
  EXPECT_EQ(Images.GetWidth(), 11);
  EXPECT_EQ(Images.GetHeight(), 14);
  TBitmap& Strip = *Images.GetBitmap();

  // Image 3 on a line of 20 pixels: copied opaque, 3 pixels down.
  auto T = Target(40, 30);
  // The picture is centred in the line: (20 - 14) / 2 gives the 3 pixels down. Image 3 starts at
  // column 3 * 11 = 33 of the strip.
  Images.Draw(T->GetCanvas(), 3, 5, 2, 20);
  for (int32_t Y = 0; Y < 14; ++Y)
    for (int32_t X = 0; X < 11; ++X)
      ASSERT_EQ(PixelOf(*T, 5 + X, 2 + 3 + Y), PixelOf(Strip, 33 + X, Y)) << X << "," << Y;
  EXPECT_EQ(PixelOf(*T, 5, 2 + 2), clWhite);

  // A line of 10 pixels shows the middle band (rows 2 to 11).
  auto Low = Target(40, 30);
  // The line is 4 pixels lower than the picture, so 2 rows are cut at the top and 2 at the bottom,
  // and the drawing stays inside the line.
  Images.Draw(Low->GetCanvas(), 0, 0, 0, 10);
  for (int32_t Y = 0; Y < 10; ++Y)
    for (int32_t X = 0; X < 11; ++X) ASSERT_EQ(PixelOf(*Low, X, Y), PixelOf(Strip, X, Y + 2));
  EXPECT_EQ(PixelOf(*Low, 0, 10), clWhite);
}

TEST(KlvInternalImage, IndexOutsideTheStripDrawsNothing) {
  TKlvInternalImage Images(nullptr, 10, "KlvEditInternalImages");
  auto T = Target(20, 20);
  // Ten images have the indexes 0 to 9, so 10 is the first one past the end.
  for (int32_t Index : {-1, 10, 11}) Images.Draw(T->GetCanvas(), Index, 0, 0, 14);
  for (int32_t Y = 0; Y < 20; ++Y)
    for (int32_t X = 0; X < 20; ++X) ASSERT_EQ(PixelOf(*T, X, Y), clWhite);
}

TEST(KlvInternalImage, ControlsShareOneBitmapUntilTheLastGoes) {
  // The count covers all users of shared bitmaps, so the test compares with its value at the start
  // instead of a fixed number.
  const int32_t Before = TKlvInternalImage::SharedResourceCount();
  auto First = std::make_unique<TKlvInternalImage>(nullptr, 10, "KlvEditInternalImages");
  // The resource name is matched without regard to case, so this spelling finds the bitmap that
  // First already holds and the count rises by one for both.
  TKlvInternalImage Second(nullptr, 10, "KLVEDITINTERNALIMAGES");
  EXPECT_EQ(First->GetBitmap(), Second.GetBitmap());
  EXPECT_EQ(TKlvInternalImage::SharedResourceCount(), Before + 1);
  First.reset();
  EXPECT_EQ(TKlvInternalImage::SharedResourceCount(), Before + 1);
  EXPECT_EQ(Second.GetBitmap()->GetWidth(), 110);
  auto T = Target(20, 20);
  // After First is gone the bitmap must still be usable. The last image, 9, starts at column 99 of
  // 110, and a line of 14 pixels needs no shift.
  Second.Draw(T->GetCanvas(), 9, 0, 0, 14);
  EXPECT_EQ(PixelOf(*T, 0, 0), PixelOf(*Second.GetBitmap(), 99, 0));
}

TEST(KlvInternalImage, MissingResourceIsReported) {
  const int32_t Before = TKlvInternalImage::SharedResourceCount();
  EXPECT_THROW(TKlvInternalImage(nullptr, 10, "NoSuchBitmap"), EResNotFound);
  EXPECT_THROW(TKlvGlyph(nullptr, "NoSuchBitmap", clLime), EResNotFound);
  // A constructor that throws must leave no entry for the bitmap it failed to load.
  EXPECT_EQ(TKlvInternalImage::SharedResourceCount(), Before);
}

TEST(KlvGlyph, BuiltInWrapGlyphWithItsMaskPaintedByTheBrush) {
  TKlvGlyph G(nullptr, "KlvEditWrapped", clLime);
  ASSERT_TRUE(G.HasInternalGlyph());
  EXPECT_EQ(G.GetWidth(), 15);
  EXPECT_EQ(G.GetHeight(), 14);
  EXPECT_EQ(G.GetMaskColor(), clNone);
  EXPECT_EQ(G.GetInternalMaskColor(), clLime);
  EXPECT_TRUE(G.GetVisible());

  TBitmap Source;
  Source.LoadFromResourceName(nullptr, "KlvEditWrapped");
  auto T = Target(30, 30);
  // TColor keeps blue in the high byte, so this value is blue. The brush colour has to differ from
  // the lime mask, or a painted mask pixel would look like a copied one.
  T->GetCanvas()->GetBrush()->SetColor(0xFF0000);  // blue
  G.Draw(T->GetCanvas(), 4, 0, 20);                // 3 pixels down
  int Masked = 0;
  for (int32_t Y = 0; Y < 14; ++Y)
    for (int32_t X = 0; X < 15; ++X) {
      const TColor Src = PixelOf(Source, X, Y);
      const TColor Dst = PixelOf(*T, 4 + X, 3 + Y);
      if (Src == clLime) {
        ++Masked;
        ASSERT_EQ(Dst, 0xFF0000) << X << "," << Y;
      } else {
        ASSERT_EQ(Dst, Src) << X << "," << Y;
      }
    }
  // At least one masked pixel must have been met, otherwise the brush branch of the loop would
  // have checked nothing.
  EXPECT_GT(Masked, 0);
  EXPECT_EQ(PixelOf(*T, 4, 2), clWhite);
}

TEST(KlvGlyph, UserGlyphWinsAndAssignCopiesThePictures) {
  TKlvGlyph None(nullptr, "", clLime);
  EXPECT_FALSE(None.HasInternalGlyph());
  EXPECT_EQ(None.GetInternalMaskColor(), clNone);
  EXPECT_EQ(None.GetWidth(), 0);
  auto T = Target(10, 10);
  None.Draw(T->GetCanvas(), 0, 0, 10);  // nothing to draw
  EXPECT_EQ(PixelOf(*T, 0, 0), clWhite);

  int Changes = 0;
  TKlvGlyph G(nullptr, "KlvEditWrapped", clLime);
  G.OnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &G);
    ++Changes;
  };
  TBitmap Pic;
  Pic.SetSize(4, 6);
  Pic.GetCanvas()->GetBrush()->SetColor(0x00FF00);
  Pic.GetCanvas()->FillRect(Rect(0, 0, 4, 6));
  G.SetGlyph(&Pic);
  // SetGlyph may report more than one change, so a lower bound is enough here. The width then
  // follows the user's picture, 4 instead of the built-in 15.
  EXPECT_GE(Changes, 1);
  EXPECT_EQ(G.GetWidth(), 4);

  Changes = 0;
  None.OnChange = [&](TObject*) { ++Changes; };
  // Assign brings over the built-in glyph, its mask colour and the user's picture, yet reports a
  // single change. The two glyphs must end with separate bitmap objects, so that neither depends
  // on the other's lifetime.
  None.Assign(&G);
  EXPECT_EQ(Changes, 1);
  EXPECT_TRUE(None.HasInternalGlyph());
  EXPECT_EQ(None.GetInternalMaskColor(), clLime);
  EXPECT_EQ(None.GetWidth(), 4);
  EXPECT_NE(None.GetGlyph(), G.GetGlyph());
  TKlvGlyph Empty(nullptr, "", clNone);
  // Assigning a glyph without pictures clears both kinds, so the width falls back to 0.
  None.Assign(&Empty);
  EXPECT_FALSE(None.HasInternalGlyph());
  EXPECT_EQ(None.GetWidth(), 0);
}

}  // namespace
