// The information category: the IS... tests, N and NA.
#include "spreadsheet/formulas/functions/function_arguments.h"
#include "spreadsheet/formulas/functions/function_categories.h"

#include <cmath>

using namespace hxArguments;

namespace {

// Pushes the Boolean and clears an error met while reading the argument.
void ClearAndPush(ThxSpreadSheetFormulaResult& AResult, bool AValue)
{
  // The error goes first and the value second. Without the reset, an error left by reading the
  // argument would stay in the result beside the Boolean, and a test such as ISERROR could not
  // answer TRUE for a failed argument.
  AResult.SetError(ecNone);
  AResult.AddValue(Variant(AValue));
}

// Gives the error code of the first argument for ISERR, ISERROR and ISNA, which differ just in how
// they compare it. A missing parameter counts as ecNA, so with no argument ISNA and ISERROR answer
// TRUE and ISERR answers FALSE.
ThxSpreadSheetFormulaErrorCode ArgumentError(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  ThxSpreadSheetFormulaToken* param = ThxSpreadSheetFormulaResult::GetParam(AParams, 0);
  return param ? AResult.ExtractErrorCode(param->FirstChild()) : ecNA;
}

// An argument that cannot be read ends the function without a Boolean, so its error is not turned
// into FALSE. ISNUMBER and ISTEXT differ here: they clear the error and answer.
void FnISBLANK(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variant value;
  if (AResult.ExtractParameter(value, AParams, 0))
    AResult.AddValue(Variant(value.IsEmpty() || value.IsNull()));
}

void FnISERR(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const ThxSpreadSheetFormulaErrorCode code = ArgumentError(AResult, AParams);
  // Two codes give FALSE: ecNone, where there is no error at all, and ecNA, which is left to ISNA.
  // Any other code gives TRUE.
  ClearAndPush(AResult, code != ecNone && code != ecNA);
}

void FnISERROR(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  ClearAndPush(AResult, ArgumentError(AResult, AParams) != ecNone);
}

void FnISNA(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  ClearAndPush(AResult, ArgumentError(AResult, AParams) == ecNA);
}

// Shared by ISEVEN and ISODD; AEven says which parity counts as TRUE. When the number cannot be
// read, no value is pushed.
void Parity(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, bool AEven)
{
  double value;
  if (ReadNumberWithoutBoolean(AResult, AParams, 0, value)) {
    // The fraction is cut toward zero before the test: 3.7 becomes 3 and is odd, -2.5 becomes -2
    // and is even. The remainder is compared with 0 and not with 1, because fmod keeps the sign of
    // its first operand: -3 leaves -1, which a test for 1 would miss.
    const bool even = std::fmod(std::trunc(value), 2.0) == 0;
    // Comparing the two flags serves both functions: for 3, even is false, so ISODD (AEven false)
    // gets TRUE and ISEVEN gets FALSE.
    AResult.AddValue(Variant(even == AEven));
  }
}

void FnISEVEN(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { Parity(AResult, AParams, true); }
void FnISODD(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { Parity(AResult, AParams, false); }

// Looks at the kind of the value and converts nothing, so the number 1 is not logical. An argument
// that fails to read leaves no Boolean.
void FnISLOGICAL(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variant value;
  if (AResult.ExtractParameter(value, AParams, 0))
    AResult.AddValue(Variant(value.Kind() == vkBoolean));
}

void FnISNUMBER(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variant value;
  const bool ok = AResult.ExtractParameter(value, AParams, 0);
  // A failed read answers FALSE here, and its error is cleared. The separate kind test keeps a
  // Boolean out even if IsNumeric accepts it, so that ISNUMBER and ISLOGICAL are not both TRUE for
  // one value.
  ClearAndPush(AResult, ok && value.IsNumeric() && value.Kind() != vkBoolean);
}

void FnISTEXT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variant value;
  const bool ok = AResult.ExtractParameter(value, AParams, 0);
  ClearAndPush(AResult, ok && value.IsString());
}

void FnISNONTEXT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variant value;
  const bool ok = AResult.ExtractParameter(value, AParams, 0);
  // The exact negation of the ISTEXT condition: an argument that fails to read is not text, so it
  // gives TRUE and its error is cleared. A change to one of the two functions needs the same
  // change in the other.
  ClearAndPush(AResult, !ok || !value.IsString());
}

// Inspects the argument's tokens and does not read its value, since a value no longer shows
// whether it came from a reference. AResult is used for its owner and the final push, so there is
// no error to clear before the Boolean.
void FnISREF(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  ThxSpreadSheetFormulaToken* param = ThxSpreadSheetFormulaResult::GetParam(AParams, 0);
  ThxSpreadSheetFormulaToken* token = param ? param->FirstChild() : nullptr;
  bool isRef = false;
  // The argument must consist of exactly one token. An expression such as A1+1 has more than one
  // and stays FALSE, even though it contains a reference.
  if (token && !token->Next()) {
    if (auto* reference = dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(token))
      isRef = reference->IsValid();
    else if (dynamic_cast<ThxSpreadSheetFormulaDefinedNameToken*>(token)) {
      // A defined name has to be resolved to learn what it stands for. That happens in a result of
      // its own, so values or errors met on the way do not end up in AResult.
      ThxSpreadSheetFormulaResult scratch(AResult.Owner());
      ThxSpreadSheetFormulaToken* evaluated = token;
      // The call may replace the token pointer with the one the name resolves to. The static_cast
      // below relies on a true return meaning that this is a reference token.
      if (hxSpreadSheetTryGetReferenceToken(evaluated, scratch))
        isRef = static_cast<ThxSpreadSheetFormulaReferenceToken*>(evaluated)->IsValid();
    }
  }
  AResult.AddValue(Variant(isRef));
}

void FnN(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variant value;
  if (!AResult.ExtractParameter(value, AParams, 0))
    return;
  // The first read serves to find the kind of the value; a numeric one is then read again through
  // ReadNumber, which delivers the double. Text is not parsed: it gives 0, even when it looks like
  // a number.
  if (value.IsNumeric()) {
    double number;
    if (ReadNumber(AResult, AParams, 0, number)) {
      AResult.SetError(ecNone);
      AResult.AddValue(number);
    }
  } else if (value.IsString())
    AResult.AddValue(0);
}

// The error is the whole result, so no value is pushed. The parameter list is ignored.
void FnNA(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken*) { AResult.SetError(ecNA); }

// The category's functions, in the order they are registered: name text, procedure, BIFF number,
// argument kinds, result kind, prefix, available in container controls; description text.
const ThxSpreadSheetFunctionRow GInformationRows[] = {
  {{"sfnCell", QStringLiteral("CELL")}, nullptr, 125, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnCellDescription", QStringLiteral("Returns information about the formatting, location or contents of a cell.")}},
  {{"sfnError_Type", QStringLiteral("ERROR.TYPE")}, nullptr, 261, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnError_TypeDescription", QStringLiteral("Returns a number corresponding to an error value.")}},
  {{"sfnInfo", QStringLiteral("INFO")}, nullptr, 244, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnInfoDescription", QStringLiteral("Returns information about the current operating environment.")}},
  {{"sfnIsBlank", QStringLiteral("ISBLANK")}, FnISBLANK, 129, {fpkValue}, frkValue, 0, true,
   {"sfnIsBlankDescription", QStringLiteral("Returns TRUE if the value refers to an empty cell.")}},
  {{"sfnIsErr", QStringLiteral("ISERR")}, FnISERR, 126, {fpkValue}, frkValue, 0, true,
   {"sfnIsErrDescription", QStringLiteral("Returns TRUE if the value is any error value except #N/A.")}},
  {{"sfnIsError", QStringLiteral("ISERROR")}, FnISERROR, 3, {fpkValue}, frkValue, 0, true,
   {"sfnIsErrorDescription", QStringLiteral("Returns TRUE if the value is any error value.")}},
  {{"sfnIsEven", QStringLiteral("ISEVEN")}, FnISEVEN, 255, {fpkValue}, frkValue, 0, true,
   {"sfnIsEvenDescription", QStringLiteral("Returns TRUE if the number is even.")}},
  {{"sfnIsFormula", QStringLiteral("ISFORMULA")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnIsFormulaDescription", QStringLiteral("Returns TRUE if there is a reference to a cell that contains a formula.")}},
  {{"sfnIsLogical", QStringLiteral("ISLOGICAL")}, FnISLOGICAL, 198, {fpkValue}, frkValue, 0, true,
   {"sfnIsLogicalDescription", QStringLiteral("Returns TRUE if the value is a logical value.")}},
  {{"sfnIsNA", QStringLiteral("ISNA")}, FnISNA, 2, {fpkValue}, frkValue, 0, true,
   {"sfnIsNADescription", QStringLiteral("Returns TRUE if the value is the #N/A error value.")}},
  {{"sfnIsNonText", QStringLiteral("ISNONTEXT")}, FnISNONTEXT, 190, {fpkValue}, frkValue, 0, true,
   {"sfnIsNonTextDescription", QStringLiteral("Returns TRUE if the value is not text.")}},
  {{"sfnIsNumber", QStringLiteral("ISNUMBER")}, FnISNUMBER, 128, {fpkValue}, frkValue, 0, true,
   {"sfnIsNumberDescription", QStringLiteral("Returns TRUE if the value is a number.")}},
  {{"sfnIsOdd", QStringLiteral("ISODD")}, FnISODD, 255, {fpkValue}, frkValue, 0, true,
   {"sfnIsOddDescription", QStringLiteral("Returns TRUE if the number is odd.")}},
  {{"sfnIsRef", QStringLiteral("ISREF")}, FnISREF, 105, {fpkValue}, frkValue, 0, true,
   {"sfnIsRefDescription", QStringLiteral("Returns TRUE if the value is a reference.")}},
  {{"sfnIsText", QStringLiteral("ISTEXT")}, FnISTEXT, 127, {fpkValue}, frkValue, 0, true,
   {"sfnIsTextDescription", QStringLiteral("Returns TRUE if the value is text.")}},
  {{"sfnN", QStringLiteral("N")}, FnN, 131, {fpkValue}, frkValue, 0, true,
   {"sfnNDescription", QStringLiteral("Returns a value converted to a number.")}},
  {{"sfnNA", QStringLiteral("NA")}, FnNA, 10, {}, frkValue, 0, true,
   {"sfnNADescription", QStringLiteral("Returns the error value #N/A.")}},
  {{"sfnSheet", QStringLiteral("SHEET")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnSheetDescription", QStringLiteral("Returns the sheet number of the referenced sheet.")}},
  {{"sfnSheets", QStringLiteral("SHEETS")}, nullptr, 255, hxSpreadSheetNoParamInfo, frkValue, 1, true,
   {"sfnSheetsDescription", QStringLiteral("Returns the number of sheets in a reference.")}},
  {{"sfnType", QStringLiteral("TYPE")}, nullptr, 86, hxSpreadSheetNoParamInfo, frkValue, 0, true,
   {"sfnTypeDescription", QStringLiteral("Returns a number indicating the data type of a value.")}},
};

}  // namespace

const ThxSpreadSheetFunctionFamily& hxSpreadSheetInformationFunctions()
{
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for callers. Rows with nullptr as procedure, such as CELL or TYPE, are part of the family too,
  // so code that walks it must test the procedure before calling it.
  static const ThxSpreadSheetFunctionFamily family{ftInformation, GInformationRows};
  return family;
}
