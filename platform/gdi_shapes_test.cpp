/*
 * Draws with Win32 GDI calls into small in-memory bitmaps and compares the resulting pixels,
 * return values and reported sizes with hand-computed ones. In the drawing tests a Canvas owns a
 * memory DC and its bitmap: shapes go in through dc(), and At, Count and InkBox read the bitmap
 * directly, so clipping and mapping modes do not affect what is read back. The tests share no
 * state, and each builds its own objects. Brushes, pens and fonts are selected out of a DC before
 * they are deleted, because a DC still refers to what is selected into it.
 */
#include <cstring>

#include "platform/gdi_test_util.h"

using namespace klv::platform::testing;

namespace {

TEST(PatternBrush, MonochromePatternUsesTextAndBackgroundColours) {
  // 8x8 pattern: left half 0 bits, right half 1 bits (rows are WORD aligned).
  uint8_t bits[16];
  for (int r = 0; r < 8; ++r) {
    // The highest bit is the leftmost pixel, so 0x0F is 0000 1111: columns 0 to 3 hold 0 bits and
    // columns 4 to 7 hold 1 bits. The index is 2 * r because eight pixels need one byte but a row
    // takes two.
    bits[2 * r] = 0x0F;
    bits[2 * r + 1] = 0;
  }
  HBITMAP pat = CreateBitmap(8, 8, 1, 1, bits);
  HBRUSH br = CreatePatternBrush(pat);
  DeleteObject(pat);  // the brush keeps its own copy
  Canvas c(16, 8);
  // The colours are set after the brush exists, so the fill has to take them from the target DC at
  // drawing time, not from the moment of creation.
  SetTextColor(c.dc(), kRed);
  SetBkColor(c.dc(), kBlue);
  RECT r{0, 0, 16, 8};
  FillRect(c.dc(), &r, br);
  EXPECT_EQ(c.At(0, 0), kRed);   // 0 bit
  EXPECT_EQ(c.At(4, 0), kBlue);  // 1 bit
  // Column 8 is 8 mod 8 = 0 in the next tile, a 0 bit; column 15 below is 15 mod 8 = 7, a 1 bit.
  EXPECT_EQ(c.At(8, 7), kRed);   // the pattern repeats
  EXPECT_EQ(c.At(15, 3), kBlue);
  DeleteObject(br);
  // A colour pattern keeps its own colours.
  Canvas src(8, 8, kGreen);
  // One odd pixel in a green tile shows where tiles start: (8, 8) maps back to (0, 0), and its
  // neighbour (9, 8) to (1, 0).
  SetPixel(src.dc(), 0, 0, kRed);
  HBRUSH cb = CreatePatternBrush(src.bitmap());
  Canvas d(16, 16);
  RECT all{0, 0, 16, 16};
  FillRect(d.dc(), &all, cb);
  EXPECT_EQ(d.At(8, 8), kRed);
  EXPECT_EQ(d.At(9, 8), kGreen);
  DeleteObject(cb);
}

TEST(RegionPainting, FillFrameInvertPaintAndSelectAsClip) {
  Canvas c(30, 30);
  HRGN rgn = CreateRectRgn(5, 5, 15, 15);
  HRGN hole = CreateRectRgn(8, 8, 12, 12);
  // The result is a square ring three pixels thick, which is not a rectangle; that is what makes
  // the later selection report COMPLEXREGION.
  CombineRgn(rgn, rgn, hole, RGN_DIFF);
  HBRUSH red = CreateSolidBrush(kRed);
  FillRgn(c.dc(), rgn, red);
  // Right and bottom edges are exclusive, so the square is 10 x 10 = 100 pixels and the hole 4 x 4
  // = 16, leaving 84.
  EXPECT_EQ(c.Count(kRed), 100 - 16);
  EXPECT_EQ(c.At(9, 9), kWhite);
  c.Fill(kWhite);
  FrameRgn(c.dc(), rgn, red, 1, 1);
  // The outer border and the pixels beside the hole are framed (not the ones that
  // touch the hole only at a corner).
  EXPECT_EQ(c.At(5, 5), kRed);
  EXPECT_EQ(c.At(7, 9), kRed);
  EXPECT_EQ(c.At(7, 7), kWhite);
  EXPECT_EQ(c.At(6, 6), kWhite);
  // The outermost ring of a 10 x 10 square has 4 * 10 - 4 = 36 pixels. The hole adds 4 pixels on
  // each of its 4 sides, 16 in all, with its corners left out.
  EXPECT_EQ(c.Count(kRed), 36 + 16);
  c.Fill(kWhite);
  InvertRgn(c.dc(), rgn);
  EXPECT_EQ(c.Count(kBlack), 84);
  c.Fill(kWhite);
  // PaintRgn takes no brush argument and uses the one selected into the DC, unlike FillRgn above.
  HGDIOBJ ob = SelectObject(c.dc(), red);
  PaintRgn(c.dc(), rgn);
  EXPECT_EQ(c.Count(kRed), 84);
  SelectObject(c.dc(), ob);
  // Selecting a region makes a copy of it the clip and returns the region type.
  EXPECT_EQ(reinterpret_cast<intptr_t>(SelectObject(c.dc(), rgn)), COMPLEXREGION);
  // Deleting the region before the fill shows that the clip does not depend on the caller's
  // handle: the fill of the whole canvas must still touch just the 84 ring pixels.
  DeleteObject(rgn);
  c.Fill(kWhite);
  RECT all{0, 0, 30, 30};
  FillRect(c.dc(), &all, red);
  EXPECT_EQ(c.Count(kRed), 84);
  // Regions are in logical units: the window origin moves them.
  SelectClipRgn(c.dc(), nullptr);
  // The clip has to be removed before this point, or the fill of the hole below would be cut away
  // by the ring.
  c.Fill(kWhite);
  SetWindowOrgEx(c.dc(), 5, 5, nullptr);
  FillRgn(c.dc(), hole, red);
  // With the window origin at (5, 5), logical 8 lands on device 3 and logical 12 on device 7.
  EXPECT_EQ(c.InkBox(kWhite), (RECT{3, 3, 7, 7}));
  DeleteObject(hole);
  DeleteObject(red);
}

TEST(Arcs, PieChordAndArcStayInTheirHalves) {
  // Start at the right (3 o'clock), end at the left (9 o'clock): counter-clockwise
  // that is the upper half.
  struct Case {
    // Pie, Chord and Arc take the same parameters, so one pointer type lets the loop run identical
    // geometry through them.
    BOOL (*fn)(HDC, int, int, int, int, int, int, int, int);
    bool filled;
  } cases[] = {{Pie, true}, {Chord, true}, {Arc, false}};
  for (const Case& k : cases) {
    Canvas c(40, 40);
    HBRUSH red = CreateSolidBrush(kRed);
    HGDIOBJ ob = SelectObject(c.dc(), red);
    // The box is centred on (20, 20). The last four numbers are the points (40, 20) and (0, 20),
    // which set the start and end directions as seen from that centre.
    k.fn(c.dc(), 0, 0, 40, 40, 40, 20, 0, 20);
    RECT ink = c.InkBox(kWhite);
    EXPECT_EQ(ink.top, 0);
    // The closing line of the pie and the chord runs along the middle, around row 20, so an
    // exclusive bottom of up to 21 is accepted.
    EXPECT_LE(ink.bottom, 21);
    // (20, 10) lies halfway between the centre and the top. It is red for the two closed shapes
    // and stays white for the open arc.
    EXPECT_EQ(c.At(20, 10) == kRed, k.filled);
    EXPECT_EQ(c.At(20, 0), kBlack);  // the arc passes the top
    EXPECT_EQ(c.Count(kBlack, RECT{0, 22, 40, 40}), 0);
    SelectObject(c.dc(), ob);
    DeleteObject(red);
  }
}

TEST(Shapes, RoundRectCornersAndPolylines) {
  Canvas c(40, 40);
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ ob = SelectObject(c.dc(), red);
  RoundRect(c.dc(), 2, 2, 30, 20, 10, 10);
  // The default one-pixel black pen draws the outline inside the given box, so the ink ends at the
  // exclusive edges 30 and 20.
  EXPECT_EQ(c.InkBox(kWhite), (RECT{2, 2, 30, 20}));
  EXPECT_EQ(c.At(2, 2), kWhite);   // corners are round
  EXPECT_EQ(c.At(16, 2), kBlack);  // straight top edge
  EXPECT_EQ(c.At(16, 10), kRed);
  c.Fill(kWhite);
  POINT pts[4] = {{0, 0}, {10, 0}, {10, 10}, {20, 10}};
  Polyline(c.dc(), pts, 4);
  // Three segments of 10 pixels make 30.
  EXPECT_EQ(c.Count(kBlack), 30);  // each segment stops short of its end, where the next begins
  EXPECT_EQ(c.At(20, 10), kWhite);
  c.Fill(kWhite);
  MoveToEx(c.dc(), 0, 30, nullptr);
  POINT to[2] = {{5, 30}, {5, 35}};
  // PolylineTo starts at the current position (0, 30) and leaves it at the last point given. Its
  // two segments of 5 pixels make the 10 counted below.
  PolylineTo(c.dc(), to, 2);
  POINT cur;
  GetCurrentPositionEx(c.dc(), &cur);
  EXPECT_EQ(cur.x, 5);
  EXPECT_EQ(cur.y, 35);
  EXPECT_EQ(c.Count(kBlack), 10);
  // Two squares in one PolyPolygon call.
  c.Fill(kWhite);
  // Without a pen the black outline cannot cover part of the fill, so the red count measures the
  // interior alone.
  SelectObject(c.dc(), GetStockObject(NULL_PEN));
  POINT sq[8] = {{0, 0}, {5, 0}, {5, 5}, {0, 5}, {10, 10}, {15, 10}, {15, 15}, {10, 15}};
  // The point list is split by these counts: the first four points form one closed square and the
  // next four another.
  INT counts[2] = {4, 4};
  PolyPolygon(c.dc(), sq, counts, 2);
  // A square from 0 to 5 covers columns and rows 0 to 4, so two squares give 2 * 25 pixels.
  EXPECT_EQ(c.Count(kRed), 50);
  SelectObject(c.dc(), GetStockObject(BLACK_PEN));
  // The original brush goes back in before red is deleted. The black pen restored just above is a
  // stock object and needs no deletion.
  SelectObject(c.dc(), ob);
  DeleteObject(red);
}

// Draws a 6-pixel-wide horizontal line from x = 10 to x = 30. A flat cap ends at the end points; a
// square cap adds half the pen width, 3 pixels, at both ends, giving 7 to 33.
TEST(Shapes, GeometricPenEndCaps) {
  LOGBRUSH lb{BS_SOLID, kBlack, 0};
  struct Case {
    DWORD cap;
    LONG left, right;
  } cases[] = {
      {PS_ENDCAP_FLAT, 10, 30},
      {PS_ENDCAP_SQUARE, 7, 33},
  };
  for (const Case& k : cases) {
    Canvas c(40, 20);
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | k.cap, 6, &lb, 0, nullptr);
    ASSERT_NE(pen, nullptr);
    HGDIOBJ op = SelectObject(c.dc(), pen);
    MoveToEx(c.dc(), 10, 10, nullptr);
    LineTo(c.dc(), 30, 10);
    RECT ink = c.InkBox(kWhite);
    // One pixel of rounding is allowed along the line, but the thickness checked below must be
    // exactly the pen width.
    EXPECT_NEAR(ink.left, k.left, 1) << k.cap;
    EXPECT_NEAR(ink.right, k.right, 1) << k.cap;
    EXPECT_EQ(ink.bottom - ink.top, 6) << k.cap;
    SelectObject(c.dc(), op);
    DeleteObject(pen);
  }
  // A cosmetic pen must be one pixel wide.
  EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, &lb, 0, nullptr), nullptr);
  // A user-defined style needs an array of dash lengths; a count of 0 with a null pointer is
  // refused.
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 2, &lb, 0, nullptr), nullptr);
}

