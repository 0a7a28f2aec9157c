// Bitmaps, DIB sections and conversions between DIB formats and surfaces.
#include <algorithm>
#include <cstring>

#include "platform/gdi_bitmap.h"

namespace klv::platform::gdi {

namespace {
// Larger bitmaps are refused (256 MB of pixels).
constexpr int64_t kMaxPixels = int64_t{1} << 26;

// Drops rgbReserved, so a palette entry comes out as 0x00RRGGBB with a zero top byte.
uint32_t QuadToPixel(const RGBQUAD& q) { return (uint32_t{q.rgbRed} << 16) | (uint32_t{q.rgbGreen} << 8) | q.rgbBlue; }
RGBQUAD PixelToQuad(uint32_t p) {
  return RGBQUAD{static_cast<BYTE>(p & 0xFF), static_cast<BYTE>((p >> 8) & 0xFF), static_cast<BYTE>((p >> 16) & 0xFF),
                 0};
}
// The test on m itself ends the loop for a zero mask, which gives 0; without it the shift would go
// on forever.
int CountTrailingZeros(uint32_t m) {
  int n = 0;
  while (m && !(m & 1)) {
    m >>= 1;
    ++n;
  }
  return n;
}
int BitCount(uint32_t m) {
  int n = 0;
  while (m) {
    n += m & 1;
    m >>= 1;
  }
  return n;
}
// Takes one colour channel out of a pixel as 0..255. Fields under 8 bits are scaled with rounding
// so that full scale maps to 255: with mask 0x7C00 a field of 16 gives (16 * 255 + 15) / 31 = 132.
// Wider fields lose their low bits, and a zero mask reads as 0.
uint32_t Extract(uint32_t v, uint32_t mask) {
  if (!mask) return 0;
  int sh = CountTrailingZeros(mask), bits = BitCount(mask);
  uint32_t c = (v & mask) >> sh;
  if (bits >= 8) return c >> (bits - 8);
  // scale up to 8 bits
  return (c * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1);
}
// Counterpart of Extract for a channel of 0..255. It cuts low bits off instead of rounding: 132 >>
// 3 = 16, so a 5-bit field survives a trip through Extract and back unchanged.
uint32_t Insert(uint32_t c8, uint32_t mask) {
  if (!mask) return 0;
  int sh = CountTrailingZeros(mask), bits = BitCount(mask);
  uint32_t c = bits >= 8 ? (c8 << (bits - 8)) : (c8 >> (8 - bits));
  return (c << sh) & mask;
}

// Standard tables used when a colour bitmap is read back at 4 or 8 bits per pixel.
std::vector<uint32_t> DefaultPalette(int bpp) {
  std::vector<uint32_t> p;
  if (bpp == 1) return {0x000000, 0xFFFFFF};
  if (bpp == 4) {
    return {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
            0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  }
  // 8 bpp: the 16 colours above, a 6x6x6 cube, then greys.
  p = DefaultPalette(4);
  // Blue varies fastest, so a cube colour sits at index 16 + 36 * r + 6 * g + b; pure red (5, 0,
  // 0) is entry 196. Steps of 51 take each channel from 0 to 255.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p.push_back((uint32_t(r * 51) << 16) | (uint32_t(g * 51) << 8) | uint32_t(b * 51));
  // 16 + 216 = 232 entries exist by now. The remaining 24 greys run from 8 at index 232 to 238 at
  // index 255.
  while (p.size() < 256) {
    uint32_t v = static_cast<uint32_t>((p.size() - 232) * 10 + 8) & 0xFF;
    p.push_back((v << 16) | (v << 8) | v);
  }
  return p;
}
}  // namespace

// Checks the header and derives the layout that Read and Write rely on. Fields are filled in as
// the checks proceed, so after a false return the object is half set and must not be used. A
// negative height means top-down rows; height itself is kept positive.
bool DibFormat::Parse(const BITMAPINFO* bmi, UINT usage) {
  if (!bmi) return false;
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0) return false;
  if (h.biPlanes != 1 && h.biPlanes != 0) return false;
  bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  width = h.biWidth;
  topDown = h.biHeight < 0;
  height = topDown ? -h.biHeight : h.biHeight;
  // Multiplied in 64 bits so that a huge width and height cannot wrap round to a small product and
  // pass the limit.
  if (int64_t{width} * height > kMaxPixels) return false;
  // Rows are padded to 4 bytes: 3 pixels at 24 bpp are 72 bits, and (72 + 31) / 32 * 4 = 12 bytes.
  stride = static_cast<size_t>(((int64_t{width} * bpp + 31) / 32) * 4);
  compression = h.biCompression;
  const auto* table = reinterpret_cast<const uint8_t*>(bmi) + h.biSize;
  if (compression == BI_BITFIELDS) {
    if (bpp != 16 && bpp != 32) return false;
    std::memcpy(masks, table, sizeof(masks));
    // One or two empty masks are accepted, and Extract reads such a channel as 0. Three empty
    // masks would make the whole image black and are refused.
    if (!masks[0] && !masks[1] && !masks[2]) return false;
  } else if (compression == BI_RGB) {
    if (bpp == 16) {
      masks[0] = 0x7C00;
      masks[1] = 0x03E0;
      masks[2] = 0x001F;
    } else {
      masks[0] = 0xFF0000;
      masks[1] = 0x00FF00;
      masks[2] = 0x0000FF;
    }
  } else {
    return false;  // compressed DIBs are not drawn
  }
  palette.clear();
  if (bpp <= 8) {
    // A biClrUsed of 0 stands for a full table. A count above the depth's maximum is cut, so 300
    // at 8 bpp reads 256 entries.
    size_t n = h.biClrUsed ? std::min<size_t>(h.biClrUsed, size_t{1} << bpp) : size_t{1} << bpp;
    // The table holds palette indexes here, not RGBQUADs, so it is not read and the standard
    // colours are used in its place.
    if (usage == DIB_PAL_COLORS) {
      palette = DefaultPalette(bpp);
      palette.resize(n);
    } else {
      const auto* q = reinterpret_cast<const RGBQUAD*>(table);
      for (size_t i = 0; i < n; ++i) palette.push_back(QuadToPixel(q[i]));
    }
    // Read indexes the palette with raw pixel bits and no range check, so the table must have its
    // full size. With 5 colours at 4 bpp, index 12 gives black.
    palette.resize(size_t{1} << bpp, 0);
  }
  return true;
}

// Returns 0x00RRGGBB, except that 32 bpp BI_RGB keeps its top byte, which callers mask off when
// they want plain colour. The caller keeps x inside the row.
uint32_t DibFormat::Read(const uint8_t* row, int x) const {
  switch (bpp) {
    // The leftmost pixel is the highest bit: x = 10 is byte 1, shifted right by 5. At 4 bpp the
    // even pixel is likewise the high nibble.
    case 1: return palette[(row[x >> 3] >> (7 - (x & 7))) & 1];
    case 4: return palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
    case 8: return palette[row[x]];
    case 16: {
      uint32_t v = uint32_t{row[2 * x]} | (uint32_t{row[2 * x + 1]} << 8);
      return (Extract(v, masks[0]) << 16) | (Extract(v, masks[1]) << 8) | Extract(v, masks[2]);
    }
    case 24: return (uint32_t{row[3 * x + 2]} << 16) | (uint32_t{row[3 * x + 1]} << 8) | row[3 * x];
    default: {
      uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      if (compression == BI_BITFIELDS)
        return (Extract(v, masks[0]) << 16) | (Extract(v, masks[1]) << 8) | Extract(v, masks[2]);
      return v;  // keeps the alpha byte for AlphaBlend
    }
  }
}

// Linear search by squared RGB distance; on a tie the lower index wins. The last answer is
// remembered, which spares the search in runs of one colour. That memory is keyed by the pixel
// alone, so the palette must not change once a search has been made. It also makes this const
// method modify the object.
int DibFormat::Nearest(uint32_t px) const {
  px &= 0xFFFFFF;
  // lastPx starts as 0, which is also black; the test of lastIdx keeps a fresh object from taking
  // black as already looked up.
  if (px == lastPx && lastIdx >= 0) return lastIdx;
  int best = 0;
  int64_t bestD = INT64_MAX;
  for (size_t i = 0; i < palette.size(); ++i) {
    uint32_t c = palette[i];
    int dr = int((c >> 16) & 0xFF) - int((px >> 16) & 0xFF);
    int dg = int((c >> 8) & 0xFF) - int((px >> 8) & 0xFF);
    int db = int(c & 0xFF) - int(px & 0xFF);
    int64_t d = int64_t{dr} * dr + int64_t{dg} * dg + int64_t{db} * db;
    if (d < bestD) {
      bestD = d;
      best = static_cast<int>(i);
      if (d == 0) break;
    }
  }
  lastPx = px;
  lastIdx = best;
  return best;
}

// Inverse of Read. At 1 and 4 bpp the byte is merged so the neighbouring pixels survive, and at 8
// bpp and below the colour becomes the nearest palette index. 32 bpp BI_RGB stores px with its top
// byte as given.
void DibFormat::Write(uint8_t* row, int x, uint32_t px) const {
  switch (bpp) {
    case 1: {
      uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      if (Nearest(px))
        row[x >> 3] |= bit;
      else
        row[x >> 3] &= static_cast<uint8_t>(~bit);
      break;
    }
    case 4: {
      uint8_t v = static_cast<uint8_t>(Nearest(px));
      uint8_t& b = row[x >> 1];
      b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | v) : static_cast<uint8_t>((b & 0x0F) | (v << 4));
      break;
    }
    case 8: row[x] = static_cast<uint8_t>(Nearest(px)); break;
    case 16: {
      uint32_t v =
          Insert((px >> 16) & 0xFF, masks[0]) | Insert((px >> 8) & 0xFF, masks[1]) | Insert(px & 0xFF, masks[2]);
      row[2 * x] = static_cast<uint8_t>(v);
      row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
      break;
    }
    case 24:
      row[3 * x] = static_cast<uint8_t>(px);
      row[3 * x + 1] = static_cast<uint8_t>(px >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(px >> 16);
      break;
    default: {
      uint32_t v = px;
      if (compression == BI_BITFIELDS)
        v = Insert((px >> 16) & 0xFF, masks[0]) | Insert((px >> 8) & 0xFF, masks[1]) | Insert(px & 0xFF, masks[2]);
      std::memcpy(row + 4 * x, &v, 4);
      break;
    }
  }
}

// Refreshes the drawing surface from the section's raw bits, which the application can write
// through its own pointer. Callers run this before they read or partly change the surface, and
// SurfaceToBits after a change.
void BitmapObj::BitsToSurface() {
  if (!NeedsSync()) return;
  DibFormat f;
  f.FromBitmap(*this);
  int w = surf.Width(), h = surf.Height();
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = dibBits.data() + f.stride * static_cast<size_t>(f.topDown ? y : h - 1 - y);
    uint32_t* out = surf.Row(y);
    for (int x = 0; x < w; ++x) out[x] = f.Read(row, x) & 0xFFFFFF;
  }
}

