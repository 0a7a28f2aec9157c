// The x11 display backend (Xlib): one X window per top-level or popup window, the window
// manager's protocols, X input turned into the window layer's input entry points,
// cursors, and the keyboard group followed as the active keyboard layout. The CLIPBOARD
// selection is in X11Clipboard.cpp.
#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/Surface.h"
#include "platform/backend/x11/X11Backend.h"
#include "platform/backend/x11/X11BackendImpl.h"
#include "platform/win32_user.h"

#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
#undef CursorShape

namespace klv::platform::x11 {
namespace {
// The MIT-SHM request code, and whether one of its requests failed (a display that
// cannot share our memory, e.g. over the network, refuses the attach).
std::atomic<int> gShmOpcode{-1};
std::atomic<bool> gShmFailed{false};

int OnXError(Display* dpy, XErrorEvent* e) {
  if (gShmOpcode.load() >= 0 && e->request_code == gShmOpcode.load()) gShmFailed.store(true);
  // Windows and selections may vanish under us (another program quits, a window is
  // destroyed while events for it are queued): such errors are expected and harmless.
  if (gDebug.load()) {
    char text[256] = {};
    XGetErrorText(dpy, e->error_code, text, sizeof text);
    std::fprintf(stderr, "kelvora x11: %s (request %d.%d, resource 0x%lx)\n", text, e->request_code, e->minor_code,
                 e->resourceid);
  }
  return 0;
}

std::atomic<X11Backend*> gInstance{nullptr};

// The X connection is gone (the server ended or the network dropped): announce the end of
// the session so the program can keep its work, then end, as Xlib requires of this
// handler. A second loss met by the announcing thread itself (something tried to draw)
// ends at once; one met by another thread waits for the announcement to end the process,
// so that it cannot cut off the work being kept (bounded, in case the announcement waits
// on that very thread).
int OnXIOError(Display*) {
  static std::atomic<std::thread::id> Announcer{};
  const std::thread::id Me = std::this_thread::get_id();
  std::thread::id Nobody{};
  if (Announcer.compare_exchange_strong(Nobody, Me)) {
    input::DisplayLost();
    std::_Exit(1);
  }
  if (Nobody != Me) std::this_thread::sleep_for(std::chrono::seconds(10));
  std::_Exit(1);
}

void OnLayoutChange(HKL now, HKL before, bool byProgram) {
  (void)before;
  if (!byProgram) return;
  if (X11Backend* b = gInstance.load()) b->FollowProgramLayout(now);
}

}  // namespace

std::atomic<bool> gDebug{false};

bool X11Backend::Init(std::string& error) {
  gDebug.store(std::getenv("KLV_X11_DEBUG") != nullptr);
  XSetErrorHandler(&OnXError);
  XSetIOErrorHandler(&OnXIOError);
  screen_ = DefaultScreen(dpy_);
  root_ = RootWindow(dpy_, screen_);
  visual_ = DefaultVisual(dpy_, screen_);
  depth_ = DefaultDepth(dpy_, screen_);
  colormap_ = DefaultColormap(dpy_, screen_);
  if (visual_->c_class != TrueColor && visual_->c_class != DirectColor) {
    error = "the X display has no true-colour visual";
    return false;
  }
  gc_ = XCreateGC(dpy_, root_, 0, nullptr);
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) {
    error = std::string("cannot create the wake-up descriptor: ") + std::strerror(errno);
    return false;
  }

  struct {
    Atom* atom;
    const char* name;
  } names[] = {
      {&a_.wmProtocols, "WM_PROTOCOLS"},
      {&a_.wmDeleteWindow, "WM_DELETE_WINDOW"},
      {&a_.netWmPing, "_NET_WM_PING"},
      {&a_.netWmName, "_NET_WM_NAME"},
      {&a_.utf8String, "UTF8_STRING"},
      {&a_.netWmWindowType, "_NET_WM_WINDOW_TYPE"},
      {&a_.typeNormal, "_NET_WM_WINDOW_TYPE_NORMAL"},
      {&a_.typeDialog, "_NET_WM_WINDOW_TYPE_DIALOG"},
      {&a_.typeUtility, "_NET_WM_WINDOW_TYPE_UTILITY"},
      {&a_.typePopupMenu, "_NET_WM_WINDOW_TYPE_POPUP_MENU"},
      {&a_.netWmWindowOpacity, "_NET_WM_WINDOW_OPACITY"},
      {&a_.typeTooltip, "_NET_WM_WINDOW_TYPE_TOOLTIP"},
      {&a_.netWmState, "_NET_WM_STATE"},
      {&a_.stateAbove, "_NET_WM_STATE_ABOVE"},
      {&a_.stateSkipTaskbar, "_NET_WM_STATE_SKIP_TASKBAR"},
      {&a_.stateSkipPager, "_NET_WM_STATE_SKIP_PAGER"},
      {&a_.motifWmHints, "_MOTIF_WM_HINTS"},
      {&a_.clipboard, "CLIPBOARD"},
      {&a_.targets, "TARGETS"},
      {&a_.text, "TEXT"},
      {&a_.timestamp, "TIMESTAMP"},
      {&a_.incr, "INCR"},
      {&a_.klvSelection, "KLV_SELECTION"},
      {&a_.netActiveWindow, "_NET_ACTIVE_WINDOW"},
      {&a_.netWorkarea, "_NET_WORKAREA"},
      {&a_.netWmMoveresize, "_NET_WM_MOVERESIZE"},
      {&a_.netWmPid, "_NET_WM_PID"},
      {&a_.netSupportingWmCheck, "_NET_SUPPORTING_WM_CHECK"},
      {&a_.atomPair, "ATOM_PAIR"},
      {&a_.multiple, "MULTIPLE"},
      {&a_.xkbRulesNames, "_XKB_RULES_NAMES"},
      {&a_.wmState, "WM_STATE"},
      {&a_.netSupported, "_NET_SUPPORTED"},
      {&a_.stateMaxVert, "_NET_WM_STATE_MAXIMIZED_VERT"},
      {&a_.stateMaxHorz, "_NET_WM_STATE_MAXIMIZED_HORZ"},
      {&a_.wmS0, "WM_S0"},
      {&a_.netWmIcon, "_NET_WM_ICON"},
      {&a_.typeDropdownMenu, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"},
      {&xembed_, "_XEMBED"},
      {&xembedInfo_, "_XEMBED_INFO"},
  };
  for (auto& n : names) *n.atom = XInternAtom(dpy_, n.name, False);

  // An unmapped window that owns and receives selections.
  XSetWindowAttributes attrs{};
  attrs.event_mask = PropertyChangeMask;
  clipWin_ =
      XCreateWindow(dpy_, root_, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, CWEventMask, &attrs);
  InitDnd();

  // The keyboard: detectable auto-repeat (repeats come as presses only), group changes.
  int opcode = 0, errorBase = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (XkbQueryExtension(dpy_, &opcode, &xkbEventBase_, &errorBase, &major, &minor)) {
    Bool supported = False;
    XkbSetDetectableAutoRepeat(dpy_, True, &supported);
    // Lock modifiers and indicators arrive whoever has the focus, so a lock toggled in
    // another program shows here too.
    XkbSelectEventDetails(dpy_, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask | XkbModifierLockMask,
                          XkbGroupStateMask | XkbModifierLockMask);
    XkbSelectEvents(dpy_, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask | XkbIndicatorStateNotifyMask,
                    XkbNewKeyboardNotifyMask | XkbMapNotifyMask | XkbIndicatorStateNotifyMask);
    numLockMask_ = XkbKeysymToModifiers(dpy_, XK_Num_Lock);
    level3Mask_ = XkbKeysymToModifiers(dpy_, XK_ISO_Level3_Shift) | XkbKeysymToModifiers(dpy_, XK_Mode_switch);
    ReadKeyboardGroups();
    ReadLockKeys();
  } else {
    xkbEventBase_ = -1;
  }
  // The root window's properties: the layout names change after a new keyboard map, the
  // window manager's work area after a panel moved; its size changes with the display
  // mode (RandR resizes the root window).
  XSelectInput(dpy_, root_, PropertyChangeMask | StructureNotifyMask);
  WatchClipboardOwner();
  InitForeignReads();
  LoadShm();
  LoadShape();
  OpenInputMethod();
  announceClipboard_.store(XGetSelectionOwner(dpy_, a_.clipboard) != 0);
  gInstance.store(this);
  AddLayoutChangeHook(&OnLayoutChange);
  Flush();
  return true;
}

X11Backend::~X11Backend() {
  RemoveLayoutChangeHook(&OnLayoutChange);
  X11Backend* self = this;
  gInstance.compare_exchange_strong(self, nullptr);
  if (dpy_) {
    for (auto& [hwnd, shm] : shmImages_) FreeShmImage(shm);
    FreeOverlay();
    for (Cursor c : cursors_)
      if (c) XFreeCursor(dpy_, c);
    CloseInputMethod();
    for (auto& [hwnd, w] : wins_) {
      if (w.customCursor) XFreeCursor(dpy_, w.customCursor);
      XDestroyWindow(dpy_, w.xwin);
    }
    if (clipWin_) XDestroyWindow(dpy_, clipWin_);
    if (gc_) XFreeGC(dpy_, gc_);
    if (argbGc_) XFreeGC(dpy_, argbGc_);
    if (argbColormap_) XFreeColormap(dpy_, argbColormap_);
    XCloseDisplay(dpy_);
  }
  if (wakeFd_ >= 0) close(wakeFd_);
}

// ---- keyboard groups -------------------------------------------------------------------

void X11Backend::ReadKeyboardGroups() {
  // The letter keys, found by their first-group keysyms.
  static constexpr KeySym kLetters[] = {XK_q, XK_w, XK_e, XK_r, XK_t, XK_y, XK_u, XK_i, XK_o, XK_p, XK_a, XK_s, XK_d,
                                        XK_f, XK_g, XK_h, XK_j, XK_k, XK_l, XK_z, XK_x, XK_c, XK_v, XK_b, XK_n, XK_m};
  std::vector<KeyCode> codes;
  for (KeySym ks : kLetters) {
    KeyCode kc = XKeysymToKeycode(dpy_, ks);
    if (kc) codes.push_back(kc);
  }
  if (codes.empty()) {
    // No Latin letters anywhere: the main block by its standard key codes (Q is 24).
    for (int kc = 24; kc <= 58; ++kc) codes.push_back(KeyCode(kc));
  }
  int groups = 1;
  if (XkbDescPtr desc = XkbGetMap(dpy_, XkbKeySymsMask, XkbUseCoreKbd)) {
    for (KeyCode kc : codes) groups = std::max(groups, int(XkbKeyNumGroups(desc, kc)));
    XkbFreeKeyboard(desc, 0, True);
  }
  // The layouts by name, as setxkbmap and the desktops record them on the root window.
  std::vector<std::string> names;
  {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, root_, a_.xkbRulesNames, 0, 1024, False, XA_STRING, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      if (type == XA_STRING && format == 8)
        names = x11::XkbLayoutNames(reinterpret_cast<const char*>(data), size_t(count));
      XFree(data);
    }
  }
  std::vector<uintptr_t> layouts;
  for (int g = 0; g < groups && g < XkbNumKbdGroups; ++g) {
    unsigned lang = size_t(g) < names.size() ? x11::LanguageOfXkbLayout(names[size_t(g)]) : 0;
    if (lang) {
      layouts.push_back(uintptr_t(lang) | (uintptr_t(lang) << 16));
      continue;
    }
    // Unnamed: judged by its letters.
    std::vector<unsigned long> syms;
    for (KeyCode kc : codes) syms.push_back(XkbKeycodeToKeysym(dpy_, kc, g, 0));
    layouts.push_back(x11::LayoutFromKeysyms(syms.data(), int(syms.size())));
  }
  XkbStateRec state{};
  int group = 0;
  if (XkbGetState(dpy_, XkbUseCoreKbd, &state) == Success) group = state.group;
  {
    std::lock_guard<std::mutex> lock(mu_);
    groupLayouts_ = layouts;
  }
  std::vector<HKL> list;
  for (uintptr_t id : layouts) list.push_back(LayoutHandle(id));
  SetSystemKeyboardLayouts(list.data(), int(list.size()));
  GroupChanged(group);
}

