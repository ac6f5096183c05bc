// Looks defined names up by caption in a workbook with 1000 names: 1,000,000 look-ups of present
// captions (in another case than they were defined with) and of absent ones, then 100,000
// formulas =Tax*A1 parsed through the formula engine (every identifier is looked up as a name).
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/formulas/formula_controller.h"
#include "spreadsheet/formulas/formula_parser.h"
#include "spreadsheet/spreadsheet_units.h"

#include "bench/bench_measures.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Times three things on one workbook: look-ups that hit, look-ups that miss, and formula parsing
// that reaches the names through the engine. The names have to be added first, as all three parts
// search them. Captions and formula objects are built before their timers start, so only the
// look-ups and the parsing are measured. The hit, miss and failure counts are printed beside the
// times and show whether the timed work gave the expected results.
constexpr int GNames = 1000;
constexpr int GLookups = 1000000;
constexpr int GFormulas = 100000;

}  // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  RegisterSpreadsheetUnits();
  {
    auto spreadSheet = ThxCustomSpreadSheet::Create();
    ThxSpreadSheetDefinedNames& names = spreadSheet->DefinedNames();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < GNames - 1; ++i)
      names.Add(QStringLiteral("Rate_%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("=Sheet1!$B$%1").arg(i + 1));
    // Makes the count up to GNames after the 999 Rate names, and is the one name the formulas
    // below use.
    names.Add(QStringLiteral("Tax"), QStringLiteral("=Sheet1!$C$1"));
    const double add = Seconds(start);

    std::vector<QString> present, absent;
    for (int i = 0; i < GNames - 1; ++i) {
      // Upper case against the stored Rate_ captions: a found count below GLookups would mean that
      // the look-up had begun to heed case.
      present.push_back(QStringLiteral("RATE_%1").arg(i, 4, 10, QLatin1Char('0')));
      absent.push_back(QStringLiteral("Price_%1").arg(i, 4, 10, QLatin1Char('0')));
    }
    start = std::chrono::steady_clock::now();
    int found = 0;
    // The index wraps around the 999 captions, so each is looked up 1001 times and the first once
    // more: 999 * 1001 + 1 = 1,000,000.
    for (int i = 0; i < GLookups; ++i)
      if (names.GetItemByName(present[size_t(i) % present.size()], nullptr)) ++found;
    const double presentTime = Seconds(start);
    start = std::chrono::steady_clock::now();
    int missing = 0;
    for (int i = 0; i < GLookups; ++i)
      if (!names.GetItemByName(absent[size_t(i) % absent.size()], nullptr)) ++missing;
    const double absentTime = Seconds(start);

    ThxSpreadSheetFormulaController& host = spreadSheet->FormulaController();
    auto* controller = dynamic_cast<ThxSpreadSheetCustomFormulaController*>(host.EngineController());
    if (!controller) {
      std::fprintf(stderr, "no formula engine is installed\n");
      return 1;
    }
    ThxObject* view = spreadSheet->Sheet(0);
    std::vector<std::unique_ptr<ThxSpreadSheetCustomFormula>> formulas;
    formulas.reserve(GFormulas);
    for (int r = 0; r < GFormulas; ++r) {
      // Each formula is a separate heap object, so the pointer given to Register stays valid when
      // the vector moves its elements.
      formulas.push_back(std::make_unique<ThxSpreadSheetCustomFormula>(controller, view, r, 3));
      controller->Register(formulas.back().get());
    }
    const QString text = QStringLiteral("=Tax*A1");
    IhxSpreadSheetFormulaEngine* engine = host.Engine();
    start = std::chrono::steady_clock::now();
    int failed = 0;
    for (auto& formula : formulas)
      if (!engine->ParseFormula(text, formula.get()) || formula->ErrorIndex() != 0) ++failed;
    const double parse = Seconds(start);

    std::printf("%d names added in %.3f s\n", GNames, add);
    std::printf("%d look-ups of present captions: %.3f s (%.0f ns each), %d found\n", GLookups, presentTime,
                presentTime * 1e9 / GLookups, found);
    std::printf("%d look-ups of absent captions: %.3f s (%.0f ns each), %d not found\n", GLookups, absentTime,
                absentTime * 1e9 / GLookups, missing);
    std::printf("%d formulas =Tax*A1 through the engine: %.3f s (%.0f per second), %d failures\n", GFormulas, parse,
                GFormulas / parse, failed);
    // The formulas were built on this workbook's controller, so they go while the workbook still
    // exists.
    formulas.clear();
  }
  UnregisterSpreadsheetUnits();
  return 0;
}
