// Less used calls: palettes (tables only on a true-colour display), DIB colour
// tables, DIB pattern brushes, flood fills, Bézier curves, layout and mapping extras.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi_bitmap.h"

using namespace klv::platform::gdi;
using klv::platform::Region;
using klv::platform::Surface;

// ---- palettes ------------------------------------------------------------------

HPALETTE CreatePalette(const LOGPALETTE* lp) {
  // The count has to be 1 to 1024. The entries are then copied into the new object, so the caller
  // may free its LOGPALETTE straight after the call.
  if (!lp || lp->palNumEntries == 0 || lp->palNumEntries > 1024) return nullptr;
  auto p = std::make_unique<PaletteObj>();
  p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return static_cast<HPALETTE>(AddObject(std::move(p)));
}

// The buffer has room for 256 entries after the header. The cube takes 6 * 6 * 6 = 216 of them, so
// the stock palette appended below has to fit in what is left.
HPALETTE CreateHalftonePalette(HDC) {
  // A 6x6x6 colour cube plus the static colours.
  std::vector<char> mem(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(mem.data());
  lp->palVersion = 0x300;
  PALETTEENTRY* e = lp->palPalEntry;
  int n = 0;
  // Entry r * 36 + g * 6 + b holds the colour, in steps of 51 so that level 5 reaches 255. For r =
  // 1, g = 2, b = 3 that is entry 51 with the colour (51, 102, 153).
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        e[n++] = PALETTEENTRY{static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(b * 51), 0};
  auto* def = static_cast<PaletteObj*>(Lookup(GetStockObject(DEFAULT_PALETTE)));
  for (const PALETTEENTRY& pe : def->entries) e[n++] = pe;
  // The count is known only after the stock entries are appended, and CreatePalette reads it to
  // decide how much to copy.
  lp->palNumEntries = static_cast<WORD>(n);
  return CreatePalette(lp);
}

HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL) {
  DCObj* dc = DCOf(hdc);
  if (!dc || !Lookup(pal) || Lookup(pal)->kind != Kind::Palette) return nullptr;
  HPALETTE old = dc->st.palette;
  dc->st.palette = pal;
  // The new palette gains its reference before the old one loses its own. Selecting the palette
  // that is already selected would otherwise drop its count first and could destroy it.
  AddRef(pal);
  Release(old);
  return old;
}

// No entries are ever remapped, so the count for a valid DC is 0; only a bad DC gives GDI_ERROR.
UINT RealizePalette(HDC hdc) { return DCOf(hdc) ? 0 : GDI_ERROR; }

UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* out) {
  auto* p = static_cast<PaletteObj*>(Lookup(pal));
  if (!p || p->kind != Kind::Palette) return 0;
  UINT n = static_cast<UINT>(p->entries.size());
  // A null buffer asks for the size of the palette, whatever start and count say.
  if (!out) return n;
  if (start >= n) return 0;
  // Because start is below n here, n - start cannot wrap around. With 256 entries, start 250 and
  // count 20 give 6 copied entries.
  UINT k = std::min(count, n - start);
  std::copy_n(p->entries.begin() + start, k, out);
  return k;
}

UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* in) {
  auto* p = static_cast<PaletteObj*>(Lookup(pal));
  // Stock palettes are refused because they are shared: CreateHalftonePalette, for one, reads its
  // last colours from the default palette.
  if (!p || p->kind != Kind::Palette || p->stock || !in) return 0;
  UINT n = static_cast<UINT>(p->entries.size());
  if (start >= n) return 0;
  UINT k = std::min(count, n - start);
  std::copy_n(in, k, p->entries.begin() + start);
  return k;
}

UINT GetSystemPaletteEntries(HDC, UINT, UINT, PALETTEENTRY*) {
  return 0;  // not a palette device
}

