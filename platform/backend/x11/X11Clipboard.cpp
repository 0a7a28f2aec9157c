// The x11 backend's CLIPBOARD: text both ways (UTF8_STRING, STRING, TEXT), large texts in
// pieces (INCR), and line breaks converted at the boundary: X programs expect LF, the
// window layer's text has CR LF.
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

#include "platform/backend/x11/X11BackendImpl.h"

#include <X11/extensions/Xfixes.h>

namespace klv::platform::x11 {

// The XFixes library is loaded when present rather than linked: without it we only learn
// that the clipboard changed when we lose it ourselves.
void X11Backend::WatchClipboardOwner() {
  void* lib = dlopen("libXfixes.so.3", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return;
  using QueryFn = Bool (*)(Display*, int*, int*);
  using SelectFn = void (*)(Display*, Window, Atom, unsigned long);
  auto query = reinterpret_cast<QueryFn>(dlsym(lib, "XFixesQueryExtension"));
  auto select = reinterpret_cast<SelectFn>(dlsym(lib, "XFixesSelectSelectionInput"));
  int eventBase = 0, errorBase = 0;
  if (!query || !select || !query(dpy_, &eventBase, &errorBase)) {
    dlclose(lib);
    return;
  }
  select(dpy_, root_, a_.clipboard, XFixesSetSelectionOwnerNotifyMask);
  fixesEventBase_ = eventBase;
  // The library stays loaded: Xlib keeps pointers into it for the extension's events.
}

bool X11Backend::SetClipboardText(const std::string& utf8) {
  Time t;
  {
    std::lock_guard<std::mutex> lock(mu_);
    clipText_ = ToXLineBreaks(utf8);
    ownClipboard_ = true;
    t = lastTime_;
  }
  XSetSelectionOwner(dpy_, a_.clipboard, clipWin_, t);
  bool owner = XGetSelectionOwner(dpy_, a_.clipboard) == clipWin_;
  if (!owner) {
    std::lock_guard<std::mutex> lock(mu_);
    ownClipboard_ = false;
    clipText_.clear();
  }
  Flush();
  return owner;
}

bool X11Backend::ConvertTarget(Atom target, Window requestor, Atom property, const std::string& text) {
  if (target == a_.targets) {
    Atom targets[] = {a_.targets, a_.utf8String, XA_STRING, a_.text, a_.timestamp};
    XChangeProperty(dpy_, requestor, property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(targets),
                    5);
    return true;
  }
  if (target == a_.timestamp) {
    long t;
    {
      std::lock_guard<std::mutex> lock(mu_);
      t = long(lastTime_);
    }
    XChangeProperty(dpy_, requestor, property, XA_INTEGER, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&t),
                    1);
    return true;
  }
  std::string data;
  Atom type;
  if (target == a_.utf8String || target == a_.text) {
    data = text;
    type = a_.utf8String;
  } else if (target == XA_STRING) {
    data = Utf8ToLatin1(text);
    type = XA_STRING;
  } else {
    return false;
  }
  if (data.size() > IncrChunk()) {
    // Too large for one property: announce the size and hand the text over in pieces,
    // one each time the requestor deletes the property (the incremental protocol).
    XSelectInput(dpy_, requestor, PropertyChangeMask);
    long size = long(data.size());
    XChangeProperty(dpy_, requestor, property, a_.incr, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&size),
                    1);
    std::lock_guard<std::mutex> lock(mu_);
    if (incr_.size() >= 8) incr_.pop_front();  // a requestor that never came back
    incr_.push_back(IncrTransfer{requestor, property, type, std::move(data), 0});
    return true;
  }
  XChangeProperty(dpy_, requestor, property, type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
  return true;
}

size_t X11Backend::IncrChunk() {
  // Well below the largest request, so that every server and client takes a piece.
  size_t limit = size_t(XMaxRequestSize(dpy_)) * 4;
  return std::min<size_t>(limit > 1024 ? limit - 1024 : limit, 256 * 1024);
}

// The requestor of an incremental transfer deleted the property: the next piece, and an
// empty one at the end.
bool X11Backend::ContinueIncr(const XPropertyEvent& ev) {
  if (ev.state != PropertyDelete) return false;
  std::lock_guard<std::mutex> lock(mu_);
  for (auto it = incr_.begin(); it != incr_.end(); ++it) {
    if (it->requestor != ev.window || it->property != ev.atom) continue;
    size_t n = std::min(IncrChunk(), it->data.size() - it->offset);
    XChangeProperty(dpy_, it->requestor, it->property, it->type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(it->data.data() + it->offset), int(n));
    it->offset += n;
    if (n == 0) {
      XSelectInput(dpy_, it->requestor, NoEventMask);
      incr_.erase(it);
    }
    Flush();
    return true;
  }
  return false;
}

void X11Backend::ServeSelection(const XSelectionRequestEvent& req) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = req.requestor;
  reply.xselection.selection = req.selection;
  reply.xselection.target = req.target;
  reply.xselection.time = req.time;
  reply.xselection.property = 0;
  std::string text;
  bool own;
  {
    std::lock_guard<std::mutex> lock(mu_);
    own = ownClipboard_;
    text = clipText_;
  }
  if (own && req.selection == a_.clipboard) {
    // Old clients may pass no property: the target's name then serves as one.
    Atom property = req.property ? req.property : req.target;
    if (req.target == a_.multiple) {
      // A list of (target, property) pairs; failed ones get their property set to None.
      Atom type = 0;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (req.property &&
          XGetWindowProperty(dpy_, req.requestor, req.property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                             &after, &data) == Success &&
          data && format == 32) {
        Atom* pairs = reinterpret_cast<Atom*>(data);
        for (unsigned long i = 0; i + 1 < count; i += 2) {
          if (!ConvertTarget(pairs[i], req.requestor, pairs[i + 1], text)) pairs[i + 1] = 0;
        }
        XChangeProperty(dpy_, req.requestor, req.property, a_.atomPair, 32, PropModeReplace, data, int(count));
        reply.xselection.property = req.property;
      }
      if (data) XFree(data);
    } else if (ConvertTarget(req.target, req.requestor, property, text)) {
      reply.xselection.property = property;
    }
  }
  XSendEvent(dpy_, req.requestor, False, 0, &reply);
  Flush();
}

