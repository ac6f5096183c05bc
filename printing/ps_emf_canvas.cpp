#include "printing/ps_emf_canvas.h"

#include "printing/ps_emf_reader.h"

#include "platform/core/font_metrics.h"

#include <limits>

namespace {

constexpr quint32 kStockNullBrush = 0x80000005u, kStockNullPen = 0x80000008u;
// The raster operation that paints the brush.
constexpr quint32 kPatCopy = 0x00F00021u;

TColor RGBOf(TColor AColor, TColor ADefault) { return hxColorToRGB(AColor == clDefault ? ADefault : AColor); }

bool Fits16(const QPolygon& APoints)
{
  const QRect r = APoints.boundingRect();
  return r.left() >= std::numeric_limits<qint16>::min() && r.top() >= std::numeric_limits<qint16>::min() &&
         r.right() <= std::numeric_limits<qint16>::max() && r.bottom() <= std::numeric_limits<qint16>::max();
}

}  // namespace

ThxPSMetaFileCanvas::ThxPSMetaFileCanvas(QSize ASize) : FSize(ASize), FWriter(ASize.width(), ASize.height(), sCount)
{
  // Texts leave the background alone.
  FWriter.Record(hxEMR::SetBkMode, {1});
}

void ThxPSMetaFileCanvas::SetWindowOrg(TPoint AOrigin)
{
  FWindowOrg = AOrigin;
  FWriter.Record(hxEMR::SetWindowOrgEx, {quint32(AOrigin.X), quint32(AOrigin.Y)});
}

void ThxPSMetaFileCanvas::SetBrushColor(TColor AColor)
{
  FBrushColor = AColor;
  FBrushStyle = cbsSolid;
}

int ThxPSMetaFileCanvas::NextSlot(TSlot AKind, int ACurrent) { return ACurrent == int(AKind) ? int(AKind) + 1 : int(AKind); }

namespace {

// Selects AObject (a slot or a stock object) in place of ACurrent, which is deleted when it was a
// slot of its own.
void Replace(ThxEMFWriter& AWriter, int& ACurrent, quint32 AObject, int ANewCurrent)
{
  AWriter.SelectObject(AObject);
  if (ACurrent > 0) AWriter.Record(hxEMR::DeleteObject, {quint32(ACurrent)});
  ACurrent = ANewCurrent;
}

}  // namespace

void ThxPSMetaFileCanvas::SelectBrush(TColor AColor, bool AClear)
{
  if (AClear || AColor == clNone) {
    if (FBrushSlot != -1) Replace(FWriter, FBrushSlot, kStockNullBrush, -1);
    return;
  }
  const TColor rgb = RGBOf(AColor, clWindow);
  if (FBrushSlot > 0 && FSelectedBrush == rgb) return;
  const int slot = NextSlot(sBrush, FBrushSlot);
  FWriter.CreateBrush(slot, rgb);
  Replace(FWriter, FBrushSlot, quint32(slot), slot);
  FSelectedBrush = rgb;
}

void ThxPSMetaFileCanvas::SelectPen()
{
  if (FPenStyle == cpsClear || FPenColor == clNone) {
    if (FPenSlot != -1) Replace(FWriter, FPenSlot, kStockNullPen, -1);
    return;
  }
  const TColor rgb = RGBOf(FPenColor, clWindowText);
  if (FPenSlot > 0 && FSelectedPen == rgb && FSelectedPenWidth == FPenWidth) return;
  const int slot = NextSlot(sPen, FPenSlot);
  FWriter.CreatePen(slot, rgb, FPenWidth, FPenStyle == cpsDot ? 2 : 0);
  Replace(FWriter, FPenSlot, quint32(slot), slot);
  FSelectedPen = rgb;
  FSelectedPenWidth = FPenWidth;
}

void ThxPSMetaFileCanvas::SelectFont()
{
  ThxCanvasFont font = FFont;
  font.Color = clBlack;
  if (FFontSlot == 0 || !(font == FSelectedFont)) {
    const int slot = NextSlot(sFont, FFontSlot);
    FWriter.CreateFont(slot, font);
    Replace(FWriter, FFontSlot, quint32(slot), slot);
    FSelectedFont = font;
  }
  const TColor color = RGBOf(FFont.Color, clWindowText);
  if (color != FSelectedTextColor) {
    FWriter.Record(hxEMR::SetTextColor, {quint32(color) & 0xFFFFFF});
    FSelectedTextColor = color;
  }
}

void ThxPSMetaFileCanvas::Blit(const TRect& R)
{
  if (R.IsEmpty()) return;
  // BITBLT of the brush alone: bounds, destination, operation, source origin and transform,
  // background colour and usage, no bitmap.
  FWriter.Record(hxEMR::BitBlt, {quint32(R.Left), quint32(R.Top), quint32(R.Right - 1), quint32(R.Bottom - 1),
                                 quint32(R.Left), quint32(R.Top), quint32(R.Width()), quint32(R.Height()), kPatCopy, 0, 0,
                                 0x3F800000u, 0, 0, 0x3F800000u, 0, 0, 0, 0, 0, 0, 0, 0});
}

