#!/usr/bin/env python3
"""Draws the main window's command pictures (the toolbars' buttons and the menus' items)
into resources/bitmap/KLVMAIN_<NAME>.bmp: 16x16, 24 bits, fuchsia the transparent colour.
Run it after changing a drawing and commit what it writes; app/main/MainImages.cpp says which
command shows which picture at which place of the main image list.

  make_main_images.py                 writes the bitmaps
  make_main_images.py --sheet OUT.png also writes every picture four times enlarged, on the
                                      toolbar's grey, enabled and greyed, for a person

The bar's glyph drawer draws a list image over white and takes the bottom-left pixel as
the transparent colour, so no picture uses pure white (paper is a hair darker) and every
picture leaves its bottom-left pixel transparent."""
import math
import os
import struct
import sys
import zlib

from make_resources import FUCHSIA, Grid, write_bmp

# The colours, one letter each; '.' is transparent.
COLOURS = {
    '.': FUCHSIA,
    'K': (40, 40, 40),  # outlines
    'D': (96, 96, 96),  # text on paper, tree lines
    'G': (140, 140, 140),
    'S': (196, 196, 196),  # metal
    'P': (250, 250, 250),  # paper
    'L': (150, 162, 184),  # lines of text on paper
    'Y': (250, 214, 100),  # folder, front
    'y': (222, 176, 60),  # folder, back
    'O': (150, 104, 24),  # folder outline
    'A': (240, 190, 40),  # gold, pencil
    'B': (44, 104, 204),  # blue
    'b': (20, 58, 140),  # dark blue
    'c': (170, 206, 246),  # light blue (glass)
    'R': (218, 50, 40),  # red
    'r': (140, 20, 16),  # dark red
    'N': (52, 168, 72),  # green
    'n': (20, 104, 36),  # dark green
    'W': (176, 124, 64),  # wood
    'w': (112, 72, 30),  # dark wood
    'T': (255, 244, 170),  # hint yellow
}
C = COLOURS


def new():
    return Grid(16, 16, FUCHSIA)


def art(g, x0, y0, rows):
    g.art(x0, y0, rows, {k: v for k, v in COLOURS.items() if k != '.'})


def outline(g, colours, edge, diagonal=True):
    """Rings the shapes painted in colours with edge on their transparent neighbours."""
    inside = {C[c] for c in colours}
    ring = []
    for y in range(16):
        for x in range(16):
            if g.px[y][x] != FUCHSIA:
                continue
            near = [(1, 0), (-1, 0), (0, 1), (0, -1)]
            if diagonal:
                near += [(1, 1), (1, -1), (-1, 1), (-1, -1)]
            if any(g.get(x + dx, y + dy) in inside for dx, dy in near):
                ring.append((x, y))
    for x, y in ring:
        g.set(x, y, C[edge])


def mirrored(g):
    m = new()
    for y in range(16):
        for x in range(16):
            m.px[y][15 - x] = g.px[y][x]
    return m


# ---------------------------------------------------------------------------------------
# Shapes shared by several pictures.

PAGE = [
    "..KKKKKKKK......",
    "..KPPPPPPKK.....",
    "..KPPPPPPKPK....",
    "..KPPPPPPKPPK...",
    "..KPPPPPPKKKKK..",
    "..KPPPPPPPPPPK..",
    "..KPPPPPPPPPPK..",
    "..KPPPPPPPPPPK..",
    "..KPPPPPPPPPPK..",
    "..KPPPPPPPPPPK..",
    "..KPPPPPPPPPPK..",
    "..KPPPPPPPPPPK..",
    "..KPPPPPPPPPPK..",
    "..KPPPPPPPPPPK..",
    "..KPPPPPPPPPPK..",
    "..KKKKKKKKKKKK..",
]


def page(lines=True):
    g = new()
    art(g, 0, 0, PAGE)
    if lines:
        for y in range(6, 14, 2):
            g.rect(4, y, 11 if y != 12 else 8, y, C['L'])
    return g


def mini_page(g, x0, y0, w, h, lines=True):
    g.rect(x0, y0, x0 + w - 1, y0 + h - 1, C['P'])
    g.frame(x0, y0, x0 + w - 1, y0 + h - 1, C['K'])
    if lines:
        for y in range(y0 + 2, y0 + h - 2, 2):
            g.rect(x0 + 2, y, x0 + w - 3, y, C['L'])


