/*
 * Registers the two text formats with the spreadsheet's format classes and takes them back out in
 * the opposite order.
 */
#include "spreadsheet/formats/text/text_formats.h"

#include "spreadsheet/formats/text/csv_format.h"
#include "spreadsheet/formats/text/txt_format.h"

void RegisterTextFormats()
{
  hxSpreadSheetFormatClass<ThxSpreadSheetCSVFormat>()->Register();
  hxSpreadSheetFormatClass<ThxSpreadSheetTXTFormat>()->Register();
}

void UnregisterTextFormats()
{
  hxSpreadSheetFormatClass<ThxSpreadSheetTXTFormat>()->Unregister();
  hxSpreadSheetFormatClass<ThxSpreadSheetCSVFormat>()->Unregister();
  // Comes last, when neither format is registered any more.
  hxSpreadSheetCSVFreeDefaultSettings();
}
