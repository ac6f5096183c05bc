/*
 * Works out cell borders and styles from rows, columns and neighbours, drops cells and items that
 * add nothing, and settles values and styles of a merged area. Border decisions rest on one weight
 * scale and on the side a neighbour turns towards the cell. Borders taken from a neighbour are
 * marked automatic, which makes them yield later to a side set directly. Style handles are shared,
 * so a change goes through a clone that is added to the control's style pool before the cell
 * receives it. The whole-view and merge passes run inside BeginUpdate/EndUpdate.
 */
#include "spreadsheet/core/model/spreadsheet_cell_helpers.h"

#include "spreadsheet/core/model/spreadsheet_control.h"
#include "spreadsheet/core/model/spreadsheet_table_view.h"

#include <array>

// Ranks styles for comparison. An explicit "none" (1) outweighs an unset side (0), so it can
// suppress a neighbour's unset side, yet it loses to any drawn line.
int hxSpreadSheetBorderWeight(ThxSpreadSheetCellBorderStyle AStyle)
{
  switch (AStyle) {
    case sscbsDefault: return 0;
    case sscbsNone: return 1;
    default: return int(AStyle) + 1;  // hair 2 .. double 14
  }
}

// The table is indexed by the enumerator's value, so it holds only while TkxBorder runs left, top,
// right, bottom from 0.
TkxBorder hxSpreadSheetFacingSide(TkxBorder ASide)
{
  static constexpr std::array<TkxBorder, 4> facing{bRight, bBottom, bLeft, bTop};
  return facing[std::size_t(ASide)];
}

// Picks one style and colour for the edge two cells share. The heavier side wins; on a tie the own
// side wins unless its colour is clDefault. Hair (2) against none (1) gives hair.
void hxSpreadSheetCalculateSharedBorder(TkxBorder ASide, const ThxSpreadSheetCellStyleHandle* AStyle,
                                        const ThxSpreadSheetCellStyleHandle* ANeighbourStyle,
                                        ThxSpreadSheetCellBorderStyle& ABorderStyle, TColor& AColor)
{
  const TkxBorder facing = hxSpreadSheetFacingSide(ASide);
  const ThxSpreadSheetBordersHandle* own = AStyle->Borders();
  const ThxSpreadSheetBordersHandle* other = ANeighbourStyle->Borders();
  // An automatic side competes with weight 0 but keeps its stored style. If the own side is unset
  // with clDefault and the neighbour's is automatic hair, both weigh 0 and the tie rule still
  // returns hair.
  const int a = own->BorderIsAuto(ASide) ? 0 : hxSpreadSheetBorderWeight(own->BorderStyle(ASide));
  const int b = other->BorderIsAuto(facing) ? 0 : hxSpreadSheetBorderWeight(other->BorderStyle(facing));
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
    // With no line chosen, a filled cell on either side turns "default" into an explicit "none".
    // The colours clDefault and clNone do not count as a fill.
    if (hasFill(AStyle) || hasFill(ANeighbourStyle)) ABorderStyle = sscbsNone;
  }
}

// ---------------------------------------------------------------------------------------------

Ref<ThxSpreadSheetBordersHandle> ThxSpreadSheetCellStyleHelper::MergeBorders(const Ref<ThxSpreadSheetBordersHandle>& ABorders,
                                                                             ThxSpreadSheetCell* ALeftCell, ThxSpreadSheetCell* ATopCell,
                                                                             ThxSpreadSheetCell* ARightCell, ThxSpreadSheetCell* ABottomCell,
                                                                             bool ATakeWeightIntoAccount)
{
  // Copy on write: the result stays the incoming handle until a side really differs. The per-cell
  // overload relies on this to detect "no change" by comparing handles.
  Ref<ThxSpreadSheetBordersHandle> result = ABorders;
  bool cloned = false;
  auto apply = [&](TkxBorder ASide, ThxSpreadSheetCell* ANeighbour) {
    if (!ANeighbour) return;
    const TkxBorder facing = hxSpreadSheetFacingSide(ASide);
    const ThxSpreadSheetBordersHandle* other = ANeighbour->StyleHandle()->Borders();
    // With weights on, only a strictly lighter neighbour is ignored; equal weight with another
    // colour is still taken. With weights off, the neighbour's side replaces even a heavier one,
    // and an unset side can erase a line.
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
    // Marks the side as borrowed, so that hxSpreadSheetCalculateSharedBorder gives it weight 0.
    result->SetBorderIsAuto(ASide, true);
  };
  apply(bTop, ATopCell);
  apply(bLeft, ALeftCell);
  apply(bRight, ARightCell);
  apply(bBottom, ABottomCell);
  return result;
}

