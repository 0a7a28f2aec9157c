// TGraphic, TBitmap with its BMP reader and writer, TIcon and TPicture.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>

#include "classlib/Graphics.h"
#include "classlib/Jpeg.h"
#include "classlib/PngImage.h"
#include "classlib/Resources.h"
#include "classlib/SafeSave.h"
#include "classlib/Streams.h"
#include "classlib/SysUtils.h"
#include "platform/LargeBuffer.h"

// Turns BMP and ICO data into top-down 0x00RRGGBB pixels, keeps them beside a GDI handle, draws
// them and writes them out again. Both loaders go through DecodeDib, which checks sizes against
// the data before it writes pixels. A new bitmap image is built in a TBitmapImageWriter and
// swapped in by Commit, so a load that throws leaves the old picture in place. Icons keep colour
// and mask arrays, and Rebuild makes the handle from them. Changed passes each change to OnChange,
// and TPicture forwards that event for the one graphic it owns, whose class it finds by file
// extension.
KLV_CLASS_IMPL(TGraphic)
KLV_CLASS_IMPL(TBitmap)
KLV_CLASS_IMPL(TIcon)
KLV_CLASS_IMPL(TPicture)

using klv::classlib::PixelToRGB;
using klv::classlib::RGBToPixel;

namespace {

// The longest side accepted by both DecodeDib and TBitmapImageWriter::Start. With both sides held
// to this, later products in 64 bits cannot overflow.
constexpr int32_t kMaxSide = 32767;
// 67,108,864 pixels, which is 256 MiB at four bytes each. A width of 32767 therefore allows 2048
// rows but not 2049.
constexpr int64_t kMaxPixels = int64_t{1} << 26;

[[noreturn]] void InvalidBitmap() { throw EInvalidGraphic(SInvalidBitmap); }
[[noreturn]] void InvalidIcon() { throw EInvalidGraphic(SInvalidIcon); }

// Joins single bytes, so P may be unaligned. The caller must already have checked that the bytes
// exist.
uint16_t Get16(const uint8_t* P) { return static_cast<uint16_t>(P[0] | (P[1] << 8)); }
uint32_t Get32(const uint8_t* P) {
  // Each byte is widened to unsigned before the shift; as an int, a top byte of 0x80 or more
  // shifted by 24 would reach the sign bit.
  return static_cast<uint32_t>(P[0]) | (static_cast<uint32_t>(P[1]) << 8) | (static_cast<uint32_t>(P[2]) << 16) |
         (static_cast<uint32_t>(P[3]) << 24);
}
// Only the low 16 bits of V are written, low byte first; anything above them is dropped.
void Put16(std::string& S, uint32_t V) {
  S.push_back(static_cast<char>(V & 0xFF));
  S.push_back(static_cast<char>((V >> 8) & 0xFF));
}
void Put32(std::string& S, uint32_t V) {
  // Low half first, so 0x01020304 is stored as 04 03 02 01.
  Put16(S, V & 0xFFFF);
  Put16(S, V >> 16);
}

// Everything from the stream's position to its end.
std::string ReadRest(TStream* Stream) {
  std::string Data;
  const int64_t Left = Stream->GetSize() - Stream->GetPosition();
  if (Left > 0) {
    // Read takes its count as an int32_t, so anything over 2 GiB less one byte is refused before
    // the cast could wrap.
    if (Left > (int64_t{1} << 31) - 1) throw EInvalidGraphic(SInvalidImageSize);
    Data.resize(static_cast<size_t>(Left));
    const int32_t Got = Stream->Read(Data.data(), static_cast<int32_t>(Left));
    // Trims to what really arrived. A short or failed read thus gives a shorter string, which the
    // caller's size checks then judge.
    Data.resize(static_cast<size_t>(std::max(Got, 0)));
  }
  return Data;
}

// The 256 colours an 8-bit bitmap is reduced to: the 16 standard colours, a 6x6x6
// cube and 24 greys.
const std::vector<uint32_t>& Palette256() {
  // Built once, on first use, and shared afterwards. The order matters: indexes go into saved
  // files and NearestIndex settles ties by the lowest one. Black is at index 0 and again at 16,
  // the cube's first entry, and 0 is the one used.
  static const std::vector<uint32_t> P = [] {
    std::vector<uint32_t> V;
    const RGBQUAD* S = klv::classlib::StandardPalette16();
    for (int i = 0; i < 16; ++i)
      V.push_back((uint32_t(S[i].rgbRed) << 16) | (uint32_t(S[i].rgbGreen) << 8) | S[i].rgbBlue);
    // Six levels 51 apart run from 0 to 255, giving 216 entries. With the 16 before and the 24
    // greys after, the table has exactly 256.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) V.push_back(uint32_t(r * 51) << 16 | uint32_t(g * 51) << 8 | uint32_t(b * 51));
    // Greys from 8 to 238 in steps of 10; black and white are already in the table.
    for (int i = 0; i < 24; ++i) {
      const uint32_t G = static_cast<uint32_t>(8 + i * 10);
      V.push_back(G << 16 | G << 8 | G);
    }
    return V;
  }();
  return P;
}

// The 16 standard colours as pixels, in the order of StandardPalette16, so an index found here is
// also the index in a saved 4-bit file's colour table.
std::vector<uint32_t> Palette16() {
  std::vector<uint32_t> V;
  const RGBQUAD* S = klv::classlib::StandardPalette16();
  for (int i = 0; i < 16; ++i)
    V.push_back((uint32_t(S[i].rgbRed) << 16) | (uint32_t(S[i].rgbGreen) << 8) | S[i].rgbBlue);
  return V;
}

// Compares squared distances in red, green and blue and keeps the first smallest, so duplicates
// resolve to the lower index. The largest distance, 3 * 255 * 255 = 195075, fits an int. An exact
// match ends the search early.
int NearestIndex(const std::vector<uint32_t>& Pal, uint32_t Px) {
  int Best = 0;
  int64_t BestD = INT64_MAX;
  const int R = (Px >> 16) & 0xFF, G = (Px >> 8) & 0xFF, B = Px & 0xFF;
  for (size_t i = 0; i < Pal.size(); ++i) {
    const int dr = R - int((Pal[i] >> 16) & 0xFF), dg = G - int((Pal[i] >> 8) & 0xFF), db = B - int(Pal[i] & 0xFF);
    const int64_t D = dr * dr + dg * dg + db * db;
    if (D < BestD) {
      BestD = D;
      Best = static_cast<int>(i);
      if (D == 0) break;
    }
  }
  return Best;
}

// Scales a bit-field value to 8 bits.
struct Field {
  // The constructor finds the lowest set bit and the length of the run above it: 0x07E0 gives
  // Shift 5 and Bits 6.
  uint32_t Mask = 0;
  int Shift = 0;
  int Bits = 0;
  explicit Field(uint32_t M) : Mask(M) {
    // A zero mask must leave here, since the search for its lowest set bit would never end. Bits
    // stays 0 and Get then returns 0.
    if (!M) return;
    while (!((M >> Shift) & 1)) ++Shift;
    while (Shift + Bits < 32 && ((M >> (Shift + Bits)) & 1)) ++Bits;
  }
  uint32_t Get(uint32_t V) const {
    // A channel without a mask reads as 0.
    if (!Bits) return 0;
    uint32_t X = (V & Mask) >> Shift;
    // Wide fields keep their top eight bits: a 10-bit 1023 becomes 1023 >> 2 = 255.
    if (Bits >= 8) return X >> (Bits - 8);
    // Replicate the high bits so that full intensity stays 255.
    uint32_t R = 0;
    // For five bits, 16 is repeated to 16 << 5 | 16 = 528. Total is 10, so the top eight bits are
    // 528 >> 2 = 132; in the same way 31 gives 1023 >> 2 = 255.
    for (int Have = 0; Have < 8; Have += Bits) R = (R << Bits) | X;
    const int Total = ((8 + Bits - 1) / Bits) * Bits;
    return (R >> (Total - 8)) & 0xFF;
  }
};

// A decoded image: top-down 0x00RRGGBB pixels.
struct Image {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint32_t> Pixels;
  // The depth of the source data, from which TBitmap picks its pixel format. The decoded pixels
  // take 32 bits each whatever it says.
  int BitCount = 32;
  // Where the pixels go when set (zeroed W x H memory of the caller's); else into Pixels.
  std::function<uint32_t*(int32_t, int32_t)> Target;
};

// Decodes a DIB (info header, masks, colour table) whose bits start at Bits (Data
// ends at End). HeightDivisor is 2 for icon images (colour plus mask in one height).
// MaskOut (icons) receives the AND mask that follows the colour bits.
[[noreturn]] void FailDib(bool Icon) {
  // One decoder serves bitmaps and icons; the flag only decides which message the exception
  // carries.
  if (Icon) InvalidIcon();
  InvalidBitmap();
}

// Works in stages: header, limits, masks, colour table, then run-length data or plain rows. Hdr is
// the info header, not the file's start, and a null Bits means the bits follow the colour table.
// Run-length data can still fail after pixels were written, so callers decode into something they
// can throw away.
void DecodeDib(const uint8_t* Hdr, const uint8_t* End, const uint8_t* Bits, Image& Out, bool Icon,
               std::vector<uint8_t>* MaskOut) {
  auto Fail = [Icon] { FailDib(Icon); };
  // Compares the bytes left with N instead of forming P + N, which could run past the buffer for a
  // large N.
  auto Need = [&](const uint8_t* P, size_t N) {
    if (P < Hdr || P > End || static_cast<size_t>(End - P) < N) FailDib(Icon);
  };
  Need(Hdr, 4);
  const uint32_t HdrSize = Get32(Hdr);
  // 64 bits wide, so a height of -2147483648 can be negated and W * H cannot overflow before the
  // limits are checked.
  int64_t W, H;
  int Bpp;
  uint32_t Compression = BI_RGB, ClrUsed = 0;
  const uint8_t* AfterHdr;
  bool Core = false;
  // The short header has 16-bit sizes, no compression field and three-byte colour entries. Its
  // height is read as signed, so a negative one means top-down here as well.
  if (HdrSize == 12) {
    Need(Hdr, 12);
    Core = true;
    W = Get16(Hdr + 4);
    H = static_cast<int16_t>(Get16(Hdr + 6));
    Bpp = Get16(Hdr + 10);
    AfterHdr = Hdr + 12;
  } else if (HdrSize == 40 || HdrSize == 52 || HdrSize == 56 || HdrSize == 64 || HdrSize == 108 || HdrSize == 124) {
    // These longer headers agree in the fields read here, so one set of offsets serves them all;
    // only the masks depend on the exact size.
    Need(Hdr, HdrSize);
    W = static_cast<int32_t>(Get32(Hdr + 4));
    H = static_cast<int32_t>(Get32(Hdr + 8));
    if (Get16(Hdr + 12) != 1) Fail();
    Bpp = Get16(Hdr + 14);
    Compression = Get32(Hdr + 16);
    ClrUsed = Get32(Hdr + 32);
    AfterHdr = Hdr + HdrSize;
  } else {
    // Calls FailDib directly and not through the lambda: being [[noreturn]], it shows the compiler
    // that W, H, Bpp and AfterHdr are set on every path that goes on.
    FailDib(Icon);
  }
  bool TopDown = H < 0;
  if (TopDown) H = -H;
  // An icon's header counts the colour rows and the mask rows together: 64 means a 32-pixel-high
  // image.
  if (Icon) H /= 2;
  if (W <= 0 || H <= 0 || W > kMaxSide || H > kMaxSide || W * H > kMaxPixels) Fail();
  if (Bpp != 1 && Bpp != 4 && Bpp != 8 && Bpp != 16 && Bpp != 24 && Bpp != 32) Fail();
  // The size of run-length data does not follow from W and H, so it skips the stride check further
  // down. Instead the claimed pixels are limited to 65536 or 512 per byte, whichever is more, and
  // each read is checked. An image of 1000 x 1000 needs at least 1954 bytes counted from the
  // header.
  const bool Rle = Compression == BI_RLE8 || Compression == BI_RLE4;
  if (Compression == BI_RLE8 && Bpp != 8) Fail();
  if (Compression == BI_RLE4 && Bpp != 4) Fail();
  if (Compression == BI_BITFIELDS && Bpp != 16 && Bpp != 32) Fail();
  // BI_BITFIELDS is the highest value handled, so embedded JPEG and PNG data is refused here.
  if (Compression > BI_BITFIELDS) Fail();
  // The run-length loop starts at the bottom row and only moves up, and it returns before the mask
  // is read, so neither top-down images nor icons can use it.
  if (Rle && (TopDown || Icon)) Fail();
  // A run-length image claims its size freely; one far larger than its data could
  // describe would only make a tiny file take hundreds of megabytes.
  if (Rle && W * H > std::max<int64_t>(int64_t{1} << 16, 512 * (End - Hdr))) Fail();

  // Masks.
  uint32_t Masks[3] = {0, 0, 0};
  // P walks over the masks and the colour table and ends on the first byte after them, where the
  // bits start if no offset was given.
  const uint8_t* P = AfterHdr;
  if (Compression == BI_BITFIELDS) {
    // Headers of 52 bytes or more hold the masks inside, and their length is already checked.
    // After a 40-byte header the masks are 12 extra bytes, which P must step over or the bits
    // would be looked for too early.
    if (HdrSize >= 52) {
      for (int i = 0; i < 3; ++i) Masks[i] = Get32(Hdr + 40 + 4 * i);
    } else {
      Need(P, 12);
      for (int i = 0; i < 3; ++i) Masks[i] = Get32(P + 4 * i);
      P += 12;
    }
  } else if (Bpp == 16) {
    // Without masks, 16-bit pixels are five bits per channel with the top bit unused.
    Masks[0] = 0x7C00, Masks[1] = 0x03E0, Masks[2] = 0x001F;
  } else {
    Masks[0] = 0xFF0000, Masks[1] = 0x00FF00, Masks[2] = 0x0000FF;
  }

  // Colour table.
  std::vector<uint32_t> Pal;
  // Afterwards Pal has exactly 2, 16 or 256 entries, whatever the file supplied, so no index a
  // pixel can hold falls outside it. A count of 0 in the header means a full table, and more
  // entries than the depth can address are refused.
  if (Bpp <= 8) {
    const uint32_t Max = 1u << Bpp;
    uint32_t N = ClrUsed ? ClrUsed : Max;
    if (N > Max) Fail();
    const size_t Entry = Core ? 3 : 4;
    Need(P, N * Entry);
    for (uint32_t i = 0; i < N; ++i, P += Entry) Pal.push_back((uint32_t(P[2]) << 16) | (uint32_t(P[1]) << 8) | P[0]);
    Pal.resize(Max, 0);  // indexes past the table read as black
  }
  if (!Bits) Bits = P;
  // The bits the header claims must be there before the pixels are allocated.
  const size_t Stride = ((static_cast<size_t>(W) * Bpp + 31) / 32) * 4;
  if (!Rle) Need(Bits, Stride * static_cast<size_t>(H));

  Out.Width = static_cast<int32_t>(W);
  Out.Height = static_cast<int32_t>(H);
  Out.BitCount = Bpp;
  // The size is final here and the memory is zeroed, so pixels that run-length data skips stay
  // black. Dest has no gaps between rows: row Y starts at Y * W.
  uint32_t* const Dest = Out.Target ? Out.Target(Out.Width, Out.Height)
                                    : (Out.Pixels.assign(static_cast<size_t>(W * H), 0), Out.Pixels.data());
  // Files store the bottom row first unless the height was negative: with H = 10, file row 0 goes
  // to image row 9.
  auto RowOf = [&](int64_t FileRow) { return TopDown ? FileRow : H - 1 - FileRow; };

  if (Rle) {
    // Run-length encoded, bottom-up; pixels a run would put outside are dropped.
    int64_t X = 0, Y = H - 1;
    const uint8_t* Q = Bits;
    // X moves on even when a pixel is dropped, so the rest of the run keeps its place. Y starts at
    // H - 1 and only falls, so testing it against 0 is enough.
    auto Put = [&](uint32_t Index) {
      if (X < W && Y >= 0) Dest[static_cast<size_t>(Y * W + X)] = Pal[Index & (Pal.size() - 1)];
      ++X;
    };
    for (;;) {
      // Every command takes two bytes. Data that ends without an end marker fails here.
      if (Q + 2 > End) Fail();
      const uint8_t Count = Q[0], Val = Q[1];
      Q += 2;
      if (Count) {
        // One value repeated Count times. In 4-bit data the two halves of the byte alternate: 05
        // 12 draws 1, 2, 1, 2, 1.
        for (int i = 0; i < Count; ++i) Put(Bpp == 8 ? Val : (i & 1) ? (Val & 0x0F) : (Val >> 4));
      } else if (Val == 0) {
        X = 0;
        --Y;
      } else if (Val == 1) {
        break;
      } else if (Val == 2) {
        // A jump to the right and up, with two more bytes for the distances; the pixels passed
        // over stay black.
        if (Q + 2 > End) Fail();
        X += Q[0];
        Y -= Q[1];
        Q += 2;
      } else {
        // Val literal pixels follow, padded to an even number of bytes. Five 4-bit pixels need (5
        // + 1) / 2 = 3 bytes, so Q moves on by 4.
        const size_t Bytes = Bpp == 8 ? Val : (Val + 1u) / 2;
        if (static_cast<size_t>(End - Q) < Bytes) Fail();
        for (int i = 0; i < Val; ++i) Put(Bpp == 8 ? Q[i] : (i & 1) ? (Q[i / 2] & 0x0F) : (Q[i / 2] >> 4));
        Q += Bytes + (Bytes & 1);
      }
      // Y may be -1, since a line end after the top row is normal and the end marker is still to
      // come.
      if (Y < -1) break;  // delta or line ends past the image: nothing more to draw
    }
    return;
  }

  const Field FR(Masks[0]), FG(Masks[1]), FB(Masks[2]);
  // Plain 32-bit rows are the pixels themselves (blue, green, red, pad in memory): copied
  // whole, the pad cleared.
  const bool Plain32 = Bpp == 32 && Masks[0] == 0xFF0000u && Masks[1] == 0xFF00u && Masks[2] == 0xFFu;
  for (int64_t FileRow = 0; FileRow < H; ++FileRow) {
    const uint8_t* Row = Bits + Stride * static_cast<size_t>(FileRow);
    uint32_t* Dst = Dest + static_cast<size_t>(RowOf(FileRow) * W);
    if (Plain32) {
      for (int64_t X = 0; X < W; ++X) {
        uint32_t V;
        // memcpy because Row is only a byte pointer and may not be aligned for a 32-bit read.
        std::memcpy(&V, Row + 4 * X, 4);
        Dst[X] = V & 0xFFFFFFu;
      }
      continue;
    }
    for (int64_t X = 0; X < W; ++X) {
      uint32_t Px;
      switch (Bpp) {
        // The leftmost pixel is the highest bit: X = 10 reads byte 1, bit 5.
        case 1: Px = Pal[(Row[X / 8] >> (7 - X % 8)) & 1]; break;
        // Even columns are in the high half of the byte, odd ones in the low half.
        case 4: Px = Pal[(Row[X / 2] >> ((X & 1) ? 0 : 4)) & 0x0F]; break;
        case 8: Px = Pal[Row[X]]; break;
        case 16: {
          const uint32_t V = Get16(Row + 2 * X);
          Px = FR.Get(V) << 16 | FG.Get(V) << 8 | FB.Get(V);
          break;
        }
        case 24: Px = (uint32_t(Row[3 * X + 2]) << 16) | (uint32_t(Row[3 * X + 1]) << 8) | Row[3 * X]; break;
        // Reached by 32-bit pixels whose masks differ from the usual layout; each channel is
        // picked out by its own mask.
        default: {
          const uint32_t V = Get32(Row + 4 * X);
          Px = FR.Get(V) << 16 | FG.Get(V) << 8 | FB.Get(V);
          break;
        }
      }
      Dst[X] = Px;
    }
  }
  // The mask has one bit per pixel in rows padded to four bytes, so a width of 48 takes 8 bytes.
  // It starts out all 0, meaning opaque, and its rows are turned over like the colour rows.
  if (MaskOut) {
    const size_t MStride = ((static_cast<size_t>(W) + 31) / 32) * 4;
    const uint8_t* M = Bits + Stride * static_cast<size_t>(H);
    MaskOut->assign(static_cast<size_t>(W * H), 0);
    // An icon without its mask is drawn opaque.
    if (static_cast<size_t>(End - M) < MStride * static_cast<size_t>(H)) return;
    for (int64_t FileRow = 0; FileRow < H; ++FileRow) {
      const uint8_t* Row = M + MStride * static_cast<size_t>(FileRow);
      for (int64_t X = 0; X < W; ++X)
        (*MaskOut)[static_cast<size_t>(RowOf(FileRow) * W + X)] = (Row[X / 8] >> (7 - X % 8)) & 1;
    }
  }
}

// Reduces pixels to what a format holds.
uint32_t Reduce(TPixelFormat F, uint32_t Px, const std::vector<uint32_t>* Pal) {
  // The result is still a 0x00RRGGBB pixel, only limited to colours the format can hold. Pal is
  // used by the 4-bit and 8-bit formats alone.
  Px &= 0xFFFFFF;
  switch (F) {
    // Only pure white stays white; 0xFEFEFE already becomes black. AppendBitmapFile uses the same
    // rule for 1-bit files.
    case pf1bit: return Px == 0xFFFFFF ? 0xFFFFFF : 0;
    case pf4bit:
    case pf8bit: return (*Pal)[static_cast<size_t>(NearestIndex(*Pal, Px))];
    case pf15bit:
    case pf16bit: {
      // Drops the low bits and widens again with the same Field code the loader uses, so memory
      // shows what a save and reload would give. A red of 200 becomes 200 >> 3 = 25 and comes back
      // as 825 >> 2 = 206.
      const Field R(F == pf15bit ? 0x7C00 : 0xF800), G(F == pf15bit ? 0x03E0 : 0x07E0), B(0x001F);
      const uint32_t r = (Px >> 16) & 0xFF, g = (Px >> 8) & 0xFF, b = Px & 0xFF;
      const uint32_t V =
          F == pf15bit ? ((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)) : ((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
      return R.Get(V) << 16 | G.Get(V) << 8 | B.Get(V);
    }
    default: return Px;
  }
}

}  // namespace

namespace klv::classlib {

const RGBQUAD* StandardPalette16() {
  // RGBQUAD lists blue, green, red, so {0, 0, 128, 0} is dark red. The order is part of saved
  // 4-bit and 8-bit files; moving an entry would change their indexes.
  static const RGBQUAD P[16] = {{0, 0, 0, 0},       {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0},
                                {128, 0, 0, 0},     {128, 0, 128, 0}, {128, 128, 0, 0}, {192, 192, 192, 0},
                                {128, 128, 128, 0}, {0, 0, 255, 0},   {0, 255, 0, 0},   {0, 255, 255, 0},
                                {255, 0, 0, 0},     {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0}};
  return P;
}

// Copies Width * Height pixels stored without gaps between rows, then reports the change, which
// NewImage alone does not do. Null Pixels give a white image.
void SetBitmapPixels(TBitmap* Bitmap, int32_t Width, int32_t Height, const uint32_t* Pixels) {
  Bitmap->NewImage(Width, Height, Pixels, Width);
  Bitmap->Changed(Bitmap);
}

TBitmapImageWriter::~TBitmapImageWriter() {
  // Only an image that was never committed is still held here, for example after the decoder
  // threw.
  if (FHandle) DeleteObject(FHandle);
}

// Returns zeroed, top-down memory of Width * Height pixels, or null when a side is 0; Commit then
// makes the bitmap empty. A second call gives up the first image, and pointers into it become
// invalid.
uint32_t* TBitmapImageWriter::Start(int32_t Width, int32_t Height) {
  if (Width < 0 || Height < 0 || Width > kMaxSide || Height > kMaxSide || int64_t{Width} * Height > kMaxPixels)
    throw EInvalidGraphic(SInvalidImageSize);
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
  FBits = nullptr;
  FWidth = Width;
  FHeight = Height;
  if (Width == 0 || Height == 0) return nullptr;
  BITMAPINFO BI{};
  BI.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  BI.bmiHeader.biWidth = Width;
  // A negative height makes the section top-down. At 32 bits per pixel rows need no padding, so
  // the rest of the code can index pixels as Y * Width + X.
  BI.bmiHeader.biHeight = -Height;
  BI.bmiHeader.biPlanes = 1;
  BI.bmiHeader.biBitCount = 32;
  BI.bmiHeader.biCompression = BI_RGB;
  void* Bits = nullptr;
  FHandle = CreateDIBSection(nullptr, &BI, DIB_RGB_COLORS, &Bits, nullptr, 0);
  if (!FHandle || !Bits) throw EOutOfResources("Out of system resources");
  FBits = static_cast<uint32_t*>(Bits);
  return FBits;
}

// Hands the section to the bitmap, which deletes it from now on; clearing the fields keeps the
// destructor away from it. No change event is fired, so callers call Changed themselves once their
// other fields are set.
void TBitmapImageWriter::Commit(TBitmap* Bitmap) {
  Bitmap->AdoptImage(FHandle, FBits, FWidth, FHeight);
  FHandle = nullptr;
  FBits = nullptr;
}

}  // namespace klv::classlib

// ---------------------------------------------------------------------------------------
// TGraphic.
void TGraphic::SetTransparent(bool Value) {
  // Setting the same value fires no event.
  if (Value == FTransparent) return;
  FTransparent = Value;
  Changed(this);
}

void TGraphic::Changed(TObject*) {
  // Set before the event, so a handler already sees the graphic as modified.
  FModified = true;
  OnChange(this);
}

void TGraphic::LoadFromFile(const std::string& FileName) {
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  // Derived classes only have to implement LoadFromStream and SaveToStream; the file versions are
  // built on them.
  LoadFromStream(&Stream);
}

void TGraphic::SaveToFile(const std::string& FileName) {
  SafeSaveFile(FileName, [this](TStream& S) { SaveToStream(&S); });
}

// ---------------------------------------------------------------------------------------
// TBitmap and its canvas.
class TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap* ABitmap) : FBitmap(ABitmap) {}
  ~TBitmapCanvas() override { FreeContext(); }

