/*
 * Works out cell styles where cells, rows, columns and merged areas meet, and resolves the areas
 * behind defined names. Style handles are shared, so the code clones a handle, changes the clone,
 * has the workbook's style tables intern it and only then gives it to a cell or item; later tests
 * can therefore compare handles by pointer. Border merging, packing, merged cells and style
 * enumeration all rest on the rule that a position without a cell shows its row's style, or its
 * column's where the row has the default one. The name functions share one routine that picks the
 * sheet and collects the areas on it.
 */
#include "spreadsheet/core/model/cells/spreadsheet_cell_helpers.h"

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <algorithm>
#include <array>
#include <map>

// Ranks border styles for the contest between two cells that share an edge. An explicit "none" (1)
// outranks the default (0), so a cell can switch off an edge its neighbour leaves open, while
// every real line outranks both.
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
  // Indexed by the side itself, so the entries must follow the order of the enumeration: left,
  // top, right, bottom. Left gives right, top gives bottom, and the other way round.
  static constexpr std::array<TkxBorder, 4> facing{bRight, bBottom, bLeft, bTop};
  return facing[std::size_t(ASide)];
}

// Decides which of two adjoining cells supplies the border drawn between them. Both style handles
// must exist. The heavier side wins; on a tie the cell's own side wins unless its colour is the
// default one.
void hxSpreadSheetCalculateSharedBorder(TkxBorder ASide, const ThxSpreadSheetCellStyleHandle* AStyle,
                                        const ThxSpreadSheetCellStyleHandle* ANeighbourStyle,
                                        ThxSpreadSheetCellBorderStyle& ABorderStyle, TColor& AColor)
{
  const TkxBorder facing = hxSpreadSheetFacingSide(ASide);
  const ThxSpreadSheetBordersHandle* own = AStyle->Borders();
  const ThxSpreadSheetBordersHandle* other = ANeighbourStyle->Borders();
  // An automatic border was copied from a neighbour, so it weighs nothing here and cannot outvote
  // a border that a cell really owns. For example, an automatic double line weighs 0 and loses to
  // a hair line of weight 2.
  const int a = own->BorderIsAuto(ASide) ? 0 : hxSpreadSheetBorderWeight(own->BorderStyle(ASide));
  const int b = other->BorderIsAuto(facing) ? 0 : hxSpreadSheetBorderWeight(other->BorderStyle(facing));
  // With equal weights a default colour yields: own thin in the default colour against thin red
  // gives thin red, while own thin blue against thin red stays blue.
  if (a < b || (a == b && own->BorderColor(ASide) == clDefault)) {
    ABorderStyle = other->BorderStyle(facing);
    AColor = other->BorderColor(facing);
  } else {
    ABorderStyle = own->BorderStyle(ASide);
    AColor = own->BorderColor(ASide);
  }
  // Neither side decided on a line. A background fill on either cell then turns the default border
  // into an explicit "none"; without a fill the default style stays, with the default colour.
  if (ABorderStyle == sscbsDefault) {
    AColor = clDefault;
    auto hasFill = [](const ThxSpreadSheetCellStyleHandle* S) {
      const ThxSpreadSheetBrushHandle* brush = S->Brush();
      return brush->BackgroundColor() != clDefault && brush->BackgroundColor() != clNone;
    };
    if (hasFill(AStyle) || hasFill(ANeighbourStyle)) ABorderStyle = sscbsNone;
  }
}

// ---------------------------------------------------------------------------------------------

