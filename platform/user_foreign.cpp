// Hosts of other programs' windows inside ours (platform/ForeignWindow.h): which child
// windows host one, and keeping the display's host window on its control. Before a thread
// presents its windows, each of its hosts is given its control's client rectangle, the part
// of it that no window of ours covers, the focus and the activation, whatever moved, hid,
// scrolled or restacked since; the display is told only what changed.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/ForeignWindow.h"
#include "platform/user_internal.h"

namespace klv::platform::user {

namespace {

using ForeignFocus = Backend::ForeignFocus;

struct Host {
  HWND control = nullptr;
  DWORD threadId = 0;
  uint64_t id = 0;
  ForeignFocus arrival = ForeignFocus::Current;  // how the focus came to the control last
  unsigned arrivals = 0;                         // how many times it came
  // What the display was told last.
  bool placed = false;
  HWND top = nullptr;
  RECT rect{0, 0, 0, 0};
  std::vector<RECT> shown;
  bool focused = false;
  unsigned arrivalsTold = 0;
  bool active = false;
  bool modal = false;
  bool heldOut = false;  // told it lost the focus only because our menus took the keys
};

// Few: one per preview page. Each entry is used by its control's thread only; the list
// itself is shared.
std::mutex g_hostsMutex;
std::vector<Host> g_hosts;
std::atomic<int> g_hostCount{0};

// Menus of this thread open now that read its keys (they never take the focus).
thread_local int t_menuKeyHolds = 0;

Host* FindLocked(HWND control) {
  auto it = std::find_if(g_hosts.begin(), g_hosts.end(), [&](const Host& h) { return h.control == control; });
  return it == g_hosts.end() ? nullptr : &*it;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool SameRects(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameRect);
}

// What shows of the control's client area, in its top-level window's coordinates: less
// its own visible children and every visible window of ours stacked over it or over one of
// its ancestors (other document windows, dock panels and their slide-outs, splitters),
// whether or not that ancestor clips its siblings when painting: the other program's
// window would hide what we draw there either way.
Region ShownPart(Window* w) {
  Region rgn = VisibleRegion(w, true, true, true);
  if (rgn.IsEmpty()) return rgn;
  std::lock_guard<std::recursive_mutex> lk(G().m);
  for (Window* x = w->parent; x && x->parent && !x->IsTopLevel(); x = x->parent) {
    if (x->style & WS_CLIPSIBLINGS) continue;  // VisibleRegion took those already
    POINT po = OriginInTop(x->parent, true);
    for (Window* s : x->parent->children) {
      if (s == x) break;
      if (!(s->style & WS_VISIBLE)) continue;
      RECT sr = s->rect;
      OffsetRect(&sr, po.x, po.y);
      rgn -= Region(sr);
    }
  }
  return rgn;
}

void EndHost(HWND control) {
  bool had = false;
  {
    std::lock_guard<std::mutex> lk(g_hostsMutex);
    auto it = std::find_if(g_hosts.begin(), g_hosts.end(), [&](const Host& h) { return h.control == control; });
    if (it != g_hosts.end()) {
      g_hosts.erase(it);
      g_hostCount.fetch_sub(1);
      had = true;
    }
  }
  if (had && HaveBackend()) GetBackend().DestroyForeignHost(control);
}

}  // namespace

void SyncForeignHosts(ThreadQueue& q) {
  if (g_hostCount.load() == 0) return;
  std::vector<Host> mine;
  {
    std::lock_guard<std::mutex> lk(g_hostsMutex);
    for (const Host& h : g_hosts)
      if (h.threadId == q.threadId) mine.push_back(h);
  }
  Backend& backend = GetBackend();
  for (Host& h : mine) {
    Window* w = FromHandle(h.control);
    if (!w) continue;
    Window* top = TopLevelOf(w);
    if (!top) continue;
    POINT o = OriginInTop(w, true);
    RECT rect{o.x, o.y, o.x + (w->client.right - w->client.left), o.y + (w->client.bottom - w->client.top)};
    std::vector<RECT> shown;
    if (top->nativeCreated) {
      Region part = ShownPart(w);
      part.Offset(-o.x, -o.y);
      shown = part.Rects();
    }
    if (!h.placed || h.top != top->hwnd || !SameRect(h.rect, rect) || !SameRects(h.shown, shown)) {
      backend.PlaceForeignHost(h.control, top->hwnd, rect, shown);
      h.placed = true;
      h.top = top->hwnd;
      h.rect = rect;
      h.shown = std::move(shown);
    }
    // Activation first: a client told of its focus already knows its window is active.
    const bool active = q.active == top->hwnd;
    if (active != h.active) {
      backend.ForeignHostActive(h.control, active);
      h.active = active;
    }
    const bool modal = (top->style & WS_DISABLED) != 0;
    if (modal != h.modal) {
      backend.ForeignHostModal(h.control, modal);
      h.modal = modal;
    }
    // The focus come again since (it left and came back between two looks, by Tab say)
    // enters the other window anew, where it came from. While a menu of ours is open the
    // keys are the menu's: the other window hears it lost the focus, and gets it back where
    // it was once the menu closes, unless the focus went elsewhere meanwhile.
    const bool held = t_menuKeyHolds > 0;
    const bool focused = q.focus == h.control && !held;
    const bool heldOut = held && q.focus == h.control;
    const bool cameAgain = h.arrivals != h.arrivalsTold;
    if (h.heldOut && !heldOut) backend.ForeignHostKeysHeld(h.control, false);
    if (focused != h.focused || (focused && cameAgain)) {
      const ForeignFocus how = focused && h.heldOut && !cameAgain ? ForeignFocus::Current : h.arrival;
      backend.ForeignHostFocus(h.control, focused, how);
      h.focused = focused;
    }
    if (heldOut && !h.heldOut) backend.ForeignHostKeysHeld(h.control, true);
    h.heldOut = heldOut;
    h.arrivalsTold = h.arrivals;
    std::lock_guard<std::mutex> lk(g_hostsMutex);
    if (Host* kept = FindLocked(h.control)) {
      kept->placed = h.placed;
      kept->top = h.top;
      kept->rect = h.rect;
      kept->shown = h.shown;
      kept->active = h.active;
      kept->modal = h.modal;
      kept->focused = h.focused;
      kept->heldOut = h.heldOut;
      kept->arrivalsTold = h.arrivalsTold;
    }
  }
}

void ForeignWindowGone(Window* w) {
  if (g_hostCount.load() == 0) return;
  EndHost(w->hwnd);
}

void NoteForeignFocus(ThreadQueue& q, HWND focus) {
  if (!focus || g_hostCount.load() == 0) return;
  std::lock_guard<std::mutex> lk(g_hostsMutex);
  Host* h = FindLocked(focus);
  if (!h) return;
  // Tab brings the focus to the other window's first part, Shift+Tab to its last; a click,
  // a command or the window's activation to where it was.
  const bool tab = (q.keyState[VK_TAB] & 0x80) != 0;
  const bool shift = (q.keyState[VK_SHIFT] & 0x80) != 0;
  h->arrival = !tab ? ForeignFocus::Current : shift ? ForeignFocus::Last : ForeignFocus::First;
  ++h->arrivals;
}

void CookForeignInput(ThreadQueue& q, const RawInput& r) {
  Window* w = FromHandle(r.over);
  if (!w || w->threadId != q.threadId) return;
  {
    std::lock_guard<std::mutex> lk(g_hostsMutex);
    if (!FindLocked(r.over)) return;
  }
  if (!r.flag1) {
    // A click or a widget taking the focus inside the other window; not while a modal
    // dialog of ours keeps its window disabled.
    Window* top = TopLevelOf(w);
    if (IsVisibleChain(w) && IsWindowEnabled(r.over) && top && !(top->style & WS_DISABLED)) SetFocus(r.over);
    return;
  }
  // Handing the focus on is only for the host that has it: a late request after the user
  // moved on elsewhere changes nothing.
  if (q.focus != r.over) return;
  // The same keys through the same path as Tab pressed on the control, so that whatever
  // moves the focus among our controls (a form, a dialog) does it. Keys still down for us
  // (as this thread saw them, or as the display last told) were let go while the other
  // window had the keyboard; only Shift may stay, and only for Shift+Tab.
  const bool next = r.flag2;
  auto threadDown = [](int vk) { return (GetKeyState(vk) & 0x8000) != 0; };
  auto displayDown = [](int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; };
  for (int vk : {VK_CONTROL, VK_MENU})
    if (threadDown(vk) || displayDown(vk)) input::KeyEvent(UINT(vk), 0, false, false);
  const bool shiftHeld = displayDown(VK_SHIFT);
  if (next && (shiftHeld || threadDown(VK_SHIFT))) input::KeyEvent(VK_SHIFT, 0, false, false);
  const bool pressShift = !next && !threadDown(VK_SHIFT);
  if (pressShift) input::KeyEvent(VK_SHIFT, 0, true, false);
  input::KeyEvent(VK_TAB, 0, true, false);
  input::KeyEvent(VK_TAB, 0, false, false);
  if (pressShift && !shiftHeld) input::KeyEvent(VK_SHIFT, 0, false, false);
}

}  // namespace klv::platform::user