  // The order matters: the canvas gives up the handle, the bitmap is taken out of the context, and
  // only then is the context deleted. GDI does not delete a bitmap that is still selected
  // somewhere.
  void FreeContext() {
    if (!FDC) return;
    SetHandle(nullptr);
    if (FOld) SelectObject(FDC, FOld);
    DeleteDC(FDC);
    FDC = nullptr;
    FOld = nullptr;
  }
  // The bitmap's handle changed: select the new one.
  void Reselect() {
    // Without a context there is nothing to move; CreateHandle will select whatever bitmap is
    // current by then.
    if (!FDC) return;
    HBITMAP H = FBitmap->FHandle;
    if (H)
      SelectObject(FDC, H);
    else if (FOld)
      SelectObject(FDC, FOld);
  }

 protected:
  // Makes a memory context and selects the bitmap into it. FOld keeps the bitmap the context came
  // with, to be put back before the context goes.
  void CreateHandle() override {
    FDC = CreateCompatibleDC(nullptr);
    if (!FDC) return;
    FBitmap->GetHandle();
    if (FBitmap->FHandle) FOld = static_cast<HBITMAP>(SelectObject(FDC, FBitmap->FHandle));
    SetHandle(FDC);
  }

 private:
  TBitmap* FBitmap;
  HDC FDC = nullptr;
  HBITMAP FOld = nullptr;
};

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() {
  // The canvas goes first, since its context still has FHandle selected and the bitmap could not
  // be deleted under it.
  FCanvas.reset();
  if (FMaskHandle) DeleteObject(FMaskHandle);
  if (FHandle) DeleteObject(FHandle);
}

