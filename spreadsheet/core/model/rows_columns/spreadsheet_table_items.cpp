/*
 * Implements the sparse rows and columns of a sheet: a lookup that finds no item answers with the
 * list's default size and counts it as visible. Cells live in the rows' lists alone, so a column
 * reaches its cells by walking the rows. Size setters store the drawing objects' bounds, take the
 * undo record, change the fields and restore the bounds; Changed drops the cached position and
 * tells the view. A style edit comes back through the style owner, which records it and passes the
 * difference on to the cells. While the workbook reads cells, a shorter path makes them complete
 * before the row and view are told.
 */
#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"

#include "platform/core/mul_div.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/workbook/spreadsheet_block_pool.h"
#include "spreadsheet/core/model/cells/spreadsheet_cell_style_helper.h"
#include "spreadsheet/core/model/cells/spreadsheet_text_service.h"
#include "spreadsheet/core/model/history/spreadsheet_history_commands.h"
#include "spreadsheet/core/model/history/spreadsheet_history_implicit.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_outline_groups.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <algorithm>
#include <optional>

// ---------------------------------------------------------------------------------------------
// The style of an item, made on first use

class ThxSpreadSheetTableItemStyleOwner : public IhxSpreadSheetCellStyleOwner {
public:
  explicit ThxSpreadSheetTableItemStyleOwner(ThxSpreadSheetTableItem* AItem) : FItem(AItem) {}
  ThxSpreadSheetFormatSettings* GetFormatSettings() override { return &FItem->View()->SpreadSheet()->FormatSettings(); }
  void StyleChanged() override {}
  // Runs before the style changes, so the command built from the item still sees the old style.
  void StyleChanging() override
  {
    // The edited copy giving way to its pooled result belongs to the edit recorded at its start.
    if (FItem->Style().IsReplacingEditedHandle()) return;
    // Without a recording history the edit simply goes on unrecorded.
    if (ThxSpreadSheetHistory* history = hxSpreadSheetImplicitRecordingHistory(FItem->View()))
      history->AddCommand(std::make_unique<ThxSpreadSheetHistoryChangeCellStyleCommand>(FItem));
  }
  void ProcessStyleChanges(ThxSpreadSheetCellStyleHandle* APrev, ThxSpreadSheetCellStyleHandle* ANew) override
  {
    FItem->ProcessStyleChanges(APrev, ANew);
  }
  ThxSpreadSheetCellStyles* GetCellStyles() override { return &FItem->View()->SpreadSheet()->CellStyles(); }

private:
  // Not owned: the item owns the pack, and the pack owns this object, so the item outlives the
  // pointer.
  ThxSpreadSheetTableItem* FItem;
};

// Member order matters: Style is built with a pointer to Owner, and members are destroyed in
// reverse order, so the style goes while its owner still exists.
struct ThxSpreadSheetTableItem::TStylePack {
  explicit TStylePack(ThxSpreadSheetTableItem* AItem) : Owner(AItem) {}
  ThxSpreadSheetTableItemStyleOwner Owner;
  std::unique_ptr<ThxSpreadSheetCellStyle> Style;
};

// ---------------------------------------------------------------------------------------------
// Items

namespace {
// A size or visibility change of one item as one "Change Row/Column" step (joining the step of an
// operation that is open already), recorded before the change.
class TItemChangeRecord {
public:
  explicit TItemChangeRecord(const ThxSpreadSheetTableItem* AItem)
  {
    ThxSpreadSheetHistory* history = hxSpreadSheetImplicitRecordingHistory(AItem->View());
    if (!history) return;
    // The action opens before the command is added, so the command falls inside it.
    FAction.emplace(*history, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryChangeRowColumnItemAction>());
    history->AddCommand(std::make_unique<ThxSpreadSheetHistoryChangeItemCommand>(AItem));
  }

private:
  // Empty when no history records. Otherwise the action stays open until this object dies, so what
  // a setter does during its lifetime joins the same step.
  std::optional<ThxSpreadSheetHistoryActionScope> FAction;
};
}  // namespace

// A new item is visible and has the default size and the default style, on which it takes its own
// reference; no style object is made yet.
ThxSpreadSheetTableItem::ThxSpreadSheetTableItem(ThxSpreadSheetTableItems* AOwner, int AIndex) : FOwner(AOwner), FIndex(AIndex)
{
  FStyleHandle = AOwner->View()->SpreadSheet()->CellStyles().DefaultStyle();
  FStyleHandle->AddRef();
}

// The item's hold on its style is in one of two places: the style object or FStyleHandle. After
// Style() has run the handle is null, hence the test.
ThxSpreadSheetTableItem::~ThxSpreadSheetTableItem()
{
  FStyle.reset();
  if (FStyleHandle) FStyleHandle->Release();
}

ThxSpreadSheetTableView* ThxSpreadSheetTableItem::View() const { return FOwner->View(); }

ThxSpreadSheetTableItem* ThxSpreadSheetTableItem::Next() const { return FOwner->Next(*this); }

ThxSpreadSheetTableItem* ThxSpreadSheetTableItem::Prev() const { return FOwner->Prev(*this); }

int ThxSpreadSheetTableItem::Size() const
{
  // Hiding leaves FSize alone: an own size of 30 reads as 0 while hidden and as 30 once shown
  // again.
  if (!FVisible) return 0;
  return FDefaultSize ? FOwner->GetDefaultSize() : FSize;
}

