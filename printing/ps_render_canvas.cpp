#include "printing/ps_render_canvas.h"

#include "printing/ps_emf_player.h"

#include "platform/core/mul_div.h"
#include "platform/core/text_placement.h"

#include <QGlyphRun>
#include <QTextLayout>
#include <QVarLengthArray>
#include <QPaintEngine>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

TColor hxPSResolveColor(TColor AColor, TColor ADefault)
{
  if (AColor == clDefault) AColor = ADefault;
  return hxColorToRGB(AColor);
}

QPointF ThxPSReportRenderCustomCanvas::RotatedTextCentre(const TRect& ABounds, const QString& AText, const ThxCanvasFont& AFont, int AAngle,
                                                          TkxTextAlignX AAlignX, TkxTextAlignY AAlignY, QSize& ASize) const
{
  ASize = TextSize(AFont, AText);
  double w = ASize.width(), h = ASize.height();
  if (AAngle == hxStackedTextAngle) {
    const int line = TextSize(AFont, QStringLiteral("Zq")).height();
    double widest = 0;
    for (QChar c : AText) widest = std::max<double>(widest, TextSize(AFont, QString(c)).width());
    w = widest;
    h = double(line) * AText.size();
  } else {
    const double a = std::abs(AAngle) * M_PI / 180.0;
    const double tw = w, th = h;
    w = tw * std::cos(a) + th * std::sin(a);
    h = tw * std::sin(a) + th * std::cos(a);
  }
  double x = ABounds.Left + w / 2, y = ABounds.Top + h / 2;
  switch (AAlignX) {
  case taCenterX: x = (ABounds.Left + ABounds.Right) / 2.0; break;
  case taRight: x = ABounds.Right - w / 2; break;
  default: break;
  }
  switch (AAlignY) {
  case taCenterY: y = (ABounds.Top + ABounds.Bottom) / 2.0; break;
  case taBottom: y = ABounds.Bottom - h / 2; break;
  default: break;
  }
  return QPointF(x, y);
}

void ThxPSReportRenderCustomCanvas::RotatedTextOut(const TRect& ABounds, const QString& AText, const ThxCanvasFont& AFont, TColor ATextColor,
                                                   int AAngle, TkxTextAlignX AAlignX, TkxTextAlignY AAlignY)
{
  if (AText.isEmpty()) return;
  if (AAngle != 0 && AAngle != hxStackedTextAngle) {
    QSize size;
    const QPointF centre = RotatedTextCentre(ABounds, AText, AFont, AAngle, AAlignX, AAlignY, size);
    if (DrawTurnedText(AText, AFont, ATextColor, AAngle, centre, size)) return;
  }
  if (AAngle != hxStackedTextAngle) {
    DrawText(ABounds, AText, AFont, hxTextFormat::Make(AAlignX, AAlignY) | hxTextFormat::SingleLine, ATextColor);
    return;
  }
  QSize size;
  const QPointF centre = RotatedTextCentre(ABounds, AText, AFont, AAngle, AAlignX, AAlignY, size);
  const int line = TextSize(AFont, QStringLiteral("Zq")).height();
  int top = int(std::lround(centre.y() - double(line) * AText.size() / 2));
  for (QChar c : AText) {
    const int width = TextSize(AFont, QString(c)).width();
    const int left = int(std::lround(centre.x() - width / 2.0));
    DrawText(TRect(left, top, left + width + 1, top + line), QString(c), AFont, hxTextFormat::NoClip | hxTextFormat::SingleLine, ATextColor);
    top += line;
  }
}

bool ThxPSReportRenderCustomCanvas::DrawTurnedText(const QString& /*AText*/, const ThxCanvasFont& /*AFont*/, TColor /*ATextColor*/,
                                                   int /*AAngle*/, const QPointF& /*ACentre*/, const QSize& /*ASize*/)
{
  return false;
}

bool ThxPSReportRenderCanvas::DrawTurnedText(const QString& AText, const ThxCanvasFont& AFont, TColor ATextColor, int AAngle,
                                             const QPointF& ACentre, const QSize& ASize)
{
  const QPointF centre = ACentre;
  const QSize size = ASize;
  TColor color = ATextColor == clDefault ? AFont.Color : ATextColor;
  if (!hxIsValidColor(color)) color = clWindowText;
  const int ascent = hxGetFontMetrics().Ascent(AFont.Description());
  Paint([font = AFont.ToQFont(), pen = ToQColor(color, clWindowText), centre, size, ascent, AAngle, text = AText](QPainter& APainter,
                                                                                                            ThxPSPainterTarget&) {
    APainter.save();
    APainter.setFont(font);
    APainter.setPen(pen);
    APainter.translate(centre);
    APainter.rotate(-AAngle);
    APainter.setLayoutDirection(Qt::LeftToRight);
    APainter.drawText(QPointF(-size.width() / 2.0, -size.height() / 2.0 + ascent), text);
    APainter.restore();
  });
  return true;
}

QImage hxPSGrayShadedImage(const QImage& AImage)
{
  if (!AImage.hasAlphaChannel()) return AImage.convertToFormat(QImage::Format_Grayscale8);
  QImage image = AImage.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int gray = qGray(line[x]);
      line[x] = qRgba(gray, gray, gray, qAlpha(line[x]));
    }
  }
  return image;
}

QSize ThxPSReportRenderCustomCanvas::TextSize(const ThxCanvasFont& AFont, const QString& AText) const
{
  return hxGetFontMetrics().TextExtent(AFont.Description(), AText);
}

ThxPSReportRenderCustomCanvas::TTextLayout ThxPSReportRenderCustomCanvas::LayoutText(
    const TRect& R, const QString& AText, const ThxCanvasFont& AFont, unsigned AFormat, int AMaxLineCount,
    double ALineSpacing) const
{
  TTextLayout layout;
  const hxTextMeasurer measurer(AFont.Description());
  layout.Params = hxCalculateTextParams(AFormat, measurer.LineHeight());
  if (AText.isEmpty()) return layout;
  const bool cut = hxMakeTextRows(AText, R.Width(), layout.Params, measurer, AMaxLineCount, layout.Rows);
  if (ALineSpacing != 1.0)
    for (TkxTextRow& row : layout.Rows)
      row.TextExtents.setHeight(int(std::nearbyint(row.TextExtents.height() * ALineSpacing)));
  if (layout.Params.EndEllipsis) {
    hxApplyEndEllipsis(layout.Rows, R.Width(), R.Height(), cut, layout.Params, measurer);
    layout.Params.EndEllipsisWidth = measurer.TextWidth(QStringLiteral("..."));
  }
  int total = 0;
  for (const TkxTextRow& row : layout.Rows) total += row.TextExtents.height();
  int top = R.Top;
  switch (layout.Params.TextAlignY) {
  case taCenterY: top = R.Top + (R.Height() - total) / 2; break;
  case taBottom: top = R.Bottom - total; break;
  default: break;
  }
  if (layout.Params.PreventTopExceed) top = std::max(top, R.Top);
  for (const TkxTextRow& row : layout.Rows) {
    int width = row.TextExtents.width();
    int x = R.Left;
    int spacing = 0;
    switch (layout.Params.TextAlignX) {
    case taCenterX: x = (R.Left + R.Right - width) / 2; break;  // a wider row stands out on both sides
    case taRight: x = R.Right - width; break;
    case taJustifyX:
    case taDistributeX:
      if (row.BreakCount > 0 && width < R.Width()) {
        spacing = (R.Width() - width) / row.BreakCount;
        width = R.Width();
      }
      break;
    default: break;
    }
    if (layout.Params.PreventLeftExceed) x = std::max(x, R.Left);
    layout.RowRects.push_back(TRect(x, top, x + width, top + row.TextExtents.height()));
    layout.BreakSpacings.push_back(spacing);
    top += row.TextExtents.height();
  }
  return layout;
}

