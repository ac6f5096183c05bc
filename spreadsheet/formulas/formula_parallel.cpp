// The parallel full calculation: the levels of the formulas, the worker threads' evaluations and
// what each worker keeps of the engine's state.
#include "spreadsheet/formulas/formula_parallel.h"
#include "spreadsheet/formulas/formula_controller.h"
#include "spreadsheet/formulas/formula_dependencies.h"
#include "spreadsheet/formulas/formula_shared_tokens.h"

#include "platform/core/worker_threads.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

constinit thread_local ThxSpreadSheetCalculationWorker* GhxSpreadSheetCalculationWorker = nullptr;

namespace {

// Below this many formulas handing them to the threads costs more than it gains.
std::atomic<int> GMinFormulas{8192};
// Formulas a task takes at a time: enough that the hand-out costs little, few enough that the
// threads finish together.
constexpr size_t GTaskFormulas = 512;
// Copies of shapes a worker keeps idle (the shapes of neighbouring formulas repeat).
constexpr size_t GMaxIdleTrees = 32;
// The most formula cells a formula of the levels above the first may name: one that names more
// (a total over a column of formulas) is left to the serial calculation rather than kept track of.
constexpr size_t GMaxReads = 16;
static_assert(GMaxReads < 256, "a formula's reads still waited for are counted in a byte");

// A sheet the formulas lie on, its used extent settled before the workers start, and for each of
// its columns the first and last row of a formula there (the walk of an area skips the columns
// without formulas in its rows: most areas name only inputs).
struct TSheet {
  ThxObject* View;
  IhxSpreadSheetViewData* Data;
  int MaxRow, MaxColumn;
  std::vector<std::pair<int, int>> FormulaRows;  // by column; (first, last), first > last: none

  void AddFormula(int ARow, int AColumn)
  {
    if (AColumn < 0 || ARow < 0) return;
    if (size_t(AColumn) >= FormulaRows.size()) FormulaRows.resize(size_t(AColumn) + 1, {1, 0});
    std::pair<int, int>& rows = FormulaRows[size_t(AColumn)];
    if (rows.first > rows.second) {
      rows = {ARow, ARow};
    } else {
      rows.first = std::min(rows.first, ARow);
      rows.second = std::max(rows.second, ARow);
    }
  }
  // The rows of ATop .. ABottom of the column that may hold formulas.
  bool FormulasIn(int AColumn, int& ATop, int& ABottom) const
  {
    if (AColumn < 0 || size_t(AColumn) >= FormulaRows.size()) return false;
    const std::pair<int, int>& rows = FormulaRows[size_t(AColumn)];
    ATop = std::max(ATop, rows.first);
    ABottom = std::min(ABottom, rows.second);
    return ATop <= ABottom;
  }
};

enum TState : quint8 {
  sSerial,   // left to the serial calculation
  sDone,     // evaluated on a worker
  sWaiting,  // reads formulas: evaluated once they have their results
};

// The calling thread takes the worker's part while it evaluates a level alone.
struct TWorkerScope {
  explicit TWorkerScope(ThxSpreadSheetCalculationWorker* AWorker) { GhxSpreadSheetCalculationWorker = AWorker; }
  ~TWorkerScope() { GhxSpreadSheetCalculationWorker = nullptr; }
};

}  // namespace

int hxSpreadSheetParallelCalculationMinFormulas() { return GMinFormulas.load(std::memory_order_relaxed); }

void hxSpreadSheetSetParallelCalculationMinFormulas(int ACount) { GMinFormulas.store(std::max(ACount, 0), std::memory_order_relaxed); }

ThxSpreadSheetCalculationWorker::~ThxSpreadSheetCalculationWorker() { ReleaseTrees(); }

void ThxSpreadSheetCalculationWorker::ReleaseTrees()
{
  for (TTree& T : FIdleTrees) ThxSpreadSheetFormulaToken::DestroyTokens(T.Tree);
  FIdleTrees.clear();
  FShapes.clear();
}

