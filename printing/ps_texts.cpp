#include "printing/ps_texts.h"

#include "printing/excel_edge_patterns.h"
#include "printing/excel_fill_patterns.h"

const hxResourceString shxSolidEdgePattern{"shxSolidEdgePattern", QStringLiteral("Solid")};
const hxResourceString shxSolidFillPattern{"shxSolidFillPattern", QStringLiteral("Solid")};
const hxResourceString shxGray50FillPattern{"shxGray50FillPattern", QStringLiteral("50% Gray")};

const hxResourceString shxDataToPrintDoesNotExist{
  "shxDataToPrintDoesNotExist", QStringLiteral("Cannot activate ReportLink because PrintingSystem did not find anything to print.")};
const hxResourceString shxReportLinkNotAssigned{"shxReportLinkNotAssigned", QStringLiteral("There is no report link to print.")};
const hxResourceString shxNoPrinterInstalled{
  "shxNoPrinterInstalled", QStringLiteral("No printer is installed. You can still preview the report and export it to PDF.")};
const hxResourceString shxPrintingFailed{"shxPrintingFailed", QStringLiteral("Printing failed: %s")};
const hxResourceString shxPreviewNotAvailable{"shxPreviewNotAvailable", QStringLiteral("The print preview is not available.")};
const hxResourceString shxExportToPDFNotAvailable{"shxExportToPDFNotAvailable", QStringLiteral("Export to PDF is not available.")};
const hxResourceString shxDesignerNotAvailable{"shxDesignerNotAvailable", QStringLiteral("The report designer is not available.")};
const hxResourceString shxSettingsFileDamaged{
  "shxSettingsFileDamaged", QStringLiteral("The printing settings file \"%s\" is damaged; no setting was changed.")};
const hxResourceString shxSettingsFileForeign{
  "shxSettingsFileForeign", QStringLiteral("\"%s\" is not a printing settings file; no setting was changed.")};
const hxResourceString shxInvalidPageRange{"shxInvalidPageRange", QStringLiteral("Invalid page range: %s")};
const hxResourceString shxDamagedPictureRecordsSkipped{
  "shxDamagedPictureRecordsSkipped",
  QStringLiteral("Some pictures are damaged: %s of their records could not be drawn and were skipped.")};

const hxResourceString shxShowRowAndColumnHeadings{"shxShowRowAndColumnHeadings", QStringLiteral("&Row and Column Headings")};
const hxResourceString shxShowGridLines{"shxShowGridLines", QStringLiteral("GridLines")};
const hxResourceString shxSuppressSourceFormats{"shxSuppressSourceFormats", QStringLiteral("&Suppress Source Formats")};
const hxResourceString shxRepeatHeaderRowAtTop{"shxRepeatHeaderRowAtTop", QStringLiteral("Repeat Header Row at Top")};
const hxResourceString shxPHPageNumber{"shxPHPageNumber", QStringLiteral("Page #")};
const hxResourceString shxPHTotalPages{"shxPHTotalPages", QStringLiteral("Total Pages")};
const hxResourceString shxPHPageOfPages{"shxPHPageOfPages", QStringLiteral("Page # of Pages #")};
const hxResourceString shxPHDatePrinted{"shxPHDatePrinted", QStringLiteral("Date Printed")};
const hxResourceString shxPHTimePrinted{"shxPHTimePrinted", QStringLiteral("Time Printed")};
const hxResourceString shxPHDateTimePrinted{"shxPHDateTimePrinted", QStringLiteral("Date & Time Printed")};
const hxResourceString shxPHUserName{"shxPHUserName", QStringLiteral("User Name")};
const hxResourceString shxPHMachineName{"shxPHMachineName", QStringLiteral("Machine Name")};

void hxAddPrintingSystemTexts(ThxProductResourceStrings& AProduct)
{
  for (const hxResourceString* text :
       {&shxSolidEdgePattern, &shxSolidFillPattern, &shxGray50FillPattern, &shxDataToPrintDoesNotExist,
        &shxReportLinkNotAssigned, &shxNoPrinterInstalled, &shxPrintingFailed, &shxPreviewNotAvailable,
        &shxExportToPDFNotAvailable, &shxDesignerNotAvailable, &shxSettingsFileDamaged, &shxSettingsFileForeign,
        &shxInvalidPageRange, &shxDamagedPictureRecordsSkipped, &shxShowRowAndColumnHeadings, &shxShowGridLines, &shxSuppressSourceFormats,
        &shxRepeatHeaderRowAtTop, &shxPHPageNumber, &shxPHTotalPages, &shxPHPageOfPages, &shxPHDatePrinted,
        &shxPHTimePrinted, &shxPHDateTimePrinted, &shxPHUserName, &shxPHMachineName})
    AProduct.Add(text);
  hxAddExcelEdgePatternTexts(AProduct);
  hxAddExcelFillPatternTexts(AProduct);
}
