// One table sheet as "xl/worksheets/sheet%d.xml": properties, dimension, view, format
// properties, columns and cells, then protection, merged cells, conditional formats, hyperlinks, the
// page setup, the drawing and comment parts and the extended conditional formats, in the element
// order of the SpreadsheetML schema.
#pragma once

#include "spreadsheet/formats/xlsx/xlsx_writer.h"

#include "platform/core/geometry.h"

#include <QByteArray>
#include <QStringList>

#include <vector>

class ThxSpreadSheetCell;
class ThxSpreadSheetHyperlink;
class ThxSpreadSheetTableView;

class ThxXLSXWriterWorksheetTableViewBuilder : public ThxXLSXWriterCustomXMLBuilder {
public:
  ThxXLSXWriterWorksheetTableViewBuilder(ThxSpreadSheetXLSXWriter* AOwner, ThxXLSXRelationships* AOwnerRels, const QString& ATargetFileName,
                                         ThxSpreadSheetTableView* AView);

  QString GetContentRelationship() const override { return hxXLSX::RelationshipTypeWorksheet; }
  QString GetContentType() const override { return hxXLSX::ContentTypeWorksheet; }
  ThxSpreadSheetTableView* View() const { return FView; }

  // The height in points of max(APixels, 1) pixels.
  static double ConvertPixelsToPoints(int APixels);
  // "A1 B2:C3": the areas cut to the sheet, without duplicates, sorted as texts ignoring case.
  static QString SelectionReference(const std::vector<TRect>& AAreas);

protected:
  void ExecuteCore(ThxXmlWriter& AWriter) override;

  virtual void WriteContent(ThxXmlWriter& AWriter);
  virtual void WritePageBreaks(ThxXmlWriter& AWriter, const QString& AElementName, int AMaximum, std::vector<quint32> ABreaks);
  virtual void WriteCell(ThxXmlWriter& AWriter, ThxSpreadSheetCell* ACell);
  virtual void WriteColumns(ThxXmlWriter& AWriter, const TRect& AArea);
  virtual void WritePane(ThxXmlWriter& AWriter);
  virtual void WriteHeaderFooter(ThxXmlWriter& AWriter);
  virtual void WriteHyperlink(ThxXmlWriter& AWriter, ThxSpreadSheetHyperlink* AHyperlink);
  virtual void WriteHyperlinks(ThxXmlWriter& AWriter);
  virtual void WriteMergedCells(ThxXmlWriter& AWriter);
  virtual void WritePageMargins(ThxXmlWriter& AWriter);
  virtual void WritePageSetup(ThxXmlWriter& AWriter);
  virtual void WritePrintOptions(ThxXmlWriter& AWriter);
  virtual void WriteFormatProperties(ThxXmlWriter& AWriter);
  virtual void WriteRows(ThxXmlWriter& AWriter, const TRect& AArea);
  virtual void WriteSelection(ThxXmlWriter& AWriter);
  virtual void WriteViews(ThxXmlWriter& AWriter);
  virtual void WriteProtection(ThxXmlWriter& AWriter);
  virtual void WriteContainers(ThxXmlWriter& AWriter);

private:
  const QString& ColumnName(int AIndex);
  const QByteArray& ColumnNameBytes(int AIndex);
  QString ActivePaneName() const;

  ThxSpreadSheetTableView* FView;
  QStringList FColumnNames;  // column letters, made on first use
  std::vector<QByteArray> FColumnNameBytes;
};
