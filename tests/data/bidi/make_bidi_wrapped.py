#!/usr/bin/python3
"""Writes bidi_wrapped.fods and has LibreOffice Calc save it as bidi_wrapped.xlsx
(soffice --headless --convert-to xlsx bidi_wrapped.fods). Liberation Sans 11, the cells wrapped but A3,
column A 2.3 inches, column B 1.3 inches, each line starting with a word of its own:
A1 "mixed עברית 123 text" with "mixed" in red (one line),
B1 "rich עברית 456 second שלום 45" with "rich" in red (two lines: "rich עברית 456" and
"second שלום 45"),
A2 "plain עברית 789 text" and B2 "wrap עברית 321 third שלום 54" without runs of colour,
A3 "colour עברית 654 text" not wrapped, "colour עברית" in red (the run of colour ends inside the
right-to-left run "עברית 654"),
A4 "עברית 987 text" wrapped (one line, starting with the Hebrew word)."""
import subprocess

rows = [
    [("ce1", '<text:span text:style-name="T1">mixed</text:span> עברית 123 text'),
     ("ce1", '<text:span text:style-name="T1">rich</text:span> עברית 456 second שלום 45')],
    [("ce1", "plain עברית 789 text"), ("ce1", "wrap עברית 321 third שלום 54")],
    [("ce2", '<text:span text:style-name="T1">colour עברית</text:span> 654 text')],
    [("ce1", "עברית 987 text")],
]
cells = "\n".join(
    "<table:table-row>" + "".join(
        f'<table:table-cell table:style-name="{style}" office:value-type="string"><text:p>{text}</text:p></table:table-cell>'
        for style, text in row) + "</table:table-row>"
    for row in rows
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
<style:style style:name="co2" style:family="table-column"><style:table-column-properties style:column-width="1.3in"/></style:style>
<style:style style:name="T1" style:family="text"><style:text-properties fo:color="#ff0000"/></style:style>
<style:style style:name="ce1" style:family="table-cell"><style:table-cell-properties fo:wrap-option="wrap"/><style:text-properties {font}/></style:style>
<style:style style:name="ce2" style:family="table-cell"><style:text-properties {font}/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet><table:table table:name="Sheet1">
<table:table-column table:style-name="co1"/>
<table:table-column table:style-name="co2"/>
{cells}
</table:table></office:spreadsheet></office:body></office:document>
"""
with open("bidi_wrapped.fods", "w", encoding="utf-8") as f:
    f.write(document)
subprocess.run(["soffice", "--headless", "--convert-to", "xlsx", "bidi_wrapped.fods"], check=True)
