// The formula object: text, tokens, anchor, array shape, evaluation and its cached result.
#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/formulas/formula_controller.h"
#include "spreadsheet/formulas/formula_function_token.h"
#include "spreadsheet/formulas/formula_parallel.h"
#include "spreadsheet/formulas/formula_reference_tokens.h"

#include "spreadsheet/core/model/workbook/spreadsheet_block_pool.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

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

#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
static_assert(sizeof(void*) != 8 || sizeof(ThxSpreadSheetCustomFormula) <= 80, "a formula of every formula cell: keep it small");
static_assert(hxSpreadSheetMaxEvaluationDepth < 255, "the nested evaluations of a formula are counted in a byte");
#endif

void ThxSpreadSheetCustomFormula::TCachedValue::Assign(Variant AValue)
{
  Clear();
  switch (AValue.Kind()) {
    case vkEmpty:
    case vkNull:
      break;
    case vkBoolean:
      FBoolean = AValue.BooleanValue();
      break;
    case vkInt32:
    case vkInt64:
      FInteger = AValue.Int64Value();
      break;
    case vkDouble:
      FNumber = AValue.DoubleValue();
      break;
    case vkDate:
      FNumber = AValue.DateValue();
      break;
    default:
      FOther = new Variant(std::move(AValue));
      FKind = GOther;
      return;
  }
  FKind = quint8(AValue.Kind());
}

Variant ThxSpreadSheetCustomFormula::TCachedValue::Get() const
{
  switch (FKind) {
    case vkNull:
      return Variant::Null();
    case vkBoolean:
      return Variant(FBoolean);
    case vkInt32:
      return Variant(qint32(FInteger));
    case vkInt64:
      return Variant::FromInt64(FInteger);
    case vkDouble:
      return Variant(FNumber);
    case vkDate:
      return Variant::FromDate(FNumber);
    case GOther:
      return *FOther;
    default:
      return Variant();
  }
}

void* ThxSpreadSheetCustomFormula::TRareFields::operator new(std::size_t ASize)
{
  if (ASize == sizeof(TRareFields)) return hxSpreadSheetBlockPool<sizeof(TRareFields)>::Allocate();
  return ::operator new(ASize);
}

void ThxSpreadSheetCustomFormula::TRareFields::operator delete(void* APointer, std::size_t ASize) noexcept
{
  if (!APointer) return;
  if (ASize == sizeof(TRareFields)) return hxSpreadSheetBlockPool<sizeof(TRareFields)>::Free(APointer);
  ::operator delete(APointer);
}

ThxSpreadSheetCustomFormula::TRareFields& ThxSpreadSheetCustomFormula::Rare()
{
  if (!FRare) FRare = new TRareFields;
  return *FRare;
}

void ThxSpreadSheetCustomFormula::DropRareIfEmpty()
{
  if (FRare && FRare->IsEmpty()) {
    delete FRare;
    FRare = nullptr;
  }
}

std::unique_ptr<ThxSpreadSheetFormulaResult> ThxSpreadSheetCustomFormula::ExchangeKeptResult(std::unique_ptr<ThxSpreadSheetFormulaResult> AResult)
{
  if (!AResult && !FRare) return nullptr;
  std::unique_ptr<ThxSpreadSheetFormulaResult> previous = std::exchange(Rare().ResultValue, std::move(AResult));
  DropRareIfEmpty();
  return previous;
}

const QString& ThxSpreadSheetCustomFormula::KeptSourceText() const
{
  static const QString GNone;
  return FRare ? FRare->SourceText : GNone;
}

void ThxSpreadSheetCustomFormula::SetSourceText(const QString& AValue)
{
  FTextFitsUnkept = false;
  if (!FRare && AValue.isNull()) return;
  Rare().SourceText = AValue;
  DropRareIfEmpty();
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
  if (FRare) FRare->ResultValue.reset();  // it may point into the tree
  ClearTokens();
  delete FRare;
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
  if (ThxSpreadSheetCalculationWorker* worker = GhxSpreadSheetCalculationWorker) [[unlikely]] {
    // A worker touches no formula but its own: the evaluation that needs another's tree is left
    // to the serial calculation.
    if (worker->Current() != this) {
      worker->Defer();
      return;
    }
    if (FShared && !FTokens) FTokens = worker->Lend(FShared, this);
    ++FTokenLeases;
    return;
  }
  if (FShared && !FTokens) FTokens = FShared->Lend(this);
  ++FTokenLeases;
}

