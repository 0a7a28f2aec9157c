// Painting primitives every drawing call ends in: clipped horizontal spans of a solid
// colour or a brush pattern, combined with the destination through a raster
// operation; and the row spans of ellipses, rounded rectangles and polygons.
#include <algorithm>
#include <cmath>

#include "platform/gdi_internal.h"

namespace klv::platform::gdi {

namespace {
// 8x8 hatch patterns, one byte per row, bit 7 = leftmost pixel.
constexpr uint8_t kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};
constexpr uint32_t kRgbMask = 0x00FFFFFF;
// Shapes larger than this are not rasterized (they could only exhaust memory).
constexpr LONG kMaxShape = 1 << 24;

// A remainder that is never negative for positive m, so patterns repeat evenly left of and above
// their origin: Mod(-3, 8) is 5, where the plain % gives -3.
inline LONG Mod(LONG v, LONG m) {
  LONG r = v % m;
  return r < 0 ? r + m : r;
}
}  // namespace

// Turns a pixel fully white or black by the sum of its channels. The threshold is 3 * 128, so grey
// 128 becomes white and grey 127, with a sum of 381, becomes black.
uint32_t MonoQuantize(uint32_t px) {
  uint32_t sum = ((px >> 16) & 0xFF) + ((px >> 8) & 0xFF) + (px & 0xFF);
  return sum >= 384 ? kRgbMask : 0;
}

uint32_t Rop2Apply(int rop2, uint32_t pen, uint32_t dst) {
  // The R2 codes start at 1, so subtracting 1 gives the truth table itself. R2_COPYPEN is 13: t =
  // 12 has bits 4 and 8 set, and the two terms together yield the pen whatever the destination
  // holds.
  int t = rop2 - 1;  // bit (P*2 + D) of the 4-bit truth table
  uint32_t r = 0;
  if (t & 1) r |= ~pen & ~dst;
  if (t & 2) r |= ~pen & dst;
  if (t & 4) r |= pen & ~dst;
  if (t & 8) r |= pen & dst;
  return r & kRgbMask;
}

// The switch handles common operations directly; the loop below evaluates the others from their
// truth table and would give the same results for these, only slower.
uint32_t Rop3Apply(uint8_t rop, uint32_t pat, uint32_t src, uint32_t dst) {
  switch (rop) {
    case 0x00: return 0;
    case 0xFF: return kRgbMask;
    case 0xCC: return src & kRgbMask;
    case 0xF0: return pat & kRgbMask;
    case 0xAA: return dst & kRgbMask;
    case 0x55: return ~dst & kRgbMask;
    case 0x5A: return (pat ^ dst) & kRgbMask;
    case 0x66: return (src ^ dst) & kRgbMask;
    case 0x88: return (src & dst) & kRgbMask;
    case 0xEE: return (src | dst) & kRgbMask;
    case 0x33: return ~src & kRgbMask;
    default: break;
  }
  uint32_t r = 0;
  // bit index = P*4 + S*2 + D
  for (int i = 0; i < 8; ++i) {
    // Each set bit adds the pixel bits where P, S and D match its index. 0xB8 has bits 3, 4, 5 and
    // 7 set, which gives the destination where the source is 1 and the pattern where it is 0.
    if (!(rop & (1 << i))) continue;
    uint32_t t = ((i & 4) ? pat : ~pat) & ((i & 2) ? src : ~src) & ((i & 1) ? dst : ~dst);
    r |= t;
  }
  return r & kRgbMask;
}

void SolidSpan(const Painter& p, LONG y, LONG x0, LONG x1, uint32_t color, int rop2) {
  // Only the row is checked here, because Row is called before any clipping. The horizontal limits
  // come from ForEachRun, so the clip must lie within the surface's width.
  if (y < 0 || y >= p.s->Height() || x0 >= x1) return;
  // Quantizing the colour before mixing keeps a monochrome surface pure: bitwise operations on
  // black and white give only black or white.
  if (p.mono) color = MonoQuantize(color);
  uint32_t* row = p.s->Row(static_cast<int>(y));
  p.clip->ForEachRun(y, x0, x1, [&](LONG a, LONG b) {
    if (rop2 == R2_COPYPEN) {
      FillPixels(row + a, static_cast<size_t>(b - a), color & kRgbMask);
    } else if (rop2 == R2_NOP) {
    } else if (rop2 == R2_XORPEN) {
      for (LONG x = a; x < b; ++x) row[x] = (row[x] ^ color) & kRgbMask;
    } else if (rop2 == R2_NOT) {
      for (LONG x = a; x < b; ++x) row[x] = ~row[x] & kRgbMask;
    } else {
      for (LONG x = a; x < b; ++x) row[x] = Rop2Apply(rop2, color, row[x]);
    }
  });
}

