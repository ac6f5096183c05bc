// The formula object: its token chain, its result and the evaluation of a cell's or a defined
// name's formula (formula.cpp).
#pragma once

#include "spreadsheet/formulas/formula_result.h"
#include "spreadsheet/formulas/formula_shared_tokens.h"

#include <QSize>

#include <functional>
#include <memory>
#include <vector>

// A formula the dependency index does not hold.
inline constexpr quint32 hxSpreadSheetNoDependencySlot = 0xFFFFFFFF;

class ThxSpreadSheetCustomFormula : public IhxSpreadSheetFormula {
public:
  explicit ThxSpreadSheetCustomFormula(ThxSpreadSheetCustomFormulaController* AController, ThxObject* AView = nullptr,
                                       int AAnchorRow = 0, int AAnchorColumn = 0);
  ~ThxSpreadSheetCustomFormula() override;
  // A workbook makes one for every formula cell: they come from a block pool of their size.
  static void* operator new(std::size_t ASize);
  static void operator delete(void* APointer, std::size_t ASize) noexcept;

  // IhxSpreadSheetFormula
  QString AsText() const override;
  QString SourceText() const override;
  void SetSourceText(const QString& AValue) override;
  Variant ActualValue() override;
  Variant Value() override;
  QString GetValueAsText() override;
  ThxSpreadSheetFormulaErrorCode ActualErrorCode() override;
  void ClearResult() override;
  void Calculate() override;
  // Checks the size limits; the formula is complete: a cell formula now shares the tree of the
  // formulas of its shape.
  void Validate() override;
  // This formula becomes a copy of ASource (an error-free formula of this engine and workbook
  // that is no array formula): the same tokens, shared; False when it cannot.
  bool CopyTokens(const IhxSpreadSheetFormula& ASource) override;
  // Final: references read them for every cell they touch.
  int AnchorRow() const final { return FAnchorRow; }
  int AnchorColumn() const final { return FAnchorColumn; }
  // While a defined name is evaluated for a cell other than its base, its relative references
  // read around the sheet's edges (from A1, XFD1 is the cell left of the one that uses the name).
  bool WrapsReferences() const { return FWrapsReferences; }
  void SetAnchor(int ARow, int AColumn) override;
  bool AnchorAtOriginAroundEdges() override;
  void SetView(ThxObject* AView) override;
  // Calls AProc for every token, depth first (a token, its children, then its next sibling).
  bool EnumTokens(const std::function<bool(IhxSpreadSheetFormulaToken& AToken)>& AProc) override;
  // Looks first: a tree whose areas are all in order is left as it is (a shared one stays shared
  // instead of being copied and shared again).
  void OrderAreaCorners() override;
  ThxSpreadSheetFormulaErrorCode ErrorCode() const override { return FRare ? FRare->ErrorCode : ecNone; }
  int ErrorIndex() const override { return FRare ? FRare->ErrorIndex : 0; }
  void SetError(ThxSpreadSheetFormulaErrorCode AErrorCode, int AErrorIndex) override;
  bool IsArrayFormula() const override { return FIsArrayFormula; }
  void SetIsArrayFormula(bool AValue) override;
  void SetArrayFormulaSize(const QSize& ASize) override;
  TRect ArrayFormulaArea() const override;
  QSize ArrayFormulaSize() const { return FRare ? FRare->ArrayFormulaSize : QSize(); }
  void OffsetReferences(int ARowDelta, int AColumnDelta) override;
  void EnumReferences(const std::function<void(const TRect& AArea, ThxObject* AView)>& AProc,
                      bool AProcessDefinedNames) override;
  void EnumReferences(const ThxSpreadSheetEnumReferencesProc& AProc, bool AProcessDefinedNames);
  bool UpdateReferences(ThxObject* AView, const TRect& AArea, ThxSpreadSheetFormulaUpdateReferencesMode AMode,
                        const TPoint& APoint) override;
  bool MoveReferences(ThxObject* ASource, const TRect& AArea, ThxObject* ATarget, const TPoint& APoint,
                      bool AWrittenOnSource) override;
  bool KeepStoredResult(const Variant& AValue, ThxSpreadSheetFormulaErrorCode AErrorCode) override;
  bool KeepStoredArrayResult(int ARowCount, int AColumnCount, const TStoredResultItemProc& AItem) override;
  bool KeepsStoredResult() const override { return FKeepsStoredResult; }
  bool ViewRemoving(ThxObject* AView) override;

