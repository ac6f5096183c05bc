/*
 * Turns keyboard and mouse input on a table sheet into focus moves, selection changes, in-place
 * edits, drags and calls of the shared input commands. Key events enter through
 * hxSpreadSheetProcessKeyEvent, which feeds an open editor first and otherwise runs KeyDown and
 * then KeyPress. Mouse handling shares the last hit test, the selection mode and the current drag
 * object: MouseDown chooses between a drag and a selection, MouseMove continues it and MouseUp
 * ends it, so they have to arrive in that order. Geometry comes from provider callbacks if set,
 * then from the table layout, then from a default grid. RegisterSpreadsheetInput installs the
 * factory that builds these controllers for views.
 */
#include "spreadsheet/core/input/spreadsheet_table_view_controller.h"

#include "spreadsheet/core/input/spreadsheet_cell_hints.h"
#include "spreadsheet/core/input/spreadsheet_container_drag.h"
#include "spreadsheet/core/input/spreadsheet_drag_and_drop.h"
#include "spreadsheet/core/input/spreadsheet_reference_highlighter.h"
#include "spreadsheet/core/input/spreadsheet_editing_controller.h"
#include "spreadsheet/core/input/spreadsheet_inplace_edit.h"
#include "spreadsheet/core/input/spreadsheet_input_commands.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/editing/spreadsheet_cells_modification.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view_options.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/workbook/spreadsheet_dialog_services.h"
#include "spreadsheet/core/view/spreadsheet_container_view_infos.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"
#include "spreadsheet/foundation/spreadsheet_format_settings.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include "platform/core/hx_exception.h"

#include <QApplication>
#include <QDate>
#include <QHash>
#include <QKeyEvent>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {

// The last valid index, not a count: loops run up to and including it, and an area whose Bottom
// reaches it is treated as entire columns.
constexpr int MaxRow = hxSpreadSheetMaxRowIndex;
constexpr int MaxColumn = hxSpreadSheetMaxColumnIndex;



// Leaves out the keypad bit, which Qt reports among the modifiers. Without the mask, exact tests
// such as shift == Qt::ControlModifier would fail for keys on the numeric pad.
constexpr Qt::KeyboardModifiers ModifierMask = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