// Gives the brush colour for one surface pixel. False means the pixel is to be left alone, and the
// span functions then skip it whatever the raster operation is.
bool BrushSource::At(LONG x, LONG y, uint32_t* out) const {
  switch (brush->style) {
    case BS_HATCHED: {
      LONG px = Mod(x - org.x, 8), py = Mod(y - org.y, 8);
      if (kHatch[brush->hatch][py] & (0x80 >> px)) {
        *out = fg;
        return true;
      }
      // The gaps of a hatch are filled with the background colour only in OPAQUE mode; otherwise
      // what lies below shows through.
      if (!opaqueBk) return false;
      *out = bk;
      return true;
    }
    case BS_PATTERN: {
      LONG px = Mod(x - org.x, brush->patW), py = Mod(y - org.y, brush->patH);
      uint32_t v = brush->bigPattern.empty() ? brush->pattern[static_cast<size_t>(py * 8 + px)]
                                             : brush->bigPattern[static_cast<size_t>(py * brush->patW + px)];
      *out = brush->monoPattern ? (v ? bk : fg) : v;
      return true;
    }
    default: *out = solid; return true;
  }
}

// Resolves a brush against the DC state once, so that spans need not look at the DC for each
// pixel. A missing or null brush leaves the source without a brush, which the span functions test
// through IsNull.
BrushSource MakeBrushSource(DCObj* dc, HBRUSH h) {
  BrushSource b;
  BrushObj* br = GetBrush(h);
  if (!br || br->style == BS_NULL) return b;
  b.brush = br;
  bool mono = TargetIsMono(dc);
  auto conv = [&](COLORREF c) {
    uint32_t px = ColorRefToPixel(c);
    return mono ? MonoQuantize(px) : px;
  };
  COLORREF color = br->dcBrush ? dc->st.dcBrush : br->color;
  b.solid = conv(color);
  if (br->style == BS_HATCHED) {
    b.fg = conv(color);
    b.bk = conv(dc->st.bk);
    b.opaqueBk = dc->st.bkMode == OPAQUE;
  } else if (br->style == BS_PATTERN && br->monoPattern) {
    b.fg = conv(dc->st.text);
    b.bk = conv(dc->st.bk);
  }
  // The pattern is anchored to the DC's origin plus its brush origin, in surface coordinates, so a
  // window's pattern moves with the window.
  b.org = POINT{dc->origin.x + dc->st.brushOrg.x, dc->origin.y + dc->st.brushOrg.y};
  return b;
}

void BrushSpanRop2(const Painter& p, LONG y, LONG x0, LONG x1, const BrushSource& b, int rop2) {
  if (b.IsNull() || y < 0 || y >= p.s->Height() || x0 >= x1) return;
  if (b.brush->style == BS_SOLID) {
    SolidSpan(p, y, x0, x1, b.solid, rop2);
    return;
  }
  uint32_t* row = p.s->Row(static_cast<int>(y));
  p.clip->ForEachRun(y, x0, x1, [&](LONG a, LONG e) {
    for (LONG x = a; x < e; ++x) {
      uint32_t c;
      if (b.At(x, y, &c)) row[x] = Rop2Apply(rop2, c, row[x]);
    }
  });
}

void BrushSpanRop3(const Painter& p, LONG y, LONG x0, LONG x1, const BrushSource& b, uint8_t rop) {
  if (y < 0 || y >= p.s->Height() || x0 >= x1) return;
  // The high half of the code is the result for P = 1 and the low half for P = 0; when they are
  // equal the pattern has no influence. 0x55 (5 and 5) ignores it, 0x5A (5 and A) uses it.
  bool usesPat = ((rop >> 4) & 0x0F) != (rop & 0x0F);
  if (usesPat && b.IsNull()) return;  // a null brush paints nothing
  uint32_t* row = p.s->Row(static_cast<int>(y));
  // An operation that ignores the pattern must not touch b.brush, which may be null; the order of
  // this test ensures that.
  bool solid = !usesPat || b.brush->style == BS_SOLID;
  uint32_t sc = usesPat ? b.solid : 0;
  p.clip->ForEachRun(y, x0, x1, [&](LONG a, LONG e) {
    if (solid && rop == 0xF0) {
      FillPixels(row + a, static_cast<size_t>(e - a), sc & kRgbMask);
      return;
    }
    for (LONG x = a; x < e; ++x) {
      uint32_t c = sc;
      if (!solid && !b.At(x, y, &c)) continue;
      // The source operand is absent in brush-only operations: evaluate with S = P.
      row[x] = Rop3Apply(rop, c, c, row[x]);
    }
  });
}

