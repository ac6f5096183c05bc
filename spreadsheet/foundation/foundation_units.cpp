/*
 * Brings the foundation's units up and takes them down in mirrored order, so that the texts are
 * registered first and are the last to go.
 */
#include "spreadsheet/foundation/foundation_units.h"

#include "spreadsheet/foundation/spreadsheet_patterns.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

void RegisterFoundationUnits()
{
  RegisterSpreadsheetTexts();
  ThxSpreadSheetLocalizationHelper::Register();
  RegisterSpreadsheetPatterns();
}

void UnregisterFoundationUnits()
{
  UnregisterSpreadsheetPatterns();
  ThxSpreadSheetLocalizationHelper::Unregister();
  UnregisterSpreadsheetTexts();
}
