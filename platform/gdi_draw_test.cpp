/*
 * Checks GDI drawing calls by their pixels: a test draws through a device context, then compares
 * single pixels, row strings, colour counts or the bounding box of the ink with expected values.
 * Other tests hold clipped fills against a reference region, open DCs directly on a Surface, and
 * cover coordinate mapping, system colours and the number of live GDI objects. Rectangles are
 * half-open, so right and bottom name the first column and row that stay unpainted. A pen or brush
 * has to leave its DC before it can be deleted, which is done either by a small scope guard or by
 * explicit calls.
 */
#include <string>
#include <vector>

#include "platform/gdi_test_util.h"
#include "platform/user_testing.h"

using namespace klv::platform::testing;

namespace {

// Selects a pen/brush for a scope and deletes it afterwards.
struct Select {
  // Takes ownership of obj and remembers what it displaced. Declare it after the Canvas, so that
  // it is destroyed first and the DC still exists when the old object goes back.
  Select(HDC dc, HGDIOBJ obj) : dc_(dc), obj_(obj), old_(SelectObject(dc, obj)) {}
  ~Select() {
    // The old object goes back first because DeleteObject refuses an object that is still selected
    // into a DC; in the other order the pen or brush would leak.
    SelectObject(dc_, old_);
    DeleteObject(obj_);
  }
  HDC dc_;
  HGDIOBJ obj_, old_;
};

TEST(Rectangle, RightAndBottomEdgesExcluded) {
  Canvas c(20, 20);
  Select pen(c.dc(), CreatePen(PS_SOLID, 1, kBlack));
  Select brush(c.dc(), CreateSolidBrush(kRed));
  Rectangle(c.dc(), 2, 3, 8, 9);
  // The 6 by 6 box covers columns 2 to 7 and rows 3 to 8; InkBox reports the same exclusive right
  // and bottom as the call.
  EXPECT_EQ(c.InkBox(kWhite), (RECT{2, 3, 8, 9}));
  EXPECT_EQ(c.RowString(3, 0, 10, kWhite), "..######..");
  EXPECT_EQ(c.At(2, 3), kBlack);
  EXPECT_EQ(c.At(7, 8), kBlack);
  EXPECT_EQ(c.At(3, 4), kRed);
  EXPECT_EQ(c.At(6, 7), kRed);
  // 36 pixels in the box less the 20 of the one-pixel outline leave a 4 by 4 interior.
  EXPECT_EQ(c.Count(kRed), 4 * 4);
}

TEST(Rectangle, NullPenFillsOnePixelLessAndNullBrushLeavesInside) {
  Canvas c(20, 20);
  // Stock objects are not ours to delete, so this pen is swapped in and out by hand instead of
  // through Select, whose destructor would call DeleteObject on it.
  HGDIOBJ oldPen = SelectObject(c.dc(), GetStockObject(NULL_PEN));
  Select brush(c.dc(), CreateSolidBrush(kBlue));
  Rectangle(c.dc(), 2, 2, 8, 8);
  // Without an outline the fill stops one pixel earlier, at column and row 6, so the exclusive
  // edges drop from 8 to 7.
  EXPECT_EQ(c.InkBox(kWhite), (RECT{2, 2, 7, 7}));
  SelectObject(c.dc(), oldPen);

  Canvas d(20, 20);
  HGDIOBJ oldBrush = SelectObject(d.dc(), GetStockObject(NULL_BRUSH));
  Rectangle(d.dc(), 2, 2, 8, 8);
  // The outline of a 6 by 6 box has 4 * 6 - 4 = 20 pixels, the corners being shared by two sides.
  EXPECT_EQ(d.Count(kBlack), 20);  // the outline only
  EXPECT_EQ(d.At(4, 4), kWhite);
  SelectObject(d.dc(), oldBrush);
}

TEST(Rectangle, WidePensCentredOrInsideFrame) {
  struct Case {
    int style, width;
    // The box edges lie on rows 10 and 19. A centred pen of width 3 covers rows 9 to 11 and 18 to
    // 20, hence ink from 9 to 21; an inside-frame pen starts at row 10 and grows inwards, so the
    // ink stays within 10 to 20.
    RECT ink;
    int ringRows;  // black rows at the top edge
  } cases[] = {
      {PS_SOLID, 3, {9, 9, 21, 21}, 3},
      {PS_INSIDEFRAME, 3, {10, 10, 20, 20}, 3},
      {PS_INSIDEFRAME, 1, {10, 10, 20, 20}, 1},
  };
  for (const Case& k : cases) {
    Canvas c(32, 32);
    Select pen(c.dc(), CreatePen(k.style, k.width, kBlack));
    Select brush(c.dc(), CreateSolidBrush(kRed));
    Rectangle(c.dc(), 10, 10, 20, 20);
    EXPECT_EQ(c.InkBox(kWhite), k.ink) << k.style << "/" << k.width;
    int rows = 0;
    // Walks down the middle column from the top of the ink and stops at the first red pixel, which
    // gives the thickness of the top edge alone.
    for (int y = k.ink.top; y < k.ink.bottom && c.At(15, y) == kBlack; ++y) ++rows;
    EXPECT_EQ(rows, k.ringRows) << k.style << "/" << k.width;
  }
}

// One line from a to b, with sample pixels that must be lit (on) and sample pixels that must stay
// white (off), among them the end point b.
struct LineCase {
  POINT a, b;
  std::vector<POINT> on;
  std::vector<POINT> off;
};

TEST(Lines, LastPointExcludedInEveryDirection) {
  LineCase cases[] = {
      {{2, 2}, {10, 2}, {{2, 2}, {9, 2}}, {{10, 2}, {1, 2}}},
      {{10, 2}, {2, 2}, {{10, 2}, {3, 2}}, {{2, 2}, {11, 2}}},
      {{3, 1}, {3, 8}, {{3, 1}, {3, 7}}, {{3, 8}}},
      {{3, 8}, {3, 1}, {{3, 8}, {3, 2}}, {{3, 1}}},
      {{0, 0}, {5, 5}, {{0, 0}, {2, 2}, {4, 4}}, {{5, 5}, {1, 0}}},
      {{5, 5}, {0, 10}, {{5, 5}, {1, 9}}, {{0, 10}}},
  };
  for (const LineCase& k : cases) {
    Canvas c(16, 16);
    MoveToEx(c.dc(), k.a.x, k.a.y, nullptr);
    LineTo(c.dc(), k.b.x, k.b.y);
    for (POINT p : k.on) EXPECT_EQ(c.At(p.x, p.y), kBlack) << p.x << "," << p.y;
    for (POINT p : k.off) EXPECT_EQ(c.At(p.x, p.y), kWhite) << p.x << "," << p.y;
    int dx = std::abs(k.b.x - k.a.x), dy = std::abs(k.b.y - k.a.y);
    // With the end point left out, a line from (0,0) to (5,5) lights 5 pixels, not 6. The total
    // also catches stray pixels that the on and off samples miss.
    EXPECT_EQ(c.Count(kBlack), std::max(dx, dy));  // one pixel per major step
    POINT cur;
    // The position moves to the end point although that pixel was not drawn; a following LineTo
    // starts there and lights it, so joined lines have neither gaps nor doubled pixels.
    GetCurrentPositionEx(c.dc(), &cur);
    EXPECT_EQ(cur.x, k.b.x);
    EXPECT_EQ(cur.y, k.b.y);
  }
}

TEST(Lines, ShallowLineSteps) {
  Canvas c(16, 8);
  MoveToEx(c.dc(), 0, 0, nullptr);
  // The line falls 2 rows over 8 columns. Column 8 belongs to the excluded end point, so columns 0
  // to 7 are the ones to hold a pixel.
  LineTo(c.dc(), 8, 2);
  // One pixel per column, rows change twice, all within rows 0..2.
  for (int x = 0; x < 8; ++x) {
    int n = 0;
    for (int y = 0; y < 8; ++y) n += c.At(x, y) == kBlack;
    EXPECT_EQ(n, 1) << x;
  }
  EXPECT_EQ(c.At(0, 0), kBlack);
  // An exclusive bottom of 3 means that row 2 is reached before the line ends.
  EXPECT_EQ(c.InkBox(kWhite).bottom, 3);
}

TEST(Lines, ClippedLongLinesMatchTheUnclippedOnes) {
  // Lines that start far outside a small clip must light exactly the pixels the
  // same line lights on a large canvas, dash pattern included.
  struct Case {
    POINT a, b;
    int style;
  } cases[] = {
      {{-300, -60}, {500, 180}, PS_SOLID}, {{-300, -60}, {500, 180}, PS_DASHDOT},
      {{200, -300}, {-60, 400}, PS_DOT},   {{-200, 37}, {600, 41}, PS_DASH},
      {{55, -400}, {50, 500}, PS_SOLID},   {{-100, -100}, {300, 300}, PS_DASHDOTDOT},
  };
  for (const Case& k : cases) {
    Canvas big(700, 700);
    Canvas small(700, 700);
    // The origin shift puts logical (0,0) at device (300,300), which leaves room for negative
    // coordinates. It comes before IntersectClipRect because that call takes logical coordinates:
    // 40..90 by 30..80 becomes device 340..390 by 330..380.
    SetViewportOrgEx(big.dc(), 300, 300, nullptr);
    SetViewportOrgEx(small.dc(), 300, 300, nullptr);
    IntersectClipRect(small.dc(), 40, 30, 90, 80);
    for (Canvas* c : {&big, &small}) {
      // Transparent mode leaves the dash gaps white; an opaque background would fill them with the
      // background colour.
      SetBkMode(c->dc(), TRANSPARENT);
      HPEN pen = CreatePen(k.style, 1, kBlack);
      HGDIOBJ old = SelectObject(c->dc(), pen);
      MoveToEx(c->dc(), k.a.x, k.a.y, nullptr);
      LineTo(c->dc(), k.b.x, k.b.y);
      SelectObject(c->dc(), old);
      DeleteObject(pen);
    }
    int lit = 0;
    // Scans exactly the clip window in device coordinates; the failure message subtracts 300 to
    // report logical ones.
    for (int y = 330; y < 380; ++y)
      for (int x = 340; x < 390; ++x) {
        ASSERT_EQ(small.At(x, y), big.At(x, y)) << k.style << " at " << x - 300 << "," << y - 300;
        lit += big.At(x, y) == kBlack;
      }
    // Guards against a comparison of two blank windows. The first line, for example, rises 240
    // over 800 columns, so at x = 40 it is at y = -60 + 340 * 0.3 = 42, inside the window.
    EXPECT_GT(lit, 0) << k.style;
    // The count runs over the whole small canvas, so equality with the lit pixels of the window
    // proves that nothing was drawn outside the clip.
    EXPECT_EQ(small.Count(kBlack), lit);
  }
}

TEST(Lines, NullPenAndWidePen) {
  Canvas c(40, 30);
  HGDIOBJ old = SelectObject(c.dc(), GetStockObject(NULL_PEN));
  MoveToEx(c.dc(), 0, 0, nullptr);
  LineTo(c.dc(), 30, 20);
  EXPECT_EQ(c.Count(kWhite), 40 * 30);
  SelectObject(c.dc(), old);
  {
    Select pen(c.dc(), CreatePen(PS_SOLID, 5, kBlack));
    MoveToEx(c.dc(), 10, 10, nullptr);
    LineTo(c.dc(), 30, 10);
  }
  // Five rows thick, centred on the line; round caps reach past the ends.
  EXPECT_EQ(c.ColString(20, 6, 15, kWhite), "..#####..");
  RECT ink = c.InkBox(kWhite);
  EXPECT_EQ(ink.top, 8);
  EXPECT_EQ(ink.bottom, 13);
  // The ends are tested with bounds rather than exact columns, which leaves the precise shape of
  // the round caps open.
  EXPECT_LE(ink.left, 9);
  EXPECT_GE(ink.right, 31);
}

// The patterns are built from runs that are multiples of 3 pixels. A dash is 18 on and 6 off, and
// dash-dot is 9 on, 6 off, 3 on, 6 off, so a 24-pixel line shows one full period of these, and
// four periods of the 6-pixel dot pattern.
TEST(Lines, CosmeticDashPatterns) {
  struct Case {
    int style;
    const char* row;
  } cases[] = {
      {PS_DOT, "###...###...###...###..."},
      {PS_DASH, "##################......"},
      {PS_DASHDOT, "#########......###......"},
      {PS_DASHDOTDOT, "#########...###...###..."},
  };
  for (const Case& k : cases) {
    Canvas c(30, 4);
    SetBkMode(c.dc(), TRANSPARENT);
    Select pen(c.dc(), CreatePen(k.style, 1, kBlack));
    MoveToEx(c.dc(), 0, 1, nullptr);
    LineTo(c.dc(), 24, 1);
    EXPECT_EQ(c.RowString(1, 0, 24, kWhite), k.row) << k.style;
  }
  // Opaque background mode paints the gaps in the background colour.
  Canvas c(30, 4);
  SetBkMode(c.dc(), OPAQUE);
  SetBkColor(c.dc(), kRed);
  Select pen(c.dc(), CreatePen(PS_DOT, 1, kBlack));
  MoveToEx(c.dc(), 0, 1, nullptr);
  LineTo(c.dc(), 12, 1);
  EXPECT_EQ(c.At(0, 1), kBlack);
  EXPECT_EQ(c.At(3, 1), kRed);
  // The end point stays excluded in opaque mode too: neither pen nor background colour reaches
  // column 12.
  EXPECT_EQ(c.At(12, 1), kWhite);
  // A wide pen never dashes.
  HPEN wide = CreatePen(PS_DASH, 3, kBlack);
  LOGPEN lp;
  // CreatePen replaces a dashed style by PS_SOLID when the width is above 1, and reading the pen
  // back shows the style it really holds.
  GetObject(wide, sizeof lp, &lp);
  EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_SOLID));
  DeleteObject(wide);
}

