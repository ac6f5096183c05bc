// What the load benchmarks share: the line a loading process prints for its parent (seconds, peak
// KiB of the process, KiB before the load, cells of the loaded workbook) and the parent's reading
// of it, and LibreOffice's time to convert a file to CSV.
#pragma once

#include "bench/bench_measures.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/spreadsheet_units.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

struct hxBenchLoadMeasure {
  bool Ok = false;
  double Seconds = 0;
  long PeakKb = 0, BeforeKb = 0, Cells = 0;
};

// Prints the line for a load of ASeconds that started at ABeforeKb resident, with the cells of
// ASpreadSheet, and ends the process: the freeing of the workbook is not part of the measurement.
[[noreturn]] inline void hxBenchReportLoad(ThxCustomSpreadSheet& ASpreadSheet, double ASeconds, long ABeforeKb)
{
  const long peak = StatusKb("VmHWM");
  long cells = 0;
  for (int i = 0; i < ASpreadSheet.SheetCount(); ++i)
    if (auto* sheet = dynamic_cast<ThxSpreadSheetTableView*>(ASpreadSheet.Sheet(i)))
      for (int p = 0; p < sheet->Rows().Count(); ++p)
        for (ThxSpreadSheetCell* cell = static_cast<ThxSpreadSheetTableRow*>(sheet->Rows().ItemAt(p))->FirstCell(); cell;
             cell = cell->Next())
          ++cells;
  std::printf("%.3f %ld %ld %ld\n", ASeconds, peak, ABeforeKb, cells);
  std::fflush(stdout);
  std::_Exit(0);
}

// One load of AFileName in this process, through the control's load frame (AReadOnly, when given,
// reads it instead), and its line: the child's part of hxBenchRunOwnLoad.
template <typename TRead = std::nullptr_t>
[[noreturn]] void hxBenchLoadOnce(int argc, char** argv, const char* AFileName, TRead AReadOnly = nullptr)
{
  QGuiApplication app(argc, argv);
  RegisterSpreadsheetUnits();
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  const long before = StatusKb("VmRSS");
  const auto start = std::chrono::steady_clock::now();
  if constexpr (std::is_same_v<TRead, std::nullptr_t>)
    spreadSheet->LoadFromFile(QString::fromLocal8Bit(AFileName));
  else
    AReadOnly(*spreadSheet, QString::fromLocal8Bit(AFileName));
  hxBenchReportLoad(*spreadSheet, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), before);
}

// Runs this benchmark (ASelf) again in AMode on AFile and reads the line it prints.
inline hxBenchLoadMeasure hxBenchRunOwnLoad(const char* ASelf, const char* AMode, const std::string& AFile)
{
  hxBenchLoadMeasure result;
  std::string line;
  result.Ok = hxBenchFirstLine(hxBenchSelfCommand(ASelf, AMode, AFile), line) &&
              std::sscanf(line.c_str(), "%lf %ld %ld %ld", &result.Seconds, &result.PeakKb, &result.BeforeKb, &result.Cells) == 4;
  return result;
}

// The seconds LibreOffice takes to convert AInput to CSV (soffice --headless, its start included)
// into the folder AOutDir, made for it with the profile it starts with and removed after; a
// negative number when it cannot.
inline double hxBenchSofficeCsvSeconds(const QString& AInput, const QString& AOutDir)
{
  const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (soffice.isEmpty()) return -1;
  QDir().mkpath(AOutDir);
  const std::string profile = "-env:UserInstallation=file://" + QDir(AOutDir).filePath(QStringLiteral("profile")).toStdString();
  const hxBenchRun run = hxBenchRunProgram(
      {soffice.toStdString(), profile, "--headless", "--convert-to", "csv", "--outdir", AOutDir.toStdString(), AInput.toStdString()});
  const bool made = QFile::exists(QDir(AOutDir).filePath(QFileInfo(AInput).completeBaseName() + QStringLiteral(".csv")));
  QDir(AOutDir).removeRecursively();
  return run.Ok && made ? run.Seconds : -1;
}
