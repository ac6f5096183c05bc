#include "spreadsheet/spreadsheet_units.h"

namespace {
int GRegistrationCount = 0;
}

void RegisterSpreadsheetUnits()
{
  if (GRegistrationCount++ > 0)
    return;
}

void UnregisterSpreadsheetUnits()
{
  if (GRegistrationCount == 0 || --GRegistrationCount > 0)
    return;
}
