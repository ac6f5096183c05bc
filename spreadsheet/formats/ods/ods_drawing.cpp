/*
 * Turns the drawing elements of an OpenDocument table into containers of the sheet view: shapes,
 * text boxes, pictures and cell comments. Execute takes one element and its anchor cell, if it has
 * one; groups are walked recursively, and their members become separate containers. ExecuteObject
 * settles the kind and reads picture data before it creates a container, then sets place,
 * rotation, fill, line and text. Styles, package files and warnings go through the owning reader.
 * The z-order is gathered in FZOrder along the way and applied by Finish, which has to run after
 * the last object.
 */
#include "spreadsheet/formats/ods/ods_drawing.h"

#include "platform/core/hx_exception.h"
#include "platform/core/resource_strings.h"
#include "platform/core/streams.h"
#include "platform/core/xml_document.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/containers/spreadsheet_brush_helpers.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/formats/ods/ods_helper.h"
#include "spreadsheet/formats/ods/ods_reader.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_references.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The texts without a placeholder go to SkipKind; those with "%s" go to Warn together with their
// argument.
const hxResourceString shxODSObjectsNotLoaded{"shxODSObjectsNotLoaded",
                                              QStringLiteral("Some drawing objects (lines, connectors and the like) were not loaded")};
const hxResourceString shxODSChartsNotLoaded{"shxODSChartsNotLoaded", QStringLiteral("Charts and embedded objects were not loaded")};
const hxResourceString shxODSPictureNotLoaded{"shxODSPictureNotLoaded", QStringLiteral("The \"%s\" picture cannot be read; its frame was not loaded")};
const hxResourceString shxODSFillImageNotLoaded{"shxODSFillImageNotLoaded", QStringLiteral("The \"%s\" fill image cannot be read")};
const hxResourceString shxODSObjectNotLoaded{"shxODSObjectNotLoaded", QStringLiteral("A drawing object cannot be added: %s")};
const hxResourceString shxODSNegativeZIndex{"shxODSNegativeZIndex", QStringLiteral("A drawing object has the negative z-index %s; its place is kept")};

// The pattern bitmaps: "#" a line pixel, "." a background pixel, rows top to bottom.
struct TPatternBitmap {
  // Side of the square in pixels. Rows must hold at least Size * Size characters, because
  // LoadHatchBrush reads that many without looking for the end of the string.
  int Size;
  const char* Rows;
};

// Returns a reference to a static bitmap, so callers may keep it. sobpTriple leaves the switch and
// shares the final return, which also serves a value outside the enumeration.
const TPatternBitmap& PatternBitmap(ThxSpreadSheetODSBrushPattern APattern)
{
  // Read as rows this is "..#", "..#", "###": one vertical and one horizontal line, which join
  // into a grid when the bitmap is tiled.
  static const TPatternBitmap cell{3, "..#..####"};
  static const TPatternBitmap diagonal{4, ".#..#.#....##.#."};
  static const TPatternBitmap single0{3, "......###"};
  // Each row is the one above shifted left by one pixel, so the lines rise to the right, four
  // pixels apart, and meet across the tile edges. single135 is shifted the other way.
  static const TPatternBitmap single45{8, "...#...#..#...#..#...#..#...#......#...#..#...#..#...#..#...#..."};
  static const TPatternBitmap single90{3, "..#..#..#"};
  static const TPatternBitmap single135{8, "#...#....#...#....#...#....#...##...#....#...#....#...#....#...#"};
  static const TPatternBitmap triple{4, "#####...#..##.#."};
  // One line from the bottom left to the top right corner: the pixel (x, 25 - x) of each column.
  static const std::string wide = [] {
    // Row-major index: x = 0 sets index 650, the first pixel of the last row, and x = 25 sets
    // index 25, the last pixel of the first row.
    std::string rows(26 * 26, '.');
    for (int x = 0; x < 26; ++x) rows[std::size_t((25 - x) * 26 + x)] = '#';
    return rows;
  }();
  // Keeps a pointer into wide, which therefore has to be static, unchanged and initialised before
  // this line.
  static const TPatternBitmap single45Wide{26, wide.c_str()};
  switch (APattern) {
  case sobpCell: return cell;
  case sobpDiagonal: return diagonal;
  case sobpSingle0: return single0;
  case sobpSingle45: return single45;
  case sobpSingle45Wide: return single45Wide;
  case sobpSingle90: return single90;
  case sobpSingle135: return single135;
  case sobpTriple: break;
  }
  return triple;
}

