#!/usr/bin/python3
"""Writes cells_fit.fods, the source of narrow_columns.xlsx and narrow_columns.ods, which
LibreOffice Calc saved from it (soffice --headless --convert-to xlsx / ods):
numbers, percentages, dates and "#,##0.00" values in a narrow (0.52"), a default and a wide
column; a label; two merged areas; two cells turned upright in a tall row; D1:D3 under a
conditional style "above 2 shows 0.00".
"""
rows = [
 [("float","12345678",None)]*3,
 [("float","61857258123.45",None)]*3,
 [("float","-1234567.891",None)]*3,
 [("percentage","0.394823496","P2")]*3,
 [("date","2020-01-01","D1")]*3,
 [("float","12345678.5","N2G")]*3,
]
def cell(t,v,st,extra=""):
    sa = f' table:style-name="{st}"' if st else ''
    if t=="date": return f'<table:table-cell{sa}{extra} office:value-type="date" office:date-value="{v}"/>'
    if t=="string": return f'<table:table-cell{sa}{extra} office:value-type="string"><text:p>{v}</text:p></table:table-cell>'
    return f'<table:table-cell{sa}{extra} office:value-type="{t}" office:value="{v}"/>'
cf = ['<table:table-cell table:style-name="CF" office:value-type="float" office:value="1"/>',
      '<table:table-cell table:style-name="CF" office:value-type="float" office:value="10"/>',
      '<table:table-cell table:style-name="CF" office:value-type="float" office:value="2.5"/>']
out=['''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:styles>
<style:default-style style:family="table-cell"><style:text-properties style:font-name="Carlito" fo:font-family="Carlito" fo:font-size="11pt"/></style:default-style>
<number:number-style style:name="N2c"><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1"/></number:number-style>
<style:style style:name="TwoDecimals" style:family="table-cell" style:data-style-name="N2c"/>
</office:styles>
<office:automatic-styles>
<number:number-style style:name="N2"><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:number-style>
<number:percentage-style style:name="P2s"><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1"/><number:text>%</number:text></number:percentage-style>
<number:date-style style:name="D1s"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
<style:style style:name="N2G" style:family="table-cell" style:data-style-name="N2"/>
<style:style style:name="P2" style:family="table-cell" style:data-style-name="P2s"/>
<style:style style:name="D1" style:family="table-cell" style:data-style-name="D1s"/>
<style:style style:name="ROT" style:family="table-cell"><style:table-cell-properties style:rotation-angle="90"/></style:style>
<style:style style:name="CF" style:family="table-cell" style:parent-style-name="Default"><style:map style:condition="cell-content()&gt;2" style:apply-style-name="TwoDecimals" style:base-cell-address="Fit.D1"/></style:style>
<style:style style:name="coA" style:family="table-column"><style:table-column-properties style:column-width="0.52in"/></style:style>
<style:style style:name="coB" style:family="table-column"><style:table-column-properties style:column-width="0.889in"/></style:style>
<style:style style:name="coC" style:family="table-column"><style:table-column-properties style:column-width="1.6in"/></style:style>
<style:style style:name="roT" style:family="table-row"><style:table-row-properties style:row-height="0.6in" style:use-optimal-row-height="false"/></style:style>
</office:automatic-styles><office:body><office:spreadsheet><table:table table:name="Fit">
<table:table-column table:style-name="coA"/><table:table-column table:style-name="coB"/><table:table-column table:style-name="coC"/><table:table-column table:style-name="coB"/>''']
for i,r in enumerate(rows):
    out.append('<table:table-row>' + "".join(cell(*c) for c in r) + (cf[i] if i < 3 else '') + '</table:table-row>')
out.append('<table:table-row>'+cell("string","A label wider than its cell",None)+'<table:table-cell table:number-columns-repeated="3"/></table:table-row>')
out.append('<table:table-row><table:table-cell/>'+cell("float","1234567890123.45",None,' table:number-columns-spanned="2" table:number-rows-spanned="1"')+'<table:covered-table-cell/><table:table-cell/></table:table-row>')
out.append('<table:table-row>'+cell("float","61857258123.45","N2G",' table:number-columns-spanned="2" table:number-rows-spanned="1"')+'<table:covered-table-cell/><table:table-cell/><table:table-cell/></table:table-row>')
out.append('<table:table-row table:style-name="roT">'+cell("float","12345678.9","ROT")+cell("float","-0.000012345","ROT")+'<table:table-cell table:number-columns-repeated="2"/></table:table-row>')
out.append('</table:table></office:spreadsheet></office:body></office:document>')
open("cells_fit.fods","w").write("\n".join(out))
