// Structural changes of a worksheet: deleting or inserting a block of cells (shifting the rest of
// the rows or columns), whole columns or rows, and moving a block to another place. One change
// keeps everything that points into the sheet in step, in a fixed order: formula references
// (through the formula controller), merged areas, hyperlinks, drawing objects and
// conditional-formatting areas (through the shift participants of the sheet), outline groups,
// frozen panes, the print area, print titles and page breaks, and the formatting that whole rows
// and columns gave to the cells that move.
//
// Coordinates: an area that runs to the end of the sheet has 2147483647 as Right or Bottom; every
// shift is computed in 64 bits and clamped to the sheet, so nothing wraps.
#pragma once

#include "platform/core/wait_cursor.h"

#include "platform/core/geometry.h"
#include "spreadsheet/core/model/history/spreadsheet_history.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ThxSpreadSheetTableViewCustomCellsModificationHelper;

// The end of the sheet in areas that run to it.
constexpr int hxSpreadSheetEndOfSheet = 2147483647;

// What a user must confirm before a structural change goes on (the unmerge question). Without a
// handler the answer is no: the change ends silently.
using ThxSpreadSheetConfirmationHandler = std::function<bool(const QString& AMessage)>;
// An area of whole rows (every column) or whole columns (every row).
inline bool hxSpreadSheetIsWholeRows(const TRect& A) { return A.Left == 0 && A.Right >= hxSpreadSheetMaxColumnIndex; }
inline bool hxSpreadSheetIsWholeColumns(const TRect& A) { return A.Top == 0 && A.Bottom >= hxSpreadSheetMaxRowIndex; }

void hxSpreadSheetSetConfirmationHandler(ThxSpreadSheetConfirmationHandler AHandler);
bool hxSpreadSheetConfirm(const QString& AMessage);

// A model that keeps areas or anchors of a sheet (conditional formatting, drawing objects) takes
// part in every shift through this seam. The helper calls the operations in this order:
// StoreContainers before anything changes, DeleteContainersInArea while cells are deleted,
// SplitAreas and ShiftAreas with each shift of cells, RestoreContainers last (also on failure).
// During undo and redo (AHelper.IsHistoryAction()) a participant changes nothing that its own
// history commands restore.
class IhxSpreadSheetShiftParticipant {
public:
  virtual ~IhxSpreadSheetShiftParticipant() = default;
  virtual void StoreContainers(ThxSpreadSheetTableViewCustomCellsModificationHelper& /*AHelper*/) {}
  virtual void DeleteContainersInArea(ThxSpreadSheetTableViewCustomCellsModificationHelper& /*AHelper*/, const TRect& /*AArea*/) {}
  // Areas that cross the edge of AMover are cut into the part inside it and the parts outside.
  virtual void SplitAreas(ThxSpreadSheetTableViewCustomCellsModificationHelper& /*AHelper*/, const TRect& /*AMover*/) {}
  // Every area that meets AMover follows the shift (ShiftArea gives the result).
  virtual void ShiftAreas(ThxSpreadSheetTableViewCustomCellsModificationHelper& /*AHelper*/, const TRect& /*AMover*/, int /*ADX*/,
                          int /*ADY*/) {}
  virtual void RestoreContainers(ThxSpreadSheetTableViewCustomCellsModificationHelper& /*AHelper*/) {}
};

// Base of every sheet helper: the sheet's update for the helper's lifetime and, when an action
// class is given, one history action (closed also on failure).
class ThxSpreadSheetCustomTableViewHelper {
public:
  explicit ThxSpreadSheetCustomTableViewHelper(ThxSpreadSheetTableView* AView, ThxSpreadSheetHistoryActionClass AActionClass = nullptr);
  virtual ~ThxSpreadSheetCustomTableViewHelper() noexcept(false);
  ThxSpreadSheetCustomTableViewHelper(const ThxSpreadSheetCustomTableViewHelper&) = delete;
  ThxSpreadSheetCustomTableViewHelper& operator=(const ThxSpreadSheetCustomTableViewHelper&) = delete;

