#!/usr/bin/env python3
"""Another program dragging files onto a window of ours over XDND, as a file manager does
(DISPLAY names the display):

  x-dnd-source.py WINDOW X Y ACTION PATH...

Offers the files as text/uri-list (escaped file: URIs, also as text/plain) at the root
point X,Y of WINDOW, proposing ACTION (copy, move, link or ask), and drops them once the
target answers. Reports "status accept=0|1 action=NAME", "request TARGET" for each form
it is asked for and "finished accepted=0|1 action=NAME". Ends after the drop, or after
60 s.
"""
import os
import sys
import time
from urllib.parse import quote

# The shared Xlib bindings lie next to this script; no .pyc is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xlib_ctypes as xl  # noqa: E402


def main():
    target, px, py, action = int(sys.argv[1], 0), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    paths = [os.path.abspath(p) for p in sys.argv[5:]]
    X = xl.Display("x-dnd-source")
    a = {n: X.atom("Xdnd" + n) for n in ("Enter", "Position", "Status", "Drop", "Finished", "Selection",
                                         "ActionCopy", "ActionMove", "ActionLink", "ActionAsk")}
    uri_list, text_plain = X.atom("text/uri-list"), X.atom("text/plain")
    proposed = a["Action" + action.capitalize()]
    data = b"".join(b"file://" + quote(p).encode() + b"\r\n" for p in paths)
    w = X.window(0, 0, 1, 1, 0)
    now = xl.CURRENT_TIME
    X.x.XSetSelectionOwner(X.d, a["Selection"], w, now)
    X.send_client(target, a["Enter"], [w, 5 << 24, uri_list, text_plain, 0])
    X.send_client(target, a["Position"], [w, 0, (px << 16) | py, now, proposed])

    def name(atom):
        return X.atom_name(atom) if atom else "none"

    dropped = False
    for ev in X.events(time.monotonic() + 60, 0.05):
        if ev.type == xl.CLIENT_MESSAGE and ev.xclient.message_type == a["Status"] and not dropped:
            print("status accept=%d action=%s" % (ev.xclient.l[1] & 1, name(ev.xclient.l[4])), flush=True)
            X.send_client(target, a["Drop"], [w, 0, now, 0, 0])
            dropped = True
        elif ev.type == xl.CLIENT_MESSAGE and ev.xclient.message_type == a["Finished"]:
            print("finished accepted=%d action=%s" % (ev.xclient.l[1] & 1, name(ev.xclient.l[2])), flush=True)
            return
        elif ev.type == xl.SELECTION_REQUEST:
            rq = xl.SelectionRequest.from_buffer_copy(ev.xselectionrequest)
            print("request " + X.atom_name(rq.target), flush=True)
            body = data if rq.target == uri_list else b"\n".join(p.encode() for p in paths)
            X.put(rq.requestor, rq.property, rq.target, 8, body, len(body))
            X.answer(rq, rq.property)
    sys.exit("x-dnd-source: the drop did not finish within 60 s")


main()
