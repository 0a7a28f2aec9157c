#!/usr/bin/env python3
"""Counts the pixels of a screen region that have a colour, read straight from the X server.

    x-region-count.py X Y W H RRGGBB

xwd puts a screen that shows windows of several visuals together window by window, and
takes each such window at its whole size, its parent's shape left out: where the preview
page's window (another visual) gives up a part to a window of ours over it, xwd reads
black though the screen shows our window. One plain image request per row of the region
reads what the screen shows. Needs DISPLAY and libX11; prints the count.
"""
import ctypes
import ctypes.util
import sys


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as the pixels need.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    x, y, w, h = (int(a) for a in sys.argv[1:5])
    want = int(sys.argv[5], 16)
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XGetImage.restype = ctypes.POINTER(XImage)
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                               ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    d = xlib.XOpenDisplay(None)
    if not d:
        sys.exit("x-region-count: no display")
    root = xlib.XDefaultRootWindow(d)
    all_planes, z_pixmap = ctypes.c_ulong(-1).value, 2
    count = 0
    for row in range(y, y + h):
        img = xlib.XGetImage(d, root, x, row, w, 1, all_planes, z_pixmap)
        if not img:
            sys.exit("x-region-count: the server gave no image of row %d" % row)
        im = img.contents
        if im.bits_per_pixel != 32 or im.red_mask != 0xFF0000 or im.blue_mask != 0xFF:
            sys.exit("x-region-count: a screen of another pixel layout")
        for i in range(w):
            p = im.data[i * 4] | im.data[i * 4 + 1] << 8 | im.data[i * 4 + 2] << 16
            if im.byte_order == 1:  # most significant byte first
                p = im.data[i * 4 + 3] | im.data[i * 4 + 2] << 8 | im.data[i * 4 + 1] << 16
            count += p == want
        # what XDestroyImage does for an image the server sent (it is a macro, not a symbol)
        xlib.XFree(im.data)
        xlib.XFree(img)
    print(count)


main()
