#!/usr/bin/env python3
"""Writes fuzz seeds of the XLSX reader with hostile drawing, VML and comment parts: bad styles,
huge anchors, an entity bomb, missing media, a chart anchor, a repeated comment; and hostile
conditional formats: huge priorities, bad style indexes, too many stops, repeated and mismatched
extension ids, broken ranges and formulas.

    python3 tools/make_xlsx_object_fuzz_seeds.py fuzz/corpus/xlsx_reader
"""
import sys
import zipfile
from pathlib import Path

MAIN = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ' \
       'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"


def rels(items):
    body = "".join(f'<Relationship Id="{i}" Type="{REL}{t}" Target="{target}"/>' for i, t, target in items)
    return f'<?xml version="1.0"?><Relationships xmlns="{PKG}">{body}</Relationships>'


def package(path, sheet_after, sheet_rels, parts):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
                   'content-types"><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-'
                   'officedocument.spreadsheetml.sheet.main+xml"/></Types>')
        z.writestr("_rels/.rels", rels([("rId1", "officeDocument", "xl/workbook.xml")]))
        z.writestr("xl/workbook.xml", f'<?xml version="1.0"?><workbook {MAIN}><sheets><sheet name="S" sheetId="1" r:id="rId1"/>'
                   '</sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels", rels([("rId1", "worksheet", "worksheets/sheet1.xml")]))
        z.writestr("xl/worksheets/sheet1.xml", f'<?xml version="1.0"?><worksheet {MAIN}><sheetData><row r="1"><c r="A1"><v>1</v>'
                   f'</c></row></sheetData>{sheet_after}</worksheet>')
        z.writestr("xl/worksheets/_rels/sheet1.xml.rels", rels(sheet_rels))
        for name, data in parts.items():
            z.writestr(name, data)


VML_HEAD = ('<xml xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" '
            'xmlns:x="urn:schemas-microsoft-com:office:excel">')
BOMB = ('<!DOCTYPE x [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">'
        '<!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">]>')
DRAWING_HEAD = ('<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" '
                'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
                'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">')


def main(target):
    out = Path(target)
    out.mkdir(parents=True, exist_ok=True)
    comments = ('<?xml version="1.0"?><comments xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
                '<authors><author>Ann</author></authors><commentList>'
                '<comment ref="B2" authorId="0"><text><r><rPr><b/><sz val="9"/></rPr><t>&amp;d;</t></r></text></comment>'
                '<comment ref="B2" authorId="5"><text><t>again</t></text></comment>'
                '<comment ref="XFE1" authorId="-1"><text><t>bad</t></text></comment></commentList></comments>')
    vml = (VML_HEAD + '<v:shape style="position:absolute;margin-left:1e309pt;width:-5pt;height:abc" fillcolor="#zzz" '
           'strokeweight="9999999999in" o:insetmode="auto"><v:fill type="gradient" opacity="300%" o:opacity2="99999999999f" '
           'angle="1e308" focus="-50%"/><v:fill type="tile" o:relid="rId9"/><v:textbox inset="1e400mm,,x"/>'
           '<x:ClientData ObjectType="Note"><x:Anchor>2147483647, -5, 1048577, 0, 16384, 0, 99999999999, 0</x:Anchor>'
           '<x:Row>1</x:Row><x:Column>1</x:Column><x:Visible>maybe</x:Visible></x:ClientData></v:shape></xml>')
    package(out / "objects_comments_hostile.xlsx", '<legacyDrawing r:id="rId2"/>',
            [("rId1", "comments", "../comments1.xml"), ("rId2", "vmlDrawing", "../drawings/vmlDrawing1.vml")],
            {"xl/comments1.xml": BOMB.replace("x [", "comments [") + comments[len('<?xml version="1.0"?>'):],
             "xl/drawings/vmlDrawing1.vml": vml})
    anchors = ('<xdr:twoCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>9223372036854775807</xdr:colOff><xdr:row>0</xdr:row>'
               '<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>99999999</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1.5</xdr:row>'
               '<xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:sp><xdr:spPr/></xdr:sp><xdr:clientData/></xdr:twoCellAnchor>'
               '<xdr:twoCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>0</xdr:row><xdr:rowOff>0</xdr:rowOff>'
               '</xdr:from><xdr:to><xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>5</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>'
               '<xdr:graphicFrame macro=""><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/chart"/>'
               '</a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor>'
               '<xdr:absoluteAnchor><xdr:pos x="-9999999999999" y="x"/><xdr:ext cx="1" cy="1"/><xdr:pic><xdr:blipFill>'
               '<a:blip r:embed="rId1"/><a:srcRect l="-2147483648" t="99999999999"/></xdr:blipFill><xdr:spPr><a:xfrm rot="-2147483648"/>'
               '<a:gradFill><a:gsLst><a:gs pos="-5"><a:srgbClr val="zz"/></a:gs></a:gsLst><a:lin ang="999999999999"/></a:gradFill>'
               '<a:ln w="-1"/></xdr:spPr></xdr:pic><xdr:clientData/></xdr:absoluteAnchor>'
               '<xdr:oneCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff>'
               '</xdr:from><xdr:ext cx="100" cy="100"/><xdr:sp><xdr:nvSpPr><xdr:cNvSpPr txBox="1"/></xdr:nvSpPr><xdr:txBody>'
               '<a:bodyPr lIns="999999999999999999999"/><a:p><a:r><a:rPr sz="-5" u="words"><a:latin typeface="+mn-lt"/></a:rPr>'
               '<a:t>&amp;d;</a:t></a:r></a:p></xdr:txBody></xdr:sp><xdr:clientData/></xdr:oneCellAnchor>')
    package(out / "objects_drawing_hostile.xlsx", '<drawing r:id="rId1"/>', [("rId1", "drawing", "../drawings/drawing1.xml")],
            {"xl/drawings/drawing1.xml": BOMB.replace("x [", "xdr:wsDr [") + DRAWING_HEAD + anchors + "</xdr:wsDr>",
             "xl/drawings/_rels/drawing1.xml.rels": rels([("rId1", "image", "../media/missing.png")])})
    x14 = 'xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main"'
    xm = 'xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main"'
    stops = "".join(f'<cfvo type="num" val="{i}"/>' for i in range(40))
    rule_id = ('<extLst><ext uri="{B025F937-C7B1-47D3-B67F-A62EFF666E3E}" ' + x14 + '><x14:id>{X}</x14:id></ext></extLst>')
    body = ('<conditionalFormatting sqref="A0:ZZZZZ9 $B$-1 &amp;d; A1:A3">'
            '<cfRule type="cellIs" dxfId="-7" priority="2147483647" operator="between"><formula>1+(</formula><formula>2</formula></cfRule>'
            '<cfRule type="expression" dxfId="99999999999" priority="-5"><formula>SUM(</formula></cfRule>'
            f'<cfRule type="colorScale" priority="1"><colorScale>{stops}<color rgb="zz"/></colorScale></cfRule>'
            '<cfRule type="top10" priority="3" rank="-99999999999" percent="maybe"/>'
            '<cfRule type="aboveAverage" priority="4" stdDev="1e9"/>'
            '<cfRule type="dataBar" priority="5"><dataBar><cfvo type="num" val="1e999"/><cfvo type="percent" val="-1e9"/></dataBar>'
            + rule_id + '</cfRule>'
            '<cfRule type="dataBar" priority="6"><dataBar/>' + rule_id + '</cfRule>'
            '<cfRule type="iconSet" priority="7"><iconSet iconSet="" custom="1"><cfvo type="formula" val="(("/>'
            '<cfIcon iconSet="nope" iconId="-1"/></iconSet></cfRule></conditionalFormatting>')
    extension = ('<extLst><ext uri="{78C0D931-6437-407d-A8EE-F0AAD7539E65}" ' + x14 + '><x14:conditionalFormattings>'
                 '<x14:conditionalFormatting ' + xm + '><x14:cfRule type="iconSet" priority="8" id="{X}"><x14:iconSet iconSet="5Boxes" '
                 'custom="1"><x14:cfvo type="percent"><xm:f>abc</xm:f></x14:cfvo><x14:cfIcon iconSet="3Flags" iconId="99"/></x14:iconSet>'
                 '</x14:cfRule><x14:cfRule type="dataBar" id="{unknown}"><x14:dataBar axisPosition="sideways" direction="up">'
                 '<x14:cfvo type="autoMin"/><x14:cfvo type="autoMax"/><x14:fillColor theme="99" tint="-9"/></x14:dataBar></x14:cfRule>'
                 '<xm:sqref>A1:XFD1048576 1:1</xm:sqref></x14:conditionalFormatting></x14:conditionalFormattings></ext></extLst>')
    package(out / "conditional_formats_hostile.xlsx", body + extension, [], {})


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "fuzz/corpus/xlsx_reader")
