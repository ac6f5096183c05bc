#include "platform/core/font_metrics.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QCoreApplication>
#include <QGlyphRun>
#include <QImage>
#include <QTextLayout>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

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

// The Qt metrics of a font description, made once per family, height and style, with the advances
// of the characters of formatted numbers once a number was measured in it. The cache goes with the
// application object (Qt's font data must not outlive it).
constexpr char16_t kNumberChars[] = u"0123456789.,-+%$() E:/";
constexpr int kNumberCharCount = int(std::size(kNumberChars)) - 1;

// The place of a character in kNumberChars, or -1.
int NumberCharIndex(char16_t c)
{
  if (c >= u'0' && c <= u'9') return c - u'0';
  for (int i = 10; i < kNumberCharCount; ++i)
    if (kNumberChars[i] == c) return i;
  return -1;
}

struct TFontEntry {
  explicit TFontEntry(const QFont& AFont) : Font(AFont), Metrics(AFont, &MeasuringDevice()) {}
  QFont Font;
  QFontMetricsF Metrics;
  // Whether the number advances were looked at, and whether they may be summed: no two of the
  // characters change each other's place (no kerning pair among them, no ligature).
  bool NumberAdvancesKnown = false;
  bool NumberAdvancesAdd = false;
  qreal NumberAdvances[kNumberCharCount] = {};
};

QMutex gCacheMutex;
QHash<QString, TFontEntry*>* gCache = nullptr;
// The font asked for last.
hxFontDescription* gLastDescription = nullptr;
TFontEntry* gLast = nullptr;

void DropCache()
{
  QMutexLocker lock(&gCacheMutex);
  delete gLastDescription;
  gLastDescription = nullptr;
  gLast = nullptr;
  if (gCache) qDeleteAll(*gCache);
  delete gCache;
  gCache = nullptr;
}

// The entry of a font description; the caller holds gCacheMutex. Entries live until the cache goes.
TFontEntry& EntryOf(const hxFontDescription& description)
{
  if (!gCache) {
    gCache = new QHash<QString, TFontEntry*>;
    gLastDescription = new hxFontDescription;
    qAddPostRoutine(DropCache);
  }
  // Painting asks for the same font many times in a row.
  if (gLast && description == *gLastDescription) return *gLast;
  const QString key = Key(description);
  TFontEntry*& entry = (*gCache)[key];
  if (!entry) {
    QFont font(hxResolveFontFamily(description.Family));
    font.setPixelSize(description.PixelHeight());
    font.setBold(description.Bold);
    font.setItalic(description.Italic);
    // Design widths: the same on every machine, whatever the hinting of the screen.
    font.setHintingPreference(QFont::PreferNoHinting);
    entry = new TFontEntry(font);
  }
  *gLastDescription = description;
  gLast = entry;
  return *entry;
}

QFontMetricsF MetricsOf(const hxFontDescription& description)
{
  QMutexLocker lock(&gCacheMutex);
  return EntryOf(description).Metrics;
}

// The number characters' advances of a font, and whether they add up to the laid out width of any
// text of them: one text in which every ordered pair of the characters stands side by side is
// laid out, and each of its glyphs must sit where the advances before it end (the font kerns none
// of the pairs and joins none). Laid out places are whole 64ths of a pixel, so the sums are exact.
void LearnNumberAdvances(TFontEntry& AEntry)
{
  AEntry.NumberAdvancesKnown = true;
  for (int i = 0; i < kNumberCharCount; ++i)
    AEntry.NumberAdvances[i] = AEntry.Metrics.horizontalAdvance(QString(QChar(kNumberChars[i])));
  // A walk through every ordered pair: i then each j, and j back to i, for each i < j, and i twice.
  std::vector<int> walk;
  walk.reserve(std::size_t(kNumberCharCount * kNumberCharCount + 1));
  for (int i = 0; i < kNumberCharCount; ++i) {
    walk.push_back(i);
    walk.push_back(i);
    for (int j = i + 1; j < kNumberCharCount; ++j) {
      walk.push_back(j);
      walk.push_back(i);
    }
  }
  QString text;
  text.reserve(qsizetype(walk.size()));
  for (int i : walk) text += QChar(kNumberChars[i]);
  QTextLayout layout(text, AEntry.Font, &MeasuringDevice());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  if (runs.size() != 1) return;
  const QList<QPointF> positions = runs[0].positions();
  if (positions.size() != text.size()) return;
  qreal x = positions[0].x();
  for (qsizetype k = 0; k < positions.size(); ++k) {
    if (positions[k].x() != x || positions[k].y() != positions[0].y()) return;
    x += AEntry.NumberAdvances[walk[std::size_t(k)]];
  }
  if (AEntry.Metrics.horizontalAdvance(text) != x - positions[0].x()) return;
  AEntry.NumberAdvancesAdd = true;
}

// The laid out width of a text of number characters from the summed advances; false for other
// texts and for fonts whose advances do not add up.
bool NumberTextWidth(const hxFontDescription& font, const QString& text, qreal& AWidth)
{
  if (!hxIsPlainNumberText(text)) return false;
  QMutexLocker lock(&gCacheMutex);
  TFontEntry& entry = EntryOf(font);
  if (!entry.NumberAdvancesKnown) LearnNumberAdvances(entry);
  if (!entry.NumberAdvancesAdd) return false;
  qreal width = 0;
  for (QChar c : text) width += entry.NumberAdvances[NumberCharIndex(c.unicode())];
  AWidth = width;
  return true;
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

bool hxIsPlainNumberText(const QString& AText)
{
  if (AText.size() > 64) return false;
  for (QChar c : AText)
    if (NumberCharIndex(c.unicode()) < 0) return false;
  return true;
}

int hxQtFontMetrics::TextWidth(const hxFontDescription& font, const QString& text) const
{
  if (text.isEmpty()) return 0;
  // Numbers fill most cells: their widths are summed instead of laid out (the same result).
  qreal width = 0;
  if (NumberTextWidth(font, text, width)) return TruncatePixels(width);
  return TruncatePixels(MetricsOf(font).horizontalAdvance(text));
}

int hxQtFontMetrics::LaidOutTextWidth(const hxFontDescription& font, const QString& text) const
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
