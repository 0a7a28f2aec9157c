// Block transfers: BitBlt and StretchBlt with ternary raster operations and the
// monochrome/colour conversion rules, MaskBlt, TransparentBlt, AlphaBlend,
// GradientFill, DIB output and icons.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi_bitmap.h"

namespace klv::platform::gdi {
namespace {

// Selects the colour bits. The top byte may carry source alpha and must stay out of colour
// comparisons and raster operations.
constexpr uint32_t kRgb = 0x00FFFFFF;

// Picks the per-pixel formula in StretchCore; the geometry, clipping and sampling are shared by
// the four.
enum class Mode { Rop, Mask, Transparent, Alpha };

// Describes a borrowed source: the surface must outlive the StretchCore call. The defaults stand
// for a colour source.
struct SrcInfo {
  const Surface* s = nullptr;
  bool mono = false;
  uint32_t bk = 0;  // the source DC's background colour (colour -> mono rule)
};

// The defaults are a plain copy: 0xCC yields the source, and 0xAA leaves the destination as it is.
// Transfer and DrawSurface replace stretchMode with that of the destination DC.
struct BltParams {
  Mode mode = Mode::Rop;
  uint8_t rop = 0xCC;
  uint8_t backRop = 0xAA;         // MaskBlt: where the mask bit is 0
  const Surface* mask = nullptr;  // MaskBlt mask, same geometry as the source
  POINT maskOrg{0, 0};
  uint32_t transparent = 0;  // TransparentBlt colour (pixel)
  BLENDFUNCTION blend{};
  int stretchMode = BLACKONWHITE;
};

// For each destination index i in [first, last), the source range [a, b) it
// samples, stored at map[i - first].
void BuildMap(int first, int last, int dstLen, int src0, int srcLen, std::vector<std::pair<int, int>>& map) {
  // Enlarging 2 pixels to 4 gives the ranges [0,1), [0,1), [1,2), [1,2); shrinking 4 to 2 gives
  // [0,2), [2,4). A range has at least one pixel, so the samplers need no test for empty ones.
  // dstLen must not be 0.
  map.resize(static_cast<size_t>(last - first));
  bool mirror = srcLen < 0;
  int64_t n = std::abs(int64_t{srcLen});
  for (int i = first; i < last; ++i) {
    int64_t a = int64_t{i} * n / dstLen;
    int64_t b = int64_t{i + 1} * n / dstLen;
    if (b <= a) b = a + 1;
    // With src0 = 3 and srcLen = -4 onto 4 pixels, index 0 reads [3,4) and index 3 reads [0,1).
    // The ranges still run upwards; it is their order that is reversed.
    if (mirror) {
      // src0 is the first (rightmost) source pixel of a mirrored run
      map[static_cast<size_t>(i - first)] = {static_cast<int>(src0 + 1 - b), static_cast<int>(src0 + 1 - a)};
    } else {
      map[static_cast<size_t>(i - first)] = {static_cast<int>(src0 + a), static_cast<int>(src0 + b)};
    }
  }
}

// On pixels merged by shrinking, OR lets white win and AND lets black win. fetch deals with the
// other stretch modes before it gets here.
uint32_t Combine(uint32_t a, uint32_t b, int mode) {
  if (mode == WHITEONBLACK) return a | b;
  return a & b;  // BLACKONWHITE
}

// Core: destination rectangle (surface coordinates, possibly negative extents
// handled by the caller) from a source rectangle.
void StretchCore(DCObj* dst, LONG dx, LONG dy, int dw, int dh, const SrcInfo& src, int sx, int sy, int sw, int sh,
                 const BltParams& bp) {
  Painter p = MakePainter(dst);
  // Nothing to draw is not an error. Zero extents have to stop here because BuildMap divides by
  // the destination size.
  if (!p.s || !src.s || dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
  // Negative destination extents mirror; fold them into the source.
  // A negative extent runs leftwards (upwards) from the given point: x = w - 1,
  // width = -w mirrors onto [0, w). Mirroring the destination mirrors the source.
  if (dw < 0) {
    // For x = 9 and width -10 this gives dx = 0 and dw = 10, and a source of 0 and 10 turns into 9
    // and -10. If the source was mirrored already, the two cancel out. The start points are moved
    // first, as they need the old signs.
    dx += dw + 1;
    dw = -dw;
    sx = sw < 0 ? sx + sw + 1 : sx + sw - 1;
    sw = -sw;
  }
  if (dh < 0) {
    dy += dh + 1;
    dh = -dh;
    sy = sh < 0 ? sy + sh + 1 : sy + sh - 1;
    sh = -sh;
  }
  // Only the destination pixels inside the clip are mapped.
  RECT cb = p.clip->Bounds();
  if (p.clip->IsEmpty()) return;
  // Indexes are relative to the destination rectangle: for dx = 5, dw = 20 and a clip from 10 to
  // 15, i runs from 5 to 10. A large stretch with a small visible part thus costs little.
  int i0 = static_cast<int>(std::max<LONG>(0, cb.left - dx)), i1 = static_cast<int>(std::min<LONG>(dw, cb.right - dx));
  int j0 = static_cast<int>(std::max<LONG>(0, cb.top - dy)), j1 = static_cast<int>(std::min<LONG>(dh, cb.bottom - dy));
  if (i0 >= i1 || j0 >= j1) return;
  // The maps keep their storage between blits: painting blits small glyphs very often.
  thread_local std::vector<std::pair<int, int>> xm, ym;
  // xm[0] belongs to index i0, not 0, and ym[0] to j0. The maps are shared by calls on one thread,
  // so StretchCore must not be entered again while they are in use.
  BuildMap(i0, i1, dw, sx, sw, xm);
  BuildMap(j0, j1, dh, sy, sh, ym);
  bool exact = std::abs(sw) == dw && std::abs(sh) == dh;
  // Same surface: read from a copy so overlapping moves see the original pixels.
  Surface copy;
  const Surface* ss = src.s;
  int ox = 0, oy = 0;
  // Just the box the maps refer to is copied, cut to the surface. Taking the minimum and maximum
  // of both ends covers mirrored maps too. ox and oy record where the copy starts, and later reads
  // subtract them.
  if (src.s == p.s) {
    int minx = std::min(xm.front().first, xm.back().first), maxx = std::max(xm.front().second, xm.back().second);
    int miny = std::min(ym.front().first, ym.back().first), maxy = std::max(ym.front().second, ym.back().second);
    minx = std::max(minx, 0);
    miny = std::max(miny, 0);
    maxx = std::min(maxx, src.s->Width());
    maxy = std::min(maxy, src.s->Height());
    if (maxx <= minx || maxy <= miny) return;
    copy.Resize(maxx - minx, maxy - miny);
    for (int y = miny; y < maxy; ++y)
      std::memcpy(copy.Row(y - miny), src.s->Row(y) + minx, sizeof(uint32_t) * size_t(maxx - minx));
    ss = &copy;
    ox = minx;
    oy = miny;
  }
  int SW = ss->Width(), SH = ss->Height();
  BrushSource brush = MakeBrushSource(dst, dst->st.brush);
  uint32_t text = ColorRefToPixel(dst->st.text), bk = ColorRefToPixel(dst->st.bk);
  bool dstMono = p.mono;
  // The high nibble of a raster code holds the results for a pattern bit of 1, the low nibble
  // those for 0. Equal nibbles, as in 0xCC, mean the pattern has no effect; 0xF0 depends on it.
  // This saves a brush lookup for each pixel.
  bool usesPat = bp.mode == Mode::Rop ? (((bp.rop >> 4) & 0x0F) != (bp.rop & 0x0F))
                                      : bp.mode == Mode::Mask && ((((bp.rop >> 4) & 0x0F) != (bp.rop & 0x0F)) ||
                                                                  (((bp.backRop >> 4) & 0x0F) != (bp.backRop & 0x0F)));
  // With a null brush the pattern operand stays 0.
  if (usesPat && brush.IsNull()) usesPat = false;

  // From monochrome to colour, white takes the destination's background colour and black its text
  // colour. From colour to monochrome, pixels equal to the source DC's background become white and
  // the others black.
  auto convert = [&](uint32_t px) -> uint32_t {
    if (src.mono && !dstMono) return (px & kRgb) ? bk : text;
    if (!src.mono && dstMono) return ((px & kRgb) == src.bk) ? kRgb : 0;
    return px;
  };
  // Turns a source range into one pixel. A range that is not wholly inside the source clears
  // *inside, and the caller then leaves the destination pixel untouched.
  auto fetch = [&](int x0, int x1, int y0, int y1, bool* inside) -> uint32_t {
    x0 -= ox;
    x1 -= ox;
    y0 -= oy;
    y1 -= oy;
    if (x0 < 0 || y0 < 0 || x1 > SW || y1 > SH) {
      *inside = false;
      return 0;
    }
    *inside = true;
    if (x1 - x0 == 1 && y1 - y0 == 1) return ss->At(x0, y0);
    // These take the first pixel of the range. For Transparent, merging could produce colours that
    // no longer match the key and leave a fringe.
    if (bp.stretchMode == COLORONCOLOR || bp.mode == Mode::Alpha || bp.mode == Mode::Transparent) return ss->At(x0, y0);
    if (bp.stretchMode == HALFTONE) {
      // Averages the four channels separately, the top byte included, and cuts off fractions: 10
      // and 13 give 11.
      uint64_t r = 0, g = 0, b = 0, a = 0, n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          uint32_t v = ss->At(x, y);
          a += v >> 24;
          r += (v >> 16) & 0xFF;
          g += (v >> 8) & 0xFF;
          b += v & 0xFF;
          ++n;
        }
      return static_cast<uint32_t>(((a / n) << 24) | ((r / n) << 16) | ((g / n) << 8) | (b / n));
    }
    // The first pixel is combined again in the loop, which changes nothing under AND or OR.
    uint32_t acc = ss->At(x0, y0);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) acc = Combine(acc, ss->At(x, y), bp.stretchMode);
    return acc;
  };

