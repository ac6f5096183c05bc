/*
 * Keeps one worksheet: its cells, rows, columns, merges, containers and conditional formatting,
 * plus the commands a user or program runs on them. Text overloads turn a reference into indexes
 * and pass it to the index form. A typical command tests editing and protection, opens a history
 * action, then a ThxSpreadSheetViewUpdate scope, and records old contents before it changes them.
 * Changes collect as flags in FChanges, which ProcessChanges and ValidateDimension work off later,
 * so the used area is recomputed only when asked for. Shifts, fills, sorts and clipboard work go
 * to helper objects after the checks here; the last part serves cell data to the formula engine.
 */
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"

#include <algorithm>

#include "platform/core/mul_div.h"
#include "platform/core/user_account.h"
#include "platform/core/wait_cursor.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/core/model/workbook/spreadsheet_dialog_services.h"
#include "spreadsheet/core/model/cells/spreadsheet_table_view_pack_helper.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/history/spreadsheet_custom_history.h"
#include "spreadsheet/core/model/history/spreadsheet_history_commands.h"
#include "spreadsheet/core/model/history/spreadsheet_history_implicit.h"
#include "spreadsheet/core/model/editing/spreadsheet_cells_modification.h"
#include "spreadsheet/core/model/clipboard/spreadsheet_clipboard.h"
#include "spreadsheet/core/model/editing/spreadsheet_sorting.h"
#include "spreadsheet/core/model/editing/spreadsheet_auto_fill.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_outline_groups.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <QUuid>

void hxSpreadSheetRaiseCellProtected() { throw EhxSpreadSheetProtectionError(shxErrorCellProtected); }

// The members receive this sheet while it is still being built, so they may store the pointer but
// must not count on members made further down. The protection options get a callback into
// ProtectionChanged, which uses FSelection; it must therefore not fire before the constructor is
// done. Each sheet object gets a new GUID.
ThxSpreadSheetTableView::ThxSpreadSheetTableView(ThxCustomSpreadSheet* AOwner) : ThxSpreadSheetCustomView(AOwner)
{
  FOptionsProtection = std::make_unique<ThxSpreadSheetSheetProtectionOptions>([this] { ProtectionChanged(); });
  FSelection = std::make_unique<ThxSpreadSheetTableViewSelection>(this);
  FRows = std::make_unique<ThxSpreadSheetTableRows>(this);
  FColumns = std::make_unique<ThxSpreadSheetTableColumns>(this);
  FMergedCells = std::make_unique<ThxSpreadSheetMergedCellList>(this);
  FConditionalFormatting = std::make_unique<ThxSpreadSheetConditionalFormatting>(this);
  FGUID = QUuid::createUuid().toString();
}

void ThxSpreadSheetTableView::DataChanged()
{
  ThxSpreadSheetCustomView::DataChanged();
  // The pointer is null until the constructor has made the object and again once the destructor
  // has reset it, so a data change reported at either time passes by here.
  if (FConditionalFormatting) FConditionalFormatting->FlushCache();
}

// The members go in a fixed order while the history lock is held, and the lock, a local, is
// released only after the last reset. Containers go before the rows: should removing a cell call
// CellRemoving, it finds FContainers null and leaves them alone. The selection and the protection
// options outlive the cells.
ThxSpreadSheetTableView::~ThxSpreadSheetTableView()
{
  FIsDestroying = true;
  ThxSpreadSheetHistoryLock lock(SpreadSheet()->History());
  FConditionalFormatting.reset();
  FContainers.reset();
  FMergedCells.reset();
  FColumns.reset();
  if (FRows) FRows->DropCellStrings();
  FRows.reset();
  FSelection.reset();
  FOptionsProtection.reset();
}

// Both factors are percentages, hence the division by 100: a zoom of 150 at a scale factor of 120
// gives 180.
int ThxSpreadSheetTableView::GetZoomFactor() const { return MulDiv(Options().ZoomFactor(), ScaleFactor(), 100); }

bool ThxSpreadSheetTableView::IsRightToLeft() const { return Options().ActualRightToLeftLayout(); }

namespace {
// Shared by all sheets of the process and null until a factory is set. CreateController then falls
// back to the base class, so a sheet can work without a user interface.
ThxSpreadSheetTableViewControllerFactory GTableViewControllerFactory = nullptr;
}

void hxSpreadSheetSetTableViewControllerFactory(ThxSpreadSheetTableViewControllerFactory AFactory)
{
  GTableViewControllerFactory = AFactory;
}

std::unique_ptr<ThxSpreadSheetCustomViewController> ThxSpreadSheetTableView::CreateController()
{
  if (GTableViewControllerFactory) return GTableViewControllerFactory(this);
  return ThxSpreadSheetCustomView::CreateController();
}

std::unique_ptr<ThxSpreadSheetCustomViewOptions> ThxSpreadSheetTableView::CreateOptions()
{
  return std::make_unique<ThxSpreadSheetTableViewOptions>(this);
}

// ---------------------------------------------------------------------------------------------
// Text overloads

TRect ThxSpreadSheetTableView::StringToArea(const QString& AArea) const
{
  TRect area;
  // The reference is read in the notation the workbook is set to, so the same text can be valid
  // under one R1C1 setting and refused under the other. A failure throws with the text in the
  // message; callers never get a half-read area.
  if (!hxSpreadSheetTryStringToArea(AArea, SpreadSheet()->OptionsView().R1C1Reference(), area))
    throw EhxSpreadSheetError(shxErrorInvalidCellsReference, {AArea});
  return area;
}

void ThxSpreadSheetTableView::StringToCell(const QString& ACell, int& ARow, int& AColumn) const
{
  if (!hxSpreadSheetTryStringToCellReference(ACell, SpreadSheet()->OptionsView().R1C1Reference(), ARow, AColumn))
    throw EhxSpreadSheetError(shxErrorInvalidCellReference, {ACell});
}

int ThxSpreadSheetTableView::StringToColumnIndex(const QString& AColumn) const
{
  int index = -1;
  // A name can be well formed and still lie beyond the last column, so the parsed index is checked
  // against the sheet as well.
  if (!ThxSpreadSheetColumnReferences::TryIndexByName(AColumn, index, SpreadSheet()->OptionsView().R1C1Reference()) ||
      !hxSpreadSheetIsValidColumnIndex(index))
    throw EhxSpreadSheetError(shxErrorInvalidColumnIndex, {AColumn});
  return index;
}

// ---------------------------------------------------------------------------------------------
// Cells

ThxSpreadSheetCell* ThxSpreadSheetTableView::CreateCell(int ARow, int AColumn)
{
  // A cell never lies beyond the last row or column.
  if (!hxSpreadSheetIsValidCellIndex(ARow, AColumn)) throw EhxSpreadSheetError(shxErrorInvalidCellReference, {QString::number(ARow) + QLatin1Char(',') + QString::number(AColumn)});
  // Must come before the creation: RecordCellCreation asks whether the cell is missing, and once
  // it exists nothing would be recorded and undo could not take it away.
  RecordCellCreation(ARow, AColumn);
  return FRows->CreateItem(ARow)->CreateCell(AColumn);
}

// The common first half of the overloads that take a style: it checks the position, records the
// creation and makes sure the row exists. The caller then creates the cell in that row, so calling
// this alone leaves a row and maybe a history command without the cell.
ThxSpreadSheetTableRow* ThxSpreadSheetTableView::CreateCellRow(int ARow, int AColumn)
{
  if (!hxSpreadSheetIsValidCellIndex(ARow, AColumn)) throw EhxSpreadSheetError(shxErrorInvalidCellReference, {QString::number(ARow) + QLatin1Char(',') + QString::number(AColumn)});
  RecordCellCreation(ARow, AColumn);
  return static_cast<ThxSpreadSheetTableRow*>(FRows->CreateItem(ARow));
}

void ThxSpreadSheetTableView::RecordCellCreation(int ARow, int AColumn)
{
  ThxSpreadSheetHistory* history = hxSpreadSheetImplicitRecordingHistory(this);
  // An existing cell adds no command, so calling CreateCell merely to reach a cell leaves no trace
  // in the history. The history pointer is null when nothing is to be recorded implicitly.
  if (history && !GetCell(ARow, AColumn)) history->AddCommand(std::make_unique<ThxSpreadSheetHistoryCreateCellCommand>(this, ARow, AColumn));
}

ThxSpreadSheetCell* ThxSpreadSheetTableView::CreateCell(int ARow, int AColumn, ThxSpreadSheetCellStyleHandle* AStyle)
{
  return CreateCellRow(ARow, AColumn)->CreateCell(AColumn, AStyle);
}

ThxSpreadSheetCell* ThxSpreadSheetTableView::CreateCell(int ARow, int AColumn, ThxSpreadSheetCellStyleHandle* AStyle, double AValue)
{
  return CreateCellRow(ARow, AColumn)->CreateCell(AColumn, AStyle, AValue);
}

ThxSpreadSheetCell* ThxSpreadSheetTableView::CreateCell(int ARow, int AColumn, ThxSpreadSheetCellStyleHandle* AStyle,
                                                     ThxSpreadSheetSharedString* AValue)
{
  return CreateCellRow(ARow, AColumn)->CreateCell(AColumn, AStyle, AValue);
}

ThxSpreadSheetCell* ThxSpreadSheetTableView::CreateCell(const QString& ACellReference)
{
  int row = 0, column = 0;
  StringToCell(ACellReference, row, column);
  return CreateCell(row, column);
}

// Pure lookup: a missing row or cell gives null and nothing is created. Callers use null to mean
// that the position holds no cell object, which differs from a blank cell that has one.
ThxSpreadSheetCell* ThxSpreadSheetTableView::GetCell(int ARow, int AColumn) const
{
  const ThxSpreadSheetTableRow* row = FRows->GetItem(ARow);
  return row ? row->GetCell(AColumn) : nullptr;
}

ThxSpreadSheetCell* ThxSpreadSheetTableView::GetCellConsideringMerge(int ARow, int AColumn) const
{
  ThxSpreadSheetCell* cell = GetCell(ARow, AColumn);
  // A position without a cell object answers null even inside a merge; the merge's active cell is
  // returned only when the asked position has a cell of its own.
  if (!cell) return nullptr;
  if (const ThxSpreadSheetMergedCell* merge = FMergedCells->FindCell(ARow, AColumn)) return merge->ActiveCell();
  return cell;
}

ThxSpreadSheetCell* ThxSpreadSheetTableView::GetCellAbove(int ARow, int AColumn) const
{
  int top = ARow;
  // Inside a merge the search starts from the merge's top row. With a merge over rows 3 to 5,
  // asking from row 5 gives the cell in row 2 of the same column. Row 0 has nothing above it and
  // gives null.
  if (const ThxSpreadSheetMergedCell* merge = FMergedCells->FindCell(ARow, AColumn)) top = merge->Area().Top;
  return top > 0 ? GetCell(top - 1, AColumn) : nullptr;
}

// The style in force at a position is looked up from the nearest holder outwards: the cell, then
// its row, then its column, then the workbook default. A row that merely has the default style
// does not count, so that a styled column still shows through it.
ThxSpreadSheetCellStyleHandle* ThxSpreadSheetTableView::GetActualCellStyleHandle(int ARow, int AColumn,
                                                                                const ThxSpreadSheetCell* ACell) const
{
  if (ACell) return ACell->StyleHandle();
  const ThxSpreadSheetCellStyleHandle* defaultStyle = SpreadSheet()->CellStyles().DefaultStyle();
  if (const ThxSpreadSheetTableRow* row = FRows->GetItem(ARow))
    if (row->StyleHandle() != defaultStyle) return row->StyleHandle();
  if (const ThxSpreadSheetTableColumn* column = FColumns->GetItem(AColumn)) return column->StyleHandle();
  return SpreadSheet()->CellStyles().DefaultStyle();
}