void X11Backend::GroupChanged(int group) {
  uintptr_t layout = kLayoutUS;
  {
    std::lock_guard<std::mutex> lock(mu_);
    group_ = group;
    if (group >= 0 && size_t(group) < groupLayouts_.size()) layout = groupLayouts_[size_t(group)];
  }
  SetSystemKeyboardLayout(LayoutHandle(layout));
}

void X11Backend::FollowProgramLayout(HKL now) {
  uintptr_t id = reinterpret_cast<uintptr_t>(now);
  int target = -1;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (size_t(group_) < groupLayouts_.size() && groupLayouts_[size_t(group_)] == id) return;
    for (size_t g = 0; g < groupLayouts_.size(); ++g) {
      if (groupLayouts_[g] == id) {
        target = int(g);
        break;
      }
    }
  }
  // A layout the X keyboard has no group for stays ours alone.
  if (target < 0 || xkbEventBase_ < 0) return;
  XkbLockGroup(dpy_, XkbUseCoreKbd, unsigned(target));
  Flush();
}

// ---- screen ----------------------------------------------------------------------------

SIZE X11Backend::ScreenSize() {
  // The display's own figures are those of the connection's start; a resize of the root
  // window since then tells the size now.
  if (const int w = rootWidth_.load(), h = rootHeight_.load(); w > 0 && h > 0) return SIZE{w, h};
  return SIZE{DisplayWidth(dpy_, screen_), DisplayHeight(dpy_, screen_)};
}

RECT X11Backend::WorkArea() {
  SIZE s = ScreenSize();
  RECT r{0, 0, s.cx, s.cy};
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy_, root_, a_.netWorkarea, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    if (type == XA_CARDINAL && format == 32 && count >= 4) {
      const long* v = reinterpret_cast<const long*>(data);
      RECT w{LONG(v[0]), LONG(v[1]), LONG(v[0] + v[2]), LONG(v[1] + v[3])};
      if (w.right > w.left && w.bottom > w.top) r = w;
    }
    XFree(data);
  }
  return r;
}

// ---- windows ---------------------------------------------------------------------------

Window X11Backend::XWindowOf(HWND hwnd) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = wins_.find(hwnd);
  return it == wins_.end() ? 0 : it->second.xwin;
}

HWND X11Backend::HwndOf(Window w) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = byX_.find(w);
  return it == byX_.end() ? nullptr : it->second;
}

Atom X11Backend::PopupType(bool tooltip, MenuWindowKind kind) const {
  if (tooltip) return a_.typeTooltip;
  return kind == MenuWindowKind::DropDown ? a_.typeDropdownMenu : a_.typePopupMenu;
}

namespace {
// The 32-bit true-colour visual whose top byte the Render extension takes for alpha (what a
// compositing manager blends by); the first 32-bit one when libXrender is not there to ask.
Visual* FindArgbVisual(Display* dpy, int screen) {
  struct DirectFormat {
    short red, redMask, green, greenMask, blue, blueMask, alpha, alphaMask;
  };
  struct PictFormat {
    unsigned long id;
    int type;  // 1: direct
    int depth;
    DirectFormat direct;
    unsigned long colormap;
  };
  using FindFormat = PictFormat* (*)(Display*, const Visual*);
  static void* lib = dlopen("libXrender.so.1", RTLD_NOW | RTLD_LOCAL);
  static auto find = lib ? reinterpret_cast<FindFormat>(dlsym(lib, "XRenderFindVisualFormat")) : nullptr;
  XVisualInfo want{};
  want.screen = screen;
  want.depth = 32;
  want.c_class = TrueColor;
  int count = 0;
  XVisualInfo* list = XGetVisualInfo(dpy, VisualScreenMask | VisualDepthMask | VisualClassMask, &want, &count);
  Visual* found = nullptr;
  for (int i = 0; list && i < count && !found; ++i) {
    if (list[i].red_mask != 0xFF0000 || list[i].green_mask != 0xFF00 || list[i].blue_mask != 0xFF) continue;
    const PictFormat* f = find ? find(dpy, list[i].visual) : nullptr;
    if (!find || (f && f->type == 1 && f->direct.alphaMask)) found = list[i].visual;
  }
  if (list) XFree(list);
  return found;
}
}  // namespace

bool X11Backend::EnsureArgb() {
  std::lock_guard<std::mutex> lock(mu_);
  if (argbGc_) return true;
  argbVisual_ = FindArgbVisual(dpy_, screen_);
  if (!argbVisual_) return false;
  argbColormap_ = XCreateColormap(dpy_, root_, argbVisual_, AllocNone);
  // A GC serves drawables of its own depth only: made on a scrap pixmap of 32 bits.
  Pixmap scrap = XCreatePixmap(dpy_, root_, 1, 1, 32);
  argbGc_ = XCreateGC(dpy_, scrap, 0, nullptr);
  XFreePixmap(dpy_, scrap);
  return true;
}

bool X11Backend::CreateNativeWindow(const NativeWindowInfo& info, std::string& error) {
  int width = std::max(1, int(info.rect.right - info.rect.left));
  int height = std::max(1, int(info.rect.bottom - info.rect.top));
  // A layered window shows its own alpha only through a compositing manager, which blends
  // windows of a visual with alpha; without one the default visual keeps it opaque (a
  // program then draws no translucency: DwmIsCompositionEnabled says so).
  const bool argb = info.layered && CompositingActive() && EnsureArgb();
  XSetWindowAttributes attrs{};
  attrs.background_pixmap = 0;  // None: we paint everything, no flash of background
  attrs.bit_gravity = NorthWestGravity;
  attrs.colormap = argb ? argbColormap_ : colormap_;
  attrs.override_redirect = info.popup ? True : False;
  attrs.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                     PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask | StructureNotifyMask |
                     PropertyChangeMask;
  attrs.border_pixel = 0;
  Window w = XCreateWindow(dpy_, root_, info.rect.left, info.rect.top, unsigned(width), unsigned(height), 0,
                           argb ? 32 : depth_, InputOutput, argb ? argbVisual_ : visual_,
                           CWBackPixmap | CWBitGravity | CWColormap | CWOverrideRedirect | CWEventMask | CWBorderPixel,
                           &attrs);
  if (!w) {
    error = "the X server refused to create a window";
    return false;
  }

  if (!info.popup) MakeDndAware(w);
  // Tell the window manager what this window is. It draws no frame: ours is painted.
  Atom protocols[] = {a_.wmDeleteWindow, a_.netWmPing};
  XSetWMProtocols(dpy_, w, protocols, 2);
  struct {
    unsigned long flags, functions, decorations;
    long inputMode;
    unsigned long status;
  } motif{2 /* decorations */, 0, 0, 0, 0};
  XChangeProperty(dpy_, w, a_.motifWmHints, a_.motifWmHints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&motif), 5);
  Atom type = info.popup                             ? PopupType(info.tooltip, info.menuKind)
              : info.toolWindow || info.floatingTool ? a_.typeUtility
              : info.owner                           ? a_.typeDialog
                                                     : a_.typeNormal;
  XChangeProperty(dpy_, w, a_.netWmWindowType, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&type),
                  1);
  std::vector<Atom> states;
  if (info.topmost) states.push_back(a_.stateAbove);
  if (info.toolWindow || info.floatingTool) {
    states.push_back(a_.stateSkipTaskbar);
    states.push_back(a_.stateSkipPager);
  }
  if (!states.empty())
    XChangeProperty(dpy_, w, a_.netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states.data()), int(states.size()));
  Win rec;
  rec.xwin = w;
  rec.rect = info.rect;
  rec.popup = info.popup;
  rec.tooltip = info.tooltip;
  rec.argb = argb;
  // A floating tool palette never takes the focus: typing goes on into its form.
  rec.noActivate = info.noActivate || info.floatingTool;
  rec.ownMoveSize = info.floatingTool;
  rec.topmost = info.topmost;
  rec.placeByManager = info.placeByManager && !info.popup && !info.floatingTool;
  rec.minSize = info.minSize;
  rec.maxSize = info.maxSize;
  WriteNormalHints(w, rec);
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = rec.noActivate ? False : True;
  hints.initial_state = NormalState;
  XSetWMHints(dpy_, w, &hints);
  XClassHint cls{const_cast<char*>("kelvora"), const_cast<char*>("Kelvora")};
  XSetClassHint(dpy_, w, &cls);
  long pid = long(getpid());
  XChangeProperty(dpy_, w, a_.netWmPid, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
  if (info.owner) {
    if (Window ow = XWindowOf(info.owner)) XSetTransientForHint(dpy_, w, ow);
  }

  {
    std::lock_guard<std::mutex> lock(mu_);
    auto old = wins_.find(info.hwnd);
    if (old != wins_.end()) {
      // A second native window for the same HWND replaces the first.
      byX_.erase(old->second.xwin);
      XDestroyWindow(dpy_, old->second.xwin);
      wins_.erase(old);
    }
    wins_[info.hwnd] = rec;
    byX_[w] = info.hwnd;
  }
  SetNativeTitle(info.hwnd, info.title);
  Flush();
  return true;
}

