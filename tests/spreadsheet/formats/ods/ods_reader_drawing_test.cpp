// Drawing objects of ODS tables: pictures, shapes, text boxes and comments with their anchors,
// z-order and graphic styles, as the loaded sheet holds them.
#include "tests/spreadsheet/formats/ods/ods_test_support.h"

#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/formats/ods/ods_drawing.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <numbers>

using namespace odstest;

namespace {

// Makes the picture part in memory, so the tests need no image file. The sides differ, 4 by 3, so
// a swapped width and height would show in the size check on the loaded picture.
QByteArray PngBytes()
{
  QImage image(4, 3, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  // QBuffer writes straight into the byte array it points to, and QImage::save needs a device
  // already open for writing, so the buffer is opened before the save.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The automatic styles that the test shapes name. gr1 has a solid fill, a half-opaque stroke,
// protection and text settings; gr2 turns fill and stroke off; gr3 and gr4 hold only the names H,
// D and G, which must be looked up in the draw definitions. P1 and T1 format a paragraph and a
// text run.
const QByteArray kGraphicStyles =
  "<style:style style:name=\"gr1\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"solid\" draw:fill-color=\"#ff0000\" "
  "svg:stroke-color=\"#0000ff\" svg:stroke-opacity=\"50%\" svg:stroke-width=\"0.1cm\" style:protect=\"position size\" "
  "draw:textarea-vertical-align=\"middle\" fo:padding-left=\"0.5cm\" fo:wrap-option=\"wrap\"/></style:style>"
  "<style:style style:name=\"gr2\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"none\" draw:stroke=\"none\"/></style:style>"
  "<style:style style:name=\"gr3\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"hatch\" draw:fill-hatch-name=\"H\" "
  "draw:fill-hatch-solid=\"false\" draw:stroke=\"dash\" draw:stroke-dash=\"D\"/></style:style>"
  "<style:style style:name=\"gr4\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"gradient\" draw:fill-gradient-name=\"G\"/>"
  "</style:style>"
  "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"center\"/></style:style>"
  "<style:style style:name=\"T1\" style:family=\"text\"><style:text-properties fo:font-weight=\"bold\"/></style:style>";

// Named definitions that gr3 and gr4 refer to. They go into the styles part while the graphic
// styles go into the automatic ones, so a load has to resolve the names across the two. Angles are
// in tenths of a degree: 450 is 45 degrees and 900 is 90.
const QByteArray kDrawDefinitions =
  "<draw:hatch draw:name=\"H\" draw:style=\"single\" draw:color=\"#00ff00\" draw:distance=\"0.02cm\" draw:rotation=\"450\"/>"
  "<draw:stroke-dash draw:name=\"D\" draw:dots1=\"1\" draw:dots1-length=\"0.05cm\"/>"
  "<draw:gradient draw:name=\"G\" draw:start-color=\"#ffffff\" draw:end-color=\"#000000\" draw:start-intensity=\"50%\" draw:angle=\"900\"/>";

// A sheet "Sheet1" whose B2 holds ACellObjects and whose shapes are AShapes.
std::unique_ptr<ThxCustomSpreadSheet> LoadObjects(const QByteArray& ACellObjects, const QByteArray& AShapes, QStringList& AWarnings,
                                                  bool AWithPicture = true)
{
  // One empty row and one empty cell come before the cell with the objects, which puts it at row
  // 1, column 1 counted from zero. The tests use those indexes to find the anchor cell, so
  // changing this layout changes what they must expect.
  Package package;
  package.Styles = kDrawDefinitions;
  package.AutomaticStyles = kGraphicStyles;
  package.Body = "<table:table table:name=\"Sheet1\"><table:shapes>" + AShapes +
                 "</table:shapes><table:table-row/><table:table-row><table:table-cell/><table:table-cell>" + ACellObjects +
                 "</table:table-cell></table:table-row></table:table>";
  // The part name must match the href in kPicture exactly. A frame that names another part is how
  // a test gets a missing picture.
  if (AWithPicture) package.Extra.insert(QStringLiteral("Pictures/p.png"), PngBytes());
  return LoadWithWarnings(package.Build(), AWarnings);
}

const QByteArray kPicture = "<draw:image xlink:href=\"Pictures/p.png\"/>";

// Returns a reference into the loaded sheet, so it is good only while that workbook lives. Fetch
// it again after loading another one.
ThxSpreadSheetContainers& Containers(ThxCustomSpreadSheet& S) { return Table(S)->Containers(); }

}  // namespace

TEST(ODSDrawing, PicturesAnchoredInCellsOrOnTheSheet)
{
  QStringList warnings;
  // Two frames sit in B2 and two on the sheet. Three of them point at the same picture part and
  // the fourth at a part that the package lacks. Of the frames in the cell, only the second names
  // an end cell, and that alone makes it a two-cell anchor.
  auto S = LoadObjects("<draw:frame draw:name=\"In cell\" svg:x=\"0.5in\" svg:y=\"0.25in\" svg:width=\"1in\" svg:height=\"0.5in\">" + kPicture +
                         "</draw:frame><draw:frame draw:name=\"Two cells\" table:end-cell-address=\"Sheet1.D5\" table:end-x=\"0.1in\" "
                         "table:end-y=\"0.2in\" svg:width=\"1in\" svg:height=\"1in\">" +
                         kPicture + "</draw:frame>",
                       "<draw:frame draw:name=\"Floating\" svg:x=\"2in\" svg:y=\"1in\" svg:width=\"1in\" svg:height=\"0.5in\">" + kPicture +
                         "</draw:frame><draw:frame draw:name=\"Missing\" svg:width=\"1in\" svg:height=\"1in\"><draw:image "
                         "xlink:href=\"Pictures/none.png\"/></draw:frame>",
                       warnings);
  ThxSpreadSheetContainers& containers = Containers(*S);
  // Four frames go in and three come out. The assertion prints the warnings, which tell why an
  // object was left out when the count differs.
  ASSERT_EQ(containers.Count(), 3) << warnings.join(u'|').toStdString();
  ThxSpreadSheetTableView* view = Table(*S);

  auto* floating = dynamic_cast<ThxSpreadSheetPictureContainer*>(containers.FindByName(QStringLiteral("Floating")));
  ASSERT_NE(floating, nullptr);
  EXPECT_EQ(floating->AnchorType(), catAbsolute);
  // Lengths become pixels at 96 to the inch: 2in by 1in is 192 by 96. For an absolute anchor the
  // first point holds the position and the second holds the size, here 1in by 0.5in, or 96 by 48.
  EXPECT_EQ(floating->AnchorPoint1().Offset(), TPoint(192, 96));
  EXPECT_EQ(floating->AnchorPoint2().Offset(), TPoint(96, 48));
  EXPECT_EQ(floating->Picture().Image().size(), QSize(4, 3));

  auto* inCell = dynamic_cast<ThxSpreadSheetPictureContainer*>(containers.FindByName(QStringLiteral("In cell")));
  ASSERT_NE(inCell, nullptr);
  EXPECT_EQ(inCell->AnchorType(), catOneCell);
  // A one-cell anchor keeps the cell in its first point and measures the offset from that cell's
  // corner, 0.5in by 0.25in giving 48 by 24. The second point is still the size, as with an
  // absolute anchor.
  EXPECT_EQ(inCell->AnchorPoint1().Cell(), view->GetCell(1, 1));
  EXPECT_EQ(inCell->AnchorPoint1().Offset(), TPoint(48, 24));
  EXPECT_EQ(inCell->AnchorPoint2().Offset(), TPoint(96, 48));
  EXPECT_FALSE(inCell->Picture().Empty());

  ThxSpreadSheetContainer* twoCells = containers.FindByName(QStringLiteral("Two cells"));
  ASSERT_NE(twoCells, nullptr);
  EXPECT_EQ(twoCells->AnchorType(), catTwoCell);
  EXPECT_EQ(twoCells->AnchorPoint1().Cell(), view->GetCell(1, 1));
  // D5 is row 4, column 3, since GetCell takes the row first. In a two-cell anchor the second
  // point is a place inside the end cell and not a size: 0.1in is 9.6 and rounds to 10, 0.2in is
  // 19.2 and rounds to 19.
  EXPECT_EQ(twoCells->AnchorPoint2().Cell(), view->GetCell(4, 3));
  EXPECT_EQ(twoCells->AnchorPoint2().Offset(), TPoint(10, 19));

  // The frame whose picture is not in the package leaves no empty frame, only a warning.
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings[0].contains(QStringLiteral("none.png"))) << warnings[0].toStdString();
}

TEST(ODSDrawing, ShapesTakeTheirGraphicStyles)
{
  QStringList warnings;
  // The first four shapes each take another path to their type or style: by name, by geometry, by
  // neither, and without any size. The line and the empty group add no container, so the count is
  // four.
  auto S = LoadObjects({},
                       "<draw:custom-shape draw:name=\"Oval 1\" draw:style-name=\"gr1\" svg:width=\"1in\" svg:height=\"1in\"/>"
                       "<draw:custom-shape draw:name=\"Shape 2\" draw:style-name=\"gr2\" svg:width=\"1in\" svg:height=\"1in\">"
                       "<draw:enhanced-geometry draw:type=\"ellipse\"/></draw:custom-shape>"
                       "<draw:custom-shape draw:name=\"Box\" draw:style-name=\"gr3\" svg:width=\"1in\" svg:height=\"1in\"/>"
                       "<draw:custom-shape draw:name=\"Shade\" draw:style-name=\"gr4\"/>"
                       "<draw:line svg:x1=\"0\" svg:y1=\"0\" svg:x2=\"1in\" svg:y2=\"1in\"/><draw:g/>",
                       warnings);
  ThxSpreadSheetContainers& containers = Containers(*S);
  ASSERT_EQ(containers.Count(), 4);

  auto* oval = dynamic_cast<ThxSpreadSheetShapeContainer*>(containers.FindByName(QStringLiteral("Oval 1")));
  ASSERT_NE(oval, nullptr);
  // This shape has no geometry element, so the ellipse comes from its name, "Oval 1".
  EXPECT_EQ(oval->Shape().ShapeType(), stEllipse);
  EXPECT_EQ(oval->Shape().Brush().Style(), gpbsSolid);
  EXPECT_EQ(oval->Shape().Brush().Color(), 0xFFFF0000u);
  EXPECT_EQ(oval->Shape().Pen().Brush().Color(), 0x800000FFu);  // 50% opacity: alpha 128
  // 0.1cm is 3.78 pixels at 96 to the inch, and the pen takes the whole number 4.
  EXPECT_FLOAT_EQ(oval->Shape().Pen().Width(), 4);
  // The one attribute value "position size" holds two words, and each sets its own restriction.
  EXPECT_TRUE(oval->Restrictions().Contains(crNoMove));
  EXPECT_TRUE(oval->Restrictions().Contains(crNoResize));

  auto* clear = dynamic_cast<ThxSpreadSheetShapeContainer*>(containers.FindByName(QStringLiteral("Shape 2")));
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(clear->Shape().ShapeType(), stEllipse);  // by its geometry, whatever its name
  EXPECT_EQ(clear->Shape().Brush().Style(), gpbsClear);
  // gr2 sets the stroke to none, which must give an empty pen and not the default line that a
  // shape without a stroke colour gets.
  EXPECT_TRUE(clear->Shape().Pen().IsEmpty());

  auto* box = dynamic_cast<ThxSpreadSheetShapeContainer*>(containers.FindByName(QStringLiteral("Box")));
  ASSERT_NE(box, nullptr);
  // Neither the name "Box" nor a geometry element says what this is, so it falls back to a
  // rectangle.
  EXPECT_EQ(box->Shape().ShapeType(), stRect);
  // A hatch has no brush style of its own here: it is drawn into a small image that tiles as a
  // texture. The style and the size are asserted before the pixels are read, because the
  // coordinates below make sense only for this tile.
  ASSERT_EQ(box->Shape().Brush().Style(), gpbsTexture);
  const QImage hatch = box->Shape().Brush().Texture();
  // The hatch distance of 0.02cm is less than one pixel, which gives the narrow 8 by 8 tile and
  // not the 26 by 26 one of the wide diagonal.
  ASSERT_EQ(hatch.size(), QSize(8, 8));
  // The 45-degree line: bottom left to top right, green, on a transparent background.
  EXPECT_EQ(hatch.pixelColor(0, 3), QColor(0, 255, 0));
  // Both green pixels lie where x + y is 3, so the two together fix the slope of the line. A line
  // leaning the other way could not pass through both.
  EXPECT_EQ(hatch.pixelColor(3, 0), QColor(0, 255, 0));
  // The style sets draw:fill-hatch-solid to false, so the pixels between the lines stay fully
  // transparent.
  EXPECT_EQ(hatch.pixelColor(0, 0).alpha(), 0);
  // The dash definition D has a single short dot and no second kind, and that maps to the dotted
  // pen.
  EXPECT_EQ(box->Shape().Pen().Style(), gppsDot);
  EXPECT_EQ(box->Shape().Pen().Brush().Color(), 0xFF41719Cu);  // no stroke colour: the default line colour

  auto* shade = dynamic_cast<ThxSpreadSheetShapeContainer*>(containers.FindByName(QStringLiteral("Shade")));
  ASSERT_NE(shade, nullptr);
  ASSERT_EQ(shade->Shape().Brush().Style(), gpbsGradient);
  // The gradient's angle of 900 is 90 degrees, which turns it to run horizontally.
  EXPECT_EQ(shade->Shape().Brush().GradientMode(), gpbgmHorizontal);
  // The size is asserted first because the next lines index both points.
  ASSERT_EQ(shade->Shape().Brush().GradientPoints().size(), 2u);
  // The intensity scales the colour channels: 255 at 50% is 127.5, rounded to 128, or 0x80. Alpha
  // stays at 255.
  EXPECT_EQ(shade->Shape().Brush().GradientPoints()[0].Color, 0xFF808080u);  // white at 50% intensity
  EXPECT_EQ(shade->Shape().Brush().GradientPoints()[1].Color, 0xFF000000u);

  // The line and the group: one warning for the kind.
  EXPECT_EQ(warnings.size(), 1) << warnings.join(u'|').toStdString();
}

TEST(ODSDrawing, TextBoxesAndComments)
{
  QStringList warnings;
  // B2 gets two comments, of which the first carries an author, a date, a style and two
  // paragraphs. On the sheet are a real text box and a custom shape that merely has text inside.
  auto S = LoadObjects("<office:annotation office:display=\"true\" draw:style-name=\"gr1\"><dc:creator>Ann</dc:creator>"
                       "<dc:date>2024-01-01T00:00:00</dc:date><text:p>first <text:span text:style-name=\"T1\">bold</text:span></text:p>"
                       "<text:p>second</text:p></office:annotation>"
                       "<office:annotation><text:p>again</text:p></office:annotation>",
                       "<draw:frame draw:name=\"Box\" draw:style-name=\"gr1\" svg:width=\"2in\" svg:height=\"1in\"><draw:text-box>"
                       "<text:p text:style-name=\"P1\">Hello <text:span text:style-name=\"T1\">you</text:span></text:p></draw:text-box>"
                       "</draw:frame>"
                       "<draw:custom-shape draw:name=\"Label\" svg:width=\"1in\" svg:height=\"1in\"><text:p>on a shape</text:p>"
                       "</draw:custom-shape>",
                       warnings);
  ThxSpreadSheetContainers& containers = Containers(*S);
  // The text box, the labelled shape and the first comment make three. The second comment adds
  // none, since a cell holds one.
  ASSERT_EQ(containers.Count(), 3) << warnings.join(u'|').toStdString();

  auto* box = dynamic_cast<ThxSpreadSheetTextBoxContainer*>(containers.FindByName(QStringLiteral("Box")));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->TextBox().TextAsString(), QStringLiteral("Hello you"));
  EXPECT_EQ(box->TextBox().AlignHorz(), taCenter);  // the paragraph's alignment
  EXPECT_EQ(box->TextBox().AlignVert(), taVerticalCenter);
  // The left padding of 0.5cm is 18.9 pixels and rounds to 19.
  EXPECT_EQ(box->TextBox().ContentOffsets().Left, 19);
  EXPECT_TRUE(box->TextBox().WordWrap());
  EXPECT_TRUE(box->TextBox().Text()->Kind() == 1);  // "you" is bold: a formatted text

