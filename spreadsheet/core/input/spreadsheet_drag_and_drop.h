// Mouse drags on a worksheet, from the press to the release: moving and resizing the reference
// frames of a formula being edited, adding a reference by pressing on a cell, moving or copying
// the selected cells by their frame, and filling by the selection's handle. The controller runs
// begin, the move steps and end (Esc ends a drag unaccepted).
#pragma once

#include "platform/core/geometry.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"

#include <Qt>

class ThxSpreadSheetTableView;
class ThxSpreadSheetTableViewController;
class ThxSpreadSheetTableViewEditingController;
class ThxSpreadSheetTableViewReferenceHighlighter;

class ThxSpreadSheetCustomDragAndDropObject {
public:
  explicit ThxSpreadSheetCustomDragAndDropObject(ThxSpreadSheetTableViewController* AController) : FController(AController) {}
  virtual ~ThxSpreadSheetCustomDragAndDropObject() = default;

  ThxSpreadSheetTableViewController* Controller() const { return FController; }
  ThxSpreadSheetTableView* View() const;
  virtual Qt::CursorShape Cursor() const { return Qt::ArrowCursor; }

  // P in the sheet's unzoomed coordinates.
  virtual void BeginDragAndDrop(const TPoint& P) = 0;
  virtual void DragAndDrop(const TPoint& P, Qt::KeyboardModifiers AShift, bool& AAccepted) = 0;
  virtual void EndDragAndDrop(bool AAccepted) = 0;

protected:
  // The cell under P (moved to the top-left of its merge); False off the cells.
  bool GetCellAtPoint(const TPoint& P, int& ARow, int& AColumn) const;

private:
  ThxSpreadSheetTableViewController* FController;  // not owned
};

// --- Reference frames --------------------------------------------------------------------------

class ThxSpreadSheetTableViewReferenceHighlighterCustomDragAndDropObject : public ThxSpreadSheetCustomDragAndDropObject {
public:
  ThxSpreadSheetTableViewReferenceHighlighterCustomDragAndDropObject(ThxSpreadSheetTableViewController* AController, int AReferenceIndex);
  void EndDragAndDrop(bool AAccepted) override;

protected:
  ThxSpreadSheetTableViewReferenceHighlighter& Highlighter() const;
  int FReferenceIndex;
  TRect FPrevCellArea;
};

class ThxSpreadSheetTableViewReferenceHighlighterMoveDragAndDropObject
  : public ThxSpreadSheetTableViewReferenceHighlighterCustomDragAndDropObject {
public:
  using ThxSpreadSheetTableViewReferenceHighlighterCustomDragAndDropObject::ThxSpreadSheetTableViewReferenceHighlighterCustomDragAndDropObject;
  Qt::CursorShape Cursor() const override { return Qt::SizeAllCursor; }
  void BeginDragAndDrop(const TPoint& P) override;
  void DragAndDrop(const TPoint& P, Qt::KeyboardModifiers AShift, bool& AAccepted) override;

private:
  int FColumnDelta = 0;
  int FRowDelta = 0;
};

class ThxSpreadSheetTableViewReferenceHighlighterResizeDragAndDropObject
  : public ThxSpreadSheetTableViewReferenceHighlighterCustomDragAndDropObject {
public:
  // ACorner: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
  ThxSpreadSheetTableViewReferenceHighlighterResizeDragAndDropObject(ThxSpreadSheetTableViewController* AController, int AReferenceIndex,
                                                                   int ACorner);
  Qt::CursorShape Cursor() const override { return FCorner == 0 || FCorner == 3 ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor; }
  void BeginDragAndDrop(const TPoint& P) override;
  void DragAndDrop(const TPoint& P, Qt::KeyboardModifiers AShift, bool& AAccepted) override;

protected:
  // Half-cell snapping of the resize; off for a new reference.
  bool FSnapAtHalfCells = true;
  TRect FCellsArea;
  int FCorner;
};

// A press on a cell while the formula expects a reference: the cell's reference is inserted at the
// caret, and dragging stretches it from its bottom-right corner.
class ThxSpreadSheetTableViewReferenceHighlighterAddAreaDragAndDropObject
  : public ThxSpreadSheetTableViewReferenceHighlighterResizeDragAndDropObject {
public:
  explicit ThxSpreadSheetTableViewReferenceHighlighterAddAreaDragAndDropObject(ThxSpreadSheetTableViewController* AController);
  Qt::CursorShape Cursor() const override { return Qt::CrossCursor; }
  void BeginDragAndDrop(const TPoint& P) override;
  void DragAndDrop(const TPoint& P, Qt::KeyboardModifiers AShift, bool& AAccepted) override;

private:
  TPoint FStartCell;  // column, row
};

// --- The selection -----------------------------------------------------------------------------

class ThxSpreadSheetTableViewCustomSelectionDragAndDropObject : public ThxSpreadSheetCustomDragAndDropObject {
public:
  using ThxSpreadSheetCustomDragAndDropObject::ThxSpreadSheetCustomDragAndDropObject;
  void BeginDragAndDrop(const TPoint& P) override;
  void EndDragAndDrop(bool AAccepted) override;
  const TRect& OriginalArea() const { return FOriginalArea; }
  TRect TargetArea() const;

protected:
  virtual void Execute(Qt::KeyboardModifiers AShift) = 0;
  void SetSelection(const TRect& AArea);

  TPoint FCapturedCell;  // column, row
  TRect FOriginalArea;
  Qt::KeyboardModifiers FLastShift;
};


class ThxSpreadSheetTableViewAutoFillDragAndDropObject : public ThxSpreadSheetTableViewCustomSelectionDragAndDropObject {
public:
  using ThxSpreadSheetTableViewCustomSelectionDragAndDropObject::ThxSpreadSheetTableViewCustomSelectionDragAndDropObject;
  Qt::CursorShape Cursor() const override { return Qt::CrossCursor; }
  void DragAndDrop(const TPoint& P, Qt::KeyboardModifiers AShift, bool& AAccepted) override;
  static TkxDirection CalculateDirection(const TRect& ASourceArea, int ARow, int AColumn);

protected:
  void Execute(Qt::KeyboardModifiers AShift) override;

private:
  TkxDirection FDirection = dirNone;
};

class ThxSpreadSheetTableViewMoveSelectionDragAndDropObject : public ThxSpreadSheetTableViewCustomSelectionDragAndDropObject {
public:
  using ThxSpreadSheetTableViewCustomSelectionDragAndDropObject::ThxSpreadSheetTableViewCustomSelectionDragAndDropObject;
  Qt::CursorShape Cursor() const override { return Qt::SizeAllCursor; }
  void DragAndDrop(const TPoint& P, Qt::KeyboardModifiers AShift, bool& AAccepted) override;

protected:
  void Execute(Qt::KeyboardModifiers AShift) override;
};

// The selection frame in host pixels, and whether P lies on its band (AOnHandle: on the fill
// handle at its bottom-right corner).
QRect hxSpreadSheetSelectionFrameBounds(ThxSpreadSheetTableViewController* AController);
bool hxSpreadSheetSelectionFrameHitTest(ThxSpreadSheetTableViewController* AController, const TPoint& P, bool& AOnHandle);
