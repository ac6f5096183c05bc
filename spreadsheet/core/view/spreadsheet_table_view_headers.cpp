#include "spreadsheet/core/view/spreadsheet_table_view_headers.h"

#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/workbook/spreadsheet_cursors.h"
#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"

// Cursor ids of the platform (the widget maps them to Qt cursors).
inline constexpr int crhxVertSize = 2109;
inline constexpr int crhxHorzSize = 2110;
inline constexpr int crhxLeftArrow = 2127;
inline constexpr int crhxCross = 2129;

// ---------------------------------------------------------------------------------------------
// Headers

ThxSpreadSheetTableViewHeaderCellViewInfo::ThxSpreadSheetTableViewHeaderCellViewInfo(ThxSpreadSheetTableViewInfo* AViewInfo,
                                                                                     ThxSpreadSheetHeaderKind AKind)
  : ThxSpreadSheetTableViewCustomCellViewInfo(AViewInfo), FKind(AKind)
{
}

void ThxSpreadSheetTableViewHeaderCellViewInfo::Initialize(ThxSpreadSheetTableItem* AItem, int AIndex, const QString& AText,
                                                           TkxNeighbors ANeighbors)
{
  FItem = AItem;
  FIndex = AIndex;
  FDisplayText = AText;
  FNeighbors = ANeighbors;
  FBorders = LookAndFeelPainter().HeaderBorders(ANeighbors);
  if (FIndex > 0 && FKind != hkCorner) {
    ThxSpreadSheetTableItems* items = GetItems();
    if (items && !items->IsItemVisible(FIndex - 1)) FBorders.Include(FKind == hkColumn ? bLeft : bTop);
  }
}

ThxSpreadSheetTableItems* ThxSpreadSheetTableViewHeaderCellViewInfo::GetItems() const
{
  if (FKind == hkColumn) return &View()->Columns();
  if (FKind == hkRow) return &View()->Rows();
  return nullptr;
}

void ThxSpreadSheetTableViewHeaderCellViewInfo::UpdateState()
{
  bool selected = false;
  const ThxSpreadSheetTableViewSelection& selection = View()->Selection();
  if (FKind == hkColumn && FIndex >= 0) selected = selection.IsColumnSelected(FIndex);
  if (FKind == hkRow && FIndex >= 0) selected = selection.IsRowSelected(FIndex);
  if (selected != FIsSelected) {
    FIsSelected = selected;
    Invalidate();
  }
}

TColor ThxSpreadSheetTableViewHeaderCellViewInfo::GetTextColor() const
{
  const TColor color = FViewInfo->HeaderParams().TextColor;
  if (color != clDefault) return color;
  return FIsSelected ? clRed : clBlack;
}

bool ThxSpreadSheetTableViewHeaderCellViewInfo::CanResize() const
{
  const ThxSpreadSheetSheetProtectionOptions& protection = View()->OptionsProtection();
  return FKind == hkColumn ? protection.ActualAllowResizeColumns() : FKind == hkRow ? protection.ActualAllowResizeRows() : false;
}

TRect ThxSpreadSheetTableViewHeaderCellViewInfo::GetResizeArea(int AWidth) const
{
  if (FKind == hkColumn) return TRect(FBounds.Right - 5, FBounds.Top, FBounds.Right - 5 + AWidth, FBounds.Bottom);
  return TRect(FBounds.Left, FBounds.Bottom - 5, FBounds.Right, FBounds.Bottom - 5 + AWidth);
}

bool ThxSpreadSheetTableViewHeaderCellViewInfo::InitHitTest(ThxSpreadSheetHitTest& AHitTest)
{
  Calculate();
  bool hit = FClipRect.Contains(AHitTest.ActualHitPoint());
  bool resize = false;
  if (FIndex >= 0 && FKind != hkCorner) {
    int width = 10;
    if (FNextNeighbor && FNextNeighbor->Item() && FNextNeighbor->Item()->Size() < 10) width = 5;
    resize = GetResizeArea(width).Contains(AHitTest.ActualHitPoint()) && CanResize();
  }
  if (!hit && !resize) return false;
  AHitTest.SetHitObject(this);
  AHitTest.SetHitCode(hcResizeArea, resize);
  if (FKind == hkColumn) AHitTest.SetHitCode(hcColumnHeader, true);
  if (FKind == hkRow) AHitTest.SetHitCode(hcRowHeader, true);
  return true;
}

int ThxSpreadSheetTableViewHeaderCellViewInfo::GetCursor(const ThxSpreadSheetHitTest& AHitTest) const
{
  const bool resize = AHitTest.GetHitCode(hcResizeArea);
  switch (FKind) {
  case hkColumn: return resize ? crhxHorzSize : crhxSpreadSheetDownArrow;
  case hkRow: return resize ? crhxVertSize : crhxLeftArrow;
  default: return crhxCross;
  }
}

void ThxSpreadSheetTableViewHeaderCellViewInfo::ApplyBestFit()
{
  if (FItem) FItem->ApplyBestFit();
}

void ThxSpreadSheetTableViewHeaderCellViewInfo::DoDraw(hxCanvas& ACanvas)
{
  ThxCanvasFont font = FViewInfo->HeaderFont();
  font.Color = GetTextColor();
  ACanvas.SetFont(font);
  LookAndFeelPainter().DrawSpreadSheetScaledHeader(ACanvas, FBounds, State(), FBorders, FViewInfo->HeaderParams().Color);
  if (!FDisplayText.isEmpty()) ACanvas.DrawText(FBounds, FDisplayText, {ctfCenter, ctfVCenter});
}

// ---------------------------------------------------------------------------------------------
// Frozen-pane separators and area frames