  LONG top = dy + j0, bottom = dy + j1;
  for (LONG y = top; y < bottom; ++y) {
    const auto& yr = ym[static_cast<size_t>(y - top)];
    uint32_t* row = p.s->Row(static_cast<int>(y));
    p.clip->ForEachRun(y, dx + i0, dx + i1, [&](LONG a, LONG e) {
      // Fast path: plain copy without conversion.
      if (exact && bp.mode == Mode::Rop && bp.rop == 0xCC && src.mono == dstMono && sw > 0 && sh > 0) {
        // Moves whole 32-bit pixels, so the top byte travels along, whereas the general path
        // strips it from the source first. An overlap within one surface is harmless because ss is
        // then the copy.
        int sy0 = yr.first - oy;
        int sxa = xm[static_cast<size_t>(a - dx - i0)].first - ox;
        LONG n = e - a;
        // Leaves just this run of the clip, not the blit.
        if (sy0 < 0 || sy0 >= SH) return;
        // Columns outside the source are left alone, as on the general path. With sxa = -3 and a
        // run of 10, the first 3 are skipped and at most 7 copied.
        LONG skip = sxa < 0 ? -sxa : 0;
        LONG take = std::min<LONG>(n - skip, SW - (sxa + skip));
        if (take > 0) std::memcpy(row + a + skip, ss->Row(sy0) + sxa + skip, sizeof(uint32_t) * size_t(take));
        return;
      }
      for (LONG x = a; x < e; ++x) {
        const auto& xr = xm[static_cast<size_t>(x - dx - i0)];
        bool inside;
        uint32_t raw = fetch(xr.first, xr.second, yr.first, yr.second, &inside);
        if (!inside) continue;
        uint32_t s = convert(raw) & kRgb;
        uint32_t d = row[x] & kRgb;
        switch (bp.mode) {
          case Mode::Rop: {
            uint32_t pat = 0;
            // Where the brush supplies no colour, the destination pixel serves as the pattern.
            if (usesPat && !brush.At(x, y, &pat)) pat = d;
            row[x] = Rop3Apply(bp.rop, pat, s, d);
            break;
          }
          case Mode::Mask: {
            bool fore = true;
            if (bp.mask) {
              // The offset from the start of the source rectangle is applied to the mask's own
              // origin. Positions outside the mask count as foreground.
              int mx = xr.first - sx + bp.maskOrg.x, my = yr.first - sy + bp.maskOrg.y;
              fore = mx >= 0 && my >= 0 && mx < bp.mask->Width() && my < bp.mask->Height()
                         ? (bp.mask->At(mx, my) & kRgb) != 0
                         : true;
            }
            uint32_t pat = 0;
            if (usesPat && !brush.At(x, y, &pat)) pat = d;
            row[x] = Rop3Apply(fore ? bp.rop : bp.backRop, pat, s, d);
            break;
          }
          case Mode::Transparent:
            // The key is compared with the pixel before any monochrome conversion, but the
            // converted value is what gets written.
            if ((raw & kRgb) != bp.transparent) row[x] = s;
            break;
          case Mode::Alpha: {
            // Works on raw because s has lost the alpha byte. Premultiplied half red, 0x80800000,
            // over white with constant alpha 255 has sa = 128 and inv = 127: red is 128 + 127 =
            // 255, green and blue are 127. Without AC_SRC_ALPHA the constant alpha alone sets the
            // mix.
            uint32_t sca = bp.blend.SourceConstantAlpha;
            uint32_t sr = (raw >> 16) & 0xFF, sg = (raw >> 8) & 0xFF, sb = raw & 0xFF;
            uint32_t sa = (bp.blend.AlphaFormat & AC_SRC_ALPHA) ? (raw >> 24) : 255;
            // Scale the (premultiplied) source by the constant alpha, then "over".
            sr = (sr * sca + 127) / 255;
            sg = (sg * sca + 127) / 255;
            sb = (sb * sca + 127) / 255;
            sa = (sa * sca + 127) / 255;
            uint32_t inv = 255 - sa;
            uint32_t dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
            // The cap matters for a source whose colour exceeds its alpha; the sum could pass 255
            // and spill into the next channel.
            dr = std::min<uint32_t>(255, sr + (dr * inv + 127) / 255);
            dg = std::min<uint32_t>(255, sg + (dg * inv + 127) / 255);
            db = std::min<uint32_t>(255, sb + (db * inv + 127) / 255);
            row[x] = (dr << 16) | (dg << 8) | db;
            break;
          }
        }
        // Blending or a coloured brush can yield other values, and a monochrome surface must hold
        // just black and white.
        if (dstMono) row[x] = MonoQuantize(row[x]);
      }
    });
  }
}

// The background colour is quantized for a monochrome source so that it has the same two values as
// the pixels. The surface is borrowed from the DC, not copied.
SrcInfo SourceOf(DCObj* src) {
  SrcInfo si;
  si.s = TargetSurface(src);
  si.mono = TargetIsMono(src);
  si.bk = ColorRefToPixel(src->st.bk);
  if (si.mono) si.bk = MonoQuantize(si.bk);
  return si;
}

// Maps a logical rectangle (x, y, w, h) to device extents keeping the sign of w/h.
void MapExtent(DCObj* dc, int x, int y, int w, int h, LONG* ox, LONG* oy, int* ow, int* oh) {
  // Both corners are mapped and subtracted, so an axis that runs backwards gives a negative
  // extent, which StretchCore treats as mirroring. Adding the DC's origin turns device coordinates
  // into surface coordinates.
  POINT a = LPtoDPPoint(dc->st, POINT{x, y});
  POINT b = LPtoDPPoint(dc->st, POINT{x + w, y + h});
  *ox = a.x + dc->origin.x;
  *oy = a.y + dc->origin.y;
  *ow = b.x - a.x;
  *oh = b.y - a.y;
}

// Common path of the DC-to-DC blits. True means both DCs were valid; a blit that is clipped away
// or has no extent still succeeds.
bool Transfer(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs, BltParams bp) {
  DCObj* dst = DCOf(hdst);
  DCObj* src = DCOf(hsrc);
  if (!dst || !src) return false;
  // The guards come before the surfaces are touched and last until the function returns. A blit
  // within one DC takes a single guard.
  SyncGuard gd(dst);
  SyncGuard gs(src == dst ? nullptr : src);
  LONG dx, dy, sx, sy;
  int dw, dh, sw, sh;
  MapExtent(dst, x, y, w, h, &dx, &dy, &dw, &dh);
  MapExtent(src, xs, ys, ws, hs, &sx, &sy, &sw, &sh);
  bp.stretchMode = dst->st.stretch;
  StretchCore(dst, dx, dy, dw, dh, SourceOf(src), sx, sy, sw, sh, bp);
  return true;
}

// Compares the results for a source bit of 1 with those for 0. For 0xCC they are 0x33 and 0x00, so
// the source matters; for 0xF0 both are 0x30, so it does not.
bool UsesSource(uint8_t rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }

}  // namespace