TEST(Robustness, HugeAndDegenerateCoordinatesStayClipped) {
  Canvas c(20, 20);
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ ob = SelectObject(c.dc(), red);
  // The box is 4,000,000,000 units wide, more than a signed 32-bit integer can hold, so its width
  // cannot be computed in int. The drawing calls from here to the reversed rectangle have no
  // expectations of their own: they must return without crashing or hanging.
  Ellipse(c.dc(), -2000000000, -2000000000, 2000000000, 2000000000);
  POINT tri[3] = {{-1000000000, -1000000000}, {1000000000, 0}, {0, 1000000000}};
  Polygon(c.dc(), tri, 3);
  Rectangle(c.dc(), -100000, -100000, 100000, 100000);
  // Source and destination are the same DC, and 20 source pixels are stretched over 2,000,000, or
  // 100,000 each. A loop over the unclipped destination would visit 4,000,000,000,000 pixels.
  StretchBlt(c.dc(), -1000000, -1000000, 2000000, 2000000, c.dc(), 0, 0, 20, 20, SRCCOPY);
  TRIVERTEX v[2] = {{-1000000000, 0, 0, 0, 0, 0}, {1000000000, 20, 0xFF00, 0xFF00, 0xFF00, 0}};
  GRADIENT_RECT gr{0, 1};
  GradientFill(c.dc(), v, 2, &gr, 1, GRADIENT_FILL_RECT_H);
  // The box has no width and no height.
  Ellipse(c.dc(), 5, 5, 5, 5);
  Rectangle(c.dc(), 10, 10, 5, 5);  // reversed corners are normalized
  POINT one[1] = {{1, 1}};
  // One point does not make a polygon, and a null point array with a non-zero count is refused as
  // well.
  EXPECT_FALSE(Polygon(c.dc(), one, 1));
  EXPECT_FALSE(Polyline(c.dc(), nullptr, 3));
  // Invalid handles are refused.
  HDC bogus = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x777));
  RECT r{0, 0, 5, 5};
  EXPECT_FALSE(FillRect(bogus, &r, red));
  EXPECT_FALSE(LineTo(bogus, 3, 3));
  EXPECT_FALSE(BitBlt(c.dc(), 0, 0, 5, 5, bogus, 0, 0, SRCCOPY));
  EXPECT_FALSE(TextOut(bogus, 0, 0, "x", 1));
  EXPECT_EQ(SetTextColor(bogus, 0), CLR_INVALID);
  EXPECT_EQ(GetObjectType(nullptr), 0u);
  SelectObject(c.dc(), ob);
  DeleteObject(red);
}

