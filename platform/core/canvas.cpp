#include "platform/core/canvas.h"

#include "platform/core/text_placement.h"

#include "platform/core/mul_div.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintEngine>
#include <QPainterPath>
#include <QGlyphRun>
#include <QPolygon>
#include <QSemaphore>
#include <QTextLayout>
#include <QTextOption>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <utility>

// ---------------------------------------------------------------------------------------------
// ThxCanvasFont

int ThxCanvasFont::Height() const
{
  return -MulDiv(Size, PixelsPerInch, 72);
}

void ThxCanvasFont::SetHeight(int AHeight)
{
  Size = MulDiv(std::abs(AHeight), 72, PixelsPerInch > 0 ? PixelsPerInch : 96);
}

void ThxCanvasFont::Assign(const ThxCanvasFont& ASource)
{
  const int ppi = PixelsPerInch;
  *this = ASource;
  PixelsPerInch = ppi;
}

hxFontDescription ThxCanvasFont::Description() const
{
  hxFontDescription d;
  d.Family = Name;
  // At 96 pixels per inch the size in points says the same as the height and keeps the
  // description equal to the one other measuring code builds from points.
  if (PixelsPerInch == 96)
    d.Size = Size;
  else
    d.Size = std::min(-1, Height());
  d.Bold = Style.Contains(fsBold);
  d.Italic = Style.Contains(fsItalic);
  d.Underline = Style.Contains(fsUnderline);
  d.StrikeOut = Style.Contains(fsStrikeOut);
  return d;
}

QFont ThxCanvasFont::ToQFont() const
{
  QFont font(hxResolveFontFamily(Name));
  font.setPixelSize(std::max(1, -Height()));
  font.setBold(Style.Contains(fsBold));
  font.setItalic(Style.Contains(fsItalic));
  font.setUnderline(Style.Contains(fsUnderline));
  font.setStrikeOut(Style.Contains(fsStrikeOut));
  if (Pitch == fpFixed)
    font.setFixedPitch(true);
  // Kerned, as the font metrics measure texts: a text drawn wider than measured would be cut by
  // its cell's clip.
  return font;
}

// ---------------------------------------------------------------------------------------------
// Coloured patterns

namespace {

bool PatternBit(const QImage& APattern, int x, int y)
{
  if (APattern.format() == QImage::Format_Mono || APattern.format() == QImage::Format_MonoLSB)
    return APattern.pixelIndex(x, y) != 0;
  return qGray(APattern.pixel(x, y)) >= 128;
}

struct PatternKey {
  qint64 Image;
  TColor Text;
  TColor Background;
  bool operator==(const PatternKey&) const = default;
  friend size_t qHash(const PatternKey& AKey, size_t ASeed = 0) noexcept
  {
    return qHashMulti(ASeed, AKey.Image, AKey.Text, AKey.Background);
  }
};

QHash<PatternKey, QImage>& PatternCache()
{
  static QHash<PatternKey, QImage> cache;
  return cache;
}

QColor Opaque(TColor AColor)
{
  return hxColorToQColor(AColor == clNone ? clWhite : AColor);
}

} // namespace

QImage hxColoredPattern(const QImage& APattern, TColor AText, TColor ABackground)
{
  const PatternKey key{APattern.cacheKey(), hxColorToRGB(AText), hxColorToRGB(ABackground)};
  auto& cache = PatternCache();
  if (auto it = cache.constFind(key); it != cache.constEnd())
    return *it;
  const QRgb text = Opaque(AText).rgb();
  const QRgb background = Opaque(ABackground).rgb();
  QImage result(APattern.size(), QImage::Format_RGB32);
  for (int y = 0; y < APattern.height(); ++y)
    for (int x = 0; x < APattern.width(); ++x)
      result.setPixel(x, y, PatternBit(APattern, x, y) ? background : text);
  if (cache.size() > 512)
    cache.clear();
  cache.insert(key, result);
  return result;
}

// ---------------------------------------------------------------------------------------------
// hxCanvas

hxCanvas::hxCanvas(QImage& AImage)
  : FOwnedPainter(std::make_unique<QPainter>(&AImage)), FImage(&AImage), FPainter(FOwnedPainter.get()), FDeviceSize(AImage.size())
{
}

