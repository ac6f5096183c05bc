/*
 * Deletes, inserts and moves blocks of cells, columns or rows of a sheet, and makes the sheet's
 * other data follow: formula references, merges, hyperlinks, outline groups, frozen panes, page
 * breaks and the areas held by shift participants. A helper object lives for the length of one
 * edit; its constructor opens the update, the history action and explicit recording, and its
 * destructor closes them. For deleting and inserting, Process fixes the block and the movable area
 * behind it, DoProcess records and clears what must go, and one of four Shift methods moves the
 * rest. During undo or redo the same code runs, but steps with history commands of their own are
 * skipped. The order of recording matters, since undo runs the commands backwards.
 */
#include "spreadsheet/core/model/editing/spreadsheet_cells_modification.h"

#include "spreadsheet/core/model/history/spreadsheet_history_commands.h"
#include "spreadsheet/core/model/history/spreadsheet_history_implicit.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/options/spreadsheet_print_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_outline_groups.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"

#include <algorithm>
#include <limits>

namespace {
// The handler lives in a function-local static, so it is constructed on first use and can be set
// while other static objects are still being initialised. It stays empty until
// hxSpreadSheetSetConfirmationHandler fills it.
ThxSpreadSheetConfirmationHandler& ConfirmationHandler()
{
  static ThxSpreadSheetConfirmationHandler handler;
  return handler;
}

constexpr qint64 MaxColumn = hxSpreadSheetMaxColumnIndex;
constexpr qint64 MaxRow = hxSpreadSheetMaxRowIndex;

// Index arithmetic in these helpers is done in qint64, because an index near the sheet's end plus
// a delta may not fit an int. This brings the result back into range before narrowing; AMin must
// not exceed AMax.
int ClampTo(qint64 AValue, qint64 AMin, qint64 AMax) { return int(std::clamp(AValue, AMin, AMax)); }


// True when the two areas share at least one cell. Borders are inclusive: rows 2..4 and 4..6 meet,
// rows 2..4 and 5..6 do not. Both areas must be normalized.
bool Meets(const TRect& A, const TRect& B)
{
  return qint64(A.Left) <= B.Right && qint64(B.Left) <= A.Right && qint64(A.Top) <= B.Bottom && qint64(B.Top) <= A.Bottom;
}

// Borders are inclusive here too, so an area counts as inside itself.
bool Inside(const TRect& AInner, const TRect& AOuter)
{
  return AInner.Left >= AOuter.Left && AInner.Right <= AOuter.Right && AInner.Top >= AOuter.Top && AInner.Bottom <= AOuter.Bottom;
}


// Destroys every existing cell of AArea.
void FreeCellsInArea(ThxSpreadSheetTableView* AView, const TRect& AArea)
{
  // The cells are gathered first and freed afterwards, so the containers do not change while
  // ForEachCell is still walking them.
  std::vector<ThxSpreadSheetCell*> cells;
  AView->ForEachCell(AArea, [&](ThxSpreadSheetCell* ACell) {
    cells.push_back(ACell);
    return true;
  }, false);
  for (ThxSpreadSheetCell* cell : cells) hxSpreadSheetFreeCell(cell);
  if (!cells.empty()) AView->AddPendingChanges(sscDimension);
}

// Records every existing row or column item of AFrom..ATo before it is destroyed.
void RecordItemsDeletion(ThxSpreadSheetTableItems& AItems, int AFrom, int ATo)
{
  // Without a history that is recording there is nothing to do, and the walk over the items is
  // spared.
  ThxSpreadSheetHistory* history = hxSpreadSheetRecordingHistory(AItems.View());
  if (!history) return;
  std::vector<ThxSpreadSheetTableItem*> items;
  AItems.ForEachInRange(AFrom, ATo, [&](ThxSpreadSheetTableItem& AItem) { items.push_back(&AItem); });
  for (ThxSpreadSheetTableItem* item : items) history->AddCommand(std::make_unique<ThxSpreadSheetHistoryDeleteItemCommand>(item));
}
}  // namespace

void hxSpreadSheetSetConfirmationHandler(ThxSpreadSheetConfirmationHandler AHandler) { ConfirmationHandler() = std::move(AHandler); }

// With no handler set the answer is false, so a question nobody can answer counts as refused.
// CheckMergedCellsConflict then gives up the whole edit.
bool hxSpreadSheetConfirm(const QString& AMessage)
{
  const ThxSpreadSheetConfirmationHandler& handler = ConfirmationHandler();
  return handler && handler(AMessage);
}

// ---------------------------------------------------------------------------------------------
// Sheet helper

ThxSpreadSheetCustomTableViewHelper::ThxSpreadSheetCustomTableViewHelper(ThxSpreadSheetTableView* AView,
                                                                         ThxSpreadSheetHistoryActionClass AActionClass)
  : FView(AView), FExceptions(std::uncaught_exceptions())
{
  // Opens the update that the destructor closes, so the changes of one edit are gathered between
  // the two. FExceptions keeps the number of exceptions in flight at this moment for the
  // destructor to compare with.
  FView->BeginUpdate();
  // A null action class means the edit gets no history action of its own, as does a view whose
  // history is not a ThxSpreadSheetHistory.
  if (AActionClass)
    if (ThxSpreadSheetHistory* history = History()) FAction = std::make_unique<ThxSpreadSheetHistoryActionScope>(*history, AActionClass);
  // The command records its own changes.
  hxSpreadSheetBeginExplicitRecording();
}

ThxSpreadSheetCustomTableViewHelper::~ThxSpreadSheetCustomTableViewHelper() noexcept(false)
{
  // A local object ends explicit recording when the destructor is left, so this happens last and
  // also when EndUpdate throws. Otherwise the state opened in the constructor would outlive the
  // edit.
  struct TEndExplicitRecording {
    ~TEndExplicitRecording() { hxSpreadSheetEndExplicitRecording(); }
  } endExplicitRecording;
  // The history action is closed while the update is still open and explicit recording still on.
  FAction.reset();
  // More exceptions in flight than at construction means the helper is being destroyed by stack
  // unwinding. A second exception leaving the destructor would then end the program, so errors of
  // EndUpdate are swallowed here and let through in the normal case.
  if (std::uncaught_exceptions() > FExceptions) {
    try {
      FView->EndUpdate();
    } catch (...) {
    }
  } else {
    FView->EndUpdate();
  }
}

ThxSpreadSheetHistory* ThxSpreadSheetCustomTableViewHelper::History() const
{
  // Gives null when the spreadsheet's history is of another type, so callers must test the result.
  return dynamic_cast<ThxSpreadSheetHistory*>(&FView->SpreadSheet()->History());
}

// True while undo or redo is replaying a command. Shift steps whose changes were recorded as
// separate commands ask this first and do nothing, as those commands bring the changes back
// themselves; running both would apply them twice.
bool ThxSpreadSheetCustomTableViewHelper::IsHistoryAction() const
{
  const ThxSpreadSheetHistory* history = History();
  return history && history->IsReplaying();
}

// ---------------------------------------------------------------------------------------------
// What every structural change shares

ThxSpreadSheetTableViewCustomCellsModificationHelper::~ThxSpreadSheetTableViewCustomCellsModificationHelper() noexcept(false)
{
  // This body runs before the base destructor, so the dimension change is noted while the update
  // is still open and is part of what EndUpdate handles.
  FView->AddPendingChanges(sscDimension);
}

// Moves one border of an area along the shift axis. Deleting columns 3..5 gives AStart 3 and
// ADelta -3: border 8 becomes 5, a left border at 4 becomes 3 and a right border at 4 becomes 2.
// An area 4..5 thus turns into 3..2, and callers read such an inverted result as "all deleted".
qint64 ThxSpreadSheetTableViewCustomCellsModificationHelper::ShiftEdge(qint64 AValue, qint64 AStart, qint64 ADelta, bool ALeading) const
{
  if (ADelta >= 0 || !IsDeletion()) {
    // Inserting (or moving): everything from the start on follows.
    return AValue >= AStart ? AValue + ADelta : AValue;
  }
  // Deleting the lines AStart..AStart - ADelta - 1: what lies after them moves back; an edge
  // inside them stops at the block's first line (a last line just before it).
  const qint64 end = AStart - ADelta;
  if (AValue >= end) return AValue + ADelta;
  if (AValue >= AStart) return ALeading ? AStart : AStart - 1;
  return AValue;
}

