// The banded region class: every boolean operation is one sweep over the y
// breakpoints of both operands, combining the x-intervals of each horizontal slab.
#include <algorithm>

#include "platform/Region.h"

namespace klv::platform {

namespace {

using Intervals = std::vector<std::pair<LONG, LONG>>;

// The x-intervals of the band of `rects` that covers y (empty when none does).
// `cursor` moves monotonically down the list between calls with increasing y.
void IntervalsAt(const std::vector<RECT>& rects, size_t& cursor, LONG y, Intervals& out) {
  // Bands are sorted by y and don't overlap vertically. Once those ending at or above y are
  // skipped, the rectangles with top <= y are exactly the band covering y. The cursor never moves
  // back, so y must not decrease between calls.
  out.clear();
  while (cursor < rects.size() && rects[cursor].bottom <= y) ++cursor;
  for (size_t i = cursor; i < rects.size() && rects[i].top <= y; ++i) out.emplace_back(rects[i].left, rects[i].right);
}

// Keeps an inside flag per list and emits an interval whenever pred switches from true to false.
// For "a and not b" with a = [2, 12) and b = [6, 16), it starts at 2, stops when b begins at 6,
// and emits [2, 6).
template <class Pred>
void CombineIntervals(const Intervals& a, const Intervals& b, Pred pred, Intervals& out) {
  out.clear();
  size_t i = 0, j = 0;
  bool inA = false, inB = false, on = false;
  LONG start = 0;
  // Walk the endpoints of both lists in x order; intervals inside one list never overlap.
  while (i < a.size() * 2 || j < b.size() * 2) {
    // Even indices are interval starts and odd ones are ends; an exhausted list reports INT32_MAX
    // so that the other list decides the next x.
    LONG xa = i < a.size() * 2 ? (i % 2 ? a[i / 2].second : a[i / 2].first) : INT32_MAX;
    LONG xb = j < b.size() * 2 ? (j % 2 ? b[j / 2].second : b[j / 2].first) : INT32_MAX;
    LONG x = std::min(xa, xb);
    // All endpoints at x are consumed before pred is asked. With [0, 3) and [3, 6) in one list the
    // flag flips twice at 3, so no seam appears there.
    while (i < a.size() * 2 && (i % 2 ? a[i / 2].second : a[i / 2].first) == x) {
      inA = !inA;
      ++i;
    }
    while (j < b.size() * 2 && (j % 2 ? b[j / 2].second : b[j / 2].first) == x) {
      inB = !inB;
      ++j;
    }
    bool now = pred(inA, inB);
    if (now && !on) {
      start = x;
    } else if (!now && on) {
      if (start < x) out.emplace_back(start, x);
    }
    on = now;
  }
}

// Appends one slab [y0, y1) to `out`, merging it with the previous band when that
// band ends at y0 and has the same intervals.
void AppendBand(std::vector<RECT>& out, size_t& lastBand, LONG y0, LONG y1, const Intervals& iv) {
  // A gap leaves lastBand alone; the next band then fails the bottom == y0 test and isn't merged
  // across the gap.
  if (iv.empty()) return;
  if (lastBand < out.size() && out[lastBand].bottom == y0 && out.size() - lastBand == iv.size()) {
    bool same = true;
    for (size_t k = 0; k < iv.size(); ++k) {
      if (out[lastBand + k].left != iv[k].first || out[lastBand + k].right != iv[k].second) {
        same = false;
        break;
      }
    }
    if (same) {
      for (size_t k = lastBand; k < out.size(); ++k) out[k].bottom = y1;
      return;
    }
  }
  // Starts a new band and remembers its first index, which the next call compares against.
  lastBand = out.size();
  for (const auto& p : iv) out.push_back(RECT{p.first, y0, p.second, y1});
}

}  // namespace

// Zero-size and inverted rectangles leave the region empty, so the list never receives a rectangle
// without area.
void Region::SetRect(const RECT& r) {
  rects_.clear();
  if (r.left < r.right && r.top < r.bottom) rects_.push_back(r);
}

RECT Region::Bounds() const {
  if (rects_.empty()) return RECT{0, 0, 0, 0};
  // Band order makes the first top and the last bottom the vertical extent; left and right can
  // come from any band and need the scan.
  RECT b{rects_.front().left, rects_.front().top, rects_.front().right, rects_.back().bottom};
  for (const RECT& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.right = std::max(b.right, r.right);
  }
  return b;
}

// Binary search for the first rectangle with bottom > y. It works because bottoms never decrease
// along the banded list; the result equals the list size when everything ends at or above y.
size_t Region::FirstRectAtOrBelow(LONG y) const {
  auto it = std::upper_bound(rects_.begin(), rects_.end(), y, [](LONG v, const RECT& r) { return v < r.bottom; });
  return static_cast<size_t>(it - rects_.begin());
}

bool Region::Contains(LONG x, LONG y) const {
  bool hit = false;
  // Queries the one-pixel span [x, x + 1) on row y; a reported run means a hit.
  ForEachRun(y, x, x + 1, [&](LONG, LONG) { hit = true; });
  return hit;
}

bool Region::Intersects(const RECT& r) const {
  if (r.left >= r.right || r.top >= r.bottom) return false;
  // Only bands that overlap r vertically are visited, as the list is ordered by top.
  for (size_t i = FirstRectAtOrBelow(r.top); i < rects_.size() && rects_[i].top < r.bottom; ++i) {
    const RECT& q = rects_[i];
    if (q.left < r.right && r.left < q.right) return true;
  }
  return false;
}

bool Region::ContainsRect(const RECT& r) const {
  if (r.left >= r.right || r.top >= r.bottom) return false;
  // r is covered when removing this region from it leaves nothing. An empty r was already answered
  // with false.
  return Region(r).Subtract(*this).IsEmpty();
}

// Between neighbouring breakpoints neither operand changes, so sampling at y0 describes the whole
// slab. For the union of {2, 2, 12, 12} and {6, 6, 16, 16} the breakpoints are 2, 6, 12, 16 and
// the slabs get [2, 12), [2, 16) and [6, 16).
Region Region::Combine(const Region& a, const Region& b, Op op) {
  std::vector<LONG> ys;
  ys.reserve((a.rects_.size() + b.rects_.size()) * 2);
  for (const RECT& r : a.rects_) ys.push_back(r.top), ys.push_back(r.bottom);
  for (const RECT& r : b.rects_) ys.push_back(r.top), ys.push_back(r.bottom);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  Region res;
  // SIZE_MAX means no band yet, as it fails the lastBand < out.size() test in AppendBand.
  size_t ca = 0, cb = 0, lastBand = SIZE_MAX;
  Intervals ia, ib, io;
  // Written as k + 1 < size because size - 1 would wrap when there are no breakpoints.
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    LONG y0 = ys[k], y1 = ys[k + 1];
    IntervalsAt(a.rects_, ca, y0, ia);
    IntervalsAt(b.rects_, cb, y0, ib);
    switch (op) {
      case Op::And:
        CombineIntervals(
            ia, ib, [](bool x, bool y) { return x && y; }, io);
        break;
      case Op::Or:
        CombineIntervals(
            ia, ib, [](bool x, bool y) { return x || y; }, io);
        break;
      case Op::Diff:
        CombineIntervals(
            ia, ib, [](bool x, bool y) { return x && !y; }, io);
        break;
      case Op::Xor:
        CombineIntervals(
            ia, ib, [](bool x, bool y) { return x != y; }, io);
        break;
    }
    AppendBand(res.rects_, lastBand, y0, y1, io);
  }
  return res;
}

