// System metrics and parameters, monitors, cursors and standard icons, sounds.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/user_internal.h"

namespace klv::platform::user {

namespace {

// One predefined cursor: the id LoadCursor looks up and the shape the backend is told to show. Its
// address, not its id, serves as the HCURSOR.
struct StdCursor {
  WORD id;
  CursorShape shape;
};

// LoadCursor hands out pointers into this array and ShapeOfCursor compares handles against them,
// so the entries must keep their addresses. Two ids may share a shape, as 32512 and 32641 both
// give Arrow, but their handles still differ.
StdCursor g_cursors[] = {
    {32512, CursorShape::Arrow},  {32513, CursorShape::IBeam},    {32514, CursorShape::Wait},
    {32515, CursorShape::Cross},  {32516, CursorShape::UpArrow},  {32640, CursorShape::SizeAll},
    {32641, CursorShape::Arrow},  {32642, CursorShape::SizeNWSE}, {32643, CursorShape::SizeNESW},
    {32644, CursorShape::SizeWE}, {32645, CursorShape::SizeNS},   {32646, CursorShape::SizeAll},
    {32648, CursorShape::No},     {32649, CursorShape::Hand},     {32650, CursorShape::AppStarting},
    {32651, CursorShape::Help},
};

// Meaningful only while g_workAreaSet is true; dropping the override clears the flag and leaves
// the old rectangle here.
RECT g_workArea{0, 0, 0, 0};
bool g_workAreaSet = false;

// The same value as MonitorHandle(0), the primary monitor, for use without fetching the monitor
// list.
HMONITOR TheMonitor() { return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(0x10001)); }

// The origin is fixed at 0,0, so right and bottom double as width and height; GetSystemMetrics
// relies on that.
RECT ScreenRect() {
  SIZE s = GetBackend().ScreenSize();
  return RECT{0, 0, s.cx, s.cy};
}

RECT WorkArea() { return g_workAreaSet ? g_workArea : GetBackend().WorkArea(); }

// The monitors as the backend reports them; the primary's work area is the one
// SPI_SETWORKAREA set, when set.
std::vector<NativeMonitor> MonitorList() {
  // The backend is asked afresh on each call, so an index means something only against the list it
  // came from.
  std::vector<NativeMonitor> m = GetBackend().Monitors();
  // With nothing reported, one monitor is made up from the screen size. Callers can therefore
  // count on at least one entry, and front() below is valid.
  if (m.empty()) m.push_back(NativeMonitor{ScreenRect(), GetBackend().WorkArea()});
  if (g_workAreaSet) m.front().work = g_workArea;
  return m;
}

// Index plus 0x10001, so no monitor gets a null handle: monitor 0 is 0x10001, monitor 2 is
// 0x10003. Index 0 stands for the primary everywhere here.
HMONITOR MonitorHandle(size_t index) { return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(0x10001 + index)); }
// The reverse of MonitorHandle, bounded by the current count: with two monitors 0x10002 gives 1,
// while 0x10003 and null give -1.
int MonitorIndex(HMONITOR monitor, size_t count) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(monitor);
  return v >= 0x10001 && v < 0x10001 + count ? int(v - 0x10001) : -1;
}

void ClassicFont(LOGFONTA* lf, bool bold) {
  // Fields not set below must read as zero, since callers pass structures with unknown contents.
  std::memset(lf, 0, sizeof *lf);
  // A negative height asks for the character height, without the internal leading that a positive
  // cell height includes.
  lf->lfHeight = -11;
  lf->lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf->lfCharSet = RUSSIAN_CHARSET;
  std::strcpy(lf->lfFaceName, "Tahoma");
}

}  // namespace

// Null means Hidden and a g_cursors entry gives its own shape. Anything else is called Custom
// without a check that the handle is valid, so callers must be ready for the later pixel lookup to
// fail.
CursorShape ShapeOfCursor(HCURSOR c) {
  if (!c) return CursorShape::Hidden;
  for (auto& sc : g_cursors)
    if (reinterpret_cast<HCURSOR>(&sc) == c) return sc.shape;
  return CursorShape::Custom;
}

