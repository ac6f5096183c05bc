/*
 * Writes a sheet as an XML document rooted at CACHE, holding a title, the styles and a table of
 * lines and cells, together with an XSLT stylesheet that renders it as an HTML table. WriteHeader
 * comes first and, for file output, saves the stylesheet beside the document. WriteCell then
 * registers the style of each cell as it meets it, and the returned number links the CELL to its
 * STYLE element. Sheet text goes through hxXMLEncodeText, and the element and attribute names must
 * agree between the writer methods and the stylesheet.
 */
#include "spreadsheet/formats/text/xml_format.h"

#include "platform/core/hx_exception.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// The characters that may stand unescaped in both element text and double-quoted attribute values.
// Quotes, ampersands and angle brackets must stay off this list, because hxXMLEncodeText returns a
// text made only of listed characters unchanged.
bool IsPlain(char16_t c)
{
  if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return true;
  switch (c) {
  case u' ': case u'!': case u'(': case u')': case u'*': case u'+': case u',': case u'-': case u'.': case u'/': case u':':
  case u';': case u'_': return true;
  default: return false;
  }
}

// Tells which code points XML 1.0 can carry at all. The others, such as most control characters
// and lone surrogates, are not allowed even as numeric references, so escaping cannot save them.
bool IsXMLChar(char32_t c)
{
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Has to change together with the writer: a renamed element or attribute would silently vanish
// from the rendered page. The rule name is "Style" plus the Id of the STYLE element, and a cell's
// class is "Style" plus its StyleClass, so both must hold the same number. The font flags are
// compared with 'True', including its case.
const char* const StyleSheet =
  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
  "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\r\n"
  "<xsl:template match=\"/\">\r\n"
  "  <xsl:apply-templates select=\"CACHE\"/>\r\n"
  "</xsl:template>\r\n"
  "<xsl:template match=\"CACHE\">\r\n"
  "  <html>\r\n"
  "    <head><xsl:apply-templates select=\"TITLE\"/><xsl:apply-templates select=\"STYLES\"/></head>\r\n"
  "    <body><xsl:apply-templates select=\"LINES\"/></body>\r\n"
  "  </html>\r\n"
  "</xsl:template>\r\n"
  "<xsl:template match=\"TITLE\">\r\n"
  "  <title><xsl:value-of select=\".\"/></title>\r\n"
  "</xsl:template>\r\n"
  "<xsl:template match=\"STYLES\">\r\n"
  "  <style type=\"text/css\">\r\n"
  "    <xsl:text>table td { overflow: hidden; padding: 0px;}</xsl:text>\r\n"
  "    <xsl:apply-templates select=\"STYLE\"/>\r\n"
  "  </style>\r\n"
  "</xsl:template>\r\n"
  "<xsl:template match=\"STYLE\">\r\n"
  "  <xsl:text>.Style</xsl:text><xsl:value-of select=\"@Id\"/><xsl:text> { </xsl:text>\r\n"
  "  <xsl:text>border-style: solid;</xsl:text>\r\n"
  "  <xsl:text>padding: </xsl:text><xsl:value-of select=\"@CellPadding\"/><xsl:text>;</xsl:text>\r\n"
  "  <xsl:text>font-family: </xsl:text><xsl:value-of select=\"@FontName\"/><xsl:text>;</xsl:text>\r\n"
  "  <xsl:text>mso-font-charset: </xsl:text><xsl:value-of select=\"@FontCharset\"/><xsl:text>;</xsl:text>\r\n"
  "  <xsl:text>font-size: </xsl:text><xsl:value-of select=\"@FontSize\"/><xsl:text>pt;</xsl:text>\r\n"
  "  <xsl:text>color: </xsl:text><xsl:value-of select=\"@FontColor\"/><xsl:text>;</xsl:text>\r\n"
  "  <xsl:text>background-color: </xsl:text><xsl:value-of select=\"@BrushBkColor\"/><xsl:text>;</xsl:text>\r\n"
  "  <xsl:if test=\"@Bold = 'True'\"><xsl:text>font-weight: bold;</xsl:text></xsl:if>\r\n"
  "  <xsl:if test=\"@Italic = 'True'\"><xsl:text>font-style: italic;</xsl:text></xsl:if>\r\n"
  "  <xsl:if test=\"@Underline = 'True'\"><xsl:text>text-decoration: underline;</xsl:text></xsl:if>\r\n"
  "  <xsl:if test=\"@StrikeOut = 'True'\"><xsl:text>text-decoration: line-through;</xsl:text></xsl:if>\r\n"
  "  <xsl:apply-templates select=\"BORDER_LEFT\"/>\r\n"
  "  <xsl:apply-templates select=\"BORDER_UP\"/>\r\n"
  "  <xsl:apply-templates select=\"BORDER_RIGHT\"/>\r\n"
  "  <xsl:apply-templates select=\"BORDER_DOWN\"/>\r\n"
  "  <xsl:text>}</xsl:text>\r\n"
  "</xsl:template>\r\n"
  "<xsl:template match=\"BORDER_LEFT\">\r\n"
  "  <xsl:text>border-left-width: </xsl:text><xsl:value-of select=\"@Width\"/><xsl:text>px;</xsl:text>\r\n"
  "  <xsl:text>border-left-color: </xsl:text><xsl:value-of select=\"@Color\"/><xsl:text>;</xsl:text>\r\n"
  "</xsl:template>\r\n"
  "<xsl:template match=\"BORDER_UP\">\r\n"
  "  <xsl:text>border-top-width: </xsl:text><xsl:value-of select=\"@Width\"/><xsl:text>px;</xsl:text>\r\n"
  "  <xsl:text>border-top-color: </xsl:text><xsl:value-of select=\"@Color\"/><xsl:text>;</xsl:text>\r\n"
  "</xsl:template>\r\n"
  "<xsl:template match=\"BORDER_RIGHT\">\r\n"
  "  <xsl:text>border-right-width: </xsl:text><xsl:value-of select=\"@Width\"/><xsl:text>px;</xsl:text>\r\n"
  "  <xsl:text>border-right-color: </xsl:text><xsl:value-of select=\"@Color\"/><xsl:text>;</xsl:text>\r\n"
  "</xsl:template>\r\n"
  "<xsl:template match=\"BORDER_DOWN\">\r\n"
  "  <xsl:text>border-bottom-width: </xsl:text><xsl:value-of select=\"@Width\"/><xsl:text>px;</xsl:text>\r\n"
  "  <xsl:text>border-bottom-color: </xsl:text><xsl:value-of select=\"@Color\"/><xsl:text>;</xsl:text>\r\n"
  "</xsl:template>\r\n"
  "<xsl:template match=\"LINES\">\r\n"
  "  <table border=\"0\" cellspacing=\"0\" style=\"border-collapse: collapse;\"><xsl:apply-templates select=\"LINE\"/></table>\r\n"
  "</xsl:template>\r\n"
  "<xsl:template match=\"LINE\">\r\n"
  "  <tr height=\"{@Height}\"><xsl:apply-templates select=\"CELL\"/></tr>\r\n"
  "</xsl:template>\r\n"
  "<xsl:template match=\"CELL\">\r\n"
  "  <td nowrap=\"\" width=\"{@Width}\" height=\"{@Height}\" align=\"{@Align}\" colspan=\"{@ColSpan}\" rowspan=\"{@RowSpan}\" "
  "class=\"Style{@StyleClass}\">\r\n"
  "    <xsl:choose>\r\n"
  "      <xsl:when test=\"LINES\"><xsl:apply-templates select=\"LINES\"/></xsl:when>\r\n"
  "      <xsl:when test=\"IMAGE\"><xsl:apply-templates select=\"IMAGE\"/></xsl:when>\r\n"
  "      <xsl:otherwise><xsl:value-of select=\".\"/></xsl:otherwise>\r\n"
  "    </xsl:choose>\r\n"
  "  </td>\r\n"
  "</xsl:template>\r\n"
  "<xsl:template match=\"IMAGE\">\r\n"
  "  <img src=\"{@Src}\"><xsl:value-of select=\".\"/></img>\r\n"
  "</xsl:template>\r\n"
  "</xsl:stylesheet>\r\n";

}  // namespace

