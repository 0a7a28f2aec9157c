// Pixel tests of the shared bar drawing routines: the glyph drawer's tint, grey, fade,
// emboss, hot shadow and stretching; arrow sizes and shapes; the 256-band gradient; the
// checked pattern; bitmap tiling; the transparent size grip.
#include "bars/kdBarDraw.h"

#include <gtest/gtest.h>

#include "bars/kdBarTestUtil.h"
#include "lookandfeel/LookAndFeelTestUtil.h"
#include "lookandfeel/kdCommon.h"
#include "platform/gdi_test_util.h"
#include "platform/user_test_util.h"

namespace kt = klv::platform::testing;
using klv::bars::testutil::KnownColors;

namespace {

// The value reads the same as a COLORREF and as a 0x00RRGGBB pixel because red and blue are both
// 255, so it needs no conversion when compared with canvas pixels.
constexpr COLORREF Magenta = RGB(255, 0, 255);  // the glyphs' transparent colour

// A 4x4 glyph: transparent except a red top row and a blue pixel at (1, 2); the
// bottom-left pixel (the transparent colour) is magenta.
void MakeGlyph(TBitmap& B) {
  // These are 0x00RRGGBB pixels, so R is (200, 30, 10) and U is (10, 30, 200); the same two
  // numbers read as COLORREFs would swap red and blue.
  const uint32_t M = 0xFF00FF, R = 0xC81E0A, U = 0x0A1EC8;
  // Rows run from the top down: index 9 is column 1 of row 2, the blue pixel, and index 12 is the
  // bottom-left pixel. The two inks sit off any symmetry axis, so a flipped or shifted drawing
  // changes the sampled points.
  const uint32_t Px[16] = {R, R, R, R,  //
                           M, M, M, M,  //
                           M, U, M, M,  //
                           M, M, M, M};
  klv::classlib::SetBitmapPixels(&B, 4, 4, Px);
}

class BarDraw : public KnownColors {};

// Where the glyph is drawn, by flags: a table of the colour path and the disabled path.
TEST_F(BarDraw, GlyphPathsTable) {
  // Each sampled point stands for one glyph pixel plus what a shifted pass puts there. With the
  // glyph at (2, 2), the highlight of glyph pixel (0, 0) lands at (3, 3), where the glyph itself
  // is transparent, so Light there proves the one-pixel offset and Face proves that the pass was
  // left out.
  TBitmap Glyph;
  MakeGlyph(Glyph);
  const COLORREF Face = RGB(200, 200, 200), Red = RGB(200, 30, 10), Blue = RGB(10, 30, 200);
  // Shadow and highlight are literals here, while later tests ask GetSysColor, so these cases hold
  // as long as the system colours in force have these values.
  const COLORREF Shadow = RGB(128, 128, 128), Light = RGB(255, 255, 255);
  struct Case {
    const char* Name;
    bool Enabled, Flat, Hot, ShadowOnHot;
    // Expected at glyph pixel (0, 0) drawn at (2, 2), at (3, 3), and at the blue (3, 4).
    COLORREF At22, At33, At34;
  } Cases[] = {
      {"enabled draws the glyph through its mask", true, false, false, false, Red, Face, Blue},
      {"disabled embosses: highlight right-below, then shadow", false, false, false, false, Shadow, Light, Shadow},
      {"disabled flat draws the shadow pass alone", false, true, false, false, Shadow, Face, Shadow},
      {"hot flat with shadow moves the glyph up-left over its shadow", true, true, true, true, Face, Shadow, Face},
  };
  for (const auto& C : Cases) {
    // A fresh green canvas for each case: green is none of the expected colours, so a pixel the
    // drawer did not reach shows up as such.
    kt::Canvas Dst(12, 12, RGB(0, 255, 0));
    // The test owns this brush. It has to live until DrawItemGlyph returns, as the parameters
    // carry just the handle, and is deleted right after.
    HBRUSH FaceBrush = CreateSolidBrush(Face);
    TkdGlyphDrawParams P;
    P.DC = Dst.dc();
    P.FaceBrush = FaceBrush;
    // The face is smaller than the canvas, so (0, 0) lies outside it, while (9, 9) is its last
    // pixel because right and bottom are exclusive.
    P.FaceRect = RECT{1, 1, 10, 10};
    P.GlyphRect = RECT{2, 2, 6, 6};
    P.Bitmap = &Glyph;
    P.Enabled = C.Enabled;
    P.FlatLook = C.Flat;
    P.Hot = C.Hot;
    P.ShadowOnHot = C.ShadowOnHot;
    DrawItemGlyph(P);
    DeleteObject(FaceBrush);
    EXPECT_EQ(Dst.At(2, 2), C.At22) << C.Name;
    EXPECT_EQ(Dst.At(3, 3), C.At33) << C.Name;
    EXPECT_EQ(Dst.At(3, 4), C.At34) << C.Name;
    EXPECT_EQ(Dst.At(0, 0), RGB(0, 255, 0)) << C.Name << ": nothing outside the face";
    EXPECT_EQ(Dst.At(9, 9), Face) << C.Name << ": the face is filled";
    EXPECT_EQ(Dst.Count(Magenta), 0) << C.Name << ": the transparent colour never shows";
  }
  // The hot shadow: the moved glyph's red row at y 1, its shadow at y 3 (2 right and down).
  kt::Canvas Dst(12, 12, RGB(0, 255, 0));
  // The last case is drawn again to pin down where both copies land; the table's points show the
  // shadow and two places the glyph has left, but not the glyph itself.
  HBRUSH FaceBrush = CreateSolidBrush(Face);
  TkdGlyphDrawParams P;
  P.DC = Dst.dc();
  P.FaceBrush = FaceBrush;
  P.FaceRect = RECT{1, 1, 10, 10};
  P.GlyphRect = RECT{2, 2, 6, 6};
  P.Bitmap = &Glyph;
  // Hot also keeps the flat glyph from fading, so the red and blue below can be compared exactly.
  P.FlatLook = P.Hot = P.ShadowOnHot = true;
  DrawItemGlyph(P);
  DeleteObject(FaceBrush);
  // The glyph rectangle starts at 2 and moves by -1, so the four red pixels run from x 1 to x 4;
  // this line and the next check both ends.
  EXPECT_EQ(Dst.At(1, 1), Red);
  EXPECT_EQ(Dst.At(4, 1), Red);
  // The shadow lies one pixel right and down of the unmoved rectangle: x 3 to 6 at y 3, which is
  // two away from the moved glyph.
  EXPECT_EQ(Dst.At(3, 3), Shadow);
  EXPECT_EQ(Dst.At(6, 3), Shadow);
  EXPECT_EQ(Dst.At(2, 3), Blue);  // the blue pixel, moved from (3, 4)
}

// Grey truncates, as (10 + 20 + 40) / 3 = 23.3 gives 23, or 0x17, whereas fade rounds half up, as
// 0 + 76.5 gives 77, or 0x4D. The distinct channels in the inputs also show that fade treats each
// channel by itself.
TEST_F(BarDraw, PixelArithmeticTable) {
  struct Case {
    const char* Name;
    uint32_t In, Out;
    // Grey and fade share this signature and so one table; tint takes a second argument and is
    // checked separately below.
    uint32_t (*Fn)(uint32_t);
  } Cases[] = {
      {"grey averages the channels", 0x0A1428, 0x171717, GreyGlyphPixel},
      {"grey of 255+0+1 is 85", 0xFF0001, 0x555555, GreyGlyphPixel},
      {"fade: 0 gains 3/10 of 255, rounded half up", 0x000000, 0x4D4D4D, FadeGlyphPixel},
      {"fade: 200 gains 16.5 -> 17, 100 gains 46.5 -> 47, 255 stays", 0xC864FF, 0xD993FF, FadeGlyphPixel},
  };
  for (const auto& C : Cases) EXPECT_EQ(C.Fn(C.In), C.Out) << C.Name;
  // Tint: grey level g = (77 R + 151 G + 28 B) >> 8; k = ((g * 192 + 16320) >> 8) * 64.
  EXPECT_EQ(TintGlyphPixel(0xFFFFFF, RGB(255, 0, 0)), 0xFF3F3Fu);  // g 255: k 16320
  // The results fit (tint channel * 192 + k) >> 8. With k 4032, a tint channel of 255 gives (48960
  // + 4032) >> 8 = 207, or 0xCF, and one of 0 gives 15, or 0x0F. Black therefore still takes on
  // most of the tint.
  EXPECT_EQ(TintGlyphPixel(0x000000, RGB(255, 0, 0)), 0xCF0F0Fu);  // g 0: k 4032
  // A blue tint catches a channel swap: a COLORREF holds blue in its high byte, the returned pixel
  // in its low byte.
  EXPECT_EQ(TintGlyphPixel(0x000000, RGB(0, 0, 255)), 0x0F0FCFu);
}

// The expected colours come from the exposed pixel functions, so this test is about which change
// the flags select; the arithmetic has its own test with literal values.
TEST_F(BarDraw, TintGreyAndFadeChooseByFlags) {
  TBitmap Glyph;
  MakeGlyph(Glyph);
  const uint32_t RedPx = 0xC81E0A;
  struct Case {
    const char* Name;
    bool Enabled, Greyed, Flat, Hot;
    TColor Tint;
    // Screen depth the drawer is made to see. It matters to the fade, which is left out at 8 bits;
    // the canvas keeps its own format, so the red still compares exactly.
    int Bits;
    uint32_t Expected;  // the red row as drawn
  } Cases[] = {
      {"tint on a disabled glyph", false, false, false, false, clBlue, 32, TintGlyphPixel(RedPx, RGB(0, 0, 255))},
      {"an enabled glyph is never tinted", true, false, false, false, clBlue, 32, RedPx},
      {"greyed", true, true, false, false, clNone, 32, GreyGlyphPixel(RedPx)},
      {"flat and idle fades", true, false, true, false, clNone, 32, FadeGlyphPixel(RedPx)},
      {"flat and hot does not fade", true, false, true, true, clNone, 32, RedPx},
      {"flat on an 8-bit screen does not fade", true, false, true, false, clNone, 8, RedPx},
  };
  for (const auto& C : Cases) {
    // The pretended depth outlasts a drawing, so it has to be set again for each case.
    SetScreenBitsPerPixelForTest(C.Bits);
    kt::Canvas Dst(8, 8, RGB(0, 255, 0));
    TkdGlyphDrawParams P;
    P.DC = Dst.dc();
    P.FaceBrush = GetSysColorBrush(COLOR_BTNFACE);
    P.FaceRect = RECT{0, 0, 8, 8};
    P.GlyphRect = RECT{0, 0, 4, 4};
    P.Bitmap = &Glyph;
    P.Enabled = C.Enabled;
    P.Greyed = C.Greyed;
    P.FlatLook = C.Flat;
    P.Hot = C.Hot;
    P.TintColor = C.Tint;
    DrawItemGlyph(P);
    // Column 1 of the red row. The expected value is a pixel and At gives a COLORREF, hence the
    // conversion.
    EXPECT_EQ(Dst.At(1, 0), klv::platform::PixelToColorRef(C.Expected)) << C.Name;
    // Glyph pixel (1, 1) is transparent: tint, grey and fade must leave it out, or the face would
    // show a coloured magenta.
    EXPECT_EQ(Dst.At(1, 1), GetSysColor(COLOR_BTNFACE)) << C.Name;
  }
  // The last case leaves the depth at 8; reading the real one again keeps that from changing the
  // fade in later tests.
  RefreshDeviceConsts();
}

TEST_F(BarDraw, GlyphStretchesToItsRectangleAndKeepsATransparentFace) {
  TBitmap Glyph;
  MakeGlyph(Glyph);
  kt::Canvas Dst(10, 10, RGB(0, 255, 0));
  TkdGlyphDrawParams P;
  P.DC = Dst.dc();
  // No FaceBrush is given: with TransparentFace set, the face comes from what the DC already
  // shows.
  P.FaceRect = RECT{0, 0, 10, 10};
  P.GlyphRect = RECT{1, 1, 9, 9};  // twice the glyph's size
  P.Bitmap = &Glyph;
  P.TransparentFace = true;
  DrawItemGlyph(P);
  // Each glyph pixel becomes a 2 x 2 block, so four red pixels give 16 and the blue one 4. An
  // exact count also shows that stretching blends no colours at the edges.
  EXPECT_EQ(Dst.Count(RGB(200, 30, 10)), 8 * 2);  // the red row, doubled both ways
  EXPECT_EQ(Dst.Count(RGB(10, 30, 200)), 4);
  // Blue glyph pixel (1, 2) doubles to offset (2, 4) and, from the rectangle's corner (1, 1),
  // lands at (3, 5).
  EXPECT_EQ(Dst.At(3, 5), RGB(10, 30, 200));
  EXPECT_EQ(Dst.At(0, 0), RGB(0, 255, 0));  // the DC's content stays under the face
  // This point maps to glyph column 2 of row 3, which is transparent, so the green shows inside
  // the glyph's rectangle too.
  EXPECT_EQ(Dst.At(5, 8), RGB(0, 255, 0));
}

TEST_F(BarDraw, ImageListGlyphAndItsDisabledMask) {
  TImageList L(4, 4);
  TBitmap Strip;
  Strip.SetSize(4, 4);
  Strip.GetCanvas()->GetBrush()->SetColor(clLime);
  Strip.GetCanvas()->FillRect(Bounds(0, 0, 4, 4));
  Strip.GetCanvas()->GetBrush()->SetColor(clNavy);
  // Bounds takes a width and a height, so this paints columns 1 and 2 of rows 0 and 1: the four
  // ink pixels counted below.
  Strip.GetCanvas()->FillRect(Bounds(1, 0, 2, 2));
  // An assertion that stops the test, because the drawings below rely on the image having index 0.
  ASSERT_EQ(L.AddMasked(&Strip, clLime), 0);
  for (bool Enabled : {true, false}) {
    kt::Canvas Dst(8, 8, RGB(0, 255, 0));
    TkdGlyphDrawParams P;
    P.DC = Dst.dc();
    P.FaceBrush = GetSysColorBrush(COLOR_BTNFACE);
    P.FaceRect = RECT{0, 0, 8, 8};
    P.GlyphRect = RECT{2, 2, 6, 6};
    P.ImageList = &L;
    P.ImageIndex = 0;
    P.Enabled = Enabled;
    // For the disabled pass, flat means the shadow alone, without the highlight copy, so the ink
    // count is 4 in both rounds.
    P.FlatLook = true;  // no fade: it is hot
    P.Hot = true;
    DrawItemGlyph(P);
    const COLORREF Ink = Enabled ? RGB(0, 0, 128) : GetSysColor(COLOR_BTNSHADOW);
    EXPECT_EQ(Dst.Count(Ink), 4) << Enabled;
    // Image pixel (1, 0) drawn at (2, 2) lands here, while (2, 2) itself is the image's
    // transparent corner and must show the face.
    EXPECT_EQ(Dst.At(3, 2), Ink) << Enabled;
    EXPECT_EQ(Dst.At(2, 2), GetSysColor(COLOR_BTNFACE)) << Enabled;
  }
  // An index out of range draws the face alone.
  kt::Canvas Dst(8, 8, RGB(0, 255, 0));
  TkdGlyphDrawParams P;
  P.DC = Dst.dc();
  P.FaceBrush = GetSysColorBrush(COLOR_BTNFACE);
  P.FaceRect = RECT{0, 0, 8, 8};
  P.GlyphRect = RECT{2, 2, 6, 6};
  P.ImageList = &L;
  // The list holds a single image, index 0. The 64 face pixels expected below are the whole 8 x 8
  // face.
  P.ImageIndex = 3;
  DrawItemGlyph(P);
  EXPECT_EQ(Dst.Count(GetSysColor(COLOR_BTNFACE)), 64);
}

// In these cases e is the height less 6 for a right arrow and the width less 8 for a down arrow.
// An odd e gives (e + 1) / 2 and an even one (e - 1) / 2 rounded down, with 3 as the least. The
// size is therefore not monotonic: heights 14, 15 and 16 give 3, 5 and 4. The other dimension
// plays no part: the 19 x 5 rectangle gets an arrow 6 high.
TEST_F(BarDraw, ArrowSizeTable) {
  struct Case {
    const char* Name;
    RECT R;
    bool Down;
    int Size;
  } Cases[] = {
      {"right arrow, 15 high: e 9", {0, 0, 20, 15}, false, 5},
      {"right arrow, 14 high: e 8", {0, 0, 20, 14}, false, 3},
      {"right arrow, 16 high: e 10", {0, 0, 20, 16}, false, 4},
      {"right arrow, 11 high: at least 3", {0, 0, 20, 11}, false, 3},
      {"down arrow, 19 wide: e 11", {0, 0, 19, 5}, true, 6},
      {"down arrow, 4 wide: negative e", {0, 0, 4, 30}, true, 3},
  };
  for (const auto& C : Cases) EXPECT_EQ(ArrowSizeInRect(C.R, C.Down), C.Size) << C.Name;
}

TEST_F(BarDraw, ArrowShapeAndColours) {
  const COLORREF Text = GetSysColor(COLOR_BTNTEXT);
  for (int Size : {1, 3, 4, 7}) {
    kt::Canvas Down(30, 30), Right(30, 30);
    // The rectangle is off the origin and not square, so mixing up the axes or dropping left and
    // top moves the box.
    const RECT R{2, 3, 22, 27};
    DrawArrowOfSize(Down.dc(), R, true, true, false, false, Size);
    DrawArrowOfSize(Right.dc(), R, false, true, false, false, Size);
    // Rows of 2s-1, 2s-3 ... 1 pixels: s squared in all.
    EXPECT_EQ(Down.Count(Text), Size * Size) << Size;
    EXPECT_EQ(Right.Count(Text), Size * Size) << Size;
    // The base is 2 * Size - 1 wide, hence the + 1, and halves round down. For Size 4, DX = (2 +
    // 22 - 8 + 1) / 2 = 8 and DY = (3 + 27 - 4) / 2 = 13, so the arrow fills (8, 13)-(15, 17).
    const int DX = (R.left + R.right - 2 * Size + 1) / 2, DY = (R.top + R.bottom - Size) / 2;
    EXPECT_EQ(Down.InkBox(RGB(255, 255, 255)), (RECT{DX, DY, DX + 2 * Size - 1, DY + Size})) << Size;
    // The same sums with the axes exchanged: for Size 4, RX = 10 and RY = (3 + 27 - 8 + 1) / 2 =
    // 11, giving (10, 11)-(14, 18).
    const int RX = (R.left + R.right - Size) / 2, RY = (R.top + R.bottom - 2 * Size + 1) / 2;
    EXPECT_EQ(Right.InkBox(RGB(255, 255, 255)), (RECT{RX, RY, RX + Size, RY + 2 * Size - 1})) << Size;
  }
  // Hot: highlight text; disabled and not flat: shadow with the highlight etch below.
  kt::Canvas Hot(20, 20, RGB(0, 255, 0)), Etched(20, 20, RGB(0, 255, 0)), Flat(20, 20, RGB(0, 255, 0));
  const RECT R{0, 0, 20, 20};
  DrawArrowOfSize(Hot.dc(), R, true, true, true, false, 4);
  EXPECT_EQ(Hot.Count(GetSysColor(COLOR_HIGHLIGHTTEXT)), 16);
  DrawArrowOfSize(Etched.dc(), R, true, false, false, false, 4);
  DrawArrowOfSize(Flat.dc(), R, true, false, false, true, 4);
  EXPECT_GT(Etched.Count(GetSysColor(COLOR_BTNSHADOW)), 0);
  // The flat arrow keeps all 4 * 4 pixels in the shadow colour; for the etched one just the
  // presence of shadow is asked.
  EXPECT_EQ(Flat.Count(GetSysColor(COLOR_BTNSHADOW)), 16);
  EXPECT_EQ(Flat.Count(GetSysColor(COLOR_BTNHIGHLIGHT)), 0);
  // x = (0 + 20 - 7) div 2 = 6, y = (20 - 4) div 2 = 8: the etch runs from (10, 11) up.
  EXPECT_EQ(Etched.At(10, 11), GetSysColor(COLOR_BTNHIGHLIGHT));
  // The arrow's tip is at (6 + 3, 8 + 3) = (9, 11), so the two etch pixels checked lie right of it
  // and diagonally below it.
  EXPECT_EQ(Etched.At(10, 12), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_GT(Etched.Count(GetSysColor(COLOR_BTNHIGHLIGHT)), 4);
}

TEST_F(BarDraw, GradientHas256BandsEvenInATenPixelRectangle) {
  kt::Canvas Tall(4, 256), Short(4, 10);
  // With 256 rows each band is one row high, so row Y shows band Y. Red rises, blue falls and
  // green has equal ends, which covers all three directions a channel can take.
  FillGradientBands(Tall.dc(), RECT{0, 0, 4, 256}, 0, 255, 10, 10, 255, 0);
  for (int Y : {0, 1, 100, 254, 255}) EXPECT_EQ(Tall.At(2, Y), RGB(Y, 10, 255 - Y)) << Y;
  FillGradientBands(Short.dc(), RECT{0, 0, 4, 10}, 0, 255, 0, 0, 0, 0);
  // Band i covers [MulDiv(i, 10, 256), MulDiv(i + 1, 10, 256)): row 0 is band 12's, the
  // last row band 243's (band 255 is empty).
  EXPECT_EQ(Short.At(0, 0), RGB(12, 0, 0));
  EXPECT_EQ(Short.At(3, 9), RGB(243, 0, 0));
}

TEST_F(BarDraw, CheckedPatternAlternatesFaceAndHighlight) {
  kt::Canvas Dst(16, 16, RGB(0, 255, 0));
  const RECT R{0, 0, 16, 16};
  // The brush is shared by all bars, so it is used here without being deleted. The 16 x 16 area
  // repeats the 8 x 8 pattern twice each way and checks the seam as well.
  FillRect(Dst.dc(), &R, CheckedPatternBrush());
  const COLORREF Face = GetSysColor(COLOR_BTNFACE), Light = GetSysColor(COLOR_BTNHIGHLIGHT);
  for (int Y = 0; Y < 16; ++Y)
    for (int X = 0; X < 16; ++X) ASSERT_EQ(Dst.At(X, Y), (X + Y) % 2 == 0 ? Face : Light) << X << "," << Y;
  // A system colour change rebuilds it.
  const INT Index = COLOR_BTNHIGHLIGHT;
  const COLORREF Pink = RGB(255, 200, 200);
  SetSysColors(1, &Index, &Pink);
  // The brush has the old highlight colour in it; changing the system colour alone does not alter
  // it.
  RefreshDeviceConsts();
  // The brush is asked for anew, since the refresh rebuilds it and a handle kept from before would
  // be stale.
  FillRect(Dst.dc(), &R, CheckedPatternBrush());
  EXPECT_EQ(Dst.At(1, 0), Pink);
  EXPECT_EQ(Dst.At(0, 0), Face);
}

TEST_F(BarDraw, TileBitmapAnchorsTheGridAtTheOriginAndClipsToTheRectangle) {
  TBitmap Tile;
  // Six different colours in a tile 3 wide and 2 high, so each position in the tile can be told
  // apart and rows cannot pass for columns.
  const uint32_t Px[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0x111111, 0x222222, 0x333333};
  klv::classlib::SetBitmapPixels(&Tile, 3, 2, Px);
  kt::Canvas Dst(20, 20, RGB(255, 255, 255));
  // The rectangle (5, 5)-(12, 9) shows the origin's (4, 1)-(11, 5): its first pixel is
  // tile column 4 mod 3 = 1 of row 1 mod 2 = 1.
  TileBitmap(Dst.dc(), RECT{5, 5, 12, 9}, RECT{4, 1, 11, 5}, &Tile);
  EXPECT_EQ(Dst.At(5, 5), RGB(0x22, 0x22, 0x22));
  EXPECT_EQ(Dst.At(6, 5), RGB(0x33, 0x33, 0x33));
  // Column 3 of the grid wraps to tile column 0, still in tile row 1; one row further down, grid
  // row 2 wraps to tile row 0, whose column 1 is green.
  EXPECT_EQ(Dst.At(7, 5), RGB(0x11, 0x11, 0x11));
  EXPECT_EQ(Dst.At(5, 6), RGB(0, 255, 0));
  // The rectangle is 7 x 4 and starts inside a tile, so tiles are cut at all four sides; ink
  // outside this box would mean a missing clip.
  EXPECT_EQ(Dst.InkBox(RGB(255, 255, 255)), (RECT{5, 5, 12, 9}));
  // The DC's clip is back: a fill elsewhere reaches the whole surface.
  const RECT All{0, 0, 20, 20};
  FillRect(Dst.dc(), &All, GetSysColorBrush(COLOR_BTNFACE));
  EXPECT_EQ(Dst.Count(GetSysColor(COLOR_BTNFACE)), 400);
  // Nothing for an empty origin; FillBarBackground falls back to the brush, then the colour.
  TileBitmap(Dst.dc(), RECT{0, 0, 20, 20}, RECT{4, 4, 4, 9}, &Tile);
  EXPECT_EQ(Dst.Count(GetSysColor(COLOR_BTNFACE)), 400);
  TBitmap Empty;
  // A bitmap that was given no size counts as no bitmap, and as no brush is passed either, the
  // fill takes the colour.
  FillBarBackground(Dst.dc(), RECT{0, 0, 5, 5}, RECT{0, 0, 5, 5}, &Empty, clRed);
  EXPECT_EQ(Dst.Count(RGB(255, 0, 0)), 25);
  // Brush and colour are both given here; the text colour in all 25 pixels shows that the brush
  // wins.
  FillBarBackground(Dst.dc(), RECT{0, 0, 5, 5}, RECT{0, 0, 5, 5}, nullptr, clRed, GetSysColorBrush(COLOR_BTNTEXT));
  EXPECT_EQ(Dst.Count(GetSysColor(COLOR_BTNTEXT)), 25);
}

TEST_F(BarDraw, TransparentSizeGripKeepsTheBackground) {
  kt::Canvas Dst(20, 20, RGB(0, 255, 0));
  DrawTransparentSizeGrip(Dst.dc(), RECT{2, 2, 18, 18});
  EXPECT_EQ(Dst.Count(GetSysColor(COLOR_BTNFACE)), 0);
  // The grip's rectangle covers 256 of the 400 pixels and leaves 144 outside, so more than 200
  // green ones means that the ground shows through inside it too.
  EXPECT_GT(Dst.Count(RGB(0, 255, 0)), 200);
  EXPECT_GT(Dst.Count(GetSysColor(COLOR_BTNSHADOW)) + Dst.Count(GetSysColor(COLOR_BTNHIGHLIGHT)), 0);
}

TEST_F(BarDraw, NoGdiObjectLeftByTheHelpers) {
  TBitmap Glyph, Tile;
  MakeGlyph(Glyph);
  const uint32_t Px[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x111111};
  klv::classlib::SetBitmapPixels(&Tile, 2, 2, Px);
  TImageList L(4, 4);
  L.AddMasked(&Glyph, clFuchsia);
  kt::Canvas Dst(64, 64);
  auto Paint = [&] {
    // The five bits of Flags run through 32 combinations. Some bits drive two settings, for
    // instance 2 sets both FlatLook and TransparentFace, so those are not tried apart.
    for (int Flags = 0; Flags < 32; ++Flags) {
      TkdGlyphDrawParams P;
      P.DC = Dst.dc();
      P.FaceBrush = GetSysColorBrush(COLOR_BTNFACE);
      P.FaceRect = RECT{0, 0, 20, 20};
      P.GlyphRect = RECT{2, 2, 10, 10};
      // Bit 16 drops the bitmap so that the drawer falls back to the image list; the list is set
      // in both halves and gives way to the bitmap.
      P.Bitmap = Flags & 16 ? nullptr : &Glyph;
      P.ImageList = &L;
      P.ImageIndex = 0;
      P.Enabled = Flags & 1;
      P.FlatLook = Flags & 2;
      P.Hot = P.ShadowOnHot = Flags & 4;
      P.TintColor = Flags & 8 ? clBlue : clNone;
      P.TransparentFace = Flags & 2;
      DrawItemGlyph(P);
      // The same bits serve as PointsDown, Enabled, Hot and Flat, so all 16 arrow variants are
      // drawn, each twice.
      DrawArrowInRect(Dst.dc(), RECT{20, 0, 40, 20}, Flags & 1, Flags & 2, Flags & 4, Flags & 8);
    }
    TileBitmap(Dst.dc(), RECT{0, 20, 30, 40}, RECT{3, 3, 33, 23}, &Tile);
    FillBarBackground(Dst.dc(), RECT{0, 40, 10, 50}, RECT{0, 40, 10, 50}, nullptr, clRed);
    FillGradientBands(Dst.dc(), RECT{30, 20, 60, 60}, 0, 255, 0, 255, 0, 255);
    DrawTransparentSizeGrip(Dst.dc(), RECT{40, 40, 60, 60});
    DrawDropDownCloseButton(Dst.dc(), RECT{0, 44, 64, 64}, true, 3, true, true);
    FrameHighlight(Dst.dc(), RECT{0, 0, 64, 64});
    GetRealColor(clBtnFace);
  };
  Paint();  // the platform's one-time caches
  // Counted after a first full round, with the canvas, bitmaps and list alive, so the second round
  // must leave the number exactly equal; a single object leaked by one drawing breaks it.
  const int Before = klv::platform::test::LiveGdiObjectCount();
  Paint();
  EXPECT_EQ(klv::platform::test::LiveGdiObjectCount(), Before);
}

class MouseLeave : public klv::platform::testutil::UserTest {};

TEST_F(MouseLeave, TrackedOnceAndReportedWhenTheMouseLeavesOrOnCancel) {
  namespace pt = klv::platform::test;
  HWND W = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 200, 200});
  Top(WS_POPUP | WS_VISIBLE, RECT{250, 250, 350, 350});  // where the mouse goes
  // The pointer must be inside W before tracking starts, or there would be no leave to wait for.
  pt::MouseMove(150, 150);
  pt::PumpMessages();
  EXPECT_FALSE(IsTrackingMouseLeave(W));
  TrackMouseLeave(W);
  // The second request must change nothing: one WM_MOUSELEAVE is expected below, not two.
  TrackMouseLeave(W);
  EXPECT_TRUE(IsTrackingMouseLeave(W));
  pt::MouseMove(300, 300);
  pt::PumpMessages();
  EXPECT_EQ(rec.Count(WM_MOUSELEAVE, W), 1);
  EXPECT_FALSE(IsTrackingMouseLeave(W));
  // Cancelling reports the leave at once, and nothing more comes when the mouse goes.
  pt::MouseMove(150, 150);
  pt::PumpMessages();
  TrackMouseLeave(W);
  CancelMouseLeave(W);
  // The count runs on from the first leave, so 2 means one more. No messages are pumped after the
  // cancel, which shows that the message is sent and not posted.
  EXPECT_EQ(rec.Count(WM_MOUSELEAVE, W), 2);
  EXPECT_FALSE(IsTrackingMouseLeave(W));
  pt::MouseMove(300, 300);
  pt::PumpMessages();
  EXPECT_EQ(rec.Count(WM_MOUSELEAVE, W), 2);
  CancelMouseLeave(W);  // not tracked: nothing sent
  EXPECT_EQ(rec.Count(WM_MOUSELEAVE, W), 2);
}

