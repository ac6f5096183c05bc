/*
 * Reads the conditional formats of a worksheet from XML into the model and writes them back. For
 * reading, the sheet's handler keeps the current areas, the id map and the priorities, while one
 * handler per rule collects attributes and child elements and makes the rule when its element
 * ends. Body rules have to be read before extended ones, because an extended rule finds its body
 * rule by id. Formulas wait until every sheet exists, and Finish then settles the order by
 * priority. For writing, WriteRules and WriteExtensions each walk the model's rules and share the
 * ids that tie a data bar's two forms together.
 */
#include "spreadsheet/formats/xlsx/xlsx_conditional_formatting.h"

#include "platform/core/hx_exception.h"
#include "platform/core/xml_writer.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_rules.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_scales.h"
#include "spreadsheet/formats/xlsx/xlsx_styles_writer.h"
#include "spreadsheet/formats/xlsx/xlsx_writer.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "spreadsheet/foundation/spreadsheet_references.h"
#include "spreadsheet/foundation/spreadsheet_texts.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_engine_services.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <QLocale>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <typeinfo>

namespace {
using TRule = ThxSpreadSheetCustomConditionalFormattingRule;
using TStyleBasedRule = ThxSpreadSheetConditionalFormattingRuleStyleBased;
using TExpressionRule = ThxSpreadSheetConditionalFormattingRuleExpression;
using TCellIsRule = ThxSpreadSheetConditionalFormattingRuleCellIs;
using TAverageRule = ThxSpreadSheetConditionalFormattingRuleAboveOrBelowAverage;
using TTopBottomRule = ThxSpreadSheetConditionalFormattingRuleTopBottomValues;
using TDuplicatesRule = ThxSpreadSheetConditionalFormattingRuleDuplicateValues;
using TUniquesRule = ThxSpreadSheetConditionalFormattingRuleUniqueValues;
using TScaleRule = ThxSpreadSheetConditionalFormattingRuleCustomScale;
using TScaleStop = ThxSpreadSheetConditionalFormattingRuleCustomScaleStop;
using TColorScaleRule = ThxSpreadSheetConditionalFormattingRuleCustomColorScale;
using TDataBarRule = ThxSpreadSheetConditionalFormattingRuleDataBar;
using TIconSetRule = ThxSpreadSheetConditionalFormattingRuleIconSet;

// The placeholder of these messages takes the text as found in the file, so a user can search for
// it. They are raised as warnings: the rest of the sheet still loads.
const hxResourceString shxXLSXInvalidConditionalFormattingFormula{
  "shxXLSXInvalidConditionalFormattingFormula", QStringLiteral("The \"%s\" formula of a conditional format is invalid; the rule was not loaded")};
const hxResourceString shxXLSXInvalidStopFormula{
  "shxXLSXInvalidStopFormula", QStringLiteral("The \"%s\" value of a conditional format's stop is invalid; the stop takes the lowest or highest value")};
const hxResourceString shxXLSXRepeatedConditionalFormattingId{
  "shxXLSXRepeatedConditionalFormattingId", QStringLiteral("The \"%s\" conditional format id is used twice; the second rule was not loaded")};
const hxResourceString shxXLSXMismatchedConditionalFormattingId{
  "shxXLSXMismatchedConditionalFormattingId",
  QStringLiteral("The \"%s\" conditional format id names a rule of another kind; the extended rule was loaded on its own")};

const hxResourceString shxXLSXInvalidConditionalFormattingColor{
  "shxXLSXInvalidConditionalFormattingColor", QStringLiteral("The \"%s\" colour of a conditional format is invalid")};

// Bound to the literal "x14" prefix in the element names the writer puts out, so prefix and
// declaration have to change together. The reader compares local names and does not depend on
// either.
const QString NamespaceX14 = QStringLiteral("http://schemas.microsoft.com/office/spreadsheetml/2009/9/main");
// Bound to the "xm" prefix of the formula and area elements inside an extended format.
const QString NamespaceExcelMain = QStringLiteral("http://schemas.microsoft.com/office/excel/2006/main");
// The sheet extension that holds the extended conditional formats, and the rule extension that
// holds the id of a rule's extended form.
const QString ConditionalFormattingsExtensionUri = QStringLiteral("{78C0D931-6437-407d-A8EE-F0AAD7539E65}");
const QString RuleIdExtensionUri = QStringLiteral("{B025F937-C7B1-47D3-B67F-A62EFF666E3E}");

// An element whose text (trimmed) is handed over at its end; child elements add theirs.
class TElementTextHandler : public ThxXMLNodeHandler {
public:
  // AProc usually captures the handler that created this one. That works because a child element
  // ends before its parent does.
  TElementTextHandler(ThxXMLNodeHandler* AParent, std::function<void(const QString&)> AProc) : ThxXMLNodeHandler(AParent), FProc(std::move(AProc)) {}
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader&) override { return nullptr; }
  // Appends, since a reader may deliver one element's text in several pieces.
  void OnText(ThxXmlReader& AReader) override { FText += AReader.ActualValue(); }
  // Trimming comes before decoding, so whitespace that only appears through decoding is kept. The
  // procedure runs for an empty element too and then gets an empty string.
  void OnEnd() override { FProc(ThxXMLHelper::DecodeString(FText.trimmed())); }

private:
  std::function<void(const QString&)> FProc;
  QString FText;
};

// An element that only passes its children to another handler's table.
class TPassThroughHandler : public ThxXMLNodeHandler {
public:
  // With the rule handler as both parent and target, nested elements are flattened: the children
  // of "dataBar" reach the same CreateHandler as the children of "cfRule".
  TPassThroughHandler(ThxXMLNodeHandler* AParent, ThxXMLNodeHandler* ATarget) : ThxXMLNodeHandler(AParent), FTarget(ATarget) {}
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override { return FTarget->CreateHandler(AReader); }

private:
  ThxXMLNodeHandler* FTarget;
};

// --- Rule handlers ---

// One "cfvo" or "x14:cfvo" as read.
struct TStop {
  // Stays 0 for a stop that has no matching colour element.
  TColor Color = 0;
  bool GTE = true;
  int ValueType = cssvtLimitValue;
  QString Text;
};

class TStopHandler : public ThxXMLNodeHandler {
public:
  // AStop is an element of the rule handler's vector and must stay in place until this element has
  // ended.
  TStopHandler(ThxXMLNodeHandler* AParent, TStop* AStop) : ThxXMLNodeHandler(AParent), FStop(AStop) {}
  void OnAttributes(ThxXmlReader& AReader) override
  {
    // A body stop is complete with its attributes. An extended one has its value in a child
    // element, which replaces the text taken from "val" here.
    FStop->ValueType = ThxSpreadSheetXLSXHelper::StringToScaleStopValueType(AReader.GetAttribute(u"type"));
    FStop->Text = AReader.GetAttribute(u"val");
    // A missing "gte" means "greater than or equal"; only an explicit false value gives a strict
    // comparison.
    FStop->GTE = AReader.GetAttributeAsBoolean(u"gte", true);
  }
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    // The local name is compared, so "xm:f" matches as well.
    if (AReader.LocalName() != u"f") return nullptr;
    return new TElementTextHandler(this, [this](const QString& AText) { FStop->Text = AText; });
  }

private:
  TStop* FStop;
};

