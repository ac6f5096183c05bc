// Loads the XLSX benchmark workbooks (10,000 and 1,000,000 cells; 600,000 formulas) and reports the
// load time and peak memory next to Gnumeric's ssconvert converting the same file to CSV. Besides the
// load itself, the whole process is timed (start-up, registration, load, exit), as ssconvert's is.
//
//   xlsx_load_bench [DIR [RUNS]]  the workbooks in DIR (default /tmp/xlsx_load_bench), written by
//                                 tools/make_xlsx_bench_files.py when missing; each measurement is
//                                 the best of RUNS runs (default 3), ours and ssconvert's alike, so
//                                 that a busy machine spoils the comparison less
//   xlsx_load_bench --load FILE   one load through the control's load frame in this process (used by
//                                 the run above)
//   xlsx_load_bench --read FILE   the XLSX reader alone, without the frame's backup and finishing steps
//   xlsx_load_bench formulas [DIR [RUNS]]  big_values.xlsx (1,000,000 values) beside big_formulas.xlsx
//                                 (400,000 values and 600,000 formulas filled down, no stored
//                                 results) and big_formulas_shared.xlsx (the same as shared
//                                 formulas): the load, a full calculation after it and the peak
//                                 memory of each, on every core and on one, the medians of RUNS
//                                 runs (default 5), and the formula workbook's load and calculation
//                                 over the value workbook's load
//   xlsx_load_bench --calc FILE [--one-core]  one load and calculation of FILE in this process
//
// Each load runs in a process of its own, so that the peak resident set is that of one load. The
// load average is printed with the results.
#include "platform/core/streams.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/formats/xlsx/xlsx_reader.h"
#include "spreadsheet/spreadsheet_units.h"

#include "bench/load_bench_support.h"

#include <QFile>
#include <QGuiApplication>

#include <sched.h>
#include <vector>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double MiB(long AKb) { return double(AKb) / 1024.0; }

// The reader as the load frame runs it, inside one update and the reading state.
void ReadOnly(ThxCustomSpreadSheet& ASpreadSheet, const QString& AFileName)
{
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly)) std::exit(2);
  hxMemoryStream stream(file.readAll());
  ASpreadSheet.ClearAll();
  ThxSpreadSheetXLSXReader reader(&ASpreadSheet, &stream);
  reader.Initialize();
  ASpreadSheet.BeginUpdate();
  ASpreadSheet.IncludeState(sssReading);
  reader.ReadData();
  ASpreadSheet.ExcludeState(sssReading);
  ASpreadSheet.EndUpdate();
}


// The load of AFileName through the control's load frame, then a full calculation: "load calc
// peak-KiB before-KiB".
int LoadAndCalculate(int argc, char** argv, const char* AFileName, bool AOneCore)
{
  if (AOneCore) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(0, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) return 2;
  }
  QGuiApplication app(argc, argv);
  RegisterSpreadsheetUnits();
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  const long before = StatusKb("VmRSS");
  auto start = std::chrono::steady_clock::now();
  spreadSheet->LoadFromFile(QString::fromLocal8Bit(AFileName));
  const double load = Seconds(start);
  start = std::chrono::steady_clock::now();
  if (IhxSpreadSheetFormulaController* engine = spreadSheet->FormulaController().EngineController()) engine->Calculate();
  const double calculation = Seconds(start);
  std::printf("%.4f %.4f %ld %ld\n", load, calculation, StatusKb("VmHWM"), before);
  std::fflush(stdout);
  std::_Exit(0);
}

struct TLoadAndCalculation {
  bool Ok = false;
  double Load = 0, Calculation = 0;
  long PeakKb = 0;
};

double Median(std::vector<double> AValues)
{
  std::sort(AValues.begin(), AValues.end());
  const std::size_t n = AValues.size();
  return n == 0 ? 0 : n % 2 ? AValues[n / 2] : (AValues[n / 2 - 1] + AValues[n / 2]) / 2;
}

