/*
 * Holds the merged areas of one sheet and answers which merge covers a cell or touches an area. A
 * vector owns the merges in list order. Raw pointers to them are also filed by position: under
 * each of their rows, or in a separate list when a merge spans more than hxMergedCellTallRows
 * rows. An area must be unfiled before it is altered and filed again afterwards, which SetItemArea
 * does. FindCell and ExpandArea remember their last answer, so a change has to end in Changed,
 * which drops those answers and reports to the view.
 */
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"

#include "spreadsheet/core/model/sheet/spreadsheet_table_view_merged_cell_style_helper.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"

#include <algorithm>
#include <unordered_set>

ThxSpreadSheetCell* ThxSpreadSheetMergedCell::ActiveCell() const { return View()->GetCell(FArea.Top, FArea.Left); }

ThxSpreadSheetTableView* ThxSpreadSheetMergedCell::View() const { return FOwner->View(); }

bool ThxSpreadSheetMergedCell::Contains(int ARow, int AColumn) const { return hxSpreadSheetAreaContainsCell(FArea, ARow, AColumn); }

bool ThxSpreadSheetMergedCell::Intersects(const TRect& AArea) const { return hxSpreadSheetAreasIntersect(FArea, AArea); }

ThxSpreadSheetMergedCellList::ThxSpreadSheetMergedCellList(ThxSpreadSheetTableView* AView) : FView(AView) { FRows.reserve(1024); }

// Frees the merges without reporting to the view, unlike Clear.
ThxSpreadSheetMergedCellList::~ThxSpreadSheetMergedCellList()
{
  FIsDeleting = true;
  FItems.clear();
}

ThxSpreadSheetMergedCell* ThxSpreadSheetMergedCellList::GetItem(int AIndex) const
{
  return AIndex >= 0 && AIndex < Count() ? FItems[std::size_t(AIndex)].get() : nullptr;
}

int ThxSpreadSheetMergedCellList::IndexOf(const ThxSpreadSheetMergedCell* AItem) const
{
  for (int i = 0; i < Count(); ++i)
    if (FItems[std::size_t(i)].get() == AItem) return i;
  return -1;
}

// The remembered merge is a raw pointer, so it must not outlive its object or its old area. The
// point (-1, -1) can stand for "none" because FindCell turns negative cells away before it
// compares.
void ThxSpreadSheetMergedCellList::ClearCaches() const
{
  FCachedCell = nullptr;
  FCachedPoint = TPoint(-1, -1);
  FCachedSourceArea = hxSpreadSheetInvalidArea();
  FCachedExpandedArea = hxSpreadSheetInvalidArea();
}

void ThxSpreadSheetMergedCellList::Changed()
{
  ClearCaches();
  FView->AddChanges({sscLayout, sscDimension});
}

// The answer depends on the current area and decides where a merge is filed, so FileItem and
// UnfileItem must see the same area.
bool ThxSpreadSheetMergedCellList::IsTall(const ThxSpreadSheetMergedCell* AItem)
{
  // Rows are counted in 64 bits because a bottom at the largest int would overflow with the + 1.
  return qint64(AItem->FArea.Bottom) - std::max(0, AItem->FArea.Top) + 1 > hxMergedCellTallRows;
}

// Gives the merge the next filing number and appends it. Each row list and the tall list therefore
// stay sorted by FFiled, which FindCell and EnumCells rely on. A merge filed again moves behind
// the others.
void ThxSpreadSheetMergedCellList::FileItem(ThxSpreadSheetMergedCell* AItem)
{
  AItem->FFiled = ++FFileCounter;
  if (IsTall(AItem)) {
    FTallItems.push_back(AItem);
    return;
  }
  for (int row = std::max(0, AItem->FArea.Top); row <= AItem->FArea.Bottom; ++row) FRows[row].push_back(AItem);
}

// Must run while FArea is still the area the merge was filed with; otherwise the wrong rows are
// searched and stale pointers stay behind.
void ThxSpreadSheetMergedCellList::UnfileItem(ThxSpreadSheetMergedCell* AItem)
{
  if (IsTall(AItem)) {
    auto pos = std::find(FTallItems.begin(), FTallItems.end(), AItem);
    if (pos != FTallItems.end()) FTallItems.erase(pos);
    return;
  }
  for (int row = std::max(0, AItem->FArea.Top); row <= AItem->FArea.Bottom; ++row) {
    auto it = FRows.find(row);
    if (it == FRows.end()) continue;
    TRowList& list = it->second;
    auto pos = std::find(list.begin(), list.end(), AItem);
    if (pos != list.end()) list.erase(pos);
    // Emptied rows are removed, so the size of FRows is the number of rows that hold merges;
    // EnumCells and Extract choose their way of searching by it.
    if (list.empty()) FRows.erase(it);
  }
}