hxCanvas::hxCanvas(const hxCanvas& ASource, const QRect& ABand)
{
  // A second image object over the same pixels (constBits: the image must not detach), painted by
  // a painter of its own: two painters may not share one image object, but each writes only the
  // pixels of its clip.
  const QImage& image = *ASource.FImage;
  FOwnedImage = std::make_unique<QImage>(const_cast<uchar*>(image.constBits()), image.width(), image.height(),
                                         image.bytesPerLine(), image.format());
  FOwnedImage->setColorTable(image.colorTable());
  FOwnedImage->setDevicePixelRatio(image.devicePixelRatio());
  FOwnedImage->setDotsPerMeterX(image.dotsPerMeterX());
  FOwnedImage->setDotsPerMeterY(image.dotsPerMeterY());
  FOwnedPainter = std::make_unique<QPainter>(FOwnedImage.get());
  FPainter = FOwnedPainter.get();
  FDeviceSize = ASource.FDeviceSize;
  TakeStateOf(ASource, ABand);
}

void hxCanvas::TakeStateOf(const hxCanvas& ASource, const QRect& ABand)
{
  FWorldTransform = ASource.FWorldTransform;
  FBaseOrigin = ASource.FBaseOrigin;
  FDeviceTransform = ASource.FDeviceTransform;
  FRightToLeftAlignment = ASource.FRightToLeftAlignment;
  FClip = ASource.ClipRegion().intersected(QRegion(ABand));
  FClipStack.clear();
  FBrushStyle = ASource.FBrushStyle;
  FBrushColor = ASource.FBrushColor;
  FBrushPattern = ASource.FBrushPattern;
  FTextColor = ASource.FTextColor;
  FBackgroundColor = ASource.FBackgroundColor;
  FBrushOrigin = ASource.FBrushOrigin;
  FPenColor = ASource.FPenColor;
  FPenWidth = ASource.FPenWidth;
  FPenStyle = ASource.FPenStyle;
  FPenMode = ASource.FPenMode;
  FPenPos = ASource.FPenPos;
  FFont = ASource.FFont;
  FSmoothing = ASource.FSmoothing;
  FHighQualityInterpolation = ASource.FHighQualityInterpolation;
  FTextAntialiasing = ASource.FTextAntialiasing;
}

hxCanvas::hxCanvas(QPainter& APainter, QSize ADeviceSize) : FPainter(&APainter), FDeviceSize(ADeviceSize) {}

hxCanvas::hxCanvas(ScreenTag)
  : FOwnedImage(std::make_unique<QImage>(16, 16, QImage::Format_RGB32)), FIsScreenCanvas(true)
{
  FOwnedImage->fill(Qt::white);
  FOwnedPainter = std::make_unique<QPainter>(FOwnedImage.get());
  FPainter = FOwnedPainter.get();
  FDeviceSize = FOwnedImage->size();
}

hxCanvas::~hxCanvas()
{
  if (FOwnedPainter)
    FOwnedPainter->end();
}

const QTransform& hxCanvas::DeviceTransform() const
{
  return FDeviceTransform;
}

