// The worksheet part: the grid (sheet format, columns, rows and cells) and the sheet settings
// (views, merged cells, hyperlinks, properties, protection and page setup); its drawing and its
// comments are read from their own parts once the sheet is complete; conditional formats (body and
// extension list) as they are met, ordered by priority at the end of the part.
#pragma once

#include "spreadsheet/formats/xlsx/xlsx_reader.h"

class ThxSpreadSheetTableView;
class ThxXLSXConditionalFormattingHandler;

class ThxXLSXWorksheetReader : public ThxXLSXCustomDocumentReader {
public:
  ThxXLSXWorksheetReader(const QString& AFileName, ThxSpreadSheetXLSXReader* AOwner, ThxSpreadSheetCustomFilerProgressHelper* AProgressHelper,
                         ThxSpreadSheetTableView* AView);
  ~ThxXLSXWorksheetReader() override;
  ThxSpreadSheetTableView* View() const { return FView; }
  // The style of a file index; a bad index is the warning "The "%d" style index is invalid" and
  // nullptr (the item keeps the default style).
  ThxSpreadSheetCellStyleHandle* CheckedStyle(int AIndex);
  // A part of this many bytes or more (inflated) has its rows read on every core (see
  // xlsx_sheet_rows_scanner.h); smaller ones go through the XML reader alone. For tests and
  // benchmarks; 0 restores the default.
  static void SetParallelRowsSize(qint64 ASize);
  // The progress tasks of one sheet: the part is read in steps of its bytes.
  static constexpr int SheetProgressSteps = 1000;

  void Execute() override;

protected:
  void InitializeHandlers(ThxXMLNodeHandlers& AHandlers) override;
  void AfterExecute() override;
  // An inline string's "<t> </t>" is a text of one space, with or without xml:space; the sheet's
  // indentation elsewhere stays out of the handlers.
  QByteArray KeepsSpaceOnlyTextIn() const override { return QByteArrayLiteral("t"); }

private:
  ThxSpreadSheetTableView* FView;
  QString FDrawingId, FLegacyDrawingId;
  bool FHasControls = false;  // a "controls" element
  Ref<ThxXLSXConditionalFormattingHandler> FConditionalFormatting;
};
