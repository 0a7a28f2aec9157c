// Lines, shapes, rectangle and region fills, pixels and the focus rectangle.
#include <algorithm>
#include <cmath>

#include "platform/ScreenOverlay.h"
#include "platform/gdi_internal.h"
#include "platform/gdi_printer.h"

namespace klv::platform::gdi {
namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- region morphology used for pen outlines --------------------------------------

Region Erode4(const Region& r, int n) {
  Region cur = r;
  for (int i = 0; i < n && !cur.IsEmpty(); ++i) {
    Region a = cur, b = cur, c = cur, d = cur;
    a.Offset(1, 0);
    b.Offset(-1, 0);
    c.Offset(0, 1);
    d.Offset(0, -1);
    cur = cur.Intersect(a).Intersect(b).Intersect(c).Intersect(d);
  }
  return cur;
}

// Grows the region by n pixels in all eight directions, so square corners stay square: a 10x10
// square with n = 2 becomes 14x14.
Region Dilate8(const Region& r, int n) {
  Region cur = r;
  for (int i = 0; i < n; ++i) {
    // The shifted copies come from cur while the union collects in acc. Shifting the growing
    // result instead would spread it by more than one pixel per pass.
    Region acc = cur;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        if (!dx && !dy) continue;
        Region s = cur;
        s.Offset(dx, dy);
        acc = acc.Union(s);
      }
    cur = std::move(acc);
  }
  return cur;
}

// ---- span painting ---------------------------------------------------------------

void PaintRegionSolid(const Painter& p, const Region& r, uint32_t color, int rop2) {
  for (const RECT& rc : r.Rects())
    for (LONG y = std::max<LONG>(rc.top, 0); y < std::min<LONG>(rc.bottom, p.s->Height()); ++y)
      SolidSpan(p, y, rc.left, rc.right, color, rop2);
}

void PaintRegionBrush(const Painter& p, const Region& r, const BrushSource& b, int rop2) {
  // A null brush leaves the area untouched, so callers can pass any brush source without testing
  // it first.
  if (b.IsNull()) return;
  for (const RECT& rc : r.Rects())
    for (LONG y = std::max<LONG>(rc.top, 0); y < std::min<LONG>(rc.bottom, p.s->Height()); ++y)
      BrushSpanRop2(p, y, rc.left, rc.right, b, rop2);
}

// ---- pens ------------------------------------------------------------------------

struct PenInfo {
  const PenObj* pen = nullptr;
  // Stays true when the DC has no pen or a PS_NULL one. Callers must test it before using the
  // other fields, since pen is a null pointer in that case.
  bool null = true;
  int width = 1;
  // Pixel value rather than a COLORREF, already reduced by MonoQuantize when the target is
  // monochrome. The same holds for bk.
  uint32_t color = 0;
  uint32_t bk = 0;
  // Set when the background mode is OPAQUE: the off pixels of a dash pattern are then painted in
  // bk instead of being skipped.
  bool opaqueGaps = false;
  std::vector<int> dashes;  // on/off runs in pixels; empty = solid
};

PenInfo GetPenInfo(DCObj* dc) {
  PenInfo pi;
  PenObj* pen = GetPen(dc->st.pen);
  if (!pen || pen->style == PS_NULL) return pi;
  pi.pen = pen;
  pi.null = false;
  // Only geometric pens and pens wider than 1 follow the DC's scaling; other pens stay one pixel
  // wide at any scale. The lower limit of 1 keeps a scaled-down pen visible.
  pi.width = std::max(1, pen->geometric || pen->width > 1 ? ScaleX(dc->st, pen->width) : 1);
  bool mono = TargetIsMono(dc);
  pi.color = ColorRefToPixel(PenColor(dc, pen));
  pi.bk = ColorRefToPixel(dc->st.bk);
  if (mono) {
    pi.color = MonoQuantize(pi.color);
    pi.bk = MonoQuantize(pi.bk);
  }
  pi.opaqueGaps = dc->st.bkMode == OPAQUE;
  // Patterns are set up only for one-pixel pens. A wider pen keeps an empty list and is drawn
  // solid, whatever its style.
  if (pi.width <= 1) {
    switch (pen->style) {
      case PS_DASH: pi.dashes = {18, 6}; break;
      case PS_DOT: pi.dashes = {3, 3}; break;
      case PS_DASHDOT: pi.dashes = {9, 6, 3, 6}; break;
      case PS_DASHDOTDOT: pi.dashes = {9, 3, 3, 3, 3, 3}; break;
      case PS_ALTERNATE: pi.dashes = {1, 1}; break;
      case PS_USERSTYLE:
        // Each run is at least 1, so the pattern's period can't be zero; Skip divides by it and
        // Next loops until it finds a run with pixels left.
        for (DWORD v : pen->userStyle) pi.dashes.push_back(std::max<int>(1, static_cast<int>(v)));
        // DashState takes even indexes as on and odd ones as off, which holds across repeats only
        // with an even number of runs. The last run is doubled for an odd list: {4, 2, 3} becomes
        // {4, 2, 3, 3}.
        if (pi.dashes.size() % 2) pi.dashes.push_back(pi.dashes.back());
        break;
      default: break;
    }
  }
  return pi;
}