TEST(TabbedText, StopsFromTheOrigin) {
  Canvas c(300, 30);
  // The negative height asks for a character height of 13 pixels rather than a cell height. The
  // widths expected below follow from an advance of 8 pixels per character.
  HFONT f =
      CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "Courier New");
  HGDIOBJ of = SelectObject(c.dc(), f);
  INT stops[2] = {40, 100};
  DWORD ext = GetTabbedTextExtent(c.dc(), "a\tb\tc", 5, 2, stops);
  // The first character ends at 8, the tab jumps to 40, the second ends at 48, the next tab jumps
  // to 100, and the last ends at 108.
  EXPECT_EQ(LOWORD(ext), 108);
  // One stop value repeats at that interval; none means every 8 average widths.
  INT every = 30;
  // 8 goes on to 30, 38 goes on to 60, and the last character ends at 68. In the next check the
  // default stop is 8 * 8 = 64, so the end is 72.
  EXPECT_EQ(LOWORD(GetTabbedTextExtent(c.dc(), "a\tb\tc", 5, 1, &every)), 68);
  EXPECT_EQ(LOWORD(GetTabbedTextExtent(c.dc(), "a\tb", 3, 0, nullptr)), 72);
  SetBkMode(c.dc(), TRANSPARENT);
  // The origin of 10 shifts the first stop to canvas x = 50, so the second letter's cell is 50 to
  // 58. The returned width counts from the starting x: 58 - 10 = 48.
  LONG r = TabbedTextOut(c.dc(), 10, 5, "a\tb", 3, 2, stops, 10);
  EXPECT_EQ(LOWORD(r), 48);
  RECT ink = c.InkBox(kWhite);
  EXPECT_GE(ink.right, 50);
  EXPECT_LE(ink.right, 58);
  SelectObject(c.dc(), of);
  DeleteObject(f);
}

}  // namespace

