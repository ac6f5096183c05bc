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
  // The pool serves blocks of exactly this size; a derived class of another size goes to the
  // global heap.
  if (ASize == sizeof(ThxSpreadSheetFormulaResult)) return hxSpreadSheetBlockPool<sizeof(ThxSpreadSheetFormulaResult)>::Allocate();
  return ::operator new(ASize);
}

void ThxSpreadSheetFormulaResult::operator delete(void* APointer, size_t ASize)
{
  // The size test has to mirror operator new, since a block must return to the allocator it came
  // from.
  if (ASize == sizeof(ThxSpreadSheetFormulaResult)) return hxSpreadSheetBlockPool<sizeof(ThxSpreadSheetFormulaResult)>::Free(APointer);
  ::operator delete(APointer);
}

// A null owner is tolerated by FormatSettings, Value and ForEach, but ExtractParameter and
// ExtractCondition evaluate through it and need a real one.
ThxSpreadSheetFormulaResult::ThxSpreadSheetFormulaResult(ThxSpreadSheetCustomFormula* AOwner) : FOwner(AOwner) {}

ThxSpreadSheetFormulaResult::~ThxSpreadSheetFormulaResult() { ClearValues(); }

const ThxSpreadSheetFormatSettings& ThxSpreadSheetFormulaResult::FormatSettings() const
{
  static const ThxSpreadSheetFormatSettings ADefault;
  return FOwner ? FOwner->FormatSettings() : ADefault;
}

// Pushes a borrowed token: the stack never deletes it, so it must outlive its entry here.
void ThxSpreadSheetFormulaResult::Add(ThxSpreadSheetFormulaToken* AToken) { FValues.push_back({AToken, false}); }

// Pushes a token that the stack owns from now on and deletes with its entry, unless it is
// extracted first. A token that already has an owner formula keeps it.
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
// Has its own name because a date arrives as a double too and could not be told from a plain
// number by overloading.
void ThxSpreadSheetFormulaResult::AddDateTimeValue(double AValue)
{
  AddTemporary(new ThxSpreadSheetFormulaDateTimeValueToken(AValue));
}

// Moves the values of a finished evaluation onto this stack. A missing result counts as ecValue,
// and from a failed one only the error code is taken over.
void ThxSpreadSheetFormulaResult::AddResultValue(std::unique_ptr<ThxSpreadSheetFormulaResult> AResult)
{
  if (!AResult) {
    SetError(ecValue);
    return;
  }
  if (AResult->Validate()) {
    for (TItem& item : AResult->FValues) {
      // Owned tokens change to this result's formula; borrowed ones still belong to theirs and are
      // left alone.
      if (item.Owned) item.Token->SetOwner(FOwner);
      FValues.push_back(item);
    }
    // The source must forget the moved tokens, or its destructor would delete the owned ones while
    // they are in use here.
    AResult->FValues.clear();
  } else {
    SetError(AResult->ErrorCode());
  }
}

// The new token is owned whatever the old one was, so a borrowed token must not be passed. AIndex
// has to be a valid position.
void ThxSpreadSheetFormulaResult::ReplaceItem(int AIndex, ThxSpreadSheetFormulaToken* AToken)
{
  TItem& item = FValues[size_t(AIndex)];
  if (item.Owned) {
    item.Token->FIsDestroyingByParent = true;
    delete item.Token;
  }
  item = {AToken, true};
}

void ThxSpreadSheetFormulaResult::Delete(int AIndex)
{
  // Copied before the erase, because the entry is needed afterwards to decide whether its token is
  // freed.
  TItem item = FValues[size_t(AIndex)];
  FValues.erase(size_t(AIndex));
  if (item.Owned) {
    item.Token->FIsDestroyingByParent = true;
    delete item.Token;
  }
}

// Removes the entry without deleting the token; with AOwned true the caller has to free it. The
// search runs from the top down, so of two entries with the same token the upper one goes. A token
// that is not found gives AOwned false.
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

