/*
 * Gathers the arguments of aggregate functions into one accumulator of counters, a list of doubles
 * and an error code. A walk along a parameter chain hands the accumulator to ForEach as its data;
 * the callback classifies a value with one of the Check methods and may then store the number. The
 * error code steers the walk: once it is set, no further parameter is visited. The free functions
 * at the end serve callers that bring their own callback or need exactly two values.
 */
#include "spreadsheet/formulas/enum_values.h"

// The format settings are held by reference and must outlive the accumulator; the processing info
// is copied.
ThxSpreadSheetEnumValues::ThxSpreadSheetEnumValues(const ThxSpreadSheetFormatSettings& AFormatSettings,
                                                   const Variant& AInitialResultValue,
                                                   const ThxSpreadSheetEnumValuesProcessingInfo& AProcessingInfo)
  : FFormatSettings(AFormatSettings), FProcessingInfo(AProcessingInfo), FResultValue(AInitialResultValue)
{
}

// A run of blank cells is counted in one step: 1000 of them raise both FCount and FEmptyCount by
// 1000, while the numeric list and the error code stay as they are.
bool ThxSpreadSheetEnumValues::PassEmptyCells(int ACount, const ThxSpreadSheetCellPosition&, ThxSpreadSheetFormulaErrorCode&)
{
  IncrementPassedCellCount(ACount);
  return true;
}

void hxSpreadSheetNormalizeValue(const Variant& AValue, Variant& AOutValue)
{
  if (AValue.IsBoolean())
    AOutValue = Variant(AValue.BooleanValue() ? 1 : 0);
  else if (AValue.IsDate())
    AOutValue = Variant::FromDate(AValue.DateValue());
  else
    AOutValue = AValue;
}

// FCount grows even when the answer is false. Empty and null differ: an empty value is never a
// number, a null counts as 0 when conversion is allowed.
bool ThxSpreadSheetEnumValues::CheckValueOnNumeric(const Variant& AValue, bool ACanConvertStrToNumber,
                                                   bool AWithoutSimilarNumericByReference, Variant& AOutValue)
{
  ++FCount;
  AOutValue = AValue;
  if (AValue.IsEmpty()) {
    ++FEmptyCount;
    return false;
  }
  if (AValue.IsNull()) {
    if (ACanConvertStrToNumber) {
      ++FNumericCount;
      AOutValue = Variant(0);
      return true;
    }
    ++FNullCount;
    return false;
  }
  // Strict mode: text such as "12" is only counted as a string here, never parsed.
  if (AWithoutSimilarNumericByReference && !ACanConvertStrToNumber) {
    if (AValue.IsNumber() || AValue.IsDate()) {
      ++FNumericCount;
      hxSpreadSheetNormalizeValue(AValue, AOutValue);
      return true;
    }
    if (AValue.IsString()) ++FStringCount;
    return false;
  }
  if (AValue.IsNumeric()) {
    ++FNumericCount;
    hxSpreadSheetNormalizeValue(AValue, AOutValue);
    return true;
  }
  if (AValue.IsString() && !AValue.StringValue().isEmpty() && ACanConvertStrToNumber) {
    Variant typed;
    if (hxSpreadSheetTextToValue(AValue.StringValue(), typed, FFormatSettings) && typed.IsNumeric()) {
      ++FNumericCount;
      hxSpreadSheetNormalizeValue(typed, AOutValue);
      return true;
    }
    // Text that gave no number gets a second chance as a date, but a serial of 0 or less is
    // refused and the text is counted as a string.
    TDateTime date;
    if (hxSpreadSheetTryStrToDateTime(AValue.StringValue(), date, FFormatSettings) && date > 0) {
      ++FNumericCount;
      AOutValue = Variant::FromDate(date);
      return true;
    }
  }
  if (AValue.IsString()) ++FStringCount;
  return false;
}

// False is left for two cases, both without conversion to a Boolean: a null when conversion is
// off, and text that is neither the localized TRUE nor FALSE when it is on. Empty values, and text
// with conversion off, return true with a Null output, so callers must test the output too.
bool ThxSpreadSheetEnumValues::CheckValueOnLogical(const Variant& AValue, bool ACanConvertStrToNumber, Variant& AOutValue)
{
  ++FCount;
  AOutValue = Variant::Null();
  bool handled = false;
  if (AValue.IsEmpty()) {
    ++FEmptyCount;
    handled = true;
  } else if (AValue.IsNull()) {
    if (ACanConvertStrToNumber) {
      ++FNumericCount;
      AOutValue = Variant(false);
      handled = true;
    } else {
      ++FNullCount;
    }
  } else if (AValue.IsString() && !ACanConvertStrToNumber) {
    ++FStringCount;
    handled = true;
  } else if (AValue.IsNumeric()) {
    ++FNumericCount;
    Variant normalized;
    hxSpreadSheetNormalizeValue(AValue, normalized);
    // Any nonzero number is true: 0.5 gives true, 0 gives false.
    AOutValue = Variant(normalized.ToDouble() != 0);
    handled = true;
  } else if (AValue.IsString()) {
    const QString& S = AValue.StringValue();
    if (!S.isEmpty() && hxSpreadSheetSameText(S, ThxSpreadSheetLocalizationHelper::TrueText())) {
      ++FNumericCount;
      AOutValue = Variant(true);
      handled = true;
    } else if (!S.isEmpty() && hxSpreadSheetSameText(S, ThxSpreadSheetLocalizationHelper::FalseText())) {
      ++FNumericCount;
      AOutValue = Variant(false);
      handled = true;
    } else {
      ++FStringCount;
    }
  }
  if (handled && AOutValue.IsBoolean() && AOutValue.BooleanValue()) ++FTrueCount;
  return handled;
}

