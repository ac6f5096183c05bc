// The XML Spreadsheet 2003 writer: the workbook's cell styles, defined names and, per worksheet,
// its columns, rows, cells with values, R1C1 formulas, merges, links and comments. The base
// writes every worksheet whole; SetArea limits it to an area of one sheet (the clipboard's copy).
#pragma once

#include "platform/core/geometry.h"
#include "platform/core/ref.h"
#include "spreadsheet/core/io/spreadsheet_formats.h"

#include <QString>

#include <unordered_map>
#include <vector>

class ThxSpreadSheetCell;
class ThxSpreadSheetCustomView;
class ThxSpreadSheetFontHandle;
class ThxSpreadSheetFormula;
class ThxSpreadSheetHyperlink;
class ThxSpreadSheetTableView;
class ThxXmlWriter;

class ThxSpreadSheetXMLSSWriter : public ThxSpreadSheetCustomWriter {
public:
  using ThxSpreadSheetCustomWriter::ThxSpreadSheetCustomWriter;
  ~ThxSpreadSheetXMLSSWriter() override;

  void WriteData() override;

  // Only this area of this sheet is written (AView nullptr: every worksheet whole).
  void SetArea(ThxSpreadSheetTableView* AView, const TRect& AArea);
  ThxSpreadSheetTableView* AreaView() const { return FAreaView; }
  const TRect& Area() const { return FArea; }

  // "s" and the style's position among the registered styles; raises when it is not registered.
  QString GetStyleID(ThxSpreadSheetCellStyleHandle* AStyle) const;

protected:
  std::unique_ptr<ThxSpreadSheetCustomFilerProgressHelper> CreateProgressHelper() override;
  // Whether a formula is written as a formula (otherwise only its value is).
  virtual bool CanWriteFormula(const ThxSpreadSheetFormula* AFormula) const;
  virtual void PopulateWorkbookStyles();
  void WriteDefinedNames(ThxXmlWriter& AWriter, ThxSpreadSheetCustomView* AScope);
  virtual void WriteWorksheets(ThxXmlWriter& AWriter);
  void PopulateStyles(ThxSpreadSheetTableView* AView, const TRect& AArea);
  void WriteWorksheet(ThxXmlWriter& AWriter, ThxSpreadSheetTableView* AView, const TRect& AArea);
  void RegisterStyle(ThxSpreadSheetCellStyleHandle* AStyle);

private:
  // The style written for a cell: for a merged area its top-left style with the right and bottom
  // sides of its bottom-right cell.
  Ref<ThxSpreadSheetCellStyleHandle> GetCellStyle(ThxSpreadSheetTableView* AView, ThxSpreadSheetCell* ACell, const TRect& AArea);
  void WriteStyle(ThxXmlWriter& AWriter, ThxSpreadSheetCellStyleHandle* AStyle, int AIndex);
  void WriteCell(ThxXmlWriter& AWriter, ThxSpreadSheetTableView* AView, ThxSpreadSheetCell* ACell, int ANumber, const TRect& AArea);
  void WriteValue(ThxXmlWriter& AWriter, ThxSpreadSheetCell* ACell);
  void WriteFontText(ThxXmlWriter& AWriter, const ThxSpreadSheetFontHandle* AFont, const QString& AText);

  ThxSpreadSheetTableView* FAreaView = nullptr;
  TRect FArea;
  qint64 FRowsWritten = 0;
  std::vector<Ref<ThxSpreadSheetCellStyleHandle>> FStyles;
  std::vector<QString> FStyleIDs;  // "s" and the style's number
  std::unordered_map<const ThxSpreadSheetCellStyleHandle*, int> FStyleIndex;
  std::unordered_map<qint64, ThxSpreadSheetHyperlink*> FHyperlinks;
};
