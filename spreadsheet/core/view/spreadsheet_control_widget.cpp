#include "spreadsheet/core/view/spreadsheet_control_widget.h"

#include "spreadsheet/core/input/spreadsheet_cell_hints.h"
#include "spreadsheet/core/input/spreadsheet_drag_and_drop.h"
#include "spreadsheet/core/input/spreadsheet_editing_controller.h"
#include "spreadsheet/core/input/spreadsheet_inplace_edit.h"
#include "spreadsheet/core/input/spreadsheet_popup_menus.h"
#include "spreadsheet/core/input/spreadsheet_table_view_controller.h"

#include "platform/core/mul_div.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/workbook/spreadsheet_cursors.h"
#include "spreadsheet/core/model/workbook/spreadsheet_locked_state_paint_helper.h"
#include "spreadsheet/core/view/spreadsheet_container_view_infos.h"
#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/view/spreadsheet_formatted_text.h"
#include "spreadsheet/core/view/spreadsheet_resize_drag.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QCursor>
#include <QPixmap>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <typeinfo>

namespace {

TPoint ToPoint(const QPointF& P) { return TPoint(int(P.x()), int(P.y())); }

// The worksheets of the control get the keyboard and mouse controller.
std::unique_ptr<ThxSpreadSheetViewControl> CreateViewControl()
{
  RegisterSpreadsheetInput();
  return ThxCustomSpreadSheet::Create<ThxSpreadSheetViewControl>();
}

// The cursor of a cursor id of the sheet: our own images for the sheet's cursors, the system's
// shapes for the common ones.
QCursor SheetCursor(int AId)
{
  struct TImage {
    int Id;
    const char* Name;
    int HotX, HotY;
  };
  static const TImage images[] = {
    {2109, "size_rows", 16, 16},  {2110, "size_columns", 16, 16}, {2127, "select_row", 30, 16},
    {2128, "select_row_rtl", 1, 16}, {2129, "select_all", 16, 16}, {crhxSpreadSheetRotate, "rotate", 16, 16},
    {crhxSpreadSheetRotation, "rotate", 16, 16}, {crhxSpreadSheetDownArrow, "select_column", 16, 30},
  };
  for (const TImage& image : images)
    if (image.Id == AId) {
      const QPixmap pixmap(QStringLiteral(":/hxspreadsheet/cursors/%1.png").arg(QLatin1String(image.Name)));
      if (!pixmap.isNull()) return QCursor(pixmap, image.HotX, image.HotY);
    }
  switch (AId) {
  case 2109: return Qt::SplitVCursor;
  case 2110: return Qt::SplitHCursor;
  case 2127:
  case 2128:
  case 2129: return Qt::CrossCursor;
  case crhxHandPoint: return Qt::PointingHandCursor;
  case crhxSizeWE: return Qt::SizeHorCursor;
  case crhxSizeNS: return Qt::SizeVerCursor;
  case crhxSizeNWSE: return Qt::SizeFDiagCursor;
  case crhxSizeNESW: return Qt::SizeBDiagCursor;
  case crhxSizeAll: return Qt::SizeAllCursor;
  case crhxNoDrop: return Qt::ForbiddenCursor;
  default: return Qt::ArrowCursor;
  }
}

// Runs an input step; a refused command shows its message instead of leaving the event handler.
template <class F>
void Guarded(F&& AStep)
{
  try {
    AStep();
  } catch (const EhxException& e) {
    ThxSpreadSheetTableViewController::ShowError(e);
  }
}

} // namespace

ThxSpreadSheetControlWidget::ThxSpreadSheetControlWidget(QWidget* AParent)
  : ThxControl(AParent), FSpreadSheet(CreateViewControl())
{
  hxSpreadSheetRegisterFormattedTextService();
  FPageControl = std::make_unique<ThxSpreadSheetPageControl>(FSpreadSheet.get());
  FPageControl->OnInvalidate = [this](const TRect& R) { update(MirroredRect(R.ToQRect())); };
  FPageControl->OnChanged = [this]() { UpdateGeometry(); };
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Input methods compose into the in-place editor (see inputMethodEvent).
  setAttribute(Qt::WA_InputMethodEnabled);
  resize(460, 240);
  FSpreadSheet->SetHost(this);
  hxSpreadSheetSetInputHost(FSpreadSheet.get(), this);
  // A load or a save prepares its frozen picture and shows it before the work starts.
  FSpreadSheet->LockedStatePaintHelper().OnImmediateLock = [this] {
    if (FLastPicture.isNull() || FLastPicture.size() != size()) return;
    FSpreadSheet->LockedStatePaintHelper().FrozenImage(FLastPicture, font());
    if (isVisible()) repaint();
  };
  UpdateGeometry();
}