QString hxXMLEncodeText(QStringView AText)
{
  // One character off the plain list switches the whole text to numeric references: "A&B" becomes
  // "&#65;&#38;&#66;", while "A-B" is returned as it is.
  bool plain = true;
  for (const QChar c : AText)
    if (!IsPlain(c.unicode())) {
      plain = false;
      break;
    }
  if (plain) return AText.toString();
  QString result;
  result.reserve(AText.size() * 6);
  for (qsizetype i = 0; i < AText.size(); ++i) {
    char32_t code = AText[i].unicode();
    // A surrogate pair is one character and needs one reference: D83D DE00 gives 128512, written
    // "&#128512;". The extra step skips the second half, which would otherwise be written again as
    // an invalid character.
    if (QChar::isHighSurrogate(code) && i + 1 < AText.size() && AText[i + 1].isLowSurrogate())
    {
      code = QChar::surrogateToUcs4(AText[i].unicode(), AText[i + 1].unicode());
      ++i;
    }
    // A lone surrogate or forbidden control character becomes the replacement character, written
    // "&#65533;", because a reference to the original would make the document malformed.
    if (!IsXMLChar(code)) code = 0xFFFD;
    // Tabs and line breaks are written this way too, which keeps them intact in attribute values,
    // where a parser turns raw ones into spaces.
    result += QStringLiteral("&#") + QString::number(quint32(code)) + u';';
  }
  return result;
}

