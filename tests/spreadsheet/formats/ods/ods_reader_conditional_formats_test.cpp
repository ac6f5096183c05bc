// Conditional formats of ODS tables: conditions, colour scales, data bars and icon sets as rules of
// the loaded sheet.
#include "tests/spreadsheet/formats/ods/ods_test_support.h"

#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_rules.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_scales.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/formats/ods/ods_conditional_formats.h"

#include <gtest/gtest.h>

using namespace odstest;

namespace {

const QByteArray kGoodStyle =
  "<style:style style:name=\"Good\" style:family=\"table-cell\"><style:table-cell-properties fo:background-color=\"#00ff00\"/>"
  "</style:style>";

// A sheet "Sheet1" with the values 1..4 in A1:A4 and the formats.
std::unique_ptr<ThxCustomSpreadSheet> LoadFormats(const QByteArray& AFormats, QStringList& AWarnings, const QByteArray& AMoreTables = {})
{
  QByteArray rows;
  for (int i = 1; i <= 4; ++i)
    rows += "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"" + QByteArray::number(i) +
            "\"/></table:table-row>";
  Package package;
  package.Styles = kGoodStyle;
  package.Body = "<table:table table:name=\"Sheet1\">" + rows + "<calcext:conditional-formats>" + AFormats +
                 "</calcext:conditional-formats></table:table>" + AMoreTables;
  return LoadWithWarnings(package.Build(), AWarnings);
}

QByteArray Format(const QByteArray& ATarget, const QByteArray& AEntries)
{
  return "<calcext:conditional-format calcext:target-range-address=\"" + ATarget + "\">" + AEntries + "</calcext:conditional-format>";
}

QByteArray Condition(const QByteArray& AValue, const QByteArray& ABase = "Sheet1.A1")
{
  return "<calcext:condition calcext:apply-style-name=\"Good\" calcext:value=\"" + AValue + "\" calcext:base-cell-address=\"" + ABase +
         "\"/>";
}

ThxSpreadSheetConditionalFormatting& Formatting(ThxCustomSpreadSheet& S) { return Table(S)->ConditionalFormatting(); }

}  // namespace

TEST(ODSConditionalFormats, ConditionsBecomeRules)
{
  using TCellIs = ThxSpreadSheetConditionalFormattingRuleCellIs;
  struct Case {
    QByteArray Value;
    QString ClassName;  // empty: no rule
    int Operator;       // cell-is rules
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
    {"begins-with(&quot;a&quot;)", "", 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Value.constData());
    QStringList warnings;
    const QByteArray base = c.Value.startsWith("formula-is") ? "Sheet1.A2" : "Sheet1.A1";
    auto S = LoadFormats(Format("Sheet1.A1:Sheet1.A4", Condition(c.Value, base)), warnings);
    ThxSpreadSheetConditionalFormatting& formatting = Formatting(*S);
    if (c.ClassName.isEmpty()) {
      EXPECT_EQ(formatting.RuleCount(), 0);
      continue;
    }
    ASSERT_EQ(formatting.RuleCount(), 1) << warnings.join(u'|').toStdString();
    ThxSpreadSheetCustomConditionalFormattingRule* rule = formatting.Rules(0);
    EXPECT_EQ(rule->ClassName(), c.ClassName);
    EXPECT_EQ(rule->Area(), TRect(0, 0, 0, 3));
    auto* styled = dynamic_cast<ThxSpreadSheetConditionalFormattingRuleStyleBased*>(rule);
    ASSERT_NE(styled, nullptr);
    ASSERT_NE(styled->Style().Handle()->Brush(), nullptr);
    EXPECT_EQ(styled->Style().Handle()->Brush()->BackgroundColor(), hxRGB(0, 255, 0));
    if (auto* expression = dynamic_cast<ThxSpreadSheetConditionalFormattingRuleExpression*>(rule)) {
      EXPECT_EQ(expression->Expression(), c.Expression);
      if (auto* cellIs = dynamic_cast<TCellIs*>(rule)) {
        EXPECT_EQ(int(cellIs->ComparisonOperator()), c.Operator);
        EXPECT_EQ(cellIs->Expression2(), c.Expression2);
      }
    }
  }
}

TEST(ODSConditionalFormats, RanksAndAverages)
{
  QStringList warnings;
  auto S = LoadFormats(Format("Sheet1.A1:Sheet1.A4", Condition("top(3)") + Condition("bottom-percent(20)") + Condition("top(x)") +
                                                         Condition("below-average")),
                       warnings);
  ThxSpreadSheetConditionalFormatting& formatting = Formatting(*S);
  ASSERT_EQ(formatting.RuleCount(), 4);
  struct Rank {
    ThxSpreadSheetConditionalFormattingRuleTopBottomValuesDirection Direction;
    ThxSpreadSheetConditionalFormattingRuleTopBottomValuesValueType ValueType;
    int Value;
  } ranks[] = {{tbvdTop, tbvvtRank, 3}, {tbvdBottom, tbvvtPercent, 20}, {tbvdTop, tbvvtRank, 10}};
  for (int i = 0; i < 3; ++i) {
    auto* rule = dynamic_cast<ThxSpreadSheetConditionalFormattingRuleTopBottomValues*>(formatting.Rules(i));
    ASSERT_NE(rule, nullptr) << i;
    EXPECT_EQ(rule->Direction(), ranks[i].Direction) << i;
    EXPECT_EQ(rule->ValueType(), ranks[i].ValueType) << i;
    EXPECT_EQ(rule->Value(), ranks[i].Value) << i;
  }
  auto* average = dynamic_cast<ThxSpreadSheetConditionalFormattingRuleAboveOrBelowAverage*>(formatting.Rules(3));
  ASSERT_NE(average, nullptr);
  EXPECT_EQ(average->ComparisonOperator(), abacoBelowAverage);
}

