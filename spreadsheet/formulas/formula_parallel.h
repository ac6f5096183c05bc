// The parallel full calculation: formulas that read no formula of their own level are evaluated
// on the worker threads (platform/core/worker_threads.h), level by level (formula_parallel.cpp).
//
// A formula's level is one more than the highest level among the formulas in the areas it names
// (0: it names no formula cell). Formulas whose results may depend on more than those areas
// (volatile functions, defined names, references built while evaluating, other workbooks; see
// ThxSpreadSheetFormulaDependencies::IsAlwaysDirty), those in circular references, array formulas,
// a workbook with iteration and small workbooks stay with the serial calculation, which then
// evaluates whatever has no result yet in registration order, exactly as it would have: a formula
// evaluated on a worker reads only cells that are no formulas or formulas with their results.
//
// On a worker the engine keeps its state per worker (ThxSpreadSheetCalculationWorker): the trees of
// shared shapes are the worker's copies, results are not recycled, and the last sheet read is the
// worker's. An evaluation that meets anything the worker must not touch (a formula without a
// result, a lease of another formula) is marked deferred: its result is dropped and the serial
// calculation evaluates that formula.
#pragma once

#include "spreadsheet/formulas/formula_dependencies.h"

#include <QtGlobal>

#include <utility>
#include <vector>

class ThxObject;
class IhxSpreadSheetViewData;
class ThxSpreadSheetCustomFormula;
class ThxSpreadSheetCustomFormulaController;
class ThxSpreadSheetFormulaToken;
class ThxSpreadSheetSharedTokens;

// Aligned to a cache line: the workers write theirs for every formula.
class alignas(64) ThxSpreadSheetCalculationWorker {
public:
  ThxSpreadSheetCalculationWorker() = default;
  ~ThxSpreadSheetCalculationWorker();
  ThxSpreadSheetCalculationWorker(const ThxSpreadSheetCalculationWorker&) = delete;
  ThxSpreadSheetCalculationWorker& operator=(const ThxSpreadSheetCalculationWorker&) = delete;

  // The worker's tree of AShared for AOwner (nullptr when it cannot be copied: deferred).
  ThxSpreadSheetFormulaToken* Lend(ThxSpreadSheetSharedTokens* AShared, ThxSpreadSheetCustomFormula* AOwner);
  void GiveBack(ThxSpreadSheetSharedTokens* AShared, ThxSpreadSheetFormulaToken* ATree);
  IhxSpreadSheetViewData* ViewDataOf(ThxObject* AView);
  // ThxSpreadSheetFormulaDependencies::StaticAreas of AFormula (the current formula), whose
  // tokens are looked at once for each shape.
  bool StaticAreas(ThxSpreadSheetCustomFormula* AFormula, ThxSpreadSheetFormulaDependencies::TAreas& AAreas);
  // Evaluates AFormula (without a result); False when the evaluation was deferred.
  bool Evaluate(ThxSpreadSheetCustomFormula* AFormula);
  // Evaluate in two steps, for a caller that holds a lease of the current formula's tree around
  // the first: the evaluation, then (the lease given back) its end.
  void EvaluateCurrent();
  bool Finished();
  // The formula the worker evaluates (or walks), and whether that evaluation must be dropped.
  ThxSpreadSheetCustomFormula* Current() const { return FCurrent; }
  void Defer() { FDeferred = true; }
  // After the workers are done (on the calling thread): trees formulas keep are counted as lent.
  void Finish();
  // Frees the idle copies (on the worker's thread: into its pools).
  void ReleaseTrees();

  ThxSpreadSheetCustomFormula* FCurrent = nullptr;
  bool FDeferred = false;
  // What the first pass found: (the reader's slot, the slot of a formula in its areas), and the
  // formulas left for the calling thread to clear.
  std::vector<std::pair<quint32, quint32>> FReads;
  std::vector<ThxSpreadSheetCustomFormula*> FClears;

private:
  struct TTree {
    ThxSpreadSheetSharedTokens* Shared;
    ThxSpreadSheetFormulaToken* Tree;
  };
  std::vector<TTree> FIdleTrees;  // copies not lent, the last given back last
  struct TShape {
    ThxSpreadSheetSharedTokens* Shared;
    bool Static;
  };
  std::vector<TShape> FShapes;  // the shapes met, whether their trees are static
  std::vector<ThxSpreadSheetCustomFormula*> FKeptTrees;  // formulas that keep a copy of this worker
  ThxObject* FLastView = nullptr;
  IhxSpreadSheetViewData* FLastViewData = nullptr;
};

// The worker of the calling thread while it takes part in a parallel calculation, else nullptr.
extern constinit thread_local ThxSpreadSheetCalculationWorker* GhxSpreadSheetCalculationWorker;

// The least formulas a workbook needs for its full calculation to go parallel (0: never); the
// threads are platform/core/worker_threads.h's. For tests and benchmarks.
int hxSpreadSheetParallelCalculationMinFormulas();
void hxSpreadSheetSetParallelCalculationMinFormulas(int ACount);

// Evaluates on the worker threads what can go there of AController's formulas (their results
// cleared); the rest is left without a result for the serial calculation. AEvaluated gets 1 for
// each formula evaluated (by its slot in AFormulas), 0 for the others. Returns how many there are.
size_t hxSpreadSheetCalculateInParallel(ThxSpreadSheetCustomFormulaController& AController,
                                        const std::vector<ThxSpreadSheetCustomFormula*>& AFormulas, std::vector<quint8>& AEvaluated);