// Pops the top token and passes its ownership on through AOwned. Null means that the result holds
// an error; an empty stack instead yields a new null token, which the caller must free.
ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaResult::ExtractValueToken(bool& AOwned)
{
  AOwned = false;
  if (!Validate()) return nullptr;
  if (FValues.empty()) {
    AOwned = true;
    auto* token = new ThxSpreadSheetFormulaNullToken();
    token->FOwner = FOwner;
    return token;
  }
  TItem item = FValues.back();
  FValues.pop_back();
  AOwned = item.Owned;
  return item.Token;
}

// Pops the top and returns its value. Unlike Value, it does not look at an earlier error first,
// does not reject infinite numbers, and treats an empty stack as null without setting an error. If
// reading fails, the error is recorded and the value is returned all the same.
Variant ThxSpreadSheetFormulaResult::ExtractValue(bool& ACanConvertStrToNumber)
{
  ACanConvertStrToNumber = false;
  if (FValues.empty()) return Variant::Null();
  TItem item = FValues.back();
  FValues.pop_back();
  // Keeps an owned token alive until the method returns, as it is still read after its entry is
  // popped.
  std::unique_ptr<ThxSpreadSheetFormulaToken> owned(item.Owned ? item.Token : nullptr);
  if (owned) owned->FIsDestroyingByParent = true;
  Variant value;
  ThxSpreadSheetFormulaErrorCode error = ecNone;
  // The point is column first, then row.
  const TPoint cell = FOwner ? TPoint(FOwner->AnchorColumn(), FOwner->AnchorRow()) : TPoint(0, 0);
  item.Token->GetValueRelatedWithCell(cell, value, error);
  ACanConvertStrToNumber = item.Token->CanConvertStrToNumber();
  if (error != ecNone) SetError(error);
  return value;
}

// Makes the result ready for a new evaluation. ClearValues drops only the values and keeps the
// error code, a difference ForEach depends on.
void ThxSpreadSheetFormulaResult::Clear()
{
  FErrorCode = ecNone;
  FHasCircularReferences = false;
  ClearValues();
}

void ThxSpreadSheetFormulaResult::ClearValues()
{
  for (TItem& item : FValues)
    if (item.Owned) {
      item.Token->FIsDestroyingByParent = true;
      delete item.Token;
    }
  FValues.clear();
}

// Reads the value only for its side effect: Value records the errors that show up on reading. An
// empty stack counts as a single value, so it ends as ecValue here; arrays and areas are skipped.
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
  // Only an owned variant token is changed; converting a borrowed one would alter a token that
  // belongs to someone else.
  if (FValues.back().Token->ClassTag() == tctVariant && FValues.back().Owned)
    static_cast<ThxSpreadSheetFormulaVariantToken*>(FValues.back().Token)->ConvertNullValueToZero();
}

// Reads the top without popping it. An empty stack becomes ecValue and a non-finite number ecNUM.
// On error the returned variant holds the error's text, so callers must ask Validate to tell it
// from a real string.
Variant ThxSpreadSheetFormulaResult::Value()
{
  if (Validate() && !FValues.empty()) {
    Variant value;
    ThxSpreadSheetFormulaErrorCode error = ecNone;
    const TPoint cell = FOwner ? TPoint(FOwner->AnchorColumn(), FOwner->AnchorRow()) : TPoint(0, 0);
    FValues.back().Token->GetValueRelatedWithCell(cell, value, error);
    if (error == ecNone) hxSpreadSheetCheckNumericResult(value, error);
    if (error == ecNone) return value;
    SetError(error);
  } else if (Validate()) {
    SetError(ecValue);
  }
  return Variant(hxSpreadSheetErrorCodeToString(FErrorCode));
}

QString ThxSpreadSheetFormulaResult::ValueAsText()
{
  QString S;
  // The token's own text wins; otherwise the value is formatted, and after an error this gives the
  // error's text.
  if (Validate() && !FValues.empty() && FValues.back().Token->GetValueAsText(S)) return S;
  return Value().ToString(FormatSettings().Data());
}

// ---------------------------------------------------------------------------------------------
// Parameters

