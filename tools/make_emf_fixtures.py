#!/usr/bin/env python3
"""Writes small enhanced metafiles (EMF) that use the records the PDF export plays: shapes, paths,
clip rectangles, regions and paths, world transforms, map modes, pens, brushes (hatched too), fonts
(turned too), text runs (Unicode, ANSI and glyph indexes) and bitmaps (run-length encoded too).
They are the seed corpus of the EMF fuzzer and fixtures for checking the export by hand.

    make_emf_fixtures.py DIR"""
import os
import struct
import sys


def rec(rtype, payload=b""):
    payload += b"\0" * (-len(payload) % 4)
    return struct.pack("<II", rtype, len(payload) + 8) + payload


def ints(*values):
    return b"".join(struct.pack("<I", v & 0xFFFFFFFF) for v in values)


def header(width, height, handles=16):
    frame = (0, 0, int(width * 2540 / 96) - 1, int(height * 2540 / 96) - 1)
    body = ints(0, 0, width - 1, height - 1) + ints(*frame)
    body += struct.pack("<IIIIHHIII", 0x464D4520, 0x10000, 0, 0, handles, 0, 0, 0, 0)
    body += ints(960, 960, 254, 254)
    return rec(1, body)


def finish(records, width=200, height=100):
    data = bytearray(header(width, height) + b"".join(records) + rec(14, ints(0, 16, 20)))
    struct.pack_into("<II", data, 48, len(data), len(records) + 2)
    return bytes(data)


def tools():
    return [rec(39, ints(1, 0, 0x0000FF, 0)), rec(38, ints(2, 0, 2, 0, 0xFF0000)), rec(37, ints(1)), rec(37, ints(2))]


def font(index, name, height):
    face = name.encode("utf-16-le").ljust(64, b"\0")
    return rec(82, ints(index, height, 0, 0, 0, 400) + bytes([0, 0, 0, 1, 0, 0, 0, 0]) + face)


def text(x, y, s, options=0, bounds=None):
    chars = s.encode("utf-16-le")
    chars += b"\0" * (-len(chars) % 4)
    l, t, r, b = bounds or (x, y, x + 8 * len(s), y + 16)
    head = ints(l, t, r, b, 1) + struct.pack("<ff", 1, 1)
    body = ints(x, y, len(s), 76, options, l, t, r, b, 76 + len(chars))
    return rec(84, head + body + chars + ints(*([8] * len(s))))


def poly16(rtype, points):
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return rec(rtype, ints(min(xs), min(ys), max(xs), max(ys), len(points)) + b"".join(struct.pack("<hh", *p) for p in points))


def dib(x, y, w, h):
    stride = (w * 3 + 3) // 4 * 4
    bits = b"".join(bytes([(i * 40) % 256, (j * 60) % 256, 128] * w).ljust(stride, b"\0") for j in range(h) for i in [j])
    info = ints(40, w, h) + struct.pack("<HH", 1, 24) + ints(0, 0, 0, 0, 0, 0)
    return rec(81, ints(x, y, x + w, y + h, x, y, 0, 0, w, h, 80, 40, 120, len(bits), 0, 0xCC0020, w * 2, h * 2) + info + bits)


def rle_dib(x, y, bits, compression, data):
    palette = ints(0xFF0000, 0x00FF00, 0x0000FF)
    info = ints(40, 4, 2) + struct.pack("<HH", 1, bits) + ints(compression, len(data), 0, 0, 3, 0) + palette
    data += b"\0" * (-len(data) % 4)
    return rec(81, ints(x, y, x + 40, y + 20, x, y, 0, 0, 4, 2, 80, len(info), 80 + len(info), len(data), 0, 0xCC0020, 40, 20)
               + info + data)


