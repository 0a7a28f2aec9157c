#!/usr/bin/env python3
"""Another program's side of XDND for the drag-and-drop limits end-to-end test, honest or
hostile (DISPLAY names the display):

  x-dnd-peer.py dead LEFT TOP          a drop target (200x150 at LEFT,TOP) that announces
                                       XdndAware and never answers; reports "ready",
                                       then "got enter|position|drop|leave" per message
  x-dnd-peer.py forge WINDOW TEXT      sends WINDOW a SelectionNotify for XdndSelection
                                       with TEXT in the named property, with no drag
                                       in progress; reports "sent"
  x-dnd-peer.py drag WINDOW X Y BYTES  drags BYTES bytes of text lines onto WINDOW at
                                       the root point X,Y and drops them, handing them
                                       over (in pieces, INCR, past 64 KB) when asked (lines of
                                       1000 bytes, "dropped line N ..."); reports
                                       "status accept=0|1", "request TARGET" and
                                       "finished accepted=0|1"
  x-dnd-peer.py mute WINDOW X Y BYTES  the same drag, but the data are never handed over
  x-dnd-peer.py files WINDOW X Y PATH...  drags the files as a file manager does (text/uri-list,
                                       also offering text/plain) and drops them; reports as drag

Ends after its one job, or after 120 s.
"""
import os
import sys
import time

# The shared Xlib bindings lie next to this script; no .pyc is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xlib_ctypes as xl  # noqa: E402

PIECE = 64 * 1024
LINE = 1000  # bytes of each line of text dragged


def text_at(offset, n):
    """n bytes of the dragged text from offset: lines of LINE bytes, numbered from 0, made
    piece by piece so that a text of any size costs no memory."""
    first, last = offset // LINE, (offset + n + LINE - 1) // LINE
    block = b"".join((b"dropped line %08d " % i).ljust(LINE - 1, b".") + b"\n" for i in range(first, last))
    start = offset - first * LINE
    return block[start:start + n]


X = xl.Display("x-dnd-peer")


def say(text):
    print(text, flush=True)


XDND = {n: X.atom("Xdnd" + n) for n in ("Aware", "Enter", "Position", "Status", "Leave", "Drop", "Finished",
                                        "Selection", "ActionCopy", "TypeList")}
TEXT_UTF8, INCR = X.atom("text/plain;charset=utf-8"), X.atom("INCR")
URI_LIST, TEXT_PLAIN = X.atom("text/uri-list"), X.atom("text/plain")


def dead(left, top):
    w = X.window(left, top, 200, 150, 0xffffff)
    X.put(w, XDND["Aware"], xl.XA_ATOM, 32, xl.long_data(5), 1)
    X.x.XSelectInput(X.d, w, xl.STRUCTURE_NOTIFY_MASK)
    X.x.XMapWindow(X.d, w)
    X.flush()
    kinds = {XDND[k]: k.lower() for k in ("Enter", "Position", "Drop", "Leave")}
    for ev in X.events(time.monotonic() + 120, 0.05):
        if ev.type == xl.MAP_NOTIFY:
            say("ready")
        elif ev.type == xl.CLIENT_MESSAGE and ev.xclient.message_type in kinds:
            say("got " + kinds[ev.xclient.message_type])


def forge(window, text):
    prop = X.atom("KLV_XDND")
    data = text.encode()
    X.put(window, prop, X.atom("UTF8_STRING"), 8, data, len(data))
    X.notify(window, XDND["Selection"], TEXT_UTF8, prop, 0)
    say("sent")


