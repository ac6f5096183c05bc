// Text measuring at a fixed 96 pixels per inch, whatever the screen: the metrics the sheet layout
// and the column width units rely on (text widths, ascent and descent, the widest digit).
//
// Measures are whole pixels, as the text calls of a Windows canvas give them: a width is the laid
// out width of the text truncated to whole pixels, ascent and descent are rounded. The process-wide
// provider is the Qt one; tests put fixed metrics in its place.
#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <memory>

// A font as the engine describes it.
struct hxFontDescription {
  QString Family = QStringLiteral("Calibri");
  // Points when positive; a negative value is the character height in pixels (the em height, as a
  // negative Windows font height), so -15 is the 11 point size at 96 pixels per inch.
  double Size = 11;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;

  // The character height in whole pixels at 96 pixels per inch (points rounded as MulDiv rounds);
  // at least 1.
  int PixelHeight() const;

  bool operator==(const hxFontDescription&) const = default;
};

class hxFontMetrics {
public:
  virtual ~hxFontMetrics() = default;

  virtual int TextWidth(const hxFontDescription& font, const QString& text) const = 0;
  virtual int Ascent(const hxFontDescription& font) const = 0;
  virtual int Descent(const hxFontDescription& font) const = 0;

  // The width of the text and the font's ascent plus descent.
  QSize TextExtent(const hxFontDescription& font, const QString& text) const;
  // The line height: ascent plus descent.
  int Height(const hxFontDescription& font) const { return Ascent(font) + Descent(font); }
  // The largest width of the ten texts "0" .. "9".
  int MaxDigitWidth(const hxFontDescription& font) const;
};

// Qt's font engine (QFontMetricsF over a QImage set to 96 pixels per inch). Families that are not
// installed are replaced by their metric-compatible stand-ins when those are (hxResolveFontFamily).
class hxQtFontMetrics final : public hxFontMetrics {
public:
  int TextWidth(const hxFontDescription& font, const QString& text) const override;
  // The width of the text always laid out by Qt (TextWidth sums the advances of short ASCII texts
  // in which the font kerns, joins or replaces no pair of characters: see text_placement.h).
  int LaidOutTextWidth(const hxFontDescription& font, const QString& text) const;
  int Ascent(const hxFontDescription& font) const override;
  int Descent(const hxFontDescription& font) const override;
};

// Fixed metrics for tests: every character has the same width (unless set otherwise), and the
// ascent and descent are the same for every font.
class hxFixedFontMetrics final : public hxFontMetrics {
public:
  explicit hxFixedFontMetrics(int charWidth = 7, int ascent = 14, int descent = 4)
      : FCharWidth(charWidth), FAscent(ascent), FDescent(descent)
  {
  }

  void SetCharWidth(QChar c, int width);

  int TextWidth(const hxFontDescription& font, const QString& text) const override;
  int Ascent(const hxFontDescription&) const override { return FAscent; }
  int Descent(const hxFontDescription&) const override { return FDescent; }

private:
  int FCharWidth, FAscent, FDescent;
  QString FSpecialChars;
  QList<int> FSpecialWidths;
};

// Whether a text holds only digits and the punctuation of formatted numbers (at most 64 of them):
// no font we meet joins or reorders these, so they can be placed by their advances.
bool hxIsPlainNumberText(const QString& AText);

// The family that is measured for a family name: the name itself when installed, else its
// metric-compatible stand-in when that is installed (Calibri: Carlito, Cambria: Caladea, Arial:
// Liberation Sans, Times New Roman: Liberation Serif, Courier New: Liberation Mono), else the name.
QString hxResolveFontFamily(const QString& family);

// The process-wide metrics (the Qt ones unless replaced).
const hxFontMetrics& hxGetFontMetrics();
// Replaces the process-wide metrics (null: the Qt ones again) and gives back the previous ones.
std::unique_ptr<hxFontMetrics> hxSetFontMetrics(std::unique_ptr<hxFontMetrics> metrics);
