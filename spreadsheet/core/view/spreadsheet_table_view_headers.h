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
  void DoDraw(hxCanvas& ACanvas) override;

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
