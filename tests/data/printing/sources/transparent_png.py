# Writes ../transparent_png.xlsx with openpyxl: cells A1:H12 filled red and, anchored at B2, a PNG of
# 200 x 100 pixels whose left half is transparent and whose right half is blue at half opacity.
# (The PNG is written here by hand, so that openpyxl needs no imaging library to embed it.)
import io
import os
import struct
import zlib

import openpyxl
from openpyxl.drawing.image import Image
from openpyxl.styles import PatternFill


def png(width, height):
    rows = b""
    for _ in range(height):
        rows += b"\0" + b"\0\0\0\0" * (width // 2) + b"\0\0\xff\x80" * (width - width // 2)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


book = openpyxl.Workbook()
sheet = book.active
for row in range(1, 13):
    for col in range(1, 9):
        sheet.cell(row, col).fill = PatternFill("solid", fgColor="FF0000")
data = png(200, 100)
picture = object.__new__(Image)  # Image() would open the file with PIL
picture.ref, picture.format, picture.width, picture.height, picture.anchor = io.BytesIO(data), "png", 200, 100, "B2"
picture._data = lambda: data
sheet.add_image(picture)
book.save(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "transparent_png.xlsx"))
