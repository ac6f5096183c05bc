// The formula controller: full recalculation, circular references, reading cells and writing the
// result cells of array formulas.
//
// Formulas are evaluated on demand: a formula that reads a formula cell evaluates that formula
// first. To keep the nesting bounded on long chains (a running total down a whole column), an
// evaluation nested deeper than hxSpreadSheetMaxEvaluationDepth that meets a formula without a
// result is abandoned: the formula goes on a work list, is calculated on its own first, and the
// abandoned evaluation starts again. Each restart finds the deferred values ready, so a chain of
// n formulas costs O(n) evaluations whatever the order of the list.
#include "spreadsheet/formulas/formula_controller.h"
#include "spreadsheet/formulas/formula_reference_tokens.h"
#include "spreadsheet/formulas/formula_function_token.h"
#include "spreadsheet/formulas/formula_parallel.h"
#include "spreadsheet/formulas/function_registry.h"

#include "platform/core/worker_threads.h"

#include <algorithm>

ThxSpreadSheetCustomFormulaController::ThxSpreadSheetCustomFormulaController(IhxSpreadSheetFormulaControllerHost* AHost)
  : FHost(AHost)
{
}

ThxSpreadSheetCustomFormulaController::~ThxSpreadSheetCustomFormulaController()
{
  for (ThxSpreadSheetCustomFormula* F : FFormulas)
    if (F) F->FRegistered = false;
}

std::unique_ptr<ThxSpreadSheetFormulaResult> ThxSpreadSheetCustomFormulaController::NewResult(ThxSpreadSheetCustomFormula* AOwner)
{
  // The spare results are the calling thread's.
  if (FSpareResults.empty() || GhxSpreadSheetCalculationWorker) return std::make_unique<ThxSpreadSheetFormulaResult>(AOwner);
  std::unique_ptr<ThxSpreadSheetFormulaResult> result = std::move(FSpareResults.back());
  FSpareResults.pop_back();
  result->SetOwner(AOwner);
  return result;
}

void ThxSpreadSheetCustomFormulaController::KeepSpareResult(std::unique_ptr<ThxSpreadSheetFormulaResult> AResult)
{
  if (FSpareResults.size() >= GMaxSpareResults || GhxSpreadSheetCalculationWorker) return;
  AResult->Clear();
  FSpareResults.push_back(std::move(AResult));
}

const ThxSpreadSheetFormatSettings& ThxSpreadSheetCustomFormulaController::FormatSettings() const
{
  if (FHost) return FHost->GetFormatSettings();
  if (!FDefaultFormatSettings)
    const_cast<ThxSpreadSheetCustomFormulaController*>(this)->FDefaultFormatSettings = std::make_unique<ThxSpreadSheetFormatSettings>();
  return *FDefaultFormatSettings;
}

void ThxSpreadSheetCustomFormulaController::Register(ThxSpreadSheetCustomFormula* AFormula)
{
  if (AFormula->FRegistered) return;
  AFormula->FControllerIndex = FFormulas.size();
  FFormulas.push_back(AFormula);
  AFormula->FRegistered = true;
  FormulaChanged(AFormula);
}

void ThxSpreadSheetCustomFormulaController::FormulaChanged(ThxSpreadSheetCustomFormula* AFormula)
{
  if (!AFormula->FRegistered || AFormula->FChangePending || FAllChanged) return;
  if (FChangedFormulas.size() >= GMaxReportedChanges) {
    AllChanged();
    return;
  }
  AFormula->FChangePending = true;
  FChangedFormulas.push_back(AFormula);
}

void ThxSpreadSheetCustomFormulaController::CellChanged(ThxObject* AView, int ARow, int AColumn)
{
  if (FAllChanged || FCalculationInProcess || FUpdatingSlaveCells) return;
  if (FChangedCells.size() >= GMaxReportedChanges) {
    AllChanged();
    return;
  }
  FChangedCells.push_back({AView, ARow, AColumn});
}

void ThxSpreadSheetCustomFormulaController::AllChanged()
{
  FAllChanged = true;
  ForgetChanges();
  FAllChanged = true;
  // The index is built again from the formulas as they are then.
  FDependencies.reset();
}

