/*
 * Loads and saves the cell comments of a table sheet, which the format splits into an XML part
 * with authors and texts and a VML drawing with one box per comment. On reading, the comments part
 * creates a hidden comment container per cell; the drawing part then finds that container by row
 * and column and gives it fill, border, place, alignment and visibility. The comments must
 * therefore be read before the drawing, because a box without a container is skipped. The handlers
 * are reused from element to element, so each one resets its state when an element starts. On
 * writing, two builders take a list of containers and produce the two parts, with the cell as the
 * link between them.
 */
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
#include <charconv>
#include <cmath>

namespace {
// The writer binds these namespaces to the prefixes v, o and x. The reading side compares prefixed
// names such as "v:fill" as plain text, so both sides depend on the same prefixes.
const QString NamespaceVML = QStringLiteral("urn:schemas-microsoft-com:vml");
const QString NamespaceOffice = QStringLiteral("urn:schemas-microsoft-com:office:office");
const QString NamespaceExcel = QStringLiteral("urn:schemas-microsoft-com:office:excel");

// The default inner margins of a comment box: 91440, 45720, 91440, 45720 EMU.
const TRect DefaultContentOffsets(10, 5, 10, 5);

// The place of a name is cast to TAlignment or TVerticalAlignment, so the order here must follow
// those enumerations: right comes before center, and bottom before center.
const char16_t* const HorzAlignNames[] = {u"Left", u"Right", u"Center"};
const char16_t* const VertAlignNames[] = {u"Top", u"Bottom", u"Center"};

// Gives the index of AText in the table, without regard to case or surrounding blanks, so " center
// " gives 2 in HorzAlignNames. A text that is not in the table gives ADefault.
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
  // Whatever is neither empty nor one of these three spellings counts as false.
  return text.compare(u"t", Qt::CaseInsensitive) == 0 || text.compare(u"true", Qt::CaseInsensitive) == 0 || text == u"1";
}

// An SVG-like length ("59.25pt", "12px", "1in", a bare number in pixels) in pixels; false when it
// is none.
bool TryDecodeLength(QStringView AText, int& APixels)
{
  // Factors for 96 pixels per inch: "59.25pt" gives 59.25 * 96 / 72 = 79 pixels, and 9525 EMU make
  // one pixel. No unit is the ending of another, so the order of the table does not matter.
  static const struct {
    const char16_t* Unit;
    double PixelsPerUnit;
  } Units[] = {{u"pt", 96.0 / 72}, {u"px", 1}, {u"in", 96}, {u"cm", 96 / 2.54}, {u"mm", 96 / 25.4}, {u"pc", 16}, {u"emu", 1.0 / 9525}};
  QStringView text = AText.trimmed();
  // Stays 1 when no unit matches, which makes a bare number a count of pixels.
  double factor = 1;
  for (const auto& unit : Units)
    if (text.endsWith(QStringView(unit.Unit), Qt::CaseInsensitive)) {
      // Only the unit is cut off here; a blank between number and unit, as in "12 px", goes with
      // the trim before the conversion.
      text.chop(qsizetype(std::char_traits<char16_t>::length(unit.Unit)));
      factor = unit.PixelsPerUnit;
      break;
    }
  double value = 0;
  if (!ThxXMLHelper::TryStrToFloat(text.trimmed(), value) || !std::isfinite(value)) return false;
  const double pixels = value * factor;
  // Keeps the result well inside the range of int. Differences of two such lengths, which
  // ReadStyle takes, still fit as well.
  if (std::abs(pixels) > 1e8) return false;
  // APixels is set only on success, so a caller's value survives a text that is no length.
  APixels = int(std::lround(pixels));
  return true;
}

// The same conversion for callers that want a value in any case: a text that is no length gives
// ADefault.
int ValueToPixelsSafe(QStringView AText, int ADefault)
{
  int pixels = ADefault;
  return TryDecodeLength(AText, pixels) ? pixels : ADefault;
}

// The decimal digits of a number, appended.
void AppendInteger(QString& AText, qint64 AValue)
{
  // The longest qint64, the lowest negative one, takes 20 characters. to_chars writes no
  // terminator, so the length comes from the end pointer it returns.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, AValue);
  AText.append(QLatin1StringView(buffer, qsizetype(result.ptr - buffer)));
}

// Pixels as points with two decimals ("59.25"): a pixel is exactly 0.75 points.
void AppendPoints(QString& AText, int APixels)
{
  // Whole hundredths of a point avoid floating point altogether: 79 pixels give 5925, written as
  // "59.25".
  const qint64 hundredths = qint64(APixels) * 75;
  // The sign is written apart from the digits because the integer part can be zero: -1 pixel is
  // -75 hundredths and must become "-0.75", while -75 / 100 alone would give 0.
  if (hundredths < 0) AText += u'-';
  const qint64 magnitude = hundredths < 0 ? -hundredths : hundredths;
  AppendInteger(AText, magnitude / 100);
  const int rest = int(magnitude % 100);
  const char16_t decimals[] = {u'.', char16_t(u'0' + rest / 10), char16_t(u'0' + rest % 10)};
  AText.append(QStringView(decimals, 3));
}

// "#rrggbb", appended.
void AppendHexColor(QString& AText, ThxAlphaColor AColor)
{
  static const char Digits[] = "0123456789abcdef";
  char16_t text[7] = {u'#'};
  // Takes the six hexadecimal digits from the highest down, with shifts 20, 16 and so on to 0. The
  // alpha byte above them is dropped; callers write it as an opacity attribute.
  for (int i = 0; i < 6; ++i) text[1 + i] = char16_t(Digits[(AColor >> (20 - 4 * i)) & 0xF]);
  AText.append(QStringView(text, 7));
}

// The alpha value is the top byte of the colour: 0 is transparent, 255 opaque.
int Alpha(ThxAlphaColor AColor) { return int((AColor >> 24) & 0xFF); }

// Opacity as a fraction of 65535 with the suffix "f". Since 65535 is 255 * 257, the step loses
// nothing: 128 becomes "32896f", and DecodeOpacity turns that back into 128.
QString OpacityText(int AAlpha) { return QString::number(MulDiv(AAlpha, 65535, 255)) + u'f'; }

QString Points(int APixels)
{
  QString text;
  AppendPoints(text, APixels);
  return text;
}

