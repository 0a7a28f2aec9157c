// Rectangle helpers and the region handle calls.
#include <algorithm>
#include <cstring>

#include "platform/gdi_internal.h"

using namespace klv::platform::gdi;
using klv::platform::Region;

// ---- rectangles ------------------------------------------------------------------

BOOL SetRect(LPRECT r, int left, int top, int right, int bottom) {
  // The helpers in this group check their pointers first, so a null argument makes the call return
  // FALSE without writing anything.
  if (!r) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}
BOOL SetRectEmpty(LPRECT r) {
  if (!r) return FALSE;
  *r = RECT{0, 0, 0, 0};
  return TRUE;
}
BOOL CopyRect(LPRECT dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}
// Negative dx or dy shrink the rectangle, and nothing stops the edges from crossing: {0, 0, 2, 2}
// inflated by (-2, 0) becomes {2, 0, 0, 2}, which IsRectEmpty counts as empty.
BOOL InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->top -= dy;
  r->right += dx;
  r->bottom += dy;
  return TRUE;
}
BOOL OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}
// Null, zero-size and inverted rectangles all count as empty.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // Built in a local, so dst may be the same rectangle as a or b. Rectangles that only touch give
  // r no width or height, which is reported as no intersection.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(a) || IsRectEmpty(b) || IsRectEmpty(&r)) {
    *dst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *dst = r;
  return TRUE;
}
// Yields the bounding box of both inputs, including area that neither covers. An empty input is
// ignored, so its coordinates can't stretch the box.
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) {
    *dst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  if (ea)
    *dst = *b;
  else if (eb)
    *dst = *a;
  else
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  return TRUE;
}
BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  if (IsRectEmpty(a)) {
    *dst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  // The result is worked out in locals and stored last, so dst may alias a or b. If no case below
  // applies, res stays equal to a.
  RECT res = *a;
  RECT x;
  if (IntersectRect(&x, a, b)) {
    // Only a cut that spans the whole width or height leaves a rectangle.
    if (x.left == a->left && x.right == a->right) {
      // The cut spans the full width, so one horizontal edge moves past it. A strip through the
      // middle touches neither edge and leaves a whole; a cut that covers all of a moves top down
      // to bottom, which the empty test below reports as FALSE.
      if (x.top == a->top)
        res.top = x.bottom;
      else if (x.bottom == a->bottom)
        res.bottom = x.top;
    } else if (x.top == a->top && x.bottom == a->bottom) {
      if (x.left == a->left)
        res.left = x.right;
      else if (x.right == a->right)
        res.right = x.left;
    }
  }
  if (IsRectEmpty(&res)) {
    *dst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *dst = res;
  return TRUE;
}
// Right and bottom edges are exclusive, so adjoining rectangles never share a point.
BOOL PtInRect(const RECT* r, POINT pt) {
  return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom;
}
// Compares raw edges, so two empty rectangles with different coordinates are unequal. A null on
// either side gives FALSE.
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// ---- regions -----------------------------------------------------------------------

namespace {
// Gives the shape code that the region calls return; it describes the resulting set, so a union
// that collapses to one rectangle is SIMPLEREGION.
int TypeOf(const Region& r) {
  if (r.IsEmpty()) return NULLREGION;
  return r.IsRect() ? SIMPLEREGION : COMPLEXREGION;
}
// Moves the region into a heap object and passes ownership to AddObject; callers release the
// resulting handle with DeleteObject.
HRGN NewRegion(Region r) {
  auto o = std::make_unique<RegionObj>();
  o->rgn = std::move(r);
  return static_cast<HRGN>(AddObject(std::move(o)));
}
// Orders each pair of edges so that corners may be given in any order: (10, 8, 2, 3) becomes {2,
// 3, 10, 8}. Equal edges stay equal and describe an empty area.
RECT Normalized(int l, int t, int r, int b) {
  return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}
}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return NewRegion(Region(Normalized(left, top, right, bottom)));
}
HRGN CreateRectRgnIndirect(const RECT* r) {
  if (!r) return nullptr;
  return CreateRectRgn(r->left, r->top, r->right, r->bottom);
}
HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  RECT n = Normalized(left, top, right, bottom);
  Rows rows;
  // EllipseRows fills one x span per scanline, and FromRows places entry k at n.top + k, so both
  // must start from the same top.
  EllipseRows(n.left, n.top, n.right, n.bottom, rows);
  return NewRegion(Region::FromRows(n.top, rows));
}
HRGN CreateEllipticRgnIndirect(const RECT* r) {
  if (!r) return nullptr;
  return CreateEllipticRgn(r->left, r->top, r->right, r->bottom);
}
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int w, int h) {
  RECT n = Normalized(left, top, right, bottom);
  // The sign of the corner size is dropped, so -8 rounds just like 8.
  return NewRegion(RoundRectRegion(n.left, n.top, n.right, n.bottom, std::abs(w), std::abs(h)));
}
HRGN CreatePolygonRgn(const POINT* pts, int count, int fillMode) {
  if (!pts || count < 2 || (fillMode != ALTERNATE && fillMode != WINDING)) return nullptr;
  // PolygonRegion expects an array of point counts, so a single polygon is passed as a list of
  // one.
  INT c = count;
  return NewRegion(PolygonRegion(pts, &c, 1, fillMode));
}
// The points of all polygons lie back to back in pts, which must hold as many points as the
// entries of counts add up to.
HRGN CreatePolyPolygonRgn(const POINT* pts, const INT* counts, int polygons, int fillMode) {
  if (!pts || !counts || polygons < 1 || (fillMode != ALTERNATE && fillMode != WINDING)) return nullptr;
  return NewRegion(PolygonRegion(pts, counts, polygons, fillMode));
}

