// Text output and measurement: ExtTextOut with per-character advances, extents,
// metrics, ABC widths, tabbed text, font enumeration.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi_font.h"
#include "platform/gdi_internal.h"
#include "platform/gdi_printer.h"
#include "platform/gdi_text.h"

namespace klv::platform::gdi {

namespace {

// dst + (src - dst) * a / 255 per channel, red and blue handled together.
inline uint32_t Blend(uint32_t dst, uint32_t src, uint32_t a) {
  uint32_t ia = 255 - a;
  // Red and blue sit 16 bits apart. A channel's sum is at most 255 * 255 + 128 = 65153, which fits
  // in 16 bits, so blue cannot spill into red. The added 0x80 per channel is for rounding.
  uint32_t rb = (dst & 0xFF00FF) * ia + (src & 0xFF00FF) * a + 0x800080;
  // Adding the value's own upper byte before the shift divides by 255 with rounding and no
  // division. For 0 blended towards 255 at a = 128: 255 * 128 + 128 = 32768, plus 128 is 32896,
  // and shifted by 8 that gives 128.
  rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
  uint32_t g = (dst & 0x00FF00) * ia + (src & 0x00FF00) * a + 0x008000;
  g = ((g + ((g >> 8) & 0x00FF00)) >> 8) & 0x00FF00;
  return rb | g;
}

// Draws one glyph's coverage at (gx, gy) (surface coordinates of the bitmap's
// top-left), limited to `box` and the clip region.
void DrawGlyph(const Painter& p, const GlyphImage& g, LONG gx, LONG gy, uint32_t color, const RECT& box,
               bool clipIsRect) {
  if (g.width == 0 || g.height == 0) return;
  LONG y0 = std::max<LONG>(gy, box.top), y1 = std::min<LONG>(gy + g.height, box.bottom);
  LONG x0 = std::max<LONG>(gx, box.left), x1 = std::min<LONG>(gx + g.width, box.right);
  if (y0 >= y1 || x0 >= x1) return;
  for (LONG y = y0; y < y1; ++y) {
    // Subtracting gx here lets the loop index the coverage row with the surface x directly: x = gx
    // is the glyph's first column.
    const uint8_t* cov = g.coverage.data() + static_cast<size_t>(y - gy) * static_cast<size_t>(g.width) - gx;
    uint32_t* row = p.s->Row(static_cast<int>(y));
    auto run = [&](LONG a, LONG b) {
      for (LONG x = a; x < b; ++x) {
        uint32_t c = cov[x];
        if (!c) continue;
        // A one-bit target cannot blend, so coverage of at least half sets the pixel and anything
        // less leaves it alone.
        if (p.mono) {
          if (c >= 128) row[x] = color;
        } else if (c == 255) {
          row[x] = color;
        } else {
          // The mask clears the pixel's top byte before blending.
          row[x] = Blend(row[x] & 0xFFFFFF, color, c);
        }
      }
    };
    // For a rectangular clip the caller passes its bounds as box, so the span cut above is already
    // exact. Other shapes split the row into runs.
    if (clipIsRect)
      run(x0, x1);
    else
      p.clip->ForEachRun(y, x0, x1, run);
  }
}

// The character at text[i]: a surrogate pair makes one (units = 2).
inline char32_t CodePointAt(const char16_t* text, size_t n, size_t i, int* units) {
  char16_t c = text[i];
  // A high surrogate without a low one after it, such as at the end of the string, falls through
  // and is returned as a single unit.
  if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
    *units = 2;
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  *units = 1;
  return c;
}

// Escapement in tenths of a degree -> quarter turns counter-clockwise (0..3).
int QuarterTurns(LONG escapement) {
  // C++ remainders keep the sign, so a full turn is added first: -900 becomes 2700, which is three
  // quarter turns.
  LONG e = ((escapement % 3600) + 3600) % 3600;
  // Adding 450 rounds to the nearest quarter: 449 gives 0, 450 gives 1, and 3200 gives 4, which
  // wraps to 0.
  return static_cast<int>(((e + 450) / 900) % 4);
}

// Text-frame pixel (u along the baseline, v downwards) -> surface pixel, for a
// frame turned by `q` quarter turns counter-clockwise about `o`.
inline POINT MapPixel(int q, POINT o, LONG u, LONG v) {
  // The -1 terms are needed because pixels have an extent: where an axis is reversed, the pixel
  // that starts at u ends up on the other side of the origin. With one turn, u = 0 is the pixel
  // just above o.
  switch (q) {
    case 1: return POINT{o.x + v, o.y - u - 1};
    case 2: return POINT{o.x - u - 1, o.y - v - 1};
    case 3: return POINT{o.x - v - 1, o.y + u};
    default: return POINT{o.x + u, o.y + v};
  }
}
RECT MapRect(int q, POINT o, LONG u0, LONG v0, LONG u1, LONG v1) {
  // The last pixel inside is mapped, not the exclusive corner, then the two are sorted and 1 is
  // added back. With q = 1 and o = (10, 20), a 5 x 3 frame at (0, 0) maps (0, 0) to (10, 19) and
  // (4, 2) to (12, 15), giving {10, 15, 13, 20}. The input must not be empty.
  POINT a = MapPixel(q, o, u0, v0), b = MapPixel(q, o, u1 - 1, v1 - 1);
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
}

// Text along a turned baseline (fonts with an escapement of 90, 180 or 270 degrees).
void DrawRotated(const Painter& p, const Painter& tp, FontInstance* f, const char16_t* text, UINT count, const int* adv,
                 LONG total, POINT origin, LONG u0, LONG baseV, int q, uint32_t textPx, uint32_t bkPx, bool fillCells) {
  // Fills go through tp, the painter whose clip already includes the caller's clipping rectangle.
  auto fill = [&](const RECT& r, uint32_t c) {
    for (LONG y = r.top; y < r.bottom; ++y) SolidSpan(tp, y, r.left, r.right, c, R2_COPYPEN);
  };
  if (fillCells && count > 0)
    fill(MapRect(q, origin, u0, baseV - f->tm.tmAscent, u0 + total, baseV + f->tm.tmDescent), bkPx);
  // The pen advances in the text's own frame; MapPixel turns single pixels as they are drawn, so
  // the layout is the same as for level text.
  LONG pen = u0;
  for (UINT i = 0; i < count; ++i) {
    int units = 1;
    const GlyphImage& g = f->Glyph(CodePointAt(text, count, i, &units));
    for (int gy = 0; gy < g.height; ++gy)
      for (int gx = 0; gx < g.width; ++gx) {
        uint32_t c = g.coverage[static_cast<size_t>(gy) * static_cast<size_t>(g.width) + static_cast<size_t>(gx)];
        if (!c) continue;
        POINT d = MapPixel(q, origin, pen + g.left + gx, baseV - g.top + gy);
        // A glyph row may run vertically on the surface, so the clip is tested pixel by pixel
        // instead of by horizontal runs.
        if (d.y < 0 || d.y >= p.s->Height() || !tp.clip->Contains(d.x, d.y)) continue;
        uint32_t& px = p.s->At(static_cast<int>(d.x), static_cast<int>(d.y));
        if (p.mono) {
          if (c >= 128) px = textPx;
        } else {
          px = c == 255 ? textPx : Blend(px & 0xFFFFFF, textPx, c);
        }
      }
    pen += adv[i];
    // A surrogate pair uses two advances for one glyph. Both are added, since advances supplied by
    // the caller may put width on the second unit.
    if (units == 2) pen += adv[++i];
  }
  if (f->lf.lfUnderline)
    fill(MapRect(q, origin, u0, baseV + f->underlinePos, u0 + total, baseV + f->underlinePos + f->underlineThick),
         textPx);
  if (f->lf.lfStrikeOut)
    fill(MapRect(q, origin, u0, baseV - f->strikePos, u0 + total, baseV - f->strikePos + f->strikeThick), textPx);
}

}  // namespace

std::u16string ToUnicode(HDC hdc, const char* text, size_t n) {
  std::u16string u;
  ToUnicodeInto(hdc, text, n, u);
  return u;
}

void ToUnicodeInto(HDC hdc, const char* text, size_t n, std::u16string& out) {
  FontInstance* f = FontOfDC(hdc);
  BYTE cs = f ? f->charset : DEFAULT_CHARSET;
  // One byte gives one UTF-16 unit, so the length does not change and the caller's per-character
  // advances still line up. The buffer belongs to the caller and can be reused between calls.
  out.resize(n);
  for (size_t i = 0; i < n; ++i) out[i] = CharsetByteToUnicode(static_cast<unsigned char>(text[i]), cs);
}

int DeviceToLogicalX(DCObj* dc, int v) {
  if (dc->st.mapMode == MM_TEXT) return v;
  // This is the inverse of the mapping scale, for lengths and not for positions, so the signs of
  // the extents are dropped. With a window extent of 200 over a viewport extent of 100, 10 device
  // pixels are 20 logical units.
  return static_cast<int>(std::lround(static_cast<double>(v) * std::abs(dc->st.winExt.cx) / std::abs(dc->st.vpExt.cx)));
}
int DeviceToLogicalY(DCObj* dc, int v) {
  if (dc->st.mapMode == MM_TEXT) return v;
  return static_cast<int>(std::lround(static_cast<double>(v) * std::abs(dc->st.winExt.cy) / std::abs(dc->st.vpExt.cy)));
}

// Device advance of every character (natural advances plus the character extra).
void NaturalAdvances(DCObj* dc, FontInstance* f, const char16_t* text, size_t n, std::vector<int>& adv) {
  adv.resize(n);
  // The extra is set in logical units. It is scaled to device pixels here, and a negative extra,
  // which tightens the text, is multiplied by -1 after scaling.
  int extra = dc->st.charExtra ? ScaleX(dc->st, dc->st.charExtra) * (dc->st.charExtra < 0 ? -1 : 1) : 0;
  for (size_t i = 0; i < n; ++i) {
    int units = 1;
    adv[i] = f->Advance(CodePointAt(text, n, i, &units)) + extra;
    if (units == 2) adv[++i] = 0;  // the low surrogate takes no room of its own
  }
  // SetTextJustification: the extra is shared among the break characters.
  const DCState& st = dc->st;
  if (st.breakCount > 0 && st.breakExtra != 0) {
    int total = ScaleX(st, st.breakExtra) * (st.breakExtra < 0 ? -1 : 1);
    // The remainder goes to the first spaces one pixel at a time, so the sum is exact: 7 over 2
    // breaks gives 4 and 3. Spaces beyond the break count get nothing.
    int each = total / st.breakCount, rest = total % st.breakCount, seen = 0;
    for (size_t i = 0; i < n && seen < st.breakCount; ++i)
      if (text[i] == u' ') adv[i] += each + (seen++ < rest ? 1 : 0);
  }
}

BOOL TextOutCore(HDC hdc, int x, int y, UINT options, const RECT* rc, const char16_t* text, UINT count, const INT* dx) {
  DCObj* dc = DCOf(hdc);
  // Null text is accepted with a count of 0, which lets a caller fill just the opaque rectangle.
  if (!dc || (count > 0 && !text)) return FALSE;
  FontInstance* f = FontOfDC(hdc);
  if (!f) return FALSE;
  SyncGuard guard(dc);
  const DCState& st = dc->st;

  thread_local std::vector<int> adv;
  if (dx) {
    adv.resize(count);
    // Each glyph goes at the sum of the previous advances, in logical units, so
    // rounding never accumulates under a scaling mapping mode.
    LONG acc = 0;
    for (UINT i = 0; i < count; ++i) {
      // An advance is the difference between two mapped positions, so mapping offsets cancel out
      // and the device advances add up to the mapped end point.
      LONG a = LPtoDPPoint(st, POINT{x + acc, y}).x;
      acc += dx[i];
      LONG b = LPtoDPPoint(st, POINT{x + acc, y}).x;
      adv[i] = b - a;
    }
  } else {
    NaturalAdvances(dc, f, text, count, adv);
  }
  LONG total = 0;
  for (UINT i = 0; i < count; ++i) total += adv[i];

  // With TA_UPDATECP the x and y arguments do not place the text; it starts at the DC's current
  // position.
  POINT ref = (st.textAlign & TA_UPDATECP) ? st.cur : POINT{x, y};
  POINT d = LPtoDPPoint(st, ref);
  LONG startX = d.x;
  // TA_CENTER contains the bits of TA_RIGHT, so masking with it isolates the horizontal choice.
  // TA_BASELINE does the same for the vertical one below.
  UINT h = st.textAlign & TA_CENTER;
  if (h == TA_RIGHT)
    startX -= total;
  else if (h == TA_CENTER)
    startX -= total / 2;
  // From here on the vertical position is that of the baseline: top alignment moves down by the
  // ascent, bottom alignment moves up by the descent, and baseline alignment keeps the point.
  LONG baseline = d.y;
  UINT v = st.textAlign & TA_BASELINE;
  if (v == TA_TOP)
    baseline += f->tm.tmAscent;
  else if (v == TA_BOTTOM)
    baseline -= f->tm.tmDescent;

  auto updateCurrentPosition = [&] {
    if (!(st.textAlign & TA_UPDATECP)) return;
    // Left-aligned text leaves the position at its right end, right-aligned text at its left end,
    // and centred text does not move it. The y coordinate is left alone.
    LONG newX = h == TA_RIGHT ? startX : h == TA_CENTER ? d.x : startX + total;
    dc->st.cur.x = DPtoLPPoint(st, POINT{newX, d.y}).x;
  };

  // Mapped points are relative to the DC, and this origin turns them into surface coordinates. The
  // level-text code below adds it wherever it touches pixels.
  LONG ox = dc->origin.x, oy = dc->origin.y;
  RECT devRc{0, 0, 0, 0};
  if (rc) {
    devRc = LPtoDPRect(st, *rc);
    OffsetRect(&devRc, ox, oy);
  }
  // A printer DC gets the characters and their advances instead of pixels, so this path returns
  // before a painter or surface is needed.
  if (dc->printer) {
    PrinterTextOut(dc, f, text, count, adv.data(), total, startX, baseline, options, rc ? &devRc : nullptr);
    updateCurrentPosition();
    return TRUE;
  }
  Painter p = MakePainter(dc);
  if (!p.s) return FALSE;
  uint32_t textPx = ColorRefToPixel(st.text), bkPx = ColorRefToPixel(st.bk);
  if (p.mono) {
    // Both colours are reduced before drawing, because a one-bit surface stores them without
    // blending.
    textPx = MonoQuantize(textPx);
    bkPx = MonoQuantize(bkPx);
  }
  // The clip for everything below: the DC clip, and the rectangle with ETO_CLIPPED. Cells
  // of lists are drawn one call each: a rectangular clip is cut without a new region.
  thread_local Region clipped;
  const Region* clip = p.clip;
  if ((options & ETO_CLIPPED) && rc) {
    if (p.clip->IsRect() || p.clip->IsEmpty()) {
      // IntersectRect leaves an empty rectangle when the two do not meet; the glyph loop is then
      // skipped by the emptiness test further down.
      RECT a = p.clip->Bounds(), i{0, 0, 0, 0};
      IntersectRect(&i, &a, &devRc);
      clipped.SetRect(i);
    } else {
      clipped = p.clip->Intersect(Region(devRc));
    }
    clip = &clipped;
  }
  // p keeps the DC's own clip and tp has the narrower one. clipped outlives the call, so its
  // storage is reused, but tp must not be used after returning.
  Painter tp = p;
  tp.clip = clip;

  if ((options & ETO_OPAQUE) && rc) {
    // The DC clip is enough here: the spans already end at the rectangle's edges, so ETO_CLIPPED
    // could not cut off more.
    for (LONG yy = devRc.top; yy < devRc.bottom; ++yy) SolidSpan(p, yy, devRc.left, devRc.right, bkPx, R2_COPYPEN);
  }
  int quarter = QuarterTurns(f->lf.lfEscapement);
  if (quarter != 0) {
    // The start is passed as offsets from the reference point, because the text frame is turned
    // about that point. The cells are not filled when an opaque rectangle was drawn.
    DrawRotated(p, tp, f, text, count, adv.data(), total, POINT{d.x + ox, d.y + oy}, startX - d.x, baseline - d.y,
                quarter, textPx, bkPx, st.bkMode == OPAQUE && !((options & ETO_OPAQUE) && rc));
    return TRUE;
  }
  LONG cellTop = baseline - f->tm.tmAscent + oy, cellBottom = baseline + f->tm.tmDescent + oy;
  // The character cells get the background too, unless the opaque rectangle
  // already covered them.
  bool cellsCovered = (options & ETO_OPAQUE) && rc && devRc.left <= startX + ox && devRc.right >= startX + total + ox &&
                      devRc.top <= cellTop && devRc.bottom >= cellBottom;
  // This avoids painting the same background twice. When the rectangle is smaller than the text,
  // the cells are still filled, within tp's clip.
  if (st.bkMode == OPAQUE && count > 0 && !cellsCovered) {
    for (LONG yy = cellTop; yy < cellBottom; ++yy)
      SolidSpan(tp, yy, startX + ox, startX + total + ox, bkPx, R2_COPYPEN);
  }

  RECT box = clip->Bounds();
  // An empty clip is treated as a rectangle so that the general region path is kept for real
  // shapes.
  bool clipIsRect = clip->IsRect() || clip->IsEmpty();
  if (!clip->IsEmpty()) {
    LONG pen = startX + ox;
    for (UINT i = 0; i < count; ++i) {
      int units = 1;
      const GlyphImage& g = f->Glyph(CodePointAt(text, count, i, &units));
      // left is the glyph's offset from the pen and top its height above the baseline, so glyph
      // bitmaps of different sizes share one baseline.
      DrawGlyph(tp, g, pen + g.left, baseline + oy - g.top, textPx, box, clipIsRect);
      pen += adv[i];
      if (units == 2) pen += adv[++i];
    }
    if (f->lf.lfUnderline) {
      // The line spans the total advance and not the glyphs' ink, so it continues under spaces.
      LONG uy = baseline + oy + f->underlinePos;
      for (int k = 0; k < f->underlineThick; ++k)
        SolidSpan(tp, uy + k, startX + ox, startX + total + ox, textPx, R2_COPYPEN);
    }
    if (f->lf.lfStrikeOut) {
      LONG sy = baseline + oy - f->strikePos;
      for (int k = 0; k < f->strikeThick; ++k)
        SolidSpan(tp, sy + k, startX + ox, startX + total + ox, textPx, R2_COPYPEN);
    }
  }
  updateCurrentPosition();
  return TRUE;
}

SIZE MeasureCore(HDC hdc, const char16_t* text, size_t n, int maxExtent, int* fit, int* partial) {
  DCObj* dc = DCOf(hdc);
  FontInstance* f = FontOfDC(hdc);
  SIZE sz{0, 0};
  // A bad DC or a missing font gives a zero size and leaves fit and partial unwritten.
  if (!dc || !f) return sz;
  thread_local std::vector<int> adv;
  NaturalAdvances(dc, f, text, n, adv);
  LONG total = 0;
  int fitted = 0;
  for (size_t i = 0; i < n; ++i) {
    total += adv[i];
    // The running total is converted, not single advances, so rounding errors do not add up in the
    // partial widths.
    int logical = DeviceToLogicalX(dc, total);
    if (partial) partial[i] = logical;
    // A character counts when all those before it fitted, so a later negative advance cannot
    // resume the count. With advances of 8 and a limit of 20, the ends 8 and 16 fit and 24 does
    // not, giving 2. A negative limit turns the count off.
    if (maxExtent >= 0 && logical <= maxExtent && fitted == static_cast<int>(i)) fitted = static_cast<int>(i) + 1;
  }
  if (fit) *fit = fitted;
  sz.cx = DeviceToLogicalX(dc, total);
  sz.cy = DeviceToLogicalY(dc, f->tm.tmHeight);
  return sz;
}

}  // namespace klv::platform::gdi

