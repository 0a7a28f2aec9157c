// Window classes, window creation and destruction, window data, the window tree.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/CodePages.h"
#include "platform/MdiPlacement.h"
#include "platform/user_internal.h"

namespace klv::platform::user {

// Holds the state that all threads share: the handle map, the class list, the queues by thread and
// the desktop. Its mutex m is recursive, so code that already holds it may call helpers such as
// FromHandle or Desktop, which lock it again.
Global& G() {
  static Global* g = new Global;  // never destroyed: threads may outlive static destruction
  return *g;
}

// The desktop is the one root, so a top-level window is one whose parent has no parent. The
// desktop itself and a destroyed window, whose parent has been cleared, both answer false.
bool Window::IsTopLevel() const { return parent && parent->parent == nullptr; }

// A Pin keeps the Window object allocated while a window procedure runs, since the procedure may
// destroy the window. Code that calls a procedure holds a Pin and tests destroyed afterwards,
// before it touches the window's state again. A null window is accepted and does nothing.
Pin::Pin(Window* w) : w_(w) {
  if (w_) ++w_->pins;
}
// The last Pin on a destroyed window frees it. For a live window the count may drop to zero with
// no effect, because the handle map still refers to it.
Pin::~Pin() {
  if (w_ && --w_->pins == 0 && w_->destroyed) ReleaseWindowObject(w_);
}

DWORD CurrentThreadId() { return ::GetCurrentThreadId(); }

namespace {

// Takes a window and its subtree out of all shared structures without sending a message. It walks
// a copy of the children because each recursive call erases its window from the real list. Handles
// of native windows are gathered, children before parents, for the caller to destroy once it has
// let go of the lock. A window that is still pinned is left for its last Pin to free.
void Orphan(Window* w, std::vector<HWND>& natives) {
  for (Window* c : std::vector<Window*>(w->children)) Orphan(c, natives);
  Global& g = G();
  if (w->nativeCreated) natives.push_back(w->hwnd);
  if (w->parent) {
    auto& v = w->parent->children;
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
  }
  g.handles.erase(reinterpret_cast<uintptr_t>(w->hwnd));
  g.ForgetForeground(w->hwnd);
  SystemMenuWindowGone(w->hwnd);
  w->destroyed = true;
  w->parent = nullptr;
  w->children.clear();
  w->surface.reset();
  w->queue.reset();
  if (w->pins == 0) delete w;
}

// Lives in thread-local storage, so its destructor runs when the thread ends. It closes the queue,
// wakes the threads that wait for an answer from this one, and then removes the thread's windows.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> q;
  ~QueueHolder() {
    if (!q) return;
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
      // The queue is marked dead and its sent messages are taken out in one locked step. Working
      // on the swapped list afterwards means that this queue's lock is released before a sender's
      // lock is taken, so the two are not held together.
      std::lock_guard<std::mutex> lk(q->m);
      q->alive = false;
      pending.swap(q->sent);
    }
    for (auto& sm : pending) {
      // Notifications and messages without a sender have nobody blocked on them. For the rest,
      // done is set under the sender's mutex, so a sender that is just going to sleep cannot miss
      // the wake-up.
      if (sm->notify || !sm->sender) continue;
      std::lock_guard<std::mutex> lk(sm->sender->m);
      sm->done = true;
      sm->sender->cv.notify_all();
    }
    std::vector<HWND> natives;
    {
      std::lock_guard<std::recursive_mutex> lk(G().m);
      G().queues.erase(q->threadId);
      // Windows of a thread that ends go with it. No procedure can run any more, so
      // they are taken out silently.
      std::vector<Window*> mine;
      // Only the top-level windows are compared by thread, as Orphan takes their children along.
      // They are collected first because Orphan edits the desktop's child list. Without a desktop
      // there are no windows to take out.
      for (Window* t : G().desktop ? G().desktop->children : std::vector<Window*>{})
        if (t->threadId == q->threadId) mine.push_back(t);
      for (Window* t : mine) Orphan(t, natives);
    }
    // The backend is called without our lock held (its event pump takes it).
    for (HWND h : natives)
      if (HaveBackend()) GetBackend().DestroyNativeWindow(h);
  }
};

}  // namespace

// Makes the thread's queue on first use and enters it in the shared map. The thread-local holder
// keeps the queue alive for as long as the thread runs, and the map entry has to be locked before
// use, as QueueOfThread does.
std::shared_ptr<ThreadQueue> CurrentQueue() {
  static thread_local QueueHolder holder;
  if (!holder.q) {
    holder.q = std::make_shared<ThreadQueue>();
    holder.q->threadId = CurrentThreadId();
    InstallWaitHook();
    InstallLayoutHook();
    std::lock_guard<std::recursive_mutex> lk(G().m);
    G().queues[holder.q->threadId] = holder.q;
  }
  return holder.q;
}

// Returns null for a thread that has made no queue or whose queue is gone. The returned shared
// pointer keeps the queue object in existence while the caller uses it, even if its thread ends
// meanwhile, so alive can still turn false.
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId) {
  std::lock_guard<std::recursive_mutex> lk(G().m);
  auto it = G().queues.find(threadId);
  return it == G().queues.end() ? nullptr : it->second.lock();
}

// Creates the root of the window tree on first use, sized to the backend's screen. Its null parent
// is what the tree walks stop at. The lock is held throughout, so two threads asking at the same
// time get the same desktop.
Window* Desktop() {
  Global& g = G();
  std::lock_guard<std::recursive_mutex> lk(g.m);
  if (!g.desktop) {
    auto* d = new Window;
    // Handles are numbers from a shared counter that moves by four, not addresses, so they must go
    // through the handle map. CreateWindowWith draws from the same counter.
    d->hwnd = reinterpret_cast<HWND>(g.nextHandle);
    g.nextHandle += 4;
    d->style = WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_POPUP;
    SIZE s = GetBackend().ScreenSize();
    d->rect = d->client = RECT{0, 0, s.cx, s.cy};
    d->pins = 1;  // lives forever
    d->cls = FindClass("#32769", nullptr);
    g.handles[reinterpret_cast<uintptr_t>(d->hwnd)] = d;
    g.desktop = d;
  }
  return g.desktop;
}

// Returns null for a null handle, an unknown one and a window already destroyed. The lock covers
// the lookup alone and the result is not pinned, so a caller that goes on to run a procedure must
// take its own Pin.
Window* FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  Global& g = G();
  std::lock_guard<std::recursive_mutex> lk(g.m);
  auto it = g.handles.find(reinterpret_cast<uintptr_t>(hwnd));
  if (it == g.handles.end() || it->second->destroyed) return nullptr;
  return it->second;
}

// A null handle stands for the desktop here, but a handle that is not found still gives null
// rather than falling back to it.
Window* FromHandleOrDesktop(HWND hwnd) { return hwnd ? FromHandle(hwnd) : Desktop(); }

// Both conditions are needed: a pinned window is still in use by someone up the call stack, and a
// window that is not destroyed is still in the tree.
void ReleaseWindowObject(Window* w) {
  if (w->pins > 0 || !w->destroyed) return;
  delete w;
}

std::string TitleUtf8(const std::string& s) { return Cp1251ToUtf8(s); }

// ---------------------------------------------------------------------------------------
// Classes

namespace {

bool IsAtomName(LPCSTR name) { return IS_INTRESOURCE(name); }

bool SameName(const std::string& a, LPCSTR b) { return Cp1251SameText(a, b); }

}  // namespace

// Finds a class by atom when the name is a small integer, else by text compared under Windows-1251
// rules. The first match wins, and as new classes are put at the front, a user class is found
// before a system class of the same name. The built-in classes are registered first, so a lookup
// works before anything else has been called.
WndClass* FindClass(LPCSTR name, HINSTANCE instance) {
  RegisterSystemClasses();
  Global& g = G();
  std::lock_guard<std::recursive_mutex> lk(g.m);
  (void)instance;  // one module: every class is visible to every caller
  for (auto& c : g.classes) {
    if (IsAtomName(name) ? c->atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name)) : SameName(c->name, name))
      return c.get();
  }
  return nullptr;
}

ATOM RegisterClassWith(const WNDCLASSEXA& wc, bool system);
static ATOM RegisterClassInternal(const WNDCLASSEXA& wc, bool system) { return RegisterClassWith(wc, system); }

// Adds a class at the front of the list and returns its new atom, or 0 with the last error set. A
// null name or procedure or a negative extra size is refused. A name clash counts only against
// user classes, so a program may register its own "ScrollBar".
ATOM RegisterClassWith(const WNDCLASSEXA& wc, bool system) {
  if (!wc.lpszClassName || !wc.lpfnWndProc || wc.cbClsExtra < 0 || wc.cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A system class is registered from inside the call_once of RegisterSystemClasses, and entering
  // that again on the same thread would hang. Hence the test.
  if (!system) RegisterSystemClasses();
  Global& g = G();
  std::lock_guard<std::recursive_mutex> lk(g.m);
  for (auto& c : g.classes) {
    if (!IsAtomName(wc.lpszClassName) && SameName(c->name, wc.lpszClassName) && !c->system) {
      SetLastError(1410);  // ERROR_CLASS_ALREADY_EXISTS
      return 0;
    }
  }
  auto c = std::make_unique<WndClass>();
  // An integer name is kept as text, for example 500 as "#500", so that c->name is a printable
  // string for each class.
  c->name = IsAtomName(wc.lpszClassName) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(wc.lpszClassName))
                                         : wc.lpszClassName;
  c->atom = g.nextAtom++;
  c->style = wc.style;
  c->proc = wc.lpfnWndProc;
  c->cbClsExtra = wc.cbClsExtra;
  c->cbWndExtra = wc.cbWndExtra;
  c->instance = wc.hInstance;
  c->icon = wc.hIcon;
  c->iconSm = wc.hIconSm;
  c->cursor = wc.hCursor;
  c->background = wc.hbrBackground;
  if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName)) c->menuName = wc.lpszMenuName;
  c->clsExtra.assign(wc.cbClsExtra, 0);
  c->system = system;
  // The atom is read out before the class is moved into the list, since c is empty after the move.
  ATOM a = c->atom;
  // A user class with a system class's name hides the system one.
  g.classes.insert(g.classes.begin(), std::move(c));
  return a;
}

// Registers the built-in classes once per process. The one wc is reused from call to call, so what
// is not set again carries over: "Message" and the desktop class keep the arrow cursor, and the
// desktop class also keeps DefWindowProc and the zero style.
void RegisterSystemClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ScrollBarCtlProc;
    wc.lpszClassName = "ScrollBar";
    wc.style = CS_DBLCLKS | CS_VREDRAW | CS_HREDRAW | CS_PARENTDC;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassInternal(wc, true);
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "Message";
    wc.style = 0;
    RegisterClassInternal(wc, true);
    wc.lpszClassName = "#32769";  // the desktop
    RegisterClassInternal(wc, true);
    RegisterControlClasses();
    RegisterRichEditClass();
  });
}

}  // namespace klv::platform::user

using namespace klv::platform;
using namespace klv::platform::user;

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc) return 0;
  return RegisterClassInternal(*wc, false);
}

