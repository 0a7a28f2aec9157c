// Test helper: a memory DC over a fresh 32-bit bitmap, with pixel access.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "platform/Surface.h"
#include "platform/win32_gdi.h"

// RECT comparisons and printing for assertions (RECT lives in the global namespace).
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& o, const RECT& r) {
  return o << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace klv::platform::testing {

class Canvas {
 public:
  Canvas(int w, int h, COLORREF fill = RGB(255, 255, 255)) : w_(w), h_(h) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bmp_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old_ = SelectObject(dc_, bmp_);
    Fill(fill);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bmp_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bmp_; }
  int w() const { return w_; }
  int h() const { return h_; }
  void Fill(COLORREF c) {
    Surface* s = SurfaceOfBitmap(bmp_);
    s->Fill(ColorRefToPixel(c));
  }
  // The pixel as a COLORREF, read straight from the bitmap (no clipping).
  COLORREF At(int x, int y) const { return PixelToColorRef(SurfaceOfBitmap(bmp_)->At(x, y) & 0xFFFFFF); }
  // Count of pixels of colour c in the rectangle.
  int Count(COLORREF c, RECT r) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += At(x, y) == c;
    return n;
  }
  int Count(COLORREF c) const { return Count(c, RECT{0, 0, w_, h_}); }
  // Bounding box of pixels different from `bg` (empty rect when none).
  RECT InkBox(COLORREF bg) const {
    return BoxWhere([&](COLORREF c) { return c != bg; });
  }
  // Bounding box of the pixels of colour `c` (empty rect when none).
  RECT BoxOf(COLORREF c) const {
    return BoxWhere([&](COLORREF p) { return p == c; });
  }
  template <class Pred>
  RECT BoxWhere(Pred take) const {
    RECT b{w_, h_, 0, 0};
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (take(At(x, y))) {
          b.left = std::min<LONG>(b.left, x);
          b.top = std::min<LONG>(b.top, y);
          b.right = std::max<LONG>(b.right, x + 1);
          b.bottom = std::max<LONG>(b.bottom, y + 1);
        }
    if (b.left >= b.right) return RECT{0, 0, 0, 0};
    return b;
  }
  // One text row as '#' (not bg) and '.' characters, for readable failures.
  std::string RowString(int y, int x0, int x1, COLORREF bg) const {
    std::string s;
    for (int x = x0; x < x1; ++x) s.push_back(At(x, y) == bg ? '.' : '#');
    return s;
  }
  std::string ColString(int x, int y0, int y1, COLORREF bg) const {
    std::string s;
    for (int y = y0; y < y1; ++y) s.push_back(At(x, y) == bg ? '.' : '#');
    return s;
  }

 private:
  int w_, h_;
  HDC dc_;
  HBITMAP bmp_;
  HGDIOBJ old_;
};

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

}  // namespace klv::platform::testing