// Gives the place of AArea after the shift, or nothing when it is deleted or pushed off the sheet.
// An area that does not meet AMover, or sticks out of it across the shift direction, comes back
// unchanged, because only part of its cells would move.
std::optional<TRect> ThxSpreadSheetTableViewCustomCellsModificationHelper::ShiftArea(const TRect& AArea, const TRect& AMover, int ADX,
                                                                                      int ADY) const
{
  const TRect R = hxSpreadSheetNormalizedArea(AArea);
  if (!Meets(R, AMover)) return R;
  qint64 left = R.Left, top = R.Top, right = R.Right, bottom = R.Bottom;
  // Sideways movement needs the area's rows to lie within the mover's rows. An area of whole rows
  // already spans the sheet's width and has nowhere to go. The vertical case below mirrors this.
  const bool horizontal = ADX != 0 && !hxSpreadSheetIsWholeRows(R) && R.Top >= AMover.Top && R.Bottom <= AMover.Bottom;
  const bool vertical = ADY != 0 && !hxSpreadSheetIsWholeColumns(R) && R.Left >= AMover.Left && R.Right <= AMover.Right;
  if (horizontal) {
    if (IsDeletion()) {
      left = ShiftEdge(left, AMover.Left, ADX, true);
      right = ShiftEdge(right, AMover.Left, ADX, false);
    } else {
      // The area meets the mover, so its right border lies at or after the start and moves along.
      // The left border follows only from the start on: with two columns inserted at 4, area 4..6
      // becomes 6..8, while 2..6 grows to 2..8.
      right += ADX;
      if (left >= AMover.Left) left = std::max<qint64>(0, left + ADX);
    }
  }
  if (vertical) {
    if (IsDeletion()) {
      top = ShiftEdge(top, AMover.Top, ADY, true);
      bottom = ShiftEdge(bottom, AMover.Top, ADY, false);
    } else {
      bottom += ADY;
      if (top >= AMover.Top) top = std::max<qint64>(0, top + ADY);
    }
  }
  // Inverted borders mean that the deletion took the whole area. What remains but hangs over the
  // sheet's edge is cut to the sheet by the clamping below.
  if (right < left || bottom < top || right < 0 || bottom < 0 || left > MaxColumn || top > MaxRow) return std::nullopt;
  return TRect(ClampTo(left, 0, MaxColumn), ClampTo(top, 0, MaxRow), ClampTo(right, 0, MaxColumn), ClampTo(bottom, 0, MaxRow));
}

// Must run before cells move and be matched by RestoreContainers afterwards. The callers ensure
// the second call with a local object whose destructor makes it, also when the shift throws.
void ThxSpreadSheetTableViewCustomCellsModificationHelper::StoreContainers()
{
  for (IhxSpreadSheetShiftParticipant* participant : FView->ShiftParticipants()) participant->StoreContainers(*this);
}

void ThxSpreadSheetTableViewCustomCellsModificationHelper::RestoreContainers()
{
  for (IhxSpreadSheetShiftParticipant* participant : FView->ShiftParticipants()) participant->RestoreContainers(*this);
}

void ThxSpreadSheetTableViewCustomCellsModificationHelper::DeleteContainersInArea(const TRect& AArea)
{
  for (IhxSpreadSheetShiftParticipant* participant : FView->ShiftParticipants()) participant->DeleteContainersInArea(*this, AArea);
}

// Goes to every shift participant of the view. It has to come before
// ShiftConditionalFormattingAreas, so that the part of an area inside AMover can move while the
// rest stays.
void ThxSpreadSheetTableViewCustomCellsModificationHelper::SplitConditionalFormattingAreas(const TRect& AMover)
{
  for (IhxSpreadSheetShiftParticipant* participant : FView->ShiftParticipants()) participant->SplitAreas(*this, AMover);
}

void ThxSpreadSheetTableViewCustomCellsModificationHelper::ShiftConditionalFormattingAreas(const TRect& AMover, int ADX, int ADY)
{
  for (IhxSpreadSheetShiftParticipant* participant : FView->ShiftParticipants()) participant->ShiftAreas(*this, AMover, ADX, ADY);
}

void ThxSpreadSheetTableViewCustomCellsModificationHelper::RecordPrintSettings()
{
  hxSpreadSheetRecord(FView, [&] { return std::make_unique<ThxSpreadSheetHistoryChangePrintingOptionsCommand>(FView); });
}

// Moves page breaks, print area and repeated lines with the cells. The settings are recorded once,
// before the first change, so undo returns to the state before the shift; on replay that command
// does the work and this method leaves at once.
void ThxSpreadSheetTableViewCustomCellsModificationHelper::ShiftPrintSettings(const TRect& AMover, int ADX, int ADY)
{
  if (IsHistoryAction()) return;
  RecordPrintSettings();
  ThxSpreadSheetTableViewOptionsPrint& options = FView->OptionsPrint();
  ThxSpreadSheetTableViewOptionsPrintSource& source = options.Source();
  // Without an assigned print area the whole sheet takes its place, so the breaks are measured
  // against full rows and columns.
  const TRect printArea = source.Area().Assigned() ? hxSpreadSheetNormalizedArea(source.Area().Rect()) : TRect(0, 0, int(MaxColumn), int(MaxRow));
  options.BeginUpdate();
  // Page breaks: each break is a line over the print area that follows the shift.
  const auto shiftBreaks = [&](const ThxSpreadSheetTableViewOptionsPrintPagination::TBreaks& ABreaks, bool AColumns) {
    // Each break becomes a strip one line thick across the print area and goes through ShiftArea,
    // so it obeys the same rules as an area. It moves only if the shift covers the print area's
    // full extent across; a shift of a few rows leaves a column break alone.
    ThxSpreadSheetTableViewOptionsPrintPagination::TBreaks result;
    for (const quint32 value : ABreaks) {
      // Breaks are stored unsigned; the cap keeps the conversion to int from giving a negative
      // index.
      const int b = int(std::min<quint32>(value, quint32(std::numeric_limits<int>::max())));
      const TRect line = AColumns ? TRect(b, printArea.Top, b, printArea.Bottom) : TRect(printArea.Left, b, printArea.Right, b);
      if (!Meets(line, printArea)) continue;
      const std::optional<TRect> shifted = ShiftArea(line, AMover, AColumns ? ADX : 0, AColumns ? 0 : ADY);
      // A break on a deleted line goes with it: with columns 3..5 deleted, break 4 is dropped and
      // break 8 becomes 5.
      if (!shifted) continue;
      const quint32 moved = quint32(AColumns ? shifted->Right : shifted->Bottom);
      // An index is entered once, even if two breaks end up on the same line.
      if (std::find(result.begin(), result.end(), moved) == result.end()) result.push_back(moved);
    }
    return result;
  };
  ThxSpreadSheetTableViewOptionsPrintPagination& pagination = options.Pagination();
  if (ADX != 0) pagination.SetColumnPageBreaks(shiftBreaks(pagination.ColumnPageBreaks(), true));
  if (ADY != 0) pagination.SetRowPageBreaks(shiftBreaks(pagination.RowPageBreaks(), false));
  // Returns false only when an assigned area was lost to the shift. An unassigned one counts as
  // kept, as there was nothing to lose.
  const auto shiftRect = [&](ThxSpreadSheetTableViewOptionsPrintRect& ARect) {
    if (!ARect.Assigned()) return true;
    const std::optional<TRect> shifted = ShiftArea(ARect.Rect(), AMover, ADX, ADY);
    if (!shifted) {
      ARect.SetAssigned(false);
      return false;
    }
    ARect.SetRect(*shifted);
    return true;
  };
  shiftRect(source.Area());
  const bool columnsKept = shiftRect(source.ColumnsToRepeat());
  const bool rowsKept = shiftRect(source.RowsToRepeat());
  if (!columnsKept) source.RowsToRepeat().SetAssigned(false);
  if (!rowsKept) source.ColumnsToRepeat().SetAssigned(false);
  // A break at the first line of the print area breaks nothing.
  if (source.Area().Assigned()) {
    // This needs the print area after its own shift. With print columns 2..9 and columns 2..4
    // deleted, the area becomes 2..6 and a break at 5 lands on 2, the area's first column, so it
    // is removed.
    const TRect area = hxSpreadSheetNormalizedArea(source.Area().Rect());
    auto columns = pagination.ColumnPageBreaks();
    columns.erase(std::remove(columns.begin(), columns.end(), quint32(area.Left)), columns.end());
    pagination.SetColumnPageBreaks(columns);
    auto rows = pagination.RowPageBreaks();
    rows.erase(std::remove(rows.begin(), rows.end(), quint32(area.Top)), rows.end());
    pagination.SetRowPageBreaks(rows);
  }
  options.EndUpdate();
}