namespace {

TEST(Gradient, TriangleInterpolatesBetweenCorners) {
  Canvas c(40, 40);
  // Vertex colours have 16 bits per channel, so 0xFF00 corresponds to an 8-bit value of 255.
  TRIVERTEX v[3] = {{0, 0, 0xFF00, 0, 0, 0}, {40, 0, 0, 0xFF00, 0, 0}, {0, 40, 0, 0, 0xFF00, 0}};
  GRADIENT_TRIANGLE t{0, 1, 2};
  ASSERT_TRUE(GradientFill(c.dc(), v, 3, &t, 1, GRADIENT_FILL_TRIANGLE));
  // The samples lie just inside the corners. At (38, 0) about 38/40 of the green remains, 255 *
  // 0.95 = 242, which is why the limit is 230 and not 255.
  COLORREF nearRed = c.At(0, 0), nearGreen = c.At(38, 0), nearBlue = c.At(0, 38);
  EXPECT_GT(GetRValue(nearRed), 240);
  EXPECT_GT(GetGValue(nearGreen), 230);
  EXPECT_GT(GetBValue(nearBlue), 230);
  EXPECT_EQ(c.At(39, 39), kWhite);  // outside the triangle
}

TEST(DibSectionInfo, GetObjectDescribesTheSection) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 10;
  bi.bmiHeader.biHeight = 4;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP h = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  DIBSECTION ds{};
  // GetObject fills as much as the size asks for: the full DIBSECTION here, and further down just
  // the BITMAP for the same handle.
  ASSERT_EQ(GetObject(h, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmBits, bits);
  // Ten pixels of 3 bytes make 30, rounded up to 32. The image size below is 32 * 4 rows, although
  // the header passed in left it at zero.
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 32);  // rows padded to 4 bytes
  EXPECT_EQ(ds.dsBmih.biBitCount, 24);
  EXPECT_EQ(ds.dsBmih.biSizeImage, 32u * 4u);
  BITMAP bm{};
  ASSERT_EQ(GetObject(h, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmHeight, 4);
  DeleteObject(h);
  // Bad headers give no section and no bits.
  bi.bmiHeader.biWidth = -5;
  // A non-null marker makes it visible that the failed call resets the pointer instead of leaving
  // it alone.
  bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
}

TEST(FrameControlGlyphs, CaptionAndMenuGlyphsAreDrawnInside) {
  struct Case {
    UINT type, state;
    COLORREF ink;
  } cases[] = {
      {DFC_CAPTION, DFCS_CAPTIONCLOSE, GetSysColor(COLOR_BTNTEXT)},
      {DFC_CAPTION, DFCS_CAPTIONMIN, GetSysColor(COLOR_BTNTEXT)},
      {DFC_CAPTION, DFCS_CAPTIONMAX, GetSysColor(COLOR_BTNTEXT)},
      {DFC_CAPTION, DFCS_CAPTIONRESTORE, GetSysColor(COLOR_BTNTEXT)},
      {DFC_MENU, DFCS_MENUCHECK, kBlack},
      {DFC_MENU, DFCS_MENUARROW, kBlack},
      {DFC_MENU, DFCS_MENUBULLET, kBlack},
  };
  for (const Case& k : cases) {
    Canvas c(24, 24, kRed);
    RECT r{2, 2, 20, 18};
    ASSERT_TRUE(DrawFrameControl(c.dc(), &r, k.type, k.state));
    // The counted rectangle lies 3 pixels inside the control on all sides, so edge lines in the
    // same colour cannot pass for a glyph.
    EXPECT_GT(c.Count(k.ink, RECT{5, 5, 17, 15}), 3) << k.type << "/" << k.state;
    // Equality also requires the control to paint out to all four of its edges, not just to stay
    // within them.
    EXPECT_EQ(c.InkBox(kRed), r) << k.type << "/" << k.state;  // nothing outside
  }
}

TEST(FrameControlGlyphs, CaptionButtonsAtTheClassicSize) {
  // A 16 x 14 button (the usual caption's) holds glyphs of the classic size: the box of
  // the glyph's pixels, and rows of the close cross.
  COLORREF ink = GetSysColor(COLOR_BTNTEXT);
  auto glyphBox = [&](const Canvas& c) {
    // The box starts inside out so that the first ink pixel sets all four sides. If nothing
    // matches, it comes back unchanged and equals none of the expected boxes.
    RECT b{1000, 1000, -1, -1};
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x)
        if (c.At(x, y) == ink) {
          b.left = std::min<LONG>(b.left, x);
          b.top = std::min<LONG>(b.top, y);
          b.right = std::max<LONG>(b.right, x + 1);
          b.bottom = std::max<LONG>(b.bottom, y + 1);
        }
    return b;
  };
  struct Case {
    const char* name;
    UINT state;
    RECT box;  // canvas coordinates; the button is at (2, 2)
  } cases[] = {
      {"close 8 x 7", DFCS_CAPTIONCLOSE, RECT{6, 5, 14, 12}},
      {"minimize 6 x 2", DFCS_CAPTIONMIN, RECT{6, 11, 12, 13}},
      {"maximize 9 x 9", DFCS_CAPTIONMAX, RECT{5, 4, 14, 13}},
      {"restore 9 x 9", DFCS_CAPTIONRESTORE, RECT{5, 4, 14, 13}},
      {"close pushed", DFCS_CAPTIONCLOSE | DFCS_PUSHED, RECT{7, 6, 15, 13}},
  };
  for (const Case& k : cases) {
    Canvas c(24, 24, kRed);
    RECT r{2, 2, 18, 16};
    ASSERT_TRUE(DrawFrameControl(c.dc(), &r, DFC_CAPTION, k.state));
    EXPECT_EQ(glyphBox(c), k.box) << k.name;
    EXPECT_EQ(c.InkBox(kRed), r) << k.name;  // nothing outside the button
  }
  // The cross: strokes two pixels wide meeting in the middle row, nothing clipped.
  Canvas c(24, 24, kRed);
  RECT r{2, 2, 18, 16};
  DrawFrameControl(c.dc(), &r, DFC_CAPTION, DFCS_CAPTIONCLOSE);
  auto row = [&](int y) {
    std::string s;
    // Columns 6 to 13 are the eight columns of the unpushed close glyph, whose box above is 6 to
    // 14.
    for (int x = 6; x < 14; ++x) s.push_back(c.At(x, y) == ink ? '#' : '.');
    return s;
  };
  EXPECT_EQ(row(5), "##....##");
  EXPECT_EQ(row(6), ".##..##.");
  EXPECT_EQ(row(7), "..####..");
  // The glyph covers rows 5 to 11, so row 8 is the middle, where the strokes merge to two pixels.
  // Row 11 must repeat row 5.
  EXPECT_EQ(row(8), "...##...");
  EXPECT_EQ(row(11), "##....##");
  // A taller caption's button gets a larger glyph.
  Canvas big(32, 32, kRed);
  RECT rb{2, 2, 24, 22};  // 22 x 20
  DrawFrameControl(big.dc(), &rb, DFC_CAPTION, DFCS_CAPTIONMAX);
  // glyphBox scans 24 x 24 pixels, which still covers this button because it ends at (24, 22).
  EXPECT_EQ(glyphBox(big), (RECT{5, 4, 20, 19}));  // a 15 x 15 window
}

