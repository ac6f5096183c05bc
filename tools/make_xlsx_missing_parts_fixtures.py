#!/usr/bin/python3
"""Writes the openpyxl workbooks whose theme or styles part is missing, names a place outside the
package or is damaged, and an openpyxl workbook of the 1904 date system with ISO dates:

    tools/make_xlsx_missing_parts_fixtures.py OUTPUT_DIR   (tests/data/xlsx_peers)

Every workbook but the last holds one sheet "Data": A1 "name", B1 42 in bold theme-coloured type,
C1 =B1*2, D1 the date 2020-05-17 shown "yyyy-mm-dd". From it:
- openpyxl_theme_missing.xlsx: xl/theme/theme1.xml taken out of the package;
- openpyxl_theme_outside_package.xlsx: the theme relationship's target climbs out of the package
  (theme/theme1.xml/../../../../../1.txt);
- openpyxl_styles_missing.xlsx: xl/styles.xml taken out;
- openpyxl_styles_damaged.xlsx: xl/styles.xml cut off in the middle of an element.
openpyxl_numbers_beyond_range.xlsx: sheet "Numbers", A1:A3 rewritten to numbers beyond a double
(1e999, 1.8e308, -1E400), A4 4, B1 =A4*2.
openpyxl_iso_dates_1904.xlsx: a workbook of the 1904 date system written with ISO dates (t="d"):
A1 2020-05-17, A2 1904-01-02 06:00, A3 the time 10:30 of no day, A4 1903-12-31.
"""
import datetime
import os
import sys
import tempfile
import zipfile

import openpyxl
from openpyxl.styles import Font
from openpyxl.styles.colors import Color
from openpyxl.utils.datetime import CALENDAR_MAC_1904


def base_workbook(path):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = 'Data'
    sheet['A1'] = 'name'
    sheet['B1'] = 42
    sheet['B1'].font = Font(bold=True, color=Color(theme=4))
    sheet['C1'] = '=B1*2'
    sheet['D1'] = datetime.date(2020, 5, 17)
    sheet['D1'].number_format = 'yyyy-mm-dd'
    book.save(path)


def rewrite(source, target, change):
    """Copies the package, each member through change(name, data): None leaves it out."""
    with zipfile.ZipFile(source) as zin, zipfile.ZipFile(target, 'w', zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = change(item.filename, zin.read(item.filename))
            if data is not None:
                zout.writestr(item, data)


def replace_once(data, old, new):
    if data.count(old) != 1:
        sys.exit('not found once: %r' % old)
    return data.replace(old, new)


def main():
    target = sys.argv[1]
    os.makedirs(target, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        base = os.path.join(work, 'base.xlsx')
        base_workbook(base)
        out = lambda name: os.path.join(target, name)
        rewrite(base, out('openpyxl_theme_missing.xlsx'),
                lambda name, data: None if name == 'xl/theme/theme1.xml' else data)
        rewrite(base, out('openpyxl_theme_outside_package.xlsx'),
                lambda name, data: replace_once(data, b'Target="theme/theme1.xml"',
                                                b'Target="theme/theme1.xml/../../../../../1.txt"')
                if name == 'xl/_rels/workbook.xml.rels' else data)
        rewrite(base, out('openpyxl_styles_missing.xlsx'),
                lambda name, data: None if name == 'xl/styles.xml' else data)
        rewrite(base, out('openpyxl_styles_damaged.xlsx'),
                lambda name, data: data[:data.index(b'<cellXfs') + 20] if name == 'xl/styles.xml' else data)

        numbers = os.path.join(work, 'numbers.xlsx')
        book = openpyxl.Workbook()
        sheet = book.active
        sheet.title = 'Numbers'
        for row in range(1, 5):
            sheet.cell(row, 1).value = row
        sheet['B1'] = '=A4*2'
        book.save(numbers)
        beyond = {b'<c r="A1" t="n"><v>1</v></c>': b'<c r="A1" t="n"><v>1e999</v></c>',
                  b'<c r="A2" t="n"><v>2</v></c>': b'<c r="A2" t="n"><v>1.8e308</v></c>',
                  b'<c r="A3" t="n"><v>3</v></c>': b'<c r="A3" t="n"><v>-1E400</v></c>'}

        def rewrite_numbers(name, data):
            if name == 'xl/worksheets/sheet1.xml':
                for old, new in beyond.items():
                    data = replace_once(data, old, new)
            return data
        rewrite(numbers, out('openpyxl_numbers_beyond_range.xlsx'), rewrite_numbers)

    book = openpyxl.Workbook(iso_dates=True)
    book.epoch = CALENDAR_MAC_1904
    sheet = book.active
    sheet['A1'] = datetime.datetime(2020, 5, 17)
    sheet['A2'] = datetime.datetime(1904, 1, 2, 6, 0)
    sheet['A3'] = datetime.time(10, 30)
    sheet['A4'] = datetime.datetime(1903, 12, 31)
    book.save(out('openpyxl_iso_dates_1904.xlsx'))


if __name__ == '__main__':
    main()
