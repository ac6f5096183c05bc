/*
 * Carries numbers between the formula engine and extended precision arithmetic. The readers
 * extract an argument into a Variant and pass it to ToNumber after a successful extraction, so a
 * reader that returns false leaves AValue untouched. Results go back through PushNumber, which
 * PushInteger falls back on for values too large for it. EvaluateArgumentToken and PushArray deal
 * in tokens instead, for arguments and results that may be references or arrays.
 */
#include "spreadsheet/formulas/functions/statmath_function_support.h"

#include <cfloat>
#include <cmath>

namespace hxStatMath {

namespace {
bool ToNumber(const Variant& AValue, long double& ANumber)
{
  // Integers skip the detour through double, whose 53-bit mantissa would turn 9007199254740993
  // into 9007199254740992.
  ANumber = AValue.IsInteger() ? static_cast<long double>(AValue.Int64Value()) : static_cast<long double>(AValue.ToDouble());
  return true;
}
} // namespace

bool ReadNumber(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex, long double& AValue)
{
  Variant value;
  return AResult.ExtractNumericParameter(value, AParams, AIndex) && ToNumber(value, AValue);
}

bool ReadNumberWithoutBoolean(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                              long double& AValue)
{
  Variant value;
  return AResult.ExtractNumericParameterWithoutBoolean(value, AParams, AIndex) && ToNumber(value, AValue);
}

bool ReadOptionalNumber(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                        long double ADefault, long double& AValue)
{
  Variant value;
  const Variant d(static_cast<double>(ADefault));
  // The one default fills both default slots, so a missing and an empty argument read alike;
  // ReadNumberDef passes a single default.
  return AResult.ExtractNumericParameterDef(value, d, d, AParams, AIndex) && ToNumber(value, AValue);
}

bool ReadNumberDef(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                   long double ADefaultIfNull, long double& AValue)
{
  Variant value;
  return AResult.ExtractNumericParameterDef(value, Variant(static_cast<double>(ADefaultIfNull)), AParams, AIndex) &&
         ToNumber(value, AValue);
}

bool BothPresent(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variant value;
  // An empty cell reads as Empty, an omitted argument as Null.
  for (int i = 0; i < 2; ++i)
    if (AResult.ParameterIsNull(value, AParams, i) || (AResult.Validate() && value.IsEmpty())) {
      AResult.SetError(ecNA);
      return false;
    }
  // An argument whose reading failed is not tested for emptiness above; the failure surfaces here.
  return AResult.Validate();
}

void PushNumber(ThxSpreadSheetFormulaResult& AResult, long double AValue)
{
  // The first test is needed for NaN, which compares false with DBL_MAX; the second stops finite
  // extended values such as 1e400 from becoming infinite as doubles.
  if (!std::isfinite(AValue) || std::fabs(AValue) > DBL_MAX) {
    AResult.SetError(ecNUM);
    return;
  }
  // Negative zero compares equal to zero and leaves as plain 0.0.
  AResult.AddValue(AValue == 0.0L ? 0.0 : static_cast<double>(AValue));
}

void PushInteger(ThxSpreadSheetFormulaResult& AResult, long double AValue)
{
  // The bound lies just under 2^63, so the cast cannot overflow. NaN fails the comparison and ends
  // as #NUM! in PushNumber.
  if (std::fabs(AValue) < 9.2233720368547758e18L)
    AResult.AddValue(Variant::FromInt64(static_cast<qint64>(AValue)));
  else
    PushNumber(AResult, AValue);
}

TArgumentToken EvaluateArgumentToken(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  TArgumentToken AArgument;
  ThxSpreadSheetFormulaToken* AParam = ThxSpreadSheetFormulaResult::GetParam(AParams, AIndex);
  ThxSpreadSheetFormulaToken* AChain = AParam ? AParam->FirstChild() : nullptr;
  if (!AChain || dynamic_cast<ThxSpreadSheetFormulaNullToken*>(AChain)) return AArgument;
  // A lone reference or array is handed over unevaluated and stays owned by the formula: A1 gives
  // its own token, whereas A1+1 has to be evaluated.
  if (!AChain->Next() && (dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(AChain) ||
                          dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(AChain))) {
    AArgument.Token = AChain;
    return AArgument;
  }
  if (!AResult.Owner()) {
    AArgument.Error = ecValue;
    return AArgument;
  }
  // Token will point into this result, so the caller must keep Evaluated as long as it uses Token.
  AArgument.Evaluated = AResult.Owner()->EvaluateTokens(AChain);
  if (!AArgument.Evaluated->Validate())
    AArgument.Error = AArgument.Evaluated->ErrorCode();
  else if (!(AArgument.Token = AArgument.Evaluated->LastItem()))
    AArgument.Error = ecValue;
  return AArgument;
}

void PushArray(ThxSpreadSheetFormulaResult& AResult, int ARows, int AColumns, const std::vector<Variant>& AValues,
               const std::vector<ThxSpreadSheetFormulaErrorCode>& AErrors)
{
  auto* AArray = new ThxSpreadSheetFormulaArrayToken();
  AResult.AddTemporary(AArray);
  ThxSpreadSheetCustomFormula* AOwner = AResult.Owner();
  AArray->FOwner = AOwner;
  for (int ARow = 0; ARow < ARows; ++ARow) {
    // Separators stand between rows: a 2 x 2 array has the children holder, holder, separator,
    // holder, holder.
    if (ARow > 0) {
      auto* ASeparator = new ThxSpreadSheetFormulaArrayRowSeparator();
      ASeparator->FOwner = AOwner;
      ThxSpreadSheetFormulaToken::AddChild(AArray, ASeparator);
    }
    for (int AColumn = 0; AColumn < AColumns; ++AColumn) {
      const size_t I = size_t(ARow) * size_t(AColumns) + size_t(AColumn);
      // An error wins over the value at the same index, and an index past the end of AValues gives
      // an empty Variant.
      const ThxSpreadSheetFormulaErrorCode AError = I < AErrors.size() ? AErrors[I] : ecNone;
      ThxSpreadSheetFormulaToken* AElement =
          AError != ecNone ? static_cast<ThxSpreadSheetFormulaToken*>(new ThxSpreadSheetFormulaErrorValueToken(AError))
                           : new ThxSpreadSheetFormulaVariantToken(I < AValues.size() ? AValues[I] : Variant());
      AElement->FOwner = AOwner;
      auto* AHolder = new ThxSpreadSheetFormulaToken();
      AHolder->FOwner = AOwner;
      ThxSpreadSheetFormulaToken::AddChild(AHolder, AElement);
      ThxSpreadSheetFormulaToken::AddChild(AArray, AHolder);
    }
  }
}


} // namespace hxStatMath
