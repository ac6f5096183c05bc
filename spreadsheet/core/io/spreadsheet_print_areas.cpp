/*
 * Turns a defined name that a file format used for print settings into the print source options of
 * a table sheet. Both imports take the name over, let the defined name helper find its sheet and
 * areas, and do nothing when that sheet is no table view.
 */
#include "spreadsheet/core/io/spreadsheet_print_areas.h"

#include "spreadsheet/core/model/names/spreadsheet_defined_name_helper.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_references.h"

#include <algorithm>
#include <memory>

void ThxSpreadSheetPrintAreasHelper::ImportPrintArea(ThxSpreadSheetDefinedName* ADefinedName)
{
  const std::unique_ptr<ThxSpreadSheetDefinedName> name(ADefinedName);
  ThxSpreadSheetCustomView* view = nullptr;
  const TRect bounds = ThxSpreadSheetDefinedNameHelper::GetBoundingArea(name.get(), view);
  auto* table = dynamic_cast<ThxSpreadSheetTableView*>(view);
  // A name without usable areas gives an invalid rectangle; the print area set before then stays.
  if (!hxSpreadSheetIsValidArea(bounds) || !table) return;
  table->OptionsPrint().Source().Area().SetRect(bounds);
}

void ThxSpreadSheetPrintAreasHelper::ImportPrintTitles(ThxSpreadSheetDefinedName* ADefinedName)
{
  const std::unique_ptr<ThxSpreadSheetDefinedName> name(ADefinedName);
  ThxSpreadSheetCustomView* view = nullptr;
  const std::vector<TRect> areas = ThxSpreadSheetDefinedNameHelper::GetUsedAreas(name.get(), view);
  auto* table = dynamic_cast<ThxSpreadSheetTableView*>(view);
  if (!table) return;
  ThxSpreadSheetTableViewOptionsPrintSource& source = table->OptionsPrint().Source();
  for (const TRect& area : areas) {
    // Rows count from 0, so a whole column runs from 0 to at least the last row index. The two
    // tests are independent: an area over the whole sheet sets both the columns and the rows.
    if (area.Top == 0 && area.Bottom >= hxSpreadSheetMaxRowIndex)
      source.ColumnsToRepeat().SetRect(area);
    if (area.Left == 0 && area.Right >= hxSpreadSheetMaxColumnIndex)
      source.RowsToRepeat().SetRect(area);
  }
}