// "comment": makes the comment container of its cell; "text" gives its text. One handler reads
// every comment of the list in turn.
class TCommentHandler : public ThxXLSXNodeHandler {
public:
  TCommentHandler(ThxXMLNodeHandler* AParent, ThxXLSXCommentsReader* AOwner) : ThxXLSXNodeHandler(AParent, AOwner), FOwner(AOwner) {}

  // Finds the cell of the comment, creates its container and sets the author. When the reference
  // is bad or the cell already has a comment, a warning is given, FComment stays null and loading
  // goes on with the next comment.
  void OnAttributes(ThxXmlReader& AReader) override
  {
    // The handler still holds the container of the comment before. Without this reset, the text of
    // a rejected comment would overwrite that one.
    FComment = nullptr;
    QStringView reference;
    AReader.TryGetAttributeView(u"ref", reference);
    // Both start at -1, which the range check below rejects, so only indexes that were really
    // found pass.
    int row = -1, column = -1;
    hxSpreadSheetStringToCellReference(reference, row, column);
    if (row < 0 || column < 0 || row > hxSpreadSheetMaxRowIndex || column > hxSpreadSheetMaxColumnIndex) {
      DoError(shxErrorInvalidCellReference, {reference.toString()}, ssmtWarning);
      return;
    }
    ThxSpreadSheetTableView* view = FOwner->View();
    try {
      // A comment hangs on a cell object, so the cell is created even if the sheet had none there.
      // When this throws, the assignment does not take place and FComment keeps its null, which
      // makes CreateHandler skip the text too.
      FComment = view->Containers().AddCommentContainer(view->CreateCell(row, column));
    } catch (const EhxSpreadSheetError& E) {
      // A second comment on one cell: that one is dropped, the rest loads.
      Reader()->DoError(E.Message(), ssmtWarning);
      return;
    }
    // The comments part does not say whether a box is shown. The comment stays hidden until a
    // shape of the drawing part with "x:Visible" turns it on.
    FComment->SetVisible(false);
    // The id is an index into the authors read so far, looked up at once, so "authors" has to come
    // before "commentList" in the part. A missing id or one out of range leaves the author unset.
    const int author = AReader.GetAttributeAsInteger(u"authorId", -1);
    if (author >= 0 && author < FOwner->Authors().size()) FComment->SetAuthor(FOwner->Authors()[author]);
  }

  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    // FComment is null for a rejected comment, whose children are then skipped like any element
    // other than "text".
    if (!FComment || AReader.LocalName() != u"text") return nullptr;
    // Created for the first comment that has a text and kept for the later ones; Start points it
    // at the current container each time.
    if (!FText) FText = Ref<TTextHandler>(new TTextHandler(this, Owner()));
    FText->Start(FComment);
    return FText.Get();
  }

private:
  // "text": the rich text of the comment.
  class TTextHandler : public ThxXLSXFormattedTextHandler {
  public:
    using ThxXLSXFormattedTextHandler::ThxXLSXFormattedTextHandler;
    // Has to be called before every "text" element, since the same handler gathers the runs of one
    // comment after another and must not mix them.
    void Start(ThxSpreadSheetCommentContainer* AComment)
    {
      FComment = AComment;
      Reset();
    }
    void OnEnd() override
    {
      ThxSpreadSheetCommentTextBox& textBox = FComment->TextBox();
      textBox.SetText(CreateString().Get());
      // The box as a whole takes the font of the first run. The comments builder relies on this
      // for plain texts, which it writes as one run carrying the font of the box. Without runs, or
      // with a first run that has no font, the box keeps its own.
      if (Runs().Count() > 0)
        if (const ThxSpreadSheetFontHandle* font = Runs().Items(0).FontHandle()) textBox.SetFont(*font);
    }

  private:
    ThxSpreadSheetCommentContainer* FComment = nullptr;
  };

  ThxXLSXCommentsReader* FOwner;
  // Null while the current element was rejected; its text is then ignored.
  ThxSpreadSheetCommentContainer* FComment = nullptr;
  Ref<TTextHandler> FText;  // every comment's "text", one after another
};

// "v:shape": one comment box, applied to the comment of its cell at its end. One handler reads
// every shape of the part in turn.
class TCommentShapeHandler : public ThxXLSXNodeHandler {
public:
  TCommentShapeHandler(ThxXMLNodeHandler* AParent, ThxXLSXCommentContainersReader* AOwner)
    : ThxXLSXNodeHandler(AParent, AOwner), FOwner(AOwner)
  {
  }

  // Collects the attributes of the shape into F; nothing reaches the comment before OnEnd, because
  // the cell is only known once the client data has been read.
  void OnAttributes(ThxXmlReader& AReader) override
  {
    // A fresh box for each shape: the handler is shared, and a value left from the shape before
    // would show up wherever the new shape omits it.
    F = TBox();
    QStringView view;
    if (AReader.TryGetAttributeView(u"o:insetmode", view) && view.compare(u"auto", Qt::CaseInsensitive) == 0)
      F.ContentOffsets = DefaultContentOffsets;
    if (AReader.TryGetAttributeView(u"style", view)) ReadStyle(view);
    if (AReader.TryGetAttributeView(u"fillcolor", view)) F.FillColor = ThxXLSXVMLHelper::DecodeColor(view);
    if (AReader.TryGetAttributeView(u"strokecolor", view)) F.StrokeColor = ThxXLSXVMLHelper::DecodeColor(view);
    QString text;
    if (AReader.TryGetAttribute(u"strokeweight", text)) {
      double pixels = 0;
      try {
        pixels = ThxValueUnitsHelper::ValueToPixelsF(text.trimmed());
      } catch (const EhxConvertError&) {
        pixels = -1;
      }
      // A width that cannot be converted was set to -1 above and fails this test, as do negative,
      // huge and NaN values. The default of one pixel then stays.
      if (pixels >= 0 && pixels < 1000) F.StrokeWidth = float(pixels);
    }
    // Gives a shape without a "v:fill" element a solid brush in its fill colour. This must come
    // after "fillcolor" is read; ReadFill later replaces the brush if the element is there.
    F.Fill.SetStyle(gpbsSolid);
    F.Fill.SetColor(hxColorToAlphaColor(F.FillColor));
  }

