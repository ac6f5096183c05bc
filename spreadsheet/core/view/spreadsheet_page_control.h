// The sheet tab bar: navigation buttons (first, previous, next, last), one tab per visible sheet
// from FirstVisiblePageIndex on, a button that adds a sheet, and at its right end a splitter that
// shares the bottom strip with the horizontal scroll bar. Clicking a tab activates its sheet;
// dragging a tab moves the sheet.
#pragma once

#include "platform/core/canvas.h"
#include "platform/core/flag_set.h"
#include "platform/core/geometry.h"
#include "spreadsheet/core/view/spreadsheet_cell_view_infos.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class ThxCustomSpreadSheet;
class ThxSpreadSheetCustomView;
class ThxSpreadSheetPageControl;

enum ThxSpreadSheetPageControlButton { sspcbFirst, sspcbPrev, sspcbNext, sspcbLast, sspcbNew };
using ThxSpreadSheetPageControlButtons = FlagSet<ThxSpreadSheetPageControlButton>;

enum ThxSpreadSheetPageControlHitCode : int { pchBackground = 1, pchButton = 2, pchSplitter = 4, pchPageTab = 8 };

// The elements of the bar.
class ThxSpreadSheetPageControlCellViewInfo : public ThxSpreadSheetCellViewInfo {
public:
  enum TKind { kBackground, kButton, kSplitter, kTab };
  ThxSpreadSheetPageControlCellViewInfo(ThxSpreadSheetPageControl* AOwner, TKind AKind);
  TKind Kind() const { return FKind; }
  TkxButtonState State() const { return FState; }
  void SetState(TkxButtonState AValue);
  ThxSpreadSheetPageControlButton ButtonType = sspcbFirst;
  ThxSpreadSheetCustomView* View = nullptr;
  bool InitHitTest(ThxSpreadSheetHitTest& AHitTest) override;
  void UpdateState() override;

protected:
  void DoDraw(hxCanvas& ACanvas) override;
  void InvalidateRect(const TRect& R) override;

  ThxSpreadSheetPageControl* FPageControl;
  TKind FKind;
  TkxButtonState FState = kxbsNormal;
};

class ThxSpreadSheetPageControl {
public:
  explicit ThxSpreadSheetPageControl(ThxCustomSpreadSheet* ASpreadSheet);
  ~ThxSpreadSheetPageControl();

  ThxCustomSpreadSheet* SpreadSheet() const { return FSpreadSheet; }
  ThxSpreadSheetPageControlButtons Buttons() const { return FButtons; }
  void SetButtons(ThxSpreadSheetPageControlButtons AValue);
  TColor DropArrowColor() const { return FDropArrowColor; }
  void SetDropArrowColor(TColor AValue) { FDropArrowColor = AValue; }
  int FirstVisiblePageIndex() const { return FFirstVisiblePageIndex; }
  // Clamped to 0..VisiblePageCount.
  void SetFirstVisiblePageIndex(int AValue);
  // The workbook's: a file keeps it.
  bool Visible() const;
  void SetVisible(bool AValue);
  // 0: two thirds of the strip.
  int Width() const { return FWidth; }
  void SetWidth(int AValue);
  int VisiblePageCount() const;
  ThxSpreadSheetCustomView* GetVisiblePage(int AIndex) const;
  int LastVisiblePageIndex() const { return FLastVisiblePageIndex; }
  // The bar's rectangle; (-1, -1, -1, -1) while hidden.
  TRect Bounds() const { return Visible() ? FBounds : TRect(-1, -1, -1, -1); }
  const TRect& LeftScrollArea() const { return FLeftScrollArea; }
  const TRect& RightScrollArea() const { return FRightScrollArea; }
  ThxSpreadSheetCellViewInfoList& Cells() { return FCells; }
  ThxSpreadSheetHitTest& HitTest() { return FHitTest; }
  ThxSpreadSheetPageControlCellViewInfo* TabOf(const ThxSpreadSheetCustomView* AView);
  ThxSpreadSheetPageControlCellViewInfo* PressedObject() const { return FPressedObject; }

  // The height of the strip and the bar's width for a client width.
  int MeasureHeight() const;
  int MeasureWidth(int AClientWidth, bool AHorzScrollBarVisible) const;
  // Lays the bar out: ALeft, ATop its top-left; AWidth its width (MeasureWidth), AHeight its height.
  void Calculate(const TRect& ABounds, bool AWithSplitter);
  void Draw(hxCanvas& ACanvas);
  // Scrolls the tabs so that the sheet's tab is fully visible.
  void MakeVisible(ThxSpreadSheetCustomView* AView);
  void CalculateHitTest(const TPoint& P);
  void UpdateStates();

  // Mouse input in control coordinates; true when the bar handled it.
  bool MouseDown(Qt::MouseButton AButton, const TPoint& P);
  bool MouseMove(const TPoint& P);
  bool MouseUp(Qt::MouseButton AButton, const TPoint& P);
  bool IsDragging() const { return FDragView != nullptr || FSplitterDrag; }
  // The drop place of a tab drag (-1 when none).
  int DropIndex() const { return FDropIndex; }

  // The strip changed (repaint) / the bar wants its layout again.
  std::function<void(const TRect&)> OnInvalidate;
  std::function<void()> OnChanged;
  // The New button: handled when the callback returns true.
  std::function<bool()> OnNewTabButtonClick;

private:
  void Changed();
  void AddButton(TRect& R, ThxSpreadSheetPageControlButton AButton);
  void AddTab(TRect& R, ThxSpreadSheetCustomView* AView);
  int MeasureTab(ThxSpreadSheetCustomView* AView) const;
  void ButtonClick(ThxSpreadSheetPageControlButton AButton);
  bool CanChangeStructure() const;
  ThxCanvasFont Font(bool ABold) const;

  ThxCustomSpreadSheet* FSpreadSheet;
  ThxSpreadSheetPageControlButtons FButtons{sspcbFirst, sspcbPrev, sspcbNext, sspcbLast, sspcbNew};
  TColor FDropArrowColor = clGreen;
  int FFirstVisiblePageIndex = 0;
  int FWidth = 0;
  int FLastVisiblePageIndex = 0;
  TRect FBounds;
  TRect FClipRect;
  TRect FLeftScrollArea{-1, -1, -1, -1};
  TRect FRightScrollArea{-1, -1, -1, -1};
  bool FWithSplitter = false;
  ThxSpreadSheetCellViewInfoList FCells;
  ThxSpreadSheetHitTest FHitTest;
  ThxSpreadSheetPageControlCellViewInfo* FPressedObject = nullptr;
  ThxSpreadSheetCustomView* FDragView = nullptr;
  bool FDragStarted = false;  // the pressed tab moved: the drag's events run
  int FDropIndex = -1;
  TRect FDropArrowRect{-1, -1, -1, -1};
  // Scrolls the tabs every 50 ms while a dragged tab hovers over a scroll area.
  std::unique_ptr<QTimer> FScrollTimer;
  int FScrollDelta = 0;
  TPoint FDragPos;
  bool FSplitterDrag = false;
  int FSplitterStartX = 0;
  int FSplitterStartWidth = 0;
};