void ThxSpreadSheetMergedCellList::SetItemArea(ThxSpreadSheetMergedCell* AItem, const TRect& AArea)
{
  // A new merge arrives from Add with the invalid area and was never filed, so there is nothing to
  // take out.
  if (AItem->FOwner == this && hxSpreadSheetIsValidArea(AItem->FArea)) UnfileItem(AItem);
  AItem->FOwner = this;
  hxSpreadSheetNormalizeArea(AArea, AItem->FArea);
  FileItem(AItem);
  const ThxSpreadSheetStates state = FView->SpreadSheet()->State();
  // Dropped before the styles are calculated, so that a look-up made meanwhile cannot be answered
  // from the old area. Changed drops them again afterwards.
  ClearCaches();
  if (!state.Contains(sssReading) && !state.Contains(sssReadingFromClipboard))
    ThxSpreadSheetTableViewMergedCellStyleHelper::Calculate(AItem);
  Changed();
}

// Returns nullptr for a negative or reversed area and for a single cell. Otherwise merges that
// overlap the new area are deleted whole first, except while a file is read.
ThxSpreadSheetMergedCell* ThxSpreadSheetMergedCellList::Add(const TRect& AArea)
{
  if (AArea.Left < 0 || AArea.Top < 0 || AArea.Right < AArea.Left || AArea.Bottom < AArea.Top) return nullptr;
  if (AArea.Left == AArea.Right && AArea.Top == AArea.Bottom) return nullptr;
  FView->BeginUpdate();
  // Ends the update on every way out, exceptions included. Destructors are noexcept by default, so
  // without noexcept(false) an exception from EndUpdate would terminate the program.
  struct TEnd { ThxSpreadSheetTableView* V; ~TEnd() noexcept(false) { V->EndUpdate(); } } end{FView};
  if (!FView->SpreadSheet()->State().Contains(sssReading)) DeleteItemsInArea(AArea, false);
  FItems.push_back(std::make_unique<ThxSpreadSheetMergedCell>(this));
  ThxSpreadSheetMergedCell* item = FItems.back().get();
  item->FArea = hxSpreadSheetInvalidArea();
  SetItemArea(item, AArea);
  return item;
}

ThxSpreadSheetMergedCell* ThxSpreadSheetMergedCellList::Add(const QString& AArea) { return Add(FView->StringToArea(AArea)); }

// A merge that is not in this list is ignored. Unfiling comes before the erase, which frees the
// object.
void ThxSpreadSheetMergedCellList::Delete(ThxSpreadSheetMergedCell* AItem)
{
  const int index = IndexOf(AItem);
  if (index < 0) return;
  UnfileItem(AItem);
  FItems.erase(FItems.begin() + index);
  Changed();
}

// With AEnclosedItemsOnly a merge that sticks out of AArea stays. For columns 0 to 4, a merge over
// columns 3 to 6 is deleted without the flag and kept with it.
void ThxSpreadSheetMergedCellList::DeleteItemsInArea(const TRect& AArea, bool AEnclosedItemsOnly)
{
  std::vector<ThxSpreadSheetMergedCell*> doomed;
  Extract(AArea, doomed);
  if (AEnclosedItemsOnly)
    doomed.erase(std::remove_if(doomed.begin(), doomed.end(),
                                [&](ThxSpreadSheetMergedCell* M) { return !hxSpreadSheetAreaContainsArea(AArea, M->Area()); }),
                 doomed.end());
  if (doomed.empty()) return;
  FView->BeginUpdate();
  struct TEnd { ThxSpreadSheetTableView* V; ~TEnd() noexcept(false) { V->EndUpdate(); } } end{FView};
  // One pass over the list for all of them (deleting one by one would search it each time).
  const std::unordered_set<const ThxSpreadSheetMergedCell*> set(doomed.begin(), doomed.end());
  for (ThxSpreadSheetMergedCell* item : doomed) UnfileItem(item);
  std::vector<std::unique_ptr<ThxSpreadSheetMergedCell>> removed;
  removed.reserve(doomed.size());
  // Compacts the vector in place. With A, B, C, D and B and D doomed, A stays, C moves into the
  // second slot, and the two emptied slots at the end are erased.
  auto keep = FItems.begin();
  for (auto it = FItems.begin(); it != FItems.end(); ++it) {
    if (set.count(it->get()))
      removed.push_back(std::move(*it));
    else
      *keep++ = std::move(*it);
  }
  FItems.erase(keep, FItems.end());
  // The newest goes first, as when they are deleted one by one.
  while (!removed.empty()) removed.pop_back();
  Changed();
}

