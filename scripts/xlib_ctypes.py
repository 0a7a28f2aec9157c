"""Xlib through ctypes for the end-to-end helper programs (x-*.py): the event structures
they read and send, the prototypes of the calls they make, and the few exchanges they all
have with the X server (atoms, properties, client messages, answers to selection
requests). Only the standard library: the helpers run wherever python3 and libX11 are.

The scripts import it by path:

    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import xlib_ctypes as xl
"""
import ctypes
import ctypes.util
import select
import sys
import time

# Event types.
MAP_NOTIFY = 19
PROPERTY_NOTIFY = 28
SELECTION_CLEAR = 29
SELECTION_REQUEST = 30
SELECTION_NOTIFY = 31
CLIENT_MESSAGE = 33

# Event masks.
STRUCTURE_NOTIFY_MASK = 1 << 17
PROPERTY_CHANGE_MASK = 1 << 22

PROPERTY_DELETE = 1  # the state of a PropertyNotify for a deleted property
XA_ATOM = 4
CURRENT_TIME = 0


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
    # pad: the size of Xlib's XEvent, whatever member the server filled in.
    _fields_ = [("type", ctypes.c_int), ("xclient", ClientMessage), ("xselectionrequest", SelectionRequest),
                ("xselection", Selection), ("xproperty", Property), ("pad", ctypes.c_long * 24)]


def load():
    """libX11 with the prototypes of every call the helpers make (without them ctypes
    would pass windows and atoms as 32-bit ints)."""
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    vp, ul, i, ui, lg = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint, ctypes.c_long
    ev = ctypes.POINTER(XEvent)
    protos = {
        # name: (restype, argtypes); a restype of None leaves ctypes' int
        "XOpenDisplay": (vp, [ctypes.c_char_p]),
        "XCloseDisplay": (None, [vp]),
        "XDefaultRootWindow": (ul, [vp]),
        "XCreateSimpleWindow": (ul, [vp, ul, i, i, ui, ui, ui, ul, ul]),
        "XMapWindow": (None, [vp, ul]),
        "XInternAtom": (ul, [vp, ctypes.c_char_p, i]),
        "XGetAtomName": (vp, [vp, ul]),
        # data as void*: bytes, a ctypes.byref or a cast pointer all pass
        "XChangeProperty": (None, [vp, ul, ul, ul, i, i, vp, i]),
        "XGetWindowProperty": (None, [vp, ul, ul, lg, lg, i, ul, ctypes.POINTER(ul), ctypes.POINTER(i),
                                      ctypes.POINTER(ul), ctypes.POINTER(ul), ctypes.POINTER(vp)]),
        "XFree": (None, [vp]),
        "XSetSelectionOwner": (None, [vp, ul, ul, ul]),
        "XGetSelectionOwner": (ul, [vp, ul]),
        "XConvertSelection": (None, [vp, ul, ul, ul, ul, ul]),
        "XSelectInput": (None, [vp, ul, lg]),
        "XNextEvent": (None, [vp, ev]),
        "XPending": (None, [vp]),
        "XFlush": (None, [vp]),
        "XSync": (None, [vp, i]),
        "XConnectionNumber": (None, [vp]),
        "XSendEvent": (None, [vp, ul, i, lg, ev]),
        "XTranslateCoordinates": (None, [vp, ul, ul, i, i, ctypes.POINTER(i), ctypes.POINTER(i), ctypes.POINTER(ul)]),
    }
    for fn, (restype, argtypes) in protos.items():
        f = getattr(x, fn)
        if restype is not None:
            f.restype = restype
        f.argtypes = argtypes
    return x


def long_data(value):
    """value as the data of a property of format 32 (one C long)."""
    return ctypes.byref(ctypes.c_long(value))


