// The formula object: text, tokens, anchor, array shape, evaluation and its cached result.
#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/formulas/formula_controller.h"
#include "spreadsheet/formulas/formula_function_token.h"
#include "spreadsheet/formulas/formula_reference_tokens.h"

ThxSpreadSheetCustomFormula::ThxSpreadSheetCustomFormula(ThxSpreadSheetCustomFormulaController* AController, ThxObject* AView,
                                                         int AAnchorRow, int AAnchorColumn)
  : FAnchorColumn(AAnchorColumn), FAnchorRow(AAnchorRow), FController(AController), FView(AView)
{
  UpdateArrayFormulaArea();
}

ThxSpreadSheetCustomFormula::~ThxSpreadSheetCustomFormula()
{
  if (FController && FRegistered) FController->Remove(this);
  FResultValue.reset();
  FSpareResult.reset();
  ClearTokens();
}

const ThxSpreadSheetFormatSettings& ThxSpreadSheetCustomFormula::FormatSettings() const
{
  static const ThxSpreadSheetFormatSettings ADefault;
  return FController ? FController->FormatSettings() : ADefault;
}

void ThxSpreadSheetCustomFormula::SetTokens(ThxSpreadSheetFormulaToken* ATokens)
{
  ClearResult();
  ClearTokens();
  FTokenCaches = tcUnknown;
  FTokens = ATokens;
  if (FTokens) FTokens->SetOwner(this);
}

void ThxSpreadSheetCustomFormula::ClearTokens()
{
  ThxSpreadSheetFormulaToken::DestroyTokens(FTokens);
  FTokenCaches = tcUnknown;
}

QString ThxSpreadSheetCustomFormula::AsText() const
{
  if (FErrorIndex != 0) return hxSpreadSheetFormulaTextWithPrefix(FSourceText.isEmpty() ? QStringLiteral("=") : FSourceText);
  const QString APrefix = FormatSettings().Operation(opEQ);
  if (!FTokens) return APrefix;
  return APrefix + hxSpreadSheetTokensToText(FTokens);
}

void ThxSpreadSheetCustomFormula::SetAnchor(int ARow, int AColumn)
{
  FAnchorRow = ARow;
  FAnchorColumn = AColumn;
  UpdateArrayFormulaArea();
}

void ThxSpreadSheetCustomFormula::SetView(ThxObject* AView)
{
  if (AView == FView) return;
  ThxObject* AOldView = FView;
  FView = AView;
  // An array formula stays listed under its sheet.
  if (FController) FController->FormulaViewChanged(this, AOldView);
  ClearResult();
}

bool ThxSpreadSheetCustomFormula::EnumTokens(const std::function<bool(IhxSpreadSheetFormulaToken& AToken)>& AProc)
{
  // An explicit stack: a token, then its children, then its next sibling.
  bool AResult = false;
  std::vector<ThxSpreadSheetFormulaToken*> AStack;
  if (FTokens) AStack.push_back(FTokens);
  while (!AStack.empty()) {
    ThxSpreadSheetFormulaToken* T = AStack.back();
    AStack.pop_back();
    if (AProc(*T)) AResult = true;
    if (T->Next()) AStack.push_back(T->Next());
    if (T->FirstChild()) AStack.push_back(T->FirstChild());
  }
  if (AResult) ClearResult();
  return AResult;
}

void ThxSpreadSheetCustomFormula::SetError(ThxSpreadSheetFormulaErrorCode AErrorCode, int AErrorIndex)
{
  FErrorCode = AErrorCode;
  FErrorIndex = AErrorIndex;
}

void ThxSpreadSheetCustomFormula::SetIsArrayFormula(bool AValue)
{
  if (FIsArrayFormula == AValue) return;
  FIsArrayFormula = AValue;
  ClearResult();
}

void ThxSpreadSheetCustomFormula::SetArrayFormulaSize(const QSize& ASize)
{
  FArrayFormulaSize = ASize;
  SetIsArrayFormula(true);
  UpdateArrayFormulaArea();
}

