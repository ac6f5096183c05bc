/*
 * Shrinks a worksheet in two passes: first it destroys blank cells whose style already follows
 * from their row and column, then it deletes plain row and column items left without cells. The
 * order matters, because an item may only become free of cells through the first pass. Afterwards
 * the view is told of the change, with cell data included only if a cell was destroyed.
 */
#include "spreadsheet/core/model/cells/spreadsheet_table_view_pack_helper.h"

#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"

#include <vector>

bool ThxSpreadSheetTableViewPackHelper::Pack(ThxSpreadSheetTableView* AView)
{
  bool hasUnusedCells = false;
  TPoint firstUnused;
  ThxSpreadSheetCellStyleHandle* defaultStyle = AView->SpreadSheet()->CellStyles().DefaultStyle();
  ThxSpreadSheetTableRows& rows = AView->Rows();
  ThxSpreadSheetTableColumns& columns = AView->Columns();
  // The cells drawing objects are anchored to, and commented cells, stay.
  const std::unordered_set<const ThxSpreadSheetCell*> used = AView->Containers().UsedCells();
  for (int p = 0; p < rows.Count(); ++p) {
    auto* row = static_cast<ThxSpreadSheetTableRow*>(rows.ItemAt(p));
    ThxSpreadSheetTableRowCells& cells = *row->Cells();
    ThxSpreadSheetCellStyleHandle* rowStyle = row->StyleHandle();
    // Cells are gathered first and removed later, since unlinking during the indexed loop would
    // disturb the container being walked.
    std::vector<ThxSpreadSheetCell*> doomed;
    for (int i = 0; i < cells.Count(); ++i) {
      ThxSpreadSheetCell* cell = cells.ItemAt(i);
      if (!cell->IsEmpty() || cell->IsMerged() || used.count(cell)) continue;
      ThxSpreadSheetTableColumn* column = columns.GetItem(cell->ColumnIndex());
      ThxSpreadSheetCellStyleHandle* columnStyle = column ? column->StyleHandle() : defaultStyle;
      ThxSpreadSheetCellStyleHandle* style = cell->StyleHandle();
      const bool rowDefault = rowStyle == defaultStyle;
      // A styled row wins over its column, so a cell there is redundant when it has the row's
      // style. In a default row the cell must match the column: with column style A, a cell styled
      // A goes, but one with the default style stays, as removing it would let A show.
      const bool addsNothing = (rowDefault && style == columnStyle) || ((!rowDefault || columnStyle == defaultStyle) && style == rowStyle);
      if (addsNothing) doomed.push_back(cell);
    }
    for (ThxSpreadSheetCell* cell : doomed) {
      // The position is read before the delete and kept for the change notice at the end.
      if (!hasUnusedCells) firstUnused = TPoint(cell->ColumnIndex(), cell->RowIndex());
      cells.Unlink(cell);
      delete cell;
      hasUnusedCells = true;
    }
  }
  auto packItems = [&](ThxSpreadSheetTableItems& AItems) {
    // Going backwards keeps a deletion from shifting the positions still to be visited.
    for (int p = AItems.Count() - 1; p >= 0; --p) {
      ThxSpreadSheetTableItem* item = AItems.ItemAt(p);
      if (item->DefaultSize() && item->Visible() && item->IsDefaultStyle() && !item->HasCells()) AItems.Delete(item->Index());
    }
  };
  packItems(rows);
  // A column holds cells while any row has one in it.
  for (int p = columns.Count() - 1; p >= 0; --p) {
    ThxSpreadSheetTableItem* item = columns.ItemAt(p);
    if (item->DefaultSize() && item->Visible() && item->IsDefaultStyle() && !item->HasCells()) columns.Delete(item->Index());
  }
  AView->AddPendingChanges(sscDimension);
  // The cells that went were blank: no value changed (one of them stands for all).
  if (hasUnusedCells)
    AView->AddCellChanges({sscLayout, sscData}, firstUnused.Y, firstUnused.X);
  else
    AView->AddChanges(sscLayout);
  return hasUnusedCells;
}
