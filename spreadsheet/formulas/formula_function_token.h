// The function call token with the parameter and result kinds of the registry, and the defined
// name token (formula_function_token.cpp).
#pragma once

#include "spreadsheet/formulas/formula_tokens.h"

#include <QVarLengthArray>

// A defined name (resolved through the workbook when it is evaluated).
class ThxSpreadSheetFormulaDefinedNameToken : public ThxSpreadSheetFormulaStringValueToken {
public:
  ThxSpreadSheetFormulaDefinedNameToken(const QString& AValue, std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink);
  ThxSpreadSheetFormulaTokenKind TokenKind() const override { return ftkDefinedName; }
  bool UpdateDefinedNameValue(const QString& AOldCaption, const QString& ANewCaption, ThxObject* AScope) override
  {
    return UpdateValue(AOldCaption, ANewCaption, AScope);
  }
  bool UpdateDefinedNameScope(const QString& ACaption, ThxObject* AOldScope, ThxObject* ANewScope) override
  {
    return UpdateScope(ACaption, AOldScope, ANewScope);
  }
  void AddText(std::vector<QString>& AStack) override;
  void Calculate(ThxSpreadSheetFormulaResult& AResult) override;
  void CalculateDimension(ThxSpreadSheetFormulaTokenDimension& ADimension, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  bool CanConvertStrToNumber() const override { return false; }
  bool SupportsIsect() const override { return true; }
  bool IsSingleValue() override { return false; }
  bool IsDimensionVolatile() const override { return true; }
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  bool ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                    ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  void EnumReferences(const ThxSpreadSheetEnumReferencesProc& AProc, bool AProcessDefinedNames) override;
  // The formula of the name: with a link in the linked sheet's scope, else the formula's sheet
  // scope first, then the workbook scope.
  ThxSpreadSheetCustomFormula* DefinedName() const;
  bool UpdateValue(const QString& AOldName, const QString& ANewName, ThxObject* AScope);
  // A token linked to AOldScope that names AName follows the name to ANewScope (the link goes
  // when ANewScope is nullptr, the workbook).
  bool UpdateScope(const QString& AName, ThxObject* AOldScope, ThxObject* ANewScope);
  ThxSpreadSheet3DReferenceCustomLink* Link() const { return FLink.get(); }
  ThxSpreadSheetFormulaToken* NewCopy() const override;
  bool SameContent(const ThxSpreadSheetFormulaToken& AOther) const override;

private:
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> FLink;
};

// ---------------------------------------------------------------------------------------------
// Function call token (function_token.cpp) and the registry types it needs

enum ThxSpreadSheetFunctionParamKind {
  fpkValue, fpkArray, fpkUnlimited, fpkNonRequiredValue, fpkNonRequiredArray, fpkNonRequiredUnlimited
};
enum ThxSpreadSheetFunctionResultKind { frkValue, frkArray, frkNonArrayValue, frkParamValue };

// A worksheet function: reads its arguments from the holders starting at AParams and pushes one
// value or sets one error code.
using ThxSpreadSheetFunction = void (*)(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams);

class ThxSpreadSheetFormulaFunctionToken : public ThxSpreadSheetListToken {
public:
  explicit ThxSpreadSheetFormulaFunctionToken(ThxSpreadSheetFunctionInfo* AInformation) : FInformation(AInformation)
  {
    FClassTag = tctFunction;
  }

  void AddText(std::vector<QString>& AStack) override;
  void Calculate(ThxSpreadSheetFormulaResult& AResult) override;
  void CalculateDimension(ThxSpreadSheetFormulaTokenDimension& ADimension, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  bool ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                    ThxSpreadSheetFormulaErrorCode& AErrorCode) override;
  void ResetCachedResult() override;
  bool IsEnumeration() const override;
  bool IsDimensionVolatile() const override { return true; }
  void GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;

  void InitializeParamInfo();
  ThxSpreadSheetFunctionInfo* Information() const { return FInformation; }
  int MaxParamCount();
  ThxSpreadSheetFunctionParamKind ParamKind(int AIndex);
  bool IsBroadcastable(int AIndex);
  ThxSpreadSheetFormulaToken* NewCopy() const override;
  bool SameContent(const ThxSpreadSheetFormulaToken& AOther) const override;

private:
  bool NeedBroadcast() const;
  void CallProc(ThxSpreadSheetFormulaResult& AResult);
  void Broadcast(ThxSpreadSheetFormulaResult& AResult);

  ThxSpreadSheetFunctionInfo* FInformation;  // not owned
  Variant FCachedResultValue;
  int FMaxParamCount = 0;
  ThxSpreadSheetFormulaErrorCode FCachedResultErrorCode = ecNone;
  bool FIsDirtyParamInfo = true;
  bool FIsCachedResultPresent = false;
};