// Base of the rule handlers: one "cfRule" or "x14:cfRule". At its end the rule is made (or, for
// an extended rule, the body rule it names is taken), the values are applied inside one update
// and the rule joins the element's rules.
class TRuleHandler : public ThxXLSXNodeHandler {
public:
  TRuleHandler(ThxXMLNodeHandler* AParent, ThxXLSXConditionalFormattingHandler* AOwner)
    : ThxXLSXNodeHandler(AParent, AOwner->Owner()), FSheet(AOwner)
  {
  }
  void OnAttributes(ThxXmlReader& AReader) override
  {
    // Priorities count from 1 in the file and from 0 here: "1" becomes 0. A missing one becomes
    // -1, which AddCurrentRule keeps out of the ordering, so an extended data bar without a
    // priority leaves its body rule's place alone.
    FPriority = AReader.GetAttributeAsInteger(u"priority", 0) - 1;
    FRuleId = AReader.GetAttribute(u"id");
  }
  // All values are applied here and not while reading, because the class of the rule may depend on
  // child elements, such as the number of stops of a colour scale.
  void OnEnd() override
  {
    bool reused = false;
    TRule* rule = MakeRule(reused);
    if (!rule) return;
    bool applied = false;
    {
      // The inner block ends the update before the rule can be removed further down; the update
      // refers to the rule and must not outlive it.
      ThxSpreadSheetConditionalFormattingRuleUpdate update(rule);
      // In the body the areas are known from the "sqref" attribute. In the extension they follow
      // the rule as an element, so the list is still empty here and the sheet handler's OnEnd sets
      // the areas later.
      if (FSheet->CurrentAreas().Count() > 0) rule->SetAreas(FSheet->CurrentAreas());
      applied = Apply(rule);
    }
    if (!applied) {
      // A reused rule belongs to a body element that was already loaded, so it is not removed
      // along with the failed extended form.
      if (!reused) FSheet->ConditionalFormatting()->Remove(rule);
      return;
    }
    if (!Registered(rule)) {
      FSheet->ConditionalFormatting()->Remove(rule);
      return;
    }
    FSheet->AddCurrentRule(rule, FPriority);
    // The deferred steps hold bare rule pointers. Handing them over only now means that a rule
    // removed above leaves no step behind that would use it.
    for (std::function<void()>& step : FAfterSheets) Reader()->AddAfterSheetsStep(std::move(step));
  }

protected:
  // The rule's values; false drops a new rule.
  virtual bool Apply(TRule* ARule) = 0;
  // A new rule of the handler's class (nullptr: none).
  virtual TRule* CreateRule() = 0;
  // Whether the rule may stay (the id it names is its own).
  virtual bool Registered(TRule*) { return true; }
  // By default an extended rule never takes over a body rule; the handlers that can complete one
  // override this.
  virtual bool CanReuse(TRule*) const { return false; }

  ThxSpreadSheetConditionalFormatting* Formatting() const { return FSheet->ConditionalFormatting(); }
  // The colour element under the reader; one that cannot be read is a warning and ADefault.
  TColor ReadColor(const ThxXmlReader& AReader, TColor ADefault) const
  {
    // A bad colour costs only that colour, not the rule. Other exceptions than the conversion
    // error pass through and reach the caller.
    try {
      return hxXLSXReadColor(AReader, Reader()->ColorContext());
    } catch (const EhxConvertError&) {
      DoError(shxXLSXInvalidConditionalFormattingColor, {AReader.GetAttribute(u"rgb")}, ssmtWarning);
      return ADefault;
    }
  }

  // The sheet's handler, shared by the rule handlers of the sheet; it owns the state that outlives
  // a single rule.
  ThxXLSXConditionalFormattingHandler* FSheet;
  // Counted from 0; -1 means that the file gave none.
  int FPriority = -1;
  // The "id" attribute. On an extended rule it names the body rule whose "id" child element holds
  // the same text.
  QString FRuleId;
  // What is applied once every sheet exists (formulas may name sheets read later); handed to the
  // reader when the rule stays.
  std::vector<std::function<void()>> FAfterSheets;

private:
  // Looks the id up among the rules registered so far. A data bar "{X}" in the extension finds the
  // body data bar that registered "{X}" and goes on with it; an unknown id, or a rule of another
  // class, leads to a new rule. Only the second case gives a warning.
  TRule* MakeRule(bool& AReused)
  {
    AReused = false;
    if (!FRuleId.isEmpty())
      if (TRule* mapped = FSheet->FindRule(FRuleId)) {
        if (CanReuse(mapped)) {
          AReused = true;
          return mapped;
        }
        DoError(shxXLSXMismatchedConditionalFormattingId, {FRuleId}, ssmtWarning);
      }
    return CreateRule();
  }
};

// Binds a handler to the model class it creates, so that the handlers derived from it need only
// read and apply values. The static casts in their Apply methods rely on this pairing.
template <class TModelRule>
class TRuleOfClassHandler : public TRuleHandler {
public:
  using TRuleHandler::TRuleHandler;

protected:
  TRule* CreateRule() override { return Formatting()->template Add<TModelRule>(); }
};

// Style-based rules: "stopIfTrue" and the differential style "dxfId".
template <class TModelRule>
class TStyleBasedRuleHandler : public TRuleOfClassHandler<TModelRule> {
public:
  using TRuleOfClassHandler<TModelRule>::TRuleOfClassHandler;
  void OnAttributes(ThxXmlReader& AReader) override
  {
    TRuleHandler::OnAttributes(AReader);
    FStopIfTrue = AReader.GetAttributeAsBoolean(u"stopIfTrue", false);
    // -1 stands for a rule without a differential style.
    FStyleIndex = AReader.GetAttributeAsInteger(u"dxfId", -1);
  }

protected:
  bool Apply(TRule* ARule) override
  {
    auto* rule = static_cast<TStyleBasedRule*>(ARule);
    rule->SetStopIfTrue(FStopIfTrue);
    // The styles have to be loaded before the sheet's rules, since the index is resolved right
    // here. An index outside the list leaves the rule's own style untouched. The base depends on a
    // template parameter, so its members need "this->".
    const auto& styles = this->Reader()->ConditionalFormattingStyles();
    if (FStyleIndex >= 0 && FStyleIndex < int(styles.size())) rule->Style().SetHandle(styles[std::size_t(FStyleIndex)].Get());
    return true;
  }

  bool FStopIfTrue = false;
  int FStyleIndex = -1;
};

// "expression" and the text rules: the first "formula".
template <class TModelRule = TExpressionRule>
class TExpressionRuleHandler : public TStyleBasedRuleHandler<TModelRule> {
public:
  using TStyleBasedRuleHandler<TModelRule>::TStyleBasedRuleHandler;
  // Formulas are collected in document order; their position decides whether they become the first
  // or the second expression.
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    if (AReader.LocalName() != u"formula") return nullptr;
    // Two formulas at most are read.
    if (FExpressions.size() >= 2) return nullptr;
    return new TElementTextHandler(this, [this](const QString& AText) { FExpressions.append(AText); });
  }

protected:
  // Only the first formula is used, even if a second was read; TCellIsRuleHandler asks for both.
  bool Apply(TRule* ARule) override
  {
    TStyleBasedRuleHandler<TModelRule>::Apply(ARule);
    SetExpressions(ARule, 1);
    return true;
  }
  // The first ACount formulas, once every sheet exists; a formula the model cannot parse then
  // drops the rule with a warning.
  void SetExpressions(TRule* ARule, int ACount)
  {
    const QStringList texts = FExpressions.mid(0, ACount);
    // Without a formula no step is queued and the rule stays with the expressions it was created
    // with.
    if (texts.isEmpty()) return;
    auto* rule = static_cast<TExpressionRule*>(ARule);
    ThxSpreadSheetXLSXReader* reader = this->Reader();
    // The step captures copies and no "this", as it runs long after the element of this handler
    // has ended.
    this->FAfterSheets.push_back([rule, reader, texts] {
      for (int i = 0; i < texts.size(); ++i) {
        try {
          // Always a formula: an equality with a bare word is a text comparison only when typed.
          rule->SetExpression(i, hxSpreadSheetFormulaTextWithPrefix(texts[i]));
        } catch (const EhxException&) {
          // The rule must not be used after it is removed, hence the return that skips any
          // remaining formula.
          rule->Owner()->Remove(rule);
          reader->DoError(shxXLSXInvalidConditionalFormattingFormula, {texts[i]}, ssmtWarning);
          return;
        }
      }
    });
  }

  QStringList FExpressions;
};

// Comparison of the cell with one or two operands. Both formulas of "between" are kept in file
// order: 10 and 20 become expressions 0 and 1.
class TCellIsRuleHandler : public TExpressionRuleHandler<TCellIsRule> {
public:
  using TExpressionRuleHandler::TExpressionRuleHandler;
  void OnAttributes(ThxXmlReader& AReader) override
  {
    TExpressionRuleHandler::OnAttributes(AReader);
    FOperator = ThxSpreadSheetXLSXHelper::StringToCellIsOperator(AReader.GetAttribute(u"operator"));
  }

protected:
  bool Apply(TRule* ARule) override
  {
    static_cast<TCellIsRule*>(ARule)->SetComparisonOperator(ThxSpreadSheetConditionalFormattingRuleCellIsComparisonOperator(FOperator));
    // Calls the style-based version on purpose. The Apply of the expression handler would queue a
    // step of its own for the first formula, next to the one queued below for both.
    TStyleBasedRuleHandler::Apply(ARule);
    SetExpressions(ARule, 2);
    return true;
  }

private:
  int FOperator = cicoEqual;
};

