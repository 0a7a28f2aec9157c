// The x11 backend's CLIPBOARD: text both ways (UTF8_STRING, STRING, TEXT), large texts in
// pieces (INCR), and line breaks converted at the boundary: X programs expect LF, the
// window layer's text has CR LF. What we hold in other forms (text/html, text/rtf) is
// offered under those targets, beside the text or alone (a picture as image/png), and
// another program's forms other than text are read by MIME type when asked for.
#include <dlfcn.h>
#include <poll.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "platform/backend/x11/X11Backend.h"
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

bool X11Backend::SetClipboardText(const std::string& utf8) { return SetClipboardContent(&utf8, {}); }

bool X11Backend::SetClipboardContent(const std::string* utf8, std::vector<ClipboardItem> items) {
  std::vector<std::pair<Atom, std::string>> targets;
  for (ClipboardItem& it : items) targets.emplace_back(XInternAtom(dpy_, it.mime.c_str(), False), std::move(it.data));
  Time t;
  {
    std::lock_guard<std::mutex> lock(mu_);
    clipText_ = utf8 ? ToXLineBreaks(*utf8) : std::string();
    clipHasText_ = utf8 != nullptr;
    clipItems_ = std::move(targets);
    ownClipboard_ = true;
    t = lastTime_;
  }
  XSetSelectionOwner(dpy_, a_.clipboard, clipWin_, t);
  bool owner = XGetSelectionOwner(dpy_, a_.clipboard) == clipWin_;
  if (!owner) {
    std::lock_guard<std::mutex> lock(mu_);
    ownClipboard_ = false;
    clipText_.clear();
    clipItems_.clear();
  }
  Flush();
  return owner;
}

