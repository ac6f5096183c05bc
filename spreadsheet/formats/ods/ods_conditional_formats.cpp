/*
 * Turns the conditional formats of an ODS sheet into rules of the table view. Execute handles the
 * "calcext" elements and ExecuteStyleMaps the older style maps; both bring their conditions to
 * AddCondition, which recognises the wording and creates the matching rule. Colour scales, data
 * bars and icon sets are built in Execute, one stop per entry. Formulas are not set at once: steps
 * queued with AddAfterSheetsStep convert them when every sheet exists, so a rule may still be
 * dropped then. What cannot be read is reported through the reader and loading goes on.
 */
#include "spreadsheet/formats/ods/ods_conditional_formats.h"

#include "platform/core/colors.h"
#include "platform/core/hx_exception.h"
#include "platform/core/resource_strings.h"
#include "platform/core/xml_document.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_rules.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_scales.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/formats/ods/ods_helper.h"
#include "spreadsheet/formats/ods/ods_reader.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/formulas/ods_formula.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <cmath>
#include <memory>

namespace {
using TCFRule = ThxSpreadSheetCustomConditionalFormattingRule;
using TCFStop = ThxSpreadSheetConditionalFormattingRuleCustomScaleStop;

// The warnings differ in how much is lost: this one costs the whole format, the next a single
// rule, and the one for stops just the value of one stop.
const hxResourceString shxODSInvalidConditionalFormatRanges{
  "shxODSInvalidConditionalFormatRanges", QStringLiteral("The \"%s\" ranges of a conditional format cannot be read; the format was not loaded")};
const hxResourceString shxODSInvalidConditionalFormatFormula{
  "shxODSInvalidConditionalFormatFormula", QStringLiteral("The \"%s\" condition of a conditional format is invalid; the rule was not loaded")};
const hxResourceString shxODSInvalidConditionalFormatStop{
  "shxODSInvalidConditionalFormatStop", QStringLiteral("The \"%s\" value of a conditional format's stop is invalid; the stop takes the lowest or highest value")};
// Reported through SkipKind and not Warn, so it names no condition. It covers unknown words,
// unknown date periods and colour scales with an unfitting number of entries.
const hxResourceString shxODSUnknownConditions{"shxODSUnknownConditions",
                                               QStringLiteral("Some conditions of conditional formats are of a kind that is not loaded")};
const hxResourceString shxODSShortIconSet{"shxODSShortIconSet",
                                          QStringLiteral("An icon set has fewer entries than icons; the missing stops keep their defaults")};

// Splits at the spaces outside quotes.
QStringList SplitRanges(QStringView AText)
{
  QStringList result;
  QString current;
  bool quoted = false;
  for (QChar c : AText) {
    // A quote doubled inside a sheet name switches the state off and on again, so the name still
    // counts as quoted. The quotes themselves stay in the text.
    if (c == u'\'') quoted = !quoted;
    if (c == u' ' && !quoted) {
      // Several spaces in a row, or spaces at either end, give no empty ranges.
      if (!current.isEmpty()) result << current;
      current.clear();
    } else
      current += c;
  }
  if (!current.isEmpty()) result << current;
  return result;
}

// "Sheet1.A1", "$'My sheet'.$B$2" or ".C3": the cell part without "$".
QString CellPart(QStringView AText)
{
  // The last dot is used because a sheet name may hold dots itself: "'v1.2'.$B$2" gives "B2". Text
  // without a dot is taken whole.
  const qsizetype dot = AText.lastIndexOf(u'.');
  QString cell = (dot >= 0 ? AText.mid(dot + 1) : AText).toString();
  cell.remove(u'$');
  return cell;
}

// The areas of a target range list, one per range; false when a range does not read.
bool ParseRanges(QStringView AText, ThxSpreadSheetAreaList& AAreas)
{
  const QStringList ranges = SplitRanges(AText);
  for (const QString& range : ranges) {
    // The colon between the two cells is outside quotes; a quoted sheet name may hold one too.
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < range.size(); ++i) {
      if (range[i] == u'\'') quoted = !quoted;
      if (range[i] == u':' && !quoted) {
        colon = i;
        break;
      }
    }
    // Each side loses its sheet name separately, so "Sheet1.$A$1:Sheet1.$B$2" becomes "A1:B2".
    // Without a colon the range is a single cell.
    const QString text = colon < 0 ? CellPart(range) : CellPart(QStringView(range).left(colon)) + u':' + CellPart(QStringView(range).mid(colon + 1));
    TRect area;
    // One bad range refuses the whole list. Areas added before it stay in AAreas, so a caller must
    // not use the list after false.
    if (!hxSpreadSheetTryStringToArea(text, false, area) || !hxSpreadSheetIsValidArea(area)) return false;
    AAreas.Add(area);
  }
  // An empty text has no ranges and counts as unreadable too.
  return AAreas.Count() > 0;
}