using namespace klv::platform::gdi;

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count, const INT* dx) {
  return TextOutCore(hdc, x, y, options, rc, text, count, dx);
}
BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCSTR text, UINT count, const INT* dx) {
  // The test comes before the conversion, because ToUnicodeInto reads the bytes.
  if (count > 0 && !text) return FALSE;
  thread_local std::u16string u;
  ToUnicodeInto(hdc, text, count, u);
  // The count is passed on unchanged, and dx still matches, because conversion keeps one unit per
  // byte.
  return TextOutCore(hdc, x, y, options, rc, u.data(), count, dx);
}
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCSTR text, UINT count, const INT* dx) {
  return ExtTextOutA(hdc, x, y, options, rc, text, count, dx);
}
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
  // A negative count has to stop here: cast to UINT, -1 would become 4294967295 characters.
  if (count < 0) return FALSE;
  return ExtTextOutA(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}
BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count) { return TextOutA(hdc, x, y, text, count); }
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
  if (count < 0) return FALSE;
  return ExtTextOutW(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size) {
  if (!DCOf(hdc) || !size || count < 0 || (count > 0 && !text)) return FALSE;
  *size = MeasureCore(hdc, text, static_cast<size_t>(count), -1, nullptr, nullptr);
  return TRUE;
}
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size) {
  if (!DCOf(hdc) || !size || count < 0 || (count > 0 && !text)) return FALSE;
  thread_local std::u16string u;
  ToUnicodeInto(hdc, text, static_cast<size_t>(count), u);
  *size = MeasureCore(hdc, u.data(), u.size(), -1, nullptr, nullptr);
  return TRUE;
}
BOOL GetTextExtentPoint32(HDC hdc, LPCSTR text, int count, LPSIZE size) {
  return GetTextExtentPoint32A(hdc, text, count, size);
}
BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int count, LPSIZE size) {
  return GetTextExtentPoint32A(hdc, text, count, size);
}
BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size) {
  if (!DCOf(hdc) || count < 0 || (count > 0 && !text)) return FALSE;
  // The limit matters to the count alone, so without a fit pointer it is switched off with -1. The
  // partial widths in dx cover the whole string either way.
  SIZE s = MeasureCore(hdc, text, static_cast<size_t>(count), fit ? maxExtent : -1, fit, dx);
  if (size) *size = s;
  return TRUE;
}
BOOL GetTextExtentExPoint(HDC hdc, LPCSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size) {
  if (!DCOf(hdc) || count < 0 || (count > 0 && !text)) return FALSE;
  // The bytes become the same number of units, so count and the caller's dx array stay valid for
  // the wide call.
  std::u16string u = ToUnicode(hdc, text, static_cast<size_t>(count));
  return GetTextExtentExPointW(hdc, u.data(), count, maxExtent, fit, dx, size);
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm) {
  DCObj* dc = DCOf(hdc);
  FontInstance* f = FontOfDC(hdc);
  if (!dc || !f || !tm) return FALSE;
  *tm = f->tm;
  // The font's metrics are in device pixels. Under other mapping modes vertical values are
  // converted with the y scale and widths with the x scale.
  if (dc->st.mapMode != MM_TEXT) {
    for (LONG* v : {&tm->tmHeight, &tm->tmAscent, &tm->tmDescent, &tm->tmInternalLeading, &tm->tmExternalLeading})
      *v = DeviceToLogicalY(dc, *v);
    for (LONG* v : {&tm->tmAveCharWidth, &tm->tmMaxCharWidth, &tm->tmOverhang}) *v = DeviceToLogicalX(dc, *v);
  }
  return TRUE;
}
BOOL GetTextMetrics(HDC hdc, TEXTMETRICA* tm) { return GetTextMetricsA(hdc, tm); }
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm) {
  TEXTMETRICA a;
  if (!tm || !GetTextMetricsA(hdc, &a)) return FALSE;
  // The two structures agree up to tmFirstChar. From there the wide one has 16-bit character
  // fields, which shifts the offsets, so the rest is assigned field by field.
  std::memcpy(tm, &a, offsetof(TEXTMETRICA, tmFirstChar));
  FontInstance* f = FontOfDC(hdc);
  tm->tmFirstChar = 0x1E;
  tm->tmLastChar = 0xFFFC;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = a.tmItalic;
  tm->tmUnderlined = a.tmUnderlined;
  tm->tmStruckOut = a.tmStruckOut;
  tm->tmPitchAndFamily = a.tmPitchAndFamily;
  tm->tmCharSet = a.tmCharSet;
  (void)f;
  return TRUE;
}

