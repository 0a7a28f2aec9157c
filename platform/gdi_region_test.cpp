/*
 * Checks the region class and the handle calls on top of it by comparing their answers with
 * independently computed ones. Boolean operations are verified pixel by pixel against plain
 * rectangle lists, first for a table of hand-worked pairs and then for pseudo-random sets. Further
 * tests cover the canonical form, curved and polygonal shapes, the region data round trip, refused
 * handles and the rectangle helpers. Tests that create handles delete them at the end, so a fatal
 * ASSERT that returns early skips that cleanup.
 */
#include <vector>

#include "platform/Region.h"
#include "platform/gdi_test_util.h"

using klv::platform::Region;

namespace {

// Brute-force membership: the reference every region result is checked against.
bool Inside(const std::vector<RECT>& rs, LONG x, LONG y) {
  // Uses the same half-open edges as the regions, and overlapping rectangles in the list do no
  // harm.
  for (const RECT& r : rs)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

// One row of the table: two source rectangles, the mode, and the results that the call and the box
// query should give.
struct CombineCase {
  const char* name;
  RECT a, b;
  int mode;
  int type;  // expected CombineRgn result
  RECT box;  // expected GetRgnBox
};

class CombineRgnTest : public ::testing::TestWithParam<CombineCase> {};

TEST_P(CombineRgnTest, ResultTypeBoxAndEveryPixel) {
  const CombineCase& c = GetParam();
  // The destination must exist before the call; its empty start content is replaced by the result.
  HRGN a = CreateRectRgnIndirect(&c.a), b = CreateRectRgnIndirect(&c.b), d = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.type);
  RECT box;
  GetRgnBox(d, &box);
  EXPECT_EQ(box, c.box);
  // The table's coordinates lie between 0 and 25, so this range also tests pixels just outside
  // every shape.
  for (LONG y = -2; y < 30; ++y)
    for (LONG x = -2; x < 30; ++x) {
      bool ia = Inside({c.a}, x, y), ib = Inside({c.b}, x, y);
      // The last branch stands for RGN_COPY, where the second source plays no part.
      bool want = c.mode == RGN_AND    ? ia && ib
                  : c.mode == RGN_OR   ? ia || ib
                  : c.mode == RGN_XOR  ? ia != ib
                  : c.mode == RGN_DIFF ? ia && !ib
                                       : ia;
      ASSERT_EQ(PtInRegion(d, x, y) != 0, want) << c.name << " at " << x << "," << y;
    }
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(d);
}

// a = {2,2,12,12}; overlapping b = {6,6,16,16}; disjoint b = {20,2,25,7};
// contained b = {4,4,8,8}.
INSTANTIATE_TEST_SUITE_P(
    Modes, CombineRgnTest,
    ::testing::Values(
        CombineCase{"and-overlap", {2, 2, 12, 12}, {6, 6, 16, 16}, RGN_AND, SIMPLEREGION, {6, 6, 12, 12}},
        CombineCase{"and-disjoint", {2, 2, 12, 12}, {20, 2, 25, 7}, RGN_AND, NULLREGION, {0, 0, 0, 0}},
        CombineCase{"and-contained", {2, 2, 12, 12}, {4, 4, 8, 8}, RGN_AND, SIMPLEREGION, {4, 4, 8, 8}},
        CombineCase{"or-overlap", {2, 2, 12, 12}, {6, 6, 16, 16}, RGN_OR, COMPLEXREGION, {2, 2, 16, 16}},
        CombineCase{"or-disjoint", {2, 2, 12, 12}, {20, 2, 25, 7}, RGN_OR, COMPLEXREGION, {2, 2, 25, 12}},
        CombineCase{"or-contained", {2, 2, 12, 12}, {4, 4, 8, 8}, RGN_OR, SIMPLEREGION, {2, 2, 12, 12}},
        CombineCase{"xor-overlap", {2, 2, 12, 12}, {6, 6, 16, 16}, RGN_XOR, COMPLEXREGION, {2, 2, 16, 16}},
        CombineCase{"xor-contained", {2, 2, 12, 12}, {4, 4, 8, 8}, RGN_XOR, COMPLEXREGION, {2, 2, 12, 12}},
        CombineCase{"xor-same", {2, 2, 12, 12}, {2, 2, 12, 12}, RGN_XOR, NULLREGION, {0, 0, 0, 0}},
        CombineCase{"diff-overlap", {2, 2, 12, 12}, {6, 6, 16, 16}, RGN_DIFF, COMPLEXREGION, {2, 2, 12, 12}},
        CombineCase{"diff-disjoint", {2, 2, 12, 12}, {20, 2, 25, 7}, RGN_DIFF, SIMPLEREGION, {2, 2, 12, 12}},
        CombineCase{"diff-contained", {2, 2, 12, 12}, {4, 4, 8, 8}, RGN_DIFF, COMPLEXREGION, {2, 2, 12, 12}},
        CombineCase{"diff-side", {2, 2, 12, 12}, {8, 0, 20, 20}, RGN_DIFF, SIMPLEREGION, {2, 2, 8, 12}},
        CombineCase{"copy", {2, 2, 12, 12}, {6, 6, 16, 16}, RGN_COPY, SIMPLEREGION, {2, 2, 12, 12}}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in parameter names, so
      // "and-overlap" is registered as "and_overlap".
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == '-') ch = '_';
      return n;
    });