// Writes the whole surface back, not just changed rows, so a surface that was not refreshed first
// would undo direct writes to the bits. Colours are reduced to what the format can hold, and the
// next BitsToSurface brings back the reduced values.
void BitmapObj::SurfaceToBits() {
  if (!NeedsSync()) return;
  DibFormat f;
  f.FromBitmap(*this);
  int w = surf.Width(), h = surf.Height();
  for (int y = 0; y < h; ++y) {
    uint8_t* row = dibBits.data() + f.stride * static_cast<size_t>(f.topDown ? y : h - 1 - y);
    const uint32_t* in = surf.Row(y);
    for (int x = 0; x < w; ++x) f.Write(row, x, in[x]);
  }
}

// Rebuilds the layout from a stored bitmap without repeating the checks, since CreateDIBSection
// had its header parsed. The stride formula must stay the same as in Parse, because dibBits was
// allocated with that one.
void DibFormat::FromBitmap(const BitmapObj& bm) {
  width = bm.surf.Width();
  height = bm.surf.Height();
  bpp = bm.bpp;
  topDown = bm.bih.biHeight < 0;
  stride = static_cast<size_t>(((int64_t{width} * bpp + 31) / 32) * 4);
  compression = bm.bih.biCompression;
  palette.clear();
  for (const RGBQUAD& q : bm.colors) palette.push_back(QuadToPixel(q));
  if (bpp <= 8) palette.resize(size_t{1} << bpp, 0);
  if (bpp == 16 && compression != BI_BITFIELDS) {
    masks[0] = 0x7C00;
    masks[1] = 0x03E0;
    masks[2] = 0x001F;
  } else if (compression == BI_BITFIELDS) {
    std::memcpy(masks, bm.masks, sizeof(masks));
  }
}

