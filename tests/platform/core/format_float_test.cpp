/*
 * Runs tables of pattern, value and expected text through hxFormatFloat with fixed separators. The
 * tables cover digit patterns, exponents, and sections with literals; single checks then cover
 * other separators and values too large or not finite, where the pattern no longer decides the
 * form. A failing row prints its pattern and value.
 */
#include "platform/core/format_float.h"

#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Both separators are set here, so the locale of the machine cannot change the expected texts.
FormatSettings UsSettings()
{
  FormatSettings ASettings;
  ASettings.DecimalSeparator = u'.';
  ASettings.ThousandSeparator = u',';
  return ASettings;
}

struct FormatCase {
  const char* Format;
  double Value;
  const char* Expected;
};

}  // namespace

TEST(FormatFloatTest, DigitPlaceholdersRoundingAndGrouping)
{
  // Digits fill the pattern from the decimal point outwards and literals stay in their place:
  // "0-00" with 12345 puts 45 behind the hyphen and the surplus 123 before it. A '0' forces a
  // digit where '#' leaves it out, so 0 under "#" gives an empty text.
  const FormatCase ACases[] = {
    {"0", 0, "0"},
    {"0", 2.5, "3"},          // half away from zero
    {"0", -2.5, "-3"},
    {"0", 0.5, "1"},
    {"0", 1.4999, "1"},
    {"0", 123456, "123456"},  // surplus digits go to the first placeholder
    {"0.00", 0.125, "0.13"},
    {"0.00", -0.125, "-0.13"},
    {"0.00", 1e-20, "0.00"},
    {"0.00", 9.995, "9.99"},  // 9.995 is stored just below the half
    {"0.00", 9.9951, "10.00"},
    {"#.##", 0.5, ".5"},
    {"#", 0, ""},
    {"0.##", 5, "5"},         // no decimal point without digits after it
    {"0.0#", 5, "5.0"},
    {"0.0#", 5.25, "5.25"},
    {"0.#0", 5.2, "5.20"},    // zeros forced up to the last '0'
    {"00000", 123, "00123"},
    {"#0", 0.2, "0"},
    {"#,##0.00", 1234567.891, "1,234,567.89"},
    {"#,##0", 999.5, "1,000"},
    {"#,##0", 12, "12"},
    {"#,##0", 0, "0"},
    {"0,", 1234567, "1,234,567"},  // a comma anywhere groups
    {"0-00", 12345, "123-45"},
    {"0.000000000", 1.0 / 3, "0.333333333"},
    {"0", 123456789012345678.0, "123456789012345680"},
  };
  for (const FormatCase& C : ACases)
    EXPECT_EQ(hxFormatFloat(QString::fromLatin1(C.Format), C.Value, UsSettings()), QString::fromLatin1(C.Expected))
      << C.Format << " with " << C.Value;
}

TEST(FormatFloatTest, ScientificNotation)
{
  // The integer placeholders set how many digits stand before the point: "00.0" takes two of
  // 12345, so the exponent falls from 4 to 3. "E+" writes the sign of a positive exponent, "E-"
  // writes a negative one alone.
  const FormatCase ACases[] = {
    {"0.00E+00", 12345, "1.23E+04"},
    {"0.00E-00", 12345, "1.23E04"},
    {"0.00e-0", 0.000123, "1.23e-4"},
    {"0.00E+00", 0.000123, "1.23E-04"},
    {"0.00E+00", 9.999, "1.00E+01"},  // rounding carries into the exponent
    {"0.#####E+00", 123456789012.0, "1.23457E+11"},
    {"0.#####E+00", 0.00000000001234, "1.234E-11"},
    {"0.#####E+00", -1e100, "-1E+100"},
    {"0.###E+0", 0, "0E+0"},
    {"00.0E+0", 12345, "12.3E+3"},
    {"0E+00", 5, "5E+00"},
    {"0.0E", 5, "5.0E"},              // 'E' without a sign is a literal
  };
  for (const FormatCase& C : ACases)
    EXPECT_EQ(hxFormatFloat(QString::fromLatin1(C.Format), C.Value, UsSettings()), QString::fromLatin1(C.Expected))
      << C.Format << " with " << C.Value;
}

TEST(FormatFloatTest, SectionsAndLiterals)
{
  // A negative section gets the magnitude without a minus: -1.25 rounds to 1.3 and the parentheses
  // mark the sign. With a single section the minus goes before the whole text, literals included,
  // as in "-$5". The percent sign is a literal and does not multiply by 100.
  const FormatCase ACases[] = {
    {"0.0;(0.0);zero", -1.25, "(1.3)"},
    {"0.0;(0.0);zero", 0, "zero"},
    {"0.0;(0.0);zero", 2, "2.0"},
    {"0;;", -3, "-3"},            // an empty negative section falls back to the first
    {"0;(0)", 0, "0"},            // no zero section
    {"0;'minus '0", -4, "minus 4"},
    {"'Total: '0", 5, "Total: 5"},
    {"\"a;b\"0", 7, "a;b7"},      // ';' inside quotes does not split
    {"'0#.,'0", 7, "0#.,7"},
    {"$#,##0.00", 1234.5, "$1,234.50"},
    {"$0", -5, "-$5"},
    {"0%", 5, "5%"},
    {"0 \"kg\"", 12.4, "12 kg"},
  };
  for (const FormatCase& C : ACases)
    EXPECT_EQ(hxFormatFloat(QString::fromLatin1(C.Format), C.Value, UsSettings()), QString::fromLatin1(C.Expected))
      << C.Format << " with " << C.Value;
}

TEST(FormatFloatTest, SeparatorsComeFromTheSettings)
{
  // In the pattern '.' and ',' keep their roles whatever the settings say; just the characters
  // written change.
  FormatSettings ASettings;
  ASettings.DecimalSeparator = u',';
  ASettings.ThousandSeparator = u'.';
  EXPECT_EQ(hxFormatFloat(QStringLiteral("#,##0.00"), 1234.5, ASettings), QStringLiteral("1.234,50"));
  EXPECT_EQ(hxFormatFloat(QStringLiteral("0.00E+00"), 1234.5, ASettings), QStringLiteral("1,23E+03"));
}

TEST(FormatFloatTest, ValuesOutsideTheFixedRange)
{
  // Such values ignore the pattern and get a general form, without a plus sign or padding in the
  // exponent.
  EXPECT_EQ(hxFormatFloat(QStringLiteral("0"), 1e20, UsSettings()), QStringLiteral("1E20"));
  EXPECT_EQ(hxFormatFloat(QStringLiteral("0.00"), -1.5e25, UsSettings()), QStringLiteral("-1.5E25"));
  EXPECT_EQ(hxFormatFloat(QStringLiteral("0"), std::numeric_limits<double>::infinity(), UsSettings()),
            QStringLiteral("INF"));
  EXPECT_EQ(hxFormatFloat(QStringLiteral("0"), -std::numeric_limits<double>::infinity(), UsSettings()),
            QStringLiteral("-INF"));
  EXPECT_EQ(hxFormatFloat(QStringLiteral("0"), std::numeric_limits<double>::quiet_NaN(), UsSettings()),
            QStringLiteral("NAN"));
  // At most 15 significant digits are written, so 1.7976931348623157E308 is rounded.
  EXPECT_EQ(hxFormatFloat(QStringLiteral("0.00"), std::numeric_limits<double>::max(), UsSettings()),
            QStringLiteral("1.79769313486232E308"));
}