TEST(Region, CanonicalFormMakesEqualSetsEqual) {
  // The same L-shape built two different ways.
  Region a = Region(0, 0, 10, 5).Union(Region(0, 5, 5, 10));
  // Here the slab from 0 to 5 sees [0, 5) and [5, 10), which fuse into [0, 10). That leaves the
  // same two bands as in a: {0, 0, 10, 5} and {0, 5, 5, 10}.
  Region b = Region(0, 0, 5, 10).Union(Region(5, 0, 10, 5));
  EXPECT_TRUE(a == b);
  EXPECT_EQ(a.Rects().size(), 2u);
  // Bands with identical x-intervals merge vertically.
  Region c = Region(0, 0, 4, 3).Union(Region(0, 3, 4, 6));
  ASSERT_TRUE(c.IsRect());
  EXPECT_EQ(c.Rects()[0], (RECT{0, 0, 4, 6}));
  // Touching rectangles on one row merge horizontally.
  EXPECT_TRUE(Region(0, 0, 3, 3).Union(Region(3, 0, 6, 3)).IsRect());
}

TEST(Region, RandomisedOperationsMatchBruteForce) {
  // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
  uint32_t seed = 12345;
  auto rnd = [&](int n) {
    seed = seed * 1103515245 + 12345;
    // Takes the upper bits, since the low bits of a generator that wraps at a power of two repeat
    // after short periods.
    return static_cast<LONG>((seed >> 16) % static_cast<uint32_t>(n));
  };
  for (int iter = 0; iter < 40; ++iter) {
    std::vector<RECT> ra, rb;
    for (int k = 0; k < 4; ++k) {
      LONG x = rnd(20), y = rnd(20);
      // Origins are 0 to 19 and sizes 1 to 10, so no edge exceeds 29 and the scan from -1 to 31
      // encloses everything. Braced initialisers evaluate left to right, which keeps the sequence
      // well defined.
      ra.push_back(RECT{x, y, x + 1 + rnd(10), y + 1 + rnd(10)});
      x = rnd(20), y = rnd(20);
      rb.push_back(RECT{x, y, x + 1 + rnd(10), y + 1 + rnd(10)});
    }
    Region a = Region::FromRects(ra), b = Region::FromRects(rb);
    Region u = a.Union(b), i = a.Intersect(b), d = a.Subtract(b), x = a.Xor(b);
    for (LONG yy = -1; yy < 32; ++yy)
      for (LONG xx = -1; xx < 32; ++xx) {
        // Membership is computed from the raw input lists, so mistakes in FromRects show up as
        // well as those in the operations.
        bool ia = Inside(ra, xx, yy), ib = Inside(rb, xx, yy);
        ASSERT_EQ(a.Contains(xx, yy), ia);
        ASSERT_EQ(u.Contains(xx, yy), ia || ib);
        ASSERT_EQ(i.Contains(xx, yy), ia && ib);
        ASSERT_EQ(d.Contains(xx, yy), ia && !ib);
        ASSERT_EQ(x.Contains(xx, yy), ia != ib);
      }
    // No two rectangles of a result overlap.
    const auto& rs = u.Rects();
    // Visiting only q > p tests each pair once; IntersectRect ignores shared edges, so adjoining
    // rectangles pass.
    for (size_t p = 0; p < rs.size(); ++p)
      for (size_t q = p + 1; q < rs.size(); ++q) {
        RECT t;
        ASSERT_FALSE(IntersectRect(&t, &rs[p], &rs[q]));
      }
  }
}

