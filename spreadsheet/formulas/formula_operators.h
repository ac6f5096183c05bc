// The operator token: unary, binary and reference operators (formula_operators.cpp).
#pragma once

#include "spreadsheet/formulas/formula_tokens.h"

class ThxSpreadSheetFormulaOperationToken : public ThxSpreadSheetFormulaToken {
public:
  explicit ThxSpreadSheetFormulaOperationToken(ThxSpreadSheetFormulaOperation AOperation) : FOperation(AOperation)
  {
    FClassTag = tctOperation;
  }
  void AddText(std::vector<QString>& AStack) override;
  void Calculate(ThxSpreadSheetFormulaResult& AResult) override;
  int Priority() const override;
  // Turns a binary plus or minus into a unary one from the left neighbour; False for a percent
  // sign with no operand before it.
  bool CheckNeighbors();
  ThxSpreadSheetFormulaOperation Operation() const { return FOperation; }
  void SetOperation(ThxSpreadSheetFormulaOperation AValue) { FOperation = AValue; }
  int OperandCount() const;
  ThxSpreadSheetFormulaToken* NewCopy() const override;
  bool SameContent(const ThxSpreadSheetFormulaToken& AOther) const override;

private:
  void CalculateReferenceOperation(ThxSpreadSheetFormulaResult& AResult);
  void CalculateUnion(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* ALeft, ThxSpreadSheetFormulaToken* ARight);
  ThxSpreadSheetFormulaOperation FOperation;
};