  // Fill, stroke and text box say all that is needed in their attributes, so they are read on the
  // spot and their children are skipped. Only the client data keeps its values in child elements
  // and needs a handler.
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    const QString& name = AReader.Name();
    if (name == u"v:fill")
      ReadFill(AReader);
    else if (name == u"v:stroke")
      F.StrokeStyle = ThxGPPenStyle(ThxSpreadSheetXLSXHelper::StringToVMLDashStyle(AReader.GetAttribute(u"dashstyle")));
    else if (name == u"v:textbox")
      ReadTextBox(AReader);
    else if (name == u"x:ClientData") {
      // One handler serves the client data of all shapes this object reads, as its values go
      // straight into the current F.
      if (!FClientData) FClientData = Ref<TClientDataHandler>(new TClientDataHandler(this, this));
      return FClientData.Get();
    }
    return nullptr;
  }

  void OnEnd() override;

  // The client data elements whose text the box takes.
  enum TClientItem { ciNone, ciAnchor, ciColumn, ciRow, ciTextHAlign, ciTextVAlign, ciMoveWithCells, ciSizeWithCells, ciVisible };

  // Maps an element name to the value it sets. The comparison is exact, case and prefix included;
  // a name outside the table gives ciNone, and the element is skipped.
  static TClientItem ClientItem(const QString& AName)
  {
    static const struct {
      const char16_t* Name;
      TClientItem Item;
    } Items[] = {{u"x:Anchor", ciAnchor}, {u"x:Column", ciColumn}, {u"x:Row", ciRow}, {u"x:TextHAlign", ciTextHAlign},
                 {u"x:TextVAlign", ciTextVAlign}, {u"x:MoveWithCells", ciMoveWithCells}, {u"x:SizeWithCells", ciSizeWithCells},
                 {u"x:Visible", ciVisible}};
    for (const auto& item : Items)
      if (AName == QStringView(item.Name)) return item.Item;
    return ciNone;
  }

  // Converts the whole text of one client data element and stores it in F. Elements may come in
  // any order, and a repeated one replaces the earlier value.
  void ClientText(TClientItem AItem, const QString& AText)
  {
    switch (AItem) {
      case ciAnchor:
        // Eight numbers; what is no integer counts as 0.
        F.AnchorCount = 0;
        // Only the first eight numbers are stored, but all of them are counted. OnEnd asks for a
        // count of exactly eight, so both a list of seven and a list of nine leave the anchor
        // unused.
        for (const QStringView item : QStringView(AText).tokenize(u',')) {
          if (F.AnchorCount < 8) {
            int value = 0;
            F.Anchor[F.AnchorCount] = ThxXMLHelper::TryStrToInt(item.trimmed(), value) ? value : 0;
          }
          ++F.AnchorCount;
        }
        break;
      case ciColumn:
      case ciRow: {
        int value = -1;
        // An unreadable number becomes -1, the same as a missing element, and OnEnd then finds no
        // comment for the box.
        if (!ThxXMLHelper::TryStrToInt(QStringView(AText).trimmed(), value)) value = -1;
        (AItem == ciColumn ? F.Column : F.Row) = value;
        break;
      }
      // An unknown name falls back to index 0, which is left here and top for the vertical
      // alignment.
      case ciTextHAlign: F.AlignHorz = TAlignment(LookupName(HorzAlignNames, AText, 0)); break;
      case ciTextVAlign: F.AlignVert = TVerticalAlignment(LookupName(VertAlignNames, AText, 0)); break;
      case ciMoveWithCells: F.MoveWithCells = DecodeVMLBoolean(AText); break;
      case ciSizeWithCells: F.SizeWithCells = DecodeVMLBoolean(AText); break;
      case ciVisible: F.Visible = DecodeVMLBoolean(AText); break;
      // TClientDataHandler never starts a text for ciNone; the case only completes the switch.
      case ciNone: break;
    }
  }