  // A custom shape that has text loads as a text box container, so the cast to that type succeeds
  // although the document has no draw:text-box here.
  auto* label = dynamic_cast<ThxSpreadSheetTextBoxContainer*>(containers.FindByName(QStringLiteral("Label")));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->TextBox().TextAsString(), QStringLiteral("on a shape"));

  ThxSpreadSheetCommentContainer* comment = containers.FindCommentContainer(1, 1);
  ASSERT_NE(comment, nullptr);
  // Paragraphs are joined with a carriage return and a line feed, and the bold run flows into its
  // paragraph without a break. The creator and the date stay out of the text.
  EXPECT_EQ(comment->TextBox().TextAsString(), QStringLiteral("first bold\r\nsecond"));
  EXPECT_EQ(comment->Author(), QStringLiteral("Ann"));
  // Visibility comes from office:display, which is true only on this first comment.
  EXPECT_TRUE(comment->Visible());
  EXPECT_FALSE(comment->TextBox().WordWrap() == false);  // comments keep their own wrapping
  // The second comment of the cell is a warning.
  ASSERT_EQ(warnings.size(), 1);
}

TEST(ODSDrawing, ZOrderAndTransforms)
{
  QStringList warnings;
  // The document order differs from the z-order on purpose: "Five" comes before "Two", and two
  // shapes have no z-index at all.
  auto S = LoadObjects({},
                       "<draw:custom-shape draw:name=\"Five\" draw:z-index=\"5\" svg:width=\"1in\" svg:height=\"1in\"/>"
                       "<draw:custom-shape draw:name=\"None\" svg:width=\"1in\" svg:height=\"1in\"/>"
                       "<draw:custom-shape draw:name=\"Two\" draw:z-index=\"2\" svg:width=\"1in\" svg:height=\"1in\"/>"
                       // A 2 x 1 inch box turned by 90 degrees whose origin lands at (1in, 3in): its centre is (1.5in, 2in).
                       "<draw:custom-shape draw:name=\"Turned\" svg:width=\"2in\" svg:height=\"1in\" "
                       "draw:transform=\"rotate (1.5707963267949) translate (1in 3in)\"/>",
                       warnings);
  ThxSpreadSheetContainers& containers = Containers(*S);
  ASSERT_EQ(containers.Count(), 4);
  // Containers are sorted by z-index and then numbered without gaps, so 2 and 5 become 0 and 1.
  // The shapes without a z-index do not get in before them.
  EXPECT_EQ(containers.FindByName(QStringLiteral("Two"))->Index(), 0);
  EXPECT_EQ(containers.FindByName(QStringLiteral("Five"))->Index(), 1);
  ThxSpreadSheetContainer* turned = containers.FindByName(QStringLiteral("Turned"));
  // The file gives radians with the opposite sense of rotation: 1.5707963 is a quarter turn and
  // comes out as -90 degrees. The tolerance covers the rounded decimal in the text.
  EXPECT_NEAR(turned->Transform().RotationAngle(), -90, 1e-6);
  EXPECT_EQ(turned->AnchorType(), catAbsolute);
  // The turn takes the box's own centre (1in, 0.5in) to (0.5in, -1in), and the translation moves
  // that to (1.5in, 2in). Taking off half the unrotated size, 1in and 0.5in, leaves the corner
  // that is stored, because the rotation is held apart from the anchor.
  EXPECT_EQ(turned->AnchorPoint1().Offset(), TPoint(48, 144));  // the unrotated box's top left: (0.5in, 1.5in)
  // The size stays 2in by 1in, that is 192 by 96. A quarter turn does not swap width and height.
  EXPECT_EQ(turned->AnchorPoint2().Offset(), TPoint(192, 96));
}

