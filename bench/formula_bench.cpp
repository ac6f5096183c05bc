// Recalculation benchmarks. Two workbooks:
// - "simple" (the default): 600,000 formula cells (=A{n}*2+B{n} down column C, over 600,000
//   rows of two numbers);
// - "mixed": 100,000 rows of six numbers (A to F) and six formulas each (G to L: A1+B1, A1*C1,
//   a SUM over a 10-cell window, IF with a comparison, AVERAGE over the row, concatenation).
// Each reports the time to type the formulas, the first calculation, a full recalculation, the
// recalculation after the first edit and the median over later edits of single input cells, the
// peak memory each formula adds, and the time to free the workbook.
//
// Usage: formula_bench [--threads=N] [simple|mixed] [rows] [recalculations (mixed: the best one is reported)]
// --threads=N: the full calculation on N threads (1: the serial calculation alone; default: as
// many as the machine offers, at most 8).
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/spreadsheet_units.h"

#include "bench/mixed_formula_texts.h"

#include "bench/bench_measures.h"

#include "platform/core/worker_threads.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The recalculation after single edits of column AColumn: the first edit after the full
// calculation, then the median of more edits, each of another row.
struct TEditTimes {
  double First = 0;
  double Median = 0;
  int Count = 0;
};

TEditTimes TimeEdits(ThxSpreadSheetTableView& ASheet, int ARows, int AColumn)
{
  TEditTimes result;
  auto start = std::chrono::steady_clock::now();
  ASheet.CreateCell(0, AColumn)->SetAsFloat(1000);
  result.First = Seconds(start);
  std::vector<double> times;
  for (int i = 0; i < 21; ++i) {
    const int row = int((quint64(i + 1) * 7919) % quint64(ARows));
    start = std::chrono::steady_clock::now();
    ASheet.CreateCell(row, AColumn)->SetAsFloat(i + 0.25);
    times.push_back(Seconds(start));
  }
  std::sort(times.begin(), times.end());
  result.Median = times[times.size() / 2];
  result.Count = int(times.size());
  return result;
}

// The peak resident set the formulas add, per formula (the inputs' peak measured before).
double BytesPerFormula(long AInputsPeakKb, int AFormulas)
{
  return double(StatusKb("VmHWM") - AInputsPeakKb) * 1024.0 / AFormulas;
}

