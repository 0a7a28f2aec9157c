// The display backend: chosen once, at first use (x11 when DISPLAY is set, headless
// otherwise or when KLV_BACKEND says so), or installed by a test.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ScreenOverlay.h"
#include "platform/user_internal.h"

#if __has_include("platform/backend/x11/X11Backend.h")
#include "platform/backend/x11/X11Backend.h"
// Holds the one display backend of the process and creates it when GetBackend is first called. The
// screen readers registered at start-up go through GetBackend at each call, so they follow a
// backend installed later. One mutex guards the pointer, not the use of the object behind it.
#define KLV_HAVE_X11_BACKEND 1
#endif

namespace klv::platform {

namespace {
std::mutex g_backendMutex;
std::unique_ptr<Backend> g_backend;

bool ReadDisplayPixel(POINT screenPt, COLORREF& color) { return GetBackend().ReadScreenPixel(screenPt, color); }
// The desktop's DC reads its pixels from whichever display is chosen.
[[maybe_unused]] const bool g_pixelReaderSet = (SetScreenPixelReader(&ReadDisplayPixel), true);
bool ReadDisplayRect(RECT r, std::vector<COLORREF>& colors) { return GetBackend().ReadScreenRect(r, colors); }
[[maybe_unused]] const bool g_rectReaderSet = (SetScreenRectReader(&ReadDisplayRect), true);
}  // namespace

// Fills colors row by row: in a rectangle 10 wide, the pixel 3 right and 2 down is at index 23.
// Pixels that cannot be read keep their place, and true means that at least one was read.
bool Backend::ReadScreenRect(RECT r, std::vector<COLORREF>& colors) {
  colors.assign(size_t(std::max<LONG>(r.right - r.left, 0)) * size_t(std::max<LONG>(r.bottom - r.top, 0)), CLR_INVALID);
  bool any = false;
  size_t i = 0;
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x, ++i) any |= ReadScreenPixel(POINT{x, y}, colors[i]);
  return any;
}

Backend& GetBackend() {
  std::lock_guard<std::mutex> lk(g_backendMutex);
  if (!g_backend) {
    const char* forced = std::getenv("KLV_BACKEND");
    std::string want = forced ? forced : "";
    if (want.empty()) want = std::getenv("DISPLAY") ? "x11" : "headless";
#ifdef KLV_HAVE_X11_BACKEND
    if (want == "x11") {
      std::string err;
      g_backend = CreateX11Backend(err);
      if (!g_backend) std::fprintf(stderr, "kelvora: cannot use the X display (%s); running headless\n", err.c_str());
    }
#endif
    // Reached for any choice other than x11 and also when the X display failed, so the pointer is
    // set on return.
    if (!g_backend) g_backend = CreateHeadlessBackend();
  }
  return *g_backend;
}

bool HaveBackend() {
  std::lock_guard<std::mutex> lk(g_backendMutex);
  return g_backend != nullptr;
}

const char* DisplayBackendName() { return GetBackend().Name(); }

// Destroys the former backend, so references taken from GetBackend before end here. A null pointer
// makes the next GetBackend choose again.
void SetBackend(std::unique_ptr<Backend> backend) {
  std::lock_guard<std::mutex> lk(g_backendMutex);
  g_backend = std::move(backend);
}

}  // namespace klv::platform