void X11Backend::DestroyNativeWindow(HWND hwnd) {
  ReleaseForeignHostsOf(hwnd);
  Window w = 0;
  Cursor c = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(hwnd);
    if (it == wins_.end()) return;
    w = it->second.xwin;
    c = it->second.customCursor;
    byX_.erase(w);
    wins_.erase(it);
    auto s = shmImages_.find(hwnd);
    if (s != shmImages_.end()) {
      FreeShmImage(s->second);
      shmImages_.erase(s);
    }
  }
  ForgetInputContext(w);
  XDestroyWindow(dpy_, w);
  if (c) XFreeCursor(dpy_, c);
  Flush();
}

void X11Backend::MoveNativeWindow(HWND hwnd, const RECT& rect) {
  Window w = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(hwnd);
    if (it == wins_.end()) return;
    w = it->second.xwin;
    it->second.rect = rect;
    auto& pending = it->second.pendingMoves;
    if (pending.size() >= 32) pending.pop_front();
    pending.push_back(rect);
  }
  int width = std::max(1, int(rect.right - rect.left));
  int height = std::max(1, int(rect.bottom - rect.top));
  XMoveResizeWindow(dpy_, w, rect.left, rect.top, unsigned(width), unsigned(height));
  Flush();
}

bool X11Backend::HaveWindowManager() {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool have = false;
  if (XGetWindowProperty(dpy_, root_, a_.netSupportingWmCheck, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    have = type == XA_WINDOW && count == 1;
    XFree(data);
  }
  // An ICCCM manager without the EWMH check owns the WM_S<screen> selection.
  if (!have) {
    Atom sel = a_.wmS0;
    if (screen_ != 0) {
      std::string name = "WM_S" + std::to_string(screen_);
      sel = XInternAtom(dpy_, name.c_str(), False);
    }
    have = XGetSelectionOwner(dpy_, sel) != 0;
  }
  return have;
}

void X11Backend::FocusWindow(Window w) {
  if (HaveWindowManager()) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = a_.netActiveWindow;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 1;  // from an application
    {
      std::lock_guard<std::mutex> lock(mu_);
      ev.xclient.data.l[1] = long(lastTime_);
    }
    XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  }
  XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
}

void X11Backend::ShowNativeWindow(HWND hwnd, bool show, bool activate) {
  Window w = 0;
  bool mapped = false, noActivate = false, popup = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(hwnd);
    if (it == wins_.end()) return;
    Win& rec = it->second;
    w = rec.xwin;
    rec.wantMapped = show;
    if (!show) rec.minimized = rec.iconifyPending = false;  // hidden, not minimized
    mapped = rec.mapped;
    noActivate = rec.noActivate;
    popup = rec.popup;
    rec.focusOnMap = show && activate && !noActivate && !popup && !mapped;
  }
  if (!show) {
    XUnmapWindow(dpy_, w);
  } else if (activate) {
    XMapRaised(dpy_, w);
    if (mapped && !noActivate && !popup) FocusWindow(w);
  } else {
    XMapWindow(dpy_, w);
  }
  Flush();
}

void X11Backend::SetNativeTitle(HWND hwnd, const std::string& utf8) {
  Window w = XWindowOf(hwnd);
  if (!w) return;
  XChangeProperty(dpy_, w, a_.netWmName, a_.utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
  std::string latin1 = x11::Utf8ToLatin1(utf8);
  XChangeProperty(dpy_, w, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(latin1.data()), int(latin1.size()));
  Flush();
}

void X11Backend::RestackNativeWindow(HWND hwnd, HWND above) {
  Window w = XWindowOf(hwnd);
  if (!w) return;
  Window sibling = above ? XWindowOf(above) : 0;
  if (sibling) {
    XWindowChanges ch{};
    ch.sibling = sibling;
    ch.stack_mode = Below;
    XReconfigureWMWindow(dpy_, w, screen_, CWSibling | CWStackMode, &ch);
  } else {
    XRaiseWindow(dpy_, w);
  }
  Flush();
}

void X11Backend::SetWmState(Window w, Atom state, bool on, bool mapped, Atom second) {
  if (mapped) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = a_.netWmState;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = on ? 1 : 0;  // add / remove
    ev.xclient.data.l[1] = long(state);
    ev.xclient.data.l[2] = long(second);
    ev.xclient.data.l[3] = 1;
    XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    return;
  }
  // Not mapped yet: the window manager reads the property when it maps the window.
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<Atom> states;
  if (XGetWindowProperty(dpy_, w, a_.netWmState, 0, 32, False, XA_ATOM, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    const Atom* v = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i)
      if (v[i] != state && (!second || v[i] != second)) states.push_back(v[i]);
    XFree(data);
  }
  if (on) states.push_back(state);
  if (on && second) states.push_back(second);
  XChangeProperty(dpy_, w, a_.netWmState, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(states.data()),
                  int(states.size()));
}

std::vector<NativeMonitor> X11Backend::Monitors() {
  // RandR's monitor list, from libXrandr when the system has it.
  struct RRMonitor {
    Atom name;
    Bool primary, automatic;
    int noutput, x, y, width, height, mwidth, mheight;
    unsigned long* outputs;
  };
  using GetMonitors = RRMonitor* (*)(Display*, Window, Bool, int*);
  using FreeMonitors = void (*)(RRMonitor*);
  static void* lib = dlopen("libXrandr.so.2", RTLD_NOW | RTLD_LOCAL);
  static auto get = lib ? reinterpret_cast<GetMonitors>(dlsym(lib, "XRRGetMonitors")) : nullptr;
  static auto release = lib ? reinterpret_cast<FreeMonitors>(dlsym(lib, "XRRFreeMonitors")) : nullptr;
  std::vector<NativeMonitor> out;
  if (!get || !release) return out;
  // _NET_WORKAREA covers the whole desktop: each monitor keeps its part of it.
  const RECT work = WorkArea();
  int count = 0;
  RRMonitor* list = get(dpy_, root_, True, &count);
  for (int i = 0; list && i < count; ++i) {
    NativeMonitor m;
    m.rect = RECT{list[i].x, list[i].y, list[i].x + list[i].width, list[i].y + list[i].height};
    m.work = RECT{std::max(m.rect.left, work.left), std::max(m.rect.top, work.top), std::min(m.rect.right, work.right),
                  std::min(m.rect.bottom, work.bottom)};
    if (m.work.right <= m.work.left || m.work.bottom <= m.work.top) m.work = m.rect;
    if (list[i].primary)
      out.insert(out.begin(), m);
    else
      out.push_back(m);
  }
  if (list) release(list);
  return out;
}

bool X11Backend::CompositingActive() {
  // A compositing manager owns _NET_WM_CM_S<screen> while it runs.
  Atom selection = None;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!a_.netWmCmScreen) {
      const std::string name = "_NET_WM_CM_S" + std::to_string(screen_);
      a_.netWmCmScreen = XInternAtom(dpy_, name.c_str(), False);
    }
    selection = a_.netWmCmScreen;
  }
  return XGetSelectionOwner(dpy_, selection) != None;
}

void X11Backend::SetNativeOpacity(HWND hwnd, uint8_t alpha) {
  Window w = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(hwnd);
    if (it == wins_.end()) return;
    w = it->second.xwin;
  }
  if (alpha == 255) {
    XDeleteProperty(dpy_, w, a_.netWmWindowOpacity);
  } else {
    // The property scales 0..255 to the whole 32-bit range.
    unsigned long value = static_cast<unsigned long>(alpha) * 0x01010101ul;
    XChangeProperty(dpy_, w, a_.netWmWindowOpacity, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
  }
  Flush();
}

void X11Backend::SetNativeMenuKind(HWND hwnd, MenuWindowKind kind) {
  Window w = 0;
  bool tooltip = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(hwnd);
    if (it == wins_.end() || !it->second.popup) return;  // only popups are menus
    w = it->second.xwin;
    tooltip = it->second.tooltip;
  }
  Atom type = PopupType(tooltip, kind);
  XChangeProperty(dpy_, w, a_.netWmWindowType, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&type),
                  1);
  Flush();
}

void X11Backend::SetNativePerPixelAlpha(HWND hwnd, bool perPixel) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = wins_.find(hwnd);
  if (it != wins_.end()) it->second.perPixelAlpha = perPixel;
}