void ThxSpreadSheetCustomFormula::EndTokenLease()
{
  if (ThxSpreadSheetCalculationWorker* worker = GhxSpreadSheetCalculationWorker; worker && worker->Current() != this) [[unlikely]]
    return;
  --FTokenLeases;
  ReleaseIdleTokens();
}

void ThxSpreadSheetCustomFormula::ReleaseIdleTokens()
{
  if (!FShared || !FTokens || FTokenLeases > 0 || (KeptResult() && !FExpandedResult) || CalculatingSubResult()) return;
  if (ThxSpreadSheetCalculationWorker* worker = GhxSpreadSheetCalculationWorker) [[unlikely]]
    worker->GiveBack(FShared, FTokens);
  else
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

const ThxSpreadSheetFormulaToken* ThxSpreadSheetCustomFormula::TreeAsWritten() const
{
  return FTokens ? FTokens : FShared ? FShared->Shape() : nullptr;
}

bool ThxSpreadSheetCustomFormula::MayShareTokens() const
{
  return !FShared && FController && FRegistered && !FIsArrayFormula && ErrorIndex() == 0 && FTokenLeases == 0 && !KeptResult() &&
         !CalculatingSubResult();
}

void ThxSpreadSheetCustomFormula::ShareTokens()
{
  if (!FTokens || !MayShareTokens()) return;
  ThxSpreadSheetFormulaToken* tree = FTokens;
  ThxSpreadSheetSharedTokens* shared = FController->SharedTokensCache().Share(tree);
  if (!shared) return;
  FShared = shared;
  FTokens = nullptr;
}

bool ThxSpreadSheetCustomFormula::CopyTokens(const IhxSpreadSheetFormula& ASource)
{
  auto* source = dynamic_cast<const ThxSpreadSheetCustomFormula*>(&ASource);
  if (!source || source == this || source->FController != FController || source->ErrorIndex() != 0 || source->FIsArrayFormula ||
      !source->FRegistered || !FRegistered || FIsArrayFormula || FTokenLeases > 0)
    return false;
  ThxSpreadSheetFormulaToken* copy = nullptr;
  if (!source->FShared) {
    TTokenLease lease(source);
    if (lease.Tokens() && !(copy = hxSpreadSheetCopyTokens(lease.Tokens()))) return false;
  }
  ClearResult();
  ClearTokens();
  SetError(source->ErrorCode(), 0);
  SetSourceText(QString());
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

ThxSpreadSheetFormulaToken* ThxSpreadSheetCustomFormula::DetachTokens()
{
  if (FShared) return nullptr;
  ThxSpreadSheetFormulaToken* tree = FTokens;
  FTokens = nullptr;
  FTokenCaches = tcUnknown;
  return tree;
}

void ThxSpreadSheetCustomFormula::TakeParse(const QString& AText, ThxSpreadSheetFormulaErrorCode AError, int AErrorIndex,
                                            ThxSpreadSheetFormulaToken* ATree, ThxSpreadSheetSharedTokens* AShape)
{
  // As a parse begins...
  ClearResult();
  ClearTokens();
  SetError(ecNone, 0);
  // The text of a parse without an error is kept only for Validate, which wants its length and
  // then lets it go: a text within the limit is not kept at all.
  const bool plain = AError == ecNone && AErrorIndex == 0;
  const bool fits = plain && AText.length() <= hxSpreadSheetMaxFormulaLength;
  SetSourceText(fits ? QString() : AText);
  FTextFitsUnkept = fits;
  // ... and as it ends.
  if (!plain) {
    ThxSpreadSheetFormulaToken::DestroyTokens(ATree);
    if (AShape) AShape->Release();
    SetError(AError, AErrorIndex);
    return;
  }
  if (!AShape) {
    SetParsedTokens(ATree);
    return;
  }
  // SetParsedTokens of a tree of that shape, which ShareTokens then finds in the cache (the result
  // and the token caches were cleared above).
  ThxSpreadSheetFormulaToken::DestroyTokens(ATree);
  if (MayShareTokens()) {
    FShared = AShape;
  } else {
    FTokens = AShape->NewCopy();
    if (FTokens) FTokens->SetOwner(this);
    AShape->Release();
  }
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
  if (ErrorIndex() != 0) {
    const QString& source = KeptSourceText();
    return hxSpreadSheetFormulaTextWithPrefix(source.isEmpty() ? QStringLiteral("=") : source);
  }
  const QString prefix = FormatSettings().Operation(opEQ);
  TTokenLease lease(this);
  if (!lease.Tokens()) return prefix;
  return prefix + hxSpreadSheetTokensToText(lease.Tokens());
}

QString ThxSpreadSheetCustomFormula::SourceText() const
{
  const QString& source = KeptSourceText();
  if (source.isNull() && ErrorIndex() == 0) return AsText();
  return source;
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

bool ThxSpreadSheetCustomFormula::AnchorAtOriginAroundEdges()
{
  SetAnchor(0, 0);
  EnumTokens([](IhxSpreadSheetFormulaToken& AToken) {
    if (auto* reference = dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(&AToken)) reference->FoldRelativeParts();
    return false;
  });
  ResetTokenCaches();
  ReferencesChanged();
  return true;
}

IhxSpreadSheetFormulaControllerHost* ThxSpreadSheetCustomFormula::ControllerHost() const
{
  return FController ? FController->Host() : nullptr;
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

namespace {

bool AreaCornersOrdered(const ThxSpreadSheetFormulaToken* AChain, int AAnchorRow, int AAnchorColumn)
{
  for (const ThxSpreadSheetFormulaToken* T = AChain; T; T = T->Next()) {
    if (T->TokenKind() == ftkAreaReference &&
        !static_cast<const ThxSpreadSheetFormulaAreaReferenceToken*>(T)->CornersOrdered(AAnchorRow, AAnchorColumn))
      return false;
    if (T->FirstChild() && !AreaCornersOrdered(T->FirstChild(), AAnchorRow, AAnchorColumn)) return false;
  }
  return true;
}

}  // namespace

void ThxSpreadSheetCustomFormula::OrderAreaCorners()
{
  // The walk reads the parts as written with this formula's anchor.
  if (AreaCornersOrdered(TreeAsWritten(), AnchorRow(), AnchorColumn())) return;
  IhxSpreadSheetFormula::OrderAreaCorners();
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
  if (!FRare && AErrorCode == ecNone && AErrorIndex == 0) return;
  TRareFields& rare = Rare();
  rare.ErrorCode = AErrorCode;
  rare.ErrorIndex = AErrorIndex;
  DropRareIfEmpty();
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
  if (FRare || ASize != QSize()) {
    Rare().ArrayFormulaSize = ASize;
    DropRareIfEmpty();
  }
  SetIsArrayFormula(true);
  UpdateArrayFormulaArea();
}

// The area follows from the anchor and the size whenever it is asked for.
void ThxSpreadSheetCustomFormula::UpdateArrayFormulaArea() {}

TRect ThxSpreadSheetCustomFormula::ArrayFormulaArea() const
{
  const QSize size = ArrayFormulaSize();
  return hxSpreadSheetMakeArea(FAnchorColumn, FAnchorRow, FAnchorColumn + size.width() - 1, FAnchorRow + size.height() - 1);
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

bool ThxSpreadSheetCustomFormula::ChangeTokens(
  const std::function<void(ThxSpreadSheetFormulaToken*& AChain, bool& AModified)>& AChange)
{
  bool modified = false;
  if (FShared && FTokenLeases == 0) {
    ThxSpreadSheetFormulaToken* copy = FShared->NewCopy();
    if (copy) {
      copy->SetOwner(this);
      AChange(copy, modified);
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
  AChange(FTokens, modified);
  if (modified) {
    ClearResult();
    if (shared) ShareTokens();
    ReferencesChanged();
  }
  return modified;
}

bool ThxSpreadSheetCustomFormula::UpdateReferences(ThxObject* AView, const TRect& AArea,
                                                   ThxSpreadSheetFormulaUpdateReferencesMode AMode, const TPoint& APoint)
{
  return ChangeTokens([&](ThxSpreadSheetFormulaToken*& AChain, bool& AModified) {
    for (ThxSpreadSheetFormulaToken* T = AChain; T; T = T->Next()) T->UpdateReferences(AView, AArea, AModified, AMode, APoint);
  });
}

// The chain from AChain and the chains below it follow cells moved (MoveReferences); a reference
// that must name a sheet now is replaced by one that does, and AChain follows when it was the first.
static void MoveCellsInTree(ThxSpreadSheetFormulaToken*& AChain, ThxObject* ASource, const TRect& AArea, ThxObject* ATarget,
                            const TPoint& APoint, bool AWrittenOnSource, bool& AModified)
{
  for (ThxSpreadSheetFormulaToken* T = AChain; T;) {
    ThxSpreadSheetFormulaToken* next = T->Next();
    if (T->FChildFirst) MoveCellsInTree(T->FChildFirst, ASource, AArea, ATarget, APoint, AWrittenOnSource, AModified);
    // The reference classes, and only they, are of these two kinds.
    const ThxSpreadSheetFormulaTokenKind kind = T->TokenKind();
    if (kind == ftkReference || kind == ftkAreaReference)
      if (ThxSpreadSheetFormulaToken* replacement =
              static_cast<ThxSpreadSheetFormulaReferenceToken*>(T)->MoveCells(ASource, AArea, ATarget, APoint, AWrittenOnSource, AModified)) {
        if (AChain == T) AChain = replacement;
        ThxSpreadSheetFormulaToken::Replace(T, replacement);
      }
    T = next;
  }
}

bool ThxSpreadSheetCustomFormula::MoveReferences(ThxObject* ASource, const TRect& AArea, ThxObject* ATarget, const TPoint& APoint,
                                                 bool AWrittenOnSource)
{
  return ChangeTokens([&](ThxSpreadSheetFormulaToken*& AChain, bool& AModified) {
    MoveCellsInTree(AChain, ASource, AArea, ATarget, APoint, AWrittenOnSource, AModified);
  });
}

// Checks the size limits of one chain and below; false when exceeded. Nesting counts groups as
// the parser does (a function call, parentheses, an array constant each one level): the holders
// of parameters and the list of a union inside parentheses add none. The items of an array
// constant are bounded by the formula's length alone, not by the length of a chain.
static bool CheckTree(const ThxSpreadSheetFormulaToken* AChain, int ADepth, int& AReferences, bool AItemsOfArray = false)
{
  if (ADepth > hxSpreadSheetMaxFormulaDepth) return false;
  int count = 0;
  for (const ThxSpreadSheetFormulaToken* T = AChain; T; T = T->Next()) {
    if (!AItemsOfArray && ++count > hxSpreadSheetMaxFormulaChainLength) return false;
    // The reference classes, and only they, are of these two kinds.
    const ThxSpreadSheetFormulaTokenKind kind = T->TokenKind();
    if ((kind == ftkReference || kind == ftkAreaReference) && ++AReferences > hxSpreadSheetMaxFormulaReferenceCount) return false;
    if (!T->FirstChild()) continue;
    const std::type_info& type = typeid(*T);
    const bool group = type != typeid(ThxSpreadSheetFormulaToken) && type != typeid(ThxSpreadSheetListToken);
    if (!CheckTree(T->FirstChild(), ADepth + (group ? 1 : 0), AReferences, type == typeid(ThxSpreadSheetFormulaArrayToken)))
      return false;
  }
  return true;
}

void ThxSpreadSheetCustomFormula::Validate()
{
  const bool textFits = FTextFitsUnkept;
  FTextFitsUnkept = false;
  if (!textFits && KeptSourceText().isEmpty()) SetSourceText(AsText());
  // The limits are those of the tree's structure; a shared tree is checked once for all its formulas.
  const auto structureFits = [this] {
    ThxSpreadSheetSharedTokens* shape = FTokens ? nullptr : FShared;
    if (shape && shape->StructureChecked()) return true;
    int references = 0;
    if (!CheckTree(TreeAsWritten(), 0, references)) return false;
    if (shape) shape->SetStructureChecked();
    return true;
  };
  const bool fits = (textFits || KeptSourceText().length() <= hxSpreadSheetMaxFormulaLength) && structureFits();
  if (!fits) throw EhxSpreadSheetFormulaIsTooLongError(textFits ? AsText() : KeptSourceText());
  // The tokens tell the text of a formula that parsed: no second copy is kept.
  if (ErrorIndex() == 0) SetSourceText(QString());
  ShareTokens();
}

bool hxSpreadSheetTreeContainsFunction(ThxSpreadSheetFormulaToken* AChain, int AToken);

bool ThxSpreadSheetCustomFormula::ContainsFunction(int AToken) const
{
  TTokenLease lease(this);
  return hxSpreadSheetTreeContainsFunction(lease.Tokens(), AToken);
}

bool ThxSpreadSheetCustomFormula::IsCalculating() const { return FController && FController->CalculationInProcess(); }

bool hxSpreadSheetTreeCallsFunctionWithoutProcedure(ThxSpreadSheetFormulaToken* AChain);

bool ThxSpreadSheetCustomFormula::KeepStoredResult(const Variant& AValue, ThxSpreadSheetFormulaErrorCode AErrorCode)
{
  if (FIsArrayFormula || ErrorCode() != ecNone) return false;
  {
    TTokenLease lease(this);
    if (!hxSpreadSheetTreeCallsFunctionWithoutProcedure(lease.Tokens())) return false;
  }
  ClearResult();
  std::unique_ptr<ThxSpreadSheetFormulaResult> result = NewResult();
  // A stored number that is none (NaN, an infinity) is the error a calculation gives for it.
  ThxSpreadSheetFormulaErrorCode errorCode = AErrorCode;
  if (errorCode == ecNone) hxSpreadSheetCheckNumericResult(AValue, errorCode);
  if (errorCode != ecNone)
    result->SetError(errorCode);
  else
    result->AddValue(AValue);
  ExchangeKeptResult(std::move(result));
  CacheResultValue();
  CompactResult();
  FKeepsStoredResult = true;
  return true;
}

// Whether a chain or the chains below it hold a reference over a range of sheets that begins or
// ends with AView.
static bool TreeHasSheetRangeEnd(ThxSpreadSheetFormulaToken* AChain, ThxObject* AView)
{
  for (ThxSpreadSheetFormulaToken* T = AChain; T; T = T->Next()) {
    if (const ThxSpreadSheet3DSheetRangeLink* range = hxSpreadSheetTokenSheetRange(*T))
      if (range->ActualData() == AView || range->ActualLast() == AView) return true;
    if (T->FirstChild() && TreeHasSheetRangeEnd(T->FirstChild(), AView)) return true;
  }
  return false;
}

bool ThxSpreadSheetCustomFormula::ViewRemoving(ThxObject* AView)
{
  {
    // Most formulas hold no such range: their shared trees stay shared.
    TTokenLease lease(this);
    if (!TreeHasSheetRangeEnd(lease.Tokens(), AView)) return false;
  }
  return EnumTokens([AView](IhxSpreadSheetFormulaToken& AToken) {
    return hxSpreadSheetShrinkSheetRange(static_cast<ThxSpreadSheetFormulaToken&>(AToken), AView);
  });
}

bool ThxSpreadSheetCustomFormula::KeepStoredArrayResult(int ARowCount, int AColumnCount, const TStoredResultItemProc& AItem)
{
  if (!FIsArrayFormula || ErrorCode() != ecNone || ARowCount <= 0 || AColumnCount <= 0) return false;
  {
    TTokenLease lease(this);
    if (!hxSpreadSheetTreeCallsFunctionWithoutProcedure(lease.Tokens())) return false;
  }
  // The stored values become an array as a function that returns one builds it: a holder per
  // element, rows apart by separators.
  auto array = std::make_unique<ThxSpreadSheetFormulaArrayToken>();
  ThxSpreadSheetFormulaToken* last = nullptr;
  for (int row = 0; row < ARowCount; ++row) {
    if (row > 0) last = ThxSpreadSheetFormulaToken::AddChildAfter(array.get(), last, new ThxSpreadSheetFormulaArrayRowSeparator());
    for (int column = 0; column < AColumnCount; ++column) {
      Variant value;
      ThxSpreadSheetFormulaErrorCode error = ecNone;
      AItem(row, column, value, error);
      if (error == ecNone) hxSpreadSheetCheckNumericResult(value, error);
      auto* holder = new ThxSpreadSheetFormulaToken();
      last = ThxSpreadSheetFormulaToken::AddChildAfter(array.get(), last, holder);
      ThxSpreadSheetFormulaToken::AddChild(holder, error != ecNone ? static_cast<ThxSpreadSheetFormulaToken*>(new ThxSpreadSheetFormulaErrorValueToken(error))
                                                                   : new ThxSpreadSheetFormulaVariantToken(value));
    }
  }
  ClearResult();
  array->SetOwner(this);
  std::unique_ptr<ThxSpreadSheetFormulaResult> result = NewResult();
  result->AddTemporary(array.release());
  ExchangeKeptResult(std::move(result));
  CacheResultValue();
  FKeepsStoredResult = true;
  return true;
}

void ThxSpreadSheetCustomFormula::ClearResult()
{
  FKeepsStoredResult = false;
  FCachedResultValueIsValid = false;
  FCachedResultValue.Clear();
  FIteration = 0;
  FHasCompactResult = false;
  FCompactCircular = false;
  FCompactErrorCode = ecNone;
  FCompactResultToken = GNoResultToken;
  if (std::unique_ptr<ThxSpreadSheetFormulaResult> result = ExchangeKeptResult(nullptr); result && FController && FRegistered)
    FController->KeepSpareResult(std::move(result));
  FExpandedResult = false;
  ReleaseIdleTokens();
}

std::unique_ptr<ThxSpreadSheetFormulaResult> ThxSpreadSheetCustomFormula::NewResult()
{
  if (FController && FRegistered) return FController->NewResult(this);
  return std::make_unique<ThxSpreadSheetFormulaResult>(this);
}

// The place of AToken in a walk of the tree (a token, its children, then its next sibling), or
// AMaxPlace when it is not found before it.
static int PlaceInTree(const ThxSpreadSheetFormulaToken* ATree, const ThxSpreadSheetFormulaToken* AToken, int AMaxPlace)
{
  int place = 0;
  std::vector<const ThxSpreadSheetFormulaToken*> stack;
  if (ATree) stack.push_back(ATree);
  while (!stack.empty() && place < AMaxPlace) {
    const ThxSpreadSheetFormulaToken* T = stack.back();
    stack.pop_back();
    if (T == AToken) return place;
    ++place;
    if (T->Next()) stack.push_back(T->Next());
    if (T->FirstChild()) stack.push_back(T->FirstChild());
  }
  return AMaxPlace;
}

static ThxSpreadSheetFormulaToken* TokenAtPlace(ThxSpreadSheetFormulaToken* ATree, int APlace)
{
  std::vector<ThxSpreadSheetFormulaToken*> stack;
  if (ATree) stack.push_back(ATree);
  while (!stack.empty()) {
    ThxSpreadSheetFormulaToken* T = stack.back();
    stack.pop_back();
    if (APlace-- == 0) return T;
    if (T->Next()) stack.push_back(T->Next());
    if (T->FirstChild()) stack.push_back(T->FirstChild());
  }
  return nullptr;
}

void ThxSpreadSheetCustomFormula::CompactResult()
{
  if (!KeptResult() || FIsArrayFormula || !FCachedResultValueIsValid) return;
  ThxSpreadSheetFormulaResult& result = *KeptResult();
  // Values made by the evaluation and numeric constants are only their value. A result that is
  // a token of the tree (a reference, whose text is the text of its cell, or another constant)
  // keeps that token's place instead, so that the tree can go back to the formulas of its shape.
  quint16 place = GNoResultToken;
  if (result.Validate()) {
    ThxSpreadSheetFormulaToken* last = result.LastItem();
    if (!last) return;
    const bool temporary = result.IsTemporary(result.Count() - 1);
    // References are of the untagged classes: a tagged token (an evaluation's value, a number,
    // an operator, a function) needs no cast.
    const bool reference = last->ClassTag() == tctOther && dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(last);
    if ((!temporary && last->ClassTag() != tctNumeric) || reference) {
      if (temporary || result.Count() != 1) return;
      place = quint16(PlaceInTree(FTokens, last, GNoResultToken));
      if (place == GNoResultToken) return;
    }
  }
  FCompactResultToken = place;
  FCompactErrorCode = result.ErrorCode();
  FCompactCircular = result.HasCircularReferences();
  FHasCompactResult = true;
  if (std::unique_ptr<ThxSpreadSheetFormulaResult> kept = ExchangeKeptResult(nullptr); FController && FRegistered)
    FController->KeepSpareResult(std::move(kept));
}

void ThxSpreadSheetCustomFormula::ExpandCompactResult()
{
  if (!FHasCompactResult) return;
  if (ThxSpreadSheetCalculationWorker* worker = GhxSpreadSheetCalculationWorker; worker && worker->Current() != this) [[unlikely]] {
    worker->Defer();
    return;
  }
  std::unique_ptr<ThxSpreadSheetFormulaResult> result = NewResult();
  if (FCompactResultToken != GNoResultToken) {
    // The evaluation's result held the token of the tree: so does this one, and the tree stays
    // with the formula while it is kept.
    TTokenLease lease(this);
    result->Add(TokenAtPlace(lease.Tokens(), FCompactResultToken));
    if (CompactErrorCode() != ecNone) result->SetError(CompactErrorCode());
    result->SetHasCircularReferences(FCompactCircular);
    ExchangeKeptResult(std::move(result));
    FExpandedResult = false;
    FHasCompactResult = false;
    FCompactResultToken = GNoResultToken;
    return;
  }
  if (CompactErrorCode() != ecNone)
    result->SetError(CompactErrorCode());
  else
    result->AddValue(FCachedResultValue.Get());
  result->SetHasCircularReferences(FCompactCircular);
  ExchangeKeptResult(std::move(result));
  FExpandedResult = true;
  FHasCompactResult = false;
}

bool ThxSpreadSheetCustomFormula::CurrentResultHasCircularReferences()
{
  if (ThxSpreadSheetFormulaResult* sub = CalculatingSubResult(); sub && sub->Count() > 0) return sub->HasCircularReferences();
  if (!HasResult()) Calculate();
  if (FHasCompactResult) return FCompactCircular;
  return KeptResult() && KeptResult()->HasCircularReferences();
}

ThxSpreadSheetFormulaErrorCode ThxSpreadSheetCustomFormula::CurrentResultErrorCode()
{
  if (ThxSpreadSheetFormulaResult* sub = CalculatingSubResult(); sub && sub->Count() > 0) return sub->ErrorCode();
  if (!HasResult()) Calculate();
  if (FHasCompactResult) return CompactErrorCode();
  return KeptResult() ? KeptResult()->ErrorCode() : ecNone;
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
    if (ThxSpreadSheetFormulaResult* kept = KeptResult()) kept->SetHasCircularReferences(true);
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
  const bool setSubResult = FIsArrayFormula && !CalculatingSubResult();
  if (setSubResult) Rare().CalculatingSubResult = result.get();
  struct TRestore {
    ThxSpreadSheetCustomFormula* F;
    bool Active;
    ~TRestore()
    {
      if (Active && F->FRare) {
        F->FRare->CalculatingSubResult = nullptr;
        F->DropRareIfEmpty();
      }
    }
  } restore{this, setSubResult};
  if (!AChain) {
    result->SetError(ErrorCode());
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
    ThxSpreadSheetCustomFormula* F;
    bool P;
    ~TRestore() { F->FNeedCalculateParamsAsArray = P; }
  } restore{this, previous};
  return EvaluateTokens(AChain);
}

// Whether the value of a tree depends on the cell it is anchored at: a relative reference, a
// defined name (which may hold one), or a call without arguments (ROW(), COLUMN()).
static bool TreeDependsOnAnchor(ThxSpreadSheetFormulaToken* AChain)
{
  const auto relative = [](ThxSpreadSheetReference APart) { return !APart.IsAbsolute() && !APart.IsAllItems(); };
  for (ThxSpreadSheetFormulaToken* T = AChain; T; T = T->Next()) {
    if (T->TokenKind() == ftkDefinedName) return true;
    if (auto* reference = dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(T)) {
      if (relative(reference->FRow) || relative(reference->FColumn)) return true;
      if (auto* area = dynamic_cast<ThxSpreadSheetFormulaAreaReferenceToken*>(T))
        if (relative(area->FRow2) || relative(area->FColumn2)) return true;
    }
    if (T->ClassTag() == tctFunction && !T->FirstChild()) return true;
    if (T->FirstChild() && TreeDependsOnAnchor(T->FirstChild())) return true;
  }
  return false;
}

std::unique_ptr<ThxSpreadSheetFormulaResult> ThxSpreadSheetCustomFormula::EvaluateTokensAt(int ARow, int AColumn)
{
  ThxSpreadSheetFormulaToken* tokens = Tokens();
  if ((ARow == FAnchorRow && AColumn == FAnchorColumn) || !TreeDependsOnAnchor(tokens)) return EvaluateTokens(tokens);
  // The anchor moves for this evaluation only (nested ones restore theirs before this one reads
  // on); results that function calls kept for another cell do not hold here.
  struct TRestore {
    ThxSpreadSheetCustomFormula* F;
    int Row, Column;
    bool Wraps;
    ~TRestore()
    {
      F->FAnchorRow = Row;
      F->FAnchorColumn = Column;
      F->FWrapsReferences = Wraps;
      F->ResetTokenCaches();
    }
  } restore{this, FAnchorRow, FAnchorColumn, FWrapsReferences};
  FAnchorRow = ARow;
  FAnchorColumn = AColumn;
  FWrapsReferences = true;
  ResetTokenCaches();
  std::unique_ptr<ThxSpreadSheetFormulaResult> result = EvaluateTokens(tokens);
  for (int I = 0; I < result->Count(); ++I)
    if (!result->IsTemporary(I) && dynamic_cast<ThxSpreadSheetFormulaReferenceToken*>(result->Items(I)))
      if (ThxSpreadSheetFormulaToken* copy = result->Items(I)->NewCopy()) {
        copy->SetOwner(this);
        // The copy is read later from the using cell's own anchor, without the wrap.
        static_cast<ThxSpreadSheetFormulaReferenceToken*>(copy)->PinActualPlaces();
        result->ReplaceItem(I, copy);
      }
  return result;
}

void ThxSpreadSheetCustomFormula::CacheResultValue()
{
  ThxSpreadSheetFormulaResult* kept = KeptResult();
  FCachedResultValueIsValid = kept && kept->HasSingleValue();
  if (FCachedResultValueIsValid)
    FCachedResultValue.Assign(kept->Value());
  else
    FCachedResultValue.Clear();
}

void ThxSpreadSheetCustomFormula::Calculate()
{
  // A worker evaluates its formula itself: one that needs another result (or its own again) is
  // left to the serial calculation (see formula_parallel.h).
  if (ThxSpreadSheetCalculationWorker* worker = GhxSpreadSheetCalculationWorker) [[unlikely]] {
    worker->Defer();
    return;
  }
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
  FHasCompactResult = false;
  FCompactResultToken = GNoResultToken;
  if (std::unique_ptr<ThxSpreadSheetFormulaResult> kept = ExchangeKeptResult(std::move(result)); kept && FController && FRegistered)
    FController->KeepSpareResult(std::move(kept));
  FExpandedResult = false;
  CacheResultValue();
  CompactResult();
  end.Done = true;
  if (EndIteration(depth)) UpdateSlaveCells();
}

void ThxSpreadSheetCustomFormula::UpdateSlaveCells()
{
  if (!FIsArrayFormula || ArrayFormulaSize().isEmpty() || !FController || !FView) return;
  if (FController->CircularReference() && !FController->IsRecordingCircularPath()) return;
  FController->UpdateArrayFormulaSlaveCells(this);
}

ThxSpreadSheetFormulaResult* ThxSpreadSheetCustomFormula::ResultValue()
{
  if (!HasResult()) Calculate();
  ExpandCompactResult();
  return KeptResult();
}

ThxSpreadSheetFormulaResult* ThxSpreadSheetCustomFormula::CurrentResult()
{
  if (ThxSpreadSheetFormulaResult* sub = CalculatingSubResult(); sub && sub->Count() > 0) return sub;
  return ResultValue();
}

Variant ThxSpreadSheetCustomFormula::Value()
{
  if (FCachedResultValueIsValid) return FCachedResultValue.Get();
  if (IsCalculating()) {
    ThxSpreadSheetFormulaResult* result = ResultValue();
    return result ? result->Value() : Variant(0);
  }
  if (ThxSpreadSheetFormulaResult* kept = KeptResult()) {
    bool allowed;
    const int depth = BeginIteration(allowed);
    Variant value = allowed ? kept->Value() : Variant(0);
    FCachedResultValue.Assign(value);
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
  if (FHasCompactResult && FCompactResultToken == GNoResultToken) return FCachedResultValue.Get().ToString(FormatSettings().Data());
  if (ThxSpreadSheetFormulaResult* result = ResultValue()) return result->ValueAsText();
  return Value().ToString(FormatSettings().Data());
}

ThxSpreadSheetFormulaErrorCode ThxSpreadSheetCustomFormula::ActualErrorCode()
{
  if (const ThxSpreadSheetFormulaErrorCode parsed = ErrorCode(); parsed != ecNone) return parsed;
  if (!HasResult()) Calculate();
  if (FHasCompactResult && FCompactResultToken != GNoResultToken && CompactErrorCode() == ecNone) {
    // What the kept result's value would mark it with: the token read again for the anchor.
    TTokenLease lease(this);
    Variant value;
    ThxSpreadSheetFormulaErrorCode error = ecNone;
    if (ThxSpreadSheetFormulaToken* token = TokenAtPlace(lease.Tokens(), FCompactResultToken)) {
      token->GetValueRelatedWithCell(TPoint(FAnchorColumn, FAnchorRow), value, error);
      if (error == ecNone) hxSpreadSheetCheckNumericResult(value, error);
    }
    FCompactErrorCode = error;
    return error;
  }
  if (FHasCompactResult) return CompactErrorCode();
  ThxSpreadSheetFormulaResult* result = ResultValue();
  if (!result) return ecNone;
  if (result->Validate()) result->Value();
  return result->ErrorCode();
}