int ThxSpreadSheetFormulaResult::GetParamsCount(ThxSpreadSheetFormulaToken* AParams)
{
  // With a parent the whole parameter list is counted, whichever of its tokens is passed; the
  // sibling count serves chains without one.
  if (!AParams) return 0;
  if (AParams->Parent()) return AParams->Parent()->ChildCount();
  return AParams->SiblingCount();
}

// Follows AIndex links from AParams, so the index is relative to that token: 0 gives AParams
// itself and 2 the second one after it. An index past the end gives null.
ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaResult::GetParam(ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  ThxSpreadSheetFormulaToken* T = AParams;
  while (T && AIndex-- > 0) T = T->Next();
  return T;
}

bool ThxSpreadSheetFormulaResult::ExtractParameter(Variant& AValue, ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  bool canConvert;
  return ExtractParameter(AValue, canConvert, AParams, AIndex);
}

// Evaluates one parameter into AValue. No list at all is ecNA, but an index past the end of an
// existing list is no error: AValue stays null and the return is true unless an error was already
// set. Callers that care test ParameterExists first.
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
    ThxSpreadSheetFormulaToken* param = GetParam(AParams, AIndex);
    if (param) {
      // A parameter token only holds the expression; what is evaluated is the chain of its
      // children.
      std::unique_ptr<ThxSpreadSheetFormulaResult> result = FOwner->EvaluateTokens(param->FirstChild());
      if (result->Validate()) {
        AValue = result->Value();
        // Must follow the call of Value, which can itself set an error, such as ecNUM for an
        // infinite number.
        SetError(result->ErrorCode());
        // Taken from the first token of the expression as written, not from the computed result.
        ACanConvertStrToNumber = param->FirstChild() && param->FirstChild()->CanConvertStrToNumber();
      } else {
        SetError(result->ErrorCode());
      }
    }
  }
  return Validate();
}

// Also true for an index past the end of the list, as ExtractParameter leaves null there; false
// when evaluation fails.
bool ThxSpreadSheetFormulaResult::ParameterIsNull(Variant& AValue, ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  return ExtractParameter(AValue, AParams, AIndex) && AValue.IsNull();
}

bool ThxSpreadSheetFormulaResult::ExtractParameterDef(Variant& AValue, const Variant& ADefaultIfNull,
                                                      ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  bool result = ExtractParameter(AValue, AParams, AIndex);
  if (result && AValue.IsNull()) AValue = ADefaultIfNull;
  return result;
}

bool ThxSpreadSheetFormulaResult::ExtractParameterDef(Variant& AValue, const Variant& ADefaultIfNoExist,
                                                      const Variant& ADefaultIfNull, ThxSpreadSheetFormulaToken* AParams,
                                                      int AIndex)
{
  // Keeps two cases apart: an absent parameter takes ADefaultIfNoExist without any evaluation, one
  // that is present but null takes ADefaultIfNull.
  if (!ParameterExists(AParams, AIndex)) {
    AValue = ADefaultIfNoExist;
    return Validate();
  }
  return ExtractParameterDef(AValue, ADefaultIfNull, AParams, AIndex);
}

bool ThxSpreadSheetFormulaResult::ExtractNumericParameter(Variant& AValue, ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  bool canConvert;
  if (!ExtractParameter(AValue, canConvert, AParams, AIndex)) return false;
  Variant original = AValue;
  if (ConvertToNumeric(AValue, canConvert, false)) return true;
  // Second chance for text that ConvertToNumeric refused, including text that may not be converted
  // implicitly: if it reads as a date after day zero, it is accepted and returned as a date, not
  // as a plain number.
  if (original.IsString()) {
    TDateTime date;
    if (hxSpreadSheetTryStrToDateTime(original.StringValue(), date, FormatSettings()) && date > 0) {
      // ConvertToNumeric has already recorded ecValue, which has to be withdrawn now that the text
      // is accepted.
      SetError(ecNone);
      AValue = Variant::FromDate(date);
      return true;
    }
  }
  return false;
}

