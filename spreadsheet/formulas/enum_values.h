// The accumulator with which aggregate functions walk, count and classify the values of their
// arguments.
#pragma once

#include "spreadsheet/formulas/formula_result.h"

#include <vector>

struct ThxSpreadSheetEnumValuesProcessingInfo {
  bool ErrorIfNonReferenceToken = false;
  bool ForSubTotal = false;
  bool IgnoreHiddenRows = false;
  bool NumericListSortedInAscendingOrder = false;
  bool PopulateNumericListWhenAccumulateResult = false;

  // Note the argument order, which differs from the field order.
  void Init(bool ANumericListSortedInAscendingOrder, bool APopulateNumericListWhenAccumulateResult,
            bool AErrorIfNonReferenceToken, bool AIgnoreHiddenRows, bool AForSubTotal)
  {
    NumericListSortedInAscendingOrder = ANumericListSortedInAscendingOrder;
    PopulateNumericListWhenAccumulateResult = APopulateNumericListWhenAccumulateResult;
    ErrorIfNonReferenceToken = AErrorIfNonReferenceToken;
    IgnoreHiddenRows = AIgnoreHiddenRows;
    ForSubTotal = AForSubTotal;
  }
};

class ThxSpreadSheetEnumValues : public ThxSpreadSheetForEachData {
public:
  ThxSpreadSheetEnumValues(const ThxSpreadSheetFormatSettings& AFormatSettings, const Variant& AInitialResultValue,
                           const ThxSpreadSheetEnumValuesProcessingInfo& AProcessingInfo);
  ThxSpreadSheetEnumValues(const ThxSpreadSheetFormatSettings& AFormatSettings,
                           const ThxSpreadSheetEnumValuesProcessingInfo& AProcessingInfo)
    : ThxSpreadSheetEnumValues(AFormatSettings, Variant(0), AProcessingInfo) {}

  // Skipped empty cells count as empty values.
  bool PassEmptyCells(int ACount, const ThxSpreadSheetCellPosition& AFirst, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;

  // True when the value counts as a number (the number in AOutValue).
  bool CheckValueOnNumeric(const Variant& AValue, bool ACanConvertStrToNumber, bool AWithoutSimilarNumericByReference,
                           Variant& AOutValue);
  // True when the value was handled for a logical aggregate (AOutValue a Boolean or Null).
  bool CheckValueOnLogical(const Variant& AValue, bool ACanConvertStrToNumber, Variant& AOutValue);
  bool AddToNumericList(const Variant& AValue, bool AValueIsChecked);
  bool DeleteFromNumericList(int AIndex);
  // Inserts at 0 .. size (appending at the end is allowed).
  bool InsertIntoNumericList(int AIndex, double ANumber);
  void IncrementPassedCellCount(int ACount)
  {
    FEmptyCount += ACount;
    FCount += ACount;
  }
  ThxSpreadSheetFormulaErrorCode PopulateNumericList(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
                                                     bool AProcessAllParams);
  bool IsFinalResult() const { return FCalculated || FErrorCode != ecNone; }
  void SetErrorCode(ThxSpreadSheetFormulaErrorCode AValue) { FErrorCode = AValue; }
  void SetCalculated() { FCalculated = true; }
  bool Validate() const { return FErrorCode == ecNone; }

  int Index() const { return FIndex; }
  int Count() const { return FCount; }
  int EmptyCount() const { return FEmptyCount; }
  ThxSpreadSheetFormulaErrorCode ErrorCode() const { return FErrorCode; }
  const ThxSpreadSheetFormatSettings& FormatSettings() const { return FFormatSettings; }
  int NullCount() const { return FNullCount; }
  int NumericCount() const { return FNumericCount; }
  std::vector<double>& NumericList() { return FNumericList; }
  const ThxSpreadSheetEnumValuesProcessingInfo& ProcessingInfo() const { return FProcessingInfo; }
  int StringCount() const { return FStringCount; }
  int TrueCount() const { return FTrueCount; }
  const Variant& ResultValue() const { return FResultValue; }
  void SetResultValue(const Variant& AValue) { FResultValue = AValue; }

  int FIndex = 0;
  int FCount = 0;
  int FEmptyCount = 0;
  ThxSpreadSheetFormulaErrorCode FErrorCode = ecNone;
  bool FCalculated = false;
  int FNullCount = 0;
  int FNumericCount = 0;
  int FStringCount = 0;
  int FTrueCount = 0;

private:
  const ThxSpreadSheetFormatSettings& FFormatSettings;
  std::vector<double> FNumericList;
  ThxSpreadSheetEnumValuesProcessingInfo FProcessingInfo;
  Variant FResultValue;
};

// A copy of the value; a date becomes a date-time of the same serial, a Boolean 1 or 0.
void hxSpreadSheetNormalizeValue(const Variant& AValue, Variant& AOutValue);
// Runs ForEach of every parameter with the callback until the accumulator has its final result;
// #N/A without parameters or for more than 255 of them.
void hxSpreadSheetEnumParameters(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
                                 ThxSpreadSheetEnumValues& AValues, ThxSpreadSheetForEachCallBack ACallBack);
bool hxSpreadSheetExtractTwoParameters(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, Variant& AValue1,
                                       Variant& AValue2);
