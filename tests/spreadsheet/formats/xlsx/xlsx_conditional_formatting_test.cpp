// Conditional formats in XLSX: small hand-made sheet parts read as other programs write them (the
// body form and the 2010 extension list), rules of every kind saved and loaded again, the layout
// of what is written, and the desktop workbooks of the corpus compared with what openpyxl reads.
#include "tests/spreadsheet/formats/xlsx/xlsx_test_support.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_writer_test_support.h"

#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_rules.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_scales.h"
#include "spreadsheet/formats/xlsx/xlsx_conditional_formatting.h"
#include "spreadsheet/formats/xlsx/xlsx_vocabulary.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace xlsxtest;
using xlsxwritetest::SaveAndLoad;

namespace {

using TRule = ThxSpreadSheetCustomConditionalFormattingRule;

// Gives a colour as six lower-case hex digits in red, green, blue order. The two marker colours
// leave early under names of their own, so an unset colour can't be mistaken for black or another
// real one in the expected texts.
QString RuleColorText(TColor AColor)
{
  if (AColor == clNone) return QStringLiteral("none");
  if (AColor == clDefault) return QStringLiteral("default");
  const TColor rgb = hxColorToRGB(AColor);
  // Width 2 with a zero as filler keeps leading zeros: hxRGB(1, 2, 3) becomes "010203", where
  // unpadded numbers would run together as "123".
  return QStringLiteral("%1%2%3").arg(hxGetRValue(rgb), 2, 16, QChar(u'0')).arg(hxGetGValue(rgb), 2, 16, QChar(u'0')).arg(hxGetBValue(rgb), 2, 16, QChar(u'0'));
}

// A stop becomes "type:value" with the type as its enumerator number. In the expected texts below
// 0 is a limit (minimum or maximum), 1 a number, 2 a percentage, 3 a formula and 4 a percentile. A
// limit has no value, so it prints as "0:".
QString StopText(const ThxSpreadSheetConditionalFormattingRuleCustomScaleStop* AStop)
{
  QString value = AStop->Value().ToString();
  return QStringLiteral("%1:%2").arg(int(AStop->ValueType())).arg(value);
}

// One rule as text: its kind, areas and what the formats keep of it; AStyle adds the whole
// differential style, else only the fill colour of a style-based rule.
QString RuleText(const TRule* ARule, bool AStyle = false)
{
  // Cuts the common class name prefix off by its length, not by a search, so
  // ThxSpreadSheetConditionalFormattingRuleCellIs shows as "CellIs". A rule class whose name
  // starts otherwise would come out garbled. Several areas are joined by ";", as in "A1:B5;D2".
  QString text = ARule->ClassName().mid(QStringLiteral("ThxSpreadSheetConditionalFormattingRule").size()) + u' ' + ARule->Areas().ToString();
  if (ARule->StopIfTrue()) text += QStringLiteral(" stop");
  // The first cast that fits decides what is printed. Duplicate and unique value rules match no
  // branch here and show just their name, areas and style. A cell-is rule prints both expressions
  // even when the operator takes one, which is why such lines end in a bare "|".
  if (auto* cellIs = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleCellIs*>(ARule))
    text += QStringLiteral(" op=%1 %2|%3").arg(int(cellIs->ComparisonOperator())).arg(cellIs->Expression(), cellIs->Expression2());
  else if (auto* expression = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleExpression*>(ARule))
    text += u' ' + expression->Expression();
  else if (auto* average = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleAboveOrBelowAverage*>(ARule))
    text += QStringLiteral(" op=%1 level=%2").arg(int(average->ComparisonOperator())).arg(average->StandardDeviationLevel());
  else if (auto* top = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleTopBottomValues*>(ARule))
    text += QStringLiteral(" dir=%1 type=%2 value=%3").arg(int(top->Direction())).arg(int(top->ValueType())).arg(top->Value());
  else if (auto* scale = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleCustomColorScale*>(ARule)) {
    // One branch serves the two-colour and the three-colour scales through their common base.
    // Stop(i) and ColorStop(i) are read with the same index, and the result is "type:value:colour"
    // for each stop, for example "4:0:ffeb84".
    QStringList stops;
    for (int i = 0; i < scale->StopCount(); ++i) stops << StopText(scale->Stop(i)) + u':' + RuleColorText(scale->ColorStop(i)->Color());
    text += u' ' + stops.join(u',');
  } else if (auto* bar = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleDataBar*>(ARule)) {
    const auto& style = bar->Style();
    // Every arg call fills the lowest markers still open, so the calls must stay in the order of
    // the numbers: two stop texts, the show flag, five colours, then axis, direction and fill mode
    // as enumerator numbers.
    text += QStringLiteral(" %1,%2 show=%3 colors=%4/%5/%6/%7/%8 axis=%9 dir=%10 fill=%11")
              .arg(StopText(bar->MinValue()), StopText(bar->MaxValue()))
              .arg(int(bar->ShowValue()))
              .arg(RuleColorText(style.PositiveBarColor()), RuleColorText(style.PositiveBarBorderColor()), RuleColorText(style.NegativeBarColor()),
                   RuleColorText(style.NegativeBarBorderColor()), RuleColorText(style.AxisColor()))
              .arg(int(style.AxisPosition()))
              .arg(int(style.Direction()))
              .arg(int(style.FillMode()));
  } else if (auto* icons = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleIconSet*>(ARule)) {
    // An icon stop adds its comparison and its icon index to the usual text: "1:2.5:1:11" is the
    // number 2.5, compared with greater-than, showing icon 11.
    QStringList stops;
    for (int i = 0; i < icons->StopCount(); ++i)
      stops << StopText(icons->Stops(i)) + QStringLiteral(":%1:%2").arg(int(icons->Stops(i)->ComparisonOperator())).arg(icons->Stops(i)->IconIndex());
    // A set whose icons fit no preset has an empty name and prints as "preset=" with nothing
    // behind it. The stops go in with the last arg call, so nothing in them is taken for a marker.
    text += QStringLiteral(" preset=%1 order=%2 show=%3 %4").arg(icons->PresetName()).arg(int(icons->Order())).arg(int(icons->ShowValue())).arg(stops.join(u','));
  }
  // Runs after the chain above, not as a part of it, because the style belongs to a base class
  // shared by several of the kinds already printed. Scales, data bars and icon sets are no
  // style-based rules and get no style text.
  if (auto* styled = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleStyleBased*>(ARule)) {
    const ThxSpreadSheetCellStyleHandle* style = styled->Style().Handle();
    if (AStyle)
      text += QStringLiteral(" style=") + xlsxwritetest::StyleKey(style);
    else if (!styled->Style().IsDefault() && style->Brush())
      text += QStringLiteral(" fill=") + RuleColorText(style->Brush()->BackgroundColor());
  }
  return text;
}

// One line per rule, led by the zero-based sheet index, in the order of the rule list. Tests
// compare the whole text, so a lost, added or moved rule shows up as well as a changed one.
QString RulesText(ThxCustomSpreadSheet& ASpreadSheet, bool AStyle = false)
{
  QStringList lines;
  for (int s = 0; s < ASpreadSheet.SheetCount(); ++s) {
    auto* view = dynamic_cast<ThxSpreadSheetTableView*>(ASpreadSheet.Sheet(s));
    // A sheet that is no table view is passed over but still counts in s, so the indices printed
    // stay the positions in the workbook.
    if (!view) continue;
    const ThxSpreadSheetConditionalFormatting& list = view->ConditionalFormatting();
    for (int i = 0; i < list.RuleCount(); ++i) lines << QString::number(s) + u' ' + RuleText(list.Rules(i), AStyle);
  }
  // The join leaves no line break at the end: no rules give an empty text, and n rules give n - 1
  // breaks.
  return lines.join(u'\n');
}

// The prefix of the 2010 extension elements. It is declared on the ext element around them, so the
// fragments below can be put into a sheet whose root doesn't know it.
const QByteArray X14Ns = "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\"";
// The prefix for formulas and area lists inside the extension elements, declared on each
// x14:conditionalFormatting.
const QByteArray XmNs = "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\"";

// Wraps extended formats in the extension list of a worksheet. The uri tells a reader which kind
// of extension the ext element holds. In the cases below the result stands behind the body
// formats, since the list comes last in a worksheet.
QByteArray Extensions(const QByteArray& AFormattings)
{
  return "<extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" " + X14Ns + "><x14:conditionalFormattings>" + AFormattings +
         "</x14:conditionalFormattings></ext></extLst>";
}

// In the extended form the areas are the text of an element after the rule, not an attribute as in
// the body form. Several ranges are separated by spaces, as in "F1:F3 H1".
QByteArray X14Formatting(const QByteArray& ARule, const char* ASqref)
{
  return "<x14:conditionalFormatting " + XmNs + ">" + ARule + "<xm:sqref>" + ASqref + "</xm:sqref></x14:conditionalFormatting>";
}

// Two differential styles: 0 fills red, 1 fills green.
const QByteArray Styles =
  "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><dxfs count=\"2\">"
  "<dxf><fill><patternFill><bgColor rgb=\"FFFF0000\"/></patternFill></fill></dxf>"
  "<dxf><fill><patternFill><bgColor rgb=\"FF00FF00\"/></patternFill></fill></dxf></dxfs></styleSheet>";

// Builds a workbook of one sheet with one cell and the XML under test passed on as the part after
// the sheet data. The styles part has two differential styles, so dxfId 0 and 1 are valid and a
// higher number is beyond the list.
Package CfPackage(const QByteArray& AAfter)
{
  Package package;
  package.Styles = Styles;
  package.AddSheet(QStringLiteral("S"), Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", {}, AAfter));
  return package;
}

}  // namespace

// Each case is loaded with warnings turned into failures, so the odd input in it must be taken
// without complaint, and then the rules are compared as text.
TEST(XLSXConditionalFormatting, RulesReadAsOtherProgramsWriteThem)
{
  // An extended data bar without a fill colour. Joined to a body rule through its id it takes that
  // rule's 638ec6; read on its own it keeps the default 008bef. This is the difference in colour
  // between the two cases that use it. "autoMin" is read as a limit stop, "middle" as axis=1 and
  // gradient="0" as fill=0.
  const QByteArray dataBarX14 =
    "<x14:cfRule type=\"dataBar\" id=\"{00000000-0000-0000-0000-000000000001}\"><x14:dataBar minLength=\"0\" maxLength=\"100\" border=\"1\" "
    "gradient=\"0\" direction=\"rightToLeft\" negativeBarBorderColorSameAsPositive=\"0\" axisPosition=\"middle\"><x14:cfvo type=\"autoMin\"/>"
    "<x14:cfvo type=\"num\"><xm:f>7</xm:f></x14:cfvo><x14:borderColor rgb=\"FF010203\"/><x14:negativeFillColor rgb=\"FFFF0000\"/>"
    "<x14:negativeBorderColor rgb=\"FF0000FF\"/><x14:axisColor rgb=\"FF000000\"/></x14:dataBar></x14:cfRule>";
  const struct {
    // Shown by SCOPED_TRACE when the case fails; all cases share the same assertions, so the line
    // number alone wouldn't tell them apart.
    const char* Name;
    // The XML behind the sheet data: body formats first, then the extension list where the case
    // has one. Some hold more than a rule can use, such as a third formula or a fourth colour, and
    // the surplus must be dropped without a warning.
    QByteArray After;
    // The full text from RulesText; an empty one means that no rule was made. Numbers are
    // enumerator values, so op=0 is between and op=1 equal for a cell-is rule. Defaults show as
    // well: a top rule without a rank has value=10, and a percentile of "50.5", being no integer,
    // is read as 0 and not cut to 50.
    const char* Expected;
  } cases[] = {
    {"cell-is between with two formulas and its style",
     "<conditionalFormatting sqref=\"A1:A10\"><cfRule type=\"cellIs\" dxfId=\"1\" priority=\"1\" stopIfTrue=\"1\" operator=\"between\">"
     "<formula>1</formula><formula>10</formula><formula>99</formula></cfRule></conditionalFormatting>",
     "0 CellIs A1:A10 stop op=0 =1|=10 fill=00ff00"},
    {"an unknown operator is equal; a dxfId beyond the list keeps the rule's own style",
     "<conditionalFormatting sqref=\"B2\"><cfRule type=\"cellIs\" dxfId=\"7\" priority=\"1\" operator=\"bogus\"><formula>3</formula></cfRule>"
     "</conditionalFormatting>",
     "0 CellIs B2 op=1 =3|"},
    {"below average on two standard deviations; top 5 percent; top without rank",
     "<conditionalFormatting sqref=\"A1:A5\"><cfRule type=\"aboveAverage\" dxfId=\"0\" priority=\"1\" aboveAverage=\"0\" stdDev=\"2\"/>"
     "<cfRule type=\"aboveAverage\" dxfId=\"0\" priority=\"2\" equalAverage=\"1\"/><cfRule type=\"top10\" dxfId=\"0\" priority=\"3\" rank=\"5\" "
     "percent=\"1\"/><cfRule type=\"top10\" dxfId=\"0\" priority=\"4\" bottom=\"1\"/></conditionalFormatting>",
     "0 AboveOrBelowAverage A1:A5 op=5 level=2 fill=ff0000\n0 AboveOrBelowAverage A1:A5 op=1 level=1 fill=ff0000\n"
     "0 TopBottomValues A1:A5 dir=0 type=1 value=5 fill=ff0000\n0 TopBottomValues A1:A5 dir=1 type=0 value=10 fill=ff0000"},
    {"text rules and time periods keep their formula",
     "<conditionalFormatting sqref=\"B1\"><cfRule type=\"containsText\" dxfId=\"0\" priority=\"1\" operator=\"containsText\" text=\"x\">"
     "<formula>NOT(ISERROR(SEARCH(\"x\",B1)))</formula></cfRule><cfRule type=\"timePeriod\" priority=\"2\" timePeriod=\"today\">"
     "<formula>FLOOR(B1,1)=TODAY()</formula></cfRule><cfRule type=\"duplicateValues\" dxfId=\"1\" priority=\"3\"/></conditionalFormatting>",
     "0 Expression B1 =NOT(ISERROR(SEARCH(\"x\",B1))) fill=ff0000\n0 Expression B1 =FLOOR(B1,1)=TODAY()\n0 DuplicateValues B1 fill=00ff00"},
    {"a colour scale: a number that is no number becomes a formula, percentiles are integers",
     "<conditionalFormatting sqref=\"C1:C9\"><cfRule type=\"colorScale\" priority=\"1\"><colorScale><cfvo type=\"min\"/>"
     "<cfvo type=\"percentile\" val=\"50.5\"/><cfvo type=\"num\" val=\"abc\"/><color rgb=\"FFF8696B\"/><color rgb=\"FFFFEB84\"/>"
     "<color rgb=\"FF63BE7B\"/><color rgb=\"FF000000\"/></colorScale></cfRule></conditionalFormatting>",
     "0 ThreeColorScale C1:C9 0::f8696b,4:0:ffeb84,3:=abc:63be7b"},
    {"a colour scale of four stops makes no rule",
     "<conditionalFormatting sqref=\"C1\"><cfRule type=\"colorScale\" priority=\"1\"><colorScale><cfvo type=\"min\"/><cfvo type=\"num\" val=\"1\"/>"
     "<cfvo type=\"num\" val=\"2\"/><cfvo type=\"max\"/></colorScale></cfRule></conditionalFormatting>",
     ""},
    {"an icon set without a name is the traffic lights; reverse; a stop compared with greater-than",
     "<conditionalFormatting sqref=\"D1:D9\"><cfRule type=\"iconSet\" priority=\"1\"><iconSet reverse=\"1\" showValue=\"0\">"
     "<cfvo type=\"percent\" val=\"0\"/><cfvo type=\"percent\" val=\"33\"/><cfvo type=\"num\" val=\"2.5\" gte=\"0\"/></iconSet></cfRule>"
     "</conditionalFormatting>",
     "0 IconSet D1:D9 preset=3TrafficLights1 order=1 show=0 2:0:0:9,2:33:0:10,1:2.5:1:11"},
    {"areas: dollars and more than one range; a piece that is no reference is dropped",
     "<conditionalFormatting sqref=\"A1:B5 $D$2\"><cfRule type=\"expression\" priority=\"1\"><formula>TRUE</formula></cfRule>"
     "</conditionalFormatting><conditionalFormatting sqref=\"A1:B5 nonsense\"><cfRule type=\"uniqueValues\" priority=\"2\"/>"
     "</conditionalFormatting>",
     "0 Expression A1:B5;D2 =TRUE\n0 UniqueValues A1:B5"},
    {"rules end in priority order; a huge priority costs nothing",
     "<conditionalFormatting sqref=\"A1\"><cfRule type=\"uniqueValues\" priority=\"3\"/><cfRule type=\"duplicateValues\" priority=\"1\"/>"
     "</conditionalFormatting><conditionalFormatting sqref=\"A2\"><cfRule type=\"expression\" priority=\"2000000000\"><formula>1</formula>"
     "</cfRule><cfRule type=\"expression\" priority=\"2\"><formula>2</formula></cfRule></conditionalFormatting>",
     "0 DuplicateValues A1\n0 Expression A2 =2\n0 UniqueValues A1\n0 Expression A2 =1"},
    {"a body data bar and its extended form are one rule",
     "<conditionalFormatting sqref=\"E1:E5\"><cfRule type=\"dataBar\" priority=\"1\"><dataBar showValue=\"0\"><cfvo type=\"min\"/>"
     "<cfvo type=\"max\"/><color rgb=\"FF638EC6\"/></dataBar><extLst><ext uri=\"{B025F937-C7B1-47D3-B67F-A62EFF666E3E}\" " + X14Ns +
       "><x14:id>{00000000-0000-0000-0000-000000000001}</x14:id></ext></extLst></cfRule></conditionalFormatting>" +
       Extensions(X14Formatting(dataBarX14, "E1:E5")),
     "0 DataBar E1:E5 0:,1:7 show=0 colors=638ec6/010203/ff0000/0000ff/000000 axis=1 dir=2 fill=0"},
    {"a data bar only in the extension list is read in full",
     Extensions(X14Formatting(dataBarX14, "F1:F3 H1")),
     "0 DataBar F1:F3;H1 0:,1:7 show=1 colors=008bef/010203/ff0000/0000ff/000000 axis=1 dir=2 fill=0"},
    {"an extended icon set of the newer presets, and one of icons of its own",
     Extensions(X14Formatting("<x14:cfRule type=\"iconSet\" priority=\"1\" id=\"{A}\"><x14:iconSet iconSet=\"5Boxes\"><x14:cfvo type=\"percent\">"
                              "<xm:f>0</xm:f></x14:cfvo><x14:cfvo type=\"percent\"><xm:f>20</xm:f></x14:cfvo><x14:cfvo type=\"percent\"><xm:f>40"
                              "</xm:f></x14:cfvo><x14:cfvo type=\"percent\"><xm:f>60</xm:f></x14:cfvo><x14:cfvo type=\"formula\"><xm:f>$A$1</xm:f>"
                              "</x14:cfvo></x14:iconSet></x14:cfRule>",
                              "G1:G5") +
                X14Formatting("<x14:cfRule type=\"iconSet\" priority=\"2\" id=\"{B}\"><x14:iconSet iconSet=\"3Arrows\" custom=\"1\"><x14:cfvo "
                              "type=\"percent\"><xm:f>0</xm:f></x14:cfvo><x14:cfvo type=\"percent\"><xm:f>33</xm:f></x14:cfvo><x14:cfvo type="
                              "\"percent\"><xm:f>67</xm:f></x14:cfvo><x14:cfIcon iconSet=\"3Flags\" iconId=\"2\"/><x14:cfIcon iconSet=\"NoIcons\" "
                              "iconId=\"0\"/><x14:cfIcon iconSet=\"3Triangles\" iconId=\"0\"/></x14:iconSet></x14:cfRule>",
                              "G6")),
     "0 IconSet G1:G5 preset=5Boxes order=0 show=1 2:0:0:51,2:20:0:50,2:40:0:49,2:60:0:48,3:=$A$1:0:47\n"
     "0 IconSet G6 preset= order=0 show=1 2:0:0:6,2:33:0:-1,2:67:0:46"},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.Name);
    std::unique_ptr<ThxCustomSpreadSheet> spreadSheet;
    // The empty second argument makes Load raise its warnings, and Message hands back the text of
    // what was raised. When something is raised the assignment never happens and the pointer stays
    // null.
    const QString failure = Message([&] { spreadSheet = Load(CfPackage(item.After).Build(), {}); });
    // Must be an ASSERT: the next line dereferences the workbook, which is null after a failed
    // load.
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(RulesText(*spreadSheet).toStdString(), std::string(item.Expected));
  }
}

