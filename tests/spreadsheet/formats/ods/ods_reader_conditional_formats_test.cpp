// Conditional formats of ODS tables: conditions, colour scales, data bars and icon sets as rules of
// the loaded sheet.
#include "tests/spreadsheet/formats/ods/ods_test_support.h"

#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_rules.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_scales.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/formats/ods/ods_conditional_formats.h"

#include <QDate>

#include <gtest/gtest.h>

#include <functional>

using namespace odstest;

namespace {

// The test documents keep this style among their common styles, and conditions refer to it by the
// name "Good". A cell that shows hxRGB(0, 255, 0) therefore proves that its rule found the style
// by name and took the fill from it.
const QByteArray kGoodStyle =
  "<style:style style:name=\"Good\" style:family=\"table-cell\"><style:table-cell-properties fo:background-color=\"#00ff00\"/>"
  "</style:style>";

// A sheet "Sheet1" with the values 1..4 in A1:A4 and the formats.
std::unique_ptr<ThxCustomSpreadSheet> LoadFormats(const QByteArray& AFormats, QStringList& AWarnings, const QByteArray& AMoreTables = {})
{
  // Each value gets a row of its own with a single cell, so only column A is filled. Conditions
  // that point at B1, B2 or C1 refer to empty cells, which is enough where only the converted
  // formula text is compared.
  QByteArray rows;
  for (int i = 1; i <= 4; ++i)
    rows += "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"" + QByteArray::number(i) +
            "\"/></table:table-row>";
  // The formats follow the rows inside the table element, and AMoreTables follows the closed
  // table. A sheet passed there comes after the formats that may name it.
  Package package;
  package.Styles = kGoodStyle;
  package.Body = "<table:table table:name=\"Sheet1\">" + rows + "<calcext:conditional-formats>" + AFormats +
                 "</calcext:conditional-formats></table:table>" + AMoreTables;
  return LoadWithWarnings(package.Build(), AWarnings);
}

// Both arguments go into the XML as they are, so they must already be escaped. ATarget may be
// several ranges separated by spaces, and AEntries may hold several entries, each of which can
// become a rule.
QByteArray Format(const QByteArray& ATarget, const QByteArray& AEntries)
{
  return "<calcext:conditional-format calcext:target-range-address=\"" + ATarget + "\">" + AEntries + "</calcext:conditional-format>";
}

// AValue lands inside a quoted attribute, so callers write &gt;, &lt; and &quot; for the
// characters themselves. ABase is the cell for which the relative references in AValue are
// written; it need not be the first cell of the target.
QByteArray Condition(const QByteArray& AValue, const QByteArray& ABase = "Sheet1.A1")
{
  return "<calcext:condition calcext:apply-style-name=\"Good\" calcext:value=\"" + AValue + "\" calcext:base-cell-address=\"" + ABase +
         "\"/>";
}

// The reference points into the loaded sheet, so the sheet must be kept alive for as long as the
// result is used.
ThxSpreadSheetConditionalFormatting& Formatting(ThxCustomSpreadSheet& S) { return Table(S)->ConditionalFormatting(); }

}  // namespace