void X11Backend::SetNativeTopmost(HWND hwnd, bool topmost) {
  Window w = 0;
  bool mapped = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(hwnd);
    if (it == wins_.end()) return;
    w = it->second.xwin;
    mapped = it->second.mapped;
    it->second.topmost = topmost;
  }
  SetWmState(w, a_.stateAbove, topmost, mapped);
  if (topmost) XRaiseWindow(dpy_, w);
  Flush();
}

void X11Backend::NoteUserTime(uint32_t time) {
  std::lock_guard<std::mutex> lock(mu_);
  // X times wrap after 49 days: newer means less than half the range ahead.
  if (time != 0 && (lastTime_ == CurrentTime || int32_t(time - uint32_t(lastTime_)) > 0)) lastTime_ = time;
}

// The server stamps every property change with its time: an empty append to a property of
// our own unmapped window, and the time of its PropertyNotify, without waiting past a
// second.
uint32_t X11Backend::ServerTime() {
  struct Match {
    Window window;
    Atom atom;
  } match{clipWin_, XInternAtom(dpy_, "_KLV_SERVER_TIME", False)};
  XChangeProperty(dpy_, clipWin_, match.atom, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XFlush(dpy_);
  auto pred = [](Display*, XEvent* e, XPointer p) -> Bool {
    const auto* m = reinterpret_cast<const Match*>(p);
    return e->type == PropertyNotify && e->xproperty.window == m->window && e->xproperty.atom == m->atom;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  XEvent ev;
  while (!XCheckIfEvent(dpy_, &ev, pred, reinterpret_cast<XPointer>(&match))) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
    poll(&fd, 1, int(left.count()));
  }
  return uint32_t(ev.xproperty.time);
}

void X11Backend::ActivateNativeWindow(HWND hwnd) {
  Window w = 0;
  bool mapped = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(hwnd);
    if (it == wins_.end() || it->second.noActivate || it->second.popup) return;
    w = it->second.xwin;
    mapped = it->second.mapped;
    if (!mapped) it->second.focusOnMap = true;
  }
  if (mapped) {
    XRaiseWindow(dpy_, w);
    FocusWindow(w);
  }
  Flush();
}

// WM_NORMAL_HINTS: the size, the position unless the manager is to choose it, and the
// limits the window procedure gave (WM_GETMINMAXINFO).
void X11Backend::WriteNormalHints(Window w, const Win& rec) {
  XSizeHints size{};
  size.flags = USSize | PSize;
  if (!rec.placeByManager) size.flags |= USPosition | PPosition;
  size.x = rec.rect.left;
  size.y = rec.rect.top;
  size.width = std::max(1, int(rec.rect.right - rec.rect.left));
  size.height = std::max(1, int(rec.rect.bottom - rec.rect.top));
  if (rec.minSize.cx > 0 || rec.minSize.cy > 0) {
    size.flags |= PMinSize;
    size.min_width = std::max<int>(1, rec.minSize.cx);
    size.min_height = std::max<int>(1, rec.minSize.cy);
  }
  if (rec.maxSize.cx > 0 && rec.maxSize.cy > 0 && rec.maxSize.cx < 0x7FFF && rec.maxSize.cy < 0x7FFF) {
    size.flags |= PMaxSize;
    size.max_width = std::max<int>(size.min_width, rec.maxSize.cx);
    size.max_height = std::max<int>(size.min_height, rec.maxSize.cy);
  }
  XSetWMNormalHints(dpy_, w, &size);
}

// Whether the window manager says (in _NET_SUPPORTED) that it handles `hint`.
bool X11Backend::ManagerSupports(Atom hint) {
  if (!HaveWindowManager()) return false;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(dpy_, root_, a_.netSupported, 0, 4096, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    const Atom* v = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) found = v[i] == hint;
    XFree(data);
  }
  return found;
}

bool X11Backend::WmStateIconic(Window w) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool iconic = false;
  if (XGetWindowProperty(dpy_, w, a_.wmState, 0, 2, False, a_.wmState, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    iconic = format == 32 && count >= 1 && reinterpret_cast<const long*>(data)[0] == IconicState;
    XFree(data);
  }
  return iconic;
}

// Maximized as Windows means it: in both directions.
bool X11Backend::NetWmMaximized(Window w) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool vert = false, horz = false;
  if (XGetWindowProperty(dpy_, w, a_.netWmState, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    const Atom* v = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      vert = vert || v[i] == a_.stateMaxVert;
      horz = horz || v[i] == a_.stateMaxHorz;
    }
    XFree(data);
  }
  return vert && horz;
}

// Whether the manager's _NET_WM_STATE `maximized` changes what the window layer knows;
// records it.
bool X11Backend::MaxStateNews(Win& rec, bool maximized) {
  if (rec.popup) return false;
  if (rec.maxRequested) {
    // Until the manager has done what we asked, what it says is older than our request.
    if (maximized == rec.maximized) rec.maxRequested = false;
    return false;
  }
  if (rec.maximized == maximized) return false;
  rec.maximized = maximized;
  rec.managerMovedSinceState = false;
  return true;
}

// Where the server has the window now (screen, whole window).
bool X11Backend::ServerRect(Window w, RECT& r) {
  Window root = 0, child = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(dpy_, w, &root, &x, &y, &width, &height, &border, &depth)) return false;
  if (!XTranslateCoordinates(dpy_, w, root_, 0, 0, &x, &y, &child)) return false;
  r = RECT{x, y, x + int(width), y + int(height)};
  return true;
}

void X11Backend::SetNativeIcon(HWND hwnd, const std::vector<NativeIconImage>& images) {
  Window w = XWindowOf(hwnd);
  if (!w) return;
  if (images.empty()) {
    XDeleteProperty(dpy_, w, a_.netWmIcon);
    Flush();
    return;
  }
  // Width, height, then the pixels as 0xAARRGGBB cardinals, for each size; Xlib takes
  // 32-bit items as longs.
  std::vector<long> data;
  for (const auto& img : images) {
    if (img.width <= 0 || img.height <= 0 || img.pixels.size() != size_t(img.width) * size_t(img.height)) continue;
    data.push_back(img.width);
    data.push_back(img.height);
    for (uint32_t p : img.pixels) data.push_back(long(p));
  }
  XChangeProperty(dpy_, w, a_.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(data.data()), int(data.size()));
  Flush();
}

bool X11Backend::MinimizeNativeWindow(HWND hwnd) {
  if (!HaveWindowManager()) return false;
  Window w = 0;
  bool mapped = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(hwnd);
    if (it == wins_.end() || it->second.popup) return false;
    w = it->second.xwin;
    // Asked to show: the manager takes the map request first, then this one.
    mapped = it->second.mapped || it->second.wantMapped;
    // Minimized from now on: once the manager has unmapped it, the next map (the manager
    // giving it back) restores it. A map still on its way from before is no restore.
    it->second.minimized = true;
    it->second.iconifyPending = mapped;
  }
  if (mapped) {
    // ICCCM: ask the manager (WM_CHANGE_STATE to the root); it unmaps the window, keeps
    // it in its task list and maps it again when the user restores it.
    XIconifyWindow(dpy_, w, screen_);
  } else {
    // Not shown yet: the manager reads the initial state when it maps the window.
    XWMHints hints{};
    hints.flags = StateHint;
    hints.initial_state = IconicState;
    if (XWMHints* old = XGetWMHints(dpy_, w)) {
      hints = *old;
      XFree(old);
      hints.flags |= StateHint;
      hints.initial_state = IconicState;
    }
    XSetWMHints(dpy_, w, &hints);
  }
  Flush();
  return true;
}

bool X11Backend::SetNativeMaximized(HWND hwnd, bool maximized) {
  Window w = 0;
  bool mapped = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(hwnd);
    if (it == wins_.end() || it->second.popup) return false;
    w = it->second.xwin;
    mapped = it->second.mapped;
  }
  if (!ManagerSupports(a_.stateMaxVert) || !ManagerSupports(a_.stateMaxHorz)) return false;
  {
    // The window layer is in that state already: the manager's confirmation is no news,
    // its new size comes as a configure.
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(hwnd);
    if (it == wins_.end()) return false;
    it->second.maximized = maximized;
    it->second.maxRequested = true;
  }
  SetWmState(w, a_.stateMaxVert, maximized, mapped, a_.stateMaxHorz);
  Flush();
  return true;
}

bool X11Backend::BeginNativeMoveSize(HWND hwnd, int hitTest, POINT screenPt) {
  int direction = x11::MoveResizeDirection(hitTest);
  Window w = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(hwnd);
    if (it == wins_.end()) return false;
    // A palette sizes in steps that fit its items (WM_SIZING), which only our own loop asks.
    if (it->second.ownMoveSize) return false;
    w = it->second.xwin;
  }
  if (direction < 0 || !w || !HaveWindowManager()) return false;
  // The window manager takes over the pointer from here.
  XUngrabPointer(dpy_, CurrentTime);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = a_.netWmMoveresize;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = screenPt.x;
  ev.xclient.data.l[1] = screenPt.y;
  ev.xclient.data.l[2] = direction;
  ev.xclient.data.l[3] = Button1;
  ev.xclient.data.l[4] = 1;
  XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  Flush();
  return true;
}

// ---- window shapes ---------------------------------------------------------------------------

// Values of the SHAPE protocol (X11/extensions/shapeconst.h).
constexpr int kShapeSet = 0, kShapeBounding = 0, kShapeYXBanded = 3;

