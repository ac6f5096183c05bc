/*
 * Evaluates a formula text that belongs to no cell. Calculate parses the text into the expression,
 * registers it with the expression's own controller, runs that controller and unregisters it
 * again; the result is then read from the expression.
 */
#include "spreadsheet/core/model/names/spreadsheet_expression.h"

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "platform/core/hx_exception.h"

ThxSpreadSheetExpressionController::ThxSpreadSheetExpressionController(ThxCustomSpreadSheet* ASpreadSheet)
  : ThxSpreadSheetFormulaController(ASpreadSheet)
{
}

ThxSpreadSheetFormatSettings& ThxSpreadSheetExpressionController::GetFormatSettings()
{
  return FSpreadSheet->FormulaController().GetFormatSettings();
}

void ThxSpreadSheetExpressionController::Calculate()
{
  IhxSpreadSheetFormulaController* engineController = EngineController();
  if (!engineController) return;
  // 1 means no iteration, so circular references are not iterated here.
  engineController->SetMaxIterationCount(1);
  FCalculating = true;
  // The guard clears the flag even when the engine raises.
  struct TDone { bool& F; ~TDone() { F = false; } } done{FCalculating};
  engineController->Calculate();
}

// AView must not be null. Bases are destroyed in reverse order, so the controller also outlives
// the formula part.
ThxSpreadSheetExpression::ThxSpreadSheetExpression(ThxSpreadSheetTableView* AView)
  : hxDetail::TExpressionControllerHolder(AView->SpreadSheet()),
    ThxSpreadSheetFormula(FExpressionController.get(), AView, nullptr, false),
    FView(AView)
{
}

ThxSpreadSheetExpression::~ThxSpreadSheetExpression()
{
  if (FRegistered) {
    GetController()->Unregister(this);
    FRegistered = false;
  }
}

ThxSpreadSheetCustomView* ThxSpreadSheetExpression::GetView() const { return FView; }

bool ThxSpreadSheetExpression::Calculate(const QString& AExpression)
{
  // " 1+2 " becomes "=1+2"; a blank text stays empty and is refused below.
  const QString text = hxSpreadSheetFormulaTextWithPrefix(AExpression.trimmed());
  if (text.isEmpty()) return false;
  ThxSpreadSheetControlFormulaParser parser(FView->SpreadSheet());
  bool parsed = false;
  try {
    parsed = parser.ParseFormula(text, this);
  } catch (const EhxException&) {
    parsed = false;
  }
  if (!parsed) return false;
  // Added for the one calculation, then taken out again; the result stays.
  GetController()->Register(this);
  FRegistered = true;
  // Runs on return and on an exception alike, so the controller never keeps the expression after
  // this call.
  struct TRemove {
    ThxSpreadSheetExpression* E;
    ~TRemove()
    {
      E->GetController()->Unregister(E);
      E->FRegistered = false;
    }
  } remove{this};
  GetController()->Calculate();
  return true;
}