// Whether AText is a call "AWord(...)"; AInside is the text between its parentheses.
bool IsCall(QStringView AText, QStringView AWord, QStringView& AInside)
{
  // The character right after the word must be the opening parenthesis, so "top-percent(5)" is no
  // call of "top". The length check comes before the character is read, which keeps the index
  // within the text.
  if (!AText.startsWith(AWord) || AText.size() <= AWord.size() + 1 || AText[AWord.size()] != u'(' || !AText.endsWith(u')')) return false;
  // For "top(10)" and the word "top" this takes 7 - 3 - 2 = 2 characters from position 4, "10".
  // AInside is a view into AText, so that text has to live as long as the view is used.
  AInside = AText.mid(AWord.size() + 1, AText.size() - AWord.size() - 2);
  return true;
}

// Text that is not a whole number, such as "abc" or an empty one, gives the default.
int ParamAsInteger(const QString& AText, int ADefault)
{
  bool ok = false;
  const int value = AText.trimmed().toInt(&ok);
  return ok ? value : ADefault;
}

// Anything unlisted, a missing type included, becomes a limit value, the one type for which
// Execute reads no number or formula.
ThxSpreadSheetConditionalFormattingRuleCustomScaleStopValueType StringToStopValueType(QStringView S)
{
  if (S == u"number") return cssvtValue;
  if (S == u"percent") return cssvtPercent;
  if (S == u"formula") return cssvtFormula;
  if (S == u"percentile") return cssvtPercentile;
  return cssvtLimitValue;  // minimum, maximum and their automatic forms
}

}  // namespace

// Splits at commas that stand outside quotes and brackets, so 1,SUM(A1,B2),"x,y" gives three
// parameters. Quotes and brackets are kept, and blanks are not trimmed, as the parts may be pieces
// of formulas.
QStringList ThxSpreadSheetODSReaderConditionalFormatParser::ExtractParams(QStringView AText)
{
  QStringList result;
  QString current;
  int depth = 0;
  QChar quote;
  for (QChar c : AText) {
    if (!quote.isNull()) {
      // Only the character that opened the quotes closes them, so an apostrophe within double
      // quotes is plain text.
      if (c == quote) quote = QChar();
    } else if (c == u'"' || c == u'\'')
      quote = c;
    else if (c == u'(' || c == u'[' || c == u'{')
      ++depth;
    else if (c == u')' || c == u']' || c == u'}')
      depth = std::max(0, depth - 1);
    else if (c == u',' && depth == 0) {
      result << current;
      current.clear();
      // Skips the append below, so the separating comma ends up in no parameter.
      continue;
    }
    current += c;
  }
  // An empty text gives an empty list, but after a comma even an empty last parameter counts: "1,"
  // gives "1" and "". Callers that check the number of parameters rely on this.
  if (!current.isEmpty() || !result.isEmpty()) result << current;
  return result;
}

