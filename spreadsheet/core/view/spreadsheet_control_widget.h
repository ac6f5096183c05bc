// The spreadsheet control on screen: a widget that owns the workbook model, paints its active
// sheet with headers, panes and cells, and carries the scroll bars and the sheet tab bar in the
// bottom strip. Keyboard and mouse input go to the active sheet's controller; the tab bar and the
// row and column resizing by drag are handled here.
#pragma once

#include "platform/widgets/control.h"
#include "spreadsheet/core/view/spreadsheet_page_control.h"
#include "spreadsheet/core/view/spreadsheet_view_control.h"

#include <QCursor>
#include <QImage>

#include <memory>

class ThxSpreadSheetResizeTableItemDragAndDropObject;
class ThxSpreadSheetBuiltInPageControlTabPopupMenu;
class ThxSpreadSheetBuiltInTableViewPopupMenu;
class ThxSpreadSheetTableViewInfo;

class ThxSpreadSheetControlWidget : public ThxControl, private IhxSpreadSheetViewHost {
public:
  explicit ThxSpreadSheetControlWidget(QWidget* AParent = nullptr);
  ~ThxSpreadSheetControlWidget() override;

  // The workbook model the widget shows (it owns it).
  ThxCustomSpreadSheet& SpreadSheet() const { return *FSpreadSheet; }
  // The same workbook with what only a shown control has (its custom-draw events).
  ThxSpreadSheetViewControl& ViewControl() const { return *FSpreadSheet; }
  ThxSpreadSheetPageControl& PageControl() const { return *FPageControl; }
  // The layout of the active sheet when it is a worksheet (nullptr otherwise).
  ThxSpreadSheetTableViewInfo* ActiveViewInfo() const;
  // Paints the whole control onto an image of the widget's size (what a screen shot shows).
  QImage Grab();
  // The zoom of the active worksheet in percent.
  void SetZoomFactor(int AValue);
  // Recomputes the geometry of the sheet area, the tab bar and the scroll bars.
  void UpdateGeometry();
  // The cursor for a point in widget coordinates (the sheet's own images for its cursors).
  QCursor CursorAt(const QPoint& AWidgetPoint);

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
  void wheelEvent(QWheelEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void keyReleaseEvent(QKeyEvent* AEvent) override;
  void leaveEvent(QEvent* AEvent) override;
  void contextMenuEvent(QContextMenuEvent* AEvent) override;
  void inputMethodEvent(QInputMethodEvent* AEvent) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery AQuery) const override;
  bool focusNextPrevChild(bool ANext) override;
  void Scroll(Qt::Orientation AKind, TScrollCode ACode, int& APos) override;
  void PlaceScrollBars() override;
  // The bars from the active sheet's layout as it stands.
  void UpdateScrollBars() override { FSpreadSheet->UpdateScrollBars(); }
  void ScrollbarModeChanged() override { UpdateGeometry(); }
  // A finger on the sheet's area pans the sheet: the rows and columns follow it one by one.
  bool CanPanAt(const QPoint& P) const override;
  void Pan(const QPoint& ADelta) override;
  void EndPan() override { FPanRest = QPoint(); }

private:
  // IhxSpreadSheetViewHost
  void HostInvalidateRect(const TRect& R) override;
  void HostSetScrollBarInfo(Qt::Orientation AKind, int AMin, int AMax, int AStep, int APage, int APos, bool AVisible) override;
  void HostLayoutChanged() override;

  void PaintTo(hxCanvas& ACanvas, const QRegion& ARegion);
  // Mirrors the control when the active sheet is laid out right to left.
  void SyncMirrored();
  // A key the shortcuts left to the active sheet's controller.
  void ProcessKey(QKeyEvent* AEvent);
  // A widget position in the frame the sheet and the tab bar are laid out in.
  TPoint LayoutPoint(const QPointF& P) const;
  ThxSpreadSheetCustomViewController* ControllerAt(const TPoint& P) const;
  // The controller that took the mouse on a press, until the release; nullptr once it went with
  // its sheet (the sheet deleted, another workbook opened).
  ThxSpreadSheetCustomViewController* ActiveController() const;
  void ReleaseActiveController();
  // A press whose release never came (a modal box took it): the controller hears the release
  // where it saw the mouse last, so that no drag outlives the press.
  void EndLostPress(Qt::KeyboardModifiers AShift);
  // The row or column resize in progress; nullptr once its sheet is gone (the drag is dropped).
  ThxSpreadSheetResizeTableItemDragAndDropObject* ResizeDrag();
  // Scrolls by the rows (columns) the panning finger has passed along one direction.
  void PanAlong(Qt::Orientation AKind, int& ARest);

  std::unique_ptr<ThxSpreadSheetViewControl> FSpreadSheet;
  std::unique_ptr<ThxSpreadSheetPageControl> FPageControl;
  std::unique_ptr<ThxSpreadSheetResizeTableItemDragAndDropObject> FResizeDrag;  // read through ResizeDrag
  std::weak_ptr<ThxSpreadSheetCustomController* const> FResizeDragGuard;        // its sheet's controller
  std::unique_ptr<ThxSpreadSheetBuiltInPageControlTabPopupMenu> FTabPopupMenu;
  std::unique_ptr<ThxSpreadSheetBuiltInTableViewPopupMenu> FTablePopupMenu;
  ThxSpreadSheetCustomViewController* FActiveController = nullptr;  // read through ActiveController
  std::weak_ptr<ThxSpreadSheetCustomController* const> FActiveControllerGuard;
  // The button of the press the active controller took, and the last point it was given.
  Qt::MouseButton FPressedButton = Qt::NoButton;
  TPoint FActivePoint;
  TRect FTabBarBounds;
  bool FTabBarShown = true;  // whether the geometry was worked out with the tab bar
  // What the last paint showed: painted again while updates hold the control.
  QImage FLastPicture;
  bool FUpdatingGeometry = false;
  // How far the panning finger went (in the layout's frame) beyond the rows and columns it scrolled.
  QPoint FPanRest;
};
