#!/usr/bin/env python3
"""Writes the small hand-made ODS fixtures of tests/data/ods/ and the ODS fuzz seeds.

Each fixture is a content.xml (and styles.xml) written here and zipped with python3's zipfile, the
"mimetype" member first and stored, as OpenDocument packages are. Run from the repository root:
    python3 tools/make_ods_fixtures.py
"""
import os
import struct
import zipfile
import zlib

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
      'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
      'xmlns:xlink="http://www.w3.org/1999/xlink" '
      'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" '
      'xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0" '
      'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
      'xmlns:dc="http://purl.org/dc/elements/1.1/"')

STYLES = ('<?xml version="1.0" encoding="UTF-8"?><office:document-styles %s office:version="1.3"><office:styles>'
          '<number:number-style style:name="N2"><number:number number:decimal-places="2" number:min-integer-digits="1"/>'
          '</number:number-style>'
          '<style:style style:name="Default" style:family="table-cell"/>'
          '<style:style style:name="Heading" style:display-name="Heading" style:family="table-cell" style:parent-style-name="Default">'
          '<style:text-properties fo:font-weight="bold" fo:font-size="14pt"/></style:style>'
          '</office:styles></office:document-styles>' % NS)


def content(automatic, body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content %s office:version="1.3">'
            '<office:automatic-styles>%s</office:automatic-styles><office:body><office:spreadsheet>%s'
            '</office:spreadsheet></office:body></office:document-content>' % (NS, automatic, body))


