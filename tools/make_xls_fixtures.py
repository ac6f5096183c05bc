#!/usr/bin/python3
"""Writes the small XLS fixtures of the XLS reader's tests with python3-xlwt (Debian's 1.3.0):

    tools/make_xls_fixtures.py OUTPUT_DIR

xlwt_features.xls: fonts, fills, borders and number formats, merged cells, column widths, row
heights, hidden rows and columns, outline groups, frozen panes, page setup, sheet protection and a
second, hidden sheet.

xlwt_east_asian_dates.xls: 37438 (1 July 2002) and 0.5 under the built-in formats 31, 32, 57 and 14,
which East Asian versions of Excel name by their IDs alone: xlwt writes them under FORMAT records
of its own, whose IDs in the XF records are then set to the built-in ones.

xlwt_sst_count_too_large.xls: three texts whose shared string table says it holds 1000 unique
strings (as some producers write a wrong count), patched in place after xlwt wrote the file.

xlwt_sst_count_too_small.xls: five texts whose shared string table says it holds two unique
strings, the opposite wrong count, patched likewise.

xlwt_external_name.xls: defined names whose formulas are references to cells of other workbooks:
Rate of one on a server in a folder whose name holds parentheses (//server/dir (team)/file.XLS),
Old of one in a folder whose name holds an apostrophe and an unclosed parenthesis
(//server/Bob's (old/file.XLS), Web of one given by its URL (file:///srv/book.xls); Local of a
cell of its own sheet. xlwt writes no names nor other
workbooks' links, so the link table (its SUPBOOK, EXTERNSHEET and NAME records) is written here.

xlwt_unreadable_name.xls: a name Good of a cell of its own sheet and a name Broken whose formula is
a token no version of the format knows (0xFF), which LibreOffice opens as a name of no formula and
Gnumeric as an error; the link table is written here likewise.

xlwt_rich_line_breaks.xls: texts of two runs, the first ending in a line feed: "Critical stock\n"
and a bold "(for Sales items only)" in A1 (no wrapping) and A2 (wrapped); "Plain\nlines", one run
of two lines, in A3 (no wrapping).
"""
import io
import os
import struct
import sys

import xlwt


def main():
    target = sys.argv[1]
    os.makedirs(target, exist_ok=True)
    write_features(os.path.join(target, 'xlwt_features.xls'))
    write_east_asian_dates(os.path.join(target, 'xlwt_east_asian_dates.xls'))
    write_sst_count_too_large(os.path.join(target, 'xlwt_sst_count_too_large.xls'))
    write_sst_count_too_small(os.path.join(target, 'xlwt_sst_count_too_small.xls'))
    write_external_name(os.path.join(target, 'xlwt_external_name.xls'))
    write_unreadable_name(os.path.join(target, 'xlwt_unreadable_name.xls'))
    write_rich_line_breaks(os.path.join(target, 'xlwt_rich_line_breaks.xls'))


def write_features(path):
    book = xlwt.Workbook()
    sheet = book.add_sheet('Styles')
    bold = xlwt.easyxf('font: bold on, height 280, colour red; pattern: pattern solid, fore_colour yellow;'
                       'borders: left thin, bottom thick, bottom_colour blue; align: horiz center, vert top, wrap on')
    sheet.write(0, 0, 'bold red on yellow', bold)
    sheet.write(1, 0, 1234.5678, xlwt.easyxf(num_format_str='#,##0.00'))
    sheet.write(2, 0, 0.25, xlwt.easyxf(num_format_str='0.0%'))
    sheet.write(3, 0, xlwt.Formula('A2*2+SUM(A2:A3)'))
    sheet.write(4, 0, True)
    sheet.write_merge(5, 6, 0, 2, 'merged A6:C7')
    sheet.col(0).width = 256 * 30
    sheet.col(4).hidden = True
    sheet.row(8).height_mismatch = True
    sheet.row(8).height = 20 * 30
    sheet.write(8, 0, 'tall row')
    sheet.row(9).hidden = True
    sheet.write(9, 0, 'hidden row')
    for row in range(11, 14):
        sheet.row(row).level = 1
        sheet.write(row, 0, row)
    sheet.panes_frozen = True
    sheet.horz_split_pos = 1
    sheet.vert_split_pos = 1
    sheet.portrait = False
    sheet.left_margin = 1.25
    sheet.header_str = b'&CPage &P'
    sheet.footer_str = b'&LFooter'
    sheet.protect = True
    sheet.password = 'secret'
    hidden = book.add_sheet('Hidden')
    hidden.write(0, 0, 'on a hidden sheet')
    hidden.visibility = 1
    book.save(path)


def write_east_asian_dates(path):
    book = xlwt.Workbook()
    sheet = book.add_sheet('Dates')
    codes = {'yyyy-mm-dd "a"': 31, 'h:mm "b"': 32, 'yyyy-mm-dd "c"': 57}
    for row, (code, value) in enumerate([('yyyy-mm-dd "a"', 37438), ('h:mm "b"', 0.5), ('yyyy-mm-dd "c"', 37438)]):
        sheet.write(row, 0, value, xlwt.easyxf(num_format_str=code))
    sheet.write(3, 0, 37438, xlwt.easyxf(num_format_str='M/D/YY'))
    stream = io.BytesIO()
    book.save(stream)
    data = bytearray(stream.getvalue())
    # The FORMAT records (0x041E) give xlwt's IDs; each XF record (0x00E0, 20 bytes) names its
    # format by ID at offset 2 of its data.
    ids = {}
    pos = data.find(b'\x09\x08\x10\x00')  # the workbook stream's BOF
    while pos + 4 <= len(data):
        kind, size = struct.unpack_from('<HH', data, pos)
        body = pos + 4
        if kind == 0x041E:
            number, length, flags = struct.unpack_from('<HHB', data, body)
            text = bytes(data[body + 5:body + 5 + length * (2 if flags & 1 else 1)]).decode('utf-16-le' if flags & 1 else 'latin-1')
            if text in codes:
                ids[number] = codes[text]
        elif kind == 0x00E0 and size == 20:
            number = struct.unpack_from('<H', data, body + 2)[0]
            if number in ids:
                struct.pack_into('<H', data, body + 2, ids[number])
        elif kind == 0x000A:  # EOF of the globals
            break
        pos = body + size
    if len(ids) != len(codes):
        sys.exit('FORMAT records not found')
    with open(path, 'wb') as f:
        f.write(data)