void ThxSpreadSheetTableViewCustomCellsModificationHelper::UpdateReferences(const TRect& AArea, ThxSpreadSheetFormulaUpdateReferencesMode AMode,
                                                                            const TPoint& APoint)
{
  ThxSpreadSheetFormulaController& controller = SpreadSheet()->FormulaController();
  // Without a formula engine the controller is not asked to update references.
  if (!controller.Engine()) return;
  controller.UpdateReferences(FView, AArea, AMode, APoint);
}

// Call this once the cells stand at their new positions: array formulas then work out the area
// they cover anew. Cells without a formula need nothing.
void ThxSpreadSheetTableViewCustomCellsModificationHelper::CellsMoved(const std::vector<ThxSpreadSheetCell*>& ACells)
{
  for (ThxSpreadSheetCell* cell : ACells)
    if (ThxSpreadSheetFormula* formula = cell->AsFormula()) formula->UpdateArrayFormulaArea();
}

void ThxSpreadSheetTableViewCustomCellsModificationHelper::DeleteMergedCell(ThxSpreadSheetMergedCell* AItem)
{
  // Recorded while the merge still exists, with the invalid area as its new place to express that
  // no merge remains.
  hxSpreadSheetRecord(FView, [&] {
    return std::make_unique<ThxSpreadSheetHistoryMergeCellsCommand>(FView, AItem, hxSpreadSheetInvalidArea());
  });
  FView->MergedCells().Delete(AItem);
}

// ---------------------------------------------------------------------------------------------
// Deleting and inserting with a shift

int ThxSpreadSheetTableViewCellsModificationHelper::Delta() const
{
  const int n = FIsHorizontalShifting ? FArea.Right - FArea.Left + 1 : FArea.Bottom - FArea.Top + 1;
  return IsDeletion() ? -n : n;
}

// Settles the block, the kind of shift and the movable area, on which the later steps rely.
// FModification itself may change here, so code after this call must read the field rather than
// the kind first asked for.
void ThxSpreadSheetTableViewCellsModificationHelper::PrepareArea(const TRect& AArea)
{
  TRect area = hxSpreadSheetNormalizedArea(AArea);
  // Shifting whole rows up or down as cells is turned into a shift of the row items, so that row
  // formatting, groups and frozen panes follow as well. Whole columns shifted sideways are treated
  // alike.
  if (hxSpreadSheetIsWholeRows(area) && FModification == cmShiftCellsVertically) FModification = cmShiftRows;
  if (hxSpreadSheetIsWholeColumns(area) && FModification == cmShiftCellsHorizontally) FModification = cmShiftColumns;
  if (FModification == cmShiftColumns) area = TRect(area.Left, 0, area.Right, hxSpreadSheetEndOfSheet);
  if (FModification == cmShiftRows) area = TRect(0, area.Top, hxSpreadSheetEndOfSheet, area.Bottom);
  FArea = hxSpreadSheetNormalizedArea(area);
  // The movable area is the block plus what lies behind it in the shift direction. For a sideways
  // shift of columns 3..5 in rows 2..4 it runs from column 3 to the sheet's end, still within rows
  // 2..4.
  if (FModification == cmShiftCellsVertically || FModification == cmShiftRows)
    FMovableArea = TRect(FArea.Left, FArea.Top, FArea.Right, hxSpreadSheetEndOfSheet);
  else
    FMovableArea = TRect(FArea.Left, FArea.Top, hxSpreadSheetEndOfSheet, FArea.Bottom);
  FIsHorizontalShifting = FModification == cmShiftCellsHorizontally || FModification == cmShiftColumns;
}

void ThxSpreadSheetTableViewCellsModificationHelper::Finish()
{
  FView->AddChanges({sscLayout, sscData, sscModified});
}

void ThxSpreadSheetTableViewCellsModificationHelper::Process(const TRect& AArea)
{
  PrepareArea(AArea);
  // Kept apart from FArea for steps such as the insert helper's UpdateFormulaReferences, which
  // need the block but get no area passed.
  FProcessedArea = FArea;
  try {
    DoProcess(FArea);
  } catch (const EhxAbort&) {
    return;
  }
  Finish();
}

// Runs the same steps as Process for a kind of shift given by the caller, but lets EhxAbort pass
// through.
void ThxSpreadSheetTableViewCellsModificationHelper::ProcessCore(const TRect& AArea, ThxSpreadSheetCellsModification AModification,
                                                                 bool /*AIsHorizontal*/)
{
  FModification = AModification;
  PrepareArea(AArea);
  FProcessedArea = FArea;
  DoProcess(FArea);
  Finish();
}

void ThxSpreadSheetTableViewCellsModificationHelper::CheckMergedCellsConflict()
{
  if (IsHistoryAction()) return;
  std::vector<ThxSpreadSheetMergedCell*> conflicts;
  ThxSpreadSheetMergedCellList& merges = FView->MergedCells();
  for (int i = 0; i < merges.Count(); ++i) {
    ThxSpreadSheetMergedCell* item = merges.GetItem(i);
    if (Meets(item->Area(), FMovableArea) && !Inside(item->Area(), FMovableArea)) conflicts.push_back(item);
  }
  if (conflicts.empty()) return;
  switch (FMergedCellsConflictResolution) {
    case mccrShowConfirmation:
      // The refusal has to come before cells move, because Process catches this exception and does
      // not put cells back.
      if (!hxSpreadSheetConfirm(hxCoreLoadLocalizedResString(shxUnmergeCellsConfirmation))) throw EhxAbort();
      break;
    case mccrUnmergeAllAffectedCells:
      break;
    case mccrRaiseException:
      throw EhxSpreadSheetError(shxErrorCannotMoveBecauseOfMergedCells);
  }
  for (auto it = conflicts.rbegin(); it != conflicts.rend(); ++it) DeleteMergedCell(*it);
}

// Inserting pushes the last ADelta lines off the sheet. If they hold a cell within the band, or a
// line there has its own formatting, the edit is refused. The Shift methods call this first, so
// nothing has moved yet when it throws.
void ThxSpreadSheetTableViewCellsModificationHelper::CheckPossibleDataLoss(int ADelta)
{
  if (ADelta <= 0 || IsHistoryAction()) return;
  const ThxSpreadSheetCellStyleHandle* defaultStyle = SpreadSheet()->CellStyles().DefaultStyle();
  const auto styled = [&](ThxSpreadSheetTableItems& AItems, int AFrom, int ATo) {
    bool found = false;
    AItems.ForEachInRange(AFrom, ATo, [&](ThxSpreadSheetTableItem& AItem) {
      // Returning false ends the walk at the first formatted line.
      found = AItem.StyleHandle() != defaultStyle;
      return !found;
    });
    return found;
  };
  bool loss = false;
  if (FIsHorizontalShifting) {
    // The band has exactly ADelta lines: inserting three columns checks MaxColumn - 2 up to
    // MaxColumn.
    const int from = ClampTo(MaxColumn + 1 - ADelta, 0, MaxColumn);
    const TRect band = FModification == cmShiftColumns ? TRect(from, 0, int(MaxColumn), int(MaxRow))
                                                        : TRect(from, FArea.Top, int(MaxColumn), FArea.Bottom);
    loss = styled(Columns(), from, int(MaxColumn));
    if (!loss)
      FView->ForEachCell(band, [&](ThxSpreadSheetCell*) {
        // The existence of a cell is enough; its content is not looked at.
        loss = true;
        return false;
      });
  } else {
    const int from = ClampTo(MaxRow + 1 - ADelta, 0, MaxRow);
    const TRect band = FModification == cmShiftRows ? TRect(0, from, int(MaxColumn), int(MaxRow))
                                                     : TRect(FArea.Left, from, FArea.Right, int(MaxRow));
    loss = styled(Rows(), from, int(MaxRow));
    if (!loss)
      FView->ForEachCell(band, [&](ThxSpreadSheetCell*) {
        loss = true;
        return false;
      });
  }
  if (loss) throw EhxSpreadSheetError(shxErrorPossibleDataLoss);
}

