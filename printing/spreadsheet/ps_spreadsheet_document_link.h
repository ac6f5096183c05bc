// The document-based spreadsheet report link: prints the active sheet as the sheet's own print
// options describe it (print area with the rows and columns to repeat, page setup, header and
// footer, error display, grid lines, headings, black and white, draft, page breaks) and keeps the
// printer page and those options in step both ways. The program's main window does not use it; other
// hosts of the control do.
#pragma once

#include "printing/spreadsheet/ps_spreadsheet_link_core.h"

#include "spreadsheet/core/model/options/spreadsheet_header_footer.h"
#include "spreadsheet/core/model/workbook/spreadsheet_listeners.h"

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

// The link listens to its control: a change of the sheet's print options reaches the printer page,
// and a change the printer page tells of (a page setup) reaches the sheet's print options.
class ThxSpreadSheetDocumentBasedReportLink : public ThxSpreadSheetAbstractReportLink,
                                              public IhxSpreadSheetOptionsPrintListener,
                                              public IhxSpreadSheetDestroyListener {
public:
  ThxSpreadSheetDocumentBasedReportLink();
  ~ThxSpreadSheetDocumentBasedReportLink() override;
  QString ClassName() const override { return QStringLiteral("ThxSpreadSheetDocumentBasedReportLink"); }

  void SetComponent(void* AComponent, const QString& AName) override;
  // The sheet's first page number (at least 1); setting it stores it there.
  int StartPageIndex() const override;
  void SetStartPageIndex(int AValue) override;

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

  // The control's notifications.
  void DataChanged(ThxCustomSpreadSheet*) override {}
  void OptionsPrintChanged(ThxSpreadSheetCustomView* ASender) override;
  void SpreadSheetDestroying(ThxCustomSpreadSheet* ASender) override;

protected:
  void ConstructReport(ThxReportCells& AReportCells) override;
  void PrepareConstruct(ThxReportCells& AReportCells) override;
  // The page's settings go to the sheet; a new scale needs a new report (page breaks are kept only
  // when the report is not fitted to pages).
  void PrinterPageChanged() override;

private:
  void CalculateAreas();
  void AddPageBreaks();
  // The rows and columns to repeat print again on later pages when they lead the printed part.
  void SetRepeatedParts(ThxReportCells& AReportCells);
  // The sheet's comments listed below the cells, each with its cell's reference.
  void AddCommentsAtEnd(ThxReportCells& AReportCells);
  bool Draft() const;
  // The page's scaling: mode, factor and the pages to fit to.
  struct TPageScale {
    TdxScaleMode Mode = smAdjust;
    int Factor = 100, PagesWide = 1, PagesTall = 1;
    bool operator==(const TPageScale&) const = default;
  };
  TPageScale PageScale() const;

  TRect FPrintArea, FRowsToRepeatArea, FColumnsToRepeatArea, FSelectionRect;
  bool FIsPrintOptionsLocked = false;
  ThxReportCells* FGridAdapterCells = nullptr;
  // The control whose listeners the link is among.
  ThxCustomSpreadSheet* FListenedSpreadSheet = nullptr;
  // The scale the report was built for.
  TPageScale FBuiltScale;
};