TEST(DrawTextParams, MarginsNarrowTheLine) {
  Canvas c(200, 40);
  HFONT f =
      CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "Courier New");
  HGDIOBJ of = SelectObject(c.dc(), f);
  char text[] = "abcdefghij";
  // After the structure size come the tab length 0, the left margin 16, the right margin 24 and
  // the count of characters drawn, which the call fills in.
  DRAWTEXTPARAMS p{sizeof(DRAWTEXTPARAMS), 0, 16, 24, 0};
  RECT r{0, 0, 120, 20};
  // The opaque blue background makes the whole text cell count as ink, so the right edge can be
  // checked exactly, whatever the shape of the last letter.
  SetBkMode(c.dc(), OPAQUE);
  SetBkColor(c.dc(), kBlue);
  DrawTextEx(c.dc(), text, -1, &r, DT_SINGLELINE | DT_RIGHT, &p);
  // Right aligned against right - right margin.
  EXPECT_EQ(c.InkBox(kWhite).right, 120 - 24);
  EXPECT_EQ(p.uiLengthDrawn, 10u);
  RECT calc{0, 0, 120, 0};
  DrawTextEx(c.dc(), text, -1, &calc, DT_SINGLELINE | DT_CALCRECT, &p);
  // DT_CALCRECT measures without drawing: ten characters of 8 pixels plus both margins.
  EXPECT_EQ(calc.right, 80 + 16 + 24);
  SelectObject(c.dc(), of);
  DeleteObject(f);
}

