// Drag and drop with other programs over XDND: as a target, top-level windows announce
// XdndAware; files (text/uri-list) dragged over a window with a file drag handler go to
// it with the action the other program proposes, files dropped on a window that takes
// files reach it as WM_DROPFILES (platform/FileDrop.h), text dropped on them goes to the
// window's text drop handler (platform/TextDrop.h); as a source, a drag of this program
// that leaves its windows offers its files and text through XdndSelection to the
// XdndAware window under the mouse, with copy, move and link (or asking the other
// program's user). A target's request to delete the dragged data is never obeyed.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileDrop.h"
#include "platform/TextDrop.h"
#include "platform/backend/x11/X11BackendImpl.h"

namespace klv::platform::x11 {

namespace {

constexpr long kXdndVersion = 5;
// How long a drop waits for the target's answer to the last position.
constexpr int kStatusTimeoutMs = 1000;

struct DndAtoms {
  Atom aware, enter, position, status, leave, drop, finished, selection, actionCopy, typeList, textUtf8, textPlain,
      textHtml, uriList, actionMove, actionLink, actionAsk, actionList, actionDescription;
};

// The state of both sides; one drag at a time in each direction.
struct DndState {
  DndAtoms a{};
  Window srcWin = 0;  // ours: owns XdndSelection, gets the targets' answers
  // Source side.
  Window target = 0;
  long targetVersion = 0;
  bool accepted = false;
  bool statusPending = false;
  bool ownSelection = false;
  ForeignDragData data;
  // Target side.
  Window source = 0;
  Window into = 0;          // our window the drag is over
  Atom type = 0;            // the text type we take from the source (0: nothing we can use)
  bool uris = false;        // the source offers text/uri-list
  bool files = false;       // the drag is taken as files by the window it is over
  uint32_t proposed = 0;    // the drop effect the source asks for (8: ask the user)
  uint32_t fileEffect = 0;  // what a file drag handler takes (0: none is there)
  POINT pos{0, 0};
  bool accept = false;
};
DndState gDnd;

void EndSourceDrag();

}  // namespace

void X11Backend::InitDnd() {
  DndAtoms& a = gDnd.a;
  struct {
    Atom* atom;
    const char* name;
  } names[] = {{&a.aware, "XdndAware"},
               {&a.enter, "XdndEnter"},
               {&a.position, "XdndPosition"},
               {&a.status, "XdndStatus"},
               {&a.leave, "XdndLeave"},
               {&a.drop, "XdndDrop"},
               {&a.finished, "XdndFinished"},
               {&a.selection, "XdndSelection"},
               {&a.actionCopy, "XdndActionCopy"},
               {&a.typeList, "XdndTypeList"},
               {&a.textUtf8, "text/plain;charset=utf-8"},
               {&a.textPlain, "text/plain"},
               {&a.textHtml, "text/html"},
               {&a.uriList, "text/uri-list"},
               {&a.actionMove, "XdndActionMove"},
               {&a.actionLink, "XdndActionLink"},
               {&a.actionAsk, "XdndActionAsk"},
               {&a.actionList, "XdndActionList"},
               {&a.actionDescription, "XdndActionDescription"}};
  for (auto& n : names) *n.atom = XInternAtom(dpy_, n.name, False);
  XSetWindowAttributes attrs{};
  gDnd.srcWin =
      XCreateWindow(dpy_, root_, -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, CWEventMask, &attrs);
}

void X11Backend::MakeDndAware(Window w) {
  long version = kXdndVersion;
  XChangeProperty(dpy_, w, gDnd.a.aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&version), 1);
}