TEST(ODSDrawing, TransformsAndHatchPatterns)
{
  using P = ThxSpreadSheetODSReaderDrawingParser;
  // The same three variables go through each call below, so a value left over from the call before
  // would be noticed.
  double angle = 0, x = 0, y = 0;
  P::ParseTransform(u"rotate (1.5707963267949) translate (2cm 1cm)", angle, x, y);
  EXPECT_NEAR(angle, -90, 1e-6);
  // 2cm is 75.6 pixels and 1cm is 37.8, so a tolerance of one pixel accepts the result whether or
  // not it is rounded.
  EXPECT_NEAR(x, 76, 1);
  EXPECT_NEAR(y, 38, 1);
  P::ParseTransform(u"translate (1in 0.5in)", angle, x, y);
  // With no rotate in the text, the -90 of the previous call must be set back to 0.
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(x, 96);
  P::ParseTransform(u"rotate (x)", angle, x, y);
  // An argument that is not a number gives no rotation and raises no error. x also returns from 96
  // to 0, as this text has no translation.
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(x, 0);

  // Each row maps a line style, a rotation in tenths of a degree and a distance to a pattern.
  // Hatch lines look the same after half a turn, so 1800 equals 0 and -450 equals 1350. Distance
  // matters in the pair of single 450 rows: 1 gives the narrow diagonal and 20 the wide one.
  struct Case {
    const char16_t* Style;
    int Rotation, Distance;
    ThxSpreadSheetODSBrushPattern Pattern;
  } cases[] = {
    {u"triple", 0, 1, sobpTriple},   {u"double", 450, 1, sobpDiagonal}, {u"double", 900, 1, sobpCell},
    {u"single", 0, 1, sobpSingle0},  {u"single", 450, 1, sobpSingle45}, {u"single", 450, 20, sobpSingle45Wide},
    {u"single", 900, 1, sobpSingle90}, {u"single", 1350, 1, sobpSingle135}, {u"single", 1800, 1, sobpSingle0},
    {u"single", -450, 1, sobpSingle135},
  };
  for (const Case& c : cases) EXPECT_EQ(P::HatchPattern(c.Style, c.Rotation, c.Distance), c.Pattern) << c.Rotation << " " << c.Distance;

  // The wide diagonal: one line from the bottom left to the top right corner of 26 x 26 pixels.
  ThxGPBrush brush;
  // The first colour is the line, black, and the second the background, white. An opaque
  // background lets the loop pick out line pixels by colour alone.
  P::LoadHatchBrush(brush, sobpSingle45Wide, 0xFF000000u, 0xFFFFFFFFu);
  const QImage wide = brush.Texture();
  ASSERT_EQ(wide.size(), QSize(26, 26));
  int lines = 0;
  for (int py = 0; py < 26; ++py)
    for (int px = 0; px < 26; ++px)
      if (wide.pixelColor(px, py) == QColor(0, 0, 0)) {
        // Counting is needed as well as the position check, since an image with no line at all
        // would pass the latter. From (0, 25) to (25, 0) there is one pixel in each of the 26
        // columns.
        ++lines;
        EXPECT_EQ(px + py, 25) << px << "," << py;
      }
  EXPECT_EQ(lines, 26);
}

