#include "spreadsheet/core/io/spreadsheet_print_areas.h"

#include "spreadsheet/core/model/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/spreadsheet_print_options.h"
#include "spreadsheet/core/model/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_references.h"

#include <algorithm>
#include <memory>

std::vector<TRect> ThxSpreadSheetPrintAreasHelper::GetUsedAreas(const ThxSpreadSheetDefinedName* ADefinedName,
                                                                ThxSpreadSheetCustomView*& AView)
{
  std::vector<TRect> result;
  AView = ADefinedName->Scope();
  bool first = true;
  ADefinedName->EnumReferences([&](const TRect& AArea, ThxObject* AReferenceView) {
    // A reference without a sheet of its own lies on the name's scope sheet.
    auto* view = AReferenceView ? dynamic_cast<ThxSpreadSheetCustomView*>(AReferenceView) : ADefinedName->Scope();
    if (first && !AView) AView = view;
    first = false;
    if (view && view == AView) result.push_back(AArea);
  });
  if (result.empty()) AView = nullptr;
  return result;
}

void ThxSpreadSheetPrintAreasHelper::ImportPrintArea(ThxSpreadSheetDefinedName* ADefinedName)
{
  const std::unique_ptr<ThxSpreadSheetDefinedName> name(ADefinedName);
  ThxSpreadSheetCustomView* view = nullptr;
  const std::vector<TRect> areas = GetUsedAreas(name.get(), view);
  auto* table = dynamic_cast<ThxSpreadSheetTableView*>(view);
  if (areas.empty() || !table) return;
  TRect bounds = areas.front();
  for (const TRect& area : areas) {
    bounds.Left = std::min(bounds.Left, area.Left);
    bounds.Top = std::min(bounds.Top, area.Top);
    bounds.Right = std::max(bounds.Right, area.Right);
    bounds.Bottom = std::max(bounds.Bottom, area.Bottom);
  }
  table->OptionsPrint().Source().Area().SetRect(bounds);
}

void ThxSpreadSheetPrintAreasHelper::ImportPrintTitles(ThxSpreadSheetDefinedName* ADefinedName)
{
  const std::unique_ptr<ThxSpreadSheetDefinedName> name(ADefinedName);
  ThxSpreadSheetCustomView* view = nullptr;
  const std::vector<TRect> areas = GetUsedAreas(name.get(), view);
  auto* table = dynamic_cast<ThxSpreadSheetTableView*>(view);
  if (!table) return;
  ThxSpreadSheetTableViewOptionsPrintSource& source = table->OptionsPrint().Source();
  for (const TRect& area : areas) {
    if (area.Top == 0 && area.Bottom >= hxSpreadSheetMaxRowIndex)
      source.ColumnsToRepeat().SetRect(area);
    if (area.Left == 0 && area.Right >= hxSpreadSheetMaxColumnIndex)
      source.RowsToRepeat().SetRect(area);
  }
}
