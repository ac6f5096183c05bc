// Comments, drawings (pictures, shapes, text boxes), document properties and external links:
// small hand-made packages read as other programs write them, hostile parts, and workbooks saved
// and loaded again.
#include "tests/spreadsheet/formats/xlsx/xlsx_test_support.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_writer_test_support.h"

#include "platform/core/date_time.h"
#include "spreadsheet/core/io/spreadsheet_format_utilities.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/formats/xlsx/xlsx_document_properties.h"
#include "spreadsheet/core/model/names/spreadsheet_external_links.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_references.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace xlsxtest;
using xlsxwritetest::SaveAndLoad;

namespace {

// Holds the opening tag but no closing one, so whoever appends relationships must also append
// "</Relationships>".
const QByteArray RelsHead = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
// Ends in a slash so that Rel can add the short type name straight after it. The core properties
// relationship belongs to another namespace, so the document properties test writes that one out
// by hand.
const QByteArray OfficeRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Id, type and target go into the XML as they are, so the caller must pass text that is valid
// inside an attribute. Without AMode the TargetMode attribute is left out; the external workbook
// link passes "External" because its target is not a part of the package.
QByteArray Rel(const char* AId, const char* AType, const QByteArray& ATarget, const char* AMode = nullptr)
{
  return QByteArray("<Relationship Id=\"") + AId + "\" Type=\"" + OfficeRel + AType + "\" Target=\"" + ATarget + "\"" +
         (AMode ? QByteArray(" TargetMode=\"") + AMode + "\"" : QByteArray()) + "/>";
}

// The authorId of a comment is a zero-based index into the author list: with the default list 0 is
// Ann, 1 is Bob, and 7 names nobody. AComments is inserted unchecked.
QByteArray CommentsPart(const QByteArray& AComments, const QByteArray& AAuthors = "<author>Ann</author><author>Bob</author>")
{
  return QByteArray("<?xml version=\"1.0\"?><comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors>") +
         AAuthors + "</authors><commentList>" + AComments + "</commentList></comments>";
}

// Defines the shape type "_x0000_t202" that the shapes made by NoteShape refer to by
// "#_x0000_t202". AShapes is pasted in raw, which lets a test pass markup that is not well formed.
QByteArray VmlPart(const QByteArray& AShapes)
{
  return QByteArray("<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
                    "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"1\"/>"
                    "</o:shapelayout><v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" "
                    "path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/></v:shapetype>") +
         AShapes + "</xml>";
}

// Ties a shape to its comment by row and column, both counted from 0: the comment on B2 needs ARow
// 1 and AColumn 1. AClientData comes before the generated x:Row and x:Column, so a row element
// given there is met first by a reader.
QByteArray NoteShape(int ARow, int AColumn, const QByteArray& AAttributes, const QByteArray& AChildren, const QByteArray& AClientData)
{
  return QByteArray("<v:shape type=\"#_x0000_t202\" ") + AAttributes + ">" + AChildren + "<x:ClientData ObjectType=\"Note\">" + AClientData +
         "<x:Row>" + QByteArray::number(ARow) + "</x:Row><x:Column>" + QByteArray::number(AColumn) + "</x:Column></x:ClientData></v:shape>";
}

// A package with one sheet "S" whose extra parts are given with its relationships.
Package SheetWithParts(const QByteArray& AAfter, const QByteArray& ASheetRels, const QMap<QString, QByteArray>& AParts)
{
  // AAfter carries the element that points at a part, such as a drawing or legacyDrawing, and its
  // r:id must match an Id in ASheetRels. The relationships part is named after sheet1.xml, the one
  // sheet of this package.
  Package package;
  package.AddSheet(QStringLiteral("S"), Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", {}, AAfter));
  package.Parts.insert(QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"), RelsHead + ASheetRels + "</Relationships>");
  for (auto it = AParts.begin(); it != AParts.end(); ++it) package.Parts.insert(it.key(), it.value());
  return package;
}

// The sheet points at the VML part by rId2, while nothing in the sheet names rId1: the comments
// part can be found only through the type of its relationship. The VML part gets no relationships
// of its own, so a fill picture named in AShapes cannot be resolved here.
Package CommentsPackage(const QByteArray& AComments, const QByteArray& AShapes)
{
  return SheetWithParts("<legacyDrawing r:id=\"rId2\"/>",
                        Rel("rId1", "comments", "../comments1.xml") + Rel("rId2", "vmlDrawing", "../drawings/vmlDrawing1.vml"),
                        {{QStringLiteral("xl/comments1.xml"), CommentsPart(AComments)},
                         {QStringLiteral("xl/drawings/vmlDrawing1.vml"), VmlPart(AShapes)}});
}

// Declares the prefixes xdr, a and r that the anchor fragments of these tests use; a fragment with
// another prefix would have to declare it itself.
QByteArray DrawingPart(const QByteArray& AAnchors)
{
  return QByteArray("<?xml version=\"1.0\"?><xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">") +
         AAnchors + "</xdr:wsDr>";
}

// Writes one corner of an anchor; AElement is "from" or "to". Column and row count from 0, and the
// offsets are in EMU, where 9525 make one pixel at 96 dpi, so 9525 * 5 is five pixels. The offsets
// are 64 bits wide so that a test can write one far beyond the pixel range.
QByteArray CellPoint(const char* AElement, int AColumn, qint64 AColumnOffset, int ARow, qint64 ARowOffset)
{
  return QByteArray("<xdr:") + AElement + "><xdr:col>" + QByteArray::number(AColumn) + "</xdr:col><xdr:colOff>" +
         QByteArray::number(AColumnOffset) + "</xdr:colOff><xdr:row>" + QByteArray::number(ARow) + "</xdr:row><xdr:rowOff>" +
         QByteArray::number(ARowOffset) + "</xdr:rowOff></xdr:" + AElement + ">";
}

// Gives what follows the position inside an anchor, the closing clientData included. AEmbed is an
// id from the relationships of the drawing, not of the sheet. The outline test replaces the text
// "</a:prstGeom></xdr:spPr>" in the result, so that ending has to stay as it is.
QByteArray PictureContent(const char* AEmbed, const QByteArray& AName = "Picture 1")
{
  return "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"" + AName +
         "\"/><xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr>"
         "<xdr:blipFill><a:blip r:embed=\"" + QByteArray(AEmbed) + "\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>"
         "<xdr:spPr><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/>";
}

// Builds the whole chain: the sheet names drawing1.xml, and the drawing names its media through a
// relationships part of its own. Ids count per part, so the rId1 of the sheet and an rId1 in
// ADrawingRels do not clash.
Package DrawingPackage(const QByteArray& AAnchors, const QByteArray& ADrawingRels, const QMap<QString, QByteArray>& AMedia = {})
{
  // AMedia is const, so the drawing and its relationships are added to a copy.
  QMap<QString, QByteArray> parts = AMedia;
  parts.insert(QStringLiteral("xl/drawings/drawing1.xml"), DrawingPart(AAnchors));
  parts.insert(QStringLiteral("xl/drawings/_rels/drawing1.xml.rels"), RelsHead + ADrawingRels + "</Relationships>");
  return SheetWithParts("<drawing r:id=\"rId1\"/>", Rel("rId1", "drawing", "../drawings/drawing1.xml"), parts);
}

// Encodes a real PNG in memory, so that the reader has something it can decode. Tests recognise
// their image by its size or colour: the default is 4 pixels wide, and the width read back is
// checked against that.
QByteArray PngBytes(QColor AColor, int AWidth = 4, int AHeight = 3)
{
  QImage image(AWidth, AHeight, QImage::Format_ARGB32);
  image.fill(AColor);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Keeps the order of the containers, which need not be the order of the cells; ObjectLines sorts
// the result for that reason. The pointers are plain ones into the view, so the spreadsheet must
// outlive the vector.
std::vector<ThxSpreadSheetCommentContainer*> Comments(ThxSpreadSheetTableView* AView)
{
  std::vector<ThxSpreadSheetCommentContainer*> result;
  for (int i = 0; i < AView->Containers().Count(); ++i)
    if (auto* comment = dynamic_cast<ThxSpreadSheetCommentContainer*>(AView->Containers()[i])) result.push_back(comment);
  return result;
}

// Puts the text first and then one bracket for each run: start, font name, size and "bold" if set.
// Starts count from 1, so in "Bob: look here" a run over the four characters "Bob:" starts at 1
// and the next one at 5.
QString RunsText(const ThxSpreadSheetSharedString* AText)
{
  // A missing text gets a mark of its own, so that a comparison tells it from an empty one.
  if (!AText) return QStringLiteral("<none>");
  QString result = AText->Value();
  // Kind 1 is the check that makes the static_cast to the formatted string valid; other kinds have
  // no runs to list.
  if (AText->Kind() == 1) {
    const auto& runs = static_cast<const ThxSpreadSheetFormattedSharedString*>(AText)->Runs();
    for (int i = 0; i < runs.Count(); ++i) {
      const ThxSpreadSheetFontHandle* font = runs.Items(i).FontHandle();
      result += QStringLiteral(" [%1:%2 %3%4]")
                  .arg(runs.Items(i).StartIndex())
                  .arg(font ? font->Name() : QString())
                  .arg(font ? font->Size() : 0)
                  .arg(font && font->Style().Contains(fsBold) ? QStringLiteral(" bold") : QString());
    }
  }
  return result;
}

// A description of every container of a sheet: class, anchors, bounds, text with runs, picture
// bytes, brush and pen.
QString ContainersText(ThxSpreadSheetTableView* AView)
{
  // Builds one entry per container in container order. Tests compare these texts before and after
  // a save, so a property that is not written here can get lost without these comparisons
  // noticing.
  QStringList lines;
  ThxSpreadSheetContainers& containers = AView->Containers();
  for (int i = 0; i < containers.Count(); ++i) {
    ThxSpreadSheetContainer* container = containers[i];
    // Gives a corner as cell and offset, for example "B2(0,5)". A corner without a cell shows "-",
    // and "~" at the end marks a corner that is not fixed to its cell.
    auto point = [](const ThxSpreadSheetContainerAnchorPoint& P) {
      return QStringLiteral("%1(%2,%3)%4")
        .arg(P.Cell() ? hxSpreadSheetCellReference(P.Cell()->RowIndex(), P.Cell()->ColumnIndex()) : QStringLiteral("-"))
        .arg(P.Offset().X)
        .arg(P.Offset().Y)
        .arg(P.FixedToCell() ? QString() : QStringLiteral("~"));
    };
    // The bounds are worked out from the anchors, so two containers differ here if their place on
    // the sheet differs, even when the anchor texts look alike.
    const TRect bounds = container->Calculator().CalculateBounds();
    QString line = QStringLiteral("%1 type=%2 %3 %4 bounds=%5,%6,%7,%8 visible=%9 name=%10 rot=%11")
                     .arg(container->ClassName())
                     .arg(int(container->AnchorType()))
                     .arg(point(container->AnchorPoint1()), point(container->AnchorPoint2()))
                     .arg(bounds.Left)
                     .arg(bounds.Top)
                     .arg(bounds.Right)
                     .arg(bounds.Bottom)
                     .arg(container->Visible())
                     .arg(container->Name())
                     .arg(container->Transform().RotationAngle());
    // This and the following casts are separate checks, not an else chain: a container that
    // matches more than one type gets a section for each.
    if (auto* shape = dynamic_cast<ThxSpreadSheetShapeContainer*>(container)) {
      const ThxGPBrush& brush = shape->Shape().Brush();
      line += QStringLiteral(" shape=%1 brush=%2/%3").arg(int(shape->Shape().ShapeType())).arg(int(brush.Style())).arg(brush.Color(), 8, 16);
      for (const ThxGPGradientPoint& p : brush.GradientPoints()) line += QStringLiteral(" %1@%2").arg(p.Color, 8, 16).arg(p.Offset);
      const ThxGPPen& pen = shape->Shape().Pen();
      line += QStringLiteral(" pen=%1/%2/%3").arg(pen.Width()).arg(int(pen.Style())).arg(pen.Brush().Color(), 8, 16);
    }
    if (auto* picture = dynamic_cast<ThxSpreadSheetPictureContainer*>(container)) {
      // The hash stands for the bytes of the image, which would be too long to print. Without a
      // handle the hash is 0 and the width -1, which no image can have, as even a null QImage has
      // width 0.
      const ThxSpreadSheetSharedImageHandle* image = picture->Picture().ImageHandle();
      line += QStringLiteral(" image=%1:%2:%3").arg(image ? image->ImageType() : QString()).arg(image ? qHash(image->Data()) : 0)
                .arg(image ? image->Image().width() : -1);
    }
    if (auto* text = dynamic_cast<ThxSpreadSheetCustomTextBoxContainer*>(container)) {
      const ThxSpreadSheetCustomTextBox& box = text->TextBox();
      // The text is described with its runs, so a changed font or run start shows up as well as a
      // changed character. A box without a font gives an empty name and size 0.
      line += QStringLiteral(" text=\"%1\" align=%2/%3 offsets=%4,%5,%6,%7 font=%8 %9")
                .arg(RunsText(box.Text()))
                .arg(int(box.AlignHorz()))
                .arg(int(box.AlignVert()))
                .arg(box.ContentOffsets().Left)
                .arg(box.ContentOffsets().Top)
                .arg(box.ContentOffsets().Right)
                .arg(box.ContentOffsets().Bottom)
                .arg(box.Font() ? box.Font()->Name() : QString())
                .arg(box.Font() ? box.Font()->Size() : 0);
    }
    // EachBoxTakesOnlyWhatItsShapeSays looks for "cell=B3" in these lines, so the form of this
    // section must not change without that test.
    if (auto* comment = dynamic_cast<ThxSpreadSheetCommentContainer*>(container))
      line += QStringLiteral(" cell=%1 author=%2")
                .arg(comment->Cell() ? hxSpreadSheetCellReference(comment->Cell()->RowIndex(), comment->Cell()->ColumnIndex()) : QString())
                .arg(comment->Author());
    lines << line;
  }
  // A box text with a line break spreads its entry over several lines. Splitting the result at
  // line breaks again is therefore right only for sheets whose texts have one line.
  return lines.join(u'\n');
}

}  // namespace

// Follows three comments to their boxes: one whose shape sets nearly everything, one whose shape
// says little, and one without a shape.
TEST(XLSXComments, ReadWithTheirShapes)
{
  // B2 has two runs and author 1, C5 plain text and author 0, D9 an author index beyond the list
  // of two.
  const QByteArray comments =
    "<comment ref=\"B2\" authorId=\"1\" shapeId=\"0\"><text><r><rPr><b/><sz val=\"9\"/><rFont val=\"Tahoma\"/></rPr><t>Bob:</t></r>"
    "<r><rPr><sz val=\"9\"/><rFont val=\"Tahoma\"/></rPr><t xml:space=\"preserve\"> look here</t></r></text></comment>"
    "<comment ref=\"C5\" authorId=\"0\"><text><t>plain</t></text></comment>"
    "<comment ref=\"D9\" authorId=\"7\"><text><t>no shape</t></text></comment>";
  // The shapes are matched by their zero-based row and column: (1, 1) is B2 and (4, 2) is C5. D9
  // has none on purpose.
  const QByteArray shapes =
    NoteShape(1, 1, "style=\"position:absolute;margin-left:59.25pt;margin-top:1.5pt;width:108pt;height:59.25pt;z-index:1;visibility:visible\" "
                    "fillcolor=\"#ffffe1 [80]\" strokecolor=\"red\" o:insetmode=\"auto\"",
              "<v:fill opacity=\"50%\" color2=\"#ffffe1\"/><v:stroke dashstyle=\"dash\"/><v:textbox inset=\"1mm,1mm,1mm,1mm\" "
              "style=\"mso-fit-shape-to-text:t\"/>",
              "<x:MoveWithCells/><x:SizeWithCells/><x:Anchor>2, 15, 0, 2, 4, 15, 4, 16</x:Anchor><x:TextHAlign>Center</x:TextHAlign>"
              "<x:Visible/>") +
    NoteShape(4, 2, "style=\"position:absolute;margin-left:10pt;margin-top:20pt;width:30pt;height:40pt\" fillcolor=\"infoBackground\"",
              "<v:fill opacity=\"32768f\"/>", "") +
    NoteShape(40, 40, "", "", "");  // names no comment: ignored
  auto spreadSheet = Load(CommentsPackage(comments, shapes).Build());
  ThxSpreadSheetTableView* view = Table(*spreadSheet);
  const auto list = Comments(view);
  // Three comments and three shapes, but the shape at (40, 40) belongs to no comment and must not
  // add a box, while D9 needs one although it has no shape.
  ASSERT_EQ(list.size(), 3u);

  // Row first, then column, both from 0.
  ThxSpreadSheetCommentContainer* b2 = view->Containers().FindCommentContainer(1, 1);
  ASSERT_TRUE(b2);
  EXPECT_EQ(b2->Author(), QStringLiteral("Bob"));
  EXPECT_EQ(RunsText(b2->TextBox().Text()), QStringLiteral("Bob: look here [1:Tahoma 9 bold] [5:Tahoma 9]"));
  EXPECT_EQ(b2->TextBox().Font()->Name(), QStringLiteral("Tahoma"));
  EXPECT_TRUE(b2->Visible());
  EXPECT_EQ(b2->AnchorType(), catAbsolute);  // both flags: stays where it is
  EXPECT_EQ(b2->TextBox().AlignHorz(), taCenter);
  EXPECT_TRUE(b2->TextBox().AutoSize());
  // Converted by the same helper that handles units elsewhere, so the expected offsets do not
  // depend on a pixel count written down here.
  const int mm = ThxValueUnitsHelper::ValueToPixels(QStringLiteral("1mm"));
  EXPECT_EQ(b2->TextBox().ContentOffsets(), TRect(mm, mm, mm, mm));
  // The colour comes from the start of "#ffffe1 [80]"; the bracketed number must not disturb it.
  // An opacity of 50% gives 0.5 * 255 = 127.5, rounded to an alpha of 128.
  EXPECT_EQ(b2->Shape().Brush().Color(), hxMakeAlphaColor(128, 0xFF, 0xFF, 0xE1));
  // The mask drops the alpha, so that the named colour "red" is compared by its three colour bytes
  // alone.
  EXPECT_EQ(b2->Shape().Pen().Brush().Color() & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(b2->Shape().Pen().Style(), gppsDash);

  ThxSpreadSheetCommentContainer* c5 = view->Containers().FindCommentContainer(4, 2);
  ASSERT_TRUE(c5);
  EXPECT_EQ(c5->Author(), QStringLiteral("Ann"));
  EXPECT_FALSE(c5->Visible());  // no x:Visible
  EXPECT_EQ(c5->AnchorType(), catTwoCell);  // neither flag: moves and sizes with its cells
  // The suffix f means parts of 65536: 32768 / 65536 is 0.5, which gives the same alpha of 128 as
  // the 50% of B2.
  EXPECT_EQ((c5->Shape().Brush().Color() >> 24) & 0xFF, 128u);
  // This shape has no v:textbox, so the box keeps the default offsets of 10 pixels at the sides
  // and 5 at top and bottom.
  EXPECT_EQ(c5->TextBox().ContentOffsets(), TRect(10, 5, 10, 5));
  // Without an x:Anchor the place comes from the margins and the size in the style, here 10pt from
  // the left and 30pt wide.
  const TRect bounds = c5->Calculator().CalculateBounds();
  EXPECT_EQ(bounds.Width(), ThxValueUnitsHelper::PointsToPixels(30));
  EXPECT_EQ(bounds.Left, ThxValueUnitsHelper::PointsToPixels(10));

  // Without a shape: hidden at its default place; an author index beyond the list names no author.
  ThxSpreadSheetCommentContainer* d9 = view->Containers().FindCommentContainer(8, 3);
  ASSERT_TRUE(d9);
  EXPECT_FALSE(d9->Visible());
  // Index 7 must neither fall back to the first author nor be cut down to the last one. What the
  // author is instead is left open.
  EXPECT_NE(d9->Author(), QStringLiteral("Ann"));
  EXPECT_NE(d9->Author(), QStringLiteral("Bob"));
  EXPECT_EQ(d9->Calculator().CalculateBounds(), ThxSpreadSheetCommentContainer::GetDefaultPosition(view->GetCell(8, 3)));
}

// Puts one faulty comment or shape into a package and checks that the remaining comments still
// arrive, along with the text of the warning.
TEST(XLSXComments, OneBadCommentCostsOnlyItself)
{
  // Count is the number of comments that must be left. A fault in a shape does not cost the
  // comment, so those cases expect 1; a repeated cell or a bad reference costs the one comment
  // concerned. ZZZZ1 lies beyond XFD, the last column. A null Warning means that the text is not
  // compared.
  const struct {
    const char* Name;
    QByteArray Comments, Shapes;
    const char* Warning;
    int Count;
  } cases[] = {
    {"second comment on a cell", "<comment ref=\"A1\" authorId=\"0\"><text><t>one</t></text></comment>"
                                 "<comment ref=\"A1\" authorId=\"0\"><text><t>two</t></text></comment>", "",
     "Comment container for the \"S.A1\" cell already exists", 1},
    {"bad reference", "<comment ref=\"ZZZZ1\" authorId=\"0\"><text><t>x</t></text></comment>"
                      "<comment ref=\"B1\" authorId=\"0\"><text><t>y</t></text></comment>", "",
     "The \"ZZZZ1\" cell reference is invalid", 1},
    {"huge anchor", "<comment ref=\"B1\" authorId=\"0\"><text><t>y</t></text></comment>",
     NoteShape(0, 1, "", "", "<x:Anchor>99999999, 0, 0, 0, 99999999, 0, 99999999, 0</x:Anchor>"), "Invalid anchor definition", 1},
    {"bad style", "<comment ref=\"B1\" authorId=\"0\"><text><t>y</t></text></comment>",
     NoteShape(0, 1, "style=\"position:absolute;margin-left:abc;width:1e300pt;;;:\" fillcolor=\"#zz\" strokeweight=\"qq\"",
               "<v:fill opacity=\"x%\" type=\"gradient\" angle=\"nan\" focus=\"%\"/><v:textbox inset=\"a,b\"/>", "<x:Row>zz</x:Row>"),
     nullptr, 1},
    {"missing fill picture", "<comment ref=\"B1\" authorId=\"0\"><text><t>y</t></text></comment>",
     NoteShape(0, 1, "", "<v:fill type=\"tile\" o:relid=\"rId9\"/>", ""), "Picture \"xl/drawings/vmlDrawing1.vml:rId9\" cannot be found", 1},
    {"damaged VML", "<comment ref=\"B1\" authorId=\"0\"><text><t>y</t></text></comment>", "<v:shape><unclosed>", nullptr, 1},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.Name);
    // The package is built once and loaded twice, so the count and the warning come from the same
    // bytes.
    const Package package = CommentsPackage(item.Comments, item.Shapes);
    auto spreadSheet = Load(package.Build());
    EXPECT_EQ(int(Comments(Table(*spreadSheet)).size()), item.Count);
    // The first load shows what is kept; this one, with empty options, is there for the message it
    // reports.
    const QString warning = Message([&] { Load(package.Build(), {}); });
    if (item.Warning) EXPECT_EQ(warning, QString::fromUtf8(item.Warning));
  }
  // Damaged XML is a warning, not a refused file.
  const QString warning = Message([&] {
    // The table leaves the warning for this input open, as the end of the message is not fixed
    // here; only its start, with the name of the part, is compared.
    Load(CommentsPackage("<comment ref=\"B1\" authorId=\"0\"><text><t>y</t></text></comment>", "<v:shape><unclosed>").Build(), {});
  });
  EXPECT_TRUE(warning.startsWith(QStringLiteral("The \"xl/drawings/vmlDrawing1.vml\" part is damaged"))) << warning.toStdString();
}

TEST(XLSXComments, EachBoxTakesOnlyWhatItsShapeSays)
{
  // A box before it that says everything: none of it may carry over to the box after it.
  const QByteArray full =
    NoteShape(0, 0, "style=\"position:absolute;margin-left:100pt;margin-top:50pt;width:80pt;height:60pt;visibility:visible\" "
                    "fillcolor=\"red\" strokecolor=\"blue\" strokeweight=\"3pt\" o:insetmode=\"auto\"",
              "<v:fill type=\"gradient\" color2=\"yellow\" angle=\"90\" opacity=\"50%\"/><v:stroke dashstyle=\"dot\"/>"
              "<v:textbox inset=\"2mm,2mm,2mm,2mm\" style=\"mso-fit-shape-to-text:t\"/>",
              "<x:SizeWithCells/><x:Anchor>3, 1, 3, 1, 5, 1, 6, 1</x:Anchor><x:TextHAlign>Right</x:TextHAlign>"
              "<x:TextVAlign>Center</x:TextVAlign><x:Visible/>");
  // The full box belongs to A1 and the box under test to B3, which is row 2, column 1 in
  // NoteShape.
  const QByteArray comments = "<comment ref=\"A1\" authorId=\"0\"><text><t>first</t></text></comment>"
                              "<comment ref=\"B3\" authorId=\"1\"><text><t>second</t></text></comment>";
  // Rounds each measure to pixels by itself. The expected bounds add such rounded values, since
  // px(20) + px(30) can differ from px(50).
  auto px = [](double APoints) { return ThxValueUnitsHelper::PointsToPixels(APoints); };
  // In the first case margin-left is given twice and 20pt wins; without a margin-top the top is 0.
  // In the second, margin-right and margin-bottom give the far edges and beat the 1pt size: left
  // 10pt, right 40pt. An anchor lists column, offset, row, offset for each corner, so 2, 0, 1, 0,
  // 4, 0, 3, 0 runs from C2 to E4.
  const struct {
    const char* Name;
    QByteArray Attributes, ClientData;
    TRect Bounds;  // empty: the default place by the cell; left -1: the corners of C2 and E4
  } cases[] = {
    {"style names in any case, the last one counts", "style=\" POSITION : absolute ;Margin-Left:10pt;margin-left:20pt;width:30pt;height:40pt\"",
     "<x:MoveWithCells/>", TRect(px(20), 0, px(20) + px(30), px(40))},
    {"margins before width and height", "style=\"position:absolute;margin-left:10pt;margin-top:5pt;margin-right:40pt;width:1pt;margin-bottom:25pt;height:1pt\"",
     "<x:MoveWithCells/>", TRect(px(10), px(5), px(10) + (px(40) - px(10)), px(5) + (px(25) - px(5)))},
    {"no absolute position, no anchor", "style=\"margin-left:20pt;width:30pt\"", "", TRect()},
    {"eight anchor numbers", "", "<x:Anchor> 2, 0, 1, 0 , 4, 0, 3, 0 </x:Anchor>", TRect(-1, 0, 0, 0)},
    {"what is no integer counts as 0", "", "<x:Anchor>2, 0, 1, zz, 4, 0, 3, 0</x:Anchor>", TRect(-1, 0, 0, 0)},
    {"seven numbers are no anchor", "", "<x:Anchor>2, 0, 1, 0, 4, 0, 3</x:Anchor>", TRect()},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.Name);
    const QByteArray shape = NoteShape(2, 1, item.Attributes, "", item.ClientData);
    // The same shape is loaded by itself and again behind the full one; any difference between the
    // two descriptions of its box is something carried over.
    auto alone = Load(CommentsPackage(comments, shape).Build());
    auto after = Load(CommentsPackage(comments, full + shape).Build());
    // Finds the description of the box on B3. It is empty if there is none, and two empty texts
    // would compare as equal, so the check below that the comment exists is needed too.
    auto second = [](ThxSpreadSheetTableView* AView) {
      for (const QString& line : ContainersText(AView).split(u'\n'))
        if (line.contains(QStringLiteral("cell=B3"))) return line;
      return QString();
    };
    EXPECT_EQ(second(Table(*after)).toStdString(), second(Table(*alone)).toStdString());
    ThxSpreadSheetTableView* view = Table(*alone);
    ThxSpreadSheetCommentContainer* comment = view->Containers().FindCommentContainer(2, 1);
    ASSERT_TRUE(comment);
    // Turns the two marks used in the table into real bounds. They need the loaded view, as the
    // places of columns and rows and the default place beside a cell are known only there.
    TRect expected = item.Bounds;
    if (expected.Left == -1)
      expected = TRect(int(view->Columns().GetPosition(2)), int(view->Rows().GetPosition(1)), int(view->Columns().GetPosition(4)),
                       int(view->Rows().GetPosition(3)));
    else if (expected == TRect())
      expected = ThxSpreadSheetCommentContainer::GetDefaultPosition(view->GetCell(2, 1));
    EXPECT_EQ(comment->Calculator().CalculateBounds(), expected);
  }
}

// Two boxes on one VML part name the same picture, and the test checks that they share one decoded
// image.
TEST(XLSXComments, AFillPictureIsDecodedOncePerPart)
{
  // Put together by hand because CommentsPackage gives the VML part no relationships, and without
  // them rId1 of the fill would lead nowhere.
  QMap<QString, QByteArray> parts = {
    {QStringLiteral("xl/comments1.xml"), CommentsPart("<comment ref=\"A1\" authorId=\"0\"><text><t>a</t></text></comment>"
                                                      "<comment ref=\"A2\" authorId=\"0\"><text><t>b</t></text></comment>")},
    {QStringLiteral("xl/drawings/vmlDrawing1.vml"),
     VmlPart(NoteShape(0, 0, "", "<v:fill type=\"tile\" o:relid=\"rId1\"/>", "") +
             NoteShape(1, 0, "", "<v:fill type=\"tile\" o:relid=\"rId1\"/>", ""))},
    {QStringLiteral("xl/drawings/_rels/vmlDrawing1.vml.rels"), RelsHead + Rel("rId1", "image", "../media/image1.png") + "</Relationships>"},
    {QStringLiteral("xl/media/image1.png"), PngBytes(Qt::green, 6, 5)}};
  auto spreadSheet = Load(SheetWithParts("<legacyDrawing r:id=\"rId2\"/>",
                                         Rel("rId1", "comments", "../comments1.xml") + Rel("rId2", "vmlDrawing", "../drawings/vmlDrawing1.vml"),
                                         parts)
                            .Build());
  ThxSpreadSheetTableView* view = Table(*spreadSheet);
  ThxSpreadSheetCommentContainer* first = view->Containers().FindCommentContainer(0, 0);
  ThxSpreadSheetCommentContainer* second = view->Containers().FindCommentContainer(1, 0);
  // Both boxes are used by pointer from here on, so the test has to stop if either is missing.
  ASSERT_TRUE(first && second);
  const QImage& a = first->Shape().Brush().Texture();
  const QImage& b = second->Shape().Brush().Texture();
  // A tiled fill becomes a texture brush; with another style the textures compared below would say
  // nothing about the file.
  EXPECT_EQ(first->Shape().Brush().Style(), gpbsTexture);
  EXPECT_EQ(a.size(), QSize(6, 5));
  EXPECT_EQ(a.pixel(0, 0), QColor(Qt::green).rgb());
  // One decoding: both boxes hold the same pixels, not equal copies.
  EXPECT_EQ(a.cacheKey(), b.cacheKey());
}

// Builds two comments that differ in as many properties as possible, saves and loads them, and
// compares the descriptions of the whole sheet. It then looks into the package for what a loader
// could forgive but other programs need.
TEST(XLSXComments, SaveAndLoadKeepsThem)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView* view = Table(*spreadSheet);
  ThxSpreadSheetCommentContainer* first = view->Containers().AddCommentContainer(view->CreateCell(1, 1));
  first->SetAuthor(QStringLiteral("Ann"));
  // The bold font starts as a copy of the box's own font, so that just the style differs. It must
  // be finished before AddFont, which takes it over and gives back a shared handle.
  auto bold = spreadSheet->CellStyles().Fonts().CreateFont();
  bold->Assign(*first->TextBox().Font());
  bold->SetStyle(TFontStyles{fsBold});
  Ref<ThxSpreadSheetFontHandle> boldFont = spreadSheet->CellStyles().Fonts().AddFont(std::move(bold));
  // "Ann:" has four characters, so the second run, in the ordinary font, starts at 5. The line
  // break is part of the text and has to come back as "\r\n".
  auto text = std::make_unique<ThxSpreadSheetFormattedSharedString>(QStringLiteral("Ann:\r\nsecond line"));
  text->Runs().Add(1, boldFont.Get());
  text->Runs().Add(5, first->TextBox().Font());
  // The string is moved into the table; the Ref keeps it alive while its plain pointer is handed
  // to the box.
  Ref<ThxSpreadSheetSharedString> shared = spreadSheet->StringTable().Add(std::move(text));
  first->TextBox().SetText(shared.Get());
  first->SetVisible(true);
  ThxSpreadSheetCommentContainer* second = view->Containers().AddCommentContainer(view->CreateCell(6, 3));
  second->SetAuthor(QStringLiteral("ANN"));  // another author than "Ann"
  second->TextBox().SetTextAsString(QStringLiteral("hidden"));
  second->SetVisible(false);
  // Four different values, so that a swap of two sides on the way through the file shows.
  second->TextBox().SetContentOffsets(TRect(3, 4, 7, 9));
  // A half transparent colour checks the opacity along with the three colour bytes, which also
  // differ from one another.
  second->Shape().Brush().SetColor(hxMakeAlphaColor(128, 0x11, 0x22, 0x33));
  second->Shape().Pen().SetWidth(2);
  second->SetAnchorType(catTwoCell);
  second->Calculator().UpdateAnchors(TRect(300, 120, 420, 200));

  QByteArray package;
  auto loaded = SaveAndLoad(*spreadSheet, &package);
  // Compared as std::string because the test library prints that in a readable form when the two
  // differ.
  EXPECT_EQ(ContainersText(Table(*loaded)).toStdString(), ContainersText(view).toStdString());
  const QString part = xlsxwritetest::Part(package, QStringLiteral("xl/comments1.xml"));
  // Names that differ in case alone stay two entries, in the order of the comments.
  EXPECT_TRUE(part.contains(QStringLiteral("<authors><author>Ann</author><author>ANN</author></authors>"))) << part.toStdString();
  const QString vml = xlsxwritetest::Part(package, QStringLiteral("xl/drawings/vmlDrawing1.vml"));
  // The shapes refer to this shape type by its id, so the part has to define it.
  EXPECT_TRUE(vml.contains(QStringLiteral("id=\"_x0000_t202\""))) << vml.toStdString();
  EXPECT_TRUE(xlsxwritetest::Part(package, QStringLiteral("[Content_Types].xml")).contains(QStringLiteral("spreadsheetml.comments+xml")));
}

// Reads each kind of anchor with a picture, shape or text box in it, checks the model piece by
// piece, and then saves the same workbook and compares again.
TEST(XLSXDrawings, ReadPicturesShapesAndTextBoxes)
{
  const QByteArray png = PngBytes(Qt::red);
  // The length is given because the data contains zero bytes, at which a plain C string would end:
  // 4 bytes at the start and 29 characters of text make 33. As the bytes cannot be decoded, they
  // can only come back if they are kept as they are.
  const QByteArray emf = QByteArray("\x01\x00\x00\x00 not decodable metafile bytes", 33);
  const QByteArray anchors =
    // One image shown twice.
    "<xdr:twoCellAnchor editAs=\"oneCell\">" + CellPoint("from", 1, 0, 1, 0) + CellPoint("to", 3, 9525 * 5, 4, 0) + PictureContent("rId1") +
    "</xdr:twoCellAnchor>"
    "<xdr:oneCellAnchor>" + CellPoint("from", 5, 0, 1, 0) + "<xdr:ext cx=\"952500\" cy=\"476250\"/>" + PictureContent("rId1", "Again") +
    "</xdr:oneCellAnchor>"
    // A metafile keeps its bytes.
    "<xdr:absoluteAnchor><xdr:pos x=\"95250\" y=\"190500\"/><xdr:ext cx=\"952500\" cy=\"952500\"/>" + PictureContent("rId2", "Meta") +
    "</xdr:absoluteAnchor>"
    // A shape with an explicit fill and a theme style: the explicit fill stays.
    "<xdr:twoCellAnchor>" + CellPoint("from", 0, 0, 10, 0) + CellPoint("to", 2, 0, 12, 0) +
    "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"5\" name=\"Oval\" hidden=\"1\"/><xdr:cNvSpPr/></xdr:nvSpPr>"
    "<xdr:spPr><a:xfrm rot=\"5400000\"/><a:prstGeom prst=\"ellipse\"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill>"
    "<a:ln w=\"19050\"><a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill><a:prstDash val=\"dot\"/></a:ln></xdr:spPr>"
    "<xdr:style><a:lnRef idx=\"2\"/><a:fillRef idx=\"1\"><a:schemeClr val=\"accent1\"/></a:fillRef></xdr:style></xdr:sp><xdr:clientData/>"
    "</xdr:twoCellAnchor>"
    // A text box of three paragraphs with runs.
    "<xdr:twoCellAnchor editAs=\"absolute\">" + CellPoint("from", 4, 0, 10, 0) + CellPoint("to", 7, 0, 14, 0) +
    "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"6\" name=\"Text\"/><xdr:cNvSpPr txBox=\"1\"/></xdr:nvSpPr><xdr:spPr/>"
    "<xdr:txBody><a:bodyPr wrap=\"square\" anchor=\"ctr\" lIns=\"0\"/><a:p><a:pPr algn=\"r\"/><a:r><a:rPr lang=\"en-US\" sz=\"1400\" b=\"1\">"
    "<a:latin typeface=\"Arial\"/></a:rPr><a:t>First</a:t></a:r><a:r><a:rPr sz=\"1100\"/><a:t> line</a:t></a:r></a:p>"
    "<a:p><a:r><a:t>two</a:t></a:r></a:p><a:p><a:r><a:t>three</a:t></a:r></a:p></xdr:txBody></xdr:sp><xdr:clientData/>"
    "</xdr:twoCellAnchor>";
  const Package package =
    DrawingPackage(anchors, Rel("rId1", "image", "../media/image1.png") + Rel("rId2", "image", "../media/image2.emf"),
                   {{QStringLiteral("xl/media/image1.png"), png}, {QStringLiteral("xl/media/image2.emf"), emf}});
  auto spreadSheet = Load(package.Build());
  ThxSpreadSheetContainers& containers = Table(*spreadSheet)->Containers();
  // The containers follow the order of the anchors in the file; the indexes below rely on it.
  ASSERT_EQ(containers.Count(), 5);
  auto* picture = dynamic_cast<ThxSpreadSheetPictureContainer*>(containers[0]);
  auto* again = dynamic_cast<ThxSpreadSheetPictureContainer*>(containers[1]);
  auto* meta = dynamic_cast<ThxSpreadSheetPictureContainer*>(containers[2]);
  ASSERT_TRUE(picture && again && meta);
  EXPECT_EQ(picture->Picture().ImageHandle(), again->Picture().ImageHandle());  // one shared image
  EXPECT_EQ(picture->Picture().ImageHandle()->Data(), png);
  EXPECT_EQ(picture->Picture().Image().width(), 4);
  // With editAs "oneCell" just the first corner is tied to its cell, so the picture moves with the
  // cells but keeps its size.
  EXPECT_TRUE(picture->AnchorPoint1().FixedToCell());
  EXPECT_FALSE(picture->AnchorPoint2().FixedToCell());
  EXPECT_TRUE(picture->Restrictions().Contains(crNoChangeAspectUsingCornerHandles));
  EXPECT_EQ(again->AnchorType(), catOneCell);
  // A one-cell anchor has no second cell, so the offset of the second point holds the size: 952500
  // / 9525 = 100 and 476250 / 9525 = 50 pixels.
  EXPECT_EQ(again->AnchorPoint2().Offset(), TPoint(100, 50));
  EXPECT_EQ(meta->AnchorType(), catAbsolute);
  // The position is converted in the same way: 95250 EMU are 10 pixels and 190500 are 20.
  EXPECT_EQ(meta->AnchorPoint1().Offset(), TPoint(10, 20));
  EXPECT_EQ(meta->Picture().ImageHandle()->Data(), emf);
  EXPECT_EQ(meta->Picture().ImageHandle()->ImageType(), QStringLiteral("emf"));
  // A picture counts as present as soon as it has bytes, even if no image can be made from them.
  EXPECT_FALSE(meta->Picture().Empty());

  auto* oval = dynamic_cast<ThxSpreadSheetShapeContainer*>(containers[3]);
  ASSERT_TRUE(oval);
  EXPECT_FALSE(oval->Visible());
  EXPECT_EQ(oval->Shape().ShapeType(), stEllipse);
  // The style of the shape also names a fill, accent1, which must not replace the green given in
  // the shape itself.
  EXPECT_EQ(oval->Shape().Brush().Color(), hxMakeAlphaColor(255, 0, 0xFF, 0));
  // 19050 EMU / 9525 = 2 pixels.
  EXPECT_FLOAT_EQ(oval->Shape().Pen().Width(), 2);
  EXPECT_EQ(oval->Shape().Pen().Style(), gppsDot);
  // Rotation is stored in 60000ths of a degree: 5400000 / 60000 = 90.
  EXPECT_DOUBLE_EQ(oval->Transform().RotationAngle(), 90);

  auto* text = dynamic_cast<ThxSpreadSheetTextBoxContainer*>(containers[4]);
  ASSERT_TRUE(text);
  // Runs of one paragraph are joined directly, and paragraphs by "\r\n".
  EXPECT_EQ(text->TextBox().TextAsString(), QStringLiteral("First line\r\ntwo\r\nthree"));
  // Sizes are in hundredths of a point, so 1400 is 14. "First" has five characters, which puts the
  // second run at 6. The check ends there because that run names no typeface of its own.
  EXPECT_TRUE(RunsText(text->TextBox().Text()).contains(QStringLiteral("[1:Arial 14 bold] [6:"))) << RunsText(text->TextBox().Text()).toStdString();
  // The font of the box as a whole is that of its first run.
  EXPECT_EQ(text->TextBox().Font()->Name(), QStringLiteral("Arial"));
  EXPECT_EQ(text->TextBox().Font()->Size(), 14);
  EXPECT_EQ(text->TextBox().AlignHorz(), taRightJustify);
  EXPECT_EQ(text->TextBox().AlignVert(), taVerticalCenter);
  // An inset of 0 given in the file must not be taken for a missing one, which would get the
  // default.
  EXPECT_EQ(text->TextBox().ContentOffsets().Left, 0);
  EXPECT_TRUE(text->TextBox().WordWrap());
  // With editAs "absolute" the corners have cells but are not tied to them.
  EXPECT_FALSE(text->AnchorPoint1().FixedToCell());

  // Saved and loaded again: the same objects, one media file per image, the bytes unchanged.
  QByteArray saved;
  auto loaded = SaveAndLoad(*spreadSheet, &saved);
  EXPECT_EQ(ContainersText(Table(*loaded)).toStdString(), ContainersText(Table(*spreadSheet)).toStdString());
  const QStringList names = xlsxwritetest::PartNames(saved);
  // Three pictures but two images: the PNG shown twice must be written once.
  EXPECT_EQ(names.filter(QStringLiteral("xl/media/")).size(), 2) << names.join(u' ').toStdString();
  EXPECT_TRUE(names.contains(QStringLiteral("xl/media/image2.emf"))) << names.join(u' ').toStdString();
  EXPECT_TRUE(xlsxwritetest::Part(saved, QStringLiteral("[Content_Types].xml")).contains(QStringLiteral("Extension=\"emf\"")));
  const QString drawing = xlsxwritetest::Part(saved, QStringLiteral("xl/drawings/drawing1.xml"));
  // The line breaks in the text have to become paragraphs again, three as in the file read.
  EXPECT_EQ(drawing.count(QStringLiteral("<a:p>")), 3) << drawing.toStdString();
}

TEST(XLSXDrawings, APictureHasAnOutlineOnlyWhenTheFileGivesOne)
{
  // The outline is put in by replacing text of PictureContent. If that text changes, nothing is
  // replaced and the check for a pen further down fails.
  QByteArray outlined = PictureContent("rId1", "Outlined");
  outlined.replace("</a:prstGeom></xdr:spPr>",
                   "</a:prstGeom><a:ln w=\"19050\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:ln></xdr:spPr>");
  const QByteArray anchors = "<xdr:oneCellAnchor>" + CellPoint("from", 0, 0, 0, 0) + "<xdr:ext cx=\"952500\" cy=\"476250\"/>" +
                             PictureContent("rId1") + "</xdr:oneCellAnchor><xdr:oneCellAnchor>" + CellPoint("from", 4, 0, 0, 0) +
                             "<xdr:ext cx=\"952500\" cy=\"476250\"/>" + outlined + "</xdr:oneCellAnchor>";
  auto spreadSheet = Load(DrawingPackage(anchors, Rel("rId1", "image", "../media/image1.png"),
                                         {{QStringLiteral("xl/media/image1.png"), PngBytes(Qt::blue)}})
                            .Build());
  ThxSpreadSheetContainers& containers = Table(*spreadSheet)->Containers();
  ASSERT_EQ(containers.Count(), 2);
  // The cast to a reference throws on a container of another type, so a wrong type fails the test
  // instead of leading to a null pointer.
  EXPECT_TRUE(dynamic_cast<ThxSpreadSheetPictureContainer&>(*containers[0]).Shape().Pen().IsEmpty());
  const ThxGPPen& pen = dynamic_cast<ThxSpreadSheetPictureContainer&>(*containers[1]).Shape().Pen();
  EXPECT_FALSE(pen.IsEmpty());
  EXPECT_EQ(pen.Brush().Color(), hxMakeAlphaColor(255, 0xFF, 0, 0));

  // Real files whose pictures have no line of their own.
  const QString corpus = CorpusDir();
  // Stands after the checks on the small package, so those run even where the corpus is not
  // installed.
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  for (const QString& name : {QStringLiteral("xlsx-excel/image02.xlsx"), QStringLiteral("xlsx-poi/WithDrawing.xlsx")}) {
    SCOPED_TRACE(name.toStdString());
    auto workbook = ThxCustomSpreadSheet::Create<ThxSpreadSheet>();
    workbook->LoadFromFile(corpus + u'/' + name);
    int pictures = 0;
    for (int sheet = 0; sheet < workbook->SheetCount(); ++sheet)
      for (int i = 0; i < Table(*workbook, sheet)->Containers().Count(); ++i)
        if (auto* picture = dynamic_cast<ThxSpreadSheetPictureContainer*>(Table(*workbook, sheet)->Containers()[i])) {
          ++pictures;
          EXPECT_TRUE(picture->Shape().Pen().IsEmpty()) << i;
        }
    // Without this the loop would also pass if no picture had been loaded from the file.
    EXPECT_GT(pictures, 0);
  }
}

// Loads drawings with one faulty or unsupported object and checks what is left on the sheet and
// which warning is given.
TEST(XLSXDrawings, WhatTheModelCannotHoldOrTrustIsLeftOut)
{
  const QByteArray chart =
    "<xdr:twoCellAnchor>" + CellPoint("from", 0, 0, 0, 0) + CellPoint("to", 3, 0, 5, 0) +
    "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"Chart 1\"/></xdr:nvGraphicFramePr>"
    "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"/></a:graphic></xdr:graphicFrame>"
    "<xdr:clientData/></xdr:twoCellAnchor>";
  // A plain valid shape placed after the bad anchor: if it arrives, reading went on past the
  // fault.
  const QByteArray shape = "<xdr:twoCellAnchor>" + CellPoint("from", 0, 0, 0, 0) + CellPoint("to", 1, 0, 1, 0) +
                           "<xdr:sp><xdr:spPr/></xdr:sp><xdr:clientData/></xdr:twoCellAnchor>";
  // Count is the number of containers left, and -1 accepts both a load and a refusal. Column 20000
  // lies beyond the 16384 of a sheet. An offset of 9000000000000000000 still fits 64 bits, but
  // divided by 9525 it is about 9.4e14 pixels, far more than an int holds. A picture whose image
  // is missing still gives a container, hence the 1 in those cases.
  const struct {
    const char* Name;
    QByteArray Anchors;
    const char* Warning;
    int Count;
  } cases[] = {
    {"charts", chart + chart + shape, "The chart \"Chart 1\" on the \"S\" sheet was not loaded; saving the workbook drops it", 1},
    {"column not a number", "<xdr:twoCellAnchor><xdr:from><xdr:col>x</xdr:col></xdr:from>" + CellPoint("to", 1, 0, 1, 0) +
                              "<xdr:sp/><xdr:clientData/></xdr:twoCellAnchor>" + shape, "Invalid anchor definition", 1},
    {"beyond the sheet", "<xdr:twoCellAnchor>" + CellPoint("from", 0, 0, 0, 0) + CellPoint("to", 20000, 0, 1, 0) +
                           "<xdr:sp/><xdr:clientData/></xdr:twoCellAnchor>" + shape, "Invalid anchor definition", 1},
    {"huge offset", "<xdr:twoCellAnchor>" + CellPoint("from", 0, 0, 0, 0) + CellPoint("to", 2, Q_INT64_C(9000000000000000000), 1, 0) +
                      "<xdr:sp/><xdr:clientData/></xdr:twoCellAnchor>" + shape, "Invalid anchor definition", 1},
    {"bad extent", "<xdr:absoluteAnchor><xdr:pos x=\"a\" y=\"1\"/><xdr:ext cx=\"1\" cy=\"1\"/><xdr:sp/><xdr:clientData/></xdr:absoluteAnchor>",
     "Invalid anchor definition", 1},
    {"missing media", "<xdr:oneCellAnchor>" + CellPoint("from", 0, 0, 0, 0) + "<xdr:ext cx=\"1\" cy=\"1\"/>" + PictureContent("rId1") +
                        "</xdr:oneCellAnchor>", "Picture \"xl/drawings/drawing1.xml:xl/media/none.png\" cannot be found", 1},
    {"unknown id", "<xdr:oneCellAnchor>" + CellPoint("from", 0, 0, 0, 0) + "<xdr:ext cx=\"1\" cy=\"1\"/>" + PictureContent("rId7") +
                     "</xdr:oneCellAnchor>", "Picture \"xl/drawings/drawing1.xml:rId7\" cannot be found", 1},
    {"entity bomb", "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                    "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>" + shape, nullptr, -1},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.Name);
    // The relationship rId1 exists but its target is not in the package, while rId7 has no
    // relationship at all. That is why one warning names the path of the image and the other just
    // the id.
    const Package package = DrawingPackage(item.Anchors, Rel("rId1", "image", "../media/none.png"));
    std::unique_ptr<ThxCustomSpreadSheet> spreadSheet;
    // Loaded inside Message so that a refusal is caught as text. The pointer then stays null, and
    // the text explains the failure where a load was required.
    const QString failure = Message([&] { spreadSheet = Load(package.Build()); });
    if (item.Count >= 0) {
      ASSERT_TRUE(spreadSheet) << failure.toStdString();
      EXPECT_EQ(Table(*spreadSheet)->Containers().Count(), item.Count);
    }
    const QString warning = Message([&] { Load(package.Build(), {}); });
    if (item.Warning) EXPECT_EQ(warning, QString::fromUtf8(item.Warning));
  }
  // A missing drawing part is a warning; the sheet loads.
  Package missing = SheetWithParts("<drawing r:id=\"rId1\"/>", Rel("rId1", "drawing", "../drawings/none.xml"), {});
  EXPECT_EQ(Load(missing.Build())->SheetCount(), 1);
}

// Builds a gradient shape, a text box and a picture with a different anchor type each, and checks
// them after a save. The full descriptions are not compared, as the gradient comes back with more
// stops than it had.
TEST(XLSXDrawings, GradientsAndTextRunsSurviveASave)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView* view = Table(*spreadSheet);
  auto* shape = view->Containers().Add<ThxSpreadSheetShapeContainer>();
  shape->SetAnchorType(catTwoCell);
  shape->Calculator().UpdateAnchors(TRect(20, 30, 220, 130));
  ThxGPBrush brush;
  brush.SetStyle(gpbsGradient);
  brush.SetGradientMode(gpbgmVertical);
  // Neither stop lies at an end, 0 or 1, so the writer has to add one on each side: two stops
  // become four.
  brush.SetGradientPoints({{0.25f, hxMakeAlphaColor(255, 0xFF, 0, 0)}, {0.75f, hxMakeAlphaColor(255, 0, 0, 0xFF)}});
  shape->Shape().Brush().Assign(brush);
  shape->SetName(QStringLiteral("Gradient"));
  auto* text = view->Containers().Add<ThxSpreadSheetTextBoxContainer>();
  text->SetAnchorType(catAbsolute);
  text->Calculator().UpdateAnchors(TRect(300, 40, 500, 140));
  text->TextBox().SetTextAsString(QStringLiteral("line one\r\nline two"));
  auto* picture = view->Containers().Add<ThxSpreadSheetPictureContainer>();
  picture->SetAnchorType(catOneCell);
  picture->Calculator().UpdateAnchors(TRect(10, 200, 110, 260));
  // The temporary Ref lives until the end of this statement, so the image is still held while the
  // picture takes the handle.
  picture->Picture().SetImageHandle(spreadSheet->SharedImages().Add(PngBytes(Qt::blue, 6, 5), QStringLiteral("png")).Get());

  QByteArray package;
  auto loaded = SaveAndLoad(*spreadSheet, &package);
  const QString drawing = xlsxwritetest::Part(package, QStringLiteral("xl/drawings/drawing1.xml"));
  // Padded with the colours of the end stops, not with transparent black.
  EXPECT_EQ(drawing.count(QStringLiteral("<a:gs ")), 4) << drawing.toStdString();
  // The added stop at 0 repeats the red of the stop at 0.25.
  EXPECT_TRUE(drawing.contains(QStringLiteral("<a:gs pos=\"0\"><a:srgbClr val=\"ff0000\"/>"))) << drawing.toStdString();
  EXPECT_EQ(drawing.count(QStringLiteral("<a:p>")), 2);
  ThxSpreadSheetContainers& containers = Table(*loaded)->Containers();
  ASSERT_EQ(containers.Count(), 3);
  auto* gradient = dynamic_cast<ThxSpreadSheetShapeContainer*>(containers[0]);
  ASSERT_TRUE(gradient);
  // The added stops are read as ordinary ones, so the loaded brush has four.
  ASSERT_EQ(gradient->Shape().Brush().GradientPoints().size(), 4u);
  EXPECT_EQ(gradient->Shape().Brush().GradientPoints().front().Color, hxMakeAlphaColor(255, 0xFF, 0, 0));
  EXPECT_EQ(gradient->Shape().Brush().GradientMode(), gpbgmVertical);
  EXPECT_EQ(dynamic_cast<ThxSpreadSheetTextBoxContainer*>(containers[1])->TextBox().TextAsString(), QStringLiteral("line one\r\nline two"));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(containers[i]->Calculator().CalculateBounds(), view->Containers()[i]->Calculator().CalculateBounds());
    EXPECT_EQ(containers[i]->AnchorType(), view->Containers()[i]->AnchorType());
  }
  EXPECT_EQ(dynamic_cast<ThxSpreadSheetPictureContainer*>(containers[2])->Picture().Image().width(), 6);
}

// Reads the core properties and an external link from a hand-made package, saves and loads them,
// and ends with a workbook that has neither to write.
TEST(XLSXDocumentProperties, ReadAndWritten)
{
  Package package;
  package.AddSheet(QStringLiteral("S"), Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  package.PackageRels = RelsHead + Rel("rId1", "officeDocument", "xl/workbook.xml") +
                        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
                        "Target=\"docProps/core.xml\"/></Relationships>";
  package.Parts.insert(QStringLiteral("docProps/core.xml"),
                       "<?xml version=\"1.0\"?><cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:terms=\"http://purl.org/dc/terms/\" "
                       "xmlns:dcterms=\"http://purl.org/dc/terms/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                       "<dc:title> The title </dc:title><dc:creator>Ann</dc:creator><cp:lastModifiedBy>Bob</cp:lastModifiedBy>"
                       "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2024-05-06T12:30:00+02:00</dcterms:created>"
                       "<terms:modified>2024-01-01T00:00:00Z</terms:modified><cp:lastPrinted>not a date</cp:lastPrinted>"
                       "</cp:coreProperties>");
  package.WorkbookExtra = "<externalReferences><externalReference r:id=\"rIdX\"/></externalReferences>";
  package.WorkbookRelsExtra = Rel("rIdX", "externalLink", "externalLinks/externalLink1.xml");
  package.Parts.insert(QStringLiteral("xl/externalLinks/externalLink1.xml"),
                       "<?xml version=\"1.0\"?><externalLink xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><externalBook r:id=\"rId1\">"
                       "<sheetNames><sheetName val=\"A\"/></sheetNames></externalBook></externalLink>");
  package.Parts.insert(QStringLiteral("xl/externalLinks/_rels/externalLink1.xml.rels"),
                       RelsHead + Rel("rId1", "externalLinkPath", "file:///C:\\data\\other.xlsx", "External") + "</Relationships>");
  auto spreadSheet = Load(package.Build(), {});
  const ThxSpreadSheetOptionsMetadata& metadata = spreadSheet->OptionsMetadata();
  // The spaces around the title in the file are cut off.
  EXPECT_EQ(metadata.Title(), QStringLiteral("The title"));
  EXPECT_EQ(metadata.CreatedBy(), QStringLiteral("Ann"));
  EXPECT_EQ(metadata.LastModifiedBy(), QStringLiteral("Bob"));
  // Dates count in days. 12:30 at +02:00 is 10:30 in UTC, which is 10.5 / 24 of a day.
  EXPECT_DOUBLE_EQ(metadata.Created(), EncodeDate(2024, 5, 6) + 10.5 / 24);  // two hours earlier in UTC
  EXPECT_EQ(metadata.LastModified(), 0);  // another prefix for the terms namespace
  // Text that is no date leaves the property at 0, the value for a date that is not set.
  EXPECT_EQ(metadata.LastPrinted(), 0);
  ASSERT_EQ(spreadSheet->ExternalLinks().Count(), 1);
  // The backslashes of the target are turned into forward slashes, and the saved workbook keeps
  // that form.
  EXPECT_EQ(spreadSheet->ExternalLinks().GetItem(0)->Target(), QStringLiteral("file:///C:/data/other.xlsx"));

  // Saved: the same properties (to the millisecond) and links.
  spreadSheet->OptionsMetadata().SetLastPrinted(EncodeDate(2023, 2, 3) + (12345.678 / 86400));
  QByteArray saved;
  auto loaded = SaveAndLoad(*spreadSheet, &saved);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(loaded->OptionsMetadata().Text(ThxSpreadSheetOptionsMetadata::TText(i)), metadata.Text(ThxSpreadSheetOptionsMetadata::TText(i)));
  // 86400000 is the number of milliseconds in a day, so the difference may be half a millisecond
  // at most.
  EXPECT_NEAR(loaded->OptionsMetadata().Created(), metadata.Created(), 0.5 / 86400000);
  EXPECT_NEAR(loaded->OptionsMetadata().LastPrinted(), metadata.LastPrinted(), 0.5 / 86400000);
  EXPECT_TRUE(xlsxwritetest::Part(saved, QStringLiteral("docProps/core.xml")).contains(QStringLiteral("2024-05-06T10:30:00.000Z")));
  ASSERT_EQ(loaded->ExternalLinks().Count(), 1);
  EXPECT_EQ(loaded->ExternalLinks().GetItem(0)->Target(), QStringLiteral("file:///C:/data/other.xlsx"));

  // Nothing to say: no part and no relationship.
  auto empty = ThxCustomSpreadSheet::Create();
  // Clears the properties, since the checks below need a workbook with nothing in them.
  empty->OptionsMetadata().Reset();
  const QByteArray bare = xlsxwritetest::Save(*empty);
  EXPECT_FALSE(xlsxwritetest::PartNames(bare).contains(QStringLiteral("docProps/core.xml")));
  // A relationship to a part that was not written would point at nothing, so both have to be left
  // out together.
  EXPECT_FALSE(xlsxwritetest::Part(bare, QStringLiteral("_rels/.rels")).contains(QStringLiteral("core-properties")));
}

TEST(XLSXDrawings, HostileSeedsLoadWithWarningsOrAreRefusedCleanly)
{
  // The package fuzz target's seeds of hostile drawing, VML and comment parts.
  const QDir dir(SourceDir() + QStringLiteral("/fuzz/corpus/xlsx_reader"));
  const QStringList files = dir.entryList({QStringLiteral("objects_*.xlsx")}, QDir::Files, QDir::Name);
  // An exact number, so that a seed that is missing or renamed is noticed; a new seed matching the
  // pattern needs a change here.
  ASSERT_EQ(files.size(), 2);
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    std::unique_ptr<ThxCustomSpreadSheet> spreadSheet;
    const QString failure = Message([&] { spreadSheet = Load(data); });
    // A refusal is a valid outcome, but it must come with a message.
    if (!spreadSheet) {
      EXPECT_FALSE(failure.isEmpty());
      continue;
    }
    // Whatever happens to the objects, the cells have to survive: a seed that loads must hold 1 in
    // A1.
    EXPECT_EQ(Table(*spreadSheet)->GetCell(0, 0)->AsFloat(), 1);
    // What loaded saves and loads again.
    EXPECT_NO_THROW(SaveAndLoad(*spreadSheet));
  }
}

namespace {
// The lines of the openpyxl dump, made from our own reading of the workbook.
QStringList ObjectLines(ThxCustomSpreadSheet& ASpreadSheet)
{
  QStringList lines;
  for (int i = 0; i < ASpreadSheet.SheetCount(); ++i) {
    auto* view = dynamic_cast<ThxSpreadSheetTableView*>(ASpreadSheet.Sheet(i));
    // Sheets of other kinds are skipped, but the index still counts them, so the number in a line
    // is the position in the workbook.
    if (!view) continue;
    std::vector<ThxSpreadSheetCommentContainer*> comments = Comments(view);
    // By row, then by column: the dump has a fixed order, while the containers come in the order
    // in which they were made.
    std::sort(comments.begin(), comments.end(), [](const auto* A, const auto* B) {
      return std::pair(A->Cell()->RowIndex(), A->Cell()->ColumnIndex()) < std::pair(B->Cell()->RowIndex(), B->Cell()->ColumnIndex());
    });
    for (const ThxSpreadSheetCommentContainer* comment : comments)
      lines << QStringLiteral("comment\t%1\t%2\t%3\t%4")
                 .arg(i)
                 .arg(hxSpreadSheetCellReference(comment->Cell()->RowIndex(), comment->Cell()->ColumnIndex()), EscapeDumpText(comment->Author()),
                      EscapeDumpText(comment->TextBox().TextAsString()));
  }
  const ThxSpreadSheetOptionsMetadata& metadata = ASpreadSheet.OptionsMetadata();
  // The order of this table is the order of the lines in the dump, so the two must change
  // together. Properties without text give no line.
  const std::pair<const char*, ThxSpreadSheetOptionsMetadata::TText> texts[] = {
    {"title", ThxSpreadSheetOptionsMetadata::mtTitle},       {"subject", ThxSpreadSheetOptionsMetadata::mtSubject},
    {"creator", ThxSpreadSheetOptionsMetadata::mtCreatedBy}, {"keywords", ThxSpreadSheetOptionsMetadata::mtKeywords},
    {"description", ThxSpreadSheetOptionsMetadata::mtDescription}, {"lastModifiedBy", ThxSpreadSheetOptionsMetadata::mtLastModifiedBy}};
  for (const auto& [name, index] : texts)
    if (!metadata.Text(index).isEmpty()) lines << QStringLiteral("property\t%1\t%2").arg(QString::fromLatin1(name), EscapeDumpText(metadata.Text(index)));
  // A date of 0 is not set and gives no line. The first 19 characters of, say,
  // "2024-05-06T10:30:00.000Z" are the date and time without the fraction and the Z.
  for (const auto& [name, value] : {std::pair{"created", metadata.Created()}, std::pair{"modified", metadata.LastModified()}})
    if (value != 0)
      lines << QStringLiteral("property\t%1\t%2").arg(QString::fromLatin1(name), ThxXLSXMetadataReader::EncodeDateTime(value).left(19));
  return lines;
}
}  // namespace

// Compares the comments and properties of real workbooks with stored dumps, first as loaded and
// then after a save.
TEST(XLSXComments, DesktopWorkbooksReadAsOpenpyxlReadsThem)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  const QDir dumps(SourceDir() + QStringLiteral("/tests/data/xlsx_openpyxl_objects"));
  const QStringList files = dumps.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
  // An empty or wrong directory would otherwise let the test pass without reading a workbook.
  ASSERT_GE(files.size(), 10);
  for (const QString& dumpName : files) {
    SCOPED_TRACE(dumpName.toStdString());
    QFile dump(dumps.filePath(dumpName));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    // The line break at the end of the dump would leave an empty last entry, which ObjectLines
    // never makes.
    const QStringList expected = QString::fromUtf8(dump.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // A dump has the full name of its workbook plus ".txt", so cutting off four characters gives
    // the name of the file to load.
    QFile file(corpus + QStringLiteral("/xlsx-excel/") + dumpName.chopped(4));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    auto spreadSheet = Load(file.readAll());
    EXPECT_EQ(ObjectLines(*spreadSheet).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    // openpyxl reads what we write as it read the original.
    auto again = SaveAndLoad(*spreadSheet);
    // Measured against the same dump as before, so the save may neither lose a comment nor put a
    // new date or name into the properties.
    EXPECT_EQ(ObjectLines(*again).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
  }
}
