// The function call token (parameter kinds, normal calls with their cache, broadcasting over
// arrays, printing) and the defined-name token.
#include "spreadsheet/formulas/formula_function_token.h"

#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/formulas/formula_controller.h"
#include "spreadsheet/formulas/formula_reference_tokens.h"
#include "spreadsheet/formulas/function_registry.h"

#include <cmath>

// ---------------------------------------------------------------------------------------------
// Parameter information

void ThxSpreadSheetFormulaFunctionToken::InitializeParamInfo()
{
  // The work is done once and kept. The number of arguments goes into the result, so they have to
  // be attached before the first call that asks for parameter information.
  if (!FIsDirtyParamInfo) return;
  FIsDirtyParamInfo = false;
  if (!FInformation || !FInformation->ParamInfo) {
    // A maximum of 0 makes ParamKind return before it reads the missing kinds.
    FMaxParamCount = 0;
    return;
  }
  // The kinds are the registry's; arguments past them of a function with an unlimited kind take
  // fpkNonRequiredValue.
  const std::vector<ThxSpreadSheetFunctionParamKind>& kinds = *FInformation->ParamInfo;
  FMaxParamCount = int(kinds.size());
  const bool unlimited = std::any_of(kinds.begin(), kinds.end(),
                                      [](ThxSpreadSheetFunctionParamKind K) { return K == fpkUnlimited || K == fpkNonRequiredUnlimited; });
  const int given = ChildCount();
  // With three declared kinds, one of them unlimited, five arguments raise the maximum to 5, while
  // two arguments leave it at 3.
  if (unlimited && given > FMaxParamCount) FMaxParamCount = given;
}

int ThxSpreadSheetFormulaFunctionToken::MaxParamCount()
{
  InitializeParamInfo();
  return FMaxParamCount;
}

ThxSpreadSheetFunctionParamKind ThxSpreadSheetFormulaFunctionToken::ParamKind(int AIndex)
{
  InitializeParamInfo();
  // This test also protects the dereference below: the maximum is above 0 only when the registry
  // gave a list of kinds.
  if (AIndex < 0 || AIndex >= FMaxParamCount) return fpkNonRequiredValue;
  const std::vector<ThxSpreadSheetFunctionParamKind>& kinds = *FInformation->ParamInfo;
  // With three declared kinds and a maximum raised to 5, indexes 3 and 4 lie past the list and
  // take the default kind.
  return AIndex < int(kinds.size()) ? kinds[size_t(AIndex)] : fpkNonRequiredValue;
}

bool ThxSpreadSheetFormulaFunctionToken::IsBroadcastable(int AIndex)
{
  // Decides whether an array at this position is split into elements, one for each call of the
  // function, or handed over whole. Broadcast asks this for each argument.
  InitializeParamInfo();
  if (AIndex < FMaxParamCount) {
    // An optional unlimited kind stands for further single values (the texts of CONCATENATE), as
    // the positions past the declared kinds do; fpkUnlimited lists values to take together.
    const ThxSpreadSheetFunctionParamKind K = ParamKind(AIndex);
    return K == fpkValue || K == fpkNonRequiredValue || K == fpkNonRequiredUnlimited;
  }
  // Positions past the maximum follow the kind of the last one. Surplus arguments of a function
  // without an unlimited kind are therefore not broadcast and reach the procedure as parsed.
  if (FMaxParamCount <= 0) return false;
  const ThxSpreadSheetFunctionParamKind K = ParamKind(FMaxParamCount - 1);
  return K == fpkUnlimited || K == fpkNonRequiredUnlimited;
}

// Only functions declared to return an array count here. A frkValue function can still produce an
// array through Broadcast, which is why CalculateDimension tests both conditions.
bool ThxSpreadSheetFormulaFunctionToken::IsEnumeration() const { return FInformation && FInformation->ResultKind == frkArray; }

// ---------------------------------------------------------------------------------------------
// Printing