// The medians of ARuns loads and calculations of AFile, each in a process of its own.
TLoadAndCalculation MedianLoadAndCalculation(const char* ASelf, const std::string& AFile, bool AOneCore, int ARuns)
{
  std::vector<double> loads, calculations, peaks;
  TLoadAndCalculation result;
  for (int i = 0; i < ARuns; ++i) {
    std::string line;
    double load = 0, calculation = 0;
    long peak = 0, before = 0;
    const std::string command = hxBenchSelfCommand(ASelf, "--calc", AFile) + (AOneCore ? " --one-core" : "");
    if (!hxBenchFirstLine(command, line) || std::sscanf(line.c_str(), "%lf %lf %ld %ld", &load, &calculation, &peak, &before) != 4)
      return result;
    loads.push_back(load);
    calculations.push_back(calculation);
    peaks.push_back(double(peak));
  }
  result.Ok = true;
  result.Load = Median(loads);
  result.Calculation = Median(calculations);
  result.PeakKb = long(Median(peaks));
  return result;
}

int CompareFormulaLoad(const char* ASelf, const std::string& ADir, int ARuns)
{
  const char* files[] = {"big_values.xlsx", "big_formulas.xlsx", "big_formulas_shared.xlsx"};
  bool missing = false;
  for (const char* name : files) missing |= !QFile::exists(QString::fromStdString(ADir + '/' + name));
  if (missing) {
    std::printf("writing the workbooks into %s\n", ADir.c_str());
    const std::string command = "/usr/bin/python3 '" HX_BENCH_SOURCE_DIR "/tools/make_xlsx_bench_files.py' '" + ADir + "'";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "the generator failed\n");
      return 1;
    }
  }
  double loadAverage[3] = {};
  if (getloadavg(loadAverage, 3) > 0)
    std::printf("load average %.2f %.2f %.2f; medians of %d runs\n", loadAverage[0], loadAverage[1], loadAverage[2], ARuns);
  int result = 0;
  for (const bool oneCore : {false, true}) {
    TLoadAndCalculation measures[3];
    for (int i = 0; i < 3; ++i) {
      const TLoadAndCalculation& m = measures[i] = MedianLoadAndCalculation(ASelf, ADir + '/' + files[i], oneCore, ARuns);
      if (!m.Ok) {
        std::printf("%-26s %s failed\n", files[i], oneCore ? "one core:  " : "every core:");
        result = 1;
        continue;
      }
      std::printf("%-26s %s load %6.3f s, calculation %6.3f s, load and calculation %6.3f s, peak %6.1f MiB\n", files[i],
                  oneCore ? "one core:  " : "every core:", m.Load, m.Calculation, m.Load + m.Calculation, MiB(m.PeakKb));
    }
    if (!measures[0].Ok || measures[0].Load <= 0) continue;
    for (int i = 1; i < 3; ++i)
      if (measures[i].Ok)
        std::printf("%-26s %s load and calculation over the value workbook's load: %.2fx\n", files[i],
                    oneCore ? "one core:  " : "every core:", (measures[i].Load + measures[i].Calculation) / measures[0].Load);
  }
  return result;
}

using Measure = hxBenchLoadMeasure;

Measure RunOurs(const char* ASelf, const char* AMode, const std::string& AFile) { return hxBenchRunOwnLoad(ASelf, AMode, AFile); }

Measure RunSsconvert(const std::string& AFile, const std::string& ACsv)
{
  const hxBenchRun run = hxBenchRunProgram({"/usr/bin/ssconvert", AFile, ACsv});
  Measure result;
  result.Ok = run.Ok;
  result.Seconds = run.Seconds;
  result.PeakKb = run.PeakKb;
  return result;
}