QString hxXMLColorToString(TColor AColor)
{
  // No colour is shown as white. Callers replace clDefault with their own default beforehand,
  // since the right one depends on whether it is for text, background or border.
  const TColor rgb = AColor == clNone ? clWhite : hxColorToRGB(AColor);
  return QStringLiteral("rgb(%1,%2,%3)").arg(hxGetRValue(rgb)).arg(hxGetGValue(rgb)).arg(hxGetBValue(rgb));
}

QString hxXMLAlignText(ThxSpreadSheetDataAlignHorz AAlign)
{
  switch (AAlign) {
  case ssahCenter:
  case ssahCenterContinuous: return QStringLiteral("Center");
  case ssahRight: return QStringLiteral("Right");
  // General alignment also ends up here. WriteCell therefore settles numeric cells before calling,
  // as this function does not know the value.
  default: return QStringLiteral("Left");
  }
}

// The UTF-8 byte order mark goes in front, in agreement with the encoding the stylesheet declares.
QByteArray hxXMLStyleSheetText() { return QByteArray("\xEF\xBB\xBF") + QByteArray(StyleSheet); }

// ---------------------------------------------------------------------------------------------

void ThxSpreadSheetXMLWriter::WriteHeader()
{
  WriteLine(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  // Output that is not a file has no place beside it, so the name stays empty and the document
  // refers to no stylesheet.
  FStyleSheetFileName.clear();
  if (OutputIsFile()) {
    const QFileInfo target(TargetFileName());
    // Only the last extension is replaced: "report.v1.xml" leads to "report.v1.xsl". The name that
    // comes back is the one to refer to, as it may differ from the one asked for.
    FStyleSheetFileName = WriteStyleSheet(target.absolutePath() + u'/' + target.completeBaseName() + QStringLiteral(".xsl"));
    // The document names its stylesheet by file name: it sits beside the document wherever both go.
    const QString href = QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(FStyleSheetFileName).fileName(), "!$'()*+,;=@-._~"));
    // Percent-encoding leaves only ASCII, so the Latin-1 conversion loses nothing. It also turns
    // an ampersand or double quote into an escape, which keeps the quoted href well formed without
    // XML escaping.
    WriteLine(QString(QStringLiteral("<?xml-stylesheet type=\"text/xsl\" href=\"") + href + QStringLiteral("\"?>")));
  }
  WriteLine(u"<CACHE>");
  WriteLine(QString(QStringLiteral("<TITLE>") + (TableView() ? hxXMLEncodeText(TableView()->Caption()) : QString()) + QStringLiteral("</TITLE>")));
  WriteLine(u"<STYLES>");
  // The styles are not known yet, because RegisterCellStyle collects them while the cells are
  // written, after this element has been closed.
  BeginStylesInsertion();
  WriteLine(u"</STYLES>");
}

QString ThxSpreadSheetXMLWriter::WriteStyleSheet(const QString& AFileName)
{
  const QByteArray text = hxXMLStyleSheetText();
  const QString fileName = hxHTMLFreeFileName(AFileName, text);
  // Must be checked before the file is opened, as opening creates it. Only files that were not
  // there before enter the list, and a new one is listed even if the write then fails.
  if (!QFileInfo::exists(fileName)) FCreatedBeside << fileName;
  QFile file(fileName);
  // A short write counts as a failure just like a failed open, so the export stops and does not
  // refer to a truncated stylesheet.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
    throw EhxStreamError(QStringLiteral("Cannot create file \"%1\"").arg(QDir::toNativeSeparators(fileName)));
  return fileName;
}

void ThxSpreadSheetXMLWriter::WriteFooter() { WriteLine(u"</CACHE>"); }