FOLDER = [
    ".OOOO...........",
    "OyyyyO..........",
    "OyyyyyOOOOOOOO..",
    "OyyyyyyyyyyyyO..",
    "OyyyyyyyyyyyyO..",
    "OyyOOOOOOOOOOOOO",
    "OyyOYYYYYYYYYYYO",
    "OyOYYYYYYYYYYYO.",
    "OyOYYYYYYYYYYYO.",
    "OOYYYYYYYYYYYO..",
    "OOYYYYYYYYYYYO..",
    "OOOOOOOOOOOOO...",
]

MINI_FOLDER = [
    "OOO....",
    "OYYOOOO",
    "OYYYYYO",
    "OYYYYYO",
    "OOOOOOO",
]


def disc(g, cx, cy, r, colour):
    for y in range(16):
        for x in range(16):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                g.set(x, y, colour)


def magnifier(g, cx, cy, r, handle):
    """A lens of radius r centred at (cx, cy) (half pixels allowed) with its handle
    reaching handle pixels down and right."""
    for y in range(16):
        for x in range(16):
            d = math.hypot(x - cx, y - cy)
            if d <= r - 1.2:
                g.set(x, y, C['c'])
            elif d <= r:
                g.set(x, y, C['K'])
    g.set(int(cx - r / 2.5), int(cy - r / 2.5), C['P'])
    g.set(int(cx - r / 2.5) + 1, int(cy - r / 2.5), C['P'])
    g.set(int(cx - r / 2.5), int(cy - r / 2.5) + 1, C['P'])
    start = int(cx + r * 0.7)
    for i in range(handle):
        x = y = start + i
        y = int(cy + r * 0.7) + i
        for dx, dy, c in ((0, 0, 'w'), (1, 0, 'W'), (0, 1, 'w'), (1, 1, 'w')):
            g.set(x + dx, y + dy, C[c])


def red_cross(g, x0, y0):
    art(g, x0, y0, [
        "rr...rr",
        "rRr.rRr",
        ".rRrRr.",
        "..rRr..",
        ".rRrRr.",
        "rRr.rRr",
        "rr...rr",
    ])


def pencil(g, x0, y0, n):
    """A pencil lying from its end at (x0, y0) down to its tip on the left."""
    for i in range(n):
        x, y = x0 - i, y0 + i
        body = 'R' if i < 2 else 'A'
        g.set(x - 1, y, C['K'])
        g.set(x, y, C[body])
        g.set(x + 1, y, C[body] if i < 2 else C['y'])
        g.set(x + 2, y, C['K'])
    x, y = x0 - n, y0 + n
    g.set(x, y, C['K'])
    g.set(x + 1, y, C['W'])
    g.set(x + 2, y, C['K'])
    g.set(x, y + 1, C['K'])
    g.set(x + 1, y + 1, C['K'])
    g.set(x0 - 1, y0 - 1, C['K'])
    g.set(x0, y0 - 1, C['K'])
    g.set(x0 + 1, y0 - 1, C['K'])


def arrow(g, direction, x0, y0, length, colour='N', edge='n'):
    """A thick arrow: a shaft 2 pixels wide and a head 7 across, pointing direction, its
    tail at (x0, y0) (the top or left pixel of the shaft)."""
    if direction in ('right', 'left'):
        step = 1 if direction == 'right' else -1
        for i in range(length - 3):
            g.set(x0 + step * i, y0, C[colour])
            g.set(x0 + step * i, y0 + 1, C[colour])
        tip = x0 + step * (length - 1)
        for d in range(4):
            for k in range(-d, d + 2):
                g.set(tip - step * d, y0 + k, C[colour])
    else:
        step = 1 if direction == 'down' else -1
        for i in range(length - 3):
            g.set(x0, y0 + step * i, C[colour])
            g.set(x0 + 1, y0 + step * i, C[colour])
        tip = y0 + step * (length - 1)
        for d in range(4):
            for k in range(-d, d + 2):
                g.set(x0 + k, tip - step * d, C[colour])
    outline(g, colour, edge, diagonal=False)


def window(g, x0, y0, w, h):
    g.rect(x0, y0, x0 + w - 1, y0 + h - 1, C['P'])
    g.frame(x0, y0, x0 + w - 1, y0 + h - 1, C['K'])
    g.rect(x0 + 1, y0 + 1, x0 + w - 2, y0 + 2, C['B'])


def diskette(g, x0, y0):
    art(g, x0, y0, [
        "KKKKKKKKKKK",
        "KbSSSSSSbbK",
        "KbSSSKSSbbK",
        "KbSSSKSSbbK",
        "KbbbbbbbbbK",
        "KbPPPPPPPbK",
        "KbPLLLLLPbK",
        "KbPPPPPPPbK",
        "KbPLLLLLPbK",
        "KbPPPPPPPbK",
        "KKKKKKKKKKK",
    ])


