// The value accumulation of the aggregate worksheet functions: the per-value steps, the cell
// filter of SUBTOTAL, the average core and the shared aggregates that SUBTOTAL calls with its own
// filter flags.
#pragma once

#include "spreadsheet/formulas/enum_values.h"
#include "spreadsheet/formulas/function_registry.h"
#include "spreadsheet/formulas/spreadsheet_formula_core.h"

namespace hxStatAccumulation {

enum TAccumulation { amAdd = 1, amAddSquare = 2, amMultiply = 3, amCountOnly = 4 };

class TAccumulator : public ThxSpreadSheetEnumValues {
public:
  TAccumulator(const ThxSpreadSheetFormatSettings& ASettings, const Variant& AInitial,
               const ThxSpreadSheetEnumValuesProcessingInfo& AInfo, bool ANumbersOnly, TAccumulation AMode)
    : ThxSpreadSheetEnumValues(ASettings, AInitial, AInfo), NumbersOnly(ANumbersOnly), Mode(AMode) {}
  bool NumbersOnly;
  TAccumulation Mode;
  // The extreme-value step: the running extreme and whether one was met.
  bool IsMaximum = true;
  bool HasExtreme = false;
  double Extreme = 0;
};

// Values from hidden rows (when asked) and from cells whose formula calls SUBTOTAL are left out.
bool IsFilteredCell(const ThxSpreadSheetEnumValuesProcessingInfo& AInfo, const ThxSpreadSheetCellPosition* ACell);

// The per-value step and the extreme-value step (callbacks of the argument enumeration).
bool AccumulateValue(const Variant& AValue, bool ACanConvertStrToNumber, ThxSpreadSheetFormulaErrorCode& AErrorCode,
                     const ThxSpreadSheetCellPosition* ACell, ThxSpreadSheetForEachData* AData);
bool AccumulateExtreme(const Variant& AValue, bool ACanConvertStrToNumber, ThxSpreadSheetFormulaErrorCode& AErrorCode,
                       const ThxSpreadSheetCellPosition* ACell, ThxSpreadSheetForEachData* AData);

// Enumerates every argument with the step; a failed Variant operation is #VALUE!.
void Accumulate(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, TAccumulator& A,
                ThxSpreadSheetForEachCallBack AStep = &AccumulateValue);
// Pushes the outcome of an accumulation: its error, or the value.
void PushResult(ThxSpreadSheetFormulaResult& AResult, const TAccumulator& A, const Variant& AValue);

// Flags of an ordinary call: ascending list, the list filled when APopulate, no filter.
ThxSpreadSheetEnumValuesProcessingInfo DefaultInfo(bool APopulate = false);

// The average core over all arguments: the accumulator afterwards holds the values (in its list
// when the info asks for it); ACount and AMean are the count and the mean (0 without values).
void AverageCore(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, TAccumulator& A, int& ACount,
                 long double& AMean);

// The aggregates SUBTOTAL shares with the functions of the same name.
void Average(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
             const ThxSpreadSheetEnumValuesProcessingInfo& AInfo, bool AAllValues);
void Count(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
           const ThxSpreadSheetEnumValuesProcessingInfo& AInfo, bool AAllValues);
void Extreme(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
             const ThxSpreadSheetEnumValuesProcessingInfo& AInfo, bool AMaximum, bool AAllValues);
void Product(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
             const ThxSpreadSheetEnumValuesProcessingInfo& AInfo);
void Sum(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
         const ThxSpreadSheetEnumValuesProcessingInfo& AInfo);
// Variance (AStandardDeviation: its square root); ASample divides by n - 1.
void Variance(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
              const ThxSpreadSheetEnumValuesProcessingInfo& AInfo, bool ASample, bool AAllValues, bool AStandardDeviation);

} // namespace hxStatAccumulation
