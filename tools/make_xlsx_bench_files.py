#!/usr/bin/python3
"""Writes the workbooks of the XLSX load benchmark (bench/xlsx_load_bench.cpp).

Usage: make_xlsx_bench_files.py OUTPUT_DIR
       make_xlsx_bench_files.py --cells ROWS FILE   one workbook laid out as cells_1m.xlsx with ROWS
                                                    rows (the window's progress tests make theirs so)
       make_xlsx_bench_files.py --formulas ROWS FILE   one laid out as big_formulas.xlsx with ROWS rows

Makes, laid out as a desktop spreadsheet application saves them (strings in a shared-string table,
dates as serial numbers with a date format):
- cells_1m.xlsx: 100,000 rows x 10 columns (1,000,000 cells) of numbers, whole numbers, dates,
  date-times, strings repeated from a small set, unique strings and Booleans;
- cells_10k.xlsx: the first 1,000 rows of cells_1m.xlsx (10,000 cells), for the start-up's share;
- formulas_600k.xlsx: 100,000 rows of two numbers and six formulas each (600,000 formulas, with
  cached results left out);
- big_values.xlsx: 100,000 rows x 10 columns of numbers (1,000,000 values);
- big_formulas.xlsx: the same size of formula workbook: 100,000 rows of four numbers and six
  formulas each, filled down (400,000 inputs and 600,000 formulas, cached results left out);
- big_formulas_shared.xlsx: big_formulas.xlsx with each formula column written as one shared
  formula (its text in the first row, the other rows following it).
The content is fixed, so every run writes the same bytes. Needs only the standard library.
"""
import os
import sys
import zipfile

ROWS = 100_000
REPEATED = ["North", "South", "East", "West", "Centre", "Harbour", "Airport", "Station", "Market", "Depot"]
MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
XML_HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'

CONTENT_TYPES = XML_HEAD + (
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
    '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
    '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
    '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
    '</Types>')
PACKAGE_RELS = XML_HEAD + (
    '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>'
    % (PKG_REL_NS, REL_NS))
WORKBOOK_RELS = XML_HEAD + (
    '<Relationships xmlns="%s">'
    '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
    '<Relationship Id="rId2" Type="%s/styles" Target="styles.xml"/>'
    '<Relationship Id="rId3" Type="%s/sharedStrings" Target="sharedStrings.xml"/>'
    '</Relationships>' % (PKG_REL_NS, REL_NS, REL_NS, REL_NS))
STYLES = XML_HEAD + (
    '<styleSheet xmlns="%s">'
    '<numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy\\-mm\\-dd"/><numFmt numFmtId="165" formatCode="yyyy\\-mm\\-dd\\ h:mm:ss"/></numFmts>'
    '<fonts count="1"><font><sz val="11"/><color theme="1"/><name val="Calibri"/><family val="2"/><scheme val="minor"/></font></fonts>'
    '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>'
    '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
    '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
    '<cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
    '<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
    '<xf numFmtId="165" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>'
    '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>'
    '</styleSheet>' % MAIN_NS)


def column_name(index):
    name = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(65 + rest) + name
    return name


def workbook(sheet_name):
    return XML_HEAD + (
        '<workbook xmlns="%s" xmlns:r="%s"><bookViews><workbookView/></bookViews>'
        '<sheets><sheet name="%s" sheetId="1" r:id="rId1"/></sheets><calcPr calcId="191029"/></workbook>'
        % (MAIN_NS, REL_NS, sheet_name))


class Strings:
    def __init__(self):
        self.index = {}
        self.count = 0

    def add(self, text):
        self.count += 1
        return self.index.setdefault(text, len(self.index))

    def xml(self):
        items = "".join("<si><t>%s</t></si>" % text for text in self.index)
        return XML_HEAD + '<sst xmlns="%s" count="%d" uniqueCount="%d">%s</sst>' % (MAIN_NS, self.count, len(self.index), items)


def sheet_xml(rows, columns, cell_xml):
    parts = [XML_HEAD, '<worksheet xmlns="%s" xmlns:r="%s">' % (MAIN_NS, REL_NS),
             '<dimension ref="A1:%s%d"/>' % (column_name(columns - 1), rows),
             '<sheetViews><sheetView workbookViewId="0"/></sheetViews><sheetFormatPr defaultRowHeight="15"/><sheetData>']
    letters = [column_name(c) for c in range(columns)]
    span = "1:%d" % columns
    for r in range(1, rows + 1):
        cells = "".join(cell_xml(r, c, "%s%d" % (letters[c], r)) for c in range(columns))
        parts.append('<row r="%d" spans="%s">%s</row>' % (r, span, cells))
    parts.append('</sheetData><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>')
    return "".join(parts)