// TRUE and FALSE end in ecValue here, where ExtractNumericParameter would give 1 and 0.
bool ThxSpreadSheetFormulaResult::ExtractNumericParameterWithoutBoolean(Variant& AValue, ThxSpreadSheetFormulaToken* AParams,
                                                                        int AIndex)
{
  bool canConvert;
  return ExtractParameter(AValue, canConvert, AParams, AIndex) && ConvertToNumeric(AValue, canConvert, true);
}

bool ThxSpreadSheetFormulaResult::ExtractNumericParameterDef(Variant& AValue, const Variant& ADefaultIfNull,
                                                             ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  bool canConvert;
  if (!ExtractParameter(AValue, canConvert, AParams, AIndex)) return false;
  // Null has to be caught before the conversion, which would turn it into 0 and lose the default.
  if (AValue.IsNull()) {
    AValue = ADefaultIfNull;
    return true;
  }
  return ConvertToNumeric(AValue, canConvert, false);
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
  // One default serves both an absent and a null parameter; a boolean is refused.
  if (!ParameterExists(AParams, AIndex)) {
    AValue = ADefault;
    return Validate();
  }
  bool canConvert;
  if (!ExtractParameter(AValue, canConvert, AParams, AIndex)) return false;
  if (AValue.IsNull()) {
    AValue = ADefault;
    return true;
  }
  return ConvertToNumeric(AValue, canConvert, true);
}

// A failed evaluation gives an empty string, which only Validate tells from a genuinely empty
// text.
QString ThxSpreadSheetFormulaResult::ExtractStringParameter(ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  Variant value;
  if (!ExtractParameter(value, AParams, AIndex)) return QString();
  return hxSpreadSheetValueToConcatText(value, FormatSettings());
}

// Evaluates the chain in a result of its own, so an error found there is returned but not recorded
// in this one. CheckValue is needed for errors that appear only when the value is read.
ThxSpreadSheetFormulaErrorCode ThxSpreadSheetFormulaResult::ExtractErrorCode(ThxSpreadSheetFormulaToken* AChain)
{
  if (!FOwner) return ecValue;
  std::unique_ptr<ThxSpreadSheetFormulaResult> result = FOwner->EvaluateTokens(AChain);
  if (result->Validate()) result->CheckValue();
  return result->ErrorCode();
}

// Reads a criterion parameter into a comparison and its operand. AMaxCount limits the total number
// of parameters; zero or less means no limit.
bool ThxSpreadSheetFormulaResult::ExtractCondition(ThxSpreadSheetFormulaToken* AParams, int AMaxCount, int AIndex,
                                                   Variant& AConditionValue, ThxSpreadSheetFormulaOperation& AOperation)
{
  AConditionValue = Variant::Null();
  const int count = GetParamsCount(AParams);
  if (AIndex >= count || (AMaxCount > 0 && AMaxCount < count)) SetError(ecValue);
  ThxSpreadSheetFormulaToken* param = GetParam(AParams, AIndex);
  if (!param || !param->FirstChild()) SetError(ecValue);
  if (Validate()) {
    AOperation = opEQ;
    std::unique_ptr<ThxSpreadSheetFormulaResult> result = FOwner->EvaluateTokens(param->FirstChild());
    // Value comes before the Validate test because reading can itself raise the error.
    Variant value = result->Value();
    if (!result->Validate()) {
      SetError(result->ErrorCode());
      return false;
    }
    // An empty criterion is compared as 0. The value is then turned into text, so the number 5 and
    // the text 5 go through the same parsing.
    if (value.IsEmptyOrNull()) value = Variant(0);
    hxSpreadSheetParseCondition(hxSpreadSheetValueToConcatText(value, FormatSettings()), FormatSettings(), AConditionValue,
                                AOperation);
  }
  return Validate();
}