// The surface is resized once the header has passed, so a refused DIB leaves it as it was. Top
// bytes of 32 bpp BI_RGB pixels are kept. The buffer must hold stride * height bytes.
bool DecodeDib(const BITMAPINFO* bmi, const void* bits, UINT usage, Surface& out, bool* mono) {
  DibFormat f;
  if (!bits || !f.Parse(bmi, usage)) return false;
  out.Resize(f.width, f.height);
  const auto* data = static_cast<const uint8_t*>(bits);
  for (int y = 0; y < f.height; ++y) {
    const uint8_t* row = data + f.stride * static_cast<size_t>(f.topDown ? y : f.height - 1 - y);
    uint32_t* o = out.Row(y);
    for (int x = 0; x < f.width; ++x) o[x] = f.Read(row, x);
  }
  if (mono) *mono = false;
  return true;
}

// The surface has 32-bit pixels whatever bpp says; a bpp of 1 marks the bitmap as monochrome for
// the code that draws on it. Ownership of the object passes to AddObject.
HBITMAP NewBitmap(int w, int h, int bpp) {
  auto b = std::make_unique<BitmapObj>();
  b->surf = Surface(w, h);
  b->bpp = bpp;
  return static_cast<HBITMAP>(AddObject(std::move(b)));
}

}  // namespace klv::platform::gdi

