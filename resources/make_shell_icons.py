#!/usr/bin/env python3
"""Draws the shell's built-in icons (used when no icon theme has one) as 16 and 32 pixel
PNG files with alpha into resources/shellicons/. Run it after changing a drawing and
commit what it writes."""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "shellicons")


def png(path, size, px):
    raw = b"".join(b"\0" + b"".join(struct.pack("BBBB", *px[y][x]) for x in range(size)) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def canvas(size):
    return [[(0, 0, 0, 0) for _ in range(size)] for _ in range(size)]


def rect(px, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(len(px), y1)):
        for x in range(max(0, x0), min(len(px), x1)):
            px[y][x] = colour


def frame(px, x0, y0, x1, y1, fill, edge):
    rect(px, x0, y0, x1, y1, edge)
    rect(px, x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill)


YELLOW, DARK_YELLOW = (240, 200, 80, 255), (170, 130, 30, 255)
WHITE, GREY, DARK = (255, 255, 255, 255), (150, 150, 150, 255), (70, 70, 70, 255)
BLUE, DARK_BLUE = (90, 140, 220, 255), (40, 80, 160, 255)


def folder(s, open_=False):
    px = canvas(s)
    u = s // 16
    frame(px, 1 * u, 3 * u, 7 * u, 5 * u, YELLOW, DARK_YELLOW)  # tab
    frame(px, 1 * u, 4 * u, 15 * u, 14 * u, YELLOW, DARK_YELLOW)
    if open_:
        frame(px, 3 * u, 7 * u, 16 * u - 1, 14 * u, (250, 225, 130, 255), DARK_YELLOW)
    return px


def document(s):
    px = canvas(s)
    u = s // 16
    frame(px, 3 * u, 1 * u, 13 * u, 15 * u, WHITE, GREY)
    for line in range(4, 13, 2):
        rect(px, 5 * u, line * u, 11 * u, line * u + max(1, u // 2), (180, 180, 180, 255))
    return px


def computer(s):
    px = canvas(s)
    u = s // 16
    frame(px, 1 * u, 2 * u, 15 * u, 11 * u, BLUE, DARK)
    rect(px, 6 * u, 11 * u, 10 * u, 13 * u, DARK)
    rect(px, 3 * u, 13 * u, 13 * u, 14 * u, DARK)
    return px


def home(s):
    px = canvas(s)
    u = s // 16
    for i in range(7 * u):  # roof
        rect(px, 8 * u - i - 1, 1 * u + i, 8 * u + i + 1, 1 * u + i + 1, (190, 60, 50, 255))
    frame(px, 3 * u, 8 * u, 13 * u, 15 * u, WHITE, DARK)
    rect(px, 7 * u, 11 * u, 9 * u, 15 * u, (120, 80, 40, 255))
    return px


def trash(s):
    px = canvas(s)
    u = s // 16
    rect(px, 2 * u, 2 * u, 14 * u, 4 * u, DARK)
    frame(px, 3 * u, 4 * u, 13 * u, 15 * u, (200, 200, 200, 255), DARK)
    for x in (5, 8, 11):
        rect(px, x * u, 6 * u, x * u + max(1, u // 2), 13 * u, GREY)
    return px


def drive(s):
    px = canvas(s)
    u = s // 16
    frame(px, 1 * u, 5 * u, 15 * u, 12 * u, (200, 200, 210, 255), DARK)
    rect(px, 11 * u, 8 * u, 13 * u, 9 * u, (60, 200, 60, 255))
    return px


def link_emblem(s):
    px = canvas(s)
    u = s // 16
    frame(px, 0, 10 * u, 6 * u, 16 * u, WHITE, DARK_BLUE)
    rect(px, 2 * u, 12 * u, 4 * u, 14 * u, DARK_BLUE)
    return px


ICONS = {
    "folder": folder,
    "folder-open": lambda s: folder(s, True),
    "text-x-generic": document,
    "computer": computer,
    "user-home": home,
    "user-trash": trash,
    "drive-harddisk": drive,
    "emblem-symbolic-link": link_emblem,
}

if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, draw in ICONS.items():
        for size in (16, 32):
            png(os.path.join(OUT, f"{name}-{size}.png"), size, draw(size))