TRect hxCanvas::LogicalToDevice(const TRect& R) const
{
  const QTransform t = DeviceTransform();
  const QPointF a = t.map(QPointF(R.Left, R.Top));
  const QPointF b = t.map(QPointF(R.Right, R.Bottom));
  const int x1 = int(std::lround(a.x())), y1 = int(std::lround(a.y()));
  const int x2 = int(std::lround(b.x())), y2 = int(std::lround(b.y()));
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

TRect hxCanvas::DeviceToLogical(const TRect& R) const
{
  bool invertible = false;
  const QTransform t = DeviceTransform().inverted(&invertible);
  if (!invertible)
    return {};
  const QRectF r = t.mapRect(QRectF(R.Left, R.Top, R.Width(), R.Height()));
  return {int(std::floor(r.left())), int(std::floor(r.top())), int(std::ceil(r.right())), int(std::ceil(r.bottom()))};
}

QRegion hxCanvas::LogicalRegion(const TRect& R) const
{
  if (R.IsEmpty())
    return {};
  const QTransform t = DeviceTransform();
  if (t.type() <= QTransform::TxScale)
    return QRegion(LogicalToDevice(R).ToQRect());
  return QRegion(t.map(QPolygon(QRect(R.Left, R.Top, R.Width(), R.Height()), true)));
}

QRegion hxCanvas::ClipRegion() const
{
  return FClip ? *FClip : QRegion(0, 0, FDeviceSize.width(), FDeviceSize.height());
}

void hxCanvas::SaveClipRegion()
{
  FClipStack.push_back(FClip);
}

void hxCanvas::RestoreClipRegion()
{
  if (FClipStack.empty())
    return;
  FClip = FClipStack.back();
  FClipStack.pop_back();
}

void hxCanvas::IntersectClipRect(const TRect& R)
{
  FClip = ClipRegion().intersected(LogicalRegion(R));
}

void hxCanvas::ExcludeClipRect(const TRect& R)
{
  FClip = ClipRegion().subtracted(LogicalRegion(R));
}

TRect hxCanvas::ClipBox() const
{
  const QRegion visible = ClipRegion().intersected(QRegion(0, 0, FDeviceSize.width(), FDeviceSize.height()));
  if (visible.isEmpty())
    return {};
  return DeviceToLogical(TRect::FromQRect(visible.boundingRect()));
}

bool hxCanvas::RectVisible(const TRect& R) const
{
  if (R.IsEmpty())
    return false;
  const QRect device(0, 0, FDeviceSize.width(), FDeviceSize.height());
  if (DeviceTransform().type() <= QTransform::TxScale) {
    const QRect r = LogicalToDevice(R).ToQRect().intersected(device);
    return !r.isEmpty() && (!FClip || FClip->intersects(r));
  }
  return ClipRegion().intersected(QRegion(device)).intersects(LogicalRegion(R));
}

void hxCanvas::SetBrushColor(TColor AColor)
{
  FBrushColor = AColor;
  FBrushStyle = cbsSolid;
}

void hxCanvas::SetBrushPattern(const QImage& APattern)
{
  FBrushPattern = APattern;
  FBrushStyle = cbsPattern;
}

TColor hxCanvas::SetTextColor(TColor AColor)
{
  return std::exchange(FTextColor, AColor);
}

TColor hxCanvas::SetBackgroundColor(TColor AColor)
{
  return std::exchange(FBackgroundColor, AColor);
}

TPoint hxCanvas::SetBrushOrigin(TPoint AOrigin)
{
  return std::exchange(FBrushOrigin, AOrigin);
}

QPainter& hxCanvas::DevicePainter()
{
  QPainter& p = *FPainter;
  // Each state is set only when the painter's differs: a raster painter recomputes its pipeline
  // on every change, and a sheet's paint asks for this thousands of times.
  if (p.worldTransform().type() != QTransform::TxNone)
    p.setWorldTransform(QTransform());
  if (p.testRenderHint(QPainter::Antialiasing))
    p.setRenderHint(QPainter::Antialiasing, false);
  if (p.compositionMode() != QPainter::CompositionMode_SourceOver)
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (p.opacity() != 1.0)
    p.setOpacity(1.0);
  if (!FPainterClipKnown || FPainterClip != FClip) {
    if (FClip)
      p.setClipRegion(*FClip);
    else
      p.setClipping(false);
    FPainterClip = FClip;
    FPainterClipKnown = true;
  }
  return p;
}

QPainter& hxCanvas::PreparedPainter()
{
  QPainter& p = DevicePainter();
  p.setWorldTransform(DeviceTransform());
  p.setRenderHint(QPainter::Antialiasing, FSmoothing);
  p.setRenderHint(QPainter::SmoothPixmapTransform, FHighQualityInterpolation);
  p.setRenderHint(QPainter::TextAntialiasing, FTextAntialiasing);
  p.setBrushOrigin(QPointF(FBrushOrigin.X, FBrushOrigin.Y));
  return p;
}

QBrush hxCanvas::PatternBrush() const
{
  if (FBrushPattern.isNull())
    return QBrush(Opaque(FBackgroundColor));
  return QBrush(hxColoredPattern(FBrushPattern, FTextColor, FBackgroundColor));
}

void hxCanvas::FillDevice(const TRect& ADeviceRect, const QBrush& ABrush)
{
  if (ADeviceRect.IsEmpty())
    return;
  QPainter& p = DevicePainter();
  p.setBrushOrigin(QPointF(FBrushOrigin.X, FBrushOrigin.Y));
  p.fillRect(ADeviceRect.ToQRect(), ABrush);
}

void hxCanvas::FillRect(const TRect& R)
{
  if (R.IsEmpty() || FBrushStyle == cbsClear)
    return;
  const QTransform t = DeviceTransform();
  if (t.type() <= QTransform::TxScale && FBrushStyle != cbsPattern) {
    // A solid fill of a device rectangle: no brush is made.
    const TRect d = LogicalToDevice(R);
    if (d.IsEmpty())
      return;
    DevicePainter().fillRect(d.ToQRect(), Opaque(FBrushColor));
    return;
  }
  const QBrush brush = FBrushStyle == cbsPattern ? PatternBrush() : QBrush(Opaque(FBrushColor));
  if (t.type() <= QTransform::TxScale) {
    FillDevice(LogicalToDevice(R), brush);
    return;
  }
  QPainter& p = DevicePainter();
  p.setBrushOrigin(QPointF(FBrushOrigin.X, FBrushOrigin.Y));
  p.setPen(Qt::NoPen);
  p.setBrush(brush);
  p.drawPolygon(t.map(QPolygonF(QRectF(R.Left, R.Top, R.Width(), R.Height()))));
}

void hxCanvas::FillRect(const TRect& R, TColor AColor)
{
  const ThxCanvasBrushStyle style = FBrushStyle;
  const TColor color = FBrushColor;
  FBrushStyle = cbsSolid;
  FBrushColor = AColor;
  FillRect(R);
  FBrushStyle = style;
  FBrushColor = color;
}

void hxCanvas::FillRectTranslucent(const TRect& R, TColor AColor, int AAlpha)
{
  if (R.IsEmpty() || AColor == clNone || AAlpha <= 0)
    return;
  QPainter& p = DevicePainter();
  const QColor color = hxColorToQColor(AColor, std::min(AAlpha, 255));
  const QTransform t = DeviceTransform();
  if (t.type() <= QTransform::TxScale) {
    p.fillRect(LogicalToDevice(R).ToQRect(), color);
    return;
  }
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawPolygon(t.map(QPolygonF(QRectF(R.Left, R.Top, R.Width(), R.Height()))));
}

void hxCanvas::FrameRect(const TRect& R, TColor AColor, int AWidth)
{
  if (R.IsEmpty() || AWidth <= 0)
    return;
  const int w = std::min({AWidth, (R.Width() + 1) / 2, (R.Height() + 1) / 2});
  FillRect({R.Left, R.Top, R.Right, R.Top + w}, AColor);
  FillRect({R.Left, R.Bottom - w, R.Right, R.Bottom}, AColor);
  FillRect({R.Left, R.Top + w, R.Left + w, R.Bottom - w}, AColor);
  FillRect({R.Right - w, R.Top + w, R.Right, R.Bottom - w}, AColor);
}

void hxCanvas::DrawImage(const TRect& R, const QImage& AImage, int AAlpha)
{
  if (R.IsEmpty() || AImage.isNull() || AAlpha <= 0)
    return;
  QPainter& p = PreparedPainter();
  p.setOpacity(std::min(AAlpha, 255) / 255.0);
  p.drawImage(QRectF(R.Left, R.Top, R.Width(), R.Height()), AImage);
  p.setOpacity(1.0);
}

void hxCanvas::PlotPixel(QPainter& APainter, int X, int Y, const QColor& AColor)
{
  APainter.fillRect(QRect(X, Y, 1, 1), AColor);
}

void hxCanvas::LineTo(int X, int Y)
{
  const TPoint from = FPenPos;
  FPenPos = {X, Y};
  if (FPenStyle == cpsClear || FPenColor == clNone)
    return;
  const QTransform t = DeviceTransform();
  const QPointF a = t.map(QPointF(from.X, from.Y));
  const QPointF b = t.map(QPointF(X, Y));
  QPainter& p = DevicePainter();
  const QColor color = Opaque(FPenColor);
  if (FPenMode == cpmXor)
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  if (FPenWidth > 1 && FPenStyle == cpsSolid) {
    QPen pen(color, FPenWidth * std::sqrt(std::abs(t.determinant())), Qt::SolidLine, Qt::SquareCap);
    p.setPen(pen);
    p.drawLine(a, b);
  } else {
    // One pixel wide, the end point excluded; a dotted pen sets every other pixel.
    int x0 = int(std::lround(a.x())), y0 = int(std::lround(a.y()));
    const int x1 = int(std::lround(b.x())), y1 = int(std::lround(b.y()));
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (int i = 0; x0 != x1 || y0 != y1; ++i) {
      if (FPenStyle != cpsDot || i % 2 == 0)
        PlotPixel(p, x0, y0, color);
      const int e2 = 2 * err;
      if (e2 >= dy) { err += dy; x0 += sx; }
      if (e2 <= dx) { err += dx; y0 += sy; }
    }
  }
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

ThxCanvasTextMetrics hxCanvas::TextMetrics() const
{
  const hxFontDescription d = FFont.Description();
  const hxFontMetrics& metrics = hxGetFontMetrics();
  return {metrics.Ascent(d), metrics.Descent(d)};
}

QSize hxCanvas::TextExtent(const QString& AText) const
{
  return hxGetFontMetrics().TextExtent(FFont.Description(), AText);
}

void hxCanvas::TextOut(int X, int Y, const QString& AText)
{
  if (AText.isEmpty() || FFont.Color == clNone)
    return;
  const int ascent = CurrentAscent();
  QPainter& p = PreparedPainter();
  p.setFont(CurrentQFont());
  p.setPen(Opaque(FFont.Color));
  if (!DrawPlainNumber(p, QPointF(X, Y + ascent), AText) && !DrawPlacedText(p, QPointF(X, Y + ascent), AText)) {
    // A left-to-right line, also when the text starts with a right-to-left word (as printed).
    const Qt::LayoutDirection direction = p.layoutDirection();
    p.setLayoutDirection(Qt::LeftToRight);
    p.drawText(QPointF(X, Y + ascent), AText);
    p.setLayoutDirection(direction);
  }
}

void hxCanvas::TextPiecesOut(int X, int ABaseline, const std::vector<TTextPiece>& APieces)
{
  const ThxCanvasFont font = FFont;
  std::vector<std::pair<QString, QFont>> pieces;
  for (const TTextPiece& piece : APieces) {
    FFont = piece.Font;
    pieces.emplace_back(piece.Text, CurrentQFont());
  }
  FFont = font;
  QTextLayout layout;
  const QTextLine line = hxLayOutTextPieceLine(layout, pieces);
  if (!line.isValid())
    return;
  QPainter& p = PreparedPainter();
  int start = 0;
  for (const TTextPiece& piece : APieces) {
    const int length = int(piece.Text.size());
    start += length;
    if (length == 0 || piece.Font.Color == clNone)
      continue;
    p.setPen(Opaque(piece.Font.Color));
    // The piece's glyphs where the whole line's layout puts them.
    for (const QGlyphRun& run : line.glyphRuns(start - length, length))
      p.drawGlyphRun(QPointF(X, ABaseline + piece.Raise - line.ascent()), run);
  }
}

bool hxHasRightToLeftText(const QString& AText)
{
  for (QChar c : AText)
    if (c.unicode() >= 0x0590) {
      const QChar::Direction d = c.direction();
      if (d == QChar::DirR || d == QChar::DirAL || d == QChar::DirRLE || d == QChar::DirRLO || d == QChar::DirRLI)
        return true;
    }
  return false;
}

QTextLine hxLayOutTextPieceLine(QTextLayout& ALayout, const std::vector<std::pair<QString, QFont>>& APieces)
{
  QString text;
  QList<QTextLayout::FormatRange> formats;
  for (const auto& [pieceText, pieceFont] : APieces) {
    QTextLayout::FormatRange range;
    range.start = int(text.size());
    range.length = int(pieceText.size());
    range.format.setFont(pieceFont);
    formats.append(range);
    text += pieceText;
  }
  if (text.isEmpty())
    return QTextLine();
  ALayout.setText(text);
  ALayout.setFont(formats.front().format.font());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  ALayout.setTextOption(option);
  ALayout.setFormats(formats);
  ALayout.beginLayout();
  const QTextLine line = ALayout.createLine();
  ALayout.endLayout();
  return line;
}

std::vector<hxTextPiecePart> hxTextPiecePartsInVisualOrder(const std::vector<std::pair<QString, QFont>>& APieces)
{
  std::vector<hxTextPiecePart> parts;
  QTextLayout layout;
  const QTextLine line = hxLayOutTextPieceLine(layout, APieces);
  if (!line.isValid())
    return parts;
  // The line's characters by clusters (what a cursor steps over), each inside a piece, with the
  // place and the direction of its glyphs.
  struct TCluster {
    int Piece, Start, Length;  // Start in the line's text
    bool HasGlyphs = false, RightToLeft = false;
    qreal X = 0;
    int Rank = -1;  // its place among the clusters with glyphs, from the left
  };
  std::vector<TCluster> clusters;
  int pieceStart = 0;
  for (int piece = 0; piece < int(APieces.size()); ++piece) {
    const int pieceEnd = pieceStart + int(APieces[size_t(piece)].first.size());
    for (int i = pieceStart; i < pieceEnd;) {
      const int next = std::clamp(layout.nextCursorPosition(i), i + 1, pieceEnd);
      TCluster cluster{piece, i, next - i};
      for (const QGlyphRun& run : line.glyphRuns(i, next - i))
        for (const QPointF& position : run.positions()) {
          cluster.X = cluster.HasGlyphs ? std::min(cluster.X, position.x()) : position.x();
          cluster.HasGlyphs = true;
          cluster.RightToLeft = run.isRightToLeft();
        }
      clusters.push_back(cluster);
      i = next;
    }
    pieceStart = pieceEnd;
  }
  std::vector<size_t> placed;
  for (size_t i = 0; i < clusters.size(); ++i)
    if (clusters[i].HasGlyphs)
      placed.push_back(i);
  // Clusters at one place (glyphs without advance) keep the order of their direction.
  std::stable_sort(placed.begin(), placed.end(), [&](size_t A, size_t B) {
    if (clusters[A].X != clusters[B].X)
      return clusters[A].X < clusters[B].X;
    return clusters[A].RightToLeft && clusters[B].RightToLeft ? A > B : A < B;
  });
  for (size_t rank = 0; rank < placed.size(); ++rank)
    clusters[placed[rank]].Rank = int(rank);

  // Parts: clusters of a piece, one after the other in the text, that go on in the part's direction
  // on the line; a cluster without glyphs goes with the part before it.
  std::vector<std::vector<size_t>> groups;
  int lastRank = -1;
  for (size_t i = 0; i < clusters.size(); ++i) {
    const TCluster& cluster = clusters[i];
    bool goesOn = false;
    if (!groups.empty()) {
      const TCluster& first = clusters[groups.back().front()];
      const int step = first.RightToLeft ? -1 : 1;
      goesOn = first.Piece == cluster.Piece &&
               (!cluster.HasGlyphs || (first.HasGlyphs && cluster.RightToLeft == first.RightToLeft && cluster.Rank == lastRank + step));
    }
    if (goesOn) {
      groups.back().push_back(i);
    } else if (cluster.HasGlyphs) {
      groups.push_back({i});
    } else {
      continue;  // nothing drawn, and nothing to draw it with
    }
    if (cluster.HasGlyphs)
      lastRank = cluster.Rank;
  }
  // A right-to-left part's neutral ends: one part for each cluster.
  const QString text = layout.text();
  auto isStrongRightToLeft = [&](const TCluster& ACluster) {
    const QChar c = text.at(ACluster.Start);
    const char32_t code = c.isHighSurrogate() && ACluster.Length > 1 ? QChar::surrogateToUcs4(c, text.at(ACluster.Start + 1)) : c.unicode();
    const QChar::Direction d = QChar::direction(code);
    return d == QChar::DirR || d == QChar::DirAL;
  };
  std::vector<std::vector<size_t>> split;
  for (std::vector<size_t>& group : groups) {
    if (!clusters[group.front()].RightToLeft) {
      split.push_back(std::move(group));
      continue;
    }
    size_t begin = 0, end = group.size();
    while (begin < end && !isStrongRightToLeft(clusters[group[begin]]))
      split.push_back({group[begin++]});
    std::vector<std::vector<size_t>> tail;
    while (end > begin && !isStrongRightToLeft(clusters[group[end - 1]]))
      tail.push_back({group[--end]});
    if (begin < end)
      split.emplace_back(group.begin() + std::ptrdiff_t(begin), group.begin() + std::ptrdiff_t(end));
    split.insert(split.end(), tail.rbegin(), tail.rend());
  }
  std::vector<int> pieceStarts{0};
  for (const auto& piece : APieces)
    pieceStarts.push_back(pieceStarts.back() + int(piece.first.size()));
  std::vector<std::pair<int, hxTextPiecePart>> ranked;
  for (const std::vector<size_t>& group : split) {
    const TCluster& first = clusters[group.front()];
    const TCluster& last = clusters[group.back()];
    hxTextPiecePart part;
    part.Piece = first.Piece;
    part.Start = first.Start - pieceStarts[size_t(first.Piece)];
    part.Length = last.Start + last.Length - first.Start;
    part.RightToLeft = first.RightToLeft;
    int rank = INT_MAX;
    bool hasX = false;
    for (size_t index : group)
      if (clusters[index].HasGlyphs) {
        rank = std::min(rank, clusters[index].Rank);
        part.X = hasX ? std::min(part.X, clusters[index].X) : clusters[index].X;
        hasX = true;
      }
    ranked.emplace_back(rank, part);
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  for (auto& [rank, part] : ranked)
    parts.push_back(part);
  return parts;
}

bool hxCanvas::DrawPlacedText(QPainter& APainter, const QPointF& ABaseline, const QString& AText)
{
  // The glyphs Qt would draw, where it would draw them, without shaping the text each time (on
  // images only: other devices, such as PDF, keep the characters of drawn texts).
  const QPaintEngine* engine = APainter.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster)
    return false;
  hxPlacedText placed;
  if (!hxPlaceText(CurrentQFont(), AText, placed))
    return false;
  if (!CurrentRawFont().isValid())
    return false;
  QList<QPointF> positions(placed.Count);
  for (int i = 0; i < placed.Count; ++i)
    positions[i] = QPointF(placed.Positions[i], 0);
  DrawGlyphs(APainter, ABaseline, QList<quint32>(placed.Glyphs, placed.Glyphs + placed.Count), positions);
  return true;
}

const QRawFont& hxCanvas::CurrentRawFont()
{
  const QFont& font = CurrentQFont();
  TDrawFont& entry = FDrawFonts[0];
  if (!entry.RawFontValid) {
    entry.RawFont = QRawFont::fromFont(font);
    entry.RawFontValid = true;
  }
  return entry.RawFont;
}

void hxCanvas::DrawGlyphs(QPainter& APainter, const QPointF& ABaseline, const QList<quint32>& AGlyphs,
                          const QList<QPointF>& APositions)
{
  hxDrawGlyphRun(APainter, CurrentRawFont(), ABaseline, AGlyphs, APositions, FFont.Style.Contains(fsUnderline),
                 FFont.Style.Contains(fsStrikeOut));
}

bool hxCanvas::DrawPlainNumber(QPainter& APainter, const QPointF& ABaseline, const QString& AText)
{
  // Only number texts that the font lays out unkerned (Carlito kerns "E-", Liberation Sans "11").
  if (!hxIsPlainNumberText(AText) || !hxIsTextPlacedByAdvances(FFont.Description(), AText))
    return false;
  if (!CurrentRawFont().isValid())
    return false;
  return hxDrawTextFromGlyphs(APainter, CurrentRawFont(), ABaseline, AText, FFont.Style.Contains(fsUnderline),
                              FFont.Style.Contains(fsStrikeOut));
}

bool hxTextGlyphs(const QRawFont& AFont, const QString& AText, quint32* AGlyphs, QPointF* AAdvances, int& ACount)
{
  ACount = int(AText.size());
  if (ACount > hxMaxTextGlyphs || !AFont.glyphIndexesForChars(AText.constData(), ACount, AGlyphs, &ACount))
    return false;
  for (int i = 0; i < ACount; ++i)
    if (AGlyphs[i] == 0)
      return false;
  return AFont.advancesForGlyphIndexes(AGlyphs, AAdvances, ACount);
}

bool hxDrawTextFromGlyphs(QPainter& APainter, const QRawFont& AFont, const QPointF& ABaseline, const QString& AText,
                          bool AUnderline, bool AStrikeOut)
{
  quint32 glyphs[hxMaxTextGlyphs];
  QPointF advances[hxMaxTextGlyphs];
  int count = 0;
  if (!hxTextGlyphs(AFont, AText, glyphs, advances, count))
    return false;
  QList<quint32> indexes(glyphs, glyphs + count);
  QList<QPointF> positions(count);
  qreal x = 0;
  for (int i = 0; i < count; ++i) {
    positions[i] = QPointF(x, 0);
    x += advances[i].x();
  }
  hxDrawGlyphRun(APainter, AFont, ABaseline, indexes, positions, AUnderline, AStrikeOut);
  return true;
}

void hxDrawGlyphRun(QPainter& APainter, const QRawFont& AFont, const QPointF& ABaseline, const QList<quint32>& AGlyphs,
                    const QList<QPointF>& APositions, bool AUnderline, bool AStrikeOut)
{
  QGlyphRun run;
  run.setRawFont(AFont);
  run.setGlyphIndexes(AGlyphs);
  run.setPositions(APositions);
  run.setUnderline(AUnderline);
  run.setStrikeOut(AStrikeOut);
  APainter.drawGlyphRun(ABaseline, run);
}

void hxCanvas::TextRect(const TRect& R, int X, int Y, const QString& AText)
{
  SaveClipRegion();
  IntersectClipRect(R);
  TextOut(X, Y, AText);
  RestoreClipRegion();
}

void hxCanvas::DrawText(const TRect& R, const QString& AText, ThxCanvasTextFlags AFlags)
{
  if (AText.isEmpty() || FFont.Color == clNone)
    return;
  if (!AFlags.Contains(ctfNoClip)) {
    SaveClipRegion();
    IntersectClipRect(R);
  }
  if (!AFlags.Contains(ctfWordBreak)) {
    const QSize extent = TextExtent(AText);
    int x = R.Left, y = R.Top;
    if (AFlags.Contains(ctfRight))
      x = R.Right - extent.width();
    else if (AFlags.Contains(ctfCenter))
      x = R.Left + (R.Width() - extent.width()) / 2;
    if (AFlags.Contains(ctfBottom))
      y = R.Bottom - extent.height();
    else if (AFlags.Contains(ctfVCenter))
      y = R.Top + (R.Height() - extent.height()) / 2;
    TextOut(x, y, AText);
  } else {
    QPainter& p = PreparedPainter();
    p.setFont(CurrentQFont());
    p.setPen(Opaque(FFont.Color));
    int flags = Qt::TextWordWrap;
    flags |= AFlags.Contains(ctfRight) ? Qt::AlignRight : AFlags.Contains(ctfCenter) ? Qt::AlignHCenter : Qt::AlignLeft;
    flags |= AFlags.Contains(ctfBottom) ? Qt::AlignBottom : AFlags.Contains(ctfVCenter) ? Qt::AlignVCenter : Qt::AlignTop;
    p.drawText(QRectF(R.Left, R.Top, R.Width(), R.Height()), flags, AText);
  }
  if (!AFlags.Contains(ctfNoClip))
    RestoreClipRegion();
}

namespace {

std::atomic<int> gBandCount{2};

// The device rows a band paints at least (fewer rows are not worth a thread).
constexpr int kMinBandHeight = 64;
// The bands of a thread.
constexpr int kBandsPerThread = 3;

} // namespace

int hxSetCanvasBandCount(int ACount)
{
  return gBandCount.exchange(std::max(1, ACount));
}

void hxCanvas::PaintInBands(const std::function<void(hxCanvas&)>& APaint)
{
  const QRect visible = ClipRegion().intersected(QRegion(0, 0, FDeviceSize.width(), FDeviceSize.height())).boundingRect();
  const int threads = std::min({gBandCount.load(), QThread::idealThreadCount(), visible.height() / kMinBandHeight});
  if (!FImage || threads < 2) {
    APaint(*this);
    return;
  }
  // A few bands a thread: each thread, this one and those of the pool, takes the next band no one
  // has taken until none is left, so that a thread kept waiting by the machine leaves its share
  // to the others. A task that starts when every band is taken returns at once: it touches
  // nothing but the shared counter.
  const int count = std::min(threads * kBandsPerThread, visible.height() / kMinBandHeight);
  struct TShared {
    std::atomic<int> Next{0};
    QSemaphore Done;
  };
  const auto shared = std::make_shared<TShared>();
  std::vector<std::exception_ptr> errors(static_cast<std::size_t>(count));
  // Paints the band AFirst that the calling thread took, and the bands it takes after, on one
  // canvas of its own; gives their count. A thread touches this frame only once it holds a band:
  // the paint waits for every band taken.
  const std::function<int(int)> paintBands = [this, &APaint, &errors, &visible, count, shared](int AFirst) {
    std::unique_ptr<hxCanvas> canvas;
    int painted = 0;
    for (int i = AFirst; i < count; i = shared->Next.fetch_add(1), ++painted) {
      const int top = visible.top() + int(qint64(visible.height()) * i / count);
      const int bottom = visible.top() + int(qint64(visible.height()) * (i + 1) / count);
      const QRect band(0, top, FDeviceSize.width(), bottom - top);
      try {
        if (!canvas) canvas.reset(new hxCanvas(*this, band));
        else canvas->TakeStateOf(*this, band);
        APaint(*canvas);
      } catch (...) {
        errors[std::size_t(i)] = std::current_exception();
      }
    }
    return painted;
  };
  for (int i = 1; i < threads; ++i)
    QThreadPool::globalInstance()->start([shared, count, task = &paintBands] {
      const int first = shared->Next.fetch_add(1);
      if (first >= count) return;
      shared->Done.release((*task)(first));
    });
  const int mine = paintBands(shared->Next.fetch_add(1));
  shared->Done.acquire(count - mine);
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
}

const QFont& hxCanvas::CurrentQFont()
{
  const ThxCanvasFont& f = FFont;
  auto same = [&f](const ThxCanvasFont& k) {
    return f.Size == k.Size && f.PixelsPerInch == k.PixelsPerInch && f.Style == k.Style && f.Pitch == k.Pitch && f.Name == k.Name;
  };
  if (FDrawFontCount > 0 && same(FDrawFonts[0].Source))
    return FDrawFonts[0].Font;
  int found = std::min(1, FDrawFontCount);
  while (found < FDrawFontCount && !same(FDrawFonts[found].Source))
    ++found;
  if (found == FDrawFontCount) {
    // A new font takes the place of the one drawn with longest ago.
    if (FDrawFontCount < kDrawFontCount)
      ++FDrawFontCount;
    found = FDrawFontCount - 1;
    FDrawFonts[found] = TDrawFont{f, f.ToQFont(), QRawFont(), false, 0, nullptr};
  }
  std::rotate(FDrawFonts, FDrawFonts + found, FDrawFonts + found + 1);
  return FDrawFonts[0].Font;
}

int hxCanvas::CurrentAscent()
{
  CurrentQFont();
  TDrawFont& entry = FDrawFonts[0];
  const hxFontMetrics* metrics = &hxGetFontMetrics();
  if (entry.AscentMetrics != metrics) {
    entry.Ascent = TextMetrics().Ascent;
    entry.AscentMetrics = metrics;
  }
  return entry.Ascent;
}

void hxCanvas::ReleaseHandle()
{
  if (!FIsScreenCanvas)
    return;
  FClip.reset();
  FClipStack.clear();
  FWorldTransform = QTransform();
  FBaseOrigin = {};
  UpdateDeviceTransform();
}

hxCanvas& hxScreenCanvas()
{
  static hxCanvas canvas{hxCanvas::ScreenTag{}};
  return canvas;
}