void X11Backend::LoadShape() {
  int event = 0, error = 0, opcode = 0;
  if (!XQueryExtension(dpy_, "SHAPE", &opcode, &event, &error)) return;
  void* lib = dlopen("libXext.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return;
  shape_.query = reinterpret_cast<decltype(shape_.query)>(dlsym(lib, "XShapeQueryExtension"));
  shape_.combineRectangles =
      reinterpret_cast<decltype(shape_.combineRectangles)>(dlsym(lib, "XShapeCombineRectangles"));
  shape_.combineMask = reinterpret_cast<decltype(shape_.combineMask)>(dlsym(lib, "XShapeCombineMask"));
  int ev = 0, err = 0;
  if (!shape_.query || !shape_.combineRectangles || !shape_.combineMask || !shape_.query(dpy_, &ev, &err)) {
    dlclose(lib);
    shape_ = ShapeApi{};
    return;
  }
  shapeUsable_ = true;
}

void X11Backend::SetNativeShape(HWND hwnd, const std::vector<RECT>* rects) {
  if (!shape_.combineRectangles) return;
  Window w = 0;
  {
    std::lock_guard<std::mutex> lk(mu_);
    auto it = wins_.find(hwnd);
    if (it == wins_.end()) return;
    w = it->second.xwin;
  }
  ShapeXWindow(w, rects);
  Flush();
}

void X11Backend::ShapeXWindow(Window w, const std::vector<RECT>* rects) {
  if (!shape_.combineRectangles) return;
  if (!rects) {
    shape_.combineMask(dpy_, w, kShapeBounding, 0, 0, 0 /* None */, kShapeSet);
    return;
  }
  // A region's rectangles come in bands from top to bottom, left to right in a band.
  std::vector<XRectangle> xr;
  xr.reserve(rects->size());
  for (const RECT& r : *rects) {
    if (r.right <= r.left || r.bottom <= r.top) continue;
    xr.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                            static_cast<unsigned short>(r.right - r.left),
                            static_cast<unsigned short>(r.bottom - r.top)});
  }
  shape_.combineRectangles(dpy_, w, kShapeBounding, 0, 0, xr.data(), static_cast<int>(xr.size()), kShapeSet,
                           kShapeYXBanded);
}

// ---- shared-memory images ------------------------------------------------------------------

namespace {
// What a window's pixels get in their top byte: nothing on a visual without alpha; on one
// with alpha, all ones (opaque) unless the pixels carry their own premultiplied alpha.
uint32_t AlphaBits(bool argb, bool perPixelAlpha) { return argb && !perPixelAlpha ? 0xFF000000u : 0; }

// One row into an image of the 0xAARRGGBB layout, `alpha` or-ed in.
void CopyPixels(uint32_t* to, const uint32_t* from, int count, uint32_t alpha) {
  if (!alpha) {
    std::memcpy(to, from, size_t(count) * 4);
    return;
  }
  for (int i = 0; i < count; ++i) to[i] = from[i] | alpha;
}
}  // namespace

void X11Backend::LoadShm() {
  if (std::getenv("KLV_X11_NO_SHM")) return;
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(dpy_, "MIT-SHM", &opcode, &event, &error)) return;
  void* lib = dlopen("libXext.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return;
  auto query = reinterpret_cast<Bool (*)(Display*)>(dlsym(lib, "XShmQueryExtension"));
  shm_.create = reinterpret_cast<decltype(shm_.create)>(dlsym(lib, "XShmCreateImage"));
  shm_.attach = reinterpret_cast<decltype(shm_.attach)>(dlsym(lib, "XShmAttach"));
  shm_.detach = reinterpret_cast<decltype(shm_.detach)>(dlsym(lib, "XShmDetach"));
  shm_.put = reinterpret_cast<decltype(shm_.put)>(dlsym(lib, "XShmPutImage"));
  if (!query || !shm_.create || !shm_.attach || !shm_.detach || !shm_.put || !query(dpy_)) {
    dlclose(lib);
    shm_ = ShmApi{};
    return;
  }
  gShmOpcode.store(opcode);
  shmUsable_.store(true);
}

bool X11Backend::CreateShmImage(ShmImage& shm, bool argb, int width, int height) {
  // The image keeps a pointer to its segment record: it must live in `shm`, which stays
  // where it is for the image's life.
  shm = ShmImage{};
  XShmSegmentInfo& seg = shm.segment;
  XImage* img = shm_.create(dpy_, argb ? argbVisual_ : visual_, argb ? 32u : unsigned(depth_), ZPixmap, nullptr, &seg,
                            unsigned(width), unsigned(height));
  if (!img) return false;
  if (img->bits_per_pixel != 32 || img->red_mask != 0xFF0000 || img->green_mask != 0xFF00 || img->blue_mask != 0xFF) {
    XDestroyImage(img);
    return false;
  }
  size_t bytes = size_t(img->bytes_per_line) * size_t(height);
  seg.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (seg.shmid < 0) {
    XDestroyImage(img);
    return false;
  }
  void* addr = shmat(seg.shmid, nullptr, 0);
  if (addr == reinterpret_cast<void*>(-1)) {
    shmctl(seg.shmid, IPC_RMID, nullptr);
    XDestroyImage(img);
    return false;
  }
  seg.shmaddr = img->data = static_cast<char*>(addr);
  seg.readOnly = True;
  gShmFailed.store(false);
  shm_.attach(dpy_, &seg);
  XSync(dpy_, False);
  // Marked for removal now: the segment goes away once both sides have detached.
  shmctl(seg.shmid, IPC_RMID, nullptr);
  if (gShmFailed.load()) {
    shmdt(addr);
    img->data = nullptr;
    XDestroyImage(img);
    shm = ShmImage{};
    return false;
  }
  shm.image = img;
  return true;
}

void X11Backend::FreeShmImage(ShmImage& shm) {
  if (!shm.image) return;
  shm_.detach(dpy_, &shm.segment);
  XSync(dpy_, False);
  shmdt(shm.segment.shmaddr);
  shm.image->data = nullptr;
  XDestroyImage(shm.image);
  shm = ShmImage{};
}

// Copies the dirty rows into the window's shared strip, band after band, and has the
// server show each. False when shared memory cannot be used; the caller then sends the
// pixels.
bool X11Backend::PresentShm(HWND hwnd, Window w, const Surface& surface, int x0, int y0, int width, int height) {
  if (!shmUsable_.load()) return false;
  XImage* img = nullptr;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto rec = wins_.find(hwnd);
    if (rec == wins_.end()) return true;  // destroyed meanwhile: nothing to show
    const uint32_t alpha = AlphaBits(rec->second.argb, rec->second.perPixelAlpha);
    ShmImage& shm = shmImages_[hwnd];
    const int rows = std::min(surface.Height(), x11::kShmStripRows);
    if (shm.image && (shm.image->width != surface.Width() || shm.image->height != rows)) FreeShmImage(shm);
    if (!shm.image && !CreateShmImage(shm, rec->second.argb, surface.Width(), rows)) {
      shmImages_.erase(hwnd);
      shmUsable_.store(false);
      return false;
    }
    img = shm.image;
    for (int band = 0; band < height; band += rows) {
      const int h = std::min(rows, height - band);
      for (int y = 0; y < h; ++y) {
        CopyPixels(reinterpret_cast<uint32_t*>(img->data + size_t(y) * size_t(img->bytes_per_line)) + x0,
                   surface.Row(y0 + band + y) + x0, width, alpha);
      }
      shm_.put(dpy_, w, rec->second.argb ? argbGc_ : gc_, img, x0, 0, x0, y0 + band, unsigned(width), unsigned(h),
               False);
      // The server reads the memory later: wait, so the next band cannot overtake it.
      XSync(dpy_, False);
    }
  }
  return true;
}

// ---- drawing ---------------------------------------------------------------------------

void X11Backend::Present(HWND hwnd, const Surface& surface, const RECT& dirty) {
  Window w = 0;
  bool argb = false;
  uint32_t alpha = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(hwnd);
    if (it == wins_.end()) return;
    w = it->second.xwin;
    argb = it->second.argb;
    alpha = AlphaBits(it->second.argb, it->second.perPixelAlpha);
  }
  int x0 = std::max<int>(0, dirty.left), y0 = std::max<int>(0, dirty.top);
  int x1 = std::min<int>(surface.Width(), dirty.right);
  int y1 = std::min<int>(surface.Height(), dirty.bottom);
  if (x1 <= x0 || y1 <= y0) return;
  int width = x1 - x0, height = y1 - y0;
  if (PresentShm(hwnd, w, surface, x0, y0, width, height)) return;

  XImage* img = XCreateImage(dpy_, argb ? argbVisual_ : visual_, argb ? 32u : unsigned(depth_), ZPixmap, 0, nullptr,
                             unsigned(width), unsigned(height), 32, 0);
  if (!img) return;
  // Rows in our own byte order; Xlib converts if the server's differs.
  const uint16_t probe = 1;
  img->byte_order = *reinterpret_cast<const uint8_t*>(&probe) ? LSBFirst : MSBFirst;
  thread_local std::vector<char> buffer;
  buffer.resize(size_t(img->bytes_per_line) * size_t(height));
  img->data = buffer.data();
  bool direct = img->bits_per_pixel == 32 && img->red_mask == 0xFF0000 && img->green_mask == 0x00FF00 &&
                img->blue_mask == 0x0000FF;
  if (direct) {
    for (int y = 0; y < height; ++y) {
      CopyPixels(reinterpret_cast<uint32_t*>(buffer.data() + size_t(y) * size_t(img->bytes_per_line)),
                 surface.Row(y0 + y) + x0, width, alpha);
    }
  } else {
    // Any other true-colour layout: place each channel by the visual's masks.
    for (int y = 0; y < height; ++y) {
      const uint32_t* row = surface.Row(y0 + y) + x0;
      for (int x = 0; x < width; ++x) {
        XPutPixel(img, x, y, x11::PackPixel(row[x], img->red_mask, img->green_mask, img->blue_mask) | alpha);
      }
    }
  }
  XPutImage(dpy_, w, argb ? argbGc_ : gc_, img, 0, 0, x0, y0, unsigned(width), unsigned(height));
  img->data = nullptr;  // ours, not Xlib's to free
  XDestroyImage(img);
  Flush();
}

// ---- cursor and pointer ----------------------------------------------------------------

namespace {
// The events a pointer grab of ours asks for.
constexpr unsigned kGrabMask =
    ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
}  // namespace

