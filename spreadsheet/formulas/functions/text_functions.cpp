// The text category: CHAR, CLEAN, CODE, CONCATENATE, DOLLAR, EXACT, FIND, FIXED, LEFT, LEN,
// LOWER, MID, PROPER, REPLACE, REPT, RIGHT, SEARCH, SUBSTITUTE, T, TEXT, TRIM, UPPER and VALUE.
#include "spreadsheet/formulas/functions/function_arguments.h"
#include "spreadsheet/formulas/functions/function_categories.h"
#include "spreadsheet/formulas/functions/text_function_helpers.h"

using namespace hxArguments;

namespace {

QString Str(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  return AResult.ExtractStringParameter(AParams, AIndex);
}

void FnCHAR(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double code;
  QString s;
  if (ReadNumber(AResult, AParams, 0, code))
    if (Succeeded(AResult, hxTextChar(code, s)))
      AResult.AddValue(s);
}

void FnCLEAN(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString s = Str(AResult, AParams, 0);
  if (AResult.Validate())
    AResult.AddValue(hxTextClean(s));
}

void FnCODE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString s = Str(AResult, AParams, 0);
  int n = 0;
  if (AResult.Validate())
    if (Succeeded(AResult, hxTextCode(s, n)))
      AResult.AddValue(n);
}

void FnCONCATENATE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  QString s;
  const int count = ThxSpreadSheetFormulaResult::GetParamsCount(AParams);
  for (int i = 0; i < count; ++i) {
    Variant value;
    if (!AResult.ExtractParameter(value, AParams, i))
      return;
    s += hxSpreadSheetValueToConcatText(value, AResult.FormatSettings());
  }
  AResult.AddValue(s);
}

void FnDOLLAR(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double number, decimals;
  QString s;
  if (ReadNumber(AResult, AParams, 0, number) && ReadNumberDef(AResult, AParams, 1, 2, 0, decimals))
    if (Succeeded(AResult, hxTextDollar(number, decimals, AResult.FormatSettings(), s)))
      AResult.AddValue(s);
}

void FnEXACT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString a = Str(AResult, AParams, 0), b = Str(AResult, AParams, 1);
  if (AResult.Validate())
    AResult.AddValue(Variant(a == b));
}

void FnFIND(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString find = Str(AResult, AParams, 0), within = Str(AResult, AParams, 1);
  double start;
  int n = 0;
  if (AResult.Validate() && ReadNumberDef(AResult, AParams, 2, 1, 0, start))
    if (Succeeded(AResult, hxTextFind(find, within, start, n)))
      AResult.AddValue(n);
}

void FnSEARCH(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString find = Str(AResult, AParams, 0), within = Str(AResult, AParams, 1);
  double start;
  int n = 0;
  if (AResult.Validate() && ReadNumberDef(AResult, AParams, 2, 1, 1, start))
    if (Succeeded(AResult, hxTextSearch(find, within, start, n)))
      AResult.AddValue(n);
}

void FnFIXED(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  double number, decimals, noCommas;
  QString s;
  if (ReadNumber(AResult, AParams, 0, number) && ReadNumberDef(AResult, AParams, 1, 2, 2, decimals) &&
      ReadNumberDef(AResult, AParams, 2, 0, 0, noCommas))
    if (Succeeded(AResult, hxTextFixed(number, decimals, noCommas != 0, AResult.FormatSettings().Data(), s)))
      AResult.AddValue(s);
}

void Side(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, bool ALeft)
{
  const QString text = Str(AResult, AParams, 0);
  double count;
  QString s;
  if (AResult.Validate() && ReadNumberDef(AResult, AParams, 1, 1, 0, count))
    if (Succeeded(AResult, ALeft ? hxTextLeft(text, count, s) : hxTextRight(text, count, s)))
      AResult.AddValue(s);
}

void FnLEFT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { Side(AResult, AParams, true); }
void FnRIGHT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams) { Side(AResult, AParams, false); }

void FnLEN(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString s = Str(AResult, AParams, 0);
  if (AResult.Validate())
    AResult.AddValue(int(s.size()));
}

void FnLOWER(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString s = Str(AResult, AParams, 0);
  if (AResult.Validate())
    AResult.AddValue(s.toLower());
}

void FnUPPER(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString s = Str(AResult, AParams, 0);
  if (AResult.Validate())
    AResult.AddValue(s.toUpper());
}

