/*
 * Holds the one installed formula engine for the whole process, adds or strips the "=" of formula
 * texts, and gives engines a sequential default for parsing many texts.
 */
#include "spreadsheet/core/model/names/spreadsheet_formula_engine_services.h"

namespace {
IhxSpreadSheetFormulaEngine* GFormulaEngine = nullptr;
}

IhxSpreadSheetFormulaEngine* hxSpreadSheetFormulaEngine() { return GFormulaEngine; }

void hxSpreadSheetSetFormulaEngine(IhxSpreadSheetFormulaEngine* AEngine) { GFormulaEngine = AEngine; }

QString hxSpreadSheetFormulaTextWithPrefix(const QString& AText)
{
  if (AText.isEmpty() || AText.startsWith(u'=')) return AText;
  return u'=' + AText;
}

QString hxSpreadSheetFormulaTextWithoutPrefix(const QString& AText)
{
  return AText.startsWith(u'=') ? AText.mid(1) : AText;
}

void IhxSpreadSheetFormulaEngine::ParseFormulas(std::span<const QString> ATexts, std::span<IhxSpreadSheetFormula* const> AFormulas,
                                                std::span<ThxSpreadSheetFormulaParseOutcome> AOutcomes)
{
  // AFormulas and AOutcomes must be at least as long as ATexts. An EhxException becomes that
  // text's outcome, so later texts are still parsed.
  for (std::size_t i = 0; i < ATexts.size(); ++i)
    AOutcomes[i] = hxSpreadSheetParseOutcome([&] { return ParseFormula(ATexts[i], AFormulas[i]); });
}
