#include "spreadsheet/formulas/functions/text_function_helpers.h"

#include "tests/spreadsheet/formulas/otherfuncs_golden_table.h"

#include <gtest/gtest.h>

using namespace otherfuncs_golden;

namespace {

std::optional<Expected> EvaluateText(const QString& AName, const std::vector<Arg>& AArgs)
{
  auto num = [&](size_t i, double ADefault) { return i < AArgs.size() && AArgs[i].Type != Arg::Missing ? AArgs[i].Num : ADefault; };
  auto str = [&](size_t i) { return i < AArgs.size() ? AArgs[i].Str : QString(); };
  auto isText = [&](size_t i) { return i < AArgs.size() && AArgs[i].Type == Arg::Text; };
  QString s;
  int n = 0;
  auto text = [&s](ThxSpreadSheetFormulaErrorCode ACode) { return ACode == ecNone ? Text(s) : Error(ACode); };
  auto integer = [&n](ThxSpreadSheetFormulaErrorCode ACode) { return ACode == ecNone ? Number(n) : Error(ACode); };
  ThxSpreadSheetFormatSettings settings;  // the separators of the other program's English locale
  settings.SetCurrencyFormat(QStringLiteral("$"));
  if (AName == u"CHAR")
    return text(hxTextChar(num(0, 0), s));
  if (AName == u"CODE" && isText(0))
    return integer(hxTextCode(str(0), n));
  if (AName == u"CLEAN" && isText(0))
    return Text(hxTextClean(str(0)));
  if (AName == u"TRIM" && isText(0))
    return Text(hxTextTrim(str(0)));
  if (AName == u"PROPER" && isText(0))
    return Text(hxTextProper(str(0)));
  if (AName == u"SUBSTITUTE")
    return text(hxTextSubstitute(str(0), str(1), str(2), AArgs.size() > 3, num(3, 0), s));
  if (AName == u"REPT" && isText(0))
    return text(hxTextRept(str(0), num(1, 0), s));
  if (AName == u"FIND" && isText(0) && isText(1))
    return integer(hxTextFind(str(0), str(1), num(2, 1), n));
  if (AName == u"SEARCH" && isText(0) && isText(1))
    return integer(hxTextSearch(str(0), str(1), num(2, 1), n));
  if (AName == u"LEFT" && isText(0))
    return text(hxTextLeft(str(0), num(1, 1), s));
  if (AName == u"RIGHT" && isText(0))
    return text(hxTextRight(str(0), num(1, 1), s));
  if (AName == u"MID" && isText(0))
    return text(hxTextMid(str(0), num(1, 0), num(2, 0), s));
  if (AName == u"REPLACE" && isText(0))
    return text(hxTextReplace(str(0), num(1, 0), num(2, 0), str(3), s));
  if (AName == u"FIXED")
    return text(hxTextFixed(num(0, 0), num(1, 2), num(2, 0) != 0, settings.Data(), s));
  if (AName == u"DOLLAR")
    return text(hxTextDollar(num(0, 0), num(1, 2), settings, s));
  if (AName == u"TEXT" && isText(1)) {
    const Variant value = isText(0) ? Variant(str(0)) : Variant(num(0, 0));
    return text(hxTextFormatValue(value, str(1), settings, s));
  }
  return std::nullopt;
}

}  // namespace

TEST(TextFunctionHelpers, AgreesWithTheComparisonTable)
{
  EXPECT_GT(CheckRows(EvaluateText), 90);
}

TEST(TextFunctionHelpers, CharactersOfTheAnsiCodePage)
{
  for (int code = 1; code <= 255; ++code) {
    QString c;
    ASSERT_EQ(hxTextChar(code, c), ecNone) << code;
    ASSERT_EQ(c.size(), 1);
    int back = 0;
    ASSERT_EQ(hxTextCode(c, back), ecNone);
    EXPECT_EQ(back, code);
  }
  QString c;
  EXPECT_EQ(hxTextChar(0, c), ecValue);
  EXPECT_EQ(hxTextChar(256, c), ecValue);
  EXPECT_EQ(hxTextChar(1e300, c), ecValue);
  int code;
  EXPECT_EQ(hxTextCode(QString(), code), ecValue);
  ASSERT_EQ(hxTextCode(QStringLiteral("\u4e2d"), code), ecNone);  // no byte in the code page
  EXPECT_EQ(code, int('?'));
}