// SrcStride counts pixels, not bytes. The copy is complete before Commit frees the old image, so
// Pixels may point into this bitmap's own memory, and if Start throws the bitmap is unchanged.
void TBitmap::NewImage(int32_t W, int32_t H, const uint32_t* Pixels, ptrdiff_t SrcStride) {
  klv::classlib::TBitmapImageWriter Writer;
  if (uint32_t* NewBits = Writer.Start(W, H)) {
    for (int32_t Y = 0; Y < H; ++Y) {
      uint32_t* Row = NewBits + static_cast<size_t>(Y) * W;
      if (Pixels)
        std::memcpy(Row, Pixels + SrcStride * Y, sizeof(uint32_t) * static_cast<size_t>(W));
      else
        std::fill(Row, Row + W, 0xFFFFFFu);
    }
  }
  Writer.Commit(this);
}

void TBitmap::AdoptImage(HBITMAP NewHandle, uint32_t* NewBits, int32_t W, int32_t H) {
  HBITMAP Old = FHandle;
  FHandle = NewHandle;
  FBits = NewBits;
  FWidth = W;
  FHeight = H;
  // The canvas must switch to the new handle before the old one is deleted, because GDI would
  // refuse to delete it while selected.
  if (FCanvas) FCanvas->Reselect();
  if (Old) DeleteObject(Old);
  // The cached mask was made from the old pixels.
  if (FMaskHandle) {
    DeleteObject(FMaskHandle);
    FMaskHandle = nullptr;
  }
}

