#!/usr/bin/python3
"""Writes tests/data/xlsx_peers/column_and_row_styles.xlsx:

    tools/make_xlsx_column_styles_fixture.py OUTPUT_DIR

A workbook written part by part as Excel writes it (openpyxl would rewrite the styles; no theme part): columns
A:C with a style of their own (blue fill), D:R with a width only, columns S to the last one with
another style (yellow fill, "max" 16384, right after the entry before), row 5 with a row style (green fill, customFormat) whose cells mostly have no "s"
(LibreOffice shows them with the row's style), a few with one, and cells without "s" in rows
without a row style (LibreOffice shows them with their column's style).
"""
import os
import sys
import zipfile

CONTENT_TYPES = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">\
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>\
<Default Extension="xml" ContentType="application/xml"/>\
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>\
<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>\
<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>\
<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>\
</Types>'''

ROOT_RELS = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">\
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>\
</Relationships>'''

WORKBOOK = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" \
xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">\
<bookViews><workbookView xWindow="0" yWindow="0" windowWidth="16000" windowHeight="9000"/></bookViews>\
<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>'''

WORKBOOK_RELS = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">\
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>\
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>\
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>\
</Relationships>'''

# cellXfs: 0 the default; 1 columns A:C (blue); 2 columns S on (yellow); 3 row 5 (green);
# 4 bold, no fill, for cells with a style of their own.
STYLES = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">\
<fonts count="2"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font>\
<font><b/><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>\
<fills count="5"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>\
<fill><patternFill patternType="solid"><fgColor rgb="FF9BC2E6"/><bgColor indexed="64"/></patternFill></fill>\
<fill><patternFill patternType="solid"><fgColor rgb="FFFFFF00"/><bgColor indexed="64"/></patternFill></fill>\
<fill><patternFill patternType="solid"><fgColor rgb="FF92D050"/><bgColor indexed="64"/></patternFill></fill></fills>\
<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>\
<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>\
<cellXfs count="5"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>\
<xf numFmtId="0" fontId="0" fillId="2" borderId="0" xfId="0" applyFill="1"/>\
<xf numFmtId="0" fontId="0" fillId="3" borderId="0" xfId="0" applyFill="1"/>\
<xf numFmtId="0" fontId="0" fillId="4" borderId="0" xfId="0" applyFill="1"/>\
<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/></cellXfs>\
<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>\
<dxfs count="0"/><tableStyles count="0" defaultTableStyle="TableStyleMedium2" defaultPivotStyle="PivotStyleLight16"/>\
</styleSheet>'''

STRINGS = ['plain', 'own style', 'row five']


def cell(reference, string=None, style=None, number=None):
    s = '' if style is None else ' s="%d"' % style
    if string is not None:
        return '<c r="%s"%s t="s"><v>%d</v></c>' % (reference, s, STRINGS.index(string))
    if number is not None:
        return '<c r="%s"%s><v>%s</v></c>' % (reference, s, number)
    return '<c r="%s"%s/>' % (reference, s)


def sheet():
    rows = []
    # Row 1: cells with styles of their own in the styled columns and between them.
    rows.append('<row r="1" spans="1:21">' + cell('A1', 'own style', 4) + cell('D1', 'own style', 4) +
                cell('S1', 'own style', 4) + cell('U1', 'own style', 2) + '</row>')
    # Row 3: cells without "s" in a row without a style.
    rows.append('<row r="3" spans="1:21">' + cell('B3', 'plain') + cell('E3', 'plain') + cell('T3', number=3) + '</row>')
    # Row 5: the row's style; most cells without "s", two with one.
    rows.append('<row r="5" spans="1:21" s="3" customFormat="1">' + cell('A5', 'row five') + cell('B5', 'row five') +
                cell('C5', 'own style', 4) + cell('D5', 'row five') + cell('S5', 'row five') + cell('T5', number=5) +
                cell('U5', 'own style', 1) + '</row>')
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
            '<dimension ref="A1:U5"/><sheetViews><sheetView tabSelected="1" workbookViewId="0"/></sheetViews>'
            '<sheetFormatPr defaultRowHeight="15"/>'
            '<cols><col min="1" max="3" width="12.7109375" style="1" customWidth="1"/>'
            '<col min="4" max="18" width="9.140625" customWidth="1"/>'
            '<col min="19" max="16384" width="9.140625" style="2" customWidth="1"/></cols>'
            '<sheetData>' + ''.join(rows) + '</sheetData>'
            '<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>')


def shared_strings():
    items = ''.join('<si><t>%s</t></si>' % s for s in STRINGS)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="%d" uniqueCount="%d">%s</sst>'
            % (len(STRINGS), len(STRINGS), items))


def main():
    target = sys.argv[1]
    os.makedirs(target, exist_ok=True)
    with zipfile.ZipFile(os.path.join(target, 'column_and_row_styles.xlsx'), 'w', zipfile.ZIP_DEFLATED) as out:
        out.writestr('[Content_Types].xml', CONTENT_TYPES)
        out.writestr('_rels/.rels', ROOT_RELS)
        out.writestr('xl/workbook.xml', WORKBOOK)
        out.writestr('xl/_rels/workbook.xml.rels', WORKBOOK_RELS)
        out.writestr('xl/styles.xml', STYLES)
        out.writestr('xl/sharedStrings.xml', shared_strings())
        out.writestr('xl/worksheets/sheet1.xml', sheet())


if __name__ == '__main__':
    main()
