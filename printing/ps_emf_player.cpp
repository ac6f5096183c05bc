#include "printing/ps_emf_player.h"

#include "platform/core/ansi_codec.h"
#include "platform/core/code_pages.h"
#include "platform/core/font_metrics.h"

#include <QPainter>
#include <QRawFont>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Scaled coordinates stay within this magnitude, so that no canvas mapping overflows.
constexpr double kMaxCoordinate = 1 << 22;
// Region conversion works inside this box, and a path holds at most this many elements.
constexpr int kMaxRegionCoordinate = 1 << 15;
constexpr int kMaxPathElements = 1 << 14;
constexpr int kMaxRegionRects = 4096;
constexpr quint32 kStockObject = 0x80000000u;

TColor EmfColor(quint32 AColorRef) { return TColor(AColorRef & 0xFFFFFF); }

int ClampCoordinate(double AValue)
{
  if (!std::isfinite(AValue)) return 0;
  return int(std::clamp(AValue, -kMaxCoordinate, kMaxCoordinate));
}

// Raw metafile coordinates kept in range before any integer arithmetic on them.
int ClampRaw(qint64 AValue) { return int(std::clamp<qint64>(AValue, -qint64(kMaxCoordinate), qint64(kMaxCoordinate))); }
TPoint ClampRaw(TPoint P) { return {ClampRaw(P.X), ClampRaw(P.Y)}; }
TRect ClampRaw(const TRect& R) { return {ClampRaw(R.Left), ClampRaw(R.Top), ClampRaw(R.Right), ClampRaw(R.Bottom)}; }
TRect SafeRect(qint32 X, qint32 Y, qint32 W, qint32 H)
{
  return {ClampRaw(X), ClampRaw(Y), ClampRaw(qint64(X) + W), ClampRaw(qint64(Y) + H)};
}

// Every pixel opaque (32-bit bitmaps often leave the alpha byte 0).
QImage Opaque(QImage AImage)
{
  AImage = AImage.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < AImage.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(AImage.scanLine(y));
    for (int x = 0; x < AImage.width(); ++x) line[x] |= 0xFF000000u;
  }
  AImage.reinterpretAsFormat(QImage::Format_RGB32);
  return AImage;
}

// The world transform of a record is usable when it keeps coordinates in range.
bool SaneTransform(const QTransform& T)
{
  for (double v : {T.m11(), T.m12(), T.m21(), T.m22()})
    if (std::abs(v) > 64) return false;
  return std::abs(T.dx()) <= kMaxCoordinate && std::abs(T.dy()) <= kMaxCoordinate;
}

// The angle of a point seen from the centre, counterclockwise from three o'clock, in degrees.
double EmfAngle(QPointF ACenter, QPointF APoint)
{
  return std::atan2(-(APoint.y() - ACenter.y()), APoint.x() - ACenter.x()) * 180 / M_PI;
}

// The bytes of an ANSI text record in the code page of its font's character set; the default and
// Western sets (and any set without a decoder here) read as Windows-1252.
QString DecodeAnsiText(const QByteArray& ABytes, int ACharset)
{
  const int codePage = hxCodePageOfCharset(ACharset);
  if (ACharset != 130 && ACharset != 255 && hxSingleByteCodePage::Supported(codePage) && codePage != 1252) {
    QString text(ABytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < ABytes.size(); ++i) text[i] = hxSingleByteCodePage::Decode(codePage, uchar(ABytes[i]));
    return text;
  }
  const char* name = nullptr;
  if (ACharset == 130) name = "johab";
  else if (ACharset == 255) name = "IBM437";
  else if (codePage == 932) name = "Shift_JIS";
  else if (codePage == 949) name = "windows-949";
  else if (codePage == 936) name = "GBK";
  else if (codePage == 950) name = "Big5";
  if (name) {
    QStringDecoder decoder(name);
    if (decoder.isValid()) {
      QString text = decoder.decode(ABytes);
      if (!decoder.hasError()) return text;
    }
  }
  return hxAnsiCodec::Decode(ABytes);
}

}  // namespace

struct ThxPSPDFMetaFileExportProvider::TGdiObject {
  enum TKind { Pen, Brush, Font } Kind = Pen;
  ThxPSPDFMetaFilePen PenInfo;
  ThxPSPDFMetaFileBrush BrushInfo;
  ThxCanvasFont FontInfo;
  int FontHeight = 0;  // the logical font's height in metafile units
  int Orientation = 0;
};

bool ThxPSPDFMetaFileTextInfo::Concatenate(const ThxPSPDFMetaFileTextInfo& AInfo)
{
  if (Options != AInfo.Options || !(Font == AInfo.Font) || FontOrientation != AInfo.FontOrientation) return false;
  if (TextBounds.Top != AInfo.TextBounds.Top || TextBounds.Bottom != AInfo.TextBounds.Bottom) return false;
  if (qint64(AInfo.TextBounds.Left) - TextBounds.Right >= 2) return false;
  TextWidth += AInfo.TextWidth;
  TextBounds.Right = AInfo.TextBounds.Right;
  Text += AInfo.Text;
  return true;
}

ThxPSPDFMetaFileExportProvider::ThxPSPDFMetaFileExportProvider(ThxPSReportRenderCustomCanvas& ACanvas)
  : FPDFCanvas(ACanvas)
{
}

ThxPSPDFMetaFileExportProvider::~ThxPSPDFMetaFileExportProvider() = default;

// --- Scaling

double ThxPSPDFMetaFileExportProvider::RatioX() const
{
  if ((FState.MapMode == 7 || FState.MapMode == 8) && FState.WindowExt.width() != 0)
    return double(FState.ViewPortExt.width()) / FState.WindowExt.width();
  return 1;
}

double ThxPSPDFMetaFileExportProvider::RatioY() const
{
  if ((FState.MapMode == 7 || FState.MapMode == 8) && FState.WindowExt.height() != 0)
    return double(FState.ViewPortExt.height()) / FState.WindowExt.height();
  return 1;
}

// Rounded to the nearest integer, halves to the even neighbour.
int ThxPSPDFMetaFileExportProvider::ScaleX(double AValue) const { return ClampCoordinate(std::nearbyint(FScaleFactor * AValue * RatioX())); }
int ThxPSPDFMetaFileExportProvider::ScaleY(double AValue) const { return ClampCoordinate(std::nearbyint(FScaleFactor * AValue * RatioY())); }

