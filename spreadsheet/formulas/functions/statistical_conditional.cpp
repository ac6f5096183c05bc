// The aggregates over the cells of a range that meet criteria: COUNTIF, COUNTIFS, SUMIF, SUMIFS,
// AVERAGEIF and AVERAGEIFS. Entered as an array formula they give one result per element of the
// first criteria argument.
#include "spreadsheet/formulas/functions/statistical_aggregates.h"

#include "spreadsheet/formulas/functions/statmath_function_support.h"
#include "spreadsheet/foundation/wildcard_mask.h"

#include <algorithm>

using namespace hxStatMath;

namespace {

// A range argument: its sheet, its area (whole rows and columns from index 0) and the token the
// cells are read through.
struct TRange {
  TArgumentToken Argument;
  ThxSpreadSheetFormulaReferenceToken* Token = nullptr;
  ThxObject* View = nullptr;
  TRect Area;
  ThxSpreadSheetFormulaTokenDimension Dimension;

  Variant Cell(int ARowOffset, int AColumnOffset, ThxSpreadSheetFormulaErrorCode& AError) const
  {
    Variant AValue;
    AError = ecNone;
    Token->GetCellValue(View, Area.Top + ARowOffset, Area.Left + AColumnOffset, AValue, AError);
    return AValue;
  }
  // How many row (column) offsets from the first cell reach into the used part of the sheet.
  int UsedRows() const
  {
    auto* AData = dynamic_cast<IhxSpreadSheetViewData*>(View);
    return AData ? std::max(0, AData->GetMaxRowIndex() - Area.Top + 1) : 0;
  }
  int UsedColumns() const
  {
    auto* AData = dynamic_cast<IhxSpreadSheetViewData*>(View);
    return AData ? std::max(0, AData->GetMaxColumnIndex() - Area.Left + 1) : 0;
  }
};

// Evaluates argument AIndex to a reference; the error to give when it is none.
ThxSpreadSheetFormulaErrorCode ReadRange(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                                         TRange& ARange)
{
  ARange.Argument = EvaluateArgumentToken(AResult, AParams, AIndex);
  ARange.Token = dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(ARange.Argument.Token);
  if (!ARange.Token || !ARange.Token->GetArea(ARange.View, ARange.Area) || !ARange.View) return ecNA;
  hxSpreadSheetNormalizeArea(ARange.Area, ARange.Area);
  ThxSpreadSheetFormulaErrorCode AError = ecNone;
  ARange.Dimension = ARange.Token->GetDimension(AError);
  return ecNone;
}

// The dimension error of either range, else #VALUE! when their shapes differ.
ThxSpreadSheetFormulaErrorCode CompareDimensions(const TRange& A, const TRange& B)
{
  ThxSpreadSheetFormulaErrorCode AError = ecNone;
  A.Token->GetDimension(AError);
  if (AError == ecNone) B.Token->GetDimension(AError);
  if (AError != ecNone) return AError;
  return A.Dimension == B.Dimension ? ecNone : ecValue;
}

struct TAdditionalCondition {
  const TRange* FRange;
  Variant FValue;
  ThxSpreadSheetFormulaOperation FOperation;
};

// The test of one value against one criterion.
bool MeetsCriterion(Variant AValue, const Variant& ACondition, ThxSpreadSheetFormulaOperation AOperation)
{
  if (AValue.IsString()) AValue = Variant(hxSpreadSheetUpperCase(AValue.StringValue()));
  const bool AValueEmpty = AValue.IsEmptyOrNull();
  const bool AConditionEmpty = ACondition.IsEmptyOrNull() || (ACondition.IsString() && ACondition.StringValue().isEmpty());
  if (AValueEmpty || AConditionEmpty) {
    const bool ABoth = AValueEmpty && AConditionEmpty;
    if (AOperation == opNE) return !ABoth;
    return ABoth && (AOperation == opLE || AOperation == opEQ || AOperation == opGE);
  }
  // An order between a Boolean and a number or a text means nothing here.
  if (AOperation != opEQ && AOperation != opNE && AValue.IsBoolean() != ACondition.IsBoolean()) return false;
  try {
    switch (AOperation) {
      case opLT: return VarCompareValue(AValue, ACondition) == vrLessThan;
      case opLE: return VarCompareValue(AValue, ACondition) != vrGreaterThan;
      case opGE: return VarCompareValue(AValue, ACondition) != vrLessThan;
      case opGT: return VarCompareValue(AValue, ACondition) == vrGreaterThan;
      case opEQ:
      case opNE: {
        const bool AEqual = hxSpreadSheetVarCompare(AValue, ACondition, true) == 0 ||
                            hxSpreadSheetMatchesWildcardMask(ACondition, AValue, 1, true) == 1;
        return AOperation == opEQ ? AEqual : !AEqual;
      }
      default: return false;
    }
  } catch (const EhxException&) {
    // Values that cannot be compared (text against a number) do not count.
    return false;
  }
}

class ThxSpreadSheetEnumValuesWithCondition {
public:
  enum TKind { ckCount, ckSum, ckAverage };

