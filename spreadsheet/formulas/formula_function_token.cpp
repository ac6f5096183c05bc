// The function call token (parameter kinds, normal calls with their cache, broadcasting over
// arrays, printing) and the defined-name token.
#include "spreadsheet/formulas/formula_function_token.h"

#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/formulas/formula_controller.h"
#include "spreadsheet/formulas/formula_reference_tokens.h"
#include "spreadsheet/formulas/function_registry.h"

#include <cmath>

// ---------------------------------------------------------------------------------------------
// Parameter information

void ThxSpreadSheetFormulaFunctionToken::InitializeParamInfo()
{
  if (!FIsDirtyParamInfo) return;
  FParamKind.clear();
  if (!FInformation || !FInformation->ParamInfo) {
    FMaxParamCount = 0;
    return;
  }
  const std::vector<ThxSpreadSheetFunctionParamKind>& AKinds = *FInformation->ParamInfo;
  FParamKind.append(AKinds.data(), qsizetype(AKinds.size()));
  FMaxParamCount = int(FParamKind.size());
  const bool AUnlimited = std::any_of(FParamKind.begin(), FParamKind.end(),
                                      [](ThxSpreadSheetFunctionParamKind K) { return K == fpkUnlimited || K == fpkNonRequiredUnlimited; });
  const int AGiven = ChildCount();
  if (AUnlimited && AGiven > FMaxParamCount) {
    while (FParamKind.size() < AGiven) FParamKind.append(fpkNonRequiredValue);
    FMaxParamCount = AGiven;
  }
  FIsDirtyParamInfo = false;
}

int ThxSpreadSheetFormulaFunctionToken::MaxParamCount()
{
  InitializeParamInfo();
  return FMaxParamCount;
}

ThxSpreadSheetFunctionParamKind ThxSpreadSheetFormulaFunctionToken::ParamKind(int AIndex)
{
  InitializeParamInfo();
  return AIndex >= 0 && AIndex < int(FParamKind.size()) ? FParamKind[AIndex] : fpkNonRequiredValue;
}

bool ThxSpreadSheetFormulaFunctionToken::IsBroadcastable(int AIndex)
{
  InitializeParamInfo();
  if (AIndex < FMaxParamCount) {
    const ThxSpreadSheetFunctionParamKind K = FParamKind[AIndex];
    return K == fpkValue || K == fpkNonRequiredValue;
  }
  if (FMaxParamCount <= 0) return false;
  const ThxSpreadSheetFunctionParamKind K = FParamKind.back();
  return K == fpkUnlimited || K == fpkNonRequiredUnlimited;
}

bool ThxSpreadSheetFormulaFunctionToken::IsEnumeration() const { return FInformation && FInformation->ResultKind == frkArray; }

// ---------------------------------------------------------------------------------------------
// Printing

void ThxSpreadSheetFormulaFunctionToken::AddText(std::vector<QString>& AStack)
{
  QString S;
  if (FInformation) {
    const bool AWriting = FOwner && FOwner->Controller() && FOwner->Controller()->IsWriting();
    if (AWriting && FInformation->Token == hxSpreadSheetNoBiffToken && FInformation->PrefixID > 0) S += FInformation->GetPrefix();
    S += FInformation->NamePtr ? FormatSettings().GetFunctionName(*FInformation->NamePtr) : FInformation->Name;
  }
  S += u'(';
  AppendParametersText(S);
  S += u')';
  AStack.push_back(std::move(S));
}

// ---------------------------------------------------------------------------------------------
// Evaluation

static bool ChainContainsArrayConstant(ThxSpreadSheetFormulaToken* AChain)
{
  for (ThxSpreadSheetFormulaToken* T = AChain; T; T = T->Next()) {
    if (dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(T)) return true;
    if (dynamic_cast<ThxSpreadSheetFormulaFunctionToken*>(T) || dynamic_cast<ThxSpreadSheetFormulaParenthesesToken*>(T) ||
        !dynamic_cast<ThxSpreadSheetListToken*>(T)) {
      for (ThxSpreadSheetFormulaToken* AHolder = T->FirstChild(); AHolder; AHolder = AHolder->Next())
        if (ChainContainsArrayConstant(AHolder->FirstChild()) || dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(AHolder))
          return true;
    }
  }
  return false;
}

