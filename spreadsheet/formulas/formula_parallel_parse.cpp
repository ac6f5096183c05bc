#include "spreadsheet/formulas/formula_parallel_parse.h"

#include "platform/core/worker_threads.h"
#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/formulas/formula_controller.h"
#include "spreadsheet/formulas/formula_parser.h"
#include "spreadsheet/formulas/formula_shared_tokens.h"
#include "spreadsheet/formulas/function_registry.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t GDefaultTextsPerTask = 64;
std::size_t GTextsPerTask = GDefaultTextsPerTask;  // handed to a worker at a time
qint64 GTextsParsedOnWorkers = 0;

// A parser that stands in for the model's where the text needs only the text and the settings. A
// text that asks for a sheet or an external workbook (whose links are counted) or a defined name
// marks ModelThreadOnly, gets nothing, and is read to its end as usual (a parse stopped midway
// would leave tokens behind); its tree is then thrown away.
class TWorkerParser : public ThxSpreadSheetFormulaParser {
public:
  explicit TWorkerParser(IhxSpreadSheetFormulaControllerHost* AHost) : ThxSpreadSheetFormulaParser(AHost), FHost(AHost)
  {
    FConcurrent = true;
  }
  bool ModelThreadOnly = false;

protected:
  // The texts are those of cell formulas, which take no default link.
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> CreateDefaultLink() override { return nullptr; }
  std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink> CreateExternalLink(int, const QString&) override
  {
    ModelThreadOnly = true;
    return nullptr;
  }
  // Every identifier of a workbook with names is looked up; looking up changes nothing, and only an
  // identifier that names one (or a name with a sheet before it) needs the model's thread.
  ThxSpreadSheetFormulaToken* TryCreateDefinedNameToken(const QString& AName, const QString&,
                                                        std::unique_ptr<ThxSpreadSheet3DReferenceCustomLink>& ALink) override
  {
    ThxObject* view = Formula() ? Formula()->View() : nullptr;
    if (ALink || !FHost || (view && FHost->FindDefinedName(AName, view)) || FHost->FindDefinedName(AName, nullptr))
      ModelThreadOnly = true;
    return nullptr;
  }
  bool FindViewByName(const QString&, ThxObject*& AView) override
  {
    ModelThreadOnly = true;
    AView = nullptr;
    return false;
  }

private:
  IhxSpreadSheetFormulaControllerHost* FHost;  // not owned
};

// The formula a worker parses into: of the target's sheet and anchor, of no controller (nothing
// it does reaches the workbook).
class TScratchFormula : public ThxSpreadSheetCustomFormula {
public:
  TScratchFormula(ThxObject* AView, int ARow, int AColumn) : ThxSpreadSheetCustomFormula(nullptr, AView, ARow, AColumn) {}
};

struct TParsed {
  ThxSpreadSheetFormulaToken* Tree = nullptr;
  ThxSpreadSheetSharedTokens* Shape = nullptr;  // a known shape of the tree (then freed)
  ThxSpreadSheetFormulaErrorCode Error = ecNone;
  int ErrorIndex = 0;
  bool IsFormula = false;
  bool OnModelThread = false;  // parsed again in its turn
};

void ParseOnWorker(TWorkerParser& AParser, const ThxSpreadSheetSharedTokensCache& AShapes, const QString& AText,
                   const ThxSpreadSheetCustomFormula& ATarget, TParsed& AResult)
{
  TScratchFormula scratch(ATarget.View(), ATarget.AnchorRow(), ATarget.AnchorColumn());
  AParser.ModelThreadOnly = false;
  try {
    AResult.IsFormula = AParser.ParseFormula(AText, &scratch);
  } catch (...) {
    // A text nested too deep: the model's thread meets it as it would have.
    AResult.OnModelThread = true;
    return;
  }
  if (AParser.ModelThreadOnly) {
    AResult.OnModelThread = true;
    return;  // the scratch formula frees what was read
  }
  if (!AResult.IsFormula) return;
  AResult.Error = scratch.ErrorCode();
  AResult.ErrorIndex = scratch.ErrorIndex();
  if (AResult.Error != ecNone || AResult.ErrorIndex != 0) return;
  AResult.Tree = scratch.DetachTokens();
  AResult.Shape = AShapes.Find(AResult.Tree);
  if (AResult.Shape) {
    ThxSpreadSheetFormulaToken::DestroyTokens(AResult.Tree);
    AResult.Tree = nullptr;
  }
}

}  // namespace