std::unique_ptr<ThxSpreadSheetCustomViewController> CreateTableViewController(ThxSpreadSheetTableView* AView)
{
  return std::make_unique<ThxSpreadSheetTableViewController>(AView);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ThxSpreadSheetTableViewController::ThxSpreadSheetTableViewController(ThxSpreadSheetTableView* AView)
  : ThxSpreadSheetCustomViewController(AView),
    FEditingController(std::make_unique<ThxSpreadSheetTableViewEditingController>(this)),
    FCellHintController(std::make_unique<ThxSpreadSheetTableViewCellHintController>(this))
{
}

ThxSpreadSheetTableViewController::~ThxSpreadSheetTableViewController() = default;

// The downcast is unchecked. It holds because the constructor takes a ThxSpreadSheetTableView and
// hands that same view to the base class.
ThxSpreadSheetTableView* ThxSpreadSheetTableViewController::View() const
{
  return static_cast<ThxSpreadSheetTableView*>(ThxSpreadSheetCustomViewController::View());
}

ThxSpreadSheetTableViewSelection& ThxSpreadSheetTableViewController::Selection() const { return View()->Selection(); }
int ThxSpreadSheetTableViewController::FocusedRow() const { return Selection().FocusedRow(); }
int ThxSpreadSheetTableViewController::FocusedColumn() const { return Selection().FocusedColumn(); }

// The mode is stored before the listeners run, so a listener that reads it back sees the new
// value. Setting the current mode again notifies no one.
void ThxSpreadSheetTableViewController::SetSelectionMode(ThxSpreadSheetTableViewSelectionMode AValue)
{
  if (FSelectionMode == AValue) return;
  FSelectionMode = AValue;
  if (ThxCustomSpreadSheet* spreadSheet = GetSpreadSheet()) spreadSheet->Listeners()->NotifySelectionModeChanged(View(), AValue);
}

// Puts the move of the active cell to the spreadsheet, which may refuse it. A forced selection
// mode skips the question. Mind the order: the point takes the column as X, while FocusCell takes
// the row first.
bool ThxSpreadSheetTableViewController::CanFocusCell(int AColumn, int ARow) const
{
  if (FForcedSelectionMode != smNone) return true;
  return GetSpreadSheet()->DoActiveCellChanging(View(), TPoint(AColumn, ARow));
}

// An abort exception ends the operation silently, as it carries nothing to tell the user; other
// errors show their message through the input prompts.
void ThxSpreadSheetTableViewController::ShowError(const EhxException& AError)
{
  if (dynamic_cast<const EhxAbort*>(&AError)) return;
  hxSpreadSheetInputPrompts().ShowMessage(AError.Message());
}

bool ThxSpreadSheetTableViewController::IsEditing() const { return FEditingController->IsEditing(); }

// Does nothing when no edit is open, so callers such as the Ctrl+wheel zoom need not check first.
void ThxSpreadSheetTableViewController::FinishEditing()
{
  if (FEditingController->IsEditing()) FEditingController->HideEdit(true);
}

// The provider, when set, replaces the view's own scrolling. With neither a provider nor a table
// layout the call has no effect.
void ThxSpreadSheetTableViewController::MakeVisible(int ARow, int AColumn)
{
  if (MakeVisibleProvider) MakeVisibleProvider(ARow, AColumn);
  else if (Layout()) View()->MakeVisible(ARow, AColumn);
}

void ThxSpreadSheetTableViewController::ClearCopyMarquee()
{
  hxSpreadSheetInputCommands().ClearCopyMarquee(GetSpreadSheet());
}

// ---------------------------------------------------------------------------------------------
// Visibility and steps

bool ThxSpreadSheetTableViewController::IsRowVisible(int ARow) const { return View()->Rows().IsItemVisible(ARow); }
bool ThxSpreadSheetTableViewController::IsColumnVisible(int AColumn) const { return View()->Columns().IsItemVisible(AColumn); }

// Returns the next visible row or column in the given direction, or AIndex itself when there is
// none. Callers detect the end of the sheet by comparing the result with what they passed in.
int ThxSpreadSheetTableViewController::GetNextVisibleIndex(int AIndex, int ADirection) const
{
  // Directions 0 and 1 walk rows up and down, 2 and 3 walk columns left and right. The key
  // handling and MoveFocusWithinSelection pass the same codes.
  const bool rows = ADirection < 2;
  const int step = ADirection == 1 || ADirection == 3 ? 1 : -1;
  const int last = rows ? MaxRow : MaxColumn;
  auto search = [&](int AFrom) {
    for (int index = AFrom + step; index >= 0 && index <= last; index += step)
      if (rows ? IsRowVisible(index) : IsColumnVisible(index)) return index;
    return -1;
  };
  int found = search(AIndex);
  if (found < 0) return AIndex;
  // One step leaves a merged cell entirely.
  const TRect merged = rows ? View()->MergedCells().ExpandArea(FocusedColumn(), AIndex)
                            : View()->MergedCells().ExpandArea(AIndex, FocusedRow());
  const int from = rows ? merged.Top : merged.Left;
  const int to = rows ? merged.Bottom : merged.Right;
  // With rows 2 to 4 merged and AIndex at 2, a step down first finds row 3, still inside the
  // merge, so the search restarts from row 4 and gives 5. A step up from there would restart from
  // row 2.
  if (to > from && found >= from && found <= to) {
    found = search(step > 0 ? to : from);
    if (found < 0) return AIndex;
  }
  return found;
}

// Starts just after the last frozen row and passes over hidden rows. The loop stops at MaxRow even
// if that row is hidden, so the result stays a valid index.
int ThxSpreadSheetTableViewController::FirstScrollableRow() const
{
  int row = View()->FrozenRow() + 1;
  while (row < MaxRow && !IsRowVisible(row)) ++row;
  return row;
}

int ThxSpreadSheetTableViewController::FirstScrollableColumn() const
{
  int column = View()->FrozenColumn() + 1;
  while (column < MaxColumn && !IsColumnVisible(column)) ++column;
  return column;
}

// Finds the edge of the last selected area that a Shift move should carry on from, which is the
// one opposite the focus. With the focus on row 5 and an area of rows 5 to 8 it returns 8; with an
// area of rows 3 to 5 it returns 3. The selection must hold at least one area.
int ThxSpreadSheetTableViewController::MovingEnd(bool ARows) const
{
  const TRect& area = Selection().Items(Selection().Count() - 1);
  if (ARows) {
    if (FocusedRow() > area.Top) return area.Top;
    if (FocusedRow() < area.Bottom) return area.Bottom;
    return FocusedRow();
  }
  if (FocusedColumn() > area.Left) return area.Left;
  if (FocusedColumn() < area.Right) return area.Right;
  return FocusedColumn();
}

// ---------------------------------------------------------------------------------------------
// Focus moves

void ThxSpreadSheetTableViewController::FocusCell(int ARow, int AColumn, Qt::KeyboardModifiers AShift)
{
  // Coordinates outside the sheet are pulled in to its nearest edge before the permission question
  // is asked.
  ARow = std::clamp(ARow, 0, MaxRow);
  AColumn = std::clamp(AColumn, 0, MaxColumn);
  if (!CanFocusCell(AColumn, ARow)) return;
  ThxSpreadSheetTableViewSelection& selection = Selection();
  // With Shift the focus stays where it is as the fixed corner, and the last area is replaced by
  // the one between the focus and the target cell. Earlier areas are left alone.
  if ((AShift & Qt::ShiftModifier) && selection.Count() > 0) {
    const TRect last = selection.Items(selection.Count() - 1);
    TRect area;
    // An area of entire rows or entire columns stays entire while it is extended. With rows 2 to 3
    // selected, the focus on row 2 and a target on row 6, the result is rows 2 to 6 over the full
    // width. The row test comes first, so a fully selected sheet is extended as rows.
    if (last.Right >= MaxColumn)
      area = TRect(0, std::min(ARow, FocusedRow()), MaxColumn, std::max(ARow, FocusedRow()));
    else if (last.Bottom >= MaxRow)
      area = TRect(std::min(AColumn, FocusedColumn()), 0, std::max(AColumn, FocusedColumn()), MaxRow);
    else
      area = View()->MergedCells().ExpandArea(hxSpreadSheetOrderedArea(TRect(FocusedColumn(), FocusedRow(), AColumn, ARow)));
    // A refused area leaves the selection and the scroll position as they were.
    if (!selection.CanSelectArea(area)) return;
    selection.SetItem(selection.Count() - 1, area);
    MakeVisible(ARow, AColumn);
  } else {
    selection.SetFocused(ARow, AColumn, AShift);
    // The focus is read back from the selection instead of using the arguments, so the view
    // follows the cell the selection really holds.
    MakeVisible(FocusedRow(), FocusedColumn());
  }
}

// Without Shift this is FocusCell in the focused row. With Shift the last area keeps its rows and
// its columns are spanned anew from the focus: focus on column 2, area of rows 1 to 3 and AColumn
// 5 give columns 2 to 5 of rows 1 to 3. FocusCell would instead redraw both dimensions from the
// focus.
void ThxSpreadSheetTableViewController::FocusColumn(int AColumn, Qt::KeyboardModifiers AShift)
{
  AColumn = std::clamp(AColumn, 0, MaxColumn);
  ThxSpreadSheetTableViewSelection& selection = Selection();
  if (!(AShift & Qt::ShiftModifier) || selection.Count() == 0) {
    FocusCell(FocusedRow(), AColumn, AShift);
    return;
  }
  const TRect last = selection.Items(selection.Count() - 1);
  TRect area(std::min(FocusedColumn(), AColumn), last.Top, std::max(FocusedColumn(), AColumn), last.Bottom);
  // Areas of entire rows or columns skip both the permission question and the expansion over
  // merged cells.
  if (!hxSpreadSheetIsEntireRowOrColumn(area)) {
    if (!CanFocusCell(AColumn, FocusedRow())) return;
    area = View()->MergedCells().ExpandArea(area);
  }
  if (!selection.CanSelectArea(area)) return;
  selection.SetItem(selection.Count() - 1, area);
  // Scrolls to the edge that moved. It is taken from the area and not from AColumn, because a
  // merged cell may have pushed the edge further out.
  MakeVisible(FocusedRow(), AColumn > FocusedColumn() ? area.Right : area.Left);
}

// The row counterpart of FocusColumn: with Shift the last area keeps its columns and its rows run
// from the focused row to ARow. PageScroll and the vertical arrow keys go through here, so a block
// several columns wide keeps its width while it grows.
void ThxSpreadSheetTableViewController::FocusRow(int ARow, Qt::KeyboardModifiers AShift)
{
  ARow = std::clamp(ARow, 0, MaxRow);
  ThxSpreadSheetTableViewSelection& selection = Selection();
  if (!(AShift & Qt::ShiftModifier) || selection.Count() == 0) {
    FocusCell(ARow, FocusedColumn(), AShift);
    return;
  }
  const TRect last = selection.Items(selection.Count() - 1);
  TRect area(last.Left, std::min(FocusedRow(), ARow), last.Right, std::max(FocusedRow(), ARow));
  if (!hxSpreadSheetIsEntireRowOrColumn(area)) {
    if (!CanFocusCell(FocusedColumn(), ARow)) return;
    area = View()->MergedCells().ExpandArea(area);
  }
  if (!selection.CanSelectArea(area)) return;
  selection.SetItem(selection.Count() - 1, area);
  MakeVisible(ARow > FocusedRow() ? area.Bottom : area.Top, FocusedColumn());
}

// The view answers for an area with a check-box state; for a one-cell area, unchecked means that
// this cell is not locked.
bool ThxSpreadSheetTableViewController::IsCellUnlocked(int ARow, int AColumn) const
{
  return View()->GetLockedStateOfCellsInArea(TRect(AColumn, ARow, AColumn, ARow)) == cbsUnchecked;
}

// Moves the focus for Tab and Enter. Inside a selection of several cells it circulates: with
// columns 1 to 2 of rows 1 to 2 selected, Tab goes along row 1, then along row 2, then back to the
// first cell. With one cell selected it walks the sheet instead. ASkipLocked switches to a search
// over existing unlocked cells.
void ThxSpreadSheetTableViewController::MoveFocusWithinSelection(int ADirection, bool ASkipLocked)
{
  ThxSpreadSheetTableViewSelection& selection = Selection();
  const bool forward = ADirection == 1 || ADirection == 3;
  const bool byRows = ADirection >= 2;  // Tab walks along a row, Enter down a column
  const int row = FocusedRow(), column = FocusedColumn();

  int areaIndex = -1;
  const TRect whole = selection.Area();
  const TRect focusMerge = View()->MergedCells().ExpandArea(column, row);
  // A lone cell, or one merged cell, counts as no selection. Otherwise the focus would circle in
  // place and Tab could not leave the cell.
  const bool oneCell = (whole.Left == whole.Right && whole.Top == whole.Bottom) || whole == focusMerge;
  if (!oneCell)
    for (int i = selection.Count() - 1; i >= 0; --i)
      if (hxSpreadSheetAreaContainsCell(selection.Items(i), row, column)) { areaIndex = i; break; }
  const TRect range = areaIndex >= 0 ? selection.Items(areaIndex) : TRect(0, 0, MaxColumn, MaxRow);
  // Ctrl goes along while the focus stays inside the selection; a walk over the sheet is a plain
  // move without modifiers.
  const Qt::KeyboardModifiers shift = areaIndex >= 0 ? Qt::ControlModifier : Qt::KeyboardModifiers();

  // Steps to the neighbouring area, wrapping round, and picks its first or last cell according to
  // the direction. Needs areaIndex to be set. Adding count before the remainder keeps it from
  // going negative: from area 0 of 3 backwards gives (0 - 1 + 3) % 3 = 2.
  auto nextArea = [&](int& ARow, int& AColumn) {
    const int count = selection.Count();
    const int index = forward ? (areaIndex + 1) % count : (areaIndex - 1 + count) % count;
    const TRect& area = selection.Items(index);
    ARow = forward ? area.Top : area.Bottom;
    // Hidden rows and columns at the entry corner are passed over, but the walk stops at the far
    // edge of the area even if that is hidden too.
    AColumn = forward ? area.Left : area.Right;
    while (!IsRowVisible(ARow) && ARow != (forward ? area.Bottom : area.Top)) ARow += forward ? 1 : -1;
    while (!IsColumnVisible(AColumn) && AColumn != (forward ? area.Right : area.Left)) AColumn += forward ? 1 : -1;
  };

  int newRow = row, newColumn = column;
  if (ASkipLocked) {
    // The next existing, visible, unlocked cell in reading order within the range (a merge counts
    // once, at its top-left), then in the following areas, or around the sheet.
    auto key = [&](int R, int C) { return byRows ? (qint64(R) << 32) | C : (qint64(C) << 32) | R; };
    auto best = [&](const TRect& ARange, bool AAfterFocus, int& ARow, int& AColumn) {
      // A key holds the line in its high 32 bits and the position along it in the low ones, so
      // comparing keys gives reading order. For Tab, row 2 column 5 sorts before row 3 column 0.
      // The smallest suitable key wins going forward, the largest going back, so the cells may be
      // visited in whatever order.
      const qint64 focusKey = key(focusMerge.Top, focusMerge.Left);
      bool found = false;
      qint64 bestKey = 0;
      View()->ForEachCell(ARange, [&](ThxSpreadSheetCell* ACell) {
        const int r = ACell->RowIndex(), c = ACell->ColumnIndex();
        if (!IsRowVisible(r) || !IsColumnVisible(c) || !IsCellUnlocked(r, c)) return true;
        const TRect merge = View()->MergedCells().ExpandArea(c, r);
        // Cells covered by a merge are passed over; the merge takes part through its top-left
        // cell.
        if (merge.Left != c || merge.Top != r) return true;
        const qint64 k = key(r, c);
        // The comparison is strict against the focused merge's own key, so the cell that has the
        // focus is not found again at this stage.
        if (AAfterFocus && (forward ? k <= focusKey : k >= focusKey)) return true;
        if (!found || (forward ? k < bestKey : k > bestKey)) { found = true; bestKey = k; ARow = r; AColumn = c; }
        return true;
      });
      return found;
    };
    if (!best(range, true, newRow, newColumn)) {
      bool found = false;
      if (areaIndex >= 0) {
        const int count = selection.Count();
        // The count is included in the steps, so the last one comes back to the starting area, now
        // without the after-the-focus limit. That lets the focus wrap to an earlier cell of the
        // same area when no other area has a candidate.
        for (int step = 1; step <= count && !found; ++step) {
          // Going back, step reaches count and areaIndex - step can fall to -count, hence the
          // doubled count: area 0 of 3 at step 3 gives (0 - 3 + 6) % 3 = 0.
          const int index = forward ? (areaIndex + step) % count : (areaIndex - step + count * 2) % count;
          found = best(selection.Items(index), false, newRow, newColumn);
          if (found) areaIndex = index;
        }
      } else {
        found = best(range, false, newRow, newColumn);
      }
      // With no visible unlocked cell to go to, focus and selection stay unchanged.
      if (!found) return;
    }
    selection.SetFocused(newRow, newColumn, shift);
    MakeVisible(newRow, newColumn);
    return;
  }

  // Along the line first (columns for Tab, rows for Enter), then wrap to the next line.
  const int lineDirection = ADirection;
  // The step to the next line keeps the sense of the move: Tab goes on to the row below, Shift+Tab
  // to the row above, Enter to the column on the right and Shift+Enter to the one on the left.
  const int crossDirection = byRows ? (forward ? 1 : 0) : (forward ? 3 : 2);
  int along = byRows ? column : row;
  int across = byRows ? row : column;
  const int next = GetNextVisibleIndex(along, lineDirection);
  const int lineFirst = byRows ? range.Left : range.Top, lineLast = byRows ? range.Right : range.Bottom;
  const int crossFirst = byRows ? range.Top : range.Left, crossLast = byRows ? range.Bottom : range.Right;
  // On the open sheet there is no wrapping. At the last visible position GetNextVisibleIndex
  // returns its argument, so the focus stays.
  if (areaIndex < 0) {
    along = next;
  } else if (next != along && next >= lineFirst && next <= lineLast) {
    along = next;
  } else {
    // Wrap: the first (last) visible position of the line and the next (previous) line.
    along = forward ? lineFirst : lineLast;
    while (along != (forward ? lineLast : lineFirst) && !(byRows ? IsColumnVisible(along) : IsRowVisible(along)))
      along += forward ? 1 : -1;
    const int stepped = [&] {
      // The cross step starts from the focused line (the merge is left in one step).
      return GetNextVisibleIndex(across, crossDirection);
    }();
    // The area is used up when no further visible line exists or the next one lies outside it.
    // With a single area, nextArea comes back to the same one and the focus restarts at its
    // opposite corner.
    if (stepped == across || stepped < crossFirst || stepped > crossLast) {
      nextArea(newRow, newColumn);
      selection.SetFocused(newRow, newColumn, shift);
      MakeVisible(FocusedRow(), FocusedColumn());
      return;
    }
    across = stepped;
  }
  newRow = byRows ? across : along;
  newColumn = byRows ? along : across;
  selection.SetFocused(newRow, newColumn, shift);
  MakeVisible(FocusedRow(), FocusedColumn());
}

// Finds where Ctrl with an arrow key lands. With cells filled at 0, 1, 2 and 5, going forward from
// 0 stops at 2, the end of the block; from 2 it jumps the gap to 5; from 5 nothing follows and
// INT_MAX is returned. Callers have to limit that value to the last row or column. Backwards the
// fallback is 0.
int ThxSpreadSheetTableViewController::FindDataEdge(bool AColumns, int AIndex, bool AForward) const
{
  ThxSpreadSheetTableView* view = View();
  const int line = AColumns ? FocusedRow() : FocusedColumn();
  int count = 0;
  if (AColumns) {
    ThxSpreadSheetTableRow* row = view->Rows().GetItem(line);
    // A row that does not exist holds no data, so the move runs straight to the edge of the sheet.
    if (!row) return AForward ? INT_MAX : 0;
    ThxSpreadSheetCell* lastCell = row->LastCell();
    count = lastCell ? lastCell->ColumnIndex() + 1 : 0;
  } else {
    // A column holds no cells of its own: its extent is the used area's.
    count = view->Dimensions().Bottom + 1;
  }
  auto cellAt = [&](int APosition) {
    return AColumns ? view->GetCell(line, APosition) : view->GetCell(APosition, line);
  };
  auto isEmpty = [&](int APosition) {
    if (APosition < 0 || APosition >= count) return true;
    ThxSpreadSheetCell* cell = cellAt(APosition);
    return !cell || cell->IsEmpty();
  };
  const ThxSpreadSheetSheetProtectionOptions& protection = view->OptionsProtection();
  // Decides whether the move may land here. A cell inside a merge counts at the merge's first
  // position, and on top of that the sheet protection must let its locked or unlocked kind be
  // selected.
  auto mayBeSelected = [&](int APosition) {
    const int r = AColumns ? line : APosition, c = AColumns ? APosition : line;
    const TRect merge = view->MergedCells().ExpandArea(c, r);
    if ((AColumns ? merge.Left : merge.Top) != APosition) return false;
    const bool locked = !IsCellUnlocked(r, c);
    return locked ? protection.ActualAllowSelectLockedCells() : protection.ActualAllowSelectUnlockedCells();
  };
  const int step = AForward ? 1 : -1;
  // A start far beyond the data is brought to the position just after it, which counts as empty.
  // From column 100 with six cells in use, a backward search starts at 6 and lands on 5 at once.
  const int start = std::min(AIndex, count);
  const bool startEmpty = isEmpty(start);
  bool empty = startEmpty;
  int target = -1;
  for (int p = start + step; p >= 0 && p < count; p += step) {
    // Hidden positions are passed over: they are no landing place and do not end a block of data.
    if (!(AColumns ? IsColumnVisible(p) : IsRowVisible(p))) continue;
    if (isEmpty(p)) {
      // Leaving a block: once a target was found, the first gap ends the search and the last
      // filled cell stands.
      if (!startEmpty && target >= 0) break;
      empty = true;
    } else if (mayBeSelected(p)) {
      target = p;
      // After a gap, or from an empty start, the first filled cell is the landing place. Inside a
      // block the search goes on to find its end.
      if (empty) break;
    }
  }
  if (target >= 0) return target;
  return AForward ? INT_MAX : 0;
}

// ---------------------------------------------------------------------------------------------
// Regions

TRect ThxSpreadSheetTableViewController::GetCurrentRegion(const TRect& R) const
{
  // Grows R until no row or column touching it holds data. The region cannot leave the sheet,
  // since rows and columns outside it count as having none, and so the growth comes to an end.
  // With data at row 2, column 2 and a start at row 1, column 1, the row below is taken first and
  // then the column to the right.
  ThxSpreadSheetTableView* view = View();
  TRect region = R;
  auto rowHasData = [&](int ARow, int ALeft, int ARight) {
    if (ARow < 0 || ARow > MaxRow) return false;
    ThxSpreadSheetTableRow* row = view->Rows().GetItem(ARow);
    if (!row) return false;
    for (ThxSpreadSheetCell* cell = row->FirstCell(); cell; cell = cell->Next()) {
      // The early exit relies on a row's cells being linked in ascending column order.
      if (cell->ColumnIndex() > ARight) break;
      if (cell->ColumnIndex() >= ALeft && !cell->IsEmpty()) return true;
    }
    return false;
  };
  // A column has no cell list of its own, so it is probed row by row; the cost rises with the
  // height of the region.
  auto columnHasData = [&](int AColumn, int ATop, int ABottom) {
    if (AColumn < 0 || AColumn > MaxColumn) return false;
    for (int r = ATop; r <= ABottom; ++r)
      if (ThxSpreadSheetCell* cell = view->GetCell(r, AColumn); cell && !cell->IsEmpty()) return true;
    return false;
  };
  // Growth on one side lengthens the strips tested on the others, so the four tests repeat until a
  // full pass changes nothing.
  for (bool changed = true; changed;) {
    changed = false;
    // Diagonal neighbours count too, as the widened rectangle's rows and columns are tested.
    const int left = std::max(0, region.Left - 1), right = std::min(MaxColumn, region.Right + 1);
    if (rowHasData(region.Top - 1, left, right)) { --region.Top; changed = true; }
    if (rowHasData(region.Bottom + 1, left, right)) { ++region.Bottom; changed = true; }
    // Taken after the two row tests, so the column tests already cover rows added in this pass.
    const int top = std::max(0, region.Top - 1), bottom = std::min(MaxRow, region.Bottom + 1);
    if (columnHasData(region.Left - 1, top, bottom)) { --region.Left; changed = true; }
    if (columnHasData(region.Right + 1, top, bottom)) { ++region.Right; changed = true; }
  }
  return region;
}

// Puts the focus on the region's top-left cell, whereas SelectCurrentRegionOrAll leaves it on the
// cell it started from.
void ThxSpreadSheetTableViewController::SelectCurrentRegion()
{
  const TRect region = GetCurrentRegion(TRect(FocusedColumn(), FocusedRow(), FocusedColumn(), FocusedRow()));
  Selection().Add(region, {}, region.Top, region.Left);
}

void ThxSpreadSheetTableViewController::SelectCellsWithComments()
{
  ThxSpreadSheetTableView* view = View();
  ThxSpreadSheetContainers& containers = view->Containers();
  if (containers.CommentCount() == 0) return;
  std::vector<TPoint> cells;
  containers.EnumCommentContainers([&](ThxSpreadSheetCommentContainer* AComment) {
    // A comment container without a cell has nothing to select and is passed over.
    if (ThxSpreadSheetCell* cell = AComment->Cell()) cells.push_back(TPoint(cell->ColumnIndex(), cell->RowIndex()));
    return true;
  });
  // Checked before the selection is cleared, so that finding no cell leaves the old selection in
  // place.
  if (cells.empty()) return;
  // Row by row, left to right: the first comment cell gets the focus.
  std::sort(cells.begin(), cells.end(), [](const TPoint& A, const TPoint& B) { return A.Y != B.Y ? A.Y < B.Y : A.X < B.X; });
  // Lives until the method returns, so clearing and rebuilding the selection happen within one
  // update of the view.
  ThxSpreadSheetViewUpdate update(view);
  ThxSpreadSheetTableViewSelection& selection = Selection();
  selection.Clear();
  containers.SetFocusedContainer(nullptr);
  // Ctrl adds one single-cell area after another. Since each call also names its own cell as the
  // focus, the first cell has to be focused again after the loop.
  for (const TPoint& cell : cells) selection.Add(TRect(cell.X, cell.Y, cell.X, cell.Y), Qt::ControlModifier, cell.Y, cell.X);
  selection.SetFocused(cells.front().Y, cells.front().X, Qt::ControlModifier);
  view->SelectionChanged();
}

// The first Ctrl+A on a cell takes the data region round it. The second finds an area of more than
// one cell and takes the whole sheet, as does a cell with no data next to it.
void ThxSpreadSheetTableViewController::SelectCurrentRegionOrAll()
{
  const TRect area = Selection().Area();
  if (area.Left == area.Right && area.Top == area.Bottom) {
    const TRect region = GetCurrentRegion(area);
    if (region != area) {
      Selection().Add(region, {}, FocusedRow(), FocusedColumn());
      return;
    }
  }
  Selection().SelectAll();
}

void ThxSpreadSheetTableViewController::SelectWholeColumnsOrRows(Qt::KeyboardModifiers AShift)
{
  ThxSpreadSheetTableViewSelection& selection = Selection();
  const int row = FocusedRow(), column = FocusedColumn();
  TRect around(column, row, column, row);
  // Areas may overlap; the one added last that holds the focus decides which rows or columns are
  // taken.
  for (int i = selection.Count() - 1; i >= 0; --i)
    if (hxSpreadSheetAreaContainsCell(selection.Items(i), row, column)) { around = selection.Items(i); break; }
  // Ctrl widens the area to entire columns, Shift to entire rows. With both held the two blocks
  // run in turn: the first selects the columns, the second finds the focused column entirely
  // selected and takes the whole sheet.
  if (AShift & Qt::ControlModifier) {
    if (selection.IsEntireRowSelected(row)) selection.SelectAll();
    else
      selection.SelectColumns(around.Left, around.Right,
                              FSelectionMode == smColumns || selection.Count() > 1 ? Qt::ShiftModifier : Qt::KeyboardModifiers());
  }
  if (AShift & Qt::ShiftModifier) {
    if (selection.IsEntireColumnSelected(column)) selection.SelectAll();
    else
      selection.SelectRows(around.Top, around.Bottom,
                           FSelectionMode == smRows || selection.Count() > 1 ? Qt::ShiftModifier : Qt::KeyboardModifiers());
  }
  // Puts the focus back on the cell it was on before the rows or columns were selected.
  selection.SetFocused(row, column, Qt::ShiftModifier);
}

// Moves the focus by one page of visible rows. The page comes from the provider or from the
// layout, less one row so that a row of the old page stays in sight; 30 rows serve when neither
// exists. It is at least 1, so the key has an effect in a very low window too.
void ThxSpreadSheetTableViewController::PageScroll(bool ADown, Qt::KeyboardModifiers AShift)
{
  int page = 30;
  if (PageRowCountProvider) page = std::max(1, PageRowCountProvider());
  else if (ThxSpreadSheetTableViewInfo* layout = Layout()) page = std::max(1, layout->VisibleRowCount() - 1);
  // With Shift the page is counted from the moving edge of the selection; counting from the fixed
  // focus would give the same row at every press.
  const int start = (AShift & Qt::ShiftModifier) && Selection().Count() > 0 ? MovingEnd(true) : FocusedRow();
  int row = start;
  // Going step by step through GetNextVisibleIndex means that hidden rows do not use up the page
  // and a merged cell counts as one step.
  for (int i = 0; i < page; ++i) {
    const int next = GetNextVisibleIndex(row, ADown ? 1 : 0);
    if (next == row) break;
    row = next;
  }
  FocusRow(row, AShift);
}

// ---------------------------------------------------------------------------------------------
// Keys

void ThxSpreadSheetTableViewController::StartEditingWithText(const QString& AText)
{
  FEditingController->ShowEdit(AText);
}

void ThxSpreadSheetTableViewController::HideSelectedItems(bool AColumns)
{
  // The same permission as the context menu's Hide and Unhide.
  const ThxSpreadSheetSheetProtectionOptions& protection = View()->OptionsProtection();
  if (AColumns ? !protection.ActualAllowResizeColumns() : !protection.ActualAllowResizeRows()) return;
  AColumns ? View()->HideSelectedColumns() : View()->HideSelectedRows();
}

void ThxSpreadSheetTableViewController::ProcessCtrlShortcut(int AKey)
{
  ThxSpreadSheetTableView* view = View();
  ThxCustomSpreadSheet* spreadSheet = GetSpreadSheet();
  ThxSpreadSheetInputCommands& commands = hxSpreadSheetInputCommands();
  // The formatting keys are tried first. When protection forbids formatting they fall through to
  // the second switch, which does not list them, so they do nothing.
  if (view->OptionsProtection().ActualAllowFormatCells()) {
    switch (AKey) {
      case Qt::Key_1: hxSpreadSheetShowFormatCellsDialog(view, -1); return;
      case Qt::Key_2: case Qt::Key_B: commands.ToggleFontStyle(view, 0); return;
      case Qt::Key_3: case Qt::Key_I: commands.ToggleFontStyle(view, 1); return;
      case Qt::Key_4: case Qt::Key_U: commands.ToggleFontStyle(view, 2); return;
      case Qt::Key_5: commands.ToggleFontStyle(view, 3); return;
      default: break;
    }
  }
  switch (AKey) {
    case Qt::Key_Minus: commands.DeleteCells(view); break;
    case Qt::Key_0: HideSelectedItems(true); break;
    case Qt::Key_9: HideSelectedItems(false); break;
    case Qt::Key_A: SelectCurrentRegionOrAll(); break;
    case Qt::Key_C: commands.CopyToClipboard(view); break;
    case Qt::Key_D: commands.FillCells(view, true); break;
    case Qt::Key_R: commands.FillCells(view, false); break;
    case Qt::Key_F: hxSpreadSheetShowFindAndReplaceDialog(spreadSheet, 0); break;
    case Qt::Key_H: hxSpreadSheetShowFindAndReplaceDialog(spreadSheet, 1); break;
    case Qt::Key_K: commands.EditHyperlink(view); break;
    case Qt::Key_V: commands.PasteFromClipboard(view, {}); break;
    case Qt::Key_X: commands.CutToClipboard(view); break;
    case Qt::Key_Y: commands.Redo(spreadSheet); break;
    case Qt::Key_Z: commands.Undo(spreadSheet); break;
    // Today's date is put into an open editor as text in the spreadsheet's short date format, so
    // the user can still change it.
    case Qt::Key_Semicolon:
      StartEditingWithText(QDate::currentDate().toString(spreadSheet->FormatSettings().Data().ShortDateFormat));
      break;
    case Qt::Key_QuoteLeft: view->ToggleShowFormulas(); break;
    case Qt::Key_Apostrophe: FEditingController->ShowEditWithCellAboveText(true); break;
    default: break;
  }
}

void ThxSpreadSheetTableViewController::ProcessCtrlShiftShortcut(int AKey)
{
  ThxSpreadSheetTableView* view = View();
  ThxSpreadSheetInputCommands& commands = hxSpreadSheetInputCommands();
  if (view->OptionsProtection().ActualAllowFormatCells()) {
    // Qt's digit key codes are consecutive, so the difference is the digit itself: Ctrl+Shift+4
    // passes 4. The shifted character has been turned back into its digit key by UnshiftedKey
    // before it gets here.
    if (AKey >= Qt::Key_1 && AKey <= Qt::Key_6) {
      commands.SetNumberFormat(view, AKey - Qt::Key_0);
      return;
    }
    switch (AKey) {
      case Qt::Key_7: commands.SetBorder(view, true); return;
      case Qt::Key_P: hxSpreadSheetShowFormatCellsDialog(view, 2); return;
      case Qt::Key_Minus: commands.SetBorder(view, false); return;
      default: break;
    }
  }
  switch (AKey) {
    case Qt::Key_8: SelectCurrentRegion(); break;
    case Qt::Key_O: SelectCellsWithComments(); break;
    // The time uses a fixed twelve-hour pattern, unlike the date, which follows the format
    // settings: 14:05 becomes 02:05 PM.
    case Qt::Key_Semicolon: StartEditingWithText(QTime::currentTime().toString(QStringLiteral("hh:mm AP"))); break;
    case Qt::Key_Equal: commands.InsertCells(view); break;
    case Qt::Key_QuoteLeft: commands.SetNumberFormat(view, 0); break;
    case Qt::Key_Apostrophe: FEditingController->ShowEditWithCellAboveText(false); break;
    // Unhiding follows the same resize permissions as hiding.
    case Qt::Key_0:
      if (view->OptionsProtection().ActualAllowResizeColumns()) view->UnhideSelectedColumns();
      break;
    case Qt::Key_9:
      if (view->OptionsProtection().ActualAllowResizeRows()) view->UnhideSelectedRows();
      break;
    default: break;
  }
}

// Handles a key press and sets AKey to 0 where the key is used up, which keeps
// hxSpreadSheetProcessKeyEvent from sending its text on to KeyPress. A key that keeps its value,
// such as an arrow, may still have been acted on.
void ThxSpreadSheetTableViewController::KeyDown(int& AKey, Qt::KeyboardModifiers AShift)
{
  // Ctrl held hides the hint.
  if (AKey == Qt::Key_Control) FCellHintController->Hide();
  // Comes before the test for a dragged object, which would otherwise swallow the modifier keys
  // that change the drag.
  if (RepeatDragStep(AKey, AShift, true)) return;
  // While a drawing object is dragged no other key acts (an undo would pull the object away).
  if (dynamic_cast<ThxSpreadSheetContainerCustomDragAndDropObject*>(FDragObject.get())) {
    AKey = 0;
    return;
  }
  // The key keeps its value here: it is left to whoever drives the forced selection or the editor.
  if (FForcedSelectionMode != smNone || FEditingController->IsEditing()) return;
  // A focused drawing object takes its keys first.
  if (View()->Containers().FocusedContainer() && hxSpreadSheetProcessContainerKeyDown(View(), AKey, AShift)) {
    AKey = 0;
    return;
  }
  ThxSpreadSheetTableView* view = View();
  ThxCustomSpreadSheet* spreadSheet = GetSpreadSheet();
  ThxSpreadSheetInputCommands& commands = hxSpreadSheetInputCommands();
  // Read from the unmasked modifiers, as the masked copy below has lost the keypad bit.
  const bool keypad = AShift & Qt::KeypadModifier;
  const Qt::KeyboardModifiers shift = AShift & ModifierMask;
  const bool ctrl = shift & Qt::ControlModifier, withShift = shift & Qt::ShiftModifier, alt = shift & Qt::AltModifier;
  const Qt::KeyboardModifiers keepShift = shift & Qt::ShiftModifier;
  switch (AKey) {
    case Qt::Key_Backspace:
      if (alt) {
        ClearCopyMarquee();
        commands.Undo(spreadSheet);
        AKey = 0;
      }
      break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Qt reports Shift+Tab as Key_Backtab, so either sign means backwards. On a protected sheet
      // Tab skips locked cells. The key is used up even with Ctrl or Alt, when no move is made.
      if (!ctrl && !alt) MoveFocusWithinSelection(withShift || AKey == Qt::Key_Backtab ? 2 : 3, view->OptionsProtection().Protected());
      AKey = 0;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Unlike Tab, Enter skips locked cells on a protected sheet only if the behaviour option
      // asks for it.
      if (!ctrl && !alt)
        MoveFocusWithinSelection(withShift ? 0 : 1, view->OptionsProtection().Protected() &&
                                                        spreadSheet->OptionsBehavior().EnterKeyNavigation() == eknSkipLockedCells);
      break;
    case Qt::Key_Escape: ClearCopyMarquee(); break;
    case Qt::Key_Space:
      // A plain space is left unconsumed here, and KeyPress later declines to start an edit with
      // it.
      if (ctrl || withShift) {
        SelectWholeColumnsOrRows(shift);
        AKey = 0;
      }
      break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      if (ctrl) spreadSheet->SetActiveSheetIndex(spreadSheet->ActiveSheetIndex() + (AKey == Qt::Key_PageUp ? -1 : 1));
      else PageScroll(AKey == Qt::Key_PageDown, shift);
      break;
    case Qt::Key_End:
      if (ctrl) {
        const TRect dimensions = view->Dimensions();
        // Starting one before the last used index lets the search land on that index itself: with
        // Bottom at 9 it starts from 8 and gives 9, or a later row if 9 is hidden. On a sheet
        // whose used area ends below zero the result would be negative and is raised to 0.
        FocusCell(std::max(0, GetNextVisibleIndex(dimensions.Bottom - 1, 1)), std::max(0, GetNextVisibleIndex(dimensions.Right - 1, 3)),
                  keepShift);
      } else {
        // The row's last cell (column A when the row has none).
        ThxSpreadSheetTableRow* row = view->Rows().GetItem(FocusedRow());
        ThxSpreadSheetCell* last = row ? row->LastCell() : nullptr;
        FocusColumn(last ? last->ColumnIndex() : 0, keepShift);
      }
      break;
    case Qt::Key_Home:
      // Home stops at the first visible cell after the frozen panes, not at column 0.
      if (ctrl) FocusCell(FirstScrollableRow(), FirstScrollableColumn(), keepShift);
      else FocusColumn(FirstScrollableColumn(), keepShift);
      break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
      const bool columns = AKey == Qt::Key_Left || AKey == Qt::Key_Right;
      const bool forward = AKey == Qt::Key_Right || AKey == Qt::Key_Down;
      if (ctrl) {
        const int edge = FindDataEdge(columns, columns ? FocusedColumn() : FocusedRow(), forward);
        // FindDataEdge answers INT_MAX when no data follows; the limit turns that into the last
        // column.
        if (columns) FocusColumn(std::min(edge, MaxColumn), keepShift);
        else FocusRow(std::min(edge, MaxRow), keepShift);
      } else {
        // A Shift step carries on from the moving edge. With the focus on column 2 and columns 2
        // to 4 selected, Right steps from 4 to 5; from the focus it would shrink the area to
        // columns 2 and 3.
        const bool extend = withShift && Selection().Count() > 0;
        const int start = extend ? MovingEnd(!columns) : (columns ? FocusedColumn() : FocusedRow());
        const int direction = columns ? (forward ? 3 : 2) : (forward ? 1 : 0);
        const int next = GetNextVisibleIndex(start, direction);
        if (columns) FocusColumn(next, keepShift);
        else FocusRow(next, keepShift);
      }
      break;
    }
    case Qt::Key_Insert:
      if (shift == Qt::ControlModifier) commands.CopyToClipboard(view);
      else if (shift == Qt::ShiftModifier) commands.PasteFromClipboard(view, {});
      break;
    case Qt::Key_Delete:
      // Shift+Delete cuts. Delete clears the values with or without Ctrl, and Alt turns it off.
      if (withShift && !alt && !ctrl) commands.CutToClipboard(view);
      else if (!withShift && !alt) {
        ClearCopyMarquee();
        view->ClearCellValues();
      }
      break;
    case Qt::Key_F2:
      if (shift == Qt::ShiftModifier) commands.EditComment(view);
      else FEditingController->ShowEdit();
      AKey = 0;
      break;
    case Qt::Key_F3:
      if (shift == Qt::ControlModifier) hxSpreadSheetShowDefinedNameManagerDialog(spreadSheet);
      break;
    case Qt::Key_F9:
      ClearCopyMarquee();
      spreadSheet->FormulaController().Calculate();
      break;
    case Qt::Key_F11:
      // The new sheet goes in at the active sheet's index, or at 0 when that index is negative.
      if (shift == Qt::ShiftModifier) spreadSheet->InsertSheet(std::max(0, spreadSheet->ActiveSheetIndex()));
      break;
    default:
      // The keypad's plus and minus with Ctrl insert and delete cells. This has to come before the
      // general Ctrl shortcuts, which have no entry for the plus key.
      if (keypad && ctrl && AKey == Qt::Key_Plus) {
        commands.InsertCells(view);
        AKey = 0;
      } else if (keypad && ctrl && AKey == Qt::Key_Minus) {
        ClearCopyMarquee();
        commands.DeleteCells(view);
        AKey = 0;
      } else if (keypad && (AKey == Qt::Key_Period || AKey == Qt::Key_Comma) && !ctrl) {
        // The keypad's decimal key types the separator of the format settings, whatever character
        // the keyboard layout gives it.
        FEditingController->ShowEditByKey(spreadSheet->FormatSettings().DecimalSeparator());
        AKey = 0;
      } else if (AKey != Qt::Key_Shift && AKey != Qt::Key_Control) {
        // The comparisons are exact, so a combination with Alt starts no shortcut. Plain keys stay
        // unconsumed, and their text goes on to KeyPress.
        if (shift == (Qt::ControlModifier | Qt::ShiftModifier)) {
          ProcessCtrlShiftShortcut(AKey);
          AKey = 0;
        } else if (shift == Qt::ControlModifier) {
          ProcessCtrlShortcut(AKey);
          AKey = 0;
        }
      }
      break;
  }
}

