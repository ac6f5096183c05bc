// Formatting values with parsed number formats: rounding, digit placement, exponents, fractions,
// dates and times, sections.
#include "spreadsheet/foundation/number_format_parser.h"
#include "spreadsheet/foundation/spreadsheet_number_format.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace {

struct TCase {
  const char* Code;
  double Value;
  const char* Expected;
};

QString FormatNumber(const QString& ACode, double AValue, ThxSpreadSheetDateTimeSystem ASystem = dts1900,
                     ThxSpreadSheetCellDataType AType = cdtFloat, bool* AIsError = nullptr)
{
  ThxSpreadSheetCustomFormatSettings settings;
  settings.SetDateTimeSystem(ASystem);
  ThxSpreadSheetNumberFormat format(ACode, -1);
  ThxSpreadSheetNumberFormatResult result;
  format.Format(ThxNumberFormatValue::FromNumber(AValue), AType, settings, result);
  if (AIsError)
    *AIsError = result.IsError;
  return result.Text;
}

void CheckTable(const std::vector<TCase>& ACases)
{
  for (const TCase& c : ACases)
    EXPECT_EQ(FormatNumber(QString::fromUtf8(c.Code), c.Value), QString::fromUtf8(c.Expected))
      << "code " << c.Code << " value " << c.Value;
}

}  // namespace

TEST(NumberFormatFormatting, RoundsOnEighteenDigits)
{
  CheckTable({
    {"0.00", 0.245, "0.25"},     // 0.244999999999999996: nines up to the 17th digit
    {"0.00", 2.675, "2.67"},     // 2.67499999999999982: an 8 as 17th digit
    {"0.00", 0.001, "0.00"},
    {"0.00", -0.001, "-0.00"},
    {"0.00", -0.0001, "0.00"},
    {"0.00", 1.005, "1.00"},     // 1.00499999999999989: an 8 as 17th digit
    {"0", 0.5, "1"},
    {"0", 2.5, "3"},
    {"0", -2.5, "-3"},
    {"0.0", 9.96, "10.0"},
    {"0.00", 999.999, "1000.00"},
    {"#", 0.4, ""},
    {"0", 1E20, "100000000000000000000"},
    {"0.000", 1234.5678, "1234.568"},
    {"0.00", 1E-20, "0.00"},
  });
}

TEST(NumberFormatFormatting, PlacesDigitsWithGrouping)
{
  CheckTable({
    {"#,##0", 1234567, "1,234,567"},
    {"#,##0", 5, "5"},
    {"#,##0", 0, "0"},
    {"0,000", 5, "0005"},
    {"#,0", 1234, "1,234"},
    {"#,##0.00", -1234.5, "-1,234.50"},
    {"0.0,", 12345, "12.3"},
    {"0.0,,", 12345678, "12.3"},
    {"0%", 0.5, "50%"},
    {"0.00%", 0.1234, "12.34%"},
    {"0-0", 1234, "123-4"},
    {"000-0000", 5551234, "555-1234"},
    {".00", 12.5, "12.50"},
    {"0.##", 1.5, "1.5"},
    {"0.##", 1, "1."},
    {"?.??", 1.5, "1.5 "},
    {"\"$\"#,##0.00", 1234.5, "$1,234.50"},
    {"#,##0 \"kg\"", 1500, "1,500 kg"},
    {"0.0, ", 12345, "12.3 "},
    {"00000", 123, "00123"},
  });
}

TEST(NumberFormatFormatting, WritesExponents)
{
  CheckTable({
    {"0.00E+00", 12345, "1.23E+04"},
    {"0.00E+00", 0.000123, "1.23E-04"},
    {"0.00E+00", 1E+120, "1.00E+120"},
    {"0.00E+00", 0, "0.00E+00"},
    {"0.00E+00", -12345, "-1.23E+04"},
    {"0.00E-00", 12345, "1.23E04"},
    {"0.00E+00", 9.999, "1.00E+01"},  // the carry moves into the exponent
    // Engineering notation: the exponent a multiple of the integer placeholders, the mantissa 1 to 999.
    {"##0.0E+0", 12345, "12.3E+3"},
    {"##0.0E+0", 1, "1.0E+0"},
    {"##0.0E+0", 1234.567, "1.2E+3"},
    {"##0.0E+0", 1000000, "1.0E+6"},
    {"##0.0E+0", 0.5, "500.0E-3"},
    {"##0.0E+0", 999.96, "1.0E+3"},
    {"##0.0E+0", -1234.567, "-1.2E+3"},
    {"#0.0E+0", 1234, "12.3E+2"},
    // A lower-case exponent shows lower-case.
    {"0.00e+00", 1234.5, "1.23e+03"},
    {"0.00e+00", -0.000123, "-1.23e-04"},
    {"0.00e-00", 12345, "1.23e04"},
    {"##0.0e+0", 1234.567, "1.2e+3"},
  });
}