bool X11Backend::ConvertTarget(Atom target, Window requestor, Atom property, const std::string& text) {
  bool hasText;
  std::vector<Atom> itemTargets;
  std::string itemData;
  bool isItem = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    hasText = clipHasText_;
    for (const auto& [atom, bytes] : clipItems_) {
      itemTargets.push_back(atom);
      if (atom == target) {
        itemData = bytes;
        isItem = true;
      }
    }
  }
  if (target == a_.targets) {
    std::vector<Atom> targets{a_.targets, a_.timestamp};
    if (hasText) targets.insert(targets.end(), {a_.utf8String, XA_STRING, a_.text});
    targets.insert(targets.end(), itemTargets.begin(), itemTargets.end());
    XChangeProperty(dpy_, requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(targets.data()), int(targets.size()));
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
  if (isItem) {
    data = std::move(itemData);
    type = target;
  } else if (!hasText) {
    return false;
  } else if (target == a_.utf8String || target == a_.text) {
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

void X11Backend::InitForeignReads() {
  for (unsigned i = 0; i < 4; ++i) {
    const std::string name = "KLV_SELECTION" + (i ? std::to_string(i) : std::string());
    readProps_[i] = XInternAtom(dpy_, name.c_str(), False);
  }
  escapeKey_ = XKeysymToKeycode(dpy_, XK_Escape);
}

bool X11Backend::MatchesWait(const XEvent& ev, const SelectionWait& want) {
  if (ev.type != want.type) return false;
  if (ev.type == SelectionNotify) {
    const XSelectionEvent& s = ev.xselection;
    // The answer to this very request: a refusal names no property; an owner that
    // gives no time (CurrentTime) is taken at its word.
    return s.requestor == want.requestor && s.selection == want.selection && s.target == want.target &&
           (s.property == want.property || s.property == 0) && (s.time == want.time || s.time == CurrentTime);
  }
  const XPropertyEvent& p = ev.xproperty;
  return p.window == want.requestor && p.atom == want.property && p.state == PropertyNewValue;
}

namespace {

// What a waiting read serves at once, taken out of the event queue: other programs'
// requests for what we hold (else two programs of ours reading from each other would
// wait for each other), the window manager's ping, and Escape, which cancels.
struct ServeMatch {
  Window clipWin;
  Atom wmProtocols, netWmPing;
  KeyCode escape;  // 0 on a thread that does not pump events: keys are not ours to take
};

Bool ServedWhileWaiting(Display*, XEvent* ev, XPointer arg) {
  const ServeMatch* m = reinterpret_cast<const ServeMatch*>(arg);
  switch (ev->type) {
    case SelectionRequest:
    case SelectionClear: return True;
    case PropertyNotify: return ev->xproperty.window != m->clipWin && ev->xproperty.state == PropertyDelete;
    case ClientMessage:
      return ev->xclient.message_type == m->wmProtocols && Atom(ev->xclient.data.l[0]) == m->netWmPing;
    case KeyPress: return m->escape && ev->xkey.keycode == m->escape;
    default: return False;
  }
}

}  // namespace

X11Backend::WaitEnd X11Backend::WaitSelectionEvent(const SelectionWait& want, XEvent& out, Deadline deadline) {
  const bool pumping = pumpThread_.load() == std::this_thread::get_id();
  const ServeMatch serve{clipWin_, a_.wmProtocols, a_.netWmPing, pumping ? escapeKey_ : KeyCode(0)};
  auto pred = [](Display*, XEvent* ev, XPointer arg) -> Bool {
    return MatchesWait(*ev, *reinterpret_cast<const SelectionWait*>(arg));
  };
  for (;;) {
    {
      // The event pump may have taken it off the queue on another thread.
      std::lock_guard<std::mutex> lock(mu_);
      for (auto it = clipEvents_.begin(); it != clipEvents_.end(); ++it) {
        if (MatchesWait(*it, want)) {
          out = *it;
          clipEvents_.erase(it);
          return WaitEnd::Got;
        }
      }
    }
    if (XCheckIfEvent(dpy_, &out, pred, reinterpret_cast<XPointer>(const_cast<SelectionWait*>(&want))))
      return WaitEnd::Got;
    XEvent ev;
    while (XCheckIfEvent(dpy_, &ev, ServedWhileWaiting, reinterpret_cast<XPointer>(const_cast<ServeMatch*>(&serve)))) {
      if (ev.type == KeyPress) return WaitEnd::Cancelled;  // its release reaches the window alone: harmless
      Dispatch(ev);
    }
    input::ServeSentMessages();
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return WaitEnd::Timeout;
    const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
    // The wake-up descriptor tells the pumping thread that a message was sent to it; only
    // that thread may take the wake-up.
    pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    Flush();
    if (poll(fds, pumping ? 2 : 1, std::min(left, 50)) > 0 && pumping && (fds[1].revents & POLLIN)) {
      uint64_t count = 0;
      ssize_t r = read(wakeFd_, &count, sizeof count);
      (void)r;
    }
    // Whatever arrived goes into Xlib's queue, where the checks above look.
    XEventsQueued(dpy_, QueuedAfterReading);
  }
}

ClipboardRead X11Backend::ReadReply(const SelectionWait& request, std::string& bytes, Atom& type, Deadline end) {
  const Window w = request.requestor;
  const Atom prop = request.property;
  // The size first: a property larger than the limit is never fetched.
  auto size = [&](Atom& t, int& format, unsigned long& left) {
    unsigned long count = 0;
    unsigned char* data = nullptr;
    t = 0;
    format = 0;
    left = 0;
    const bool ok =
        XGetWindowProperty(dpy_, w, prop, 0, 0, False, AnyPropertyType, &t, &format, &count, &left, &data) == Success;
    if (data) XFree(data);
    return ok;
  };
  // Takes the whole property (and deletes it, which asks an incremental sender for more).
  auto take = [&](std::string& into, Atom& t, int& format) {
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, w, prop, 0, 0x1FFFFFFF, True, AnyPropertyType, &t, &format, &count, &left, &data) !=
        Success)
      return false;
    if (data) {
      // Xlib hands 32-bit items over as longs.
      into.append(reinterpret_cast<const char*>(data),
                  size_t(count) * (format == 32 ? sizeof(long) : size_t(format / 8)));
      XFree(data);
    }
    Flush();
    return true;
  };
  Atom t = 0;
  int format = 0;
  unsigned long left = 0;
  if (!size(t, format, left) || t == 0) return ClipboardRead::NoText;
  if (t != a_.incr) {
    if (left > limits_.maxBytes) {
      XDeleteProperty(dpy_, w, prop);
      Flush();
      return ClipboardRead::TooLarge;
    }
    if (!take(bytes, t, format) || format != 8) return ClipboardRead::NoText;
    type = t;
    return ClipboardRead::Ok;
  }
  // In pieces: the announcement says how much at least; each new value of the property
  // is one piece, an empty one ends it. Deleting the announcement starts the transfer.
  std::string announced;
  if (!take(announced, t, format)) return ClipboardRead::NoText;
  if (format == 32 && announced.size() >= sizeof(long) &&
      size_t(*reinterpret_cast<const long*>(announced.data())) > limits_.maxBytes)
    return ClipboardRead::TooLarge;
  SelectionWait piece{PropertyNotify, w, request.selection, request.target, prop, request.time};
  bytes.clear();
  for (;;) {
    XEvent ev;
    const Deadline due = std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(limits_.answerMs));
    switch (WaitSelectionEvent(piece, ev, due)) {
      case WaitEnd::Got: break;
      case WaitEnd::Timeout: return ClipboardRead::Stalled;
      case WaitEnd::Cancelled: return ClipboardRead::Cancelled;
    }
    // The announcement's own creation also comes as a new value: gone by now.
    if (!size(t, format, left) || t == 0) continue;
    if (format != 8) return ClipboardRead::NoText;
    if (bytes.size() + left > limits_.maxBytes) {
      XDeleteProperty(dpy_, w, prop);
      Flush();
      return ClipboardRead::TooLarge;
    }
    const size_t before = bytes.size();
    if (!take(bytes, t, format)) return ClipboardRead::NoText;
    if (bytes.size() == before) break;
    type = t;
  }
  return ClipboardRead::Ok;
}