TEST(ODSDrawing, GroupMembersTakeTheGroupsPlaceInTheZOrder)
{
  QStringList warnings;
  // Five shapes in three groups and on their own. The inner group has no z-index, so "Front
  // member" can get its place only from the outer group, whose index is 5.
  auto S = LoadObjects("<draw:g draw:z-index=\"1\"><draw:rect draw:name=\"In cell\" svg:x=\"0.5in\" svg:y=\"0.25in\" svg:width=\"1in\" "
                       "svg:height=\"1in\"/></draw:g>",
                       "<draw:g draw:z-index=\"5\"><draw:rect draw:name=\"Back member\" svg:width=\"1in\" svg:height=\"1in\"/>"
                       "<draw:g><draw:ellipse draw:name=\"Front member\" svg:width=\"1in\" svg:height=\"1in\"/></draw:g></draw:g>"
                       "<draw:custom-shape draw:name=\"Two\" draw:z-index=\"2\" svg:width=\"1in\" svg:height=\"1in\"/>"
                       "<draw:custom-shape draw:name=\"Nine\" draw:z-index=\"9\" svg:width=\"1in\" svg:height=\"1in\"/>",
                       warnings);
  ThxSpreadSheetContainers& containers = Containers(*S);
  // Groups add no container of their own: only the five members and single shapes count.
  ASSERT_EQ(containers.Count(), 5) << warnings.join(u'|').toStdString();
  // Flattening a group is not reported as a loss.
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'|').toStdString();
  // Sorted by the index of the shape or its outer group: 1, 2, 5, 5, 9. The two that share 5 keep
  // their document order, so the back member stays behind the front one.
  const char* order[] = {"In cell", "Two", "Back member", "Front member", "Nine"};
  for (int i = 0; i < containers.Count(); ++i) EXPECT_EQ(containers.Item(i)->Name(), QString::fromLatin1(order[i])) << i;
  // A member of a group in a cell is anchored to the group's cell.
  ThxSpreadSheetContainer* inCell = containers.FindByName(QStringLiteral("In cell"));
  EXPECT_EQ(inCell->AnchorType(), catOneCell);
  EXPECT_EQ(inCell->AnchorPoint1().Cell(), Table(*S)->GetCell(1, 1));
  // The offset is the member's own svg:x and svg:y, 0.5in and 0.25in, measured from the corner of
  // B2.
  EXPECT_EQ(inCell->AnchorPoint1().Offset(), TPoint(48, 24));
  auto* front = dynamic_cast<ThxSpreadSheetShapeContainer*>(containers.FindByName(QStringLiteral("Front member")));
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front->Shape().ShapeType(), stEllipse);
}