void ThxSpreadSheetCustomFormulaController::ForgetChanges()
{
  // Formulas changed since the index was built are indexed again: it keeps serving after a full
  // calculation.
  for (ThxSpreadSheetCustomFormula* F : FChangedFormulas) {
    F->FChangePending = false;
    if (FDependencies && !FAllChanged) {
      FDependencies->Remove(F);
      FDependencies->Add(F);
    }
  }
  FChangedFormulas.clear();
  FChangedCells.clear();
  FAllChanged = false;
}

void ThxSpreadSheetCustomFormulaController::Compact()
{
  if (FFreeSlots == 0 || FCalculationInProcess) return;
  size_t target = 0;
  for (ThxSpreadSheetCustomFormula* F : FFormulas) {
    if (!F) continue;
    F->FControllerIndex = target;
    FFormulas[target++] = F;
  }
  FFormulas.resize(target);
  FFreeSlots = 0;
}

void ThxSpreadSheetCustomFormulaController::Remove(ThxSpreadSheetCustomFormula* AFormula)
{
  // What read the cells of an array formula's area reads them as they are now.
  if (AFormula->FRegistered && AFormula->IsArrayFormula()) AllChanged();
  auto view = FArrayFormulas.find(AFormula->View());
  if (view != FArrayFormulas.end()) {
    std::erase(view->second, AFormula);
    if (view->second.empty()) FArrayFormulas.erase(view);
  }
  const size_t index = AFormula->FControllerIndex;
  if (AFormula->FRegistered && index < FFormulas.size() && FFormulas[index] == AFormula) {
    FFormulas[index] = nullptr;
    ++FFreeSlots;
    if (FFreeSlots == FFormulas.size()) {
      FFormulas.clear();
      FFreeSlots = 0;
    } else if (FFreeSlots > 1024 && FFreeSlots * 2 > FFormulas.size())
      Compact();
  }
  if (!FPendingFormulas.empty()) std::erase(FPendingFormulas, AFormula);
  if (AFormula->FChangePending) {
    AFormula->FChangePending = false;
    // A long list is not searched for every formula of a large deletion.
    if (FChangedFormulas.size() > 64)
      AllChanged();
    else
      std::erase(FChangedFormulas, AFormula);
  }
  if (FDependencies) FDependencies->Remove(AFormula);
  if (AFormula->FDirty) {
    AFormula->FDirty = false;
    std::replace(FDirtyFormulas.begin(), FDirtyFormulas.end(), AFormula, static_cast<ThxSpreadSheetCustomFormula*>(nullptr));
  }
  AFormula->FRegistered = false;
}

void ThxSpreadSheetCustomFormulaController::FormulaViewChanged(ThxSpreadSheetCustomFormula* AFormula, ThxObject* AOldView)
{
  auto list = FArrayFormulas.find(AOldView);
  if (list == FArrayFormulas.end()) return;
  const auto item = std::find(list->second.begin(), list->second.end(), AFormula);
  if (item == list->second.end()) return;
  list->second.erase(item);
  if (list->second.empty()) FArrayFormulas.erase(list);
  AddArrayFormula(AFormula);
}

void ThxSpreadSheetCustomFormulaController::AddArrayFormula(IhxSpreadSheetFormula* AFormula)
{
  auto* F = dynamic_cast<ThxSpreadSheetCustomFormula*>(AFormula);
  if (!F) return;
  std::vector<ThxSpreadSheetCustomFormula*>& list = FArrayFormulas[F->View()];
  if (std::find(list.begin(), list.end(), F) == list.end()) list.push_back(F);
}

void ThxSpreadSheetCustomFormulaController::EnumArrayFormulas(ThxObject* AView,
                                                              const std::function<bool(IhxSpreadSheetFormula*)>& AProc)
{
  auto list = FArrayFormulas.find(AView);
  if (list == FArrayFormulas.end()) return;
  const std::vector<ThxSpreadSheetCustomFormula*> items = list->second;
  for (ThxSpreadSheetCustomFormula* F : items)
    if (!AProc(F)) break;
}

int ThxSpreadSheetCustomFormulaController::FindArrayFormula(ThxObject* AView, int ARow, int AColumn, TRect& AArea,
                                                            IhxSpreadSheetFormula** AFormula)
{
  AArea = hxSpreadSheetInvalidArea();
  if (AFormula) *AFormula = nullptr;
  auto list = FArrayFormulas.find(AView);
  if (list == FArrayFormulas.end()) return 0;
  for (ThxSpreadSheetCustomFormula* F : list->second) {
    const TRect R = F->ArrayFormulaArea();
    if (hxSpreadSheetAreaContainsCell(R, ARow, AColumn)) {
      AArea = R;
      if (AFormula) *AFormula = F;
      return (ARow == R.Top && AColumn == R.Left) ? 1 : 2;
    }
  }
  return 0;
}

