// The layout object of one worksheet. From the sheet's rows, columns, cells, merged areas and the
// control's view options it builds, for the part of the sheet that fits the control, the view
// infos of the header cells, data cells, merged areas and frozen-pane separators; it answers
// geometry questions (where is a cell, which cell is under a point), drives the scroll bars and
// scrolling and paints the sheet pane by pane (1, 2 or 4 panes with frozen rows and columns).
//
// Everything is computed in unzoomed pixels; painting applies the zoom as a world transform.
// Cells right of the frozen columns and below the frozen rows are laid out in the content frame:
// where they would be if the sheet were not scrolled past the frozen part, i.e. pushed right
// (down) by FirstScrollableColumnOffset (FirstScrollableRowOffset). Only the visible rows and
// columns and the cells inside them are visited.
#pragma once

#include "platform/core/canvas.h"
#include "platform/widgets/control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_views.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/view/spreadsheet_cell_view_infos.h"
#include "spreadsheet/core/view/spreadsheet_table_view_headers.h"

#include <QSize>

#include <memory>
#include <unordered_map>

class ThxSpreadSheetContainerViewInfoList;
class ThxSpreadSheetTableView;
class ThxSpreadSheetTableItems;
class ThxSpreadSheetTableRow;
class ThxSpreadSheetOptionsView;
class ThxSpreadSheetViewControl;

// The cell view infos, indexed by position (column in the low 32 bits, row in the high ones).
// Each layout pass makes them anew: the index keeps its room and the memory of the view infos the
// last pass freed is used again, so that a pass allocates nothing once the screen is full.
class ThxSpreadSheetTableViewCellViewInfoList : public ThxSpreadSheetCellViewInfoList {
public:
  ThxSpreadSheetTableViewCellViewInfoList() = default;
  ThxSpreadSheetTableViewCellViewInfoList(const ThxSpreadSheetTableViewCellViewInfoList&) = delete;
  ThxSpreadSheetTableViewCellViewInfoList& operator=(const ThxSpreadSheetTableViewCellViewInfoList&) = delete;
  ~ThxSpreadSheetTableViewCellViewInfoList();
  ThxSpreadSheetTableViewCellViewInfo* Cell(int AIndex) const { return static_cast<ThxSpreadSheetTableViewCellViewInfo*>(Item(AIndex)); }
  ThxSpreadSheetTableViewCellViewInfo* Find(int ARow, int AColumn) const;
  // A new view info of the layout at a position (not yet in the list).
  std::unique_ptr<ThxSpreadSheetTableViewCellViewInfo> NewCell(ThxSpreadSheetTableViewInfo* AViewInfo, int ARow, int AColumn);
  ThxSpreadSheetTableViewCellViewInfo* AddCell(std::unique_ptr<ThxSpreadSheetTableViewCellViewInfo> AItem);
  void ClearCells(std::vector<std::unique_ptr<ThxSpreadSheetCellViewInfo>>* AKeep = nullptr);

private:
  // Open addressing over a power-of-two table; an empty slot has the key -1.
  struct TSlot {
    qint64 Key = -1;
    ThxSpreadSheetTableViewCellViewInfo* Item = nullptr;
  };
  std::size_t SlotOf(qint64 AKey) const;
  void Grow();
  std::vector<TSlot> FSlots;
  std::size_t FUsed = 0;
  // The memory of freed view infos (destroyed), for the next ones.
  std::vector<void*> FSpare;
};

class ThxSpreadSheetTableViewMergedCellViewInfoList : public ThxSpreadSheetCellViewInfoList {
public:
  ThxSpreadSheetTableViewMergedCellViewInfo* Find(const ThxSpreadSheetMergedCell* AMergedCell) const;
  ThxSpreadSheetTableViewMergedCellViewInfo* AddMerged(std::unique_ptr<ThxSpreadSheetTableViewMergedCellViewInfo> AItem);
  void ClearMerged();

private:
  std::unordered_map<const ThxSpreadSheetMergedCell*, ThxSpreadSheetTableViewMergedCellViewInfo*> FIndex;
};

class ThxSpreadSheetTableViewInfo : public ThxSpreadSheetCustomViewViewInfo {
public:
  explicit ThxSpreadSheetTableViewInfo(ThxSpreadSheetTableView* AView);
  ~ThxSpreadSheetTableViewInfo() override;

