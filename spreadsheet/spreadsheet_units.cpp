#include "spreadsheet/spreadsheet_units.h"

#include "spreadsheet/foundation/foundation_units.h"
#include "spreadsheet/formulas/spreadsheet_formula_engine.h"
#include "spreadsheet/formats/text/text_formats.h"
#include "spreadsheet/formats/native/native_format.h"
#include "spreadsheet/formats/xlsx/xlsx_format.h"

namespace {
int GRegistrationCount = 0;
}

void RegisterSpreadsheetUnits()
{
  if (GRegistrationCount++ > 0)
    return;
  RegisterFoundationUnits();
  RegisterFormulaEngine();
  // The formats in the repository's search order: the native format first, then XLSX and XLTX.
  RegisterNativeFormat();
  RegisterXLSXFormats();
  RegisterTextFormats();
}

void UnregisterSpreadsheetUnits()
{
  if (GRegistrationCount == 0 || --GRegistrationCount > 0)
    return;
  UnregisterTextFormats();
  UnregisterXLSXFormats();
  UnregisterNativeFormat();
  UnregisterFormulaEngine();
  UnregisterFoundationUnits();
}
