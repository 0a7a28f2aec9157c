// The x11 backend against a real X server: a private Xvfb started by the test (skipped
// when Xvfb is not installed). Checks what other X programs see of our windows, the
// pixels we present, and the CLIPBOARD as another program asks for it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ScreenOverlay.h"
#include "platform/Surface.h"
#include "platform/backend/Backend.h"
#include "platform/backend/x11/X11Backend.h"
#include "platform/win32_gdi.h"
#include "platform/backend/x11/X11Keys.h"
#include "platform/backend/x11/x11_test_peer.h"
#include "platform/backend/x11/x11_test_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef CursorShape

namespace {

using klv::platform::Backend;
using klv::platform::MenuWindowKind;
using klv::platform::NativeWindowInfo;
using klv::platform::Surface;
using klv::platform::xtest::PeerOwner;
using klv::platform::xtest::WaitFor;
using klv::platform::xtest::XvfbServer;

class X11BackendTest : public testing::Test {
 protected:
  void SetUp() override {
    XvfbServer& x = XvfbServer::Get();
    if (!x.Running()) GTEST_SKIP() << x.Why();
    setenv("DISPLAY", x.Display().c_str(), 1);
    std::string error;
    backend_ = klv::platform::CreateX11Backend(error);
    ASSERT_TRUE(backend_) << error;
    peer_ = XOpenDisplay(x.Display().c_str());
    ASSERT_NE(peer_, nullptr);
  }
  void TearDown() override {
    backend_.reset();
    if (peer_) XCloseDisplay(peer_);
  }

  // The shown top-level window titled `title`, as another program sees it (0: none).
  Window Lookup(const std::string& title) {
    Window root = DefaultRootWindow(peer_), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(peer_, root, &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attrs{};
        if (Property(children[i], "_NET_WM_NAME") == title && XGetWindowAttributes(peer_, children[i], &attrs) &&
            attrs.map_state == IsViewable)
          found = children[i];
      }
      XFree(children);
    }
    return found;
  }
  // The same once it is there. Our connection has flushed its requests, but the server
  // may still answer the peer first (and a loaded machine runs us late): look again
  // until the wait limit.
  Window FindWindow(const std::string& title) {
    Window found = 0;
    WaitFor([&] { return (found = Lookup(title)) != 0; }, [&] { Pump(1); });
    return found;
  }
  // The window's W x H pixels as the peer reads them, once the pixel at (x, y) reads
  // `last` (the last present has arrived: the pixels went on our connection, the
  // question goes on the peer's); the caller destroys it. Null when it never did.
  XImage* ImageOnceShown(Window w, int width, int height, int x, int y, unsigned long last) {
    XImage* img = nullptr;
    WaitFor(
        [&] {
          if (img) XDestroyImage(img);
          img = XGetImage(peer_, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
          return img && XGetPixel(img, x, y) == last;
        },
        [&] { Pump(1); });
    return img;
  }
  // True once no shown window has that title.
  bool WindowGone(const std::string& title) {
    return WaitFor([&] { return Lookup(title) == 0; }, [&] { Pump(1); });
  }
  std::string Property(Window w, const char* name, Atom* typeOut = nullptr) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(peer_, w, XInternAtom(peer_, name, False), 0, 1 << 20, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
      out.assign(reinterpret_cast<char*>(data), count * size_t(format / 8));
      if (format == 32) out.assign(reinterpret_cast<char*>(data), count * sizeof(long));
      XFree(data);
    }
    if (typeOut) *typeOut = type;
    return out;
  }
  std::vector<Atom> Atoms(Window w, const char* name) {
    std::string raw = Property(w, name);
    std::vector<Atom> out(raw.size() / sizeof(long));
    for (size_t i = 0; i < out.size(); ++i) out[i] = Atom(reinterpret_cast<const long*>(raw.data())[i]);
    return out;
  }
  Atom A(const char* name) { return XInternAtom(peer_, name, False); }
  // Answers the first request for a selection that `requestor` owns with `text` (as
  // UTF8_STRING), as another program holding the clipboard would. Runs on its own thread
  // while ours waits for the answer.
  void AnswerOnce(Window requestor, const std::string& text) {
    XEvent ev;
    if (!WaitFor([&] { return XCheckTypedWindowEvent(peer_, requestor, SelectionRequest, &ev) != 0; },
                 [] { usleep(10000); }))
      return;
    XSelectionRequestEvent& rq = ev.xselectionrequest;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = rq.requestor;
    reply.xselection.selection = rq.selection;
    reply.xselection.target = rq.target;
    reply.xselection.time = rq.time;
    reply.xselection.property = rq.property;
    XChangeProperty(peer_, rq.requestor, rq.property, A("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    XSendEvent(peer_, rq.requestor, False, 0, &reply);
    XFlush(peer_);
  }
  void Pump(int times = 5) {
    for (int i = 0; i < times; ++i) backend_->WaitAndDispatch(20);
  }

  std::unique_ptr<Backend> backend_;
  Display* peer_ = nullptr;
};

HWND FakeHwnd(uintptr_t n) { return reinterpret_cast<HWND>(n); }

TEST_F(X11BackendTest, WindowsShowTheirKindToOtherPrograms) {
  struct Case {
    const char* title;
    bool popup, tool, owned;
    const char* type;
    bool overrideRedirect;
    bool tooltip = false;
    MenuWindowKind menu = MenuWindowKind::Default;
  } cases[] = {
      {"Main window", false, false, false, "_NET_WM_WINDOW_TYPE_NORMAL", false},
      {"Окно инструментов", false, true, false, "_NET_WM_WINDOW_TYPE_UTILITY", false},
      {"Dialog", false, false, true, "_NET_WM_WINDOW_TYPE_DIALOG", false},
      {"Menu", true, false, false, "_NET_WM_WINDOW_TYPE_POPUP_MENU", true},
      {"Hint", true, false, false, "_NET_WM_WINDOW_TYPE_TOOLTIP", true, true},
      {"Menu bar's menu", true, false, false, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", true, false,
       MenuWindowKind::DropDown},
      {"Context menu", true, false, false, "_NET_WM_WINDOW_TYPE_POPUP_MENU", true, false, MenuWindowKind::Popup},
      {"Hint said a menu", true, false, false, "_NET_WM_WINDOW_TYPE_TOOLTIP", true, true, MenuWindowKind::DropDown},
  };
  std::string error;
  NativeWindowInfo owner;
  owner.hwnd = FakeHwnd(0x100);
  owner.rect = RECT{10, 10, 110, 60};
  owner.title = "Owner";
  ASSERT_TRUE(backend_->CreateNativeWindow(owner, error)) << error;
  uintptr_t next = 0x200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    NativeWindowInfo info;
    info.hwnd = FakeHwnd(next++);
    info.rect = RECT{50, 40, 250, 140};
    info.popup = c.popup;
    info.tooltip = c.tooltip;
    info.menuKind = c.menu;
    info.toolWindow = c.tool;
    info.owner = c.owned ? owner.hwnd : nullptr;
    info.title = c.title;
    ASSERT_TRUE(backend_->CreateNativeWindow(info, error)) << error;
    backend_->ShowNativeWindow(info.hwnd, true, false);
    Pump();
    Window w = FindWindow(c.title);
    ASSERT_NE(w, 0u);
    XWindowAttributes attrs{};
    ASSERT_TRUE(XGetWindowAttributes(peer_, w, &attrs));
    EXPECT_EQ(attrs.override_redirect != 0, c.overrideRedirect);
    EXPECT_EQ(attrs.map_state, IsViewable);
    EXPECT_EQ(attrs.x, 50);
    EXPECT_EQ(attrs.width, 200);
    EXPECT_EQ(attrs.height, 100);
    std::vector<Atom> type = Atoms(w, "_NET_WM_WINDOW_TYPE");
    ASSERT_EQ(type.size(), 1u);
    EXPECT_EQ(type[0], A(c.type));
    std::vector<Atom> state = Atoms(w, "_NET_WM_STATE");
    bool skipsTaskbar = false;
    for (Atom s : state) skipsTaskbar |= s == A("_NET_WM_STATE_SKIP_TASKBAR");
    EXPECT_EQ(skipsTaskbar, c.tool);
    Window transientFor = 0;
    EXPECT_EQ(XGetTransientForHint(peer_, w, &transientFor) != 0, c.owned);
    // No decoration from the window manager: the frame is painted by us.
    std::string motif = Property(w, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3 * sizeof(long));
    EXPECT_EQ(reinterpret_cast<const long*>(motif.data())[2], 0);
    // The window manager may close it politely.
    Atom* protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(peer_, w, &protocols, &count));
    bool deleteWindow = false;
    for (int i = 0; i < count; ++i) deleteWindow |= protocols[i] == A("WM_DELETE_WINDOW");
    XFree(protocols);
    EXPECT_TRUE(deleteWindow);
  }
  // Titles: UTF-8 in _NET_WM_NAME, Latin-1 (with '?' for the rest) in WM_NAME.
  Window tool = FindWindow("Окно инструментов");
  Atom type = 0;
  EXPECT_EQ(Property(tool, "_NET_WM_NAME", &type), "Окно инструментов");
  EXPECT_EQ(type, A("UTF8_STRING"));
  EXPECT_EQ(Property(tool, "WM_NAME", &type), "???? ????????????");
  EXPECT_EQ(type, XA_STRING);
  backend_->SetNativeTitle(FakeHwnd(0x200), "Kelvora — документ");
  EXPECT_EQ(Property(FindWindow("Kelvora — документ"), "_NET_WM_NAME"), "Kelvora — документ");
}