  const TRange* ConditionRange = nullptr;
  const TRange* ResultRange = nullptr;
  Variant ConditionValue;
  ThxSpreadSheetFormulaOperation Operation = opEQ;
  std::vector<TAdditionalCondition> AdditionalConditions;
  long double ResultValue = 0;
  qint64 CountValues = 0;
  ThxSpreadSheetFormulaErrorCode ErrorCode = ecNone;

  void AddAdditionalCondition(const TRange* ARange, const Variant& AValue, ThxSpreadSheetFormulaOperation AOperation)
  {
    AdditionalConditions.push_back({ARange, AValue, AOperation});
  }

  void Reset()
  {
    ResultValue = 0;
    CountValues = 0;
    ErrorCode = ecNone;
    Operation = opEQ;
  }

  bool Meets(int R, int C) const
  {
    ThxSpreadSheetFormulaErrorCode AError;
    if (!MeetsCriterion(ConditionRange->Cell(R, C, AError), ConditionValue, Operation)) return false;
    for (const TAdditionalCondition& A : AdditionalConditions)
      if (!MeetsCriterion(A.FRange->Cell(R, C, AError), A.FValue, A.FOperation)) return false;
    return true;
  }

  // Walks the criteria range. Beyond the used part of every sheet involved all cells are blank:
  // they are judged once together.
  void Enumerate(TKind AKind)
  {
    const qint64 ARows = qint64(ConditionRange->Area.Bottom) - ConditionRange->Area.Top + 1;
    const qint64 AColumns = qint64(ConditionRange->Area.Right) - ConditionRange->Area.Left + 1;
    int AUsedRows = ConditionRange->UsedRows(), AUsedColumns = ConditionRange->UsedColumns();
    for (const TAdditionalCondition& A : AdditionalConditions) {
      AUsedRows = std::max(AUsedRows, A.FRange->UsedRows());
      AUsedColumns = std::max(AUsedColumns, A.FRange->UsedColumns());
    }
    if (AKind != ckCount) {
      AUsedRows = std::max(AUsedRows, ResultRange->UsedRows());
      AUsedColumns = std::max(AUsedColumns, ResultRange->UsedColumns());
    }
    const int AWalkRows = int(std::min<qint64>(ARows, AUsedRows));
    const int AWalkColumns = int(std::min<qint64>(AColumns, AUsedColumns));
    for (int C = 0; C < AWalkColumns; ++C)
      for (int R = 0; R < AWalkRows; ++R) {
        if (!Meets(R, C)) continue;
        if (AKind == ckCount) {
          ++ResultValue;
          continue;
        }
        ThxSpreadSheetFormulaErrorCode AError;
        const Variant AValue = ResultRange->Cell(R, C, AError);
        if (AError == ecNone && (AValue.IsNumber() || AValue.IsDate())) {
          ResultValue += AValue.ToDouble();
          ++CountValues;
        }
      }
    const qint64 ABlank = ARows * AColumns - qint64(AWalkRows) * AWalkColumns;
    if (AKind == ckCount && ABlank > 0) {
      bool AMeets = MeetsCriterion(Variant(), ConditionValue, Operation);
      for (const TAdditionalCondition& A : AdditionalConditions)
        AMeets = AMeets && MeetsCriterion(Variant(), A.FValue, A.FOperation);
      if (AMeets) ResultValue += static_cast<long double>(ABlank);
    }
  }

