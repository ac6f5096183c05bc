/*
 * Turns the arguments of worksheet functions into numbers, dates or tokens and puts results back
 * into a ThxSpreadSheetFormulaResult. The numeric readers share one path: an extraction call, then
 * Finish, which checks for errors and converts through ToNumber. A reader that returns false for a
 * bad argument leaves the error in AResult, and its caller should return without pushing.
 * References, arrays and unions travel as ThxArgumentToken, whose Token may point into the result
 * held by its Scratch or Outer, so the argument must live as long as the token is used.
 */
#include "spreadsheet/formulas/functions/function_arguments.h"

#include "platform/core/float_text.h"

#include <cfloat>
#include <cmath>
#include <typeinfo>

namespace hxArguments {

namespace {

// The one conversion of every numeric reader: exact for doubles and 64-bit integers.
bool ToNumber(const Variant& AValue, long double& ANumber)
{
  // Integers go through Int64Value, because a double has 53 bits of precision and would turn
  // 9007199254740993 into 9007199254740992. A value that cannot be converted throws EhxException,
  // which becomes false here and leaves ANumber unset.
  try {
    ANumber = AValue.IsInteger() ? static_cast<long double>(AValue.Int64Value()) : static_cast<long double>(AValue.ToDouble());
    return true;
  } catch (const EhxException&) {
    return false;
  }
}

bool ToNumber(const Variant& AValue, double& ANumber)
{
  long double number;
  if (!ToNumber(AValue, number))
    return false;
  // Narrowing to double rounds integers beyond 2^53, so a function that needs them exact has to
  // read into a long double.
  ANumber = static_cast<double>(number);
  return true;
}

// The end of every reading: the extraction's outcome, then the conversion (#VALUE! when it fails).
template <typename TNumber>
bool Finish(ThxSpreadSheetFormulaResult& AResult, bool AExtracted, const Variant& AValue, TNumber& ANumber)
{
  // An error that is already there ends the reading first, so #VALUE! from a failed conversion
  // does not replace it.
  if (!AExtracted || !AResult.Validate())
    return false;
  if (!ToNumber(AValue, ANumber)) {
    AResult.SetError(ecValue);
    return false;
  }
  return true;
}


// Compares the exact type, so a class derived from the list token does not count as a union. The
// null test must come first, since typeid of a dereferenced null pointer throws.
bool IsUnionList(ThxSpreadSheetFormulaToken* AToken) { return AToken && typeid(*AToken) == typeid(ThxSpreadSheetListToken); }

// Tells which single tokens hxEvaluateChain may hand out as they are, without calculating them. A
// null token gives false, because each of the tests fails on it.
bool StandsForItself(ThxSpreadSheetFormulaToken* AToken)
{
  return dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(AToken) || dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(AToken) ||
         IsUnionList(AToken);
}

// The members of a union: its holders that hold a chain.
std::vector<ThxSpreadSheetFormulaToken*> UnionMembers(ThxSpreadSheetListToken* AList)
{
  std::vector<ThxSpreadSheetFormulaToken*> members;
  // Holders without children are skipped and take no number: if the second of three holders is
  // empty, the third is area 2.
  for (ThxSpreadSheetFormulaToken* holder = AList->FirstChild(); holder; holder = holder->Next())
    if (holder->HasChildren())
      members.push_back(holder->FirstChild());
  return members;
}

ThxArgumentToken ResolveChain(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AChain)
{
  // An array that is followed by further tokens is answered with #N/A instead of being calculated;
  // a lone array, and a null chain too, goes on to hxEvaluateChain.
  if (AChain && AChain->Next() && dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(AChain)) {
    ThxArgumentToken result;
    result.Error = ecNA;
    return result;
  }
  return hxEvaluateChain(AResult, AChain);
}

ThxSpreadSheetReference Absolute(int AIndex) { return ThxSpreadSheetReference::Create(AIndex, true); }


}  // namespace

// The type of AValue picks the overload. This one keeps the full precision of ToNumber, the double
// one rounds at the end.
bool ReadNumber(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex, long double& AValue)
{
  Variant value;
  return Finish(AResult, AResult.ExtractNumericParameter(value, AParams, AIndex), value, AValue);
}

bool ReadNumber(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex, double& AValue)
{
  Variant value;
  return Finish(AResult, AResult.ExtractNumericParameter(value, AParams, AIndex), value, AValue);
}

bool ReadNumberWithoutBoolean(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                              long double& AValue)
{
  Variant value;
  return Finish(AResult, AResult.ExtractNumericParameterWithoutBoolean(value, AParams, AIndex), value, AValue);
}

bool ReadNumberWithoutBoolean(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                              double& AValue)
{
  Variant value;
  return Finish(AResult, AResult.ExtractNumericParameterWithoutBoolean(value, AParams, AIndex), value, AValue);
}

bool ReadNumberDef(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                   long double ADefaultIfNull, long double& AValue)
{
  Variant value;
  // The default travels inside a Variant as a double, so it is rounded to that precision even
  // though the result is a long double.
  return Finish(AResult,
                AResult.ExtractNumericParameterDef(value, Variant(static_cast<double>(ADefaultIfNull)), AParams, AIndex),
                value, AValue);
}

// Takes two defaults, first for an argument that does not exist, then for one that is empty.
// Swapping them compiles without complaint.
bool ReadNumberDef(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                   long double ADefaultIfNoExist, long double ADefaultIfNull, long double& AValue)
{
  Variant value;
  return Finish(AResult,
                AResult.ExtractNumericParameterDef(value, Variant(static_cast<double>(ADefaultIfNoExist)),
                                                   Variant(static_cast<double>(ADefaultIfNull)), AParams, AIndex),
                value, AValue);
}

bool ReadNumberDef(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                   double ADefaultIfNoExist, double ADefaultIfNull, double& AValue)
{
  Variant value;
  return Finish(AResult,
                AResult.ExtractNumericParameterDef(value, Variant(ADefaultIfNoExist), Variant(ADefaultIfNull), AParams, AIndex),
                value, AValue);
}

bool ReadOptionalNumber(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                        long double ADefault, long double& AValue)
{
  // Uses one default for both cases, so an argument left out and one left empty mean the same.
  return ReadNumberDef(AResult, AParams, AIndex, ADefault, ADefault, AValue);
}

bool ReadNumberDefWithoutBoolean(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                                 double ADefault, double& AValue)
{
  Variant value;
  return Finish(AResult, AResult.ExtractNumericParameterDefWithoutBoolean(value, Variant(ADefault), AParams, AIndex), value,
                AValue);
}

// Tests the first two arguments only, and answers #N/A when one of them is omitted or is an empty
// cell.
bool BothPresent(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams)
{
  Variant value;
  // An empty cell reads as Empty, an omitted argument as Null.
  for (int i = 0; i < 2; ++i)
    if (AResult.ParameterIsNull(value, AParams, i) || (AResult.Validate() && value.IsEmpty())) {
      AResult.SetError(ecNA);
      return false;
    }
  // An error found while reading an argument is not taken for absence; it makes Validate false
  // here, and the caller stops with it.
  return AResult.Validate();
}
bool TryTextToDateValue(const QString& AText, const ThxSpreadSheetFormatSettings& ASettings, double& AValue)
{
  TDateTime value = 0;
  // Blank text is turned away before parsing, and a parsed value must be above 0. AValue is
  // written only on success.
  if (AText.trimmed().isEmpty() || !hxSpreadSheetTryStrToDateTime(AText, value, ASettings) || !(value > 0))
    return false;
  AValue = value;
  return true;
}
// Takes a date in three ways, tried in order: a value that is not text is a serial number, text
// that converts to a number is a serial too, and other text is parsed as a date. Serials are
// converted from the workbook's date system, and negative ones give #NUM!.
bool ReadDateValue(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                   bool AWithoutBoolean, double& AValue)
{
  Variant value;
  bool canConvert = false;
  if (!AResult.ExtractParameter(value, canConvert, AParams, AIndex))
    return false;
  const ThxSpreadSheetDateTimeSystem system = AResult.FormatSettings().DateTimeSystem();
  if (value.Kind() != vkString) {
    Variant number = value;
    // The conversion works on a copy, and in the text case below that copy matters, since the
    // original text is still needed for parsing when the conversion fails.
    double serial;
    if (!AResult.ConvertToNumeric(number, canConvert, AWithoutBoolean) || !Finish(AResult, true, number, serial))
      return false;
    if (serial < 0) {
      AResult.SetError(ecNUM);
      return false;
    }
    AValue = hxSpreadSheetDateTimeFromSystem(system, serial);
    return true;
  }
  // A numeric text is a serial when the argument may be converted; otherwise a text date.
  Variant number = value;
  double serial;
  // Calls ToNumber directly instead of Finish, because text that is no number must not end in
  // #VALUE! yet; it may still be a date.
  if (AResult.ConvertToNumeric(number, canConvert, AWithoutBoolean) && ToNumber(number, serial)) {
    if (serial < 0) {
      AResult.SetError(ecNUM);
      return false;
    }
    AValue = hxSpreadSheetDateTimeFromSystem(system, serial);
    return true;
  }
  double date;
  // In the 1904 system a date before that system's first day has no serial, so it falls through to
  // #VALUE!.
  if (TryTextToDateValue(value.ToString(), AResult.FormatSettings(), date) &&
      (system != dts1904 || date >= hxSpreadSheet1904DateOffset)) {
    // Clears an error that the failed numeric attempt may have left; otherwise a good date would
    // still show as an error.
    AResult.SetError(ecNone);
    // Outside the 1904 system dates up to 60 move down by one: 60 becomes 59 and 1 becomes 0,
    // while 61 stays 61.
    AValue = system != dts1904 && date <= 60 ? date - 1 : date;
    return true;
  }
  AResult.SetError(ecValue);
  return false;
}
bool ReadDateOnly(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex, double& AValue)
{
  Variant value;
  if (!AResult.ExtractParameter(value, AParams, AIndex))
    return false;
  double number;
  // Accepts nothing but text that is a date and not a number, so "45000" gives #VALUE! here
  // although ReadDateValue takes such text as a serial when it may be converted. The date is
  // stored as parsed, without the shift that ReadDateValue makes up to 60.
  if (value.Kind() == vkString && !hxTryStrToFloat(value.ToString().trimmed(), AResult.FormatSettings().Data(), number) &&
      TryTextToDateValue(value.ToString(), AResult.FormatSettings(), AValue))
    return true;
  AResult.SetError(ecValue);
  return false;
}
bool IsPresent(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  if (!ThxSpreadSheetFormulaResult::ParameterExists(AParams, AIndex))
    return false;
  Variant value;
  // An argument whose reading fails with an error counts as present, so the caller goes on to read
  // it and meets the error there.
  return !(AResult.ParameterIsNull(value, AParams, AIndex) && AResult.Validate());
}

// Joins calculations that return a code to the error in AResult, so a caller can write the push as
// the body of an if.
bool Succeeded(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaErrorCode ACode)
{
  if (ACode == ecNone)
    return true;
  AResult.SetError(ACode);
  return false;
}

void PushNumber(ThxSpreadSheetFormulaResult& AResult, long double AValue)
{
  // The range is tested before the cast, because a long double can hold finite values far beyond
  // DBL_MAX that no double can represent.
  if (!std::isfinite(AValue) || std::fabs(AValue) > DBL_MAX) {
    AResult.SetError(ecNUM);
    return;
  }
  // Negative zero compares equal to zero and is replaced by plain 0. FV with all arguments 0
  // produces such a negative zero.
  AResult.AddValue(AValue == 0.0L ? 0.0 : static_cast<double>(AValue));
}

void PushInteger(ThxSpreadSheetFormulaResult& AResult, long double AValue)
{
  // Below this bound, just under 2^63, the cast fits and drops any fraction toward zero, so -2.7
  // becomes -2. Larger values go on as floating-point numbers. NaN fails the comparison and
  // reaches PushNumber, which reports #NUM!.
  if (std::fabs(AValue) < 9.2233720368547758e18L)
    AResult.AddValue(Variant::FromInt64(static_cast<qint64>(AValue)));
  else
    PushNumber(AResult, AValue);
}

void PushArray(ThxSpreadSheetFormulaResult& AResult, int ARows, int AColumns, const std::vector<Variant>& AValues,
               const std::vector<ThxSpreadSheetFormulaErrorCode>& AErrors)
{
  hxPushArray(AResult, ARows, AColumns, [&](int ARow, int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) {
    // The vectors are laid out row by row: with 3 columns, row 1 and column 2 are at index 5.
    const size_t index = size_t(ARow) * size_t(AColumns) + size_t(AColumn);
    // AErrors may be shorter than the array or empty, and positions it lacks count as free of
    // errors. A position without a value keeps the empty Variant it came with.
    AErrorCode = index < AErrors.size() ? AErrors[index] : ecNone;
    if (AErrorCode == ecNone && index < AValues.size())
      AValue = AValues[index];
  });
}

ThxArgumentToken hxEvaluateArrayArgument(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex,
                                         bool AAsArray)
{
  ThxArgumentToken argument;
  ThxSpreadSheetFormulaToken* param = ThxSpreadSheetFormulaResult::GetParam(AParams, AIndex);
  ThxSpreadSheetFormulaToken* chain = param ? param->FirstChild() : nullptr;
  // A missing or empty argument comes back with no token and no error set here, which differs from
  // hxEvaluateArgument, where an absent argument is #N/A.
  if (!chain || dynamic_cast<ThxSpreadSheetFormulaNullToken*>(chain))
    return argument;
  // A lone reference or array is handed out as it stands in the formula, so nothing is calculated
  // and Scratch stays empty. A union is not included and goes through evaluation.
  if (!chain->Next() &&
      (dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(chain) || dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(chain))) {
    argument.Token = chain;
    return argument;
  }
  if (!AResult.Owner()) {
    argument.Error = ecValue;
    return argument;
  }
  // The result is stored in the argument because Token is its last item. AAsArray chooses between
  // the two evaluations that the owner offers.
  argument.Scratch = AAsArray ? AResult.Owner()->EvaluateTokensAsArray(chain) : AResult.Owner()->EvaluateTokens(chain);
  if (!argument.Scratch->Validate())
    argument.Error = argument.Scratch->ErrorCode();
  else if (!(argument.Token = argument.Scratch->LastItem()))
    argument.Error = ecValue;
  return argument;
}


ThxSpreadSheetFormulaReferenceToken* ThxArgumentToken::Reference() const
{
  return Ok() ? dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(Token) : nullptr;
}

ThxSpreadSheetFormulaArrayToken* ThxArgumentToken::Array() const
{
  return Ok() ? dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(Token) : nullptr;
}

ThxSpreadSheetListToken* ThxArgumentToken::Union() const
{
  // The exact type has just been tested, so the static cast cannot meet another class.
  return Ok() && IsUnionList(Token) ? static_cast<ThxSpreadSheetListToken*>(Token) : nullptr;
}

ThxArgumentToken hxEvaluateChain(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AChain)
{
  ThxArgumentToken result;
  // This is also how an omitted argument arrives from hxEvaluateArgument.
  if (!AChain) {
    result.Error = ecNA;
    return result;
  }
  // The shortcut needs a single token. With more tokens after it, the first is just an operand and
  // the whole chain has to be calculated.
  if (!AChain->Next() && StandsForItself(AChain)) {
    result.Token = AChain;
    return result;
  }
  // The chain is calculated into a result of its own, so its values and errors do not mix with
  // those already in AResult.
  result.Scratch = std::make_unique<ThxSpreadSheetFormulaResult>(AResult.Owner());
  hxSpreadSheetCalculateTokens(AChain, *result.Scratch);
  if (!result.Scratch->Validate())
    result.Error = result.Scratch->ErrorCode();
  else if (!(result.Token = result.Scratch->LastItem()))
    result.Error = ecValue;
  else if (dynamic_cast<ThxSpreadSheetFormulaDefinedNameToken*>(result.Token)) {
    // A defined name yielded by a function (INDIRECT) stands for what the name refers to.
    ThxArgumentToken named;
    // The name token lives in the first scratch result, so that result is kept in Outer while the
    // name is calculated into a second one. Moving the pointer does not move the object, and
    // result.Token stays valid for the call below.
    named.Outer = std::move(result.Scratch);
    named.Scratch = std::make_unique<ThxSpreadSheetFormulaResult>(AResult.Owner());
    result.Token->Calculate(*named.Scratch);
    if (!named.Scratch->Validate())
      named.Error = named.Scratch->ErrorCode();
    else if (!(named.Token = named.Scratch->LastItem()))
      named.Error = ecValue;
    return named;
  }
  return result;
}

ThxArgumentToken hxEvaluateArgument(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  ThxSpreadSheetFormulaToken* param =
      ThxSpreadSheetFormulaResult::ParameterExists(AParams, AIndex) ? ThxSpreadSheetFormulaResult::GetParam(AParams, AIndex) : nullptr;
  // A missing argument becomes a null chain and therefore #N/A.
  return hxEvaluateChain(AResult, param ? param->FirstChild() : nullptr);
}

ThxArgumentToken hxResolveReferenceArgument(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
                                            int AIndex)
{
  ThxSpreadSheetFormulaToken* param =
      ThxSpreadSheetFormulaResult::ParameterExists(AParams, AIndex) ? ThxSpreadSheetFormulaResult::GetParam(AParams, AIndex) : nullptr;
  // Differs from hxEvaluateArgument in one case: an array followed by more tokens is refused by
  // ResolveChain instead of calculated.
  return ResolveChain(AResult, param ? param->FirstChild() : nullptr);
}

// Picks one area of an argument by its number, counted from 1, and takes over the argument.
// Something that is not a union has exactly one area, so for it any number but 1 gives #REF!.
ThxArgumentToken hxPickArea(ThxSpreadSheetFormulaResult& AResult, ThxArgumentToken&& AArgument, int AArea)
{
  ThxArgumentToken result;
  if (!AArgument.Ok()) {
    // An argument can fail without an error code, by having no token; #VALUE! stands in for it.
    result.Error = AArgument.Error != ecNone ? AArgument.Error : ecValue;
    return result;
  }
  if (ThxSpreadSheetListToken* list = AArgument.Union()) {
    const std::vector<ThxSpreadSheetFormulaToken*> members = UnionMembers(list);
    // Checked before indexing; a union without usable members has no valid number at all.
    if (AArea < 1 || AArea > int(members.size())) {
      result.Error = ecRefErr;
      return result;
    }
    result = ResolveChain(AResult, members[size_t(AArea - 1)]);
    // The member may point into tokens that the union's scratch result holds, so that result is
    // kept in Outer. This comes after the assignment above, which would overwrite it.
    result.Outer = std::move(AArgument.Scratch);
    return result;
  }
  if (AArea != 1) {
    result.Error = ecRefErr;
    return result;
  }
  return std::move(AArgument);
}

// Counts the areas of an argument and checks each one on the way. ACount is the final number only
// when true is returned, since a bad member stops the loop with the areas before it already
// counted.
bool hxCountAreas(ThxSpreadSheetFormulaResult& AResult, const ThxArgumentToken& AArgument, int& ACount)
{
  ACount = 0;
  if (!AArgument.Ok()) {
    AResult.SetError(AArgument.Error != ecNone ? AArgument.Error : ecValue);
    return false;
  }
  ThxSpreadSheetListToken* list = AArgument.Union();
  if (!list) {
    // Anything that is not a union counts as one area, whatever kind of token it is.
    ACount = 1;
    return true;
  }
  for (ThxSpreadSheetFormulaToken* member : UnionMembers(list)) {
    const ThxArgumentToken area = ResolveChain(AResult, member);
    if (!area.Ok()) {
      AResult.SetError(area.Error != ecNone ? area.Error : ecValue);
      return false;
    }
    // Inside a union the rule is stricter: a member must resolve to a reference, an array or a
    // defined name, so a plain number there gives #N/A.
    if (!area.Reference() && !area.Array() && !dynamic_cast<ThxSpreadSheetFormulaDefinedNameToken*>(area.Token)) {
      AResult.SetError(ecNA);
      return false;
    }
    ++ACount;
  }
  return true;
}

void hxPushArgumentToken(ThxSpreadSheetFormulaResult& AResult, ThxArgumentToken& AArgument)
{
  bool owned = false;
  // Without a scratch result the token belongs to the formula, and owned stays false. Otherwise
  // the scratch result gives the token up and reports whether ownership comes with it, which
  // decides between AddTemporary and Add.
  if (AArgument.Scratch)
    AArgument.Scratch->ExtractToken(AArgument.Token, owned);
  if (owned)
    AResult.AddTemporary(AArgument.Token);
  else
    AResult.Add(AArgument.Token);
  // The argument must not refer to the token any longer once it has been handed over.
  AArgument.Token = nullptr;
}

bool hxReferenceArea(ThxSpreadSheetFormulaReferenceToken* AToken, ThxObject*& AView, TRect& AArea)
{
  if (!AToken || !AToken->GetArea(AView, AArea))
    return false;
  // Puts the corners in order, so callers need not handle an area written from its far corner.
  // Input and output are the same rectangle.
  hxSpreadSheetNormalizeArea(AArea, AArea);
  return true;
}

void hxPushReference(ThxSpreadSheetFormulaResult& AResult, ThxObject* AView, const TRect& AArea)
{
  // All four bounds are tested before a token is created, so an area moved off the sheet gives
  // #REF! and nothing has to be freed.
  if (!hxSpreadSheetIsValidRowIndex(AArea.Top) || !hxSpreadSheetIsValidRowIndex(AArea.Bottom) ||
      !hxSpreadSheetIsValidColumnIndex(AArea.Left) || !hxSpreadSheetIsValidColumnIndex(AArea.Right)) {
    AResult.SetError(ecRefErr);
    return;
  }
  ThxSpreadSheetFormulaToken* token;
  // A rectangle of one cell becomes a cell reference and anything larger an area reference. The
  // area token takes two links because each is passed with its own ownership.
  if (AArea.Left == AArea.Right && AArea.Top == AArea.Bottom)
    token = new ThxSpreadSheetFormula3DReferenceToken(std::make_unique<ThxSpreadSheet3DReferenceLink>(AView), Absolute(AArea.Top),
                                                      Absolute(AArea.Left));
  else
    token = new ThxSpreadSheetFormula3DAreaReferenceToken(std::make_unique<ThxSpreadSheet3DReferenceLink>(AView),
                                                          std::make_unique<ThxSpreadSheet3DReferenceLink>(AView), Absolute(AArea.Top),
                                                          Absolute(AArea.Left), Absolute(AArea.Bottom), Absolute(AArea.Right));
  AResult.AddTemporary(token);
}

void hxPushArray(ThxSpreadSheetFormulaResult& AResult, int ARows, int AColumns, const ThxArrayItemProc& AItem)
{
  // Multiplied in 64 bits, since 100000 rows by 100000 columns would overflow an int and could
  // slip under the limit.
  if (qint64(ARows) * AColumns > hxSpreadSheetMaxArrayItems)
    return AResult.SetError(ecNUM);
  // Held by a unique_ptr while it is filled, so an exception from AItem frees the unfinished
  // array.
  auto array = std::make_unique<ThxSpreadSheetFormulaArrayToken>();
  ThxSpreadSheetFormulaToken* last = nullptr;
  for (int row = 0; row < ARows; ++row) {
    // Separators stand between rows and not before the first: a 2 by 2 array is item, item,
    // separator, item, item.
    if (row > 0)
      last = ThxSpreadSheetFormulaToken::AddChildAfter(array.get(), last, new ThxSpreadSheetFormulaArrayRowSeparator());
    for (int column = 0; column < AColumns; ++column) {
      Variant value;
      ThxSpreadSheetFormulaErrorCode error = ecNone;
      // The value and error are fresh for each position, so a callback that sets neither yields an
      // empty item.
      AItem(row, column, value, error);
      auto* holder = new ThxSpreadSheetFormulaToken();
      last = ThxSpreadSheetFormulaToken::AddChildAfter(array.get(), last, holder);
      // An error takes the place of the value, and the value is then ignored. Each item sits in a
      // holder token of its own.
      ThxSpreadSheetFormulaToken::AddChild(
          holder, error != ecNone ? static_cast<ThxSpreadSheetFormulaToken*>(new ThxSpreadSheetFormulaErrorValueToken(error))
                                  : new ThxSpreadSheetFormulaVariantToken(value));
    }
  }
  array->SetOwner(AResult.Owner());
  AResult.AddTemporary(array.release());
}

// Reads one item of a token as if it were an array; the value and the error are reset first, so
// nothing from an earlier call remains.
void hxGetArrayItem(ThxSpreadSheetFormulaToken* AToken, int ARow, int AColumn, Variant& AValue,
                    ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AValue = Variant();
  AErrorCode = ecNone;
  const ThxSpreadSheetFormulaTokenDimension dimension = AToken->GetDimension(AErrorCode);
  if (AErrorCode != ecNone)
    return;
  // A single value answers for any position, so asking for row 3, column 2 reads row 0, column 0.
  // Larger tokens are not stretched: a 1 by 3 array asked for row 1 gives #N/A.
  if (dimension.RowCount == 1 && dimension.ColumnCount == 1)
    ARow = AColumn = 0;
  else if (ARow >= dimension.RowCount || AColumn >= dimension.ColumnCount) {
    AErrorCode = ecNA;
    return;
  }
  AToken->GetValueAsArrayItem(ARow, AColumn, AValue, AErrorCode);
}


}  // namespace hxArguments
