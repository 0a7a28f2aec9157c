// Bézier curves and flood fills.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi_bitmap.h"

using namespace klv::platform::gdi;
using klv::platform::Region;
using klv::platform::Surface;

// ---- curves ------------------------------------------------------------------------

namespace {
// Flattens cubic segments (start + 3 points each) into a polyline.
std::vector<POINT> Flatten(POINT start, const POINT* pts, DWORD count) {
  // Seeded with the start point, so out.back() is valid from the first step on.
  std::vector<POINT> out{start};
  POINT p0 = start;
  // A trailing group of fewer than three points is ignored.
  for (DWORD i = 0; i + 2 < count; i += 3) {
    POINT p1 = pts[i], p2 = pts[i + 1], p3 = pts[i + 2];
    double len = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                 std::hypot(p3.x - p2.x, p3.y - p2.y);
    // The length of the control polygon is an upper bound for the curve's, so this aims at about
    // three units per step: a length of 90 takes 30 steps, and a length of 2 still takes one.
    int steps = std::clamp(static_cast<int>(len / 3), 1, 1000);
    for (int k = 1; k <= steps; ++k) {
      double t = static_cast<double>(k) / steps, u = 1 - t;
      double x = u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x;
      double y = u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y;
      POINT q{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
      // Rounding can put neighbouring steps on the same point; repeats are dropped to keep the
      // polyline short.
      if (q.x != out.back().x || q.y != out.back().y) out.push_back(q);
    }
    if (out.back().x != p3.x || out.back().y != p3.y) out.push_back(p3);
    p0 = p3;
  }
  return out;
}
}  // namespace

BOOL PolyBezier(HDC hdc, const POINT* pts, DWORD count) {
  // One start point plus three per segment: 4, 7 or 10 points pass, 5 or 6 fail.
  if (!DCOf(hdc) || !pts || count < 4 || (count - 1) % 3 != 0) return FALSE;
  std::vector<POINT> line = Flatten(pts[0], pts + 1, count - 1);
  if (line.size() < 2) return TRUE;
  return Polyline(hdc, line.data(), static_cast<int>(line.size()));
}

BOOL PolyBezierTo(HDC hdc, const POINT* pts, DWORD count) {
  DCObj* dc = DCOf(hdc);
  if (!dc || !pts || count < 3 || count % 3 != 0) return FALSE;
  // Starts from the current position, which is not part of pts, so the count is a plain multiple
  // of three. The position then moves to the last point.
  std::vector<POINT> line = Flatten(dc->st.cur, pts, count);
  if (line.size() >= 2) Polyline(hdc, line.data(), static_cast<int>(line.size()));
  dc->st.cur = pts[count - 1];
  return TRUE;
}

// ---- flood fill ----------------------------------------------------------------------

BOOL ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type) {
  DCObj* dc = DCOf(hdc);
  if (!dc || (type != FLOODFILLBORDER && type != FLOODFILLSURFACE)) return FALSE;
  // Has to come before the pixels are read, as it may refresh the surface from the bitmap's bits;
  // its destructor copies the result back on each return path.
  SyncGuard g(dc);
  Painter p = MakePainter(dc);
  if (!p.s) return FALSE;
  POINT d = LPtoDPPoint(dc->st, POINT{x, y});
  LONG sx = d.x + dc->origin.x, sy = d.y + dc->origin.y;
  const Region& clip = *p.clip;
  if (!clip.Contains(sx, sy)) return FALSE;
  uint32_t target = klv::platform::ColorRefToPixel(color & 0xFFFFFF);
  // Reduced the same way as drawing on a monochrome target, so that it can equal a stored pixel.
  if (p.mono) target = MonoQuantize(target);
  auto inside = [&](LONG px, LONG py) {
    uint32_t v = p.s->At(static_cast<int>(px), static_cast<int>(py)) & 0xFFFFFF;
    return type == FLOODFILLSURFACE ? v == target : v != target;
  };
  if (!inside(sx, sy)) return FALSE;
  // Collect the area first (scanline seeds), then paint it with the brush: the
  // brush may well contain the colour that bounds the fill.
  int W = p.s->Width(), H = p.s->Height();
  std::vector<uint8_t> seen(static_cast<size_t>(W) * static_cast<size_t>(H), 0);
  std::vector<std::vector<std::pair<LONG, LONG>>> rows(static_cast<size_t>(H));
  std::vector<POINT> stack{POINT{sx, sy}};
  auto ok = [&](LONG px, LONG py) {
    return px >= 0 && py >= 0 && px < W && py < H && !seen[static_cast<size_t>(py) * W + px] && clip.Contains(px, py) &&
           inside(px, py);
  };
  while (!stack.empty()) {
    POINT s = stack.back();
    stack.pop_back();
    // Several runs can push the same pixel, so a seed may already be filled when it is popped.
    if (!ok(s.x, s.y)) continue;
    LONG l = s.x, r = s.x;
    while (ok(l - 1, s.y)) --l;
    while (ok(r + 1, s.y)) ++r;
    for (LONG k = l; k <= r; ++k) seen[static_cast<size_t>(s.y) * W + k] = 1;
    // Runs are half-open, hence r + 1, and rows is indexed by surface y.
    rows[static_cast<size_t>(s.y)].emplace_back(l, r + 1);
    for (LONG ny : {s.y - 1, s.y + 1})
      for (LONG k = l; k <= r; ++k)
        if (ok(k, ny)) stack.push_back(POINT{k, ny});
  }
  Region area = Region::FromRowRuns(0, rows);
  FillRegionRop3(p, area, MakeBrushSource(dc, dc->st.brush), 0xF0);
  return TRUE;
}

BOOL FloodFill(HDC hdc, int x, int y, COLORREF color) { return ExtFloodFill(hdc, x, y, color, FLOODFILLBORDER); }
