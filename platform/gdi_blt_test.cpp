/*
 * Checks a GDI-style drawing layer by painting tiny bitmaps and comparing single pixels, return
 * values and object states with results worked out by hand. The tests share no fixture: each one
 * builds its own canvases, DCs and handles, so they can run in any order. Two of them are
 * table-driven: the raster operations run from a list of codes with matching boolean functions,
 * the DIB round trip from a list of depths and row orders. Cleanup follows GDI's ownership rule
 * throughout: an object has to leave its DC before it can be deleted.
 */
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "platform/TestSupport.h"
#include "platform/gdi_test_util.h"

using namespace klv::platform::testing;

namespace {

// Ternary raster operations by their documented boolean formulas over P, S, D.
struct Rop3Case {
  // Used only in failure messages, to tell which table row broke.
  const char* name;
  DWORD rop;
  // The expected result for one bit of pattern, source and destination. A plain function pointer
  // is enough because the lambdas in the table capture nothing.
  bool (*f)(bool p, bool s, bool d);
};

// Bits 16 to 23 of a code are its truth table, indexed by P*4 + S*2 + D. For 0xE2 bits 1, 5, 6 and
// 7 are set, so the result is 1 for PSD = 001, 101, 110 and 111. That is D where S is 0 and P
// where S is 1, just what the lambda computes. A new row needs a function that agrees with its
// byte in this way.
const Rop3Case kRops[] = {
    {"SRCCOPY", SRCCOPY, [](bool, bool s, bool) { return s; }},
    {"SRCAND", SRCAND, [](bool, bool s, bool d) { return s && d; }},
    {"SRCPAINT", SRCPAINT, [](bool, bool s, bool d) { return s || d; }},
    {"SRCINVERT", SRCINVERT, [](bool, bool s, bool d) { return s != d; }},
    {"SRCERASE", SRCERASE, [](bool, bool s, bool d) { return s && !d; }},
    {"NOTSRCCOPY", NOTSRCCOPY, [](bool, bool s, bool) { return !s; }},
    {"NOTSRCERASE", NOTSRCERASE, [](bool, bool s, bool d) { return !(s || d); }},
    {"MERGECOPY", MERGECOPY, [](bool p, bool s, bool) { return p && s; }},
    {"MERGEPAINT", MERGEPAINT, [](bool, bool s, bool d) { return !s || d; }},
    {"PATCOPY", PATCOPY, [](bool p, bool, bool) { return p; }},
    {"PATPAINT", PATPAINT, [](bool p, bool s, bool d) { return p || !s || d; }},
    {"PATINVERT", PATINVERT, [](bool p, bool, bool d) { return p != d; }},
    {"DSTINVERT", DSTINVERT, [](bool, bool, bool d) { return !d; }},
    {"BLACKNESS", BLACKNESS, [](bool, bool, bool) { return false; }},
    {"WHITENESS", WHITENESS, [](bool, bool, bool) { return true; }},
    // Two codes without names, given by their truth-table byte: DSPDxax (0xE2) and DSPxx (0x96).
    {"DSPDxax", 0x00E20746, [](bool p, bool s, bool d) { return ((p != d) && s) != d; }},
    {"DSPxx", 0x00960169, [](bool p, bool s, bool d) { return (p != s) != d; }},
};

// Black and white pixels stand for all-zero and all-one bits, so a solid 2x2 blit evaluates the
// operation for one P, S, D triple. Eight triples cover the whole truth table of a code.
TEST(Rop3, NamedOperationsOverEveryBitCombination) {
  for (const Rop3Case& k : kRops) {
    for (int p = 0; p < 2; ++p)
      for (int s = 0; s < 2; ++s)
        for (int d = 0; d < 2; ++d) {
          Canvas src(2, 2, s ? kWhite : kBlack);
          Canvas dst(2, 2, d ? kWhite : kBlack);
          // The pattern operand P comes from the brush selected into the destination DC, not from
          // the source DC.
          HBRUSH br = CreateSolidBrush(p ? kWhite : kBlack);
          HGDIOBJ old = SelectObject(dst.dc(), br);
          ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, k.rop)) << k.name;
          EXPECT_EQ(dst.At(1, 1), k.f(p, s, d) ? kWhite : kBlack) << k.name << " P" << p << " S" << s << " D" << d;
          // The old brush goes back first, because deleting a brush that is still selected is
          // refused and would leave one behind on each pass.
          SelectObject(dst.dc(), old);
          DeleteObject(br);
        }
  }
}