bool ThxSpreadSheetFormulaFunctionToken::NeedBroadcast() const
{
  if (!FInformation || FInformation->ResultKind != frkValue) return false;
  if (FOwner && FOwner->IsArrayFormula()) return true;
  for (ThxSpreadSheetFormulaToken* AHolder = FChildFirst; AHolder; AHolder = AHolder->Next())
    if (ChainContainsArrayConstant(AHolder->FirstChild())) return true;
  return false;
}

// A function's result must be exactly one value or an error; faults become error values.
static void CheckFunctionResult(ThxSpreadSheetFormulaResult& AResult, int ACountBefore)
{
  if (!AResult.Validate()) return;
  if (AResult.Count() <= ACountBefore) {
    AResult.SetError(ecValue);
    return;
  }
  ThxSpreadSheetFormulaToken* ALast = AResult.LastItem();
  if (auto* AFloat = ALast->ClassTag() == tctNumeric ? dynamic_cast<ThxSpreadSheetFormulaFloatValueToken*>(ALast) : nullptr) {
    if (!std::isfinite(AFloat->Value())) {
      AResult.Delete(AResult.Count() - 1);
      AResult.SetError(ecNUM);
    }
  } else if (ALast->ClassTag() == tctVariant) {
    auto* AVariant = static_cast<ThxSpreadSheetFormulaVariantToken*>(ALast);
    ThxSpreadSheetFormulaErrorCode AError = ecNone;
    if (!hxSpreadSheetCheckNumericResult(AVariant->Value(), AError)) {
      AResult.Delete(AResult.Count() - 1);
      AResult.SetError(AError);
    }
  }
}

void ThxSpreadSheetFormulaFunctionToken::CallProc(ThxSpreadSheetFormulaResult& AResult)
{
  if (FIsCachedResultPresent) {
    AResult.SetError(FCachedResultErrorCode);
    if (FCachedResultErrorCode == ecNone) AResult.AddValue(FCachedResultValue);
    return;
  }
  const int ACountBefore = AResult.Count();
  FInformation->Proc(AResult, FChildFirst);
  CheckFunctionResult(AResult, ACountBefore);
  if (FOwner && FOwner->IsCalculating()) {
    ThxSpreadSheetFormulaToken* ALast = AResult.Count() > ACountBefore ? AResult.LastItem() : nullptr;
    if (!AResult.Validate()) {
      FIsCachedResultPresent = true;
      FCachedResultErrorCode = AResult.ErrorCode();
      FCachedResultValue = Variant();
    } else if (ALast && ALast->IsSingleValue() && !ALast->IsEnumeration() &&
               (ALast->ClassTag() == tctVariant || ALast->ClassTag() == tctNumeric ||
                !dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(ALast))) {  // a reference result must stay one
      Variant AValue;
      ThxSpreadSheetFormulaErrorCode AError = ecNone;
      ALast->GetValue(AValue, AError);
      FIsCachedResultPresent = true;
      FCachedResultErrorCode = AError;
      FCachedResultValue = AValue;
    }
  }
}

void ThxSpreadSheetFormulaFunctionToken::ResetCachedResult()
{
  FIsCachedResultPresent = false;
  FCachedResultValue = Variant();
  FCachedResultErrorCode = ecNone;
  ThxSpreadSheetListToken::ResetCachedResult();
}

void ThxSpreadSheetFormulaFunctionToken::Calculate(ThxSpreadSheetFormulaResult& AResult)
{
  if (!FInformation || !FInformation->Proc) {
    AResult.SetError(ecName);
    return;
  }
  if (NeedBroadcast())
    Broadcast(AResult);
  else
    CallProc(AResult);
}