// Widens the older structure and goes on as RegisterClassExA does. It has no small icon, so
// hIconSm stays null from the zeroed ex.
ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc) return 0;
  WNDCLASSEXA ex{};
  ex.cbSize = sizeof ex;
  CopyClassFields(*wc, ex);
  ex.lpszMenuName = wc->lpszMenuName;
  ex.lpszClassName = wc->lpszClassName;
  return RegisterClassInternal(ex, false);
}

// Refuses a system class, an unknown one and a class with live windows. The last matters because
// each window holds a plain pointer to its class, which erasing the class would leave dangling.
// The handle map is searched rather than the desktop's children, so child windows count too.
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance) {
  WndClass* c = FindClass(className, instance);
  Global& g = G();
  std::lock_guard<std::recursive_mutex> lk(g.m);
  if (!c || c->system) {
    SetLastError(1411);  // ERROR_CLASS_DOES_NOT_EXIST
    return FALSE;
  }
  for (auto& [h, w] : g.handles) {
    if (w->cls == c && !w->destroyed) {
      SetLastError(1412);  // ERROR_CLASS_HAS_WINDOWS
      return FALSE;
    }
  }
  g.classes.erase(std::find_if(g.classes.begin(), g.classes.end(), [c](auto& p) { return p.get() == c; }));
  return TRUE;
}

// Fills the structure from the class record, leaving cbSize alone. The two name pointers lead into
// that record, so they hold only while the class stays registered. A class without a stored menu
// name gives a null pointer.
BOOL GetClassInfoEx(HINSTANCE instance, LPCSTR className, WNDCLASSEXA* wc) {
  WndClass* c = FindClass(className, instance);
  if (!c || !wc) {
    SetLastError(1411);
    return FALSE;
  }
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = c->cbClsExtra;
  wc->cbWndExtra = c->cbWndExtra;
  wc->hInstance = c->instance;
  wc->hIcon = c->icon;
  wc->hIconSm = c->iconSm;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  wc->lpszMenuName = c->menuName.empty() ? nullptr : c->menuName.c_str();
  wc->lpszClassName = c->name.c_str();
  return TRUE;
}

// Goes through GetClassInfoEx and copies the shared fields. The small icon is dropped, as
// WNDCLASSA has no place for it.
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASSA* wc) {
  WNDCLASSEXA ex{};
  if (!wc || !GetClassInfoEx(instance, className, &ex)) return FALSE;
  wc->style = ex.style;
  wc->lpfnWndProc = ex.lpfnWndProc;
  wc->cbClsExtra = ex.cbClsExtra;
  wc->cbWndExtra = ex.cbWndExtra;
  wc->hInstance = ex.hInstance;
  wc->hIcon = ex.hIcon;
  wc->hCursor = ex.hCursor;
  wc->hbrBackground = ex.hbrBackground;
  wc->lpszMenuName = ex.lpszMenuName;
  wc->lpszClassName = ex.lpszClassName;
  return TRUE;
}

// Copies at most size - 1 bytes and always ends the text, returning the count without the
// terminator. For "ScrollBar" and a size of 7 the buffer gets "Scroll" and the result is 6.
int GetClassName(HWND hwnd, LPSTR buffer, int size) {
  Window* w = FromHandle(hwnd);
  if (!w || !buffer || size <= 0) return 0;
  int n = std::min<int>(size - 1, static_cast<int>(w->cls->name.size()));
  std::memcpy(buffer, w->cls->name.data(), n);
  buffer[n] = 0;
  return n;
}

// A non-negative index is a byte offset into the class's extra bytes, and a whole LONG_PTR must
// fit: with 16 extra bytes and 8-byte values, 8 is the last offset accepted. A negative index
// picks a field. Zero means failure but may also be the stored value.
ULONG_PTR GetClassLongPtr(HWND hwnd, int index) {
  Window* w = FromHandle(hwnd);
  if (!w) return 0;
  WndClass* c = w->cls;
  if (index >= 0) {
    if (index + static_cast<int>(sizeof(LONG_PTR)) > c->cbClsExtra) return 0;
    LONG_PTR v;
    std::memcpy(&v, c->clsExtra.data() + index, sizeof v);
    return static_cast<ULONG_PTR>(v);
  }
  switch (index) {
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c->background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c->cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c->icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c->iconSm);
    case GCL_HMODULE: return reinterpret_cast<ULONG_PTR>(c->instance);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c->cbWndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c->cbClsExtra);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c->proc);
    case GCL_STYLE: return c->style;
    case GCW_ATOM: return c->atom;
  }
  return 0;
}

// Changes the class and returns the earlier value, which is read before anything is written. A new
// GCLP_WNDPROC reaches only windows created later, because CreateWindowWith copies the procedure
// into each window. Fields missing from the switch cannot be set and give 0.
ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
  Window* w = FromHandle(hwnd);
  if (!w) return 0;
  WndClass* c = w->cls;
  ULONG_PTR old = GetClassLongPtr(hwnd, index);
  if (index >= 0) {
    if (index + static_cast<int>(sizeof(LONG_PTR)) > c->cbClsExtra) return 0;
    std::memcpy(c->clsExtra.data() + index, &value, sizeof value);
    return old;
  }
  switch (index) {
    case GCLP_HBRBACKGROUND: c->background = reinterpret_cast<HBRUSH>(value); break;
    case GCLP_HCURSOR: c->cursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HICON: c->icon = reinterpret_cast<HICON>(value); break;
    case GCLP_HICONSM: c->iconSm = reinterpret_cast<HICON>(value); break;
    case GCLP_WNDPROC: c->proc = reinterpret_cast<WNDPROC>(value); break;
    case GCL_STYLE: c->style = static_cast<UINT>(value); break;
    default: return 0;
  }
  if (index == GCLP_HICON || index == GCLP_HICONSM) {
    // The class's windows that show the class's icon show the new one.
    std::vector<Window*> mine;
    // Covers top-level windows of the same class that belong to the thread of hwnd. They are
    // listed first and updated after the walk, so the update does not run while the child list is
    // being iterated.
    for (Window* x : Desktop()->children)
      if (x->cls == c && x->threadId == w->threadId) mine.push_back(x);
    for (Window* x : mine) UpdateNativeIcon(x);
  }
  return old;
}

DWORD GetClassLong(HWND hwnd, int index) { return static_cast<DWORD>(GetClassLongPtr(hwnd, index)); }
DWORD SetClassLong(HWND hwnd, int index, LONG value) { return static_cast<DWORD>(SetClassLongPtr(hwnd, index, value)); }

// ---------------------------------------------------------------------------------------
// Geometry helpers

