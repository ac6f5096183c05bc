#include "spreadsheet/formats/xlsx/xlsx_comments.h"

#include "platform/core/mul_div.h"
#include "platform/core/streams.h"
#include "platform/core/xml_writer.h"
#include "spreadsheet/core/io/spreadsheet_format_utilities.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/formats/xlsx/xlsx_shared_strings_reader.h"
#include "spreadsheet/formats/xlsx/xlsx_shared_strings_writer.h"
#include "spreadsheet/formats/xlsx/xlsx_styles_writer.h"
#include "spreadsheet/formats/xlsx/xlsx_theme.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace {
const QString NamespaceVML = QStringLiteral("urn:schemas-microsoft-com:vml");
const QString NamespaceOffice = QStringLiteral("urn:schemas-microsoft-com:office:office");
const QString NamespaceExcel = QStringLiteral("urn:schemas-microsoft-com:office:excel");

// The default inner margins of a comment box: 91440, 45720, 91440, 45720 EMU.
const TRect DefaultContentOffsets(10, 5, 10, 5);

const char16_t* const HorzAlignNames[] = {u"Left", u"Right", u"Center"};
const char16_t* const VertAlignNames[] = {u"Top", u"Bottom", u"Center"};
const char16_t* const DashStyleNames[] = {u"solid", u"dash", u"dot", u"dashdot", u"dashdotdot"};

template <std::size_t N>
int LookupName(const char16_t* const (&ATable)[N], QStringView AText, int ADefault)
{
  for (std::size_t i = 0; i < N; ++i)
    if (AText.trimmed().compare(QStringView(ATable[i]), Qt::CaseInsensitive) == 0) return int(i);
  return ADefault;
}

// A boolean of the VML excel namespace: an empty element is true.
bool DecodeVMLBoolean(const QString& AText)
{
  const QString text = AText.trimmed();
  if (text.isEmpty()) return true;
  return text.compare(u"t", Qt::CaseInsensitive) == 0 || text.compare(u"true", Qt::CaseInsensitive) == 0 || text == u"1";
}

// An SVG-like length ("59.25pt", "12px", "1in", a bare number in pixels) in pixels; false when it
// is none.
bool TryDecodeLength(const QString& AText, int& APixels)
{
  static const struct {
    const char16_t* Unit;
    double PixelsPerUnit;
  } Units[] = {{u"pt", 96.0 / 72}, {u"px", 1}, {u"in", 96}, {u"cm", 96 / 2.54}, {u"mm", 96 / 25.4}, {u"pc", 16}, {u"emu", 1.0 / 9525}};
  QString text = AText.trimmed();
  double factor = 1;
  for (const auto& unit : Units)
    if (text.endsWith(QStringView(unit.Unit), Qt::CaseInsensitive)) {
      text.chop(qsizetype(std::char_traits<char16_t>::length(unit.Unit)));
      factor = unit.PixelsPerUnit;
      break;
    }
  double value = 0;
  if (!ThxXMLHelper::TryStrToFloat(text.trimmed(), value) || !std::isfinite(value)) return false;
  const double pixels = value * factor;
  if (std::abs(pixels) > 1e8) return false;
  APixels = int(std::lround(pixels));
  return true;
}

int ValueToPixelsSafe(const QString& AText, int ADefault)
{
  int pixels = ADefault;
  return TryDecodeLength(AText, pixels) ? pixels : ADefault;
}

QString HexColor(ThxAlphaColor AColor)
{
  static const char Digits[] = "0123456789abcdef";
  char text[7] = {'#'};
  for (int i = 0; i < 6; ++i) text[1 + i] = Digits[(AColor >> (20 - 4 * i)) & 0xF];
  return QString::fromLatin1(text, 7);
}

int Alpha(ThxAlphaColor AColor) { return int((AColor >> 24) & 0xFF); }

QString OpacityText(int AAlpha) { return QString::number(MulDiv(AAlpha, 65535, 255)) + u'f'; }

QString Points(int APixels) { return QString::number(ThxValueUnitsHelper::PixelsToPoints(APixels), 'f', 2); }

// "comment": makes the comment container of its cell; "text" gives its text.
class TCommentHandler : public ThxXLSXNodeHandler {
public:
  TCommentHandler(ThxXMLNodeHandler* AParent, ThxXLSXCommentsReader* AOwner) : ThxXLSXNodeHandler(AParent, AOwner), FOwner(AOwner) {}

  void OnAttributes(ThxXmlReader& AReader) override
  {
    const QString reference = AReader.GetAttribute(u"ref");
    int row = -1, column = -1;
    hxSpreadSheetStringToCellReference(reference, row, column);
    if (row < 0 || column < 0 || row > hxSpreadSheetMaxRowIndex || column > hxSpreadSheetMaxColumnIndex) {
      DoError(shxErrorInvalidCellReference, {reference}, ssmtWarning);
      return;
    }
    ThxSpreadSheetTableView* view = FOwner->View();
    try {
      FComment = view->Containers().AddCommentContainer(view->CreateCell(row, column));
    } catch (const EhxSpreadSheetError& E) {
      // A second comment on one cell: that one is dropped, the rest loads.
      Reader()->DoError(E.Message(), ssmtWarning);
      return;
    }
    FComment->SetVisible(false);
    const int author = AReader.GetAttributeAsInteger(u"authorId", -1);
    if (author >= 0 && author < FOwner->Authors().size()) FComment->SetAuthor(FOwner->Authors()[author]);
  }

  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    if (!FComment || AReader.LocalName() != u"text") return nullptr;
    return new TTextHandler(this, Owner(), FComment);
  }