// Position in a dash pattern, kept outside the line routine so that it can carry over from one
// segment to the next. Call Reset first: with left still at 0, the first Next would move on to run
// 1, which is an off run.
struct DashState {
  size_t index = 0;
  int left = 0;
  void Reset(const std::vector<int>& d) {
    index = 0;
    left = d.empty() ? 0 : d[0];
  }
  // Advances the pattern by n pixels.
  void Skip(const std::vector<int>& d, int64_t n) {
    if (d.empty() || n <= 0) return;
    int64_t period = 0;
    for (int v : d) period += v;
    // Whole periods bring the pattern back to the same place, so only the remainder is stepped.
    // With {18, 6} the period is 24, and skipping 50 pixels takes 2 steps.
    n %= period;
    while (n-- > 0) Next(d);
  }
  // Returns whether the next pixel is "on", advancing the pattern.
  bool Next(const std::vector<int>& d) {
    if (d.empty()) return true;
    // Moves to the next run when the current one is used up, wrapping round at the end of the
    // list.
    while (left <= 0) {
      index = (index + 1) % d.size();
      left = d[index];
    }
    --left;
    return index % 2 == 0;
  }
};

// One-pixel line from a to b (surface coordinates), last point excluded.
void ThinLine(const Painter& p, POINT a, POINT b, const PenInfo& pi, int rop2, DashState& ds) {
  if (a.x == b.x && a.y == b.y) return;
  if (pi.dashes.empty()) {
    if (a.y == b.y) {
      // The span is half-open and must hold a but not b, so a leftward line shifts both ends by
      // one. From x = 5 to x = 2 it gives [3, 6), which is pixels 5, 4 and 3.
      LONG x0 = a.x < b.x ? a.x : b.x + 1, x1 = a.x < b.x ? b.x : a.x + 1;
      SolidSpan(p, a.y, x0, x1, pi.color, rop2);
      return;
    }
  }
  // Widened to 64 bits before subtracting, since the distance between two LONG values may not fit
  // in a LONG.
  int64_t dx = std::llabs(int64_t{b.x} - a.x), dy = std::llabs(int64_t{b.y} - a.y);
  int sx = b.x > a.x ? 1 : -1, sy = b.y > a.y ? 1 : -1;
  // An off pixel is painted in the background colour or left alone, depending on opaqueGaps. Solid
  // lines get on for each pixel.
  auto plot = [&](int64_t px, int64_t py, bool on) {
    if (on)
      SolidSpan(p, static_cast<LONG>(py), static_cast<LONG>(px), static_cast<LONG>(px + 1), pi.color, rop2);
    else if (pi.opaqueGaps)
      SolidSpan(p, static_cast<LONG>(py), static_cast<LONG>(px), static_cast<LONG>(px + 1), pi.bk, rop2);
  };
  // Only the steps whose pixel can lie inside the clip box are walked; the
  // position of any step is known in closed form, so a long line that is mostly
  // outside costs nothing. Minor coordinate at major step i:
  //   (2*i*minor + major - 1) / (2*major): exact ties stay on the start's side.
  RECT cb = p.clip->Bounds();
  // The line is walked along its longer axis, one pixel per step, with steps 0 to major - 1. The
  // names starting with m belong to that axis and those with n to the shorter one, so one loop
  // serves all eight directions.
  int64_t major = std::max(dx, dy), minor = std::min(dx, dy);
  bool xMajor = dx >= dy;
  int64_t m0 = xMajor ? a.x : a.y, n0 = xMajor ? a.y : a.x;
  int sm = xMajor ? sx : sy, sn = xMajor ? sy : sx;
  int64_t lo = xMajor ? cb.left : cb.top, hi = xMajor ? cb.right : cb.bottom;
  int64_t nlo = xMajor ? cb.top : cb.left, nhi = xMajor ? cb.bottom : cb.right;
  // Gives a half-open range of steps. Walking backwards swaps the ends and adds one to each: from
  // origin 10 with [0, 5) the range is 6 to 11, where step 6 lands on 4 and step 10 on 0.
  auto stepRange = [&](int64_t from, int64_t to, int s, int64_t origin, int64_t* first, int64_t* last) {
    // steps i with origin + s*i in [from, to)
    if (s > 0) {
      *first = from - origin;
      *last = to - origin;
    } else {
      *first = origin - to + 1;
      *last = origin - from + 1;
    }
  };
  int64_t i0, i1;
  stepRange(lo, hi, sm, m0, &i0, &i1);
  if (minor > 0) {
    // The minor coordinate bounds the steps too (with one step of slack).
    int64_t j0, j1;
    stepRange(nlo, nhi, sn, n0, &j0, &j1);
    using Wide = __int128;
    // Turns the range of minor steps into major steps by the slope. The product of two such
    // distances can pass 64 bits, hence the wide type, and the results are limited before they are
    // cast back.
    Wide k0 = Wide{j0 - 1} * major / minor - 1, k1 = Wide{j1 + 1} * major / minor + 2;
    if (k0 > i0) i0 = k0 > Wide{major} ? major : static_cast<int64_t>(k0);
    if (k1 < i1) i1 = k1 < 0 ? 0 : static_cast<int64_t>(k1);
  } else if (n0 < nlo || n0 >= nhi) {
    i1 = i0;  // entirely outside
  }
  // i0 must be limited first, because it is the lower bound for i1 and std::clamp needs its bounds
  // in order. An empty range then ends up as i0 == i1.
  i0 = std::clamp<int64_t>(i0, 0, major);
  i1 = std::clamp<int64_t>(i1, i0, major);
  // The dash pattern runs over the whole segment, drawn or not.
  ds.Skip(pi.dashes, i0);
  if (i0 >= i1) {
    // Even an unseen segment uses up its full length of the pattern, so the dashes of the next
    // segment don't depend on the clip box.
    ds.Skip(pi.dashes, major - i0);
    return;
  }
  // Starts the walk in the middle of the line with the values it would have had when walked from
  // step 0. For major 4 and minor 2, steps 0 to 3 give k = 0, 0, 1, 1; step 1 is an exact tie and
  // stays at 0.
  int64_t k = static_cast<int64_t>((__int128{2} * i0 * minor + major - 1) / (2 * major));
  // At step i, err equals 2*(i+1)*minor - major - 2*major*k. A positive value means the next pixel
  // lies past the halfway point, so k must go up. The loop keeps this true with additions alone.
  int64_t err = static_cast<int64_t>(__int128{2} * minor - major + __int128{2} * i0 * minor - __int128{2} * major * k);
  for (int64_t i = i0; i < i1; ++i) {
    bool on = ds.Next(pi.dashes);
    int64_t m = m0 + sm * i, n = n0 + sn * k;
    if (xMajor)
      plot(m, n, on);
    else
      plot(n, m, on);
    if (err > 0) {
      ++k;
      err -= 2 * major;
    }
    err += 2 * minor;
  }
  // Together with the skip to i0 and the pixels drawn, this advances the pattern by exactly major
  // pixels.
  ds.Skip(pi.dashes, major - i1);
}

