#include "spreadsheet/core/input/spreadsheet_container_drag.h"

#include "spreadsheet/core/input/spreadsheet_input_commands.h"
#include "spreadsheet/core/input/spreadsheet_table_view_controller.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/history/spreadsheet_history.h"
#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/view/spreadsheet_container_view_infos.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"
#include "spreadsheet/foundation/spreadsheet_references.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The item whose span holds APos (sheet pixels), or -1 outside the sheet.
int ItemAtPosition(const ThxSpreadSheetTableItems& AItems, qint64 APos, int AMaxIndex)
{
  if (APos < 0 || APos >= AItems.GetPosition(AMaxIndex + 1)) return -1;
  int low = 0, high = AMaxIndex;
  while (low < high) {
    const int mid = low + (high - low + 1) / 2;
    if (AItems.GetPosition(mid) <= APos) low = mid;
    else high = mid - 1;
  }
  return low;
}

ThxSpreadSheetHistory* RecordingHistory(ThxSpreadSheetTableView* AView)
{
  auto* history = dynamic_cast<ThxSpreadSheetHistory*>(&AView->SpreadSheet()->History());
  return history && history->CanAddCommand() ? history : nullptr;
}

// Runs AChange on the container as one recorded change.
template <class F>
void ChangeContainer(ThxSpreadSheetContainer* AContainer, F AChange)
{
  AContainer->BeginChanging();
  try {
    AChange();
  } catch (...) {
    AContainer->EndChanging();
    throw;
  }
  AContainer->EndChanging();
}

