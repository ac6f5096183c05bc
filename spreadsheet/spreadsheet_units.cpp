#include "spreadsheet/spreadsheet_units.h"

#include "spreadsheet/foundation/spreadsheet_patterns.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "spreadsheet/foundation/spreadsheet_values.h"
#if HX_WITH_ENGINE
#include "spreadsheet/formulas/spreadsheet_formula_engine.h"
#include "spreadsheet/formats/xlsx/xlsx_format.h"
#endif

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
#if HX_WITH_ENGINE
  RegisterFormulaEngine();
  // The formats in the repository's search order: the native format first, then XLSX and XLTX.
  RegisterXLSXFormats();
#endif
}

void UnregisterSpreadsheetUnits()
{
  if (GRegistrationCount == 0 || --GRegistrationCount > 0)
    return;
#if HX_WITH_ENGINE
  UnregisterXLSXFormats();
  UnregisterFormulaEngine();
#endif
  UnregisterSpreadsheetPatterns();
  ThxSpreadSheetLocalizationHelper::Unregister();
  UnregisterSpreadsheetTexts();
}
