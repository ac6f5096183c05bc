// A worksheet of 600,000 formula cells (=A{n}*2+B{n} down column C, over 600,000 rows of two
// numbers): the time to type the formulas, to recalculate them all, to recalculate after one
// edit, and to free the workbook.
#include "spreadsheet/core/model/spreadsheet_cells.h"
#include "spreadsheet/core/model/spreadsheet_control.h"
#include "spreadsheet/core/model/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/spreadsheet_table_view.h"
#include "spreadsheet/spreadsheet_units.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

double Seconds(std::chrono::steady_clock::time_point AStart)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - AStart).count();
}

}  // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  RegisterSpreadsheetUnits();
  const int rows = argc > 1 ? std::atoi(argv[1]) : 600000;

  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& sheet = *spreadSheet->ActiveSheetAsTable();
  spreadSheet->BeginUpdate();
  for (int r = 0; r < rows; ++r) {
    sheet.CreateCell(r, 0)->SetAsFloat(r);
    sheet.CreateCell(r, 1)->SetAsFloat(0.5);
  }
  spreadSheet->EndUpdate();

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
  spreadSheet->FormulaController().Calculate();
  const double calculation = Seconds(start);

  start = std::chrono::steady_clock::now();
  sheet.CreateCell(0, 0)->SetAsFloat(1000);  // one edit recalculates the whole workbook
  const double edit = Seconds(start);

  double sum = 0;
  for (int r = 0; r < rows; ++r) sum += sheet.GetCell(r, 2)->AsFloat();

  start = std::chrono::steady_clock::now();
  spreadSheet.reset();
  const double release = Seconds(start);

  std::printf("%d formulas: enter %.3f s (%.0f per second), first calculation %.3f s, recalculation %.3f s, "
              "one edit %.3f s, free %.3f s, checksum %.1f\n",
              rows, enter, rows / enter, firstCalculation, calculation, edit, release, sum);
  UnregisterSpreadsheetUnits();
  return 0;
}