// Negative sizes count as 0, and an unchanged size returns without an event.
void TBitmap::SetSize(int32_t AWidth, int32_t AHeight) {
  if (AWidth < 0) AWidth = 0;
  if (AHeight < 0) AHeight = 0;
  if (AWidth == FWidth && AHeight == FHeight) return;
  // The old pixels that fit go straight into the new image; the rest is white.
  klv::classlib::TBitmapImageWriter Writer;
  if (uint32_t* NewBits = Writer.Start(AWidth, AHeight)) {
    // Going from 10 to 14 columns copies 10 pixels per row and fills 4 with white; going to 6
    // copies 6 and fills none. Rows below the old image keep nothing.
    const int32_t Keep = FBits ? std::min(AWidth, FWidth) : 0;
    for (int32_t Y = 0; Y < AHeight; ++Y) {
      uint32_t* Row = NewBits + static_cast<size_t>(Y) * AWidth;
      const int32_t Kept = Y < FHeight ? Keep : 0;
      if (Kept > 0)
        std::memcpy(Row, FBits + static_cast<size_t>(Y) * FWidth, sizeof(uint32_t) * static_cast<size_t>(Kept));
      std::fill(Row + Kept, Row + AWidth, 0xFFFFFFu);
    }
  }
  Writer.Commit(this);
  Changed(this);
}

