/*
 * Settles which of two touching borders wins and builds cell styles from the result. Handles are
 * shared through the workbook's pools, so changes go into a clone: its borders are pooled first,
 * then the style, and the cell receives the handle that comes back. The whole-sheet pass and the
 * styling of a new cell both end in the MergeBorders overload that works on a border set alone;
 * the pass compares weights, while a new cell takes whatever its neighbours have.
 */
#include "spreadsheet/core/model/cells/spreadsheet_cell_style_helper.h"

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"

#include <array>

// An explicit "none" outranks an unset border, and a drawn style outranks both. The other weights
// follow the numeric order of the enum, so reordering it changes which border wins.
int hxSpreadSheetBorderWeight(ThxSpreadSheetCellBorderStyle AStyle)
{
  switch (AStyle) {
    case sscbsDefault: return 0;
    case sscbsNone: return 1;
    default: return int(AStyle) + 1;  // hair 2 .. double 14
  }
}

TkxBorder hxSpreadSheetFacingSide(TkxBorder ASide)
{
  // Indexed by the numeric value of the side, so the entries must stay in the order left, top,
  // right, bottom.
  static constexpr std::array<TkxBorder, 4> facing{bRight, bBottom, bLeft, bTop};
  return facing[std::size_t(ASide)];
}

void hxSpreadSheetCalculateSharedBorder(TkxBorder ASide, const ThxSpreadSheetCellStyleHandle* AStyle,
                                        const ThxSpreadSheetCellStyleHandle* ANeighbourStyle,
                                        ThxSpreadSheetCellBorderStyle& ABorderStyle, TColor& AColor)
{
  const TkxBorder facing = hxSpreadSheetFacingSide(ASide);
  const ThxSpreadSheetBordersHandle* own = AStyle->Borders();
  const ThxSpreadSheetBordersHandle* other = ANeighbourStyle->Borders();
  // An auto side was copied from a neighbour by MergeBorders, so it weighs 0 and yields to a side
  // set directly, whatever style it carries.
  const int a = own->BorderIsAuto(ASide) ? 0 : hxSpreadSheetBorderWeight(own->BorderStyle(ASide));
  const int b = other->BorderIsAuto(facing) ? 0 : hxSpreadSheetBorderWeight(other->BorderStyle(facing));
  // On a tie the own border stays only if it has a colour of its own. Hair (2) against double (14)
  // gives the neighbour's double; hair against hair gives the neighbour's when the own colour is
  // clDefault, otherwise the own.
  if (a < b || (a == b && own->BorderColor(ASide) == clDefault)) {
    ABorderStyle = other->BorderStyle(facing);
    AColor = other->BorderColor(facing);
  } else {
    ABorderStyle = own->BorderStyle(ASide);
    AColor = own->BorderColor(ASide);
  }
  if (ABorderStyle == sscbsDefault) {
    AColor = clDefault;
    auto hasFill = [](const ThxSpreadSheetCellStyleHandle* S) {
      const ThxSpreadSheetBrushHandle* brush = S->Brush();
      return brush->BackgroundColor() != clDefault && brush->BackgroundColor() != clNone;
    };
    // With no border set, a fill on either side of the edge turns the default into an explicit
    // none.
    if (hasFill(AStyle) || hasFill(ANeighbourStyle)) ABorderStyle = sscbsNone;
  }
}

// ---------------------------------------------------------------------------------------------

Ref<ThxSpreadSheetBordersHandle> ThxSpreadSheetCellStyleHelper::MergeBorders(const Ref<ThxSpreadSheetBordersHandle>& ABorders,
                                                                             ThxSpreadSheetCell* ALeftCell, ThxSpreadSheetCell* ATopCell,
                                                                             ThxSpreadSheetCell* ARightCell, ThxSpreadSheetCell* ABottomCell,
                                                                             bool ATakeWeightIntoAccount)
{
  // Shares the caller's set until a side really differs. Callers detect "nothing changed" by
  // getting the same handle back, so the copy must not be made earlier.
  Ref<ThxSpreadSheetBordersHandle> result = ABorders;
  bool cloned = false;
  auto apply = [&](TkxBorder ASide, ThxSpreadSheetCell* ANeighbour) {
    if (!ANeighbour) return;
    const TkxBorder facing = hxSpreadSheetFacingSide(ASide);
    const ThxSpreadSheetBordersHandle* other = ANeighbour->StyleHandle()->Borders();
    // Only a strictly weaker neighbour is skipped; on equal weight the neighbour's side is taken.
    // Without weights an existing neighbour always prevails, even with a default border.
    if (ATakeWeightIntoAccount &&
        hxSpreadSheetBorderWeight(other->BorderStyle(facing)) < hxSpreadSheetBorderWeight(result->BorderStyle(ASide)))
      return;
    if (result->IsEqual(*other, ASide, facing)) return;
    if (!cloned) {
      result = Ref<ThxSpreadSheetBordersHandle>(result->Clone().release());
      cloned = true;
    }
    result->SetBorderColor(ASide, other->BorderColor(facing));
    result->SetBorderStyle(ASide, other->BorderStyle(facing));
    result->SetBorderIsAuto(ASide, true);
  };
  apply(bTop, ATopCell);
  apply(bLeft, ALeftCell);
  apply(bRight, ARightCell);
  apply(bBottom, ABottomCell);
  return result;
}

