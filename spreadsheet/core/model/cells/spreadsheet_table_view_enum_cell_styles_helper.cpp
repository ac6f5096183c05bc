/*
 * Reports the styles found in an area through a callback, and creates the items and cells an area
 * needs before styles are written. ProcessArea reports column and row items for whole sheets,
 * columns or rows, then the existing cells, and lastly, if asked, hands over to
 * ProcessDefaultStyles for the positions without cells. The cache and the default-row flag carry
 * what the first steps found into the last one. Items and cells are reported without a check for
 * repeats, so the callback can receive the same style more than once.
 */
#include "spreadsheet/core/model/cells/spreadsheet_table_view_enum_cell_styles_helper.h"

#include "spreadsheet/core/model/cells/spreadsheet_default_cell_style.h"
#include "spreadsheet/core/model/cells/spreadsheet_fake_cell_style.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <memory>
#include <vector>

void ThxSpreadSheetTableViewEnumCellStylesHelper::TCache::Clear()
{
  FStyles.clear();
  FCrossStyles.clear();
}

void ThxSpreadSheetTableViewEnumCellStylesHelper::ProcessArea(const TRect& AArea, const TProc& AProc)
{
  FCache.Clear();
  FHasEntireRowWithDefaultStyle = false;
  // The cache holds plain pointers without references, so the guard empties it on every way out,
  // including the early return and an exception from the callback.
  struct TClearCache { TCache& C; ~TClearCache() { C.Clear(); } } clearCache{FCache};
  TRect area;
  hxSpreadSheetNormalizeArea(AArea, area);
  if (!hxSpreadSheetIsValidArea(area)) return;
  ThxSpreadSheetCellStyleHandle* defaultStyle = FSheet->SpreadSheet()->CellStyles().DefaultStyle();
  const ThxSpreadSheetCellStyleHandle* controlDefault = FSheet->SpreadSheet()->DefaultCellStyle().Handle();
  // Every item is reported; the cache remembers the styles so that the positions without cells
  // do not report them again.
  auto reportColumns = [&] {
    FSheet->Columns().ForEachInRange(area.Left, area.Right, [&](ThxSpreadSheetTableItem& AItem) {
      FCache.AddStyle(AItem.StyleHandle());
      AProc(AItem.StyleHandle(), -1, area, AItem.Index());
    });
  };
  auto reportRows = [&] {
    FSheet->Rows().ForEachInRange(area.Top, area.Bottom, [&](ThxSpreadSheetTableItem& AItem) {
      // A row item with the default style lets the column styles show through, just as a missing
      // row does. The flag makes ProcessDefaultStyles report those column styles even when every
      // row of the area has an item.
      if (AItem.StyleHandle() == defaultStyle) FHasEntireRowWithDefaultStyle = true;
      FCache.AddStyle(AItem.StyleHandle());
      AProc(AItem.StyleHandle(), AItem.Index(), area, -1);
    });
  };
  if (hxSpreadSheetIsEntireSheet(area)) {
    // Items restyled from the callback must not spread their style to the cells being walked.
    FSheet->LockMergeCellStyles();
    struct TUnlock { ThxSpreadSheetTableView* S; ~TUnlock() { S->UnlockMergeCellStyles(); } } unlock{FSheet};
    FCache.AddStyle(controlDefault);
    AProc(controlDefault, -1, area, -1);
    reportColumns();
    reportRows();
  } else if (hxSpreadSheetIsEntireColumn(area)) {
    reportColumns();
  } else if (hxSpreadSheetIsEntireRow(area)) {
    reportRows();
  }
  FSheet->ForEachCell(area, [&](ThxSpreadSheetCell* ACell) {
    AProc(ACell->StyleHandle(), ACell->RowIndex(), area, ACell->ColumnIndex());
    return true;
  });
  if (FEnumDefaultStyles) ProcessDefaultStyles(area, AProc);
}

