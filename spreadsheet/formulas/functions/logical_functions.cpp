// The logical category: AND, FALSE, IF, IFERROR, IFNA, NOT, OR, TRUE and XOR. IF, IFERROR and
// IFNA evaluate only the argument they choose, except in array formulas where their first
// argument has several items: then they work item by item over all their arguments.
#include "spreadsheet/formulas/functions/function_arguments.h"
#include "spreadsheet/formulas/functions/function_categories.h"
#include "spreadsheet/formulas/enum_values.h"

#include <algorithm>

using namespace hxArguments;

namespace {

// In an array formula, the first argument evaluated when it has more than one item.
bool EvaluateArrayArgument(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, ThxArgumentToken& AArgument,
                           ThxSpreadSheetFormulaTokenDimension& AExtent)
{
  // False sends the caller down its ordinary path for a single value. That covers a result without
  // an owner, a formula that is not an array formula, and a result that already carries an error.
  if (!AResult.Owner() || !AResult.Owner()->IsArrayFormula() || !AResult.Validate())
    return false;
  // AArgument may be filled even when the function returns false later on. The callers then leave
  // it alone and read argument 0 again in the ordinary way.
  AArgument = hxEvaluateArgument(AResult, AParams, 0);
  if (!AArgument.Ok())
    return false;
  ThxSpreadSheetFormulaErrorCode error = ecNone;
  AExtent = AArgument.Token->GetDimension(error);
  // A range of 3 rows and 1 column counts 3 items and takes the array path; a single cell counts 1
  // and does not.
  return error == ecNone && AExtent.Count() > 1;
}

// An optional argument of an array form: its token, or a constant standing for it when absent.
ThxArgumentToken EvaluateOptional(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                                  const Variant& ADefault, std::unique_ptr<ThxSpreadSheetFormulaToken>& AConstant)
{
  if (ThxSpreadSheetFormulaResult::ParameterExists(AParams, AIndex))
    return hxEvaluateArgument(AResult, AParams, AIndex);
  // The returned argument holds a bare pointer to this constant, while AConstant owns it. The
  // caller must therefore keep AConstant alive as long as it uses the returned argument, which is
  // why the callers declare it beside the argument.
  AConstant = std::make_unique<ThxSpreadSheetFormulaVariantToken>(ADefault);
  AConstant->SetOwner(AResult.Owner());
  ThxArgumentToken result;
  result.Token = AConstant.get();
  return result;
}

// Widens the extent by an argument that evaluated.
void Widen(const ThxArgumentToken& AArgument, int& ARows, int& AColumns)
{
  // An argument that failed, or whose size cannot be found, leaves the extent as it is. A failed
  // one still shows up in the result, because ArgumentItem returns its error for each item taken
  // from it.
  if (!AArgument.Ok())
    return;
  ThxSpreadSheetFormulaErrorCode error = ecNone;
  const ThxSpreadSheetFormulaTokenDimension extent = AArgument.Token->GetDimension(error);
  if (error != ecNone)
    return;
  // Rows and columns grow independently: 3 rows by 1 column widened by 1 row by 4 columns gives 3
  // by 4.
  ARows = std::max(ARows, extent.RowCount);
  AColumns = std::max(AColumns, extent.ColumnCount);
}

// The item of an argument of an array form: its own error when it failed, an empty item as 0.
void ArgumentItem(const ThxArgumentToken& AArgument, int ARow, int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AError)
{
  if (!AArgument.Ok()) {
    // An argument can fail without a code of its own; ecValue then keeps the item from passing as
    // a good one.
    AError = AArgument.Error != ecNone ? AArgument.Error : ecValue;
    return;
  }
  hxGetArrayItem(AArgument.Token, ARow, AColumn, AValue, AError);
  if (AError == ecNone && AValue.IsEmptyOrNull())
    AValue = Variant(0);
}

// Evaluates argument AIndex into the result as tokens (a reference stays a reference); a Null
// left on top becomes 0.
void EvaluateArgument(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  ThxSpreadSheetFormulaToken* param = ThxSpreadSheetFormulaResult::GetParam(AParams, AIndex);
  // A parameter that is absent or has no tokens below it gives 0, so the enclosing formula still
  // finds a value.
  if (param && param->FirstChild())
    hxSpreadSheetCalculateTokens(param->FirstChild(), AResult, true);
  else
    AResult.AddValue(0);
}

// Evaluates both branches once, in full, before any item is chosen, since different items may need
// different branches. An absent branch is replaced by the constant TRUE or FALSE, matching what
// FnIF pushes for a single condition.
void IfArray(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, const ThxArgumentToken& ACondition,
             const ThxSpreadSheetFormulaTokenDimension& AExtent)
{
  std::unique_ptr<ThxSpreadSheetFormulaToken> trueConstant, falseConstant;
  const ThxArgumentToken whenTrue = EvaluateOptional(AResult, AParams, 1, Variant(true), trueConstant);
  const ThxArgumentToken whenFalse = EvaluateOptional(AResult, AParams, 2, Variant(false), falseConstant);
  int rows = AExtent.RowCount, columns = AExtent.ColumnCount;
  Widen(whenTrue, rows, columns);
  Widen(whenFalse, rows, columns);
  const ThxSpreadSheetFormatSettings& settings = AResult.FormatSettings();
  // The callback captures locals by reference, the constants' tokens among them, so it has to run
  // before this function returns. An error in a condition item becomes the error of that result
  // item alone; the other items are still worked out.
  hxPushArray(AResult, rows, columns, [&](int ARow, int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AError) {
    hxGetArrayItem(ACondition.Token, ARow, AColumn, AValue, AError);
    if (AError != ecNone)
      return;
    if (!hxSpreadSheetConvertToNumeric(AValue, true, false, settings)) {
      AError = ecValue;
      return;
    }
    // AValue holds the condition on entry and the chosen item afterwards. The test is made before
    // the call overwrites it. Conditions 1, 0 and 5 take their items from whenTrue, whenFalse and
    // whenTrue.
    ArgumentItem(AValue.ToDouble() != 0 ? whenTrue : whenFalse, ARow, AColumn, AValue, AError);
  });
}

void FnIF(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  ThxArgumentToken array;
  ThxSpreadSheetFormulaTokenDimension extent;
  if (EvaluateArrayArgument(AResult, AParams, array, extent))
    return IfArray(AResult, AParams, array, extent);
  double condition;
  // A condition that cannot be read ends the function before either branch is evaluated.
  if (!ReadNumber(AResult, AParams, 0, condition))
    return;
  // The number chosen is also the index of the parameter, as parameter 0 is the condition. Any
  // nonzero value selects 1, so 0.5 and -1 count as TRUE.
  const int chosen = condition != 0 ? 1 : 2;
  // When the chosen branch was not given, the condition itself is the answer: IF(0,5) chooses
  // parameter 2, finds none and gives FALSE.
  if (ThxSpreadSheetFormulaResult::ParameterExists(AParams, chosen))
    EvaluateArgument(AResult, AParams, chosen);
  else
    AResult.AddValue(Variant(condition != 0));
}

// The array form of IFERROR and, with AOnlyNA, of IFNA. The alternative is evaluated once for the
// whole array, whether or not an item turns out to need it, and it can widen the result beyond the
// size of the values.
void IfErrorArray(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, const ThxArgumentToken& AValues,
                  const ThxSpreadSheetFormulaTokenDimension& AExtent, bool AOnlyNA)
{
  std::unique_ptr<ThxSpreadSheetFormulaToken> zero;
  const ThxArgumentToken alternative = EvaluateOptional(AResult, AParams, 1, Variant(0), zero);
  int rows = AExtent.RowCount, columns = AExtent.ColumnCount;
  Widen(alternative, rows, columns);
  hxPushArray(AResult, rows, columns, [&](int ARow, int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AError) {
    ArgumentItem(AValues, ARow, AColumn, AValue, AError);
    // With AOnlyNA an error other than ecNA stays as the error of its item; without it, each error
    // is replaced. The code is cleared before the alternative is fetched, so that what remains
    // afterwards belongs to the alternative, which may itself be an error.
    if (AOnlyNA ? AError == ecNA : AError != ecNone) {
      AError = ecNone;
      ArgumentItem(alternative, ARow, AColumn, AValue, AError);
    }
  });
}

// AOnlyNA separates IFNA from IFERROR: IFNA asks which error the result carries, IFERROR just
// whether reading failed.
void IfError(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, bool AOnlyNA)
{
  ThxArgumentToken array;
  ThxSpreadSheetFormulaTokenDimension extent;
  if (EvaluateArrayArgument(AResult, AParams, array, extent))
    return IfErrorArray(AResult, AParams, array, extent, AOnlyNA);
  Variant value;
  const bool ok = AResult.ExtractParameterDef(value, Variant(0), AParams, 0);
  const bool replace = AOnlyNA ? AResult.ErrorCode() == ecNA : !ok;
  // Two cases end here. A good value is pushed. Under IFNA an error other than ecNA has both ok
  // and replace false, so nothing is pushed and the error stays in the result.
  if (!replace) {
    if (ok)
      AResult.AddValue(value);
    return;
  }
  // The first argument's error must be gone before the second is read into the same result. If the
  // second fails as well, its own error is the one that remains.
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
  // An empty argument counts as FALSE, so its negation is TRUE. It is answered here and does not
  // reach the conversion below.
  if (value.IsEmpty() || value.IsNull()) {
    AResult.AddValue(Variant(true));
    return;
  }
  // The state object is not used to enumerate anything; it lends its CheckValueOnLogical, so NOT
  // converts values by the same routine as AND, OR and XOR.
  ThxSpreadSheetEnumValues state(AResult.FormatSettings(), Variant(true), ThxSpreadSheetEnumValuesProcessingInfo());
  Variant logical;
  // Two outcomes give ecValue: the value was refused, or it was accepted without yielding a
  // Boolean. AND, OR and XOR skip the second kind, but NOT has no other value to fall back on.
  if (!state.CheckValueOnLogical(value, canConvert, logical) || logical.Kind() != vkBoolean)
    AResult.SetError(ecValue);
  else
    AResult.AddValue(Variant(!logical.ToBoolean()));
}

// Used as a template argument, so each function has its own LogicalCallBack, which can be passed
// as a plain function pointer without a field in the state for the kind.
enum TLogicalKind { lkAnd, lkOr, lkXor };

// Receives the values one at a time and folds them into the state. It returns false after an
// error, which it stores in the state for Logical to report, and once the state is final.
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
  // A value that was accepted without becoming a Boolean is ignored: it leaves the running result
  // as it was.
  if (logical.Kind() == vkBoolean) {
    // CheckValueOnLogical has counted a TRUE already (XOR reads the count).
    const bool v = logical.ToBoolean();
    const bool current = state->ResultValue().ToBoolean();
    state->SetResultValue(Variant(Kind == lkAnd ? current && v : current || v));
    // AND is settled by the first FALSE and OR by the first TRUE, since later Booleans cannot
    // change them. XOR is never settled early, because each further TRUE flips its answer.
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
  // The start value must not influence the outcome: TRUE for AND, where TRUE && v is v, and FALSE
  // for the others, where FALSE || v is v.
  ThxSpreadSheetEnumValues state(AResult.FormatSettings(), Variant(Kind == lkAnd), info);
  // An error already in the result is carried into the state, so the check after the enumeration
  // sees it too.
  state.SetErrorCode(AResult.ErrorCode());
  hxSpreadSheetEnumParameters(AResult, AParams, state, &LogicalCallBack<Kind>);
  // A Boolean is pushed if at least one value was neither empty nor text. With 5 values, 2 of them
  // empty and 2 texts, 4 < 5 holds and the remaining value decides.
  if (state.FErrorCode == ecNone && state.FEmptyCount + state.FStringCount < state.FCount) {
    bool result = state.ResultValue().ToBoolean();
    // XOR is TRUE for an odd number of TRUE values: 3 give TRUE, 2 give FALSE. The folded result,
    // which would be TRUE in both cases, is replaced by the count.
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

// The category's functions, in the order they are registered: name text, procedure, BIFF number,
// argument kinds, result kind, prefix, available in container controls; description text.
const ThxSpreadSheetFunctionRow GLogicalRows[] = {
  {{"sfnAnd", QStringLiteral("AND")}, FnAND, 36, {fpkUnlimited}, frkValue, 0, true,
   {"sfnAndDescription", QStringLiteral("Returns TRUE if all of its arguments are TRUE.")}},
  {{"sfnFalse", QStringLiteral("FALSE")}, FnFALSE, 35, {}, frkValue, 0, true,
   {"sfnFalseDescription", QStringLiteral("Returns the logical value FALSE.")}},
  {{"sfnIF", QStringLiteral("IF")}, FnIF, 1, {fpkValue, fpkNonRequiredValue, fpkNonRequiredValue}, frkParamValue, 0, true,
   {"sfnIFDescription", QStringLiteral("Returns one value if a condition you specify evaluates to TRUE and another value if it evaluates to FALSE.")}},
  {{"sfnIfError", QStringLiteral("IFERROR")}, FnIFERROR, 255, {fpkValue, fpkValue}, frkParamValue, 0, true,
   {"sfnIfErrorDescription", QStringLiteral("Returns the specified value if a formula evaluates to an error; otherwise returns the result of the formula.")}},
  {{"sfnIfNA", QStringLiteral("IFNA")}, FnIFNA, 255, {fpkValue, fpkValue}, frkParamValue, 1, true,
   {"sfnIfNADescription", QStringLiteral("Returns the specified value if the expression resolves to #N/A; otherwise returns the result of the expression.")}},
  {{"sfnNot", QStringLiteral("NOT")}, FnNOT, 38, {fpkValue}, frkValue, 0, true,
   {"sfnNotDescription", QStringLiteral("Reverses the logic of its argument.")}},
  {{"sfnOr", QStringLiteral("OR")}, FnOR, 37, {fpkUnlimited}, frkValue, 0, true,
   {"sfnOrDescription", QStringLiteral("Returns TRUE if any argument is TRUE.")}},
  {{"sfnTrue", QStringLiteral("TRUE")}, FnTRUE, 34, {}, frkValue, 0, true,
   {"sfnTrueDescription", QStringLiteral("Returns the logical value TRUE.")}},
  {{"sfnXor", QStringLiteral("XOR")}, FnXOR, 255, {fpkUnlimited}, frkValue, 1, true,
   {"sfnXorDescription", QStringLiteral("Returns a logical exclusive OR of all arguments.")}},
};

}  // namespace

const ThxSpreadSheetFunctionFamily& hxSpreadSheetLogicalFunctions()
{
  // Created on the first call and kept for the life of the program, so the reference handed out
  // does not expire.
  static const ThxSpreadSheetFunctionFamily family{ftLogical, GLogicalRows};
  return family;
}