namespace klv::platform::user {

// Climbs until the parent is the desktop. The desktop itself, a null pointer and a window detached
// from the tree all give null.
Window* TopLevelOf(Window* w) {
  while (w && w->parent && !w->IsTopLevel()) w = w->parent;
  return w && w->parent ? w : nullptr;
}

// Each client rectangle is stored relative to the client area of the parent, so the screen
// position is the sum up the chain. A child whose client starts at (10,20) in a window whose
// client starts at (104,130) lies at (114,150).
POINT ClientOriginScreen(const Window* w) {
  POINT p{0, 0};
  for (const Window* x = w; x; x = x->parent) {
    p.x += x->client.left;
    p.y += x->client.top;
  }
  return p;
}

// The outer rectangle is also relative to the parent's client area. So the window's own left and
// top are added to the client origin of its parent, not to the parent's outer corner.
POINT WindowOriginScreen(const Window* w) {
  POINT p{w->rect.left, w->rect.top};
  if (w->parent) {
    POINT o = ClientOriginScreen(w->parent);
    p.x += o.x;
    p.y += o.y;
  }
  return p;
}

// Gives the position relative to the outer corner of the top-level window, frame included. With
// that window at (100,100) and a child's client at (114,150) on screen, the answer is (14,50).
POINT OriginInTop(const Window* w, bool client) {
  const Window* top = w;
  while (top->parent && top->parent->parent) top = top->parent;
  POINT t = WindowOriginScreen(top);
  POINT o = client ? ClientOriginScreen(w) : WindowOriginScreen(w);
  return POINT{o.x - t.x, o.y - t.y};
}

// A window counts as visible only if it and its ancestors below the desktop have WS_VISIBLE. The
// desktop's own style is not tested, as the loop stops there.
bool IsVisibleChain(const Window* w) {
  for (; w && w->parent; w = w->parent)
    if (!(w->style & WS_VISIBLE)) return false;
  return w != nullptr;
}

// The test is strict: it starts at the parent, so a window is not its own descendant. A null w
// gives false.
bool IsDescendant(const Window* ancestor, const Window* w) {
  for (w = w ? w->parent : nullptr; w; w = w->parent)
    if (w == ancestor) return true;
  return false;
}

// Computes how far the frame reaches in from each side. WS_CAPTION is two bits that also mean
// border and dialog frame, so both are compared. One of the three frame widths is used, the widest
// kind first, and then the caption and the edges are added. With a sizing frame of 4 and a caption
// of 19, left, right and bottom are 4 and top is 23.
RECT DefaultFrameInsets(DWORD style, DWORD exStyle) {
  RECT in{0, 0, 0, 0};
  auto inflate = [&](int d) {
    in.left += d;
    in.top += d;
    in.right += d;
    in.bottom += d;
  };
  bool caption = (style & WS_CAPTION) == WS_CAPTION;
  if (style & WS_THICKFRAME)
    inflate(GetSystemMetrics(SM_CXFRAME));
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    inflate(GetSystemMetrics(SM_CXDLGFRAME));
  else if (style & WS_BORDER)
    inflate(GetSystemMetrics(SM_CXBORDER));
  if (caption)
    in.top += (exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
  if (exStyle & WS_EX_CLIENTEDGE) inflate(GetSystemMetrics(SM_CXEDGE));
  if (exStyle & WS_EX_STATICEDGE) inflate(GetSystemMetrics(SM_CXBORDER));
  return in;
}

// Turns an outer rectangle into the client rectangle in the same coordinates. A scroll bar takes
// its strip at the right or bottom only if there is room for the whole of it. A window smaller
// than its frame ends with an empty client area, not one with its right edge left of its left.
void CalcNonClient(Window* w, const RECT& wr, RECT* client) {
  RECT in = DefaultFrameInsets(w->style, w->exStyle);
  RECT c{wr.left + in.left, wr.top + in.top, wr.right - in.right, wr.bottom - in.bottom};
  if ((w->style & WS_VSCROLL) && c.right - c.left >= GetSystemMetrics(SM_CXVSCROLL))
    c.right -= GetSystemMetrics(SM_CXVSCROLL);
  if ((w->style & WS_HSCROLL) && c.bottom - c.top >= GetSystemMetrics(SM_CYHSCROLL))
    c.bottom -= GetSystemMetrics(SM_CYHSCROLL);
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  *client = c;
}

// Goes down one level per round and returns the deepest window under the point. A point in a
// window's frame ends the search there, before its children are looked at. Children are tried from
// the front of the list, which is the top of the z-order, and the shape test uses coordinates
// relative to the child's outer corner.
Window* WindowFromScreenPoint(Window* top, POINT screen, bool skipDisabled) {
  Window* w = top;
  for (;;) {
    POINT o = ClientOriginScreen(w);
    POINT p{screen.x - o.x, screen.y - o.y};
    RECT cr{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    if (!PtInRect(&cr, p)) return w;
    Window* found = nullptr;
    for (Window* c : w->children) {
      if (!(c->style & WS_VISIBLE)) continue;
      if (!PtInRect(&c->rect, p)) continue;
      if (skipDisabled && (c->style & WS_DISABLED)) continue;
      if (c->exStyle & WS_EX_TRANSPARENT) continue;
      if (c->shape && !c->shape->Contains(p.x - c->rect.left, p.y - c->rect.top)) continue;
      found = c;
      break;
    }
    if (!found) return w;
    w = found;
  }
}

}  // namespace klv::platform::user

// ---------------------------------------------------------------------------------------
// Creation and destruction

namespace {

// Places w among its siblings, where the front of the list is the top. It erases w first, so it
// serves both a new window and a restacked one. Among top-level windows the topmost ones form a
// block at the front. w->parent and the topmost bit must be right before the call because they
// decide the place, and callers hold the global lock.
void InsertChild(Window* parent, Window* w, HWND after) {
  auto& v = parent->children;
  v.erase(std::remove(v.begin(), v.end(), w), v.end());
  bool topmost = (w->exStyle & WS_EX_TOPMOST) && w->IsTopLevel();
  // Under the desktop this is the place just behind the topmost block; under any other parent it
  // is simply the front. With topmost T1 and T2, raising C in [T1, T2, A, C] gives [T1, T2, C, A].
  auto firstNonTopmost = [&]() {
    if (!parent->parent) {
      return std::find_if(v.begin(), v.end(), [](Window* x) { return !(x->exStyle & WS_EX_TOPMOST); });
    }
    return v.begin();
  };
  if (after == HWND_BOTTOM) {
    // A topmost window sent to the bottom goes to the end of the topmost block, so it still stays
    // above the ordinary windows.
    if (topmost && !parent->parent) {
      v.insert(firstNonTopmost(), w);
    } else {
      v.push_back(w);
    }
    return;
  }
  if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST || !after) {
    v.insert(topmost ? v.begin() : firstNonTopmost(), w);
    return;
  }
  Window* a = FromHandle(after);
  auto it = a ? std::find(v.begin(), v.end(), a) : v.end();
  // A handle that is unknown, belongs to another parent or is w itself, which was just erased, is
  // not found among the siblings. The window is then placed as for HWND_TOP.
  if (it == v.end()) {
    v.insert(topmost ? v.begin() : firstNonTopmost(), w);
    return;
  }
  v.insert(it + 1, w);
}

// Takes the window out of the list but leaves w->parent set. The caller has to clear or replace
// it.
void RemoveChild(Window* w) {
  if (!w->parent) return;
  auto& v = w->parent->children;
  v.erase(std::remove(v.begin(), v.end(), w), v.end());
}

// Counts the overlapped windows that were placed by default, and CreateWindowWith derives the next
// cascade offset from it.
int g_cascade = 0;

struct NativeName {
  // Gathers what the backend needs to know into a value of its own, at the moment a native window
  // is made. It is used both by creation and by SetParent when a window becomes top-level.
  static klv::platform::NativeWindowInfo Info(Window* w) {
    klv::platform::NativeWindowInfo info;
    info.hwnd = w->hwnd;
    info.rect = w->rect;
    bool captionless = (w->style & WS_POPUP) && (w->style & WS_CAPTION) != WS_CAPTION;
    // A sizeable captionless popup is a floating tool palette: the window manager must stack it
    // with its owner, so it is not taken out of its hands like a menu is. A sizeable tool
    // window (a completion list with its size grip) is a drop-down, which stays ours alone.
    info.floatingTool = captionless && (w->style & WS_THICKFRAME) != 0 && (w->exStyle & WS_EX_TOOLWINDOW) == 0;
    info.popup = captionless && !info.floatingTool;
    // A disabled popup can take no input, which is what marks it as a tooltip here. Floating tools
    // are left out, since info.popup is already false for them.
    info.tooltip = info.popup && (w->style & WS_DISABLED) != 0;
    info.menuKind = w->menuKind;
    info.layered = (w->exStyle & WS_EX_LAYERED) != 0;
    info.topmost = (w->exStyle & WS_EX_TOPMOST) != 0;
    info.toolWindow = (w->exStyle & WS_EX_TOOLWINDOW) != 0;
    info.noActivate = (w->exStyle & WS_EX_NOACTIVATE) != 0;
    info.owner = w->owner ? w->owner->hwnd : nullptr;
    info.placeByManager = w->placeByManager;
    info.minSize = SIZE{w->minTrack.x, w->minTrack.y};
    info.maxSize = SIZE{w->maxTrack.x, w->maxTrack.y};
    info.title = TitleUtf8(w->text);
    return info;
  }
};

// Sends WM_DESTROY to the parent before its children, so a procedure can still reach its child
// windows. The walk uses a copy of the list because a handler may change the real one.
void SendDestroyTree(Window* w) {
  Pin pin(w);
  CallProc(w, WM_DESTROY, 0, 0);
  std::vector<Window*> kids = w->children;
  for (Window* c : kids) {
    if (!c->destroyed) SendDestroyTree(c);
  }
}

// Ends a subtree from the bottom up, so a parent gets WM_NCDESTROY after its children are gone.
// The handle still resolves while that message runs. Timers, caret and clipboard ties are cut
// after it, then the native window goes, and only then does the window leave the tree.
void FinishDestroy(Window* w) {
  std::vector<Window*> kids = w->children;
  for (Window* c : kids) FinishDestroy(c);
  Pin pin(w);
  CallProc(w, WM_NCDESTROY, 0, 0);
  KillWindowTimers(w);
  CaretWindowGone(w);
  ClipboardWindowGone(w);
  ForeignWindowGone(w);
  Global& g = G();
  if (w->nativeCreated) {
    // The native window is destroyed before the global lock is taken, for the same reason as at
    // the end of a thread: the backend must not be called with the lock held.
    GetBackend().DestroyNativeWindow(w->hwnd);
    w->nativeCreated = false;
  }
  {
    std::lock_guard<std::recursive_mutex> lk(g.m);
    RemoveChild(w);
    // Owned windows left behind (other threads) lose their owner.
    for (auto& [h, x] : g.handles)
      if (x->owner == w) x->owner = nullptr;
    g.handles.erase(reinterpret_cast<uintptr_t>(w->hwnd));
    g.ForgetForeground(w->hwnd);
    if (g.lockUpdate == w->hwnd) g.lockUpdate = nullptr;
  }
  SystemMenuWindowGone(w->hwnd);
  // From here on FromHandle no longer finds the window and callers further up see it as gone. The
  // memory is freed when the last Pin ends, which may be this function's own.
  w->destroyed = true;
  w->parent = nullptr;
  w->children.clear();
  w->surface.reset();
}

}  // namespace

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parentHwnd, HMENU menu, HINSTANCE instance, LPVOID param) {
  return klv::platform::user::CreateWindowWith(exStyle, className, windowName, nullptr, style, x, y, width, height,
                                               parentHwnd, menu, instance, param);
}