TRect ThxPSPDFMetaFileExportProvider::ScaleRect(const TRect& R) const
{
  TRect result(ScaleX(R.Left), ScaleY(R.Top), ScaleX(R.Right), ScaleY(R.Bottom));
  if (result.Left > result.Right) std::swap(result.Left, result.Right);
  if (result.Top > result.Bottom) std::swap(result.Top, result.Bottom);
  return result;
}

QPolygon ThxPSPDFMetaFileExportProvider::ScalePoints(const ThxEMFRecord& ARecord, qint64 AOffset, qint64 ACount, bool A16) const
{
  QPolygon points;
  points.reserve(qsizetype(ACount));
  for (qint64 i = 0; i < ACount; ++i)
    points << ScalePoint(A16 ? ARecord.Point16(AOffset + 4 * i) : ARecord.Point(AOffset + 8 * i)).ToQPoint();
  return points;
}

// --- State

void ThxPSPDFMetaFileExportProvider::BeginDraw()
{
  FDrawWindowOrg = FPDFCanvas.WindowOrg();
  FDrawWorld = FPDFCanvas.WorldTransform();
  // The metafile's world transform first (its translation in canvas units), then the window and
  // viewport origins, then the target's place on the canvas.
  const QTransform& t = FState.Transform;
  const QTransform world(t.m11(), t.m12(), t.m21(), t.m22(), t.dx() * FScaleFactor, t.dy() * FScaleFactor);
  const TPoint shift = OriginShift();
  FPDFCanvas.SetWindowOrg(TPoint());
  FPDFCanvas.SetWorldTransform(world * QTransform::fromTranslate(shift.X, shift.Y) * FBaseWorldTransform);
}

TPoint ThxPSPDFMetaFileExportProvider::OriginShift() const
{
  // A device point is (logical - window origin) x viewport / window extent + viewport origin: the
  // window origin is logical, scaled with the extents in force now (it may be set before them), the
  // viewport origin is in device units.
  const TPoint viewport(ClampCoordinate(std::nearbyint(FScaleFactor * FState.ViewPortOrg.X)),
                        ClampCoordinate(std::nearbyint(FScaleFactor * FState.ViewPortOrg.Y)));
  return viewport - ScalePoint(FState.WindowOrg) - FFrameOrigin - FBaseWindowOrg;
}

void ThxPSPDFMetaFileExportProvider::EndDraw()
{
  FPDFCanvas.SetWindowOrg(FDrawWindowOrg);
  FPDFCanvas.SetWorldTransform(FDrawWorld);
}

TColor ThxPSPDFMetaFileExportProvider::GetFillColor() const
{
  const TColor color = GetBrushColor();
  return color == clNone ? FState.TextColor : color;
}

int ThxPSPDFMetaFileExportProvider::GetPenWidth() const
{
  const double ratio = FState.MapMode == 1 || FState.WindowExt.width() == 0
                         ? 1.0
                         : double(FState.ViewPortExt.width()) / FState.WindowExt.width();
  const double w = FState.Pen.Width == 0 ? ratio : (FState.MapMode == 1 ? FState.Pen.Width : FState.Pen.Width * ratio);
  return std::clamp(ClampCoordinate(std::nearbyint(FScaleFactor * w)), 0, 1 << 16);
}

// --- Rendering

bool ThxPSPDFMetaFileExportProvider::Render(const QByteArray& AMetaFile, const TRect& R, double AScaleFactor)
{
  ThxEMFReader reader(AMetaFile);
  if (!reader.Valid() || !std::isfinite(AScaleFactor) || AScaleFactor <= 0) return false;
  FScaleFactor = AScaleFactor;
  FTargetSize = QSize(R.Width(), R.Height());
  FBaseWindowOrg = -(R.TopLeft() - FPDFCanvas.WindowOrg());
  FBaseWorldTransform = FPDFCanvas.WorldTransform();
  FState = ThxPSPDFMetaFileCanvasState();
  FState.Font.Name = QStringLiteral("Arial");
  FState.PolyFillMode = 1;
  const QSize size = reader.Header().Size();
  const QPointF origin = reader.Header().Origin();
  FFrameOrigin = TPoint(ClampCoordinate(std::nearbyint(FScaleFactor * origin.x())), ClampCoordinate(std::nearbyint(FScaleFactor * origin.y())));
  FState.WindowExt = FState.ViewPortExt = size;
  FGdiObjectList.clear();
  FGdiObjectList.resize(size_t(std::max(reader.Header().Handles, 1)));
  // The canvas's state comes back at the end whatever the records did; the clip at the bottom of
  // the clip stack is the target's, to which the clip records return.
  FPDFCanvas.SaveState();
  FPDFCanvas.IntersectClipRgn(R);
  FPDFCanvas.SaveClipRgn();
  struct TRestore {
    ThxPSPDFMetaFileExportProvider& Provider;
    ~TRestore()
    {
      for (size_t i = 0; i < Provider.FSavedStates.size(); ++i) Provider.FPDFCanvas.RestoreState();
      Provider.FSavedStates.clear();
      Provider.FPDFCanvas.RestoreClipRgn();
      Provider.FPDFCanvas.RestoreState();
    }
  } restore{*this};
  ThxEMFRecord record;
  while (reader.Next(record)) {
    ProcessRecord(record);
    if (record.Damaged()) ++FDamagedRecords;
  }
  FlushPendingText();
  FDamagedRecords += reader.DamagedRecords();
  return true;
}

