// The view infos around and over a worksheet's data cells: the column and row headers with their
// corner, the selection (translucent fill of the selected areas and the frame of the active area)
// and the frozen-pane separator bars.
#pragma once

#include "spreadsheet/core/view/spreadsheet_cell_view_infos.h"

#include <vector>

class ThxSpreadSheetTableItem;
class ThxSpreadSheetTableItems;

enum ThxSpreadSheetHeaderKind { hkColumn, hkRow, hkCorner };

class ThxSpreadSheetTableViewHeaderCellViewInfo : public ThxSpreadSheetTableViewCustomCellViewInfo {
public:
  ThxSpreadSheetTableViewHeaderCellViewInfo(ThxSpreadSheetTableViewInfo* AViewInfo, ThxSpreadSheetHeaderKind AKind);

  ThxSpreadSheetHeaderKind Kind() const { return FKind; }
  int Index() const { return FIndex; }
  ThxSpreadSheetTableItem* Item() const { return FItem; }
  const QString& DisplayText() const { return FDisplayText; }
  TkxNeighbors Neighbors() const { return FNeighbors; }
  TkxBorders Borders() const { return FBorders; }
  bool IsFirst() const { return FIndex == -1; }
  bool IsLast() const { return !FNeighbors.Contains(nRight) && !FNeighbors.Contains(nBottom); }
  bool IsSelected() const { return FIsSelected; }
  TkxButtonState State() const { return FIsSelected ? kxbsPressed : kxbsDefault; }
  ThxSpreadSheetTableViewHeaderCellViewInfo* NextNeighbor() const { return FNextNeighbor; }
  void SetNextNeighbor(ThxSpreadSheetTableViewHeaderCellViewInfo* AValue) { FNextNeighbor = AValue; }
  // Row headers: the range of their row's cell view infos in the layout's cell list.
  int FirstCellIndex = 0;
  int LastCellIndex = -1;

  void Initialize(ThxSpreadSheetTableItem* AItem, int AIndex, const QString& AText, TkxNeighbors ANeighbors);
  void UpdateState() override;
  TColor GetTextColor() const;
  ThxSpreadSheetTableItems* GetItems() const;
  bool CanResize() const;
  // The band of the resize zone of AWidth pixels at the header's far edge.
  TRect GetResizeArea(int AWidth) const;
  bool InitHitTest(ThxSpreadSheetHitTest& AHitTest) override;
  int GetCursor(const ThxSpreadSheetHitTest& AHitTest) const override;
  // Best fit of the header's item.
  void ApplyBestFit();

protected:
  // The control's header custom-draw event, with the header font on the canvas.
  bool DoCustomDraw(hxCanvas& ACanvas) override;
  void DoDraw(hxCanvas& ACanvas) override;
  void PrepareCanvasFont(hxCanvas& ACanvas);

  ThxSpreadSheetHeaderKind FKind;
  int FIndex = -1;
  ThxSpreadSheetTableItem* FItem = nullptr;
  QString FDisplayText;
  TkxNeighbors FNeighbors;
  TkxBorders FBorders;
  bool FIsSelected = false;
  ThxSpreadSheetTableViewHeaderCellViewInfo* FNextNeighbor = nullptr;
};

class ThxSpreadSheetTableViewFrozenPaneSeparatorCellViewInfo : public ThxSpreadSheetTableViewCustomCellViewInfo {
public:
  ThxSpreadSheetTableViewFrozenPaneSeparatorCellViewInfo(ThxSpreadSheetTableViewInfo* AViewInfo, TColor AColor);
  TColor Color() const { return FColor; }
  bool InitHitTest(ThxSpreadSheetHitTest& AHitTest) override;

protected:
  // The brush takes the separator's colour for the common custom-draw event.
  bool DoCustomDraw(hxCanvas& ACanvas) override;
  void DoDraw(hxCanvas& ACanvas) override;
  TColor FColor;
};