void ThxSpreadSheetFormulaFunctionToken::Broadcast(ThxSpreadSheetFormulaResult& AResult)
{
  InitializeParamInfo();
  struct TPosition {
    ThxSpreadSheetFormulaToken* Holder;            // the argument as parsed
    ThxSpreadSheetFormulaToken* Source = nullptr;  // the array broadcast over, or nullptr
    std::unique_ptr<ThxSpreadSheetFormulaResult> Evaluated;
    std::unique_ptr<ThxSpreadSheetFormulaToken> FakeHolder;
  };
  std::vector<TPosition> APositions;
  const bool AInArrayFormula = FOwner && FOwner->IsArrayFormula();
  int ARows = 1, AColumns = 1, AIndex = 0;
  ThxSpreadSheetFormulaErrorCode ADimensionError = ecNone;
  for (ThxSpreadSheetFormulaToken* AHolder = FChildFirst; AHolder; AHolder = AHolder->Next(), ++AIndex) {
    TPosition P{AHolder, nullptr, nullptr, nullptr};
    ThxSpreadSheetFormulaToken* AChain = AHolder->FirstChild();
    if (IsBroadcastable(AIndex) && AChain) {
      const bool ASingle = !AChain->Next();
      if (ASingle && (dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(AChain) ||
                      (AInArrayFormula && dynamic_cast<ThxSpreadSheetFormulaAreaReferenceToken*>(AChain)))) {
        P.Source = AChain;
      } else if (!ASingle || dynamic_cast<ThxSpreadSheetFormulaFunctionToken*>(AChain) ||
                 dynamic_cast<ThxSpreadSheetFormulaParenthesesToken*>(AChain)) {
        P.Evaluated = FOwner->EvaluateTokens(AChain);
        if (!P.Evaluated->Validate()) {
          ThxSpreadSheetFormulaErrorCode AError = P.Evaluated->ErrorCode();
          P.Evaluated->Clear();
          auto* AArray = new ThxSpreadSheetFormulaArrayToken();
          auto* AElement = new ThxSpreadSheetFormulaToken();
          ThxSpreadSheetFormulaToken::AddChild(AElement, new ThxSpreadSheetFormulaErrorValueToken(AError));
          ThxSpreadSheetFormulaToken::AddChild(AArray, AElement);
          P.Evaluated->AddTemporary(AArray);
          P.Source = AArray;
        } else if (P.Evaluated->Count() > 0 &&
                   (dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(P.Evaluated->LastItem()) ||
                    (AInArrayFormula && dynamic_cast<ThxSpreadSheetFormulaAreaReferenceToken*>(P.Evaluated->LastItem())))) {
          P.Source = P.Evaluated->LastItem();
        }
      }
      if (P.Source) {
        ThxSpreadSheetFormulaErrorCode AError = ecNone;
        ThxSpreadSheetFormulaTokenDimension D = P.Source->GetDimension(AError);
        if (AError != ecNone && ADimensionError == ecNone) ADimensionError = AError;
        ARows = std::max(ARows, D.RowCount);
        AColumns = std::max(AColumns, D.ColumnCount);
      }
    }
    APositions.push_back(std::move(P));
  }
  if (ADimensionError != ecNone) {
    CallProc(AResult);
    if (AResult.Validate()) AResult.Delete(AResult.Count() - 1);
    AResult.SetError(ADimensionError);
    return;
  }
  if (ARows == 1 && AColumns == 1) {
    CallProc(AResult);
    return;
  }
  // Per-position holders: array positions get one element at a time, the others borrow the
  // argument chain as parsed (given back below, also on an exception).
  struct TBorrow {
    std::vector<TPosition>& Positions;
    ~TBorrow()
    {
      for (TPosition& P : Positions)
        if (!P.Source && P.FakeHolder && P.FakeHolder->FChildFirst) {
          ThxSpreadSheetFormulaToken* AChain = P.FakeHolder->FChildFirst;
          P.FakeHolder->FChildFirst = P.FakeHolder->FChildLast = nullptr;
          for (ThxSpreadSheetFormulaToken* T = AChain; T; T = T->FNext) T->FParent = nullptr;
          ThxSpreadSheetFormulaToken::AddChild(P.Holder, AChain);
        }
      // Unlink the fake holders from each other before they are freed.
      for (TPosition& P : Positions)
        if (P.FakeHolder) P.FakeHolder->FPrev = P.FakeHolder->FNext = nullptr;
    }
  } ABorrow{APositions};
  ThxSpreadSheetFormulaToken* APrev = nullptr;
  for (TPosition& P : APositions) {
    P.FakeHolder = std::make_unique<ThxSpreadSheetFormulaToken>();
    P.FakeHolder->FOwner = FOwner;
    P.FakeHolder->FIsDestroyingByParent = true;
    if (!P.Source && P.Holder->FChildFirst) {
      ThxSpreadSheetFormulaToken* AChain = P.Holder->FChildFirst;
      P.Holder->FChildFirst = P.Holder->FChildLast = nullptr;
      for (ThxSpreadSheetFormulaToken* T = AChain; T; T = T->FNext) T->FParent = nullptr;
      ThxSpreadSheetFormulaToken::AddChild(P.FakeHolder.get(), AChain);
    }
    if (APrev) {
      APrev->FNext = P.FakeHolder.get();
      P.FakeHolder->FPrev = APrev;
    }
    APrev = P.FakeHolder.get();
  }
  ThxSpreadSheetFormulaToken* AFirstFake = APositions.empty() ? nullptr : APositions.front().FakeHolder.get();
  auto* AArray = new ThxSpreadSheetFormulaArrayToken();
  AResult.AddTemporary(AArray);
  for (int ARow = 0; ARow < ARows; ++ARow) {
    if (ARow > 0) ThxSpreadSheetFormulaToken::AddChild(AArray, new ThxSpreadSheetFormulaArrayRowSeparator());
    for (int AColumn = 0; AColumn < AColumns; ++AColumn) {
      for (TPosition& P : APositions) {
        if (!P.Source) continue;
        ThxSpreadSheetFormulaToken* AOld = P.FakeHolder->FChildFirst;
        ThxSpreadSheetFormulaToken::DestroyTokens(AOld);
        Variant AValue;
        ThxSpreadSheetFormulaErrorCode AError = ecNone;
        P.Source->GetValueFromArray(ARow, AColumn, AValue, AError);
        ThxSpreadSheetFormulaToken* AElement = AError != ecNone ? static_cast<ThxSpreadSheetFormulaToken*>(new ThxSpreadSheetFormulaErrorValueToken(AError))
                                                                : new ThxSpreadSheetFormulaVariantToken(AValue);
        AElement->FOwner = FOwner;
        ThxSpreadSheetFormulaToken::AddChild(P.FakeHolder.get(), AElement);
      }
      ThxSpreadSheetFormulaResult AElementResult(FOwner);
      FInformation->Proc(AElementResult, AFirstFake);
      CheckFunctionResult(AElementResult, 0);
      Variant AValue;
      ThxSpreadSheetFormulaErrorCode AError = AElementResult.ErrorCode();
      if (AError == ecNone) {
        AValue = AElementResult.Value();
        AError = AElementResult.ErrorCode();
      }
      auto* AHolder = new ThxSpreadSheetFormulaToken();
      AHolder->FOwner = FOwner;
      ThxSpreadSheetFormulaToken* AElementToken = AError != ecNone ? static_cast<ThxSpreadSheetFormulaToken*>(new ThxSpreadSheetFormulaErrorValueToken(AError))
                                                                   : new ThxSpreadSheetFormulaVariantToken(AValue);
      AElementToken->FOwner = FOwner;
      ThxSpreadSheetFormulaToken::AddChild(AHolder, AElementToken);
      ThxSpreadSheetFormulaToken::AddChild(AArray, AHolder);
    }
  }
  // The element tokens of the fake holders go with them.
  for (TPosition& P : APositions)
    if (P.Source && P.FakeHolder->FChildFirst) {
      ThxSpreadSheetFormulaToken* AOld = P.FakeHolder->FChildFirst;
      ThxSpreadSheetFormulaToken::DestroyTokens(AOld);
    }
}