// Mixed bit patterns show that the operation works on bits, not on whole colours. XOR gives F0^FF
// = 0F, 0F^00 = 0F and AA^0F = A5. The AND then runs on that result: 0F&F0 = 00, 0F&0F = 0F, A5&AA
// = A0. The second check therefore depends on the first blit.
TEST(Rop3, OperationsAreBitwisePerChannel) {
  Canvas src(2, 2, RGB(0xF0, 0x0F, 0xAA));
  Canvas dst(2, 2, RGB(0xFF, 0x00, 0x0F));
  BitBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, SRCINVERT);
  EXPECT_EQ(dst.At(0, 0), RGB(0x0F, 0x0F, 0xA5));
  BitBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, SRCAND);
  EXPECT_EQ(dst.At(0, 0), RGB(0x00, 0x0F, 0xA0));
}

TEST(Blt, MonochromeAndColourConversions) {
  // Mono source: 0 bits take the destination's text colour, 1 bits its background.
  HDC mono = CreateCompatibleDC(nullptr);
  const uint16_t rows[2] = {0x4000, 0x8000};  // row 0: pixel 1 set; row 1: pixel 0 set
  // CreateBitmap expects each row padded to a WORD with the leftmost pixel in the top bit of the
  // first byte. The high byte is therefore written out first; passing the uint16_t array directly
  // would put the low byte first on a little-endian machine.
  uint8_t bits[4] = {static_cast<uint8_t>(rows[0] >> 8), 0, static_cast<uint8_t>(rows[1] >> 8), 0};
  HBITMAP mb = CreateBitmap(2, 2, 1, 1, bits);
  HGDIOBJ oldMono = SelectObject(mono, mb);
  Canvas c(4, 4, kWhite);
  // The two colours are set on the destination DC, since that is the one consulted when a mono
  // source is expanded. Row 0 is 0x40, bits 0 then 1, so it becomes red then blue; row 1 is 0x80
  // and comes out reversed.
  SetTextColor(c.dc(), kRed);
  SetBkColor(c.dc(), kBlue);
  BitBlt(c.dc(), 0, 0, 2, 2, mono, 0, 0, SRCCOPY);
  EXPECT_EQ(c.At(0, 0), kRed);
  EXPECT_EQ(c.At(1, 0), kBlue);
  EXPECT_EQ(c.At(0, 1), kBlue);
  EXPECT_EQ(c.At(1, 1), kRed);

  // Colour to mono: pixels equal to the source DC's background become 1 (white).
  Canvas col(2, 1, kGreen);
  SetPixel(col.dc(), 1, 0, kRed);
  // For this direction the background colour of the source DC decides. Pixel 0 is green and
  // matches it, so it becomes 1; red does not match and becomes 0.
  SetBkColor(col.dc(), kGreen);
  BitBlt(mono, 0, 0, 2, 1, col.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(mono, 0, 0), kWhite);
  EXPECT_EQ(GetPixel(mono, 1, 0), kBlack);
  // Drawing colours into a mono bitmap gives black or white only.
  SetPixel(mono, 0, 1, RGB(200, 200, 200));
  // A colour that is neither black nor white goes to the nearer of the two: 200 grey turns white,
  // 40 grey turns black.
  SetPixel(mono, 1, 1, RGB(40, 40, 40));
  EXPECT_EQ(GetPixel(mono, 0, 1), kWhite);
  EXPECT_EQ(GetPixel(mono, 1, 1), kBlack);
  SelectObject(mono, oldMono);
  DeleteObject(mb);
  DeleteDC(mono);
}