ThxSpreadSheetCellStyleHandle* ThxSpreadSheetTableView::GetActualCellStyleHandle(int ARow, int AColumn) const
{
  // An index off the sheet is not looked up as a cell; such a position gets the row, column or
  // default style instead.
  return GetActualCellStyleHandle(ARow, AColumn, hxSpreadSheetIsValidCellIndex(ARow, AColumn) ? GetCell(ARow, AColumn) : nullptr);
}

void ThxSpreadSheetTableView::ForEachCell(const std::function<bool(ThxSpreadSheetCell*)>& AProc) const
{
  // The cast is needed because Dimensions may first refresh its stored value. The walk starts at
  // 0,0 since ValidateDimension works out only the right and bottom edges.
  const TRect area = const_cast<ThxSpreadSheetTableView*>(this)->Dimensions();
  ForEachCell(TRect(0, 0, area.Right, area.Bottom), AProc, true);
}

void ThxSpreadSheetTableView::ForEachCell(const TRect& AArea, const std::function<bool(ThxSpreadSheetCell*)>& AProc, bool AGoForward) const
{
  FRows->ForEachCell(AArea, AProc, AGoForward, AGoForward);
}

void ThxSpreadSheetTableView::ForEachCell(const QString& AArea, const std::function<bool(ThxSpreadSheetCell*)>& AProc, bool AGoForward) const
{
  ForEachCell(StringToArea(AArea), AProc, AGoForward);
}

// Swaps contents and style between two cells but leaves the borders where they are, so a table's
// frame stays intact when rows are sorted or moved by exchanges. A null cell, or the same cell
// twice, changes nothing.
void ThxSpreadSheetTableView::ExchangeCells(ThxSpreadSheetCell* ACell1, ThxSpreadSheetCell* ACell2)
{
  if (!ACell1 || !ACell2 || ACell1 == ACell2) return;
  // Both commands are made before the swap, while the cells still hold their old type, data and
  // style; made later they would describe the exchanged state.
  if (ThxSpreadSheetHistory* history = hxSpreadSheetRecordingHistory(this)) {
    history->AddCommand(std::make_unique<ThxSpreadSheetHistoryChangeCellCommand>(ACell1));
    history->AddCommand(std::make_unique<ThxSpreadSheetHistoryChangeCellCommand>(ACell2));
  }
  std::swap(ACell1->FDataType, ACell2->FDataType);
  std::swap(ACell1->FData, ACell2->FData);
  // Each formula now belongs to the other cell.
  if (ThxSpreadSheetFormula* formula = ACell1->AsFormula()) formula->SetOwner(ACell1);
  // This runs after both swaps: the formula that came from the first cell is now found through the
  // second, and it would otherwise keep pointing at its former cell.
  if (ThxSpreadSheetFormula* formula = ACell2->AsFormula()) formula->SetOwner(ACell2);
  ThxSpreadSheetCellStyles& styles = SpreadSheet()->CellStyles();
  // Each cell takes its partner's style but keeps its own borders (with the same borders the
  // handles simply change places).
  if (ACell1->StyleHandle()->Borders() == ACell2->StyleHandle()->Borders()) {
    // Both handles are held by reference through the swap. After the first SetStyleHandle the
    // first cell no longer holds its old style, which the second cell still has to receive.
    const Ref<ThxSpreadSheetCellStyleHandle> style1(ACell1->StyleHandle());
    const Ref<ThxSpreadSheetCellStyleHandle> style2(ACell2->StyleHandle());
    if (style1.Get() != style2.Get()) {
      ACell1->SetStyleHandle(style2.Get());
      ACell2->SetStyleHandle(style1.Get());
    }
    ACell1->Changed({sscData, sscStyle, sscModified});
    ACell2->Changed({sscData, sscStyle, sscModified});
    return;
  }
  // Makes the style a cell will have: a copy of the partner's with the cell's own borders put in.
  // A bold cell without borders and a plain framed cell become a plain cell without borders and a
  // bold framed one. The clone goes through AddStyle, so the cells use the handle the style table
  // returns and not the clone itself.
  auto build = [&](ThxSpreadSheetCell* ACell, const ThxSpreadSheetCellStyleHandle* APartner) {
    std::unique_ptr<ThxSpreadSheetCellStyleHandle> style = APartner->Clone();
    style->SetBorders(ACell->StyleHandle()->Borders());
    return styles.AddStyle(std::move(style));
  };
  // Both styles are built before either is set. Setting the first one earlier would make the
  // second build copy from a style that was already exchanged.
  const Ref<ThxSpreadSheetCellStyleHandle> style1 = build(ACell1, ACell2->StyleHandle());
  const Ref<ThxSpreadSheetCellStyleHandle> style2 = build(ACell2, ACell1->StyleHandle());
  ACell1->SetStyleHandle(style1.Get());
  ACell2->SetStyleHandle(style2.Get());
  ACell1->Changed({sscData, sscStyle, sscModified});
  ACell2->Changed({sscData, sscStyle, sscModified});
}

void ThxSpreadSheetTableView::ExchangeCells(int ARow1, int AColumn1, int ARow2, int AColumn2)
{
  if (ARow1 == ARow2 && AColumn1 == AColumn2) return;
  // Two missing cells have nothing to exchange. When only one is missing it is created further
  // down, so a value can move into an empty place.
  if (!GetCell(ARow1, AColumn1) && !GetCell(ARow2, AColumn2)) return;
  // A cell made only for the exchange is recorded as missing, so undo takes it away again.
  if (!GetCell(ARow1, AColumn1)) hxSpreadSheetRecordCellChange(this, ARow1, AColumn1);
  if (!GetCell(ARow2, AColumn2)) hxSpreadSheetRecordCellChange(this, ARow2, AColumn2);
  ExchangeCells(CreateCell(ARow1, AColumn1), CreateCell(ARow2, AColumn2));
}

void ThxSpreadSheetTableView::CellRemoving(ThxSpreadSheetCell* ACell)
{
  // Containers anchored to the cell become absolutely anchored; its comment goes with it.
  if (FContainers) FContainers->CellRemoving(ACell);
  // The value goes with the cell.
  if (ACell->DataType() != cdtBlank) SpreadSheet()->FormulaController().CellChanged(this, ACell->RowIndex(), ACell->ColumnIndex());
  // The used area may shrink with the cell. Only the flag is set here; the rows are walked again
  // when somebody next asks for the dimensions, so removing many cells costs one walk.
  AddPendingChanges(sscDimension);
}

// ---------------------------------------------------------------------------------------------
// Used area

void ThxSpreadSheetTableView::ValidateDimension()
{
  if (!FChanges.Contains(sscDimension)) return;
  FDimensions = hxSpreadSheetInvalidArea();
  for (int p = 0; p < FRows->Count(); ++p) {
    auto* row = static_cast<ThxSpreadSheetTableRow*>(FRows->ItemAt(p));
    if (!row->HasCells()) continue;
    FDimensions.Right = std::max(FDimensions.Right, row->LastCell()->Index());
    // Plain assignment is enough because the rows are visited in ascending order, so the last one
    // with cells is the lowest. Rows that exist only for a height or style are skipped above.
    FDimensions.Bottom = row->Index();
  }
  // Each merge once (enumerating by row would meet a whole-column merge a million times).
  for (int i = 0; i < FMergedCells->Count(); ++i) {
    const TRect& merge = FMergedCells->GetItem(i)->Area();
    FDimensions.Right = std::max(FDimensions.Right, merge.Right);
    FDimensions.Bottom = std::max(FDimensions.Bottom, merge.Bottom);
  }
  FChanges.Exclude(sscDimension);
}

const TRect& ThxSpreadSheetTableView::Dimensions()
{
  ValidateDimension();
  return FDimensions;
}

void ThxSpreadSheetTableView::ProcessChanges()
{
  // Settling the dimension clears its flag, so if that was the sole change the method ends at the
  // next test without the base class processing anything.
  ValidateDimension();
  if (FChanges.Empty()) return;
  // Read before the base class runs, so the decision about scrolling does not depend on which
  // flags it leaves behind.
  const bool zoom = FChanges.Contains(sscZoom);
  ThxSpreadSheetCustomView::ProcessChanges();
  if (!zoom) return;
  // Cleared before the scrolling below, so changes raised by that scrolling do not count as
  // another zoom change.
  FChanges.Exclude(sscZoom);
  // The focused cell stays in sight at the new zoom (a file's zoom keeps the file's scrolling).
  if (!SpreadSheet()->State().Contains(sssReading) && FSelection->FocusedRow() >= 0 && FSelection->FocusedColumn() >= 0)
    MakeFocusedCellVisible();
}

// ---------------------------------------------------------------------------------------------
// Frozen panes

void ThxSpreadSheetTableView::SetFrozenColumn(int AValue)
{
  // The value is the index of the last frozen column, and -1 means that none is frozen: 0 freezes
  // the first column alone, 2 freezes columns 0 to 2. Out-of-range values are brought to the
  // nearest limit and not refused.
  AValue = std::clamp(AValue, -1, hxSpreadSheetMaxColumnIndex);
  if (AValue == FFrozenColumn) return;
  FFrozenColumn = AValue;
  FViewInfo->SetIsDirty(true);
  AddChanges({sscLayout, sscModified});
}

void ThxSpreadSheetTableView::SetFrozenRow(int AValue)
{
  AValue = std::clamp(AValue, -1, hxSpreadSheetMaxRowIndex);
  if (AValue == FFrozenRow) return;
  FFrozenRow = AValue;
  FViewInfo->SetIsDirty(true);
  AddChanges({sscLayout, sscModified});
}

void ThxSpreadSheetTableView::FreezePanes(int ARow, int AColumn)
{
  // Keeps both setters inside one update, so that the layout is not worked out in between with
  // just the rows frozen.
  ThxSpreadSheetViewUpdate update(this);
  SetFrozenRow(ARow);
  SetFrozenColumn(AColumn);
}

void ThxSpreadSheetTableView::FreezePanes(const QString& ACellReference)
{
  int row = 0, column = 0;
  StringToCell(ACellReference, row, column);
  FreezePanes(row, column);
}

void ThxSpreadSheetTableView::FreezeColumns(const QString& AColumn) { FreezeColumns(StringToColumnIndex(AColumn)); }

// ---------------------------------------------------------------------------------------------
// Permissions

namespace {
// An area counts as entire rows by its width alone, whatever its height. The whole sheet satisfies
// both this test and the one for columns, so the order in which callers ask matters.
bool IsEntireRows(const TRect& A) { return A.Left == 0 && A.Right >= hxSpreadSheetMaxColumnIndex; }
bool IsEntireColumns(const TRect& A) { return A.Top == 0 && A.Bottom >= hxSpreadSheetMaxRowIndex; }
}  // namespace

// True when at least one direction may be deleted. This is only the common gate: the CanDelete
// overloads then narrow it to the direction that is really permitted.
bool ThxSpreadSheetTableView::IsDeletingAllowed() const
{
  const ThxSpreadSheetOptionsBehavior& behavior = SpreadSheet()->OptionsBehavior();
  return behavior.Editing() && behavior.Deleting() &&
         (FOptionsProtection->ActualAllowDeleteColumns() || FOptionsProtection->ActualAllowDeleteRows());
}

bool ThxSpreadSheetTableView::IsInsertingAllowed() const
{
  const ThxSpreadSheetOptionsBehavior& behavior = SpreadSheet()->OptionsBehavior();
  return behavior.Editing() && behavior.Inserting() &&
         (FOptionsProtection->ActualAllowInsertColumns() || FOptionsProtection->ActualAllowInsertRows());
}

// A missing permission for one direction leaves only full selections of the other. If only rows
// may be deleted, a selection of entire rows passes, while a block such as A1:C3 does not, since
// deleting it would shift single cells.
bool ThxSpreadSheetTableView::CanDelete() const
{
  bool result = IsDeletingAllowed();
  const TRect area = FSelection->Area();
  if (!FOptionsProtection->ActualAllowDeleteColumns()) result = result && IsEntireRows(area);
  if (!FOptionsProtection->ActualAllowDeleteRows()) result = result && IsEntireColumns(area);
  return result;
}