void ThxSpreadSheetXMLWriter::WriteBeginRow(int /*ARowNumber*/, int /*ARowIndex*/, ThxSpreadSheetTableRow* /*ARow*/)
{
  // Replaces the base class's line break between rows, since each line written here already ends
  // with one. The stylesheet uses the height for the table row.
  WriteLine(QString(QStringLiteral("<LINE Height=\"") + QString::number(FCurrentRowSize) + QStringLiteral("\">")));
}

void ThxSpreadSheetXMLWriter::WriteEndRow(int /*ARowNumber*/, int /*ARowIndex*/, ThxSpreadSheetTableRow* /*ARow*/)
{
  WriteLine(u"</LINE>");
}

void ThxSpreadSheetXMLWriter::WriteTableStart()
{
  WriteLine(QStringLiteral("<LINES ColCount=\"%1\" RowCount=\"%2\">").arg(TableViewArea().Right + 1).arg(TableViewArea().Bottom + 1));
}

void ThxSpreadSheetXMLWriter::WriteTableEnd() { WriteLine(u"</LINES>"); }

void ThxSpreadSheetXMLWriter::WriteCell(int /*ARowNumber*/, int /*AColumnNumber*/, ThxSpreadSheetCell* ACell, int AColumnIndex,
                                        int ARowIndex)
{
  const ThxSpreadSheetTableView* view = TableView();
  const ThxSpreadSheetMergedCell* merged = view->MergedCells().Count() ? view->MergedCells().FindCell(ARowIndex, AColumnIndex) : nullptr;
  // A merged area is written once, at its top left cell. The cells it covers write nothing,
  // because the spans below already take up their places and extra cells would push the row to the
  // right.
  if (merged && (merged->Area().Left != AColumnIndex || merged->Area().Top != ARowIndex)) return;

  // Fetched for missing cells as well, so that an empty position still gets its fill and borders.
  ThxSpreadSheetCellStyleHandle* style = GetDisplayStyle(ARowIndex, AColumnIndex);
  QString text = QStringLiteral("<CELL StyleClass=\"") + RegisterCellStyle(style) + QStringLiteral("\" Width=\"") +
                 QString::number(view->Columns().GetItemSize(AColumnIndex)) + u'"';
  // What the cell shows, formatted once.
  ThxSpreadSheetCellDataType type = cdtBlank;
  const QString shown = ACell ? ACell->DisplayValueOnce(&type).Text : QString();
  if (ACell) {
    ThxSpreadSheetDataAlignHorz align = style->AlignHorz();
    // General alignment depends on the value: numbers go right, and everything else falls through
    // to left. The type was filled in by the formatting call above, so this test has to follow it.
    if (align == ssahGeneral && hxSpreadSheetIsNumericDataType(type)) align = ssahRight;
    text += QStringLiteral(" Align=\"") + hxXMLAlignText(align) + u'"';
  }
  if (merged) {
    // Spans are counted with the base class's rules, so hidden columns and rows that are skipped
    // do not count: an area of 3 columns with one of them hidden gets ColSpan 2. A span of 1 is
    // not written.
    const int columns = GetColumnCount(merged->Area());
    const int rows = GetRowCount(merged->Area());
    if (columns > 1) text += QStringLiteral(" ColSpan=\"%1\"").arg(columns);
    if (rows > 1) text += QStringLiteral(" RowSpan=\"%1\"").arg(rows);
  }
  text += u'>';
  const QString value = ACell ? hxXMLEncodeText(shown) : QString();
  QString picture;
  if (ThxSpreadSheetContainer* inscribed = FindInscribedContainer(ARowIndex, AColumnIndex)) {
    const TRect bounds = inscribed->Calculator().CalculateBounds();
    picture = SavePicture(inscribed, bounds);
  }
  // With a picture, the cell's text moves inside the IMAGE element, where the stylesheet still
  // finds it. An empty name means there is no picture to refer to, and the text is written
  // directly.
  if (!picture.isEmpty())
    text += QStringLiteral("<IMAGE Src=\"") + hxXMLEncodeText(picture) + QStringLiteral("\">") + value + QStringLiteral("</IMAGE>");
  else
    text += value;
  text += QStringLiteral("</CELL>");
  WriteLine(text);
}

