/*
 * Builds, hit-tests and paints the parts around and over a worksheet's cells: headers, frozen-pane
 * bars, area frames, the selection and the outline areas. The layout object creates most of them
 * anew in a pass and gives them bounds and a clip rectangle; the selection lives as long as the
 * layout and is recalculated after it. Bounds are in content coordinates, where items past a
 * frozen pane keep their unscrolled distance, so a hit point has to be shifted by its pane's
 * offset before it reaches InitHitTest here. Hit codes set by InitHitTest are what GetCursor reads
 * afterwards.
 */
#include "spreadsheet/core/view/spreadsheet_table_view_headers.h"

#include "spreadsheet/core/view/spreadsheet_view_control.h"
#include "platform/widgets/unmirrored_canvas_scope.h"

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

// Takes the item, which may be null (the corner passes null and index -1), and derives the borders
// from the sides that have neighbours. The selected state is not touched here; UpdateState sets it
// after the layout.
void ThxSpreadSheetTableViewHeaderCellViewInfo::Initialize(ThxSpreadSheetTableItem* AItem, int AIndex, const QString& AText,
                                                           TkxNeighbors ANeighbors)
{
  FItem = AItem;
  FIndex = AIndex;
  FDisplayText = AText;
  FNeighbors = ANeighbors;
  FBorders = LookAndFeelPainter().HeaderBorders(ANeighbors);
  // A hidden item gets no header, so the gap it leaves is marked by an extra border on the near
  // side. With column 1 hidden, the header of column 2 finds item 1 invisible and gains bLeft. The
  // test for an index above 0 keeps FIndex - 1 from going below the first item.
  if (FIndex > 0 && FKind != hkCorner) {
    ThxSpreadSheetTableItems* items = GetItems();
    if (items && !items->IsItemVisible(FIndex - 1)) FBorders.Include(FKind == hkColumn ? bLeft : bTop);
  }
}

// Returns null for the corner, which belongs to neither axis, so a caller has to test the result.
ThxSpreadSheetTableItems* ThxSpreadSheetTableViewHeaderCellViewInfo::GetItems() const
{
  if (FKind == hkColumn) return &View()->Columns();
  if (FKind == hkRow) return &View()->Rows();
  return nullptr;
}

// Compares the selection with the stored state and repaints on a change alone, so moving the
// selection does not redraw headers that look the same as before. The corner matches neither
// branch and stays unselected.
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
  // A text colour set in the header style is used for selected and unselected headers alike; the
  // red and black pair applies when the style leaves the colour at its default.
  const TColor color = FViewInfo->HeaderParams().TextColor;
  if (color != clDefault) return color;
  return FIsSelected ? clRed : clBlack;
}

// Asks the sheet protection for the header's own axis. The corner answers false because it has no
// item whose size could change.
bool ThxSpreadSheetTableViewHeaderCellViewInfo::CanResize() const
{
  const ThxSpreadSheetSheetProtectionOptions& protection = View()->OptionsProtection();
  return FKind == hkColumn ? protection.ActualAllowResizeColumns() : FKind == hkRow ? protection.ActualAllowResizeRows() : false;
}

// The zone starts 5 pixels before the far edge. For a column ending at 100, a width of 10 gives 95
// to 105 and reaches into the next header, while a width of 5 gives 95 to 100 and ends at the
// edge. Any kind but a column is measured along the bottom, so the corner has to be excluded by
// the caller, as InitHitTest does.
TRect ThxSpreadSheetTableViewHeaderCellViewInfo::GetResizeArea(int AWidth) const
{
  if (FKind == hkColumn) return TRect(FBounds.Right - 5, FBounds.Top, FBounds.Right - 5 + AWidth, FBounds.Bottom);
  return TRect(FBounds.Left, FBounds.Bottom - 5, FBounds.Right, FBounds.Bottom - 5 + AWidth);
}

