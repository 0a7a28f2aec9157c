// A top-down 32-bit DIB section selected into its own memory DC: the off-screen surface
// of the bars' glyph painting and of the menus' blended shadows. Free() lets both go.
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace kdbar {

// The bitmap and memory DC of an off-screen surface.
struct TDibStore {
  HBITMAP Bitmap = nullptr;
  HDC DC = nullptr;
  HGDIOBJ Old = nullptr;
  uint32_t* Bits = nullptr;
  int W = 0, H = 0;
  bool Make(int AW, int AH) {
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    Info.bmiHeader.biWidth = AW;
    Info.bmiHeader.biHeight = -AH;
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    Info.bmiHeader.biCompression = BI_RGB;
    void* B = nullptr;
    Bitmap = CreateDIBSection(nullptr, &Info, DIB_RGB_COLORS, &B, nullptr, 0);
    Bits = static_cast<uint32_t*>(B);
    DC = CreateCompatibleDC(nullptr);
    if (Bitmap && DC) Old = SelectObject(DC, Bitmap);
    W = AW;
    H = AH;
    return Bits && DC && Old;
  }
  void Free() {
    if (DC) {
      if (Old) SelectObject(DC, Old);
      DeleteDC(DC);
    }
    if (Bitmap) DeleteObject(Bitmap);
    *this = TDibStore();
  }
};

}  // namespace kdbar