// The same rule with the kind of shift already chosen: with a permission missing, only the
// whole-row or whole-column shift of the other direction remains, and both ways of shifting single
// cells are refused.
bool ThxSpreadSheetTableView::CanDelete(ThxSpreadSheetCellsModification AModification) const
{
  bool result = IsDeletingAllowed();
  if (!FOptionsProtection->ActualAllowDeleteColumns()) result = result && AModification == cmShiftRows;
  if (!FOptionsProtection->ActualAllowDeleteRows()) result = result && AModification == cmShiftColumns;
  return result;
}

bool ThxSpreadSheetTableView::CanInsert() const
{
  bool result = IsInsertingAllowed();
  const TRect area = FSelection->Area();
  if (!FOptionsProtection->ActualAllowInsertColumns()) result = result && IsEntireRows(area);
  if (!FOptionsProtection->ActualAllowInsertRows()) result = result && IsEntireColumns(area);
  return result;
}

bool ThxSpreadSheetTableView::CanInsert(ThxSpreadSheetCellsModification AModification) const
{
  bool result = IsInsertingAllowed();
  if (!FOptionsProtection->ActualAllowInsertColumns()) result = result && AModification == cmShiftRows;
  if (!FOptionsProtection->ActualAllowInsertRows()) result = result && AModification == cmShiftColumns;
  return result;
}

bool ThxSpreadSheetTableView::CanFillData() const
{
  return FSelection->Count() == 1 && SpreadSheet()->OptionsBehavior().Editing();
}

bool ThxSpreadSheetTableView::CanMergeSelected() const
{
  return SpreadSheet()->OptionsBehavior().Editing() && !FOptionsProtection->Protected();
}

bool ThxSpreadSheetTableView::CanSplitSelected() const { return CanMergeSelected(); }

bool ThxSpreadSheetTableView::CanEditContainers() const
{
  return SpreadSheet()->OptionsBehavior().Editing() && FOptionsProtection->ActualAllowEditContainers();
}

bool ThxSpreadSheetTableView::CanEditComment() const
{
  if (!CanEditContainers()) return false;
  if (dynamic_cast<const ThxSpreadSheetCommentContainer*>(Containers().FocusedContainer())) return true;
  // Without a focused comment the focused cell is enough, even if it has no comment yet, because
  // EditComment creates one.
  return FSelection->FocusedRow() >= 0 && FSelection->FocusedColumn() >= 0;
}

bool ThxSpreadSheetTableView::CanDeleteComments() const
{
  if (!CanEditContainers()) return false;
  if (dynamic_cast<const ThxSpreadSheetCommentContainer*>(Containers().FocusedContainer())) return true;
  return CanDeleteComments(FSelection->Area());
}

bool ThxSpreadSheetTableView::CanDeleteComments(const TRect& AArea) const
{
  if (!CanEditContainers()) return false;
  bool found = false;
  Containers().EnumCommentContainers(AArea, [&](ThxSpreadSheetCommentContainer*) {
    found = true;
    // Returning false ends the enumeration: one comment in the area is all that has to be known.
    return false;
  });
  return found;
}

bool ThxSpreadSheetTableView::CanSort() const
{
  return SpreadSheet()->OptionsBehavior().Editing() && FOptionsProtection->ActualAllowSort();
}

bool ThxSpreadSheetTableView::CanClearCells() const { return CanClearCells(FSelection->Area()); }

bool ThxSpreadSheetTableView::CanClearCells(const TRect& AArea) const
{
  if (!SpreadSheet()->OptionsBehavior().Editing()) return false;
  // Refused only when the whole area is locked. A mixed area passes, because ClearCells skips the
  // locked cells one by one. CheckCanModifyDataInArea is stricter and refuses as soon as one cell
  // is locked.
  return !(FOptionsProtection->Protected() && GetLockedStateOfCellsInArea(AArea) == cbsChecked);
}

bool ThxSpreadSheetTableView::CanClearCells(const QString& AArea) const { return CanClearCells(StringToArea(AArea)); }

// Answers checked for all locked, unchecked for all unlocked, grayed for a mixture. It counts only
// cells that differ from the default style, and a position without a cell object counts as the
// default, so a huge empty area costs little. With a locked default, one unlocked cell in a 2 by 2
// area gives 1 of 4, grayed; four of them give unchecked.
TkxCheckBoxState ThxSpreadSheetTableView::GetLockedStateOfCellsInArea(const TRect& AArea) const
{
  TRect area;
  hxSpreadSheetNormalizeArea(AArea, area);
  const bool defaultLocked = SpreadSheet()->CellStyles().DefaultStyle()->States().Contains(csLocked);
  qint64 differing = 0;
  ForEachCell(area, [&](ThxSpreadSheetCell* ACell) {
    if (ACell->StyleHandle()->States().Contains(csLocked) != defaultLocked) ++differing;
    return true;
  });
  // Up to 2^34 cells: counted in 64 bits.
  const qint64 total = qint64(area.Right - area.Left + 1) * qint64(area.Bottom - area.Top + 1);
  if (differing == 0) return defaultLocked ? cbsChecked : cbsUnchecked;
  if (differing == total) return defaultLocked ? cbsUnchecked : cbsChecked;
  return cbsGrayed;
}

// Turns the throwing check into an answer, so the question and the enforcement cannot drift apart.
// New rules belong in CheckCanModifyDataInArea.
bool ThxSpreadSheetTableView::CanModifyDataInArea(const TRect& AArea, ThxSpreadSheetCellsModificationMode AMode) const
{
  try {
    CheckCanModifyDataInArea(AMode, AArea);
    return true;
  } catch (const EhxSpreadSheetError&) {
    return false;
  }
}

bool ThxSpreadSheetTableView::CanModifyDataInArea(const QString& AArea, ThxSpreadSheetCellsModificationMode AMode) const
{
  return CanModifyDataInArea(StringToArea(AArea), AMode);
}

// Two refusals with different exceptions, in a fixed order: first editing and locked cells, then
// array formulas. A caller that fails both sees the protection error.
void ThxSpreadSheetTableView::CheckCanModifyDataInArea(ThxSpreadSheetCellsModificationMode AMode, const TRect& AArea) const
{
  if (!SpreadSheet()->OptionsBehavior().Editing() ||
      (FOptionsProtection->Protected() && GetLockedStateOfCellsInArea(AArea) != cbsUnchecked))
    hxSpreadSheetRaiseCellProtected();
  if (!CanModifyDataInArrayFormulaArea(AArea, AMode))
    throw EhxSpreadSheetCannotChangePartOfArrayError(shxErrorCannotChangePartOfArray);
}

// An array formula may be changed as a whole but not in part. With one over B2:B5, clearing B2:B3
// is refused and clearing B1:B6 is allowed. Replacing a single cell passes without looking at the
// arrays; clearing or deleting that same cell does not.
bool ThxSpreadSheetTableView::CanModifyDataInArrayFormulaArea(const TRect& AArea, ThxSpreadSheetCellsModificationMode AMode) const
{
  if (AMode == cmmReplace && hxSpreadSheetIsSingleCellArea(AArea)) return true;
  bool result = true;
  EnumArrayFormulaAreas([&](const TRect& F) {
    if (hxSpreadSheetAreasIntersect(AArea, F) && !hxSpreadSheetAreaContainsArea(AArea, F)) result = false;
    return result;
  });
  return result;
}

// An insertion must not tear an array formula apart. When columns shift, an array has to start at
// or after the insertion column, so it moves whole, or end before it, so it stays. An array in
// columns 2 to 5 allows inserting at 2 or 6 but not at 3. When single cells shift, it must lie
// fully inside the moving area or fully outside.
bool ThxSpreadSheetTableView::CanInsertCells(const TRect& AArea, ThxSpreadSheetCellsModification AModification) const
{
  bool result = true;
  EnumArrayFormulaAreas([&](const TRect& F) {
    switch (AModification) {
      case cmShiftColumns: result = F.Left >= AArea.Left || F.Right < AArea.Left; break;
      case cmShiftRows: result = F.Top >= AArea.Top || F.Bottom < AArea.Top; break;
      default: result = !hxSpreadSheetAreasIntersect(F, AArea) || hxSpreadSheetAreaContainsArea(AArea, F); break;
    }
    return result;
  });
  return result;
}

void ThxSpreadSheetTableView::CheckSingleSelection() const
{
  if (FSelection->Count() != 1) throw EhxSpreadSheetError(shxErrorInvalidSelection);
}

// ---------------------------------------------------------------------------------------------
// Clearing

void ThxSpreadSheetTableView::ClearCells(const TRect& AArea, bool AClearValues, bool AClearFormats)
{
  // Hyperlinks go together with the values. With both flags false the options stay empty and the
  // overload that does the work returns at once.
  ThxSpreadSheetTableViewClearCellsOptions options;
  if (AClearValues) options += {ccoValues, ccoHyperlinks};
  if (AClearFormats) options.Include(ccoStyles);
  ClearCells(AArea, options);
}

void ThxSpreadSheetTableView::ClearCells(const QString& AArea, bool AClearValues, bool AClearFormats)
{
  ClearCells(StringToArea(AArea), AClearValues, AClearFormats);
}

void ThxSpreadSheetTableView::ClearCells(const QString& AArea, ThxSpreadSheetTableViewClearCellsOptions AOptions)
{
  ClearCells(StringToArea(AArea), AOptions);
}

// Does the work for all the clearing overloads. Missing permission is a silent return, while a
// partly covered array formula throws. On a protected sheet locked cells inside a mixed area are
// left as they are.
void ThxSpreadSheetTableView::ClearCells(const TRect& AArea, ThxSpreadSheetTableViewClearCellsOptions AOptions)
{
  if (AOptions.Empty() || !CanClearCells(AArea)) return;
  ThxSpreadSheetViewUpdate update(this);
  if (!CanModifyDataInArrayFormulaArea(AArea, cmmClear))
    throw EhxSpreadSheetCannotChangePartOfArrayError(shxErrorCannotChangePartOfArray);
  // What changes is recorded first: the cells (a hyperlink that goes takes its style from its
  // cells) and the hyperlinks.
  if (hxSpreadSheetRecordingHistory(this)) {
    hxSpreadSheetRecordCellsChange(this, AArea);
    if (AOptions.Contains(ccoHyperlinks))
      for (ThxSpreadSheetHyperlink* link = FHyperlinks->First(); link; link = link->Next()) {
        const TRect area = link->Area();
        // A link that starts in the area but reaches beyond it touches cells the first record did
        // not cover, so its own full area is recorded too.
        if (hxSpreadSheetAreaContainsCell(AArea, area.Top, area.Left) && !hxSpreadSheetAreaContainsArea(AArea, area))
          hxSpreadSheetRecordCellsChange(this, area);
      }
  }
  if (AOptions.Contains(ccoHyperlinks) && FHyperlinks->Count() > 0) {
    hxSpreadSheetRecord(this, [&] { return std::make_unique<ThxSpreadSheetHistoryChangeHyperlinksCommand>(this); });
    FHyperlinks->DeleteInArea(AArea);
  }
  // Comments are cleared here once the sheet has them.
  if (AOptions.Intersects({ccoValues, ccoStyles, ccoFreeCellInstances})) {
    const bool isProtected = FOptionsProtection->Protected();
    ThxSpreadSheetCellStyleHandle* defaultStyle = SpreadSheet()->CellStyles().DefaultStyle();
    // The cells are gathered before any of them changes, because the option ccoFreeCellInstances
    // deletes cells, and a walk still under way would be left standing on a deleted one.
    std::vector<ThxSpreadSheetCell*> cells;
    ForEachCell(AArea, [&](ThxSpreadSheetCell* ACell) {
      if (!(isProtected && ACell->StyleHandle()->States().Contains(csLocked))) cells.push_back(ACell);
      return true;
    });
    for (ThxSpreadSheetCell* cell : cells) {
      if (AOptions.Contains(ccoFreeCellInstances)) {
        // The cell leaves its row's list before it is deleted, so the list never holds a dead
        // pointer. The remaining options are skipped for it, as there is no cell left to apply
        // them to.
        cell->Row()->Cells()->Unlink(cell);
        delete cell;
        continue;
      }
      if (AOptions.Contains(ccoValues)) cell->SetIsEmpty(true);
      if (AOptions.Contains(ccoStyles)) {
        cell->SetStyleHandle(defaultStyle);
        // The default style may be locked. Without this, clearing the format of an unlocked cell
        // on a protected sheet would lock it, and the user could no longer type there.
        if (isProtected) cell->Style().SetLocked(false);
      }
    }
    // Each cell reported the value it lost.
    AddCellChanges({sscData, sscStyle}, AArea.Top, AArea.Left);
  }
  // Cleared cells and their rows may now hold nothing worth keeping; packing removes them and
  // marks the used area for recomputing.
  Pack();
}

