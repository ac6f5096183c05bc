#include "printing/pdf/pdf_render_canvas.h"

#include "printing/pdf/pdf_fonts.h"

#include <cmath>

ThxPSPDFReportRenderCanvas::ThxPSPDFReportRenderCanvas(ThxPSPDFFile& AFile, ThxPSPDFPage& APage)
  : FFile(AFile), FPage(APage)
{
}

void ThxPSPDFReportRenderCanvas::SetCanvasExts(TPoint APageSize, const TRect& AViewPort)
{
  FPageSize = APageSize;
  if (APageSize.X > 0) FPointsPerUnit = double(AViewPort.Width()) / APageSize.X;
  PageContent().SetScaleFactor(FPointsPerUnit);
  FClip.reset();
  FClipStack.clear();
}

QTransform ThxPSPDFReportRenderCanvas::LogicalTransform() const
{
  return QTransform::fromTranslate(-FWindowOrg.X, -FWindowOrg.Y) * FWorldTransform;
}

QRect ThxPSPDFReportRenderCanvas::ToPage(const TRect& R) const
{
  const QRectF mapped = LogicalTransform().mapRect(QRectF(R.Left, R.Top, R.Width(), R.Height()));
  return QRect(QPoint(int(std::floor(mapped.left())), int(std::floor(mapped.top()))),
               QPoint(int(std::ceil(mapped.right())) - 1, int(std::ceil(mapped.bottom())) - 1));
}

QRegion ThxPSPDFReportRenderCanvas::PageClip() const
{
  return FClip ? *FClip : QRegion(0, 0, FPageSize.X, FPageSize.Y);
}

int ThxPSPDFReportRenderCanvas::IntersectClipRgn(const TRect& R)
{
  FClip = PageClip().intersected(ToPage(R));
  return 3;
}

int ThxPSPDFReportRenderCanvas::ExcludeClipRect(const TRect& R)
{
  FClip = PageClip().subtracted(ToPage(R));
  return 3;
}

int ThxPSPDFReportRenderCanvas::IntersectClipRegion(const QRegion& ARegion)
{
  QRegion mapped;
  for (const QRect& r : ARegion) mapped += ToPage(TRect::FromQRect(r));
  FClip = PageClip().intersected(mapped);
  return 3;
}

bool ThxPSPDFReportRenderCanvas::IsRectVisible(const TRect& R) const
{
  return !R.IsEmpty() && PageClip().intersects(ToPage(R));
}

void ThxPSPDFReportRenderCanvas::PreparePageContent()
{
  ThxPSPDFPageContent& content = PageContent();
  content.GrayShading = GrayShading();
  content.SaveState();
  if (FClip) content.SelectClipRegion(*FClip);
  // The logical transform in PDF's upward coordinates: flip, transform, flip back.
  const double h = content.PageHeight();
  const QTransform flip(1, 0, 0, -1, 0, h);
  content.ModifyWorldTransform(flip * LogicalTransform() * flip);
}

void ThxPSPDFReportRenderCanvas::FillRectEx(const TRect& R, TColor ABackColor, TColor AForeColor,
                                            TThxPSFillPatternClass APattern)
{
  if (ABackColor == clNone || !IsRectVisible(R)) return;
  PreparePageContent();
  if (!APattern || APattern->Solid() || AForeColor == clNone) {
    PageContent().FillRect(R, hxPSResolveColor(ABackColor, clWindow));
  } else {
    const QString name = BitmapPattern(APattern->Bitmap(), false, AForeColor, ABackColor, 1, QPointF(0, 0),
                                       QStringLiteral("fill:") + APattern->ClassName());
    PageContent().FillRectByPattern(R, name);
  }
  UnpreparePageContent();
}

void ThxPSPDFReportRenderCanvas::FillRegion(const QRegion& ARegion, TColor ABackColor, TColor AForeColor,
                                            TThxPSFillPatternClass APattern)
{
  for (const QRect& r : ARegion) FillRectEx(TRect::FromQRect(r), ABackColor, AForeColor, APattern);
}

