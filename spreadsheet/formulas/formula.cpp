// The formula object: text, tokens, anchor, array shape, evaluation and its cached result.
#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/formulas/formula_controller.h"
#include "spreadsheet/formulas/formula_function_token.h"
#include "spreadsheet/formulas/formula_reference_tokens.h"

#include "spreadsheet/core/model/workbook/spreadsheet_block_pool.h"

#include <algorithm>

void* ThxSpreadSheetCustomFormula::operator new(std::size_t ASize)
{
  if (ASize == sizeof(ThxSpreadSheetCustomFormula)) return hxSpreadSheetBlockPool<sizeof(ThxSpreadSheetCustomFormula)>::Allocate();
  return ::operator new(ASize);
}

void ThxSpreadSheetCustomFormula::operator delete(void* APointer, std::size_t ASize) noexcept
{
  if (!APointer) return;
  if (ASize == sizeof(ThxSpreadSheetCustomFormula)) return hxSpreadSheetBlockPool<sizeof(ThxSpreadSheetCustomFormula)>::Free(APointer);
  ::operator delete(APointer);
}

ThxSpreadSheetCustomFormula::ThxSpreadSheetCustomFormula(ThxSpreadSheetCustomFormulaController* AController, ThxObject* AView,
                                                         int AAnchorRow, int AAnchorColumn)
  : FController(AController), FView(AView), FAnchorColumn(AAnchorColumn), FAnchorRow(AAnchorRow)
{
  UpdateArrayFormulaArea();
}

ThxSpreadSheetCustomFormula::~ThxSpreadSheetCustomFormula()
{
  if (FController && FRegistered) FController->Remove(this);
  FResultValue.reset();
  ClearTokens();
}

const ThxSpreadSheetFormatSettings& ThxSpreadSheetCustomFormula::FormatSettings() const
{
  static const ThxSpreadSheetFormatSettings ADefault;
  return FController ? FController->FormatSettings() : ADefault;
}

// ---------------------------------------------------------------------------------------------
// Shared tokens

void ThxSpreadSheetCustomFormula::BeginTokenLease()
{
  if (FShared && !FTokens) FTokens = FShared->Lend(this);
  ++FTokenLeases;
}

void ThxSpreadSheetCustomFormula::EndTokenLease()
{
  --FTokenLeases;
  ReleaseIdleTokens();
}

void ThxSpreadSheetCustomFormula::ReleaseIdleTokens()
{
  if (!FShared || !FTokens || FTokenLeases > 0 || (FResultValue && !FExpandedResult) || FCalculatingSubResult) return;
  FShared->GiveBack(FTokens);
  FTokens = nullptr;
  FTokenCachesUsed = false;
}

void ThxSpreadSheetCustomFormula::OwnTokens()
{
  if (!FShared) return;
  if (FTokens) {
    FTokens = FShared->Keep(FTokens);
  } else {
    FTokens = FShared->NewCopy();
    if (FTokens) FTokens->SetOwner(this);
  }
  FShared->Release();
  FShared = nullptr;
}

void ThxSpreadSheetCustomFormula::ShareTokens()
{
  if (FShared || !FTokens || !FController || !FRegistered || FIsArrayFormula || FErrorIndex != 0 || FTokenLeases > 0 ||
      FResultValue || FCalculatingSubResult)
    return;
  ThxSpreadSheetFormulaToken* tree = FTokens;
  ThxSpreadSheetSharedTokens* shared = FController->SharedTokensCache().Share(tree);
  if (!shared) return;
  FShared = shared;
  FTokens = nullptr;
}

bool ThxSpreadSheetCustomFormula::CopyTokens(const IhxSpreadSheetFormula& ASource)
{
  auto* source = dynamic_cast<const ThxSpreadSheetCustomFormula*>(&ASource);
  if (!source || source == this || source->FController != FController || source->FErrorIndex != 0 || source->FIsArrayFormula ||
      !source->FRegistered || !FRegistered || FIsArrayFormula || FTokenLeases > 0)
    return false;
  ThxSpreadSheetFormulaToken* copy = nullptr;
  if (!source->FShared) {
    TTokenLease lease(source);
    if (lease.Tokens() && !(copy = hxSpreadSheetCopyTokens(lease.Tokens()))) return false;
  }
  ClearResult();
  ClearTokens();
  SetError(source->FErrorCode, 0);
  FSourceText = QString();
  if (source->FShared) {
    FShared = source->FShared;
    FShared->AddRef();
  } else {
    FTokens = copy;
    if (FTokens) FTokens->SetOwner(this);
    ShareTokens();
  }
  ReferencesChanged();
  return true;
}