// Draws a whole surface (top-down pixels) into a DC; used for DIB output.
bool DrawSurface(HDC hdc, int x, int y, int w, int h, const Surface& s, int sx, int sy, int sw, int sh, DWORD rop) {
  DCObj* dst = DCOf(hdc);
  if (!dst) return false;
  SyncGuard g(dst);
  LONG dx, dy;
  int dw, dh;
  MapExtent(dst, x, y, w, h, &dx, &dy, &dw, &dh);
  SrcInfo si;
  // The destination goes through the DC's mapping, but the source rectangle is in pixels of s and
  // is passed on as it is.
  si.s = &s;
  BltParams bp;
  bp.rop = static_cast<uint8_t>((rop >> 16) & 0xFF);
  bp.stretchMode = dst->st.stretch;
  StretchCore(dst, dx, dy, dw, dh, si, sx, sy, sw, sh, bp);
  return true;
}

}  // namespace klv::platform::gdi

using namespace klv::platform::gdi;
using klv::platform::Region;
using klv::platform::Surface;

// The raster code is in bits 16 to 23 of rop. Codes that ignore the source go to PatBlt before src
// is looked at, so src may be null for them.
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, DWORD rop) {
  uint8_t code = static_cast<uint8_t>((rop >> 16) & 0xFF);
  if (!UsesSource(code)) return PatBlt(dst, x, y, w, h, rop);
  BltParams bp;
  bp.rop = code;
  return Transfer(dst, x, y, w, h, src, xs, ys, w, h, bp) ? TRUE : FALSE;
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, DWORD rop) {
  uint8_t code = static_cast<uint8_t>((rop >> 16) & 0xFF);
  // As in BitBlt; the source rectangle is then ignored as well.
  if (!UsesSource(code)) return PatBlt(dst, x, y, w, h, rop);
  BltParams bp;
  bp.rop = code;
  return Transfer(dst, x, y, w, h, src, xs, ys, ws, hs, bp) ? TRUE : FALSE;
}