// Folds three attributes into one of six operators plus a level, which WriteRule unfolds again.
class TAboveAverageRuleHandler : public TStyleBasedRuleHandler<TAverageRule> {
public:
  using TStyleBasedRuleHandler::TStyleBasedRuleHandler;
  void OnAttributes(ThxXmlReader& AReader) override
  {
    TStyleBasedRuleHandler::OnAttributes(AReader);
    // The defaults describe a plain "above average" rule, so a file with none of these attributes
    // gives abacoAboveAverage. For example, aboveAverage="0" with equalAverage="1" gives
    // abacoBelowOrEqualAverage.
    const bool above = AReader.GetAttributeAsBoolean(u"aboveAverage", true);
    const bool equal = AReader.GetAttributeAsBoolean(u"equalAverage", false);
    QString deviation;
    // The mere presence of "stdDev" selects the deviation operators and takes precedence over
    // "equalAverage". With stdDev="2" and no other attribute, the result is
    // abacoAboveAverageOnStandardDeviation with level 2.
    if (AReader.TryGetAttribute(u"stdDev", deviation))
      FOperator = above ? abacoAboveAverageOnStandardDeviation : abacoBelowAverageOnStandardDeviation;
    else if (equal)
      FOperator = above ? abacoAboveOrEqualAverage : abacoBelowOrEqualAverage;
    else
      FOperator = above ? abacoAboveAverage : abacoBelowAverage;
    // Read again as a number; the level is 1 when the attribute is missing, where the operator
    // makes no use of it.
    FLevel = AReader.GetAttributeAsInteger(u"stdDev", 1);
  }

protected:
  bool Apply(TRule* ARule) override
  {
    TStyleBasedRuleHandler::Apply(ARule);
    auto* rule = static_cast<TAverageRule*>(ARule);
    rule->SetComparisonOperator(FOperator);
    rule->SetStandardDeviationLevel(FLevel);
    return true;
  }

private:
  ThxSpreadSheetConditionalFormattingRuleAboveOrBelowAverageComparisonOperator FOperator = abacoAboveAverage;
  int FLevel = 1;
};

class TTopBottomRuleHandler : public TStyleBasedRuleHandler<TTopBottomRule> {
public:
  using TStyleBasedRuleHandler::TStyleBasedRuleHandler;
  void OnAttributes(ThxXmlReader& AReader) override
  {
    TStyleBasedRuleHandler::OnAttributes(AReader);
    // Holds a count or a percentage, depending on "percent": rank="20" with percent="1" selects
    // the top 20 percent, without it the top 20 values.
    FRank = AReader.GetAttributeAsInteger(u"rank", 10);
    FBottom = AReader.GetAttributeAsBoolean(u"bottom", false);
    FPercent = AReader.GetAttributeAsBoolean(u"percent", false);
  }

protected:
  bool Apply(TRule* ARule) override
  {
    TStyleBasedRuleHandler::Apply(ARule);
    auto* rule = static_cast<TTopBottomRule*>(ARule);
    rule->SetDirection(FBottom ? tbvdBottom : tbvdTop);
    rule->SetValueType(FPercent ? tbvvtPercent : tbvvtRank);
    rule->SetValue(FRank);
    return true;
  }

private:
  int FRank = 10;
  bool FBottom = false, FPercent = false;
};

// The scales: their stops ("cfvo") and the id of their extended form.
class TCustomScaleRuleHandler : public TRuleHandler {
public:
  using TRuleHandler::TRuleHandler;
  // Serves the elements at each depth of a scale rule, since the containers in between are passed
  // through to this method.
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    const QStringView name = AReader.LocalName();
    if (name == u"cfvo") {
      // No rule has more than five stops: further ones are only counted.
      if (FStops.size() >= kMaxStops) {
        // The count matters to colour scales, which are not created when there are surplus stops.
        // The other scales ignore the surplus.
        ++FExtraStops;
        return nullptr;
      }
      FStops.emplace_back();
      // The pointer is good until the next emplace_back. A stop's handler accepts no nested stop,
      // so it has finished before the vector can grow again.
      return new TStopHandler(this, &FStops.back());
    }
    // Leads to the "x14:id" element inside the rule's own extension list.
    if (name == u"extLst" || name == u"ext") return new TPassThroughHandler(this, this);
    // This id is the one under which the body rule is registered. It is kept apart from FRuleId,
    // which is the attribute by which an extended rule looks for its body rule.
    if (name == u"id") return new TElementTextHandler(this, [this](const QString& AText) { FExtensionId = AText; });
    return nullptr;
  }

protected:
  bool Apply(TRule* ARule) override
  {
    auto* rule = static_cast<TScaleRule*>(ARule);
    // The smaller count wins: surplus stops of the file are dropped, and stops the file does not
    // mention keep the model's values.
    const int count = std::min(int(FStops.size()), rule->StopCount());
    for (int i = 0; i < count; ++i) ApplyStop(FStops[std::size_t(i)], rule->Stop(i));
    return true;
  }
  bool Registered(TRule* ARule) override
  {
    // The call both tests and registers, so an accepted id can be found by extended rules from
    // here on. A rule without an id is accepted without being registered.
    if (FExtensionId.isEmpty() || FSheet->RegisterRule(FExtensionId, ARule)) return true;
    DoError(shxXLSXRepeatedConditionalFormattingId, {FExtensionId}, ssmtWarning);
    return false;
  }
  // Sets the type at once and the value either at once or, for a formula, when every sheet exists.
  // Derived handlers call this first and add their colour or comparison.
  virtual void ApplyStop(const TStop& AStop, TScaleStop* ATarget)
  {
    int type = AStop.ValueType;
    Variant value;
    switch (type) {
    case cssvtValue: {
      double number = 0;
      // A stop of type "num" may also hold a reference. "12.5" stays a number, while "$A$1" does
      // not convert and turns the stop into a formula stop; text that converts to an infinite
      // number goes the same way.
      if (ThxXMLHelper::TryStrToFloat(AStop.Text, number) && std::isfinite(number))
        value = Variant(number);
      else {
        type = cssvtFormula;
        value = Variant(AStop.Text);
      }
      break;
    }
    case cssvtPercent:
    case cssvtPercentile: {
      int number = 0;
      // Percentages and percentiles are whole numbers here; text that does not convert to an
      // integer gives 0.
      value = Variant(ThxXMLHelper::TryStrToInt(AStop.Text, number) ? number : 0);
      break;
    }
    case cssvtFormula: value = Variant(AStop.Text); break;
    default: break;
    }
    // The possibly changed type is used, not the one in the file. It is set before the value, and
    // even for a formula that is still to come, because the deferred step checks it.
    ATarget->SetValueType(ThxSpreadSheetConditionalFormattingRuleCustomScaleStopValueType(type));
    // A limit stop means the lowest or highest value and has no value of its own.
    if (type == cssvtLimitValue) return;
    if (type != cssvtFormula) {
      ATarget->SetValue(value);
      return;
    }
    // The stop by its place: an extended form read later may change the rule's stops.
    ThxSpreadSheetXLSXReader* reader = Reader();
    // Rule and index are captured instead of the stop itself, so the step can look the stop up
    // afresh.
    TScaleRule* rule = ATarget->Owner();
    const int index = ATarget->Index();
    FAfterSheets.push_back([rule, index, reader, value] {
      // The stop may have changed since. If the body form had a formula in stop 2 and the extended
      // form then made it a number, or left fewer stops, the step queued by the body form has
      // nothing to do.
      if (index < 0 || index >= rule->StopCount() || rule->Stop(index)->ValueType() != cssvtFormula) return;
      TScaleStop* stop = rule->Stop(index);
      try {
        // Parsing happens here, when references to sheets that come later in the workbook can be
        // resolved.
        stop->SetValue(value);
      } catch (const EhxException&) {
        // The stop falls back to the lowest or highest value (a number for an icon set).
        stop->SetValueType(cssvtLimitValue);
        reader->DoError(shxXLSXInvalidStopFormula, {value.ToString()}, ssmtWarning);
      }
    });
  }

  // Also the limit for the custom icons of an icon set, so a file cannot make either list grow
  // without bound.
  static constexpr std::size_t kMaxStops = 8;
  // In document order; the position links a stop to its colour or custom icon.
  std::vector<TStop> FStops;
  int FExtraStops = 0;
  QString FExtensionId;
};

