// The styles part: number formats, fonts, fills, borders, cell formats and the differential
// formats of conditional formatting, read into pooled handles held in file order by the reader.
// The font element is read here for the styles part and for the runs of rich text alike.
// A first pass reads only the custom indexed colours, so that every colour of the second pass
// resolves against them.
#pragma once

#include "spreadsheet/formats/xlsx/xlsx_reader.h"
#include "spreadsheet/foundation/spreadsheet_style_enums.h"

#include <vector>

class ThxSpreadSheetFontHandle;

// Fills a font handle from the children of "font" or "rPr".
class ThxXLSXFontHandler : public ThxXLSXNodeHandler {
public:
  ThxXLSXFontHandler(ThxXMLNodeHandler* AParent, ThxXLSXCustomDocumentReader* AOwner, ThxSpreadSheetFontHandle* AFont);
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override;
  ThxSpreadSheetFontHandle* Font() const { return FFont; }

  // One child element of a font into AFont.
  static void ApplyFontElement(const ThxXmlReader& AReader, ThxSpreadSheetFontHandle& AFont, const ThxXLSXColorContext& AContext);

private:
  ThxSpreadSheetFontHandle* FFont;
};

// One cell-format record ("xf") as read.
struct ThxXLSXCellStyle {
  bool ApplyAlignment = true;
  bool ApplyBorder = true;
  bool ApplyFill = true;
  bool ApplyFont = true;
  bool ApplyNumberFormat = true;
  bool ApplyProtection = true;
  int BorderId = -1;
  int FillId = -1;
  int FontId = -1;
  int NumberFormatId = -1;
  ThxSpreadSheetDataAlignHorz AlignHorz = ssahGeneral;
  int AlignHorzIndent = 0;
  ThxSpreadSheetDataAlignVert AlignVert = ssavBottom;
  int Rotation = 0;
  bool ShrinkToFit = false;
  bool WordWrap = false;
  // The cell's text was typed after an apostrophe.
  bool QuotePrefix = false;
  bool Hidden = false;
  bool Locked = true;
};

class ThxXLSXIndexedColorsReader : public ThxXLSXCustomDocumentReader {
public:
  using ThxXLSXCustomDocumentReader::ThxXLSXCustomDocumentReader;

protected:
  void InitializeHandlers(ThxXMLNodeHandlers& AHandlers) override;
};

class ThxXLSXStyleReader : public ThxXLSXCustomDocumentReader {
public:
  using ThxXLSXCustomDocumentReader::ThxXLSXCustomDocumentReader;

  std::vector<ThxXLSXCellStyle>& CellStyleXF() { return FCellStyleXF; }
  std::vector<ThxXLSXCellStyle>& CellXF() { return FCellXF; }
  // The record's attributes and its alignment and protection children.
  void ReadAlignment(const ThxXmlReader& AReader, ThxXLSXCellStyle& AStyle);
  // Fonts of the part: font 0 becomes the workbook's default font.
  void FontsRead();

protected:
  void InitializeHandlers(ThxXMLNodeHandlers& AHandlers) override;
  // Turns the cell-format records into pooled cell styles.
  void AfterExecute() override;

private:
  std::vector<ThxXLSXCellStyle> FCellStyleXF;
  std::vector<ThxXLSXCellStyle> FCellXF;
};