Ref<ThxSpreadSheetBordersHandle> ThxSpreadSheetCellStyleHelper::MergeBorders(const Ref<ThxSpreadSheetBordersHandle>& ABorders,
                                                                             ThxSpreadSheetCell* ALeftCell, ThxSpreadSheetCell* ATopCell,
                                                                             ThxSpreadSheetCell* ARightCell, ThxSpreadSheetCell* ABottomCell,
                                                                             bool ATakeWeightIntoAccount)
{
  // The result starts as the caller's handle and is cloned only at the first real change, because
  // other styles may share it. A caller can compare the returned pointer with its own to learn
  // whether anything changed.
  Ref<ThxSpreadSheetBordersHandle> result = ABorders;
  bool cloned = false;
  auto apply = [&](TkxBorder ASide, ThxSpreadSheetCell* ANeighbour) {
    if (!ANeighbour) return;
    const TkxBorder facing = hxSpreadSheetFacingSide(ASide);
    const ThxSpreadSheetBordersHandle* other = ANeighbour->StyleHandle()->Borders();
    // Only a strictly lighter neighbour is turned away, so at equal weight the neighbour's side
    // still replaces this one. Without the weight test the neighbour's side is taken whatever it
    // is, even a default one.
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
    // Marks the side as borrowed, which makes hxSpreadSheetCalculateSharedBorder give it weight 0
    // afterwards.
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
  // Holds the cell's borders for the whole merge, so that the pointer comparison below is made
  // against a living handle.
  const Ref<ThxSpreadSheetBordersHandle> current(style->Borders());
  const Ref<ThxSpreadSheetBordersHandle> merged =
      MergeBorders(current, ALeftCell, ATopCell, ARightCell, ABottomCell, ATakeWeightIntoAccount);
  // The same pointer means no side changed; nothing is cloned or interned and the cell keeps its
  // style.
  if (merged == current) return;
  ThxSpreadSheetCellStyles& styles = ACell->SpreadSheet()->CellStyles();
  std::unique_ptr<ThxSpreadSheetCellStyleHandle> clone = style->Clone();
  // The borders are interned before the style, since the style has to refer to the shared borders
  // handle for equal styles to be recognised as one.
  clone->SetBorders(styles.Borders().AddBorders(merged).Get());
  const Ref<ThxSpreadSheetCellStyleHandle> interned = styles.AddStyle(std::move(clone));
  ACell->SetStyleHandle(interned.Get());
}

// Merges the borders of every cell of the sheet with those of its four direct neighbours, the
// heavier side winning. Cells change during the walk, so each one sees its left and upper
// neighbours already merged. Take a red thin right side next to a blue thin left side: the left
// cell takes blue first, the right cell then finds blue on both sides, and the edge ends up blue.
void ThxSpreadSheetCellStyleHelper::MergeBorders(ThxSpreadSheetTableView* AView)
{
  AView->BeginUpdate();
  // Ends the update on every way out, also when an exception passes. Destructors are noexcept by
  // default, so without noexcept(false) an error raised by EndUpdate would terminate the program.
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
      // The list is sorted but has gaps, so the previous entry is a neighbour only if its index is
      // exactly one less. With cells in columns 2, 3 and 7, the cell in column 3 has a left
      // neighbour and no right one.
      ThxSpreadSheetCell* left = i > 0 && cells.ItemAt(i - 1)->Index() == cell->Index() - 1 ? cells.ItemAt(i - 1) : nullptr;
      ThxSpreadSheetCell* right = i + 1 < cells.Count() && cells.ItemAt(i + 1)->Index() == cell->Index() + 1 ? cells.ItemAt(i + 1) : nullptr;
      ThxSpreadSheetCell* top = above ? above->GetCell(cell->Index()) : nullptr;
      ThxSpreadSheetCell* bottom = below ? below->GetCell(cell->Index()) : nullptr;
      MergeBorders(cell, left, top, right, bottom, true);
    }
  }
}

// Builds a cell's style from its surroundings: the row's style if it is not the default, else the
// column's, with borders taken from column, row and neighbouring cells. The cell's previous style
// is not mixed in; it is either replaced or, when the surroundings are all plain, left alone.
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
  // LowerBound gives the first entry whose index is not below the column: the cell itself if it is
  // in the list already, else the place where it would go. Either way the entry before it is the
  // only candidate for the left neighbour.
  const int cellPosition = cells.LowerBound(column);
  auto cellAt = [&](int APosition, int AIndex) -> ThxSpreadSheetCell* {
    if (APosition < 0 || APosition >= cells.Count() || cells.ItemAt(APosition)->Index() != AIndex) return nullptr;
    return cells.ItemAt(APosition);
  };
  // Steps over the cell itself only when it is listed. With cells in columns 2, 5 and 6 and column
  // 5 asked for, the position is 1: entry 0 is column 2, so there is no left neighbour, and entry
  // 2 is column 6, the right one.
  const int cellAfter = cellAt(cellPosition, column) ? cellPosition + 1 : cellPosition;
  ThxSpreadSheetCell* left = column > 0 ? cellAt(cellPosition - 1, column - 1) : nullptr;
  ThxSpreadSheetCell* right = cellAt(cellAfter, column + 1);
  ThxSpreadSheetTableRows& rows = view->Rows();
  const int rowPosition = rows.LowerBound(row);
  auto rowAt = [&](int APosition, int AIndex) -> ThxSpreadSheetTableRow* {
    if (APosition < 0 || APosition >= rows.Count() || rows.ItemAt(APosition)->Index() != AIndex) return nullptr;
    return static_cast<ThxSpreadSheetTableRow*>(rows.ItemAt(APosition));
  };
  // The same reasoning for rows: the row below is the next entry only if this row is in the list,
  // and its index must still be exactly one more.
  const int rowAfter = rowAt(rowPosition, row) ? rowPosition + 1 : rowPosition;
  ThxSpreadSheetTableRow* aboveRow = row > 0 ? rowAt(rowPosition - 1, row - 1) : nullptr;
  ThxSpreadSheetTableRow* belowRow = rowAt(rowAfter, row + 1);
  ThxSpreadSheetCell* top = aboveRow ? aboveRow->GetCell(column) : nullptr;
  ThxSpreadSheetCell* bottom = belowRow ? belowRow->GetCell(column) : nullptr;
  const ThxSpreadSheetBordersHandle* defaultBorders = styles.Borders().DefaultBorders();
  // A pointer comparison is enough because equal borders share one interned handle. A missing
  // neighbour counts as plain.
  auto plain = [&](ThxSpreadSheetCell* C) { return !C || C->StyleHandle()->Borders() == defaultBorders; };
  // The common case: nothing to take from the row, the column or the neighbours.
  if (rowStyle == styles.DefaultStyle() && columnStyle == styles.DefaultStyle() && plain(left) && plain(right) && plain(top) &&
      plain(bottom))
    return;

  // A row style goes before a column style, the same precedence that Pack uses to decide which
  // cells are redundant.
  const ThxSpreadSheetCellStyleHandle* base = rowStyle != styles.DefaultStyle() ? rowStyle : columnStyle;
  std::unique_ptr<ThxSpreadSheetCellStyleHandle> clone = base->Clone();
  std::unique_ptr<ThxSpreadSheetBordersHandle> borders = clone->Borders()->Clone();
  // Left and right edges run along a column and top and bottom edges along a row, so each pair
  // comes from the item that owns those edges, whichever item supplied the rest of the style.
  borders->Assign(*columnStyle->Borders(), bLeft);
  borders->Assign(*columnStyle->Borders(), bRight);
  borders->Assign(*rowStyle->Borders(), bTop);
  borders->Assign(*rowStyle->Borders(), bBottom);
  Ref<ThxSpreadSheetBordersHandle> merged(borders.release());
  // Weight is ignored here: an existing neighbour's facing side replaces the inherited one even if
  // it is lighter.
  merged = MergeBorders(merged, left, top, right, bottom, false);
  clone->SetBorders(styles.Borders().AddBorders(merged).Get());
  const Ref<ThxSpreadSheetCellStyleHandle> interned = styles.AddStyle(std::move(clone));
  ACell->SetStyleHandle(interned.Get());
}

