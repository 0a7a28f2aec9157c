// Another program's window inside ours on a private Xvfb: a plain Xlib client acting as an
// XEmbed client is embedded into a control's host, follows the control, is clipped by our
// windows over it, hides with its form, and trades the focus with our controls. Skipped
// when Xvfb is missing. Also: a display without native child windows has no host.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/ForeignWindow.h"
#include "platform/backend/Backend.h"
#include "platform/backend/x11/X11Backend.h"
#include "platform/backend/x11/x11_test_server.h"
#include "platform/user_test_util.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#undef CursorShape

namespace {

using klv::platform::AttachForeignHost;
using klv::platform::DetachForeignHost;
using klv::platform::ForeignWindowEmbedded;
using klv::platform::MenuKeysHold;
using klv::platform::xtest::XvfbServer;
using namespace klv::platform::testutil;

// The protocol's numbers, as the client side knows them.
enum : long {
  kEmbeddedNotify = 0,
  kWindowActivate = 1,
  kWindowDeactivate = 2,
  kRequestFocus = 3,
  kFocusIn = 4,
  kFocusOut = 5,
  kFocusNext = 6,
  kFocusPrev = 7,
  kModalityOn = 10,
  kModalityOff = 11,
};
enum : long { kFocusCurrent = 0, kFocusFirst = 1, kFocusLast = 2 };

struct XEmbedMessage {
  long message, detail, data1, data2;
};

// The other program: a window on a connection of its own that asks to be shown
// (_XEMBED_INFO with XEMBED_MAPPED), puts itself into the host, and records what the
// embedder tells it.
class PlainClient {
 public:
  // Made on the root, to be reparented into the host, or (`parent`) inside the host from
  // the start, first hidden, as a GtkPlug does it.
  explicit PlainClient(const std::string& display, Window parent = 0) {
    d_ = XOpenDisplay(display.c_str());
    if (!d_) return;
    xembed_ = XInternAtom(d_, "_XEMBED", False);
    w_ = XCreateSimpleWindow(d_, parent ? parent : DefaultRootWindow(d_), 0, 0, 40, 30, 0, 0, 0xFF0000);
    XSelectInput(d_, w_, StructureNotifyMask | KeyPressMask);
    SetMapped(parent == 0);
  }
  ~PlainClient() {
    if (!d_) return;
    if (w_) XDestroyWindow(d_, w_);
    XCloseDisplay(d_);
  }
  bool Ok() const { return d_ && w_; }
  Display* D() const { return d_; }
  Window W() const { return w_; }

  // Asks to be shown or hidden (XEMBED_MAPPED in _XEMBED_INFO).
  void SetMapped(bool mapped) {
    Atom info = XInternAtom(d_, "_XEMBED_INFO", False);
    long value[2] = {0, mapped ? 1 : 0};
    XChangeProperty(d_, w_, info, info, 32, PropModeReplace, reinterpret_cast<unsigned char*>(value), 2);
    XSync(d_, False);
  }
  void EmbedInto(Window host) {
    XReparentWindow(d_, w_, host, 0, 0);
    XSync(d_, False);
  }
  void LeaveTo(Window parent) {
    XReparentWindow(d_, w_, parent, 0, 0);
    XSync(d_, False);
  }
  void Destroy() {
    XDestroyWindow(d_, w_);
    w_ = 0;
    XSync(d_, False);
  }
  // A message to the embedder (the window EMBEDDED_NOTIFY named).
  void Send(long message, long detail = 0, long data1 = 0, long data2 = 0) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = embedder_;
    ev.xclient.message_type = xembed_;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = message;
    ev.xclient.data.l[2] = detail;
    ev.xclient.data.l[3] = data1;
    ev.xclient.data.l[4] = data2;
    XSendEvent(d_, embedder_, False, NoEventMask, &ev);
    XSync(d_, False);
  }
  void Drain() {
    while (XPending(d_)) {
      XEvent ev;
      XNextEvent(d_, &ev);
      if (ev.type == KeyPress) ++keys_;
      if (ev.type != ClientMessage || ev.xclient.message_type != xembed_) continue;
      XEmbedMessage m{ev.xclient.data.l[1], ev.xclient.data.l[2], ev.xclient.data.l[3], ev.xclient.data.l[4]};
      if (m.message == kEmbeddedNotify) embedder_ = Window(m.data1);
      got_.push_back(m);
    }
  }
  // The last message of a kind since the last Forget (null: none).
  const XEmbedMessage* Last(long message) const {
    for (auto it = got_.rbegin(); it != got_.rend(); ++it)
      if (it->message == message) return &*it;
    return nullptr;
  }
  void Forget() {
    got_.clear();
    keys_ = 0;
  }
  // Key presses that reached its window since the last Forget.
  int Keys() const { return keys_; }
  Window Embedder() const { return embedder_; }