// Unlike ShiftArea this does not ask whether the area fits within the movable area across the
// shift, so callers pass only areas that meet it. Merged columns 2..6 with 3..5 deleted become
// 2..3: the left border lies before the start and stays, the right one moves back by three.
std::optional<TRect> ThxSpreadSheetTableViewCellsModificationHelper::ShiftBlockArea(const TRect& AArea, int ADX, int ADY) const
{
  const TRect A = hxSpreadSheetNormalizedArea(AArea);
  qint64 left = A.Left, top = A.Top, right = A.Right, bottom = A.Bottom;
  if (ADX != 0) {
    left = ShiftEdge(left, FMovableArea.Left, ADX, true);
    right = ShiftEdge(right, FMovableArea.Left, ADX, false);
  }
  if (ADY != 0) {
    top = ShiftEdge(top, FMovableArea.Top, ADY, true);
    bottom = ShiftEdge(bottom, FMovableArea.Top, ADY, false);
  }
  if (right < left || bottom < top || left > MaxColumn || top > MaxRow) return std::nullopt;
  return TRect(ClampTo(left, 0, MaxColumn), ClampTo(top, 0, MaxRow), ClampTo(right, 0, MaxColumn), ClampTo(bottom, 0, MaxRow));
}

void ThxSpreadSheetTableViewCellsModificationHelper::ShiftMergedCellsAndHyperlinks(int ADX, int ADY)
{
  if (IsHistoryAction()) return;
  ThxSpreadSheetMergedCellList& merges = FView->MergedCells();
  // The merges to treat are gathered first, because DeleteMergedCell below changes the list being
  // walked.
  std::vector<ThxSpreadSheetMergedCell*> items;
  for (int i = 0; i < merges.Count(); ++i)
    if (Meets(merges.GetItem(i)->Area(), FMovableArea)) items.push_back(merges.GetItem(i));
  for (ThxSpreadSheetMergedCell* item : items) {
    const std::optional<TRect> area = ShiftBlockArea(item->Area(), ADX, ADY);
    // A merge shrunk to a single cell no longer joins anything and is removed, like one that is
    // gone altogether.
    if (!area || (area->Left == area->Right && area->Top == area->Bottom)) {
      DeleteMergedCell(item);
      continue;
    }
    if (*area == item->Area()) continue;
    // Recorded before SetArea, while the item still has its old area.
    hxSpreadSheetRecord(FView, [&] { return std::make_unique<ThxSpreadSheetHistoryMergeCellsCommand>(FView, item, *area); });
    merges.SetArea(item, *area);
  }
  ThxSpreadSheetHyperlinks& links = FView->Hyperlinks();
  // Links to be dropped are deleted after the loop, which needs each link's Next. No command is
  // recorded here, since DoProcess recorded the hyperlinks as a whole before the shift.
  std::vector<ThxSpreadSheetHyperlink*> doomed;
  for (ThxSpreadSheetHyperlink* link = links.First(); link; link = link->Next()) {
    if (!Meets(link->Area(), FMovableArea)) continue;
    const std::optional<TRect> area = ShiftBlockArea(link->Area(), ADX, ADY);
    // A link whose cells are all gone goes with them.
    if (!area) doomed.push_back(link);
    else if (*area != link->Area()) link->SetArea(*area);
  }
  for (ThxSpreadSheetHyperlink* link : doomed) links.Delete(link);
}

// Checks that can stop the edit come first, then the references while the cells are still in
// place, then the cells, and last the data that follows them. Rows without an item hold no cells
// and are not visited.
void ThxSpreadSheetTableViewCellsModificationHelper::ShiftCellsHorizontally(int AStartColumn, int ATopRow, int ADelta, int ABottomRow)
{
  CheckPossibleDataLoss(ADelta);
  CheckMergedCellsConflict();
  UpdateFormulaReferences();
  std::vector<ThxSpreadSheetCell*> moved;
  Rows().ForEachInRange(ATopRow, ABottomRow, [&](ThxSpreadSheetTableItem& AItem) {
    auto& row = static_cast<ThxSpreadSheetTableRow&>(AItem);
    std::vector<ThxSpreadSheetCell*> cells = row.Cells()->ShiftIndexes(AStartColumn, ADelta);
    moved.insert(moved.end(), cells.begin(), cells.end());
  });
  // A shifted cell may now stand in a column that has no item yet.
  for (ThxSpreadSheetCell* cell : moved) Columns().CreateItem(cell->ColumnIndex());
  CellsMoved(moved);
  if (!IsHistoryAction()) {
    // The movable area covers only some rows here, so conditional formatting may stick out above
    // or below. It is cut at the border first; ShiftColumns and ShiftRows move full lines and need
    // no cut.
    SplitConditionalFormattingAreas(FMovableArea);
    ShiftConditionalFormattingAreas(FMovableArea, ADelta, 0);
  }
  ShiftPrintSettings(FMovableArea, ADelta, 0);
  ShiftMergedCellsAndHyperlinks(ADelta, 0);
}

// Keeps the same order of steps as the horizontal shift. As cells belong to rows, though, every
// moved cell must be handed over to another row item.
void ThxSpreadSheetTableViewCellsModificationHelper::ShiftCellsVertically(int AStartRow, int ALeftColumn, int ADelta, int ARightColumn)
{
  CheckPossibleDataLoss(ADelta);
  CheckMergedCellsConflict();
  UpdateFormulaReferences();
  // The rows are listed before the moving starts, because CreateItem below may add row items.
  std::vector<ThxSpreadSheetTableRow*> rows;
  Rows().ForEachInRange(AStartRow, hxSpreadSheetEndOfSheet,
                        [&](ThxSpreadSheetTableItem& AItem) { rows.push_back(static_cast<ThxSpreadSheetTableRow*>(&AItem)); });
  // Inserting moves the lowest rows first, deleting the highest, so no cell lands on another.
  if (ADelta > 0) std::reverse(rows.begin(), rows.end());
  std::vector<ThxSpreadSheetCell*> moved;
  for (ThxSpreadSheetTableRow* row : rows) {
    std::vector<ThxSpreadSheetCell*> cells;
    row->Cells()->ForEachInRange(ALeftColumn, ARightColumn, [&](ThxSpreadSheetCell* ACell) { cells.push_back(ACell); });
    if (cells.empty()) continue;
    const qint64 target = qint64(row->Index()) + ADelta;
    // Rows whose target lies off the sheet keep their cells where they are.
    if (target < 0 || target > MaxRow) continue;
    ThxSpreadSheetTableRow* targetRow = Rows().CreateItem(int(target));
    for (ThxSpreadSheetCell* cell : cells) cell->SetPosition(targetRow, Columns().CreateItem(cell->ColumnIndex()));
    moved.insert(moved.end(), cells.begin(), cells.end());
  }
  CellsMoved(moved);
  if (!IsHistoryAction()) {
    SplitConditionalFormattingAreas(FMovableArea);
    ShiftConditionalFormattingAreas(FMovableArea, 0, ADelta);
  }
  ShiftPrintSettings(FMovableArea, 0, ADelta);
  ShiftMergedCellsAndHyperlinks(0, ADelta);
}