  ThxSpreadSheetTableView* View() const;
  // The control as a window shows it, which raises the custom-draw events (nullptr for a layout
  // of a workbook without a window).
  ThxSpreadSheetViewControl* ViewControl() const { return FViewControl; }
  // Counts the paints (Draw calls) of the layout.
  int PaintCount() const { return FPaintCount; }
  ThxSpreadSheetTableItems& Columns() const;
  ThxSpreadSheetTableItems& Rows() const;
  int FrozenColumn() const;
  int FrozenRow() const;
  ThxSpreadSheetOptionsView& OptionsView() const;
  int FrozenPaneSeparatorWidth() const;

  // --- Lists
  ThxSpreadSheetCellViewInfoList& BackgroundCells() { return FBackgroundCells; }
  ThxSpreadSheetTableViewCellViewInfoList& Cells() { return FCells; }
  ThxSpreadSheetCellViewInfoList& CellsOverlay() { return FCellsOverlay; }
  ThxSpreadSheetCellViewInfoList& ColumnsHeader() { return FColumnsHeader; }
  ThxSpreadSheetCellViewInfoList& RowsHeader() { return FRowsHeader; }
  ThxSpreadSheetTableViewMergedCellViewInfoList& MergedCells() { return FMergedCells; }
  ThxSpreadSheetTableViewSelectionViewInfo& SelectionCell() { return *FSelectionCell; }
  // The drawing objects on screen (spreadsheet_container_view_infos.h).
  ThxSpreadSheetContainerViewInfoList& ContainerViewInfos() { return *FContainerViewInfos; }
  // The outline areas (nullptr when the columns or rows have no groups).
  ThxSpreadSheetTableViewGroupingAreaViewInfo* GroupingAreaTop() const { return FGroupingAreaTop.get(); }
  ThxSpreadSheetTableViewGroupingAreaViewInfo* GroupingAreaLeft() const { return FGroupingAreaLeft.get(); }
  // The focused cell's view info (validated first), or nullptr.
  ThxSpreadSheetTableViewCellViewInfo* FocusedCell();

  // --- Geometry (validated by the caller or by Validate)
  const TRect& CellsArea() const { return FCellsArea; }
  const QSize& HeaderSize() const { return FHeaderSize; }
  const TRect& VisibleCells() const { return FVisibleCells; }
  int VisibleColumnCount() const { return FVisibleColumnCount; }
  int VisibleRowCount() const { return FVisibleRowCount; }
  int LastVisibleColumn() const { return FLastVisibleColumn; }
  int LastVisibleRow() const { return FLastVisibleRow; }
  int FirstScrollableColumn() const;
  int FirstScrollableRow() const;
  int FirstScrollableColumnOffset() const { return FFirstScrollableColumnOffset; }
  int FirstScrollableRowOffset() const { return FFirstScrollableRowOffset; }
  qint64 FirstColumnOrigin() const { return FFirstColumnOrigin; }
  qint64 FirstRowOrigin() const { return FFirstRowOrigin; }
  int FrozenColumnSeparatorPosition() const { return FFrozenColumnSeparatorPosition; }
  int FrozenRowSeparatorPosition() const { return FFrozenRowSeparatorPosition; }
  const TRect& ScrollableArea() const { return FScrollableArea; }
  const TRect& ScrollableAreaHitMargins() const { return FScrollableAreaHitMargins; }
  const ThxViewParams& ContentParams() const { return FContentParams; }
  const ThxViewParams& HeaderParams() const { return FHeaderParams; }
  const ThxViewParams& SelectionParams() const { return FSelectionParams; }
  TColor ContentColor() const { return FContentColor; }
  TColor ContentTextColor() const { return FContentTextColor; }
  bool HasGridLines() const { return FHasGridLines; }
  TColor GridLineColor() const { return FGridLineColor; }
  ThxSpreadSheetCellStyleHandle* DefaultCellStyleHandle() const;
  const ThxCanvasFont& HeaderFont() const { return FHeaderFont; }
  int HScrollBarPos() const { return FirstScrollableColumn() - FrozenColumn() - 1; }
  int VScrollBarPos() const { return FirstScrollableRow() - FrozenRow() - 1; }
  int TotalColumnCount() const;
  int TotalRowCount() const;