TEST(Blt, CreateBitmapReadsItsBitsAtTheGivenDepth) {
  // 24 bpp rows are padded to a WORD: 2 pixels = 6 bytes, already even.
  const uint8_t rgb24[12] = {0, 0, 255, 255, 0, 0, 0, 255, 0, 255, 255, 255};
  HBITMAP b24 = CreateBitmap(2, 2, 1, 24, rgb24);
  klv::platform::Surface* s = klv::platform::SurfaceOfBitmap(b24);
  // Input bytes are in blue, green, red order, so 0, 0, 255 is red. A Surface pixel reads as
  // 0xRRGGBB, the reverse of a COLORREF, which is why these checks use literals and not the kRed
  // style constants.
  EXPECT_EQ(s->At(0, 0), 0xFF0000u);
  EXPECT_EQ(s->At(1, 0), 0x0000FFu);
  EXPECT_EQ(s->At(0, 1), 0x00FF00u);
  EXPECT_EQ(s->At(1, 1), 0xFFFFFFu);
  uint8_t back[12] = {};
  // With a null buffer the call only reports the size needed: 2 rows of 6 bytes.
  EXPECT_EQ(GetBitmapBits(b24, 0, nullptr), 12);
  EXPECT_EQ(GetBitmapBits(b24, sizeof back, back), 12);
  EXPECT_EQ(std::memcmp(back, rgb24, sizeof back), 0);
  EXPECT_EQ(GetBitmapBits(b24, 5, back), 5);  // never more than asked
  DeleteObject(b24);
  const uint32_t rgb32[2] = {0x00112233, 0x00445566};
  HBITMAP b32 = CreateBitmap(2, 1, 1, 32, rgb32);
  EXPECT_EQ(klv::platform::SurfaceOfBitmap(b32)->At(1, 0), 0x445566u);
  uint32_t out[2] = {};
  EXPECT_EQ(GetBitmapBits(b32, sizeof out, out), 8);
  EXPECT_EQ(out[0], 0x00112233u);
  DeleteObject(b32);
}

TEST(Blt, FreshMemoryDCHasOneByOneMonoBitmap) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
  BITMAP info;
  // GetObject returns the number of bytes it stored, so a full-size result shows that info was
  // filled before its fields are read.
  ASSERT_EQ(GetObject(bm, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 1);
  EXPECT_EQ(info.bmHeight, 1);
  EXPECT_EQ(info.bmBitsPixel, 1);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 1);
  // A bitmap "compatible" with it is monochrome too.
  HBITMAP c = CreateCompatibleBitmap(dc, 8, 8);
  GetObject(c, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 1);
  DeleteObject(c);
  DeleteDC(dc);
}

// Source and destination are the same bitmap, so the copy has to behave as if the source had been
// read completely before anything was written.
TEST(Blt, OverlappingScrollWithinOneBitmap) {
  Canvas c(10, 1);
  for (int x = 0; x < 10; ++x) SetPixel(c.dc(), x, 0, RGB(x, 0, 0));
  // Moving right by 2, a naive left-to-right loop would read pixels it had already overwritten:
  // pixel 4 would get 0 from the new pixel 2 instead of its proper 2.
  BitBlt(c.dc(), 2, 0, 8, 1, c.dc(), 0, 0, SRCCOPY);
  for (int x = 2; x < 10; ++x) EXPECT_EQ(GetRValue(c.At(x, 0)), x - 2) << x;
  // Moving left is the opposite hazard, where a right-to-left loop would fail. Pixels 2 to 9 now
  // hold 0 to 7, so the copy brings 0 to 7 back to the start.
  BitBlt(c.dc(), 0, 0, 8, 1, c.dc(), 2, 0, SRCCOPY);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(GetRValue(c.At(x, 0)), x) << x;
}

TEST(Blt, StretchCheckerboard) {
  Canvas src(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) SetPixel(src.dc(), x, y, (x + y) % 2 ? kBlack : kWhite);
  Canvas big(8, 8, kRed);
  SetStretchBltMode(big.dc(), COLORONCOLOR);
  StretchBlt(big.dc(), 0, 0, 8, 8, src.dc(), 0, 0, 4, 4, SRCCOPY);
  // At exactly 2:1 each source pixel fills a 2x2 block, so halving x and y gives the source
  // position.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(big.At(x, y), ((x / 2) + (y / 2)) % 2 ? kBlack : kWhite) << x << "," << y;
  // Mirroring with a negative width.
  Canvas mir(4, 4, kRed);
  // Starting at x = 3 with width -4 covers columns 3 down to 0. On a checkerboard, columns x and 3
  // - x always differ in colour, so a copy that ignored the sign would fail at each x.
  StretchBlt(mir.dc(), 3, 0, -4, 4, src.dc(), 0, 0, 4, 4, SRCCOPY);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(mir.At(x, 1), src.At(3 - x, 1)) << x;
  // Shrinking 2:1 with BLACKONWHITE keeps black (AND of the pair); WHITEONBLACK keeps white.
  Canvas half(2, 2, kRed);
  SetStretchBltMode(half.dc(), BLACKONWHITE);
  StretchBlt(half.dc(), 0, 0, 2, 2, src.dc(), 0, 0, 4, 4, SRCCOPY);
  // Each destination pixel covers a 2x2 block holding two black and two white pixels, so combining
  // with AND turns all 4 pixels black and the later pass with OR turns all 4 white.
  EXPECT_EQ(half.Count(kBlack), 4);
  SetStretchBltMode(half.dc(), WHITEONBLACK);
  StretchBlt(half.dc(), 0, 0, 2, 2, src.dc(), 0, 0, 4, 4, SRCCOPY);
  EXPECT_EQ(half.Count(kWhite), 4);
}