bool X11Backend::WaitClipboardEvent(int type, XEvent& out, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  struct Match {
    Window w;
    int type;
    Atom prop;
  } match{clipWin_, type, a_.klvSelection};
  auto pred = [](Display*, XEvent* ev, XPointer arg) -> Bool {
    const Match* m = reinterpret_cast<const Match*>(arg);
    if (ev->type != m->type) return False;
    if (ev->type == SelectionNotify) return ev->xselection.requestor == m->w;
    if (ev->type == PropertyNotify)
      return ev->xproperty.window == m->w && ev->xproperty.atom == m->prop && ev->xproperty.state == PropertyNewValue;
    return False;
  };
  for (;;) {
    {
      // The event pump may have taken it off the queue on another thread.
      std::lock_guard<std::mutex> lock(mu_);
      for (auto it = clipEvents_.begin(); it != clipEvents_.end(); ++it) {
        if (pred(dpy_, &*it, reinterpret_cast<XPointer>(&match))) {
          out = *it;
          clipEvents_.erase(it);
          return true;
        }
      }
    }
    if (XCheckIfEvent(dpy_, &out, pred, reinterpret_cast<XPointer>(&match))) return true;
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
    pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
    poll(&fd, 1, std::min(left, 20));
  }
}

bool X11Backend::ReceiveSelection(Atom target, std::string& out) {
  // Drop a stale reply or property change from an earlier, timed-out request.
  XDeleteProperty(dpy_, clipWin_, a_.klvSelection);
  {
    std::lock_guard<std::mutex> lock(mu_);
    clipEvents_.clear();
  }
  XConvertSelection(dpy_, a_.clipboard, target, a_.klvSelection, clipWin_, CurrentTime);
  Flush();
  XEvent ev;
  for (;;) {
    if (!WaitClipboardEvent(SelectionNotify, ev, kClipboardTimeoutMs)) return false;
    if (ev.xselection.target == target) break;  // an answer to this request
  }
  if (ev.xselection.property == 0) return false;  // the owner cannot give this target

  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy_, clipWin_, a_.klvSelection, 0, 0x1FFFFFFF, True, AnyPropertyType, &type, &format, &count,
                         &after, &data) != Success)
    return false;
  std::string bytes;
  if (type == a_.incr) {
    // Large texts come in pieces: each new value is one piece, an empty one ends it.
    if (data) XFree(data);
    Flush();
    for (;;) {
      if (!WaitClipboardEvent(PropertyNotify, ev, kClipboardTimeoutMs)) return false;
      data = nullptr;
      if (XGetWindowProperty(dpy_, clipWin_, a_.klvSelection, 0, 0x1FFFFFFF, True, AnyPropertyType, &type, &format,
                             &count, &after, &data) != Success)
        return false;
      Flush();
      // The property's own creation (the size announcement) also comes as a new value:
      // that one is gone by now and does not end the transfer.
      if (type == 0) continue;
      if (!data) return false;
      size_t n = size_t(count) * size_t(format / 8);
      bytes.append(reinterpret_cast<const char*>(data), n);
      XFree(data);
      if (n == 0) break;
    }
  } else {
    if (!data) return false;
    if (format == 8) bytes.assign(reinterpret_cast<const char*>(data), size_t(count));
    XFree(data);
    if (format != 8) return false;
  }
  out = type == XA_STRING ? Latin1ToUtf8(bytes) : bytes;
  return true;
}

bool X11Backend::GetClipboardText(std::string& utf8) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (ownClipboard_) {
      utf8 = FromXLineBreaks(clipText_);
      return true;
    }
  }
  if (XGetSelectionOwner(dpy_, a_.clipboard) == 0) return false;
  std::string text;
  if (!ReceiveSelection(a_.utf8String, text) && !ReceiveSelection(XA_STRING, text)) return false;
  utf8 = FromXLineBreaks(text);
  return true;
}

}  // namespace klv::platform::x11