using namespace klv::platform::gdi;
using klv::platform::Surface;

// An empty size gives a 1 x 1 monochrome bitmap, not a failure. Storage is either monochrome or
// 32-bit, while planes * bitsPerPixel decides how raw bits are laid out. Initial bits of other
// depths, such as 4 or 8, are ignored.
HBITMAP CreateBitmap(int w, int h, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (w < 0 || h < 0 || int64_t{w} * h > kMaxPixels || planes > 32 || bitsPerPixel > 32) return nullptr;
  if (w == 0 || h == 0) return NewBitmap(1, 1, 1);
  UINT depth = planes * bitsPerPixel;
  bool mono = depth == 1;
  HBITMAP hb = NewBitmap(w, h, mono ? 1 : 32);
  // The layout of the initial bits (and of later Get/SetBitmapBits) follows the depth asked for.
  if (BitmapObj* b = GetBitmap(hb)) b->bih.biBitCount = static_cast<WORD>(mono ? 1 : (depth ? depth : 32));
  // The size is passed as the largest DWORD because the caller gives none; SetBitmapBits cuts it
  // to the bytes the bitmap needs.
  if (bits && (mono || depth == 32 || depth == 24 || depth == 16)) SetBitmapBits(hb, 0xFFFFFFFFu, bits);
  return hb;
}

// bmWidthBytes is not consulted: the rows at bmBits must be padded to a WORD, as SetBitmapBits
// expects.
HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
  if (!bm) return nullptr;
  return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int w, int h) {
  DCObj* dc = DCOf(hdc);
  if (!dc || w < 0 || h < 0 || int64_t{w} * h > kMaxPixels) return nullptr;
  if (w == 0 || h == 0) return NewBitmap(1, 1, 1);
  return NewBitmap(w, h, TargetIsMono(dc) ? 1 : 32);
}