  // Evaluates a chain into a new result.
  std::unique_ptr<ThxSpreadSheetFormulaResult> EvaluateTokens(ThxSpreadSheetFormulaToken* AChain);
  std::unique_ptr<ThxSpreadSheetFormulaResult> EvaluateTokensAsArray(ThxSpreadSheetFormulaToken* AChain);
  // Evaluates the tree as if the formula were anchored at ARow, AColumn (a defined name used by a
  // cell there: its relative references are offsets from that cell). The references of the tree
  // in the result become copies of theirs, so that they keep that meaning for a formula anchored
  // there that takes the result over.
  std::unique_ptr<ThxSpreadSheetFormulaResult> EvaluateTokensAt(int ARow, int AColumn);
  // The last result, calculated when there is none.
  ThxSpreadSheetFormulaResult* ResultValue();
  ThxSpreadSheetFormulaResult* CurrentResult();  // the sub-result while an array formula evaluates
  bool HasResult() const { return FHasCompactResult || KeptResult(); }
  // The circular-reference mark and the error code of the current result (calculated when there
  // is none); what the cells that read this formula take along with its value.
  bool CurrentResultHasCircularReferences();
  ThxSpreadSheetFormulaErrorCode CurrentResultErrorCode();
  // A formula of a cell (registered with the controller); formulas of defined names are not.
  bool HasOwnerCell() const { return FRegistered; }
  void ResetTokenCaches();

  ThxSpreadSheetCustomFormulaController* Controller() const { return FController; }
  ThxObject* View() const override { return FView; }
  IhxSpreadSheetFormulaControllerHost* ControllerHost() const override;
  const ThxSpreadSheetFormatSettings& FormatSettings() const;
  // The tree for callers that keep it: a formula that shares its tokens takes a copy of its own
  // for good. The evaluation, printing and walks use a TTokenLease instead.
  ThxSpreadSheetFormulaToken* Tokens() const
  {
    const_cast<ThxSpreadSheetCustomFormula*>(this)->OwnTokens();
    return FTokens;
  }
  // Takes ownership of the chain (the old one is freed); sets the owner of every token.
  void SetTokens(ThxSpreadSheetFormulaToken* ATokens);
  // SetTokens for the tree a parser made of the formula's text: a cell formula shares it with the
  // formulas of its shape at once (a column of formulas filled down keeps one tree while it is
  // read, instead of one each until every formula is validated).
  void SetParsedTokens(ThxSpreadSheetFormulaToken* ATokens)
  {
    SetTokens(ATokens);
    ShareTokens();
  }
  void ClearTokens();
  // The tree the formula owns, no longer its own (nullptr when it has none or shares one).
  ThxSpreadSheetFormulaToken* DetachTokens();
  // What parsing AText leaves in the formula, for a text read elsewhere (on a worker thread, by
  // another formula): the error AError at AErrorIndex, or else the tree ATree (taken over), or
  // else AShape, a known shape of the tree with a reference for this formula (taken over too).
  void TakeParse(const QString& AText, ThxSpreadSheetFormulaErrorCode AError, int AErrorIndex, ThxSpreadSheetFormulaToken* ATree,
                 ThxSpreadSheetSharedTokens* AShape);
  // The formula's tree for the lease's lifetime, whether it shares the tree or owns it.
  class TTokenLease {
  public:
    explicit TTokenLease(const ThxSpreadSheetCustomFormula* AFormula) : FFormula(const_cast<ThxSpreadSheetCustomFormula*>(AFormula))
    {
      FFormula->BeginTokenLease();
    }
    ~TTokenLease() { FFormula->EndTokenLease(); }
    TTokenLease(const TTokenLease&) = delete;
    TTokenLease& operator=(const TTokenLease&) = delete;
    ThxSpreadSheetFormulaToken* Tokens() const { return FFormula->FTokens; }

  private:
    ThxSpreadSheetCustomFormula* FFormula;
  };
  // The shared tree of the formulas of this one's shape, nullptr while it has a tree of its own.
  ThxSpreadSheetSharedTokens* SharedTokens() const { return FShared; }
  // Whether a tree is at hand now (owned, or borrowed from the shared one).
  bool HoldsTokens() const { return FTokens != nullptr; }
  bool NeedCalculateParamsAsArray() const { return FNeedCalculateParamsAsArray; }
  int Iteration() const { return FIteration; }
  bool IsCalculating() const;
  // Whether some function call of the tree has the BIFF number AToken.
  bool ContainsFunction(int AToken) const;