// Gives the item an own size, marks it custom and shows it. While the workbook is reading, the
// undo record and the bounds of drawing objects are left out, and only the fields change before
// the signal.
void ThxSpreadSheetTableItem::SetSize(int AValue)
{
  // An item on the default size is never skipped: with a default of 20, SetSize(20) still turns it
  // into a custom 20 that no longer follows the default. Size() is 0 for a hidden item, so
  // SetSize(0) leaves one with an own size hidden.
  if (!FDefaultSize && AValue == Size()) return;
  const bool reading = View()->SpreadSheet()->State().Contains(sssReading);
  if (!reading) FOwner->BeforeResize();
  std::optional<TItemChangeRecord> record;
  // Must precede the assignments below, as the command takes the state to go back to from the
  // item. It lives to the end of the method.
  if (!reading) record.emplace(this);
  FSize = AValue;
  FDefaultSize = false;
  FIsCustomSize = true;
  FVisible = true;
  if (!reading) FOwner->AfterResize();
  Changed();
}

// The bounds are stored and restored even when nothing changes; the undo record and the signal
// come only with a real change.
void ThxSpreadSheetTableItem::SetVisible(bool AValue)
{
  FOwner->BeforeResize();
  // Showing an item whose own size is 0 counts as a change even when FVisible is set already. Such
  // an item, dragged down to nothing for example, would stay unseen, so it goes back to the
  // default size.
  if (AValue != FVisible || (AValue && !FDefaultSize && FSize == 0)) {
    TItemChangeRecord record(this);
    if (AValue && !FDefaultSize && FSize == 0) {
      FDefaultSize = true;
      FIsCustomSize = false;
    }
    FVisible = AValue;
    Changed();
  }
  FOwner->AfterResize();
}

// Writes the four fields as one state and records nothing in the history. Going through the
// setters instead would alter the flags on the way, since SetSize also sets custom and visible.
void ThxSpreadSheetTableItem::RestoreSizeState(int ASize, bool ADefaultSize, bool ACustomSize, bool AVisible)
{
  if (FSize == ASize && FDefaultSize == ADefaultSize && FIsCustomSize == ACustomSize && FVisible == AVisible) return;
  FOwner->BeforeResize();
  FSize = ASize;
  FDefaultSize = ADefaultSize;
  FIsCustomSize = ACustomSize;
  FVisible = AVisible;
  FOwner->AfterResize();
  Changed();
}

// FSize is kept while the default applies, so switching the default off brings the last own size
// back. The custom flag is set to the opposite of AValue.
void ThxSpreadSheetTableItem::SetDefaultSize(bool AValue)
{
  if (FDefaultSize == AValue) return;
  FOwner->BeforeResize();
  TItemChangeRecord record(this);
  FDefaultSize = AValue;
  FIsCustomSize = !AValue;
  FOwner->AfterResize();
  Changed();
}

// Moves the item from a bare handle to a style object on the first call; later calls return the
// same object.
ThxSpreadSheetCellStyle& ThxSpreadSheetTableItem::Style()
{
  if (!FStyle) FStyle = std::make_unique<TStylePack>(this);
  if (!FStyle->Style) {
    FStyle->Style = std::make_unique<ThxSpreadSheetCellStyle>(&FStyle->Owner, FStyleHandle);
    // Released only after the style object was built over the handle; the other order could free
    // the handle before the style takes hold of it.
    FStyleHandle->Release();
    FStyleHandle = nullptr;
  }
  return *FStyle->Style;
}

ThxSpreadSheetCellStyleHandle* ThxSpreadSheetTableItem::StyleHandle() const
{
  // A null FStyleHandle implies that Style() has run, so the pack and its style exist on the
  // second branch.
  return FStyleHandle ? FStyleHandle : FStyle->Style->Handle();
}

// Null stands for the default style. Going through Style() creates the style object, whichever
// handle is given.
void ThxSpreadSheetTableItem::SetStyleHandle(ThxSpreadSheetCellStyleHandle* AValue)
{
  Style().SetHandle(AValue ? AValue : View()->SpreadSheet()->CellStyles().DefaultStyle());
}

// Compares pointers, not formats: it relies on the pool handing out one handle for the default
// style.
bool ThxSpreadSheetTableItem::IsDefaultStyle() const
{
  return StyleHandle() == View()->SpreadSheet()->CellStyles().DefaultStyle();
}

// Copies the size fields directly, without an undo record and without storing the bounds of
// drawing objects; a caller that needs these must provide them.
void ThxSpreadSheetTableItem::Assign(const ThxSpreadSheetTableItem& ASource)
{
  FDefaultSize = ASource.FDefaultSize;
  FIsCustomSize = ASource.FIsCustomSize;
  FSize = ASource.FSize;
  FVisible = ASource.FVisible;
  // The source's handle may belong to another workbook's pool, so the style is cloned into this
  // one first. The temporary result of AddClone lasts to the end of the statement and so covers
  // the call.
  SetStyleHandle(View()->SpreadSheet()->CellStyles().AddClone(ASource.StyleHandle()).Get());
  Changed();
}

void ThxSpreadSheetTableItem::ApplyBestFit()
{
  if (FVisible) ApplyBestFitCore();
}

// Measures, then resizes only when the result differs from the present size. A result of 0, as
// from a column with nothing to measure, becomes the default size.
void ThxSpreadSheetTableItem::ApplyBestFitCore()
{
  if (!FVisible) return;
  int size = CalculateBestFit();
  if (size == 0) size = FOwner->GetDefaultSize();
  if (size != Size()) SetSize(size);
  // SetSize has just marked the size as custom; clearing the flag afterwards keeps the item
  // automatic, so later changes of its cells can fit it again.
  FIsCustomSize = false;
}

