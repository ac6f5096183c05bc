/*
 * Translates between the words, lengths and colours of XML Spreadsheet 2003 and the control's
 * enums, pixels and TColor values, and recognises such documents by their content. Constant tables
 * list the names in enum order, so writing a name indexes a table, while reading one searches it
 * and falls back to a default when nothing matches. The conversions keep no state. Only the
 * settings scope changes the control: it swaps in R1C1 settings, which must stay in force until
 * the reader has resolved its queued formulas, and then restores the old ones.
 */
#include "spreadsheet/formats/xmlss/xmlss_format.h"

#include "platform/core/color_text.h"
#include "platform/core/streams.h"
#include "platform/core/xml_reader.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_format_settings.h"
#include "spreadsheet/formats/xmlss/xmlss_reader.h"

#include <cmath>

namespace {

// Position is the enum value, so entries may not be reordered. Several types share a name: a
// search for "Number" stops at index 3, never reaching 4 or 6, and "String" stops at 7. The cell
// reader therefore treats all number types alike, and text and formula types alike.
const char* const DataTypeNames[] = {"", "Boolean", "Error", "Number", "Number", "DateTime", "Number", "String", "String"};
const char* const FillStyleNames[] = {"Solid",         "Gray75",        "Gray50",        "Gray25",
                                      "Gray125",       "Gray0625",      "HorzStripe",    "VertStripe",
                                      "ReverseDiagStripe", "DiagStripe", "DiagCross",    "ThickDiagCross",
                                      "ThinHorzStripe", "ThinVertStripe", "ThinReverseDiagStripe", "ThinDiagStripe",
                                      "ThinHorzCross", "ThinDiagCross"};
const char* const AlignHorzNames[] = {"Automatic", "Left", "Center", "Right", "Fill", "Justify", "Distributed",
                                      "CenterAcrossSelection"};
const char* const AlignVertNames[] = {"Top", "Center", "Bottom", "Justify", "Distributed"};
// A line name alone does not identify a style: "Continuous" stands at indexes 1, 6, 11 and 12 with
// weights 0, 1, 2 and 3. Each pair of name and weight must stay unique for the reverse lookup to
// find every row.
const ThxXMLSSLineStyleInfo LineStyles[hxSpreadSheetBorderStyleCount] = {
  {"", 1},           {"Continuous", 0}, {"Dot", 1},    {"DashDotDot", 1}, {"DashDot", 1},
  {"Dash", 1},       {"Continuous", 1}, {"DashDotDot", 2}, {"SlantDashDot", 2}, {"DashDot", 2},
  {"Dash", 2},       {"Continuous", 2}, {"Continuous", 3}, {"Double", 3},     {"None", 0}};
const char* const BorderPositionNames[] = {"Left", "Top", "Right", "Bottom"};

template <std::size_t N>
int IndexOf(const char* const (&ANames)[N], QStringView AName)
{
  // The comparison is case-sensitive and the lowest matching index wins, which decides between
  // repeated names.
  for (std::size_t i = 0; i < N; ++i)
    if (AName == QLatin1String(ANames[i])) return int(i);
  return -1;
}

}  // namespace

QString hxXMLSSDataTypeName(ThxSpreadSheetCellDataType AType)
{
  // The cast turns a negative value into a huge one, so a single comparison rejects both ends of
  // the range and gives a null string.
  return std::size_t(AType) < std::size(DataTypeNames) ? QString::fromLatin1(DataTypeNames[AType]) : QString();
}

ThxSpreadSheetCellDataType hxXMLSSDataTypeByName(QStringView AName)
{
  if (AName.isEmpty()) return cdtBlank;
  const int index = IndexOf(DataTypeNames, AName);
  return index < 0 ? cdtBlank : ThxSpreadSheetCellDataType(index);
}

ThxSpreadSheetCellDataType hxXMLSSDataTypeByName(QByteArrayView AName)
{
  // The names are ASCII: UTF-8 bytes spell one exactly when the text does.
  // Every data element asks: a name is only measured and compared when its first letter fits.
  if (AName.isEmpty()) return cdtBlank;
  // front() needs a non-empty view, hence the earlier return for an empty name. "String" skips the
  // entries before index 7 on their first letter alone.
  for (std::size_t i = 0; i < std::size(DataTypeNames); ++i)
    if (DataTypeNames[i][0] == AName.front() && AName == QByteArrayView(DataTypeNames[i])) return ThxSpreadSheetCellDataType(i);
  return cdtBlank;
}

// The value indexes the table unchecked, so it must be one of the 18 listed styles.
QString hxXMLSSFillStyleName(ThxSpreadSheetCellFillStyle AStyle) { return QString::fromLatin1(FillStyleNames[AStyle]); }

ThxSpreadSheetCellFillStyle hxXMLSSFillStyleByName(QStringView AName)
{
  const int index = IndexOf(FillStyleNames, AName);
  return index < 0 ? sscfsSolid : ThxSpreadSheetCellFillStyle(index);
}

QString hxXMLSSAlignHorzName(ThxSpreadSheetDataAlignHorz AAlign) { return QString::fromLatin1(AlignHorzNames[AAlign]); }
QString hxXMLSSAlignVertName(ThxSpreadSheetDataAlignVert AAlign) { return QString::fromLatin1(AlignVertNames[AAlign]); }