def samples():
    yield "shapes", finish(tools() + [
        rec(43, ints(10, 10, 90, 60)), rec(42, ints(100, 10, 190, 60)), rec(44, ints(10, 65, 90, 95, 10, 10)),
        rec(47, ints(100, 65, 140, 95, 140, 80, 100, 80)), rec(45, ints(150, 65, 190, 95, 190, 80, 150, 80)),
        rec(46, ints(150, 65, 190, 95, 150, 80, 190, 80)), rec(27, ints(0, 0)), rec(54, ints(199, 99)),
        poly16(86, [(5, 5), (50, 5), (25, 40)]), poly16(87, [(5, 50), (50, 50), (25, 90)]),
        poly16(85, [(0, 0), (0, 50), (50, 50), (50, 0)]), poly16(89, [(60, 60), (70, 90)]),
        rec(91, ints(0, 0, 60, 60, 2, 8, 4, 4) + b"".join(struct.pack("<hh", *p) for p in
            [(0, 0), (60, 0), (60, 60), (0, 60), (20, 20), (40, 20), (40, 40), (20, 40)])),
        rec(15, ints(3, 3, 0x00FF00)), rec(37, ints(0x80000005)), rec(43, ints(0, 0, 20, 20)), rec(37, ints(0x80000008)),
        rec(40, ints(1)), rec(37, ints(1)), rec(43, ints(0, 0, 5, 5)),
    ])
    yield "paths_and_clips", finish(tools() + [
        rec(33), rec(30, ints(10, 10, 150, 90)), rec(29, ints(40, 40, 60, 60)),
        rec(59), rec(42, ints(0, 0, 100, 100)), rec(61), rec(60), rec(67, ints(5)),
        rec(43, ints(0, 0, 200, 100)), rec(34, ints(-1)), rec(34, ints(-1)),
        rec(59), poly16(88, [(10, 10), (20, 40), (50, 40)]), rec(61), rec(60), rec(62, ints(0, 0, 0, 0)),
        rec(59), rec(43, ints(5, 5, 30, 30)), rec(60), rec(64, ints(0, 0, 0, 0)),
        rec(59), rec(43, ints(5, 5, 30, 30)), rec(60), rec(63, ints(0, 0, 0, 0)), rec(59), rec(68),
        rec(75, ints(48, 5, 32, 1, 1, 16, 0, 0, 0, 0, 30, 30, 80, 80)), rec(75, ints(0, 5)),
        rec(71, ints(0, 0, 0, 0, 48, 1, 32, 1, 1, 16, 0, 0, 0, 0, 1, 1, 9, 9)),
        rec(74, ints(0, 0, 0, 0, 48, 32, 1, 1, 16, 0, 0, 0, 0, 11, 11, 19, 19)),
    ])
    identity = struct.pack("<6f", 1, 0, 0, 1, 0, 0)
    yield "transforms_and_map_modes", finish(tools() + [
        rec(35, struct.pack("<6f", 0.7, 0.7, -0.7, 0.7, 50, 0)), rec(43, ints(10, 10, 40, 40)),
        rec(36, identity + ints(1)), rec(36, struct.pack("<6f", 2, 0, 0, 2, 0, 0) + ints(2)),
        rec(36, struct.pack("<6f", 1, 0, 0, 1, 5, 5) + ints(3)), rec(43, ints(10, 10, 40, 40)),
        rec(17, ints(8)), rec(9, ints(1000, 1000)), rec(11, ints(100, 100)), rec(10, ints(100, 100)), rec(12, ints(5, 5)),
        rec(95, ints(3, 0, 0, 0, 0, 0, 20, 0, 0x00FFFF, 0, 0)), rec(37, ints(3)), rec(43, ints(200, 200, 900, 900)),
        rec(17, ints(1)), rec(19, ints(2)), rec(18, ints(1)), rec(25, ints(0xFFFFFF)),
    ])
    yield "texts", finish([
        font(1, "DejaVu Sans", -14), rec(37, ints(1)), rec(24, ints(0x800000)),
        text(10, 10, "Hello"), text(51, 10, "World"), rec(22, ints(2)), text(190, 40, "Right"),
        rec(22, ints(6)), text(100, 60, "Centre", 4), rec(22, ints(24)), text(10, 90, "Base", 0, (0, 0, -1, -1)),
        text(10, 70, "\x2b\x48", 0x10), rec(37, ints(0x8000000A)),
        rec(83, ints(0, 0, 50, 20, 1) + struct.pack("<ff", 1, 1) + ints(10, 30, 4, 76, 0, 0, 0, 50, 20, 0) + b"Ansi"),
        rec(40, ints(1)),
    ])
    turned = rec(82, ints(2, -16, 0, 900, 900, 400) + bytes([0, 0, 0, 1, 0, 0, 0, 0]) + "DejaVu Sans".encode("utf-16-le").ljust(64, b"\0"))
    cyrillic = rec(82, ints(3, -16, 0, 0, 0, 400) + bytes([0, 0, 0, 204, 0, 0, 0, 0]) + "DejaVu Sans".encode("utf-16-le").ljust(64, b"\0"))
    yield "hatches_turned_texts_and_run_lengths", finish([
        rec(39, ints(1, 2, 0xFF0000, 5)), rec(37, ints(1)), rec(25, ints(0x00FFFF)), rec(18, ints(2)),
        rec(43, ints(10, 10, 90, 60)), rec(42, ints(100, 10, 190, 60)), rec(44, ints(10, 65, 90, 95, 20, 20)),
        rec(39, ints(4, 2, 0x0000FF, 2)), rec(37, ints(4)), rec(18, ints(1)), poly16(86, [(5, 5), (50, 5), (25, 40)]),
        turned, rec(37, ints(2)), text(150, 90, "Up"), cyrillic, rec(37, ints(3)),
        rec(83, ints(0, 0, 50, 20, 1) + struct.pack("<ff", 1, 1) + ints(10, 30, 3, 76, 0, 0, 0, 50, 20, 0) + b"\xcf\xf0\xe8\0"),
        rle_dib(100, 70, 8, 1, bytes([4, 1, 0, 0, 0, 4, 0, 1, 2, 0, 0, 1])),
        rle_dib(150, 70, 4, 2, bytes([4, 0x11, 0, 0, 0, 4, 0x01, 0x20, 0, 2, 1, 0, 0, 1])),
    ])
    yield "bitmaps", finish([
        dib(10, 10, 6, 4),
        rec(76, ints(0, 0, 0, 0, 5, 5, 20, 20, 0xF00021, 0, 0) + struct.pack("<6f", 1, 0, 0, 1, 0, 0) + ints(0, 0, 0, 0, 0, 0)),
        rec(76, ints(0, 0, 0, 0, 5, 5, 20, 20, 0xAA0029, 0, 0) + struct.pack("<6f", 1, 0, 0, 1, 0, 0) + ints(0, 0, 0, 0, 0, 0)),
    ])


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    for name, data in samples():
        with open(os.path.join(out, name + ".emf"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