void ThxSpreadSheetFormulaFunctionToken::CalculateDimension(ThxSpreadSheetFormulaTokenDimension& ADimension,
                                                            ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  ADimension.SetDimension(1, 1);
  AErrorCode = ecNone;
  if (!FOwner || !FInformation || !FInformation->Proc) return;
  if (!IsEnumeration() && !NeedBroadcast()) return;
  ThxSpreadSheetFormulaResult AResult(FOwner);
  Calculate(AResult);
  if (!AResult.Validate()) {
    AErrorCode = AResult.ErrorCode();
    return;
  }
  if (AResult.Count() > 0) ADimension = AResult.LastItem()->GetDimension(AErrorCode);
}

bool ThxSpreadSheetFormulaFunctionToken::ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                                                      ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  if (!FOwner) {
    AErrorCode = ecValue;
    return false;
  }
  ThxSpreadSheetFormulaResult AResult(FOwner);
  Calculate(AResult);
  if (!AResult.Validate()) {
    AErrorCode = AResult.ErrorCode();
    return false;
  }
  if (AResult.Count() > 0 && AResult.LastItem()->IsEnumeration()) return AResult.LastItem()->ForEachValue(AProc, AData, AErrorCode);
  Variant AValue = AResult.Value();
  AErrorCode = AResult.ErrorCode();
  return AProc(AValue, true, AErrorCode, nullptr, AData) && AErrorCode == ecNone;
}