// The rounded top-left corner fixes the box and w is added to it, so the disk's box is w pixels on
// a side wherever the centre falls.
Region DiskRegion(double cx, double cy, int w) {
  LONG l = static_cast<LONG>(std::lround(cx - w / 2.0)), t = static_cast<LONG>(std::lround(cy - w / 2.0));
  Rows rows;
  EllipseRows(l, t, l + w, t + w, rows);
  return Region::FromRows(t, rows);
}

// A wide line as a filled shape (surface coordinates).
Region WideLineRegion(POINT a, POINT b, const PenInfo& pi) {
  int w = pi.width;
  // Half a pixel is added to work from pixel centres. A horizontal line at y = 10 with width 4 has
  // its centre at 10.5, and its corners round to y = 9 and 13, four rows apart.
  double ax = a.x + 0.5, ay = a.y + 0.5, bx = b.x + 0.5, by = b.y + 0.5;
  double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
  int cap = pi.pen && pi.pen->geometric ? pi.pen->endcap : PS_ENDCAP_ROUND;
  Region r;
  if (len > 0) {
    // Half the pen width at right angles to the line; ex and ey are the same length along it and
    // push both ends outwards for square caps only.
    double nx = -dy / len * w / 2.0, ny = dx / len * w / 2.0;
    double ex = 0, ey = 0;
    if (cap == PS_ENDCAP_SQUARE) {
      ex = dx / len * w / 2.0;
      ey = dy / len * w / 2.0;
    }
    POINT q[4] = {{static_cast<LONG>(std::lround(ax - ex + nx)), static_cast<LONG>(std::lround(ay - ey + ny))},
                  {static_cast<LONG>(std::lround(bx + ex + nx)), static_cast<LONG>(std::lround(by + ey + ny))},
                  {static_cast<LONG>(std::lround(bx + ex - nx)), static_cast<LONG>(std::lround(by + ey - ny))},
                  {static_cast<LONG>(std::lround(ax - ex - nx)), static_cast<LONG>(std::lround(ay - ey - ny))}};
    INT c = 4;
    r = PolygonRegion(q, &c, 1, WINDING);
  }
  if (cap == PS_ENDCAP_ROUND) {
    r = r.Union(DiskRegion(ax, ay, w));
    r = r.Union(DiskRegion(bx, by, w));
  }
  return r;
}

// Takes device coordinates and adds the DC origin, so callers must not have added it already. The
// dash state moves on only for one-pixel pens.
void DrawLineDev(DCObj* dc, const Painter& p, POINT a, POINT b, const PenInfo& pi, DashState& ds) {
  if (pi.null) return;
  POINT sa{a.x + dc->origin.x, a.y + dc->origin.y}, sb{b.x + dc->origin.x, b.y + dc->origin.y};
  if (pi.width <= 1)
    ThinLine(p, sa, sb, pi, dc->st.rop2, ds);
  else
    PaintRegionSolid(p, WideLineRegion(sa, sb, pi), pi.color, dc->st.rop2);
}