// The file lists all stops first and then all colours, and the two runs are joined by position. In
// "cfvo, cfvo, color, color" the second colour belongs to the second stop.
class TColorScaleRuleHandler : public TCustomScaleRuleHandler {
public:
  using TCustomScaleRuleHandler::TCustomScaleRuleHandler;
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    const QStringView name = AReader.LocalName();
    if (name == u"colorScale") return new TPassThroughHandler(this, this);
    if (name == u"color") {
      // Colours beyond the last stop are ignored. A colour that cannot be read leaves the stop's
      // colour as it is but still uses up its position, so the following colours stay with their
      // stops.
      if (FColorIndex < int(FStops.size()))
        FStops[std::size_t(FColorIndex)].Color = ReadColor(AReader, FStops[std::size_t(FColorIndex)].Color);
      ++FColorIndex;
      return nullptr;
    }
    return TCustomScaleRuleHandler::CreateHandler(AReader);
  }

protected:
  TRule* CreateRule() override
  {
    // The model has a separate class for two and for three stops. With any other number no rule is
    // created, and OnEnd leaves without a trace of it.
    if (FExtraStops > 0) return nullptr;
    if (FStops.size() == 2) return Formatting()->Add<ThxSpreadSheetConditionalFormattingRuleTwoColorScale>();
    if (FStops.size() == 3) return Formatting()->Add<ThxSpreadSheetConditionalFormattingRuleThreeColorScale>();
    return nullptr;
  }
  void ApplyStop(const TStop& AStop, TScaleStop* ATarget) override
  {
    TCustomScaleRuleHandler::ApplyStop(AStop, ATarget);
    // The cast holds because CreateRule makes colour scales only and this handler never reuses a
    // rule.
    static_cast<ThxSpreadSheetConditionalFormattingRuleColorScaleStop*>(ATarget)->SetColor(AStop.Color);
  }

private:
  int FColorIndex = 0;
};

// "dataBar" in the body, or "x14:dataBar" with its borders, negative bars and axis.
class TDataBarRuleHandler : public TCustomScaleRuleHandler {
public:
  // AExtension tells which element is read: the body form knows one colour and the value flag, the
  // extended form also borders, negative bars, axis, direction and fill.
  TDataBarRuleHandler(ThxXMLNodeHandler* AParent, ThxXLSXConditionalFormattingHandler* AOwner, bool AExtension)
    : TCustomScaleRuleHandler(AParent, AOwner), FExtension(AExtension)
  {
    // Marks each colour as not given. The zeros of the array's initialiser would pass for a real
    // colour and overwrite the model's.
    FColors.fill(clDefault);
  }
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    const QStringView name = AReader.LocalName();
    if (name == u"dataBar") {
      // Three-valued, so that a form without the attribute changes nothing: an extended form that
      // omits "showValue" keeps what the body form set.
      FShowValue = AReader.GetAttributeAsDefaultBoolean(u"showValue");
      if (FExtension) {
        // The two defaults differ: without the attributes a negative bar has its own fill but
        // shares the border colour of the positive bar.
        FNegativeBarColorSameAsPositive = AReader.GetAttributeAsBoolean(u"negativeBarColorSameAsPositive", false);
        FNegativeBarBorderColorSameAsPositive = AReader.GetAttributeAsBoolean(u"negativeBarBorderColorSameAsPositive", true);
        FHasBorders = AReader.GetAttributeAsBoolean(u"border", false);
        FAxisPosition = ThxSpreadSheetXLSXHelper::StringToDataBarAxisPosition(AReader.GetAttribute(u"axisPosition"));
        FDirection = ThxSpreadSheetXLSXHelper::StringToDataBarDirection(AReader.GetAttribute(u"direction"));
        FGradient = AReader.GetAttributeAsBoolean(u"gradient", true);
      }
      return new TPassThroughHandler(this, this);
    }
    // Maps element names to the slots of FColors. Two names share slot 4, so if both occur the
    // later one counts.
    static const std::array<std::pair<const char16_t*, int>, 6> extensionColors{
      {{u"axisColor", 0}, {u"borderColor", 1}, {u"negativeBorderColor", 2}, {u"negativeFillColor", 3}, {u"fillColor", 4}, {u"color", 4}}};
    if (FExtension) {
      for (const auto& [colorName, index] : extensionColors)
        if (name == colorName) {
          FColors[std::size_t(index)] = ReadColor(AReader, clDefault);
          return nullptr;
        }
    } else if (name == u"color" || name == u"fillColor") {
      FColor = ReadColor(AReader, clDefault);
      return nullptr;
    }
    return TCustomScaleRuleHandler::CreateHandler(AReader);
  }

protected:
  TRule* CreateRule() override { return Formatting()->Add<TDataBarRule>(); }
  // The extended form completes the body's data bar instead of adding a second one.
  bool CanReuse(TRule* ARule) const override { return dynamic_cast<TDataBarRule*>(ARule) != nullptr; }
  bool Apply(TRule* ARule) override
  {
    // On a reused rule this replaces the stops the body form had set.
    TCustomScaleRuleHandler::Apply(ARule);
    auto* rule = static_cast<TDataBarRule*>(ARule);
    ThxSpreadSheetConditionalFormattingRuleDataBarStyle& style = rule->Style();
    if (FShowValue != xdbDefault) rule->SetShowValue(FShowValue == xdbTrue);
    if (FColor != clDefault) style.SetPositiveBarColor(FColor);
    // The settings below exist only in the extended form; a data bar with only a body form keeps
    // the model's defaults for them.
    if (!FExtension) return true;
    style.SetAxisPosition(ThxSpreadSheetConditionalFormattingRuleDataBarAxisPosition(FAxisPosition));
    style.SetDirection(ThxSpreadSheetConditionalFormattingRuleDataBarDirection(FDirection));
    style.SetFillMode(FGradient ? dbfmGradient : dbfmSolid);
    // Only colours that were given are set, so those from the body form or the model survive. The
    // flags that follow can override them and therefore have to come later.
    if (FColors[0] != clDefault) style.SetAxisColor(FColors[0]);
    if (FColors[4] != clDefault) style.SetPositiveBarColor(FColors[4]);
    if (FColors[1] != clDefault) style.SetPositiveBarBorderColor(FColors[1]);
    if (FColors[3] != clDefault) style.SetNegativeBarColor(FColors[3]);
    if (FColors[2] != clDefault) style.SetNegativeBarBorderColor(FColors[2]);
    // For the negative colours clDefault means "same as the positive bar"; the writer turns it
    // back into the flag.
    if (FNegativeBarColorSameAsPositive) style.SetNegativeBarColor(clDefault);
    if (FNegativeBarBorderColorSameAsPositive) style.SetNegativeBarBorderColor(clDefault);
    // Without borders an explicit border colour has no effect: a "borderColor" with border="0"
    // ends up as clNone. The writer derives its "border" attribute from that value.
    if (!FHasBorders) {
      style.SetNegativeBarBorderColor(clDefault);
      style.SetPositiveBarBorderColor(clNone);
    }
    return true;
  }

private:
  bool FExtension;
  TColor FColor = clDefault;
  std::array<TColor, 5> FColors{};  // axis, border, negative border, negative fill, fill
  ThxXMLDefaultBoolean FShowValue = xdbDefault;
  int FAxisPosition = dbapAuto, FDirection = dbdAuto;
  bool FGradient = true, FHasBorders = false;
  bool FNegativeBarColorSameAsPositive = false, FNegativeBarBorderColorSameAsPositive = true;
};

