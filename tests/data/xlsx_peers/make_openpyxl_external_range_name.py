# Writes openpyxl_external_range_name.xlsx: =SUM([1]!Whole), where the external link's workbook
# defines Whole over Data!$A$1:$A$3 and the link keeps those cells' values (10, 20.5, 15), as Excel
# writes them; openpyxl writes the workbook, the link part is added to its package.
import shutil, zipfile
import openpyxl

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Use"
ws["A1"] = "=SUM([1]!Whole)"
ws["A2"] = "=[1]Data!$A$2"
wb.save("plain.xlsx")

LINK = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<externalLink xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><externalBook r:id="rId1"><sheetNames><sheetName val="Data"/></sheetNames><definedNames><definedName name="Whole" refersTo="=Data!$A$1:$A$3"/></definedNames><sheetDataSet><sheetData sheetId="0"><row r="1"><cell r="A1"><v>10</v></cell></row><row r="2"><cell r="A2"><v>20.5</v></cell></row><row r="3"><cell r="A3"><v>15</v></cell></row></sheetData></sheetDataSet></externalBook></externalLink>"""
LINK_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/externalLinkPath" Target="source.xlsx" TargetMode="External"/></Relationships>"""

with zipfile.ZipFile("plain.xlsx") as src, zipfile.ZipFile("openpyxl_external_range_name.xlsx", "w", zipfile.ZIP_DEFLATED) as out:
    for item in src.infolist():
        data = src.read(item.filename)
        if item.filename == "[Content_Types].xml":
            data = data.replace(b"</Types>", b'<Override PartName="/xl/externalLinks/externalLink1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.externalLink+xml"/></Types>')
        elif item.filename == "xl/_rels/workbook.xml.rels":
            data = data.replace(b"</Relationships>", b'<Relationship Id="rIdLink1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/externalLink" Target="externalLinks/externalLink1.xml"/></Relationships>')
        elif item.filename == "xl/workbook.xml":
            data = data.replace(b"</sheets>", b'</sheets><externalReferences><externalReference xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" r:id="rIdLink1"/></externalReferences>')
        out.writestr(item, data)
    out.writestr("xl/externalLinks/externalLink1.xml", LINK)
    out.writestr("xl/externalLinks/_rels/externalLink1.xml.rels", LINK_RELS)