QString ThxSpreadSheetXMLWriter::RegisterCellStyle(ThxSpreadSheetCellStyleHandle* AStyle)
{
  // The lookup goes by handle address, so cells that share a handle share one STYLE element.
  if (const auto it = FStyleIndex.find(AStyle); it != FStyleIndex.end()) return FStyleCollection[it->second].second.Name;
  ThxSpreadSheetHTMLWriterStyleData data;
  // The name is the position the entry is about to take, so the first style is "0" and is rendered
  // as the rule ".Style0".
  data.Name = QString::number(FStyleCollection.size());
  // Encoded at once with the document's encoding, so the stored bytes match the text around them.
  data.Data = hxTextEncodingEncode(Encoding(), StyleElement(AStyle, data.Name));
  // Uses the size before the entry is added, which is the index it will have; after the
  // emplace_back below the number would be one too high.
  FStyleIndex.emplace(AStyle, FStyleCollection.size());
  FStyleCollection.emplace_back(Ref<hxPooledItem>(AStyle), std::move(data));
  return FStyleCollection.back().second.Name;
}

QString ThxSpreadSheetXMLWriter::StyleElement(const ThxSpreadSheetCellStyleHandle* AStyle, const QString& AName) const
{
  // The quotes are part of the value, which is why the flags below are joined without any of their
  // own.
  const auto boolean = [](bool AValue) { return AValue ? QStringLiteral("\"True\"") : QStringLiteral("\"False\""); };
  const ThxSpreadSheetFontHandle* font = AStyle->Font();
  const TFontStyles fontStyle = font->Style();
  QString text = QStringLiteral("<STYLE Id=\"") + AName + u'"';
  // No cell value is at hand here, so general alignment reads "Left"; the alignment the stylesheet
  // applies is the one on the CELL.
  text += QStringLiteral(" AlignText=\"") + hxXMLAlignText(AStyle->AlignHorz()) + u'"';
  text += QStringLiteral(" FontName=\"") + hxXMLEncodeText(font->Name()) + u'"';
  text += QStringLiteral(" FontCharset=\"%1\"").arg(font->Charset());
  text += QStringLiteral(" Bold=") + boolean(fontStyle.Contains(fsBold));
  text += QStringLiteral(" Italic=") + boolean(fontStyle.Contains(fsItalic));
  text += QStringLiteral(" Underline=") + boolean(fontStyle.Contains(fsUnderline));
  text += QStringLiteral(" StrikeOut=") + boolean(fontStyle.Contains(fsStrikeOut));
  text += QStringLiteral(" FontColor=\"") + hxXMLColorToString(font->Color() == clDefault ? FDefaultFontColor : font->Color()) + u'"';
  text += QStringLiteral(" FontSize=\"%1\"").arg(font->Size());
  const ThxSpreadSheetBrushHandle* brush = AStyle->Brush();
  // Other brush styles write no brush attributes, which leaves the rule without a usable
  // background colour.
  if (brush->Style() == sscfsSolid) {
    text += QStringLiteral(" BrushStyle=\"Solid\"");
    text += QStringLiteral(" BrushBkColor=\"") +
            hxXMLColorToString(brush->BackgroundColor() == clDefault ? FDefaultBackgroundColor : brush->BackgroundColor()) + u'"';
    text += QStringLiteral(" BrushFgColor=\"") +
            hxXMLColorToString(brush->ForegroundColor() == clDefault ? FDefaultFontColor : brush->ForegroundColor()) + u'"';
  }
  text += QStringLiteral(">\r\n");
  // Indexed by TkxBorder, so the names must stay in the order of that enumeration.
  static const char* const Names[hxBorderCount] = {"BORDER_LEFT", "BORDER_UP", "BORDER_RIGHT", "BORDER_DOWN"};
  const ThxSpreadSheetBordersHandle* borders = AStyle->Borders();
  // All four sides are written, even those without a line. The stylesheet gives every style solid
  // borders, and a side with no width of its own would get the CSS default thickness and become
  // visible.
  for (int side = 0; side < hxBorderCount; ++side) {
    TColor color = borders->BorderColor(TkxBorder(side));
    if (color == clDefault) color = FDefaultBorderColor;
    // The colour test comes after the default has been filled in, so a default of clNone also
    // gives width 0. The colour is then written as white, but nothing is drawn.
    const int width = color == clNone ? 0 : hxHTMLBorderWidth(borders->BorderStyle(TkxBorder(side)));
    text += u'<' + QLatin1String(Names[side]) + QStringLiteral(" IsDefault=\"False\" Color=\"") + hxXMLColorToString(color) +
            QStringLiteral("\" Width=\"%1\"/>").arg(width);
  }
  text += QStringLiteral("</STYLE>\r\n");
  return text;
}

ThxSpreadSheetCustomWriterClass ThxSpreadSheetXMLFormat::GetWriter() const { return &hxSpreadSheetCreateWriter<ThxSpreadSheetXMLWriter>; }