// "iconSet" or "x14:iconSet": a preset, or the preset icons one by one ("cfIcon").
class TIconSetRuleHandler : public TCustomScaleRuleHandler {
public:
  using TCustomScaleRuleHandler::TCustomScaleRuleHandler;
  // The attributes of "iconSet" are taken when it starts, and its stops and icons then arrive here
  // through the pass-through handler.
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    const QStringView name = AReader.LocalName();
    if (name == u"iconSet") {
      // A missing attribute means the three traffic lights, as in the initial value of the field.
      if (!AReader.TryGetAttribute(u"iconSet", FPresetName)) FPresetName = QStringLiteral("3TrafficLights1");
      FReverseOrder = AReader.GetAttributeAsBoolean(u"reverse", false);
      FCustomSetUsed = AReader.GetAttributeAsBoolean(u"custom", false);
      FShowValue = AReader.GetAttributeAsDefaultBoolean(u"showValue");
      return new TPassThroughHandler(this, this);
    }
    if (name == u"cfIcon") {
      // Only the texts are stored; they are looked up in Apply, where the number of stops is
      // known.
      if (FCustomSet.size() < kMaxStops) FCustomSet.emplace_back(AReader.GetAttribute(u"iconSet"), AReader.GetAttribute(u"iconId"));
      return nullptr;
    }
    return TCustomScaleRuleHandler::CreateHandler(AReader);
  }

protected:
  TRule* CreateRule() override { return Formatting()->Add<TIconSetRule>(); }
  // Lets an extended icon set that names a body icon set by id change that rule in place.
  bool CanReuse(TRule* ARule) const override { return dynamic_cast<TIconSetRule*>(ARule) != nullptr; }
  bool Apply(TRule* ARule) override
  {
    auto* rule = static_cast<TIconSetRule*>(ARule);
    const ThxSpreadSheetConditionalFormattingIconSetPresets& presets = hxSpreadSheetConditionalFormattingIconSets().Presets();
    // Preset and stop count have to be settled before the base Apply, which fills no more stops
    // than the rule has. A file with an unknown preset and four stops therefore first gets four
    // stops and then their values.
    rule->SetPresetName(FPresetName);
    // A preset this program does not know keeps the file's stops.
    if (!presets.FindByName(FPresetName) && !FStops.empty()) rule->SetStopCount(int(FStops.size()));
    rule->SetOrder(FReverseOrder ? isioReversed : isioNormal);
    TCustomScaleRuleHandler::Apply(ARule);
    if (FShowValue != xdbDefault) rule->SetShowValue(FShowValue == xdbTrue);
    if (FCustomSetUsed) {
      // Icons and stops are paired by position, as far as both reach.
      const int count = std::min(rule->StopCount(), int(FCustomSet.size()));
      for (int i = 0; i < count; ++i) {
        const auto& [presetName, id] = FCustomSet[std::size_t(i)];
        const ThxSpreadSheetConditionalFormattingIconSetPreset* preset = presets.FindByName(presetName);
        // An unknown preset name leaves this stop with the icon it already has.
        if (!preset) continue;
        int position = 0;
        if (!ThxXMLHelper::TryStrToInt(id, position)) position = 0;
        // Translates a position within the named preset into the index of the icon. Text that is
        // no number counts as position 0, and a position outside the preset, such as 3 in a set of
        // three icons, gives -1.
        rule->Stops(i)->SetIconIndex(position >= 0 && position < preset->IconIndexCount() ? preset->GetIconIndex(position) : -1);
      }
      // Icons of its own, even when they happen to be a preset's.
      if (!FCustomSet.empty()) rule->DetachPreset();
    }
    return true;
  }
  void ApplyStop(const TStop& AStop, TScaleStop* ATarget) override
  {
    TCustomScaleRuleHandler::ApplyStop(AStop, ATarget);
    // Called only for rules made or accepted as icon sets, which makes the cast valid.
    static_cast<ThxSpreadSheetConditionalFormattingRuleIconSetStop*>(ATarget)->SetComparisonOperator(AStop.GTE ? isscoGreaterThanOrEqual
                                                                                                               : isscoGreaterThan);
  }

private:
  QString FPresetName = QStringLiteral("3TrafficLights1");
  bool FReverseOrder = false, FCustomSetUsed = false;
  ThxXMLDefaultBoolean FShowValue = xdbDefault;
  // Preset name and icon id of each "cfIcon", still as text.
  std::vector<std::pair<QString, QString>> FCustomSet;
};

// Chooses the handler by the "type" attribute; nullptr means that the element is not loaded. Types
// that become formula rules here are also saved as "expression" later, with the formula carrying
// their meaning.
ThxXMLNodeHandler* CreateRuleHandler(ThxXMLNodeHandler* AParent, ThxXLSXConditionalFormattingHandler* AOwner, const QString& AType)
{
  // In the extension only the two kinds with an extended form are read. This test comes first
  // because a data bar needs to know which form it is reading.
  if (AOwner->InExtension()) {
    if (AType == u"dataBar") return new TDataBarRuleHandler(AParent, AOwner, true);
    if (AType == u"iconSet") return new TIconSetRuleHandler(AParent, AOwner);
    return nullptr;
  }
  if (AType == u"aboveAverage") return new TAboveAverageRuleHandler(AParent, AOwner);
  if (AType == u"cellIs") return new TCellIsRuleHandler(AParent, AOwner);
  if (AType == u"colorScale") return new TColorScaleRuleHandler(AParent, AOwner);
  // The kinds without a class of their own (time periods, blanks, errors, "does not contain") carry
  // their formula too: they become formula rules.
  if (AType == u"expression" || AType == u"beginsWith" || AType == u"containsText" || AType == u"endsWith" ||
      AType == u"notContainsBlanks" || AType == u"notContainsErrors" || AType == u"containsBlanks" ||
      AType == u"containsErrors" || AType == u"notContainsText" || AType == u"timePeriod")
    return new TExpressionRuleHandler<>(AParent, AOwner);
  if (AType == u"top10") return new TTopBottomRuleHandler(AParent, AOwner);
  if (AType == u"dataBar") return new TDataBarRuleHandler(AParent, AOwner, false);
  if (AType == u"iconSet") return new TIconSetRuleHandler(AParent, AOwner);
  if (AType == u"duplicateValues") return new TStyleBasedRuleHandler<TDuplicatesRule>(AParent, AOwner);
  if (AType == u"uniqueValues") return new TStyleBasedRuleHandler<TUniquesRule>(AParent, AOwner);
  return nullptr;
}

// The sheet's "extLst": "ext" and "x14:conditionalFormattings" lead to the sheet's handler.
class TExtensionsHandler : public ThxXMLNodeHandler {
public:
  TExtensionsHandler(ThxXMLNodeHandler* AParent, ThxXLSXConditionalFormattingHandler* ASheet) : ThxXMLNodeHandler(AParent), FSheet(ASheet) {}
  ThxXMLNodeHandler* CreateHandler(ThxXmlReader& AReader) override
  {
    const QStringView name = AReader.LocalName();
    // The same class serves both levels, so it does not matter which extension the "ext" element
    // declares; only the element names count.
    if (name == u"ext" || name == u"conditionalFormattings") return new TExtensionsHandler(this, FSheet);
    // The sheet's handler serves body and extended elements alike; its OnEnd clears the extension
    // mode, so each extended element has to enter it anew.
    if (name == u"conditionalFormatting") return FSheet->Enter(true);
    return nullptr;
  }

private:
  ThxXLSXConditionalFormattingHandler* FSheet;
};
}  // namespace

// ---------------------------------------------------------------------------------------------
// Reader

ThxXLSXConditionalFormattingHandler::ThxXLSXConditionalFormattingHandler(ThxXLSXCustomDocumentReader* AOwner,
                                                                         ThxSpreadSheetConditionalFormatting* AFormatting)
  : ThxXLSXNodeHandler(nullptr, AOwner), FFormatting(AFormatting)
{
}

// To be used after the body formats and before Finish, which empties the id map that extended
// rules are looked up in.
ThxXMLNodeHandler* ThxXLSXConditionalFormattingHandler::CreateExtensionsHandler(ThxXMLNodeHandler* AParent)
{
  return new TExtensionsHandler(AParent, this);
}

// Replaces the list with the areas in a space-separated text. "$A$1:B5 D2" gives two areas, A1:B5
// and D2; pieces that do not name a valid area are skipped, and an empty text leaves the list
// empty.
void ThxXLSXConditionalFormattingHandler::ParseAreas(const QString& AText, ThxSpreadSheetAreaList& AAreas)
{
  AAreas.Clear();
  for (const QString& piece : AText.split(u' ', Qt::SkipEmptyParts)) {
    QString text = piece;
    text.remove(u'$');
    const TRect area = hxSpreadSheetStringToArea(text);
    if (hxSpreadSheetIsValidArea(area)) AAreas.Add(area);
  }
}