Cursor X11Backend::ShapeCursor(CursorShape shape) {
  int index = int(shape);
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (cursors_[index]) return cursors_[index];
  }
  Cursor c = 0;
  unsigned glyph = XC_left_ptr;
  switch (shape) {
    case CursorShape::Arrow: glyph = XC_left_ptr; break;
    case CursorShape::IBeam: glyph = XC_xterm; break;
    case CursorShape::Wait: glyph = XC_watch; break;
    case CursorShape::Cross: glyph = XC_crosshair; break;
    case CursorShape::UpArrow: glyph = XC_sb_up_arrow; break;
    case CursorShape::SizeAll: glyph = XC_fleur; break;
    case CursorShape::SizeNWSE: glyph = XC_bottom_right_corner; break;
    case CursorShape::SizeNESW: glyph = XC_bottom_left_corner; break;
    case CursorShape::SizeWE: glyph = XC_sb_h_double_arrow; break;
    case CursorShape::SizeNS: glyph = XC_sb_v_double_arrow; break;
    case CursorShape::No: glyph = XC_X_cursor; break;
    case CursorShape::Hand: glyph = XC_hand2; break;
    case CursorShape::AppStarting: glyph = XC_watch; break;
    case CursorShape::Help: glyph = XC_question_arrow; break;
    case CursorShape::Hidden:
    case CursorShape::Custom: glyph = ~0u; break;
  }
  if (glyph != ~0u) {
    c = XCreateFontCursor(dpy_, glyph);
  } else {
    // An invisible cursor: an empty one-pixel mask.
    char zero = 0;
    Pixmap blank = XCreateBitmapFromData(dpy_, root_, &zero, 1, 1);
    XColor black{};
    c = XCreatePixmapCursor(dpy_, blank, blank, &black, &black, 0, 0);
    XFreePixmap(dpy_, blank);
  }
  std::lock_guard<std::mutex> lock(mu_);
  if (cursors_[index]) {
    XFreeCursor(dpy_, c);
    return cursors_[index];
  }
  cursors_[index] = c;
  return c;
}

void X11Backend::SetCursorShape(HWND hwnd, CursorShape shape, const CustomCursor* custom) {
  Window w = XWindowOf(hwnd);
  if (!w) return;
  Cursor c = 0;
  if (shape == CursorShape::Custom && custom && custom->pixels && custom->width > 0 && custom->height > 0) {
    // Two-colour approximation: opaque pixels are shown, dark ones black, light white.
    int wdt = custom->width, hgt = custom->height, stride = (wdt + 7) / 8;
    std::vector<char> src(size_t(stride) * size_t(hgt)), mask(src.size());
    for (int y = 0; y < hgt; ++y) {
      for (int x = 0; x < wdt; ++x) {
        uint32_t p = custom->pixels[size_t(y) * size_t(wdt) + size_t(x)];
        if ((p >> 24) < 0x80) continue;
        int lum = int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
        size_t at = size_t(y) * size_t(stride) + size_t(x / 8);
        mask[at] = char(mask[at] | (1 << (x % 8)));
        if (lum < 384) src[at] = char(src[at] | (1 << (x % 8)));
      }
    }
    Pixmap ps = XCreateBitmapFromData(dpy_, root_, src.data(), unsigned(wdt), unsigned(hgt));
    Pixmap pm = XCreateBitmapFromData(dpy_, root_, mask.data(), unsigned(wdt), unsigned(hgt));
    XColor fg{}, bg{};
    bg.red = bg.green = bg.blue = 0xFFFF;
    fg.flags = bg.flags = DoRed | DoGreen | DoBlue;
    c = XCreatePixmapCursor(dpy_, ps, pm, &fg, &bg, unsigned(std::clamp<int>(custom->hotSpot.x, 0, wdt - 1)),
                            unsigned(std::clamp<int>(custom->hotSpot.y, 0, hgt - 1)));
    XFreePixmap(dpy_, ps);
    XFreePixmap(dpy_, pm);
  } else {
    c = ShapeCursor(shape == CursorShape::Custom ? CursorShape::Arrow : shape);
  }
  Cursor old = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = wins_.find(hwnd);
    if (it == wins_.end()) {
      if (shape == CursorShape::Custom && c) XFreeCursor(dpy_, c);
      return;
    }
    old = it->second.customCursor;
    it->second.customCursor = shape == CursorShape::Custom && custom ? c : 0;
  }
  XDefineCursor(dpy_, w, c);
  bool grabbing = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    grabbing = grabbed_ == w;
  }
  // While the window holds the grab its cursor shows wherever the pointer is, over other
  // programs' windows too (picking a colour from the screen shows the crosshair so).
  if (grabbing) XChangeActivePointerGrab(dpy_, kGrabMask, c, CurrentTime);
  if (old && old != c) XFreeCursor(dpy_, old);
  Flush();
}

POINT X11Backend::GetCursorPos() {
  Window rootRet = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(dpy_, root_, &rootRet, &child, &rx, &ry, &wx, &wy, &mask);
  return POINT{rx, ry};
}

void X11Backend::SetCursorPos(POINT pt) {
  XWarpPointer(dpy_, 0, root_, 0, 0, 0, 0, pt.x, pt.y);
  Flush();
}

void X11Backend::GrabPointer(HWND hwnd) {
  Window w = hwnd ? XWindowOf(hwnd) : 0;
  bool grabbed = false;
  if (w) {
    grabbed = XGrabPointer(dpy_, w, False, kGrabMask, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime) == GrabSuccess;
  } else {
    XUngrabPointer(dpy_, CurrentTime);
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    grabbed_ = grabbed ? w : 0;
  }
  Flush();
}

bool X11Backend::ReadScreenPixel(POINT pt, COLORREF& color) {
  if (pt.x < 0 || pt.y < 0 || pt.x >= DisplayWidth(dpy_, screen_) || pt.y >= DisplayHeight(dpy_, screen_)) return false;
  // The root window's pixel is what the screen shows there, whichever program drew it.
  XImage* img = XGetImage(dpy_, root_, pt.x, pt.y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return false;
  XColor xc{};
  xc.pixel = XGetPixel(img, 0, 0);
  XDestroyImage(img);
  XQueryColor(dpy_, DefaultColormap(dpy_, screen_), &xc);
  color = RGB(BYTE(xc.red >> 8), BYTE(xc.green >> 8), BYTE(xc.blue >> 8));
  return true;
}

bool X11Backend::ReadScreenRect(RECT r, std::vector<COLORREF>& colors) {
  const LONG w = std::max<LONG>(r.right - r.left, 0), h = std::max<LONG>(r.bottom - r.top, 0);
  colors.assign(size_t(w) * size_t(h), CLR_INVALID);
  // The part on the screen, in one request.
  const LONG x0 = std::max<LONG>(r.left, 0), y0 = std::max<LONG>(r.top, 0);
  const LONG x1 = std::min<LONG>(r.right, DisplayWidth(dpy_, screen_));
  const LONG y1 = std::min<LONG>(r.bottom, DisplayHeight(dpy_, screen_));
  if (x1 <= x0 || y1 <= y0) return false;
  XImage* img = XGetImage(dpy_, root_, int(x0), int(y0), unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap);
  if (!img) return false;
  std::vector<XColor> xcs(size_t(x1 - x0) * size_t(y1 - y0));
  size_t i = 0;
  for (LONG y = y0; y < y1; ++y)
    for (LONG x = x0; x < x1; ++x) xcs[i++].pixel = XGetPixel(img, int(x - x0), int(y - y0));
  XDestroyImage(img);
  XQueryColors(dpy_, DefaultColormap(dpy_, screen_), xcs.data(), int(xcs.size()));
  i = 0;
  for (LONG y = y0; y < y1; ++y)
    for (LONG x = x0; x < x1; ++x, ++i)
      colors[size_t(y - r.top) * size_t(w) + size_t(x - r.left)] =
          RGB(BYTE(xcs[i].red >> 8), BYTE(xcs[i].green >> 8), BYTE(xcs[i].blue >> 8));
  return true;
}

void X11Backend::Beep(unsigned type) {
  (void)type;
  XBell(dpy_, 0);
  Flush();
}

// ---- events ----------------------------------------------------------------------------

void X11Backend::Wake() {
  uint64_t one = 1;
  ssize_t r = write(wakeFd_, &one, sizeof one);
  (void)r;  // a full counter still wakes the pump
}

bool X11Backend::WaitAndDispatch(int timeoutMs) {
  pumpThread_.store(std::this_thread::get_id());
  bool any = false;
  if (announceClipboard_.exchange(false)) {
    input::NativeClipboardChanged();
    any = true;
  }
  if (XPending(dpy_) == 0) {
    pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    poll(fds, 2, timeoutMs < 0 ? -1 : timeoutMs);
  }
  uint64_t count = 0;
  if (read(wakeFd_, &count, sizeof count) == ssize_t(sizeof count)) any = true;
  while (XPending(dpy_) > 0) {
    XEvent ev;
    XNextEvent(dpy_, &ev);
    any = true;
    if (FilterInputEvent(ev)) continue;
    Dispatch(ev);
  }
  return any;
}

void X11Backend::DispatchKey(XKeyEvent& ev, bool down) {
  int group = XkbGroupForCoreState(ev.state);
  bool groupChanged;
  {
    std::lock_guard<std::mutex> lock(mu_);
    lastTime_ = ev.time;
    groupChanged = group != group_ && xkbEventBase_ >= 0;
  }
  if (groupChanged) GroupChanged(group);
  KeyCode kc = KeyCode(ev.keycode);
  // The physical key, as the US layout names it.
  KeySym first = XkbKeycodeToKeysym(dpy_, kc, 0, 0);
  x11::KeyInfo key = x11::KeyFromKeycode(ev.keycode, first, (ev.state & numLockMask_) != 0);
  // What the user's layout makes of it: the keysym of the event's group and shift level.
  KeySym typed = 0;
  unsigned consumed = 0;
  if (!XkbLookupKeySym(dpy_, kc, ev.state, &consumed, &typed)) typed = 0;
  DWORD t = DWORD(ev.time);

  if (x11::IsLevel3Shift(typed) && key.vk == VK_MENU) {
    // AltGr, as Windows reports it: left Ctrl with right Alt, so that what follows types
    // characters rather than choosing menus.
    if (down) {
      input::KeyEvent(VK_CONTROL, 0x1D, true, false, t);
      input::KeyEvent(VK_MENU, 0x38, true, true, t);
    } else {
      input::KeyEvent(VK_MENU, 0x38, false, true, t);
      input::KeyEvent(VK_CONTROL, 0x1D, false, false, t);
    }
    return;
  }

  uint32_t text = 0;
  char32_t ch = 0;
  if (down) {
    ch = x11::KeysymToUnicode(typed);
    char32_t dead = x11::DeadKeySpacing(typed);
    std::lock_guard<std::mutex> lock(mu_);
    if (dead) {
      // A dead key waits for the next one. Twice, or before a space, it types its accent;
      // before a letter it would make an accented letter, which Windows-1251 has none of.
      if (pendingDead_ == dead) {
        ch = dead;
        pendingDead_ = 0;
      } else {
        pendingDead_ = dead;
      }
    } else if (pendingDead_ && ch) {
      if (ch == U' ')
        ch = pendingDead_;
      else if (ch >= 0x20)
        ch = x11::kUnknownCharacter;
      pendingDead_ = 0;
    }
    text = input::kKeyText | (uint32_t(ch) & input::kKeyTextChar);
    if (ev.state & level3Mask_) text |= input::kKeyTextLevel3;
  }
  if (!key.vk) {
    // A key of no physical key we know that types a character (a program such as
    // xdotool binds a spare key code to it for one press): the character alone.
    bool packet;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (down && ch) packetKeys_.insert(kc);
      packet = down ? ch != 0 : packetKeys_.erase(kc) > 0;
    }
    if (packet) input::KeyEvent(VK_PACKET, UINT(ch <= 0xFFFF ? ch : x11::kUnknownCharacter), down, false, t, text);
    return;
  }
  // The modifiers as the event says they are held. A release the user gave another
  // program's window (an embedded page that went away while Ctrl was held) never reached
  // us, and a modifier left down would make the next F9 a Ctrl+F9.
  const bool modifier =
      key.vk == VK_SHIFT || key.vk == VK_CONTROL || key.vk == VK_MENU || (key.vk >= VK_LSHIFT && key.vk <= VK_RMENU);
  // (AltGr held is Ctrl with Alt for us, whatever the event's Control and Mod1 say.)
  if (down && !modifier && !(ev.state & level3Mask_)) {
    static constexpr struct {
      unsigned mask;
      UINT vk, scan;
    } kHeld[] = {{ShiftMask, VK_SHIFT, 0x2A}, {ControlMask, VK_CONTROL, 0x1D}, {Mod1Mask, VK_MENU, 0x38}};
    for (const auto& m : kHeld)
      if (!(ev.state & m.mask) && (GetAsyncKeyState(int(m.vk)) & 0x8000))
        input::KeyEvent(m.vk, m.scan, false, false, t);
  }
  if (down)
    downKeys_[kc] = key;
  else
    downKeys_.erase(kc);
  input::KeyEvent(key.vk, key.scan, down, key.extended, t, text);
}