// Applies the merge to one existing cell, leaving its style handle alone when no side changed.
void ThxSpreadSheetCellStyleHelper::MergeBorders(ThxSpreadSheetCell* ACell, ThxSpreadSheetCell* ALeftCell, ThxSpreadSheetCell* ATopCell,
                                                 ThxSpreadSheetCell* ARightCell, ThxSpreadSheetCell* ABottomCell,
                                                 bool ATakeWeightIntoAccount)
{
  ThxSpreadSheetCellStyleHandle* style = ACell->StyleHandle();
  const Ref<ThxSpreadSheetBordersHandle> current(style->Borders());
  const Ref<ThxSpreadSheetBordersHandle> merged =
      MergeBorders(current, ALeftCell, ATopCell, ARightCell, ABottomCell, ATakeWeightIntoAccount);
  if (merged == current) return;
  ThxSpreadSheetCellStyles& styles = ACell->SpreadSheet()->CellStyles();
  // Other cells may use the same style handle, so the borders are replaced in a clone. The borders
  // are pooled before the style that refers to them.
  std::unique_ptr<ThxSpreadSheetCellStyleHandle> clone = style->Clone();
  clone->SetBorders(styles.Borders().AddBorders(merged).Get());
  const Ref<ThxSpreadSheetCellStyleHandle> interned = styles.AddStyle(std::move(clone));
  ACell->SetStyleHandle(interned.Get());
}

// Merges borders over all existing cells, heavier side winning. Cells are handled in order and see
// earlier results: if two touching sides have equal weight but different colours, the first cell
// takes the second's colour and both end with that one.
void ThxSpreadSheetCellStyleHelper::MergeBorders(ThxSpreadSheetTableView* AView)
{
  AView->BeginUpdate();
  // Ends the update on every exit, exceptions included. The destructor is noexcept(false) because
  // EndUpdate may throw, which would otherwise terminate the program.
  struct TEnd { ThxSpreadSheetTableView* V; ~TEnd() noexcept(false) { V->EndUpdate(); } } end{AView};
  ThxSpreadSheetTableRows& rows = AView->Rows();
  for (int p = 0; p < rows.Count(); ++p) {
    auto* row = static_cast<ThxSpreadSheetTableRow*>(rows.ItemAt(p));
    if (!row->HasCells()) continue;
    // ItemAt goes by position among the stored rows, GetItem by sheet index; a row that does not
    // exist gives nullptr and so has no say in the merge.
    ThxSpreadSheetTableRow* above = row->Index() > 0 ? rows.GetItem(row->Index() - 1) : nullptr;
    ThxSpreadSheetTableRow* below = rows.GetItem(row->Index() + 1);
    ThxSpreadSheetTableRowCells& cells = *row->Cells();
    for (int i = 0; i < cells.Count(); ++i) {
      ThxSpreadSheetCell* cell = cells.ItemAt(i);
      // Adjacent list entries need not be adjacent columns: cells in columns 2 and 5 may follow
      // each other, so the indexes must differ by exactly one.
      ThxSpreadSheetCell* left = i > 0 && cells.ItemAt(i - 1)->Index() == cell->Index() - 1 ? cells.ItemAt(i - 1) : nullptr;
      ThxSpreadSheetCell* right = i + 1 < cells.Count() && cells.ItemAt(i + 1)->Index() == cell->Index() + 1 ? cells.ItemAt(i + 1) : nullptr;
      ThxSpreadSheetCell* top = above ? above->GetCell(cell->Index()) : nullptr;
      ThxSpreadSheetCell* bottom = below ? below->GetCell(cell->Index()) : nullptr;
      MergeBorders(cell, left, top, right, bottom, true);
    }
  }
}