namespace {

// The expression texts of a rule, set once every sheet exists; a text that does not convert or
// parse drops the rule. References are written for the base cell and move to the rule's anchor.
void SetExpressions(ThxSpreadSheetODSReader* AOwner, ThxSpreadSheetConditionalFormattingRuleExpression* ARule, const QStringList& ATexts,
                    const QString& ABase, const QString& ACondition)
{
  // Everything is captured by value because the step runs long after this call has returned. ARule
  // is a plain pointer, so the rule must still exist by then.
  AOwner->AddAfterSheetsStep([AOwner, ARule, ATexts, ABase, ACondition] {
    int rowOffset = 0, columnOffset = 0;
    TRect base;
    // With a missing or unreadable base cell both offsets stay 0 and the formula is taken as
    // written.
    if (!ABase.isEmpty() && hxSpreadSheetTryStringToArea(CellPart(ABase), false, base) && hxSpreadSheetIsValidArea(base)) {
      // The rule's formulas are anchored at the top left cell of its area.
      const TRect area = ARule->Area();
      // With base cell A1 and a rule whose area starts at C5, the formula moves by 4 rows and 2
      // columns, so a reference to A1 becomes one to C5. A negative edge of the area counts as 0.
      rowOffset = std::max(area.Top, 0) - base.Top;
      columnOffset = std::max(area.Left, 0) - base.Left;
    }
    for (int i = 0; i < ATexts.size(); ++i) {
      QString text;
      // The "of:=" prefix marks the text as OpenFormula, since the condition itself holds a bare
      // expression.
      bool done = AOwner->ConvertFormula(QStringLiteral("of:=") + ATexts[i], text, rowOffset, columnOffset);
      if (done) try {
          // The position in ATexts is the number of the expression: comparisons set only 0, the
          // two range conditions set 0 and 1.
          ARule->SetExpression(i, text);
        } catch (const EhxException&) {
          done = false;
        }
      if (!done) {
        // The rule leaves the formatting here, so the step must return without touching ARule
        // again. The warning uses only the captured copy of the condition.
        ARule->Owner()->Remove(ARule);
        AOwner->Warn(shxODSInvalidConditionalFormatFormula, {ACondition});
        return;
      }
    }
  });
}

// The cell a condition is written for, as a relative reference of formula text: the base cell,
// or the top left cell of the rule's first area.
QString BaseReference(const QString& ABase, const ThxSpreadSheetAreaList& AAreas)
{
  TRect base;
  if (ABase.isEmpty() || !hxSpreadSheetTryStringToArea(CellPart(ABase), false, base) || !hxSpreadSheetIsValidArea(base))
    base = AAreas.Count() > 0 ? AAreas[0] : TRect(0, 0, 0, 0);
  // Gives text such as "[.B2]", the OpenFormula form of a reference within the same sheet.
  // SetExpressions later moves it together with the rest of the formula.
  return QStringLiteral("[.") + hxSpreadSheetCellReference(std::max(base.Top, 0), std::max(base.Left, 0)) + u']';
}

// A "calcext:date-is" period as a test of the cell's day D: lowest day <= D < first day after.
QString DatePeriodFormula(QStringView APeriod, const QString& ACell)
{
  // "+7", "-1", or nothing for 0.
  auto offset = [](int AOffset) { return AOffset == 0 ? QString() : QString::asprintf("%+d", AOffset); };
  // Each helper gives the first day of a period so many units away from the current one. The
  // limits are therefore formulas themselves and move on with TODAY().
  auto day = [&](int AOffset) { return QStringLiteral("TODAY()") + offset(AOffset); };
  // WEEKDAY counts from Sunday as 1, so weeks start on Sunday. On a Wednesday it gives 4, and
  // TODAY()-4+1 is the Sunday three days before.
  auto week = [&](int AOffset) { return QStringLiteral("(TODAY()-WEEKDAY(TODAY())+1)") + offset(AOffset); };
  // DATE carries months over the year's end: in December the next month is month 13, January of
  // the following year, and in January the last month is month 0, December of the year before.
  auto month = [&](int AOffset) { return QStringLiteral("DATE(YEAR(TODAY());MONTH(TODAY())%1;1)").arg(offset(AOffset)); };
  auto year = [&](int AOffset) { return QStringLiteral("DATE(YEAR(TODAY())%1;1;1)").arg(offset(AOffset)); };
  QString from, to;
  // The second limit is the first day that no longer belongs. "last-7-days" runs from -6 up to but
  // not including +1, which is today and the six days before it. An unknown period gives an empty
  // text, which the caller counts as an unknown condition.
  if (APeriod == u"today") from = day(0), to = day(1);
  else if (APeriod == u"yesterday") from = day(-1), to = day(0);
  else if (APeriod == u"tomorrow") from = day(1), to = day(2);
  else if (APeriod == u"last-7-days") from = day(-6), to = day(1);
  else if (APeriod == u"this-week") from = week(0), to = week(7);
  else if (APeriod == u"last-week") from = week(-7), to = week(0);
  else if (APeriod == u"next-week") from = week(7), to = week(14);
  else if (APeriod == u"this-month") from = month(0), to = month(1);
  else if (APeriod == u"last-month") from = month(-1), to = month(0);
  else if (APeriod == u"next-month") from = month(1), to = month(2);
  else if (APeriod == u"this-year") from = year(0), to = year(1);
  else if (APeriod == u"last-year") from = year(-1), to = year(0);
  else if (APeriod == u"next-year") from = year(1), to = year(2);
  else return {};
  // INT drops the time of day, so a cell with today's date and 23:30 still counts as today.
  return QStringLiteral("AND(INT(%1)>=%2;INT(%1)<%3)").arg(ACell, from, to);
}

}  // namespace