private:
  // "text": the rich text of the comment.
  class TTextHandler : public ThxXLSXFormattedTextHandler {
  public:
    TTextHandler(ThxXMLNodeHandler* AParent, ThxXLSXCustomDocumentReader* AOwner, ThxSpreadSheetCommentContainer* AComment)
      : ThxXLSXFormattedTextHandler(AParent, AOwner), FComment(AComment)
    {
    }
    void OnEnd() override
    {
      ThxSpreadSheetCommentTextBox& textBox = FComment->TextBox();
      textBox.SetText(CreateString().Get());
      if (Runs().Count() > 0)
        if (const ThxSpreadSheetFontHandle* font = Runs().Items(0).FontHandle()) textBox.SetFont(*font);
    }

  private:
    ThxSpreadSheetCommentContainer* FComment;
  };

  ThxXLSXCommentsReader* FOwner;
  ThxSpreadSheetCommentContainer* FComment = nullptr;
};

// "v:shape": one comment box, applied to the comment of its cell at its end.
class TCommentShapeHandler : public ThxXLSXNodeHandler {
public:
  TCommentShapeHandler(ThxXMLNodeHandler* AParent, ThxXLSXCommentContainersReader* AOwner)
    : ThxXLSXNodeHandler(AParent, AOwner), FOwner(AOwner)
  {
    FFill.SetStyle(gpbsSolid);
    FFill.SetColor(hxColorToAlphaColor(clInfoBk));
  }

  void OnAttributes(ThxXmlReader& AReader) override
  {
    if (AReader.GetAttribute(u"o:insetmode").compare(u"auto", Qt::CaseInsensitive) == 0) FContentOffsets = DefaultContentOffsets;
    ReadStyle(AReader.GetAttribute(u"style"));
    QString text;
    if (AReader.TryGetAttribute(u"fillcolor", text)) FFillColor = ThxXLSXVMLHelper::DecodeColor(text);
    if (AReader.TryGetAttribute(u"strokecolor", text)) FStrokeColor = ThxXLSXVMLHelper::DecodeColor(text);
    if (AReader.TryGetAttribute(u"strokeweight", text)) {
      double pixels = 0;
      try {
        pixels = ThxValueUnitsHelper::ValueToPixelsF(text.trimmed());
      } catch (const EhxConvertError&) {
        pixels = -1;
      }
      if (pixels >= 0 && pixels < 1000) FStrokeWidth = float(pixels);
    }
    FFill.SetColor(hxColorToAlphaColor(FFillColor));
  }

  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    const QString& name = AReader.Name();
    if (name == u"v:fill")
      ReadFill(AReader);
    else if (name == u"v:stroke")
      FStrokeStyle = ThxGPPenStyle(ThxSpreadSheetXLSXHelper::StringToVMLDashStyle(AReader.GetAttribute(u"dashstyle")));
    else if (name == u"v:textbox")
      ReadTextBox(AReader);
    else if (name == u"x:ClientData")
      return new TClientDataHandler(this, this);
    return nullptr;
  }

  void OnEnd() override;

  void ClientText(const QString& AName, const QString& AText)
  {
    if (AName == u"x:Anchor") {
      FAnchorPoints = AText.split(u',');
      for (QString& item : FAnchorPoints) item = item.trimmed();
    } else if (AName == u"x:Column" || AName == u"x:Row") {
      int value = -1;
      if (!ThxXMLHelper::TryStrToInt(AText.trimmed(), value)) value = -1;
      (AName == u"x:Column" ? FColumn : FRow) = value;
    } else if (AName == u"x:TextHAlign")
      FAlignHorz = TAlignment(LookupName(HorzAlignNames, AText, 0));
    else if (AName == u"x:TextVAlign")
      FAlignVert = TVerticalAlignment(LookupName(VertAlignNames, AText, 0));
    else if (AName == u"x:MoveWithCells")
      FMoveWithCells = DecodeVMLBoolean(AText);
    else if (AName == u"x:SizeWithCells")
      FSizeWithCells = DecodeVMLBoolean(AText);
    else if (AName == u"x:Visible")
      FVisible = DecodeVMLBoolean(AText);
  }