// Bits 16 to 23 of rop4 apply where the mask is set and bits 24 to 31 where it is clear. Without a
// mask the foreground code alone is used. A mask that is not 1 bpp makes the call fail.
BOOL MaskBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, HBITMAP mask, int xm, int ym, DWORD rop4) {
  uint8_t fore = static_cast<uint8_t>((rop4 >> 16) & 0xFF);
  uint8_t back = static_cast<uint8_t>((rop4 >> 24) & 0xFF);
  if (!mask) return BitBlt(dst, x, y, w, h, src, xs, ys, static_cast<DWORD>(fore) << 16);
  BitmapObj* mb = GetBitmap(mask);
  if (!mb || mb->bpp != 1) return FALSE;
  BltParams bp;
  bp.mode = Mode::Mask;
  bp.rop = fore;
  bp.backRop = back;
  bp.mask = &mb->surf;
  bp.maskOrg = POINT{xm, ym};
  if (!src) {
    if (UsesSource(fore) || UsesSource(back)) return FALSE;
    // Transfer needs a valid source DC. As neither code uses the source, the destination can fill
    // that place without affecting the result.
    src = dst;
  }
  return Transfer(dst, x, y, w, h, src, xs, ys, w, h, bp) ? TRUE : FALSE;
}

BOOL TransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, UINT color) {
  // Mirroring is refused here, unlike in StretchBlt.
  if (w < 0 || h < 0 || ws < 0 || hs < 0) return FALSE;
  BltParams bp;
  bp.mode = Mode::Transparent;
  bp.transparent = klv::platform::ColorRefToPixel(color & 0xFFFFFF);
  return Transfer(dst, x, y, w, h, src, xs, ys, ws, hs, bp) ? TRUE : FALSE;
}