ThxSpreadSheetTableViewFrozenPaneSeparatorCellViewInfo::ThxSpreadSheetTableViewFrozenPaneSeparatorCellViewInfo(
  ThxSpreadSheetTableViewInfo* AViewInfo, TColor AColor)
  : ThxSpreadSheetTableViewCustomCellViewInfo(AViewInfo), FColor(AColor)
{
}

bool ThxSpreadSheetTableViewFrozenPaneSeparatorCellViewInfo::InitHitTest(ThxSpreadSheetHitTest& AHitTest)
{
  if (!ThxSpreadSheetCellViewInfo::InitHitTest(AHitTest)) return false;
  AHitTest.SetHitCode(hcFrozenPaneSeparator, true);
  return true;
}

void ThxSpreadSheetTableViewFrozenPaneSeparatorCellViewInfo::DoDraw(hxCanvas& ACanvas)
{
  TRect r = FBounds;
  QTransform saved;
  hxSpreadSheetResetCanvasScale(ACanvas, r, saved);
  ACanvas.FillRect(r, FColor);
  ACanvas.ExcludeClipRect(r);
  hxSpreadSheetRestoreCanvasScale(ACanvas, saved);
}

ThxSpreadSheetTableViewAreaFrameViewInfo::ThxSpreadSheetTableViewAreaFrameViewInfo(ThxSpreadSheetTableViewInfo* AViewInfo,
                                                                                   TColor AColor, ThxSpreadSheetCellBorderStyle AStyle)
  : ThxSpreadSheetTableViewCustomCellViewInfo(AViewInfo), FColor(AColor), FStyle(AStyle)
{
}

void ThxSpreadSheetTableViewAreaFrameViewInfo::DoDraw(hxCanvas& ACanvas)
{
  hxSpreadSheetDrawCellBorders(ACanvas, FBounds, FColor, FStyle, FViewInfo->ContentColor());
}

// ---------------------------------------------------------------------------------------------
// Selection

TRect ThxSpreadSheetTableViewSelectionViewInfo::BoundsRect() const
{
  TRect result = FIsFrameVisible ? FFrameBounds.Inflated(3) : TRect();
  for (const TRect& r : FFillAreas) {
    if (r.IsEmpty()) continue;
    if (result.IsEmpty()) result = r;
    else result = TRect(std::min(result.Left, r.Left), std::min(result.Top, r.Top), std::max(result.Right, r.Right),
                        std::max(result.Bottom, r.Bottom));
  }
  return result;
}

void ThxSpreadSheetTableViewSelectionViewInfo::Invalidate()
{
  const TRect r = BoundsRect();
  if (!r.IsEmpty()) FOwnerViewInfo->View()->InvalidateRect(FOwnerViewInfo->ContentRectToScreenRect(r));
}

void ThxSpreadSheetTableViewSelectionViewInfo::Calculate()
{
  Invalidate();
  CalculateAreas();
  Invalidate();
}

void ThxSpreadSheetTableViewSelectionViewInfo::CalculateAreas()
{
  ThxSpreadSheetTableView* view = FOwnerViewInfo->View();
  const ThxSpreadSheetTableViewSelection& selection = view->Selection();
  const TColor color = FOwnerViewInfo->SelectionParams().Color;
  FFillColor = hxIsValidColor(color) ? hxColorToRGB(color) : hxColorToRGB(hxLookAndFeelPainter().SpreadSheetSelectionColor());
  TRect focused(selection.FocusedColumn(), selection.FocusedRow(), selection.FocusedColumn(), selection.FocusedRow());
  FIsFrameVisible = focused.Left >= 0 && focused.Top >= 0;
  if (FIsFrameVisible) focused = view->MergedCells().ExpandArea(focused.Left, focused.Top);
  const TRect frameArea = selection.Count() < 2 && selection.Count() > 0 ? selection.Area() : focused;
  FFocusedCellBounds = FOwnerViewInfo->GetAreaBounds(focused).Offset(-1, -1);
  FFrameBounds = FOwnerViewInfo->GetAreaBounds(frameArea);
  FFillAreas.clear();
  for (int i = 0; i < selection.Count(); ++i) FFillAreas.push_back(FOwnerViewInfo->GetAreaBounds(selection.Items(i)).Offset(-1, -1));
}

void ThxSpreadSheetTableViewSelectionViewInfo::Draw(hxCanvas& ACanvas, ThxSpreadSheetDrawingStage AStage)
{
  if (AStage == dsFirst && !FFillAreas.empty()) {
    const TRect box = ACanvas.ClipBox();
    if (!box.IsEmpty() && box.Intersects(BoundsRect())) {
      ACanvas.SaveClipRegion();
      ACanvas.ExcludeClipRect(FFocusedCellBounds);
      for (const TRect& r : FFillAreas) {
        if (!r.Intersects(box)) continue;
        ACanvas.FillRectTranslucent(r, FFillColor, 127);
        ACanvas.ExcludeClipRect(r);
      }
      ACanvas.RestoreClipRegion();
    }
  }
  if (AStage == dsSecond && FIsFrameVisible && !FFrameBounds.IsEmpty())
    ThxSpreadSheetSelectionHelper::Draw(ACanvas, FFrameBounds, FFillColor, FOwnerViewInfo->ContentColor(),
                                        ThxSpreadSheetSelectionElements{ssseFrame, ssseCorners}, TkxCorners{coBottomRight});
}

bool ThxSpreadSheetTableViewSelectionViewInfo::InitHitTest(ThxSpreadSheetHitTest& AHitTest)
{
  if (!FIsFrameVisible || FFrameBounds.IsEmpty()) return false;
  if (!ThxSpreadSheetSelectionHelper::IsInFrame(FFrameBounds.Inflated(1), AHitTest.ActualHitPoint())) return false;
  AHitTest.SetHitCode(hcSelectionFrame, true);
  return true;
}
