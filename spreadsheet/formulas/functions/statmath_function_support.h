// Helpers shared by the statistical, math and compatibility worksheet functions: reading numeric
// arguments as extended precision numbers, pushing extended results, and installing procedures
// into the registered names of a category.
#pragma once

#include "spreadsheet/formulas/function_registry.h"
#include "spreadsheet/formulas/spreadsheet_formula_core.h"

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace hxStatMath {

// Reads argument AIndex as a number; false (the error already set) when it is none.
bool ReadNumber(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex, long double& AValue);
// The same without Booleans.
bool ReadNumberWithoutBoolean(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                              long double& AValue);
// An optional argument: ADefault when it is missing or empty.
bool ReadOptionalNumber(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                        long double ADefault, long double& AValue);
// A number with ADefaultIfNull for an empty argument (a missing one is an error of the reading).
bool ReadNumberDef(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                   long double ADefaultIfNull, long double& AValue);
// #N/A unless the first two arguments are both present and not empty.
bool BothPresent(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams);

// Pushes an extended result as a double; #NUM! when it is not finite or beyond the double range.
void PushNumber(ThxSpreadSheetFormulaResult& AResult, long double AValue);
// Pushes an integral value as a 64-bit integer, or as a double when it lies beyond that range.
void PushInteger(ThxSpreadSheetFormulaResult& AResult, long double AValue);

// The token an argument stands for: the argument itself when it is a reference or an array
// constant, else the top of its evaluation (kept alive by Evaluated). Token is nullptr when the
// argument is missing or empty; Error holds the evaluation's error.
struct TArgumentToken {
  std::unique_ptr<ThxSpreadSheetFormulaResult> Evaluated;
  ThxSpreadSheetFormulaToken* Token = nullptr;
  ThxSpreadSheetFormulaErrorCode Error = ecNone;
};
TArgumentToken EvaluateArgumentToken(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex);

// Pushes an array of ARows x AColumns values given row after row; an error value of AErrors
// (same layout, may be empty) stands for its element.
void PushArray(ThxSpreadSheetFormulaResult& AResult, int ARows, int AColumns, const std::vector<Variant>& AValues,
               const std::vector<ThxSpreadSheetFormulaErrorCode>& AErrors = {});


} // namespace hxStatMath
