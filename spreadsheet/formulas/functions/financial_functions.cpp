// The financial category: the annuity functions FV, IPMT, NPER, PMT, PPMT and PV and the net
// present value NPV. The category's other names are registered without an implementation.
#include "spreadsheet/formulas/functions/financial_math.h"
#include "spreadsheet/formulas/functions/function_arguments.h"
#include "spreadsheet/formulas/functions/function_categories.h"
#include "spreadsheet/formulas/enum_values.h"

using namespace hxArguments;

namespace {

// Reads the required arguments, then the optional ones with 0 for missing and empty.
bool ReadArguments(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int ARequired,
                   int ATotal, double* AValues)
{
  for (int i = 0; i < ATotal; ++i) {
    const bool ok = i < ARequired ? ReadNumber(AResult, AParams, i, AValues[i])
                                  : ReadNumberDef(AResult, AParams, i, 0, 0, AValues[i]);
    if (!ok)
      return false;
  }
  return true;
}

void FnFV(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double a[5];
  long double r = 0;
  if (ReadArguments(AResult, AParams, 3, 5, a))
    if (Succeeded(AResult, hxFinancialFV(a[0], a[1], a[2], a[3], a[4], r)))
      PushNumber(AResult, r);
}

void FnPMT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double a[5];
  long double r = 0;
  if (ReadArguments(AResult, AParams, 3, 5, a))
    if (Succeeded(AResult, hxFinancialPMT(a[0], a[1], a[2], a[3], a[4], r)))
      PushNumber(AResult, r);
}

void PaymentPart(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, bool AInterest)
{
  double a[6];
  long double r = 0;
  if (ReadArguments(AResult, AParams, 4, 6, a))
    if (Succeeded(AResult, hxFinancialPaymentPart(AInterest, a[0], a[1], a[2], a[3], a[4], a[5], r)))
      PushNumber(AResult, r);
}

void FnIPMT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { PaymentPart(AResult, AParams, true); }
void FnPPMT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { PaymentPart(AResult, AParams, false); }

void FnNPER(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double a[5];
  long double r = 0;
  if (ReadArguments(AResult, AParams, 3, 5, a))
    if (Succeeded(AResult, hxFinancialNPER(a[0], a[1], a[2], a[3], a[4], r)))
      PushNumber(AResult, r);
}

void FnPV(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double a[5];
  long double r = 0;
  if (ReadArguments(AResult, AParams, 3, 5, a))
    if (Succeeded(AResult, hxFinancialPV(a[0], a[1], a[2], a[3], a[4], r)))
      PushNumber(AResult, r);
}

void FnNPV(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double rate;
  if (!ReadNumber(AResult, AParams, 0, rate))
    return;
  if (rate == -1) {
    AResult.SetError(ecDivByZero);
    return;
  }
  std::vector<long double> values;
  if (ThxSpreadSheetFormulaToken* first = ThxSpreadSheetFormulaResult::GetParam(AParams, 1)) {
    ThxSpreadSheetEnumValues accumulator(AResult.FormatSettings(), ThxSpreadSheetEnumValuesProcessingInfo());
    const ThxSpreadSheetFormulaErrorCode code = accumulator.PopulateNumericList(AResult, first, true);
    if (code != ecNone) {
      AResult.SetError(code);
      return;
    }
    values.assign(accumulator.NumericList().begin(), accumulator.NumericList().end());
  }
  long double r = 0;
  if (Succeeded(AResult, hxFinancialNPV(rate, values, r)))
    PushNumber(AResult, r);
}

}  // namespace

void hxSpreadSheetRegisterFinancialFunctions(ThxSpreadSheetFunctionsRepository& ARepository)
{
  ARepository.InstallProcs(ftFinancial,
               {{"FV", FnFV}, {"IPMT", FnIPMT}, {"NPER", FnNPER}, {"NPV", FnNPV}, {"PMT", FnPMT}, {"PPMT", FnPPMT},
                {"PV", FnPV}});
}