void ThxSpreadSheetFormulaFunctionToken::AddText(std::vector<QString>& AStack)
{
  QString S;
  if (FInformation) {
    const bool writing = FOwner && FOwner->Controller() && FOwner->Controller()->IsWriting();
    // The prefix is added only while the controller is writing, and only for a function that has
    // no token of its own and a positive PrefixID; text made at other times shows the bare name.
    if (writing && FInformation->Token == hxSpreadSheetNoBiffToken && FInformation->PrefixID > 0) S += FInformation->GetPrefix();
    // A function with a NamePtr takes its name from the format settings, the others print the
    // registered name. Without any information only the brackets and the arguments are printed.
    S += FInformation->NamePtr ? FormatSettings().GetFunctionName(*FInformation->NamePtr) : FInformation->Name;
  }
  S += u'(';
  AppendParametersText(S);
  S += u')';
  AStack.push_back(std::move(S));
}

// ---------------------------------------------------------------------------------------------
// Evaluation

// Every function call asks for array constants at every evaluation: operators, functions, values,
// references, names and brackets are none of the plain tokens (lists, arrays, unknown names, the
// holders of parameters), so that only those need a cast.
static bool IsPlainFormulaToken(const ThxSpreadSheetFormulaToken* AToken)
{
  return AToken->ClassTag() == tctOther && AToken->TokenKind() == ftkOther;
}

static bool IsArrayConstantToken(ThxSpreadSheetFormulaToken* AToken)
{
  return IsPlainFormulaToken(AToken) && dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(AToken);
}

static bool ChainContainsArrayConstant(ThxSpreadSheetFormulaToken* AChain)
{
  for (ThxSpreadSheetFormulaToken* T = AChain; T; T = T->Next()) {
    // An array constant anywhere in the chain is enough, also as one operand among several.
    if (IsArrayConstantToken(T)) return true;
    // The children of a list that is no function call are not searched.
    if (!IsPlainFormulaToken(T) || !dynamic_cast<ThxSpreadSheetListToken*>(T)) {
      // A function call is a list too, but its class tag keeps it from counting as plain, so its
      // arguments are searched. In A(B({1,2})) the array is found for A as well as for B, and both
      // broadcast.
      for (ThxSpreadSheetFormulaToken* holder = T->FirstChild(); holder; holder = holder->Next())
        if (ChainContainsArrayConstant(holder->FirstChild()) || IsArrayConstantToken(holder)) return true;
    }
  }
  return false;
}

bool ThxSpreadSheetFormulaFunctionToken::NeedBroadcast() const
{
  // Only functions that yield a single value for single arguments are repeated over elements; the
  // other result kinds get their arrays whole.
  if (!FInformation || FInformation->ResultKind != frkValue) return false;
  // In an array formula this answers yes without looking at the arguments. Broadcast finds out
  // whether there is an array and falls back to a plain call if the result is one by one.
  if (FOwner && FOwner->IsArrayFormula()) return true;
  for (ThxSpreadSheetFormulaToken* holder = FChildFirst; holder; holder = holder->Next())
    if (ChainContainsArrayConstant(holder->FirstChild())) return true;
  return false;
}

// A function's result must be exactly one value or an error; faults become error values.
static void CheckFunctionResult(ThxSpreadSheetFormulaResult& AResult, int ACountBefore)
{
  // An error the procedure has already set is kept as it is.
  if (!AResult.Validate()) return;
  // The result may hold items from before the call, so a procedure that pushed nothing is noticed
  // by comparing counts, not by testing for an empty list.
  if (AResult.Count() <= ACountBefore) {
    AResult.SetError(ecValue);
    return;
  }
  ThxSpreadSheetFormulaToken* last = AResult.LastItem();
  if (auto* AFloat = last->ClassTag() == tctNumeric ? dynamic_cast<ThxSpreadSheetFormulaFloatValueToken*>(last) : nullptr) {
    // An infinite or NaN result is taken off before the error is set, so that no unusable number
    // stays behind it.
    if (!std::isfinite(AFloat->Value())) {
      AResult.Delete(AResult.Count() - 1);
      AResult.SetError(ecNUM);
    }
  } else if (last->ClassTag() == tctVariant) {
    auto* variant = static_cast<ThxSpreadSheetFormulaVariantToken*>(last);
    ThxSpreadSheetFormulaErrorCode AError = ecNone;
    // The check names the error itself, so a variant can end with a code other than ecNUM.
    if (!hxSpreadSheetCheckNumericResult(variant->Value(), AError)) {
      AResult.Delete(AResult.Count() - 1);
      AResult.SetError(AError);
    }
  }
}