void ThxSpreadSheetTableView::ClearCellValues()
{
  // Every selected area is checked before the first is cleared, so an array formula cut by the
  // last area does not leave the earlier ones already emptied.
  for (int i = 0; i < FSelection->Count(); ++i)
    if (!CanModifyDataInArrayFormulaArea(FSelection->Items(i), cmmClear))
      throw EhxSpreadSheetCannotChangePartOfArrayError(shxErrorCannotChangePartOfArray);
  // Declared before the view update so that it is destroyed after it: the update ends while the
  // action is still open. It stays null when the control's history is not a full
  // ThxSpreadSheetHistory.
  std::unique_ptr<ThxSpreadSheetHistoryActionScope> action;
  if (auto* history = dynamic_cast<ThxSpreadSheetHistory*>(&SpreadSheet()->History()))
    action = std::make_unique<ThxSpreadSheetHistoryActionScope>(*history, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryClearCellsAction>());
  ThxSpreadSheetViewUpdate update(this);
  for (int i = 0; i < FSelection->Count(); ++i) ClearCells(FSelection->Items(i), true, false);
}

// Clears the part of the source that the target does not cover. The overlap splits the source into
// eight bands around it, and a band with no width or height has crossed corners and is skipped.
// With the source at rows and columns 0 to 4 and the target at 2 to 6, the overlap is 2 to 4 and
// three bands remain: the corner, the strip above and the strip to the left.
void ThxSpreadSheetTableView::ClearCellsOutsideArea(const TRect& ASource, const TRect& ATarget,
                                                    ThxSpreadSheetTableViewClearCellsOptions AOptions)
{
  TRect I;
  if (!hxSpreadSheetIntersectAreas(ASource, ATarget, I)) {
    ClearCells(ASource, AOptions);
    return;
  }
  const TRect S = ASource;
  const TRect bands[8] = {
      {S.Left, S.Top, I.Left - 1, I.Top - 1},       {I.Left, S.Top, I.Right, I.Top - 1},
      {I.Right + 1, S.Top, S.Right, I.Top - 1},     {S.Left, I.Top, I.Left - 1, I.Bottom},
      {I.Right + 1, I.Top, S.Right, I.Bottom},      {S.Left, I.Bottom + 1, I.Left - 1, S.Bottom},
      {I.Left, I.Bottom + 1, I.Right, S.Bottom},    {I.Right + 1, I.Bottom + 1, S.Right, S.Bottom}};
  for (const TRect& band : bands)
    if (hxSpreadSheetIsValidArea(band)) ClearCells(band, AOptions);
}

void ThxSpreadSheetTableView::DeleteAllCells()
{
  // CanDelete judges by the current selection as well as by the options, so under restricted
  // permissions the outcome depends on what is selected.
  if (FRows->Empty() || !CanDelete()) return;
  ThxSpreadSheetViewUpdate update(this);
  FRows->ClearCells();
  FMergedCells->Clear();
  FColumns->Groups().DeleteAll();
  FRows->Groups().DeleteAll();
}

void ThxSpreadSheetTableView::SetAreaValue(const TRect& AArea, const Variant& AValue)
{
  TRect area;
  hxSpreadSheetNormalizeArea(AArea, area);
  ThxSpreadSheetViewUpdate update(this);
  // Cells are checked and written one after the other, row by row, so a refusal comes at its own
  // cell, after the ones before it were written. Each check covers a single cell in replace mode,
  // which the array formula test lets through.
  for (int row = area.Top; row <= area.Bottom; ++row)
    for (int column = area.Left; column <= area.Right; ++column) {
      // Every cell written for the user is checked, not only the first one of the area.
      CheckCanModifyDataInArea(cmmReplace, TRect(column, row, column, row));
      CreateCell(row, column)->SetAsVariant(AValue);
    }
}

// ---------------------------------------------------------------------------------------------
// Merging, hiding and other commands

namespace {
// The view's history action for a scope (none when the control keeps no full history).
std::unique_ptr<ThxSpreadSheetHistoryActionScope> BeginHistoryAction(ThxSpreadSheetTableView* AView, ThxSpreadSheetHistoryActionClass AClass)
{
  // The caller keeps the returned scope in a local for as long as the action lasts. Null is a
  // normal result, so code that calls a method on the scope, such as Cancel, has to test it first.
  if (auto* history = dynamic_cast<ThxSpreadSheetHistory*>(&AView->SpreadSheet()->History()))
    return std::make_unique<ThxSpreadSheetHistoryActionScope>(*history, AClass);
  return nullptr;
}
}  // namespace

// Merges each selected area on its own. SplitSelected runs first, inside the same outer action, so
// merges lying within the selection are gone before the new ones are added.
void ThxSpreadSheetTableView::MergeSelected()
{
  if (!CanMergeSelected()) return;
  const auto action = BeginHistoryAction(this, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryMergeCellsAction>());
  ThxSpreadSheetViewUpdate update(this);
  SplitSelected();
  for (int i = 0; i < FSelection->Count(); ++i) {
    TRect area;
    hxSpreadSheetNormalizeArea(FSelection->Items(i), area);
    // A single cell is no merge, so it is passed over without a history command.
    if (area.Left == area.Right && area.Top == area.Bottom) continue;
    // Merging moves values and styles: the cells of the area are recorded first.
    if (hxSpreadSheetRecordingHistory(this)) {
      hxSpreadSheetRecordCellsChange(this, area);
      // A null merge with an area stands for a merge being added. SplitSelected records the
      // reverse: an existing merge with the invalid area.
      hxSpreadSheetRecord(this, [&] { return std::make_unique<ThxSpreadSheetHistoryMergeCellsCommand>(this, nullptr, area); });
    }
    FMergedCells->Add(area);
  }
}

void ThxSpreadSheetTableView::SplitSelected()
{
  if (!CanSplitSelected()) return;
  const auto action = BeginHistoryAction(this, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryMergeCellsAction>());
  ThxSpreadSheetViewUpdate update(this);
  for (int i = 0; i < FSelection->Count(); ++i) {
    std::vector<ThxSpreadSheetMergedCell*> doomed;
    FMergedCells->Extract(FSelection->Items(i), doomed);
    TRect area;
    hxSpreadSheetNormalizeArea(FSelection->Items(i), area);
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
      // Extract may also hand over merges that only touch the area; just those lying wholly inside
      // are split, so a selection that cuts through a merge leaves it alone.
      if (!hxSpreadSheetAreaContainsArea(area, (*it)->Area())) continue;
      // Recorded while the merge still exists, since the command is built from it and the next
      // statement deletes it.
      hxSpreadSheetRecord(this, [&] {
        return std::make_unique<ThxSpreadSheetHistoryMergeCellsCommand>(this, *it, hxSpreadSheetInvalidArea());
      });
      FMergedCells->Delete(*it);
    }
  }
}

// Showing and hiding work differently. An item that does not exist is visible anyway, so showing
// visits only existing items, while hiding must create an item for each index in order to store
// the state. Hiding a very tall selection therefore creates as many row items.
void ThxSpreadSheetTableView::ChangeSelectedItemsVisibility(bool AColumns, bool AVisible)
{
  const auto action = BeginHistoryAction(this, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryChangeRowColumnItemAction>());
  ThxSpreadSheetViewUpdate update(this);
  ThxSpreadSheetHistory* history = hxSpreadSheetRecordingHistory(this);
  ThxSpreadSheetTableItems& items = AColumns ? static_cast<ThxSpreadSheetTableItems&>(*FColumns) : *FRows;
  for (int i = 0; i < FSelection->Count(); ++i) {
    TRect area;
    hxSpreadSheetNormalizeArea(FSelection->Items(i), area);
    const int from = AColumns ? area.Left : area.Top;
    const int to = AColumns ? area.Right : area.Bottom;
    if (AVisible) {
      // Gathered first, changed afterwards, so the item list is not altered while it is being
      // enumerated. Already visible items get in as well, but only hidden ones are recorded.
      std::vector<ThxSpreadSheetTableItem*> hidden;
      items.ForEachInRange(from, to, [&](ThxSpreadSheetTableItem& AItem) { hidden.push_back(&AItem); });
      for (ThxSpreadSheetTableItem* item : hidden) {
        if (history && !item->Visible()) history->AddCommand(std::make_unique<ThxSpreadSheetHistoryChangeItemCommand>(item));
        item->SetVisible(true);
      }
    } else {
      for (int index = from; index <= to; ++index) {
        ThxSpreadSheetTableItem* item = items.CreateItem(index);
        // A new item is recorded visible: undo shows it again and packing drops it.
        if (history) history->AddCommand(std::make_unique<ThxSpreadSheetHistoryChangeItemCommand>(item));
        item->SetVisible(false);
      }
    }
  }
  // Items that were created only to be hidden may hold nothing once they are shown again, and
  // packing drops them.
  if (AVisible) Pack();
}

// ---------------------------------------------------------------------------------------------
// Deleting, inserting and moving cells

namespace {
// Gives the whole region a deletion or insertion disturbs, not just the given cells, for the array
// formula checks. Shifting cells horizontally from B2:C3 touches rows 2 and 3 from column B to the
// last column. For whole columns or rows the given extent in the other direction is ignored.
TRect ModificationArea(const TRect& AArea, ThxSpreadSheetCellsModification AModification)
{
  TRect a;
  hxSpreadSheetNormalizeArea(AArea, a);
  switch (AModification) {
    case cmShiftCellsHorizontally: return TRect(a.Left, a.Top, hxSpreadSheetMaxColumnIndex, a.Bottom);
    case cmShiftCellsVertically: return TRect(a.Left, a.Top, a.Right, hxSpreadSheetMaxRowIndex);
    case cmShiftColumns: return TRect(a.Left, 0, a.Right, hxSpreadSheetMaxRowIndex);
    case cmShiftRows: return TRect(0, a.Top, hxSpreadSheetMaxColumnIndex, a.Bottom);
  }
  return a;
}

// Entire columns or rows leave no choice, so only other areas bring up the dialog. False means the
// dialog gave no choice and the command must stop. With the whole sheet selected the column test
// wins because it comes first.
bool PickModification(const TRect& AArea, bool ADeleting, ThxCustomSpreadSheet* ASpreadSheet, ThxSpreadSheetCellsModification& AModification)
{
  if (IsEntireColumns(AArea)) AModification = cmShiftColumns;
  else if (IsEntireRows(AArea)) AModification = cmShiftRows;
  else return hxSpreadSheetShowCellsModificationDialog(AModification, ADeleting, ASpreadSheet);
  return true;
}

// Whole columns (or rows) AStart to AStart + ACount - 1, the end kept on the sheet.
TRect ColumnsArea(int AStart, int ACount)
{
  // Computed in 64 bits so that a very large count cannot overflow before it is cut to the sheet.
  // Start 5 with count 3 gives columns 5 to 7. The rows stay 0 to 0, which is enough because the
  // column shift extends them to full height.
  return TRect(AStart, 0, int(std::min<qint64>(qint64(AStart) + ACount - 1, hxSpreadSheetMaxColumnIndex)), 0);
}

TRect RowsArea(int AStart, int ACount)
{
  return TRect(0, AStart, 0, int(std::min<qint64>(qint64(AStart) + ACount - 1, hxSpreadSheetMaxRowIndex)));
}
}  // namespace