TEST(ClipOffsets, OffsetClipRgnMovesTheClip) {
  Canvas c(30, 30);
  IntersectClipRect(c.dc(), 0, 0, 5, 5);
  // Moving by (10, 20) turns the clip {0, 0, 5, 5} into {10, 20, 15, 25}; a single rectangle stays
  // a SIMPLEREGION.
  EXPECT_EQ(OffsetClipRgn(c.dc(), 10, 20), SIMPLEREGION);
  RECT box;
  GetClipBox(c.dc(), &box);
  EXPECT_EQ(box, (RECT{10, 20, 15, 25}));
  HBRUSH red = CreateSolidBrush(kRed);
  RECT all{0, 0, 30, 30};
  FillRect(c.dc(), &all, red);
  EXPECT_EQ(c.InkBox(kWhite), (RECT{10, 20, 15, 25}));
  DeleteObject(red);
}

}  // namespace

namespace {

TEST(FrameControlGlyphs, SizeGripPointsIntoItsCorner) {
  for (UINT kind : {DFCS_SCROLLSIZEGRIP, DFCS_SCROLLSIZEGRIPRIGHT}) {
    Canvas c(16, 16, kRed);
    RECT r{0, 0, 16, 16};
    DrawFrameControl(c.dc(), &r, DFC_SCROLL, kind);
    COLORREF sh = GetSysColor(COLOR_BTNSHADOW);
    // The grip's shadow strokes are counted in the two lower quarters and the upper half. The
    // fuller lower quarter tells which corner the grip points to.
    int right = c.Count(sh, RECT{8, 8, 16, 16}), left = c.Count(sh, RECT{0, 8, 8, 16});
    int top = c.Count(sh, RECT{0, 0, 16, 8});
    if (kind == DFCS_SCROLLSIZEGRIP) {
      EXPECT_GT(right, left) << kind;
    } else {
      EXPECT_GT(left, right) << kind;
    }
    EXPECT_GT(right + left, top) << kind;
  }
}

}  // namespace