private:
  // "x:ClientData": its children are texts.
  class TClientDataHandler : public ThxXMLNodeHandler {
  public:
    TClientDataHandler(ThxXMLNodeHandler* AParent, TCommentShapeHandler* AOwner) : ThxXMLNodeHandler(AParent), FOwner(AOwner) {}
    ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override { return new TTextHandler(this, FOwner, AReader.Name()); }

  private:
    class TTextHandler : public ThxXMLNodeHandler {
    public:
      TTextHandler(ThxXMLNodeHandler* AParent, TCommentShapeHandler* AOwner, const QString& AName)
        : ThxXMLNodeHandler(AParent), FOwner(AOwner), FName(AName)
      {
      }
      void OnText(ThxXmlReader& AReader) override
      {
        if (FText.size() < 4096) FText += AReader.ActualValue();
      }
      void OnEnd() override { FOwner->ClientText(FName, FText); }

    private:
      TCommentShapeHandler* FOwner;
      QString FName, FText;
    };
    TCommentShapeHandler* FOwner;
  };

  void ReadStyle(const QString& AStyle)
  {
    QHash<QString, QString> pairs;
    for (const QString& item : AStyle.split(u';', Qt::SkipEmptyParts)) {
      const qsizetype colon = item.indexOf(u':');
      if (colon < 0) continue;
      pairs.insert(item.left(colon).trimmed().toLower(), item.mid(colon + 1).trimmed());
    }
    const QString visibility = pairs.value(QStringLiteral("visibility"));
    if (!visibility.isEmpty()) FStyleVisible = visibility.compare(u"hidden", Qt::CaseInsensitive) != 0;
    if (pairs.value(QStringLiteral("position")).compare(u"absolute", Qt::CaseInsensitive) != 0) return;
    FAbsolutePointAssigned = true;
    int left = 0, top = 0, value = 0;
    if (TryDecodeLength(pairs.value(QStringLiteral("margin-left")), value)) left = value;
    if (TryDecodeLength(pairs.value(QStringLiteral("margin-top")), value)) top = value;
    FAbsolutePoint1 = TPoint(left, top);
    if (TryDecodeLength(pairs.value(QStringLiteral("margin-right")), value))
      FAbsolutePoint2.X = value - left;
    else if (TryDecodeLength(pairs.value(QStringLiteral("width")), value))
      FAbsolutePoint2.X = value;
    if (TryDecodeLength(pairs.value(QStringLiteral("margin-bottom")), value))
      FAbsolutePoint2.Y = value - top;
    else if (TryDecodeLength(pairs.value(QStringLiteral("height")), value))
      FAbsolutePoint2.Y = value;
  }

  void ReadFill(const ThxXmlReader& AReader)
  {
    const int alpha = ThxXLSXVMLHelper::DecodeOpacity(AReader.GetAttribute(u"opacity"));
    const int alpha2 = ThxXLSXVMLHelper::DecodeOpacity(AReader.GetAttribute(u"o:opacity2"));
    const ThxAlphaColor color1 = hxColorToAlphaColor(FFillColor, alpha);
    const ThxAlphaColor color2 = hxColorToAlphaColor(ThxXLSXVMLHelper::DecodeColor(AReader.GetAttribute(u"color2")), alpha2);
    const QString type = AReader.GetAttribute(u"type").trimmed();
    ThxGPBrush brush;
    brush.SetColor(color1);
    if (type.compare(u"gradient", Qt::CaseInsensitive) == 0) {
      brush.SetStyle(gpbsGradient);
      std::vector<ThxGPGradientPoint> points{{0, color1}, {1, color2}};
      double angle = 0;
      if (!ThxXMLHelper::TryStrToFloat(AReader.GetAttribute(u"angle").trimmed(), angle) || !std::isfinite(angle)) angle = 0;
      angle = std::fmod(angle, 360);
      if (angle < 0) angle += 360;
      QString focusText = AReader.GetAttribute(u"focus");
      focusText.remove(u'%');
      int focus = 0;
      if (!ThxXMLHelper::TryStrToInt(focusText.trimmed(), focus)) focus = 0;
      const int sector = int(std::lround(angle / 45));
      if (sector == 3 || sector == 7)
        focus = 100 - focus;
      else if (sector != 1 && sector != 5)
        angle += 90;
      if (focus >= 50) angle += 180;
      // As for a DrawingML linear gradient: the sector picks the mode, the lower half reverses.
      const int s = int(std::lround(std::fmod(angle, 360) / 45)) % 8;
      switch (s) {
        case 1: case 5: brush.SetGradientMode(gpbgmForwardDiagonal); break;
        case 2: case 6: brush.SetGradientMode(gpbgmVertical); break;
        case 3: case 7: brush.SetGradientMode(gpbgmBackwardDiagonal); break;
        default: brush.SetGradientMode(gpbgmHorizontal); break;
      }
      if (s >= 4 && s <= 7) {
        std::reverse(points.begin(), points.end());
        for (auto& point : points) point.Offset = 1 - point.Offset;
      }
      brush.SetGradientPoints(points);
    } else if (type.compare(u"tile", Qt::CaseInsensitive) == 0 || type.compare(u"pattern", Qt::CaseInsensitive) == 0) {
      QImage image = LoadPicture(AReader.GetAttribute(u"o:relid"));
      if (!image.isNull()) {
        if (type.compare(u"pattern", Qt::CaseInsensitive) == 0) {
          // Black pixels take the first colour, the others the second.
          image = image.convertToFormat(QImage::Format_ARGB32);
          for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
              image.setPixel(x, y, (image.pixel(x, y) & 0xFFFFFF) == 0 ? color1 : color2);
        }
        brush.SetStyle(gpbsTexture);
        brush.SetTexture(image);
      } else
        brush.SetStyle(gpbsSolid);
    } else
      brush.SetStyle(gpbsSolid);
    FFill.Assign(brush);
  }

  QImage LoadPicture(const QString& AId)
  {
    const ThxXLSXRelationship* relationship = Owner()->Rels().Find(AId);
    if (!relationship || !Reader()->FileExists(relationship->Target)) {
      DoError(shxErrorPictureCannotBeFound, {Owner()->FileName() + u':' + (relationship ? relationship->Target : AId)}, ssmtWarning);
      return QImage();
    }
    std::unique_ptr<hxMemoryStream> data = Reader()->ReadFile(relationship->Target);
    QImage image;
    if (!image.loadFromData(data->Data()) || image.width() > 4096 || image.height() > 4096) return QImage();
    return image;
  }

  void ReadTextBox(const ThxXmlReader& AReader)
  {
    QString text;
    if (AReader.TryGetAttribute(u"inset", text)) {
      const QStringList items = text.split(u',');
      int values[4] = {FContentOffsets.Left, FContentOffsets.Top, FContentOffsets.Right, FContentOffsets.Bottom};
      for (int i = 0; i < std::min<int>(4, int(items.size())); ++i)
        if (!items[i].trimmed().isEmpty()) values[i] = std::clamp(ValueToPixelsSafe(items[i], values[i]), 0, 10000);
      FContentOffsets = TRect(values[0], values[1], values[2], values[3]);
    }
    if (AReader.TryGetAttribute(u"style", text)) {
      FAutoSize = false;
      for (const QString& item : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = item.indexOf(u':');
        if (colon >= 0 && item.left(colon).trimmed().compare(u"mso-fit-shape-to-text", Qt::CaseInsensitive) == 0)
          FAutoSize = item.mid(colon + 1).trimmed() == u"t";
      }
    }
  }

  ThxXLSXCommentContainersReader* FOwner;
  int FColumn = -1, FRow = -1;
  TPoint FAbsolutePoint1, FAbsolutePoint2;
  bool FAbsolutePointAssigned = false;
  QStringList FAnchorPoints;
  bool FMoveWithCells = false, FSizeWithCells = false, FVisible = false;
  int FStyleVisible = -1;
  TAlignment FAlignHorz = taLeftJustify;
  TVerticalAlignment FAlignVert = taAlignTop;
  bool FAutoSize = false;
  TRect FContentOffsets = DefaultContentOffsets;
  TColor FFillColor = clInfoBk;
  ThxGPBrush FFill;
  TColor FStrokeColor = clBlack;
  ThxGPPenStyle FStrokeStyle = gppsSolid;
  float FStrokeWidth = 1;
};

