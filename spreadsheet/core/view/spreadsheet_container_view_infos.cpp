#include "spreadsheet/core/view/spreadsheet_container_view_infos.h"

#include "platform/widgets/unmirrored_canvas_scope.h"

#include "platform/core/canvas_paths.h"

#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/workbook/spreadsheet_cursors.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"
#include "spreadsheet/foundation/spreadsheet_patterns.h"

#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

TRect United(const TRect& A, const TRect& B)
{
  if (A.IsEmpty()) return B;
  if (B.IsEmpty()) return A;
  return TRect(std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom));
}

QRectF ToRectF(const TRect& R) { return QRectF(R.Left, R.Top, R.Width(), R.Height()); }

// The bounding box of a rectangle under a transform, rounded outwards.
TRect MappedBounds(const QTransform& ATransform, const QRectF& R)
{
  const QRectF m = ATransform.mapRect(R);
  return TRect(int(std::floor(m.left())), int(std::floor(m.top())), int(std::ceil(m.right())), int(std::ceil(m.bottom())));
}

bool Antialiasing(const ThxSpreadSheetTableViewInfo* ALayout) { return ALayout->OptionsView().Antialiasing(); }

}  // namespace

QBrush hxSpreadSheetQBrush(const ThxGPBrush& ABrush, const QRectF& ARect)
{
  switch (ABrush.Style()) {
  case gpbsClear: return Qt::NoBrush;
  case gpbsTexture:
    if (ABrush.Texture().isNull()) return Qt::NoBrush;
    return QBrush(ABrush.Texture());
  case gpbsGradient: {
    std::vector<ThxGPGradientPoint> points = ABrush.GradientPoints();
    if (points.empty()) return QBrush(hxAlphaColorToQColor(ABrush.Color()));
    std::stable_sort(points.begin(), points.end(), [](const auto& A, const auto& B) { return A.Offset < B.Offset; });
    QGradientStops stops;
    for (const ThxGPGradientPoint& point : points)
      stops.append({std::clamp(double(point.Offset), 0.0, 1.0), hxAlphaColorToQColor(point.Color)});
    return QBrush(hxCanvasLinearGradient(ARect, ThxCanvasGradientMode(ABrush.GradientMode()), stops));
  }
  default: return QBrush(hxAlphaColorToQColor(ABrush.Color()));
  }
}

