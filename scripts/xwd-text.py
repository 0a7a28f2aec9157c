#!/usr/bin/env python3
"""Reads the layout of text out of window images written by xwd, for the end-to-end tests
that have no other way to see a text the program only paints. Coordinates are image pixels.

  xwd-text.py words IMG X Y W H        one line per word of the one text line in the region:
                                       "X WIDTH SIGNATURE", left to right. Words are runs of
                                       glyph columns split by three or more empty columns;
                                       the signature is the word's cropped bitmap, so two
                                       words that read the same in one font compare equal.
  xwd-text.py marks IMG RRGGBB         one line per edit control that has lines of that
                                       background colour: "X LINES MARKED", where X is the
                                       left of its text area, LINES the count of numbered
                                       lines in its gutter and MARKED the numbers (from 1,
                                       comma-separated) of the lines painted in the colour.
  xwd-text.py pagebox IMG              "X Y W H" of the print preview's white page
  xwd-text.py samepage IMG X Y W H PGM the page in the region against a printed page
                                       rasterized to W x H (pdftoppm -gray): exit 0 when
                                       each text row (its top, bottom, left and right end)
                                       of either has a match in the other, a pixel or two
                                       apart; prints the rows without one
  xwd-text.py covered IMG X Y W H RRGGBB
                                       a region of one colour partly covered: "X Y W H N",
                                       the smallest rectangle holding all its pixels of
                                       another colour and N, the pixels of the colour
                                       inside that rectangle (exit 1 when there are none)
  xwd-text.py inkrows IMG X Y W H      the rows of the region that hold ink (pixels well
                                       darker than the region's background), as
                                       "FIRST-LAST" bands, top to bottom, relative to Y.

Text pixels are those clearly darker than the region's commonest colour, so a text on a
coloured background (a dark green one included) is read as well as one on white.
A malformed file is reported (exit 2), never guessed at.
"""
import collections
import hashlib
import importlib.util
import os
import struct
import sys

_spec = importlib.util.spec_from_file_location(
    "xwdpixels", os.path.join(os.path.dirname(os.path.abspath(__file__)), "xwd-pixels.py"))
xp = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(xp)


class Pixels:
    """The image's pixels as rows of 0xRRGGBB, decoded a row at a time (and kept): the
    common 32-bit layout in one unpack per row, any other through the image's pixel()."""

    def __init__(self, img):
        self.img, self.width, self.height = img, img.width, img.height
        self._rows = {}
        self._fast = (img._bytes == 4 and img._masks == (0xFF0000, 0xFF00, 0xFF))

    def row(self, y):
        r = self._rows.get(y)
        if r is None:
            img = self.img
            if self._fast:
                start = img._offset + y * img._bpl
                r = [v & 0xFFFFFF for v in struct.unpack_from(("<" if img._little else ">") + "%dI" % img.width,
                                                              img._data, start)]
            else:
                r = [img.pixel(x, y) for x in range(img.width)]
            self._rows[y] = r
        return r

    def pixel(self, x, y):
        return self.row(y)[x]


def luma(rgb):
    return ((rgb >> 16) * 30 + ((rgb >> 8) & 0xFF) * 59 + (rgb & 0xFF) * 11) // 100


def ink_mask(img, x, y, w, h):
    """The region's text pixels as rows of booleans."""
    if x < 0 or y < 0 or w <= 0 or h <= 0 or x + w > img.width or y + h > img.height:
        raise ValueError(f"region {x},{y} {w}x{h} is outside the {img.width}x{img.height} image")
    pixels = [img.row(y + j)[x:x + w] for j in range(h)]
    background = collections.Counter(p for row in pixels for p in row).most_common(1)[0][0]
    limit = luma(background) - 60
    return [[luma(p) < limit for p in row] for row in pixels]