void ThxSpreadSheetCustomFormula::UpdateArrayFormulaArea()
{
  FArrayFormulaArea = hxSpreadSheetMakeArea(FAnchorColumn, FAnchorRow, FAnchorColumn + FArrayFormulaSize.width() - 1,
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
  OffsetTree(FTokens, ARowDelta, AColumnDelta);
  ClearResult();
}

void ThxSpreadSheetCustomFormula::EnumReferences(const ThxSpreadSheetEnumReferencesProc& AProc, bool AProcessDefinedNames)
{
  for (ThxSpreadSheetFormulaToken* T = FTokens; T; T = T->Next()) T->EnumReferences(AProc, AProcessDefinedNames);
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
  bool AModified = false;
  for (ThxSpreadSheetFormulaToken* T = FTokens; T; T = T->Next()) T->UpdateReferences(AView, AArea, AModified, AMode, APoint);
  if (AModified) ClearResult();
  return AModified;
}

// Checks the size limits of one chain and below; false when exceeded.
static bool CheckTree(ThxSpreadSheetFormulaToken* AChain, int ADepth, int& AReferences)
{
  if (ADepth > hxSpreadSheetMaxFormulaDepth) return false;
  int ACount = 0;
  for (ThxSpreadSheetFormulaToken* T = AChain; T; T = T->Next()) {
    if (++ACount > hxSpreadSheetMaxFormulaChainLength) return false;
    if (dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(T) && ++AReferences > hxSpreadSheetMaxFormulaReferenceCount) return false;
    if (T->FirstChild() && !CheckTree(T->FirstChild(), ADepth + 1, AReferences)) return false;
  }
  return true;
}

void ThxSpreadSheetCustomFormula::Validate()
{
  if (FSourceText.isEmpty()) FSourceText = AsText();
  int AReferences = 0;
  if (FSourceText.length() > hxSpreadSheetMaxFormulaLength || !CheckTree(FTokens, 0, AReferences))
    throw EhxSpreadSheetFormulaIsTooLongError(FSourceText);
}

bool hxSpreadSheetTreeContainsFunction(ThxSpreadSheetFormulaToken* AChain, int AToken);

bool ThxSpreadSheetCustomFormula::ContainsFunction(int AToken) const { return hxSpreadSheetTreeContainsFunction(FTokens, AToken); }

bool ThxSpreadSheetCustomFormula::IsCalculating() const { return FController && FController->CalculationInProcess(); }

void ThxSpreadSheetCustomFormula::ClearResult()
{
  FCachedResultValueIsValid = false;
  FCachedResultValue = Variant();
  FIteration = 0;
  if (FResultValue) {
    FResultValue->Clear();
    FSpareResult = std::move(FResultValue);
  }
}

std::unique_ptr<ThxSpreadSheetFormulaResult> ThxSpreadSheetCustomFormula::NewResult()
{
  if (FSpareResult) return std::move(FSpareResult);
  return std::make_unique<ThxSpreadSheetFormulaResult>(this);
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
  if (FTokenCaches == tcUnknown) FTokenCaches = TreeHasFunctionCall(FTokens) ? tcPresent : tcNone;
  if (FTokenCaches == tcNone) return;
  for (ThxSpreadSheetFormulaToken* T = FTokens; T; T = T->Next()) T->ResetCachedResult();
}

int ThxSpreadSheetCustomFormula::BeginIteration(bool& AAllowed)
{
  const int ADepth = FIteration++;
  const int AMax = FController ? FController->MaxIterationCount() : 1;
  AAllowed = ADepth == 0 || ADepth + 1 < AMax;
  if (!AAllowed && AMax == 1 && FController) {
    FController->SetCircularReference(true);
    if (FResultValue) FResultValue->SetHasCircularReferences(true);
    FController->AddCircularPath(FAnchorRow, FAnchorColumn, FView);
  }
  return ADepth;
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
  std::unique_ptr<ThxSpreadSheetFormulaResult> AResult = NewResult();
  const bool ASetSubResult = FIsArrayFormula && !FCalculatingSubResult;
  if (ASetSubResult) FCalculatingSubResult = AResult.get();
  struct TRestore {
    ThxSpreadSheetCustomFormula* F;
    bool Active;
    ~TRestore()
    {
      if (Active) F->FCalculatingSubResult = nullptr;
    }
  } ARestore{this, ASetSubResult};
  if (!AChain) {
    AResult->SetError(FErrorCode);
    return AResult;
  }
  try {
    for (ThxSpreadSheetFormulaToken* T = AChain; T && AResult->Validate(); T = T->Next()) T->Calculate(*AResult);
    AResult->CheckValue();
  } catch (const ThxSpreadSheetDeferredEvaluation&) {
    throw;
  } catch (...) {
    // A fault inside the evaluation never leaves a partial value that looks like a result.
    AResult->ClearValues();
    if (AResult->Validate()) AResult->SetError(ecValue);
  }
  return AResult;
}

std::unique_ptr<ThxSpreadSheetFormulaResult> ThxSpreadSheetCustomFormula::EvaluateTokensAsArray(ThxSpreadSheetFormulaToken* AChain)
{
  const bool APrevious = FNeedCalculateParamsAsArray;
  FNeedCalculateParamsAsArray = true;
  struct TRestore {
    bool& V;
    bool P;
    ~TRestore() { V = P; }
  } ARestore{FNeedCalculateParamsAsArray, APrevious};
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
  bool AAllowed;
  const int ADepth = BeginIteration(AAllowed);
  std::unique_ptr<ThxSpreadSheetFormulaResult> AResult;
  struct TEnd {
    ThxSpreadSheetCustomFormula* F;
    int Depth;
    bool Done = false;
    ~TEnd()
    {
      if (!Done) F->EndIteration(Depth);
    }
  } AEnd{this, ADepth};
  if (AAllowed) {
    AResult = EvaluateTokens(FTokens);
  } else {
    AResult = NewResult();
    AResult->AddValue(0);
  }
  if (FController && FController->CircularReference()) {
    AResult->Clear();
    AResult->SetHasCircularReferences(true);
    AResult->AddValue(0);
  }
  FResultValue = std::move(AResult);
  CacheResultValue();
  AEnd.Done = true;
  if (EndIteration(ADepth)) UpdateSlaveCells();
}

void ThxSpreadSheetCustomFormula::UpdateSlaveCells()
{
  if (!FIsArrayFormula || FArrayFormulaSize.isEmpty() || !FController || !FView) return;
  if (FController->CircularReference() && !FController->IsRecordingCircularPath()) return;
  FController->UpdateArrayFormulaSlaveCells(this);
}

ThxSpreadSheetFormulaResult* ThxSpreadSheetCustomFormula::ResultValue()
{
  if (!FResultValue) Calculate();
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
    ThxSpreadSheetFormulaResult* AResult = ResultValue();
    return AResult ? AResult->Value() : Variant(0);
  }
  if (FResultValue) {
    bool AAllowed;
    const int ADepth = BeginIteration(AAllowed);
    Variant AValue = AAllowed ? FResultValue->Value() : Variant(0);
    FCachedResultValue = AValue;
    FCachedResultValueIsValid = true;
    EndIteration(ADepth);
    return AValue;
  }
  ThxSpreadSheetFormulaResult* AResult = ResultValue();
  return AResult ? AResult->Value() : Variant(0);
}

Variant ThxSpreadSheetCustomFormula::ActualValue()
{
  Variant AValue = Value();
  return AValue.IsEmptyOrNull() ? Variant(0) : AValue;
}

QString ThxSpreadSheetCustomFormula::GetValueAsText()
{
  if (ThxSpreadSheetFormulaResult* AResult = ResultValue()) return AResult->ValueAsText();
  return Value().ToString(FormatSettings().Data());
}

ThxSpreadSheetFormulaErrorCode ThxSpreadSheetCustomFormula::ActualErrorCode()
{
  if (FErrorCode != ecNone) return FErrorCode;
  ThxSpreadSheetFormulaResult* AResult = ResultValue();
  if (!AResult) return ecNone;
  if (AResult->Validate()) AResult->Value();
  return AResult->ErrorCode();
}