void ThxSpreadSheetTableViewCellsModificationHelper::ShiftFrozen(bool AColumns, int AStart, int ADelta)
{
  if (IsHistoryAction()) return;
  const int frozen = AColumns ? FView->FrozenColumn() : FView->FrozenRow();
  if (frozen < AStart) return;
  hxSpreadSheetRecord(FView, [&] { return std::make_unique<ThxSpreadSheetHistoryChangeFrozenPanesCommand>(FView); });
  const qint64 value = ADelta < 0 ? std::max<qint64>(AStart, qint64(frozen) + ADelta) : qint64(frozen) + ADelta;
  const int clamped = ClampTo(value, -1, AColumns ? MaxColumn : MaxRow);
  if (AColumns) FView->SetFrozenColumn(clamped);
  else FView->SetFrozenRow(clamped);
}

// Shifts the borders of the outline groups below AGroup, level by level. The change of groups is
// not recorded here; DoProcess does that before the shift, and on replay the callers leave this
// method out.
void ThxSpreadSheetTableViewCellsModificationHelper::ShiftGroups(ThxSpreadSheetTableItemGroup& AGroup, int AStart, int ADelta)
{
  // A copy of the child list is walked, since empty groups are deleted on the way. When inserting,
  // the last group goes first and so makes room for the one before it.
  std::vector<ThxSpreadSheetTableItemGroup*> children;
  for (int i = 0; i < AGroup.Count(); ++i) children.push_back(AGroup.Items(i));
  if (ADelta > 0) std::reverse(children.begin(), children.end());
  for (ThxSpreadSheetTableItemGroup* child : children) {
    qint64 start = child->StartIndex();
    qint64 finish = child->FinishIndex();
    const qint64 a = AStart;
    // When deleting, a start inside the removed lines moves back no further than the first of
    // them. With 3..5 deleted, start 4 becomes 3 and start 8 becomes 5.
    if (start >= a) start += ADelta > 0 ? ADelta : std::max<qint64>(ADelta, a - start);
    // When inserting, a group that ends right before the block grows to take it in: group 2..4
    // with two lines inserted at 5 becomes 2..6. When deleting 3..5, group 2..4 shrinks to 2..2,
    // and group 4..5 comes out as 3..2 and is deleted below.
    if (ADelta > 0 ? finish >= a - 1 : finish >= a) finish += ADelta > 0 ? ADelta : std::max<qint64>(ADelta, a - finish - 1);
    if (finish < start) {
      delete child;
      continue;
    }
    // A group whose borders do not change ends before the changed lines, so its subgroups need no
    // look either.
    if (start == child->StartIndex() && finish == child->FinishIndex()) continue;
    child->BeginUpdate();
    ShiftGroups(*child, AStart, ADelta);
    const int maxIndex = child->Owner()->GetMaxItemIndex();
    // The finish is set twice so that it does not fall below the start in between. Moving 6..8
    // back to 3..5 sets the finish to 6, then the start to 3, then the finish to 5.
    child->SetFinishIndex(ClampTo(std::max(finish, qint64(child->StartIndex())), 0, maxIndex));
    child->SetStartIndex(ClampTo(start, 0, maxIndex));
    child->SetFinishIndex(ClampTo(finish, 0, maxIndex));
    child->EndUpdate();
  }
}

void ThxSpreadSheetTableViewCellsModificationHelper::ShiftColumns(int AStart, int ADelta)
{
  CheckPossibleDataLoss(ADelta);
  UpdateFormulaReferences();
  // Cells move row by row; the column items follow without moving them again.
  std::vector<ThxSpreadSheetCell*> moved;
  // Each row shifts its own cells and reports those that moved, for the formula update below.
  Rows().ForEachInRange(0, hxSpreadSheetEndOfSheet, [&](ThxSpreadSheetTableItem& AItem) {
    std::vector<ThxSpreadSheetCell*> cells = static_cast<ThxSpreadSheetTableRow&>(AItem).Cells()->ShiftIndexes(AStart, ADelta);
    moved.insert(moved.end(), cells.begin(), cells.end());
  });
  if (ADelta > 0) {
    // Items pushed off the sheet go (the data-loss check found them empty).
    std::vector<int> doomed;
    Columns().ForEachInRange(ClampTo(MaxColumn + 1 - ADelta, 0, MaxColumn), int(MaxColumn),
                             [&](ThxSpreadSheetTableItem& AItem) { doomed.push_back(AItem.Index()); });
    for (const int index : doomed) Columns().DeleteItem(index);
  }
  Columns().ShiftItemIndexesOnly(AStart, ADelta);
  CellsMoved(moved);
  ShiftFrozen(true, AStart, ADelta);
  // The movable area spans the sheet's full height, so no conditional formatting can stick out of
  // it above or below and no split is needed.
  if (!IsHistoryAction()) ShiftConditionalFormattingAreas(FMovableArea, ADelta, 0);
  ShiftPrintSettings(FMovableArea, ADelta, 0);
  ShiftMergedCellsAndHyperlinks(ADelta, 0);
  // The groups were recorded as a whole in DoProcess, and replaying that command restores them.
  if (!IsHistoryAction()) ShiftGroups(Columns().Groups().Root(), AStart, ADelta);
}

void ThxSpreadSheetTableViewCellsModificationHelper::ShiftRows(int AStart, int ADelta)
{
  CheckPossibleDataLoss(ADelta);
  UpdateFormulaReferences();
  if (ADelta > 0) {
    std::vector<int> doomed;
    Rows().ForEachInRange(ClampTo(MaxRow + 1 - ADelta, 0, MaxRow), int(MaxRow),
                          [&](ThxSpreadSheetTableItem& AItem) { doomed.push_back(AItem.Index()); });
    for (const int index : doomed) Rows().DeleteItem(index);
  }
  // Cells hang from their row items, so shifting the items takes the cells along. Only formula
  // cells are gathered afterwards, because CellsMoved does nothing for others.
  Rows().ShiftIndexes(AStart, ADelta);
  std::vector<ThxSpreadSheetCell*> moved;
  Rows().ForEachInRange(std::max(0, AStart + std::min(ADelta, 0)), hxSpreadSheetEndOfSheet, [&](ThxSpreadSheetTableItem& AItem) {
    const ThxSpreadSheetTableRowCells& cells = *static_cast<ThxSpreadSheetTableRow&>(AItem).Cells();
    for (int p = 0; p < cells.Count(); ++p)
      if (cells.ItemAt(p)->IsFormula()) moved.push_back(cells.ItemAt(p));
  });
  CellsMoved(moved);
  FView->AddChanges({sscData, sscLayout, sscDimension});
  ShiftFrozen(false, AStart, ADelta);
  if (!IsHistoryAction()) ShiftConditionalFormattingAreas(FMovableArea, 0, ADelta);
  ShiftPrintSettings(FMovableArea, 0, ADelta);
  ShiftMergedCellsAndHyperlinks(0, ADelta);
  if (!IsHistoryAction()) ShiftGroups(Rows().Groups().Root(), AStart, ADelta);
}

