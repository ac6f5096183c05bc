// The logical category: AND, FALSE, IF, IFERROR, IFNA, NOT, OR, TRUE and XOR. IF, IFERROR and
// IFNA evaluate only the argument they choose.
#include "spreadsheet/formulas/functions/other_function_support.h"
#include "spreadsheet/formulas/spreadsheet_enum_values.h"

using namespace hxOtherFunctions;

namespace {

// Evaluates argument AIndex into the result as tokens (a reference stays a reference); a Null
// left on top becomes 0.
void EvaluateArgument(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  ThxSpreadSheetFormulaToken* param = ThxSpreadSheetFormulaResult::GetParam(AParams, AIndex);
  if (param && param->FirstChild())
    hxSpreadSheetCalculateTokens(param->FirstChild(), AResult, true);
  else
    AResult.AddValue(0);
}

void FnIF(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double condition;
  if (!ReadNumber(AResult, AParams, 0, condition))
    return;
  const int chosen = condition != 0 ? 1 : 2;
  if (ThxSpreadSheetFormulaResult::ParameterExists(AParams, chosen))
    EvaluateArgument(AResult, AParams, chosen);
  else
    AResult.AddValue(Variant(condition != 0));
}

void IfError(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, bool AOnlyNA)
{
  Variant value;
  const bool ok = AResult.ExtractParameterDef(value, Variant(0), AParams, 0);
  const bool replace = AOnlyNA ? AResult.ErrorCode() == ecNA : !ok;
  if (!replace) {
    if (ok)
      AResult.AddValue(value);
    return;
  }
  AResult.SetError(ecNone);
  if (AResult.ExtractParameterDef(value, Variant(0), AParams, 1))
    AResult.AddValue(value);
}

void FnIFERROR(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { IfError(AResult, AParams, false); }
void FnIFNA(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { IfError(AResult, AParams, true); }

void FnTRUE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken*) { AResult.AddValue(Variant(true)); }
void FnFALSE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken*) { AResult.AddValue(Variant(false)); }

void FnNOT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variant value;
  bool canConvert = false;
  if (!AResult.ExtractParameter(value, canConvert, AParams, 0))
    return;
  if (value.IsEmpty() || value.IsNull()) {
    AResult.AddValue(Variant(true));
    return;
  }
  ThxSpreadSheetEnumValues state(AResult.FormatSettings(), Variant(true), ThxSpreadSheetEnumValuesProcessingInfo());
  Variant logical;
  if (!state.CheckValueOnLogical(value, canConvert, logical) || logical.Kind() != vkBoolean)
    AResult.SetError(ecValue);
  else
    AResult.AddValue(Variant(!logical.ToBoolean()));
}

enum TLogicalKind { lkAnd, lkOr, lkXor };

template <TLogicalKind Kind>
bool LogicalCallBack(const Variant& AValue, bool ACanConvertStrToNumber, ThxSpreadSheetFormulaErrorCode& AErrorCode,
                     const ThxSpreadSheetCellPosition* ACell, ThxSpreadSheetForEachData* AData)
{
  auto* state = static_cast<ThxSpreadSheetEnumValues*>(AData);
  if (AErrorCode != ecNone) {
    state->SetErrorCode(AErrorCode);
    return false;
  }
  Variant logical;
  // Texts count as ignored values in ranges only.
  if (!state->CheckValueOnLogical(AValue, ACanConvertStrToNumber && !ACell, logical)) {
    state->SetErrorCode(ecValue);
    return false;
  }
  if (logical.Kind() == vkBoolean) {
    const bool v = logical.ToBoolean();
    if (v)
      ++state->FTrueCount;
    const bool current = state->ResultValue().ToBoolean();
    state->SetResultValue(Variant(Kind == lkAnd ? current && v : current || v));
    if ((Kind == lkAnd && !state->ResultValue().ToBoolean()) || (Kind == lkOr && state->ResultValue().ToBoolean()))
      state->SetCalculated();
  }
  return !state->IsFinalResult();
}

template <TLogicalKind Kind>
void Logical(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  ThxSpreadSheetEnumValuesProcessingInfo info;
  info.NumericListSortedInAscendingOrder = true;
  ThxSpreadSheetEnumValues state(AResult.FormatSettings(), Variant(Kind == lkAnd), info);
  state.SetErrorCode(AResult.ErrorCode());
  hxSpreadSheetEnumParameters(AResult, AParams, state, &LogicalCallBack<Kind>);
  if (state.FErrorCode == ecNone && state.FEmptyCount + state.FStringCount < state.FCount) {
    bool result = state.ResultValue().ToBoolean();
    if (Kind == lkXor)
      result = state.FTrueCount % 2 == 1;
    AResult.SetError(ecNone);
    AResult.AddValue(Variant(result));
  } else if (state.FErrorCode != ecNone)
    AResult.SetError(state.FErrorCode);
}

void FnAND(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { Logical<lkAnd>(AResult, AParams); }
void FnOR(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { Logical<lkOr>(AResult, AParams); }
void FnXOR(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { Logical<lkXor>(AResult, AParams); }

}  // namespace

void hxSpreadSheetRegisterLogicalFunctions(ThxSpreadSheetFunctionsRepository& ARepository)
{
  InstallProcs(ARepository, ftLogical,
               {{"AND", FnAND}, {"FALSE", FnFALSE}, {"IF", FnIF}, {"IFERROR", FnIFERROR}, {"IFNA", FnIFNA},
                {"NOT", FnNOT}, {"OR", FnOR}, {"TRUE", FnTRUE}, {"XOR", FnXOR}});
}