Painter MakePainter(DCObj* dc, const char* call) {
  Painter p;
  p.s = TargetSurface(dc, call);
  // The clip is borrowed by pointer, so a Painter should serve one drawing call and not be kept
  // across a change of the DC's clip.
  p.clip = &EffectiveClip(dc);
  p.mono = TargetIsMono(dc);
  p.origin = dc->origin;
  return p;
}

void FillRectRop3(const Painter& p, const RECT& r, const BrushSource& b, uint8_t rop) {
  // Limits the rows to the surface first, so a rectangle with huge coordinates does not cost a
  // loop over rows that do not exist.
  LONG top = std::max<LONG>(r.top, 0), bottom = std::min<LONG>(r.bottom, p.s->Height());
  if (rop == 0xF0 && !b.IsNull() && b.brush->style == BS_SOLID) {
    // A plain fill, the most common call there is (every background): the clip is looked
    // up once for the rectangle rather than once for each of its rows.
    const uint32_t color = b.solid & kRgbMask;
    p.clip->ForEachRectIn(top, bottom, r.left, r.right, [&](const RECT& part) {
      for (LONG y = part.top; y < part.bottom; ++y) {
        uint32_t* row = p.s->Row(static_cast<int>(y));
        FillPixels(row + part.left, static_cast<size_t>(part.right - part.left), color);
      }
    });
    return;
  }
  for (LONG y = top; y < bottom; ++y) BrushSpanRop3(p, y, r.left, r.right, b, rop);
}

void FillRegionRop3(const Painter& p, const Region& rgn, const BrushSource& b, uint8_t rop) {
  // Each rectangle is painted separately, so this relies on them not overlapping: an inverting
  // operation would restore a pixel it reached twice.
  for (const RECT& r : rgn.Rects()) FillRectRop3(p, r, b, rop);
}

// ---- shapes --------------------------------------------------------------------

void EllipseRows(LONG l, LONG t, LONG r, LONG b, Rows& rows) {
  rows.clear();
  // The sizes are taken in 64 bits because r - l can overflow a LONG. Empty or oversized shapes
  // leave rows empty.
  int64_t w64 = int64_t{r} - l, h64 = int64_t{b} - t;
  if (w64 <= 0 || h64 <= 0 || w64 > kMaxShape || h64 > kMaxShape) return;
  LONG w = static_cast<LONG>(w64), h = static_cast<LONG>(h64);
  rows.resize(static_cast<size_t>(h));
  double a = w / 2.0, bb = h / 2.0;
  // Only the upper half is computed and then mirrored. For an odd height the middle row is its own
  // mirror image and is written twice with the same run.
  for (LONG j = 0; j < (h + 1) / 2; ++j) {
    double dy = j + 0.5 - bb;
    double t2 = 1.0 - (dy * dy) / (bb * bb);
    std::pair<LONG, LONG> run{0, 0};
    if (t2 > 0) {
      double hw = a * std::sqrt(t2);
      // Finds the first pixel whose centre lies inside the ellipse; the 1e-9 keeps rounding from
      // dropping a centre exactly on the edge. In a 4x4 ellipse row 0 has hw of about 1.32, so x0
      // = ceil(0.18) = 1 and the run is 1 to 3; row 1 covers 0 to 4.
      LONG x0 = static_cast<LONG>(std::ceil(a - hw - 0.5 - 1e-9));
      if (x0 < 0) x0 = 0;
      LONG x1 = w - x0;
      if (x1 > x0) run = {l + x0, l + x1};
    }
    rows[static_cast<size_t>(j)] = run;
    rows[static_cast<size_t>(h - 1 - j)] = run;
  }
}