// Common path for the line functions and for polygon outlines. Points are in device coordinates
// without the DC origin. With closed set, the last point is joined to the first; as a thin segment
// leaves out its end point, each corner is then drawn by just the segment that starts there.
void DrawPolylineDev(DCObj* dc, const std::vector<POINT>& pts, bool closed) {
  if (dc->printer) return PrinterPolyline(dc, pts, closed);
  PenInfo pi = GetPenInfo(dc);
  if (pi.null || pts.size() < 2) return;
  Painter p = MakePainter(dc);
  if (!p.s) return;
  DashState ds;
  // Reset once for the whole polyline, so the dashes run on round the corners.
  ds.Reset(pi.dashes);
  // With R2_COPYPEN, painting an overlap twice gives the same colour, so wide segments can go
  // straight to the surface. Under R2_XORPEN, for example, the second pass would undo the first at
  // each join.
  if (pi.width > 1 && dc->st.rop2 != R2_COPYPEN) {
    // Overlapping joins must not be combined twice: paint the union once.
    Region all;
    for (size_t i = 0; i + 1 < pts.size(); ++i)
      all = all.Union(WideLineRegion({pts[i].x + dc->origin.x, pts[i].y + dc->origin.y},
                                     {pts[i + 1].x + dc->origin.x, pts[i + 1].y + dc->origin.y}, pi));
    if (closed)
      all = all.Union(WideLineRegion({pts.back().x + dc->origin.x, pts.back().y + dc->origin.y},
                                     {pts[0].x + dc->origin.x, pts[0].y + dc->origin.y}, pi));
    PaintRegionSolid(p, all, pi.color, dc->st.rop2);
    return;
  }
  for (size_t i = 0; i + 1 < pts.size(); ++i) DrawLineDev(dc, p, pts[i], pts[i + 1], pi, ds);
  if (closed) DrawLineDev(dc, p, pts.back(), pts[0], pi, ds);
}

std::vector<POINT> ToDevice(DCObj* dc, const POINT* pts, size_t n) {
  std::vector<POINT> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = LPtoDPPoint(dc->st, pts[i]);
  return v;
}

// Draws a closed shape given as its filled area in device coordinates. `shrunk`
// is the area used when the pen is null (one pixel smaller, like Windows).
void DrawShape(DCObj* dc, const Region& area, const Region& shrunk, const Region* bareFill = nullptr) {
  Painter p = MakePainter(dc);
  if (!p.s) return;
  PenInfo pi = GetPenInfo(dc);
  BrushSource bs = MakeBrushSource(dc, dc->st.brush);
  int rop2 = dc->st.rop2;
  if (pi.null) {
    Region f = shrunk;
    f.Offset(dc->origin.x, dc->origin.y);
    PaintRegionBrush(p, f, bs, rop2);
    return;
  }
  Region outer = area;
  bool inside = pi.pen->style == PS_INSIDEFRAME;
  // Centres a wide pen on the edge by growing the shape by half the pen. With width 5 it grows by
  // 2 and is then eroded by 5, leaving a ring 2 pixels outside the edge and 3 inside.
  // PS_INSIDEFRAME skips the growth, so the whole ring stays within the shape.
  if (pi.width > 1 && !inside) outer = Dilate8(area, (pi.width - 1) / 2);
  Region interior = Erode4(outer, pi.width);
  if (bareFill) interior = interior.Intersect(*bareFill);
  Region ring = outer.Subtract(interior);
  interior.Offset(dc->origin.x, dc->origin.y);
  ring.Offset(dc->origin.x, dc->origin.y);
  PaintRegionBrush(p, interior, bs, rop2);
  PaintRegionSolid(p, ring, pi.color, rop2);
}

bool Styled(const PenInfo& pi) { return !pi.null && !pi.dashes.empty(); }

RECT NormRect(DCObj* dc, int l, int t, int r, int b) { return LPtoDPRect(dc->st, RECT{l, t, r, b}); }

Region EllipseRegion(LONG l, LONG t, LONG r, LONG b) {
  Rows rows;
  EllipseRows(l, t, r, b, rows);
  return Region::FromRows(t, rows);
}

// Pixels of `base` whose angle from the centre lies on the counter-clockwise sweep
// from a0 to a1 (radians, y up).
Region SectorOf(const Region& base, double cx, double cy, double a0, double a1) {
  // Brings an angle into the range from 0 up to, but not including, a full turn.
  auto norm = [](double a) {
    while (a < 0) a += 2 * kPi;
    while (a >= 2 * kPi) a -= 2 * kPi;
    return a;
  };
  a0 = norm(a0);
  double sweep = norm(a1 - a0);
  // Equal start and end angles mean the whole turn, not an empty sector.
  if (sweep == 0) sweep = 2 * kPi;
  RECT bb = base.Bounds();
  std::vector<std::vector<std::pair<LONG, LONG>>> rows(static_cast<size_t>(std::max<LONG>(0, bb.bottom - bb.top)));
  for (LONG y = bb.top; y < bb.bottom; ++y) {
    auto& row = rows[static_cast<size_t>(y - bb.top)];
    base.ForEachRun(y, bb.left, bb.right, [&](LONG x0, LONG x1) {
      LONG start = -1;
      for (LONG x = x0; x < x1; ++x) {
        // Measured from the pixel's centre. The sign of y is flipped because rows are numbered
        // downwards while angles here count upwards.
        double ang = std::atan2(-(y + 0.5 - cy), x + 0.5 - cx);
        // Measuring from a0 avoids a special case for sweeps across angle zero. From 270 to 90
        // degrees the sweep is 180: a pixel at 0 degrees is 90 from the start and is in, one at
        // 180 is 270 away and is out.
        bool in = norm(ang - a0) <= sweep;
        if (in && start < 0) start = x;
        if (!in && start >= 0) {
          row.emplace_back(start, x);
          start = -1;
        }
      }
      // Closes a piece that reaches the end of the run, which the loop itself never does.
      if (start >= 0) row.emplace_back(start, x1);
    });
  }
  return Region::FromRowRuns(bb.top, rows);
}

enum class ArcKind { Arc, Pie, Chord };

