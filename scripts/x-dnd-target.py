#!/usr/bin/env python3
"""A drop target of another program for the XDND end-to-end test: a plain X window at
LEFT,TOP (200x150) that announces XdndAware, accepts every drag and, on a drop, asks the
source for text/uri-list when it offers files, else for text/html and for
text/plain;charset=utf-8. Reports on standard output:

  ready X Y               the window is shown, its top-left corner at X,Y of the screen
  types A B ...           the types the source offered
  position ACTION         each drag position it answered (accepting the drop), with the
                          action the source proposed
  html TEXT / text TEXT   the renderings it got (line breaks written as \\n)
  uris URI URI ...        the files it got
  delete refused|done     with "delete": how the source answered the request to
                          delete what was dragged (asked after the data, as a move does)

  x-dnd-target.py LEFT TOP [delete]   (DISPLAY names the display; ends after one drop)
"""
import os
import sys
import time

# The shared Xlib bindings lie next to this script; no .pyc is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xlib_ctypes as xl  # noqa: E402


def main():
    left, top = int(sys.argv[1]), int(sys.argv[2])
    ask_delete = sys.argv[3:4] == ["delete"]
    X = xl.Display("x-dnd-target")
    a = {n: X.atom(n) for n in ("XdndAware", "XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop",
                                "XdndFinished", "XdndSelection", "XdndActionCopy", "XdndTypeList",
                                "text/html", "text/plain;charset=utf-8", "text/uri-list", "KLV_TARGET")}
    w = X.window(left, top, 200, 150, 0xffffff)
    X.put(w, a["XdndAware"], xl.XA_ATOM, 32, xl.long_data(5), 1)
    X.x.XSelectInput(X.d, w, xl.STRUCTURE_NOTIFY_MASK)
    X.x.XMapWindow(X.d, w)
    X.flush()

    source, wanted, drop_time = 0, ["text/html", "text/plain;charset=utf-8"], 0
    for ev in X.events(time.monotonic() + 60, 0.2):
        if ev.type == xl.MAP_NOTIFY:
            print("ready %d %d" % X.root_position(w), flush=True)
        elif ev.type == xl.CLIENT_MESSAGE:
            m, l = ev.xclient.message_type, ev.xclient.l
            if m == a["XdndEnter"]:
                source = l[0]
                types = X.get(source, a["XdndTypeList"], "atoms") if l[1] & 1 else [t for t in l[2:5] if t]
                print("types " + " ".join(X.atom_name(t) for t in types), flush=True)
                if a["text/uri-list"] in types:
                    wanted = ["text/uri-list"]
            elif m == a["XdndPosition"]:
                X.send_client(source, a["XdndStatus"], [w, 1, 0, 0, a["XdndActionCopy"]])
                print("position " + (X.atom_name(l[4]) if l[4] else "none"), flush=True)
            elif m == a["XdndDrop"]:
                drop_time = l[2]
                X.x.XConvertSelection(X.d, a["XdndSelection"], X.atom(wanted[0]), a["KLV_TARGET"], w, drop_time)
                X.flush()
        elif ev.type == xl.SELECTION_NOTIFY:
            s = ev.xselection
            text = X.get(w, a["KLV_TARGET"], "text") if s.property else ""
            if wanted[0] == "DELETE":
                print("delete " + ("done" if s.property else "refused"), flush=True)
            elif wanted[0] == "text/uri-list":
                print("uris " + " ".join(text.split()), flush=True)
            else:
                kind = "html" if wanted[0] == "text/html" else "text"
                print(kind + " " + text.replace("\r", "").replace("\n", "\\n"), flush=True)
            if wanted[0] == "text/uri-list" and ask_delete:
                wanted.append("DELETE")
            wanted.pop(0)
            if wanted:
                X.x.XConvertSelection(X.d, a["XdndSelection"], X.atom(wanted[0]), a["KLV_TARGET"], w, drop_time)
                X.flush()
            else:
                X.send_client(source, a["XdndFinished"], [w, 1, a["XdndActionCopy"], 0, 0])
                return
    sys.exit("x-dnd-target: no drop within 60 s")


main()