private:
  // "x:ClientData": its children are texts; those the box does not take are skipped.
  class TClientDataHandler : public ThxXMLNodeHandler {
  public:
    TClientDataHandler(ThxXMLNodeHandler* AParent, TCommentShapeHandler* AOwner) : ThxXMLNodeHandler(AParent), FOwner(AOwner) {}
    // Picks the value by element name, then points the shared text handler at it. Start must come
    // before the handler is returned, since it also clears the text of the element before.
    ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
    {
      const TClientItem item = ClientItem(AReader.Name());
      if (item == ciNone) return nullptr;
      if (!FText) FText = Ref<TTextHandler>(new TTextHandler(this, FOwner));
      FText->Start(item);
      return FText.Get();
    }

  private:
    // One element's text, handed to the box at its end.
    class TTextHandler : public ThxXMLNodeHandler {
    public:
      TTextHandler(ThxXMLNodeHandler* AParent, TCommentShapeHandler* AOwner) : ThxXMLNodeHandler(AParent), FOwner(AOwner) {}
      void Start(TClientItem AItem)
      {
        FItem = AItem;
        FText.clear();
      }
      void OnText(ThxXmlReader& AReader) override
      {
        // The text may arrive in several pieces. The limit is tested before a piece is added, so
        // the last piece may carry the text past 4096 characters, after which nothing more is
        // taken.
        if (FText.size() < 4096) FText += AReader.ActualValue();
      }
      // An element without text hands over an empty string, which the boolean values take as true.
      void OnEnd() override { FOwner->ClientText(FItem, FText); }

    private:
      TCommentShapeHandler* FOwner;
      TClientItem FItem = ciNone;
      QString FText;
    };
    TCommentShapeHandler* FOwner;
    Ref<TTextHandler> FText;  // every element's text, one after another
  };

  // Sorts the pairs of the attribute into a TBoxStyle first and converts them afterwards, because
  // the width depends on the left margin and the pairs may stand in any order.
  void ReadStyle(QStringView AStyle)
  {
    // "name:value" pairs; a name given twice counts with its last value.
    static const struct {
      const char16_t* Name;
      QStringView TBoxStyle::*Value;
    } Names[] = {{u"visibility", &TBoxStyle::Visibility}, {u"position", &TBoxStyle::Position},
                 {u"margin-left", &TBoxStyle::MarginLeft}, {u"margin-top", &TBoxStyle::MarginTop},
                 {u"margin-right", &TBoxStyle::MarginRight}, {u"margin-bottom", &TBoxStyle::MarginBottom},
                 {u"width", &TBoxStyle::Width}, {u"height", &TBoxStyle::Height}};
    // Holds views into AStyle, not copies, so it must not outlive this call; whatever is kept goes
    // into F as numbers.
    TBoxStyle style;
    for (const QStringView item : AStyle.tokenize(u';', Qt::SkipEmptyParts)) {
      // The first colon separates name and value, and later ones stay in the value. An item
      // without a colon is ignored.
      const qsizetype colon = item.indexOf(u':');
      if (colon < 0) continue;
      const QStringView name = item.left(colon).trimmed();
      for (const auto& entry : Names)
        if (name.compare(QStringView(entry.Name), Qt::CaseInsensitive) == 0) {
          style.*entry.Value = item.mid(colon + 1).trimmed();
          break;
        }
    }
    if (!style.Visibility.isEmpty()) F.StyleVisible = style.Visibility.compare(u"hidden", Qt::CaseInsensitive) != 0;
    // Margins count only for an absolutely positioned box. For others AbsolutePointAssigned stays
    // false, and OnEnd places the box by its cell anchor alone.
    if (style.Position.compare(u"absolute", Qt::CaseInsensitive) != 0) return;
    F.AbsolutePointAssigned = true;
    int left = 0, top = 0, value = 0;
    if (TryDecodeLength(style.MarginLeft, value)) left = value;
    if (TryDecodeLength(style.MarginTop, value)) top = value;
    F.AbsolutePoint1 = TPoint(left, top);
    // AbsolutePoint2 is a size, not a corner. A right margin is taken as the position of the right
    // edge and wins over the width: "margin-left:60pt;margin-right:120pt" gives 160 - 80 = 80
    // pixels, the same as "width:60pt". If neither can be read, the size stays 0.
    if (TryDecodeLength(style.MarginRight, value))
      F.AbsolutePoint2.X = value - left;
    else if (TryDecodeLength(style.Width, value))
      F.AbsolutePoint2.X = value;
    if (TryDecodeLength(style.MarginBottom, value))
      F.AbsolutePoint2.Y = value - top;
    else if (TryDecodeLength(style.Height, value))
      F.AbsolutePoint2.Y = value;
  }

  // Builds a brush from the attributes of "v:fill" and replaces the solid one set in OnAttributes.
  // The first colour is the "fillcolor" of the shape, so the attributes of the shape must already
  // be in F.
  void ReadFill(const ThxXmlReader& AReader)
  {
    QStringView view;
    // A missing opacity means opaque. The builder relies on that and writes the attribute only for
    // other values.
    const int alpha = AReader.TryGetAttributeView(u"opacity", view) ? ThxXLSXVMLHelper::DecodeOpacity(view) : 255;
    const int alpha2 = AReader.TryGetAttributeView(u"o:opacity2", view) ? ThxXLSXVMLHelper::DecodeOpacity(view) : 255;
    const ThxAlphaColor color1 = hxColorToAlphaColor(F.FillColor, alpha);
    const ThxAlphaColor color2 =
      hxColorToAlphaColor(AReader.TryGetAttributeView(u"color2", view) ? ThxXLSXVMLHelper::DecodeColor(view) : clBlack, alpha2);
    QStringView type;
    AReader.TryGetAttributeView(u"type", type);
    // The type decides the branch below; a missing or unknown one gives a solid brush in the first
    // colour.
    type = type.trimmed();
    ThxGPBrush brush;
    brush.SetColor(color1);
    if (type.compare(u"gradient", Qt::CaseInsensitive) == 0) {
      brush.SetStyle(gpbsGradient);
      std::vector<ThxGPGradientPoint> points{{0, color1}, {1, color2}};
      double angle = 0;
      // An angle that is no finite number counts as 0, and the next two lines bring the others
      // into the range from 0 up to 360, so -45 becomes 315.
      if (!ThxXMLHelper::TryStrToFloat(AReader.GetAttribute(u"angle").trimmed(), angle) || !std::isfinite(angle)) angle = 0;
      angle = std::fmod(angle, 360);
      if (angle < 0) angle += 360;
      QString focusText = AReader.GetAttribute(u"focus");
      // The focus is a percentage such as "100%"; without its sign it must be an integer,
      // otherwise 0 is used.
      focusText.remove(u'%');
      int focus = 0;
      if (!ThxXMLHelper::TryStrToInt(focusText.trimmed(), focus)) focus = 0;
      // Turns the VML angle and focus into one direction. Angle 0 with focus 0 is sector 0 and
      // becomes 90 degrees; with focus 100 it turns on by 180 to 270. Angle 315 is sector 7, whose
      // focus is mirrored from 0 to 100, so it becomes 495, which is 135.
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
        // Reversing the order and mirroring the offsets go together: the points stay sorted from 0
        // to 1 while the colours change ends. Either step alone would leave the offsets
        // descending.
        std::reverse(points.begin(), points.end());
        for (auto& point : points) point.Offset = 1 - point.Offset;
      }
      brush.SetGradientPoints(points);
    } else if (type.compare(u"tile", Qt::CaseInsensitive) == 0 || type.compare(u"pattern", Qt::CaseInsensitive) == 0) {
      // Both types need a picture. When it cannot be found or decoded, the fill falls back to a
      // solid brush in the first colour.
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
    F.Fill.Assign(brush);
  }

  // The picture of a fill, decoded once per part file however many boxes show it.
  QImage LoadPicture(const QString& AId)
  {
    // The id is resolved through the relationships of the drawing part. Without a target file, a
    // warning names the target, or the id if there is no such relationship, and a null image is
    // returned.
    const ThxXLSXRelationship* relationship = Owner()->Rels().Find(AId);
    if (!relationship || !Reader()->FileExists(relationship->Target)) {
      DoError(shxErrorPictureCannotBeFound, {Owner()->FileName() + u':' + (relationship ? relationship->Target : AId)}, ssmtWarning);
      return QImage();
    }
    // The key is the target file, not the id, so two relationships to one file share the decoded
    // picture.
    const auto known = FPictures.constFind(relationship->Target);
    if (known != FPictures.constEnd()) return *known;
    std::unique_ptr<hxMemoryStream> data = Reader()->ReadFile(relationship->Target);
    QImage image;
    // A picture that cannot be decoded or passes 4096 pixels in a direction becomes a null image.
    // That is stored as well, so later boxes do not read the file again.
    if (!image.loadFromData(data->Data()) || image.width() > 4096 || image.height() > 4096) image = QImage();
    FPictures.insert(relationship->Target, image);
    return image;
  }

  void ReadTextBox(const ThxXmlReader& AReader)
  {
    QStringView text;
    if (AReader.TryGetAttributeView(u"inset", text)) {
      // Starts from the offsets already in F, so that items which are empty, unreadable or missing
      // keep theirs. With the defaults, "2px,,4px" gives 2, 5, 4, 5.
      int values[4] = {F.ContentOffsets.Left, F.ContentOffsets.Top, F.ContentOffsets.Right, F.ContentOffsets.Bottom};
      int i = 0;
      for (const QStringView item : text.tokenize(u',')) {
        if (i == 4) break;
        // The offsets are limited to 0 to 10000 pixels. The index moves on for an empty item as
        // well, because the position in the list tells which side is meant; items after the fourth
        // are ignored.
        if (!item.trimmed().isEmpty()) values[i] = std::clamp(ValueToPixelsSafe(item, values[i]), 0, 10000);
        ++i;
      }
      F.ContentOffsets = TRect(values[0], values[1], values[2], values[3]);
    }
    if (AReader.TryGetAttributeView(u"style", text)) {
      F.AutoSize = false;
      for (const QStringView item : text.tokenize(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = item.indexOf(u':');
        // Only the exact value "t" turns the fit on, which is the form the drawing builder writes.
        // If the name is given twice, the last value counts.
        if (colon >= 0 && item.left(colon).trimmed().compare(u"mso-fit-shape-to-text", Qt::CaseInsensitive) == 0)
          F.AutoSize = item.mid(colon + 1).trimmed() == u"t";
      }
    }
  }

  // The values of the "style" attribute that place a box.
  struct TBoxStyle {
    QStringView Visibility, Position, MarginLeft, MarginTop, MarginRight, MarginBottom, Width, Height;
  };

  // What one "v:shape" says, from its start to its end.
  struct TBox {
    // The cell of the comment, counted from 0. It stays -1 until the client data names it, and a
    // box without both numbers is not applied.
    int Column = -1, Row = -1;
    // For an absolutely placed box: the first is its position in pixels, the second its width and
    // height.
    TPoint AbsolutePoint1, AbsolutePoint2;
    bool AbsolutePointAssigned = false;
    int Anchor[8] = {};
    // How many numbers the anchor text had, which may be more than the eight that are stored.
    int AnchorCount = 0;
    bool MoveWithCells = false, SizeWithCells = false, Visible = false;
    int StyleVisible = -1;
    TAlignment AlignHorz = taLeftJustify;
    TVerticalAlignment AlignVert = taAlignTop;
    bool AutoSize = false;
    TRect ContentOffsets = DefaultContentOffsets;
    TColor FillColor = clInfoBk;
    ThxGPBrush Fill;
    TColor StrokeColor = clBlack;
    ThxGPPenStyle StrokeStyle = gppsSolid;
    // In pixels.
    float StrokeWidth = 1;
  };

  ThxXLSXCommentContainersReader* FOwner;
  // Filled by the attributes, the child elements and the client data of the current shape, and
  // used up in OnEnd.
  TBox F;
  Ref<TClientDataHandler> FClientData;
  // Lasts as long as this handler, so pictures are shared among the shapes read through it.
  QHash<QString, QImage> FPictures;  // the fill pictures decoded so far, by file name
};