// Succeeds for a point inside the visible part of the header or inside its resize zone. The zone
// can lie partly outside the header, so this header may answer for a point that is already over
// its neighbour.
bool ThxSpreadSheetTableViewHeaderCellViewInfo::InitHitTest(ThxSpreadSheetHitTest& AHitTest)
{
  Calculate();
  bool hit = FClipRect.Contains(AHitTest.ActualHitPoint());
  bool resize = false;
  if (FIndex >= 0 && FKind != hkCorner) {
    int width = 10;
    // A following item smaller than 10 pixels keeps its whole header for itself. At 8 pixels, the
    // full zone would take 5 of them and leave too little to click for selecting. Without a
    // neighbour or its item, the full width is used.
    if (FNextNeighbor && FNextNeighbor->Item() && FNextNeighbor->Item()->Size() < 10) width = 5;
    resize = GetResizeArea(width).Contains(AHitTest.ActualHitPoint()) && CanResize();
  }
  if (!hit && !resize) return false;
  AHitTest.SetHitObject(this);
  // The code is written for both outcomes, and GetCursor and the drag depend on it to tell
  // resizing from selecting.
  AHitTest.SetHitCode(hcResizeArea, resize);
  if (FKind == hkColumn) AHitTest.SetHitCode(hcColumnHeader, true);
  if (FKind == hkRow) AHitTest.SetHitCode(hcRowHeader, true);
  return true;
}

// Relies on the hcResizeArea code that InitHitTest stored, so AHitTest must have been filled by a
// hit on this header first.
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
  // Does nothing for the corner or for an index that has no item object.
  if (FItem) FItem->ApplyBestFit();
}

// Shared by the custom-draw event and the default painting, so a handler starts with the same
// font, text colour and brush as the built-in header.
void ThxSpreadSheetTableViewHeaderCellViewInfo::PrepareCanvasFont(hxCanvas& ACanvas)
{
  ThxCanvasFont font = FViewInfo->HeaderFont();
  font.Color = GetTextColor();
  ACanvas.SetFont(font);
  ACanvas.SetBrushColor(FViewInfo->HeaderParams().Color);
}

bool ThxSpreadSheetTableViewHeaderCellViewInfo::DoCustomDraw(hxCanvas& ACanvas)
{
  ThxSpreadSheetViewControl* control = FViewInfo->ViewControl();
  // Without a handler the canvas is left untouched. The control itself can be null, since the
  // layout obtains it by a dynamic cast.
  if (!control || !control->OnCustomDrawTableViewHeaderCell) return false;
  PrepareCanvasFont(ACanvas);
  // Starts as false, so a handler that merely adjusts the canvas or ignores the event does not
  // count as having painted the header.
  bool handled = false;
  control->DoCustomDrawTableViewHeaderCell(View(), ACanvas, this, handled);
  return handled;
}

void ThxSpreadSheetTableViewHeaderCellViewInfo::DoDraw(hxCanvas& ACanvas)
{
  // The font has to be set here too: DoCustomDraw prepares it when a handler exists, and such a
  // handler may have changed it before declining.
  PrepareCanvasFont(ACanvas);
  LookAndFeelPainter().DrawSpreadSheetScaledHeader(ACanvas, FBounds, State(), FBorders, FViewInfo->HeaderParams().Color);
  // A label wider or higher than its header is left out: cut to the header it would run into the
  // labels of its narrow neighbours and read as none of them.
  const QSize extent = FDisplayText.isEmpty() ? QSize() : ACanvas.TextExtent(FDisplayText);
  // The height has a tolerance of 2 pixels and the width has none. In a header 15 pixels high, a
  // text of 17 is still drawn and one of 18 is left out.
  if (!FDisplayText.isEmpty() && extent.width() <= FBounds.Width() && extent.height() <= FBounds.Height() + 2) {
    const ThxUnmirroredCanvasScope unmirrored(ACanvas, FBounds);
    ACanvas.DrawText(FBounds, FDisplayText, {ctfCenter, ctfVCenter});
  }
}

// ---------------------------------------------------------------------------------------------
// Frozen-pane separators and area frames

ThxSpreadSheetTableViewFrozenPaneSeparatorCellViewInfo::ThxSpreadSheetTableViewFrozenPaneSeparatorCellViewInfo(
  ThxSpreadSheetTableViewInfo* AViewInfo, TColor AColor)
  : ThxSpreadSheetTableViewCustomCellViewInfo(AViewInfo), FColor(AColor)
{
}