// Each case loads a document of its own with one condition over A1:A4. The converted formulas are
// compared as text: the reference brackets are gone, argument separators are commas and a leading
// "=" is added, as in SUM([.B1];2) becoming =SUM(B1,2).
TEST(ODSConditionalFormats, ConditionsBecomeRules)
{
  using TCellIs = ThxSpreadSheetConditionalFormattingRuleCellIs;
  struct Case {
    QByteArray Value;
    QString ClassName;  // empty: no rule
    // Held as an int so that rows for other kinds of rule can put 0 here; it is compared only when
    // the rule turns out to be a cell-is rule.
    int Operator;       // cell-is rules
    // Expression2 is filled only by the two range conditions, between and not-between. For the
    // other cell-is conditions the test demands that it stays empty.
    QString Expression, Expression2;
  } cases[] = {
    {"&gt;=10", "ThxSpreadSheetConditionalFormattingRuleCellIs", cicoGreaterThanOrEqual, "=10", ""},
    {"!=0", "ThxSpreadSheetConditionalFormattingRuleCellIs", cicoNotEqual, "=0", ""},
    {"=&quot;abc&quot;", "ThxSpreadSheetConditionalFormattingRuleCellIs", cicoEqual, "=\"abc\"", ""},
    {"&lt;[.B1]", "ThxSpreadSheetConditionalFormattingRuleCellIs", cicoLessThan, "=B1", ""},
    {"between(1,5)", "ThxSpreadSheetConditionalFormattingRuleCellIs", cicoBetween, "=1", "=5"},
    {"not-between(SUM([.B1];2),[.C1])", "ThxSpreadSheetConditionalFormattingRuleCellIs", cicoNotBetween, "=SUM(B1,2)", "=C1"},
    {"between(1)", "", 0, "", ""},
    // The reference is written for the base cell A2 and moves to the rule's anchor A1.
    {"formula-is([.B2]&gt;0)", "ThxSpreadSheetConditionalFormattingRuleExpression", 0, "=B1>0", ""},
    {"formula-is([$Sheet1.$B$2]&gt;0)", "ThxSpreadSheetConditionalFormattingRuleExpression", 0, "=Sheet1!$B$2>0", ""},
    {"duplicate", "ThxSpreadSheetConditionalFormattingRuleDuplicateValues", 0, "", ""},
    {"unique", "ThxSpreadSheetConditionalFormattingRuleUniqueValues", 0, "", ""},
    {"above-equal-average", "ThxSpreadSheetConditionalFormattingRuleAboveOrBelowAverage", 0, "", ""},
    {"top(3)", "ThxSpreadSheetConditionalFormattingRuleTopBottomValues", 0, "", ""},
    {"top-elements(3)", "ThxSpreadSheetConditionalFormattingRuleTopBottomValues", 0, "", ""},
    // Text and error conditions test the rule's anchor cell through a formula.
    {"begins-with(&quot;a&quot;)", "ThxSpreadSheetConditionalFormattingRuleExpression", 0, "=LEFT(A1,LEN(\"a\"))=\"a\"", ""},
    {"not-contains-text([.B1])", "ThxSpreadSheetConditionalFormattingRuleExpression", 0, "=ISERROR(SEARCH(B1,A1))", ""},
    {"is-no-error", "ThxSpreadSheetConditionalFormattingRuleExpression", 0, "=NOT(ISERROR(A1))", ""},
    {"contains-text(1,2)", "", 0, "", ""},
    {"is-blank", "", 0, "", ""},
  };
  // A failed ASSERT inside the loop leaves the whole test, so later cases do not run. The trace
  // names the condition that was being checked.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value.constData());
    QStringList warnings;
    // Only formula-is cases use a base other than the anchor. From A2, [.B2] means one column
    // right in the same row, which from A1 is B1; the absolute $B$2 must not move with it.
    const QByteArray base = c.Value.startsWith("formula-is") ? "Sheet1.A2" : "Sheet1.A1";
    auto S = LoadFormats(Format("Sheet1.A1:Sheet1.A4", Condition(c.Value, base)), warnings);
    ThxSpreadSheetConditionalFormatting& formatting = Formatting(*S);
    // These cases have a wrong number of parameters, such as between(1), or a condition that has
    // no rule. Only the absence of a rule is checked, not the warnings.
    if (c.ClassName.isEmpty()) {
      EXPECT_EQ(formatting.RuleCount(), 0);
      continue;
    }
    // Must be an ASSERT, as the lines below take rule 0 without a further check. The joined
    // warnings tell why the reader left a condition out.
    ASSERT_EQ(formatting.RuleCount(), 1) << warnings.join(u'|').toStdString();
    ThxSpreadSheetCustomConditionalFormattingRule* rule = formatting.Rules(0);
    EXPECT_EQ(rule->ClassName(), c.ClassName);
    // The rectangle is left, top, right, bottom, counted from zero with both ends included, so (0,
    // 0, 0, 3) is A1:A4.
    EXPECT_EQ(rule->Area(), TRect(0, 0, 0, 3));
    auto* styled = dynamic_cast<ThxSpreadSheetConditionalFormattingRuleStyleBased*>(rule);
    ASSERT_NE(styled, nullptr);
    ASSERT_NE(styled->Style().Handle()->Brush(), nullptr);
    EXPECT_EQ(styled->Style().Handle()->Brush()->BackgroundColor(), hxRGB(0, 255, 0));
    // The operator and the second expression are looked at only for rules that pass both casts.
    // Rules that fail the outer one, such as duplicate or top(3), are checked by class, area and
    // style alone.
    if (auto* expression = dynamic_cast<ThxSpreadSheetConditionalFormattingRuleExpression*>(rule)) {
      EXPECT_EQ(expression->Expression(), c.Expression);
      if (auto* cellIs = dynamic_cast<TCellIs*>(rule)) {
        EXPECT_EQ(int(cellIs->ComparisonOperator()), c.Operator);
        EXPECT_EQ(cellIs->Expression2(), c.Expression2);
      }
    }
  }
}

