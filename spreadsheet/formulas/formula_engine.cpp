/*
 * Puts the formula engine behind the interface the workbook model uses, and installs and removes
 * it. One engine object makes controllers and formulas, parses text with parsers it keeps between
 * calls, and answers questions on functions from the shared function repository. Formulas arrive
 * as interface pointers and are cast back to the concrete class before they are parsed.
 * Registration is counted: the first call fills the repository and then publishes the engine, and
 * the last unregistration withdraws the engine before the repository is emptied.
 */
#include "spreadsheet/formulas/formula_engine.h"

#include "spreadsheet/formulas/formula_controller.h"
#include "spreadsheet/formulas/formula_parallel_parse.h"
#include "spreadsheet/formulas/formula_parser.h"
#include "spreadsheet/formulas/function_registry.h"
#include "spreadsheet/formulas/functions/function_categories.h"

namespace {

void AddEngineTexts(ThxProductResourceStrings& AProduct)
{
  AProduct.Add(QStringLiteral("shxErrorViewDataNotSupported"), &shxErrorViewDataNotSupported);
  AProduct.Add(QStringLiteral("shxErrorObjectLinkNotSupported"), &shxErrorObjectLinkNotSupported);
}

class TFormula : public ThxSpreadSheetCustomFormula {
public:
  TFormula(ThxSpreadSheetCustomFormulaController* AController, ThxObject* AView, int ARow, int AColumn)
    : ThxSpreadSheetCustomFormula(AController, AView, ARow, AColumn)
  {
    // Registration needs both a controller and a view; without either the formula is built but not
    // registered here.
    if (AController && AView) AController->Register(this);
  }
};

class TFormulaEngine : public IhxSpreadSheetFormulaEngine {
public:
  std::unique_ptr<IhxSpreadSheetFormulaController> CreateController(IhxSpreadSheetFormulaControllerHost* AHost) override
  {
    return std::make_unique<ThxSpreadSheetCustomFormulaController>(AHost);
  }
  std::unique_ptr<IhxSpreadSheetFormula> CreateFormula(IhxSpreadSheetFormulaController* AController, ThxObject* AView, int ARow,
                                                       int AColumn) override
  {
    // A controller of another class casts to nullptr, which yields an unregistered formula rather
    // than a failure.
    return std::make_unique<TFormula>(dynamic_cast<ThxSpreadSheetCustomFormulaController*>(AController), AView, ARow, AColumn);
  }
  bool ParseFormula(const QString& AText, IhxSpreadSheetFormula* AFormula) override
  {
    auto* F = dynamic_cast<ThxSpreadSheetCustomFormula*>(AFormula);
    // The cast gives nullptr for a null pointer as well as for a formula of another class.
    if (!F) return false;
    // Cells are typed and loaded one formula at a time: the parser is kept between them.
    return FParsers.ParseFormula(F->Controller() ? F->Controller()->Host() : nullptr, AText, F);
  }
  void ParseFormulas(std::span<const QString> ATexts, std::span<IhxSpreadSheetFormula* const> AFormulas,
                     std::span<ThxSpreadSheetFormulaParseOutcome> AOutcomes) override
  {
    std::vector<ThxSpreadSheetCustomFormula*> formulas;
    formulas.reserve(AFormulas.size());
    for (IhxSpreadSheetFormula* formula : AFormulas) {
      auto* F = dynamic_cast<ThxSpreadSheetCustomFormula*>(formula);
      // One formula of another class sends the whole batch to the interface's own version. Nothing
      // has been parsed at this point, so no formula is handled twice.
      if (!F) return IhxSpreadSheetFormulaEngine::ParseFormulas(ATexts, AFormulas, AOutcomes);
      formulas.push_back(F);
    }
    hxSpreadSheetParseFormulas(FParsers, ATexts, formulas, AOutcomes);
  }
  int FunctionCount() const override { return hxSpreadSheetGetFunctionsRepository().Count(); }
  // The item is dereferenced directly, so AIndex must be one the repository has an item for; the
  // two methods below rely on the same.
  QString FunctionName(int AIndex) const override { return hxSpreadSheetGetFunctionsRepository().Items(AIndex)->Name; }
  bool FunctionIsImplemented(int AIndex) const override { return hxSpreadSheetGetFunctionsRepository().Items(AIndex)->IsValid(); }
  const hxResourceString* FunctionDescription(int AIndex) const override
  {
    return hxSpreadSheetGetFunctionsRepository().Items(AIndex)->DescriptionPtr;
  }
  void TranslationChanged(const ThxSpreadSheetFormatSettings* ASettings) override
  {
    hxSpreadSheetGetFunctionsRepository().TranslationChanged(ASettings);
  }
  bool IsFormulaDelimiter(QChar AChar) const override { return hxSpreadSheetIsFormulaDelimiter(AChar); }
  int GetBracketsBalance(const QString& AFormula) const override { return ThxModifyFormulasHelper::GetBracketsBalance(AFormula); }

private:
  ThxSpreadSheetFormulaParserCache FParsers;
};

int GRegistrationCount = 0;
TFormulaEngine* GEngine = nullptr;

}  // namespace

void RegisterFormulaEngine()
{
  // Only the call that takes the count from 0 to 1 goes on. A second call raises it to 2 and
  // returns.
  if (GRegistrationCount++ > 0) return;
  hxResourceStringsRepository().RegisterProduct(QString::fromLatin1(hxSpreadSheetProductName), &AddEngineTexts);
  hxSpreadSheetRegisterFunctionTexts();
  ThxSpreadSheetFunctionsRepository& repository = hxSpreadSheetGetFunctionsRepository();
  repository.Clear();
  hxSpreadSheetRegisterFunctions(repository);
  GEngine = new TFormulaEngine();
  hxSpreadSheetSetFormulaEngine(GEngine);
}

void UnregisterFormulaEngine()
{
  // A call without a registration returns with the count still at 0. From 2, the first call leaves
  // 1 and returns, and the next reaches 0 and tears down.
  if (GRegistrationCount == 0 || --GRegistrationCount > 0) return;
  // The published pointer is withdrawn before the delete, so that it never refers to a freed
  // engine.
  hxSpreadSheetSetFormulaEngine(nullptr);
  delete GEngine;
  GEngine = nullptr;
  hxSpreadSheetGetFunctionsRepository().Clear();
  hxSpreadSheetUnregisterFunctionTexts();
  hxResourceStringsRepository().UnRegisterProduct(QString::fromLatin1(hxSpreadSheetProductName), &AddEngineTexts);
}