TEST(ODSDrawing, LibreOfficeGroupsLinesAndChartsLoadAsFarAsSheetsHoldThem)
{
  // lo/sources/groups_and_lines.fods saved by LibreOffice: a floating group with a group inside,
  // a line, a connector, a box, and a group anchored in B10.
  QStringList warnings;
  auto S = LoadWithWarnings(ReadFileBytes(SourceDir() + QStringLiteral("/tests/data/ods/lo/partial/groups_and_lines.ods")), warnings);
  ThxSpreadSheetContainers& containers = Containers(*S);
  // The expected names in z-order. Members of the nested group stand among the others, and the
  // line and the connector are missing.
  const char* names[] = {"Red box", "Blue oval", "Inner box", "Front box", "Red square", "Blue square"};
  ASSERT_EQ(containers.Count(), int(std::size(names)));
  for (int i = 0; i < containers.Count(); ++i) EXPECT_EQ(containers.Item(i)->Name(), QString::fromLatin1(names[i])) << i;
  // The line and the connector: one warning.
  ASSERT_EQ(warnings.size(), 1) << warnings.join(u'|').toStdString();
  EXPECT_TRUE(warnings[0].contains(QStringLiteral("lines, connectors"))) << warnings[0].toStdString();

  auto* red = dynamic_cast<ThxSpreadSheetShapeContainer*>(containers.FindByName(QStringLiteral("Red box")));
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->AnchorType(), catAbsolute);
  EXPECT_EQ(red->AnchorPoint1().Offset(), TPoint(38, 38));  // 1 cm
  // The second point is the size, 2cm by 1cm: 75.6 and 37.8 pixels, rounded to 76 and 38.
  EXPECT_EQ(red->AnchorPoint2().Offset(), TPoint(76, 38));
  EXPECT_EQ(red->Shape().Brush().Color(), hxMakeAlphaColor(255, 255, 0, 0));
  // The oval has text, so it loads as a text box container, yet it keeps its outline: the
  // container also gives a shape, and its type is still the ellipse.
  auto* oval = dynamic_cast<ThxSpreadSheetTextBoxContainer*>(containers.FindByName(QStringLiteral("Blue oval")));
  ASSERT_NE(oval, nullptr);
  EXPECT_EQ(oval->TextBox().TextAsString(), QStringLiteral("Oval"));
  EXPECT_EQ(oval->Shape().ShapeType(), stEllipse);
  // The group in B10: its members move with that cell, 3 cm and 5 cm from its corner.
  ThxSpreadSheetContainer* square = containers.FindByName(QStringLiteral("Red square"));
  EXPECT_EQ(square->AnchorType(), catOneCell);
  // B10 is row 9, column 1 from zero.
  EXPECT_EQ(square->AnchorPoint1().Cell(), Table(*S)->GetCell(9, 1));
  // 3cm is 113.4 pixels and 5cm is 188.98, rounded to 113 and 189.
  EXPECT_EQ(square->AnchorPoint1().Offset(), TPoint(113, 189));

  // A chart: its cells load, the chart is one warning.
  warnings.clear();
  // Assigning to S frees the first workbook, and with it all that the pointers and the reference
  // above refer to. The containers are therefore fetched anew from the new workbook.
  S = LoadWithWarnings(ReadFileBytes(SourceDir() + QStringLiteral("/tests/data/ods/lo/partial/chart_bar01.ods")), warnings);
  EXPECT_EQ(Containers(*S).Count(), 0);
  // The whole list is compared, so a second warning or a changed wording fails. This is why the
  // list was cleared of the first file's warning.
  EXPECT_EQ(warnings, QStringList({QStringLiteral("Charts and embedded objects were not loaded")}));
  EXPECT_EQ(CellText(*S, 0, 1, 1), QStringLiteral("4"));
}