// Puts four entries in one format, which gives four rules in the order of the entries. The checks
// below find each rule by that index.
TEST(ODSConditionalFormats, RanksAndAverages)
{
  QStringList warnings;
  auto S = LoadFormats(Format("Sheet1.A1:Sheet1.A4", Condition("top(3)") + Condition("bottom-percent(20)") + Condition("top(x)") +
                                                         Condition("below-average")),
                       warnings);
  ThxSpreadSheetConditionalFormatting& formatting = Formatting(*S);
  ASSERT_EQ(formatting.RuleCount(), 4);
  // The expected settings of the first three rules. The third belongs to top(x), whose parameter
  // is no number: the rule is still made, with a rank of 10.
  struct Rank {
    ThxSpreadSheetConditionalFormattingRuleTopBottomValuesDirection Direction;
    ThxSpreadSheetConditionalFormattingRuleTopBottomValuesValueType ValueType;
    int Value;
  } ranks[] = {{tbvdTop, tbvvtRank, 3}, {tbvdBottom, tbvvtPercent, 20}, {tbvdTop, tbvvtRank, 10}};
  // Stops at 3 because the last rule is of another class and is checked after the loop.
  for (int i = 0; i < 3; ++i) {
    auto* rule = dynamic_cast<ThxSpreadSheetConditionalFormattingRuleTopBottomValues*>(formatting.Rules(i));
    ASSERT_NE(rule, nullptr) << i;
    EXPECT_EQ(rule->Direction(), ranks[i].Direction) << i;
    EXPECT_EQ(rule->ValueType(), ranks[i].ValueType) << i;
    EXPECT_EQ(rule->Value(), ranks[i].Value) << i;
  }
  auto* average = dynamic_cast<ThxSpreadSheetConditionalFormattingRuleAboveOrBelowAverage*>(formatting.Rules(3));
  ASSERT_NE(average, nullptr);
  // The plain below-average condition must exclude the average itself, so the strict operator is
  // expected.
  EXPECT_EQ(average->ComparisonOperator(), abacoBelowAverage);
}