// A menu's window may learn its kind after it was made (and even while shown): the type
// other programs read follows; a hint stays a hint and a managed window is no menu.
TEST_F(X11BackendTest, AMenusKindSaidLaterChangesItsWindowType) {
  struct Case {
    const char* title;
    bool popup, tooltip;
    bool shownFirst;
    MenuWindowKind said;
    const char* type;
  } cases[] = {
      {"later drop-down", true, false, false, MenuWindowKind::DropDown, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"},
      {"shown, then drop-down", true, false, true, MenuWindowKind::DropDown, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"},
      {"back to popup", true, false, true, MenuWindowKind::Popup, "_NET_WM_WINDOW_TYPE_POPUP_MENU"},
      {"later hint", true, true, false, MenuWindowKind::DropDown, "_NET_WM_WINDOW_TYPE_TOOLTIP"},
      {"later main window", false, false, false, MenuWindowKind::DropDown, "_NET_WM_WINDOW_TYPE_NORMAL"},
  };
  uintptr_t next = 0x600;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::string error;
    NativeWindowInfo info;
    info.hwnd = FakeHwnd(next++);
    info.rect = RECT{60, 60, 160, 120};
    info.popup = c.popup;
    info.tooltip = c.tooltip;
    info.menuKind = c.said == MenuWindowKind::Popup ? MenuWindowKind::DropDown : MenuWindowKind::Default;
    info.title = c.title;
    ASSERT_TRUE(backend_->CreateNativeWindow(info, error)) << error;
    if (c.shownFirst) backend_->ShowNativeWindow(info.hwnd, true, false);
    backend_->SetNativeMenuKind(info.hwnd, c.said);
    if (!c.shownFirst) backend_->ShowNativeWindow(info.hwnd, true, false);
    Pump();
    Window w = FindWindow(c.title);
    ASSERT_NE(w, 0u);
    std::vector<Atom> type = Atoms(w, "_NET_WM_WINDOW_TYPE");
    ASSERT_EQ(type.size(), 1u);
    EXPECT_EQ(type[0], A(c.type));
    backend_->DestroyNativeWindow(info.hwnd);
  }
}

// Under a compositing manager a layered window is made on a 32-bit visual with alpha, with
// a colormap of its own: pixels that carry their alpha (a shadow) reach the server with it,
// premultiplied as given, and painted ones go opaque. Without a manager it stays on the
// default visual (the alpha would show nowhere).
TEST_F(X11BackendTest, LayeredWindowsUnderACompositorKeepTheirAlpha) {
  struct Case {
    const char* title;
    bool compositor, layered, perPixel, shared;
    int depth;
    uint32_t shown;  // the pixel as the server holds it
  } cases[] = {
      {"shadow, shared", true, true, true, true, 32, 0x40400000u},
      {"shadow, plain", true, true, true, false, 32, 0x40400000u},
      {"painted layered", true, true, false, true, 32, 0xFF336699u},
      {"not layered", true, false, true, true, 24, 0x400000u},
      {"no compositor", false, true, true, true, 24, 0x400000u},
  };
  Window manager = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 0, 0, 1, 1, 0, 0, 0);
  uintptr_t next = 0x700;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    XSetSelectionOwner(peer_, A("_NET_WM_CM_S0"), c.compositor ? manager : 0, CurrentTime);
    XSync(peer_, False);
    if (!c.shared) setenv("KLV_X11_NO_SHM", "1", 1);
    std::string error;
    backend_ = klv::platform::CreateX11Backend(error);
    unsetenv("KLV_X11_NO_SHM");
    ASSERT_TRUE(backend_) << error;
    ASSERT_EQ(backend_->CompositingActive(), c.compositor);
    NativeWindowInfo info;
    info.hwnd = FakeHwnd(next++);
    info.rect = RECT{30, 30, 34, 32};
    info.popup = true;
    info.layered = c.layered;
    info.title = c.title;
    ASSERT_TRUE(backend_->CreateNativeWindow(info, error)) << error;
    backend_->SetNativePerPixelAlpha(info.hwnd, c.perPixel);
    backend_->ShowNativeWindow(info.hwnd, true, false);
    Window w = FindWindow(c.title);
    ASSERT_NE(w, 0u);
    XWindowAttributes attrs{};
    ASSERT_TRUE(XGetWindowAttributes(peer_, w, &attrs));
    EXPECT_EQ(attrs.depth, c.depth);
    EXPECT_EQ(attrs.colormap != DefaultColormap(peer_, 0), c.depth == 32);
    Surface s(4, 2);
    s.Fill(c.perPixel ? 0x40400000u : 0x00336699u);
    backend_->Present(info.hwnd, s, RECT{0, 0, 4, 2});
    unsigned long got = 0;
    WaitFor(
        [&] {
          XImage* img = XGetImage(peer_, w, 0, 0, 4, 2, AllPlanes, ZPixmap);
          if (!img) return false;
          got = XGetPixel(img, 3, 1);
          XDestroyImage(img);
          return got == c.shown;
        },
        [&] { Pump(1); });
    EXPECT_EQ(got, c.shown);
    backend_->DestroyNativeWindow(info.hwnd);
  }
  XDestroyWindow(peer_, manager);
  XSync(peer_, False);
}

