// Parses 600,000 formulas of six common kinds (100,000 rows of A1+B1, A1*C1, a SUM over a
// 10-cell window, IF with a comparison, AVERAGE over a row, concatenation) into cell formulas of
// a workbook sheet, prints them back, and reports formulas per second for both. Then the same
// through the formula engine, as cells are typed (one call per formula), and in batches into new
// formulas on every core, as a file's formulas are loaded. An optional
// argument repeats the parse-again round that many more times (to profile it alone).
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/formulas/formula_controller.h"
#include "spreadsheet/formulas/formula_parser.h"
#include "spreadsheet/spreadsheet_units.h"

#include "bench/mixed_formula_texts.h"

#include "bench/bench_measures.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

namespace {

constexpr int GRows = 100000;

}  // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  RegisterSpreadsheetUnits();
  {
    auto spreadSheet = ThxCustomSpreadSheet::Create();
    ThxSpreadSheetFormulaController& host = spreadSheet->FormulaController();
    auto* controller = dynamic_cast<ThxSpreadSheetCustomFormulaController*>(host.EngineController());
    if (!controller) {
      std::fprintf(stderr, "no formula engine is installed\n");
      return 1;
    }
    ThxObject* view = spreadSheet->Sheet(0);

    std::vector<QString> texts;
    std::vector<std::unique_ptr<ThxSpreadSheetCustomFormula>> formulas;
    texts.reserve(GRows * GMixedFormulaKinds);
    formulas.reserve(GRows * GMixedFormulaKinds);
    for (int r = 0; r < GRows; ++r)
      for (int k = 0; k < GMixedFormulaKinds; ++k) {
        texts.push_back(hxBenchMixedFormulaText(k, r));
        // The cell formulas of columns G to L; registered ones read their references as plain.
        formulas.push_back(std::make_unique<ThxSpreadSheetCustomFormula>(controller, view, r, 6 + k));
        controller->Register(formulas.back().get());
      }

    ThxSpreadSheetFormulaParser parser(&host);
    const long rssBefore = StatusKb("VmRSS");
    const double cpuBefore = ProcessCpuSeconds();
    auto start = std::chrono::steady_clock::now();
    int failed = 0;
    for (size_t i = 0; i < texts.size(); ++i)
      if (!parser.ParseFormula(texts[i], formulas[i].get()) || formulas[i]->ErrorIndex() != 0) ++failed;
    const double parse = Seconds(start);
    const double parseCpu = ProcessCpuSeconds() - cpuBefore;
    const long rssParsed = StatusKb("VmRSS");
    // Again into the same formulas: the old tokens are freed as the new ones are made, so the heap
    // no longer grows (the first pass also pays for the new memory of every token).
    start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < texts.size(); ++i) parser.ParseFormula(texts[i], formulas[i].get());
    const double reparse = Seconds(start);
    for (int round = argc > 1 ? std::atoi(argv[1]) : 0; round > 0; --round)
      for (size_t i = 0; i < texts.size(); ++i) parser.ParseFormula(texts[i], formulas[i].get());

    // Through the engine, one formula at a time: what typing and loading cells do.
    IhxSpreadSheetFormulaEngine* engine = host.Engine();
    start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < texts.size(); ++i) engine->ParseFormula(texts[i], formulas[i].get());
    const double engineParse = Seconds(start);
    // For comparison: a new parser (with its own copy of the settings) for every formula.
    start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < texts.size(); ++i) ThxSpreadSheetFormulaParser(&host).ParseFormula(texts[i], formulas[i].get());
    const double newParserParse = Seconds(start);

    // A first parse as a file's formulas load: new formulas, in the loading batches, on every core.
    double batchParse = 0;
    size_t batchMismatched = 0;
    {
      std::vector<std::unique_ptr<ThxSpreadSheetCustomFormula>> fresh;
      fresh.reserve(texts.size());
      for (int r = 0; r < GRows; ++r)
        for (int k = 0; k < GMixedFormulaKinds; ++k) {
          fresh.push_back(std::make_unique<ThxSpreadSheetCustomFormula>(controller, view, r, 6 + k));
          controller->Register(fresh.back().get());
        }
      std::vector<IhxSpreadSheetFormula*> targets(fresh.size());
      for (size_t i = 0; i < fresh.size(); ++i) targets[i] = fresh[i].get();
      std::vector<ThxSpreadSheetFormulaParseOutcome> outcomes(fresh.size());
      start = std::chrono::steady_clock::now();
      for (size_t from = 0; from < texts.size(); from += 16384) {
        const size_t count = std::min<size_t>(16384, texts.size() - from);
        engine->ParseFormulas(std::span(texts).subspan(from, count), std::span(targets).subspan(from, count),
                              std::span(outcomes).subspan(from, count));
      }
      batchParse = Seconds(start);
      for (size_t i = 0; i < fresh.size(); ++i)
        if (outcomes[i] != fpoParsed || fresh[i]->AsText() != texts[i]) ++batchMismatched;
    }

    start = std::chrono::steady_clock::now();
    size_t printed = 0, mismatched = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
      const QString text = formulas[i]->AsText();
      printed += size_t(text.size());
      if (text != texts[i]) ++mismatched;
    }
    const double print = Seconds(start);

    const double count = double(texts.size());
    std::printf("%zu formulas: parse %.3f s (%.0f per second), parse again %.3f s (%.0f per second), print %.3f s "
                "(%.0f per second)\n",
                texts.size(), parse, count / parse, reparse, count / reparse, print, count / print);
    std::printf("  parse failures %d, printed texts different from the input %zu, %zu characters printed\n", failed,
                mismatched, printed);
    // Most of a first parse on a machine whose fresh pages are dear is the memory its tokens take.
    std::printf("  first parse: %.3f s of processor time, %.0f B of new memory per formula\n", parseCpu,
                double(rssParsed - rssBefore) * 1024.0 / count);
    std::printf("  through the engine: %.3f s (%.0f per second); a new parser for each: %.3f s (%.0f per second)\n",
                engineParse, count / engineParse, newParserParse, count / newParserParse);
    std::printf("  in batches on every core, as files load: %.3f s (%.0f per second), %zu formulas unlike the serial parse\n",
                batchParse, count / batchParse, batchMismatched);
    formulas.clear();
  }
  UnregisterSpreadsheetUnits();
  return 0;
}
