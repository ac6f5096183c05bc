// The value accumulation shared by the aggregates, and SUM, SUMSQ, PRODUCT and SUBTOTAL.
#include "spreadsheet/formulas/spreadsheet_enum_values.h"
#include "spreadsheet/formulas/spreadsheet_function_registry.h"

#include <cmath>

namespace {

enum TAccumulation { amAdd = 1, amAddSquare = 2, amMultiply = 3, amCountOnly = 4 };

constexpr int hxSubtotalBiffToken = 344;

class TAccumulator : public ThxSpreadSheetEnumValues {
public:
  TAccumulator(const ThxSpreadSheetFormatSettings& ASettings, const Variant& AInitial,
               const ThxSpreadSheetEnumValuesProcessingInfo& AInfo, bool ANumbersOnly, TAccumulation AMode)
    : ThxSpreadSheetEnumValues(ASettings, AInitial, AInfo), NumbersOnly(ANumbersOnly), Mode(AMode) {}
  bool NumbersOnly;
  TAccumulation Mode;
};

// Values from hidden rows (codes 101..111) and from cells whose formula calls SUBTOTAL are left out.
bool IsFilteredCell(const ThxSpreadSheetEnumValuesProcessingInfo& AInfo, const ThxSpreadSheetCellPosition* ACell)
{
  if (!ACell || !ACell->View) return false;
  auto* AViewData = dynamic_cast<IhxSpreadSheetViewData*>(ACell->View);
  if (!AViewData) return false;
  if (AInfo.IgnoreHiddenRows && AViewData->IsRowHidden(ACell->Row)) return true;
  if (AInfo.ForSubTotal) {
    const IhxSpreadSheetCellData* AData = AViewData->GetCellData(ACell->Row, ACell->Column);
    if (AData && AData->GetDataType() == cdtFormula)
      if (auto* AFormula = dynamic_cast<ThxSpreadSheetCustomFormula*>(AData->GetFormula()))
        if (AFormula->ContainsFunction(hxSubtotalBiffToken)) return true;
  }
  return false;
}

bool AccumulateValue(const Variant& AValue, bool ACanConvertStrToNumber, ThxSpreadSheetFormulaErrorCode& AErrorCode,
                     const ThxSpreadSheetCellPosition* ACell, ThxSpreadSheetForEachData* AData)
{
  auto* A = static_cast<TAccumulator*>(AData);
  if (A->Mode == amCountOnly) AErrorCode = ecNone;
  if (IsFilteredCell(A->ProcessingInfo(), ACell)) return true;
  if (AErrorCode != ecNone) {
    A->SetErrorCode(AErrorCode);
    return false;
  }
  Variant ANumber;
  if (A->CheckValueOnNumeric(AValue, ACanConvertStrToNumber, A->NumbersOnly, ANumber)) {
    if (ANumber.IsDate()) ANumber = Variant(ANumber.ToDouble());
    if (A->ProcessingInfo().PopulateNumericListWhenAccumulateResult) A->AddToNumericList(ANumber, true);
    const FormatSettings& S = A->FormatSettings().Data();
    switch (A->Mode) {
      case amAdd:
      case amCountOnly:
        A->SetResultValue(VarAdd(A->ResultValue(), ANumber, S));
        break;
      case amAddSquare:
        A->SetResultValue(VarAdd(A->ResultValue(), VarMultiply(ANumber, ANumber, S), S));
        break;
      case amMultiply:
        A->SetResultValue(VarMultiply(A->ResultValue(), ANumber, S));
        break;
    }
    return true;
  }
  if (ACanConvertStrToNumber && A->Mode != amCountOnly) {
    A->SetErrorCode(ecValue);
    AErrorCode = ecValue;
    return false;
  }
  if (!A->NumbersOnly && A->ProcessingInfo().PopulateNumericListWhenAccumulateResult && !AValue.IsEmptyOrNull())
    A->AddToNumericList(Variant(0.0), true);
  return true;
}

// Pushes the outcome of an accumulation: its error, or the value.
void PushResult(ThxSpreadSheetFormulaResult& AResult, const TAccumulator& A, const Variant& AValue)
{
  if (!A.Validate()) {
    AResult.SetError(A.ErrorCode());
    return;
  }
  if (!AResult.Validate()) return;
  ThxSpreadSheetFormulaErrorCode AError = ecNone;
  if (!hxSpreadSheetCheckNumericResult(AValue, AError)) {
    AResult.SetError(AError);
    return;
  }
  AResult.AddValue(AValue);
}

void Accumulate(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, TAccumulator& A)
{
  try {
    hxSpreadSheetEnumParameters(AResult, AParams, A, &AccumulateValue);
  } catch (const EhxVariantError&) {
    A.SetErrorCode(ecValue);
  }
}

ThxSpreadSheetEnumValuesProcessingInfo DefaultInfo(bool APopulate = false)
{
  ThxSpreadSheetEnumValuesProcessingInfo AInfo;
  AInfo.Init(true, APopulate, false, false, false);
  return AInfo;
}

// SUBTOTAL's aggregates over the references after its first argument.
void Aggregate(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int ACode,
               const ThxSpreadSheetEnumValuesProcessingInfo& ABaseInfo)
{
  const ThxSpreadSheetFormatSettings& S = AResult.FormatSettings();
  ThxSpreadSheetEnumValuesProcessingInfo AInfo = ABaseInfo;
  switch (ACode) {
    case 1: {  // AVERAGE
      TAccumulator A(S, Variant(0), AInfo, true, amAdd);
      Accumulate(AResult, AParams, A);
      if (A.Validate() && A.NumericCount() == 0) A.SetErrorCode(ecDivByZero);
      PushResult(AResult, A, A.Validate() ? Variant(A.ResultValue().ToDouble() / A.NumericCount()) : Variant());
      return;
    }
    case 2:
    case 3: {  // COUNT, COUNTA
      TAccumulator A(S, Variant(0), AInfo, ACode == 2, amCountOnly);
      Accumulate(AResult, AParams, A);
      const int ACount = ACode == 2 ? A.NumericCount() : A.Count() - A.EmptyCount() - A.NullCount();
      PushResult(AResult, A, Variant(ACount));
      return;
    }
    case 4:
    case 5: {  // MAX, MIN
      AInfo.PopulateNumericListWhenAccumulateResult = true;
      TAccumulator A(S, Variant(0), AInfo, true, amAdd);
      Accumulate(AResult, AParams, A);
      double AExtreme = 0;
      if (!A.NumericList().empty())
        AExtreme = ACode == 4 ? *std::max_element(A.NumericList().begin(), A.NumericList().end())
                              : *std::min_element(A.NumericList().begin(), A.NumericList().end());
      PushResult(AResult, A, Variant(AExtreme));
      return;
    }
    case 6: {  // PRODUCT
      TAccumulator A(S, Variant(1), AInfo, true, amMultiply);
      Accumulate(AResult, AParams, A);
      PushResult(AResult, A, A.NumericCount() == 0 ? Variant(0) : A.ResultValue());
      return;
    }
    case 7:
    case 8:
    case 10:
    case 11: {  // STDEV.S, STDEV.P, VAR.S, VAR.P
      AInfo.PopulateNumericListWhenAccumulateResult = true;
      TAccumulator A(S, Variant(0), AInfo, true, amAdd);
      Accumulate(AResult, AParams, A);
      const bool ASample = ACode == 7 || ACode == 10;
      const int N = int(A.NumericList().size());
      if (A.Validate() && (N == 0 || (ASample && N < 2))) A.SetErrorCode(ecDivByZero);
      Variant AValue;
      if (A.Validate()) {
        long double AMean = 0;
        for (double X : A.NumericList()) AMean += X;
        AMean /= N;
        long double ASum = 0;
        for (double X : A.NumericList()) ASum += (X - AMean) * (X - AMean);
        const long double AVariance = ASum / (ASample ? N - 1 : N);
        AValue = Variant(double(ACode <= 8 ? std::sqrt(AVariance) : AVariance));
      }
      PushResult(AResult, A, AValue);
      return;
    }
    case 9: {  // SUM
      TAccumulator A(S, Variant(0), AInfo, true, amAdd);
      Accumulate(AResult, AParams, A);
      PushResult(AResult, A, A.ResultValue());
      return;
    }
    default:
      AResult.SetError(ecValue);
  }
}

}  // namespace