void ThxSpreadSheetFormulaFunctionToken::GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  if (!FOwner) {
    AErrorCode = ecValue;
    return;
  }
  ThxSpreadSheetFormulaResult AResult(FOwner);
  Calculate(AResult);
  AValue = AResult.Value();
  AErrorCode = AResult.ErrorCode();
}

// ---------------------------------------------------------------------------------------------
// Defined names

namespace {
// Names that refer to themselves (directly or through others) must not recurse without end.
int GDefinedNameDepth = 0;
constexpr int hxMaxDefinedNameDepth = 32;

struct TDefinedNameGuard {
  bool Allowed;
  TDefinedNameGuard() : Allowed(++GDefinedNameDepth <= hxMaxDefinedNameDepth) {}
  ~TDefinedNameGuard() { --GDefinedNameDepth; }
};
}  // namespace

ThxSpreadSheetFormulaDefinedNameToken::ThxSpreadSheetFormulaDefinedNameToken(
    const QString& AValue, std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink)
  : ThxSpreadSheetFormulaStringValueToken(AValue), FLink(std::move(ALink))
{
  if (FLink) FLink->SetOwner(this);
}

ThxSpreadSheetCustomFormula* ThxSpreadSheetFormulaDefinedNameToken::DefinedName() const
{
  if (!FOwner || !FOwner->Controller() || !FOwner->Controller()->Host()) return nullptr;
  IhxSpreadSheetFormulaControllerHost* AHost = FOwner->Controller()->Host();
  IhxSpreadSheetFormula* AFormula = nullptr;
  if (FLink) {
    ThxObject* AScope = FLink->ActualData();
    if (!AScope) return nullptr;
    AFormula = AHost->FindDefinedName(FValue, AScope);
  } else {
    if (FOwner->View()) AFormula = AHost->FindDefinedName(FValue, FOwner->View());
    if (!AFormula) AFormula = AHost->FindDefinedName(FValue, nullptr);
  }
  return dynamic_cast<ThxSpreadSheetCustomFormula*>(AFormula);
}

void ThxSpreadSheetFormulaDefinedNameToken::AddText(std::vector<QString>& AStack)
{
  AStack.push_back(FLink ? FLink->ToString() + FValue : FValue);
}

