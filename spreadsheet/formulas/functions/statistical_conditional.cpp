// The aggregates over the cells of a range that meet criteria: COUNTIF, COUNTIFS, SUMIF, SUMIFS,
// AVERAGEIF and AVERAGEIFS. Entered as an array formula they give one result per element of the
// first criteria argument; over an array of references (INDIRECT of an array of texts) as their
// (first) criteria range they give one result per reference.
#include "spreadsheet/formulas/functions/statistical_aggregates.h"

#include "spreadsheet/formulas/functions/function_arguments.h"
#include "spreadsheet/foundation/wildcard_mask.h"

#include <algorithm>

using namespace hxArguments;

namespace {

// A range argument: its sheet, its area (whole rows and columns from index 0) and the token the
// cells are read through.
struct TRange {
  // Filled only when the range comes from an evaluated argument. For an element of an array of
  // references it stays empty and Token points into that array, which must therefore outlive this
  // range.
  ThxArgumentToken Argument;
  ThxSpreadSheetFormulaReferenceToken* Token = nullptr;
  ThxObject* View = nullptr;
  TRect Area;
  // Stored by ReadRange without its error; CompareDimensions asks the token again to get that
  // error.
  ThxSpreadSheetFormulaTokenDimension Dimension;

  // Offsets count from the top left cell of Area and are not held to its bounds: with Area.Top 4,
  // row offset 2 reads row 6 even if the area ends at row 5. SUMIF and AVERAGEIF rely on this when
  // the result range is smaller than the criteria range.
  Variant Cell(int ARowOffset, int AColumnOffset, ThxSpreadSheetFormulaErrorCode& AError) const
  {
    Variant value;
    AError = ecNone;
    Token->GetCellValue(View, Area.Top + ARowOffset, Area.Left + AColumnOffset, value, AError);
    return value;
  }
  // How many row (column) offsets from the first cell reach into the used part of the sheet.
  int UsedRows() const
  {
    // With a last used row index of 9 and Area.Top 4 this gives 6. An area that starts below the
    // used part gives 0 instead of a negative count, and so does a view without sheet data.
    auto* data = dynamic_cast<IhxSpreadSheetViewData*>(View);
    return data ? std::max(0, data->GetMaxRowIndex() - Area.Top + 1) : 0;
  }
  int UsedColumns() const
  {
    auto* data = dynamic_cast<IhxSpreadSheetViewData*>(View);
    return data ? std::max(0, data->GetMaxColumnIndex() - Area.Left + 1) : 0;
  }
};

// The range of a reference token; the error to give when it is none.
ThxSpreadSheetFormulaErrorCode ReadRange(ThxSpreadSheetFormulaReferenceToken* AToken, TRange& ARange)
{
  ARange.Token = AToken;
  // A missing token, a token without an area and an area without a view all end as ecNA, so Token
  // and View can be used without further checks once ReadRange has returned ecNone.
  if (!ARange.Token || !ARange.Token->GetArea(ARange.View, ARange.Area) || !ARange.View) return ecNA;
  // Enumerate computes sizes as Bottom - Top + 1 and Right - Left + 1, so the corners must be real
  // indexes by then.
  hxSpreadSheetNormalizeArea(ARange.Area, ARange.Area);
  ThxSpreadSheetFormulaErrorCode error = ecNone;
  ARange.Dimension = ARange.Token->GetDimension(error);
  return ecNone;
}

ThxSpreadSheetFormulaErrorCode ReadRange(ThxArgumentToken&& AArgument, TRange& ARange)
{
  // The token is moved in before the cast so that Token refers to what this range now holds and
  // stays usable after the caller's argument is gone. A token that is no reference casts to
  // nullptr and gives ecNA.
  ARange.Argument = std::move(AArgument);
  return ReadRange(dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(ARange.Argument.Token), ARange);
}

// Evaluates argument AIndex to a reference.
ThxSpreadSheetFormulaErrorCode ReadRange(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                                         TRange& ARange)
{
  return ReadRange(hxEvaluateArrayArgument(AResult, AParams, AIndex), ARange);
}

// The reference at (ARow, AColumn) of an array of references (INDIRECT of an array of texts
// makes one), nullptr when there is none there.
ThxSpreadSheetFormulaReferenceToken* ReferenceElement(ThxSpreadSheetFormulaArrayToken* AArray, int ARow, int AColumn)
{
  // Each element sits under a holder token, and the reference is the holder's first child. A null
  // array or holder gives nullptr, which ReadRange turns into ecNA.
  ThxSpreadSheetFormulaToken* holder = AArray ? AArray->ElementHolder(ARow, AColumn) : nullptr;
  return holder ? dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(holder->FirstChild()) : nullptr;
}

// Whether an array holds references (the first element is one).
bool HoldsReferences(ThxSpreadSheetFormulaArrayToken* AArray) { return ReferenceElement(AArray, 0, 0) != nullptr; }

// The dimension error of either range, else #VALUE! when their shapes differ.
ThxSpreadSheetFormulaErrorCode CompareDimensions(const TRange& A, const TRange& B)
{
  // Both ranges must have been read successfully, as their tokens are used unchecked. Two ranges
  // of 3 rows by 1 column pass; 3 by 1 against 1 by 3 gives ecValue although both have three
  // cells.
  ThxSpreadSheetFormulaErrorCode error = ecNone;
  A.Token->GetDimension(error);
  if (error == ecNone) B.Token->GetDimension(error);
  if (error != ecNone) return error;
  return A.Dimension == B.Dimension ? ecNone : ecValue;
}

// One further pair of an IFS function, after the first. The range is only pointed to, so it must
// stay alive and in place until the walk is over.
struct TAdditionalCondition {
  const TRange* FRange;
  Variant FValue;
  ThxSpreadSheetFormulaOperation FOperation;
};

// The test of one value against one criterion.
bool MeetsCriterion(Variant AValue, const Variant& ACondition, ThxSpreadSheetFormulaOperation AOperation)
{
  // Only the value is upper-cased here; the condition is used in the case the caller supplies.
  if (AValue.IsString()) AValue = Variant(hxSpreadSheetUpperCase(AValue.StringValue()));
  const bool valueEmpty = AValue.IsEmptyOrNull();
  const bool conditionEmpty = ACondition.IsEmptyOrNull() || (ACondition.IsString() && ACondition.StringValue().isEmpty());
  // Blanks are settled before any comparison, so a blank cell does not act as 0: against "<5" it
  // fails. A blank on one side only satisfies <> alone; blanks on both sides satisfy =, <= and >=.
  if (valueEmpty || conditionEmpty) {
    const bool both = valueEmpty && conditionEmpty;
    if (AOperation == opNE) return !both;
    return both && (AOperation == opLE || AOperation == opEQ || AOperation == opGE);
  }
  // An order between a Boolean and a number or a text means nothing here.
  if (AOperation != opEQ && AOperation != opNE && AValue.IsBoolean() != ACondition.IsBoolean()) return false;
  // The whole switch is guarded, so a comparison that throws counts as not met for each operator,
  // <> included.
  try {
    switch (AOperation) {
      case opLT: return VarCompareValue(AValue, ACondition) == vrLessThan;
      case opLE: return VarCompareValue(AValue, ACondition) != vrGreaterThan;
      case opGE: return VarCompareValue(AValue, ACondition) != vrLessThan;
      case opGT: return VarCompareValue(AValue, ACondition) == vrGreaterThan;
      case opEQ:
      case opNE: {
        // Equality holds if either the direct comparison or the wildcard match succeeds, with the
        // condition as the mask. Since <> is the exact negation, a mask such as A* that selects
        // APPLE under = excludes it under <>.
        const bool equal = hxSpreadSheetVarCompare(AValue, ACondition, true) == 0 ||
                            hxSpreadSheetMatchesWildcardMask(ACondition, AValue, 1, true) == 1;
        return AOperation == opEQ ? equal : !equal;
      }
      default: return false;
    }
  } catch (const EhxException&) {
    // Values that cannot be compared (text against a number) do not count.
    return false;
  }
}

// Walks a criteria range and gathers the count or sum of the matching cells. The caller sets the
// ranges and the condition, calls Enumerate, then Result with the same kind. Enumerate adds to the
// totals it finds, so Reset must come between two walks with one object.
class ThxSpreadSheetEnumValuesWithCondition {
public:
  enum TKind { ckCount, ckSum, ckAverage };