void ThxSpreadSheetCustomFormulaController::ClearResults()
{
  for (ThxSpreadSheetCustomFormula* F : FFormulas)
    if (F && !F->FKeepsStoredResult) F->ClearResult();
  AllChanged();
}

void ThxSpreadSheetCustomFormulaController::FormatSettingsChanged()
{
  hxSpreadSheetGetFunctionsRepository().TranslationChanged(&FormatSettings());
}

void ThxSpreadSheetCustomFormulaController::Calculate()
{
  // Everything is calculated: the changes reported so far are taken care of.
  ForgetChanges();
  Compact();
  FLastCalculationCount = FFormulas.size();
  FLastParallelCount = 0;
  FLastView = nullptr;
  FLastViewData = nullptr;
  FCalculationInProcess = true;
  FCalculatedSlots = 0;
  FLateTokenCaches = false;
  FCircularReferencePaths.clear();
  FCircularPath.reset();
  struct TFinally {
    ThxSpreadSheetCustomFormulaController* C;
    bool Completed = false;
    ~TFinally()
    {
      // The formulas dropped their caches as the walk passed them; only a walk that stopped
      // early or a formula evaluated again after its slot leaves caches behind.
      if (!Completed || C->FLateTokenCaches)
        for (ThxSpreadSheetCustomFormula* F : C->FFormulas)
          if (F && F->FTokenCachesUsed) F->ResetTokenCaches();
      C->FCalculationInProcess = false;
      C->FLastView = nullptr;
      C->FLastViewData = nullptr;
      C->Compact();
      C->FCircularPath.reset();
      C->FPendingFormulas.clear();
    }
  } finally{this};
  // Formulas that read no formula without a result evaluate on the worker threads, level by level;
  // the walk below evaluates the rest (see formula_parallel.h).
  const int parallelMin = hxSpreadSheetParallelCalculationMinFormulas();
  const bool parallel = parallelMin > 0 && FFormulas.size() >= size_t(parallelMin) && FMaxIterationCount == 1 &&
                        FArrayFormulas.empty() && hxWorkerThreadCount() > 1;
  // One pass drops the results and settles the anchors and array areas (neither depends on
  // another formula): every pass over all formulas costs a walk through memory. (The workers make
  // that pass themselves.)
  if (!parallel)
    for (ThxSpreadSheetCustomFormula* F : FFormulas)
      if (F) {
        // A result a file stored for a function the engine cannot compute stays until something the
        // formula reads changes.
        if (!F->FKeepsStoredResult) F->ClearResult();
        F->UpdateArrayFormulaArea();
      }
  std::vector<quint8> evaluated;  // by slot: evaluated on a worker
  if (parallel) {
    // (The mark of the last calculation's last formula would mark every evaluation circular.)
    FCircularReference = false;
    FLastParallelCount = hxSpreadSheetCalculateInParallel(*this, FFormulas, evaluated);
  }
  // An ordinary formula in a non-anchor cell of an array area is kept: reading that cell gives
  // the array's element, and the cell keeps its formula.
  for (size_t I = 0; I < FFormulas.size(); ++I) {
    ThxSpreadSheetCustomFormula* F = FFormulas[I];
    // (A formula evaluated on a worker has its caches reset: its slot is passed.)
    if (!F || (I < evaluated.size() && evaluated[I])) {
      FCalculatedSlots = I + 1;
      continue;
    }
    FCircularReference = false;
    if (!F->HasResult()) EnsureCalculated(F);
    if (FCircularReference) {
      F->ClearResult();
      F->ResetTokenCaches();
      FCircularReference = false;
      FCircularPath = std::make_unique<ThxSpreadSheetReferencePath>(F->AnchorRow(), F->AnchorColumn(),
                                                                    dynamic_cast<IhxSpreadSheetViewCaption*>(F->View()));
      EnsureCalculated(F);
      if (FCircularReference)
        FCircularReferencePaths.push_back(std::move(FCircularPath));
      else
        FCircularPath.reset();
    }
    // The function calls of a formula cache their results for the rest of its evaluation only:
    // once its result is kept, its tokens are not evaluated again in this calculation (a result
    // that is dropped again evaluates afresh and is reset at the end). Resetting them now, while
    // they are at hand, spares a second walk over every formula. (A formula freed meanwhile has
    // left its slot.)
    if (FFormulas[I] == F) F->ResetTokenCaches();
    FCalculatedSlots = I + 1;
  }
  finally.Completed = true;
}

