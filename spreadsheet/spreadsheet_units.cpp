#include "spreadsheet/spreadsheet_units.h"

#include "spreadsheet/foundation/spreadsheet_patterns.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

namespace {
int GRegistrationCount = 0;
}

void RegisterSpreadsheetUnits()
{
  if (GRegistrationCount++ > 0)
    return;
  RegisterSpreadsheetTexts();
  ThxSpreadSheetLocalizationHelper::Register();
  RegisterSpreadsheetPatterns();
}

void UnregisterSpreadsheetUnits()
{
  if (GRegistrationCount == 0 || --GRegistrationCount > 0)
    return;
  UnregisterSpreadsheetPatterns();
  ThxSpreadSheetLocalizationHelper::Unregister();
  UnregisterSpreadsheetTexts();
}