  const TRange* ConditionRange = nullptr;
  // Must be set for sums and averages; counting does not read it. Like ConditionRange it is not
  // owned.
  const TRange* ResultRange = nullptr;
  Variant ConditionValue;
  ThxSpreadSheetFormulaOperation Operation = opEQ;
  std::vector<TAdditionalCondition> AdditionalConditions;
  // Holds the number of matching cells when counting and the sum of the result cells otherwise.
  long double ResultValue = 0;
  // The divisor of the average: matching cells whose result value is a number or a date. It stays
  // 0 when counting.
  qint64 CountValues = 0;
  ThxSpreadSheetFormulaErrorCode ErrorCode = ecNone;

  void AddAdditionalCondition(const TRange* ARange, const Variant& AValue, ThxSpreadSheetFormulaOperation AOperation)
  {
    AdditionalConditions.push_back({ARange, AValue, AOperation});
  }

  // Clears the totals but keeps the ranges, ConditionValue and AdditionalConditions, which lets
  // one object serve many criteria or many ranges.
  void Reset()
  {
    ResultValue = 0;
    CountValues = 0;
    ErrorCode = ecNone;
    // The operation falls back to equality, so callers have to set it again after Reset and before
    // Enumerate.
    Operation = opEQ;
  }

  // The same offsets are applied to each criteria range, so cells are paired by position and not
  // by address. The first condition that fails ends the test. A read error is not passed on; the
  // value left by the read is what gets tested.
  bool Meets(int R, int C) const
  {
    ThxSpreadSheetFormulaErrorCode error;
    if (!MeetsCriterion(ConditionRange->Cell(R, C, error), ConditionValue, Operation)) return false;
    for (const TAdditionalCondition& A : AdditionalConditions)
      if (!MeetsCriterion(A.FRange->Cell(R, C, error), A.FValue, A.FOperation)) return false;
    return true;
  }