void ThxPSPDFMetaFileExportProvider::ProcessRecord(const ThxEMFRecord& ARecord)
{
  switch (ARecord.Type()) {
  case hxEMR::SelectObject: {
    const quint32 index = ARecord.UInt(8);
    if (ARecord.Damaged()) return;
    if (index & kStockObject) {
      switch (index & ~kStockObject) {
      case 0: FState.Brush = {clWhite, false}; break;
      case 1: FState.Brush = {TColor(0xAAAAAA), false}; break;
      case 2: FState.Brush = {TColor(0x808080), false}; break;
      case 3: FState.Brush = {TColor(0x666666), false}; break;
      case 4: FState.Brush = {clBlack, false}; break;
      case 5: FState.Brush.Clear = true; break;
      case 6: FState.Pen.Color = clWhite; break;
      case 7: FState.Pen.Color = clBlack; break;
      case 8: FState.Pen.Color = clNone; break;
      case 10: case 11: case 12: case 13: FState.Font.Name = QStringLiteral("Arial"); break;
      default: break;
      }
      return;
    }
    if (index >= FGdiObjectList.size() || !FGdiObjectList[index]) return;
    const TGdiObject& object = *FGdiObjectList[index];
    switch (object.Kind) {
    case TGdiObject::Brush: FState.Brush = object.BrushInfo; break;
    case TGdiObject::Pen: FState.Pen = object.PenInfo; break;
    case TGdiObject::Font:
      FState.Font = object.FontInfo;
      FState.FontOrientation = object.Orientation;
      FState.Font.SetHeight(-std::clamp(std::abs(ScaleX(object.FontHeight == 0 ? 12 : object.FontHeight)), 1, 4096));
      break;
    }
    return;
  }
  case hxEMR::DeleteObject: {
    const quint32 index = ARecord.UInt(8);
    if (!ARecord.Damaged() && index < FGdiObjectList.size()) FGdiObjectList[index].reset();
    return;
  }
  case hxEMR::ExtCreateFontIndirectW: {
    const quint32 index = ARecord.UInt(8);
    // LOGFONTW: height, width, escapement, orientation, weight, italic, underline, strike out,
    // character set, three precision bytes, pitch and family, the face name (32 characters).
    if (!ARecord.Fits(12, 92, 1)) {
      ARecord.SetDamaged();
      return;
    }
    if (index == 0 || index >= FGdiObjectList.size()) return;
    auto object = std::make_unique<TGdiObject>();
    object->Kind = TGdiObject::Font;
    object->FontHeight = ARecord.Int(12);
    if (object->FontHeight == INT32_MIN) object->FontHeight = 0;
    const int escapement = ARecord.Int(20), orientation = ARecord.Int(24);
    object->Orientation = orientation == 0 ? escapement : orientation;
    ThxCanvasFont& font = object->FontInfo;
    if (ARecord.Int(28) >= 600) font.Style.Include(fsBold);
    if (ARecord.Byte(32)) font.Style.Include(fsItalic);
    if (ARecord.Byte(33)) font.Style.Include(fsUnderline);
    if (ARecord.Byte(34)) font.Style.Include(fsStrikeOut);
    font.Charset = ARecord.Byte(35);
    const int pitch = ARecord.Byte(39) & 3;
    font.Pitch = pitch == 1 ? fpFixed : pitch == 2 ? fpVariable : fpDefault;
    QString name = ARecord.Utf16(40, 32);
    name.truncate(name.indexOf(QChar(0)) < 0 ? name.size() : name.indexOf(QChar(0)));
    font.Name = name.isEmpty() ? QStringLiteral("Arial") : name;
    FGdiObjectList[index] = std::move(object);
    return;
  }
  case hxEMR::ExtTextOutA:
  case hxEMR::ExtTextOutW: ProcessText(ARecord, ARecord.Type() == hxEMR::ExtTextOutW); return;
  default:
    FlushPendingText();
    ProcessDrawing(ARecord);
    // A path that grows without bounds is dropped.
    if (FPath.elementCount() > kMaxPathElements) {
      FPath = QPainterPath();
      ARecord.SetDamaged();
    }
    return;
  }
}

