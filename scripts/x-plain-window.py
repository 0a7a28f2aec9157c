#!/usr/bin/env python3
"""Another program's plain window for the end-to-end tests (DISPLAY names the display):

  x-plain-window.py TITLE LEFT TOP     a 200x150 white window titled TITLE at LEFT,TOP;
                                       reports "ready" once it is shown

Ends when killed, or after 120 s.
"""
import os
import sys
import time

# The shared Xlib bindings lie next to this script; no .pyc is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xlib_ctypes as xl  # noqa: E402

XA_STRING, XA_WM_NAME = 31, 39

X = xl.Display("x-plain-window")
title = sys.argv[1].encode()
w = X.window(int(sys.argv[2]), int(sys.argv[3]), 200, 150, 0xffffff)
X.put(w, XA_WM_NAME, XA_STRING, 8, title, len(title))
X.x.XSelectInput(X.d, w, xl.STRUCTURE_NOTIFY_MASK)
X.x.XMapWindow(X.d, w)
X.flush()
for ev in X.events(time.monotonic() + 120, 0.05):
    if ev.type == xl.MAP_NOTIFY:
        print("ready", flush=True)