// Takes the entry with the smallest squared RGB distance. The strict comparison keeps the lowest
// index among equals, and the largest possible distance, 3 * 255 * 255 = 195075, fits an int
// easily.
UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF c) {
  auto* p = static_cast<PaletteObj*>(Lookup(pal));
  if (!p || p->kind != Kind::Palette || p->entries.empty()) return CLR_INVALID;
  UINT best = 0;
  int bestD = INT32_MAX;
  for (UINT i = 0; i < p->entries.size(); ++i) {
    const PALETTEENTRY& e = p->entries[i];
    int dr = e.peRed - GetRValue(c), dg = e.peGreen - GetGValue(c), db = e.peBlue - GetBValue(c);
    int d = dr * dr + dg * dg + db * db;
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

// Palettes have no realized state to reset, so this only reports whether the handle is known.
BOOL UnrealizeObject(HGDIOBJ obj) { return Lookup(obj) ? TRUE : FALSE; }

// ---- DIB colour tables and pattern brushes ---------------------------------------

UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors) {
  DCObj* dc = DCOf(hdc);
  BitmapObj* bm = dc ? GetBitmap(dc->st.bitmap) : nullptr;
  // Only a DIB section with a colour table qualifies; a bitmap of another kind, or a DIB without a
  // table, returns 0 entries.
  if (!bm || !bm->dib || bm->colors.empty() || !colors) return 0;
  UINT n = static_cast<UINT>(bm->colors.size());
  if (start >= n) return 0;
  UINT k = std::min(count, n - start);
  std::copy_n(bm->colors.begin() + start, k, colors);
  return k;
}

UINT SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors) {
  DCObj* dc = DCOf(hdc);
  BitmapObj* bm = dc ? GetBitmap(dc->st.bitmap) : nullptr;
  if (!bm || !bm->dib || bm->colors.empty() || !colors) return 0;
  UINT n = static_cast<UINT>(bm->colors.size());
  if (start >= n) return 0;
  UINT k = std::min(count, n - start);
  std::copy_n(colors, k, bm->colors.begin() + start);
  bm->BitsToSurface();  // the same bits now mean other colours
  return k;
}

HBRUSH CreateDIBPatternBrushPt(const void* packed, UINT usage) {
  if (!packed) return nullptr;
  const auto* bmi = static_cast<const BITMAPINFO*>(packed);
  DibFormat f;
  if (!f.Parse(bmi, usage)) return nullptr;
  // In a packed DIB the pixels follow the header and the table directly, so the table's size
  // locates them. At 4 bits per pixel with biClrUsed 0 the table has 16 entries of 4 bytes; after
  // a 40-byte header the bits start at byte 104.
  size_t table = f.bpp <= 8 ? (bmi->bmiHeader.biClrUsed ? bmi->bmiHeader.biClrUsed : (1u << f.bpp)) * sizeof(RGBQUAD)
                            : (bmi->bmiHeader.biCompression == BI_BITFIELDS ? 3 * sizeof(DWORD) : 0);
  const uint8_t* bits = static_cast<const uint8_t*>(packed) + bmi->bmiHeader.biSize + table;
  Surface s;
  if (!DecodeDib(bmi, bits, usage, s, nullptr)) return nullptr;
  HBITMAP tmp = NewBitmap(s.Width(), s.Height(), 32);
  Surface* ts = klv::platform::SurfaceOfBitmap(tmp);
  // The top byte of each pixel is cleared, so the brush holds plain colour values whatever the
  // decoder left there.
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) ts->At(x, y) = s.At(x, y) & 0xFFFFFF;
  HBRUSH b = CreatePatternBrush(tmp);
  DeleteObject(tmp);
  return b;
}

// ---- DC extras -------------------------------------------------------------------

BOOL GetDCOrgEx(HDC hdc, LPPOINT pt) {
  // This is the same offset that ExtFloodFill adds to go from device coordinates to positions on
  // the surface.
  DCObj* dc = DCOf(hdc);
  if (!dc || !pt) return FALSE;
  *pt = dc->origin;
  return TRUE;
}

DWORD SetLayout(HDC hdc, DWORD layout) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return GDI_ERROR;
  // Right-to-left mirroring is not drawn; the value is kept for GetLayout.
  DWORD old = dc->st.layout;
  dc->st.layout = layout;
  return old;
}
DWORD GetLayout(HDC hdc) {
  DCObj* dc = DCOf(hdc);
  return dc ? dc->st.layout : GDI_ERROR;
}

