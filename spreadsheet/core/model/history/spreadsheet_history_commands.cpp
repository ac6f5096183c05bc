/*
 * Records edits of a spreadsheet as commands that can be undone and redone. A command copies the
 * state of its target when it is built or initialized, so it has to exist before the edit it
 * covers. Toggle then reads the present state, applies the stored one and keeps the present one in
 * its place, which lets the same call serve both directions. Targets are found again by sheet and
 * index, by path in the group tree or by caption and scope, because the objects themselves may be
 * deleted and remade between two steps. A per-thread counter tells implicit recording to stand
 * back while explicit recording is under way.
 */
#include "spreadsheet/core/model/cells/spreadsheet_default_cell_style.h"
#include "spreadsheet/core/model/history/spreadsheet_history_commands.h"
#include "spreadsheet/core/model/history/spreadsheet_history_implicit.h"

#include "platform/core/stream_fields.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/cells/spreadsheet_default_cell_style.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/editing/spreadsheet_cells_modification.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_outline_groups.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"

namespace {
// The version of the private state streams.
constexpr quint32 StateStreamVersion = 16;

// Passes the sheet through the map and narrows the result. When the map gives back null or a view
// that is not a table view, the result is null, which the cell commands' sheet checks then treat
// as nothing to do.
ThxSpreadSheetTableView* MapSheet(ThxSpreadSheetTableView* ASheet,
                                  const std::function<ThxSpreadSheetCustomView*(ThxSpreadSheetCustomView*)>& AMap)
{
  return dynamic_cast<ThxSpreadSheetTableView*>(AMap(ASheet));
}

}  // namespace

// Returns the history that can take a command now, or null when there is no view, no spreadsheet,
// or a history that refuses commands. The cast also yields null when the spreadsheet's history is
// of another class, so callers need to test just the one pointer.
ThxSpreadSheetHistory* hxSpreadSheetRecordingHistory(const ThxSpreadSheetCustomView* AView)
{
  if (!AView || !AView->SpreadSheet() || !AView->SpreadSheet()->History().CanAddCommand()) return nullptr;
  auto* history = dynamic_cast<ThxSpreadSheetHistory*>(&AView->SpreadSheet()->History());
  return history && history->CanAddCommand() ? history : nullptr;
}

namespace {
// Depth of explicit recording on this thread. It is a counter rather than a flag so that scopes
// can nest: after two begins and one end it stands at 1, and implicit recording is still held off.
thread_local int GExplicitRecording = 0;
}  // namespace

// Used where a change would record itself. It gives null while an explicit scope is open, so an
// operation that has put its own command in the history does not get a second one for the same
// change.
ThxSpreadSheetHistory* hxSpreadSheetImplicitRecordingHistory(const ThxSpreadSheetCustomView* AView)
{
  return GExplicitRecording > 0 ? nullptr : hxSpreadSheetRecordingHistory(AView);
}

bool hxSpreadSheetRecordsExplicitly() { return GExplicitRecording > 0; }
// Has to be paired with an end on the same thread, since the counter is thread-local. An end left
// out would keep implicit recording off for that thread.
void hxSpreadSheetBeginExplicitRecording() { ++GExplicitRecording; }
void hxSpreadSheetEndExplicitRecording() { --GExplicitRecording; }
// The scope object ties the pair to its lifetime, so the count comes down again on early returns
// and on exceptions.
ThxSpreadSheetExplicitRecordingScope::ThxSpreadSheetExplicitRecordingScope() { hxSpreadSheetBeginExplicitRecording(); }
ThxSpreadSheetExplicitRecordingScope::~ThxSpreadSheetExplicitRecordingScope() { hxSpreadSheetEndExplicitRecording(); }

// To be called before the cell is changed, since the command copies the cell's state in its
// constructor. The cell need not exist: its absence is recorded too, and undo then removes what
// was made.
void hxSpreadSheetRecordCellChange(ThxSpreadSheetTableView* AView, int ARow, int AColumn)
{
  hxSpreadSheetRecord(AView, [&] { return std::make_unique<ThxSpreadSheetHistoryChangeCellCommand>(AView, ARow, AColumn); });
}

// Records the cells that exist in the area, one command for each. Positions without a cell get no
// command, so cells that the coming edit creates there are not covered by this call.
void hxSpreadSheetRecordCellsChange(ThxSpreadSheetTableView* AView, const TRect& AArea)
{
  ThxSpreadSheetHistory* history = hxSpreadSheetRecordingHistory(AView);
  if (!history) return;
  // The cells are gathered first and the commands added afterwards, so the history is not touched
  // while the sheet is still walking its cells.
  std::vector<ThxSpreadSheetCell*> cells;
  AView->ForEachCell(AArea, [&](ThxSpreadSheetCell* ACell) {
    cells.push_back(ACell);
    return true;
  });
  for (ThxSpreadSheetCell* cell : cells) history->AddCommand(std::make_unique<ThxSpreadSheetHistoryChangeCellCommand>(cell));
}

// ---------------------------------------------------------------------------------------------
// Cells

ThxSpreadSheetHistoryCellCommand::ThxSpreadSheetHistoryCellCommand(ThxSpreadSheetTableView* AView, int ARow, int AColumn)
  : FSheet(AView), FRow(ARow), FColumn(AColumn)
{
}