def text_rows(g, x0, widths, y0=3, step=3, colour='D'):
    for i, w in enumerate(widths):
        g.rect(x0, y0 + i * step, x0 + w - 1, y0 + i * step, C[colour])


# ---------------------------------------------------------------------------------------
# The pictures.

def p_new():
    return page(lines=False)


def p_open():
    g = new()
    art(g, 0, 3, FOLDER)
    return g


def p_save():
    g = new()
    art(g, 1, 1, [
        "KKKKKKKKKKKKKK",
        "KbbSSSSSSSbbbK",
        "KbbSSSSKKSbbbK",
        "KbbSSSSKKSbbbK",
        "KbbSSSSSSSbbbK",
        "KbbbbbbbbbbbbK",
        "KbPPPPPPPPPPbK",
        "KbPLLLLLLLLPbK",
        "KbPPPPPPPPPPbK",
        "KbPLLLLLLLLPbK",
        "KbPPPPPPPPPPbK",
        "KbPPPPPPPPPPbK",
        "KbbbbbbbbbbbbK",
        "KKKKKKKKKKKKKK",
    ])
    return g


def p_save_as():
    g = new()
    diskette(g, 0, 0)
    pencil(g, 13, 6, 7)
    return g


def p_save_all():
    g = new()
    diskette(g, 0, 0)
    diskette(g, 5, 5)
    return g


def p_close():
    g = page()
    red_cross(g, 8, 8)
    return g


def p_undo():
    g = new()
    art(g, 0, 0, [
        "................",
        "................",
        "................",
        "....B...........",
        "...BB...........",
        "..BBBBBBBBB.....",
        "...BBBBBBBBBB...",
        "....B......BBB..",
        "............BB..",
        "............BB..",
        "............BB..",
        "...........BBB..",
        ".........BBBB...",
        ".........BBB....",
        "................",
        "................",
    ])
    outline(g, 'B', 'b')
    return g


def p_redo():
    return mirrored(p_undo())


def p_cut():
    g = new()
    art(g, 0, 0, [
        "................",
        "...K.......K....",
        "...KK.....KK....",
        "....K.....K.....",
        "....KK...KK.....",
        ".....K...K......",
        ".....KK.KK......",
        "......KKK.......",
        "......KKK.......",
        ".....RR.RR......",
        "..rrRr...rRrr...",
        ".rR..Rr.rR..Rr..",
        ".r....r.r....r..",
        ".rR..Rr.rR..Rr..",
        "..rrrr...rrrr...",
        "................",
    ])
    return g


def p_copy():
    g = new()
    mini_page(g, 1, 0, 9, 11)
    mini_page(g, 6, 5, 9, 11)
    return g


def p_paste():
    g = new()
    art(g, 0, 0, [
        "....KKKKK.......",
        ".KKKKSSSKKKKK...",
        ".KWWKKKKKWWWK...",
        ".KWWWWWWWWWWK...",
        ".KWWWWWWWWWWK...",
        ".KWWWWWWWWWWK...",
        ".KWWWWWWWWWWK...",
        ".KWWWWWWWWWWK...",
        ".KWWWWWWWWWWK...",
        ".KWWWWWWWWWWK...",
        ".KWWWWWWWWWWK...",
        ".KWWWWWWWWWWK...",
        ".KWWWWWWWWWWK...",
        ".KWWWWWWWWWWK...",
        ".KKKKKKKKKKKK...",
        "................",
    ])
    mini_page(g, 6, 5, 9, 11)
    return g


def selection(spans):
    """Four lines of text; spans[i] is the selected part (first, last column) of line i
    or None. Selected text shows light on a blue band."""
    g = new()
    widths = [13, 14, 11, 12]
    for i, w in enumerate(widths):
        y = 2 + i * 4
        g.rect(1, y, w, y, C['D'])
        if spans[i]:
            a, b = spans[i]
            g.rect(a, y - 1, b, y + 1, C['B'])
            g.rect(a, y, min(b, w), y, C['P'])
    return g


def p_sel_normal():
    return selection([None, (8, 14), (1, 14), (1, 7)])


def p_sel_line():
    return selection([None, (1, 14), (1, 14), None])


def p_sel_column():
    g = selection([(5, 10), (5, 10), (5, 10), (5, 10)])
    # One band, not four.
    g.rect(5, 1, 10, 15, C['B'])
    for i, w in enumerate([13, 14, 11, 12]):
        g.rect(5, 2 + i * 4, min(10, w), 2 + i * 4, C['P'])
    g.rect(5, 15, 10, 15, FUCHSIA)
    return g


