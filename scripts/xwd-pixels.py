#!/usr/bin/env python3
"""Reads window images written by xwd (ZPixmap, 16, 24 or 32 bits per pixel) and answers the
questions the end-to-end test asks about their pixels. Coordinates are image pixels.

  xwd-pixels.py size IMG                          prints "width height"
  xwd-pixels.py pixel IMG X Y                     prints the pixel as RRGGBB
  xwd-pixels.py same IMG_A IMG_B X Y W H [DX DY]  exit 0 when the W x H region at (X,Y) in A
                                                  equals the one at (X+DX,Y+DY) in B, else 1
                                                  (prints how many pixels differ)
  xwd-pixels.py darkcolumn IMG X Y H              exit 0 when the H pixels from (X,Y) down
                                                  are all dark, else 1
  xwd-pixels.py count IMG X Y W H RRGGBB          prints how many pixels of the region have
                                                  exactly that colour
  xwd-pixels.py darkcount IMG X Y W H            prints how many pixels of the region are dark
  xwd-pixels.py png IMG OUT.png                   writes the image as PNG, for a person
  xwd-pixels.py spots IMG RRGGBB                  prints "X Y" (the centre) of each band of
                                                  adjoining rows that hold that colour, top
                                                  to bottom
  xwd-pixels.py box IMG RRGGBB [X Y W H]          prints "X Y W H", the smallest rectangle
                                                  holding every pixel of that colour (in the
                                                  region when one is given; exit 1 when there
                                                  is none)
A malformed file is reported (exit 2), never guessed at.
"""
import struct
import sys
import zlib


class XwdImage:
    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        if len(data) < 100:
            raise ValueError(f"{path}: too short for an xwd header")
        h = struct.unpack(">25I", data[:100])
        (header_size, version, pixmap_format, _depth, width, height, _xoffset, byte_order,
         _bitmap_unit, _bit_order, _pad, bpp, bytes_per_line, _visual_class, red_mask,
         green_mask, blue_mask, _bits_per_rgb, _cmap_entries, ncolors) = h[:20]
        if version != 7 or pixmap_format != 2:
            raise ValueError(f"{path}: not an xwd version 7 ZPixmap image")
        if bpp not in (16, 24, 32):
            raise ValueError(f"{path}: {bpp} bits per pixel is not supported")
        offset = header_size + ncolors * 12
        if offset + bytes_per_line * height > len(data):
            raise ValueError(f"{path}: pixel data is cut short")
        self.width, self.height = width, height
        self._data, self._offset, self._bpl = data, offset, bytes_per_line
        self._bytes = bpp // 8
        self._little = byte_order == 0
        self._masks = (red_mask, green_mask, blue_mask)

    def pixel(self, x, y):
        """The pixel at (x, y) as 0xRRGGBB."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise ValueError(f"pixel ({x},{y}) is outside the {self.width}x{self.height} image")
        at = self._offset + y * self._bpl + x * self._bytes
        raw = self._data[at:at + self._bytes]
        value = int.from_bytes(raw, "little" if self._little else "big")
        out = 0
        for mask in self._masks:
            shift = (mask & -mask).bit_length() - 1
            channel = (value & mask) >> shift
            bits = mask.bit_length() - shift
            channel = channel << (8 - bits) if bits < 8 else channel >> (bits - 8)
            out = (out << 8) | channel
        return out


def write_png(img, path):
    rows = bytearray()
    for y in range(img.height):
        rows.append(0)  # no filter
        for x in range(img.width):
            rows += img.pixel(x, y).to_bytes(3, "big")

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", img.width, img.height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b""))


def dark(rgb):
    r, g, b = rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF
    return r * 30 + g * 59 + b * 11 < 128 * 100


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    cmd, args = argv[1], argv[2:]
    try:
        if cmd == "size":
            img = XwdImage(args[0])
            print(img.width, img.height)
            return 0
        if cmd == "pixel":
            img = XwdImage(args[0])
            print("%06X" % img.pixel(int(args[1]), int(args[2])))
            return 0
        if cmd == "same":
            a, b = XwdImage(args[0]), XwdImage(args[1])
            x, y, w, h = map(int, args[2:6])
            dx, dy = (int(args[6]), int(args[7])) if len(args) >= 8 else (0, 0)
            diff = sum(1 for j in range(h) for i in range(w)
                       if a.pixel(x + i, y + j) != b.pixel(x + dx + i, y + dy + j))
            print(diff)
            return 0 if diff == 0 else 1
        if cmd == "darkcolumn":
            img = XwdImage(args[0])
            x, y, h = map(int, args[1:4])
            return 0 if all(dark(img.pixel(x, y + j)) for j in range(h)) else 1
        if cmd == "png":
            write_png(XwdImage(args[0]), args[1])
            return 0
        if cmd == "darkcount":
            img = XwdImage(args[0])
            x, y, w, h = map(int, args[1:5])
            print(sum(1 for j in range(h) for i in range(w) if dark(img.pixel(x + i, y + j))))
            return 0
        if cmd == "count":
            img = XwdImage(args[0])
            x, y, w, h = map(int, args[1:5])
            colour = int(args[5], 16)
            print(sum(1 for j in range(h) for i in range(w) if img.pixel(x + i, y + j) == colour))
            return 0
        if cmd == "box":
            img = XwdImage(args[0])
            colour = int(args[1], 16)
            left, top, w, h = map(int, args[2:6]) if len(args) >= 6 else (0, 0, img.width, img.height)
            xs, ys = [], []
            for y in range(top, top + h):
                row = [x for x in range(left, left + w) if img.pixel(x, y) == colour]
                if row:
                    xs += (row[0], row[-1])
                    ys.append(y)
            if not ys:
                return 1
            print(min(xs), ys[0], max(xs) - min(xs) + 1, ys[-1] - ys[0] + 1)
            return 0
        if cmd == "spots":
            img = XwdImage(args[0])
            colour = int(args[1], 16)
            band = []  # (y, xs) of the current band

            def report():
                if band:
                    xs = [x for _, row in band for x in row]
                    print((min(xs) + max(xs)) // 2, (band[0][0] + band[-1][0]) // 2)

            for y in range(img.height):
                row = [x for x in range(img.width) if img.pixel(x, y) == colour]
                if row:
                    band.append((y, row))
                else:
                    report()
                    band = []
            report()
            return 0
    except (OSError, ValueError, IndexError) as e:
        print(f"xwd-pixels: {e}", file=sys.stderr)
        return 2
    print(f"xwd-pixels: unknown command {cmd}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