TEST(Region, ContainsIntersectsOffsetAndBounds) {
  Region r = Region(0, 0, 10, 10).Subtract(Region(3, 3, 7, 7));  // a frame
  EXPECT_FALSE(r.Contains(5, 5));
  EXPECT_TRUE(r.Contains(0, 0));
  EXPECT_FALSE(r.Contains(10, 0));
  // This rectangle lies wholly in the hole, although it is within the bounds.
  EXPECT_FALSE(r.Intersects(RECT{4, 4, 6, 6}));
  // Reaches columns 7 and rows 7 of the frame, just past the hole's exclusive edge.
  EXPECT_TRUE(r.Intersects(RECT{6, 6, 8, 8}));
  EXPECT_FALSE(r.ContainsRect(RECT{0, 0, 10, 10}));
  // Rows 0 to 2 form the unbroken bar above the hole.
  EXPECT_TRUE(r.ContainsRect(RECT{0, 0, 10, 3}));
  r.Offset(5, -2);
  // The box {0, 0, 10, 10} moves by (5, -2), which also exercises negative coordinates.
  EXPECT_EQ(r.Bounds(), (RECT{5, -2, 15, 8}));
  EXPECT_TRUE(r.Contains(5, -2));
}

TEST(RegionApi, ShapesAreSymmetricAndInsideTheirBox) {
  struct Case {
    HRGN rgn;
    RECT box;
  } cases[] = {
      {CreateEllipticRgn(0, 0, 20, 12), {0, 0, 20, 12}},
      {CreateEllipticRgn(3, 3, 10, 10), {3, 3, 10, 10}},
      {CreateRoundRectRgn(0, 0, 30, 20, 8, 8), {0, 0, 30, 20}},
  };
  for (const Case& c : cases) {
    RECT box;
    EXPECT_EQ(GetRgnBox(c.rgn, &box), COMPLEXREGION);
    EXPECT_EQ(box, c.box);
    for (LONG y = c.box.top; y < c.box.bottom; ++y)
      for (LONG x = c.box.left; x < c.box.right; ++x) {
        // The mirror of x within half-open edges is left + right - 1 - x: in a box from 3 to 10,
        // column 3 pairs with column 9.
        LONG mx = c.box.left + c.box.right - 1 - x, my = c.box.top + c.box.bottom - 1 - y;
        ASSERT_EQ(PtInRegion(c.rgn, x, y), PtInRegion(c.rgn, mx, y)) << x << "," << y;
        ASSERT_EQ(PtInRegion(c.rgn, x, y), PtInRegion(c.rgn, x, my)) << x << "," << y;
      }
    LONG cx = (c.box.left + c.box.right) / 2, cy = (c.box.top + c.box.bottom) / 2;
    EXPECT_TRUE(PtInRegion(c.rgn, cx, cy));
    EXPECT_FALSE(PtInRegion(c.rgn, c.box.left, c.box.top));  // corners are cut
    DeleteObject(c.rgn);
  }
}

TEST(RegionApi, PolygonFillModes) {
  // A pentagram: its centre is inside with WINDING, outside with ALTERNATE.
  POINT star[5] = {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
  // On row 20 two edges lie left of x = 20, at 8 and about 13.7, both running upwards. Two
  // crossings are even, hence outside for ALTERNATE, while the winding count is 2, hence inside
  // for WINDING.
  HRGN alt = CreatePolygonRgn(star, 5, ALTERNATE), wind = CreatePolygonRgn(star, 5, WINDING);
  EXPECT_FALSE(PtInRegion(alt, 20, 20));
  EXPECT_TRUE(PtInRegion(wind, 20, 20));
  // Row 5 cuts the top tip between about 18.4 and 21.6, a single crossing on either side, so the
  // parity rule accepts it.
  EXPECT_TRUE(PtInRegion(alt, 20, 5));
  // A rectangle polygon covers the same pixels as the rectangle region.
  POINT sq[4] = {{2, 3}, {9, 3}, {9, 8}, {2, 8}};
  HRGN p = CreatePolygonRgn(sq, 4, ALTERNATE), r = CreateRectRgn(2, 3, 9, 8);
  EXPECT_TRUE(EqualRgn(p, r));
  // One point is below the minimum of two that the call accepts.
  EXPECT_EQ(CreatePolygonRgn(sq, 1, ALTERNATE), nullptr);
  for (HRGN h : {alt, wind, p, r}) DeleteObject(h);
}

TEST(RegionApi, RegionDataRoundTripAndBadHandles) {
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15);
  // The destination doubles as the first source. The result has four rectangles: one above, two
  // side by side in the shared rows, and one below.
  CombineRgn(a, a, b, RGN_XOR);
  // The size query comes first, so that the buffer can be allocated to match.
  DWORD n = GetRegionData(a, 0, nullptr);
  std::vector<char> buf(n);
  ASSERT_EQ(GetRegionData(a, n, reinterpret_cast<RGNDATA*>(buf.data())), n);
  // A single byte too few is enough for a refusal.
  EXPECT_EQ(GetRegionData(a, n - 1, reinterpret_cast<RGNDATA*>(buf.data())), 0u);
  HRGN c = ExtCreateRegion(nullptr, n, reinterpret_cast<RGNDATA*>(buf.data()));
  EXPECT_TRUE(EqualRgn(a, c));
  // A truncated buffer is refused rather than read past.
  EXPECT_EQ(ExtCreateRegion(nullptr, n - 8, reinterpret_cast<RGNDATA*>(buf.data())), nullptr);
  // Wrong handles are errors, never dereferenced.
  EXPECT_EQ(CombineRgn(a, reinterpret_cast<HRGN>(0x1234), b, RGN_OR), ERROR);
  // A brush is a live handle of another kind, so this tests the kind check rather than the lookup
  // of an unknown value.
  HBRUSH br = CreateSolidBrush(0);
  EXPECT_EQ(OffsetRgn(reinterpret_cast<HRGN>(br), 1, 1), ERROR);
  // An unknown mode with valid handles must fail too.
  EXPECT_EQ(CombineRgn(a, a, b, 99), ERROR);
  // The casts give the different handle types one common type, which the initialiser list needs.
  for (HGDIOBJ h :
       {static_cast<HGDIOBJ>(a), static_cast<HGDIOBJ>(b), static_cast<HGDIOBJ>(c), static_cast<HGDIOBJ>(br)})
    DeleteObject(h);
}