int RunMixed(int ARows, int ARepeat)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& sheet = *spreadSheet->ActiveSheetAsTable();
  spreadSheet->BeginUpdate();
  for (int r = 0; r < ARows; ++r)
    for (int c = 0; c < 6; ++c) sheet.CreateCell(r, c)->SetAsFloat(r * 0.5 + c);
  spreadSheet->EndUpdate();
  const long inputsPeak = StatusKb("VmHWM");

  auto start = std::chrono::steady_clock::now();
  spreadSheet->BeginUpdate();
  for (int r = 0; r < ARows; ++r)
    for (int k = 0; k < GMixedFormulaKinds; ++k) sheet.CreateCell(r, 6 + k)->SetText(hxBenchMixedFormulaText(k, r));
  const double enter = Seconds(start);
  start = std::chrono::steady_clock::now();
  spreadSheet->EndUpdate();
  const double firstCalculation = Seconds(start);

  // The engine's full recalculation, the best of ARepeat runs (a profiler run asks for many).
  IhxSpreadSheetFormulaController* engine = spreadSheet->FormulaController().EngineController();
  double calculation = 0;
  for (int i = 0; i < std::max(ARepeat, 1); ++i) {
    start = std::chrono::steady_clock::now();
    engine->Calculate();
    const double time = Seconds(start);
    if (i == 0 || time < calculation) calculation = time;
  }
  // Calculate() of the workbook outside an update: the change it reports makes the control
  // recalculate once more.
  start = std::chrono::steady_clock::now();
  spreadSheet->FormulaController().Calculate();
  const double workbookCalculation = Seconds(start);

  const double perFormula = BytesPerFormula(inputsPeak, ARows * GMixedFormulaKinds);
  const TEditTimes edits = TimeEdits(sheet, ARows, 0);

  double sum = 0;
  qint64 textLength = 0;
  for (int r = 0; r < ARows; ++r) {
    for (int k = 0; k < GMixedFormulaKinds - 1; ++k) sum += sheet.GetCell(r, 6 + k)->AsFloat();
    textLength += sheet.GetCell(r, 6 + GMixedFormulaKinds - 1)->AsString().length();
  }

  start = std::chrono::steady_clock::now();
  spreadSheet.reset();
  const double release = Seconds(start);

  const int formulas = ARows * GMixedFormulaKinds;
  std::printf("%d rows, %d formulas of six kinds: enter %.3f s, first calculation %.3f s, full recalculation %.3f s, "
              "workbook Calculate() %.3f s, first edit %.3f ms, later edits %.3f ms (median of %d), %.0f B per formula, "
              "free %.3f s, checksum %.1f / %lld\n",
              ARows, formulas, enter, firstCalculation, calculation, workbookCalculation, edits.First * 1000, edits.Median * 1000,
              edits.Count, perFormula, release, sum, textLength);
  return 0;
}

}  // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  RegisterSpreadsheetUnits();
  int argument = 1;
  if (argc > argument && std::strncmp(argv[argument], "--threads=", 10) == 0) hxSetWorkerThreadLimit(std::atoi(argv[argument++] + 10));
  bool mixed = false;
  if (argc > argument && (std::strcmp(argv[argument], "mixed") == 0 || std::strcmp(argv[argument], "simple") == 0))
    mixed = std::strcmp(argv[argument++], "mixed") == 0;
  if (mixed) {
    const int rows = argc > argument ? std::atoi(argv[argument]) : 100000;
    const int repeat = argc > argument + 1 ? std::atoi(argv[argument + 1]) : 1;
    const int result = RunMixed(rows, repeat);
    UnregisterSpreadsheetUnits();
    return result;
  }
  const int rows = argc > argument ? std::atoi(argv[argument]) : 600000;

  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& sheet = *spreadSheet->ActiveSheetAsTable();
  spreadSheet->BeginUpdate();
  for (int r = 0; r < rows; ++r) {
    sheet.CreateCell(r, 0)->SetAsFloat(r);
    sheet.CreateCell(r, 1)->SetAsFloat(0.5);
  }
  spreadSheet->EndUpdate();
  const long inputsPeak = StatusKb("VmHWM");

  // Typing: every text goes through the cell's formula step (parse, size check, registration).
  auto start = std::chrono::steady_clock::now();
  spreadSheet->BeginUpdate();
  for (int r = 0; r < rows; ++r) {
    const QString row = QString::number(r + 1);
    sheet.CreateCell(r, 2)->SetText(QStringLiteral("=A") + row + QStringLiteral("*2+B") + row);
  }
  const double enter = Seconds(start);
  start = std::chrono::steady_clock::now();
  spreadSheet->EndUpdate();  // the automatic recalculation of the batch
  const double firstCalculation = Seconds(start);

  start = std::chrono::steady_clock::now();
  spreadSheet->FormulaController().EngineController()->Calculate();
  const double calculation = Seconds(start);

  // Calculate() of the workbook outside an update: the change it reports makes the control
  // recalculate once more.
  start = std::chrono::steady_clock::now();
  spreadSheet->FormulaController().Calculate();
  const double workbookCalculation = Seconds(start);

  const double perFormula = BytesPerFormula(inputsPeak, rows);
  const TEditTimes edits = TimeEdits(sheet, rows, 0);

  double sum = 0;
  for (int r = 0; r < rows; ++r) sum += sheet.GetCell(r, 2)->AsFloat();

  start = std::chrono::steady_clock::now();
  spreadSheet.reset();
  const double release = Seconds(start);

  std::printf("%d formulas: enter %.3f s (%.0f per second), first calculation %.3f s, full recalculation %.3f s, "
              "workbook Calculate() %.3f s, first edit %.3f ms, later edits %.3f ms (median of %d), %.0f B per formula, "
              "free %.3f s, checksum %.1f\n",
              rows, enter, rows / enter, firstCalculation, calculation, workbookCalculation, edits.First * 1000, edits.Median * 1000,
              edits.Count, perFormula, release, sum);
  UnregisterSpreadsheetUnits();
  return 0;
}
