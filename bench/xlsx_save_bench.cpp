// Saves a generated 1,000,000-cell workbook (100,000 rows of 10 columns: numbers, integers, dates,
// repeated and unique texts, Booleans) as XLSX and reports the save time, the package size and
// the peak memory of the process before and after the save.
//
//   xlsx_save_bench [FILE]   also writes the package to FILE (for checking it with other programs)
//
// LibreOffice, the program to compare with, is not installed where this was written; run
// "soffice --headless --convert-to xlsx" on the same file by hand to compare.
#include "platform/core/streams.h"
#include "spreadsheet/core/io/spreadsheet_load_save.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/formats/xlsx/xlsx_format.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/spreadsheet_units.h"

#include "bench/bench_measures.h"

#include <QFile>
#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
void Generate(ThxCustomSpreadSheet& ASpreadSheet, int ARows)
{
  auto* view = static_cast<ThxSpreadSheetTableView*>(ASpreadSheet.SheetCount() > 0 ? ASpreadSheet.Sheet(0) : ASpreadSheet.AddSheet());
  ThxSpreadSheetCellStyles& styles = ASpreadSheet.CellStyles();
  auto dateStyle = styles.CreateStyle(nullptr, styles.Formats().AddFormat(QString(), 14).Get());
  const Ref<ThxSpreadSheetCellStyleHandle> date = styles.AddStyle(std::move(dateStyle));
  QStringList repeated;
  for (int i = 0; i < 100; ++i) repeated << QStringLiteral("Category %1").arg(i);
  ASpreadSheet.BeginUpdate();
  for (int row = 0; row < ARows; ++row) {
    view->CreateCell(row, 0)->SetAsFloat(row * 1.25);
    view->CreateCell(row, 1)->SetAsFloat(std::sin(row) * 1000);
    view->CreateCell(row, 2)->SetAsInteger(row);
    ThxSpreadSheetCell* cell = view->CreateCell(row, 3);
    cell->SetAsFloat(40000 + row % 5000 + (row % 24) / 24.0);
    cell->SetStyleHandle(date.Get());
    view->CreateCell(row, 4)->SetAsString(repeated[row % 10]);
    view->CreateCell(row, 5)->SetAsString(QStringLiteral("Unique text %1").arg(row));
    view->CreateCell(row, 6)->SetAsBoolean(row % 3 == 0);
    view->CreateCell(row, 7)->SetAsFloat(row / 7.0);
    view->CreateCell(row, 8)->SetAsString(repeated[row % 100]);
    view->CreateCell(row, 9)->SetAsFloat(1e6 - row);
  }
  ASpreadSheet.EndUpdate();
}
}  // namespace

int main(int argc, char** argv)
{
  QGuiApplication app(argc, argv);
  RegisterSpreadsheetUnits();
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  const auto generateStart = std::chrono::steady_clock::now();
  Generate(*spreadSheet, 100000);
  const double generateSeconds = Seconds(generateStart);
  const long beforeRss = StatusKb("VmRSS"), beforePeak = StatusKb("VmHWM");

  // The save frame packs the sheets first; that step is timed on its own.
  const auto packStart = std::chrono::steady_clock::now();
  spreadSheet->PackSheets();
  const double packSeconds = Seconds(packStart);

  hxMemoryStream stream;
  const auto start = std::chrono::steady_clock::now();
  hxSpreadSheetSaveToStream(*spreadSheet, stream, hxSpreadSheetFormatClass<ThxSpreadSheetXLSXFormat>());
  const double seconds = Seconds(start);
  const long afterPeak = StatusKb("VmHWM");

  std::printf("workbook: 100000 rows x 10 columns = 1000000 cells (generated in %.2f s)\n", generateSeconds);
  std::printf("ours: saved as XLSX in %.3f s, %lld bytes (packing the sheets before: %.3f s)\n", seconds,
              static_cast<long long>(stream.Size()), packSeconds);
  std::printf("memory: %ld MiB resident before the save, peak %ld MiB before and %ld MiB after it (+%ld MiB for the save)\n",
              beforeRss / 1024, beforePeak / 1024, afterPeak / 1024, (afterPeak - std::max(beforePeak, beforeRss)) / 1024);
  std::printf("LibreOffice: not installed here, not measured\n");
  if (argc > 1) {
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(stream.Data()) != stream.Size()) return 2;
    std::printf("written to %s\n", argv[1]);
  }
  std::fflush(stdout);
  std::_Exit(0);  // the freeing of the workbook is not part of the measurement
}