void TCommentShapeHandler::OnEnd()
{
  ThxSpreadSheetTableView* view = FOwner->View();
  ThxSpreadSheetCommentContainer* comment = FRow >= 0 && FColumn >= 0 ? view->Containers().FindCommentContainer(FRow, FColumn) : nullptr;
  if (!comment) return;
  comment->BeginChanging();
  struct TEnd {
    ThxSpreadSheetContainer* C;
    ~TEnd() noexcept(false) { C->EndChanging(); }
  } end{comment};
  comment->Shape().Brush().Assign(FFill);
  ThxGPPen& pen = comment->Shape().Pen();
  pen.Brush().SetStyle(gpbsSolid);
  pen.Brush().SetColor(hxColorToAlphaColor(FStrokeColor));
  pen.SetStyle(FStrokeStyle);
  pen.SetWidth(FStrokeWidth);
  comment->SetVisible(FVisible);
  auto point = [](const QString& AText) {
    int value = 0;
    return ThxXMLHelper::TryStrToInt(AText, value) ? value : 0;
  };
  if (FAbsolutePointAssigned) {
    comment->SetAnchorType(catAbsolute);
    comment->AnchorPoint1().SetCell(nullptr);
    comment->AnchorPoint1().SetOffset(FAbsolutePoint1);
    comment->AnchorPoint2().SetCell(nullptr);
    comment->AnchorPoint2().SetOffset(TPoint(std::max(FAbsolutePoint2.X, 0), std::max(FAbsolutePoint2.Y, 0)));
  }
  // The elements name what the box does not do: "x:MoveWithCells" keeps it in place (absolute),
  // "x:SizeWithCells" alone lets it move with its cell without resizing (one cell).
  const ThxSpreadSheetContainerAnchorType type = FMoveWithCells ? catAbsolute : FSizeWithCells ? catOneCell : catTwoCell;
  // A box that stays in place at the position of its style needs no cells.
  if (FAnchorPoints.size() == 8 && !(FAbsolutePointAssigned && type == catAbsolute)) {
    const int left = point(FAnchorPoints[0]), top = point(FAnchorPoints[2]);
    const int right = point(FAnchorPoints[4]), bottom = point(FAnchorPoints[6]);
    auto valid = [](int AColumn, int ARow) {
      return AColumn >= 0 && AColumn <= hxSpreadSheetMaxColumnIndex && ARow >= 0 && ARow <= hxSpreadSheetMaxRowIndex;
    };
    if (valid(left, top) && valid(right, bottom)) {
      comment->SetAnchorType(catTwoCell);
      comment->AnchorPoint1().SetCell(view->CreateCell(top, left));
      comment->AnchorPoint1().SetOffset(TPoint(point(FAnchorPoints[1]), point(FAnchorPoints[3])));
      comment->AnchorPoint2().SetCell(view->CreateCell(bottom, right));
      comment->AnchorPoint2().SetOffset(TPoint(point(FAnchorPoints[5]), point(FAnchorPoints[7])));
    } else
      DoError(shxErrorInvalidAnchorDefinition, {}, ssmtWarning);
  }
  if (type != comment->AnchorType()) {
    const TRect bounds = comment->Calculator().CalculateBounds();
    comment->SetAnchorType(type);
    comment->Calculator().UpdateAnchors(bounds);
  }
  // After the anchors: placing the box otherwise would end its automatic fit.
  ThxSpreadSheetCommentTextBox& textBox = comment->TextBox();
  textBox.SetContentOffsets(FContentOffsets);
  textBox.SetAlignHorz(FAlignHorz);
  textBox.SetAlignVert(FAlignVert);
  textBox.SetAutoSize(FAutoSize);
}
}  // namespace

