// What a cell shows of a value in a given width: numbers shortened or "#", texts unchanged.
#include "spreadsheet/foundation/cell_text_fit.h"

#include "platform/core/font_metrics.h"
#include "spreadsheet/foundation/spreadsheet_number_format.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <gtest/gtest.h>

namespace {

// The workbook's default font as the sheet measures it.
const hxFontDescription& FitFont()
{
  static const hxFontDescription font;
  return font;
}

int MeasureDefault(const QString& AText)
{
  static const hxQtFontMetrics metrics;
  return metrics.TextWidth(FitFont(), AText);
}

int FitDigitWidth()
{
  static const hxQtFontMetrics metrics;
  return metrics.MaxDigitWidth(FitFont());
}

// One width unit per character: the structure of a result without a font's widths.
int MeasureChars(const QString& AText) { return int(AText.size()); }

QString Fit(const Variant& AValue, const QString& ACode, int AWidth, const ThxSpreadSheetTextMeasure& AMeasure = MeasureDefault)
{
  ThxSpreadSheetNumberFormatResult result;
  hxSpreadSheetFormatValue(AValue, ACode, result);
  const ThxSpreadSheetCellDataType type = hxSpreadSheetGetValueDataType(AValue);
  const double number = ThxNumberFormat::IsNumberType(type) ? AValue.ToDouble() : 0;
  return hxSpreadSheetFitCellText(result, type, number, FormatSettings(), AWidth, AMeasure);
}

}  // namespace

// Widths in digits of the workbook's default font; the texts are those LibreOffice Calc shows for
// the same values in columns of about that many digits (its padding differs by about a digit).
TEST(CellTextFit, NumbersInNarrowWidthsAsTheSpreadsheetsShowThem)
{
  struct TCase {
    double Value;
    const char* Code;
    int Digits;
    const char* Expected;  // "#" alone: "#" filling the width
  } cases[] = {
    // General: fewer decimals (rounded) first, then fewer mantissa digits, then "#".
    {12345678, "", 9, "12345678"},
    {12345678, "", 8, "1.2E+07"},
    {12345678, "", 6, "1E+07"},
    {12345678, "", 4, "#"},
    {61857258123.45, "", 12, "61857258123"},
    {61857258123.45, "", 11, "6.1857E+10"},
    {61857258123.45, "", 8, "6.19E+10"},
    {1234567890123, "", 12, "1.23457E+12"},
    {1234567890123, "", 8, "1.23E+12"},
    {123.456789, "", 6, "123.46"},
    {123.456789, "", 4, "123"},
    {123.456789, "", 3, "#"},
    {1234.5, "", 5, "1235"},
    {0.000012345, "", 8, "1.23E-05"},
    {0.000012345, "", 5, "1E-05"},
    {0.00012345, "", 6, "0.0001"},
    {0.00012345, "", 3, "0"},
    {-1234567.891, "", 9, "-1234568"},
    {-1234567.891, "", 7, "-1E+06"},
    {0.394823496, "", 3, "0.4"},
    {0.394823496, "", 1, "0"},
    {-0.3, "", 2, "0"},
    {-0.5, "", 2, "-1"},
    {99999.96, "", 7, "100000"},
    {99999.96, "", 6, "1E+05"},
    {-1.5E-12, "", 6, "-2E-12"},
    {1E+100, "", 7, "1E+100"},
    {1E+100, "", 5, "#"},
    // Other formats: whole or "#".
    {12345678.5, "#,##0.00", 14, "12,345,678.50"},
    {12345678.5, "#,##0.00", 8, "#"},
    {0.1234, "0.00%", 7, "12.34%"},
    {0.1234, "0.00%", 4, "#"},
    {43831, "yyyy-mm-dd", 11, "2020-01-01"},
    {43831, "yyyy-mm-dd", 9, "#"},
    {-1234567.891, "0.0", 7, "#"},
  };
  for (const TCase& c : cases) {
    const int width = c.Digits * FitDigitWidth();
    const QString text = Fit(Variant(c.Value), QString::fromUtf8(c.Code), width);
    const QString where = QStringLiteral("%1 \"%2\" in %3 digits").arg(c.Value, 0, 'g', 12).arg(c.Code).arg(c.Digits);
    if (QString::fromUtf8(c.Expected) == u"#") {
      // "#" filling the width: as many whole ones as fit, never fewer.
      EXPECT_EQ(text, QString(text.size(), u'#')) << qPrintable(where);
      EXPECT_LE(MeasureDefault(text), width) << qPrintable(where);
      EXPECT_GT(MeasureDefault(text + u'#'), width) << qPrintable(where);
    } else {
      EXPECT_EQ(text, QString::fromUtf8(c.Expected)) << qPrintable(where);
      EXPECT_LE(MeasureDefault(text), width) << qPrintable(where);
    }
  }
}

