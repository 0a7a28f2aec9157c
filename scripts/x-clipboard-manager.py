#!/usr/bin/env python3
"""A clipboard manager for the end-to-end tests: it owns CLIPBOARD_MANAGER and, asked to
SAVE_TARGETS by a program that is about to end, copies that program's clipboard text
(UTF8_STRING) and from then on holds the clipboard with it itself.

  x-clipboard-manager.py        (DISPLAY names the display)

Reports on standard output: "ready" once it owns CLIPBOARD_MANAGER, "saved N" after
taking N bytes of text, "refused" when the program's text could not be had. Ends after
120 s.
"""
import ctypes
import os
import sys
import time

# The shared Xlib bindings lie next to this script; no .pyc is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xlib_ctypes as xl  # noqa: E402


def main():
    X = xl.Display("x-clipboard-manager")
    manager, clipboard = X.atom("CLIPBOARD_MANAGER"), X.atom("CLIPBOARD")
    save_targets, targets, utf8 = X.atom("SAVE_TARGETS"), X.atom("TARGETS"), X.atom("UTF8_STRING")
    copy = X.atom("MANAGER_COPY")
    w = X.window(0, 0, 1, 1, 0)
    X.x.XSetSelectionOwner(X.d, manager, w, xl.CURRENT_TIME)
    X.flush()
    if X.x.XGetSelectionOwner(X.d, manager) != w:
        sys.exit("x-clipboard-manager: could not take CLIPBOARD_MANAGER")
    print("ready", flush=True)

    def fetch(deadline):
        """The clipboard's text as its owner gives it; None when it gives none in time."""
        X.x.XConvertSelection(X.d, clipboard, utf8, copy, w, xl.CURRENT_TIME)
        X.flush()
        for ev in X.events(deadline, 0.02):
            if ev.type == xl.SELECTION_NOTIFY and ev.xselection.requestor == w:
                return X.get(w, copy, "text") if ev.xselection.property == copy else None
        return None

    saved = None  # the text held since the last save, as bytes
    deadline = time.monotonic() + 120
    for ev in X.events(deadline, 0.05):
        if ev.type != xl.SELECTION_REQUEST:
            continue
        rq = xl.SelectionRequest.from_buffer_copy(ev.xselectionrequest)
        if rq.selection == manager and rq.target == save_targets:
            text = fetch(time.monotonic() + 10)
            if text is None:
                print("refused", flush=True)
                X.answer(rq, 0)
                continue
            saved = text.encode()
            X.x.XSetSelectionOwner(X.d, clipboard, w, xl.CURRENT_TIME)
            X.flush()
            print("saved %d" % len(saved), flush=True)
            X.answer(rq, rq.property)
        elif rq.selection == clipboard and saved is not None and rq.target == utf8:
            X.put(rq.requestor, rq.property, utf8, 8, saved, len(saved))
            X.answer(rq, rq.property)
        elif rq.selection == clipboard and saved is not None and rq.target == targets:
            atoms = (ctypes.c_long * 2)(targets, utf8)
            X.put(rq.requestor, rq.property, xl.XA_ATOM, 32, ctypes.byref(atoms), 2)
            X.answer(rq, rq.property)
        else:
            X.answer(rq, 0)


main()