void ThxXLSXConditionalFormattingHandler::OnAttributes(ThxXmlReader& AReader)
{
  // The same handler is used for one "conditionalFormatting" after another, so the state of the
  // previous element has to go. In the extension the attribute is missing and the areas start out
  // empty.
  FCurrentRules.clear();
  ParseAreas(AReader.GetAttribute(u"sqref"), FCurrentAreas);
}

ThxXMLNodeHandler* ThxXLSXConditionalFormattingHandler::CreateHandler(ThxXmlReader& AReader)
{
  const QStringView name = AReader.LocalName();
  if (name == u"cfRule") return CreateRuleHandler(this, this, AReader.GetAttribute(u"type"));
  // This element may come after the rules, so it only fills the list; OnEnd passes it on to them.
  if (name == u"sqref" && FInExtension) return new TElementTextHandler(this, [this](const QString& AText) { ParseAreas(AText, FCurrentAreas); });
  return nullptr;
}

void ThxXLSXConditionalFormattingHandler::OnEnd()
{
  // For body rules this repeats what their handlers did, for extended rules it is the moment they
  // get their areas. Without valid areas a reused rule keeps those of its body form.
  if (FCurrentAreas.Count() > 0)
    for (ThxSpreadSheetCustomConditionalFormattingRule* rule : FCurrentRules) rule->SetAreas(FCurrentAreas);
  FCurrentRules.clear();
  FInExtension = false;
}

void ThxXLSXConditionalFormattingHandler::AddCurrentRule(ThxSpreadSheetCustomConditionalFormattingRule* ARule, int APriority)
{
  FCurrentRules.push_back(ARule);
  // A second rule with the same priority takes over the entry, and a rule without a priority gets
  // none.
  if (APriority >= 0) FRulePriorities[APriority] = ARule;
}

// The first rule to claim an id keeps it; the caller drops the second one.
bool ThxXLSXConditionalFormattingHandler::RegisterRule(const QString& AId, ThxSpreadSheetCustomConditionalFormattingRule* ARule)
{
  if (FRuleMap.contains(AId)) return false;
  FRuleMap.insert(AId, ARule);
  return true;
}

// To be called once, after the body and the extension are read and before the deferred steps run:
// those may remove rules, and the maps used here hold bare pointers.
void ThxXLSXConditionalFormattingHandler::Finish()
{
  // A rule that lost its place to a later rule of the same priority keeps its own place.
  int index = 0;
  std::vector<ThxSpreadSheetCustomConditionalFormattingRule*> ordered;
  // The entries come in ascending priority, and a rule entered twice, by its body and its extended
  // form, counts at its lowest one. Stored priorities 4, 1 and 9 thus become the indexes 1, 0 and
  // 2, with the gaps closed.
  for (const auto& [priority, rule] : FRulePriorities)
    if (std::find(ordered.begin(), ordered.end(), rule) == ordered.end()) ordered.push_back(rule);
  for (ThxSpreadSheetCustomConditionalFormattingRule* rule : ordered) rule->SetIndex(index++);
  FRulePriorities.clear();
  FRuleMap.clear();
}

// ---------------------------------------------------------------------------------------------
// Writer

namespace {
// The counterpart of ParseAreas. Edges outside the sheet are cut to its first or last row and
// column, so an area whose left edge is -1 starts at column 0.
QString AreasText(const ThxSpreadSheetAreaList& AAreas)
{
  QStringList texts;
  for (const TRect& area : AAreas.Areas()) {
    const TRect cut(std::clamp(area.Left, 0, hxSpreadSheetMaxColumnIndex), std::clamp(area.Top, 0, hxSpreadSheetMaxRowIndex),
                    std::clamp(area.Right, 0, hxSpreadSheetMaxColumnIndex), std::clamp(area.Bottom, 0, hxSpreadSheetMaxRowIndex));
    texts << hxSpreadSheetAreaReference(cut, false);
  }
  return texts.join(u' ');
}

// Both values are markers and not colours: clNone stands for no colour, clDefault for one left to
// its default.
bool IsValidColor(TColor AColor) { return AColor != clNone && AColor != clDefault; }

QString Prefixed(bool AExtension, const char* AName)
{
  return AExtension ? QStringLiteral("x14:") + QLatin1String(AName) : QString::fromLatin1(AName);
}

// A stop's value as text: numbers with ".", formulas without their "=".
QString StopValueText(const TScaleStop* AStop)
{
  const Variant value = AStop->Value();
  // The file holds formulas without the leading "="; the reader adds the prefix again.
  if (AStop->ValueType() == cssvtFormula) return hxSpreadSheetFormulaTextWithoutPrefix(value.ToString());
  // Writes the fewest digits that read back as the same number, so 0.1 stays "0.1" and nothing is
  // lost in a round trip.
  if (value.IsFloat()) return QString::number(value.ToDouble(), 'g', QLocale::FloatingPointShortest);
  if (value.IsInteger()) return QString::number(qint64(value.ToDouble()));
  return value.ToString();
}

// "cfvo": a limit stop is "min" as the first stop and "max" as the last; the value is "val" in
// the body and the text of "xm:f" in the extension.
void WriteStop(ThxXmlWriter& AWriter, const TScaleStop* AStop, bool ALast, bool AExtension, bool AIconSet)
{
  // Serves both forms. ALast tells the last stop from the others, since a limit stop does not
  // itself say which end it means.
  AWriter.WriteStartElement(Prefixed(AExtension, "cfvo"));
  const bool limit = AStop->ValueType() == cssvtLimitValue;
  AWriter.WriteAttributeString(QStringLiteral("type"), limit ? (ALast ? QStringLiteral("max") : QStringLiteral("min"))
                                                             : ThxSpreadSheetXLSXHelper::ScaleStopValueTypeToString(AStop->ValueType()));
  if (!limit && !AExtension) AWriter.WriteAttributeString(QStringLiteral("val"), StopValueText(AStop));
  // Only the strict comparison is written, as a missing "gte" is read as true.
  if (AIconSet && static_cast<const ThxSpreadSheetConditionalFormattingRuleIconSetStop*>(AStop)->ComparisonOperator() == isscoGreaterThan)
    AWriter.WriteAttributeString(QStringLiteral("gte"), QStringLiteral("0"));
  // Has to follow the attributes, because an element takes no more attributes once it has content.
  if (!limit && AExtension) AWriter.WriteElementString(QStringLiteral("xm:f"), StopValueText(AStop));
  AWriter.WriteEndElement();
}

// The body keeps the presets of 2007; the newer ones and icons of one's own need the extension.
bool IsBodyIconSet(const TIconSetRule* ARule)
{
  // An empty name means that the icons were chosen one by one.
  const QString name = ARule->PresetName();
  return !name.isEmpty() && name != u"3Triangles" && name != u"5Boxes";
}

[[noreturn]] void RaiseInternalError()
{
  // Ends the export when an icon set cannot be expressed through presets. As it never returns, the
  // callers use the preset afterwards without another test.
  throw EhxSpreadSheetFormatError(shxErrorInternal, {QStringLiteral("ThxXLSXWriterWorksheetConditionalFormattingBuilder")});
}
}  // namespace

ThxXLSXWriterWorksheetConditionalFormattingBuilder::ThxXLSXWriterWorksheetConditionalFormattingBuilder(ThxSpreadSheetXLSXWriter* AOwner,
                                                                                                       ThxSpreadSheetConditionalFormatting& AFormatting)
  : FOwner(AOwner), FFormatting(AFormatting)
{
}

// Compares exact classes, so a class derived from one of these is not written. WriteRule depends
// on this test: whatever it does not recognise it takes for an icon set. ARule must not be null.
bool ThxXLSXWriterWorksheetConditionalFormattingBuilder::IsWritable(const ThxSpreadSheetCustomConditionalFormattingRule* ARule)
{
  const std::type_info& type = typeid(*ARule);
  return type == typeid(TCellIsRule) || type == typeid(TExpressionRule) || type == typeid(TDuplicatesRule) || type == typeid(TUniquesRule) ||
         type == typeid(TAverageRule) || type == typeid(TTopBottomRule) ||
         type == typeid(ThxSpreadSheetConditionalFormattingRuleTwoColorScale) ||
         type == typeid(ThxSpreadSheetConditionalFormattingRuleThreeColorScale) || type == typeid(TDataBarRule) || type == typeid(TIconSetRule);
}

