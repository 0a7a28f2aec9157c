#!/usr/bin/env python3
"""Waits until the window manager manages new windows: maps a small window of its own and
waits for the manager to put a frame round it (to reparent it), then destroys it. A
manager announces itself on the root window before its startup is over; a window mapped
in between may never be managed.

  x-wm-ready.py SECONDS          (DISPLAY names the display; exits 1 when no frame came)
"""
import ctypes
import ctypes.util
import select
import sys
import time


def main():
    limit = float(sys.argv[1]) if len(sys.argv) > 1 else 60
    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XCreateSimpleWindow.restype = ctypes.c_ulong
    x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                      ctypes.c_ulong]
    x.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
    x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p),
                             ctypes.POINTER(ctypes.c_uint)]

    d = x.XOpenDisplay(None)
    if not d:
        sys.exit("x-wm-ready: cannot open the display")
    root = x.XDefaultRootWindow(d)

    def probe():
        w = x.XCreateSimpleWindow(d, root, 0, 0, 10, 10, 0, 0, 0)
        x.XStoreName(d, w, b"x-wm-ready")
        x.XMapWindow(d, w)
        x.XSync(d, 0)
        return w

    def framed(w):
        r, p, children, n = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p(), ctypes.c_uint()
        if not x.XQueryTree(d, w, ctypes.byref(r), ctypes.byref(p), ctypes.byref(children), ctypes.byref(n)):
            return False
        if children.value:
            x.XFree(children)
        return p.value != root

    # A window mapped while the manager still starts may be passed over: map a new one
    # every two seconds until one is framed.
    deadline = time.monotonic() + limit
    probes = [probe()]
    next_probe = time.monotonic() + 2
    ok = False
    while True:
        ok = any(framed(w) for w in probes)
        if ok or time.monotonic() >= deadline:
            break
        if time.monotonic() >= next_probe:
            probes.append(probe())
            next_probe = time.monotonic() + 2
        select.select([], [], [], 0.05)
    for w in probes:
        x.XDestroyWindow(d, w)
    x.XSync(d, 0)
    sys.exit(0 if ok else 1)

main()