TEST_F(X11BackendTest, MonitorsComeFromRandRWithTheirPartOfTheWorkArea) {
  const auto Monitors = backend_->Monitors();
  ASSERT_FALSE(Monitors.empty()) << "the server's one screen is a monitor";
  const SIZE S = backend_->ScreenSize();
  EXPECT_EQ(Monitors[0].rect.left, 0);
  EXPECT_EQ(Monitors[0].rect.right, S.cx);
  EXPECT_EQ(Monitors[0].rect.bottom, S.cy);
  const RECT& W = Monitors[0].work;
  EXPECT_TRUE(W.left >= 0 && W.top >= 0 && W.right <= S.cx && W.bottom <= S.cy && W.right > W.left);
}

TEST_F(X11BackendTest, CompositingFollowsTheManagerSelectionAndOpacityIsAWindowProperty) {
  EXPECT_FALSE(backend_->CompositingActive());
  // Another program becomes the compositing manager of screen 0.
  Window manager = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(peer_, A("_NET_WM_CM_S0"), manager, CurrentTime);
  XSync(peer_, False);
  EXPECT_TRUE(backend_->CompositingActive());
  std::string error;
  NativeWindowInfo info;
  info.hwnd = FakeHwnd(0x900);
  info.rect = RECT{20, 20, 120, 80};
  info.title = "Translucent";
  ASSERT_TRUE(backend_->CreateNativeWindow(info, error)) << error;
  backend_->ShowNativeWindow(info.hwnd, true, false);
  Window w = FindWindow("Translucent");
  ASSERT_NE(w, 0u);
  backend_->SetNativeOpacity(info.hwnd, 128);
  auto Opacity = [&]() -> long {
    const std::string v = Property(w, "_NET_WM_WINDOW_OPACITY");
    return v.size() >= sizeof(long) ? *reinterpret_cast<const long*>(v.data()) : -1;
  };
  // 32-bit values come back in longs, the high bit spread: compare the low 32 bits.
  EXPECT_TRUE(WaitFor([&] { return uint32_t(Opacity()) == 0x80808080u; }, [&] { Pump(1); }));
  backend_->SetNativeOpacity(info.hwnd, 255);
  EXPECT_TRUE(WaitFor([&] { return Opacity() == -1; }, [&] { Pump(1); })) << "opaque: no property";
  backend_->DestroyNativeWindow(info.hwnd);
  XDestroyWindow(peer_, manager);
  XSync(peer_, False);
  EXPECT_FALSE(backend_->CompositingActive());
}