ThxSpreadSheetHistoryCellCommand::ThxSpreadSheetHistoryCellCommand(const ThxSpreadSheetCell* ACell)
  : FSheet(ACell->View()), FRow(ACell->RowIndex()), FColumn(ACell->ColumnIndex())
{
}

ThxSpreadSheetHistoryActionClass ThxSpreadSheetHistoryCellCommand::ActionClass() const
{
  return hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryEditCellAction>();
}

// Two commands are compatible when they aim at the same cell of the same sheet. A style command
// counts as well if it aims at that cell.
bool ThxSpreadSheetHistoryCellCommand::CompatibleWith(const ThxSpreadSheetHistoryCustomCommand* ACommand) const
{
  if (const auto* cell = dynamic_cast<const ThxSpreadSheetHistoryCellCommand*>(ACommand))
    return cell->FSheet == FSheet && cell->FRow == FRow && cell->FColumn == FColumn;
  // The null item list restricts the match to cell styles. Without it, the style of a row or
  // column item could be taken for that of a cell with matching indexes.
  if (const auto* style = dynamic_cast<const ThxSpreadSheetHistoryChangeCellStyleCommand*>(ACommand))
    return style->SameTarget(FSheet, nullptr, FRow, FColumn);
  return false;
}

// The cell is looked up anew at each call and no pointer to it is kept, because undo and redo free
// and recreate cells.
ThxSpreadSheetCell* ThxSpreadSheetHistoryCellCommand::GetCell() const { return FSheet ? FSheet->GetCell(FRow, FColumn) : nullptr; }

// Swaps the stored sheet for its replacement, so that the command does not go on pointing at a
// view that has been replaced.
void ThxSpreadSheetHistoryCellCommand::ViewsReplaced(const std::function<ThxSpreadSheetCustomView*(ThxSpreadSheetCustomView*)>& AMap)
{
  FSheet = MapSheet(FSheet, AMap);
}

// Notes what is there before the cell is made, and so has to run ahead of the creation. Run later,
// it would find the new cell and its row and column, and undo would leave them in place.
void ThxSpreadSheetHistoryCreateCellCommand::Initialize()
{
  FCellExisted = GetCell() != nullptr;
  FRowExisted = FSheet && FSheet->Rows().GetItem(FRow);
  FColumnExisted = FSheet && FSheet->Columns().GetItem(FColumn);
}

void ThxSpreadSheetHistoryCreateCellCommand::Undo()
{
  if (FCellExisted || !FSheet) return;
  // The cell goes before the row and column are looked at, since HasCells would otherwise still
  // count it and both would stay.
  hxSpreadSheetFreeCell(GetCell());
  // A row that came into being with the cell is removed with it, unless other cells have been put
  // there since. For example, if creating a cell also made row 5, undo deletes row 5 only when it
  // is empty again. The column is handled the same way.
  if (!FRowExisted)
    if (ThxSpreadSheetTableRow* row = FSheet->Rows().GetItem(FRow); row && !row->HasCells()) FSheet->Rows().DeleteItem(FRow);
  if (!FColumnExisted)
    if (ThxSpreadSheetTableColumn* column = FSheet->Columns().GetItem(FColumn); column && !column->HasCells())
      FSheet->Columns().DeleteItem(FColumn);
  FSheet->AddPendingChanges(sscDimension);
  FSheet->AddChanges({sscData, sscLayout});
}

void ThxSpreadSheetHistoryCreateCellCommand::Redo()
{
  if (!FCellExisted && FSheet) FSheet->CreateCell(FRow, FColumn);
}

ThxSpreadSheetHistoryChangeCellCommand::ThxSpreadSheetHistoryChangeCellCommand(ThxSpreadSheetTableView* AView, int ARow, int AColumn)
  : ThxSpreadSheetHistoryCellCommand(AView, ARow, AColumn)
{
  Capture(FState);
}

ThxSpreadSheetHistoryChangeCellCommand::ThxSpreadSheetHistoryChangeCellCommand(const ThxSpreadSheetCell* ACell)
  : ThxSpreadSheetHistoryCellCommand(ACell)
{
  Capture(FState);
}

ThxSpreadSheetHistoryChangeCellCommand::~ThxSpreadSheetHistoryChangeCellCommand() = default;

// Fills the state from the cell as it is now. The fields are reset first, so for a missing cell
// the result is just Exists set to false, with no data, no style and no array area.
void ThxSpreadSheetHistoryChangeCellCommand::Capture(TState& AState) const
{
  AState.Data.Clear();
  AState.Style = Ref<ThxSpreadSheetCellStyleHandle>();
  AState.ArrayArea = hxSpreadSheetInvalidArea();
  const ThxSpreadSheetCell* cell = GetCell();
  AState.Exists = cell != nullptr;
  if (!cell) return;
  hxStreamWriter writer(AState.Data, StateStreamVersion);
  cell->SaveToStream(writer);
  // The counted reference keeps the style alive for as long as the command holds it, even if no
  // cell uses it any more.
  AState.Style = Ref<ThxSpreadSheetCellStyleHandle>(cell->StyleHandle());
  // The cell's stream holds the formula's text, not the area it is the array formula of.
  if (cell->IsFormula() && cell->AsFormula()->IsArrayFormula()) {
    TRect area;
    FSheet->FindArrayFormula(FRow, FColumn, area);
    // The area is kept just for the cell at its top left corner. With an array formula over B2:C3,
    // the command for B2 stores the area, while the one for C3 does not and so will not register
    // the formula a second time.
    if (area.Left == FColumn && area.Top == FRow) AState.ArrayArea = area;
  }
}