  // Walks the criteria range. Beyond the used part of every sheet involved all cells are blank:
  // they are judged once together.
  void Enumerate(TKind AKind)
  {
    // Sizes are 64-bit because the cell count of a large area does not fit an int: 1,048,576 rows
    // by 16,384 columns make 17,179,869,184 cells.
    const qint64 rows = qint64(ConditionRange->Area.Bottom) - ConditionRange->Area.Top + 1;
    const qint64 columns = qint64(ConditionRange->Area.Right) - ConditionRange->Area.Left + 1;
    // The walk must reach as far as the longest used part among the ranges, since a cell that is
    // blank in one range can stand beside a filled one in another.
    int usedRows = ConditionRange->UsedRows(), usedColumns = ConditionRange->UsedColumns();
    for (const TAdditionalCondition& A : AdditionalConditions) {
      usedRows = std::max(usedRows, A.FRange->UsedRows());
      usedColumns = std::max(usedColumns, A.FRange->UsedColumns());
    }
    // A filled result cell may lie beside blank criteria cells, for instance with a criterion that
    // accepts blanks, so the result range widens the walk too.
    if (AKind != ckCount) {
      usedRows = std::max(usedRows, ResultRange->UsedRows());
      usedColumns = std::max(usedColumns, ResultRange->UsedColumns());
    }
    // The criteria range sets the upper limit: 1000 rows with 10 of them used are walked as 10,
    // while a range of 5 rows inside a longer sheet is walked as 5.
    const int walkRows = int(std::min<qint64>(rows, usedRows));
    const int walkColumns = int(std::min<qint64>(columns, usedColumns));
    for (int C = 0; C < walkColumns; ++C)
      for (int R = 0; R < walkRows; ++R) {
        if (!Meets(R, C)) continue;
        if (AKind == ckCount) {
          ++ResultValue;
          continue;
        }
        ThxSpreadSheetFormulaErrorCode error;
        const Variant value = ResultRange->Cell(R, C, error);
        // Other matching cells add neither to the sum nor to the divisor, so 10, a text and 20
        // average to 30 / 2 = 15.
        if (error == ecNone && (value.IsNumber() || value.IsDate())) {
          ResultValue += value.ToDouble();
          ++CountValues;
        }
      }
    // The cells outside the walked rectangle: 1000 rows by 1 column with 10 walked leaves 990.
    // Only counting needs them, as blanks add nothing to a sum or an average.
    const qint64 blank = rows * columns - qint64(walkRows) * walkColumns;
    if (AKind == ckCount && blank > 0) {
      // One test with an empty value stands for all of these cells, and each further condition
      // must accept a blank as well. A criterion <>5 therefore adds all 990, and >5 adds none.
      bool meets = MeetsCriterion(Variant(), ConditionValue, Operation);
      for (const TAdditionalCondition& A : AdditionalConditions)
        meets = meets && MeetsCriterion(Variant(), A.FValue, A.FOperation);
      if (meets) ResultValue += static_cast<long double>(blank);
    }
  }