TEST_F(X11BackendTest, PresentedPixelsReachTheScreen) {
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared memory" : "plain");
    if (!shared) {
      // A second backend that sends the pixels in requests.
      setenv("KLV_X11_NO_SHM", "1", 1);
      std::string error;
      backend_ = klv::platform::CreateX11Backend(error);
      unsetenv("KLV_X11_NO_SHM");
      ASSERT_TRUE(backend_) << error;
    }
    std::string error;
    NativeWindowInfo info;
    info.hwnd = FakeHwnd(0x300);
    info.rect = RECT{20, 30, 120, 80};
    info.popup = true;
    info.title = shared ? "pixels shared" : "pixels plain";
    ASSERT_TRUE(backend_->CreateNativeWindow(info, error)) << error;
    backend_->ShowNativeWindow(info.hwnd, true, false);
    Pump();
    Surface s(100, 50);
    s.Fill(0x00336699);
    for (int y = 10; y < 20; ++y)
      for (int x = 5; x < 15; ++x) s.At(x, y) = 0x00FF8000;
    backend_->Present(info.hwnd, s, RECT{0, 0, 100, 50});
    // Only the dirty rectangle is shown: draw elsewhere, present a part.
    s.At(50, 25) = 0x00FFFFFF;
    s.At(90, 45) = 0x00FFFFFF;
    backend_->Present(info.hwnd, s, RECT{40, 20, 60, 30});
    // Rectangles outside the surface are cut, not trusted.
    backend_->Present(info.hwnd, s, RECT{-50, -50, 500, 500});
    s.At(1, 1) = 0x00123456;
    backend_->Present(info.hwnd, s, RECT{90, 40, 80, 30});  // empty: nothing happens
    Window w = FindWindow(info.title);
    ASSERT_NE(w, 0u);
    XImage* img = ImageOnceShown(w, 100, 50, 90, 45, 0xFFFFFFu);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(XGetPixel(img, 0, 0), 0x336699u);
    EXPECT_EQ(XGetPixel(img, 5, 10), 0xFF8000u);
    EXPECT_EQ(XGetPixel(img, 14, 19), 0xFF8000u);
    EXPECT_EQ(XGetPixel(img, 15, 19), 0x336699u);
    EXPECT_EQ(XGetPixel(img, 50, 25), 0xFFFFFFu);
    EXPECT_EQ(XGetPixel(img, 90, 45), 0xFFFFFFu);  // shown by the whole-window present
    EXPECT_EQ(XGetPixel(img, 1, 1), 0x336699u);    // never presented
    XDestroyImage(img);
    backend_->DestroyNativeWindow(info.hwnd);
    Pump();
    EXPECT_TRUE(WindowGone(info.title));
  }
}

// A window taller than the shared strip is sent band after band: rows on both sides of
// each band's border, and a dirty rectangle that starts inside a band, arrive whole.
TEST_F(X11BackendTest, AWindowTallerThanTheSharedStripArrivesBandByBand) {
  constexpr int H = 2 * klv::platform::x11::kShmStripRows + 44;
  std::string error;
  NativeWindowInfo info;
  info.hwnd = FakeHwnd(0x310);
  info.rect = RECT{10, 10, 70, 10 + H};
  info.popup = true;
  info.title = "pixels in bands";
  ASSERT_TRUE(backend_->CreateNativeWindow(info, error)) << error;
  backend_->ShowNativeWindow(info.hwnd, true, false);
  Pump();
  Surface s(60, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < 60; ++x) s.At(x, y) = 0x00010000u * uint32_t(y % 251) + uint32_t(x);
  backend_->Present(info.hwnd, s, RECT{0, 0, 60, H});
  s.At(7, H - 1) = 0x00FFFFFF;
  backend_->Present(info.hwnd, s, RECT{3, 100, 20, H});
  Window w = FindWindow(info.title);
  ASSERT_NE(w, 0u);
  XImage* img = ImageOnceShown(w, 60, H, 7, H - 1, 0xFFFFFFu);
  ASSERT_NE(img, nullptr);
  const int R = klv::platform::x11::kShmStripRows;
  for (int y : {0, R - 1, R, 2 * R - 1, 2 * R, H - 2})
    for (int x : {0, 5, 59}) EXPECT_EQ(XGetPixel(img, x, y), s.At(x, y)) << x << "," << y;
  XDestroyImage(img);
  backend_->DestroyNativeWindow(info.hwnd);
  Pump();
}

// Window regions reach the server as the window's bounding shape (popup shadows leave
// the corners beside them to what lies below), and clearing the region restores the
// rectangle.
TEST_F(X11BackendTest, WindowShapeIsTheRegionOtherProgramsSee) {
  void* lib = dlopen("libXext.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!lib) GTEST_SKIP() << "no libXext";
  using GetRects = XRectangle* (*)(Display*, Window, int, int*, int*);
  auto getRects = reinterpret_cast<GetRects>(dlsym(lib, "XShapeGetRectangles"));
  ASSERT_NE(getRects, nullptr);
  std::string error;
  NativeWindowInfo info;
  info.hwnd = FakeHwnd(0x310);
  info.rect = RECT{40, 40, 140, 90};
  info.popup = true;
  info.title = "shaped popup";
  ASSERT_TRUE(backend_->CreateNativeWindow(info, error)) << error;
  backend_->ShowNativeWindow(info.hwnd, true, false);
  Window w = FindWindow(info.title);
  ASSERT_NE(w, 0u);
  // The body less 2 pixels at right and bottom, and the same moved by 2: a shadow.
  const std::vector<RECT> shape{RECT{0, 0, 98, 2}, RECT{0, 2, 100, 48}, RECT{2, 48, 100, 50}};
  backend_->SetNativeShape(info.hwnd, &shape);
  auto boxes = [&] {
    int count = 0, ordering = 0;
    std::vector<RECT> out;
    if (XRectangle* r = getRects(peer_, w, 0 /* ShapeBounding */, &count, &ordering)) {
      for (int i = 0; i < count; ++i) out.push_back(RECT{r[i].x, r[i].y, r[i].x + r[i].width, r[i].y + r[i].height});
      XFree(r);
    }
    return out;
  };
  auto same = [](const std::vector<RECT>& a, const std::vector<RECT>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const RECT& x, const RECT& y) {
             return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
           });
  };
  EXPECT_TRUE(WaitFor([&] { return same(boxes(), shape); }, [&] { Pump(1); })) << "the shape never arrived";
  backend_->SetNativeShape(info.hwnd, nullptr);
  EXPECT_TRUE(WaitFor(
      [&] {
        return same(boxes(), {RECT{0, 0, 100, 50}});
      },
      [&] { Pump(1); }))
      << "clearing the region gives the rectangle back";
  backend_->DestroyNativeWindow(info.hwnd);
  Pump();
  dlclose(lib);
}