// Recalculation of what changed. The index tells which formulas read the changed cells; those
// formulas are dirty, and so is whatever reads their cells (an array formula: its whole area),
// and every formula the index lists as always dirty. The dirty formulas are then calculated as
// the full calculation does, in registration order and on demand, while every other formula
// keeps its result; so the results are those of the full calculation. Circular references and
// iteration take the full path.
bool ThxSpreadSheetCustomFormulaController::CalculateChanges(std::vector<IhxSpreadSheetFormula*>& ACalculated)
{
  if (FAllChanged || FMaxIterationCount > 1 || !FCircularReferencePaths.empty() || FCalculationInProcess) {
    Calculate();
    return false;
  }
  Compact();
  if (!CollectDirtyFormulas() || !CalculateDirtyFormulas()) {
    Calculate();
    return false;
  }
  for (ThxSpreadSheetCustomFormula* F : FDirtyFormulas)
    if (F) ACalculated.push_back(F);
  FLastCalculationCount = ACalculated.size();
  FDirtyFormulas.clear();
  return true;
}

bool ThxSpreadSheetCustomFormulaController::CollectDirtyFormulas()
{
  if (!FDependencies || FDependencies->IsWasteful()) {
    FDependencies = std::make_unique<ThxSpreadSheetFormulaDependencies>();
    FDependencies->Reserve(FFormulas.size() - FFreeSlots);
    for (ThxSpreadSheetCustomFormula* F : FFormulas)
      if (F) FDependencies->Add(F);
  } else
    for (ThxSpreadSheetCustomFormula* F : FChangedFormulas) {
      FDependencies->Remove(F);
      FDependencies->Add(F);
    }
  FDirtyFormulas.clear();
  // A formula that reads a change drops the result a file stored for it; a formula that is new
  // (just read from the file) keeps it.
  auto mark = [this](ThxSpreadSheetCustomFormula* F) {
    F->FKeepsStoredResult = false;
    if (F->FDirty) return;
    F->FDirty = true;
    FDirtyFormulas.push_back(F);
  };
  for (ThxSpreadSheetCustomFormula* F : FChangedFormulas) {
    F->FChangePending = false;
    if (F->FDirty) continue;
    F->FDirty = true;
    FDirtyFormulas.push_back(F);
  }
  FChangedFormulas.clear();
  for (const TChangedCell& C : FChangedCells)
    FDependencies->EnumReaders(C.View, hxSpreadSheetMakeArea(C.Column, C.Row, C.Column, C.Row), mark);
  FChangedCells.clear();
  FDependencies->EnumAlwaysDirty(mark);
  // Past half of the formulas one pass over all of them is quicker than the walk.
  const size_t limit = std::max<size_t>(FFormulas.size() / 2, 64);
  for (size_t I = 0; I < FDirtyFormulas.size(); ++I) {
    ThxSpreadSheetCustomFormula* F = FDirtyFormulas[I];
    const TRect area = F->IsArrayFormula() && !F->ArrayFormulaSize().isEmpty()
                           ? F->ArrayFormulaArea()
                           : hxSpreadSheetMakeArea(F->AnchorColumn(), F->AnchorRow(), F->AnchorColumn(), F->AnchorRow());
    FDependencies->EnumReaders(F->View(), area, mark);
    if (FDirtyFormulas.size() > limit) {
      for (ThxSpreadSheetCustomFormula* D : FDirtyFormulas) D->FDirty = false;
      FDirtyFormulas.clear();
      return false;
    }
  }
  return true;
}