DWORD SetMapperFlags(HDC hdc, DWORD flags) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return GDI_ERROR;
  DWORD old = dc->st.mapperFlags;
  dc->st.mapperFlags = flags;
  return old;
}

BOOL SetTextJustification(HDC hdc, int breakExtra, int breakCount) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return FALSE;
  // A break count of zero or less switches justification off, and the extra space is cleared with
  // it so that no stale value stays in the DC.
  dc->st.breakExtra = breakCount > 0 ? breakExtra : 0;
  dc->st.breakCount = std::max(0, breakCount);
  return TRUE;
}

BOOL ScaleViewportExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE old) {
  DCObj* dc = DCOf(hdc);
  if (!dc || !xd || !yd) return FALSE;
  SIZE e;
  GetViewportExtEx(hdc, &e);
  // The old extent is handed out before the mapping mode is tested: the fixed modes succeed and
  // report it, but change nothing.
  if (old) *old = e;
  if (dc->st.mapMode != MM_ISOTROPIC && dc->st.mapMode != MM_ANISOTROPIC) return TRUE;
  // The multiplication comes first and in 64 bits, so it neither overflows nor loses the fraction
  // early. An extent of 100 scaled by 3/7 becomes 300 / 7 = 42, cut towards zero.
  return SetViewportExtEx(hdc, static_cast<int>(int64_t{e.cx} * xn / xd), static_cast<int>(int64_t{e.cy} * yn / yd),
                          nullptr);
}
BOOL ScaleWindowExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE old) {
  // Works as ScaleViewportExtEx does, on the window extent. Zero divisors are rejected here,
  // before either division.
  DCObj* dc = DCOf(hdc);
  if (!dc || !xd || !yd) return FALSE;
  SIZE e;
  GetWindowExtEx(hdc, &e);
  if (old) *old = e;
  if (dc->st.mapMode != MM_ISOTROPIC && dc->st.mapMode != MM_ANISOTROPIC) return TRUE;
  return SetWindowExtEx(hdc, static_cast<int>(int64_t{e.cx} * xn / xd), static_cast<int>(int64_t{e.cy} * yn / yd),
                        nullptr);
}

int SetArcDirection(HDC hdc, int dir) {
  DCObj* dc = DCOf(hdc);
  // A return of 0 can only mean failure, since both direction constants are nonzero.
  if (!dc || (dir != AD_COUNTERCLOCKWISE && dir != AD_CLOCKWISE)) return 0;
  int old = dc->st.arcDirection;
  dc->st.arcDirection = dir;
  return old;
}
int GetArcDirection(HDC hdc) {
  DCObj* dc = DCOf(hdc);
  return dc ? dc->st.arcDirection : 0;
}

// ---- curves ------------------------------------------------------------------------