// Brings the cell to the given state. A state without a cell frees the present one; otherwise the
// cell is created if need be and loaded from the stream.
void ThxSpreadSheetHistoryChangeCellCommand::Apply(const TState& AState)
{
  if (!FSheet) return;
  if (!AState.Exists) {
    hxSpreadSheetFreeCell(GetCell());
    FSheet->AddPendingChanges(sscDimension);
    FSheet->AddChanges({sscData, sscLayout});
    return;
  }
  ThxSpreadSheetCell* cell = FSheet->CreateCell(FRow, FColumn);
  hxMemoryStream data(AState.Data.Data());
  // The reader has to use the same version as the writer in Capture, as both must agree on the
  // layout of the data.
  hxStreamReader reader(data, StateStreamVersion);
  cell->LoadFromStream(reader);
  if (AState.Style) cell->SetStyleHandle(AState.Style.Get());
  // This comes after the load because the formula object to register exists only once the cell has
  // its contents back.
  if (AState.ArrayArea != hxSpreadSheetInvalidArea() && cell->IsFormula()) FSheet->RegisterArrayFormula(cell->AsFormula(), AState.ArrayArea);
}

void ThxSpreadSheetHistoryChangeCellCommand::Toggle()
{
  // The present state must be taken before Apply, which overwrites the cell. It then becomes the
  // stored state, so the next call goes the other way: a cell changed from 1 to 2 is set to 1
  // while 2 is kept for redo.
  TState current;
  Capture(current);
  Apply(FState);
  FState.Exists = current.Exists;
  FState.Data.SetData(current.Data.Data());
  FState.Style = current.Style;
  FState.ArrayArea = current.ArrayArea;
}

ThxSpreadSheetHistoryAbstractChangeCellStyleCommand::~ThxSpreadSheetHistoryAbstractChangeCellStyleCommand() = default;

void ThxSpreadSheetHistoryAbstractChangeCellStyleCommand::Toggle()
{
  // Held by a counted reference, so that the old style survives being replaced on the target in
  // the next step.
  const Ref<ThxSpreadSheetCellStyleHandle> current(GetTargetStyle());
  if (FStyle) SetTargetStyle(FStyle.Get());
  FStyle = current;
}

ThxSpreadSheetHistoryChangeCellStyleCommand::ThxSpreadSheetHistoryChangeCellStyleCommand(const ThxSpreadSheetCell* ACell)
  : FSheet(ACell->View()), FRow(ACell->RowIndex()), FColumn(ACell->ColumnIndex())
{
  FStyle = Ref<ThxSpreadSheetCellStyleHandle>(ACell->StyleHandle());
}

// The item form keeps the list the item belongs to and uses FRow for the item's index in that
// list, be it a list of rows or of columns. A non-null FItems is what tells this form from the
// cell form in the other methods.
ThxSpreadSheetHistoryChangeCellStyleCommand::ThxSpreadSheetHistoryChangeCellStyleCommand(const ThxSpreadSheetTableItem* AItem)
  : FSheet(AItem->View()), FItems(AItem->Owner()), FRow(AItem->Index())
{
  FStyle = Ref<ThxSpreadSheetCellStyleHandle>(AItem->StyleHandle());
}

ThxSpreadSheetHistoryActionClass ThxSpreadSheetHistoryChangeCellStyleCommand::ActionClass() const
{
  return hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryEditCellAction>();
}

bool ThxSpreadSheetHistoryChangeCellStyleCommand::SameTarget(const ThxSpreadSheetTableView* ASheet, const ThxSpreadSheetTableItems* AItems,
                                                             int ARow, int AColumn) const
{
  return FSheet == ASheet && FItems == AItems && FRow == ARow && FColumn == AColumn;
}

bool ThxSpreadSheetHistoryChangeCellStyleCommand::CompatibleWith(const ThxSpreadSheetHistoryCustomCommand* ACommand) const
{
  // The question is handed to the cell command, which answers through SameTarget, so the two
  // classes give the same answer whichever is asked and the calls do not go round in circles.
  if (const auto* cell = dynamic_cast<const ThxSpreadSheetHistoryCellCommand*>(ACommand)) return cell->CompatibleWith(this);
  if (const auto* style = dynamic_cast<const ThxSpreadSheetHistoryChangeCellStyleCommand*>(ACommand))
    return style->SameTarget(FSheet, FItems, FRow, FColumn);
  return false;
}

// Reads the style now in force. Where the item or cell does not exist, it has the default style in
// effect, and that is what gets stored for the way back.
ThxSpreadSheetCellStyleHandle* ThxSpreadSheetHistoryChangeCellStyleCommand::GetTargetStyle() const
{
  if (!FSheet) return nullptr;
  if (FItems) {
    const ThxSpreadSheetTableItem* item = FItems->GetItem(FRow);
    return item ? item->StyleHandle() : FSheet->SpreadSheet()->CellStyles().DefaultStyle();
  }
  const ThxSpreadSheetCell* cell = FSheet->GetCell(FRow, FColumn);
  return cell ? cell->StyleHandle() : FSheet->SpreadSheet()->CellStyles().DefaultStyle();
}