TEST(TextFunctionHelpers, RepetitionAndCountLimits)
{
  QString s;
  EXPECT_EQ(hxTextRept(QStringLiteral("ab"), 16384, s), ecValue);
  ASSERT_EQ(hxTextRept(QStringLiteral("ab"), 16383, s), ecNone);
  EXPECT_EQ(s.size(), 32766);
  EXPECT_EQ(hxTextRept(QStringLiteral("ab"), 1e300, s), ecValue);
  ASSERT_EQ(hxTextRept(QString(), 1e9, s), ecNone);
  EXPECT_TRUE(s.isEmpty());
  EXPECT_EQ(hxTextLeft(QStringLiteral("abc"), 32768, s), ecValue);
  ASSERT_EQ(hxTextLeft(QStringLiteral("abc"), 32767, s), ecNone);
  EXPECT_EQ(s, QStringLiteral("abc"));
  EXPECT_EQ(hxTextMid(QStringLiteral("abc"), 1e300, 1, s), ecNone);
  EXPECT_TRUE(s.isEmpty());
  EXPECT_EQ(hxTextFixed(1, 40000, false, FormatSettings(), s), ecValue);
  EXPECT_EQ(hxTextBase(7, 2, 255, s), ecNone);
  EXPECT_EQ(s.size(), 255);
  EXPECT_EQ(hxTextBase(7, 2, 256, s), ecNUM);
  ASSERT_EQ(hxTextBase(255, 16, 0, s), ecNone);
  EXPECT_EQ(s, QStringLiteral("FF"));
  ASSERT_EQ(hxTextBase(0, 2, 0, s), ecNone);
  EXPECT_EQ(s, QStringLiteral("0"));
  EXPECT_EQ(hxTextBase(-1, 2, 0, s), ecNUM);
  EXPECT_EQ(hxTextBase(10, 37, 0, s), ecNUM);
}

TEST(TextFunctionHelpers, TrimCleanAndProperCase)
{
  EXPECT_EQ(hxTextTrim(QStringLiteral("  a   b\t")), QStringLiteral("a b"));
  EXPECT_EQ(hxTextTrim(QStringLiteral("\x01 a\tb  ")), QStringLiteral("a\tb"));
  const QString clean = QString::fromLatin1("abc");
  EXPECT_EQ(hxTextClean(clean).constData(), clean.constData());  // nothing removed: the text itself
  EXPECT_EQ(hxTextClean(QStringLiteral("a\x07" "b\x1f" "c\x7f")), QStringLiteral("abc\x7f"));
  EXPECT_EQ(hxTextProper(QStringLiteral("hello wORLD 2nd")), QStringLiteral("Hello World 2Nd"));
  EXPECT_EQ(hxTextProper(QStringLiteral("\u00e9lan")), QStringLiteral("\u00e9lan"));
  EXPECT_EQ(hxTextProper(QStringLiteral("x\u00e9y")), QStringLiteral("X\u00e9y"));
}

TEST(TextFunctionHelpers, RoundingOfFixedAndDollar)
{
  struct Case {
    long double Number;
    double Digits;
    long double Result;
  };
  for (const Case& c : {Case{2.5L, 0, 3}, Case{-2.5L, 0, -3}, Case{1.005L, 2, 1.01L}, Case{1234, -2, 1200},
                        Case{1.234L, 1.9, 1.2L}, Case{5, -400, 0}, Case{0, 5, 0}}) {
    long double r = -1;
    ASSERT_EQ(hxTextRoundToDigits(c.Number, c.Digits, r), ecNone);
    EXPECT_NEAR(double(r), double(c.Result), 1e-12) << double(c.Number) << " " << c.Digits;
  }
  FormatSettings german;
  german.DecimalSeparator = u',';
  german.ThousandSeparator = u'.';
  QString s;
  ASSERT_EQ(hxTextFixed(1234.567, -1, false, german, s), ecNone);
  EXPECT_EQ(s, QStringLiteral("1.230"));
  ASSERT_EQ(hxTextFixed(-1234.567, 2, true, german, s), ecNone);
  EXPECT_EQ(s, QStringLiteral("-1234,57"));
  ThxSpreadSheetFormatSettings settings;
  settings.SetCurrencyFormat(QStringLiteral("EUR"));
  settings.Data().CurrencyFormat = 3;
  settings.Data().NegCurrFormat = 8;
  ASSERT_EQ(hxTextDollar(1234.567, 2, settings, s), ecNone);
  EXPECT_EQ(s, QStringLiteral("1,234.57 EUR"));
  ASSERT_EQ(hxTextDollar(-1234.567, 0, settings, s), ecNone);
  EXPECT_EQ(s, QStringLiteral("-1,235 EUR"));
}