ThxSpreadSheetDataAlignHorz hxXMLSSAlignHorzByName(QStringView AName)
{
  // An alias accepted only when reading: it has no table entry, so such a cell is written back as
  // "Justify".
  if (AName == u"JustifyDistributed") return ssahJustify;
  const int index = IndexOf(AlignHorzNames, AName);
  return index < 0 ? ssahGeneral : ThxSpreadSheetDataAlignHorz(index);
}

ThxSpreadSheetDataAlignVert hxXMLSSAlignVertByName(QStringView AName)
{
  if (AName == u"JustifyDistributed") return ssavJustify;
  const int index = IndexOf(AlignVertNames, AName);
  return index < 0 ? ssavBottom : ThxSpreadSheetDataAlignVert(index);
}

const ThxXMLSSLineStyleInfo& hxXMLSSLineStyle(ThxSpreadSheetCellBorderStyle AStyle) { return LineStyles[AStyle]; }

ThxSpreadSheetCellBorderStyle hxXMLSSLineStyleByName(QStringView AName, int AWeight)
{
  for (int i = 0; i < hxSpreadSheetBorderStyleCount; ++i)
    if (AName == QLatin1String(LineStyles[i].Name) && AWeight == LineStyles[i].Weight) return ThxSpreadSheetCellBorderStyle(i);
  return sscbsDefault;
}

// The mask keeps any side within the four names; 4 wraps round to "Left".
QString hxXMLSSBorderPositionName(int ASide) { return QString::fromLatin1(BorderPositionNames[ASide & 3]); }

int hxXMLSSPointsToPixels(QStringView AText)
{
  double points = 0;
  if (!ThxXMLHelper::TryStrToFloat(AText.trimmed(), points) || !std::isfinite(points)) return 0;
  // 12.75 points give 17 pixels; 1.875 points give 2.5, which rounds to 2.
  const double pixels = std::nearbyint(points / 0.75);  // the default rounding mode: halves to even
  // The limits keep the cast to int defined. NaN would pass both comparisons, so the finiteness
  // test has to come first.
  if (pixels > 1e9) return 1000000000;
  if (pixels < -1e9) return -1000000000;
  return int(pixels);
}

QString hxXMLSSPixelsToPoints(int APixels)
{
  return QString::number(double(float(APixels * 0.75)), 'g', QLocale::FloatingPointShortest);
}

TColor hxXMLSSStringToColor(QStringView AText)
{
  QString text = AText.trimmed().toString();
  if (text.isEmpty()) return clNone;
  if (text.startsWith(u'#')) text.remove(0, 1);
  // Eight or nine characters: alpha first (the ninth a stray character before it).
  if (text.size() >= 8) text = text.right(6);
  while (text.size() < 6) text += u'0';
  bool ok = false;
  // "#80FF0000" arrives here as "FF0000", and "F0" as "F00000" because padding goes on the right.
  // Seven characters arrive uncut, and the last is dropped.
  const uint rgb = text.left(6).toUInt(&ok, 16);
  // Callers must handle clNone for text that is not hexadecimal: the reader gives a style's font
  // clDefault then, and leaves the colour of a formatted run as inherited.
  if (!ok) return clNone;
  return hxRGB(int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF);
}

QString hxXMLSSColorToString(TColor AColor)
{
  return hxColorToHexText(AColor);
}

// ---------------------------------------------------------------------------------------------

ThxXMLSSFormatSettingsScope::ThxXMLSSFormatSettingsScope(ThxCustomSpreadSheet& ASpreadSheet) : FSpreadSheet(ASpreadSheet)
{
  auto settings = std::make_unique<ThxSpreadSheetFormatSettings>();
  settings->SetR1C1Reference(true);
  // The exchange hands back the control's previous settings, which this object owns until its
  // destructor returns them.
  FSaved = FSpreadSheet.ExchangeFormatSettings(std::move(settings));
}

ThxXMLSSFormatSettingsScope::~ThxXMLSSFormatSettingsScope()
{
  // The scope may be unwinding from a failed read, and an exception leaving a destructor would end
  // the program.
  try {
    FSpreadSheet.ExchangeFormatSettings(std::move(FSaved));
  } catch (...) {
  }
}

// ---------------------------------------------------------------------------------------------

bool ThxSpreadSheetXMLSSFormat::CanReadFromStream(hxStream& AStream) const
{
  return hxSpreadSheetProbeStream(AStream, [](hxStream& AData) {
    // Sized to what is left, so a document shorter than 4096 bytes is not read past its end. Both
    // markers must lie within this head.
    QByteArray head(qint64(std::min<qint64>(AData.Remaining(), 4096)), Qt::Uninitialized);
    AData.ReadBuffer(head.data(), head.size());
    return head.contains("<Workbook") && head.contains("urn:schemas-microsoft-com:office:spreadsheet");
  });
}

ThxSpreadSheetCustomReaderClass ThxSpreadSheetXMLSSFormat::GetReader() const { return &hxSpreadSheetCreateReader<ThxSpreadSheetXMLSSReader>; }

void RegisterXMLSSFormat() { hxSpreadSheetFormatClass<ThxSpreadSheetXMLSSFormat>()->Register(); }
void UnregisterXMLSSFormat() { hxSpreadSheetFormatClass<ThxSpreadSheetXMLSSFormat>()->Unregister(); }