void ArcShape(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye, ArcKind kind) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return;
  SyncGuard g(dc);
  RECT d = NormRect(dc, l, t, r, b);
  POINT ps = LPtoDPPoint(dc->st, POINT{xs, ys}), pe = LPtoDPPoint(dc->st, POINT{xe, ye});
  double cx = (d.left + d.right) / 2.0, cy = (d.top + d.bottom) / 2.0;
  // Only the directions of the two points from the centre count, so they needn't lie on the
  // ellipse.
  double a0 = std::atan2(-(ps.y - cy), ps.x - cx), a1 = std::atan2(-(pe.y - cy), pe.x - cx);
  // Clockwise arcs run the other way round: the same sweep from the end point.
  if (dc->st.arcDirection == AD_CLOCKWISE) std::swap(a0, a1);
  Region ell = EllipseRegion(d.left, d.top, d.right, d.bottom);
  if (kind == ArcKind::Arc) {
    PenInfo pi = GetPenInfo(dc);
    if (pi.null) return;
    // Same ring as in DrawShape, cut down to the sweep afterwards. An arc has no interior, so the
    // brush isn't used.
    Region outer = pi.width > 1 ? Dilate8(ell, (pi.width - 1) / 2) : ell;
    Region ring = SectorOf(outer.Subtract(Erode4(outer, pi.width)), cx, cy, a0, a1);
    ring.Offset(dc->origin.x, dc->origin.y);
    Painter p = MakePainter(dc);
    if (p.s) PaintRegionSolid(p, ring, pi.color, dc->st.rop2);
    return;
  }
  Region shape;
  if (kind == ArcKind::Pie) {
    shape = SectorOf(ell, cx, cy, a0, a1);
  } else {
    // Chord: the part of the ellipse on the arc's side of the line joining its ends.
    double rx = (d.right - d.left) / 2.0, ry = (d.bottom - d.top) / 2.0;
    auto onEllipse = [&](double a) { return std::pair<double, double>{cx + rx * std::cos(a), cy - ry * std::sin(a)}; };
    auto s = onEllipse(a0), e = onEllipse(a1);
    double sweep = a1 - a0;
    while (sweep <= 0) sweep += 2 * kPi;
    auto m = onEllipse(a0 + sweep / 2);
    // The sign tells which side of the line from s to e a point is on. The arc's middle point
    // gives the wanted sign, and pixels exactly on the line are kept too. When both ends coincide
    // the result is 0 everywhere, so the whole ellipse stays.
    auto side = [&](double px, double py) {
      return (e.first - s.first) * (py - s.second) - (e.second - s.second) * (px - s.first);
    };
    double ms = side(m.first, m.second);
    RECT bb = ell.Bounds();
    std::vector<std::vector<std::pair<LONG, LONG>>> rows(static_cast<size_t>(std::max<LONG>(0, bb.bottom - bb.top)));
    for (LONG y = bb.top; y < bb.bottom; ++y) {
      ell.ForEachRun(y, bb.left, bb.right, [&](LONG x0, LONG x1) {
        for (LONG x = x0; x < x1; ++x) {
          double sd = side(x + 0.5, y + 0.5);
          if (sd == 0 || (sd > 0) == (ms > 0)) rows[static_cast<size_t>(y - bb.top)].emplace_back(x, x + 1);
        }
      });
    }
    shape = Region::FromRowRuns(bb.top, rows);
  }
  // Passes the same region twice, so a null pen fills the full shape without the one-pixel
  // reduction.
  DrawShape(dc, shape, shape);
}

}  // namespace
}  // namespace klv::platform::gdi

using namespace klv::platform::gdi;
using klv::platform::Region;

// ---- lines ---------------------------------------------------------------------------

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->st.cur;
  // The current position is kept in logical units and converted only when a line is drawn, so a
  // later change of mapping applies to it as well.
  dc->st.cur = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return FALSE;
  SyncGuard g(dc);
  POINT pts[2] = {dc->st.cur, POINT{x, y}};
  DrawPolylineDev(dc, ToDevice(dc, pts, 2), false);
  // Moves even if nothing was painted, for instance with a null pen.
  dc->st.cur = POINT{x, y};
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* pts, int count) {
  DCObj* dc = DCOf(hdc);
  if (!dc || !pts || count < 2) return FALSE;
  SyncGuard g(dc);
  DrawPolylineDev(dc, ToDevice(dc, pts, static_cast<size_t>(count)), false);
  return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* pts, DWORD count) {
  DCObj* dc = DCOf(hdc);
  // One point is enough here, since the current position serves as the start; Polyline needs two
  // and leaves the current position alone.
  if (!dc || !pts || count < 1) return FALSE;
  SyncGuard g(dc);
  std::vector<POINT> v;
  v.push_back(dc->st.cur);
  v.insert(v.end(), pts, pts + count);
  DrawPolylineDev(dc, ToDevice(dc, v.data(), v.size()), false);
  dc->st.cur = pts[count - 1];
  return TRUE;
}

BOOL PolyPolyline(HDC hdc, const POINT* pts, const DWORD* counts, DWORD n) {
  DCObj* dc = DCOf(hdc);
  if (!dc || !pts || !counts) return FALSE;
  SyncGuard g(dc);
  for (DWORD i = 0; i < n; ++i) {
    // A run of fewer than two points draws nothing, but its points must still be stepped over to
    // reach the next run. Each run is a separate polyline, so its dashes start afresh.
    if (counts[i] >= 2) DrawPolylineDev(dc, ToDevice(dc, pts, counts[i]), false);
    pts += counts[i];
  }
  return TRUE;
}