// ---------------------------------------------------------------------------------------------

bool ThxSpreadSheetTableViewPackHelper::Pack(ThxSpreadSheetTableView* AView)
{
  // Removes what can be left out without changing how the sheet looks: first empty cells whose
  // style their row or column shows anyway, then row and column items that carry nothing. The
  // cells must go first, since an item that still has cells is kept. The result tells whether a
  // cell was removed.
  bool hasUnusedCells = false;
  ThxSpreadSheetCellStyleHandle* defaultStyle = AView->SpreadSheet()->CellStyles().DefaultStyle();
  ThxSpreadSheetTableRows& rows = AView->Rows();
  ThxSpreadSheetTableColumns& columns = AView->Columns();
  for (int p = 0; p < rows.Count(); ++p) {
    auto* row = static_cast<ThxSpreadSheetTableRow*>(rows.ItemAt(p));
    ThxSpreadSheetTableRowCells& cells = *row->Cells();
    ThxSpreadSheetCellStyleHandle* rowStyle = row->StyleHandle();
    // Cells to remove are gathered first and unlinked afterwards, because unlinking during the
    // walk would shift the positions still to be visited.
    std::vector<ThxSpreadSheetCell*> doomed;
    for (int i = 0; i < cells.Count(); ++i) {
      ThxSpreadSheetCell* cell = cells.ItemAt(i);
      // Cells of a merged area stay even when empty, as do cells with content, whatever their
      // style.
      if (!cell->IsEmpty() || cell->IsMerged()) continue;
      ThxSpreadSheetTableColumn* column = columns.GetItem(cell->ColumnIndex());
      ThxSpreadSheetCellStyleHandle* columnStyle = column ? column->StyleHandle() : defaultStyle;
      ThxSpreadSheetCellStyleHandle* style = cell->StyleHandle();
      const bool rowDefault = rowStyle == defaultStyle;
      // A cell is redundant when its style equals what the position shows without it. With a
      // default row and column style C, a cell styled C goes, but a default-styled one stays
      // because it hides C. With row style R and column style C, a cell styled R goes and one
      // styled C stays.
      const bool addsNothing = (rowDefault && style == columnStyle) || ((!rowDefault || columnStyle == defaultStyle) && style == rowStyle);
      if (addsNothing) doomed.push_back(cell);
    }
    for (ThxSpreadSheetCell* cell : doomed) {
      // Unlink only takes the cell out of the list; deleting it is up to this code.
      cells.Unlink(cell);
      delete cell;
      hasUnusedCells = true;
    }
  }
  auto packItems = [&](ThxSpreadSheetTableItems& AItems) {
    // Runs from the end, so a deletion does not move the entries not yet visited. An item stays if
    // it has its own size, is hidden, has a style or still holds cells.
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
  // The data change is reported only if cells were really removed; the layout change is reported
  // in any case.
  AView->AddChanges(hasUnusedCells ? ThxSpreadSheetChanges{sscLayout, sscData} : ThxSpreadSheetChanges{sscLayout});
  return hasUnusedCells;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The defaults mean "no border found", and Calculate tests the style against sscbsDefault to see
// whether an edge has one.
struct TEdgeBorder {
  ThxSpreadSheetCellBorderStyle Style = sscbsDefault;
  TColor Color = clDefault;
};

// Collects the border of one side along an edge; any disagreement leaves no border.
class TEdgeCollector {
public:
  explicit TEdgeCollector(TkxBorder ASide) : FSide(ASide) {}
  void Add(const ThxSpreadSheetCellStyleHandle* AStyle)
  {
    // Once two positions have disagreed the answer is settled, and further styles need not be
    // looked at.
    if (FMixed) return;
    const ThxSpreadSheetBordersHandle* borders = AStyle->Borders();
    const TEdgeBorder border{borders->BorderStyle(FSide), borders->BorderColor(FSide)};
    if (!FHasValue) {
      FValue = border;
      FHasValue = true;
    } else if (border.Style != FValue.Style || border.Color != FValue.Color) {
      FMixed = true;
    }
  }
  TEdgeBorder Result() const { return FHasValue && !FMixed ? FValue : TEdgeBorder(); }

private:
  TkxBorder FSide;
  TEdgeBorder FValue;
  bool FHasValue = false;
  bool FMixed = false;
};

// The border on side ASide of every position of row ARow over AFrom..ATo: a cell's own, else the
// row item's (no border without the row item).
TEdgeBorder RowEdge(ThxSpreadSheetTableView* AView, TkxBorder ASide, int ARow, int AFrom, int ATo)
{
  ThxSpreadSheetTableRow* row = AView->Rows().GetItem(ARow);
  if (!row) return TEdgeBorder();
  TEdgeCollector collector(ASide);
  qint64 cells = 0;
  // Only existing cells are visited, and their number shows whether the row item's style is needed
  // for the rest. Over columns 2 to 5 there are 4 positions; 3 cells leave one open, so the row's
  // style is collected as well.
  row->Cells()->ForEachInRange(AFrom, ATo, [&](ThxSpreadSheetCell* ACell) {
    collector.Add(ACell->StyleHandle());
    ++cells;
  });
  if (cells < qint64(ATo) - AFrom + 1) collector.Add(row->StyleHandle());
  return collector.Result();
}

// The same down column AColumn over the rows AFrom..ATo, from the column item.
TEdgeBorder ColumnEdge(ThxSpreadSheetTableView* AView, TkxBorder ASide, int AColumn, int AFrom, int ATo)
{
  ThxSpreadSheetTableColumn* column = AView->Columns().GetItem(AColumn);
  if (!column) return TEdgeBorder();
  TEdgeCollector collector(ASide);
  qint64 cells = 0;
  // Rows without an item are not visited and so add nothing to the count; their positions are
  // covered by the column item's style below.
  AView->Rows().ForEachInRange(AFrom, ATo, [&](ThxSpreadSheetTableItem& AItem) {
    if (ThxSpreadSheetCell* cell = static_cast<ThxSpreadSheetTableRow&>(AItem).GetCell(AColumn)) {
      collector.Add(cell->StyleHandle());
      ++cells;
    }
  });
  // Widened to 64 bits before the subtraction so that the length of a range cannot overflow an
  // int.
  if (cells < qint64(ATo) - AFrom + 1) collector.Add(column->StyleHandle());
  return collector.Result();
}

}  // namespace

// Gives a newly merged area one value and one look. The order matters: the surviving value decides
// the pattern style, the edges are read while the cells still have their old styles, then the
// styles are overwritten, and the value moves to the top-left cell last.
void ThxSpreadSheetTableViewMergedCellStyleHelper::Calculate(ThxSpreadSheetMergedCell* AMergeCell, bool AUseActiveCellAsPattern)
{
  ThxSpreadSheetTableView* view = AMergeCell->View();
  view->BeginUpdate();
  struct TEnd { ThxSpreadSheetTableView* V; ~TEnd() noexcept(false) { V->EndUpdate(); } } end{view};
  TRect area = AMergeCell->Area();
  // Cut to the sheet's limits, so that the loops below never create items or cells past the last
  // index.
  area.Right = std::min(area.Right, hxSpreadSheetMaxColumnIndex);
  area.Bottom = std::min(area.Bottom, hxSpreadSheetMaxRowIndex);

  // 1. Values: the first non-empty cell is kept, the later ones emptied.
  ThxSpreadSheetCell* nonBlank = nullptr;
  // The cell that ForEachCell meets first keeps its content for now; its style also becomes the
  // pattern. The later ones are cleared at once.
  view->ForEachCell(area, [&](ThxSpreadSheetCell* ACell) {
    if (ACell->IsEmpty()) return true;
    if (!nonBlank) nonBlank = ACell;
    else ACell->Clear();
    return true;
  });

  // 2. Styles: the pattern style over the area, the edge borders kept where every position along
  // an edge agrees.
  ThxSpreadSheetCell* active = AMergeCell->ActiveCell();
  ThxSpreadSheetCellStyles& styles = view->SpreadSheet()->CellStyles();
  // With the active cell as the pattern, the edges are read from the top-left position alone, so
  // its four borders become those of the whole area. Otherwise each edge is read along its full
  // length.
  const TRect pattern = AUseActiveCellAsPattern ? TRect(area.Left, area.Top, area.Left, area.Top) : area;
  ThxSpreadSheetCellStyleHandle* patternStyle =
      nonBlank ? nonBlank->StyleHandle() : active ? active->StyleHandle() : styles.DefaultStyle();
  // Holds the pattern style during the restyling below, where the cell it came from may let go of
  // it.
  const Ref<ThxSpreadSheetCellStyleHandle> patternRef(patternStyle);
  std::array<TEdgeBorder, 4> edges;
  edges[bTop] = RowEdge(view, bTop, pattern.Top, pattern.Left, pattern.Right);
  edges[bBottom] = RowEdge(view, bBottom, pattern.Bottom, pattern.Left, pattern.Right);
  edges[bLeft] = ColumnEdge(view, bLeft, pattern.Left, pattern.Top, pattern.Bottom);
  edges[bRight] = ColumnEdge(view, bRight, pattern.Right, pattern.Top, pattern.Bottom);

  view->ForEachCell(area, [&](ThxSpreadSheetCell* ACell) {
    ACell->SetStyleHandle(patternStyle);
    return true;
  });
  // A default pattern without edge borders needs no new items or cells; restyling the existing
  // cells above was enough.
  const bool anyEdge = std::any_of(edges.begin(), edges.end(), [](const TEdgeBorder& E) { return E.Style != sscbsDefault; });
  // The pattern with the edge border on each outer side and no border on each inner one; the
  // sides a whole row or column does not own keep the pattern's. One handle per combination.
  enum TSideState { ssKeep, ssOuter, ssInner };
  // Keyed by the state of the four sides, in the order left, top, right, bottom. An area of 5 by 5
  // has 25 cells but only nine combinations: four corners, four edges and the inside. So nine
  // styles are cloned and interned, not 25.
  std::map<std::array<TSideState, 4>, Ref<ThxSpreadSheetCellStyleHandle>> handles;
  auto styled = [&](const std::array<TSideState, 4>& ASides) -> ThxSpreadSheetCellStyleHandle* {
    Ref<ThxSpreadSheetCellStyleHandle>& handle = handles[ASides];
    if (!handle) {
      std::unique_ptr<ThxSpreadSheetCellStyleHandle> clone = patternStyle->Clone();
      std::unique_ptr<ThxSpreadSheetBordersHandle> borders = clone->Borders()->Clone();
      for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
        if (ASides[side] == ssKeep) continue;
        // An inner side gets the default border, which removes lines that the pattern style would
        // otherwise repeat inside the merged area.
        const TEdgeBorder border = ASides[side] == ssOuter ? edges[side] : TEdgeBorder();
        borders->SetBorderStyle(side, border.Style);
        borders->SetBorderColor(side, border.Color);
        // These borders belong to the merged cell itself, so they are not automatic and count with
        // their full weight against neighbours.
        borders->SetBorderIsAuto(side, false);
      }
      clone->SetBorders(styles.Borders().AddBorders(std::move(borders)).Get());
      handle = styles.AddStyle(std::move(clone));
    }
    return handle.Get();
  };
  auto state = [](bool AOuter) { return AOuter ? ssOuter : ssInner; };
  if (patternStyle != styles.DefaultStyle() || anyEdge) {
    if (hxSpreadSheetIsEntireColumn(area)) {
      // The column items carry the style; only their left and right sides are edges.
      for (int column = area.Left; column <= area.Right; ++column)
        view->Columns().CreateItem(column)->SetStyleHandle(
            styled({state(column == area.Left), ssKeep, state(column == area.Right), ssKeep}));
    } else if (hxSpreadSheetIsEntireRow(area)) {
      // Row items carry the style here, so no cells are created across the width of the sheet.
      // Left and right keep the pattern's borders, since a row does not own those sides.
      for (int row = area.Top; row <= area.Bottom; ++row)
        view->Rows().CreateItem(row)->SetStyleHandle(styled({ssKeep, state(row == area.Top), ssKeep, state(row == area.Bottom)}));
    } else {
      // Every position gets a cell of its own, because neither a row nor a column item could hold
      // a style that applies to part of it only.
      for (int row = area.Top; row <= area.Bottom; ++row)
        for (int column = area.Left; column <= area.Right; ++column)
          view->CreateCell(row, column)->SetStyleHandle(styled(
              {state(column == area.Left), state(row == area.Top), state(column == area.Right), state(row == area.Bottom)}));
    }
  }

  // 3. The kept value moves into the top-left cell. (Comments are not part of the model yet:
  // there is no comment container to move or clear.)
  if (nonBlank && nonBlank != active) {
    active = view->CreateCell(area.Top, area.Left);
    active->AssignData(*nonBlank);
    nonBlank->Clear();
  }
}