void ThxSpreadSheetFormulaFunctionToken::CallProc(ThxSpreadSheetFormulaResult& AResult)
{
  // A second evaluation in the same calculation answers from the cache without running the
  // procedure. The code is set in both cases, and a value is pushed only when there is no error.
  if (FIsCachedResultPresent) {
    AResult.SetError(FCachedResultErrorCode);
    if (FCachedResultErrorCode == ecNone) AResult.AddValue(FCachedResultValue);
    return;
  }
  // AResult may already hold operands of the surrounding expression; this count separates them
  // from what the procedure adds.
  const int countBefore = AResult.Count();
  FInformation->Proc(AResult, FChildFirst);
  CheckFunctionResult(AResult, countBefore);
  // Results are kept only while the owner is calculating, so an evaluation at other times leaves
  // nothing in the token.
  if (FOwner && FOwner->IsCalculating()) {
    ThxSpreadSheetFormulaToken* last = AResult.Count() > countBefore ? AResult.LastItem() : nullptr;
    // Errors are cached too, so a failing call is not repeated.
    if (!AResult.Validate()) {
      FIsCachedResultPresent = true;
      FCachedResultErrorCode = AResult.ErrorCode();
      FCachedResultValue = Variant();
    } else if (last && last->IsSingleValue() && !last->IsEnumeration() &&
               (last->ClassTag() == tctVariant || last->ClassTag() == tctNumeric ||
                !dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(last))) {  // a reference result must stay one
      Variant value;
      ThxSpreadSheetFormulaErrorCode error = ecNone;
      // Reading the value can itself give an error; it is stored with the value, and later calls
      // then report that error instead.
      last->GetValue(value, error);
      FIsCachedResultPresent = true;
      FCachedResultErrorCode = error;
      FCachedResultValue = value;
    }
  }
}

void ThxSpreadSheetFormulaFunctionToken::ResetCachedResult()
{
  // Until this runs CallProc keeps giving the old result, so it has to come before a recalculation
  // with changed inputs.
  FIsCachedResultPresent = false;
  FCachedResultValue = Variant();
  FCachedResultErrorCode = ecNone;
  ThxSpreadSheetListToken::ResetCachedResult();
}

void ThxSpreadSheetFormulaFunctionToken::Calculate(ThxSpreadSheetFormulaResult& AResult)
{
  // A missing registry entry and an entry without a procedure give the same name error, before any
  // argument is looked at.
  if (!FInformation || !FInformation->Proc) {
    AResult.SetError(ecName);
    return;
  }
  // An array made by Broadcast is not cached, but its fallbacks go through CallProc and so use the
  // cache.
  if (NeedBroadcast())
    Broadcast(AResult);
  else
    CallProc(AResult);
}