void FnMID(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString text = Str(AResult, AParams, 0);
  double start, count;
  QString s;
  if (AResult.Validate() && ReadNumber(AResult, AParams, 1, start) && ReadNumber(AResult, AParams, 2, count))
    if (Succeeded(AResult, hxTextMid(text, start, count, s)))
      AResult.AddValue(s);
}

void FnPROPER(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString s = Str(AResult, AParams, 0);
  if (AResult.Validate())
    AResult.AddValue(hxTextProper(s));
}

void FnREPLACE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString text = Str(AResult, AParams, 0);
  double start, count;
  if (!AResult.Validate() || !ReadNumber(AResult, AParams, 1, start) || !ReadNumber(AResult, AParams, 2, count))
    return;
  const QString replacement = Str(AResult, AParams, 3);
  QString s;
  if (AResult.Validate())
    if (Succeeded(AResult, hxTextReplace(text, start, count, replacement, s)))
      AResult.AddValue(s);
}

void FnREPT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString text = Str(AResult, AParams, 0);
  double times;
  QString s;
  if (AResult.Validate() && ReadNumber(AResult, AParams, 1, times))
    if (Succeeded(AResult, hxTextRept(text, times, s)))
      AResult.AddValue(s);
}

void FnSUBSTITUTE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString text = Str(AResult, AParams, 0), old = Str(AResult, AParams, 1), replacement = Str(AResult, AParams, 2);
  if (!AResult.Validate())
    return;
  const bool hasInstance = ThxSpreadSheetFormulaResult::ParameterExists(AParams, 3);
  double instance = 0;
  if (hasInstance && !ReadNumber(AResult, AParams, 3, instance))
    return;
  QString s;
  if (Succeeded(AResult, hxTextSubstitute(text, old, replacement, hasInstance, instance, s)))
    AResult.AddValue(s);
}

void FnT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variant value;
  if (AResult.ExtractParameter(value, AParams, 0))
    AResult.AddValue(value.IsString() ? value.ToString() : QString());
}

void FnTEXT(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variant value, format;
  if (!AResult.ExtractParameterDef(value, Variant(0), AParams, 0) ||
      !AResult.ExtractParameterDef(format, Variant(QString()), AParams, 1))
    return;
  if (!format.IsString()) {
    AResult.SetError(ecValue);
    return;
  }
  QString s;
  if (Succeeded(AResult, hxTextFormatValue(value, format.ToString(), AResult.FormatSettings(), s)))
    AResult.AddValue(s);
}

void FnTRIM(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  const QString s = Str(AResult, AParams, 0);
  if (AResult.Validate())
    AResult.AddValue(hxTextTrim(s));
}

void FnVALUE(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variant number;
  if (AResult.ExtractNumericParameterWithoutBoolean(number, AParams, 0)) {
    AResult.AddValue(number);
    return;
  }
  AResult.SetError(ecNone);
  Variant value;
  if (!AResult.ExtractParameter(value, AParams, 0) || !value.IsString())
    return;
  Variant converted;
  if (hxSpreadSheetTextToValue(value.ToString(), converted, AResult.FormatSettings()))
    AResult.AddValue(converted);
}

}  // namespace

void hxSpreadSheetRegisterTextFunctions(ThxSpreadSheetFunctionsRepository& ARepository)
{
  ARepository.InstallProcs(ftText,
               {{"CHAR", FnCHAR}, {"CLEAN", FnCLEAN}, {"CODE", FnCODE}, {"CONCATENATE", FnCONCATENATE},
                {"DOLLAR", FnDOLLAR}, {"EXACT", FnEXACT}, {"FIND", FnFIND}, {"FIXED", FnFIXED}, {"LEFT", FnLEFT},
                {"LEN", FnLEN}, {"LOWER", FnLOWER}, {"MID", FnMID}, {"PROPER", FnPROPER}, {"REPLACE", FnREPLACE},
                {"REPT", FnREPT}, {"RIGHT", FnRIGHT}, {"SEARCH", FnSEARCH}, {"SUBSTITUTE", FnSUBSTITUTE},
                {"T", FnT}, {"TEXT", FnTEXT}, {"TRIM", FnTRIM}, {"UPPER", FnUPPER}, {"VALUE", FnVALUE}});
}