bool ThxSpreadSheetTableItem::HasNonEmptyCells(int AFrom, int ATo) const
{
  bool found = false;
  EnumCells([&](ThxSpreadSheetCell* ACell) {
    if (ACell->Index() < AFrom || ACell->Index() > ATo) return true;
    if (!ACell->IsEmpty()) found = true;
    // The walk goes on only while nothing is found, so the first cell with content ends it. A cell
    // that exists but is empty does not count.
    return !found;
  });
  return found;
}

// Asks for every index below GetCellCount and skips the gaps. Rows override this with a walk over
// their list, which costs only the cells that exist.
void ThxSpreadSheetTableItem::EnumCells(const std::function<bool(ThxSpreadSheetCell*)>& AProc) const
{
  const int count = GetCellCount();
  for (int i = 0; i < count; ++i)
    if (ThxSpreadSheetCell* cell = GetCell(i))
      if (!AProc(cell)) return;
}

QString ThxSpreadSheetTableItem::DisplayText() const { return FOwner->GetItemText(FIndex); }

void ThxSpreadSheetTableItem::Changed() { FOwner->Changed(); }

// Passes a change of the item's style on to its cells: the helper is built from the old and the
// new handle and applied to each collected cell's own style.
void ThxSpreadSheetTableItem::ProcessStyleChanges(ThxSpreadSheetCellStyleHandle* APrev, ThxSpreadSheetCellStyleHandle* ANew)
{
  ThxSpreadSheetTableView* view = View();
  // While the view locks merging, the cells keep their styles and no best fit is asked for.
  if (view->MergeCellStylesLockCount() > 0) return;
  view->BeginUpdate();
  // Ends the update on every way out, exceptions included. A destructor is noexcept by default, so
  // noexcept(false) is needed to let an exception of EndUpdate through.
  struct TEnd { ThxSpreadSheetTableView* V; ~TEnd() noexcept(false) { V->EndUpdate(); } } end{view};
  const ThxSpreadSheetCellStyleMergeHelper helper(APrev, ANew);
  std::vector<ThxSpreadSheetCell*> cells;
  // Collected in full before any is changed, because collecting may itself create cells.
  CollectStyleCells(APrev, cells);
  for (ThxSpreadSheetCell* cell : cells) helper.ProcessCellStyle(cell->Style());
  // A custom size is the user's and is not measured again.
  if (!FIsCustomSize && helper.IsUpdateBestFitNeeded()) BestFitChanged();
}

// ---------------------------------------------------------------------------------------------
// Rows

namespace {
// Rows are ten or a hundred times fewer than cells: slabs of half a megabyte leave less unused.
using TRowPool = hxSpreadSheetBlockPool<sizeof(ThxSpreadSheetTableRow), std::size_t(512) << 10>;
}  // namespace

// The pool's blocks fit exactly one ThxSpreadSheetTableRow, so a derived class of another size
// takes its memory from the global heap.
void* ThxSpreadSheetTableRow::operator new(std::size_t ASize)
{
  return ASize == sizeof(ThxSpreadSheetTableRow) ? TRowPool::Allocate() : ::operator new(ASize);
}

void ThxSpreadSheetTableRow::operator delete(void* APointer, std::size_t ASize) noexcept
{
  // Has to make the same choice as operator new. The virtual destructor supplies the size of the
  // real object, even for a delete through a base pointer.
  if (ASize == sizeof(ThxSpreadSheetTableRow)) TRowPool::Free(APointer);
  else ::operator delete(APointer);
}

// The cells were made with a pointer to this row, so they go while the row is still whole.
ThxSpreadSheetTableRow::~ThxSpreadSheetTableRow() { FCells.Clear(); }

// One past the last column in use, not the number of cells: cells in columns 0 and 5 give 6.
int ThxSpreadSheetTableRow::GetCellCount() const
{
  const ThxSpreadSheetCell* last = FCells.Last();
  return last ? last->Index() + 1 : 0;
}

// Returns the cell at AColumn, making it when there is none; a caller cannot tell the two cases
// apart from the result.
ThxSpreadSheetCell* ThxSpreadSheetTableRow::CreateCell(int AColumn)
{
  // A cell after the last one (readers add a row's cells in column order) is new.
  const ThxSpreadSheetCell* last = FCells.Last();
  // The search is needed only when AColumn is not past the last cell. With the last cell in column
  // 4, a request for 5 goes straight to creation.
  if (last && last->Index() >= AColumn)
    if (ThxSpreadSheetCell* cell = FCells.Find(AColumn)) return cell;
  auto* cell = new ThxSpreadSheetCell(this, AColumn);
  FCells.Insert(cell);
  // Every cell has a column item.
  View()->Columns().CreateItem(AColumn);
  // Comes after the insertion and the column item, since the new cell's style is worked out from
  // its row and column.
  InitializeCell(cell);
  return cell;
}

// The null results send the caller to the ordinary path. For a string the cell stores the bare
// pointer and adds no reference: the caller must add one after success.
ThxSpreadSheetCell* ThxSpreadSheetTableRow::AddReadCell(int AColumn, ThxSpreadSheetCellStyleHandle* AStyle,
                                                     ThxSpreadSheetCellDataType AType, const ThxSpreadSheetCell::TData& AData)
{
  ThxSpreadSheetTableView* view = View();
  ThxCustomSpreadSheet* spreadSheet = view->SpreadSheet();
  // Outside reading, the row and column styles are worked out for a new cell first.
  if (!spreadSheet->State().Contains(sssReadingCells)) return nullptr;
  const ThxSpreadSheetCell* last = FCells.Last();
  if (last && last->Index() >= AColumn && FCells.Find(AColumn)) return nullptr;
  ThxSpreadSheetCellStyleHandle* defaultStyle = spreadSheet->CellStyles().DefaultStyle();
  if (!AStyle) AStyle = defaultStyle;
  auto* cell = new ThxSpreadSheetCell(this, AColumn, AStyle);
  cell->FDataType = AType;
  cell->FData = AData;
  // Works on the cell's own type and data, so both must be set first; the cell joins the list only
  // afterwards.
  ThxSpreadSheetCell::StorableValue(cell->FDataType, cell->FData);
  FCells.Insert(cell);
  view->Columns().CreateItem(AColumn);
  // The row's change takes in the value's: the view's data change recalculates every formula.
  Changed();
  // What a style or a value tells besides: the row's best fit, the view's style change.
  if ((AStyle != defaultStyle || AType != cdtBlank) && !IsCustomSize()) SetBestFitIsDirty(true);
  // The row's signal has already brought the data, layout and modified changes; a style other than
  // the default adds the style change.
  if (AStyle != defaultStyle) view->AddChanges({sscLayout, sscStyle});
  return cell;
}