void ThxSpreadSheetCustomFormula::SetTokens(ThxSpreadSheetFormulaToken* ATokens)
{
  ClearResult();
  ClearTokens();
  FTokenCaches = tcUnknown;
  FTokens = ATokens;
  if (FTokens) FTokens->SetOwner(this);
  ReferencesChanged();
}

void ThxSpreadSheetCustomFormula::ReferencesChanged()
{
  if (FController && FRegistered) FController->FormulaChanged(this);
}

void ThxSpreadSheetCustomFormula::ClearTokens()
{
  if (FShared) {
    FShared->GiveBack(FTokens);
    FTokens = nullptr;
    FShared->Release();
    FShared = nullptr;
  } else {
    ThxSpreadSheetFormulaToken::DestroyTokens(FTokens);
  }
  FTokenCaches = tcUnknown;
}

QString ThxSpreadSheetCustomFormula::AsText() const
{
  if (FErrorIndex != 0) return hxSpreadSheetFormulaTextWithPrefix(FSourceText.isEmpty() ? QStringLiteral("=") : FSourceText);
  const QString prefix = FormatSettings().Operation(opEQ);
  TTokenLease lease(this);
  if (!lease.Tokens()) return prefix;
  return prefix + hxSpreadSheetTokensToText(lease.Tokens());
}

QString ThxSpreadSheetCustomFormula::SourceText() const
{
  if (FSourceText.isNull() && FErrorIndex == 0) return AsText();
  return FSourceText;
}

void ThxSpreadSheetCustomFormula::SetAnchor(int ARow, int AColumn)
{
  if (FAnchorRow == ARow && FAnchorColumn == AColumn) {
    UpdateArrayFormulaArea();
    return;
  }
  FAnchorRow = ARow;
  FAnchorColumn = AColumn;
  UpdateArrayFormulaArea();
  ReferencesChanged();
}

void ThxSpreadSheetCustomFormula::SetView(ThxObject* AView)
{
  if (AView == FView) return;
  ThxObject* oldView = FView;
  FView = AView;
  // An array formula stays listed under its sheet.
  if (FController) FController->FormulaViewChanged(this, oldView);
  ClearResult();
  ReferencesChanged();
}

bool ThxSpreadSheetCustomFormula::EnumTokens(const std::function<bool(IhxSpreadSheetFormulaToken& AToken)>& AProc)
{
  // The procedure may change tokens: they become this formula's own first, and look for their
  // shape again afterwards.
  const bool shared = FShared != nullptr;
  OwnTokens();
  // An explicit stack: a token, then its children, then its next sibling.
  bool result = false;
  std::vector<ThxSpreadSheetFormulaToken*> stack;
  if (FTokens) stack.push_back(FTokens);
  while (!stack.empty()) {
    ThxSpreadSheetFormulaToken* T = stack.back();
    stack.pop_back();
    if (AProc(*T)) result = true;
    if (T->Next()) stack.push_back(T->Next());
    if (T->FirstChild()) stack.push_back(T->FirstChild());
  }
  if (result) ClearResult();
  if (shared) ShareTokens();
  if (result) ReferencesChanged();
  return result;
}

void ThxSpreadSheetCustomFormula::SetError(ThxSpreadSheetFormulaErrorCode AErrorCode, int AErrorIndex)
{
  FErrorCode = AErrorCode;
  FErrorIndex = AErrorIndex;
}

void ThxSpreadSheetCustomFormula::SetIsArrayFormula(bool AValue)
{
  if (FIsArrayFormula == AValue) return;
  // An array formula keeps a tree of its own: its results point into it while it is evaluated.
  if (AValue) OwnTokens();
  FIsArrayFormula = AValue;
  ClearResult();
  // What reads the cells of the area reads the array: the next recalculation takes everything.
  if (FController && FRegistered) FController->AllChanged();
}