ThxSpreadSheetControlWidget::~ThxSpreadSheetControlWidget()
{
  FResizeDrag.reset();
  hxSpreadSheetSetInputHost(FSpreadSheet.get(), nullptr);
  FSpreadSheet->LockedStatePaintHelper().OnImmediateLock = nullptr;
  FSpreadSheet->SetHost(nullptr);
  FPageControl.reset();
  FSpreadSheet.reset();
  hxSpreadSheetUnregisterFormattedTextService();
}

ThxSpreadSheetTableViewInfo* ThxSpreadSheetControlWidget::ActiveViewInfo() const
{
  ThxSpreadSheetCustomView* sheet = FSpreadSheet->ActiveSheet();
  return sheet ? dynamic_cast<ThxSpreadSheetTableViewInfo*>(&sheet->ViewInfo()) : nullptr;
}

void ThxSpreadSheetControlWidget::SetZoomFactor(int AValue)
{
  if (auto* table = dynamic_cast<ThxSpreadSheetTableView*>(FSpreadSheet->ActiveSheet())) table->Options().SetZoomFactor(AValue);
}

void ThxSpreadSheetControlWidget::UpdateGeometry()
{
  if (FUpdatingGeometry || !FSpreadSheet) return;
  FUpdatingGeometry = true;
  SyncMirrored();
  const int w = width(), h = height();
  const bool vertical = IsScrollBarVisible(Qt::Vertical);
  const bool horizontal = IsScrollBarVisible(Qt::Horizontal);
  // Classic bars take a strip at the right and share the bottom one with the tab bar; touch and
  // hybrid bars lie over the sheet, which keeps all but the tab bar's strip.
  const bool classic = !ScrollBarsOverContent();
  const int vw = vertical && classic ? ScrollBar(Qt::Vertical)->sizeHint().width() : 0;
  FTabBarShown = FPageControl->Visible();
  const int stripHeight = std::max(FTabBarShown ? FPageControl->MeasureHeight() : 0,
                                   horizontal && classic ? ScrollBar(Qt::Horizontal)->sizeHint().height() : 0);
  const TRect client(0, 0, std::max(0, w - vw), std::max(0, h - stripHeight));
  const int tabWidth = FPageControl->MeasureWidth(client.Width(), horizontal && classic);
  FTabBarBounds = TRect(0, client.Bottom, tabWidth, client.Bottom + stripHeight);
  FPageControl->Calculate(FTabBarBounds, horizontal && classic);
  FSpreadSheet->SetClientBounds(client);
  PlaceScrollBars();
  FUpdatingGeometry = false;
  update();
}

void ThxSpreadSheetControlWidget::PlaceScrollBars()
{
  const int w = width(), h = height();
  const TRect client = FSpreadSheet ? FSpreadSheet->ClientBounds() : TRect(0, 0, w, h);
  if (ScrollBarsOverContent()) {
    // Over the cells: along the bottom of the sheet from the cells' left edge, and down its right
    // edge from the cells' top, ending above the horizontal bar.
    TPoint cells(0, 0);
    if (ThxSpreadSheetTableViewInfo* viewInfo = FSpreadSheet ? ActiveViewInfo() : nullptr) {
      const int zoom = viewInfo->View()->GetZoomFactor();
      cells = TPoint(MulDiv(viewInfo->CellsArea().Left, zoom, 100), MulDiv(viewInfo->CellsArea().Top, zoom, 100));
    }
    const int t = ThxTouchScrollBar::Thickness();
    const int hh = IsScrollBarVisible(Qt::Horizontal) ? t : 0;
    const int left = std::min(cells.X, client.Right), top = std::min(cells.Y, client.Bottom);
    TouchScrollBar(Qt::Horizontal)->setGeometry(MirroredRect(QRect(left, client.Bottom - t, client.Right - left, t)));
    TouchScrollBar(Qt::Vertical)->setGeometry(MirroredRect(QRect(client.Right - t, top, t, std::max(0, client.Bottom - hh - top))));
    return;
  }
  QScrollBar* vbar = ScrollBar(Qt::Vertical);
  QScrollBar* hbar = ScrollBar(Qt::Horizontal);
  vbar->setGeometry(MirroredRect(QRect(client.Right, 0, w - client.Right, client.Bottom)));
  hbar->setGeometry(MirroredRect(QRect(FTabBarBounds.Right, client.Bottom, std::max(0, client.Right - FTabBarBounds.Right), h - client.Bottom)));
}