def save(path, sheet_name, sheet, strings):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as package:
        package.writestr("[Content_Types].xml", CONTENT_TYPES)
        package.writestr("_rels/.rels", PACKAGE_RELS)
        package.writestr("xl/workbook.xml", workbook(sheet_name))
        package.writestr("xl/_rels/workbook.xml.rels", WORKBOOK_RELS)
        package.writestr("xl/styles.xml", STYLES)
        package.writestr("xl/sharedStrings.xml", strings.xml())
        package.writestr("xl/worksheets/sheet1.xml", sheet)


def write_cells(path, rows=ROWS):
    strings = Strings()

    def cell(r, c, ref):
        i = r - 1
        if c == 0:
            return '<c r="%s"><v>%r</v></c>' % (ref, i * 0.25 + 0.125)
        if c == 1:
            return '<c r="%s"><v>%d</v></c>' % (ref, i)
        if c == 2:
            return '<c r="%s" s="1"><v>%d</v></c>' % (ref, 36526 + i % 20000)
        if c == 3:
            return '<c r="%s" s="2"><v>%r</v></c>' % (ref, 43983.3541666667 + i / 1440.0)
        if c == 4:
            return '<c r="%s" t="s"><v>%d</v></c>' % (ref, strings.add(REPEATED[i % len(REPEATED)]))
        if c == 5:
            return '<c r="%s" t="s"><v>%d</v></c>' % (ref, strings.add("item %06d" % i))
        if c == 6:
            return '<c r="%s" t="b"><v>%d</v></c>' % (ref, i % 3 == 0)
        if c == 7:
            return '<c r="%s"><v>%r</v></c>' % (ref, (i % 1000) / 7.0)
        if c == 8:
            return '<c r="%s" t="s"><v>%d</v></c>' % (ref, strings.add(REPEATED[(i * 7) % len(REPEATED)] + " zone"))
        return '<c r="%s"><v>%r</v></c>' % (ref, -i * 1.5)

    sheet = sheet_xml(rows, 10, cell)
    save(path, "Cells", sheet, strings)


FORMULAS = ["A{0}*2", "A{0}+B{0}", "SUM(A{0}:D{0})", "IF(B{0}&gt;50,A{0},B{0})", "ROUND(E{0}/3,2)",
            "MAX(A{0},B{0},C{0})-MIN(D{0},E{0})"]


def write_formulas(path):
    formulas = FORMULAS

    def cell(r, c, ref):
        if c == 0:
            return '<c r="%s"><v>%r</v></c>' % (ref, r * 0.5)
        if c == 1:
            return '<c r="%s"><v>%d</v></c>' % (ref, r % 97)
        return '<c r="%s"><f>%s</f></c>' % (ref, formulas[c - 2].format(r))

    save(path, "Formulas", sheet_xml(ROWS, 8, cell), Strings())


def write_big_values(path):
    def cell(r, c, ref):
        i = r - 1
        values = [i * 0.25 + 0.125, i, 36526 + i % 20000, (i % 1000) / 7.0, -i * 1.5, i % 97, i * 3, (i % 500) * 0.01,
                  i / 8.0, 1000000 - i]
        return '<c r="%s"><v>%r</v></c>' % (ref, values[c])

    save(path, "Values", sheet_xml(ROWS, 10, cell), Strings())


def write_big_formulas(path, shared, rows=ROWS):
    inputs = 4

    def cell(r, c, ref):
        i = r - 1
        if c < inputs:
            return '<c r="%s"><v>%r</v></c>' % (ref, [r * 0.5, r % 97, i * 3, (i % 500) * 0.01][c])
        k = c - inputs
        if not shared:
            return '<c r="%s"><f>%s</f></c>' % (ref, FORMULAS[k].format(r))
        if r == 1:
            column = column_name(c)
            return '<c r="%s"><f t="shared" ref="%s1:%s%d" si="%d">%s</f></c>' % (ref, column, column, rows, k,
                                                                                FORMULAS[k].format(r))
        return '<c r="%s"><f t="shared" si="%d"/></c>' % (ref, k)

    save(path, "Formulas", sheet_xml(rows, inputs + len(FORMULAS), cell), Strings())


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--cells":
        write_cells(sys.argv[3], int(sys.argv[2]))
        return
    if len(sys.argv) == 4 and sys.argv[1] == "--formulas":
        write_big_formulas(sys.argv[3], False, int(sys.argv[2]))
        return
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_cells(os.path.join(out, "cells_1m.xlsx"))
    write_cells(os.path.join(out, "cells_10k.xlsx"), 1000)
    write_formulas(os.path.join(out, "formulas_600k.xlsx"))
    write_big_values(os.path.join(out, "big_values.xlsx"))
    write_big_formulas(os.path.join(out, "big_formulas.xlsx"), False)
    write_big_formulas(os.path.join(out, "big_formulas_shared.xlsx"), True)


if __name__ == "__main__":
    main()
