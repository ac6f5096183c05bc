// The printing system's message texts, registered under the product "HX Printing System".
#pragma once

#include "platform/core/resource_strings.h"

extern const hxResourceString shxSolidEdgePattern;
extern const hxResourceString shxSolidFillPattern;
extern const hxResourceString shxGray50FillPattern;

extern const hxResourceString shxDataToPrintDoesNotExist;
extern const hxResourceString shxReportLinkNotAssigned;
extern const hxResourceString shxNoPrinterInstalled;
extern const hxResourceString shxPrintingFailed;
extern const hxResourceString shxPreviewNotAvailable;
extern const hxResourceString shxExportToPDFNotAvailable;
extern const hxResourceString shxDesignerNotAvailable;
extern const hxResourceString shxSettingsFileDamaged;
extern const hxResourceString shxSettingsFileForeign;
extern const hxResourceString shxInvalidPageRange;
extern const hxResourceString shxDamagedPictureRecordsSkipped;

// The spreadsheet link's design window.
extern const hxResourceString shxShowRowAndColumnHeadings;
extern const hxResourceString shxShowGridLines;
extern const hxResourceString shxSuppressSourceFormats;
extern const hxResourceString shxRepeatHeaderRowAtTop;

// Placeholders of page headers and footers (the texts between the brackets, as the user types them).
extern const hxResourceString shxPHPageNumber;
extern const hxResourceString shxPHTotalPages;
extern const hxResourceString shxPHPageOfPages;
extern const hxResourceString shxPHDatePrinted;
extern const hxResourceString shxPHTimePrinted;
extern const hxResourceString shxPHDateTimePrinted;
extern const hxResourceString shxPHUserName;
extern const hxResourceString shxPHMachineName;

inline constexpr const char* PrintingSystemProductName = "HX Printing System";

// Adds the texts above (and those of the Excel edge and fill patterns) to the product.
void hxAddPrintingSystemTexts(ThxProductResourceStrings& AProduct);