void ThxSpreadSheetTableViewController::KeyPress(QChar& AKey)
{
  // Codes below 33 are the control characters and the space. They are used up without opening an
  // editor.
  if (AKey.unicode() < 33 || FForcedSelectionMode != smNone) {
    AKey = QChar(0);
    return;
  }
  // The typed character opens the editor and becomes its first input, so it is used up here. While
  // an edit is open the character keeps its value.
  if (!FEditingController->IsEditing()) {
    FEditingController->ShowEditByKey(AKey);
    AKey = QChar(0);
  }
}

void ThxSpreadSheetTableViewController::KeyUp(int& AKey, Qt::KeyboardModifiers AShift) { RepeatDragStep(AKey, AShift, false); }

bool ThxSpreadSheetTableViewController::RepeatDragStep(int& AKey, Qt::KeyboardModifiers AShift, bool APressed)
{
  // Shift, Ctrl and Alt act at once during a drag: the step is repeated with them.
  if (!FDragObject || (AKey != Qt::Key_Shift && AKey != Qt::Key_Control && AKey != Qt::Key_Alt)) return false;
  // Platforms differ in whether a modifier's own event carries it: the key decides.
  const Qt::KeyboardModifier modifier =
    AKey == Qt::Key_Shift ? Qt::ShiftModifier : AKey == Qt::Key_Control ? Qt::ControlModifier : Qt::AltModifier;
  // A key event brings no mouse position, so the last one from MouseMove is used again. For Shift
  // pressed during a drag the bit is added, and on release it is removed even if the event still
  // carries it.
  FDragObject->DragAndDrop(FLastDragPoint, APressed ? AShift | modifier : AShift & ~modifier, FDragAccepted);
  AKey = 0;
  return true;
}

// ---------------------------------------------------------------------------------------------

ThxSpreadSheetTableViewController* hxSpreadSheetTableViewController(ThxSpreadSheetTableView* AView)
{
  // Gives null for a null view and for a view whose controller is of another class, so callers
  // test one result for both.
  return AView ? dynamic_cast<ThxSpreadSheetTableViewController*>(&AView->Controller()) : nullptr;
}

void RegisterSpreadsheetInput()
{
  hxSpreadSheetSetTableViewControllerFactory(&CreateTableViewController);
  // The questions the editing commands ask (unmerging cells in the way of a shift) are put to the
  // user through the same prompts as the controller's own.
  hxSpreadSheetSetConfirmationHandler([](const QString& AMessage) { return hxSpreadSheetInputPrompts().Confirm(AMessage); });
}

// Takes back both hooks set at registration, so that views and editing commands no longer call
// into this module.
void UnregisterSpreadsheetInput()
{
  hxSpreadSheetSetConfirmationHandler(nullptr);
  hxSpreadSheetSetTableViewControllerFactory(nullptr);
}

namespace {

// Shifted punctuation of the US layout back to the key it sits on, so that Ctrl+Shift shortcuts
// name the same keys whatever character Shift makes of them.
int UnshiftedKey(int AKey)
{
  // Ctrl+Shift+8, for example, arrives as an asterisk and becomes Key_8, which selects the current
  // region. Letters and other keys pass unchanged.
  switch (AKey) {
    case Qt::Key_Exclam: return Qt::Key_1;
    case Qt::Key_At: return Qt::Key_2;
    case Qt::Key_NumberSign: return Qt::Key_3;
    case Qt::Key_Dollar: return Qt::Key_4;
    case Qt::Key_Percent: return Qt::Key_5;
    case Qt::Key_AsciiCircum: return Qt::Key_6;
    case Qt::Key_Ampersand: return Qt::Key_7;
    case Qt::Key_Asterisk: return Qt::Key_8;
    case Qt::Key_ParenLeft: return Qt::Key_9;
    case Qt::Key_ParenRight: return Qt::Key_0;
    case Qt::Key_AsciiTilde: return Qt::Key_QuoteLeft;
    case Qt::Key_Plus: return Qt::Key_Equal;
    case Qt::Key_Underscore: return Qt::Key_Minus;
    case Qt::Key_Colon: return Qt::Key_Semicolon;
    case Qt::Key_QuoteDbl: return Qt::Key_Apostrophe;
    default: return AKey;
  }
}

}  // namespace

// Returns false when the active sheet has no table controller, or when a key comes back from the
// editor it was just sent to; otherwise the event counts as handled, even if no command belonged
// to it.
bool hxSpreadSheetProcessKeyEvent(ThxCustomSpreadSheet* ASpreadSheet, QKeyEvent* AEvent)
{
  auto* view = dynamic_cast<ThxSpreadSheetTableView*>(ASpreadSheet->ActiveSheet());
  ThxSpreadSheetTableViewController* controller = hxSpreadSheetTableViewController(view);
  if (!controller) return false;
  // Tested before the editor gets the key: a drag of a formula reference runs while the editor is
  // open, and Escape should end the drag and not the edit.
  if (controller->DragObject() && AEvent->key() == Qt::Key_Escape) {
    controller->EndDrag(false);
    return true;
  }
  if (ThxSpreadSheetInplaceEdit* edit = controller->EditingController().Edit()) {
    // The editor's own unused keys come back up to its parent: they are not sent round again.
    static bool forwarding = false;
    if (forwarding) return false;
    forwarding = true;
    QApplication::sendEvent(edit, AEvent);
    forwarding = false;
    return true;
  }
  Qt::KeyboardModifiers shift = AEvent->modifiers();
  int key = AEvent->key();
  // Keypad keys are left as they are, because KeyDown needs the real plus key to tell the keypad
  // command apart.
  if ((shift & Qt::ShiftModifier) && !(shift & Qt::KeypadModifier)) key = UnshiftedKey(key);
  try {
    ASpreadSheet->DoKeyDown(key, shift);
    // Zero means that the stage before has used up the key, so it is tested again ahead of each
    // following stage.
    if (key != 0) controller->KeyDown(key, shift);
    const QString text = AEvent->text();
    // Text goes on only if no stage used the key, neither Ctrl nor Alt is held, and KeyDown has
    // not opened an editor itself.
    if (key != 0 && !text.isEmpty() && !(shift & (Qt::ControlModifier | Qt::AltModifier)) &&
        !controller->EditingController().IsEditing()) {
      for (QChar ch : text) {
        // Keeps out control characters such as the carriage return of the Enter key, which KeyDown
        // has already acted on.
        if (!ch.isPrint()) continue;
        controller->KeyPress(ch);
        if (controller->EditingController().IsEditing()) break;
      }
    }
  } catch (const EhxException& e) {
    // Errors are shown here because Qt's event dispatch is not meant to have exceptions thrown
    // through it.
    ThxSpreadSheetTableViewController::ShowError(e);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Mouse

ThxSpreadSheetTableViewInfo* ThxSpreadSheetTableViewController::Layout() const
{
  // Null when the view's layout is of another class. Callers test for this and fall back to a
  // default grid or do nothing.
  return dynamic_cast<ThxSpreadSheetTableViewInfo*>(&View()->ViewInfo());
}

QRect ThxSpreadSheetTableViewController::CellBounds(int ARow, int AColumn) const
{
  if (CellBoundsProvider) return CellBoundsProvider(ARow, AColumn);
  if (ThxSpreadSheetTableViewInfo* layout = Layout()) {
    // The layout is brought up to date first, as the bounds would otherwise be those from before a
    // pending change.
    layout->Validate();
    return layout->ContentRectToScreenRect(layout->GetCellBounds(ARow, AColumn)).ToQRect();
  }
  return hxSpreadSheetDefaultGridCellBounds(ARow, AColumn);
}

namespace {
// A function-local static is built on first use and so does not depend on the order of static
// initialisation. The map owns neither spreadsheet nor widget, so an entry has to be removed by
// setting a null host before either goes away.
QHash<const ThxCustomSpreadSheet*, QWidget*>& InputHosts()
{
  static QHash<const ThxCustomSpreadSheet*, QWidget*> hosts;
  return hosts;
}
}  // namespace

void hxSpreadSheetSetInputHost(const ThxCustomSpreadSheet* ASpreadSheet, QWidget* AHost)
{
  if (AHost) InputHosts().insert(ASpreadSheet, AHost);
  else InputHosts().remove(ASpreadSheet);
}

QWidget* ThxSpreadSheetTableViewController::HostWidget() const
{
  // A host set on the controller itself wins over the one registered for the spreadsheet. The
  // result is null when there is neither.
  if (FHostWidget) return FHostWidget;
  // The window of a control on screen hosts the editor.
  return InputHosts().value(GetSpreadSheet(), nullptr);
}

// Fills the one shared hit test and returns it by reference. CreateDragObject, SelectOnMouseDown
// and AllowFocusOnClick read the same object, so the result stands until the next call.
ThxSpreadSheetTableViewHitTest& ThxSpreadSheetTableViewController::CalculateHitTest(const TPoint& P)
{
  FHitTest.Clear();
  FHitTest.HitPoint = P;
  FHitTest.ActualHitPoint = P;
  // Minus one means that no row or column is under the point. SelectOnMouseDown tells the header
  // corner by both being negative.
  FHitTest.Row = FHitTest.Column = -1;
  if (HitTestProvider) {
    HitTestProvider(FHitTest);
  } else if (ThxSpreadSheetTableViewInfo* layout = Layout()) {
    ThxSpreadSheetHitTest hitTest;
    hitTest.SetHitPoint(P);
    layout->InitHitTest(hitTest);
    FHitTest.SetHitCode(hitTest.HitCodes(), true);
    int row = -1, column = -1;
    layout->GetCellAtPoint(P, row, column, false, false);
    FHitTest.Row = row;
    FHitTest.Column = column;
    if (FHitTest.HitAtCell()) FHitTest.HitObject = hokCell;
    else if (FHitTest.HitAtColumnHeader() || FHitTest.HitAtRowHeader()) FHitTest.HitObject = hokHeader;
    else if (FHitTest.HitAtContainerSelection() || FHitTest.HitAtContainer()) {
      // The selection marks of a drawing object take precedence over its body, so that pressing
      // one is not read as a press on the object itself.
      FHitTest.HitObject = FHitTest.HitAtContainerSelection() ? hokContainerSelection : hokContainer;
      FHitTest.HitObjectData = hitTest.HitObjectData();
      FHitTest.ViewInfo = hitTest.HitObject();
    }
    // A point with a valid row and column but no hit code is still taken as a cell.
    if (FHitTest.HitObject == hokNone && !FHitTest.HitAtCell() && row >= 0 && column >= 0 && !FHitTest.HitAtColumnHeader() && !FHitTest.HitAtRowHeader()) {
      FHitTest.SetHitCode(hcCell, true);
      FHitTest.HitObject = hokCell;
    }
  } else {
    hxSpreadSheetDefaultGridHitTest(View(), FHitTest);
  }
  // The frames of the references being edited, and else the selection frame, lie over the cells.
  int index = 0, corner = 0;
  bool onHandle = false;
  // While an edit is open the reference frames are tested and the selection frame is not, so it
  // cannot be dragged then.
  if (FEditingController->IsEditing()) {
    if (FEditingController->ReferenceHighlighter().HitTest(P, index, corner)) {
      FHitTest.HitObject = hokReferenceHighlighter;
      // Packs both numbers into one value: the reference in the low 16 bits, the corner plus one
      // above them. Reference 3 at corner 0 gives 0x10003; corner -1, a hit on the frame itself,
      // leaves the upper part zero. CreateDragObject unpacks it.
      FHitTest.HitObjectData = (index & 0xFFFF) | ((corner + 1) << 16);
      FHitTest.SetHitCode(hcResizeArea, true);
    }
  } else if ((FHitTest.HitAtCell() || FHitTest.HitObject == hokNone) && hxSpreadSheetSelectionFrameHitTest(this, P, onHandle)) {
    FHitTest.HitObject = hokSelectionFrame;
    // One stands for the fill handle and zero for the rest of the frame.
    FHitTest.HitObjectData = onHandle ? 1 : 0;
    FHitTest.SetHitCode(hcSelectionFrame, true);
  }
  return FHitTest;
}

bool ThxSpreadSheetTableViewController::AllowFocusOnClick() const
{
  // While the formula being edited expects a reference, a click supplies that reference; moving
  // the focus would disturb the edit.
  return !FEditingController->IsReferenceExpected() && FHitTest.HitObject != hokReferenceHighlighter;
}

// Picks the drag that fits the last hit test. Null means that the press starts no drag, and
// MouseDown then goes on to select.
std::unique_ptr<ThxSpreadSheetCustomDragAndDropObject> ThxSpreadSheetTableViewController::CreateDragObject(Qt::KeyboardModifiers)
{
  ThxCustomSpreadSheet* spreadSheet = GetSpreadSheet();
  const ThxSpreadSheetOptionsBehavior& behavior = spreadSheet->OptionsBehavior();
  switch (FHitTest.HitObject) {
    case hokReferenceHighlighter: {
      const int index = FHitTest.HitObjectData & 0xFFFF;
      const int corner = (FHitTest.HitObjectData >> 16) - 1;
      // A negative corner is the frame itself, which moves the reference; a corner resizes it.
      if (corner < 0) return std::make_unique<ThxSpreadSheetTableViewReferenceHighlighterMoveDragAndDropObject>(this, index);
      return std::make_unique<ThxSpreadSheetTableViewReferenceHighlighterResizeDragAndDropObject>(this, index, corner);
    }
    case hokSelectionFrame:
      if (FHitTest.HitObjectData == 1) {
        // The handle fills and the rest of the frame moves the cells. Moving needs editing to be
        // allowed and a single area, and a gesture that is switched off gives no drag.
        if (View()->CanFillData() && behavior.DragFilling()) return std::make_unique<ThxSpreadSheetTableViewAutoFillDragAndDropObject>(this);
      } else if (behavior.DragMoving() && behavior.Editing() && Selection().Count() == 1) {
        return std::make_unique<ThxSpreadSheetTableViewMoveSelectionDragAndDropObject>(this);
      }
      return nullptr;
    case hokContainer:
    case hokContainerSelection: return hxSpreadSheetCreateContainerDragObject(this, FHitTest);
    case hokCell:
      if (FEditingController->IsReferenceExpected())
        return std::make_unique<ThxSpreadSheetTableViewReferenceHighlighterAddAreaDragAndDropObject>(this);
      return nullptr;
    default: return nullptr;
  }
}

void ThxSpreadSheetTableViewController::EndDrag(bool AAccept)
{
  if (!FDragObject) return;
  // The object is taken out of the member first, so code run by the drop finds no drag in progress
  // and cannot end it twice. It is destroyed on return, even if the drop throws.
  std::unique_ptr<ThxSpreadSheetCustomDragAndDropObject> drag = std::move(FDragObject);
  drag->EndDragAndDrop(AAccept);
}

void ThxSpreadSheetTableViewController::MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const TPoint& P)
{
  SetSelectionMode(smNone);
  if (AButton == Qt::LeftButton) FLeftButtonDown = true;
  CalculateHitTest(P);
  // A press on a drawing object focuses it and may start its drag; elsewhere the object loses
  // the focus.
  const bool onContainer = FHitTest.HitObject == hokContainer || FHitTest.HitObject == hokContainerSelection;
  if (onContainer) {
    FCellHintController->Hide();
    FCanClickOnTheCell = false;
    hxSpreadSheetFocusHitContainer(FHitTest);
    // The focus ends an in-place edit, whose commit may rebuild the layout: the hit is taken again.
    CalculateHitTest(P);
    // If the object is no longer under the pointer after the second hit test, the press ends here
    // instead of selecting whatever now lies there.
    if (FHitTest.HitObject != hokContainer && FHitTest.HitObject != hokContainerSelection) return;
  } else {
    if (View()->Containers().FocusedContainer()) View()->Containers().SetFocusedContainer(nullptr);
    // Background, grouping area and resize edges start no selection. Reference frames carry the
    // resize code as well and are excepted, so that their drag can begin.
    if (FHitTest.HitAtBackground() || FHitTest.HitAtGroupingArea() ||
        (FHitTest.HitAtResizeArea() && FHitTest.HitObject != hokReferenceHighlighter)) {
      FCanClickOnTheCell = false;
      FCellHintController->Hide();
      return;
    }
  }
  if (AButton == Qt::LeftButton) {
    if (std::unique_ptr<ThxSpreadSheetCustomDragAndDropObject> drag = CreateDragObject(AShift)) {
      FCellHintController->Hide();
      FDragObject = std::move(drag);
      // A drag counts as accepted until a step says otherwise, so a release without movement ends
      // it as accepted.
      FDragAccepted = true;
      // The object is already stored while it starts. If starting fails it is dropped before the
      // error goes on, so later mouse moves do not feed a half-started drag.
      try {
        FDragObject->BeginDragAndDrop(P);
      } catch (...) {
        FDragObject.reset();
        throw;
      }
      FLastDragPoint = P;
      return;
    }
  }
  // A press on a drawing object that starts no drag must not select the cells behind it.
  if (onContainer) return;
  SelectOnMouseDown(AButton, AShift);
  if (!FClickTimer) {
    FClickTimer = std::make_unique<QTimer>();
    FClickTimer->setSingleShot(true);
    QObject::connect(FClickTimer.get(), &QTimer::timeout, [this] { ClickTimerHandler(); });
  }
  // A press held longer than twice the double-click interval stops counting as a click, so its
  // release no longer follows a hyperlink.
  FClickTimer->start(2 * QApplication::doubleClickInterval());
  FCanClickOnTheCell = true;
}

void ThxSpreadSheetTableViewController::SelectOnMouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift)
{
  ThxSpreadSheetTableViewSelection& selection = Selection();
  const int row = FHitTest.Row, column = FHitTest.Column;
  const Qt::KeyboardModifiers shift = AShift & ModifierMask;
  if (FHitTest.HitAtColumnHeader() && row < 0 && column < 0) {
    // The header corner selects the whole sheet.
    if (FForcedSelectionMode != smRows && FForcedSelectionMode != smColumns) selection.Add(TRect(0, 0, MaxColumn, MaxRow), {}, 0, 0);
    return;
  }
  // A forced column mode treats a press on a cell as a press on its column header.
  if ((FHitTest.HitAtColumnHeader() && column >= 0) || FForcedSelectionMode == smColumns) {
    // A right-button press on a selected column keeps the selection, so the context menu applies
    // to the whole of it.
    if (AButton == Qt::RightButton && selection.IsEntireColumnSelected(column)) return;
    SetSelectionMode(smColumns);
    // With Shift the range runs from the focused column: focus on 1 and a press on header 4 select
    // columns 1 to 4.
    FAnchorColumn = (shift & Qt::ShiftModifier) ? FocusedColumn() : column;
    // In the forced mode the point may lie over no column; the negative index is then taken as the
    // first one.
    selection.SelectColumns(FAnchorColumn, std::max(0, column), shift);
    return;
  }
  if ((FHitTest.HitAtRowHeader() && row >= 0) || FForcedSelectionMode == smRows) {
    if (AButton == Qt::RightButton && selection.IsEntireRowSelected(row)) return;
    SetSelectionMode(smRows);
    FAnchorRow = (shift & Qt::ShiftModifier) ? FocusedRow() : row;
    selection.SelectRows(FAnchorRow, std::max(0, row), shift);
    return;
  }
  // A press that hit neither a header nor a cell changes nothing.
  if (row < 0 || column < 0) return;
  // A right-button press inside the selection keeps it for the context menu.
  if (AButton == Qt::RightButton && selection.IsCellSelected(row, column)) return;
  SetSelectionMode(smCells);
  FocusCell(row, column, shift);
}

// The part of the scrollable area, less its margins, in which a dragged mouse causes no scrolling.
// Needs a table layout, which both callers check for first.
TRect ThxSpreadSheetTableViewController::AutoScrollFreeArea() const
{
  ThxSpreadSheetTableViewInfo* layout = Layout();
  TRect area = layout->ScrollableArea();
  // The scrollable area may reach beyond the window; without the cut its margin would lie where
  // the mouse cannot get.
  area.Right = std::min(area.Right, layout->Bounds().Right);
  area.Bottom = std::min(area.Bottom, layout->Bounds().Bottom);
  const TRect& margins = layout->ScrollableAreaHitMargins();
  area = area.Inflated(-margins.Left, -margins.Top, -margins.Right, -margins.Bottom);
  // A sheet too small for its margins keeps a free point in its middle.
  if (area.Right <= area.Left) area.Left = area.Right = (area.Left + area.Right) / 2;
  if (area.Bottom <= area.Top) area.Top = area.Bottom = (area.Top + area.Bottom) / 2;
  return area;
}

void ThxSpreadSheetTableViewController::CheckAutoScroll(const TPoint& P, Qt::KeyboardModifiers AShift)
{
  ThxSpreadSheetTableViewInfo* layout = Layout();
  if (!layout) return;
  // Stored before the early exits and on every call, because the timer repeats the step with the
  // latest position and modifiers while the mouse rests.
  FAutoScrollPoint = P;
  FAutoScrollShift = AShift;
  // Over the cells of the frozen panes nothing scrolls: those cells are reached without it.
  const TRect scrollable = layout->ScrollableArea();
  const bool overFrozenCells = layout->CellsArea().Contains(P) && !scrollable.Contains(P) &&
                               (P.X < scrollable.Left || P.Y < scrollable.Top);
  if (AutoScrollFreeArea().Contains(P) || overFrozenCells) {
    StopAutoScroll();
    return;
  }
  if (!FScrollingTimer) {
    FScrollingTimer = std::make_unique<QTimer>();
    FScrollingTimer->setInterval(25);
    QObject::connect(FScrollingTimer.get(), &QTimer::timeout, [this] { ScrollingTimerHandler(); });
  }
  // Starting a running QTimer restarts its interval, so steady mouse movement would keep putting
  // off the next scroll step.
  if (!FScrollingTimer->isActive()) FScrollingTimer->start();
}

void ThxSpreadSheetTableViewController::StopAutoScroll()
{
  if (FScrollingTimer) FScrollingTimer->stop();
}

void ThxSpreadSheetTableViewController::ScrollingTimerHandler()
{
  ThxSpreadSheetTableViewInfo* layout = Layout();
  // Stops by itself when the drag or the selection ended without a call to StopAutoScroll.
  if (!layout || (!FDragObject && !(FLeftButtonDown && FSelectionMode != smNone))) {
    StopAutoScroll();
    return;
  }
  layout->Validate();
  const TRect area = AutoScrollFreeArea();
  const TPoint p = FAutoScrollPoint;
  ThxSpreadSheetTableView* view = View();
  int pos = 0;
  bool scrolled = false;
  auto scroll = [&](Qt::Orientation AKind, int ACode) {
    layout->Scroll(AKind, ACode, pos);
    scrolled = true;
  };
  if (p.Y < area.Top) {
    // No scrolling up while the focus is on a frozen row, nor while whole columns are being
    // selected, where the vertical position does not matter.
    if (FocusedRow() > view->FrozenRow() && FSelectionMode != smColumns) scroll(Qt::Vertical, scLineUp);
  } else if (p.Y >= area.Bottom) {
    if (FSelectionMode != smColumns) scroll(Qt::Vertical, scLineDown);
  }
  if (p.X < area.Left) {
    // The line codes serve both orientations: up means left here.
    if (FocusedColumn() > view->FrozenColumn() && FSelectionMode != smRows) scroll(Qt::Horizontal, scLineUp);
  } else if (p.X >= area.Right) {
    if (FSelectionMode != smRows) scroll(Qt::Horizontal, scLineDown);
  }
  // The timer keeps running, so scrolling goes on as soon as the mouse moves to a side that can
  // scroll.
  if (!scrolled) return;
  // The step again at the mouse, over the cells that came into view.
  MouseMove(FAutoScrollShift, p);
  FEditingController->UpdateEditBounds();
}

// Continues what MouseDown began: a drag step first, else the growing selection. With neither
// under way the move just updates the hints.
void ThxSpreadSheetTableViewController::MouseMove(Qt::KeyboardModifiers AShift, const TPoint& P)
{
  if (FDragObject) {
    FLastDragPoint = P;
    FDragObject->DragAndDrop(P, AShift, FDragAccepted);
    CheckAutoScroll(P, AShift);
    return;
  }
  ThxSpreadSheetTableViewSelection& selection = Selection();
  if (FLeftButtonDown && FSelectionMode != smNone && selection.Count() > 0) {
    CheckAutoScroll(P, AShift);
    FCellHintController->Hide();
    CalculateHitTest(P);
    // A point over no row or column gives -1, which becomes 0.
    const int row = std::clamp(FHitTest.Row, 0, MaxRow), column = std::clamp(FHitTest.Column, 0, MaxColumn);
    TRect area;
    switch (FSelectionMode) {
      // The focus is the fixed corner and the mouse the moving one, so a drag back past the focus
      // turns the area round.
      case smRows: area = TRect(0, std::min(FocusedRow(), row), MaxColumn, std::max(FocusedRow(), row)); break;
      case smColumns: area = TRect(std::min(FocusedColumn(), column), 0, std::max(FocusedColumn(), column), MaxRow); break;
      default: area = View()->MergedCells().ExpandArea(hxSpreadSheetOrderedArea(TRect(FocusedColumn(), FocusedRow(), column, row))); break;
    }
    // An unchanged area is dropped first, as the mouse sends many moves within one cell. The
    // question to the spreadsheet comes last and is put only for an area that could be selected.
    if (area != selection.Items(selection.Count() - 1) && selection.CanSelectArea(area) && CanFocusCell(column, row)) {
      selection.SetItem(selection.Count() - 1, area);
      // A press that became a selection drag no longer follows a hyperlink.
      if (FClickTimer && FClickTimer->isActive()) FCanClickOnTheCell = false;
    }
    return;
  }
  CalculateHitTest(P);
  if (FHitTest.HitObject == hokContainer) {
    if (auto* viewInfo = dynamic_cast<ThxSpreadSheetContainerViewInfo*>(FHitTest.ViewInfo))
      FCellHintController->ShowContainer(viewInfo->Container(), QPoint(P.X, P.Y));
  } else if (FHitTest.HitAtCell()) {
    FCellHintController->Show(FHitTest.Row, FHitTest.Column, QPoint(P.X, P.Y));
  } else {
    FCellHintController->Hide();
  }
}

// Ends a drag, or else completes a click. After a drag the hyperlink part is passed over, so
// dropping on a link does not open it.
void ThxSpreadSheetTableViewController::MouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const TPoint& P)
{
  if (AButton == Qt::LeftButton) FLeftButtonDown = false;
  StopAutoScroll();
  if (FDragObject) {
    SetSelectionMode(smNone);
    try {
      EndDrag(FDragAccepted);
    } catch (const EhxException& e) {
      // A refused drop (or the user's Cancel) leaves the cells as they were.
      ShowError(e);
    }
    return;
  }
  CalculateHitTest(P);
  // A link opens on a left click that was short, did not become a selection drag and had no Ctrl
  // held, which leaves Ctrl free for adding to the selection.
  if (AButton == Qt::LeftButton && FHitTest.HitAtCell() && FCanClickOnTheCell && !(AShift & Qt::ControlModifier)) {
    if (ThxSpreadSheetHyperlink* link = View()->Hyperlinks().FindItem(FHitTest.Row, FHitTest.Column)) {
      FCellHintController->Hide();
      hxSpreadSheetInputCommands().ExecuteHyperlink(View(), link);
    }
  }
  SetSelectionMode(smNone);
  // Makes the next press start afresh, and stopping the timer keeps the old one from cancelling
  // it.
  FCanClickOnTheCell = true;
  if (FClickTimer) FClickTimer->stop();
}

void ThxSpreadSheetTableViewController::ClickTimerHandler()
{
  if (FClickTimer) FClickTimer->stop();
  FCanClickOnTheCell = false;
}

bool ThxSpreadSheetTableViewController::MouseWheel(Qt::KeyboardModifiers AShift, int AWheelDelta, const TPoint&)
{
  if (AShift & Qt::ControlModifier) {
    // The edit ends before the zoom changes the size of the cells under it.
    FinishEditing();
    ThxSpreadSheetTableViewOptions& options = View()->Options();
    // One wheel event changes the zoom by 15 whatever its size, so 100 becomes 115 or 85; a zero
    // delta leaves it alone.
    options.SetZoomFactor(options.ZoomFactor() + (AWheelDelta > 0 ? 15 : AWheelDelta < 0 ? -15 : 0));
  } else {
    // Half the delta, and at least 1 so that the small steps of fine wheels count: 120 gives a
    // distance of 60.
    const int distance = std::max(std::abs(AWheelDelta) / 2, 1);
    if (ScrollProvider) {
      ScrollProvider(AWheelDelta > 0 ? -distance : distance);
    } else if (ThxSpreadSheetTableViewInfo* layout = Layout()) {
      ThxSpreadSheetTableView* view = View();
      const int first = layout->FirstScrollableRow();
      int row = view->Rows().GetItemIndexFromDistance(first, distance);
      if (AWheelDelta > 0) {
        // Upwards: the first row from which the distance reaches the current one.
        row = first;
        // Sums row sizes upwards. From row 10 with rows of size 20 and a distance of 60 it stops
        // at row 7, or earlier at the first row after the frozen ones.
        for (int covered = 0; row > view->FrozenRow() + 1 && covered < distance;) {
          --row;
          covered += view->Rows().GetItemSize(row);
        }
      }
      // The limit keeps frozen rows out of the scrolled part.
      layout->SetFirstScrollableRow(std::max(row, view->FrozenRow() + 1));
      layout->Validate();
    }
  }
  // An open editor is placed over its cell again, since scrolling or zooming has moved the cell.
  FEditingController->UpdateEditBounds();
  return true;
}

void ThxSpreadSheetTableViewController::ProcessDblClick(Qt::MouseButton, Qt::KeyboardModifiers, const TPoint& P)
{
  FCellHintController->Hide();
  CalculateHitTest(P);
  // A double click inside an open edit starts no second one; outside cells it does nothing beyond
  // hiding the hint.
  if (FHitTest.HitAtCell() && !FEditingController->IsEditing()) FEditingController->ShowEditByMouse(QPoint(P.X, P.Y));
}
