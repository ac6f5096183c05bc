#!/usr/bin/python3
"""Writes the workbook of the XLSX objects benchmark (bench/xlsx_objects_bench.cpp).

Usage: make_xlsx_objects_bench_file.py OUTPUT_FILE

One sheet of 20,000 rows with a comment on every row's first cell (two authors, one or two runs
each), 1,000 pictures that show 50 distinct PNG images (20 pictures per image file) and 2,000
conditional-format rules (comparisons, formulas, colour scales, data bars with their 2010
extension, icon sets), laid out as a desktop spreadsheet application saves them: a comments part,
its VML drawing, a drawing part, the media files and a styles part with the rules' differential
styles. The content is fixed, so every run writes the same bytes. Needs only the
standard library (the PNG images are written here).
"""
import struct
import sys
import zipfile
import zlib

COMMENTS = 20_000
PICTURES = 1_000
IMAGES = 50
RULES = 2_000
X14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main"
MAIN = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'


def png(index):
    width, height = 32, 24
    raw = b""
    for y in range(height):
        raw += b"\x00" + b"".join(bytes(((x * 7 + index * 13) % 256, (y * 11 + index * 5) % 256, (index * 37) % 256))
                                  for x in range(width))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def rels(items):
    body = "".join(f'<Relationship Id="{i}" Type="{REL}/{t}" Target="{target}"/>' for i, t, target in items)
    return HEAD + f'<Relationships xmlns="{PKG}">{body}</Relationships>'


class Archive(zipfile.ZipFile):
    """Entries with a fixed date, so that the same content gives the same bytes."""

    def writestr(self, name, data, *args, **kwargs):
        info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        super().writestr(info, data)


