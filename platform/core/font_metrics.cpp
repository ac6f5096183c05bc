#include "platform/core/font_metrics.h"

#include "platform/core/text_placement.h"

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
#include <cstdint>
#include <optional>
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

// The Qt metrics of a font description, made once per family, height and style, with what was
// learnt about placing printable ASCII texts by their advances. The cache goes with the
// application object (Qt's font data must not outlive it).
constexpr char16_t kFirstPlainChar = u' ', kLastPlainChar = u'~';
constexpr int kPlainCharCount = kLastPlainChar - kFirstPlainChar + 1;
constexpr qsizetype kMaxPlainTextLength = 64;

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
  // Each printable ASCII character's laid out glyph and advance (once looked at), and for each
  // ordered pair whether its two glyphs stand where their advances put them (no kerning, no
  // ligature, no other glyph in context): 0 not looked at, 1 yes, 2 no.
  bool CharKnown[kPlainCharCount] = {};
  quint32 Glyphs[kPlainCharCount] = {};
  qreal Advances[kPlainCharCount] = {};
  std::uint8_t Pairs[kPlainCharCount * kPlainCharCount] = {};
  // The runs of characters whose pairs are not placed by their advances, laid out (see PlaceText).
  struct TPiece {
    bool Valid = false;
    QList<quint32> Glyphs;
    QList<qreal> Positions;
    qreal Width = 0;
  };
  QHash<QString, TPiece> Pieces;
};

// The pieces a font entry keeps at most (cell texts repeat their words; a sheet of distinct ones
// starts the cache again).
constexpr qsizetype kMaxPieceCount = 4096;

// The one glyph run of a text laid out on one line in the entry's font (false when it is not one run).
bool LayOut(const TFontEntry& AEntry, const QString& AText, QGlyphRun& ARun)
{
  QTextLayout layout(AText, AEntry.Font, &MeasuringDevice());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  if (runs.size() != 1) return false;
  ARun = runs[0];
  return true;
}

void LearnChar(TFontEntry& AEntry, int AIndex)
{
  AEntry.CharKnown[AIndex] = true;
  const QString text(QChar(char16_t(kFirstPlainChar + AIndex)));
  AEntry.Advances[AIndex] = AEntry.Metrics.horizontalAdvance(text);
  QGlyphRun run;
  // A character without a glyph of its own (or with several) never pairs.
  if (!LayOut(AEntry, text, run) || run.glyphIndexes().size() != 1) return;
  AEntry.Glyphs[AIndex] = run.glyphIndexes()[0];
}

// Whether the pair's glyphs are the characters' own glyphs side by side at their advances. Laid
// out places are whole 64ths of a pixel, so the sums are exact.
bool PairAdds(const TFontEntry& AEntry, int A, int B)
{
  if (AEntry.Glyphs[A] == 0 || AEntry.Glyphs[B] == 0) return false;
  const QString text = QString(QChar(char16_t(kFirstPlainChar + A))) + QChar(char16_t(kFirstPlainChar + B));
  QGlyphRun run;
  if (!LayOut(AEntry, text, run)) return false;
  const QList<quint32> glyphs = run.glyphIndexes();
  const QList<QPointF> positions = run.positions();
  if (glyphs.size() != 2 || positions.size() != 2 || glyphs[0] != AEntry.Glyphs[A] || glyphs[1] != AEntry.Glyphs[B]) return false;
  if (positions[1].y() != positions[0].y() || positions[1].x() - positions[0].x() != AEntry.Advances[A]) return false;
  return AEntry.Metrics.horizontalAdvance(text) == AEntry.Advances[A] + AEntry.Advances[B];
}

// Whether two characters side by side stand where their advances put them (both learnt).
bool PairPlaced(TFontEntry& AEntry, int A, int B)
{
  std::uint8_t& pair = AEntry.Pairs[A * kPlainCharCount + B];
  if (pair == 0) pair = PairAdds(AEntry, A, B) ? 1 : 2;
  return pair == 1;
}