TEST(Rop2, AllSixteenModesOverBlackAndWhite) {
  // Results for (pen, destination) = (0,0), (0,1), (1,0), (1,1) with 1 = white.
  struct Case {
    int rop;
    const char* name;
    int r00, r01, r10, r11;
  } cases[] = {
      {R2_BLACK, "BLACK", 0, 0, 0, 0},
      {R2_NOTMERGEPEN, "NOTMERGEPEN", 1, 0, 0, 0},
      {R2_MASKNOTPEN, "MASKNOTPEN", 0, 1, 0, 0},
      {R2_NOTCOPYPEN, "NOTCOPYPEN", 1, 1, 0, 0},
      {R2_MASKPENNOT, "MASKPENNOT", 0, 0, 1, 0},
      {R2_NOT, "NOT", 1, 0, 1, 0},
      {R2_XORPEN, "XORPEN", 0, 1, 1, 0},
      {R2_NOTMASKPEN, "NOTMASKPEN", 1, 1, 1, 0},
      {R2_MASKPEN, "MASKPEN", 0, 0, 0, 1},
      {R2_NOTXORPEN, "NOTXORPEN", 1, 0, 0, 1},
      {R2_NOP, "NOP", 0, 1, 0, 1},
      {R2_MERGENOTPEN, "MERGENOTPEN", 1, 1, 0, 1},
      {R2_COPYPEN, "COPYPEN", 0, 0, 1, 1},
      {R2_MERGEPENNOT, "MERGEPENNOT", 1, 0, 1, 1},
      {R2_MERGEPEN, "MERGEPEN", 0, 1, 1, 1},
      {R2_WHITE, "WHITE", 1, 1, 1, 1},
  };
  for (const Case& k : cases) {
    // Indexed as want[pen][dst]. MASKPENNOT, for example, is pen AND NOT destination, so its only
    // 1 stands at want[1][0].
    int want[2][2] = {{k.r00, k.r01}, {k.r10, k.r11}};
    for (int pen = 0; pen < 2; ++pen)
      for (int dst = 0; dst < 2; ++dst) {
        // Each combination needs a fresh canvas, because the result depends on the destination
        // colour and a previous line would have altered it.
        Canvas c(4, 4, dst ? kWhite : kBlack);
        Select p(c.dc(), CreatePen(PS_SOLID, 1, pen ? kWhite : kBlack));
        SetROP2(c.dc(), k.rop);
        MoveToEx(c.dc(), 0, 1, nullptr);
        LineTo(c.dc(), 3, 1);
        EXPECT_EQ(c.At(1, 1), want[pen][dst] ? kWhite : kBlack) << k.name << " pen " << pen << " dst " << dst;
      }
  }
  // The operations are bitwise on each colour channel.
  Canvas c(4, 4, RGB(0x0F, 0xF0, 0x55));
  Select p(c.dc(), CreatePen(PS_SOLID, 1, RGB(0xFF, 0x0F, 0x50)));
  SetROP2(c.dc(), R2_XORPEN);
  SetPixel(c.dc(), 0, 0, 0);  // SetPixel ignores the mix mode
  MoveToEx(c.dc(), 0, 1, nullptr);
  LineTo(c.dc(), 3, 1);
  // Channel by channel: 0x0F ^ 0xFF = 0xF0, 0xF0 ^ 0x0F = 0xFF and 0x55 ^ 0x50 = 0x05.
  EXPECT_EQ(c.At(1, 1), RGB(0xF0, 0xFF, 0x05));
  // Had SetPixel obeyed R2_XORPEN, XOR with black would have kept the original canvas colour here.
  EXPECT_EQ(c.At(0, 0), kBlack);
}