// Tries the known wordings one after another and stops at the first that fits. False means that no
// rule was added. True means that one was, though its formula may still fail after the sheets are
// loaded and take the rule away again.
bool ThxSpreadSheetODSReaderConditionalFormatParser::AddCondition(const ThxSpreadSheetAreaList& AAreas, const QString& ACondition,
                                                                  const QString& ABase, const QString& AStyleName)
{
  ThxSpreadSheetConditionalFormatting& formatting = FView->ConditionalFormatting();
  const QString condition = ACondition.trimmed();
  ThxSpreadSheetConditionalFormattingRuleStyleBased* rule = nullptr;
  QStringView inside;
  QStringList params;
  // On success this leaves the text between the parentheses in inside and its parts in params,
  // where the branches below pick them up. Empty parentheses count as no call, so params[0] exists
  // whenever it returns true.
  auto callParams = [&](QStringView AWord) {
    if (!IsCall(condition, AWord, inside)) return false;
    params = ExtractParams(inside);
    return !params.isEmpty();
  };
  // For conditions that come down to one formula. The conversion itself waits in the queued step.
  auto expressionRule = [&](const QString& AFormula) {
    auto* expression = formatting.Add<ThxSpreadSheetConditionalFormattingRuleExpression>();
    expression->SetAreas(AAreas);
    SetExpressions(FOwner, expression, {AFormula}, ABase, condition);
    return expression;
  };
  struct TRank {
    const char16_t* Word;
    ThxSpreadSheetConditionalFormattingRuleTopBottomValuesDirection Direction;
    ThxSpreadSheetConditionalFormattingRuleTopBottomValuesValueType ValueType;
  };
  // LibreOffice writes the ranks as "top-elements" and "bottom-elements".
  static const TRank ranks[] = {{u"top-percent", tbvdTop, tbvvtPercent},          {u"top-elements", tbvdTop, tbvvtRank},
                                {u"top", tbvdTop, tbvvtRank},                     {u"bottom-percent", tbvdBottom, tbvvtPercent},
                                {u"bottom-elements", tbvdBottom, tbvvtRank},      {u"bottom", tbvdBottom, tbvvtRank}};
  static const std::pair<const char16_t*, ThxSpreadSheetConditionalFormattingRuleAboveOrBelowAverageComparisonOperator> averages[] = {
    {u"above-average", abacoAboveAverage},
    {u"above-equal-average", abacoAboveOrEqualAverage},
    {u"below-average", abacoBelowAverage},
    {u"below-equal-average", abacoBelowOrEqualAverage}};
  // Longest first, so that ">=" is not read as ">".
  static const std::pair<const char16_t*, ThxSpreadSheetConditionalFormattingRuleCellIsComparisonOperator> operators[] = {
    {u">=", cicoGreaterThanOrEqual}, {u"<=", cicoLessThanOrEqual}, {u"!=", cicoNotEqual},
    {u"=", cicoEqual},               {u">", cicoGreaterThan},       {u"<", cicoLessThan}};
  // Text and error conditions test the cell through a formula, as the rule of a formula would.
  static const std::pair<const char16_t*, const char16_t*> textTests[] = {
    {u"contains-text", u"ISNUMBER(SEARCH(%1;%2))"},
    {u"not-contains-text", u"ISERROR(SEARCH(%1;%2))"},
    {u"begins-with", u"LEFT(%2;LEN(%1))=%1"},
    {u"ends-with", u"RIGHT(%2;LEN(%1))=%1"}};
  const TRank* rank = nullptr;
  // The words are tried in table order, but since IsCall wants the parenthesis right after the
  // word, at most one of them can fit.
  for (const TRank& r : ranks)
    if (callParams(r.Word)) {
      rank = &r;
      break;
    }
  // If a rank was found, this call fails before it touches params, so the rank branch still sees
  // its own parameter.
  if (callParams(u"formula-is")) {
    // Takes the whole inner text and not the split parameters, so commas within the formula stay
    // as they are.
    rule = expressionRule(inside.toString());
  } else if (rank) {
    auto* top = formatting.Add<ThxSpreadSheetConditionalFormattingRuleTopBottomValues>();
    top->SetDirection(rank->Direction);
    top->SetValueType(rank->ValueType);
    // A rank or percentage that is not a whole number becomes 10.
    top->SetValue(ParamAsInteger(params[0], 10));
    rule = top;
  } else if (condition == u"duplicate")
    rule = formatting.Add<ThxSpreadSheetConditionalFormattingRuleDuplicateValues>();
  else if (condition == u"unique")
    rule = formatting.Add<ThxSpreadSheetConditionalFormattingRuleUniqueValues>();
  else if (condition == u"is-error")
    rule = expressionRule(QStringLiteral("ISERROR(%1)").arg(BaseReference(ABase, AAreas)));
  else if (condition == u"is-no-error")
    rule = expressionRule(QStringLiteral("NOT(ISERROR(%1))").arg(BaseReference(ABase, AAreas)));
  else {
    // Averages take no parameters and must match the whole condition, unlike the calls and
    // comparisons.
    for (const auto& [word, op] : averages)
      if (condition == word) {
        auto* average = formatting.Add<ThxSpreadSheetConditionalFormattingRuleAboveOrBelowAverage>();
        average->SetComparisonOperator(op);
        rule = average;
        break;
      }
    if (!rule)
      for (const auto& [word, formula] : textTests)
        if (callParams(word) && params.size() == 1) {
          // With base cell B2, contains-text("ab") becomes ISNUMBER(SEARCH("ab";[.B2])). The text
          // keeps its quotes, so it is already a valid string in the formula. Exactly one
          // parameter is wanted; a comma inside the quotes does not split it.
          rule = expressionRule(QString::fromUtf16(formula).arg(params[0].trimmed(), BaseReference(ABase, AAreas)));
          break;
        }
    if (!rule)
      for (const auto& [text, op] : operators)
        if (condition.startsWith(QStringView(text)) && condition.size() > QStringView(text).size()) {
          auto* cellIs = formatting.Add<ThxSpreadSheetConditionalFormattingRuleCellIs>();
          cellIs->SetAreas(AAreas);
          cellIs->SetComparisonOperator(op);
          // What follows the operator is the expression: ">=5" gives the operator ">=" and the
          // text "5". An operator with nothing behind it was refused above.
          SetExpressions(FOwner, cellIs, {condition.mid(QStringView(text).size()).trimmed()}, ABase, condition);
          rule = cellIs;
          break;
        }
    if (!rule && ((callParams(u"between") || callParams(u"not-between")) && params.size() == 2)) {
      auto* cellIs = formatting.Add<ThxSpreadSheetConditionalFormattingRuleCellIs>();
      cellIs->SetAreas(AAreas);
      // Both words are calls with two parameters; "not-between" does not start with "between", so
      // the start of the condition tells them apart.
      cellIs->SetComparisonOperator(condition.startsWith(u"between") ? cicoBetween : cicoNotBetween);
      SetExpressions(FOwner, cellIs, {params[0], params[1]}, ABase, condition);
      rule = cellIs;
    }
  }
  if (!rule) return false;
  // Sets the areas for every kind of rule, including the ranks, averages, duplicate and unique
  // rules, which have none so far.
  rule->SetAreas(AAreas);
  // If the style name is unknown, the rule is kept with the style it was created with.
  if (ThxSpreadSheetCellStyleHandle* style = FOwner->FindCellStyle(AStyleName)) rule->Style().SetHandle(style);
  return true;
}