TEST(ODSConditionalFormats, ScalesBarsAndIconSets)
{
  // Five formats over the same cells, kept in this order because the checks reach the rules by
  // index. The one with four colour entries gives nothing, so four rules remain.
  const QByteArray formats =
    Format("Sheet1.A1:Sheet1.A4",
           "<calcext:color-scale><calcext:color-scale-entry calcext:value=\"0\" calcext:type=\"minimum\" calcext:color=\"#ff0000\"/>"
           "<calcext:color-scale-entry calcext:value=\"50\" calcext:type=\"percentile\" calcext:color=\"#ffff00\"/>"
           "<calcext:color-scale-entry calcext:value=\"[.A1]*2\" calcext:type=\"formula\" calcext:color=\"#00ff00\"/></calcext:color-scale>") +
    Format("Sheet1.A1:Sheet1.A4", "<calcext:data-bar calcext:axis-position=\"middle\" calcext:negative-color=\"#0000ff\">"
                                  "<calcext:formatting-entry calcext:value=\"0\" calcext:type=\"auto-minimum\"/>"
                                  "<calcext:formatting-entry calcext:value=\"7.5\" calcext:type=\"number\"/></calcext:data-bar>") +
    Format("Sheet1.A1:Sheet1.A4", "<calcext:icon-set calcext:icon-set-type=\"3Arrows\">"
                                  "<calcext:formatting-entry calcext:value=\"0\" calcext:type=\"percent\"/>"
                                  "<calcext:formatting-entry calcext:value=\"33\" calcext:type=\"percent\"/>"
                                  "<calcext:formatting-entry calcext:value=\"67\" calcext:type=\"percent\"/></calcext:icon-set>") +
    // Four colour-scale entries make no rule; an icon set with too few entries keeps its stops' defaults.
    Format("Sheet1.A1:Sheet1.A4", "<calcext:color-scale><calcext:color-scale-entry/><calcext:color-scale-entry/><calcext:color-scale-entry/>"
                                  "<calcext:color-scale-entry/></calcext:color-scale>") +
    Format("Sheet1.A1:Sheet1.A4", "<calcext:icon-set calcext:icon-set-type=\"4Rating\">"
                                  "<calcext:formatting-entry calcext:value=\"0\" calcext:type=\"percent\"/></calcext:icon-set>");
  QStringList warnings;
  auto S = LoadFormats(formats, warnings);
  ThxSpreadSheetConditionalFormatting& formatting = Formatting(*S);
  ASSERT_EQ(formatting.RuleCount(), 4) << warnings.join(u'|').toStdString();

  // The number of entries picks the class: three entries ask for the three-colour rule, with the
  // entries taken in order as minimum, middle and maximum.
  auto* scale = dynamic_cast<ThxSpreadSheetConditionalFormattingRuleThreeColorScale*>(formatting.Rules(0));
  ASSERT_NE(scale, nullptr);
  // An entry of type "minimum" follows the lowest value in the range, so its kind is checked and
  // the "0" written in its value attribute is not.
  EXPECT_EQ(scale->MinValue()->ValueType(), cssvtLimitValue);
  EXPECT_EQ(scale->MinValue()->Color(), hxRGB(255, 0, 0));
  EXPECT_EQ(scale->MiddleValue()->ValueType(), cssvtPercentile);
  EXPECT_EQ(scale->MiddleValue()->Value().ToString(), QStringLiteral("50"));
  EXPECT_EQ(scale->MaxValue()->ValueType(), cssvtFormula);
  // A formula entry is converted like a condition: [.A1]*2 loses its brackets and gains "=". The
  // percentile above keeps its bare number.
  EXPECT_EQ(scale->MaxValue()->Value().ToString(), QStringLiteral("=A1*2"));
  EXPECT_EQ(scale->MaxValue()->Color(), hxRGB(0, 255, 0));

  auto* bar = dynamic_cast<ThxSpreadSheetConditionalFormattingRuleDataBar*>(formatting.Rules(1));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Style().AxisPosition(), dbapMidpoint);
  EXPECT_EQ(bar->Style().NegativeBarColor(), hxRGB(0, 0, 255));
  // The XML gives neither a positive colour nor an axis colour. This line and the next pin what
  // the bar shows when those attributes are absent.
  EXPECT_EQ(bar->Style().PositiveBarColor(), hxRGB(0, 139, 239));
  EXPECT_EQ(bar->Style().AxisColor(), clNone);
  // auto-minimum ends up as the same kind of limit as "minimum" in the colour scale, while the
  // other end keeps its fixed number.
  EXPECT_EQ(bar->MinValue()->ValueType(), cssvtLimitValue);
  EXPECT_EQ(bar->MaxValue()->ValueType(), cssvtValue);
  EXPECT_DOUBLE_EQ(bar->MaxValue()->Value().ToDouble(), 7.5);

  auto* icons = dynamic_cast<ThxSpreadSheetConditionalFormattingRuleIconSet*>(formatting.Rules(2));
  ASSERT_NE(icons, nullptr);
  EXPECT_EQ(icons->PresetName(), QStringLiteral("3Arrows"));
  // Asserted before the stops are indexed. Three entries make stops 0 to 2, so stop 2 carries the
  // 67 of the last entry.
  ASSERT_EQ(icons->StopCount(), 3);
  EXPECT_EQ(icons->Stop(1)->ValueType(), cssvtPercent);
  EXPECT_EQ(icons->Stop(2)->Value().ToString(), QStringLiteral("67"));
  // This warning comes from the 4Rating set, which has one entry for its icons. It is reported but
  // the rule is kept, and that rule is the fourth one counted above.
  EXPECT_TRUE(warnings.join(u'|').contains(QStringLiteral("fewer entries"))) << warnings.join(u'|').toStdString();
}