// Feeds the values of one parameter to AProc. A lone array or area is walked in place; anything
// else is evaluated first, and then either its single enumerable result or each value on the stack
// is walked.
void ThxSpreadSheetFormulaResult::ForEach(ThxSpreadSheetFormulaToken* AParams, ThxSpreadSheetForEachCallBack AProc,
                                          ThxSpreadSheetForEachData* AData)
{
  if (!Validate() || !AParams || !FOwner) return;
  ThxSpreadSheetFormulaToken* chain = AParams->FirstChild();
  // Function tokens are kept off the direct route, unless they are of the area reference kind,
  // because their values exist only after evaluation.
  if (chain && !chain->Next() && chain->IsEnumeration() &&
      (chain->TokenKind() == ftkAreaReference || !dynamic_cast<ThxSpreadSheetFormulaFunctionToken*>(chain))) {
    ThxSpreadSheetFormulaErrorCode error = FErrorCode;
    chain->ForEachValue(AProc, AData, error);
    SetError(error);
    return;
  }
  std::unique_ptr<ThxSpreadSheetFormulaResult> result = FOwner->EvaluateTokens(chain);
  if (result->Validate() && result->Count() == 1 && result->Items(0)->IsEnumeration()) {
    ThxSpreadSheetFormulaErrorCode error = FErrorCode;
    result->Items(0)->ForEachValue(AProc, AData, error);
    SetError(error);
    return;
  }
  if (!result->Validate()) {
    // The callback gets a failed evaluation as one error value. Clear would not do here, since it
    // would reset the code read on the next line.
    result->ClearValues();
    result->AddTemporary(new ThxSpreadSheetFormulaErrorValueToken(result->ErrorCode()));
  }
  ThxSpreadSheetFormulaErrorCode error = result->ErrorCode();
  for (int I = 0; I < result->Count(); ++I)
    if (!result->Items(I)->ForEachValue(AProc, AData, error)) break;
  // Copied back only when set, so a clean walk does not touch this result's state.
  if (error != ecNone) SetError(error);
}

// ---------------------------------------------------------------------------------------------
// Numeric conversion

bool hxSpreadSheetTryTextToNumber(const QString& AText, double& ANumber, const ThxSpreadSheetFormatSettings& ASettings)
{
  // Reads a number as people write it: the sign, the currency and the group separators are taken
  // off in turn, and the rest must be a plain float. With comma and point as separators, (1,234.5)
  // becomes 1234.5 and then -1234.5.
  QString S = AText.trimmed();
  if (S.isEmpty()) return false;
  bool negative = false;
  int minus = S.indexOf(u'-');
  if (minus >= 0) {
    negative = true;
    S.remove(minus, 1);
  } else if (S.startsWith(u'(') && S.endsWith(u')')) {
    // Parentheses around the whole text are the accounting form of a minus: (5) is -5.
    negative = true;
    S = S.mid(1, S.length() - 2);
  }
  const QString& currency = ASettings.Data().CurrencyString;
  if (!currency.isEmpty()) {
    // The currency is removed once, from one end. A text that was nothing but currency, or that
    // still contains it, is refused.
    if (S.startsWith(currency))
      S = S.mid(currency.length()).trimmed();
    else if (S.endsWith(currency))
      S = S.left(S.length() - currency.length()).trimmed();
    if (S.isEmpty() || S.contains(currency)) return false;
  }
  const QChar thousand = ASettings.Data().ThousandSeparator;
  const QChar decimal = ASettings.DecimalSeparator();
  QString clean;
  clean.reserve(S.length());
  int lastGroup = -1;  // position (in AClean) of the digit run after the last separator
  bool seenSeparator = false;
  int I = 0;
  // Group separators are dropped only before the decimal separator. Each group after the first
  // must have three digits: 1,23,456 fails at the second comma, where clean is 123, lastGroup is 1
  // and the difference is 2. The first group may have any length.
  for (; I < S.length() && S[I] != decimal; ++I) {
    if (S[I] == thousand && thousand != decimal) {
      if (clean.isEmpty()) return false;
      if (seenSeparator && clean.length() - lastGroup != 3) return false;
      seenSeparator = true;
      lastGroup = clean.length();
      continue;
    }
    clean += S[I];
  }
  // The last group has no separator behind it, so it is checked here: 1,23 fails with 3 - 1 = 2.
  if (seenSeparator && clean.length() - lastGroup != 3) return false;
  // The rest is added unchanged, decimal separator included, so a group separator there is left
  // for the float parser to judge.
  clean += S.mid(I);
  FormatSettings format = ASettings.Data();
  double value;
  if (!hxTryStrToFloat(clean, format, value)) return false;
  ANumber = negative ? -value : value;
  return true;
}

