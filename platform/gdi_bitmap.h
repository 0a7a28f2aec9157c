// DIB format conversions shared by the bitmap and blit code.
#pragma once

#include <vector>

#include "platform/gdi_internal.h"

namespace klv::platform::gdi {

// One DIB layout: rows of `stride` bytes, bottom-up unless topDown.
struct DibFormat {
  int width = 0, height = 0, bpp = 32;
  bool topDown = false;
  size_t stride = 0;
  DWORD compression = BI_RGB;
  uint32_t masks[3]{0xFF0000, 0x00FF00, 0x0000FF};
  std::vector<uint32_t> palette;  // pixels (0x00RRGGBB)

  bool Parse(const BITMAPINFO* bmi, UINT usage);
  void FromBitmap(const BitmapObj& bm);
  uint32_t Read(const uint8_t* row, int x) const;
  void Write(uint8_t* row, int x, uint32_t px) const;
  int Nearest(uint32_t px) const;

 private:
  mutable uint32_t lastPx = 0;
  mutable int lastIdx = -1;
};

// Decodes a whole DIB into a top-down surface. False for an unsupported header.
bool DecodeDib(const BITMAPINFO* bmi, const void* bits, UINT usage, Surface& out, bool* mono);
HBITMAP NewBitmap(int w, int h, int bpp);

}  // namespace klv::platform::gdi