void ThxSpreadSheetCellStyleHelper::MergeBorders(ThxSpreadSheetCell* ACell, ThxSpreadSheetCell* ALeftCell, ThxSpreadSheetCell* ATopCell,
                                                 ThxSpreadSheetCell* ARightCell, ThxSpreadSheetCell* ABottomCell,
                                                 bool ATakeWeightIntoAccount)
{
  ThxSpreadSheetCellStyleHandle* style = ACell->StyleHandle();
  const Ref<ThxSpreadSheetBordersHandle> current(style->Borders());
  const Ref<ThxSpreadSheetBordersHandle> merged =
      MergeBorders(current, ALeftCell, ATopCell, ARightCell, ABottomCell, ATakeWeightIntoAccount);
  // An unchanged set leaves the cell's style alone and adds nothing to the pools.
  if (merged == current) return;
  ThxSpreadSheetCellStyles& styles = ACell->SpreadSheet()->CellStyles();
  std::unique_ptr<ThxSpreadSheetCellStyleHandle> clone = style->Clone();
  clone->SetBorders(styles.Borders().AddBorders(merged).Get());
  // The clone is given away here, so only the returned handle may be used afterwards.
  const Ref<ThxSpreadSheetCellStyleHandle> interned = styles.AddStyle(std::move(clone));
  ACell->SetStyleHandle(interned.Get());
}

void ThxSpreadSheetCellStyleHelper::MergeBorders(ThxSpreadSheetTableView* AView)
{
  AView->BeginUpdate();
  // Ends the update on every way out, exceptions included; noexcept(false) lets an exception from
  // EndUpdate itself get through.
  struct TEnd { ThxSpreadSheetTableView* V; ~TEnd() noexcept(false) { V->EndUpdate(); } } end{AView};
  ThxSpreadSheetTableRows& rows = AView->Rows();
  for (int p = 0; p < rows.Count(); ++p) {
    auto* row = static_cast<ThxSpreadSheetTableRow*>(rows.ItemAt(p));
    if (!row->HasCells()) continue;
    ThxSpreadSheetTableRow* above = row->Index() > 0 ? rows.GetItem(row->Index() - 1) : nullptr;
    ThxSpreadSheetTableRow* below = rows.GetItem(row->Index() + 1);
    ThxSpreadSheetTableRowCells& cells = *row->Cells();
    for (int i = 0; i < cells.Count(); ++i) {
      ThxSpreadSheetCell* cell = cells.ItemAt(i);
      // Cells are stored sparsely, so the previous entry is a neighbour only if its column is
      // exactly one less. With cells in columns 2, 3 and 7, the cell in 3 has a left neighbour but
      // no right one.
      ThxSpreadSheetCell* left = i > 0 && cells.ItemAt(i - 1)->Index() == cell->Index() - 1 ? cells.ItemAt(i - 1) : nullptr;
      ThxSpreadSheetCell* right = i + 1 < cells.Count() && cells.ItemAt(i + 1)->Index() == cell->Index() + 1 ? cells.ItemAt(i + 1) : nullptr;
      ThxSpreadSheetCell* top = above ? above->GetCell(cell->Index()) : nullptr;
      ThxSpreadSheetCell* bottom = below ? below->GetCell(cell->Index()) : nullptr;
      // Cells are changed in place as the pass moves on, so later ones see merged borders. If the
      // left cell has hair and this one double, the left cell has already become double and both
      // sides agree.
      MergeBorders(cell, left, top, right, bottom, true);
    }
  }
}

