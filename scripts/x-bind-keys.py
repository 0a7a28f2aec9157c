#!/usr/bin/env python3
"""Binds each named keysym the keyboard map lacks to a spare key (a key code with no
symbols), and keeps it there, so that xdotool finds the character in the map and types it
with that key.

xdotool binds a missing character to a spare key by itself, but only for the moment of
the key press: it puts the old map back right after, and a program that reads the map
when it handles the key (as Xlib does, on the map change it was told of) gets the old one
whenever it handles the key later than that, which on a loaded machine it does. A map
that stays put has no such race. The next full map change (setxkbmap) drops the keys.

  x-bind-keys.py KEYSYM...     (DISPLAY names the display; names as in xdotool key)
"""
import ctypes
import ctypes.util
import sys


def main():
    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XStringToKeysym.restype = ctypes.c_ulong
    x.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    x.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    x.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XFree.argtypes = [ctypes.c_void_p]

    d = x.XOpenDisplay(None)
    if not d:
        sys.exit("x-bind-keys: cannot open the display")
    low, high = ctypes.c_int(), ctypes.c_int()
    x.XDisplayKeycodes(d, ctypes.byref(low), ctypes.byref(high))
    count = high.value - low.value + 1
    per = ctypes.c_int()
    table = x.XGetKeyboardMapping(d, low.value, count, ctypes.byref(per))
    present = set()
    spare = []
    for i in range(count):
        syms = [table[i * per.value + j] for j in range(per.value)]
        if any(syms):
            present.update(s for s in syms if s)
        else:
            spare.append(low.value + i)
    x.XFree(table)

    for name in sys.argv[1:]:
        sym = x.XStringToKeysym(name.encode())
        if not sym:
            sys.exit("x-bind-keys: no keysym named " + name)
        if sym in present:
            continue
        if not spare:
            sys.exit("x-bind-keys: no spare key left for " + name)
        code = spare.pop()
        one = (ctypes.c_ulong * 1)(sym)
        x.XChangeKeyboardMapping(d, code, 1, one, 1)
        present.add(sym)
    # The server has the map before any key that follows is sent.
    x.XSync(d, 0)


main()
