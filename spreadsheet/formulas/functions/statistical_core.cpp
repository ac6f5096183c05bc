// The value accumulation shared by the aggregates, and SUM, SUMSQ, PRODUCT and SUBTOTAL.
#include "spreadsheet/formulas/functions/statistical_accumulation.h"

#include <cmath>

namespace hxStatAccumulation {

namespace {
constexpr int hxSubtotalBiffToken = 344;
}  // namespace

bool IsFilteredCell(const ThxSpreadSheetEnumValuesProcessingInfo& AInfo, const ThxSpreadSheetCellPosition* ACell)
{
  if (!ACell || !ACell->View || !(AInfo.IgnoreHiddenRows || AInfo.ForSubTotal)) return false;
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
  const ThxSpreadSheetEnumValuesProcessingInfo& AInfo = A->ProcessingInfo();
  // A plain number added to a plain running total, the common case: the same counts and the
  // same sum as the general step below, without its conversions.
  if (AValue.Kind() == vkDouble && AErrorCode == ecNone && (A->Mode == amAdd || A->Mode == amCountOnly) &&
      !AInfo.IgnoreHiddenRows && !AInfo.ForSubTotal) {
    const Variant& ATotal = A->ResultValue();
    const VariantKind ATotalKind = ATotal.Kind();
    if (ATotalKind == vkDouble || ATotalKind == vkInt32) {
      const double AX = AValue.DoubleValue();
      ++A->FCount;
      ++A->FNumericCount;
      if (AInfo.PopulateNumericListWhenAccumulateResult) A->AddToNumericList(AValue, true);
      A->SetResultValue(Variant((ATotalKind == vkDouble ? ATotal.DoubleValue() : double(ATotal.Int32Value())) + AX));
      return true;
    }
  }
  if (IsFilteredCell(AInfo, ACell)) return true;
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

bool AccumulateExtreme(const Variant& AValue, bool ACanConvertStrToNumber, ThxSpreadSheetFormulaErrorCode& AErrorCode,
                       const ThxSpreadSheetCellPosition* ACell, ThxSpreadSheetForEachData* AData)
{
  auto* A = static_cast<TAccumulator*>(AData);
  if (IsFilteredCell(A->ProcessingInfo(), ACell)) return true;
  if (AErrorCode != ecNone) {
    A->SetErrorCode(AErrorCode);
    return false;
  }
  Variant ANumber;
  double AX;
  if (A->CheckValueOnNumeric(AValue, ACanConvertStrToNumber, A->NumbersOnly, ANumber))
    AX = ANumber.ToDouble();
  else if (ACanConvertStrToNumber) {
    A->SetErrorCode(ecValue);
    AErrorCode = ecValue;
    return false;
  } else if (!A->NumbersOnly && !AValue.IsEmptyOrNull())
    AX = 0;
  else
    return true;
  if (!A->HasExtreme || (A->IsMaximum ? AX > A->Extreme : AX < A->Extreme)) A->Extreme = AX;
  A->HasExtreme = true;
  return true;
}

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

void Accumulate(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, TAccumulator& A,
                ThxSpreadSheetForEachCallBack AStep)
{
  try {
    hxSpreadSheetEnumParameters(AResult, AParams, A, AStep);
  } catch (const EhxVariantError&) {
    A.SetErrorCode(ecValue);
  }
}

ThxSpreadSheetEnumValuesProcessingInfo DefaultInfo(bool APopulate)
{
  ThxSpreadSheetEnumValuesProcessingInfo AInfo;
  AInfo.Init(true, APopulate, false, false, false);
  return AInfo;
}

void AverageCore(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, TAccumulator& A, int& ACount,
                 long double& AMean)
{
  Accumulate(AResult, AParams, A);
  ACount = A.NumbersOnly ? A.NumericCount() : A.Count() - A.EmptyCount() - A.NullCount();
  AMean = 0;
  if (ACount > 0 && A.Validate()) {
    // The list holds the same values as the running total; summing it in extended precision
    // keeps the deviations exact to the last bit.
    if (A.ProcessingInfo().PopulateNumericListWhenAccumulateResult && int(A.NumericList().size()) == ACount) {
      for (double X : A.NumericList()) AMean += X;
      AMean /= ACount;
    } else
      AMean = static_cast<long double>(A.ResultValue().ToDouble()) / ACount;
  }
}

void Average(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
             const ThxSpreadSheetEnumValuesProcessingInfo& AInfo, bool AAllValues)
{
  TAccumulator A(AResult.FormatSettings(), Variant(0), AInfo, !AAllValues, amAdd);
  int N;
  long double AMean;
  AverageCore(AResult, AParams, A, N, AMean);
  if (A.Validate() && N < 1) A.SetErrorCode(ecDivByZero);
  PushResult(AResult, A, A.Validate() ? Variant(double(AMean)) : Variant());
}

void Count(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
           const ThxSpreadSheetEnumValuesProcessingInfo& AInfo, bool AAllValues)
{
  TAccumulator A(AResult.FormatSettings(), Variant(0), AInfo, !AAllValues, amCountOnly);
  Accumulate(AResult, AParams, A);
  const int ACount = AAllValues ? A.Count() - A.EmptyCount() - A.NullCount() : A.NumericCount();
  PushResult(AResult, A, Variant(ACount));
}

void Extreme(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
             const ThxSpreadSheetEnumValuesProcessingInfo& AInfo, bool AMaximum, bool AAllValues)
{
  TAccumulator A(AResult.FormatSettings(), Variant(0), AInfo, !AAllValues, amAdd);
  A.IsMaximum = AMaximum;
  Accumulate(AResult, AParams, A, &AccumulateExtreme);
  PushResult(AResult, A, Variant(A.HasExtreme ? A.Extreme : 0.0));
}

void Product(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
             const ThxSpreadSheetEnumValuesProcessingInfo& AInfo)
{
  TAccumulator A(AResult.FormatSettings(), Variant(1), AInfo, true, amMultiply);
  Accumulate(AResult, AParams, A);
  PushResult(AResult, A, A.NumericCount() == 0 ? Variant(0) : A.ResultValue());
}

void Sum(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
         const ThxSpreadSheetEnumValuesProcessingInfo& AInfo)
{
  TAccumulator A(AResult.FormatSettings(), Variant(0), AInfo, true, amAdd);
  Accumulate(AResult, AParams, A);
  PushResult(AResult, A, A.ResultValue());
}

void Variance(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
              const ThxSpreadSheetEnumValuesProcessingInfo& AInfo, bool ASample, bool AAllValues, bool AStandardDeviation)
{
  ThxSpreadSheetEnumValuesProcessingInfo AListInfo = AInfo;
  AListInfo.PopulateNumericListWhenAccumulateResult = true;
  TAccumulator A(AResult.FormatSettings(), Variant(0), AListInfo, !AAllValues, amAdd);
  int N;
  long double AMean;
  AverageCore(AResult, AParams, A, N, AMean);
  const int D = ASample ? 1 : 0;
  if (A.Validate() && N - D < 1) A.SetErrorCode(ecDivByZero);
  Variant AValue;
  if (A.Validate()) {
    long double ASum = 0;
    for (double X : A.NumericList()) ASum += (X - AMean) * (X - AMean);
    const long double AVariance = ASum / (N - D);
    AValue = Variant(double(AStandardDeviation ? std::sqrt(AVariance) : AVariance));
  }
  PushResult(AResult, A, AValue);
}

}  // namespace hxStatAccumulation

using namespace hxStatAccumulation;

void hxSpreadSheetFnSUM(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Sum(AResult, AParams, DefaultInfo());
}

void hxSpreadSheetFnSUMSQ(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  TAccumulator A(AResult.FormatSettings(), Variant(0), DefaultInfo(), true, amAddSquare);
  Accumulate(AResult, AParams, A);
  PushResult(AResult, A, A.ResultValue());
}

void hxSpreadSheetFnPRODUCT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Product(AResult, AParams, DefaultInfo());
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
  switch (ACode % 100) {
    case 1: Average(AResult, ARefs, AInfo, false); break;
    case 2: Count(AResult, ARefs, AInfo, false); break;
    case 3: Count(AResult, ARefs, AInfo, true); break;
    case 4: Extreme(AResult, ARefs, AInfo, true, false); break;
    case 5: Extreme(AResult, ARefs, AInfo, false, false); break;
    case 6: Product(AResult, ARefs, AInfo); break;
    case 7: Variance(AResult, ARefs, AInfo, true, false, true); break;
    case 8: Variance(AResult, ARefs, AInfo, false, false, true); break;
    case 9: Sum(AResult, ARefs, AInfo); break;
    case 10: Variance(AResult, ARefs, AInfo, true, false, false); break;
    case 11: Variance(AResult, ARefs, AInfo, false, false, false); break;
  }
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