void ThxSpreadSheetControlWidget::resizeEvent(QResizeEvent* AEvent)
{
  QWidget::resizeEvent(AEvent);
  UpdateGeometry();
}

void ThxSpreadSheetControlWidget::HostInvalidateRect(const TRect& R) { update(MirroredRect(R.ToQRect())); }

void ThxSpreadSheetControlWidget::SyncMirrored()
{
  ThxSpreadSheetCustomView* sheet = FSpreadSheet ? FSpreadSheet->ActiveSheet() : nullptr;
  const bool mirrored = sheet && sheet->IsRightToLeft();
  if (mirrored == Mirrored()) return;
  SetMirrored(mirrored);
  // The tab bar and the sheet's cells are placed in the mirrored frame from now on.
  if (!FUpdatingGeometry) UpdateGeometry();
}

TPoint ThxSpreadSheetControlWidget::LayoutPoint(const QPointF& P) const
{
  const QPoint p = MirroredPoint(QPoint(int(P.x()), int(P.y())));
  return TPoint(p.x(), p.y());
}

void ThxSpreadSheetControlWidget::HostSetScrollBarInfo(Qt::Orientation AKind, int AMin, int AMax, int AStep, int APage, int APos,
                                                       bool AVisible)
{
  const bool wasVisible = IsScrollBarVisible(AKind);
  SetScrollBarInfo(AKind, AMin, AMax, AStep, APage, APos, AVisible);
  // (Unchanged while the bars are locked.)
  if (IsScrollBarVisible(AKind) != wasVisible) UpdateGeometry();
}

void ThxSpreadSheetControlWidget::HostLayoutChanged()
{
  if (FUpdatingGeometry) return;
  // A workbook opened with its tabs hidden, or shown, gives the strip to the sheet or takes it.
  if (FPageControl->Visible() != FTabBarShown) UpdateGeometry();
  SyncMirrored();
  FPageControl->Calculate(FTabBarBounds, IsScrollBarVisible(Qt::Horizontal) && !ScrollBarsOverContent());
  // Touch bars start where the cells do, which the zoom and the headers move.
  if (ScrollBarsOverContent()) PlaceScrollBars();
  if (ThxSpreadSheetCustomView* sheet = FSpreadSheet->ActiveSheet()) FPageControl->MakeVisible(sheet);
  update();
}

void ThxSpreadSheetControlWidget::Scroll(Qt::Orientation AKind, TScrollCode ACode, int& APos)
{
  if (ThxSpreadSheetCustomView* sheet = FSpreadSheet->ActiveSheet()) sheet->ViewInfo().Scroll(AKind, ACode, APos);
}

bool ThxSpreadSheetControlWidget::CanPanAt(const QPoint& P) const
{
  return ThxControl::CanPanAt(P) && ActiveViewInfo() && FSpreadSheet->ClientBounds().Contains(LayoutPoint(P));
}

void ThxSpreadSheetControlWidget::Pan(const QPoint& ADelta)
{
  if (!ActiveViewInfo()) return;
  // The layout's frame: on a mirrored sheet a finger going right goes towards the first column.
  FPanRest += QPoint(Mirrored() ? -ADelta.x() : ADelta.x(), ADelta.y());
  PanAlong(Qt::Vertical, FPanRest.ry());
  PanAlong(Qt::Horizontal, FPanRest.rx());
}