TEST(Blt, TransparentAndMaskBlt) {
  Canvas src(3, 1, kGreen);
  SetPixel(src.dc(), 1, 0, kRed);
  Canvas dst(3, 1, kBlue);
  // Source pixels equal to the key colour, green here, are skipped and leave the blue destination
  // showing; only the red middle pixel is copied.
  TransparentBlt(dst.dc(), 0, 0, 3, 1, src.dc(), 0, 0, 3, 1, kGreen);
  EXPECT_EQ(dst.At(0, 0), kBlue);
  EXPECT_EQ(dst.At(1, 0), kRed);
  // MaskBlt: SRCCOPY where the mask is 1, keep the destination where it is 0.
  uint8_t mbits[2] = {0xA0, 0};  // 1 0 1
  HBITMAP mask = CreateBitmap(3, 1, 1, 1, mbits);
  Canvas d2(3, 1, kBlue);
  // MAKEROP4 takes the operation for mask bits of 1 first and the one for mask bits of 0 second.
  // Swapping them would invert the picture.
  MaskBlt(d2.dc(), 0, 0, 3, 1, src.dc(), 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029));
  EXPECT_EQ(d2.At(0, 0), kGreen);
  EXPECT_EQ(d2.At(1, 0), kBlue);
  EXPECT_EQ(d2.At(2, 0), kGreen);
  DeleteObject(mask);
}