// All checks come before the first cell is made, so a False leaves the row untouched and the
// caller can add the cells one by one.
bool ThxSpreadSheetTableRow::AddReadCells(const TReadCell* ACells, int ACount)
{
  ThxSpreadSheetTableView* view = View();
  ThxCustomSpreadSheet* spreadSheet = view->SpreadSheet();
  if (ACount <= 0 || !spreadSheet->State().Contains(sssReadingCells)) return false;
  const ThxSpreadSheetCell* last = FCells.Last();
  // The run must start past the last cell: with a last cell in column 4, a run from 5 is taken and
  // one from 4 is refused. No search for existing cells is then needed.
  if (last && last->Index() >= ACells[0].Column) return false;
  // Strictly rising, so duplicates are refused too: columns 5, 7, 7 give False.
  for (int i = 1; i < ACount; ++i)
    if (ACells[i].Column <= ACells[i - 1].Column) return false;
  ThxSpreadSheetCellStyleHandle* defaultStyle = spreadSheet->CellStyles().DefaultStyle();
  ThxSpreadSheetTableColumns& columns = view->Columns();
  if (FCells.Empty()) FCells.Reserve(ACount);
  bool styled = false;
  for (int i = 0; i < ACount; ++i) {
    const TReadCell& read = ACells[i];
    ThxSpreadSheetCellStyleHandle* style = read.Style ? read.Style : defaultStyle;
    styled = styled || style != defaultStyle;
    auto* cell = new ThxSpreadSheetCell(this, read.Column, style);
    cell->FDataType = read.Type;
    cell->FData = read.Data;
    ThxSpreadSheetCell::StorableValue(cell->FDataType, cell->FData);
    FCells.Insert(cell);
    // The cell gets a reference of its own; the one held by the caller stays with the caller.
    if (read.Type == cdtString) read.Data.String->AddRef();
    columns.CreateItem(read.Column);
  }
  // What AddReadCell tells for each cell, once for the run: the changes are sets, told again they
  // change nothing.
  Changed();
  // No test for blank cells as in AddReadCell: the accepted types all carry a value, so each run
  // can affect the height.
  if (!IsCustomSize()) SetBestFitIsDirty(true);
  if (styled) view->AddChanges({sscLayout, sscStyle});
  return true;
}

// Tries the reading path with a blank value first. Outside reading, or when the cell exists, it
// creates or finds the cell and then sets the style, if one is given.
ThxSpreadSheetCell* ThxSpreadSheetTableRow::CreateCell(int AColumn, ThxSpreadSheetCellStyleHandle* AStyle)
{
  ThxSpreadSheetCell::TData data{};
  data.Int64 = 0;
  if (ThxSpreadSheetCell* cell = AddReadCell(AColumn, AStyle, cdtBlank, data)) return cell;
  ThxSpreadSheetCell* cell = CreateCell(AColumn);
  if (AStyle) cell->SetStyleHandle(AStyle);
  return cell;
}

ThxSpreadSheetCell* ThxSpreadSheetTableRow::CreateCell(int AColumn, ThxSpreadSheetCellStyleHandle* AStyle, double AValue)
{
  ThxSpreadSheetCell::TData data{};
  data.Int64 = 0;
  data.Float = AValue;
  // On success the number is already in the cell, so SetAsFloat and its notifications are not
  // needed.
  if (ThxSpreadSheetCell* cell = AddReadCell(AColumn, AStyle, cdtFloat, data)) return cell;
  ThxSpreadSheetCell* cell = CreateCell(AColumn, AStyle);
  cell->SetAsFloat(AValue);
  return cell;
}

ThxSpreadSheetCell* ThxSpreadSheetTableRow::CreateCell(int AColumn, ThxSpreadSheetCellStyleHandle* AStyle,
                                                    ThxSpreadSheetSharedString* AValue)
{
  ThxSpreadSheetCell::TData data{};
  data.Int64 = 0;
  data.String = AValue;
  // A null string skips the reading path, which would store it as a string cell without a text,
  // and goes to SetAsSharedString.
  ThxSpreadSheetCell* cell = AValue ? AddReadCell(AColumn, AStyle, cdtString, data) : nullptr;
  if (cell) {
    // Pays for the pointer AddReadCell stored. The slower path below must not do this, as it hands
    // the string to SetAsSharedString.
    AValue->AddRef();
    return cell;
  }
  cell = CreateCell(AColumn, AStyle);
  cell->SetAsSharedString(AValue);
  return cell;
}

void ThxSpreadSheetTableRow::InitializeCell(ThxSpreadSheetCell* ACell)
{
  // While cells are being read their styles come from the reader, so none is worked out from the
  // row and column.
  if (!View()->SpreadSheet()->State().Contains(sssReadingCells)) ThxSpreadSheetCellStyleHelper::Calculate(ACell);
  Changed();
}

