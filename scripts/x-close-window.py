#!/usr/bin/env python3
"""Asks an X window to close the way a window manager does: a WM_PROTOCOLS client
message carrying WM_DELETE_WINDOW.

  x-close-window.py WINDOW_ID          (DISPLAY names the display)
"""
import os
import sys

# The shared Xlib bindings lie next to this script; no .pyc is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xlib_ctypes as xl  # noqa: E402


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    window = int(argv[1], 0)
    X = xl.Display("x-close-window")
    ok = X.send_client(window, X.atom("WM_PROTOCOLS"), [X.atom("WM_DELETE_WINDOW"), xl.CURRENT_TIME])
    X.x.XSync(X.d, 0)
    X.close()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
