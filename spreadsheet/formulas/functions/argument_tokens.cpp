/*
 * Turns a function's argument into one token that can be examined as a reference, an array or a
 * union, and puts references and arrays back into a result. Evaluation uses the formula's own
 * token when that is enough, else it calculates into a scratch result that travels with the
 * argument, because the token lives there. Areas of a union are picked or counted by resolving its
 * members the same way. Failures travel as error codes in the argument until a caller reports
 * them.
 */
#include "spreadsheet/formulas/functions/argument_tokens.h"

#include <typeinfo>

namespace hxArgumentTokens {

namespace {

// Compares the exact type: a token of a class derived from ThxSpreadSheetListToken is not a union,
// though a dynamic_cast would accept it.
bool IsUnionList(ThxSpreadSheetFormulaToken* AToken) { return AToken && typeid(*AToken) == typeid(ThxSpreadSheetListToken); }

bool StandsForItself(ThxSpreadSheetFormulaToken* AToken)
{
  return dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(AToken) || dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(AToken) ||
         IsUnionList(AToken);
}

// The members of a union: its holders that hold a chain.
std::vector<ThxSpreadSheetFormulaToken*> UnionMembers(ThxSpreadSheetListToken* AList)
{
  // Empty holders are left out and do not count as areas: with holders for A1, nothing and B2,
  // area 2 is B2.
  std::vector<ThxSpreadSheetFormulaToken*> members;
  for (ThxSpreadSheetFormulaToken* holder = AList->FirstChild(); holder; holder = holder->Next())
    if (holder->HasChildren())
      members.push_back(holder->FirstChild());
  return members;
}

ThxArgumentToken ResolveChain(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AChain)
{
  // An array followed by further tokens is answered with ecNA and not calculated; an array alone
  // passes through as itself.
  if (AChain && AChain->Next() && dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(AChain)) {
    ThxArgumentToken result;
    result.Error = ecNA;
    return result;
  }
  return hxEvaluateChain(AResult, AChain);
}

ThxSpreadSheetReference Absolute(int AIndex) { return ThxSpreadSheetReference::Create(AIndex, true); }

}  // namespace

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
  return Ok() && IsUnionList(Token) ? static_cast<ThxSpreadSheetListToken*>(Token) : nullptr;
}

ThxArgumentToken hxEvaluateChain(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AChain)
{
  ThxArgumentToken result;
  // A missing argument and an empty one both arrive here as a null chain and give ecNA.
  if (!AChain) {
    result.Error = ecNA;
    return result;
  }
  // The formula's own token is used without calculating, so a reference stays a reference instead
  // of becoming its value. Scratch stays empty, which tells hxPushArgumentToken that there is
  // nothing to take over.
  if (!AChain->Next() && StandsForItself(AChain)) {
    result.Token = AChain;
    return result;
  }
  result.Scratch = std::make_unique<ThxSpreadSheetFormulaResult>(AResult.Owner());
  hxSpreadSheetCalculateTokens(AChain, *result.Scratch);
  // Errors are tested first, then an empty result, since a calculation can end without an error
  // and still leave no token.
  if (!result.Scratch->Validate())
    result.Error = result.Scratch->ErrorCode();
  else if (!(result.Token = result.Scratch->LastItem()))
    result.Error = ecValue;
  else if (dynamic_cast<ThxSpreadSheetFormulaDefinedNameToken*>(result.Token)) {
    // A defined name yielded by a function (INDIRECT) stands for what the name refers to.
    ThxArgumentToken named;
    // The name token lives in the first scratch, so that scratch is kept in Outer while the name
    // is calculated into a second one. Moving the pointer does not move the token.
    named.Outer = std::move(result.Scratch);
    named.Scratch = std::make_unique<ThxSpreadSheetFormulaResult>(AResult.Owner());
    result.Token->Calculate(*named.Scratch);
    if (!named.Scratch->Validate())
      named.Error = named.Scratch->ErrorCode();
    else if (!(named.Token = named.Scratch->LastItem()))
      named.Error = ecValue;
    // Only one step is followed: if the name yields another defined name, that token is returned
    // as it is.
    return named;
  }
  return result;
}

ThxArgumentToken hxEvaluateArgument(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams, int AIndex)
{
  // An index past the last parameter becomes a null chain, so callers get ecNA and need not check
  // the count themselves.
  ThxSpreadSheetFormulaToken* param =
      ThxSpreadSheetFormulaResult::ParameterExists(AParams, AIndex) ? ThxSpreadSheetFormulaResult::GetParam(AParams, AIndex) : nullptr;
  return hxEvaluateChain(AResult, param ? param->FirstChild() : nullptr);
}

ThxArgumentToken hxResolveReferenceArgument(ThxSpreadSheetFormulaResult& AResult, ThxSpreadSheetFormulaToken* AParams,
                                            int AIndex)
{
  ThxSpreadSheetFormulaToken* param =
      ThxSpreadSheetFormulaResult::ParameterExists(AParams, AIndex) ? ThxSpreadSheetFormulaResult::GetParam(AParams, AIndex) : nullptr;
  // Unlike hxEvaluateArgument, this refuses an array that has further tokens after it.
  return ResolveChain(AResult, param ? param->FirstChild() : nullptr);
}