// Used when only cells shift and the column or row items stay. A position without a cell shows its
// line's formatting, and that look has to travel too: it is written into new cells at the target,
// and the old places get plain cells where the conditions below allow.
void ThxSpreadSheetTableViewCellsModificationHelper::ShiftItemStyles(int ADelta)
{
  const bool horizontal = FIsHorizontalShifting;
  ThxSpreadSheetTableItems& items = horizontal ? static_cast<ThxSpreadSheetTableItems&>(Columns()) : Rows();
  ThxSpreadSheetTableItems& crossing = horizontal ? static_cast<ThxSpreadSheetTableItems&>(Rows()) : Columns();
  const ThxSpreadSheetCellStyleHandle* defaultStyle = SpreadSheet()->CellStyles().DefaultStyle();
  const int start = horizontal ? FMovableArea.Left : FMovableArea.Top;
  const int crossFrom = horizontal ? FMovableArea.Top : FMovableArea.Left;
  // The block may reach to the end-of-sheet marker, so the range is cut to the last index the
  // crossing lines can have.
  const int crossTo = std::min(horizontal ? FMovableArea.Bottom : FMovableArea.Right, crossing.GetMaxItemIndex());
  const qint64 last = items.GetMaxItemIndex();
  const auto cellAt = [&](qint64 AIndex, int ACross) {
    return horizontal ? FView->GetCell(ACross, int(AIndex)) : FView->GetCell(int(AIndex), ACross);
  };
  const auto createCell = [&](qint64 AIndex, int ACross, ThxSpreadSheetCellStyleHandle* AStyle) {
    const int row = horizontal ? ACross : int(AIndex);
    const int column = horizontal ? int(AIndex) : ACross;
    // Recorded before CreateCell, so undo knows the position as it was without the new cell.
    hxSpreadSheetRecordCellChange(FView, row, column);
    FView->CreateCell(row, column)->SetStyleHandle(AStyle);
  };
  // The formatted lines from the last one down to the block's start.
  std::vector<ThxSpreadSheetTableItem*> styled;
  items.ForEachInRange(start, int(last), [&](ThxSpreadSheetTableItem& AItem) {
    if (AItem.StyleHandle() != defaultStyle) styled.push_back(&AItem);
  });
  std::reverse(styled.begin(), styled.end());
  std::vector<ThxSpreadSheetTableItem*> moved;
  for (ThxSpreadSheetTableItem* item : styled) {
    const qint64 target = qint64(item->Index()) + ADelta;
    if (target < start || target > last) continue;
    moved.push_back(item);
    const ThxSpreadSheetTableItem* targetItem = items.GetItem(int(target));
    ThxSpreadSheetCellStyleHandle* style = item->StyleHandle();
    // The target line already shows the same formatting by itself, so no cells are needed there.
    if ((targetItem ? targetItem->StyleHandle() : defaultStyle) == style) continue;
    for (int r = crossFrom; r <= crossTo; ++r) {
      // An existing cell has formatting of its own, which must not be replaced.
      if (cellAt(target, r)) continue;
      // A formatted row shows its own formatting over the column's.
      if (horizontal) {
        const ThxSpreadSheetTableItem* cross = crossing.GetItem(r);
        if (cross && cross->StyleHandle() != defaultStyle) continue;
      }
      createCell(target, r, style);
    }
  }
  // Second pass, after all targets are written: the old line still has its formatting, so
  // positions without a cell get one in the default style. This is done only where the crossing
  // line exists and is itself in the default style.
  for (ThxSpreadSheetTableItem* item : moved) {
    const int index = item->Index();
    // Positions are gathered before cells are created, so the walk over the crossing items is not
    // disturbed.
    std::vector<std::pair<int, ThxSpreadSheetCellStyleHandle*>> plain;
    crossing.ForEachInRange(crossFrom, crossTo, [&](ThxSpreadSheetTableItem& ACross) {
      if (ACross.StyleHandle() == defaultStyle && !cellAt(index, ACross.Index())) plain.emplace_back(ACross.Index(), ACross.StyleHandle());
    });
    for (const auto& [r, style] : plain) createCell(index, r, style);
  }
}

// ---------------------------------------------------------------------------------------------
// Delete

ThxSpreadSheetTableViewDeleteCellsHelper::ThxSpreadSheetTableViewDeleteCellsHelper(ThxSpreadSheetTableView* AView)
  : ThxSpreadSheetTableViewCellsModificationHelper(AView, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryDeleteCellsAction>())
{
}

// The order is fixed: settle merge conflicts, record the old state, update references, free the
// block's cells, then shift. Freeing first leaves the space empty for the cells that move in, and
// recording must see the cells while they still exist.
void ThxSpreadSheetTableViewDeleteCellsHelper::DoProcess(const TRect& AArea)
{
  const TRect R = AArea;
  const bool cellShift = FModification == cmShiftCellsHorizontally || FModification == cmShiftCellsVertically;
  // Asked here, before anything is recorded or removed, so a refusal leaves the sheet as it was.
  // The same check inside the shift then finds the conflicting merges already gone.
  if (cellShift) CheckMergedCellsConflict();
  // What the shift changes of the sheet's own lists is recorded whole before anything moves.
  if (!IsHistoryAction()) {
    hxSpreadSheetRecord(FView, [&] { return std::make_unique<ThxSpreadSheetHistoryChangeHyperlinksCommand>(FView); });
    if (FModification == cmShiftColumns)
      hxSpreadSheetRecord(FView, [&] { return std::make_unique<ThxSpreadSheetHistoryChangeGroupsCommand>(&Columns()); });
    if (FModification == cmShiftRows)
      hxSpreadSheetRecord(FView, [&] { return std::make_unique<ThxSpreadSheetHistoryChangeGroupsCommand>(&Rows()); });
  }
  DeleteContainersInArea(R);
  if (!IsHistoryAction()) {
    // Merges lying wholly in the block go with it. In row and column shifts, those covered only in
    // part are shrunk later by ShiftMergedCellsAndHyperlinks.
    std::vector<ThxSpreadSheetMergedCell*> inside;
    ThxSpreadSheetMergedCellList& merges = FView->MergedCells();
    for (int i = 0; i < merges.Count(); ++i)
      if (Inside(merges.GetItem(i)->Area(), R)) inside.push_back(merges.GetItem(i));
    for (auto it = inside.rbegin(); it != inside.rend(); ++it) DeleteMergedCell(*it);
  }
  hxSpreadSheetRecordCellsChange(FView, R);
  // For whole lines the items are destroyed too, so their own state is recorded along with the
  // cells.
  if (FModification == cmShiftColumns) RecordItemsDeletion(Columns(), R.Left, R.Right);
  if (FModification == cmShiftRows) RecordItemsDeletion(Rows(), R.Top, R.Bottom);
  // The point carries -1 on the axis of the shift and the block's first index on the other.
  UpdateReferences(R, urmDelete, FIsHorizontalShifting ? TPoint(-1, R.Top) : TPoint(R.Left, -1));
  StoreContainers();
  // The destructor matches StoreContainers on every way out, including an exception during the
  // shift. It is noexcept(false) because RestoreContainers may throw, which would otherwise end
  // the program.
  struct TRestore {
    ThxSpreadSheetTableViewDeleteCellsHelper* H;
    ~TRestore() noexcept(false) { H->RestoreContainers(); }
  } restore{this};
  FreeCellsInArea(FView, R);
  const int d = Delta();
  switch (FModification) {
    case cmShiftCellsHorizontally: ShiftCellsHorizontally(R.Left, R.Top, d, R.Bottom); break;
    case cmShiftCellsVertically: ShiftCellsVertically(R.Top, R.Left, d, R.Right); break;
    case cmShiftColumns:
      // The items of the block go first; ShiftColumns then closes the gap with the items behind
      // them.
      Columns().DeleteRange(R.Left, R.Right);
      ShiftColumns(R.Left, d);
      break;
    case cmShiftRows:
      Rows().DeleteRange(R.Top, R.Bottom);
      ShiftRows(R.Top, d);
      break;
  }
  hxSpreadSheetRecord(FView, [&] {
    return std::make_unique<ThxSpreadSheetHistoryDeleteCommand>(FView, R, FModification, FIsHorizontalShifting);
  });
  // Recorded after the shift, so undone before it.
  if (cellShift && !IsHistoryAction()) ShiftItemStyles(d);
}

// ---------------------------------------------------------------------------------------------
// Insert

ThxSpreadSheetTableViewInsertCellsHelper::ThxSpreadSheetTableViewInsertCellsHelper(ThxSpreadSheetTableView* AView)
  : ThxSpreadSheetTableViewCellsModificationHelper(AView, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryInsertCellsAction>())
{
}

// The point is where the block's former first cell ends up. For inserted columns 3..5 the shift is
// 3, so the point lies in column 6.
void ThxSpreadSheetTableViewInsertCellsHelper::UpdateFormulaReferences()
{
  const int n = Delta();
  const TPoint point = FIsHorizontalShifting ? TPoint(FProcessedArea.Left + n, FProcessedArea.Top)
                                             : TPoint(FProcessedArea.Left, FProcessedArea.Top + n);
  UpdateReferences(FProcessedArea, urmInsert, point);
}