QPen hxSpreadSheetQPen(const ThxGPPen& APen, const QRectF& ARect)
{
  if (APen.IsEmpty()) return Qt::NoPen;
  QPen pen(hxSpreadSheetQBrush(APen.Brush(), ARect), APen.Width());
  switch (APen.Style()) {
  case gppsDash: pen.setStyle(Qt::DashLine); break;
  case gppsDot: pen.setStyle(Qt::DotLine); break;
  case gppsDashDot: pen.setStyle(Qt::DashDotLine); break;
  case gppsDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
  default: pen.setStyle(Qt::SolidLine); break;
  }
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

// ---------------------------------------------------------------------------------------------
// Container view info

ThxSpreadSheetContainerViewInfo::ThxSpreadSheetContainerViewInfo(ThxSpreadSheetContainer* AOwner, ThxSpreadSheetTableViewInfo* ALayout)
  : ThxSpreadSheetTableViewCustomCellViewInfo(ALayout)
{
  FOwner = AOwner;
  FSupportedDrawingStages = ThxSpreadSheetDrawingStages{dsFirst};
}

ThxSpreadSheetContainerViewInfo::~ThxSpreadSheetContainerViewInfo() = default;

void ThxSpreadSheetContainerViewInfo::SetAlpha(int AValue)
{
  AValue = std::clamp(AValue, 0, 255);
  if (AValue == FAlpha) return;
  FAlpha = AValue;
  UpdateState();
  Invalidate();
}

void ThxSpreadSheetContainerViewInfo::SetIsDragging(bool AValue)
{
  if (AValue == FIsDragging) return;
  FIsDragging = AValue;
  FCanDrawSelection = !AValue;
  Invalidate();
}

void ThxSpreadSheetContainerViewInfo::SetContentBounds(const QRectF& AValue)
{
  if (AValue == FContentBounds) return;
  FContentBounds = AValue;
  ContentBoundsChanged();
}

void ThxSpreadSheetContainerViewInfo::SetRotationAngle(double AValue)
{
  if (AValue == FRotationAngle) return;
  FRotationAngle = AValue;
  CalculateTransform();
  CalculateSelectionBounds();
  CalculateVisibility();
}

void ThxSpreadSheetContainerViewInfo::SetSelected(bool AValue)
{
  if (AValue == Selected()) return;
  if (AValue) {
    FSelection = std::make_unique<ThxSpreadSheetContainerSelectionCellViewInfo>(this);
    CalculateSelectionBounds();
  } else {
    FSelection->Invalidate();
    FSelection.reset();
  }
  CalculateVisibility();
}

TRect ThxSpreadSheetContainerViewInfo::RealBounds() const
{
  const QRectF r = FTransformMatrix.mapRect(FContentBounds);
  return TRect(int(std::lround(r.left())), int(std::lround(r.top())), int(std::lround(r.right())), int(std::lround(r.bottom())));
}

TRect ThxSpreadSheetContainerViewInfo::RealDrawingBounds() const
{
  const double grow = std::ceil(BorderWidth());
  return MappedBounds(FTransformMatrix, FContentBounds.adjusted(-grow, -grow, grow, grow));
}

bool ThxSpreadSheetContainerViewInfo::IsSelectionVisible() const { return FSelection && !FBounds.IsEmpty(); }

void ThxSpreadSheetContainerViewInfo::UpdateState()
{
  SetSelected(Container()->Focused());
  ThxSpreadSheetDrawingStages stages;
  if (IsSelectionVisible()) stages += dsSecond;
  if (FAlpha == 255) stages += dsFirst;
  else stages += dsSecond;
  FSupportedDrawingStages = stages;
}

void ThxSpreadSheetContainerViewInfo::DoCalculate()
{
  ThxSpreadSheetContainer* container = Container();
  if (container->IsRotationSupported()) {
    const ThxSpreadSheetContainerTransform& transform = container->Transform();
    FRotationAngle = transform.RotationAngle();
    FFlipHorz = transform.FlipHorizontally();
    FFlipVert = transform.FlipVertically();
  } else {
    FRotationAngle = 0;
    FFlipHorz = FFlipVert = false;
  }
  CalculateBounds();
}

void ThxSpreadSheetContainerViewInfo::CalculateBounds()
{
  // While a calculated view info is dragged, the content keeps its insets inside the bounds.
  QMarginsF margins;
  if (FIsDragging && FCalculated) {
    const QRectF b = ToRectF(FBounds);
    margins = QMarginsF(FContentBounds.left() - b.left(), FContentBounds.top() - b.top(), b.right() - FContentBounds.right(),
                        b.bottom() - FContentBounds.bottom());
  }
  FCalculated = true;
  SetContentBounds(ToRectF(FBounds).marginsRemoved(margins));
  CalculateTransform();
  CalculateSelectionBounds();
  CalculateVisibility();
}

void ThxSpreadSheetContainerViewInfo::CalculateWithBounds(const TRect& ABounds)
{
  FBounds = ABounds;
  CalculateBounds();
}

void ThxSpreadSheetContainerViewInfo::CalculateTransform()
{
  const double cx = (FBounds.Left + FBounds.Right) / 2, cy = (FBounds.Top + FBounds.Bottom) / 2;
  FTransformMatrix = QTransform().translate(cx, cy).rotate(FRotationAngle).translate(-cx, -cy);
  FTransformMatrixInv = FTransformMatrix.inverted();
}

void ThxSpreadSheetContainerViewInfo::CalculateVisibility()
{
  TRect r = RealDrawingBounds();
  if (FSelection) r = United(r, FSelection->RealDrawingBounds());
  FClipRect = r.Intersected(FScreenClipRect);
  FVisible = !FClipRect.IsEmpty();
}

void ThxSpreadSheetContainerViewInfo::CalculateSelectionBounds()
{
  if (!FSelection) return;
  const TRect offsets = FSelection->GetContentOffsets();
  FSelection->SetBounds(TRect(FBounds.Left - offsets.Left, FBounds.Top - offsets.Top, FBounds.Right + offsets.Right,
                              FBounds.Bottom + offsets.Bottom),
                        FScreenClipRect);
  FSelection->Calculate();
}

void ThxSpreadSheetContainerViewInfo::ContentBoundsChanged() { CalculateVisibility(); }

bool ThxSpreadSheetContainerViewInfo::IsPointInContent(const QPointF& P)
{
  const QRect content = FContentBounds.toRect();
  return content.contains(P.toPoint());
}

bool ThxSpreadSheetContainerViewInfo::InitHitTest(ThxSpreadSheetHitTest& AHitTest)
{
  Calculate();
  if (!FVisible) return false;
  if (IsSelectionVisible() && FSelection->InitHitTest(AHitTest)) return true;
  const TPoint p = AHitTest.ActualHitPoint();
  if (!IsPointInContent(ToObject(QPointF(p.X, p.Y)))) return false;
  AHitTest.SetHitObject(this);
  AHitTest.SetHitCode(hcContainer, true);
  return true;
}

int ThxSpreadSheetContainerViewInfo::GetCursor(const ThxSpreadSheetHitTest& /*AHitTest*/) const
{
  return Container()->Hyperlink() ? crhxHandPoint : 0;
}

void ThxSpreadSheetContainerViewInfo::Offset(int ADX, int ADY)
{
  ThxSpreadSheetCellViewInfo::Offset(ADX, ADY);
  DoCalculate();
}

void ThxSpreadSheetContainerViewInfo::Invalidate()
{
  Calculate();
  if (FSelection) FSelection->Invalidate();
  InvalidateRect(RealDrawingBounds());
}

void ThxSpreadSheetContainerViewInfo::InvalidateRect(const TRect& R)
{
  if (R.IsEmpty()) return;
  View()->InvalidateRect(FViewInfo->ContentRectToScreenRect(R.Inflated(1, 1)));
}

QTransform ThxSpreadSheetContainerViewInfo::ObjectTransform(const QTransform& AWorld) const
{
  QTransform flip;
  if (FFlipHorz || FFlipVert) {
    const QPointF c = FContentBounds.center();
    flip.translate(c.x(), c.y()).scale(FFlipHorz ? -1 : 1, FFlipVert ? -1 : 1).translate(-c.x(), -c.y());
  }
  return flip * FTransformMatrix * AWorld;
}

void ThxSpreadSheetContainerViewInfo::InternalDraw(hxCanvas& ACanvas)
{
  const QTransform saved = ACanvas.WorldTransform();
  const bool smoothing = ACanvas.Smoothing();
  FMirroredWorld = hxIsMirroringTransform(saved);
  ACanvas.SetSmoothing(Antialiasing(FViewInfo));
  ACanvas.SetWorldTransform(ObjectTransform(saved));
  try {
    DrawBackground(ACanvas);
    DrawContent(ACanvas);
    DrawBorder(ACanvas);
  } catch (...) {
    ACanvas.SetWorldTransform(saved);
    ACanvas.SetSmoothing(smoothing);
    throw;
  }
  ACanvas.SetWorldTransform(saved);
  ACanvas.SetSmoothing(smoothing);
}

void ThxSpreadSheetContainerViewInfo::DoDraw(hxCanvas& ACanvas)
{
  if (FDrawingStage == dsFirst && FAlpha == 255) {
    InternalDraw(ACanvas);
  } else if (FDrawingStage == dsSecond && FAlpha > 0 && FAlpha < 255) {
    // Translucent: the object is painted whole into a layer that goes on at the alpha, so that
    // its outline does not show through its fill.
    const QRect device = ACanvas.DeviceTransform()
                           .mapRect(ToRectF(RealDrawingBounds()))
                           .toAlignedRect()
                           .intersected(QRect(QPoint(0, 0), ACanvas.DeviceSize()));
    if (!device.isEmpty()) {
      QImage layer(device.size(), QImage::Format_ARGB32_Premultiplied);
      layer.fill(Qt::transparent);
      {
        hxCanvas canvas(layer);
        canvas.SetWorldTransform(ACanvas.DeviceTransform() * QTransform::fromTranslate(-device.left(), -device.top()));
        InternalDraw(canvas);
      }
      hxCanvasDrawDeviceImage(ACanvas, device.topLeft(), layer, FAlpha);
    }
  }
  if (IsSelectionVisible()) FSelection->Draw(ACanvas, FDrawingStage);
}

// ---------------------------------------------------------------------------------------------
// Selection

ThxSpreadSheetContainerSelectionCellViewInfo::ThxSpreadSheetContainerSelectionCellViewInfo(ThxSpreadSheetContainerViewInfo* AContainerViewInfo)
  : ThxSpreadSheetTableViewCustomCellViewInfo(AContainerViewInfo->ViewInfo()), FContainerViewInfo(AContainerViewInfo)
{
  FOwner = AContainerViewInfo->Container();
  FSupportedDrawingStages = ThxSpreadSheetDrawingStages{dsSecond};
}

bool ThxSpreadSheetContainerSelectionCellViewInfo::HasResizeMarkers() const { return FContainerViewInfo->Container()->CanResize(); }

bool ThxSpreadSheetContainerSelectionCellViewInfo::HasRotateMarker() const { return FContainerViewInfo->Container()->CanRotate(); }

TRect ThxSpreadSheetContainerSelectionCellViewInfo::GetContentOffsets() const
{
  const int half = FSizeMarkerSize / 2;
  return TRect(half, half + (HasRotateMarker() ? FSizeMarkerSize + FRotateMarkerSize : 0), half, half);
}

TRect ThxSpreadSheetContainerSelectionCellViewInfo::GetFrameRect() const
{
  const int half = FSizeMarkerSize / 2;
  return FSizeMarkersArea.Inflated(-half, -half);
}

TRect ThxSpreadSheetContainerSelectionCellViewInfo::GetRotateMarker() const
{
  if (!HasRotateMarker()) return TRect();
  const int left = FBounds.Left + (FBounds.Width() - FRotateMarkerSize) / 2;
  return TRect(left, FBounds.Top, left + FRotateMarkerSize, FBounds.Top + FRotateMarkerSize);
}

TRect ThxSpreadSheetContainerSelectionCellViewInfo::GetSizeMarkerRect(int AMarker) const
{
  if (!HasResizeMarkers()) return TRect();
  const TRect& a = FSizeMarkersArea;
  const int s = FSizeMarkerSize;
  const int midX = a.Left + (a.Width() - s) / 2, midY = a.Top + (a.Height() - s) / 2;
  int x = a.Left, y = a.Top;
  switch (AMarker) {
  case 0: y = midY; break;
  case 1: break;
  case 2: x = midX; break;
  case 3: x = a.Right - s; break;
  case 4: x = a.Right - s; y = midY; break;
  case 5: x = a.Right - s; y = a.Bottom - s; break;
  case 6: x = midX; y = a.Bottom - s; break;
  case 7: y = a.Bottom - s; break;
  default: return TRect();
  }
  return TRect(x, y, x + s, y + s);
}

TRect ThxSpreadSheetContainerSelectionCellViewInfo::RealDrawingBounds() const
{
  return MappedBounds(FContainerViewInfo->TransformMatrix(), ToRectF(FBounds)).Inflated(1, 1);
}

void ThxSpreadSheetContainerSelectionCellViewInfo::CalculateBounds()
{
  FSizeMarkersArea = FBounds;
  if (HasRotateMarker()) FSizeMarkersArea.Top += FSizeMarkerSize + FRotateMarkerSize;
  FClipRect = RealDrawingBounds().Intersected(FScreenClipRect);
  FVisible = !FClipRect.IsEmpty();
}

bool ThxSpreadSheetContainerSelectionCellViewInfo::InitHitTest(ThxSpreadSheetHitTest& AHitTest)
{
  Calculate();
  const TPoint hit = AHitTest.ActualHitPoint();
  const QPointF p = FContainerViewInfo->ToObject(QPointF(hit.X, hit.Y));
  const auto inside = [&](const TRect& R) { return !R.IsEmpty() && p.x() >= R.Left && p.x() < R.Right && p.y() >= R.Top && p.y() < R.Bottom; };
  int marker = -2;
  if (inside(GetRotateMarker())) marker = -1;
  else
    for (int m = 0; m < 8 && marker == -2; ++m)
      if (inside(GetSizeMarkerRect(m))) marker = m;
  if (marker == -2) return false;
  AHitTest.SetHitObject(this);
  AHitTest.SetHitObjectData(marker);
  AHitTest.SetHitCode(hcContainerSelection, true);
  return true;
}

int ThxSpreadSheetContainerSelectionCellViewInfo::SizeCursor(int AMarker, double ARotationAngle)
{
  static constexpr int cursors[4] = {crhxSizeWE, crhxSizeNWSE, crhxSizeNS, crhxSizeNESW};
  const int k = ((int(std::lround(ARotationAngle / 45)) % 8) + 8) % 8;
  return cursors[(AMarker + k) % 4];
}

int ThxSpreadSheetContainerSelectionCellViewInfo::GetCursor(const ThxSpreadSheetHitTest& AHitTest) const
{
  if (AHitTest.HitObjectData() < 0) return crhxSpreadSheetRotate;
  return SizeCursor(AHitTest.HitObjectData(), FContainerViewInfo->Container()->Transform().RotationAngle());
}

bool ThxSpreadSheetContainerSelectionCellViewInfo::CanDraw(hxCanvas& ACanvas, ThxSpreadSheetDrawingStage AStage)
{
  return ThxSpreadSheetCellViewInfo::CanDraw(ACanvas, AStage) && FContainerViewInfo->CanDrawSelection();
}

void ThxSpreadSheetContainerSelectionCellViewInfo::InvalidateRect(const TRect& R)
{
  if (R.IsEmpty()) return;
  View()->InvalidateRect(FViewInfo->ContentRectToScreenRect(R));
}

void ThxSpreadSheetContainerSelectionCellViewInfo::DoDraw(hxCanvas& ACanvas)
{
  const QTransform saved = ACanvas.WorldTransform();
  const bool smoothing = ACanvas.Smoothing();
  ACanvas.SetSmoothing(Antialiasing(FViewInfo));
  ACanvas.SetWorldTransform(FContainerViewInfo->TransformMatrix() * saved);
  DrawMarkersAndFrame(ACanvas);
  ACanvas.SetWorldTransform(saved);
  ACanvas.SetSmoothing(smoothing);
}

void ThxSpreadSheetContainerSelectionCellViewInfo::DrawMarkersAndFrame(hxCanvas& ACanvas)
{
  const QPen pen(QColor(0x80, 0x80, 0x80), 1);
  // The frame first; the filled handles then cover it where they sit on its lines.
  const TRect frame = GetFrameRect();
  QPainterPath framePath;
  framePath.addRect(QRectF(frame.Left + 0.5, frame.Top + 0.5, frame.Width() - 1, frame.Height() - 1));
  hxCanvasStrokePath(ACanvas, framePath, pen);
  const TRect rotate = GetRotateMarker();
  if (!rotate.IsEmpty()) {
    QPainterPath line;
    const double x = rotate.Left + rotate.Width() / 2 + 0.5;
    line.moveTo(x, rotate.Bottom);
    line.lineTo(x, frame.Top);
    hxCanvasStrokePath(ACanvas, line, pen);
    QLinearGradient gradient(0, rotate.Top, 0, rotate.Bottom);
    gradient.setStops({{0, QColor(0xE1, 0xF8, 0xCE)}, {0.5, QColor(0x88, 0xE4, 0x3A)}, {1, QColor(0xE1, 0xF8, 0xCE)}});
    QPainterPath ellipse;
    ellipse.addEllipse(QRectF(rotate.Left + 0.5, rotate.Top + 0.5, rotate.Width() - 1, rotate.Height() - 1));
    hxCanvasFillPath(ACanvas, ellipse, gradient);
    hxCanvasStrokePath(ACanvas, ellipse, pen);
  }
  for (int m = 0; m < 8; ++m) {
    const TRect r = GetSizeMarkerRect(m);
    if (r.IsEmpty()) continue;
    QLinearGradient gradient(0, r.Top, 0, r.Bottom);
    gradient.setStops({{0, QColor(0xFF, 0xFF, 0xFF)}, {0.5, QColor(0xCA, 0xEA, 0xED)}, {1, QColor(0xFF, 0xFF, 0xFF)}});
    QPainterPath marker;
    marker.addRect(QRectF(r.Left + 0.5, r.Top + 0.5, r.Width() - 1, r.Height() - 1));
    hxCanvasFillPath(ACanvas, marker, gradient);
    hxCanvasStrokePath(ACanvas, marker, pen);
  }
}

// ---------------------------------------------------------------------------------------------
// Shapes

ThxSpreadSheetShapeContainer* ThxSpreadSheetShapeContainerViewInfo::Owner() const
{
  return static_cast<ThxSpreadSheetShapeContainer*>(Container());
}

ThxSpreadSheetShape& ThxSpreadSheetShapeContainerViewInfo::Shape() const { return Owner()->Shape(); }

double ThxSpreadSheetShapeContainerViewInfo::GetRoundRectRadius() const
{
  return std::min(FBounds.Height() / 6.0, FContentBounds.width() / 6.0);
}

QPainterPath ThxSpreadSheetShapeContainerViewInfo::CreatePath(const QRectF& ARect) const
{
  QPainterPath path;
  switch (Shape().ShapeType()) {
  case stRoundRect: {
    const double radius = GetRoundRectRadius();
    path.addRoundedRect(ARect, radius, radius);
    break;
  }
  case stEllipse: path.addEllipse(ARect); break;
  default: path.addRect(ARect); break;
  }
  return path;
}

const QPainterPath& ThxSpreadSheetShapeContainerViewInfo::ShapePath()
{
  if (!FShapePath) FShapePath = std::make_unique<QPainterPath>(CreatePath(FContentBounds));
  return *FShapePath;
}

const QPainterPath& ThxSpreadSheetShapeContainerViewInfo::ShapeOutlinePath()
{
  if (!FShapeOutlinePath) {
    const double half = Shape().Pen().Width() / 2.0;
    FShapeOutlinePath = std::make_unique<QPainterPath>(CreatePath(FContentBounds.adjusted(-half, -half, half, half)));
  }
  return *FShapeOutlinePath;
}

void ThxSpreadSheetShapeContainerViewInfo::RecreateShape()
{
  FShapePath.reset();
  FShapeOutlinePath.reset();
}

float ThxSpreadSheetShapeContainerViewInfo::BorderWidth() const { return Shape().Pen().IsEmpty() ? 0 : Shape().Pen().Width(); }

TRect ThxSpreadSheetShapeContainerViewInfo::RealDrawingBounds() const
{
  return ThxSpreadSheetContainerViewInfo::RealDrawingBounds().Inflated(1, 1);
}

void ThxSpreadSheetShapeContainerViewInfo::ContentBoundsChanged()
{
  ThxSpreadSheetContainerViewInfo::ContentBoundsChanged();
  RecreateShape();
}

bool ThxSpreadSheetShapeContainerViewInfo::IsPointInContent(const QPointF& P)
{
  const ThxGPPen& pen = Shape().Pen();
  const double half = pen.IsEmpty() ? 0 : pen.Width() / 2.0;
  // The outline lies outside the content rectangle: it counts too.
  if (!FContentBounds.adjusted(-half - 0.5, -half - 0.5, half + 0.5, half + 0.5).contains(P)) return false;
  if (ShapePath().contains(P)) return true;
  if (pen.IsEmpty()) return false;
  QPainterPathStroker stroker;
  stroker.setWidth(std::max(1.0f, pen.Width()));
  return stroker.createStroke(ShapeOutlinePath()).contains(P);
}

void ThxSpreadSheetShapeContainerViewInfo::DrawBackground(hxCanvas& ACanvas)
{
  hxCanvasFillPath(ACanvas, ShapePath(), hxSpreadSheetQBrush(Shape().Brush(), FContentBounds));
}

void ThxSpreadSheetShapeContainerViewInfo::DrawBorder(hxCanvas& ACanvas)
{
  hxCanvasStrokePath(ACanvas, ShapeOutlinePath(), hxSpreadSheetQPen(Shape().Pen(), ShapeOutlinePath().boundingRect()));
}

// ---------------------------------------------------------------------------------------------
// Pictures

ThxSpreadSheetPicture& ThxSpreadSheetPictureContainerViewInfo::Picture() const
{
  return static_cast<ThxSpreadSheetPictureContainer*>(Container())->Picture();
}

namespace {

ThxSpreadSheetMetaFileRenderer& MetaFileRenderer()
{
  static ThxSpreadSheetMetaFileRenderer renderer;
  return renderer;
}

}  // namespace

void hxSpreadSheetSetMetaFileRenderer(ThxSpreadSheetMetaFileRenderer ARenderer) { MetaFileRenderer() = std::move(ARenderer); }

const QImage& ThxSpreadSheetPictureContainerViewInfo::MetaFileImage(const QByteArray& AData, const QSize& ASize)
{
  if (FMetaFile.constData() != AData.constData() || FMetaFile.size() != AData.size() || FMetaFileImage.size() != ASize) {
    FMetaFile = AData;
    FMetaFileImage = MetaFileRenderer() ? MetaFileRenderer()(AData, ASize) : QImage();
  }
  return FMetaFileImage;
}

void ThxSpreadSheetPictureContainerViewInfo::DrawContent(hxCanvas& ACanvas)
{
  const ThxSpreadSheetPicture& picture = Picture();
  if (picture.Empty()) return;
  const TRect& crop = picture.CropMargins();
  const QRectF target = FContentBounds.adjusted(-crop.Left, -crop.Top, crop.Right, crop.Bottom);
  ACanvas.SaveClipRegion();
  hxCanvasIntersectClipPath(ACanvas, ShapePath());
  QPainter& p = ACanvas.PreparedPainter();
  QImage image = picture.Image();
  if (image.isNull() && picture.ImageHandle()) {
    // Pixels of a metafile at the device's resolution (at most 4096 pixels a side).
    const QRectF device = p.worldTransform().mapRect(target);
    const double fit = std::min({1.0, 4096 / std::max(device.width(), 1.0), 4096 / std::max(device.height(), 1.0)});
    const QSize size(std::max(1, int(std::ceil(device.width() * fit))), std::max(1, int(std::ceil(device.height() * fit))));
    image = MetaFileImage(picture.ImageHandle()->Data(), size);
  }
  // On a mirrored sheet the image is turned back in its frame (its own flips still show).
  if (FMirroredWorld) {
    const double c = FContentBounds.left() + FContentBounds.right();
    p.setWorldTransform(QTransform(-1, 0, 0, 1, c, 0) * p.worldTransform());
  }
  if (!image.isNull()) p.drawImage(target, image);
  ACanvas.RestoreClipRegion();
}

// ---------------------------------------------------------------------------------------------
// Text

void ThxSpreadSheetTextBoxViewInfo::Calculate()
{
  CalculateFont();
  CalculateStringFormat();
}

ThxCanvasFont ThxSpreadSheetTextBoxViewInfo::CanvasFont() const
{
  ThxCanvasFont font;
  if (ThxSpreadSheetFontHandle* handle = FTextBox->Font()) font = hxSpreadSheetCanvasFont(*handle);
  if (font.Color == clDefault) font.Color = clWindowText;
  return font;
}

QString ThxSpreadSheetTextBoxViewInfo::DisplayText() const
{
  QString text = FTextBox->TextAsString();
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return text;
}

void ThxSpreadSheetTextBoxViewInfo::CalculateFont()
{
  const ThxCanvasFont font = CanvasFont();
  FFont = font.ToQFont();
  FFontColor = hxColorToQColor(font.Color);
}

void ThxSpreadSheetTextBoxViewInfo::CalculateStringFormat()
{
  int flags = 0;
  switch (FTextBox->AlignHorz()) {
  case taRightJustify: flags |= Qt::AlignRight; break;
  case taCenter: flags |= Qt::AlignHCenter; break;
  default: flags |= Qt::AlignLeft; break;
  }
  switch (FTextBox->AlignVert()) {
  case taAlignBottom: flags |= Qt::AlignBottom; break;
  case taVerticalCenter: flags |= Qt::AlignVCenter; break;
  default: flags |= Qt::AlignTop; break;
  }
  if (FTextBox->WordWrap()) flags |= Qt::TextWordWrap;
  FStringFormat = flags;
}

void ThxSpreadSheetTextBoxViewInfo::Draw(hxCanvas& ACanvas)
{
  QPainter& p = ACanvas.PreparedPainter();
  p.setFont(FFont);
  p.setPen(FFontColor);
  const QString text = DisplayText();
  // Right to left, the alignment names the reading sides (Qt swaps left and right for it) and the
  // lines read from the right.
  const Qt::LayoutDirection direction = p.layoutDirection();
  p.setLayoutDirection(FRightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  p.drawText(FBounds, FStringFormat, text);
  p.setLayoutDirection(direction);
}

QSizeF ThxSpreadSheetTextBoxViewInfo::MeasureSize(double AWidth) const
{
  const QSize size = FTextBox->MeasureSize(int(std::ceil(AWidth)));
  return QSizeF(size.width(), size.height());
}

ThxSpreadSheetCustomTextBoxContainerViewInfo::ThxSpreadSheetCustomTextBoxContainerViewInfo(ThxSpreadSheetContainer* AOwner,
                                                                                           ThxSpreadSheetTableViewInfo* ALayout)
  : ThxSpreadSheetShapeContainerViewInfo(AOwner, ALayout),
    FTextBoxViewInfo(std::make_unique<ThxSpreadSheetTextBoxViewInfo>(&static_cast<ThxSpreadSheetCustomTextBoxContainer*>(AOwner)->TextBox()))
{
}

ThxSpreadSheetCustomTextBoxContainer* ThxSpreadSheetCustomTextBoxContainerViewInfo::Owner() const
{
  return static_cast<ThxSpreadSheetCustomTextBoxContainer*>(Container());
}

ThxSpreadSheetCustomTextBox& ThxSpreadSheetCustomTextBoxContainerViewInfo::TextBox() const { return Owner()->TextBox(); }

void ThxSpreadSheetCustomTextBoxContainerViewInfo::DoCalculate()
{
  FTextBoxViewInfo->Calculate();
  ThxSpreadSheetShapeContainerViewInfo::DoCalculate();
}

void ThxSpreadSheetCustomTextBoxContainerViewInfo::ContentBoundsChanged()
{
  ThxSpreadSheetShapeContainerViewInfo::ContentBoundsChanged();
  const ThxSpreadSheetCustomTextBox& textBox = TextBox();
  const TRect& offsets = textBox.ContentOffsets();
  QRectF r = FContentBounds.adjusted(offsets.Left, offsets.Top, -offsets.Right, -offsets.Bottom);
  if (!textBox.WordWrap() && !textBox.AutoSize() && !textBox.IsEmpty()) {
    // Unwrapped text wider than the box overflows both sides equally (the shape cuts it).
    const double width = FTextBoxViewInfo->MeasureSize(r.width()).width();
    if (width > r.width()) {
      const double cx = r.center().x();
      r.setLeft(cx - width / 2);
      r.setRight(cx + width / 2);
    }
  }
  FTextBoxViewInfo->SetBounds(r);
}

void ThxSpreadSheetCustomTextBoxContainerViewInfo::DrawContent(hxCanvas& ACanvas)
{
  if (TextBox().IsEmpty() || FTextHidden) return;
  ACanvas.SaveClipRegion();
  hxCanvasIntersectClipPath(ACanvas, ShapePath());
  const QTransform saved = ACanvas.WorldTransform();
  // A horizontal flip alone, or a mirrored sheet, would mirror the letters: the text is turned back.
  if ((FFlipHorz && !FFlipVert) != FMirroredWorld) {
    const QPointF c = FContentBounds.center();
    ACanvas.SetWorldTransform(QTransform().translate(c.x(), c.y()).scale(-1, 1).translate(-c.x(), -c.y()) * saved);
  }
  FTextBoxViewInfo->SetRightToLeft(FMirroredWorld);
  FTextBoxViewInfo->Draw(ACanvas);
  ACanvas.SetWorldTransform(saved);
  ACanvas.RestoreClipRegion();
}

// ---------------------------------------------------------------------------------------------
// Comments

ThxSpreadSheetCommentContainer* ThxSpreadSheetCommentContainerViewInfo::Comment() const
{
  return static_cast<ThxSpreadSheetCommentContainer*>(Container());
}

QPainterPath ThxSpreadSheetCommentContainerViewInfo::CreatePath(const QRectF& ARect) const
{
  QPainterPath path;
  path.addRect(ARect);
  return path;
}

void ThxSpreadSheetCommentContainerViewInfo::ContentBoundsChanged()
{
  ThxSpreadSheetCustomTextBoxContainerViewInfo::ContentBoundsChanged();
  if (!FConnectionViewInfo) return;
  const TRect old = FConnectionViewInfo->Visible() ? FConnectionViewInfo->BoundsRaw() : TRect();
  FConnectionViewInfo->Recalculate();
  const TRect now = FConnectionViewInfo->Visible() ? FConnectionViewInfo->BoundsRaw() : TRect();
  if (old != now) {
    const TRect both = United(old, now);
    if (!both.IsEmpty()) View()->InvalidateRect(FViewInfo->ContentRectToScreenRect(both));
  }
}

ThxSpreadSheetCommentContainerConnectionViewInfo::ThxSpreadSheetCommentContainerConnectionViewInfo(
  ThxSpreadSheetCommentContainerViewInfo* AContainerViewInfo, ThxSpreadSheetTableViewInfo* ALayout)
  : ThxSpreadSheetTableViewCustomCellViewInfo(ALayout), FContainerViewInfo(AContainerViewInfo)
{
  FOwner = AContainerViewInfo;
  FSupportedDrawingStages = ThxSpreadSheetDrawingStages{dsFirst};
}

ThxSpreadSheetCommentContainerConnectionViewInfo::~ThxSpreadSheetCommentContainerConnectionViewInfo() = default;

QColor ThxSpreadSheetCommentContainerConnectionViewInfo::Color() const
{
  if (!FContainerViewInfo) return QColor(Qt::black);
  const ThxAlphaColor color = FContainerViewInfo->Shape().Pen().Brush().Color();
  if (color == 0x00FFFFFF || color == hxAlphaColorDefault) return hxColorToQColor(clWindowText);
  return hxAlphaColorToQColor(color);
}

void ThxSpreadSheetCommentContainerConnectionViewInfo::CalculateLinePoints(const TRect& C, const TRect& B, bool AMarkAtRight,
                                                                           TPoint& P1, TPoint& P2)
{
  P1 = AMarkAtRight ? TPoint(C.Right, C.Top) : TPoint(C.Left, C.Top);
  if (B.Left < P1.X) P2 = B.Bottom < C.Top ? TPoint(B.Right, B.Bottom) : TPoint(B.Right, B.Top);
  else P2 = TPoint(B.Left, B.Top);
  const auto inside = [&](const TPoint& P) { return P.X >= B.Left && P.X < B.Right && P.Y >= B.Top && P.Y < B.Bottom; };
  if (inside(P1) && inside(P2)) P2 = P1;
}

void ThxSpreadSheetCommentContainerConnectionViewInfo::DoCalculate()
{
  FMarkAtRight = true;
  ThxSpreadSheetTableViewCustomCellViewInfo::DoCalculate();
}

void ThxSpreadSheetCommentContainerConnectionViewInfo::CalculateBounds()
{
  FVisible = false;
  if (!FContainerViewInfo) return;
  const QRectF& content = FContainerViewInfo->ContentBounds();
  const TRect box(int(std::ceil(content.left())), int(std::ceil(content.top())), int(std::floor(content.right())),
                  int(std::floor(content.bottom())));
  ThxSpreadSheetCell* cell = FContainerViewInfo->Comment()->Cell();
  if (!cell) return;
  const TRect area = View()->MergedCells().ExpandArea(cell->ColumnIndex(), cell->RowIndex());
  const TRect cellBounds = FViewInfo->GetAreaBounds(area);
  if (cellBounds.IsEmpty()) return;
  CalculateLinePoints(cellBounds, box, FMarkAtRight, FLinePoint1, FLinePoint2);
  FBounds = TRect(std::min(FLinePoint1.X, FLinePoint2.X), std::min(FLinePoint1.Y, FLinePoint2.Y),
                  std::max(FLinePoint1.X, FLinePoint2.X), std::max(FLinePoint1.Y, FLinePoint2.Y))
              .Inflated(6, 6);
  ThxSpreadSheetTableViewCustomCellViewInfo::CalculateBounds();
  if (FLinePoint1 == FLinePoint2) FVisible = false;
  if (FVisible) CalculateArrow();
}

void ThxSpreadSheetCommentContainerConnectionViewInfo::CalculateArrow()
{
  const double theta = std::atan2(double(FLinePoint2.Y - FLinePoint1.Y), double(FLinePoint2.X - FLinePoint1.X));
  const QPointF p1(FLinePoint1.X, FLinePoint1.Y);
  const double side = std::numbers::pi / 4;
  FArrowPoints = {p1 + 6 * QPointF(std::cos(theta + side), std::sin(theta + side)), p1,
                  p1 + 6 * QPointF(std::cos(theta - side), std::sin(theta - side))};
}

void ThxSpreadSheetCommentContainerConnectionViewInfo::Offset(int ADX, int ADY)
{
  ThxSpreadSheetCellViewInfo::Offset(ADX, ADY);
  FLinePoint1 = FLinePoint1 + TPoint(ADX, ADY);
  FLinePoint2 = FLinePoint2 + TPoint(ADX, ADY);
  for (QPointF& p : FArrowPoints) p += QPointF(ADX, ADY);
}

bool ThxSpreadSheetCommentContainerConnectionViewInfo::InitHitTest(ThxSpreadSheetHitTest& AHitTest)
{
  Calculate();
  if (!FVisible) return false;
  const TPoint p = AHitTest.ActualHitPoint();
  const TRect box(std::min(FLinePoint1.X, FLinePoint2.X), std::min(FLinePoint1.Y, FLinePoint2.Y),
                  std::max(FLinePoint1.X, FLinePoint2.X) + 1, std::max(FLinePoint1.Y, FLinePoint2.Y) + 1);
  if (!box.Contains(p)) return false;
  const double dx = FLinePoint2.X - FLinePoint1.X, dy = FLinePoint2.Y - FLinePoint1.Y;
  const double length = std::hypot(dx, dy);
  if (length == 0) return false;
  // Within half a pixel of the line.
  const double distance = std::abs(dy * (p.X - FLinePoint1.X) - dx * (p.Y - FLinePoint1.Y)) / length;
  if (distance > 0.5) return false;
  AHitTest.SetHitObject(this);
  return true;
}

void ThxSpreadSheetCommentContainerConnectionViewInfo::DoDraw(hxCanvas& ACanvas)
{
  const bool smoothing = ACanvas.Smoothing();
  ACanvas.SetSmoothing(Antialiasing(FViewInfo));
  const QColor color = Color();
  QPainterPath line;
  line.moveTo(FLinePoint1.X + 0.5, FLinePoint1.Y + 0.5);
  line.lineTo(FLinePoint2.X + 0.5, FLinePoint2.Y + 0.5);
  hxCanvasStrokePath(ACanvas, line, QPen(color, 1));
  QPainterPath arrow;
  arrow.moveTo(FArrowPoints[0]);
  arrow.lineTo(FArrowPoints[1]);
  arrow.lineTo(FArrowPoints[2]);
  arrow.closeSubpath();
  hxCanvasFillPath(ACanvas, arrow, color);
  ACanvas.SetSmoothing(smoothing);
}

// ---------------------------------------------------------------------------------------------
// Factory and list

std::unique_ptr<ThxSpreadSheetContainerViewInfo> hxSpreadSheetCreateContainerViewInfo(ThxSpreadSheetContainer* AContainer,
                                                                                    ThxSpreadSheetTableViewInfo* ALayout)
{
  if (dynamic_cast<ThxSpreadSheetCommentContainer*>(AContainer))
    return std::make_unique<ThxSpreadSheetCommentContainerViewInfo>(AContainer, ALayout);
  if (dynamic_cast<ThxSpreadSheetCustomTextBoxContainer*>(AContainer))
    return std::make_unique<ThxSpreadSheetCustomTextBoxContainerViewInfo>(AContainer, ALayout);
  if (dynamic_cast<ThxSpreadSheetPictureContainer*>(AContainer))
    return std::make_unique<ThxSpreadSheetPictureContainerViewInfo>(AContainer, ALayout);
  if (dynamic_cast<ThxSpreadSheetShapeContainer*>(AContainer))
    return std::make_unique<ThxSpreadSheetShapeContainerViewInfo>(AContainer, ALayout);
  return std::make_unique<ThxSpreadSheetContainerViewInfo>(AContainer, ALayout);
}

QImage hxSpreadSheetPaintContainerImage(ThxSpreadSheetContainer& AContainer, const TRect& ABounds, bool AWithOutline,
                                        ThxSpreadSheetContainerText* AText)
{
  if (AText) *AText = ThxSpreadSheetContainerText();
  ThxSpreadSheetTableView* view = AContainer.TableView();
  if (!view || ABounds.IsEmpty()) return QImage();
  ThxSpreadSheetTableViewInfo layout(view);
  std::unique_ptr<ThxSpreadSheetContainerViewInfo> info = hxSpreadSheetCreateContainerViewInfo(&AContainer, &layout);
  const TRect local(0, 0, ABounds.Width(), ABounds.Height());
  int margin = 0;
  if (AWithOutline) {
    info->SetBounds(local);
    info->Calculate();
    const TRect real = info->RealDrawingBounds();
    margin = std::max({0, local.Left - real.Left, local.Top - real.Top, real.Right - local.Right, real.Bottom - local.Bottom});
  }
  const TRect painted = local.Offset(margin, margin);
  info->SetBounds(painted, painted.Inflated(margin));
  info->Calculate();
  info->UpdateState();
  auto* textBox = dynamic_cast<ThxSpreadSheetCustomTextBoxContainerViewInfo*>(info.get());
  if (AText && textBox && textBox->TextUpright() && !textBox->TextBox().IsEmpty()) {
    const ThxSpreadSheetTextBoxViewInfo& text = textBox->TextBoxViewInfo();
    AText->Text = text.DisplayText();
    AText->Font = text.CanvasFont();
    AText->Bounds = text.Bounds();
    AText->Flags = text.StringFormat();
    textBox->SetTextHidden(true);
  }
  QImage image(local.Width() + 2 * margin, local.Height() + 2 * margin, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    hxCanvas canvas(image);
    info->Draw(canvas, dsFirst);
    info->Draw(canvas, dsSecond);
  }
  return image;
}

ThxSpreadSheetContainerViewInfoList::~ThxSpreadSheetContainerViewInfoList() = default;

ThxSpreadSheetContainerViewInfo* ThxSpreadSheetContainerViewInfoList::Find(const ThxSpreadSheetContainer* AContainer) const
{
  const auto it = FIndex.find(AContainer);
  return it == FIndex.end() ? nullptr : it->second;
}

void ThxSpreadSheetContainerViewInfoList::ClearContainers()
{
  FKept.clear();
  FIndex.clear();
  Clear(&FKept);
  // The connectors go with the overlay list.
  for (auto& kept : FKept)
    if (auto* comment = dynamic_cast<ThxSpreadSheetCommentContainerViewInfo*>(kept.get())) comment->SetConnectionViewInfo(nullptr);
}

void ThxSpreadSheetContainerViewInfoList::Place(ThxSpreadSheetContainerViewInfo* AViewInfo)
{
  FIndex[AViewInfo->Container()] = AViewInfo;
  if (auto* comment = dynamic_cast<ThxSpreadSheetCommentContainerViewInfo*>(AViewInfo)) {
    auto connector = std::make_unique<ThxSpreadSheetCommentContainerConnectionViewInfo>(comment, FLayout);
    connector->SetBounds(TRect(), FLayout->CellsArea());
    comment->SetConnectionViewInfo(connector.get());
    connector->Calculate();
    FLayout->CellsOverlay().Add(std::move(connector));
  }
}

ThxSpreadSheetContainerViewInfo* ThxSpreadSheetContainerViewInfoList::AddContainer(ThxSpreadSheetContainer* AContainer)
{
  if (ThxSpreadSheetContainerViewInfo* existing = Find(AContainer)) return existing;
  const TPoint origin = FLayout->GetContentOrigin();
  std::unique_ptr<ThxSpreadSheetContainerViewInfo> created = hxSpreadSheetCreateContainerViewInfo(AContainer, FLayout);
  created->SetBounds(AContainer->Calculator().CalculateBounds().Offset(-origin.X, -origin.Y), FLayout->CellsArea());
  created->Calculate();
  created->UpdateState();
  auto* result = static_cast<ThxSpreadSheetContainerViewInfo*>(Add(std::move(created)));
  Place(result);
  return result;
}

void ThxSpreadSheetContainerViewInfoList::SetHintContainer(const ThxSpreadSheetContainer* AValue)
{
  if (AValue == FHintContainer) return;
  FHintContainer = AValue;
  FLayout->SetIsDirty(true);
  FLayout->View()->Invalidate();
}

void ThxSpreadSheetContainerViewInfoList::Remove(const ThxSpreadSheetContainer* AContainer)
{
  ThxSpreadSheetContainerViewInfo* viewInfo = Find(AContainer);
  if (!viewInfo) return;
  FIndex.erase(AContainer);
  std::erase_if(FItems, [&](const std::unique_ptr<ThxSpreadSheetCellViewInfo>& AItem) { return AItem.get() == viewInfo; });
}

void ThxSpreadSheetContainerViewInfoList::CalculateContainers()
{
  ThxSpreadSheetTableView* view = FLayout->View();
  ThxSpreadSheetContainers& containers = view->Containers();
  std::unordered_map<const ThxSpreadSheetContainer*, std::unique_ptr<ThxSpreadSheetCellViewInfo>> kept;
  for (auto& item : FKept) kept.emplace(static_cast<ThxSpreadSheetContainerViewInfo*>(item.get())->Container(), std::move(item));
  FKept.clear();
  const TPoint origin = FLayout->GetContentOrigin();
  const TRect area = FLayout->CellsArea();
  for (const bool comments : {false, true}) {
    for (int i = 0; i < containers.Count(); ++i) {
      ThxSpreadSheetContainer* container = containers[i];
      if ((dynamic_cast<ThxSpreadSheetCommentContainer*>(container) != nullptr) != comments) continue;
      if (auto it = kept.find(container); it != kept.end()) {
        auto* viewInfo = static_cast<ThxSpreadSheetContainerViewInfo*>(Add(std::move(it->second)));
        kept.erase(it);
        Place(viewInfo);
        continue;
      }
      if (!container->Visible() && container != FHintContainer) continue;
      const TRect bounds = container->Calculator().CalculateBounds().Offset(-origin.X, -origin.Y);
      // Objects far from the screen get no view info: a rotation, the outline and the handles
      // reach at most half the diagonal and the handles' strip beyond the bounds.
      const int reach = (bounds.Width() + bounds.Height()) / 2 + container->GetDrawingMargin() + 32;
      if (!bounds.Inflated(reach, reach).Intersects(area) && !container->Focused()) {
        // A comment far away may still have its cell on screen: its connector shows.
        auto* comment = dynamic_cast<ThxSpreadSheetCommentContainer*>(container);
        if (!comment || !comment->Cell()) continue;
        const TRect cellArea = view->MergedCells().ExpandArea(comment->Cell()->ColumnIndex(), comment->Cell()->RowIndex());
        // The cell's place is measured only when it lies among the visible rows and columns.
        const TRect& visible = FLayout->VisibleCells();
        if (cellArea.Right < visible.Left - 1 || cellArea.Left > visible.Right + 1 || cellArea.Bottom < visible.Top - 1 ||
            cellArea.Top > visible.Bottom + 1)
          continue;
        if (!FLayout->GetAreaBounds(cellArea).Intersects(area)) continue;
      }
      std::unique_ptr<ThxSpreadSheetContainerViewInfo> created = hxSpreadSheetCreateContainerViewInfo(container, FLayout);
      created->SetBounds(bounds, area);
      created->Calculate();
      created->UpdateState();
      Place(static_cast<ThxSpreadSheetContainerViewInfo*>(Add(std::move(created))));
    }
  }
}

bool ThxSpreadSheetContainerViewInfoList::CalculateHitTest(ThxSpreadSheetHitTest& AHitTest)
{
  for (int i = Count() - 1; i >= 0; --i) {
    ThxSpreadSheetContainerViewInfo* viewInfo = Container(i);
    if (viewInfo->IsSelectionVisible() && viewInfo->Selection()->InitHitTest(AHitTest)) return true;
  }
  for (int i = Count() - 1; i >= 0; --i)
    if (Container(i)->InitHitTest(AHitTest)) return true;
  return false;
}
