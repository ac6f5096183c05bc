// PDF export of the 1,000,000-cell XLSX benchmark workbook (100,000 rows of numbers, dates, texts
// and booleans) next to LibreOffice converting the same file, in alternating runs: our export
// with compressed streams and with the options' default (uncompressed), Qt's print path over the
// same pages (QPdfWriter), and `soffice --headless --convert-to pdf`. Prints a table of the seconds
// (best and median of the runs) and the file sizes. The workbook's load is timed once and left out.
//
//   pdf_export_bench [--runs N] [--no-peer] [--keep KEEP_DIR] [DIR]
//       the workbook DIR/cells_1m.xlsx (default /tmp/xlsx_load_bench), written by
//       tools/make_xlsx_bench_files.py when missing; N runs of each (default 3); with --keep the
//       last run's files stay in KEEP_DIR (ours.pdf compressed, qt.pdf, cells_1m.pdf) to be looked at
//   pdf_export_bench --long-texts|--wide-numbers [--plain] [OUT_DIR]
//       one export (compressed, or with --plain uncompressed) of a sheet made in memory: 100,000
//       rows of 10 cells of 300 characters of text each, or 100,000 rows of 10 numbers in columns
//       400 pixels wide; the file is written to OUT_DIR (default a temporary folder) and the
//       seconds, pages and size are printed, or the export's message (run it under "ulimit -v" and
//       /usr/bin/time -v to see its memory)
#include "platform/core/hx_exception.h"
#include "printing/pdf/pdf_export.h"
#include "printing/printing_units.h"
#include "printing/ps_component_printer.h"
#include "printing/spreadsheet/ps_spreadsheet_link.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/spreadsheet_units.h"

#include "bench/bench_measures.h"

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct TRow {
  const char* Name;
  std::vector<double> Seconds;
  qint64 Bytes = 0;
  bool Failed = false;
};

double Best(const std::vector<double>& AValues) { return *std::min_element(AValues.begin(), AValues.end()); }
double Median(std::vector<double> AValues)
{
  std::sort(AValues.begin(), AValues.end());
  return AValues[AValues.size() / 2];
}

}  // namespace

namespace {

// One compressed export of a big sheet made in memory (see the head of the file).
int ExportBigSheet(bool ALongTexts, bool ACompressed, const QString& AOutDir)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetTableView& sheet = *spreadSheet->ActiveSheetAsTable();
  QString text;
  for (int i = 0; text.size() < 300; ++i) text += QStringLiteral("word%1 ").arg(i);
  text.truncate(300);
  spreadSheet->BeginUpdate();
  for (int col = 0; col < 10; ++col)
    if (!ALongTexts) sheet.Columns().CreateItem(col)->SetSize(400);
  for (int row = 0; row < 100000; ++row)
    for (int col = 0; col < 10; ++col) {
      ThxSpreadSheetCell* cell = sheet.CreateCell(row, col);
      if (ALongTexts)
        cell->SetAsString(text);
      else
        cell->SetAsFloat(row * 10.0 + col + 0.25);
    }
  spreadSheet->EndUpdate();
  QTemporaryDir temporary;
  const QString dir = AOutDir.isEmpty() ? temporary.path() : AOutDir;
  QDir().mkpath(dir);
  const QString pdf = QDir(dir).filePath(ALongTexts ? QStringLiteral("long_texts.pdf") : QStringLiteral("wide_numbers.pdf"));
  ThxSpreadSheetReportLnk link;
  link.SetSpreadSheet(spreadSheet.get(), QStringLiteral("bench"));
  ThxPSPDFExportOptions options;
  options.CompressStreams = ACompressed;
  const auto start = std::chrono::steady_clock::now();
  try {
    hxPSPDFExportToFile(link, pdf, options);
  } catch (const EhxException& e) {
    std::printf("%s after %.2f s\n", e.Message().toLocal8Bit().constData(), Seconds(start));
    return 1;
  }
  std::printf("%s: %d pages in %.2f s, %lld KiB\n", ALongTexts ? "1,000,000 texts of 300 characters" : "1,000,000 numbers in wide columns",
              link.PageCount(), Seconds(start), (long long)(QFile(pdf).size() / 1024));
  return 0;
}

}  // namespace