 private:
  Display* d_ = nullptr;
  Window w_ = 0;
  Atom xembed_ = 0;
  Window embedder_ = 0;
  std::vector<XEmbedMessage> got_;
  int keys_ = 0;
};

// Errors on the test's own connection (a query of a window that went) are results, not
// the end of the program; the backend's handler still hears every error.
XErrorHandler g_backendHandler = nullptr;
int TolerateErrors(Display* d, XErrorEvent* e) { return g_backendHandler ? g_backendHandler(d, e) : 0; }

class X11Foreign : public ::testing::Test {
 protected:
  void SetUp() override {
    XvfbServer& x = XvfbServer::Get();
    if (!x.Running()) GTEST_SKIP() << x.Why();
    setenv("DISPLAY", x.Display().c_str(), 1);
    std::string error;
    auto backend = klv::platform::CreateX11Backend(error);
    ASSERT_TRUE(backend) << error;
    klv::platform::SetBackend(std::move(backend));
    XErrorHandler previous = XSetErrorHandler(&TolerateErrors);
    if (previous != &TolerateErrors) g_backendHandler = previous;
    RegisterTestClasses();
    CurrentRecorder() = &rec_;
    top_ = CreateWindowEx(0, "KlvTestWnd", "foreign", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 520, 420, nullptr,
                          nullptr, nullptr, nullptr);
    ASSERT_NE(top_, nullptr);
    // A document form with three controls in tab order: before, the host, after.
    form_ = Child(top_, RECT{10, 10, 470, 350}, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);
    before_ = Child(form_, RECT{10, 10, 110, 30}, WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    host_ = Child(form_, RECT{20, 40, 320, 240}, WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    after_ = Child(form_, RECT{10, 260, 110, 280}, WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    SetFocus(before_);
    client_ = std::make_unique<PlainClient>(x.Display());
    ASSERT_TRUE(client_->Ok());
  }
  void TearDown() override {
    if (!XvfbServer::Get().Running()) return;
    client_.reset();
    klv::platform::test::ResetThreadWindows();
    CurrentRecorder() = nullptr;
    // The x11 backend goes while its server still runs.
    klv::platform::SetBackend(klv::platform::CreateHeadlessBackend());
  }

  HWND Child(HWND parent, RECT r, DWORD style) {
    return CreateWindowEx(0, "KlvTestWnd", "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                          nullptr, nullptr, nullptr);
  }

  // Runs our message loop (Tab moving the focus among the form's controls, as a dialog
  // does) and reads the client's messages until `done` holds or the wait limit passes.
  bool Pump(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + klv::platform::xtest::kWaitLimit;
    for (;;) {
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (IsWindow(form_) && IsDialogMessage(form_, &m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      client_->Drain();
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }

  // Embeds the client into the host and waits until both sides say so.
  Window Embed() {
    Window id = Window(AttachForeignHost(host_));
    EXPECT_NE(id, 0u);
    EXPECT_EQ(Window(AttachForeignHost(host_)), id) << "a second call gives the same host";
    client_->EmbedInto(id);
    EXPECT_TRUE(Pump([&] { return ForeignWindowEmbedded(host_) && client_->Last(kEmbeddedNotify); }));
    return id;
  }

  // A control's client rectangle in the coordinates of the top-level window `top`.
  RECT ControlInTop(HWND control, HWND top = nullptr) {
    RECT wr{}, cr{};
    GetWindowRect(top ? top : top_, &wr);
    GetClientRect(control, &cr);
    POINT o{0, 0};
    ClientToScreen(control, &o);
    return RECT{o.x - wr.left, o.y - wr.top, o.x - wr.left + cr.right, o.y - wr.top + cr.bottom};
  }
  // A window's place in its parent as the server has it.
  RECT Geometry(Window w) {
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(client_->D(), w, &root, &x, &y, &width, &height, &border, &depth)) return RECT{};
    return RECT{x, y, x + int(width), y + int(height)};
  }
  int MapState(Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(client_->D(), w, &a)) return -1;
    return a.map_state;
  }
  // The host's bounding shape, in its own coordinates.
  std::vector<RECT> Shape(Window host) {
    int count = 0, ordering = 0;
    XRectangle* r = XShapeGetRectangles(client_->D(), host, ShapeBounding, &count, &ordering);
    std::vector<RECT> out;
    for (int i = 0; i < count; ++i) out.push_back(RECT{r[i].x, r[i].y, r[i].x + r[i].width, r[i].y + r[i].height});
    if (r) XFree(r);
    return out;
  }
  // The server's pixel at (x, y) of window `w`, 0xRRGGBB.
  unsigned long PixelAt(Window w, int x, int y) {
    XImage* img = XGetImage(client_->D(), w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0x1000000;  // none: matches no colour
    unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
  }
  static bool Inside(const std::vector<RECT>& rects, int x, int y) {
    for (const RECT& r : rects)
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
  }
  Window XFocus() {
    Window f = 0;
    int revert = 0;
    XGetInputFocus(client_->D(), &f, &revert);
    return f;
  }
  // Our top-level X window: the host's parent.
  Window TopX(Window host) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(client_->D(), host, &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    return parent;
  }
  Window Parent(Window w) { return TopX(w); }
  // Our top-level window's X window, by its title.
  Window XOf(HWND top) {
    char title[64] = {};
    GetWindowText(top, title, sizeof title);
    Atom name = XInternAtom(client_->D(), "_NET_WM_NAME", False);
    Window root = DefaultRootWindow(client_->D()), parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(client_->D(), root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long n = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(client_->D(), children[i], name, 0, 64, False, AnyPropertyType, &type, &format, &n, &after,
                             &data) == Success &&
          data) {
        if (std::string(reinterpret_cast<char*>(data), n) == title) found = children[i];
        XFree(data);
      }
    }
    if (children) XFree(children);
    return found;
  }
  static bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }

  Recorder rec_;
  HWND top_ = nullptr, form_ = nullptr, before_ = nullptr, host_ = nullptr, after_ = nullptr;
  std::unique_ptr<PlainClient> client_;
};

TEST_F(X11Foreign, EmbeddedClientFollowsTheControl) {
  Window host = Embed();
  EXPECT_EQ(client_->Embedder(), host) << "EMBEDDED_NOTIFY names the host";
  EXPECT_EQ(client_->Last(kEmbeddedNotify)->data2, 0) << "protocol version";
  // The host lies on the control's client area in the top-level window that holds it now,
  // the client fills the host and shows.
  HWND holder = top_;
  auto placed = [&] {
    RECT want = ControlInTop(host_, holder);
    RECT h = Geometry(host), c = Geometry(client_->W());
    return TopX(host) == XOf(holder) && SameRect(h, want) && c.left == 0 && c.top == 0 &&
           c.right == want.right - want.left && c.bottom == want.bottom - want.top &&
           MapState(client_->W()) == IsViewable;
  };
  EXPECT_TRUE(Pump(placed)) << "embedded";
  HWND floating = CreateWindowEx(0, "KlvTestWnd", "floating", WS_POPUP | WS_VISIBLE, 200, 150, 480, 380, nullptr,
                                 nullptr, nullptr, nullptr);
  struct Case {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"control moved and sized", [&] { MoveWindow(host_, 30, 50, 250, 180, TRUE); }},
      {"form moved", [&] { MoveWindow(form_, 0, 0, 460, 340, TRUE); }},
      {"form scrolled",
       [&] { ScrollWindowEx(form_, 0, -25, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE); }},
      {"client resizes itself",
       [&] {
         XResizeWindow(client_->D(), client_->W(), 20, 20);
         XSync(client_->D(), False);
       }},
      {"form put into another top-level window",
       [&] {
         SetParent(form_, floating);
         holder = floating;
       }},
      {"that window docked into the first",
       [&] {
         SetParent(floating, top_);
         holder = top_;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    EXPECT_TRUE(Pump(placed));
  }
  EXPECT_TRUE(ForeignWindowEmbedded(host_));
}

TEST_F(X11Foreign, ShapeLeavesOutOurWindowsOverIt) {
  Window host = Embed();
  struct Case {
    const char* name;
    bool overForm;  // a sibling of the host's form (a dock panel) or of the host itself
  } cases[] = {{"a control over the host", false}, {"a panel over its form", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Covers the host's right half, in the host's coordinates from x 150 on.
    RECT hostInTop = ControlInTop(host_);
    RECT parentInTop = c.overForm ? ControlInTop(top_) : ControlInTop(form_);
    int x = hostInTop.left - parentInTop.left + 150, y = hostInTop.top - parentInTop.top - 5;
    HWND over = Child(c.overForm ? top_ : form_, RECT{x, y, x + 400, y + 400}, WS_CHILD | WS_VISIBLE);
    ASSERT_NE(over, nullptr);
    EXPECT_TRUE(Pump([&] {
      auto s = Shape(host);
      return !s.empty() && Inside(s, 10, 10) && Inside(s, 149, 100) && !Inside(s, 150, 100) && !Inside(s, 250, 10);
    }));
    EXPECT_EQ(MapState(host), IsViewable) << "the uncovered part shows";
    // The part the host gave up shows our window over it (white), not the client's red nor
    // a hole the server keeps out of our drawing.
    Window topX = TopX(host);
    unsigned long seen = 0;
    EXPECT_TRUE(Pump([&] { return (seen = PixelAt(topX, hostInTop.left + 250, hostInTop.top + 100)) == 0xFFFFFF; }))
        << std::hex << "the covered part shows " << seen;
    DestroyWindow(over);
    EXPECT_TRUE(Pump([&] {
      auto s = Shape(host);
      return Inside(s, 10, 10) && Inside(s, 250, 150);
    })) << "whole again";
  }
  // Covered entirely: nothing of it shows.
  HWND all = Child(form_, RECT{0, 0, 460, 340}, WS_CHILD | WS_VISIBLE);
  EXPECT_TRUE(Pump([&] { return MapState(host) == IsUnmapped; }));
  DestroyWindow(all);
  EXPECT_TRUE(Pump([&] { return MapState(host) == IsViewable; }));
}

TEST_F(X11Foreign, HiddenWithItsControlFormAndWindow) {
  Window host = Embed();
  ASSERT_TRUE(Pump([&] { return MapState(client_->W()) == IsViewable; }));
  struct Case {
    const char* name;
    HWND* window;
    int hide, show;
  } cases[] = {{"the control hidden", &host_, SW_HIDE, SW_SHOW},
               {"its form hidden", &form_, SW_HIDE, SW_SHOW},
               {"the top-level window minimized", &top_, SW_MINIMIZE, SW_RESTORE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowWindow(*c.window, c.hide);
    EXPECT_TRUE(Pump([&] { return MapState(host) == IsUnmapped && MapState(client_->W()) != IsViewable; }));
    ShowWindow(*c.window, c.show);
    EXPECT_TRUE(Pump([&] { return MapState(host) == IsViewable && MapState(client_->W()) == IsViewable; }));
  }
}

TEST_F(X11Foreign, FocusGoesInAndOut) {
  Window host = Embed();
  Window topX = TopX(host);
  ASSERT_TRUE(Pump([&] { return MapState(client_->W()) == IsViewable; }));
  EXPECT_TRUE(Pump([&] { return client_->Last(kWindowActivate) != nullptr; })) << "its window is active";
  EXPECT_EQ(client_->Last(kFocusIn), nullptr) << "the focus is on another control";

  // Given the focus by a call: where it was; the keyboard goes to the client.
  SetFocus(host_);
  EXPECT_TRUE(Pump([&] { return client_->Last(kFocusIn) && XFocus() == client_->W(); }));
  EXPECT_EQ(client_->Last(kFocusIn)->detail, kFocusCurrent);
  SetFocus(after_);
  EXPECT_TRUE(Pump([&] { return client_->Last(kFocusOut) && XFocus() == topX; })) << "the keys come back to us";

  // Tab from the control before it enters at the first part, Shift+Tab from after at the last.
  struct Entry {
    const char* name;
    HWND from;
    bool shift;
    long detail;
  } entries[] = {{"Tab", before_, false, kFocusFirst}, {"Shift+Tab", after_, true, kFocusLast}};
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    SetFocus(e.from);
    client_->Forget();
    if (e.shift) klv::platform::test::KeyDown(VK_SHIFT);
    klv::platform::test::KeyDown(VK_TAB);  // KeyPress is an X macro here
    klv::platform::test::KeyUp(VK_TAB);
    if (e.shift) klv::platform::test::KeyUp(VK_SHIFT);
    EXPECT_TRUE(Pump([&] { return client_->Last(kFocusIn) != nullptr; }));
    EXPECT_EQ(GetFocus(), host_) << "before " << before_ << " after " << after_ << " host " << host_;
    ASSERT_NE(client_->Last(kFocusIn), nullptr);
    EXPECT_EQ(client_->Last(kFocusIn)->detail, e.detail);
  }

  // The client hands the focus on past its ends, or asks for it back.
  struct Move {
    const char* name;
    long message;
    HWND* to;
  } moves[] = {{"FOCUS_NEXT", kFocusNext, &after_},
               {"REQUEST_FOCUS", kRequestFocus, &host_},
               {"FOCUS_PREV", kFocusPrev, &before_},
               {"REQUEST_FOCUS again", kRequestFocus, &host_}};
  for (const Move& m : moves) {
    SCOPED_TRACE(m.name);
    client_->Send(m.message);
    EXPECT_TRUE(Pump([&] { return GetFocus() == *m.to; }));
    if (*m.to == host_)
      EXPECT_TRUE(Pump([&] { return XFocus() == client_->W(); }));
    else
      EXPECT_TRUE(Pump([&] { return XFocus() == topX; }));
  }

  // Ctrl went down for us before the keyboard went into the client, and up there: handed
  // on, the focus moves as by Tab (not Ctrl+Tab), and Ctrl is up for us again.
  klv::platform::test::KeyDown(VK_CONTROL);
  ASSERT_TRUE(Pump([&] { return GetKeyState(VK_CONTROL) < 0; }));
  client_->Send(kFocusNext);
  EXPECT_TRUE(Pump([&] { return GetFocus() == after_; }));
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  SetFocus(host_);
  ASSERT_TRUE(Pump([&] { return XFocus() == client_->W(); }));

  // Another program takes the X focus: our window is deactivated, and so is the client's.
  client_->Forget();
  XSetInputFocus(client_->D(), None, RevertToNone, CurrentTime);
  XSync(client_->D(), False);
  EXPECT_TRUE(Pump([&] { return client_->Last(kWindowDeactivate) && client_->Last(kFocusOut); }));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  // Back: the focus on the control again puts the keys into the client.
  SetActiveWindow(top_);
  SetFocus(host_);
  EXPECT_TRUE(Pump([&] { return client_->Last(kWindowActivate) && XFocus() == client_->W(); }));
  // A window manager puts the X focus on our top-level window (its frame was clicked):
  // the control still has our focus, so the keys go on to the client.
  XSetInputFocus(client_->D(), topX, RevertToParent, CurrentTime);
  XSync(client_->D(), False);
  EXPECT_TRUE(Pump([&] { return XFocus() == client_->W(); }));
  EXPECT_EQ(GetFocus(), host_);
}

// The window's own keys typed in the client come back as the key events they were, sent to
// the host: they reach the control with our focus. Their modifier state is the truth: Ctrl
// held for us, but released where we never saw it, is up again when F9 comes back alone.
TEST_F(X11Foreign, KeysTheClientHandsBackReachTheControl) {
  Embed();
  SetFocus(host_);
  ASSERT_TRUE(Pump([&] { return XFocus() == client_->W(); }));
  klv::platform::test::KeyDown(VK_CONTROL);
  ASSERT_TRUE(Pump([&] { return GetKeyState(VK_CONTROL) < 0; }));
  auto HandBack = [&](bool press) {
    XEvent ev{};
    ev.xkey.type = press ? KeyPress : KeyRelease;
    ev.xkey.display = client_->D();
    ev.xkey.window = client_->Embedder();
    ev.xkey.root = DefaultRootWindow(client_->D());
    ev.xkey.keycode = XKeysymToKeycode(client_->D(), XK_F9);
    ev.xkey.state = 0;
    ev.xkey.same_screen = True;
    XSendEvent(client_->D(), client_->Embedder(), False, NoEventMask, &ev);
    XSync(client_->D(), False);
  };
  HandBack(true);
  EXPECT_TRUE(Pump([&] { return GetKeyState(VK_F9) < 0; })) << "F9 reached us";
  EXPECT_GE(GetKeyState(VK_CONTROL), 0) << "Ctrl, up in the event, is up for us";
  EXPECT_EQ(GetFocus(), host_);
  HandBack(false);
  EXPECT_TRUE(Pump([&] { return GetKeyState(VK_F9) >= 0; }));
}

// Our menus take no focus: they read our keys. While one is open the embedded window gives
// the keyboard up, even with the pointer resting over it (where the keys would otherwise go
// to it), and has it back where it was once the menu closes.
TEST_F(X11Foreign, OpenMenuTakesTheKeysFromTheClient) {
  Embed();
  Window topX = TopX(Window(AttachForeignHost(host_)));
  int major = 0, minor = 0, event = 0, error = 0;
  if (!XTestQueryExtension(client_->D(), &event, &error, &major, &minor)) GTEST_SKIP() << "no XTEST";
  SetFocus(host_);
  ASSERT_TRUE(Pump([&] { return XFocus() == client_->W() && MapState(client_->W()) == IsViewable; }));
  // The pointer over the client's window.
  XWarpPointer(client_->D(), None, client_->W(), 0, 0, 0, 0, 15, 15);
  XSync(client_->D(), False);
  // F5: a key the test's dialog-style loop leaves to the control.
  const KeyCode f5 = XKeysymToKeycode(client_->D(), XK_F5);
  auto Type = [&] {
    XTestFakeKeyEvent(client_->D(), f5, True, CurrentTime);
    XTestFakeKeyEvent(client_->D(), f5, False, CurrentTime);
    XSync(client_->D(), False);
  };
  // Without a menu the keys are the client's.
  client_->Forget();
  rec_.seen.clear();
  Type();
  EXPECT_TRUE(Pump([&] { return client_->Keys() == 1; }));
  EXPECT_EQ(rec_.Count(WM_KEYDOWN), 0);

  struct Case {
    const char* name;
    int menus;  // nested: a sub-menu's hold inside its parent's
  } cases[] = {{"one menu", 1}, {"a menu and its sub-menu", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client_->Forget();
    rec_.seen.clear();
    {
      std::vector<std::unique_ptr<MenuKeysHold>> holds;
      for (int i = 0; i < c.menus; ++i) holds.push_back(std::make_unique<MenuKeysHold>());
      EXPECT_TRUE(klv::platform::MenusHoldKeys());
      EXPECT_TRUE(Pump([&] { return client_->Last(kFocusOut) != nullptr; })) << "the client hears it lost the keys";
      EXPECT_EQ(GetFocus(), host_) << "our focus stays where it was";
      Type();
      EXPECT_TRUE(Pump([&] { return rec_.Count(WM_KEYDOWN, host_) == 1; })) << "the key reached our focus";
      ASSERT_FALSE(rec_.Of(WM_KEYDOWN).empty());
      EXPECT_EQ(rec_.Of(WM_KEYDOWN)[0].wParam, WPARAM(VK_F5));
      EXPECT_EQ(client_->Keys(), 0);
      holds.pop_back();
      Pump([] { return true; });
      if (c.menus > 1) EXPECT_EQ(client_->Last(kFocusIn), nullptr) << "the outer menu is still open";
    }
    EXPECT_FALSE(klv::platform::MenusHoldKeys());
    EXPECT_TRUE(Pump([&] { return client_->Last(kFocusIn) && XFocus() == client_->W(); }));
    ASSERT_NE(client_->Last(kFocusIn), nullptr);
    EXPECT_EQ(client_->Last(kFocusIn)->detail, kFocusCurrent) << "back where it was";
    rec_.seen.clear();
    Type();
    EXPECT_TRUE(Pump([&] { return client_->Keys() == 1; })) << "the keys are the client's again";
    EXPECT_EQ(rec_.Count(WM_KEYDOWN), 0);
  }

  // A menu whose command moves our focus elsewhere: the client gets no focus back, and the
  // keys stay ours.
  client_->Forget();
  {
    MenuKeysHold hold;
    ASSERT_TRUE(Pump([&] { return client_->Last(kFocusOut) != nullptr; }));
    SetFocus(after_);
  }
  Pump([] { return true; });
  EXPECT_EQ(client_->Last(kFocusIn), nullptr);
  EXPECT_TRUE(Pump([&] { return XFocus() == topX; }));
  // A menu opened while a control of ours has the focus changes nothing for the client.
  client_->Forget();
  {
    MenuKeysHold hold;
    Pump([] { return true; });
  }
  Pump([] { return true; });
  EXPECT_EQ(client_->Last(kFocusIn), nullptr);
  EXPECT_EQ(client_->Last(kFocusOut), nullptr);
}

// A key pressed while our window had the keyboard and let go of after it went into the
// client: its release is the client's. The next key the client hands back finds it up for
// us again (else Alt released alone would not choose a menu bar, with a key "held").
TEST_F(X11Foreign, KeysLetGoInTheClientAreUpForUsAgain) {
  Embed();
  int major = 0, minor = 0, event = 0, error = 0;
  if (!XTestQueryExtension(client_->D(), &event, &error, &major, &minor)) GTEST_SKIP() << "no XTEST";
  // The pointer away from our window: the keys go where the X focus is.
  XWarpPointer(client_->D(), None, DefaultRootWindow(client_->D()), 0, 0, 0, 0, 5, 5);
  SetFocus(after_);
  ASSERT_TRUE(Pump([&] { return XFocus() == TopX(Window(AttachForeignHost(host_))); }));
  const KeyCode f5 = XKeysymToKeycode(client_->D(), XK_F5);
  XTestFakeKeyEvent(client_->D(), f5, True, CurrentTime);
  XSync(client_->D(), False);
  ASSERT_TRUE(Pump([&] { return GetKeyState(VK_F5) < 0; })) << "F5 down for us";
  SetFocus(host_);
  ASSERT_TRUE(Pump([&] { return XFocus() == client_->W(); }));
  client_->Forget();
  XTestFakeKeyEvent(client_->D(), f5, False, CurrentTime);
  XSync(client_->D(), False);
  Pump([] { return true; });
  EXPECT_LT(GetKeyState(VK_F5), 0) << "its release went to the client";
  // The client hands F9 back.
  XEvent ev{};
  ev.xkey.type = KeyPress;
  ev.xkey.display = client_->D();
  ev.xkey.window = client_->Embedder();
  ev.xkey.root = DefaultRootWindow(client_->D());
  ev.xkey.keycode = XKeysymToKeycode(client_->D(), XK_F9);
  ev.xkey.same_screen = True;
  XSendEvent(client_->D(), client_->Embedder(), False, NoEventMask, &ev);
  XSync(client_->D(), False);
  EXPECT_TRUE(Pump([&] { return GetKeyState(VK_F9) < 0; })) << "F9 reached us";
  EXPECT_GE(GetKeyState(VK_F5), 0) << "F5 is up for us again";
  EXPECT_GE(GetAsyncKeyState(VK_F5), 0);
  ev.xkey.type = KeyRelease;
  XSendEvent(client_->D(), client_->Embedder(), False, NoEventMask, &ev);
  XSync(client_->D(), False);
  EXPECT_TRUE(Pump([&] { return GetKeyState(VK_F9) >= 0; }));
}

// A combination typed in the client comes back key by key, each event as it was then; by
// the time the second key arrives the user (or a busy machine's slow client) may have let
// go of both. The modifier the event has held is still held for us: Ctrl+F4 stays Ctrl+F4.
TEST_F(X11Foreign, ModifierHeldInAHandedBackKeyStaysDown) {
  Embed();
  SetFocus(host_);
  ASSERT_TRUE(Pump([&] { return XFocus() == client_->W(); }));
  auto HandBack = [&](KeySym sym, bool press, unsigned state) {
    XEvent ev{};
    ev.xkey.type = press ? KeyPress : KeyRelease;
    ev.xkey.display = client_->D();
    ev.xkey.window = client_->Embedder();
    ev.xkey.root = DefaultRootWindow(client_->D());
    ev.xkey.keycode = XKeysymToKeycode(client_->D(), sym);
    ev.xkey.state = state;
    ev.xkey.same_screen = True;
    XSendEvent(client_->D(), client_->Embedder(), False, NoEventMask, &ev);
    XSync(client_->D(), False);
  };
  struct Case {
    const char* name;
    KeySym modifier;
    unsigned mask;
    int vkModifier;
    KeySym key;
    int vkKey;
  } cases[] = {
      {"Ctrl+F4", XK_Control_L, ControlMask, VK_CONTROL, XK_F4, VK_F4},
      {"Alt+Left", XK_Alt_L, Mod1Mask, VK_MENU, XK_Left, VK_LEFT},
      {"Shift+F3", XK_Shift_L, ShiftMask, VK_SHIFT, XK_F3, VK_F3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // None of these keys is down on the server: the events are all that was typed.
    HandBack(c.modifier, true, 0);
    ASSERT_TRUE(Pump([&] { return GetKeyState(c.vkModifier) < 0; }));
    rec_.seen.clear();
    HandBack(c.key, true, c.mask);
    ASSERT_TRUE(Pump([&] { return GetKeyState(c.vkKey) < 0; }));
    EXPECT_LT(GetKeyState(c.vkModifier), 0) << "the modifier the event holds is still down";
    EXPECT_EQ(rec_.Count(WM_KEYUP, host_) + rec_.Count(WM_SYSKEYUP, host_), 0) << "nothing was let go before the key";
    HandBack(c.key, false, c.mask);
    ASSERT_TRUE(Pump([&] { return GetKeyState(c.vkKey) >= 0; }));
    EXPECT_LT(GetKeyState(c.vkModifier), 0);
    HandBack(c.modifier, false, c.mask);
    EXPECT_TRUE(Pump([&] { return GetKeyState(c.vkModifier) >= 0; })) << "its own release lets it go";
  }
}

// Messages the embedder does not act on (the client's accelerators, a later version's
// messages, wild details) are used up: nothing moves, and the embedding goes on.
TEST_F(X11Foreign, OtherMessagesFromTheClientChangeNothing) {
  Embed();
  SetFocus(after_);
  ASSERT_TRUE(Pump([&] { return GetFocus() == after_; }));
  struct Case {
    const char* name;
    long message, detail, data1, data2;
  } cases[] = {{"REGISTER_ACCELERATOR", 12, 1, XK_F5, 0xFFFF},
               {"ACTIVATE_ACCELERATOR", 14, 1, -1, 0},
               {"UNREGISTER_ACCELERATOR", 13, 1, 0, 0},
               {"unknown", 99, -7, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client_->Forget();
    client_->Send(c.message, c.detail, c.data1, c.data2);
    // Its next request, seen come, says the message before has been seen too.
    client_->SetMapped(false);
    EXPECT_TRUE(Pump([&] { return MapState(client_->W()) == IsUnmapped; }));
    EXPECT_EQ(GetFocus(), after_);
    EXPECT_TRUE(ForeignWindowEmbedded(host_));
    EXPECT_EQ(client_->Last(kFocusIn), nullptr);
    client_->SetMapped(true);
    EXPECT_TRUE(Pump([&] { return MapState(client_->W()) == IsViewable; }));
  }
  client_->Send(kRequestFocus);
  EXPECT_TRUE(Pump([&] { return GetFocus() == host_; })) << "its requests are still heard";
}

TEST_F(X11Foreign, ModalWhileOurWindowIsDisabled) {
  Embed();
  SetFocus(after_);
  ASSERT_TRUE(Pump([&] { return GetFocus() == after_; }));
  // A modal dialog of ours disables the window: the client takes no input and its asking
  // for the focus changes nothing.
  EnableWindow(top_, FALSE);
  EXPECT_TRUE(Pump([&] { return client_->Last(kModalityOn) != nullptr; }));
  client_->Send(kRequestFocus);
  // Its next request, seen come, says the one before has been seen too.
  client_->SetMapped(false);
  EXPECT_TRUE(Pump([&] { return MapState(client_->W()) == IsUnmapped; })) << "hidden as its flags say";
  Pump([] { return true; });
  EXPECT_NE(GetFocus(), host_);
  client_->SetMapped(true);
  EXPECT_TRUE(Pump([&] { return MapState(client_->W()) == IsViewable; })) << "shown as its flags say";
  EnableWindow(top_, TRUE);
  EXPECT_TRUE(Pump([&] { return client_->Last(kModalityOff) != nullptr; }));
  EXPECT_NE(GetFocus(), host_);
  client_->Send(kRequestFocus);
  EXPECT_TRUE(Pump([&] { return GetFocus() == host_; })) << "enabled again, it may";
}

TEST_F(X11Foreign, HostEmptiesWhenTheClientLeaves) {
  struct Case {
    const char* name;
    std::function<void(PlainClient&, Window root)> leave;
  } cases[] = {{"client destroyed", [](PlainClient& c, Window) { c.Destroy(); }},
               {"client reparented away", [](PlainClient& c, Window root) { c.LeaveTo(root); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client_ = std::make_unique<PlainClient>(XvfbServer::Get().Display());
    Window host = Embed();
    ASSERT_TRUE(Pump([&] { return MapState(host) == IsViewable; }));
    c.leave(*client_, DefaultRootWindow(client_->D()));
    EXPECT_TRUE(Pump([&] { return !ForeignWindowEmbedded(host_) && MapState(host) == IsUnmapped; }));
    // The same host takes a new client.
    client_ = std::make_unique<PlainClient>(XvfbServer::Get().Display());
    client_->EmbedInto(host);
    EXPECT_TRUE(Pump([&] { return ForeignWindowEmbedded(host_) && MapState(host) == IsViewable; }));
    DetachForeignHost(host_);
    EXPECT_FALSE(ForeignWindowEmbedded(host_));
  }
}

TEST_F(X11Foreign, ClientMadeInsideTheHost) {
  Window host = Window(AttachForeignHost(host_));
  ASSERT_NE(host, 0u);
  client_ = std::make_unique<PlainClient>(XvfbServer::Get().Display(), host);
  EXPECT_TRUE(Pump([&] { return ForeignWindowEmbedded(host_) && client_->Last(kEmbeddedNotify); }));
  EXPECT_EQ(client_->Embedder(), host);
  Pump([] { return true; });
  EXPECT_NE(MapState(client_->W()), IsViewable) << "hidden until it asks to be shown";
  client_->SetMapped(true);
  EXPECT_TRUE(Pump([&] {
    RECT want = ControlInTop(host_);
    RECT c = Geometry(client_->W());
    return MapState(client_->W()) == IsViewable && c.right == want.right - want.left &&
           c.bottom == want.bottom - want.top;
  }));
}

TEST_F(X11Foreign, ClientHandedBackWhenTheControlGoes) {
  Window host = Embed();
  ASSERT_TRUE(Pump([&] { return MapState(client_->W()) == IsViewable; }));
  DestroyWindow(host_);
  host_ = nullptr;
  // The client's window survives, back on the root, for its program to take away.
  EXPECT_TRUE(Pump([&] { return Parent(client_->W()) == DefaultRootWindow(client_->D()); }));
  EXPECT_EQ(MapState(host), -1) << "the host window is gone";
}

TEST(ForeignHostHeadless, NoNativeChildWindowsNoHost) {
  klv::platform::SetBackend(klv::platform::CreateHeadlessBackend());
  RegisterTestClasses();
  HWND top = CreateWindowEx(0, "KlvTestWnd", "headless", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150, nullptr,
                            nullptr, nullptr, nullptr);
  HWND control =
      CreateWindowEx(0, "KlvTestWnd", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 80, top, nullptr, nullptr, nullptr);
  EXPECT_EQ(AttachForeignHost(control), 0u);
  EXPECT_FALSE(ForeignWindowEmbedded(control));
  EXPECT_EQ(AttachForeignHost(top), 0u) << "a top-level window is no control";
  DestroyWindow(top);
}

}  // namespace