bool ThxSpreadSheetCustomFormulaController::CalculateDirtyFormulas()
{
  std::sort(FDirtyFormulas.begin(), FDirtyFormulas.end(),
            [](const ThxSpreadSheetCustomFormula* A, const ThxSpreadSheetCustomFormula* B) {
              return A->FControllerIndex < B->FControllerIndex;
            });
  FLastView = nullptr;
  FLastViewData = nullptr;
  FCalculationInProcess = true;
  FCalculatingChanges = true;
  FCalculatedSlots = 0;
  FLateTokenCaches = false;
  FCircularPath.reset();
  struct TFinally {
    ThxSpreadSheetCustomFormulaController* C;
    ~TFinally()
    {
      for (ThxSpreadSheetCustomFormula* F : C->FDirtyFormulas)
        if (F) {
          if (F->FTokenCachesUsed) F->ResetTokenCaches();
          F->FDirty = false;
        }
      // A formula outside the dirty ones was evaluated (it had no result).
      if (C->FLateTokenCaches)
        for (ThxSpreadSheetCustomFormula* F : C->FFormulas)
          if (F && F->FTokenCachesUsed) F->ResetTokenCaches();
      C->FCalculationInProcess = false;
      C->FCalculatingChanges = false;
      C->FLastView = nullptr;
      C->FLastViewData = nullptr;
      C->FCircularPath.reset();
      C->FPendingFormulas.clear();
    }
  } finally{this};
  for (ThxSpreadSheetCustomFormula* F : FDirtyFormulas) {
    if (!F->FKeepsStoredResult) F->ClearResult();
    F->UpdateArrayFormulaArea();
  }
  for (size_t I = 0; I < FDirtyFormulas.size(); ++I) {
    ThxSpreadSheetCustomFormula* F = FDirtyFormulas[I];
    if (!F) continue;
    FCircularReference = false;
    if (!F->HasResult()) EnsureCalculated(F);
    if (FCircularReference) {
      FCircularReference = false;
      return false;
    }
    if (FDirtyFormulas[I] == F) F->ResetTokenCaches();
  }
  return true;
}

void ThxSpreadSheetCustomFormulaController::EnsureCalculated(ThxSpreadSheetCustomFormula* AFormula)
{
  if (FEvaluationDepth > 0) {
    AFormula->CalculateCore();
    return;
  }
  CalculateFormulaWithWorkList(AFormula);
}

void ThxSpreadSheetCustomFormulaController::CalculateFormulaWithWorkList(ThxSpreadSheetCustomFormula* AFormula)
{
  FPendingFormulas.clear();
  FPendingFormulas.push_back(AFormula);
  while (!FPendingFormulas.empty()) {
    ThxSpreadSheetCustomFormula* F = FPendingFormulas.back();
    if (F->HasResult() && F != AFormula) {
      FPendingFormulas.pop_back();
      continue;
    }
    ++FEvaluationDepth;
    try {
      F->CalculateCore();
      --FEvaluationDepth;
      FPendingFormulas.pop_back();
    } catch (const ThxSpreadSheetDeferredEvaluation& deferred) {
      --FEvaluationDepth;
      FPendingFormulas.push_back(deferred.Formula);
    } catch (...) {
      --FEvaluationDepth;
      FPendingFormulas.clear();
      throw;
    }
  }
}

void ThxSpreadSheetCustomFormulaController::CheckCircularReferences()
{
  if (FHasCircularReferences && !FCircularReferencePaths.empty()) return;
  FHasCircularReferences = !FCircularReferencePaths.empty();
  if (FHasCircularReferences) throw EhxSpreadSheetCircularReferencesError(shxErrorCircularMessage);
}

QString ThxSpreadSheetCustomFormulaController::CircularReferencePathsAsString() const
{
  QStringList lines;
  for (const auto& path : FCircularReferencePaths) {
    QStringList cells;
    for (const ThxSpreadSheetReferencePath* N = path.get(); N; N = N->FNext.get()) cells << N->ToString();
    lines << hxCoreLoadLocalizedResString(shxErrorCircularPathPrefix) + cells.join(QStringLiteral(" -> "));
  }
  return lines.join(QStringLiteral("\r\n"));
}

void ThxSpreadSheetCustomFormulaController::AddCircularPath(int ARow, int AColumn, ThxObject* AView)
{
  FCircularReferencePaths.push_back(
      std::make_unique<ThxSpreadSheetReferencePath>(ARow, AColumn, dynamic_cast<IhxSpreadSheetViewCaption*>(AView)));
}

void ThxSpreadSheetCustomFormulaController::AddToCircularPath(int ARow, int AColumn, ThxObject* AView)
{
  if (FCircularPath) FCircularPath->Add(ARow, AColumn, dynamic_cast<IhxSpreadSheetViewCaption*>(AView));
}

