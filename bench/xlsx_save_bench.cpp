// Saves a generated 1,000,000-cell workbook (100,000 rows of 10 columns: numbers, integers, dates,
// repeated and unique texts, Booleans) as XLSX and reports the save time, the package size and
// the peak memory of the process before and after the save.
//
//   xlsx_save_bench [FILE]   also writes the package to FILE (for checking it with other programs)
//   xlsx_save_bench --ours-only   our save alone, without the peer (engine_speed_bench runs the peer
//                                 itself)
//
// Gnumeric's ssconvert is the peer: it converts our saved package to XLSX and to CSV, and the
// difference of the two runs is its XLSX save with the load left out (both load the same file;
// writing the CSV is the smaller part). The commands are printed with the figures.
#include "platform/core/streams.h"
#include "spreadsheet/core/io/spreadsheet_load_save.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/formats/xlsx/xlsx_format.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/spreadsheet_units.h"

#include "bench/bench_measures.h"

#include <unistd.h>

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
  qputenv("QT_QPA_PLATFORM", "offscreen");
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
  const bool oursOnly = argc > 1 && std::strcmp(argv[1], "--ours-only") == 0;
  const bool keep = argc > 1 && !oursOnly;
  const std::string saved = keep ? argv[1] : "/tmp/xlsx_save_bench_ours.xlsx";
  if (!oursOnly) {
    QFile file(QString::fromStdString(saved));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(stream.Data()) != stream.Size()) return 2;
    std::printf("written to %s\n", saved.c_str());
  }
  if (!oursOnly && access("/usr/bin/ssconvert", X_OK) == 0) {
    const std::string toXlsx = saved + ".ssconvert.xlsx", toCsv = saved + ".ssconvert.csv";
    const hxBenchRun xlsx = hxBenchBest<hxBenchRun>(3, [&] { return hxBenchRunProgram({"/usr/bin/ssconvert", saved, toXlsx}); });
    const hxBenchRun csv = hxBenchBest<hxBenchRun>(3, [&] { return hxBenchRunProgram({"/usr/bin/ssconvert", saved, toCsv}); });
    std::remove(toXlsx.c_str());
    std::remove(toCsv.c_str());
    if (xlsx.Ok && csv.Ok)
      std::printf("ssconvert, best of 3: to XLSX %.3f s, to CSV %.3f s; its XLSX save without the load about %.3f s; ours is %.1fx faster\n",
                  xlsx.Seconds, csv.Seconds, xlsx.Seconds - csv.Seconds, (xlsx.Seconds - csv.Seconds) / seconds);
    else
      std::printf("ssconvert failed\n");
    std::printf("the peer's commands: /usr/bin/ssconvert '%s' '%s'; /usr/bin/ssconvert '%s' '%s'\n", saved.c_str(), toXlsx.c_str(),
                saved.c_str(), toCsv.c_str());
  }
  if (!keep && !oursOnly) std::remove(saved.c_str());
  std::fflush(stdout);
  std::_Exit(0);  // the freeing of the workbook is not part of the measurement
}
