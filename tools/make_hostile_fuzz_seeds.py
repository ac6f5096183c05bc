#!/usr/bin/env python3
"""Writes the hostile fuzz seeds: files made to exhaust a reader's stack, time or memory, each of
which the readers must refuse or open quickly in bounded memory.

fuzz/corpus/xlsx_reader: formulas nested 20,000 deep (parentheses, IF calls), 28 levels of nested
unions in a cell and a name, 33 MB of blanks between elements, a 33 MB shared string and attribute
value (just past the 32 MB a reader takes), an Excel Binary Workbook. fuzz/corpus/ods_reader: row
and column groups and row wrappers nested 300,000 deep, no styles.xml, 33 MB of blanks.
fuzz/corpus/xmlss_reader: a position that is not a number. The seeds of costs that grew with the
square of the file and of misleading refusals (scale_seeds): numbers beyond an Integer as a row,
a cell's row and a shared string index, extension elements nested 20,000 deep, and 16,000,000 deep
(past the XML reader's depth, xlsx_reader);
defined names, sheets of one caption and of an empty one, rows in descending order (xmlss_reader); a shared string
index of 0xFFFFFFFF (xls_records). Run from the repository root:
    python3 tools/make_hostile_fuzz_seeds.py
"""
import os
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_ods_fixtures as ods  # noqa: E402

MB = 1 << 20
PAST_THE_BOUND = 33 * MB
MAIN = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'


def xlsx(path, sheet, names='', shared=None, workbook_part='xl/workbook.xml'):
    """A package of one sheet; sheet and shared are bytes or functions writing to a member."""
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        def add(name, data):
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            if callable(data):
                with z.open(info, 'w', force_zip64=True) as member:
                    data(member)
            else:
                z.writestr(info, data)
        types = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                 '<Default Extension="xml" ContentType="application/xml"/>'
                 '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
                 '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
                 '</Types>')
        add('[Content_Types].xml', types)
        add('_rels/.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                           '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
                           'Target="%s"/></Relationships>' % workbook_part)
        rels = ('<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
                'Target="worksheets/sheet1.xml"/>')
        if shared is not None:
            rels += ('<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" '
                     'Target="sharedStrings.xml"/>')
            add('xl/sharedStrings.xml', shared)
        add('xl/_rels/workbook.xml.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships '
            'xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>' % rels)
        if workbook_part.endswith('.bin'):
            add(workbook_part, b'\x83\x01\x00\x80\x01\x00')
        add('xl/workbook.xml', '<?xml version="1.0" encoding="UTF-8"?><workbook %s xmlns:r="http://schemas.openxmlformats.org/'
            'officeDocument/2006/relationships"><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets>%s</workbook>' % (MAIN, names))
        add('xl/worksheets/sheet1.xml', sheet)


def sheet(rows):
    return '<?xml version="1.0" encoding="UTF-8"?><worksheet %s><sheetData>%s</sheetData></worksheet>' % (MAIN, rows)


def streamed(head, count, fill, tail):
    """A member of head, count bytes of fill and tail, written in pieces."""
    def write(member):
        member.write(head)
        piece = fill * MB
        left = count
        while left > 0:
            member.write(piece[:min(left, len(piece))])
            left -= len(piece)
        member.write(tail)
    return write