namespace {
// Flattens cubic segments (start + 3 points each) into a polyline.
std::vector<POINT> Flatten(POINT start, const POINT* pts, DWORD count) {
  // The result begins with the start point, and each group of three adds two control points and an
  // end point. An incomplete group at the end is ignored.
  std::vector<POINT> out{start};
  POINT p0 = start;
  for (DWORD i = 0; i + 2 < count; i += 3) {
    POINT p1 = pts[i], p2 = pts[i + 1], p3 = pts[i + 2];
    // The control polygon is never shorter than the curve, so its length gives a safe estimate for
    // the step count: about one step per 3 units, from 1 to 1000. A length of 90 gives 30 steps, a
    // length of 2 gives one.
    double len = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                 std::hypot(p3.x - p2.x, p3.y - p2.y);
    int steps = std::clamp(static_cast<int>(len / 3), 1, 1000);
    for (int k = 1; k <= steps; ++k) {
      double t = static_cast<double>(k) / steps, u = 1 - t;
      double x = u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x;
      double y = u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y;
      POINT q{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
      // Neighbouring steps often round to the same point; the repeats are dropped so that Polyline
      // gets no zero-length pieces.
      if (q.x != out.back().x || q.y != out.back().y) out.push_back(q);
    }
    if (out.back().x != p3.x || out.back().y != p3.y) out.push_back(p3);
    p0 = p3;
  }
  return out;
}
}  // namespace

BOOL PolyBezier(HDC hdc, const POINT* pts, DWORD count) {
  // The count has to be one start point plus whole groups of three: 4, 7, 10 and so on.
  if (!DCOf(hdc) || !pts || count < 4 || (count - 1) % 3 != 0) return FALSE;
  std::vector<POINT> line = Flatten(pts[0], pts + 1, count - 1);
  // All points rounded to one place, which leaves no line to draw but is still a success.
  if (line.size() < 2) return TRUE;
  return Polyline(hdc, line.data(), static_cast<int>(line.size()));
}

BOOL PolyBezierTo(HDC hdc, const POINT* pts, DWORD count) {
  DCObj* dc = DCOf(hdc);
  if (!dc || !pts || count < 3 || count % 3 != 0) return FALSE;
  std::vector<POINT> line = Flatten(dc->st.cur, pts, count);
  if (line.size() >= 2) Polyline(hdc, line.data(), static_cast<int>(line.size()));
  // Polyline leaves the current position alone, so it is moved here, even when the curve collapsed
  // to a point. The next PolyBezierTo starts from it.
  dc->st.cur = pts[count - 1];
  return TRUE;
}

// ---- flood fill ----------------------------------------------------------------------

BOOL ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type) {
  DCObj* dc = DCOf(hdc);
  if (!dc || (type != FLOODFILLBORDER && type != FLOODFILLSURFACE)) return FALSE;
  SyncGuard g(dc);
  Painter p = MakePainter(dc);
  if (!p.s) return FALSE;
  // The seed goes from logical to device coordinates and then, by the DC's origin, to surface
  // coordinates, in which the clip region and the pixels are addressed.
  POINT d = LPtoDPPoint(dc->st, POINT{x, y});
  LONG sx = d.x + dc->origin.x, sy = d.y + dc->origin.y;
  const Region& clip = *p.clip;
  if (!clip.Contains(sx, sy)) return FALSE;
  uint32_t target = klv::platform::ColorRefToPixel(color & 0xFFFFFF);
  // A monochrome surface holds only quantized pixels, so the colour to compare with has to be
  // quantized the same way or it might match none.
  if (p.mono) target = MonoQuantize(target);
  // A surface fill spreads over pixels equal to the colour; a border fill spreads over all pixels
  // that differ from it.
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
    // The order of the tests matters: the bounds come first because both the index into `seen` and
    // the pixel read depend on them.
    return px >= 0 && py >= 0 && px < W && py < H && !seen[static_cast<size_t>(py) * W + px] && clip.Contains(px, py) &&
           inside(px, py);
  };
  while (!stack.empty()) {
    POINT s = stack.back();
    stack.pop_back();
    // A pixel may be stacked several times before its run is taken, so it is tested again when it
    // comes off the stack.
    if (!ok(s.x, s.y)) continue;
    LONG l = s.x, r = s.x;
    while (ok(l - 1, s.y)) --l;
    while (ok(r + 1, s.y)) ++r;
    for (LONG k = l; k <= r; ++k) seen[static_cast<size_t>(s.y) * W + k] = 1;
    // Runs are half-open: pixels 4 to 9 are stored as (4, 10).
    rows[static_cast<size_t>(s.y)].emplace_back(l, r + 1);
    // Only the rows directly above and below are seeded, at the same columns, so the fill does not
    // leak through diagonal gaps.
    for (LONG ny : {s.y - 1, s.y + 1})
      for (LONG k = l; k <= r; ++k)
        if (ok(k, ny)) stack.push_back(POINT{k, ny});
  }
  Region area = Region::FromRowRuns(0, rows);
  FillRegionRop3(p, area, MakeBrushSource(dc, dc->st.brush), 0xF0);
  return TRUE;
}

BOOL FloodFill(HDC hdc, int x, int y, COLORREF color) { return ExtFloodFill(hdc, x, y, color, FLOODFILLBORDER); }