ThxArgumentToken hxPickArea(ThxSpreadSheetFormulaResult& AResult, ThxArgumentToken&& AArgument, int AArea)
{
  ThxArgumentToken result;
  if (!AArgument.Ok()) {
    // An argument can fail Ok() without carrying a code; ecValue then stands in, so the failure is
    // not lost.
    result.Error = AArgument.Error != ecNone ? AArgument.Error : ecValue;
    return result;
  }
  if (ThxSpreadSheetListToken* list = AArgument.Union()) {
    const std::vector<ThxSpreadSheetFormulaToken*> members = UnionMembers(list);
    // Areas are numbered from 1: with 3 members, 1 to 3 are accepted and area 3 is members[2],
    // while 0 and 4 give ecRefErr.
    if (AArea < 1 || AArea > int(members.size())) {
      result.Error = ecRefErr;
      return result;
    }
    result = ResolveChain(AResult, members[size_t(AArea - 1)]);
    // The picked member may be a token inside the union, so the scratch that holds a calculated
    // union goes along with the result.
    result.Outer = std::move(AArgument.Scratch);
    return result;
  }
  // An argument that is not a union is a single area, so only number 1 fits.
  if (AArea != 1) {
    result.Error = ecRefErr;
    return result;
  }
  return std::move(AArgument);
}

bool hxCountAreas(ThxSpreadSheetFormulaResult& AResult, const ThxArgumentToken& AArgument, int& ACount)
{
  ACount = 0;
  if (!AArgument.Ok()) {
    AResult.SetError(AArgument.Error != ecNone ? AArgument.Error : ecValue);
    return false;
  }
  ThxSpreadSheetListToken* list = AArgument.Union();
  if (!list) {
    // Anything that is not a union counts as one area; its kind is not checked here, unlike that
    // of a union's members.
    ACount = 1;
    return true;
  }
  for (ThxSpreadSheetFormulaToken* member : UnionMembers(list)) {
    const ThxArgumentToken area = ResolveChain(AResult, member);
    if (!area.Ok()) {
      AResult.SetError(area.Error != ecNone ? area.Error : ecValue);
      return false;
    }
    // A member that resolves to a plain value makes the whole count fail with ecNA. ACount then
    // holds the members counted so far, so it is meaningful only when the method returns true.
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
  // Decides how the token is handed over: AddTemporary when it was taken out of the scratch, Add
  // when it still belongs elsewhere, as the formula's own tokens do. Without a scratch it stays
  // false.
  bool owned = false;
  if (AArgument.Scratch)
    AArgument.Scratch->ExtractToken(AArgument.Token, owned);
  if (owned)
    AResult.AddTemporary(AArgument.Token);
  else
    AResult.Add(AArgument.Token);
  // The token now belongs with AResult, so the argument must not be used for it again.
  AArgument.Token = nullptr;
}

bool hxReferenceArea(ThxSpreadSheetFormulaReferenceToken* AToken, ThxObject*& AView, TRect& AArea)
{
  if (!AToken || !AToken->GetArea(AView, AArea))
    return false;
  hxSpreadSheetNormalizeArea(AArea, AArea);
  return true;
}

void hxPushReference(ThxSpreadSheetFormulaResult& AResult, ThxObject* AView, const TRect& AArea)
{
  // All four edges are checked before a token is made, so an area moved partly off the sheet gives
  // ecRefErr and is not clipped.
  if (!hxSpreadSheetIsValidRowIndex(AArea.Top) || !hxSpreadSheetIsValidRowIndex(AArea.Bottom) ||
      !hxSpreadSheetIsValidColumnIndex(AArea.Left) || !hxSpreadSheetIsValidColumnIndex(AArea.Right)) {
    AResult.SetError(ecRefErr);
    return;
  }
  ThxSpreadSheetFormulaToken* token;
  // An area of one cell becomes a cell reference. Otherwise each corner gets its own link object,
  // since each is handed over as a unique_ptr.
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
  // The items are laid out row by row with a separator between rows: 2 rows of 3 columns give 3
  // holders, a separator and 3 holders, 7 children in all.
  auto array = std::make_unique<ThxSpreadSheetFormulaArrayToken>();
  for (int row = 0; row < ARows; ++row) {
    if (row > 0)
      ThxSpreadSheetFormulaToken::AddChild(array.get(), new ThxSpreadSheetFormulaArrayRowSeparator());
    for (int column = 0; column < AColumns; ++column) {
      // Fresh for each item, so a value or error left by one call cannot reach the next. When
      // AItem sets an error, the value is ignored.
      Variant value;
      ThxSpreadSheetFormulaErrorCode error = ecNone;
      AItem(row, column, value, error);
      auto* holder = new ThxSpreadSheetFormulaToken();
      ThxSpreadSheetFormulaToken::AddChild(array.get(), holder);
      ThxSpreadSheetFormulaToken::AddChild(
          holder, error != ecNone ? static_cast<ThxSpreadSheetFormulaToken*>(new ThxSpreadSheetFormulaErrorValueToken(error))
                                  : new ThxSpreadSheetFormulaVariantToken(value));
    }
  }
  AResult.AddTemporary(array.release());
}

void hxGetArrayItem(ThxSpreadSheetFormulaToken* AToken, int ARow, int AColumn, Variant& AValue,
                    ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AValue = Variant();
  AErrorCode = ecNone;
  const ThxSpreadSheetFormulaTokenDimension dimension = AToken->GetDimension(AErrorCode);
  if (AErrorCode != ecNone)
    return;
  // A single value answers for every position, so it can be combined with a larger array. A single
  // row or column is not repeated: in a 1 by 3 array, row 1 column 0 gives ecNA. Only the upper
  // bounds are tested, so indexes must not be negative.
  if (dimension.RowCount == 1 && dimension.ColumnCount == 1)
    ARow = AColumn = 0;
  else if (ARow >= dimension.RowCount || AColumn >= dimension.ColumnCount) {
    AErrorCode = ecNA;
    return;
  }
  AToken->GetValueAsArrayItem(ARow, AColumn, AValue, AErrorCode);
}

}  // namespace hxArgumentTokens
