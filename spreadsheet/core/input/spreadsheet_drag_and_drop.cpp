#include "spreadsheet/core/input/spreadsheet_drag_and_drop.h"

#include "spreadsheet/core/input/spreadsheet_editing_controller.h"
#include "spreadsheet/core/input/spreadsheet_inplace_edit.h"
#include "spreadsheet/core/input/spreadsheet_input_commands.h"
#include "spreadsheet/core/input/spreadsheet_reference_highlighter.h"
#include "spreadsheet/core/input/spreadsheet_table_view_controller.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include "platform/core/hx_exception.h"

#include <algorithm>

ThxSpreadSheetTableView* ThxSpreadSheetCustomDragAndDropObject::View() const { return FController->View(); }

bool ThxSpreadSheetCustomDragAndDropObject::GetCellAtPoint(const TPoint& P, int& ARow, int& AColumn) const
{
  ThxSpreadSheetTableViewHitTest& hitTest = FController->CalculateHitTest(P);
  if (hitTest.Row < 0 || hitTest.Column < 0) return false;
  const TRect merge = View()->MergedCells().ExpandArea(hitTest.Column, hitTest.Row);
  ARow = std::clamp(merge.Top, 0, hxSpreadSheetMaxRowIndex);
  AColumn = std::clamp(merge.Left, 0, hxSpreadSheetMaxColumnIndex);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Reference frames

ThxSpreadSheetTableViewReferenceHighlighterCustomDragAndDropObject::ThxSpreadSheetTableViewReferenceHighlighterCustomDragAndDropObject(
  ThxSpreadSheetTableViewController* AController, int AReferenceIndex)
  : ThxSpreadSheetCustomDragAndDropObject(AController), FReferenceIndex(AReferenceIndex)
{
  if (AReferenceIndex >= 0 && AReferenceIndex < Highlighter().Count()) FPrevCellArea = Highlighter().Reference(AReferenceIndex).Area;
}

ThxSpreadSheetTableViewReferenceHighlighter& ThxSpreadSheetTableViewReferenceHighlighterCustomDragAndDropObject::Highlighter() const
{
  return Controller()->EditingController().ReferenceHighlighter();
}

void ThxSpreadSheetTableViewReferenceHighlighterCustomDragAndDropObject::EndDragAndDrop(bool AAccepted)
{
  // A cancelled drag puts the reference back as it was.
  if (!AAccepted) Highlighter().ReplaceReference(FReferenceIndex, FPrevCellArea);
}

void ThxSpreadSheetTableViewReferenceHighlighterMoveDragAndDropObject::BeginDragAndDrop(const TPoint& P)
{
  int row = 0, column = 0;
  if (!GetCellAtPoint(P, row, column)) return;
  row = std::clamp(row, FPrevCellArea.Top, FPrevCellArea.Bottom);
  column = std::clamp(column, FPrevCellArea.Left, FPrevCellArea.Right);
  FRowDelta = FPrevCellArea.Top - row;
  FColumnDelta = FPrevCellArea.Left - column;
}

void ThxSpreadSheetTableViewReferenceHighlighterMoveDragAndDropObject::DragAndDrop(const TPoint& P, Qt::KeyboardModifiers, bool& AAccepted)
{
  int row = 0, column = 0;
  AAccepted = true;
  if (!GetCellAtPoint(P, row, column)) return;
  const int height = FPrevCellArea.Bottom - FPrevCellArea.Top + 1;
  const int width = FPrevCellArea.Right - FPrevCellArea.Left + 1;
  const int top = std::clamp(row + FRowDelta, 0, hxSpreadSheetMaxRowCount - height);
  const int left = std::clamp(column + FColumnDelta, 0, hxSpreadSheetMaxColumnCount - width);
  Highlighter().ReplaceReference(FReferenceIndex, TRect(left, top, left + width - 1, top + height - 1));
}

ThxSpreadSheetTableViewReferenceHighlighterResizeDragAndDropObject::ThxSpreadSheetTableViewReferenceHighlighterResizeDragAndDropObject(
  ThxSpreadSheetTableViewController* AController, int AReferenceIndex, int ACorner)
  : ThxSpreadSheetTableViewReferenceHighlighterCustomDragAndDropObject(AController, AReferenceIndex), FCellsArea(FPrevCellArea), FCorner(ACorner)
{
}

void ThxSpreadSheetTableViewReferenceHighlighterResizeDragAndDropObject::BeginDragAndDrop(const TPoint&) { FCellsArea = FPrevCellArea; }

void ThxSpreadSheetTableViewReferenceHighlighterResizeDragAndDropObject::DragAndDrop(const TPoint& P, Qt::KeyboardModifiers, bool& AAccepted)
{
  AAccepted = true;
  ThxSpreadSheetTableViewHitTest& hitTest = Controller()->CalculateHitTest(P);
  if (hitTest.Row < 0 || hitTest.Column < 0) return;
  int row = hitTest.Row, column = hitTest.Column;
  const bool right = FCorner == 1 || FCorner == 3;
  const bool bottom = FCorner == 2 || FCorner == 3;
  if (FSnapAtHalfCells) {
    // The corner snaps at half cells: short of a cell's middle it stays on the cell before.
    const QRect cell = Controller()->CellBounds(row, column);
    const bool inverted = FCellsArea.Right < FCellsArea.Left;
    if (right != inverted ? P.X < cell.center().x() : P.X > cell.center().x()) column += right != inverted ? -1 : 1;
    if (bottom ? P.Y < cell.center().y() : P.Y > cell.center().y()) row += bottom ? -1 : 1;
  }
  TRect area = FCellsArea;
  if (bottom) area.Bottom = row;
  else area.Top = row;
  if (right) area.Right = column;
  else area.Left = column;
  // Past the opposite edge the handle changes sides.
  if (area.Right < area.Left) FCorner = FCorner ^ 1;
  if (area.Bottom < area.Top) FCorner = FCorner ^ 2;
  FCellsArea = hxSpreadSheetNormalizedArea(area);
  Highlighter().ReplaceReference(FReferenceIndex, FCellsArea);
}

ThxSpreadSheetTableViewReferenceHighlighterAddAreaDragAndDropObject::ThxSpreadSheetTableViewReferenceHighlighterAddAreaDragAndDropObject(
  ThxSpreadSheetTableViewController* AController)
  : ThxSpreadSheetTableViewReferenceHighlighterResizeDragAndDropObject(AController, -1, 3)
{
  FSnapAtHalfCells = false;
}

void ThxSpreadSheetTableViewReferenceHighlighterAddAreaDragAndDropObject::BeginDragAndDrop(const TPoint& P)
{
  int row = 0, column = 0;
  if (!GetCellAtPoint(P, row, column)) throw EhxSpreadSheetError(shxErrorInternal, {QStringLiteral("AddAreaDragAndDropObject")});
  ThxSpreadSheetInplaceEdit* edit = Controller()->EditingController().Edit();
  ThxSpreadSheetTableViewReferenceHighlighter& highlighter = Highlighter();
  // At the caret, or at the start of the reference the caret stands in.
  int position = edit->CaretPosition() + 1;
  for (int i = 0; i < highlighter.Count(); ++i) {
    const ThxSpreadSheetHighlightedReference& reference = highlighter.Reference(i);
    if (position > reference.PositionInText && position <= reference.PositionInText + reference.Length) {
      position = reference.PositionInText;
      break;
    }
  }
  FStartCell = TPoint(column, row);
  FPrevCellArea = FCellsArea = TRect(column, row, column, row);
  FReferenceIndex = highlighter.InsertReference(position, FCellsArea);
  highlighter.ReplaceReference(FReferenceIndex, FCellsArea, true);
}

void ThxSpreadSheetTableViewReferenceHighlighterAddAreaDragAndDropObject::DragAndDrop(const TPoint& P, Qt::KeyboardModifiers, bool& AAccepted)
{
  AAccepted = true;
  int row = 0, column = 0;
  if (!GetCellAtPoint(P, row, column)) return;
  FCellsArea = hxSpreadSheetOrderedArea(TRect(FStartCell.X, FStartCell.Y, column, row));
  Highlighter().ReplaceReference(FReferenceIndex, FCellsArea);
}

// ---------------------------------------------------------------------------------------------
// The selection

TRect ThxSpreadSheetTableViewCustomSelectionDragAndDropObject::TargetArea() const { return View()->Selection().Area(); }

void ThxSpreadSheetTableViewCustomSelectionDragAndDropObject::SetSelection(const TRect& AArea)
{
  ThxSpreadSheetTableViewSelection& selection = View()->Selection();
  selection.BeginUpdate();
  selection.Clear();
  selection.Add(AArea);
  selection.EndUpdate();
}

void ThxSpreadSheetTableViewCustomSelectionDragAndDropObject::BeginDragAndDrop(const TPoint& P)
{
  FOriginalArea = View()->Selection().Area();
  int row = FOriginalArea.Top, column = FOriginalArea.Left;
  GetCellAtPoint(P, row, column);
  FCapturedCell = TPoint(std::clamp(column, FOriginalArea.Left, FOriginalArea.Right), std::clamp(row, FOriginalArea.Top, FOriginalArea.Bottom));
  // The marquee shows the source cells while the drag runs.
  View()->SpreadSheet()->ClipboardArea().Initialize(View(), FOriginalArea);
}

void ThxSpreadSheetTableViewCustomSelectionDragAndDropObject::EndDragAndDrop(bool AAccepted)
{
  View()->SpreadSheet()->ClipboardArea().Reset();
  const TRect target = TargetArea();
  if (AAccepted && target != FOriginalArea) {
    try {
      Execute(FLastShift);
    } catch (...) {
      SetSelection(FOriginalArea);
      throw;
    }
  } else {
    SetSelection(FOriginalArea);
  }
}

TkxDirection ThxSpreadSheetTableViewAutoFillDragAndDropObject::CalculateDirection(const TRect& ASourceArea, int ARow, int AColumn)
{
  const int horizontal = AColumn < ASourceArea.Left ? ASourceArea.Left - AColumn : AColumn > ASourceArea.Right ? AColumn - ASourceArea.Right : 0;
  const int vertical = ARow < ASourceArea.Top ? ASourceArea.Top - ARow : ARow > ASourceArea.Bottom ? ARow - ASourceArea.Bottom : 0;
  if (horizontal == 0 && vertical == 0) return dirNone;
  if (horizontal < vertical) return ARow < ASourceArea.Top ? dirUp : dirDown;
  return AColumn < ASourceArea.Left ? dirLeft : dirRight;
}

void ThxSpreadSheetTableViewAutoFillDragAndDropObject::DragAndDrop(const TPoint& P, Qt::KeyboardModifiers AShift, bool& AAccepted)
{
  FLastShift = AShift;
  int row = 0, column = 0;
  ThxSpreadSheetTableViewHitTest& hitTest = Controller()->CalculateHitTest(P);
  if (hitTest.Row < 0 || hitTest.Column < 0) return;
  row = hitTest.Row;
  column = hitTest.Column;
  FDirection = CalculateDirection(FOriginalArea, row, column);
  TRect target = FOriginalArea;
  switch (FDirection) {
    case dirLeft: target.Left = column; break;
    case dirRight: target.Right = column; break;
    case dirUp: target.Top = row; break;
    case dirDown: target.Bottom = row; break;
    case dirNone: target = TRect(FOriginalArea.Left, FOriginalArea.Top, column, row); break;
  }
  SetSelection(hxSpreadSheetOrderedArea(target));
  AAccepted = FDirection != dirNone;
}

void ThxSpreadSheetTableViewAutoFillDragAndDropObject::Execute(Qt::KeyboardModifiers)
{
  hxSpreadSheetInputCommands().FillData(View(), FOriginalArea, TargetArea());
}

void ThxSpreadSheetTableViewMoveSelectionDragAndDropObject::DragAndDrop(const TPoint& P, Qt::KeyboardModifiers AShift, bool& AAccepted)
{
  FLastShift = AShift;
  int row = 0, column = 0;
  AAccepted = false;
  if (!GetCellAtPoint(P, row, column)) return;
  AAccepted = true;
  const bool wholeRows = FOriginalArea.Left <= 0 && FOriginalArea.Right >= hxSpreadSheetMaxColumnIndex;
  const bool wholeColumns = FOriginalArea.Top <= 0 && FOriginalArea.Bottom >= hxSpreadSheetMaxRowIndex;
  const int dx = wholeRows ? 0 : column - FCapturedCell.X;
  const int dy = wholeColumns ? 0 : row - FCapturedCell.Y;
  const int width = FOriginalArea.Right - FOriginalArea.Left, height = FOriginalArea.Bottom - FOriginalArea.Top;
  TRect moved(std::clamp(FOriginalArea.Left + dx, 0, hxSpreadSheetMaxColumnIndex - width), std::clamp(FOriginalArea.Top + dy, 0, hxSpreadSheetMaxRowIndex - height), 0, 0);
  moved.Right = moved.Left + width;
  moved.Bottom = moved.Top + height;
  if (!wholeRows && !wholeColumns) {
    const TRect widened = View()->MergedCells().ExpandArea(moved);
    moved = TRect(widened.Left, widened.Top, std::min(widened.Left + width, hxSpreadSheetMaxColumnIndex), std::min(widened.Top + height, hxSpreadSheetMaxRowIndex));
  }
  SetSelection(moved);
}

void ThxSpreadSheetTableViewMoveSelectionDragAndDropObject::Execute(Qt::KeyboardModifiers AShift)
{
  ThxSpreadSheetTableView* view = View();
  const TRect target = TargetArea();
  const bool copy = AShift & Qt::ControlModifier;
  if (view->Selection().Count() > 1) throw EhxSpreadSheetError(shxErrorInvalidSelection);
  view->CheckCanModifyDataInArea(cmmClear, target);
  if (!copy) view->CheckCanModifyDataInArea(cmmClear, FOriginalArea);
  bool hasData = false;
  view->ForEachCell(target, [&](ThxSpreadSheetCell* ACell) {
    // Cells of the source that the move empties do not count.
    if (!ACell->IsEmpty() && (copy || !hxSpreadSheetAreaContainsCell(FOriginalArea, ACell->RowIndex(), ACell->ColumnIndex()))) hasData = true;
    return !hasData;
  });
  if (hasData && !hxSpreadSheetInputPrompts().Confirm(hxCoreLoadLocalizedResString(shxReplaceCellsDataConfirmation))) throw EhxAbort();
  hxSpreadSheetInputCommands().MoveCells(view, FOriginalArea, TPoint(target.Left, target.Top), copy);
}

// ---------------------------------------------------------------------------------------------

QRect hxSpreadSheetSelectionFrameBounds(ThxSpreadSheetTableViewController* AController)
{
  const TRect area = AController->View()->Selection().Area();
  const int bottom = std::min(area.Bottom, hxSpreadSheetMaxRowIndex), right = std::min(area.Right, hxSpreadSheetMaxColumnIndex);
  return AController->CellBounds(area.Top, area.Left).united(AController->CellBounds(bottom, right));
}

bool hxSpreadSheetSelectionFrameHitTest(ThxSpreadSheetTableViewController* AController, const TPoint& P, bool& AOnHandle)
{
  const QRect frame = hxSpreadSheetSelectionFrameBounds(AController);
  const QPoint point(P.X, P.Y);
  const QPoint handle = frame.bottomRight() + QPoint(1, 1);
  AOnHandle = QRect(handle - QPoint(4, 4), QSize(8, 8)).contains(point);
  if (AOnHandle) return true;
  return frame.adjusted(-2, -2, 2, 2).contains(point) && !frame.adjusted(2, 2, -2, -2).contains(point);
}
