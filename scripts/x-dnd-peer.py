#!/usr/bin/env python3
"""Another program's side of XDND for the drag-and-drop limits end-to-end test, honest or
hostile (DISPLAY names the display):

  x-dnd-peer.py dead LEFT TOP          a drop target (200x150 at LEFT,TOP) that announces
                                       XdndAware and never answers; reports "ready",
                                       then "got enter|position|drop|leave" per message
  x-dnd-peer.py forge WINDOW TEXT      sends WINDOW a SelectionNotify for XdndSelection
                                       with TEXT in the named property, with no drag
                                       in progress; reports "sent"
  x-dnd-peer.py drag WINDOW X Y BYTES  drags BYTES bytes of text lines onto WINDOW at
                                       the root point X,Y and drops them, handing them
                                       over (in pieces, INCR, past 64 KB) when asked (lines of
                                       1000 bytes, "dropped line N ..."); reports
                                       "status accept=0|1", "request TARGET" and
                                       "finished accepted=0|1"
  x-dnd-peer.py mute WINDOW X Y BYTES  the same drag, but the data are never handed over

Ends after its one job, or after 120 s.
"""
import ctypes
import ctypes.util
import select
import sys
import time

CLIENT_MESSAGE, SELECTION_REQUEST, SELECTION_NOTIFY, PROPERTY_NOTIFY, MAP_NOTIFY = 33, 30, 31, 28, 19
STRUCTURE_NOTIFY_MASK, PROPERTY_CHANGE_MASK = 1 << 17, 1 << 22
PROPERTY_DELETE = 1
PIECE = 64 * 1024


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class SelectionRequest(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("owner", ctypes.c_ulong), ("requestor", ctypes.c_ulong),
                ("selection", ctypes.c_ulong), ("target", ctypes.c_ulong), ("property", ctypes.c_ulong),
                ("time", ctypes.c_ulong)]


class Selection(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", ctypes.c_ulong),
                ("selection", ctypes.c_ulong), ("target", ctypes.c_ulong),
                ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]


class Property(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("atom", ctypes.c_ulong),
                ("time", ctypes.c_ulong), ("state", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", ClientMessage), ("xselectionrequest", SelectionRequest),
                ("xselection", Selection), ("xproperty", Property), ("pad", ctypes.c_long * 24)]


LINE = 1000  # bytes of each line of text dragged


def text_at(offset, n):
    """n bytes of the dragged text from offset: lines of LINE bytes, numbered from 0, made
    piece by piece so that a text of any size costs no memory."""
    first, last = offset // LINE, (offset + n + LINE - 1) // LINE
    block = b"".join((b"dropped line %08d " % i).ljust(LINE - 1, b".") + b"\n" for i in range(first, last))
    start = offset - first * LINE
    return block[start:start + n]


x = ctypes.CDLL(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetAtomName.restype = ctypes.c_void_p
x.XGetAtomName.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                              ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
x.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
x.XPending.argtypes = [ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XConnectionNumber.argtypes = [ctypes.c_void_p]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]

d = x.XOpenDisplay(None)
if not d:
    sys.exit("x-dnd-peer: cannot open the display")


def atom(name):
    return x.XInternAtom(d, name.encode(), 0)


def name(a):
    return ctypes.string_at(x.XGetAtomName(d, a)).decode() if a else "None"


def put(win, prop, ptype, fmt, data, count):
    x.XChangeProperty(d, win, prop, ptype, fmt, 0, data, count)
    x.XFlush(d)


def send_client(to, mtype, l):
    ev = XEvent()
    ev.xclient.type = CLIENT_MESSAGE
    ev.xclient.window = to
    ev.xclient.message_type = mtype
    ev.xclient.format = 32
    for i, v in enumerate(l):
        ev.xclient.l[i] = v
    x.XSendEvent(d, to, 0, 0, ctypes.byref(ev))
    x.XFlush(d)


def notify(requestor, selection, target, prop, when):
    ev = XEvent()
    ev.xselection.type = SELECTION_NOTIFY
    ev.xselection.requestor = requestor
    ev.xselection.selection = selection
    ev.xselection.target = target
    ev.xselection.property = prop
    ev.xselection.time = when
    x.XSendEvent(d, requestor, 0, 0, ctypes.byref(ev))
    x.XFlush(d)


def events(deadline):
    """The next events until the deadline."""
    ev = XEvent()
    while time.monotonic() < deadline:
        if not x.XPending(d):
            select.select([x.XConnectionNumber(d)], [], [], 0.05)
            continue
        x.XNextEvent(d, ctypes.byref(ev))
        yield ev


def say(text):
    print(text, flush=True)


XDND = {n: atom("Xdnd" + n) for n in ("Aware", "Enter", "Position", "Status", "Leave", "Drop", "Finished",
                                      "Selection", "ActionCopy", "TypeList")}
TEXT_UTF8, XA_ATOM, INCR = atom("text/plain;charset=utf-8"), 4, atom("INCR")


def dead(left, top):
    w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), left, top, 200, 150, 0, 0, 0xffffff)
    version = ctypes.c_long(5)
    put(w, XDND["Aware"], XA_ATOM, 32, ctypes.cast(ctypes.byref(version), ctypes.c_char_p), 1)
    x.XSelectInput(d, w, STRUCTURE_NOTIFY_MASK)
    x.XMapWindow(d, w)
    x.XFlush(d)
    kinds = {XDND[k]: k.lower() for k in ("Enter", "Position", "Drop", "Leave")}
    for ev in events(time.monotonic() + 120):
        if ev.type == MAP_NOTIFY:
            say("ready")
        elif ev.type == CLIENT_MESSAGE and ev.xclient.message_type in kinds:
            say("got " + kinds[ev.xclient.message_type])