void ThxSpreadSheetTableRow::EnumCells(const std::function<bool(ThxSpreadSheetCell*)>& AProc) const
{
  for (int i = 0; i < FCells.Count(); ++i)
    if (!AProc(FCells.ItemAt(i))) return;
}

// Starts from the default height, so the result is never below it: with a default of 20, cells of
// 15 and 34 give 34, and a cell of 15 alone gives 20.
int ThxSpreadSheetTableRow::CalculateBestFit()
{
  int result = FOwner->GetDefaultSize();
  const hxFontMetrics& metrics = hxGetFontMetrics();
  for (int i = 0; i < FCells.Count(); ++i) {
    ThxSpreadSheetCell* cell = FCells.ItemAt(i);
    ThxSpreadSheetTextMeasureCell measure;
    measure.Cell = cell;
    measure.DisplayText = cell->DisplayText();
    measure.Style = cell->StyleHandle();
    measure.MultiLine = cell->IsMultiline();
    // The column's present width goes into the measurement, since the height of wrapped text
    // depends on it.
    measure.Width = View()->Columns().GetItemSize(cell->ColumnIndex());
    measure.Height = Size();
    int height = 0;
    hxSpreadSheetTextService().MeasureSize(metrics, measure, nullptr, &height);
    result = std::max(result, height);
  }
  return result;
}

void ThxSpreadSheetTableRow::ApplyBestFitCore()
{
  ThxSpreadSheetTableItem::ApplyBestFitCore();
  FBestFitIsDirty = false;
}

// Only marks the row and signals. The measuring waits for CalculateAutoHeight, so many changes
// cost one measurement.
void ThxSpreadSheetTableRow::BestFitChanged()
{
  FBestFitIsDirty = true;
  Changed();
}

// The used range may have shrunk, so the view is told to look at its dimension again. Column items
// made for the cells stay.
void ThxSpreadSheetTableRow::ClearCells()
{
  FCells.Clear();
  View()->AddPendingChanges(sscDimension);
}

// Walking the column items reaches every cell of the row, because creating a cell also creates its
// column item.
void ThxSpreadSheetTableRow::CollectStyleCells(ThxSpreadSheetCellStyleHandle* APrev, std::vector<ThxSpreadSheetCell*>& ACells)
{
  ThxSpreadSheetCellStyleHandle* defaultStyle = View()->SpreadSheet()->CellStyles().DefaultStyle();
  ThxSpreadSheetTableColumns& columns = View()->Columns();
  for (int p = 0; p < columns.Count(); ++p) {
    ThxSpreadSheetTableItem* column = columns.ItemAt(p);
    ThxSpreadSheetCell* cell = GetCell(column->Index());
    // A styled column crosses the row here without a cell. One is made to hold the combination of
    // both styles; where the column has the default style, none is needed.
    if (!cell && column->StyleHandle() != defaultStyle) {
      cell = CreateCell(column->Index());
      // When the row had the default style before, the crossing looked like the column. The cell
      // therefore starts from the column's style, and the caller then applies the row's difference
      // to it.
      if (APrev == defaultStyle) cell->SetStyleHandle(column->StyleHandle());
    }
    if (cell) ACells.push_back(cell);
  }
}

// ---------------------------------------------------------------------------------------------
// Columns

void ThxSpreadSheetTableColumns::ShiftItemIndexesOnly(int AFromIndex, int ADelta)
{
  // Read by ThxSpreadSheetTableColumn::ShiftIndex during the call below. It must be cleared on an
  // exception too, or later shifts would leave the cells behind.
  FShiftingItemsOnly = true;
  try {
    ShiftIndexes(AFromIndex, ADelta);
  } catch (...) {
    FShiftingItemsOnly = false;
    throw;
  }
  FShiftingItemsOnly = false;
}

// Moves the column and, unless only items are being shifted, its cell in every row. A shift of
// column 3 by 2 takes each cell from 3 to 5.
void ThxSpreadSheetTableColumn::ShiftIndex(int ADelta)
{
  if (static_cast<ThxSpreadSheetTableColumns*>(FOwner)->IsShiftingItemsOnly()) {
    FIndex += ADelta;
    return;
  }
  ThxSpreadSheetTableRows& rows = View()->Rows();
  for (int p = 0; p < rows.Count(); ++p) {
    auto* row = static_cast<ThxSpreadSheetTableRow*>(rows.ItemAt(p));
    if (ThxSpreadSheetCell* cell = row->GetCell(FIndex)) {
      // The row's list is ordered by column, so the cell leaves it before its index changes and is
      // inserted again at its new place.
      row->Cells()->Unlink(cell);
      cell->FColumnIndex += ADelta;
      row->Cells()->Insert(cell);
    }
  }
  // Last, because the loop finds the cells by the old index.
  FIndex += ADelta;
}

// A row that does not exist has no cells, so the answer is null and no row is created.
ThxSpreadSheetCell* ThxSpreadSheetTableColumn::GetCell(int ARow) const
{
  const ThxSpreadSheetTableRow* row = View()->Rows().GetItem(ARow);
  return row ? row->GetCell(FIndex) : nullptr;
}

// An upper bound for the walk by index, taken from the sheet's used range; it is not a count of
// this column's cells.
int ThxSpreadSheetTableColumn::GetCellCount() const { return View()->Dimensions().Bottom + 1; }

// Creates the row as well when it is missing.
ThxSpreadSheetCell* ThxSpreadSheetTableColumn::CreateCell(int ARow) { return View()->Rows().CreateItem(ARow)->CreateCell(FIndex); }

