// The value accumulation shared by the aggregates, and SUM, SUMSQ, PRODUCT and SUBTOTAL.
#include "spreadsheet/formulas/functions/statistical_accumulation.h"
#include "spreadsheet/formulas/functions/statistical_aggregates.h"

#include <cmath>

namespace hxStatAccumulation {

namespace {
// The function token IsFilteredCell looks for to recognise formulas that hold a subtotal
// themselves.
constexpr int hxSubtotalBiffToken = 344;
}  // namespace

// Tells whether a cell must be left out, either for its hidden row or for holding a subtotal.
// Values that come without a cell position are not filtered.
bool IsFilteredCell(const ThxSpreadSheetEnumValuesProcessingInfo& AInfo, const ThxSpreadSheetCellPosition* ACell)
{
  if (!ACell || !ACell->View || !(AInfo.IgnoreHiddenRows || AInfo.ForSubTotal)) return false;
  auto* viewData = dynamic_cast<IhxSpreadSheetViewData*>(ACell->View);
  if (!viewData) return false;
  if (AInfo.IgnoreHiddenRows && viewData->IsRowHidden(ACell->Row)) return true;
  // Skipping cells whose formula contains a subtotal avoids counting twice: over 1, 2 and a
  // subtotal of 3, the outer sum is 3 and not 6.
  if (AInfo.ForSubTotal) {
    const IhxSpreadSheetCellData* data = viewData->GetCellData(ACell->Row, ACell->Column);
    if (data && data->GetDataType() == cdtFormula)
      if (auto* formula = dynamic_cast<ThxSpreadSheetCustomFormula*>(data->GetFormula()))
        if (formula->ContainsFunction(hxSubtotalBiffToken)) return true;
  }
  return false;
}

// The step run for each value by the sums, products, counts and averages. It returns false only
// after storing an error in the accumulator; skipped values return true.
bool AccumulateValue(const Variant& AValue, bool ACanConvertStrToNumber, ThxSpreadSheetFormulaErrorCode& AErrorCode,
                     const ThxSpreadSheetCellPosition* ACell, ThxSpreadSheetForEachData* AData)
{
  auto* A = static_cast<TAccumulator*>(AData);
  // An error value must not make a count fail, so its code is dropped before the checks below.
  if (A->Mode == amCountOnly) AErrorCode = ecNone;
  const ThxSpreadSheetEnumValuesProcessingInfo& info = A->ProcessingInfo();
  // A plain number added to a plain running total, the common case: the same counts and the
  // same sum as the general step below, without its conversions.
  if (AValue.Kind() == vkDouble && AErrorCode == ecNone && (A->Mode == amAdd || A->Mode == amCountOnly) &&
      !info.IgnoreHiddenRows && !info.ForSubTotal) {
    const Variant& total = A->ResultValue();
    const VariantKind totalKind = total.Kind();
    // The total starts as the integer 0 and turns into a double with the first number added, so
    // both kinds have to be accepted.
    if (totalKind == vkDouble || totalKind == vkInt32) {
      const double x = AValue.DoubleValue();
      // CheckValueOnNumeric is bypassed on this path, so the counters are advanced by hand;
      // otherwise averages would divide by too small a count.
      ++A->FCount;
      ++A->FNumericCount;
      if (info.PopulateNumericListWhenAccumulateResult) A->AddToNumericList(AValue, true);
      A->SetResultValue(Variant((totalKind == vkDouble ? total.DoubleValue() : double(total.Int32Value())) + x));
      return true;
    }
  }
  // Comes before the error check, so an error in a filtered cell does not spoil the result.
  if (IsFilteredCell(info, ACell)) return true;
  if (AErrorCode != ecNone) {
    A->SetErrorCode(AErrorCode);
    return false;
  }
  Variant number;
  if (A->CheckValueOnNumeric(AValue, ACanConvertStrToNumber, A->NumbersOnly, number)) {
    // A date is reduced to its serial number first, so that the arithmetic works on plain numbers.
    if (number.IsDate()) number = Variant(number.ToDouble());
    // The list receives the number itself, whatever the mode then does with it.
    if (A->ProcessingInfo().PopulateNumericListWhenAccumulateResult) A->AddToNumericList(number, true);
    const FormatSettings& S = A->FormatSettings().Data();
    switch (A->Mode) {
      case amAdd:
      case amCountOnly:
        A->SetResultValue(VarAdd(A->ResultValue(), number, S));
        break;
      // The values 3 and 4 give 9 + 16 = 25.
      case amAddSquare:
        A->SetResultValue(VarAdd(A->ResultValue(), VarMultiply(number, number, S), S));
        break;
      case amMultiply:
        A->SetResultValue(VarMultiply(A->ResultValue(), number, S));
        break;
    }
    return true;
  }
  // Where conversion from text is allowed, a value that still yields no number is an error and not
  // something to skip. Counting leaves it out instead.
  if (ACanConvertStrToNumber && A->Mode != amCountOnly) {
    A->SetErrorCode(ecValue);
    AErrorCode = ecValue;
    return false;
  }
  // When all values count, a non-blank value without a number goes into the list as 0. This keeps
  // the list as long as the count AverageCore uses, while the running total needs no change.
  if (!A->NumbersOnly && A->ProcessingInfo().PopulateNumericListWhenAccumulateResult && !AValue.IsEmptyOrNull())
    A->AddToNumericList(Variant(0.0), true);
  return true;
}

// The step for minimum and maximum. It follows the same filter and error rules as AccumulateValue
// but keeps its result in Extreme and leaves the running total alone.
bool AccumulateExtreme(const Variant& AValue, bool ACanConvertStrToNumber, ThxSpreadSheetFormulaErrorCode& AErrorCode,
                       const ThxSpreadSheetCellPosition* ACell, ThxSpreadSheetForEachData* AData)
{
  auto* A = static_cast<TAccumulator*>(AData);
  if (IsFilteredCell(A->ProcessingInfo(), ACell)) return true;
  if (AErrorCode != ecNone) {
    A->SetErrorCode(AErrorCode);
    return false;
  }
  Variant number;
  double x;
  if (A->CheckValueOnNumeric(AValue, ACanConvertStrToNumber, A->NumbersOnly, number))
    x = number.ToDouble();
  else if (ACanConvertStrToNumber) {
    A->SetErrorCode(ecValue);
    AErrorCode = ecValue;
    return false;
  } else if (!A->NumbersOnly && !AValue.IsEmptyOrNull())
    x = 0;
  else
    return true;
  // The first value is taken without a comparison, so the maximum of -5 and -8 is -5 and not an
  // initial 0.
  if (!A->HasExtreme || (A->IsMaximum ? x > A->Extreme : x < A->Extreme)) A->Extreme = x;
  A->HasExtreme = true;
  return true;
}

// Reports the first problem found: an error from the accumulation, then one already in AResult, to
// which nothing is added, then a value that fails the numeric check.
void PushResult(ThxSpreadSheetFormulaResult& AResult, const TAccumulator& A, const Variant& AValue)
{
  if (!A.Validate()) {
    AResult.SetError(A.ErrorCode());
    return;
  }
  if (!AResult.Validate()) return;
  ThxSpreadSheetFormulaErrorCode error = ecNone;
  if (!hxSpreadSheetCheckNumericResult(AValue, error)) {
    AResult.SetError(error);
    return;
  }
  AResult.AddValue(AValue);
}

void Accumulate(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, TAccumulator& A,
                ThxSpreadSheetForEachCallBack AStep)
{
  // A variant error raised in the arithmetic becomes ecValue in the accumulator, where PushResult
  // finds it.
  try {
    hxSpreadSheetEnumParameters(AResult, AParams, A, AStep);
  } catch (const EhxVariantError&) {
    A.SetErrorCode(ecValue);
  }
}

ThxSpreadSheetEnumValuesProcessingInfo DefaultInfo(bool APopulate)
{
  ThxSpreadSheetEnumValuesProcessingInfo info;
  info.Init(true, APopulate, false, false, false);
  return info;
}

void AverageCore(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, TAccumulator& A, int& ACount,
                 long double& AMean)
{
  Accumulate(AResult, AParams, A);
  // For 4, a text and a blank, numbers only gives a count of 1 and a mean of 4; with all values
  // the text counts as 0, giving a count of 2 and a mean of 2.
  ACount = A.NumbersOnly ? A.NumericCount() : A.Count() - A.EmptyCount() - A.NullCount();
  // The mean stays 0 if nothing was counted or an error occurred, so callers must check both
  // before using it.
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
  long double mean;
  AverageCore(AResult, AParams, A, N, mean);
  // An error from the accumulation takes precedence over the division error.
  if (A.Validate() && N < 1) A.SetErrorCode(ecDivByZero);
  PushResult(AResult, A, A.Validate() ? Variant(double(mean)) : Variant());
}

void Count(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
           const ThxSpreadSheetEnumValuesProcessingInfo& AInfo, bool AAllValues)
{
  TAccumulator A(AResult.FormatSettings(), Variant(0), AInfo, !AAllValues, amCountOnly);
  Accumulate(AResult, AParams, A);
  // Blanks are taken off the total, so texts and errors still count when all values are wanted.
  const int count = AAllValues ? A.Count() - A.EmptyCount() - A.NullCount() : A.NumericCount();
  PushResult(AResult, A, Variant(count));
}

void Extreme(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
             const ThxSpreadSheetEnumValuesProcessingInfo& AInfo, bool AMaximum, bool AAllValues)
{
  TAccumulator A(AResult.FormatSettings(), Variant(0), AInfo, !AAllValues, amAdd);
  A.IsMaximum = AMaximum;
  Accumulate(AResult, AParams, A, &AccumulateExtreme);
  // Without any usable value the result is 0.
  PushResult(AResult, A, Variant(A.HasExtreme ? A.Extreme : 0.0));
}

void Product(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
             const ThxSpreadSheetEnumValuesProcessingInfo& AInfo)
{
  // The running product has to start at 1, as 0 would wipe out each factor.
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
  // The deviations need a second pass over the numbers, so the list is switched on in a copy
  // whatever the caller asked for; SUBTOTAL passes it switched off.
  ThxSpreadSheetEnumValuesProcessingInfo listInfo = AInfo;
  listInfo.PopulateNumericListWhenAccumulateResult = true;
  TAccumulator A(AResult.FormatSettings(), Variant(0), listInfo, !AAllValues, amAdd);
  int N;
  long double mean;
  AverageCore(AResult, AParams, A, N, mean);
  const int D = ASample ? 1 : 0;
  // A single value has a population variance of 0 but no sample variance, as its divisor would be
  // 1 - 1 = 0.
  if (A.Validate() && N - D < 1) A.SetErrorCode(ecDivByZero);
  Variant value;
  if (A.Validate()) {
    long double sum = 0;
    // For 2, 4, 4, 4, 5, 5, 7, 9 the mean is 5 and the squares sum to 32: the population variance
    // is 32 / 8 = 4 with deviation 2, and the sample variance is 32 / 7.
    for (double X : A.NumericList()) sum += (X - mean) * (X - mean);
    const long double variance = sum / (N - D);
    value = Variant(double(AStandardDeviation ? std::sqrt(variance) : variance));
  }
  PushResult(AResult, A, value);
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
  Variant codeValue;
  if (!AResult.ExtractNumericParameter(codeValue, AParams, 0)) return;
  const double real = std::trunc(codeValue.ToDouble());
  // The size is tested before the conversion, since a double outside the range of int must not be
  // cast. Such a code becomes 0 and is rejected below; 9.7 has already been cut to 9.
  const int code = std::fabs(real) < 1000 ? int(real) : 0;
  if (!((code >= 1 && code <= 11) || (code >= 101 && code <= 111))) {
    AResult.SetError(ecValue);
    return;
  }
  // The remaining parameters form the list to aggregate, so the helpers are handed refs and do not
  // see the code.
  ThxSpreadSheetFormulaToken* refs = AParams ? AParams->Next() : nullptr;
  if (!refs) {
    AResult.SetError(ecValue);
    return;
  }
  ThxSpreadSheetEnumValuesProcessingInfo info;
  info.Init(true, false, true, code > 100, true);
  // Codes above 100 run the same aggregates and differ only in the info flag set above, so 109 is
  // a sum like 9.
  switch (code % 100) {
    case 1: Average(AResult, refs, info, false); break;
    case 2: Count(AResult, refs, info, false); break;
    case 3: Count(AResult, refs, info, true); break;
    case 4: Extreme(AResult, refs, info, true, false); break;
    case 5: Extreme(AResult, refs, info, false, false); break;
    case 6: Product(AResult, refs, info); break;
    // Codes 7 and 8 give the sample and the population standard deviation, 10 and 11 the matching
    // variances.
    case 7: Variance(AResult, refs, info, true, false, true); break;
    case 8: Variance(AResult, refs, info, false, false, true); break;
    case 9: Sum(AResult, refs, info); break;
    case 10: Variance(AResult, refs, info, true, false, false); break;
    case 11: Variance(AResult, refs, info, false, false, false); break;
  }
}