void ThxSpreadSheetFormulaFunctionToken::Broadcast(ThxSpreadSheetFormulaResult& AResult)
{
  // Finds the arguments that are arrays, takes the largest row and column counts among them, and
  // runs the procedure once for each element of that size. A column {1;2} with a row {10,20,30}
  // gives 2 rows and 3 columns, so six calls and one array of six values.
  InitializeParamInfo();
  struct TPosition {
    ThxSpreadSheetFormulaToken* Holder;            // the argument as parsed
    ThxSpreadSheetFormulaToken* Source = nullptr;  // the array broadcast over, or nullptr
    // Source may point at a token that belongs to this result, so the result is kept in the
    // position for as long as the broadcast runs.
    std::unique_ptr<ThxSpreadSheetFormulaResult> Evaluated;
    std::unique_ptr<ThxSpreadSheetFormulaToken> FakeHolder;
  };
  std::vector<TPosition> positions;
  const bool inArrayFormula = FOwner && FOwner->IsArrayFormula();
  int rows = 1, columns = 1, index = 0;
  ThxSpreadSheetFormulaErrorCode dimensionError = ecNone;
  for (ThxSpreadSheetFormulaToken* holder = FChildFirst; holder; holder = holder->Next(), ++index) {
    TPosition P{holder, nullptr, nullptr, nullptr};
    ThxSpreadSheetFormulaToken* chain = holder->FirstChild();
    // An empty argument has no chain and is passed on as parsed.
    if (IsBroadcastable(index) && chain) {
      const bool single = !chain->Next();
      // An array constant is split wherever it stands, but a cell area only in an array formula;
      // elsewhere the procedure receives the area itself.
      if (single && (dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(chain) ||
                      (inArrayFormula && dynamic_cast<ThxSpreadSheetFormulaAreaReferenceToken*>(chain)))) {
        P.Source = chain;
      } else if (!single || dynamic_cast<ThxSpreadSheetFormulaFunctionToken*>(chain) ||
                 dynamic_cast<ThxSpreadSheetFormulaParenthesesToken*>(chain)) {
        // An expression, a nested call or a bracket shows only after evaluation whether it yields
        // an array. If it does not, Source stays null and the procedure gets the parsed chain.
        P.Evaluated = FOwner->EvaluateTokens(chain);
        // A failed argument becomes an array of one error element. The error then reaches the
        // procedure as an argument instead of ending the broadcast here.
        if (!P.Evaluated->Validate()) {
          // The code has to be read before Clear empties the result.
          ThxSpreadSheetFormulaErrorCode error = P.Evaluated->ErrorCode();
          P.Evaluated->Clear();
          auto* array = new ThxSpreadSheetFormulaArrayToken();
          auto* element = new ThxSpreadSheetFormulaToken();
          ThxSpreadSheetFormulaToken::AddChild(element, new ThxSpreadSheetFormulaErrorValueToken(error));
          ThxSpreadSheetFormulaToken::AddChild(array, element);
          P.Evaluated->AddTemporary(array);
          P.Source = array;
        } else if (P.Evaluated->Count() > 0 &&
                   (dynamic_cast<ThxSpreadSheetFormulaArrayToken*>(P.Evaluated->LastItem()) ||
                    (inArrayFormula && dynamic_cast<ThxSpreadSheetFormulaAreaReferenceToken*>(P.Evaluated->LastItem())))) {
          P.Source = P.Evaluated->LastItem();
        }
      }
      if (P.Source) {
        ThxSpreadSheetFormulaErrorCode error = ecNone;
        ThxSpreadSheetFormulaTokenDimension D = P.Source->GetDimension(error);
        // The first dimension error wins, while the remaining arguments are still examined.
        if (error != ecNone && dimensionError == ecNone) dimensionError = error;
        rows = std::max(rows, D.RowCount);
        columns = std::max(columns, D.ColumnCount);
      }
    }
    positions.push_back(std::move(P));
  }
  // The product is taken in 64 bits because it can exceed an int: 1048576 rows by 16384 columns
  // make 17179869184 elements.
  if (dimensionError == ecNone && qint64(rows) * columns > hxSpreadSheetMaxArrayItems) dimensionError = ecNUM;
  if (dimensionError != ecNone) {
    CallProc(AResult);
    // A result that still validates has just received a value from CallProc, so there is an item
    // to remove before the dimension error takes its place.
    if (AResult.Validate()) AResult.Delete(AResult.Count() - 1);
    AResult.SetError(dimensionError);
    return;
  }
  // One element needs no array: the plain call works on the parsed arguments and can use the
  // cache.
  if (rows == 1 && columns == 1) {
    CallProc(AResult);
    return;
  }
  // Per-position holders: array positions get one element at a time, the others show the
  // argument chain as parsed without taking it from its holder (the tree keeps its shape while
  // it is evaluated: formulas of one shape share it). Let go below, also on an exception.
  struct TBorrow {
    std::vector<TPosition>& Positions;
    // The guard is declared after the positions and so is destroyed before them, while all the
    // holders still exist.
    ~TBorrow()
    {
      // These holders only borrow their chain. Clearing the pointer keeps their destruction from
      // reaching the parsed arguments.
      for (TPosition& P : Positions)
        if (!P.Source && P.FakeHolder) P.FakeHolder->FChildFirst = nullptr;
      // Unlink the fake holders from each other before they are freed.
      for (TPosition& P : Positions)
        if (P.FakeHolder) P.FakeHolder->FPrev = P.FakeHolder->FNext = nullptr;
    }
  } borrow{positions};
  ThxSpreadSheetFormulaToken* prev = nullptr;
  for (TPosition& P : positions) {
    P.FakeHolder = std::make_unique<ThxSpreadSheetFormulaToken>();
    P.FakeHolder->FOwner = FOwner;
    P.FakeHolder->FIsDestroyingByParent = true;
    // Array positions start empty and are filled anew for every element.
    if (!P.Source) P.FakeHolder->FChildFirst = P.Holder->FChildFirst;
    // The procedure walks its arguments from holder to holder, so the fake ones are linked in the
    // order of the real ones.
    if (prev) {
      prev->FNext = P.FakeHolder.get();
      P.FakeHolder->FPrev = prev;
    }
    prev = P.FakeHolder.get();
  }
  ThxSpreadSheetFormulaToken* firstFake = positions.empty() ? nullptr : positions.front().FakeHolder.get();
  auto* array = new ThxSpreadSheetFormulaArrayToken();
  // The array is handed to AResult before it is filled; the elements are then added in place.
  AResult.AddTemporary(array);
  ThxSpreadSheetFormulaToken* last = nullptr;
  for (int row = 0; row < rows; ++row) {
    // Separators stand between rows only: 2 rows of 3 give three elements, one separator and three
    // elements. Passing the last token along spares a walk through the array for each insertion.
    if (row > 0) last = ThxSpreadSheetFormulaToken::AddChildAfter(array, last, new ThxSpreadSheetFormulaArrayRowSeparator());
    for (int column = 0; column < columns; ++column) {
      for (TPosition& P : positions) {
        if (!P.Source) continue;
        ThxSpreadSheetFormulaToken* old = P.FakeHolder->FChildFirst;
        // The element of the previous round is freed before the next is made; in the first round
        // there is none.
        ThxSpreadSheetFormulaToken::DestroyTokens(old);
        Variant value;
        ThxSpreadSheetFormulaErrorCode error = ecNone;
        // The loops run to the largest size, so row and column may lie outside a smaller array.
        // Whatever GetValueFromArray answers there, value or error, becomes the argument.
        P.Source->GetValueFromArray(row, column, value, error);
        ThxSpreadSheetFormulaToken* element = error != ecNone ? static_cast<ThxSpreadSheetFormulaToken*>(new ThxSpreadSheetFormulaErrorValueToken(error))
                                                                : new ThxSpreadSheetFormulaVariantToken(value);
        element->FOwner = FOwner;
        ThxSpreadSheetFormulaToken::AddChild(P.FakeHolder.get(), element);
      }
      // Each element has its own result, so an error in one of them stays in its place and the
      // others are still computed.
      ThxSpreadSheetFormulaResult elementResult(FOwner);
      // The procedure is called directly and not through CallProc, whose single cached value would
      // otherwise answer for every element.
      FInformation->Proc(elementResult, firstFake);
      CheckFunctionResult(elementResult, 0);
      Variant value;
      ThxSpreadSheetFormulaErrorCode error = elementResult.ErrorCode();
      if (error == ecNone) {
        value = elementResult.Value();
        // Taking the value can raise an error of its own, so the code is read again afterwards.
        error = elementResult.ErrorCode();
      }
      // Array elements are wrapped in a holder, the same shape as the one-element error array
      // built above.
      auto* holder = new ThxSpreadSheetFormulaToken();
      holder->FOwner = FOwner;
      ThxSpreadSheetFormulaToken* elementToken = error != ecNone ? static_cast<ThxSpreadSheetFormulaToken*>(new ThxSpreadSheetFormulaErrorValueToken(error))
                                                                   : new ThxSpreadSheetFormulaVariantToken(value);
      elementToken->FOwner = FOwner;
      ThxSpreadSheetFormulaToken::AddChild(holder, elementToken);
      last = ThxSpreadSheetFormulaToken::AddChildAfter(array, last, holder);
    }
  }
  // The element tokens of the fake holders go with them.
  for (TPosition& P : positions)
    if (P.Source && P.FakeHolder->FChildFirst) {
      ThxSpreadSheetFormulaToken* old = P.FakeHolder->FChildFirst;
      ThxSpreadSheetFormulaToken::DestroyTokens(old);
    }
}

