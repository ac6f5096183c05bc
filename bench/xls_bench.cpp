// Loads and saves a 65,000 x 15 XLS workbook (numbers, dates, repeated and unique texts, some
// formulas: 975,000 cells) and reports time and peak memory next to the peers installed on the
// machine, in the same run: python3-xlrd opening it, Gnumeric's ssconvert converting it to CSV and
// to XLS, LibreOffice converting it to XLS.
//
//   xls_bench [FILE [RUNS]]  the workbook FILE (default /tmp/xls_bench/rows_65000.xls), made by
//                            LibreOffice from a CSV when soffice is installed, else written by our
//                            own writer; each figure is the median of RUNS runs (default 3), the
//                            loads of ours and the peers' taking turns run by run
//   xls_bench --load FILE    one load through the control's load frame in this process
//   xls_bench --save FILE    one load, then one save as XLS (only the save is timed)
//   xls_bench --make FILE    writes the workbook with our writer
//
// Each measurement runs in a process of its own, so that the peak resident set is that of one load.
#include "platform/core/streams.h"
#include "spreadsheet/core/io/spreadsheet_load_save.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/formats/xls/xls_format.h"
#include "spreadsheet/spreadsheet_units.h"

#include "bench/bench_measures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kRows = 65000;
constexpr int kColumns = 15;

void Make(const QString& AFileName)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  auto* sheet = static_cast<ThxSpreadSheetTableView*>(spreadSheet->AddSheet(QStringLiteral("Data")));
  const QString repeated[] = {QStringLiteral("north"), QStringLiteral("south"), QStringLiteral("east"), QStringLiteral("west")};
  spreadSheet->BeginUpdate();
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      ThxSpreadSheetCell* cell = sheet->CreateCell(row, column);
      switch (column % 5) {
        case 0: cell->SetAsFloat(row * 1.5 + column); break;
        case 1: cell->SetAsDateTime(40000 + row % 3000); break;
        case 2: cell->SetAsString(repeated[row % 4]); break;
        case 3: cell->SetAsString(QStringLiteral("item %1-%2").arg(row).arg(column)); break;
        default:
          if (row % 10 == 0)
            cell->SetText(QStringLiteral("=A%1*2+B%1").arg(row + 1));
          else
            cell->SetAsFloat(row % 97);
          break;
      }
    }
  spreadSheet->EndUpdate();
  hxSpreadSheetSaveToFile(*spreadSheet, AFileName);
}

int Once(int argc, char** argv, const char* AMode, const char* AFileName)
{
  QGuiApplication app(argc, argv);
  RegisterSpreadsheetUnits();
  const QString fileName = QString::fromLocal8Bit(AFileName);
  if (std::strcmp(AMode, "--make") == 0) {
    Make(fileName);
    std::_Exit(0);
  }
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  const long before = StatusKb("VmRSS");
  auto start = std::chrono::steady_clock::now();
  std::clock_t cpuStart = std::clock();
  spreadSheet->LoadFromFile(fileName);
  if (std::strcmp(AMode, "--save") == 0) {
    start = std::chrono::steady_clock::now();
    cpuStart = std::clock();
    hxSpreadSheetSaveToFile(*spreadSheet, fileName + QStringLiteral(".saved.xls"));
  }
  const double seconds = Seconds(start);
  const double cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  std::printf("%.3f %ld %ld %.3f\n", seconds, StatusKb("VmHWM"), before, cpuSeconds);
  std::fflush(stdout);
  std::_Exit(0);  // freeing the workbook is not part of the measurement
}

struct Measure {
  bool Ok = false;
  double Seconds = 0, CpuSeconds = 0;
  long PeakKb = 0, BeforeKb = 0;
};

Measure RunOurs(const char* ASelf, const char* AMode, const std::string& AFile)
{
  Measure result;
  std::string line;
  result.Ok = hxBenchFirstLine(hxBenchSelfCommand(ASelf, AMode, AFile), line) &&
              std::sscanf(line.c_str(), "%lf %ld %ld %lf", &result.Seconds, &result.PeakKb, &result.BeforeKb, &result.CpuSeconds) == 4;
  return result;
}

// The median run by wall-clock time of AMeasures (a failed run is the result) and the range.
struct Summary {
  Measure Median;
  double Fastest = 0, Slowest = 0;
};

Summary Summarize(std::vector<Measure> AMeasures)
{
  Summary result;
  for (const Measure& m : AMeasures)
    if (!m.Ok) {
      result.Median = m;
      return result;
    }
  if (AMeasures.empty()) return result;
  std::sort(AMeasures.begin(), AMeasures.end(), [](const Measure& A, const Measure& B) { return A.Seconds < B.Seconds; });
  result.Median = AMeasures[AMeasures.size() / 2];
  result.Fastest = AMeasures.front().Seconds;
  result.Slowest = AMeasures.back().Seconds;
  return result;
}

template <class F>
Summary Median(int ARuns, F AMeasure)
{
  std::vector<Measure> runs;
  for (int i = 0; i < ARuns; ++i) runs.push_back(AMeasure());
  return Summarize(std::move(runs));
}

