// The screen overlay on X (platform/ScreenOverlay.h): the region that inverting blits on
// the desktop's DC toggled, shown as an override-redirect window shaped to it with the
// SHAPE extension. The window takes no input (an empty input shape), so the pointer and
// its events pass to whatever lies below, and it is none of the user layer's windows, so
// WindowFromPoint never finds it. It is tiled with the selection pattern (set bits black,
// the others white), aligned to the screen like the brush. Nothing is drawn on the root
// window: under a compositor that would never be seen.

#include <cstdlib>

#include "platform/ScreenOverlay.h"
#include "platform/backend/x11/X11BackendImpl.h"

namespace klv::platform::x11 {

namespace {
// Values of the SHAPE protocol (shapeconst.h).
constexpr int kShapeSet = 0;
constexpr int kShapeBounding = 0;
constexpr int kShapeInput = 2;
constexpr int kUnsorted = 0;
}  // namespace

void X11Backend::FreeOverlay() {
  if (overlayWin_) XDestroyWindow(dpy_, overlayWin_);
  if (overlayTile_) XFreePixmap(dpy_, overlayTile_);
  overlayWin_ = 0;
  overlayTile_ = 0;
  overlayMapped_ = false;
}

void X11Backend::ShowScreenOverlay(const ScreenOverlay& overlay) {
  std::lock_guard<std::mutex> lock(mu_);
  if (overlay.region.IsEmpty()) {
    if (overlayMapped_) XUnmapWindow(dpy_, overlayWin_);
    overlayMapped_ = false;
    Flush();
    return;
  }
  if (!shapeUsable_) {
    if (gDebug.load()) std::fprintf(stderr, "klv x11: no SHAPE extension, selections are not shown\n");
    return;
  }
  const RECT b = overlay.region.Bounds();
  const int w = int(b.right - b.left), h = int(b.bottom - b.top);
  if (!overlayWin_) {
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.border_pixel = 0;
    attrs.colormap = colormap_;
    overlayWin_ = XCreateWindow(dpy_, root_, int(b.left), int(b.top), unsigned(w), unsigned(h), 0, depth_, InputOutput,
                                visual_, CWOverrideRedirect | CWBorderPixel | CWColormap, &attrs);
    shape_.combineRectangles(dpy_, overlayWin_, kShapeInput, 0, 0, nullptr, 0, kShapeSet, kUnsorted);
    overlayTile_ = XCreatePixmap(dpy_, overlayWin_, 8, 8, unsigned(depth_));
  }
  // The tile starts at the window's corner; the pattern is aligned to the screen.
  const unsigned long black = 0, white = 0xFFFFFF;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      int sx = int((b.left + x) & 7), sy = int((b.top + y) & 7);
      bool set = (overlay.pattern[size_t(sy)] & (0x80 >> sx)) != 0;
      XSetForeground(dpy_, gc_, set ? black : white);
      XDrawPoint(dpy_, overlayTile_, gc_, x, y);
    }
  XSetWindowBackgroundPixmap(dpy_, overlayWin_, overlayTile_);
  std::vector<XRectangle> rects;
  rects.reserve(overlay.region.Rects().size());
  for (const RECT& r : overlay.region.Rects())
    rects.push_back(XRectangle{short(r.left - b.left), short(r.top - b.top), (unsigned short)(r.right - r.left),
                               (unsigned short)(r.bottom - r.top)});
  XMoveResizeWindow(dpy_, overlayWin_, int(b.left), int(b.top), unsigned(w), unsigned(h));
  shape_.combineRectangles(dpy_, overlayWin_, kShapeBounding, 0, 0, rects.data(), int(rects.size()), kShapeSet,
                           kUnsorted);
  XClearWindow(dpy_, overlayWin_);
  if (!overlayMapped_)
    XMapRaised(dpy_, overlayWin_);
  else
    XRaiseWindow(dpy_, overlayWin_);
  overlayMapped_ = true;
  overlayRect_ = b;
  Flush();
}

}  // namespace klv::platform::x11