// ---------------------------------------------------------------------------------------------

// ---------------------------------------------------------------------------------------------

ThxSpreadSheetFormatSettings* ThxSpreadSheetDetachedCellStyleOwner::GetFormatSettings() { return &FSpreadSheet->FormatSettings(); }

ThxSpreadSheetCellStyles* ThxSpreadSheetDetachedCellStyleOwner::GetCellStyles() { return &FSpreadSheet->CellStyles(); }

// The owner link lives in a base class rather than in a member, because members are built after
// all bases, and ThxSpreadSheetCellStyle receives the link's address in its constructor.
hxDetail::TFakeCellStyleOwnerHolder::TFakeCellStyleOwnerHolder(ThxSpreadSheetTableView* AView) : FOwnerLink(AView->SpreadSheet()) {}

ThxSpreadSheetFakeCellStyle::ThxSpreadSheetFakeCellStyle(ThxSpreadSheetTableView* AOwner)
  : hxDetail::TFakeCellStyleOwnerHolder(AOwner), ThxSpreadSheetCellStyle(&FOwnerLink), FView(AOwner)
{
}

// Computes the style that a position without a cell shows, without creating a cell: column and row
// styles are merged first, then each side's border is settled with the neighbour beyond it. The
// object can be reused for one position after another, and its handle is the result.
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
  // Each side goes with the position beyond it, so the left border is settled with column - 1 and
  // the bottom one with row + 1.
  const std::array<TNeighbour, 4> neighbours{{{bLeft, ARow, AColumn - 1},
                                             {bTop, ARow - 1, AColumn},
                                             {bRight, ARow, AColumn + 1},
                                             {bBottom, ARow + 1, AColumn}}};
  for (const TNeighbour& n : neighbours) {
    // At the edge of the sheet there is no neighbour. For row 0 the upper one would be row -1; it
    // is skipped and the merged border stays.
    if (!hxSpreadSheetIsValidCellIndex(n.Row, n.Column)) continue;
    ThxSpreadSheetCellBorderStyle borderStyle;
    TColor color;
    hxSpreadSheetCalculateSharedBorder(n.Side, Handle(), FView->GetActualCellStyleHandle(n.Row, n.Column), borderStyle, color);
    Borders(n.Side).Assign(borderStyle, color);
  }
}