// Rewrites each condition in the newer wording so that AddCondition has to know just one form. A
// map that cannot be used is counted and skipped, and the others still apply.
void ThxSpreadSheetODSReaderConditionalFormatParser::ExecuteStyleMaps(const std::vector<ThxSpreadSheetODSStyleMap>& AMaps,
                                                                      const ThxSpreadSheetAreaList& AAreas)
{
  // The older words of the conditions, as "calcext:value" writes them now.
  static const std::pair<const char16_t*, const char16_t*> words[] = {{u"cell-content-is-between(", u"between("},
                                                                      {u"cell-content-is-not-between(", u"not-between("},
                                                                      {u"is-true-formula(", u"formula-is("},
                                                                      {u"cell-content()", u""}};
  for (const ThxSpreadSheetODSStyleMap& map : AMaps) {
    const QString condition = map.Condition.trimmed();
    QString value;
    for (const auto& [older, newer] : words)
      if (condition.startsWith(QStringView(older))) {
        // "cell-content()>=5" becomes ">=5", and "is-true-formula(X)" becomes "formula-is(X)" with
        // its closing parenthesis carried over. A condition with none of the older words leaves
        // value empty and is skipped below.
        value = QString::fromUtf16(newer) + condition.mid(QStringView(older).size()).trimmed();
        break;
      }
    // Only comparisons, ranges and formulas have an older form; any other word is no condition.
    const bool known = !value.isEmpty() && (value.startsWith(u"between(") || value.startsWith(u"not-between(") ||
                                            value.startsWith(u"formula-is(") || QStringLiteral("<>=!").contains(value[0]));
    // Each map brings its own base cell and style, while the areas are the same for all.
    if (!known || !AddCondition(AAreas, value, map.BaseCellAddress, map.ApplyStyleName)) FOwner->SkipKind(shxODSUnknownConditions);
  }
}