void ThxSpreadSheetCustomFormula::SetArrayFormulaSize(const QSize& ASize)
{
  FArrayFormulaSize = ASize;
  SetIsArrayFormula(true);
  UpdateArrayFormulaArea();
}

// The area follows from the anchor and the size whenever it is asked for.
void ThxSpreadSheetCustomFormula::UpdateArrayFormulaArea() {}

TRect ThxSpreadSheetCustomFormula::ArrayFormulaArea() const
{
  return hxSpreadSheetMakeArea(FAnchorColumn, FAnchorRow, FAnchorColumn + FArrayFormulaSize.width() - 1,
                               FAnchorRow + FArrayFormulaSize.height() - 1);
}

static void OffsetTree(ThxSpreadSheetFormulaToken* AChain, int ARowDelta, int AColumnDelta)
{
  for (ThxSpreadSheetFormulaToken* T = AChain; T; T = T->Next()) {
    OffsetTree(T->FirstChild(), ARowDelta, AColumnDelta);
    T->Offset(ARowDelta, AColumnDelta);
  }
}

void ThxSpreadSheetCustomFormula::OffsetReferences(int ARowDelta, int AColumnDelta)
{
  const bool shared = FShared != nullptr;
  OwnTokens();
  OffsetTree(FTokens, ARowDelta, AColumnDelta);
  ClearResult();
  if (shared) ShareTokens();
  ReferencesChanged();
}

void ThxSpreadSheetCustomFormula::EnumReferences(const ThxSpreadSheetEnumReferencesProc& AProc, bool AProcessDefinedNames)
{
  TTokenLease lease(this);
  for (ThxSpreadSheetFormulaToken* T = lease.Tokens(); T; T = T->Next()) T->EnumReferences(AProc, AProcessDefinedNames);
}

void ThxSpreadSheetCustomFormula::EnumReferences(const std::function<void(const TRect& AArea, ThxObject* AView)>& AProc,
                                                 bool AProcessDefinedNames)
{
  EnumReferences([&](const TRect& AArea, ThxObject* AView, ThxSpreadSheetFormulaReferenceToken*) { AProc(AArea, AView); },
                 AProcessDefinedNames);
}

bool ThxSpreadSheetCustomFormula::UpdateReferences(ThxObject* AView, const TRect& AArea,
                                                   ThxSpreadSheetFormulaUpdateReferencesMode AMode, const TPoint& APoint)
{
  bool modified = false;
  if (FShared && FTokenLeases == 0) {
    // The update runs on a copy: most formulas are not changed by it and keep sharing.
    ThxSpreadSheetFormulaToken* copy = FShared->NewCopy();
    if (copy) {
      copy->SetOwner(this);
      for (ThxSpreadSheetFormulaToken* T = copy; T; T = T->Next()) T->UpdateReferences(AView, AArea, modified, AMode, APoint);
      if (!modified) {
        ThxSpreadSheetFormulaToken::DestroyTokens(copy);
        return false;
      }
      ClearResult();
      ClearTokens();
      FTokens = copy;
      ShareTokens();
      ReferencesChanged();
      return true;
    }
  }
  const bool shared = FShared != nullptr;
  OwnTokens();
  for (ThxSpreadSheetFormulaToken* T = FTokens; T; T = T->Next()) T->UpdateReferences(AView, AArea, modified, AMode, APoint);
  if (modified) {
    ClearResult();
    if (shared) ShareTokens();
    ReferencesChanged();
  }
  return modified;
}

// Checks the size limits of one chain and below; false when exceeded.
static bool CheckTree(ThxSpreadSheetFormulaToken* AChain, int ADepth, int& AReferences)
{
  if (ADepth > hxSpreadSheetMaxFormulaDepth) return false;
  int count = 0;
  for (ThxSpreadSheetFormulaToken* T = AChain; T; T = T->Next()) {
    if (++count > hxSpreadSheetMaxFormulaChainLength) return false;
    if (dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(T) && ++AReferences > hxSpreadSheetMaxFormulaReferenceCount) return false;
    if (T->FirstChild() && !CheckTree(T->FirstChild(), ADepth + 1, AReferences)) return false;
  }
  return true;
}