void ThxSpreadSheetControlWidget::PanAlong(Qt::Orientation AKind, int& ARest)
{
  const bool vertical = AKind == Qt::Vertical;
  while (ARest != 0) {
    ThxSpreadSheetTableViewInfo* viewInfo = ActiveViewInfo();
    if (!viewInfo) return;
    viewInfo->Validate();
    const ThxSpreadSheetTableItems& items = vertical ? viewInfo->Rows() : viewInfo->Columns();
    const int zoom = viewInfo->View()->GetZoomFactor();
    const int first = vertical ? viewInfo->FirstScrollableRow() : viewInfo->FirstScrollableColumn();
    const int frozen = vertical ? viewInfo->FrozenRow() : viewInfo->FrozenColumn();
    int pos = 0;
    if (ARest < 0) {
      // Towards the end: the first scrollable row leaves once the finger has gone its height.
      const int size = std::max(1, MulDiv(items.GetItemSize(first), zoom, 100));
      if (-ARest < size) return;
      viewInfo->Scroll(AKind, scLineDown, pos);
      viewInfo->Validate();
      if ((vertical ? viewInfo->FirstScrollableRow() : viewInfo->FirstScrollableColumn()) == first) {
        ARest = 0;  // the last row
        return;
      }
      ARest += size;
    } else {
      // Towards the start: the row before comes in once the finger has gone its height.
      int previous = first - 1;
      while (previous > frozen && items.GetItemSize(previous) <= 0) --previous;
      if (previous <= frozen) {
        ARest = 0;  // the first row
        return;
      }
      const int size = std::max(1, MulDiv(items.GetItemSize(previous), zoom, 100));
      if (ARest < size) return;
      viewInfo->Scroll(AKind, scLineUp, pos);
      ARest -= size;
    }
  }
}

void ThxSpreadSheetControlWidget::PaintTo(hxCanvas& ACanvas, const QRegion& ARegion)
{
  ACanvas.SetClipRegion(ARegion);
  // A right-to-left sheet: everything below is laid out left to right and shown mirrored.
  if (Mirrored()) ACanvas.SetWorldTransform(QTransform(-1, 0, 0, 1, width(), 0) * ACanvas.WorldTransform());
  const TColor background = hxIsValidColor(FSpreadSheet->Styles().GetBackgroundStyle().Color)
                              ? hxColorToRGB(FSpreadSheet->Styles().GetBackgroundStyle().Color)
                              : hxLookAndFeelPainter().DefaultHeaderColor();
  if (FSpreadSheet->LockCount() == 0) {
    if (FPageControl->Visible()) FPageControl->Draw(ACanvas);
    if (ThxSpreadSheetTableViewInfo* viewInfo = ActiveViewInfo()) {
      ACanvas.SaveClipRegion();
      ACanvas.IntersectClipRect(FSpreadSheet->ClientBounds());
      viewInfo->Draw(ACanvas);
      ACanvas.RestoreClipRegion();
      // What the sheet painted (at its zoom); the background fills the rest.
      const int zoom = viewInfo->View()->GetZoomFactor();
      const TRect painted(0, 0, MulDiv(viewInfo->CellsArea().Right, zoom, 100), MulDiv(viewInfo->CellsArea().Bottom, zoom, 100));
      ACanvas.ExcludeClipRect(painted.Intersected(FSpreadSheet->ClientBounds()));
    }
  }
  ACanvas.FillRect(TRect(0, 0, width(), height()), background);
  if (ResizeDrag() && !FResizeDrag->IsFinished()) {
    // The guide lines: dotted, over everything.
    ACanvas.ResetClipRegion();
    const TRect client = FSpreadSheet->ClientBounds();
    for (const TPoint& p : {FResizeDrag->ItemStartPos(), FResizeDrag->CurrentPos()}) {
      const TRect r = FResizeDrag->GetGuideLineRect(p, client);
      for (int y = r.Top; y < r.Bottom; y += 2)
        for (int x = r.Left; x < r.Right; x += 2) ACanvas.FillRect(TRect(x, y, x + 1, y + 1), clBlack);
    }
  }
}

void ThxSpreadSheetControlWidget::paintEvent(QPaintEvent* AEvent)
{
  // While an update holds the control (a load, a long edit) the last picture stays on screen;
  // a load or a save shows it frozen, with the options' effect and text.
  const bool locked = FSpreadSheet->LockCount() > 0;
  if (locked && FLastPicture.size() == size()) {
    ThxSpreadSheetLockedStatePaintHelper& helper = FSpreadSheet->LockedStatePaintHelper();
    const QImage& picture = helper.IsActive() ? helper.FrozenImage(FLastPicture, font()) : FLastPicture;
    QPainter painter(this);
    painter.drawImage(AEvent->rect(), picture, AEvent->rect());
    return;
  }
  if (locked) {
    QPainter painter(this);
    hxCanvas canvas(painter, size());
    PaintTo(canvas, AEvent->region());
    return;
  }
  if (FLastPicture.size() != size()) FLastPicture = QImage(size(), QImage::Format_ARGB32_Premultiplied);
  {
    hxCanvas canvas(FLastPicture);
    PaintTo(canvas, AEvent->region());
  }
  QPainter painter(this);
  painter.drawImage(AEvent->rect(), FLastPicture, AEvent->rect());
}