// ---------------------------------------------------------------------------------------------

void ThxSpreadSheetTableViewEnumCellStylesHelper::TCache::Clear()
{
  FStyles.clear();
  FCrossStyles.clear();
}

// Reports the styles used in an area to AProc as style, row, area and column, where -1 marks a row
// or column that does not apply: a column item comes with row -1, a row item with column -1, and
// the default of the whole sheet with both. Cells are reported one by one, so a style they share
// is reported repeatedly.
void ThxSpreadSheetTableViewEnumCellStylesHelper::ProcessArea(const TRect& AArea, const TProc& AProc)
{
  FCache.Clear();
  FHasEntireRowWithDefaultStyle = false;
  // The cache serves one walk only. It is emptied at the start and again on every way out, also
  // when AProc throws.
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
      // A row item with the default style lets the column styles through like a row without an
      // item. The flag makes ProcessDefaultStyles look at the columns even when every row in the
      // area has an item.
      if (AItem.StyleHandle() == defaultStyle) FHasEntireRowWithDefaultStyle = true;
      FCache.AddStyle(AItem.StyleHandle());
      AProc(AItem.StyleHandle(), AItem.Index(), area, -1);
    });
  };
  if (hxSpreadSheetIsEntireSheet(area)) {
    // Items restyled from the callback must not spread their style to the cells being walked.
    FSheet->LockMergeCellStyles();
    struct TUnlock { ThxSpreadSheetTableView* S; ~TUnlock() { S->UnlockMergeCellStyles(); } } unlock{FSheet};
    // Entered in the cache before it is reported, so the pass over positions without cells does
    // not report the same default again.
    FCache.AddStyle(controlDefault);
    AProc(controlDefault, -1, area, -1);
    reportColumns();
    reportRows();
  } else if (hxSpreadSheetIsEntireColumn(area)) {
    reportColumns();
  } else if (hxSpreadSheetIsEntireRow(area)) {
    reportRows();
  }
  // Runs for every kind of area: cells can override the style of the items reported above.
  FSheet->ForEachCell(area, [&](ThxSpreadSheetCell* ACell) {
    AProc(ACell->StyleHandle(), ACell->RowIndex(), area, ACell->ColumnIndex());
    return true;
  });
  // Comes last because it relies on the cache and the flag filled by the steps above.
  if (FEnumDefaultStyles) ProcessDefaultStyles(area, AProc);
}