namespace {

TEST(FloodFillTest, BorderAndSurfaceModes) {
  Canvas c(30, 30);
  // The null brush leaves the inside of the rectangle white, so the later fill has an untouched
  // area to spread into.
  HGDIOBJ ob = SelectObject(c.dc(), GetStockObject(NULL_BRUSH));
  Rectangle(c.dc(), 5, 5, 20, 20);  // black frame
  HBRUSH red = CreateSolidBrush(kRed);
  SelectObject(c.dc(), red);
  EXPECT_TRUE(FloodFill(c.dc(), 10, 10, kBlack));
  // The rectangle covers pixels 5 to 19, 15 on a side; taking off the one-pixel frame leaves 13.
  EXPECT_EQ(c.Count(kRed), 13 * 13);
  EXPECT_EQ(c.At(2, 2), kWhite);
  // Surface mode replaces the connected area of one colour: here the outside.
  HBRUSH blue = CreateSolidBrush(kBlue);
  SelectObject(c.dc(), blue);
  EXPECT_TRUE(ExtFloodFill(c.dc(), 0, 0, kWhite, FLOODFILLSURFACE));
  // The frame separates the two areas: the inside is already red and the outside has just turned
  // blue, so no white is left.
  EXPECT_EQ(c.Count(kWhite), 0);
  EXPECT_EQ(c.Count(kRed), 13 * 13);
  // Starting on the border colour fills nothing.
  EXPECT_FALSE(FloodFill(c.dc(), 5, 5, kBlack));
  SelectObject(c.dc(), ob);
  DeleteObject(red);
  DeleteObject(blue);
}

TEST(Curves, BezierEndsAtItsEndPoints) {
  Canvas c(60, 60);
  POINT pts[4] = {{5, 50}, {5, 5}, {55, 5}, {55, 50}};
  ASSERT_TRUE(PolyBezier(c.dc(), pts, 4));
  EXPECT_EQ(c.At(5, 50), kBlack);
  EXPECT_EQ(c.At(55, 50), kWhite);  // the last point is excluded like any line
  RECT ink = c.InkBox(kWhite);
  EXPECT_EQ(ink.left, 5);
  // At the middle of the curve y is (50 + 3 * 5 + 3 * 5 + 50) / 8 = 16.25, so the top lies well
  // below the control points at 5.
  EXPECT_LE(ink.top, 18);  // the curve bends towards the control points
  EXPECT_GT(ink.top, 5);
  // A Bezier takes one start point plus three more per curve, so three points are refused.
  EXPECT_FALSE(PolyBezier(c.dc(), pts, 3));
}

TEST(Palettes, TablesSelectAndNearest) {
  // LOGPALETTE already contains one entry, so three colours need room for two more.
  std::vector<char> mem(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(mem.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 3;
  lp->palPalEntry[0] = {255, 0, 0, 0};
  lp->palPalEntry[1] = {0, 255, 0, 0};
  lp->palPalEntry[2] = {0, 0, 255, 0};
  HPALETTE pal = CreatePalette(lp);
  ASSERT_NE(pal, nullptr);
  PALETTEENTRY e[3];
  // Five entries are asked for from index 1, but just two remain. The first one copied is
  // therefore the green entry.
  EXPECT_EQ(GetPaletteEntries(pal, 1, 5, e), 2u);
  EXPECT_EQ(e[0].peGreen, 255);
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(10, 10, 200)), 2u);
  Canvas c(2, 2);
  HPALETTE old = SelectPalette(c.dc(), pal, FALSE);
  EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(RealizePalette(c.dc()), 0u);
  // Deletion must fail while the DC holds the palette and succeed once the old one is selected
  // back.
  EXPECT_FALSE(DeleteObject(pal));  // selected
  SelectPalette(c.dc(), old, FALSE);
  EXPECT_TRUE(DeleteObject(pal));
  // With a null buffer the call reports how many entries the palette has, 20 for the default one.
  EXPECT_EQ(GetPaletteEntries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 0, nullptr), 20u);
}

TEST(DibColorTable, ChangingTheTableRecoloursTheSection) {
  // BITMAPINFO declares a single colour, so memory for a header and two colours is set aside and
  // the second entry is reached through a pointer.
  std::vector<char> mem(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD));
  auto* bi = reinterpret_cast<BITMAPINFO*>(mem.data());
  bi->bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 1, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
  bi->bmiColors[0] = {0, 0, 0, 0};
  reinterpret_cast<RGBQUAD*>(bi->bmiColors)[1] = {255, 255, 255, 0};
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // The top four bits of 0x50 are the four pixels, leftmost first; the low bits are padding.
  static_cast<uint8_t*>(bits)[0] = 0x50;  // 0 1 0 1
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, dib);
  EXPECT_EQ(GetPixel(dc, 1, 0), kWhite);
  // RGBQUAD stores blue, green, red, so the third value is the red channel.
  RGBQUAD red{0, 0, 255, 0};
  EXPECT_EQ(SetDIBColorTable(dc, 1, 1, &red), 1u);
  // The bits were not touched: pixel 1 still holds index 1 and changes colour because the table
  // entry did.
  EXPECT_EQ(GetPixel(dc, 1, 0), kRed);
  EXPECT_EQ(GetPixel(dc, 0, 0), kBlack);
  RGBQUAD got[2];
  EXPECT_EQ(GetDIBColorTable(dc, 0, 2, got), 2u);
  EXPECT_EQ(got[1].rgbRed, 255);
  EXPECT_EQ(got[1].rgbGreen, 0);
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
}

