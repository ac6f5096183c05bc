// The keyboard and mouse controller of a worksheet: turns keys into focus moves, selection
// changes, in-place editing and sheet commands. The control routes its keyboard input to the
// controller of the active sheet (hxSpreadSheetProcessKeyEvent maps a QKeyEvent onto KeyDown and
// KeyPress).
//
// RegisterSpreadsheetInput() makes this the controller of every worksheet created afterwards.
#pragma once

#include "platform/core/geometry.h"
#include "spreadsheet/core/input/spreadsheet_hit_test.h"
#include "spreadsheet/core/model/sheet/spreadsheet_views.h"
#include "spreadsheet/core/model/workbook/spreadsheet_listeners.h"

#include <QRect>

#include <functional>
#include <memory>

class QKeyEvent;
class QWidget;
class EhxException;
class ThxSpreadSheetTableView;
class ThxSpreadSheetTableViewSelection;
class ThxSpreadSheetTableViewEditingController;
class ThxSpreadSheetTableViewCellHintController;
class ThxSpreadSheetCustomDragAndDropObject;
class ThxSpreadSheetTableViewInfo;
class QTimer;

class ThxSpreadSheetTableViewController : public ThxSpreadSheetCustomViewController {
public:
  explicit ThxSpreadSheetTableViewController(ThxSpreadSheetTableView* AView);
  ~ThxSpreadSheetTableViewController() override;

  ThxSpreadSheetTableView* View() const;
  ThxSpreadSheetTableViewSelection& Selection() const;
  ThxSpreadSheetTableViewEditingController& EditingController() const { return *FEditingController; }
  ThxSpreadSheetTableViewCellHintController& CellHintController() const { return *FCellHintController; }
  int FocusedRow() const;
  int FocusedColumn() const;

  // The widget that hosts the in-place editor (the spreadsheet control's window).
  QWidget* HostWidget() const;
  void SetHostWidget(QWidget* AValue) { FHostWidget = AValue; }
  // Where a cell lies in the host widget (the layout answers it; without one a fixed grid of
  // 64 x 20 pixels from the origin).
  std::function<QRect(int ARow, int AColumn)> CellBoundsProvider;
  // The bounds of a cell (the top-left of a merge covers the merge) in host pixels.
  QRect CellBounds(int ARow, int AColumn) const;
  // The sheet's layout when it has one.
  ThxSpreadSheetTableViewInfo* Layout() const;
  void MakeVisible(int ARow, int AColumn);
  // Scrolls a cell into view (the layout does it; nothing without one).
  std::function<void(int ARow, int AColumn)> MakeVisibleProvider;
  // The rows a page scroll moves (the layout answers it; 30 without one).
  std::function<int()> PageRowCountProvider;
  // Fills a hit test at its ActualHitPoint (the layout does it; the plain grid without one).
  std::function<void(ThxSpreadSheetTableViewHitTest&)> HitTestProvider;
  // Scrolls the rows by a pixel distance (the layout does it; nothing without one).
  std::function<void(int APixels)> ScrollProvider;

  // --- Mouse (points in the sheet's unzoomed coordinates; DoMouseDown and the like unzoom) ---
  ThxSpreadSheetTableViewHitTest& HitTest() { return FHitTest; }
  // Recalculates the hit test at P.
  ThxSpreadSheetTableViewHitTest& CalculateHitTest(const TPoint& P);
  int AnchorColumn() const { return FAnchorColumn; }
  int AnchorRow() const { return FAnchorRow; }
  bool CanClickOnTheCell() const { return FCanClickOnTheCell; }
  // The drag in progress (reference frames, the selection frame, the fill handle), or nullptr.
  ThxSpreadSheetCustomDragAndDropObject* DragObject() const { return FDragObject.get(); }
  // Ends a drag: accepted drops apply, Esc cancels.
  void EndDrag(bool AAccept);
  bool AllowFocusOnClick() const override;
  void ProcessDblClick(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const TPoint& P) override;
  // The click timer ran out: a release no longer follows a hyperlink.
  void ClickTimerHandler();

  ThxSpreadSheetTableViewSelectionMode SelectionMode() const { return FSelectionMode; }
  void SetSelectionMode(ThxSpreadSheetTableViewSelectionMode AValue);
  ThxSpreadSheetTableViewSelectionMode ForcedSelectionMode() const { return FForcedSelectionMode; }
  void SetForcedSelectionMode(ThxSpreadSheetTableViewSelectionMode AValue) { FForcedSelectionMode = AValue; }

  // --- Input --------------------------------------------------------------------------------
  void KeyDown(int& AKey, Qt::KeyboardModifiers AShift) override;
  void KeyPress(QChar& AKey) override;
  void KeyUp(int& AKey, Qt::KeyboardModifiers AShift) override;
  // Commits an open in-place editor; a refused commit leaves it open and shows why.
  void FinishEditing() override;
  bool IsEditing() const override;
  bool CanFocusCell(int AColumn, int ARow) const;

