#!/usr/bin/python3
"""Dumps the hyperlinks and comments of XLS workbooks as python3-xlrd (Debian's 1.2.0) reads them
with formatting_info, one file per workbook, for the XLS object tests to compare with:

    tools/xls_xlrd_objects.py OUTPUT_DIR FILE.xls...

Lines (sheets named by their caption, areas in A1 form):
    link SHEET AREA TARGET|TIP      TARGET: the URL or path, "#location" after it when there is
                                    one, or the location alone for a place in the workbook
    note SHEET CELL AUTHOR|TEXT     line breaks in the text as \\n
A file with neither, or one xlrd cannot read, gets no dump. Output files are named after the
input, with "poi-" before the names of files from the xls-poi corpus folder.
"""
import os
import sys

import xlrd


def column(index):
    name = ''
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(65 + rest) + name
    return name


def cell(row, col):
    return '%s%d' % (column(col), row + 1)


def area(top, bottom, left, right):
    first, last = cell(top, left), cell(bottom, right)
    return first if first == last else first + ':' + last


def clean(text):
    if isinstance(text, bytes):  # xlrd keeps a file moniker's 8-bit path as bytes
        text = text.decode('latin-1')
    return (text or '').split('\0')[0].replace('\r\n', '\n').replace('\r', '\n').replace('\n', '\\n')


def dump(path):
    try:
        book = xlrd.open_workbook(path, formatting_info=True)
    except Exception:  # xlrd raises many kinds
        return []
    lines = []
    for sheet in book.sheets():
        for link in sheet.hyperlink_list:
            target = clean(link.url_or_path)
            mark = clean(link.textmark)
            if mark:
                target = target + '#' + mark if target else mark
            lines.append('link %s %s %s|%s' % (sheet.name, area(link.frowx, link.lrowx, link.fcolx, link.lcolx), target,
                                               clean(link.quicktip)))
        for (row, col), note in sorted(sheet.cell_note_map.items()):
            lines.append('note %s %s %s|%s' % (sheet.name, cell(row, col), clean(note.author), clean(note.text)))
    return lines


def main():
    output = sys.argv[1]
    os.makedirs(output, exist_ok=True)
    for path in sys.argv[2:]:
        lines = dump(path)
        if not lines:
            continue
        prefix = 'poi-' if os.path.basename(os.path.dirname(os.path.abspath(path))) == 'xls-poi' else ''
        with open(os.path.join(output, prefix + os.path.basename(path) + '.txt'), 'w', encoding='utf-8') as out:
            out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