void X11Backend::ReleaseKeysUpOnServer(KeyCode except, unsigned held, DWORD time) {
  if (downKeys_.empty()) return;
  char keys[32] = {};
  XQueryKeymap(dpy_, keys);
  // The server's keys are those of now; the event handed back may be long past (the client
  // hands back Ctrl, then F4, of a Ctrl+F4 whose keys are all up again by the time F4
  // arrives on a busy machine). A modifier the event has held stays down for us.
  auto HeldInEvent = [&](UINT vk) {
    switch (vk) {
      case VK_SHIFT:
      case VK_LSHIFT:
      case VK_RSHIFT: return (held & ShiftMask) != 0;
      case VK_CONTROL:
      case VK_LCONTROL:
      case VK_RCONTROL: return (held & ControlMask) != 0;
      case VK_MENU:
      case VK_LMENU: return (held & Mod1Mask) != 0;
      case VK_RMENU: return (held & (Mod1Mask | level3Mask_)) != 0;  // Alt, or AltGr
      default: return false;
    }
  };
  for (auto it = downKeys_.begin(); it != downKeys_.end();) {
    const KeyCode kc = it->first;
    if (kc == except || (keys[kc / 8] & (1 << (kc % 8))) || HeldInEvent(it->second.vk)) {
      ++it;
      continue;
    }
    input::KeyEvent(it->second.vk, it->second.scan, false, it->second.extended, time);
    it = downKeys_.erase(it);
  }
}

void X11Backend::DispatchButton(XButtonEvent& ev, bool down) {
  HWND hwnd = HwndOf(ev.window);
  {
    std::lock_guard<std::mutex> lock(mu_);
    lastTime_ = ev.time;
  }
  POINT pt{ev.x_root, ev.y_root};
  DWORD t = DWORD(ev.time);
  switch (ev.button) {
    case Button1:
    case Button2:
    case Button3:
      input::MouseEvent(hwnd, pt, down ? input::MouseAction::Down : input::MouseAction::Up, int(ev.button), 0, t);
      break;
    case Button4:
    case Button5:
      if (down) input::MouseEvent(hwnd, pt, input::MouseAction::Wheel, 0, ev.button == Button4 ? 120 : -120, t);
      break;
    case 6:
    case 7:
      if (down) input::MouseEvent(hwnd, pt, input::MouseAction::HWheel, 0, ev.button == 7 ? 120 : -120, t);
      break;
    case 8:
    case 9:
      input::MouseEvent(hwnd, pt, down ? input::MouseAction::Down : input::MouseAction::Up, ev.button == 8 ? 4 : 5, 0,
                        t);
      break;
    default: break;
  }
}

void X11Backend::ReadLockKeys() {
  XkbStateRec state{};
  if (XkbGetState(dpy_, XkbUseCoreKbd, &state) != Success) return;
  const bool caps = (state.locked_mods & LockMask) != 0;
  const bool num = numLockMask_ && (state.locked_mods & numLockMask_) != 0;
  // Scroll Lock is rarely bound to a modifier: its indicator says.
  Bool scroll = False;
  const Atom name = XInternAtom(dpy_, "Scroll Lock", False);
  if (!XkbGetNamedIndicator(dpy_, name, nullptr, &scroll, nullptr, nullptr)) scroll = False;
  input::LockKeysEvent(caps, num, scroll == True);
}