  // --- Focus and selection steps (public for the editing controller and the mouse) ----------
  // The next visible row (ADirection 0 up, 1 down) or column (2 left, 3 right) after AIndex,
  // leaving a merged cell in one step; AIndex itself when there is none.
  int GetNextVisibleIndex(int AIndex, int ADirection) const;
  void FocusCell(int ARow, int AColumn, Qt::KeyboardModifiers AShift);
  void FocusColumn(int AColumn, Qt::KeyboardModifiers AShift);
  void FocusRow(int ARow, Qt::KeyboardModifiers AShift);
  void MoveFocusWithinSelection(int ADirection, bool ASkipLocked);
  // The target of Ctrl+arrow along the focused row (AColumns) or column.
  int FindDataEdge(bool AColumns, int AIndex, bool AForward) const;
  TRect GetCurrentRegion(const TRect& R) const;
  void SelectCurrentRegion();
  // Every cell with a comment, each an area of its own; the focus on the first (row by row).
  void SelectCellsWithComments();
  void SelectCurrentRegionOrAll();
  void ProcessCtrlShortcut(int AKey);
  void ProcessCtrlShiftShortcut(int AKey);

  // Shows the message of a refused command (the silent abort shows nothing).
  static void ShowError(const EhxException& AError);

protected:
  void MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const TPoint& P) override;
  void MouseMove(Qt::KeyboardModifiers AShift, const TPoint& P) override;
  void MouseUp(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, const TPoint& P) override;
  bool MouseWheel(Qt::KeyboardModifiers AShift, int AWheelDelta, const TPoint& P) override;
  void SelectOnMouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift);
  // The drag the hit object names, or nullptr.
  std::unique_ptr<ThxSpreadSheetCustomDragAndDropObject> CreateDragObject(Qt::KeyboardModifiers AShift);

  int MovingEnd(bool ARows) const;
  void PageScroll(bool ADown, Qt::KeyboardModifiers AShift);
  void SelectWholeColumnsOrRows(Qt::KeyboardModifiers AShift);
  void ClearCopyMarquee();
  int FirstScrollableRow() const;
  int FirstScrollableColumn() const;
  bool IsRowVisible(int ARow) const;
  bool IsColumnVisible(int AColumn) const;
  // The cell may be moved onto by Tab or Enter when the sheet protects its locked cells.
  bool IsCellUnlocked(int ARow, int AColumn) const;
  void StartEditingWithText(const QString& AText);
  void HideSelectedItems(bool AColumns);
  // A modifier key pressed or released during a drag repeats its step; True when it did.
  bool RepeatDragStep(int& AKey, Qt::KeyboardModifiers AShift, bool APressed);
  // A selection or drag held past the edge of the scrollable cells scrolls one row or column each
  // 25 ms and repeats the mouse step at the point, until the mouse comes back or is released.
  void CheckAutoScroll(const TPoint& P, Qt::KeyboardModifiers AShift);
  // The part of the scrollable cells where the pointer scrolls nothing: the scrollable area inside
  // the sheet, shrunk by the layout's hit margins (a pointer that cannot leave the screen still
  // reaches the edge band).
  TRect AutoScrollFreeArea() const;
  void StopAutoScroll();
  void ScrollingTimerHandler();

private:
  std::unique_ptr<ThxSpreadSheetTableViewEditingController> FEditingController;
  std::unique_ptr<ThxSpreadSheetTableViewCellHintController> FCellHintController;
  QWidget* FHostWidget = nullptr;  // not owned
  ThxSpreadSheetTableViewSelectionMode FSelectionMode = smNone;
  ThxSpreadSheetTableViewSelectionMode FForcedSelectionMode = smNone;
  ThxSpreadSheetTableViewHitTest FHitTest;
  std::unique_ptr<ThxSpreadSheetCustomDragAndDropObject> FDragObject;
  bool FDragAccepted = false;
  TPoint FLastDragPoint;
  std::unique_ptr<QTimer> FClickTimer;
  std::unique_ptr<QTimer> FScrollingTimer;
  // Where the pointer is now (every move of a selection or a drag updates it): each tick scrolls
  // toward it.
  TPoint FAutoScrollPoint;
  Qt::KeyboardModifiers FAutoScrollShift;
  int FAnchorColumn = -1;
  int FAnchorRow = -1;
  bool FCanClickOnTheCell = true;
  bool FLeftButtonDown = false;
};

// The controller of a worksheet (nullptr when it has another kind).
ThxSpreadSheetTableViewController* hxSpreadSheetTableViewController(ThxSpreadSheetTableView* AView);

// The window that shows a control: its worksheets' in-place editors open in it (nullptr: none).
void hxSpreadSheetSetInputHost(const ThxCustomSpreadSheet* ASpreadSheet, QWidget* AHost);

// Installs the worksheet controller for the sheets created from now on.
void RegisterSpreadsheetInput();
void UnregisterSpreadsheetInput();

// A key event of the control's window: the control's key event first, then the active sheet's
// controller (KeyDown, then KeyPress for each typed character). While the in-place editor is open
// the event goes to the editor. Answers whether the event was used.
bool hxSpreadSheetProcessKeyEvent(ThxCustomSpreadSheet* ASpreadSheet, QKeyEvent* AEvent);