void ThxSpreadSheetTableViewEnumCellStylesHelper::ProcessDefaultStyles(const TRect& AArea, const TProc& AProc)
{
  ThxSpreadSheetCellStyleHandle* defaultStyle = FSheet->SpreadSheet()->CellStyles().DefaultStyle();
  const ThxSpreadSheetCellStyleHandle* controlDefault = FSheet->SpreadSheet()->DefaultCellStyle().Handle();
  // Widened before the subtraction so that adding 1 cannot overflow an int; columns 2 to 5 give a
  // width of 4.
  const qint64 width = qint64(AArea.Right) - AArea.Left + 1;
  const qint64 height = qint64(AArea.Bottom) - AArea.Top + 1;
  std::vector<ThxSpreadSheetTableColumn*> columns;
  FSheet->Columns().ForEachInRange(AArea.Left, AArea.Right, [&](ThxSpreadSheetTableItem& AItem) {
    columns.push_back(static_cast<ThxSpreadSheetTableColumn*>(&AItem));
  });
  qint64 rowItems = 0;
  std::unique_ptr<ThxSpreadSheetFakeCellStyle> fake;
  // Positions without cells, by the rows and columns that have items.
  FSheet->Rows().ForEachInRange(AArea.Top, AArea.Bottom, [&](ThxSpreadSheetTableItem& AItem) {
    auto& row = static_cast<ThxSpreadSheetTableRow&>(AItem);
    ++rowItems;
    ThxSpreadSheetCellStyleHandle* rowStyle = row.StyleHandle();
    // Counts the positions in this row that need no report of the plain row style: those with a
    // cell and those handled as a row and column pair. With a width of 4, one cell and one styled
    // column without a cell, covered is 2 and the row style still has to be reported for the rest.
    qint64 covered = 0;
    row.Cells()->ForEachInRange(AArea.Left, AArea.Right, [&](ThxSpreadSheetCell*) { ++covered; });
    for (ThxSpreadSheetTableColumn* column : columns) {
      if (row.GetCell(column->Index())) continue;
      ThxSpreadSheetCellStyleHandle* columnStyle = column->StyleHandle();
      // Such a position shows the default style, so it stays uncounted and falls to the report of
      // the row style below.
      if (rowStyle == defaultStyle && columnStyle == defaultStyle) continue;
      ++covered;
      // Counting comes before this check, because a repeated pair is still covered by its first
      // report.
      if (!FCache.AddCrossStyle(rowStyle, columnStyle)) continue;
      if (!fake) fake = std::make_unique<ThxSpreadSheetFakeCellStyle>(FSheet);
      fake->Calculate(row.Index(), column->Index());
      AProc(fake->Handle(), row.Index(), AArea, column->Index());
    }
    // The width test must come first: AddStyle marks the style as reported, which would be wrong
    // for a row that has no position left to show it.
    if (covered < width && FCache.AddStyle(rowStyle)) AProc(rowStyle, row.Index(), AArea, -1);
  });
  // Rows without an item show the column styles, and the default style where no column has one.
  if (rowItems < height || FHasEntireRowWithDefaultStyle) {
    // Reached, for example, when an area 10 rows high has 7 row items. With 2 styled columns in a
    // width of 5, both column styles are offered and the default style covers the other 3 columns;
    // the cache drops those already reported.
    qint64 styledColumns = 0;
    for (ThxSpreadSheetTableColumn* column : columns) {
      if (column->StyleHandle() == defaultStyle) continue;
      ++styledColumns;
      if (FCache.AddStyle(column->StyleHandle())) AProc(column->StyleHandle(), -1, AArea, column->Index());
    }
    if (styledColumns < width && FCache.AddStyle(controlDefault)) AProc(controlDefault, -1, AArea, -1);
  }
}

void ThxSpreadSheetTableViewEnumCellStylesHelper::PrepareToSave(const TRect& AArea)
{
  TRect area;
  hxSpreadSheetNormalizeArea(AArea, area);
  if (!hxSpreadSheetIsValidArea(area) || hxSpreadSheetIsEntireSheet(area)) return;
  if (hxSpreadSheetIsEntireColumn(area)) {
    for (int column = area.Left; column <= area.Right; ++column) FSheet->Columns().CreateItem(column);
  } else if (hxSpreadSheetIsEntireRow(area)) {
    for (int row = area.Top; row <= area.Bottom; ++row) FSheet->Rows().CreateItem(row);
  } else {
    // Cells are created through their row's item, so the item comes first. An area of 3 rows by 4
    // columns asks for 3 row items and 12 cells.
    for (int row = area.Top; row <= area.Bottom; ++row) {
      ThxSpreadSheetTableRow* item = FSheet->Rows().CreateItem(row);
      for (int column = area.Left; column <= area.Right; ++column) item->CreateCell(column);
    }
  }
}