void ThxSpreadSheetTableView::DeleteCells()
{
  if (!CanDelete()) return;
  // Throws for zero or several areas, after the permission test has already returned quietly. A
  // user who may not delete sees nothing happen; one with an unsuitable selection gets a message.
  CheckSingleSelection();
  ThxSpreadSheetCellsModification modification = cmShiftCellsVertically;
  if (!PickModification(FSelection->Area(), true, SpreadSheet(), modification)) return;
  // The interactive command lets the user decide about merges that stand in the way; DeleteColumns
  // and DeleteRows, which are called with plain numbers, raise an exception instead.
  DeleteCells(FSelection->Area(), modification, mccrShowConfirmation);
}

void ThxSpreadSheetTableView::DeleteCells(const TRect& AArea, ThxSpreadSheetCellsModification AModification,
                                          ThxSpreadSheetTableViewMergedCellsConflictResolution AConflict)
{
  if (!CanDelete(AModification)) return;
  // The check covers everything that will move: an array formula to the right of or below the
  // deleted cells would be torn just like one inside them.
  if (!CanModifyDataInArrayFormulaArea(ModificationArea(AArea, AModification), cmmDelete))
    throw EhxSpreadSheetCannotChangePartOfArrayError(shxErrorCannotChangePartOfArray);
  ThxSpreadSheetTableViewDeleteCellsHelper helper(this);
  helper.SetMergedCellsConflictResolution(AConflict);
  helper.SetModification(AModification);
  helper.Process(AArea);
}

void ThxSpreadSheetTableView::DeleteCells(const QString& AArea, ThxSpreadSheetCellsModification AModification,
                                          ThxSpreadSheetTableViewMergedCellsConflictResolution AConflict)
{
  DeleteCells(StringToArea(AArea), AModification, AConflict);
}

void ThxSpreadSheetTableView::DeleteColumns(int AStartColumn, int ACount)
{
  if (ACount <= 0) return;
  DeleteCells(ColumnsArea(AStartColumn, ACount), cmShiftColumns, mccrRaiseException);
}

void ThxSpreadSheetTableView::DeleteRows(int AStartRow, int ACount)
{
  if (ACount <= 0) return;
  DeleteCells(RowsArea(AStartRow, ACount), cmShiftRows, mccrRaiseException);
}

void ThxSpreadSheetTableView::InsertCells()
{
  if (!CanInsert()) return;
  CheckSingleSelection();
  ThxSpreadSheetCellsModification modification = cmShiftCellsVertically;
  if (!PickModification(FSelection->Area(), false, SpreadSheet(), modification)) return;
  InsertCells(FSelection->Area(), modification, mccrShowConfirmation);
}

void ThxSpreadSheetTableView::InsertCells(const TRect& AArea, ThxSpreadSheetCellsModification AModification,
                                          ThxSpreadSheetTableViewMergedCellsConflictResolution AConflict)
{
  if (!CanInsert(AModification)) return;
  // Unlike deletion this asks CanInsertCells, because an insertion may push an array formula along
  // as a whole even where the areas overlap.
  if (!CanInsertCells(ModificationArea(AArea, AModification), AModification))
    throw EhxSpreadSheetCannotChangePartOfArrayError(shxErrorCannotChangePartOfArray);
  ThxSpreadSheetTableViewInsertCellsHelper helper(this);
  helper.SetMergedCellsConflictResolution(AConflict);
  helper.SetModification(AModification);
  helper.Process(AArea);
}

void ThxSpreadSheetTableView::InsertCells(const QString& AArea, ThxSpreadSheetCellsModification AModification,
                                          ThxSpreadSheetTableViewMergedCellsConflictResolution AConflict)
{
  InsertCells(StringToArea(AArea), AModification, AConflict);
}

void ThxSpreadSheetTableView::InsertColumns(int AColumn, int ACount)
{
  if (ACount <= 0) return;
  InsertCells(ColumnsArea(AColumn, ACount), cmShiftColumns, mccrRaiseException);
}

void ThxSpreadSheetTableView::InsertRows(int ARow, int ACount)
{
  if (ACount <= 0) return;
  InsertCells(RowsArea(ARow, ACount), cmShiftRows, mccrRaiseException);
}

void ThxSpreadSheetTableView::MoveCells(const TRect& AArea, const TPoint& ATargetPoint)
{
  ThxSpreadSheetTableViewMoveCellsModificationHelper helper(this);
  helper.Process(AArea, ATargetPoint);
}

// The list holds plain pointers and each participant once; null is ignored. The sheet does not own
// them, so a participant must be removed before it is destroyed.
void ThxSpreadSheetTableView::AddShiftParticipant(IhxSpreadSheetShiftParticipant* AParticipant)
{
  if (AParticipant && std::find(FShiftParticipants.begin(), FShiftParticipants.end(), AParticipant) == FShiftParticipants.end())
    FShiftParticipants.push_back(AParticipant);
}

void ThxSpreadSheetTableView::RemoveShiftParticipant(IhxSpreadSheetShiftParticipant* AParticipant)
{
  FShiftParticipants.erase(std::remove(FShiftParticipants.begin(), FShiftParticipants.end(), AParticipant), FShiftParticipants.end());
}

void ThxSpreadSheetTableView::SaveSelectionToStream(hxStream& AStream)
{
  hxStreamWriter writer(AStream, 16);
  FSelection->SaveToStream(writer);
}

void ThxSpreadSheetTableView::LoadSelectionFromStream(hxStream& AStream)
{
  hxStreamReader reader(AStream, 16);
  FSelection->LoadFromStream(reader);
}

// ---------------------------------------------------------------------------------------------
// Clipboard

bool ThxSpreadSheetTableView::CanCopyToClipboard() const { return !IsEditing(); }

bool ThxSpreadSheetTableView::CanCutToClipboard() const
{
  if (IsEditing()) return false;
  try {
    CheckCanCut();
    return true;
  } catch (const EhxSpreadSheetError&) {
    return false;
  }
}

bool ThxSpreadSheetTableView::CanPasteFromClipboard() const { return CanPasteFromClipboard(hxSpreadSheetStandardPasteOptions()); }

bool ThxSpreadSheetTableView::CanPasteFromClipboard(ThxSpreadSheetClipboardPasteOptions AOptions) const
{
  return !IsEditing() && SpreadSheet()->OptionsBehavior().Editing() && ThxSpreadSheetTableViewClipboardHelper::CanPaste(AOptions);
}

void ThxSpreadSheetTableView::CheckCanCut() const
{
  // A drawing object goes when it is cut: the sheet must allow editing its objects.
  if (Containers().FocusedContainer()) {
    if (!CanEditContainers()) hxSpreadSheetRaiseCellProtected();
    return;
  }
  // A cut of cells takes exactly one area. It is checked in clear mode, so a single cell of a
  // larger array formula is refused here, although replacing it would pass that check.
  CheckSingleSelection();
  CheckCanModifyDataInArea(cmmClear, FSelection->Area());
}

void ThxSpreadSheetTableView::CopyToClipboard()
{
  if (!CanCopyToClipboard()) return;
  ThxSpreadSheetViewUpdate update(this);
  CheckSingleSelection();
  ThxSpreadSheetClipboardListener& listener = hxSpreadSheetRegisterClipboardListener(SpreadSheet());
  // Lock and Unlock are paired by hand: the catch block unlocks before passing the exception on,
  // so a failed copy cannot leave the listener locked.
  listener.Lock();
  try {
    ThxSpreadSheetTableViewClipboardHelper::Copy(this);
  } catch (...) {
    listener.Unlock();
    throw;
  }
  listener.Unlock();
}

void ThxSpreadSheetTableView::CutToClipboard()
{
  // Throws with the reason where CopyToClipboard returns quietly. Code that wants a plain answer
  // asks CanCutToClipboard first.
  CheckCanCut();
  ThxSpreadSheetViewUpdate update(this);
  ThxSpreadSheetClipboardListener& listener = hxSpreadSheetRegisterClipboardListener(SpreadSheet());
  listener.Lock();
  try {
    const auto action = BeginHistoryAction(this, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryCutToClipboardAction>());
    const ThxSpreadSheetExplicitRecordingScope ownRecords;
    ThxSpreadSheetTableViewClipboardHelper::Cut(this);
  } catch (...) {
    listener.Unlock();
    throw;
  }
  listener.Unlock();
}

void ThxSpreadSheetTableView::PasteFromClipboard()
{
  if (!CanPasteFromClipboard()) return;
  ThxSpreadSheetClipboardDataRef data = ThxSpreadSheetTableViewClipboardHelper::GetData(SpreadSheet(), hxSpreadSheetStandardPasteOptions());
  if (!data) return;
  ThxSpreadSheetClipboardPasteOptions options = hxSpreadSheetStandardPasteOptions();
  const TRect area = data->GetOriginalArea();
  // Data copied from entire columns brings the column widths along. This applies to the plain
  // paste only; the overload with options uses exactly what it is given.
  if (area != hxSpreadSheetInvalidArea() && IsEntireColumns(area)) options.Include(cpoColumnWidths);
  PasteFromClipboardData(options, data);
}

void ThxSpreadSheetTableView::PasteFromClipboard(ThxSpreadSheetClipboardPasteOptions AOptions)
{
  if (!CanPasteFromClipboard(AOptions)) return;
  if (ThxSpreadSheetClipboardDataRef data = ThxSpreadSheetTableViewClipboardHelper::GetData(SpreadSheet(), AOptions))
    PasteFromClipboardData(AOptions, data);
}

void ThxSpreadSheetTableView::PasteFromClipboardData(ThxSpreadSheetClipboardPasteOptions AOptions,
                                                     const std::shared_ptr<IhxSpreadSheetClipboardData>& AData)
{
  if (!AData) return;
  // Runs before the history action and the update are opened, so a refused paste changes nothing
  // and leaves no step to undo.
  CheckCanPaste(AData->GetOriginalArea(), AData->GetMode());
  const hxWaitCursor hourglass;
  const auto action = BeginHistoryAction(this, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryPasteFromClipboardAction>());
  const ThxSpreadSheetExplicitRecordingScope ownRecords;
  ThxSpreadSheetViewUpdate update(this);
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  // The state tells other code that a paste is running. It is removed on both ways out, because a
  // state left behind after an exception would make later edits look like part of the paste.
  spreadSheet->IncludeState(sssReadingFromClipboard);
  try {
    ThxSpreadSheetTableViewClipboardHelper::Paste(this, AData, AOptions);
  } catch (...) {
    spreadSheet->ExcludeState(sssReadingFromClipboard);
    throw;
  }
  spreadSheet->ExcludeState(sssReadingFromClipboard);
}

// Throws unless the copied data may be written to each selected area. Data that was cut needs
// exactly one target; copied data may go to several.
void ThxSpreadSheetTableView::CheckCanPaste(const TRect& ACopiedArea, ThxSpreadSheetClipboardCopyMode AMode) const
{
  if (AMode == ccmCut) CheckSingleSelection();
  else if (FSelection->Count() == 0) throw EhxSpreadSheetError(shxErrorInvalidSelection);
  // Data without an original area counts as one cell, so only the selection itself is tested.
  const bool hasArea = ACopiedArea != hxSpreadSheetInvalidArea();
  const qint64 W = hasArea ? qint64(ACopiedArea.Right) - ACopiedArea.Left + 1 : 1;
  const qint64 H = hasArea ? qint64(ACopiedArea.Bottom) - ACopiedArea.Top + 1 : 1;
  // Must come before the targets are worked out: it guarantees that a block placed at each area's
  // corner stays on the sheet, which the narrowing to int below relies on.
  if (!IsPasteAreaValid(ACopiedArea)) throw EhxSpreadSheetError(shxErrorInvalidPasteArea);
  for (int i = 0; i < FSelection->Count(); ++i) {
    TRect area;
    hxSpreadSheetNormalizeArea(FSelection->Items(i), area);
    // The whole target: every cell written must be changeable, not only the first block.
    const TRect target(area.Left, area.Top, int(std::max<qint64>(area.Right, area.Left + W - 1)),
                       int(std::max<qint64>(area.Bottom, area.Top + H - 1)));
    // The target is the larger of selection and block in each direction. A copied block 2 columns
    // wide and 3 rows high pasted on one cell at row 4, column 1 covers columns 1 to 2 and rows 4
    // to 6. The array formula test looks at the first block; the lock test after it covers the
    // whole target.
    CheckCanModifyDataInArea(cmmReplace, TRect(target.Left, target.Top, int(std::min<qint64>(target.Left + W - 1, target.Right)),
                                               int(std::min<qint64>(target.Top + H - 1, target.Bottom))));
    if (FOptionsProtection->Protected() && GetLockedStateOfCellsInArea(target) != cbsUnchecked) hxSpreadSheetRaiseCellProtected();
  }
}