// Nothing is freed here, as the block's present cells belong to the movable area and shift away.
// The order of recording counts instead: lists as a whole first, then the shift, then the
// formatting.
void ThxSpreadSheetTableViewInsertCellsHelper::DoProcess(const TRect& AArea)
{
  const TRect R = AArea;
  if (!IsHistoryAction()) {
    hxSpreadSheetRecord(FView, [&] { return std::make_unique<ThxSpreadSheetHistoryChangeHyperlinksCommand>(FView); });
    if (FModification == cmShiftColumns)
      hxSpreadSheetRecord(FView, [&] { return std::make_unique<ThxSpreadSheetHistoryChangeGroupsCommand>(&Columns()); });
    if (FModification == cmShiftRows)
      hxSpreadSheetRecord(FView, [&] { return std::make_unique<ThxSpreadSheetHistoryChangeGroupsCommand>(&Rows()); });
  }
  StoreContainers();
  struct TRestore {
    ThxSpreadSheetTableViewInsertCellsHelper* H;
    ~TRestore() noexcept(false) { H->RestoreContainers(); }
  } restore{this};
  const int d = Delta();
  switch (FModification) {
    case cmShiftCellsHorizontally: ShiftCellsHorizontally(R.Left, R.Top, d, R.Bottom); break;
    case cmShiftCellsVertically: ShiftCellsVertically(R.Top, R.Left, d, R.Right); break;
    case cmShiftColumns: ShiftColumns(R.Left, d); break;
    case cmShiftRows: ShiftRows(R.Top, d); break;
  }
  // Recorded right after the shift: the formatting below is recorded at the new positions and so
  // must be undone before the shift is.
  hxSpreadSheetRecord(FView, [&] {
    return std::make_unique<ThxSpreadSheetHistoryInsertCommand>(FView, R, FModification, FIsHorizontalShifting);
  });
  // Left out on replay, because the new cells were recorded as changes of their own.
  if (!IsHistoryAction()) FormatInsertedCells(R);
}

// Gives an inserted cell or line the formatting of the neighbour before it, but treats borders
// apart. If both neighbours have a border towards the block, the copied borders stay and the grid
// goes on through it. Otherwise they are reset and only the block's outer edges take over the
// neighbours' borders. With columns 3..5 inserted and a right border on column 2 alone, column 3
// gets a left border and 4 and 5 get none.
void ThxSpreadSheetTableViewInsertCellsHelper::AssignInsertedCellStyle(ThxSpreadSheetCellStyle& ATarget, const ThxSpreadSheetCellStyleHandle* ABefore,
                                                                       bool AIsLast, bool AIsFirst, const ThxSpreadSheetCellStyleHandle* AAfter)
{
  const TkxBorder farSide = FIsHorizontalShifting ? bRight : bBottom;
  const TkxBorder nearSide = FIsHorizontalShifting ? bLeft : bTop;
  const auto hasBorder = [](const ThxSpreadSheetCellStyleHandle* AStyle, TkxBorder ASide) {
    // A missing style has no border, so D and E below also tell that the matching pointer is set
    // before it is followed.
    if (!AStyle) return false;
    const ThxSpreadSheetCellBorderStyle style = AStyle->Borders()->BorderStyle(ASide);
    return style != sscbsDefault && style != sscbsNone;
  };
  ATarget.BeginUpdate();
  if (ABefore) ATarget.SetHandle(const_cast<ThxSpreadSheetCellStyleHandle*>(ABefore));
  const bool D = hasBorder(ABefore, farSide);
  const bool E = hasBorder(AAfter, nearSide);
  if (!(D && E)) {
    const ThxSpreadSheetBordersHandle* defaults = SpreadSheet()->CellStyles().DefaultStyle()->Borders();
    for (const TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
      ATarget.Borders(side).Assign(defaults->BorderStyle(side), defaults->BorderColor(side));
    }
    if (AIsFirst && D) {
      ATarget.Borders(nearSide).Assign(ABefore->Borders()->BorderStyle(farSide), ABefore->Borders()->BorderColor(farSide));
    }
    if (AIsLast && E) {
      ATarget.Borders(farSide).Assign(AAfter->Borders()->BorderStyle(nearSide), AAfter->Borders()->BorderColor(nearSide));
    }
  }
  ATarget.EndUpdate();
}

