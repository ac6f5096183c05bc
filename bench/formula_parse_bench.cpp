// Parses 600,000 formulas of six common kinds (100,000 rows of A1+B1, A1*C1, a SUM over a
// 10-cell window, IF with a comparison, AVERAGE over a row, concatenation) into cell formulas of
// a workbook sheet, prints them back, and reports formulas per second for both.
#include "spreadsheet/core/model/spreadsheet_control.h"
#include "spreadsheet/core/model/spreadsheet_formula_services.h"
#include "spreadsheet/formulas/spreadsheet_formula_parser.h"
#include "spreadsheet/spreadsheet_units.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::time_point AStart)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - AStart).count();
}

constexpr int GRows = 100000;
constexpr int GKinds = 6;

QString FormulaText(int AKind, int ARow)
{
  const QString N = QString::number(ARow + 1);
  switch (AKind) {
    case 0: return QStringLiteral("=A%1+B%1").arg(N);
    case 1: return QStringLiteral("=A%1*C%1").arg(N);
    case 2: return QStringLiteral("=SUM(A%1:A%2)").arg(N, QString::number(ARow + 10));
    case 3: return QStringLiteral("=IF(A%1>B%1,A%1-B%1,0)").arg(N);
    case 4: return QStringLiteral("=AVERAGE(A%1:F%1)").arg(N);
    default: return QStringLiteral("=A%1&\" \"&B%1").arg(N);
  }
}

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
    texts.reserve(GRows * GKinds);
    formulas.reserve(GRows * GKinds);
    for (int r = 0; r < GRows; ++r)
      for (int k = 0; k < GKinds; ++k) {
        texts.push_back(FormulaText(k, r));
        // The cell formulas of columns G to L; registered ones read their references as plain.
        formulas.push_back(std::make_unique<ThxSpreadSheetCustomFormula>(controller, view, r, 6 + k));
        controller->Register(formulas.back().get());
      }

    ThxSpreadSheetFormulaParser parser(&host);
    auto start = std::chrono::steady_clock::now();
    int failed = 0;
    for (size_t i = 0; i < texts.size(); ++i)
      if (!parser.ParseFormula(texts[i], formulas[i].get()) || formulas[i]->ErrorIndex() != 0) ++failed;
    const double parse = Seconds(start);
    // Again into the same formulas: the old tokens are freed as the new ones are made, so the heap
    // no longer grows (the first pass also pays for the new memory of every token).
    start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < texts.size(); ++i) parser.ParseFormula(texts[i], formulas[i].get());
    const double reparse = Seconds(start);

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
    formulas.clear();
  }
  UnregisterSpreadsheetUnits();
  return 0;
}
