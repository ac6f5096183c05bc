// Shared token trees: copies, comparison and hashing of trees, lending, and the cache of shapes.
#include "spreadsheet/formulas/formula_shared_tokens.h"
#include "spreadsheet/formulas/formula_function_token.h"
#include "spreadsheet/formulas/formula_operators.h"
#include "spreadsheet/formulas/formula_reference_tokens.h"

#include <typeinfo>

namespace {

// Copies kept for formulas of one shape evaluated within one another; more are made and freed
// as a deep chain needs them.
constexpr size_t GMaxSpareTrees = 8;

// Sets the owner of every token and drops the state an evaluation left; True when the tree holds
// function calls (whose results are cached).
bool PrepareTree(ThxSpreadSheetFormulaToken* AChain, ThxSpreadSheetCustomFormula* AOwner)
{
  bool functions = false;
  for (ThxSpreadSheetFormulaToken* T = AChain; T; T = T->FNext) {
    T->FOwner = AOwner;
    T->FIsDimensionCalculated = false;
    T->FIsDirty = false;
    if (T->ClassTag() == tctFunction) functions = true;
    if (T->FChildFirst && PrepareTree(T->FChildFirst, AOwner)) functions = true;
  }
  return functions;
}

}  // namespace

ThxSpreadSheetFormulaToken* hxSpreadSheetCopyTokens(const ThxSpreadSheetFormulaToken* AChain)
{
  ThxSpreadSheetFormulaToken* first = nullptr;
  ThxSpreadSheetFormulaToken* last = nullptr;
  for (const ThxSpreadSheetFormulaToken* T = AChain; T; T = T->Next()) {
    ThxSpreadSheetFormulaToken* copy = T->NewCopy();
    if (copy && T->FirstChild()) {
      ThxSpreadSheetFormulaToken* children = hxSpreadSheetCopyTokens(T->FirstChild());
      if (children) {
        ThxSpreadSheetFormulaToken::AddChild(copy, children);
      } else {
        delete copy;
        copy = nullptr;
      }
    }
    if (!copy) {
      ThxSpreadSheetFormulaToken::DestroyTokens(first);
      return nullptr;
    }
    copy->FSourceStart = T->FSourceStart;
    copy->FSourceFinish = T->FSourceFinish;
    if (last) {
      last->FNext = copy;
      copy->FPrev = last;
    } else {
      first = copy;
    }
    last = copy;
  }
  return first;
}

bool hxSpreadSheetSameTokens(const ThxSpreadSheetFormulaToken* AChain1, const ThxSpreadSheetFormulaToken* AChain2)
{
  const ThxSpreadSheetFormulaToken* A = AChain1;
  const ThxSpreadSheetFormulaToken* B = AChain2;
  for (; A && B; A = A->Next(), B = B->Next()) {
    if (typeid(*A) != typeid(*B) || A->FSourceStart != B->FSourceStart || A->FSourceFinish != B->FSourceFinish ||
        !A->SameContent(*B) || !hxSpreadSheetSameTokens(A->FirstChild(), B->FirstChild()))
      return false;
  }
  return !A && !B;
}

quint64 hxSpreadSheetTokensHash(const ThxSpreadSheetFormulaToken* AChain)
{
  // Every formula that joins the shapes is hashed: one multiplication per value, the bits spread
  // once at the end (the table of shapes is indexed by the low bits).
  constexpr quint64 GFactor = 0x9E3779B97F4A7C15ull;
  quint64 hash = 0x6A09E667F3BCC908ull;
  for (const ThxSpreadSheetFormulaToken* T = AChain; T; T = T->Next()) {
    // The class by its type object (the same for every token of the class in this process):
    // hash_code() would hash the class name again for every token.
    hash = (hash ^ quint64(quintptr(&typeid(*T))) ^ (quint64(T->FSourceStart) << 48) ^ (quint64(T->FSourceFinish) << 32)) * GFactor;
    switch (T->ClassTag()) {
      case tctOperation:
        hash = (hash ^ quint64(static_cast<const ThxSpreadSheetFormulaOperationToken*>(T)->Operation())) * GFactor;
        break;
      case tctFunction:
        hash = (hash ^ quint64(quintptr(static_cast<const ThxSpreadSheetFormulaFunctionToken*>(T)->Information()))) * GFactor;
        break;
      default: {
        const ThxSpreadSheetFormulaTokenKind kind = T->TokenKind();
        if (kind == ftkReference || kind == ftkAreaReference) {
          auto* R = static_cast<const ThxSpreadSheetFormulaReferenceToken*>(T);
          hash = (hash ^ R->FRow.Value()) * GFactor;
          hash = (hash ^ R->FColumn.Value()) * GFactor;
          if (kind == ftkAreaReference) {
            auto* A = static_cast<const ThxSpreadSheetFormulaAreaReferenceToken*>(T);
            hash = (hash ^ A->FRow2.Value()) * GFactor;
            hash = (hash ^ A->FColumn2.Value()) * GFactor;
          }
        }
        break;
      }
    }
    if (T->FirstChild()) hash = (hash ^ hxSpreadSheetTokensHash(T->FirstChild())) * GFactor;
  }
  return hash ^ (hash >> 29) ^ (hash >> 47);
}

