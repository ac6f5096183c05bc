#!/usr/bin/python3
"""Writes the small XLS fixtures of the XLS reader's tests with python3-xlwt (Debian's 1.3.0):

    tools/make_xls_fixtures.py OUTPUT_DIR

xlwt_features.xls: fonts, fills, borders and number formats, merged cells, column widths, row
heights, hidden rows and columns, outline groups, frozen panes, page setup, sheet protection and a
second, hidden sheet.

xlwt_sst_count_too_large.xls: three texts whose shared string table says it holds 1000 unique
strings (as some producers write a wrong count), patched in place after xlwt wrote the file.
"""
import os
import struct
import sys

import xlwt


def main():
    target = sys.argv[1]
    os.makedirs(target, exist_ok=True)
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
    book.save(os.path.join(target, 'xlwt_features.xls'))

    book = xlwt.Workbook()
    sheet = book.add_sheet('Texts')
    for row, text in enumerate(['alpha', 'beta', 'gamma']):
        sheet.write(row, 0, text)
        sheet.write(row, 1, row + 1)
    path = os.path.join(target, 'xlwt_sst_count_too_large.xls')
    book.save(path)
    with open(path, 'rb') as f:
        data = bytearray(f.read())
    # The SST record (0x00FC) with its total and unique counts of three strings.
    sst = data.find(struct.pack('<ii', 3, 3)) - 4
    assert sst > 0 and struct.unpack_from('<H', data, sst)[0] == 0x00FC
    data[sst + 8:sst + 12] = struct.pack('<i', 1000)
    with open(path, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main()
