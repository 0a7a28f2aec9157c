// Hosts of other programs' windows in the x11 backend: an X child window of our top-level
// window per host control, kept where the user layer places it and shaped to what shows of
// it, and the embedder side of the XEmbed protocol for the client window another program
// puts into it (a window its program reparents there, or creates there: a GtkPlug made
// with the host's id).
//
// The client is kept at the host's size and mapped as its _XEMBED_INFO asks; the host is
// mapped only while a client is there and something of it shows, so that without one the
// control's own painting shows. While the host control has our focus the X keyboard focus
// is the client's: its keys reach our windows only as the client sends them back.
#include <algorithm>
#include <mutex>

#include "platform/backend/x11/X11BackendImpl.h"

namespace klv::platform::x11 {

namespace {

// The XEmbed protocol's numbers.
constexpr long kXEmbedVersion = 0;
constexpr long kEmbeddedNotify = 0, kWindowActivate = 1, kWindowDeactivate = 2, kRequestFocus = 3, kFocusIn = 4,
               kFocusOut = 5, kFocusNext = 6, kFocusPrev = 7, kModalityOn = 10, kModalityOff = 11;
constexpr long kFocusCurrent = 0, kFocusFirst = 1, kFocusLast = 2;
constexpr unsigned long kXEmbedMapped = 1;

long FocusDetail(Backend::ForeignFocus how) {
  switch (how) {
    case Backend::ForeignFocus::First: return kFocusFirst;
    case Backend::ForeignFocus::Last: return kFocusLast;
    default: return kFocusCurrent;
  }
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

uint64_t X11Backend::CreateForeignHost(HWND control, HWND top) {
  std::lock_guard<std::mutex> lock(mu_);
  auto existing = hosts_.find(control);
  if (existing != hosts_.end()) return existing->second.xwin;
  auto t = wins_.find(top);
  if (t == wins_.end()) return 0;
  XSetWindowAttributes attrs{};
  attrs.background_pixmap = 0;  // None: the client paints it all
  // Redirected: the client's own maps and sizes come to us, who keep it on the control.
  attrs.event_mask = SubstructureNotifyMask | SubstructureRedirectMask;
  Window w = XCreateWindow(dpy_, t->second.xwin, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWBackPixmap | CWEventMask, &attrs);
  if (!w) return 0;
  ForeignHost h;
  h.top = top;
  h.xwin = w;
  hosts_[control] = h;
  // The id goes to another program, whose requests on it must find the window made.
  XSync(dpy_, False);
  return w;
}

void X11Backend::DestroyForeignHost(HWND control) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = hosts_.find(control);
  if (it == hosts_.end()) return;
  LoseClient(it->second, true);
  UngrabForeignKeys(it->second);
  XDestroyWindow(dpy_, it->second.xwin);
  hosts_.erase(it);
  Flush();
}

void X11Backend::ReleaseForeignHostsOf(HWND top) {
  // The top-level window's X window goes while its hosts still stand (a floating form
  // docked becomes a child window; a thread's windows taken away at its end): they wait on
  // the root, hidden and with their clients, for their controls' next place.
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& [control, h] : hosts_) {
    if (h.top != top) continue;
    UngrabForeignKeys(h);  // its window goes, and the grab with it
    if (h.hostMapped) {
      XUnmapWindow(dpy_, h.xwin);
      h.hostMapped = false;
    }
    XReparentWindow(dpy_, h.xwin, root_, 0, 0);
    h.top = nullptr;
  }
}

void X11Backend::PlaceForeignHost(HWND control, HWND top, const RECT& rect, const std::vector<RECT>& shown) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = hosts_.find(control);
  if (it == hosts_.end()) return;
  ForeignHost& h = it->second;
  const int width = std::max(1, int(rect.right - rect.left));
  const int height = std::max(1, int(rect.bottom - rect.top));
  if (top != h.top) {
    // The control went into another top-level window (its form made floating or docked).
    auto t = wins_.find(top);
    if (t == wins_.end()) return;
    XReparentWindow(dpy_, h.xwin, t->second.xwin, rect.left, rect.top);
    h.top = top;
    h.rect = RECT{rect.left, rect.top, rect.left, rect.top};  // moved and sized below
  }
  const bool sized = (h.rect.right - h.rect.left) != (rect.right - rect.left) ||
                     (h.rect.bottom - h.rect.top) != (rect.bottom - rect.top);
  if (!SameRect(h.rect, rect)) XMoveResizeWindow(dpy_, h.xwin, rect.left, rect.top, unsigned(width), unsigned(height));
  h.rect = rect;
  h.shown = shown;
  if (!shown.empty()) {
    const bool whole = shown.size() == 1 && shown[0].left <= 0 && shown[0].top <= 0 && shown[0].right >= width &&
                       shown[0].bottom >= height;
    ShapeXWindow(h.xwin, whole ? nullptr : &shown);
  }
  if (sized && h.client) SizeClient(h, true);
  ApplyForeignMapping(h);
  Flush();
}