TEST(NumberFormatFormatting, ApproximatesFractions)
{
  CheckTable({
    {"# ?/?", 1.5, "1 1/2"},
    {"# ?/?", 2, "2    "},
    {"# ?/?", 0.5, "  1/2"},
    {"# ??/??", 0.333, "   1/3 "},
    {"?/?", 0, "0/1"},
    {"?/?", 1.5, "3/2"},
    {"# ?/16", 1.5, "1 8/16"},
    {"# ?/4", 0.25, "  1/4"},
    {"# ???/???", 3.14159265, "3  16/113"},
    {"# ?/?", -1.5, "-1 1/2"},
    {"0 ?/8", 2.125, "2 1/8"},
  });
}

namespace {

// The plain Stern-Brocot walk, one mediant at a time.
std::pair<std::int64_t, std::int64_t> NaiveFraction(double AValue, int ADigits)
{
  const double whole = std::floor(AValue);
  const double d = AValue - whole;
  if (d == 0 || d < 1E-7)
    return {1, std::int64_t(whole)};
  const std::int64_t limit = std::int64_t(std::pow(10.0, std::min(ADigits, 7)));
  std::int64_t bestN = d < 1 - d ? 0 : 1, bestD = 1;
  double best = std::fabs(double(bestN) - d);
  std::int64_t lowN = 0, lowD = 1, highN = 1, highD = 1;
  while (lowD + highD < limit) {
    const std::int64_t n = lowN + highN, den = lowD + highD;
    if (double(n) > d * double(den)) {
      highN = n;
      highD = den;
    } else {
      lowN = n;
      lowD = den;
    }
    const double distance = std::fabs(double(n) / double(den) - d);
    if (distance < best) {
      best = distance;
      bestN = n;
      bestD = den;
    }
  }
  return {bestD, bestN + std::int64_t(whole) * bestD};
}

}  // namespace

TEST(NumberFormatFormatting, FractionSearchMatchesTheMediantWalk)
{
  for (int digits = 1; digits <= 5; ++digits) {
    const QString code = "?/" + QString(digits, u'?');
    auto format = ThxNumberFormatParser::Parse(code, -1);
    auto* fraction = dynamic_cast<ThxNumericFractionNumberFormat*>(format.get());
    ASSERT_NE(fraction, nullptr) << code.toStdString();
    std::uint64_t seed = 12345;
    for (int i = 0; i < 3000; ++i) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      const double value = double(seed >> 11) / double(1ULL << 53) * (i % 3 == 0 ? 1 : 7);
      EXPECT_EQ(fraction->CalculateFraction(value), NaiveFraction(value, digits)) << code.toStdString() << " " << value;
    }
    for (double value : {1E-6, 0.999999, 1.0 / 3, 0.5, 2.0 / 7, 1E-7 * 1.5, 0.1, 0.9})
      EXPECT_EQ(fraction->CalculateFraction(value), NaiveFraction(value, digits)) << code.toStdString() << " " << value;
  }
}

TEST(NumberFormatFormatting, FractionSearchIsBounded)
{
  // Values that would walk the tree along one edge for millions of mediants.
  const auto start = std::chrono::steady_clock::now();
  for (double value : {1E-6 + 1E-13, 0.9999999, 0.1234567890123, 1.0 / 9999991})
    FormatNumber("# ???????/???????", value);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 50);
  EXPECT_EQ(FormatNumber("# ???????/???????", 1E-6), QString("        1/1000000"));
}

TEST(NumberFormatFormatting, FormatsDatesAndTimes)
{
  CheckTable({
    {"m/d/yy", 60, "2/29/00"},
    {"m/d/yy", 59, "2/28/00"},
    {"m/d/yy", 61, "3/1/00"},
    {"d-mmm-yyyy", 1, "1-Jan-1900"},
    {"yyyy-mm-dd", 45000, "2023-03-15"},
    {"dddd", 45000, "Wednesday"},
    {"ddd d mmmm", 45000, "Wed 15 March"},
    {"mmmmm", 45000, "M"},
    {"h:mm AM/PM", 0.75, "6:00 PM"},
    {"h:mm a/p", 0.25, "6:00 a"},
    {"hh:mm:ss", 0.5 + 0.6 / 86400, "12:00:01"},  // 499 ms added: seconds round
    {"[h]:mm:ss", 1.5, "36:00:00"},
    {"[mm]:ss", 0.125, "180:00"},
    {"mm:ss.0", 1.25 / 1440, "01:15.0"},
    {"mm:ss.00", 0.5 / 86400 + 0.004 / 86400, "00:00.50"},
    {"h:mm", 0.999999, "0:00"},
    {"d", 0, "0"},
    {"dd", 0.5, "00"},
    {"yyyy", 0, "1900"},
  });
}

