/*
 * Compares font measurements with three kinds of reference: fixed pixel values, the widths and
 * glyph positions of Qt's own text layout, and a metrics object with settable character widths.
 * The layout comparisons measure the same font and text by a shorter way, summed advances or
 * joined pieces, and demand exact equality with the full layout. Which fonts get compared depends
 * on the machine, so families are looked up first and the tests count what they really measured.
 * One test swaps the process-wide metrics and has to put the default back before it ends.
 */
#include "platform/core/font_metrics.h"

#include "platform/core/text_placement.h"
#include "tests/test_support.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

bool HasFamily(const char* family) { return QFontDatabase::families().contains(QString::fromLatin1(family)); }

// Calls AVisit(font, label) for each installed family of AFamilies in each of ASizes and the four
// styles (plain, bold, italic, both); the number of fonts visited.
template <class F>
int ForEachInstalledFont(std::initializer_list<const char*> AFamilies, std::initializer_list<double> ASizes, F AVisit)
{
  // The count lets the caller tell a run that compared nothing, because no family is installed,
  // from one that passed.
  int visited = 0;
  for (const char* family : AFamilies) {
    if (!HasFamily(family)) continue;
    for (double size : ASizes)
      for (int style = 0; style < 4; ++style) {
        hxFontDescription font;
        font.Family = QString::fromLatin1(family);
        font.Size = size;
        // Bit 0 of style selects bold and bit 1 italic, so style 2 is italic alone and 3 is both.
        // The label ends in this number.
        font.Bold = style & 1;
        font.Italic = style & 2;
        AVisit(font, std::string(family) + " " + std::to_string(size) + " " + std::to_string(style));
        ++visited;
      }
  }
  return visited;
}

TEST(FontMetrics, PixelHeightAt96Dpi)
{
  // Positive sizes are points, scaled by 96 / 72 and rounded: 11 gives 14.67 and so 15, 10 gives
  // 13.33 and so 13, 10.5 gives exactly 14. Negative sizes are pixel heights taken by magnitude,
  // so -15 gives 15. The result does not fall below 1, which covers 0 and -0.2.
  const std::pair<double, int> cases[] = {{11, 15}, {10, 13}, {8, 11}, {12, 16}, {10.5, 14}, {-15, 15},
                                          {-20, 20}, {0, 1},  {-0.2, 1}};
  for (const auto& [size, pixels] : cases) {
    hxFontDescription font;
    font.Size = size;
    EXPECT_EQ(font.PixelHeight(), pixels) << size;
  }
}

TEST(FontMetrics, CalibriElevenPointMeasuresSevenPixelDigits)
{
  // Either family will do, since a missing Calibri resolves to Carlito and the two have the same
  // metrics.
  if (!HasFamily("Calibri") && !HasFamily("Carlito")) HX_SKIP_MISSING("neither Calibri nor Carlito is installed");
  const hxQtFontMetrics metrics;
  const hxFontDescription calibri;  // Calibri, 11 pt
  EXPECT_EQ(metrics.MaxDigitWidth(calibri), 7);
  EXPECT_EQ(metrics.Ascent(calibri), 14);
  EXPECT_EQ(metrics.Descent(calibri), 4);
  // The height is ascent plus descent, 14 + 4 = 18, and the text extent below pairs that same
  // height with the advance width.
  EXPECT_EQ(metrics.Height(calibri), 18);
  EXPECT_EQ(metrics.TextExtent(calibri, QStringLiteral("0")), QSize(7, 18));
  EXPECT_EQ(metrics.TextWidth(calibri, QString()), 0);

  // The same font given as a pixel height measures the same; underline and strike-out change nothing.
  hxFontDescription pixels = calibri;
  // 11 points round to 15 pixels, so -15 has to select the same pixel size as the point size did.
  pixels.Size = -15;
  pixels.Underline = true;
  pixels.StrikeOut = true;
  EXPECT_EQ(metrics.MaxDigitWidth(pixels), 7);
  EXPECT_EQ(metrics.Height(pixels), 18);

  // Widths grow with the text and the size, and a bold font is not narrower.
  const QString text = QStringLiteral("Hello, world");
  hxFontDescription bold = calibri, large = calibri;
  bold.Bold = true;
  large.Size = 22;
  EXPECT_GT(metrics.TextWidth(calibri, text), metrics.TextWidth(calibri, QStringLiteral("Hello")));
  EXPECT_GE(metrics.TextWidth(bold, text), metrics.TextWidth(calibri, text));
  // 22 points round to 29 pixels against 15 for 11 points, a ratio of about 1.93. The bound of 3 /
  // 2 leaves room for the rounding of single advances.
  EXPECT_GT(metrics.TextWidth(large, text), metrics.TextWidth(calibri, text) * 3 / 2);
  EXPECT_GT(metrics.Height(large), metrics.Height(calibri) * 3 / 2);
}