bool ThxSpreadSheetEnumValues::AddToNumericList(const Variant& AValue, bool AValueIsChecked)
{
  if (!AValueIsChecked && !((AValue.IsNumber() || AValue.IsDate()) && !AValue.IsBoolean())) return false;
  FNumericList.push_back(AValue.ToDouble());
  // Assigned, not incremented, because CheckValueOnNumeric has already counted the value: the
  // first number takes the count to 1 there, and the list size of 1 keeps it at 1.
  FNumericCount = int(FNumericList.size());
  return true;
}

bool ThxSpreadSheetEnumValues::DeleteFromNumericList(int AIndex)
{
  if (AIndex < 0 || AIndex >= int(FNumericList.size())) return false;
  FNumericList.erase(FNumericList.begin() + AIndex);
  FNumericCount = int(FNumericList.size());
  return true;
}

bool ThxSpreadSheetEnumValues::InsertIntoNumericList(int AIndex, double ANumber)
{
  if (AIndex < 0 || AIndex > int(FNumericList.size())) return false;
  FNumericList.insert(FNumericList.begin() + AIndex, ANumber);
  FNumericCount = int(FNumericList.size());
  return true;
}

namespace {
bool PopulateCallBack(const Variant& AValue, bool ACanConvertStrToNumber, ThxSpreadSheetFormulaErrorCode& AErrorCode,
                      const ThxSpreadSheetCellPosition*, ThxSpreadSheetForEachData* AData)
{
  auto* values = static_cast<ThxSpreadSheetEnumValues*>(AData);
  if (AErrorCode == ecNone) {
    Variant number;
    // Without conversion a value that is no number is passed over; with it, the same value ends
    // the walk with ecValue.
    if (values->CheckValueOnNumeric(AValue, ACanConvertStrToNumber, true, number))
      values->AddToNumericList(number, true);
    else if (ACanConvertStrToNumber)
      AErrorCode = ecValue;
  }
  values->SetErrorCode(AErrorCode);
  return AErrorCode == ecNone;
}
}  // namespace

ThxSpreadSheetFormulaErrorCode ThxSpreadSheetEnumValues::PopulateNumericList(ThxSpreadSheetFormulaResult& AResult,
                                                                             ThxSpreadSheetFormulaToken* AParams, bool AProcessAllParams)
{
  for (ThxSpreadSheetFormulaToken* param = AParams; param && Validate(); param = param->Next()) {
    AResult.ForEach(param, &PopulateCallBack, this);
    // An error the callback has already recorded wins over the one in AResult.
    if (!AResult.Validate() && Validate()) SetErrorCode(AResult.ErrorCode());
    if (!AProcessAllParams) break;
  }
  return FErrorCode;
}

void hxSpreadSheetEnumParameters(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
                                 ThxSpreadSheetEnumValues& AValues, ThxSpreadSheetForEachCallBack ACallBack)
{
  const int count = AParams ? AParams->ChildCount() : 0;
  if (!AParams || !AParams->FirstChild() || count > 255) {
    AValues.SetErrorCode(ecNA);
    return;
  }
  // SetCalculated also ends this loop, so a callback can stop early without an error.
  for (ThxSpreadSheetFormulaToken* param = AParams; param && !AValues.IsFinalResult(); param = param->Next()) {
    AResult.ForEach(param, ACallBack, &AValues);
    if (!AResult.Validate() && AValues.Validate()) AValues.SetErrorCode(AResult.ErrorCode());
  }
}

bool hxSpreadSheetExtractTwoParameters(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, Variant& AValue1,
                                       Variant& AValue2)
{
  // When an extraction fails, no error is set here; ecNA is only for a null among two extracted
  // values.
  if (!AResult.ExtractParameter(AValue1, AParams, 0) || !AResult.ExtractParameter(AValue2, AParams, 1)) return false;
  if (AValue1.IsNull() || AValue2.IsNull()) {
    AResult.SetError(ecNA);
    return false;
  }
  return true;
}