bool ThxSpreadSheetTableView::IsPasteAreaValid(const TRect& ACopiedArea) const
{
  const bool hasArea = ACopiedArea != hxSpreadSheetInvalidArea();
  const qint64 W = hasArea ? qint64(ACopiedArea.Right) - ACopiedArea.Left + 1 : 1;
  const qint64 H = hasArea ? qint64(ACopiedArea.Bottom) - ACopiedArea.Top + 1 : 1;
  const auto fits = [&](const TRect& A) {
    return qint64(A.Left) + W - 1 <= hxSpreadSheetMaxColumnIndex && qint64(A.Top) + H - 1 <= hxSpreadSheetMaxRowIndex;
  };
  // A single area is only a starting corner, so fitting on the sheet is enough, whatever its size.
  if (FSelection->Count() == 1) {
    TRect area;
    hxSpreadSheetNormalizeArea(FSelection->Items(0), area);
    return fits(area);
  }
  for (int i = 0; i < FSelection->Count(); ++i) {
    TRect area;
    hxSpreadSheetNormalizeArea(FSelection->Items(i), area);
    if (!fits(area)) return false;
    const qint64 columns = qint64(area.Right) - area.Left + 1;
    const qint64 rows = qint64(area.Bottom) - area.Top + 1;
    // With several areas each must be one column wide or a whole number of blocks wide, and
    // likewise in height. A block 2 columns wide fits areas of 1, 2 or 4 columns but not of 3.
    const bool columnsOk = columns == 1 || columns % W == 0;
    const bool rowsOk = rows == 1 || rows % H == 0;
    if (!columnsOk || !rowsOk) return false;
  }
  return true;
}

void ThxSpreadSheetTableView::CopyCellDataToStream(const TRect& AArea, hxStream& AStream)
{
  // The signature goes in front of the data so that PasteCellDataFromStream can tell which reader
  // to use; both sides must keep the same four bytes.
  AStream.WriteBuffer(QByteArray("FCSS", 4));
  ThxSpreadSheetBinaryClipboardFormatData::Build(this, AArea, ccmCopy)->SaveToStream(AStream);
}

void ThxSpreadSheetTableView::PasteCellDataFromStream(const TPoint& ADestination, hxStream& AStream)
{
  // Too few bytes for a signature means there is nothing to paste, which is no error. An unknown
  // signature ends the same way, but its four bytes have been read by then.
  if (AStream.Size() - AStream.Position() < 4) return;
  QByteArray signature(4, Qt::Uninitialized);
  AStream.ReadBuffer(signature.data(), 4);
  std::shared_ptr<ThxSpreadSheetBinaryClipboardFormatData> data;
  // The second format is recognised by a number, so the bytes are put together lowest first,
  // whatever the machine's byte order: 01 00 50 53 gives 0x53500001.
  const quint32 value = quint32(quint8(signature[0])) | (quint32(quint8(signature[1])) << 8) | (quint32(quint8(signature[2])) << 16) |
                        (quint32(quint8(signature[3])) << 24);
  if (signature == QByteArray("FCSS", 4)) data = ThxSpreadSheetBinaryClipboardFormatData::LoadFromStream(AStream, SpreadSheet());
  else if (value == 0x53500001u) data = ThxSpreadSheetPasteCellDataFromStreamHelper::Create(AStream, SpreadSheet());
  else return;
  // Every cell the data writes is checked before anything changes.
  const qint64 right = qint64(ADestination.X) + data->FDataArea.Right - data->FDataArea.Left;
  // The far corner is the destination plus the data's extent, in 64 bits. Data over columns 2 to 6
  // pasted at column 3 ends at column 7. An edge off the sheet is refused and not cut off.
  const qint64 bottom = qint64(ADestination.Y) + data->FDataArea.Bottom - data->FDataArea.Top;
  if (ADestination.X < 0 || ADestination.Y < 0 || right > hxSpreadSheetMaxColumnIndex || bottom > hxSpreadSheetMaxRowIndex)
    throw EhxSpreadSheetError(shxErrorInvalidPasteArea);
  CheckCanModifyDataInArea(cmmReplace, TRect(ADestination.X, ADestination.Y, int(right), int(bottom)));
  // The paste works at a temporary selection, so the areas and the focus are copied out first and
  // put back afterwards.
  const std::vector<TRect> areas = FSelection->ToRectList();
  const int focusedRow = FSelection->FocusedRow();
  const int focusedColumn = FSelection->FocusedColumn();
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  const auto restore = [&] {
    spreadSheet->ExcludeState(sssReadingFromClipboard);
    FSelection->BeginUpdate();
    FSelection->Clear();
    // The first area is added without a modifier and starts the selection afresh; the others use
    // Control and join it. The focused cell is handed over only with the last area and the earlier
    // ones pass -1, so that no earlier Add settles the focus.
    for (std::size_t i = 0; i < areas.size(); ++i)
      FSelection->Add(areas[i], i == 0 ? Qt::KeyboardModifiers() : Qt::ControlModifier, i + 1 == areas.size() ? focusedRow : -1,
                      i + 1 == areas.size() ? focusedColumn : -1);
    FSelection->EndUpdate();
  };
  ThxSpreadSheetViewUpdate update(this);
  FSelection->SelectCell(ADestination.Y, ADestination.X);
  spreadSheet->IncludeState(sssReadingFromClipboard);
  try {
    data->Paste(this, ADestination, hxSpreadSheetStandardPasteOptions());
  } catch (...) {
    // The selection goes back after a failure too; the caller never sees the temporary one.
    restore();
    throw;
  }
  restore();
}

// ---------------------------------------------------------------------------------------------
// Filling

void ThxSpreadSheetTableView::FillData(TkxDirection ADirection, int ACount)
{
  CheckSingleSelection();
  FillData(FSelection->Area(), ADirection, ACount);
}

void ThxSpreadSheetTableView::FillData(const TRect& ASourceArea, TkxDirection ADirection, int ACount)
{
  if (!CanFillData()) return;
  ThxSpreadSheetTableViewAutoFillingHelper helper(this);
  helper.Fill(ASourceArea, ADirection, ACount);
}

void ThxSpreadSheetTableView::FillData(const TRect& ASourceArea, const TRect& ATargetArea)
{
  // Works out which edge of the source the target moves. From A1:A3 to A1:A10 the columns and the
  // top agree, so seven rows are filled downwards. Exactly one edge may differ; anything else,
  // such as a smaller target or one that grows in two directions, takes the last branch.
  TRect S, T;
  hxSpreadSheetNormalizeArea(ASourceArea, S);
  hxSpreadSheetNormalizeArea(ATargetArea, T);
  ThxSpreadSheetViewUpdate update(this);
  const bool sameColumns = S.Left == T.Left && S.Right == T.Right;
  const bool sameRows = S.Top == T.Top && S.Bottom == T.Bottom;
  if (sameColumns && T.Top == S.Top && T.Bottom > S.Bottom) FillData(S, dirDown, T.Bottom - S.Bottom);
  else if (sameColumns && T.Bottom == S.Bottom && T.Top < S.Top) FillData(S, dirUp, S.Top - T.Top);
  else if (sameRows && T.Left == S.Left && T.Right > S.Right) FillData(S, dirRight, T.Right - S.Right);
  else if (sameRows && T.Right == S.Right && T.Left < S.Left) FillData(S, dirLeft, S.Left - T.Left);
  else {
    // The target does not extend the source: the values of the source outside it go.
    const auto action = BeginHistoryAction(this, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryClearCellsAction>());
    // Equal areas end up here as well and clear nothing, since no band lies outside the target.
    ClearCellsOutsideArea(S, T, ThxSpreadSheetTableViewClearCellsOptions{ccoValues});
  }
}

// Edits the focused comment if there is one, else the comment of the focused cell, else a new one
// made for the dialog. Cancelling the dialog cancels the history action in each of these cases.
void ThxSpreadSheetTableView::EditComment()
{
  if (!CanEditComment()) return;
  const auto action = BeginHistoryAction(this, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryEditCommentAction>());
  ThxSpreadSheetViewUpdate update(this);
  if (auto* focused = dynamic_cast<ThxSpreadSheetCommentContainer*>(Containers().FocusedContainer())) {
    if (!hxSpreadSheetShowContainerCustomizationDialog(focused, -1) && action) action->Cancel();
    return;
  }
  // The comment of a merged block belongs to its top-left cell, so the focus is widened to the
  // merge and that corner is used.
  const TRect merged = MergedCells().ExpandArea(FSelection->FocusedColumn(), FSelection->FocusedRow());
  ThxSpreadSheetCell* cell = CreateCell(merged.Top, merged.Left);
  if (ThxSpreadSheetCommentContainer* comment = Containers().FindCommentContainer(cell)) {
    if (!hxSpreadSheetShowContainerCustomizationDialog(comment, -1) && action) action->Cancel();
    return;
  }
  ThxSpreadSheetCommentContainer* comment = Containers().AddCommentContainer(cell);
  comment->SetAuthor(hxUserDisplayName());
  comment->SetVisible(false);
  bool accepted = false;
  // The comment is already on the sheet while the dialog is open. If the dialog throws, it has to
  // be taken off again, or an empty comment would stay behind.
  try {
    accepted = hxSpreadSheetShowContainerCustomizationDialog(comment, -1);
  } catch (...) {
    Containers().Delete(comment);
    throw;
  }
  if (accepted) return;
  // Cancelled: the comment made for the dialog goes again, and the step with it.
  Containers().Delete(comment);
  if (action) action->Cancel();
}

void ThxSpreadSheetTableView::DeleteComments()
{
  if (!CanEditContainers()) return;
  if (auto* focused = dynamic_cast<ThxSpreadSheetCommentContainer*>(Containers().FocusedContainer())) {
    const auto action = BeginHistoryAction(this, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryDeleteCommentsAction>());
    ThxSpreadSheetViewUpdate update(this);
    Containers().Delete(focused);
    return;
  }
  DeleteComments(FSelection->Area());
}

void ThxSpreadSheetTableView::DeleteComments(const TRect& AArea)
{
  if (!CanDeleteComments(AArea)) return;
  const auto action = BeginHistoryAction(this, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryDeleteCommentsAction>());
  ThxSpreadSheetViewUpdate update(this);
  // Collected first and deleted afterwards, because deleting changes the container list that the
  // enumeration runs over.
  std::vector<ThxSpreadSheetCommentContainer*> comments;
  Containers().EnumCommentContainers(AArea, [&](ThxSpreadSheetCommentContainer* AComment) {
    comments.push_back(AComment);
    return true;
  });
  // From the last container to the first.
  std::sort(comments.begin(), comments.end(), [&](const ThxSpreadSheetContainer* A, const ThxSpreadSheetContainer* B) {
    return Containers().IndexOf(A) > Containers().IndexOf(B);
  });
  // Going from the highest position down, each deletion leaves the positions of those still to
  // come unchanged.
  for (ThxSpreadSheetCommentContainer* comment : comments) Containers().Delete(comment);
}

bool ThxSpreadSheetTableView::MakeFocusedCellVisible()
{
  return MakeVisible(MergedCells().ExpandArea(FSelection->FocusedColumn(), FSelection->FocusedRow()));
}