TEST(NumberFormatFormatting, DateRangeAndDateSystems)
{
  bool isError = false;
  EXPECT_EQ(FormatNumber("m/d/yyyy", -1, dts1900, cdtFloat, &isError), QString("#"));
  EXPECT_TRUE(isError);
  EXPECT_EQ(FormatNumber("m/d/yyyy", -1, dts1904), QString("-1/2/1904"));
  EXPECT_EQ(FormatNumber("m/d/yyyy", 0, dts1904), QString("1/1/1904"));
  EXPECT_EQ(FormatNumber("m/d/yyyy", 3e6, dts1900, cdtFloat, &isError), QString("#"));
  EXPECT_TRUE(isError);
}

TEST(NumberFormatFormatting, ChoosesSections)
{
  CheckTable({
    {"0;0", 5, "5"},
    {"0;0", -5, "5"},
    {"0;(0)", -5, "(5)"},
    {"0;-0;\"zero\"", 0, "zero"},
    {"0.0;-0.0;\"zero\";@", 3, "3.0"},
    {"[>100]\"big\";\"small\"", 500, "big"},
    {"[>100]\"big\";\"small\"", 5, "small"},
    {"[<=9999999]###-####;(###) ###-####", 5551234, "555-1234"},
    {"[<=9999999]###-####;(###) ###-####", 8005551234, "(800) 555-1234"},
    {"[Red]0.00", 1.5, "1.50"},
  });
}

TEST(NumberFormatFormatting, ColoursAndTextFlags)
{
  ThxSpreadSheetCustomFormatSettings settings;
  ThxSpreadSheetNumberFormatResult result;
  ThxSpreadSheetNumberFormat("[Red]0;[Blue]-0", -1).Format(ThxNumberFormatValue::FromNumber(-1), cdtFloat, settings, result);
  EXPECT_EQ(result.Text, QString("-1"));
  EXPECT_EQ(result.Color, TColor(0xFF0000));  // blue as 0x00BBGGRR
  ThxSpreadSheetNumberFormat("[Red]0", -1).Format(ThxNumberFormatValue::FromNumber(1), cdtFloat, settings, result);
  EXPECT_EQ(result.Color, TColor(0x0000FF));
  EXPECT_EQ(result.IsText, bFalse);
  ThxSpreadSheetNumberFormat("[Color10]0", -1).Format(ThxNumberFormatValue::FromNumber(1), cdtFloat, settings, result);
  EXPECT_EQ(result.Color, TColor(0x008000));
  ThxSpreadSheetNumberFormat("[Green]0", -1).Format(ThxNumberFormatValue::FromNumber(1), cdtFloat, settings, result);
  EXPECT_EQ(result.Color, TColor(0x008000));  // the CSS green
  ThxSpreadSheetNumberFormat("@", -1).Format(ThxNumberFormatValue::FromNumber(12.5), cdtFloat, settings, result);
  EXPECT_EQ(result.Text, QString("12.5"));
  EXPECT_EQ(result.IsText, bTrue);
  ThxSpreadSheetNumberFormat("\"<\"@\">\"", -1).Format(ThxNumberFormatValue::FromText("abc"), cdtString, settings, result);
  EXPECT_EQ(result.Text, QString("<abc>"));
  // An apostrophe in a text is text: a typed one is the style's quote prefix and never reaches here.
  ThxSpreadSheetNumberFormat("0.00", -1).Format(ThxNumberFormatValue::FromText("'abc"), cdtString, settings, result);
  EXPECT_EQ(result.Text, QString("'abc"));
  ThxSpreadSheetNumberFormat("0", -1).Format(ThxNumberFormatValue::FromNumber(1), cdtFormula, settings, result);
  EXPECT_TRUE(result.IsError);  // a formula type cannot reach the formats
}

TEST(NumberFormatFormatting, GeneralText)
{
  const FormatSettings settings = hxGetLocaleFormatSettings(LOCALE_INVARIANT);
  const std::vector<std::pair<double, const char*>> cases = {
    {123.456, "123.456"}, {1.0 / 3, "0.333333333"}, {123456789012.0, "1.23457E+11"}, {0.00000000001234, "1.234E-11"},
    {0, "0"}, {-2.5, "-2.5"}, {12345678901.0, "12345678901"}, {1E100, "1E+100"}, {0.1 + 0.2, "0.3"},
    {99999999999.0, "99999999999"}, {-1E-11, "-1E-11"}, {5E-9, "0.000000005"}, {4E-10, "4E-10"},
  };
  for (const auto& [value, expected] : cases)
    EXPECT_EQ(hxNumberFormatGeneralText(value, settings), QString(expected)) << value;
}