// 0 horizontal, 1 forward diagonal, 2 vertical, 3 backward diagonal: the 45-degree sector of an
// angle in degrees.
int AngleSector(double ADegrees)
{
  // fmod keeps the sign of its argument, so negative angles are lifted by 360: -90 becomes 270,
  // which is 6 eighths of a turn and sector 2. An angle of 350 rounds to 8 and comes back to
  // sector 0. For finite angles the result is 0 to 3, and the gradient code uses it directly as an
  // array index.
  double angle = std::fmod(ADegrees, 360.0);
  if (angle < 0) angle += 360;
  const int sector = int(std::nearbyint(angle / 45));  // halves to even
  return sector % 4;
}

ThxAlphaColor Opaque(TColor AColor) { return hxColorToAlphaColor(AColor, 255); }

using TProperties = QHash<QString, QString>;

// A null style is accepted by both helpers. Value gives an empty string for a missing property, so
// Has is needed where missing and empty must be told apart, as for the stroke opacity.
bool Has(const TProperties* AProperties, const QString& AName) { return AProperties && AProperties->contains(AName); }
QString Value(const TProperties* AProperties, const QString& AName) { return AProperties ? AProperties->value(AName) : QString(); }

// Whether a paragraph under the node holds any text (producers write empty ones into shapes);
// text nested deeper than any producer writes is not looked at.
bool HasParagraphText(const ThxXMLNode& ANode, int ADepth = 0)
{
  // The callback cannot end the walk, so once the flag is set the remaining children are passed
  // over. A "#text" node counts whatever it holds; other "text:" elements, such as spans, are
  // searched recursively.
  bool result = false;
  ANode.ForEach([&result, ADepth](ThxXMLNode* AChild) {
    if (result) return;
    if (AChild->Name() == u"#text" || AChild->Name() == u"text:s" || AChild->Name() == u"text:tab")
      result = true;
    else if (AChild->NamePrefix() == u"text" && ADepth < ThxSpreadSheetODSRichText::MaxDepth)
      result = HasParagraphText(*AChild, ADepth + 1);
  });
  return result;
}

// Looks at direct "text:p" children only. ExecuteObject relies on this: a node that passes has a
// "text:p" child to take the alignment from.
bool HasParagraphsWithText(const ThxXMLNode& ANode)
{
  bool result = false;
  ANode.ForEach([&result](ThxXMLNode* AChild) {
    if (!result && AChild->Name() == u"text:p") result = HasParagraphText(*AChild);
  });
  return result;
}

// The element, or its "draw:text-box", when its paragraphs hold text; nullptr otherwise.
const ThxXMLNode* TextParent(const ThxXMLNode& ANode)
{
  // The element's own paragraphs win over those of a text box inside it.
  if (HasParagraphsWithText(ANode)) return &ANode;
  if (const ThxXMLNode* box = ANode.FindChild(u"draw:text-box"))
    if (HasParagraphsWithText(*box)) return box;
  return nullptr;
}

// "round" is tested before the ellipse words, and whatever matches nothing is a rectangle. With
// neither a geometry type nor a name, the element name is searched instead, so a plain "draw:rect"
// gives stRect.
ThxSpreadSheetShapeType DetectShapeType(const ThxXMLNode& ANode)
{
  // The drawn geometry first, then the object's name.
  QString kind;
  if (const ThxXMLNode* geometry = ANode.FindChild(u"draw:enhanced-geometry")) kind = geometry->Attributes().GetValueAsString(u"draw:type");
  if (ANode.Name() == u"draw:ellipse" || ANode.Name() == u"draw:circle") return stEllipse;
  if (kind.isEmpty()) kind = ANode.Attributes().GetValueAsString(u"draw:name", ANode.Name());
  kind = kind.toLower();
  if (kind.contains(u"round")) return stRoundRect;
  if (kind.contains(u"ellipse") || kind.contains(u"oval") || kind.contains(u"circle")) return stEllipse;
  return stRect;
}

}  // namespace