bool ThxSpreadSheetTableView::GetCellAtAbsolutePoint(const TPoint& P, int& ARow, int& AColumn) const
{
  // Both results are set before the first return, so a failed call does not leave old values
  // behind. Even so, one of them may be valid when false is returned: a point below the last row
  // can still have a column.
  ARow = AColumn = -1;
  if (P.X < 0 || P.Y < 0) return false;
  AColumn = FColumns->GetItemIndexFromDistance(0, P.X);
  ARow = FRows->GetItemIndexFromDistance(0, P.Y);
  return ARow >= 0 && AColumn >= 0;
}

void ThxSpreadSheetTableView::FillCells(bool AToDown)
{
  if (!SpreadSheet()->OptionsBehavior().Editing()) return;
  ThxSpreadSheetTableViewFillCellsHelper helper(this);
  helper.FillCells(AToDown);
}

// ---------------------------------------------------------------------------------------------
// Sorting

void ThxSpreadSheetTableView::SortByColumnValues(const TRect& AArea, const std::vector<ThxSortOrder>& ASortOrders,
                                                 const std::vector<int>& AColumns)
{
  if (!CanSort()) return;
  ThxSpreadSheetTableViewSortingHelper helper(this);
  helper.SortByColumnValues(AArea, ASortOrders, AColumns);
}

void ThxSpreadSheetTableView::SortByRowValues(const TRect& AArea, const std::vector<ThxSortOrder>& ASortOrders, const std::vector<int>& ARows)
{
  if (!CanSort()) return;
  ThxSpreadSheetTableViewSortingHelper helper(this);
  helper.SortByRowValues(AArea, ASortOrders, ARows);
}

void ThxSpreadSheetTableView::ToggleShowFormulas()
{
  Options().SetShowFormulas(Options().ActualShowFormulas() ? bFalse : bTrue);
}

// Looks for the next visible table sheet, passing over hidden sheets and other kinds. With ACycle
// the search goes on from the first sheet: of three visible sheets, the one after index 2 is index
// 0. When there is no other it returns this sheet, so the result is never null.
ThxSpreadSheetTableView* ThxSpreadSheetTableView::GetNextSheet(bool ACycle)
{
  ThxCustomSpreadSheet* owner = SpreadSheet();
  const int count = owner->SheetCount();
  int index = Index();
  for (int step = 0; step < count; ++step) {
    ++index;
    if (index >= count) {
      if (!ACycle) break;
      index = 0;
    }
    ThxSpreadSheetCustomView* sheet = owner->Sheet(index);
    if (sheet == this) break;
    if (sheet->Visible())
      if (auto* table = dynamic_cast<ThxSpreadSheetTableView*>(sheet)) return table;
  }
  return this;
}

void ThxSpreadSheetTableView::Loaded()
{
  // The zoom read from the file comes with the file's own scrolling.
  FChanges.Exclude(sscZoom);
  ThxSpreadSheetTableViewSelection& selection = Selection();
  for (int i = 0; i < selection.Count(); ++i) {
    const TRect area = selection.Items(i);
    // Entire rows and columns stay as they are; widening them to the merges they cross would turn
    // a selected column into a wider block.
    if (!hxSpreadSheetIsValidArea(area) || hxSpreadSheetIsEntireRowOrColumn(area)) continue;
    const TRect merged = MergedCells().ExpandArea(area);
    // Only a changed area is set, so a selection that already matches the merges signals nothing.
    if (merged != area) selection.SetItem(i, merged);
  }
}

void ThxSpreadSheetTableView::Pack()
{
  // Packing drops only what holds nothing: it records nothing and keeps the history.
  ThxSpreadSheetHistorySuspend suspend(SpreadSheet()->History());
  // Dropping empty cells and rows can shrink the used area without any cell being edited, so it is
  // marked here.
  AddPendingChanges(sscDimension);
  ThxSpreadSheetTableViewPackHelper::Pack(this);
}

void ThxSpreadSheetTableView::ProtectionChanged()
{
  // While a document is being read, options are set in the course of loading; reacting then would
  // mark the sheet as modified.
  if (SpreadSheet()->State().Contains(sssReading)) return;
  AddChanges(sscModified);
  // Once the sheet is protected, the earlier steps go, since undoing them could change cells that
  // are now locked. The selection is then cut down to what the new permissions allow.
  if (FOptionsProtection->Protected()) SpreadSheet()->History().Clear();
  FSelection->Validate();
}

// ---------------------------------------------------------------------------------------------
// Formula binding seams

int ThxSpreadSheetTableView::FindArrayFormula(int ARow, int AColumn, TRect& AArea) const
{
  ThxSpreadSheetFormula* formula = nullptr;
  return FindArrayFormula(ARow, AColumn, AArea, formula);
}

// Both results are reset before the engine is asked, so without an engine the caller gets 0, the
// invalid area and a null formula. The engine is looked up on each call, as a workbook can be
// without one.
int ThxSpreadSheetTableView::FindArrayFormula(int ARow, int AColumn, TRect& AArea, ThxSpreadSheetFormula*& AFormula) const
{
  AArea = hxSpreadSheetInvalidArea();
  AFormula = nullptr;
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  if (!spreadSheet || !spreadSheet->FormulaController().EngineController()) return 0;
  return spreadSheet->FormulaController().FindArrayFormula(const_cast<ThxSpreadSheetTableView*>(this), ARow, AColumn, AArea,
                                                           &AFormula);
}

void ThxSpreadSheetTableView::EnumArrayFormulaAreas(const std::function<bool(const TRect&)>& AProc) const
{
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  IhxSpreadSheetFormulaController* controller = spreadSheet ? spreadSheet->FormulaController().EngineController() : nullptr;
  if (!controller) return;
  // The answer of AProc is passed straight on: false ends the enumeration, which the array checks
  // use to stop at the first conflict.
  controller->EnumArrayFormulas(const_cast<ThxSpreadSheetTableView*>(this),
                                [&](IhxSpreadSheetFormula* AFormula) { return AProc(AFormula->ArrayFormulaArea()); });
}

// Parses a text into a formula for the cell without putting it there; the caller owns the result.
// Null means no cell, no engine or a text that does not parse. Only a formula that is too long is
// reported by an exception.
std::unique_ptr<ThxSpreadSheetFormula> ThxSpreadSheetTableView::CreateCellFormula(ThxSpreadSheetCell* ACell, const QString& AText)
{
  ThxCustomSpreadSheet* spreadSheet = SpreadSheet();
  if (!ACell || !spreadSheet || !spreadSheet->FormulaController().Engine()) return nullptr;
  std::unique_ptr<ThxSpreadSheetFormula> formula = std::make_unique<ThxSpreadSheetFormula>(ACell);
  std::unique_ptr<ThxSpreadSheetControlFormulaParser> parser = spreadSheet->FormulaController().CreateParser();
  bool parsed = false;
  // The handler for the too-long error must stay in front of the general one; behind it, the error
  // would be turned into a mere parse failure.
  try {
    parsed = parser->ParseFormula(AText, formula.get());
  } catch (const EhxSpreadSheetFormulaIsTooLongError&) {
    throw;  // nested too deep: refused as the size limits refuse it
  } catch (const EhxException&) {
    parsed = false;
  }
  if (!parsed) return nullptr;
  formula->Formula().OrderAreaCorners();
  formula->Formula().Validate();
  return formula;
}

// Parses many formulas in one call to the engine. The result has one place per cell, null where
// nothing could be made, and ATexts needs a text for each cell. One batch serves one engine, that
// of the first usable cell; cells of a workbook with another engine are left null.
std::vector<std::unique_ptr<ThxSpreadSheetFormula>> ThxSpreadSheetTableView::CreateCellFormulas(
    std::span<ThxSpreadSheetCell* const> ACells, std::span<const QString> ATexts, bool AOrderAreaCorners)
{
  std::vector<std::unique_ptr<ThxSpreadSheetFormula>> result(ACells.size());
  std::vector<IhxSpreadSheetFormula*> formulas;
  std::vector<QString> texts;
  // Maps the packed lists back to the input. If the middle one of three cells is null, places
  // holds 0 and 2, and the second outcome belongs to result 2.
  std::vector<std::size_t> places;
  IhxSpreadSheetFormulaEngine* engine = nullptr;
  for (std::size_t i = 0; i < ACells.size(); ++i) {
    ThxSpreadSheetTableView* view = ACells[i] ? ACells[i]->View() : nullptr;
    ThxCustomSpreadSheet* spreadSheet = view ? view->SpreadSheet() : nullptr;
    IhxSpreadSheetFormulaEngine* own = spreadSheet ? spreadSheet->FormulaController().Engine() : nullptr;
    if (!own || (engine && own != engine)) continue;
    engine = own;
    result[i] = std::make_unique<ThxSpreadSheetFormula>(ACells[i]);
    formulas.push_back(&result[i]->Formula());
    texts.push_back(ATexts[i]);
    places.push_back(i);
  }
  if (!engine) return result;
  std::vector<ThxSpreadSheetFormulaParseOutcome> outcomes(formulas.size());
  engine->ParseFormulas(texts, formulas, outcomes);
  for (std::size_t k = 0; k < places.size(); ++k) {
    std::unique_ptr<ThxSpreadSheetFormula>& formula = result[places[k]];
    if (outcomes[k] != fpoParsed || formula->Formula().ErrorIndex() != 0) {
      formula.reset();
      continue;
    }
    // Caught for each formula separately, so one that fails validation becomes null and the rest
    // of the batch survives.
    try {
      if (AOrderAreaCorners) formula->Formula().OrderAreaCorners();
      formula->Formula().Validate();
    } catch (const EhxException&) {
      formula.reset();
    }
  }
  return result;
}

void ThxSpreadSheetTableView::AddArrayFormula(const QString& AText, const TRect& AArea) { AddArrayFormulaCore(nullptr, AText, AArea); }

void ThxSpreadSheetTableView::RegisterArrayFormula(ThxSpreadSheetFormula* AFormula, const TRect& AArea)
{
  if (!AFormula) return;
  // A formula read from a file that keeps the result the file stored (a function the engine
  // cannot compute) keeps it as an array formula too: its anchor's result and the values the
  // other cells of the area stored.
  IhxSpreadSheetFormula& formula = AFormula->Formula();
  // Read before the formula is registered, because becoming an array formula can discard the
  // single result it holds now.
  const bool kept = formula.KeepsStoredResult();
  ThxSpreadSheetFormulaErrorCode anchorError = ecNone;
  Variant anchorValue;
  if (kept) {
    anchorError = formula.ActualErrorCode();
    if (anchorError == ecNone) anchorValue = formula.Value();
  }
  AddArrayFormulaCore(AFormula, QString(), AArea);
  // Registration can return without making an array formula, for example for an area that is not
  // valid, and then there are no array values to restore.
  if (!kept || !formula.IsArrayFormula()) return;
  const TRect area = formula.ArrayFormulaArea();
  const bool keeps = formula.KeepStoredArrayResult(
      area.Bottom - area.Top + 1, area.Right - area.Left + 1,
      [&](int ARow, int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) {
        if (ARow == 0 && AColumn == 0) {
          AValue = anchorValue;
          AErrorCode = anchorError;
          return;
        }
        // The callback works with offsets from the anchor: 1, 0 in an array starting at B2 is cell
        // B3. Missing cells and cells with a formula of their own supply nothing, so the passed
        // variables stay as they came in.
        const ThxSpreadSheetCell* cell = GetCell(area.Top + ARow, area.Left + AColumn);
        if (!cell || cell->IsFormula()) return;
        if (cell->DataType() == cdtError)
          AErrorCode = cell->AsError();
        else
          AValue = cell->AsVariant();
      });
  if (keeps)
    if (ThxSpreadSheetCell* cell = GetCell(area.Top, area.Left)) cell->FormulaResultChanged();
}

