/*
 * Pins down how text becomes a cell value, how values are ordered, how error literals are
 * recognised, and the arithmetic of vectors, areas and drawing units. The parsing tests send text
 * through the fixture's format settings into a Variant and reduce it to a string naming kind and
 * value, so a wrong kind fails just like a wrong number. Most other tests walk through tables of
 * inputs and expected results. Translations are set on the process-wide repository, and the tests
 * that do so take them out again themselves, because there is no teardown here.
 */
#include "spreadsheet/foundation/spreadsheet_values.h"

#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

inline void PrintTo(const TRect& r, std::ostream* os)
{
  *os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

// Settings as a workbook typed in the United States would have them, day-first when asked.
class ValueSettings : public ::testing::Test {
protected:
  // Sets the separators and the date order explicitly, because the expectations depend on them.
  // With day first, "31/12/2020" is a valid date; month first it would ask for month 31.
  void SetUp() override
  {
    FormatSettings data = hxGetLocaleFormatSettings(LOCALE_ENGLISH_US);
    data.DecimalSeparator = u'.';
    data.ThousandSeparator = u',';
    data.DateSeparator = u'/';
    data.ShortDateFormat = QStringLiteral("d/M/yyyy");
    FSettings.SetData(data);
    FSettings.SetCurrencyFormat(QStringLiteral("$"));
  }
  ThxSpreadSheetFormatSettings FSettings;
};

// Puts the kind in front of the value, so that 5 as a number and 5 as currency differ. Doubles are
// printed with 17 digits, enough to tell any two apart, dates with 12, which cuts an endless
// fraction such as that of 12:30. A kind not listed shows as its number.
std::string Describe(const Variant& AValue)
{
  switch (AValue.Kind()) {
  case vkNull: return "null";
  case vkBoolean: return AValue.BooleanValue() ? "bool true" : "bool false";
  case vkDouble: return "double " + QString::number(AValue.DoubleValue(), 'g', 17).toStdString();
  case vkCurrency: return "currency " + AValue.CurrencyValue().ToString().toStdString();
  case vkDate: return "date " + QString::number(AValue.DateValue(), 'g', 12).toStdString();
  case vkString: return "string " + AValue.StringValue().toStdString();
  default: return "kind " + std::to_string(int(AValue.Kind()));
  }
}

TEST_F(ValueSettings, TypedTextBecomesAValue)
{
  struct Case {
    const char* Text;
    const char* Value;  // nullptr: stays text
  };
  // A few rows worked out: 12:30 is 12.5 / 24 = 0.520833 of a day, and 31/12/2020 is day 44196. A
  // thousand separator is accepted behind a currency sign but not in the bare "1,234". Empty text
  // counts as read and gives null, while a leading "=" or a quote inside leaves the text as text.
  const Case cases[] = {
    {"12", "double 12"},
    {"1.5", "double 1.5"},
    {" 7 ", "double 7"},
    {"=1+2", nullptr},
    {"a\"b", nullptr},
    {"", "null"},
    {"$5", "currency 5"},
    {"($5)", "currency -5"},
    {"-$5", "currency -5"},
    {"$1,234.50", "currency 1234.5"},
    {"($5", nullptr},  // an opening parenthesis alone does not make it negative, and "(5" is no number
    {"$", nullptr},
    {"$1E20", nullptr},  // beyond the Currency range: stays text
    {"TRUE", "bool true"},
    {"true", "bool true"},
    {"True", "bool true"},
    {"FALSE", "bool false"},
    {"Truey", nullptr},
    {"10%", nullptr},
    {"12:30", "date 0.520833333333"},
    {"31/12/2020", "date 44196"},
    {"31-12-2020", "date 44196"},
    {"1,234", nullptr},
    {"abc", nullptr},
  };
  for (const Case& c : cases) {
    // Starts with a text that no row expects, so a call that reports success without assigning a
    // value is noticed.
    Variant value(QStringLiteral("untouched"));
    const bool read = hxSpreadSheetTextToValue(QString::fromUtf8(c.Text), value, FSettings);
    EXPECT_EQ(read, c.Value != nullptr) << c.Text;
    // Rows that stay text check the return value alone; what the variable then holds is not laid
    // down here.
    if (read && c.Value) {
      EXPECT_EQ(Describe(value), c.Value) << c.Text;
    }
  }
}

TEST_F(ValueSettings, DatesFollowSeparatorsAndTheDateSystem)
{
  Variant value;
  FormatSettings data = FSettings.Data();
  data.DateSeparator = u'-';
  data.ShortDateFormat = QStringLiteral("d-M-yyyy");
  FSettings.SetData(data);
  // The settings now separate dates with "-", yet a date typed with "/" is still read. Further
  // down the separator is "." and the text uses "-".
  ASSERT_TRUE(hxSpreadSheetTextToValue(QStringLiteral("31/12/2020"), value, FSettings));
  EXPECT_EQ(Describe(value), "date 44196");
  data.DateSeparator = u'.';
  FSettings.SetData(data);
  TDateTime date = 0;
  EXPECT_TRUE(hxSpreadSheetTryStrToDateTime(QStringLiteral("31-12-2020"), date, FSettings));
  EXPECT_EQ(date, 44196);
  // There is no month 13, and the parts are not rearranged to make a date of them.
  EXPECT_FALSE(hxSpreadSheetTryStrToDateTime(QStringLiteral("31/13/2020"), date, FSettings));
  EXPECT_FALSE(hxSpreadSheetTryStrToDateTime(QStringLiteral("soon"), date, FSettings));

  FSettings.SetDateTimeSystem(dts1904);
  ASSERT_TRUE(hxSpreadSheetTextToValue(QStringLiteral("31/12/2020"), value, FSettings));
  // The same day has a smaller number in the 1904 system: 44196 - 1462 = 42734.
  EXPECT_EQ(Describe(value), "date 42734");

  // Going to the 1904 system subtracts 1462 days and coming back adds them: 2000 becomes 538 and
  // 538 becomes 2000. In the 1900 system the number stays as it is.
  EXPECT_EQ(hxSpreadSheetDateTimeToSystem(dts1904, 2000), 538);
  EXPECT_EQ(hxSpreadSheetDateTimeFromSystem(dts1904, 538), 2000);
  EXPECT_EQ(hxSpreadSheetDateTimeFromSystem(dts1900, 538), 538);
  // Valid values start at 0 and end before 2958466, so the last day, 2958465, is accepted with its
  // time of day.
  EXPECT_TRUE(hxSpreadSheetIsValidDateTime(2958465.99999));
  EXPECT_TRUE(hxSpreadSheetIsValidDateTime(0));
  EXPECT_FALSE(hxSpreadSheetIsValidDateTime(2958466));
  EXPECT_FALSE(hxSpreadSheetIsValidDateTime(-0.5));
}

TEST_F(ValueSettings, BooleanLiteralsFollowTheTranslation)
{
  ThxResourceStringsMapLocalizer localizer;
  localizer.SetText(QStringLiteral("shxTrue"), QStringLiteral("Wahr"));
  hxResourceStringsRepository().SetLocalizer(&localizer);
  Variant value;
  // The translated literal is matched without regard to case, and while it is in force the English
  // one is ordinary text.
  const bool german = hxSpreadSheetTextToValue(QStringLiteral("WAHR"), value, FSettings);
  const bool english = hxSpreadSheetTextToValue(QStringLiteral("True"), value, FSettings);
  // The results are kept in variables so that the localizer, a local object, is out of the
  // repository before anything is asserted.
  hxResourceStringsRepository().SetLocalizer(nullptr);
  EXPECT_TRUE(german);
  EXPECT_FALSE(english);
  EXPECT_TRUE(hxSpreadSheetTextToValue(QStringLiteral("True"), value, FSettings));
}

TEST_F(ValueSettings, CriteriaTexts)
{
  struct Case {
    const char* Text;
    ThxSpreadSheetFormulaOperation Operation;
    const char* Value;
  };
  // Two-character operators have to win over their first character: "<=5" is opLE with 5, not opLT
  // with "=5". Text without an operator means opEQ. The rest is read like typed text, so "$2"
  // becomes currency; what stays text is turned to upper case with its quotes kept, and an empty
  // rest gives null.
  const Case cases[] = {
    {"<=5", opLE, "double 5"},   {">=5", opGE, "double 5"},    {"<>x", opNE, "string X"},
    {"<5", opLT, "double 5"},    {">abc", opGT, "string ABC"}, {"=5", opEQ, "double 5"},
    {"5", opEQ, "double 5"},     {"abc", opEQ, "string ABC"},  {"<", opLT, "null"},
    {">", opGT, "null"},         {"", opEQ, "null"},           {"=", opEQ, "null"},
    {"<>", opNE, "null"},        {"<=$2", opLE, "currency 2"}, {">=\"a\"", opGE, "string \"A\""},
  };
  for (const Case& c : cases) {
    Variant value;
    // No row expects opAdd, so an operation left unassigned shows up.
    ThxSpreadSheetFormulaOperation operation = opAdd;
    hxSpreadSheetParseCondition(QString::fromUtf8(c.Text), FSettings, value, operation);
    EXPECT_EQ(operation, c.Operation) << c.Text;
    EXPECT_EQ(Describe(value), c.Value) << c.Text;
  }
  EXPECT_TRUE(hxSpreadSheetIsFormula(QStringLiteral("=A1")));
  // The "=" has to be the very first character; unlike with numbers, a leading blank is not
  // skipped.
  EXPECT_FALSE(hxSpreadSheetIsFormula(QStringLiteral(" =A1")));
  EXPECT_FALSE(hxSpreadSheetIsFormula(QString()));
}

TEST(ValueComparison, OneOrderingOfCellValues)
{
  struct Case {
    Variant A, B;
    int Result;
  };
  // Numbers sort before texts and texts before booleans, whatever their content: 5 < "abc" < true.
  // An empty value adapts to the other side: it equals the empty string, and against numbers it
  // counts as 0, so it is greater than -1. Currency and dates compare as numbers, and texts
  // without regard to case.
  const Case cases[] = {
    {Variant(QString()), Variant(), 0},
    {Variant(QString()), Variant::Null(), 0},
    {Variant("abc"), Variant(), 1},
    {Variant("abc"), Variant(5), 1},
    {Variant("abc"), Variant(true), -1},
    {Variant(true), Variant("abc"), 1},
    {Variant(5), Variant("abc"), -1},
    {Variant(), Variant(0), 0},
    {Variant(), Variant(-1), 1},
    {Variant(), Variant(), 0},
    {Variant(), Variant::Null(), 0},
    {Variant(2.5), Variant(), 1},
    {Variant(2), Variant(2.0), 0},
    {Variant(Currency::FromInt64(3)), Variant(2.5), 1},
    {Variant(5), Variant(true), -1},
    {Variant(false), Variant(true), -1},
    {Variant("abc"), Variant("ABD"), -1},
    {Variant("abc"), Variant("ABC"), 0},
    {Variant("b"), Variant("a"), 1},
    // Dates are numbers: they sort before texts.
    {Variant::FromDate(44196), Variant("a"), -1},
    {Variant("a"), Variant::FromDate(44196), 1},
    {Variant::FromDate(44196), Variant(44197), -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hxSpreadSheetVarCompare(c.A, c.B), c.Result) << Describe(c.A) << " vs " << Describe(c.B);
    // Swapping the operands must turn the sign around, so a row covers both directions. Sorting
    // relies on this.
    EXPECT_EQ(hxSpreadSheetVarCompare(c.B, c.A), -c.Result) << Describe(c.B) << " vs " << Describe(c.A);
  }
  // The third argument makes case count. Just the inequality is checked, not which text comes
  // first.
  EXPECT_NE(hxSpreadSheetVarCompare(Variant("abc"), Variant("ABC"), true), 0);
  EXPECT_THROW(hxSpreadSheetVarCompare(Variant::Array(2), Variant(1)), EhxSpreadSheetError);
  EXPECT_THROW(hxSpreadSheetVarCompare(Variant("a"), Variant::Array(2)), EhxSpreadSheetError);

  EXPECT_TRUE(hxSpreadSheetVarIsEmpty(Variant::Null()));
  // An empty string is not an empty value here, although the comparison above treats the two as
  // equal.
  EXPECT_FALSE(hxSpreadSheetVarIsEmpty(Variant(QString())));
  // Booleans and dates count as numeric even though booleans have their own place in the ordering;
  // a text does not, even if it reads as a number.
  EXPECT_TRUE(hxSpreadSheetIsNumericValue(Variant(true)));
  EXPECT_TRUE(hxSpreadSheetIsNumericValue(Variant::FromDate(1)));
  EXPECT_FALSE(hxSpreadSheetIsNumericValue(Variant("1")));
}

TEST(ValueTexts, LocaleComparisonAndErrorLiterals)
{
  // Case is ignored letter by letter: "ß" is not expanded to "SS", so these two differ, while "Ä"
  // and "ä" in the next line match.
  EXPECT_TRUE(hxSpreadSheetSameText(QStringLiteral("Straße"), QStringLiteral("STRASSE")) == false);
  EXPECT_TRUE(hxSpreadSheetSameText(QStringLiteral("Ärger"), QStringLiteral("äRGER")));
  // By character code "B" (66) would come before "a" (97); the expected order is that of the
  // letters.
  EXPECT_EQ(hxSpreadSheetCompareText(QStringLiteral("apple"), QStringLiteral("Banana")), -1);
  EXPECT_EQ(hxSpreadSheetUpperCase(QStringLiteral("grün")), QStringLiteral("GRÜN"));

  EXPECT_EQ(hxSpreadSheetErrorCodeToString(ecNA), QStringLiteral("#N/A"));
  EXPECT_EQ(hxSpreadSheetErrorCodeToString(ecDivByZero), QStringLiteral("#DIV/0!"));
  EXPECT_EQ(hxSpreadSheetErrorCodeToString(ecNone), QString());
  // The empty text is a successful match for ecNone, the counterpart of the empty string that code
  // gives above. A caller therefore cannot take true to mean that an error was found.
  const std::pair<const char*, ThxSpreadSheetFormulaErrorCode> literals[] = {
    {"#n/a", ecNA}, {"", ecNone}, {"#NULL!", ecNull}, {"#ref!", ecRefErr}, {"#Name?", ecName}, {"#NUM!", ecNUM},
    {"#VALUE!", ecValue}};
  for (const auto& [text, code] : literals) {
    ThxSpreadSheetFormulaErrorCode result = ecDivByZero;
    EXPECT_TRUE(hxSpreadSheetTryStringToErrorCode(QString::fromLatin1(text), result)) << text;
    EXPECT_EQ(result, code) << text;
  }
  ThxSpreadSheetFormulaErrorCode unchanged = ecValue;
  // The whole text has to match, so the trailing blank makes it fail. The two failed calls must
  // leave the output variable as it was.
  EXPECT_FALSE(hxSpreadSheetTryStringToErrorCode(QStringLiteral("#N/A "), unchanged));
  EXPECT_FALSE(hxSpreadSheetTryStringToErrorCode(QStringLiteral("error"), unchanged));
  EXPECT_EQ(unchanged, ecValue);
}

// The error literals read without a translation match the ones the translation repository gives,
// and a translation set later takes over at once.
TEST(ValueTexts, ErrorLiteralsMatchTheRepositoryWithAndWithoutATranslation)
{
  // The plain way to the same answer: try the codes from ecNone to ecNA against the text the
  // repository gives now, and take the first match. On a miss the code is left unchanged, just as
  // the tested function must leave it.
  const auto reference = [](const QString& AText, ThxSpreadSheetFormulaErrorCode& ACode) {
    for (int code = ecNone; code <= ecNA; ++code)
      if (hxSpreadSheetSameText(AText, hxSpreadSheetErrorCodeToString(ThxSpreadSheetFormulaErrorCode(code)))) {
        ACode = ThxSpreadSheetFormulaErrorCode(code);
        return true;
      }
    return false;
  };
  // Holds default and translated literals in several cases along with near misses: a blank at
  // either end, a missing "!", and numbers. The same texts run in every state, so the German ones
  // must fail first, match later and fail again.
  const char* const texts[] = {"", " ", "0", "12", "-3.5", "1e5", "#", "#N/A", "#n/a", "#N/A ", " #N/A", "#NA", "#DIV/0!",
                               "#div/0!", "#DIV/0", "#NULL!", "#Null!", "#REF!", "#NAME?", "#NUM!", "#num!", "#VALUE!",
                               "#VALUE", "#WERT!", "#wert!", "#NV", "#nv", "Text 1-2", "TRUE", "#ÄRGER!", "#ärger!"};
  const auto compare = [&](const char* AWhen) {
    for (const char* text : texts) {
      const QString value = QString::fromUtf8(text);
      // Both start from the same code, so the comparison of codes is also valid for texts that
      // neither side recognises.
      ThxSpreadSheetFormulaErrorCode expected = ecDivByZero, actual = ecDivByZero;
      const bool expectedFound = reference(value, expected);
      EXPECT_EQ(hxSpreadSheetTryStringToErrorCode(value, actual), expectedFound) << AWhen << ": " << text;
      EXPECT_EQ(actual, expected) << AWhen << ": " << text;
    }
  };
  compare("untranslated");
  ThxResourceStringsMapLocalizer localizer;
  localizer.SetText(QStringLiteral("serValueError"), QStringLiteral("#WERT!"));
  localizer.SetText(QStringLiteral("serNAError"), QStringLiteral("#NV"));
  // A letter outside ASCII makes sure that case is ignored there too: "#ÄRGER!" and "#ärger!" both
  // have to match.
  localizer.SetText(QStringLiteral("serNumError"), QStringLiteral("#Ärger!"));
  hxResourceStringsRepository().SetLocalizer(&localizer);
  ThxSpreadSheetFormulaErrorCode translated = ecNone;
  const bool german = hxSpreadSheetTryStringToErrorCode(QStringLiteral("#wert!"), translated);
  ThxSpreadSheetFormulaErrorCode english = ecNone;
  // Once "#WERT!" stands for this error, the English literal is no longer recognised.
  const bool englishFound = hxSpreadSheetTryStringToErrorCode(QStringLiteral("#VALUE!"), english);
  compare("translated");
  hxResourceStringsRepository().SetLocalizer(nullptr);
  EXPECT_TRUE(german);
  EXPECT_EQ(translated, ecValue);
  EXPECT_FALSE(englishFound);
  // Taking the localizer out must count at once as well; an answer remembered from the translated
  // state would fail here.
  compare("untranslated again");
}

TEST(ValueVectors, ItemIndexAndZeroValues)
{
  // The 4 is no limit: seven items go in.
  ThxSpreadSheetSimpleVector vector(4);
  vector.Add(Variant(false));
  vector.Add(Variant("0"));
  vector.Add(Variant("abc"), ecNone);
  vector.Add(Variant("Apple pie"));
  vector.Add(Variant(0.0));
  vector.Add(Variant(true));
  // An item can carry an error code beside its value. It reports itself as an error, yet a search
  // for 7 still finds it at index 6.
  vector.Add(Variant(7), ecNA);
  EXPECT_EQ(vector.GetLength(), 7);
  EXPECT_TRUE(vector.GetItem(6).IsError());
  // Neither false at index 0 nor the text "0" at index 1 counts as zero; the number 0.0 at index 4
  // is the first.
  EXPECT_EQ(vector.GetFirstZeroValueIndex(), 4);
  EXPECT_EQ(vector.GetItemIndex(Variant("ABC"), false), 2);
  EXPECT_EQ(vector.GetItemIndex(Variant(true), false), 5);
  EXPECT_EQ(vector.GetItemIndex(Variant(0), false), 4);
  EXPECT_EQ(vector.GetItemIndex(Variant(7), false), 6);
  // With true, "*" stands for any run of characters and "?" for exactly one, and the pattern must
  // cover the whole text: "a?c" finds "abc", "a?" does not.
  EXPECT_EQ(vector.GetItemIndex(Variant("app*"), true), 3);
  EXPECT_EQ(vector.GetItemIndex(Variant("a?c"), true), 2);
  EXPECT_EQ(vector.GetItemIndex(Variant("a?"), true), -1);
  // Patterns are tried on texts alone, so "*" passes over false and stops at "0". For the same
  // reason the number 0 finds nothing in the next line.
  EXPECT_EQ(vector.GetItemIndex(Variant("*"), true), 1);
  EXPECT_EQ(vector.GetItemIndex(Variant(0), true), -1);
  EXPECT_EQ(vector.GetItemIndex(Variant("missing"), false), -1);
  // With false the search steps backwards, from 3 to 2.
  EXPECT_EQ(vector.GetNextItemIndex(3, false), 2);

  ThxSpreadSheetFormulaTokenDimension a, b;
  a.SetDimension(3, 4);
  EXPECT_EQ(a.Count(), 12);
  EXPECT_FALSE(a == b);
  b.SetDimension(3, 4);
  EXPECT_TRUE(a == b);
}

TEST(ValueAreaList, TextsEventsAndQueries)
{
  ThxSpreadSheetAreaList list;
  int changes = 0;
  list.SetOnChange([&changes](ThxSpreadSheetAreaList&) { ++changes; });
  list.AssignFromString(QStringLiteral("A1:B2;??;C3"));
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(list.ToString(), QStringLiteral("A1:B2;C3"));
  EXPECT_EQ(list.BoundingRect(), TRect(0, 0, 2, 2));
  EXPECT_TRUE(list.Contains(2, 2));
  // This cell lies inside the bounding rectangle but in neither A1:B2 nor C3, so the areas
  // themselves are asked.
  EXPECT_FALSE(list.Contains(2, 1));
  EXPECT_TRUE(list.Intersects(TRect(1, 1, 5, 5)));
  EXPECT_FALSE(list.Intersects(TRect(3, 0, 5, 5)));

  const auto clone = list.Clone();
  EXPECT_TRUE(clone->Equals(&list));
  // Changing the clone must not reach the list it came from.
  clone->Delete(0);
  EXPECT_FALSE(clone->Equals(&list));
  EXPECT_FALSE(list.Equals(nullptr));
  list.Assign(*clone);
  EXPECT_EQ(list.ToString(), QStringLiteral("C3"));
  // Leaves the notifications of Assign out of the count.
  changes = 0;
  list.Clear();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(list.BoundingRect(), hxSpreadSheetNullArea());
  list.AssignFromString(QStringLiteral("$A:$C;2:4;A1:XFD1048576"));
  // The dollar signs are not kept. Whole columns and whole rows are written in their short form,
  // the whole sheet by its two corner cells.
  EXPECT_EQ(list.ToString(), QStringLiteral("A:C;2:4;A1:XFD1048576"));
}

TEST(ValueUnits, EmuConversions)
{
  // A pixel is 914400 / 96 = 9525 EMU. 14287 is just under one and a half pixels and gives 1,
  // 14288 is just over and gives 2; negative values mirror this.
  const std::pair<qint64, int> pixels[] = {{9525, 1}, {14287, 1}, {14288, 2}, {-14288, -2}, {-14287, -1}, {0, 0},
                                           {914400, 96}};
  for (const auto& [emu, px] : pixels) EXPECT_EQ(hxSpreadSheetEMUToPixels(emu), px) << emu;
  EXPECT_FLOAT_EQ(hxSpreadSheetEMUToFloatPixels(14287), 1.4999475f);
  EXPECT_EQ(hxSpreadSheetPixelsToEMU(96), 914400);
  EXPECT_EQ(hxSpreadSheetFloatPixelsToEMU(1.5), 14288);  // 14287.5: halves to even
  EXPECT_EQ(hxSpreadSheetFloatPixelsToEMU(2.5), 23812);  // 23812.5
  // NaN has no integer value, so it is mapped to 0.
  EXPECT_EQ(hxSpreadSheetFloatPixelsToEMU(std::nan("")), 0);
  EXPECT_EQ(hxSpreadSheetEMURectToPixels(TRect(9525, 19050, 14288, -9525)), TRect(1, 2, 2, -1));
}

TEST(ValueAreas, Arithmetic)
{
  // Left, top, right, bottom, with both ends belonging to the area: a covers columns 1 to 3 and
  // rows 1 to 4.
  const TRect a(1, 1, 3, 4), b(2, 3, 6, 8);
  TRect r;
  hxSpreadSheetUnionAreas(a, b, r);
  // The union is the smallest rectangle around both, so it also takes in cells that lie in
  // neither.
  EXPECT_EQ(r, TRect(1, 1, 6, 8));
  EXPECT_TRUE(hxSpreadSheetIntersectAreas(a, b, r));
  EXPECT_EQ(r, TRect(2, 3, 3, 4));
  EXPECT_FALSE(hxSpreadSheetIntersectAreas(a, TRect(4, 1, 5, 1), r));
  // A failed intersection overwrites the result, so the rectangle from the call before does not
  // linger.
  EXPECT_EQ(r, hxSpreadSheetNullArea());
  EXPECT_TRUE(hxSpreadSheetAreasIntersect(a, TRect(3, 4, 3, 4)));  // one shared corner cell
  EXPECT_TRUE(hxSpreadSheetAreaContainsArea(a, TRect(1, 1, 3, 4)));
  EXPECT_FALSE(hxSpreadSheetAreaContainsArea(a, b));
  // Cells are given as row, then column, the reverse of a rectangle's order: row 4, column 3 is
  // the last cell of a, while row 3, column 4 is outside.
  EXPECT_TRUE(hxSpreadSheetAreaContainsCell(a, 4, 3));
  EXPECT_FALSE(hxSpreadSheetAreaContainsCell(a, 3, 4));
  // The last cell is start + size - 1: three columns from 2 end at 4, one row from 5 ends at 5.
  EXPECT_EQ(hxSpreadSheetAreaFromSize(TPoint(2, 5), QSize(3, 1)), TRect(2, 5, 4, 5));
  EXPECT_EQ(hxSpreadSheetAreaSize(a), QSize(3, 4));
  // Sides in the wrong order are swapped, then limited to the sheet: columns 5 and -3 become 0 to
  // 5, and the bottom hxMaxInt becomes the last row.
  hxSpreadSheetNormalizeArea(TRect(5, hxMaxInt, -3, 2), r);
  EXPECT_EQ(r, TRect(0, 2, 5, hxSpreadSheetMaxRowIndex));
  EXPECT_TRUE(hxSpreadSheetIsValidArea(TRect(0, 0, 0, 0)));
  EXPECT_FALSE(hxSpreadSheetIsValidArea(hxSpreadSheetInvalidArea()));
  EXPECT_FALSE(hxSpreadSheetIsValidArea(TRect(2, 0, 1, 0)));
  EXPECT_TRUE(hxSpreadSheetIsSingleCellArea(TRect(2, 3, 2, 3)));
  EXPECT_TRUE(hxSpreadSheetIsValidCellIndex(hxSpreadSheetMaxRowIndex, hxSpreadSheetMaxColumnIndex));
  // The count is one more than the highest index, so it is itself no valid row.
  EXPECT_FALSE(hxSpreadSheetIsValidRowIndex(hxSpreadSheetMaxRowCount));
  EXPECT_FALSE(hxSpreadSheetIsValidColumnIndex(-1));
  // A bottom of hxMaxInt, beyond the last row, still counts as reaching the end of the column.
  EXPECT_TRUE(hxSpreadSheetIsEntireColumn(TRect(2, 0, 2, hxMaxInt)));
  EXPECT_FALSE(hxSpreadSheetIsEntireRow(TRect(2, 0, 2, hxMaxInt)));
  EXPECT_TRUE(hxSpreadSheetIsEntireSheet(hxSpreadSheetEntireSheetArea()));
  EXPECT_TRUE(hxSpreadSheetIsEntireRowOrColumn(TRect(0, 7, hxSpreadSheetMaxColumnIndex, 9)));
  EXPECT_FALSE(hxSpreadSheetIsEntireRowOrColumn(a));
}

}  // namespace
