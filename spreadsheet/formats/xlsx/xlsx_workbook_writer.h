// The workbook part "xl/workbook.xml". While it is written every other workbook-level part is
// written: one worksheet part per table sheet, then the shared strings and the styles that the
// sheets collected.
#pragma once

#include "spreadsheet/formats/xlsx/xlsx_writer.h"

class ThxSpreadSheetCustomView;
class ThxSpreadSheetTableView;

class ThxXLSXWriterWorkbookBuilder : public ThxXLSXWriterCustomXMLBuilder {
public:
  using ThxXLSXWriterCustomXMLBuilder::ThxXLSXWriterCustomXMLBuilder;

  QString GetContentRelationship() const override { return hxXLSX::RelationshipTypeOfficeDocument; }
  QString GetContentType() const override;

  // True once a written sheet had a print area or print titles.
  bool HasPrintableAreas() const { return FHasPrintableAreas; }
  // Whether the sheet's print source has an area, rows or columns to repeat.
  static bool HasPrintAreas(const ThxSpreadSheetTableView* ASheet);
  // The reference of the print titles: the columns to repeat, then the rows, joined by ",".
  static QString BuildPrintTitlesReference(const ThxSpreadSheetTableView* ASheet);

protected:
  void ExecuteCore(ThxXmlWriter& AWriter) override;
  bool WritesNestedParts() const override { return true; }

  virtual void WriteCalculationProperties(ThxXmlWriter& AWriter);
  virtual void WriteDefinedName(ThxXmlWriter& AWriter, const QString& ACaption, const ThxSpreadSheetCustomView* AScope,
                                const QString& AComment, const QString& AReference, bool AHidden = false);
  virtual void WriteDefinedNames(ThxXmlWriter& AWriter);
  virtual void WriteExternalLinks(ThxXmlWriter& AWriter, ThxXLSXRelationships& ARels);
  virtual void WritePrintAreaDefinedNames(ThxXmlWriter& AWriter, const ThxSpreadSheetTableView* ASheet);
  virtual void WriteWorkbookProperties(ThxXmlWriter& AWriter);
  virtual void WriteWorkbookProtection(ThxXmlWriter& AWriter);
  virtual void WriteSharedStrings(const QString& AFileName, ThxXLSXRelationships& ARels);
  virtual void WriteSheet(ThxXmlWriter& AWriter, ThxSpreadSheetCustomView* ASheet, ThxXLSXRelationships& ARels);
  virtual void WriteSheets(ThxXmlWriter& AWriter, ThxXLSXRelationships& ARels);
  virtual void WriteSheetPart(const QString& AFileName, ThxSpreadSheetCustomView* ASheet, ThxXLSXRelationships& ARels);
  virtual void WriteStyles(const QString& AFileName, ThxXLSXRelationships& ARels);

private:
  bool FHasPrintableAreas = false;
};