// Checks how a target address turns into areas. The condition is "duplicate" throughout, since it
// has no parameters or references that could affect the result.
TEST(ODSConditionalFormats, TargetRanges)
{
  // Areas are zero-based and inclusive, column before row: $C$3 gives (2, 2, 2, 2). In the quoted
  // sheet name the dot belongs to the name, so the cell part must be found after the closing
  // quote. No sheet of that name is in the document, yet the rule is still expected in the table
  // that holds the format.
  struct Case {
    QByteArray Target;
    std::vector<TRect> Areas;  // empty: no rule
  } cases[] = {
    {"Sheet1.A1:Sheet1.B10", {TRect(0, 0, 1, 9)}},
    {"$Sheet1.$C$3", {TRect(2, 2, 2, 2)}},
    // A list of ranges gives one area per range.
    {"Sheet1.A1:Sheet1.A4 Sheet1.C1:Sheet1.C2", {TRect(0, 0, 0, 3), TRect(2, 0, 2, 1)}},
    {"'My sheet.x'.B2:'My sheet.x'.B3", {TRect(1, 1, 1, 2)}},
    {"Sheet1.nothing", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Target.constData());
    QStringList warnings;
    auto S = LoadFormats(Format(c.Target, Condition("duplicate")), warnings);
    ThxSpreadSheetConditionalFormatting& formatting = Formatting(*S);
    // An address that names no cell must drop the format with exactly one warning, rather than
    // leave a rule without an area.
    if (c.Areas.empty()) {
      EXPECT_EQ(formatting.RuleCount(), 0);
      EXPECT_EQ(warnings.size(), 1);
      continue;
    }
    ASSERT_EQ(formatting.RuleCount(), 1);
    const ThxSpreadSheetAreaList& areas = formatting.Rules(0)->Areas();
    // The counts must agree before the loop, which uses one index for both lists. The order of the
    // areas is that of the ranges in the address.
    ASSERT_EQ(areas.Count(), int(c.Areas.size()));
    for (int i = 0; i < areas.Count(); ++i) EXPECT_EQ(areas[i], c.Areas[std::size_t(i)]) << i;
  }
}

TEST(ODSConditionalFormats, FormulasNameLaterSheetsAndBadOnesAreDropped)
{
  QStringList warnings;
  // This table is written after Sheet1, so the sheet does not come until after the formula that
  // names it.
  const QByteArray later = "<table:table table:name=\"Later\"><table:table-row><table:table-cell office:value-type=\"float\" "
                           "office:value=\"2\"/></table:table-row></table:table>";
  // The first condition is a valid reference to the later sheet. The second unescapes to
  // SUM([.A1]>>), which cannot be parsed as a formula.
  auto S = LoadFormats(Format("Sheet1.A1:Sheet1.A4", Condition("&gt;[$Later.$A$1]") + Condition("formula-is(SUM([.A1]&gt;&gt;))")), warnings,
                       later);
  ThxSpreadSheetConditionalFormatting& formatting = Formatting(*S);
  ASSERT_EQ(formatting.RuleCount(), 1) << warnings.join(u'|').toStdString();
  // The only rule left must be the first condition, with the sheet name kept in its formula. The
  // cast is unchecked and relies on that.
  EXPECT_EQ(static_cast<ThxSpreadSheetConditionalFormattingRuleCellIs*>(formatting.Rules(0))->Expression(), QStringLiteral("=Later!$A$1"));
  // One warning in all: it has to come from the broken formula, and the forward reference must not
  // cause another.
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings[0].contains(QStringLiteral("formula-is"))) << warnings[0].toStdString();
}

// Parameters are split only at commas on the outer level. Commas inside quotes, brackets or braces
// belong to the parameter, as do those nested in a call.
TEST(ODSConditionalFormats, ExtractParams)
{
  using P = ThxSpreadSheetODSReaderConditionalFormatParser;
  EXPECT_EQ(P::ExtractParams(u"1,5"), QStringList({"1", "5"}));
  // The semicolon inside SUM stays, because it separates arguments of the function and not of the
  // condition. The quoted "a,b" stays whole with its quotes, giving two parameters and not three.
  EXPECT_EQ(P::ExtractParams(u"SUM([.A1];2),\"a,b\""), QStringList({"SUM([.A1];2)", "\"a,b\""}));
  EXPECT_EQ(P::ExtractParams(u"['a,b'.A1],{1,2}"), QStringList({"['a,b'.A1]", "{1,2}"}));
  // Empty input gives an empty list, not a list holding one empty string, so a count of the
  // parameters is zero.
  EXPECT_EQ(P::ExtractParams(u""), QStringList());
}