Measure RunPeer(const std::vector<std::string>& AArguments)
{
  const hxBenchRun run = hxBenchRunProgram(AArguments);
  Measure result;
  result.Ok = run.Ok;
  result.Seconds = run.Seconds;
  result.PeakKb = run.PeakKb;
  return result;
}

double MiB(long AKb) { return double(AKb) / 1024.0; }
bool Installed(const char* APath) { return access(APath, X_OK) == 0; }
}  // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 3 && argv[1][0] == '-' && argv[1][1] == '-') return Once(1, argv, argv[1], argv[2]);
  if (argc > 1 && argv[1][0] == '-') {
    std::printf("usage: %s [FILE [RUNS]] | --load FILE | --save FILE | --make FILE\n", argv[0]);
    return std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ? 0 : 2;
  }
  const std::string file = argc > 1 ? argv[1] : "/tmp/xls_bench/rows_65000.xls";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string dir = QFileInfo(QString::fromStdString(file)).absolutePath().toStdString();
  QDir().mkpath(QString::fromStdString(dir));
  const bool haveSoffice = Installed("/usr/bin/soffice"), haveSsconvert = Installed("/usr/bin/ssconvert");
  if (!QFile::exists(QString::fromStdString(file))) {
    std::printf("writing %s with our writer%s\n", file.c_str(), haveSoffice ? " (then LibreOffice converts it)" : "");
    const std::string command = std::string(argv[0]) + " --make '" + file + "'";
    if (std::system(command.c_str()) != 0) return 1;
    if (haveSoffice) {
      // LibreOffice writes the file the comparison reads.
      const std::string ods = dir + "/made_by_us.xls";
      std::rename(file.c_str(), ods.c_str());
      const Measure made = RunPeer({"/usr/bin/soffice", "--headless", "--convert-to", "xls", "--outdir", dir + "/lo", ods});
      std::rename((dir + "/lo/made_by_us.xls").c_str(), file.c_str());
      if (!made.Ok) std::rename(ods.c_str(), file.c_str());
    }
  }
  double load[3] = {};
  if (getloadavg(load, 3) > 0) std::printf("load average %.2f %.2f %.2f; medians of %d runs\n", load[0], load[1], load[2], runs);
  const bool haveXlrd = Installed("/usr/bin/python3") && std::system("/usr/bin/python3 -c 'import xlrd' 2>/dev/null") == 0;
  const std::vector<std::string> xlrd = {"/usr/bin/python3", "-c", "import sys, xlrd; xlrd.open_workbook(sys.argv[1])", file};
  const std::vector<std::string> toCsv = {"/usr/bin/ssconvert", file, dir + "/ssconvert_out.csv"};
  // The loads take turns, so that a change in the machine's load falls on all of them alike.
  std::vector<Measure> ourLoads, xlrdLoads, csvLoads;
  for (int i = 0; i < runs; ++i) {
    ourLoads.push_back(RunOurs(argv[0], "--load", file));
    if (haveXlrd) xlrdLoads.push_back(RunPeer(xlrd));
    if (haveSsconvert) csvLoads.push_back(RunPeer(toCsv));
  }
  const Summary ours = Summarize(ourLoads);
  const Summary save = Median(runs, [&] { return RunOurs(argv[0], "--save", file); });
  if (!ours.Median.Ok || !save.Median.Ok) {
    std::printf("our load or save failed\n");
    return 1;
  }
  std::printf("%-28s %7.3f s (%.3f-%.3f), peak %7.1f MiB (CPU %.3f s)\n", "load (ours)", ours.Median.Seconds, ours.Fastest, ours.Slowest,
              MiB(ours.Median.PeakKb), ours.Median.CpuSeconds);
  std::printf("%-28s %7.3f s (%.3f-%.3f), peak %7.1f MiB (load and save)\n", "save as XLS (ours)", save.Median.Seconds, save.Fastest,
              save.Slowest, MiB(save.Median.PeakKb));
  auto report = [&](const char* ALabel, double AOurs, const Summary& APeer) {
    if (!APeer.Median.Ok) {
      std::printf("%-28s failed\n", ALabel);
      return;
    }
    std::printf("%-28s %7.3f s (%.3f-%.3f), peak %7.1f MiB; ours is %.1fx faster\n", ALabel, APeer.Median.Seconds, APeer.Fastest,
                APeer.Slowest, MiB(APeer.Median.PeakKb), AOurs > 0 ? APeer.Median.Seconds / AOurs : 0.0);
  };
  if (haveXlrd) report("xlrd open_workbook", ours.Median.Seconds, Summarize(xlrdLoads));
  if (haveSsconvert) {
    report("ssconvert to CSV", ours.Median.Seconds, Summarize(csvLoads));
    report("ssconvert to XLS", save.Median.Seconds, Median(runs, [&] { return RunPeer({"/usr/bin/ssconvert", file, dir + "/ssconvert_out.xls"}); }));
  }
  if (haveSoffice)
    report("soffice --convert-to xls", save.Median.Seconds,
           Median(runs, [&] { return RunPeer({"/usr/bin/soffice", "--headless", "--convert-to", "xls", "--outdir", dir + "/lo_out", file}); }));
  return 0;
}