TEST(Fills, FillFrameInvertAndSystemColourBrushes) {
  Canvas c(20, 20);
  RECT r{2, 2, 10, 8};
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(c.dc(), &r, red);
  EXPECT_EQ(c.InkBox(kWhite), r);
  EXPECT_EQ(c.Count(kRed), 8 * 6);
  c.Fill(kWhite);
  FrameRect(c.dc(), &r, red);
  // The frame is one pixel wide and lies inside r: two rows of 8 plus two columns of the 4 rows
  // between them, 24 pixels.
  EXPECT_EQ(c.Count(kRed), 2 * 8 + 2 * 4);
  EXPECT_EQ(c.At(5, 5), kWhite);
  InvertRect(c.dc(), &r);
  // Inverting flips each channel, so the red frame (255,0,0) turns cyan and the white inside turns
  // black.
  EXPECT_EQ(c.At(2, 2), RGB(0, 255, 255));
  EXPECT_EQ(c.At(5, 5), kBlack);
  // (HBRUSH)(COLOR_xxx + 1) names a system colour.
  c.Fill(kWhite);
  // The added 1 keeps system colour index 0 apart from a null brush handle.
  FillRect(c.dc(), &r, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1)));
  EXPECT_EQ(c.At(3, 3), GetSysColor(COLOR_BTNFACE));
  // Empty or inverted rectangles draw nothing.
  c.Fill(kWhite);
  RECT empty{5, 5, 5, 9}, inverted{9, 9, 3, 3};
  FillRect(c.dc(), &empty, red);
  FillRect(c.dc(), &inverted, red);
  EXPECT_EQ(c.Count(kWhite), 400);
  DeleteObject(red);
}