TEST_F(X11BackendTest, ScreenOverlayIsShapedPaintedWithItsPatternAndTakesNoInput) {
  std::string error;
  NativeWindowInfo info;
  info.hwnd = FakeHwnd(0x400);
  info.rect = RECT{0, 0, 200, 150};
  info.popup = true;
  info.title = "under the overlay";
  ASSERT_TRUE(backend_->CreateNativeWindow(info, error)) << error;
  backend_->ShowNativeWindow(info.hwnd, true, false);
  Pump();
  Surface s(200, 150);
  s.Fill(0x00336699);
  backend_->Present(info.hwnd, s, RECT{0, 0, 200, 150});
  Window w = FindWindow(info.title);
  ASSERT_NE(w, 0u);
  Window root = DefaultRootWindow(peer_);
  auto rootPixel = [&](int x, int y) {
    XImage* img = XGetImage(peer_, root, x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long p = img ? XGetPixel(img, 0, 0) : 0x1234567;
    if (img) XDestroyImage(img);
    return p;
  };
  ASSERT_TRUE(WaitFor([&] { return rootPixel(10, 10) == 0x336699u; }, [&] { Pump(1); }));

  // A frame 4 wide around (20, 20)-(120, 100), a checker of set and clear pixels.
  klv::platform::ScreenOverlay o;
  o.region = klv::platform::Region(RECT{20, 20, 120, 100}).Subtract(klv::platform::Region(RECT{24, 24, 116, 96}));
  o.pattern = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  o.serial = 1;
  backend_->ShowScreenOverlay(o);
  // (21, 20): bit 1 of row 0 (0x55 has it set) is black; (20, 20) is clear and white.
  ASSERT_TRUE(WaitFor([&] { return rootPixel(21, 20) == 0u; }, [&] { Pump(1); }));
  EXPECT_EQ(rootPixel(20, 20), 0xFFFFFFu);
  EXPECT_EQ(rootPixel(20, 21), 0u);
  EXPECT_EQ(rootPixel(60, 60), 0x336699u) << "the inside of the frame is not covered";
  EXPECT_EQ(rootPixel(10, 10), 0x336699u);

  // Never the root window: an override-redirect window of its own, and the pointer over
  // a bar is still over our window below.
  XWarpPointer(peer_, 0, root, 0, 0, 0, 0, 22, 60);
  XSync(peer_, False);
  Window rootRet = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  ASSERT_TRUE(XQueryPointer(peer_, root, &rootRet, &child, &rx, &ry, &wx, &wy, &mask));
  EXPECT_EQ(child, w) << "input passes through the overlay";
  auto overlays = [&] {
    Window r = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    int n = 0;
    if (!XQueryTree(peer_, root, &r, &parent, &children, &count)) return -1;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a{};
      if (children[i] != w && XGetWindowAttributes(peer_, children[i], &a) && a.map_state == IsViewable &&
          a.override_redirect && a.x == 20 && a.y == 20 && a.width == 100 && a.height == 80)
        ++n;
    }
    if (children) XFree(children);
    return n;
  };
  EXPECT_EQ(overlays(), 1);

  // An empty overlay takes it away (the window below is then exposed and presented again
  // by the window layer).
  o.region = klv::platform::Region();
  backend_->ShowScreenOverlay(o);
  EXPECT_TRUE(WaitFor([&] { return overlays() == 0; }, [&] { Pump(1); }));
  backend_->DestroyNativeWindow(info.hwnd);
  Pump();
}