// Creates the item or cell when it is missing, since a style needs an object to hold it.
void ThxSpreadSheetHistoryChangeCellStyleCommand::SetTargetStyle(ThxSpreadSheetCellStyleHandle* AStyle)
{
  if (!FSheet) return;
  if (FItems) FItems->CreateItem(FRow)->SetStyleHandle(AStyle);
  else FSheet->CreateCell(FRow, FColumn)->SetStyleHandle(AStyle);
}

ThxSpreadSheetHistoryChangeDefaultCellStyleCommand::ThxSpreadSheetHistoryChangeDefaultCellStyleCommand(ThxCustomSpreadSheet* ASpreadSheet)
  : FSpreadSheet(ASpreadSheet)
{
  FStyle = Ref<ThxSpreadSheetCellStyleHandle>(GetTargetStyle());
}

ThxSpreadSheetHistoryActionClass ThxSpreadSheetHistoryChangeDefaultCellStyleCommand::ActionClass() const
{
  return hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryEditCellAction>();
}

ThxSpreadSheetCellStyleHandle* ThxSpreadSheetHistoryChangeDefaultCellStyleCommand::GetTargetStyle() const
{
  return FSpreadSheet->DefaultCellStyle().Handle();
}

void ThxSpreadSheetHistoryChangeDefaultCellStyleCommand::SetTargetStyle(ThxSpreadSheetCellStyleHandle* AStyle)
{
  FSpreadSheet->DefaultCellStyle().SetHandle(AStyle);
}

void ThxSpreadSheetHistoryDeleteCellCommand::Redo()
{
  // Toggle has to come first: it takes the cell's style into FStyle, which could no longer be read
  // once the cell is freed. It may also create the cell, and the next line removes it again. For a
  // row or column item just the style is exchanged.
  Toggle();
  if (!FItems && FSheet) hxSpreadSheetFreeCell(FSheet->GetCell(FRow, FColumn));
}

// ---------------------------------------------------------------------------------------------
// Moving and merging

ThxSpreadSheetHistoryMoveCellCommand::ThxSpreadSheetHistoryMoveCellCommand(const TRect& ASourceArea, const TRect& ATargetArea)
  : FSourceArea(ASourceArea), FTargetArea(ATargetArea)
{
}

ThxSpreadSheetHistoryActionClass ThxSpreadSheetHistoryMoveCellCommand::ActionClass() const
{
  return hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryMoveCellsAction>();
}

// Moves the block from where it is now back to the top left corner of where it came from, then
// swaps the areas. After a move of A1:B2 to D5:E6, the first call moves D5:E6 to A1 and the second
// moves A1:B2 to D5.
void ThxSpreadSheetHistoryMoveCellCommand::Toggle()
{
  auto* view = dynamic_cast<ThxSpreadSheetTableView*>(View());
  if (!view) return;
  ThxSpreadSheetTableViewMoveCellsModificationHelper helper(view);
  helper.Process(FTargetArea, TPoint(FSourceArea.Left, FSourceArea.Top));
  std::swap(FSourceArea, FTargetArea);
}

// FArea is the area as it stands after the edit and FPrevArea the one before it. An invalid area
// on either side means that no merged cell exists there, which covers creating, resizing and
// removing with one pair of fields.
ThxSpreadSheetHistoryMergeCellsCommand::ThxSpreadSheetHistoryMergeCellsCommand(ThxSpreadSheetTableView* AView,
                                                                               ThxSpreadSheetMergedCell* AMergedCell, const TRect& AArea)
  : FSheet(AView)
{
  if (AMergedCell) {
    FPrevArea = AMergedCell->Area();
    FArea = AArea;
    // The position in the list is kept so that a removed merged cell can be put back where it was.
    FIndex = AView->MergedCells().IndexOf(AMergedCell);
  } else {
    // A merged area that is about to be made: undo removes it.
    FPrevArea = hxSpreadSheetInvalidArea();
    FArea = AArea;
    // A new merged cell is expected at the end of the list, so its index is the count before it is
    // added.
    FIndex = AView->MergedCells().Count();
  }
}

ThxSpreadSheetHistoryActionClass ThxSpreadSheetHistoryMergeCellsCommand::ActionClass() const
{
  return hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryMergeCellsAction>();
}

void ThxSpreadSheetHistoryMergeCellsCommand::Toggle()
{
  ThxSpreadSheetMergedCellList& list = FSheet->MergedCells();
  // The item is found by its area, not by a pointer, as earlier steps may have deleted and remade
  // it. An invalid FArea leaves the item null.
  ThxSpreadSheetMergedCell* item = nullptr;
  if (hxSpreadSheetIsValidArea(FArea))
    for (int i = 0; i < list.Count() && !item; ++i)
      if (list.GetItem(i)->Area() == FArea) item = list.GetItem(i);
  // With no former area the item is deleted; with one, it is resized if found and inserted if not.
  // For a new merge of A1:B2, the first call deletes it and the swap makes A1:B2 the former area,
  // so the second call inserts it again at FIndex.
  if (!hxSpreadSheetIsValidArea(FPrevArea)) {
    if (item) list.Delete(item);
  } else if (item) {
    list.SetArea(item, FPrevArea);
  } else {
    list.Insert(FIndex, FPrevArea);
  }
  std::swap(FPrevArea, FArea);
}