bool ThxSpreadSheetTableColumn::HasCells() const
{
  const ThxSpreadSheetTableRows& rows = View()->Rows();
  for (int p = 0; p < rows.Count(); ++p)
    if (static_cast<ThxSpreadSheetTableRow*>(rows.ItemAt(p))->GetCell(FIndex)) return true;
  return false;
}

// Starts from 0, unlike the rows: a column may become narrower than the default, and 0 tells
// ApplyBestFitCore that there was nothing to measure.
int ThxSpreadSheetTableColumn::CalculateBestFit()
{
  int result = 0;
  const hxFontMetrics& metrics = hxGetFontMetrics();
  const ThxSpreadSheetTableRows& rows = View()->Rows();
  for (int p = 0; p < rows.Count(); ++p) {
    auto* row = static_cast<ThxSpreadSheetTableRow*>(rows.ItemAt(p));
    ThxSpreadSheetCell* cell = row->GetCell(FIndex);
    if (!cell) continue;
    ThxSpreadSheetTextMeasureCell measure;
    measure.Cell = cell;
    measure.DisplayText = cell->DisplayText();
    measure.Style = cell->StyleHandle();
    measure.MultiLine = cell->IsMultiline();
    measure.Width = Size();
    measure.Height = row->Size();
    int width = 0;
    hxSpreadSheetTextService().MeasureSize(metrics, measure, &width, nullptr);
    result = std::max(result, width);
  }
  return result;
}

// The counterpart of the row's method: a styled row without a cell in this column gets one,
// starting from the row's style if the column had the default before.
void ThxSpreadSheetTableColumn::CollectStyleCells(ThxSpreadSheetCellStyleHandle* APrev, std::vector<ThxSpreadSheetCell*>& ACells)
{
  ThxSpreadSheetCellStyleHandle* defaultStyle = View()->SpreadSheet()->CellStyles().DefaultStyle();
  ThxSpreadSheetTableRows& rows = View()->Rows();
  for (int p = 0; p < rows.Count(); ++p) {
    auto* row = static_cast<ThxSpreadSheetTableRow*>(rows.ItemAt(p));
    ThxSpreadSheetCell* cell = row->GetCell(FIndex);
    if (!cell && row->StyleHandle() != defaultStyle) {
      cell = row->CreateCell(FIndex);
      if (APrev == defaultStyle) cell->SetStyleHandle(row->StyleHandle());
    }
    if (cell) ACells.push_back(cell);
  }
}

// ---------------------------------------------------------------------------------------------
// Lists

ThxSpreadSheetTableItems::ThxSpreadSheetTableItems(ThxSpreadSheetTableView* AView)
  : FView(AView), FGroups(std::make_unique<ThxSpreadSheetTableItemGroups>(this)) {}

ThxSpreadSheetTableItems::~ThxSpreadSheetTableItems()
{
  // The groups were built on this list, so they go before its items.
  FGroups.reset();
  Clear();
}

// Safe to repeat for one index: an existing item is returned unchanged, a new one passes to the
// list, which owns it.
ThxSpreadSheetTableItem* ThxSpreadSheetTableItems::CreateItem(int AIndex)
{
  if (ThxSpreadSheetTableItem* item = Find(AIndex)) return item;
  return &Insert(CreateItemObject(AIndex));
}

int ThxSpreadSheetTableItems::GetItemSize(int AIndex) const
{
  const ThxSpreadSheetTableItem* item = Find(AIndex);
  return item ? item->Size() : GetDefaultSize();
}

// Looks through hiding: a hidden item with an own size of 30 gives 30 here and 0 from GetItemSize.
int ThxSpreadSheetTableItems::GetItemStoredSize(int AIndex) const
{
  const ThxSpreadSheetTableItem* item = Find(AIndex);
  if (!item) return GetDefaultSize();
  if (item->Visible()) return item->Size();
  return item->DefaultSize() ? GetDefaultSize() : item->CustomSize();
}

// Goes by size, not by the flag alone: an item that is shown but has size 0 is not visible here.
bool ThxSpreadSheetTableItems::IsItemVisible(int AIndex) const
{
  const ThxSpreadSheetTableItem* item = Find(AIndex);
  return !item || item->Size() >= 1;
}

// Subtracts the hidden items from the length of the range, both ends included: of 2 to 6, with
// item 4 hidden, 4 remain. It goes by the flag, so a shown item of size 0 still counts.
int ThxSpreadSheetTableItems::CountVisibleItems(int AFrom, int ATo) const
{
  if (ATo < AFrom) return 0;
  int result = ATo - AFrom + 1;
  ForEachInRange(AFrom, ATo, [&](const ThxSpreadSheetTableItem& AItem) {
    if (!AItem.Visible()) --result;
  });
  return result;
}

// Adds up the sizes from start to finish, both included, visiting only existing items. With a
// default of 20, item 3 of size 50 and item 4 hidden, 2 to 5 gives 50 + 0 + 2 * 20 = 90.
qint64 ThxSpreadSheetTableItems::GetDistance(int AStartIndex, int AFinishIndex) const
{
  const int limit = GetMaxItemIndex() + 1;
  AStartIndex = std::min(AStartIndex, limit);
  AFinishIndex = std::min(AFinishIndex, limit);
  if (AFinishIndex < AStartIndex) return 0;
  qint64 result = 0;
  int existing = 0;
  const int defaultSize = GetDefaultSize();
  ForEachInRange(AStartIndex, AFinishIndex, [&](const ThxSpreadSheetTableItem& AItem) {
    result += AItem.Size();
    ++existing;
  });
  // Widened before the multiplication, which could overflow an int for a whole sheet of rows.
  result += qint64(AFinishIndex - AStartIndex + 1 - existing) * defaultSize;
  return result;
}