  // Nested evaluations: returns the previous depth; the evaluation may run when AllowIteration.
  int BeginIteration(bool& AAllowed);
  bool EndIteration(int ADepth);

protected:
  // The cached value of the result in 16 bytes: an empty value, a Boolean, an integer, a number
  // or a date in place (nearly every result), any other kind (a text, a currency, an array) as a
  // variant of its own.
  class TCachedValue {
  public:
    TCachedValue() = default;
    ~TCachedValue() { Clear(); }
    TCachedValue(const TCachedValue&) = delete;
    TCachedValue& operator=(const TCachedValue&) = delete;
    void Assign(Variant AValue);
    Variant Get() const;
    void Clear()
    {
      if (FKind == GOther) delete FOther;
      FKind = vkEmpty;
    }

  private:
    static constexpr quint8 GOther = 0xFF;
    union {
      double FNumber;
      qint64 FInteger;
      bool FBoolean;
      Variant* FOther;  // owned
    };
    quint8 FKind = vkEmpty;  // a VariantKind, or GOther
  };

  // What few formulas hold: a text kept as typed (one that did not parse, or one not checked
  // yet), the parse error, an array formula's size, the sub-result it is evaluating and a result
  // that is more than its value (see CompactResult: nearly every result is kept as its value
  // alone, so the result object lives here between its evaluation and its compaction). Made
  // when first set, freed once all of it is back to nothing.
  struct TRareFields {
    static void* operator new(std::size_t ASize);
    static void operator delete(void* APointer, std::size_t ASize) noexcept;
    bool IsEmpty() const
    {
      return SourceText.isNull() && ArrayFormulaSize == QSize() && !CalculatingSubResult && ErrorIndex == 0 && ErrorCode == ecNone &&
             !ResultValue;
    }
    QString SourceText;
    QSize ArrayFormulaSize;
    ThxSpreadSheetFormulaResult* CalculatingSubResult = nullptr;  // not owned
    std::unique_ptr<ThxSpreadSheetFormulaResult> ResultValue;
    int ErrorIndex = 0;
    ThxSpreadSheetFormulaErrorCode ErrorCode = ecNone;
  };
  TRareFields& Rare();
  void DropRareIfEmpty();
  // The result object kept (nullptr for a compact result or none), as it stands.
  ThxSpreadSheetFormulaResult* KeptResult() const { return FRare ? FRare->ResultValue.get() : nullptr; }
  // AResult (nullptr: none) becomes the kept result; the one kept before is given back.
  std::unique_ptr<ThxSpreadSheetFormulaResult> ExchangeKeptResult(std::unique_ptr<ThxSpreadSheetFormulaResult> AResult);
  const QString& KeptSourceText() const;
  // The sub-result while an array formula evaluates.
  ThxSpreadSheetFormulaResult* CalculatingSubResult() const { return FRare ? FRare->CalculatingSubResult : nullptr; }
  ThxSpreadSheetFormulaErrorCode CompactErrorCode() const { return ThxSpreadSheetFormulaErrorCode(FCompactErrorCode); }

  virtual void UpdateArrayFormulaArea();
  void CacheResultValue();
  // Keeps the result as its value alone when nothing else of it can be asked for later.
  void CompactResult();
  // The result object of a compact result, made again for the callers that read one.
  void ExpandCompactResult();
  // An empty result: the spare one when there is one.
  std::unique_ptr<ThxSpreadSheetFormulaResult> NewResult();
  void CalculateCore();
  void UpdateSlaveCells();

  void BeginTokenLease();
  void EndTokenLease();
  // A borrowed tree goes back when nothing uses it: no lease and no kept result that points into
  // its tokens.
  void ReleaseIdleTokens();
  // Shared tokens become a private copy (the tree in hand, when there is one).
  void OwnTokens();
  // A private tree of a complete cell formula joins the formulas of its shape.
  void ShareTokens();
  // Whether ShareTokens would share a tree the formula owned now.
  bool MayShareTokens() const;
  // Runs AChange over the formula's chain (which it may replace) and tells whether it changed
  // anything. A shared tree is changed on a copy, which most formulas drop again unchanged.
  bool ChangeTokens(const std::function<void(ThxSpreadSheetFormulaToken*& AChain, bool& AModified)>& AChange);
  // The tree to read for what does not depend on the owner (the parts of references as written):
  // its own, or the shared one where it is, not lent.
  const ThxSpreadSheetFormulaToken* TreeAsWritten() const;