void TCommentShapeHandler::OnEnd()
{
  ThxSpreadSheetTableView* view = FOwner->View();
  // The comments part must have been loaded by now, since the container is looked up and never
  // created here. Shapes without a cell, and those whose cell has no comment, are ignored.
  ThxSpreadSheetCommentContainer* comment = F.Row >= 0 && F.Column >= 0 ? view->Containers().FindCommentContainer(F.Row, F.Column) : nullptr;
  if (!comment) return;
  comment->BeginChanging();
  // Ends the change on every way out, exceptions included. Destructors are noexcept by default, so
  // without noexcept(false) an exception from EndChanging would terminate the program.
  struct TEnd {
    ThxSpreadSheetContainer* C;
    ~TEnd() noexcept(false) { C->EndChanging(); }
  } end{comment};
  comment->Shape().Brush().Assign(F.Fill);
  ThxGPPen& pen = comment->Shape().Pen();
  pen.Brush().SetStyle(gpbsSolid);
  pen.Brush().SetColor(hxColorToAlphaColor(F.StrokeColor));
  pen.SetStyle(F.StrokeStyle);
  pen.SetWidth(F.StrokeWidth);
  // Taken from the "x:Visible" element; a shape without it leaves the comment hidden.
  comment->SetVisible(F.Visible);
  if (F.AbsolutePointAssigned) {
    comment->SetAnchorType(catAbsolute);
    // An absolute anchor has no cells: the offset of the first point is the position in the sheet,
    // that of the second the size of the box. A right edge left of the left one would give a
    // negative size, which is raised to 0.
    comment->AnchorPoint1().SetCell(nullptr);
    comment->AnchorPoint1().SetOffset(F.AbsolutePoint1);
    comment->AnchorPoint2().SetCell(nullptr);
    comment->AnchorPoint2().SetOffset(TPoint(std::max(F.AbsolutePoint2.X, 0), std::max(F.AbsolutePoint2.Y, 0)));
  }
  // The elements name what the box does not do: "x:MoveWithCells" keeps it in place (absolute),
  // "x:SizeWithCells" alone lets it move with its cell without resizing (one cell).
  const ThxSpreadSheetContainerAnchorType type = F.MoveWithCells ? catAbsolute : F.SizeWithCells ? catOneCell : catTwoCell;
  // A box that stays in place at the position of its style needs no cells.
  if (F.AnchorCount == 8 && !(F.AbsolutePointAssigned && type == catAbsolute)) {
    // The order is left column, offset, top row, offset, right column, offset, bottom row, offset.
    // "1, 15, 0, 2, 3, 31, 4, 9" goes from column 1, row 0 to column 3, row 4, with offsets (15,
    // 2) and (31, 9). CreateCell takes the row first, so the indexes are swapped below.
    const int* a = F.Anchor;
    // Both corners must lie on the sheet before any cell is created for them. Otherwise a warning
    // is given and the box keeps the place it has.
    auto valid = [](int AColumn, int ARow) {
      return AColumn >= 0 && AColumn <= hxSpreadSheetMaxColumnIndex && ARow >= 0 && ARow <= hxSpreadSheetMaxRowIndex;
    };
    if (valid(a[0], a[2]) && valid(a[4], a[6])) {
      // The eight numbers describe a box between two cells, so they are set as such whatever the
      // final type is; the conversion follows below.
      comment->SetAnchorType(catTwoCell);
      comment->AnchorPoint1().SetCell(view->CreateCell(a[2], a[0]));
      comment->AnchorPoint1().SetOffset(TPoint(a[1], a[3]));
      comment->AnchorPoint2().SetCell(view->CreateCell(a[6], a[4]));
      comment->AnchorPoint2().SetOffset(TPoint(a[5], a[7]));
    } else
      DoError(shxErrorInvalidAnchorDefinition, {}, ssmtWarning);
  }
  if (type != comment->AnchorType()) {
    // The rectangle must be taken while the old anchors still hold. Changing the type first would
    // make them be read under the new meaning; UpdateAnchors then expresses the same rectangle in
    // the new type.
    const TRect bounds = comment->Calculator().CalculateBounds();
    comment->SetAnchorType(type);
    comment->Calculator().UpdateAnchors(bounds);
  }
  // After the anchors: placing the box otherwise would end its automatic fit.
  ThxSpreadSheetCommentTextBox& textBox = comment->TextBox();
  textBox.SetContentOffsets(F.ContentOffsets);
  textBox.SetAlignHorz(F.AlignHorz);
  textBox.SetAlignVert(F.AlignVert);
  textBox.SetAutoSize(F.AutoSize);
}
}  // namespace