def main(path):
    with Archive(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", HEAD + (
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>'
            '<Default Extension="vml" ContentType="application/vnd.openxmlformats-officedocument.vmlDrawing"/>'
            '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
            '<Override PartName="/xl/comments1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml"/>'
            '<Override PartName="/xl/drawings/drawing1.xml" ContentType="application/vnd.openxmlformats-officedocument.drawing+xml"/>'
            '</Types>'))
        z.writestr("_rels/.rels", rels([("rId1", "officeDocument", "xl/workbook.xml")]))
        z.writestr("xl/workbook.xml", HEAD + f'<workbook {MAIN} xmlns:r="{REL}"><sheets><sheet name="Objects" sheetId="1" r:id="rId1"/>'
                   '</sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels", rels([("rId1", "worksheet", "worksheets/sheet1.xml"), ("rId2", "styles", "styles.xml")]))
        z.writestr("xl/styles.xml", HEAD + f'<styleSheet {MAIN}><fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
                   '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>'
                   '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
                   '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
                   '<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>'
                   '<dxfs count="2"><dxf><font><color rgb="FF9C0006"/></font><fill><patternFill><bgColor rgb="FFFFC7CE"/></patternFill></fill></dxf>'
                   '<dxf><font><b/></font></dxf></dxfs></styleSheet>')
        rows = "".join(f'<row r="{r}"><c r="A{r}"><v>{r}</v></c></row>' for r in range(1, COMMENTS + 1))
        formats, extensions = [], []
        for i in range(RULES):
            area = f"A{i * 10 + 1}:A{i * 10 + 10}"
            kind = i % 5
            if kind == 0:
                rule = f'<cfRule type="cellIs" dxfId="0" priority="{i + 1}" operator="greaterThan"><formula>{i * 10 + 5}</formula></cfRule>'
            elif kind == 1:
                rule = f'<cfRule type="expression" dxfId="1" priority="{i + 1}"><formula>MOD($A{i * 10 + 1},2)=0</formula></cfRule>'
            elif kind == 2:
                rule = (f'<cfRule type="colorScale" priority="{i + 1}"><colorScale><cfvo type="min"/><cfvo type="percentile" val="50"/>'
                        '<cfvo type="max"/><color rgb="FFF8696B"/><color rgb="FFFFEB84"/><color rgb="FF63BE7B"/></colorScale></cfRule>')
            elif kind == 3:
                guid = f"{{00000000-0000-0000-0000-{i:012d}}}"
                rule = (f'<cfRule type="dataBar" priority="{i + 1}"><dataBar><cfvo type="min"/><cfvo type="max"/><color rgb="FF638EC6"/>'
                        f'</dataBar><extLst><ext uri="{{B025F937-C7B1-47D3-B67F-A62EFF666E3E}}" xmlns:x14="{X14}"><x14:id>{guid}</x14:id>'
                        '</ext></extLst></cfRule>')
                extensions.append(f'<x14:conditionalFormatting xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main">'
                                  f'<x14:cfRule type="dataBar" id="{guid}"><x14:dataBar minLength="0" maxLength="100" border="1" '
                                  'negativeBarBorderColorSameAsPositive="0"><x14:cfvo type="autoMin"/><x14:cfvo type="autoMax"/>'
                                  '<x14:borderColor rgb="FF638EC6"/><x14:negativeFillColor rgb="FFFF0000"/>'
                                  '<x14:negativeBorderColor rgb="FFFF0000"/><x14:axisColor rgb="FF000000"/></x14:dataBar></x14:cfRule>'
                                  f'<xm:sqref>{area}</xm:sqref></x14:conditionalFormatting>')
            else:
                rule = (f'<cfRule type="iconSet" priority="{i + 1}"><iconSet iconSet="3Arrows"><cfvo type="percent" val="0"/>'
                        '<cfvo type="percent" val="33"/><cfvo type="percent" val="67"/></iconSet></cfRule>')
            formats.append(f'<conditionalFormatting sqref="{area}">{rule}</conditionalFormatting>')
        extension_list = (f'<extLst><ext uri="{{78C0D931-6437-407d-A8EE-F0AAD7539E65}}" xmlns:x14="{X14}"><x14:conditionalFormattings>'
                          + "".join(extensions) + '</x14:conditionalFormattings></ext></extLst>')
        z.writestr("xl/worksheets/sheet1.xml", HEAD + f'<worksheet {MAIN} xmlns:r="{REL}"><sheetData>{rows}</sheetData>'
                   + "".join(formats) + '<drawing r:id="rId1"/><legacyDrawing r:id="rId3"/>' + extension_list + '</worksheet>')
        z.writestr("xl/worksheets/_rels/sheet1.xml.rels", rels([("rId1", "drawing", "../drawings/drawing1.xml"),
                                                              ("rId2", "comments", "../comments1.xml"),
                                                              ("rId3", "vmlDrawing", "../drawings/vmlDrawing1.vml")]))
        comments = []
        shapes = []
        for r in range(1, COMMENTS + 1):
            author = r % 2
            text = (f'<r><rPr><b/><sz val="9"/><rFont val="Tahoma"/></rPr><t>Author {author}:</t></r>'
                    f'<r><rPr><sz val="9"/><rFont val="Tahoma"/></rPr><t xml:space="preserve"> note {r}</t></r>') if r % 3 else \
                f'<t>plain note {r}</t>'
            comments.append(f'<comment ref="A{r}" authorId="{author}"><text>{text}</text></comment>')
            shapes.append(f'<v:shape type="#_x0000_t202" style="position:absolute;margin-left:59.25pt;margin-top:{1.5 + 15 * (r - 1):.2f}pt;'
                          f'width:108pt;height:59.25pt;z-index:{r};visibility:hidden" fillcolor="#ffffe1" o:insetmode="auto">'
                          '<v:fill color2="#ffffe1"/><v:shadow on="t" color="black" obscured="t"/><v:path o:connecttype="none"/>'
                          '<v:textbox style="mso-direction-alt:auto"><div style="text-align:left"></div></v:textbox>'
                          '<x:ClientData ObjectType="Note"><x:MoveWithCells/><x:SizeWithCells/>'
                          f'<x:Anchor>1, 15, {r - 1}, 2, 3, 15, {r + 3}, 16</x:Anchor><x:AutoFill>False</x:AutoFill>'
                          f'<x:Row>{r - 1}</x:Row><x:Column>0</x:Column></x:ClientData></v:shape>')
        z.writestr("xl/comments1.xml", HEAD + f'<comments {MAIN}><authors><author>Ann</author><author>Bob</author></authors>'
                   f'<commentList>{"".join(comments)}</commentList></comments>')
        z.writestr("xl/drawings/vmlDrawing1.vml", '<xml xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" '
                   'xmlns:x="urn:schemas-microsoft-com:office:excel"><o:shapelayout v:ext="edit"><o:idmap v:ext="edit" data="1"/>'
                   '</o:shapelayout><v:shapetype id="_x0000_t202" coordsize="21600,21600" o:spt="202" path="m,l,21600r21600,l21600,xe">'
                   '<v:stroke joinstyle="miter"/><v:path gradientshapeok="t" o:connecttype="rect"/></v:shapetype>' + "".join(shapes) + '</xml>')
        anchors = []
        for p in range(PICTURES):
            row, column = (p // 10) * 20, 3 + (p % 10) * 2
            anchors.append(f'<xdr:twoCellAnchor editAs="oneCell"><xdr:from><xdr:col>{column}</xdr:col><xdr:colOff>0</xdr:colOff>'
                           f'<xdr:row>{row}</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>{column + 1}</xdr:col>'
                           f'<xdr:colOff>0</xdr:colOff><xdr:row>{row + 2}</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>'
                           f'<xdr:pic><xdr:nvPicPr><xdr:cNvPr id="{p + 2}" name="Picture {p + 1}"/><xdr:cNvPicPr>'
                           '<a:picLocks noChangeAspect="1"/></xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill>'
                           f'<a:blip r:embed="rId{p % IMAGES + 1}"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>'
                           '<xdr:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="304800" cy="228600"/></a:xfrm>'
                           '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/></xdr:twoCellAnchor>')
        z.writestr("xl/drawings/drawing1.xml", HEAD + '<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" '
                   f'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:r="{REL}">' + "".join(anchors) + '</xdr:wsDr>')
        z.writestr("xl/drawings/_rels/drawing1.xml.rels", rels([(f"rId{i + 1}", "image", f"../media/image{i + 1}.png") for i in range(IMAGES)]))
        for i in range(IMAGES):
            z.writestr(f"xl/media/image{i + 1}.png", png(i))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "/tmp/xlsx_objects_bench/objects.xlsx")