// Derives a cell's style from its row, column and neighbours, replacing the style it had. In the
// common case below, the cell keeps its present handle.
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
  ThxSpreadSheetCell* left = column > 0 ? rowItem->GetCell(column - 1) : nullptr;
  ThxSpreadSheetCell* right = rowItem->GetCell(column + 1);
  ThxSpreadSheetTableRow* aboveRow = row > 0 ? view->Rows().GetItem(row - 1) : nullptr;
  ThxSpreadSheetTableRow* belowRow = view->Rows().GetItem(row + 1);
  ThxSpreadSheetCell* top = aboveRow ? aboveRow->GetCell(column) : nullptr;
  ThxSpreadSheetCell* bottom = belowRow ? belowRow->GetCell(column) : nullptr;
  const ThxSpreadSheetBordersHandle* defaultBorders = styles.Borders().DefaultBorders();
  // Compares handles, not contents, so it depends on default borders being represented by the
  // pool's single default handle.
  auto plain = [&](ThxSpreadSheetCell* C) { return !C || C->StyleHandle()->Borders() == defaultBorders; };
  // The common case: nothing to take from the row, the column or the neighbours.
  if (rowStyle == styles.DefaultStyle() && columnStyle == styles.DefaultStyle() && plain(left) && plain(right) && plain(top) &&
      plain(bottom))
    return;

  // A row style takes precedence over a column style for everything but the borders, which are put
  // together separately.
  const ThxSpreadSheetCellStyleHandle* base = rowStyle != styles.DefaultStyle() ? rowStyle : columnStyle;
  std::unique_ptr<ThxSpreadSheetCellStyleHandle> clone = base->Clone();
  std::unique_ptr<ThxSpreadSheetBordersHandle> borders = clone->Borders()->Clone();
  // Vertical sides come from the column and horizontal ones from the row, whichever supplied the
  // base. A filled row crossing a column with a left border yields the row's fill with that left
  // border.
  borders->Assign(*columnStyle->Borders(), bLeft);
  borders->Assign(*columnStyle->Borders(), bRight);
  borders->Assign(*rowStyle->Borders(), bTop);
  borders->Assign(*rowStyle->Borders(), bBottom);
  Ref<ThxSpreadSheetBordersHandle> merged(borders.release());
  // Weights are off here, so existing neighbours have the last word over the row and column
  // borders.
  merged = MergeBorders(merged, left, top, right, bottom, false);
  clone->SetBorders(styles.Borders().AddBorders(merged).Get());
  const Ref<ThxSpreadSheetCellStyleHandle> interned = styles.AddStyle(std::move(clone));
  ACell->SetStyleHandle(interned.Get());
}

// ---------------------------------------------------------------------------------------------