void ThxSpreadSheetCustomFormula::Validate()
{
  if (FSourceText.isEmpty()) FSourceText = AsText();
  int references = 0;
  bool fits;
  {
    TTokenLease lease(this);
    fits = FSourceText.length() <= hxSpreadSheetMaxFormulaLength && CheckTree(lease.Tokens(), 0, references);
  }
  if (!fits) throw EhxSpreadSheetFormulaIsTooLongError(FSourceText);
  // The tokens tell the text of a formula that parsed: no second copy is kept.
  if (FErrorIndex == 0) FSourceText = QString();
  ShareTokens();
}

bool hxSpreadSheetTreeContainsFunction(ThxSpreadSheetFormulaToken* AChain, int AToken);

bool ThxSpreadSheetCustomFormula::ContainsFunction(int AToken) const
{
  TTokenLease lease(this);
  return hxSpreadSheetTreeContainsFunction(lease.Tokens(), AToken);
}

bool ThxSpreadSheetCustomFormula::IsCalculating() const { return FController && FController->CalculationInProcess(); }

void ThxSpreadSheetCustomFormula::ClearResult()
{
  FCachedResultValueIsValid = false;
  FCachedResultValue = Variant();
  FIteration = 0;
  FHasCompactResult = false;
  FCompactCircular = false;
  FCompactErrorCode = ecNone;
  if (FResultValue) {
    if (FController && FRegistered)
      FController->KeepSpareResult(std::move(FResultValue));
    else
      FResultValue.reset();
  }
  FExpandedResult = false;
  ReleaseIdleTokens();
}

std::unique_ptr<ThxSpreadSheetFormulaResult> ThxSpreadSheetCustomFormula::NewResult()
{
  if (FController && FRegistered) return FController->NewResult(this);
  return std::make_unique<ThxSpreadSheetFormulaResult>(this);
}

void ThxSpreadSheetCustomFormula::CompactResult()
{
  if (!FResultValue || FIsArrayFormula || !FCachedResultValueIsValid) return;
  ThxSpreadSheetFormulaResult& result = *FResultValue;
  // A reference keeps its result: its text is the text of its cell, not the text of the value.
  // Constants and values made by the evaluation are only their value.
  if (result.Validate()) {
    ThxSpreadSheetFormulaToken* last = result.LastItem();
    if (!last || (!result.IsTemporary(result.Count() - 1) && last->ClassTag() != tctNumeric) ||
        dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(last))
      return;
  }
  FCompactErrorCode = result.ErrorCode();
  FCompactCircular = result.HasCircularReferences();
  FHasCompactResult = true;
  if (FController && FRegistered)
    FController->KeepSpareResult(std::move(FResultValue));
  else
    FResultValue.reset();
}

void ThxSpreadSheetCustomFormula::ExpandCompactResult()
{
  if (!FHasCompactResult) return;
  std::unique_ptr<ThxSpreadSheetFormulaResult> result = NewResult();
  if (FCompactErrorCode != ecNone)
    result->SetError(FCompactErrorCode);
  else
    result->AddValue(FCachedResultValue);
  result->SetHasCircularReferences(FCompactCircular);
  FResultValue = std::move(result);
  FExpandedResult = true;
  FHasCompactResult = false;
}

bool ThxSpreadSheetCustomFormula::CurrentResultHasCircularReferences()
{
  if (FCalculatingSubResult && FCalculatingSubResult->Count() > 0) return FCalculatingSubResult->HasCircularReferences();
  if (!HasResult()) Calculate();
  if (FHasCompactResult) return FCompactCircular;
  return FResultValue && FResultValue->HasCircularReferences();
}

ThxSpreadSheetFormulaErrorCode ThxSpreadSheetCustomFormula::CurrentResultErrorCode()
{
  if (FCalculatingSubResult && FCalculatingSubResult->Count() > 0) return FCalculatingSubResult->ErrorCode();
  if (!HasResult()) Calculate();
  if (FHasCompactResult) return FCompactErrorCode;
  return FResultValue ? FResultValue->ErrorCode() : ecNone;
}