// Takes either a finished formula or a text, not both: with AFormula null the text is assigned to
// the top-left cell and the formula is taken from there. Invalid areas are ignored; areas that are
// too large or cut another array formula throw before anything changes.
void ThxSpreadSheetTableView::AddArrayFormulaCore(ThxSpreadSheetFormula* AFormula, const QString& AText, const TRect& AArea)
{
  TRect area;
  hxSpreadSheetNormalizeArea(AArea, area);
  if (!hxSpreadSheetIsValidArea(area)) return;
  const qint64 cells = qint64(area.Right - area.Left + 1) * (area.Bottom - area.Top + 1);
  if (cells > hxSpreadSheetMaxArrayItems)
    throw EhxSpreadSheetError(shxErrorArrayFormulaAreaTooLarge, {hxSpreadSheetAreaReference(area, false), hxSpreadSheetMaxArrayItems});
  if (!CanModifyDataInArrayFormulaArea(area, cmmReplace))
    throw EhxSpreadSheetCannotChangePartOfArrayError(shxErrorCannotChangePartOfArray);
  ThxSpreadSheetViewUpdate update(this);
  TRect existing;
  ThxSpreadSheetFormula* existingFormula = nullptr;
  // Entering a formula at the start of an existing array redefines all of it. With an array over
  // B2:B6, a new formula for B2 alone gets the area B2:B6; otherwise the remaining cells would be
  // left without their formula.
  if (FindArrayFormula(area.Top, area.Left, existing, existingFormula) != 0 &&
      (area.Right < existing.Right || area.Bottom < existing.Bottom))
    area = existing;
  // Array formulas lying wholly inside the new area give way to it.
  std::vector<TPoint> inner;
  EnumArrayFormulaAreas([&](const TRect& F) {
    if (hxSpreadSheetAreaContainsArea(area, F) && !(F.Left == area.Left && F.Top == area.Top)) inner.emplace_back(F.Left, F.Top);
    return true;
  });
  for (const TPoint& anchor : inner)
    if (ThxSpreadSheetCell* cell = GetCell(anchor.Y, anchor.X))
      if (cell->IsFormula() && cell->AsFormula() != AFormula) cell->Clear();
  ThxSpreadSheetFormula* formula = AFormula;
  if (!formula) {
    ThxSpreadSheetCell* cell = CreateCell(area.Top, area.Left);
    if (cell->IsFormula()) cell->Clear();
    cell->AssignText(AText, true, true);
    formula = cell->AsFormula();
    // A text that gives no formula is written to each cell of the area as a plain value.
    if (!formula) {
      SetAreaValue(area, Variant(AText));
      return;
    }
  }
  hxSpreadSheetRegisterArrayFormula(formula, area);
  AddChanges({sscData, sscModified});
}

bool ThxSpreadSheetTableView::GetCellString(int ARow, int AColumn, QString& AText) const
{
  const ThxSpreadSheetCell* cell = GetCell(ARow, AColumn);
  // Only cells that hold a text count. For anything else the answer is false and AText keeps what
  // the caller had in it.
  if (!cell || cell->DataType() != cdtString) return false;
  AText = cell->AsString();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Data interface of the formula engine

const IhxSpreadSheetCellData* ThxSpreadSheetTableView::GetCellData(int ARow, int AColumn) const
{
  // Formulas read cells by the million: straight to the row's list, no virtual step.
  const ThxSpreadSheetTableRow* row = FRows->GetItem(ARow);
  return row ? row->Cells()->Find(AColumn) : nullptr;
}

int ThxSpreadSheetTableView::GetMaxRowIndex() const { return const_cast<ThxSpreadSheetTableView*>(this)->Dimensions().Bottom; }

int ThxSpreadSheetTableView::GetMaxColumnIndex() const { return const_cast<ThxSpreadSheetTableView*>(this)->Dimensions().Right; }

// Takes a step for walks along a row. An existing column item leads to its neighbour in the column
// list; otherwise the next cell of the row is taken. If neither has a further place, the result is
// the edge of the sheet: the last column forwards, 0 backwards.
int ThxSpreadSheetTableView::GetNextColumn(int ARow, int AColumn, bool AGoForward) const
{
  if (const ThxSpreadSheetTableItem* column = FColumns->GetItem(AColumn)) {
    const ThxSpreadSheetTableItem* next = AGoForward ? column->Next() : column->Prev();
    return next ? next->Index() : (AGoForward ? hxSpreadSheetMaxColumnIndex : 0);
  }
  if (const ThxSpreadSheetTableRow* row = FRows->GetItem(ARow)) {
    const ThxSpreadSheetCell* cell = AGoForward ? row->Cells()->FindAtOrAfter(AColumn + 1)
                                                : (AColumn > 0 ? row->Cells()->FindAtOrBefore(AColumn - 1) : nullptr);
    if (cell) return cell->Index();
  }
  return AGoForward ? hxSpreadSheetMaxColumnIndex : 0;
}

// The same step downwards or upwards. Without a row item at ARow the rows are searched for one
// with a cell in AColumn, and again the edge of the sheet stands for nothing found.
int ThxSpreadSheetTableView::GetNextRow(int ARow, int AColumn, bool AGoForward) const
{
  if (const ThxSpreadSheetTableItem* row = FRows->GetItem(ARow)) {
    const ThxSpreadSheetTableItem* next = AGoForward ? row->Next() : row->Prev();
    return next ? next->Index() : (AGoForward ? hxSpreadSheetMaxRowIndex : 0);
  }
  int result = AGoForward ? hxSpreadSheetMaxRowIndex : 0;
  if (AGoForward) {
    FRows->ForEachInRange(ARow + 1, hxSpreadSheetMaxRowIndex, [&](ThxSpreadSheetTableItem& AItem) {
      if (!AItem.GetCell(AColumn)) return true;
      result = AItem.Index();
      return false;
    });
  } else if (ARow > 0) {
    // The rows above are visited from ARow - 1 upwards, so the first hit, which ends the walk, is
    // the nearest one. In ascending order it would be the farthest.
    FRows->ForEachInRange(0, ARow - 1, [&](ThxSpreadSheetTableItem& AItem) {
      if (!AItem.GetCell(AColumn)) return true;
      result = AItem.Index();
      return false;
    }, false);
  }
  return result;
}

// Unlike GetNextColumn this returns the starting column when nothing is found, so callers can see
// that they did not move. Column items are not looked at, only cells that exist in the row.
int ThxSpreadSheetTableView::GetNextColumnWithNonEmptyCell(int ARow, int AColumn, bool AGoForward) const
{
  const ThxSpreadSheetTableRow* row = FRows->GetItem(ARow);
  if (!row) return AColumn;
  const ThxSpreadSheetCell* cell = AGoForward ? row->Cells()->FindAtOrAfter(AColumn + 1)
                                              : (AColumn > 0 ? row->Cells()->FindAtOrBefore(AColumn - 1) : nullptr);
  return cell ? cell->Index() : AColumn;
}

// The column counterpart: the nearest existing cell below or above in the same column, or ARow
// itself if there is none. Rows that exist without a cell in that column are passed over.
int ThxSpreadSheetTableView::GetNextRowWithNonEmptyCell(int ARow, int AColumn, bool AGoForward) const
{
  int result = ARow;
  if (AGoForward) {
    FRows->ForEachInRange(ARow + 1, hxSpreadSheetMaxRowIndex, [&](ThxSpreadSheetTableItem& AItem) {
      if (!AItem.GetCell(AColumn)) return true;
      result = AItem.Index();
      return false;
    });
  } else if (ARow > 0) {
    FRows->ForEachInRange(0, ARow - 1, [&](ThxSpreadSheetTableItem& AItem) {
      if (!AItem.GetCell(AColumn)) return true;
      result = AItem.Index();
      return false;
    }, false);
  }
  return result;
}

// Stores a calculated result in a cell, creating the cell if needed. An error code takes
// precedence over the value, which is then ignored.
void ThxSpreadSheetTableView::SetValue(int ARow, int AColumn, const Variant& AValue, ThxSpreadSheetFormulaErrorCode AErrorCode)
{
  ThxSpreadSheetCell* cell = CreateCell(ARow, AColumn);
  // A formula of its own in a result cell (a file that disagrees on array areas) is kept; reading
  // the cell gives the array's element all the same.
  if (cell->IsFormula()) return;
  if (AErrorCode != ecNone) cell->SetAsError(AErrorCode);
  // A text result stays a text (it is no typed input).
  else if (AValue.IsString()) cell->SetAsString(AValue.ToString());
  // A date result is a serial of the workbook already: 34 is 3 February 1900, as in the formula's
  // own cell.
  else if (AValue.IsDate()) cell->SetAsDateTimeSerial(AValue.DateValue());
  else cell->SetAsVariant(AValue);
}

bool ThxSpreadSheetTableView::IsRowHidden(int ARow) const
{
  const ThxSpreadSheetTableRow* row = FRows->GetItem(ARow);
  // A row without an item has never been hidden, so it counts as visible.
  return row && !row->Visible();
}

std::unique_ptr<ThxSpreadSheetCustomViewViewInfo> ThxSpreadSheetTableView::CreateViewInfo()
{
  // The control may supply its own view info for drawing; when there is no control, or it returns
  // null, the base class version is used.
  if (FSpreadSheet)
    if (std::unique_ptr<ThxSpreadSheetCustomViewViewInfo> result = FSpreadSheet->CreateTableViewInfo(this)) return result;
  return ThxSpreadSheetCustomView::CreateViewInfo();
}

// Scrolls as little as needed to bring the area into view and tells whether its top-left cell can
// be seen afterwards. Indexes off the sheet are brought onto it first, so a focus of -1 leads to
// the first row or column.
bool ThxSpreadSheetTableView::MakeVisible(const TRect& AArea)
{
  const TRect area(std::clamp(AArea.Left, 0, hxSpreadSheetMaxColumnIndex), std::clamp(AArea.Top, 0, hxSpreadSheetMaxRowIndex),
                   std::clamp(AArea.Right, 0, hxSpreadSheetMaxColumnIndex), std::clamp(AArea.Bottom, 0, hxSpreadSheetMaxRowIndex));
  // One axis: the bottom (right) edge first, then the top (left) one; with frozen items the
  // first scrollable one (edge 4 column, 5 row) is what moves.
  auto axis = [&](int AFirstEdge, int ALastEdge, int AScrollEdge, int AStart, int AFinish, int AFrozen) {
    // The far edge goes first and the near edge has the last word, so an area larger than the
    // window shows its beginning. With rows 10 to 30 in view and an area of 40 to 80, the bottom
    // moves to 80, then the top goes back to 40.
    if (AFinish > FViewInfo->GetVisibleEdge(ALastEdge) && AFinish > AFrozen) FViewInfo->ChangeVisibleEdge(ALastEdge, AFinish);
    // Read after the far edge may have moved, since that scrolling changes the first visible item
    // as well.
    const int first = FViewInfo->GetVisibleEdge(AFrozen >= 0 ? AScrollEdge : AFirstEdge);
    // An area that begins among the frozen items is already in sight there, so the scrolling part
    // is not moved back for it.
    if (AStart > AFrozen && AStart < first) FViewInfo->ChangeVisibleEdge(AFirstEdge, AStart);
  };
  axis(1, 3, 5, area.Top, area.Bottom, FFrozenRow);
  axis(0, 2, 4, area.Left, area.Right, FFrozenColumn);
  // Brings the view info up to date before the edges are read again; the answer below depends on
  // the new positions.
  FViewInfo->Validate();
  const auto shown = [&](int AFirstEdge, int ALastEdge, int AScrollEdge, int AIndex, int AFrozen) {
    if (AFrozen >= 0 && AIndex <= AFrozen) return true;
    return AIndex >= FViewInfo->GetVisibleEdge(AFrozen >= 0 ? AScrollEdge : AFirstEdge) &&
           AIndex <= FViewInfo->GetVisibleEdge(ALastEdge);
  };
  return shown(1, 3, 5, area.Top, FFrozenRow) && shown(0, 2, 4, area.Left, FFrozenColumn);
}

std::unique_ptr<ThxSpreadSheetCustomView> hxSpreadSheetCreateTableView(ThxCustomSpreadSheet* AOwner)
{
  return hxSpreadSheetCreateView<ThxSpreadSheetTableView>(AOwner);
}