void ThxSpreadSheetTableItems::BeforeResize()
{
  if (ThxSpreadSheetContainers* containers = hxSpreadSheetContainers(FView)) containers->StoreBounds();
}

void ThxSpreadSheetTableItems::AfterResize()
{
  if (ThxSpreadSheetContainers* containers = hxSpreadSheetContainers(FView)) containers->RestoreBounds();
}

// The distance from the start of the sheet to the item. The last answer is kept and extended: with
// 20 throughout, position 5 is 100, and position 8 then adds only items 5 to 7 for 160. A smaller
// index starts again from 0.
qint64 ThxSpreadSheetTableItems::GetPosition(int AIndex) const
{
  if (AIndex < 0) return 0;
  if (AIndex < FPrevIndex) {
    FPrevIndex = 0;
    FPrevSize = 0;
  }
  FPrevSize += GetDistance(FPrevIndex, AIndex - 1);
  FPrevIndex = AIndex;
  qint64 result = FPrevSize;
  const int frozen = GetFrozenIndex();
  // Added to the result and not to FPrevSize; kept in the cache, it would be counted again by
  // later calls.
  if (frozen >= 0 && frozen < AIndex) result += FView->SpreadSheet()->OptionsView().FrozenPaneSeparatorWidth() - 1;
  return result;
}

// Finds the item where a distance ends, counted from the neighbour of AStartIndex, not from that
// item. From 4 over 50 with sizes of 20, items 5, 6 and 7 leave 30, 10 and -10, so the answer is
// 7. A distance of 0 gives the next index.
int ThxSpreadSheetTableItems::GetItemIndexFromDistance(int AStartIndex, int ADistance) const
{
  const int step = ADistance < 0 ? -1 : 1;
  int index = AStartIndex + step;
  if (ADistance == 0) return index;
  // Widened before the absolute value is taken, as the lowest int has no positive counterpart.
  qint64 remaining = std::abs(qint64(ADistance));
  const int maxIndex = GetMaxItemIndex();
  while (index >= 1 && index <= maxIndex - 1) {
    remaining -= GetItemSize(index);
    if (remaining <= 0) break;
    index += step;
  }
  return index;
}

// Returns AIndex itself when no visible item lies in that direction, so callers can compare to see
// whether there was a move.
int ThxSpreadSheetTableItems::GetNextVisibleItemIndex(int AIndex, bool AGoForward) const
{
  const int maxIndex = GetMaxItemIndex();
  const int step = AGoForward ? 1 : -1;
  for (int index = AIndex + step; index >= 0 && index <= maxIndex; index += step) {
    const ThxSpreadSheetTableItem* item = Find(index);
    if (!item) return index;  // a missing item is visible
    if (item->Size() >= 1) return index;
  }
  return AIndex;
}

// Applies a drag of the item's border. Shrinking past 0 goes on into the items before it; growing
// in front of hidden items opens the last of these.
void ThxSpreadSheetTableItems::ResizeItem(int AIndex, int ADelta)
{
  if (ADelta <= 0) {
    int delta = ADelta;
    while (AIndex >= 0 && delta < 0) {
      ThxSpreadSheetTableItem* item = CreateItem(AIndex);
      const int size = item->Size();
      item->SetSize(std::max(0, size + delta));
      // Carries over what the item could not give. With item 3 at 30, item 2 at 40 and a delta of
      // -50, item 3 becomes 0, -20 is left, item 2 becomes 20 and the loop ends.
      delta = size + delta < 0 ? size + delta : 0;
      --AIndex;
    }
    return;
  }
  if (AIndex + 1 > GetMaxItemIndex() || IsItemVisible(AIndex + 1)) {
    ThxSpreadSheetTableItem* item = CreateItem(AIndex);
    item->SetSize(item->Size() + ADelta);
    return;
  }
  int last = AIndex + 1;
  while (last + 1 <= GetMaxItemIndex() && !IsItemVisible(last + 1)) ++last;
  // With items 3 and 4 hidden, dragging item 2 by 15 shows item 4 at 15 and leaves item 2 and item
  // 3 as they are.
  CreateItem(last)->SetSize(ADelta);
}

// The position cache is valid only for unchanged sizes, so code that writes size fields directly
// has to call this.
void ThxSpreadSheetTableItems::Changed()
{
  FPrevIndex = 0;
  FPrevSize = 0;
  FView->AddChanges({sscData, sscLayout, sscModified});
}

// Rows ------------------------------------------------------------------------------------------

std::unique_ptr<ThxSpreadSheetTableItem> ThxSpreadSheetTableRows::CreateItemObject(int AIndex)
{
  return std::unique_ptr<ThxSpreadSheetTableItem>(new ThxSpreadSheetTableRow(this, AIndex));
}

int ThxSpreadSheetTableRows::GetDefaultSize() const
{
  // The option holds the height at the view's scale factor: 30 stored at 150 reads as 20. The
  // lower bound of 1 keeps the divisor from being 0.
  return MulDiv(FView->Options().DefaultRowHeight(), 100, std::max(1, FView->ScaleFactor()));
}

// The command is added before the option changes, so it can still take the old size, and only when
// the size differs.
void ThxSpreadSheetTableRows::SetDefaultSize(int AValue)
{
  if (AValue != GetDefaultSize())
    if (ThxSpreadSheetHistory* history = hxSpreadSheetImplicitRecordingHistory(FView))
      history->AddCommand(std::make_unique<ThxSpreadSheetHistoryChangeDefaultSizeCommand>(this));
  FView->Options().SetDefaultRowHeight(MulDiv(AValue, FView->ScaleFactor(), 100));
}

int ThxSpreadSheetTableRows::GetFrozenIndex() const { return FView->FrozenRow(); }