// ---------------------------------------------------------------------------------------------

TColor ThxXLSXVMLHelper::DecodeColor(const QString& AValue)
{
  QString text = AValue.trimmed();
  const qsizetype space = text.indexOf(u' ');
  if (space >= 0) text.truncate(space);
  if (text.startsWith(u'#')) {
    try {
      const TColor color = ThxXLSXUtils::DecodeColor(text.mid(1).left(6));
      return color == clNone ? clBlack : color;
    } catch (const EhxConvertError&) {
      return clBlack;
    }
  }
  if (text.compare(u"infoBackground", Qt::CaseInsensitive) == 0) return clInfoBk;
  static const struct {
    const char16_t* Name;
    TColor Color;
  } Names[] = {{u"black", clBlack}, {u"maroon", clMaroon}, {u"green", clGreen}, {u"olive", clOlive}, {u"navy", clNavy},
               {u"purple", clPurple}, {u"teal", clTeal}, {u"gray", clGray}, {u"silver", clSilver}, {u"red", clRed},
               {u"lime", clLime}, {u"yellow", clYellow}, {u"blue", clBlue}, {u"fuchsia", clFuchsia}, {u"aqua", clAqua},
               {u"white", clWhite}};
  for (const auto& item : Names)
    if (text.compare(QStringView(item.Name), Qt::CaseInsensitive) == 0) return item.Color;
  TColor color = clBlack;
  if (!text.isEmpty() && hxXLSXTryGetSystemColor(text, color)) return color;
  return clBlack;
}

int ThxXLSXVMLHelper::DecodeOpacity(const QString& AValue)
{
  const QString text = AValue.trimmed();
  if (text.isEmpty()) return 255;
  int value = 0;
  if (text.endsWith(u'%')) {
    double percent = 0;
    if (!ThxXMLHelper::TryStrToFloat(text.chopped(1).trimmed(), percent) || !std::isfinite(percent)) return 255;
    value = MulDiv(255, int(std::clamp(std::lround(percent), -1000L, 1000L)), 100);
  } else if (text.endsWith(u'f', Qt::CaseInsensitive)) {
    if (!ThxXMLHelper::TryStrToInt(text.chopped(1).trimmed(), value)) return 255;
    value = MulDiv(255, std::clamp(value, -1000000, 1000000), 65535);
  } else if (!ThxXMLHelper::TryStrToInt(text, value))
    return 255;
  return std::clamp(value, 0, 255);
}

// ---------------------------------------------------------------------------------------------

int ThxXLSXItemPositions::IndexAt(qint64 APosition, int& AOffset)
{
  const qint64 position = std::max<qint64>(APosition, 0);
  const int maximum = FItems.GetMaxItemIndex();
  // The positions of the items in order, as far as the position needs (in order each costs little).
  while (int(FPositions.size()) <= maximum && (FPositions.empty() || FPositions.back() <= position))
    FPositions.push_back(FItems.GetPosition(int(FPositions.size())));
  // The last item whose position is not beyond the position.
  const auto it = std::upper_bound(FPositions.begin(), FPositions.end(), position);
  const int index = std::max(0, int(it - FPositions.begin()) - 1);
  AOffset = int(std::clamp<qint64>(position - FPositions[std::size_t(index)], 0, 100000));
  return index;
}

ThxXLSXWriterWorksheetTableViewLegacyDrawingBuilder::~ThxXLSXWriterWorksheetTableViewLegacyDrawingBuilder() = default;

ThxXLSXCommentsReader::ThxXLSXCommentsReader(const QString& AFileName, ThxSpreadSheetXLSXReader* AOwner, ThxSpreadSheetTableView* AView)
  : ThxXLSXCustomDocumentReader(AFileName, AOwner, nullptr), FView(AView)
{
}