// Takes the rotation and translation out of a "draw:transform" text; a missing part stays 0. The
// file's radians become degrees with the opposite sign: "rotate (0.7854)" gives about -45. Other
// transform functions are ignored.
void ThxSpreadSheetODSReaderDrawingParser::ParseTransform(QStringView AText, double& AAngle, double& ATranslateX, double& ATranslateY)
{
  AAngle = 0;
  ATranslateX = ATranslateY = 0;
  // Returns the arguments in the first parentheses after the word, split at spaces and commas. The
  // search for "(" allows a space before it; an absent word or an unclosed parenthesis gives an
  // empty list.
  auto arguments = [&AText](QStringView AWord) {
    const qsizetype start = AText.indexOf(AWord);
    if (start < 0) return QStringList();
    const qsizetype open = AText.indexOf(u'(', start + AWord.size());
    const qsizetype close = open < 0 ? -1 : AText.indexOf(u')', open);
    if (close < 0) return QStringList();
    return AText.mid(open + 1, close - open - 1).toString().split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
  };
  const QStringList rotate = arguments(u"rotate");
  if (!rotate.isEmpty()) {
    bool ok = false;
    const double radians = rotate[0].toDouble(&ok);
    if (ok && std::isfinite(radians)) AAngle = -radians * 180 / std::numbers::pi;
  }
  const QStringList translate = arguments(u"translate");
  if (!translate.isEmpty()) ATranslateX = ThxSpreadSheetODSHelper::StringToSize(translate[0]);
  if (translate.size() > 1) ATranslateY = ThxSpreadSheetODSHelper::StringToSize(translate[1]);
}

// ARotation is in tenths of a degree. A double hatch is a grid at multiples of 900 and crossed
// diagonals otherwise. A single hatch of 450 falls in sector 1, where the distance chooses between
// the dense tile (up to 10) and the wide one.
ThxSpreadSheetODSBrushPattern ThxSpreadSheetODSReaderDrawingParser::HatchPattern(QStringView AStyle, int ARotation, int ADistance)
{
  if (AStyle == u"triple") return sobpTriple;
  if (AStyle == u"double") return ARotation % 900 != 0 ? sobpDiagonal : sobpCell;
  switch (AngleSector(ARotation / 10.0)) {
  case 0: return sobpSingle0;
  case 1: return ADistance <= 10 ? sobpSingle45 : sobpSingle45Wide;
  case 2: return sobpSingle90;
  default: return sobpSingle135;
  }
}

void ThxSpreadSheetODSReaderDrawingParser::LoadHatchBrush(ThxGPBrush& ABrush, ThxSpreadSheetODSBrushPattern APattern, ThxAlphaColor AColor,
                                                          ThxAlphaColor ABackground)
{
  const TPatternBitmap& bitmap = PatternBitmap(APattern);
  // One mask per pixel, in the same row order as the bitmap text: all bits set takes the line
  // colour, zero the background.
  std::vector<std::uint32_t> bits(std::size_t(bitmap.Size * bitmap.Size));
  for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = bitmap.Rows[i] == '#' ? 0xFFFFFFFFu : 0;
  hxSpreadSheetBuildTwoColorTexture(ABrush, bitmap.Size, bitmap.Size, AColor, ABackground, bits);
}

// Entry point for one top-level element. Text nodes between elements are dropped here, since
// ExecuteObject would report them as objects that were not loaded.
void ThxSpreadSheetODSReaderDrawingParser::Execute(const ThxXMLNode& ANode, ThxSpreadSheetCell* ABaseCell)
{
  if (ANode.Name() == u"draw:g")
    ExecuteGroup(ANode, ABaseCell, nullptr, 0);
  else if (ANode.Name() != u"#text")
    ExecuteObject(ANode, ABaseCell, nullptr);
}

// Returns -1 when the object asks for no place in the order, either because the attribute is
// absent or because it is negative; only the latter gives a warning.
int ThxSpreadSheetODSReaderDrawingParser::ZIndex(const ThxXMLNode& ANode)
{
  if (!ANode.Attributes().Exists(u"draw:z-index")) return -1;
  const int index = ANode.Attributes().GetValueAsInteger(u"draw:z-index", 0);
  if (index >= 0) return index;
  FOwner->Warn(shxODSNegativeZIndex, {index});
  return -1;
}

// Keys are pairs of z-index and member number, so the range from {AIndex, 0} up to {AIndex + 1, 0}
// covers a single object as well as the members of a group. Only the order entries go; the
// containers stay in the sheet.
void ThxSpreadSheetODSReaderDrawingParser::ClearZIndex(int AIndex)
{
  FZOrder.erase(FZOrder.lower_bound({AIndex, 0}), FZOrder.lower_bound({AIndex + 1, 0}));
}