// Shows the cursor on the top-level window above the given one, or on the foreground window when
// that is null. With neither there is nothing to update and the call has no effect.
void SetCursorFromHandle(Window* over, HCURSOR cursor) {
  Window* top = over ? TopLevelOf(over) : FromHandle(G().foreground);
  if (!top) return;
  // A negative show count hides the cursor whatever the handle is; the handle counts again once
  // ShowCursor brings the count back to 0.
  CursorShape shape = G().cursorShowCount < 0 ? CursorShape::Hidden : ShapeOfCursor(cursor);
  if (shape != CursorShape::Custom) {
    GetBackend().SetCursorShape(top->hwnd, shape, nullptr);
    return;
  }
  CustomCursor cc;
  std::vector<uint32_t> px;
  // A custom handle whose pixels can't be read falls back to the arrow, so the pointer stays
  // visible.
  if (!IconPixels(cursor, cc.width, cc.height, cc.hotSpot, px)) {
    GetBackend().SetCursorShape(top->hwnd, CursorShape::Arrow, nullptr);
    return;
  }
  // This borrows the buffer of px, which dies when the function returns, so the pointer is good
  // only for the duration of the backend call.
  cc.pixels = px.data();
  GetBackend().SetCursorShape(top->hwnd, CursorShape::Custom, &cc);
}

// Flattens an icon or cursor to 32-bit pixels that are either fully opaque or zero. It fails when
// the icon has no information or no mask surface, and then leaves the output arguments as they
// were.
bool IconPixels(HICON icon, int& width, int& height, POINT& hotSpot, std::vector<uint32_t>& px) {
  ICONINFO ii{};
  if (!GetIconInfo(icon, &ii)) return false;
  Surface* color = ii.hbmColor ? SurfaceOfBitmap(ii.hbmColor) : nullptr;
  Surface* mask = ii.hbmMask ? SurfaceOfBitmap(ii.hbmMask) : nullptr;
  bool ok = mask != nullptr;
  if (mask) {
    // Without a colour bitmap the mask holds both halves: AND above, XOR below.
    int w = mask->Width();
    // A 32x64 mask without colour describes a 32x32 image; with a colour bitmap the mask has the
    // image's own height.
    int h = color ? mask->Height() : mask->Height() / 2;
    px.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // A set AND bit marks the pixel as transparent, and it wins over whatever the colour or
        // XOR half holds there.
        bool transparent = (mask->At(x, y) & 0xFFFFFF) != 0;
        // Without a colour bitmap the XOR bit lies h rows further down in the same mask and yields
        // pure white or black.
        uint32_t c = color ? color->At(x, y) & 0xFFFFFF : ((mask->At(x, y + h) & 0xFFFFFF) ? 0xFFFFFF : 0);
        px[static_cast<size_t>(y) * w + x] = transparent ? 0 : (0xFF000000u | c);
      }
    width = w;
    height = h;
    hotSpot = POINT{static_cast<LONG>(ii.xHotspot), static_cast<LONG>(ii.yHotspot)};
  }
  // The bitmaps GetIconInfo gave are released here on the failure path too, and only after the
  // last read through their surfaces.
  if (ii.hbmColor) DeleteObject(ii.hbmColor);
  if (ii.hbmMask) DeleteObject(ii.hbmMask);
  return ok;
}

// The window's own icons come first, then those of its class. Nothing happens until the native
// window exists.
void UpdateNativeIcon(Window* w) {
  if (!w || !w->nativeCreated) return;
  HICON big = w->bigIcon ? w->bigIcon : w->cls ? w->cls->icon : nullptr;
  HICON small = w->smallIcon ? w->smallIcon : w->cls ? w->cls->iconSm : nullptr;
  std::vector<NativeIconImage> images;
  // The small icon goes first, so when both have the same size the small one is kept and the big
  // one dropped.
  for (HICON icon : {small, big}) {
    NativeIconImage img;
    POINT hot{0, 0};
    if (!icon || !IconPixels(icon, img.width, img.height, hot, img.pixels)) continue;
    bool have = false;
    // Images are told apart by size alone: 16x16 and 32x32 both stay, while a second 32x32 is
    // skipped even if its picture differs.
    for (auto& i : images) have = have || (i.width == img.width && i.height == img.height);
    if (!have) images.push_back(std::move(img));
  }
  // The list can be empty here, when no icon is set or none could be read; the backend is still
  // told.
  GetBackend().SetNativeIcon(w->hwnd, images);
}

}  // namespace klv::platform::user

