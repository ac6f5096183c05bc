#include "spreadsheet/core/input/spreadsheet_hit_test.h"

#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_references.h"

#include <algorithm>

QRect hxSpreadSheetDefaultGridCellBounds(int ARow, int AColumn)
{
  return QRect(hxSpreadSheetDefaultGridRowHeaderWidth + AColumn * hxSpreadSheetDefaultGridColumnWidth,
               hxSpreadSheetDefaultGridColumnHeaderHeight + ARow * hxSpreadSheetDefaultGridRowHeight,
               hxSpreadSheetDefaultGridColumnWidth, hxSpreadSheetDefaultGridRowHeight);
}

void hxSpreadSheetDefaultGridHitTest(const ThxSpreadSheetTableView* /*AView*/, ThxSpreadSheetTableViewHitTest& AHitTest)
{
  const TPoint p = AHitTest.ActualHitPoint;
  const int x = p.X - hxSpreadSheetDefaultGridRowHeaderWidth;
  const int y = p.Y - hxSpreadSheetDefaultGridColumnHeaderHeight;
  const int column = x < 0 ? -1 : std::min(x / hxSpreadSheetDefaultGridColumnWidth, hxSpreadSheetMaxColumnIndex);
  const int row = y < 0 ? -1 : std::min(y / hxSpreadSheetDefaultGridRowHeight, hxSpreadSheetMaxRowIndex);
  AHitTest.Row = row;
  AHitTest.Column = column;
  if (p.X < 0 || p.Y < 0) {
    AHitTest.SetHitCode(hcBackground, true);
  } else if (row < 0) {
    AHitTest.SetHitCode(hcColumnHeader, true);
    AHitTest.HitObject = hokHeader;
  } else if (column < 0) {
    AHitTest.SetHitCode(hcRowHeader, true);
    AHitTest.HitObject = hokHeader;
  } else {
    AHitTest.SetHitCode(hcCell, true);
    AHitTest.HitObject = hokCell;
  }
}