  friend class ThxSpreadSheetCustomFormulaController;
  friend class ThxSpreadSheetFormulaDependencies;
  friend class ThxSpreadSheetCalculationWorker;
  friend size_t hxSpreadSheetCalculateInParallel(ThxSpreadSheetCustomFormulaController& AController,
                                                 const std::vector<ThxSpreadSheetCustomFormula*>& AFormulas,
                                                 std::vector<quint8>& AEvaluated);
  // The tokens, the anchor or the sheet changed: the controller indexes the references again.
  void ReferencesChanged();

  // A workbook holds one of these for every formula cell (80 bytes on 64-bit systems): the cached
  // value comes first, and the small fields and flags fill the bytes after its kind (its tail
  // padding); the pointers and wider fields follow.
  [[no_unique_address]] TCachedValue FCachedResultValue;
  // Nested evaluations of this formula: each is a frame of a recursion on the stack, no deeper than
  // the evaluation's depth limit.
  quint8 FIteration = 0;
  // Leases of this formula's tree, each a frame on the stack, so they do not come near 14 bits.
  quint16 FTokenLeases : 14 = 0;
  bool FWrapsReferences : 1 = false;  // see WrapsReferences
  bool FTextFitsUnkept : 1 = false;   // taken from a parse of a text within the length limit, not kept
  // A kept value that is a token of the tree (a reference, a constant) keeps its place in a walk
  // of the tree (a token, its children, then its next sibling): the result made again on demand
  // holds that token, as the evaluation's result did. GNoResultToken: the value stands alone.
  static constexpr quint16 GNoResultToken = 0xFFFF;
  quint16 FCompactResultToken = GNoResultToken;
  // A result of one plain value (a number, a text, a Boolean or an error) is kept as that value
  // alone: the cached value with this error code (FCompactErrorCode) and the circular mark, no
  // result object.
  bool FHasCompactResult : 1 = false;
  bool FExpandedResult : 1 = false;  // the kept result was made again from a compact value that stands alone
  bool FCompactCircular : 1 = false;
  bool FCachedResultValueIsValid : 1 = false;
  bool FIsArrayFormula : 1 = false;
  bool FNeedCalculateParamsAsArray : 1 = false;
  bool FRegistered : 1 = false;
  bool FTokenCachesUsed : 1 = false;  // tokens were evaluated since the caches were last reset
  bool FChangePending : 1 = false;    // listed by the controller as changed since the last calculation
  bool FDirty : 1 = false;            // to be evaluated by the running recalculation of what changed
  bool FKeepsStoredResult : 1 = false;  // the result is the file's until ClearResult
  quint8 FCompactErrorCode : 3 = ecNone;
  // Whether the tree holds tokens with cached results (function calls), found on first need.
  enum TTokenCaches : quint8 { tcUnknown, tcNone, tcPresent };
  quint8 FTokenCaches : 2 = tcUnknown;
  // Owned, or borrowed from FShared while in use.
  ThxSpreadSheetFormulaToken* FTokens = nullptr;
  ThxSpreadSheetSharedTokens* FShared = nullptr;  // a reference held
  ThxSpreadSheetCustomFormulaController* FController;  // not owned
  ThxObject* FView;                                    // not owned
  TRareFields* FRare = nullptr;                        // owned; nullptr for most formulas
  int FAnchorColumn = 0;
  int FAnchorRow = 0;
  quint32 FControllerIndex = 0;  // the slot in the controller's list while registered
  quint32 FDependencySlot = hxSpreadSheetNoDependencySlot;  // the entry in the controller's dependency index
};


class ThxSpreadSheetFakeFormula : public ThxSpreadSheetCustomFormula {
public:
  explicit ThxSpreadSheetFakeFormula(ThxSpreadSheetCustomFormulaController* AController, ThxObject* AView = nullptr)
    : ThxSpreadSheetCustomFormula(AController, AView) {}
};