// Compares the colours the loaded rules show with predicates written out here. The dates are built
// around the current day, because the periods move with it.
TEST(ODSConditionalFormats, DatePeriodsCountFromToday)
{
  const QDate today = QDate::currentDate();
  // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so the remainder is the number of days
  // since Sunday. A Wednesday goes back 3 days, and a Sunday goes back 0 and starts its own week.
  const QDate weekStart = today.addDays(-(today.dayOfWeek() % 7));  // weeks start on Sunday
  // The year is compared too, or January of one year would match January of the next. Callers
  // shift by addMonths, which shortens a day that does not exist: 31 March less one month is the
  // last day of February, still in the right month.
  auto sameMonth = [](const QDate& A, const QDate& B) { return A.year() == B.year() && A.month() == B.month(); };
  // The predicates capture the dates above by reference, so they may be used only within this
  // test. last-7-days includes today and the six days before it: offset -6 is in, -7 is out.
  const struct Period {
    QByteArray Name;
    std::function<bool(const QDate&)> Holds;
  } periods[] = {
    {"today", [&](const QDate& D) { return D == today; }},
    {"yesterday", [&](const QDate& D) { return D == today.addDays(-1); }},
    {"tomorrow", [&](const QDate& D) { return D == today.addDays(1); }},
    {"last-7-days", [&](const QDate& D) { return D > today.addDays(-7) && D <= today; }},
    {"this-week", [&](const QDate& D) { return D >= weekStart && D < weekStart.addDays(7); }},
    {"last-week", [&](const QDate& D) { return D >= weekStart.addDays(-7) && D < weekStart; }},
    {"next-week", [&](const QDate& D) { return D >= weekStart.addDays(7) && D < weekStart.addDays(14); }},
    {"this-month", [&](const QDate& D) { return sameMonth(D, today); }},
    {"last-month", [&](const QDate& D) { return sameMonth(D, today.addMonths(-1)); }},
    {"next-month", [&](const QDate& D) { return sameMonth(D, today.addMonths(1)); }},
    {"this-year", [&](const QDate& D) { return D.year() == today.year(); }},
    {"last-year", [&](const QDate& D) { return D.year() == today.year() - 1; }},
    {"next-year", [&](const QDate& D) { return D.year() == today.year() + 1; }},
  };
  // The offsets sit close around the edges of days and weeks, such as -8, -7 and -6, and reach far
  // enough for neighbouring months. 400 days is more than a year, so those two dates are never in
  // the current year.
  const int offsets[] = {-400, -40, -31, -14, -8, -7, -6, -1, 0, 1, 2, 6, 7, 8, 14, 31, 40, 400};
  QByteArray rows;
  // One row per offset, in column A. The time of 15:30 gives the cells a fraction of a day, so a
  // rule that compared the whole value with a date would miss them.
  for (int offset : offsets)
    rows += "<table:table-row><table:table-cell office:value-type=\"date\" office:date-value=\"" +
            today.addDays(offset).toString(Qt::ISODate).toLatin1() + "T15:30:00\"/></table:table-row>";
  // A text in the last row is no date of any period.
  rows += "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>today</text:p></table:table-cell></table:table-row>";
  // Also the zero-based row of the text cell, which follows the dates. With 18 offsets the target
  // is A1:A19, so the text is inside the rule's area.
  const int count = int(std::size(offsets));
  for (const Period& period : periods) {
    SCOPED_TRACE(period.Name.constData());
    // A fresh document for each period keeps the other periods' rules from colouring the cells.
    // The entry is written out because date-is names its style and period in attributes other than
    // those Condition() writes.
    Package package;
    package.Styles = kGoodStyle;
    package.Body = "<table:table table:name=\"Sheet1\">" + rows + "<calcext:conditional-formats>" +
                   Format("Sheet1.A1:Sheet1.A" + QByteArray::number(count + 1),
                          "<calcext:date-is calcext:style=\"Good\" calcext:date=\"" + period.Name + "\"/>") +
                   "</calcext:conditional-formats></table:table>";
    QStringList warnings;
    auto S = LoadWithWarnings(package.Build(), warnings);
    ASSERT_EQ(Formatting(*S).RuleCount(), 1) << warnings.join(u'|').toStdString();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'|').toStdString();
    // Comparing two booleans checks both directions: a date in the period must be green, and a
    // date outside it must not be.
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(ShownBackground(Table(*S), i, 0) == hxRGB(0, 255, 0), period.Holds(today.addDays(offsets[i]))) << "day " << offsets[i];
    EXPECT_NE(ShownBackground(Table(*S), count, 0), hxRGB(0, 255, 0));
  }
}