QString ThxPSPDFReportRenderCanvas::BitmapPattern(const QImage& ABitmap, bool ASetIsFore, TColor AFore, TColor ABack,
                                                  double ACellSize, QPointF AOrigin, const QString& AKey)
{
  const int w = ABitmap.width(), h = ABitmap.height();
  const TColor fore = hxPSResolveColor(AFore, clWindowText), back = hxPSResolveColor(ABack, clWindow);
  PageContent().GrayShading = GrayShading();
  auto color = [this](TColor c) { return PageContent().Color(c); };
  QString content = color(back) + QStringLiteral(" rg 0.0000 0.0000 %1 %2 re f ").arg(hxPDFNumber(w), hxPDFNumber(h));
  content += color(fore) + QStringLiteral(" rg ");
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w;) {
      const bool fg = (ABitmap.pixelIndex(x, y) == 1) == ASetIsFore;
      if (!fg) {
        ++x;
        continue;
      }
      int end = x + 1;
      while (end < w && ((ABitmap.pixelIndex(end, y) == 1) == ASetIsFore)) ++end;
      content += QStringLiteral("%1 %2 %3 1.0000 re ").arg(hxPDFNumber(x), hxPDFNumber(h - y - 1), hxPDFNumber(end - x));
      x = end;
    }
  }
  content += QStringLiteral("f");
  // Pattern space to the page's default space: one bitmap pixel = ACellSize logical units, the tile's
  // top-left corner at AOrigin.
  const QTransform logical = LogicalTransform();
  const QPointF topLeft = logical.map(AOrigin);
  const double scale = ACellSize * logical.m11() * FPointsPerUnit;
  const double pageHeight = FPage.PageHeight;
  const QTransform matrix(scale, 0, 0, scale, topLeft.x() * FPointsPerUnit, pageHeight - topLeft.y() * FPointsPerUnit - h * scale);
  const QString key = AKey + QStringLiteral("|%1|%2|%3").arg(quint32(fore)).arg(quint32(back)).arg(GrayShading());
  return FFile.Catalog().Resources().AddPattern(key, w, h, matrix, content.toLatin1())->Name;
}

void ThxPSPDFReportRenderCanvas::FillEdge(const TRect& R, TColor ABackColor, TColor AEdgeColor, bool AIsVertical,
                                          TThxPSEdgePatternClass AEdgePattern, int ALineThickness)
{
  if (AEdgeColor == clNone || !IsRectVisible(R)) return;
  PreparePageContent();
  if (!AEdgePattern || AEdgePattern->Solid()) {
    PageContent().FillRect(R, hxPSResolveColor(AEdgeColor, clWindowText));
  } else {
    const QString name = BitmapPattern(AEdgePattern->Bitmap(AIsVertical), true, AEdgeColor,
                                       ABackColor == clNone ? clWindow : ABackColor, std::max(ALineThickness, 1),
                                       QPointF(R.Left, R.Top),
                                       QStringLiteral("edge:%1:%2").arg(AEdgePattern->ClassName()).arg(AIsVertical));
    PageContent().FillRectByPattern(R, name);
  }
  UnpreparePageContent();
}

void ThxPSPDFReportRenderCanvas::FillEdgeRegion(const QPolygon& APolygon, TColor ABackColor, TColor AEdgeColor,
                                                bool AIsVertical, TThxPSEdgePatternClass AEdgePattern, int ALineThickness)
{
  FillEdge(TRect::FromQRect(APolygon.boundingRect()), ABackColor, AEdgeColor, AIsVertical, AEdgePattern, ALineThickness);
}

namespace {

// An ellipse as four Bézier quarters.
QPainterPath EllipsePath(const TRect& R)
{
  QPainterPath path;
  path.addEllipse(QRectF(R.Left, R.Top, R.Width(), R.Height()));
  return path;
}

}  // namespace

void ThxPSPDFReportRenderCanvas::FillEllipse(const TRect& R, TColor AColor)
{
  if (AColor == clNone || !IsRectVisible(R)) return;
  DrawPath(EllipsePath(R), clNone, AColor, 1);
}

void ThxPSPDFReportRenderCanvas::DrawFrame(const TRect& R, TColor ATopLeftColor, TColor ARightBottomColor,
                                           int ABorderWidth, TkxBorders ABorders)
{
  if (ABorders.Empty() || (ATopLeftColor == clNone && ARightBottomColor == clNone) || !IsRectVisible(R)) return;
  PreparePageContent();
  PageContent().DrawFrame(R, ABorderWidth, ATopLeftColor == clNone ? clNone : hxPSResolveColor(ATopLeftColor, clWindowText),
                          ARightBottomColor == clNone ? clNone : hxPSResolveColor(ARightBottomColor, clWindowText), ABorders);
  UnpreparePageContent();
}

void ThxPSPDFReportRenderCanvas::DrawEllipseFrame(const TRect& R, TColor AColor, int AThickness)
{
  if (AColor == clNone || !IsRectVisible(R)) return;
  DrawPath(EllipsePath(R), AColor, clNone, AThickness);
}

void ThxPSPDFReportRenderCanvas::Polyline(const QPolygon& APoints, TColor AColor, int ALineWidth)
{
  if (APoints.isEmpty() || AColor == clNone) return;
  PreparePageContent();
  PageContent().Polyline(APoints, std::max(ALineWidth, 1), hxPSResolveColor(AColor, clWindowText));
  UnpreparePageContent();
}

void ThxPSPDFReportRenderCanvas::Polygon(const QPolygon& APoints, TColor AColor, TColor ABackgroundColor, int ALineWidth)
{
  if (APoints.isEmpty()) return;
  PreparePageContent();
  PageContent().Polygon(APoints, std::max(ALineWidth, 1), AColor == clNone ? clNone : hxPSResolveColor(AColor, clWindowText),
                        ABackgroundColor == clNone ? clNone : hxPSResolveColor(ABackgroundColor, clWindow), 0);
  UnpreparePageContent();
}

