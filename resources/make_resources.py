#!/usr/bin/env python3
"""Draws the program's built-in bitmaps and cursors into resources/bitmap and
resources/cursor. Run it after changing a drawing; the files it writes are committed.

Cursors are 32x32 monochrome .cur files (black shapes with a white outline, so they
show on any background); bitmaps are 24-bit BMP files whose transparent colour is the
one each user names (lime for the edit control's glyphs, white for indicators, the
bottom-left pixel otherwise)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
LIME = (0, 255, 0)
NAVY = (0, 0, 128)
GRAY = (128, 128, 128)
SILVER = (192, 192, 192)
FUCHSIA = (255, 0, 255)
YELLOW = (255, 255, 128)
RED = (200, 0, 0)
BLUE = (0, 64, 200)


class Grid:
    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def get(self, x, y):
        return self.px[y][x] if 0 <= x < self.w and 0 <= y < self.h else None

    def rect(self, x0, y0, x1, y1, c):  # inclusive
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.set(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def art(self, x0, y0, rows, colours):
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch in colours:
                    self.set(x0 + dx, y0 + dy, colours[ch])

    def disc(self, cx, cy, r, c):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r + r:
                    self.set(x, y, c)

    def triangle(self, direction, cx, cy, size, c):
        """A filled arrow head pointing up/down/left/right with its tip at cx, cy."""
        for d in range(size):
            for k in range(-d, d + 1):
                if direction == 'up':
                    self.set(cx + k, cy + d, c)
                elif direction == 'down':
                    self.set(cx + k, cy - d, c)
                elif direction == 'left':
                    self.set(cx + d, cy + k, c)
                else:
                    self.set(cx - d, cy + k, c)


def write_bmp(name, g):
    stride = (g.w * 3 + 3) // 4 * 4
    data = b''
    for y in range(g.h - 1, -1, -1):
        row = b''.join(bytes((b, gg, r)) for (r, gg, b) in g.px[y])
        data += row + b'\0' * (stride - len(row))
    head = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, g.w, g.h, 1, 24, 0, len(data), 3780, 3780, 0, 0)
    with open(os.path.join(HERE, 'bitmap', name + '.bmp'), 'wb') as f:
        f.write(head + info + data)


def write_bmp4(name, g):
    """A 16-colour BMP (4 bits a pixel, its palette the grid's colours in first-seen order)."""
    palette = []
    for row in g.px:
        for c in row:
            if c not in palette:
                palette.append(c)
    assert len(palette) <= 16, name
    palette += [BLACK] * (16 - len(palette))
    stride = ((g.w + 1) // 2 + 3) // 4 * 4
    data = b''
    for y in range(g.h - 1, -1, -1):
        row = bytearray(stride)
        for x, c in enumerate(g.px[y]):
            row[x // 2] |= palette.index(c) << (0 if x & 1 else 4)
        data += bytes(row)
    pal = b''.join(bytes((b, gg, r, 0)) for (r, gg, b) in palette)
    offset = 54 + len(pal)
    head = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, g.w, g.h, 1, 4, 0, len(data), 3780, 3780, 16, 0)
    with open(os.path.join(HERE, 'bitmap', name + '.bmp'), 'wb') as f:
        f.write(head + info + pal + data)


def write_cur(name, shape, hot):
    """shape: Grid of None (transparent), BLACK or WHITE; 32x32."""
    w = h = 32
    xor_rows, and_rows = [], []
    for y in range(h - 1, -1, -1):
        xr = bytearray(4)
        ar = bytearray(4)
        for x in range(w):
            c = shape.px[y][x]
            if c is None:
                ar[x // 8] |= 0x80 >> (x % 8)
            elif c == WHITE:
                xr[x // 8] |= 0x80 >> (x % 8)
        xor_rows.append(bytes(xr))
        and_rows.append(bytes(ar))
    info = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    image = info + palette + b''.join(xor_rows) + b''.join(and_rows)
    head = struct.pack('<HHH', 0, 2, 1) + struct.pack('<BBBBHHII', w, h, 2, 0, hot[0], hot[1], len(image), 22)
    with open(os.path.join(HERE, 'cursor', name + '.cur'), 'wb') as f:
        f.write(head + image)


def outlined(fn):
    """A 32x32 cursor grid: fn draws the shape in black; a white outline is added."""
    g = Grid(32, 32, None)
    fn(g)
    out = [(x, y) for y in range(32) for x in range(32) if g.px[y][x] is None and any(
        g.get(x + dx, y + dy) == BLACK for dx in (-1, 0, 1) for dy in (-1, 0, 1))]
    for x, y in out:
        g.set(x, y, WHITE)
    return g


ARROW = [
    "X",
    "XX",
    "XXX",
    "XXXX",
    "XXXXX",
    "XXXXXX",
    "XXXXXXX",
    "XXXXXXXX",
    "XXXXXXXXX",
    "XXXXXX",
    "XX XXX",
    "X   XXX",
    "    XXX",
    "     XXX",
    "     XXX",
]


def pointer(g):
    g.art(1, 1, ARROW, {'X': BLACK})


def drag_box(g, x, y):
    g.frame(x, y, x + 9, y + 7, BLACK)


def plus(g, x, y):
    g.rect(x + 3, y, x + 4, y + 7, BLACK)
    g.rect(x, y + 3, x + 7, y + 4, BLACK)


def four_way(g, cx, cy, arms=('up', 'down', 'left', 'right')):
    g.disc(cx, cy, 2, BLACK)
    for a in arms:
        if a == 'up':
            g.triangle('up', cx, cy - 11, 5, BLACK)
        elif a == 'down':
            g.triangle('down', cx, cy + 11, 5, BLACK)
        elif a == 'left':
            g.triangle('left', cx - 11, cy, 5, BLACK)
        else:
            g.triangle('right', cx + 11, cy, 5, BLACK)


def one_way(direction):
    def draw(g):
        g.disc(15, 15, 2, BLACK)
        dx, dy = {'up': (0, -1), 'down': (0, 1), 'left': (-1, 0), 'right': (1, 0)}[direction]
        g.line(15, 15, 15 + 8 * dx, 15 + 8 * dy, BLACK)
        g.line(15 + (dy != 0), 15 + (dx != 0), 15 + 8 * dx + (dy != 0), 15 + 8 * dy + (dx != 0), BLACK)
        g.triangle(direction, 15 + 13 * dx, 15 + 13 * dy, 5, BLACK)
    return draw


def size_arrows(vertical):
    def draw(g):
        if vertical:
            g.rect(8, 14, 23, 15, BLACK)
            g.rect(15, 5, 16, 24, BLACK)
            g.triangle('up', 15, 2, 4, BLACK)
            g.triangle('up', 16, 2, 4, BLACK)
            g.triangle('down', 15, 29, 4, BLACK)
            g.triangle('down', 16, 29, 4, BLACK)
        else:
            g.rect(14, 8, 15, 23, BLACK)
            g.rect(5, 15, 24, 16, BLACK)
            g.triangle('left', 2, 15, 4, BLACK)
            g.triangle('left', 2, 16, 4, BLACK)
            g.triangle('right', 29, 15, 4, BLACK)
            g.triangle('right', 29, 16, 4, BLACK)
    return draw


def no_drop(g):
    for y in range(32):
        for x in range(32):
            d = (x - 15.5) ** 2 + (y - 15.5) ** 2
            if 81 <= d <= 144:
                g.set(x, y, BLACK)
    g.line(8, 8, 23, 23, BLACK)
    g.line(9, 8, 23, 22, BLACK)
    g.line(8, 9, 22, 23, BLACK)


def remove(g):
    pointer(g)
    g.line(14, 16, 24, 26, BLACK)
    g.line(15, 16, 25, 26, BLACK)
    g.line(24, 16, 14, 26, BLACK)
    g.line(25, 16, 15, 26, BLACK)


def drag(g):
    pointer(g)
    drag_box(g, 8, 18)


def drag_copy(g):
    drag(g)
    plus(g, 20, 22)


def multi_drag(g):
    pointer(g)
    drag_box(g, 8, 18)
    drag_box(g, 11, 21)


def multi_drag_copy(g):
    multi_drag(g)
    plus(g, 23, 24)


HAND = [
    "     XX",
    "    X..X",
    "    X..X",
    "    X..X",
    "    X..XXX",
    "    X..X..XXX",
    "    X..X..X..XX",
    " XX X..X..X..X.X",
    "X..XX........X.X",
    "X...X..........X",
    " X.............X",
    "  X............X",
    "  X...........X",
    "   X..........X",
    "   X.........X",
    "    X........X",
    "    X........X",
    "    XXXXXXXXXX",
]


def hand(g):
    g.art(6, 0, HAND, {'X': BLACK, '.': WHITE})


def write_cursors():
    c = {
        'drag': (drag, (1, 1)), 'dragcopy': (drag_copy, (1, 1)), 'multidrag': (multi_drag, (1, 1)),
        'multidragcopy': (multi_drag_copy, (1, 1)), 'nodrop': (no_drop, (15, 15)), 'remove': (remove, (1, 1)),
        'full': (lambda g: four_way(g, 15, 15), (15, 15)),
        'hor': (lambda g: four_way(g, 15, 15, ('left', 'right')), (15, 15)),
        'ver': (lambda g: four_way(g, 15, 15, ('up', 'down')), (15, 15)),
        'up': (one_way('up'), (15, 15)), 'down': (one_way('down'), (15, 15)),
        'left': (one_way('left'), (15, 15)), 'right': (one_way('right'), (15, 15)),
        'vsize': (size_arrows(True), (15, 15)), 'hsize': (size_arrows(False), (15, 15)),
    }
    names = {
        'KC_DRAGCOPYCURSOR': 'dragcopy', 'KC_FULLSCROLLCURSOR': 'full', 'KC_HORSCROLLCURSOR': 'hor',
        'KC_VERSCROLLCURSOR': 'ver', 'KC_UPSCROLLCURSOR': 'up', 'KC_RIGHTSCROLLCURSOR': 'right',
        'KC_DOWNSCROLLCURSOR': 'down', 'KC_LEFTSCROLLCURSOR': 'left', 'KC_REMOVECURSOR': 'remove',
        'KC_VERTSIZECURSOR': 'vsize', 'KC_HORZSIZECURSOR': 'hsize', 'KC_MULTIDRAGCURSOR': 'multidrag',
        'KC_NODROPCURSOR': 'nodrop', 'KC_DRAGCURSOR': 'drag',
        'KDTLDELETECURSOR': 'remove', 'KDTL_FULLSCROLLCURSOR': 'full', 'KDTL_HORSCROLLCURSOR': 'hor',
        'KDTL_VERSCROLLCURSOR': 'ver', 'KDTL_UPSCROLLCURSOR': 'up', 'KDTL_RIGHTSCROLLCURSOR': 'right',
        'KDTL_DOWNSCROLLCURSOR': 'down', 'KDTL_LEFTSCROLLCURSOR': 'left', 'KDTL_DRAGCOPY': 'dragcopy',
        'KDTL_MULTIDRAGCOPY': 'multidragcopy',
        'KDBARDRAGCURSOR': 'drag', 'KDBARDRAGCOPYCURSOR': 'dragcopy', 'KDBARDRAGNODROPCURSOR': 'nodrop',
        'KDBAREDITSIZINGCURSOR': 'hsize',
    }
    for name, kind in names.items():
        fn, hot = c[kind]
        write_cur(name, outlined(fn), hot)
    g = Grid(32, 32, None)
    hand(g)
    write_cur('KD_HANDPOINT', g, (11, 0))


# ---------------------------------------------------------------------------------------
# Bitmaps.
def anchor(arms, size=28):
    g = Grid(size, size, SILVER)
    c = size // 2 - 1
    g.disc(c, c, 2, BLACK)
    if 'up' in arms:
        g.triangle('up', c, 2, 5, BLACK)
    if 'down' in arms:
        g.triangle('down', c, size - 4, 5, BLACK)
    if 'left' in arms:
        g.triangle('left', 2, c, 5, BLACK)
    if 'right' in arms:
        g.triangle('right', size - 4, c, 5, BLACK)
    return g


def indicators(prefix, w, h, names):
    """Row indicators on white (the transparent colour): arrow, edit, insert, dot, arrow+dot."""
    cy = h // 2
    shapes = {}
    g = Grid(w, h, WHITE)
    g.triangle('right', w - 2, cy, (w + 1) // 2, BLACK)
    shapes['arrow'] = g
    g = Grid(w, h, WHITE)
    g.rect(w // 2, 1, w // 2, h - 2, BLACK)
    g.rect(w // 2 - 1, 0, w // 2 + 1, 0, BLACK)
    g.rect(w // 2 - 1, h - 1, w // 2 + 1, h - 1, BLACK)
    shapes['edit'] = g
    g = Grid(w, h, WHITE)
    g.rect(w // 2, cy - 2, w // 2, cy + 2, BLACK)
    g.rect(w // 2 - 2, cy, w // 2 + 2, cy, BLACK)
    g.line(w // 2 - 1, cy - 1, w // 2 + 1, cy + 1, BLACK)
    g.line(w // 2 + 1, cy - 1, w // 2 - 1, cy + 1, BLACK)
    shapes['insert'] = g
    g = Grid(w, h, WHITE)
    g.rect(w // 2 - 1, cy - 1, w // 2, cy, BLACK)
    shapes['multidot'] = g
    g = Grid(w, h, WHITE)
    g.triangle('right', w - 2, cy, (w + 1) // 2, BLACK)
    g.rect(0, cy - 1, 1, cy, BLACK)
    shapes['multiarrow'] = g
    for kind, name in zip(('arrow', 'edit', 'insert', 'multidot', 'multiarrow'), names):
        write_bmp(name, shapes[kind])


def pin(pinned):
    g = Grid(16, 16, FUCHSIA)  # bottom-left pixel: transparent
    if pinned:  # pin pushed in: seen from the side, pointing down
        g.frame(5, 1, 10, 8, BLACK)
        g.rect(9, 2, 9, 7, GRAY)
        g.rect(3, 9, 12, 9, BLACK)
        g.rect(7, 10, 8, 14, BLACK)
    else:  # pin lying: pointing left
        g.frame(6, 4, 13, 9, BLACK)
        g.rect(7, 8, 12, 8, GRAY)
        g.rect(5, 2, 5, 11, BLACK)
        g.rect(1, 6, 4, 7, BLACK)
    return g


def caption_glyph(kind):
    g = Grid(9, 9, WHITE)
    if kind == 'close':
        for d in range(7):
            g.set(1 + d, 1 + d, BLACK)
            g.set(2 + d, 1 + d, BLACK)
            g.set(7 - d, 1 + d, BLACK)
            g.set(8 - d, 1 + d, BLACK)
    elif kind == 'minimize':
        g.rect(1, 6, 6, 7, BLACK)
    elif kind == 'maximize':
        g.frame(0, 0, 8, 8, BLACK)
        g.rect(0, 1, 8, 1, BLACK)
    else:  # restore
        g.frame(2, 0, 8, 5, BLACK)
        g.rect(2, 1, 8, 1, BLACK)
        g.rect(0, 3, 6, 8, WHITE)
        g.frame(0, 3, 6, 8, BLACK)
        g.rect(0, 4, 6, 4, BLACK)
    return g


def tool(kind):
    g = Grid(16, 16, FUCHSIA)
    if kind == 'cut':
        g.disc(4, 12, 2, BLACK)
        g.disc(11, 12, 2, BLACK)
        g.disc(4, 12, 0, FUCHSIA)
        g.disc(11, 12, 0, FUCHSIA)
        g.line(5, 10, 10, 1, NAVY)
        g.line(10, 10, 5, 1, NAVY)
    elif kind in ('copy', 'paste'):
        if kind == 'paste':
            g.rect(1, 2, 10, 14, (160, 110, 40))
            g.rect(4, 1, 7, 3, GRAY)
        g.rect(6, 6, 14, 15, WHITE)
        g.frame(6, 6, 14, 15, BLACK)
        for y in (8, 10, 12):
            g.rect(8, y, 12, y, GRAY)
        if kind == 'copy':
            g.rect(1, 1, 9, 10, WHITE)
            g.frame(1, 1, 9, 10, BLACK)
            for y in (3, 5, 7):
                g.rect(3, y, 7, y, GRAY)
    elif kind == 'delete':
        for d in range(10):
            for k in (0, 1):
                g.set(3 + d + k, 3 + d, RED)
                g.set(12 - d + k, 3 + d, RED)
    elif kind == 'load':
        g.rect(1, 5, 12, 13, (230, 200, 80))
        g.frame(1, 5, 12, 13, BLACK)
        g.rect(1, 3, 5, 4, (230, 200, 80))
        g.triangle('up', 12, 1, 4, BLUE)
    else:  # save: a diskette
        g.rect(1, 1, 14, 14, BLUE)
        g.rect(4, 1, 11, 6, WHITE)
        g.rect(4, 10, 11, 14, SILVER)
        g.rect(9, 11, 10, 13, BLACK)
    return g


def blob_symbol(kind, empty):
    """The symbols of a large value in a cell: a sheet for bytes, lines of text for a memo,
    a landscape for a picture, a box for an object; the empty ones hollow and grey. Olive
    is transparent."""
    g = Grid(16, 16, (128, 128, 0))
    ink = GRAY if empty else BLACK
    paper = SILVER if empty else WHITE
    g.rect(2, 1, 13, 14, paper)
    g.frame(2, 1, 13, 14, ink)
    if not empty:
        if kind == 'blob':
            g.art(4, 3, ["1.0.1", "0.1.0", "1.1.0", "0.0.1"], {'1': NAVY, '0': GRAY})
            g.art(4, 8, ["0.1.1", "1.0.0", "0.1.0", "1.1.1"], {'1': NAVY, '0': GRAY})
        elif kind == 'memo':
            for y in (4, 6, 8, 10, 12):
                g.rect(4, y, 11 if y != 12 else 8, y, NAVY)
        elif kind == 'pict':
            g.rect(3, 2, 12, 13, (128, 192, 255))
            g.triangle('up', 7, 7, 5, (0, 128, 0))
            g.disc(10, 4, 1, YELLOW)
        else:
            g.rect(4, 5, 11, 11, YELLOW)
            g.frame(4, 5, 11, 11, BLUE)
            g.line(4, 5, 7, 3, BLUE)
            g.line(11, 5, 13, 3, BLUE)
    return g


def expand_button(plus_sign, size):
    g = Grid(size, size, WHITE)
    g.rect(0, 0, size - 1, size - 1, SILVER)
    g.frame(0, 0, size - 1, size - 1, GRAY)
    g.rect(0, 0, size - 2, 0, WHITE)
    g.rect(0, 0, 0, size - 2, WHITE)
    c = size // 2
    g.rect(2, c, size - 3, c, BLACK)
    if plus_sign:
        g.rect(c, 2, c, size - 3, BLACK)
    return g


def tree_button(plus_sign):
    g = Grid(9, 9, WHITE)
    g.frame(0, 0, 8, 8, GRAY)
    g.rect(2, 4, 6, 4, BLACK)
    if plus_sign:
        g.rect(4, 2, 4, 6, BLACK)
    return g


def submenu_expand():
    """The chevrons that expand a menu's rarely used items: a rounded button shaded from
    light at the top to darker at the bottom (the shades are recoloured between two
    toolbar colours at run time), black chevrons pointing down, fuchsia corners."""
    w, h = 16, 12
    g = Grid(w, h, FUCHSIA)
    for y in range(h):
        v = 250 - y * 50 // (h - 1)
        inset = 1 if y in (0, h - 1) else 0
        g.rect(inset, y, w - 1 - inset, y, (v, v, v))
    for top in (2, 6):
        g.art(4, top, ["##...##", ".##.##.", "..###..", "...#..."], {'#': BLACK})
    return g


def lamp(colour):
    """A status-bar state lamp, 17x8: a round lamp with a dark rim and a light spot on a
    white ground (white is transparent), at most 16 colours."""
    g = Grid(17, 8, WHITE)
    r, gg, b = colour
    dark = (r * 5 // 10, gg * 5 // 10, b * 5 // 10)
    light = (min(255, r + (255 - r) * 6 // 10), min(255, gg + (255 - gg) * 6 // 10), min(255, b + (255 - b) * 6 // 10))
    g.rect(6, 0, 10, 7, dark)
    g.rect(5, 1, 11, 6, dark)
    g.rect(6, 1, 10, 6, colour)
    g.rect(7, 1, 9, 6, colour)
    g.rect(5, 2, 11, 5, colour)
    g.frame(5, 1, 11, 6, dark)
    g.rect(6, 0, 10, 0, dark)
    g.rect(6, 7, 10, 7, dark)
    g.rect(4, 2, 4, 5, dark)
    g.rect(12, 2, 12, 5, dark)
    g.rect(7, 2, 8, 3, light)
    return g


LAMPS = (('GRAY', (150, 150, 150)), ('YELLOW', (255, 220, 0)), ('BLUE', (40, 90, 230)), ('GREEN', (0, 190, 40)),
         ('RED', (230, 30, 30)), ('TEAL', (0, 160, 160)), ('PURPLE', (150, 40, 170)))


def write_bitmaps():
    for name, colour in LAMPS:
        write_bmp4('KDSTATUSBAR_' + name, lamp(colour))
    for prefix in ('KC_', 'KDGRID_'):
        write_bmp(prefix + 'FULLSCROLLBITMAP', anchor(('up', 'down', 'left', 'right')))
        write_bmp(prefix + 'HORSCROLLBITMAP', anchor(('left', 'right')))
        write_bmp(prefix + 'VERSCROLLBITMAP', anchor(('up', 'down')))
    write_bmp('VX_MOVEALL', anchor(('up', 'down', 'left', 'right')))
    write_bmp('VX_MOVEEW', anchor(('left', 'right')))
    write_bmp('VX_MOVENS', anchor(('up', 'down')))
    indicators('KC_', 11, 11, ('KC_ARROWBITMAP', 'KC_EDITBITMAP', 'KC_INSERTBITMAP', 'KC_MULTIDOTBITMAP',
                               'KC_MULTIARROWBITMAP'))
    indicators('KDGRID_', 5, 9, ('KDGRID_ARROW', 'KDGRID_EDIT', 'KDGRID_INSERT', 'KDGRID_MULTIDOT',
                                 'KDGRID_MULTIARROW'))
    write_bmp('KC_AUTOHIDEON', pin(True))
    write_bmp('KC_AUTOHIDEOFF', pin(False))
    for kind, name in (('close', 'KDBARCLOSE'), ('restore', 'KDBARRESTORE'), ('maximize', 'KDBARMAXIMIZE'),
                       ('minimize', 'KDBARMINIMIZE')):
        write_bmp(name, caption_glyph(kind))
    for kind in ('cut', 'copy', 'paste', 'delete', 'load', 'save'):
        write_bmp('KDTOOL_' + kind.upper(), tool(kind))
    for kind in ('blob', 'memo', 'pict', 'ole'):
        write_bmp('KDINPLACE_%s_NULL' % kind.upper(), blob_symbol(kind, True))
        write_bmp('KDINPLACE_%s' % kind.upper(), blob_symbol(kind, False))
    write_bmp('KDSUBMENUEXPAND', submenu_expand())
    write_bmp('KDEXPANDBUTTON_MINUS', expand_button(False, 12))
    write_bmp('KDEXPANDBUTTON_PLUS', expand_button(True, 12))
    write_bmp('VX_XPBUTTONMINUS', tree_button(False))
    write_bmp('VX_XPBUTTONPLUS', tree_button(True))


def write_edit_glyphs():
    # Word-wrap mark: a hooked arrow turning back to the left, lime transparent.
    g = Grid(15, 14, LIME)
    g.rect(11, 2, 12, 9, NAVY)
    g.rect(5, 8, 12, 9, NAVY)
    g.triangle('left', 2, 8, 4, NAVY)
    g.triangle('left', 2, 9, 4, NAVY)
    write_bmp('KlvEditWrapped', g)
    # Bookmarks 0..9: a yellow tag with a black frame and its digit, 11 pixels apart.
    font = {
        '0': ["111", "101", "101", "101", "111"], '1': ["010", "110", "010", "010", "111"],
        '2': ["111", "001", "111", "100", "111"], '3': ["111", "001", "111", "001", "111"],
        '4': ["101", "101", "111", "001", "001"], '5': ["111", "100", "111", "001", "111"],
        '6': ["111", "100", "111", "101", "111"], '7': ["111", "001", "010", "010", "010"],
        '8': ["111", "101", "111", "101", "111"], '9': ["111", "101", "111", "001", "111"]}
    g = Grid(110, 14, LIME)
    for i in range(10):
        x0 = i * 11
        g.rect(x0 + 1, 1, x0 + 9, 12, YELLOW)
        g.frame(x0 + 1, 1, x0 + 9, 12, BLACK)
        for r, row in enumerate(font[str(i)]):
            for c, bit in enumerate(row):
                if bit == '1':
                    g.rect(x0 + 3 + c * 2 - c, 2 + r * 2, x0 + 3 + c * 2 - c, 3 + r * 2, BLACK)
    write_bmp('KlvEditInternalImages', g)


def letter_t(g, x0, y0, c):
    g.rect(x0, y0, x0 + 6, y0 + 1, c)
    g.rect(x0 + 2, y0, x0 + 4, y0 + 7, c)


def combo_arrow(g):
    # The drop-down arrow at the glyph's right edge.
    g.triangle('down', 13, 14, 3, BLACK)


def write_combo_glyphs():
    # Font types: two overlapping T's for TrueType, a dotted raster letter for the others.
    g = Grid(12, 12, FUCHSIA)
    letter_t(g, 0, 0, GRAY)
    letter_t(g, 4, 3, BLACK)
    write_bmp('KDBARTRUETYPEFONT', g)
    g = Grid(12, 12, FUCHSIA)
    for y in range(1, 11, 2):
        g.set(2 + y // 4, y, BLACK)
        g.set(9 - y // 4, y, BLACK)
    for x in range(3, 9, 2):
        g.set(x, 7, BLACK)
    write_bmp('KDBARNONTRUETYPEFONT', g)
    # The combos' own glyphs: colour squares, the TrueType mark, a small picture.
    g = Grid(16, 16, FUCHSIA)
    for (x0, y0, c) in ((1, 1, RED), (6, 1, (0, 200, 0)), (1, 6, BLUE), (6, 6, (255, 220, 0))):
        g.rect(x0, y0, x0 + 4, y0 + 4, c)
    g.frame(0, 0, 11, 11, BLACK)
    combo_arrow(g)
    write_bmp('KDBARCOLORCOMBO', g)
    g = Grid(16, 16, FUCHSIA)
    letter_t(g, 0, 1, GRAY)
    letter_t(g, 3, 4, BLACK)
    combo_arrow(g)
    write_bmp('KDBARFONTNAMECOMBO', g)
    g = Grid(16, 16, FUCHSIA)
    g.rect(0, 1, 11, 10, (120, 180, 255))
    g.disc(8, 4, 1, (255, 220, 0))
    for x in range(12):
        g.rect(x, 10 - min(x, 11 - x) // 2, x, 10, (0, 150, 0))
    g.frame(0, 1, 11, 10, BLACK)
    combo_arrow(g)
    write_bmp('KDBARIMAGECOMBO', g)
    # The tree-view combo: three nodes joined by dotted lines.
    g = Grid(16, 16, FUCHSIA)
    for y in range(3, 10, 2):
        g.set(2, y, GRAY)
    for (y, x0) in ((5, 3), (9, 3)):
        for x in range(x0, 6, 2):
            g.set(x, y, GRAY)
    for (x0, y0, c) in ((0, 0, BLUE), (6, 4, (0, 150, 0)), (6, 8, (0, 150, 0))):
        g.rect(x0, y0, x0 + 3, y0 + 2, c)
        g.frame(x0, y0, x0 + 3, y0 + 2, BLACK)
    combo_arrow(g)
    write_bmp('KDBARTREEVIEWCOMBO', g)
    # The date combo: a calendar leaf with a red title band and a grid of days.
    g = Grid(16, 16, FUCHSIA)
    g.rect(0, 1, 11, 11, (255, 255, 255))
    g.rect(0, 1, 11, 3, RED)
    for y in range(5, 11, 2):
        for x in range(2, 11, 2):
            g.set(x, y, GRAY)
    g.frame(0, 1, 11, 11, BLACK)
    combo_arrow(g)
    write_bmp('KDBARDATECOMBO', g)


if __name__ == '__main__':
    os.makedirs(os.path.join(HERE, 'bitmap'), exist_ok=True)
    os.makedirs(os.path.join(HERE, 'cursor'), exist_ok=True)
    write_edit_glyphs()
    write_bitmaps()
    write_combo_glyphs()
    write_cursors()