TEST(RegionApi, HandlesAndValuesConvertDirectly) {
  // The hole makes this a region of several rectangles, so the round trip through a handle tests
  // more than a box.
  Region frame = Region(0, 0, 10, 10).Subtract(Region(2, 2, 8, 8));
  HRGN h = klv::platform::NewRegionHandle(frame);
  EXPECT_FALSE(PtInRegion(h, 5, 5));
  EXPECT_TRUE(PtInRegion(h, 1, 5));
  Region back;
  ASSERT_TRUE(klv::platform::RegionFromHandle(h, &back));
  EXPECT_TRUE(back == frame);
  // Replaces the content behind the same handle; no new handle is made.
  ASSERT_TRUE(klv::platform::SetHandleRegion(h, Region(3, 3, 4, 4)));
  RECT box;
  EXPECT_EQ(GetRgnBox(h, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{3, 3, 4, 4}));
  // Both a handle of the wrong kind and a null handle must be reported as failure.
  HBRUSH notRegion = CreateSolidBrush(0);
  EXPECT_FALSE(klv::platform::RegionFromHandle(reinterpret_cast<HRGN>(notRegion), &back));
  EXPECT_FALSE(klv::platform::SetHandleRegion(nullptr, frame));
  DeleteObject(notRegion);
  DeleteObject(h);
}

TEST(RectHelpers, Table) {
  RECT a{0, 0, 10, 10}, b{5, 5, 15, 15}, far{20, 20, 30, 30}, out;
  EXPECT_TRUE(IntersectRect(&out, &a, &b));
  EXPECT_EQ(out, (RECT{5, 5, 10, 10}));
  // A miss has to clear the output, which still holds the previous result.
  EXPECT_FALSE(IntersectRect(&out, &a, &far));
  EXPECT_EQ(out, (RECT{0, 0, 0, 0}));
  EXPECT_TRUE(UnionRect(&out, &a, &far));
  EXPECT_EQ(out, (RECT{0, 0, 30, 30}));
  RECT cut{0, 0, 4, 10};
  // The cut spans the full height at the left edge, so left moves from 0 to 4.
  EXPECT_TRUE(SubtractRect(&out, &a, &cut));
  EXPECT_EQ(out, (RECT{4, 0, 10, 10}));
  RECT hole{2, 2, 4, 4};
  EXPECT_TRUE(SubtractRect(&out, &a, &hole));  // a hole leaves the rectangle whole
  EXPECT_EQ(out, a);
  RECT all{-1, -1, 11, 11};
  // Nothing remains of a, which the call reports as FALSE.
  EXPECT_FALSE(SubtractRect(&out, &a, &all));
  EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
  EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));
  RECT e{5, 5, 5, 9};
  EXPECT_TRUE(IsRectEmpty(&e));
  // The empty {5, 5, 5, 9} gains two columns and loses two rows, so it ends up with an area of 2
  // by 2.
  InflateRect(&e, 1, -1);
  EXPECT_EQ(e, (RECT{4, 6, 6, 8}));
  OffsetRect(&e, -4, 2);
  EXPECT_EQ(e, (RECT{0, 8, 2, 10}));
  EXPECT_TRUE(EqualRect(&a, &a));
  EXPECT_FALSE(EqualRect(&a, &b));
}

}  // namespace