// Loads each package twice. The first load must raise the exact warning, the second ignores
// warnings and must keep everything but the rule at fault.
TEST(XLSXConditionalFormatting, OneBadRuleCostsOnlyItself)
{
  // A body data bar as a template: "%1" stands for the priority, while the id stays "{SAME}" so
  // that two copies clash. The cases fill it through a temporary copy, because QByteArray::replace
  // changes the array it is called on.
  const QByteArray barBody = "<cfRule type=\"dataBar\" priority=\"%1\"><dataBar><cfvo type=\"min\"/><cfvo type=\"max\"/></dataBar><extLst><ext "
                             "uri=\"{B025F937-C7B1-47D3-B67F-A62EFF666E3E}\" " + X14Ns + "><x14:id>{SAME}</x14:id></ext></extLst></cfRule>";
  const struct {
    const char* Name;
    QByteArray After;
    // The exact wording of the message, with the formula or id as it stands in the file, so a
    // maintainer who rewords a warning has to change it here too.
    const char* Warning;
    // What is left when the warning is ignored. Of two bars with one id the first stays. An
    // extended icon set that names a data bar leaves that bar unchanged and becomes a second rule,
    // on B1; having no stops of its own, it shows those of "3Arrows" at 0, 33 and 67 percent.
    const char* Expected;
  } cases[] = {
    {"a formula that does not parse",
     "<conditionalFormatting sqref=\"A1\"><cfRule type=\"expression\" priority=\"1\"><formula>1+(</formula></cfRule>"
     "<cfRule type=\"uniqueValues\" priority=\"2\"/></conditionalFormatting>",
     "The \"1+(\" formula of a conditional format is invalid; the rule was not loaded", "0 UniqueValues A1"},
    {"two body rules with one extension id",
     "<conditionalFormatting sqref=\"A1\">" + QByteArray(barBody).replace("%1", "1") + QByteArray(barBody).replace("%1", "2") +
       "</conditionalFormatting>",
     "The \"{SAME}\" conditional format id is used twice; the second rule was not loaded",
     "0 DataBar A1 0:,0: show=1 colors=008bef/none/default/default/000000 axis=0 dir=0 fill=1"},
    {"an extension id that names a rule of another kind",
     "<conditionalFormatting sqref=\"A1\">" + QByteArray(barBody).replace("%1", "1") + "</conditionalFormatting>" +
       Extensions(X14Formatting("<x14:cfRule type=\"iconSet\" priority=\"2\" id=\"{SAME}\"><x14:iconSet iconSet=\"3Arrows\"/></x14:cfRule>", "B1")),
     "The \"{SAME}\" conditional format id names a rule of another kind; the extended rule was loaded on its own",
     "0 DataBar A1 0:,0: show=1 colors=008bef/none/default/default/000000 axis=0 dir=0 fill=1\n"
     "0 IconSet B1 preset=3Arrows order=0 show=1 2:0:0:2,2:33:0:1,2:67:0:0"},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.Name);
    // Built once, so both loads below see the same bytes.
    const QByteArray package = CfPackage(item.After).Build();
    // Reported as a warning ...
    EXPECT_EQ(Message([&] { Load(package, {}); }).toStdString(), std::string(item.Warning));
    // ... which, ignored, leaves the other rules.
    auto spreadSheet = Load(package);
    EXPECT_EQ(RulesText(*spreadSheet).toStdString(), std::string(item.Expected));
  }
}