QImage ThxSpreadSheetControlWidget::Grab()
{
  QImage image(size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  {
    hxCanvas canvas(image);
    PaintTo(canvas, QRegion(rect()));
  }
  // The scroll bars are children: they paint themselves (touch bars over the sheet, without a
  // background of their own).
  QPainter p(&image);
  for (QScrollBar* bar : {ScrollBar(Qt::Horizontal), ScrollBar(Qt::Vertical)})
    if (!bar->isHidden() && bar->width() > 0 && bar->height() > 0) p.drawPixmap(bar->pos(), bar->grab());
  for (ThxTouchScrollBar* bar : {TouchScrollBar(Qt::Horizontal), TouchScrollBar(Qt::Vertical)})
    if (!bar->isHidden() && bar->width() > 0 && bar->height() > 0) bar->render(&p, bar->pos(), QRegion(), QWidget::DrawChildren);
  return image;
}

ThxSpreadSheetCustomViewController* ThxSpreadSheetControlWidget::ActiveController() const
{
  return FActiveControllerGuard.expired() ? nullptr : FActiveController;
}

void ThxSpreadSheetControlWidget::ReleaseActiveController()
{
  FActiveController = nullptr;
  FActiveControllerGuard.reset();
  FPressedButton = Qt::NoButton;
}

void ThxSpreadSheetControlWidget::EndLostPress(Qt::KeyboardModifiers AShift)
{
  ThxSpreadSheetCustomViewController* controller = ActiveController();
  const Qt::MouseButton button = FPressedButton;
  ReleaseActiveController();
  if (controller) Guarded([&] { controller->DoMouseUp(button, AShift, FActivePoint); });
}

ThxSpreadSheetResizeTableItemDragAndDropObject* ThxSpreadSheetControlWidget::ResizeDrag()
{
  if (FResizeDrag && FResizeDragGuard.expired()) FResizeDrag.reset();
  return FResizeDrag.get();
}

ThxSpreadSheetCustomViewController* ThxSpreadSheetControlWidget::ControllerAt(const TPoint& P) const
{
  if (ThxSpreadSheetCustomViewController* active = ActiveController()) return active;
  ThxSpreadSheetCustomView* sheet = FSpreadSheet->ActiveSheet();
  if (sheet && FSpreadSheet->ClientBounds().Contains(P)) return &sheet->Controller();
  return nullptr;
}

QCursor ThxSpreadSheetControlWidget::CursorAt(const QPoint& AWidgetPoint)
{
  const QPoint P = MirroredPoint(AWidgetPoint);
  if (ResizeDrag() && !FResizeDrag->IsFinished()) return SheetCursor(FResizeDrag->GetDragAndDropCursor() == Qt::SplitVCursor ? 2109 : 2110);
  ThxSpreadSheetTableViewInfo* viewInfo = ActiveViewInfo();
  if (!viewInfo) return Qt::ArrowCursor;
  if (ThxSpreadSheetTableViewController* controller = hxSpreadSheetTableViewController(viewInfo->View()))
    if (ThxSpreadSheetCustomDragAndDropObject* drag = controller->DragObject()) return drag->Cursor();
  if (FPageControl->Bounds().Contains(TPoint(P.x(), P.y()))) {
    return FPageControl->HitTest().GetHitCode(pchSplitter) ? Qt::SplitHCursor : Qt::ArrowCursor;
  }
  const int zoom = viewInfo->View()->GetZoomFactor();
  ThxSpreadSheetHitTest hitTest;
  hitTest.SetHitPoint(TPoint(MulDiv(P.x(), 100, zoom), MulDiv(P.y(), 100, zoom)));
  viewInfo->InitHitTest(hitTest);
  if (!hitTest.HitObject()) return Qt::ArrowCursor;
  const int id = hitTest.HitObject()->GetCursor(hitTest);
  // The row header's arrow points into the row, which runs the other way on a mirrored sheet.
  return SheetCursor(Mirrored() && id == 2127 ? 2128 : id);
}

void ThxSpreadSheetControlWidget::mousePressEvent(QMouseEvent* AEvent)
{
  const TPoint p = LayoutPoint(AEvent->position());
  if (FPageControl->MouseDown(AEvent->button(), p)) return;
  ThxSpreadSheetTableViewInfo* viewInfo = ActiveViewInfo();
  if (viewInfo && AEvent->button() == Qt::LeftButton) {
    const int zoom = viewInfo->View()->GetZoomFactor();
    ThxSpreadSheetHitTest hitTest;
    hitTest.SetHitPoint(TPoint(MulDiv(p.X, 100, zoom), MulDiv(p.Y, 100, zoom)));
    viewInfo->InitHitTest(hitTest);
    if (hitTest.GetHitCode(hcResizeArea) && (hitTest.GetHitCode(hcColumnHeader) || hitTest.GetHitCode(hcRowHeader))) {
      FResizeDrag = std::make_unique<ThxSpreadSheetResizeTableItemDragAndDropObject>(viewInfo->View(), hitTest, p);
      FResizeDragGuard = viewInfo->View()->Controller().Guard();
      if (FResizeDrag->IsFinished()) FResizeDrag.reset();
      update();
      return;
    }
  }
  // The outline buttons expand and collapse their groups, whichever controller the sheet has.
  if (viewInfo && AEvent->button() == Qt::LeftButton) {
    const int zoom = viewInfo->View()->GetZoomFactor();
    ThxSpreadSheetHitTest hitTest;
    hitTest.SetHitPoint(TPoint(MulDiv(p.X, 100, zoom), MulDiv(p.Y, 100, zoom)));
    viewInfo->InitHitTest(hitTest);
    if (auto* group = dynamic_cast<ThxSpreadSheetTableViewGroupViewInfo*>(hitTest.HitObject());
        group && hitTest.GetHitCode(hcExpandButton)) {
      ThxSpreadSheetTableItems& items = group->Vertical() ? static_cast<ThxSpreadSheetTableItems&>(viewInfo->View()->Rows())
                                                          : viewInfo->View()->Columns();
      if (group->Level() >= 0) items.Groups().ExpandToLevel(group->Level() - 1);
      else if (group->Group()) group->Group()->ToggleExpanded();
      return;
    }
  }
  // The button of the press before pressed again, or no longer down: that release went elsewhere.
  if (ActiveController() && (AEvent->button() == FPressedButton || !(AEvent->buttons() & FPressedButton)))
    EndLostPress(AEvent->modifiers());
  if (!ActiveController()) {
    FActiveController = ControllerAt(p);
    FActiveControllerGuard = FActiveController ? FActiveController->Guard() : std::weak_ptr<ThxSpreadSheetCustomController* const>();
    FPressedButton = AEvent->button();
  }
  FActivePoint = p;
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  if (ThxSpreadSheetCustomViewController* controller = ActiveController())
    Guarded([&] { controller->DoMouseDown(AEvent->button(), AEvent->modifiers(), p); });
  // Without the keyboard and mouse controller of a worksheet a click still selects the cell.
  ThxSpreadSheetCustomViewController* active = ActiveController();
  if (viewInfo && active && typeid(*active) == typeid(ThxSpreadSheetCustomViewController) && AEvent->button() == Qt::LeftButton) {
    const int zoom = viewInfo->View()->GetZoomFactor();
    int row = -1, column = -1;
    if (viewInfo->GetCellAtPoint(TPoint(MulDiv(p.X, 100, zoom), MulDiv(p.Y, 100, zoom)), row, column, false, true))
      viewInfo->View()->Selection().SelectCell(row, column, AEvent->modifiers());
  }
}

void ThxSpreadSheetControlWidget::mouseMoveEvent(QMouseEvent* AEvent)
{
  const TPoint p = LayoutPoint(AEvent->position());
  if (ResizeDrag()) {
    // Without the button the resize ended where the grid did not see it: it is given up.
    if (!(AEvent->buttons() & Qt::LeftButton)) {
      std::unique_ptr<ThxSpreadSheetResizeTableItemDragAndDropObject> drag = std::move(FResizeDrag);
      drag->EndDragAndDrop(false);
    } else
      FResizeDrag->DragAndDrop(p);
    update();
    return;
  }
  // The mouse moves without the button the sheet holds on to: a modal box took its release.
  if (ActiveController() && !(AEvent->buttons() & FPressedButton)) EndLostPress(AEvent->modifiers());
  // A drag that began on the sheet stays with the sheet over the tab bar.
  if (!ActiveController() && FPageControl->MouseMove(p)) {
    setCursor(CursorAt(AEvent->position().toPoint()));
    return;
  }
  if (ActiveController()) FActivePoint = p;
  if (ThxSpreadSheetCustomViewController* controller = ControllerAt(p)) Guarded([&] { controller->DoMouseMove(AEvent->modifiers(), p); });
  setCursor(CursorAt(AEvent->position().toPoint()));
}

void ThxSpreadSheetControlWidget::mouseReleaseEvent(QMouseEvent* AEvent)
{
  const TPoint p = LayoutPoint(AEvent->position());
  if (ResizeDrag()) {
    std::unique_ptr<ThxSpreadSheetResizeTableItemDragAndDropObject> drag = std::move(FResizeDrag);
    drag->DragAndDrop(p);
    drag->EndDragAndDrop(true);
    update();
    return;
  }
  if (!ActiveController() && FPageControl->MouseUp(AEvent->button(), p)) return;
  if (ThxSpreadSheetCustomViewController* controller = ControllerAt(p))
    Guarded([&] { controller->DoMouseUp(AEvent->button(), AEvent->modifiers(), p); });
  ReleaseActiveController();
}

void ThxSpreadSheetControlWidget::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
  const TPoint p = LayoutPoint(AEvent->position());
  ThxSpreadSheetTableViewInfo* viewInfo = ActiveViewInfo();
  if (viewInfo) {
    const int zoom = viewInfo->View()->GetZoomFactor();
    ThxSpreadSheetHitTest hitTest;
    hitTest.SetHitPoint(TPoint(MulDiv(p.X, 100, zoom), MulDiv(p.Y, 100, zoom)));
    viewInfo->InitHitTest(hitTest);
    if (hitTest.GetHitCode(hcResizeArea))
      if (auto* header = dynamic_cast<ThxSpreadSheetTableViewHeaderCellViewInfo*>(hitTest.HitObject())) {
        header->ApplyBestFit();
        return;
      }
  }
  if (ThxSpreadSheetCustomViewController* controller = ControllerAt(p))
    Guarded([&] { controller->ProcessDblClick(AEvent->button(), AEvent->modifiers(), controller->ToUnzoomed(p)); });
}