void ThxPSPDFMetaFileExportProvider::ProcessDrawing(const ThxEMFRecord& ARecord)
{
  const quint32 type = ARecord.Type();
  switch (type) {
  case hxEMR::PolyBezier:
  case hxEMR::PolyBezier16:
  case hxEMR::Polygon:
  case hxEMR::Polygon16:
  case hxEMR::Polyline:
  case hxEMR::Polyline16:
  case hxEMR::PolyBezierTo:
  case hxEMR::PolyBezierTo16:
  case hxEMR::PolyLineTo:
  case hxEMR::PolylineTo16: {
    // Bounds, point count, points.
    const bool small = type == hxEMR::PolyBezier16 || type == hxEMR::Polygon16 || type == hxEMR::Polyline16 ||
                       type == hxEMR::PolyBezierTo16 || type == hxEMR::PolylineTo16;
    const quint32 count = ARecord.UInt(24);
    if (ARecord.Damaged() || !ARecord.Fits(28, count, small ? 4 : 8)) {
      ARecord.SetDamaged();
      return;
    }
    const QPolygon points = ScalePoints(ARecord, 28, count, small);
    if (points.isEmpty()) return;
    if (type == hxEMR::Polygon || type == hxEMR::Polygon16) {
      if (InPath()) {
        FPath.addPolygon(points);
        FPath.closeSubpath();
      } else {
        DrawPolygon(points);
      }
    } else if (type == hxEMR::Polyline || type == hxEMR::Polyline16) {
      if (InPath()) {
        FPath.moveTo(points.front());
        for (const QPoint& p : points) FPath.lineTo(p);
      } else {
        DrawPolyline(points);
      }
    } else if (type == hxEMR::PolyBezier || type == hxEMR::PolyBezier16) {
      AddPolyBezier(points, false);
    } else if (type == hxEMR::PolyBezierTo || type == hxEMR::PolyBezierTo16) {
      AddPolyBezier(points, true);
    } else {
      // From the current position through the points.
      if (InPath()) {
        if (FPath.elementCount() == 0) FPath.moveTo(FMoveToPoint.ToQPoint());
        for (const QPoint& p : points) FPath.lineTo(p);
      } else {
        QPolygon line;
        line << FMoveToPoint.ToQPoint() << points;
        DrawPolyline(line);
      }
      FMoveToPoint = TPoint(points.back().x(), points.back().y());
    }
    return;
  }
  case hxEMR::PolyPolyline:
  case hxEMR::PolyPolyline16:
  case hxEMR::PolyPolygon:
  case hxEMR::PolyPolygon16: {
    // Bounds, polygon count, total point count, the counts, the points.
    const bool small = type == hxEMR::PolyPolyline16 || type == hxEMR::PolyPolygon16;
    const bool polygons = type == hxEMR::PolyPolygon || type == hxEMR::PolyPolygon16;
    const quint32 groups = ARecord.UInt(24), total = ARecord.UInt(28);
    if (ARecord.Damaged() || !ARecord.Fits(32, groups, 4) || !ARecord.Fits(32 + 4 * qint64(groups), total, small ? 4 : 8)) {
      ARecord.SetDamaged();
      return;
    }
    const qint64 pointsOffset = 32 + 4 * qint64(groups);
    qint64 start = 0;
    std::vector<QPolygon> shapes;
    for (quint32 i = 0; i < groups; ++i) {
      const quint32 count = ARecord.UInt(32 + 4 * qint64(i));
      if (count > total - start) {
        ARecord.SetDamaged();
        return;
      }
      shapes.push_back(ScalePoints(ARecord, pointsOffset + start * (small ? 4 : 8), count, small));
      start += count;
    }
    if (InPath()) {
      for (const QPolygon& shape : shapes) {
        if (shape.size() < (polygons ? 2 : 1)) continue;
        if (polygons) {
          FPath.addPolygon(shape);
          FPath.closeSubpath();
        } else {
          FPath.moveTo(shape.front());
          for (const QPoint& p : shape) FPath.lineTo(p);
        }
      }
      return;
    }
    if (!polygons) {
      for (const QPolygon& shape : shapes) DrawPolyline(shape);
      return;
    }
    if (total > quint32(kMaxPathElements)) {
      ARecord.SetDamaged();
      return;
    }
    QPainterPath path;
    path.setFillRule(FState.PolyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    for (const QPolygon& shape : shapes) {
      if (shape.size() < 2) continue;
      path.addPolygon(shape);
      path.closeSubpath();
    }
    if (shapes.size() == 1) {
      DrawPolygon(shapes.front());
      return;
    }
    if (HasBrush()) FillPathRegion(path);
    StrokePath(path);
    return;
  }
  case hxEMR::SetWindowExtEx: FState.WindowExt = QSize(ARecord.Int(8), ARecord.Int(12)); return;
  case hxEMR::SetWindowOrgEx: FState.WindowOrg = ClampRaw(ARecord.Point(8)); return;
  case hxEMR::SetViewportExtEx: FState.ViewPortExt = QSize(ARecord.Int(8), ARecord.Int(12)); return;
  case hxEMR::SetViewportOrgEx: FState.ViewPortOrg = ClampRaw(ARecord.Point(8)); return;
  case hxEMR::SetPixelV: {
    const TPoint p = ARecord.Point(8);
    const TRect r = ScaleRect(TRect(ClampRaw(p.X), ClampRaw(p.Y), ClampRaw(p.X) + 1, ClampRaw(p.Y) + 1));
    if (ARecord.Damaged()) return;
    if (InPath()) {
      FPath.addRect(QRect(r.Left, r.Top, r.Width(), r.Height()));
    } else {
      BeginDraw();
      FPDFCanvas.FillRect(r, EmfColor(ARecord.UInt(16)));
      EndDraw();
    }
    return;
  }
  case hxEMR::SetMapMode: FState.MapMode = ARecord.Int(8); return;
  case hxEMR::SetBkMode: FState.BackgroundMode = ARecord.Int(8); return;
  case hxEMR::SetPolyFillMode: FState.PolyFillMode = ARecord.Int(8); return;
  case hxEMR::SetTextAlign: FState.TextAlign = ARecord.UInt(8); return;
  case hxEMR::SetTextColor: FState.TextColor = EmfColor(ARecord.UInt(8)); return;
  case hxEMR::SetBkColor: FState.BackgroundColor = EmfColor(ARecord.UInt(8)); return;
  case hxEMR::MoveToEx:
    FMoveToPoint = ScalePoint(ARecord.Point(8));
    if (InPath()) FPath.moveTo(FMoveToPoint.ToQPoint());
    return;
  case hxEMR::ExcludeClipRect:
  case hxEMR::IntersectClipRect: {
    const TRect r = ScaleRect(ARecord.Rect(8));
    if (InPath() || ARecord.Damaged()) return;
    BeginDraw();
    if (type == hxEMR::ExcludeClipRect)
      FPDFCanvas.ExcludeClipRect(r);
    else
      FPDFCanvas.IntersectClipRgn(r);
    EndDraw();
    return;
  }
  case hxEMR::SaveDC:
    FPDFCanvas.SaveState();
    FSavedStates.push_back(FState);
    return;
  case hxEMR::RestoreDC:
    // Without a saved state there is nothing to return to.
    if (FSavedStates.empty()) return;
    FPDFCanvas.RestoreState();
    FState = FSavedStates.back();
    FSavedStates.pop_back();
    return;
  case hxEMR::SetWorldTransform:
  case hxEMR::ModifyWorldTransform: {
    const std::optional<QTransform> t = ARecord.Transform(8);
    const quint32 mode = type == hxEMR::ModifyWorldTransform ? ARecord.UInt(32) : 4;
    if (mode == 1) {
      FState.Transform = QTransform();
      return;
    }
    if (!t || !SaneTransform(*t)) {
      ARecord.SetDamaged();
      return;
    }
    QTransform result = mode == 2 ? *t * FState.Transform : mode == 3 ? FState.Transform * *t : *t;
    if (!SaneTransform(result)) {
      ARecord.SetDamaged();
      return;
    }
    FState.Transform = result;
    return;
  }
  case hxEMR::CreatePen:
  case hxEMR::ExtCreatePen: {
    // CREATEPEN: index, style, width (a point), colour. EXTCREATEPEN: index, bitmap offsets and
    // sizes, then the pen: style, width, brush style, colour, hatch.
    const bool extended = type == hxEMR::ExtCreatePen;
    const quint32 index = ARecord.UInt(8);
    const quint32 style = ARecord.UInt(extended ? 28 : 12);
    const int width = ARecord.Int(extended ? 32 : 16);
    const TColor color = EmfColor(ARecord.UInt(extended ? 40 : 24));
    if (ARecord.Damaged() || index == 0 || index >= FGdiObjectList.size()) return;
    auto object = std::make_unique<TGdiObject>();
    object->Kind = TGdiObject::Pen;
    // A null pen draws nothing.
    object->PenInfo = {(style & 0x0F) == 5 ? clNone : color, std::clamp(width, 0, 1 << 20)};
    FGdiObjectList[index] = std::move(object);
    return;
  }
  case hxEMR::CreateBrushIndirect: {
    // Index, style, colour, hatch.
    const quint32 index = ARecord.UInt(8);
    const quint32 style = ARecord.UInt(12);
    const TColor color = EmfColor(ARecord.UInt(16));
    if (ARecord.Damaged() || index == 0 || index >= FGdiObjectList.size()) return;
    auto object = std::make_unique<TGdiObject>();
    object->Kind = TGdiObject::Brush;
    // BS_HATCHED (2) with a known hatch; patterns of other styles fill in their colour.
    const quint32 hatch = ARecord.UInt(20);
    object->BrushInfo = {color, style == 1, style == 2 && hatch <= 5 && !ARecord.Damaged() ? int(hatch) : -1};
    FGdiObjectList[index] = std::move(object);
    return;
  }
  case hxEMR::Ellipse:
  case hxEMR::Rectangle:
  case hxEMR::RoundRect: {
    const TRect r = ScaleRect(ARecord.Rect(8));
    const QRect qr(r.Left, r.Top, r.Width(), r.Height());
    if (ARecord.Damaged()) return;
    QPainterPath shape;
    int cornerX = 0, cornerY = 0;
    if (type == hxEMR::Ellipse) {
      shape.addEllipse(qr);
    } else if (type == hxEMR::Rectangle) {
      shape.addRect(qr);
    } else {
      cornerX = std::abs(ScaleX(ARecord.Int(24) / 2));
      cornerY = std::abs(ScaleY(ARecord.Int(28) / 2));
      if (ARecord.Damaged()) return;
      shape.addRoundedRect(qr, cornerX, cornerY);
    }
    if (InPath()) {
      FPath.addPath(shape);
      return;
    }
    if (type == hxEMR::Ellipse) {
      const bool hatched = HatchFill(shape);
      BeginDraw();
      if (HasBrush() && !hatched) FPDFCanvas.FillEllipse(r, GetBrushColor());
      if (FState.Pen.Color != clNone) FPDFCanvas.DrawEllipseFrame(r, FState.Pen.Color, GetPenWidth());
      EndDraw();
    } else if (type == hxEMR::Rectangle) {
      const bool hatched = HatchFill(shape);
      BeginDraw();
      if (HasBrush() && !hatched) FPDFCanvas.FillRectEx(r, GetBrushColor(), clNone, ThxPSSolidFillPattern::Instance());
      if ((hatched || GetBrushColor() != FState.Pen.Color) && GetPenWidth() != 0)
        FPDFCanvas.DrawFrame(r, FState.Pen.Color, FState.Pen.Color, GetPenWidth(), TkxBorders{bLeft, bTop, bRight, bBottom});
      EndDraw();
    } else {
      const bool hatched = HatchFill(shape);
      BeginDraw();
      if (HasBrush() && !hatched) FPDFCanvas.FillRoundRect(r, cornerX, cornerY, GetBrushColor());
      if (FState.Pen.Color != clNone) FPDFCanvas.DrawRoundFrame(r, cornerX, cornerY, FState.Pen.Color, GetPenWidth());
      EndDraw();
    }
    return;
  }
  case hxEMR::Arc:
  case hxEMR::Chord:
  case hxEMR::Pie: {
    // Box, start and end radials; drawn counterclockwise from the start to the end.
    const TRect box = ScaleRect(ARecord.Rect(8));
    const TPoint start = ScalePoint(ARecord.Point(24)), end = ScalePoint(ARecord.Point(32));
    if (ARecord.Damaged() || box.IsEmpty()) return;
    const QRectF qbox(box.Left, box.Top, box.Width(), box.Height());
    const double a0 = EmfAngle(qbox.center(), QPointF(start.X, start.Y));
    double sweep = EmfAngle(qbox.center(), QPointF(end.X, end.Y)) - a0;
    while (sweep <= 0) sweep += 360;
    QPainterPath shape;
    if (type == hxEMR::Pie) {
      shape.moveTo(qbox.center());
      shape.arcTo(qbox, a0, sweep);
      shape.closeSubpath();
    } else {
      shape.arcMoveTo(qbox, a0);
      shape.arcTo(qbox, a0, sweep);
      if (type == hxEMR::Chord) shape.closeSubpath();
    }
    if (InPath()) {
      FPath.addPath(shape);
      return;
    }
    DrawShape(shape, type != hxEMR::Arc);
    return;
  }
  case hxEMR::LineTo: {
    const TPoint p = ScalePoint(ARecord.Point(8));
    if (ARecord.Damaged()) return;
    if (InPath()) {
      if (FPath.elementCount() == 0) FPath.moveTo(FMoveToPoint.ToQPoint());
      FPath.lineTo(p.ToQPoint());
    } else {
      QPolygon line;
      line << FMoveToPoint.ToQPoint() << p.ToQPoint();
      DrawPolyline(line);
    }
    FMoveToPoint = p;
    return;
  }
  case hxEMR::BeginPath:
    if (FPathLevel++ == 0) FPath = QPainterPath();
    return;
  case hxEMR::EndPath: FPathLevel = std::max(FPathLevel - 1, 0); return;
  case hxEMR::CloseFigure:
    if (FPath.elementCount() > 0) FPath.closeSubpath();
    return;
  case hxEMR::FillPath:
  case hxEMR::StrokePath:
  case hxEMR::StrokeAndFillPath: {
    if (FPath.elementCount() == 0) return;
    FPath.setFillRule(FState.PolyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    if (type != hxEMR::StrokePath && HasBrush()) FillPathRegion(FPath);
    if (type != hxEMR::FillPath) StrokePath(FPath);
    FPath = QPainterPath();
    return;
  }
  case hxEMR::SelectClipPath: {
    if (FPath.elementCount() == 0) return;
    FPath.setFillRule(FState.PolyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    const QRegion region = PathRegion(FPath);
    FPath = QPainterPath();
    ResetClip();
    IntersectClip(region);
    return;
  }
  case hxEMR::AbortPath:
    FPath = QPainterPath();
    FPathLevel = std::max(FPathLevel - 1, 0);
    return;
  case hxEMR::FillRgn:
  case hxEMR::PaintRgn: {
    // FILLRGN: bounds, data size, brush index, data; PAINTRGN: bounds, data size, data.
    if (InPath()) return;
    const quint32 size = ARecord.UInt(24);
    TColor color = GetBrushColor();
    if (type == hxEMR::FillRgn) {
      const quint32 brush = ARecord.UInt(28);
      if (ARecord.Damaged()) return;
      if (brush & kStockObject || brush >= FGdiObjectList.size() || !FGdiObjectList[brush] ||
          FGdiObjectList[brush]->Kind != TGdiObject::Brush)
        return;
      color = FGdiObjectList[brush]->BrushInfo.Clear ? clNone : FGdiObjectList[brush]->BrushInfo.Color;
    } else if (!HasBrush()) {
      return;
    }
    QRegion region;
    if (!DataRegion(ARecord, type == hxEMR::FillRgn ? 32 : 28, size, region)) return;
    BeginDraw();
    FPDFCanvas.FillRegion(region, color, clNone, ThxPSSolidFillPattern::Instance());
    EndDraw();
    return;
  }
  case hxEMR::ExtSelectClipRgn: {
    // Data size, mode, data; the clip returns to the target's and takes the region when given.
    if (InPath()) return;
    const quint32 size = ARecord.UInt(8);
    if (ARecord.Damaged()) return;
    QRegion region;
    if (size > 0 && !DataRegion(ARecord, 16, size, region)) return;
    ResetClip();
    if (size > 0) IntersectClip(region);
    return;
  }
  case hxEMR::BitBlt:
  case hxEMR::StretchBlt:
  case hxEMR::MaskBlt:
  case hxEMR::StretchDIBits:
  case hxEMR::AlphaBlend:
    if (!InPath()) Blit(ARecord);
    return;
  default: return;
  }
}

// --- Drawing helpers

void ThxPSPDFMetaFileExportProvider::DrawPolygon(const QPolygon& APoints)
{
  if (APoints.isEmpty()) return;
  QPainterPath shape;
  shape.setFillRule(FState.PolyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
  shape.addPolygon(APoints);
  shape.closeSubpath();
  const bool hatched = HatchFill(shape);
  BeginDraw();
  FPDFCanvas.Polygon(APoints, FState.Pen.Color, hatched ? clNone : GetBrushColor(), GetPenWidth());
  EndDraw();
}

bool ThxPSPDFMetaFileExportProvider::HatchFill(const QPainterPath& AShape)
{
  const int hatch = FState.Brush.Clear ? -1 : FState.Brush.Hatch;
  if (hatch < 0) return false;
  const QRegion region = PathRegion(AShape);
  if (region.isEmpty()) return true;
  // A hatch brush's lines, 6 points apart on the page's grid as the printer draws them.
  const QRect box = region.boundingRect();
  BeginDraw();
  FPDFCanvas.SaveClipRgn();
  FPDFCanvas.IntersectClipRegion(region);
  if (FState.BackgroundMode == 2) FPDFCanvas.FillRegion(region, FState.BackgroundColor, clNone, ThxPSSolidFillPattern::Instance());
  FPDFCanvas.FillRectByBrush(TRect::FromQRect(box), FState.Brush.Color, ThxPSBrushStyle(bsHorizontal + hatch));
  FPDFCanvas.RestoreClipRgn();
  EndDraw();
  return true;
}

void ThxPSPDFMetaFileExportProvider::DrawPolyline(const QPolygon& APoints)
{
  if (APoints.size() < 2 || FState.Pen.Color == clNone) return;
  BeginDraw();
  FPDFCanvas.Polyline(APoints, FState.Pen.Color, GetPenWidth());
  EndDraw();
}

void ThxPSPDFMetaFileExportProvider::AddPolyBezier(const QPolygon& APoints, bool AFromCurrent)
{
  // POLYBEZIER: a start point and groups of three; POLYBEZIERTO: groups of three from the current
  // position. Outside a path the curve is drawn flattened.
  QPainterPath curve;
  qsizetype i = 0;
  if (AFromCurrent) {
    curve.moveTo(FMoveToPoint.ToQPoint());
  } else {
    curve.moveTo(APoints.front());
    i = 1;
  }
  for (; i + 2 < APoints.size(); i += 3) curve.cubicTo(APoints[i], APoints[i + 1], APoints[i + 2]);
  const QPointF last = curve.currentPosition();
  if (AFromCurrent) FMoveToPoint = TPoint(int(last.x()), int(last.y()));
  if (InPath()) {
    if (FPath.elementCount() + curve.elementCount() > kMaxPathElements) return;
    if (AFromCurrent && FPath.elementCount() > 0) {
      for (int k = 1; k < curve.elementCount(); k += 3)
        if (k + 2 < curve.elementCount()) FPath.cubicTo(curve.elementAt(k), curve.elementAt(k + 1), curve.elementAt(k + 2));
    } else {
      FPath.addPath(curve);
    }
    return;
  }
  DrawShape(curve, false);
}

void ThxPSPDFMetaFileExportProvider::DrawShape(const QPainterPath& AShape, bool AFilled)
{
  const bool hatched = AFilled && HatchFill(AShape);
  const TColor back = AFilled && !hatched && HasBrush() ? GetBrushColor() : clNone;
  if (back == clNone && FState.Pen.Color == clNone) return;
  BeginDraw();
  FPDFCanvas.DrawPath(AShape, FState.Pen.Color, back, GetPenWidth());
  EndDraw();
}

QRegion ThxPSPDFMetaFileExportProvider::PathRegion(const QPainterPath& APath) const
{
  // Only the part inside the target can show: the polygon is clipped to the target (in the
  // metafile's scaled units) before it becomes a region, which keeps the conversion small.
  const QTransform& t = FState.Transform;
  const TPoint shift = OriginShift();
  const QTransform toTarget =
    QTransform(t.m11(), t.m12(), t.m21(), t.m22(), t.dx() * FScaleFactor, t.dy() * FScaleFactor) * QTransform::fromTranslate(shift.X, shift.Y);
  bool invertible = false;
  const QTransform fromTarget = toTarget.inverted(&invertible);
  if (!invertible) return {};
  const double limit = kMaxRegionCoordinate;
  const QRectF window = fromTarget.mapRect(QRectF(-FBaseWindowOrg.X, -FBaseWindowOrg.Y, FTargetSize.width(), FTargetSize.height()))
                          .adjusted(-2, -2, 2, 2)
                          .intersected(QRectF(-limit, -limit, 2 * limit, 2 * limit));
  if (window.isEmpty()) return {};
  QPolygonF polygon = APath.toFillPolygon();
  // Clipped against each side of the window in turn; points inside keep their winding numbers.
  auto clip = [&polygon](auto AInside, auto ACross) {
    QPolygonF result;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
      const QPointF a = polygon[i], b = polygon[(i + 1) % polygon.size()];
      const bool ina = AInside(a), inb = AInside(b);
      if (ina) result << a;
      if (ina != inb) result << ACross(a, b);
    }
    polygon = result;
  };
  const double l = window.left(), r = window.right(), tp = window.top(), bt = window.bottom();
  auto atX = [](QPointF a, QPointF b, double x) { return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x())); };
  auto atY = [](QPointF a, QPointF b, double y) { return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y); };
  clip([l](QPointF p) { return p.x() >= l; }, [&](QPointF a, QPointF b) { return atX(a, b, l); });
  clip([r](QPointF p) { return p.x() <= r; }, [&](QPointF a, QPointF b) { return atX(a, b, r); });
  clip([tp](QPointF p) { return p.y() >= tp; }, [&](QPointF a, QPointF b) { return atY(a, b, tp); });
  clip([bt](QPointF p) { return p.y() <= bt; }, [&](QPointF a, QPointF b) { return atY(a, b, bt); });
  if (polygon.size() < 3) return {};
  return QRegion(polygon.toPolygon(), APath.fillRule());
}

