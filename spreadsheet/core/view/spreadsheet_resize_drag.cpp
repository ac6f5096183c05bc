/*
 * Changes the size of a row or column by dragging in its header. The constructor takes the item,
 * its collection and the direction from the hit test, DragAndDrop only records the latest
 * position, and EndDragAndDrop applies the distance to the model. Mouse positions are in zoomed
 * pixels and item sizes are not, so values are converted by the zoom factor on the way.
 */
#include "spreadsheet/core/view/spreadsheet_resize_drag.h"

#include "platform/core/mul_div.h"
#include "spreadsheet/core/model/history/spreadsheet_history.h"
#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"
#include "spreadsheet/foundation/spreadsheet_references.h"

ThxSpreadSheetResizeTableItemDragAndDropObject::ThxSpreadSheetResizeTableItemDragAndDropObject(ThxSpreadSheetTableView* AView,
                                                                                               const ThxSpreadSheetHitTest& AHitTest,
                                                                                               const TPoint& AStartPos)
  : FView(AView), FStartPos(AStartPos), FPrevPos(AStartPos)
{
  auto* header = dynamic_cast<ThxSpreadSheetTableViewHeaderCellViewInfo*>(AHitTest.HitObject());
  // The corner and anything that is no header leave the object without an item to resize.
  if (!header || header->Kind() == hkCorner) return;
  if (AHitTest.GetHitCode(hcColumnHeader)) {
    FItems = &AView->Columns();
    FOrientation = Qt::Horizontal;
  } else if (AHitTest.GetHitCode(hcRowHeader)) {
    FItems = &AView->Rows();
    FOrientation = Qt::Vertical;
  } else {
    return;
  }
  FItemIndex = header->Index();
  auto* viewInfo = static_cast<ThxSpreadSheetTableViewInfo*>(&AView->ViewInfo());
  const TRect& b = header->BoundsRaw();
  // When the next item is hidden, the position is taken from the header's far edge instead of its
  // top-left corner.
  const bool nextHidden = FItemIndex < FItems->GetMaxItemIndex() && !FItems->IsItemVisible(FItemIndex + 1);
  TPoint p = nextHidden ? (FOrientation == Qt::Horizontal ? TPoint(b.Right, b.Bottom) : TPoint(b.Left, b.Bottom)) : b.TopLeft();
  p = p - TPoint(1, 1);
  const int zoom = AView->GetZoomFactor();
  const TPoint unzoomedStart(MulDiv(AStartPos.X, 100, zoom), MulDiv(AStartPos.Y, 100, zoom));
  const TPoint offset = viewInfo->GetPaneOffset(viewInfo->GetPaneAtPoint(unzoomedStart));
  p = p - (FOrientation == Qt::Horizontal ? TPoint(offset.X, 0) : TPoint(0, offset.Y));
  // The header's position loses the pane's offset along the drag direction and is then zoomed. At
  // 200 percent, a left edge of 100 and an offset of 20 give 99, 79 and finally 158.
  FItemStartPos = TPoint(MulDiv(p.X, zoom, 100), MulDiv(p.Y, zoom, 100));
}

TRect ThxSpreadSheetResizeTableItemDragAndDropObject::GetGuideLineRect(const TPoint& P, const TRect& AClient) const
{
  // Resizing a row moves a horizontal line across the client area, resizing a column a vertical
  // one; both are one pixel thick.
  if (FOrientation == Qt::Vertical) return TRect(AClient.Left, P.Y, AClient.Right, P.Y + 1);
  return TRect(P.X, AClient.Top, P.X + 1, AClient.Bottom);
}

TPoint ThxSpreadSheetResizeTableItemDragAndDropObject::ClampToCellsArea(const TPoint& P) const
{
  auto* viewInfo = static_cast<ThxSpreadSheetTableViewInfo*>(&FView->ViewInfo());
  TRect area = viewInfo->CellsArea();
  // The area is extended to the view's bounds, so an item can be dragged larger past the end of
  // the cells.
  area.Right = std::max(area.Right, viewInfo->Bounds().Right);
  area.Bottom = std::max(area.Bottom, viewInfo->Bounds().Bottom);
  const int zoom = FView->GetZoomFactor();
  area = TRect(MulDiv(area.Left, zoom, 100), MulDiv(area.Top, zoom, 100), MulDiv(area.Right, zoom, 100), MulDiv(area.Bottom, zoom, 100));
  // std::clamp needs a lower limit that is not above the upper one; the inner max ensures that for
  // an empty area.
  return TPoint(std::clamp(P.X, area.Left, std::max(area.Left, area.Right)), std::clamp(P.Y, area.Top, std::max(area.Top, area.Bottom)));
}