int ThxPSReportRenderCustomCanvas::CalculateTextRect(const QString& AText, TRect& R, const ThxCanvasFont& AFont,
                                                     unsigned AFormat, int AMaxLineCount, double ALineSpacing)
{
  const TTextLayout layout = LayoutText(R, AText, AFont, AFormat, AMaxLineCount, ALineSpacing);
  for (const TRect& row : layout.RowRects) {
    R.Left = std::min(R.Left, row.Left);
    R.Top = std::min(R.Top, row.Top);
    R.Right = std::max(R.Right, row.Right);
    R.Bottom = std::max(R.Bottom, row.Bottom);
  }
  if (AFormat & hxTextFormat::GrowByOnePixel) {
    R.Right += 2 * layout.Params.OnePixel;
    R.Bottom += 2 * layout.Params.OnePixel;
  }
  return (AFormat & hxTextFormat::CalcRowCount) ? int(layout.Rows.size()) : R.Height();
}

void ThxPSReportRenderCustomCanvas::DrawPath(const QPainterPath& APath, TColor AColor, TColor ABackgroundColor, int ALineWidth)
{
  if (APath.isEmpty()) return;
  if (ABackgroundColor != clNone)
    for (const QPolygonF& polygon : APath.toFillPolygons()) Polygon(polygon.toPolygon(), clNone, ABackgroundColor, 0);
  if (AColor != clNone)
    for (const QPolygonF& polygon : APath.toSubpathPolygons()) Polyline(polygon.toPolygon(), AColor, ALineWidth);
}

std::vector<QLineF> hxPSHatchLines(ThxPSBrushStyle AStyle, const QRectF& ABounds)
{
  std::vector<QLineF> lines;
  if (AStyle < bsHorizontal || ABounds.isEmpty()) return lines;
  constexpr double tile = 8;
  const double l = std::floor(ABounds.left() / tile) * tile, t = std::floor(ABounds.top() / tile) * tile;
  const double r = std::ceil(ABounds.right() / tile) * tile, b = std::ceil(ABounds.bottom() / tile) * tile;
  if ((r - l) / tile + (b - t) / tile > 100000) return lines;
  if (AStyle == bsHorizontal || AStyle == bsCross)
    for (double y = t + tile / 2; y < b; y += tile) lines.emplace_back(l, y, r, y);
  if (AStyle == bsVertical || AStyle == bsCross)
    for (double x = l + tile / 2; x < r; x += tile) lines.emplace_back(x, t, x, b);
  // Falling diagonals through the tiles' corners keep y - x, rising ones x + y.
  if (AStyle == bsFDiagonal || AStyle == bsDiagCross)
    for (double c = t - r; c <= b - l; c += tile) lines.emplace_back(l, l + c, r, r + c);
  if (AStyle == bsBDiagonal || AStyle == bsDiagCross)
    for (double c = l + t; c <= r + b; c += tile) lines.emplace_back(l, c - l, r, c - r);
  return lines;
}

void ThxPSReportRenderCustomCanvas::FillRectByBrush(const TRect& R, TColor AColor, ThxPSBrushStyle AStyle)
{
  if (AStyle == bsSolid) {
    FillRect(R, AColor);
    return;
  }
  if (AStyle == bsClear || AColor == clNone || !IsRectVisible(R)) return;
  SaveClipRgn();
  IntersectClipRgn(R);
  for (const QLineF& line : hxPSHatchLines(AStyle, QRectF(R.Left, R.Top, R.Width(), R.Height())))
    Polyline(QPolygon({line.p1().toPoint(), line.p2().toPoint()}), AColor, 1);
  RestoreClipRgn();
}

namespace {

QPainterPath RoundRectPath(const TRect& R, double AEllipseWidth, double AEllipseHeight)
{
  QPainterPath path;
  path.addRoundedRect(QRectF(R.Left, R.Top, R.Width(), R.Height()), std::max(AEllipseWidth, 0.0), std::max(AEllipseHeight, 0.0));
  return path;
}

}  // namespace

void ThxPSReportRenderCustomCanvas::FillRoundRect(const TRect& R, int AEllipseWidth, int AEllipseHeight, TColor AColor)
{
  if (AColor == clNone || R.IsEmpty() || !IsRectVisible(R)) return;
  DrawPath(RoundRectPath(R, AEllipseWidth, AEllipseHeight), clNone, AColor, 0);
}

void ThxPSReportRenderCustomCanvas::DrawRoundFrame(const TRect& R, int AEllipseWidth, int AEllipseHeight, TColor AColor, int AThickness)
{
  if (AColor == clNone || R.IsEmpty() || !IsRectVisible(R)) return;
  AThickness = std::max(AThickness, 1);
  QPainterPath ring = RoundRectPath(R, AEllipseWidth, AEllipseHeight);
  const TRect inner = R.Inflated(-AThickness);
  if (!inner.IsEmpty())
    ring.addPath(RoundRectPath(inner, MulDiv(AEllipseWidth, R.Width() - 2 * AThickness, R.Width()),
                               MulDiv(AEllipseHeight, R.Height() - 2 * AThickness, R.Height())));
  ring.setFillRule(Qt::OddEvenFill);
  DrawPath(ring, clNone, AColor, 0);
}