void ThxPSPDFMetaFileExportProvider::FillPathRegion(const QPainterPath& APath)
{
  if (HatchFill(APath)) return;
  const QRegion region = PathRegion(APath);
  if (region.isEmpty() || GetBrushColor() == clNone) return;
  BeginDraw();
  FPDFCanvas.FillRegion(region, GetBrushColor(), clNone, ThxPSSolidFillPattern::Instance());
  EndDraw();
}

void ThxPSPDFMetaFileExportProvider::StrokePath(const QPainterPath& APath) { DrawShape(APath, false); }

bool ThxPSPDFMetaFileExportProvider::DataRegion(const ThxEMFRecord& ARecord, qint64 AOffset, qint64 ASize, QRegion& ARegion) const
{
  std::vector<TRect> rects;
  if (!ARecord.RegionRects(AOffset, ASize, rects) || rects.size() > size_t(kMaxRegionRects)) {
    ARecord.SetDamaged();
    return false;
  }
  ARegion = QRegion();
  for (const TRect& r : rects) {
    const TRect s = ScaleRect(r);
    ARegion += QRect(s.Left, s.Top, s.Width(), s.Height());
  }
  return true;
}

void ThxPSPDFMetaFileExportProvider::ResetClip()
{
  FPDFCanvas.RestoreClipRgn();
  FPDFCanvas.SaveClipRgn();
}