bool ThxSpreadSheetTableViewPackHelper::Pack(ThxSpreadSheetTableView* AView)
{
  // Removes cells first, then rows and columns, since an item can only go once it holds no cells.
  // Returns whether a cell was removed; dropped rows or columns alone give false.
  bool hasUnusedCells = false;
  ThxSpreadSheetCellStyleHandle* defaultStyle = AView->SpreadSheet()->CellStyles().DefaultStyle();
  ThxSpreadSheetTableRows& rows = AView->Rows();
  ThxSpreadSheetTableColumns& columns = AView->Columns();
  for (int p = 0; p < rows.Count(); ++p) {
    auto* row = static_cast<ThxSpreadSheetTableRow*>(rows.ItemAt(p));
    ThxSpreadSheetTableRowCells& cells = *row->Cells();
    ThxSpreadSheetCellStyleHandle* rowStyle = row->StyleHandle();
    // Removal is postponed until the row has been scanned, because unlinking during the scan would
    // disturb the positions being walked.
    std::vector<ThxSpreadSheetCell*> doomed;
    for (int i = 0; i < cells.Count(); ++i) {
      ThxSpreadSheetCell* cell = cells.ItemAt(i);
      if (!cell->IsEmpty() || cell->IsMerged()) continue;
      ThxSpreadSheetTableColumn* column = columns.GetItem(cell->ColumnIndex());
      ThxSpreadSheetCellStyleHandle* columnStyle = column ? column->StyleHandle() : defaultStyle;
      ThxSpreadSheetCellStyleHandle* style = cell->StyleHandle();
      const bool rowDefault = rowStyle == defaultStyle;
      // A cell is redundant when its style is what its row or column supplies anyway, the row
      // coming first. A default-styled cell in a styled column under a default row is kept:
      // without it, the column's style would show.
      const bool addsNothing = (rowDefault && style == columnStyle) || ((!rowDefault || columnStyle == defaultStyle) && style == rowStyle);
      if (addsNothing) doomed.push_back(cell);
    }
    for (ThxSpreadSheetCell* cell : doomed) {
      // The cell must leave the list before it is deleted, or the list would keep a dangling
      // pointer.
      cells.Unlink(cell);
      delete cell;
      hasUnusedCells = true;
    }
  }
  auto packItems = [&](ThxSpreadSheetTableItems& AItems) {
    // Runs backwards so that a deletion does not shift the items still to be visited. A custom
    // size, hidden state, style or cell keeps an item.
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
  // Removed cells add sscData, which makes the next automatic recalculation take every formula;
  // otherwise only the layout is refreshed.
  AView->AddChanges(hasUnusedCells ? ThxSpreadSheetChanges{sscLayout, sscData} : ThxSpreadSheetChanges{sscLayout});
  return hasUnusedCells;
}

// ---------------------------------------------------------------------------------------------

void ThxSpreadSheetTableViewMergedCellStyleHelper::Calculate(ThxSpreadSheetMergedCell* AMergeCell, bool AUseActiveCellAsPattern)
{
  // Settles a merged area in three steps that must stay in order: the value's source cell is found
  // first because its style is the preferred pattern, and its data moves last.
  ThxSpreadSheetTableView* view = AMergeCell->View();
  view->BeginUpdate();
  struct TEnd { ThxSpreadSheetTableView* V; ~TEnd() noexcept(false) { V->EndUpdate(); } } end{view};
  TRect area = AMergeCell->Area();
  // Limits the area to the sheet, so that the loops below cannot ask for cells beyond its last row
  // or column.
  area.Right = std::min(area.Right, hxSpreadSheetMaxColumnIndex);
  area.Bottom = std::min(area.Bottom, hxSpreadSheetMaxRowIndex);

  // 1. Values: the first non-empty cell is kept, the later ones emptied.
  ThxSpreadSheetCell* nonBlank = nullptr;
  view->ForEachCell(area, [&](ThxSpreadSheetCell* ACell) {
    if (ACell->IsEmpty()) return true;
    if (!nonBlank) nonBlank = ACell;
    else ACell->Clear();
    return true;
  });

  // 2. Styles: the pattern style over the existing cells of the area, the edge borders kept when
  // every cell along an edge agrees.
  ThxSpreadSheetCell* active = AMergeCell->ActiveCell();
  ThxSpreadSheetCellStyles& styles = view->SpreadSheet()->CellStyles();
  // With the flag on, the edges are read from the top-left cell alone; otherwise from the whole
  // outline of the area.
  const TRect pattern = AUseActiveCellAsPattern ? TRect(area.Left, area.Top, area.Left, area.Top) : area;
  ThxSpreadSheetCellStyleHandle* patternStyle =
      nonBlank ? nonBlank->StyleHandle() : active ? active->StyleHandle() : styles.DefaultStyle();
  // Keeps the style alive while cells are restyled, as they may drop the last other reference to
  // it.
  const Ref<ThxSpreadSheetCellStyleHandle> patternRef(patternStyle);
  struct TEdge { ThxSpreadSheetCellBorderStyle Style = sscbsDefault; TColor Color = clDefault; };
  std::array<TEdge, 4> edges;
  // Returns the border common to a whole edge. One missing or differing cell makes it unset: hair,
  // hair, none along the top gives no top border.
  auto edgeOf = [&](TkxBorder ASide, int AFrom, int ATo, bool AAlongRow, int AFixed) {
    TEdge edge;
    bool first = true;
    for (int i = AFrom; i <= ATo; ++i) {
      const int row = AAlongRow ? AFixed : i;
      const int column = AAlongRow ? i : AFixed;
      ThxSpreadSheetCell* cell = view->GetCell(row, column);
      if (!cell) return TEdge();
      const ThxSpreadSheetBordersHandle* b = cell->StyleHandle()->Borders();
      if (first) {
        edge = {b->BorderStyle(ASide), b->BorderColor(ASide)};
        first = false;
      } else if (b->BorderStyle(ASide) != edge.Style || b->BorderColor(ASide) != edge.Color) {
        return TEdge();
      }
    }
    return edge;
  };
  const bool plainArea = !hxSpreadSheetIsEntireRowOrColumn(area);
  // Larger patterns skip the scan and leave the edges unset: 2000 columns by 1000 rows is
  // 2,000,000 cells. The qint64 factor keeps the product from overflowing int.
  if (plainArea && qint64(pattern.Right - pattern.Left + 1) * (pattern.Bottom - pattern.Top + 1) <= 1000000) {
    edges[bTop] = edgeOf(bTop, pattern.Left, pattern.Right, true, pattern.Top);
    edges[bBottom] = edgeOf(bBottom, pattern.Left, pattern.Right, true, pattern.Bottom);
    edges[bLeft] = edgeOf(bLeft, pattern.Top, pattern.Bottom, false, pattern.Left);
    edges[bRight] = edgeOf(bRight, pattern.Top, pattern.Bottom, false, pattern.Right);
  }
  // Only existing cells are touched here. For entire rows or columns this is the only restyling,
  // so they are not filled with new cells.
  view->ForEachCell(area, [&](ThxSpreadSheetCell* ACell) {
    ACell->SetStyleHandle(patternStyle);
    return true;
  });
  const bool anyEdge = std::any_of(edges.begin(), edges.end(), [](const TEdge& E) { return E.Style != sscbsDefault; });
  // A visible style or edge needs a cell at every position, so missing ones are created; a plain
  // default area creates none.
  if (plainArea && (patternStyle != styles.DefaultStyle() || anyEdge)) {
    for (int row = area.Top; row <= area.Bottom; ++row)
      for (int column = area.Left; column <= area.Right; ++column) {
        ThxSpreadSheetCell* cell = view->CreateCell(row, column);
        ThxSpreadSheetCellStyle& style = cell->Style();
        ThxSpreadSheetCellStyleUpdate update(style);
        style.SetHandle(patternStyle);
        // Outer sides take the common edge and inner ones are reset, so the pattern's own borders
        // do not repeat inside. In a 2 by 2 area, the top-left cell gets top and left and loses
        // right and bottom.
        auto side = [&](TkxBorder ASide, bool AOuter) {
          if (AOuter) style.Borders(ASide).Assign(edges[ASide].Style, edges[ASide].Color);
          else style.Borders(ASide).Reset();
        };
        side(bTop, row == area.Top);
        side(bBottom, row == area.Bottom);
        side(bLeft, column == area.Left);
        side(bRight, column == area.Right);
      }
  }

  // 3. The kept value moves into the top-left cell.
  if (nonBlank && nonBlank != active) {
    // The top-left cell may not have existed when the active cell was looked up, hence the new
    // request. Data is copied before the source is cleared, or it would be lost.
    active = view->CreateCell(area.Top, area.Left);
    active->AssignData(*nonBlank);
    nonBlank->Clear();
  }
}

// ---------------------------------------------------------------------------------------------

bool ThxSpreadSheetDefinedNameHelper::IsInternalDefinedName(const QString& ACaption)
{
  // The underscore after the dot is part of the test: "_XLNM._FilterDatabase" matches,
  // "_xlnm.Print_Area" does not.
  return ACaption.startsWith(QStringLiteral("_xlnm._"), Qt::CaseInsensitive);
}

// Swaps each character found in ABreakChars for an underscore, keeping the length: "a b-c" with "
// -" gives "a_b_c". Different captions can become equal, so uniqueness is left to the caller.
QString ThxSpreadSheetDefinedNameHelper::ReplaceIllegalChars(const QString& ACaption, const QString& ABreakChars)
{
  QString result = ACaption;
  for (QChar& c : result)
    if (ABreakChars.contains(c)) c = QLatin1Char('_');
  return result;
}