// ---------------------------------------------------------------------------------------------
// Rows and columns

ThxSpreadSheetHistoryChangeItemCommand::ThxSpreadSheetHistoryChangeItemCommand(const ThxSpreadSheetTableItem* AItem)
  : FItems(AItem->Owner()), FIndex(AItem->Index()), FState(Capture(AItem))
{
}

ThxSpreadSheetHistoryChangeItemCommand::~ThxSpreadSheetHistoryChangeItemCommand() = default;

ThxSpreadSheetHistoryChangeItemCommand::TState ThxSpreadSheetHistoryChangeItemCommand::Capture(const ThxSpreadSheetTableItem* AItem)
{
  TState state;
  if (!AItem) return state;
  state.Style = Ref<ThxSpreadSheetCellStyleHandle>(AItem->StyleHandle());
  state.Size = AItem->CustomSize();
  // Packs three yes or no answers into bits: 1 for a custom size, 2 for the default size, 4 for
  // visible. A visible item with the default size gives 2 + 4 = 6. Apply unpacks the same bits, so
  // both places must change together.
  state.Flags = quint8((AItem->IsCustomSize() ? 1 : 0) | (AItem->DefaultSize() ? 2 : 0) | (AItem->Visible() ? 4 : 0));
  return state;
}

void ThxSpreadSheetHistoryChangeItemCommand::Apply(const TState& AState)
{
  // The item may have been deleted since the state was taken, so it is created here if needed.
  // This is also how undoing a deletion brings it back.
  ThxSpreadSheetTableItem* item = FItems->CreateItem(FIndex);
  item->RestoreSizeState(AState.Size, AState.Flags & 2, AState.Flags & 1, AState.Flags & 4);
  if (AState.Style) item->SetStyleHandle(AState.Style.Get());
}

void ThxSpreadSheetHistoryChangeItemCommand::Toggle()
{
  // Taken by value before Apply changes the item, as it is to be the state for the opposite
  // direction.
  const TState current = Capture(FItems->GetItem(FIndex));
  Apply(FState);
  FState = current;
}

// Undo and redo differ here, so there is no exchange: the state captured at construction stays as
// it is and can be applied again after each deletion.
void ThxSpreadSheetHistoryDeleteItemCommand::Undo() { Apply(FState); }

void ThxSpreadSheetHistoryDeleteItemCommand::Redo() { FItems->DeleteItem(FIndex); }

ThxSpreadSheetHistoryChangeDefaultSizeCommand::ThxSpreadSheetHistoryChangeDefaultSizeCommand(ThxSpreadSheetTableItems* AItems)
  : FItems(AItems), FSize(AItems->DefaultSize())
{
}

void ThxSpreadSheetHistoryChangeDefaultSizeCommand::Toggle()
{
  const int current = FItems->DefaultSize();
  FItems->SetDefaultSize(FSize);
  FSize = current;
}

// ---------------------------------------------------------------------------------------------
// Outline groups

ThxSpreadSheetHistoryCustomGroupCommand::ThxSpreadSheetHistoryCustomGroupCommand(const ThxSpreadSheetTableItemGroup* AGroup)
  : FItems(AGroup->Owner()), FPath(PathOf(AGroup))
{
}

// Describes a group by its indexes from the top down. The walk goes upwards, so each index is put
// in front; the second child of the first top-level group gives 0, 1. The root has no parent and
// adds nothing, which makes its path empty.
std::vector<int> ThxSpreadSheetHistoryCustomGroupCommand::PathOf(const ThxSpreadSheetTableItemGroup* AGroup)
{
  std::vector<int> path;
  for (const ThxSpreadSheetTableItemGroup* g = AGroup; g && g->Parent(); g = g->Parent()) path.insert(path.begin(), g->Index());
  return path;
}

// Follows a path down from the root. It returns null if an index does not fit the tree as it is
// now, and the root itself for an empty path. A path is used because rebuilding the tree replaces
// the group objects.
ThxSpreadSheetTableItemGroup* ThxSpreadSheetHistoryCustomGroupCommand::GroupAt(const std::vector<int>& APath) const
{
  ThxSpreadSheetTableItemGroup* group = &FItems->Groups().Root();
  for (const int index : APath) {
    if (index < 0 || index >= group->Count()) return nullptr;
    group = group->Items(index);
  }
  return group;
}

ThxSpreadSheetHistoryChangeGroupRangeCommand::ThxSpreadSheetHistoryChangeGroupRangeCommand(const ThxSpreadSheetTableItemGroup* AGroup)
  : ThxSpreadSheetHistoryCustomGroupCommand(AGroup), FStart(AGroup->StartIndex()), FFinish(AGroup->FinishIndex())
{
}

void ThxSpreadSheetHistoryChangeGroupRangeCommand::Toggle()
{
  ThxSpreadSheetTableItemGroup* group = GroupAt(FPath);
  // The root is left alone, as it is not a group with a recorded range.
  if (!group || !group->Parent()) return;
  const int start = group->StartIndex();
  const int finish = group->FinishIndex();
  group->BeginUpdate();
  // The finish is moved first, but not below the present start, so that the range is not turned
  // inside out on the way. From 6..8 to 2..4 the steps are 6..6, 2..6, 2..4; from 2..4 to 6..8
  // they are 2..8, 6..8 and no further change.
  group->SetFinishIndex(std::max(FFinish, start));
  group->SetStartIndex(FStart);
  group->SetFinishIndex(FFinish);
  group->EndUpdate();
  FStart = start;
  FFinish = finish;
}