namespace {
// A workbook with a rule of every kind on its first sheet, the extended forms included.
std::unique_ptr<ThxCustomSpreadSheet> EveryRuleWorkbook()
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView* view = Table(*spreadSheet);
  // Fills A1:A10 with 0, 10 up to 90; rows and columns count from zero.
  for (int row = 0; row < 10; ++row) view->CreateCell(row, 0)->SetAsInteger(row * 10);
  ThxSpreadSheetConditionalFormatting& list = view->ConditionalFormatting();
  // The order of the Add calls is the order of the rules and so their priority in the file. The
  // layout test relies on the positions: a rule put in between here shifts the priorities and
  // style ids it expects.
  auto* between = list.Add<ThxSpreadSheetConditionalFormattingRuleCellIs>(QStringLiteral("A1:A10"));
  between->SetComparisonOperator(cicoBetween);
  between->SetExpression(QStringLiteral("=1"));
  // The second expression counts for the between operators. Expressions carry a leading "=" in the
  // model, and the file has them without it.
  between->SetExpression2(QStringLiteral("=10"));
  between->SetStopIfTrue(true);
  between->Style().BeginUpdate();
  between->Style().Brush().SetBackgroundColor(hxRGB(255, 199, 206));
  between->Style().Font().SetColor(hxRGB(156, 0, 6));
  between->Style().EndUpdate();
  auto* greater = list.Add<ThxSpreadSheetConditionalFormattingRuleCellIs>(QStringLiteral("A1:A10"));
  greater->SetComparisonOperator(cicoGreaterThan);
  greater->SetExpression(QStringLiteral("=$B$1"));
  greater->SetStyle(between->Style());  // the same differential style
  auto* expression = list.Add<ThxSpreadSheetConditionalFormattingRuleExpression>(QStringLiteral("B1"));
  expression->SetExpression(QStringLiteral("=AND(A1>5,A1<50)"));
  // Bold and underline make the second differential style of the workbook. The average, top,
  // duplicate and unique rules leave their style alone and share a third one, the default.
  expression->Style().Font().SetStyle(TFontStyles{fsBold, fsUnderline});
  auto* average = list.Add<ThxSpreadSheetConditionalFormattingRuleAboveOrBelowAverage>(QStringLiteral("A1:A10"));
  // The deviation level set on the next line belongs to the operators on standard deviation. This
  // one is written as aboveAverage="0" stdDev="3".
  average->SetComparisonOperator(abacoBelowAverageOnStandardDeviation);
  average->SetStandardDeviationLevel(3);
  auto* top = list.Add<ThxSpreadSheetConditionalFormattingRuleTopBottomValues>(QStringLiteral("A1:A10"));
  top->SetDirection(tbvdBottom);
  top->SetValueType(tbvvtPercent);
  top->SetValue(15);
  list.Add<ThxSpreadSheetConditionalFormattingRuleDuplicateValues>(QStringLiteral("C1:C5"));
  list.Add<ThxSpreadSheetConditionalFormattingRuleUniqueValues>(QStringLiteral("C1:C5"));
  auto* two = list.Add<ThxSpreadSheetConditionalFormattingRuleTwoColorScale>(QStringLiteral("D1:D10"));
  // Just the colours are set: both stops keep their limit type, and their position tells the
  // writer to call them "min" and "max".
  two->MinValue()->SetColor(hxRGB(255, 0, 0));
  two->MaxValue()->SetColor(hxRGB(0, 255, 0));
  auto* three = list.Add<ThxSpreadSheetConditionalFormattingRuleThreeColorScale>(QStringLiteral("E1:E10"));
  // The three stops take a number, a percentile and a formula, so the value kinds the two-colour
  // scale leaves out are saved as well.
  three->MinValue()->SetValueType(cssvtValue);
  three->MinValue()->SetValue(Variant(2.5));
  three->MiddleValue()->SetValueType(cssvtPercentile);
  three->MiddleValue()->SetValue(Variant(40));
  three->MaxValue()->SetValueType(cssvtFormula);
  three->MaxValue()->SetValue(Variant(QStringLiteral("=$A$10*2")));
  // The minimum stays a limit while the maximum becomes 90 percent, so one bar covers a stop
  // without a value and one with it.
  auto* bar = list.Add<ThxSpreadSheetConditionalFormattingRuleDataBar>(QStringLiteral("F1:F10"));
  bar->MaxValue()->SetValueType(cssvtPercent);
  bar->MaxValue()->SetValue(Variant(90));
  bar->SetShowValue(false);
  bar->Style().SetPositiveBarColor(hxRGB(99, 142, 198));
  bar->Style().SetPositiveBarBorderColor(hxRGB(1, 2, 3));
  // Differs from the positive colour, so it has to be written out. The negative border colour is
  // left at its default and is expected in the file as "same as positive".
  bar->Style().SetNegativeBarColor(hxRGB(255, 0, 0));
  bar->Style().SetAxisPosition(dbapMidpoint);
  bar->Style().SetAxisColor(hxRGB(9, 9, 9));
  bar->Style().SetDirection(dbdRightToLeft);
  bar->Style().SetFillMode(dbfmSolid);
  // The counterpart of the bar above: no border colour, no axis and the default fill, to show that
  // the writer leaves out the matching colour elements.
  auto* plainBar = list.Add<ThxSpreadSheetConditionalFormattingRuleDataBar>(QStringLiteral("G1:G10"));
  plainBar->Style().SetAxisPosition(dbapNone);
  auto* arrows = list.Add<ThxSpreadSheetConditionalFormattingRuleIconSet>(QStringLiteral("H1:H10"));
  // The preset is named before its stops are changed, so that Stops(1) and Stops(2) below are
  // stops of a set of three.
  arrows->SetPresetName(QStringLiteral("3Arrows"));
  arrows->SetOrder(isioReversed);
  arrows->Stops(2)->SetComparisonOperator(isscoGreaterThan);
  arrows->Stops(1)->SetValueType(cssvtFormula);
  arrows->Stops(1)->SetValue(Variant(QStringLiteral("=$A$2")));
  auto* boxes = list.Add<ThxSpreadSheetConditionalFormattingRuleIconSet>(QStringLiteral("I1:I10"));
  boxes->SetPresetName(QStringLiteral("5Boxes"));
  boxes->SetShowValue(false);
  // Added without areas, because this rule gets two ranges through an area list instead of a
  // single reference.
  auto* own = list.Add<ThxSpreadSheetConditionalFormattingRuleIconSet>();
  ThxSpreadSheetAreaList areas;
  // Left, top, right and bottom, counted from zero and inclusive: column 9 with rows 0 to 9 is
  // J1:J10, and the next rectangle is the single cell L2.
  areas.Add(TRect(9, 0, 9, 9));
  areas.Add(TRect(11, 1, 11, 1));
  own->SetAreas(areas);
  own->SetPresetName(QStringLiteral("4Rating"));
  // Takes the first and last icon away from "4Rating", so the set no longer equals a preset. Index
  // 6 is the third icon of "3Flags" and -1 means no icon; stops 1 and 2 keep their rating icons.
  // Such a mixture can be written in the extended form alone.
  own->Stops(0)->SetIconIndex(6);
  own->Stops(3)->SetIconIndex(-1);
  return spreadSheet;
}
}  // namespace