TEST(CellTextFit, TheHashFillHoldsWholeCharactersOnly)
{
  // A "#" 6.6 units wide, measured in whole units as the canvases do: the count one "#" gives
  // (36 / 6 = 6) is a row of 39.6 units, which the cell's edge would cut.
  const ThxSpreadSheetTextMeasure fractional = [](const QString& AText) { return int(AText.size() * 6.6); };
  for (const auto& [width, count] : {std::pair{36, 5}, {38, 5}, {40, 6}, {6, 1}, {3, 1}, {60, 9}}) {
    EXPECT_EQ(hxSpreadSheetHashFill(width, fractional), QString(count, u'#')) << width;
    EXPECT_EQ(Fit(Variant::FromDate(43831), "yyyy-mm-dd", width, fractional), QString(count, u'#')) << width;
  }
  // A text aligned to fill repeats the same way: "*-" of 13.2 units in 40 is three times (39.6),
  // in 38 only twice.
  EXPECT_EQ(hxSpreadSheetRepeatToFill(QStringLiteral("*-"), 40, fractional), QStringLiteral("*-*-*-"));
  EXPECT_EQ(hxSpreadSheetRepeatToFill(QStringLiteral("*-"), 38, fractional), QStringLiteral("*-*-"));
  EXPECT_EQ(hxSpreadSheetRepeatToFill(QStringLiteral("*-"), 5, fractional), QStringLiteral("*-"));
}

TEST(CellTextFit, DatesAndTimesTypedAsSuch)
{
  // A date cell (its Variant a date) is a number that does not fit: "#", never a part of it.
  const Variant date = Variant::FromDate(43831.5);
  EXPECT_EQ(Fit(date, "yyyy-mm-dd hh:mm", 5, MeasureChars), "#####");
  EXPECT_EQ(Fit(date, "yyyy-mm-dd hh:mm", 16, MeasureChars), "2020-01-01 12:00");
}

TEST(CellTextFit, TextsBooleansAndErrorsAreLeftAlone)
{
  EXPECT_EQ(Fit(Variant("a text far wider than its cell"), "", 3, MeasureChars), "a text far wider than its cell");
  EXPECT_EQ(Fit(Variant("12345678"), "@", 3, MeasureChars), "12345678");
  EXPECT_EQ(Fit(Variant(true), "", 1, MeasureChars), "TRUE");
  // A number shown through the text format keeps its text: it is aligned and treated as text.
  EXPECT_EQ(Fit(Variant(12345678.0), "@", 3, MeasureChars), "12345678");
}

TEST(CellTextFit, OnlyTheGeneralPartOfAFormatIsShortened)
{
  EXPECT_EQ(Fit(Variant(12345678.0), "\"$\"General", 8, MeasureChars), "$1.2E+07");
  EXPECT_EQ(Fit(Variant(123.456789), "General\" kg\"", 8, MeasureChars), "123.5 kg");
  // A negative section that shows the magnitude in brackets.
  EXPECT_EQ(Fit(Variant(-12345678.0), "General;(General)", 9, MeasureChars), "(1.2E+07)");
  // A section without General is "#" even when another section has it.
  EXPECT_EQ(Fit(Variant(-12345678.0), "General;0.00", 9, MeasureChars), "#########");
  // Not even the shortest form fits the brackets: "#".
  EXPECT_EQ(Fit(Variant(-12345678.0), "General;(General)", 6, MeasureChars), "######");
  // The locale's decimal separator.
  ThxSpreadSheetNumberFormatResult result;
  hxSpreadSheetFormatValue(Variant(123.456789), "", result);
  FormatSettings comma;
  comma.DecimalSeparator = u',';
  result.Text.replace(u'.', u',');
  EXPECT_EQ(hxSpreadSheetFitCellText(result, cdtFloat, 123.456789, comma, 6, MeasureChars), "123,46");
}

TEST(CellTextFit, AValueThatFitsCostsNoMeasuringWhenItsWidthIsKnown)
{
  int calls = 0;
  const ThxSpreadSheetTextMeasure counting = [&](const QString& AText) {
    ++calls;
    return int(AText.size());
  };
  ThxSpreadSheetNumberFormatResult result;
  hxSpreadSheetFormatValue(Variant(1234.5), "", result);
  EXPECT_EQ(hxSpreadSheetFitCellText(result, cdtFloat, 1234.5, FormatSettings(), 6, counting, 6), "1234.5");
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(hxSpreadSheetFitCellText(result, cdtFloat, 1234.5, FormatSettings(), 6, counting), "1234.5");
  EXPECT_EQ(calls, 1);
}