void ThxSpreadSheetCellStyleHelper::Calculate(ThxSpreadSheetCell* ACell)
{
  ThxSpreadSheetTableView* view = ACell->View();
  ThxSpreadSheetCellStyles& styles = ACell->SpreadSheet()->CellStyles();
  const int row = ACell->RowIndex();
  const int column = ACell->ColumnIndex();
  ThxSpreadSheetTableRow* rowItem = ACell->Row();
  ThxSpreadSheetTableColumn* columnItem = view->Columns().GetItem(column);
  ThxSpreadSheetCellStyleHandle* rowStyle = rowItem->StyleHandle();
  ThxSpreadSheetCellStyleHandle* columnStyle = columnItem ? columnItem->StyleHandle() : styles.DefaultStyle();
  // The neighbours sit next to the cell and its row in the sorted lists: look there rather than
  // search again (the lists remember the position just found, so this costs no search at all).
  ThxSpreadSheetTableRowCells& cells = *rowItem->Cells();
  const int cellPosition = cells.LowerBound(column);
  auto cellAt = [&](int APosition, int AIndex) -> ThxSpreadSheetCell* {
    if (APosition < 0 || APosition >= cells.Count() || cells.ItemAt(APosition)->Index() != AIndex) return nullptr;
    return cells.ItemAt(APosition);
  };
  // Works whether or not the new cell is already in the list. With cells in columns 2 and 5 and a
  // new one in 3, the position is 1 either way; the right-hand candidate is at 1 if the cell is
  // absent, at 2 if present.
  const int cellAfter = cellAt(cellPosition, column) ? cellPosition + 1 : cellPosition;
  ThxSpreadSheetCell* left = column > 0 ? cellAt(cellPosition - 1, column - 1) : nullptr;
  ThxSpreadSheetCell* right = cellAt(cellAfter, column + 1);
  ThxSpreadSheetTableRows& rows = view->Rows();
  const int rowPosition = rows.LowerBound(row);
  auto rowAt = [&](int APosition, int AIndex) -> ThxSpreadSheetTableRow* {
    if (APosition < 0 || APosition >= rows.Count() || rows.ItemAt(APosition)->Index() != AIndex) return nullptr;
    return static_cast<ThxSpreadSheetTableRow*>(rows.ItemAt(APosition));
  };
  const int rowAfter = rowAt(rowPosition, row) ? rowPosition + 1 : rowPosition;
  ThxSpreadSheetTableRow* aboveRow = row > 0 ? rowAt(rowPosition - 1, row - 1) : nullptr;
  ThxSpreadSheetTableRow* belowRow = rowAt(rowAfter, row + 1);
  ThxSpreadSheetCell* top = aboveRow ? aboveRow->GetCell(column) : nullptr;
  ThxSpreadSheetCell* bottom = belowRow ? belowRow->GetCell(column) : nullptr;
  const ThxSpreadSheetBordersHandle* defaultBorders = styles.Borders().DefaultBorders();
  // Compares handles, not contents, which is enough because default borders come from the pool.
  auto plain = [&](ThxSpreadSheetCell* C) { return !C || C->StyleHandle()->Borders() == defaultBorders; };
  // The common case: nothing to take from the row, the column or the neighbours.
  if (rowStyle == styles.DefaultStyle() && columnStyle == styles.DefaultStyle() && plain(left) && plain(right) && plain(top) &&
      plain(bottom))
    return;

  // One style supplies everything but the borders: the row's unless it is the default, else the
  // column's. Fonts and fills of the two are not mixed.
  const ThxSpreadSheetCellStyleHandle* base = rowStyle != styles.DefaultStyle() ? rowStyle : columnStyle;
  std::unique_ptr<ThxSpreadSheetCellStyleHandle> clone = base->Clone();
  std::unique_ptr<ThxSpreadSheetBordersHandle> borders = clone->Borders()->Clone();
  // Vertical edges come from the column and horizontal ones from the row, whichever style was the
  // base.
  borders->Assign(*columnStyle->Borders(), bLeft);
  borders->Assign(*columnStyle->Borders(), bRight);
  borders->Assign(*rowStyle->Borders(), bTop);
  borders->Assign(*rowStyle->Borders(), bBottom);
  Ref<ThxSpreadSheetBordersHandle> merged(borders.release());
  // Weights are off, so a neighbour's hair replaces even a double border from the row or column.
  merged = MergeBorders(merged, left, top, right, bottom, false);
  clone->SetBorders(styles.Borders().AddBorders(merged).Get());
  const Ref<ThxSpreadSheetCellStyleHandle> interned = styles.AddStyle(std::move(clone));
  ACell->SetStyleHandle(interned.Get());
}