bool IsCorner(ThxSpreadSheetSizingMarker AMarker)
{
  return AMarker == smTopLeft || AMarker == smTopRight || AMarker == smBottomRight || AMarker == smBottomLeft;
}
bool IsRight(ThxSpreadSheetSizingMarker AMarker) { return AMarker == smTopRight || AMarker == smRight || AMarker == smBottomRight; }
bool IsLeft(ThxSpreadSheetSizingMarker AMarker) { return AMarker == smLeft || AMarker == smTopLeft || AMarker == smBottomLeft; }
bool IsTop(ThxSpreadSheetSizingMarker AMarker) { return AMarker == smTopLeft || AMarker == smTop || AMarker == smTopRight; }
bool IsBottom(ThxSpreadSheetSizingMarker AMarker) { return AMarker == smBottomRight || AMarker == smBottom || AMarker == smBottomLeft; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Base

ThxSpreadSheetContainerCustomDragAndDropObject::ThxSpreadSheetContainerCustomDragAndDropObject(ThxSpreadSheetTableViewController* AController,
                                                                                               ThxSpreadSheetContainerViewInfo* AViewInfo)
  : ThxSpreadSheetCustomDragAndDropObject(AController), FViewInfo(AViewInfo)
{
}

ThxSpreadSheetContainerCustomDragAndDropObject::~ThxSpreadSheetContainerCustomDragAndDropObject()
{
  // A drag left without its end (an exception) closes its history step unrecorded.
  if (FActionOpen)
    if (auto* history = dynamic_cast<ThxSpreadSheetHistory*>(&View()->SpreadSheet()->History())) history->EndAction(true);
}

ThxSpreadSheetContainer* ThxSpreadSheetContainerCustomDragAndDropObject::Container() const { return FViewInfo->Container(); }

ThxSpreadSheetTableViewInfo* ThxSpreadSheetContainerCustomDragAndDropObject::Layout() const { return FViewInfo->ViewInfo(); }

TPoint ThxSpreadSheetContainerCustomDragAndDropObject::ContentOrigin() const { return Layout()->GetContentOrigin(); }

TPoint ThxSpreadSheetContainerCustomDragAndDropObject::ToSheet(const TPoint& P) const { return P + FPaneOffset + ContentOrigin(); }

TRect ThxSpreadSheetContainerCustomDragAndDropObject::ViewInfoSheetBounds() const
{
  const TPoint origin = ContentOrigin();
  return FViewInfo->BoundsRaw().Offset(origin.X, origin.Y);
}

void ThxSpreadSheetContainerCustomDragAndDropObject::SetViewInfoBounds(const TRect& R)
{
  const TRect bounds = Container()->Calculator().ValidateBounds(R);
  const TPoint origin = ContentOrigin();
  FViewInfo->CalculateWithBounds(bounds.Offset(-origin.X, -origin.Y));
}

void ThxSpreadSheetContainerCustomDragAndDropObject::InvalidateRects(const TRect& R1, const TRect& R2)
{
  for (const TRect& r : {R1, R2})
    if (!r.IsEmpty()) View()->InvalidateRect(Layout()->ContentRectToScreenRect(r.Inflated(1, 1)));
}

void ThxSpreadSheetContainerCustomDragAndDropObject::BeginDragAndDrop(const TPoint& P)
{
  ThxSpreadSheetTableViewInfo* layout = Layout();
  FPaneOffset = layout->GetPaneOffset(layout->GetPaneAtPoint(P));
  FCapturePoint = ToSheet(P);
  FBounds = ViewInfoSheetBounds();
  FViewInfo->SetIsDragging(true);
  // Whatever the drag changes (a copy made, moved and dropped included) is one history step.
  if (ThxSpreadSheetHistory* history = RecordingHistory(View())) {
    history->BeginAction(hxSpreadSheetHistoryActionClass<ThxSpreadSheetHistoryDragAndDropAction>());
    FActionOpen = true;
  }
}

bool ThxSpreadSheetContainerCustomDragAndDropObject::HasChanges() const { return ViewInfoSheetBounds() != FBounds; }

void ThxSpreadSheetContainerCustomDragAndDropObject::ApplyChanges() { Container()->Calculator().UpdateAnchors(ViewInfoSheetBounds()); }

void ThxSpreadSheetContainerCustomDragAndDropObject::EndDragAndDrop(bool AAccepted)
{
  bool changed = false;
  auto finish = [&] {
    FViewInfo->SetAlpha(255);
    FViewInfo->SetIsDragging(false);
    ThxCustomSpreadSheet* spreadSheet = View()->SpreadSheet();
    spreadSheet->BeginUpdate();
    // A drag that changed nothing leaves the workbook unmodified; the layout is rebuilt anyway.
    spreadSheet->AddChanges(changed ? ThxSpreadSheetChanges{sscLayout, sscModified} : ThxSpreadSheetChanges{sscLayout});
    spreadSheet->EndUpdate();
    if (FActionOpen) {
      FActionOpen = false;
      if (auto* history = dynamic_cast<ThxSpreadSheetHistory*>(&spreadSheet->History())) history->EndAction(!changed);
    }
  };
  try {
    if (AAccepted && HasChanges()) {
      ChangeContainer(Container(), [this] { ApplyChanges(); });
      changed = true;
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

bool ThxSpreadSheetContainerCustomDragAndDropObject::GetSnapOffset(const TPoint& P, int& ADX, int& ADY) const
{
  ThxSpreadSheetTableView* view = View();
  const int column = ItemAtPosition(view->Columns(), P.X, hxSpreadSheetMaxColumnIndex);
  const int row = ItemAtPosition(view->Rows(), P.Y, hxSpreadSheetMaxRowIndex);
  if (column < 0 || row < 0) return false;
  const TRect area = view->MergedCells().ExpandArea(column, row);
  const qint64 left = view->Columns().GetPosition(area.Left), right = view->Columns().GetPosition(area.Right + 1);
  const qint64 top = view->Rows().GetPosition(area.Top), bottom = view->Rows().GetPosition(area.Bottom + 1);
  ADX = int((2 * P.X > left + right ? right : left) - P.X);
  ADY = int((2 * P.Y > top + bottom ? bottom : top) - P.Y);
  return true;
}

void ThxSpreadSheetContainerCustomDragAndDropObject::SnapToCells(TRect& R) const
{
  bool hasX = false, hasY = false;
  int dx = 0, dy = 0;
  for (const TPoint& corner : {R.TopLeft(), TPoint(R.Right, R.Bottom)}) {
    int cx = 0, cy = 0;
    if (!GetSnapOffset(corner, cx, cy)) continue;
    if (!hasX || std::abs(cx) < std::abs(dx)) dx = cx;
    if (!hasY || std::abs(cy) < std::abs(dy)) dy = cy;
    hasX = hasY = true;
  }
  R = R.Offset(dx, dy);
}

// ---------------------------------------------------------------------------------------------
// Moving

void ThxSpreadSheetContainerCustomMoveDragAndDropObject::ConstrainToAxis(TRect& ARect) const
{
  const TPoint c((ARect.Left + ARect.Right) / 2, (ARect.Top + ARect.Bottom) / 2);
  const TPoint c0 = PivotPoint();
  if (std::abs(c.Y - c0.Y) > std::abs(c.X - c0.X)) ARect = FBounds.Offset(0, c.Y - c0.Y);
  else ARect = FBounds.Offset(c.X - c0.X, 0);
}

void ThxSpreadSheetContainerCustomMoveDragAndDropObject::MoveTo(const TPoint& ASheetPoint, Qt::KeyboardModifiers AShift)
{
  const TRect before = FViewInfo->RealDrawingBounds();
  TRect r = FBounds.Offset(ASheetPoint.X - FCapturePoint.X, ASheetPoint.Y - FCapturePoint.Y);
  if (AShift & Qt::AltModifier) SnapToCells(r);
  if (AShift & Qt::ShiftModifier) ConstrainToAxis(r);
  SetViewInfoBounds(r);
  InvalidateRects(before, FViewInfo->RealDrawingBounds());
}

ThxSpreadSheetClonedContainerMoveDragAndDropObject::ThxSpreadSheetClonedContainerMoveDragAndDropObject(
  ThxSpreadSheetTableViewController* AController, ThxSpreadSheetContainerViewInfo* AViewInfo, const TPoint& ACapturePoint,
  const TPoint& APaneOffset)
  : ThxSpreadSheetContainerCustomMoveDragAndDropObject(AController, AViewInfo)
{
  // The copy's drag runs inside the dragged object's history step: it opens none of its own.
  FPaneOffset = APaneOffset;
  FCapturePoint = ACapturePoint;
  FBounds = ViewInfoSheetBounds();
  FViewInfo->SetIsDragging(true);
  FViewInfo->SetAlpha(150);
}

void ThxSpreadSheetClonedContainerMoveDragAndDropObject::DragAndDrop(const TPoint& P, Qt::KeyboardModifiers AShift, bool& AAccepted)
{
  AAccepted = true;
  MoveTo(ToSheet(P), AShift);
}

ThxSpreadSheetContainerMoveDragAndDropObject::~ThxSpreadSheetContainerMoveDragAndDropObject() = default;

void ThxSpreadSheetContainerMoveDragAndDropObject::BeginDragAndDrop(const TPoint& P)
{
  ThxSpreadSheetContainerCustomMoveDragAndDropObject::BeginDragAndDrop(P);
  FViewInfo->SetAlpha(255);
}

void ThxSpreadSheetContainerMoveDragAndDropObject::SetMoveClone(bool AValue, const TPoint& P)
{
  if (AValue == MoveClone()) return;
  ThxSpreadSheetContainers& containers = View()->Containers();
  ThxSpreadSheetContainerViewInfoList& viewInfos = Layout()->ContainerViewInfos();
  if (AValue) {
    ThxSpreadSheetContainerClass containerClass = hxSpreadSheetContainerClassByName(Container()->ClassName());
    if (!containerClass) return;
    ThxSpreadSheetContainer* clone = containers.Add(containerClass);
    FClonedContainer = clone;
    clone->Assign(*Container());
    // The dragged object goes back to its place; the copy takes over from where the drag began.
    MoveTo(FCapturePoint, {});
    ThxSpreadSheetContainerViewInfo* cloneViewInfo = viewInfos.AddContainer(clone);
    FClonedContainerDragAndDropObject =
      std::make_unique<ThxSpreadSheetClonedContainerMoveDragAndDropObject>(Controller(), cloneViewInfo, FCapturePoint, FPaneOffset);
    bool accepted = true;
    FClonedContainerDragAndDropObject->DragAndDrop(P, {}, accepted);
  } else {
    std::unique_ptr<ThxSpreadSheetClonedContainerMoveDragAndDropObject> drag = std::move(FClonedContainerDragAndDropObject);
    ThxSpreadSheetContainer* clone = FClonedContainer;
    FClonedContainer = nullptr;
    if (drag) {
      InvalidateRects(drag->ViewInfo()->RealDrawingBounds(), TRect());
      drag->ViewInfo()->SetIsDragging(false);
    }
    viewInfos.Remove(clone);
    drag.reset();
    containers.Delete(clone);
  }
}

void ThxSpreadSheetContainerMoveDragAndDropObject::DragAndDrop(const TPoint& P, Qt::KeyboardModifiers AShift, bool& AAccepted)
{
  AAccepted = true;
  if (ToSheet(P) != FCapturePoint) FMoved = true;
  const bool clone = (AShift & Qt::ControlModifier) && Container()->CanClone();
  SetMoveClone(clone, P);
  if (FClonedContainerDragAndDropObject) FClonedContainerDragAndDropObject->DragAndDrop(P, AShift, AAccepted);
  else MoveTo(ToSheet(P), AShift);
}

bool ThxSpreadSheetContainerMoveDragAndDropObject::HasChanges() const
{
  return FClonedContainer != nullptr || ThxSpreadSheetContainerCustomMoveDragAndDropObject::HasChanges();
}

void ThxSpreadSheetContainerMoveDragAndDropObject::EndDragAndDrop(bool AAccepted)
{
  // The end rebuilds the layout, which frees the view info: the container is taken first.
  ThxSpreadSheetContainer* container = Container();
  ThxSpreadSheetContainer* dropped = nullptr;
  if (FClonedContainerDragAndDropObject) {
    if (AAccepted) {
      FClonedContainerDragAndDropObject->EndDragAndDrop(true);
      FClonedContainerDragAndDropObject.reset();
      dropped = FClonedContainer;
    } else {
      SetMoveClone(false, TPoint());
    }
  }
  // The dragged object itself stayed when a copy was moved; the copy's change makes the step.
  if (dropped) {
    const TRect bounds = FBounds;
    SetViewInfoBounds(bounds);
  }
  ThxSpreadSheetContainerCustomMoveDragAndDropObject::EndDragAndDrop(AAccepted);
  if (dropped) {
    FClonedContainer = nullptr;
    dropped->SetFocused(true);
  }
  // A click without a move follows the object's hyperlink.
  if (AAccepted && !FMoved && !dropped)
    if (ThxSpreadSheetHyperlink* link = container->Hyperlink()) hxSpreadSheetInputCommands().ExecuteHyperlink(View(), link);
}

// ---------------------------------------------------------------------------------------------
// Resizing

ThxSpreadSheetContainerResizeDragAndDropObject::ThxSpreadSheetContainerResizeDragAndDropObject(ThxSpreadSheetTableViewController* AController,
                                                                                               ThxSpreadSheetContainerViewInfo* AViewInfo,
                                                                                               ThxSpreadSheetSizingMarker AMarker)
  : ThxSpreadSheetContainerCustomDragAndDropObject(AController, AViewInfo), FMarker(AMarker)
{
}

Qt::CursorShape ThxSpreadSheetContainerResizeDragAndDropObject::Cursor() const
{
  switch (ThxSpreadSheetContainerSelectionCellViewInfo::SizeCursor(FMarker, Container()->Transform().RotationAngle())) {
  case crhxSizeNS: return Qt::SizeVerCursor;
  case crhxSizeNWSE: return Qt::SizeFDiagCursor;
  case crhxSizeNESW: return Qt::SizeBDiagCursor;
  default: return Qt::SizeHorCursor;
  }
}

void ThxSpreadSheetContainerResizeDragAndDropObject::BeginDragAndDrop(const TPoint& P)
{
  ThxSpreadSheetContainerCustomDragAndDropObject::BeginDragAndDrop(P);
  const TPoint content = P + FPaneOffset;
  FObjectCapturePoint = FViewInfo->ToObject(QPointF(content.X, content.Y));
  FKeepAspectUsingCornerHandles = Container()->KeepAspectUsingCornerHandles();
  FViewInfo->SetAlpha(150);
}

QRectF ThxSpreadSheetContainerResizeDragAndDropObject::ResizedRect(const TRect& ABounds, ThxSpreadSheetSizingMarker AMarker, double ADX,
                                                                  double ADY, bool AKeepAspect, bool AKeepCenter)
{
  const auto resize = [&](double dx, double dy) {
    double left = ABounds.Left, top = ABounds.Top, right = ABounds.Right, bottom = ABounds.Bottom;
    if (IsRight(AMarker)) {
      right += dx;
      if (AKeepCenter) left -= dx;
    }
    if (IsTop(AMarker)) {
      top += dy;
      if (AKeepCenter) bottom -= dy;
    }
    if (IsLeft(AMarker)) {
      left += dx;
      if (AKeepCenter) right -= dx;
    }
    if (IsBottom(AMarker)) {
      bottom += dy;
      if (AKeepCenter) top -= dy;
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
  };
  const double w0 = ABounds.Width(), h0 = ABounds.Height();
  if (AKeepAspect && IsCorner(AMarker) && w0 != 0 && h0 != 0) {
    const double k = h0 / w0;
    const QRectF r = resize(ADX, ADY);
    const double w = r.width(), h = r.height();
    if (std::abs(w) * k > std::abs(h)) {
      double d = std::abs(w) - w0;
      if (AKeepCenter) d /= 2;
      const double s = IsBottom(AMarker) ? 1 : -1;
      ADY = s * k * d;
      if (h < 0 && !AKeepCenter) ADY = -s * (2 * h0 + k * d);
    } else {
      double d = std::abs(h) - h0;
      if (AKeepCenter) d /= 2;
      const double s = IsRight(AMarker) ? 1 : -1;
      ADX = s * d / k;
      if (w < 0 && !AKeepCenter) ADX = -s * (2 * w0 + d / k);
    }
  }
  return resize(ADX, ADY);
}

void ThxSpreadSheetContainerResizeDragAndDropObject::DragAndDrop(const TPoint& P, Qt::KeyboardModifiers AShift, bool& AAccepted)
{
  AAccepted = true;
  FAlignToCells = AShift & Qt::AltModifier;
  FKeepCenterPointer = AShift & Qt::ControlModifier;
  const TRect before = FViewInfo->RealDrawingBounds();
  const TPoint origin = ContentOrigin();
  const TRect bounds = FBounds.Offset(-origin.X, -origin.Y);
  const TPoint content = P + FPaneOffset;
  const QPointF moved = FViewInfo->ToObject(QPointF(content.X, content.Y)) - FObjectCapturePoint;
  double dx = moved.x(), dy = moved.y();
  if (FAlignToCells) {
    const QRectF r = ResizedRect(bounds, FMarker, dx, dy, false, FKeepCenterPointer);
    QPointF corner = r.topLeft();
    switch (FMarker) {
    case smTop:
    case smTopRight: corner = r.topRight(); break;
    case smRight:
    case smBottomRight: corner = r.bottomRight(); break;
    case smBottom:
    case smBottomLeft: corner = r.bottomLeft(); break;
    default: break;
    }
    int sx = 0, sy = 0;
    if (GetSnapOffset(TPoint(int(std::lround(corner.x())) + origin.X, int(std::lround(corner.y())) + origin.Y), sx, sy)) {
      if (FMarker != smTop && FMarker != smBottom) dx += sx;
      if (FMarker != smLeft && FMarker != smRight) dy += sy;
    }
  }
  const QRectF r = ResizedRect(bounds, FMarker, dx, dy, FKeepAspectUsingCornerHandles, FKeepCenterPointer);
  if (Container()->IsRotationSupported()) {
    const ThxSpreadSheetContainerTransform& transform = Container()->Transform();
    FViewInfo->SetFlipHorz(transform.FlipHorizontally() != (r.left() > r.right()));
    FViewInfo->SetFlipVert(transform.FlipVertically() != (r.top() > r.bottom()));
  }
  // The bounds stay: the drawing still turns about the old centre until the drop.
  FViewInfo->SetContentBounds(r.normalized());
  InvalidateRects(before, FViewInfo->RealDrawingBounds());
}

void ThxSpreadSheetContainerResizeDragAndDropObject::ApplyResizedBounds()
{
  const QRectF content = FViewInfo->ContentBounds();
  QPointF m = content.topLeft(), f = content.bottomRight();
  switch (FMarker) {
  case smTopRight:
  case smRight:
    m = content.topRight();
    f = content.bottomLeft();
    break;
  case smBottomRight:
  case smBottom:
    m = content.bottomRight();
    f = content.topLeft();
    break;
  case smLeft:
  case smBottomLeft:
    m = content.bottomLeft();
    f = content.topRight();
    break;
  default: break;
  }
  // Both corners where the screen showed them, turned back about their midpoint: the corner
  // opposite the handle stays in place on the screen.
  const TPoint origin = ContentOrigin();
  const QTransform toSheet = FViewInfo->TransformMatrix() * QTransform::fromTranslate(origin.X, origin.Y);
  m = toSheet.map(m);
  f = toSheet.map(f);
  const QPointF mid = (m + f) / 2;
  const QTransform back =
    QTransform().translate(mid.x(), mid.y()).rotate(-Container()->Transform().RotationAngle()).translate(-mid.x(), -mid.y());
  const QRectF r = QRectF(back.map(m), back.map(f)).normalized();
  SetViewInfoBounds(TRect(int(std::floor(r.left() + 1e-6)), int(std::floor(r.top() + 1e-6)), int(std::ceil(r.right() - 1e-6)),
                          int(std::ceil(r.bottom() - 1e-6))));
}

bool ThxSpreadSheetContainerResizeDragAndDropObject::HasChanges() const
{
  const ThxSpreadSheetContainerTransform& transform = Container()->Transform();
  return ThxSpreadSheetContainerCustomDragAndDropObject::HasChanges() ||
         (Container()->IsRotationSupported() &&
          (FViewInfo->FlipHorz() != transform.FlipHorizontally() || FViewInfo->FlipVert() != transform.FlipVertically()));
}

void ThxSpreadSheetContainerResizeDragAndDropObject::EndDragAndDrop(bool AAccepted)
{
  const bool flipHorz = FViewInfo->FlipHorz(), flipVert = FViewInfo->FlipVert();
  if (AAccepted) {
    try {
      ApplyResizedBounds();
    } catch (...) {
      ThxSpreadSheetContainerCustomDragAndDropObject::EndDragAndDrop(false);
      throw;
    }
  }
  ThxSpreadSheetContainer* container = Container();
  if (AAccepted && HasChanges() && container->IsRotationSupported()) {
    // The flips go with the new bounds in the same step.
    ChangeContainer(container, [&] {
      container->Transform().SetFlipHorizontally(flipHorz);
      container->Transform().SetFlipVertically(flipVert);
      ThxSpreadSheetContainerCustomDragAndDropObject::EndDragAndDrop(true);
    });
    return;
  }
  ThxSpreadSheetContainerCustomDragAndDropObject::EndDragAndDrop(AAccepted);
}

// ---------------------------------------------------------------------------------------------
// Rotating

double ThxSpreadSheetContainerRotateDragAndDropObject::AngleBetween(const QPointF& APivot, const QPointF& A, const QPointF& B, bool ASteps)
{
  const QPointF a = A - APivot, b = B - APivot;
  const double lengths = std::hypot(a.x(), a.y()) * std::hypot(b.x(), b.y());
  if (lengths == 0) return std::nan("");
  const double cosine = std::clamp((a.x() * b.x() + a.y() * b.y()) / lengths, -1.0, 1.0);
  double angle = std::abs(cosine - 1) < 1e-12 ? 0 : std::acos(cosine) * 180 / std::numbers::pi;
  if (B.x() < A.x()) angle = -angle;
  if (ASteps) angle = 15 * std::round(angle / 15);
  return angle;
}

void ThxSpreadSheetContainerRotateDragAndDropObject::BeginDragAndDrop(const TPoint& P)
{
  ThxSpreadSheetContainerCustomDragAndDropObject::BeginDragAndDrop(P);
  const TPoint origin = ContentOrigin();
  const TPoint content = P + FPaneOffset;
  FUprightCapturePoint = FViewInfo->ToObject(QPointF(content.X, content.Y)) + QPointF(origin.X, origin.Y);
  FCapturePoint = TPoint(int(std::lround(FUprightCapturePoint.x())), int(std::lround(FUprightCapturePoint.y())));
  FViewInfo->SetAlpha(150);
}

void ThxSpreadSheetContainerRotateDragAndDropObject::DragAndDrop(const TPoint& P, Qt::KeyboardModifiers AShift, bool& AAccepted)
{
  AAccepted = true;
  const TPoint pivot = PivotPoint(), sheet = ToSheet(P);
  const double angle =
    AngleBetween(QPointF(pivot.X, pivot.Y), FUprightCapturePoint, QPointF(sheet.X, sheet.Y), AShift & Qt::ShiftModifier);
  if (std::isnan(angle)) return;
  const TRect before = FViewInfo->RealDrawingBounds();
  FViewInfo->SetRotationAngle(angle);
  InvalidateRects(before, FViewInfo->RealDrawingBounds());
}

bool ThxSpreadSheetContainerRotateDragAndDropObject::HasChanges() const
{
  return std::abs(FViewInfo->RotationAngle() - Container()->Transform().RotationAngle()) > 1e-9;
}

void ThxSpreadSheetContainerRotateDragAndDropObject::ApplyChanges()
{
  // Inside the change the angle alone moves no anchor: the bounds are anchored again under it.
  Container()->Transform().SetRotationAngle(FViewInfo->RotationAngle());
  Container()->Calculator().UpdateAnchors(FBounds);
}

void ThxSpreadSheetContainerRotateDragAndDropObject::EndDragAndDrop(bool AAccepted)
{
  ThxSpreadSheetContainerCustomDragAndDropObject::EndDragAndDrop(AAccepted);
}

// ---------------------------------------------------------------------------------------------
// Presses and keys

namespace {

ThxSpreadSheetContainerViewInfo* HitContainerViewInfo(const ThxSpreadSheetTableViewHitTest& AHitTest)
{
  if (auto* selection = dynamic_cast<ThxSpreadSheetContainerSelectionCellViewInfo*>(AHitTest.ViewInfo))
    return selection->ContainerViewInfo();
  return dynamic_cast<ThxSpreadSheetContainerViewInfo*>(AHitTest.ViewInfo);
}

}  // namespace

std::unique_ptr<ThxSpreadSheetCustomDragAndDropObject> hxSpreadSheetCreateContainerDragObject(ThxSpreadSheetTableViewController* AController,
                                                                                            const ThxSpreadSheetTableViewHitTest& AHitTest)
{
  ThxSpreadSheetContainerViewInfo* viewInfo = HitContainerViewInfo(AHitTest);
  if (!viewInfo) return nullptr;
  ThxSpreadSheetContainer* container = viewInfo->Container();
  if (AHitTest.HitObject == hokContainer)
    return container->CanMove() ? std::make_unique<ThxSpreadSheetContainerMoveDragAndDropObject>(AController, viewInfo) : nullptr;
  if (AHitTest.HitObjectData < 0)
    return container->CanRotate() ? std::make_unique<ThxSpreadSheetContainerRotateDragAndDropObject>(AController, viewInfo) : nullptr;
  if (!container->CanResize() || AHitTest.HitObjectData > smBottomLeft) return nullptr;
  return std::make_unique<ThxSpreadSheetContainerResizeDragAndDropObject>(AController, viewInfo,
                                                                          ThxSpreadSheetSizingMarker(AHitTest.HitObjectData));
}

void hxSpreadSheetFocusHitContainer(const ThxSpreadSheetTableViewHitTest& AHitTest)
{
  if (ThxSpreadSheetContainerViewInfo* viewInfo = HitContainerViewInfo(AHitTest)) viewInfo->Container()->SetFocused(true);
}

bool hxSpreadSheetProcessContainerKeyDown(ThxSpreadSheetTableView* AView, int AKey, Qt::KeyboardModifiers AShift)
{
  ThxSpreadSheetContainers& containers = AView->Containers();
  ThxSpreadSheetContainer* container = containers.FocusedContainer();
  if (!container) return false;
  const Qt::KeyboardModifiers s = AShift & (Qt::ShiftModifier | Qt::AltModifier);
  switch (AKey) {
  case Qt::Key_Tab:
  case Qt::Key_Backtab: {
    const bool forward = AKey == Qt::Key_Tab && !(s & Qt::ShiftModifier);
    ThxSpreadSheetContainer* next = container;
    do {
      next = forward ? containers.GetNextVisibleContainer(next) : containers.GetPrevVisibleContainer(next);
    } while (next && !next->CanFocusViaKeyboard());
    if (!next) {
      for (int i = 0; i < containers.Count() && !next; ++i) {
        ThxSpreadSheetContainer* candidate = containers[forward ? i : containers.Count() - 1 - i];
        if (candidate->Visible() && candidate->CanFocusViaKeyboard()) next = candidate;
      }
    }
    if (next) next->SetFocused(true);
    return true;
  }
  case Qt::Key_Escape: containers.SetFocusedContainer(nullptr); return true;
  case Qt::Key_Left:
  case Qt::Key_Right: {
    const int step = AKey == Qt::Key_Left ? -1 : 1;
    if (s == Qt::AltModifier) {
      if (container->CanRotate())
        ChangeContainer(container, [&] {
          const TRect bounds = container->Calculator().CalculateBounds();
          container->Transform().SetRotationAngle(container->Transform().RotationAngle() + 15 * step);
          container->Calculator().UpdateAnchors(bounds);
        });
    } else if (s == Qt::ShiftModifier) {
      if (container->CanResize()) ChangeContainer(container, [&] { container->Calculator().ResizeBySteps(step, 0); });
    } else if (s == Qt::KeyboardModifiers()) {
      if (container->CanMove()) ChangeContainer(container, [&] { container->Calculator().OffsetBounds(step, 0, step, 0); });
    }
    return true;
  }
  case Qt::Key_Up:
  case Qt::Key_Down: {
    const int step = AKey == Qt::Key_Up ? -1 : 1;
    if (s == Qt::ShiftModifier) {
      if (container->CanResize()) ChangeContainer(container, [&] { container->Calculator().ResizeBySteps(0, step); });
    } else if (s == Qt::KeyboardModifiers()) {
      if (container->CanMove()) ChangeContainer(container, [&] { container->Calculator().OffsetBounds(0, step, 0, step); });
    }
    return true;
  }
  case Qt::Key_Delete:
    // A protected sheet keeps its objects unless it allows editing them.
    if (!(AShift & Qt::ShiftModifier) && AView->CanEditContainers()) containers.Delete(container);
    return !(AShift & Qt::ShiftModifier);
  default: return false;
  }
}