TEST_F(X11BackendTest, ClipboardAsOtherProgramsAskForIt) {
  const std::string text = "Привет, world: café";
  ASSERT_TRUE(backend_->SetClipboardText(text));
  std::string back;
  ASSERT_TRUE(backend_->GetClipboardText(back));
  EXPECT_EQ(back, text);

  // Another program asks for each target in turn while our pump runs.
  Window requestor = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 0, 0, 1, 1, 0, 0, 0);
  Atom clipboard = A("CLIPBOARD"), property = A("PEER_DATA");
  auto ask = [&](Atom target, Atom* typeOut) -> std::string {
    XConvertSelection(peer_, clipboard, target, property, requestor, CurrentTime);
    XFlush(peer_);
    XEvent ev;
    if (!WaitFor([&] { return XCheckTypedWindowEvent(peer_, requestor, SelectionNotify, &ev) != 0; },
                 [&] { backend_->WaitAndDispatch(10); }))
      return "<no answer>";
    if (ev.xselection.property == 0) return "<refused>";
    return Property(requestor, "PEER_DATA", typeOut);
  };
  Atom type = 0;
  EXPECT_EQ(ask(A("UTF8_STRING"), &type), text);
  EXPECT_EQ(type, A("UTF8_STRING"));
  EXPECT_EQ(ask(A("TEXT"), &type), text);
  EXPECT_EQ(ask(XA_STRING, &type), "??????, world: caf\xE9");
  EXPECT_EQ(type, XA_STRING);
  EXPECT_EQ(ask(A("image/png"), &type), "<refused>");
  std::string targets = ask(A("TARGETS"), &type);
  EXPECT_EQ(type, XA_ATOM);
  std::vector<Atom> list(targets.size() / sizeof(long));
  for (size_t i = 0; i < list.size(); ++i) list[i] = Atom(reinterpret_cast<const long*>(targets.data())[i]);
  for (const char* t : {"UTF8_STRING", "STRING", "TEXT", "TARGETS"})
    EXPECT_NE(std::find(list.begin(), list.end(), A(t)), list.end()) << t;

  // Other forms beside the text: each under its own target, listed among the targets;
  // without text, only those forms are offered.
  const std::string page = "<html><body>&lt;</body></html>", rtf = "{\\rtf1 x}";
  ASSERT_TRUE(backend_->SetClipboardContent(&text, {{"text/html", page}, {"text/rtf", rtf}}));
  EXPECT_EQ(ask(A("text/html"), &type), page);
  EXPECT_EQ(type, A("text/html"));
  EXPECT_EQ(ask(A("text/rtf"), &type), rtf);
  EXPECT_EQ(ask(A("UTF8_STRING"), &type), text);
  ASSERT_TRUE(backend_->SetClipboardContent(nullptr, {{"text/html", page}}));
  EXPECT_EQ(ask(A("text/html"), &type), page);
  EXPECT_EQ(ask(A("UTF8_STRING"), &type), "<refused>");
  EXPECT_EQ(ask(A("text/rtf"), &type), "<refused>");
  EXPECT_FALSE(backend_->GetClipboardText(back));
  targets = ask(A("TARGETS"), &type);
  list.assign(targets.size() / sizeof(long), 0);
  for (size_t i = 0; i < list.size(); ++i) list[i] = Atom(reinterpret_cast<const long*>(targets.data())[i]);
  EXPECT_NE(std::find(list.begin(), list.end(), A("text/html")), list.end());
  EXPECT_EQ(std::find(list.begin(), list.end(), A("UTF8_STRING")), list.end());
  ASSERT_TRUE(backend_->SetClipboardText(text));
  EXPECT_EQ(ask(A("text/html"), &type), "<refused>") << "a plain copy drops the other forms";

  // The other program takes the clipboard: our text is gone, theirs arrives.
  XSetSelectionOwner(peer_, clipboard, requestor, CurrentTime);
  XFlush(peer_);
  Pump();
  const std::string theirs = "from another program";
  // Answer our request on the peer connection while GetClipboardText waits.
  std::thread server([&] { AnswerOnce(requestor, theirs); });
  std::string got;
  EXPECT_TRUE(backend_->GetClipboardText(got));
  server.join();
  EXPECT_EQ(got, theirs);
  XDestroyWindow(peer_, requestor);
  XFlush(peer_);
}

// Before we end, a clipboard manager is asked to keep what we hold (SAVE_TARGETS): it is
// told which targets to keep, asks us for them while we wait, and answers.
TEST_F(X11BackendTest, AClipboardManagerTakesOurTextWhenAskedToSaveTargets) {
  using klv::platform::ClipboardHandOver;
  const std::string text = "Сохранить: " + std::string(200, 'x');
  ASSERT_TRUE(backend_->SetClipboardText(text));
  EXPECT_EQ(backend_->HandClipboardToManager(), ClipboardHandOver::NoManager);

  Window manager = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 0, 0, 1, 1, 0, 0, 0);
  const Atom managerSel = A("CLIPBOARD_MANAGER"), saveTargets = A("SAVE_TARGETS"), utf8 = A("UTF8_STRING"),
             copy = A("MANAGER_COPY");
  XSetSelectionOwner(peer_, managerSel, manager, CurrentTime);
  XFlush(peer_);
  ASSERT_EQ(XGetSelectionOwner(peer_, managerSel), manager);
  std::string saved;
  bool toldUtf8 = false;
  std::thread peer([&] {
    XEvent ev;
    auto next = [&](int type) {
      return WaitFor([&] { return XCheckTypedWindowEvent(peer_, manager, type, &ev) != 0; },
                     [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
    };
    if (!next(SelectionRequest)) return;
    const XSelectionRequestEvent req = ev.xselectionrequest;
    if (req.selection != managerSel || req.target != saveTargets) return;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(peer_, req.requestor, req.property, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      const Atom* targets = reinterpret_cast<const Atom*>(data);
      toldUtf8 = std::find(targets, targets + count, utf8) != targets + count;
      XFree(data);
    }
    XConvertSelection(peer_, A("CLIPBOARD"), utf8, copy, manager, CurrentTime);
    XFlush(peer_);
    if (next(SelectionNotify) && ev.xselection.property == copy) saved = Property(manager, "MANAGER_COPY");
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = req.requestor;
    reply.xselection.selection = req.selection;
    reply.xselection.target = req.target;
    reply.xselection.property = req.property;
    reply.xselection.time = req.time;
    XSendEvent(peer_, req.requestor, False, 0, &reply);
    XFlush(peer_);
  });
  const ClipboardHandOver result = backend_->HandClipboardToManager();
  peer.join();
  EXPECT_EQ(result, ClipboardHandOver::Saved);
  EXPECT_TRUE(toldUtf8);
  EXPECT_EQ(saved, text);
}

TEST_F(X11BackendTest, ClipboardLineBreaksAreLfForOtherPrograms) {
  // Ours go out with LF; theirs (LF, CR LF or a lone CR) come in as CR LF.
  ASSERT_TRUE(backend_->SetClipboardText("one\r\ntwo\rthree\nfour\r\n"));
  Window requestor = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 0, 0, 1, 1, 0, 0, 0);
  Atom clipboard = A("CLIPBOARD"), property = A("PEER_DATA");
  XConvertSelection(peer_, clipboard, A("UTF8_STRING"), property, requestor, CurrentTime);
  XFlush(peer_);
  std::string seen = "<no answer>";
  XEvent ev;
  if (WaitFor([&] { return XCheckTypedWindowEvent(peer_, requestor, SelectionNotify, &ev) != 0; },
              [&] { backend_->WaitAndDispatch(10); }))
    seen = Property(requestor, "PEER_DATA");
  EXPECT_EQ(seen, "one\ntwo\nthree\nfour\n");
  std::string back;
  ASSERT_TRUE(backend_->GetClipboardText(back));
  EXPECT_EQ(back, "one\r\ntwo\r\nthree\r\nfour\r\n");

  // Another program's text.
  const std::string theirs = "a\nb\r\nc\rd";
  XSetSelectionOwner(peer_, clipboard, requestor, CurrentTime);
  XFlush(peer_);
  Pump();
  std::thread server([&] { AnswerOnce(requestor, theirs); });
  std::string got;
  EXPECT_TRUE(backend_->GetClipboardText(got));
  server.join();
  EXPECT_EQ(got, "a\r\nb\r\nc\r\nd");
  XDestroyWindow(peer_, requestor);
  XFlush(peer_);
}

