// Reading format codes: the structure the parser builds, the codes it rejects, and the codes the
// builder writes back for a locale.
#include "spreadsheet/foundation/number_format_parser.h"
#include "spreadsheet/foundation/spreadsheet_number_format.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

template <class T>
const T* ParseAs(const QString& ACode, int ALocale = LOCALE_INVARIANT)
{
  static std::unique_ptr<ThxNumberFormat> keep;
  keep = ThxNumberFormatParser::Parse(ACode, -1, ALocale);
  return dynamic_cast<const T*>(keep.get());
}

bool IsValid(const QString& ACode) { return ThxNumberFormatParser::Parse(ACode, -1) != nullptr; }

QString RoundTrip(const QString& ACode, int AFromLocale = LOCALE_INVARIANT, int AToLocale = LOCALE_INVARIANT)
{
  return ThxSpreadSheetNumberFormat(ACode, -1, AFromLocale).GetFormatCode(AToLocale);
}

}  // namespace

TEST(NumberFormatParser, NumericSections)
{
  auto* f = ParseAs<ThxSimpleNumericNumberFormat>("0.00");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->IntegerCount(), 1);
  EXPECT_EQ(f->DecimalCount(), 2);
  EXPECT_EQ(f->DecimalSeparatorIndex(), 1);
  f = ParseAs<ThxSimpleNumericNumberFormat>("#,##0");
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->Grouping());
  EXPECT_EQ(f->IntegerCount(), 4);
  f = ParseAs<ThxSimpleNumericNumberFormat>("#,0");
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->Grouping());
  EXPECT_EQ(f->IntegerCount(), 4);
  EXPECT_EQ(f->List().Count(), 4);
  f = ParseAs<ThxSimpleNumericNumberFormat>("0.0,,");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->DisplayFactor(), 2);
  f = ParseAs<ThxSimpleNumericNumberFormat>("0.0, ");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->DisplayFactor(), 1);
  EXPECT_EQ(f->List().Count(), 4);  // 0 . 0 and the space
}

TEST(NumberFormatParser, FractionsAndExponents)
{
  auto* explicitFraction = ParseAs<ThxExplicitNumericFractionNumberFormat>("# ?/16");
  ASSERT_TRUE(explicitFraction);
  EXPECT_EQ(explicitFraction->ExplicitDivisor(), 16);
  auto* fraction = ParseAs<ThxNumericFractionNumberFormat>("# ?/?");
  ASSERT_TRUE(fraction);
  EXPECT_EQ(fraction->DivisorCount(), 1);
  fraction = ParseAs<ThxNumericFractionNumberFormat>("# ??/??");
  ASSERT_TRUE(fraction);
  EXPECT_EQ(fraction->DivisorCount(), 2);
  EXPECT_EQ(fraction->DividendCount(), 2);
  EXPECT_EQ(ParseAs<ThxExplicitNumericFractionNumberFormat>("# ?/10000")->ExplicitDivisor(), 10000);
  auto* exponent = ParseAs<ThxNumericNumberFormatExponent>("0.00E+00");
  ASSERT_TRUE(exponent);
  EXPECT_EQ(exponent->ExpCount(), 2);
  EXPECT_TRUE(exponent->ExplicitSign());
  exponent = ParseAs<ThxNumericNumberFormatExponent>("0.00E-00");
  ASSERT_TRUE(exponent);
  EXPECT_FALSE(exponent->ExplicitSign());
  // A lower-case "e" with its sign is the exponent too, and the code keeps its case.
  for (const char* code : {"0.00e+00", "0.00e-00", "##0.0e+0"}) {
    SCOPED_TRACE(code);
    exponent = ParseAs<ThxNumericNumberFormatExponent>(QString::fromUtf8(code));
    ASSERT_TRUE(exponent);
    EXPECT_TRUE(exponent->LowerCase());
    EXPECT_EQ(RoundTrip(QString::fromUtf8(code)), QString::fromUtf8(code));
  }
  EXPECT_EQ(ParseAs<ThxNumericNumberFormatExponent>("0.00e+00")->ExpCount(), 2);
  EXPECT_FALSE(ParseAs<ThxNumericNumberFormatExponent>("0.00E+00")->LowerCase());
}