def png(width, height, rgb):
    """A small opaque PNG of one colour."""
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    rows = b''.join(b'\x00' + bytes(rgb) * width for _ in range(height))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def write(path, content_xml, styles_xml=STYLES, mimetype='application/vnd.oasis.opendocument.spreadsheet', extra=None,
          stored=False, with_mimetype=True, with_manifest=True):
    """stored: every member uncompressed, so that a fuzzer's mutations reach the XML. styles_xml None: no styles.xml;
    with_mimetype, with_manifest False: the package lacks that member (the manifest still gives mimetype to "/")."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with zipfile.ZipFile(path, 'w') as z:
        # Fixed dates, so that the files are the same on every run.
        def add(name, data, method):
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_STORED if stored else method
            z.writestr(info, data)
        if with_mimetype:
            add('mimetype', mimetype, zipfile.ZIP_STORED)
        if styles_xml is not None:
            add('styles.xml', styles_xml, zipfile.ZIP_DEFLATED)
        add('content.xml', content_xml, zipfile.ZIP_DEFLATED)
        for name, data in (extra or {}).items():
            add(name, data, zipfile.ZIP_DEFLATED)
        if not with_manifest:
            return
        # The manifest lists every member, as producers expect.
        entries = ['<manifest:file-entry manifest:full-path="/" manifest:media-type="%s"/>' % mimetype]
        for name in (['styles.xml'] if styles_xml is not None else []) + ['content.xml'] + list((extra or {}).keys()):
            media = 'image/png' if name.endswith('.png') else 'text/xml'
            entries.append('<manifest:file-entry manifest:full-path="%s" manifest:media-type="%s"/>' % (name, media))
        add('META-INF/manifest.xml', '<?xml version="1.0" encoding="UTF-8"?><manifest:manifest '
            'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">' + ''.join(entries) +
            '</manifest:manifest>', zipfile.ZIP_DEFLATED)


AUTOMATIC = ('<style:style style:name="co1" style:family="table-column"><style:table-column-properties style:column-width="1.5in"/>'
             '</style:style>'
             '<style:style style:name="ro1" style:family="table-row"><style:table-row-properties style:row-height="0.178in"'
             ' style:use-optimal-row-height="true"/></style:style>'
             '<style:style style:name="ro2" style:family="table-row"><style:table-row-properties style:row-height="0.5in"/></style:style>'
             '<style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N2"/>'
             '<style:style style:name="ce2" style:family="table-cell" style:parent-style-name="Heading">'
             '<style:table-cell-properties fo:background-color="#ffff00"/></style:style>')

WORKBOOK = (
    '<table:calculation-settings><table:null-date table:date-value="1899-12-30"/></table:calculation-settings>'
    '<table:table table:name="Sales" table:print-ranges="Sales.A1:Sales.C4">'
    '<table:table-column table:style-name="co1"/><table:table-column table:number-columns-repeated="2"/>'
    '<table:table-row table:style-name="ro2"><table:table-cell table:style-name="ce2" office:value-type="string"><text:p>Item</text:p>'
    '</table:table-cell><table:table-cell table:style-name="ce2" office:value-type="string"><text:p>Price</text:p></table:table-cell>'
    '<table:table-cell table:style-name="ce2" office:value-type="string"><text:p>Twice</text:p></table:table-cell></table:table-row>'
    '<table:table-row table:style-name="ro1"><table:table-cell office:value-type="string"><text:p>Tea</text:p></table:table-cell>'
    '<table:table-cell table:style-name="ce1" office:value-type="float" office:value="2.5"><text:p>2.50</text:p></table:table-cell>'
    '<table:table-cell table:formula="of:=[.B2]*2" office:value-type="float" office:value="5"><text:p>5</text:p></table:table-cell>'
    '</table:table-row>'
    '<table:table-row table:style-name="ro1"><table:table-cell office:value-type="string"><text:p>Coffee</text:p>'
    '<text:p>and <text:span>milk</text:span></text:p></table:table-cell>'
    '<table:table-cell table:style-name="ce1" office:value-type="float" office:value="3.25"><text:p>3.25</text:p></table:table-cell>'
    '<table:table-cell table:formula="of:=[.B3]*2" office:value-type="float" office:value="6.5"><text:p>6.5</text:p></table:table-cell>'
    '</table:table-row>'
    '<table:table-row table:style-name="ro1"><table:table-cell table:number-columns-spanned="2" office:value-type="string">'
    '<text:p>Total</text:p></table:table-cell><table:covered-table-cell/>'
    '<table:table-cell table:formula="of:=SUM([.C2:.C3])" office:value-type="float" office:value="11.5"><text:p>11.5</text:p>'
    '</table:table-cell></table:table-row>'
    '<table:table-row table:style-name="ro1" table:number-rows-repeated="1048572"><table:table-cell table:number-columns-repeated="1024"/>'
    '</table:table-row></table:table>'
    '<table:table table:name="Notes">'
    '<table:table-row><table:table-cell office:value-type="date" office:date-value="2024-02-29"><text:p>29.02.24</text:p></table:table-cell>'
    '<table:table-cell office:value-type="boolean" office:boolean-value="false"><text:p>FALSE</text:p></table:table-cell>'
    '<table:table-cell table:formula="of:=[$Sales.C4]+1" office:value-type="float" office:value="12.5"><text:p>12.5</text:p>'
    '</table:table-cell></table:table-row></table:table>'
    '<table:named-expressions><table:named-range table:name="Prices" table:base-cell-address="$Sales.$A$1"'
    ' table:cell-range-address="$Sales.$B$2:.$B$3"/></table:named-expressions>')

# Rich text, conditional formats, drawing objects, a page style and a saved view.
OBJECTS_STYLES = (
    '<?xml version="1.0" encoding="UTF-8"?><office:document-styles %s office:version="1.3"><office:styles>'
    '<style:style style:name="Default" style:family="table-cell"/>'
    '<style:style style:name="Good" style:family="table-cell" style:parent-style-name="Default">'
    '<style:table-cell-properties fo:background-color="#c6efce"/><style:text-properties fo:color="#006100"/></style:style>'
    '<draw:hatch draw:name="Lines" draw:style="single" draw:color="#3465a4" draw:distance="0.1cm" draw:rotation="0"/>'
    '</office:styles><office:automatic-styles>'
    '<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="29.7cm" fo:page-height="21cm" '
    'style:print-orientation="landscape" fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="1.5cm" fo:margin-right="1.5cm" '
    'style:print="grid headers" style:scale-to="75%%" style:table-centering="horizontal"/>'
    '<style:header-style><style:header-footer-properties fo:min-height="0.75cm"/></style:header-style></style:page-layout>'
    '</office:automatic-styles><office:master-styles><style:master-page style:name="Default" style:page-layout-name="pm1">'
    '<style:header><style:region-left><text:p><text:sheet-name>???</text:sheet-name></text:p></style:region-left>'
    '<style:region-right><text:p>Page <text:page-number>1</text:page-number></text:p></style:region-right></style:header>'
    '<style:header-left style:display="false"/><style:footer><text:p>Tom &amp; Jerry</text:p></style:footer>'
    '</style:master-page></office:master-styles></office:document-styles>' % NS)

OBJECTS_AUTOMATIC = (
    '<style:style style:name="ta1" style:family="table" style:master-page-name="Default"><style:table-properties table:display="true"/>'
    '</style:style>'
    '<style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default"><style:text-properties '
    'style:font-name="Liberation Sans" fo:font-size="12pt"/></style:style>'
    '<style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold" fo:color="#c9211e"/></style:style>'
    '<style:style style:name="gr1" style:family="graphic"><style:graphic-properties draw:fill="solid" draw:fill-color="#729fcf" '
    'svg:stroke-color="#3465a4" draw:textarea-vertical-align="middle"/></style:style>'
    '<style:style style:name="gr2" style:family="graphic"><style:graphic-properties draw:fill="hatch" draw:fill-hatch-name="Lines" '
    'draw:fill-hatch-solid="true" draw:fill-color="#ffffff"/></style:style>'
    '<style:style style:name="P1" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/></style:style>')

OBJECTS_BODY = (
    '<table:table table:name="Report" table:style-name="ta1"><table:shapes>'
    '<draw:custom-shape draw:z-index="1" draw:name="Badge" draw:style-name="gr1" svg:width="3cm" svg:height="2cm" svg:x="6cm" svg:y="1cm">'
    '<text:p text:style-name="P1">On <text:span text:style-name="T1">track</text:span></text:p>'
    '<draw:enhanced-geometry draw:type="ellipse"/></draw:custom-shape>'
    '<draw:custom-shape draw:z-index="0" draw:name="Panel" draw:style-name="gr2" svg:width="4cm" svg:height="3cm" svg:x="5cm" svg:y="0.5cm">'
    '<draw:enhanced-geometry draw:type="rectangle"/></draw:custom-shape></table:shapes>'
    '<table:table-row><table:table-cell table:style-name="ce1" office:value-type="string"><text:p>Total: <text:span '
    'text:style-name="T1">42</text:span> units</text:p>'
    '<office:annotation office:display="false"><dc:creator>Ann</dc:creator><text:p>Checked</text:p><text:p>twice</text:p>'
    '</office:annotation></table:table-cell>'
    '<table:table-cell office:value-type="float" office:value="12"><draw:frame draw:name="Dot" draw:z-index="2" svg:x="0.1cm" svg:y="0.1cm" '
    'svg:width="1cm" svg:height="1cm" table:end-cell-address="Report.C3" table:end-x="0.2cm" table:end-y="0.2cm">'
    '<draw:image xlink:href="Pictures/dot.png"/></draw:frame></table:table-cell></table:table-row>'
    '<table:table-row><table:table-cell office:value-type="float" office:value="5"/><table:table-cell office:value-type="float" '
    'office:value="30"/></table:table-row>'
    '<calcext:conditional-formats><calcext:conditional-format calcext:target-range-address="Report.B1:Report.B2">'
    '<calcext:condition calcext:apply-style-name="Good" calcext:value="&gt;=10" calcext:base-cell-address="Report.B1"/>'
    '</calcext:conditional-format><calcext:conditional-format calcext:target-range-address="Report.A2:Report.B2">'
    '<calcext:color-scale><calcext:color-scale-entry calcext:value="0" calcext:type="minimum" calcext:color="#f8696b"/>'
    '<calcext:color-scale-entry calcext:value="0" calcext:type="maximum" calcext:color="#63be7b"/></calcext:color-scale>'
    '</calcext:conditional-format></calcext:conditional-formats></table:table>')

OBJECTS_SETTINGS = (
    '<?xml version="1.0" encoding="UTF-8"?><office:document-settings xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
    'xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0"><office:settings>'
    '<config:config-item-set config:name="ooo:view-settings"><config:config-item-map-indexed config:name="Views">'
    '<config:config-item-map-entry><config:config-item config:name="ActiveTable" config:type="string">Report</config:config-item>'
    '<config:config-item-map-named config:name="Tables"><config:config-item-map-entry config:name="Report">'
    '<config:config-item config:name="CursorPositionX" config:type="int">1</config:config-item>'
    '<config:config-item config:name="CursorPositionY" config:type="int">1</config:config-item>'
    '<config:config-item config:name="HorizontalSplitMode" config:type="short">2</config:config-item>'
    '<config:config-item config:name="VerticalSplitMode" config:type="short">2</config:config-item>'
    '<config:config-item config:name="HorizontalSplitPosition" config:type="int">0</config:config-item>'
    '<config:config-item config:name="VerticalSplitPosition" config:type="int">1</config:config-item>'
    '<config:config-item config:name="ZoomValue" config:type="int">120</config:config-item>'
    '<config:config-item config:name="PositionLeft" config:type="int">0</config:config-item>'
    '<config:config-item config:name="PositionBottom" config:type="int">1</config:config-item>'
    '</config:config-item-map-entry></config:config-item-map-named></config:config-item-map-entry>'
    '</config:config-item-map-indexed></config:config-item-set></office:settings></office:document-settings>')

OBJECTS_EXTRA = {'Pictures/dot.png': png(2, 2, (255, 0, 0)), 'settings.xml': OBJECTS_SETTINGS}



def view_settings(active, tables):
    """settings.xml as LibreOffice writes it: per table, the cursor, the split and the first
    column and row of each pane; tables maps a name to its items."""
    def item(name, kind, value):
        return '<config:config-item config:name="%s" config:type="%s">%s</config:config-item>' % (name, kind, value)
    entries = ''
    for name, items in tables:
        entries += '<config:config-item-map-entry config:name="%s">' % name
        entries += ''.join(item(key, 'short' if key.endswith('Mode') else 'int', value) for key, value in items)
        entries += '</config:config-item-map-entry>'
    return ('<?xml version="1.0" encoding="UTF-8"?><office:document-settings xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0"><office:settings>'
            '<config:config-item-set config:name="ooo:view-settings"><config:config-item-map-indexed config:name="Views">'
            '<config:config-item-map-entry>' + item('ViewId', 'string', 'view1') +
            '<config:config-item-map-named config:name="Tables">' + entries + '</config:config-item-map-named>' +
            item('ActiveTable', 'string', active) + '</config:config-item-map-entry></config:config-item-map-indexed>'
            '</config:config-item-set></office:settings></office:document-settings>')


def numbered_table(name, rows, columns):
    """A table whose cell in row r (1-based) and column c (0-based) holds r * 100 + c."""
    body = ''.join('<table:table-row>' + ''.join('<table:table-cell office:value-type="float" office:value="%d"/>' % (r * 100 + c)
                                                 for c in range(columns)) + '</table:table-row>' for r in range(1, rows + 1))
    return '<table:table table:name="%s">%s</table:table>' % (name, body)


# Two sheets scrolled away from A1: "Plain" to C101 in one pane, "Frozen" with two rows and one
# column frozen and its lower right pane scrolled to F41; a pixel split ("Split") freezes nothing.
SCROLLED_SETTINGS = view_settings('Plain', [
    ('Plain', [('CursorPositionX', 3), ('CursorPositionY', 120), ('HorizontalSplitMode', 0), ('VerticalSplitMode', 0),
               ('HorizontalSplitPosition', 0), ('VerticalSplitPosition', 0), ('ActiveSplitRange', 2), ('PositionLeft', 2),
               ('PositionRight', 0), ('PositionTop', 0), ('PositionBottom', 100), ('ZoomValue', 100)]),
    ('Frozen', [('CursorPositionX', 6), ('CursorPositionY', 45), ('HorizontalSplitMode', 2), ('VerticalSplitMode', 2),
                ('HorizontalSplitPosition', 1), ('VerticalSplitPosition', 2), ('ActiveSplitRange', 3), ('PositionLeft', 0),
                ('PositionRight', 5), ('PositionTop', 0), ('PositionBottom', 40), ('ZoomValue', 100)]),
    ('Split', [('HorizontalSplitMode', 1), ('VerticalSplitMode', 1), ('HorizontalSplitPosition', 300),
               ('VerticalSplitPosition', 200), ('ActiveSplitRange', 2), ('PositionLeft', 3), ('PositionRight', 7),
               ('PositionTop', 10), ('PositionBottom', 30), ('ZoomValue', 100)]),
])
SCROLLED_BODY = numbered_table('Plain', 200, 20) + numbered_table('Frozen', 200, 20) + numbered_table('Split', 200, 20)

# Rows that name a default cell style ("0.0") over columns of "0.00", of none and of Default: the
# row's default is over the columns' on its cells without a style of their own, filled or empty; a
# row naming Default, or a style it does not have, shows no number format. Every row ends with a
# cell of a style of its own ("0.000"): LibreOffice gives a run of cells without a style the
# default of the row where the run ends, and here each run ends in its own row.
ROW_DEFAULTS_AUTOMATIC = (
    '<number:number-style style:name="N1"><number:number number:decimal-places="1" number:min-decimal-places="1" '
    'number:min-integer-digits="1"/></number:number-style>'
    '<number:number-style style:name="N2"><number:number number:decimal-places="2" number:min-decimal-places="2" '
    'number:min-integer-digits="1"/></number:number-style>'
    '<number:number-style style:name="N3"><number:number number:decimal-places="3" number:min-decimal-places="3" '
    'number:min-integer-digits="1"/></number:number-style>'
    '<style:style style:name="ceOne" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N1"/>'
    '<style:style style:name="ceTwo" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N2"/>'
    '<style:style style:name="ceThree" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N3"/>')


def row_defaults_body():
    def cell(style=None, filled=True, repeated=1):
        return '<table:table-cell%s%s%s/>' % (
            ' table:style-name="%s"' % style if style else '', ' office:value-type="float" office:value="7"' if filled else '',
            ' table:number-columns-repeated="%d"' % repeated if repeated > 1 else '')

    def row(cells, default=None, repeated=1):
        return '<table:table-row%s%s>%s%s</table:table-row>' % (
            ' table:default-cell-style-name="%s"' % default if default else '',
            ' table:number-rows-repeated="%d"' % repeated if repeated > 1 else '', ''.join(cells), cell('ceThree'))

    plain = [cell(), cell(), cell(), cell()]
    return ('<table:table table:name="Rows"><table:table-column table:default-cell-style-name="ceTwo"/><table:table-column/>'
            '<table:table-column table:default-cell-style-name="ceTwo"/><table:table-column table:default-cell-style-name="Default"/>'
            '<table:table-column/>' +
            row(plain) +
            row([cell(), cell(), cell('ceThree'), cell()], 'ceOne') +
            row([cell('Default'), cell(repeated=3)], 'ceOne') +
            row(plain, 'ceOne', 2) +
            row([cell(filled=False), cell(filled=False), cell(), cell(filled=False)], 'ceOne') +
            row(plain, 'Default') +
            row(plain, 'Missing') +
            row(plain) + '</table:table>')


def styled_runs_body():
    """Twelve sheets of one cell each, ending as LibreOffice ends a sheet whose rows have a height of their own: a row of
    that style repeated to the sheet's last row (the first six with that last row apart, as LibreOffice writes it) and a
    column style repeated to its last column. Sheet 11 has two
    columns of a bold default whose empty cells its rows repeat; sheet 12 has unstyled rows before its styled run."""
    body = ''
    for i in range(1, 13):
        columns = '<table:table-column table:style-name="cw" table:number-columns-repeated="16384" table:default-cell-style-name="Default"/>'
        tail_cells = '<table:table-cell table:number-columns-repeated="16384"/>'
        if i == 11:
            columns = ('<table:table-column table:style-name="cw" table:number-columns-repeated="2" table:default-cell-style-name="cb"/>'
                       '<table:table-column table:style-name="cw" table:number-columns-repeated="16382" table:default-cell-style-name="Default"/>')
            tail_cells = ('<table:table-cell table:style-name="cb" table:number-columns-repeated="2"/>'
                          '<table:table-cell table:number-columns-repeated="16382"/>')
        rows = ('<table:table-row table:style-name="rh"><table:table-cell office:value-type="float" office:value="%d"><text:p>%d'
                '</text:p></table:table-cell><table:table-cell table:number-columns-repeated="16383"/></table:table-row>' % (i, i))
        tail = 1048575
        if i == 12:
            rows += '<table:table-row table:number-rows-repeated="3"><table:table-cell table:number-columns-repeated="16384"/></table:table-row>'
            tail -= 3
        if i <= 6:
            # LibreOffice writes the sheet's last row apart from the run before it.
            rows += ('<table:table-row table:style-name="rh" table:number-rows-repeated="%d">%s</table:table-row>'
                     '<table:table-row table:style-name="rh">%s</table:table-row>' % (tail - 1, tail_cells, tail_cells))
        else:
            rows += '<table:table-row table:style-name="rh" table:number-rows-repeated="%d">%s</table:table-row>' % (tail, tail_cells)
        body += '<table:table table:name="Sheet%d">%s%s</table:table>' % (i, columns, rows)
    return body


STYLED_RUNS_AUTOMATIC = ('<style:style style:name="cw" style:family="table-column"><style:table-column-properties '
                         'style:column-width="1in"/></style:style>'
                         '<style:style style:name="rh" style:family="table-row"><style:table-row-properties style:row-height="0.25in"'
                         ' style:use-optimal-row-height="false"/></style:style>'
                         '<style:style style:name="cb" style:family="table-cell" style:parent-style-name="Default">'
                         '<style:text-properties fo:font-weight="bold"/></style:style>')


def one_cell_table(text):
    return ('<table:table table:name="Sheet1"><table:table-row><table:table-cell office:value-type="string"><text:p>%s</text:p>'
            '</table:table-cell></table:table-row></table:table>' % text)


META_NS = 'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0"'
CONFIG_NS = 'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0"'

# LibreOffice's newer form of "0.00;[Red]0.00": a style of nothing but an empty text and two maps.
SIGN_MAPS_AUTOMATIC = ('<number:number-style style:name="N104P0" style:volatile="true"><number:number number:decimal-places="2"'
                       ' number:min-decimal-places="2" number:min-integer-digits="1"/></number:number-style>'
                       '<number:number-style style:name="N104P1" style:volatile="true"><style:text-properties fo:color="#ff0000"/>'
                       '<number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1"/>'
                       '</number:number-style>'
                       '<number:text-style style:name="N104"><number:text/>'
                       '<style:map style:condition="value()&gt;=0" style:apply-style-name="N104P0"/>'
                       '<style:map style:condition="value()&lt;0" style:apply-style-name="N104P1"/></number:text-style>'
                       '<number:number-style style:name="N105">'
                       '<style:map style:condition="value()&gt;=0" style:apply-style-name="N104P0"/>'
                       '<style:map style:condition="value()&lt;0" style:apply-style-name="N104P1"/></number:number-style>'
                       '<style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N104"/>'
                       '<style:style style:name="ce2" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N105"/>')


def sign_maps_body():
    rows = ''
    for value in ('-1.11', '1.5', '0'):
        rows += ('<table:table-row><table:table-cell table:style-name="ce1" office:value-type="float" office:value="%s"/>'
                 '<table:table-cell table:style-name="ce2" office:value-type="float" office:value="%s"/></table:table-row>' % (value, value))
    return '<table:table table:name="Report Data">%s</table:table>' % rows


# B1 is 2; A2 (12) is merged over A2:C2 and its covered B2 and C2 hold formulas; D1 reads them.
COVERED_BODY = ('<table:table table:name="Sheet1"><table:table-row>'
                '<table:table-cell office:value-type="float" office:value="10"><text:p>10</text:p></table:table-cell>'
                '<table:table-cell office:value-type="float" office:value="2"><text:p>2</text:p></table:table-cell>'
                '<table:table-cell/><table:table-cell table:formula="of:=[.B2]+[.C2]" office:value-type="float" office:value="7">'
                '<text:p>7</text:p></table:table-cell></table:table-row><table:table-row>'
                '<table:table-cell table:number-columns-spanned="3" table:number-rows-spanned="1" office:value-type="float"'
                ' office:value="12"><text:p>12</text:p></table:table-cell>'
                '<table:covered-table-cell table:formula="of:=6-[.B1]" office:value-type="float" office:value="4"><text:p>4</text:p>'
                '</table:covered-table-cell><table:covered-table-cell table:formula="of:=[.A2]/[.B2]" office:value-type="float"'
                ' office:value="3"><text:p>3</text:p></table:covered-table-cell></table:table-row></table:table>')

# Numbers past the largest double, and one too close to zero.
HUGE_NUMBERS_BODY = ('<table:table table:name="Sheet1">'
                     '<table:table-row><table:table-cell office:value-type="float" office:value="1e999"><text:p>1E+999</text:p>'
                     '</table:table-cell></table:table-row>'
                     '<table:table-row><table:table-cell office:value-type="float" office:value="-1E400"/></table:table-row>'
                     '<table:table-row><table:table-cell office:value-type="currency" office:currency="USD" office:value="1.8e308"/>'
                     '</table:table-row>'
                     '<table:table-row><table:table-cell office:value-type="float" office:value="1e-999"/></table:table-row>'
                     '<table:table-row><table:table-cell office:value-type="float" office:value="2.5"/></table:table-row>'
                     '</table:table>')


if __name__ == '__main__':
    write('tests/data/ods/workbook.ods', content(AUTOMATIC, WORKBOOK))
    write('tests/data/ods/template.ots', content('', '<table:table table:name="T"><table:table-row><table:table-cell '
                                          'office:value-type="float" office:value="1"/></table:table-row></table:table>'),
          mimetype='application/vnd.oasis.opendocument.spreadsheet-template')
    write('tests/data/ods/objects.ods', content(OBJECTS_AUTOMATIC, OBJECTS_BODY), OBJECTS_STYLES, extra=OBJECTS_EXTRA)
    write('tests/data/ods/scrolled.ods', content('', SCROLLED_BODY), extra={'settings.xml': SCROLLED_SETTINGS})
    write('tests/data/ods/row_default_styles.ods', content(ROW_DEFAULTS_AUTOMATIC, row_defaults_body()))
    write('tests/data/ods/styled_row_runs.ods', content(STYLED_RUNS_AUTOMATIC, styled_runs_body()))
    write('tests/data/ods/no_mimetype.ods', content('', one_cell_table('manifest')), with_mimetype=False)
    write('tests/data/ods/no_mimetype_no_manifest.ods', content('', one_cell_table('content')), with_mimetype=False,
          with_manifest=False)
    write('tests/data/ods/no_mimetype_text.ods', content('', '').replace('<office:spreadsheet></office:spreadsheet>',
                                                                          '<office:text><text:p>x</text:p></office:text>'),
          mimetype='application/vnd.oasis.opendocument.text', with_mimetype=False)
    write('tests/data/ods/damaged_meta_settings.ods', content('', one_cell_table('cells')), extra={
        'meta.xml': '<?xml version="1.0" encoding="UTF-8"?><office:document-meta %s><office:meta><meta:initial-creator>A'
                    '</office:meta></office:document-meta>' % META_NS,
        'settings.xml': '<?xml version="1.0" encoding="UTF-8"?><office:document-settings %s><office:settings>'
                        '<config:config-item-set config:name="ooo:view-settings"></office:settings>' % CONFIG_NS})
    write('tests/data/ods/no_styles.ods', content('', one_cell_table('plain')), styles_xml=None)
    write('tests/data/ods/sign_maps.ods', content(SIGN_MAPS_AUTOMATIC, sign_maps_body()))
    write('tests/data/ods/covered_cells.ods', content('', COVERED_BODY))
    write('tests/data/ods/huge_numbers.ods', content('', HUGE_NUMBERS_BODY))
    # Fuzz seeds: the fixtures and a few small shapes.
    seeds = 'fuzz/corpus/ods_reader'
    os.makedirs(seeds, exist_ok=True)
    write(seeds + '/workbook.ods', content(AUTOMATIC, WORKBOOK))
    write(seeds + '/objects.ods', content(OBJECTS_AUTOMATIC, OBJECTS_BODY), OBJECTS_STYLES, extra=OBJECTS_EXTRA)
    write(seeds + '/objects_stored.ods', content(OBJECTS_AUTOMATIC, OBJECTS_BODY), OBJECTS_STYLES, extra=OBJECTS_EXTRA, stored=True)
    write(seeds + '/repeats.ods', content('', '<table:table table:name="R"><table:table-row table:number-rows-repeated="3">'
                                          '<table:table-cell table:number-columns-repeated="4" office:value-type="float" office:value="7"/>'
                                          '</table:table-row><table:table-row-group><table:table-row><table:table-cell '
                                          'table:number-columns-spanned="2" table:number-rows-spanned="2" office:value-type="string">'
                                          '<text:p>a<text:s text:c="2"/>b</text:p></table:table-cell></table:table-row>'
                                          '</table:table-row-group></table:table>'))
    write(seeds + '/formulas.ods', content('', '<table:table table:name="F"><table:table-row><table:table-cell table:formula='
                                           '"of:=SUM([.A1:.A3];{1;2|3;4})" table:number-matrix-columns-spanned="1" '
                                           'table:number-matrix-rows-spanned="1" office:value-type="float" office:value="1"/>'
                                           '<table:table-cell table:formula="of:=IF([.A1]&gt;0;&quot;x&quot;;[\'My sheet\'.B2])" '
                                           'office:value-type="string" office:string-value="x"/></table:table-row></table:table>'))