TEST_F(X11BackendTest, LargeTextsCrossTheClipboardInPieces) {
  // Another program of ours on its own connection asks for a text far larger than one
  // X request may carry.
  std::string error;
  std::unique_ptr<Backend> other = klv::platform::CreateX11Backend(error);
  ASSERT_TRUE(other) << error;
  std::string big;
  for (int i = 0; big.size() < 3 * 1024 * 1024; ++i) big += "Строка " + std::to_string(i) + ": the quick brown fox\r\n";
  ASSERT_TRUE(backend_->SetClipboardText(big));
  std::atomic<bool> done{false};
  std::thread owner([&] {
    while (!done.load()) backend_->WaitAndDispatch(10);
  });
  std::string got;
  bool ok = other->GetClipboardText(got);
  done.store(true);
  backend_->Wake();
  owner.join();
  ASSERT_TRUE(ok);
  EXPECT_EQ(got.size(), big.size());
  EXPECT_TRUE(got == big);
}

TEST_F(X11BackendTest, ReadsFromOtherProgramsAreBoundedInSizeAndTime) {
  using klv::platform::ClipboardRead;
  // Narrow limits, so that the cases show them quickly.
  klv::platform::x11::SetForeignReadLimits(*backend_, size_t(1) << 20, 500, 10000);
  std::string lines;
  for (int i = 0; lines.size() < 700 * 1024; ++i) lines += "line " + std::to_string(i) + "\n";
  std::string tooBig(1300 * 1024, 'y');
  struct Case {
    const char* name;
    PeerOwner::Kind kind;
    std::string bytes;
    ClipboardRead result;
    std::string text;
  } cases[] = {
      {"UTF-8 at once", PeerOwner::kAtOnce, "Привет, café", ClipboardRead::Ok, "Привет, café"},
      {"not UTF-8: read as Windows-1251", PeerOwner::kAtOnce, "\xCF\xF0\xE8\xE2\xE5\xF2 \xB9", ClipboardRead::Ok,
       "Привет №"},
      {"in pieces", PeerOwner::kInPieces, lines, ClipboardRead::Ok, klv::platform::x11::FromXLineBreaks(lines)},
      {"one property over the limit", PeerOwner::kAtOnce, tooBig, ClipboardRead::TooLarge, ""},
      {"pieces without end", PeerOwner::kEndless, "", ClipboardRead::TooLarge, ""},
      {"pieces that stop coming", PeerOwner::kStops, "", ClipboardRead::Stalled, ""},
      {"never answers", PeerOwner::kNever, "", ClipboardRead::NoAnswer, ""},
  };
  for (const Case& c : cases) {
    PeerOwner owner(XvfbServer::Get().Display(), c.kind, c.bytes);
    std::string got;
    EXPECT_EQ(backend_->ReadClipboardText(got), c.result) << c.name;
    EXPECT_TRUE(got == c.text) << c.name << ": " << got.size() << " bytes";
    // One request each: UTF-8 is asked for once, and nothing else after a failure.
    EXPECT_EQ(owner.Requests(), 1) << c.name;
  }
}

TEST_F(X11BackendTest, ALateAnswerIsNotTakenForTheNextRequest) {
  using klv::platform::ClipboardRead;
  klv::platform::x11::SetForeignReadLimits(*backend_, size_t(1) << 20, 300, 10000);
  PeerOwner owner(XvfbServer::Get().Display(), PeerOwner::kLate);
  std::string got;
  EXPECT_EQ(backend_->ReadClipboardText(got), ClipboardRead::NoAnswer);
  // The owner answers the abandoned request first, then this one.
  EXPECT_EQ(backend_->ReadClipboardText(got), ClipboardRead::Ok);
  EXPECT_EQ(got, "fresh");
}

}  // namespace