TEST(FontMetrics, MissingFamiliesTakeTheirMetricCompatibleStandIns)
{
  const std::pair<const char*, const char*> standIns[] = {{"Calibri", "Carlito"},
                                                         {"Cambria", "Caladea"},
                                                         {"Arial", "Liberation Sans"},
                                                         {"Times New Roman", "Liberation Serif"},
                                                         {"Courier New", "Liberation Mono"}};
  for (const auto& [family, standIn] : standIns) {
    if (HasFamily(family) || !HasFamily(standIn)) continue;
    EXPECT_EQ(hxResolveFontFamily(QString::fromLatin1(family)), QString::fromLatin1(standIn));
    EXPECT_EQ(hxResolveFontFamily(QString::fromLatin1(family).toUpper()), QString::fromLatin1(standIn));
  }
  EXPECT_EQ(hxResolveFontFamily(QStringLiteral("No Such Family 123")), QStringLiteral("No Such Family 123"));
  if (HasFamily("Liberation Sans")) {
    EXPECT_EQ(hxResolveFontFamily(QStringLiteral("Liberation Sans")), QStringLiteral("Liberation Sans"));
  }
}

TEST(FontMetrics, NumberTextsMeasureAsTheirLayout)
{
  // Number texts are measured by their summed advances: that must give the laid out width in every
  // font, size and style, including kerning fonts (DejaVu kerns some of these pairs).
  const hxQtFontMetrics metrics;
  const QString texts[] = {QStringLiteral("0"), QStringLiteral("1,000,010.25"), QStringLiteral("(1,234.50)"),
                           QStringLiteral("-7.5E+10"), QStringLiteral("$ 99%"), QStringLiteral("12:30/4"),
                           QStringLiteral("11111111111111111111"), QStringLiteral("1.1.1,7,7-(-)"), QStringLiteral("E/E:E")};
  // The texts must count as number texts, or the comparison below would pass without saying
  // anything about how numbers are measured.
  for (const QString& text : texts) ASSERT_TRUE(hxIsPlainNumberText(text)) << text.toStdString();
  const int measured = ForEachInstalledFont(
    {"Carlito", "Liberation Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans", "DejaVu Serif"}, {7.0, 11.0, 13.5, -23.0},
    [&](const hxFontDescription& font, const std::string& label) {
      for (const QString& text : texts)
        EXPECT_EQ(metrics.TextWidth(font, text), metrics.LaidOutTextWidth(font, text)) << label << " " << text.toStdString();
    });
  if (measured == 0) HX_SKIP_MISSING("none of the test fonts is installed");
  EXPECT_FALSE(hxIsPlainNumberText(QStringLiteral("12a")));
  // 65 digits are refused although each one is a number character, so the length counts too. The
  // width of such a text must still equal the laid out one, as the last check shows.
  EXPECT_FALSE(hxIsPlainNumberText(QString(65, u'1')));
  hxFontDescription font;
  EXPECT_EQ(metrics.TextWidth(font, QString(65, u'1')), metrics.LaidOutTextWidth(font, QString(65, u'1')));
}

