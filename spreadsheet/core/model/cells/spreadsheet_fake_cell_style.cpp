/*
 * Works out the style that a position without a cell shows. Calculate first merges the styles of
 * the row and column items, with the default style standing in for a missing item, then settles
 * each side's border against the neighbouring position. The merge has to come first because the
 * border step reads the merged result through Handle(). The detached owner supplies the pools and
 * format settings of the view's workbook.
 */
#include "spreadsheet/core/model/cells/spreadsheet_fake_cell_style.h"

#include "spreadsheet/core/model/cells/spreadsheet_cell_style_helper.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <array>

ThxSpreadSheetFormatSettings* ThxSpreadSheetDetachedCellStyleOwner::GetFormatSettings() { return &FSpreadSheet->FormatSettings(); }

ThxSpreadSheetCellStyles* ThxSpreadSheetDetachedCellStyleOwner::GetCellStyles() { return &FSpreadSheet->CellStyles(); }

hxDetail::TFakeCellStyleOwnerHolder::TFakeCellStyleOwnerHolder(ThxSpreadSheetTableView* AView) : FOwnerLink(AView->SpreadSheet()) {}

ThxSpreadSheetFakeCellStyle::ThxSpreadSheetFakeCellStyle(ThxSpreadSheetTableView* AOwner)
  : hxDetail::TFakeCellStyleOwnerHolder(AOwner), ThxSpreadSheetCellStyle(&FOwnerLink), FView(AOwner)
{
}

void ThxSpreadSheetFakeCellStyle::Calculate(int ARow, int AColumn)
{
  ThxSpreadSheetCellStyles& styles = CellStyles();
  const ThxSpreadSheetTableRow* row = FView->Rows().GetItem(ARow);
  const ThxSpreadSheetTableColumn* column = FView->Columns().GetItem(AColumn);
  ThxSpreadSheetCellStyleUpdate update(*this);
  {
    // Read-only faces of the item styles (an item's own style object is made only when edited).
    const ThxSpreadSheetCellStyle rowStyle(&FOwnerLink, row ? row->StyleHandle() : styles.DefaultStyle());
    const ThxSpreadSheetCellStyle columnStyle(&FOwnerLink, column ? column->StyleHandle() : styles.DefaultStyle());
    Merge(columnStyle, rowStyle);
  }
  struct TNeighbour { TkxBorder Side; int Row; int Column; };
  // For row 4, column 2 the neighbours are (4, 1), (3, 2), (4, 3) and (5, 2), as row and column.
  const std::array<TNeighbour, 4> neighbours{{{bLeft, ARow, AColumn - 1},
                                             {bTop, ARow - 1, AColumn},
                                             {bRight, ARow, AColumn + 1},
                                             {bBottom, ARow + 1, AColumn}}};
  for (const TNeighbour& n : neighbours) {
    // Beyond the sheet's edge there is no style to share with, so that side keeps the merged
    // border.
    if (!hxSpreadSheetIsValidCellIndex(n.Row, n.Column)) continue;
    ThxSpreadSheetCellBorderStyle borderStyle;
    TColor color;
    hxSpreadSheetCalculateSharedBorder(n.Side, Handle(), FView->GetActualCellStyleHandle(n.Row, n.Column), borderStyle, color);
    Borders(n.Side).Assign(borderStyle, color);
  }
}