// A 32 bpp BI_RGB section draws straight into the memory the application sees. Other formats get a
// separate 32-bit surface that BitsToSurface and SurfaceToBits keep in step with the bits. On
// failure *bits is left null.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE, DWORD) {
  if (bits) *bits = nullptr;
  DibFormat f;
  if (!f.Parse(bmi, usage)) return nullptr;
  auto b = std::make_unique<BitmapObj>();
  b->dib = true;
  b->bpp = f.bpp;
  b->bih = bmi->bmiHeader;
  // Just the plain header was copied, so a larger biSize from the caller would no longer be true.
  b->bih.biSize = sizeof(BITMAPINFOHEADER);
  b->bih.biSizeImage = static_cast<DWORD>(f.stride * static_cast<size_t>(f.height));
  std::memcpy(b->masks, f.masks, sizeof(f.masks));
  for (uint32_t p : f.palette)
    b->colors.push_back(RGBQUAD{static_cast<BYTE>(p), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p >> 16), 0});
  // Zero, as a new section's bits are, without writing the zeros: a big picture's pages
  // are only touched when its pixels are written.
  b->dibBits = klv::platform::ZeroedBuffer(f.stride * static_cast<size_t>(f.height));
  if (b->dibBits.data() == nullptr) return nullptr;
  // Sharing works because 32 bpp rows have no padding, so the step between rows is the width in
  // pixels. A bottom-up section starts at its last stored row and steps back: with width 10 and
  // height 4, the top row is at base + 30.
  if (f.bpp == 32 && f.compression == BI_RGB) {
    auto* base = reinterpret_cast<uint32_t*>(b->dibBits.data());
    if (f.topDown)
      b->surf = Surface(base, f.width, f.height, f.width);
    else
      b->surf = Surface(base + static_cast<size_t>(f.height - 1) * f.width, f.width, f.height, -f.width);
    b->bih.biCompression = BI_RGB;
  } else {
    b->surf = Surface(f.width, f.height);
    // Zeroed bits mean palette index 0, which need not be black, so the surface is filled from
    // them.
    b->BitsToSurface();
  }
  // Taken before the move, after which b is empty.
  void* data = b->dibBits.data();
  HBITMAP h = static_cast<HBITMAP>(AddObject(std::move(b)));
  if (bits) *bits = data;
  return h;
}

// bih describes the bitmap to create and bmi the layout of the bits, which are used just when
// CBM_INIT is set.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* bih, DWORD init, const void* bits, const BITMAPINFO* bmi,
                       UINT usage) {
  if (!bih) return nullptr;
  LONG w = bih->biWidth, h = bih->biHeight < 0 ? -bih->biHeight : bih->biHeight;
  HBITMAP hb = bih->biBitCount == 1 ? CreateBitmap(w, h, 1, 1, nullptr) : CreateCompatibleBitmap(hdc, w, h);
  if (!hb) return nullptr;
  if ((init & CBM_INIT) && bits && bmi) SetDIBits(hdc, hb, 0, static_cast<UINT>(h), bits, bmi, usage);
  return hb;
}