BOOL AlphaBlend(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, BLENDFUNCTION bf) {
  if (bf.BlendOp != AC_SRC_OVER || w < 0 || h < 0 || ws < 0 || hs < 0) return FALSE;
  DCObj* s = DCOf(src);
  if (!s) return FALSE;
  Surface* ss = TargetSurface(s);
  // A source rectangle that reaches beyond the surface fails the call instead of being clipped, as
  // StretchCore would do.
  if (!ss || xs < 0 || ys < 0 || xs + ws > ss->Width() || ys + hs > ss->Height()) return FALSE;
  BltParams bp;
  bp.mode = Mode::Alpha;
  bp.blend = bf;
  return Transfer(dst, x, y, w, h, src, xs, ys, ws, hs, bp) ? TRUE : FALSE;
}

// ---- gradients --------------------------------------------------------------------------

BOOL GradientFill(HDC hdc, TRIVERTEX* v, ULONG nv, void* mesh, ULONG nm, ULONG mode) {
  DCObj* dc = DCOf(hdc);
  if (!dc || !v || !mesh) return FALSE;
  SyncGuard g(dc);
  Painter p = MakePainter(dc);
  if (!p.s) return FALSE;
  // Vertex channels have 16 bits and the high byte is used: 0xFF00 becomes 255.
  auto ch = [](COLOR16 c) { return static_cast<uint32_t>(c >> 8); };
  // Draws one pixel of a triangle through SolidSpan. Values must already lie within 0..255, since
  // a larger one would run into the next channel.
  auto put = [&](LONG x, LONG y, double r, double gg, double b) {
    uint32_t px = (static_cast<uint32_t>(std::lround(r)) << 16) | (static_cast<uint32_t>(std::lround(gg)) << 8) |
                  static_cast<uint32_t>(std::lround(b));
    SolidSpan(p, y, x, x + 1, px, R2_COPYPEN);
  };
  if (mode == GRADIENT_FILL_RECT_H || mode == GRADIENT_FILL_RECT_V) {
    auto* rects = static_cast<GRADIENT_RECT*>(mesh);
    for (ULONG i = 0; i < nm; ++i) {
      // A bad index ends the call, but rectangles drawn before it stay. The triangle loop behaves
      // the same way.
      if (rects[i].UpperLeft >= nv || rects[i].LowerRight >= nv) return FALSE;
      TRIVERTEX a = v[rects[i].UpperLeft], b = v[rects[i].LowerRight];
      POINT pa = LPtoDPPoint(dc->st, POINT{a.x, a.y}), pb = LPtoDPPoint(dc->st, POINT{b.x, b.y});
      if (pa.x > pb.x) std::swap(pa.x, pb.x);
      if (pa.y > pb.y) std::swap(pa.y, pb.y);
      LONG len = mode == GRADIENT_FILL_RECT_H ? pb.x - pa.x : pb.y - pa.y;
      // Also keeps the division by len below from meeting zero.
      if (len <= 0) continue;
      // Only the part inside the clip is computed.
      RECT cb = p.clip->Bounds();
      // The clip is in surface coordinates while pa and pb are in device coordinates. The DC's
      // origin is added back when the spans are drawn.
      OffsetRect(&cb, -dc->origin.x, -dc->origin.y);
      LONG kLo = 0, kHi = len;
      if (mode == GRADIENT_FILL_RECT_H) {
        kLo = std::max<LONG>(0, cb.left - pa.x);
        kHi = std::min<LONG>(len, cb.right - pa.x);
        pa.y = std::max(pa.y, cb.top);
        pb.y = std::min(pb.y, cb.bottom);
      } else {
        kLo = std::max<LONG>(0, cb.top - pa.y);
        kHi = std::min<LONG>(len, cb.bottom - pa.y);
      }
      for (LONG k = kLo; k < kHi; ++k) {
        // t starts at 0 and stays below 1, so the end colour itself is not reached: red from 0 to
        // 255 over 4 pixels gives 0, 63, 127, 191. It is measured from the unclipped edge, so
        // clipping does not shift the colours.
        double t = static_cast<double>(k) / len;
        double r = ch(a.Red) + (double(ch(b.Red)) - ch(a.Red)) * t;
        double gg = ch(a.Green) + (double(ch(b.Green)) - ch(a.Green)) * t;
        double bb = ch(a.Blue) + (double(ch(b.Blue)) - ch(a.Blue)) * t;
        uint32_t px = (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(gg) << 8) | static_cast<uint32_t>(bb);
        if (mode == GRADIENT_FILL_RECT_H) {
          for (LONG y = pa.y; y < pb.y; ++y)
            SolidSpan(p, y + dc->origin.y, pa.x + k + dc->origin.x, pa.x + k + 1 + dc->origin.x, px, R2_COPYPEN);
        } else {
          SolidSpan(p, pa.y + k + dc->origin.y, pa.x + dc->origin.x, pb.x + dc->origin.x, px, R2_COPYPEN);
        }
      }
    }
    return TRUE;
  }
  if (mode == GRADIENT_FILL_TRIANGLE) {
    auto* tris = static_cast<GRADIENT_TRIANGLE*>(mesh);
    for (ULONG i = 0; i < nm; ++i) {
      if (tris[i].Vertex1 >= nv || tris[i].Vertex2 >= nv || tris[i].Vertex3 >= nv) return FALSE;
      const TRIVERTEX* t[3] = {&v[tris[i].Vertex1], &v[tris[i].Vertex2], &v[tris[i].Vertex3]};
      POINT q[3];
      for (int k = 0; k < 3; ++k) q[k] = LPtoDPPoint(dc->st, POINT{t[k]->x, t[k]->y});
      // Twice the signed area of the triangle. Zero means the corners lie on one line, and the
      // weights below would divide by it.
      double den = double(q[1].y - q[2].y) * (q[0].x - q[2].x) + double(q[2].x - q[1].x) * (q[0].y - q[2].y);
      if (den == 0) continue;
      INT c = 3;
      // Intersecting the triangle with the clip, moved to device coordinates, limits the costly
      // per-pixel work to visible pixels.
      Region area = PolygonRegion(q, &c, 1, ALTERNATE);
      Region vis = *p.clip;
      vis.Offset(-dc->origin.x, -dc->origin.y);
      area &= vis;
      for (const RECT& rc : area.Rects())
        for (LONG y = rc.top; y < rc.bottom; ++y)
          for (LONG x = rc.left; x < rc.right; ++x) {
            // Colours are taken at the pixel's centre. l0, l1 and l2 are the weights of the three
            // corners and add up to 1; l0 is 1 at the first corner and 0 on the opposite edge.
            double px = x + 0.5, py = y + 0.5;
            double l0 = (double(q[1].y - q[2].y) * (px - q[2].x) + double(q[2].x - q[1].x) * (py - q[2].y)) / den;
            double l1 = (double(q[2].y - q[0].y) * (px - q[2].x) + double(q[0].x - q[2].x) * (py - q[2].y)) / den;
            double l2 = 1 - l0 - l1;
            auto mix = [&](COLOR16 TRIVERTEX::*m) {
              // A centre slightly outside an edge has a negative weight, which could push a
              // channel out of range.
              return std::clamp(l0 * ch(t[0]->*m) + l1 * ch(t[1]->*m) + l2 * ch(t[2]->*m), 0.0, 255.0);
            };
            put(x + dc->origin.x, y + dc->origin.y, mix(&TRIVERTEX::Red), mix(&TRIVERTEX::Green),
                mix(&TRIVERTEX::Blue));
          }
    }
    return TRUE;
  }
  return FALSE;
}