// Takes the corner insets from one w by h ellipse. For a 10x10 box with 4x4 corners, rows 0 and 9
// run from 1 to 9 and the others from 0 to 10.
Region RoundRectRegion(LONG l, LONG t, LONG r, LONG b, LONG w, LONG h) {
  if (r <= l || b <= t) return Region();
  if (int64_t{r} - l > kMaxShape || int64_t{b} - t > kMaxShape) return Region(l, t, r, b);
  w = std::min(w, r - l);
  h = std::min(h, b - t);
  if (w <= 1 || h <= 1) return Region(l, t, r, b);
  Rows e;
  EllipseRows(0, 0, w, h, e);
  Rows rows(static_cast<size_t>(b - t));
  for (LONG y = t; y < b; ++y) {
    // Distance to the nearer of the top and bottom edges, so both ends use the same ellipse rows.
    LONG j = std::min(y - t, b - 1 - y);
    LONG x0 = 0;
    if (j < h / 2)
      x0 = e[static_cast<size_t>(j)].second > e[static_cast<size_t>(j)].first ? e[static_cast<size_t>(j)].first : w / 2;
    rows[static_cast<size_t>(y - t)] = {l + x0, r - x0};
  }
  return Region::FromRows(t, rows);
}

Region PolygonRegion(const POINT* pts, const INT* counts, int polys, int mode, LONG clipTop, LONG clipBottom) {
  // An edge is stored from top to bottom; dir remembers whether it was drawn downward (1) or
  // upward (-1) for the winding rule.
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  LONG ymin = INT32_MAX, ymax = INT32_MIN;
  const POINT* base = pts;
  for (int k = 0; k < polys; ++k) {
    int n = counts[k];
    if (n < 2) {
      // A polygon with too few points is skipped, but its points must still be stepped over so
      // that the next one starts in the right place.
      base += std::max(n, 0);
      continue;
    }
    for (int i = 0; i < n; ++i) {
      POINT a = base[i], c = base[(i + 1) % n];
      ymin = std::min({ymin, a.y, c.y});
      ymax = std::max({ymax, a.y, c.y});
      // A horizontal edge never crosses the middle of a row, and it would divide by zero in the x
      // computation below.
      if (a.y == c.y) continue;
      if (a.y < c.y)
        edges.push_back(Edge{double(a.x), double(a.y), double(c.x), double(c.y), 1});
      else
        edges.push_back(Edge{double(c.x), double(c.y), double(a.x), double(a.y), -1});
    }
    base += n;
  }
  // Limiting the rows to the clip and to kMaxShape bounds the memory allocated below, whatever
  // coordinates the caller passes.
  ymin = std::max({ymin, clipTop, -kMaxShape});
  ymax = std::min({ymax, clipBottom, kMaxShape});
  if (edges.empty() || ymin >= ymax) return Region();
  std::vector<std::vector<std::pair<LONG, LONG>>> rows(static_cast<size_t>(ymax - ymin));
  std::vector<std::pair<double, int>> xs;
  for (LONG y = ymin; y < ymax; ++y) {
    double yc = y + 0.5;
    xs.clear();
    for (const Edge& e : edges) {
      // Rows are sampled at their middle while vertices are integers, so a sample never lands on a
      // vertex. An edge from y = 2 to 5 covers rows 2, 3 and 4.
      if (yc < e.y0 || yc >= e.y1) continue;
      double x = e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
      xs.emplace_back(x, e.dir);
    }
    std::sort(xs.begin(), xs.end());
    auto& row = rows[static_cast<size_t>(y - ymin)];
    auto emit = [&](double xa, double xb) {
      // A pixel belongs to the run when its centre is at or after xa and before xb: 1.2 to 3.5
      // gives pixels 1 and 2. Shapes sharing an edge therefore neither overlap nor leave a gap.
      LONG a = static_cast<LONG>(std::ceil(xa - 0.5));
      LONG b = static_cast<LONG>(std::ceil(xb - 0.5));
      if (a < b) row.emplace_back(a, b);
    };
    if (mode == ALTERNATE) {
      for (size_t i = 0; i + 1 < xs.size(); i += 2) emit(xs[i].first, xs[i + 1].first);
    } else {
      // Sums the edge directions from left to right and fills wherever the sum is not zero. For
      // two nested squares drawn the same way the sums are 1, 2, 1 and all is filled; drawn
      // opposite ways they are 1, 0, 1 and the inner square stays a hole.
      int wind = 0;
      for (size_t i = 0; i + 1 < xs.size(); ++i) {
        wind += xs[i].second;
        if (wind != 0) emit(xs[i].first, xs[i + 1].first);
      }
    }
  }
  return Region::FromRowRuns(ymin, rows);
}

}  // namespace klv::platform::gdi