// ---------------------------------------------------------------------------------------------

TColor ThxXLSXVMLHelper::DecodeColor(QStringView AValue)
{
  QStringView text = AValue.trimmed();
  // VML may add a palette index after the colour, as in "#ffffe1 [80]"; everything from the first
  // blank on is dropped.
  const qsizetype space = text.indexOf(u' ');
  if (space >= 0) text.truncate(space);
  if (text.startsWith(u'#')) {
    try {
      // At most six digits after the sign are used. Digits that cannot be decoded, and a result of
      // clNone, give black, so a caller always gets a colour it can draw with.
      const TColor color = ThxXLSXUtils::DecodeColor(text.mid(1).left(6).toString());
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
  // Names outside the table are tried as system colours. An empty or unknown name ends up as
  // black.
  if (!text.isEmpty() && hxXLSXTryGetSystemColor(text.toString(), color)) return color;
  return clBlack;
}

int ThxXLSXVMLHelper::DecodeOpacity(QStringView AValue)
{
  // Gives an alpha value from 0 to 255 in three forms: a percentage ("40%" gives 102), a fraction
  // of 65535 with "f" ("32896f" gives 128), or an integer taken as the alpha itself. Text that
  // fits none of them counts as opaque.
  const QStringView text = AValue.trimmed();
  if (text.isEmpty()) return 255;
  int value = 0;
  if (text.endsWith(u'%')) {
    double percent = 0;
    if (!ThxXMLHelper::TryStrToFloat(text.chopped(1).trimmed(), percent) || !std::isfinite(percent)) return 255;
    // Limited before MulDiv so that the value fits in an int; the final clamp brings it into the
    // range of a byte, so "150%" ends as 255.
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
  // Positions left of or above the sheet count as its start. The item positions found are kept for
  // later calls, so the sizes of the items must not change while this object is in use.
  const qint64 position = std::max<qint64>(APosition, 0);
  const int maximum = FItems.GetMaxItemIndex();
  // The positions of the items in order, as far as the position needs (in order each costs little).
  while (int(FPositions.size()) <= maximum && (FPositions.empty() || FPositions.back() <= position))
    FPositions.push_back(FItems.GetPosition(int(FPositions.size())));
  // The last item whose position is not beyond the position.
  const auto it = std::upper_bound(FPositions.begin(), FPositions.end(), position);
  // upper_bound gives the number of items that start at or before the position, and the one before
  // that is the item sought. With items at 0, 64 and 128, position 70 gives item 1 and offset 6.
  const int index = std::max(0, int(it - FPositions.begin()) - 1);
  // The offset counts from the start of the item. Behind the last item it would grow without end,
  // so it is limited to 100000.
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
    // Names are appended in the order of the file, repeated ones too, because a comment refers to
    // its author by position.
    authors->Handlers().AddText(QStringLiteral("author"), [this](const QString& AText) { FAuthors.append(AText); }, true);
    return authors;
  });
  AHandlers.Add(QStringLiteral("commentList"), [this](ThxXMLNodeHandler* AParent, ThxXmlReader&) -> ThxXMLNodeHandler* {
    auto* list = new ThxXMLNodeHandler(AParent);
    // The closure keeps one comment handler for the whole list, which is why it is mutable. A new
    // "commentList" registers a new closure, so the handler never outlives its parent's use of it.
    list->Handlers().Add(QStringLiteral("comment"), [this, comment = Ref<ThxXMLNodeHandler>()](ThxXMLNodeHandler* AList,
                                                                                           ThxXmlReader&) mutable -> ThxXMLNodeHandler* {
      if (!comment) comment = Ref<ThxXMLNodeHandler>(new TCommentHandler(AList, this));
      return comment.Get();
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
  AHandlers.Add(QStringLiteral("v:shape"), [this, shape = Ref<ThxXMLNodeHandler>()](ThxXMLNodeHandler* AParent,
                                                                                     ThxXmlReader&) mutable -> ThxXMLNodeHandler* {
    // Shapes with the same parent share one handler. If the parent differs, a new one is needed,
    // since a handler is bound to its parent when it is constructed; the picture cache starts
    // empty with it.
    if (!shape || shape->Parent() != AParent) shape = Ref<ThxXMLNodeHandler>(new TCommentShapeHandler(AParent, this));
    return shape.Get();
  });
}

// ---------------------------------------------------------------------------------------------

ThxXLSXWriterWorksheetTableViewCommentsBuilder::ThxXLSXWriterWorksheetTableViewCommentsBuilder(
  ThxSpreadSheetXLSXWriter* AOwner, ThxXLSXRelationships* AOwnerRels, const QString& ATargetFileName,
  const std::vector<ThxSpreadSheetCommentContainer*>& AComments)
  : ThxXLSXWriterCustomXMLBuilder(AOwner, AOwnerRels, ATargetFileName), FComments(AComments)
{
}

// Works in two passes, because the list of authors has to stand before the comments that refer to
// it by index.
void ThxXLSXWriterWorksheetTableViewCommentsBuilder::ExecuteCore(ThxXmlWriter& AWriter)
{
  // Authors are told apart exactly: "Ann" and "ANN" are two.
  QStringList authors;
  // Numbers the authors in order of first appearance: comments by Ann, Bob and Ann give the
  // authors Ann, Bob and the ids 0, 1, 0.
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
  static const QString Zero = QStringLiteral("0");
  QString number;
  for (const ThxSpreadSheetCommentContainer* comment : FComments) {
    // The comments in the list must have a cell, as it is used for the reference without a test.
    const ThxSpreadSheetCell* cell = comment->Cell();
    AWriter.WriteStartElement(QStringLiteral("comment"));
    AWriter.WriteAttributeString(QStringLiteral("ref"), hxSpreadSheetCellReference(cell->RowIndex(), cell->ColumnIndex()));
    // resize(0) keeps the memory of the string, so the loop does not allocate anew for each
    // comment.
    number.resize(0);
    AppendInteger(number, authorIndex.value(comment->Author()));
    AWriter.WriteAttributeString(QStringLiteral("authorId"), number);
    AWriter.WriteAttributeString(QStringLiteral("shapeId"), Zero);
    AWriter.WriteStartElement(QStringLiteral("text"));
    const ThxSpreadSheetCommentTextBox& textBox = comment->TextBox();
    const ThxSpreadSheetSharedString* text = textBox.Text();
    // Kind 1 marks the formatted string, and this test is what permits the cast. Everything else,
    // a box without text included, goes out as plain text.
    if (text && text->Kind() == 1)
      ThxXLSXWriterFormattedStringBuilder::Write(AWriter, *static_cast<const ThxSpreadSheetFormattedSharedString*>(text));
    else {
      // Even plain text is wrapped in a run, since only a run can carry a font; the reader takes
      // the font of the first run back as the font of the box.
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
  // Defines the shape type once for the whole drawing. Its id must match the reference, with "#"
  // in front, that WriteComment puts on each shape.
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
  // The list is taken from the first comment, so the comments are expected to belong to one sheet.
  // One that is not in this list gets no index and is written with z-index 0.
  if (!FComments.empty())
    if (const ThxSpreadSheetContainers* list = FComments.front()->Containers())
      for (int i = 0; i < list->Count(); ++i) FIndexes.insert(list->Item(i), i);
  for (ThxSpreadSheetCommentContainer* comment : FComments) WriteComment(AWriter, comment);
  AWriter.WriteEndElement();
}

// Writes one "v:shape" with its fill, stroke, text box and client data. The attributes of an
// element have to be complete before its first child is started, which sets the order of the
// steps.
void ThxXLSXWriterWorksheetTableViewLegacyDrawingBuilder::WriteComment(ThxXmlWriter& AWriter, ThxSpreadSheetCommentContainer* AComment)
{
  static const QString ShapeType = QStringLiteral("#_x0000_t202");
  // Indexed by the brush style, so the order must follow that enumeration. The last "solid" is for
  // the clear brush, which is told apart by an opacity of 0 below.
  static const QString FillTypes[] = {QStringLiteral("solid"), QStringLiteral("gradient"), QStringLiteral("tile"), QStringLiteral("solid")};
  // Indexed by the pen style, in the order of its enumeration.
  static const QString DashStyles[] = {QStringLiteral("solid"), QStringLiteral("dash"), QStringLiteral("dot"), QStringLiteral("dashdot"),
                                       QStringLiteral("dashdotdot")};
  static const QString TextAligns[] = {QStringLiteral("text-align:left"), QStringLiteral("text-align:right"), QStringLiteral("text-align:center")};
  // Here and in the two neighbouring tables the order is that of the alignment enumerations, as in
  // the name tables the reader uses.
  static const QString HorzAligns[] = {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Center")};
  static const QString VertAligns[] = {QStringLiteral("Top"), QStringLiteral("Bottom"), QStringLiteral("Center")};
  // The rectangle in pixels, worked out whatever the anchor type is. Both the style and "x:Anchor"
  // are derived from it, so they describe the same place.
  const TRect bounds = AComment->Calculator().CalculateBounds();
  const ThxSpreadSheetShape& shape = AComment->Shape();
  const ThxGPBrush& brush = shape.Brush();
  const ThxGPPen& pen = shape.Pen();
  const ThxSpreadSheetCommentTextBox& textBox = AComment->TextBox();
  // One buffer for the texts of all comments. Each value must be written out before the next one
  // is built, and writeColor below overwrites the buffer as well.
  QString& text = FText;
  AWriter.WriteStartElement(QStringLiteral("v:shape"));
  AWriter.WriteAttributeString(QStringLiteral("type"), ShapeType);
  text.resize(0);
  text += u"position:absolute;margin-left:";
  AppendPoints(text, bounds.Left);
  text += u"pt;margin-top:";
  AppendPoints(text, bounds.Top);
  text += u"pt;width:";
  AppendPoints(text, bounds.Width());
  text += u"pt;height:";
  AppendPoints(text, bounds.Height());
  text += u"pt;z-index:";
  // The z-index counts from 1: the first container gets 1, and one without an index, taken as -1,
  // gets 0.
  AppendInteger(text, qint64(FIndexes.value(AComment, -1)) + 1);
  text += AComment->Visible() ? QStringView(u";visibility:visible;") : QStringView(u";visibility:hidden;");
  AWriter.WriteAttributeString(QStringLiteral("style"), text);
  // VML gets the first point as "fillcolor" and the last as "color2", so a gradient needs at least
  // two points; those in between are not written.
  const bool gradient = brush.Style() == gpbsGradient && brush.GradientPoints().size() >= 2;
  auto writeColor = [&](const QString& AName, ThxAlphaColor AColor) {
    text.resize(0);
    AppendHexColor(text, AColor);
    AWriter.WriteAttributeString(AName, text);
  };
  if (brush.Style() == gpbsSolid)
    writeColor(QStringLiteral("fillcolor"), brush.Color());
  else if (gradient)
    writeColor(QStringLiteral("fillcolor"), brush.GradientPoints().front().Color);
  if (pen.Brush().Style() == gpbsSolid) writeColor(QStringLiteral("strokecolor"), pen.Brush().Color());
  AWriter.WriteAttributeString(QStringLiteral("strokeweight"), QString::number(ThxValueUnitsHelper::PixelsToPoints(pen.Width()), 'f', 2) + QStringLiteral("pt"));
  // The fill.
  AWriter.WriteStartElement(QStringLiteral("v:fill"));
  AWriter.WriteAttributeString(QStringLiteral("type"), FillTypes[brush.Style()]);
  // Opacity is written only when it says something, as the reader takes a missing one as opaque.
  // The hexadecimal colours carry no alpha, so this is the only place where it is kept.
  if (brush.Style() == gpbsSolid && Alpha(brush.Color()) != 255)
    AWriter.WriteAttributeString(QStringLiteral("opacity"), OpacityText(Alpha(brush.Color())));
  else if (brush.Style() == gpbsClear)
    AWriter.WriteAttributeString(QStringLiteral("opacity"), OpacityText(0));
  if (gradient) {
    const ThxGPGradientPoint& first = brush.GradientPoints().front();
    const ThxGPGradientPoint& last = brush.GradientPoints().back();
    if (Alpha(first.Color) != 255) AWriter.WriteAttributeString(QStringLiteral("opacity"), OpacityText(Alpha(first.Color)));
    writeColor(QStringLiteral("color2"), last.Color);
    if (Alpha(last.Color) != 255) AWriter.WriteAttributeString(QStringLiteral("o:opacity2"), OpacityText(Alpha(last.Color)));
    static const int Angles[] = {270, 180, 225, 135};
    AWriter.WriteAttributeInteger(QStringLiteral("angle"), Angles[brush.GradientMode()]);
  }
  // The texture becomes a PNG image of the package, and "o:relid" names the relationship to it,
  // which is how LoadPicture finds it again.
  if (brush.Style() == gpbsTexture && !brush.Texture().isNull()) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    brush.Texture().save(&buffer, "PNG");
    const QString target = Writer()->WriteImage(png, QStringLiteral("png"));
    // The leading slash makes the target a path from the root of the package, not one relative to
    // the drawing.
    AWriter.WriteAttributeString(QStringLiteral("o:relid"), Rels().AddNew(u'/' + target, hxXLSX::RelationshipTypeImage));
    AWriter.WriteAttributeString(QStringLiteral("o:title"), QString());
  }
  AWriter.WriteEndElement();
  AWriter.WriteStartElement(QStringLiteral("v:stroke"));
  AWriter.WriteAttributeString(QStringLiteral("dashstyle"), DashStyles[pen.Style()]);
  AWriter.WriteEndElement();
  AWriter.WriteStartElement(QStringLiteral("v:path"));
  AWriter.WriteAttributeString(QStringLiteral("o:connecttype"), QStringLiteral("none"));
  AWriter.WriteEndElement();
  // The text box.
  AWriter.WriteStartElement(QStringLiteral("v:textbox"));
  // Offsets equal to the defaults are left out, because the reader starts from the same values.
  // Others survive unchanged: 12 pixels are written as "9.00pt" and read back as 12.
  const TRect& offsets = textBox.ContentOffsets();
  if (!(offsets == DefaultContentOffsets))
    // Points keep whole pixels exactly (millimetres would round them).
    AWriter.WriteAttributeString(QStringLiteral("inset"), QStringLiteral("%1pt,%2pt,%3pt,%4pt")
                                                            .arg(Points(offsets.Left), Points(offsets.Top), Points(offsets.Right), Points(offsets.Bottom)));
  if (textBox.AutoSize()) AWriter.WriteAttributeString(QStringLiteral("style"), QStringLiteral("mso-fit-shape-to-text:t"));
  // Carries the alignment for programs that look at the markup of the text. The reader here skips
  // the "div" and takes "x:TextHAlign" from the client data.
  AWriter.WriteStartElement(QStringLiteral("div"));
  AWriter.WriteAttributeString(QStringLiteral("style"), TextAligns[textBox.AlignHorz()]);
  AWriter.WriteEndElement();
  AWriter.WriteEndElement();
  // The client data.
  AWriter.WriteStartElement(QStringLiteral("x:ClientData"));
  AWriter.WriteAttributeString(QStringLiteral("ObjectType"), QStringLiteral("Note"));
  // The counterpart of the choice in OnEnd: an absolute box writes both elements, a one-cell box
  // only "x:SizeWithCells", a two-cell box neither. Changing one side alone would change the
  // anchor type on loading.
  if (AComment->AnchorType() == catAbsolute) AWriter.WriteElementString(QStringLiteral("x:MoveWithCells"), QString());
  if (AComment->AnchorType() != catTwoCell) AWriter.WriteElementString(QStringLiteral("x:SizeWithCells"), QString());
  ThxSpreadSheetTableView* view = AComment->TableView();
  int left = 0, top = 0, right = 0, bottom = 0;
  int leftOffset = 0, topOffset = 0, rightOffset = 0, bottomOffset = 0;
  if (view) {
    // The positions are kept from comment to comment, which spares finding them again for each
    // box. A different column collection means another sheet, so both caches are replaced
    // together.
    if (!FColumnPositions || &FColumnPositions->Items() != &view->Columns()) {
      FColumnPositions = std::make_unique<ThxXLSXItemPositions>(view->Columns());
      FRowPositions = std::make_unique<ThxXLSXItemPositions>(view->Rows());
    }
    left = FColumnPositions->IndexAt(bounds.Left, leftOffset);
    top = FRowPositions->IndexAt(bounds.Top, topOffset);
    right = FColumnPositions->IndexAt(bounds.Right, rightOffset);
    bottom = FRowPositions->IndexAt(bounds.Bottom, bottomOffset);
  }
  text.resize(0);
  // The same order of column, offset, row, offset that OnEnd expects, for the top left and then
  // the bottom right corner. Without a sheet all eight stay 0.
  for (const int value : {left, leftOffset, top, topOffset, right, rightOffset, bottom, bottomOffset}) {
    if (!text.isEmpty()) text += u", ";
    AppendInteger(text, value);
  }
  AWriter.WriteElementString(QStringLiteral("x:Anchor"), text);
  AWriter.WriteElementString(QStringLiteral("x:AutoFill"), QStringLiteral("False"));
  AWriter.WriteElementString(QStringLiteral("x:TextHAlign"), HorzAligns[textBox.AlignHorz()]);
  AWriter.WriteElementString(QStringLiteral("x:TextVAlign"), VertAligns[textBox.AlignVert()]);
  // Row and column are the key by which the reader finds the comment of this box. They count from
  // 0, so cell B3 gives row 2 and column 1.
  text.resize(0);
  AppendInteger(text, AComment->Cell()->RowIndex());
  AWriter.WriteElementString(QStringLiteral("x:Row"), text);
  text.resize(0);
  AppendInteger(text, AComment->Cell()->ColumnIndex());
  AWriter.WriteElementString(QStringLiteral("x:Column"), text);
  // The empty element alone means true, so it is left out for a hidden comment.
  if (AComment->Visible()) AWriter.WriteElementString(QStringLiteral("x:Visible"), QString());
  AWriter.WriteEndElement();
  AWriter.WriteEndElement();
}