// ---- closed shapes ----------------------------------------------------------------------

BOOL Rectangle(HDC hdc, int l, int t, int r, int b) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return FALSE;
  SyncGuard g(dc);
  RECT d = NormRect(dc, l, t, r, b);
  if (dc->printer) {
    PrinterRectangle(dc, d);
    return TRUE;
  }
  PenInfo pi = GetPenInfo(dc);
  if (Styled(pi)) {
    // Styled outline: the pattern runs round the rectangle; the brush fills inside.
    Painter p = MakePainter(dc);
    if (!p.s) return TRUE;
    // Leaves out the one-pixel outline, so fill and pen don't touch the same pixels.
    Region inner(d.left + 1, d.top + 1, d.right - 1, d.bottom - 1);
    inner.Offset(dc->origin.x, dc->origin.y);
    PaintRegionBrush(p, inner, MakeBrushSource(dc, dc->st.brush), dc->st.rop2);
    // Right and bottom are exclusive, so the outline runs along right - 1 and bottom - 1. A
    // rectangle {0, 0, 10, 5} visits (0,0), (9,0), (9,4) and (0,4), with one dash state for all
    // four sides.
    std::vector<POINT> pts = {
        {d.left, d.top}, {d.right - 1, d.top}, {d.right - 1, d.bottom - 1}, {d.left, d.bottom - 1}};
    DashState ds;
    ds.Reset(pi.dashes);
    for (int i = 0; i < 4; ++i)
      DrawLineDev(dc, p, pts[static_cast<size_t>(i)], pts[static_cast<size_t>((i + 1) % 4)], pi, ds);
    return TRUE;
  }
  // The second region applies to a null pen only: {0, 0, 10, 5} then fills 9 by 4 pixels.
  DrawShape(dc, Region(d), Region(d.left, d.top, d.right - 1, d.bottom - 1));
  return TRUE;
}

BOOL Ellipse(HDC hdc, int l, int t, int r, int b) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return FALSE;
  SyncGuard g(dc);
  RECT d = NormRect(dc, l, t, r, b);
  DrawShape(dc, EllipseRegion(d.left, d.top, d.right, d.bottom),
            EllipseRegion(d.left, d.top, d.right - 1, d.bottom - 1));
  return TRUE;
}

BOOL RoundRect(HDC hdc, int l, int t, int r, int b, int w, int h) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return FALSE;
  SyncGuard g(dc);
  RECT d = NormRect(dc, l, t, r, b);
  // The corner sizes are lengths, so they are only scaled and not moved by the mapping's offset as
  // points would be.
  int cw = ScaleX(dc->st, w), ch = ScaleY(dc->st, h);
  DrawShape(dc, RoundRectRegion(d.left, d.top, d.right, d.bottom, cw, ch),
            RoundRectRegion(d.left, d.top, d.right - 1, d.bottom - 1, cw, ch));
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* pts, int count) {
  INT c = count;
  return PolyPolygon(hdc, pts, &c, 1);
}

BOOL PolyPolygon(HDC hdc, const POINT* pts, const INT* counts, int polys) {
  DCObj* dc = DCOf(hdc);
  if (!dc || !pts || !counts || polys < 1) return FALSE;
  SyncGuard g(dc);
  size_t total = 0;
  for (int i = 0; i < polys; ++i) {
    // All counts are checked before anything is painted, so a bad one can't leave half a drawing
    // behind. Their sum is also the number of points read from pts.
    if (counts[i] < 2) return FALSE;
    total += static_cast<size_t>(counts[i]);
  }
  std::vector<POINT> dev = ToDevice(dc, pts, total);
  Painter p = MakePainter(dc);
  if (!p.s) return TRUE;
  RECT cb = p.clip->Bounds();
  Region fill =
      PolygonRegion(dev.data(), counts, polys, dc->st.polyFill, cb.top - dc->origin.y, cb.bottom - dc->origin.y);
  fill.Offset(dc->origin.x, dc->origin.y);
  // All polygons are filled as one shape, so the fill mode decides how overlaps and holes come
  // out. The outlines follow and lie on top.
  PaintRegionBrush(p, fill, MakeBrushSource(dc, dc->st.brush), dc->st.rop2);
  size_t off = 0;
  for (int i = 0; i < polys; ++i) {
    std::vector<POINT> poly(dev.begin() + static_cast<ptrdiff_t>(off),
                            dev.begin() + static_cast<ptrdiff_t>(off + static_cast<size_t>(counts[i])));
    DrawPolylineDev(dc, poly, true);
    off += static_cast<size_t>(counts[i]);
  }
  return TRUE;
}

BOOL Arc(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  // ArcShape returns nothing, so the handle is tested here to report failure. Pie and Chord do the
  // same.
  if (!DCOf(dc)) return FALSE;
  ArcShape(dc, l, t, r, b, xs, ys, xe, ye, ArcKind::Arc);
  return TRUE;
}
BOOL Pie(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  if (!DCOf(dc)) return FALSE;
  ArcShape(dc, l, t, r, b, xs, ys, xe, ye, ArcKind::Pie);
  return TRUE;
}
BOOL Chord(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  if (!DCOf(dc)) return FALSE;
  ArcShape(dc, l, t, r, b, xs, ys, xe, ye, ArcKind::Chord);
  return TRUE;
}