def write_sst_count_too_large(path):
    book = xlwt.Workbook()
    sheet = book.add_sheet('Texts')
    for row, text in enumerate(['alpha', 'beta', 'gamma']):
        sheet.write(row, 0, text)
        sheet.write(row, 1, row + 1)
    book.save(path)
    with open(path, 'rb') as f:
        data = bytearray(f.read())
    # The SST record (0x00FC) with its total and unique counts of three strings.
    sst = data.find(struct.pack('<ii', 3, 3)) - 4
    assert sst > 0 and struct.unpack_from('<H', data, sst)[0] == 0x00FC
    data[sst + 8:sst + 12] = struct.pack('<i', 1000)
    with open(path, 'wb') as f:
        f.write(data)


def write_sst_count_too_small(path):
    book = xlwt.Workbook()
    sheet = book.add_sheet('Texts')
    for row, text in enumerate(['alpha', 'beta', 'gamma', 'delta', 'epsilon']):
        sheet.write(row, 0, text)
    book.save(path)
    with open(path, 'rb') as f:
        data = bytearray(f.read())
    sst = data.find(struct.pack('<ii', 5, 5)) - 4
    assert sst > 0 and struct.unpack_from('<H', data, sst)[0] == 0x00FC
    data[sst + 8:sst + 12] = struct.pack('<i', 2)
    with open(path, 'wb') as f:
        f.write(data)


def biff_record(kind, body):
    return struct.pack('<HH', kind, len(body)) + body


def biff_string(text):
    """A string with a 16-bit character count and its option byte (8-bit characters)."""
    return struct.pack('<HB', len(text), 0) + text.encode('latin-1')


def name_record(caption, rpn):
    return biff_record(0x0018, struct.pack('<HBBHHHBBBBB', 0, 0, len(caption), len(rpn), 0, 0, 0, 0, 0, 0, 0)
                       + caption.encode('latin-1') + rpn)


def ref3d(ixti, row, column):
    return struct.pack('<BHHH', 0x3A, ixti, row, column)  # absolute row and column


class ExternalNameWorkbook(xlwt.Workbook):
    """Writes its own link table: this workbook, three others and their names."""

    def _Workbook__all_links_rec(self):
        # The other workbooks' paths in their encoded form: 1 at the start, 1 and "@" before a
        # server, 3 between folders, 5 and the length before a URL.
        url = 'file:///srv/book.xls'
        paths = ['\x01\x01@server\x03dir (team)\x03file.XLS', "\x01\x01@server\x03Bob's (old\x03file.XLS",
                 '\x01\x05' + chr(len(url)) + url]
        links = biff_record(0x01AE, struct.pack('<HBB', 1, 0x01, 0x04))
        for path in paths:
            links += biff_record(0x01AE, struct.pack('<H', 1) + biff_string(path) + biff_string('Sheet'))
        # EXTERNSHEET: 0 is this workbook's first sheet, 1 to 3 the other workbooks' sheets.
        refs = [(0, 0, 0)] + [(book, 0, 0) for book in range(1, len(paths) + 1)]
        links += biff_record(0x0017, struct.pack('<H', len(refs)) + b''.join(struct.pack('<HHH', *ref) for ref in refs))

        for caption, rpn in [('Rate', ref3d(1, 17, 3)), ('Old', ref3d(2, 0, 0)), ('Web', ref3d(3, 0, 0)),
                             ('Local', ref3d(0, 0, 1))]:
            links += name_record(caption, rpn)
        return links


class UnreadableNameWorkbook(xlwt.Workbook):
    """Writes its own link table: this workbook and two names, one of a token no version knows."""

    def _Workbook__all_links_rec(self):
        links = biff_record(0x01AE, struct.pack('<HBB', 1, 0x01, 0x04))
        links += biff_record(0x0017, struct.pack('<HHHH', 1, 0, 0, 0))
        return links + name_record('Good', ref3d(0, 0, 1)) + name_record('Broken', b'\xff')


def write_external_name(path):
    book = ExternalNameWorkbook()
    sheet = book.add_sheet('Rates')
    sheet.write(0, 0, 'rate')
    sheet.write(0, 1, 0.25)
    book.save(path)


def write_unreadable_name(path):
    book = UnreadableNameWorkbook()
    sheet = book.add_sheet('Rates')
    sheet.write(0, 0, 'rate')
    sheet.write(0, 1, 0.25)
    book.save(path)


def write_rich_line_breaks(path):
    book = xlwt.Workbook()
    sheet = book.add_sheet('Stock')
    bold = xlwt.easyxf('font: bold on').font
    runs = ('Critical stock\n', ('(for Sales items only)', bold))
    sheet.write_rich_text(0, 0, runs)
    sheet.write_rich_text(1, 0, runs, xlwt.easyxf('align: wrap on'))
    sheet.write(2, 0, 'Plain\nlines')
    sheet.col(0).width = 256 * 30
    book.save(path)


if __name__ == '__main__':
    main()
