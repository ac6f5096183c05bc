// The evaluation stack and the parameter extraction of worksheet functions.
#include "spreadsheet/formulas/formula_result.h"
#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/formulas/formula_reference_tokens.h"
#include "spreadsheet/formulas/formula_function_token.h"

#include "platform/core/float_text.h"
#include "spreadsheet/core/model/workbook/spreadsheet_block_pool.h"

#include <cmath>

// Results are made and freed for every evaluation: they come from a block pool of their size.
void* ThxSpreadSheetFormulaResult::operator new(size_t ASize)
{
  if (ASize == sizeof(ThxSpreadSheetFormulaResult)) return hxSpreadSheetBlockPool<sizeof(ThxSpreadSheetFormulaResult)>::Allocate();
  return ::operator new(ASize);
}

void ThxSpreadSheetFormulaResult::operator delete(void* APointer, size_t ASize)
{
  if (ASize == sizeof(ThxSpreadSheetFormulaResult)) return hxSpreadSheetBlockPool<sizeof(ThxSpreadSheetFormulaResult)>::Free(APointer);
  ::operator delete(APointer);
}

ThxSpreadSheetFormulaResult::ThxSpreadSheetFormulaResult(ThxSpreadSheetCustomFormula* AOwner) : FOwner(AOwner) {}

ThxSpreadSheetFormulaResult::~ThxSpreadSheetFormulaResult() { ClearValues(); }

const ThxSpreadSheetFormatSettings& ThxSpreadSheetFormulaResult::FormatSettings() const
{
  static const ThxSpreadSheetFormatSettings ADefault;
  return FOwner ? FOwner->FormatSettings() : ADefault;
}

void ThxSpreadSheetFormulaResult::Add(ThxSpreadSheetFormulaToken* AToken) { FValues.push_back({AToken, false}); }

void ThxSpreadSheetFormulaResult::AddTemporary(ThxSpreadSheetFormulaToken* AToken)
{
  if (!AToken->FOwner) AToken->SetOwner(FOwner);
  FValues.push_back({AToken, true});
}

void ThxSpreadSheetFormulaResult::AddValue(double AValue) { AddTemporary(new ThxSpreadSheetFormulaFloatValueToken(AValue)); }
void ThxSpreadSheetFormulaResult::AddValue(int AValue) { AddTemporary(new ThxSpreadSheetFormulaIntegerValueToken(AValue)); }
void ThxSpreadSheetFormulaResult::AddValue(const QString& AValue)
{
  AddTemporary(new ThxSpreadSheetFormulaStringValueToken(AValue));
}
void ThxSpreadSheetFormulaResult::AddValue(const Variant& AValue) { AddTemporary(new ThxSpreadSheetFormulaVariantToken(AValue)); }
void ThxSpreadSheetFormulaResult::AddDateTimeValue(double AValue)
{
  AddTemporary(new ThxSpreadSheetFormulaDateTimeValueToken(AValue));
}

void ThxSpreadSheetFormulaResult::AddResultValue(std::unique_ptr<ThxSpreadSheetFormulaResult> AResult)
{
  if (!AResult) {
    SetError(ecValue);
    return;
  }
  if (AResult->Validate()) {
    for (TItem& AItem : AResult->FValues) {
      if (AItem.Owned) AItem.Token->SetOwner(FOwner);
      FValues.push_back(AItem);
    }
    AResult->FValues.clear();
  } else {
    SetError(AResult->ErrorCode());
  }
}

void ThxSpreadSheetFormulaResult::Delete(int AIndex)
{
  TItem AItem = FValues[size_t(AIndex)];
  FValues.erase(size_t(AIndex));
  if (AItem.Owned) {
    AItem.Token->FIsDestroyingByParent = true;
    delete AItem.Token;
  }
}