// Compares with the full style text, not just the fill colour, so fonts and the rest of the
// differential styles have to survive the round trip too.
TEST(XLSXConditionalFormatting, SaveAndLoadKeepsEveryRule)
{
  auto spreadSheet = EveryRuleWorkbook();
  // Pins the size of the workbook itself: comparing it with its copy wouldn't notice a rule that
  // was never added.
  ASSERT_EQ(Table(*spreadSheet)->ConditionalFormatting().RuleCount(), 14);
  auto loaded = SaveAndLoad(*spreadSheet);
  // TextDiff returns an empty text when both sides agree; otherwise the failure message shows
  // where they differ.
  EXPECT_EQ(xlsxwritetest::TextDiff(RulesText(*spreadSheet, true), RulesText(*loaded, true)), "");
  // Fourteen rules on lines without a final break make thirteen line breaks.
  EXPECT_EQ(RulesText(*loaded, true).count(u'\n'), 13);
  // And once more: what was read is written the same way.
  auto again = SaveAndLoad(*loaded);
  EXPECT_EQ(xlsxwritetest::TextDiff(RulesText(*loaded, true), RulesText(*again, true)), "");
}

// Pins the XML as text, since a round trip would also pass if reader and writer shared the same
// mistake. Changes to attribute order, number format or letter case in the writer will show up
// here.
TEST(XLSXConditionalFormatting, WrittenLayout)
{
  auto spreadSheet = EveryRuleWorkbook();
  ThxSpreadSheetConditionalFormatting& list = Table(*spreadSheet)->ConditionalFormatting();
  // A fourth rule on A1:A10 after one on B1 opens its own group; a rule without areas is left out.
  list.Add<ThxSpreadSheetConditionalFormattingRuleDuplicateValues>()->SetIndex(3);
  // The rule without areas was moved to index 3, and though it isn't written it uses up a
  // priority: the B1 rule has 3, the average rule after the gap has 5 and the first data bar has
  // 11.
  QByteArray package;
  // Called for the saved bytes it stores through the pointer; the workbook it returns is dropped,
  // but the file still has to load.
  SaveAndLoad(*spreadSheet, &package);
  const QString sheet = xlsxwritetest::Part(package, QStringLiteral("xl/worksheets/sheet1.xml"));
  // Counts the matches of a regular expression. The patterns passed in have no special characters
  // and so match as plain text.
  auto count = [&](const QString& APattern) { return int(sheet.count(QRegularExpression(APattern))); };
  // Consecutive rules on equal areas share an element.
  EXPECT_EQ(count(QStringLiteral("<conditionalFormatting sqref=\"A1:A10\">")), 2) << sheet.toStdString();
  // Both rules point to dxfId 0, because equal styles are stored once. The closing tag followed by
  // the B1 element shows that the group ends where the areas change.
  EXPECT_TRUE(sheet.contains(QStringLiteral(
    "<conditionalFormatting sqref=\"A1:A10\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" stopIfTrue=\"1\" operator=\"between\">"
    "<formula>1</formula><formula>10</formula></cfRule><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"2\" operator=\"greaterThan\">"
    "<formula>$B$1</formula></cfRule></conditionalFormatting><conditionalFormatting sqref=\"B1\">")))
    << sheet.toStdString();
  // dxfId 2 is the default style, stored behind the two that the cell-is and formula rules use. No
  // equalAverage attribute is expected next to a deviation.
  EXPECT_TRUE(sheet.contains(QStringLiteral("<cfRule type=\"aboveAverage\" dxfId=\"2\" priority=\"5\" aboveAverage=\"0\" stdDev=\"3\"/>")));
  EXPECT_TRUE(sheet.contains(QStringLiteral("<cfRule type=\"top10\" dxfId=\"2\" priority=\"6\" rank=\"15\" bottom=\"1\" percent=\"1\"/>")));
  // Limit stops are "min" first and "max" last; formula stops lose their "=".
  EXPECT_TRUE(sheet.contains(QStringLiteral("<colorScale><cfvo type=\"min\"/><cfvo type=\"max\"/><color rgb=\"ffff0000\"/><color rgb=\"ff00ff00\"/>"
                                            "</colorScale>")));
  EXPECT_TRUE(sheet.contains(QStringLiteral("<cfvo type=\"num\" val=\"2.5\"/><cfvo type=\"percentile\" val=\"40\"/>"
                                            "<cfvo type=\"formula\" val=\"$A$10*2\"/>")));
  // A data bar: a body rule with its colour and limits that names its extended form by id.
  const QRegularExpression bodyBar(QStringLiteral("<cfRule type=\"dataBar\" priority=\"11\"><dataBar showValue=\"0\"><cfvo type=\"min\"/>"
                                                  "<cfvo type=\"percent\" val=\"90\"/><color rgb=\"ff638ec6\"/></dataBar><extLst><ext uri=\""
                                                  "\\{B025F937-C7B1-47D3-B67F-A62EFF666E3E\\}\" xmlns:x14=\"[^\"]+\"><x14:id>(\\{[0-9A-F-]+\\})</x14:id>"));
  // The id isn't known beforehand, so it is captured here and then looked for in the extended
  // rule. This checks that the two halves of the data bar refer to each other.
  const QRegularExpressionMatch match = bodyBar.match(sheet);
  // Stops the test here, because without a match captured(1) would be empty and the next check
  // would fail for a misleading reason.
  ASSERT_TRUE(match.hasMatch()) << sheet.toStdString();
  // The extended form repeats the stops and the fill colour of the body rule and adds what the
  // body has no place for: border, direction, axis and negative colours. The negative fill differs
  // from the positive one and is written; the negative border does not, so a flag stands in its
  // place.
  EXPECT_TRUE(sheet.contains(QStringLiteral("<x14:cfRule type=\"dataBar\" id=\"%1\"><x14:dataBar minLength=\"0\" maxLength=\"100\" showValue=\"false\" "
                                            "border=\"true\" gradient=\"false\" direction=\"rightToLeft\" negativeBarColorSameAsPositive=\"false\" "
                                            "negativeBarBorderColorSameAsPositive=\"true\" axisPosition=\"middle\"><x14:cfvo type=\"min\"/>"
                                            "<x14:cfvo type=\"percent\"><xm:f>90</xm:f></x14:cfvo><x14:fillColor rgb=\"ff638ec6\"/>"
                                            "<x14:borderColor rgb=\"ff010203\"/><x14:negativeFillColor rgb=\"ffff0000\"/><x14:axisColor rgb=\"ff090909\"/>"
                                            "</x14:dataBar></x14:cfRule><xm:sqref>F1:F10</xm:sqref>")
                               .arg(match.captured(1))))
    << sheet.toStdString();
  // No border, no axis: "border" false and neither colour.
  EXPECT_TRUE(sheet.contains(QStringLiteral("border=\"false\" gradient=\"true\" direction=\"context\" negativeBarColorSameAsPositive=\"true\" "
                                            "negativeBarBorderColorSameAsPositive=\"true\" axisPosition=\"none\"><x14:cfvo type=\"min\"/>"
                                            "<x14:cfvo type=\"max\"/><x14:fillColor rgb=\"ff008bef\"/></x14:dataBar>")))
    << sheet.toStdString();
  // "3Arrows" in the body with a greater-than stop; "5Boxes" and icons of one's own only in the extension list.
  EXPECT_TRUE(sheet.contains(QStringLiteral("<iconSet iconSet=\"3Arrows\" reverse=\"1\"><cfvo type=\"percent\" val=\"0\"/>"
                                            "<cfvo type=\"formula\" val=\"$A$2\"/><cfvo type=\"percent\" val=\"67\" gte=\"0\"/></iconSet>")))
    << sheet.toStdString();
  // The "<" directly before the name keeps "<x14:iconSet " out of the count, so one match means
  // that neither "5Boxes" nor the mixed set got a body rule.
  EXPECT_EQ(count(QStringLiteral("<iconSet ")), 1);
  EXPECT_TRUE(sheet.contains(QStringLiteral("<x14:iconSet iconSet=\"5Boxes\" showValue=\"0\"><x14:cfvo type=\"percent\"><xm:f>0</xm:f></x14:cfvo>")));
  // A mixed set still needs a set name with the right number of icons. "4Arrows" fills that place,
  // and custom="1" says that the icons are listed one by one.
  EXPECT_TRUE(sheet.contains(QStringLiteral("<x14:iconSet iconSet=\"4Arrows\" custom=\"1\">")));
  // One icon per stop in stop order, given as set name and place in the set: index 6 is "3Flags"
  // 2, and -1 is "NoIcons" 0.
  EXPECT_TRUE(sheet.contains(QStringLiteral("<x14:cfIcon iconSet=\"3Flags\" iconId=\"2\"/><x14:cfIcon iconSet=\"4Rating\" iconId=\"1\"/>"
                                            "<x14:cfIcon iconSet=\"4Rating\" iconId=\"2\"/><x14:cfIcon iconSet=\"NoIcons\" iconId=\"0\"/></x14:iconSet>")))
    << sheet.toStdString();
  // Ranges are separated by spaces in the file, where the text of the model uses ";".
  EXPECT_TRUE(sheet.contains(QStringLiteral("<xm:sqref>J1:J10 L2</xm:sqref>")));
  // The extension list ends the part; the styles part holds the three differential styles.
  EXPECT_TRUE(sheet.endsWith(QStringLiteral("</x14:conditionalFormattings></ext></extLst></worksheet>"))) << sheet.toStdString();
  // Three entries serve seven style-based rules: two share the fill with the font colour, one has
  // bold and underline, and four have the default style.
  const QString styles = xlsxwritetest::Part(package, QStringLiteral("xl/styles.xml"));
  EXPECT_TRUE(styles.contains(QStringLiteral("<dxfs count=\"3\">"))) << styles.toStdString();
}