namespace {
template <class Conv>
BOOL AbcCore(HDC hdc, UINT first, UINT last, LPABC abc, Conv conv) {
  DCObj* dc = DCOf(hdc);
  FontInstance* f = FontOfDC(hdc);
  // The bound on the range equals the highest Unicode code point. The caller's array must hold
  // last - first + 1 entries, as index 0 stands for first.
  if (!dc || !f || !abc || last < first || last - first > 0x10FFFF) return FALSE;
  for (UINT c = first; c <= last; ++c) {
    // conv turns the requested code into a Unicode character, which lets the byte and wide entry
    // points share this loop.
    const GlyphImage& g = f->Glyph(conv(c));
    abc[c - first] =
        ABC{DeviceToLogicalX(dc, g.abcA), static_cast<UINT>(DeviceToLogicalX(dc, static_cast<int>(g.abcB))),
            DeviceToLogicalX(dc, g.abcC)};
  }
  return TRUE;
}
template <class Conv>
BOOL WidthCore(HDC hdc, UINT first, UINT last, LPINT w, Conv conv) {
  DCObj* dc = DCOf(hdc);
  FontInstance* f = FontOfDC(hdc);
  if (!dc || !f || !w || last < first || last - first > 0x10FFFF) return FALSE;
  // This takes the plain advance, without the character extra or justification that
  // NaturalAdvances adds for running text.
  for (UINT c = first; c <= last; ++c) w[c - first] = DeviceToLogicalX(dc, f->Advance(conv(c)));
  return TRUE;
}
char32_t ByteConv(HDC hdc, UINT c) {
  FontInstance* f = FontOfDC(hdc);
  // Codes below 256 are read in the font's character set; larger ones are taken as Unicode
  // already.
  return c < 256 ? CharsetByteToUnicode(static_cast<unsigned char>(c), f ? f->charset : DEFAULT_CHARSET) : c;
}
}  // namespace

