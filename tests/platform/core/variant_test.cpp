/*
 * Fixes the rules of Variant and of the number text functions beneath it, mostly as tables of
 * input and expected result that a loop walks through. Text conversion comes first, because
 * variants holding strings depend on it, followed by kinds, accessors, arrays, conversions,
 * comparison and arithmetic. Two notions of equality run through the tests: the == operator also
 * compares the kind, while VarCompareValue compares meaning. Format settings are passed in by the
 * caller, so the same text can be a number under one set of separators and an error under another.
 */
#include "platform/core/float_text.h"
#include "platform/core/variant.h"

#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <limits>
#include <optional>

namespace {

// Swaps both separators, so a text such as "1.5" cannot pass by accident: the point is now the
// thousand separator, which the number reader does not accept.
FormatSettings CommaSettings()
{
  FormatSettings fs;
  fs.DecimalSeparator = u',';
  fs.ThousandSeparator = u'.';
  return fs;
}

// Marks table rows that must raise. NaN is unequal even to itself, so the loops detect it with
// std::isnan, and a row cannot use it to expect a real NaN result.
const double kRaises = std::numeric_limits<double>::quiet_NaN();

// Builds the label for failure messages: the kind as a number, then the text. Arrays need the
// separate branch because ToString raises for them, which would end the test while a label is
// being made.
std::string Describe(const Variant& v)
{
  return std::to_string(int(v.Kind())) + ":" + (v.IsArray() ? std::string("array") : v.ToString().toStdString());
}

// ---------------------------------------------------------------------------------------------
// Float text

TEST(VariantFloatText, FloatToStrGeneralForm)
{
  const struct {
    // At most 15 significant digits are written, so 2/3 ends in a rounded 7. Fixed notation holds
    // up to 15 digits before the point: 999999999999999 stays as it is and 1e15 becomes 1E15. On
    // the small side 0.0001 is still fixed and 0.00001 turns scientific. Negative zero loses its
    // sign.
    double Value;
    const char* Text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {0.1, "0.1"},
      {1, "1"},
      {-2.5, "-2.5"},
      {100, "100"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {1.5e-7, "1.5E-7"},
      {-1.5e-7, "-1.5E-7"},
      {123456789012345.0, "123456789012345"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1E15"},
      {9999999999999999.0, "1E16"},  // rounds up to 16 digits: scientific
      {1e20, "1E20"},
      {123456789012345678.0, "1.23456789012346E17"},
      {1.7976931348623157e308, "1.79769313486232E308"},
      {5e-324, "4.94065645841247E-324"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hxFloatToStr(c.Value), QString::fromLatin1(c.Text)) << c.Text;
  // The decimal separator changes, but no thousand separator is inserted, although the settings
  // have one.
  EXPECT_EQ(hxFloatToStr(-1234.5, CommaSettings()), QStringLiteral("-1234,5"));
  EXPECT_EQ(hxFloatToStr(1.5e-7, CommaSettings()), QStringLiteral("1,5E-7"));
}

TEST(VariantFloatText, StrToFloatAcceptsOnlyTheGivenSeparators)
{
  const struct {
    const char* Text;
    bool Comma;  // read with "," as the decimal separator
    // An empty optional means the text must be refused. Spaces around the number are allowed, a
    // tab is not. Too small a number reads as 0, while too large a one is refused: 1e-400 succeeds
    // and 1e400 fails.
    std::optional<double> Expected;
  } cases[] = {
      {"12", false, 12},
      {"  -1.5  ", false, -1.5},
      {"+3", false, 3},
      {"5.", false, 5},
      {".5", false, 0.5},
      {"1e3", false, 1000},
      {"1.5E-2", false, 0.015},
      {"2E+2", false, 200},
      {"1e-400", false, 0},
      {"1e400", false, std::nullopt},
      {"", false, std::nullopt},
      {"   ", false, std::nullopt},
      {".", false, std::nullopt},
      {"-", false, std::nullopt},
      {"1e", false, std::nullopt},
      {"1e+", false, std::nullopt},
      {"1 000", false, std::nullopt},
      {"1,000", false, std::nullopt},   // no thousand separators
      {"1.2.3", false, std::nullopt},
      {"abc", false, std::nullopt},
      {"10%", false, std::nullopt},
      {"$5", false, std::nullopt},
      {"INF", false, std::nullopt},
      {"0x10", false, std::nullopt},
      {"\t1", false, std::nullopt},
      {"1,5", true, 1.5},
      {"-0,25e1", true, -2.5},
      {"1.5", true, std::nullopt},      // no fallback to "."
      {"1.000", true, std::nullopt},    // thousand separator not accepted
  };
  // Longer than any short buffer: 150 digits, read whole.
  const std::string longDigits = "1" + std::string(149, '0');
  for (const auto& c : cases) {
    // A value no row expects, so the check below can tell that a refused text left the output
    // alone.
    double value = -99;
    // The overload without settings is the one tested with the point as decimal separator; the
    // other takes its separator from the settings.
    const bool ok = c.Comma ? hxTryStrToFloat(QString::fromLatin1(c.Text), CommaSettings(), value)
                            : hxTryStrToFloat(QString::fromLatin1(c.Text), value);
    EXPECT_EQ(ok, c.Expected.has_value()) << c.Text;
    if (c.Expected)
      EXPECT_DOUBLE_EQ(value, *c.Expected) << c.Text;
    else
      EXPECT_EQ(value, -99) << c.Text << " must leave the value unchanged";
  }
  double value = 0;
  // The text is 1 followed by 149 zeros, so 10^149, and the exponent -140 brings it to 10^9.
  // Reading just a part of the digits would give a much smaller number.
  ASSERT_TRUE(hxTryStrToFloat(QString::fromLatin1("  -" + longDigits + ".25e-140 "), value));
  EXPECT_DOUBLE_EQ(value, -1e9);
  // The bad character comes after 150 digits, so the reader must look at the whole text before
  // accepting it.
  EXPECT_FALSE(hxTryStrToFloat(QString::fromLatin1(longDigits + "x"), value));
  ASSERT_TRUE(hxTryStrToFloat(QStringLiteral("-1e-400"), value));
  // Underflow keeps the sign. Since -0 equals 0 in a comparison, std::signbit is needed to see it.
  EXPECT_TRUE(value == 0 && std::signbit(value));
}

// What the plain reader accepts, hxTryStrToFloat reads as the same double; the rest it refuses.
TEST(VariantFloatText, PlainReaderAgreesWithTheTextReader)
{
  const struct {
    const char* Text;
    // False where the plain reader must refuse, which includes texts the other reader takes:
    // surrounding spaces, and 1e-400, which the other one reads as 0.
    bool Plain;
  } cases[] = {
      {"12", true},      {"-1.5", true},    {"+3", true},     {"5.", true},        {".5", true},
      {"1e3", true},     {"1.5E-2", true},  {"2E+2", true},   {"-0", true},        {"0.1000000000000000055511151231257827", true},
      {"580.5866409896447", true},          {"-9.87654321012345e-12", true},       {"+-5", false},
      {"-+5", false},    {"--5", false},    {"1e-400", false}, {"1e400", false},   {"", false},
      {".", false},      {"-", false},      {"1e", false},    {"1e+", false},      {" 1", false},
      {"1 ", false},     {"0x10", false},   {"INF", false},   {"1,5", false},      {"1.2.3", false},
  };
  for (const auto& c : cases) {
    double plain = -99;
    // The length is passed explicitly, so the extent of the text comes from the count given here.
    const bool read = hxTryReadPlainFloat(c.Text, qsizetype(std::strlen(c.Text)), plain);
    EXPECT_EQ(read, c.Plain) << c.Text;
    if (!read) {
      EXPECT_EQ(plain, -99) << c.Text;
      // Refused texts are not compared further, because the two readers may rightly disagree about
      // them.
      continue;
    }
    double value = 0;
    ASSERT_TRUE(hxTryStrToFloat(QString::fromLatin1(c.Text), value)) << c.Text;
    // Compares the bytes instead of using ==, so that -0 and 0 count as different and a result off
    // by the last bit fails.
    EXPECT_EQ(std::memcmp(&value, &plain, sizeof value), 0) << c.Text;
  }
}

TEST(VariantFloatText, RoundTripsFifteenDigits)
{
  for (double v : {0.1, 123.456, -9.87654321012345e-12, 3.14159265358979e200}) {
    double back = 0;
    // Fifteen digits do not always identify one double, so back may differ from v in its last
    // bits. What must hold is that writing it again gives the same text.
    ASSERT_TRUE(hxTryStrToFloat(hxFloatToStr(v), back));
    EXPECT_EQ(hxFloatToStr(back), hxFloatToStr(v));
  }
}

// ---------------------------------------------------------------------------------------------
// Kinds and accessors

TEST(VariantKinds, ConstructorsAndQueries)
{
  EXPECT_EQ(Variant().Kind(), vkEmpty);
  EXPECT_EQ(Variant::Null().Kind(), vkNull);
  EXPECT_EQ(Variant(true).Kind(), vkBoolean);
  EXPECT_EQ(Variant(5).Kind(), vkInt32);
  // A signed 64-bit argument keeps its kind even for a small value. Unsigned arguments go by
  // value: 5u becomes Int32, while 4000000000u exceeds 2147483647 and becomes Int64.
  EXPECT_EQ(Variant(qint64(5)).Kind(), vkInt64);
  // On some platforms std::int64_t and qint64 are different C++ types of the same size, so both
  // need a constructor that resolves without ambiguity.
  EXPECT_EQ(Variant(std::int64_t(5)).Kind(), vkInt64);
  EXPECT_EQ(Variant(5u).Kind(), vkInt32);
  EXPECT_EQ(Variant(4000000000u).Kind(), vkInt64);
  EXPECT_EQ(Variant(1.5).Kind(), vkDouble);
  EXPECT_EQ(Variant(Currency::FromRaw(1)).Kind(), vkCurrency);
  EXPECT_EQ(Variant::FromDate(1).Kind(), vkDate);
  EXPECT_EQ(Variant("abc").Kind(), vkString);
  EXPECT_EQ(Variant(u"abc").Kind(), vkString);
  EXPECT_EQ(Variant::Array(2).Kind(), vkArray);
  EXPECT_EQ(Variant::Array2D(2, 3).Kind(), vkArray2D);

  EXPECT_TRUE(Variant().IsEmptyOrNull());
  EXPECT_TRUE(Variant::Null().IsEmptyOrNull());
  // IsNumeric is the wider query: it includes Booleans and dates, which IsNumber leaves out. Text
  // is not numeric even if it reads as a number.
  EXPECT_TRUE(Variant(true).IsNumeric());
  EXPECT_TRUE(Variant::FromDate(2).IsNumeric());
  EXPECT_FALSE(Variant(true).IsNumber());
  EXPECT_FALSE(Variant::FromDate(2).IsNumber());
  EXPECT_TRUE(Variant(Currency()).IsNumber());
  EXPECT_FALSE(Variant("1").IsNumeric());
  EXPECT_FALSE(Variant().IsNumeric());
  EXPECT_TRUE(Variant::Array2D(1, 1).IsArray());
  // IsArray covers both shapes, so code that is about to use a single index has to ask IsArray1D.
  EXPECT_FALSE(Variant::Array2D(1, 1).IsArray1D());
}

// The accessors read out what is stored and raise for other kinds, with Int32 to Int64 as the one
// widening shown. A double of 7.0 is refused as an Int32 although its value would fit; conversions
// belong to the To methods.
TEST(VariantKinds, CheckedAccessorsNeverConvert)
{
  EXPECT_EQ(Variant(7).Int32Value(), 7);
  EXPECT_EQ(Variant(7).Int64Value(), 7);  // Int32 widens
  EXPECT_EQ(Variant::FromDate(2.5).DateValue(), 2.5);
  EXPECT_THROW(Variant(7.0).Int32Value(), EhxVariantError);
  EXPECT_THROW(Variant(7).DoubleValue(), EhxVariantError);
  EXPECT_THROW(Variant::FromDate(2).DoubleValue(), EhxVariantError);
  EXPECT_THROW(Variant("x").BooleanValue(), EhxVariantError);
  EXPECT_THROW(Variant().StringValue(), EhxConvertError);  // the variant error is a conversion error
}

// Equality needs the same kind as well as the same value, so 1, 1.0 and a 64-bit 1 are three
// different variants. Arrays are compared element by element by the same rule. VarCompareValue is
// the function that treats 1 and 1.0 as equal.
TEST(VariantKinds, IdentityEqualityIsNotValueEquality)
{
  EXPECT_EQ(Variant(1), Variant(1));
  EXPECT_NE(Variant(1), Variant(1.0));
  EXPECT_NE(Variant(1), Variant(qint64(1)));
  EXPECT_NE(Variant(), Variant::Null());
  EXPECT_NE(Variant(1.0), Variant::FromDate(1.0));
  EXPECT_EQ(Variant::Array({Variant(1), Variant("a")}), Variant::Array({Variant(1), Variant("a")}));
  EXPECT_NE(Variant::Array({Variant(1)}), Variant::Array({Variant(2)}));
}

TEST(VariantArrays, CopiesAreIndependentAfterWrite)
{
  Variant a = Variant::Array(3);
  a.SetItem(0, Variant(1));
  // After this copy the two variants may share storage or not; what counts is that a write through
  // one is not seen through the other.
  Variant b = a;
  b.SetItem(0, Variant("changed"));
  EXPECT_EQ(a.Item(0), Variant(1));
  EXPECT_EQ(b.Item(0), Variant("changed"));
  EXPECT_TRUE(a.Item(2).IsEmpty());
  EXPECT_EQ(a.Count(), 3);

  // An element of itself may be stored (arrays nest).
  a.SetItem(1, a);
  // The stored element is the array as it was before the store, so no cycle arises, and its own
  // element 0 is still 1.
  EXPECT_TRUE(a.Item(1).IsArray1D());
  EXPECT_EQ(a.Item(1).Item(0), Variant(1));

  Variant m = Variant::Array2D(2, 3);
  m.SetItem(1, 2, Variant(6));
  Variant n = m;
  n.SetItem(1, 2, Variant(7));
  EXPECT_EQ(m.RowCount(), 2);
  EXPECT_EQ(m.ColumnCount(), 3);
  // For a two-dimensional array Count is the number of cells, 2 rows times 3 columns.
  EXPECT_EQ(m.Count(), 6);
  EXPECT_EQ(m.Item(1, 2), Variant(6));
  EXPECT_EQ(n.Item(1, 2), Variant(7));
  EXPECT_TRUE(m.Item(0, 0).IsEmpty());

  // Valid indexes run from 0 to Count - 1. Too high, negative, and the wrong number of indexes all
  // raise, as do the size queries on a variant of the wrong shape.
  EXPECT_THROW(a.Item(3), EhxVariantError);
  EXPECT_THROW(a.Item(-1), EhxVariantError);
  EXPECT_THROW(m.Item(2, 0), EhxVariantError);
  EXPECT_THROW(m.Item(0, 3), EhxVariantError);
  EXPECT_THROW(m.Item(0), EhxVariantError);       // wrong dimension
  EXPECT_THROW(a.RowCount(), EhxVariantError);
  EXPECT_THROW(Variant(1).Count(), EhxVariantError);
  EXPECT_THROW(Variant::Array(-1), EhxVariantError);
  // A dimension of zero is a valid, empty array with 0 times 5 cells, whereas the negative length
  // above raises.
  EXPECT_EQ(Variant::Array2D(0, 5).Count(), 0);
}

// ---------------------------------------------------------------------------------------------
// The conversion table

TEST(VariantConversion, ToDoubleTable)
{
  const struct {
    // Empty counts as 0 but Null raises, and the two must not be mixed up. Text follows the number
    // reader's rules: surrounding spaces are fine, while "1,000" and "TRUE" raise. Currency is its
    // raw value divided by 10,000, so 12345 gives 1.2345.
    Variant Value;
    double Expected;  // kRaises: EhxVariantError
    // Has a default, so just the rows that need the comma settings mention it.
    bool Comma = false;
  } cases[] = {
      {Variant(), 0},
      {Variant::Null(), kRaises},
      {Variant(true), 1},  // never -1
      {Variant(false), 0},
      {Variant(-7), -7},
      {Variant(qint64(1) << 40), 1099511627776.0},
      {Variant(2.5), 2.5},
      {Variant(Currency::FromRaw(12345)), 1.2345},
      {Variant::FromDate(43830.75), 43830.75},
      {Variant("12"), 12},
      {Variant(" 1.5 "), 1.5},
      {Variant("1e3"), 1000},
      {Variant("1,5"), 1.5, true},
      {Variant("1.5"), kRaises, true},
      {Variant(""), kRaises},
      {Variant("abc"), kRaises},
      {Variant("TRUE"), kRaises},
      {Variant("1,000"), kRaises},
      {Variant::Array(1), kRaises},
      {Variant::Array2D(1, 1), kRaises},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.Value));
    const FormatSettings fs = c.Comma ? CommaSettings() : FormatSettings();
    if (std::isnan(c.Expected)) {
      EXPECT_THROW(c.Value.ToDouble(fs), EhxVariantError);
      double untouched = 0;
      EXPECT_FALSE(c.Value.TryToDouble(fs, untouched));
    } else {
      EXPECT_DOUBLE_EQ(c.Value.ToDouble(fs), c.Expected);
    }
  }
}

TEST(VariantConversion, ToIntegerTable)
{
  const struct {
    Variant Value;
    // Fractions round to the nearest integer with halves going to the even neighbour: 2.5 gives 2
    // and 3.5 gives 4, while the currency -1.5001 is past the half and gives -2. The value
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so its rows fail if integers or
    // integer text take a detour through floating point.
    std::optional<qint64> Expected;
  } cases[] = {
      {Variant(), 0},
      {Variant::Null(), std::nullopt},
      {Variant(true), 1},
      {Variant(false), 0},
      {Variant(qint64(9007199254740993LL)), 9007199254740993LL},
      {Variant(2.5), 2},  // halves to even
      {Variant(3.5), 4},
      {Variant(-2.5), -2},
      {Variant(2.6), 3},
      {Variant(std::nan("")), std::nullopt},
      {Variant(1e19), std::nullopt},
      {Variant(-9.2233720368547758e18), std::numeric_limits<qint64>::min()},
      {Variant(Currency::FromRaw(25000)), 2},   // 2.5
      {Variant(Currency::FromRaw(35000)), 4},   // 3.5
      {Variant(Currency::FromRaw(-15001)), -2}, // -1.5001
      {Variant::FromDate(1.5), 2},
      {Variant("9007199254740993"), 9007199254740993LL},  // integer text read exactly
      {Variant(" -42 "), -42},
      {Variant("2.5"), 2},
      {Variant("99999999999999999999"), std::nullopt},
      {Variant("x"), std::nullopt},
      {Variant(""), std::nullopt},
      {Variant::Array(0), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.Value));
    if (c.Expected)
      EXPECT_EQ(c.Value.ToInt64(), *c.Expected);
    else
      EXPECT_THROW(c.Value.ToInt64(), EhxVariantError);
  }
  // The lowest 32-bit value is still accepted and one above the highest raises instead of wrapping
  // around. The double 3e9 would fit 64 bits but not 32.
  EXPECT_EQ(Variant(qint64(-2147483648LL)).ToInt32(), std::numeric_limits<qint32>::min());
  EXPECT_THROW(Variant(qint64(2147483648LL)).ToInt32(), EhxVariantError);
  EXPECT_THROW(Variant(3e9).ToInt32(), EhxVariantError);
}

TEST(VariantConversion, ToBooleanDateAndCurrencyTables)
{
  const struct {
    Variant Value;
    // Numbers are true when they are not zero, so 0.001 is true rather than being rounded to 0
    // first. Text may be true or false in either case with spaces around it, or a number; other
    // text raises, and so does an empty string.
    std::optional<bool> Expected;
  } booleans[] = {
      {Variant(), false},       {Variant::Null(), std::nullopt}, {Variant(0), false},
      {Variant(-1), true},      {Variant(0.0), false},           {Variant(0.001), true},
      {Variant(Currency()), false}, {Variant("TRUE"), true},     {Variant(" false "), false},
      {Variant("True"), true},  {Variant("0"), false},           {Variant("2.5"), true},
      {Variant("yes"), std::nullopt}, {Variant(""), std::nullopt}, {Variant::Array(1), std::nullopt},
  };
  for (const auto& c : booleans) {
    SCOPED_TRACE(Describe(c.Value));
    if (c.Expected)
      EXPECT_EQ(c.Value.ToBoolean(), *c.Expected);
    else
      EXPECT_THROW(c.Value.ToBoolean(), EhxVariantError);
  }

  const struct {
    Variant Value;
    // Dates are day serials, so numbers and numeric text pass straight through, fractions
    // included. Serials outside the years 1 to 9999 raise, as does NaN.
    double Expected;
  } dates[] = {
      {Variant(), 0},
      {Variant::Null(), kRaises},
      {Variant(true), 1},
      {Variant(61), 61},
      {Variant(-1.25), -1.25},
      {Variant("43830.5"), 43830.5},
      {Variant("12/31/2020"), kRaises},  // date texts are read by the locale's date reader, not here
      {Variant(3e6), kRaises},           // beyond 9999-12-31
      {Variant(-700000), kRaises},       // before 0001-01-01
      {Variant(std::nan("")), kRaises},
      {Variant::Array(1), kRaises},
  };
  for (const auto& c : dates) {
    SCOPED_TRACE(Describe(c.Value));
    if (std::isnan(c.Expected))
      EXPECT_THROW(c.Value.ToDate(), EhxVariantError);
    else
      EXPECT_EQ(c.Value.ToDate(), c.Expected);
  }

  // Currency keeps four decimal places as an integer scaled by 10,000, so 1 is stored as 10000.
  EXPECT_EQ(Variant(true).ToCurrency(), Currency::FromRaw(10000));
  // This is the largest whole amount that fits: times 10,000 it is 9223372036854770000, just below
  // the 64-bit limit of 9223372036854775807. One more would pass the limit and has to raise.
  EXPECT_EQ(Variant(qint64(922337203685477LL)).ToCurrency().Raw(), 922337203685477LL * 10000);
  EXPECT_THROW(Variant(qint64(922337203685478LL)).ToCurrency(), EhxVariantError);
  // Scaled, this is exactly 312.5, because 0.03125 is 1/32 and has no binary rounding error. The
  // half goes to the even neighbour, 312.
  EXPECT_EQ(Variant(0.03125).ToCurrency(), Currency::FromRaw(312));
  EXPECT_EQ(Variant("1,25").ToCurrency(CommaSettings()), Currency::FromRaw(12500));
  EXPECT_THROW(Variant(1e300).ToCurrency(), EhxVariantError);
  EXPECT_THROW(Variant::Null().ToCurrency(), EhxVariantError);
}

TEST(VariantConversion, ToStringTable)
{
  FormatSettings fs;  // "M/d/yyyy" and "h:mm:ss tt"
  const struct {
    Variant Value;
    // Null gives an empty text here although it raises in the numeric conversions; arrays raise. A
    // date shows its date part, its time part or both, depending on which are present. For a
    // negative serial the fraction still counts forward within the day: -1.25 is the day before
    // 12/30/1899 at a quarter of the day, 6:00 AM.
    const char* Expected;  // nullptr: raises
  } cases[] = {
      {Variant(), ""},
      {Variant::Null(), ""},
      {Variant(true), "True"},
      {Variant(false), "False"},
      {Variant(-42), "-42"},
      {Variant(std::numeric_limits<qint64>::min()), "-9223372036854775808"},
      {Variant(0.1), "0.1"},
      {Variant(1e20), "1E20"},
      {Variant(Currency::FromRaw(12345000)), "1234.5"},
      {Variant(Currency::FromRaw(-1)), "-0.0001"},
      {Variant::FromDate(44196), "12/31/2020"},               // no time part: date only
      {Variant::FromDate(44196.75), "12/31/2020 6:00:00 PM"},
      {Variant::FromDate(0.5), "12:00:00 PM"},                // no date part: time only
      {Variant::FromDate(0), "12/30/1899"},
      {Variant::FromDate(-1.25), "12/29/1899 6:00:00 AM"},
      {Variant::FromDate(3e6 + 0.5), "3000000.5"},            // beyond 9999-12-31: the serial
      {Variant("text"), "text"},
      {Variant::Array(1), nullptr},
      {Variant::Array2D(1, 1), nullptr},
  };
  for (const auto& c : cases) {
    // The label uses the kind alone, so it does not call ToString, the method under test here.
    SCOPED_TRACE(int(c.Value.Kind()));
    if (c.Expected)
      EXPECT_EQ(c.Value.ToString(fs), QString::fromUtf8(c.Expected));
    else
      EXPECT_THROW(c.Value.ToString(fs), EhxVariantError);
  }

  FormatSettings de = CommaSettings();
  // The slashes in the date format stand for this separator, so dd/MM/yyyy prints 31.12.2020. The
  // fraction .75 is 18 hours, shown on a 24-hour clock because of the HH format.
  de.DateSeparator = u'.';
  de.ShortDateFormat = QStringLiteral("dd/MM/yyyy");
  de.LongTimeFormat = QStringLiteral("HH:mm:ss");
  EXPECT_EQ(Variant(-1.5).ToString(de), QStringLiteral("-1,5"));
  EXPECT_EQ(Variant(Currency::FromRaw(15000)).ToString(de), QStringLiteral("1,5"));
  EXPECT_EQ(Variant::FromDate(44196.75).ToString(de), QStringLiteral("31.12.2020 18:00:00"));
}

// ---------------------------------------------------------------------------------------------
// The comparison table

TEST(VariantComparison, CompareValueTable)
{
  // An empty optional: the pair has no order and must raise. That holds for Null against anything
  // but Null, for arrays, for NaN, and for text that is not a number against a number.
  const std::optional<VariantRelation> raises;
  const struct {
    // Empty adapts to its partner: it equals 0 and the empty string, yet stays below False. Text
    // against a number is compared as a number, so "10" is above 9, where comparing characters
    // would put it below. Large integers are compared exactly: 2^53 + 1 and 2^53 would be equal as
    // doubles.
    Variant A, B;
    std::optional<VariantRelation> Expected;
  } cases[] = {
      // no values
      {Variant::Null(), Variant::Null(), vrEqual},
      {Variant::Null(), Variant(), raises},
      {Variant::Null(), Variant(0), raises},
      {Variant("a"), Variant::Null(), raises},
      {Variant(), Variant(), vrEqual},
      {Variant(), Variant(0), vrEqual},
      {Variant(), Variant(-1), vrGreaterThan},
      {Variant(), Variant(0.5), vrLessThan},
      {Variant(), Variant(""), vrEqual},
      {Variant(), Variant("a"), vrLessThan},
      {Variant(), Variant(false), vrLessThan},
      // numbers of every kind against each other
      {Variant(1), Variant(1.0), vrEqual},
      {Variant(2), Variant(qint64(3)), vrLessThan},
      {Variant(qint64(9007199254740993LL)), Variant(qint64(9007199254740992LL)), vrGreaterThan},
      {Variant(Currency::FromRaw(15000)), Variant(1.5), vrEqual},
      {Variant(Currency::FromRaw(10001)), Variant(1), vrGreaterThan},
      {Variant(Currency::FromRaw(-1)), Variant(Currency()), vrLessThan},
      {Variant::FromDate(44196), Variant(44196), vrEqual},
      {Variant::FromDate(44196.5), Variant::FromDate(44196), vrGreaterThan},
      {Variant(std::nan("")), Variant(1), raises},
      // Booleans above every number and string
      {Variant(false), Variant(true), vrLessThan},
      {Variant(true), Variant(true), vrEqual},
      {Variant(true), Variant(5), vrGreaterThan},
      {Variant(false), Variant(1e300), vrGreaterThan},
      {Variant(-1), Variant(true), vrLessThan},
      {Variant(true), Variant("abc"), vrGreaterThan},
      {Variant("abc"), Variant(false), vrLessThan},
      {Variant::FromDate(1), Variant(true), vrLessThan},
      // strings
      {Variant("abc"), Variant("abd"), vrLessThan},
      {Variant("b"), Variant("abc"), vrGreaterThan},
      {Variant("abc"), Variant("abc"), vrEqual},
      {Variant("10"), Variant(9), vrGreaterThan},   // numeric text against a number
      {Variant(2), Variant(" 2.0 "), vrEqual},
      {Variant("abc"), Variant(5), raises},
      {Variant(5), Variant(""), raises},
      {Variant("x"), Variant::FromDate(1), raises},
      // arrays
      {Variant::Array(1), Variant::Array(1), raises},
      {Variant::Array2D(1, 1), Variant(1), raises},
      {Variant(), Variant::Array(0), raises},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.A) + " vs " + Describe(c.B));
    if (c.Expected) {
      EXPECT_EQ(VarCompareValue(c.A, c.B), *c.Expected);
      // Swapping the operands must turn the answer around. Negating the relation relies on
      // less-than and greater-than being opposite numbers and on equal being zero.
      EXPECT_EQ(VarCompareValue(c.B, c.A), VariantRelation(-*c.Expected)) << "antisymmetry";
    } else {
      EXPECT_THROW(VarCompareValue(c.A, c.B), EhxVariantError);
      // A pair without an order must raise from both sides, so the result cannot depend on which
      // operand is looked at first.
      EXPECT_THROW(VarCompareValue(c.B, c.A), EhxVariantError);
    }
  }
  // The settings decide how the text operand is read: with a decimal comma "1,5" equals 1.5, and
  // "1.5" is no longer a number and raises.
  EXPECT_EQ(VarCompareValue(Variant("1,5"), Variant(1.5), CommaSettings()), vrEqual);
  EXPECT_THROW(VarCompareValue(Variant("1.5"), Variant(1.5), CommaSettings()), EhxVariantError);
}