void ThxPSPDFMetaFileExportProvider::IntersectClip(const QRegion& ARegion)
{
  BeginDraw();
  FPDFCanvas.IntersectClipRegion(ARegion);
  EndDraw();
}

void ThxPSPDFMetaFileExportProvider::DrawBitmap(const QImage& AImage, const TRect& ADestination)
{
  if (AImage.isNull() || ADestination.IsEmpty()) return;
  BeginDraw();
  FPDFCanvas.StretchDrawGraphic(AImage, ADestination);
  EndDraw();
}

bool ThxPSPDFMetaFileExportProvider::Blit(const ThxEMFRecord& ARecord)
{
  const quint32 type = ARecord.Type();
  // Where the fields are: destination, raster operation, source origin and size, bitmap info and bits.
  TRect destination;
  quint32 rop = 0;
  TPoint source;
  QSize sourceSize;
  qint64 infoOffset = 0, infoSize = 0, bitsOffset = 0, bitsSize = 0;
  TColor background = clWhite;
  if (type == hxEMR::StretchDIBits) {
    destination = SafeRect(ARecord.Int(24), ARecord.Int(28), ARecord.Int(72), ARecord.Int(76));
    source = ARecord.Point(32);
    sourceSize = QSize(ARecord.Int(40), ARecord.Int(44));
    infoOffset = ARecord.UInt(48), infoSize = ARecord.UInt(52), bitsOffset = ARecord.UInt(56), bitsSize = ARecord.UInt(60);
    rop = ARecord.UInt(68);
  } else {
    destination = SafeRect(ARecord.Int(24), ARecord.Int(28), ARecord.Int(32), ARecord.Int(36));
    rop = ARecord.UInt(40);
    source = ARecord.Point(44);
    background = EmfColor(ARecord.UInt(76));
    infoOffset = ARecord.UInt(84), infoSize = ARecord.UInt(88), bitsOffset = ARecord.UInt(92), bitsSize = ARecord.UInt(96);
    sourceSize = type == hxEMR::StretchBlt || type == hxEMR::AlphaBlend ? QSize(ARecord.Int(100), ARecord.Int(104))
                                                                          : QSize(destination.Width(), destination.Height());
  }
  if (ARecord.Damaged()) return false;
  // The operation that leaves the destination as it is.
  if (type != hxEMR::AlphaBlend && (rop & 0xAA0029) == 0xAA0029) return false;
  const TRect target = ScaleRect(destination);
  if (infoSize == 0) {
    if (type == hxEMR::BitBlt) {
      BeginDraw();
      FPDFCanvas.FillRect(target, GetFillColor());
      EndDraw();
    }
    return true;
  }
  std::optional<QImage> bitmap = ARecord.Bitmap(infoOffset, infoSize, bitsOffset, bitsSize);
  if (!bitmap) {
    ARecord.SetDamaged();
    return false;
  }
  // The source's part of the bitmap, worked out in 64 bits: a stored origin and size may add up past
  // the int range.
  const auto span = [](qint64 AStart, qint64 ALength, qint64 ALimit) {
    const qint64 from = std::max<qint64>(std::min(AStart, AStart + ALength), 0);
    const qint64 to = std::min<qint64>(std::max(AStart, AStart + ALength), ALimit);
    return std::pair<int, int>(int(std::min(from, ALimit)), int(std::max<qint64>(to - from, 0)));
  };
  const auto [sourceX, sourceWidth] = span(source.X, sourceSize.width(), bitmap->width());
  const auto [sourceY, sourceHeight] = span(source.Y, sourceSize.height(), bitmap->height());
  const QRect sourceRect(sourceX, sourceY, sourceWidth, sourceHeight);
  if (sourceRect.isEmpty()) return true;
  QImage image = bitmap->copy(sourceRect);
  if (type == hxEMR::AlphaBlend) {
    // A 32-bit source carries its own alpha; other sources are opaque.
    const qint64 bitCount = ARecord.Fits(infoOffset + 14, 1, 2) ? quint16(ARecord.Short(infoOffset + 14)) : 0;
    if (bitCount != 32 || ARecord.Byte(43) == 0)
      image = Opaque(image);
    else
      image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
  } else if (type == hxEMR::MaskBlt) {
    // The pixels of the background colour stay out.
    const QRgb key = qRgb(hxGetRValue(background), hxGetGValue(background), hxGetBValue(background));
    image = Opaque(image).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x)
        if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
    }
  } else {
    image = Opaque(image);
  }
  DrawBitmap(image, target);
  return true;
}