def p_override():
    g = new()
    art(g, 0, 0, [
        "................",
        "................",
        "........BBBBBBB.",
        "........BBBBBBB.",
        "..KKK...BPPPPBB.",
        ".K...K..BPBBBPB.",
        ".K...K..BPBBBPB.",
        ".KKKKK..BPPPPBB.",
        ".K...K..BPBBBPB.",
        ".K...K..BPBBBPB.",
        ".K...K..BPPPPBB.",
        "........BBBBBBB.",
        "........BBBBBBB.",
        "..............",
        ".DDDDDDDDDDDDDD.",
        "................",
    ])
    return g


def p_read_only():
    g = new()
    art(g, 0, 0, [
        "................",
        "......GGGG......",
        ".....GSSSSG.....",
        "....GS....SG....",
        "....GS....SG....",
        "....GS....SG....",
        "..KKKKKKKKKKKK..",
        "..KAAAAAAAAAAK..",
        "..KAyyyyyyyyAK..",
        "..KAyyyKKyyyAK..",
        "..KAyyyKKyyyAK..",
        "..KAyyyyKyyyAK..",
        "..KAyyyyyyyyAK..",
        "..KAAAAAAAAAAK..",
        "..KKKKKKKKKKKK..",
        "................",
    ])
    return g


def p_find():
    g = new()
    magnifier(g, 6, 6, 5.5, 5)
    return g


def p_replace():
    g = new()
    magnifier(g, 5, 5, 4.5, 2)
    pencil(g, 14, 7, 6)
    return g


def p_find_next():
    g = new()
    magnifier(g, 5, 5, 4.5, 2)
    arrow(g, 'right', 7, 11, 8)
    return g


def p_find_prior():
    g = new()
    magnifier(g, 10, 5, 4.5, 0)
    arrow(g, 'left', 8, 11, 8)
    return g


def p_find_in_files():
    g = new()
    art(g, 0, 3, FOLDER)
    magnifier(g, 10, 4.5, 4.5, 0)
    return g


def p_go_to_line():
    g = new()
    text_rows(g, 9, [6, 5, 6, 4, 6], y0=2, step=3)
    g.rect(9, 7, 15, 9, C['c'])
    g.rect(9, 8, 14, 8, C['b'])
    arrow(g, 'right', 0, 7, 7, 'B', 'b')
    return g


def p_print():
    g = new()
    art(g, 0, 0, [
        "................",
        "....KKKKKKKK....",
        "....KPPPPPPK....",
        "....KPLLLLPK....",
        "..KKKKKKKKKKKK..",
        ".KSSSSSSSSSSSSK.",
        ".KSSSSSSSSSNNSK.",
        ".KSSSSSSSSSSSSK.",
        ".KGGGGGGGGGGGGK.",
        ".KGKKKKKKKKKKGK.",
        ".KKKPPPPPPPPKKK.",
        "...KPLLLLLLPK...",
        "...KPPPPPPPPK...",
        "...KPLLLLLLPK...",
        "...KKKKKKKKKK...",
        "................",
    ])
    return g


def p_preview():
    g = page()
    magnifier(g, 9.5, 9.5, 4.5, 2)
    return g