void ThxSpreadSheetMergedCellList::Clear()
{
  FIsDeleting = true;
  FItems.clear();
  FRows.clear();
  FTallItems.clear();
  FIsDeleting = false;
  Changed();
}

// Misses are remembered too: asking again for the same cell returns the stored nullptr. After a
// hit, other cells of that merge are answered without searching the rows.
ThxSpreadSheetMergedCell* ThxSpreadSheetMergedCellList::FindCell(int ARow, int AColumn) const
{
  if (ARow < 0 || AColumn < 0 || FItems.empty()) return nullptr;
  if (FCachedPoint == TPoint(AColumn, ARow)) return FCachedCell;
  if (FCachedCell && FCachedCell->Contains(ARow, AColumn)) return FCachedCell;
  ThxSpreadSheetMergedCell* result = nullptr;
  auto it = FRows.find(ARow);
  if (it != FRows.end())
    for (ThxSpreadSheetMergedCell* item : it->second)
      if (AColumn >= item->FArea.Left && AColumn <= item->FArea.Right) {
        result = item;
        break;
      }
  // Merges overlap only while a file is read; the one filed first answers, as within a row.
  for (ThxSpreadSheetMergedCell* item : FTallItems) {
    // The tall list is in filing order, so once one was filed after the result, the rest were too.
    // With a result filed 5th and tall merges filed 3rd and 8th, only the 3rd is tested.
    if (result && item->FFiled > result->FFiled) break;
    if (item->Contains(ARow, AColumn)) {
      result = item;
      break;
    }
  }
  FCachedPoint = TPoint(AColumn, ARow);
  FCachedCell = result;
  return result;
}

TRect ThxSpreadSheetMergedCellList::ExpandArea(int AColumn, int ARow) const
{
  if (const ThxSpreadSheetMergedCell* item = FindCell(ARow, AColumn)) return item->Area();
  return TRect(AColumn, ARow, AColumn, ARow);
}

// Joins merges whose columns include the area's left or right column, pass by pass. Columns 1-3,
// rows 1-2 with a merge on columns 3-4, rows 2-5 become columns 1-4, rows 1-5. The next pass also
// looks at rows 3-5, where a merge on columns 4-6 would now be joined.
TRect ThxSpreadSheetMergedCellList::ExpandArea(const TRect& AArea) const
{
  if (AArea.Left < 0 || AArea.Top < 0 || FItems.empty()) return AArea;
  if (AArea == FCachedSourceArea) return FCachedExpandedArea;
  TRect result = AArea;
  for (;;) {
    // The row range is fixed for the whole pass; rows gained during it are looked at in the next
    // one.
    const int top = result.Top;
    const int bottom = result.Bottom;
    // Only rows that hold merges are visited.
    for (const auto& [row, list] : FRows) {
      if (row < top || row > bottom) continue;
      for (const ThxSpreadSheetMergedCell* item : list) {
        const TRect& M = item->FArea;
        const bool cutsLeft = result.Left >= M.Left && result.Left <= M.Right;
        const bool cutsRight = result.Right >= M.Left && result.Right <= M.Right;
        if (cutsLeft || cutsRight) hxSpreadSheetUnionAreas(result, M, result);
      }
    }
    for (const ThxSpreadSheetMergedCell* item : FTallItems) {
      const TRect& M = item->FArea;
      if (M.Bottom < top || M.Top > bottom) continue;
      const bool cutsLeft = result.Left >= M.Left && result.Left <= M.Right;
      const bool cutsRight = result.Right >= M.Left && result.Right <= M.Right;
      if (cutsLeft || cutsRight) hxSpreadSheetUnionAreas(result, M, result);
    }
    // Another pass is needed only when the rows grew. A result one column wide or one row high
    // ends the loop in any case.
    if ((result.Top == top && result.Bottom == bottom) || result.Right == result.Left || result.Bottom == result.Top) break;
  }
  FCachedSourceArea = AArea;
  FCachedExpandedArea = result;
  return result;
}