using namespace klv::platform;
using namespace klv::platform::user;

// Fixed classic values, except for the metrics derived from the screen or the work area. An
// unlisted index gives 0, which a caller can't tell from a metric whose value is 0.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return ScreenRect().right;
    case SM_CYSCREEN: return ScreenRect().bottom;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 16;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    // These go through WorkArea, so a rectangle set with SPI_SETWORKAREA changes them at once.
    case SM_CXFULLSCREEN: return WorkArea().right - WorkArea().left;
    // The 19 is the caption height reported for SM_CYCAPTION: a work area 1040 high leaves 1021.
    // The two must change together.
    case SM_CYFULLSCREEN: return WorkArea().bottom - WorkArea().top - 19;
    case SM_MOUSEPRESENT: return 1;
    case SM_SWAPBUTTON: return 0;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_MENUDROPALIGNMENT: return 0;
    case SM_DBCSENABLED: return 0;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXMINSPACING: return 160;
    case SM_CYMINSPACING: return 24;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 16;
    case SM_CXSMSIZE: return 12;
    case SM_CYSMSIZE: return 15;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE: return 18;
    case SM_ARRANGE: return 8;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 24;
    case SM_CXMAXTRACK: return ScreenRect().right + 12;
    case SM_CYMAXTRACK: return ScreenRect().bottom + 12;
    case SM_CXMAXIMIZED: return WorkArea().right - WorkArea().left + 8;
    case SM_CYMAXIMIZED: return WorkArea().bottom - WorkArea().top + 8;
    case SM_NETWORK: return 3;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_MOUSEWHEELPRESENT: return 1;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    case SM_CXVIRTUALSCREEN: return ScreenRect().right;
    case SM_CYVIRTUALSCREEN: return ScreenRect().bottom;
    case SM_CMONITORS:
    case SM_SAMEDISPLAYFORMAT: return 1;
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER: return 1;
  }
  return 0;
}