BOOL GetCharABCWidths(HDC hdc, UINT first, UINT last, LPABC abc) {
  return AbcCore(hdc, first, last, abc, [&](UINT c) { return ByteConv(hdc, c); });
}
BOOL GetCharABCWidthsW(HDC hdc, UINT first, UINT last, LPABC abc) {
  return AbcCore(hdc, first, last, abc, [](UINT c) { return static_cast<char32_t>(c); });
}
BOOL GetCharWidth32(HDC hdc, UINT first, UINT last, LPINT w) {
  return WidthCore(hdc, first, last, w, [&](UINT c) { return ByteConv(hdc, c); });
}
BOOL GetCharWidth32W(HDC hdc, UINT first, UINT last, LPINT w) {
  return WidthCore(hdc, first, last, w, [](UINT c) { return static_cast<char32_t>(c); });
}
BOOL GetCharWidth(HDC hdc, UINT first, UINT last, LPINT w) { return GetCharWidth32(hdc, first, last, w); }

int GetTextFace(HDC hdc, int count, LPSTR face) {
  FontInstance* f = FontOfDC(hdc);
  if (!f) return 0;
  const std::string& name = f->faceName;
  // A null buffer asks for the size needed, including the terminator, while a real copy returns
  // the length without it. For "Arial" that is 6, and a buffer of 4 receives "Ari" and returns 3.
  if (!face) return static_cast<int>(name.size()) + 1;
  if (count <= 0) return 0;
  size_t n = std::min(name.size(), static_cast<size_t>(count - 1));
  std::memcpy(face, name.data(), n);
  face[n] = 0;
  return static_cast<int>(n);
}

