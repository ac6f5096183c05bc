// Loads a generated CSV file of about 40 MB (1,000,000 cells: whole and decimal numbers, dates,
// strings repeated from a small set and unique strings) and reports the speed in MB/s, then times
// ssconvert (Gnumeric) converting the same file to CSV in the same run for comparison. Then two
// files of one column, 1,000,000 short texts and 1,000,000 numbers, opened as a user opens them,
// each beside LibreOffice converting the same file (soffice --headless, its start included).
//
// Usage: csv_load_bench [folder for the temporary files] [--no-ssconvert] [--no-soffice]
// (the folder defaults to the system's temp folder)
#include "platform/core/streams.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/io/spreadsheet_formats.h"
#include "spreadsheet/formats/text/csv_format.h"
#include "spreadsheet/spreadsheet_units.h"

#include "bench/bench_measures.h"
#include "bench/load_bench_support.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int RowCount = 100000;
constexpr int ColumnCount = 10;

// A date in the user's short date pattern, so that the reader takes it for a date.
QString DateText(const FormatSettings& ASettings, int AYear, int AMonth, int ADay)
{
  QString result;
  const QString& pattern = ASettings.ShortDateFormat;
  for (qsizetype i = 0; i < pattern.size();) {
    const QChar c = pattern[i];
    qsizetype run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    if (c == u'd' || c == u'D') result += QString::number(ADay).rightJustified(run >= 2 ? 2 : 1, u'0');
    else if (c == u'M') result += QString::number(AMonth).rightJustified(run >= 2 ? 2 : 1, u'0');
    else if (c == u'y') result += run >= 3 ? QString::number(AYear) : QString::number(AYear % 100).rightJustified(2, u'0');
    else if (c == u'/') result += QString(run, ASettings.DateSeparator);
    else result += QString(run, c);
    i += run;
  }
  return result;
}

QByteArray GenerateCSV(const FormatSettings& ASettings)
{
  QStringList repeated;
  for (int i = 0; i < 100; ++i) repeated << QStringLiteral("Product category %1, a description that is shared by many rows of the sheet").arg(i, 3, 10, QLatin1Char('0'));
  QByteArray data("\xEF\xBB\xBF");
  data.reserve(45 * 1000 * 1000);
  unsigned state = 12345;
  const auto next = [&] { return state = state * 1103515245u + 12345u; };
  for (int r = 0; r < RowCount; ++r) {
    QString line;
    line += QString::number(r + 1) + u',';
    line += QString::number(double(next() % 10000000) / 100, 'f', 2) + u',';
    line += QString::number(double(next() % 100000000) / 7, 'g', 10) + u',';
    line += QString::number(int(next() % 2000) - 1000) + u',';
    line += DateText(ASettings, 1990 + int(next() % 35), 1 + int(next() % 12), 1 + int(next() % 28)) + u',';
    line += DateText(ASettings, 2000 + int(next() % 25), 1 + int(next() % 12), 1 + int(next() % 28)) + u',';
    line += u'"' + repeated[int(next() % 100)] + QStringLiteral("\",");
    line += u'"' + repeated[int(next() % 100)] + QStringLiteral("\",");
    line += QStringLiteral("\"Unique customer reference %1, with a longer note about the order and its customer\",").arg(r * 2 + 1, 9, 10, QLatin1Char('0'));
    line += QStringLiteral("Unique order text %1 of the day for delivery to the warehouse at the north gate bay 12 upper floor\r\n").arg(qulonglong(next()) * 7919u + r, 10, 10, QLatin1Char('0'));
    data += line.toUtf8();
  }
  return data;
}

// Reads the bytes as the load frame does; returns the seconds taken.
double LoadOnce(const QByteArray& ABytes, long& ACells)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  const auto start = std::chrono::steady_clock::now();
  spreadSheet->ClearAll();
  spreadSheet->BeginUpdate();
  spreadSheet->IncludeState(sssReading);
  {
    hxMemoryStream stream(ABytes);
    auto reader = hxSpreadSheetFormatClass<ThxSpreadSheetCSVFormat>()->CreateReader(spreadSheet.get(), &stream);
    reader->ReadData();
  }
  spreadSheet->ExcludeState(sssReading);
  spreadSheet->EndUpdate();
  const double result = Seconds(start);
  ACells = 0;
  ThxSpreadSheetTableView* view = spreadSheet->ActiveSheetAsTable();
  view->ForEachCell([&](ThxSpreadSheetCell* ACell) {
    ACells += ACell->IsEmpty() ? 0 : 1;
    return true;
  });
  return result;
}