void ThxSpreadSheetFormulaDefinedNameToken::Calculate(ThxSpreadSheetFormulaResult& AResult)
{
  TDefinedNameGuard AGuard;
  ThxSpreadSheetCustomFormula* AFormula = DefinedName();
  if (!AFormula || AFormula->ErrorCode() != ecNone) {
    AResult.SetError(ecName);
    return;
  }
  if (!AGuard.Allowed) {
    AResult.SetError(ecValue);
    return;
  }
  AResult.AddResultValue(AFormula->EvaluateTokens(AFormula->Tokens()));
}

void ThxSpreadSheetFormulaDefinedNameToken::GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  ThxSpreadSheetFormulaResult AResult(FOwner);
  Calculate(AResult);
  AErrorCode = AResult.ErrorCode();
  if (AResult.Validate()) {
    AValue = AResult.Value();
    AErrorCode = AResult.ErrorCode();
  }
}

void ThxSpreadSheetFormulaDefinedNameToken::CalculateDimension(ThxSpreadSheetFormulaTokenDimension& ADimension,
                                                               ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  ThxSpreadSheetFormulaResult AResult(FOwner);
  Calculate(AResult);
  AErrorCode = AResult.ErrorCode();
  ADimension.SetDimension(1, 1);
  if (AResult.Validate() && AResult.Count() > 0) ADimension = AResult.LastItem()->GetDimension(AErrorCode);
}

bool ThxSpreadSheetFormulaDefinedNameToken::ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                                                         ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  ThxSpreadSheetFormulaResult AResult(FOwner);
  Calculate(AResult);
  if (!AResult.Validate()) {
    AErrorCode = AResult.ErrorCode();
    return false;
  }
  for (int I = 0; I < AResult.Count(); ++I)
    if (!AResult.Items(I)->ForEachValue(AProc, AData, AErrorCode)) return false;
  return true;
}

void ThxSpreadSheetFormulaDefinedNameToken::EnumReferences(const ThxSpreadSheetEnumReferencesProc& AProc, bool AProcessDefinedNames)
{
  if (!AProcessDefinedNames) return;
  TDefinedNameGuard AGuard;
  if (!AGuard.Allowed) return;
  if (ThxSpreadSheetCustomFormula* AFormula = DefinedName()) AFormula->EnumReferences(AProc, true);
}

bool ThxSpreadSheetFormulaDefinedNameToken::UpdateValue(const QString& AOldName, const QString& ANewName, ThxObject* AScope)
{
  if (!hxSpreadSheetSameText(FValue, AOldName)) return false;
  if (FLink) {
    if (!FLink->Data() || FLink->Data() != AScope) return false;
  } else if (FOwner) {
    // A name written without a sheet follows the rename only when it resolves to the renamed
    // name: a sheet-level name is seen from its own sheet only, and a workbook-level one is
    // hidden on a sheet that has a name of the same caption.
    if (AScope && FOwner->View() != AScope) return false;
    IhxSpreadSheetFormulaControllerHost* AHost = FOwner->Controller() ? FOwner->Controller()->Host() : nullptr;
    if (!AScope && AHost && FOwner->View() && AHost->FindDefinedName(AOldName, FOwner->View())) return false;
  }
  FValue = ANewName;
  return true;
}

bool ThxSpreadSheetFormulaDefinedNameToken::UpdateScope(const QString& AName, ThxObject* AOldScope, ThxObject* ANewScope)
{
  if (!FLink || !FLink->Data() || FLink->Data() != AOldScope || !hxSpreadSheetSameText(FValue, AName)) return false;
  if (ANewScope)
    FLink->SetData(ANewScope);
  else
    FLink.reset();
  return true;
}

// ---------------------------------------------------------------------------------------------

bool hxSpreadSheetTreeContainsFunction(ThxSpreadSheetFormulaToken* AChain, int AToken)
{
  for (ThxSpreadSheetFormulaToken* T = AChain; T; T = T->Next()) {
    if (auto* AFunction = dynamic_cast<ThxSpreadSheetFormulaFunctionToken*>(T))
      if (AFunction->Information() && AFunction->Information()->Token == AToken) return true;
    if (T->FirstChild() && hxSpreadSheetTreeContainsFunction(T->FirstChild(), AToken)) return true;
  }
  return false;
}