TEST(Fills, HatchBrushesFollowTheBrushOrigin) {
  Canvas c(32, 32);
  HBRUSH h = CreateHatchBrush(HS_CROSS, kBlack);
  SetBkMode(c.dc(), TRANSPARENT);
  RECT all{0, 0, 32, 32};
  FillRect(c.dc(), &all, h);
  // Lines repeat every 8 pixels; transparent mode leaves the gaps alone.
  std::string row = c.RowString(1, 0, 16, kWhite);
  // On row 1 just the vertical hatch lines show, at columns 4 and 12; row 3 is a horizontal line
  // and therefore solid.
  EXPECT_EQ(row, "....#.......#...");
  EXPECT_EQ(c.RowString(3, 0, 16, kWhite), "################");
  // Moving the origin 2 to the right shifts the verticals to columns 6 and 14. The canvas is wiped
  // before the second fill, since a transparent hatch would leave the first one's lines in place.
  SetBrushOrgEx(c.dc(), 2, 0, nullptr);
  c.Fill(kWhite);
  FillRect(c.dc(), &all, h);
  EXPECT_EQ(c.RowString(1, 0, 16, kWhite), "......#.......#.");
  DeleteObject(h);
}

TEST(Shapes, EllipseInsideItsBoxAndSymmetric) {
  Canvas c(40, 30);
  Select brush(c.dc(), CreateSolidBrush(kRed));
  Ellipse(c.dc(), 5, 4, 31, 20);
  EXPECT_EQ(c.InkBox(kWhite), (RECT{5, 4, 31, 20}));
  for (int y = 4; y < 20; ++y)
    for (int x = 5; x < 31; ++x) {
      // Mirrors within the box: column x pairs with 35 - x, so 5 goes with 30, and in the next
      // check row y pairs with 23 - y, so 4 goes with 19.
      ASSERT_EQ(c.At(x, y), c.At(5 + 31 - 1 - x, y)) << x << "," << y;
      ASSERT_EQ(c.At(x, y), c.At(x, 4 + 20 - 1 - y)) << x << "," << y;
    }
  EXPECT_EQ(c.At(18, 12), kRed);
  EXPECT_EQ(c.At(5, 12), kBlack);
  EXPECT_EQ(c.At(5, 4), kWhite);
}