  // The ordinary result of the walk.
  void Result(TKind AKind, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AError) const
  {
    AError = ErrorCode;
    if (AError != ecNone) return;
    if (AKind == ckAverage) {
      if (CountValues == 0)
        AError = ecDivByZero;
      else
        AValue = Variant(double(ResultValue / static_cast<long double>(CountValues)));
    } else if (AKind == ckCount)
      AValue = ResultValue <= 2147483647.0L ? Variant(int(ResultValue)) : Variant::FromInt64(qint64(ResultValue));
    else
      AValue = Variant(double(ResultValue));
  }
};

// AVERAGEIF, SUMIF (AMultiple false) and the IFS forms; COUNTIF and COUNTIFS when AKind counts.
void ConditionalAggregate(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
                          ThxSpreadSheetEnumValuesWithCondition::TKind AKind, bool AMultiple)
{
  using TKind = ThxSpreadSheetEnumValuesWithCondition::TKind;
  const int ACount = ThxSpreadSheetFormulaResult::GetParamsCount(AParams);
  const bool ACounting = AKind == TKind::ckCount;
  // Argument positions: the first criteria range and its criterion, the result range.
  const int AConditionIndex = AMultiple && !ACounting ? 1 : 0;
  const int ACriterionIndex = AConditionIndex + 1;
  const int AMaxCount = ACounting ? (AMultiple ? 254 : 2) : (AMultiple ? 255 : 3);
  if (AMultiple && !ACounting && ACount < 3) {
    AResult.SetError(ecNA);
    return;
  }
  std::vector<std::unique_ptr<TRange>> ARanges;
  auto Range = [&](int AIndex) -> TRange* {
    ARanges.push_back(std::make_unique<TRange>());
    const ThxSpreadSheetFormulaErrorCode AError = ReadRange(AResult, AParams, AIndex, *ARanges.back());
    if (AError != ecNone) {
      AResult.SetError(AError);
      return nullptr;
    }
    return ARanges.back().get();
  };
  ThxSpreadSheetEnumValuesWithCondition E;
  if (!(E.ConditionRange = Range(AConditionIndex))) return;
  E.ResultRange = E.ConditionRange;
  if (!ACounting) {
    if (AMultiple) {
      if (!(E.ResultRange = Range(0))) return;
      if (const ThxSpreadSheetFormulaErrorCode AError = CompareDimensions(*E.ResultRange, *E.ConditionRange); AError != ecNone) {
        AResult.SetError(AError);
        return;
      }
    } else if (ACount >= 3 && ThxSpreadSheetFormulaResult::GetParam(AParams, 2)->FirstChild()) {
      if (!(E.ResultRange = Range(2))) return;
    }
  }
  if (AMultiple) {
    if ((ACount % 2 == 0) != ACounting) {
      AResult.SetError(ecNA);
      return;
    }
    for (int I = ACriterionIndex + 1; I + 1 < ACount; I += 2) {
      const TRange* ARange = Range(I);
      if (!ARange) return;
      if (const ThxSpreadSheetFormulaErrorCode AError = CompareDimensions(*ARange, *E.ConditionRange); AError != ecNone) {
        AResult.SetError(AError);
        return;
      }
      Variant AValue;
      ThxSpreadSheetFormulaOperation AOperation = opEQ;
      if (!AResult.ExtractCondition(AParams, 255, I + 1, AValue, AOperation)) return;
      E.AddAdditionalCondition(ARange, AValue, AOperation);
    }
  }
  if (AResult.Owner() && AResult.Owner()->IsArrayFormula()) {
    if (ACount > AMaxCount) {
      AResult.SetError(ecValue);
      return;
    }
    TArgumentToken ACriteria = EvaluateArgumentToken(AResult, AParams, ACriterionIndex);
    if (ACriteria.Error != ecNone || !ACriteria.Token) {
      AResult.SetError(ACriteria.Error != ecNone ? ACriteria.Error : ecValue);
      return;
    }
    ThxSpreadSheetFormulaErrorCode ADimensionError = ecNone;
    const ThxSpreadSheetFormulaTokenDimension D = ACriteria.Token->GetDimension(ADimensionError);
    if (ADimensionError != ecNone) {
      AResult.SetError(ADimensionError);
      return;
    }
    std::vector<Variant> AValues(size_t(std::max<qint64>(0, D.Count())));
    std::vector<ThxSpreadSheetFormulaErrorCode> AErrors(AValues.size(), ecNone);
    for (int R = 0; R < D.RowCount; ++R)
      for (int C = 0; C < D.ColumnCount; ++C) {
        const size_t I = size_t(R) * size_t(D.ColumnCount) + size_t(C);
        E.Reset();
        Variant ACriterion;
        ThxSpreadSheetFormulaErrorCode AError = ecNone;
        ACriteria.Token->GetValueFromArray(R, C, ACriterion, AError);
        if (AError != ecNone) {
          AErrors[I] = AError;
          continue;
        }
        if (ACriterion.IsEmptyOrNull()) ACriterion = Variant(0);
        hxSpreadSheetParseCondition(hxSpreadSheetValueToConcatText(ACriterion, AResult.FormatSettings()), AResult.FormatSettings(),
                                    E.ConditionValue, E.Operation);
        E.Enumerate(AKind);
        E.Result(AKind, AValues[I], AErrors[I]);
      }
    PushArray(AResult, D.RowCount, D.ColumnCount, AValues, AErrors);
    return;
  }
  if (!AResult.ExtractCondition(AParams, AMaxCount, ACriterionIndex, E.ConditionValue, E.Operation)) return;
  E.Enumerate(AKind);
  Variant AValue;
  ThxSpreadSheetFormulaErrorCode AError;
  E.Result(AKind, AValue, AError);
  if (AError != ecNone)
    AResult.SetError(AError);
  else
    AResult.AddValue(AValue);
}

}  // namespace

void hxSpreadSheetFnAVERAGEIF(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  ConditionalAggregate(AResult, AParams, ThxSpreadSheetEnumValuesWithCondition::ckAverage, false);
}

void hxSpreadSheetFnAVERAGEIFS(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  ConditionalAggregate(AResult, AParams, ThxSpreadSheetEnumValuesWithCondition::ckAverage, true);
}

void hxSpreadSheetFnCOUNTIF(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  ConditionalAggregate(AResult, AParams, ThxSpreadSheetEnumValuesWithCondition::ckCount, false);
}

void hxSpreadSheetFnCOUNTIFS(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  ConditionalAggregate(AResult, AParams, ThxSpreadSheetEnumValuesWithCondition::ckCount, true);
}

void hxSpreadSheetFnSUMIF(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  ConditionalAggregate(AResult, AParams, ThxSpreadSheetEnumValuesWithCondition::ckSum, false);
}

void hxSpreadSheetFnSUMIFS(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  ConditionalAggregate(AResult, AParams, ThxSpreadSheetEnumValuesWithCondition::ckSum, true);
}