void ThxPSPDFReportRenderCanvas::DrawPath(const QPainterPath& APath, TColor AColor, TColor ABackgroundColor, int ALineWidth)
{
  if (APath.isEmpty() || (AColor == clNone && ABackgroundColor == clNone)) return;
  PreparePageContent();
  PageContent().Path(APath, std::max(ALineWidth, 1), AColor == clNone ? clNone : hxPSResolveColor(AColor, clWindowText),
                     ABackgroundColor == clNone ? clNone : hxPSResolveColor(ABackgroundColor, clWindow));
  UnpreparePageContent();
}

void ThxPSPDFReportRenderCanvas::SelectFont(const ThxCanvasFont& AFont, TColor ATextColor)
{
  ThxPSPDFPageContent& content = PageContent();
  content.GrayShading = GrayShading();
  content.Font = FFile.AddFont(AFont);
  content.Underline = AFont.Style.Contains(fsUnderline);
  content.StrikeOut = AFont.Style.Contains(fsStrikeOut);
  TColor color = ATextColor == clDefault ? AFont.Color : ATextColor;
  if (!hxIsValidColor(color)) color = clWindowText;
  content.SetFontColor(hxColorToRGB(color));
  content.FontSize = std::abs(AFont.Height());
}

void ThxPSPDFReportRenderCanvas::DrawText(const TRect& R, const QString& AText, const ThxCanvasFont& AFont,
                                          unsigned AFormat, TColor ATextColor, int AMaxLineCount, double ALineSpacing)
{
  if (AText.isEmpty()) return;
  const TTextLayout layout = LayoutText(R, AText, AFont, AFormat, AMaxLineCount, ALineSpacing);
  if (layout.Rows.empty()) return;
  SaveClipRgn();
  if (!layout.Params.NoClip) IntersectClipRgn(R);
  for (size_t i = 0; i < layout.Rows.size(); ++i) {
    const TRect& row = layout.RowRects[i];
    const QString text = hxTextRowDisplayText(layout.Rows[i], layout.Params);
    if (text.isEmpty() || !IsRectVisible(row)) continue;
    PreparePageContent();
    SelectFont(AFont, ATextColor);
    ThxPSPDFPageContent& content = PageContent();
    // The PDF font may only narrow a row: a small excess becomes negative character spacing, a
    // larger one a smaller font.
    double spacing = std::min((row.Width() - content.TextWidth(text)) / text.size(), 0.0);
    if (spacing < -1 / FPointsPerUnit) {
      content.AdjustFontSize(text, row.Width());
      spacing = 0;
    }
    if (layout.BreakSpacings[i] > 0) spacing = 0;
    content.DrawText(text, row.TopLeft(), 0, spacing, layout.BreakSpacings[i]);
    UnpreparePageContent();
  }
  RestoreClipRgn();
}

bool ThxPSPDFReportRenderCanvas::DrawTurnedText(const QString& AText, const ThxCanvasFont& AFont, TColor ATextColor, int AAngle,
                                                const QPointF& ACentre, const QSize& ASize)
{
  const QPointF centre = ACentre;
  const QSize size = ASize;
  // The text's top-left corner turned about the centre (y downwards; the angle counter-clockwise).
  const double a = AAngle * M_PI / 180.0;
  const double vx = -size.width() / 2.0, vy = -size.height() / 2.0;
  const QPointF corner = centre + QPointF(vx * std::cos(a) + vy * std::sin(a), -vx * std::sin(a) + vy * std::cos(a));
  PreparePageContent();
  SelectFont(AFont, ATextColor);
  PageContent().DrawText(AText, TPoint(int(std::lround(corner.x())), int(std::lround(corner.y()))), AAngle);
  UnpreparePageContent();
  return true;
}

void ThxPSPDFReportRenderCanvas::StretchDrawGraphic(const QImage& AImage, const TRect& R)
{
  if (AImage.isNull() || !IsRectVisible(R)) return;
  PreparePageContent();
  PageContent().DrawGraphic(R, AImage);
  UnpreparePageContent();
}

void ThxPSPDFReportRenderCanvas::StretchDrawJPEG(const QImage& AImage, const QByteArray& AJPEG, const TRect& R)
{
  // Gray shading prints the pixels' grays (the page content keeps a JPEG file of grays).
  if (AImage.isNull() || !IsRectVisible(R)) return;
  PreparePageContent();
  PageContent().DrawGraphic(R, AImage, AJPEG);
  UnpreparePageContent();
}

void ThxPSPDFReportRenderCanvas::TileDrawGraphic(const QImage& AImage, const TRect& R, int ATileWidth, int ATileHeight)
{
  if (AImage.isNull() || ATileWidth <= 0 || ATileHeight <= 0 || !IsRectVisible(R)) return;
  SaveClipRgn();
  IntersectClipRgn(R);
  for (int y = R.Top; y < R.Bottom; y += ATileHeight)
    for (int x = R.Left; x < R.Right; x += ATileWidth) StretchDrawGraphic(AImage, TRect::FromSize(x, y, ATileWidth, ATileHeight));
  RestoreClipRgn();
}