ThxSpreadSheetHistoryChangeGroupsCommand::ThxSpreadSheetHistoryChangeGroupsCommand(ThxSpreadSheetTableItems* AItems) : FItems(AItems)
{
  Capture(AItems->Groups().Root(), FNodes);
}

// Copies the groups below the given one into plain nodes, depth first and in list order. The copy
// holds no pointers into the tree, so it stays valid when the groups are deleted.
void ThxSpreadSheetHistoryChangeGroupsCommand::Capture(const ThxSpreadSheetTableItemGroup& AGroup, std::vector<TNode>& ANodes)
{
  ANodes.clear();
  for (int i = 0; i < AGroup.Count(); ++i) {
    const ThxSpreadSheetTableItemGroup* child = AGroup.Items(i);
    TNode node;
    node.Start = child->StartIndex();
    node.Finish = child->FinishIndex();
    node.Collapsed = child->CollapsedByUser();
    Capture(*child, node.Children);
    ANodes.push_back(std::move(node));
  }
}

void ThxSpreadSheetHistoryChangeGroupsCommand::Toggle()
{
  std::vector<TNode> current;
  // The tree has to be copied before DeleteAll empties it. The copy becomes the stored state only
  // after the stored one has been built.
  Capture(FItems->Groups().Root(), current);
  ThxSpreadSheetTableItemGroup& root = FItems->Groups().Root();
  root.BeginUpdate();
  root.DeleteAll();
  std::function<void(ThxSpreadSheetTableItemGroup*, const std::vector<TNode>&)> build =
    [&](ThxSpreadSheetTableItemGroup* AParent, const std::vector<TNode>& ANodes) {
      for (const TNode& node : ANodes) {
        // The new group is handed to its parent through the constructor, so it is not kept or
        // freed here. Parents are made before their children, which need them as an argument.
        auto* group = new ThxSpreadSheetTableItemGroup(FItems, AParent, node.Start, node.Finish);
        build(group, node.Children);
      }
    };
  build(&root, FNodes);
  root.EndUpdate();
  FNodes = std::move(current);
}

// ---------------------------------------------------------------------------------------------
// Formulas, print options, panes and hyperlinks

ThxSpreadSheetHistoryFormulaChangedCommand::ThxSpreadSheetHistoryFormulaChangedCommand(ThxSpreadSheetFormula* AFormula,
                                                                                       const QString& ASourceText, bool ARedoes)
  : FRedoes(ARedoes), FSourceText(ASourceText)
{
  if (auto* nameFormula = dynamic_cast<ThxSpreadSheetDefinedNameFormula*>(AFormula)) {
    FIsName = true;
    if (ThxSpreadSheetDefinedName* name = nameFormula->Owner()) {
      FNameCaption = name->Caption();
      FNameScope = name->Scope();
    }
    return;
  }
  if (IhxSpreadSheetFormulaCell* cell = AFormula->Cell()) {
    FSheet = dynamic_cast<ThxSpreadSheetTableView*>(cell->GetFormulaView());
    FRow = cell->GetFormulaRowIndex();
    FColumn = cell->GetFormulaColumnIndex();
  }
}

void ThxSpreadSheetHistoryFormulaChangedCommand::Undo()
{
  // The text to redo is read before the old one is put back, and only if the command was told that
  // it redoes. Otherwise redo does nothing.
  if (FRedoes) FRedoText = CurrentText();
  SetText(FSourceText);
}

void ThxSpreadSheetHistoryFormulaChangedCommand::Redo()
{
  // A null text means that no undo has run yet or that there was no formula to read at that time,
  // so there is nothing to put back.
  if (FRedoes && !FRedoText.isNull()) SetText(FRedoText);
}

QString ThxSpreadSheetHistoryFormulaChangedCommand::CurrentText() const
{
  if (FIsName) {
    ThxCustomSpreadSheet* spreadSheet = View() ? View()->SpreadSheet() : nullptr;
    ThxSpreadSheetDefinedName* name = spreadSheet ? spreadSheet->DefinedNames().GetItemByName(FNameCaption, FNameScope) : nullptr;
    return name ? name->Reference() : QString();
  }
  const ThxSpreadSheetCell* cell = FSheet ? FSheet->GetCell(FRow, FColumn) : nullptr;
  return cell && cell->IsFormula() ? cell->AsFormula()->AsText() : QString();
}

void ThxSpreadSheetHistoryFormulaChangedCommand::SetText(const QString& AText)
{
  if (FIsName) {
    ThxCustomSpreadSheet* spreadSheet = View() ? View()->SpreadSheet() : nullptr;
    if (!spreadSheet) return;
    if (ThxSpreadSheetDefinedName* name = spreadSheet->DefinedNames().GetItemByName(FNameCaption, FNameScope)) {
      // The reference is emptied first so that the text is entered anew even if the name already
      // holds the same one.
      name->SetReference(QString());
      name->SetReference(AText);
    }
    return;
  }
  if (!FSheet) return;
  // Entered anew: a cell that still remembers this text as its source would take it for no change.
  ThxSpreadSheetCell* cell = FSheet->CreateCell(FRow, FColumn);
  cell->Clear();
  cell->SetText(AText, true);
}