ThxSpreadSheetFormulaToken* ThxSpreadSheetCalculationWorker::Lend(ThxSpreadSheetSharedTokens* AShared, ThxSpreadSheetCustomFormula* AOwner)
{
  ThxSpreadSheetFormulaToken* tree = nullptr;
  bool known = false;
  for (size_t i = FIdleTrees.size(); i-- > 0;)
    if (FIdleTrees[i].Shared == AShared) {
      // (An entry without a tree marks a shape that is not copied here.)
      known = true;
      tree = FIdleTrees[i].Tree;
      if (tree) FIdleTrees.erase(FIdleTrees.begin() + std::ptrdiff_t(i));
      break;
    }
  // The shape's own tree is only read: no formula of the shape evaluates on the calling thread
  // while the workers run. Copies of links would count references to sheets and names, which only
  // the calling thread counts.
  if (!known) tree = AShared->HoldsLinks() ? nullptr : AShared->NewWorkerCopy();
  if (!tree) {
    if (!known) GiveBack(AShared, nullptr);
    FDeferred = true;
    return nullptr;
  }
  ThxSpreadSheetSharedTokens::PrepareLent(tree, AOwner);
  return tree;
}

void ThxSpreadSheetCalculationWorker::GiveBack(ThxSpreadSheetSharedTokens* AShared, ThxSpreadSheetFormulaToken* ATree)
{
  if (ATree) ThxSpreadSheetSharedTokens::PrepareIdle(ATree);
  if (FIdleTrees.size() >= GMaxIdleTrees) {
    ThxSpreadSheetFormulaToken::DestroyTokens(FIdleTrees.front().Tree);
    FIdleTrees.erase(FIdleTrees.begin());
  }
  FIdleTrees.push_back({AShared, ATree});
}

IhxSpreadSheetViewData* ThxSpreadSheetCalculationWorker::ViewDataOf(ThxObject* AView)
{
  if (AView != FLastView) {
    FLastView = AView;
    FLastViewData = dynamic_cast<IhxSpreadSheetViewData*>(AView);
  }
  return FLastViewData;
}

bool ThxSpreadSheetCalculationWorker::StaticAreas(ThxSpreadSheetCustomFormula* AFormula, ThxSpreadSheetFormulaDependencies::TAreas& AAreas)
{
  ThxSpreadSheetSharedTokens* shape = AFormula->SharedTokens();
  if (!shape) return ThxSpreadSheetFormulaDependencies::StaticAreas(AFormula, AAreas);
  auto known = std::find_if(FShapes.rbegin(), FShapes.rend(), [shape](const TShape& S) { return S.Shared == shape; });
  if (known == FShapes.rend()) {
    const bool isStatic = ThxSpreadSheetFormulaDependencies::StaticAreas(AFormula, AAreas);
    if (FShapes.size() >= GMaxIdleTrees) FShapes.erase(FShapes.begin());
    FShapes.push_back({shape, isStatic});
    return isStatic;
  }
  if (!known->Static) return false;
  ThxSpreadSheetFormulaDependencies::ReferenceAreas(AFormula, AAreas);
  return true;
}

bool ThxSpreadSheetCalculationWorker::Evaluate(ThxSpreadSheetCustomFormula* AFormula)
{
  FCurrent = AFormula;
  FDeferred = false;
  EvaluateCurrent();
  return Finished();
}

void ThxSpreadSheetCalculationWorker::EvaluateCurrent()
{
  try {
    FCurrent->CalculateCore();
  } catch (...) {
    FDeferred = true;
  }
  if (FDeferred) FCurrent->ClearResult();
  // The serial calculation resets the caches as it passes a formula's slot.
  FCurrent->ResetTokenCaches();
}

bool ThxSpreadSheetCalculationWorker::Finished()
{
  if (!FDeferred && FCurrent->SharedTokens() && FCurrent->HoldsTokens()) FKeptTrees.push_back(FCurrent);
  FCurrent = nullptr;
  return !FDeferred;
}

void ThxSpreadSheetCalculationWorker::Finish()
{
  for (ThxSpreadSheetCustomFormula* F : FKeptTrees)
    if (F->SharedTokens() && F->HoldsTokens()) F->SharedTokens()->AdoptLent();
  FKeptTrees.clear();
}