  // The rectangle of an area in the content frame (the empty rectangle for an invalid area).
  TRect GetAreaAbsoluteBounds(const TRect& AArea) const;
  TRect GetAreaBounds(const TRect& AArea) const;
  TRect GetCellBounds(int ARow, int AColumn) const { return GetAreaBounds(TRect(AColumn, ARow, AColumn, ARow)); }
  // The bounds of the area holding the cell whose rectangle is ACellBounds.
  TRect GetAreaBounds(int ARow, int AColumn, const TRect& ACellBounds, const TRect& AArea) const;
  // The size of columns (rows) 0..AIndex-1, without the frozen separator; cheap near the view.
  qint64 ItemOrigin(bool AColumns, int AIndex) const;
  // The part of an area that can show: each axis cut to one item before and after the visible
  // range (so that measuring a whole column walks no more rows than the screen shows).
  TRect ClipAreaToView(const TRect& AArea) const;
  // A content-frame rectangle in control coordinates (unzoomed).
  TRect ContentRectToScreenRect(const TRect& R) const;
  TPoint GetContentOrigin() const override;
  // The cell under a point (unzoomed control coordinates); -1 where none.
  bool GetCellAtPoint(const TPoint& P, int& ARow, int& AColumn, bool AReturnNearestCell = true, bool AVisibleAreaOnly = false);
  TRect GetPaneContentBounds(int ARow, int AColumn) const;
  int GetPaneCount() const;
  TRect GetPaneBounds(int AIndex) const;
  TPoint GetPaneOffset(int AIndex) const;
  int GetPaneAtPoint(const TPoint& P) const;

  // --- Scrolling
  void SetFirstScrollableColumn(int AValue);
  void SetFirstScrollableRow(int AValue);
  int GetVisibleEdge(int AEdge) override;
  void ChangeVisibleEdge(int AEdge, int AIndex) override;
  void SetVisibleEdge(int AEdge, int AIndex);
  void Scroll(Qt::Orientation AKind, int AScrollCode, int& AScrollPos) override;
  void InitScrollBars() override;
  // The first scrollable index that shows AIndex as the last one.
  int GetFirstIndexForLast(int AIndex, bool AHorizontal) const;

  // --- Hit test and states
  // The element under the hit test's point; nothing while the layout is dirty or changes are pending.
  void InitHitTest(ThxSpreadSheetHitTest& AHitTest);
  void UpdateState() override;
  void CalculateSelection();

  // --- Painting: the whole sheet on a canvas in control coordinates.
  void Draw(hxCanvas& ACanvas);
  // A counter of layout passes that visited cells (the tests check that painting does no pass).
  int CellsVisited() const { return FCellsVisited; }

protected:
  void Clear() override;
  void InitViewParams() override;
  void BeforeCalculate() override;
  void DoCalculate() override;
  void AfterCalculate() override;

  void CalculateCellsArea(const TRect& R);
  void MeasureHeaderSize();
  void CalculateVisibleCells();
  void CalculateVisibleItems(int AAvailable, int AFirst, int AOrigin, int AMaxIndex, int AFirstScrollable, int AFrozen,
                             ThxSpreadSheetTableItems& AItems, int& ALast, int& ASeparatorPosition);
  void CalculateHeaders();
  void CalculateGroupingAreas();
  void CalculatePrintAreas();
  void CalculateColumnsHeader();
  void CalculateRowsHeader();
  void CalculateCells();
  void AddCell(ThxSpreadSheetTableRow* ARow, int ARowIndex, const TRect& R, int AColumn);
  void AddOverflowCell(ThxSpreadSheetTableRow* ARow, int ARowIndex, int AColumn, bool ARightSide, const TRect& R);
  void CalculateBorders(ThxSpreadSheetTableViewHeaderCellViewInfo* APrev, ThxSpreadSheetTableViewHeaderCellViewInfo* ARow);
  void CalculateTextOverflow(ThxSpreadSheetTableViewHeaderCellViewInfo* ARow);
  ThxSpreadSheetCellStyleHandle* ActualStyleHandle(ThxSpreadSheetTableRow* ARow, int AColumn, ThxSpreadSheetCell* ACell) const;
  TRect CellClipRect() const;
  void DrawPane(hxCanvas& ACanvas, const TPoint& AOffset, const TRect& R);
  void DrawCells(hxCanvas& ACanvas);
  void DrawAreaFrames(hxCanvas& ACanvas);
  void DoScroll(Qt::Orientation AKind, int AScrollCode, int& AScrollPos);
  int FindItemIndexAtPos(int APos, int AStart, int AFinish, bool AHorizontal, int AOffset, int ASeparator, int ALastVisible,
                         int AFirstIndex) const;
  void RaiseScroll(Qt::Orientation AKind, int APosition);
  void UpdateCellsWithoutPass();