// The inherited test decides about the hit and this adds the separator code to it, so a miss
// leaves the codes alone.
bool ThxSpreadSheetTableViewFrozenPaneSeparatorCellViewInfo::InitHitTest(ThxSpreadSheetHitTest& AHitTest)
{
  if (!ThxSpreadSheetCellViewInfo::InitHitTest(AHitTest)) return false;
  AHitTest.SetHitCode(hcFrozenPaneSeparator, true);
  return true;
}

bool ThxSpreadSheetTableViewFrozenPaneSeparatorCellViewInfo::DoCustomDraw(hxCanvas& ACanvas)
{
  // Set before the event is raised, so that a handler finds the bar's colour on the brush.
  ACanvas.SetBrushColor(FColor);
  if (!ThxSpreadSheetTableViewCustomCellViewInfo::DoCustomDraw(ACanvas)) return false;
  // What the handler painted stays, as the bar would: the other panes paint around it.
  TRect r = FBounds;
  QTransform saved;
  hxSpreadSheetResetCanvasScale(ACanvas, r, saved);
  // Excluded while the canvas scale is still reset, because r is in the coordinates of that state;
  // after the restore the same numbers would describe another place.
  ACanvas.ExcludeClipRect(r);
  hxSpreadSheetRestoreCanvasScale(ACanvas, saved);
  return true;
}

// Fills the bar and then takes it out of the clip region. The order matters: excluding first would
// clip away the fill itself. The layout draws these bars ahead of the cells and headers of a pane,
// which therefore paint around them.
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

// Draws whatever rectangle the layout gave it. A page break uses this class as well, with bounds
// one pixel thick, so the frame collapses to a single line.
void ThxSpreadSheetTableViewAreaFrameViewInfo::DoDraw(hxCanvas& ACanvas)
{
  hxSpreadSheetDrawCellBorders(ACanvas, FBounds, FColor, FStyle, FViewInfo->ContentColor());
}

// ---------------------------------------------------------------------------------------------
// Selection