void ThxSpreadSheetFormulaFunctionToken::CalculateDimension(ThxSpreadSheetFormulaTokenDimension& ADimension,
                                                            ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  // The default answer is one by one, and ordinary functions return it without being run.
  ADimension.SetDimension(1, 1);
  AErrorCode = ecNone;
  if (!FOwner || !FInformation || !FInformation->Proc) return;
  if (!IsEnumeration() && !NeedBroadcast()) return;
  ThxSpreadSheetFormulaResult result(FOwner);
  // The size of an array result is known only by computing it, so this performs the whole call. A
  // failure leaves the size at one by one and reports the code.
  Calculate(result);
  if (!result.Validate()) {
    AErrorCode = result.ErrorCode();
    return;
  }
  if (result.Count() > 0) ADimension = result.LastItem()->GetDimension(AErrorCode);
}

bool ThxSpreadSheetFormulaFunctionToken::ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                                                      ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  if (!FOwner) {
    // Without an owner nothing can be evaluated, so the callback is not called at all.
    AErrorCode = ecValue;
    return false;
  }
  ThxSpreadSheetFormulaResult result(FOwner);
  Calculate(result);
  if (!result.Validate()) {
    AErrorCode = result.ErrorCode();
    return false;
  }
  // An array or other enumerable result hands each of its values to the callback; a single value
  // is passed once by the code below.
  if (result.Count() > 0 && result.LastItem()->IsEnumeration()) return result.LastItem()->ForEachValue(AProc, AData, AErrorCode);
  Variant value = result.Value();
  AErrorCode = result.ErrorCode();
  // The callback also runs when taking the value gave an error. The walk succeeds only if the
  // callback agrees and no error remains.
  return AProc(value, true, AErrorCode, nullptr, AData) && AErrorCode == ecNone;
}