// Together with HasBodyForm this sorts the rules: a data bar is written in both places, an icon
// set in exactly one of them, and the rest only in the body.
bool ThxXLSXWriterWorksheetConditionalFormattingBuilder::NeedsExtension(const ThxSpreadSheetCustomConditionalFormattingRule* ARule)
{
  if (typeid(*ARule) == typeid(TDataBarRule)) return true;
  if (typeid(*ARule) == typeid(TIconSetRule)) return !IsBodyIconSet(static_cast<const TIconSetRule*>(ARule));
  return false;
}

bool ThxXLSXWriterWorksheetConditionalFormattingBuilder::HasBodyForm(const ThxSpreadSheetCustomConditionalFormattingRule* ARule)
{
  return !NeedsExtension(ARule) || typeid(*ARule) == typeid(TDataBarRule);
}

// The id is made on the first request and repeated afterwards. Both passes must therefore use the
// same builder, or the body form of a data bar would point to an id that no extended rule has.
QString ThxXLSXWriterWorksheetConditionalFormattingBuilder::ExtensionId(const ThxSpreadSheetCustomConditionalFormattingRule* ARule)
{
  QString& id = FExtensionIds[ARule];
  if (id.isEmpty()) id = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
  return id;
}

void ThxXLSXWriterWorksheetConditionalFormattingBuilder::WriteRules(ThxXmlWriter& AWriter)
{
  // The areas of the element that is still open, borrowed from its first rule; the model must not
  // change while the rules are written.
  const ThxSpreadSheetAreaList* open = nullptr;
  for (int i = 0; i < FFormatting.RuleCount(); ++i) {
    ThxSpreadSheetCustomConditionalFormattingRule* rule = FFormatting.Rules(i);
    if (rule->Areas().Count() == 0 || !IsWritable(rule) || !HasBodyForm(rule)) continue;
    // Neighbouring rules with equal areas share one element. Rules on A1:A9, A1:A9, C1 and A1:A9
    // give three elements, as the last rule does not return to the first one. Rules skipped above
    // do not close the open element.
    if (!open || !open->Equals(&rule->Areas())) {
      if (open) AWriter.WriteEndElement();
      AWriter.WriteStartElement(QStringLiteral("conditionalFormatting"));
      AWriter.WriteAttributeString(QStringLiteral("sqref"), AreasText(rule->Areas()));
      open = &rule->Areas();
    }
    WriteRule(AWriter, rule, false);
  }
  if (open) AWriter.WriteEndElement();
}

void ThxXLSXWriterWorksheetConditionalFormattingBuilder::WriteExtensions(ThxXmlWriter& AWriter)
{
  bool started = false;
  for (int i = 0; i < FFormatting.RuleCount(); ++i) {
    ThxSpreadSheetCustomConditionalFormattingRule* rule = FFormatting.Rules(i);
    if (rule->Areas().Count() == 0 || !IsWritable(rule) || !NeedsExtension(rule)) continue;
    // The containers are opened by the first rule that needs them, so a sheet without extended
    // rules gets no empty "extLst".
    if (!started) {
      AWriter.WriteStartElement(QStringLiteral("extLst"));
      AWriter.WriteStartElement(QStringLiteral("ext"));
      AWriter.WriteAttributeString(QStringLiteral("uri"), ConditionalFormattingsExtensionUri);
      AWriter.WriteAttributeString(QStringLiteral("xmlns:x14"), NamespaceX14);
      AWriter.WriteStartElement(QStringLiteral("x14:conditionalFormattings"));
      started = true;
    }
    // Each rule has an element of its own here, even when its neighbour has the same areas.
    AWriter.WriteStartElement(QStringLiteral("x14:conditionalFormatting"));
    AWriter.WriteAttributeString(QStringLiteral("xmlns:xm"), NamespaceExcelMain);
    WriteRule(AWriter, rule, true);
    // The areas follow the rule as an element, the order the reader is prepared for.
    AWriter.WriteElementString(QStringLiteral("xm:sqref"), AreasText(rule->Areas()));
    AWriter.WriteEndElement();
  }
  if (!started) return;
  // Closes "x14:conditionalFormattings", "ext" and "extLst", in that order.
  AWriter.WriteEndElement();
  AWriter.WriteEndElement();
  AWriter.WriteEndElement();
}

