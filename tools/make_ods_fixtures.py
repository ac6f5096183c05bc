#!/usr/bin/env python3
"""Writes the small hand-made ODS fixtures of tests/data/ods/ and the ODS fuzz seeds.

Each fixture is a content.xml (and styles.xml) written here and zipped with python3's zipfile, the
"mimetype" member first and stored, as OpenDocument packages are. Run from the repository root:
    python3 tools/make_ods_fixtures.py
"""
import os
import zipfile

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
      'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
      'xmlns:xlink="http://www.w3.org/1999/xlink" '
      'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"')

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


def write(path, content_xml, styles_xml=STYLES, mimetype='application/vnd.oasis.opendocument.spreadsheet'):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with zipfile.ZipFile(path, 'w') as z:
        # Fixed dates, so that the files are the same on every run.
        def add(name, data, method):
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = method
            z.writestr(info, data)
        add('mimetype', mimetype, zipfile.ZIP_STORED)
        add('styles.xml', styles_xml, zipfile.ZIP_DEFLATED)
        add('content.xml', content_xml, zipfile.ZIP_DEFLATED)
        add('META-INF/manifest.xml', '<?xml version="1.0" encoding="UTF-8"?><manifest:manifest '
            'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"/>', zipfile.ZIP_DEFLATED)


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

if __name__ == '__main__':
    write('tests/data/ods/workbook.ods', content(AUTOMATIC, WORKBOOK))
    write('tests/data/ods/template.ots', content('', '<table:table table:name="T"><table:table-row><table:table-cell '
                                          'office:value-type="float" office:value="1"/></table:table-row></table:table>'),
          mimetype='application/vnd.oasis.opendocument.spreadsheet-template')
    # Fuzz seeds: the fixtures and a few small shapes.
    seeds = 'fuzz/corpus/ods_reader'
    os.makedirs(seeds, exist_ok=True)
    write(seeds + '/workbook.ods', content(AUTOMATIC, WORKBOOK))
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