void ThxXLSXCommentsReader::InitializeHandlers(ThxXMLNodeHandlers& AHandlers)
{
  AHandlers.Add(QStringLiteral("authors"), [this](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
    auto* authors = new ThxXMLNodeHandler(AParent);
    authors->Handlers().AddText(QStringLiteral("author"), [this](const QString& AText) { FAuthors.append(AText); }, true);
    return authors;
  });
  AHandlers.Add(QStringLiteral("commentList"), [this](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
    auto* list = new ThxXMLNodeHandler(AParent);
    list->Handlers().Add(QStringLiteral("comment"), [this](ThxXMLNodeHandler* AList, ThxXmlReader&) -> ThxXMLNodeHandler* {
      return new TCommentHandler(AList, this);
    });
    return list;
  });
}

ThxXLSXCommentContainersReader::ThxXLSXCommentContainersReader(const QString& AFileName, ThxSpreadSheetXLSXReader* AOwner,
                                                               ThxSpreadSheetTableView* AView)
  : ThxXLSXCustomDocumentReader(AFileName, AOwner, nullptr), FView(AView)
{
}

void ThxXLSXCommentContainersReader::InitializeHandlers(ThxXMLNodeHandlers& AHandlers)
{
  AHandlers.Add(QStringLiteral("v:shape"), [this](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
    return new TCommentShapeHandler(AParent, this);
  });
}

// ---------------------------------------------------------------------------------------------

ThxXLSXWriterWorksheetTableViewCommentsBuilder::ThxXLSXWriterWorksheetTableViewCommentsBuilder(
  ThxSpreadSheetXLSXWriter* AOwner, ThxXLSXRelationships* AOwnerRels, const QString& ATargetFileName,
  const std::vector<ThxSpreadSheetCommentContainer*>& AComments)
  : ThxXLSXWriterCustomXMLBuilder(AOwner, AOwnerRels, ATargetFileName), FComments(AComments)
{
}

void ThxXLSXWriterWorksheetTableViewCommentsBuilder::ExecuteCore(ThxXmlWriter& AWriter)
{
  // Authors are told apart exactly: "Ann" and "ANN" are two.
  QStringList authors;
  QHash<QString, int> authorIndex;
  for (const ThxSpreadSheetCommentContainer* comment : FComments)
    if (!authorIndex.contains(comment->Author())) {
      authorIndex.insert(comment->Author(), int(authors.size()));
      authors.append(comment->Author());
    }
  AWriter.WriteStartElement(QStringLiteral("comments"));
  AWriter.WriteAttributeString(QStringLiteral("xmlns"), hxXLSX::NamespaceMain);
  AWriter.WriteStartElement(QStringLiteral("authors"));
  for (const QString& author : authors) AWriter.WriteElementString(QStringLiteral("author"), author);
  AWriter.WriteEndElement();
  AWriter.WriteStartElement(QStringLiteral("commentList"));
  for (const ThxSpreadSheetCommentContainer* comment : FComments) {
    const ThxSpreadSheetCell* cell = comment->Cell();
    AWriter.WriteStartElement(QStringLiteral("comment"));
    AWriter.WriteAttributeString(QStringLiteral("ref"), hxSpreadSheetCellReference(cell->RowIndex(), cell->ColumnIndex()));
    AWriter.WriteAttributeInteger(QStringLiteral("authorId"), authorIndex.value(comment->Author()));
    AWriter.WriteAttributeInteger(QStringLiteral("shapeId"), 0);
    AWriter.WriteStartElement(QStringLiteral("text"));
    const ThxSpreadSheetCommentTextBox& textBox = comment->TextBox();
    const ThxSpreadSheetSharedString* text = textBox.Text();
    if (text && text->Kind() == 1)
      ThxXLSXWriterFormattedStringBuilder::Write(AWriter, *static_cast<const ThxSpreadSheetFormattedSharedString*>(text));
    else {
      AWriter.WriteStartElement(QStringLiteral("r"));
      if (const ThxSpreadSheetFontHandle* font = textBox.Font())
        ThxXLSXWriterStylesBuilder::WriteFont(AWriter, QStringLiteral("rPr"), font, QStringLiteral("rFont"));
      AWriter.WriteElementString(QStringLiteral("t"), textBox.TextAsString());
      AWriter.WriteEndElement();
    }
    AWriter.WriteEndElement();
    AWriter.WriteEndElement();
  }
  AWriter.WriteEndElement();
  AWriter.WriteEndElement();
}

ThxXLSXWriterWorksheetTableViewLegacyDrawingBuilder::ThxXLSXWriterWorksheetTableViewLegacyDrawingBuilder(
  ThxSpreadSheetXLSXWriter* AOwner, ThxXLSXRelationships* AOwnerRels, const QString& ATargetFileName,
  const std::vector<ThxSpreadSheetCommentContainer*>& AComments)
  : ThxXLSXWriterCustomXMLBuilder(AOwner, AOwnerRels, ATargetFileName), FComments(AComments)
{
}