void ThxSpreadSheetCustomFormulaController::RemoveFromCircularPath(int ARow, int AColumn, ThxObject* AView)
{
  if (FCircularPath) FCircularPath->Remove(ARow, AColumn, dynamic_cast<IhxSpreadSheetViewCaption*>(AView));
}

IhxSpreadSheetViewData* ThxSpreadSheetCustomFormulaController::ViewDataOf(ThxObject* AView)
{
  // A calculation reads the same sheets again and again; the last answer is kept while it runs
  // (sheets are not freed during a calculation).
  if (!FCalculationInProcess) return dynamic_cast<IhxSpreadSheetViewData*>(AView);
  if (ThxSpreadSheetCalculationWorker* worker = GhxSpreadSheetCalculationWorker) [[unlikely]]
    return worker->ViewDataOf(AView);
  if (AView != FLastView) {
    FLastView = AView;
    FLastViewData = dynamic_cast<IhxSpreadSheetViewData*>(AView);
  }
  return FLastViewData;
}

void ThxSpreadSheetCustomFormulaController::GetCellValue(ThxObject* AView, int ARow, int AColumn, Variant& AValue,
                                                         ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AErrorCode = ecNone;
  IhxSpreadSheetViewData* viewData =
      !hxSpreadSheetIsValidRowIndex(ARow) || !hxSpreadSheetIsValidColumnIndex(AColumn) || !AView ? nullptr : ViewDataOf(AView);
  if (!viewData) {
    AValue = Variant();
    AErrorCode = ecRefErr;
    return;
  }
  TRect area;
  IhxSpreadSheetFormula* arrayFormula = nullptr;
  if (!FArrayFormulas.empty() && FindArrayFormula(AView, ARow, AColumn, area, &arrayFormula) != 0) {
    GetArrayFormulaCellValue(static_cast<ThxSpreadSheetCustomFormula*>(arrayFormula), ARow, AColumn, AValue, AErrorCode);
    return;
  }
  ReadCellValue(viewData, AView, ARow, AColumn, AValue, AErrorCode);
}

void ThxSpreadSheetCustomFormulaController::ReadCellValue(IhxSpreadSheetViewData* AViewData, ThxObject* AView, int ARow,
                                                          int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  ReadCellDataValue(AViewData->GetCellData(ARow, AColumn), AView, ARow, AColumn, AValue, AErrorCode);
}

void ThxSpreadSheetCustomFormulaController::ReadCellDataValue(const IhxSpreadSheetCellData* ACell, ThxObject* AView, int ARow,
                                                              int AColumn, Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  // Every path sets AValue once: it is read for every cell of every area.
  AErrorCode = ecNone;
  if (!ACell) {
    AValue = Variant();
    return;
  }
  switch (ACell->GetDataType()) {
    case cdtBlank:
      AValue = Variant();
      return;
    case cdtError:
      AErrorCode = ACell->GetErrorCode();
      AValue = Variant(hxSpreadSheetErrorCodeToString(AErrorCode));
      return;
    case cdtDateTime:
      AValue = Variant(ACell->GetDateTimeValue());
      return;
    case cdtFormula: {
      AValue = Variant();
      auto* F = dynamic_cast<ThxSpreadSheetCustomFormula*>(ACell->GetFormula());
      if (!F) {
        AValue = ACell->GetValue();
        return;
      }
      if (ThxSpreadSheetCalculationWorker* worker = GhxSpreadSheetCalculationWorker) [[unlikely]] {
        // A worker reads only results that are there: a formula without one (or with one that
        // reports a circular reference) is left to the serial calculation with the reader.
        if (!F->HasResult() || !F->FCachedResultValueIsValid || F->CalculatingSubResult() || F->CurrentResultHasCircularReferences()) {
          worker->Defer();
          AValue = Variant(0);
          return;
        }
        AValue = F->ActualValue();
        AErrorCode = F->CurrentResultErrorCode();
        if (F->ErrorCode() != ecNone) AErrorCode = F->ErrorCode();
        return;
      }
      if (!F->HasResult() && F->Iteration() == 0 && FEvaluationDepth > hxSpreadSheetMaxEvaluationDepth) {
        if (std::find(FPendingFormulas.begin(), FPendingFormulas.end(), F) == FPendingFormulas.end())
          throw ThxSpreadSheetDeferredEvaluation{F};
        // A chain longer than the nesting limit that comes back to a formula waiting on the work
        // list is a circular reference.
        FCircularReference = true;
        AddCircularPath(ARow, AColumn, AView);
        AValue = Variant(0);
        return;
      }
      AddToCircularPath(ARow, AColumn, AView);
      bool circular = false;
      struct TRemove {
        ThxSpreadSheetCustomFormulaController* C;
        int R, Col;
        ThxObject* V;
        bool& Circular;
        ~TRemove()
        {
          if (!Circular) C->RemoveFromCircularPath(R, Col, V);
        }
      } remove{this, ARow, AColumn, AView, circular};
      ++FEvaluationDepth;
      try {
        if (F->CurrentResultHasCircularReferences()) {
          FCircularReference = true;
          circular = true;
        }
        AValue = F->ActualValue();
        AErrorCode = F->CurrentResultErrorCode();
        if (F->ErrorCode() != ecNone) AErrorCode = F->ErrorCode();
      } catch (...) {
        --FEvaluationDepth;
        throw;
      }
      --FEvaluationDepth;
      return;
    }
    default:
      AValue = ACell->GetValue();
      return;
  }
}

