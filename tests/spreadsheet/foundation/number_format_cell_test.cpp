// The cell-level formatter and the code helpers: fallbacks, flags, currency codes, splitting codes
// and converting date-time display patterns.
#include "spreadsheet/foundation/spreadsheet_number_format.h"
#include "spreadsheet/foundation/spreadsheet_values.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

// Each call starts from a fresh result, so no colour or flag carries over from an earlier value.
ThxSpreadSheetNumberFormatResult FormatValue(const QString& ACode, const Variant& AValue)
{
  ThxSpreadSheetNumberFormatResult result;
  hxSpreadSheetFormatValue(AValue, ACode, result);
  return result;
}

}  // namespace

TEST(NumberFormatCell, FallsBackToGeneralWithoutRaising)
{
  // Besides the empty code, these mix digits with the text placeholder, leave the exponent without
  // a sign, or leave a quote open.
  for (const char* code : {"", "#@", "0.00E00", "\"open"}) {
    const ThxSpreadSheetNumberFormatResult result = FormatValue(QString::fromUtf8(code), Variant(1234.5));
    EXPECT_EQ(result.Text, QString("1234.5")) << code;
    EXPECT_FALSE(result.IsError) << code;
    // The format object itself turns General, so a caller can see the fallback in its kind; the
    // result carries no error flag.
    EXPECT_EQ(ThxSpreadSheetNumberFormat(QString::fromUtf8(code), -1).ValueType(), nftGeneral) << code;
  }
}

TEST(NumberFormatCell, ValueKindsAndFlags)
{
  // The code decides this flag, not the value: 12.5 is a number but counts as text under "@".
  EXPECT_EQ(FormatValue("@", Variant(12.5)).IsText, bTrue);
  EXPECT_EQ(FormatValue("@", Variant(12.5)).Text, QString("12.5"));
  EXPECT_EQ(FormatValue("0.00", Variant(3)).Text, QString("3.00"));
  // Booleans and texts pass a numeric code unchanged, and a null shows nothing rather than "0.00";
  // a currency value is formatted as a number.
  EXPECT_EQ(FormatValue("0.00", Variant(true)).Text, QString("TRUE"));
  EXPECT_EQ(FormatValue("0.00", Variant("text")).Text, QString("text"));
  EXPECT_EQ(FormatValue("0.00", Variant::Null()).Text, QString());
  EXPECT_EQ(FormatValue("0.00", Variant(Currency::FromDouble(2.5))).Text, QString("2.50"));
  EXPECT_EQ(FormatValue("yyyy-mm-dd", Variant::FromDate(45000)).Text, QString("2023-03-15"));
  EXPECT_EQ(FormatValue("0.00", Variant(1.5)).IsText, bFalse);
  // The colour is laid out as 0x00BBGGRR, so red sits in the lowest byte. A section without a
  // colour reports clDefault, not black.
  EXPECT_EQ(FormatValue("[Red]0", Variant(1)).Color, TColor(0x0000FF));
  EXPECT_EQ(FormatValue("0", Variant(1)).Color, clDefault);

  ThxSpreadSheetCustomFormatSettings settings;
  ThxSpreadSheetNumberFormatResult result;
  ThxSpreadSheetNumberFormat format("0.00", -1);
  // The given type overrules the Variant, which holds a plain integer here: as cdtError it is an
  // error code, shown by its name and not through "0.00".
  format.Format(Variant(int(ecDivByZero)), cdtError, settings, result);
  EXPECT_EQ(result.Text, QString("#DIV/0!"));
  format.Format(Variant(2.5), cdtFormula, settings, result);  // type from the Variant
  EXPECT_EQ(result.Text, QString("2.50"));
  EXPECT_EQ(hxSpreadSheetGetValueDataType(Variant(qint64(5))), cdtInteger);
  EXPECT_EQ(hxSpreadSheetGetValueDataType(Variant::FromDate(1)), cdtDateTime);
  // An empty Variant counts as a string, not as the number 0.
  EXPECT_EQ(hxSpreadSheetGetValueDataType(Variant()), cdtString);
}