// ---- pixels ------------------------------------------------------------------------------

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return CLR_INVALID;
  SyncGuard g(dc);
  Painter p = MakePainter(dc);
  if (!p.s) return CLR_INVALID;
  POINT d = LPtoDPPoint(dc->st, POINT{x, y});
  LONG sx = d.x + dc->origin.x, sy = d.y + dc->origin.y;
  // Must come before At, which is given the coordinates directly. A clipped pixel counts as a
  // failure, and SetPixelV reports it as FALSE.
  if (!p.clip->Contains(sx, sy)) return CLR_INVALID;
  uint32_t px = klv::platform::ColorRefToPixel(color & 0xFFFFFF);
  if (p.mono) px = MonoQuantize(px);
  p.s->At(sx, sy) = px;
  return klv::platform::PixelToColorRef(px);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) {
  return SetPixel(hdc, x, y, color) != CLR_INVALID ? TRUE : FALSE;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return CLR_INVALID;
  if (dc->screenOverlay) {
    // The desktop's DC reads what the display shows there.
    COLORREF c = 0;
    return klv::platform::ReadScreenPixel(LPtoDPPoint(dc->st, POINT{x, y}), c) ? (c & 0xFFFFFF) : CLR_INVALID;
  }
  if (dc->memory) {
    // The value is read from the surface, so a bitmap that needs it has its bits copied there
    // first.
    if (BitmapObj* bm = GetBitmap(dc->st.bitmap))
      if (bm->NeedsSync()) bm->BitsToSurface();
  }
  klv::platform::Surface* s = TargetSurface(dc);
  if (!s) return CLR_INVALID;
  POINT d = LPtoDPPoint(dc->st, POINT{x, y});
  LONG sx = d.x + dc->origin.x, sy = d.y + dc->origin.y;
  if (!EffectiveClip(dc).Contains(sx, sy)) return CLR_INVALID;
  return klv::platform::PixelToColorRef(s->At(sx, sy) & 0xFFFFFF);
}

// ---- rectangle helpers that draw -----------------------------------------------------------

namespace {
HBRUSH ResolveBrush(HBRUSH b) {
  // (HBRUSH)(COLOR_xxx + 1) names a system colour.
  auto v = reinterpret_cast<uintptr_t>(b);
  // The value is one above the colour index, which keeps index 0 apart from a null handle: 6
  // stands for index 5.
  if (v >= 1 && v <= 31) return GetSysColorBrush(static_cast<int>(v - 1));
  return b;
}

// Routes a logical rectangle to the printer, the screen overlay or the surface. Each takes the
// same ternary raster code, but only the surface path adds the DC origin here.
bool BrushRect(HDC hdc, const RECT& logical, HBRUSH brush, uint8_t rop) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return false;
  if (dc->printer) {
    PrinterFillRects(dc, {LPtoDPRect(dc->st, logical)}, brush, rop);
    return true;
  }
  if (dc->screenOverlay) return OverlayBrushRect(dc, logical, brush, rop);
  SyncGuard g(dc);
  Painter p = MakePainter(dc);
  if (!p.s) return false;
  RECT d = LPtoDPRect(dc->st, logical);
  OffsetRect(&d, dc->origin.x, dc->origin.y);
  FillRectRop3(p, d, MakeBrushSource(dc, brush), rop);
  return true;
}
}  // namespace

int FillRect(HDC hdc, const RECT* r, HBRUSH brush) {
  brush = ResolveBrush(brush);
  if (!r || !GetBrush(brush)) return FALSE;
  // An empty or reversed rectangle counts as success and draws nothing. This is decided before the
  // DC is looked at. 0xF0 is the code that copies the brush.
  if (r->right <= r->left || r->bottom <= r->top) return TRUE;
  return BrushRect(hdc, *r, brush, 0xF0) ? TRUE : FALSE;
}

int FrameRect(HDC hdc, const RECT* r, HBRUSH brush) {
  brush = ResolveBrush(brush);
  if (!r || !GetBrush(brush)) return FALSE;
  if (r->right <= r->left || r->bottom <= r->top) return TRUE;
  BrushRect(hdc, RECT{r->left, r->top, r->right, r->top + 1}, brush, 0xF0);
  BrushRect(hdc, RECT{r->left, r->bottom - 1, r->right, r->bottom}, brush, 0xF0);
  // The side strips leave out the top and bottom rows, which are already painted. Strips are one
  // logical unit thick, so the mapping can make them wider than a pixel.
  BrushRect(hdc, RECT{r->left, r->top + 1, r->left + 1, r->bottom - 1}, brush, 0xF0);
  BrushRect(hdc, RECT{r->right - 1, r->top + 1, r->right, r->bottom - 1}, brush, 0xF0);
  return TRUE;
}

