// Arguments read as tokens rather than values (the lookup and reference functions and the array
// forms of the lazy logical functions): evaluating an argument to the token it yields, resolving
// reference arguments and the areas of a union, pushing a token or a new reference as a
// function's result, and building a temporary array result item by item.
#pragma once

#include "spreadsheet/formulas/spreadsheet_formula_core.h"

#include <functional>
#include <memory>

namespace hxArgumentTokens {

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

using ThxArrayItemProc = std::function<void(int ARow, int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)>;
// Pushes a temporary array of ARows x AColumns items; AItem gives each item (an error code makes
// an error item).
void hxPushArray(ThxSpreadSheetFormulaResult& AResult, int ARows, int AColumns, const ThxArrayItemProc& AItem);

// The item (ARow, AColumn) of a token seen as an array: a single value stands for every item,
// items outside the token's extent are #N/A.
void hxGetArrayItem(ThxSpreadSheetFormulaToken* AToken, int ARow, int AColumn, Variant& AValue,
                    ThxSpreadSheetFormulaErrorCode& AErrorCode);

}  // namespace hxArgumentTokens