  ThxSpreadSheetCellViewInfoList FBackgroundCells;
  ThxSpreadSheetTableViewCellViewInfoList FCells;
  ThxSpreadSheetCellViewInfoList FCellsOverlay;
  ThxSpreadSheetCellViewInfoList FColumnsHeader;
  ThxSpreadSheetCellViewInfoList FRowsHeader;
  ThxSpreadSheetTableViewMergedCellViewInfoList FMergedCells;
  ThxSpreadSheetViewControl* FViewControl = nullptr;
  int FPaintCount = 0;
  std::unique_ptr<ThxSpreadSheetTableViewSelectionViewInfo> FSelectionCell;
  std::unique_ptr<ThxSpreadSheetContainerViewInfoList> FContainerViewInfos;
  std::unique_ptr<ThxSpreadSheetTableViewGroupingAreaViewInfo> FGroupingAreaTop;
  std::unique_ptr<ThxSpreadSheetTableViewGroupingAreaViewInfo> FGroupingAreaLeft;
  std::vector<std::unique_ptr<ThxSpreadSheetCellViewInfo>> FPermanentCells;
  ThxSpreadSheetTableViewCellViewInfo* FFocusedCell = nullptr;

  TRect FCellsArea;
  QSize FHeaderSize{0, 0};
  TRect FVisibleCells{0, 0, 0, 0};
  int FVisibleColumnCount = 1;
  int FVisibleRowCount = 1;
  int FLastVisibleColumn = 0;
  int FLastVisibleRow = 0;
  int FFirstScrollableColumn = 0;
  int FFirstScrollableRow = 0;
  int FFirstScrollableColumnOffset = 0;
  int FFirstScrollableRowOffset = 0;
  qint64 FFirstColumnOrigin = 0;
  qint64 FFirstRowOrigin = 0;
  int FFrozenColumnSeparatorPosition = -1;
  int FFrozenRowSeparatorPosition = -1;
  TRect FScrollableArea;
  TRect FScrollableAreaHitMargins;
  ThxViewParams FContentParams;
  ThxViewParams FHeaderParams;
  ThxViewParams FSelectionParams;
  TColor FContentColor = clWhite;
  TColor FContentTextColor = clBlack;
  bool FHasGridLines = true;
  TColor FGridLineColor = clSilver;
  ThxCanvasFont FHeaderFont;
  int FCellsVisited = 0;
  bool FInAutoHeight = false;
  // The total size of the items before an anchor index, kept from pass to pass: scrolling walks
  // only the items between the old and the new anchor. Good while the items do not change.
  struct TOriginCache {
    int Index = 0;
    qint64 Value = 0;
    bool Valid = false;
    int DefaultSize = -1;
    int Count = -1;
  };
  // Moves the anchor of the cache to AIndex.
  void AnchorOrigin(bool AColumns, int AIndex);
  mutable TOriginCache FColumnOrigin;
  mutable TOriginCache FRowOrigin;
  // Set by scrolling: the pass that follows changes no item, so the cached origins stay good.
  // Every other pass (a change of the sheet may lie behind it) measures them afresh.
  bool FScrollPass = false;

};

// The painter of a worksheet: prepares header fonts.
class ThxSpreadSheetTableViewPainter : public ThxSpreadSheetCustomViewPainter {
public:
  using ThxSpreadSheetCustomViewPainter::ThxSpreadSheetCustomViewPainter;
};

// A canvas font from a Qt font of the styles (Calibri 11 when the font is the application default).
ThxCanvasFont hxCanvasFontOf(const QFont& AFont, TColor AColor);