void ThxSpreadSheetTableViewInsertCellsHelper::FormatInsertedCells(const TRect& ABlock)
{
  const bool horizontal = FIsHorizontalShifting;
  const int start = horizontal ? ABlock.Left : ABlock.Top;
  const int finish = horizontal ? ABlock.Right : ABlock.Bottom;
  // Done before the return below: the formatting behind the block has to follow the cells even
  // when there is no neighbour to copy from.
  if (FModification == cmShiftCellsHorizontally || FModification == cmShiftCellsVertically) ShiftItemStyles(Delta());
  // A block at the very start has no line before it, and its inserted cells then take no
  // formatting, not even from the line after it.
  if (start == 0) return;
  ThxSpreadSheetTableItems& items = horizontal ? static_cast<ThxSpreadSheetTableItems&>(Columns()) : Rows();
  ThxSpreadSheetTableItems& crossing = horizontal ? static_cast<ThxSpreadSheetTableItems&>(Rows()) : Columns();
  const ThxSpreadSheetCellStyleHandle* defaultStyle = SpreadSheet()->CellStyles().DefaultStyle();
  const bool lines = FModification == cmShiftColumns || FModification == cmShiftRows;
  ThxSpreadSheetTableItem* prev = items.GetItem(start - 1);
  ThxSpreadSheetTableItem* next = finish < items.GetMaxItemIndex() ? items.GetItem(finish + 1) : nullptr;
  // Whole inserted lines take formatting from the line before, and its size if that was set by
  // hand. Without an item for that line there is nothing to copy.
  if (lines && prev) {
    for (int i = start; i <= finish; ++i) {
      ThxSpreadSheetTableItem* item = items.CreateItem(i);
      AssignInsertedCellStyle(item->Style(), prev->StyleHandle(), i == finish, i == start, next ? next->StyleHandle() : nullptr);
      if (!prev->DefaultSize()) item->SetSize(prev->CustomSize());
    }
  }
  // The cells next to the block hand their formatting to the inserted ones.
  const int crossFrom = horizontal ? ABlock.Top : ABlock.Left;
  const int crossTo = std::min(horizontal ? ABlock.Bottom : ABlock.Right, crossing.GetMaxItemIndex());
  const auto cellAt = [&](int AIndex, int ACross) {
    return horizontal ? FView->GetCell(ACross, AIndex) : FView->GetCell(AIndex, ACross);
  };
  // Finds the formatting a neighbour shows at a position: its cell first, then the row, then the
  // column. The row is the crossing line when shifting sideways and AItem when shifting
  // vertically, hence the two orders.
  const auto styleAt = [&](ThxSpreadSheetTableItem* AItem, int AIndex, int ACross) -> const ThxSpreadSheetCellStyleHandle* {
    // A neighbour in the default style hands nothing on.
    if (const ThxSpreadSheetCell* cell = cellAt(AIndex, ACross)) return cell->StyleHandle() != defaultStyle ? cell->StyleHandle() : nullptr;
    const ThxSpreadSheetTableItem* cross = crossing.GetItem(ACross);
    if (horizontal) {
      if (cross && cross->StyleHandle() != defaultStyle) return cross->StyleHandle();
      return AItem && AItem->StyleHandle() != defaultStyle ? AItem->StyleHandle() : nullptr;
    }
    if (AItem && AItem->StyleHandle() != defaultStyle) return AItem->StyleHandle();
    return cross && cross->StyleHandle() != defaultStyle ? cross->StyleHandle() : nullptr;
  };
  // Only existing cells and styled lines of the neighbours count: walk the crossing positions that
  // have something on either side.
  std::vector<int> positions;
  const auto collect = [&](int AIndex) {
    if (AIndex < 0 || AIndex > items.GetMaxItemIndex()) return;
    if (horizontal) {
      FView->ForEachCell(TRect(AIndex, crossFrom, AIndex, crossTo), [&](ThxSpreadSheetCell* ACell) {
        positions.push_back(ACell->RowIndex());
        return true;
      });
    } else if (const ThxSpreadSheetTableRow* row = Rows().GetItem(AIndex)) {
      row->Cells()->ForEachInRange(crossFrom, crossTo, [&](ThxSpreadSheetCell* ACell) { positions.push_back(ACell->ColumnIndex()); });
    }
  };
  collect(start - 1);
  collect(finish + 1);
  crossing.ForEachInRange(crossFrom, crossTo, [&](ThxSpreadSheetTableItem& AItem) {
    if (AItem.StyleHandle() != defaultStyle) positions.push_back(AItem.Index());
  });
  const bool prevStyled = prev && prev->StyleHandle() != defaultStyle;
  const bool nextStyled = next && next->StyleHandle() != defaultStyle;
  // When only cells shift, a formatted neighbour line counts at every position across the block,
  // even where it has no cells. The limit on the span bounds the number of cells created; wider
  // blocks use just the positions found above.
  if (!lines && (prevStyled || nextStyled) && qint64(crossTo) - crossFrom < 65536)
    for (int r = crossFrom; r <= crossTo; ++r) positions.push_back(r);
  // Both neighbours and the crossing lines can report the same position, and it must be formatted
  // once.
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  for (const int r : positions) {
    const ThxSpreadSheetCellStyleHandle* before = styleAt(prev, start - 1, r);
    const ThxSpreadSheetCellStyleHandle* after = finish + 1 <= items.GetMaxItemIndex() ? styleAt(next, finish + 1, r) : nullptr;
    // With no formatting on either side, no cell is created.
    if (!before && !after) continue;
    for (int i = start; i <= finish; ++i) {
      const int row = horizontal ? r : i;
      const int column = horizontal ? i : r;
      hxSpreadSheetRecordCellChange(FView, row, column);
      ThxSpreadSheetCell* cell = FView->CreateCell(row, column);
      AssignInsertedCellStyle(cell->Style(), before, i == finish, i == start, after);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Move

ThxSpreadSheetTableViewMoveCellsModificationHelper::ThxSpreadSheetTableViewMoveCellsModificationHelper(ThxSpreadSheetTableView* AView)
  : ThxSpreadSheetTableViewCustomCellsModificationHelper(AView, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryMoveCellsAction>())
{
}

void ThxSpreadSheetTableViewMoveCellsModificationHelper::Process(const TRect& AArea, const TPoint& ATargetPoint)
{
  FSourceArea = hxSpreadSheetNormalizedArea(AArea);
  // Computed in qint64, since the target point plus the block's size may not fit an int before it
  // is checked against the sheet.
  const qint64 right = qint64(ATargetPoint.X) + FSourceArea.Right - FSourceArea.Left;
  const qint64 bottom = qint64(ATargetPoint.Y) + FSourceArea.Bottom - FSourceArea.Top;
  if (ATargetPoint.X < 0 || ATargetPoint.Y < 0 || right > MaxColumn || bottom > MaxRow)
    throw EhxSpreadSheetError(shxErrorInvalidPasteArea);
  FTargetArea = TRect(ATargetPoint.X, ATargetPoint.Y, int(right), int(bottom));
  // A move onto itself ends before containers are stored or history commands are added.
  if (FTargetArea == FSourceArea) return;
  StoreContainers();
  struct TRestore {
    ThxSpreadSheetTableViewMoveCellsModificationHelper* H;
    ~TRestore() noexcept(false) { H->RestoreContainers(); }
  } restore{this};
  ProcessCore();
  FView->AddChanges({sscLayout, sscData, sscModified});
}

// Clears the part of the target that the source does not cover, moves the cells and rebuilds the
// merges. On replay only the freeing and the moving are done, as merges, hyperlinks and
// overwritten cells have commands of their own.
void ThxSpreadSheetTableViewMoveCellsModificationHelper::ProcessCore()
{
  const TRect S = FSourceArea;
  const TRect T = FTargetArea;
  const int dx = T.Left - S.Left;
  const int dy = T.Top - S.Top;
  const bool replay = IsHistoryAction();
  // The areas of merges wholly inside the source are noted, because all merges touching source or
  // target are removed below. These are created again at the target; merges that stick out of the
  // source are not.
  std::vector<TRect> merges;
  if (!replay) {
    // Both areas are checked before the first change.
    FView->CheckCanModifyDataInArea(cmmClear, S);
    FView->CheckCanModifyDataInArea(cmmClear, T);
    for (int i = 0; i < FView->MergedCells().Count(); ++i)
      if (Inside(FView->MergedCells().GetItem(i)->Area(), S)) merges.push_back(FView->MergedCells().GetItem(i)->Area());
  }
  UpdateReferences(S, urmMove, TPoint(T.Left, T.Top));
  // The cells of the target that the source does not cover go.
  const auto outsideSource = [&](const std::function<void(const TRect&)>& AProc) {
    TRect I;
    if (!hxSpreadSheetIntersectAreas(T, S, I)) {
      AProc(T);
      return;
    }
    // The target minus the overlap, as up to four bands: above, below, left and right. Moving
    // columns 1..4 to 3..6 in the same rows leaves only the band 5..6; the others come out
    // inverted and are skipped. The overlap must not be cleared, since its cells belong to the
    // source and are about to move.
    const TRect bands[4] = {{T.Left, T.Top, T.Right, I.Top - 1},
                            {T.Left, I.Bottom + 1, T.Right, T.Bottom},
                            {T.Left, I.Top, I.Left - 1, I.Bottom},
                            {I.Right + 1, I.Top, T.Right, I.Bottom}};
    for (const TRect& band : bands)
      if (hxSpreadSheetIsValidArea(band)) AProc(band);
  };
  if (replay) {
    outsideSource([&](const TRect& ABand) { FreeCellsInArea(FView, ABand); });
  } else {
    std::vector<ThxSpreadSheetMergedCell*> doomed;
    for (int i = 0; i < FView->MergedCells().Count(); ++i) {
      ThxSpreadSheetMergedCell* item = FView->MergedCells().GetItem(i);
      if (Meets(item->Area(), S) || Meets(item->Area(), T)) doomed.push_back(item);
    }
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) DeleteMergedCell(*it);
    hxSpreadSheetRecord(FView, [&] { return std::make_unique<ThxSpreadSheetHistoryChangeHyperlinksCommand>(FView); });
    outsideSource([&](const TRect& ABand) {
      // Recorded before the cells are freed, so that undo can bring back what the move overwrites.
      hxSpreadSheetRecordCellsChange(FView, ABand);
      FView->Hyperlinks().DeleteInArea(ABand);
      FreeCellsInArea(FView, ABand);
    });
    // Comes after the records of the cleared bands, so undo first moves the cells back and then
    // refills the places they had covered.
    hxSpreadSheetRecord(FView, [&] { return std::make_unique<ThxSpreadSheetHistoryMoveCellCommand>(S, T); });
  }
  if (!replay) {
    SplitConditionalFormattingAreas(S);
    ShiftConditionalFormattingAreas(S, dx, dy);
  }
  // Visit the cells so that none is overwritten before it moves.
  std::vector<ThxSpreadSheetCell*> cells;
  // A move downwards starts with the bottom row and a move to the right with the rightmost cell.
  // Moving one column right, the cell in column 3 must wait until the one in column 4 has gone to
  // 5.
  const bool rowsForward = S.Top >= T.Top;
  const bool cellsForward = S.Left >= T.Left;
  FView->Rows().ForEachCell(S, [&](ThxSpreadSheetCell* ACell) {
    cells.push_back(ACell);
    return true;
  }, rowsForward, cellsForward);
  // The list was completed beforehand because SetPosition changes the rows being walked.
  for (ThxSpreadSheetCell* cell : cells)
    cell->SetPosition(FView->Rows().CreateItem(cell->RowIndex() + dy), FView->Columns().CreateItem(cell->ColumnIndex() + dx));
  if (!replay)
    for (const TRect& area : merges) {
      const TRect moved(area.Left + dx, area.Top + dy, area.Right + dx, area.Bottom + dy);
      // There is no existing item to pass for a merge that is about to be created, hence nullptr.
      hxSpreadSheetRecord(FView, [&] { return std::make_unique<ThxSpreadSheetHistoryMergeCellsCommand>(FView, nullptr, moved); });
      FView->MergedCells().Insert(FView->MergedCells().Count(), moved);
    }
}