// A frame around an area (the clipboard's moving frame, print areas): dashed, in a colour.
class ThxSpreadSheetTableViewAreaFrameViewInfo : public ThxSpreadSheetTableViewCustomCellViewInfo {
public:
  ThxSpreadSheetTableViewAreaFrameViewInfo(ThxSpreadSheetTableViewInfo* AViewInfo, TColor AColor, ThxSpreadSheetCellBorderStyle AStyle);

protected:
  void DoDraw(hxCanvas& ACanvas) override;
  TColor FColor;
  ThxSpreadSheetCellBorderStyle FStyle;
};

class ThxSpreadSheetTableViewSelectionViewInfo {
public:
  explicit ThxSpreadSheetTableViewSelectionViewInfo(ThxSpreadSheetTableViewInfo* AOwner) : FOwnerViewInfo(AOwner) {}
  ThxSpreadSheetTableViewInfo* OwnerViewInfo() const { return FOwnerViewInfo; }
  const std::vector<TRect>& FillAreas() const { return FFillAreas; }
  const TRect& FocusedCellBounds() const { return FFocusedCellBounds; }
  const TRect& FrameBounds() const { return FFrameBounds; }
  bool IsFrameVisible() const { return FIsFrameVisible; }
  TRect BoundsRect() const;
  TColor FillColor() const { return FFillColor; }
  TColor FrameColor() const;

  void Calculate();
  void Draw(hxCanvas& ACanvas, ThxSpreadSheetDrawingStage AStage);
  bool InitHitTest(ThxSpreadSheetHitTest& AHitTest);
  void Invalidate();

private:
  void CalculateAreas();

  ThxSpreadSheetTableViewInfo* FOwnerViewInfo;
  std::vector<TRect> FFillAreas;
  TRect FFocusedCellBounds;
  TRect FFrameBounds;
  bool FIsFrameVisible = false;
  TColor FFillColor = clHighlight;
};

class ThxSpreadSheetTableItemGroup;

// A group's line and expand button, or a level button (ALevel >= 0) of a grouping area.
class ThxSpreadSheetTableViewGroupViewInfo : public ThxSpreadSheetTableViewCustomCellViewInfo {
public:
  ThxSpreadSheetTableViewGroupViewInfo(ThxSpreadSheetTableViewInfo* AViewInfo, ThxSpreadSheetTableItemGroup* AGroup, bool AVertical,
                                       int ALevel = -1);
  ThxSpreadSheetTableItemGroup* Group() const { return FGroup; }
  int Level() const { return FLevel; }
  bool Vertical() const { return FVertical; }
  bool Expanded() const { return FExpanded; }
  const TRect& ExpandButtonRect() const { return FExpandButtonRect; }
  const TRect& LineRect() const { return FLineRect; }
  bool InitHitTest(ThxSpreadSheetHitTest& AHitTest) override;

protected:
  void DoCalculate() override;
  void DoDraw(hxCanvas& ACanvas) override;

  ThxSpreadSheetTableItemGroup* FGroup;
  bool FVertical;
  int FLevel;
  bool FExpanded = true;
  TRect FExpandButtonRect;
  TRect FLineRect;
  TRect FLineTailRect;
};

// The outline area above the column headers (AVertical false) or left of the row headers.
class ThxSpreadSheetTableViewGroupingAreaViewInfo : public ThxSpreadSheetTableViewCustomCellViewInfo {
public:
  ThxSpreadSheetTableViewGroupingAreaViewInfo(ThxSpreadSheetTableViewInfo* AViewInfo, bool AVertical);
  bool Vertical() const { return FVertical; }
  ThxSpreadSheetTableItems& Items() const;
  int GroupLevelSize() const;
  // The depth of the groups times the level size, plus 4.
  int MeasureSize() const;
  ThxSpreadSheetCellViewInfoList& Cells() { return FCells; }
  const std::vector<TRect>& Marks() const { return FMarks; }
  // Places the groups of the visible items and, with headers, the level buttons.
  void CalculateGroups(bool AWithLevelButtons);
  bool InitHitTest(ThxSpreadSheetHitTest& AHitTest) override;
  void UpdateState() override {}

protected:
  void DoDraw(hxCanvas& ACanvas) override;
  void CalculateGroup(ThxSpreadSheetTableItemGroup* AGroup, int ALevel);

  bool FVertical;
  ThxSpreadSheetCellViewInfoList FCells;
  std::vector<TRect> FMarks;
};