void X11Backend::ForeignHostFocus(HWND control, bool focused, ForeignFocus how) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = hosts_.find(control);
  if (it == hosts_.end()) return;
  ForeignHost& h = it->second;
  h.focused = focused;
  if (!h.embedded) return;
  if (focused) {
    SendXEmbed(h.client, kFocusIn, FocusDetail(how), 0, 0);
    FocusClientIfOurs(h);
  } else {
    SendXEmbed(h.client, kFocusOut, 0, 0, 0);
    // The keys come back to us, unless another program has taken the X focus meanwhile.
    auto t = wins_.find(h.top);
    if (t != wins_.end() && FocusInside(h.xwin)) XSetInputFocus(dpy_, t->second.xwin, RevertToParent, CurrentTime);
  }
  Flush();
}

void X11Backend::ForeignHostActive(HWND control, bool active) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = hosts_.find(control);
  if (it == hosts_.end()) return;
  ForeignHost& h = it->second;
  h.active = active;
  if (!h.embedded) return;
  SendXEmbed(h.client, active ? kWindowActivate : kWindowDeactivate, 0, 0, 0);
  Flush();
}

void X11Backend::ForeignHostKeysHeld(HWND control, bool held) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = hosts_.find(control);
  if (it == hosts_.end()) return;
  ForeignHost& h = it->second;
  if (!held) {
    UngrabForeignKeys(h);
    Flush();
    return;
  }
  if (h.keysGrabbed || !h.embedded) return;
  auto t = wins_.find(h.top);
  if (t == wins_.end()) return;
  // The X focus on our top-level window is not enough: while the pointer rests over the
  // embedded window, the keys go to the part of the focus window under it, the other
  // program's. Grabbed, they all come to us. Should another program hold a grab now, the
  // focus on our window has to do.
  h.keysGrabbed = XGrabKeyboard(dpy_, t->second.xwin, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  Flush();
}

void X11Backend::ForeignHostModal(HWND control, bool modal) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = hosts_.find(control);
  if (it == hosts_.end()) return;
  ForeignHost& h = it->second;
  h.modal = modal;
  if (!h.embedded) return;
  SendXEmbed(h.client, modal ? kModalityOn : kModalityOff, 0, 0, 0);
  Flush();
}

bool X11Backend::ForeignHostEmbedded(HWND control) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = hosts_.find(control);
  return it != hosts_.end() && it->second.embedded;
}

void X11Backend::RefocusForeign(HWND top) {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& [control, h] : hosts_) {
    if (h.top != top || !h.focused) continue;
    FocusClientIfOurs(h);
    Flush();
    return;
  }
}

// ---- with mu_ held ---------------------------------------------------------------------

X11Backend::ForeignHost* X11Backend::HostOfX(Window w, HWND* control) {
  for (auto& [c, h] : hosts_) {
    if (h.xwin == w || (h.client && h.client == w)) {
      if (control) *control = c;
      return &h;
    }
  }
  return nullptr;
}

void X11Backend::SendXEmbed(Window to, long message, long detail, long data1, long data2) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = to;
  ev.xclient.message_type = xembed_;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(lastTime_);
  ev.xclient.data.l[1] = message;
  ev.xclient.data.l[2] = detail;
  ev.xclient.data.l[3] = data1;
  ev.xclient.data.l[4] = data2;
  XSendEvent(dpy_, to, False, NoEventMask, &ev);
}

bool X11Backend::FocusInside(Window ancestor) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy_, &focus, &revert);
  // None and PointerRoot are no windows; the walk ends at the root.
  for (int depth = 0; focus > 1 && depth < 64; ++depth) {
    if (focus == ancestor) return true;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy_, focus, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    if (focus == root) return false;
    focus = parent;
  }
  return false;
}

void X11Backend::ReadXEmbedInfo(ForeignHost& h) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  h.clientWants = true;  // a client without the property is shown as it is
  if (XGetWindowProperty(dpy_, h.client, xembedInfo_, 0, 2, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    if (format == 32 && count >= 2) h.clientWants = (reinterpret_cast<unsigned long*>(data)[1] & kXEmbedMapped) != 0;
    XFree(data);
  }
}