TEST(NumberFormatCell, KindsAndCodes)
{
  EXPECT_TRUE(ThxSpreadSheetNumberFormat("h:mm", -1).IsTime());
  // IsTime holds for pure time codes only; a date part beside the time rules it out.
  EXPECT_FALSE(ThxSpreadSheetNumberFormat("m/d/yy h:mm", -1).IsTime());
  EXPECT_TRUE(ThxSpreadSheetNumberFormat("m/d/yy", -1).IsDateTime());
  EXPECT_TRUE(ThxSpreadSheetNumberFormat("0.00;-0.00", -1).IsNumeric());
  EXPECT_TRUE(ThxSpreadSheetNumberFormat("@", -1).IsText());
  EXPECT_EQ(ThxSpreadSheetNumberFormat("0.00E+00", -1).GetFormatCode(), QString("0.00E+00"));
  // The code is written anew from the parsed format, so a short grouping pattern comes back in its
  // full form.
  EXPECT_EQ(ThxSpreadSheetNumberFormat("#,0", -1).GetFormatCode(), QString("#,##0"));
  // With a locale id the separators are that locale's: here the group comma turns into a point and
  // the decimal point into a comma.
  EXPECT_EQ(ThxSpreadSheetNumberFormat("#,##0.00", -1).GetFormatCode(1031), QString("#.##0,00"));
  // The system short date follows the settings it formats with and writes the locale's pattern.
  ThxSpreadSheetNumberFormat shortDate("whatever", 14);
  // The id 14 wins over the code text, which is no date pattern at all.
  EXPECT_TRUE(shortDate.IsDateTime());
  const QString code = shortDate.GetFormatCode();
  EXPECT_FALSE(code.isEmpty());
  ThxSpreadSheetCustomFormatSettings settings;
  settings.Data().ShortDateFormat = QStringLiteral("yyyy-MM-dd");
  ThxSpreadSheetNumberFormatResult result;
  shortDate.Format(Variant(45000.0), cdtFloat, settings, result);
  EXPECT_EQ(result.Text, QString("2023-03-15"));
  // The same format object is used again with another pattern, so the pattern has to be read at
  // each Format call and not kept from the first.
  settings.Data().ShortDateFormat = QStringLiteral("d.M.yy");
  shortDate.Format(Variant(45000.0), cdtFloat, settings, result);
  EXPECT_EQ(result.Text, QString("15.3.23"));
}

TEST(NumberFormatCell, CurrencyOrders)
{
  const QString p = QStringLiteral("#,##0.00");
  const QString positive[] = {"$#,##0.00", "#,##0.00$", "$ #,##0.00", "#,##0.00 $"};
  // The order is the index into the expected layouts, so the array's sequence is part of the
  // check.
  for (int order = 0; order < 4; ++order)
    EXPECT_EQ(ThxSpreadSheetCurrencyFormatHelper::GetPositiveFormat("$", p, order, false), positive[order]) << order;
  const QString negative[] = {"($#,##0.00)", "-$#,##0.00", "$-#,##0.00", "$#,##0.00-", "(#,##0.00$)", "-#,##0.00$",
                              "#,##0.00-$", "#,##0.00$-", "-#,##0.00 $", "-$ #,##0.00", "#,##0.00 $-", "$ #,##0.00-",
                              "$ -#,##0.00", "#,##0.00- $", "($ #,##0.00)", "(#,##0.00 $)"};
  for (int order = 0; order < 16; ++order)
    EXPECT_EQ(ThxSpreadSheetCurrencyFormatHelper::GetNegativeFormat("$", p, order, false), negative[order]) << order;
  // The last argument puts the symbol in quotes, which makes it literal text in the code.
  EXPECT_EQ(ThxSpreadSheetCurrencyFormatHelper::GetNegativeFormat(QString::fromUtf16(u"\u20AC"), p, 8, true),
            QString::fromUtf16(u"-#,##0.00 \"\u20AC\""));
  // "* " fills the cell with spaces. The opening bracket goes behind it, next to the digits, while
  // the symbol stays in front; plain order 0 would put the bracket before the symbol.
  EXPECT_EQ(ThxSpreadSheetCurrencyFormatHelper::GetNegativeFormat("$", "* #,##0", 0, false), QString("$* (#,##0)"));
  EXPECT_EQ(ThxSpreadSheetCurrencyFormatHelper::GetNegativeFormat("$", "* #,##0", 14, false), QString("$ * (#,##0)"));
  // Order 14 is "($ #,##0.00)" and order 8 is "-#,##0.00 $", as in the table of negative layouts
  // above.
  EXPECT_FALSE(ThxSpreadSheetCurrencyFormatHelper::IsCurrencySymbolFollowsValue(14));
  EXPECT_TRUE(ThxSpreadSheetCurrencyFormatHelper::IsCurrencySymbolFollowsValue(8));
  FormatSettings settings;
  settings.CurrencyString = QStringLiteral("$");
  settings.CurrencyFormat = 0;
  settings.NegCurrFormat = 0;
  // %0:s takes the positive code and %1:s the negative one; the text around them, here the "_)"
  // padding and the colour, is kept as it is.
  EXPECT_EQ(ThxSpreadSheetCurrencyFormatHelper::GenerateCurrencyFormat(settings, "%0:s_);[Red]%1:s", p, p, false),
            QString("\"$\"#,##0.00_);[Red](\"$\"#,##0.00)"));
  settings.NegCurrFormat = 8;
  // With the last argument true the symbol becomes "_$", which leaves a gap as wide as "$" instead
  // of showing it, so such numbers line up with those that have a symbol.
  EXPECT_EQ(ThxSpreadSheetCurrencyFormatHelper::GenerateCurrencyFormat(settings, "%0:s;%1:s", p, p, true),
            QString("_$#,##0.00;-#,##0.00 _$"));
}