  ThxSpreadSheetTableView* View() const { return FView; }
  ThxSpreadSheetTableRows& Rows() const { return FView->Rows(); }
  ThxSpreadSheetTableColumns& Columns() const { return FView->Columns(); }
  ThxCustomSpreadSheet* SpreadSheet() const { return FView->SpreadSheet(); }
  // The control's history (nullptr for a control without the full history).
  ThxSpreadSheetHistory* History() const;
  // True while the history undoes or redoes.
  bool IsHistoryAction() const;

protected:
  // The hourglass for the whole operation: it goes last, after the update and the action closed.
  hxWaitCursor FWaitCursor;
  ThxSpreadSheetTableView* FView;  // not owned
  std::unique_ptr<ThxSpreadSheetHistoryActionScope> FAction;
  int FExceptions;
};

class ThxSpreadSheetTableViewCustomCellsModificationHelper : public ThxSpreadSheetCustomTableViewHelper {
public:
  using ThxSpreadSheetCustomTableViewHelper::ThxSpreadSheetCustomTableViewHelper;
  ~ThxSpreadSheetTableViewCustomCellsModificationHelper() noexcept(false) override;

  virtual bool IsDeletion() const { return false; }
  // The shift of this operation applied to an area of the sheet (print areas, conditional-formatting
  // areas, page breaks): nullopt when the area vanishes. AMover is the block that moves.
  std::optional<TRect> ShiftArea(const TRect& AArea, const TRect& AMover, int ADX, int ADY) const;

protected:
  void StoreContainers();
  void RestoreContainers();
  void DeleteContainersInArea(const TRect& AArea);
  void SplitConditionalFormattingAreas(const TRect& AMover);
  void ShiftConditionalFormattingAreas(const TRect& AMover, int ADX, int ADY);
  // The print area, print titles and page breaks follow the shift.
  void ShiftPrintSettings(const TRect& AMover, int ADX, int ADY);
  // One edge of an area along the shift: the first (ALeading) or last line of it.
  qint64 ShiftEdge(qint64 AValue, qint64 AStart, qint64 ADelta, bool ALeading) const;
  void UpdateReferences(const TRect& AArea, ThxSpreadSheetFormulaUpdateReferencesMode AMode, const TPoint& APoint);
  // Every moved formula takes its cell's new place as its anchor.
  static void CellsMoved(const std::vector<ThxSpreadSheetCell*>& ACells);
  // Removes a merged area (recorded).
  void DeleteMergedCell(ThxSpreadSheetMergedCell* AItem);
  void RecordPrintSettings();
};

// Deleting and inserting with a shift.
class ThxSpreadSheetTableViewCellsModificationHelper : public ThxSpreadSheetTableViewCustomCellsModificationHelper {
public:
  using ThxSpreadSheetTableViewCustomCellsModificationHelper::ThxSpreadSheetTableViewCustomCellsModificationHelper;

  bool IsHorizontalShifting() const { return FIsHorizontalShifting; }
  ThxSpreadSheetTableViewMergedCellsConflictResolution MergedCellsConflictResolution() const { return FMergedCellsConflictResolution; }
  void SetMergedCellsConflictResolution(ThxSpreadSheetTableViewMergedCellsConflictResolution AValue) { FMergedCellsConflictResolution = AValue; }
  ThxSpreadSheetCellsModification Modification() const { return FModification; }
  void SetModification(ThxSpreadSheetCellsModification AValue) { FModification = AValue; }
  const TRect& MovableArea() const { return FMovableArea; }
  const TRect& ProcessedArea() const { return FProcessedArea; }