TEST_F(BarDraw, ThemedCloseButtonAndSizeBox) {
  using klv::platform::test::FakeTheme;
  klv::lookandfeel::testutil::ThemedScope Theme;  // parts of 13 x 13
  // State 2 is the one expected for hot and not pressed, the flags passed to each drawing below.
  const COLORREF Hot = FakeTheme::PartColor(u"Window", kdWP_SMALLCLOSEBUTTON, 2);
  struct Case {
    int Corner;
    RECT Button;
  } Cases[] = {{0, {27, 3, 40, 16}}, {1, {0, 3, 13, 16}}, {3, {0, 3, 13, 16}}};
  for (const auto& C : Cases) {
    kt::Canvas Dst(40, 20, RGB(0, 255, 0));
    DrawThemedCloseButton(Dst.dc(), RECT{0, 0, 40, 20}, true, C.Corner, false);
    // The box of everything that is not button face: it equals the button just when the whole
    // rectangle was filled first. A 13-pixel button at the right end starts at 40 - 13 = 27, and
    // (20 - 13) / 2 = 3 gives its top.
    EXPECT_EQ(Dst.InkBox(GetSysColor(COLOR_BTNFACE)), C.Button) << C.Corner;
    EXPECT_EQ(Dst.At(C.Button.left, C.Button.top), Hot) << C.Corner;
  }
  // The size box, 15 x 15 with its part in the 13 x 13 towards the corner.
  const COLORREF Grip = FakeTheme::PartColor(u"ScrollBar", kdSBP_SIZEBOX, 1);
  struct Box {
    int Corner;
    RECT Part;
  } Boxes[] = {{3, {27, 7, 40, 20}}, {0, {0, 0, 13, 13}}, {1, {27, 0, 40, 13}}, {2, {0, 7, 13, 20}}};
  // Corners 0 and 1 are at the top, 2 and 3 at the bottom, and odd ones at the right. The box goes
  // into that corner, which is why the close button takes the left end for 1 and 3.
  for (const auto& B : Boxes) {
    kt::Canvas Dst(40, 20, RGB(0, 255, 0));
    DrawThemedSizeBox(Dst.dc(), RECT{0, 0, 40, 20}, B.Corner);
    EXPECT_EQ(Dst.BoxOf(Grip), B.Part) << B.Corner;
    // The face-coloured rest is 225 - 169 = 56 pixels, so just the 15 x 15 box is filled and the
    // remainder of the rectangle stays green.
    EXPECT_EQ(Dst.Count(GetSysColor(COLOR_BTNFACE)), 15 * 15 - 13 * 13) << B.Corner;
  }
  EXPECT_EQ(ToolbarThemeFillColor(), static_cast<TColor>(FakeTheme::PropColor(0, 0, TMT_FILLCOLOR)));
}

