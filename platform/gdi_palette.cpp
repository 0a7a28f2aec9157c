// Palettes (tables only: the display is true-colour), DIB colour tables and DIB
// pattern brushes.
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
  // Zero entries, or more than 1024, are refused before anything is allocated. The entries are
  // copied into the object, so the caller may free its LOGPALETTE as soon as this returns, as
  // CreateHalftonePalette does.
  if (!lp || lp->palNumEntries == 0 || lp->palNumEntries > 1024) return nullptr;
  auto p = std::make_unique<PaletteObj>();
  p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return static_cast<HPALETTE>(AddObject(std::move(p)));
}

HPALETTE CreateHalftonePalette(HDC) {
  // A 6x6x6 colour cube plus the static colours.
  std::vector<char> mem(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
  // The buffer has room for 256 entries after the header: the cube takes 6 * 6 * 6 = 216, and the
  // stock palette's entries must fit in what is left.
  auto* lp = reinterpret_cast<LOGPALETTE*>(mem.data());
  lp->palVersion = 0x300;
  PALETTEENTRY* e = lp->palPalEntry;
  int n = 0;
  // Steps of 51 spread 0..5 over 0..255. Blue runs fastest, so a cube colour sits at r * 36 + g *
  // 6 + b: (5, 0, 2) is entry 182, with the colour 255, 0, 102.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        e[n++] = PALETTEENTRY{static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(b * 51), 0};
  auto* def = static_cast<PaletteObj*>(Lookup(GetStockObject(DEFAULT_PALETTE)));
  for (const PALETTEENTRY& pe : def->entries) e[n++] = pe;
  lp->palNumEntries = static_cast<WORD>(n);
  return CreatePalette(lp);
}

HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL) {
  DCObj* dc = DCOf(hdc);
  // A handle of another kind is refused here, before the DC's state changes.
  if (!dc || !Lookup(pal) || Lookup(pal)->kind != Kind::Palette) return nullptr;
  HPALETTE old = dc->st.palette;
  dc->st.palette = pal;
  // The new palette gains its reference before the old one loses its own, so selecting the palette
  // that is already selected never lowers its count in between.
  AddRef(pal);
  Release(old);
  return old;
}

// No entries are ever remapped, so a valid DC gets a count of 0 and only a bad one gets the error
// value.
UINT RealizePalette(HDC hdc) { return DCOf(hdc) ? 0 : GDI_ERROR; }

UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* out) {
  auto* p = static_cast<PaletteObj*>(Lookup(pal));
  if (!p || p->kind != Kind::Palette) return 0;
  UINT n = static_cast<UINT>(p->entries.size());
  // Without a buffer the call is a size query, and start and count are ignored.
  if (!out) return n;
  if (start >= n) return 0;
  // The check above keeps n - start from wrapping round. With 256 entries, start 250 and count 10,
  // this copies 6.
  UINT k = std::min(count, n - start);
  std::copy_n(p->entries.begin() + start, k, out);
  return k;
}

UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* in) {
  auto* p = static_cast<PaletteObj*>(Lookup(pal));
  // Stock palettes are read-only here, since their handles are shared.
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

UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF c) {
  auto* p = static_cast<PaletteObj*>(Lookup(pal));
  if (!p || p->kind != Kind::Palette || p->entries.empty()) return CLR_INVALID;
  UINT best = 0;
  // The largest possible distance is 3 * 255 * 255 = 195075, so the first entry always replaces
  // this start value and the sum cannot overflow.
  int bestD = INT32_MAX;
  for (UINT i = 0; i < p->entries.size(); ++i) {
    const PALETTEENTRY& e = p->entries[i];
    int dr = e.peRed - GetRValue(c), dg = e.peGreen - GetGValue(c), db = e.peBlue - GetBValue(c);
    int d = dr * dr + dg * dg + db * db;
    // The strict comparison gives a tie to the lowest index.
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

// Nothing is reset, as no realization is kept; the result only tells whether the handle is known.
BOOL UnrealizeObject(HGDIOBJ obj) { return Lookup(obj) ? TRUE : FALSE; }

// ---- DIB colour tables and pattern brushes ---------------------------------------

UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors) {
  DCObj* dc = DCOf(hdc);
  BitmapObj* bm = dc ? GetBitmap(dc->st.bitmap) : nullptr;
  // Only a DIB selected into the DC and holding a colour table qualifies; for other bitmaps the
  // count is 0.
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
  // The table never grows: entries that would land past its end are dropped, and the count
  // returned says how many were taken.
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
  // A biClrUsed of zero stands for the full table: at 4 bits per pixel that is 16 entries of 4
  // bytes, so the pixels start 64 bytes after the header.
  size_t table = f.bpp <= 8 ? (bmi->bmiHeader.biClrUsed ? bmi->bmiHeader.biClrUsed : (1u << f.bpp)) * sizeof(RGBQUAD)
                            : (bmi->bmiHeader.biCompression == BI_BITFIELDS ? 3 * sizeof(DWORD) : 0);
  const uint8_t* bits = static_cast<const uint8_t*>(packed) + bmi->bmiHeader.biSize + table;
  Surface s;
  if (!DecodeDib(bmi, bits, usage, s, nullptr)) return nullptr;
  HBITMAP tmp = NewBitmap(s.Width(), s.Height(), 32);
  Surface* ts = klv::platform::SurfaceOfBitmap(tmp);
  // The top byte is cleared on the way, so 0xFF102030 becomes 0x00102030.
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) ts->At(x, y) = s.At(x, y) & 0xFFFFFF;
  HBRUSH b = CreatePatternBrush(tmp);
  // The bitmap only carries the pixels to the brush. It goes whether or not a brush was made,
  // leaving the caller one handle to delete.
  DeleteObject(tmp);
  return b;
}