void ThxSpreadSheetFormulaFunctionToken::GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  if (!FOwner) {
    // AValue is left as the caller had it; only the code tells that there is no result.
    AErrorCode = ecValue;
    return;
  }
  ThxSpreadSheetFormulaResult result(FOwner);
  Calculate(result);
  // The value is taken first because doing so can change the error code read on the next line.
  AValue = result.Value();
  AErrorCode = result.ErrorCode();
}

// ---------------------------------------------------------------------------------------------
// Defined names

namespace {
// Names that refer to themselves (directly or through others) must not recurse without end.
int GDefinedNameDepth = 0;
// The depth counts names nested in one another across all formulas, so 32 levels are evaluated and
// the 33rd is refused.
constexpr int hxMaxDefinedNameDepth = 32;

struct TDefinedNameGuard {
  bool Allowed;
  TDefinedNameGuard() : Allowed(++GDefinedNameDepth <= hxMaxDefinedNameDepth) {}
  // A refused guard has raised the count as well, so it is lowered in every case and returns to 0
  // when the outermost name is done.
  ~TDefinedNameGuard() { --GDefinedNameDepth; }
};
}  // namespace

ThxSpreadSheetFormulaDefinedNameToken::ThxSpreadSheetFormulaDefinedNameToken(
    const QString& AValue, std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> ALink)
  : ThxSpreadSheetFormulaStringValueToken(AValue), FLink(std::move(ALink))
{
  if (FLink) FLink->SetOwner(this);
}

ThxSpreadSheetCustomFormula* ThxSpreadSheetFormulaDefinedNameToken::DefinedName() const
{
  // Names are looked up through the host, so a formula without a controller or host resolves none
  // and Calculate reports ecName.
  if (!FOwner || !FOwner->Controller() || !FOwner->Controller()->Host()) return nullptr;
  IhxSpreadSheetFormulaControllerHost* host = FOwner->Controller()->Host();
  IhxSpreadSheetFormula* formula = nullptr;
  if (FLink) {
    ThxObject* scope = FLink->ActualData();
    // A link whose sheet can't be had resolves to nothing; it doesn't fall back to a workbook name
    // of the same caption.
    if (!scope) return nullptr;
    formula = host->FindDefinedName(FValue, scope);
  } else {
    // The sheet's own name is tried first and hides a workbook name of the same caption.
    if (FOwner->View()) formula = host->FindDefinedName(FValue, FOwner->View());
    if (!formula) formula = host->FindDefinedName(FValue, nullptr);
  }
  return dynamic_cast<ThxSpreadSheetCustomFormula*>(formula);
}