namespace {
// Makes a text fit for the dump, where tabs separate fields and line breaks separate rules. The
// backslash has to come first: done later, it would double the backslashes that the other
// replacements put in.
QString Escape(QString AText)
{
  return AText.replace(u'\\', QStringLiteral("\\\\")).replace(u'\t', QStringLiteral("\\t")).replace(u'\n', QStringLiteral("\\n")).replace(u'\r', QStringLiteral("\\r"));
}

// Colours as the dump has them, with the alpha byte in front: red is "ffff0000". Both marker
// colours become "-", so here "none" and "default" can't be told apart.
QString DumpColor(TColor AColor)
{
  return AColor == clNone || AColor == clDefault ? QStringLiteral("-") : QStringLiteral("ff") + RuleColorText(AColor);
}

// Lists stops as "type:value", with ":1" or ":0" added for at-least or greater-than when asked.
// AWithComparison may be true for icon sets alone, because the stops are then cast, without a
// check, to the icon stop class.
QString DumpStops(const ThxSpreadSheetConditionalFormattingRuleCustomScale* ARule, bool AWithComparison)
{
  QStringList parts;
  for (int i = 0; i < ARule->StopCount(); ++i) {
    const ThxSpreadSheetConditionalFormattingRuleCustomScaleStop* stop = ARule->Stop(i);
    QString part;
    // The model has one limit type for both ends, so the position decides the name: the last stop
    // is "max", a limit anywhere else is "min". Neither has a value, hence the "-".
    if (stop->ValueType() == cssvtLimitValue)
      part = i == ARule->StopCount() - 1 ? QStringLiteral("max:-") : QStringLiteral("min:-");
    else {
      QString value = stop->Value().ToString();
      // The model keeps formulas with a leading "=", the file and the dump have none: "=$A$2"
      // becomes "formula:$A$2".
      if (stop->ValueType() == cssvtFormula && value.startsWith(u'=')) value = value.mid(1);
      part = ThxSpreadSheetXLSXHelper::ScaleStopValueTypeToString(stop->ValueType()) + u':' + Escape(value);
    }
    if (AWithComparison)
      part += static_cast<const ThxSpreadSheetConditionalFormattingRuleIconSetStop*>(stop)->ComparisonOperator() == isscoGreaterThan
                ? QStringLiteral(":0")
                : QStringLiteral(":1");
    parts << part;
  }
  return parts.join(u',');
}

// The differential style as the openpyxl dump shows it (the default font's colour is no colour of
// the style's own).
QString DumpStyle(ThxCustomSpreadSheet& ASpreadSheet, const ThxSpreadSheetCellStyleHandle* AStyle)
{
  // The workbook's default style is the yardstick: a font or brush that is the very same handle as
  // in this style counts as not set and stays "-".
  const ThxSpreadSheetCellStyleHandle* base = ASpreadSheet.CellStyles().DefaultStyle();
  QString font = QStringLiteral("-");
  const ThxSpreadSheetFontHandle* defaultFont = ASpreadSheet.CellStyles().Fonts().DefaultFont();
  const ThxSpreadSheetFontHandle* handle = AStyle->Font();
  // A font of its own counts when style, colour, name or size differs from the default font. A
  // separate handle that agrees in all four is still shown as "-".
  if (handle && handle != base->Font() &&
      (handle->Style() != defaultFont->Style() || handle->Color() != defaultFont->Color() || handle->Name() != defaultFont->Name() ||
       handle->Size() != defaultFont->Size())) {
    // Four flags and a colour: the font of the between rule above, which sets just the colour 156,
    // 0, 6, gives "0,0,0,0,ff9c0006".
    const TFontStyles styles = handle->Style();
    font = QStringLiteral("%1,%2,%3,%4,%5")
             .arg(int(styles.Contains(fsBold)))
             .arg(int(styles.Contains(fsItalic)))
             .arg(int(styles.Contains(fsUnderline)))
             .arg(int(styles.Contains(fsStrikeOut)))
             .arg(handle->Color() == defaultFont->Color() ? QStringLiteral("-") : DumpColor(handle->Color()));
  }
  QString fill = QStringLiteral("-");
  if (const ThxSpreadSheetBrushHandle* brush = AStyle->Brush(); brush && brush != base->Brush()) {
    const TColor back = brush->BackgroundColor();
    // A solid fill in a differential style has its colour as the background, unlike in a cell
    // style, so that one is taken first. The foreground steps in when there is no background
    // colour; if that is missing too, DumpColor gives "-".
    fill = DumpColor(back != clNone && back != clDefault ? back : brush->ForegroundColor());
  }
  return QStringLiteral("font=%1 fill=%2").arg(font, fill);
}

// The lines of the openpyxl dump made from our own model, for the rules that have a body form.
QStringList DumpLines(ThxCustomSpreadSheet& ASpreadSheet)
{
  QStringList lines;
  for (int s = 0; s < ASpreadSheet.SheetCount(); ++s) {
    auto* view = dynamic_cast<ThxSpreadSheetTableView*>(ASpreadSheet.Sheet(s));
    if (!view) continue;
    const ThxSpreadSheetConditionalFormatting& list = view->ConditionalFormatting();
    for (int i = 0; i < list.RuleCount(); ++i) {
      const TRule* rule = list.Rules(i);
      // Leaves out what the sheet body won't hold: rules without areas, which aren't written, and
      // rules that exist in the extension list alone. The test asks the writer's own HasBodyForm,
      // so both follow the same rule.
      if (rule->Areas().Count() == 0 || !ThxXLSXWriterWorksheetConditionalFormattingBuilder::HasBodyForm(rule)) continue;
      // These variables become fields 3, 4, 5 and 7 of the line; "-" marks a kind of rule without
      // an operator.
      QString type, op = QStringLiteral("-"), details;
      QStringList formulas;
      if (auto* cellIs = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleCellIs*>(rule)) {
        type = QStringLiteral("cellIs");
        op = ThxSpreadSheetXLSXHelper::CellIsOperatorToString(cellIs->ComparisonOperator());
        // mid(1) drops the leading "=", which neither the file nor the dump has.
        formulas << cellIs->Expression().mid(1);
        // The second formula is listed for the two operators that use it; with others the model
        // may hold an empty one, which would add a stray "|" to the line.
        if (cellIs->ComparisonOperator() == cicoBetween || cellIs->ComparisonOperator() == cicoNotBetween) formulas << cellIs->Expression2().mid(1);
      } else if (auto* expression = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleExpression*>(rule)) {
        type = QStringLiteral("expression");
        formulas << expression->Expression().mid(1);
      } else if (auto* average = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleAboveOrBelowAverage*>(rule)) {
        type = QStringLiteral("aboveAverage");
        const auto o = average->ComparisonOperator();
        // The level is shown for the two deviation operators alone. For the rest the dump has "-",
        // although the model still returns a level, such as 1.
        const bool deviation = o == abacoAboveAverageOnStandardDeviation || o == abacoBelowAverageOnStandardDeviation;
        // One operator of the model is taken apart into the three attributes of the file: above or
        // equal average gives "above=1 equal=1 stdDev=-". The blank at the end separates the style
        // text that is appended below; the kinds without a style have none.
        details = QStringLiteral("above=%1 equal=%2 stdDev=%3 ")
                    .arg(int(o == abacoAboveAverage || o == abacoAboveOrEqualAverage || o == abacoAboveAverageOnStandardDeviation))
                    .arg(int(o == abacoAboveOrEqualAverage || o == abacoBelowOrEqualAverage))
                    .arg(deviation ? QString::number(average->StandardDeviationLevel()) : QStringLiteral("-"));
      } else if (auto* top = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleTopBottomValues*>(rule)) {
        type = QStringLiteral("top10");
        details = QStringLiteral("rank=%1 percent=%2 bottom=%3 ").arg(top->Value()).arg(int(top->ValueType() == tbvvtPercent)).arg(int(top->Direction() == tbvdBottom));
      } else if (dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleDuplicateValues*>(rule))
        type = QStringLiteral("duplicateValues");
      else if (dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleUniqueValues*>(rule))
        type = QStringLiteral("uniqueValues");
      else if (auto* scale = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleCustomColorScale*>(rule)) {
        type = QStringLiteral("colorScale");
        QStringList colors;
        for (int k = 0; k < scale->StopCount(); ++k) colors << DumpColor(scale->ColorStop(k)->Color());
        details = QStringLiteral("cfvo=%1 color=%2").arg(DumpStops(scale, false), colors.join(u','));
      } else if (auto* bar = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleDataBar*>(rule)) {
        type = QStringLiteral("dataBar");
        // Just the positive colour is compared, as it is the one bar colour that the body form
        // has.
        details = QStringLiteral("cfvo=%1 color=%2").arg(DumpStops(bar, false), DumpColor(bar->Style().PositiveBarColor()));
      } else if (auto* icons = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleIconSet*>(rule)) {
        type = QStringLiteral("iconSet");
        details = QStringLiteral("iconSet=%1 reverse=%2 showValue=%3 cfvo=%4")
                    .arg(icons->PresetName())
                    .arg(int(icons->Order() == isioReversed))
                    .arg(int(icons->ShowValue()))
                    .arg(DumpStops(icons, true));
      }
      // Appended behind the rank or average details, or standing alone for the kinds that have
      // none.
      if (auto* styled = dynamic_cast<const ThxSpreadSheetConditionalFormattingRuleStyleBased*>(rule))
        details += DumpStyle(ASpreadSheet, styled->Style().Handle());
      // Escaped before the join, so a line break within a formula can't split the line of its
      // rule.
      for (QString& formula : formulas) formula = Escape(formula);
      // Eight fields joined by tabs: the word "rule", sheet index, areas, kind, operator,
      // formulas, the stop flag and the details. The area separator is changed to a blank because
      // the dump shows the areas as the file has them.
      lines << QStringList{QStringLiteral("rule"), QString::number(s), rule->Areas().ToString().replace(u';', u' '), type, op,
                           formulas.join(u'|'), QString::number(int(rule->StopIfTrue())), details}
                 .join(u'\t');
    }
  }
  return lines;
}

// The dump's lines as the model holds them: text rules are formula rules, and the kinds without
// a rule class (time periods, blanks and errors, "not contains") are not read.
QStringList AsTheModelHoldsThem(const QStringList& ALines)
{
  // Kinds that carry a ready-made formula in the file. Going by the code, time periods, blanks and
  // errors belong here too: lines of these kinds stay in the result as formula rules.
  static const QStringList asExpression{QStringLiteral("beginsWith"), QStringLiteral("containsText"), QStringLiteral("endsWith"),
                                        QStringLiteral("notContainsBlanks"), QStringLiteral("notContainsErrors"),
                                        QStringLiteral("containsBlanks"),    QStringLiteral("containsErrors"),
                                        QStringLiteral("notContainsText"),   QStringLiteral("timePeriod")};
  // The kinds that can be compared. It is asked after the renaming above it in the loop, so the
  // formula kinds pass as "expression"; a line of a kind in neither list is dropped.
  static const QStringList held{QStringLiteral("cellIs"),       QStringLiteral("expression"),      QStringLiteral("aboveAverage"),
                                QStringLiteral("top10"),        QStringLiteral("duplicateValues"), QStringLiteral("uniqueValues"),
                                QStringLiteral("colorScale"),   QStringLiteral("dataBar"),         QStringLiteral("iconSet")};
  QStringList result;
  for (const QString& line : ALines) {
    QStringList fields = line.split(u'\t');
    // A line with fewer than eight fields is no complete rule line, and the check also makes the
    // accesses by index below valid.
    if (fields.size() < 8) continue;
    if (asExpression.contains(fields[3])) {
      fields[3] = QStringLiteral("expression");
      // A text rule names an operator such as "containsText" in the file, but a formula rule in
      // the model has none, so the field is set to the "-" that DumpLines writes.
      fields[4] = QStringLiteral("-");
    }
    if (held.contains(fields[3])) result << fields.join(u'\t');
  }
  return result;
}

// An absolute path, so the interpreter doesn't depend on the PATH of whoever runs the tests.
const QString PythonProgram = QStringLiteral("/usr/bin/python3");

// What openpyxl reads of a saved workbook (through the dump tool); empty without openpyxl.
std::optional<QStringList> OpenpyxlDump(const QByteArray& APackage)
{
  // Tries the import in a process of its own first. A missing interpreter, a missing module and a
  // timeout all end in nullopt, which lets callers leave the comparison out instead of failing.
  QProcess probe;
  probe.start(PythonProgram, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
  if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) return std::nullopt;
  // Removes the folder and the file in it when the function returns, so it has to live until the
  // dump tool has finished.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("saved.xlsx"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(APackage) != APackage.size()) return std::nullopt;
  // Writes out what is still buffered; the other process might otherwise read a file that is cut
  // short.
  file.close();
  QProcess process;
  process.start(PythonProgram, {SourceDir() + QStringLiteral("/tools/dump_xlsx_conditional_formats_with_openpyxl.py"), path});
  if (!process.waitForFinished(120000)) return std::nullopt;
  // SkipEmptyParts drops the empty piece behind the last line break, so the size of the list is
  // the number of rules.
  return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}
}  // namespace

