// XML Spreadsheet 2003: the XML form of a workbook in the namespace
// "urn:schemas-microsoft-com:office:spreadsheet". The tables the reader and the writer share
// (value types, fills, alignments, border lines, font tags), the length and colour conversions,
// the format class (recognised by content) and the settings both sides switch
// to while they work (English separators, R1C1 references).
#pragma once

#include "platform/core/colors.h"
#include "spreadsheet/core/io/spreadsheet_formats.h"
#include "spreadsheet/foundation/spreadsheet_cell_data_type.h"
#include "spreadsheet/foundation/spreadsheet_style_enums.h"

#include <QByteArrayView>
#include <QString>

#include <memory>

inline const QString hxXMLSSNamespace = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
inline const QString hxXMLSSOfficeNamespace = QStringLiteral("urn:schemas-microsoft-com:office:office");
inline const QString hxXMLSSExcelNamespace = QStringLiteral("urn:schemas-microsoft-com:office:excel");
inline const QString hxXMLSSHTMLNamespace = QStringLiteral("http://www.w3.org/TR/REC-html40");

struct ThxXMLSSLineStyleInfo {
  const char* Name;
  int Weight;
};

// Indexed by ThxSpreadSheetCellDataType ("" for blank).
QString hxXMLSSDataTypeName(ThxSpreadSheetCellDataType AType);
// The first type whose name is AName (cdtBlank when none).
ThxSpreadSheetCellDataType hxXMLSSDataTypeByName(QStringView AName);
// The same for the name as UTF-8 bytes.
ThxSpreadSheetCellDataType hxXMLSSDataTypeByName(QByteArrayView AName);
QString hxXMLSSFillStyleName(ThxSpreadSheetCellFillStyle AStyle);
ThxSpreadSheetCellFillStyle hxXMLSSFillStyleByName(QStringView AName);
QString hxXMLSSAlignHorzName(ThxSpreadSheetDataAlignHorz AAlign);
QString hxXMLSSAlignVertName(ThxSpreadSheetDataAlignVert AAlign);
ThxSpreadSheetDataAlignHorz hxXMLSSAlignHorzByName(QStringView AName);
ThxSpreadSheetDataAlignVert hxXMLSSAlignVertByName(QStringView AName);
const ThxXMLSSLineStyleInfo& hxXMLSSLineStyle(ThxSpreadSheetCellBorderStyle AStyle);
// The first border style with that line name and weight; sscbsDefault when none.
ThxSpreadSheetCellBorderStyle hxXMLSSLineStyleByName(QStringView AName, int AWeight);
QString hxXMLSSBorderPositionName(int ASide);

// Points text ("." decimals) to pixels: / 0.75, rounded half to even; 0 for text that is no number.
int hxXMLSSPointsToPixels(QStringView AText);
// Pixels as points with no superfluous digits (64 gives "48", 17 gives "12.75").
QString hxXMLSSPixelsToPoints(int APixels);
// "#RRGGBB" (also without "#", shorter text padded with "0", alpha first in 8 or 9 characters);
// clNone for an empty text.
TColor hxXMLSSStringToColor(QStringView AText);
// "#RRGGBB" of a colour (system colours resolved).
QString hxXMLSSColorToString(TColor AColor);
// Whether the colour is written at all (not clNone, not the automatic colour).
inline bool hxXMLSSIsWrittenColor(TColor AColor) { return hxIsValidColor(AColor); }

// The control's settings while a document is read or written: English separators and R1C1
// references; the destructor puts the control's own back.
class ThxXMLSSFormatSettingsScope {
public:
  explicit ThxXMLSSFormatSettingsScope(ThxCustomSpreadSheet& ASpreadSheet);
  ~ThxXMLSSFormatSettingsScope();
  ThxXMLSSFormatSettingsScope(const ThxXMLSSFormatSettingsScope&) = delete;
  ThxXMLSSFormatSettingsScope& operator=(const ThxXMLSSFormatSettingsScope&) = delete;

private:
  ThxCustomSpreadSheet& FSpreadSheet;
  std::unique_ptr<ThxSpreadSheetFormatSettings> FSaved;
};

// ".xml", "XML Spreadsheet 2003", recognised by its namespace. The repository knows it as a
// format to open: saving a ".xml" file writes the XML document format, whose extension comes
// first; the writer (ThxSpreadSheetXMLSSWriter) serves the clipboard and whoever names it.
class ThxSpreadSheetXMLSSFormat : public ThxSpreadSheetCustomFormat {
public:
  bool CanReadFromStream(hxStream& AStream) const override;
  bool ReadsStreamInOrder() const override { return true; }
  QString GetDescription() const override { return QStringLiteral("XML Spreadsheet 2003"); }
  QString GetExt() const override { return QStringLiteral(".xml"); }
  ThxSpreadSheetCustomReaderClass GetReader() const override;
};

void RegisterXMLSSFormat();
void UnregisterXMLSSFormat();