void ThxPSReportRenderCustomCanvas::Pie(const TRect& R, TPoint AP1, TPoint AP2, TColor AColor)
{
  if (AColor == clNone || R.IsEmpty() || !IsRectVisible(R)) return;
  // The radials' angles on the ellipse (the angle of the point (cx + rx cos t, cy - ry sin t)).
  const QRectF box(R.Left, R.Top, R.Width(), R.Height());
  const double rx = box.width() / 2, ry = box.height() / 2;
  const QPointF c = box.center();
  auto angle = [&](TPoint P) {
    const double a = std::atan2((c.y() - P.Y) * rx, (P.X - c.x()) * ry) * 180 / M_PI;
    return a < 0 ? a + 360 : a;
  };
  const double a1 = angle(AP1);
  double sweep = angle(AP2) - a1;
  if (sweep < 0) sweep += 360;
  QPainterPath pie;
  pie.moveTo(c);
  pie.arcTo(box, a1, sweep);
  pie.closeSubpath();
  DrawPath(pie, AColor, AColor, 1);
}

void hxPSExpandButtonEdgeColors(ThxCheckButtonEdgeStyle AStyle, TColor ABorderColor, bool AOuter, TColor& ATopLeft,
                                TColor& ARightBottom)
{
  switch (AStyle) {
  case cbes3D:
    ATopLeft = AOuter ? cl3DLight : clBtnHighlight;
    ARightBottom = AOuter ? cl3DDkShadow : clBtnShadow;
    return;
  case cbesSoft3D:
    ATopLeft = clBtnHighlight;
    ARightBottom = clBtnShadow;
    return;
  default:
    ATopLeft = ARightBottom = AStyle == cbesNone ? clNone : ABorderColor;
  }
}

void ThxPSReportRenderCustomCanvas::DrawExpandButton(const TRect& R, ThxCheckButtonEdgeStyle AEdgeStyle, bool AExpanded,
                                                     bool AShadow, bool AFillInterior, TColor ABorderColor,
                                                     TColor ABackgroundColor, int ALineThickness)
{
  if (R.IsEmpty() || !IsRectVisible(R)) return;
  const int t = ALineThickness / 2;
  if (AFillInterior) FillRect(R.Inflated(-t), ABackgroundColor);
  if (AEdgeStyle != cbesNone) {
    const TkxBorders all{bLeft, bTop, bRight, bBottom};
    TColor topLeft, rightBottom;
    hxPSExpandButtonEdgeColors(AEdgeStyle, ABorderColor, false, topLeft, rightBottom);
    DrawFrame(R, topLeft, rightBottom, t, all);
    if (AEdgeStyle == cbes3D || AEdgeStyle == cbesSoft3D || AEdgeStyle == cbesBoldFlat) {
      hxPSExpandButtonEdgeColors(AEdgeStyle, ABorderColor, true, topLeft, rightBottom);
      DrawFrame(R.Inflated(t), topLeft, rightBottom, t, all);
    }
  }
  const TRect r = R.Inflated(-5 * t);
  if (r.IsEmpty() || t <= 0) return;
  const int x = (r.Left + r.Right - t) / 2, y = (r.Top + r.Bottom - t) / 2;
  FillRect(TRect(r.Left, y, r.Right, y + t), ABorderColor);
  if (!AExpanded) FillRect(TRect(x, r.Top, x + t, r.Bottom), ABorderColor);
}

void ThxPSReportRenderCustomCanvas::ExtTextOut(const TRect& ABounds, const ThxCanvasFont& AFont, const QString& AText)
{
  DrawText(ABounds, AText, AFont, hxTextFormat::SingleLine | hxTextFormat::NoClip, clDefault);
}

void ThxPSReportRenderCustomCanvas::StretchDrawMetaFile(const QImage& AImage, const QByteArray& AMetaFile, const TRect& R)
{
  if (R.IsEmpty() || !IsRectVisible(R)) return;
  const ThxEMFReader reader(AMetaFile);
  const QSize size = reader.Valid() ? reader.Header().Size() : QSize();
  if (size.isEmpty()) {
    if (!AImage.isNull()) StretchDrawGraphic(AImage, R);
    return;
  }
  // The player scales both axes by the width's factor: a picture stretched to other proportions is
  // played into the box of its own proportions, which a world transform then stretches onto R.
  const double height = double(size.height()) * R.Width() / size.width();
  const TPoint corner = R.TopLeft() - FWindowOrg;
  const QTransform world = FWorldTransform;
  SaveClipRgn();
  IntersectClipRgn(R);
  if (height >= 1 && std::abs(height - R.Height()) >= 0.5) {
    const QTransform stretch = QTransform::fromTranslate(-corner.X, -corner.Y) * QTransform::fromScale(1, R.Height() / height) *
                               QTransform::fromTranslate(corner.X, corner.Y);
    SetWorldTransform(stretch * world);
  }
  const int damaged = hxPSPDFDrawMetaFile(*this, AMetaFile, TRect::FromSize(R.Left, R.Top, R.Width(), std::max(1, int(std::lround(height)))));
  RestoreClipRgn();
  SetWorldTransform(world);
  if (damaged > 0) FSkippedMetaFileRecords += damaged;
  if (damaged < 0 && !AImage.isNull()) StretchDrawGraphic(AImage, R);
}

// --- ThxPSReportRenderCanvas

ThxPSReportRenderCanvas::ThxPSReportRenderCanvas(QPainter& APainter)
    : FPainter(&APainter), FTarget(std::make_unique<ThxPSPainterTarget>(APainter))
{
  const QPaintDevice* device = APainter.device();
  FViewPort = device ? QRect(0, 0, device->width(), device->height()) : QRect();
  FPageSize = TPoint(FViewPort.width(), FViewPort.height());
  const QPaintEngine* engine = APainter.paintEngine();
  FBatching = APainter.isActive() && engine && engine->type() == QPaintEngine::Pdf;
  FSnapLines = APainter.isActive() && engine &&
               (engine->type() == QPaintEngine::Raster || engine->type() == QPaintEngine::OpenGL2 || engine->type() == QPaintEngine::X11);
}

ThxPSReportRenderCanvas::ThxPSReportRenderCanvas(ThxPSPaintQueue& AQueue) : FQueue(&AQueue)
{
  FViewPort = AQueue.Metrics().Rect();
  FPageSize = TPoint(FViewPort.width(), FViewPort.height());
  FBatching = true;
  // As a canvas of its own would, the page gives the painter its state again at the first paint.
  Play([](ThxPSPainterTarget& ATarget) { ATarget.Restart(); });
}

ThxPSReportRenderCanvas::~ThxPSReportRenderCanvas()
{
  if (FPainter && !FPainter->isActive()) return;
  Flush();
  Play([](ThxPSPainterTarget& ATarget) {
    ATarget.Painter().setClipping(false);
    ATarget.Painter().resetTransform();
  });
}

void ThxPSReportRenderCanvas::Play(TStep AStep)
{
  if (FQueue) FQueue->Add(std::move(AStep));
  else AStep(*FTarget);
}