void hxSpreadSheetParseFormulas(ThxSpreadSheetFormulaParserCache& ASerial, std::span<const QString> ATexts,
                                std::span<ThxSpreadSheetCustomFormula* const> AFormulas,
                                std::span<ThxSpreadSheetFormulaParseOutcome> AOutcomes)
{
  const std::size_t count = ATexts.size();
  ThxSpreadSheetCustomFormulaController* controller = count > 0 ? AFormulas[0]->Controller() : nullptr;
  IhxSpreadSheetFormulaControllerHost* host = controller ? controller->Host() : nullptr;
  std::vector<TParsed> parsed(count);
  const int workers = count >= 2 * GTextsPerTask && controller ? hxWorkerThreadCount() : 1;
  if (workers > 1) {
    hxSpreadSheetGetFunctionsRepository().EnsureSorted();
    std::vector<std::unique_ptr<TWorkerParser>> parsers;
    for (int i = 0; i < workers; ++i) parsers.push_back(std::make_unique<TWorkerParser>(host));
    const ThxSpreadSheetSharedTokensCache& shapes = controller->SharedTokensCache();
    const int tasks = int((count + GTextsPerTask - 1) / GTextsPerTask);
    hxRunTasks(tasks, [&](int ATask, int AWorker) {
      const std::size_t end = std::min(count, std::size_t(ATask + 1) * GTextsPerTask);
      for (std::size_t i = std::size_t(ATask) * GTextsPerTask; i < end; ++i) {
        const ThxSpreadSheetCustomFormula* target = AFormulas[i];
        // Only registered formulas of this controller are cell formulas the worker may stand in for.
        if (target->Controller() != controller || !target->HasOwnerCell()) {
          parsed[i].OnModelThread = true;
          continue;
        }
        ParseOnWorker(*parsers[std::size_t(AWorker)], shapes, ATexts[i], *target, parsed[i]);
      }
    });
    // Each formula holds its shape from now on: a shape the cache lets go of below stays alive.
    for (TParsed& P : parsed)
      if (P.Shape) P.Shape->AddRef();
  } else {
    for (TParsed& P : parsed) P.OnModelThread = true;
  }
  // What is not taken yet is freed when the loop below is left by an exception.
  std::size_t next = 0;
  struct TLeftOver {
    std::vector<TParsed>& Parsed;
    std::size_t& Next;
    ~TLeftOver()
    {
      for (std::size_t i = Next; i < Parsed.size(); ++i) {
        ThxSpreadSheetFormulaToken::DestroyTokens(Parsed[i].Tree);
        if (Parsed[i].Shape) Parsed[i].Shape->Release();
      }
    }
  } leftOver{parsed, next};
  for (; next < count; ++next) {
    const std::size_t i = next;
    TParsed& P = parsed[i];
    ThxSpreadSheetCustomFormula* formula = AFormulas[i];
    if (!P.OnModelThread) {
      ThxSpreadSheetFormulaToken* tree = std::exchange(P.Tree, nullptr);
      ThxSpreadSheetSharedTokens* shape = std::exchange(P.Shape, nullptr);
      if (P.IsFormula) formula->TakeParse(ATexts[i], P.Error, P.ErrorIndex, tree, shape);
      AOutcomes[i] = P.IsFormula ? fpoParsed : fpoNotFormula;
      ++GTextsParsedOnWorkers;
      continue;
    }
    IhxSpreadSheetFormulaControllerHost* own = formula->Controller() ? formula->Controller()->Host() : nullptr;
    AOutcomes[i] = hxSpreadSheetParseOutcome([&] { return ASerial.ParseFormula(own, ATexts[i], formula); });
  }
}

void hxSpreadSheetSetParallelParseTextsPerTask(int ACount) { GTextsPerTask = ACount > 0 ? std::size_t(ACount) : GDefaultTextsPerTask; }

qint64 hxSpreadSheetTextsParsedOnWorkers() { return GTextsParsedOnWorkers; }