TEST(ODSConditionalFormats, ScalesBarsAndIconSets)
{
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

  auto* scale = dynamic_cast<ThxSpreadSheetConditionalFormattingRuleThreeColorScale*>(formatting.Rules(0));
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->MinValue()->ValueType(), cssvtLimitValue);
  EXPECT_EQ(scale->MinValue()->Color(), hxRGB(255, 0, 0));
  EXPECT_EQ(scale->MiddleValue()->ValueType(), cssvtPercentile);
  EXPECT_EQ(scale->MiddleValue()->Value().ToString(), QStringLiteral("50"));
  EXPECT_EQ(scale->MaxValue()->ValueType(), cssvtFormula);
  EXPECT_EQ(scale->MaxValue()->Value().ToString(), QStringLiteral("=A1*2"));
  EXPECT_EQ(scale->MaxValue()->Color(), hxRGB(0, 255, 0));

  auto* bar = dynamic_cast<ThxSpreadSheetConditionalFormattingRuleDataBar*>(formatting.Rules(1));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Style().AxisPosition(), dbapMidpoint);
  EXPECT_EQ(bar->Style().NegativeBarColor(), hxRGB(0, 0, 255));
  EXPECT_EQ(bar->Style().PositiveBarColor(), hxRGB(0, 139, 239));
  EXPECT_EQ(bar->Style().AxisColor(), clNone);
  EXPECT_EQ(bar->MinValue()->ValueType(), cssvtLimitValue);
  EXPECT_EQ(bar->MaxValue()->ValueType(), cssvtValue);
  EXPECT_DOUBLE_EQ(bar->MaxValue()->Value().ToDouble(), 7.5);

  auto* icons = dynamic_cast<ThxSpreadSheetConditionalFormattingRuleIconSet*>(formatting.Rules(2));
  ASSERT_NE(icons, nullptr);
  EXPECT_EQ(icons->PresetName(), QStringLiteral("3Arrows"));
  ASSERT_EQ(icons->StopCount(), 3);
  EXPECT_EQ(icons->Stop(1)->ValueType(), cssvtPercent);
  EXPECT_EQ(icons->Stop(2)->Value().ToString(), QStringLiteral("67"));
  EXPECT_TRUE(warnings.join(u'|').contains(QStringLiteral("fewer entries"))) << warnings.join(u'|').toStdString();
}

TEST(ODSConditionalFormats, TargetRanges)
{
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
    if (c.Areas.empty()) {
      EXPECT_EQ(formatting.RuleCount(), 0);
      EXPECT_EQ(warnings.size(), 1);
      continue;
    }
    ASSERT_EQ(formatting.RuleCount(), 1);
    const ThxSpreadSheetAreaList& areas = formatting.Rules(0)->Areas();
    ASSERT_EQ(areas.Count(), int(c.Areas.size()));
    for (int i = 0; i < areas.Count(); ++i) EXPECT_EQ(areas[i], c.Areas[std::size_t(i)]) << i;
  }
}

TEST(ODSConditionalFormats, FormulasNameLaterSheetsAndBadOnesAreDropped)
{
  QStringList warnings;
  const QByteArray later = "<table:table table:name=\"Later\"><table:table-row><table:table-cell office:value-type=\"float\" "
                           "office:value=\"2\"/></table:table-row></table:table>";
  auto S = LoadFormats(Format("Sheet1.A1:Sheet1.A4", Condition("&gt;[$Later.$A$1]") + Condition("formula-is(SUM([.A1]&gt;&gt;))")), warnings,
                       later);
  ThxSpreadSheetConditionalFormatting& formatting = Formatting(*S);
  ASSERT_EQ(formatting.RuleCount(), 1) << warnings.join(u'|').toStdString();
  EXPECT_EQ(static_cast<ThxSpreadSheetConditionalFormattingRuleCellIs*>(formatting.Rules(0))->Expression(), QStringLiteral("=Later!$A$1"));
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings[0].contains(QStringLiteral("formula-is"))) << warnings[0].toStdString();
}

TEST(ODSConditionalFormats, ExtractParams)
{
  using P = ThxSpreadSheetODSReaderConditionalFormatParser;
  EXPECT_EQ(P::ExtractParams(u"1,5"), QStringList({"1", "5"}));
  EXPECT_EQ(P::ExtractParams(u"SUM([.A1];2),\"a,b\""), QStringList({"SUM([.A1];2)", "\"a,b\""}));
  EXPECT_EQ(P::ExtractParams(u"['a,b'.A1],{1,2}"), QStringList({"['a,b'.A1]", "{1,2}"}));
  EXPECT_EQ(P::ExtractParams(u""), QStringList());
}