BOOL InvertRect(HDC hdc, const RECT* r) {
  if (!r) return FALSE;
  // 0x55 inverts the destination and ignores the pattern, so the black brush only fills the
  // parameter.
  return BrushRect(hdc, *r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 0x55) ? TRUE : FALSE;
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return FALSE;
  uint8_t code = static_cast<uint8_t>((rop >> 16) & 0xFF);
  // Operations that need a source are not allowed here.
  if (((code >> 2) & 0x33) != (code & 0x33)) return FALSE;
  RECT r{x, y, x + w, y + h};
  // Negative sizes extend to the left or upwards: x = 10 with w = -3 covers 7 up to 10.
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return BrushRect(hdc, r, dc->st.brush, code) ? TRUE : FALSE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* r) {
  DCObj* dc = DCOf(hdc);
  if (!dc || !r) return FALSE;
  SyncGuard g(dc);
  Painter p = MakePainter(dc);
  if (!p.s) return FALSE;
  RECT d = LPtoDPRect(dc->st, *r);
  if (d.right <= d.left || d.bottom <= d.top) return TRUE;
  // Every other pixel of the one-pixel frame is inverted (XOR), so drawing the
  // same rectangle twice restores the picture.
  auto dot = [&](LONG x, LONG y) {
    // The parity is taken before the DC origin is added, so the dots keep their places in the
    // rectangle wherever the origin lies.
    if (((x + y) & 1) != 0) return;
    SolidSpan(p, y + dc->origin.y, x + dc->origin.x, x + dc->origin.x + 1, 0xFFFFFF, R2_XORPEN);
  };
  for (LONG x = d.left; x < d.right; ++x) {
    dot(x, d.top);
    // In a frame one pixel high, top and bottom are the same row, and a second XOR would wipe out
    // the first. The column loop guards one-pixel widths in the same way and leaves out the
    // corners, which are done here.
    if (d.bottom - 1 != d.top) dot(x, d.bottom - 1);
  }
  for (LONG y = d.top + 1; y < d.bottom - 1; ++y) {
    dot(d.left, y);
    if (d.right - 1 != d.left) dot(d.right - 1, y);
  }
  return TRUE;
}

// ---- region painting --------------------------------------------------------------------------

namespace {
Region RegionToSurface(DCObj* dc, const Region& logical) {
  Region r;
  // Without scaling, the region only has to move to where logical (0, 0) lands. Otherwise each
  // rectangle is mapped on its own and the region is rebuilt from the results.
  if (IsIdentityMapping(dc->st)) {
    r = logical;
    POINT o = LPtoDPPoint(dc->st, POINT{0, 0});
    r.Offset(o.x, o.y);
  } else {
    std::vector<RECT> rects;
    for (const RECT& rc : logical.Rects()) rects.push_back(LPtoDPRect(dc->st, rc));
    r = Region::FromRects(rects);
  }
  r.Offset(dc->origin.x, dc->origin.y);
  return r;
}

bool RegionOp(HDC hdc, HRGN hrgn, HBRUSH brush, uint8_t rop) {
  DCObj* dc = DCOf(hdc);
  RegionObj* ro = GetRegion(hrgn);
  if (!dc || !ro) return false;
  if (dc->printer) {
    Region dev = RegionToSurface(dc, ro->rgn);
    PrinterFillRects(dc, dev.Rects(), brush, rop);
    return true;
  }
  SyncGuard g(dc);
  Painter p = MakePainter(dc);
  if (!p.s) return false;
  FillRegionRop3(p, RegionToSurface(dc, ro->rgn), MakeBrushSource(dc, brush), rop);
  return true;
}
}  // namespace

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush) {
  brush = ResolveBrush(brush);
  if (!GetBrush(brush)) return FALSE;
  return RegionOp(hdc, rgn, brush, 0xF0) ? TRUE : FALSE;
}
BOOL PaintRgn(HDC hdc, HRGN rgn) {
  DCObj* dc = DCOf(hdc);
  // Tested here because the brush is read from the DC before RegionOp makes its own check.
  if (!dc) return FALSE;
  return RegionOp(hdc, rgn, dc->st.brush, 0xF0) ? TRUE : FALSE;
}
BOOL InvertRgn(HDC hdc, HRGN rgn) {
  return RegionOp(hdc, rgn, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 0x55) ? TRUE : FALSE;
}
BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH brush, int w, int h) {
  brush = ResolveBrush(brush);
  DCObj* dc = DCOf(hdc);
  RegionObj* ro = GetRegion(hrgn);
  if (!dc || !ro || !GetBrush(brush) || w < 0 || h < 0) return FALSE;
  // The frame is what horizontal and vertical erosion removes from the region.
  Region in = ro->rgn;
  // Each distance up to w is tested, not just w itself, so a gap or hole nearer than w also gets a
  // frame. Shifts start from the original region: a 10x6 rectangle with w = 2 and h = 1 keeps a
  // 6x4 middle.
  for (int k = 1; k <= w; ++k) {
    Region a = ro->rgn, b = ro->rgn;
    a.Offset(k, 0);
    b.Offset(-k, 0);
    in = in.Intersect(a).Intersect(b);
  }
  for (int k = 1; k <= h; ++k) {
    Region a = ro->rgn, b = ro->rgn;
    a.Offset(0, k);
    b.Offset(0, -k);
    in = in.Intersect(a).Intersect(b);
  }
  SyncGuard g(dc);
  Painter p = MakePainter(dc);
  if (!p.s) return FALSE;
  // The frame is worked out in logical units and mapped afterwards, so w and h scale with the DC.
  // If both are 0, nothing was eroded and the frame is empty.
  FillRegionRop3(p, RegionToSurface(dc, ro->rgn.Subtract(in)), MakeBrushSource(dc, brush), 0xF0);
  return TRUE;
}