namespace {

// Cell styles with conditions in the older form, on cells as LibreOffice lays them out: styles
// given by the columns, a repeated row, a cell that names the default style.
Package StyleMapsPackage(const QByteArray& AFormats = {})
{
  // ce1 carries two conditions, ce2 a formula relative to C1, and ce3 a condition that no rule can
  // express. The styles they apply, Good and Bad, are common styles, while the conditions sit in
  // automatic ones.
  Package package;
  package.Styles = kGoodStyle + "<style:style style:name=\"Bad\" style:family=\"table-cell\"><style:table-cell-properties "
                                "fo:background-color=\"#ff0000\"/></style:style>";
  package.AutomaticStyles =
    "<style:style style:name=\"ce1\" style:family=\"table-cell\">"
    "<style:map style:condition=\"cell-content()&gt;5\" style:apply-style-name=\"Bad\" style:base-cell-address=\"Sheet1.A1\"/>"
    "<style:map style:condition=\"cell-content-is-between(1,3)\" style:apply-style-name=\"Good\" style:base-cell-address=\"Sheet1.A1\"/>"
    "</style:style>"
    "<style:style style:name=\"ce2\" style:family=\"table-cell\">"
    "<style:map style:condition=\"is-true-formula([.A1]&gt;[.B1])\" style:apply-style-name=\"Good\" style:base-cell-address=\"Sheet1.C1\"/>"
    "</style:style>"
    "<style:style style:name=\"ce3\" style:family=\"table-cell\">"
    "<style:map style:condition=\"cell-content-is-whole-number()\" style:apply-style-name=\"Good\" style:base-cell-address=\"Sheet1.D5\"/>"
    "</style:style>";
  // Makes a cell that names no style, so it takes its column's default. The sheet has 7 and 2 in
  // row 1, 9 and 9 in rows 2 and 3, 9 and 1 in row 4, and 1 in D5 alone. A4 and C4 name Default
  // and so step out of their columns' styles.
  auto number = [](int AValue) { return "<table:table-cell office:value-type=\"float\" office:value=\"" + QByteArray::number(AValue) + "\"/>"; };
  package.Body = "<table:table table:name=\"Sheet1\">"
                 "<table:table-column table:number-columns-repeated=\"2\" table:default-cell-style-name=\"ce1\"/>"
                 "<table:table-column table:default-cell-style-name=\"ce2\"/><table:table-column/>"
                 "<table:table-row>" + number(7) + number(2) + "<table:table-cell/></table:table-row>"
                 "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell table:number-columns-repeated=\"2\" "
                 "office:value-type=\"float\" office:value=\"9\"/><table:table-cell/></table:table-row>"
                 "<table:table-row><table:table-cell table:style-name=\"Default\" office:value-type=\"float\" office:value=\"9\"/>" +
                 number(1) + "<table:table-cell table:style-name=\"Default\"/></table:table-row>"
                 "<table:table-row><table:table-cell table:number-columns-repeated=\"3\"/><table:table-cell table:style-name=\"ce3\" "
                 "office:value-type=\"float\" office:value=\"1\"/></table:table-row>" +
                 AFormats + "</table:table>";
  return package;
}

}  // namespace

TEST(ODSConditionalFormats, StyleMapsBecomeRulesOverTheCellsOfTheirStyles)
{
  QStringList warnings;
  auto S = LoadWithWarnings(StyleMapsPackage().Build(), warnings);
  ThxSpreadSheetConditionalFormatting& formatting = Formatting(*S);
  // Two rules come from ce1 and one from ce2; ce3 gives none.
  ASSERT_EQ(formatting.RuleCount(), 3) << warnings.join(u'|').toStdString();
  // The cells of each style make one area where they can: the style's rows and columns as one.
  auto areas = [&](int AIndex) { return formatting.Rules(AIndex)->Areas().ToString(); };
  // Row 5's cells without a style of their own show their columns' styles.
  EXPECT_EQ(areas(0), QStringLiteral("A1:B3;B4;A5:B5"));
  // Both conditions of ce1 belong to the same cells. A4 is missing from them because it names
  // Default, which leaves B4 as a piece of its own; C4 splits the area of ce2 in the same way.
  EXPECT_EQ(areas(1), areas(0));
  EXPECT_EQ(areas(2), QStringLiteral("C1:C3;C5"));
  // Conditions of one style keep their order, so the second rule is the between condition.
  auto* between = dynamic_cast<ThxSpreadSheetConditionalFormattingRuleCellIs*>(formatting.Rules(1));
  ASSERT_NE(between, nullptr);
  EXPECT_EQ(between->ComparisonOperator(), cicoBetween);
  // A condition of no rule's kind: one warning.
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings[0].contains(QStringLiteral("conditions"))) << warnings[0].toStdString();

  // Colours the cells should show. No value is both over 5 and between 1 and 3, so the order of
  // ce1's rules does not matter here. clDefault means that no rule paints the cell, either because
  // it is outside the areas or because its condition is false.
  const TColor good = hxRGB(0, 255, 0), bad = hxRGB(255, 0, 0);
  struct Shown {
    int Row, Column;
    TColor Color;
  } shown[] = {
    {0, 0, bad},     // 7 > 5
    {0, 1, good},    // 2 between 1 and 3
    {1, 0, bad},     // 9, a repeated row
    {2, 1, bad},     // 9, its copy
    {3, 0, clDefault},  // 9 in the default style
    {3, 1, good},    // 1 in the column's style
    {0, 2, good},    // A1 > B1, written for C1
    {1, 2, clDefault},  // A2 > B2 is not
    {4, 3, clDefault},  // the condition that was left out
  };
  for (const Shown& s : shown) EXPECT_EQ(ShownBackground(Table(*S), s.Row, s.Column), s.Color) << s.Row << "," << s.Column;
}