// Answers queries with fixed settings and keeps state only for the work area and the double-click
// time. An action that isn't listed returns FALSE and leaves the caller's buffer alone.
BOOL SystemParametersInfo(UINT action, UINT param, LPVOID pv, UINT) {
  // The three helpers differ in the type they write through, which must match what the caller's
  // pointer refers to for that action. A null pointer gives FALSE.
  auto setBool = [&](BOOL v) {
    if (!pv) return FALSE;
    *static_cast<BOOL*>(pv) = v;
    return TRUE;
  };
  auto setInt = [&](int v) {
    if (!pv) return FALSE;
    *static_cast<int*>(pv) = v;
    return TRUE;
  };
  auto setUint = [&](UINT v) {
    if (!pv) return FALSE;
    *static_cast<UINT*>(pv) = v;
    return TRUE;
  };
  switch (action) {
    case SPI_GETWORKAREA:
      if (!pv) return FALSE;
      *static_cast<RECT*>(pv) = WorkArea();
      return TRUE;
    // A null pointer drops the override and returns to the backend's area. A rectangle is stored
    // as given, with no check against the screen.
    case SPI_SETWORKAREA:
      if (pv) {
        g_workArea = *static_cast<RECT*>(pv);
        g_workAreaSet = true;
      } else {
        g_workAreaSet = false;
      }
      return TRUE;
    case SPI_GETNONCLIENTMETRICS: {
      auto* m = static_cast<NONCLIENTMETRICSA*>(pv);
      // A size of 0 in either place counts as not stated and passes; a stated size smaller than
      // the structure is refused before anything is written.
      if (!m || (param && param < sizeof(NONCLIENTMETRICSA)) || (m->cbSize && m->cbSize < sizeof(NONCLIENTMETRICSA)))
        return FALSE;
      m->cbSize = sizeof *m;
      m->iBorderWidth = 1;
      m->iScrollWidth = 16;
      m->iScrollHeight = 16;
      m->iCaptionWidth = 18;
      m->iCaptionHeight = 18;
      ClassicFont(&m->lfCaptionFont, true);
      m->iSmCaptionWidth = 12;
      m->iSmCaptionHeight = 15;
      ClassicFont(&m->lfSmCaptionFont, true);
      m->iMenuWidth = 18;
      m->iMenuHeight = 18;
      ClassicFont(&m->lfMenuFont, false);
      ClassicFont(&m->lfStatusFont, false);
      ClassicFont(&m->lfMessageFont, false);
      return TRUE;
    }
    // Accepted but not stored: a later SPI_GETNONCLIENTMETRICS still gives the fixed values above.
    case SPI_SETNONCLIENTMETRICS: return TRUE;
    case SPI_GETICONTITLELOGFONT:
      if (!pv) return FALSE;
      ClassicFont(static_cast<LOGFONTA*>(pv), false);
      return TRUE;
    case SPI_GETWHEELSCROLLLINES: return setUint(3);
    case SPI_GETDRAGFULLWINDOWS: return setBool(TRUE);
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT: return setUint(4);
    case SPI_GETMOUSEHOVERTIME: return setUint(400);
    case SPI_GETMENUSHOWDELAY: return setUint(400);
    case SPI_GETKEYBOARDDELAY: return setInt(1);
    case SPI_GETKEYBOARDSPEED: return setInt(31);
    case SPI_GETCARETWIDTH: return setUint(1);
    case SPI_GETFOCUSBORDERWIDTH:
    case SPI_GETFOCUSBORDERHEIGHT: return setUint(1);
    case SPI_GETFONTSMOOTHING: return setBool(FALSE);
    case SPI_GETKEYBOARDCUES: return setBool(FALSE);
    case SPI_GETGRADIENTCAPTIONS: return setBool(FALSE);
    case SPI_GETHOTTRACKING: return setBool(TRUE);
    case SPI_GETMENUANIMATION:
    case SPI_GETMENUFADE:
    case SPI_GETSELECTIONFADE:
    case SPI_GETTOOLTIPANIMATION:
    case SPI_GETTOOLTIPFADE:
    case SPI_GETCOMBOBOXANIMATION:
    case SPI_GETLISTBOXSMOOTHSCROLLING:
    case SPI_GETFLATMENU:
    case SPI_GETDROPSHADOW:
    case SPI_GETCURSORSHADOW:
    case SPI_GETUIEFFECTS:
    case SPI_GETACTIVEWINDOWTRACKING:
    case SPI_GETSCREENREADER:
    case SPI_GETHIGHCONTRAST:
    case SPI_GETSHOWSOUNDS:
    case SPI_GETSCREENSAVERRUNNING: return setBool(FALSE);
    case SPI_GETMENUDROPALIGNMENT: return setBool(FALSE);
    case SPI_GETBEEP: return setBool(TRUE);
    case SPI_GETBORDER: return setInt(1);
    // The time arrives in param, not through the pointer, and 0 selects the default as in
    // SetDoubleClickTime.
    case SPI_SETDOUBLECLICKTIME: SetDoubleClickTime(param); return TRUE;
    case SPI_SETDRAGFULLWINDOWS: return TRUE;
    case SPI_GETFOREGROUNDLOCKTIMEOUT: return setUint(0);
  }
  return FALSE;
}

UINT GetDoubleClickTime() { return G().doubleClickTime; }

BOOL SetDoubleClickTime(UINT ms) {
  // Zero restores the default of 500 ms; other values are taken without an upper limit.
  G().doubleClickTime = ms ? ms : 500;
  return TRUE;
}