void ThxSpreadSheetControlWidget::wheelEvent(QWheelEvent* AEvent)
{
  const TPoint p = LayoutPoint(AEvent->position());
  ThxSpreadSheetCustomViewController* controller = ControllerAt(p);
  bool handled = false;
  if (controller) Guarded([&] { handled = controller->DoMouseWheel(AEvent->modifiers(), AEvent->angleDelta().y(), p); });
  if (handled) {
    update();
    return;
  }
  ThxSpreadSheetCustomView* sheet = FSpreadSheet->ActiveSheet();
  if (!sheet) return;
  if (AEvent->modifiers().testFlag(Qt::ControlModifier)) {
    // Ctrl and the wheel zoom in steps of 10 percent.
    if (auto* table = dynamic_cast<ThxSpreadSheetTableView*>(sheet))
      table->Options().SetZoomFactor(table->Options().ZoomFactor() + AEvent->angleDelta().y() / 120 * 10);
    return;
  }
  const int steps = AEvent->angleDelta().y() / 120 * 3;
  const Qt::Orientation kind = AEvent->modifiers().testFlag(Qt::ShiftModifier) ? Qt::Horizontal : Qt::Vertical;
  int pos = 0;
  for (int i = 0; i < std::abs(steps); ++i) sheet->ViewInfo().Scroll(kind, steps > 0 ? scLineUp : scLineDown, pos);
}

