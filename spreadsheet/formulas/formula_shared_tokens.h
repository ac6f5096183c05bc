// One token tree for the cell formulas of one shape (formula_shared_tokens.cpp).
//
// References keep offsets from their formula's anchor, so formulas filled or copied down a
// column, the followers of a file's shared formula and any formulas whose relative references
// are equal in R1C1 terms parse to equal trees. Such formulas keep one shared tree instead of
// one each. A formula borrows a tree while it evaluates, prints or walks its tokens (the tokens
// then name it as their owner and keep their evaluation state for it) and gives it back once no
// result of it points into the tokens; a formula of the same shape evaluated meanwhile (one
// reading the next cell of a filled column) borrows a copy of its own. A formula that changes
// its tokens takes a private copy first and looks for its new shape again.
#pragma once

#include <QtGlobal>

#include <vector>

class ThxSpreadSheetCustomFormula;
class ThxSpreadSheetFormulaToken;

class ThxSpreadSheetSharedTokens {
public:
  // Takes ownership of ATree (whose tokens can all be copied).
  ThxSpreadSheetSharedTokens(ThxSpreadSheetFormulaToken* ATree, quint64 AHash);
  ~ThxSpreadSheetSharedTokens();
  ThxSpreadSheetSharedTokens(const ThxSpreadSheetSharedTokens&) = delete;
  ThxSpreadSheetSharedTokens& operator=(const ThxSpreadSheetSharedTokens&) = delete;

  void AddRef() { ++FRefCount; }
  void Release()
  {
    if (--FRefCount == 0) delete this;
  }
  int RefCount() const { return FRefCount; }
  quint64 Hash() const { return FHash; }
  // Whether AChain (of hash AHash) is a tree of this shape.
  bool Matches(const ThxSpreadSheetFormulaToken* AChain, quint64 AHash) const;
  // A tree for AOwner alone until it is given back: its owner set, no evaluation state left.
  ThxSpreadSheetFormulaToken* Lend(ThxSpreadSheetCustomFormula* AOwner);
  void GiveBack(ThxSpreadSheetFormulaToken* ATree);
  // A lent tree leaves the shape for good (its formula's tokens are to change); returns it.
  ThxSpreadSheetFormulaToken* Keep(ThxSpreadSheetFormulaToken* ATree);
  // The shape's tree, read only for what does not depend on its owner (the parts of references as
  // written, not the cells they point at).
  const ThxSpreadSheetFormulaToken* Shape() const { return FTree; }
  // A copy for a formula that leaves the shape.
  ThxSpreadSheetFormulaToken* NewCopy() const;
  // Trees lent out now (for tests).
  int LentCount() const { return FLentCount; }
  // A worker thread of a parallel calculation lends copies of its own (ThxSpreadSheetCalculationWorker):
  // a copy made for it (nullptr when some token cannot be copied; the tree is only read), a copy
  // readied for AOwner or given back, and a worker's copy that a formula keeps after the
  // calculation, which the shape counts as lent from then on.
  ThxSpreadSheetFormulaToken* NewWorkerCopy() const { return NewCopy(); }
  // Whether the tree holds links to sheets or names: copying those counts references that only
  // the model's thread may count.
  bool HoldsLinks() const;
  static void PrepareLent(ThxSpreadSheetFormulaToken* ATree, ThxSpreadSheetCustomFormula* AOwner);
  static void PrepareIdle(ThxSpreadSheetFormulaToken* ATree);
  void AdoptLent() { ++FLentCount; }
  // Whether the tree was found within the limits of a formula's structure (nesting, lengths of
  // lists, references): they depend on the tree alone, so the formulas of one shape check it once.
  bool StructureChecked() const { return FStructureChecked; }
  void SetStructureChecked() { FStructureChecked = true; }

private:
  ThxSpreadSheetFormulaToken* FTree;  // owned; lent first
  std::vector<ThxSpreadSheetFormulaToken*> FSpares;  // owned copies, not lent
  quint64 FHash;
  int FRefCount = 0;
  int FLentCount = 0;
  bool FTreeLent = false;
  bool FStructureChecked = false;
};

// The shapes met last, for the formulas parsed next: a fixed table indexed by the hash of a
// tree, each entry holding its shape alive until another shape takes its place.
class ThxSpreadSheetSharedTokensCache {
public:
  ThxSpreadSheetSharedTokensCache() = default;
  ~ThxSpreadSheetSharedTokensCache();
  ThxSpreadSheetSharedTokensCache(const ThxSpreadSheetSharedTokensCache&) = delete;
  ThxSpreadSheetSharedTokensCache& operator=(const ThxSpreadSheetSharedTokensCache&) = delete;

  // The shape of AChain with a reference for the caller: a known one (AChain is freed) or a new
  // one made of AChain. nullptr when some token cannot be copied: AChain stays the caller's.
  ThxSpreadSheetSharedTokens* Share(ThxSpreadSheetFormulaToken*& AChain);
  // The known shape Share would find for AChain, or nullptr. It changes nothing, so several threads
  // may ask at once while nothing shares.
  ThxSpreadSheetSharedTokens* Find(const ThxSpreadSheetFormulaToken* AChain) const;

private:
  static constexpr size_t GSize = 4096;
  std::vector<ThxSpreadSheetSharedTokens*> FSlots;
};

// A copy of a chain and of everything below it; nullptr when some token cannot be copied.
ThxSpreadSheetFormulaToken* hxSpreadSheetCopyTokens(const ThxSpreadSheetFormulaToken* AChain);
// Whether two chains hold tokens of the same classes, contents and source positions.
bool hxSpreadSheetSameTokens(const ThxSpreadSheetFormulaToken* AChain1, const ThxSpreadSheetFormulaToken* AChain2);
// A hash of what hxSpreadSheetSameTokens compares (of the contents, the usual ones).
quint64 hxSpreadSheetTokensHash(const ThxSpreadSheetFormulaToken* AChain);
// Whether a chain or the chains below it hold a token with a link to a sheet or a name (3-D
// references, defined names).
bool hxSpreadSheetTokensHoldLinks(const ThxSpreadSheetFormulaToken* AChain);
