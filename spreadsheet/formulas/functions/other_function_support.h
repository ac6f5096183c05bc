// Helpers shared by the financial, date and time, text, information, logical and lookup worksheet
// functions: reading arguments as numbers, texts and dates, installing the procedures of a
// category into its registered names, and the start-up registration of these categories.
#pragma once

#include "spreadsheet/formulas/function_registry.h"
#include "spreadsheet/formulas/spreadsheet_formula_core.h"

#include <initializer_list>
#include <utility>

namespace hxOtherFunctions {

// Argument AIndex as a number (ExtractNumericParameter); false with the error set when it is none.
bool ReadNumber(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex, double& AValue);
bool ReadNumberWithoutBoolean(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                              double& AValue);
// ADefaultIfNoExist for a missing argument, ADefaultIfNull for an empty one, else as ReadNumber.
bool ReadNumberDef(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                   double ADefaultIfNoExist, double ADefaultIfNull, double& AValue);
// ADefault for a missing or empty argument, else a number refusing Booleans.
bool ReadNumberDefWithoutBoolean(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                                 double ADefault, double& AValue);

// A text read as a date or time by the locale's conversion: true when the value is above 0.
bool TryTextToDateValue(const QString& AText, const ThxSpreadSheetFormatSettings& ASettings, double& AValue);
// A date argument as a date value: a number is a serial of the workbook's system (negative:
// #NUM!); a text date is lowered by one up to the 29th of February 1900 in the 1900 system and
// must be 1904-01-01 or later in the 1904 system; anything else #VALUE!.
bool ReadDateValue(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                   bool AWithoutBoolean, double& AValue);
// Only a text that is a date or time (not a number, not a numeric text) as its date value.
bool ReadDateOnly(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex, double& AValue);
// The argument exists and is not empty.
bool IsPresent(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex);

// Pushes a finite result, else sets #NUM!.
void PushNumber(ThxSpreadSheetFormulaResult& AResult, long double AValue);
void PushError(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaErrorCode ACode);


}  // namespace hxOtherFunctions

void hxSpreadSheetRegisterFinancialFunctions(ThxSpreadSheetFunctionsRepository& ARepository);
void hxSpreadSheetRegisterDateTimeFunctions(ThxSpreadSheetFunctionsRepository& ARepository);
void hxSpreadSheetRegisterTextFunctions(ThxSpreadSheetFunctionsRepository& ARepository);
void hxSpreadSheetRegisterInformationFunctions(ThxSpreadSheetFunctionsRepository& ARepository);
void hxSpreadSheetRegisterLogicalFunctions(ThxSpreadSheetFunctionsRepository& ARepository);
void hxSpreadSheetRegisterLookupFunctions(ThxSpreadSheetFunctionsRepository& ARepository);
// All six above, in the categories' order.
void hxSpreadSheetRegisterOtherFunctions(ThxSpreadSheetFunctionsRepository& ARepository);
