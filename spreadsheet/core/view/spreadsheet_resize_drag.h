// Resizing a column (row) by dragging the resize zone at the right (bottom) edge of its header.
// While dragging, two dotted guide lines run across the control: one fixed where the item
// starts, one following the mouse; the release resizes the item as one undo action. With whole
// columns (rows) selected all of them take the new size; with the whole sheet selected the
// default size changes as well.
#pragma once

#include "platform/core/geometry.h"

#include <Qt>

class ThxSpreadSheetTableView;
class ThxSpreadSheetTableViewInfo;
class ThxSpreadSheetTableItems;
class ThxSpreadSheetHitTest;

class ThxSpreadSheetResizeTableItemDragAndDropObject {
public:
  // AStartPos in control coordinates (zoomed). Finished at once unless the hit test is on a header.
  ThxSpreadSheetResizeTableItemDragAndDropObject(ThxSpreadSheetTableView* AView, const ThxSpreadSheetHitTest& AHitTest,
                                                 const TPoint& AStartPos);

  bool IsFinished() const { return FItems == nullptr; }
  ThxSpreadSheetTableItems* Items() const { return FItems; }
  int ItemIndex() const { return FItemIndex; }
  Qt::Orientation Orientation() const { return FOrientation; }
  const TPoint& StartPos() const { return FStartPos; }
  const TPoint& ItemStartPos() const { return FItemStartPos; }
  // Where the moving guide line is now (control coordinates).
  const TPoint& CurrentPos() const { return FPrevPos; }
  // The rectangle of a guide line through P (control coordinates; AClient the control's client).
  TRect GetGuideLineRect(const TPoint& P, const TRect& AClient) const;
  // Qt's cursor for the drag.
  Qt::CursorShape GetDragAndDropCursor() const { return FOrientation == Qt::Vertical ? Qt::SplitVCursor : Qt::SplitHCursor; }

  void DragAndDrop(const TPoint& P);
  // Applies the size (when accepted and moved); the sheet repaints in every case.
  void EndDragAndDrop(bool AAccepted);

private:
  TPoint ClampToCellsArea(const TPoint& P) const;
  int GetDelta(const TPoint& P, const TPoint& Q) const;

  ThxSpreadSheetTableView* FView;
  ThxSpreadSheetTableItems* FItems = nullptr;
  int FItemIndex = -1;
  Qt::Orientation FOrientation = Qt::Horizontal;
  TPoint FStartPos;
  TPoint FItemStartPos;
  TPoint FPrevPos;
};
