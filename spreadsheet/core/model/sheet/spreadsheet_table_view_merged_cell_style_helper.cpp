#include "spreadsheet/core/model/sheet/spreadsheet_table_view_merged_cell_style_helper.h"

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <algorithm>
#include <array>
#include <map>

namespace {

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
  AView->Rows().ForEachInRange(AFrom, ATo, [&](ThxSpreadSheetTableItem& AItem) {
    if (ThxSpreadSheetCell* cell = static_cast<ThxSpreadSheetTableRow&>(AItem).GetCell(AColumn)) {
      collector.Add(cell->StyleHandle());
      ++cells;
    }
  });
  if (cells < qint64(ATo) - AFrom + 1) collector.Add(column->StyleHandle());
  return collector.Result();
}

}  // namespace

void ThxSpreadSheetTableViewMergedCellStyleHelper::Calculate(ThxSpreadSheetMergedCell* AMergeCell, bool AUseActiveCellAsPattern)
{
  ThxSpreadSheetTableView* view = AMergeCell->View();
  view->BeginUpdate();
  struct TEnd { ThxSpreadSheetTableView* V; ~TEnd() noexcept(false) { V->EndUpdate(); } } end{view};
  TRect area = AMergeCell->Area();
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

  // 2. Styles: the pattern style over the area, the edge borders kept where every position along
  // an edge agrees.
  ThxSpreadSheetCell* active = AMergeCell->ActiveCell();
  ThxSpreadSheetCellStyles& styles = view->SpreadSheet()->CellStyles();
  const TRect pattern = AUseActiveCellAsPattern ? TRect(area.Left, area.Top, area.Left, area.Top) : area;
  ThxSpreadSheetCellStyleHandle* patternStyle =
      nonBlank ? nonBlank->StyleHandle() : active ? active->StyleHandle() : styles.DefaultStyle();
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
  const bool anyEdge = std::any_of(edges.begin(), edges.end(), [](const TEdgeBorder& E) { return E.Style != sscbsDefault; });
  // The pattern with the edge border on each outer side and no border on each inner one; the
  // sides a whole row or column does not own keep the pattern's. One handle per combination.
  enum TSideState { ssKeep, ssOuter, ssInner };
  std::map<std::array<TSideState, 4>, Ref<ThxSpreadSheetCellStyleHandle>> handles;
  auto styled = [&](const std::array<TSideState, 4>& ASides) -> ThxSpreadSheetCellStyleHandle* {
    Ref<ThxSpreadSheetCellStyleHandle>& handle = handles[ASides];
    if (!handle) {
      std::unique_ptr<ThxSpreadSheetCellStyleHandle> clone = patternStyle->Clone();
      std::unique_ptr<ThxSpreadSheetBordersHandle> borders = clone->Borders()->Clone();
      for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
        if (ASides[side] == ssKeep) continue;
        const TEdgeBorder border = ASides[side] == ssOuter ? edges[side] : TEdgeBorder();
        borders->SetBorderStyle(side, border.Style);
        borders->SetBorderColor(side, border.Color);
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
      for (int row = area.Top; row <= area.Bottom; ++row)
        view->Rows().CreateItem(row)->SetStyleHandle(styled({ssKeep, state(row == area.Top), ssKeep, state(row == area.Bottom)}));
    } else {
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
