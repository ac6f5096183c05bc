#!/usr/bin/python3
"""Writes collapsed_rows.fods, the source of collapsed_rows.ods and collapsed_rows.xls, which
LibreOffice Calc saved from it (soffice --headless --convert-to ods / xls): a header row, rows
2-11 in one row group collapsed (hidden), and the summary row 12 "Total" = SUM(B2:B11) below it.
LibreOffice opens both files with the group collapsed (converted back to .fods, the ODS keeps
table:display="false" on the group and the XLS the ten collapsed rows).
"""
rows = ['<table:table-row><table:table-cell office:value-type="string"><text:p>Item</text:p></table:table-cell>'
        '<table:table-cell office:value-type="string"><text:p>Amount</text:p></table:table-cell></table:table-row>']
group = [f'<table:table-row table:visibility="collapse"><table:table-cell office:value-type="string"><text:p>Part {i}</text:p>'
         f'</table:table-cell><table:table-cell office:value-type="float" office:value="{i * 10}"/></table:table-row>'
         for i in range(1, 11)]
rows.append('<table:table-row-group table:display="false">' + "".join(group) + '</table:table-row-group>')
rows.append('<table:table-row><table:table-cell office:value-type="string"><text:p>Total</text:p></table:table-cell>'
            '<table:table-cell table:formula="of:=SUM([.B2:.B11])" office:value-type="float" office:value="550"/></table:table-row>')
doc = '''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="Outline"><table:table-column table:number-columns-repeated="2"/>
''' + "\n".join(rows) + '''
</table:table></office:spreadsheet></office:body></office:document>'''
open("collapsed_rows.fods", "w").write(doc)