int ThxSpreadSheetResizeTableItemDragAndDropObject::GetDelta(const TPoint& P, const TPoint& Q) const
{
  return FOrientation == Qt::Vertical ? P.Y - Q.Y : P.X - Q.X;
}

void ThxSpreadSheetResizeTableItemDragAndDropObject::DragAndDrop(const TPoint& P)
{
  if (IsFinished()) return;
  const TPoint current = ClampToCellsArea(P);
  // Movement across the resize direction is ignored. The stored position is clamped too, because
  // at first it is the raw start point.
  if (GetDelta(current, ClampToCellsArea(FPrevPos)) != 0) FPrevPos = current;
}

void ThxSpreadSheetResizeTableItemDragAndDropObject::EndDragAndDrop(bool AAccepted)
{
  if (IsFinished()) return;
  const int zoom = FView->GetZoomFactor();
  // Back to unzoomed pixels: 30 pixels on screen at 200 percent change the size by 15.
  const int delta = MulDiv(GetDelta(FPrevPos, FStartPos), 100, zoom);
  if (AAccepted && delta != 0) {
    ThxCustomSpreadSheet* spreadSheet = FView->SpreadSheet();
    auto* history = dynamic_cast<ThxSpreadSheetHistory*>(&spreadSheet->History());
    FView->BeginUpdate();
    try {
      // Declared inside the try block, so the history action closes before EndUpdate, also when an
      // exception is thrown.
      std::unique_ptr<ThxSpreadSheetHistoryActionScope> action;
      if (history)
        action = std::make_unique<ThxSpreadSheetHistoryActionScope>(
          *history, hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryChangeRowColumnItemAction>());
      FItems->ResizeItem(FItemIndex, delta);
      const ThxSpreadSheetTableViewSelection& selection = FView->Selection();
      const bool columns = FOrientation == Qt::Horizontal;
      const bool entire = columns ? selection.IsEntireColumnSelected(FItemIndex) : selection.IsEntireRowSelected(FItemIndex);
      // If the dragged item is selected as a whole, the other wholly selected ones take its new
      // size. With columns 2 to 4 selected and column 3 dragged from 60 to 75, all three become
      // 75.
      if (entire) {
        const int size = FItems->GetItemSize(FItemIndex);
        bool wholeSheet = false;
        for (int i = 0; i < selection.Count(); ++i) {
          const TRect& a = selection.Items(i);
          if (a.Left <= 0 && a.Top <= 0 && a.Right >= hxSpreadSheetMaxColumnIndex && a.Bottom >= hxSpreadSheetMaxRowIndex) wholeSheet = true;
        }
        if (wholeSheet) {
          // For a whole-sheet selection, existing items are set one by one and the default size
          // covers the rest, which avoids creating an item for every index.
          for (int p = 0; p < FItems->Count(); ++p) FItems->ItemAt(p)->SetSize(size);
          FItems->SetDefaultSize(size);
        } else {
          for (int i = 0; i < selection.Count(); ++i) {
            const TRect& a = selection.Items(i);
            const int from = std::max(0, columns ? a.Left : a.Top);
            const int to = std::min(FItems->GetMaxItemIndex(), columns ? a.Right : a.Bottom);
            for (int index = from; index <= to; ++index) {
              const bool whole = columns ? selection.IsEntireColumnSelected(index) : selection.IsEntireRowSelected(index);
              // An area may cover an item only partly, so each index is checked. Skipping equal
              // sizes avoids creating items needlessly, also where areas overlap.
              if (whole && FItems->GetItemSize(index) != size) FItems->CreateItem(index)->SetSize(size);
            }
          }
        }
      }
    } catch (...) {
      // BeginUpdate must be matched on the failure path too, before the exception goes on to the
      // caller.
      FView->EndUpdate();
      FItems = nullptr;
      throw;
    }
    FView->EndUpdate();
  }
  FItems = nullptr;
  FView->Invalidate();
}