// One column of 1,000,000 cells: short texts ("k3f9 x") or numbers.
QByteArray GenerateColumn(bool ATexts)
{
  QByteArray data;
  data.reserve(12 * 1000 * 1000);
  for (int r = 0; r < 1000000; ++r) {
    if (ATexts)
      data += "k" + QByteArray::number(r * 7919 % 1000003, 36) + " x\r\n";
    else
      data += QByteArray::number(double(r) * 1.25 + 0.5, 'g', 10) + "\r\n";
  }
  return data;
}

// Opens each one-column file as a user does and prints its row beside LibreOffice's.
void TimeOneColumnFiles(const QString& AFolder, bool ARunSoffice)
{
  for (const bool texts : {true, false}) {
    const char* what = texts ? "1,000,000 short texts" : "1,000,000 numbers";
    const QString input = QDir(AFolder).filePath(texts ? QStringLiteral("hx_csv_texts.csv") : QStringLiteral("hx_csv_numbers.csv"));
    {
      QFile file(input);
      const QByteArray bytes = GenerateColumn(texts);
      if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(input));
        return;
      }
    }
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
      auto spreadSheet = ThxCustomSpreadSheet::Create();
      const auto start = std::chrono::steady_clock::now();
      spreadSheet->LoadFromFile(input);
      best = std::min(best, Seconds(start));
    }
    std::printf("%s, one column, opened: best of 3 %.3f s", what, best);
    const double soffice = ARunSoffice ? hxBenchSofficeCsvSeconds(input, QDir(AFolder).filePath(QStringLiteral("hx_csv_load_bench_soffice"))) : -1;
    if (soffice > 0)
      std::printf("; LibreOffice converts it in %.3f s, %.1fx ours\n", soffice, soffice / best);
    else
      std::printf("\n");
    QFile::remove(input);
  }
}

}  // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  RegisterSpreadsheetUnits();
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
  bool runSsconvert = true, runSoffice = true;
  for (int i = 2; i < argc; ++i) {
    if (qstrcmp(argv[i], "--no-ssconvert") == 0) runSsconvert = false;
    if (qstrcmp(argv[i], "--no-soffice") == 0) runSoffice = false;
  }
  const QString input = QDir(folder).filePath(QStringLiteral("hx_csv_load_bench.csv"));
  const QString output = QDir(folder).filePath(QStringLiteral("hx_csv_load_bench_ssconvert.csv"));

  ThxSpreadSheetControlFormatSettings settings(nullptr);
  const QByteArray bytes = GenerateCSV(settings.Data());
  {
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(input));
      return 1;
    }
  }
  const double megabytes = double(bytes.size()) / (1024.0 * 1024.0);
  std::printf("CSV file: %s, %.1f MB, %d rows x %d columns\n", qPrintable(input), megabytes, RowCount, ColumnCount);

  double best = 1e9;
  long cells = 0;
  for (int run = 0; run < 3; ++run) {
    const double seconds = LoadOnce(bytes, cells);
    std::printf("  our load, run %d: %.3f s (%.1f MB/s)\n", run + 1, seconds, megabytes / seconds);
    if (seconds < best) best = seconds;
  }
  std::printf("our load: best %.3f s, %.1f MB/s, %ld cells\n", best, megabytes / best, cells);
  if (hxSpreadSheetFormatsRepository()->NativeFormat()) {
    // The whole way a user opens the file: reading it, the load frame and the finishing steps.
    auto spreadSheet = ThxCustomSpreadSheet::Create();
    const auto start = std::chrono::steady_clock::now();
    spreadSheet->LoadFromFile(input);
    const double seconds = Seconds(start);
    std::printf("LoadFromFile (with the load frame): %.3f s, %.1f MB/s\n", seconds, megabytes / seconds);
  }

  TimeOneColumnFiles(folder, runSoffice);

  if (!runSsconvert) {
    QFile::remove(input);
    return 0;
  }
  QFile::remove(output);
  const QByteArray command = "ssconvert --export-type=Gnumeric_stf:stf_csv '" + input.toLocal8Bit() + "' '" + output.toLocal8Bit() +
                             "' >/dev/null 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.constData());
  const double ssconvert = Seconds(start);
  if (status != 0 || !QFile::exists(output)) {
    std::printf("ssconvert: not available or failed (status %d)\n", status);
  } else {
    std::printf("ssconvert (CSV to CSV): %.3f s, %.1f MB/s\n", ssconvert, megabytes / ssconvert);
    std::printf("ratio: %.1fx ssconvert's speed (aim: at least 10x)\n", ssconvert / best);
  }
  QFile::remove(output);
  QFile::remove(input);
  return 0;
}