// ---- DIB output ------------------------------------------------------------------------------

int StretchDIBits(HDC hdc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const void* bits,
                  const BITMAPINFO* bmi, UINT usage, DWORD rop) {
  Surface s;
  // A null or unsupported bmi fails here, before its header is read below. For a bottom-up DIB of
  // 100 rows with ys = 10 and hs = 20, the source starts at row 70 of the decoded surface.
  if (!DecodeDib(bmi, bits, usage, s, nullptr)) return 0;
  // Source y of a bottom-up DIB counts from its bottom edge.
  int sy = bmi->bmiHeader.biHeight > 0 ? s.Height() - ys - hs : ys;
  if (!DrawSurface(hdc, xd, yd, wd, hd, s, xs, sy, ws, hs, rop)) return 0;
  return s.Height();
}

int SetDIBitsToDevice(HDC hdc, int xd, int yd, DWORD w, DWORD h, int xs, int ys, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* bmi, UINT usage) {
  if (!bmi || !bits) return 0;
  DibFormat f;
  if (!f.Parse(bmi, usage)) return 0;
  // The buffer holds scans [startScan, startScan + lines) of the whole image.
  UINT total = static_cast<UINT>(f.height);
  // Must come before the unsigned subtraction, which would wrap for a start beyond the image.
  if (startScan >= total) return 0;
  lines = std::min(lines, total - startScan);
  // The surface has the size of the whole image although just the supplied scans are filled, which
  // keeps the row arithmetic the same for a banded image.
  Surface s(f.width, f.height);
  const auto* data = static_cast<const uint8_t*>(bits);
  for (UINT i = 0; i < lines; ++i) {
    UINT scan = startScan + i;
    int y = f.topDown ? static_cast<int>(scan) : f.height - 1 - static_cast<int>(scan);
    const uint8_t* row = data + f.stride * i;
    for (int x = 0; x < f.width; ++x) s.At(x, y) = f.Read(row, x) & 0xFFFFFF;
  }
  int sy = f.topDown ? ys : f.height - ys - static_cast<int>(h);
  // Only the scans supplied are drawn.
  int firstRow = f.topDown ? static_cast<int>(startScan) : f.height - static_cast<int>(startScan + lines);
  int lastRow = firstRow + static_cast<int>(lines);
  // Overlap of the wanted rows with the supplied ones. With 100 bottom-up rows, startScan 0 and 25
  // lines, rows 75 to 99 are present; if the full height is wanted they are drawn 75 units below
  // yd.
  int y0 = std::max(sy, firstRow), y1 = std::min(sy + static_cast<int>(h), lastRow);
  // A band outside the wanted rows is reported as handled, with nothing drawn.
  if (y1 <= y0) return static_cast<int>(lines);
  DrawSurface(hdc, xd, yd + (y0 - sy), static_cast<int>(w), y1 - y0, s, xs, y0, static_cast<int>(w), y1 - y0, SRCCOPY);
  return static_cast<int>(lines);
}