ClipboardRead X11Backend::ConvertAndRead(Atom selection, Atom target, Time time, std::string& bytes, Atom& type) {
  const Atom prop = readProps_[nextReadProp_++ % 4];
  XDeleteProperty(dpy_, clipWin_, prop);
  {
    // Replies to requests of ours that were given up are of no use any more.
    std::lock_guard<std::mutex> lock(mu_);
    clipEvents_.clear();
  }
  XConvertSelection(dpy_, selection, target, prop, clipWin_, time);
  Flush();
  const Deadline end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits_.totalMs);
  const SelectionWait answer{SelectionNotify, clipWin_, selection, target, prop, time};
  XEvent ev;
  const Deadline due = std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(limits_.answerMs));
  switch (WaitSelectionEvent(answer, ev, due)) {
    case WaitEnd::Got: break;
    case WaitEnd::Timeout: return ClipboardRead::NoAnswer;
    case WaitEnd::Cancelled: return ClipboardRead::Cancelled;
  }
  if (ev.xselection.property == 0) return ClipboardRead::NoText;  // the owner cannot give this target
  type = 0;
  return ReadReply(answer, bytes, type, end);
}

ClipboardRead X11Backend::ReadClipboardText(std::string& utf8) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (ownClipboard_) {
      if (!clipHasText_) return ClipboardRead::NoText;
      utf8 = FromXLineBreaks(clipText_);
      return ClipboardRead::Ok;
    }
  }
  if (XGetSelectionOwner(dpy_, a_.clipboard) == 0) return ClipboardRead::NoText;
  std::string bytes;
  Atom type = 0;
  ClipboardRead r = ConvertAndRead(a_.clipboard, a_.utf8String, CurrentTime, bytes, type);
  // Only an owner that said it has no UTF-8 is asked for Latin-1: one that did not
  // answer is not waited for twice.
  if (r == ClipboardRead::NoText) {
    bytes.clear();
    r = ConvertAndRead(a_.clipboard, XA_STRING, CurrentTime, bytes, type);
  }
  if (r != ClipboardRead::Ok) return r;
  utf8 = FromXLineBreaks(ForeignTextToUtf8(std::move(bytes), type == XA_STRING));
  return ClipboardRead::Ok;
}

uint64_t X11Backend::ClipboardOwnerId() { return XGetSelectionOwner(dpy_, a_.clipboard); }

ClipboardRead X11Backend::ReadClipboardBytes(const std::string& mime, std::string& bytes) {
  const Atom target = XInternAtom(dpy_, mime.c_str(), False);
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (ownClipboard_) {
      for (const auto& [atom, data] : clipItems_)
        if (atom == target) {
          bytes = data;
          return ClipboardRead::Ok;
        }
      return ClipboardRead::NoText;
    }
  }
  if (XGetSelectionOwner(dpy_, a_.clipboard) == 0) return ClipboardRead::NoText;
  Atom type = 0;
  bytes.clear();
  return ConvertAndRead(a_.clipboard, target, CurrentTime, bytes, type);
}

// The clipboard manager protocol: convert CLIPBOARD_MANAGER to SAVE_TARGETS with the targets
// to keep in the property; the manager then asks us for each of them (served while we
// wait) and answers the conversion, naming no property when it could not keep them.
ClipboardHandOver X11Backend::HandClipboardToManager() {
  bool hasText;
  std::vector<Atom> targets;
  Time t;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!ownClipboard_) return ClipboardHandOver::NotOurs;
    hasText = clipHasText_;
    for (const auto& item : clipItems_) targets.push_back(item.first);
    t = lastTime_;
  }
  const Atom manager = XInternAtom(dpy_, "CLIPBOARD_MANAGER", False);
  if (XGetSelectionOwner(dpy_, manager) == 0) return ClipboardHandOver::NoManager;
  const Atom saveTargets = XInternAtom(dpy_, "SAVE_TARGETS", False);
  if (hasText) targets.insert(targets.begin(), {a_.utf8String, XA_STRING});
  const Atom prop = readProps_[nextReadProp_++ % 4];
  XChangeProperty(dpy_, clipWin_, prop, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(targets.data()),
                  int(targets.size()));
  {
    std::lock_guard<std::mutex> lock(mu_);
    clipEvents_.clear();
  }
  XConvertSelection(dpy_, manager, saveTargets, prop, clipWin_, t);
  Flush();
  const SelectionWait answer{SelectionNotify, clipWin_, manager, saveTargets, prop, t};
  XEvent ev;
  const Deadline due = std::chrono::steady_clock::now() + std::chrono::milliseconds(kClipboardHandOverMs);
  if (WaitSelectionEvent(answer, ev, due) != WaitEnd::Got) return ClipboardHandOver::NoAnswer;
  return ev.xselection.property == 0 ? ClipboardHandOver::Refused : ClipboardHandOver::Saved;
}

bool X11Backend::GetClipboardText(std::string& utf8) { return ReadClipboardText(utf8) == ClipboardRead::Ok; }

void SetForeignReadLimits(Backend& backend, size_t maxBytes, int answerMs, int totalMs) {
  if (auto* x11 = dynamic_cast<X11Backend*>(&backend)) x11->SetForeignReadLimits({maxBytes, answerMs, totalMs});
}

}  // namespace klv::platform::x11
