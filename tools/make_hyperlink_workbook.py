#!/usr/bin/python3
"""Writes an XLSX of one sheet with N external hyperlinks, one URL per cell, as openpyxl writes them.

    make_hyperlink_workbook.py N OUTPUT.xlsx
"""
import sys

import openpyxl


def main():
    count, output = int(sys.argv[1]), sys.argv[2]
    book = openpyxl.Workbook()
    sheet = book.active
    for row in range(1, count + 1):
        cell = sheet.cell(row=row, column=1)
        cell.hyperlink = 'https://example.com/page/%d' % row
        cell.value = 'link %d' % row
    book.save(output)


if __name__ == '__main__':
    main()