TEST(ODSConditionalFormats, StyleMapsOfARowsDefaultAreOverTheColumnsOnItsCells)
{
  // Columns of a style that paints values over 5 red, a first row whose default paints them green,
  // and a cell of the Default style ending each row; LibreOffice makes the green rule over A1:B1
  // and the red one over A2:B2.
  Package package;
  package.Styles = kGoodStyle + "<style:style style:name=\"Default\" style:family=\"table-cell\"/><style:style style:name=\"Bad\" "
                                "style:family=\"table-cell\"><style:table-cell-properties fo:background-color=\"#ff0000\"/></style:style>";
  package.AutomaticStyles =
    "<style:style style:name=\"ce1\" style:family=\"table-cell\"><style:map style:condition=\"cell-content()&gt;5\" "
    "style:apply-style-name=\"Bad\" style:base-cell-address=\"Sheet1.A1\"/></style:style>"
    "<style:style style:name=\"ce2\" style:family=\"table-cell\"><style:map style:condition=\"cell-content()&gt;5\" "
    "style:apply-style-name=\"Good\" style:base-cell-address=\"Sheet1.A1\"/></style:style>";
  // Both rows use the same cells, all with 7, so the condition over 5 holds everywhere. Any
  // difference in colour must come from the style that applies, not from the value.
  const QByteArray cells = "<table:table-cell office:value-type=\"float\" office:value=\"7\" table:number-columns-repeated=\"2\"/>"
                           "<table:table-cell table:style-name=\"Default\" office:value-type=\"float\" office:value=\"7\"/>";
  package.Body = "<table:table table:name=\"Sheet1\"><table:table-column table:number-columns-repeated=\"2\" "
                 "table:default-cell-style-name=\"ce1\"/><table:table-column/><table:table-row table:default-cell-style-name=\"ce2\">" +
                 cells +
                 "</table:table-row><table:table-row>" + cells + "</table:table-row></table:table>";
  auto S = Load(package.Build());
  ThxSpreadSheetConditionalFormatting& formatting = Formatting(*S);
  ASSERT_EQ(formatting.RuleCount(), 2);
  // The areas are sorted before they are compared, so the test does not depend on which style's
  // rule comes first.
  QStringList areas;
  for (int index = 0; index < 2; ++index) areas << formatting.Rules(index)->Areas().ToString();
  areas.sort();
  EXPECT_EQ(areas.join(u' '), QStringLiteral("A1:B1 A2:B2"));
  // A1 satisfies both styles' conditions, and green shows that the row's default replaced the
  // column's. The second row has no default of its own, so B2 falls back to the column and is red.
  EXPECT_EQ(ShownBackground(Table(*S), 0, 0), hxRGB(0, 255, 0));
  EXPECT_EQ(ShownBackground(Table(*S), 1, 1), hxRGB(255, 0, 0));
}

TEST(ODSConditionalFormats, StyleMapsGiveWayToTheNewerFormInTheirTable)
{
  // LibreOffice writes simple conditions both ways; the table's conditional formats hold them all.
  QStringList warnings;
  // The same styles as in StyleMapsBecomeRulesOverTheCellsOfTheirStyles, now with a table that
  // also has conditional formats of its own.
  auto S = LoadWithWarnings(
    StyleMapsPackage("<calcext:conditional-formats>" + Format("Sheet1.A1:Sheet1.B3", Condition("&gt;5")) + "</calcext:conditional-formats>")
      .Build(),
    warnings);
  // One rule in place of the three the styles would give: the style conditions are left out
  // entirely, not merged. The area is the format's own range, without B4 and A5:B5.
  ASSERT_EQ(Formatting(*S).RuleCount(), 1);
  EXPECT_EQ(Formatting(*S).Rules(0)->Areas().ToString(), QStringLiteral("A1:B3"));
  // The unsupported condition of ce3 causes no warning here, since the styles' conditions are not
  // used for this table.
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'|').toStdString();
}