// One node is one conditional format: a list of areas and, as children, the rules for them. Rules
// are added in the order of the children, and elements with other names are passed over.
void ThxSpreadSheetODSReaderConditionalFormatParser::Execute(const ThxXMLNode& ANode)
{
  const QString target = ANode.Attributes().GetValueAsString(u"calcext:target-range-address");
  ThxSpreadSheetAreaList areas;
  // Without readable areas none of the child rules has a place, so the whole format is given up
  // with one warning.
  if (!ParseRanges(target, areas)) {
    FOwner->Warn(shxODSInvalidConditionalFormatRanges, {target});
    return;
  }
  ThxSpreadSheetConditionalFormatting& formatting = FView->ConditionalFormatting();
  ThxSpreadSheetODSReader* owner = FOwner;

  // One stop from an entry: its type, then its value.
  auto applyStop = [owner](TCFStop* AStop, const ThxXMLNode& AEntry) {
    const ThxXMLNodeAttributes& a = AEntry.Attributes();
    const ThxSpreadSheetConditionalFormattingRuleCustomScaleStopValueType type = StringToStopValueType(a.GetValueAsString(u"calcext:type"));
    AStop->SetValueType(type);
    const QString value = a.GetValueAsString(u"calcext:value");
    switch (type) {
    case cssvtValue: {
      const double number = a.GetValueAsFloat(u"calcext:value", 0);
      // A value that is missing, infinite or not a number becomes 0.
      AStop->SetValue(Variant(std::isfinite(number) ? number : 0.0));
      break;
    }
    case cssvtPercent:
    case cssvtPercentile: AStop->SetValue(Variant(ParamAsInteger(value, 0))); break;
    case cssvtFormula: {
      // Set by its place once every sheet exists.
      ThxSpreadSheetConditionalFormattingRuleCustomScale* rule = AStop->Owner();
      // The step keeps the rule and the place of the stop, and looks the stop up again when it
      // runs.
      const int index = AStop->Index();
      // The leading "=" is dropped because the conversion below puts "of:=" in front of the text.
      const QString formula = value.startsWith(u'=') ? value.mid(1) : value;
      owner->AddAfterSheetsStep([owner, rule, index, formula, value] {
        if (index < 0 || index >= rule->StopCount()) return;
        TCFStop* stop = rule->Stop(index);
        QString text;
        bool done = owner->ConvertFormula(QStringLiteral("of:=") + formula, text);
        if (done) try {
            stop->SetValue(Variant(text));
          } catch (const EhxException&) {
            done = false;
          }
        if (!done) {
          // A formula that fails costs only this value: the stop falls back to the limit type and
          // the rule stays.
          stop->SetValueType(cssvtLimitValue);
          owner->Warn(shxODSInvalidConditionalFormatStop, {value});
        }
      });
      break;
    }
    case cssvtLimitValue: break;
    }
  };

  // Collects the children first so that they can be counted before a rule is created and then read
  // by index along with the stops.
  auto childElements = [](const ThxXMLNode& AParent) {
    std::vector<const ThxXMLNode*> result;
    AParent.ForEach([&result](ThxXMLNode* AChild) { result.push_back(AChild); });
    return result;
  };

  ANode.ForEach([&](ThxXMLNode* AEntry) {
    const QString& name = AEntry->Name();
    const ThxXMLNodeAttributes& a = AEntry->Attributes();
    if (name == u"calcext:condition") {
      if (!AddCondition(areas, a.GetValueAsString(u"calcext:value"), a.GetValueAsString(u"calcext:base-cell-address"),
                        a.GetValueAsString(u"calcext:apply-style-name")))
        FOwner->SkipKind(shxODSUnknownConditions);
    } else if (name == u"calcext:date-is") {
      // The base cell is left empty both here and in the call below. The formula is thus written
      // for the top left cell of the first area, and SetExpressions applies no offset.
      const QString formula = DatePeriodFormula(a.GetValueAsString(u"calcext:date"), BaseReference({}, areas));
      if (formula.isEmpty() || !AddCondition(areas, QStringLiteral("formula-is(%1)").arg(formula), {}, a.GetValueAsString(u"calcext:style")))
        FOwner->SkipKind(shxODSUnknownConditions);
    } else if (name == u"calcext:color-scale") {
      const std::vector<const ThxXMLNode*> entries = childElements(*AEntry);
      ThxSpreadSheetConditionalFormattingRuleCustomColorScale* scale = nullptr;
      // The number of entries picks the rule class. The loop below reads entries by stop index and
      // so needs as many entries as the rule has stops.
      if (entries.size() == 2)
        scale = formatting.Add<ThxSpreadSheetConditionalFormattingRuleTwoColorScale>();
      else if (entries.size() == 3)
        scale = formatting.Add<ThxSpreadSheetConditionalFormattingRuleThreeColorScale>();
      else {
        FOwner->SkipKind(shxODSUnknownConditions);
        // Leaves only this child; the next ones are still read.
        return;
      }
      ThxSpreadSheetConditionalFormattingRuleUpdate update(scale);
      scale->SetAreas(areas);
      for (int i = 0; i < scale->StopCount(); ++i) {
        applyStop(scale->Stop(i), *entries[std::size_t(i)]);
        const TColor color = ThxSpreadSheetODSHelper::StringToColor(entries[std::size_t(i)]->Attributes().GetValueAsString(u"calcext:color"));
        // A colour that cannot be read leaves the stop with the colour it already has.
        if (hxIsValidColor(color)) scale->ColorStop(i)->SetColor(color);
      }
    } else if (name == u"calcext:data-bar") {
      auto* bar = formatting.Add<ThxSpreadSheetConditionalFormattingRuleDataBar>();
      ThxSpreadSheetConditionalFormattingRuleUpdate update(bar);
      bar->SetAreas(areas);
      ThxSpreadSheetConditionalFormattingRuleDataBarStyle& style = bar->Style();
      const QString axis = a.GetValueAsString(u"calcext:axis-position");
      // A missing or unknown position counts as automatic.
      style.SetAxisPosition(axis == u"middle" ? dbapMidpoint : axis == u"none" ? dbapNone : dbapAuto);
      // The default applies when the attribute is absent or unreadable; an explicit "no colour" is
      // kept as clNone.
      auto color = [&a](QStringView AName, TColor ADefault) {
        if (!a.Exists(AName)) return ADefault;
        const TColor value = ThxSpreadSheetODSHelper::StringToColor(a.GetValueAsString(AName));
        return hxIsValidColor(value) || value == clNone ? value : ADefault;
      };
      style.SetAxisColor(color(u"calcext:axis-color", clNone));
      style.SetNegativeBarColor(color(u"calcext:negative-color", clDefault));
      style.SetPositiveBarColor(color(u"calcext:positive-color", hxRGB(0, 139, 239)));
      style.SetFillMode(dbfmGradient);
      const std::vector<const ThxXMLNode*> entries = childElements(*AEntry);
      // A bar takes its two ends from the first two entries. Further entries are ignored, and a
      // missing one leaves its stop as it was created.
      for (int i = 0; i < std::min(2, int(entries.size())); ++i) applyStop(bar->Stop(i), *entries[std::size_t(i)]);
    } else if (name == u"calcext:icon-set") {
      const std::vector<const ThxXMLNode*> entries = childElements(*AEntry);
      auto* icons = formatting.Add<ThxSpreadSheetConditionalFormattingRuleIconSet>();
      ThxSpreadSheetConditionalFormattingRuleUpdate update(icons);
      icons->SetAreas(areas);
      const QString type = a.GetValueAsString(u"calcext:icon-set-type");
      icons->SetPresetName(type);
      // Reading the name back shows whether the preset was accepted. If not, a preset is chosen by
      // the number of entries, held between 3 and 5: no entries look for 3 icons, seven look for
      // 5.
      if (icons->PresetName() != type) {
        // A type of our own presets' count: the first preset with as many icons shows it.
        const int count = std::clamp(int(entries.size()), 3, 5);
        if (const ThxSpreadSheetConditionalFormattingIconSetPreset* preset = hxSpreadSheetConditionalFormattingIconSets().Presets().FindByCount(count))
          icons->SetPresetName(preset->Name());
      }
      // Checked only after the preset is settled, because the preset decides how many stops there
      // are.
      if (int(entries.size()) < icons->StopCount()) FOwner->Warn(shxODSShortIconSet, {});
      // The smaller of the two counts keeps both indexes in range: extra entries are ignored,
      // extra stops are left alone.
      for (int i = 0; i < std::min(icons->StopCount(), int(entries.size())); ++i) applyStop(icons->Stop(i), *entries[std::size_t(i)]);
    }
  });
}