// Builds a window and runs its creation messages in order: WM_GETMINMAXINFO where it applies,
// WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE, then the note to the parent and the
// first show. Any of these may destroy the window, so destroyed is tested after each and null is
// returned. The pin keeps w readable for those tests.
HWND klv::platform::user::CreateWindowWith(DWORD exStyle, LPCSTR className, LPCSTR windowName,
                                           const std::u16string* wideName, DWORD style, int x, int y, int width,
                                           int height, HWND parentHwnd, HMENU menu, HINSTANCE instance, LPVOID param) {
  WndClass* cls = FindClass(className, instance);
  if (!cls) {
    SetLastError(1407);  // ERROR_CANNOT_FIND_WND_CLASS
    return nullptr;
  }
  Window* parent = nullptr;
  Window* owner = nullptr;
  // A message-only window: a hidden top-level window that never gets a native window
  // and never makes its thread the display's pump (workers make them for notifications).
  const bool messageOnly = parentHwnd == HWND_MESSAGE;
  if (messageOnly) {
    parentHwnd = nullptr;
    style = (style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
  }
  // parentHwnd has two meanings. For WS_CHILD it is the parent and must exist. Otherwise the
  // parent is the desktop and the handle names the owner, and a child passed there is replaced by
  // its top-level window.
  if (style & WS_CHILD) {
    parent = FromHandle(parentHwnd);
    if (!parent) {
      SetLastError(parentHwnd ? ERROR_INVALID_WINDOW_HANDLE : 1406);  // TLW_WITH_WSCHILD
      return nullptr;
    }
  } else {
    parent = Desktop();
    if (parentHwnd) {
      Window* o = FromHandle(parentHwnd);
      if (!o) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      owner = TopLevelOf(o);
    }
  }
  auto q = CurrentQueue();
  {
    // The first thread that makes a top-level window pumps the display.
    Global& g = G();
    std::lock_guard<std::recursive_mutex> lk(g.m);
    // The reference to the display's queue does not keep it alive. When the pumping thread has
    // ended, lock() gives null and the next thread to make an ordinary top-level window takes the
    // task over.
    if (!(style & WS_CHILD) && !messageOnly && !g.displayQueue.lock()) {
      g.displayQueue = q;
      q->pumpsBackend = true;
    }
  }
  // A window that is neither child nor popup is overlapped and gets a caption even if the caller
  // did not ask for one. AdjustWindowRectEx makes the same assumption about the caption.
  if (!(style & (WS_CHILD | WS_POPUP))) {
    style |= WS_CLIPSIBLINGS | WS_CAPTION;
    exStyle |= WS_EX_WINDOWEDGE;
  }
  if (exStyle & WS_EX_DLGMODALFRAME) exStyle |= WS_EX_WINDOWEDGE;
  if (exStyle & WS_EX_MDICHILD) style |= WS_CHILD;

  bool overlapped = !(style & (WS_CHILD | WS_POPUP));
  bool defaultPosition = overlapped && x == CW_USEDEFAULT;
  if (overlapped) {
    RECT wa = GetBackend().WorkArea();
    // Windows placed by default step down diagonally and start again after eight. With a caption
    // of 19 and a frame of 4 the step is 23, so with g_cascade at 9 the offset is 23 * (9 % 8) =
    // 23.
    if (x == CW_USEDEFAULT) {
      int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
      x = wa.left + step * (g_cascade % 8);
      y = wa.top + step * (g_cascade % 8);
      ++g_cascade;
    }
    // A default width also replaces the height, whatever was passed for it. A work area of 1920 by
    // 1040 gives a window of 1440 by 780.
    if (width == CW_USEDEFAULT) {
      width = (wa.right - wa.left) * 3 / 4;
      height = (wa.bottom - wa.top) * 3 / 4;
    }
  } else if ((exStyle & WS_EX_MDICHILD) && (x == CW_USEDEFAULT || width == CW_USEDEFAULT)) {
    // A document window at the default place: cascaded after the ones there already,
    // sized from the client area.
    const RECT area = klv::platform::MdiDefaultChildRect(parent->client.right - parent->client.left,
                                                         parent->client.bottom - parent->client.top,
                                                         klv::platform::MdiChildCount(parentHwnd));
    if (x == CW_USEDEFAULT) {
      x = area.left;
      y = area.top;
    }
    if (width == CW_USEDEFAULT) {
      width = area.right - area.left;
      height = area.bottom - area.top;
    }
  } else {
    // Children and popups have no default place or size. CW_USEDEFAULT turns both values of the
    // pair into zero.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
  }
  if (width < 0) width = 0;
  if (height < 0) height = 0;

  auto* w = new Window;
  Pin pin(w);
  {
    Global& g = G();
    std::lock_guard<std::recursive_mutex> lk(g.m);
    w->hwnd = reinterpret_cast<HWND>(g.nextHandle);
    g.nextHandle += 4;
    // The handle is entered before any message is sent, so the procedure can use it from its first
    // message on.
    g.handles[reinterpret_cast<uintptr_t>(w->hwnd)] = w;
    w->cls = cls;
    w->placeByManager = defaultPosition;
    w->messageOnly = messageOnly;
    w->queue = q;
    w->threadId = q->threadId;
    // The window starts hidden whatever was asked. ShowWindow at the end sets WS_VISIBLE, and if
    // the bit were there already it would see no change and send no WM_SHOWWINDOW.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->proc = cls->proc;
    w->unicode = cls->unicode;
    w->instance = instance;
    w->id = reinterpret_cast<LONG_PTR>(menu);
    w->extra.assign(cls->cbWndExtra, 0);
    w->parent = parent;
    w->owner = owner;
    w->rect = RECT{x, y, x + width, y + height};
    // Until WM_NCCALCSIZE has answered, the client area is taken to be the whole window, so
    // messages sent before it find a usable rectangle.
    w->client = w->rect;
    InsertChild(parent, w, HWND_TOP);
  }

  CREATESTRUCTA cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parentHwnd;
  cs.x = x;
  cs.y = y;
  cs.cx = width;
  cs.cy = height;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  // A UTF-16 window is told its name and class in UTF-16.
  const std::u16string wideWindowName =
      wideName ? *wideName : (windowName && !IS_INTRESOURCE(windowName) ? Cp1251ToUtf16(windowName) : u"");
  const std::u16string wideClassName = IS_INTRESOURCE(className) ? u"" : Cp1251ToUtf16(className);
  CREATESTRUCTW csw{param, instance, menu, parentHwnd, cs.cy, cs.cx, y, x, cs.style, nullptr, nullptr, exStyle};
  // Builds the lParam afresh for WM_NCCREATE and again for WM_CREATE. A handler may change the
  // window's kind in between, and the size may have been limited after csw was filled, so both are
  // read late. The names point to local strings and end with this call.
  const auto createStruct = [&]() -> LPARAM {
    if (!w->unicode) return reinterpret_cast<LPARAM>(&cs);
    csw.cx = cs.cx;
    csw.cy = cs.cy;
    csw.lpszName = windowName || wideName ? wideWindowName.c_str() : nullptr;
    csw.lpszClass = IS_INTRESOURCE(className) ? reinterpret_cast<LPCWSTR>(className) : wideClassName.c_str();
    return reinterpret_cast<LPARAM>(&csw);
  };

  // Undoes a creation that was refused before WM_CREATE. It goes straight to FinishDestroy, so the
  // window gets WM_NCDESTROY but no WM_DESTROY. If the window is already destroyed or being
  // destroyed, only null is returned.
  auto fail = [&]() -> HWND {
    if (!w->destroyed) {
      if (!w->destroying) {
        w->destroying = true;
        FinishDestroy(w);
      }
    }
    return nullptr;
  };

  if (HaveHooks(*q, WH_CBT)) {
    // The hook sees the window before its own procedure has had a message. A nonzero answer
    // refuses the creation, and the hook may also have destroyed the window, which is tested
    // separately.
    CBT_CREATEWNDA cbt{&cs, HWND_TOP};
    if (CallHooks(*q, WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(w->hwnd), reinterpret_cast<LPARAM>(&cbt)))
      return fail();
    if (w->destroyed) return nullptr;
  }

  if ((style & WS_THICKFRAME) || overlapped) {
    MINMAXINFO mmi{};
    SIZE s = GetBackend().ScreenSize();
    mmi.ptMaxSize = POINT{s.cx, s.cy};
    mmi.ptMaxPosition = POINT{0, 0};
    mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    CallProc(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    if (w->destroyed) return nullptr;
    if (style & WS_THICKFRAME) {
      // Given to a window manager, whose own sizing then keeps to them.
      w->minTrack = mmi.ptMinTrackSize;
      w->maxTrack = mmi.ptMaxTrackSize;
    }
    // The lower bound is the smaller of the minimum and the requested size, so a small request is
    // not enlarged. With a minimum of 112 a width of 50 stays 50, while a width of 5000 is cut to
    // a maximum of 1940.
    cs.cx = std::clamp<int>(cs.cx, std::min(mmi.ptMinTrackSize.x, cs.cx), mmi.ptMaxTrackSize.x);
    cs.cy = std::clamp<int>(cs.cy, std::min(mmi.ptMinTrackSize.y, cs.cy), mmi.ptMaxTrackSize.y);
    w->rect = RECT{x, y, x + cs.cx, y + cs.cy};
  }

  if (!CallProcRaw(w, WM_NCCREATE, 0, createStruct())) return fail();
  if (w->destroyed) return nullptr;

  {
    // With FALSE in wParam the message carries a single rectangle: the window's outer rectangle
    // goes in and the client rectangle comes back in its place, both relative to the parent's
    // client area.
    NCCALCSIZE_PARAMS p{};
    p.rgrc[0] = w->rect;
    CallProc(w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&p.rgrc[0]));
    if (w->destroyed) return nullptr;
    w->client = p.rgrc[0];
  }
  if (w->IsTopLevel() && !w->messageOnly) {
    if (w->style & WS_VISIBLE) EnsureSurface(w);  // else at its first drawing: see EnsureSurface
    // The native window exists before WM_CREATE is sent. A backend that cannot make one does not
    // stop the creation: nativeCreated stays false, and later code tests that flag before calling
    // the backend for this window.
    std::string err;
    if (GetBackend().CreateNativeWindow(NativeName::Info(w), err)) w->nativeCreated = true;
    UpdateNativeIcon(w);
    if (w->nativeCreated && w->shape) GetBackend().SetNativeShape(w->hwnd, &w->shape->Rects());
  }

  // A refusal at this point goes through DestroyWindow, unlike fail(), because the procedure has
  // seen WM_CREATE and is owed WM_DESTROY. It may also have made child windows by now.
  if (CallProcRaw(w, WM_CREATE, 0, createStruct()) == -1) {
    DestroyWindow(w->hwnd);
    return nullptr;
  }
  if (w->destroyed) return nullptr;

  CallProc(w, WM_SIZE, SIZE_RESTORED,
           MAKELPARAM(static_cast<WORD>(w->client.right - w->client.left),
                      static_cast<WORD>(w->client.bottom - w->client.top)));
  if (w->destroyed) return nullptr;
  CallProc(w, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(w->client.left), static_cast<WORD>(w->client.top)));
  if (w->destroyed) return nullptr;

  if (w->IsChild() && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && w->parent) {
    // The parent needs a pin of its own, since its handler may destroy it together with the new
    // child.
    Pin pp(w->parent);
    CallProc(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<WORD>(w->id)),
             reinterpret_cast<LPARAM>(w->hwnd));
    if (w->destroyed) return nullptr;
  }
  w->framePending = true;
  if (style & WS_VISIBLE) {
    int cmd = SW_SHOW;
    if (style & WS_MAXIMIZE)
      cmd = SW_SHOWMAXIMIZED;
    else if (style & WS_MINIMIZE)
      cmd = SW_SHOWMINIMIZED;
    // The state bits are turned into a show command and removed first. ShowWindow maximizes or
    // minimizes only a window that lacks the bit, so leaving it set would skip the resizing.
    w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
    ShowWindow(w->hwnd, cmd);
    if (w->destroyed) return nullptr;
  }
  return w->hwnd;
}

// Only the thread that owns a window may destroy it, and the desktop cannot be destroyed. A call
// for a window already on its way out reports success and does nothing, which covers handlers that
// call this from WM_DESTROY.
BOOL DestroyWindow(HWND hwnd) {
  Window* w = FromHandle(hwnd);
  if (!w || w == Desktop()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->threadId != CurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (w->destroying) return TRUE;
  Pin pin(w);
  auto q = CurrentQueue();
  // The hook can refuse, so it is asked before destroying is set and before anything else changes.
  if (HaveHooks(*q, WH_CBT) && CallHooks(*q, WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0)) return FALSE;
  w->destroying = true;

  // Owned windows go first.
  if (w->IsTopLevel()) {
    // Handles are collected, not pointers, because destroying one owned window may take others in
    // the list with it. The call for such a handle then just fails. Owned windows of other threads
    // stay, and FinishDestroy clears their owner.
    std::vector<HWND> owned;
    {
      std::lock_guard<std::recursive_mutex> lk(G().m);
      for (Window* x : Desktop()->children)
        if (x->owner == w && x->threadId == w->threadId) owned.push_back(x->hwnd);
    }
    for (HWND o : owned) DestroyWindow(o);
  }

  // The window is hidden while it is still whole. SetWindowPos then repaints what it covered and
  // hands on the activation if this window had it.
  if (w->style & WS_VISIBLE) {
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  }
  WindowGoingAway(w);
  if (w->IsChild() && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && w->parent && !w->parent->destroying) {
    Pin pp(w->parent);
    CallProc(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<WORD>(w->id)),
             reinterpret_cast<LPARAM>(hwnd));
  }
  // Children being destroyed are marked so their own DestroyWindow calls do nothing.
  std::function<void(Window*)> mark = [&](Window* x) {
    for (Window* c : x->children) {
      c->destroying = true;
      WindowGoingAway(c);
      mark(c);
    }
  };
  mark(w);
  // Two passes are made over the subtree. The first sends WM_DESTROY from the top down while all
  // the windows still exist, and the second dismantles them from the bottom up.
  SendDestroyTree(w);
  FinishDestroy(w);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return FromHandle(hwnd) != nullptr; }

BOOL IsWindowVisible(HWND hwnd) {
  Window* w = FromHandle(hwnd);
  return w && IsVisibleChain(w);
}

// Looks at the window's own bit alone. A child of a disabled parent still counts as enabled,
// whereas IsWindowVisible takes the ancestors into account.
BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = FromHandle(hwnd);
  return w && !(w->style & WS_DISABLED);
}

BOOL IsWindowUnicode(HWND hwnd) {
  Window* w = FromHandle(hwnd);
  return w && w->unicode;
}

// Returns whether the window was disabled before the call, not whether the call worked. If the
// state is already the wanted one, no message is sent.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = FromHandle(hwnd);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
  if (enable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    Pin pin(w);
    CallProc(w, WM_ENABLE, TRUE, 0);
  } else if (!enable && !wasDisabled) {
    Pin pin(w);
    // WM_CANCELMODE goes out while the window is still enabled, so that it can end a drag or a
    // menu first. After the bit is set, focus anywhere inside the window is dropped and its
    // capture released, because a disabled window must not keep receiving input.
    CallProc(w, WM_CANCELMODE, 0, 0);
    if (w->destroyed) return FALSE;
    w->style |= WS_DISABLED;
    auto q = CurrentQueue();
    Window* f = FromHandle(q->focus);
    if (f && (f == w || IsDescendant(w, f))) SetFocus(nullptr);
    if (q->capture == hwnd) ReleaseCapture();
    CallProc(w, WM_ENABLE, FALSE, 0);
  }
  return wasDisabled;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  Window* p = FromHandle(parent);
  Window* w = FromHandle(hwnd);
  if (!p || !w) return FALSE;
  // The climb goes on only through WS_CHILD windows. It stops at the first popup or overlapped
  // window, so being owned by a window does not count as being its child.
  for (Window* x = w; x && x->IsChild(); x = x->parent)
    if (x->parent == p) return TRUE;
  return FALSE;
}

