// The information category: the IS... tests, N and NA.
#include "spreadsheet/formulas/functions/function_arguments.h"
#include "spreadsheet/formulas/functions/function_categories.h"

#include <cmath>

using namespace hxArguments;

namespace {

// Pushes the Boolean and clears an error met while reading the argument.
void ClearAndPush(ThxSpreadSheetFormulaResult& AResult, bool AValue)
{
  AResult.SetError(ecNone);
  AResult.AddValue(Variant(AValue));
}

ThxSpreadSheetFormulaErrorCode ArgumentError(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  ThxSpreadSheetFormulaToken* param = ThxSpreadSheetFormulaResult::GetParam(AParams, 0);
  return param ? AResult.ExtractErrorCode(param->FirstChild()) : ecNA;
}

void FnISBLANK(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variant value;
  if (AResult.ExtractParameter(value, AParams, 0))
    AResult.AddValue(Variant(value.IsEmpty() || value.IsNull()));
}

void FnISERR(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const ThxSpreadSheetFormulaErrorCode code = ArgumentError(AResult, AParams);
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

void Parity(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, bool AEven)
{
  double value;
  if (ReadNumberWithoutBoolean(AResult, AParams, 0, value)) {
    const bool even = std::fmod(std::trunc(value), 2.0) == 0;
    AResult.AddValue(Variant(even == AEven));
  }
}

void FnISEVEN(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { Parity(AResult, AParams, true); }
void FnISODD(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { Parity(AResult, AParams, false); }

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
  ClearAndPush(AResult, !ok || !value.IsString());
}

void FnISREF(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  ThxSpreadSheetFormulaToken* param = ThxSpreadSheetFormulaResult::GetParam(AParams, 0);
  ThxSpreadSheetFormulaToken* token = param ? param->FirstChild() : nullptr;
  bool isRef = false;
  if (token && !token->Next()) {
    if (auto* reference = dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(token))
      isRef = reference->IsValid();
    else if (dynamic_cast<ThxSpreadSheetFormulaDefinedNameToken*>(token)) {
      ThxSpreadSheetFormulaResult scratch(AResult.Owner());
      ThxSpreadSheetFormulaToken* evaluated = token;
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
  if (value.IsNumeric()) {
    double number;
    if (ReadNumber(AResult, AParams, 0, number)) {
      AResult.SetError(ecNone);
      AResult.AddValue(number);
    }
  } else if (value.IsString())
    AResult.AddValue(0);
}

void FnNA(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken*) { AResult.SetError(ecNA); }

}  // namespace

void hxSpreadSheetRegisterInformationFunctions(ThxSpreadSheetFunctionsRepository& ARepository)
{
  ARepository.InstallProcs(ftInformation,
               {{"ISBLANK", FnISBLANK}, {"ISERR", FnISERR}, {"ISERROR", FnISERROR}, {"ISEVEN", FnISEVEN},
                {"ISLOGICAL", FnISLOGICAL}, {"ISNA", FnISNA}, {"ISNONTEXT", FnISNONTEXT}, {"ISNUMBER", FnISNUMBER},
                {"ISODD", FnISODD}, {"ISREF", FnISREF}, {"ISTEXT", FnISTEXT}, {"N", FnN}, {"NA", FnNA}});
}