// Three comparisons against one stored dump for each workbook: the rules as read, the rules after
// saving and loading, and, where openpyxl is there, what it reads from the saved file.
TEST(XLSXConditionalFormatting, DesktopWorkbooksReadAsOpenpyxlReadsThem)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  int compared = 0;
  for (const QString folder : {QStringLiteral("xlsx-excel"), QStringLiteral("xlsx-poi")}) {
    // The dumps are kept with the sources while the workbooks come from the corpus. The dumps
    // decide which workbooks are tested; one without a dump isn't opened.
    const QDir dumps(SourceDir() + QStringLiteral("/tests/data/xlsx_openpyxl_conditional_formats/") + folder);
    for (const QString& dumpName : dumps.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
      SCOPED_TRACE((folder + u'/' + dumpName).toStdString());
      QFile dump(dumps.filePath(dumpName));
      ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
      const QStringList expected = AsTheModelHoldsThem(QString::fromUtf8(dump.readAll()).split(u'\n', Qt::SkipEmptyParts));
      // The name of a dump is that of its workbook with ".txt" behind it, so cutting four
      // characters turns "a.xlsx.txt" into "a.xlsx".
      QFile file(corpus + u'/' + folder + u'/' + dumpName.chopped(4));
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      // No warning about conditional formats any more.
      std::unique_ptr<ThxCustomSpreadSheet> spreadSheet;
      const QString warning = Message([&] { spreadSheet = Load(file.readAll(), {}); });
      // The first letter is left out so that the search finds the word with a capital as well as a
      // small c. Warnings about other things are allowed here.
      EXPECT_FALSE(warning.contains(QStringLiteral("onditional"))) << warning.toStdString();
      // A raised warning leaves the pointer null, so the workbook is loaded again with warnings
      // ignored. It is opened anew because the first readAll has moved the old file to its end.
      if (!spreadSheet) {
        QFile again(file.fileName());
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        spreadSheet = Load(again.readAll());
      }
      EXPECT_EQ(DumpLines(*spreadSheet).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
      // Saved and opened again: the same rules for us, and for openpyxl when it is installed.
      QByteArray package;
      // Keeps the saved bytes too, so that openpyxl is given the same file that was just loaded
      // back.
      auto loaded = SaveAndLoad(*spreadSheet, &package);
      EXPECT_EQ(DumpLines(*loaded).join(u'\n').toStdString(), expected.join(u'\n').toStdString());
      if (const std::optional<QStringList> theirs = OpenpyxlDump(package))
        EXPECT_EQ(theirs->join(u'\n').toStdString(), expected.join(u'\n').toStdString());
      ++compared;
    }
  }
  // A missing or empty dump folder gives an empty list and would pass without a single comparison;
  // the lower limit turns that into a failure.
  EXPECT_GE(compared, 13);
}