// Whether a chain or the chains below it hold a function call (the tokens that cache results).
static bool TreeHasFunctionCall(ThxSpreadSheetFormulaToken* AChain)
{
  for (ThxSpreadSheetFormulaToken* T = AChain; T; T = T->Next()) {
    if (dynamic_cast<ThxSpreadSheetFormulaFunctionToken*>(T)) return true;
    if (T->FirstChild() && TreeHasFunctionCall(T->FirstChild())) return true;
  }
  return false;
}

void ThxSpreadSheetCustomFormula::ResetTokenCaches()
{
  FTokenCachesUsed = false;
  // A tree given back is reset when it is lent again.
  if (!FTokens) return;
  if (FTokenCaches == tcUnknown) FTokenCaches = TreeHasFunctionCall(FTokens) ? tcPresent : tcNone;
  if (FTokenCaches == tcNone) return;
  for (ThxSpreadSheetFormulaToken* T = FTokens; T; T = T->Next()) T->ResetCachedResult();
}

int ThxSpreadSheetCustomFormula::BeginIteration(bool& AAllowed)
{
  const int depth = FIteration++;
  // Each iteration evaluates the formula from within the one before, so they nest on the stack:
  // however many a workbook asks for (a file may ask for millions), no more nest than the
  // evaluation's depth limit.
  const int max = FController ? std::min(FController->MaxIterationCount(), hxSpreadSheetMaxEvaluationDepth) : 1;
  AAllowed = depth == 0 || depth + 1 < max;
  if (!AAllowed && max == 1 && FController) {
    FController->SetCircularReference(true);
    if (FResultValue) FResultValue->SetHasCircularReferences(true);
    if (FHasCompactResult) FCompactCircular = true;
    FController->AddCircularPath(FAnchorRow, FAnchorColumn, FView);
  }
  return depth;
}

bool ThxSpreadSheetCustomFormula::EndIteration(int ADepth)
{
  if (ADepth == 0) {
    FIteration = 0;
    return true;
  }
  FIteration = ADepth;
  return false;
}

std::unique_ptr<ThxSpreadSheetFormulaResult> ThxSpreadSheetCustomFormula::EvaluateTokens(ThxSpreadSheetFormulaToken* AChain)
{
  if (!FTokenCachesUsed) {
    FTokenCachesUsed = true;
    if (FController) FController->TokenCachesUsed(this);
  }
  std::unique_ptr<ThxSpreadSheetFormulaResult> result = NewResult();
  const bool setSubResult = FIsArrayFormula && !FCalculatingSubResult;
  if (setSubResult) FCalculatingSubResult = result.get();
  struct TRestore {
    ThxSpreadSheetCustomFormula* F;
    bool Active;
    ~TRestore()
    {
      if (Active) F->FCalculatingSubResult = nullptr;
    }
  } restore{this, setSubResult};
  if (!AChain) {
    result->SetError(FErrorCode);
    return result;
  }
  try {
    for (ThxSpreadSheetFormulaToken* T = AChain; T && result->Validate(); T = T->Next()) T->Calculate(*result);
    result->CheckValue();
  } catch (const ThxSpreadSheetDeferredEvaluation&) {
    throw;
  } catch (...) {
    // A fault inside the evaluation never leaves a partial value that looks like a result.
    result->ClearValues();
    if (result->Validate()) result->SetError(ecValue);
  }
  return result;
}

std::unique_ptr<ThxSpreadSheetFormulaResult> ThxSpreadSheetCustomFormula::EvaluateTokensAsArray(ThxSpreadSheetFormulaToken* AChain)
{
  const bool previous = FNeedCalculateParamsAsArray;
  FNeedCalculateParamsAsArray = true;
  struct TRestore {
    bool& V;
    bool P;
    ~TRestore() { V = P; }
  } restore{FNeedCalculateParamsAsArray, previous};
  return EvaluateTokens(AChain);
}