  // Prepares the area for the modification and processes it; a declined confirmation ends the
  // operation silently, other failures pass on.
  void Process(const TRect& AArea);
  // The history's replay of a recorded deletion or insertion of AArea.
  void ProcessCore(const TRect& AArea, ThxSpreadSheetCellsModification AModification, bool AIsHorizontal);

protected:
  virtual void DoProcess(const TRect& AArea) = 0;
  virtual void UpdateFormulaReferences() {}
  void PrepareArea(const TRect& AArea);
  void Finish();
  // Raises or asks when a merged area crosses the edge of the block that moves; unmerges them when
  // the operation goes on.
  void CheckMergedCellsConflict();
  // Inserting must not push cells or styled items off the sheet.
  void CheckPossibleDataLoss(int ADelta);
  void ShiftCellsHorizontally(int AStartColumn, int ATopRow, int ADelta, int ABottomRow);
  void ShiftCellsVertically(int AStartRow, int ALeftColumn, int ADelta, int ARightColumn);
  void ShiftColumns(int AStart, int ADelta);
  void ShiftRows(int AStart, int ADelta);
  void ShiftMergedCellsAndHyperlinks(int ADX, int ADY);
  void ShiftGroups(ThxSpreadSheetTableItemGroup& AGroup, int AStart, int ADelta);
  void ShiftFrozen(bool AColumns, int AStart, int ADelta);
  // After a cell shift by ADelta: the positions of the moving block keep showing the formatting of
  // the whole column (row) they came from, and those the block left show the row's (column's).
  void ShiftItemStyles(int ADelta);
  // A shifted area: the edges follow ShiftEdge along the shift; nullopt when it vanishes.
  std::optional<TRect> ShiftBlockArea(const TRect& AArea, int ADX, int ADY) const;
  int Delta() const;

  TRect FArea{-1, -1, -1, -1};
  bool FIsHorizontalShifting = false;
  TRect FProcessedArea{-1, -1, -1, -1};
  ThxSpreadSheetTableViewMergedCellsConflictResolution FMergedCellsConflictResolution = mccrShowConfirmation;
  ThxSpreadSheetCellsModification FModification = cmShiftCellsHorizontally;
  TRect FMovableArea{-1, -1, -1, -1};
};

class ThxSpreadSheetTableViewDeleteCellsHelper : public ThxSpreadSheetTableViewCellsModificationHelper {
public:
  explicit ThxSpreadSheetTableViewDeleteCellsHelper(ThxSpreadSheetTableView* AView);
  bool IsDeletion() const override { return true; }

protected:
  void DoProcess(const TRect& AArea) override;
};

class ThxSpreadSheetTableViewInsertCellsHelper : public ThxSpreadSheetTableViewCellsModificationHelper {
public:
  explicit ThxSpreadSheetTableViewInsertCellsHelper(ThxSpreadSheetTableView* AView);

protected:
  void DoProcess(const TRect& AArea) override;
  void UpdateFormulaReferences() override;
  // Inserted rows and columns take the formatting of the line before them.
  void FormatInsertedCells(const TRect& ABlock);
  void AssignInsertedCellStyle(ThxSpreadSheetCellStyle& ATarget, const ThxSpreadSheetCellStyleHandle* ABefore, bool AIsLast, bool AIsFirst,
                               const ThxSpreadSheetCellStyleHandle* AAfter);
};

// Moving a block of cells (the drag-move of the selection, and its undo).
class ThxSpreadSheetTableViewMoveCellsModificationHelper : public ThxSpreadSheetTableViewCustomCellsModificationHelper {
public:
  explicit ThxSpreadSheetTableViewMoveCellsModificationHelper(ThxSpreadSheetTableView* AView);
  const TRect& SourceArea() const { return FSourceArea; }
  const TRect& TargetArea() const { return FTargetArea; }
  // Moves AArea so that its top-left cell lands on ATargetPoint (column, row).
  void Process(const TRect& AArea, const TPoint& ATargetPoint);

protected:
  void ProcessCore();
  TRect FSourceArea{-1, -1, -1, -1};
  TRect FTargetArea{-1, -1, -1, -1};
};