void ThxSpreadSheetODSReaderDrawingParser::ExecuteGroup(const ThxXMLNode& ANode, ThxSpreadSheetCell* ABaseCell, TGroupPlace* AOuter, int ADepth)
{
  // Members keep the group's anchor cell; their places are where the group's is. Groups nested
  // deeper than any producer writes are cut off.
  if (ADepth >= ThxSpreadSheetODSRichText::MaxDepth) {
    FOwner->SkipKind(shxODSObjectsNotLoaded);
    return;
  }
  TGroupPlace own;
  TGroupPlace* place = AOuter;
  // Only the outermost group reads its z-index; nested groups and members share that place through
  // the pointer. own outlives the recursion because the nested calls return before this frame
  // does.
  if (!place) {
    own.ZIndex = ZIndex(ANode);
    // Cleared once before the members are added. Clearing for each member would throw out the
    // siblings already entered under the same index.
    if (own.ZIndex >= 0) ClearZIndex(own.ZIndex);
    place = &own;
  }
  ANode.ForEach([&](ThxXMLNode* AMember) {
    // Children of other prefixes, such as "svg:title", "svg:desc" and text nodes, are not objects
    // and are passed over without a warning.
    if (AMember->Name() == u"draw:g")
      ExecuteGroup(*AMember, ABaseCell, place, ADepth + 1);
    else if (AMember->NamePrefix() == u"draw")
      ExecuteObject(*AMember, ABaseCell, place);
  });
}