bool hxSpreadSheetTokensHoldLinks(const ThxSpreadSheetFormulaToken* AChain)
{
  for (const ThxSpreadSheetFormulaToken* T = AChain; T; T = T->Next()) {
    if (T->TokenKind() == ftkDefinedName || dynamic_cast<const ThxSpreadSheetFormula3DReferenceToken*>(T) ||
        dynamic_cast<const ThxSpreadSheetFormula3DAreaReferenceToken*>(T))
      return true;
    if (T->FirstChild() && hxSpreadSheetTokensHoldLinks(T->FirstChild())) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------

ThxSpreadSheetSharedTokens::ThxSpreadSheetSharedTokens(ThxSpreadSheetFormulaToken* ATree, quint64 AHash) : FTree(ATree), FHash(AHash)
{
  PrepareTree(FTree, nullptr);
}

ThxSpreadSheetSharedTokens::~ThxSpreadSheetSharedTokens()
{
  ThxSpreadSheetFormulaToken::DestroyTokens(FTree);
  for (ThxSpreadSheetFormulaToken*& T : FSpares) ThxSpreadSheetFormulaToken::DestroyTokens(T);
}

bool ThxSpreadSheetSharedTokens::Matches(const ThxSpreadSheetFormulaToken* AChain, quint64 AHash) const
{
  return AHash == FHash && hxSpreadSheetSameTokens(FTree, AChain);
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetSharedTokens::Lend(ThxSpreadSheetCustomFormula* AOwner)
{
  ThxSpreadSheetFormulaToken* tree;
  if (!FTreeLent) {
    tree = FTree;
    FTreeLent = true;
  } else if (!FSpares.empty()) {
    tree = FSpares.back();
    FSpares.pop_back();
  } else {
    // The lent trees keep their structure while they are evaluated: copying one is safe.
    tree = hxSpreadSheetCopyTokens(FTree);
  }
  ++FLentCount;
  if (PrepareTree(tree, AOwner))
    for (ThxSpreadSheetFormulaToken* T = tree; T; T = T->FNext) T->ResetCachedResult();
  return tree;
}

void ThxSpreadSheetSharedTokens::GiveBack(ThxSpreadSheetFormulaToken* ATree)
{
  if (!ATree) return;
  --FLentCount;
  PrepareTree(ATree, nullptr);
  if (ATree == FTree) {
    FTreeLent = false;
  } else if (FSpares.size() < GMaxSpareTrees) {
    FSpares.push_back(ATree);
  } else {
    ThxSpreadSheetFormulaToken::DestroyTokens(ATree);
  }
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetSharedTokens::Keep(ThxSpreadSheetFormulaToken* ATree)
{
  --FLentCount;
  if (ATree == FTree) {
    if (!FSpares.empty()) {
      FTree = FSpares.back();
      FSpares.pop_back();
    } else {
      FTree = hxSpreadSheetCopyTokens(ATree);
    }
    FTreeLent = false;
  }
  return ATree;
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetSharedTokens::NewCopy() const { return hxSpreadSheetCopyTokens(FTree); }

bool ThxSpreadSheetSharedTokens::HoldsLinks() const { return hxSpreadSheetTokensHoldLinks(FTree); }

void ThxSpreadSheetSharedTokens::PrepareLent(ThxSpreadSheetFormulaToken* ATree, ThxSpreadSheetCustomFormula* AOwner)
{
  if (PrepareTree(ATree, AOwner))
    for (ThxSpreadSheetFormulaToken* T = ATree; T; T = T->FNext) T->ResetCachedResult();
}

void ThxSpreadSheetSharedTokens::PrepareIdle(ThxSpreadSheetFormulaToken* ATree) { PrepareTree(ATree, nullptr); }

// ---------------------------------------------------------------------------------------------

ThxSpreadSheetSharedTokensCache::~ThxSpreadSheetSharedTokensCache()
{
  for (ThxSpreadSheetSharedTokens* S : FSlots)
    if (S) S->Release();
}

ThxSpreadSheetSharedTokens* ThxSpreadSheetSharedTokensCache::Find(const ThxSpreadSheetFormulaToken* AChain) const
{
  if (!AChain || FSlots.empty()) return nullptr;
  const quint64 hash = hxSpreadSheetTokensHash(AChain);
  ThxSpreadSheetSharedTokens* slot = FSlots[size_t(hash % GSize)];
  return slot && slot->Matches(AChain, hash) ? slot : nullptr;
}

ThxSpreadSheetSharedTokens* ThxSpreadSheetSharedTokensCache::Share(ThxSpreadSheetFormulaToken*& AChain)
{
  if (!AChain) return nullptr;
  if (FSlots.empty()) FSlots.assign(GSize, nullptr);
  const quint64 hash = hxSpreadSheetTokensHash(AChain);
  ThxSpreadSheetSharedTokens*& slot = FSlots[size_t(hash % GSize)];
  if (slot && slot->Matches(AChain, hash)) {
    ThxSpreadSheetFormulaToken::DestroyTokens(AChain);
    slot->AddRef();
    return slot;
  }
  // Every token must copy: formulas evaluated within one another need copies.
  ThxSpreadSheetFormulaToken* check = hxSpreadSheetCopyTokens(AChain);
  if (!check) return nullptr;
  ThxSpreadSheetFormulaToken::DestroyTokens(check);
  auto* shared = new ThxSpreadSheetSharedTokens(AChain, hash);
  AChain = nullptr;
  shared->AddRef();  // the cache's
  if (slot) slot->Release();
  slot = shared;
  shared->AddRef();  // the caller's
  return shared;
}