TEST(Shapes, PolygonFillModeAndOutline) {
  // The points run in drawing order, so the edges cross and form a five-pointed star whose centre
  // is enclosed twice.
  POINT star[5] = {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
  for (int mode : {ALTERNATE, WINDING}) {
    Canvas c(44, 44);
    HGDIOBJ old = SelectObject(c.dc(), GetStockObject(NULL_PEN));
    Select brush(c.dc(), CreateSolidBrush(kRed));
    SetPolyFillMode(c.dc(), mode);
    Polygon(c.dc(), star, 5);
    // ALTERNATE leaves the doubly enclosed centre empty, while WINDING fills it. The tip tested
    // next is enclosed once and is filled in both modes.
    EXPECT_EQ(c.At(20, 22), mode == WINDING ? kRed : kWhite);
    EXPECT_EQ(c.At(20, 6), kRed);
    SelectObject(c.dc(), old);
  }
}

TEST(Clipping, NothingChangesOutsideTheClip) {
  Canvas c(40, 40);
  HRGN clip = CreateRectRgn(10, 10, 20, 20);
  EXPECT_EQ(SelectClipRgn(c.dc(), clip), SIMPLEREGION);
  DeleteObject(clip);  // the DC keeps its own copy
  HBRUSH red = CreateSolidBrush(kRed);
  RECT all{0, 0, 40, 40};
  FillRect(c.dc(), &all, red);
  Select pen(c.dc(), CreatePen(PS_SOLID, 3, kBlue));
  MoveToEx(c.dc(), 0, 0, nullptr);
  LineTo(c.dc(), 40, 40);
  Ellipse(c.dc(), 0, 0, 40, 40);
  SetPixel(c.dc(), 5, 5, kBlue);
  // As the last step, the inversion turns pixels that are white inside the clip black, so InkBox
  // counts them as ink.
  PatBlt(c.dc(), 0, 0, 40, 40, DSTINVERT);
  EXPECT_EQ(c.InkBox(kWhite), (RECT{10, 10, 20, 20}));
  // The pixel exists on the canvas but lies outside the clip, and GetPixel reports that as
  // CLR_INVALID rather than a colour.
  EXPECT_EQ(GetPixel(c.dc(), 5, 5), CLR_INVALID);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc(), &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{10, 10, 20, 20}));
  EXPECT_FALSE(PtVisible(c.dc(), 9, 9));
  EXPECT_TRUE(PtVisible(c.dc(), 10, 10));
  // The probe ends at column 9 and the clip starts at column 10: they touch without sharing a
  // pixel.
  RECT probe{0, 0, 10, 40};
  EXPECT_FALSE(RectVisible(c.dc(), &probe));
  // ExcludeClipRect punches a hole; SelectClipRgn(NULL) removes the clip.
  c.Fill(kWhite);
  // The old clip has to go first: 10..20 lies wholly inside the hole cut next, so nothing would be
  // left to paint.
  SelectClipRgn(c.dc(), nullptr);
  EXPECT_EQ(ExcludeClipRect(c.dc(), 5, 5, 35, 35), COMPLEXREGION);
  FillRect(c.dc(), &all, red);
  EXPECT_EQ(c.At(4, 4), kRed);
  EXPECT_EQ(c.At(5, 5), kWhite);
  EXPECT_EQ(c.At(35, 35), kRed);
  // Of the remaining border only the top-left corner meets 0..3, so the clip is a single rectangle
  // again.
  EXPECT_EQ(IntersectClipRect(c.dc(), 0, 0, 3, 3), SIMPLEREGION);
  // GetClipRgn writes into an existing region, so an empty one is created to receive the copy; it
  // returns 1 when a clip is set.
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(c.dc(), got), 1);
  RECT gb;
  GetRgnBox(got, &gb);
  EXPECT_EQ(gb, (RECT{0, 0, 3, 3}));
  DeleteObject(got);
  DeleteObject(red);
}

// FillPixels writes exactly the pixels asked for, whatever the count and however the
// start is aligned: the ones before and after keep their value.
TEST(Fills, FillPixelsWritesExactlyItsRun) {
  struct Case {
    const char* Name;
    // Both are in pixels, not bytes, and their sum must stay within the 64-pixel buffer; the run
    // from 7 with 45 pixels ends at 52.
    size_t Offset, Count;
  };
  const Case Cases[] = {
      {"none", 3, 0},
      {"one", 0, 1},
      {"short of a store", 1, 3},
      {"one store", 0, 8},
      {"a store and one", 5, 9},
      {"several stores, odd start", 7, 45},
      {"the whole buffer", 0, 64},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<uint32_t> Buffer(64, 0x11223344u);
    klv::platform::FillPixels(Buffer.data() + C.Offset, C.Count, 0x00ABCDEFu);
    // Checks the whole buffer, so a write before the start or past the end of the run shows up as
    // a lost background value.
    for (size_t I = 0; I < Buffer.size(); ++I) {
      const bool Inside = I >= C.Offset && I < C.Offset + C.Count;
      ASSERT_EQ(Buffer[I], Inside ? 0x00ABCDEFu : 0x11223344u) << "at " << I;
    }
  }
}