namespace {

// How deep reading an array formula's values has gone into other array formulas' values.
thread_local int GArrayFormulaValueDepth = 0;

}  // namespace

void ThxSpreadSheetCustomFormulaController::GetArrayFormulaCellValue(ThxSpreadSheetCustomFormula* AFormula, int ARow, int AColumn,
                                                                     Variant& AValue, ThxSpreadSheetFormulaErrorCode& AErrorCode)
{
  AValue = Variant();
  AErrorCode = ecNone;
  // An array formula whose result is a reference to its own cells, or a ring of them, would read
  // for ever: past the nesting limit it is a circular reference.
  if (GArrayFormulaValueDepth >= hxSpreadSheetMaxEvaluationDepth) {
    FCircularReference = true;
    AValue = Variant(0);
    return;
  }
  ++GArrayFormulaValueDepth;
  struct TLeave {
    ~TLeave() { --GArrayFormulaValueDepth; }
  } leave;
  ThxSpreadSheetFormulaResult* result = AFormula->CurrentResult();
  if (result && result->Validate() && result->Count() > 0) {
    ThxSpreadSheetFormulaToken* token = result->LastItem();
    token->GetValueFromArray(ARow - AFormula->AnchorRow(), AColumn - AFormula->AnchorColumn(), AValue, AErrorCode);
    ThxSpreadSheetFormulaErrorCode dimensionError;
    if (token->GetDimension(dimensionError).Count() == 0) token->SetIsDirty(true);
    if (AErrorCode == ecNone) hxSpreadSheetCheckNumericResult(AValue, AErrorCode);
    if (AErrorCode != ecNone) AValue = Variant(hxSpreadSheetErrorCodeToString(AErrorCode));
  } else {
    AErrorCode = result ? result->ErrorCode() : ecValue;
    if (AErrorCode == ecNone) AErrorCode = ecValue;
    AValue = Variant(hxSpreadSheetErrorCodeToString(AErrorCode));
  }
}

void ThxSpreadSheetCustomFormulaController::UpdateArrayFormulaSlaveCells(ThxSpreadSheetCustomFormula* AFormula)
{
  auto* viewData = dynamic_cast<IhxSpreadSheetViewData*>(AFormula->View());
  if (!viewData) throw EhxSpreadSheetError(shxErrorViewDataNotSupported);
  const bool previous = FUpdatingSlaveCells;
  FUpdatingSlaveCells = true;
  struct TRestore {
    bool& V;
    bool P;
    ~TRestore() { V = P; }
  } restore{FUpdatingSlaveCells, previous};
  const TRect R = AFormula->ArrayFormulaArea();
  for (int row = R.Top; row <= R.Bottom; ++row)
    for (int column = R.Left; column <= R.Right; ++column) {
      if (row == AFormula->AnchorRow() && column == AFormula->AnchorColumn()) continue;
      Variant value;
      ThxSpreadSheetFormulaErrorCode error;
      GetArrayFormulaCellValue(AFormula, row, column, value, error);
      if (value.IsEmpty()) value = Variant(0);
      viewData->SetValue(row, column, value, error);
    }
}
