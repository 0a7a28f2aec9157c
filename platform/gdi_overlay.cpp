// The screen overlay (platform/ScreenOverlay.h): the desktop's DC, whose inverting blits
// toggle a region of the screen instead of drawing pixels. The window layer shows the
// region through the display backend when the DC is released.
#include "platform/ScreenOverlay.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/Surface.h"
#include "platform/gdi_internal.h"

namespace klv::platform {
namespace {

std::mutex& OverlayMutex() {
  static std::mutex m;
  return m;
}

ScreenOverlay& Overlay() {
  static ScreenOverlay o;
  return o;
}

// Text measuring on the screen DC needs a surface to stand on; nothing is drawn into it.
Surface& Dummy() {
  static thread_local Surface s(1, 1);
  return s;
}

// The 8x8 pattern a brush inverts with: a bit per pixel whose colour is not black (an
// exclusive or with black changes nothing).
OverlayPattern PatternOf(const gdi::DCObj* dc, HBRUSH brush) {
  OverlayPattern bits{};
  const gdi::BrushObj* b = gdi::GetBrush(brush);
  if (!b) return bits;
  if (b->style != BS_PATTERN && b->style != BS_DIBPATTERN && b->style != BS_DIBPATTERNPT && b->style != BS_PATTERN8X8) {
    COLORREF c = b->dcBrush ? dc->st.dcBrush : b->color;
    if ((c & 0xFFFFFF) != 0) bits.fill(0xFF);
    return bits;
  }
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint32_t v = 0;
      if (b->bigPattern.empty()) {
        v = b->pattern[y * 8 + x];
        if (b->monoPattern) v = v ? (dc->st.bk & 0xFFFFFF) : (dc->st.text & 0xFFFFFF);
      } else {
        v = b->bigPattern[static_cast<size_t>(y % b->patH) * b->patW + x % b->patW];
      }
      if ((v & 0xFFFFFF) != 0) bits[y] |= static_cast<uint8_t>(0x80 >> x);
    }
  return bits;
}

}  // namespace

namespace gdi {

bool OverlayBrushRect(DCObj* dc, const RECT& logical, HBRUSH brush, uint8_t rop) {
  // PATINVERT (pattern xor destination) and DSTINVERT are the only operations that can
  // be shown without knowing the pixels below; the rest draws nowhere, as before.
  if (rop != 0x5A && rop != 0x55) return true;
  RECT d = LPtoDPRect(dc->st, logical);
  OffsetRect(&d, dc->origin.x, dc->origin.y);
  if (d.right <= d.left || d.bottom <= d.top) return true;
  Region r(d);
  r &= dc->sysClip;
  if (dc->st.hasClip) {
    Region app = dc->st.clip;
    app.Offset(dc->origin.x, dc->origin.y);
    r &= app;
  }
  OverlayPattern bits;
  if (rop == 0x55)
    bits.fill(0xFF);
  else
    bits = PatternOf(dc, brush);
  if (r.IsEmpty() || bits == OverlayPattern{}) return true;
  std::lock_guard<std::mutex> lk(OverlayMutex());
  ScreenOverlay& o = Overlay();
  o.region ^= r;
  o.pattern = bits;
  ++o.serial;
  return true;
}

}  // namespace gdi

ScreenOverlay GetScreenOverlay() {
  std::lock_guard<std::mutex> lk(OverlayMutex());
  return Overlay();
}

HDC CreateScreenOverlayDC(SIZE screen) {
  HDC h = CreateSurfaceDC(&Dummy(), POINT{0, 0}, Region(RECT{0, 0, screen.cx, screen.cy}));
  if (gdi::DCObj* dc = gdi::DCOf(h)) dc->screenOverlay = true;
  return h;
}

bool IsScreenOverlayDC(HDC h) {
  gdi::DCObj* dc = gdi::DCOf(h);
  return dc && dc->screenOverlay;
}

void ResetScreenOverlay() {
  std::lock_guard<std::mutex> lk(OverlayMutex());
  ScreenOverlay& o = Overlay();
  if (o.region.IsEmpty()) return;
  o.region = Region();
  ++o.serial;
}

namespace {
std::atomic<ScreenPixelReader> g_pixelReader{nullptr};
}  // namespace

void SetScreenPixelReader(ScreenPixelReader reader) { g_pixelReader.store(reader); }

bool ReadScreenPixel(POINT screenPt, COLORREF& color) {
  ScreenPixelReader reader = g_pixelReader.load();
  return reader && reader(screenPt, color);
}

namespace {
std::atomic<ScreenRectReader> g_rectReader{nullptr};
}  // namespace

void SetScreenRectReader(ScreenRectReader reader) { g_rectReader.store(reader); }

bool ReadScreenRect(RECT r, std::vector<COLORREF>& colors) {
  if (ScreenRectReader reader = g_rectReader.load()) return reader(r, colors);
  colors.assign(size_t(std::max<LONG>(r.right - r.left, 0)) * size_t(std::max<LONG>(r.bottom - r.top, 0)), CLR_INVALID);
  bool any = false;
  size_t i = 0;
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x, ++i) any |= ReadScreenPixel(POINT{x, y}, colors[i]);
  return any;
}

}  // namespace klv::platform