TRect ThxSpreadSheetTableViewSelectionViewInfo::BoundsRect() const
{
  // The frame and its corner handle reach a little past the frame's bounds, so 3 pixels are added
  // on each side; a smaller margin could leave traces when the selection moves. This is the area
  // Invalidate repaints and Draw tests against the clip box.
  TRect result = FIsFrameVisible ? FFrameBounds.Inflated(3) : TRect();
  for (const TRect& r : FFillAreas) {
    // An empty area is passed over, as its zero coordinates would stretch the union to the top
    // left corner.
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
  // The areas are kept in content coordinates, so past a frozen pane they have to be moved back by
  // the scroll offset before the view can repaint them.
  if (!r.IsEmpty()) FOwnerViewInfo->View()->InvalidateRect(FOwnerViewInfo->ContentRectToScreenRect(r));
}

TColor ThxSpreadSheetTableViewSelectionViewInfo::FrameColor() const
{
  // The frame in a darker shade of the fill.
  return hxRGB(hxGetRValue(FFillColor) * 3 / 5, hxGetGValue(FFillColor) * 3 / 5, hxGetBValue(FFillColor) * 3 / 5);
}

void ThxSpreadSheetTableViewSelectionViewInfo::Calculate()
{
  // Invalidates twice on purpose: first with the old areas, to erase the selection where it was,
  // then with the new ones, to show it where it is. Calculating before the first call would lose
  // the old place.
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
  // A negative row or column means that there is no focused cell, and then neither the frame nor
  // its hit test is active.
  FIsFrameVisible = focused.Left >= 0 && focused.Top >= 0;
  // When the focused cell is part of a merged area, the whole area counts as focused, so the fill
  // leaves it out as one piece.
  if (FIsFrameVisible) focused = view->MergedCells().ExpandArea(focused.Left, focused.Top);
  // One selected area is framed as a whole. With none or with several, the frame goes around the
  // focused cell alone, and the further areas show by their fill.
  const TRect frameArea = selection.Count() < 2 && selection.Count() > 0 ? selection.Area() : focused;
  // Only the part of an area that can show is measured: a whole column costs no walk over every row.
  FFocusedCellBounds = FOwnerViewInfo->GetAreaBounds(FOwnerViewInfo->ClipAreaToView(focused)).Offset(-1, -1);
  // Cells are laid out one pixel up and left of their headers. The fills and the focused cell take
  // the same shift to cover them exactly; the frame keeps the unshifted bounds.
  FFrameBounds = FOwnerViewInfo->GetAreaBounds(FOwnerViewInfo->ClipAreaToView(frameArea));
  FFillAreas.clear();
  for (int i = 0; i < selection.Count(); ++i)
    FFillAreas.push_back(FOwnerViewInfo->GetAreaBounds(FOwnerViewInfo->ClipAreaToView(selection.Items(i))).Offset(-1, -1));
}

// Called twice per pane: the translucent fills come in the first stage, before the texts, and the
// frame in the second, after them.
void ThxSpreadSheetTableViewSelectionViewInfo::Draw(hxCanvas& ACanvas, ThxSpreadSheetDrawingStage AStage)
{
  if (AStage == dsFirst && !FFillAreas.empty()) {
    const TRect box = ACanvas.ClipBox();
    if (!box.IsEmpty() && box.Intersects(BoundsRect())) {
      ACanvas.SaveClipRegion();
      // The focused cell is cut out of the clip, so it keeps its own background within the
      // selected area.
      ACanvas.ExcludeClipRect(FFocusedCellBounds);
      for (const TRect& r : FFillAreas) {
        if (!r.Intersects(box)) continue;
        ACanvas.FillRectTranslucent(r, FFillColor, 127);
        // Removing an area once it is filled keeps overlapping areas from being tinted twice,
        // which would show as a darker patch where they cross.
        ACanvas.ExcludeClipRect(r);
      }
      ACanvas.RestoreClipRegion();
    }
  }
  if (AStage == dsSecond && FIsFrameVisible && !FFrameBounds.IsEmpty())
    ThxSpreadSheetSelectionHelper::Draw(ACanvas, FFrameBounds, FrameColor(), FOwnerViewInfo->ContentColor(),
                                        ThxSpreadSheetSelectionElements{ssseFrame, ssseCorners}, TkxCorners{coBottomRight});
}

// Sets a hit code but no hit object. The tolerance is one pixel around the frame, and a true
// result ends the layout's search, so the frame wins over the headers and cells beneath it.
bool ThxSpreadSheetTableViewSelectionViewInfo::InitHitTest(ThxSpreadSheetHitTest& AHitTest)
{
  if (!FIsFrameVisible || FFrameBounds.IsEmpty()) return false;
  if (!ThxSpreadSheetSelectionHelper::IsInFrame(FFrameBounds.Inflated(1), AHitTest.ActualHitPoint())) return false;
  AHitTest.SetHitCode(hcSelectionFrame, true);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Grouping areas

ThxSpreadSheetTableViewGroupViewInfo::ThxSpreadSheetTableViewGroupViewInfo(ThxSpreadSheetTableViewInfo* AViewInfo,
                                                                           ThxSpreadSheetTableItemGroup* AGroup, bool AVertical, int ALevel)
  : ThxSpreadSheetTableViewCustomCellViewInfo(AViewInfo), FGroup(AGroup), FVertical(AVertical), FLevel(ALevel)
{
}

void ThxSpreadSheetTableViewGroupViewInfo::DoCalculate()
{
  ThxSpreadSheetCellViewInfo::DoCalculate();
  // A level button uses its whole bounds and has no line, so the rectangles below are needed for
  // real groups alone.
  if (FLevel >= 0 || !FGroup) return;
  FExpanded = FGroup->Expanded();
  const int button = hxLookAndFeelPainter().GroupExpandButtonSize();
  const bool atFinish = FGroup->Owner()->Groups().ExpandButtonPosition() == gebpGroupFinish;
  const TRect& b = FBounds;
  if (!FVertical) {
    const int cy = (b.Top + b.Bottom) / 2;
    FExpandButtonRect = atFinish ? TRect(b.Right - button, cy - button / 2, b.Right, cy - button / 2 + button)
                                 : TRect(b.Left, cy - button / 2, b.Left + button, cy - button / 2 + button);
    FLineRect = atFinish ? TRect(b.Left, cy - 1, FExpandButtonRect.Left, cy + 1) : TRect(FExpandButtonRect.Right, cy - 1, b.Right, cy + 1);
    FLineTailRect = atFinish ? TRect(b.Left, cy - 1, b.Left + 2, cy + 4) : TRect(b.Right - 2, cy - 1, b.Right, cy + 4);
  } else {
    // The same construction turned by a quarter: the line runs down the middle and the tail at its
    // far end points right, towards the rows.
    const int cx = (b.Left + b.Right) / 2;
    FExpandButtonRect = atFinish ? TRect(cx - button / 2, b.Bottom - button, cx - button / 2 + button, b.Bottom)
                                 : TRect(cx - button / 2, b.Top, cx - button / 2 + button, b.Top + button);
    FLineRect = atFinish ? TRect(cx - 1, b.Top, cx + 1, FExpandButtonRect.Top) : TRect(cx - 1, FExpandButtonRect.Bottom, cx + 1, b.Bottom);
    FLineTailRect = atFinish ? TRect(cx - 1, b.Top, cx + 4, b.Top + 2) : TRect(cx - 1, b.Bottom - 2, cx + 4, b.Bottom);
  }
}

bool ThxSpreadSheetTableViewGroupViewInfo::InitHitTest(ThxSpreadSheetHitTest& AHitTest)
{
  // The button and line rectangles tested below come from DoCalculate, so the calculation has to
  // be up to date first.
  Calculate();
  const TPoint& p = AHitTest.ActualHitPoint();
  if (!FClipRect.Contains(p)) return false;
  const TRect button = FLevel >= 0 ? FBounds : FExpandButtonRect;
  const bool onButton = button.Contains(p);
  // A collapsed group reacts on its button alone, since its line is not drawn; an expanded one
  // reacts on the line as well.
  if (!onButton && !(FExpanded && FLineRect.Contains(p))) return false;
  AHitTest.SetHitObject(this);
  AHitTest.SetHitCode(hcGroup, FLevel < 0);
  AHitTest.SetHitCode(hcExpandButton, onButton);
  // A level button has no group, so the level travels in the hit data to tell which one was hit.
  if (FLevel >= 0) AHitTest.SetHitObjectData(FLevel);
  return true;
}

void ThxSpreadSheetTableViewGroupViewInfo::DoDraw(hxCanvas& ACanvas)
{
  ThxLookAndFeelPainter& painter = LookAndFeelPainter();
  if (FLevel >= 0) {
    ThxCanvasFont font = FViewInfo->HeaderFont();
    // Two points smaller than the header font, but at least 6: a size of 11 gives 9 and a size of
    // 7 gives 6.
    font.Size = std::max(6, font.Size - 2);
    ACanvas.SetFont(font);
    painter.DrawGroupLevelButton(ACanvas, FBounds, FLevel, kxbsNormal);
    return;
  }
  if (FExpanded) {
    ACanvas.FillRect(FLineRect, painter.GroupLineColor());
    ACanvas.FillRect(FLineTailRect, painter.GroupLineColor());
  }
  painter.DrawGroupExpandButton(ACanvas, FExpandButtonRect, FExpanded, kxbsNormal);
}

ThxSpreadSheetTableViewGroupingAreaViewInfo::ThxSpreadSheetTableViewGroupingAreaViewInfo(ThxSpreadSheetTableViewInfo* AViewInfo,
                                                                                         bool AVertical)
  : ThxSpreadSheetTableViewCustomCellViewInfo(AViewInfo), FVertical(AVertical)
{
}

ThxSpreadSheetTableItems& ThxSpreadSheetTableViewGroupingAreaViewInfo::Items() const
{
  // The cast gives both branches one type, the common base of rows and columns.
  return FVertical ? static_cast<ThxSpreadSheetTableItems&>(View()->Rows()) : View()->Columns();
}

int ThxSpreadSheetTableViewGroupingAreaViewInfo::GroupLevelSize() const { return hxLookAndFeelPainter().GroupExpandButtonSize() + 3; }

int ThxSpreadSheetTableViewGroupingAreaViewInfo::MeasureSize() const
{
  // The 4 pixels are the margin across the area: CalculateGroup and the level buttons start 2
  // pixels in, which leaves 2 at the other side. With a button of 13, a level takes 16 and two
  // levels need 36.
  return GroupLevelSize() * Items().Groups().Root().GetDepth() + 4;
}

// Adds the view info of one group and then goes down into its children, each level one step
// further across the area. ALevel is 0 for the groups directly under the root.
void ThxSpreadSheetTableViewGroupingAreaViewInfo::CalculateGroup(ThxSpreadSheetTableItemGroup* AGroup, int ALevel)
{
  const TRect& visible = FViewInfo->VisibleCells();
  const int first = FVertical ? visible.Top : visible.Left;
  const int last = FVertical ? visible.Bottom : visible.Right;
  const int start = AGroup->StartIndex(), finish = AGroup->FinishIndex();
  // A collapsed group's items are hidden: its button stands beside the summary item after it (or
  // before it), which counts for whether the group is in view.
  const bool collapsed = !AGroup->Expanded();
  const bool summaryAfter = Items().Groups().ExpandButtonPosition() == gebpGroupFinish;
  // For a collapsed group of rows 5 to 8 with the button after it, the range tested is 5 to 9, so
  // the button stays as long as row 9 is in view. The limits keep the summary item inside the
  // sheet.
  const int shownStart = collapsed && !summaryAfter ? std::max(0, start - 1) : start;
  const int shownFinish = collapsed && summaryAfter ? std::min(finish + 1, Items().GetMaxItemIndex()) : finish;
  if (shownFinish < first || shownStart > last) {
    // Outside the visible range; its children too, unless the range is split by frozen items.
    const int frozen = FVertical ? FViewInfo->FrozenRow() : FViewInfo->FrozenColumn();
    if (frozen < 0) return;
  }
  const int levelSize = GroupLevelSize();
  const TRect area = FVertical ? TRect(0, start, 0, finish) : TRect(start, 0, finish, 0);
  const TRect clipped = FViewInfo->ClipAreaToView(area);
  const TRect items = FViewInfo->GetAreaBounds(clipped);
  const int across = (FVertical ? FBounds.Left : FBounds.Top) + 2 + ALevel * levelSize;
  TRect band = FVertical ? TRect(across, items.Top, across + levelSize, items.Bottom) : TRect(items.Left, across, items.Right, across + levelSize);
  // An empty band that was not caused by clipping means the items have no size, so the group and
  // its children are left out. A collapsed group goes on, because its button still has to be
  // placed.
  if (band.IsEmpty() && clipped == area && !collapsed) return;
  const ThxSpreadSheetTableItemGroup* parent = AGroup->Parent();
  // A group that ends at the same item as its parent gets no view info of its own, as both buttons
  // would belong beside the same item. A parent directly at the top, without a parent itself, is
  // the root and does not count. The children are still visited below.
  const bool endsAtParent = parent && parent->Parent() && parent->FinishIndex() == finish;
  if (!endsAtParent) {
    // The band widened for the button, which ends it: by half the button and half the item
    // after the group (before it), so that the button is centred on that summary item.
    const int button = hxLookAndFeelPainter().GroupExpandButtonSize();
    const ThxSpreadSheetTableItems& list = Items();
    const bool atFinish = list.Groups().ExpandButtonPosition() == gebpGroupFinish;
    const int next = atFinish ? list.GetItemSize(std::min(finish + 1, list.GetMaxItemIndex())) : list.GetItemSize(std::max(0, start - 1));
    // With a button of 12 and a following item of 20, the band grows by 16. The button then covers
    // 4 to 16 of that item, whose centre is at 10.
    const int grow = (button + next) / 2;
    if (FVertical) {
      if (atFinish) band.Bottom += grow;
      else band.Top -= grow;
      // Hidden items can leave a band shorter than its button, so the start is moved back until
      // the button fits.
      band.Top = std::min(band.Top, band.Bottom - button);
    } else {
      if (atFinish) band.Right += grow;
      else band.Left -= grow;
      band.Left = std::min(band.Left, band.Right - button);
    }
    auto group = std::make_unique<ThxSpreadSheetTableViewGroupViewInfo>(FViewInfo, AGroup, FVertical);
    // The clip rectangle is moved by the scroll offset along the area's axis, because the band is
    // in content coordinates too.
    group->SetBounds(band, FBounds.Offset(FVertical ? 0 : FViewInfo->FirstScrollableColumnOffset(),
                                          FVertical ? FViewInfo->FirstScrollableRowOffset() : 0));
    FCells.Add(std::move(group));
  }
  // The children of a collapsed group are hidden with its items and get nothing.
  if (AGroup->Expanded())
    for (int i = 0; i < AGroup->Count(); ++i) CalculateGroup(AGroup->Items(i), ALevel + 1);
}

// Rebuilds the contents from nothing, so the area's bounds and the layout's visible range must be
// set before the call.
void ThxSpreadSheetTableViewGroupingAreaViewInfo::CalculateGroups(bool AWithLevelButtons)
{
  FCells.Clear();
  FMarks.clear();
  Calculate();
  const ThxSpreadSheetTableItemGroup& root = Items().Groups().Root();
  for (int i = 0; i < root.Count(); ++i) CalculateGroup(root.Items(i), 0);
  if (!AWithLevelButtons) return;
  const int depth = root.GetDepth();
  const int levelSize = GroupLevelSize();
  const int button = hxLookAndFeelPainter().GroupExpandButtonSize();
  const TRect& cells = FViewInfo->CellsArea();
  for (int level = 0; level < depth; ++level) {
    TRect r;
    if (!FVertical) {
      // The buttons stand in the strip beside the headers, centred between the start of this area
      // and the first cell, at the same steps across as the groups of their level.
      const int cx = (FBounds.Left + cells.Left) / 2;
      r = TRect::FromSize(cx - button / 2, FBounds.Top + 2 + level * levelSize, button, button);
    } else {
      const int cy = (FBounds.Top + cells.Top) / 2;
      r = TRect::FromSize(FBounds.Left + 2 + level * levelSize, cy - button / 2, button, button);
    }
    // The null group together with a level of 0 or more is what marks this view info as a level
    // button.
    auto levelButton = std::make_unique<ThxSpreadSheetTableViewGroupViewInfo>(FViewInfo, nullptr, FVertical, level);
    levelButton->SetBounds(r, FBounds);
    FCells.Add(std::move(levelButton));
  }
}

bool ThxSpreadSheetTableViewGroupingAreaViewInfo::InitHitTest(ThxSpreadSheetHitTest& AHitTest)
{
  Calculate();
  if (!FClipRect.Contains(AHitTest.ActualHitPoint())) return false;
  // The area enters itself as the hit object first and a group or button under the point may then
  // replace it. The result is true either way, so a click on the bare area does not fall through
  // to what lies behind.
  AHitTest.SetHitObject(this);
  AHitTest.SetHitCode(hcGroupingArea, true);
  FCells.CalculateHitTest(AHitTest);
  return true;
}

void ThxSpreadSheetTableViewGroupingAreaViewInfo::DoDraw(hxCanvas& ACanvas)
{
  // Paints the background and the line towards the headers. The groups and buttons are drawn
  // afterwards by the layout, on top of this fill.
  ACanvas.FillRect(FBounds, hxLookAndFeelPainter().DefaultHeaderColor());
  const TColor line = FViewInfo->GridLineColor();
  if (FVertical) ACanvas.FillRect(TRect(FBounds.Right - 1, FBounds.Top, FBounds.Right, FBounds.Bottom), line);
  else ACanvas.FillRect(TRect(FBounds.Left, FBounds.Bottom - 1, FBounds.Right, FBounds.Bottom), line);
}