namespace {

// The server's own time, as another program sees it stamped on a property change: the
// backend's answer lies between two such stamps taken around it.
TEST_F(X11BackendTest, ServerTimeIsTheDisplaysClock) {
  auto Stamp = [&] {
    Window w = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(peer_, w, PropertyChangeMask);
    XChangeProperty(peer_, w, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent ev;
    XWindowEvent(peer_, w, PropertyChangeMask, &ev);
    XDestroyWindow(peer_, w);
    XFlush(peer_);
    return uint32_t(ev.xproperty.time);
  };
  const uint32_t Before = Stamp();
  const uint32_t Now = backend_->ServerTime();
  const uint32_t After = Stamp();
  EXPECT_NE(Now, 0u);
  EXPECT_LE(Before, Now);
  EXPECT_LE(Now, After);
}

}  // namespace

// A block of the screen is read at once; what lies off the screen reads as no colour.
TEST_F(X11BackendTest, ScreenBlocksAreReadWithTheirOffScreenPartsInvalid) {
  Window other = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 40, 50, 60, 40, 0, 0, 0xAB12CD);
  XSetWindowAttributes attrs{};
  attrs.override_redirect = True;
  XChangeWindowAttributes(peer_, other, CWOverrideRedirect, &attrs);
  XMapRaised(peer_, other);
  XSync(peer_, False);
  std::vector<COLORREF> block;
  const RECT r{-2, 60, 45, 62};  // 47 x 2: two columns off the screen, the window from x 40
  EXPECT_TRUE(WaitFor([&] { return backend_->ReadScreenRect(r, block) && block[44] == RGB(0xAB, 0x12, 0xCD); },
                      [&] { Pump(1); }));
  ASSERT_EQ(block.size(), 47u * 2u);
  EXPECT_EQ(block[0], CLR_INVALID);
  EXPECT_EQ(block[1], CLR_INVALID);
  EXPECT_EQ(block[47 + 46], RGB(0xAB, 0x12, 0xCD)) << "second row, x 44";
  EXPECT_EQ(block[47 + 42], RGB(0xAB, 0x12, 0xCD)) << "second row, x 40: the window's left edge";
  EXPECT_FALSE(backend_->ReadScreenRect(RECT{-20, -20, -10, -10}, block)) << "wholly off the screen";
  XDestroyWindow(peer_, other);
  XSync(peer_, False);
}

// A colour is picked from whatever another program shows on the screen, and while our
// window holds the pointer grab no other program can take the pointer.
TEST_F(X11BackendTest, ScreenPixelsOfOtherProgramsAreReadAndThePointerGrabHolds) {
  Window other = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 40, 50, 60, 40, 0, 0, 0xAB12CD);
  XSetWindowAttributes attrs{};
  attrs.override_redirect = True;
  XChangeWindowAttributes(peer_, other, CWOverrideRedirect, &attrs);
  XMapRaised(peer_, other);
  XSync(peer_, False);
  COLORREF color = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        return backend_->ReadScreenPixel(POINT{70, 70}, color) && color == RGB(0xAB, 0x12, 0xCD);
      },
      [&] { Pump(1); }))
      << std::hex << color;
  EXPECT_FALSE(backend_->ReadScreenPixel(POINT{-1, 10}, color));
  EXPECT_FALSE(backend_->ReadScreenPixel(POINT{100000, 10}, color));

  std::string error;
  NativeWindowInfo info;
  info.hwnd = FakeHwnd(0x500);
  info.rect = RECT{200, 200, 260, 240};
  info.popup = true;
  info.title = "picker";
  ASSERT_TRUE(backend_->CreateNativeWindow(info, error)) << error;
  backend_->ShowNativeWindow(info.hwnd, true, false);
  ASSERT_NE(FindWindow(info.title), 0u);
  backend_->GrabPointer(info.hwnd);
  backend_->SetCursorShape(info.hwnd, klv::platform::CursorShape::Cross, nullptr);
  Pump();
  EXPECT_EQ(XGrabPointer(peer_, other, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime),
            AlreadyGrabbed);
  backend_->GrabPointer(nullptr);
  Pump();
  EXPECT_EQ(XGrabPointer(peer_, other, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime),
            GrabSuccess);
  XUngrabPointer(peer_, CurrentTime);
  XDestroyWindow(peer_, other);
  XSync(peer_, False);
  backend_->DestroyNativeWindow(info.hwnd);
  Pump();
}

// A drop target of another program over one of our windows is what a drag at that point is
// over; where our window shows, or nothing, there is none; once it is gone, ours shows again.
TEST_F(X11BackendTest, AnotherProgramsDropTargetOverOursIsFoundWhereItShows) {
  std::string error;
  NativeWindowInfo info;
  info.hwnd = FakeHwnd(0x600);
  info.rect = RECT{20, 20, 420, 320};
  info.title = "main under it";
  ASSERT_TRUE(backend_->CreateNativeWindow(info, error)) << error;
  backend_->ShowNativeWindow(info.hwnd, true, false);
  Pump();
  ASSERT_NE(FindWindow(info.title), 0u);

  Window other = XCreateSimpleWindow(peer_, DefaultRootWindow(peer_), 300, 200, 200, 150, 0, 0, 0xFFFFFF);
  const Atom aware = XInternAtom(peer_, "XdndAware", False);
  long version = 5;
  XChangeProperty(peer_, other, aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&version), 1);
  XMapRaised(peer_, other);
  XSync(peer_, False);
  EXPECT_TRUE(WaitFor(
      [&] {
        return backend_->ForeignDropTargetAt(POINT{350, 250});
      },
      [&] { Pump(1); }))
      << "the other program's window, over ours";
  EXPECT_TRUE(backend_->ForeignDropTargetAt(POINT{450, 300})) << "the other program's window alone";
  EXPECT_FALSE(backend_->ForeignDropTargetAt(POINT{100, 100})) << "our window";
  EXPECT_FALSE(backend_->ForeignDropTargetAt(POINT{700, 600})) << "nothing";

  XUnmapWindow(peer_, other);
  XSync(peer_, False);
  EXPECT_TRUE(WaitFor(
      [&] {
        return !backend_->ForeignDropTargetAt(POINT{350, 250});
      },
      [&] { Pump(1); }))
      << "ours shows again";
  XDestroyWindow(peer_, other);
  XSync(peer_, False);
  backend_->DestroyNativeWindow(info.hwnd);
  Pump();
}