void ThxXLSXWriterWorksheetTableViewLegacyDrawingBuilder::ExecuteCore(ThxXmlWriter& AWriter)
{
  AWriter.WriteStartElement(QStringLiteral("xml"));
  AWriter.WriteAttributeString(QStringLiteral("xmlns:v"), NamespaceVML);
  AWriter.WriteAttributeString(QStringLiteral("xmlns:o"), NamespaceOffice);
  AWriter.WriteAttributeString(QStringLiteral("xmlns:x"), NamespaceExcel);
  AWriter.WriteStartElement(QStringLiteral("o:shapelayout"));
  AWriter.WriteAttributeString(QStringLiteral("v:ext"), QStringLiteral("edit"));
  AWriter.WriteStartElement(QStringLiteral("o:idmap"));
  AWriter.WriteAttributeString(QStringLiteral("v:ext"), QStringLiteral("edit"));
  AWriter.WriteAttributeString(QStringLiteral("data"), QStringLiteral("1"));
  AWriter.WriteEndElement();
  AWriter.WriteEndElement();
  AWriter.WriteStartElement(QStringLiteral("v:shapetype"));
  AWriter.WriteAttributeString(QStringLiteral("id"), QStringLiteral("_x0000_t202"));
  AWriter.WriteAttributeString(QStringLiteral("coordsize"), QStringLiteral("21600,21600"));
  AWriter.WriteAttributeString(QStringLiteral("o:spt"), QStringLiteral("202"));
  AWriter.WriteAttributeString(QStringLiteral("path"), QStringLiteral("m,l,21600r21600,l21600,xe"));
  AWriter.WriteStartElement(QStringLiteral("v:stroke"));
  AWriter.WriteAttributeString(QStringLiteral("joinstyle"), QStringLiteral("miter"));
  AWriter.WriteEndElement();
  AWriter.WriteStartElement(QStringLiteral("v:path"));
  AWriter.WriteAttributeString(QStringLiteral("gradientshapeok"), QStringLiteral("t"));
  AWriter.WriteAttributeString(QStringLiteral("o:connecttype"), QStringLiteral("rect"));
  AWriter.WriteEndElement();
  AWriter.WriteEndElement();
  // The z-order of each comment, found once (a container's own index is a search of its list).
  FIndexes.clear();
  if (!FComments.empty())
    if (const ThxSpreadSheetContainers* list = FComments.front()->Containers())
      for (int i = 0; i < list->Count(); ++i) FIndexes.insert(list->Item(i), i);
  for (ThxSpreadSheetCommentContainer* comment : FComments) WriteComment(AWriter, comment);
  AWriter.WriteEndElement();
}

