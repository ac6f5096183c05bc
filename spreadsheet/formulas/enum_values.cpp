#include "spreadsheet/formulas/enum_values.h"

ThxSpreadSheetEnumValues::ThxSpreadSheetEnumValues(const ThxSpreadSheetFormatSettings& AFormatSettings,
                                                   const Variant& AInitialResultValue,
                                                   const ThxSpreadSheetEnumValuesProcessingInfo& AProcessingInfo)
  : FFormatSettings(AFormatSettings), FProcessingInfo(AProcessingInfo), FResultValue(AInitialResultValue)
{
}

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
    Variant ATyped;
    if (hxSpreadSheetTextToValue(AValue.StringValue(), ATyped, FFormatSettings) && ATyped.IsNumeric()) {
      ++FNumericCount;
      hxSpreadSheetNormalizeValue(ATyped, AOutValue);
      return true;
    }
    TDateTime ADate;
    if (hxSpreadSheetTryStrToDateTime(AValue.StringValue(), ADate, FFormatSettings) && ADate > 0) {
      ++FNumericCount;
      AOutValue = Variant::FromDate(ADate);
      return true;
    }
  }
  if (AValue.IsString()) ++FStringCount;
  return false;
}

bool ThxSpreadSheetEnumValues::CheckValueOnLogical(const Variant& AValue, bool ACanConvertStrToNumber, Variant& AOutValue)
{
  ++FCount;
  AOutValue = Variant::Null();
  bool AHandled = false;
  if (AValue.IsEmpty()) {
    ++FEmptyCount;
    AHandled = true;
  } else if (AValue.IsNull()) {
    if (ACanConvertStrToNumber) {
      ++FNumericCount;
      AOutValue = Variant(false);
      AHandled = true;
    } else {
      ++FNullCount;
    }
  } else if (AValue.IsString() && !ACanConvertStrToNumber) {
    ++FStringCount;
    AHandled = true;
  } else if (AValue.IsNumeric()) {
    ++FNumericCount;
    Variant ANormalized;
    hxSpreadSheetNormalizeValue(AValue, ANormalized);
    AOutValue = Variant(ANormalized.ToDouble() != 0);
    AHandled = true;
  } else if (AValue.IsString()) {
    const QString& S = AValue.StringValue();
    if (!S.isEmpty() && hxSpreadSheetSameText(S, ThxSpreadSheetLocalizationHelper::TrueText())) {
      ++FNumericCount;
      AOutValue = Variant(true);
      AHandled = true;
    } else if (!S.isEmpty() && hxSpreadSheetSameText(S, ThxSpreadSheetLocalizationHelper::FalseText())) {
      ++FNumericCount;
      AOutValue = Variant(false);
      AHandled = true;
    } else {
      ++FStringCount;
    }
  }
  if (AHandled && AOutValue.IsBoolean() && AOutValue.BooleanValue()) ++FTrueCount;
  return AHandled;
}

bool ThxSpreadSheetEnumValues::AddToNumericList(const Variant& AValue, bool AValueIsChecked)
{
  if (!AValueIsChecked && !((AValue.IsNumber() || AValue.IsDate()) && !AValue.IsBoolean())) return false;
  FNumericList.push_back(AValue.ToDouble());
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
  auto* AValues = static_cast<ThxSpreadSheetEnumValues*>(AData);
  if (AErrorCode == ecNone) {
    Variant ANumber;
    if (AValues->CheckValueOnNumeric(AValue, ACanConvertStrToNumber, true, ANumber))
      AValues->AddToNumericList(ANumber, true);
    else if (ACanConvertStrToNumber)
      AErrorCode = ecValue;
  }
  AValues->SetErrorCode(AErrorCode);
  return AErrorCode == ecNone;
}
}  // namespace

ThxSpreadSheetFormulaErrorCode ThxSpreadSheetEnumValues::PopulateNumericList(ThxSpreadSheetFormulaResult& AResult,
                                                                             ThxSpreadSheetFormulaToken* AParams, bool AProcessAllParams)
{
  for (ThxSpreadSheetFormulaToken* AParam = AParams; AParam && Validate(); AParam = AParam->Next()) {
    AResult.ForEach(AParam, &PopulateCallBack, this);
    if (!AResult.Validate() && Validate()) SetErrorCode(AResult.ErrorCode());
    if (!AProcessAllParams) break;
  }
  return FErrorCode;
}

void hxSpreadSheetEnumParameters(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
                                 ThxSpreadSheetEnumValues& AValues, ThxSpreadSheetForEachCallBack ACallBack)
{
  const int ACount = AParams ? AParams->ChildCount() : 0;
  if (!AParams || !AParams->FirstChild() || ACount > 255) {
    AValues.SetErrorCode(ecNA);
    return;
  }
  for (ThxSpreadSheetFormulaToken* AParam = AParams; AParam && !AValues.IsFinalResult(); AParam = AParam->Next()) {
    AResult.ForEach(AParam, ACallBack, &AValues);
    if (!AResult.Validate() && AValues.Validate()) AValues.SetErrorCode(AResult.ErrorCode());
  }
}

bool hxSpreadSheetExtractTwoParameters(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, Variant& AValue1,
                                       Variant& AValue2)
{
  if (!AResult.ExtractParameter(AValue1, AParams, 0) || !AResult.ExtractParameter(AValue2, AParams, 1)) return false;
  if (AValue1.IsNull() || AValue2.IsNull()) {
    AResult.SetError(ecNA);
    return false;
  }
  return true;
}
