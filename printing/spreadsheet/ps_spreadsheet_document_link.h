// The document-based spreadsheet report link: prints the active sheet as the sheet's own print
// options describe it (print area with the rows and columns to repeat, page setup, header and
// footer, error display, grid lines, headings, black and white, draft, page breaks) and keeps the
// printer page and those options in step both ways. The program's main window does not use it; other
// hosts of the control do.
#pragma once

#include "printing/spreadsheet/ps_spreadsheet_link_core.h"

#include "spreadsheet/core/model/options/spreadsheet_header_footer.h"

// Converts header and footer texts between the sheet's "&" codes and the printing system's
// placeholders ("&P" and "[Page #]", ...).
class ThxSpreadSheetMacroConverter : public ThxSpreadSheetAbstractHeaderFooterMacroExpander {
public:
  explicit ThxSpreadSheetMacroConverter(const QString& ASheetName = QString()) : FSheetName(ASheetName) {}

  // The sheet's text as the printing system shows it: date, time, page number and page count
  // become placeholders, the sheet name its caption.
  QString ToPlaceholders(const QString& AText) const { return Expand(AText); }
  // The printing system's text back in the sheet's form: unchanged when it still expands to the
  // same text, else with "&" doubled and the placeholders as codes.
  QString ToMacros(const QString& AText, const QString& AOldText) const;

protected:
  QString EvalDate() const override;
  QString EvalTime() const override;
  QString EvalPageNumber() const override;
  QString EvalPageCount() const override;
  QString EvalSheetName() const override { return FSheetName; }

private:
  QString FSheetName;
};

class ThxSpreadSheetDocumentBasedReportLink : public ThxSpreadSheetAbstractReportLink {
public:
  ThxSpreadSheetDocumentBasedReportLink();
  QString ClassName() const override { return QStringLiteral("ThxSpreadSheetDocumentBasedReportLink"); }

  bool HasSelectedArea() const override;
  TRect GetSelectionRect() const override { return FSelectionRect; }
  int GetSourceColWidth(int ACol) const override;
  int GetSourceRowHeight(int ARow) const override;
  TColor GetSourceCellColor(int ACol, int ARow) const override;
  TColor GetSourceCellContentBkColor(int ACol, int ARow) const override;
  bool GetShowGridLines() const override;
  bool GetShowHeadings() const override;
  bool GetBlackAndWhite() const override;
  bool GetSuppressSourceFormats() const override;
  bool GetGrayScalePictures() const override { return GetBlackAndWhite(); }
  QString GetCellDisplayText(ThxSpreadSheetCell& ACell) const override;
  bool CanPrintContainer(ThxSpreadSheetContainer& AContainer) const override;

  // The sheet's print options into the printer page (done before every build).
  void SheetOptionsToPrinterPage();
  // The printer page back into the sheet's print options (after the page setup changed it).
  void PrinterPageToSheetOptions();

protected:
  void ConstructReport(ThxReportCells& AReportCells) override;
  void PrepareConstruct(ThxReportCells& AReportCells) override;

private:
  void CalculateAreas();
  void AddPageBreaks();
  // The rows and columns to repeat print again on later pages when they lead the printed part.
  void SetRepeatedParts(ThxReportCells& AReportCells);
  // The sheet's comments listed below the cells, each with its cell's reference.
  void AddCommentsAtEnd(ThxReportCells& AReportCells);
  bool Draft() const;

  TRect FPrintArea, FRowsToRepeatArea, FColumnsToRepeatArea, FSelectionRect;
  bool FIsPrintOptionsLocked = false;
  ThxReportCells* FGridAdapterCells = nullptr;
};