namespace {

void SendDndMessage(Display* dpy, Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.display = dpy;
  ev.xclient.window = to;
  ev.xclient.message_type = type;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = l0;
  ev.xclient.data.l[1] = l1;
  ev.xclient.data.l[2] = l2;
  ev.xclient.data.l[3] = l3;
  ev.xclient.data.l[4] = l4;
  XSendEvent(dpy, to, False, NoEventMask, &ev);
}

// The XdndAware version of w (0: not aware).
long AwareVersion(Display* dpy, Window w) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long version = 0;
  if (XGetWindowProperty(dpy, w, gDnd.a.aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
          Success &&
      data && count == 1 && format == 32)
    version = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return version;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Target side.

namespace {

// The drag from another program ended (dropped, left, or its drop failed): nothing of it
// is kept for the next one.
void EndTargetDrag() {
  gDnd.source = 0;
  gDnd.into = 0;
  gDnd.type = 0;
  gDnd.uris = false;
  gDnd.files = false;
  gDnd.fileEffect = 0;
  gDnd.accept = false;
}

// A drop effect (copy 1, move 2, link 4, ask 8) and its XDND action.
uint32_t EffectOfAction(Atom action) {
  const DndAtoms& a = gDnd.a;
  if (action == a.actionMove) return 2;
  if (action == a.actionLink) return 4;
  if (action == a.actionAsk) return 8;
  return 1;
}
Atom ActionOfEffect(uint32_t effect) {
  const DndAtoms& a = gDnd.a;
  if (effect & 2) return a.actionMove;
  if (effect & 4) return a.actionLink;
  if (effect & 8) return a.actionAsk;
  return effect ? a.actionCopy : 0;
}

// Why a drop's data could not be taken, for the user (empty: nothing to say).
std::string DropReadMessage(ClipboardRead r) {
  switch (r) {
    case ClipboardRead::TooLarge:
      return "The dropped text is larger than " + std::to_string(kForeignTextMaxBytes >> 20) +
             " MB; nothing was dropped.";
    case ClipboardRead::NoAnswer:
    case ClipboardRead::Stalled:
      return "The program the text was dragged from did not hand it over; nothing was dropped.";
    default: return {};
  }
}

}  // namespace

// The best text type among the source's: UTF-8 first, then plain text.
static Atom PickType(const std::vector<Atom>& types, Atom utf8String) {
  for (Atom want : {gDnd.a.textUtf8, utf8String, gDnd.a.textPlain})
    for (Atom t : types)
      if (t == want) return t;
  return 0;
}

bool X11Backend::DispatchDnd(XEvent& ev) {
  const DndAtoms& a = gDnd.a;
  if (ev.type == ClientMessage && ev.xany.window != gDnd.srcWin) {
    const auto& m = ev.xclient;
    const Atom t = m.message_type;
    if (gDebug && (t == a.enter || t == a.position || t == a.drop || t == a.leave))
      std::fprintf(stderr, "xdnd: target got %s\n",
                   t == a.enter      ? "enter"
                   : t == a.position ? "position"
                   : t == a.drop     ? "drop"
                                     : "leave");
    if (t == a.enter) {
      gDnd.accept = false;
      gDnd.source = Window(m.data.l[0]);
      gDnd.into = m.window;
      std::vector<Atom> types;
      if (m.data.l[1] & 1) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy_, gDnd.source, a.typeList, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                               &data) == Success &&
            data) {
          const long* list = reinterpret_cast<const long*>(data);
          for (unsigned long i = 0; i < count; ++i) types.push_back(Atom(list[i]));
        }
        if (data) XFree(data);
      }
      for (int i = 2; i < 5; ++i)
        if (m.data.l[i]) types.push_back(Atom(m.data.l[i]));
      gDnd.type = PickType(types, a_.utf8String);
      gDnd.uris = std::find(types.begin(), types.end(), a.uriList) != types.end();
      gDnd.files = false;
      return true;
    }
    if (t == a.position) {
      if (Window(m.data.l[0]) != gDnd.source) return true;
      gDnd.pos = POINT{int(m.data.l[2] >> 16) & 0xffff, int(m.data.l[2] & 0xffff)};
      gDnd.proposed = EffectOfAction(Atom(m.data.l[4]));
      // Files go to a window that handles file drags, or else to one that takes files;
      // elsewhere the drag is text, when it has any.
      gDnd.fileEffect = gDnd.uris ? FileDragAt(gDnd.pos, gDnd.proposed, nullptr) : 0;
      gDnd.files = gDnd.fileEffect == 0 && gDnd.uris && FileDropOver(gDnd.pos);
      if (gDnd.fileEffect || gDnd.files) TextDropLeave();
      gDnd.accept = gDnd.fileEffect || gDnd.files || (gDnd.type != 0 && TextDropAt(gDnd.pos, nullptr));
      const Atom action = gDnd.fileEffect ? ActionOfEffect(gDnd.fileEffect) : a.actionCopy;
      // An empty rectangle: every move is reported.
      SendDndMessage(dpy_, gDnd.source, a.status, long(m.window), gDnd.accept ? 1 : 0, 0, 0,
                     gDnd.accept ? long(action) : 0);
      Flush();
      return true;
    }
    if (t == a.leave) {
      if (Window(m.data.l[0]) == gDnd.source) {
        EndTargetDrag();
        TextDropLeave();
        FileDragLeave();
      }
      return true;
    }
    if (t == a.drop) {
      if (Window(m.data.l[0]) != gDnd.source) return true;
      const Window source = gDnd.source;
      const POINT pos = gDnd.pos;
      bool ok = false;
      ClipboardRead r = ClipboardRead::NoText;
      // The data are taken only from the owner of the drag's selection, for this drop
      // (its time), into a property of ours named for this one request: an answer
      // nobody asked for, or one to another request, is never taken for the data.
      if (gDnd.accept && gDnd.fileEffect && XGetSelectionOwner(dpy_, a.selection) == source) {
        std::string bytes;
        Atom type = 0;
        uint32_t done = 0;
        r = ConvertAndRead(a.selection, a.uriList, Time(m.data.l[2]), bytes, type);
        if (r == ClipboardRead::Ok) {
          const std::vector<std::string> paths = ParseUriList(bytes);
          if (!paths.empty()) done = FileDragAt(pos, gDnd.proposed, &paths);
        } else {
          FileDragLeave();
          const std::string why = DropReadMessage(r);
          if (!why.empty()) TextDropRefused(pos, why);
        }
        // A move is made here, so the source has nothing to delete afterwards; an asked
        // action is answered as what the user will choose, which is not known yet: a copy.
        SendDndMessage(dpy_, source, a.finished, long(m.window), done ? 1 : 0,
                       done ? long(ActionOfEffect(done & 7)) : 0, 0, 0);
        EndTargetDrag();
        Flush();
        return true;
      }
      if (gDnd.accept && gDnd.files && XGetSelectionOwner(dpy_, a.selection) == source) {
        std::string bytes;
        Atom type = 0;
        r = ConvertAndRead(a.selection, a.uriList, Time(m.data.l[2]), bytes, type);
        if (r == ClipboardRead::Ok) ok = FileDropAt(pos, ParseUriList(bytes));
        if (!ok) {
          const std::string why = DropReadMessage(r);
          if (!why.empty()) TextDropRefused(pos, why);
        }
        SendDndMessage(dpy_, source, a.finished, long(m.window), ok ? 1 : 0, ok ? long(a.actionCopy) : 0, 0, 0);
        EndTargetDrag();
        Flush();
        return true;
      }
      if (gDnd.accept && XGetSelectionOwner(dpy_, a.selection) == source) {
        std::string bytes;
        Atom type = 0;
        r = ConvertAndRead(a.selection, gDnd.type, Time(m.data.l[2]), bytes, type);
        if (r == ClipboardRead::Ok) {
          std::string text = ForeignTextToUtf8(std::move(bytes), type == XA_STRING);
          // Text ends at its first NUL.
          if (auto z = text.find('\0'); z != std::string::npos) text.resize(z);
          ok = TextDropAt(pos, &text);
        }
      }
      if (!ok) {
        TextDropLeave();
        const std::string why = DropReadMessage(r);
        if (!why.empty()) TextDropRefused(pos, why);
      }
      SendDndMessage(dpy_, source, a.finished, long(m.window), ok ? 1 : 0, ok ? long(a.actionCopy) : 0, 0, 0);
      EndTargetDrag();
      Flush();
      return true;
    }
    if (t == a.status || t == a.finished) return true;
    return false;
  }
  // An answer about the drag's selection that comes on its own (no drop of ours asked
  // for it: those are awaited where they were asked for) is not news.
  if (ev.type == SelectionNotify && ev.xselection.selection == a.selection && ev.xany.window != gDnd.srcWin)
    return true;
  if (ev.xany.window != gDnd.srcWin || !gDnd.srcWin) return false;
  // ---- source side: the answers of the target and its requests for the data.
  if (ev.type == ClientMessage) {
    const auto& m = ev.xclient;
    if (m.message_type == a.status && Window(m.data.l[0]) == gDnd.target) {
      gDnd.accepted = (m.data.l[1] & 1) != 0;
      gDnd.statusPending = false;
    } else if (m.message_type == a.finished) {
      EndSourceDrag();
    }
    return true;
  }
  if (ev.type == SelectionRequest) {
    const XSelectionRequestEvent& req = ev.xselectionrequest;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = dpy_;
    reply.xselection.requestor = req.requestor;
    reply.xselection.selection = req.selection;
    reply.xselection.target = req.target;
    reply.xselection.time = req.time;
    reply.xselection.property = 0;
    const Atom property = req.property ? req.property : req.target;
    const std::string* bytes = nullptr;
    // Any other target is refused, "DELETE" among them: the dragged files are never
    // deleted on another program's word (a move it makes, it makes itself).
    if ((req.target == a.textUtf8 || req.target == a_.utf8String || req.target == a.textPlain) &&
        !gDnd.data.Utf8Text.empty())
      bytes = &gDnd.data.Utf8Text;
    else if (req.target == a.textHtml && !gDnd.data.Html.empty())
      bytes = &gDnd.data.Html;
    else if (req.target == a.uriList && !gDnd.data.UriList.empty())
      bytes = &gDnd.data.UriList;
    if (req.target == a_.targets) {
      std::vector<Atom> list{a_.targets, a.textUtf8, a_.utf8String, a.textPlain};
      if (!gDnd.data.Html.empty()) list.push_back(a.textHtml);
      if (!gDnd.data.UriList.empty()) list.push_back(a.uriList);
      XChangeProperty(dpy_, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(list.data()), int(list.size()));
      reply.xselection.property = property;
    } else if (bytes && req.selection == a.selection) {
      if (bytes->size() > IncrChunk()) {
        // Too large for one property: in pieces, as the clipboard hands large texts over.
        XSelectInput(dpy_, req.requestor, PropertyChangeMask);
        long size = long(bytes->size());
        XChangeProperty(dpy_, req.requestor, property, a_.incr, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&size), 1);
        std::lock_guard<std::mutex> lock(mu_);
        if (incr_.size() >= 8) incr_.pop_front();  // a requestor that never came back
        incr_.push_back(IncrTransfer{req.requestor, property, req.target, *bytes, 0});
      } else {
        XChangeProperty(dpy_, req.requestor, property, req.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes->data()), int(bytes->size()));
      }
      reply.xselection.property = property;
    }
    XSendEvent(dpy_, req.requestor, False, NoEventMask, &reply);
    Flush();
    return true;
  }
  if (ev.type == SelectionClear) {
    gDnd.ownSelection = false;
    return true;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Source side.

namespace {
// A drag of ours to another program is over (dropped and finished, refused, left,
// cancelled): its data go, and the next drag starts afresh. The drag's selection stays
// ours (given up and taken again, the server could refuse it for a time older than the
// release); a late request for it finds nothing.
void EndSourceDrag() {
  gDnd.target = 0;
  gDnd.accepted = false;
  gDnd.statusPending = false;
  gDnd.data = ForeignDragData{};
}

// The XdndAware window under a screen point and its version (0 when none or our own).
Window AwareWindowAt(Display* dpy, Window root, POINT pt, long& version) {
  Window w = root;
  for (int depth = 0; depth < 16; ++depth) {
    Window child = 0;
    int x = 0, y = 0;
    if (!XTranslateCoordinates(dpy, root, w, pt.x, pt.y, &x, &y, &child) || !child) return 0;
    version = AwareVersion(dpy, child);
    if (version > 0) return child;
    w = child;
  }
  return 0;
}
}  // namespace

bool X11Backend::ForeignDragOver(POINT screenPt, const ForeignDragData& data) {
  const DndAtoms& a = gDnd.a;
  if (!gDnd.srcWin) return false;
  Time now;
  {
    std::lock_guard<std::mutex> lock(mu_);
    now = lastTime_;
  }
  long version = 0;
  Window w = AwareWindowAt(dpy_, root_, screenPt, version);
  if (gDebug) std::fprintf(stderr, "xdnd: drag at %ld,%ld over 0x%lx\n", long(screenPt.x), long(screenPt.y), w);
  if (w && HwndOf(w)) w = 0;  // our own windows take the drag in the program
  gDnd.data = data;
  if (w != gDnd.target) {
    if (gDnd.target) SendDndMessage(dpy_, gDnd.target, a.leave, long(gDnd.srcWin), 0, 0, 0, 0);
    gDnd.target = w;
    gDnd.accepted = false;
    gDnd.statusPending = false;
    if (w) {
      if (!gDnd.ownSelection) {
        XSetSelectionOwner(dpy_, a.selection, gDnd.srcWin, now);
        gDnd.ownSelection = true;
      }
      gDnd.targetVersion = std::min(version, kXdndVersion);
      std::vector<long> types{long(a.textUtf8), long(a_.utf8String), long(a.textPlain)};
      if (!data.UriList.empty()) types.insert(types.begin(), long(a.uriList));
      if (!data.Html.empty()) types.push_back(long(a.textHtml));
      XChangeProperty(dpy_, gDnd.srcWin, a.typeList, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(types.data()), int(types.size()));
      SendDndMessage(dpy_, w, a.enter, long(gDnd.srcWin), (gDnd.targetVersion << 24) | (types.size() > 3 ? 1 : 0),
                     types[0], types[1], types[2]);
    }
  }
  if (w) {
    const uint32_t allowed = data.Allowed ? data.Allowed : 1;
    Atom action = a.actionCopy;
    if (data.Ask) {
      // The target asks its user, offered the allowed actions and their captions.
      std::vector<long> actions;
      std::string captions;
      const std::pair<uint32_t, const char*> known[] = {{1, "Copy here"}, {2, "Move here"}, {4, "Link here"}};
      for (const auto& [effect, caption] : known)
        if (allowed & effect) {
          actions.push_back(long(ActionOfEffect(effect)));
          captions.append(caption).push_back('\0');
        }
      XChangeProperty(dpy_, gDnd.srcWin, a.actionList, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(actions.data()), int(actions.size()));
      XChangeProperty(dpy_, gDnd.srcWin, a.actionDescription, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(captions.data()), int(captions.size()));
      action = a.actionAsk;
    } else if (data.Asked & allowed) {
      action = ActionOfEffect(data.Asked & allowed);
    }
    SendDndMessage(dpy_, w, a.position, long(gDnd.srcWin), 0, (long(screenPt.x) << 16) | (long(screenPt.y) & 0xffff),
                   long(now), long(action));
    gDnd.statusPending = true;
  }
  Flush();
  return gDnd.accepted;
}

bool X11Backend::ForeignDragDrop(POINT screenPt) {
  const DndAtoms& a = gDnd.a;
  if (!gDnd.target) {
    EndSourceDrag();
    return false;
  }
  // The answer to the last position decides; wait for it a little when it is on its way.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStatusTimeoutMs);
  while (gDnd.statusPending) {
    XEvent ev;
    if (XCheckTypedWindowEvent(dpy_, gDnd.srcWin, ClientMessage, &ev)) {
      DispatchDnd(ev);
      continue;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
    XFlush(dpy_);
    poll(&fd, 1, int(left));
    XEventsQueued(dpy_, QueuedAfterReading);
  }
  (void)screenPt;
  Time now;
  {
    std::lock_guard<std::mutex> lock(mu_);
    now = lastTime_;
  }
  const Window w = gDnd.target;
  const bool ok = gDnd.accepted;
  if (ok) {
    SendDndMessage(dpy_, w, a.drop, long(gDnd.srcWin), 0, long(now), 0, 0);
    // The data stay until the target says it has finished (it asks for them first) or
    // the next drag starts.
    gDnd.target = 0;
    gDnd.accepted = false;
  } else {
    // No answer in time, or a refusal: the target is left, and the drag ends here.
    SendDndMessage(dpy_, w, a.leave, long(gDnd.srcWin), 0, 0, 0, 0);
    EndSourceDrag();
  }
  Flush();
  return ok;
}

bool X11Backend::ForeignDropTargetAt(POINT screenPt) {
  long version = 0;
  const Window w = AwareWindowAt(dpy_, root_, screenPt, version);
  return w && !HwndOf(w);
}

void X11Backend::ForeignDragLeave() {
  if (gDnd.target) SendDndMessage(dpy_, gDnd.target, gDnd.a.leave, long(gDnd.srcWin), 0, 0, 0, 0);
  EndSourceDrag();
  Flush();
}

}  // namespace klv::platform::x11