TEST(Blt, AlphaBlendConstantAndPerPixel) {
  Canvas src(2, 1, kWhite);
  Canvas dst(2, 1, kBlack);
  // The last field is 0, so per-pixel alpha is ignored and the constant 128 applies to the whole
  // source: 255 * 128 / 255 gives 128 over black.
  BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
  ASSERT_TRUE(AlphaBlend(dst.dc(), 0, 0, 2, 1, src.dc(), 0, 0, 2, 1, half));
  EXPECT_EQ(dst.At(0, 0), RGB(128, 128, 128));
  // Per-pixel alpha: premultiplied source, alpha in the high byte.
  auto* s = klv::platform::SurfaceOfBitmap(src.bitmap());
  s->At(0, 0) = 0x80808080u;  // 50% white, premultiplied
  s->At(1, 0) = 0x00000000u;  // fully transparent
  Canvas d2(2, 1, kRed);
  // A constant alpha of 255 leaves the pixel's own alpha as the only weight. Over red, the red
  // channel is 128 + 255 * (255 - 128) / 255 = 255, while green and blue are 128 + 0. The source
  // is not multiplied by alpha again, as it is already premultiplied.
  BLENDFUNCTION pp{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(d2.dc(), 0, 0, 2, 1, src.dc(), 0, 0, 2, 1, pp);
  EXPECT_EQ(d2.At(0, 0), RGB(255, 128, 128));
  EXPECT_EQ(d2.At(1, 0), kRed);
  // A source rectangle outside the source bitmap is refused.
  EXPECT_FALSE(AlphaBlend(d2.dc(), 0, 0, 2, 1, src.dc(), 1, 0, 2, 1, half));
}

TEST(Gradient, HorizontalAndVerticalEndpoints) {
  Canvas c(64, 16);
  // Vertex colours are 16 bits per channel with the 8-bit value in the high byte, so 0xFF00 means
  // 255. The second vertex is the exclusive lower right corner.
  TRIVERTEX v[2] = {{0, 0, 0xFF00, 0, 0, 0}, {64, 16, 0, 0, 0xFF00, 0}};
  // The members are indices into the vertex array, not coordinates.
  GRADIENT_RECT gr{0, 1};
  ASSERT_TRUE(GradientFill(c.dc(), v, 2, &gr, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(c.At(0, 0), RGB(255, 0, 0));
  // The end colour belongs to x = 64, one past the last column. Column 63 is still 1/64 short of
  // it: red is about 255/64, just under 4, and blue about 251, hence the tolerances.
  COLORREF last = c.At(63, 15);
  EXPECT_LE(GetRValue(last), 4);
  EXPECT_GE(GetBValue(last), 251);
  for (int x = 1; x < 64; ++x) EXPECT_LE(GetRValue(c.At(x, 5)), GetRValue(c.At(x - 1, 5)));
  EXPECT_EQ(c.At(10, 0), c.At(10, 15));  // constant down each column
  ASSERT_TRUE(GradientFill(c.dc(), v, 2, &gr, 1, GRADIENT_FILL_RECT_V));
  EXPECT_EQ(c.At(30, 0), RGB(255, 0, 0));
  EXPECT_EQ(c.At(0, 7), c.At(63, 7));
  // Index 5 lies beyond the two vertices passed, so the call has to fail instead of reading past
  // the array.
  GRADIENT_RECT bad{0, 5};
  EXPECT_FALSE(GradientFill(c.dc(), v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
}

// One pixel format to try: bits per pixel, and whether image row 0 comes first in memory.
struct DibCase {
  int bpp;
  bool topDown;
};

// Each case draws a known pattern into a DIB section, looks at the raw memory for the depths with
// an easy expected byte, then reads the image back at 32 bpp and compares all pixels.
TEST(Dib, SectionRoundTripThroughGetDIBits) {
  for (DibCase k : {DibCase{1, false}, DibCase{4, true}, DibCase{8, false}, DibCase{24, false}, DibCase{24, true},
                    DibCase{32, false}, DibCase{16, true}}) {
    const int W = 9, H = 5;
    // BITMAPINFO declares room for a single colour entry, so a byte buffer provides the header
    // plus a full 256-entry palette.
    std::vector<char> mem(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* bi = reinterpret_cast<BITMAPINFO*>(mem.data());
    bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi->bmiHeader.biWidth = W;
    // A negative height marks the DIB as top-down.
    bi->bmiHeader.biHeight = k.topDown ? -H : H;
    bi->bmiHeader.biPlanes = 1;
    bi->bmiHeader.biBitCount = static_cast<WORD>(k.bpp);
    // Palette: black, white, red, blue, then greys.
    RGBQUAD* pal = bi->bmiColors;
    for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    pal[0] = RGBQUAD{0, 0, 0, 0};
    pal[1] = RGBQUAD{255, 255, 255, 0};
    // A 1 bpp image can only refer to entries 0 and 1, so the extra colours matter from 4 bpp on.
    // RGBQUAD starts with blue, so {0, 0, 255, 0} is red.
    if (k.bpp >= 4) {
      pal[2] = RGBQUAD{0, 0, 255, 0};
      pal[3] = RGBQUAD{255, 0, 0, 0};
    }
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    // The call hands back a pointer to the section's pixel memory. That memory belongs to the
    // bitmap, so bits may be used only until dib is deleted.
    HBITMAP dib = CreateDIBSection(dc, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr) << k.bpp;
    ASSERT_NE(bits, nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    // Draw through GDI, which writes the DIB's own bits.
    auto colour = [&](int x, int y) -> COLORREF {
      if (k.bpp == 1) return (x + y) % 2 ? kWhite : kBlack;
      COLORREF cs[4] = {kBlack, kWhite, kRed, kBlue};
      // Row 0 runs black, white, red, blue and repeats; row 1 starts at red. The channels are only
      // 0 or 255, so even the 16 bpp case can give them back exactly.
      return cs[(x + 2 * y) % 4];
    };
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) SetPixel(dc, x, y, colour(x, y));
    // Row 0 of the image is the first row in memory only when top-down.
    int stride = ((W * k.bpp + 31) / 32) * 4;
    const uint8_t* firstRow = static_cast<uint8_t*>(bits) + (k.topDown ? 0 : stride * (H - 1));
    if (k.bpp == 32) {
      EXPECT_EQ(firstRow[4 * 2 + 2], 255) << "red at (2,0) in BGRA";
    }
    if (k.bpp == 1) {
      // The leftmost pixel is the top bit. Row 0 alternates black (0) and white (1), which gives
      // 01010101.
      EXPECT_EQ(firstRow[0], 0x55) << "0 1 0 1 0 1 0 1";
    }
    // Read back as 32 bpp top-down.
    BITMAPINFO q{};
    q.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    q.bmiHeader.biWidth = W;
    q.bmiHeader.biHeight = -H;
    q.bmiHeader.biPlanes = 1;
    q.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> out(W * H);
    // GetDIBits requires that the bitmap is not selected into a DC, so it is taken out before the
    // read.
    SelectObject(dc, old);
    ASSERT_EQ(GetDIBits(dc, dib, 0, H, out.data(), &q, DIB_RGB_COLORS), H) << k.bpp;
    // The mask drops the unused high byte, and PixelToColorRef bridges the differing channel
    // orders of DIB pixels and COLORREF.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        ASSERT_EQ(klv::platform::PixelToColorRef(out[static_cast<size_t>(y * W + x)] & 0xFFFFFF), colour(x, y))
            << "bpp " << k.bpp << " at " << x << "," << y;
    // The header query fills in the size.
    BITMAPINFO hq{};
    hq.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // A bit count of 0 together with a null buffer asks for the header alone; no pixels are
    // written.
    EXPECT_NE(GetDIBits(dc, dib, 0, H, nullptr, &hq, DIB_RGB_COLORS), 0);
    EXPECT_EQ(hq.bmiHeader.biWidth, W);
    EXPECT_EQ(hq.bmiHeader.biBitCount, k.bpp);
    DeleteObject(dib);
    DeleteDC(dc);
  }
}

TEST(Dib, SetDIBitsAndStretchDIBitsBottomUp) {
  // A 2x2 bottom-up 24-bit DIB: memory row 0 is the bottom row.
  uint8_t bits[2 * 8] = {0,   0, 255, 0,   255, 0,   0, 0,   // bottom: red, green
                         255, 0, 0,   255, 255, 255, 0, 0};  // top: blue, white
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 2;
  bi.bmiHeader.biHeight = 2;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  Canvas c(4, 4);
  // Each 6-byte row carries 2 bytes of padding. Memory row 0 is the bottom, so its red and green
  // appear at y = 1, and the blue and white row at y = 0. The return value is the number of scan
  // lines handled.
  EXPECT_EQ(StretchDIBits(c.dc(), 0, 0, 2, 2, 0, 0, 2, 2, bits, &bi, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(c.At(0, 0), kBlue);
  EXPECT_EQ(c.At(1, 0), kWhite);
  EXPECT_EQ(c.At(0, 1), kRed);
  EXPECT_EQ(c.At(1, 1), kGreen);
  HBITMAP bm = CreateCompatibleBitmap(c.dc(), 2, 2);
  EXPECT_EQ(SetDIBits(c.dc(), bm, 0, 2, bits, &bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(klv::platform::SurfaceOfBitmap(bm)->At(0, 1), 0xFF0000u);
  Canvas d(4, 4);
  // The same image placed at (1,1) puts its top left blue at (1,1) and its bottom right green at
  // (2,2).
  EXPECT_EQ(SetDIBitsToDevice(d.dc(), 1, 1, 2, 2, 0, 0, 0, 2, bits, &bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(d.At(1, 1), kBlue);
  EXPECT_EQ(d.At(2, 2), kGreen);
  // A malformed header is refused.
  bi.bmiHeader.biBitCount = 7;
  EXPECT_EQ(StretchDIBits(c.dc(), 0, 0, 2, 2, 0, 0, 2, 2, bits, &bi, DIB_RGB_COLORS, SRCCOPY), 0);
  DeleteObject(bm);
}

TEST(Objects, SelectDeleteAndGetObject) {
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN pen = CreatePen(PS_DASH, 1, kRed);
  HGDIOBJ old = SelectObject(dc, pen);
  // SelectObject returns the object it replaces, and a new DC starts with the stock black pen.
  EXPECT_EQ(old, GetStockObject(BLACK_PEN));
  EXPECT_FALSE(DeleteObject(pen));  // still selected: refused, stays valid
  LOGPEN lp{};
  ASSERT_EQ(GetObject(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));
  EXPECT_EQ(lp.lopnColor, kRed);
  // Getting the pen back here confirms that the refused deletion did not disturb the selection.
  // Only after this step can it be deleted.
  EXPECT_EQ(SelectObject(dc, old), pen);
  EXPECT_TRUE(DeleteObject(pen));
  // Once deleted, the handle has no type and yields no data.
  EXPECT_EQ(GetObjectType(pen), 0u);
  EXPECT_EQ(GetObject(pen, sizeof lp, &lp), 0);
  // Stock objects survive deletion.
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), OBJ_BRUSH);
  EXPECT_EQ(GetObjectType(dc), OBJ_MEMDC);
  EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_GUI_FONT)), OBJ_FONT);
  EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(0xDEAD0)), nullptr);
  // A bitmap can be selected into one DC at a time.
  HBITMAP bm = CreateBitmap(4, 4, 1, 32, nullptr);
  HDC dc2 = CreateCompatibleDC(nullptr);
  HGDIOBJ ob = SelectObject(dc, bm);
  EXPECT_NE(ob, nullptr);
  EXPECT_EQ(SelectObject(dc2, bm), nullptr);
  EXPECT_FALSE(DeleteObject(bm));
  SelectObject(dc, ob);
  EXPECT_TRUE(DeleteObject(bm));
  // Deleting the DC lets go of what it held.
  HDC dc3 = CreateCompatibleDC(nullptr);
  HBITMAP held = CreateBitmap(2, 2, 1, 32, nullptr);
  HPEN heldPen = CreatePen(PS_SOLID, 1, kRed);
  SelectObject(dc3, held);
  SelectObject(dc3, heldPen);
  // Saving adds a second hold on the bitmap and pen, in the saved state as well as the current
  // one. DeleteDC has to release both, or the two deletions below would be refused.
  SaveDC(dc3);
  DeleteDC(dc3);
  EXPECT_TRUE(DeleteObject(held));
  EXPECT_TRUE(DeleteObject(heldPen));
  // Brushes report their style; a hatch keeps its index.
  HBRUSH h = CreateHatchBrush(HS_DIAGCROSS, kBlue);
  LOGBRUSH lb;
  GetObject(h, sizeof lb, &lb);
  EXPECT_EQ(lb.lbStyle, BS_HATCHED);
  EXPECT_EQ(lb.lbHatch, static_cast<ULONG_PTR>(HS_DIAGCROSS));
  EXPECT_EQ(CreateHatchBrush(9, kBlue), nullptr);
  DeleteObject(h);
  DeleteDC(dc2);
  DeleteDC(dc);
}

// The saved states form a stack: l1 holds red text and the stock pen, l2 holds green text and the
// blue pen.
TEST(Objects, SaveAndRestoreIncludingNegativeLevels) {
  Canvas c(4, 4);
  HDC dc = c.dc();
  SetTextColor(dc, kRed);
  int l1 = SaveDC(dc);
  SetTextColor(dc, kGreen);
  HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
  SelectObject(dc, pen);
  int l2 = SaveDC(dc);
  EXPECT_EQ(l2, l1 + 1);
  SetTextColor(dc, kBlue);
  SetMapMode(dc, MM_ANISOTROPIC);
  // A negative level counts back from the newest state, so -1 returns to l2 and undoes the blue
  // text and the map mode.
  EXPECT_TRUE(RestoreDC(dc, -1));
  EXPECT_EQ(GetTextColor(dc), kGreen);
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  // A positive level names a state directly. Restoring it removes that state and any above it,
  // which leaves the stack empty for the two failing calls below.
  EXPECT_TRUE(RestoreDC(dc, l1));
  EXPECT_EQ(GetTextColor(dc), kRed);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_FALSE(RestoreDC(dc, l1));  // that state is gone
  EXPECT_FALSE(RestoreDC(dc, -1));
  EXPECT_TRUE(DeleteObject(pen));  // no longer held by any saved state
  // The clip region is part of the saved state.
  SaveDC(dc);
  // The clip shrinks to one pixel after the save, so the box must be the full 4x4 again once the
  // state is restored.
  IntersectClipRect(dc, 0, 0, 1, 1);
  RestoreDC(dc, -1);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{0, 0, 4, 4}));
}

TEST(Objects, DeviceCapsOfAScreenDC) {
  Canvas c(4, 4);
  EXPECT_EQ(GetDeviceCaps(c.dc(), LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(c.dc(), LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(c.dc(), BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(c.dc(), PLANES), 1);
  // Devices deeper than 8 bits per pixel report -1, as they have no fixed colour table.
  EXPECT_EQ(GetDeviceCaps(c.dc(), NUMCOLORS), -1);
  EXPECT_EQ(GetDeviceCaps(c.dc(), TECHNOLOGY), DT_RASDISPLAY);
  EXPECT_TRUE(GetDeviceCaps(c.dc(), RASTERCAPS) & RC_STRETCHBLT);
  EXPECT_EQ(GetDeviceCaps(c.dc(), PHYSICALWIDTH), 0);
  // The screen size is not a property of the canvas: the DC made beforehand reports the new size
  // straight away.
  klv::platform::SetScreenSize(1600, 900);
  EXPECT_EQ(GetDeviceCaps(c.dc(), HORZRES), 1600);
  EXPECT_EQ(GetDeviceCaps(c.dc(), VERTRES), 900);
  klv::platform::SetScreenSize(1280, 1024);
}

TEST(Icons, MaskAndImageCombine) {
  // 2x1 icon: pixel 0 opaque red, pixel 1 transparent (mask 1, colour black).
  uint8_t mbits[2] = {0x40, 0};
  HBITMAP mask = CreateBitmap(2, 1, 1, 1, mbits);
  Canvas colour(2, 1, kBlack);
  SetPixel(colour.dc(), 0, 0, kRed);
  HBITMAP colourCopy = CreateBitmap(2, 1, 1, 32, nullptr);
  HDC tmp = CreateCompatibleDC(nullptr);
  HGDIOBJ o = SelectObject(tmp, colourCopy);
  BitBlt(tmp, 0, 0, 2, 1, colour.dc(), 0, 0, SRCCOPY);
  SelectObject(tmp, o);
  DeleteDC(tmp);
  ICONINFO ii{TRUE, 0, 0, mask, colourCopy};
  HICON icon = CreateIconIndirect(&ii);
  ASSERT_NE(icon, nullptr);
  DeleteObject(mask);  // the icon keeps copies
  DeleteObject(colourCopy);
  Canvas c(4, 2, kBlue);
  // Width and height 0 without DI_DEFAULTSIZE mean the icon's own size, 2x1. Drawn at (1,1), the
  // red pixel lands at x = 1; at x = 2 the mask keeps the background and the black colour adds
  // nothing, so blue remains.
  EXPECT_TRUE(DrawIconEx(c.dc(), 1, 1, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(c.At(1, 1), kRed);
  EXPECT_EQ(c.At(2, 1), kBlue);
  EXPECT_TRUE(DestroyIcon(icon));
  // A destroyed handle is no longer an icon, so a second call reports failure.
  EXPECT_FALSE(DestroyIcon(icon));
}

TEST(Png, WriteAndReadBack) {
  Canvas c(5, 3, kBlue);
  SetPixel(c.dc(), 4, 2, kRed);
  std::string path = std::string(klv::testing::BinaryDir()) + "/gdi_png_test.png";
  std::string err;
  ASSERT_TRUE(klv::platform::WritePng(c.bitmap(), path, &err)) << err;
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // umask can only be read by setting it, so it is cleared and put back at once. With a mask of
  // 022 the file should have mode 0644.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);  // a normal new file, not a private temporary
  klv::platform::Surface s;
  ASSERT_TRUE(klv::platform::ReadPng(path, &s, &err)) << err;
  EXPECT_EQ(s.Width(), 5);
  EXPECT_EQ(s.Height(), 3);
  EXPECT_EQ(s.At(4, 2), 0xFF0000u);
  EXPECT_EQ(s.At(0, 0), 0x0000FFu);
  // A DC area, and errors instead of crashes on bad input.
  ASSERT_TRUE(klv::platform::WritePng(c.dc(), RECT{3, 1, 5, 3}, path, &err)) << err;
  // The same path was overwritten with a 2x2 area, as right and bottom are exclusive. The red
  // pixel at (4,2) moves to (4 - 3, 2 - 1) = (1,1).
  klv::platform::ReadPng(path, &s, &err);
  EXPECT_EQ(s.Width(), 2);
  EXPECT_EQ(s.At(1, 1), 0xFF0000u);
  // The directory does not exist, so the write must fail and leave a message in err.
  EXPECT_FALSE(klv::platform::WritePng(c.bitmap(), "/nonexistent-dir/x.png", &err));
  EXPECT_FALSE(err.empty());
  std::string garbage = std::string(klv::testing::BinaryDir()) + "/gdi_png_garbage.png";
  FILE* f = std::fopen(garbage.c_str(), "wb");
  std::fputs("not a png", f);
  std::fclose(f);
  EXPECT_FALSE(klv::platform::ReadPng(garbage, &s, &err));
  std::remove(garbage.c_str());
  std::remove(path.c_str());
}

}  // namespace