void ThxSpreadSheetFormulaResult::ExtractToken(ThxSpreadSheetFormulaToken* AToken, bool& AOwned)
{
  AOwned = false;
  for (size_t I = FValues.size(); I-- > 0;)
    if (FValues[I].Token == AToken) {
      AOwned = FValues[I].Owned;
      FValues.erase(I);
      return;
    }
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaResult::ExtractValueToken(bool& AOwned)
{
  AOwned = false;
  if (!Validate()) return nullptr;
  if (FValues.empty()) {
    AOwned = true;
    auto* AToken = new ThxSpreadSheetFormulaNullToken();
    AToken->FOwner = FOwner;
    return AToken;
  }
  TItem AItem = FValues.back();
  FValues.pop_back();
  AOwned = AItem.Owned;
  return AItem.Token;
}

Variant ThxSpreadSheetFormulaResult::ExtractValue(bool& ACanConvertStrToNumber)
{
  ACanConvertStrToNumber = false;
  if (FValues.empty()) return Variant::Null();
  TItem AItem = FValues.back();
  FValues.pop_back();
  std::unique_ptr<ThxSpreadSheetFormulaToken> AOwned(AItem.Owned ? AItem.Token : nullptr);
  if (AOwned) AOwned->FIsDestroyingByParent = true;
  Variant AValue;
  ThxSpreadSheetFormulaErrorCode AError = ecNone;
  const TPoint ACell = FOwner ? TPoint(FOwner->AnchorColumn(), FOwner->AnchorRow()) : TPoint(0, 0);
  AItem.Token->GetValueRelatedWithCell(ACell, AValue, AError);
  ACanConvertStrToNumber = AItem.Token->CanConvertStrToNumber();
  if (AError != ecNone) SetError(AError);
  return AValue;
}

void ThxSpreadSheetFormulaResult::Clear()
{
  FErrorCode = ecNone;
  FHasCircularReferences = false;
  ClearValues();
}

void ThxSpreadSheetFormulaResult::ClearValues()
{
  for (TItem& AItem : FValues)
    if (AItem.Owned) {
      AItem.Token->FIsDestroyingByParent = true;
      delete AItem.Token;
    }
  FValues.clear();
}

void ThxSpreadSheetFormulaResult::CheckValue()
{
  if (HasSingleValue()) Value();
}

bool ThxSpreadSheetFormulaResult::HasSingleValue() const
{
  return FValues.empty() || !FValues.back().Token->IsEnumeration();
}

void ThxSpreadSheetFormulaResult::ConvertNullToZero()
{
  if (!Validate() || FValues.empty()) return;
  if (FValues.back().Token->ClassTag() == tctVariant && FValues.back().Owned)
    static_cast<ThxSpreadSheetFormulaVariantToken*>(FValues.back().Token)->ConvertNullValueToZero();
}

Variant ThxSpreadSheetFormulaResult::Value()
{
  if (Validate() && !FValues.empty()) {
    Variant AValue;
    ThxSpreadSheetFormulaErrorCode AError = ecNone;
    const TPoint ACell = FOwner ? TPoint(FOwner->AnchorColumn(), FOwner->AnchorRow()) : TPoint(0, 0);
    FValues.back().Token->GetValueRelatedWithCell(ACell, AValue, AError);
    if (AError == ecNone) hxSpreadSheetCheckNumericResult(AValue, AError);
    if (AError == ecNone) return AValue;
    SetError(AError);
  } else if (Validate()) {
    SetError(ecValue);
  }
  return Variant(hxSpreadSheetErrorCodeToString(FErrorCode));
}

QString ThxSpreadSheetFormulaResult::ValueAsText()
{
  QString S;
  if (Validate() && !FValues.empty() && FValues.back().Token->GetValueAsText(S)) return S;
  return Value().ToString(FormatSettings().Data());
}

// ---------------------------------------------------------------------------------------------
// Parameters

int ThxSpreadSheetFormulaResult::GetParamsCount(ThxSpreadSheetFormulaToken* AParams)
{
  if (!AParams) return 0;
  if (AParams->Parent()) return AParams->Parent()->ChildCount();
  return AParams->SiblingCount();
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaResult::GetParam(ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  ThxSpreadSheetFormulaToken* T = AParams;
  while (T && AIndex-- > 0) T = T->Next();
  return T;
}

bool ThxSpreadSheetFormulaResult::ExtractParameter(Variant& AValue, ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  bool ACanConvert;
  return ExtractParameter(AValue, ACanConvert, AParams, AIndex);
}

bool ThxSpreadSheetFormulaResult::ExtractParameter(Variant& AValue, bool& ACanConvertStrToNumber,
                                                   ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  AValue = Variant::Null();
  ACanConvertStrToNumber = false;
  if (!AParams) {
    SetError(ecNA);
    return false;
  }
  if (Validate()) {
    ThxSpreadSheetFormulaToken* AParam = GetParam(AParams, AIndex);
    if (AParam) {
      std::unique_ptr<ThxSpreadSheetFormulaResult> AResult = FOwner->EvaluateTokens(AParam->FirstChild());
      if (AResult->Validate()) {
        AValue = AResult->Value();
        SetError(AResult->ErrorCode());
        ACanConvertStrToNumber = AParam->FirstChild() && AParam->FirstChild()->CanConvertStrToNumber();
      } else {
        SetError(AResult->ErrorCode());
      }
    }
  }
  return Validate();
}

bool ThxSpreadSheetFormulaResult::ParameterIsNull(Variant& AValue, ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  return ExtractParameter(AValue, AParams, AIndex) && AValue.IsNull();
}

bool ThxSpreadSheetFormulaResult::ExtractParameterDef(Variant& AValue, const Variant& ADefaultIfNull,
                                                      ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  bool AResult = ExtractParameter(AValue, AParams, AIndex);
  if (AResult && AValue.IsNull()) AValue = ADefaultIfNull;
  return AResult;
}

bool ThxSpreadSheetFormulaResult::ExtractParameterDef(Variant& AValue, const Variant& ADefaultIfNoExist,
                                                      const Variant& ADefaultIfNull, ThxSpreadSheetFormulaToken* AParams,
                                                      int AIndex)
{
  if (!ParameterExists(AParams, AIndex)) {
    AValue = ADefaultIfNoExist;
    return Validate();
  }
  return ExtractParameterDef(AValue, ADefaultIfNull, AParams, AIndex);
}

bool ThxSpreadSheetFormulaResult::ExtractNumericParameter(Variant& AValue, ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  bool ACanConvert;
  if (!ExtractParameter(AValue, ACanConvert, AParams, AIndex)) return false;
  Variant AOriginal = AValue;
  if (ConvertToNumeric(AValue, ACanConvert, false)) return true;
  if (AOriginal.IsString()) {
    TDateTime ADate;
    if (hxSpreadSheetTryStrToDateTime(AOriginal.StringValue(), ADate, FormatSettings()) && ADate > 0) {
      SetError(ecNone);
      AValue = Variant::FromDate(ADate);
      return true;
    }
  }
  return false;
}

bool ThxSpreadSheetFormulaResult::ExtractNumericParameterWithoutBoolean(Variant& AValue, ThxSpreadSheetFormulaToken* AParams,
                                                                        int AIndex)
{
  bool ACanConvert;
  return ExtractParameter(AValue, ACanConvert, AParams, AIndex) && ConvertToNumeric(AValue, ACanConvert, true);
}

bool ThxSpreadSheetFormulaResult::ExtractNumericParameterDef(Variant& AValue, const Variant& ADefaultIfNull,
                                                             ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  bool ACanConvert;
  if (!ExtractParameter(AValue, ACanConvert, AParams, AIndex)) return false;
  if (AValue.IsNull()) {
    AValue = ADefaultIfNull;
    return true;
  }
  return ConvertToNumeric(AValue, ACanConvert, false);
}

bool ThxSpreadSheetFormulaResult::ExtractNumericParameterDef(Variant& AValue, const Variant& ADefaultIfNoExist,
                                                             const Variant& ADefaultIfNull, ThxSpreadSheetFormulaToken* AParams,
                                                             int AIndex)
{
  if (!ParameterExists(AParams, AIndex)) {
    AValue = ADefaultIfNoExist;
    return Validate();
  }
  return ExtractNumericParameterDef(AValue, ADefaultIfNull, AParams, AIndex);
}

bool ThxSpreadSheetFormulaResult::ExtractNumericParameterDefWithoutBoolean(Variant& AValue, const Variant& ADefault,
                                                                           ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  if (!ParameterExists(AParams, AIndex)) {
    AValue = ADefault;
    return Validate();
  }
  bool ACanConvert;
  if (!ExtractParameter(AValue, ACanConvert, AParams, AIndex)) return false;
  if (AValue.IsNull()) {
    AValue = ADefault;
    return true;
  }
  return ConvertToNumeric(AValue, ACanConvert, true);
}

QString ThxSpreadSheetFormulaResult::ExtractStringParameter(ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  Variant AValue;
  if (!ExtractParameter(AValue, AParams, AIndex)) return QString();
  return hxSpreadSheetValueToConcatText(AValue, FormatSettings());
}

ThxSpreadSheetFormulaErrorCode ThxSpreadSheetFormulaResult::ExtractErrorCode(ThxSpreadSheetFormulaToken* AChain)
{
  if (!FOwner) return ecValue;
  std::unique_ptr<ThxSpreadSheetFormulaResult> AResult = FOwner->EvaluateTokens(AChain);
  if (AResult->Validate()) AResult->CheckValue();
  return AResult->ErrorCode();
}

bool ThxSpreadSheetFormulaResult::ExtractCondition(ThxSpreadSheetFormulaToken* AParams, int AMaxCount, int AIndex,
                                                   Variant& AConditionValue, ThxSpreadSheetFormulaOperation& AOperation)
{
  AConditionValue = Variant::Null();
  const int ACount = GetParamsCount(AParams);
  if (AIndex >= ACount || (AMaxCount > 0 && AMaxCount < ACount)) SetError(ecValue);
  ThxSpreadSheetFormulaToken* AParam = GetParam(AParams, AIndex);
  if (!AParam || !AParam->FirstChild()) SetError(ecValue);
  if (Validate()) {
    AOperation = opEQ;
    std::unique_ptr<ThxSpreadSheetFormulaResult> AResult = FOwner->EvaluateTokens(AParam->FirstChild());
    Variant AValue = AResult->Value();
    if (!AResult->Validate()) {
      SetError(AResult->ErrorCode());
      return false;
    }
    if (AValue.IsEmptyOrNull()) AValue = Variant(0);
    hxSpreadSheetParseCondition(hxSpreadSheetValueToConcatText(AValue, FormatSettings()), FormatSettings(), AConditionValue,
                                AOperation);
  }
  return Validate();
}

void ThxSpreadSheetFormulaResult::ForEach(ThxSpreadSheetFormulaToken* AParams, ThxSpreadSheetForEachCallBack AProc,
                                          ThxSpreadSheetForEachData* AData)
{
  if (!Validate() || !AParams || !FOwner) return;
  ThxSpreadSheetFormulaToken* AChain = AParams->FirstChild();
  if (AChain && !AChain->Next() && AChain->IsEnumeration() &&
      (AChain->TokenKind() == ftkAreaReference || !dynamic_cast<ThxSpreadSheetFormulaFunctionToken*>(AChain))) {
    ThxSpreadSheetFormulaErrorCode AError = FErrorCode;
    AChain->ForEachValue(AProc, AData, AError);
    SetError(AError);
    return;
  }
  std::unique_ptr<ThxSpreadSheetFormulaResult> AResult = FOwner->EvaluateTokens(AChain);
  if (AResult->Validate() && AResult->Count() == 1 && AResult->Items(0)->IsEnumeration()) {
    ThxSpreadSheetFormulaErrorCode AError = FErrorCode;
    AResult->Items(0)->ForEachValue(AProc, AData, AError);
    SetError(AError);
    return;
  }
  if (!AResult->Validate()) {
    AResult->ClearValues();
    AResult->AddTemporary(new ThxSpreadSheetFormulaErrorValueToken(AResult->ErrorCode()));
  }
  ThxSpreadSheetFormulaErrorCode AError = AResult->ErrorCode();
  for (int I = 0; I < AResult->Count(); ++I)
    if (!AResult->Items(I)->ForEachValue(AProc, AData, AError)) break;
  if (AError != ecNone) SetError(AError);
}

// ---------------------------------------------------------------------------------------------
// Numeric conversion

bool hxSpreadSheetTryTextToNumber(const QString& AText, double& ANumber, const ThxSpreadSheetFormatSettings& ASettings)
{
  QString S = AText.trimmed();
  if (S.isEmpty()) return false;
  bool ANegative = false;
  int AMinus = S.indexOf(u'-');
  if (AMinus >= 0) {
    ANegative = true;
    S.remove(AMinus, 1);
  } else if (S.startsWith(u'(') && S.endsWith(u')')) {
    ANegative = true;
    S = S.mid(1, S.length() - 2);
  }
  const QString& ACurrency = ASettings.Data().CurrencyString;
  if (!ACurrency.isEmpty()) {
    if (S.startsWith(ACurrency))
      S = S.mid(ACurrency.length()).trimmed();
    else if (S.endsWith(ACurrency))
      S = S.left(S.length() - ACurrency.length()).trimmed();
    if (S.isEmpty() || S.contains(ACurrency)) return false;
  }
  const QChar AThousand = ASettings.Data().ThousandSeparator;
  const QChar ADecimal = ASettings.DecimalSeparator();
  QString AClean;
  AClean.reserve(S.length());
  int ALastGroup = -1;  // position (in AClean) of the digit run after the last separator
  bool ASeenSeparator = false;
  int I = 0;
  for (; I < S.length() && S[I] != ADecimal; ++I) {
    if (S[I] == AThousand && AThousand != ADecimal) {
      if (AClean.isEmpty()) return false;
      if (ASeenSeparator && AClean.length() - ALastGroup != 3) return false;
      ASeenSeparator = true;
      ALastGroup = AClean.length();
      continue;
    }
    AClean += S[I];
  }
  if (ASeenSeparator && AClean.length() - ALastGroup != 3) return false;
  AClean += S.mid(I);
  FormatSettings AFormat = ASettings.Data();
  double AValue;
  if (!hxTryStrToFloat(AClean, AFormat, AValue)) return false;
  ANumber = ANegative ? -AValue : AValue;
  return true;
}

bool hxSpreadSheetConvertToNumeric(Variant& AValue, bool ACanConvertStr, bool AWithoutBoolean,
                                   const ThxSpreadSheetFormatSettings& ASettings)
{
  if (AValue.IsString() && !ACanConvertStr) return false;
  if (AValue.IsEmptyOrNull()) {
    AValue = Variant(0);
    return true;
  }
  if (AValue.IsBoolean()) {
    if (AWithoutBoolean) return false;
    AValue = Variant(AValue.BooleanValue() ? 1 : 0);
    return true;
  }
  if (AValue.IsNumber() || AValue.IsDate()) return true;
  if (!AValue.IsString()) return false;
  const QString& S = AValue.StringValue();
  double ANumber;
  if (hxTryStrToFloat(S, ASettings.Data(), ANumber) || hxSpreadSheetTryTextToNumber(S, ANumber, ASettings)) {
    AValue = Variant(ANumber);
    return true;
  }
  TDateTime ADate;
  if (hxSpreadSheetTryStrToDateTime(S, ADate, ASettings)) {
    double ASerial = ADate;
    if (ASettings.DateTimeSystem() == dts1904)
      ASerial = hxSpreadSheetDateTimeToSystem(dts1904, ASerial);
    else if (ASerial >= 1 && ASerial <= 60)
      ASerial -= 1;
    AValue = Variant(ASerial);
    return true;
  }
  return false;
}

bool ThxSpreadSheetFormulaResult::ConvertToNumeric(Variant& AValue, bool ACanConvertStr, bool AWithoutBoolean)
{
  if (!hxSpreadSheetConvertToNumeric(AValue, ACanConvertStr, AWithoutBoolean, FormatSettings())) SetError(ecValue);
  return Validate();
}

bool hxSpreadSheetCheckNumericResult(const Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  if (AValue.IsFloat() && !std::isfinite(AValue.DoubleValue())) {
    AErrorCode = ecNUM;
    return false;
  }
  return true;
}

void hxSpreadSheetCalculateTokens(ThxSpreadSheetFormulaToken* AChain, ThxSpreadSheetFormulaResult& AResult, bool AConvertNullToZero)
{
  for (ThxSpreadSheetFormulaToken* T = AChain; T && AResult.Validate(); T = T->Next()) T->Calculate(AResult);
  if (AConvertNullToZero) AResult.ConvertNullToZero();
}

bool hxSpreadSheetTryGetReferenceToken(ThxSpreadSheetFormulaToken*& AToken, ThxSpreadSheetFormulaResult& AResult)
{
  if (!dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(AToken)) {
    hxSpreadSheetCalculateTokens(AToken, AResult);
    if (AResult.Count() > 0) AToken = AResult.LastItem();
  }
  return dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(AToken) != nullptr;
}