void ThxPSReportRenderCanvas::Paint(std::function<void(QPainter&, ThxPSPainterTarget&)> ABody)
{
  Flush();
  Play([transform = DeviceTransform(), clip = DeviceClip(), smoothing = FSmoothing, body = std::move(ABody)](ThxPSPainterTarget& ATarget) {
    ATarget.ApplyState(transform, clip, smoothing);
    body(ATarget.Painter(), ATarget);
  });
}

QFont ThxPSReportRenderCanvas::DeviceFont(const QFont& AFont)
{
  if (FQueue) return FQueue->Metrics().DeviceFont(AFont);
  FPainter->setFont(AFont);
  return FPainter->font();
}

void ThxPSReportRenderCanvas::SetCanvasExts(TPoint APageSize, const TRect& AViewPort)
{
  FPageSize = APageSize;
  FViewPort = AViewPort.ToQRect();
  FBase = QTransform();
  if (APageSize.X > 0 && APageSize.Y > 0)
    FBase = QTransform::fromTranslate(AViewPort.Left, AViewPort.Top)
                .scale(double(AViewPort.Width()) / APageSize.X, double(AViewPort.Height()) / APageSize.Y);
  FClip.reset();
  FClipStack.clear();
}

QTransform ThxPSReportRenderCanvas::DeviceTransform() const
{
  return QTransform::fromTranslate(-FWindowOrg.X, -FWindowOrg.Y) * FWorldTransform * FBase;
}