void ThxSpreadSheetCustomFormula::CacheResultValue()
{
  FCachedResultValueIsValid = FResultValue && FResultValue->HasSingleValue();
  FCachedResultValue = FCachedResultValueIsValid ? FResultValue->Value() : Variant();
}

void ThxSpreadSheetCustomFormula::Calculate()
{
  if (FController && FController->EvaluationDepth() == 0)
    FController->EnsureCalculated(this);
  else
    CalculateCore();
}

void ThxSpreadSheetCustomFormula::CalculateCore()
{
  bool allowed;
  const int depth = BeginIteration(allowed);
  std::unique_ptr<ThxSpreadSheetFormulaResult> result;
  struct TEnd {
    ThxSpreadSheetCustomFormula* F;
    int Depth;
    bool Done = false;
    ~TEnd()
    {
      if (!Done) F->EndIteration(Depth);
    }
  } end{this, depth};
  // The tree stays at hand while a nested evaluation of this formula uses it, and after it while
  // the kept result points into it.
  TTokenLease lease(this);
  if (allowed) {
    result = EvaluateTokens(FTokens);
  } else {
    result = NewResult();
    result->AddValue(0);
  }
  if (FController && FController->CircularReference()) {
    result->Clear();
    result->SetHasCircularReferences(true);
    result->AddValue(0);
  }
  // A result a nested evaluation of this formula kept is replaced.
  if (FResultValue && FController && FRegistered) FController->KeepSpareResult(std::move(FResultValue));
  FHasCompactResult = false;
  FResultValue = std::move(result);
  FExpandedResult = false;
  CacheResultValue();
  CompactResult();
  end.Done = true;
  if (EndIteration(depth)) UpdateSlaveCells();
}

void ThxSpreadSheetCustomFormula::UpdateSlaveCells()
{
  if (!FIsArrayFormula || FArrayFormulaSize.isEmpty() || !FController || !FView) return;
  if (FController->CircularReference() && !FController->IsRecordingCircularPath()) return;
  FController->UpdateArrayFormulaSlaveCells(this);
}

ThxSpreadSheetFormulaResult* ThxSpreadSheetCustomFormula::ResultValue()
{
  if (!HasResult()) Calculate();
  ExpandCompactResult();
  return FResultValue.get();
}

ThxSpreadSheetFormulaResult* ThxSpreadSheetCustomFormula::CurrentResult()
{
  if (FCalculatingSubResult && FCalculatingSubResult->Count() > 0) return FCalculatingSubResult;
  return ResultValue();
}

Variant ThxSpreadSheetCustomFormula::Value()
{
  if (FCachedResultValueIsValid) return FCachedResultValue;
  if (IsCalculating()) {
    ThxSpreadSheetFormulaResult* result = ResultValue();
    return result ? result->Value() : Variant(0);
  }
  if (FResultValue) {
    bool allowed;
    const int depth = BeginIteration(allowed);
    Variant value = allowed ? FResultValue->Value() : Variant(0);
    FCachedResultValue = value;
    FCachedResultValueIsValid = true;
    EndIteration(depth);
    return value;
  }
  ThxSpreadSheetFormulaResult* result = ResultValue();
  return result ? result->Value() : Variant(0);
}

Variant ThxSpreadSheetCustomFormula::ActualValue()
{
  Variant value = Value();
  return value.IsEmptyOrNull() ? Variant(0) : value;
}

QString ThxSpreadSheetCustomFormula::GetValueAsText()
{
  if (!HasResult()) Calculate();
  if (FHasCompactResult) return FCachedResultValue.ToString(FormatSettings().Data());
  if (ThxSpreadSheetFormulaResult* result = ResultValue()) return result->ValueAsText();
  return Value().ToString(FormatSettings().Data());
}

ThxSpreadSheetFormulaErrorCode ThxSpreadSheetCustomFormula::ActualErrorCode()
{
  if (FErrorCode != ecNone) return FErrorCode;
  if (!HasResult()) Calculate();
  if (FHasCompactResult) return FCompactErrorCode;
  ThxSpreadSheetFormulaResult* result = ResultValue();
  if (!result) return ecNone;
  if (result->Validate()) result->Value();
  return result->ErrorCode();
}