void ThxSpreadSheetFormulaDefinedNameToken::AddText(std::vector<QString>& AStack)
{
  AStack.push_back(FLink ? FLink->ToString() + FValue : FValue);
}

void ThxSpreadSheetFormulaDefinedNameToken::Calculate(ThxSpreadSheetFormulaResult& AResult)
{
  TDefinedNameGuard guard;
  ThxSpreadSheetCustomFormula* formula = DefinedName();
  // A name that is not found and a name whose formula carries an error look the same to the
  // caller.
  if (!formula || formula->ErrorCode() != ecNone) {
    AResult.SetError(ecName);
    return;
  }
  // A name defined through itself comes back here until the limit is passed, and the resulting
  // error travels out through the nested evaluations.
  if (!guard.Allowed) {
    AResult.SetError(ecValue);
    return;
  }
  // Relative references of the name count from the cell that uses it.
  AResult.AddResultValue(FOwner ? formula->EvaluateTokensAt(FOwner->AnchorRow(), FOwner->AnchorColumn())
                                : formula->EvaluateTokens(formula->Tokens()));
}

void ThxSpreadSheetFormulaDefinedNameToken::GetValue(Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  ThxSpreadSheetFormulaResult result(FOwner);
  Calculate(result);
  AErrorCode = result.ErrorCode();
  // On an error AValue keeps what the caller had. Otherwise the code is read once more, since
  // taking the value can change it.
  if (result.Validate()) {
    AValue = result.Value();
    AErrorCode = result.ErrorCode();
  }
}

void ThxSpreadSheetFormulaDefinedNameToken::CalculateDimension(ThxSpreadSheetFormulaTokenDimension& ADimension,
                                                               ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  ThxSpreadSheetFormulaResult result(FOwner);
  Calculate(result);
  AErrorCode = result.ErrorCode();
  // One by one is the answer for a failed or empty result; otherwise the last item decides.
  ADimension.SetDimension(1, 1);
  if (result.Validate() && result.Count() > 0) ADimension = result.LastItem()->GetDimension(AErrorCode);
}

bool ThxSpreadSheetFormulaDefinedNameToken::ForEachValue(ThxSpreadSheetForEachCallBack AProc, ThxSpreadSheetForEachData* AData,
                                                         ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  ThxSpreadSheetFormulaResult result(FOwner);
  Calculate(result);
  if (!result.Validate()) {
    AErrorCode = result.ErrorCode();
    return false;
  }
  // Every item of the result is walked, not just the last, and the first that returns false ends
  // the walk. An empty result succeeds without a callback.
  for (int I = 0; I < result.Count(); ++I)
    if (!result.Items(I)->ForEachValue(AProc, AData, AErrorCode)) return false;
  return true;
}

void ThxSpreadSheetFormulaDefinedNameToken::EnumReferences(const ThxSpreadSheetEnumReferencesProc& AProc, bool AProcessDefinedNames)
{
  if (!AProcessDefinedNames) return;
  TDefinedNameGuard guard;
  // Past the limit the walk ends quietly. Without this, a name that refers to itself would be
  // followed without end.
  if (!guard.Allowed) return;
  if (ThxSpreadSheetCustomFormula* formula = DefinedName()) formula->EnumReferences(AProc, true);
}

bool ThxSpreadSheetFormulaDefinedNameToken::UpdateValue(const QString& AOldName, const QString& ANewName, ThxObject* AScope)
{
  // Returns true only when the token was changed, so every mismatch below leaves the text alone.
  if (!hxSpreadSheetSameText(FValue, AOldName)) return false;
  if (FLink) {
    // A linked token follows only a rename in the sheet it is linked to. A workbook rename has a
    // null AScope and never matches.
    if (!FLink->Data() || FLink->Data() != AScope) return false;
  } else if (FOwner) {
    // A name written without a sheet follows the rename only when it resolves to the renamed
    // name: a sheet-level name is seen from its own sheet only, and a workbook-level one is
    // hidden on a sheet that has a name of the same caption.
    if (AScope && FOwner->View() != AScope) return false;
    IhxSpreadSheetFormulaControllerHost* host = FOwner->Controller() ? FOwner->Controller()->Host() : nullptr;
    // If both the sheet and the workbook have a name Rate, renaming the workbook's leaves this
    // token alone, since it means the sheet's. The lookup uses the old caption, so the sheet's
    // name must still be found under it.
    if (!AScope && host && FOwner->View() && host->FindDefinedName(AOldName, FOwner->View())) return false;
  }
  FValue = ANewName;
  return true;
}