// Works in three ways. Null bits with a biBitCount of 0 fills in the header; null bits with a
// depth fills in the colour table and image size; otherwise scans are converted and their number
// is returned.
int GetDIBits(HDC, HBITMAP hbm, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO bmi, UINT usage) {
  BitmapObj* bm = GetBitmap(hbm);
  if (!bm || !bmi) return 0;
  if (bm->NeedsSync()) bm->BitsToSurface();
  BITMAPINFOHEADER& h = bmi->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  int W = bm->surf.Width(), H = bm->surf.Height();
  if (!bits && h.biBitCount == 0) {
    h.biWidth = W;
    h.biHeight = H;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bm->bpp);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(((int64_t{W} * bm->bpp + 31) / 32) * 4 * H);
    h.biClrUsed = 0;
    return H ? H : 1;
  }
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
  // The colour table: the bitmap's own when it has one of that size, a standard one otherwise.
  std::vector<uint32_t> pal;
  if (bpp <= 8) {
    if (bm->dib && bm->bpp == bpp && !bm->colors.empty()) {
      for (const RGBQUAD& q : bm->colors) pal.push_back(QuadToPixel(q));
    } else {
      pal = DefaultPalette(bpp);
    }
    pal.resize(size_t{1} << bpp, 0);
    // The caller must leave room after the header for the full table, 256 entries at 8 bpp,
    // whatever biClrUsed says.
    if (usage == DIB_RGB_COLORS) {
      auto* q = reinterpret_cast<RGBQUAD*>(reinterpret_cast<uint8_t*>(bmi) + h.biSize);
      for (size_t i = 0; i < pal.size(); ++i) q[i] = PixelToQuad(pal[i]);
    }
  }
  if (h.biWidth == 0) h.biWidth = W;
  if (h.biHeight == 0) h.biHeight = H;
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return 0;
  DibFormat f;
  if (!f.Parse(bmi, usage)) return 0;
  // Parse may have shortened the table by biClrUsed or taken the standard one. Pixels have to be
  // matched against the colours chosen above, and no lookup has been made yet that would go stale.
  f.palette = pal;
  h.biSizeImage = static_cast<DWORD>(f.stride * static_cast<size_t>(f.height));
  if (!bits) return H;
  if (start >= static_cast<UINT>(H)) return 0;
  UINT n = std::min<UINT>(lines, static_cast<UINT>(H) - start);
  auto* out = static_cast<uint8_t*>(bits);
  int cw = std::min(W, f.width);
  for (UINT i = 0; i < n; ++i) {
    UINT scan = start + i;  // counted from the bottom for bottom-up DIBs
    int sy = f.topDown ? static_cast<int>(scan) : H - 1 - static_cast<int>(scan);
    uint8_t* row = out + f.stride * i;
    // Clears the padding and the columns beyond the bitmap's width when the DIB is wider.
    std::memset(row, 0, f.stride);
    const uint32_t* in = bm->surf.Row(sy);
    for (int x = 0; x < cw; ++x) {
      uint32_t px = in[x];
      if (bpp != 32 || !bm->dib) px &= 0xFFFFFF;
      f.Write(row, x, px);
    }
  }
  return static_cast<int>(n);
}

// Scans are numbered by the DIB's own height, not the bitmap's. For a bottom-up DIB of 10 rows and
// a bitmap of 8, scan 0 is row 9 and is skipped, yet it counts in the result.
int SetDIBits(HDC, HBITMAP hbm, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage) {
  BitmapObj* bm = GetBitmap(hbm);
  DibFormat f;
  if (!bm || !bits || !f.Parse(bmi, usage)) return 0;
  if (bm->NeedsSync()) bm->BitsToSurface();
  int W = bm->surf.Width(), H = bm->surf.Height();
  int total = f.height;
  if (start >= static_cast<UINT>(total)) return 0;
  UINT n = std::min<UINT>(lines, static_cast<UINT>(total) - start);
  const auto* in = static_cast<const uint8_t*>(bits);
  int cw = std::min(W, f.width);
  for (UINT i = 0; i < n; ++i) {
    UINT scan = start + i;
    int dy = f.topDown ? static_cast<int>(scan) : total - 1 - static_cast<int>(scan);
    if (dy < 0 || dy >= H) continue;
    const uint8_t* row = in + f.stride * i;
    uint32_t* o = bm->surf.Row(dy);
    for (int x = 0; x < cw; ++x) {
      uint32_t px = f.Read(row, x) & 0xFFFFFF;
      // A plain monochrome bitmap must stay two-valued. A 1 bpp section keeps the colour here, and
      // SurfaceToBits picks the palette entry.
      o[x] = bm->bpp == 1 && !bm->dib ? MonoQuantize(px) : px;
    }
  }
  if (bm->NeedsSync()) bm->SurfaceToBits();
  return static_cast<int>(n);
}

namespace {
// The depth of a device-dependent bitmap's raw bits (Get/SetBitmapBits): rows are
// padded to a WORD.
int RawDepth(const BitmapObj& bm) {
  if (bm.bpp == 1) return 1;
  int d = bm.bih.biBitCount;
  return (d == 16 || d == 24) ? d : 32;
}
}  // namespace