TEST(FontMetrics, FixedMetricsReplaceTheProcessWideOnes)
{
  const hxFontDescription font;
  // Read before the swap, so that the end of the test can show that the former metrics are back in
  // force.
  const int qtDigit = hxGetFontMetrics().MaxDigitWidth(font);

  // As the checks below show, the arguments are the width of a character without a width of its
  // own, the ascent and the descent: "ab" measures 6 + 6 = 12 by 10 + 3 = 13.
  auto fixed = std::make_unique<hxFixedFontMetrics>(6, 10, 3);
  fixed->SetCharWidth(u'8', 9);
  fixed->SetCharWidth(u'W', 12);
  // A second width for the same character replaces the first, so '8' ends at 8 and not 9. That is
  // also the widest digit, as the others keep 6 and the 12 of 'W' does not count among digits.
  fixed->SetCharWidth(u'8', 8);
  // The call takes over the object and returns the one installed before. Null means that the
  // default was in use, so this check relies on earlier tests having restored it.
  EXPECT_EQ(hxSetFontMetrics(std::move(fixed)), nullptr);

  const hxFontMetrics& metrics = hxGetFontMetrics();
  EXPECT_EQ(metrics.MaxDigitWidth(font), 8);
  EXPECT_EQ(metrics.TextWidth(font, QStringLiteral("W08")), 12 + 6 + 8);
  EXPECT_EQ(metrics.TextExtent(font, QStringLiteral("ab")), QSize(12, 13));
  EXPECT_EQ(metrics.Ascent(font), 10);
  EXPECT_EQ(metrics.Descent(font), 3);

  // Null brings the default back and hands the fixed metrics to the caller, where they can still
  // be queried. Without this step later tests in the same process would measure with the fixed
  // widths.
  const auto previous = hxSetFontMetrics(nullptr);
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(previous->MaxDigitWidth(font), 8);
  EXPECT_EQ(hxGetFontMetrics().MaxDigitWidth(font), qtDigit);
}

}  // namespace