Region Region::Union(const Region& o) const {
  if (o.IsEmpty()) return Region(*this);
  if (IsEmpty()) return Region(o);
  return Combine(*this, o, Op::Or);
}
Region Region::Intersect(const Region& o) const {
  if (IsEmpty() || o.IsEmpty()) return Region();
  if (IsRect() && o.IsRect()) {
    // Disjoint inputs give inverted edges, such as {20, 2, 12, 7} for {2, 2, 12, 12} and {20, 2,
    // 25, 7}, so the constructor has to turn those into an empty region.
    const RECT &a = rects_[0], &b = o.rects_[0];
    return Region(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom));
  }
  return Combine(*this, o, Op::And);
}
Region Region::Subtract(const Region& o) const {
  if (IsEmpty() || o.IsEmpty()) return Region(*this);
  return Combine(*this, o, Op::Diff);
}
Region Region::Xor(const Region& o) const { return Combine(*this, o, Op::Xor); }

// Shifting every rectangle equally keeps the order and the banding, so no rebuild is needed.
void Region::Offset(LONG dx, LONG dy) {
  for (RECT& r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

// A list comparison decides set equality only because the stored form is canonical: bands are as
// tall and intervals as wide as possible. Code that fills rects_ must keep it so.
bool Region::operator==(const Region& o) const {
  if (rects_.size() != o.rects_.size()) return false;
  for (size_t i = 0; i < rects_.size(); ++i) {
    const RECT &a = rects_[i], &b = o.rects_[i];
    if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom) return false;
  }
  return true;
}

// Entry k is the span of row top + k, and first >= second marks a blank row. With top 10, the rows
// (2, 5), (2, 5), (1, 6) become {2, 10, 5, 12} and {1, 12, 6, 13}.
Region Region::FromRows(LONG top, const std::vector<std::pair<LONG, LONG>>& rows) {
  Region res;
  size_t lastBand = SIZE_MAX;
  Intervals iv;
  for (size_t k = 0; k < rows.size(); ++k) {
    iv.clear();
    if (rows[k].first < rows[k].second) iv.push_back(rows[k]);
    AppendBand(res.rects_, lastBand, top + static_cast<LONG>(k), top + static_cast<LONG>(k) + 1, iv);
  }
  return res;
}

Region Region::FromRowRuns(LONG top, const std::vector<std::vector<std::pair<LONG, LONG>>>& rows) {
  Region res;
  size_t lastBand = SIZE_MAX;
  Intervals iv, sorted;
  for (size_t k = 0; k < rows.size(); ++k) {
    sorted.assign(rows[k].begin(), rows[k].end());
    // Sorting by start lets one pass join overlapping or touching runs: (5, 9), (0, 3), (3, 6) end
    // as (0, 9). AppendBand compares intervals one by one, so they must be disjoint and in order.
    std::sort(sorted.begin(), sorted.end());
    iv.clear();
    for (const auto& p : sorted) {
      if (p.first >= p.second) continue;
      if (!iv.empty() && p.first <= iv.back().second)
        iv.back().second = std::max(iv.back().second, p.second);
      else
        iv.push_back(p);
    }
    AppendBand(res.rects_, lastBand, top + static_cast<LONG>(k), top + static_cast<LONG>(k) + 1, iv);
  }
  return res;
}

Region Region::FromRects(const std::vector<RECT>& rects) {
  // Divide and conquer keeps the unions balanced.
  std::vector<Region> parts;
  parts.reserve(rects.size());
  for (const RECT& r : rects)
    if (r.left < r.right && r.top < r.bottom) parts.emplace_back(r);
  if (parts.empty()) return Region();
  // Each round unions neighbours and carries an odd last part over, so 5 parts become 3, then 2,
  // then 1.
  while (parts.size() > 1) {
    std::vector<Region> next;
    next.reserve(parts.size() / 2 + 1);
    for (size_t i = 0; i + 1 < parts.size(); i += 2) next.push_back(parts[i].Union(parts[i + 1]));
    if (parts.size() % 2) next.push_back(std::move(parts.back()));
    parts = std::move(next);
  }
  // An element of a local vector isn't moved implicitly on return, so the explicit move avoids a
  // copy.
  return std::move(parts[0]);
}

}  // namespace klv::platform