TEST(DibPatternBrush, PackedDibTiles) {
  // A packed 2x2 24-bit DIB (bottom-up): bottom row red, blue; top row green, white.
  struct {
    BITMAPINFOHEADER h;
    // Two pixels take 6 bytes and a row is padded to 8, hence 16. The pixels follow the header
    // directly, since a 24-bit DIB has no colour table here.
    uint8_t bits[16];
  } packed{{sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0},
           {0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0}};
  HBRUSH b = CreateDIBPatternBrushPt(&packed, DIB_RGB_COLORS);
  ASSERT_NE(b, nullptr);
  Canvas c(4, 4);
  RECT r{0, 0, 4, 4};
  FillRect(c.dc(), &r, b);
  EXPECT_EQ(c.At(0, 0), kGreen);
  EXPECT_EQ(c.At(1, 0), kWhite);
  EXPECT_EQ(c.At(0, 1), kRed);
  // (3, 3) is column 1 and row 1 of the tile, the second pixel of the bottom row.
  EXPECT_EQ(c.At(3, 3), kBlue);
  DeleteObject(b);
}

TEST(ArcDirection, ClockwiseTakesTheOtherHalf) {
  Canvas c(40, 40);
  // The call returns the previous direction, which also confirms that a new DC draws
  // counter-clockwise.
  EXPECT_EQ(SetArcDirection(c.dc(), AD_CLOCKWISE), AD_COUNTERCLOCKWISE);
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ ob = SelectObject(c.dc(), red);
  Pie(c.dc(), 0, 0, 40, 40, 40, 20, 0, 20);  // clockwise from 3 to 9 o'clock: the lower half
  EXPECT_EQ(c.At(20, 30), kRed);
  EXPECT_EQ(c.At(20, 10), kWhite);
  SelectObject(c.dc(), ob);
  DeleteObject(red);
}

TEST(Justification, BreakExtraWidensSpaces) {
  Canvas c(200, 30);
  HFONT f =
      CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, "Courier New");
  HGDIOBJ of = SelectObject(c.dc(), f);
  SIZE s;
  SetTextJustification(c.dc(), 7, 2);
  GetTextExtentPoint32(c.dc(), "a b c", 5, &s);
  // Five characters of 8 pixels make 40, and the 7 extra are split over the two spaces as 4 and 3.
  EXPECT_EQ(s.cx, 40 + 7);
  // Justification stays in the DC until it is reset, so without this the next measurement would
  // still be 47.
  SetTextJustification(c.dc(), 0, 0);
  GetTextExtentPoint32(c.dc(), "a b c", 5, &s);
  EXPECT_EQ(s.cx, 40);
  SelectObject(c.dc(), of);
  DeleteObject(f);
}

}  // namespace

namespace {

TEST(FrameControlGlyphs, CheckAndRadioSetsKeepTheMaskColourOutside) {
  // The cells of a masked image list: everything the control does not draw stays red.
  for (UINT type : {DFCS_BUTTONRADIO, DFCS_BUTTONCHECK, DFCS_BUTTON3STATE}) {
    for (UINT st : {0u, DFCS_CHECKED, DFCS_PUSHED, DFCS_INACTIVE, DFCS_CHECKED | DFCS_FLAT}) {
      Canvas c(16, 16, kRed);
      // A 13 x 13 control placed off the canvas edges leaves red on all four sides, so stray
      // drawing shows up in any direction.
      RECT r{1, 2, 14, 15};
      DrawFrameControl(c.dc(), &r, DFC_BUTTON, type | st);
      RECT ink = c.InkBox(kRed);
      EXPECT_GE(ink.left, 1);
      EXPECT_GE(ink.top, 2);
      EXPECT_LE(ink.right, 14);
      EXPECT_LE(ink.bottom, 15);
      if (type == DFCS_BUTTONRADIO) {
        EXPECT_EQ(c.At(1, 2), kRed) << "round: the corner stays";
      }
    }
  }
  Canvas c(16, 16, kRed);
  RECT r{1, 2, 14, 15};
  DrawFrameControl(c.dc(), &r, DFC_BUTTON, DFCS_BUTTON3STATE | DFCS_CHECKED);
  // The counted area starts two pixels inside the control, so the shadow-coloured outer border is
  // not taken for the check mark.
  EXPECT_GT(c.Count(GetSysColor(COLOR_BTNSHADOW), RECT{3, 4, 12, 13}), 10);  // grey check
}

}  // namespace