BOOL IsIconic(HWND hwnd) {
  Window* w = FromHandle(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd) {
  Window* w = FromHandle(hwnd);
  return w && (w->style & WS_MAXIMIZE);
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  Window* w = FromHandle(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (index >= 0) {
    // Four bytes are enough for an access, though up to eight are copied. With 12 extra bytes,
    // offset 8 gives n = 4, and the result is then sign-extended, so a stored 32-bit -1 comes back
    // as -1 and not as 4294967295.
    if (index + static_cast<int>(sizeof(LONG)) > static_cast<int>(w->extra.size())) {
      SetLastError(1413);  // ERROR_INVALID_INDEX
      return 0;
    }
    LONG_PTR v = 0;
    size_t n = std::min(sizeof v, w->extra.size() - index);
    std::memcpy(&v, w->extra.data() + index, n);
    if (n < sizeof v) v = static_cast<LONG>(v);
    return v;
  }
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      // A child reports its parent and any other window its owner, or null if it has none.
      return reinterpret_cast<LONG_PTR>(w->IsChild() ? w->parent->hwnd : (w->owner ? w->owner->hwnd : nullptr));
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    case GWLP_ID: return w->id;
  }
  SetLastError(1413);
  return 0;
}

// Returns the earlier value, or 0 on failure, which cannot be told from a stored zero without the
// last error. The old value is read before any procedure runs, and WM_STYLECHANGING also reports
// it.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  Window* w = FromHandle(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old = GetWindowLongPtr(hwnd, index);
  if (index >= 0) {
    if (index + static_cast<int>(sizeof(LONG)) > static_cast<int>(w->extra.size())) return 0;
    // Writes the same span that GetWindowLongPtr reads: a full LONG_PTR where it fits, and fewer
    // bytes at the end of the block.
    size_t n = std::min(sizeof value, w->extra.size() - index);
    std::memcpy(w->extra.data() + index, &value, n);
    return old;
  }
  switch (index) {
    case GWLP_WNDPROC:
      w->proc = reinterpret_cast<WNDPROC>(value);
      SetWindowUnicode(w, false);  // set through the 8-bit entry point (SetWindowLongPtrW says otherwise)
      break;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWLP_HWNDPARENT:
      // A child's parent cannot be changed through this index; SetParent does that. For other
      // windows the value names the new owner, raised to its top-level window.
      if (w->IsChild()) return 0;
      w->owner = value ? TopLevelOf(FromHandle(reinterpret_cast<HWND>(value))) : nullptr;
      break;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      // The handler of WM_STYLECHANGING may edit styleNew through the pointer, so the new style is
      // taken from ss and not from value afterwards. The same structure then goes out with
      // WM_STYLECHANGED.
      STYLESTRUCT ss{static_cast<DWORD>(old), static_cast<DWORD>(value)};
      Pin pin(w);
      CallProc(w, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
      if (w->destroyed) return 0;
      if (index == GWL_STYLE) {
        // WS_VISIBLE, WS_CHILD and the minimized/maximized state are not changed here.
        const DWORD keep = WS_VISIBLE | WS_CHILD | WS_MINIMIZE | WS_MAXIMIZE;
        w->style = (ss.styleNew & ~keep) | (w->style & keep);
        if ((ss.styleNew ^ old) & WS_VISIBLE) {
          // Toggling the bit directly is allowed (it is what WM_SETREDRAW does).
          w->style = (w->style & ~WS_VISIBLE) | (ss.styleNew & WS_VISIBLE);
        }
      } else {
        w->exStyle = ss.styleNew;
      }
      CallProc(w, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
      break;
    }
    case GWLP_USERDATA: w->userData = value; break;
    case GWLP_ID: w->id = value; break;
    default: SetLastError(1413); return 0;
  }
  return old;
}

LONG GetWindowLong(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtr(hwnd, index)); }
LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  if (index == GWLP_WNDPROC || index == GWLP_USERDATA || index == GWLP_HWNDPARENT || index == GWLP_HINSTANCE ||
      index == GWLP_ID)
    return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
  return static_cast<LONG>(SetWindowLongPtr(hwnd, index, static_cast<LONG_PTR>(value)));
}
// Reads two of the window's extra bytes. memcpy is used because the offset need not be aligned,
// and an offset outside the block gives 0.
WORD GetWindowWord(HWND hwnd, int index) {
  Window* w = FromHandle(hwnd);
  if (!w || index < 0 || index + 2 > static_cast<int>(w->extra.size())) return 0;
  WORD v;
  std::memcpy(&v, w->extra.data() + index, 2);
  return v;
}
WORD SetWindowWord(HWND hwnd, int index, WORD value) {
  Window* w = FromHandle(hwnd);
  if (!w || index < 0 || index + 2 > static_cast<int>(w->extra.size())) return 0;
  WORD old = GetWindowWord(hwnd, index);
  std::memcpy(w->extra.data() + index, &value, 2);
  return old;
}

// Makes property names comparable: text is upper-cased under Windows-1251, so names match without
// regard to case, and an integer name becomes "#" and its number. The three property functions
// must share this key.
static std::string PropKey(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  return Cp1251UpperCase(name);
}

// An existing entry is overwritten, so each key occurs once in the list. GetProp and RemoveProp
// rely on that when they stop at the first match.
BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data) {
  Window* w = FromHandle(hwnd);
  if (!w || !name) return FALSE;
  std::string k = PropKey(name);
  for (auto& p : w->props)
    if (p.first == k) {
      p.second = data;
      return TRUE;
    }
  w->props.emplace_back(k, data);
  return TRUE;
}

HANDLE GetProp(HWND hwnd, LPCSTR name) {
  Window* w = FromHandle(hwnd);
  if (!w || !name) return nullptr;
  std::string k = PropKey(name);
  for (auto& p : w->props)
    if (p.first == k) return p.second;
  return nullptr;
}

// Returns the stored handle to the caller after dropping the entry. What the handle refers to is
// not released here.
HANDLE RemoveProp(HWND hwnd, LPCSTR name) {
  Window* w = FromHandle(hwnd);
  if (!w || !name) return nullptr;
  std::string k = PropKey(name);
  for (auto it = w->props.begin(); it != w->props.end(); ++it)
    if (it->first == k) {
      HANDLE h = it->second;
      w->props.erase(it);
      return h;
    }
  return nullptr;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(hwnd, msg, wParam, lParam);
}

// The text travels as a message, so the window's procedure decides what is done with it. A null
// pointer is sent as an empty string.
BOOL SetWindowText(HWND hwnd, LPCSTR text) {
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) != 0;
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // The buffer is emptied before the message goes out, so a procedure that writes nothing leaves a
  // valid empty string behind.
  buffer[0] = 0;
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  DWORD threadId;
  {
    // Any thread asks: read under the lock, the owner may be destroying the window.
    std::lock_guard<std::recursive_mutex> lk(G().m);
    Window* w = FromHandle(hwnd);
    if (!w) return 0;
    threadId = w->threadId;
  }
  if (processId) *processId = static_cast<DWORD>(::getpid());
  return threadId;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = FromHandle(hwnd);
  return w && w->IsChild() ? static_cast<int>(w->id) : 0;
}

// Searches direct children only. If an id occurs twice, the child higher in the z-order is
// returned.
HWND GetDlgItem(HWND dialog, int id) {
  Window* d = FromHandle(dialog);
  if (!d) return nullptr;
  for (Window* c : d->children)
    if (c->id == id) return c->hwnd;
  return nullptr;
}

BOOL SetWindowContextHelpId(HWND hwnd, DWORD id) {
  Window* w = FromHandle(hwnd);
  if (!w) return FALSE;
  w->helpId = id;
  return TRUE;
}

DWORD GetWindowContextHelpId(HWND hwnd) {
  Window* w = FromHandle(hwnd);
  return w ? w->helpId : 0;
}

// ---------------------------------------------------------------------------------------
// The tree

HWND GetParent(HWND hwnd) {
  // A child has its parent, a popup its owner. An overlapped window gives null even when it has an
  // owner.
  Window* w = FromHandle(hwnd);
  if (!w) return nullptr;
  if (w->IsChild()) return w->parent ? w->parent->hwnd : nullptr;
  if (w->style & WS_POPUP) return w->owner ? w->owner->hwnd : nullptr;
  return nullptr;
}