class Display:
    """A connection to the display DISPLAY names; WHO begins the message when it cannot
    be opened (the program then ends with status 1). x is libX11, d the Display*."""

    def __init__(self, who):
        self.x = load()
        self.d = self.x.XOpenDisplay(None)
        if not self.d:
            sys.exit(who + ": cannot open the display")

    def close(self):
        self.x.XCloseDisplay(self.d)

    def flush(self):
        self.x.XFlush(self.d)

    def atom(self, name):
        return self.x.XInternAtom(self.d, name.encode(), 0)

    def atom_name(self, a):
        return ctypes.string_at(self.x.XGetAtomName(self.d, a)).decode() if a else "None"

    def window(self, left, top, width, height, background):
        """A plain top-level window, not yet shown."""
        return self.x.XCreateSimpleWindow(self.d, self.x.XDefaultRootWindow(self.d), left, top, width, height,
                                          0, 0, background)

    def root_position(self, win):
        """Where the window's top-left corner lies on the screen (a window manager may
        have placed it elsewhere than asked)."""
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        self.x.XTranslateCoordinates(self.d, win, self.x.XDefaultRootWindow(self.d), 0, 0, ctypes.byref(x),
                                     ctypes.byref(y), ctypes.byref(child))
        return x.value, y.value

    def put(self, win, prop, ptype, fmt, data, count):
        """Replaces the property and sends the change at once."""
        self.x.XChangeProperty(self.d, win, prop, ptype, fmt, 0, data, count)
        self.flush()

    def get(self, win, prop, kind):
        """Reads and deletes the property (up to 4 MB): kind "atoms" gives a list of
        numbers ([] when it is missing), anything else the text ("" when missing)."""
        t, f, n, after, data = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        self.x.XGetWindowProperty(self.d, win, prop, 0, 1 << 20, 1, 0, ctypes.byref(t), ctypes.byref(f),
                                  ctypes.byref(n), ctypes.byref(after), ctypes.byref(data))
        if not data.value:
            return [] if kind == "atoms" else ""
        try:
            if kind == "atoms":
                return list((ctypes.c_long * n.value).from_address(data.value))
            return ctypes.string_at(data.value, n.value).decode("utf-8", "replace")
        finally:
            self.x.XFree(data)

    def send(self, to, ev):
        """Sends the event to the window's owner alone (no event mask)."""
        return self.x.XSendEvent(self.d, to, 0, 0, ctypes.byref(ev))

    def send_client(self, to, mtype, l):
        """A client message of format 32 with the longs l."""
        ev = XEvent()
        ev.xclient.type = CLIENT_MESSAGE
        ev.xclient.window = to
        ev.xclient.message_type = mtype
        ev.xclient.format = 32
        for n, v in enumerate(l):
            ev.xclient.l[n] = v
        ok = self.send(to, ev)
        self.flush()
        return ok

    def notify(self, requestor, selection, target, prop, when):
        """The SelectionNotify that ends a conversion (prop 0: refused)."""
        ev = XEvent()
        ev.xselection.type = SELECTION_NOTIFY
        ev.xselection.requestor = requestor
        ev.xselection.selection = selection
        ev.xselection.target = target
        ev.xselection.property = prop
        ev.xselection.time = when
        self.send(requestor, ev)
        self.flush()

    def answer(self, rq, prop):
        """Answers the SelectionRequest rq: the data are in prop (0: refused)."""
        self.notify(rq.requestor, rq.selection, rq.target, prop, rq.time)

    def pending(self, timeout):
        """Whether an event is queued, waiting up to timeout seconds for the server to
        send one."""
        if self.x.XPending(self.d):
            return True
        select.select([self.x.XConnectionNumber(self.d)], [], [], timeout)
        return False

    def next_event(self, ev):
        """Reads the next event into the XEvent ev (waits for one)."""
        self.x.XNextEvent(self.d, ctypes.byref(ev))

    def events(self, deadline, poll):
        """The next events until the deadline (time.monotonic()), looking again every
        poll seconds. The one XEvent is reused: copy what must outlive the next one."""
        ev = XEvent()
        while time.monotonic() < deadline:
            if not self.pending(poll):
                continue
            self.next_event(ev)
            yield ev