void X11Backend::UngrabForeignKeys(ForeignHost& h) {
  if (!h.keysGrabbed) return;
  h.keysGrabbed = false;
  XUngrabKeyboard(dpy_, CurrentTime);
}

void X11Backend::SizeClient(const ForeignHost& h, bool tell) {
  const int width = std::max(1, int(h.rect.right - h.rect.left));
  const int height = std::max(1, int(h.rect.bottom - h.rect.top));
  XMoveResizeWindow(dpy_, h.client, 0, 0, unsigned(width), unsigned(height));
  if (!tell) return;
  // A request that changed nothing brings the client no event: it hears its size anyway.
  XEvent ev{};
  ev.xconfigure.type = ConfigureNotify;
  ev.xconfigure.event = h.client;
  ev.xconfigure.window = h.client;
  ev.xconfigure.x = 0;
  ev.xconfigure.y = 0;
  ev.xconfigure.width = width;
  ev.xconfigure.height = height;
  ev.xconfigure.border_width = 0;
  ev.xconfigure.above = 0;
  ev.xconfigure.override_redirect = False;
  XSendEvent(dpy_, h.client, False, StructureNotifyMask, &ev);
}

void X11Backend::ApplyForeignMapping(ForeignHost& h) {
  const bool clientShown = h.client && h.clientWants;
  if (h.client && clientShown != h.clientMapped) {
    if (clientShown)
      XMapWindow(dpy_, h.client);
    else
      XUnmapWindow(dpy_, h.client);
    h.clientMapped = clientShown;
  }
  const bool hostShown = clientShown && !h.shown.empty();
  if (hostShown == h.hostMapped) return;
  h.hostMapped = hostShown;
  if (!hostShown) {
    XUnmapWindow(dpy_, h.xwin);
    return;
  }
  XMapWindow(dpy_, h.xwin);
  // Shown again while the control has the focus (its form came back): the keys go in.
  if (h.focused) FocusClientIfOurs(h);
}

void X11Backend::FocusClientIfOurs(ForeignHost& h) {
  if (!h.embedded || !h.hostMapped || !h.clientMapped) return;
  auto t = wins_.find(h.top);
  if (t == wins_.end()) return;
  // Only from our own top-level window: the keyboard another program has now (its FocusIn
  // for us may still be on its way, or old) is not taken from it.
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy_, &focus, &revert);
  if (focus == t->second.xwin) XSetInputFocus(dpy_, h.client, RevertToParent, CurrentTime);
}

void X11Backend::EmbedClient(HWND control, ForeignHost& h, Window client) {
  (void)control;
  if (h.client) LoseClient(h, true);  // a second client takes the place of the first
  h.client = client;
  XSelectInput(dpy_, client, StructureNotifyMask | PropertyChangeMask);
  // Should this program end without handing it back, the server does: the client's window
  // outlives our host.
  XAddToSaveSet(dpy_, client);
  ReadXEmbedInfo(h);
  SizeClient(h, false);
  SendXEmbed(client, kEmbeddedNotify, 0, long(h.xwin), kXEmbedVersion);
  h.embedded = true;
  if (h.active) SendXEmbed(client, kWindowActivate, 0, 0, 0);
  if (h.focused) SendXEmbed(client, kFocusIn, kFocusCurrent, 0, 0);
  if (h.modal) SendXEmbed(client, kModalityOn, 0, 0, 0);
  ApplyForeignMapping(h);
}

void X11Backend::LoseClient(ForeignHost& h, bool handBack) {
  if (!h.client) return;
  const Window client = h.client;
  h.client = 0;
  h.embedded = false;
  h.clientMapped = false;
  if (handBack) {
    // Ends the embedding as the protocol has it: the client goes back to the root, where
    // its program sees it leave and may take it away or destroy it.
    XSelectInput(dpy_, client, NoEventMask);
    XUnmapWindow(dpy_, client);
    XReparentWindow(dpy_, client, root_, 0, 0);
    XRemoveFromSaveSet(dpy_, client);
  }
  if (h.hostMapped) {
    XUnmapWindow(dpy_, h.xwin);
    h.hostMapped = false;
  }
}