// The reverse check on a workbook made in memory: the expected lines come from the model itself,
// not from a stored dump, so it needs no corpus.
TEST(XLSXConditionalFormatting, OpenpyxlReadsTheRulesWeWrite)
{
  auto spreadSheet = EveryRuleWorkbook();
  const QByteArray package = xlsxwritetest::Save(*spreadSheet);
  const std::optional<QStringList> theirs = OpenpyxlDump(package);
  if (!theirs) HX_SKIP_MISSING("/usr/bin/python3 has no openpyxl");
  // Everything but the extended forms (openpyxl reads the sheet body only).
  EXPECT_EQ(theirs->join(u'\n').toStdString(), DumpLines(*spreadSheet).join(u'\n').toStdString());
  // Of the fourteen rules the "5Boxes" set and the set with icons of its own have no body form,
  // which leaves twelve. The fixed number also guards against both sides losing the same rule.
  EXPECT_EQ(theirs->size(), 12);
}

TEST(XLSXConditionalFormatting, HostileSeedLoadsWithWarningsAndSavesAgain)
{
  // The package fuzz target's seed of hostile conditional formats.
  QFile file(SourceDir() + QStringLiteral("/fuzz/corpus/xlsx_reader/conditional_formats_hostile.xlsx"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray data = file.readAll();
  // Its first bad rule is reported ...
  EXPECT_FALSE(Message([&] { Load(data, {}); }).isEmpty());
  // ... and, warnings ignored, the sheet and the sound rules load.
  auto spreadSheet = Load(data);
  // The ordinary cell data has to come through: bad formats must not cost the sheet its contents.
  EXPECT_EQ(Table(*spreadSheet)->GetCell(0, 0)->AsFloat(), 1);
  // A lower limit and not an exact count, so that the seed may gain more sound rules.
  EXPECT_GE(Table(*spreadSheet)->ConditionalFormatting().RuleCount(), 4);
  auto loaded = SaveAndLoad(*spreadSheet);
  // What was salvaged must itself be fit for writing: the rules, styles included, have to read
  // back the same.
  EXPECT_EQ(xlsxwritetest::TextDiff(RulesText(*spreadSheet, true), RulesText(*loaded, true)), "");
}

// The rules on the first sheet refer to the second, which comes later in the package. They can be
// parsed properly only once that sheet is known, so a reader that handled the rules sheet by sheet
// could lose them or the reference.
TEST(XLSXConditionalFormatting, FormulasMayNameSheetsReadLater)
{
  Package package;
  package.AddSheet(QStringLiteral("First"),
                   Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", {},
                         "<conditionalFormatting sqref=\"A1:A3\"><cfRule type=\"expression\" priority=\"1\"><formula>Second!$A$1&gt;A1</formula>"
                         "</cfRule><cfRule type=\"cellIs\" priority=\"2\" operator=\"equal\"><formula>Second!$B$2</formula></cfRule>"
                         "</conditionalFormatting>"));
  package.AddSheet(QStringLiteral("Second"), Sheet("<row r=\"1\"><c r=\"A1\"><v>5</v></c></row>"));
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet;
  const QString failure = Message([&] { spreadSheet = Load(package.Build(), {}); });
  ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
  // The sheet name must still be in both formulas, and no warning may have come up on the way. The
  // bare "|" at the end is the unused second expression of the cell-is rule.
  EXPECT_EQ(RulesText(*spreadSheet).toStdString(), "0 Expression A1:A3 =Second!$A$1>A1\n0 CellIs A1:A3 op=1 =Second!$B$2|");
  // The writer meets the same order of sheets, so the references to the later sheet have to
  // survive another save and load.
  auto loaded = SaveAndLoad(*spreadSheet);
  EXPECT_EQ(RulesText(*loaded).toStdString(), RulesText(*spreadSheet).toStdString());
}