def bands(flags):
    """(first, last) of each run of true flags."""
    out, start = [], None
    for i, f in enumerate(flags + [False]):
        if f and start is None:
            start = i
        elif not f and start is not None:
            out.append((start, i - 1))
            start = None
    return out


def words(img, x, y, w, h, gap=3):
    mask = ink_mask(img, x, y, w, h)
    columns = [any(mask[j][i] for j in range(h)) for i in range(w)]
    runs = bands(columns)
    grouped = []
    for a, b in runs:
        if grouped and a - grouped[-1][1] - 1 < gap:
            grouped[-1] = (grouped[-1][0], b)
        else:
            grouped.append((a, b))
    out = []
    for a, b in grouped:
        rows = [j for j in range(h) if any(mask[j][a:b + 1])]
        bitmap = "/".join("".join("#" if mask[j][i] else "." for i in range(a, b + 1))
                          for j in range(rows[0], rows[-1] + 1))
        out.append((x + a, b - a + 1, hashlib.sha1(bitmap.encode()).hexdigest()[:12]))
    return out


def marks(img, colour):
    """The edit controls with lines of the colour: their text area's left, line count and
    marked lines. An edit control is a run of columns holding the colour; its gutter is the
    strip just left of it, where each numbered line's digits make one band of ink rows."""
    columns = [False] * img.width
    top = [img.height] * img.width
    for yy in range(img.height):
        row = img.row(yy)
        if colour not in row:
            continue
        for xx, p in enumerate(row):
            if p == colour:
                columns[xx] = True
                top[xx] = min(top[xx], yy)
    out = []
    for a, b in bands(columns):
        if b - a < 20 or a < 14:
            continue  # not a line's background: too narrow, or no room for a gutter
        first = min(top[a:b + 1])
        # The gutter's digits, from the first coloured row down (the first line of every
        # compared document is expected marked) to the first long empty stretch.
        strip_x, strip_w = a - 12, 10
        mask = ink_mask(img, strip_x, first, strip_w, img.height - first)
        rows = [any(r) for r in mask]
        lines = []
        for s, e in bands(rows):
            if lines and s - lines[-1][1] > 20:
                break
            lines.append((s, e))
        if not lines:
            continue
        # A line is marked when the right end of its row (past any text) has the colour.
        marked = [str(n + 1) for n, (s, e) in enumerate(lines)
                  if img.pixel(b - 1, first + (s + e) // 2) == colour]
        out.append((a, len(lines), ",".join(marked) or "-"))
    return out


def page_box(img):
    """The preview's page: the widest run of white on any row of the image's middle third,
    and, along a column just inside its left edge (the margin, where no text is), how far
    the white goes up and down. (x, y, w, h), or None."""
    white = 0xFFFFFF
    best = (0, 0, -1)  # (length, x0, y)
    for y in range(img.height // 3, img.height * 2 // 3):
        run = 0
        row = img.row(y)
        for x in range(img.width + 1):
            if x < img.width and row[x] == white:
                run += 1
                continue
            if run > best[0]:
                best = (run, x - run, y)
            run = 0
    length, x0, y = best
    if length < 100:
        return None
    cx = x0 + 2
    top = y
    while top > 0 and img.pixel(cx, top - 1) == white:
        top -= 1
    bottom = y
    while bottom + 1 < img.height and img.pixel(cx, bottom + 1) == white:
        bottom += 1
    return x0, top, length, bottom - top + 1


def read_pgm(path):
    """A binary greyscale PGM (as pdftoppm -gray writes it) as rows of 0..255."""
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    if fields[0] != b"P5" or int(fields[3]) > 255:
        raise ValueError(f"{path}: not an 8-bit binary PGM")
    w, h = int(fields[1]), int(fields[2])
    if len(data) < at + w * h:
        raise ValueError(f"{path}: pixel data is cut short")
    return [list(data[at + y * w:at + (y + 1) * w]) for y in range(h)]


def text_lines(mask):
    """The rows of text of a page: (top, bottom, left, right) of each band of ink rows."""
    rows = [any(r) for r in mask]
    out = []
    for s, e in bands(rows):
        xs = [i for j in range(s, e + 1) for i, v in enumerate(mask[j]) if v]
        out.append((s, e, min(xs), max(xs)))
    return out


def lines_agree(a, b, slack=2, tolerance=6):
    """The bands of a that no band of b matches. Two bands match when they overlap (with
    SLACK rows to spare) and their left and right ends lie within TOLERANCE pixels: the
    two rasters place glyphs a pixel or two apart, and a rule line may join the text under
    it on one and not on the other, but a line moved by a whole line's height, a missing
    header or a line of other length finds no match."""
    return [x for x in a
            if not any(x[0] - slack <= y[1] and y[0] - slack <= x[1] and abs(x[2] - y[2]) <= tolerance and
                       abs(x[3] - y[3]) <= tolerance for y in b)]


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    cmd, args = argv[1], argv[2:]
    try:
        img = Pixels(xp.XwdImage(args[0]))
        if cmd == "words":
            x, y, w, h = map(int, args[1:5])
            for wx, ww, sig in words(img, x, y, w, h):
                print(wx, ww, sig)
            return 0
        if cmd == "marks":
            for a, n, m in marks(img, int(args[1], 16)):
                print(a, n, m)
            return 0
        if cmd == "pagebox":
            box = page_box(img)
            if not box:
                return 1
            print(*box)
            return 0
        if cmd == "samepage":
            # The preview's page in the region against the printed page rasterized to the
            # region's size: exit 0 when every text row of each has its match in the other.
            x, y, w, h = map(int, args[1:5])
            pgm = read_pgm(args[5])
            if len(pgm) != h or len(pgm[0]) != w:
                raise ValueError(f"{args[5]} is {len(pgm[0])}x{len(pgm)}, not {w}x{h}")
            shown = text_lines(ink_mask(img, x, y, w, h))
            limit = collections.Counter(v for row in pgm for v in row).most_common(1)[0][0] - 60
            printed = text_lines([[v < limit for v in row] for row in pgm])
            print(f"{len(shown)} rows shown, {len(printed)} printed")
            only_shown, only_printed = lines_agree(shown, printed), lines_agree(printed, shown)
            for band in only_shown:
                print("only in the preview:", *band)
            for band in only_printed:
                print("only in the printout:", *band)
            return 0 if shown and printed and not only_shown and not only_printed else 1
        if cmd == "covered":
            # A page of one colour partly covered by another window: "RX RY RW RH SHOWN"
            # for the smallest rectangle holding every pixel of the region not of the
            # colour, and the count of pixels of the colour inside it (the page showing
            # through what covers it). Exit 1 when nothing in the region differs.
            x, y, w, h = map(int, args[1:5])
            colour = int(args[5], 16)
            xs, ys = [], []
            for j in range(h):
                row = img.row(y + j)[x:x + w]
                other = [i for i, p in enumerate(row) if p != colour]
                if other:
                    xs += (other[0], other[-1])
                    ys.append(j)
            if not ys:
                return 1
            rx, ry, rw, rh = min(xs), ys[0], max(xs) - min(xs) + 1, ys[-1] - ys[0] + 1
            shown = sum(1 for j in range(ry, ry + rh) for p in img.row(y + j)[x + rx:x + rx + rw] if p == colour)
            print(x + rx, y + ry, rw, rh, shown)
            return 0
        if cmd == "inkrows":
            x, y, w, h = map(int, args[1:5])
            mask = ink_mask(img, x, y, w, h)
            for s, e in bands([any(r) for r in mask]):
                print(f"{s}-{e}")
            return 0
    except (OSError, ValueError, IndexError) as e:
        print(f"xwd-text: {e}", file=sys.stderr)
        return 2
    print(f"xwd-text: unknown command {cmd}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