ThxSpreadSheetHistoryChangePrintingOptionsCommand::ThxSpreadSheetHistoryChangePrintingOptionsCommand(ThxSpreadSheetTableView* AView)
  : FSheet(AView)
{
}

ThxSpreadSheetHistoryChangePrintingOptionsCommand::~ThxSpreadSheetHistoryChangePrintingOptionsCommand() = default;

ThxSpreadSheetHistoryActionClass ThxSpreadSheetHistoryChangePrintingOptionsCommand::ActionClass() const
{
  return hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryChangePrintingOptionsAction>();
}

// Takes the copy that Toggle later exchanges, so it has to run before the options are changed.
// Until it has run, Toggle returns without doing anything.
void ThxSpreadSheetHistoryChangePrintingOptionsCommand::Initialize()
{
  FCopy = std::make_unique<ThxSpreadSheetTableViewOptionsPrint>(nullptr);
  FCopy->Assign(FSheet->OptionsPrint());
}

void ThxSpreadSheetHistoryChangePrintingOptionsCommand::Toggle()
{
  if (!FCopy) return;
  auto current = std::make_unique<ThxSpreadSheetTableViewOptionsPrint>(nullptr);
  current->Assign(FSheet->OptionsPrint());
  FSheet->OptionsPrint().Assign(*FCopy);
  FCopy = std::move(current);
}

ThxSpreadSheetHistoryChangeFrozenPanesCommand::ThxSpreadSheetHistoryChangeFrozenPanesCommand(ThxSpreadSheetTableView* AView)
  : FSheet(AView), FRow(AView->FrozenRow()), FColumn(AView->FrozenColumn())
{
}

void ThxSpreadSheetHistoryChangeFrozenPanesCommand::Toggle()
{
  // Both values are read before FreezePanes, since that call sets the two together.
  const int row = FSheet->FrozenRow();
  const int column = FSheet->FrozenColumn();
  FSheet->FreezePanes(FRow, FColumn);
  FRow = row;
  FColumn = column;
}

ThxSpreadSheetHistoryChangeHyperlinksCommand::ThxSpreadSheetHistoryChangeHyperlinksCommand(ThxSpreadSheetTableView* AView) : FSheet(AView)
{
  Capture(AView, FData);
}

// Writes the sheet's hyperlinks, then a count, then that many pairs of object index and link. With
// links on objects 0 and 2 of three, the second part is 2, 0, link, 2, link. Toggle reads in this
// very order, so a change here needs the same change there.
void ThxSpreadSheetHistoryChangeHyperlinksCommand::Capture(ThxSpreadSheetTableView* AView, hxMemoryStream& AStream)
{
  AStream.Clear();
  hxStreamWriter writer(AStream, StateStreamVersion);
  AView->Hyperlinks().SaveToStream(writer);
  // The drawing objects' own links, each by its object's position in the list.
  const ThxSpreadSheetContainers& containers = AView->Containers();
  // The count is written ahead of the pairs, so it takes a pass of its own. Both passes use the
  // same test and must go on doing so, or the reader would run past the pairs or stop short.
  int count = 0;
  for (int i = 0; i < containers.Count(); ++i)
    if (containers.Item(i)->Hyperlink()) ++count;
  writer.WriteInteger(count);
  for (int i = 0; i < containers.Count(); ++i)
    if (const ThxSpreadSheetHyperlink* link = containers.Item(i)->Hyperlink()) {
      writer.WriteInteger(i);
      link->SaveToStream(writer);
    }
}

void ThxSpreadSheetHistoryChangeHyperlinksCommand::Toggle()
{
  hxMemoryStream current;
  // Taken before ReplaceFromStream changes the links, to serve the opposite direction.
  Capture(FSheet, current);
  hxMemoryStream data(FData.Data());
  hxStreamReader reader(data, StateStreamVersion);
  FSheet->Hyperlinks().ReplaceFromStream(reader);
  // Each drawing object gets back its own link, or loses its own (never another one).
  ThxSpreadSheetContainers& containers = FSheet->Containers();
  // Marks the objects whose link was read from the stream. Those left unmarked had none in the
  // stored state and lose theirs in the last loop.
  std::vector<bool> linked(std::size_t(containers.Count()), false);
  const int count = reader.ReadInteger();
  bool complete = true;
  for (int i = 0; i < count && complete; ++i) {
    const int index = reader.ReadInteger();
    // An index outside the present list means that the pairs no longer match the objects. Reading
    // stops there, and the last loop is skipped too, because the marks would be incomplete and
    // links that should stay could be removed.
    complete = index >= 0 && index < containers.Count();
    if (!complete) break;
    ThxSpreadSheetContainer* container = containers.Item(index);
    ThxSpreadSheetHyperlink* link = container->Hyperlink();
    if (!link) {
      // The link starts with an area of -1 on all sides, which names no cell, and gets its
      // contents from the stream just below.
      link = FSheet->Hyperlinks().Add(TRect(-1, -1, -1, -1));
      container->SetHyperlink(link);
    }
    link->LoadFromStream(reader);
    linked[std::size_t(index)] = true;
  }
  for (int i = 0; complete && i < containers.Count(); ++i)
    if (!linked[std::size_t(i)] && containers.Item(i)->Hyperlink()) containers.Item(i)->SetHyperlink(nullptr);
  FData.SetData(current.Data());
}