void ThxSpreadSheetControlWidget::keyPressEvent(QKeyEvent* AEvent)
{
  // On a mirrored sheet the arrow keys go the way they point on screen.
  if (Mirrored() && (AEvent->key() == Qt::Key_Left || AEvent->key() == Qt::Key_Right)) {
    QKeyEvent swapped(AEvent->type(), AEvent->key() == Qt::Key_Left ? Qt::Key_Right : Qt::Key_Left, AEvent->modifiers(),
                      AEvent->text(), AEvent->isAutoRepeat(), ushort(AEvent->count()));
    if (!hxSpreadSheetProcessKeyEvent(FSpreadSheet.get(), &swapped)) ProcessKey(&swapped);
    return;
  }
  if (hxSpreadSheetProcessKeyEvent(FSpreadSheet.get(), AEvent)) return;
  ProcessKey(AEvent);
}

void ThxSpreadSheetControlWidget::ProcessKey(QKeyEvent* AEvent)
{
  ThxSpreadSheetCustomView* sheet = FSpreadSheet->ActiveSheet();
  if (!sheet) return;
  int key = AEvent->key();
  FSpreadSheet->DoKeyDown(key, AEvent->modifiers());
  if (key) sheet->Controller().KeyDown(key, AEvent->modifiers());
  for (QChar c : AEvent->text())
    if (c.isPrint()) {
      QChar ch = c;
      sheet->Controller().KeyPress(ch);
    }
}