// A solid fill under clips of every shape paints exactly the pixels inside both the clip
// and the rectangle: each pixel is checked against PtInRegion of the same clip, and a
// patterned fill of the same rectangle agrees with it pixel for pixel.
TEST(Clipping, SolidFillsKeepToClipsOfEveryShape) {
  struct Case {
    const char* Name;
    RECT Fill;
    std::vector<RECT> Clip;  // united; empty: an empty clip
  };
  const Case Cases[] = {
      {"one rectangle", {0, 0, 40, 40}, {{10, 10, 20, 20}}},
      {"fill inside the clip", {12, 12, 18, 18}, {{10, 10, 20, 20}}},
      {"fill across bands", {3, 5, 37, 33}, {{0, 0, 40, 8}, {5, 8, 15, 20}, {25, 8, 35, 20}, {0, 30, 40, 40}}},
      {"ring", {0, 0, 40, 40}, {{5, 5, 35, 10}, {5, 10, 10, 30}, {30, 10, 35, 30}, {5, 30, 35, 35}}},
      {"fill beside the clip", {0, 0, 9, 40}, {{10, 0, 20, 40}}},
      {"fill past the surface", {-10, -10, 60, 60}, {{30, 30, 50, 50}, {0, 0, 4, 4}}},
      {"empty fill", {20, 20, 20, 30}, {{0, 0, 40, 40}}},
      {"empty clip", {0, 0, 40, 40}, {}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // CombineRgn needs an existing destination, so the union grows from an empty region. With no
    // rectangles it stays empty, and selecting it blocks all drawing, unlike a null region, which
    // removes the clip.
    HRGN Clip = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& R : C.Clip) {
      HRGN Part = CreateRectRgnIndirect(&R);
      CombineRgn(Clip, Clip, Part, RGN_OR);
      DeleteObject(Part);
    }
    Canvas Solid(40, 40), Patterned(40, 40);
    Solid.Fill(kWhite);
    Patterned.Fill(kWhite);
    SelectClipRgn(Solid.dc(), Clip);
    SelectClipRgn(Patterned.dc(), Clip);
    HBRUSH Red = CreateSolidBrush(kRed);
    FillRect(Solid.dc(), &C.Fill, Red);
    // A hatch whose background is opaque and of the same colour paints like a solid brush
    // through the row-by-row path.
    HBRUSH Hatch = CreateHatchBrush(HS_CROSS, kRed);
    SetBkColor(Patterned.dc(), kRed);
    SetBkMode(Patterned.dc(), OPAQUE);
    FillRect(Patterned.dc(), &C.Fill, Hatch);
    for (int Y = 0; Y < 40; ++Y)
      for (int X = 0; X < 40; ++X) {
        POINT P{X, Y};
        // PtInRect leaves out right and bottom just as the fill does. In the banded case (20,10)
        // lies in the fill but in the gap between columns 15 and 25, so it must stay white.
        const bool Inside = PtInRegion(Clip, X, Y) && PtInRect(&C.Fill, P);
        ASSERT_EQ(Solid.At(X, Y), Inside ? kRed : kWhite) << X << "," << Y;
        ASSERT_EQ(Patterned.At(X, Y), Solid.At(X, Y)) << X << "," << Y;
      }
    DeleteObject(Red);
    DeleteObject(Hatch);
    DeleteObject(Clip);
  }
}

TEST(Clipping, SurfaceDCDrawsRelativeToItsOriginInsideItsClip) {
  klv::platform::Surface s(50, 50);
  s.Fill(0xFFFFFF);
  klv::platform::Region vis(10, 10, 30, 25);
  vis = vis.Subtract(klv::platform::Region(15, 15, 20, 20));  // an overlapping sibling
  // The origin and the visible region are both given in surface coordinates, while drawing through
  // the DC is relative to the origin.
  HDC dc = klv::platform::CreateSurfaceDC(&s, POINT{10, 10}, vis);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT all{-100, -100, 200, 200};
  FillRect(dc, &all, red);
  // Surface pixels read as 0xRRGGBB, whereas a COLORREF keeps red in the low byte, so kRed appears
  // here as 0xFF0000.
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(s.At(x, y) == 0xFF0000, vis.Contains(x, y)) << x << "," << y;
  SetPixel(dc, 0, 0, kBlue);
  EXPECT_EQ(s.At(10, 10), 0x0000FFu);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  // The box is reported relative to the DC's origin: surface columns 10..30 and rows 10..25 become
  // 0..20 and 0..15. The hole makes the region complex without shrinking its box.
  EXPECT_EQ(box, (RECT{0, 0, 20, 15}));
  // The application clip intersects the visible area.
  HRGN app = CreateRectRgn(0, 0, 3, 3);
  SelectClipRgn(dc, app);
  GetClipBox(dc, &box);
  EXPECT_EQ(box, (RECT{0, 0, 3, 3}));
  DeleteObject(app);
  EXPECT_TRUE(klv::platform::ReleaseSurfaceDC(dc));
  EXPECT_EQ(GetBkColor(dc), CLR_INVALID);  // the handle is gone
  DeleteObject(red);
}

TEST(Clipping, SurfaceResizedUnderADCIsNeverOverrun) {
  klv::platform::Surface s(40, 40);
  // The visible region is far larger than the 40 by 40 surface, so drawing has to be limited by
  // the surface as well as by the region.
  HDC dc = klv::platform::CreateSurfaceDC(&s, POINT{0, 0}, klv::platform::Region(0, 0, 1000, 1000));
  HBRUSH red = CreateSolidBrush(kRed);
  RECT all{0, 0, 1000, 1000};
  FillRect(dc, &all, red);
  s.Resize(10, 5);  // the window shrank; the DC is still in use
  FillRect(dc, &all, red);
  EXPECT_EQ(s.At(9, 4), 0xFF0000u);
  RECT box;
  GetClipBox(dc, &box);
  // The clip box follows the surface's current size, not the size it had when the DC was created.
  EXPECT_EQ(box, (RECT{0, 0, 10, 5}));
  klv::platform::ReleaseSurfaceDC(dc);
  DeleteObject(red);
}