TEST_F(BarDraw, ToolbarFillColourWithoutATheme) {
  klv::lookandfeel::RestartThemeManager();
  EXPECT_EQ(ToolbarThemeFillColor(), static_cast<TColor>(15));
}

class DropDownFrame : public klv::platform::testutil::UserTest {};

TEST_F(DropDownFrame, GripBandCloseButtonAndGripAtTheirCorners) {
  namespace pt = klv::platform::test;
  // WindowPixel gives 0x00RRGGBB pixels and GetSysColor a COLORREF, so the expected colours are
  // converted before comparing.
  auto Rgb = [](COLORREF C) { return klv::platform::ColorRefToPixel(C); };
  // The window is 120 x 90; inside its one-pixel frame the area is (1, 1)-(119, 89), the source of
  // the 119 and 89 below.
  HWND W = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 220, 190});
  pt::PumpMessages();
  // The frame height includes the separator line, so the band itself is one pixel less.
  const int Band = DropDownFrameHeight() - 1;
  const int GripW = GetSystemMetrics(SM_CXVSCROLL), GripH = GetSystemMetrics(SM_CYHSCROLL);
  const int CloseW = GetSystemMetrics(SM_CXSIZE);
  struct Case {
    int Corner;
    bool BandAtTop, GripAtRight;
  } Cases[] = {{3, false, true}, {2, false, false}, {0, true, false}, {1, true, true}};
  for (const auto& C : Cases) {
    RECT Close{}, Grip{};
    PaintDropDownFrame(W, true, false, C.Corner, Close, Grip, false, false);
    const RECT BandRect = C.BandAtTop ? RECT{1, 1, 119, 1 + Band} : RECT{1, 89 - Band, 119, 89};
    const RECT ExpectedGrip{C.GripAtRight ? 119 - GripW : 1, C.BandAtTop ? 1 : 89 - GripH,
                            C.GripAtRight ? 119 : 1 + GripW, C.BandAtTop ? 1 + GripH : 89};
    EXPECT_EQ(Grip, ExpectedGrip) << C.Corner;
    // The close button at the other end, inset by one pixel across and two along.
    EXPECT_EQ(Close.left, C.GripAtRight ? 2 : 119 - CloseW + 1) << C.Corner;
    EXPECT_EQ(Close.right - Close.left, CloseW - 2) << C.Corner;
    EXPECT_GE(Close.top, BandRect.top) << C.Corner;
    EXPECT_LE(Close.bottom, BandRect.bottom) << C.Corner;
    EXPECT_EQ(pt::WindowPixel(W, 0, 0), Rgb(GetSysColor(COLOR_WINDOWFRAME))) << C.Corner;
    // The separator lies on the band's inner side: the row just below a band at the top, or just
    // above one at the bottom.
    const int SeparatorY = C.BandAtTop ? BandRect.bottom : BandRect.top - 1;
    EXPECT_EQ(pt::WindowPixel(W, 60, SeparatorY), Rgb(GetSysColor(COLOR_WINDOWFRAME))) << C.Corner;
    // x 60 is the middle of the window, between the close button and the grip, so the bare band
    // shows there.
    EXPECT_EQ(pt::WindowPixel(W, 60, (BandRect.top + BandRect.bottom) / 2), Rgb(GetSysColor(COLOR_BTNFACE)))
        << C.Corner;
  }
  // Not sizable: the frame alone, no grip or close button.
  RECT Close{1, 1, 2, 2}, Grip{1, 1, 2, 2};
  PaintDropDownFrame(W, false, true, 3, Close, Grip, false, false);
  EXPECT_TRUE(IsRectEmpty(&Close));
  EXPECT_TRUE(IsRectEmpty(&Grip));
  // The flat look draws the outer frame in the button shadow colour, where the cases above, not
  // flat, expect the window frame colour.
  EXPECT_EQ(pt::WindowPixel(W, 0, 0), Rgb(GetSysColor(COLOR_BTNSHADOW)));
}

}  // namespace