int EnumFontFamiliesExA(HDC hdc, LOGFONTA* want, FONTENUMPROCA proc, LPARAM lParam, DWORD) {
  if (!DCOf(hdc) || !proc) return 0;
  // The installed families as fontconfig lists them (no face is loaded for the list), and
  // the classic names with the type and pitch of the family each stands for. There are no
  // printer fonts: a printer's DC lists the screen's.
  struct Entry {
    std::string name;
    DWORD type;
    bool fixed;
  };
  const std::vector<InstalledFamily> installed = InstalledFamilyList();
  auto findInstalled = [&](const std::string& n) -> const InstalledFamily* {
    // The binary search relies on the list being sorted by name with the same byte-wise
    // comparison.
    auto it = std::lower_bound(installed.begin(), installed.end(), n,
                               [](const InstalledFamily& f, const std::string& k) { return f.name < k; });
    return it != installed.end() && it->name == n ? &*it : nullptr;
  };
  std::vector<Entry> names;
  names.reserve(installed.size() + 11);
  for (const InstalledFamily& f : installed) names.push_back({f.name, f.fontType, f.fixedPitch});
  for (const char* classic : {"Courier New", "Arial", "Times New Roman", "MS Sans Serif", "Tahoma", "Verdana",
                              "Microsoft Sans Serif", "Lucida Console", "Courier", "Fixedsys", "Terminal"}) {
    // A classic name that is really installed is already in the list, and adding it again would
    // report it twice.
    if (findInstalled(classic)) continue;
    std::string mapped;
    bool mono = false;
    ClassicFamilyOf(classic, &mapped, &mono);
    const InstalledFamily* f = findInstalled(mapped);
    // The font type comes from the family the name maps to, or TrueType if that family is not in
    // the list. The pitch comes from the mapping itself.
    names.push_back({classic, f ? f->fontType : TRUETYPE_FONTTYPE, mono});
  }
  std::sort(names.begin(), names.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  // An empty face name, or no LOGFONT, means the whole list. Otherwise the loop below skips names
  // that differ by more than letter case.
  std::string only = want && want->lfFaceName[0] ? want->lfFaceName : "";
  int ret = 1;
  for (const Entry& e : names) {
    // A name too long for a logical font is cut to fit; creating a font of the cut name
    // finds the family again.
    const std::string face = e.name.substr(0, LF_FACESIZE - 1);
    if (!only.empty() && strcasecmp(only.c_str(), face.c_str()) != 0) continue;
    ENUMLOGFONTEXA elf{};
    LOGFONTA& lf = elf.elfLogFont;
    // The name was cut to LF_FACESIZE - 1 characters, so it fits together with its terminator. The
    // longer copies below rely on elf starting out zeroed.
    std::memcpy(lf.lfFaceName, face.c_str(), face.size() + 1);
    std::strncpy(reinterpret_cast<char*>(elf.elfFullName), e.name.c_str(), LF_FULLFACESIZE - 1);
    std::strncpy(reinterpret_cast<char*>(elf.elfStyle), "Regular", LF_FACESIZE - 1);
    lf.lfWeight = FW_NORMAL;
    // A requested character set is echoed back as it is; with none, or the default one, the entry
    // reports RUSSIAN_CHARSET.
    lf.lfCharSet = want && want->lfCharSet != DEFAULT_CHARSET ? want->lfCharSet : RUSSIAN_CHARSET;
    const BYTE family = e.fixed ? FF_MODERN : FF_DONTCARE;
    lf.lfPitchAndFamily = static_cast<BYTE>((e.fixed ? FIXED_PITCH : VARIABLE_PITCH) | family);
    lf.lfOutPrecision = OUT_STROKE_PRECIS;
    lf.lfClipPrecision = CLIP_STROKE_PRECIS;
    lf.lfQuality = DRAFT_QUALITY;
    // The metrics: a face's are read only when one family is asked for; a whole list gets
    // those of the 16-pixel cell the entries describe.
    TEXTMETRICA tm{};
    if (!only.empty()) {
      // The probe is a copy, so the trial height of -13 does not reach the callback; lf gets the
      // real cell height further down.
      LOGFONTA probe = lf;
      probe.lfHeight = -13;
      tm = RealizeFont(probe)->tm;
    } else {
      tm.tmHeight = 16;
      tm.tmAscent = 13;
      tm.tmDescent = 3;
      tm.tmInternalLeading = 3;
      tm.tmAveCharWidth = 7;
      tm.tmMaxCharWidth = e.fixed ? 7 : 14;
      tm.tmWeight = FW_NORMAL;
      tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
      tm.tmFirstChar = 30;
      tm.tmLastChar = 255;
      tm.tmDefaultChar = 31;
      tm.tmBreakChar = 32;
    }
    lf.lfHeight = tm.tmHeight;
    // TMPF_FIXED_PITCH set means variable pitch.
    tm.tmPitchAndFamily = static_cast<BYTE>(family | (e.fixed ? 0 : TMPF_FIXED_PITCH) |
                                            (e.type == TRUETYPE_FONTTYPE ? TMPF_TRUETYPE | TMPF_VECTOR : 0) |
                                            (e.type == 0 ? TMPF_VECTOR : 0));
    tm.tmCharSet = lf.lfCharSet;
    // The callback's last result is the return value, and 0 stops the list. If no name matches,
    // the callback does not run and the initial 1 is returned.
    ret = proc(&lf, &tm, e.type, lParam);
    if (!ret) break;
  }
  return ret;
}
int EnumFontFamiliesEx(HDC hdc, LOGFONTA* lf, FONTENUMPROCA proc, LPARAM lParam, DWORD flags) {
  return EnumFontFamiliesExA(hdc, lf, proc, lParam, flags);
}

int AddFontResource(LPCSTR) { return 0; }

DWORD GetFontLanguageInfo(HDC hdc) {
  // Single-byte faces only: the double-byte bit is never set.
  return FontOfDC(hdc) ? 0 : GCP_ERROR;
}

int GetTextCharset(HDC hdc) {
  FontInstance* f = FontOfDC(hdc);
  // Without a font the result is DEFAULT_CHARSET, the same fallback that ToUnicodeInto uses.
  return f ? f->tm.tmCharSet : DEFAULT_CHARSET;
}

// ---- tabbed text ------------------------------------------------------------------------

namespace {
// Position of the next tab stop after `x` (relative to the origin).
int NextTab(int x, int nTabs, const INT* tabs, int defaultTab) {
  if (nTabs <= 0 || !tabs) {
    int t = defaultTab > 0 ? defaultTab : 1;
    // The stop is strictly beyond x: with t = 64, x = 8 gives 64, and x = 64 gives 128, so a tab
    // at a stop still moves.
    return (x / t + 1) * t;
  }
  if (nTabs == 1) {
    // A single stop of zero or less falls back to the default interval, and the check after it
    // keeps the division below from dividing by zero.
    int t = tabs[0] > 0 ? tabs[0] : defaultTab;
    if (t <= 0) t = 1;
    return (x / t + 1) * t;
  }
  for (int i = 0; i < nTabs; ++i)
    if (tabs[i] > x) return tabs[i];
  // past the last stop: the following stops use the last interval
  int t = std::max(1, tabs[nTabs - 1] - (nTabs > 1 ? tabs[nTabs - 2] : 0));
  return tabs[nTabs - 1] + ((x - tabs[nTabs - 1]) / t + 1) * t;
}

LONG TabbedCore(HDC hdc, int x, int y, LPCSTR text, int count, int nTabs, const INT* tabs, int origin, bool draw) {
  DCObj* dc = DCOf(hdc);
  FontInstance* f = FontOfDC(hdc);
  if (!dc || !f || count < 0 || (count > 0 && !text)) return 0;
  // The average width is converted first because positions in this function are in logical units.
  int defTab = 8 * DeviceToLogicalX(dc, f->tm.tmAveCharWidth);
  int pos = x;
  int start = 0;
  // The loop runs one step past the text so that the piece after the last tab is measured and
  // drawn like the others.
  for (int i = 0; i <= count; ++i) {
    if (i == count || text[i] == '\t') {
      int n = i - start;
      SIZE s{0, 0};
      GetTextExtentPoint32A(hdc, text + start, n, &s);
      if (draw && n > 0) ExtTextOutA(hdc, pos, y, 0, nullptr, text + start, static_cast<UINT>(n), nullptr);
      pos += s.cx;
      if (i < count) {
        // Stops are counted from the origin, not from x. Starting at 10 with origin 10, an 8-wide
        // first letter ends at 18, which is 8 from the origin; the stop at 40 then gives position
        // 50.
        int next = NextTab(pos - origin, nTabs, tabs, defTab) + origin;
        // Text output paints just the character cells, so in opaque mode the space the tab skips
        // needs its own fill, or old pixels would show through.
        if (draw && dc->st.bkMode == OPAQUE && next > pos) {
          RECT gap{pos, y, next, y + DeviceToLogicalY(dc, f->tm.tmHeight)};
          // With a count of 0 and ETO_OPAQUE the call draws the rectangle and no characters.
          ExtTextOutA(hdc, pos, y, ETO_OPAQUE, &gap, "", 0, nullptr);
        }
        pos = next;
      }
      start = i + 1;
    }
  }
  // The width goes in the low word and the height in the high word, each cut to 16 bits. The width
  // is measured from x, so the starting position does not change it.
  return MAKELONG(static_cast<WORD>(pos - x), static_cast<WORD>(DeviceToLogicalY(dc, f->tm.tmHeight)));
}
}  // namespace

LONG TabbedTextOut(HDC hdc, int x, int y, LPCSTR text, int count, int nTabs, const INT* tabs, int origin) {
  return TabbedCore(hdc, x, y, text, count, nTabs, tabs, origin, true);
}
DWORD GetTabbedTextExtent(HDC hdc, LPCSTR text, int count, int nTabs, const INT* tabs) {
  // Measuring runs the same loop from x = 0 and origin 0 with drawing off, so the extent and the
  // drawn text follow the same tab rules.
  return static_cast<DWORD>(TabbedCore(hdc, 0, 0, text, count, nTabs, tabs, 0, false));
}
