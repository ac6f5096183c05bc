#!/usr/bin/env python3
"""Draws the glyphs of the sheet's context menus as 16 x 16 PNG images (and 32 x 32 ones for
high-density screens, named <name>@2x.png) under resources/popupmenu/: flat coloured shapes on a
transparent ground, painted in layers with 4 x 4 samples per pixel. The file names are the glyph
names the menus ask for (spreadsheet/core/input/spreadsheet_popup_menus.cpp).

    python3 tools/make_popup_menu_art.py
"""
import math
import os

from make_cursor_art import polygon, rect, union, write_png

# Shapes are drawn on a 16-unit grid, y down; a shape is a function (x, y) -> inside.


def frame(x0, y0, x1, y1, w=1.0):
    outer, inner = rect(x0, y0, x1, y1), rect(x0 + w, y0 + w, x1 - w, y1 - w)
    return lambda x, y: outer(x, y) and not inner(x, y)


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, w):
    return lambda x, y: (r - w) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def line(x0, y0, x1, y1, w):
    """A stroke of width w between two points."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (w / 2) ** 2
    return inside


def minus(shape, cut):
    return lambda x, y: shape(x, y) and not cut(x, y)


def capsule_ring(cx, cy, length, r, w, angle):
    """The outline of a rounded bar (a chain link) centred at (cx, cy), turned by angle degrees."""
    a = math.radians(angle)
    ca, sa = math.cos(a), math.sin(a)

    def inside(x, y):
        u = (x - cx) * ca + (y - cy) * sa
        v = -(x - cx) * sa + (y - cy) * ca
        u = max(0.0, abs(u) - length / 2)
        d = math.hypot(u, v)
        return r - w <= d <= r
    return inside


# Colours (RGBA).
INK = (64, 64, 64, 255)
PAPER = (255, 255, 255, 255)
GRID = (150, 150, 150, 255)
GREEN = (46, 139, 62, 255)
RED = (200, 40, 40, 255)
BLUE = (40, 100, 200, 255)
LIGHT_BLUE = (170, 200, 240, 255)
GOLD = (222, 170, 40, 255)
BROWN = (150, 100, 50, 255)
NOTE = (255, 230, 120, 255)
NOTE_EDGE = (190, 150, 40, 255)
SILVER = (120, 120, 130, 255)


def sheet(x0=1.5, y0=1.5, x1=11.5, y1=13.5):
    """A sheet of cells: white with a grey grid (cells 4 units apart) and a dark frame."""
    grid = union(*[rect(x0, y, x1, y + 0.6) for y in range(int(y0 + 4), int(y1), 4)],
                 *[rect(x, y0, x + 0.6, y1) for x in range(int(x0 + 4), int(x1), 4)])
    return [(rect(x0, y0, x1, y1), PAPER), (grid, GRID), (frame(x0, y0, x1, y1), INK)]


def plus(cx, cy, size=3.0, w=2.0):
    return [(union(rect(cx - size, cy - w / 2, cx + size, cy + w / 2), rect(cx - w / 2, cy - size, cx + w / 2, cy + size)), GREEN)]


def cross_mark(cx, cy, size=3.0, w=2.0):
    return [(union(line(cx - size, cy - size, cx + size, cy + size, w), line(cx - size, cy + size, cx + size, cy - size, w)), RED)]


def halo(cx, cy, r):
    """A white disc that keeps a badge apart from what lies under it."""
    return [(circle(cx, cy, r), PAPER)]


def note(x0=1.5, y0=2.5, x1=12.5, y1=11.5):
    fold = polygon([(x0 + 2.5, y1), (x0 + 2.5, y1 + 3), (x0 + 5.5, y1)])
    body = union(rect(x0, y0, x1, y1), fold)
    lines = union(rect(x0 + 2, y0 + 2.5, x1 - 2, y0 + 3.3), rect(x0 + 2, y0 + 5, x1 - 3, y0 + 5.8))
    return [(body, NOTE), (minus(union(frame(x0, y0, x1, y1), line(x0 + 2.5, y1, x0 + 2.5, y1 + 3, 1), line(x0 + 2.5, y1 + 3, x0 + 5.5, y1, 1)),
                                 rect(x0 + 2.6, y1 - 0.9, x0 + 5.4, y1 - 0.1)), NOTE_EDGE), (lines, NOTE_EDGE)]


def pencil():
    body = line(7.5, 13.5, 14, 7, 3)
    tip = polygon([(5.5, 15.5), (6.2, 12.3), (8.7, 14.8)])
    return [(body, GOLD), (line(12.3, 5.3, 15.3, 8.3, 1.2), RED), (tip, INK)]


def chain():
    return [(capsule_ring(5.2, 10.8, 4.0, 3.0, 1.6, -45), SILVER), (capsule_ring(10.8, 5.2, 4.0, 3.0, 1.6, -45), BLUE)]


def scissors():
    return [(ring(4.5, 12, 2.8, 1.3), RED), (ring(11.5, 12, 2.8, 1.3), RED),
            (union(line(6, 10, 11, 1, 1.6), line(10, 10, 5, 1, 1.6)), INK), (circle(8, 7.2, 0.9), PAPER)]


def page(x0, y0, x1, y1, fill=PAPER):
    lines = union(*[rect(x0 + 2, y, x1 - 2, y + 0.6) for y in range(int(y0) + 3, int(y1) - 1, 2)])
    return [(rect(x0, y0, x1, y1), fill), (lines, GRID), (frame(x0, y0, x1, y1), INK)]


def clipboard():
    return ([(rect(2, 2.5, 13, 15), BROWN)] + page(4, 5, 11, 13.5) +
            [(rect(5.5, 1, 9.5, 4.5), SILVER), (frame(5.5, 1, 9.5, 4.5, 0.8), INK)])


def padlock():
    shackle = minus(ring(8, 7, 4.2, 1.6), rect(0, 7, 16, 16))
    legs = union(rect(3.8, 6.5, 5.4, 8.5), rect(10.6, 6.5, 12.2, 8.5))
    body = rect(2.5, 8, 13.5, 15)
    hole = union(circle(8, 11, 1.3), rect(7.4, 11, 8.6, 13.5))
    return [(union(shackle, legs), SILVER), (body, GOLD), (frame(2.5, 8, 13.5, 15, 0.8), BROWN), (hole, BROWN)]


def arrow(x0, y, x1, w=1.4, head=2.6, color=BLUE):
    """A horizontal arrow from x0 to x1 (pointing at x1)."""
    d = 1 if x1 > x0 else -1
    shaft = rect(min(x0, x1 - d * head), y - w / 2, max(x0, x1 - d * head), y + w / 2)
    tip = polygon([(x1, y), (x1 - d * head, y - head), (x1 - d * head, y + head)])
    return [(union(shaft, tip), color)]


def cells_row():
    """Two cells side by side."""
    return [(rect(0.5, 3.5, 15.5, 12.5), PAPER), (rect(7.7, 3.5, 8.3, 12.5), GRID), (frame(0.5, 3.5, 15.5, 12.5), INK)]


def merge():
    # One wide cell with arrows meeting in its middle.
    return [(rect(0.5, 3.5, 15.5, 12.5), PAPER), (frame(0.5, 3.5, 15.5, 12.5), INK)] + arrow(1.5, 8, 7.2) + arrow(14.5, 8, 8.8)


def unmerge():
    return cells_row() + arrow(6.5, 8, 1.5) + arrow(9.5, 8, 14.5)


def stacked(front_on_top):
    """Two squares; the blue one lies over the white one (bring to front) or under it (send to back)."""
    white = [(rect(1.5, 1.5, 10.5, 10.5), PAPER), (frame(1.5, 1.5, 10.5, 10.5), INK)]
    blue = [(rect(5.5, 5.5, 14.5, 14.5), BLUE), (frame(5.5, 5.5, 14.5, 14.5), INK)]
    return white + blue if front_on_top else blue + white


def format_cells():
    """A sheet with one cell filled and a bold frame round it."""
    return sheet(1.5, 1.5, 14.5, 14.5) + [(rect(2, 2, 5.9, 5.4), GOLD), (frame(1.5, 1.5, 14.5, 14.5, 1.5), BLUE)]


GLYPHS = {
    "HXSPREADSHEET_POPUPMENU_GLYPH_INSERTSHEET": sheet() + halo(11.5, 11.5, 4.5) + plus(11.5, 11.5),
    "HXSPREADSHEET_POPUPMENU_GLYPH_REMOVESHEET": sheet() + halo(11.5, 11.5, 4.5) + cross_mark(11.5, 11.5, 2.5),
    "HXSPREADSHEET_POPUPMENU_GLYPH_PROTECTION": padlock(),
    "HXSPREADSHEET_POPUPMENU_GLYPH_CUT": scissors(),
    "HXSPREADSHEET_POPUPMENU_GLYPH_COPY": page(1.5, 1.5, 10.5, 11.5) + page(5.5, 4.5, 14.5, 14.5),
    "HXSPREADSHEET_POPUPMENU_GLYPH_PASTE": clipboard(),
    "HXSPREADSHEET_POPUPMENU_GLYPH_BRINGTOFRONT": stacked(True),
    "HXSPREADSHEET_POPUPMENU_GLYPH_SENDTOBACK": stacked(False),
    "HXSPREADSHEET_POPUPMENU_GLYPH_MERGE": merge(),
    "HXSPREADSHEET_POPUPMENU_GLYPH_UNMERGE": unmerge(),
    "HXSPREADSHEET_POPUPMENU_GLYPH_FORMATCELLS": format_cells(),
    "HXSPREADSHEET_POPUPMENU_GLYPH_INSERTCOMMENT": note() + halo(12, 12, 4.2) + plus(12, 12, 2.7, 1.8),
    "HXSPREADSHEET_POPUPMENU_GLYPH_EDITCOMMENT": note() + pencil(),
    "HXSPREADSHEET_POPUPMENU_GLYPH_DELETECOMMENT": note() + halo(12, 12, 4.2) + cross_mark(12, 12, 2.3, 1.8),
    "HXSPREADSHEET_POPUPMENU_GLYPH_HYPERLINK": chain(),
    "HXSPREADSHEET_POPUPMENU_GLYPH_DELETEHYPERLINK": chain() + halo(12, 12, 4.2) + cross_mark(12, 12, 2.3, 1.8),
}


def render(layers, size):
    """RGBA rows of the layers painted in order over a transparent ground."""
    scale = 16.0 / size
    samples = [((i + 0.5) / 4, (j + 0.5) / 4) for i in range(4) for j in range(4)]
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            r = g = b = a = 0.0
            for shape, (cr, cg, cb, ca) in layers:
                hits = sum(1 for sx, sy in samples if shape((x + sx) * scale, (y + sy) * scale))
                if not hits:
                    continue
                alpha = hits / 16 * ca / 255
                # Source over, premultiplied.
                r = cr * alpha + r * (1 - alpha)
                g = cg * alpha + g * (1 - alpha)
                b = cb * alpha + b * (1 - alpha)
                a = alpha + a * (1 - alpha)
            if a > 0:
                row += bytes((int(round(r / a)), int(round(g / a)), int(round(b / a)), int(round(a * 255))))
            else:
                row += bytes((0, 0, 0, 0))
        rows.append(bytes(row))
    return rows


if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "popupmenu")
    os.makedirs(out, exist_ok=True)
    for name, layers in GLYPHS.items():
        write_png(os.path.join(out, name + ".png"), render(layers, 16), 16)
        write_png(os.path.join(out, name + "@2x.png"), render(layers, 32), 32)