bool X11Backend::DispatchForeign(XEvent& ev) {
  HWND control = nullptr;
  if ((ev.type == KeyPress || ev.type == KeyRelease) && ev.xkey.send_event) {
    // A key the client hands back to us (the window's own keys, typed while the client
    // had the focus): as if typed here, where the host control has our focus. Dispatched
    // outside the lock, which the key's handling takes.
    bool fromClient;
    {
      std::lock_guard<std::mutex> lock(mu_);
      ForeignHost* h = hosts_.empty() ? nullptr : HostOfX(ev.xkey.window, &control);
      fromClient = h && h->xwin == ev.xkey.window && h->client && h->embedded;
    }
    if (!fromClient) return false;
    // Keys the user let go of while the client had the keyboard are up for us again before
    // this one comes (an Alt released alone chooses the menu bar only with nothing else
    // down): the release of a key pressed here went to the client, which keeps most keys.
    ReleaseKeysUpOnServer(KeyCode(ev.xkey.keycode), ev.xkey.state, DWORD(ev.xkey.time));
    DispatchKey(ev.xkey, ev.type == KeyPress);
    return true;
  }
  std::lock_guard<std::mutex> lock(mu_);
  if (hosts_.empty()) return false;
  switch (ev.type) {
    case ReparentNotify: {
      const XReparentEvent& r = ev.xreparent;
      ForeignHost* into = HostOfX(r.parent, &control);
      if (into && into->xwin == r.parent) {
        if (into->client != r.window) EmbedClient(control, *into, r.window);
        Flush();
        return true;
      }
      ForeignHost* from = HostOfX(r.window, &control);
      if (from && from->client == r.window) {
        // Taken away by its program: nothing of it shows here any more.
        LoseClient(*from, false);
        XSelectInput(dpy_, r.window, NoEventMask);
        Flush();
        return true;
      }
      return HostOfX(r.event, nullptr) != nullptr;
    }
    case DestroyNotify: {
      ForeignHost* h = HostOfX(ev.xdestroywindow.window, &control);
      if (h && h->client == ev.xdestroywindow.window) {
        LoseClient(*h, false);
        Flush();
      }
      return h != nullptr || HostOfX(ev.xdestroywindow.event, nullptr) != nullptr;
    }
    case MapRequest: {
      ForeignHost* h = HostOfX(ev.xmaprequest.parent, &control);
      if (!h) return false;
      // The client maps itself: shown when its embedding says it wants to be.
      if (h->client == ev.xmaprequest.window) {
        if (!h->clientMapped && h->clientWants) {
          XMapWindow(dpy_, h->client);
          h->clientMapped = true;
          ApplyForeignMapping(*h);
        }
      }
      Flush();
      return true;
    }
    case ConfigureRequest: {
      ForeignHost* h = HostOfX(ev.xconfigurerequest.parent, &control);
      if (!h) return false;
      // It keeps the host's size whatever it asks for.
      if (h->client == ev.xconfigurerequest.window) SizeClient(*h, true);
      Flush();
      return true;
    }
    case PropertyNotify: {
      ForeignHost* h = HostOfX(ev.xproperty.window, &control);
      if (!h || h->client != ev.xproperty.window) return false;
      if (ev.xproperty.atom == xembedInfo_) {
        ReadXEmbedInfo(*h);
        ApplyForeignMapping(*h);
        Flush();
      }
      return true;
    }
    case ClientMessage: {
      if (ev.xclient.message_type != xembed_ || ev.xclient.format != 32) return false;
      ForeignHost* h = HostOfX(ev.xclient.window, &control);
      if (!h || h->xwin != ev.xclient.window) return false;
      const long message = ev.xclient.data.l[1];
      if (!h->embedded) return true;
      if (message == kRequestFocus) input::ForeignFocusRequest(control);
      if (message == kFocusNext || message == kFocusPrev) input::ForeignFocusMove(control, message == kFocusNext);
      // Anything else is used up and changes nothing: the accelerators a client registers
      // (REGISTER/UNREGISTER_ACCELERATOR) are never run from here, since the keys it owns
      // reach it while it has the focus and ours come back to us; messages of a later
      // version of the protocol are unknown here.
      return true;
    }
    case CreateNotify: {
      // A client made as the host's child from the start (a GtkPlug given the host's id
      // creates its window there rather than reparenting it).
      const XCreateWindowEvent& c = ev.xcreatewindow;
      ForeignHost* h = HostOfX(c.parent, &control);
      if (!h || h->xwin != c.parent) return HostOfX(c.window, nullptr) != nullptr;
      if (!h->client) EmbedClient(control, *h, c.window);
      Flush();
      return true;
    }
    case MapNotify:
    case UnmapNotify:
    case ConfigureNotify:
    case GravityNotify:
      // Our own requests coming back, on the host or on its client.
      return HostOfX(ev.xany.window, nullptr) != nullptr;
    default: return false;
  }
}

}  // namespace klv::platform::x11