// Reports the styles of positions without cells, without visiting each one. Rows with an item are
// crossed with the columns that have one, whatever remains of such a row is shown by its own
// style, and rows without an item are handled together at the end. The cache keeps a style or a
// row and column pair from being reported twice.
void ThxSpreadSheetTableViewEnumCellStylesHelper::ProcessDefaultStyles(const TRect& AArea, const TProc& AProc)
{
  ThxSpreadSheetCellStyleHandle* defaultStyle = FSheet->SpreadSheet()->CellStyles().DefaultStyle();
  const ThxSpreadSheetCellStyleHandle* controlDefault = FSheet->SpreadSheet()->DefaultCellStyle().Handle();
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
    // Counts the positions of this row already accounted for, by a cell or by a crossing with a
    // column item.
    qint64 covered = 0;
    row.Cells()->ForEachInRange(AArea.Left, AArea.Right, [&](ThxSpreadSheetCell*) { ++covered; });
    for (ThxSpreadSheetTableColumn* column : columns) {
      if (row.GetCell(column->Index())) continue;
      ThxSpreadSheetCellStyleHandle* columnStyle = column->StyleHandle();
      // Two default styles make no crossing of their own; the position is left uncounted, so the
      // row's default style stands for it below.
      if (rowStyle == defaultStyle && columnStyle == defaultStyle) continue;
      ++covered;
      // The pair still counts as covered when it was met before; only the calculation and the
      // report are saved. The first position met therefore stands for all with the same two
      // styles, including its neighbours' borders.
      if (!FCache.AddCrossStyle(rowStyle, columnStyle)) continue;
      // Made at the first crossing that needs it and then reused for the whole walk.
      if (!fake) fake = std::make_unique<ThxSpreadSheetFakeCellStyle>(FSheet);
      fake->Calculate(row.Index(), column->Index());
      AProc(fake->Handle(), row.Index(), AArea, column->Index());
    }
    // Something is left for the row's own style only if the count falls short. With a width of 10,
    // three cells and two crossings make 5, so the style is reported, unless the cache holds it
    // already.
    if (covered < width && FCache.AddStyle(rowStyle)) AProc(rowStyle, row.Index(), AArea, -1);
  });
  // Rows without an item show the column styles, and the default style where no column has one.
  if (rowItems < height || FHasEntireRowWithDefaultStyle) {
    qint64 styledColumns = 0;
    for (ThxSpreadSheetTableColumn* column : columns) {
      if (column->StyleHandle() == defaultStyle) continue;
      ++styledColumns;
      if (FCache.AddStyle(column->StyleHandle())) AProc(column->StyleHandle(), -1, AArea, column->Index());
    }
    // Columns without a style leave positions that show the default. In an area three columns wide
    // with two styled columns, 2 is less than 3, so the default is reported as well.
    if (styledColumns < width && FCache.AddStyle(controlDefault)) AProc(controlDefault, -1, AArea, -1);
  }
}

