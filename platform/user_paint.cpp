// Invalidation, WM_PAINT, device contexts of windows, scrolling pixels, presenting.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/ScreenOverlay.h"
#include "platform/win32_com.h"
#include "platform/user_internal.h"

namespace klv::platform::user {

namespace {

// The record kept for a device context from the moment it is handed out until ReleaseDC. It holds
// handles rather than pointers, so a window destroyed in the meantime is noticed when the handle
// is looked up. On release the clip becomes the area to present, and ScrollDC uses clip and origin
// to turn the context's coordinates into those of the top-level surface.
struct WindowDC {
  HWND hwnd = nullptr;
  HWND top = nullptr;
  Region clip;  // top-level window coordinates
  POINT origin{0, 0};
  bool paint = false;
  bool screen = false;  // the desktop's DC: its release shows the screen overlay
};

// Guards the map below. It is held only around the lookup or change, and a record is copied out
// before further work is done with it.
std::mutex g_dcMutex;
// The map is allocated once and not freed, so it can still be used while static objects are being
// destroyed.
std::map<HDC, WindowDC>& DCs() {
  static auto* m = new std::map<HDC, WindowDC>;
  return *m;
}

RECT ClientSize(const Window* w) {
  return RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
}

// A lock covers the locked window and everything inside it, so the parent chain is searched.
bool IsLocked(const Window* w) {
  HWND locked = G().lockUpdate;
  if (!locked) return false;
  for (const Window* x = w; x; x = x->parent)
    if (x->hwnd == locked) return true;
  return false;
}

HDC MakeWindowDC(Window* w, const Region& clip, bool client, bool paint) {
  Window* top = TopLevelOf(w);
  if (!top) return nullptr;
  // Must come before the context is made, since it may replace the surface the context is to draw
  // on.
  EnsureSurface(top);
  POINT o = OriginInTop(w, client);
  HDC dc = CreateSurfaceDC(top->surface.get(), o, clip);
  if (!dc) return nullptr;
  std::lock_guard<std::mutex> lk(g_dcMutex);
  DCs()[dc] = WindowDC{w->hwnd, top->hwnd, clip, o, paint};
  return dc;
}

// What a child covers of its parent, in top-level coordinates (`parentOrigin`: the
// parent's client origin there): its window region when it has one, else its rectangle,
// so that the parent paints what shows beside a shaped child.
Region Covered(Window* c, POINT parentOrigin) {
  if (c->shape) {
    // A shape is relative to the window's own corner, whereas c->rect is in the parent's client
    // coordinates, so both offsets are needed.
    Region sh = *c->shape;
    sh.Offset(c->rect.left + parentOrigin.x, c->rect.top + parentOrigin.y);
    return sh;
  }
  RECT cr = c->rect;
  OffsetRect(&cr, parentOrigin.x, parentOrigin.y);
  return Region(cr);
}

}  // namespace

// Starts from the window's own rectangle (client or whole) and cuts away what cannot show: parts
// outside the ancestors' client areas, siblings above, window shapes, children if asked, and
// whatever lies off the surface. The result is in top-level coordinates; it is empty for a null or
// hidden window and under a minimized top-level one.
Region VisibleRegion(Window* w, bool client, bool clipChildren, bool clipSiblings) {
  if (!w || !IsVisibleChain(w) || (TopLevelOf(w) && (TopLevelOf(w)->style & WS_MINIMIZE))) return Region();
  POINT o = OriginInTop(w, client);
  RECT r = client ? ClientSize(w) : RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  OffsetRect(&r, o.x, o.y);
  Region rgn(r);
  std::lock_guard<std::recursive_mutex> lk(G().m);
  for (Window* x = w; x->parent && !x->IsTopLevel(); x = x->parent) {
    Window* p = x->parent;
    POINT po = OriginInTop(p, true);
    RECT pc = ClientSize(p);
    OffsetRect(&pc, po.x, po.y);
    rgn &= Region(pc);
    // The window itself follows the caller's argument, while its ancestors go by their own style.
    bool clipSib = x == w ? clipSiblings : (x->style & WS_CLIPSIBLINGS) != 0;
    if (clipSib) {
      for (Window* s : p->children) {
        // The list runs from the topmost sibling down, so only those before x lie above it. With
        // children A, B, C, window B loses what A covers and nothing to C.
        if (s == x) break;
        if (!(s->style & WS_VISIBLE)) continue;
        rgn -= Covered(s, po);
      }
    }
  }
  // Window regions cut the window and everything inside it.
  for (Window* x = w; x && x->parent; x = x->parent) {
    if (x->shape) {
      Region sh = *x->shape;
      POINT xo = OriginInTop(x, false);
      sh.Offset(xo.x, xo.y);
      rgn &= sh;
    }
    // The break comes after the cut, so the top-level window's own shape counts too.
    if (x->IsTopLevel()) break;
  }
  if (clipChildren) {
    // Children are placed relative to the client area, so its origin is used even when the region
    // asked for is that of the whole window.
    POINT co = OriginInTop(w, true);
    for (Window* c : w->children) {
      if (!(c->style & WS_VISIBLE)) continue;
      rgn -= Covered(c, co);
    }
  }
  Window* top = TopLevelOf(w);
  if (top) rgn &= Region(0, 0, top->rect.right - top->rect.left, top->rect.bottom - top->rect.top);
  return rgn;
}

// True when siblings higher in the z-order hide the window, or one of its ancestors, completely.
// Levels without WS_CLIPSIBLINGS are passed over, because such a window paints across its
// siblings. One sibling need not cover everything: two that take the left and the right half
// together also count.
bool CoveredBySiblings(Window* w) {
  std::lock_guard<std::recursive_mutex> lk(G().m);
  for (Window* x = w; x && x->parent && !x->IsTopLevel(); x = x->parent) {
    if (!(x->style & WS_CLIPSIBLINGS)) continue;
    Region shows(x->rect);  // in the parent's client coordinates, as the siblings' rectangles
    // An empty rectangle would count as covered at once, so it is skipped.
    if (shows.IsEmpty()) continue;
    for (Window* s : x->parent->children) {
      if (s == x) break;
      if (!(s->style & WS_VISIBLE)) continue;
      shows -= Covered(s, POINT{0, 0});
      if (shows.IsEmpty()) return true;
    }
  }
  return false;
}

namespace {

// A window that cannot show any of its paint (see CoveredBySiblings) drops what it has
// pending instead of painting where nothing shows (a document window under another
// maximized one, say); a paint asked for by RDW_INTERNALPAINT is still delivered.
bool DropCoveredPaint(Window* w) {
  if (w->internalPaint || w->IsTopLevel() || !CoveredBySiblings(w)) return false;
  w->update.Clear();
  w->erasePending = false;
  w->framePending = false;
  return true;
}

}  // namespace

// Gives the top-level window a surface of its present size. The old picture is kept in the upper
// left corner, and the part added by growing starts in the dialog face colour. The size is at
// least 1 by 1, so an empty window has a surface too.
void EnsureSurface(Window* top) {
  int wdt = std::max<LONG>(1, top->rect.right - top->rect.left);
  int hgt = std::max<LONG>(1, top->rect.bottom - top->rect.top);
  if (top->surface && top->surface->Width() == wdt && top->surface->Height() == hgt) return;
  auto s = std::make_unique<Surface>(wdt, hgt, ColorRefToPixel(GetSysColor(COLOR_3DFACE)));
  if (top->surface) {
    int cw = std::min(wdt, top->surface->Width()), ch = std::min(hgt, top->surface->Height());
    // Copied row by row, as rows of the two surfaces may differ in length.
    for (int y = 0; y < ch; ++y) std::memcpy(s->Row(y), top->surface->Row(y), cw * sizeof(uint32_t));
  }
  top->surface = std::move(s);
}

// Only collects the area; PresentDirty hands it to the backend later, so several drawings are
// shown together.
void MarkDirty(Window* top, const Region& rgn) {
  if (!top || rgn.IsEmpty()) return;
  top->dirty |= rgn;
}

void PresentDirty(ThreadQueue& q) {
  SyncForeignHosts(q);
  std::vector<Window*> tops;
  {
    // The lock is held only while the list is made, not during the backend's Present.
    std::lock_guard<std::recursive_mutex> lk(G().m);
    for (Window* t : Desktop()->children)
      if (t->threadId == q.threadId && !t->dirty.IsEmpty()) tops.push_back(t);
  }
  for (Window* t : tops) {
    Pin pin(t);
    if (t->destroyed) continue;
    RECT b = t->dirty.Bounds();
    // Cleared before presenting, so that an area marked meanwhile is kept for the next round. A
    // hidden window, or one without a native counterpart, loses its dirty area without being
    // shown.
    t->dirty.Clear();
    if (t->nativeCreated && t->surface && (t->style & WS_VISIBLE)) GetBackend().Present(t->hwnd, *t->surface, b);
  }
}

// Marks or validates areas and then passes the request on to the children. The region is in client
// coordinates, and null stands for the whole client area. Nothing is painted here unless
// RDW_UPDATENOW or RDW_ERASENOW is given; otherwise FindWindowToPaint finds what is pending.
void InvalidateWindow(Window* w, const Region* rgn, UINT flags) {
  if (!w || w->destroyed || !w->parent) return;
  // A hidden window collects no new areas, but it can still be validated.
  if (!(w->style & WS_VISIBLE) && (flags & RDW_INVALIDATE)) return;
  RECT cs = ClientSize(w);
  if (flags & RDW_INVALIDATE) {
    Region area(cs);
    if (rgn) area &= *rgn;
    if (!area.IsEmpty()) {
      w->update |= area;
      if (flags & RDW_ERASE) w->erasePending = true;
    }
    if (flags & RDW_FRAME) w->framePending = true;
    if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
  }
  if (flags & RDW_VALIDATE) {
    if (rgn)
      w->update -= *rgn;
    else
      w->update.Clear();
    // With nothing left to paint there is no background left to erase either.
    if (w->update.IsEmpty() || (flags & RDW_NOERASE)) w->erasePending = false;
    if (!rgn && (flags & RDW_FRAME)) w->framePending = false;
    if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
  }
  // Cancels an erase asked for earlier too, not only the one of this call.
  if ((flags & RDW_NOERASE) && (flags & RDW_INVALIDATE)) w->erasePending = false;
  // Without an explicit flag the children are included unless the window has WS_CLIPCHILDREN,
  // since otherwise its painting runs over them.
  bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
  if (children) {
    std::vector<Window*> kids = w->children;
    for (Window* c : kids) {
      if (!(c->style & WS_VISIBLE)) continue;
      // The child's client coordinates relative to ours.
      int dx = c->client.left, dy = c->client.top;
      Region r = rgn ? *rgn : Region(cs);
      r &= Region(cs);
      Region wr(c->rect);
      // Tested before the offset, while both regions are still in the parent's client coordinates.
      bool hitsWindow = !(r & wr).IsEmpty();
      r.Offset(-dx, -dy);
      // Painting at once is left to the outermost call, after the whole tree has been marked; a
      // child would otherwise paint before its siblings are invalidated.
      UINT cf = flags & ~(RDW_UPDATENOW | RDW_ERASENOW);
      // For a child at {10, 10, 60, 60} whose client area starts at (12, 12), the area {0, 0, 20,
      // 20} becomes {-12, -12, 8, 8}, and the child cuts it to {0, 0, 8, 8}. Part of its border is
      // hit as well, so the frame has to be drawn again.
      if ((flags & RDW_INVALIDATE) && hitsWindow) cf |= RDW_FRAME;
      // An untouched child is skipped only when invalidating; a validation still goes down to it.
      if (!hitsWindow && (flags & RDW_INVALIDATE)) continue;
      InvalidateWindow(c, &r, cf);
    }
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
    PaintNow(w, (flags & RDW_UPDATENOW) == 0, (flags & RDW_ALLCHILDREN) != 0 || !(flags & RDW_NOCHILDREN));
}

void InvalidateParentArea(Window* w, const RECT& rectInParent) {
  Window* p = w->parent;
  if (!p || !p->parent) return;  // the desktop has nothing to repaint
  Region r(rectInParent);
  InvalidateWindow(p, &r, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Delivers pending paint directly, without the message queue: first the frame, then the background
// or WM_PAINT, then the children, so that they end up on top. The handlers called here may destroy
// the window, hence the repeated checks.
void PaintNow(Window* w, bool eraseOnly, bool children) {
  if (!w || w->destroyed) return;
  Pin pin(w);
  // The pending test comes first because DropCoveredPaint discards the pending state when it
  // returns true.
  if ((w->framePending || !w->update.IsEmpty()) && DropCoveredPaint(w)) {
    // Nothing of it shows; its children are covered with it and drop theirs in turn.
  } else if (w->framePending) {
    // Reset before the call, so that a request made by the handler itself is not lost.
    w->framePending = false;
    CallProc(w, WM_NCPAINT, 1, 0);
  }
  if (w->destroyed) return;
  if (eraseOnly) {
    if (w->erasePending) {
      w->erasePending = false;
      // DCX_INTERSECTUPDATE keeps the erase inside the update region. The region itself stays, so
      // WM_PAINT still follows.
      HDC dc = GetDCEx(w->hwnd, nullptr, DCX_INTERSECTUPDATE | DCX_CLIPCHILDREN);
      if (dc) {
        CallProc(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        ReleaseDC(w->hwnd, dc);
      }
    }
  } else if (!w->update.IsEmpty() || w->internalPaint) {
    CallProc(w, WM_PAINT, 0, 0);
    // A handler that did not call BeginPaint leaves its region pending, and the window would be
    // found for painting again and again. An empty BeginPaint and EndPaint pair clears it.
    if (!w->destroyed && !w->update.IsEmpty()) {
      PAINTSTRUCT ps;
      BeginPaint(w->hwnd, &ps);
      EndPaint(w->hwnd, &ps);
    }
    // Cleared here for a handler that did not reach BeginPaint.
    if (!w->destroyed) w->internalPaint = false;
  }
  if (children && !w->destroyed) {
    // Handles are collected first: painting one child may destroy another or change the list, and
    // a dead handle then gives a null window, which PaintNow ignores.
    std::vector<HWND> kids;
    for (Window* c : w->children) kids.push_back(c->hwnd);
    for (HWND h : kids) PaintNow(FromHandle(h), eraseOnly, true);
  }
}

// Searches depth first, the window before its children, so that a parent paints beneath them. A
// hidden window ends the search for its whole subtree. The filter admits the given window and its
// descendants.
static Window* FindPaintIn(Window* w, DWORD thread, HWND filter) {
  if (!(w->style & WS_VISIBLE)) return nullptr;
  // DropCoveredPaint stands last because it changes the window: the tests before it keep it from
  // windows of other threads and from locked ones, whose pending paint must wait for the unlock.
  if (w->threadId == thread && (!w->update.IsEmpty() || w->internalPaint || w->framePending) && !IsLocked(w) &&
      !DropCoveredPaint(w)) {
    if (!filter || filter == w->hwnd || IsDescendant(FromHandle(filter), w)) return w;
  }
  // Bottom sibling first, so that overlapping siblings without WS_CLIPSIBLINGS end
  // with the upper one on top.
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
    if (Window* f = FindPaintIn(*it, thread, filter)) return f;
  return nullptr;
}

// Returns one window at a time, or null when the thread has nothing left to paint. Top-level
// windows are tried from the top down, and minimized ones keep what they have pending.
Window* FindWindowToPaint(ThreadQueue& q, HWND filter) {
  std::lock_guard<std::recursive_mutex> lk(G().m);
  for (Window* t : Desktop()->children) {
    if (t->style & WS_MINIMIZE) continue;
    if (Window* f = FindPaintIn(t, q.threadId, filter)) return f;
  }
  return nullptr;
}

// The caller owns the returned region and has to delete it.
HRGN RegionToHrgn(const Region& r) {
  const auto& rects = r.Rects();
  // The extra RECT leaves room behind the header even for an empty region, as RGNDATA ends in a
  // buffer that is not of zero length.
  std::vector<char> buf(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT) + sizeof(RECT));
  auto* d = reinterpret_cast<RGNDATA*>(buf.data());
  d->rdh.dwSize = sizeof(RGNDATAHEADER);
  d->rdh.iType = RDH_RECTANGLES;
  d->rdh.nCount = static_cast<DWORD>(rects.size());
  d->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  d->rdh.rcBound = r.IsEmpty() ? RECT{0, 0, 0, 0} : r.Bounds();
  if (!rects.empty()) std::memcpy(d->Buffer, rects.data(), rects.size() * sizeof(RECT));
  return ExtCreateRegion(nullptr, static_cast<DWORD>(buf.size()), d);
}

// On failure *out is left alone. An empty region is not a failure: its header counts no
// rectangles, and the result is an empty Region.
bool HrgnToRegion(HRGN h, Region* out) {
  if (!h) return false;
  // Without a buffer the call returns the size needed.
  DWORD n = GetRegionData(h, 0, nullptr);
  if (n == 0) return false;
  std::vector<char> buf(n);
  auto* d = reinterpret_cast<RGNDATA*>(buf.data());
  if (GetRegionData(h, n, d) == 0) return false;
  std::vector<RECT> rects(d->rdh.nCount);
  if (!rects.empty()) std::memcpy(rects.data(), d->Buffer, rects.size() * sizeof(RECT));
  *out = Region::FromRects(rects);
  return true;
}

static int RegionKind(const Region& r) { return r.IsEmpty() ? NULLREGION : r.IsRect() ? SIMPLEREGION : COMPLEXREGION; }

// Moves pixels of `area` (top-level coordinates) by dx, dy inside `limit`; returns the
// destination region actually written.
static Region MovePixels(Window* top, const Region& area, int dx, int dy, const Region& limit) {
  // Scrolling {0, 0, 100, 100} up by 10 gives {0, -10, 100, 90}, and a limit equal to the area
  // cuts that to {0, 0, 100, 90}. The bottom 10 rows are not in the result, and callers treat them
  // as exposed.
  Region dst = area;
  dst.Offset(dx, dy);
  dst &= limit;
  if (dst.IsEmpty() || !top->surface) return dst;
  Surface& s = *top->surface;
  // Only pixels on the surface both where they come from and where they go are copied.
  Region copy(0, 0, s.Width(), s.Height());
  // Target pixel x is read from x - dx. On a surface 200 wide with dx = 30 only targets from 30 to
  // 200 have a source, which is what this rectangle says in target coordinates.
  copy &= Region(dx, dy, s.Width() + dx, s.Height() + dy);
  copy &= dst;
  if (copy.IsEmpty()) return dst;
  if (copy.IsRect()) {
    // One rectangle: rows move in place, in the order that reads each before it is overwritten.
    const RECT r = copy.Bounds();
    const size_t bytes = sizeof(uint32_t) * (r.right - r.left);
    // Moving down, a row reads one above it, so the lowest is written first; moving up it is the
    // other way round. With dy = 0 source and target share a row, which memmove allows.
    if (dy > 0)
      for (LONG y = r.bottom - 1; y >= r.top; --y)
        std::memmove(s.Row(y) + r.left, s.Row(y - dy) + (r.left - dx), bytes);
    else
      for (LONG y = r.top; y < r.bottom; ++y) std::memmove(s.Row(y) + r.left, s.Row(y - dy) + (r.left - dx), bytes);
    return dst;
  }
  // Rows are read before any is written: source and destination may overlap.
  const auto& rects = copy.Rects();
  // With several rectangles no simple order is sure to work, as writing one may destroy the source
  // of another, so all the pixels pass through a buffer.
  size_t total = 0;
  for (const RECT& r : rects) total += static_cast<size_t>(r.right - r.left) * (r.bottom - r.top);
  std::vector<uint32_t> tmp(total);
  uint32_t* t = tmp.data();
  for (const RECT& r : rects)
    for (LONG y = r.top; y < r.bottom; ++y, t += r.right - r.left)
      std::memcpy(t, s.Row(y - dy) + (r.left - dx), sizeof(uint32_t) * (r.right - r.left));
  t = tmp.data();
  for (const RECT& r : rects)
    for (LONG y = r.top; y < r.bottom; ++y, t += r.right - r.left)
      std::memcpy(s.Row(y) + r.left, t, sizeof(uint32_t) * (r.right - r.left));
  return dst;
}

// Tells whether a moved window may have its pixels copied instead of being painted again. It may
// not when it is top-level, hidden or locked, or has no surface to copy on.
bool CanKeepPixelsOnMove(Window* w) {
  if (w->IsTopLevel() || !IsVisibleChain(w) || IsLocked(w)) return false;
  Window* top = TopLevelOf(w);
  if (!top || !top->surface) return false;
  // A caret drawn inside would travel with the pixels and be erased at its old place.
  Window* caret = FromHandle(w->queue->caret.hwnd);
  return !(caret && (caret == w || IsDescendant(w, caret)));
}

// To be called after the move, with the visible region and origin taken before it. Returns what
// now shows but could not be copied, relative to the window's corner and not to its client area,
// so that the caller can have it painted.
Region CopyMovedWindowPixels(Window* w, const Region& shownBefore, POINT originBefore) {
  Window* top = TopLevelOf(w);
  POINT o = OriginInTop(w, false);
  // Children are not cut out, so their pixels travel with the window; siblings above it are.
  Region shownNow = VisibleRegion(w, false, false, true);
  Region dst = MovePixels(top, shownBefore, o.x - originBefore.x, o.y - originBefore.y, shownNow);
  MarkDirty(top, dst);
  Region exposed = shownNow.Subtract(dst);
  exposed.Offset(-o.x, -o.y);
  return exposed;
}

}  // namespace klv::platform::user

using namespace klv::platform;
using namespace klv::platform::user;

// The region takes precedence over the rectangle, and with neither the whole client area is meant.
// A null window fails here; InvalidateRect handles that case itself.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) {
  Window* w = hwnd ? FromHandle(hwnd) : nullptr;
  if (!w) return FALSE;
  Region r;
  const Region* pr = nullptr;
  if (rgn) {
    if (!HrgnToRegion(rgn, &r)) return FALSE;
    pr = &r;
  } else if (rect) {
    r = Region(*rect);
    pr = &r;
  }
  InvalidateWindow(w, pr, flags);
  return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!hwnd) {
    // The whole screen: every top-level window.
    std::vector<HWND> tops;
    for (Window* t : Desktop()->children) tops.push_back(t->hwnd);
    for (HWND h : tops) RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return TRUE;
  }
  return RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  return RedrawWindow(hwnd, nullptr, rgn, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

// The children are left out: an area they still have to paint stays pending.
BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL ValidateRgn(HWND hwnd, HRGN rgn) { return RedrawWindow(hwnd, nullptr, rgn, RDW_VALIDATE | RDW_NOCHILDREN); }

// Paints before it returns, and only if something is pending. The children are not painted with
// it.
BOOL UpdateWindow(HWND hwnd) {
  Window* w = FromHandle(hwnd);
  if (!w) return FALSE;
  if (!w->update.IsEmpty() || w->framePending || w->internalPaint) PaintNow(w, false, false);
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  Window* w = FromHandle(hwnd);
  if (!w) return FALSE;
  // Taken before the erase, whose handler may change the update region; the result describes the
  // state at the call.
  bool any = !w->update.IsEmpty();
  if (rect) *rect = any ? w->update.Bounds() : RECT{0, 0, 0, 0};
  if (any && erase && w->erasePending) PaintNow(w, true, false);
  return any;
}

// Copies the update region, in client coordinates, into a region the caller has already created,
// and returns its kind. The window's own update region is not validated.
int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  Window* w = FromHandle(hwnd);
  if (!w || !rgn) return ERROR;
  HRGN h = RegionToHrgn(w->update);
  CombineRgn(rgn, h, nullptr, RGN_COPY);
  DeleteObject(h);
  int kind = RegionKind(w->update);
  if (kind != NULLREGION && erase && w->erasePending) PaintNow(w, true, false);
  return kind;
}

// Turns the pending update region into the clip of a new context. The caret is hidden first and
// comes back in EndPaint, so the two calls belong together even if nothing is drawn.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  Window* w = FromHandle(hwnd);
  if (!w || !ps) return nullptr;
  Pin pin(w);
  CaretHideForPaint(w);
  if (w->framePending) {
    w->framePending = false;
    CallProc(w, WM_NCPAINT, 1, 0);
    // WM_NCPAINT may have destroyed the window.
    if (w->destroyed) return nullptr;
  }
  Region upd = w->update;
  bool erase = w->erasePending;
  if (!(w->style & WS_CLIPCHILDREN) && !upd.IsEmpty()) {
    // This paint may cover children: they paint again afterwards, on top.
    for (Window* c : std::vector<Window*>(w->children)) {
      if (!(c->style & WS_VISIBLE)) continue;
      // The update region and the child's rectangle are both in this window's client coordinates;
      // the offset below changes to the child's own.
      Region r = upd & Region(c->rect);
      if (r.IsEmpty()) continue;
      r.Offset(-c->client.left, -c->client.top);
      InvalidateWindow(c, &r, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
  }
  // Cleared before any drawing, so that what is invalidated from here on leads to another
  // WM_PAINT. The clip below uses the copy in upd.
  w->update.Clear();
  w->erasePending = false;
  w->internalPaint = false;
  w->inPaint = true;
  POINT o = OriginInTop(w, true);
  // A locked window goes through its painting with an empty clip, so nothing shows;
  // LockWindowUpdate invalidates it all when the lock ends.
  Region clip = IsLocked(w)
                    ? Region()
                    : VisibleRegion(w, true, (w->style & WS_CLIPCHILDREN) != 0, (w->style & WS_CLIPSIBLINGS) != 0);
  Region updTop = upd;
  updTop.Offset(o.x, o.y);
  clip &= updTop;
  std::memset(ps, 0, sizeof *ps);
  ps->hdc = MakeWindowDC(w, clip, true, true);
  RECT cs = ClientSize(w);
  RECT b = upd.IsEmpty() ? RECT{0, 0, 0, 0} : upd.Bounds();
  // The part of the bounds inside the client area, in client coordinates; empty when only an
  // internal paint was asked for.
  IntersectRect(&ps->rcPaint, &b, &cs);
  ps->fErase = FALSE;
  // WM_ERASEBKGND returns zero when it did not erase, and only then is fErase set, telling the
  // painter to fill the background itself.
  if (erase && ps->hdc) ps->fErase = CallProc(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) == 0;
  return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  Window* w = FromHandle(hwnd);
  // The release marks the clip for presenting and is done even if the window is gone by now.
  if (ps && ps->hdc) ReleaseDC(hwnd, ps->hdc);
  if (w) {
    w->inPaint = false;
    CaretRestoreAfterPaint(w);
  }
  return TRUE;
}

// Builds the clip step by step in top-level coordinates: what is visible, then the lock, the
// caller's region and the update region. A null window or the desktop gives the context of the
// screen.
HDC GetDCEx(HWND hwnd, HRGN clipRgn, DWORD flags) {
  Window* w = hwnd ? FromHandle(hwnd) : nullptr;
  if (!w || w == Desktop()) {
    // Null means the screen, but a handle that names no window is an error.
    if (hwnd && !w) return nullptr;
    // The screen: measuring, and inverting blits that toggle the screen overlay (drag
    // loops draw their selections so); other drawing goes nowhere.
    const RECT s = Desktop()->rect;
    HDC dc = CreateScreenOverlayDC(SIZE{s.right - s.left, s.bottom - s.top});
    std::lock_guard<std::mutex> lk(g_dcMutex);
    DCs()[dc] = WindowDC{nullptr, nullptr, Region(), POINT{0, 0}, false, true};
    return dc;
  }
  bool client = !(flags & DCX_WINDOW);
  Region clip = VisibleRegion(w, client, (flags & DCX_CLIPCHILDREN) != 0, (flags & DCX_CLIPSIBLINGS) != 0);
  // DCX_LOCKWINDOWUPDATE lets the caller draw in a locked window; other contexts get an empty
  // clip.
  if (IsLocked(w) && !(flags & DCX_LOCKWINDOWUPDATE)) clip.Clear();
  Window* top = TopLevelOf(w);
  // Without one of the two flags the caller's region is ignored.
  if (clipRgn && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
    // The region is in screen coordinates.
    Region r;
    if (HrgnToRegion(clipRgn, &r)) {
      POINT t = WindowOriginScreen(top);
      r.Offset(-t.x, -t.y);
      if (flags & DCX_INTERSECTRGN)
        clip &= r;
      else
        clip -= r;
    }
  }
  if (flags & DCX_INTERSECTUPDATE) {
    Region u = w->update;
    POINT o = OriginInTop(w, true);
    u.Offset(o.x, o.y);
    clip &= u;
    // Takes effect only together with DCX_INTERSECTUPDATE: the region now in the clip counts as
    // painted.
    if (flags & DCX_VALIDATE) {
      w->update.Clear();
      w->erasePending = false;
    }
  }
  return MakeWindowDC(w, clip, client, false);
}

// Draws over children and siblings unless the window's own styles exclude them.
HDC GetDC(HWND hwnd) {
  Window* w = hwnd ? FromHandle(hwnd) : nullptr;
  DWORD flags = 0;
  if (w) {
    if (w->style & WS_CLIPCHILDREN) flags |= DCX_CLIPCHILDREN;
    if (w->style & WS_CLIPSIBLINGS) flags |= DCX_CLIPSIBLINGS;
  }
  return GetDCEx(hwnd, nullptr, flags);
}

HDC GetWindowDC(HWND hwnd) {
  Window* w = hwnd ? FromHandle(hwnd) : nullptr;
  DWORD flags = DCX_WINDOW;
  if (w && (w->style & WS_CLIPSIBLINGS)) flags |= DCX_CLIPSIBLINGS;
  if (w && (w->style & WS_CLIPCHILDREN)) flags |= DCX_CLIPCHILDREN;
  return GetDCEx(hwnd, nullptr, flags);
}

// Ends the life of a context: its record is dropped, the drawing surface let go and the clip
// marked dirty. The whole clip is marked, as nothing here knows what was really drawn. Returns 0
// for a context not in the map; the window argument is not used.
int ReleaseDC(HWND, HDC dc) {
  WindowDC info;
  {
    std::lock_guard<std::mutex> lk(g_dcMutex);
    auto it = DCs().find(dc);
    if (it == DCs().end()) return 0;
    // Copied out so that the lock is free before the overlay is shown or the window looked up.
    info = it->second;
    DCs().erase(it);
  }
  ReleaseSurfaceDC(dc);
  if (info.screen) ShowScreenOverlayNow();
  if (Window* top = FromHandle(info.top)) MarkDirty(top, info.clip);
  return 1;
}

void klv::platform::user::ShowScreenOverlayNow() {
  // Shown once per change: a drag step that erases and draws again releases the DC once.
  static std::mutex m;
  static uint64_t shown = 0;
  // A serial equal to the last one shown means that nothing has changed since. The lock covers
  // only this comparison, not the backend call.
  ScreenOverlay o = GetScreenOverlay();
  {
    std::lock_guard<std::mutex> lk(m);
    if (o.serial == shown) return;
    shown = o.serial;
  }
  GetBackend().ShowScreenOverlay(o);
}

HWND WindowFromDC(HDC dc) {
  std::lock_guard<std::mutex> lk(g_dcMutex);
  auto it = DCs().find(dc);
  return it == DCs().end() ? nullptr : it->second.hwnd;
}

// Takes the area still to be painted out of the context's clip, so that direct drawing does not
// touch what WM_PAINT will draw anyway.
int ExcludeUpdateRgn(HDC dc, HWND hwnd) {
  Window* w = FromHandle(hwnd);
  if (!w) return ERROR;
  HRGN h = RegionToHrgn(w->update);
  int r = ExtSelectClipRgn(dc, h, RGN_DIFF);
  DeleteObject(h);
  return r;
}

// Moves pixels, pending update region and, if asked, child windows, and returns the kind of region
// laid bare. That region is invalidated only with SW_INVALIDATE; otherwise the caller has to paint
// it from update or updateRect.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect,
                   UINT flags) {
  Window* w = FromHandle(hwnd);
  if (!w) return ERROR;
  Pin pin(w);
  RECT cs = ClientSize(w);
  RECT sr = cs, cr = cs;
  if (scroll) IntersectRect(&sr, scroll, &cs);
  if (clip) IntersectRect(&cr, clip, &cs);
  // Hidden before the pixels move, or the caret would be copied along with them.
  CaretHideForPaint(w);
  Region invalid;
  Window* top = TopLevelOf(w);
  if (top && IsVisibleChain(w) && !IsLocked(w)) {
    EnsureSurface(top);
    POINT o = OriginInTop(w, true);
    // Children are cut out, so their pixels stay where they are; with SW_SCROLLCHILDREN the child
    // windows are moved further down instead.
    Region vis = VisibleRegion(w, true, true, (w->style & WS_CLIPSIBLINGS) != 0);
    Region srcT(sr);
    srcT.Offset(o.x, o.y);
    srcT &= vis;
    Region limit(cr);
    limit.Offset(o.x, o.y);
    limit &= vis;
    Region dst = MovePixels(top, srcT, dx, dy, limit);
    MarkDirty(top, dst);
    Region inv(sr);
    inv &= Region(cr);
    inv.Offset(o.x, o.y);
    inv &= vis;
    // What should show scrolled content but received none. In an uncovered 100 by 100 client area
    // scrolled up by 10, the target is {0, 0, 100, 90} and {0, 90, 100, 100} remains.
    inv -= dst;
    inv.Offset(-o.x, -o.y);
    invalid = inv;
  }
  // The pending update region moves with the pixels.
  if (!w->update.IsEmpty()) {
    Region in = w->update & Region(sr);
    Region moved = in;
    moved.Offset(dx, dy);
    moved &= Region(cr);
    // A pending strip {0, 50, 100, 60} scrolled up by 10 becomes {0, 40, 100, 50}. If it stayed
    // behind, the unpainted pixels that moved would not be painted at their new place.
    w->update = (w->update - in) | moved;
  }
  if (flags & SW_SCROLLCHILDREN) {
    std::vector<HWND> kids;
    for (Window* c : w->children) {
      RECT tmp;
      // Without a scroll rectangle all children move; with one, those that touch it.
      if (!scroll || IntersectRect(&tmp, &c->rect, &sr)) kids.push_back(c->hwnd);
    }
    for (HWND h : kids) {
      Window* c = FromHandle(h);
      if (!c) continue;
      // Moved without redrawing, since a visible child is invalidated as a whole right after.
      SetWindowPos(h, nullptr, c->rect.left + dx, c->rect.top + dy, 0, 0,
                   SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
      if (c->style & WS_VISIBLE) InvalidateWindow(c, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
  }
  if (flags & SW_INVALIDATE)
    InvalidateWindow(w, &invalid, RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0) | RDW_ALLCHILDREN);
  if (update) {
    HRGN h = RegionToHrgn(invalid);
    CombineRgn(update, h, nullptr, RGN_COPY);
    DeleteObject(h);
  }
  if (updateRect) *updateRect = invalid.IsEmpty() ? RECT{0, 0, 0, 0} : invalid.Bounds();
  CaretRestoreAfterPaint(w);
  return RegionKind(invalid);
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  // With a scroll rectangle only pixels move; without one the children go along.
  UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN);
  return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr, flags) != ERROR;
}

// Scrolls within the clip recorded when the context was made. It invalidates nothing: the bare
// area is only reported, in the context's coordinates, for the caller to paint.
BOOL ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect) {
  WindowDC info;
  {
    std::lock_guard<std::mutex> lk(g_dcMutex);
    auto it = DCs().find(dc);
    if (it == DCs().end()) return FALSE;
    info = it->second;
  }
  Window* top = FromHandle(info.top);
  if (!top) return FALSE;
  Region vis = info.clip;
  Region srcT = scroll ? Region(*scroll) : vis;
  // The recorded clip is already in top-level coordinates, so only a rectangle from the caller
  // needs the offset.
  srcT.Offset(scroll ? info.origin.x : 0, scroll ? info.origin.y : 0);
  srcT &= vis;
  Region limit = clip ? Region(*clip) : vis;
  if (clip) limit.Offset(info.origin.x, info.origin.y);
  limit &= vis;
  Region dst = MovePixels(top, srcT, dx, dy, limit);
  MarkDirty(top, dst);
  Region inv = srcT & limit;
  inv -= dst;
  inv.Offset(-info.origin.x, -info.origin.y);
  if (update) {
    HRGN h = RegionToHrgn(inv);
    CombineRgn(update, h, nullptr, RGN_COPY);
    DeleteObject(h);
  }
  if (updateRect) *updateRect = inv.IsEmpty() ? RECT{0, 0, 0, 0} : inv.Bounds();
  return TRUE;
}

// Only one window can be locked at a time. Locking the same one again succeeds, another is refused
// until null releases the lock.
BOOL LockWindowUpdate(HWND hwnd) {
  Global& g = G();
  if (hwnd) {
    if (g.lockUpdate && g.lockUpdate != hwnd) return FALSE;
    if (!IsWindow(hwnd)) return FALSE;
    g.lockUpdate = hwnd;
    return TRUE;
  }
  HWND was = g.lockUpdate;
  g.lockUpdate = nullptr;
  // What was asked to be drawn during the lock did not show, so the whole window with its children
  // is painted again.
  if (Window* w = FromHandle(was))
    InvalidateWindow(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return TRUE;
}

BOOL PrintWindow(HWND hwnd, HDC dc, UINT flags) {
  Window* w = FromHandle(hwnd);
  if (!w) return FALSE;
  // The window draws itself through WM_PRINT instead of being copied from its surface. Flag bit 1
  // is PW_CLIENTONLY and leaves out the frame.
  SendMessage(hwnd, WM_PRINT, reinterpret_cast<WPARAM>(dc),
              PRF_CHILDREN | PRF_CLIENT | PRF_ERASEBKGND | ((flags & 1) ? 0 : PRF_NONCLIENT));
  return TRUE;
}

namespace {
// The whole pixel (alpha byte too) of a window's top-level surface at a point of the
// window (client: of its client area); false outside the surface. A layered window's
// opaque white is all ones, so the surface's own "outside" value cannot tell.
bool TopPixel(HWND hwnd, bool client, int x, int y, uint32_t& v) {
  Window* w = FromHandle(hwnd);
  Window* top = w ? TopLevelOf(w) : nullptr;
  if (!top || !top->surface) return false;
  const POINT o = OriginInTop(w, client);
  const Surface& s = *top->surface;
  if (o.x + x < 0 || o.y + y < 0 || o.x + x >= s.Width() || o.y + y >= s.Height()) return false;
  v = s.At(o.x + x, o.y + y);
  return true;
}
}  // namespace

namespace klv::platform::test {

// A real result has its upper byte cleared, so 0xFFFFFFFF cannot be a colour and marks a point off
// the surface or a missing window.
uint32_t WindowPixel(HWND hwnd, int x, int y) {
  uint32_t v = 0;
  return TopPixel(hwnd, false, x, y, v) ? (v & 0xFFFFFFu) : 0xFFFFFFFFu;
}

// Alpha runs from 0 to 255, which leaves -1 for failure.
int WindowAlpha(HWND hwnd, int x, int y) {
  uint32_t v = 0;
  return TopPixel(hwnd, false, x, y, v) ? static_cast<int>(v >> 24) : -1;
}

uint32_t ClientPixel(HWND hwnd, int x, int y) {
  uint32_t v = 0;
  return TopPixel(hwnd, true, x, y, v) ? (v & 0xFFFFFFu) : 0xFFFFFFFFu;
}

// Writes the whole top-level surface even when given a child window.
bool SaveWindowPng(HWND hwnd, const std::string& path) {
  Window* w = FromHandle(hwnd);
  Window* top = w ? TopLevelOf(w) : nullptr;
  if (!top || !top->surface) return false;
  return WritePng(*top->surface, path);
}

}  // namespace klv::platform::test

// ---------------------------------------------------------------------------------------
// Layered windows and animation

namespace {
// What SetLayeredWindowAttributes was last given for a window. AnimateWindow reads the alpha from
// here, and it counts only if flags contains LWA_ALPHA.
struct LayeredAttrs {
  COLORREF key = 0;
  BYTE alpha = 255;
  DWORD flags = 0;
};
std::map<HWND, LayeredAttrs>& Layered() {
  static auto* m = new std::map<HWND, LayeredAttrs>;
  return *m;
}
}  // namespace

HRESULT DwmIsCompositionEnabled(BOOL* enabled) {
  if (!enabled) return E_POINTER;
  *enabled = GetBackend().CompositingActive() ? TRUE : FALSE;
  return S_OK;
}

// Returns FALSE when the window is already in the state asked for. Hiding is immediate; showing
// fades in only for a top-level window with AW_BLEND, an active compositor and a time above zero.
BOOL AnimateWindow(HWND hwnd, DWORD timeMs, DWORD flags) {
  Window* w = FromHandle(hwnd);
  if (!w) return FALSE;
  bool visible = (w->style & WS_VISIBLE) != 0;
  if (flags & AW_HIDE) {
    if (!visible) return FALSE;
    ShowWindow(hwnd, SW_HIDE);
    return TRUE;
  }
  if (visible) return FALSE;
  const bool fade = (flags & AW_BLEND) && w->IsTopLevel() && GetBackend().CompositingActive() && timeMs > 0;
  // Set before the window is shown, which would otherwise appear at full opacity for a moment.
  if (fade) GetBackend().SetNativeOpacity(hwnd, 0);
  ShowWindow(hwnd, (flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA);
  // Painted while still transparent, so that the fade brings up finished content.
  UpdateWindow(hwnd);
  if (!fade) return TRUE;
  // The compositor blends each step; the thread sleeps between them, as the system's own
  // animation keeps the caller until the window is fully shown. The fade rises to the
  // window's own opacity (SetLayeredWindowAttributes), never past it.
  auto it = Layered().find(hwnd);
  const DWORD target = it != Layered().end() && (it->second.flags & LWA_ALPHA) ? it->second.alpha : 255;
  constexpr DWORD kStep = 15;
  // 200 ms gives 13 steps. For a target of 128 the first sets 128 * 1 / 13 = 9 and the last
  // exactly 128. The minimum of 1 serves times under 15 ms and avoids a division by zero.
  const DWORD steps = std::max<DWORD>(1, timeMs / kStep);
  // Checked for every step, as the window may be gone after a sleep.
  for (DWORD i = 1; i <= steps && IsWindow(hwnd); ++i) {
    GetBackend().SetNativeOpacity(hwnd, static_cast<uint8_t>(target * i / steps));
    if (i < steps) Sleep(kStep);
  }
  return IsWindow(hwnd) ? TRUE : FALSE;
}

BOOL UpdateLayeredWindow(HWND hwnd, HDC, POINT* ptDst, SIZE* size, HDC src, POINT* ptSrc, COLORREF,
                         BLENDFUNCTION* blend, DWORD flags) {
  // The source's alpha is used only if both the call and the blend function ask for it.
  const bool perPixel = (flags & ULW_ALPHA) && blend && (blend->AlphaFormat & AC_SRC_ALPHA);
  Window* w = FromHandle(hwnd);
  if (!w || !w->IsTopLevel() || !(w->exStyle & WS_EX_LAYERED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (ptDst || size) {
    // Position and size are independent: whichever is missing keeps its present value.
    int x = ptDst ? ptDst->x : w->rect.left, y = ptDst ? ptDst->y : w->rect.top;
    int cx = size ? size->cx : w->rect.right - w->rect.left, cy = size ? size->cy : w->rect.bottom - w->rect.top;
    SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
  // Without a source surface the call only moves or resizes the window and leaves its picture
  // alone.
  Surface* s = src ? SurfaceOfDC(src) : nullptr;
  if (s) {
    if (w->perPixelAlpha != perPixel) {
      w->perPixelAlpha = perPixel;
      // The backend is told only on a change, and only when there is a native window.
      if (w->nativeCreated) GetBackend().SetNativePerPixelAlpha(hwnd, perPixel);
    }
    // Follows the resize above, so that the surface has the new size before it is filled.
    EnsureSurface(w);
    POINT o = ptSrc ? *ptSrc : POINT{0, 0};
    Surface& d = *w->surface;
    // Only the part the source covers (an opaque white pixel is all ones, so the surface's
    // "outside" value cannot tell).
    const int x0 = std::max(0, -int(o.x)), y0 = std::max(0, -int(o.y));
    // With a target 100 wide, a source 60 wide and o.x = -10, x runs from 10 to 70 and reads
    // source columns 0 to 59. Target pixels outside that range keep what they had.
    const int x1 = std::min(d.Width(), s->Width() - int(o.x)), y1 = std::min(d.Height(), s->Height() - int(o.y));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint32_t v = s->At(o.x + x, o.y + y);
        // The alpha stays, premultiplied as given: a compositor blends the window by it (a
        // shadow is black pixels of falling alpha).
        d.At(x, y) = perPixel ? v : (v & 0xFFFFFF);
      }
    MarkDirty(w, Region(0, 0, d.Width(), d.Height()));
    // The image is the window's content: nothing is left to paint.
    w->update.Clear();
    w->erasePending = w->framePending = false;
  }
  return TRUE;
}

// Stores the values for any layered window, but passes opacity on only for a top-level one.
// Without LWA_ALPHA the window becomes fully opaque, whatever alpha says; the colour key is just
// stored.
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
  Window* w = FromHandle(hwnd);
  if (!w || !(w->exStyle & WS_EX_LAYERED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Layered()[hwnd] = LayeredAttrs{key, alpha, flags};
  if (w->IsTopLevel()) GetBackend().SetNativeOpacity(hwnd, (flags & LWA_ALPHA) ? alpha : 255);
  return TRUE;
}

// Fails for a window whose attributes were not set through SetLayeredWindowAttributes. Null
// pointers are allowed for values the caller does not want.
BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
  auto it = Layered().find(hwnd);
  if (!IsWindow(hwnd) || it == Layered().end()) return FALSE;
  if (key) *key = it->second.key;
  if (alpha) *alpha = it->second.alpha;
  if (flags) *flags = it->second.flags;
  return TRUE;
}