QRect ThxPSReportRenderCanvas::LogicalToDevice(const TRect& R) const
{
  const QTransform transform = DeviceTransform();
  const QRectF mapped = transform.mapRect(QRectF(R.Left, R.Top, R.Width(), R.Height()));
  const int left = int(std::lround(mapped.left())), top = int(std::lround(mapped.top()));
  int right = int(std::lround(mapped.right())), bottom = int(std::lround(mapped.bottom()));
  // Below one pixel a unit, the last unit's pixel stays (at one pixel a unit or more it always does).
  if (FSnapLines && transform.type() <= QTransform::TxScale && transform.m11() > 0 && transform.m22() > 0) {
    if (R.Width() > 0) right = std::max(right, int(std::lround(transform.m11() * (R.Right - 1) + transform.dx())) + 1);
    if (R.Height() > 0) bottom = std::max(bottom, int(std::lround(transform.m22() * (R.Bottom - 1) + transform.dy())) + 1);
  }
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QRegion ThxPSReportRenderCanvas::DeviceClip() const { return FClip ? *FClip : QRegion(FViewPort); }

ThxPSMetaFileCanvas& ThxPSReportRenderCustomCanvas::BeginCustomDraw(const TRect& AClipBounds, const ThxCanvasFont& AFont,
                                                                    TColor AColor)
{
  EndCustomDraw();
  SaveState();
  SaveClipRgn();
  FCustomDrawBounds = AClipBounds;
  FCustomDrawMetaFileCanvas =
      std::make_unique<ThxPSMetaFileCanvas>(QSize(std::max(AClipBounds.Width(), 0), std::max(AClipBounds.Height(), 0)));
  ThxPSMetaFileCanvas& canvas = *FCustomDrawMetaFileCanvas;
  canvas.SetFont(AFont);
  if (AColor == clNone) canvas.SetBrushStyle(cbsClear);
  else if (AColor != clDefault) canvas.SetBrushColor(AColor);
  // The recording's origin is the bounds' corner: the caller draws in this canvas's units.
  canvas.SetWindowOrg(AClipBounds.TopLeft());
  IntersectClipRgn(AClipBounds);
  return canvas;
}

void ThxPSReportRenderCustomCanvas::EndCustomDraw()
{
  if (!FCustomDrawMetaFileCanvas) return;
  const QByteArray metaFile = FCustomDrawMetaFileCanvas->MetaFile();
  FCustomDrawMetaFileCanvas.reset();
  struct TClose {
    ThxPSReportRenderCustomCanvas& Canvas;
    ~TClose()
    {
      Canvas.RestoreClipRgn();
      Canvas.RestoreState();
    }
  } close{*this};
  const int damaged = hxPSPDFDrawMetaFile(*this, metaFile, FCustomDrawBounds);
  if (damaged > 0) FSkippedMetaFileRecords += damaged;
}

void ThxPSReportRenderCustomCanvas::SaveState()
{
  FStates.push_back({FClip, FWindowOrg, FWorldTransform});
}

void ThxPSReportRenderCustomCanvas::RestoreState()
{
  if (FStates.empty()) return;
  FClip = FStates.back().Clip;
  FWindowOrg = FStates.back().WindowOrg;
  FWorldTransform = FStates.back().World;
  FStates.pop_back();
}

void ThxPSReportRenderCustomCanvas::SaveClipRgn() { FClipStack.push_back(FClip); }

void ThxPSReportRenderCustomCanvas::RestoreClipRgn()
{
  if (FClipStack.empty()) return;
  FClip = FClipStack.back();
  FClipStack.pop_back();
}

int ThxPSReportRenderCanvas::IntersectClipRgn(const TRect& R)
{
  FClip = DeviceClip().intersected(LogicalToDevice(R));
  return 3;
}

int ThxPSReportRenderCanvas::ExcludeClipRect(const TRect& R)
{
  FClip = DeviceClip().subtracted(LogicalToDevice(R));
  return 3;
}

int ThxPSReportRenderCanvas::IntersectClipRegion(const QRegion& ARegion)
{
  QRegion mapped;
  for (const QRect& r : ARegion) mapped += LogicalToDevice(TRect::FromQRect(r));
  FClip = DeviceClip().intersected(mapped);
  return 3;
}

bool ThxPSReportRenderCanvas::IsRectVisible(const TRect& R) const
{
  if (R.IsEmpty()) return false;
  return DeviceClip().intersects(LogicalToDevice(R));
}

QColor ThxPSReportRenderCanvas::ToQColor(TColor AColor, TColor ADefault) const
{
  const TColor rgb = hxPSResolveColor(AColor, ADefault);
  QColor color(hxGetRValue(rgb), hxGetGValue(rgb), hxGetBValue(rgb));
  if (FGrayShading) {
    const int gray = qGray(color.rgb());
    color = QColor(gray, gray, gray);
  }
  return color;
}

int ThxPSReportRenderCanvas::StateIndex()
{
  const QTransform transform = DeviceTransform();
  const QRegion clip = DeviceClip();
  auto same = [&](const TDrawState& AState) { return AState.Transform == transform && AState.Clip == clip; };
  if (FCurrentState >= 0 && same(FBatchStates[size_t(FCurrentState)])) return FCurrentState;
  const QRect bounds = clip.boundingRect();
  const size_t key = qHashMulti(0, transform.m11(), transform.m22(), transform.dx(), transform.dy(), bounds.left(), bounds.top(),
                                bounds.right(), bounds.bottom(), clip.rectCount());
  for (auto [it, end] = FStateKeys.equal_range(key); it != end; ++it)
    if (same(FBatchStates[size_t(it->second)])) return FCurrentState = it->second;
  FBatchStates.push_back({transform, clip});
  FCurrentState = int(FBatchStates.size()) - 1;
  FStateKeys.emplace(key, FCurrentState);
  return FCurrentState;
}

namespace {

// The height of the bands items are found by, in device pixels (a shift), and the most bands kept.
constexpr int BatchBandShift = 6;
constexpr int MaxBatchBands = 4096;

}  // namespace

std::pair<int, int> ThxPSReportRenderCanvas::BatchBands(const QRect& R)
{
  const auto band = [](int AY) { return std::clamp(AY >> BatchBandShift, 0, MaxBatchBands - 1); };
  return {band(R.top()), band(R.bottom())};
}

int ThxPSReportRenderCanvas::BatchFor(bool AText, const QColor& AColor, int AFont, const QRect& ABounds)
{
  const int state = FCurrentState;
  const auto key = std::make_tuple(state, AText ? AFont : -2, AColor.rgba());
  const auto found = FBatchKeys.find(key);
  int batch = found == FBatchKeys.end() ? -1 : found->second;
  const bool placed = !ABounds.isEmpty();  // an empty item overlaps nothing
  const auto [first, last] = placed ? BatchBands(ABounds) : std::pair(0, -1);
  if (batch >= 0) {
    // Items of later batches are painted after this one: none of them may overlap the new item.
    for (int b = first; b <= last && b < int(FBatchBands.size()) && batch >= 0; ++b) {
      const TBatchBand& band = FBatchBands[size_t(b)];
      if (band.MaxBatch <= batch) continue;
      for (int i : band.Items) {
        const TBatchItem& item = FBatchItems[size_t(i)];
        if (item.Batch > batch && item.Bounds.intersects(ABounds)) {
          batch = -1;
          break;
        }
      }
    }
  }
  if (batch < 0) {
    TBatch b;
    b.Text = AText;
    b.Color = AColor;
    b.State = state;
    b.Font = AFont;
    FBatches.push_back(std::move(b));
    batch = int(FBatches.size()) - 1;
    FBatchKeys[key] = batch;
  }
  if (placed) {
    FBatchItems.push_back({ABounds, batch});
    if (int(FBatchBands.size()) <= last) FBatchBands.resize(size_t(last) + 1);
    for (int b = first; b <= last; ++b) {
      TBatchBand& band = FBatchBands[size_t(b)];
      band.MaxBatch = std::max(band.MaxBatch, batch);
      band.Items.push_back(int(FBatchItems.size()) - 1);
    }
  }
  return batch;
}

namespace {

// Device pixels around an item that count as its own when items are ordered.
constexpr int BatchMargin = 2;

}  // namespace

QRect ThxPSReportRenderCanvas::ItemBounds(const TDrawState& AState, const QRectF& R)
{
  return AState.Transform.mapRect(R).toAlignedRect().adjusted(-BatchMargin, -BatchMargin, BatchMargin, BatchMargin) &
         AState.Clip.boundingRect().adjusted(-BatchMargin, -BatchMargin, BatchMargin, BatchMargin);
}

void ThxPSReportRenderCanvas::AddFill(const QRect& R, const QColor& AColor)
{
  if (R.isEmpty()) return;
  const TDrawState& state = FBatchStates[size_t(StateIndex())];
  const QRect bounds = ItemBounds(state, QRectF(R));
  if (bounds.isEmpty()) return;  // clipped away
  FBatches[size_t(BatchFor(false, AColor, -1, bounds))].Rects.push_back(QRectF(R));
}

int ThxPSReportRenderCanvas::GlyphFontIndex(const QFont& ADeviceFont)
{
  for (size_t i = 0; i < FGlyphFonts.size(); ++i)
    if (FGlyphFonts[i].Font == ADeviceFont) return int(i);
  FGlyphFonts.push_back({ADeviceFont, QRawFont::fromFont(ADeviceFont), {}, {}});
  return int(FGlyphFonts.size()) - 1;
}

void ThxPSReportRenderCanvas::AddGlyphs(int AFont, const QColor& AColor,
                                        const QPointF& ABaseline, const quint32* AGlyphs, const QPointF* AAdvances, int ACount)
{
  // The positions as the painter makes them from a baseline and positions from the text's start.
  QPointF positions[hxMaxTextGlyphs];
  qreal x = 0;
  for (int i = 0; i < ACount; ++i) {
    positions[i] = ABaseline + QPointF(x, 0);
    x += AAdvances[i].x();
  }
  AddPositionedGlyphs(AFont, AColor, ABaseline, AGlyphs, positions, ACount);
}

bool ThxPSReportRenderCanvas::AddShapedText(int AFont, const QColor& AColor,
                                            const QPointF& ABaseline, const QString& AText, const ThxCanvasFont& AFont2)
{
  // Lines through the text and texts of right-to-left or complex scripts are left to the painter.
  if (AFont2.Style.Contains(fsUnderline) || AFont2.Style.Contains(fsStrikeOut) || AText.size() > 256) return false;
  for (QChar c : AText)
    if (c.unicode() < 0x20 || c.unicode() >= 0x590) return false;
  const QFont& deviceFont = FGlyphFonts[size_t(AFont)].Font;
  const QRawFont& rawFont = FGlyphFonts[size_t(AFont)].Raw;
  // Short ASCII texts: Qt's own glyphs and places, the pieces the font kerns or joins laid out
  // once per font (hxPlaceText).
  hxPlacedText placed;
  if (hxPlaceText(deviceFont, AText, placed)) {
    QPointF positions[64];
    for (int i = 0; i < placed.Count; ++i) positions[i] = ABaseline + QPointF(placed.Positions[i], 0);
    if (placed.Count > 0) AddPositionedGlyphs(AFont, AColor, ABaseline, placed.Glyphs, positions, placed.Count);
    return true;
  }
  TGlyphFont& glyphFont = FGlyphFonts[size_t(AFont)];
  auto it = glyphFont.Shaped.constFind(AText);
  if (it == glyphFont.Shaped.constEnd()) {
    // Laid out on one line as the painter lays out a text it draws at a point; kept only when it
    // comes out as one run of the font's own glyphs.
    TShapedText shaped;
    QTextLayout layout(AText, deviceFont);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = line.isValid() ? line.glyphRuns() : QList<QGlyphRun>();
    if (runs.size() == 1 && runs[0].rawFont() == rawFont && !runs[0].overline() && !runs[0].underline() && !runs[0].strikeOut()) {
      shaped.Valid = true;
      shaped.Glyphs = runs[0].glyphIndexes();
      shaped.Positions = runs[0].positions();
      const qreal base = line.y() + line.ascent();
      for (QPointF& p : shaped.Positions) p.ry() -= base;
    }
    if (glyphFont.Shaped.size() > 4096) glyphFont.Shaped.clear();
    it = glyphFont.Shaped.insert(AText, shaped);
  }
  if (!it->Valid) return false;
  if (it->Glyphs.isEmpty()) return true;
  QVarLengthArray<QPointF, 64> positions(it->Glyphs.size());
  for (qsizetype i = 0; i < it->Glyphs.size(); ++i) positions[i] = ABaseline + it->Positions[i];
  AddPositionedGlyphs(AFont, AColor, ABaseline, it->Glyphs.constData(), positions.constData(), int(it->Glyphs.size()));
  return true;
}

void ThxPSReportRenderCanvas::AddPositionedGlyphs(int AFont, const QColor& AColor, const QPointF& ABaseline,
                                                  const quint32* AGlyphs, const QPointF* APositions, int ACount)
{
  TGlyphFont& glyphFont = FGlyphFonts[size_t(AFont)];
  const TDrawState& state = FBatchStates[size_t(StateIndex())];
  QRectF ink;
  for (int i = 0; i < ACount; ++i) {
    auto it = glyphFont.Bounds.constFind(AGlyphs[i]);
    if (it == glyphFont.Bounds.constEnd()) it = glyphFont.Bounds.insert(AGlyphs[i], glyphFont.Raw.boundingRect(AGlyphs[i]));
    if (!it->isEmpty()) ink |= it->translated(APositions[i]);
  }
  if (ink.isEmpty()) ink = QRectF(ABaseline, QSizeF(1, 1));
  const QRect bounds = ItemBounds(state, ink);
  // A text clipped away still goes into the page (its characters stay in the file); it overlaps nothing.
  TBatch& batch = FBatches[size_t(BatchFor(true, AColor, AFont, bounds))];
  const qsizetype at = batch.Glyphs.size();
  batch.Glyphs.resize(at + ACount);
  batch.Positions.resize(at + ACount);
  std::copy(AGlyphs, AGlyphs + ACount, batch.Glyphs.begin() + at);
  std::copy(APositions, APositions + ACount, batch.Positions.begin() + at);
}

void ThxPSReportRenderCanvas::Flush()
{
  if (FBatches.empty()) return;
  std::vector<TBatch> batches;
  batches.swap(FBatches);
  for (TBatch& batch : batches) {
    const TDrawState& state = FBatchStates[size_t(batch.State)];
    // The font goes as its description: the painting thread makes raw fonts of its own.
    QFont font = batch.Text ? FGlyphFonts[size_t(batch.Font)].Font : QFont();
    Play([transform = state.Transform, clip = state.Clip, smoothing = FSmoothing, batch = std::move(batch),
          font = std::move(font)](ThxPSPainterTarget& ATarget) {
      ATarget.ApplyState(transform, clip, smoothing);
      QPainter& painter = ATarget.Painter();
      if (batch.Text) {
        painter.setPen(batch.Color);
        QGlyphRun run;
        run.setRawFont(ATarget.RawFontOf(font));
        run.setGlyphIndexes(batch.Glyphs);
        run.setPositions(batch.Positions);
        painter.drawGlyphRun(QPointF(0, 0), run);
      } else {
        const QBrush brush = painter.brush();
        painter.setBrush(batch.Color);
        // One rectangle a call: viewers snap a path of a single rectangle to their pixels, and a
        // thin line drawn so stays as sharp as it was (the brush is set once). The rectangles stay
        // in the state's units: given in device pixels instead, a viewer that rounds the two
        // products differently (Ghostscript) moves some lines by a pixel.
        for (const QRectF& r : batch.Rects) painter.drawRects(&r, 1);
        painter.setBrush(brush);
      }
    });
  }
  FBatchItems.clear();
  for (TBatchBand& band : FBatchBands) {
    band.MaxBatch = -1;
    band.Items.clear();
  }
  FBatchKeys.clear();
  FBatchStates.clear();
  FStateKeys.clear();
  FCurrentState = -1;
}

void ThxPSReportRenderCanvas::FillRectEx(const TRect& R, TColor ABackColor, TColor AForeColor,
                                         TThxPSFillPatternClass APattern)
{
  if (ABackColor == clNone || !IsRectVisible(R)) return;
  FillRegion(QRegion(R.ToQRect()), ABackColor, AForeColor, APattern);
}

void ThxPSReportRenderCanvas::FillRegion(const QRegion& ARegion, TColor ABackColor, TColor AForeColor,
                                         TThxPSFillPatternClass APattern)
{
  if (ABackColor == clNone || ARegion.isEmpty()) return;
  const QColor back = ToQColor(ABackColor, clWindow);
  if (!APattern || APattern->Solid() || AForeColor == clNone) {
    if (FBatching) {
      for (const QRect& r : ARegion) AddFill(r, back);
      return;
    }
    Paint([ARegion, back](QPainter& APainter, ThxPSPainterTarget&) {
      for (const QRect& r : ARegion) APainter.fillRect(r, back);
    });
    return;
  }
  QImage bitmap = APattern->ColoredBitmap(hxPSResolveColor(AForeColor, clWindowText), hxPSResolveColor(ABackColor, clWindow));
  if (FGrayShading) bitmap = bitmap.convertToFormat(QImage::Format_Grayscale8);
  Paint([ARegion, brush = QBrush(bitmap)](QPainter& APainter, ThxPSPainterTarget&) {
    for (const QRect& r : ARegion) APainter.fillRect(r, brush);
  });
}

QBrush ThxPSReportRenderCanvas::EdgeBrush(const QRect& ABounds, TColor ABackColor, TColor AEdgeColor, bool AIsVertical,
                                          TThxPSEdgePatternClass AEdgePattern, int ALineThickness) const
{
  const QColor edge = ToQColor(AEdgeColor, clWindowText);
  if (!AEdgePattern || AEdgePattern->Solid()) return QBrush(edge);
  QImage bitmap = AEdgePattern->Bitmap(AIsVertical).convertToFormat(QImage::Format_Indexed8);
  bitmap.setColor(1, edge.rgb());
  bitmap.setColor(0, ToQColor(ABackColor == clNone ? clWindow : ABackColor, clWindow).rgb());
  QImage tile = bitmap.convertToFormat(QImage::Format_RGB32);
  // Scaled here by whole pixels: a scaled brush transform samples half a texel off.
  if (AEdgePattern->RequiredScaling() && ALineThickness > 1)
    tile = tile.scaled(tile.width() * ALineThickness, tile.height() * ALineThickness, Qt::IgnoreAspectRatio,
                       Qt::FastTransformation);
  QBrush brush(tile);
  if (AEdgePattern->RequiredBrushOrigin()) brush.setTransform(QTransform::fromTranslate(ABounds.left(), ABounds.top()));
  return brush;
}

void ThxPSReportRenderCanvas::FillLine(const TRect& R, const QBrush& ABrush)
{
  // A print engine keeps the band in logical units: its device has pixels enough, and a viewer
  // places the band on its own pixels.
  if (FBatching && ABrush.style() == Qt::SolidPattern) {
    AddFill(R.ToQRect(), ABrush.color());
    return;
  }
  if (!FSnapLines) {
    Paint([rect = R.ToQRect(), ABrush](QPainter& APainter, ThxPSPainterTarget&) { APainter.fillRect(rect, ABrush); });
    return;
  }
  // Filled in device pixels: under a transform of less than one pixel a unit the painter would
  // round a band of one unit to nothing. The brush's pattern keeps its place and size.
  QBrush brush = ABrush;
  const QTransform transform = DeviceTransform();
  if (brush.style() != Qt::SolidPattern) brush.setTransform(brush.transform() * transform);
  Play([rect = LogicalToDevice(R), clip = DeviceClip(), smoothing = FSmoothing, brush](ThxPSPainterTarget& ATarget) {
    ATarget.ApplyState(QTransform(), clip, smoothing);
    ATarget.Painter().fillRect(rect, brush);
  });
}

void ThxPSReportRenderCanvas::FillEdge(const TRect& R, TColor ABackColor, TColor AEdgeColor, bool AIsVertical,
                                       TThxPSEdgePatternClass AEdgePattern, int ALineThickness)
{
  if (AEdgeColor == clNone || !IsRectVisible(R)) return;
  FillLine(R, EdgeBrush(R.ToQRect(), ABackColor, AEdgeColor, AIsVertical, AEdgePattern, ALineThickness));
}

void ThxPSReportRenderCanvas::FillEdgeRegion(const QPolygon& APolygon, TColor ABackColor, TColor AEdgeColor,
                                             bool AIsVertical, TThxPSEdgePatternClass AEdgePattern, int ALineThickness)
{
  if (APolygon.isEmpty() || AEdgeColor == clNone) return;
  const QRect bounds = APolygon.boundingRect();
  if (!IsRectVisible(TRect::FromQRect(bounds))) return;
  Paint([APolygon, brush = EdgeBrush(bounds, ABackColor, AEdgeColor, AIsVertical, AEdgePattern, ALineThickness)](
            QPainter& APainter, ThxPSPainterTarget&) {
    APainter.setBrush(brush);
    APainter.drawPolygon(APolygon);
  });
}

void ThxPSReportRenderCanvas::FillEllipse(const TRect& R, TColor AColor)
{
  if (AColor == clNone || !IsRectVisible(R)) return;
  Paint([rect = R.ToQRect(), color = ToQColor(AColor, clWindow)](QPainter& APainter, ThxPSPainterTarget&) {
    APainter.setRenderHint(QPainter::Antialiasing, true);
    APainter.setBrush(color);
    APainter.drawEllipse(rect);
  });
}

void ThxPSReportRenderCanvas::DrawFrame(const TRect& R, TColor ATopLeftColor, TColor ARightBottomColor,
                                        int ABorderWidth, TkxBorders ABorders)
{
  if (ABorders.Empty() || (ATopLeftColor == clNone && ARightBottomColor == clNone) || !IsRectVisible(R)) return;
  const int w = std::max(ABorderWidth, 1);
  auto fill = [&](const TRect& band, TColor color) {
    if (color != clNone && IsRectVisible(band)) FillLine(band, QBrush(ToQColor(color, clWindow)));
  };
  if (ABorders.Contains(bLeft)) fill(TRect(R.Left, R.Top, R.Left + w, R.Bottom), ATopLeftColor);
  if (ABorders.Contains(bTop)) fill(TRect(R.Left, R.Top, R.Right, R.Top + w), ATopLeftColor);
  if (ABorders.Contains(bRight)) fill(TRect(R.Right - w, R.Top, R.Right, R.Bottom), ARightBottomColor);
  if (ABorders.Contains(bBottom)) fill(TRect(R.Left, R.Bottom - w, R.Right, R.Bottom), ARightBottomColor);
}

void ThxPSReportRenderCanvas::DrawEllipseFrame(const TRect& R, TColor AColor, int AThickness)
{
  if (AColor == clNone || !IsRectVisible(R)) return;
  const double t = std::max(AThickness, 1);
  Paint([rect = QRectF(R.Left + t / 2, R.Top + t / 2, R.Width() - t, R.Height() - t), pen = QPen(ToQColor(AColor, clWindowText), t)](
            QPainter& APainter, ThxPSPainterTarget&) {
    APainter.setRenderHint(QPainter::Antialiasing, true);
    APainter.setBrush(Qt::NoBrush);
    APainter.setPen(pen);
    APainter.drawEllipse(rect);
  });
}

void ThxPSReportRenderCanvas::Polyline(const QPolygon& APoints, TColor AColor, int ALineWidth)
{
  if (APoints.isEmpty() || AColor == clNone) return;
  Paint([APoints, pen = QPen(ToQColor(AColor, clWindowText), std::max(ALineWidth, 1))](QPainter& APainter, ThxPSPainterTarget&) {
    APainter.setPen(pen);
    APainter.setBrush(Qt::NoBrush);
    APainter.drawPolyline(APoints);
  });
}

void ThxPSReportRenderCanvas::Polygon(const QPolygon& APoints, TColor AColor, TColor ABackgroundColor, int ALineWidth)
{
  if (APoints.isEmpty()) return;
  Paint([APoints, pen = AColor == clNone ? QPen(Qt::NoPen) : QPen(ToQColor(AColor, clWindowText), std::max(ALineWidth, 1)),
         brush = ABackgroundColor == clNone ? QBrush(Qt::NoBrush) : QBrush(ToQColor(ABackgroundColor, clWindow))](
            QPainter& APainter, ThxPSPainterTarget&) {
    APainter.setPen(pen);
    APainter.setBrush(brush);
    APainter.drawPolygon(APoints);
  });
}

void ThxPSReportRenderCanvas::DrawPath(const QPainterPath& APath, TColor AColor, TColor ABackgroundColor, int ALineWidth)
{
  if (APath.isEmpty() || (AColor == clNone && ABackgroundColor == clNone)) return;
  Paint([APath, pen = AColor == clNone ? QPen(Qt::NoPen) : QPen(ToQColor(AColor, clWindowText), std::max(ALineWidth, 1)),
         brush = ABackgroundColor == clNone ? QBrush(Qt::NoBrush) : QBrush(ToQColor(ABackgroundColor, clWindow))](
            QPainter& APainter, ThxPSPainterTarget&) {
    APainter.setRenderHint(QPainter::Antialiasing, true);
    APainter.setPen(pen);
    APainter.setBrush(brush);
    APainter.drawPath(APath);
  });
}

void ThxPSReportRenderCanvas::DrawText(const TRect& R, const QString& AText, const ThxCanvasFont& AFont,
                                       unsigned AFormat, TColor ATextColor, int AMaxLineCount, double ALineSpacing)
{
  if (AText.isEmpty()) return;
  const TTextLayout layout = LayoutText(R, AText, AFont, AFormat, AMaxLineCount, ALineSpacing);
  if (layout.Rows.empty()) return;
  // Rows inside R need no clip (and the engine no change of state for it).
  bool inside = true;
  for (const TRect& rowRect : layout.RowRects)
    inside = inside && rowRect.Left >= R.Left && rowRect.Top >= R.Top && rowRect.Right <= R.Right && rowRect.Bottom <= R.Bottom;
  SaveClipRgn();
  if (!layout.Params.NoClip && !inside) IntersectClipRgn(R);
  TColor color = ATextColor == clDefault ? AFont.Color : ATextColor;
  if (!hxIsValidColor(color)) color = clWindowText;
  const int ascent = hxGetFontMetrics().Ascent(AFont.Description());
  QFont font = AFont.ToQFont();
  for (size_t i = 0; i < layout.Rows.size(); ++i) {
    const TRect& rowRect = layout.RowRects[i];
    if (!IsRectVisible(rowRect)) continue;
    font.setWordSpacing(layout.BreakSpacings[i]);
    const QPointF baseline(rowRect.Left, rowRect.Top + ascent);
    const QString text = hxTextRowDisplayText(layout.Rows[i], layout.Params);
    const bool placed = layout.BreakSpacings[i] == 0 && PlacedByAdvances(text, AFont);
    if (FBatching && layout.BreakSpacings[i] == 0) {
      const int glyphFont = GlyphFontIndex(DeviceFont(font));
      const QRawFont& rawFont = FGlyphFonts[size_t(glyphFont)].Raw;
      quint32 glyphs[hxMaxTextGlyphs];
      QPointF advances[hxMaxTextGlyphs];
      int count = 0;
      if (rawFont.isValid() && placed && hxTextGlyphs(rawFont, text, glyphs, advances, count)) {
        AddGlyphs(glyphFont, ToQColor(color, clWindowText), baseline, glyphs, advances, count);
        continue;
      }
      if (rawFont.isValid() && AddShapedText(glyphFont, ToQColor(color, clWindowText), baseline, text, AFont)) continue;
    }
    Paint([font, pen = ToQColor(color, clWindowText), baseline, text, placed](QPainter& APainter, ThxPSPainterTarget& ATarget) {
      APainter.setFont(font);
      APainter.setPen(pen);
      if (!placed || !DrawPlacedText(APainter, ATarget, baseline, text)) {
        // A left-to-right line, also when the text starts with a right-to-left word, as the sheet
        // and the PDF show it (the painter would take the direction from the text).
        const Qt::LayoutDirection direction = APainter.layoutDirection();
        APainter.setLayoutDirection(Qt::LeftToRight);
        APainter.drawText(baseline, text);
        APainter.setLayoutDirection(direction);
      }
    });
  }
  RestoreClipRgn();
}

bool ThxPSReportRenderCanvas::PlacedByAdvances(const QString& AText, const ThxCanvasFont& AFont)
{
  // Lines through the text are left to the painter, and so is any text the font shapes.
  return !AFont.Style.Contains(fsUnderline) && !AFont.Style.Contains(fsStrikeOut) && hxIsTextPlacedByAdvances(AFont.Description(), AText);
}

bool ThxPSReportRenderCanvas::DrawPlacedText(QPainter& APainter, ThxPSPainterTarget& ATarget, const QPointF& ABaseline,
                                             const QString& AText)
{
  const QRawFont& rawFont = ATarget.RawFontOf(APainter.font());
  return rawFont.isValid() && hxDrawTextFromGlyphs(APainter, rawFont, ABaseline, AText);
}

void ThxPSReportRenderCanvas::StretchDrawGraphic(const QImage& AImage, const TRect& R)
{
  if (AImage.isNull() || !IsRectVisible(R)) return;
  Paint([rect = QRectF(R.Left, R.Top, R.Width(), R.Height()), image = FGrayShading ? hxPSGrayShadedImage(AImage) : AImage](
          QPainter& APainter, ThxPSPainterTarget&) {
    APainter.drawImage(rect, image);
  });
}

void ThxPSReportRenderCanvas::FillRectByBrush(const TRect& R, TColor AColor, ThxPSBrushStyle AStyle)
{
  if (AStyle == bsSolid) {
    FillRect(R, AColor);
    return;
  }
  if (AStyle == bsClear || AColor == clNone || !IsRectVisible(R)) return;
  // The lines lie in page units, like the PDF's hatch tiles: 8 units (6 points) apart whatever the
  // report's scaling, 0.5 points wide.
  const QRectF rect(R.Left, R.Top, R.Width(), R.Height());
  const QTransform logical = QTransform::fromTranslate(-FWindowOrg.X, -FWindowOrg.Y) * FWorldTransform;
  Paint([rect, lines = hxPSHatchLines(AStyle, logical.mapRect(rect)), base = FBase,
         color = ToQColor(AColor, clWindowText)](QPainter& APainter, ThxPSPainterTarget&) {
    APainter.save();
    APainter.setClipRect(rect, Qt::IntersectClip);
    APainter.setTransform(base);
    // Crisp lines at least one device pixel wide, as a screen's hatch brush.
    APainter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(color, 2.0 / 3, Qt::SolidLine, Qt::FlatCap);
    if (2.0 / 3 * std::abs(base.m11()) < 1) pen.setCosmetic(true), pen.setWidth(1);
    APainter.setPen(pen);
    APainter.setBrush(Qt::NoBrush);
    for (const QLineF& line : lines) APainter.drawLine(line);
    APainter.restore();
  });
}

void ThxPSReportRenderCanvas::TileDrawGraphic(const QImage& AImage, const TRect& R, int ATileWidth, int ATileHeight)
{
  if (AImage.isNull() || ATileWidth <= 0 || ATileHeight <= 0 || !IsRectVisible(R)) return;
  SaveClipRgn();
  IntersectClipRgn(R);
  for (int y = R.Top; y < R.Bottom; y += ATileHeight)
    for (int x = R.Left; x < R.Right; x += ATileWidth)
      StretchDrawGraphic(AImage, TRect::FromSize(x, y, ATileWidth, ATileHeight));
  RestoreClipRgn();
}
