// The one argument module of the worksheet functions: reading arguments as numbers, texts and
// dates, reading them as the tokens they yield (references, arrays, unions), and pushing results.
//
// Precision: a reader delivers an argument exactly. A double is read as it is; a 64-bit integer
// (the results of FACT, COMBIN and the like) keeps every digit when read into a long double and
// is rounded once when read into a double. A procedure computes in the type of its locals (long
// double where a result is summed or iterated); PushNumber takes that value and pushes a double:
// #NUM! when it is not finite or beyond the double range, and a zero is always pushed as +0.
//
// Style of a procedure: read every argument with the readers below (each returns false with the
// error already set on the result), compute into locals, then push once. A helper that gives an
// error code and a value through a reference is checked with Succeeded before the value is
// pushed: the pushers take the value only, so no call can read a value that the same call is
// still computing.
#pragma once

#include "spreadsheet/formulas/function_registry.h"
#include "spreadsheet/formulas/spreadsheet_formula_core.h"

#include <functional>
#include <memory>
#include <vector>

namespace hxArguments {

// --- Numbers ---

// Argument AIndex as a number (Booleans and numeric texts converted); false with the error set
// when it is none.
bool ReadNumber(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex, long double& AValue);
bool ReadNumber(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex, double& AValue);
// The same refusing Booleans.
bool ReadNumberWithoutBoolean(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                              long double& AValue);
bool ReadNumberWithoutBoolean(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                              double& AValue);
// ADefaultIfNull for an empty argument; a missing one is an error of the reading.
bool ReadNumberDef(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                   long double ADefaultIfNull, long double& AValue);
// ADefaultIfNoExist for a missing argument, ADefaultIfNull for an empty one, else as ReadNumber.
bool ReadNumberDef(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                   long double ADefaultIfNoExist, long double ADefaultIfNull, long double& AValue);
bool ReadNumberDef(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                   double ADefaultIfNoExist, double ADefaultIfNull, double& AValue);
// An optional argument: ADefault when it is missing or empty.
bool ReadOptionalNumber(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                        long double ADefault, long double& AValue);
// ADefault for a missing or empty argument, else a number refusing Booleans.
bool ReadNumberDefWithoutBoolean(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                                 double ADefault, double& AValue);

// A value that takes part as a number as it stands (a number or a date; not a Boolean or a text).
inline bool IsPlainNumber(const Variant& AValue) { return AValue.IsNumber() || AValue.IsDate(); }

// --- Presence ---

// #N/A unless the first two arguments are both present and not empty.
bool BothPresent(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams);
// The argument exists and is not empty.
bool IsPresent(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex);

// --- Dates ---

// A text read as a date or time by the locale's conversion: true when the value is above 0.
bool TryTextToDateValue(const QString& AText, const ThxSpreadSheetFormatSettings& ASettings, double& AValue);
// A date argument as a date value: a number is a serial of the workbook's system (negative:
// #NUM!); a text date is lowered by one up to the 29th of February 1900 in the 1900 system and
// must be 1904-01-01 or later in the 1904 system; anything else #VALUE!.
bool ReadDateValue(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                   bool AWithoutBoolean, double& AValue);
// Only a text that is a date or time (not a number, not a numeric text) as its date value.
bool ReadDateOnly(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex, double& AValue);

// --- Results ---

// False with the error set on the result when ACode is an error; true for ecNone.
bool Succeeded(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaErrorCode ACode);
// Pushes a number by the precision rule above.
void PushNumber(ThxSpreadSheetFormulaResult& AResult, long double AValue);
// Pushes an integral value as a 64-bit integer, or as a double when it lies beyond that range.
void PushInteger(ThxSpreadSheetFormulaResult& AResult, long double AValue);
// Pushes an array of ARows x AColumns values given row after row; an error value of AErrors
// (same layout, may be empty) stands for its element.
void PushArray(ThxSpreadSheetFormulaResult& AResult, int ARows, int AColumns, const std::vector<Variant>& AValues,
               const std::vector<ThxSpreadSheetFormulaErrorCode>& AErrors = {});
using ThxArrayItemProc = std::function<void(int ARow, int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)>;
// Pushes a temporary array of ARows x AColumns items; AItem gives each item (an error code makes
// an error item). More than hxSpreadSheetMaxArrayItems items push nothing and set #NUM!.
void hxPushArray(ThxSpreadSheetFormulaResult& AResult, int ARows, int AColumns, const ThxArrayItemProc& AItem);

// --- Arguments as tokens ---

// The token an argument yields. Temporary tokens live in Scratch (when there is one) as long as
// this object does.
struct ThxArgumentToken {
  std::unique_ptr<ThxSpreadSheetFormulaResult> Scratch;
  std::unique_ptr<ThxSpreadSheetFormulaResult> Outer;  // the evaluation a union member came from
  ThxSpreadSheetFormulaToken* Token = nullptr;
  ThxSpreadSheetFormulaErrorCode Error = ecNone;

  bool Ok() const { return Error == ecNone && Token; }
  ThxSpreadSheetFormulaReferenceToken* Reference() const;
  ThxSpreadSheetFormulaArrayToken* Array() const;
  ThxSpreadSheetListToken* Union() const;  // a list of areas, (A1:B2, D1:E2)
};

// Evaluates a chain to the token it yields: a single reference, array or list token stands for
// itself, anything else is calculated (without reading the value of what it yields).
ThxArgumentToken hxEvaluateChain(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AChain);
// The same for argument AIndex; a missing argument gives #N/A.
ThxArgumentToken hxEvaluateArgument(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex);
// An array argument of the statistical and math functions: no token (and no error) when it is
// missing or empty; a single reference or array constant stands for itself; anything else is
// evaluated through the formula (as an array while an array formula evaluates).
// With AAsArray an expression is evaluated item by item as in an array formula ((A1:A9>5)*1).
ThxArgumentToken hxEvaluateArrayArgument(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                                         bool AAsArray = false);
// A reference argument: as hxEvaluateArgument, but an array followed by further tokens is #N/A.
ThxArgumentToken hxResolveReferenceArgument(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
                                            int AIndex);
// The 1-based area AArea of a resolved argument: the member of a union (resolved in turn), or the
// argument itself for area 1; #REF! when there is no such area.
// AArgument is consumed: the result keeps what its token needs alive.
ThxArgumentToken hxPickArea(ThxSpreadSheetFormulaResult& AResult, ThxArgumentToken&& AArgument, int AArea);
// The number of areas (AREAS); false with the error set on the result when a member fails.
bool hxCountAreas(ThxSpreadSheetFormulaResult& AResult, const ThxArgumentToken& AArgument, int& ACount);

// Pushes the token as the result (a temporary token moves to AResult).
void hxPushArgumentToken(ThxSpreadSheetFormulaResult& AResult, ThxArgumentToken& AArgument);
// The normalized area of a reference token and its sheet; false for an invalid reference.
bool hxReferenceArea(ThxSpreadSheetFormulaReferenceToken* AToken, ThxObject*& AView, TRect& AArea);
// Pushes an absolute reference to the area of the sheet (a single cell when it is one); #REF!
// when the area does not lie within the sheet.
void hxPushReference(ThxSpreadSheetFormulaResult& AResult, ThxObject* AView, const TRect& AArea);

// The item (ARow, AColumn) of a token seen as an array: a single value stands for every item,
// items outside the token's extent are #N/A.
void hxGetArrayItem(ThxSpreadSheetFormulaToken* AToken, int ARow, int AColumn, Variant& AValue,
                    ThxSpreadSheetFormulaErrorCode& AErrorCode);

}  // namespace hxArguments