def unions(levels, cell):
    text = cell % 1
    for i in range(2, levels + 2):
        text = '(%s,%s)' % (text, cell % i)
    return text


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'fuzz', 'corpus')
    x = os.path.join(root, 'xlsx_reader')
    formula = '<row r="1"><c r="A1"><f>%s</f><v>1</v></c></row>'
    xlsx(os.path.join(x, 'hostile_nested_parentheses.xlsx'), sheet(formula % ('(' * 20000 + '1' + ')' * 20000)))
    xlsx(os.path.join(x, 'hostile_nested_ifs.xlsx'), sheet(formula % ('IF(1,' * 20000 + '1' + ')' * 20000)))
    xlsx(os.path.join(x, 'hostile_nested_unions.xlsx'), sheet(formula % ('SUM' + unions(28, 'A%d'))),
         names='<definedNames><definedName name="U">%s</definedName></definedNames>' % unions(28, 'Sheet1!$A$%d'))
    xlsx(os.path.join(x, 'hostile_blanks.xlsx'),
         streamed(sheet('<row r="1">').split('</sheetData>')[0].encode(), PAST_THE_BOUND, b' ',
                  b'<c r="A1"><v>1</v></c></row></sheetData></worksheet>'))
    xlsx(os.path.join(x, 'hostile_long_string.xlsx'), sheet('<row r="1"><c r="A1" t="s"><v>0</v></c></row>'),
         shared=streamed(('<?xml version="1.0" encoding="UTF-8"?><sst %s count="1" uniqueCount="1"><si><t>' % MAIN).encode(),
                         PAST_THE_BOUND, b'x', b'</t></si></sst>'))
    xlsx(os.path.join(x, 'hostile_long_attribute.xlsx'),
         streamed(sheet('<row r="1" spans="').split('</sheetData>')[0].encode(), PAST_THE_BOUND, b'1',
                  b'"><c r="A1"><v>1</v></c></row></sheetData></worksheet>'))
    xlsx(os.path.join(x, 'hostile_binary_workbook.xlsb'), sheet(''), workbook_part='xl/workbook.bin')

    o = os.path.join(root, 'ods_reader')
    row = ('<table:table-row><table:table-cell office:value-type="float" office:value="1"><text:p>1</text:p>'
           '</table:table-cell></table:table-row>')

    def nested(name, depth, inside):
        return '<%s>' % name * depth + inside + '</%s>' % name * depth

    def table(inner):
        return '<table:table table:name="Sheet1">%s</table:table>' % inner
    ods.write(os.path.join(o, 'hostile_row_groups.ods'), ods.content('', table(nested('table:table-row-group', 300000, row))))
    ods.write(os.path.join(o, 'hostile_column_groups.ods'),
              ods.content('', table(nested('table:table-column-group', 300000, '<table:table-column/>') + row)))
    ods.write(os.path.join(o, 'hostile_row_wrappers.ods'), ods.content('', table(nested('table:table-rows', 300000, row))))
    with zipfile.ZipFile(os.path.join(o, 'hostile_no_styles.ods'), 'w') as z:
        info = zipfile.ZipInfo('mimetype', date_time=(2024, 1, 1, 0, 0, 0))
        z.writestr(info, 'application/vnd.oasis.opendocument.spreadsheet')
        info = zipfile.ZipInfo('content.xml', date_time=(2024, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, ods.content('', table(row)))
    blanks = ods.content('', table(row + '@' + row)).split('@')
    with zipfile.ZipFile(os.path.join(o, 'hostile_blanks.ods'), 'w') as z:
        info = zipfile.ZipInfo('mimetype', date_time=(2024, 1, 1, 0, 0, 0))
        z.writestr(info, 'application/vnd.oasis.opendocument.spreadsheet')
        info = zipfile.ZipInfo('content.xml', date_time=(2024, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        with z.open(info, 'w', force_zip64=True) as member:
            streamed(blanks[0].encode(), PAST_THE_BOUND, b' ', blanks[1].encode())(member)

    s = os.path.join(root, 'xmlss_reader')
    with open(os.path.join(s, 'hostile_bad_index.xml'), 'w') as f:
        f.write('<?xml version="1.0"?><Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet" '
                'xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet"><Worksheet ss:Name="S"><Table>'
                '<Row ss:Index="x"><Cell><Data ss:Type="Number">1</Data></Cell></Row></Table></Worksheet></Workbook>')
    scale_seeds(root)


def scale_seeds(root):
    x = os.path.join(root, 'xlsx_reader')
    xlsx(os.path.join(x, 'hostile_numbers_beyond_integer.xlsx'),
         sheet('<row r="1"><c r="A99999999999"><v>1</v></c><c r="B1" t="s"><v>4294967295</v></c></row>'
               '<row r="99999999999"><c><v>1</v></c></row><row r="2"><c r="A2"><v>2</v></c></row>'))
    depth = 20000
    xlsx(os.path.join(x, 'hostile_nested_extensions.xlsx'),
         sheet('<row r="1"><c r="A1"><v>1</v></c></row>').replace(
             '</worksheet>', '<extLst>' + '<ext>' * depth + '</ext>' * depth + '</extLst></worksheet>'))
    nested_too_deep(x)
    s = os.path.join(root, 'xmlss_reader')
    with open(os.path.join(s, 'hostile_names_sheets_and_descending_rows.xml'), 'w') as f:
        f.write('<?xml version="1.0"?><Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet" '
                'xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet"><Names>')
        f.write(''.join('<NamedRange ss:Name="N%d" ss:RefersTo="=Rows!R%dC1"/>' % (i, i) for i in range(1, 1001)))
        f.write('</Names><Worksheet ss:Name="Rows"><Table>')
        f.write(''.join('<Row ss:Index="%d"><Cell><Data ss:Type="Number">%d</Data></Cell></Row>' % (i, i)
                        for i in range(2000, 0, -1)))
        f.write('</Table></Worksheet>')
        f.write('<Worksheet ss:Name="Data"><Table/></Worksheet>' * 200)
        f.write('<Worksheet ss:Name=""><Table/></Worksheet>' * 200)
        f.write('</Workbook>')
    import make_xls_fuzz_seeds as xls  # noqa: E402
    import struct
    with open(os.path.join(root, 'xls_records', 'hostile_string_index.biff'), 'wb') as f:
        f.write(xls.workbook(['Sheet1'], [xls.rec(0x00FD, struct.pack('<HHHI', 0, 0, 15, 0xFFFFFFFF))]))


def nested_too_deep(x):
    """16,000,000 nested elements in a worksheet of a 250 KB package, past the XML reader's depth."""
    depth = 16000000
    head, tail = sheet('<row r="1"><c r="A1"><v>1</v></c></row>').split('</worksheet>')

    def write(member):
        streamed((head + '<extLst>').encode(), depth * 5, b'<ext>', b'')(member)
        streamed(b'', depth * 6, b'</ext>', ('</extLst></worksheet>' + tail).encode())(member)
    xlsx(os.path.join(x, 'hostile_nested_too_deep.xlsx'), write)


if __name__ == '__main__':
    main()
