// The styles part "xl/styles.xml": the number formats, fonts, fills, borders and cell formats of
// the styles that the sheets used, and the differential styles of conditional formatting. It is
// written after the sheets, so every index a sheet wrote is known.
#pragma once

#include "spreadsheet/formats/xlsx/xlsx_writer.h"

#include "platform/core/colors.h"

class ThxXLSXWriterStylesBuilder : public ThxXLSXWriterCustomXMLBuilder {
public:
  using ThxXLSXWriterCustomXMLBuilder::ThxXLSXWriterCustomXMLBuilder;

  QString GetContentRelationship() const override { return hxXLSX::RelationshipTypeStyles; }
  QString GetContentType() const override { return hxXLSX::ContentTypeStyles; }

  // The numFmtId of a format: a custom one (an id below 0, a locale-built currency or accounting
  // id 5-8 or 41-44, or no built-in format) gets 164 + its index in the writer's custom formats,
  // a built-in one its own id.
  static int GetFormatID(ThxSpreadSheetXLSXWriter* AWriter, ThxSpreadSheetFormatHandle* AFormat);
  // An empty element with rgb="ffRRGGBB" (lower case); nothing for clNone and clDefault.
  static void WriteColor(ThxXmlWriter& AWriter, const QString& AElementName, TColor AColor);
  // A font element: color, vertAlign, sz, the face-name element, charset, then b, i, u, strike.
  static void WriteFont(ThxXmlWriter& AWriter, const QString& AElementName, const ThxSpreadSheetFontHandle* AFont,
                        const QString& AFontNameElement);

  ThxXLSXWriterResourceList<ThxSpreadSheetFormatHandle>& Formats() { return FFormats; }

protected:
  void ExecuteCore(ThxXmlWriter& AWriter) override;

private:
  void WriteNumberFormat(ThxXmlWriter& AWriter, ThxSpreadSheetFormatHandle* AFormat);
  void WriteFill(ThxXmlWriter& AWriter, const ThxSpreadSheetBrushHandle* ABrush);
  void WriteBorders(ThxXmlWriter& AWriter, const ThxSpreadSheetBordersHandle* ABorders);
  void WriteCellStyle(ThxXmlWriter& AWriter, const ThxSpreadSheetCellStyleHandle* AStyle);
  void WriteDifferentialStyle(ThxXmlWriter& AWriter, const ThxSpreadSheetCellStyleHandle* AStyle);
  // A differential font: only what differs from the workbook's default font, so that a rule that
  // underlines does not also set the text colour, size and face.
  void WriteDifferentialFont(ThxXmlWriter& AWriter, const ThxSpreadSheetFontHandle* AFont);

  ThxXLSXWriterResourceList<ThxSpreadSheetFormatHandle> FFormats;
};