// ---------------------------------------------------------------------------------------------
// Defined names

ThxSpreadSheetHistoryCreateDefinedNameCommand::ThxSpreadSheetHistoryCreateDefinedNameCommand(const ThxSpreadSheetDefinedName* AName)
  : FSpreadSheet(AName->SpreadSheet())
{
  // The values are copied, so the command still has what it needs after the name object is gone.
  FValues = {AName->Caption(), AName->Comment(), AName->Reference(), AName->Scope()};
  FIndex = FSpreadSheet->DefinedNames().IndexOf(AName->Caption(), AName->Scope());
}

ThxSpreadSheetHistoryActionClass ThxSpreadSheetHistoryCreateDefinedNameCommand::ActionClass() const
{
  return hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryCreateDefinedNameAction>();
}

void ThxSpreadSheetHistoryCreateDefinedNameCommand::Remove()
{
  ThxSpreadSheetDefinedNames& names = FSpreadSheet->DefinedNames();
  // The name is looked up by caption and scope, and nothing happens if it is missing. The cast
  // reaches the base list's IndexOf, which takes an object; the names class has its own version,
  // taking caption and scope, that hides it.
  if (ThxSpreadSheetDefinedName* name = names.GetItemByName(FValues.Caption, FValues.Scope)) names.Delete(static_cast<ThxSpreadSheetObjectList&>(names).IndexOf(name));
}

void ThxSpreadSheetHistoryCreateDefinedNameCommand::Restore()
{
  ThxSpreadSheetDefinedNames& names = FSpreadSheet->DefinedNames();
  // Adding, commenting and moving are held together as one update. The catch block ends the update
  // before passing the exception on, so the list is not left locked in an update.
  names.BeginUpdate();
  try {
    ThxSpreadSheetDefinedName* name = names.Add(FValues.Caption, FValues.Reference, FValues.Scope);
    name->SetComment(FValues.Comment);
    // Add does not take a position, so the name is moved to its former index afterwards. A
    // negative index means that none was found, and the name stays where Add put it.
    if (FIndex >= 0) names.Move(name, FIndex);
  } catch (...) {
    names.EndUpdate();
    throw;
  }
  names.EndUpdate();
}

// Starts with both sets of values the same. FValues is the state before the change; Changed has to
// be called after it to fill in the other side.
ThxSpreadSheetHistoryChangeDefinedNameCommand::ThxSpreadSheetHistoryChangeDefinedNameCommand(const ThxSpreadSheetDefinedName* AName)
  : ThxSpreadSheetHistoryCreateDefinedNameCommand(AName), FNewValues(FValues)
{
}

void ThxSpreadSheetHistoryChangeDefinedNameCommand::Changed(const ThxSpreadSheetDefinedName* AName)
{
  FNewValues = {AName->Caption(), AName->Comment(), AName->Reference(), AName->Scope()};
}

ThxSpreadSheetHistoryActionClass ThxSpreadSheetHistoryChangeDefinedNameCommand::ActionClass() const
{
  return hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryChangeDefinedNameAction>();
}

void ThxSpreadSheetHistoryChangeDefinedNameCommand::Toggle()
{
  ThxSpreadSheetDefinedNames& names = FSpreadSheet->DefinedNames();
  // The name carries its new caption and scope at this point, so those are the ones to look for.
  // After renaming Total to Sum, the first call finds Sum and makes it Total; the swap then has
  // the next call look for Total.
  ThxSpreadSheetDefinedName* name = names.GetItemByName(FNewValues.Caption, FNewValues.Scope);
  if (!name) return;
  names.BeginUpdate();
  try {
    name->SetCaption(FValues.Caption);
    name->SetComment(FValues.Comment);
    name->SetReference(FValues.Reference);
    name->SetScope(FValues.Scope);
  } catch (...) {
    names.EndUpdate();
    throw;
  }
  names.EndUpdate();
  // Reached only when the setters have succeeded. After an exception or when the name is missing,
  // the two sets keep their places.
  std::swap(FValues, FNewValues);
}

ThxSpreadSheetHistoryActionClass ThxSpreadSheetHistoryDeleteDefinedNameCommand::ActionClass() const
{
  return hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryDeleteDefinedNameAction>();
}

// ---------------------------------------------------------------------------------------------
// Shifts

ThxSpreadSheetHistoryDeleteCommand::ThxSpreadSheetHistoryDeleteCommand(ThxSpreadSheetTableView* AView, const TRect& AArea,
                                                                       ThxSpreadSheetCellsModification AModification, bool AIsHorizontal)
  : FSheet(AView), FArea(AArea), FModification(AModification), FIsHorizontal(AIsHorizontal)
{
}

// Insert and Delete run with the same area, mode and direction, so one makes up for the other's
// shift of cells. They move cells only; the contents of deleted ones have to come from other
// commands.
void ThxSpreadSheetHistoryDeleteCommand::Insert()
{
  ThxSpreadSheetTableViewInsertCellsHelper helper(FSheet);
  helper.ProcessCore(FArea, FModification, FIsHorizontal);
}

void ThxSpreadSheetHistoryDeleteCommand::Delete()
{
  ThxSpreadSheetTableViewDeleteCellsHelper helper(FSheet);
  helper.ProcessCore(FArea, FModification, FIsHorizontal);
}
