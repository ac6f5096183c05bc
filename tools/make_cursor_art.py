#!/usr/bin/env python3
"""Draws the sheet's own mouse cursors as 32 x 32 PNG images under resources/cursors/: black shapes
with a white outline on a transparent ground, 4 x 4 samples per pixel. The hot spots are kept in
spreadsheet/core/view/spreadsheet_control_widget.cpp beside the file names.

    python3 tools/make_cursor_art.py
"""
import math
import os
import struct
import zlib

SIZE = 32


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def arc(cx, cy, r, w, start, end):
    """A ring sector, angles in degrees counter-clockwise from the right, y up."""
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if not (r - w <= d <= r):
            return False
        a = math.degrees(math.atan2(cy - y, x - cx)) % 360
        return (a - start) % 360 <= (end - start) % 360
    return inside


def double_arrow_h(y, x0, x1, bar):
    """Arrows to the left and right of a vertical bar at the centre."""
    c = SIZE / 2
    left = polygon([(x0, y), (x0 + 6, y - 6), (x0 + 6, y - 2), (c - 3, y - 2), (c - 3, y + 2), (x0 + 6, y + 2), (x0 + 6, y + 6)])
    right = polygon([(x1, y), (x1 - 6, y - 6), (x1 - 6, y - 2), (c + 3, y - 2), (c + 3, y + 2), (x1 - 6, y + 2), (x1 - 6, y + 6)])
    shapes = [left, right]
    if bar:
        shapes.append(rect(c - 1.5, y - 10, c + 1.5, y + 10))
    return union(*shapes)


def transposed(shape):
    return lambda x, y: shape(y, x)


def mirrored(shape):
    return lambda x, y: shape(SIZE - x, y)


def arrow_right():
    return polygon([(30, 16), (20, 6), (20, 12), (4, 12), (4, 20), (20, 20), (20, 26)])


def arrow_down():
    return transposed(arrow_right())


def cross():
    return union(rect(12, 3, 20, 29), rect(3, 12, 29, 20))


def rotate():
    # Three quarters of a circle with an arrow head at its end.
    ring = arc(16, 16, 11, 3.5, 120, 60)
    head = polygon([(26, 2), (27, 13), (17, 9)])
    return union(ring, head)


def render(shape, fill):
    """RGBA rows: the shape in `fill`, grown by one pixel in white, the rest transparent."""
    coverage = [[0.0] * SIZE for _ in range(SIZE)]
    for y in range(SIZE):
        for x in range(SIZE):
            hits = sum(1 for i in range(4) for j in range(4) if shape(x + (i + 0.5) / 4, y + (j + 0.5) / 4))
            coverage[y][x] = hits / 16
    rows = []
    for y in range(SIZE):
        row = bytearray()
        for x in range(SIZE):
            c = coverage[y][x]
            around = max(coverage[yy][xx] for yy in range(max(0, y - 1), min(SIZE, y + 2))
                         for xx in range(max(0, x - 1), min(SIZE, x + 2)))
            if c > 0:
                r, g, b = (int(fill[k] * c + 255 * (1 - c)) for k in range(3))
                row += bytes((r, g, b, 255))
            elif around > 0:
                row += bytes((255, 255, 255, int(255 * around)))
            else:
                row += bytes((0, 0, 0, 0))
        rows.append(bytes(row))
    return rows


def write_png(path, rows, size=SIZE):
    raw = b"".join(b"\x00" + row for row in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


CURSORS = {
    "size_columns": double_arrow_h(16, 2, 30, True),
    "size_rows": transposed(double_arrow_h(16, 2, 30, True)),
    "select_row": arrow_right(),
    "select_row_rtl": mirrored(arrow_right()),
    "select_column": arrow_down(),
    "select_all": cross(),
    "rotate": rotate(),
}

if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "cursors")
    os.makedirs(out, exist_ok=True)
    for name, shape in CURSORS.items():
        write_png(os.path.join(out, name + ".png"), render(shape, (0x10, 0x10, 0x10)))
