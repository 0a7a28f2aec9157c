// A set of pixels kept as y-x bands of rectangles: the rectangles are sorted by top
// then left, every rectangle of a band shares the band's top and bottom, rectangles
// in a band never touch, and two vertically adjacent bands never have the same
// x-intervals (they are merged). That canonical form makes equality a plain compare.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32_types.h"

namespace klv::platform {

class Region {
 public:
  Region() = default;
  explicit Region(const RECT& r) { SetRect(r); }
  Region(LONG left, LONG top, LONG right, LONG bottom) { SetRect(RECT{left, top, right, bottom}); }

  // Replaces the contents with one rectangle (an empty rectangle empties the region).
  void SetRect(const RECT& r);
  void Clear() { rects_.clear(); }

  bool IsEmpty() const { return rects_.empty(); }
  // True when the region is exactly one rectangle.
  bool IsRect() const { return rects_.size() == 1; }
  const std::vector<RECT>& Rects() const { return rects_; }
  RECT Bounds() const;

  bool Contains(LONG x, LONG y) const;
  bool Intersects(const RECT& r) const;
  // True when the whole rectangle lies inside the region.
  bool ContainsRect(const RECT& r) const;

  Region Union(const Region& o) const;
  Region Intersect(const Region& o) const;
  Region Subtract(const Region& o) const;
  Region Xor(const Region& o) const;

  Region& operator|=(const Region& o) { return *this = Union(o); }
  Region& operator&=(const Region& o) { return *this = Intersect(o); }
  Region& operator-=(const Region& o) { return *this = Subtract(o); }
  Region& operator^=(const Region& o) { return *this = Xor(o); }

  void Offset(LONG dx, LONG dy);

  bool operator==(const Region& o) const;
  bool operator!=(const Region& o) const { return !(*this == o); }

  // Builds a region from one horizontal run per row (x0 inclusive, x1 exclusive;
  // x0 >= x1 means the row is empty), rows starting at `top`.
  static Region FromRows(LONG top, const std::vector<std::pair<LONG, LONG>>& rows);
  // Builds a region from several runs per row (any order, overlaps allowed).
  static Region FromRowRuns(LONG top, const std::vector<std::vector<std::pair<LONG, LONG>>>& rows);
  // Builds a region from an arbitrary list of rectangles (overlaps allowed).
  static Region FromRects(const std::vector<RECT>& rects);

  // Visits, in top-to-bottom order, the runs [x0, x1) of row y that lie inside the
  // region and inside [xmin, xmax). Fast enough for a blitter: one band lookup.
  template <class F>
  void ForEachRun(LONG y, LONG xmin, LONG xmax, F&& f) const {
    size_t i = FirstRectAtOrBelow(y);
    for (; i < rects_.size() && rects_[i].top <= y; ++i) {
      const RECT& r = rects_[i];
      if (y >= r.bottom) continue;
      if (r.left >= xmax) break;
      LONG a = r.left > xmin ? r.left : xmin;
      LONG b = r.right < xmax ? r.right : xmax;
      if (a < b) f(a, b);
    }
  }

  // Visits, in band order, the rectangles the region has inside [xmin, xmax) x [top,
  // bottom): one band lookup for a whole area, where ForEachRun makes one per row.
  template <class F>
  void ForEachRectIn(LONG top, LONG bottom, LONG xmin, LONG xmax, F&& f) const {
    if (top >= bottom || xmin >= xmax) return;
    for (size_t i = FirstRectAtOrBelow(top); i < rects_.size() && rects_[i].top < bottom; ++i) {
      const RECT& r = rects_[i];
      if (r.right <= xmin || r.left >= xmax) continue;
      f(RECT{r.left > xmin ? r.left : xmin, r.top > top ? r.top : top, r.right < xmax ? r.right : xmax,
             r.bottom < bottom ? r.bottom : bottom});
    }
  }

 private:
  enum class Op { And, Or, Diff, Xor };
  static Region Combine(const Region& a, const Region& b, Op op);
  size_t FirstRectAtOrBelow(LONG y) const;  // first rect whose band may contain y

  std::vector<RECT> rects_;
};

// Region handles (HRGN) and Region values, without going through RGNDATA.
// Copies the region of a handle; false for an invalid handle.
bool RegionFromHandle(HRGN handle, Region* out);
// Replaces the region of a handle; false for an invalid handle.
bool SetHandleRegion(HRGN handle, const Region& r);
// A new region handle holding a copy of r.
HRGN NewRegionHandle(const Region& r);

}  // namespace klv::platform