  // The ordinary result of the walk.
  void Result(TKind AKind, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AError) const
  {
    // On an error AValue is left untouched, so callers must look at AError first. A count is given
    // as a 32-bit integer up to 2147483647 and as a 64-bit one above that.
    AError = ErrorCode;
    if (AError != ecNone) return;
    if (AKind == ckAverage) {
      // No number among the matching cells means there is nothing to divide by, even if cells did
      // meet the criteria.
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
  // There are three routes. An array of references as first criteria range gives one result per
  // reference, with separate branches for the single and the IFS forms. Otherwise the ranges are
  // read once, and then either each element of an array formula's criterion or the single
  // criterion is run over them.
  const int count = ThxSpreadSheetFormulaResult::GetParamsCount(AParams);
  const bool counting = AKind == TKind::ckCount;
  // Argument positions: the first criteria range and its criterion, the result range.
  const int conditionIndex = AMultiple && !counting ? 1 : 0;
  // SUMIFS and AVERAGEIFS start with the result range, so their first criteria range is argument 1
  // and its criterion argument 2; the other four functions use 0 and 1.
  const int criterionIndex = conditionIndex + 1;
  // This gives 2 for COUNTIF, 254 for COUNTIFS, 3 for SUMIF and AVERAGEIF, and 255 for SUMIFS and
  // AVERAGEIFS.
  const int maxCount = counting ? (AMultiple ? 254 : 2) : (AMultiple ? 255 : 3);
  if (AMultiple && !counting && count < 3) {
    AResult.SetError(ecNA);
    return;
  }
  // The ranges are held through pointers because E keeps their addresses; stored by value they
  // would move when the vector grows.
  std::vector<std::unique_ptr<TRange>> ARanges;
  // Sets the error on AResult itself, so a caller that gets nullptr only has to return.
  auto Range = [&](int AIndex) -> TRange* {
    ARanges.push_back(std::make_unique<TRange>());
    const ThxSpreadSheetFormulaErrorCode error = ReadRange(AResult, AParams, AIndex, *ARanges.back());
    if (error != ecNone) {
      AResult.SetError(error);
      return nullptr;
    }
    return ARanges.back().get();
  };
  ThxSpreadSheetEnumValuesWithCondition E;
  // Evaluated once for all routes; the ordinary route later moves it into its range.
  ThxArgumentToken conditions = hxEvaluateArrayArgument(AResult, AParams, conditionIndex);
  if (!AMultiple && HoldsReferences(conditions.Array())) {
    // One result for each range of the array (the sum range too may be such an array, taken
    // element by element).
    ThxSpreadSheetFormulaArrayToken* ranges = conditions.Array();
    ThxSpreadSheetFormulaErrorCode error = ecNone;
    const ThxSpreadSheetFormulaTokenDimension D = ranges->GetDimension(error);
    if (error != ecNone) return AResult.SetError(error);
    ThxArgumentToken results;
    TRange commonResult;
    // An argument that is present but left empty has no child token and counts as omitted, so the
    // criteria range itself is summed.
    const bool separateResult = !counting && count >= 3 && ThxSpreadSheetFormulaResult::GetParam(AParams, 2)->FirstChild();
    if (separateResult) {
      results = hxEvaluateArrayArgument(AResult, AParams, 2);
      // A plain range is moved into commonResult and serves all elements. Its Token stays null
      // when the argument is an array of references, which is how the step below tells the two
      // cases apart.
      if (!HoldsReferences(results.Array()) && (error = ReadRange(std::move(results), commonResult)) != ecNone)
        return AResult.SetError(error);
    }
    if (!AResult.ExtractCondition(AParams, maxCount, criterionIndex, E.ConditionValue, E.Operation)) return;
    // Kept aside because Reset, called for each element, puts the operation back to equality.
    const ThxSpreadSheetFormulaOperation operation = E.Operation;
    hxPushArray(AResult, D.RowCount, D.ColumnCount, [&](int R, int C, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AError) {
      TRange condition, result;
      // A failure here sets the error of this element alone and leaves the step before any walk.
      if ((AError = ReadRange(ReferenceElement(ranges, R, C), condition)) != ecNone) return;
      E.Reset();
      E.Operation = operation;
      E.ConditionRange = &condition;
      E.ResultRange = &condition;
      if (separateResult) {
        if (!commonResult.Token) {
          // A place without a reference in the result array gives ecNA for that element.
          if ((AError = ReadRange(ReferenceElement(results.Array(), R, C), result)) != ecNone) return;
          E.ResultRange = &result;
        } else
          E.ResultRange = &commonResult;
      }
      E.Enumerate(AKind);
      E.Result(AKind, AValue, AError);
    });
    return;
  }
  if (AMultiple && HoldsReferences(conditions.Array())) {
    // One result for each range of the array of the first criteria range. Every other range is
    // an array of references of its shape, taken element by element, or one range for all.
    if ((count % 2 == 0) != counting) return AResult.SetError(ecNA);
    ThxSpreadSheetFormulaArrayToken* ranges = conditions.Array();
    ThxSpreadSheetFormulaErrorCode error = ecNone;
    const ThxSpreadSheetFormulaTokenDimension D = ranges->GetDimension(error);
    if (error != ecNone) return AResult.SetError(error);
    // One range argument in either form: an array of references read element by element, or a
    // single range used for all elements. Value and Operation stay unset for the result range,
    // which has no criterion.
    struct TRangeArgument {
      ThxArgumentToken Argument;  // an array of references
      bool IsArray = false;
      TRange Common;              // else the one range
      Variant Value;  // the criterion of a criteria range
      ThxSpreadSheetFormulaOperation Operation = opEQ;
    };
    // The sum (or average) range first, then the other criteria ranges with their criteria.
    std::vector<TRangeArgument> others;
    // Appends the entry before reading it, so that others.back() is the range just added when its
    // criterion is extracted. On false the reason is in error, which the caller passes to AResult.
    const auto addRange = [&](int AIndex) {
      TRangeArgument& other = others.emplace_back();
      other.Argument = hxEvaluateArrayArgument(AResult, AParams, AIndex);
      // An array must have the rows and columns of the first one, since elements are matched by
      // position; a 2 by 1 array beside a 1 by 2 one gives ecValue.
      if ((other.IsArray = HoldsReferences(other.Argument.Array()))) {
        const ThxSpreadSheetFormulaTokenDimension own = other.Argument.Array()->GetDimension(error);
        if (error == ecNone && (own.RowCount != D.RowCount || own.ColumnCount != D.ColumnCount)) error = ecValue;
        return error == ecNone;
      }
      error = ReadRange(std::move(other.Argument), other.Common);
      return error == ecNone;
    };
    // This puts the result range at index 0 of others, which is why the conditions start at index
    // 1 below unless counting.
    if (!counting && !addRange(0)) return AResult.SetError(error);
    // Further pairs start right after the first criterion: arguments 2 and 3 for COUNTIFS, 3 and 4
    // for SUMIFS.
    for (int I = criterionIndex + 1; I + 1 < count; I += 2) {
      if (!addRange(I)) return AResult.SetError(error);
      if (!AResult.ExtractCondition(AParams, 255, I + 1, others.back().Value, others.back().Operation)) return;
    }
    if (!AResult.ExtractCondition(AParams, maxCount, criterionIndex, E.ConditionValue, E.Operation)) return;
    const ThxSpreadSheetFormulaOperation operation = E.Operation;
    hxPushArray(AResult, D.RowCount, D.ColumnCount, [&](int R, int C, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AError) {
      TRange condition;
      if ((AError = ReadRange(ReferenceElement(ranges, R, C), condition)) != ecNone) return;
      // Both vectors get their full size at once, so the addresses put into chosen stay valid for
      // the whole step.
      std::vector<TRange> elements(others.size());
      std::vector<const TRange*> chosen(others.size());
      for (size_t k = 0; k < others.size() && AError == ecNone; ++k) {
        chosen[k] = &others[k].Common;
        if (others[k].IsArray) {
          AError = ReadRange(ReferenceElement(others[k].Argument.Array(), R, C), elements[k]);
          chosen[k] = &elements[k];
        }
        // Each range, the result range included, must match the shape of this element's criteria
        // range; the first mismatch ends the loop.
        if (AError == ecNone) AError = CompareDimensions(*chosen[k], condition);
      }
      if (AError != ecNone) return;
      E.Reset();
      E.Operation = operation;
      E.ConditionRange = &condition;
      E.ResultRange = counting ? &condition : chosen[0];
      // Reset keeps these conditions, so without clearing them the pairs of the previous element,
      // with pointers to ranges already destroyed, would still be tested.
      E.AdditionalConditions.clear();
      for (size_t k = counting ? 0 : 1; k < others.size(); ++k)
        E.AddAdditionalCondition(chosen[k], others[k].Value, others[k].Operation);
      E.Enumerate(AKind);
      E.Result(AKind, AValue, AError);
    });
    return;
  }
  {
    ARanges.push_back(std::make_unique<TRange>());
    if (const ThxSpreadSheetFormulaErrorCode error = ReadRange(std::move(conditions), *ARanges.back()); error != ecNone)
      return AResult.SetError(error);
    E.ConditionRange = ARanges.back().get();
  }
  // Without a separate result range the matching criteria cells themselves are summed or averaged.
  E.ResultRange = E.ConditionRange;
  if (!counting) {
    if (AMultiple) {
      if (!(E.ResultRange = Range(0))) return;
      if (const ThxSpreadSheetFormulaErrorCode error = CompareDimensions(*E.ResultRange, *E.ConditionRange); error != ecNone) {
        AResult.SetError(error);
        return;
      }
    } else if (count >= 3 && ThxSpreadSheetFormulaResult::GetParam(AParams, 2)->FirstChild()) {
      // The shape is not compared here, unlike in the IFS forms. With criteria A1:A3 and result
      // range B1, the cells B1 to B3 are used.
      if (!(E.ResultRange = Range(2))) return;
    }
  }
  if (AMultiple) {
    // COUNTIFS needs complete pairs, an even count; SUMIFS and AVERAGEIFS have one range more, an
    // odd count. Four arguments to SUMIFS thus give ecNA.
    if ((count % 2 == 0) != counting) {
      AResult.SetError(ecNA);
      return;
    }
    for (int I = criterionIndex + 1; I + 1 < count; I += 2) {
      const TRange* range = Range(I);
      if (!range) return;
      if (const ThxSpreadSheetFormulaErrorCode error = CompareDimensions(*range, *E.ConditionRange); error != ecNone) {
        AResult.SetError(error);
        return;
      }
      Variant value;
      ThxSpreadSheetFormulaOperation operation = opEQ;
      if (!AResult.ExtractCondition(AParams, 255, I + 1, value, operation)) return;
      E.AddAdditionalCondition(range, value, operation);
    }
  }
  if (AResult.Owner() && AResult.Owner()->IsArrayFormula()) {
    // This route does not go through ExtractCondition with maxCount, so the limit is checked here.
    if (count > maxCount) {
      AResult.SetError(ecValue);
      return;
    }
    ThxArgumentToken criteria = hxEvaluateArrayArgument(AResult, AParams, criterionIndex);
    if (criteria.Error != ecNone || !criteria.Token) {
      AResult.SetError(criteria.Error != ecNone ? criteria.Error : ecValue);
      return;
    }
    ThxSpreadSheetFormulaErrorCode dimensionError = ecNone;
    const ThxSpreadSheetFormulaTokenDimension D = criteria.Token->GetDimension(dimensionError);
    if (dimensionError != ecNone) {
      AResult.SetError(dimensionError);
      return;
    }
    std::vector<Variant> values(size_t(std::max<qint64>(0, D.Count())));
    std::vector<ThxSpreadSheetFormulaErrorCode> errors(values.size(), ecNone);
    for (int R = 0; R < D.RowCount; ++R)
      for (int C = 0; C < D.ColumnCount; ++C) {
        // Results are stored row by row: in 2 rows by 3 columns, row 1 and column 2 give index 1 *
        // 3 + 2 = 5.
        const size_t I = size_t(R) * size_t(D.ColumnCount) + size_t(C);
        // Starts each criterion from zero totals while the ranges and the further conditions are
        // reused.
        E.Reset();
        Variant criterion;
        ThxSpreadSheetFormulaErrorCode error = ecNone;
        criteria.Token->GetValueFromArray(R, C, criterion, error);
        // An error in one criterion becomes the result at its own place, and the other elements
        // are still computed.
        if (error != ecNone) {
          errors[I] = error;
          continue;
        }
        // An empty criterion element looks for 0, not for blank cells.
        if (criterion.IsEmptyOrNull()) criterion = Variant(0);
        // The criterion goes through its text form so that an operator in it is parsed: the text
        // >5 sets both the operation and the value.
        hxSpreadSheetParseCondition(hxSpreadSheetValueToConcatText(criterion, AResult.FormatSettings()), AResult.FormatSettings(),
                                    E.ConditionValue, E.Operation);
        E.Enumerate(AKind);
        E.Result(AKind, values[I], errors[I]);
      }
    PushArray(AResult, D.RowCount, D.ColumnCount, values, errors);
    return;
  }
  // The plain case, one criterion and one result; it comes last because the array routes above
  // read the criterion in their own way.
  if (!AResult.ExtractCondition(AParams, maxCount, criterionIndex, E.ConditionValue, E.Operation)) return;
  E.Enumerate(AKind);
  Variant value;
  ThxSpreadSheetFormulaErrorCode error;
  E.Result(AKind, value, error);
  if (error != ecNone)
    AResult.SetError(error);
  else
    AResult.AddValue(value);
}

}  // namespace

// Averages the criteria cells themselves when the third argument is absent or empty.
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

// The last flag selects the IFS argument order, with the sum range first.
void hxSpreadSheetFnSUMIFS(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  ConditionalAggregate(AResult, AParams, ThxSpreadSheetEnumValuesWithCondition::ckSum, true);
}