// ---- icons ---------------------------------------------------------------------------------------

namespace {
// Makes an independent bitmap that belongs to the caller. A section is refreshed from its bits
// first, and the copy is a plain bitmap of 1 or 32 bpp. Top bytes are copied too.
HBITMAP CopyBitmap(HBITMAP h) {
  BitmapObj* b = GetBitmap(h);
  if (!b) return nullptr;
  if (b->NeedsSync()) b->BitsToSurface();
  HBITMAP c = NewBitmap(b->surf.Width(), b->surf.Height(), b->bpp == 1 ? 1 : 32);
  BitmapObj* cb = GetBitmap(c);
  for (int y = 0; y < b->surf.Height(); ++y)
    for (int x = 0; x < b->surf.Width(); ++x) cb->surf.At(x, y) = b->surf.At(x, y);
  return c;
}
}  // namespace

// The mask is required even when there is a colour bitmap. Both are copied, so the caller keeps
// its own bitmaps and may change or delete them afterwards.
HICON CreateIconIndirect(PICONINFO info) {
  if (!info || !info->hbmMask || !GetBitmap(info->hbmMask)) return nullptr;
  if (info->hbmColor && !GetBitmap(info->hbmColor)) return nullptr;
  auto ic = std::make_unique<IconObj>();
  ic->mask = CopyBitmap(info->hbmMask);
  ic->color = info->hbmColor ? CopyBitmap(info->hbmColor) : nullptr;
  ic->isIcon = info->fIcon;
  ic->hotX = info->xHotspot;
  ic->hotY = info->yHotspot;
  return static_cast<HICON>(AddObject(std::move(ic)));
}