// Moves a window under a new parent and returns the handle of the earlier one. A null newParent
// means the desktop. A window cannot go under itself or its own descendant, as that would cut a
// loop out of the tree. The WS_CHILD bit is left as it was.
HWND SetParent(HWND child, HWND newParent) {
  Window* w = FromHandle(child);
  Window* p = FromHandleOrDesktop(newParent);
  if (!w || !p || w == p || IsDescendant(w, p)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Window* old = w->parent;
  HWND oldHwnd = old == Desktop() ? Desktop()->hwnd : old->hwnd;
  bool visible = (w->style & WS_VISIBLE) != 0;
  // Hiding before the move lets the old place be repainted while the window still belongs to it.
  // Showing again at the end does the same for the new place, without activating the window.
  if (visible) ShowWindow(child, SW_HIDE);
  Window* oldTop = TopLevelOf(w);
  {
    std::lock_guard<std::recursive_mutex> lk(G().m);
    RemoveChild(w);
    w->parent = p;
    InsertChild(p, w, HWND_TOP);
  }
  // Only top-level windows have a native window. One that arrives under the desktop gets it now,
  // unless it is message-only, and one that leaves the desktop loses both the native window and
  // its own surface.
  if (w->IsTopLevel() && !w->nativeCreated && !w->messageOnly) {
    if (w->style & WS_VISIBLE) EnsureSurface(w);
    std::string err;
    if (GetBackend().CreateNativeWindow(NativeName::Info(w), err)) w->nativeCreated = true;
    if (w->nativeCreated && w->shape) GetBackend().SetNativeShape(w->hwnd, &w->shape->Rects());
  } else if (!w->IsTopLevel() && w->nativeCreated) {
    GetBackend().DestroyNativeWindow(w->hwnd);
    w->nativeCreated = false;
    w->surface.reset();
  }
  (void)oldTop;
  if (visible) ShowWindow(child, SW_SHOWNA);
  InvalidateWindow(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return oldHwnd;
}

// For a top-level window GA_PARENT gives the desktop, while GA_ROOT gives the window itself.
// GA_ROOTOWNER goes on from there along the owners to the last one.
HWND GetAncestor(HWND hwnd, UINT flags) {
  Window* w = FromHandle(hwnd);
  if (!w || w == Desktop()) return nullptr;
  switch (flags) {
    case GA_PARENT: return w->parent ? w->parent->hwnd : nullptr;
    case GA_ROOT: return TopLevelOf(w)->hwnd;
    case GA_ROOTOWNER: {
      Window* t = TopLevelOf(w);
      while (t->owner) t = t->owner;
      return t->hwnd;
    }
  }
  return nullptr;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Window* w = FromHandle(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> lk(G().m);
  // These commands need no siblings, so they also work for the desktop. The ones below search the
  // parent's list, which runs from the top of the z-order down: the first is the topmost and the
  // previous one lies above.
  switch (cmd) {
    case GW_CHILD: return w->children.empty() ? nullptr : w->children.front()->hwnd;
    case GW_OWNER: return w->owner ? w->owner->hwnd : nullptr;
    case GW_ENABLEDPOPUP: return nullptr;
  }
  if (!w->parent) return nullptr;
  auto& v = w->parent->children;
  auto it = std::find(v.begin(), v.end(), w);
  switch (cmd) {
    case GW_HWNDFIRST: return v.front()->hwnd;
    case GW_HWNDLAST: return v.back()->hwnd;
    case GW_HWNDNEXT: return (it + 1) < v.end() ? (*(it + 1))->hwnd : nullptr;
    case GW_HWNDPREV: return it != v.begin() ? (*(it - 1))->hwnd : nullptr;
  }
  return nullptr;
}

HWND GetNextWindow(HWND hwnd, UINT cmd) { return GetWindow(hwnd, cmd); }

HWND GetTopWindow(HWND hwnd) {
  Window* w = FromHandleOrDesktop(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> lk(G().m);
  return w->children.empty() ? nullptr : w->children.front()->hwnd;
}

HWND GetDesktopWindow() { return Desktop()->hwnd; }

// The thread's active window is the answer if hwnd is somewhere among its owners. In all other
// cases hwnd itself is returned.
HWND GetLastActivePopup(HWND hwnd) {
  Window* w = FromHandle(hwnd);
  if (!w) return nullptr;
  HWND active = CurrentQueue()->active;
  Window* a = FromHandle(active);
  for (Window* x = a; x; x = x->owner)
    if (x->owner == w) return active;
  return hwnd;
}

// Visits each child and then its descendants, and a false from proc stops the whole walk. The
// callback may destroy windows, so the list holds handles and each is looked up before the call
// and again before going deeper.
static bool EnumChildren(Window* p, WNDENUMPROC proc, LPARAM lParam) {
  std::vector<HWND> kids;
  for (Window* c : p->children) kids.push_back(c->hwnd);
  for (HWND h : kids) {
    Window* c = FromHandle(h);
    if (!c) continue;
    if (!proc(h, lParam)) return false;
    c = FromHandle(h);
    if (c && !EnumChildren(c, proc, lParam)) return false;
  }
  return true;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  Window* p = FromHandleOrDesktop(parent);
  if (!p || !proc) return FALSE;
  return EnumChildren(p, proc, lParam);
}

// The handles are copied under the lock and the callback runs without it, so the callback may take
// its time or wait for another thread. Windows that vanish in between are skipped.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  std::vector<HWND> tops;
  {
    std::lock_guard<std::recursive_mutex> lk(G().m);
    for (Window* c : Desktop()->children) tops.push_back(c->hwnd);
  }
  for (HWND h : tops)
    if (IsWindow(h) && !proc(h, lParam)) return FALSE;
  return TRUE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  std::vector<HWND> tops;
  {
    std::lock_guard<std::recursive_mutex> lk(G().m);
    for (Window* c : Desktop()->children)
      if (c->threadId == threadId) tops.push_back(c->hwnd);
  }
  for (HWND h : tops)
    if (IsWindow(h) && !proc(h, lParam)) return FALSE;
  return TRUE;
}

// Searches one level from the top of the z-order, starting behind childAfter. If childAfter is not
// a child of the parent, the search never starts and the result is null. Titles are compared byte
// for byte with the stored text, without sending a message.
HWND FindWindowEx(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
  Window* p = FromHandleOrDesktop(parent);
  if (!p) return nullptr;
  WndClass* cls = nullptr;
  if (className) {
    cls = FindClass(className, nullptr);
    if (!cls) return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lk(G().m);
  bool started = childAfter == nullptr;
  for (Window* c : p->children) {
    if (!started) {
      if (c->hwnd == childAfter) started = true;
      continue;
    }
    if (cls && c->cls != cls) continue;
    if (windowName && c->text != windowName) continue;
    return c->hwnd;
  }
  return nullptr;
}

HWND FindWindow(LPCSTR className, LPCSTR windowName) { return FindWindowEx(nullptr, nullptr, className, windowName); }

// ---------------------------------------------------------------------------------------
// Positions

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  Window* w = FromHandleOrDesktop(hwnd);
  if (!w || !rect) return FALSE;
  POINT o = WindowOriginScreen(w);
  *rect = RECT{o.x, o.y, o.x + w->rect.right - w->rect.left, o.y + w->rect.bottom - w->rect.top};
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  Window* w = FromHandleOrDesktop(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT pt) {
  Window* w = FromHandleOrDesktop(hwnd);
  if (!w || !pt) return FALSE;
  POINT o = ClientOriginScreen(w);
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) {
  Window* w = FromHandleOrDesktop(hwnd);
  if (!w || !pt) return FALSE;
  POINT o = ClientOriginScreen(w);
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

// Both windows' client origins are taken in screen coordinates and their difference is added to
// each point. From an origin of (114,150) to one of (104,130) each point moves by (10,20), and the
// result packs these with x in the low word.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  Window* a = FromHandleOrDesktop(from);
  Window* b = FromHandleOrDesktop(to);
  if (!a || !b) return 0;
  POINT oa = ClientOriginScreen(a), ob = ClientOriginScreen(b);
  int dx = oa.x - ob.x, dy = oa.y - ob.y;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// Tries the top-level windows from the top down and searches inside the first that is visible and
// contains the point within its shape. Disabled children are passed over, but a disabled top-level
// window still takes the hit. Where no window lies, the desktop is returned.
HWND WindowFromPoint(POINT pt) {
  Window* d = Desktop();
  std::vector<Window*> tops;
  {
    std::lock_guard<std::recursive_mutex> lk(G().m);
    tops = d->children;
  }
  for (Window* t : tops) {
    if (!(t->style & WS_VISIBLE) || t->destroyed) continue;
    if (!PtInRect(&t->rect, pt)) continue;
    if (t->shape && !t->shape->Contains(pt.x - t->rect.left, pt.y - t->rect.top)) continue;
    Window* w = WindowFromScreenPoint(t, pt, true);
    return w->hwnd;
  }
  return d->hwnd;
}

// Looks at direct children only, with the point in the parent's client coordinates. A point
// outside the client area gives null, and one that hits no child gives the parent.
HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags) {
  Window* p = FromHandleOrDesktop(parent);
  if (!p) return nullptr;
  RECT cr{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
  if (!PtInRect(&cr, pt)) return nullptr;
  for (Window* c : p->children) {
    if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
    if (PtInRect(&c->rect, pt)) return c->hwnd;
  }
  return p->hwnd;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) { return ChildWindowFromPointEx(parent, pt, CWP_ALL); }

HWND RealChildWindowFromPoint(HWND parent, POINT pt) {
  return ChildWindowFromPointEx(parent, pt, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
}

// The reverse of CalcNonClient: it grows a wanted client rectangle to the outer one with the same
// insets. Scroll bars are not counted, and a menu adds its height at the top.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION;
  RECT in = DefaultFrameInsets(style, exStyle);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  if (menu) rect->top -= GetSystemMetrics(SM_CYMENU);
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

namespace klv::platform::user {

// Changes neither place, size nor order. The flag alone makes SetWindowPos ask for the client area
// again and repaint the frame, which is needed after a style change.
void UpdateFrame(Window* w) {
  SetWindowPos(w->hwnd, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace klv::platform::user

// The one path for moving, sizing, restacking, showing and hiding. It settles the flags, lets the
// procedure edit them, updates the window and the sibling list, passes the result to the backend,
// repaints what changed, and reports and activates last. The procedure may destroy the window at
// several points, so destroyed is tested after the calls.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Window* w = FromHandle(hwnd);
  if (!w || w == Desktop()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  Pin pin(w);
  bool visible = (w->style & WS_VISIBLE) != 0;
  // Requests to show a visible window or hide a hidden one are dropped. Further down, shown and
  // hidden therefore mean a real change.
  if (visible)
    flags &= ~SWP_SHOWWINDOW;
  else
    flags &= ~SWP_HIDEWINDOW;
  if (w->IsChild()) flags |= SWP_NOACTIVATE;
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;
  if (!(flags & SWP_NOMOVE) && x == w->rect.left && y == w->rect.top) flags |= SWP_NOMOVE;
  if (!(flags & SWP_NOSIZE) && cx == w->rect.right - w->rect.left && cy == w->rect.bottom - w->rect.top)
    flags |= SWP_NOSIZE;
  WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
  // The procedure is given the true position and size even where the caller asked to leave them
  // alone. The test after the message can then tell by comparison whether the handler changed
  // anything.
  if (flags & SWP_NOMOVE) {
    wp.x = w->rect.left;
    wp.y = w->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    wp.cx = w->rect.right - w->rect.left;
    wp.cy = w->rect.bottom - w->rect.top;
  }
  if (!(flags & SWP_NOSENDCHANGING)) {
    CallProc(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (w->destroyed) return FALSE;
    // The window procedure may have changed the position, the size or the flags.
    if (wp.x != w->rect.left || wp.y != w->rect.top) wp.flags &= ~SWP_NOMOVE;
    if (wp.cx != w->rect.right - w->rect.left || wp.cy != w->rect.bottom - w->rect.top) wp.flags &= ~SWP_NOSIZE;
  }
  flags = wp.flags;
  RECT oldRect = w->rect;
  RECT newRect{wp.x, wp.y, wp.x + std::max(0, wp.cx), wp.y + std::max(0, wp.cy)};
  bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
  bool sized = (newRect.right - newRect.left != oldRect.right - oldRect.left) ||
               (newRect.bottom - newRect.top != oldRect.bottom - oldRect.top);
  RECT oldClient = w->client;
  // A visible child that only moves keeps its pixels; take what shows of it before it goes.
  bool keepPixels = moved && !sized && visible && !(flags & (SWP_NOREDRAW | SWP_NOCOPYBITS | SWP_FRAMECHANGED)) &&
                    CanKeepPixelsOnMove(w);
  Region shownBefore;
  POINT originBefore{0, 0};
  // This must be read before w->rect changes, because both the visible region and the origin are
  // computed from the current rectangle.
  if (keepPixels) {
    shownBefore = VisibleRegion(w, false, false, true);
    originBefore = OriginInTop(w, false);
  }
  w->rect = newRect;
  if (sized || moved || (flags & SWP_FRAMECHANGED)) {
    // In this form three rectangles go in: the new outer, the old outer and the old client. The
    // first is replaced by the new client rectangle.
    NCCALCSIZE_PARAMS p{};
    p.rgrc[0] = newRect;
    p.rgrc[1] = oldRect;
    p.rgrc[2] = oldClient;
    p.lppos = &wp;
    CallProc(w, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
    if (w->destroyed) return FALSE;
    w->client = p.rgrc[0];
  }
  bool zchanged = false;
  if (!(flags & SWP_NOZORDER) && w->parent) {
    std::lock_guard<std::recursive_mutex> lk(G().m);
    auto& v = w->parent->children;
    size_t before = std::find(v.begin(), v.end(), w) - v.begin();
    if (w->IsTopLevel()) {
      // The topmost bit is settled before InsertChild runs, since that reads it to choose the
      // block the window belongs to.
      if (wp.hwndInsertAfter == HWND_TOPMOST)
        w->exStyle |= WS_EX_TOPMOST;
      else if (wp.hwndInsertAfter == HWND_NOTOPMOST)
        w->exStyle &= ~WS_EX_TOPMOST;
    }
    InsertChild(w->parent, w, wp.hwndInsertAfter);
    if (w->IsTopLevel() && !(flags & SWP_NOOWNERZORDER)) {
      // Owned windows stay above their owner: they move along, keeping their order.
      auto ownedByW = [w](const Window* x) {
        for (const Window* o = x->owner; o; o = o->owner)
          if (o == w) return true;
        return false;
      };
      // Suppose D is owned by W and the list is [D, A, W]. Raising W gives [W, D, A]; D is then
      // taken out and put back just before W, giving [D, W, A]. Owned windows whose topmost state
      // differs stay in their own block.
      std::vector<Window*> owned;
      for (Window* x : v)
        if (x != w && ownedByW(x) && ((x->exStyle ^ w->exStyle) & WS_EX_TOPMOST) == 0) owned.push_back(x);
      for (Window* x : owned) v.erase(std::find(v.begin(), v.end(), x));
      v.insert(std::find(v.begin(), v.end(), w), owned.begin(), owned.end());
    }
    size_t after = std::find(v.begin(), v.end(), w) - v.begin();
    zchanged = before != after;
  }
  bool shown = false, hidden = false;
  if (flags & SWP_SHOWWINDOW) {
    w->style |= WS_VISIBLE;
    shown = true;
  } else if (flags & SWP_HIDEWINDOW) {
    w->style &= ~WS_VISIBLE;
    hidden = true;
  }
  // Both client rectangles are made relative to the outer corner of their window, so a mere move
  // does not count as a change. A client at (104,130) in a window at (100,100) becomes (4,30).
  RECT clientOld = oldClient;
  OffsetRect(&clientOld, -oldRect.left, -oldRect.top);
  RECT clientNew = w->client;
  OffsetRect(&clientNew, -newRect.left, -newRect.top);
  // The client area kept its place inside the window (its pixels can stay).
  bool clientSame = clientOld.left == clientNew.left && clientOld.top == clientNew.top;

  if (w->IsTopLevel()) {
    // The surface follows the new size before the backend hears of the change. A hidden window
    // that has no surface yet is left without one.
    if ((sized || (flags & SWP_FRAMECHANGED)) && (w->surface || (w->style & WS_VISIBLE))) EnsureSurface(w);
    if (w->nativeCreated) {
      Backend& b = GetBackend();
      if (moved || sized) b.MoveNativeWindow(hwnd, w->rect);
      if (zchanged) {
        // Other threads restack their windows among these: read under the lock, call
        // the backend without it.
        HWND above = nullptr;
        {
          std::lock_guard<std::recursive_mutex> lk(G().m);
          auto& v = w->parent->children;
          auto it = std::find(v.begin(), v.end(), w);
          // The backend is told which window lies directly above. Null means that this one is now
          // the highest.
          if (it != v.begin() && it != v.end()) above = (*(it - 1))->hwnd;
        }
        b.RestackNativeWindow(hwnd, above);
      }
      if (shown) {
        // Whatever the surface holds is shown at once; painting follows.
        MarkDirty(w, Region(0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top));
        b.ShowNativeWindow(hwnd, true, !(flags & SWP_NOACTIVATE));
      }
      if (hidden) b.ShowNativeWindow(hwnd, false, false);
    }
  }

  // The early decision is checked again, as the size, order or visibility may have changed since,
  // or the frame may have shifted the client area inside the window.
  keepPixels = keepPixels && !zchanged && !shown && !hidden && (w->style & WS_VISIBLE) && clientSame;
  if (keepPixels) {
    Region exposed = CopyMovedWindowPixels(w, shownBefore, originBefore);
    // Only what the window uncovered goes back to the parent (and the siblings below).
    Region uncovered(oldRect);
    // A window 100 wide moved right by 10 uncovers a strip 10 wide at its old left edge, and only
    // that strip is repainted in the parent.
    uncovered -= Region(newRect);
    for (const RECT& rr : uncovered.Rects()) InvalidateParentArea(w, rr);
    if (!exposed.IsEmpty()) {
      // The exposed part is in window coordinates, while InvalidateWindow takes client
      // coordinates. What lies outside the client area is the frame's share and only adds
      // RDW_FRAME, and the region is then shifted by the client's offset.
      RECT clientInWindow = w->client;
      OffsetRect(&clientInWindow, -newRect.left, -newRect.top);
      Region frame = exposed;
      frame -= Region(clientInWindow);
      exposed.Offset(-clientInWindow.left, -clientInWindow.top);
      InvalidateWindow(w, &exposed, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | (frame.IsEmpty() ? 0 : RDW_FRAME));
    }
  } else if (!(flags & SWP_NOREDRAW)) {
    bool vis = (w->style & WS_VISIBLE) != 0;
    if (!w->IsTopLevel() && (moved || sized || shown || hidden || zchanged)) {
      // What the window covered and now covers gets repainted in the parent.
      RECT u;
      UnionRect(&u, &oldRect, &newRect);
      if (moved || shown || hidden || zchanged)
        InvalidateParentArea(w, u);
      else {
        // Only the uncovered strips of the parent.
        Region r(oldRect);
        r -= Region(newRect);
        for (const RECT& rr : r.Rects()) InvalidateParentArea(w, rr);
      }
    }
    if (vis && (shown || moved || zchanged || (flags & (SWP_FRAMECHANGED | SWP_NOCOPYBITS)))) {
      // A top-level window that has only moved needs no repainting, because its native window
      // takes the picture along. A child is drawn again at its new place.
      if (!w->IsTopLevel() || shown || (flags & (SWP_FRAMECHANGED | SWP_NOCOPYBITS)))
        InvalidateWindow(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    } else if (vis && sized) {
      UINT cs = w->cls->style;
      int oldW = oldClient.right - oldClient.left, newW = w->client.right - w->client.left;
      int oldH = oldClient.bottom - oldClient.top, newH = w->client.bottom - w->client.top;
      // A class with CS_HREDRAW or CS_VREDRAW is repainted in full when that dimension changes, as
      // is a window whose client area shifted. Otherwise only the new part is: growing from 100 by
      // 50 to 120 by 60 invalidates the L-shaped rest, and shrinking leaves nothing.
      if (((cs & CS_HREDRAW) && oldW != newW) || ((cs & CS_VREDRAW) && oldH != newH) || !clientSame) {
        InvalidateWindow(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
      } else {
        Region strip(0, 0, newW, newH);
        strip -= Region(0, 0, oldW, oldH);
        InvalidateWindow(w, &strip, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
      }
    } else if (vis && (flags & SWP_FRAMECHANGED)) {
      InvalidateWindow(w, nullptr, RDW_FRAME | RDW_INVALIDATE);
    }
  }
  if (hidden) {
    auto q = CurrentQueue();
    Window* f = FromHandle(q->focus);
    // A child that is hidden with the focus inside it passes the focus to its parent. For a
    // top-level window the activation code at the end deals with it.
    if (f && (f == w || IsDescendant(w, f)) && !w->IsTopLevel()) SetFocus(w->parent->hwnd);
  }

  CallProc(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  if (w->destroyed) return TRUE;

  // Activation comes last, when the window is in its final state and has been told of it. If a
  // hidden window was the active one, another is chosen in its place.
  if (w->IsTopLevel()) {
    auto q = CurrentQueue();
    if (!(flags & SWP_NOACTIVATE) && !(w->exStyle & WS_EX_NOACTIVATE) && (w->style & WS_VISIBLE) &&
        !(w->style & WS_DISABLED))
      ActivateWindow(w, WA_ACTIVE);
    else if (hidden && q->active == hwnd)
      ActivateAnother(w);
  }
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

namespace {
struct DeferInfo {
  std::vector<WINDOWPOS> items;
};
}  // namespace

HDWP BeginDeferWindowPos(int count) {
  auto* d = new DeferInfo;
  d->items.reserve(count > 0 ? count : 4);
  return d;
}

// The request is stored as given and nothing is checked yet. A bad window handle shows up only
// when the batch is applied.
HDWP DeferWindowPos(HDWP info, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto* d = static_cast<DeferInfo*>(info);
  if (!d) return nullptr;
  d->items.push_back(WINDOWPOS{hwnd, insertAfter, x, y, cx, cy, flags});
  return d;
}

// Applies the requests one by one in the order they were added, each with its own messages and
// repainting. The batch is freed here, so the handle must not be used again.
BOOL EndDeferWindowPos(HDWP info) {
  auto* d = static_cast<DeferInfo*>(info);
  if (!d) return FALSE;
  for (auto& p : d->items) SetWindowPos(p.hwnd, p.hwndInsertAfter, p.x, p.y, p.cx, p.cy, p.flags);
  delete d;
  return TRUE;
}

static void SendSize(Window* w, WPARAM kind) {
  CallProc(w, WM_SIZE, kind,
           MAKELPARAM(static_cast<WORD>(w->client.right - w->client.left),
                      static_cast<WORD>(w->client.bottom - w->client.top)));
}

namespace {
// A document child maximized or restored is told with WM_CHILDACTIVATE, as a child window
// that is sized or activated is; whoever watches the document client (the command bars
// merging a maximized document's menu) learns of it so.
void ChildStateChanged(klv::platform::user::Window* w) {
  if (w->destroyed || !(w->style & WS_CHILD) || !(w->exStyle & WS_EX_MDICHILD)) return;
  SendMessage(w->hwnd, WM_CHILDACTIVATE, 0, 0);
}
}  // namespace

// Handles maximizing, minimizing and restoring as separate paths, and treats all else as a plain
// show or hide through SetWindowPos. The result tells whether the window was visible before, not
// whether the call worked.
BOOL ShowWindow(HWND hwnd, int cmd) {
  Window* w = FromHandle(hwnd);
  if (!w) return FALSE;
  Pin pin(w);
  BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
  auto q = CurrentQueue();
  UINT swp = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
  bool show = true;
  switch (cmd) {
    case SW_HIDE:
      show = false;
      swp |= SWP_HIDEWINDOW | SWP_NOACTIVATE;
      break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
    case SW_SHOWMINNOACTIVE: swp |= SWP_SHOWWINDOW | SWP_NOACTIVATE; break;
    default: swp |= SWP_SHOWWINDOW; break;
  }
  if (cmd == SW_SHOWNA || (w->style & WS_CHILD)) swp |= SWP_NOACTIVATE;

  bool toMax = cmd == SW_SHOWMAXIMIZED;
  bool toMin = cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE || cmd == SW_FORCEMINIMIZE;
  // Restoring needs a state to leave. SW_RESTORE for a window that is neither minimized nor
  // maximized falls through to the plain show at the end.
  bool toRestore =
      (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_SHOWDEFAULT) && (w->style & (WS_MAXIMIZE | WS_MINIMIZE));
  if (toMax || toMin || toRestore) {
    if (HaveHooks(*q, WH_CBT) && CallHooks(*q, WH_CBT, HCBT_MINMAX, reinterpret_cast<WPARAM>(hwnd), cmd))
      return wasVisible;
  }
  if (show != static_cast<bool>(wasVisible)) {
    CallProc(w, WM_SHOWWINDOW, show, 0);
    if (w->destroyed) return wasVisible;
  }
  if (toMax && !(w->style & WS_MAXIMIZE)) {
    // The normal place is saved only when coming from the normal state. For a minimized window
    // normalRect already holds it and must not be overwritten.
    if (!(w->style & WS_MINIMIZE)) w->normalRect = w->rect;
    w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
    RECT r;
    if (w->IsTopLevel()) {
      r = GetBackend().WorkArea();
      // A window manager maximizes it to its own idea of the work area and tells us the
      // size; without one the frame goes beyond the screen's edges, as on Windows.
      if (!(w->nativeCreated && GetBackend().SetNativeMaximized(hwnd, true))) {
        // With a work area of 1920 by 1040 at the origin and a frame of 4, the window runs from
        // (-4,-4) to (1924,1044), so the frame lies off the screen and the client fills the width.
        RECT in = DefaultFrameInsets(w->style, w->exStyle);
        r.left -= in.left;
        r.right += in.right;
        r.top -= in.left;  // the caption stays on screen
        r.bottom += in.bottom;
      }
    } else {
      r = RECT{0, 0, w->parent->client.right - w->parent->client.left,
               w->parent->client.bottom - w->parent->client.top};
    }
    // The flags that block moving, sizing and restacking are removed so that r takes effect, and
    // the frame is computed anew for the changed style.
    SetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 (swp & ~(SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER)) | SWP_FRAMECHANGED);
    ChildStateChanged(w);
    return wasVisible;
  }
  if (toMin && !(w->style & WS_MINIMIZE)) {
    // A maximized window keeps the normal place it saved earlier. Its rectangle does not change on
    // minimizing, which is why SIZE_MINIMIZED is sent by hand below.
    if (!(w->style & WS_MAXIMIZE)) w->normalRect = w->rect;
    w->style |= WS_MINIMIZE;
    // A window manager iconifies it and can give it back; without one it is hidden.
    if (w->IsTopLevel() && w->nativeCreated && !GetBackend().MinimizeNativeWindow(hwnd))
      GetBackend().ShowNativeWindow(hwnd, false, false);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, swp | SWP_NOACTIVATE);
    if (!w->destroyed) SendSize(w, SIZE_MINIMIZED);
    if (!w->destroyed) ShowOwnedWithOwner(w, false);
    if (!w->destroyed && q->active == hwnd) ActivateAnother(w);
    return wasVisible;
  }
  if (toRestore) {
    bool wasMin = (w->style & WS_MINIMIZE) != 0;
    if ((w->style & WS_MAXIMIZE) && !wasMin && w->IsTopLevel() && w->nativeCreated)
      GetBackend().SetNativeMaximized(hwnd, false);
    // Both bits go at once, so a window that was maximized and then minimized comes back at its
    // normal place, not maximized.
    w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
    RECT r = w->normalRect;
    if (wasMin && w->IsTopLevel() && w->nativeCreated) GetBackend().ShowNativeWindow(hwnd, true, true);
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 (swp & ~(SWP_NOMOVE | SWP_NOSIZE)) | SWP_FRAMECHANGED);
    if (wasMin && !w->destroyed) ShowOwnedWithOwner(w, true);
    ChildStateChanged(w);
    return wasVisible;
  }
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, swp);
  return wasVisible;
}

BOOL ShowWindowAsync(HWND hwnd, int cmd) { return ShowWindow(hwnd, cmd); }

// hiddenWithOwner marks the windows that were visible when their owner was minimized. On restoring
// only those are shown, so a window the program had hidden itself stays hidden. Handles are
// collected under the lock and the windows are changed without it.
void klv::platform::user::ShowOwnedWithOwner(Window* owner, bool show) {
  std::vector<HWND> change;
  {
    std::lock_guard<std::recursive_mutex> lk(G().m);
    for (Window* x : Desktop()->children) {
      if (x->owner != owner || x->destroyed) continue;
      if (show ? x->hiddenWithOwner : (x->style & WS_VISIBLE) != 0) change.push_back(x->hwnd);
    }
  }
  for (HWND h : change) {
    Window* x = FromHandle(h);
    if (!x) continue;
    x->hiddenWithOwner = !show;
    ShowWindow(h, show ? SW_SHOWNA : SW_HIDE);
  }
}

// Unlike ShowOwnedWithOwner, this keeps no record: showing brings up each popup that hwnd owns,
// including those hidden before.
BOOL ShowOwnedPopups(HWND hwnd, BOOL show) {
  Window* w = FromHandle(hwnd);
  if (!w) return FALSE;
  std::vector<HWND> owned;
  for (Window* x : Desktop()->children)
    if (x->owner == w && (x->style & WS_POPUP)) owned.push_back(x->hwnd);
  for (HWND h : owned) ShowWindow(h, show ? SW_SHOWNA : SW_HIDE);
  return TRUE;
}

// ShowWindow reports the earlier visibility, which is not the result wanted here, so the call is
// made for its effect and TRUE is returned.
BOOL CloseWindow(HWND hwnd) { return ShowWindow(hwnd, SW_MINIMIZE) || TRUE; }
BOOL OpenIcon(HWND hwnd) { return ShowWindow(hwnd, SW_RESTORE) || TRUE; }
BOOL FlashWindow(HWND hwnd, BOOL) { return IsWindow(hwnd); }
// The region is copied into the window's own form and the handle is deleted even when hwnd is not
// found. A null rgn removes the shape, which the backend is told by a null list.
int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw) {
  Window* w = FromHandle(hwnd);
  std::unique_ptr<Region> shape;
  if (rgn) {
    shape = std::make_unique<Region>();
    bool ok = HrgnToRegion(rgn, shape.get());
    DeleteObject(rgn);  // the window owns the region now
    if (!ok) return 0;
  }
  if (!w) return 0;
  w->shape = std::move(shape);
  if (w->nativeCreated) GetBackend().SetNativeShape(hwnd, w->shape ? &w->shape->Rects() : nullptr);
  if (redraw && (w->style & WS_VISIBLE)) {
    InvalidateParentArea(w, w->rect);
    InvalidateWindow(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  }
  return 1;
}

// A window without a shape gives ERROR, not an empty region. The temporary handle is copied into
// the caller's region and freed.
int GetWindowRgn(HWND hwnd, HRGN rgn) {
  Window* w = FromHandle(hwnd);
  if (!w || !w->shape || !rgn) return ERROR;
  HRGN h = RegionToHrgn(*w->shape);
  CombineRgn(rgn, h, nullptr, RGN_COPY);
  DeleteObject(h);
  return w->shape->IsEmpty() ? NULLREGION : w->shape->IsRect() ? SIMPLEREGION : COMPLEXREGION;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* p) {
  Window* w = FromHandle(hwnd);
  if (!w || !p) return FALSE;
  p->flags = 0;
  // The minimized state is tested first, as a window can carry both bits at once. The normal
  // rectangle comes from normalRect in either state, because w->rect then holds other coordinates
  // or may do so.
  p->showCmd = (w->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
               : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
               : (w->style & WS_VISIBLE)  ? SW_SHOWNORMAL
                                          : SW_HIDE;
  p->ptMinPosition = POINT{-1, -1};
  p->ptMaxPosition = POINT{-1, -1};
  p->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normalRect : w->rect;
  return TRUE;
}

// The rectangle is stored or applied before the show command runs, so a restore asked for in the
// same call already goes to the new place.
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* p) {
  Window* w = FromHandle(hwnd);
  if (!w || !p) return FALSE;
  const RECT& r = p->rcNormalPosition;
  if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
    w->normalRect = r;
  } else {
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(hwnd, static_cast<int>(p->showCmd));
  return TRUE;
}

namespace klv::platform {

// With a step of 23 and a client of 800 by 500, Steps is 500 / 69 = 7, so eight places are used
// before index 8 returns to the corner. Each window is 800 - 161 = 639 wide and 339 high, so the
// last one, at offset 161, just reaches the far edges. The system's minimum size can override
// this.
RECT MdiDefaultChildRect(int ClientWidth, int ClientHeight, int Index) {
  const int Step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  const int Steps = std::max(ClientHeight, 0) / (3 * Step);
  const int At = Step * (std::max(Index, 0) % (Steps + 1));
  const int Width = std::max(ClientWidth - Steps * Step, GetSystemMetrics(SM_CXMINTRACK));
  const int Height = std::max(ClientHeight - Steps * Step, GetSystemMetrics(SM_CYMINTRACK));
  return RECT{At, At, At + Width, At + Height};
}

// CreateWindowWith asks before the new document window is linked in, so the count is that window's
// index. An unknown client gives 0.
int MdiChildCount(HWND Client) {
  using namespace klv::platform::user;
  Window* w = FromHandle(Client);
  if (!w) return 0;
  std::lock_guard<std::recursive_mutex> lk(G().m);
  return static_cast<int>(std::count_if(w->children.begin(), w->children.end(), [](const Window* c) {
    return !c->destroyed && (c->exStyle & WS_EX_MDICHILD) != 0;
  }));
}

// The backend is told only of a real change and only if the native window exists. Otherwise the
// stored kind reaches it later through NativeName::Info.
bool SetMenuWindowKind(HWND hwnd, MenuWindowKind kind) {
  using namespace klv::platform::user;
  Window* w = FromHandle(hwnd);
  if (!w) return false;
  if (w->menuKind == kind) return true;
  w->menuKind = kind;
  if (w->nativeCreated) GetBackend().SetNativeMenuKind(hwnd, kind);
  return true;
}

MenuWindowKind GetMenuWindowKind(HWND hwnd) {
  const user::Window* w = user::FromHandle(hwnd);
  return w ? w->menuKind : MenuWindowKind::Default;
}

}  // namespace klv::platform

namespace klv::platform::test {

// Gives a test a fresh thread state. Windows are destroyed first, with hooks and queue still in
// place, and what their destruction posts is then thrown away with the rest. The asynchronous key
// state belongs to all threads, so clearing it affects the others too.
void ResetThreadWindows() {
  using namespace klv::platform::user;
  DWORD me = CurrentThreadId();
  std::vector<HWND> tops;
  {
    std::lock_guard<std::recursive_mutex> lk(G().m);
    for (Window* x : Desktop()->children)
      if (x->threadId == me) tops.push_back(x->hwnd);
  }
  for (HWND h : tops) DestroyWindow(h);
  auto q = CurrentQueue();
  q->timers.clear();
  q->posted.clear();
  q->rawInput.clear();
  q->cookedInput.clear();
  q->quit = false;
  q->focus = q->active = q->capture = nullptr;
  std::memset(q->keyState, 0, sizeof q->keyState);
  for (auto& k : G().asyncKeys) k = 0;
  q->hooks.clear();
  q->lastClickMsg = 0;
  q->track = MouseTrack{};
  q->lastMouseWindow = nullptr;
}

}  // namespace klv::platform::test
