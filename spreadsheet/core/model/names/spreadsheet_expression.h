// A free formula text calculated against a sheet without a cell (the control's
// EvaluateExpression). The expression calculates with a controller of its own, so the workbook's
// list of formulas never sees it; it parses with the workbook's format settings and reads the
// sheets, names and cells of the workbook like any formula.
#pragma once

#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"

#include <QString>

#include <memory>

class ThxCustomSpreadSheet;
class ThxSpreadSheetTableView;

// The controller of expressions: an engine controller of its own over the workbook.
class ThxSpreadSheetExpressionController : public ThxSpreadSheetFormulaController {
public:
  explicit ThxSpreadSheetExpressionController(ThxCustomSpreadSheet* ASpreadSheet);

  // The settings of the workbook's formula controller.
  ThxSpreadSheetFormatSettings& GetFormatSettings() override;
  // Calculates the expressions registered now; the workbook is not told of any change.
  void Calculate() override;
};

namespace hxDetail {
// Constructed before the formula, which is made by the controller.
struct TExpressionControllerHolder {
  explicit TExpressionControllerHolder(ThxCustomSpreadSheet* ASpreadSheet)
    : FExpressionController(std::make_unique<ThxSpreadSheetExpressionController>(ASpreadSheet))
  {
  }
  std::unique_ptr<ThxSpreadSheetExpressionController> FExpressionController;
};
}  // namespace hxDetail

class ThxSpreadSheetExpression : private hxDetail::TExpressionControllerHolder, public ThxSpreadSheetFormula {
public:
  // An expression whose references without a sheet read AView (anchored at A1). Raises
  // EhxSpreadSheetError when no formula engine is installed.
  explicit ThxSpreadSheetExpression(ThxSpreadSheetTableView* AView);
  ~ThxSpreadSheetExpression() override;

  ThxSpreadSheetTableView* View() const { return FView; }
  ThxSpreadSheetCustomView* GetView() const override;
  ThxSpreadSheetExpressionController& Controller() const { return *FExpressionController; }

  // Parses the text (a leading "=" is added when missing) and, when it parses, calculates it; the
  // result stays in the expression. False for a text that does not parse (nothing is calculated).
  bool Calculate(const QString& AExpression);
  using ThxSpreadSheetFormula::Calculate;

private:
  ThxSpreadSheetTableView* FView;  // not owned
};