TEST(NumberFormatParser, RejectsInvalidCodes)
{
  for (const char* code : {"# ?/100000", "0.0/2", "0.00E00", "0.00e00", "[h]:mm AM/PM", "\"abc", "0*", "0;0;0;@;0",
                           "#@", "@;0", "General General", "mm:ss.0000", "0:00", "[]0", "[h]:[m]"})
    EXPECT_FALSE(IsValid(QString::fromUtf8(code))) << code;
  for (const char* code : {"# ?/10000", "0;0;0;@", "0;0;0;", "[Color57]0", "General", "\"a\"General\"b\"", "0;\"x",
                           "[$-409]h:mm AM/PM", "yyyy-mm-dd;@", "*-0", "_(0_)", "[]h", "[mm]:ss"})
    EXPECT_TRUE(IsValid(QString::fromUtf8(code))) << code;
}

TEST(NumberFormatParser, SectionsAndTheirKinds)
{
  auto* conditional = ParseAs<ThxConditionalNumberFormat>("0;0;0;@");
  ASSERT_TRUE(conditional);
  ASSERT_EQ(conditional->Parts().Count(), 4);
  EXPECT_EQ(conditional->Parts()[3]->ValueType(), nftText);
  conditional = ParseAs<ThxConditionalNumberFormat>("0;0;0;");
  ASSERT_TRUE(conditional);
  ASSERT_EQ(conditional->Parts().Count(), 4);
  EXPECT_EQ(conditional->Parts()[3]->ValueType(), nftText);
  // An unclosed quote in the second section drops it.
  EXPECT_TRUE(ParseAs<ThxSimpleNumericNumberFormat>("0;\"abc"));
  EXPECT_TRUE(ParseAs<ThxGeneralNumberFormat>(""));
  EXPECT_TRUE(ParseAs<ThxTextNumberFormat>("@"));
  EXPECT_TRUE(dynamic_cast<ThxDateTimeSystemShortDateNumberFormat*>(ThxNumberFormatParser::Parse("0.00", 14).get()));
  EXPECT_TRUE(dynamic_cast<ThxDateTimeSystemFullDateTimeNumberFormat*>(ThxNumberFormatParser::Parse("0.00", 22).get()));
  EXPECT_TRUE(ParseAs<ThxDateTimeSystemLongDateNumberFormat>("[$-F800]dddd"));
  EXPECT_TRUE(ParseAs<ThxDateTimeSystemLongTimeNumberFormat>("[$-F400]h:mm:ss"));
}

TEST(NumberFormatParser, DateTimeElements)
{
  auto* f = ParseAs<ThxDateTimeNumberFormat>("h:mm");
  ASSERT_TRUE(f);
  EXPECT_TRUE(dynamic_cast<const ThxNumberFormatElementMinutes*>(f->List()[2]));
  EXPECT_TRUE(f->IsTimeFormat());
  f = ParseAs<ThxDateTimeNumberFormat>("d-mmm");
  ASSERT_TRUE(f);
  auto* month = dynamic_cast<const ThxNumberFormatElementMonth*>(f->List()[2]);
  ASSERT_TRUE(month);
  EXPECT_EQ(month->Count(), 3);
  EXPECT_FALSE(f->IsTimeFormat());
  f = ParseAs<ThxDateTimeNumberFormat>("mm:ss");
  ASSERT_TRUE(f);
  EXPECT_TRUE(dynamic_cast<const ThxNumberFormatElementMinutes*>(f->List()[0]));
  f = ParseAs<ThxDateTimeNumberFormat>("[h]:mm:ss");
  ASSERT_TRUE(f);
  auto* hours = dynamic_cast<const ThxNumberFormatElementHours*>(f->List()[0]);
  ASSERT_TRUE(hours);
  EXPECT_TRUE(hours->Elapsed());
  f = ParseAs<ThxDateTimeNumberFormat>("mm:ss.0");
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->HasMilliseconds());
  auto* ms = dynamic_cast<const ThxNumberFormatElementMilliseconds*>(f->List().Last());
  ASSERT_TRUE(ms);
  EXPECT_EQ(ms->Count(), 1);
  f = ParseAs<ThxDateTimeNumberFormat>("h:mm AM/PM");
  ASSERT_TRUE(f);
  EXPECT_TRUE(dynamic_cast<const ThxNumberFormatElementHours*>(f->List()[0])->Is12HourTime());
}