def p_params():
    g = new()
    cx = cy = 7.5
    for y in range(16):
        for x in range(16):
            d = math.hypot(x - cx, y - cy)
            a = math.atan2(y - cy, x - cx)
            tooth = (a / (2 * math.pi) * 8 + 0.25) % 1 < 0.5
            if 2.2 < d <= (7.4 if tooth else 5.4):
                g.set(x, y, C['G'])
    for y in range(16):
        for x in range(16):
            if g.px[y][x] == C['G'] and any(
                    g.get(x + dx, y + dy) in (FUCHSIA, None) or math.hypot(x + dx - cx, y + dy - cy) <= 2.2
                    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                g.set(x, y, C['K'])
    return g


def round_sign(mark):
    g = new()
    disc(g, 7.5, 7.5, 7.2, C['b'])
    disc(g, 7.5, 7.5, 6.2, C['B'])
    art(g, 5, 3, mark)
    return g


def p_help():
    return round_sign([
        ".PPPP.",
        "PP..PP",
        "....PP",
        "...PP.",
        "..PP..",
        "..PP..",
        "......",
        "..PP..",
        "..PP..",
    ])


def p_about():
    return round_sign([
        "..PP..",
        "..PP..",
        "......",
        ".PPP..",
        "..PP..",
        "..PP..",
        "..PP..",
        "..PP..",
        ".PPPP.",
    ])


def p_exit():
    g = new()
    art(g, 0, 0, [
        "................",
        "..KKKKKKKK......",
        "..KwwwwwwK......",
        "..KwWWWWwK......",
        "..KwWWWWwK......",
        "..KwWWWWwK......",
        "..KwWWWWwK......",
        "..KwWWWWwK......",
        "..KwWWWAwK......",
        "..KwWWWWwK......",
        "..KwWWWWwK......",
        "..KwWWWWwK......",
        "..KwWWWWwK......",
        "..KwwwwwwK......",
        "..KKKKKKKK......",
        "................",
    ])
    arrow(g, 'right', 6, 6, 9)
    return g


def p_select_all():
    g = new()
    for x in range(1, 15):
        if x % 2:
            g.set(x, 1, C['K'])
            g.set(x, 14, C['K'])
    for y in range(1, 15):
        if y % 2:
            g.set(1, y, C['K'])
            g.set(14, y, C['K'])
    g.rect(3, 3, 12, 12, C['B'])
    for y in (5, 8, 11):
        g.rect(4, y - 1, 11 if y != 11 else 8, y - 1, C['P'])
    return g


def p_insert_from_file():
    g = page()
    g.rect(0, 0, 7, 9, FUCHSIA)
    g.rect(2, 0, 7, 0, C['K'])
    g.rect(2, 0, 2, 9, C['K'])
    arrow(g, 'down', 3, 0, 9)
    return g


def p_colours():
    g = new()
    for (x0, y0, c) in ((1, 1, 'R'), (8, 1, 'N'), (1, 8, 'B'), (8, 8, 'A')):
        g.rect(x0, y0, x0 + 6, y0 + 6, C[c])
        g.frame(x0, y0, x0 + 6, y0 + 6, C['K'])
    return g


def p_highlighters():
    g = new()
    art(g, 0, 0, [
        "................",
        "................",
        "...B.......B....",
        "..BB.......BB...",
        ".BB.RRRRR...BB..",
        "BB...........BB.",
        ".BB.NNNNNNN.BB..",
        "..BB.......BB...",
        "...B.AAAA..B....",
        "................",
        "..KKKKKKKKKKKK..",
        "................",
        "..DDDDDDDD......",
        "................",
        "..DDDDDDDDDDD...",
        "................",
    ])
    return g


def p_symbols():
    g = new()
    art(g, 0, 0, [
        "................",
        "................",
        ".....bbbbbb.....",
        "....bb....bb....",
        "...bb......bb...",
        "...b........b...",
        "..bb........bb..",
        "..bb........bb..",
        "..bb........bb..",
        "...b........b...",
        "...bb......bb...",
        "....bb....bb....",
        ".....b....b.....",
        "..bbbb....bbbb..",
        "................",
        "................",
    ])
    return g


def p_record():
    g = new()
    disc(g, 7.5, 7.5, 6.2, C['r'])
    disc(g, 7.5, 7.5, 5.2, C['R'])
    g.rect(5, 4, 6, 5, (240, 140, 130))
    return g


def p_stop_record():
    g = new()
    g.rect(3, 3, 12, 12, C['B'])
    g.frame(3, 3, 12, 12, C['b'])
    return g


def p_play_macros():
    g = new()
    for x in range(4, 13):
        h = (12 - x) * 6 // 8
        g.rect(x, 8 - h, x, 7 + h, C['N'])
    outline(g, 'N', 'n', diagonal=False)
    return g


def ribbon(g, x0, y0, w, h, colour='B', edge='b'):
    for x in range(x0, x0 + w):
        notch = max(0, 3 - abs(x - (x0 + (w - 1) / 2)) * 1.0)
        g.rect(x, y0, x, y0 + h - 1 - int(notch), C[colour])
    outline(g, colour, edge, diagonal=False)


def p_set_mark():
    g = new()
    ribbon(g, 4, 1, 8, 14)
    return g


def p_del_marks():
    g = new()
    ribbon(g, 2, 1, 8, 14)
    red_cross(g, 9, 9)
    return g


def p_what_text():
    g = new()
    art(g, 0, 0, [
        "................",
        "..KKKKKKKKKKKK..",
        ".KTTTTTTTTTTTTK.",
        "KTTTTTbbbbTTTTTK",
        "KTTTTbbTTbbTTTTK",
        "KTTTTTTTTbbTTTTK",
        "KTTTTTTTbbTTTTTK",
        "KTTTTTTbbTTTTTTK",
        "KTTTTTTTTTTTTTTK",
        ".KTTTTTbbTTTTTK.",
        "..KKTKKKKKKKKK..",
        "...KTK..........",
        "...KK...........",
        "...K............",
        "................",
        "................",
    ])
    return g


def p_code_templates():
    g = page(lines=False)
    art(g, 4, 6, [
        ".bb..bb.",
        ".b....b.",
        ".b....b.",
        "b......b",
        ".b....b.",
        ".b....b.",
        ".bb..bb.",
    ])
    return g


def p_files_manager():
    g = new()
    art(g, 0, 0, MINI_FOLDER)
    art(g, 8, 5, MINI_FOLDER)
    art(g, 8, 11, MINI_FOLDER)
    for y in range(5, 14):
        if y % 2:
            g.set(3, y, C['D'])
    for x in range(4, 8):
        if x % 2 == 0:
            g.set(x, 7, C['D'])
            g.set(x, 13, C['D'])
    return g


def p_files_list():
    g = new()
    for y in (0, 5, 10):
        mini_page(g, 1, y, 5, 6, lines=False)
        g.rect(8, y + 2, 14, y + 3, C['D'])
    return g


def p_code_explorer():
    g = new()
    g.rect(1, 1, 5, 4, C['B'])
    g.frame(1, 1, 5, 4, C['b'])
    for y in range(5, 14):
        g.set(3, y, C['D'])
    for (y, c, e) in ((6, 'N', 'n'), (11, 'R', 'r')):
        g.rect(4, y + 1, 5, y + 1, C['D'])
        g.rect(6, y, 9, y + 3, C[c])
        g.frame(6, y, 9, y + 3, C[e])
        g.rect(11, y + 1, 14, y + 2, C['D'])
    return g


def p_manuals():
    g = new()
    for (x0, y0, c, e) in ((1, 3, 'R', 'r'), (5, 1, 'B', 'b'), (9, 4, 'N', 'n')):
        g.rect(x0, y0, x0 + 3, 14, C[c])
        g.frame(x0, y0, x0 + 3, 14, C[e])
        g.rect(x0 + 1, y0 + 2, x0 + 2, y0 + 2, C['A'])
        g.rect(x0 + 1, 12, x0 + 2, 12, C['A'])
    g.rect(13, 5, 14, 14, C['W'])
    g.frame(13, 5, 14, 14, C['w'])
    return g


def p_preview_in_browser():
    g = new()
    disc(g, 7.5, 7.5, 7.2, C['b'])
    disc(g, 7.5, 7.5, 6.2, C['B'])
    art(g, 0, 0, [
        "................",
        "................",
        "......NN........",
        "....NNNNN..N....",
        "...NNNNNN..NN...",
        "...NNNNN...NNN..",
        "....NNN.....N...",
        ".....NN.........",
        "......N.....NN..",
        "......NN...NNN..",
        ".....NNN...NNN..",
        ".....NN.....N...",
        "......N.........",
        "................",
        "................",
        "................",
    ])
    return g


def p_cascade():
    g = new()
    window(g, 0, 0, 10, 8)
    window(g, 3, 3, 10, 8)
    window(g, 6, 7, 10, 8)
    return g


def p_v_tile():
    g = new()
    window(g, 0, 1, 8, 14)
    window(g, 8, 1, 8, 14)
    return g


def p_h_tile():
    g = new()
    window(g, 1, 0, 15, 8)
    window(g, 1, 7, 15, 8)
    return g


def p_close_all_windows():
    g = new()
    window(g, 0, 0, 11, 9)
    window(g, 3, 4, 11, 9)
    red_cross(g, 9, 9)
    return g


def p_comment():
    g = new()
    for i in range(11):
        for x0 in (4, 9):
            g.set(x0 - i // 2 + 2, 2 + i, C['N'])
            g.set(x0 - i // 2 + 3, 2 + i, C['N'])
    outline(g, 'N', 'n', diagonal=False)
    g.rect(1, 15, 14, 15, FUCHSIA)
    return g


def p_check_code():
    g = page()
    art(g, 6, 6, [
        "........",
        "......NN",
        ".....NNN",
        "N...NNN.",
        "NN.NNN..",
        "NNNNN...",
        ".NNN....",
        "..N.....",
    ])
    outline(g, 'N', 'n', diagonal=False)
    return g


def p_preview_or_edit():
    g = new()
    art(g, 0, 0, [
        "................",
        "................",
        "................",
        "................",
        ".....KKKKKK.....",
        "...KKPPPPPPKK...",
        "..KPPPBBBBPPPK..",
        ".KPPPBBKKBBPPPK.",
        "KPPPPBBKKBBPPPPK",
        ".KPPPBBBBBBPPPK.",
        "..KPPPBBBBPPPK..",
        "...KKPPPPPPKK...",
        ".....KKKKKK.....",
        "................",
        "................",
        "................",
    ])
    return g


def p_indent(right):
    g = new()
    text_rows(g, 8, [7, 6, 7, 5, 7], y0=2, step=3)
    if right:
        arrow(g, 'right', 0, 7, 7, 'B', 'b')
    else:
        arrow(g, 'left', 6, 7, 7, 'B', 'b')
    return g


def p_change_case():
    """A capital and a small letter with the arrow turning one into the other."""
    g = new()
    art(g, 0, 1, [
        "...bb...........",
        "..bbbb..........",
        "..bb.bb.........",
        ".bb..bb.........",
        ".bb..bb...RRRR..",
        ".bbbbbb......RR.",
        "bb....bb..RRRRR.",
        "bb....bb.RR..RR.",
        "bb....bb..RRRRR.",
        "................",
        "...N.........N..",
        "..NN.........NN.",
        ".NNNNNNNNNNNNNNN",
        "..NN.........NN.",
        "...N.........N..",
    ])
    return g


# The preview page's bar: a browser's back, forward, options, find on the page, save the
# page, its source, the query parameters, stop and refresh.

def p_back():
    g = new()
    disc(g, 7.5, 7.5, 7.2, C['n'])
    disc(g, 7.5, 7.5, 6.2, C['N'])
    arrow(g, 'left', 12, 7, 10, 'P', 'n')
    # The disc's edge already rings the arrow where they meet.
    g.set(0, 15, FUCHSIA)
    return g


def p_forward():
    return mirrored(p_back())


def p_browser_options():
    g = new()
    window(g, 0, 1, 15, 13)
    for y, knob in ((7, 4), (10, 9)):
        # Dark enough to read greyed: the command is disabled where no engine has options.
        g.rect(2, y, 12, y, C['K'])
        g.rect(knob, y - 1, knob + 1, y + 1, C['b'])
        g.set(knob, y - 1, C['B'])
    return g


def p_find_text():
    g = new()
    window(g, 0, 0, 13, 12)
    text_rows(g, 2, [8, 6, 9], y0=5, step=2)
    magnifier(g, 9.5, 9.5, 3.8, 3)
    return g


def p_save_page():
    g = new()
    diskette(g, 0, 4)
    disc(g, 11.5, 4.5, 4.2, C['b'])
    disc(g, 11.5, 4.5, 3.3, C['B'])
    art(g, 9, 2, [
        ".NN..",
        "NNN.N",
        ".N...",
        ".NN.N",
    ])
    return g


def p_show_html():
    g = page(lines=False)
    # A tag's brackets, red to tell it from the code templates' braces.
    art(g, 4, 6, [
        "..R..R..",
        ".RR..RR.",
        "RR....RR",
        ".RR..RR.",
        "..R..R..",
    ])
    return g


def p_input_params():
    g = new()
    g.rect(1, 1, 14, 14, C['P'])
    g.frame(1, 1, 14, 14, C['K'])
    g.rect(2, 2, 5, 13, C['c'])
    g.rect(6, 2, 6, 13, C['G'])
    for y in (4, 7, 10):
        g.rect(3, y, 4, y, C['b'])
        g.rect(8, y, 12, y, C['L'])
        g.rect(2, y + 2, 13, y + 2, C['S'])
    return g


def p_stop():
    g = new()
    art(g, 0, 0, [
        "................",
        ".....rrrrrr.....",
        "....rRRRRRRr....",
        "...rRRRRRRRRr...",
        "..rRRRRRRRRRRr..",
        ".rRRPPRRRRPPRRr.",
        ".rRRRPPRRPPRRRr.",
        ".rRRRRPPPPRRRRr.",
        ".rRRRRRPPRRRRRr.",
        ".rRRRRPPPPRRRRr.",
        ".rRRRPPRRPPRRRr.",
        "..rRPPRRRRPPRr..",
        "...rRRRRRRRRr...",
        "....rRRRRRRr....",
        ".....rrrrrr.....",
        "................",
    ])
    return g


def p_refresh():
    g = new()
    art(g, 0, 0, [
        "................",
        "......NNNN......",
        "....NNNNNNNN.N..",
        "...NNN....NNNN..",
        "..NNN......NNN..",
        "..NN......NNNN..",
        ".NN.............",
        ".NN.............",
        ".............NN.",
        ".............NN.",
        "..NNNN......NN..",
        "..NNN......NNN..",
        "..NNNN....NNN...",
        "..N.NNNNNNNN....",
        "......NNNN......",
        "................",
    ])
    outline(g, 'N', 'n', diagonal=False)
    g.set(0, 15, FUCHSIA)
    return g


# The name of each picture (its file is KLVMAIN_<name>.bmp) and its drawing.
PICTURES = {
    'NEW': p_new,
    'OPEN': p_open,
    'SAVE': p_save,
    'SAVEAS': p_save_as,
    'SAVEALL': p_save_all,
    'CLOSE': p_close,
    'UNDO': p_undo,
    'REDO': p_redo,
    'CUT': p_cut,
    'COPY': p_copy,
    'PASTE': p_paste,
    'SELNORMAL': p_sel_normal,
    'SELLINE': p_sel_line,
    'SELCOLUMN': p_sel_column,
    'OVERRIDE': p_override,
    'READONLY': p_read_only,
    'FIND': p_find,
    'REPLACE': p_replace,
    'FINDNEXT': p_find_next,
    'FINDPRIOR': p_find_prior,
    'FINDINFILES': p_find_in_files,
    'GOTOLINE': p_go_to_line,
    'PRINT': p_print,
    'PREVIEW': p_preview,
    'PARAMS': p_params,
    'HELP': p_help,
    'ABOUT': p_about,
    'EXIT': p_exit,
    'SELECTALL': p_select_all,
    'INSERTFROMFILE': p_insert_from_file,
    'COLOURS': p_colours,
    'SYMBOLS': p_symbols,
    'HIGHLIGHTERS': p_highlighters,
    'RECORD': p_record,
    'STOPRECORD': p_stop_record,
    'PLAYMACROS': p_play_macros,
    'SETMARK': p_set_mark,
    'DELMARKS': p_del_marks,
    'WHATTEXT': p_what_text,
    'CODETEMPLATES': p_code_templates,
    'FILESMANAGER': p_files_manager,
    'FILESLIST': p_files_list,
    'CODEEXPLORER': p_code_explorer,
    'MANUALS': p_manuals,
    'BROWSER': p_preview_in_browser,
    'CASCADE': p_cascade,
    'VTILE': p_v_tile,
    'HTILE': p_h_tile,
    'CLOSEALL': p_close_all_windows,
    'COMMENT': p_comment,
    'CHECKCODE': p_check_code,
    'PREVIEWOREDIT': p_preview_or_edit,
    'INDENT': lambda: p_indent(True),
    'UNINDENT': lambda: p_indent(False),
    'CHANGECASE': p_change_case,
    'BACK': p_back,
    'FORWARD': p_forward,
    'BROWSEROPTIONS': p_browser_options,
    'FINDTEXT': p_find_text,
    'SAVEPAGE': p_save_page,
    'SHOWHTML': p_show_html,
    'INPUTPARAMS': p_input_params,
    'STOP': p_stop,
    'REFRESH': p_refresh,
}


def check(name, g):
    assert g.px[15][0] == FUCHSIA, name + ': the bottom-left pixel must be transparent'
    assert all(c != (255, 255, 255) for row in g.px for c in row), name + ': pure white reads as transparent'
    assert any(c != FUCHSIA for row in g.px for c in row), name + ': empty'


def greyed(c):
    """What the bars' faded disabled look makes of a pixel (for the sheet only)."""
    r, gg, b = c
    grey = (77 * r + 151 * gg + 28 * b) >> 8
    k = ((grey * 192 + 16320) >> 8) * 64
    tint = (170, 170, 170)
    return tuple(min(255, (t * 192 + k) >> 8) for t in tint)


def write_sheet(path, pictures, scale=4):
    names = list(pictures)
    cols = 8
    cell = 16 * scale + 8
    rows = (len(names) + cols - 1) // cols
    w, h = cols * cell * 2, rows * cell
    face = (212, 208, 200)
    px = [[face] * w for _ in range(h)]
    for i, name in enumerate(names):
        g = pictures[name]
        for half in (0, 1):
            ox = (i % cols) * cell * 2 + half * cell + 4
            oy = (i // cols) * cell + 4
            for y in range(16):
                for x in range(16):
                    c = g.px[y][x]
                    if c == FUCHSIA:
                        continue
                    if half:
                        c = greyed(c)
                    for dy in range(scale):
                        for dx in range(scale):
                            px[oy + y * scale + dy][ox + x * scale + dx] = c
    raw = b''.join(b'\0' + bytes(v for c in row for v in c) for row in px)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    drawn = {name: draw() for name, draw in PICTURES.items()}
    for name, g in drawn.items():
        check(name, g)
    for name, g in drawn.items():
        write_bmp('KLVMAIN_' + name, g)
    if len(sys.argv) == 3 and sys.argv[1] == '--sheet':
        write_sheet(sys.argv[2], drawn)