// --- Text

QString ThxPSPDFMetaFileExportProvider::GlyphsToText(const QString& AGlyphs)
{
  const QString key = FState.Font.Name + QLatin1Char('|') + QString::number(FState.Font.Style.Bits());
  auto it = FGlyphMaps.find(key);
  if (it == FGlyphMaps.end()) {
    QHash<quint32, QChar> map;
    ThxCanvasFont font = FState.Font;
    font.SetHeight(-100);
    const QRawFont raw = QRawFont::fromFont(font.ToQFont());
    if (raw.isValid()) {
      std::vector<QChar> chars;
      for (int c = 0x20; c < 0xFFFF; ++c)
        if (!QChar::isSurrogate(char32_t(c))) chars.push_back(QChar(c));
      std::vector<quint32> glyphs(chars.size());
      int count = int(glyphs.size());
      if (raw.glyphIndexesForChars(chars.data(), int(chars.size()), glyphs.data(), &count))
        for (size_t i = 0; i < chars.size() && i < size_t(count); ++i)
          if (glyphs[i] != 0 && !map.contains(glyphs[i])) map.insert(glyphs[i], chars[i]);
    }
    it = FGlyphMaps.insert(key, map);
  }
  QString text;
  for (QChar glyph : AGlyphs) text += it->value(glyph.unicode(), QChar(0xFFFD));
  return text;
}