namespace klv::platform {

using namespace klv::platform::user;

uint64_t AttachForeignHost(HWND control) {
  Window* w = FromHandle(control);
  if (!w || !w->IsChild() || w->threadId != CurrentThreadId()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  {
    std::lock_guard<std::mutex> lk(g_hostsMutex);
    if (Host* h = FindLocked(control)) return h->id;
  }
  Window* top = TopLevelOf(w);
  if (!top || !top->nativeCreated) return 0;
  const uint64_t id = GetBackend().CreateForeignHost(control, top->hwnd);
  if (!id) return 0;
  {
    std::lock_guard<std::mutex> lk(g_hostsMutex);
    Host h;
    h.control = control;
    h.threadId = w->threadId;
    h.id = id;
    g_hosts.push_back(std::move(h));
    g_hostCount.fetch_add(1);
  }
  // Placed at once: the other program may embed before this thread next goes idle.
  SyncForeignHosts(*CurrentQueue());
  return id;
}

void DetachForeignHost(HWND control) { EndHost(control); }

void HoldKeysForMenus(bool held) {
  if (held)
    ++t_menuKeyHolds;
  else if (t_menuKeyHolds > 0)
    --t_menuKeyHolds;
  // At once: the menu's first key may already be on its way.
  if (g_hostCount.load() > 0) SyncForeignHosts(*CurrentQueue());
}

bool MenusHoldKeys() { return t_menuKeyHolds > 0; }

bool ForeignWindowEmbedded(HWND control) {
  {
    std::lock_guard<std::mutex> lk(g_hostsMutex);
    if (!FindLocked(control)) return false;
  }
  return GetBackend().ForeignHostEmbedded(control);
}

}  // namespace klv::platform