TEST(Mapping, OriginsAndAnisotropicScaling) {
  Canvas c(100, 100);
  HBRUSH red = CreateSolidBrush(kRed);
  SetWindowOrgEx(c.dc(), 5, 5, nullptr);
  RECT r{5, 5, 10, 10};
  FillRect(c.dc(), &r, red);
  EXPECT_EQ(c.InkBox(kWhite), (RECT{0, 0, 5, 5}));
  SetWindowOrgEx(c.dc(), 0, 0, nullptr);
  c.Fill(kWhite);
  // The mode is set before the extents because MM_TEXT ignores them, as the end of this test
  // shows.
  SetMapMode(c.dc(), MM_ANISOTROPIC);
  SetWindowExtEx(c.dc(), 100, 100, nullptr);
  SetViewportExtEx(c.dc(), 50, 200, nullptr);
  SetViewportOrgEx(c.dc(), 10, 5, nullptr);
  RECT q{0, 0, 20, 10};
  FillRect(c.dc(), &q, red);
  // x is scaled by 50/100 and y by 200/100, then moved by (10,5): the 20 by 10 rectangle becomes
  // 10 wide and 20 high.
  EXPECT_EQ(c.InkBox(kWhite), (RECT{10, 5, 20, 25}));
  POINT pts[2] = {{0, 0}, {20, 10}};
  LPtoDP(c.dc(), pts, 2);
  EXPECT_EQ(pts[1].x, 20);
  EXPECT_EQ(pts[1].y, 25);
  DPtoLP(c.dc(), pts, 2);
  EXPECT_EQ(pts[1].x, 20);
  EXPECT_EQ(pts[1].y, 10);
  // Flipped y: a negative viewport extent still fills the same rows.
  c.Fill(kWhite);
  SetViewportExtEx(c.dc(), 100, -100, nullptr);
  SetViewportOrgEx(c.dc(), 0, 50, nullptr);
  RECT up{0, 0, 10, 20};
  FillRect(c.dc(), &up, red);
  // Device y is 50 - y, so logical rows 0..20 land on 30..50 with top and bottom swapped; the fill
  // has to order the edges itself.
  EXPECT_EQ(c.InkBox(kWhite), (RECT{0, 30, 10, 50}));
  // Isotropic keeps one scale in both directions.
  SetMapMode(c.dc(), MM_ISOTROPIC);
  // In isotropic mode the window extent must be set before the viewport extent, which is then cut
  // to fit: 50 by 200 against a square window becomes 50 by 50.
  SetWindowExtEx(c.dc(), 100, 100, nullptr);
  SetViewportExtEx(c.dc(), 50, 200, nullptr);
  SIZE vp;
  GetViewportExtEx(c.dc(), &vp);
  EXPECT_EQ(vp.cx, 50);
  EXPECT_EQ(vp.cy, 50);
  // Extents are ignored in MM_TEXT.
  SetMapMode(c.dc(), MM_TEXT);
  SetViewportExtEx(c.dc(), 3, 3, nullptr);
  GetViewportExtEx(c.dc(), &vp);
  EXPECT_EQ(vp.cx, 1);
  DeleteObject(red);
}

TEST(FocusRect, DottedXorTwiceRestores) {
  Canvas c(20, 20, kRed);
  RECT r{2, 2, 12, 9};
  DrawFocusRect(c.dc(), &r);
  EXPECT_EQ(c.RowString(2, 2, 12, kRed), "#.#.#.#.#.");
  EXPECT_EQ(c.At(2, 2), RGB(0, 255, 255));  // inverted
  EXPECT_EQ(c.At(5, 5), kRed);              // inside untouched
  // XOR is its own inverse, so a second call with the same rectangle and dot phase erases the
  // first.
  DrawFocusRect(c.dc(), &r);
  EXPECT_EQ(c.Count(kRed), 400);
}

TEST(DrawEdgeTest, ClassicColoursPerEdge) {
  COLORREF light = GetSysColor(COLOR_3DLIGHT), hi = GetSysColor(COLOR_BTNHIGHLIGHT);
  COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), dark = GetSysColor(COLOR_3DDKSHADOW);
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  struct Case {
    UINT edge;
    // Expected colours of the two nested one-pixel rings, each split into its top-left and
    // bottom-right sides.
    COLORREF outerTL, outerBR, innerTL, innerBR;
  } cases[] = {
      {EDGE_RAISED, light, dark, hi, shadow},
      {EDGE_SUNKEN, shadow, hi, dark, light},
      {EDGE_ETCHED, shadow, hi, hi, shadow},
      {EDGE_BUMP, light, dark, dark, light},
  };
  for (const Case& k : cases) {
    Canvas c(12, 12, kRed);
    RECT r{0, 0, 10, 10};
    // BF_MIDDLE fills the inside with the face colour, and BF_ADJUST shrinks r past both rings,
    // from 0..10 to 2..8.
    DrawEdge(c.dc(), &r, k.edge, BF_RECT | BF_MIDDLE | BF_ADJUST);
    EXPECT_EQ(r, (RECT{2, 2, 8, 8})) << k.edge;
    EXPECT_EQ(c.At(0, 0), k.outerTL) << k.edge;
    EXPECT_EQ(c.At(5, 0), k.outerTL) << k.edge;
    EXPECT_EQ(c.At(0, 5), k.outerTL) << k.edge;
    EXPECT_EQ(c.At(9, 0), k.outerBR) << k.edge;  // the bottom-right edges own these corners
    EXPECT_EQ(c.At(0, 9), k.outerBR) << k.edge;
    EXPECT_EQ(c.At(9, 5), k.outerBR) << k.edge;
    EXPECT_EQ(c.At(5, 9), k.outerBR) << k.edge;
    EXPECT_EQ(c.At(1, 1), k.innerTL) << k.edge;
    EXPECT_EQ(c.At(8, 8), k.innerBR) << k.edge;
    EXPECT_EQ(c.At(5, 5), face) << k.edge;
    EXPECT_EQ(c.At(10, 10), kRed) << k.edge;
  }
  // Only the requested sides are drawn.
  Canvas c(12, 12, kRed);
  RECT r{0, 0, 10, 10};
  DrawEdge(c.dc(), &r, BDR_SUNKENOUTER, BF_BOTTOM);
  // A single outer edge on one side is one line, here row 9 across columns 0 to 9.
  EXPECT_EQ(c.Count(hi), 10);
  EXPECT_EQ(c.At(0, 0), kRed);
}