bool hxSpreadSheetConvertToNumeric(Variant& AValue, bool ACanConvertStr, bool AWithoutBoolean,
                                   const ThxSpreadSheetFormatSettings& ASettings)
{
  // Comes before all else, so text that may not be converted is refused even when it is empty or
  // looks like a number.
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
  // Already numeric; a date keeps its type and is not turned into a serial number.
  if (AValue.IsNumber() || AValue.IsDate()) return true;
  if (!AValue.IsString()) return false;
  const QString& S = AValue.StringValue();
  double number;
  // The plain parse goes first because the second one takes a minus anywhere as the sign of the
  // whole number, so a minus inside an exponent must be settled before it.
  if (hxTryStrToFloat(S, ASettings.Data(), number) || hxSpreadSheetTryTextToNumber(S, number, ASettings)) {
    AValue = Variant(number);
    return true;
  }
  TDateTime date;
  bool timeOnly = false;
  if (hxSpreadSheetTryStrToDateTime(S, date, ASettings, &timeOnly)) {
    double serial = date;
    // A time of day alone is the same fraction of a day in either date system.
    if (!timeOnly) {
      // The 1900 system counts a 29 February 1900 that never existed, so its serials before March
      // 1900 are one lower than TDateTime days: 1 January 1900 is day 2 and becomes 1, 28 February
      // is day 60 and becomes 59, and from 1 March, day 61, both agree. 31 December 1899 becomes 0
      // and is refused below.
      if (ASettings.DateTimeSystem() == dts1904)
        serial = hxSpreadSheetDateTimeToSystem(dts1904, serial);
      else if (serial >= 1 && serial <= 60)
        serial -= 1;
      // A day before the system's first (1 January 1900, or 1904) is no date of the workbook: the
      // text is no number, as when it is typed into a cell.
      if (serial < (ASettings.DateTimeSystem() == dts1904 ? 0 : 1)) return false;
    }
    AValue = Variant(serial);
    return true;
  }
  return false;
}

// Adds error recording to the free function: a refusal becomes ecValue. The return is Validate, so
// an error set earlier also gives false.
bool ThxSpreadSheetFormulaResult::ConvertToNumeric(Variant& AValue, bool ACanConvertStr, bool AWithoutBoolean)
{
  if (!hxSpreadSheetConvertToNumeric(AValue, ACanConvertStr, AWithoutBoolean, FormatSettings())) SetError(ecValue);
  return Validate();
}

bool hxSpreadSheetCheckNumericResult(const Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  // Catches infinity and NaN, as left by an overflow. AErrorCode is not touched when the value
  // passes, so the caller must have initialised it.
  if (AValue.IsFloat() && !std::isfinite(AValue.DoubleValue())) {
    AErrorCode = ecNUM;
    return false;
  }
  return true;
}

void hxSpreadSheetCalculateTokens(ThxSpreadSheetFormulaToken* AChain, ThxSpreadSheetFormulaResult& AResult, bool AConvertNullToZero)
{
  // The tokens work on the same stack in chain order, and the first error stops the rest.
  for (ThxSpreadSheetFormulaToken* T = AChain; T && AResult.Validate(); T = T->Next()) T->Calculate(AResult);
  if (AConvertNullToZero) AResult.ConvertNullToZero();
}

// Leaves AToken as it is when it is already a reference; otherwise calculates the chain and
// replaces it with the last item. That token may be owned by AResult, so it must not be used after
// AResult is cleared or destroyed. AToken can have changed even when the return is false.
bool hxSpreadSheetTryGetReferenceToken(ThxSpreadSheetFormulaToken*& AToken, ThxSpreadSheetFormulaResult& AResult)
{
  if (!dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(AToken)) {
    hxSpreadSheetCalculateTokens(AToken, AResult);
    if (AResult.Count() > 0) AToken = AResult.LastItem();
  }
  return dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(AToken) != nullptr;
}