namespace {

TEST(FontMetrics, PlainTextsMeasureAsTheirLayoutAndKernedOnesAreLaidOut)
{
  // Printable ASCII texts are measured by their summed advances when no two characters side by
  // side are kerned, joined or replaced in the font; the width must be the laid out one either way.
  const hxQtFontMetrics metrics;
  // The texts mix pairs that fonts often kern ("AV", "To", "Wa"), letters that may join into
  // ligatures ("fi", "ffi"), punctuation and runs of spaces, so both ways of measuring come into
  // play.
  const QString texts[] = {QStringLiteral("Row 51234 text that overflows"), QStringLiteral("AVA Wa To. Ty"), QStringLiteral("fi ffi fl"),
                           QStringLiteral("Waffle office, LTA 'Yo' Tuff AWAY"), QStringLiteral("ff"), QStringLiteral("To"),
                           QStringLiteral("1.50E-05"), QStringLiteral("-.5 ++1"), QStringLiteral("11"), QStringLiteral("x"),
                           QStringLiteral("{[(\"'`~^|\\/@#&*_=<>?!;:)]}"), QStringLiteral("  two  spaces  ")};
  const int measured = ForEachInstalledFont({"Carlito", "Liberation Sans", "Liberation Serif", "DejaVu Sans"}, {8.0, 11.0, 14.5},
                                            [&](const hxFontDescription& font, const std::string& label) {
                                              for (const QString& text : texts)
                                                EXPECT_EQ(metrics.TextWidth(font, text), metrics.LaidOutTextWidth(font, text))
                                                  << label << " " << text.toStdString();
                                            });
  if (measured == 0) HX_SKIP_MISSING("none of the test fonts is installed");

  // Which texts are placed by their advances: Carlito kerns "E-" and "Ro", Liberation Sans "11".
  const struct {
    const char* Family;
    QString Text;
    // False means that the text needs a full layout. Besides the kerned pairs, this holds for an
    // empty text, 65 characters, a letter outside ASCII and a tab.
    bool Placed;
  } cases[] = {{"Carlito", QStringLiteral("1,040,001.25"), true},
               {"Carlito", QStringLiteral("(1,234.50)"), true},
               {"Carlito", QStringLiteral("Row 51234"), false},
               {"Carlito", QStringLiteral("1.50E-05"), false},
               {"Liberation Sans", QStringLiteral("12"), true},
               {"Liberation Sans", QStringLiteral("11"), false},
               {"Carlito", QString(), false},
               {"Carlito", QString(65, u'2'), false},
               {"Carlito", QStringLiteral("caf\u00e9"), false},
               {"Carlito", QStringLiteral("a\tb"), false}};
  for (const auto& c : cases) {
    if (!HasFamily(c.Family)) continue;
    hxFontDescription font;
    font.Family = QString::fromLatin1(c.Family);
    EXPECT_EQ(hxIsTextPlacedByAdvances(font, c.Text), c.Placed) << c.Family << " " << c.Text.toStdString();
  }
}

TEST(FontMetrics, TextsArePlacedPieceByPieceAsQtLaysThemOut)
{
  // The glyphs and places of a text put together from its pieces are those of the whole text laid
  // out by Qt, in the fonts texts are drawn in (no kerning) and measured in (kerned).
  const QString texts[] = {QStringLiteral("Row 51234 text that overflows"), QStringLiteral("AVA Wa To. fi ffi"),
                           QStringLiteral("Waffle office, LTA 'Yo' Tuff AWAY"), QStringLiteral("x"), QStringLiteral("  two  spaces  "),
                           QStringLiteral("1.50E-05 ++1")};
  // Nothing is drawn on this image. It gives the layout and QFontMetricsF one common device, so
  // both work at the same resolution.
  QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
  int placed = 0;
  for (const char* family : {"Carlito", "Liberation Sans", "DejaVu Sans"}) {
    if (!HasFamily(family)) continue;
    for (int pixels : {11, 15, 30})
      for (bool kerning : {false, true})
        for (bool bold : {false, true})
          for (const QString& text : texts) {
            QFont font{QString::fromLatin1(family)};
            // A size in pixels keeps the resolution of the device out of the result.
            font.setPixelSize(pixels);
            font.setKerning(kerning);
            font.setBold(bold);
            const std::string label = std::string(family) + " " + std::to_string(pixels) + " " + std::to_string(kerning) + " " +
                                      std::to_string(bold) + " " + text.toStdString();
            hxPlacedText ours;
            // The fields of ours are read below, so a refusal has to end the test here.
            ASSERT_TRUE(hxPlaceText(font, text, ours)) << label;
            QTextLayout layout(text, font, &device);
            layout.beginLayout();
            // The line gets no width, so the text is not wrapped. Font and script stay the same
            // throughout, so a single glyph run is expected, and index 0 then covers the whole
            // text.
            layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            ASSERT_EQ(runs.size(), 1) << label;
            const QList<quint32> glyphs = runs[0].glyphIndexes();
            const QList<QPointF> positions = runs[0].positions();
            // The count is compared before the loop because it bounds the indexes into Qt's lists.
            // It may be smaller than the length of the text where letters join into one glyph.
            ASSERT_EQ(ours.Count, glyphs.size()) << label;
            for (int i = 0; i < ours.Count; ++i) {
              EXPECT_EQ(ours.Glyphs[i], glyphs[i]) << label << " " << i;
              // Our positions start at 0, so the place of the first glyph is taken off Qt's. The
              // comparison is exact, without a tolerance.
              EXPECT_EQ(ours.Positions[i], positions[i].x() - positions[0].x()) << label << " " << i;
            }
            EXPECT_EQ(ours.Width, QFontMetricsF(font, &device).horizontalAdvance(text)) << label;
            ++placed;
          }
  }
  if (placed == 0) HX_SKIP_MISSING("none of the test fonts is installed");
  // Texts left to Qt: too long, not printable ASCII, empty.
  QFont font(QStringLiteral("DejaVu Sans"));
  hxPlacedText ours;
  // Whether the font is installed is not asked here, because the refusal is expected from the text
  // alone.
  for (const QString& text : {QString(65, u'a'), QStringLiteral("caf\u00e9"), QStringLiteral("a\tb"), QString()})
    EXPECT_FALSE(hxPlaceText(font, text, ours)) << text.toStdString();
}

} // namespace