BOOL DestroyIcon(HICON icon) {
  if (!GetIcon(icon)) return FALSE;
  RemoveObject(icon);
  return TRUE;
}

BOOL GetIconInfo(HICON icon, PICONINFO info) {
  IconObj* ic = GetIcon(icon);
  if (!ic || !info) return FALSE;
  info->fIcon = ic->isIcon;
  info->xHotspot = ic->hotX;
  info->yHotspot = ic->hotY;
  // These are fresh copies, which the caller has to delete; changes to them do not reach the icon.
  info->hbmMask = CopyBitmap(ic->mask);
  info->hbmColor = ic->color ? CopyBitmap(ic->color) : nullptr;
  return TRUE;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int w, int h, UINT, HBRUSH, UINT flags) {
  IconObj* ic = GetIcon(icon);
  DCObj* dc = DCOf(hdc);
  if (!ic || !dc) return FALSE;
  BitmapObj* mb = GetBitmap(ic->mask);
  if (!mb) return FALSE;
  int iw = mb->surf.Width();
  // Without a colour bitmap the mask is twice the icon's height: the AND half is on top and the
  // XOR half below it.
  int ih = ic->color ? mb->surf.Height() : mb->surf.Height() / 2;
  if (w == 0) w = iw;
  if (h == 0) h = ih;
  // Flags that name neither part mean both.
  if (!(flags & DI_NORMAL)) flags |= DI_NORMAL;
  HDC mem = CreateCompatibleDC(hdc);
  // The DC's colours take part in the mono -> colour conversion of the mask.
  COLORREF oldText = SetTextColor(hdc, RGB(0, 0, 0));
  // With black text and a white background the mask turns into pure black and white. SRCAND then
  // keeps the destination where the mask is white and blackens it where the icon goes.
  COLORREF oldBk = SetBkColor(hdc, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(mem, ic->mask);
  if (flags & DI_MASK) StretchBlt(hdc, x, y, w, h, mem, 0, 0, iw, ih, SRCAND);
  if (flags & DI_IMAGE) {
    // The XOR puts the image onto the blackened area, and black image pixels leave the background
    // as it is. If the mask was not drawn there is nothing to combine with, so the image is
    // copied.
    DWORD rop = (flags & DI_MASK) ? SRCINVERT : SRCCOPY;
    if (ic->color) {
      SelectObject(mem, ic->color);
      StretchBlt(hdc, x, y, w, h, mem, 0, 0, iw, ih, rop);
    } else {
      // The source starts at row ih, the XOR half of the mask.
      StretchBlt(hdc, x, y, w, h, mem, 0, ih, iw, ih, rop);
    }
  }
  // old is the bitmap the DC began with, so the icon's own bitmap is no longer selected when the
  // DC is deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  SetTextColor(hdc, oldText);
  SetBkColor(hdc, oldBk);
  return TRUE;
}

// A width and height of 0 select the icon's own size.
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }
