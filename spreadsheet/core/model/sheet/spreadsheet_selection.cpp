/*
 * Keeps the selected areas of a table view together with the focused cell, where -1 for row and
 * column means no focus. The ways of selecting cells, rows, columns or the whole sheet lead into
 * Add, which widens the area over merges, asks the sheet protection, asks whether the focus may
 * move, and then stores both. SetFocused moves the focus alone if the cell is already selected and
 * a modifier is held, else it goes through Add too. Changes run under a lock count, so that the
 * view hears of them once. The rest saves the state to a stream or a plain record and brings it
 * back.
 */
#include "spreadsheet/core/model/sheet/spreadsheet_selection.h"

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <algorithm>

namespace {
// Holds the lock for a scope, so early returns release it as well. Scopes nest, as when Add runs
// inside SetFocused.
struct TSelectionUpdate {
  explicit TSelectionUpdate(ThxSpreadSheetTableViewSelection& ASelection) : Selection(ASelection) { Selection.BeginUpdate(); }
  ~TSelectionUpdate() { Selection.EndUpdate(); }
  ThxSpreadSheetTableViewSelection& Selection;
};

}  // namespace

ThxSpreadSheetTableViewSelection::ThxSpreadSheetTableViewSelection(ThxSpreadSheetTableView* AView) : FView(AView)
{
  // A new selection is the single cell at row 0, column 0, since areas include both ends.
  FItems.push_back(TRect(0, 0, 0, 0));
}

// Notifies whenever the last lock opens, whether or not anything changed in between. A surplus
// call is ignored.
void ThxSpreadSheetTableViewSelection::EndUpdate()
{
  if (FLockCount > 0 && --FLockCount == 0) Changed();
}

void ThxSpreadSheetTableViewSelection::Changed()
{
  if (FLockCount > 0) return;
  ++FChangeCount;
  if (FView) FView->SelectionChanged();
}

// AIndex must be valid. The corners may come in any order; the focus is left where it is.
void ThxSpreadSheetTableViewSelection::SetItem(int AIndex, const TRect& AValue)
{
  TSelectionUpdate update(*this);
  FItems[std::size_t(AIndex)] = hxSpreadSheetOrderedArea(AValue);
}

// A single area is returned as it is. Otherwise the result is the box around all areas and the
// focused cell, or the invalid area if there is neither.
TRect ThxSpreadSheetTableViewSelection::Area() const
{
  if (FItems.size() == 1) return FItems.front();
  TRect result = FFocusedRow >= 0 && FFocusedColumn >= 0 ? TRect(FFocusedColumn, FFocusedRow, FFocusedColumn, FFocusedRow)
                                                         : hxSpreadSheetInvalidArea();
  for (const TRect& area : FItems) {
    if (!hxSpreadSheetIsValidArea(result)) result = area;
    else hxSpreadSheetUnionAreas(result, area, result);
  }
  return result;
}

// For a focus inside a merge this is the merge's top-left cell: row 2, column 2 in a merge of rows
// and columns 1..3 gives 1, 1.
TPoint ThxSpreadSheetTableViewSelection::FocusedCellPosition() const
{
  const TRect area = FView->MergedCells().ExpandArea(FFocusedColumn, FFocusedRow);
  return TPoint(area.Left, area.Top);
}

ThxSpreadSheetCell* ThxSpreadSheetTableViewSelection::FocusedCell() const
{
  const TPoint p = FocusedCellPosition();
  return FView->GetCell(p.Y, p.X);
}

void ThxSpreadSheetTableViewSelection::SetFocusedCell(ThxSpreadSheetCell* AValue)
{
  if (AValue) SetFocused(AValue->RowIndex(), AValue->ColumnIndex(), {});
}

bool ThxSpreadSheetTableViewSelection::CanFocusCell(int ARow, int AColumn) const
{
  ThxCustomSpreadSheet* spreadSheet = FView->SpreadSheet();
  return spreadSheet->DoActiveCellChanging(FView, TPoint(AColumn, ARow));
}

bool ThxSpreadSheetTableViewSelection::CanSelectArea(const TRect& AArea) const
{
  const ThxSpreadSheetSheetProtectionOptions& protection = FView->OptionsProtection();
  // With both kinds allowed, the cells need not be examined.
  if (protection.ActualAllowSelectLockedCells() && protection.ActualAllowSelectUnlockedCells()) return true;
  switch (FView->GetLockedStateOfCellsInArea(AArea)) {
    case cbsUnchecked: return protection.ActualAllowSelectUnlockedCells();
    case cbsChecked: return protection.ActualAllowSelectLockedCells();
    // An area that is not wholly of one kind is refused, as at least one kind is not allowed here.
    default: return false;
  }
}

void ThxSpreadSheetTableViewSelection::CheckClear(Qt::KeyboardModifiers AShift)
{
  // Shift and Ctrl both keep the existing areas, so the next one is appended.
  if (!(AShift & (Qt::ShiftModifier | Qt::ControlModifier))) FItems.clear();
}

// Appends an area, or replaces the selection when neither Shift nor Ctrl is held. A focus outside
// the area, such as the -1 that callers pass, means its left column or top row.
void ThxSpreadSheetTableViewSelection::Add(const TRect& AArea, Qt::KeyboardModifiers AShift, int AFocusedRow, int AFocusedColumn)
{
  // Kept in case the focus move is refused below. If there are several areas and the focus is not
  // in the last one, the last area and its top-left cell serve instead.
  TRect previousArea = Area();
  TPoint previousFocus(FFocusedColumn, FFocusedRow);
  if (FItems.size() > 1 && !hxSpreadSheetAreaContainsCell(FItems.back(), FFocusedRow, FFocusedColumn)) {
    previousArea = FItems.back();
    previousFocus = TPoint(previousArea.Left, previousArea.Top);
  }
  TRect area = hxSpreadSheetOrderedArea(AArea);
  if (!hxSpreadSheetIsEntireRowOrColumn(area)) area = FView->MergedCells().ExpandArea(area);
  // Asked before the lock and CheckClear, so a refused area leaves the selection untouched and the
  // view unnotified.
  if (!CanSelectArea(area)) return;
  TSelectionUpdate update(*this);
  CheckClear(AShift);
  // Row and column are judged separately: for columns 1..3 a wanted column 7 becomes 1, while a
  // fitting row is kept.
  const int column = AFocusedColumn >= area.Left && AFocusedColumn <= area.Right ? AFocusedColumn : area.Left;
  const int row = AFocusedRow >= area.Top && AFocusedRow <= area.Bottom ? AFocusedRow : area.Top;
  // CheckClear may have emptied the list by now, so on a refusal the selection is rebuilt from the
  // area and focus saved above. The spreadsheet is not asked when the focus stays where it is.
  if ((row != FFocusedRow || column != FFocusedColumn) && !CanFocusCell(row, column)) {
    FItems.clear();
    Add(previousArea, {}, previousFocus.Y, previousFocus.X);
    return;
  }
  FFocusedRow = row;
  FFocusedColumn = column;
  // The newest area must be last: SelectColumns, SelectRows and the fallback above look at
  // FItems.back().
  FItems.push_back(area);
}

void ThxSpreadSheetTableViewSelection::Add(const QString& AArea, Qt::KeyboardModifiers AShift)
{
  Add(FView->StringToArea(AArea), AShift, -1, -1);
}

void ThxSpreadSheetTableViewSelection::Add(const QString& AArea, Qt::KeyboardModifiers AShift, const QString& AFocusedCell)
{
  const TRect focus = FView->StringToArea(AFocusedCell);
  Add(FView->StringToArea(AArea), AShift, focus.Top, focus.Left);
}

void ThxSpreadSheetTableViewSelection::SelectCell(int ARow, int AColumn, Qt::KeyboardModifiers AShift)
{
  Add(TRect(AColumn, ARow, AColumn, ARow), AShift, -1, -1);
}

void ThxSpreadSheetTableViewSelection::SelectAll()
{
  // Keeps the focus where it is; without one, -1 is raised to 0.
  Add(hxSpreadSheetEntireSheetArea(), {}, std::max(0, FFocusedRow), std::max(0, FFocusedColumn));
}

void ThxSpreadSheetTableViewSelection::SelectColumns(int AStartColumn, int AFinishColumn, Qt::KeyboardModifiers AShift)
{
  const TRect area(std::min(AStartColumn, AFinishColumn), 0, std::max(AStartColumn, AFinishColumn), hxSpreadSheetMaxRowIndex);
  int focusColumn = -1;
  // The top visible row rather than row 0, so that the focus lies within the view.
  int focusRow = FView->TopRow();
  if (AShift & Qt::ShiftModifier) {
    // With Shift the focused column stays if the new range holds it: focus in column 2 and a range
    // 2..5 keep column 2. The row stays too if it is on screen and the last area was whole
    // columns.
    focusColumn = FFocusedColumn;
    if (FFocusedRow >= FView->TopRow() && FFocusedRow <= FView->BottomRow() && !FItems.empty() &&
        hxSpreadSheetIsEntireColumn(FItems.back()))
      focusRow = FFocusedRow;
  }
  Add(area, AShift, focusRow, focusColumn);
}

void ThxSpreadSheetTableViewSelection::SelectRows(int AStartRow, int AFinishRow, Qt::KeyboardModifiers AShift)
{
  const TRect area(0, std::min(AStartRow, AFinishRow), hxSpreadSheetMaxColumnIndex, std::max(AStartRow, AFinishRow));
  const int focusRow = (AShift & Qt::ShiftModifier) ? FFocusedRow : -1;
  int focusColumn = FView->LeftColumn();
  const bool lastIsRows = !FItems.empty() && hxSpreadSheetIsEntireRow(FItems.back());
  const bool onScreen = FFocusedColumn >= FView->LeftColumn() && FFocusedColumn <= FView->RightColumn();
  // After a selection of rows, the focused column is kept without Shift as well, as long as it is
  // on screen.
  if (lastIsRows && ((AShift & Qt::ShiftModifier) || onScreen)) focusColumn = FFocusedColumn;
  Add(area, AShift, focusRow, focusColumn);
}

void ThxSpreadSheetTableViewSelection::SetFocused(int ARow, int AColumn, Qt::KeyboardModifiers AShift)
{
  AColumn = std::clamp(AColumn, 0, hxSpreadSheetMaxColumnIndex);
  ARow = std::clamp(ARow, 0, hxSpreadSheetMaxRowIndex);
  // The focus does not move, but a plain call still drops the other areas and selects the cell
  // again.
  if (ARow == FFocusedRow && AColumn == FFocusedColumn) {
    TSelectionUpdate update(*this);
    CheckClear(AShift);
    if (FItems.empty()) SelectCell(ARow, AColumn, {});
    return;
  }
  TSelectionUpdate update(*this);
  if (IsCellSelected(ARow, AColumn) && CanFocusCell(ARow, AColumn)) {
    CheckClear(AShift);
    // Still filled when Shift or Ctrl is held: the focus moves within the selection and the areas
    // stay. Without them the list is empty now and the cell is added below.
    if (!FItems.empty()) {
      FFocusedRow = ARow;
      FFocusedColumn = AColumn;
      return;
    }
  }
  // The whole merge is selected, but the focus keeps the cell asked for, even if that is not the
  // merge's corner.
  Add(FView->MergedCells().ExpandArea(AColumn, ARow), AShift, ARow, AColumn);
}

void ThxSpreadSheetTableViewSelection::Clear()
{
  FItems.clear();
  FFocusedRow = -1;
  FFocusedColumn = -1;
  Changed();
}

// Looks for exactly this area; one lying inside a larger area is not found.
bool ThxSpreadSheetTableViewSelection::HasArea(const TRect& AArea) const
{
  return std::find(FItems.begin(), FItems.end(), AArea) != FItems.end();
}

bool ThxSpreadSheetTableViewSelection::IsCellSelected(int ARow, int AColumn) const
{
  // The focused cell counts as selected even when no area holds it.
  if (FFocusedRow >= 0 && FFocusedColumn >= 0 && ARow == FFocusedRow && AColumn == FFocusedColumn) return true;
  return std::any_of(FItems.begin(), FItems.end(), [&](const TRect& A) { return hxSpreadSheetAreaContainsCell(A, ARow, AColumn); });
}

bool ThxSpreadSheetTableViewSelection::IsColumnSelected(int AColumn) const
{
  if (AColumn == FFocusedColumn) return true;
  // One selected cell in the column is enough here; IsEntireColumnSelected wants an area of full
  // columns.
  return std::any_of(FItems.begin(), FItems.end(), [&](const TRect& A) { return AColumn >= A.Left && AColumn <= A.Right; });
}

bool ThxSpreadSheetTableViewSelection::IsRowSelected(int ARow) const
{
  if (ARow == FFocusedRow) return true;
  return std::any_of(FItems.begin(), FItems.end(), [&](const TRect& A) { return ARow >= A.Top && ARow <= A.Bottom; });
}

bool ThxSpreadSheetTableViewSelection::IsEntireColumnSelected(int AColumn) const
{
  return std::any_of(FItems.begin(), FItems.end(),
                     [&](const TRect& A) { return hxSpreadSheetIsEntireColumn(A) && AColumn >= A.Left && AColumn <= A.Right; });
}

bool ThxSpreadSheetTableViewSelection::IsEntireRowSelected(int ARow) const
{
  return std::any_of(FItems.begin(), FItems.end(),
                     [&](const TRect& A) { return hxSpreadSheetIsEntireRow(A) && ARow >= A.Top && ARow <= A.Bottom; });
}

// Drops what the current protection no longer allows. Walking backwards keeps the remaining
// indexes right after an erase.
void ThxSpreadSheetTableViewSelection::Validate()
{
  TSelectionUpdate update(*this);
  if (!FView->OptionsProtection().ActualAllowEditContainers()) FFocusedContainerIndex = -1;
  for (int i = Count() - 1; i >= 0; --i)
    if (!CanSelectArea(FItems[std::size_t(i)])) {
      FItems.erase(FItems.begin() + i);
      Changed();
    }
  if (FFocusedRow >= 0 && FFocusedColumn >= 0 && !CanSelectArea(TRect(FFocusedColumn, FFocusedRow, FFocusedColumn, FFocusedRow))) {
    FFocusedRow = -1;
    FFocusedColumn = -1;
  }
}

// LoadFromStream reads the values in this same order, so the two must change together.
void ThxSpreadSheetTableViewSelection::SaveToStream(hxStreamWriter& AWriter) const
{
  AWriter.WriteInteger(FFocusedRow);
  AWriter.WriteInteger(FFocusedColumn);
  AWriter.WriteInteger(FFocusedContainerIndex);
  AWriter.WriteInteger(Count());
  for (const TRect& area : FItems) AWriter.WriteRect(area);
}

void ThxSpreadSheetTableViewSelection::LoadFromStream(hxStreamReader& AReader)
{
  // Everything is read and checked before the selection changes.
  int focusedRow = 0, focusedColumn = 0, container = -1, count = 0;
  std::vector<TRect> areas;
  try {
    focusedRow = AReader.ReadInteger();
    focusedColumn = AReader.ReadInteger();
    container = AReader.ReadInteger();
    count = AReader.ReadInteger();
    const qint64 left = AReader.Stream().Size() - AReader.Stream().Position();
    // An area takes 16 bytes, so a count of 1000 needs 16000 bytes to be left. This stops a
    // damaged count before memory is reserved for it; the 64-bit product cannot overflow.
    if (count < 0 || qint64(count) * 16 > left) hxSpreadSheetRaiseDocumentIsCorrupted();
    areas.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
      TRect area;
      AReader.ReadRect(area);
      if (area.Left < 0 || area.Top < 0 || area.Right < area.Left || area.Bottom < area.Top ||
          area.Right > hxSpreadSheetMaxColumnIndex || area.Bottom > hxSpreadSheetMaxRowIndex)
        hxSpreadSheetRaiseDocumentIsCorrupted();
      areas.push_back(area);
    }
  } catch (const EhxStreamError&) {
    // A stream that ends or fails early is reported as a corrupted document, like a bad value.
    hxSpreadSheetRaiseDocumentIsCorrupted();
  }
  // Row and column are both -1 or both inside the sheet; a single -1 is refused.
  const bool validFocus = (focusedRow == -1 && focusedColumn == -1) ||
                          (focusedRow >= 0 && focusedRow <= hxSpreadSheetMaxRowIndex && focusedColumn >= 0 &&
                           focusedColumn <= hxSpreadSheetMaxColumnIndex);
  if (!validFocus || container < -1) hxSpreadSheetRaiseDocumentIsCorrupted();
  TSelectionUpdate update(*this);
  FItems = std::move(areas);
  FFocusedRow = focusedRow;
  FFocusedColumn = focusedColumn;
  FFocusedContainerIndex = container;
}

void hxSpreadSheetStoreSelection(ThxSpreadSheetTableView* AView, ThxSpreadSheetStoredSelection& AStored)
{
  const ThxSpreadSheetTableViewSelection& selection = AView->Selection();
  AStored.Areas = selection.ToRectList();
  AStored.FocusedCell = TPoint(selection.FocusedColumn(), selection.FocusedRow());
  // The scroll position is just recorded; hxSpreadSheetRestoreSelection does not read it.
  AStored.FirstScrollable = TPoint(AView->LeftColumn(), AView->TopRow());
}

void hxSpreadSheetRestoreSelection(ThxSpreadSheetTableView* AView, const ThxSpreadSheetStoredSelection& AStored)
{
  ThxSpreadSheetTableViewSelection& selection = AView->Selection();
  selection.BeginUpdate();
  selection.Clear();
  // Ctrl makes each area join the earlier ones. They pass through Add again, so present merges and
  // protection apply.
  for (const TRect& area : AStored.Areas) selection.Add(area, Qt::ControlModifier);
  // Must follow the areas, as each Add puts the focus in the corner of its own area.
  selection.SetFocused(AStored.FocusedCell.Y, AStored.FocusedCell.X, Qt::ControlModifier);
  selection.EndUpdate();
}