void ThxPSMetaFileCanvas::FillRect(const TRect& R)
{
  if (FBrushStyle == cbsClear) return;
  FillRect(R, FBrushColor);
}

void ThxPSMetaFileCanvas::FillRect(const TRect& R, TColor AColor)
{
  if (AColor == clNone || R.IsEmpty()) return;
  SelectBrush(AColor, false);
  Blit(R);
}

void ThxPSMetaFileCanvas::FrameRect(const TRect& R, TColor AColor, int AWidth)
{
  if (AWidth < 1) AWidth = 1;
  if (R.Width() <= 2 * AWidth || R.Height() <= 2 * AWidth) {
    FillRect(R, AColor);
    return;
  }
  FillRect(TRect(R.Left, R.Top, R.Right, R.Top + AWidth), AColor);
  FillRect(TRect(R.Left, R.Bottom - AWidth, R.Right, R.Bottom), AColor);
  FillRect(TRect(R.Left, R.Top + AWidth, R.Left + AWidth, R.Bottom - AWidth), AColor);
  FillRect(TRect(R.Right - AWidth, R.Top + AWidth, R.Right, R.Bottom - AWidth), AColor);
}

void ThxPSMetaFileCanvas::Rectangle(const TRect& R)
{
  SelectBrush(FBrushColor, FBrushStyle == cbsClear);
  SelectPen();
  FWriter.Rectangle(R);
}

void ThxPSMetaFileCanvas::Ellipse(const TRect& R)
{
  SelectBrush(FBrushColor, FBrushStyle == cbsClear);
  SelectPen();
  FWriter.Ellipse(R);
}

void ThxPSMetaFileCanvas::Polygon(const QPolygon& APoints)
{
  if (APoints.size() < 2) return;
  SelectBrush(FBrushColor, FBrushStyle == cbsClear);
  SelectPen();
  if (Fits16(APoints)) FWriter.Polyline16(hxEMR::Polygon16, APoints);
  else FWriter.Polyline32(hxEMR::Polygon, APoints);
}

void ThxPSMetaFileCanvas::Polyline(const QPolygon& APoints)
{
  if (APoints.size() < 2) return;
  SelectPen();
  if (Fits16(APoints)) FWriter.Polyline16(hxEMR::Polyline16, APoints);
  else FWriter.Polyline32(hxEMR::Polyline, APoints);
}

void ThxPSMetaFileCanvas::MoveTo(int X, int Y)
{
  FPenPos = {X, Y};
  FWriter.MoveTo(FPenPos);
}

void ThxPSMetaFileCanvas::LineTo(int X, int Y)
{
  SelectPen();
  FPenPos = {X, Y};
  FWriter.LineTo(FPenPos);
}

QSize ThxPSMetaFileCanvas::TextExtent(const QString& AText) const
{
  return hxGetFontMetrics().TextExtent(FFont.Description(), AText);
}

void ThxPSMetaFileCanvas::TextOut(int X, int Y, const QString& AText)
{
  if (AText.isEmpty()) return;
  SelectFont();
  // One advance a character, the second unit of a surrogate pair none; the last one takes up what
  // the rounded advances miss of the text's width, so that the run is as wide as the text.
  const hxFontDescription font = FFont.Description();
  std::vector<int> advances(size_t(AText.size()), 0);
  int sum = 0;
  qsizetype last = 0;
  for (qsizetype i = 0; i < AText.size(); ++i) {
    const bool pair = AText[i].isHighSurrogate() && i + 1 < AText.size() && AText[i + 1].isLowSurrogate();
    advances[size_t(i)] = hxGetFontMetrics().TextWidth(font, AText.mid(i, pair ? 2 : 1));
    sum += advances[size_t(i)];
    last = i;
    if (pair) ++i;
  }
  const int width = hxGetFontMetrics().TextWidth(font, AText);
  advances[size_t(last)] += width - sum;
  const int height = hxGetFontMetrics().Height(font);
  FWriter.ExtTextOutW(TRect(X, Y, X + width, Y + height), TPoint(X, Y), AText, advances);
}

void ThxPSMetaFileCanvas::DrawImage(const TRect& R, const QImage& AImage)
{
  if (AImage.isNull() || R.IsEmpty()) return;
  FWriter.StretchDIBits(R, AImage);
}

QByteArray ThxPSMetaFileCanvas::MetaFile()
{
  if (!FFinished) {
    FFinished = true;
    FMetaFile = FWriter.Finish();
  }
  return FMetaFile;
}