template <class F>
Measure Best(int ARuns, F AMeasure)
{
  return hxBenchBest<Measure>(ARuns, AMeasure);
}

}  // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 3 && std::strcmp(argv[1], "--load") == 0) hxBenchLoadOnce(1, argv, argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--read") == 0) hxBenchLoadOnce(1, argv, argv[2], ReadOnly);
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--calc") == 0)
    return LoadAndCalculate(1, argv, argv[2], argc == 4 && std::strcmp(argv[3], "--one-core") == 0);
  if (argc > 1 && std::strcmp(argv[1], "formulas") == 0) {
    char selfPath[4096];
    const ssize_t selfLength = readlink("/proc/self/exe", selfPath, sizeof selfPath - 1);
    if (selfLength <= 0) return 2;
    return CompareFormulaLoad(std::string(selfPath, size_t(selfLength)).c_str(), argc > 2 ? argv[2] : "/tmp/xlsx_load_bench",
                              argc > 3 ? std::max(1, std::atoi(argv[3])) : 5);
  }

  if (argc > 1 && argv[1][0] == '-') {  // an option we do not know, "--help" among them: never a directory
    std::printf("usage: %s [DIR [RUNS]] | formulas [DIR [RUNS]] | --load FILE | --read FILE | --calc FILE [--one-core]\n", argv[0]);
    return std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ? 0 : 2;
  }
  const std::string dir = argc > 1 ? argv[1] : "/tmp/xlsx_load_bench";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const char* files[] = {"cells_10k.xlsx", "cells_1m.xlsx", "formulas_600k.xlsx"};
  bool missing = false;
  for (const char* name : files) missing |= !QFile::exists(QString::fromStdString(dir + '/' + name));
  if (missing) {
    std::printf("writing the workbooks into %s\n", dir.c_str());
    const std::string command = "/usr/bin/python3 '" HX_BENCH_SOURCE_DIR "/tools/make_xlsx_bench_files.py' '" + dir + "'";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "the generator failed\n");
      return 1;
    }
  }
  const bool haveSsconvert = access("/usr/bin/ssconvert", X_OK) == 0;
  char selfPath[4096];
  const ssize_t selfLength = readlink("/proc/self/exe", selfPath, sizeof selfPath - 1);
  if (selfLength <= 0) return 2;
  const std::string self(selfPath, size_t(selfLength));
  double load[3] = {};
  if (getloadavg(load, 3) > 0) std::printf("load average %.2f %.2f %.2f; best of %d runs\n", load[0], load[1], load[2], runs);
  int result = 0;
  for (const char* name : files) {
    const std::string file = dir + '/' + name;
    const Measure reader = Best(runs, [&] { return RunOurs(argv[0], "--read", file); });
    const Measure ours = Best(runs, [&] { return RunOurs(argv[0], "--load", file); });
    const hxBenchRun whole = hxBenchBest<hxBenchRun>(runs, [&] { return hxBenchRunProgram({self, "--load", file}); });
    for (const auto& [label, m] : {std::pair{"reader:   ", &reader}, std::pair{"load:     ", &ours}}) {
      if (!m->Ok)
        std::printf("%-20s %s failed\n", name, label);
      else
        std::printf("%-20s %s %6.3f s, peak %6.1f MiB (%6.1f MiB above the %5.1f MiB before), %ld cells\n", name, label, m->Seconds,
                    MiB(m->PeakKb), MiB(m->PeakKb - m->BeforeKb), MiB(m->BeforeKb), m->Cells);
    }
    if (whole.Ok) std::printf("%-20s whole:     %6.3f s, the process from its start to its end\n", name, whole.Seconds);
    if (!ours.Ok || !whole.Ok) result = 1;
    if (!haveSsconvert) continue;
    const std::string csv = dir + "/ssconvert_out.csv";
    const Measure theirs = Best(runs, [&] { return RunSsconvert(file, csv); });
    std::remove(csv.c_str());
    if (!theirs.Ok) {
      std::printf("%-20s ssconvert failed\n", name);
      continue;
    }
    std::printf("%-20s ssconvert:  %6.3f s, peak %6.1f MiB; our whole process is %.1fx faster\n", name, theirs.Seconds,
                MiB(theirs.PeakKb), whole.Ok && whole.Seconds > 0 ? theirs.Seconds / whole.Seconds : 0.0);
    std::printf("%-20s the peer's command: /usr/bin/ssconvert '%s' '%s'\n", name, file.c_str(), csv.c_str());
  }
  return result;
}