// Makes sure there is an object to hold a style throughout the area: column items for whole
// columns, row items for whole rows, and a cell at each position otherwise. An area of 100 rows by
// 20 columns thus means 2000 cells. The entire sheet and an invalid area need nothing and return
// at once.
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
    for (int row = area.Top; row <= area.Bottom; ++row) {
      ThxSpreadSheetTableRow* item = FSheet->Rows().CreateItem(row);
      for (int column = area.Left; column <= area.Right; ++column) item->CreateCell(column);
    }
  }
}

// ---------------------------------------------------------------------------------------------

QString ThxSpreadSheetDefinedNameHelper::BuildReference(ThxSpreadSheetTableView* AView, const TRect& AArea)
{
  // Both coordinates are absolute and the sheet is named, so the reference means the same cells
  // wherever the name is used.
  return hxSpreadSheetAreaReference(AArea, false, {croAbsoluteColumn, croAbsoluteRow, croSheetName}, AView->Caption());
}

// Passes on the names that apply to the sheet, those without a scope and those scoped to it,
// provided they refer to cells and are not internal. The walk goes by index, so AProc should not
// add or remove names.
void ThxSpreadSheetDefinedNameHelper::Enum(ThxSpreadSheetTableView* AView, const std::function<void(ThxSpreadSheetDefinedName*)>& AProc)
{
  if (!AView || !AView->SpreadSheet()) return;
  const ThxSpreadSheetDefinedNames& names = AView->SpreadSheet()->DefinedNames();
  for (int i = 0; i < names.Count(); ++i) {
    ThxSpreadSheetDefinedName* name = names.GetName(i);
    if ((!name->Scope() || name->Scope() == AView) && name->IsCellReference() && !IsInternalDefinedName(name)) AProc(name);
  }
}

// Collects the name's areas on a single sheet and returns that sheet in AView: the scope sheet, or
// for a name without a scope the sheet of its first reference. An unscoped name with areas on
// sheets A, B and A again gives the two on A. With no matching area the list is empty and AView is
// null. The name itself must not be null.
std::vector<TRect> ThxSpreadSheetDefinedNameHelper::GetUsedAreas(const ThxSpreadSheetDefinedName* ADefinedName,
                                                                 ThxSpreadSheetCustomView*& AView)
{
  std::vector<TRect> result;
  AView = ADefinedName->Scope();
  bool first = true;
  ADefinedName->EnumReferences([&](const TRect& AArea, ThxObject* AReferenceView) {
    // A reference without a sheet of its own lies on the name's scope sheet.
    auto* view = AReferenceView ? dynamic_cast<ThxSpreadSheetCustomView*>(AReferenceView) : ADefinedName->Scope();
    // Only the first reference may choose the sheet. If that one resolves to no view, AView stays
    // null and the later references are left out too.
    if (first && !AView) AView = view;
    first = false;
    if (view && view == AView) result.push_back(AArea);
  });
  if (result.empty()) AView = nullptr;
  return result;
}

// Unites the name's areas into the smallest rectangle around them: A1:B2 and D4:D5 give A1:D5,
// including cells that belong to neither. Without areas the result is the invalid area, which
// callers must test for.
TRect ThxSpreadSheetDefinedNameHelper::GetBoundingArea(const ThxSpreadSheetDefinedName* ADefinedName, ThxSpreadSheetCustomView*& AView)
{
  TRect result = hxSpreadSheetInvalidArea();
  for (const TRect& area : GetUsedAreas(ADefinedName, AView)) {
    if (!hxSpreadSheetIsValidArea(result)) result = area;
    else hxSpreadSheetUnionAreas(result, area, result);
  }
  return result;
}