// Creates the container for one element and fills it. A null ABaseCell means the object is placed
// on the sheet itself; a non-null AGroup means the group's z-index is used and the element's own
// is ignored.
void ThxSpreadSheetODSReaderDrawingParser::ExecuteObject(const ThxXMLNode& ANode, ThxSpreadSheetCell* ABaseCell, TGroupPlace* AGroup)
{
  const QString& element = ANode.Name();
  const ThxXMLNodeAttributes& a = ANode.Attributes();
  enum { kNone, kShape, kTextBox, kPicture, kComment } kind = kNone;
  const ThxXMLNode* textParent = TextParent(ANode);
  const ThxXMLNode* image = nullptr;
  if (element == u"draw:frame" && (ANode.FindChild(u"draw:object") || ANode.FindChild(u"draw:object-ole"))) {
    // A chart or another document's object; its stand-in picture is no chart.
    FOwner->SkipKind(shxODSChartsNotLoaded);
    return;
  }
  if (element == u"draw:frame") {
    image = ANode.FindChild(u"draw:image");
    // A text box without text does not count, so a frame with an empty text box and an image
    // becomes a picture; with neither text nor image it stays kNone and is reported.
    if (ANode.FindChild(u"draw:text-box") && textParent)
      kind = kTextBox;
    else if (image)
      kind = kPicture;
  } else if (element == u"draw:custom-shape" || element == u"draw:rect" || element == u"draw:ellipse" || element == u"draw:circle")
    kind = textParent ? kTextBox : kShape;
  else if (element == u"office:annotation")
    kind = ABaseCell ? kComment : kNone;
  if (kind == kNone) {
    FOwner->SkipKind(shxODSObjectsNotLoaded);
    return;
  }

  // A picture whose data cannot be read makes no empty frame.
  Ref<ThxSpreadSheetSharedImageHandle> picture;
  if (kind == kPicture) {
    QString href = image->Attributes().GetValueAsString(u"xlink:href");
    // The package lookup uses the path without its leading "./": "./Pictures/a.png" is looked up
    // as "Pictures/a.png".
    if (href.startsWith(u"./")) href = href.mid(2);
    try {
      if (!href.isEmpty() && FOwner->FileExists(href)) {
        std::unique_ptr<hxMemoryStream> data = FOwner->ReadFile(href);
        picture = FOwner->AddImage(*data);
      }
    } catch (const EhxException&) {
      picture.Reset();
    }
    // An empty path, a missing file, a failed read and an empty image all meet here, before any
    // container exists.
    if (!picture || picture->IsEmpty()) {
      FOwner->Warn(shxODSPictureNotLoaded, {href});
      return;
    }
  }

  ThxSpreadSheetContainers& containers = FView->Containers();
  ThxSpreadSheetShapeContainer* container = nullptr;
  try {
    switch (kind) {
    case kShape: container = containers.Add<ThxSpreadSheetShapeContainer>(); break;
    case kTextBox: container = containers.Add<ThxSpreadSheetTextBoxContainer>(); break;
    case kPicture: container = containers.Add<ThxSpreadSheetPictureContainer>(); break;
    case kComment: container = containers.AddCommentContainer(ABaseCell); break;
    case kNone: return;
    }
  } catch (const EhxSpreadSheetError& E) {
    // A second comment on one cell: that one is left out.
    FOwner->Warn(shxODSObjectNotLoaded, {E.Message()});
    return;
  }
  container->BeginUpdate();
  // Closes the update on every way out of the function, exceptions included. Destructors are
  // noexcept by default, so without noexcept(false) an exception from EndUpdate would end the
  // program.
  struct TEnd {
    ThxSpreadSheetContainer* C;
    ~TEnd() noexcept(false) { C->EndUpdate(); }
  } end{container};

  // Place: the unrotated box. A transform writes where the rotated box's own origin lies.
  const double width = ThxSpreadSheetODSHelper::StringToSize(a.GetValueAsString(u"svg:width"));
  const double height = ThxSpreadSheetODSHelper::StringToSize(a.GetValueAsString(u"svg:height"));
  double x = ThxSpreadSheetODSHelper::StringToSize(a.GetValueAsString(u"svg:x"));
  double y = ThxSpreadSheetODSHelper::StringToSize(a.GetValueAsString(u"svg:y"));
  double angle = 0;
  if (a.Exists(u"draw:transform")) {
    double tx = 0, ty = 0;
    ParseTransform(a.GetValueAsString(u"draw:transform"), angle, tx, ty);
    // The centre of the box turned counter-clockwise about its origin, then moved there.
    const double radians = -angle * std::numbers::pi / 180;
    // Example: width 100, height 40, a quarter turn and a translation to (10, 200). The centre is
    // (10 + 20, 200 - 50) = (30, 150), so the unrotated box starts at (-20, 130). The container
    // then gets this box and the angle separately.
    const double cx = tx + width / 2 * std::cos(radians) + height / 2 * std::sin(radians);
    const double cy = ty - width / 2 * std::sin(radians) + height / 2 * std::cos(radians);
    x += cx - width / 2;
    y += cy - height / 2;
  }
  const TPoint origin(int(std::lround(x)), int(std::lround(y)));
  const TPoint size(std::max(0, int(std::lround(width))), std::max(0, int(std::lround(height))));
  container->SetName(a.GetValueAsString(u"draw:name"));
  // With a base cell the first anchor point is that cell plus an offset, and the second point's
  // offset carries the size. A comment is left out here although it has a cell.
  if (ABaseCell && kind != kComment) {
    container->SetAnchorType(catOneCell);
    container->AnchorPoint1().SetCell(ABaseCell);
    container->AnchorPoint1().SetOffset(origin);
    container->AnchorPoint2().SetOffset(size);
    const QString end = a.GetValueAsString(u"table:end-cell-address");
    // The last dot is taken because a sheet name may contain dots itself: "My.Sheet.$C$7" leaves
    // "C7".
    const qsizetype dot = end.lastIndexOf(u'.');
    int row = -1, column = -1;
    if (dot >= 0) hxSpreadSheetStringToCellReference(end.mid(dot + 1).remove(u'$'), row, column);
    // Without a usable end address row and column stay -1 and the one-cell anchor holds. The upper
    // limits keep CreateCell from being asked for a cell outside the sheet. Once accepted, the
    // second offset means a place inside the end cell and replaces the size.
    if (row >= 0 && column >= 0 && row <= hxSpreadSheetMaxRowIndex && column <= hxSpreadSheetMaxColumnIndex) {
      container->SetAnchorType(catTwoCell);
      container->AnchorPoint2().SetCell(FView->CreateCell(row, column));
      container->AnchorPoint2().SetOffset(TPoint(ThxSpreadSheetODSHelper::StringToSize(a.GetValueAsString(u"table:end-x")),
                                                 ThxSpreadSheetODSHelper::StringToSize(a.GetValueAsString(u"table:end-y"))));
    }
  } else if (kind != kComment || a.Exists(u"svg:width")) {
    // Reached by objects without a base cell and by comments that state a width; other comments
    // keep the place AddCommentContainer gave them. Negative positions are moved to the sheet's
    // edge.
    container->SetAnchorType(catAbsolute);
    container->AnchorPoint1().SetCell(nullptr);
    container->AnchorPoint1().SetOffset(TPoint(std::max(origin.X, 0), std::max(origin.Y, 0)));
    container->AnchorPoint2().SetCell(nullptr);
    container->AnchorPoint2().SetOffset(size);
  }
  if (angle != 0) container->Transform().SetRotationAngle(angle);

  // Fill, line and protection of the graphic style.
  ThxSpreadSheetShape& shape = container->Shape();
  shape.SetShapeType(DetectShapeType(ANode));
  const TProperties* style = FOwner->FindGraphicProperties(a.GetValueAsString(u"draw:style-name"));
  // Without a graphic style the container keeps the brush, pen and restrictions it was created
  // with.
  if (style) {
    ThxGPBrush& brush = shape.Brush();
    const QString fill = Value(style, QStringLiteral("draw:fill"));
    const TColor fillColor = ThxSpreadSheetODSHelper::StringToColor(Value(style, QStringLiteral("draw:fill-color")));
    if (fill == u"none")
      brush.SetStyle(gpbsClear);
    else if (fill == u"gradient") {
      if (const ThxXMLNodeAttributes* gradient = FOwner->FindDrawDefinition(u"draw:gradient", Value(style, QStringLiteral("draw:fill-gradient-name")))) {
        // Intensity scales each channel: FF8040 at 50% becomes 128, 64, 32. A missing or invalid
        // colour counts as black, and a missing intensity leaves the colour as it is.
        auto color = [gradient](QStringView AColor, QStringView AIntensity) {
          TColor value = ThxSpreadSheetODSHelper::StringToColor(gradient->GetValueAsString(AColor));
          if (!hxIsValidColor(value)) value = 0;
          ThxAlphaColor result = Opaque(value);
          if (gradient->Exists(AIntensity)) {
            const int percent = std::clamp(ThxSpreadSheetODSHelper::StringToPercents(gradient->GetValueAsString(AIntensity)), 0, 100);
            auto part = [&](int AShift) { return int(std::lround(((result >> AShift) & 0xFF) * percent / 100.0)); };
            result = hxMakeAlphaColor(255, part(16), part(8), part(0));
          }
          return result;
        };
        brush.SetGradientPoints({{0, color(u"draw:start-color", u"draw:start-intensity")}, {1, color(u"draw:end-color", u"draw:end-intensity")}});
        static const ThxGPBrushGradientMode modes[] = {gpbgmHorizontal, gpbgmForwardDiagonal, gpbgmVertical, gpbgmBackwardDiagonal};
        // The file's angle is in tenths of a degree and turned by 90 against the brush modes: 0
        // becomes -90, sector 2, vertical; 900 becomes 0, horizontal; 450 becomes -45, sector 3,
        // backward diagonal.
        brush.SetGradientMode(modes[AngleSector(gradient->GetValueAsInteger(u"draw:angle", 0) / 10.0 - 90)]);
        brush.SetStyle(gpbsGradient);
      }
    } else if (fill == u"bitmap") {
      const QString name = Value(style, QStringLiteral("draw:fill-image-name"));
      if (const ThxXMLNodeAttributes* fillImage = FOwner->FindDrawDefinition(u"draw:fill-image", name)) {
        QString href = fillImage->GetValueAsString(u"xlink:href");
        if (href.startsWith(u"./")) href = href.mid(2);
        // Stays null when the file is absent or unreadable, and the brush is then left untouched
        // apart from the warning.
        QImage texture;
        try {
          if (!href.isEmpty() && FOwner->FileExists(href)) {
            std::unique_ptr<hxMemoryStream> data = FOwner->ReadFile(href);
            texture = FOwner->AddImage(*data)->Image();
          }
        } catch (const EhxException&) {
          texture = QImage();
        }
        if (texture.isNull())
          FOwner->Warn(shxODSFillImageNotLoaded, {href});
        else {
          brush.SetTexture(texture);
          brush.SetStyle(gpbsTexture);
        }
      }
    } else if (fill == u"hatch") {
      if (const ThxXMLNodeAttributes* hatch = FOwner->FindDrawDefinition(u"draw:hatch", Value(style, QStringLiteral("draw:fill-hatch-name")))) {
        const TColor color = ThxSpreadSheetODSHelper::StringToColor(hatch->GetValueAsString(u"draw:color"));
        const bool solid = ThxXMLHelper::DecodeBoolean(Value(style, QStringLiteral("draw:fill-hatch-solid")));
        // The fill colour shows between the hatch lines only when the style asks for a solid hatch
        // and the colour is valid; otherwise the gaps get no colour.
        const ThxAlphaColor background = solid && hxIsValidColor(fillColor) ? Opaque(fillColor) : hxAlphaColorNone;
        LoadHatchBrush(brush,
                       HatchPattern(hatch->GetValueAsString(u"draw:style"), hatch->GetValueAsInteger(u"draw:rotation", 0),
                                    ThxSpreadSheetODSHelper::StringToSize(hatch->GetValueAsString(u"draw:distance"))),
                       Opaque(hxIsValidColor(color) ? color : 0), background);
      }
    } else {
      // Also taken when "draw:fill" is missing or unknown. An invalid colour keeps the brush's
      // present colour, but the style still becomes solid.
      if (hxIsValidColor(fillColor)) brush.SetColor(Opaque(fillColor));
      brush.SetStyle(gpbsSolid);
    }

    ThxGPPen& pen = shape.Pen();
    const QString stroke = Value(style, QStringLiteral("draw:stroke"));
    if (stroke == u"none") {
      pen.SetWidth(0);
      pen.Brush().SetColor(hxAlphaColorNone);
    } else {
      // The lower limit keeps a stroke visible when its width converts to 0; a line is switched
      // off by "none" alone.
      pen.SetWidth(float(std::clamp(ThxSpreadSheetODSHelper::StringToSize(Value(style, QStringLiteral("svg:stroke-width"))), 1, 1000)));
      const int opacity = Has(style, QStringLiteral("svg:stroke-opacity"))
                            ? std::clamp(ThxSpreadSheetODSHelper::StringToPercents(Value(style, QStringLiteral("svg:stroke-opacity"))), 0, 100)
                            : 100;
      TColor color = ThxSpreadSheetODSHelper::StringToColor(Value(style, QStringLiteral("svg:stroke-color")));
      if (!hxIsValidColor(color)) color = hxRGB(0x41, 0x71, 0x9C);
      // Percent to an alpha of 0 to 255: 50% gives 127.5, rounded to 128.
      pen.Brush().SetColor(hxColorToAlphaColor(color, int(std::lround(opacity * 255 / 100.0))));
      pen.SetStyle(gppsSolid);
      // The solid style set just before remains when the named dash definition is not found.
      if (stroke == u"dash")
        if (const ThxXMLNodeAttributes* dash = FOwner->FindDrawDefinition(u"draw:stroke-dash", Value(style, QStringLiteral("draw:stroke-dash")))) {
          const int dots1 = dash->GetValueAsInteger(u"draw:dots1", 0), dots2 = dash->GetValueAsInteger(u"draw:dots2", 0);
          int length1 = ThxSpreadSheetODSHelper::StringToSize(dash->GetValueAsString(u"draw:dots1-length"));
          int length2 = ThxSpreadSheetODSHelper::StringToSize(dash->GetValueAsString(u"draw:dots2-length"));
          // A dash that occurs but has no usable length counts as a dot of length 1, so that the
          // tests below can see it.
          if (dots1 > 0) length1 = std::max(length1, 1);
          if (dots2 > 0) length2 = std::max(length2, 1);
          int count2 = dots2;
          // Puts the longer dash first and lets count2 follow the shorter one. Two dots of length
          // 1 and one dash of length 8 become length1 = 8, length2 = 1, count2 = 2, which gives
          // gppsDashDotDot. With a single kind of dash length2 is 0 and the length alone decides
          // between dot and dash.
          if (length2 > 0 && length1 < length2) {
            std::swap(length1, length2);
            count2 = dots1;
          }
          if (length2 != 0 && length2 < 5)
            pen.SetStyle(count2 < 2 ? gppsDashDot : gppsDashDotDot);
          else
            pen.SetStyle(length1 < 5 ? gppsDot : gppsDash);
        }
    }
    const QStringList protect = Value(style, QStringLiteral("style:protect")).split(u' ', Qt::SkipEmptyParts);
    // Starts from the present restrictions, so those the container already has are kept.
    ThxSpreadSheetContainerRestrictions restrictions = container->Restrictions();
    if (protect.contains(QStringLiteral("position"))) restrictions.Include(crNoMove);
    if (protect.contains(QStringLiteral("size"))) restrictions.Include(crNoResize);
    container->SetRestrictions(restrictions);
  }

  // A plain shape matches neither cast and is finished at this point; comments take the text
  // branch along with text boxes.
  if (auto* pictureContainer = dynamic_cast<ThxSpreadSheetPictureContainer*>(container)) {
    pictureContainer->Picture().SetImageHandle(picture.Get());
  } else if (auto* textContainer = dynamic_cast<ThxSpreadSheetCustomTextBoxContainer*>(container)) {
    ThxSpreadSheetCustomTextBox& box = textContainer->TextBox();
    if (style) {
      const QString horizontal = Value(style, QStringLiteral("draw:textarea-horizontal-align"));
      box.SetAlignHorz(horizontal == u"center" ? taCenter : horizontal == u"right" ? taRightJustify : taLeftJustify);
      const QString vertical = Value(style, QStringLiteral("draw:textarea-vertical-align"));
      box.SetAlignVert(vertical == u"middle" ? taVerticalCenter : vertical == u"bottom" ? taAlignBottom : taAlignTop);
      box.SetAutoSize(ThxXMLHelper::DecodeBoolean(Value(style, QStringLiteral("draw:auto-grow-height"))));
      auto padding = [style](const char16_t* AName) { return std::max(0, ThxSpreadSheetODSHelper::StringToSize(Value(style, QString::fromUtf16(AName)))); };
      box.SetContentOffsets(TRect(padding(u"fo:padding-left"), padding(u"fo:padding-top"), padding(u"fo:padding-right"), padding(u"fo:padding-bottom")));
      // Comments pass through here too, but keep their own word wrap setting.
      if (kind == kTextBox) box.SetWordWrap(Value(style, QStringLiteral("fo:wrap-option")) == u"wrap");
    }
    if (textParent) {
      // Not null, because TextParent returns only nodes with a "text:p" child. This first
      // paragraph's alignment stands for the whole box and overrides the one from the graphic
      // style, so it has to come after it.
      const ThxXMLNode* paragraph = textParent->FindChild(u"text:p");
      const QString alignment = FOwner->FindParagraphAlignment(paragraph->Attributes().GetValueAsString(u"text:style-name"));
      if (!alignment.isEmpty()) {
        const ThxSpreadSheetDataAlignHorz align = ThxSpreadSheetODSHelper::StringToAlignHorz(alignment);
        box.SetAlignHorz(align == ssahCenter ? taCenter : align == ssahRight ? taRightJustify : taLeftJustify);
      }
      ThxSpreadSheetODSRichText text(FOwner, FOwner->GetCellStyles().Fonts().DefaultFont());
      text.AppendParagraphs(*textParent);
      box.SetText(FOwner->AddFormattedSharedString(text.Text, text.Runs.Count() > 0 ? &text.Runs : nullptr).Get());
      // The box has one font of its own; it is taken from the first run when that run starts at
      // index 1 and has a font handle.
      if (text.Runs.Count() > 0 && text.Runs.Items(0).StartIndex() == 1)
        if (const ThxSpreadSheetFontHandle* font = text.Runs.Items(0).FontHandle()) box.SetFont(*font);
    }
    if (auto* comment = dynamic_cast<ThxSpreadSheetCommentContainer*>(container)) {
      // A comment stays hidden unless "office:display" says otherwise.
      comment->SetVisible(a.GetValueAsBoolean(u"office:display", false));
      if (const ThxXMLNode* author = ANode.FindChild(u"dc:creator")) {
        QString name;
        author->ForEach([&name](ThxXMLNode* AText) {
          if (AText->Name() == u"#text") name += AText->Text();
        });
        comment->SetAuthor(name.trimmed());
      }
    }
  }

  if (AGroup) {
    // Members are numbered as they are met, which keeps their document order within the shared
    // index. Members of a group without a z-index get no entry and are not moved by Finish.
    if (AGroup->ZIndex >= 0) FZOrder[{AGroup->ZIndex, ++AGroup->Members}] = container;
  } else if (const int index = ZIndex(ANode); index >= 0) {
    ClearZIndex(index);  // a later object of the same z-index takes the place
    FZOrder[{index, 0}] = container;
  }
}

// Turns the sparse z-indexes into consecutive positions, lowest first: an object at 5 and a group
// of two at 9 get 0, 1 and 2. The containers entered must still exist at this point. Clearing the
// map keeps a second call from moving them again.
void ThxSpreadSheetODSReaderDrawingParser::Finish()
{
  int position = 0;
  for (const auto& [index, container] : FZOrder) container->SetIndex(position++);
  FZOrder.clear();
}