void ThxSpreadSheetControlWidget::inputMethodEvent(QInputMethodEvent* AEvent)
{
  // A composition (or its result) on the sheet opens the editor over the focused cell as a typed
  // key does, and the editor takes the composition from there.
  auto* controller = hxSpreadSheetTableViewController(FSpreadSheet->ActiveSheetAsTable());
  if (!controller || (AEvent->commitString().isEmpty() && AEvent->preeditString().isEmpty())) {
    QWidget::inputMethodEvent(AEvent);
    return;
  }
  ThxSpreadSheetTableViewEditingController& editing = controller->EditingController();
  if (!editing.IsEditing()) Guarded([&] { editing.ShowEditByComposition(); });
  if (editing.IsEditing() && editing.Edit()) QCoreApplication::sendEvent(editing.Edit(), AEvent);
  else AEvent->ignore();
}

QVariant ThxSpreadSheetControlWidget::inputMethodQuery(Qt::InputMethodQuery AQuery) const
{
  auto* controller = hxSpreadSheetTableViewController(FSpreadSheet->ActiveSheetAsTable());
  if (controller && controller->EditingController().IsEditing() && controller->EditingController().Edit())
    return controller->EditingController().Edit()->inputMethodQuery(AQuery);
  switch (AQuery) {
  case Qt::ImEnabled: return controller != nullptr;
  case Qt::ImHints: return int(Qt::ImhNone);
  case Qt::ImCursorRectangle: {
    // The input method places its window at the focused cell.
    if (!controller) break;
    const ThxSpreadSheetTableView* sheet = FSpreadSheet->ActiveSheetAsTable();
    const TPoint focused = sheet->Selection().FocusedCellPosition();
    return QRectF(controller->CellBounds(focused.Y, focused.X));
  }
  default: break;
  }
  return QWidget::inputMethodQuery(AQuery);
}

void ThxSpreadSheetControlWidget::keyReleaseEvent(QKeyEvent* AEvent)
{
  ThxSpreadSheetCustomView* sheet = FSpreadSheet->ActiveSheet();
  if (!sheet) return;
  int key = AEvent->key();
  sheet->Controller().KeyUp(key, AEvent->modifiers());
}

void ThxSpreadSheetControlWidget::leaveEvent(QEvent* AEvent)
{
  QWidget::leaveEvent(AEvent);
  FPageControl->CalculateHitTest(TPoint(-1, -1));
}

bool ThxSpreadSheetControlWidget::focusNextPrevChild(bool /*ANext*/)
{
  // Tab and Shift+Tab move within the sheet (and the in-place editor commits with them).
  return false;
}

void ThxSpreadSheetControlWidget::contextMenuEvent(QContextMenuEvent* AEvent)
{
  const TPoint p = LayoutPoint(AEvent->pos());
  ThxSpreadSheetCustomPopupMenu* menu = nullptr;
  if (FPageControl->Visible() && FPageControl->Bounds().Contains(p)) {
    if (!FTabPopupMenu) FTabPopupMenu = std::make_unique<ThxSpreadSheetBuiltInPageControlTabPopupMenu>(FSpreadSheet.get());
    menu = FTabPopupMenu.get();
  } else if (FSpreadSheet->ClientBounds().Contains(p) && dynamic_cast<ThxSpreadSheetTableView*>(FSpreadSheet->ActiveSheet())) {
    if (!FTablePopupMenu) FTablePopupMenu = std::make_unique<ThxSpreadSheetBuiltInTableViewPopupMenu>(FSpreadSheet.get());
    menu = FTablePopupMenu.get();
  }
  if (!menu) return;
  // Hints stay away while the menu is open (its command may delete the sheet, and the controller with it).
  auto* controller = hxSpreadSheetTableViewController(dynamic_cast<ThxSpreadSheetTableView*>(FSpreadSheet->ActiveSheet()));
  const std::weak_ptr<ThxSpreadSheetCustomController* const> guard =
    controller ? controller->Guard() : std::weak_ptr<ThxSpreadSheetCustomController* const>();
  if (controller) controller->CellHintController().LockHint();
  Guarded([&] { menu->Popup(ToPoint(AEvent->pos()), this); });
  if (controller && !guard.expired()) controller->CellHintController().UnlockHint();
  update();
}