void TBitmap::Assign(TPersistent* Source) {
  if (!Source) {
    NewImage(0, 0, nullptr, 0);
    Changed(this);
    return;
  }
  // Copies the pixels, so the two bitmaps share no handle. SetTransparent fires an event of its
  // own when that flag differs, so OnChange can run twice.
  if (auto* B = dynamic_cast<TBitmap*>(Source)) {
    if (B == this) return;
    NewImage(B->FWidth, B->FHeight, B->FBits, B->FWidth);
    FPixelFormat = B->FPixelFormat;
    FTransparentColor = B->FTransparentColor;
    FTransparentMode = B->FTransparentMode;
    SetTransparent(B->GetTransparent());
    Changed(this);
    return;
  }
  if (auto* G = dynamic_cast<TGraphic*>(Source)) {
    // Any other graphic: drawn onto a white bitmap of its size.
    NewImage(G->GetWidth(), G->GetHeight(), nullptr, 0);
    // Transparent parts of the source show the white underneath. An empty source leaves nothing to
    // draw on.
    if (!GetEmpty()) GetCanvas()->Draw(0, 0, G);
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

// The canvas is made on first use and belongs to the bitmap. Its changes come back through
// CanvasChanged, so drawing marks the bitmap as modified.
TCanvas* TBitmap::GetCanvas() {
  if (!FCanvas) {
    FCanvas = std::make_unique<TBitmapCanvas>(this);
    FCanvas->OnChange = MakeEvent(this, &TBitmap::CanvasChanged);
  }
  return FCanvas.get();
}

void TBitmap::CanvasChanged(TObject*) {
  // Drawing may have changed which pixels match the transparent colour, so the mask is made again
  // when next asked for.
  if (FMaskHandle) {
    DeleteObject(FMaskHandle);
    FMaskHandle = nullptr;
  }
  Changed(this);
}

void TBitmap::Changed(TObject* Sender) { TGraphic::Changed(Sender); }

HBITMAP TBitmap::GetHandle() { return FHandle; }

// Takes over Value by copying its pixels into a 32-bit section and deleting it, so GetHandle does
// not return Value afterwards. If this throws, Value has not been deleted and the old image stays.
void TBitmap::SetHandle(HBITMAP Value) {
  if (Value == FHandle) return;
  if (!Value) {
    NewImage(0, 0, nullptr, 0);
    Changed(this);
    return;
  }
  BITMAP BM{};
  if (!GetObject(Value, sizeof(BM), &BM)) throw EInvalidGraphic(SInvalidBitmap);
  std::vector<uint32_t> Px(static_cast<size_t>(BM.bmWidth) * static_cast<size_t>(BM.bmHeight));
  BITMAPINFO BI{};
  BI.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  BI.bmiHeader.biWidth = BM.bmWidth;
  // A negative height asks for top-down rows, the order NewImage expects.
  BI.bmiHeader.biHeight = -BM.bmHeight;
  BI.bmiHeader.biPlanes = 1;
  BI.bmiHeader.biBitCount = 32;
  HDC DC = CreateCompatibleDC(nullptr);
  const int Lines = GetDIBits(DC, Value, 0, static_cast<UINT>(BM.bmHeight), Px.data(), &BI, DIB_RGB_COLORS);
  DeleteDC(DC);
  if (Lines <= 0) throw EInvalidGraphic(SInvalidBitmap);
  NewImage(BM.bmWidth, BM.bmHeight, Px.data(), BM.bmWidth);
  if (BM.bmBitsPixel == 1) FPixelFormat = pf1bit;
  DeleteObject(Value);  // ours now; its pixels live on in our own handle
  Changed(this);
}

HBITMAP TBitmap::ReleaseHandle() {
  // The caller gets a copy it owns; this bitmap keeps its image.
  if (!FHandle) return nullptr;
  // Copies from the canvas's context because a bitmap can be selected into only one context at a
  // time.
  HDC Src = GetCanvas()->GetHandle();
  HDC Dst = CreateCompatibleDC(nullptr);
  BITMAPINFO BI{};
  BI.bmiHeader = {sizeof(BITMAPINFOHEADER), FWidth, -FHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* Bits = nullptr;
  HBITMAP H = CreateDIBSection(nullptr, &BI, DIB_RGB_COLORS, &Bits, nullptr, 0);
  HGDIOBJ Old = SelectObject(Dst, H);
  BitBlt(Dst, 0, 0, FWidth, FHeight, Src, 0, 0, SRCCOPY);
  // The copy must be out of the context before it is handed on, or the caller could not select or
  // delete it.
  SelectObject(Dst, Old);
  DeleteDC(Dst);
  return H;
}

// The pointer is good until the image is replaced, for instance by SetSize or a load. Writing
// through it fires no event. An empty bitmap gives null for any Row, before the range is checked.
uint32_t* TBitmap::ScanLine(int32_t Row) {
  if (!FBits) return nullptr;
  if (Row < 0 || Row >= FHeight) throw EInvalidGraphicOperation("Scan line index out of range");
  // GDI may hold drawing calls back in a batch; they must reach the pixels before these are read
  // directly.
  GdiFlush();
  return FBits + static_cast<size_t>(Row) * FWidth;
}

// In automatic mode the colour is that of the bottom-left pixel: in a 16 x 16 image, index 15 * 16
// = 240.
TColor TBitmap::GetTransparentColor() {
  if (FTransparentMode == tmFixed && FTransparentColor != clDefault) return FTransparentColor;
  if (GetEmpty()) return clDefault;
  return static_cast<TColor>(PixelToRGB(FBits[static_cast<size_t>(FHeight - 1) * FWidth] & 0xFFFFFF));
}

void TBitmap::SetTransparentColor(TColor Value) {
  if (Value == FTransparentColor) return;
  FTransparentColor = Value;
  // clDefault stands for no fixed colour, so the mode always follows from the colour set here.
  FTransparentMode = Value == clDefault ? tmAuto : tmFixed;
  if (FMaskHandle) {
    DeleteObject(FMaskHandle);
    FMaskHandle = nullptr;
  }
  Changed(this);
}

// Works through SetTransparentColor, which sets the mode. Fixing the mode freezes the colour that
// automatic mode gives at this moment.
void TBitmap::SetTransparentMode(TTransparentMode Value) {
  if (Value == FTransparentMode) return;
  if (Value == tmAuto)
    SetTransparentColor(clDefault);
  else
    SetTransparentColor(GetTransparentColor());
}

// Built on demand and kept until the pixels, the image or the colour change. A set bit marks a
// transparent pixel. The handle stays the bitmap's own, so callers must not delete it.
HBITMAP TBitmap::MaskHandle() {
  if (GetEmpty()) return nullptr;
  if (!FMaskHandle) {
    const uint32_t Key = RGBToPixel(ColorToRGB(GetTransparentColor()));
    // CreateBitmap wants rows padded to two bytes, not four as in a DIB: a width of 10 takes 2
    // bytes, a width of 20 takes 4.
    const size_t RowBytes = ((static_cast<size_t>(FWidth) + 15) / 16) * 2;
    std::vector<uint8_t> Bits(RowBytes * static_cast<size_t>(FHeight), 0);
    for (int32_t Y = 0; Y < FHeight; ++Y)
      for (int32_t X = 0; X < FWidth; ++X)
        if ((FBits[static_cast<size_t>(Y) * FWidth + X] & 0xFFFFFF) == Key)
          Bits[RowBytes * Y + X / 8] |= static_cast<uint8_t>(0x80 >> (X % 8));
    FMaskHandle = CreateBitmap(FWidth, FHeight, 1, 1, Bits.data());
  }
  return FMaskHandle;
}

// The pixels stay 32 bits wide in memory; the format limits their colours and sets the depth of a
// saved file. The reduction is done in place, so going back to a deeper format does not bring
// colours back.
void TBitmap::SetPixelFormat(TPixelFormat Value) {
  if (Value == FPixelFormat) return;
  FPixelFormat = Value;
  if (!GetEmpty() && Value != pfDevice && Value != pf24bit && Value != pf32bit && Value != pfCustom) {
    const std::vector<uint32_t> P16 = Palette16();
    const std::vector<uint32_t>* Pal = Value == pf4bit ? &P16 : &Palette256();
    GdiFlush();
    for (size_t i = 0; i < static_cast<size_t>(FWidth) * FHeight; ++i) FBits[i] = Reduce(Value, FBits[i], Pal);
  }
  Changed(this);
}

void TBitmap::SetMonochrome(bool Value) {
  if (Value == GetMonochrome()) return;
  // Turning it off only changes the format: pixels already reduced to black and white stay so.
  SetPixelFormat(Value ? pf1bit : pfDevice);
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& R) {
  if (GetEmpty()) return;
  HDC Dst = ACanvas->GetHandle();
  HDC Src = GetCanvas()->GetHandle();
  const int W = RectWidth(R), H = RectHeight(R);
  if (GetTransparent()) {
    // This path compares with the transparent colour itself and does not use the canvas's copy
    // mode.
    TransparentBlt(Dst, R.left, R.top, W, H, Src, 0, 0, FWidth, FHeight, ColorToRGB(GetTransparentColor()));
  } else {
    SetStretchBltMode(Dst, COLORONCOLOR);
    StretchBlt(Dst, R.left, R.top, W, H, Src, 0, 0, FWidth, FHeight, static_cast<DWORD>(ACanvas->GetCopyMode()));
  }
}

void TBitmap::LoadFromStream(TStream* Stream) {
  // A memory stream is read in place and the pixels decoded straight into the new image:
  // a big picture is not copied on the way.
  std::string Copy;
  std::string_view Data;
  if (!klv::classlib::ReadRestOf(Stream, Copy, Data)) throw EInvalidGraphic(SInvalidImageSize);
  const auto* D = reinterpret_cast<const uint8_t*>(Data.data());
  const uint8_t* End = D + Data.size();
  // 14 bytes of file header plus 12 for the smallest info header. The size is tested first, so D
  // is not read when the stream was empty.
  if (Data.size() < 14 + 12 || D[0] != 'B' || D[1] != 'M') InvalidBitmap();
  // The file says where its bits start, and there may be a gap after the colour table, so the
  // offset is passed on instead of being derived.
  const uint32_t OffBits = Get32(D + 10);
  if (OffBits >= Data.size()) InvalidBitmap();
  Image Img;
  klv::classlib::TBitmapImageWriter Writer;
  // Lets DecodeDib write into the new section directly. The bitmap itself is not touched until
  // Commit, after decoding has succeeded.
  Img.Target = [&Writer](int32_t W, int32_t H) { return Writer.Start(W, H); };
  DecodeDib(D + 14, End, D + OffBits, Img, false, nullptr);
  Writer.Commit(this);
  switch (Img.BitCount) {
    case 1: FPixelFormat = pf1bit; break;
    case 4: FPixelFormat = pf4bit; break;
    case 8: FPixelFormat = pf8bit; break;
    // Five-bit-per-channel files also become pf16bit, so saving one writes it as 5-6-5.
    case 16: FPixelFormat = pf16bit; break;
    case 24: FPixelFormat = pf24bit; break;
    default: FPixelFormat = pf32bit; break;
  }
  Changed(this);
}

void TBitmap::SaveToStream(TStream* Stream) {
  std::string S;
  klv::classlib::AppendBitmapFile(this, S);
  Stream->WriteBuffer(S.data(), static_cast<int32_t>(S.size()));
}

// Appends to S, which may already hold other data; the size and offset in the header count from
// this file's own BM. Pixels are fitted to the format as they are written and the bitmap is not
// changed.
void klv::classlib::AppendBitmapFile(TBitmap* Bitmap, std::string& S) {
  const TPixelFormat Format = Bitmap->FPixelFormat;
  const int32_t Width = Bitmap->FWidth, Height = Bitmap->FHeight;
  const uint32_t* const Bits = Bitmap->FBits;
  int Bpp;
  switch (Format) {
    case pf1bit: Bpp = 1; break;
    case pf4bit: Bpp = 4; break;
    case pf8bit: Bpp = 8; break;
    case pf15bit:
    case pf16bit: Bpp = 16; break;
    case pf24bit: Bpp = 24; break;
    default: Bpp = 32; break;
  }
  std::vector<uint32_t> Pal;
  if (Bpp == 1)
    Pal = {0x000000, 0xFFFFFF};
  else if (Bpp == 4)
    Pal = Palette16();
  else if (Bpp == 8)
    Pal = Palette256();
  // Plain 16-bit data means five bits per channel, so the 5-6-5 layout has to bring its masks
  // along, 12 bytes after the header.
  const bool Fields565 = Format == pf16bit;
  const size_t Stride = ((static_cast<size_t>(Width) * Bpp + 31) / 32) * 4;
  // An 8-bit file has 14 + 40 + 256 * 4 = 1078 bytes before its pixels, a pf16bit file 14 + 40 +
  // 12 = 66.
  const uint32_t HeaderBytes = 14 + 40 + (Fields565 ? 12 : 0) + static_cast<uint32_t>(Pal.size() * 4);
  const size_t ImageBytes = Stride * static_cast<size_t>(Height);
  // One block for the whole file, its pages large ones when it is big: it is written
  // once from end to end.
  const size_t Start = S.size();
  // Reserving first fixes the block's address, so the advice below covers the memory the appends
  // will fill.
  S.reserve(Start + HeaderBytes + ImageBytes);
  klv::platform::AdviseLargePages(S.data() + Start, HeaderBytes + ImageBytes);
  S += "BM";
  Put32(S, static_cast<uint32_t>(HeaderBytes + ImageBytes));
  Put32(S, 0);
  Put32(S, HeaderBytes);
  Put32(S, 40);
  Put32(S, static_cast<uint32_t>(Width));
  // The height is positive, which means bottom-up, so the loop below writes the last image row
  // first.
  Put32(S, static_cast<uint32_t>(Height));
  Put16(S, 1);
  Put16(S, static_cast<uint32_t>(Bpp));
  Put32(S, Fields565 ? BI_BITFIELDS : BI_RGB);
  Put32(S, static_cast<uint32_t>(ImageBytes));
  Put32(S, 3780);  // 96 dots per inch
  Put32(S, 3780);
  Put32(S, static_cast<uint32_t>(Pal.size()));
  Put32(S, 0);
  if (Fields565) {
    Put32(S, 0xF800);
    Put32(S, 0x07E0);
    Put32(S, 0x001F);
  }
  for (uint32_t P : Pal) Put32(S, P);
  GdiFlush();
  // Allocated as words so the 32-bit case can fill whole pixels, and seen as bytes by the others.
  // Stride is a multiple of 4, so the buffer is exactly one row.
  std::vector<uint32_t> RowWords((Stride + 3) / 4);
  uint8_t* const Row = reinterpret_cast<uint8_t*>(RowWords.data());
  for (int32_t FileRow = 0; FileRow < Height; ++FileRow) {
    const uint32_t* Src = Bits + static_cast<size_t>(Height - 1 - FileRow) * Width;
    if (Bpp == 32) {
      // The pixels as they are in memory (blue, green, red), the pad byte 0.
      for (int32_t X = 0; X < Width; ++X) RowWords[static_cast<size_t>(X)] = Src[X] & 0xFFFFFFu;
      S.append(reinterpret_cast<const char*>(Row), Stride);
      continue;
    }
    // The 1-bit and 4-bit cases only set bits with OR, so the last row must be cleared; this also
    // zeroes the padding.
    std::fill(Row, Row + Stride, 0);
    for (int32_t X = 0; X < Width; ++X) {
      const uint32_t Px = Src[X] & 0xFFFFFF;
      const uint32_t r = Px >> 16, g = (Px >> 8) & 0xFF, b = Px & 0xFF;
      switch (Bpp) {
        case 1:
          if (Px == 0xFFFFFF) Row[X / 8] |= static_cast<uint8_t>(0x80 >> (X % 8));
          break;
        // The index is exact for colours already reduced by SetPixelFormat; colours drawn since
        // then go to the nearest entry.
        case 4: Row[X / 2] |= static_cast<uint8_t>(NearestIndex(Pal, Px) << ((X & 1) ? 0 : 4)); break;
        case 8: Row[X] = static_cast<uint8_t>(NearestIndex(Pal, Px)); break;
        case 16: {
          // Red 255, green 128 and blue 0 give 31 << 11 | 32 << 5 = 0xFC00 in 5-6-5, stored as 00
          // FC.
          const uint32_t V =
              Fields565 ? ((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)) : ((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
          Row[2 * X] = static_cast<uint8_t>(V);
          Row[2 * X + 1] = static_cast<uint8_t>(V >> 8);
          break;
        }
        case 24:
          Row[3 * X] = static_cast<uint8_t>(b);
          Row[3 * X + 1] = static_cast<uint8_t>(g);
          Row[3 * X + 2] = static_cast<uint8_t>(r);
          break;
        default:
          Row[4 * X] = static_cast<uint8_t>(b);
          Row[4 * X + 1] = static_cast<uint8_t>(g);
          Row[4 * X + 2] = static_cast<uint8_t>(r);
          break;
      }
    }
    S.append(reinterpret_cast<const char*>(Row), Stride);
  }
}

// The instance is not used; the name alone finds the data. The resource must be a whole BMP file,
// header included, because it is loaded like any other stream.
void TBitmap::LoadFromResourceName(HINSTANCE, std::string_view ResName) {
  const TResourceData* R = FindResourceData(ResName, rkBitmap);
  if (!R) throw EResNotFound(SResNotFound, {std::string(ResName)});
  TStringStream S(std::string(reinterpret_cast<const char*>(R->Data), R->Size));
  LoadFromStream(&S);
}

// Numbered resources are looked up by their decimal text, so 101 becomes "101".
void TBitmap::LoadFromResourceID(HINSTANCE Instance, int32_t ResID) { LoadFromResourceName(Instance, IntToStr(ResID)); }

// ---------------------------------------------------------------------------------------
// TIcon.
TIcon::TIcon() = default;
TIcon::~TIcon() {
  if (FHandle) DestroyIcon(FHandle);
}

// An icon's size comes only from the image it was given.
void TIcon::SetWidth(int32_t) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }
void TIcon::SetHeight(int32_t) { throw EInvalidGraphicOperation("Cannot change the size of an icon"); }

// Makes the handle anew from FPixels, FMask and the hot spot, so it has to run after any of them
// changes. An empty icon ends up with no handle.
void TIcon::Rebuild() {
  if (FHandle) DestroyIcon(FHandle);
  FHandle = nullptr;
  if (FWidth <= 0 || FHeight <= 0) return;
  // Colour bitmap (transparent pixels black, so the XOR leaves the background) and the
  // monochrome AND mask (set where transparent).
  TBitmap Color;
  // Works on a copy: the stored colours under the mask are kept for saving.
  std::vector<uint32_t> Px(FPixels);
  for (size_t i = 0; i < Px.size(); ++i)
    if (FMask[i]) Px[i] = 0;
  klv::classlib::SetBitmapPixels(&Color, FWidth, FHeight, Px.data());
  const size_t RowBytes = ((static_cast<size_t>(FWidth) + 15) / 16) * 2;
  std::vector<uint8_t> Bits(RowBytes * static_cast<size_t>(FHeight), 0);
  for (int32_t Y = 0; Y < FHeight; ++Y)
    for (int32_t X = 0; X < FWidth; ++X)
      if (FMask[static_cast<size_t>(Y) * FWidth + X])
        Bits[RowBytes * Y + X / 8] |= static_cast<uint8_t>(0x80 >> (X % 8));
  HBITMAP Mask = CreateBitmap(FWidth, FHeight, 1, 1, Bits.data());
  // A hot spot at 0, 0 makes an icon; any other makes a cursor, since only cursors carry one.
  ICONINFO II{FHotSpot.x == 0 && FHotSpot.y == 0, static_cast<DWORD>(FHotSpot.x), static_cast<DWORD>(FHotSpot.y), Mask,
              Color.GetHandle()};
  FHandle = CreateIconIndirect(&II);
  // CreateIconIndirect copies both bitmaps, so the mask is deleted here and Color frees its own.
  DeleteObject(Mask);
}

void TIcon::Assign(TPersistent* Source) {
  if (auto* I = dynamic_cast<TIcon*>(Source)) {
    if (I == this) return;
    FWidth = I->FWidth;
    FHeight = I->FHeight;
    FHotSpot = I->FHotSpot;
    FPixels = I->FPixels;
    FMask = I->FMask;
    // Gives this icon a handle of its own, so the two can be destroyed independently.
    Rebuild();
    Changed(this);
    return;
  }
  if (!Source) {
    SetHandle(nullptr);
    return;
  }
  TGraphic::Assign(Source);
}

// Takes ownership of Value and reads its pixels back. The early return matters: going on with the
// same handle would destroy it and then store it again.
void TIcon::SetHandle(HICON Value) {
  if (Value == FHandle) return;
  if (FHandle) DestroyIcon(FHandle);
  FHandle = nullptr;
  FPixels.clear();
  FMask.clear();
  FWidth = FHeight = 0;
  FHotSpot = Point(0, 0);
  if (Value) {
    ICONINFO II{};
    if (GetIconInfo(Value, &II)) {
      FHotSpot = Point(static_cast<int32_t>(II.xHotspot), static_cast<int32_t>(II.yHotspot));
      TBitmap C, M;
      if (II.hbmColor) {
        // GetIconInfo hands out bitmaps the caller must delete; TBitmap::SetHandle takes them over
        // and does that.
        C.SetHandle(II.hbmColor);
        M.SetHandle(II.hbmMask);
      } else if (II.hbmMask) {
        M.SetHandle(II.hbmMask);  // monochrome: AND mask over XOR image, double height
      }
      FWidth = M.GetWidth();
      FHeight = II.hbmColor ? M.GetHeight() : M.GetHeight() / 2;
      FPixels.assign(static_cast<size_t>(FWidth) * FHeight, 0);
      FMask.assign(FPixels.size(), 0);
      for (int32_t Y = 0; Y < FHeight; ++Y)
        for (int32_t X = 0; X < FWidth; ++X) {
          const size_t I = static_cast<size_t>(Y) * FWidth + X;
          // White in the mask means transparent. A monochrome icon has its image below the mask:
          // with a 32 x 64 bitmap, image row 0 is read from row 32.
          FMask[I] = (M.ScanLine(Y)[X] & 0xFFFFFF) == 0xFFFFFF;
          FPixels[I] = II.hbmColor ? C.ScanLine(Y)[X] & 0xFFFFFF : M.ScanLine(Y + FHeight)[X] & 0xFFFFFF;
        }
    }
    FHandle = Value;
  }
  Changed(this);
}

HICON TIcon::ReleaseHandle() {
  HICON H = FHandle;
  // Cleared first, or Rebuild would destroy the handle being given away. The caller must destroy
  // H.
  FHandle = nullptr;
  Rebuild();  // keeps an image of its own
  return H;
}

void TIcon::LoadFromStream(TStream* Stream) {
  const std::string Data = ReadRest(Stream);
  const auto* D = reinterpret_cast<const uint8_t*>(Data.data());
  const uint8_t* End = D + Data.size();
  // A reserved 0, then 1 for icons or 2 for cursors, then the number of images.
  if (Data.size() < 6 || Get16(D) != 0 || (Get16(D + 2) != 1 && Get16(D + 2) != 2)) InvalidIcon();
  const bool Cursor = Get16(D + 2) == 2;
  const uint16_t Count = Get16(D + 4);
  // Each directory entry takes 16 bytes, so three images need at least 54 bytes.
  if (Count == 0 || Data.size() < 6 + 16u * Count) InvalidIcon();
  int Best = 0;
  int BestScore = INT32_MAX;
  // Picks the image whose size is nearest to 32 x 32. Sizes 16 and 48 are equally far off, and
  // then the first in the file wins.
  for (int i = 0; i < Count; ++i) {
    const uint8_t* E = D + 6 + 16 * i;
    // Sizes are single bytes, and 0 stands for 256.
    const int W = E[0] ? E[0] : 256, H = E[1] ? E[1] : 256;
    const int Score = std::abs(W - 32) + std::abs(H - 32);
    if (Score < BestScore) BestScore = Score, Best = i;
  }
  const uint8_t* E = D + 6 + 16 * Best;
  const uint32_t Size = Get32(E + 8), Offset = Get32(E + 12);
  // Offset is tested first, so the subtraction cannot wrap; adding Offset and Size could.
  if (Offset >= Data.size() || Size > Data.size() - Offset) InvalidIcon();
  const uint8_t* Img = D + Offset;
  // The decoder gets only this entry's bytes and cannot run on into the next image.
  const uint8_t* ImgEnd = std::min(End, Img + Size);
  if (ImgEnd - Img >= 8 && std::memcmp(Img, "\x89PNG", 4) == 0) InvalidIcon();  // compressed images not supported
  Image Out;
  std::vector<uint8_t> Mask;
  // Decodes into locals, so a damaged file leaves the icon as it was. The null asks for the bits
  // right after the colour table.
  DecodeDib(Img, ImgEnd, nullptr, Out, true, &Mask);
  FWidth = Out.Width;
  FHeight = Out.Height;
  FPixels = std::move(Out.Pixels);
  FMask = std::move(Mask);
  // In cursor files these two entry fields hold the hot spot; in icon files they mean something
  // else and are not read.
  FHotSpot = Cursor ? Point(Get16(E + 4), Get16(E + 6)) : Point(0, 0);
  Rebuild();
  Changed(this);
}

void TIcon::SaveToStream(TStream* Stream) {
  if (GetEmpty()) InvalidIcon();
  const size_t MStride = ((static_cast<size_t>(FWidth) + 31) / 32) * 4;
  // For 32 x 32: 40 for the header, 4096 for the pixels and 32 * 4 = 128 for the mask, 4264 in
  // all.
  const uint32_t Bytes = static_cast<uint32_t>(40 + 4 * FPixels.size() + MStride * FHeight);
  std::string S;
  Put16(S, 0);
  Put16(S, 1);
  Put16(S, 1);
  S.push_back(static_cast<char>(FWidth >= 256 ? 0 : FWidth));
  S.push_back(static_cast<char>(FHeight >= 256 ? 0 : FHeight));
  S.push_back(0);
  S.push_back(0);
  Put16(S, 1);
  Put16(S, 32);
  Put32(S, Bytes);
  // The image follows the 6-byte header and the single 16-byte entry.
  Put32(S, 22);
  Put32(S, 40);
  Put32(S, static_cast<uint32_t>(FWidth));
  // Doubled to count the mask rows too, which DecodeDib halves again on loading.
  Put32(S, static_cast<uint32_t>(FHeight * 2));
  Put16(S, 1);
  Put16(S, 32);
  Put32(S, BI_RGB);
  Put32(S, static_cast<uint32_t>(Bytes - 40));
  Put32(S, 0);
  Put32(S, 0);
  Put32(S, 0);
  Put32(S, 0);
  for (int32_t Y = FHeight - 1; Y >= 0; --Y)
    for (int32_t X = 0; X < FWidth; ++X) {
      const size_t I = static_cast<size_t>(Y) * FWidth + X;
      // Opaque pixels get a full alpha byte and transparent ones 0. DecodeDib drops that byte
      // again and takes transparency from the mask rows written below.
      Put32(S, (FPixels[I] & 0xFFFFFF) | (FMask[I] ? 0 : 0xFF000000u));
    }
  for (int32_t Y = FHeight - 1; Y >= 0; --Y) {
    // Mask rows are padded to four bytes here, unlike the two-byte rows Rebuild passes to
    // CreateBitmap.
    std::string Row(MStride, '\0');
    for (int32_t X = 0; X < FWidth; ++X)
      if (FMask[static_cast<size_t>(Y) * FWidth + X]) Row[X / 8] = static_cast<char>(Row[X / 8] | (0x80 >> (X % 8)));
    S += Row;
  }
  Stream->WriteBuffer(S.data(), static_cast<int32_t>(S.size()));
}

void TIcon::Draw(TCanvas* ACanvas, const TRect& R) {
  // An empty icon draws nothing; otherwise it is stretched to fill R.
  if (!FHandle) return;
  DrawIconEx(ACanvas->GetHandle(), R.left, R.top, FHandle, RectWidth(R), RectHeight(R), 0, nullptr, DI_NORMAL);
}

// ---------------------------------------------------------------------------------------
// TPicture and the registry of graphic classes by file extension.
namespace {
struct FileFormat {
  // Kept without the dot; lookups put the text they get into the same form before comparing.
  std::string Extension;  // upper case
  std::string Description;
  TGraphicClass Class;
};
// Guards the list from Formats(), which must only be used while this is held. Being created on
// first use, both also work for classes registered during static initialisation.
std::mutex& FormatsMutex() {
  static std::mutex M;
  return M;
}
std::vector<FileFormat>& Formats() {
  static std::vector<FileFormat> F = {{"BMP", "Bitmaps", TBitmap::StaticClass()},
                                      {"ICO", "Icons", TIcon::StaticClass()},
                                      {"JPG", "JPEG Image File", TJPEGImage::StaticClass()},
                                      {"JPEG", "JPEG Image File", TJPEGImage::StaticClass()},
                                      {"PNG", "Portable Network Graphics", TPngImage::StaticClass()}};
  return F;
}
}  // namespace

void TPicture::RegisterFileFormat(const std::string& Extension, const std::string& Description,
                                  TGraphicClass GraphicClass) {
  std::lock_guard<std::mutex> L(FormatsMutex());
  const std::string E = UpperCase(Extension);
  // Registering a known extension replaces its entry, so a program can put its own class in place
  // of a built-in one.
  for (FileFormat& F : Formats())
    if (F.Extension == E) {
      F.Description = Description;
      F.Class = GraphicClass;
      return;
    }
  Formats().push_back({E, Description, GraphicClass});
}

void TPicture::UnregisterGraphicClass(TGraphicClass GraphicClass) {
  std::lock_guard<std::mutex> L(FormatsMutex());
  auto& F = Formats();
  // Removes every extension of the class: for TJPEGImage both JPG and JPEG go.
  F.erase(std::remove_if(F.begin(), F.end(), [&](const FileFormat& X) { return X.Class == GraphicClass; }), F.end());
}

// Accepts "bmp", ".bmp" or "BMP" alike and returns null for an unknown extension.
TGraphicClass TPicture::GraphicClassForExtension(std::string_view Extension) {
  std::lock_guard<std::mutex> L(FormatsMutex());
  if (!Extension.empty() && Extension[0] == '.') Extension.remove_prefix(1);
  const std::string E = UpperCase(std::string(Extension));
  for (const FileFormat& F : Formats())
    if (F.Extension == E) return F.Class;
  return nullptr;
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

// Passes on the change event of the graphic the picture owns.
void TPicture::GraphicChanged(TObject*) { OnChange(this); }

// Stores a copy of the same class as Value, which remains the caller's. The copy is finished
// before the old graphic is replaced, so a failing Assign loses nothing, and the handler is
// attached after it so that copying causes just the one event at the end.
void TPicture::SetGraphic(TGraphic* Value) {
  if (!Value) {
    FGraphic.reset();
    OnChange(this);
    return;
  }
  if (Value == FGraphic.get()) return;
  std::unique_ptr<TGraphic> New(static_cast<TGraphic*>(Value->ClassType()->Create()));
  New->Assign(Value);
  New->OnChange = MakeEvent(this, &TPicture::GraphicChanged);
  FGraphic = std::move(New);
  OnChange(this);
}

void TPicture::Assign(TPersistent* Source) {
  if (!Source) return SetGraphic(nullptr);
  // Assigning a picture that holds no graphic clears this one.
  if (auto* P = dynamic_cast<TPicture*>(Source)) return SetGraphic(P->GetGraphic());
  if (auto* G = dynamic_cast<TGraphic*>(Source)) return SetGraphic(G);
  TPersistent::Assign(Source);
}

// Unlike SetGraphic this makes no copy: the picture becomes the owner of the object itself.
void TPicture::TakeGraphic(std::unique_ptr<TGraphic> Value) {
  if (!Value) {
    SetGraphic(nullptr);
    return;
  }
  Value->OnChange = MakeEvent(this, &TPicture::GraphicChanged);
  FGraphic = std::move(Value);
  OnChange(this);
}

// A graphic of another class is replaced by an empty bitmap, so calling this on a picture with an
// icon discards the icon, without an event. The result belongs to the picture and must not be
// deleted.
TBitmap* TPicture::GetBitmap() {
  if (!dynamic_cast<TBitmap*>(FGraphic.get())) {
    FGraphic = std::make_unique<TBitmap>();
    FGraphic->OnChange = MakeEvent(this, &TPicture::GraphicChanged);
  }
  return static_cast<TBitmap*>(FGraphic.get());
}

// Works like GetBitmap: anything but an icon is discarded for an empty one.
TIcon* TPicture::GetIcon() {
  if (!dynamic_cast<TIcon*>(FGraphic.get())) {
    FGraphic = std::make_unique<TIcon>();
    FGraphic->OnChange = MakeEvent(this, &TPicture::GraphicChanged);
  }
  return static_cast<TIcon*>(FGraphic.get());
}

void TPicture::LoadFromFile(const std::string& FileName) {
  // A dot before the last slash belongs to a folder: "a.b/file" has no extension.
  const size_t Dot = FileName.find_last_of('.');
  const size_t Slash = FileName.find_last_of("/\\");
  const std::string Ext =
      Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash) ? "" : FileName.substr(Dot + 1);
  TGraphicClass C = GraphicClassForExtension(Ext);
  if (!C) throw EInvalidGraphic(SUnknownExtension, {Ext});
  std::unique_ptr<TGraphic> New(static_cast<TGraphic*>(C->Create()));
  New->LoadFromFile(FileName);  // the old graphic stays when this fails
  New->OnChange = MakeEvent(this, &TPicture::GraphicChanged);
  FGraphic = std::move(New);
  OnChange(this);
}

void TPicture::SaveToFile(const std::string& FileName) {
  // Without a graphic nothing is written and no error is raised. The format is that of the
  // graphic; the extension of FileName is not looked at here.
  if (FGraphic) FGraphic->SaveToFile(FileName);
}