TEST(FrameControl, PushedAndCheckedStates) {
  Canvas c(40, 20, kRed);
  RECT push{0, 0, 20, 20};
  DrawFrameControl(c.dc(), &push, DFC_BUTTON, DFCS_BUTTONPUSH);
  // The outermost top-left line is the highlight colour, whereas EDGE_RAISED in the DrawEdge test
  // puts COLOR_3DLIGHT there.
  EXPECT_EQ(c.At(0, 0), GetSysColor(COLOR_BTNHIGHLIGHT));  // soft raised edge
  EXPECT_EQ(c.At(19, 19), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(c.At(10, 10), GetSysColor(COLOR_BTNFACE));
  DrawFrameControl(c.dc(), &push, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
  EXPECT_EQ(c.At(0, 0), GetSysColor(COLOR_BTNSHADOW));
  RECT check{20, 0, 33, 13};
  DrawFrameControl(c.dc(), &check, DFC_BUTTON, DFCS_BUTTONCHECK);
  EXPECT_EQ(c.At(26, 6), GetSysColor(COLOR_WINDOW));
  DrawFrameControl(c.dc(), &check, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  // Counts only inside the box, away from its border, and asks for a minimum, so the exact shape
  // of the tick is left open.
  EXPECT_GT(c.Count(GetSysColor(COLOR_BTNTEXT), RECT{22, 2, 31, 11}), 10);
  // Scroll arrows put a glyph in the middle; inactive ones are grey.
  Canvas a(17, 17, kRed);
  RECT ar{0, 0, 17, 17};
  DrawFrameControl(a.dc(), &ar, DFC_SCROLL, DFCS_SCROLLDOWN);
  EXPECT_GT(a.Count(GetSysColor(COLOR_BTNTEXT)), 5);
  DrawFrameControl(a.dc(), &ar, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_INACTIVE);
  EXPECT_GT(a.Count(GetSysColor(COLOR_GRAYTEXT)), 5);
}

TEST(SysColors, StandardSchemeAndSetSysColors) {
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(10, 36, 106));
  EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), RGB(64, 64, 64));
  EXPECT_EQ(GetSysColor(COLOR_INFOBK), RGB(255, 255, 225));
  HBRUSH b = GetSysColorBrush(COLOR_WINDOW);
  // Deleting a system colour brush reports success but leaves it usable, as the GetObject call on
  // the same handle confirms.
  EXPECT_TRUE(DeleteObject(b));  // harmless
  LOGBRUSH lb;
  ASSERT_EQ(GetObject(b, sizeof lb, &lb), static_cast<int>(sizeof lb));
  INT idx = COLOR_INFOBK;
  COLORREF newColor = RGB(1, 2, 3), oldColor = GetSysColor(COLOR_INFOBK);
  SetSysColors(1, &idx, &newColor);
  EXPECT_EQ(GetSysColor(COLOR_INFOBK), newColor);
  GetObject(GetSysColorBrush(COLOR_INFOBK), sizeof lb, &lb);
  EXPECT_EQ(lb.lbColor, newColor);
  // System colours are shared by the whole process, so the old value must return or later tests
  // would see the changed one.
  SetSysColors(1, &idx, &oldColor);
}

}  // namespace

namespace {

TEST(LiveGdiObjects, CountFollowsCreationAndDeletion) {
  namespace pt = klv::platform::test;
  // Creating and deleting a DC first gets the stock objects made before the baseline is taken;
  // otherwise they would be counted as new.
  DeleteDC(CreateCompatibleDC(nullptr));  // the stock objects are made on first use
  const int Before = pt::LiveGdiObjectCount();
  HBRUSH B = CreateSolidBrush(RGB(1, 2, 3));
  HPEN P = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
  HDC DC = CreateCompatibleDC(nullptr);
  EXPECT_EQ(pt::LiveGdiObjectCount(), Before + 3);
  HGDIOBJ Old = SelectObject(DC, B);
  EXPECT_FALSE(DeleteObject(B)) << "a selected brush stays";
  EXPECT_EQ(pt::LiveGdiObjectCount(), Before + 3);
  // Putting the old brush back frees B for deletion; without this step it would still be alive at
  // the final count.
  SelectObject(DC, Old);
  DeleteObject(B);
  DeleteObject(P);
  DeleteDC(DC);
  EXPECT_EQ(pt::LiveGdiObjectCount(), Before);
}

}  // namespace