// ---------------------------------------------------------------------------------------------
// Arithmetic

TEST(VariantArithmetic, ResultKindsAndValues)
{
  const struct {
    // Results are calculated while the table is being built, so an exception from one row ends the
    // test before the loop compares anything. Operations that must raise therefore stand below the
    // loop.
    Variant Result;
    // The expected kind matters as much as the value. Int32 overflow widens to Int64, and Int64
    // overflow moves to Double, as with 2^62 times 4. Currency plus an integer stays Currency,
    // plus a Double it becomes Double. A date plus a number is a date, but subtracting a date
    // gives a plain Double. Dividing 6 by 3 gives the Double 2.0, and Null plus 1 stays Null.
    Variant Expected;
  } cases[] = {
      {VarAdd(Variant(true), Variant(1)), Variant(2)},  // TRUE is 1
      {VarAdd(Variant(), Variant()), Variant(0)},
      {VarAdd(Variant(1), Variant("2")), Variant(3.0)},
      {VarAdd(Variant(2147483647), Variant(1)), Variant(qint64(2147483648LL))},
      {VarAdd(Variant(std::numeric_limits<qint64>::max()), Variant(1)), Variant(9223372036854775808.0)},
      {VarSubtract(Variant(false), Variant(true)), Variant(-1)},
      {VarAdd(Variant(Currency::FromRaw(1)), Variant(Currency::FromRaw(2))), Variant(Currency::FromRaw(3))},
      {VarAdd(Variant(Currency::FromRaw(5000)), Variant(2)), Variant(Currency::FromRaw(25000))},
      {VarAdd(Variant(Currency::FromRaw(5000)), Variant(0.25)), Variant(0.75)},
      {VarAdd(Variant::FromDate(10), Variant(1.5)), Variant::FromDate(11.5)},
      {VarAdd(Variant(1), Variant::FromDate(10)), Variant::FromDate(11)},
      {VarSubtract(Variant::FromDate(10), Variant::FromDate(4)), Variant(6.0)},
      {VarSubtract(Variant(10), Variant::FromDate(4)), Variant(6.0)},
      {VarMultiply(Variant(6), Variant(7)), Variant(42)},
      {VarMultiply(Variant(qint64(1) << 62), Variant(4)), Variant(18446744073709551616.0)},
      {VarMultiply(Variant(true), Variant(2.5)), Variant(2.5)},
      {VarDivide(Variant(1), Variant(4)), Variant(0.25)},
      {VarDivide(Variant(6), Variant(3)), Variant(2.0)},
      {VarAdd(Variant::Null(), Variant(1)), Variant::Null()},
      {VarNegate(Variant(true)), Variant(-1)},
      {VarNegate(Variant(std::numeric_limits<qint32>::min())), Variant(qint64(2147483648LL))},
      {VarNegate(Variant(Currency::FromRaw(5))), Variant(Currency::FromRaw(-5))},
      {VarNegate(Variant("2")), Variant(-2.0)},
  };
  // EXPECT_EQ uses the strict equality of Variant, so a result of 2 where 2.0 is expected fails.
  // The message prints the kind numbers, without which the two texts would look the same.
  for (const auto& c : cases)
    EXPECT_EQ(c.Result, c.Expected) << Describe(c.Result) << " expected " << Describe(c.Expected);

  EXPECT_THROW(VarAdd(Variant(1), Variant("x")), EhxVariantError);
  EXPECT_THROW(VarMultiply(Variant::Array(1), Variant(1)), EhxVariantError);
  // Empty counts as 0, so this is a division by zero and raises just like the explicit 0.0 below,
  // instead of giving infinity.
  EXPECT_THROW(VarDivide(Variant(1), Variant()), EhxVariantError);
  EXPECT_THROW(VarDivide(Variant(1), Variant(0.0)), EhxVariantError);
}

}  // namespace