TEST(NumberFormatParser, Brackets)
{
  auto* f = ParseAs<ThxSimpleNumericNumberFormat>("[Red]0.00");
  ASSERT_TRUE(f);
  auto* color = dynamic_cast<const ThxNumberFormatElementColor*>(f->List()[0]);
  ASSERT_TRUE(color);
  EXPECT_EQ(color->Color(), TColor(0x0000FF));
  f = ParseAs<ThxSimpleNumericNumberFormat>("[Color3]0");
  ASSERT_TRUE(f);
  color = dynamic_cast<const ThxNumberFormatElementColor*>(f->List()[0]);
  ASSERT_TRUE(color);
  EXPECT_EQ(color->Color(), TColor(0x0000FF));
  EXPECT_EQ(color->ColorIndex(), 2);
  f = ParseAs<ThxSimpleNumericNumberFormat>("[Color57]0");
  ASSERT_TRUE(f);
  EXPECT_TRUE(dynamic_cast<const ThxNumberFormatElementExprCondition*>(f->List()[0]));
  f = ParseAs<ThxSimpleNumericNumberFormat>("[$\u20AC-407]#,##0.00");
  ASSERT_TRUE(f);
  auto* locale = dynamic_cast<const ThxNumberFormatElementDisplayLocale*>(f->List()[0]);
  ASSERT_TRUE(locale);
  EXPECT_EQ(locale->LocaleId(), 1031);
  EXPECT_EQ(locale->Currency(), QString::fromUtf16(u"\u20AC"));
  // A colour after the first digit goes to the front; the decimal separator moves with it.
  f = ParseAs<ThxSimpleNumericNumberFormat>("0.0[Blue]");
  ASSERT_TRUE(f);
  EXPECT_TRUE(dynamic_cast<const ThxNumberFormatElementColor*>(f->List()[0]));
  EXPECT_EQ(f->DecimalSeparatorIndex(), 2);
}

TEST(NumberFormatParser, WritesCodesBack)
{
  const std::vector<std::pair<const char*, const char*>> cases = {
    {"0.00E+00", "0.00E+00"}, {"#,0", "#,##0"}, {"#,##0.00;[Red]-#,##0.00", "#,##0.00;[Red]-#,##0.00"},
    {"0.0,,", "0.0,,"}, {"# ?/16", "# ?/16"}, {"# ??/??", "# ??/??"}, {"[h]:mm:ss", "[h]:mm:ss"},
    {"m/d/yy h:mm AM/PM", "m/d/yy h:mm AM/PM"}, {"[Color10]0", "[Color10]0"}, {"[red]0", "[Red]0"},
    {"\"x\"@", "\"x\"@"}, {"_(* #,##0_)", "_(* #,##0_)"}, {"[$\u20AC-407]0", "[$\u20AC-407]0"},
    {"General", "General"}, {"0%", "0%"}, {"[>100]0", "[>100]0"}, {"mm:ss.00", "mm:ss.00"}, {"a/p", "a/p"},
    {"0\\d", "0\\d"}, {"yyyy-mm-dd", "yyyy-mm-dd"},
  };
  for (const auto& [code, expected] : cases)
    EXPECT_EQ(RoundTrip(QString::fromUtf8(code)), QString::fromUtf8(expected)) << code;
}

TEST(NumberFormatParser, LocalisedCodes)
{
  // German: "." is the date separator, "Standard" the General keyword, T day and J year.
  auto* f = ParseAs<ThxDateTimeNumberFormat>("TT.MM.JJJJ", 1031);
  ASSERT_TRUE(f);
  EXPECT_TRUE(dynamic_cast<const ThxNumberFormatElementDay*>(f->List()[0]));
  EXPECT_TRUE(dynamic_cast<const ThxNumberFormatElementMonth*>(f->List()[2]));
  EXPECT_TRUE(dynamic_cast<const ThxNumberFormatElementYear*>(f->List()[4]));
  EXPECT_EQ(RoundTrip("TT.MM.JJJJ", 1031, LOCALE_INVARIANT), QString("dd/mm/yyyy"));
  EXPECT_TRUE(ParseAs<ThxGeneralNumberFormat>("Standard", 1031));
  EXPECT_EQ(RoundTrip("0.00", LOCALE_INVARIANT, 1031), QString("0,00"));
  EXPECT_EQ(RoundTrip("dd/mm/yyyy", LOCALE_INVARIANT, 1031), QString("TT.MM.JJJJ").toLower());
  EXPECT_EQ(RoundTrip("General", LOCALE_INVARIANT, 1029), QString::fromUtf16(u"V\u0161eobecn\u00FD"));
  // A letter that means something in the target locale is escaped.
  EXPECT_EQ(RoundTrip("0\\t", LOCALE_INVARIANT, 1031), QString("0\\t"));
  EXPECT_EQ(RoundTrip("0\\x", LOCALE_INVARIANT, 1031), QString("0x"));
}
