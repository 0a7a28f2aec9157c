#!/usr/bin/env python3
"""A drop target of another program for the XDND end-to-end test: a plain X window at
LEFT,TOP (200x150) that announces XdndAware, accepts every drag and, on a drop, asks the
source for text/html and for text/plain;charset=utf-8. Reports on standard output:

  ready                   the window is shown
  types A B ...           the types the source offered
  position                each drag position it answered (accepting the drop)
  html TEXT / text TEXT   the renderings it got (line breaks written as \\n)

  x-dnd-target.py LEFT TOP          (DISPLAY names the display; ends after one drop)
"""
import ctypes
import ctypes.util
import select
import sys
import time

CLIENT_MESSAGE, SELECTION_NOTIFY, MAP_NOTIFY = 33, 31, 19
STRUCTURE_NOTIFY_MASK = 1 << 17


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class Selection(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", ctypes.c_ulong),
                ("selection", ctypes.c_ulong), ("target", ctypes.c_ulong),
                ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", ClientMessage), ("xselection", Selection),
                ("pad", ctypes.c_long * 24)]


def main():
    left, top = int(sys.argv[1]), int(sys.argv[2])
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
                                  ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(XEvent)]
    x.XConvertSelection.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                    ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
    x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                     ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                     ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_void_p)]
    x.XFree.argtypes = [ctypes.c_void_p]

    d = x.XOpenDisplay(None)
    if not d:
        sys.exit("x-dnd-target: cannot open the display")
    atom = lambda name: x.XInternAtom(d, name.encode(), 0)
    name = lambda a: ctypes.string_at(x.XGetAtomName(d, a)).decode() if a else "None"
    a = {n: atom(n) for n in ("XdndAware", "XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop",
                              "XdndFinished", "XdndSelection", "XdndActionCopy", "XdndTypeList",
                              "text/html", "text/plain;charset=utf-8", "KLV_TARGET")}
    XA_ATOM = 4
    w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), left, top, 200, 150, 0, 0, 0xffffff)
    version = ctypes.c_long(5)
    x.XChangeProperty(d, w, a["XdndAware"], XA_ATOM, 32, 0, ctypes.byref(version), 1)
    x.XSelectInput(d, w, STRUCTURE_NOTIFY_MASK)
    x.XMapWindow(d, w)
    x.XFlush(d)

    def prop(win, p, kind):
        t, f, n, after, data = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        x.XGetWindowProperty(d, win, p, 0, 1 << 20, 1, 0, ctypes.byref(t), ctypes.byref(f),
                             ctypes.byref(n), ctypes.byref(after), ctypes.byref(data))
        if not data.value:
            return [] if kind == "atoms" else ""
        try:
            if kind == "atoms":
                return list((ctypes.c_long * n.value).from_address(data.value))
            return ctypes.string_at(data.value, n.value).decode("utf-8", "replace")
        finally:
            x.XFree(data)

    def send(to, mtype, l):
        ev = XEvent()
        ev.xclient.type = CLIENT_MESSAGE
        ev.xclient.window = to
        ev.xclient.message_type = mtype
        ev.xclient.format = 32
        for i, v in enumerate(l):
            ev.xclient.l[i] = v
        x.XSendEvent(d, to, 0, 0, ctypes.byref(ev))
        x.XFlush(d)

    source, wanted, drop_time = 0, ["text/html", "text/plain;charset=utf-8"], 0
    deadline = time.monotonic() + 60
    ev = XEvent()
    while time.monotonic() < deadline:
        if not x.XPending(d):
            select.select([x.XConnectionNumber(d)], [], [], 0.2)
            continue
        x.XNextEvent(d, ctypes.byref(ev))
        if ev.type == MAP_NOTIFY:
            print("ready", flush=True)
        elif ev.type == CLIENT_MESSAGE:
            m, l = ev.xclient.message_type, ev.xclient.l
            if m == a["XdndEnter"]:
                source = l[0]
                types = prop(source, a["XdndTypeList"], "atoms") if l[1] & 1 else [t for t in l[2:5] if t]
                print("types " + " ".join(name(t) for t in types), flush=True)
            elif m == a["XdndPosition"]:
                send(source, a["XdndStatus"], [w, 1, 0, 0, a["XdndActionCopy"]])
                print("position", flush=True)
            elif m == a["XdndDrop"]:
                drop_time = l[2]
                x.XConvertSelection(d, a["XdndSelection"], atom(wanted[0]), a["KLV_TARGET"], w, drop_time)
                x.XFlush(d)
        elif ev.type == SELECTION_NOTIFY:
            s = ev.xselection
            text = prop(w, a["KLV_TARGET"], "text") if s.property else ""
            kind = "html" if wanted[0] == "text/html" else "text"
            print(kind + " " + text.replace("\r", "").replace("\n", "\\n"), flush=True)
            wanted.pop(0)
            if wanted:
                x.XConvertSelection(d, a["XdndSelection"], atom(wanted[0]), a["KLV_TARGET"], w, drop_time)
                x.XFlush(d)
            else:
                send(source, a["XdndFinished"], [w, 1, a["XdndActionCopy"], 0, 0])
                return
    sys.exit("x-dnd-target: no drop within 60 s")


main()
