#!/usr/bin/python3
"""Writes bidi.fods and has LibreOffice Calc save it as bidi.xlsx and bidi.ods
(soffice --headless --convert-to xlsx|ods bidi.fods). Liberation Sans 11, column A 2.3 inches:
A1 "mixed עברית 123 text", A2 the Arabic word "بينهم", A3 "עברית 123 text", A4 the text of A1
with "mixed" in red (two runs), A5 the same wrapped (one line)."""
import subprocess

rows = [
    ("ce1", "mixed עברית 123 text"),
    ("ce1", "بينهم"),
    ("ce1", "עברית 123 text"),
    ("ce1", '<text:span text:style-name="T1">mixed</text:span> עברית 123 text'),
    ("ce2", '<text:span text:style-name="T1">mixed</text:span> עברית 123 text'),
]
cells = "\n".join(
    f'<table:table-row><table:table-cell table:style-name="{style}" office:value-type="string">'
    f"<text:p>{text}</text:p></table:table-cell></table:table-row>"
    for style, text in rows
)
font = ('style:font-name="Liberation Sans" fo:font-size="11pt" style:font-name-complex="Liberation Sans" '
        'style:font-size-complex="11pt"')
document = f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:font-face-decls><style:font-face style:name="Liberation Sans" svg:font-family="'Liberation Sans'"/></office:font-face-decls>
<office:automatic-styles>
<style:style style:name="co1" style:family="table-column"><style:table-column-properties style:column-width="2.3in"/></style:style>
<style:style style:name="T1" style:family="text"><style:text-properties fo:color="#ff0000"/></style:style>
<style:style style:name="ce1" style:family="table-cell"><style:text-properties {font}/></style:style>
<style:style style:name="ce2" style:family="table-cell"><style:table-cell-properties fo:wrap-option="wrap"/><style:text-properties {font}/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet><table:table table:name="Sheet1">
<table:table-column table:style-name="co1"/>
{cells}
</table:table></office:spreadsheet></office:body></office:document>
"""
with open("bidi.fods", "w", encoding="utf-8") as f:
    f.write(document)
for kind in ("xlsx", "ods"):
    subprocess.run(["soffice", "--headless", "--convert-to", kind, "bidi.fods"], check=True)