def drag(target, px, py, nbytes, mute=False):
    w = X.window(0, 0, 1, 1, 0)
    now = xl.CURRENT_TIME  # the drop's time comes back in the request
    X.x.XSetSelectionOwner(X.d, XDND["Selection"], w, now)
    X.send_client(target, XDND["Enter"], [w, 5 << 24, TEXT_UTF8, 0, 0])
    X.send_client(target, XDND["Position"], [w, 0, (px << 16) | py, now, XDND["ActionCopy"]])
    transfer = None
    dropped = False
    for ev in X.events(time.monotonic() + 120, 0.05):
        if ev.type == xl.CLIENT_MESSAGE and ev.xclient.message_type == XDND["Status"] and not dropped:
            say("status accept=%d" % (ev.xclient.l[1] & 1))
            X.send_client(target, XDND["Drop"], [w, 0, now, 0, 0])
            dropped = True
        elif ev.type == xl.CLIENT_MESSAGE and ev.xclient.message_type == XDND["Finished"]:
            say("finished accepted=%d" % (ev.xclient.l[1] & 1))
            return
        elif ev.type == xl.SELECTION_REQUEST:
            rq = xl.SelectionRequest.from_buffer_copy(ev.xselectionrequest)
            say("request " + X.atom_name(rq.target))
            if mute:
                continue
            if rq.target != TEXT_UTF8:
                X.answer(rq, 0)
                continue
            if nbytes <= PIECE:
                chunk = text_at(0, nbytes)
                X.put(rq.requestor, rq.property, TEXT_UTF8, 8, chunk, len(chunk))
                X.answer(rq, rq.property)
                continue
            X.x.XSelectInput(X.d, rq.requestor, xl.PROPERTY_CHANGE_MASK)
            X.put(rq.requestor, rq.property, INCR, 32, xl.long_data(nbytes), 1)
            X.answer(rq, rq.property)
            transfer = [rq.requestor, rq.property, 0]
        elif ev.type == xl.PROPERTY_NOTIFY and transfer and ev.xproperty.state == xl.PROPERTY_DELETE and \
                (ev.xproperty.window, ev.xproperty.atom) == (transfer[0], transfer[1]):
            chunk = text_at(transfer[2], min(PIECE, nbytes - transfer[2]))
            transfer[2] += len(chunk)
            X.put(transfer[0], transfer[1], TEXT_UTF8, 8, chunk, len(chunk))
            if not chunk:
                say("sent %d" % transfer[2])
                transfer = None
    sys.exit("x-dnd-peer: the drop did not finish within 120 s")


def files(target, px, py, paths):
    """Drags the files as a file manager: a text/uri-list of file: URIs, escaped."""
    from urllib.parse import quote
    data = b"".join(b"file://" + quote(os.path.abspath(p)).encode() + b"\r\n" for p in paths)
    w = X.window(0, 0, 1, 1, 0)
    now = xl.CURRENT_TIME
    X.x.XSetSelectionOwner(X.d, XDND["Selection"], w, now)
    X.send_client(target, XDND["Enter"], [w, 5 << 24, URI_LIST, TEXT_PLAIN, 0])
    X.send_client(target, XDND["Position"], [w, 0, (px << 16) | py, now, XDND["ActionCopy"]])
    dropped = False
    for ev in X.events(time.monotonic() + 120, 0.05):
        if ev.type == xl.CLIENT_MESSAGE and ev.xclient.message_type == XDND["Status"] and not dropped:
            say("status accept=%d" % (ev.xclient.l[1] & 1))
            X.send_client(target, XDND["Drop"], [w, 0, now, 0, 0])
            dropped = True
        elif ev.type == xl.CLIENT_MESSAGE and ev.xclient.message_type == XDND["Finished"]:
            say("finished accepted=%d" % (ev.xclient.l[1] & 1))
            return
        elif ev.type == xl.SELECTION_REQUEST:
            rq = xl.SelectionRequest.from_buffer_copy(ev.xselectionrequest)
            say("request " + X.atom_name(rq.target))
            body = data if rq.target == URI_LIST else b"\n".join(os.path.abspath(p).encode() for p in paths)
            X.put(rq.requestor, rq.property, rq.target, 8, body, len(body))
            X.answer(rq, rq.property)
    sys.exit("x-dnd-peer: the drop did not finish within 120 s")


kind = sys.argv[1]
if kind == "dead":
    dead(int(sys.argv[2]), int(sys.argv[3]))
elif kind == "forge":
    forge(int(sys.argv[2], 0), sys.argv[3])
elif kind in ("drag", "mute"):
    drag(int(sys.argv[2], 0), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), kind == "mute")
elif kind == "files":
    files(int(sys.argv[2], 0), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5:])
else:
    sys.exit("x-dnd-peer: unknown kind " + kind)