size_t hxSpreadSheetCalculateInParallel(ThxSpreadSheetCustomFormulaController& AController,
                                        const std::vector<ThxSpreadSheetCustomFormula*>& AFormulas, std::vector<quint8>& AEvaluated)
{
  const size_t count = AFormulas.size();
  // The settings are made on first use: before the workers.
  AController.FormatSettings();
  // The sheets the formulas lie on; a formula that names another sheet stays serial.
  std::vector<TSheet> sheets;
  for (ThxSpreadSheetCustomFormula* F : AFormulas) {
    if (!F) continue;
    if (sheets.empty() || sheets.back().View != F->View()) {
      auto known = std::find_if(sheets.begin(), sheets.end(), [F](const TSheet& S) { return S.View == F->View(); });
      if (known != sheets.end()) {
        std::iter_swap(known, sheets.end() - 1);
      } else {
        auto* data = dynamic_cast<IhxSpreadSheetViewData*>(F->View());
        if (!data) continue;
        sheets.push_back({F->View(), data, data->GetMaxRowIndex(), data->GetMaxColumnIndex(), {}});
      }
    }
    sheets.back().AddFormula(F->AnchorRow(), F->AnchorColumn());
  }

  const int threads = hxWorkerThreadCount();
  std::vector<std::unique_ptr<ThxSpreadSheetCalculationWorker>> workers;
  for (int i = 0; i < threads; ++i) workers.push_back(std::make_unique<ThxSpreadSheetCalculationWorker>());
  std::vector<quint8>& state = AEvaluated;
  state.assign(count, sSerial);

  // Level 0: every formula is looked at; one that names no formula cell is evaluated at once (it
  // reads only cells that no worker writes).
  const int tasks = int((count + GTaskFormulas - 1) / GTaskFormulas);
  hxRunTasks(tasks, [&](int ATask, int AWorker) {
    ThxSpreadSheetCalculationWorker& W = *workers[size_t(AWorker)];
    std::vector<std::pair<quint32, quint32>>& reads = W.FReads;
    std::vector<ThxSpreadSheetCustomFormula*>& clears = W.FClears;
    TWorkerScope scope(&W);
    ThxSpreadSheetFormulaDependencies::TAreas areas;
    const size_t last = std::min(count, size_t(ATask + 1) * GTaskFormulas);
    for (size_t I = size_t(ATask) * GTaskFormulas; I < last; ++I) {
      ThxSpreadSheetCustomFormula* F = AFormulas[I];
      if (!F) continue;
      // The serial calculation's first pass, formula by formula: a tree lent by its shape goes
      // back on the calling thread (below), and the formula to the serial calculation.
      if (!F->FKeepsStoredResult) {
        if (F->FShared && F->FTokens) {
          clears.push_back(F);
          continue;
        }
        F->ClearResult();
      }
      F->UpdateArrayFormulaArea();
      if (F->HasResult() || F->IsArrayFormula() || !F->HasOwnerCell() || (!F->FShared && hxSpreadSheetTokensHoldLinks(F->FTokens)))
        continue;
      const size_t readsBefore = reads.size();
      W.FCurrent = F;
      W.FDeferred = false;
      areas.clear();
      // One lease for the walk and the evaluation.
      std::optional<ThxSpreadSheetCustomFormula::TTokenLease> lease(std::in_place, F);
      bool ok;
      try {
        ok = W.StaticAreas(F, areas) && !W.FDeferred;
      } catch (...) {
        ok = false;
      }
      for (const auto& [view, area] : areas) {
        if (!ok) break;
        const auto sheet = std::find_if(sheets.begin(), sheets.end(), [sheetView = view](const TSheet& S) { return S.View == sheetView; });
        if (sheet == sheets.end()) {
          ok = false;
          break;
        }
        const int bottom = std::min(area.Bottom, sheet->MaxRow), right = std::min(area.Right, sheet->MaxColumn);
        for (int column = std::max(area.Left, 0); ok && column <= right; ++column) {
          int top = std::max(area.Top, 0), last = bottom;
          if (!sheet->FormulasIn(column, top, last)) continue;
          for (int row = top; row <= last; ++row) {
            const IhxSpreadSheetCellData* cell = sheet->Data->GetCellData(row, column);
            if (!cell || cell->GetDataType() != cdtFormula) continue;
            auto* G = dynamic_cast<ThxSpreadSheetCustomFormula*>(cell->GetFormula());
            // A formula read that is not in the list (its slot tells: no other thread changes it
            // now) leaves the reader to the serial calculation.
            const size_t read = G ? size_t(G->FControllerIndex) : count;
            if (!G || G == F || read >= count || AFormulas[read] != G || reads.size() - readsBefore >= GMaxReads) {
              ok = false;
              break;
            }
            reads.push_back({quint32(I), quint32(read)});
          }
        }
      }
      if (!ok || reads.size() > readsBefore) {
        lease.reset();
        W.FCurrent = nullptr;
        if (ok)
          state[I] = sWaiting;
        else
          reads.resize(readsBefore);
        continue;
      }
      W.EvaluateCurrent();
      lease.reset();
      if (W.Finished()) state[I] = sDone;
    }
  });

  // Before anything reads them: no formula evaluated so far reads a formula cell.
  for (const auto& W : workers)
    for (ThxSpreadSheetCustomFormula* F : W->FClears) {
      F->ClearResult();
      F->UpdateArrayFormulaArea();
    }
  // The levels above: a formula waits for the formulas it reads that wait themselves; one that
  // reads a formula left to the serial calculation (or itself, through others) stays serial.
  std::vector<std::pair<quint32, quint32>> edges;  // (read, reader)
  std::vector<quint8> pending;  // reads each formula still waits for, no more than GMaxReads
  if (std::any_of(workers.begin(), workers.end(), [](const auto& W) { return !W->FReads.empty(); })) pending.assign(count, 0);
  for (const auto& W : workers)
    for (const auto& [reader, read] : W->FReads) {
      if (state[reader] != sWaiting) continue;
      const ThxSpreadSheetCustomFormula* G = AFormulas[read];
      if (!G->HasOwnerCell()) {
        state[reader] = sSerial;
      } else if (G->HasResult()) {
      } else if (state[read] == sWaiting) {
        edges.emplace_back(quint32(read), reader);
        ++pending[reader];
      } else {
        state[reader] = sSerial;
      }
    }
  for (const auto& W : workers) {
    W->FReads = {};
    W->FClears = {};
  }
  std::sort(edges.begin(), edges.end());
  std::vector<quint32> level, next;
  if (!pending.empty())
    for (size_t I = 0; I < count; ++I)
      if (state[I] == sWaiting && pending[I] == 0) level.push_back(quint32(I));
  while (!level.empty()) {
    auto evaluate = [&](size_t AFrom, size_t ATo, ThxSpreadSheetCalculationWorker& W) {
      TWorkerScope scope(&W);
      for (size_t k = AFrom; k < ATo; ++k) {
        const quint32 I = level[k];
        if (state[I] != sWaiting) continue;
        state[I] = W.Evaluate(AFormulas[I]) ? sDone : sSerial;
      }
    };
    if (level.size() < 2 * GTaskFormulas) {
      evaluate(0, level.size(), *workers[0]);
    } else {
      const int levelTasks = int((level.size() + GTaskFormulas - 1) / GTaskFormulas);
      hxRunTasks(levelTasks, [&](int ATask, int AWorker) {
        evaluate(size_t(ATask) * GTaskFormulas, std::min(level.size(), size_t(ATask + 1) * GTaskFormulas), *workers[size_t(AWorker)]);
      });
    }
    next.clear();
    for (const quint32 I : level) {
      if (state[I] != sDone) continue;
      auto edge = std::lower_bound(edges.begin(), edges.end(), std::pair<quint32, quint32>(I, 0));
      for (; edge != edges.end() && edge->first == I; ++edge)
        if (--pending[edge->second] == 0 && state[edge->second] == sWaiting) next.push_back(edge->second);
    }
    level.swap(next);
  }

  size_t done = 0;
  for (quint8& S : state) {
    if (S == sDone) ++done;
    S = S == sDone;
  }
  for (auto& W : workers) W->Finish();
  // The copies go back to the pools of the threads that made them: freed here, their blocks would
  // join the calling thread's pools, and the workers' would grow with every calculation.
  hxRunOnEachWorker(int(workers.size()), [&](int AWorker) { workers[size_t(AWorker)]->ReleaseTrees(); });
  return done;
}