void X11Backend::Dispatch(XEvent& ev) {
  if (xkbEventBase_ >= 0 && ev.type == xkbEventBase_) {
    const XkbAnyEvent& any = reinterpret_cast<const XkbAnyEvent&>(ev);
    if (any.xkb_type == XkbStateNotify) {
      const XkbStateNotifyEvent& st = reinterpret_cast<const XkbStateNotifyEvent&>(ev);
      if (st.changed & XkbGroupStateMask) GroupChanged(st.group);
      if (st.changed & XkbModifierLockMask) ReadLockKeys();
    } else if (any.xkb_type == XkbIndicatorStateNotify) {
      ReadLockKeys();
    } else if (any.xkb_type == XkbNewKeyboardNotify || any.xkb_type == XkbMapNotify) {
      XkbRefreshKeyboardMapping(reinterpret_cast<XkbMapNotifyEvent*>(&ev));
      numLockMask_ = XkbKeysymToModifiers(dpy_, XK_Num_Lock);
      level3Mask_ = XkbKeysymToModifiers(dpy_, XK_ISO_Level3_Shift) | XkbKeysymToModifiers(dpy_, XK_Mode_switch);
      ReadKeyboardGroups();
    }
    return;
  }
  if (fixesEventBase_ >= 0 && ev.type == fixesEventBase_ + XFixesSelectionNotify) {
    const auto& sel = reinterpret_cast<const XFixesSelectionNotifyEvent&>(ev);
    if (sel.selection == a_.clipboard && sel.owner != clipWin_) {
      {
        std::lock_guard<std::mutex> lock(mu_);
        ownClipboard_ = false;
        clipText_.clear();
        clipItems_.clear();
      }
      input::NativeClipboardChanged();
    }
    return;
  }
  if (ev.xany.window == clipWin_) {
    switch (ev.type) {
      case SelectionRequest: ServeSelection(ev.xselectionrequest); break;
      case SelectionClear: {
        bool was;
        {
          std::lock_guard<std::mutex> lock(mu_);
          was = ownClipboard_;
          ownClipboard_ = false;
          clipText_.clear();
          clipItems_.clear();
        }
        // With XFixes the new owner is announced separately.
        if (was && fixesEventBase_ < 0) input::NativeClipboardChanged();
        break;
      }
      case SelectionNotify:
      case PropertyNotify: {
        // A reply someone is waiting for in GetClipboardText on another thread.
        std::lock_guard<std::mutex> lock(mu_);
        if (clipEvents_.size() < 64) clipEvents_.push_back(ev);
        break;
      }
      default: break;
    }
    return;
  }
  if (ev.type == PropertyNotify && ev.xany.window == root_) {
    if (ev.xproperty.atom == a_.xkbRulesNames && xkbEventBase_ >= 0) ReadKeyboardGroups();
    if (ev.xproperty.atom == a_.netWorkarea) input::ScreenChanged();
    return;
  }
  if (ev.type == ConfigureNotify && ev.xconfigure.window == root_) {
    rootWidth_.store(ev.xconfigure.width);
    rootHeight_.store(ev.xconfigure.height);
    input::ScreenChanged();
    return;
  }
  if (ev.type == PropertyNotify && ev.xany.window != clipWin_ && ContinueIncr(ev.xproperty)) return;
  if (ev.type == MappingNotify) {
    XRefreshKeyboardMapping(&ev.xmapping);
    return;
  }
  if ((ev.type == ClientMessage || (ev.type >= SelectionClear && ev.type <= SelectionNotify)) && DispatchDnd(ev))
    return;
  if (DispatchForeign(ev)) return;
  HWND hwnd = HwndOf(ev.xany.window);
  if (!hwnd) return;
  switch (ev.type) {
    case Expose: {
      RECT r{ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width, ev.xexpose.y + ev.xexpose.height};
      input::ExposeEvent(hwnd, r);
      break;
    }
    case ReparentNotify: {
      std::lock_guard<std::mutex> lock(mu_);
      auto it = wins_.find(hwnd);
      if (it != wins_.end()) it->second.reparented = ev.xreparent.parent != root_;
      break;
    }
    case ConfigureNotify: {
      // The event's position is on the root unless a window manager's frame holds the
      // window and the event is the server's own (a window manager's synthetic event
      // gives root coordinates): then ask where the window is now.
      int x = ev.xconfigure.x, y = ev.xconfigure.y;
      bool reparented;
      {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = wins_.find(hwnd);
        reparented = it != wins_.end() && it->second.reparented;
      }
      if (reparented && !ev.xconfigure.send_event) {
        Window child = 0;
        XTranslateCoordinates(dpy_, ev.xconfigure.window, root_, 0, 0, &x, &y, &child);
      }
      RECT r{x, y, x + ev.xconfigure.width, y + ev.xconfigure.height};
      bool changed = false, fromManager = false;
      RECT before{};
      {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = wins_.find(hwnd);
        if (it != wins_.end()) {
          auto same = [&r](const RECT& a) {
            return a.left == r.left && a.top == r.top && a.right == r.right && a.bottom == r.bottom;
          };
          auto& pending = it->second.pendingMoves;
          auto mine = std::find_if(pending.begin(), pending.end(), same);
          if (mine != pending.end()) {
            // One of our own moves arriving: later ones are still on their way.
            pending.erase(pending.begin(), mine + 1);
          } else {
            // The window manager (or the user through it) placed the window.
            changed = !same(it->second.rect);
            pending.clear();
            fromManager = !it->second.popup;
            before = it->second.rect;
            it->second.rect = r;
            if (changed) {
              it->second.beforeManagerMove = before;
              it->second.managerMovedSinceState = true;
            }
          }
        }
      }
      // A manager that maximizes or restores by itself may have set the state already:
      // the new size then goes with it, as one change.
      if (fromManager) {
        bool maximized = NetWmMaximized(ev.xconfigure.window);
        bool report = false;
        {
          std::lock_guard<std::mutex> lock(mu_);
          auto it = wins_.find(hwnd);
          report = it != wins_.end() && MaxStateNews(it->second, maximized);
        }
        if (report) {
          input::MaximizeEvent(hwnd, maximized, r, before);
          break;
        }
      }
      if (changed) input::ConfigureEvent(hwnd, r);
      break;
    }
    case MapNotify: {
      bool focus = false, wasMinimized = false;
      Window w = ev.xmap.window;
      {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = wins_.find(hwnd);
        if (it == wins_.end()) break;
        it->second.mapped = true;
        focus = it->second.focusOnMap;
        it->second.focusOnMap = false;
        wasMinimized = it->second.minimized && !it->second.iconifyPending;
        if (wasMinimized) it->second.minimized = false;
      }
      if (focus) FocusWindow(w);
      if (wasMinimized) input::StateEvent(hwnd, true, false);
      break;
    }
    case UnmapNotify: {
      // Unmapped although we want it shown: the window manager minimized it (a manager
      // marks that in WM_STATE; one that unmaps for other reasons, such as another
      // desktop, leaves the state normal). Without a manager, only we unmap.
      bool wanted = false;
      {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = wins_.find(hwnd);
        if (it == wins_.end()) break;
        it->second.mapped = false;
        it->second.iconifyPending = false;
        wanted = it->second.wantMapped && !it->second.popup && !it->second.minimized;
      }
      bool iconified = wanted && (!HaveWindowManager() || WmStateIconic(ev.xunmap.window));
      if (iconified) {
        {
          std::lock_guard<std::mutex> lock(mu_);
          auto it = wins_.find(hwnd);
          if (it != wins_.end()) it->second.minimized = true;
        }
        input::StateEvent(hwnd, false, true);
      }
      break;
    }
    case PropertyNotify: {
      if (ev.xproperty.atom == a_.netWmState) {
        // The manager maximized or restored the window, by itself or as we asked.
        bool maximized = NetWmMaximized(ev.xproperty.window);
        RECT now{};
        bool haveNow = ServerRect(ev.xproperty.window, now);
        RECT restored{};
        bool report = false;
        {
          std::lock_guard<std::mutex> lock(mu_);
          auto it = wins_.find(hwnd);
          if (it == wins_.end()) break;
          Win& rec = it->second;
          bool movedBefore = rec.managerMovedSinceState;
          if (!MaxStateNews(rec, maximized)) break;
          if (!haveNow) now = rec.rect;
          auto same = [](const RECT& a, const RECT& b) {
            return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
          };
          // Already sized (its configure still on its way, or come before the state):
          // the normal size is the one before.
          restored = !same(now, rec.rect) ? rec.rect : movedBefore ? rec.beforeManagerMove : rec.rect;
          // The configure for the new size, when it comes, is no news any more.
          rec.rect = now;
          report = true;
        }
        if (report) input::MaximizeEvent(hwnd, maximized, now, restored);
        break;
      }
      // The manager may set WM_STATE after it unmapped the window.
      if (ev.xproperty.atom != a_.wmState || ev.xproperty.state != PropertyNewValue) break;
      bool iconic = WmStateIconic(ev.xproperty.window);
      bool report = false;
      {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = wins_.find(hwnd);
        if (it == wins_.end()) break;
        report = iconic && !it->second.mapped && it->second.wantMapped && !it->second.minimized;
        if (report) it->second.minimized = true;
      }
      if (report) input::StateEvent(hwnd, false, true);
      break;
    }
    case KeyPress:
      if (!CommitFromKey(ev.xkey)) DispatchKey(ev.xkey, true);
      break;
    case KeyRelease: DispatchKey(ev.xkey, false); break;
    case ButtonPress: DispatchButton(ev.xbutton, true); break;
    case ButtonRelease: DispatchButton(ev.xbutton, false); break;
    case MotionNotify: {
      // Only the latest position of a burst matters; but a burst ends at the first other
      // event: a move taken from behind a button press would be seen before the press
      // (the press, then no move, and no drag starts).
      while (XEventsQueued(dpy_, QueuedAlready) > 0) {
        XEvent next;
        XPeekEvent(dpy_, &next);
        if (next.type != MotionNotify || next.xmotion.window != ev.xmotion.window) break;
        XNextEvent(dpy_, &ev);
      }
      {
        std::lock_guard<std::mutex> lock(mu_);
        lastTime_ = ev.xmotion.time;
      }
      input::MouseEvent(hwnd, POINT{ev.xmotion.x_root, ev.xmotion.y_root}, input::MouseAction::Move, 0, 0,
                        DWORD(ev.xmotion.time));
      break;
    }
    case EnterNotify:
      input::MouseEvent(hwnd, POINT{ev.xcrossing.x_root, ev.xcrossing.y_root}, input::MouseAction::Move, 0, 0,
                        DWORD(ev.xcrossing.time));
      break;
    case LeaveNotify:
      if (ev.xcrossing.mode == NotifyNormal && ev.xcrossing.detail != NotifyInferior)
        input::MouseEvent(nullptr, POINT{ev.xcrossing.x_root, ev.xcrossing.y_root}, input::MouseAction::Leave, 0, 0,
                          DWORD(ev.xcrossing.time));
      break;
    case FocusIn:
    case FocusOut:
      // The input context follows the X focus of the window itself.
      if (ev.xfocus.detail != NotifyPointer && ev.xfocus.mode != NotifyGrab && ev.xfocus.mode != NotifyUngrab)
        FocusInputContext(ev.xfocus.window, ev.type == FocusIn);
      // The X focus put on the top-level window itself (by a window manager, or come back
      // from a part of it) while a host there has our focus: the keys are the embedded
      // window's.
      if (ev.type == FocusIn && ev.xfocus.mode == NotifyNormal && ev.xfocus.detail != NotifyPointer)
        RefocusForeign(hwnd);
      // Focus moving between a window and its own parts, or to the pointer's window while
      // the focus is on the root, is not activation.
      if (ev.xfocus.detail == NotifyPointer || ev.xfocus.detail == NotifyInferior || ev.xfocus.mode == NotifyGrab ||
          ev.xfocus.mode == NotifyUngrab)
        break;
      if (ev.type == FocusOut) {
        // Focus passing to another of our windows is only that window's gain; the
        // application loses the focus only when it leaves all of them.
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(dpy_, &focus, &revert);
        if (focus != ev.xfocus.window && HwndOf(focus)) break;
      }
      input::FocusEvent(hwnd, ev.type == FocusIn);
      break;
    case ClientMessage:
      if (ev.xclient.message_type == a_.wmProtocols) {
        Atom what = Atom(ev.xclient.data.l[0]);
        if (what == a_.wmDeleteWindow) {
          input::CloseRequest(hwnd);
        } else if (what == a_.netWmPing) {
          XEvent pong = ev;
          pong.xclient.window = root_;
          XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &pong);
          Flush();
        }
      }
      break;
    default: break;
  }
}

}  // namespace klv::platform::x11

namespace klv::platform {

std::unique_ptr<Backend> CreateX11Backend(std::string& error) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    error = "DISPLAY is not set";
    return nullptr;
  }
  // Several window threads may call in at once.
  static const bool threads = XInitThreads() != 0;
  (void)threads;
  Display* dpy = XOpenDisplay(name);
  if (!dpy) {
    error = std::string("cannot open the X display ") + name;
    return nullptr;
  }
  auto backend = std::make_unique<x11::X11Backend>(dpy);
  if (!backend->Init(error)) return nullptr;
  return backend;
}

}  // namespace klv::platform
