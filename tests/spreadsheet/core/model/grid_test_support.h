// A control with its first worksheet, for the grid tests.
#pragma once

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"

#include <memory>

struct TGridFixture {
  std::unique_ptr<ThxCustomSpreadSheet> SpreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& Sheet() const { return *SpreadSheet->ActiveSheetAsTable(); }
};
