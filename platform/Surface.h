// A 32-bit pixel surface (0x00RRGGBB per pixel) that device contexts draw into, and
// the entry points the window layer uses to get a device context over a part of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Png.h"
#include "platform/Region.h"
#include "platform/win32_types.h"

namespace klv::platform {

class Surface {
 public:
  Surface() = default;
  // Owned, zero-filled (black) pixels.
  Surface(int width, int height);
  // Owned pixels, every one `rgb` (written once, not cleared first).
  Surface(int width, int height, uint32_t rgb);
  // Borrowed pixels: `stride` is the distance between rows in pixels and may be
  // negative (bottom-up memory such as a DIB section).
  Surface(uint32_t* pixels, int width, int height, ptrdiff_t stride);

  Surface(Surface&&) noexcept = default;
  Surface& operator=(Surface&&) noexcept = default;
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // Reallocates owned pixels (contents are lost, filled with black).
  void Resize(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  ptrdiff_t Stride() const { return stride_; }
  bool Owned() const { return owned_ != nullptr; }
  uint32_t* Row(int y) { return pixels_ + stride_ * y; }
  const uint32_t* Row(int y) const { return pixels_ + stride_ * y; }
  // Unchecked: callers clip first.
  uint32_t& At(int x, int y) { return Row(y)[x]; }
  uint32_t At(int x, int y) const { return Row(y)[x]; }
  // Checked read: 0xFFFFFFFF outside.
  uint32_t Pixel(int x, int y) const {
    return (x < 0 || y < 0 || x >= width_ || y >= height_) ? 0xFFFFFFFFu : At(x, y);
  }
  void Fill(uint32_t rgb);
  RECT Bounds() const { return RECT{0, 0, width_, height_}; }

 private:
  std::unique_ptr<uint32_t[]> owned_;
  uint32_t* pixels_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  ptrdiff_t stride_ = 0;
};

// Sets `count` pixels from `dst` on to `value`, sixteen bytes a store: the plain loop the
// compiler makes of std::fill at this optimisation level stores one pixel at a time, and
// fills (backgrounds, new surfaces) are most of what painting writes.
inline void FillPixels(uint32_t* dst, size_t count, uint32_t value) {
  typedef uint32_t Quad __attribute__((vector_size(16)));
  const Quad q = {value, value, value, value};
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __builtin_memcpy(dst + i, &q, sizeof q);
    __builtin_memcpy(dst + i + 4, &q, sizeof q);
  }
  for (; i < count; ++i) dst[i] = value;
}

// Pixel value <-> COLORREF (0x00BBGGRR).
constexpr uint32_t ColorRefToPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
constexpr COLORREF PixelToColorRef(uint32_t p) { return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16); }

// A device context drawing into `surface`: logical (0,0) maps to `origin` (surface
// coordinates) and output is limited to `clip` (surface coordinates) and the surface.
// The surface must outlive the DC. Release with ReleaseSurfaceDC.
HDC CreateSurfaceDC(Surface* surface, POINT origin, const Region& clip);
// Changes the visible area of an existing surface DC (surface coordinates).
void SetSurfaceDCClip(HDC dc, POINT origin, const Region& clip);
BOOL ReleaseSurfaceDC(HDC dc);
// The surface a DC draws into (a memory DC's selected bitmap, or the surface of a
// surface DC), or nullptr.
Surface* SurfaceOfDC(HDC dc);
// The pixels of a bitmap handle, or nullptr.
Surface* SurfaceOfBitmap(HBITMAP bitmap);

// The screen size GetDeviceCaps reports (HORZRES, VERTRES); the window layer sets it
// from the display. Defaults to 1280x1024.
void SetScreenSize(int width, int height);
SIZE ScreenSize();

// PNG files (8-bit RGB). Write returns false and sets `error` on failure; the bitmap and
// device-context forms are in Png.h.
bool WritePng(const Surface& surface, const std::string& path, std::string* error = nullptr);
// Reads an 8-bit RGB/RGBA/gray/palette PNG into an owned surface; with keepAlpha each
// pixel's alpha (not premultiplied) stands in its top byte, else the top byte is 0.
bool ReadPng(const std::string& path, Surface* out, std::string* error = nullptr, bool keepAlpha = false);

}  // namespace klv::platform