TEST(NumberFormatCell, SplitsSections)
{
  QStringList sections;
  // Of the four semicolons only two separate sections; the escaped and the quoted one stay,
  // together with their backslash and quotes.
  ThxSpreadSheetNumberFormatSplitter::Split("0.00;a\\;b;\"x;y\"@", sections);
  EXPECT_EQ(sections, QStringList({"0.00", "a\\;b", "\"x;y\"@"}));
  sections.clear();
  ThxSpreadSheetNumberFormatSplitter::Split("0\\\\;1", sections);  // a doubled backslash is no escape
  EXPECT_EQ(sections, QStringList({"0\\\\", "1"}));
  sections.clear();
  // An empty code gives no section, not a single empty one.
  ThxSpreadSheetNumberFormatSplitter::Split("", sections);
  EXPECT_TRUE(sections.isEmpty());
}

TEST(NumberFormatCell, ConvertsDateTimeDisplayPatterns)
{
  using C = ThxSpreadSheetDisplayFormatConverter;
  // The date and time patterns depend on the user's settings, so the expected codes are derived
  // from them rather than written out.
  const FormatSettings user = hxGetUserFormatSettings();
  auto converted = [](const QString& APicture) {
    return C::ConvertDateTimeDisplayFormat(hxNumberFormatPictureToDisplayFormat(APicture), 0);
  };
  // Minutes are "n" in a display pattern but "m" in a format code, and milliseconds turn from "z"
  // into "0".
  EXPECT_EQ(C::ConvertDateTimeDisplayFormat("hh:nn:ss.zzz", 0), QString("hh:mm:ss.000"));
  EXPECT_EQ(C::ConvertDateTimeDisplayFormat("tt", 0), QString("h:mm:ss"));
  EXPECT_EQ(C::ConvertDateTimeDisplayFormat("t", 0), QString("h:mm"));
  EXPECT_EQ(C::ConvertDateTimeDisplayFormat("h:mm ampm", 0), QString("h:mm AM/PM"));
  EXPECT_EQ(C::ConvertDateTimeDisplayFormat("ddddd", 0), converted(user.ShortDateFormat));
  EXPECT_EQ(C::ConvertDateTimeDisplayFormat("dddddd", 0), converted(user.LongDateFormat));
  EXPECT_EQ(C::ConvertDateTimeDisplayFormat("c", 0), QString("c"));
  // The second argument is the value: 1.5 has a day and a time of day, and the result holds both,
  // short date first and long time after a space.
  EXPECT_EQ(C::ConvertDateTimeDisplayFormat("C", 1.5), converted(user.ShortDateFormat) + u' ' + converted(user.LongTimeFormat));
  EXPECT_EQ(hxNumberFormatPictureToDisplayFormat("h:mm:ss tt"), QString("h:mm:ss AMPM"));
  // The parts of the value choose the format: 0.5 has no whole day and gets the short time, 45000
  // has no fraction and gets the short date, 45000.5 gets both, with the long time.
  EXPECT_EQ(ThxSpreadSheetDateTimeFormatHelper::GetDefaultFormat(0.5), converted(user.ShortTimeFormat));
  EXPECT_EQ(ThxSpreadSheetDateTimeFormatHelper::GetDefaultFormat(45000), converted(user.ShortDateFormat));
  EXPECT_EQ(ThxSpreadSheetDateTimeFormatHelper::GetDefaultFormat(45000.5),
            converted(user.ShortDateFormat) + u' ' + converted(user.LongTimeFormat));
  // The codes are valid and format as time and date.
  EXPECT_TRUE(ThxSpreadSheetNumberFormat(ThxSpreadSheetDateTimeFormatHelper::GetDefaultFormat(0.5), -1).IsTime());
  EXPECT_TRUE(ThxSpreadSheetNumberFormat(ThxSpreadSheetDateTimeFormatHelper::GetDefaultFormat(45000), -1).IsDateTime());
}