// Calls AProc once for every row of a merge inside the area, not once per merge: a merge on rows
// 2-4 and an area on rows 3-10 give two calls. AProc must not add, move or delete merges, since
// the loops hold iterators into the row and tall lists.
void ThxSpreadSheetMergedCellList::EnumCells(const TRect& AArea, const std::function<void(ThxSpreadSheetMergedCell*)>& AProc) const
{
  if (FItems.empty()) return;
  const qint64 rows = qint64(AArea.Bottom) - AArea.Top + 1;
  auto overlapsColumns = [&](const ThxSpreadSheetMergedCell* AItem) {
    return AItem->FArea.Right >= AArea.Left && AItem->FArea.Left <= AArea.Right;
  };
  auto visit = [&](const TRowList& AList) {
    for (ThxSpreadSheetMergedCell* item : AList)
      if (overlapsColumns(item)) AProc(item);
  };
  // When the area has more rows than hold merges, walking the filed rows is shorter than probing
  // each row, but they come in no particular order. The other branch goes from top to bottom.
  if (rows > qint64(FRows.size())) {
    for (const auto& [row, list] : FRows)
      if (row >= AArea.Top && row <= AArea.Bottom) visit(list);
    // Each tall merge once for every row of it inside the area.
    for (ThxSpreadSheetMergedCell* item : FTallItems) {
      if (!overlapsColumns(item)) continue;
      const int first = std::max({0, AArea.Top, item->FArea.Top});
      const int last = std::min(AArea.Bottom, item->FArea.Bottom);
      for (int row = first; row <= last; ++row) AProc(item);
    }
  } else {
    std::vector<ThxSpreadSheetMergedCell*> tall;
    for (ThxSpreadSheetMergedCell* item : FTallItems)
      if (overlapsColumns(item) && item->FArea.Bottom >= AArea.Top && item->FArea.Top <= AArea.Bottom) tall.push_back(item);
    for (int row = std::max(0, AArea.Top); row <= AArea.Bottom; ++row) {
      auto it = FRows.find(row);
      if (tall.empty()) {
        if (it != FRows.end()) visit(it->second);
        continue;
      }
      // The row's merges and the tall ones over it, in filing order.
      static const TRowList empty;
      const TRowList& list = it != FRows.end() ? it->second : empty;
      auto pos = list.begin();
      // Merges two lists sorted by filing number. A row with merges filed 2nd and 7th under a tall
      // one filed 5th is reported as 2, 5, 7.
      for (ThxSpreadSheetMergedCell* item : tall) {
        if (row < item->FArea.Top || row > item->FArea.Bottom) continue;
        for (; pos != list.end() && (*pos)->FFiled < item->FFiled; ++pos)
          if (overlapsColumns(*pos)) AProc(*pos);
        AProc(item);
      }
      for (; pos != list.end(); ++pos)
        if (overlapsColumns(*pos)) AProc(*pos);
    }
  }
}

void ThxSpreadSheetMergedCellList::EnumCells(const std::function<void(ThxSpreadSheetMergedCell*)>& AProc) const
{
  EnumCells(hxSpreadSheetEntireSheetArea(), AProc);
}

// Collects each overlapping merge once, however many rows it is filed under. ADest is emptied
// first, even when nothing is found.
void ThxSpreadSheetMergedCellList::Extract(const TRect& AArea, std::vector<ThxSpreadSheetMergedCell*>& ADest) const
{
  ADest.clear();
  std::unordered_set<const ThxSpreadSheetMergedCell*> found;
  auto overlaps = [&](const ThxSpreadSheetMergedCell* AItem) {
    return AItem->FArea.Right >= AArea.Left && AItem->FArea.Left <= AArea.Right;
  };
  const qint64 rows = qint64(AArea.Bottom) - AArea.Top + 1;
  if (rows > qint64(FRows.size())) {
    for (const auto& [row, list] : FRows)
      if (row >= AArea.Top && row <= AArea.Bottom)
        for (const ThxSpreadSheetMergedCell* item : list)
          if (overlaps(item)) found.insert(item);
  } else {
    for (int row = std::max(0, AArea.Top); row <= AArea.Bottom; ++row) {
      auto it = FRows.find(row);
      if (it == FRows.end()) continue;
      for (const ThxSpreadSheetMergedCell* item : it->second)
        if (overlaps(item)) found.insert(item);
    }
  }
  // A tall merge is met once, not once per row.
  for (const ThxSpreadSheetMergedCell* item : FTallItems)
    if (overlaps(item) && item->FArea.Bottom >= AArea.Top && item->FArea.Top <= AArea.Bottom) found.insert(item);
  if (found.empty()) return;
  // In list order, so that freeing the last collected first frees the newest first.
  ADest.reserve(found.size());
  // The set has no useful order, so the owning vector is walked to restore list order.
  for (const auto& item : FItems)
    if (found.count(item.get())) ADest.push_back(item.get());
}

// Tests the owning vector directly, newest first, and stops at the first hit; it neither uses nor
// alters the remembered answers.
bool ThxSpreadSheetMergedCellList::HasItemsInArea(const TRect& AArea) const
{
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if ((*it)->Intersects(AArea)) return true;
  return false;
}