void hxSpreadSheetFnSUM(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  TAccumulator A(AResult.FormatSettings(), Variant(0), DefaultInfo(), true, amAdd);
  Accumulate(AResult, AParams, A);
  PushResult(AResult, A, A.ResultValue());
}

void hxSpreadSheetFnSUMSQ(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  TAccumulator A(AResult.FormatSettings(), Variant(0), DefaultInfo(), true, amAddSquare);
  Accumulate(AResult, AParams, A);
  PushResult(AResult, A, A.ResultValue());
}

void hxSpreadSheetFnPRODUCT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  TAccumulator A(AResult.FormatSettings(), Variant(1), DefaultInfo(), true, amMultiply);
  Accumulate(AResult, AParams, A);
  PushResult(AResult, A, A.NumericCount() == 0 ? Variant(0) : A.ResultValue());
}

void hxSpreadSheetFnSUBTOTAL(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variant ACodeValue;
  if (!AResult.ExtractNumericParameter(ACodeValue, AParams, 0)) return;
  const double AReal = std::trunc(ACodeValue.ToDouble());
  const int ACode = std::fabs(AReal) < 1000 ? int(AReal) : 0;
  if (!((ACode >= 1 && ACode <= 11) || (ACode >= 101 && ACode <= 111))) {
    AResult.SetError(ecValue);
    return;
  }
  ThxSpreadSheetFormulaToken* ARefs = AParams ? AParams->Next() : nullptr;
  if (!ARefs) {
    AResult.SetError(ecValue);
    return;
  }
  ThxSpreadSheetEnumValuesProcessingInfo AInfo;
  AInfo.Init(true, false, true, ACode > 100, true);
  Aggregate(AResult, ARefs, ACode > 100 ? ACode - 100 : ACode, AInfo);
}

void hxSpreadSheetRegisterStatisticalCore(ThxSpreadSheetFunctionsRepository& ARepository)
{
  struct TItem {
    const char* Identifier;
    ThxSpreadSheetFunction Proc;
  };
  for (const TItem& AItem : {TItem{"sfnSum", &hxSpreadSheetFnSUM}, TItem{"sfnSumSQ", &hxSpreadSheetFnSUMSQ},
                             TItem{"sfnProduct", &hxSpreadSheetFnPRODUCT}, TItem{"sfnSubTotal", &hxSpreadSheetFnSUBTOTAL}})
    if (const hxResourceString* AName = hxSpreadSheetFindFunctionText(AItem.Identifier)) ARepository.SetProc(*AName, AItem.Proc);
}