ThxSpreadSheetTableItems& ThxSpreadSheetTableRows::GetOppositeItems() const { return FView->Columns(); }

bool ThxSpreadSheetTableRows::IsItemSelected(int AIndex) const { return FView->Selection().IsRowSelected(AIndex); }

// Measures only rows marked dirty. With the option off the marks stay, so the rows are still
// fitted once it is on.
void ThxSpreadSheetTableRows::CalculateAutoHeight()
{
  if (!FView->SpreadSheet()->OptionsView().CellAutoHeight()) return;
  // Heights that follow the cells are no step of their own: undoing the cells' change brings them back.
  ThxSpreadSheetHistorySuspend suspend(FView->SpreadSheet()->History());
  FView->BeginUpdate();
  // Declared after the suspension and so destroyed before it: the update ends while the history is
  // still suspended.
  struct TEnd { ThxSpreadSheetTableView* V; ~TEnd() noexcept(false) { V->EndUpdate(); } } end{FView};
  for (int p = 0; p < Count(); ++p) {
    auto* row = static_cast<ThxSpreadSheetTableRow*>(ItemAt(p));
    if (!row->BestFitIsDirty()) continue;
    if (!row->IsCustomSize()) row->ApplyBestFitCore();
    // Cleared for custom heights too, which keep their size but need no second look.
    row->SetBestFitIsDirty(false);
  }
}

void ThxSpreadSheetTableRows::SetBestFitDirty()
{
  for (int p = 0; p < Count(); ++p) static_cast<ThxSpreadSheetTableRow*>(ItemAt(p))->SetBestFitIsDirty(true);
}

void ThxSpreadSheetTableRows::ClearCells()
{
  for (int p = 0; p < Count(); ++p) static_cast<ThxSpreadSheetTableRow*>(ItemAt(p))->ClearCells();
}

void ThxSpreadSheetTableRows::DropCellStrings() noexcept
{
  // Rows of a cell or two, each a list of its own, are fetched a few rows ahead: the row, then its
  // list, then its first cell.
  constexpr int Distance = 4;
  const int count = Count();
  ThxSpreadSheetCellStringReleaser strings;
  auto row = [this](int APosition) { return static_cast<ThxSpreadSheetTableRow*>(ItemAt(APosition)); };
  for (int p = 0; p < count; ++p) {
    // At row p this fetches row p + 12, the list of row p + 8 and the first cell of row p + 4.
    // Each stage follows a pointer that the stage before it requested four rows earlier.
    if (p + 3 * Distance < count) __builtin_prefetch(row(p + 3 * Distance));
    if (p + 2 * Distance < count) row(p + 2 * Distance)->Cells()->Prefetch(0);
    if (p + Distance < count) row(p + Distance)->Cells()->Prefetch(1);
    row(p)->Cells()->DropStrings(strings);
  }
}

void ThxSpreadSheetTableRows::ForEachCell(const TRect& AArea, const std::function<bool(ThxSpreadSheetCell*)>& AProc, bool ARowsForward,
                                         bool ACellsForward) const
{
  bool goOn = true;
  ForEachInRange(AArea.Top, AArea.Bottom, [&](ThxSpreadSheetTableItem& AItem) -> bool {
    auto& row = static_cast<ThxSpreadSheetTableRow&>(AItem);
    // The inner walk's result is passed out as the outer one's, so a False from AProc stops the
    // rows as well as the cells.
    goOn = row.Cells()->ForEachInRange(AArea.Left, AArea.Right, [&](ThxSpreadSheetCell* ACell) { return AProc(ACell); }, ACellsForward);
    return goOn;
  }, ARowsForward);
}

// Columns ---------------------------------------------------------------------------------------

std::unique_ptr<ThxSpreadSheetTableItem> ThxSpreadSheetTableColumns::CreateItemObject(int AIndex)
{
  return std::make_unique<ThxSpreadSheetTableColumn>(this, AIndex);
}

ThxSpreadSheetTableColumn* ThxSpreadSheetTableColumns::CreateItem(const QString& AName)
{
  return CreateItem(FView->StringToColumnIndex(AName));
}

int ThxSpreadSheetTableColumns::GetDefaultSize() const
{
  // Scaled like the row height: the option's value times 100 over the scale factor, which is held
  // at 1 or more.
  return MulDiv(FView->Options().DefaultColumnWidth(), 100, std::max(1, FView->ScaleFactor()));
}

void ThxSpreadSheetTableColumns::SetDefaultSize(int AValue)
{
  if (AValue != GetDefaultSize())
    if (ThxSpreadSheetHistory* history = hxSpreadSheetImplicitRecordingHistory(FView))
      history->AddCommand(std::make_unique<ThxSpreadSheetHistoryChangeDefaultSizeCommand>(this));
  // Converts back to the stored scale: a width of 20 at a factor of 150 is kept as 30.
  FView->Options().SetDefaultColumnWidth(MulDiv(AValue, FView->ScaleFactor(), 100));
}

int ThxSpreadSheetTableColumns::GetFrozenIndex() const { return FView->FrozenColumn(); }

QString ThxSpreadSheetTableColumns::GetItemText(int AIndex) const
{
  // The name follows the workbook's reference style, so the same index gives another text when
  // that option changes.
  return ThxSpreadSheetColumnReferences::NameByIndex(AIndex, FView->SpreadSheet()->OptionsView().R1C1Reference());
}

ThxSpreadSheetTableItems& ThxSpreadSheetTableColumns::GetOppositeItems() const { return FView->Rows(); }

bool ThxSpreadSheetTableColumns::IsItemSelected(int AIndex) const { return FView->Selection().IsColumnSelected(AIndex); }