int main(int argc, char** argv)
{
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg != "--long-texts" && arg != "--wide-numbers") continue;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    RegisterSpreadsheetUnits();
    RegisterPrintingUnits();
    RegisterPDFExport();
    bool compressed = true;
    QString outDir;
    for (int j = i + 1; j < argc; ++j)
      if (std::string(argv[j]) == "--plain")
        compressed = false;
      else
        outDir = QString::fromLocal8Bit(argv[j]);
    const int result = ExportBigSheet(arg == "--long-texts", compressed, outDir);
    UnregisterPDFExport();
    UnregisterPrintingUnits();
    UnregisterSpreadsheetUnits();
    return result;
  }
  bool peer = true;
  int runs = 3;
  std::string dir = "/tmp/xlsx_load_bench";
  QString keep;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--no-peer")
      peer = false;
    else if (arg == "--keep" && i + 1 < argc)
      keep = QString::fromLocal8Bit(argv[++i]);
    else if (arg == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else
      dir = arg;
  }
  const std::string file = dir + "/cells_1m.xlsx";
  if (!QFile::exists(QString::fromStdString(file))) {
    const std::string command = "/usr/bin/python3 '" HX_BENCH_SOURCE_DIR "/tools/make_xlsx_bench_files.py' '" + dir + "'";
    if (std::system(command.c_str()) != 0) return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  RegisterSpreadsheetUnits();
  RegisterPrintingUnits();
  RegisterPDFExport();
  QTemporaryDir out;
  const QString soffice = peer ? QStandardPaths::findExecutable(QStringLiteral("soffice")) : QString();
  const std::string profile = "-env:UserInstallation=file://" + out.filePath(QStringLiteral("profile")).toStdString();
  const QString converted = out.filePath(QStringLiteral("libreoffice"));
  QDir().mkpath(converted);
  if (!soffice.isEmpty())  // the profile is made before the timing
    hxBenchRunProgram({soffice.toStdString(), profile, "--headless", "--terminate_after_init"});

  // The last run's file of a row stays in the keep folder when one is named.
  auto finish = [&](const QString& APdf, bool AKeep) {
    if (AKeep && !keep.isEmpty()) {
      QDir().mkpath(keep);
      const QString kept = QDir(keep).filePath(QFileInfo(APdf).fileName());
      QFile::remove(kept);
      if (QFile::rename(APdf, kept) || QFile::copy(APdf, kept)) return;
    }
    QFile::remove(APdf);
  };
  TRow compressed{"ours, compressed streams"}, plain{"ours, uncompressed (the default)"}, qt{"Qt print path (QPdfWriter)"},
    libre{"LibreOffice --convert-to pdf"};
  int pages = 0;
  try {
    auto spreadSheet = ThxCustomSpreadSheet::Create();
    auto start = std::chrono::steady_clock::now();
    spreadSheet->LoadFromFile(QString::fromStdString(file));
    std::printf("load %.2f s (left out below)\n", Seconds(start));
    ThxSpreadSheetReportLnk link;
    link.SetSpreadSheet(spreadSheet.get(), QStringLiteral("bench"));
    for (int run = 0; run < runs; ++run) {
      for (TRow* row : {&compressed, &plain}) {
        ThxPSPDFExportOptions options;
        options.CompressStreams = row == &compressed;
        const QString pdf = out.filePath(QStringLiteral("ours.pdf"));
        link.LinkModified(true);
        start = std::chrono::steady_clock::now();
        hxPSPDFExportToFile(link, pdf, options);
        row->Seconds.push_back(Seconds(start));
        row->Bytes = QFile(pdf).size();
        finish(pdf, row == &compressed && run + 1 == runs);
        pages = link.PageCount();
      }
      {
        const QString pdf = out.filePath(QStringLiteral("qt.pdf"));
        link.LinkModified(true);
        start = std::chrono::steady_clock::now();
        {
          QPdfWriter writer(pdf);
          writer.setResolution(300);
          link.CheckRebuildReport();
          hxPSPrintPages(link, writer);
        }
        qt.Seconds.push_back(Seconds(start));
        qt.Bytes = QFile(pdf).size();
        finish(pdf, run + 1 == runs);
      }
      if (!soffice.isEmpty()) {
        const hxBenchRun result = hxBenchRunProgram(
          {soffice.toStdString(), profile, "--headless", "--convert-to", "pdf", "--outdir", converted.toStdString(), file});
        const QString pdf = converted + QStringLiteral("/cells_1m.pdf");
        libre.Failed = libre.Failed || !result.Ok || !QFile::exists(pdf);
        libre.Seconds.push_back(result.Seconds);
        libre.Bytes = QFile(pdf).size();
        finish(pdf, run + 1 == runs);
      }
    }
  } catch (const EhxException& e) {
    std::fprintf(stderr, "%s\n", e.Message().toLocal8Bit().constData());
    return 1;
  }
  std::printf("%d pages, %d run(s) each, alternating\n", pages, runs);
  std::printf("%-34s %9s %9s %12s\n", "", "best s", "median s", "size KiB");
  for (const TRow* row : {&compressed, &plain, &qt, &libre}) {
    if (row->Seconds.empty()) {
      std::printf("%-34s %9s\n", row->Name, soffice.isEmpty() ? "(soffice not run)" : "-");
      continue;
    }
    std::printf("%-34s %9.2f %9.2f %12lld%s\n", row->Name, Best(row->Seconds), Median(row->Seconds), (long long)(row->Bytes / 1024),
                row->Failed ? "  (failed)" : "");
  }
  if (!libre.Seconds.empty() && !libre.Failed) {
    std::printf("LibreOffice / ours (compressed), best times: %.2f; size ours / LibreOffice: %.2f\n",
                Best(libre.Seconds) / Best(compressed.Seconds), double(compressed.Bytes) / std::max<qint64>(1, libre.Bytes));
  }
  std::printf("Qt print path / ours (compressed), best times: %.2f\n", Best(qt.Seconds) / Best(compressed.Seconds));
  UnregisterPDFExport();
  UnregisterPrintingUnits();
  UnregisterSpreadsheetUnits();
  return 0;
}