def forge(window, text):
    prop = atom("KLV_XDND")
    data = text.encode()
    put(window, prop, atom("UTF8_STRING"), 8, data, len(data))
    notify(window, XDND["Selection"], TEXT_UTF8, prop, 0)
    say("sent")


def drag(target, px, py, nbytes, mute=False):
    w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0)
    now = 0  # CurrentTime: the drop's time comes back in the request
    x.XSetSelectionOwner(d, XDND["Selection"], w, now)
    send_client(target, XDND["Enter"], [w, 5 << 24, TEXT_UTF8, 0, 0])
    send_client(target, XDND["Position"], [w, 0, (px << 16) | py, now, XDND["ActionCopy"]])
    transfer = None
    dropped = False
    for ev in events(time.monotonic() + 120):
        if ev.type == CLIENT_MESSAGE and ev.xclient.message_type == XDND["Status"] and not dropped:
            say("status accept=%d" % (ev.xclient.l[1] & 1))
            send_client(target, XDND["Drop"], [w, 0, now, 0, 0])
            dropped = True
        elif ev.type == CLIENT_MESSAGE and ev.xclient.message_type == XDND["Finished"]:
            say("finished accepted=%d" % (ev.xclient.l[1] & 1))
            return
        elif ev.type == SELECTION_REQUEST:
            rq = SelectionRequest.from_buffer_copy(ev.xselectionrequest)
            say("request " + name(rq.target))
            if mute:
                continue
            if rq.target != TEXT_UTF8:
                notify(rq.requestor, rq.selection, rq.target, 0, rq.time)
                continue
            if nbytes <= PIECE:
                chunk = text_at(0, nbytes)
                put(rq.requestor, rq.property, TEXT_UTF8, 8, chunk, len(chunk))
                notify(rq.requestor, rq.selection, rq.target, rq.property, rq.time)
                continue
            x.XSelectInput(d, rq.requestor, PROPERTY_CHANGE_MASK)
            size = ctypes.c_long(nbytes)
            put(rq.requestor, rq.property, INCR, 32, ctypes.cast(ctypes.byref(size), ctypes.c_char_p), 1)
            notify(rq.requestor, rq.selection, rq.target, rq.property, rq.time)
            transfer = [rq.requestor, rq.property, 0]
        elif ev.type == PROPERTY_NOTIFY and transfer and ev.xproperty.state == PROPERTY_DELETE and \
                (ev.xproperty.window, ev.xproperty.atom) == (transfer[0], transfer[1]):
            chunk = text_at(transfer[2], min(PIECE, nbytes - transfer[2]))
            transfer[2] += len(chunk)
            put(transfer[0], transfer[1], TEXT_UTF8, 8, chunk, len(chunk))
            if not chunk:
                say("sent %d" % transfer[2])
                transfer = None
    sys.exit("x-dnd-peer: the drop did not finish within 120 s")


kind = sys.argv[1]
if kind == "dead":
    dead(int(sys.argv[2]), int(sys.argv[3]))
elif kind == "forge":
    forge(int(sys.argv[2], 0), sys.argv[3])
elif kind in ("drag", "mute"):
    drag(int(sys.argv[2], 0), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), kind == "mute")
else:
    sys.exit("x-dnd-peer: unknown kind " + kind)