void ThxXLSXWriterWorksheetConditionalFormattingBuilder::WriteRule(ThxXmlWriter& AWriter, ThxSpreadSheetCustomConditionalFormattingRule* ARule,
                                                                    bool AExtension)
{
  const std::type_info& type = typeid(*ARule);
  auto* dataBar = type == typeid(TDataBarRule) ? static_cast<TDataBarRule*>(ARule) : nullptr;
  auto* iconSet = type == typeid(TIconSetRule) ? static_cast<TIconSetRule*>(ARule) : nullptr;
  // Two classes share this base, so a cast is used here in place of an exact class comparison.
  auto* colorScale = dynamic_cast<TColorScaleRule*>(ARule);
  auto* styleBased = dynamic_cast<TStyleBasedRule*>(ARule);

  AWriter.WriteStartElement(Prefixed(AExtension, "cfRule"));
  QString typeText;
  if (type == typeid(TCellIsRule)) typeText = QStringLiteral("cellIs");
  else if (type == typeid(TExpressionRule)) typeText = QStringLiteral("expression");
  else if (type == typeid(TDuplicatesRule)) typeText = QStringLiteral("duplicateValues");
  else if (type == typeid(TUniquesRule)) typeText = QStringLiteral("uniqueValues");
  else if (type == typeid(TAverageRule)) typeText = QStringLiteral("aboveAverage");
  else if (type == typeid(TTopBottomRule)) typeText = QStringLiteral("top10");
  else if (colorScale) typeText = QStringLiteral("colorScale");
  else if (dataBar) typeText = QStringLiteral("dataBar");
  else typeText = QStringLiteral("iconSet");
  // Attributes come first, for every kind; the child elements are written only after the last
  // attribute.
  AWriter.WriteAttributeString(QStringLiteral("type"), typeText);
  // Adding the style yields its index, so the collection of differential styles is complete only
  // when the rules of all sheets have been written.
  if (styleBased) AWriter.WriteAttributeInteger(QStringLiteral("dxfId"), FOwner->ConditionalFormattingStyles().Add(styleBased->Style().Handle()));
  // A data bar's extended form is named by its body rule, which holds the priority.
  if (!(AExtension && dataBar)) AWriter.WriteAttributeInteger(QStringLiteral("priority"), ARule->Index() + 1);
  // The extended form omits the flag.
  if (ARule->StopIfTrue() && !AExtension) AWriter.WriteAttributeString(QStringLiteral("stopIfTrue"), QStringLiteral("1"));
  // A data bar repeats the id that its body form names. An extended icon set has no body form to
  // refer to it, so a fresh id will do.
  if (AExtension) AWriter.WriteAttributeString(QStringLiteral("id"), dataBar ? ExtensionId(ARule) : QUuid::createUuid().toString(QUuid::WithBraces).toUpper());

  // Only what differs from the defaults is written: abacoAboveAverage needs no attribute at all,
  // while abacoBelowOrEqualAverage gives equalAverage="1" and aboveAverage="0".
  if (auto* average = type == typeid(TAverageRule) ? static_cast<TAverageRule*>(ARule) : nullptr) {
    const auto op = average->ComparisonOperator();
    if (op == abacoAboveOrEqualAverage || op == abacoBelowOrEqualAverage) AWriter.WriteAttributeInteger(QStringLiteral("equalAverage"), 1);
    if (op == abacoBelowAverage || op == abacoBelowOrEqualAverage || op == abacoBelowAverageOnStandardDeviation)
      AWriter.WriteAttributeInteger(QStringLiteral("aboveAverage"), 0);
    if (op == abacoAboveAverageOnStandardDeviation || op == abacoBelowAverageOnStandardDeviation)
      AWriter.WriteAttributeInteger(QStringLiteral("stdDev"), average->StandardDeviationLevel());
  } else if (auto* top = type == typeid(TTopBottomRule) ? static_cast<TTopBottomRule*>(ARule) : nullptr) {
    // The attribute carries the percentage as well; "percent" below tells the two apart.
    AWriter.WriteAttributeInteger(QStringLiteral("rank"), top->Value());
    if (top->Direction() == tbvdBottom) AWriter.WriteAttributeString(QStringLiteral("bottom"), QStringLiteral("1"));
    if (top->ValueType() == tbvvtPercent) AWriter.WriteAttributeString(QStringLiteral("percent"), QStringLiteral("1"));
  } else if (type == typeid(TCellIsRule)) {
    auto* cellIs = static_cast<TCellIsRule*>(ARule);
    AWriter.WriteAttributeString(QStringLiteral("operator"), ThxSpreadSheetXLSXHelper::CellIsOperatorToString(cellIs->ComparisonOperator()));
    AWriter.WriteElementString(QStringLiteral("formula"), hxSpreadSheetFormulaTextWithoutPrefix(cellIs->Expression()));
    // Only the two range operators have a second operand.
    if (cellIs->ComparisonOperator() == cicoBetween || cellIs->ComparisonOperator() == cicoNotBetween)
      AWriter.WriteElementString(QStringLiteral("formula"), hxSpreadSheetFormulaTextWithoutPrefix(cellIs->Expression2()));
  } else if (type == typeid(TExpressionRule)) {
    AWriter.WriteElementString(QStringLiteral("formula"), hxSpreadSheetFormulaTextWithoutPrefix(static_cast<TExpressionRule*>(ARule)->Expression()));
  } else if (colorScale) {
    AWriter.WriteStartElement(QStringLiteral("colorScale"));
    // All stops precede all colours, since a reader joins them by position; writing them in pairs
    // would change the structure of the element.
    for (int i = 0; i < colorScale->StopCount(); ++i) WriteStop(AWriter, colorScale->Stop(i), i == colorScale->StopCount() - 1, false, false);
    for (int i = 0; i < colorScale->StopCount(); ++i) ThxXLSXWriterStylesBuilder::WriteColor(AWriter, QStringLiteral("color"), colorScale->ColorStop(i)->Color());
    AWriter.WriteEndElement();
  } else if (dataBar && !AExtension) {
    // The body form: what readers of 2007 show, with the id of the extended form.
    AWriter.WriteStartElement(QStringLiteral("dataBar"));
    if (!dataBar->ShowValue()) AWriter.WriteAttributeString(QStringLiteral("showValue"), QStringLiteral("0"));
    // The false and true arguments make limit stops come out as "min" here and "max" on the next
    // line.
    WriteStop(AWriter, dataBar->MinValue(), false, false, false);
    WriteStop(AWriter, dataBar->MaxValue(), true, false, false);
    ThxXLSXWriterStylesBuilder::WriteColor(AWriter, QStringLiteral("color"), dataBar->Style().PositiveBarColor());
    AWriter.WriteEndElement();
    AWriter.WriteStartElement(QStringLiteral("extLst"));
    AWriter.WriteStartElement(QStringLiteral("ext"));
    AWriter.WriteAttributeString(QStringLiteral("uri"), RuleIdExtensionUri);
    AWriter.WriteAttributeString(QStringLiteral("xmlns:x14"), NamespaceX14);
    // Must be the same text as the "id" attribute of the extended rule, as this is the only link
    // between the two forms.
    AWriter.WriteElementString(QStringLiteral("x14:id"), ExtensionId(ARule));
    AWriter.WriteEndElement();
    AWriter.WriteEndElement();
  } else if (dataBar) {
    const ThxSpreadSheetConditionalFormattingRuleDataBarStyle& style = dataBar->Style();
    AWriter.WriteStartElement(QStringLiteral("x14:dataBar"));
    // The same two lengths are written for every data bar; they do not come from the model, and
    // the reader does not look at them.
    AWriter.WriteAttributeInteger(QStringLiteral("minLength"), 0);
    AWriter.WriteAttributeInteger(QStringLiteral("maxLength"), 100);
    AWriter.WriteAttributeBoolean(QStringLiteral("showValue"), dataBar->ShowValue());
    // The reader sets the positive border to clNone when this is false, so the state without
    // borders survives a round trip.
    AWriter.WriteAttributeBoolean(QStringLiteral("border"), IsValidColor(style.PositiveBarBorderColor()));
    AWriter.WriteAttributeBoolean(QStringLiteral("gradient"), style.FillMode() == dbfmGradient);
    AWriter.WriteAttributeString(QStringLiteral("direction"), ThxSpreadSheetXLSXHelper::DataBarDirectionToString(style.Direction()));
    // clDefault as a negative colour means that the positive one is used, here and in the next
    // flag.
    AWriter.WriteAttributeBoolean(QStringLiteral("negativeBarColorSameAsPositive"), style.NegativeBarColor() == clDefault);
    AWriter.WriteAttributeBoolean(QStringLiteral("negativeBarBorderColorSameAsPositive"), style.NegativeBarBorderColor() == clDefault);
    AWriter.WriteAttributeString(QStringLiteral("axisPosition"), ThxSpreadSheetXLSXHelper::DataBarAxisPositionToString(style.AxisPosition()));
    WriteStop(AWriter, dataBar->MinValue(), false, true, false);
    WriteStop(AWriter, dataBar->MaxValue(), true, true, false);
    // The schema expects the colour elements in a fixed sequence after the two stops, so their
    // order should not be changed.
    ThxXLSXWriterStylesBuilder::WriteColor(AWriter, QStringLiteral("x14:fillColor"), style.PositiveBarColor());
    ThxXLSXWriterStylesBuilder::WriteColor(AWriter, QStringLiteral("x14:borderColor"), style.PositiveBarBorderColor());
    ThxXLSXWriterStylesBuilder::WriteColor(AWriter, QStringLiteral("x14:negativeFillColor"), style.NegativeBarColor());
    ThxXLSXWriterStylesBuilder::WriteColor(AWriter, QStringLiteral("x14:negativeBorderColor"), style.NegativeBarBorderColor());
    // A data bar without an axis has no axis colour to write.
    if (style.AxisPosition() != dbapNone) ThxXLSXWriterStylesBuilder::WriteColor(AWriter, QStringLiteral("x14:axisColor"), style.AxisColor());
    AWriter.WriteEndElement();
  } else if (iconSet) {
    const ThxSpreadSheetConditionalFormattingIconSetPresets& presets = hxSpreadSheetConditionalFormattingIconSets().Presets();
    const bool custom = iconSet->PresetName().isEmpty();
    QString name = iconSet->PresetName();
    if (custom) {
      // The "iconSet" attribute needs a preset name even for chosen icons. A preset with the same
      // number of icons stands in, so four stops name a set of four; the icons themselves follow
      // as "cfIcon" elements.
      const ThxSpreadSheetConditionalFormattingIconSetPreset* preset = presets.FindByCount(iconSet->StopCount());
      if (!preset) RaiseInternalError();
      name = preset->Name();
    }
    AWriter.WriteStartElement(Prefixed(AExtension, "iconSet"));
    AWriter.WriteAttributeString(QStringLiteral("iconSet"), name);
    // Written only when false, because values are shown by default.
    if (!iconSet->ShowValue()) AWriter.WriteAttributeString(QStringLiteral("showValue"), QStringLiteral("0"));
    if (custom)
      AWriter.WriteAttributeString(QStringLiteral("custom"), QStringLiteral("1"));
    else if (iconSet->Order() == isioReversed)
      AWriter.WriteAttributeString(QStringLiteral("reverse"), QStringLiteral("1"));
    // The stops come before the custom icons, which are matched to them by position.
    for (int i = 0; i < iconSet->StopCount(); ++i) WriteStop(AWriter, iconSet->Stop(i), i == iconSet->StopCount() - 1, AExtension, true);
    if (custom)
      for (int i = 0; i < iconSet->StopCount(); ++i) {
        int position = 0;
        // The reverse of the lookup in the reader's Apply: the index of an icon becomes the name
        // of a preset that contains it and the position within that preset.
        const ThxSpreadSheetConditionalFormattingIconSetPreset* preset = presets.FindByIconIndex(iconSet->Stops(i)->IconIndex(), &position);
        if (!preset) RaiseInternalError();
        AWriter.WriteStartElement(Prefixed(AExtension, "cfIcon"));
        AWriter.WriteAttributeString(QStringLiteral("iconSet"), preset->Name());
        AWriter.WriteAttributeInteger(QStringLiteral("iconId"), position);
        AWriter.WriteEndElement();
      }
    AWriter.WriteEndElement();
  }
  AWriter.WriteEndElement();
}