void ThxPSPDFMetaFileExportProvider::ProcessText(const ThxEMFRecord& ARecord, bool AUnicode)
{
  // Bounds, graphics mode, scales, then the text: reference point, character count, string offset,
  // options, rectangle, advances offset.
  if (InPath()) return;
  const quint32 count = ARecord.UInt(44);
  if (ARecord.Damaged() || count == 0) return;
  const quint32 offset = ARecord.UInt(48), options = ARecord.UInt(52), dxOffset = ARecord.UInt(72);
  auto info = std::make_unique<ThxPSPDFMetaFileTextInfo>();
  info->Font = FState.Font;
  info->FontOrientation = FState.FontOrientation;
  info->Options = options;
  if (AUnicode) {
    info->Text = ARecord.Utf16(offset, count);
  } else {
    info->Text = DecodeAnsiText(ARecord.Bytes(offset, count), info->Font.Charset);
  }
  if (ARecord.Damaged()) return;
  if (options & 0x10) info->Text = GlyphsToText(info->Text);
  info->TextOrigin = info->Reference = ClampRaw(ARecord.Point(36));
  if (dxOffset != 0 && ARecord.Fits(dxOffset, count, 4))
    for (quint32 i = 0; i < count; ++i) info->TextWidth += ARecord.Int(dxOffset + 4 * qint64(i));
  info->TextWidth = std::clamp<qint64>(info->TextWidth, -kMaxCoordinate, kMaxCoordinate);
  info->TextBounds = ClampRaw(ARecord.Rect(8));
  // The font's size back in metafile units.
  const double toCanvas = FScaleFactor * RatioY();
  auto logical = [toCanvas](int AUnits) { return toCanvas > 0 ? ClampRaw(std::llround(AUnits / toCanvas)) : AUnits; };
  const int h = logical(std::abs(info->Font.Height()));
  const int width = int(info->TextWidth);
  // The alignment moves the origin to the text's top-left corner in every case: a right-aligned
  // text ends at its reference point, a baseline-aligned one has its baseline there. The vertical
  // shift comes from the font's metrics, not from the bounds: some writers record bounds that
  // start at the baseline. A turned text is placed so in its own direction and then turned about
  // the reference point.
  const quint32 alignX = FState.TextAlign & 6, alignY = FState.TextAlign & 24;
  if (alignX == 2) info->TextOrigin.X -= width;
  else if (alignX == 6) info->TextOrigin.X -= width / 2;
  if (alignY != 0) {
    const hxFontDescription font = info->Font.Description();
    const int ascent = hxGetFontMetrics().Ascent(font);
    info->TextOrigin.Y -= logical(alignY == 24 ? ascent : ascent + hxGetFontMetrics().Descent(font));
  }
  if (info->TextBounds.Right < 0 && info->TextBounds.Bottom < 0) {
    info->TextBounds = TRect::FromSize(info->TextOrigin.X, info->TextOrigin.Y, width, h);
  } else if (info->FontOrientation == 0) {
    const TPoint move = info->TextOrigin - info->TextBounds.TopLeft();
    info->TextBounds = info->TextBounds.Offset(move.X, move.Y);
    info->TextBounds.Bottom += h;
  }
  if (FPrevTextOut && FPrevTextOut->Concatenate(*info)) return;
  FlushPendingText();
  FPrevTextOut = std::move(info);
}

void ThxPSPDFMetaFileExportProvider::FlushPendingText()
{
  std::unique_ptr<ThxPSPDFMetaFileTextInfo> info = std::move(FPrevTextOut);
  if (!info || InPath() || info->Text.isEmpty()) return;
  BeginDraw();
  const TPoint offset = ScalePoint(info->TextOrigin);
  const TRect clip = ScaleRect(info->TextBounds);
  const int width = !info->NoClip() || info->FontOrientation != 0 ? ScaleX(double(info->TextWidth)) : clip.Width() + 1;
  const int h = std::abs(info->Font.Height());
  if (!info->NoClip()) {
    FPDFCanvas.SaveClipRgn();
    FPDFCanvas.IntersectClipRgn(clip);
  }
  if (info->FontOrientation % 3600 != 0) {
    // Tenths of degrees counterclockwise on the page, about the reference point.
    const TPoint reference = ScalePoint(info->Reference);
    FPDFCanvas.SetWorldTransform(QTransform::fromTranslate(-reference.X, -reference.Y) *
                                 QTransform().rotate(-(info->FontOrientation % 3600) / 10.0) *
                                 QTransform::fromTranslate(reference.X, reference.Y) * FPDFCanvas.WorldTransform());
  }
  FPDFCanvas.DrawText(TRect::FromSize(offset.X, offset.Y, std::max(width, 1), std::max(clip.Height(), 2 * h)), info->Text,
                      info->Font, hxTextFormat::SingleLine | hxTextFormat::NoClip, FState.TextColor);
  if (!info->NoClip()) FPDFCanvas.RestoreClipRgn();
  EndDraw();
}

int hxPSPDFDrawMetaFile(ThxPSReportRenderCustomCanvas& ACanvas, const QByteArray& AMetaFile, const TRect& R)
{
  if (R.IsEmpty()) return 0;
  const ThxEMFReader reader(AMetaFile);
  if (!reader.Valid()) return -1;
  ThxPSPDFMetaFileExportProvider provider(ACanvas);
  if (!provider.Render(AMetaFile, R, double(R.Width()) / reader.Header().Size().width())) return -1;
  return provider.DamagedRecords();
}

QImage hxPSRenderMetaFile(const QByteArray& AMetaFile, const QSize& ASize)
{
  if (ASize.isEmpty() || ASize.width() > hxEMFMaxBitmapSide || ASize.height() > hxEMFMaxBitmapSide ||
      qint64(ASize.width()) * ASize.height() > hxEMFMaxBitmapPixels || !hxIsEnhancedMetaFile(AMetaFile))
    return QImage();
  QImage image(ASize, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    ThxPSReportRenderCanvas canvas(painter);
    canvas.SetCanvasExts(TPoint(ASize.width(), ASize.height()), TRect(0, 0, ASize.width(), ASize.height()));
    canvas.StretchDrawMetaFile(QImage(), AMetaFile, TRect(0, 0, ASize.width(), ASize.height()));
  }
  return image;
}