LONG GetBitmapBits(HBITMAP hbm, LONG size, LPVOID bits) {
  BitmapObj* bm = GetBitmap(hbm);
  if (!bm || size < 0) return 0;
  if (bm->NeedsSync()) bm->BitsToSurface();
  int W = bm->surf.Width(), H = bm->surf.Height();
  int depth = RawDepth(*bm);
  // WORD padding, unlike the 4 bytes of a DIB: 3 pixels at 24 bpp take 10 bytes here and 12 there.
  size_t stride = static_cast<size_t>(((int64_t{W} * depth + 15) / 16) * 2);
  size_t need = stride * static_cast<size_t>(H);
  if (!bits) return static_cast<LONG>(need);
  // The image is built in full first, so a small size can cut it at any byte, even within a row.
  std::vector<uint8_t> all(need, 0);
  for (int y = 0; y < H; ++y) {
    uint8_t* row = all.data() + static_cast<size_t>(y) * stride;
    const uint32_t* in = bm->surf.Row(y);
    for (int x = 0; x < W; ++x) {
      uint32_t px = in[x] & 0xFFFFFF;
      switch (depth) {
        case 1:
          if (px) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
          break;
        case 16: {
          uint32_t v = Insert((px >> 16) & 0xFF, 0x7C00) | Insert((px >> 8) & 0xFF, 0x03E0) | Insert(px & 0xFF, 0x1F);
          row[2 * x] = static_cast<uint8_t>(v);
          row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
          break;
        }
        case 24:
          row[3 * x] = static_cast<uint8_t>(px);
          row[3 * x + 1] = static_cast<uint8_t>(px >> 8);
          row[3 * x + 2] = static_cast<uint8_t>(px >> 16);
          break;
        default: std::memcpy(row + 4 * x, &px, 4);
      }
    }
  }
  size_t n = std::min(static_cast<size_t>(size), need);
  std::memcpy(bits, all.data(), n);
  return static_cast<LONG>(n);
}

LONG SetBitmapBits(HBITMAP hbm, DWORD size, const void* bits) {
  BitmapObj* bm = GetBitmap(hbm);
  if (!bm || !bits) return 0;
  int W = bm->surf.Width(), H = bm->surf.Height();
  int depth = RawDepth(*bm);
  size_t stride = static_cast<size_t>(((int64_t{W} * depth + 15) / 16) * 2);
  size_t total = std::min<size_t>(size, stride * static_cast<size_t>(H));
  const auto* in = static_cast<const uint8_t*>(bits);
  for (int y = 0; y < H; ++y) {
    // A row that size covers partly is left alone. With a stride of 10 and a size of 25, two rows
    // change, though 25 is returned.
    if (static_cast<size_t>(y + 1) * stride > total) break;
    const uint8_t* row = in + static_cast<size_t>(y) * stride;
    uint32_t* o = bm->surf.Row(y);
    for (int x = 0; x < W; ++x) {
      switch (depth) {
        case 1: o[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 0xFFFFFF : 0; break;
        case 16: {
          uint32_t v = uint32_t{row[2 * x]} | (uint32_t{row[2 * x + 1]} << 8);
          o[x] = (Extract(v, 0x7C00) << 16) | (Extract(v, 0x03E0) << 8) | Extract(v, 0x1F);
          break;
        }
        case 24: o[x] = (uint32_t{row[3 * x + 2]} << 16) | (uint32_t{row[3 * x + 1]} << 8) | row[3 * x]; break;
        default: {
          uint32_t v;
          std::memcpy(&v, row + 4 * x, 4);
          o[x] = v & 0xFFFFFF;
        }
      }
    }
  }
  if (bm->NeedsSync()) bm->SurfaceToBits();
  return static_cast<LONG>(total);
}

BOOL GetBitmapDimensionEx(HBITMAP hbm, LPSIZE size) {
  BitmapObj* bm = GetBitmap(hbm);
  if (!bm || !size) return FALSE;
  *size = bm->dimension;
  return TRUE;
}

// Nothing to do: the bitmap calls above have written their pixels by the time they return.
BOOL GdiFlush() { return TRUE; }
