// The formula controller: the workbook's list of formulas, recalculation, array formulas and
// the detection of circular references (formula_controller.cpp).
#pragma once

#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/formulas/formula_dependencies.h"

#include <memory>
#include <unordered_map>
#include <vector>

class ThxSpreadSheetCustomFormulaController : public IhxSpreadSheetFormulaController {
public:
  explicit ThxSpreadSheetCustomFormulaController(IhxSpreadSheetFormulaControllerHost* AHost);
  ~ThxSpreadSheetCustomFormulaController() override;

  // IhxSpreadSheetFormulaController
  void Calculate() override;
  bool CalculateChanges(std::vector<IhxSpreadSheetFormula*>& ACalculated) override;
  void CellChanged(ThxObject* AView, int ARow, int AColumn) override;
  void AllChanged() override;
  void CheckCircularReferences() override;
  void FormatSettingsChanged() override;
  void ClearResults() override;
  bool CalculationInProcess() const override { return FCalculationInProcess; }
  bool UpdatingSlaveCells() const override { return FUpdatingSlaveCells; }
  void SetMaxIterationCount(int AValue) override { FMaxIterationCount = std::max(AValue, 1); }
  int FormulaCount() const override { return int(FFormulas.size() - FFreeSlots); }
  void ReserveFormulas(std::size_t AMore) override { FFormulas.reserve(FFormulas.size() + AMore); }
  void AddArrayFormula(IhxSpreadSheetFormula* AFormula) override;
  void EnumArrayFormulas(ThxObject* AView, const std::function<bool(IhxSpreadSheetFormula*)>& AProc) override;
  int FindArrayFormula(ThxObject* AView, int ARow, int AColumn, TRect& AArea, IhxSpreadSheetFormula** AFormula = nullptr) override;
  void GetCellValue(ThxObject* AView, int ARow, int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode) override;

  IhxSpreadSheetFormulaControllerHost* Host() const { return FHost; }
  const ThxSpreadSheetFormatSettings& FormatSettings() const;
  bool IsWriting() const { return FHost && FHost->IsWriting(); }
  int MaxIterationCount() const { return FMaxIterationCount; }
  void Register(ThxSpreadSheetCustomFormula* AFormula);
  void Remove(ThxSpreadSheetCustomFormula* AFormula);
  // A registered formula is new, or its tokens, anchor or sheet changed: it is indexed again and
  // recalculated by the next CalculateChanges.
  void FormulaChanged(ThxSpreadSheetCustomFormula* AFormula);
  // A formula moved from AOldView to its current sheet: its array entry follows.
  void FormulaViewChanged(ThxSpreadSheetCustomFormula* AFormula, ThxObject* AOldView);
  ThxSpreadSheetCustomFormula* Items(int AIndex) const
  {
    const_cast<ThxSpreadSheetCustomFormulaController*>(this)->Compact();
    return FFormulas[size_t(AIndex)];
  }
  // How many formulas the last calculation took (all of them after a full one).
  size_t LastCalculationCount() const { return FLastCalculationCount; }
  // How many of them the last full calculation evaluated on the worker threads (formula_parallel.h).
  size_t LastParallelCount() const { return FLastParallelCount; }
  const std::vector<std::unique_ptr<ThxSpreadSheetReferencePath>>& CircularReferencePaths() const { return FCircularReferencePaths; }
  QString CircularReferencePathsAsString() const;

  // The value of one cell for evaluation (a formula cell is evaluated on demand).
  void ReadCellValue(IhxSpreadSheetViewData* AViewData, ThxObject* AView, int ARow, int AColumn, Variant& AValue,
                     ThxSpreadSheetFormulaErrorCode& AErrorCode);
  // ReadCellValue for a cell whose data was looked up already (nullptr: no cell).
  void ReadCellDataValue(const IhxSpreadSheetCellData* ACell, ThxObject* AView, int ARow, int AColumn, Variant& AValue,
                         ThxSpreadSheetFormulaErrorCode& AErrorCode);
  // Whether some array formula lies on the sheet (its cells then read through the array).
  bool HasArrayFormulas(ThxObject* AView) const { return !FArrayFormulas.empty() && FArrayFormulas.count(AView) != 0; }
  void GetArrayFormulaCellValue(ThxSpreadSheetCustomFormula* AFormula, int ARow, int AColumn, Variant& AValue,
                                ThxSpreadSheetFormulaErrorCode& AErrorCode);
  void UpdateArrayFormulaSlaveCells(ThxSpreadSheetCustomFormula* AFormula);

  // Cycle detection (used by the formulas).
  bool CircularReference() const { return FCircularReference; }
  void SetCircularReference(bool AValue) { FCircularReference = AValue; }
  bool IsRecordingCircularPath() const { return FCircularPath != nullptr; }
  void AddCircularPath(int ARow, int AColumn, ThxObject* AView);
  void AddToCircularPath(int ARow, int AColumn, ThxObject* AView);
  void RemoveFromCircularPath(int ARow, int AColumn, ThxObject* AView);

