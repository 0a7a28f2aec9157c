#!/usr/bin/env python3
"""A clipboard owner of another program for the clipboard end-to-end test, well-behaved
or hostile: it takes the CLIPBOARD and answers requests for UTF8_STRING as KIND says.

  x-clipboard-owner.py KIND [ARG...]     (DISPLAY names the display)

  text HEX            answers at once with the bytes HEX (any bytes, valid UTF-8 or not)
  slow MS TEXT        answers with TEXT after MS milliseconds
  never               never answers
  incr BYTES          hands over BYTES bytes of text lines in pieces (INCR)
  pieces N MS         hands over N pieces of text, one each MS milliseconds (INCR)
  endless             hands over pieces (INCR) for as long as they are asked for

Reports on standard output: "ready" once it owns the clipboard, "request TARGET" for each
request, "sent N" when a transfer in pieces ended after N bytes, "lost" when another
program took the clipboard. Ends when it loses the clipboard or after 120 s.
"""
import ctypes
import ctypes.util
import select
import sys
import time

SELECTION_CLEAR, SELECTION_REQUEST, SELECTION_NOTIFY, PROPERTY_NOTIFY = 29, 30, 31, 28
PROPERTY_CHANGE_MASK = 1 << 22
PROPERTY_DELETE = 1
PIECE = 64 * 1024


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
    _fields_ = [("type", ctypes.c_int), ("xselectionrequest", SelectionRequest),
                ("xselection", Selection), ("xproperty", Property), ("pad", ctypes.c_long * 24)]


def lines(n):
    """n bytes of numbered text lines."""
    out, i = [], 0
    size = 0
    while size < n:
        line = b"line %08d of the text offered in pieces\n" % i
        out.append(line)
        size += len(line)
        i += 1
    return b"".join(out)[:n]


def main():
    kind, args = sys.argv[1], sys.argv[2:]
    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XCreateSimpleWindow.restype = ctypes.c_ulong
    x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                      ctypes.c_ulong]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XGetAtomName.restype = ctypes.c_void_p
    x.XGetAtomName.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                  ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
    x.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
    x.XGetSelectionOwner.restype = ctypes.c_ulong
    x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(XEvent)]

    # The text is made before the clipboard is taken: an owner that answers at once.
    prepared = lines(int(args[0])) if kind == "incr" else lines(PIECE * int(args[0])) if kind == "pieces" else None
    d = x.XOpenDisplay(None)
    if not d:
        sys.exit("x-clipboard-owner: cannot open the display")
    atom = lambda name: x.XInternAtom(d, name.encode(), 0)
    name = lambda a: ctypes.string_at(x.XGetAtomName(d, a)).decode() if a else "None"
    clipboard, utf8, incr, xa_integer = atom("CLIPBOARD"), atom("UTF8_STRING"), atom("INCR"), 19
    w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0)
    x.XSetSelectionOwner(d, clipboard, w, 0)
    x.XFlush(d)
    if x.XGetSelectionOwner(d, clipboard) != w:
        sys.exit("x-clipboard-owner: could not take the clipboard")
    print("ready", flush=True)

    def notify(rq, prop):
        ev = XEvent()
        ev.xselection.type = SELECTION_NOTIFY
        ev.xselection.requestor = rq.requestor
        ev.xselection.selection = rq.selection
        ev.xselection.target = rq.target
        ev.xselection.property = prop
        ev.xselection.time = rq.time
        x.XSendEvent(d, rq.requestor, 0, 0, ctypes.byref(ev))
        x.XFlush(d)

    def put(win, prop, ptype, fmt, data, count):
        x.XChangeProperty(d, win, prop, ptype, fmt, 0, data, count)
        x.XFlush(d)

    def send_piece(key, t):
        t["waiting"] = False
        if t["data"] is None:
            chunk = endless_piece
        else:
            chunk = t["data"][t["offset"]:t["offset"] + PIECE]
            t["offset"] += len(chunk)
        put(key[0], key[1], utf8, 8, chunk, len(chunk))
        t["sent"] += len(chunk)
        if not chunk:
            print("sent %d" % t["sent"], flush=True)
            del transfers[key]

    # Transfers in pieces, by (requestor, property): the data (None: endless), how far
    # it went, and when the next piece is due once the requestor asked for it.
    transfers = {}
    endless_piece = lines(16 * PIECE)
    pending = []  # slow answers: (due, request copy, text)
    deadline = time.monotonic() + 120
    ev = XEvent()
    while time.monotonic() < deadline:
        now = time.monotonic()
        for item in [p for p in pending if p[0] <= now]:
            pending.remove(item)
            _, rq, text = item
            put(rq.requestor, rq.property, utf8, 8, text, len(text))
            notify(rq, rq.property)
        for key, t in list(transfers.items()):
            if t["waiting"] and t["due"] <= now:
                send_piece(key, t)
        if not x.XPending(d):
            select.select([x.XConnectionNumber(d)], [], [], 0.02)
            continue
        x.XNextEvent(d, ctypes.byref(ev))
        if ev.type == SELECTION_CLEAR:
            print("lost", flush=True)
            return
        if ev.type == SELECTION_REQUEST:
            rq = SelectionRequest.from_buffer_copy(ev.xselectionrequest)
            print("request " + name(rq.target), flush=True)
            if rq.target != utf8:
                notify(rq, 0)
            elif kind == "text":
                data = bytes.fromhex(args[0])
                put(rq.requestor, rq.property, utf8, 8, data, len(data))
                notify(rq, rq.property)
            elif kind == "slow":
                pending.append((time.monotonic() + int(args[0]) / 1000, rq, args[1].encode()))
            elif kind == "never":
                pass
            else:
                if kind == "incr":
                    t = {"data": prepared, "offset": 0, "interval": 0}
                elif kind == "pieces":
                    t = {"data": prepared, "offset": 0, "interval": int(args[1]) / 1000}
                else:
                    # Pieces of 1 MB: the size limit is reached soon even on a busy machine.
                    t = {"data": None, "offset": 0, "interval": 0}
                t.update(rq=rq, waiting=False, due=0, sent=0)
                x.XSelectInput(d, rq.requestor, PROPERTY_CHANGE_MASK)
                size = ctypes.c_long(len(t["data"]) if t["data"] is not None else 0)
                put(rq.requestor, rq.property, incr, 32, ctypes.cast(ctypes.byref(size), ctypes.c_char_p), 1)
                notify(rq, rq.property)
                transfers[(rq.requestor, rq.property)] = t
        elif ev.type == PROPERTY_NOTIFY and ev.xproperty.state == PROPERTY_DELETE:
            key = (ev.xproperty.window, ev.xproperty.atom)
            t = transfers.get(key)
            if t:
                t["waiting"] = True
                t["due"] = time.monotonic() + (t["interval"] if t["sent"] else 0)
                if t["due"] <= time.monotonic():
                    send_piece(key, t)
    sys.exit("x-clipboard-owner: still running after 120 s")


main()