bool ThxSpreadSheetFormulaDefinedNameToken::UpdateScope(const QString& AName, ThxObject* AOldScope, ThxObject* ANewScope)
{
  // A token without a link is never changed here: its scope comes from the sheet it stands on.
  if (!FLink || !FLink->Data() || FLink->Data() != AOldScope || !hxSpreadSheetSameText(FValue, AName)) return false;
  // With a new sheet the link is kept and redirected. Without one it is dropped, and from then on
  // the name is looked up on the formula's own sheet first and then in the workbook.
  if (ANewScope)
    FLink->SetData(ANewScope);
  else
    FLink.reset();
  return true;
}

// ---------------------------------------------------------------------------------------------

bool hxSpreadSheetTreeCallsFunctionWithoutProcedure(ThxSpreadSheetFormulaToken* AChain)
{
  for (ThxSpreadSheetFormulaToken* T = AChain; T; T = T->Next()) {
    // The function token sets this tag in its constructor, which is what the unchecked cast below
    // relies on.
    if (T->ClassTag() == tctFunction)
      if (auto* function = static_cast<ThxSpreadSheetFormulaFunctionToken*>(T); function->Information() && !function->Information()->IsValid())
        return true;
    // A function the registry does not know (a later version's, an add-in's) has none either.
    if (T->ClassTag() == tctOther && dynamic_cast<ThxSpreadSheetFormulaUnknownFunctionToken*>(T)) return true;
    // Going down through first children covers argument holders as well as nested calls, so a
    // function at any depth is found.
    if (T->FirstChild() && hxSpreadSheetTreeCallsFunctionWithoutProcedure(T->FirstChild())) return true;
  }
  return false;
}

bool hxSpreadSheetTreeContainsFunction(ThxSpreadSheetFormulaToken* AChain, int AToken)
{
  for (ThxSpreadSheetFormulaToken* T = AChain; T; T = T->Next()) {
    // A call without registry information matches no token, but its arguments are still searched
    // below.
    if (auto* function = dynamic_cast<ThxSpreadSheetFormulaFunctionToken*>(T))
      if (function->Information() && function->Information()->Token == AToken) return true;
    if (T->FirstChild() && hxSpreadSheetTreeContainsFunction(T->FirstChild(), AToken)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Copies

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaDefinedNameToken::NewCopy() const
{
  // An object of a derived class would lose its own part in such a copy, so it gets nullptr
  // instead.
  if (!hxSpreadSheetIsExactly<ThxSpreadSheetFormulaDefinedNameToken>(*this)) return nullptr;
  return new ThxSpreadSheetFormulaDefinedNameToken(FValue, hxSpreadSheetCopyLink(FLink.get()));
}

bool ThxSpreadSheetFormulaDefinedNameToken::SameContent(const ThxSpreadSheetFormulaToken& AOther) const
{
  // The cast is unchecked: the caller must pass a token of this same class.
  const auto& other = static_cast<const ThxSpreadSheetFormulaDefinedNameToken&>(AOther);
  // Captions are compared exactly here, whereas UpdateValue uses hxSpreadSheetSameText.
  return FValue == other.FValue && hxSpreadSheetSameLinks(FLink.get(), other.FLink.get());
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetFormulaFunctionToken::NewCopy() const
{
  // The copy shares the registry entry, which the token doesn't own. The arguments are not copied
  // here, and the cache and parameter information start afresh.
  return hxSpreadSheetIsExactly<ThxSpreadSheetFormulaFunctionToken>(*this) ? new ThxSpreadSheetFormulaFunctionToken(FInformation) : nullptr;
}

bool ThxSpreadSheetFormulaFunctionToken::SameContent(const ThxSpreadSheetFormulaToken& AOther) const
{
  // Only the registry entry is compared, so two calls of one function are equal here whatever
  // their arguments are.
  return FInformation == static_cast<const ThxSpreadSheetFormulaFunctionToken&>(AOther).FInformation;
}
