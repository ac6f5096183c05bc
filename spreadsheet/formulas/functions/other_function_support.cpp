/*
 * Converts worksheet arguments to doubles and hands results back through the shared
 * ThxSpreadSheetFormulaResult. The number readers all run in two stages: the result object
 * extracts a Variant, then Finish checks for a recorded error and converts the Variant to double.
 * The date readers add a text stage that goes through TryTextToDateValue. Outcomes are reported by
 * the bool, while the error code itself stays in AResult, so a caller can return at once on false.
 * The last function runs the six category registrations against one repository.
 */
#include "spreadsheet/formulas/functions/other_function_support.h"

#include "platform/core/float_text.h"

#include <cmath>

namespace hxOtherFunctions {

namespace {

// Turns a throwing conversion into a bool. ANumber keeps its previous content on failure, because
// the exception leaves before the assignment.
bool ToNumber(const Variant& AValue, double& ANumber)
{
  try {
    ANumber = AValue.ToDouble();
    return true;
  } catch (const EhxException&) {
    return false;
  }
}

bool Finish(ThxSpreadSheetFormulaResult& AResult, const Variant& AValue, double& ANumber)
{
  // An error recorded during extraction has to be tested first, otherwise a failed conversion
  // would replace it with #VALUE!.
  if (!AResult.Validate())
    return false;
  if (!ToNumber(AValue, ANumber)) {
    AResult.SetError(ecValue);
    return false;
  }
  return true;
}

}  // namespace

bool ReadNumber(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex, double& AValue)
{
  Variant value;
  return AResult.ExtractNumericParameter(value, AParams, AIndex) && Finish(AResult, value, AValue);
}

bool ReadNumberWithoutBoolean(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                              double& AValue)
{
  Variant value;
  return AResult.ExtractNumericParameterWithoutBoolean(value, AParams, AIndex) && Finish(AResult, value, AValue);
}

bool ReadNumberDef(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                   double ADefaultIfNoExist, double ADefaultIfNull, double& AValue)
{
  Variant value;
  return AResult.ExtractNumericParameterDef(value, Variant(ADefaultIfNoExist), Variant(ADefaultIfNull), AParams, AIndex) &&
         Finish(AResult, value, AValue);
}

bool ReadNumberDefWithoutBoolean(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                                 double ADefault, double& AValue)
{
  Variant value;
  return AResult.ExtractNumericParameterDefWithoutBoolean(value, Variant(ADefault), AParams, AIndex) &&
         Finish(AResult, value, AValue);
}

bool TryTextToDateValue(const QString& AText, const ThxSpreadSheetFormatSettings& ASettings, double& AValue)
{
  TDateTime value = 0;
  // Written as !(value > 0) so that NaN is refused along with zero and negatives; AValue is
  // written only on success.
  if (AText.trimmed().isEmpty() || !hxSpreadSheetTryStrToDateTime(AText, value, ASettings) || !(value > 0))
    return false;
  AValue = value;
  return true;
}

bool ReadDateValue(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                   bool AWithoutBoolean, double& AValue)
{
  Variant value;
  bool canConvert = false;
  if (!AResult.ExtractParameter(value, canConvert, AParams, AIndex))
    return false;
  const ThxSpreadSheetDateTimeSystem system = AResult.FormatSettings().DateTimeSystem();
  if (value.Kind() != vkString) {
    Variant number = value;
    double serial;
    if (!AResult.ConvertToNumeric(number, canConvert, AWithoutBoolean) || !Finish(AResult, number, serial))
      return false;
    if (serial < 0) {
      AResult.SetError(ecNUM);
      return false;
    }
    AValue = hxSpreadSheetDateTimeFromSystem(system, serial);
    return true;
  }
  // A numeric text is a serial when the argument may be converted; otherwise a text date.
  Variant number = value;
  double serial;
  // ToNumber is used here instead of Finish because failure is not final: value still holds the
  // original text, which is tried as a date next.
  if (AResult.ConvertToNumeric(number, canConvert, AWithoutBoolean) && ToNumber(number, serial)) {
    if (serial < 0) {
      AResult.SetError(ecNUM);
      return false;
    }
    AValue = hxSpreadSheetDateTimeFromSystem(system, serial);
    return true;
  }
  double date;
  if (TryTextToDateValue(value.ToString(), AResult.FormatSettings(), date) &&
      (system != dts1904 || date >= hxSpreadSheet1904DateOffset)) {
    // Clears any error left by the failed numeric attempt, so that the date is not discarded by a
    // later Validate.
    AResult.SetError(ecNone);
    // Outside the 1904 system 2 becomes 1 and 60 becomes 59, while 61 stays 61.
    AValue = system != dts1904 && date <= 60 ? date - 1 : date;
    return true;
  }
  AResult.SetError(ecValue);
  return false;
}

bool ReadDateOnly(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex, double& AValue)
{
  Variant value;
  if (!AResult.ExtractParameter(value, AParams, AIndex))
    return false;
  double number;
  // The parsed number is discarded; the test only keeps numeric text such as "12" from being taken
  // as a date.
  if (value.Kind() == vkString && !hxTryStrToFloat(value.ToString().trimmed(), AResult.FormatSettings().Data(), number) &&
      TryTextToDateValue(value.ToString(), AResult.FormatSettings(), AValue))
    return true;
  AResult.SetError(ecValue);
  return false;
}

bool IsPresent(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  if (!ThxSpreadSheetFormulaResult::ParameterExists(AParams, AIndex))
    return false;
  Variant value;
  // A null argument counts as absent only while AResult is free of errors; with an error recorded
  // it is reported as present.
  return !(AResult.ParameterIsNull(value, AParams, AIndex) && AResult.Validate());
}

void PushNumber(ThxSpreadSheetFormulaResult& AResult, long double AValue)
{
  // The explicit limit matters where long double is wider than double: a finite 1e400 would become
  // infinite in the cast below.
  if (!std::isfinite(AValue) || std::fabs(AValue) > 1.7976931348623157e308L)
    AResult.SetError(ecNUM);
  else
    AResult.AddValue(double(AValue));
}

void PushError(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaErrorCode ACode) { AResult.SetError(ACode); }


}  // namespace hxOtherFunctions

void hxSpreadSheetRegisterOtherFunctions(ThxSpreadSheetFunctionsRepository& ARepository)
{
  hxSpreadSheetRegisterDateTimeFunctions(ARepository);
  hxSpreadSheetRegisterFinancialFunctions(ARepository);
  hxSpreadSheetRegisterInformationFunctions(ARepository);
  hxSpreadSheetRegisterLogicalFunctions(ARepository);
  hxSpreadSheetRegisterLookupFunctions(ARepository);
  hxSpreadSheetRegisterTextFunctions(ARepository);
}