namespace {
// The monitor a point or rectangle falls on, else as the flags say: none, the primary, or
// the nearest.
HMONITOR PickMonitor(const std::vector<NativeMonitor>& m, int found, POINT pt, DWORD flags) {
  // A direct hit wins and the flags are not looked at.
  if (found >= 0) return MonitorHandle(size_t(found));
  if (flags == MONITOR_DEFAULTTONULL) return nullptr;
  if (flags == MONITOR_DEFAULTTOPRIMARY) return MonitorHandle(0);
  size_t best = 0;
  long bestDistance = -1;
  for (size_t i = 0; i < m.size(); ++i) {
    const RECT& r = m[i].rect;
    // Right and bottom are exclusive, hence the + 1: for a monitor spanning 0 to 1920, x = 1919 is
    // at distance 0 and x = 1920 at distance 1.
    const long dx = pt.x < r.left ? r.left - pt.x : pt.x >= r.right ? pt.x - r.right + 1 : 0;
    const long dy = pt.y < r.top ? r.top - pt.y : pt.y >= r.bottom ? pt.y - r.bottom + 1 : 0;
    // The squared distance orders the monitors the same way, so no root is needed.
    const long d = dx * dx + dy * dy;
    // A bestDistance of -1 means none has been measured yet. The strict comparison gives a tie to
    // the lower index.
    if (bestDistance < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return MonitorHandle(best);
}
}  // namespace

// PtInRect leaves out the right and bottom edges, so a point on the border between two adjoining
// monitors belongs to just one of them.
HMONITOR MonitorFromPoint(POINT pt, DWORD flags) {
  const std::vector<NativeMonitor> m = MonitorList();
  int found = -1;
  for (size_t i = 0; i < m.size() && found < 0; ++i)
    if (PtInRect(&m[i].rect, pt)) found = int(i);
  return PickMonitor(m, found, pt, flags);
}

// Picks the monitor with the largest overlap; on equal areas the earlier one stays. A null
// rectangle skips the search and is treated as the point 0,0.
HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags) {
  const std::vector<NativeMonitor> m = MonitorList();
  int found = -1;
  long bestArea = 0;
  for (size_t i = 0; rect && i < m.size(); ++i) {
    RECT tmp;
    if (!IntersectRect(&tmp, rect, &m[i].rect)) continue;
    const long area = long(tmp.right - tmp.left) * long(tmp.bottom - tmp.top);
    if (area > bestArea) {
      bestArea = area;
      found = int(i);
    }
  }
  // Used only when nothing overlaps, which includes an empty rectangle: PickMonitor then measures
  // from the centre.
  const POINT centre = rect ? POINT{(rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2} : POINT{0, 0};
  return PickMonitor(m, found, centre, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT r;
  // Without a window rectangle there is no position to measure from, so both the nearest and the
  // primary flag give the primary.
  if (!GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : TheMonitor();
  return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfo(HMONITOR monitor, LPMONITORINFO info) {
  const std::vector<NativeMonitor> m = MonitorList();
  const int i = MonitorIndex(monitor, m.size());
  // A handle beyond the current monitor count fails here, as does a structure whose cbSize the
  // caller didn't fill in.
  if (i < 0 || !info || info->cbSize < sizeof(MONITORINFO)) return FALSE;
  info->rcMonitor = m[size_t(i)].rect;
  info->rcWork = m[size_t(i)].work;
  info->dwFlags = i == 0 ? MONITORINFOF_PRIMARY : 0;
  // cbSize tells which structure the caller passed; the device name is written only when there is
  // room for it. Names count from 1, so index 0 becomes DISPLAY1.
  if (info->cbSize >= sizeof(MONITORINFOEXA))
    std::snprintf(reinterpret_cast<MONITORINFOEXA*>(info)->szDevice, sizeof(MONITORINFOEXA::szDevice),
                  "\\\\.\\DISPLAY%d", i + 1);
  return TRUE;
}

BOOL EnumDisplayMonitors(HDC, LPCRECT clip, MONITORENUMPROC proc, LPARAM data) {
  if (!proc) return FALSE;
  const std::vector<NativeMonitor> m = MonitorList();
  for (size_t i = 0; i < m.size(); ++i) {
    RECT s = m[i].rect;
    if (clip) {
      RECT tmp;
      if (!IntersectRect(&tmp, clip, &s)) continue;
      // With a clip rectangle the callback receives the visible part of the monitor, not its full
      // bounds, and monitors outside the clip are skipped.
      s = tmp;
    }
    if (!proc(MonitorHandle(i), nullptr, &s, data)) break;
  }
  return TRUE;
}

namespace {
// Written once during start-up (static initialisation of the class library).
klv::platform::ResourceImageLoader g_resourceImageLoader = nullptr;
}  // namespace

void klv::platform::SetResourceImageLoader(ResourceImageLoader loader) { g_resourceImageLoader = loader; }

// Shared by LoadCursor and LoadIcon for application resources. Until a loader has been registered
// each such request gives null.
HANDLE klv::platform::user::LoadResourceImage(LPCSTR name, ResourceImageKind kind) {
  return g_resourceImageLoader ? g_resourceImageLoader(name, kind) : nullptr;
}

// A null instance with an integer id means a standard cursor from the table; anything else goes to
// the resource loader. An id missing from the table gives null.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
  if (instance || !IS_INTRESOURCE(name))
    return static_cast<HCURSOR>(klv::platform::user::LoadResourceImage(name, klv::platform::ResourceImageKind::Cursor));
  WORD id = static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
  for (auto& sc : g_cursors)
    if (sc.id == id) return reinterpret_cast<HCURSOR>(&sc);
  return nullptr;
}

// The handle is stored before it is shown, so GetCursor reports it even when there is no window to
// show it on. The window last under the mouse decides where it appears.
HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = G().cursor;
  G().cursor = cursor;
  auto q = CurrentQueue();
  SetCursorFromHandle(FromHandle(q->lastMouseWindow), cursor);
  return old;
}

HCURSOR GetCursor() { return G().cursor; }

// A counter, not a switch: from 0, two hides give -2, and two shows are needed before the cursor
// is visible again. The current cursor is reapplied because SetCursorFromHandle reads the new
// count.
int ShowCursor(BOOL show) {
  int n = show ? ++G().cursorShowCount : --G().cursorShowCount;
  SetCursorFromHandle(FromHandle(CurrentQueue()->lastMouseWindow), G().cursor);
  return n;
}

HCURSOR CreateCursor(HINSTANCE, int xHotSpot, int yHotSpot, int width, int height, const void* andPlane,
                     const void* xorPlane) {
  if (width <= 0 || height <= 0 || !andPlane || !xorPlane) return nullptr;
  // Rows are padded to whole 16-bit words: a width of 32 takes 4 bytes and a width of 33 takes 6.
  int rowBytes = ((width + 15) / 16) * 2;
  // Both planes go into one mask of double height, AND first, the layout IconPixels expects when
  // there is no colour bitmap. A 32x32 cursor takes 128 bytes for each plane.
  std::vector<BYTE> bits(static_cast<size_t>(rowBytes) * height * 2);
  std::memcpy(bits.data(), andPlane, static_cast<size_t>(rowBytes) * height);
  std::memcpy(bits.data() + static_cast<size_t>(rowBytes) * height, xorPlane, static_cast<size_t>(rowBytes) * height);
  HBITMAP mask = CreateBitmap(width, height * 2, 1, 1, bits.data());
  // FALSE marks a cursor rather than an icon, so the given hot spot applies.
  ICONINFO ii{FALSE, static_cast<DWORD>(xHotSpot), static_cast<DWORD>(yHotSpot), mask, nullptr};
  HICON icon = CreateIconIndirect(&ii);
  DeleteObject(mask);
  return icon;
}

BOOL DestroyCursor(HCURSOR cursor) {
  // Null and the table's own entries were never allocated, so they must not reach DestroyIcon; for
  // them the call simply succeeds.
  if (ShapeOfCursor(cursor) != CursorShape::Custom) return TRUE;
  return DestroyIcon(cursor);
}

HCURSOR CopyCursor(HCURSOR cursor) { return cursor; }

// FALSE says the buttons were not swapped before, in line with the 0 for SM_SWAPBUTTON.
BOOL SwapMouseButton(BOOL) { return FALSE; }

BOOL MessageBeep(UINT type) {
  GetBackend().Beep(type);
  return TRUE;
}

BOOL Beep(DWORD, DWORD) { return MessageBeep(0); }
