#!/usr/bin/env python3
"""A clipboard owner of another program for the clipboard end-to-end test, well-behaved
or hostile: it takes the CLIPBOARD and answers requests for UTF8_STRING as KIND says.

  x-clipboard-owner.py KIND [ARG...]     (DISPLAY names the display)

  text HEX            answers at once with the bytes HEX (any bytes, valid UTF-8 or not)
  slow MS TEXT        answers with TEXT after MS milliseconds
  never               never answers
  incr BYTES [PIECE]  hands over BYTES bytes of text lines in pieces (INCR) of PIECE bytes
                      (default 65536)
  pieces N MS         hands over N pieces of text, one each MS milliseconds (INCR)
  endless             hands over pieces (INCR) for as long as they are asked for

Reports on standard output: "ready" once it owns the clipboard, "request TARGET" for each
request, "sent N" when a transfer in pieces ended after N bytes, "lost" when another
program took the clipboard. Ends when it loses the clipboard or after 600 s (a transfer on a
busy machine can take minutes; the test ends it sooner).
"""
import os
import sys
import time

# The shared Xlib bindings lie next to this script; no .pyc is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xlib_ctypes as xl  # noqa: E402

PIECE = 64 * 1024


ENDINGS = [b"%03d of the text offered in pieces\n" % j for j in range(1000)]
BLOCK = 1000 * len(b"line 00000" + ENDINGS[0])  # each line is as long while its number has eight digits


class Lines:
    """n bytes of numbered text lines ("line 00000042 of ..."), made when a piece of them
    is asked for: made whole before the clipboard was taken, 100 MB kept the owner from
    starting for over a minute on a busy machine. Blocks of a thousand lines are made
    at once; their lines share the digits before the last three, which join() puts
    between the endings."""

    def __init__(self, n):
        if n > BLOCK * 100000:
            raise ValueError("at most %d bytes of lines" % (BLOCK * 100000))
        self.n = n

    def __len__(self):
        return self.n

    def __getitem__(self, part):
        start, stop, _ = part.indices(self.n)
        if start >= stop:
            return b""
        first, last = start // BLOCK, (stop - 1) // BLOCK
        text = b"".join(b"line %05d" % k + (b"line %05d" % k).join(ENDINGS) for k in range(first, last + 1))
        return text[start - first * BLOCK:stop - first * BLOCK]


def lines(n):
    """n bytes of numbered text lines, made now."""
    return Lines(n)[0:n]


def main():
    kind, args = sys.argv[1], sys.argv[2:]
    # The text is ready before the clipboard is taken: an owner that answers at once.
    prepared = Lines(int(args[0])) if kind == "incr" else lines(PIECE * int(args[0])) if kind == "pieces" else None
    X = xl.Display("x-clipboard-owner")
    clipboard, utf8, incr = X.atom("CLIPBOARD"), X.atom("UTF8_STRING"), X.atom("INCR")
    w = X.window(0, 0, 1, 1, 0)
    X.x.XSetSelectionOwner(X.d, clipboard, w, xl.CURRENT_TIME)
    X.flush()
    if X.x.XGetSelectionOwner(X.d, clipboard) != w:
        sys.exit("x-clipboard-owner: could not take the clipboard")
    print("ready", flush=True)

    def send_piece(key, t):
        t["waiting"] = False
        if t["data"] is None:
            chunk = endless_piece
        else:
            chunk = t["data"][t["offset"]:t["offset"] + t["piece"]]
            t["offset"] += len(chunk)
        X.put(key[0], key[1], utf8, 8, chunk, len(chunk))
        t["sent"] += len(chunk)
        if not chunk:
            print("sent %d" % t["sent"], flush=True)
            del transfers[key]

    # Transfers in pieces, by (requestor, property): the data (None: endless), how far
    # it went, and when the next piece is due once the requestor asked for it.
    transfers = {}
    endless_piece = lines(16 * PIECE)
    pending = []  # slow answers: (due, request copy, text)
    deadline = time.monotonic() + 600
    ev = xl.XEvent()
    while time.monotonic() < deadline:
        now = time.monotonic()
        for item in [p for p in pending if p[0] <= now]:
            pending.remove(item)
            _, rq, text = item
            X.put(rq.requestor, rq.property, utf8, 8, text, len(text))
            X.answer(rq, rq.property)
        for key, t in list(transfers.items()):
            if t["waiting"] and t["due"] <= now:
                send_piece(key, t)
        if not X.pending(0.02):
            continue
        X.next_event(ev)
        if ev.type == xl.SELECTION_CLEAR:
            print("lost", flush=True)
            return
        if ev.type == xl.SELECTION_REQUEST:
            rq = xl.SelectionRequest.from_buffer_copy(ev.xselectionrequest)
            print("request " + X.atom_name(rq.target), flush=True)
            if rq.target != utf8:
                X.answer(rq, 0)
            elif kind == "text":
                data = bytes.fromhex(args[0])
                X.put(rq.requestor, rq.property, utf8, 8, data, len(data))
                X.answer(rq, rq.property)
            elif kind == "slow":
                pending.append((time.monotonic() + int(args[0]) / 1000, rq, args[1].encode()))
            elif kind == "never":
                pass
            else:
                if kind == "incr":
                    piece = int(args[1]) if len(args) > 1 else PIECE
                    t = {"data": prepared, "offset": 0, "interval": 0, "piece": piece}
                elif kind == "pieces":
                    t = {"data": prepared, "offset": 0, "interval": int(args[1]) / 1000, "piece": PIECE}
                else:
                    # Pieces of 1 MB: the size limit is reached soon even on a busy machine.
                    t = {"data": None, "offset": 0, "interval": 0}
                t.update(rq=rq, waiting=False, due=0, sent=0)
                X.x.XSelectInput(X.d, rq.requestor, xl.PROPERTY_CHANGE_MASK)
                size = len(t["data"]) if t["data"] is not None else 0
                X.put(rq.requestor, rq.property, incr, 32, xl.long_data(size), 1)
                X.answer(rq, rq.property)
                transfers[(rq.requestor, rq.property)] = t
        elif ev.type == xl.PROPERTY_NOTIFY and ev.xproperty.state == xl.PROPERTY_DELETE:
            key = (ev.xproperty.window, ev.xproperty.atom)
            t = transfers.get(key)
            if t:
                t["waiting"] = True
                t["due"] = time.monotonic() + (t["interval"] if t["sent"] else 0)
                if t["due"] <= time.monotonic():
                    send_piece(key, t)
    sys.exit("x-clipboard-owner: still running after 600 s")


main()