TRect ThxSpreadSheetDefinedNameHelper::GetBoundingArea(const ThxSpreadSheetDefinedName* ADefinedName)
{
  ThxSpreadSheetCustomView* view = nullptr;
  return GetBoundingArea(ADefinedName, view);
}

// Finds the first name in list order whose bounding rectangle on that sheet is exactly AArea.
// Since bounds are compared, a name made of A1 and B2 also matches A1:B2. Without a match
// ADefinedName is null.
bool ThxSpreadSheetDefinedNameHelper::FindByArea(const ThxSpreadSheetDefinedNames& ADefinedNames, ThxSpreadSheetTableView* AView,
                                                 const TRect& AArea, ThxSpreadSheetDefinedName*& ADefinedName)
{
  ADefinedName = nullptr;
  for (int i = 0; i < ADefinedNames.Count(); ++i) {
    ThxSpreadSheetDefinedName* name = ADefinedNames.GetName(i);
    if (IsInternalDefinedName(name)) continue;
    ThxSpreadSheetCustomView* view = nullptr;
    const TRect bounds = GetBoundingArea(name, view);
    if (view == AView && hxSpreadSheetIsValidArea(bounds) && bounds == AArea) {
      ADefinedName = name;
      return true;
    }
  }
  return false;
}

// Guesses which edges of an area hold captions that could serve as names. At most one of top and
// bottom and one of left and right is reported, top and left being tried first. A single cell has
// no headers.
TkxBorders ThxSpreadSheetDefinedNameHelper::GetHeaders(ThxSpreadSheetTableView* AView, const TRect& AArea)
{
  TkxBorders result;
  if (!AView || !AView->SpreadSheet()) return result;
  const ThxSpreadSheetDefinedNames& names = AView->SpreadSheet()->DefinedNames();
  // A header is a text cell whose text can be a name as it stands, with an underscore added, or
  // after its illegal characters are replaced. Numbers, empty positions and positions off the
  // sheet do not count.
  auto isHeader = [&](int ARow, int AColumn) {
    const ThxSpreadSheetCell* cell = hxSpreadSheetIsValidCellIndex(ARow, AColumn) ? AView->GetCell(ARow, AColumn) : nullptr;
    if (!cell || cell->DataType() != cdtString) return false;
    const QString text = cell->AsString();
    return names.IsValidCaption(text) || names.IsValidCaption(text + u'_') ||
           names.IsValidCaption(ReplaceIllegalChars(text, AView->SpreadSheet()));
  };
  const qint64 width = qint64(AArea.Right) - AArea.Left + 1;
  const qint64 height = qint64(AArea.Bottom) - AArea.Top + 1;
  if (width <= 1 && height <= 1) return result;
  if (height > 1) {
    // Tests the second cell of the row rather than the corner, which could belong to a left header
    // column instead. For A1:C3 this means B1 for the top and B3 for the bottom, and below A2 for
    // the left and C2 for the right.
    const int column = width > 1 ? AArea.Left + 1 : AArea.Left;
    if (isHeader(AArea.Top, column)) result.Include(bTop);
    else if (isHeader(AArea.Bottom, column)) result.Include(bBottom);
  }
  if (width > 1) {
    // With two rows a header row takes the corner cell of the other edge.
    if (isHeader(height > 1 ? AArea.Top + 1 : AArea.Top, AArea.Left) && !(height == 2 && result.Contains(bBottom)))
      result.Include(bLeft);
    else if (isHeader(height > 1 ? AArea.Bottom - 1 : AArea.Bottom, AArea.Right) && !(height == 2 && result.Contains(bTop)))
      result.Include(bRight);
  }
  return result;
}

TkxBorders ThxSpreadSheetDefinedNameHelper::GetHeaders(ThxSpreadSheetTableView* AView, const std::vector<TRect>& AAreas)
{
  if (AAreas.empty()) return {};
  TkxBorders result = GetHeaders(AView, AAreas.front());
  // Keeps only the edges that every area has as headers, and stops as soon as none is left.
  for (std::size_t i = 1; i < AAreas.size() && !result.Empty(); ++i) result = result * GetHeaders(AView, AAreas[i]);
  return result;
}

bool ThxSpreadSheetDefinedNameHelper::IsInternalDefinedName(const QString& ACaption)
{
  // The underscore after the dot is part of the test: "_xlnm._FilterDatabase" is internal, while
  // "_xlnm.Print_Area" is not.
  return ACaption.startsWith(QStringLiteral("_xlnm._"), Qt::CaseInsensitive);
}

bool ThxSpreadSheetDefinedNameHelper::IsInternalDefinedName(const ThxSpreadSheetDefinedName* ADefinedName)
{
  return ADefinedName && IsInternalDefinedName(ADefinedName->Caption());
}

QString ThxSpreadSheetDefinedNameHelper::ReplaceIllegalChars(const QString& ACaption, ThxCustomSpreadSheet* ASpreadSheet)
{
  if (ACaption.isEmpty()) return QString();
  // The one implementation lives with the names (it uses the same break characters).
  if (ASpreadSheet) return ASpreadSheet->DefinedNames().ReplaceIllegalChars(ACaption);
  return ACaption;
}