void ThxXLSXWriterWorksheetTableViewLegacyDrawingBuilder::WriteComment(ThxXmlWriter& AWriter, ThxSpreadSheetCommentContainer* AComment)
{
  const TRect bounds = AComment->Calculator().CalculateBounds();
  const ThxSpreadSheetShape& shape = AComment->Shape();
  const ThxGPBrush& brush = shape.Brush();
  const ThxGPPen& pen = shape.Pen();
  const ThxSpreadSheetCommentTextBox& textBox = AComment->TextBox();
  AWriter.WriteStartElement(QStringLiteral("v:shape"));
  AWriter.WriteAttributeString(QStringLiteral("type"), QStringLiteral("#_x0000_t202"));
  AWriter.WriteAttributeString(QStringLiteral("style"),
                               QStringLiteral("position:absolute;margin-left:") + Points(bounds.Left) + QStringLiteral("pt;margin-top:") +
                                 Points(bounds.Top) + QStringLiteral("pt;width:") + Points(bounds.Width()) + QStringLiteral("pt;height:") +
                                 Points(bounds.Height()) + QStringLiteral("pt;z-index:") + QString::number(FIndexes.value(AComment, -1) + 1) +
                                 QStringLiteral(";visibility:") + (AComment->Visible() ? QStringLiteral("visible") : QStringLiteral("hidden")) +
                                 u';');
  const bool gradient = brush.Style() == gpbsGradient && brush.GradientPoints().size() >= 2;
  if (brush.Style() == gpbsSolid)
    AWriter.WriteAttributeString(QStringLiteral("fillcolor"), HexColor(brush.Color()));
  else if (gradient)
    AWriter.WriteAttributeString(QStringLiteral("fillcolor"), HexColor(brush.GradientPoints().front().Color));
  if (pen.Brush().Style() == gpbsSolid) AWriter.WriteAttributeString(QStringLiteral("strokecolor"), HexColor(pen.Brush().Color()));
  AWriter.WriteAttributeString(QStringLiteral("strokeweight"), QString::number(ThxValueUnitsHelper::PixelsToPoints(pen.Width()), 'f', 2) + QStringLiteral("pt"));
  // The fill.
  AWriter.WriteStartElement(QStringLiteral("v:fill"));
  static const char16_t* const FillTypes[] = {u"solid", u"gradient", u"tile", u"solid"};
  AWriter.WriteAttributeString(QStringLiteral("type"), QString::fromUtf16(FillTypes[brush.Style()]));
  if (brush.Style() == gpbsSolid && Alpha(brush.Color()) != 255)
    AWriter.WriteAttributeString(QStringLiteral("opacity"), OpacityText(Alpha(brush.Color())));
  else if (brush.Style() == gpbsClear)
    AWriter.WriteAttributeString(QStringLiteral("opacity"), OpacityText(0));
  if (gradient) {
    const ThxGPGradientPoint& first = brush.GradientPoints().front();
    const ThxGPGradientPoint& last = brush.GradientPoints().back();
    if (Alpha(first.Color) != 255) AWriter.WriteAttributeString(QStringLiteral("opacity"), OpacityText(Alpha(first.Color)));
    AWriter.WriteAttributeString(QStringLiteral("color2"), HexColor(last.Color));
    if (Alpha(last.Color) != 255) AWriter.WriteAttributeString(QStringLiteral("o:opacity2"), OpacityText(Alpha(last.Color)));
    static const int Angles[] = {270, 180, 225, 135};
    AWriter.WriteAttributeInteger(QStringLiteral("angle"), Angles[brush.GradientMode()]);
  }
  if (brush.Style() == gpbsTexture && !brush.Texture().isNull()) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    brush.Texture().save(&buffer, "PNG");
    const QString target = Writer()->WriteImage(png, QStringLiteral("png"));
    AWriter.WriteAttributeString(QStringLiteral("o:relid"), Rels().AddNew(u'/' + target, hxXLSX::RelationshipTypeImage));
    AWriter.WriteAttributeString(QStringLiteral("o:title"), QString());
  }
  AWriter.WriteEndElement();
  AWriter.WriteStartElement(QStringLiteral("v:stroke"));
  AWriter.WriteAttributeString(QStringLiteral("dashstyle"), QString::fromUtf16(DashStyleNames[pen.Style()]));
  AWriter.WriteEndElement();
  AWriter.WriteStartElement(QStringLiteral("v:path"));
  AWriter.WriteAttributeString(QStringLiteral("o:connecttype"), QStringLiteral("none"));
  AWriter.WriteEndElement();
  // The text box.
  AWriter.WriteStartElement(QStringLiteral("v:textbox"));
  const TRect& offsets = textBox.ContentOffsets();
  if (!(offsets == DefaultContentOffsets))
    // Points keep whole pixels exactly (millimetres would round them).
    AWriter.WriteAttributeString(QStringLiteral("inset"), QStringLiteral("%1pt,%2pt,%3pt,%4pt")
                                                            .arg(Points(offsets.Left), Points(offsets.Top), Points(offsets.Right), Points(offsets.Bottom)));
  if (textBox.AutoSize()) AWriter.WriteAttributeString(QStringLiteral("style"), QStringLiteral("mso-fit-shape-to-text:t"));
  AWriter.WriteStartElement(QStringLiteral("div"));
  AWriter.WriteAttributeString(QStringLiteral("style"), QStringLiteral("text-align:") + QString::fromUtf16(HorzAlignNames[textBox.AlignHorz()]).toLower());
  AWriter.WriteEndElement();
  AWriter.WriteEndElement();
  // The client data.
  AWriter.WriteStartElement(QStringLiteral("x:ClientData"));
  AWriter.WriteAttributeString(QStringLiteral("ObjectType"), QStringLiteral("Note"));
  if (AComment->AnchorType() == catAbsolute) AWriter.WriteElementString(QStringLiteral("x:MoveWithCells"), QString());
  if (AComment->AnchorType() != catTwoCell) AWriter.WriteElementString(QStringLiteral("x:SizeWithCells"), QString());
  ThxSpreadSheetTableView* view = AComment->TableView();
  int left = 0, top = 0, right = 0, bottom = 0;
  int leftOffset = 0, topOffset = 0, rightOffset = 0, bottomOffset = 0;
  if (view) {
    if (!FColumnPositions || &FColumnPositions->Items() != &view->Columns()) {
      FColumnPositions = std::make_unique<ThxXLSXItemPositions>(view->Columns());
      FRowPositions = std::make_unique<ThxXLSXItemPositions>(view->Rows());
    }
    left = FColumnPositions->IndexAt(bounds.Left, leftOffset);
    top = FRowPositions->IndexAt(bounds.Top, topOffset);
    right = FColumnPositions->IndexAt(bounds.Right, rightOffset);
    bottom = FRowPositions->IndexAt(bounds.Bottom, bottomOffset);
  }
  QString anchor;
  for (const int value : {left, leftOffset, top, topOffset, right, rightOffset, bottom, bottomOffset}) {
    if (!anchor.isEmpty()) anchor += u", ";
    anchor += QString::number(value);
  }
  AWriter.WriteElementString(QStringLiteral("x:Anchor"), anchor);
  AWriter.WriteElementString(QStringLiteral("x:AutoFill"), QStringLiteral("False"));
  AWriter.WriteElementString(QStringLiteral("x:TextHAlign"), QString::fromUtf16(HorzAlignNames[textBox.AlignHorz()]));
  AWriter.WriteElementString(QStringLiteral("x:TextVAlign"), QString::fromUtf16(VertAlignNames[textBox.AlignVert()]));
  AWriter.WriteElementString(QStringLiteral("x:Row"), QString::number(AComment->Cell()->RowIndex()));
  AWriter.WriteElementString(QStringLiteral("x:Column"), QString::number(AComment->Cell()->ColumnIndex()));
  if (AComment->Visible()) AWriter.WriteElementString(QStringLiteral("x:Visible"), QString());
  AWriter.WriteEndElement();
  AWriter.WriteEndElement();
}