// A run of characters laid out on its own, remembered.
const TFontEntry::TPiece& PieceOf(TFontEntry& AEntry, QStringView AText)
{
  const QString text = AText.toString();
  if (const auto it = AEntry.Pieces.constFind(text); it != AEntry.Pieces.constEnd()) return *it;
  if (AEntry.Pieces.size() >= kMaxPieceCount) AEntry.Pieces.clear();
  TFontEntry::TPiece piece;
  QGlyphRun run;
  if (LayOut(AEntry, text, run)) {
    piece.Glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    piece.Valid = !piece.Glyphs.isEmpty() && positions.size() == piece.Glyphs.size() && piece.Glyphs.size() <= kMaxPlainTextLength;
    for (qsizetype i = 0; piece.Valid && i < positions.size(); ++i) {
      piece.Valid = positions[i].y() == positions[0].y() && piece.Glyphs[i] != 0;
      piece.Positions.append(positions[i].x() - positions[0].x());
    }
    piece.Width = AEntry.Metrics.horizontalAdvance(text);
  }
  return *AEntry.Pieces.insert(text, piece);
}

// Lays out a text of printable ASCII characters as Qt does, without shaping it whole: each
// character whose pairs with its neighbours are placed by their advances stands at its advance,
// and the runs of characters between such places (the ones the font kerns, joins or replaces) are
// laid out once and remembered. False for other texts. The caller holds gCacheMutex.
bool PlaceText(TFontEntry& AEntry, const QString& AText, hxPlacedText* APlaced, qreal* AWidth)
{
  const qsizetype n = AText.size();
  if (n == 0 || n > kMaxPlainTextLength) return false;
  int indexes[kMaxPlainTextLength];
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = AText[i].unicode();
    if (u < kFirstPlainChar || u > kLastPlainChar) return false;
    indexes[i] = u - kFirstPlainChar;
    if (!AEntry.CharKnown[indexes[i]]) LearnChar(AEntry, indexes[i]);
  }
  qreal x = 0;
  int count = 0;
  for (qsizetype i = 0; i < n;) {
    qsizetype j = i;
    while (j + 1 < n && !PairPlaced(AEntry, indexes[j], indexes[j + 1])) ++j;
    if (j == i) {
      if (AEntry.Glyphs[indexes[i]] == 0) return false;
      if (APlaced) {
        APlaced->Glyphs[count] = AEntry.Glyphs[indexes[i]];
        APlaced->Positions[count] = x;
      }
      ++count;
      x += AEntry.Advances[indexes[i]];
    } else {
      const TFontEntry::TPiece& piece = PieceOf(AEntry, QStringView(AText).mid(i, j - i + 1));
      if (!piece.Valid || count + piece.Glyphs.size() > kMaxPlainTextLength) return false;
      if (APlaced)
        for (qsizetype k = 0; k < piece.Glyphs.size(); ++k) {
          APlaced->Glyphs[count + k] = piece.Glyphs[k];
          APlaced->Positions[count + k] = x + piece.Positions[k];
        }
      count += int(piece.Glyphs.size());
      x += piece.Width;
    }
    i = j + 1;
  }
  if (APlaced) {
    APlaced->Count = count;
    APlaced->Width = x;
  }
  if (AWidth) *AWidth = x;
  return true;
}

// The laid out width of a text of printable ASCII characters from the summed advances, when each
// two characters side by side are placed by their advances; false otherwise. The caller holds
// gCacheMutex.
bool SummedTextWidth(TFontEntry& AEntry, const QString& AText, qreal* AWidth)
{
  if (AText.isEmpty() || AText.size() > kMaxPlainTextLength) return false;
  qreal width = 0;
  int previous = -1;
  for (QChar c : AText) {
    const char16_t u = c.unicode();
    if (u < kFirstPlainChar || u > kLastPlainChar) return false;
    const int index = u - kFirstPlainChar;
    if (!AEntry.CharKnown[index]) LearnChar(AEntry, index);
    if (AEntry.Glyphs[index] == 0) return false;
    if (previous >= 0 && !PairPlaced(AEntry, previous, index)) return false;
    width += AEntry.Advances[index];
    previous = index;
  }
  if (AWidth) *AWidth = width;
  return true;
}