  // Evaluates a formula that has no result yet, deferring deep chains to a work list so that the
  // evaluation depth stays bounded (see formula_controller.cpp).
  void EnsureCalculated(ThxSpreadSheetCustomFormula* AFormula);
  int EvaluationDepth() const { return FEvaluationDepth; }
  // The view-data interface of a sheet (nullptr when it has none).
  IhxSpreadSheetViewData* ViewDataOf(ThxObject* AView);
  // A formula's tokens began to cache results: a listed one whose slot the calculation has
  // passed must be reset at its end.
  void TokenCachesUsed(const ThxSpreadSheetCustomFormula* AFormula)
  {
    if (FCalculationInProcess && AFormula->FRegistered &&
        (FCalculatingChanges ? !AFormula->FDirty : AFormula->FControllerIndex < FCalculatedSlots))
      FLateTokenCaches = true;
  }

  // The shapes of the formulas parsed last (formulas of one shape share their tokens).
  ThxSpreadSheetSharedTokensCache& SharedTokensCache() { return FSharedTokensCache; }
  const ThxSpreadSheetSharedTokensCache& SharedTokensCache() const { return FSharedTokensCache; }

  // An empty result for AOwner's evaluation: a spare one when there is one.
  std::unique_ptr<ThxSpreadSheetFormulaResult> NewResult(ThxSpreadSheetCustomFormula* AOwner);
  // A result no formula keeps any more (cleared here): a few are kept for the next evaluations.
  void KeepSpareResult(std::unique_ptr<ThxSpreadSheetFormulaResult> AResult);

private:
  void CalculateFormulaWithWorkList(ThxSpreadSheetCustomFormula* AFormula);
  // The formulas the reported changes reach, in FDirtyFormulas (marked FDirty); False when the
  // full calculation is quicker.
  bool CollectDirtyFormulas();
  // Evaluates FDirtyFormulas in registration order; False when it met a circular reference.
  bool CalculateDirtyFormulas();
  void ForgetChanges();
  // Drops the empty slots that removed formulas leave (never while calculating).
  void Compact();

  IhxSpreadSheetFormulaControllerHost* FHost;  // not owned
  // Registration order; a removed formula leaves an empty slot until the list is compacted, so
  // that removing many formulas stays linear.
  std::vector<ThxSpreadSheetCustomFormula*> FFormulas;
  size_t FFreeSlots = 0;
  std::unordered_map<ThxObject*, std::vector<ThxSpreadSheetCustomFormula*>> FArrayFormulas;
  bool FCalculationInProcess = false;
  size_t FCalculatedSlots = 0;     // slots the running calculation has finished with
  bool FLateTokenCaches = false;   // caches used after their formula's slot was finished with
  bool FCalculatingChanges = false;  // the running calculation is one of what changed
  std::unique_ptr<ThxSpreadSheetReferencePath> FCircularPath;
  bool FCircularReference = false;
  std::vector<std::unique_ptr<ThxSpreadSheetReferencePath>> FCircularReferencePaths;
  bool FHasCircularReferences = false;
  bool FUpdatingSlaveCells = false;
  int FMaxIterationCount = 1;
  int FEvaluationDepth = 0;
  std::vector<ThxSpreadSheetCustomFormula*> FPendingFormulas;  // the deferred work list
  ThxObject* FLastView = nullptr;                   // the last sheet read while calculating
  IhxSpreadSheetViewData* FLastViewData = nullptr;  // and its view data
  std::unique_ptr<ThxSpreadSheetFormatSettings> FDefaultFormatSettings;
  // Cleared results for the next evaluations: every evaluation needs one, and most formulas keep
  // their value without it.
  static constexpr size_t GMaxSpareResults = 256;
  std::vector<std::unique_ptr<ThxSpreadSheetFormulaResult>> FSpareResults;
  ThxSpreadSheetSharedTokensCache FSharedTokensCache;

  // What changed since the last calculation. More changes than the limit (a load, a paste of
  // many cells) make the next recalculation a full one.
  struct TChangedCell {
    ThxObject* View;
    int Row, Column;
  };
  static constexpr size_t GMaxReportedChanges = 16384;
  std::vector<TChangedCell> FChangedCells;
  std::vector<ThxSpreadSheetCustomFormula*> FChangedFormulas;  // FChangePending set
  bool FAllChanged = true;                                    // nothing calculated yet
  // Built on the first recalculation of changes; dropped when anything but values changes.
  std::unique_ptr<ThxSpreadSheetFormulaDependencies> FDependencies;
  std::vector<ThxSpreadSheetCustomFormula*> FDirtyFormulas;  // of the running recalculation of changes
  size_t FLastCalculationCount = 0;
  size_t FLastParallelCount = 0;
};

// Raised when an evaluation nested too deeply meets a formula without a result: the outermost
// evaluation calculates that formula first and then starts again. Never leaves the controller.
struct ThxSpreadSheetDeferredEvaluation {
  ThxSpreadSheetCustomFormula* Formula;
};

// The deepest on-demand evaluation of formulas from within another before it is deferred.
inline constexpr int hxSpreadSheetMaxEvaluationDepth = 200;