// dst must already be a region handle; its old content is replaced. It may also be a or b, because
// each operation builds a new Region before the assignment. On ERROR the destination is left as it
// was.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  RegionObj* d = GetRegion(dst);
  RegionObj* ra = GetRegion(a);
  if (!d || !ra) return ERROR;
  if (mode == RGN_COPY) {
    d->rgn = ra->rgn;
    return TypeOf(d->rgn);
  }
  // Looked up only after RGN_COPY has returned, so a copy works without a valid second source.
  RegionObj* rb = GetRegion(b);
  if (!rb) return ERROR;
  switch (mode) {
    case RGN_AND: d->rgn = ra->rgn.Intersect(rb->rgn); break;
    case RGN_OR: d->rgn = ra->rgn.Union(rb->rgn); break;
    case RGN_XOR: d->rgn = ra->rgn.Xor(rb->rgn); break;
    case RGN_DIFF: d->rgn = ra->rgn.Subtract(rb->rgn); break;
    default: return ERROR;
  }
  return TypeOf(d->rgn);
}

int OffsetRgn(HRGN h, int dx, int dy) {
  RegionObj* r = GetRegion(h);
  if (!r) return ERROR;
  r->rgn.Offset(dx, dy);
  return TypeOf(r->rgn);
}

BOOL EqualRgn(HRGN a, HRGN b) {
  RegionObj* ra = GetRegion(a);
  RegionObj* rb = GetRegion(b);
  if (!ra || !rb) return ERROR;
  // Comparing the rectangle lists is enough, since equal pixel sets are stored as equal lists.
  return ra->rgn == rb->rgn ? TRUE : FALSE;
}

BOOL SetRectRgn(HRGN h, int left, int top, int right, int bottom) {
  RegionObj* r = GetRegion(h);
  if (!r) return FALSE;
  r->rgn.SetRect(Normalized(left, top, right, bottom));
  return TRUE;
}

BOOL PtInRegion(HRGN h, int x, int y) {
  RegionObj* r = GetRegion(h);
  return r && r->rgn.Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN h, const RECT* rc) {
  RegionObj* r = GetRegion(h);
  if (!r || !rc) return FALSE;
  return r->rgn.Intersects(Normalized(rc->left, rc->top, rc->right, rc->bottom)) ? TRUE : FALSE;
}

// An empty region yields an all-zero box together with NULLREGION; on ERROR the box isn't written.
int GetRgnBox(HRGN h, LPRECT out) {
  RegionObj* r = GetRegion(h);
  if (!r || !out) return ERROR;
  *out = r->rgn.Bounds();
  return TypeOf(r->rgn);
}

// Usually called twice: with null data it returns the byte count needed, then it fills a buffer of
// at least that size. A buffer that is too small gets 0 and isn't touched.
DWORD GetRegionData(HRGN h, DWORD size, LPRGNDATA data) {
  RegionObj* r = GetRegion(h);
  if (!r) return 0;
  const auto& rects = r->rgn.Rects();
  DWORD need = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  if (!data) return need;
  if (size < need) return 0;
  data->rdh.dwSize = sizeof(RGNDATAHEADER);
  data->rdh.iType = RDH_RECTANGLES;
  data->rdh.nCount = static_cast<DWORD>(rects.size());
  data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  data->rdh.rcBound = r->rgn.Bounds();
  // An empty vector may return a null data pointer, which memcpy must not receive even for zero
  // bytes.
  if (!rects.empty())
    std::memcpy(reinterpret_cast<char*>(data) + sizeof(RGNDATAHEADER), rects.data(), rects.size() * sizeof(RECT));
  return need;
}

HRGN ExtCreateRegion(const void* xform, DWORD size, const RGNDATA* data) {
  // The size test comes before the first read of a header field. Transforms aren't supported, so a
  // non-null xform is refused.
  if (!data || xform || size < sizeof(RGNDATAHEADER) || data->rdh.iType != RDH_RECTANGLES) return nullptr;
  if (data->rdh.dwSize < sizeof(RGNDATAHEADER)) return nullptr;
  // Computed in 64 bits, because a count of 0x10000000 times a 16-byte RECT would wrap to 0 in 32
  // bits. The check also has to precede the vector, whose size comes from nCount.
  uint64_t need = data->rdh.dwSize + static_cast<uint64_t>(data->rdh.nCount) * sizeof(RECT);
  if (need > size) return nullptr;
  std::vector<RECT> rects(data->rdh.nCount);
  if (!rects.empty())
    std::memcpy(rects.data(), reinterpret_cast<const char*>(data) + data->rdh.dwSize, rects.size() * sizeof(RECT));
  // FromRects unions its input, so the rectangles may overlap, be empty or come in any order.
  return NewRegion(Region::FromRects(rects));
}

namespace klv::platform {

// Hands out a copy of the region, so later changes through the handle don't affect it. On failure
// out is unchanged.
bool RegionFromHandle(HRGN handle, Region* out) {
  RegionObj* r = GetRegion(handle);
  if (!r || !out) return false;
  *out = r->rgn;
  return true;
}

bool SetHandleRegion(HRGN handle, const Region& rgn) {
  RegionObj* r = GetRegion(handle);
  if (!r) return false;
  r->rgn = rgn;
  return true;
}

HRGN NewRegionHandle(const Region& r) { return NewRegion(r); }

}  // namespace klv::platform