QMutex gCacheMutex;
QHash<QString, TFontEntry*>* gCache = nullptr;
// The fonts asked for last, the latest first (painting and measuring go between a few fonts).
constexpr int kRecentFontCount = 4;
struct TRecentFont {
  hxFontDescription Description;
  TFontEntry* Entry = nullptr;
};
TRecentFont* gRecent = nullptr;

// The entries of fonts that texts are drawn in (hxPlaceText), by the font's key.
QHash<QString, TFontEntry*>* gDrawCache = nullptr;
TFontEntry* gLastDrawEntry = nullptr;

void DropCache()
{
  QMutexLocker lock(&gCacheMutex);
  delete[] gRecent;
  gRecent = nullptr;
  if (gCache) qDeleteAll(*gCache);
  delete gCache;
  gCache = nullptr;
  if (gDrawCache) qDeleteAll(*gDrawCache);
  delete gDrawCache;
  gDrawCache = nullptr;
  gLastDrawEntry = nullptr;
}

// The entry of a font description; the caller holds gCacheMutex. Entries live until the cache goes.
TFontEntry& EntryOf(const hxFontDescription& description)
{
  if (!gCache) {
    gCache = new QHash<QString, TFontEntry*>;
    gRecent = new TRecentFont[kRecentFontCount];
    qAddPostRoutine(DropCache);
  }
  for (int i = 0; i < kRecentFontCount && gRecent[i].Entry; ++i)
    if (description == gRecent[i].Description) {
      TRecentFont found = gRecent[i];
      std::move_backward(gRecent, gRecent + i, gRecent + i + 1);
      gRecent[0] = found;
      return *found.Entry;
    }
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
  std::move_backward(gRecent, gRecent + kRecentFontCount - 1, gRecent + kRecentFontCount);
  gRecent[0] = {description, entry};
  return *entry;
}

// The entry of a font texts are drawn in; the caller holds gCacheMutex.
TFontEntry& DrawEntryOf(const QFont& AFont)
{
  if (gLastDrawEntry && gLastDrawEntry->Font == AFont && gLastDrawEntry->Font.kerning() == AFont.kerning() &&
      gLastDrawEntry->Font.hintingPreference() == AFont.hintingPreference())
    return *gLastDrawEntry;
  if (!gDrawCache) {
    if (!gCache) EntryOf(hxFontDescription());  // registers the clean-up
    gDrawCache = new QHash<QString, TFontEntry*>;
  }
  const QString key = AFont.key() + QStringLiteral("|%1|%2").arg(AFont.kerning()).arg(int(AFont.hintingPreference()));
  TFontEntry*& entry = (*gDrawCache)[key];
  if (!entry) entry = new TFontEntry(AFont);
  gLastDrawEntry = entry;
  return *entry;
}

QFontMetricsF MetricsOf(const hxFontDescription& description)
{
  QMutexLocker lock(&gCacheMutex);
  return EntryOf(description).Metrics;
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

bool hxIsTextPlacedByAdvances(const hxFontDescription& AFont, const QString& AText)
{
  QMutexLocker lock(&gCacheMutex);
  return SummedTextWidth(EntryOf(AFont), AText, nullptr);
}

bool hxPlaceText(const QFont& AFont, const QString& AText, hxPlacedText& AResult)
{
  QMutexLocker lock(&gCacheMutex);
  return PlaceText(DrawEntryOf(AFont), AText, &AResult, nullptr);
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
  // Most cell texts are short and plain: their widths are summed instead of laid out (the same
  // result, without shaping).
  std::optional<QFontMetricsF> metrics;
  {
    QMutexLocker lock(&gCacheMutex);
    TFontEntry& entry = EntryOf(font);
    qreal width = 0;
    if (PlaceText(entry, text, nullptr, &width)) return TruncatePixels(width);
    metrics.emplace(entry.Metrics);
  }
  return TruncatePixels(metrics->horizontalAdvance(text));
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
