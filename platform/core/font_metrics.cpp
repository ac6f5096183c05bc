#include "platform/core/font_metrics.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QCoreApplication>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace {

// A 96 pixels-per-inch paint device: 96 / 0.0254 dots per metre.
QImage& MeasuringDevice()
{
  static QImage image = [] {
    QImage i(1, 1, QImage::Format_ARGB32_Premultiplied);
    i.setDotsPerMeterX(3780);
    i.setDotsPerMeterY(3780);
    return i;
  }();
  return image;
}

struct StandIn {
  const char* Family;
  const char* Replacement;
};
constexpr StandIn kStandIns[] = {
    {"Calibri", "Carlito"},
    {"Cambria", "Caladea"},
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
};

bool IsInstalled(const QString& family)
{
  return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

QString Key(const hxFontDescription& f)
{
  // Underline and strike-out do not change the metrics.
  return QStringLiteral("%1|%2|%3%4").arg(f.Family).arg(f.PixelHeight()).arg(f.Bold).arg(f.Italic);
}

// The Qt metrics of a font description, made once per family, height and style. The cache goes
// with the application object (Qt's font data must not outlive it).
QMutex gCacheMutex;
QHash<QString, QFontMetricsF>* gCache = nullptr;
// The font asked for last.
struct TLastMetrics {
  hxFontDescription Description;
  QFontMetricsF Metrics;
};
TLastMetrics* gLast = nullptr;

void DropCache()
{
  QMutexLocker lock(&gCacheMutex);
  delete gLast;
  gLast = nullptr;
  delete gCache;
  gCache = nullptr;
}

QFontMetricsF MetricsOf(const hxFontDescription& description)
{
  QMutexLocker lock(&gCacheMutex);
  if (!gCache) {
    gCache = new QHash<QString, QFontMetricsF>;
    qAddPostRoutine(DropCache);
  }
  // Painting asks for the same font many times in a row.
  if (gLast && description == gLast->Description) return gLast->Metrics;
  const QString key = Key(description);
  const auto it = gCache->constFind(key);
  if (it != gCache->constEnd()) {
    delete gLast;
    gLast = new TLastMetrics{description, *it};
    return *it;
  }
  QFont font(hxResolveFontFamily(description.Family));
  font.setPixelSize(description.PixelHeight());
  font.setBold(description.Bold);
  font.setItalic(description.Italic);
  // Design widths: the same on every machine, whatever the hinting of the screen.
  font.setHintingPreference(QFont::PreferNoHinting);
  return *gCache->insert(key, QFontMetricsF(font, &MeasuringDevice()));
}

// Whole pixels of a laid out width; a width a hair below a whole pixel counts as that pixel.
int TruncatePixels(qreal width) { return std::max(0, int(std::floor(width + 1.0 / 64))); }

std::unique_ptr<hxFontMetrics>& InstalledMetrics()
{
  static std::unique_ptr<hxFontMetrics> metrics;
  return metrics;
}

}  // namespace

int hxFontDescription::PixelHeight() const
{
  const double pixels = Size > 0 ? Size * 96.0 / 72.0 : -Size;
  if (!(pixels >= 1)) return 1;  // also NaN
  return int(std::min(std::lround(pixels), 32767L));
}

QSize hxFontMetrics::TextExtent(const hxFontDescription& font, const QString& text) const
{
  return QSize(TextWidth(font, text), Height(font));
}

int hxFontMetrics::MaxDigitWidth(const hxFontDescription& font) const
{
  int widest = 0;
  for (char16_t digit = u'0'; digit <= u'9'; ++digit) widest = std::max(widest, TextWidth(font, QString(QChar(digit))));
  return widest;
}

int hxQtFontMetrics::TextWidth(const hxFontDescription& font, const QString& text) const
{
  return text.isEmpty() ? 0 : TruncatePixels(MetricsOf(font).horizontalAdvance(text));
}

int hxQtFontMetrics::Ascent(const hxFontDescription& font) const { return qRound(MetricsOf(font).ascent()); }

int hxQtFontMetrics::Descent(const hxFontDescription& font) const { return qRound(MetricsOf(font).descent()); }

void hxFixedFontMetrics::SetCharWidth(QChar c, int width)
{
  const qsizetype i = FSpecialChars.indexOf(c);
  if (i >= 0) {
    FSpecialWidths[i] = width;
  } else {
    FSpecialChars += c;
    FSpecialWidths.append(width);
  }
}

int hxFixedFontMetrics::TextWidth(const hxFontDescription&, const QString& text) const
{
  int width = 0;
  for (QChar c : text) {
    const qsizetype i = FSpecialChars.indexOf(c);
    width += i >= 0 ? FSpecialWidths[i] : FCharWidth;
  }
  return width;
}

namespace {

// The families resolved so far (asking the font database is slow, and painting asks for every text).
QMutex gFamilyMutex;
QHash<QString, QString>* gFamilies = nullptr;

void DropFamilies()
{
  QMutexLocker lock(&gFamilyMutex);
  delete gFamilies;
  gFamilies = nullptr;
}

QString ResolveFontFamily(const QString& family);

} // namespace

QString hxResolveFontFamily(const QString& family)
{
  {
    QMutexLocker lock(&gFamilyMutex);
    if (gFamilies)
      if (const auto it = gFamilies->constFind(family); it != gFamilies->constEnd()) return *it;
  }
  const QString result = ResolveFontFamily(family);
  QMutexLocker lock(&gFamilyMutex);
  if (!gFamilies) {
    gFamilies = new QHash<QString, QString>;
    qAddPostRoutine(DropFamilies);
  }
  gFamilies->insert(family, result);
  return result;
}

namespace {

QString ResolveFontFamily(const QString& family)
{
  if (IsInstalled(family)) return family;
  for (const StandIn& s : kStandIns) {
    if (family.compare(QLatin1String(s.Family), Qt::CaseInsensitive) != 0) continue;
    const QString replacement = QString::fromLatin1(s.Replacement);
    if (IsInstalled(replacement)) return replacement;
  }
  return family;
}

} // namespace

const hxFontMetrics& hxGetFontMetrics()
{
  static const hxQtFontMetrics qtMetrics;
  const auto& installed = InstalledMetrics();
  return installed ? *installed : static_cast<const hxFontMetrics&>(qtMetrics);
}

std::unique_ptr<hxFontMetrics> hxSetFontMetrics(std::unique_ptr<hxFontMetrics> metrics)
{
  std::swap(InstalledMetrics(), metrics);
  return metrics;
}
