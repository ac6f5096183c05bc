// A control whose formula controller counts calculations and reports circular references on demand.
#pragma once

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"

#include <utility>

class TCountingFormulaController : public ThxSpreadSheetFormulaController {
public:
  using ThxSpreadSheetFormulaController::ThxSpreadSheetFormulaController;
  void Calculate() override
  {
    ++CalculateCount;
    ThxSpreadSheetFormulaController::Calculate();
  }
  // Claims formulas even for an empty workbook, since the tests count calculations without
  // entering any.
  bool HasFormulas() const override { return true; }
  // Returns the message and empties it in one step, so each one is reported once.
  QString TakeCircularReferenceMessage() override { return std::exchange(NextCircularMessage, QString()); }

  int CalculateCount = 0;
  QString NextCircularMessage;
};

class TTestSpreadSheet : public ThxCustomSpreadSheet {
public:
  TTestSpreadSheet() = default;
  // The cast holds because CreateFormulaController below makes exactly this type.
  TCountingFormulaController& Formulas() const { return static_cast<TCountingFormulaController&>(FormulaController()); }

protected:
  // Virtual, so it reaches this override only when called after the base constructor has finished.
  std::unique_ptr<ThxSpreadSheetFormulaController> CreateFormulaController() override
  {
    return std::make_unique<TCountingFormulaController>(this);
  }
};

inline std::unique_ptr<TTestSpreadSheet> NewTestSpreadSheet() { return ThxCustomSpreadSheet::Create<TTestSpreadSheet>(); }
