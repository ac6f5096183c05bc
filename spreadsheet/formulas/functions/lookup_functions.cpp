// The lookup and reference category. CHOOSE evaluates only the chosen argument.
#include "spreadsheet/formulas/functions/other_function_support.h"

#include <cmath>

using namespace hxOtherFunctions;

namespace {

void FnCHOOSE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double index;
  if (!ReadNumber(AResult, AParams, 0, index))
    return;
  const double n = std::trunc(index);
  const int values = ThxSpreadSheetFormulaResult::GetParamsCount(AParams) - 1;
  if (n < 1 || n > 254 || n > values) {
    AResult.SetError(ecValue);
    return;
  }
  ThxSpreadSheetFormulaToken* param = ThxSpreadSheetFormulaResult::GetParam(AParams, int(n));
  if (param && param->FirstChild())
    hxSpreadSheetCalculateTokens(param->FirstChild(), AResult, true);
  else
    AResult.AddValue(0);
}

}  // namespace

void hxSpreadSheetRegisterLookupFunctions(ThxSpreadSheetFunctionsRepository& ARepository)
{
  InstallProcs(ARepository, ftLookupAndReference, {{"CHOOSE", FnCHOOSE}});
}
