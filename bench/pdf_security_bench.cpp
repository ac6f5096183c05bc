// Exports the 1,000,000-cell XLSX benchmark workbook to PDF through the spreadsheet report link four
// times in one run: plain, encrypted (128-bit), signed (an RSA certificate made by the openssl
// command line), and both; prints each time and what encryption and the signature add to the
// plain export (the median of three interleaved rounds, wall-clock and processor time, with the
// load average before and after).
//
//   pdf_security_bench [DIR]   the workbook DIR/cells_1m.xlsx (default /tmp/xlsx_load_bench), written
//                              by tools/make_xlsx_bench_files.py when missing
//   pdf_security_bench DIR N   one export of variant N only (0 plain, 1 encrypted, 2 signed, 3 both),
//                              to profile it
#include "platform/core/hx_exception.h"
#include "printing/pdf/pdf_export.h"
#include "printing/printing_units.h"
#include "printing/spreadsheet/ps_spreadsheet_link.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/spreadsheet_units.h"

#include "bench/bench_measures.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
  const std::string dir = argc > 1 ? argv[1] : "/tmp/xlsx_load_bench";
  const std::string file = dir + "/cells_1m.xlsx";
  if (!QFile::exists(QString::fromStdString(file))) {
    const std::string command = "/usr/bin/python3 '" HX_BENCH_SOURCE_DIR "/tools/make_xlsx_bench_files.py' '" + dir + "'";
    if (std::system(command.c_str()) != 0) return 2;
  }
  QGuiApplication app(argc, argv);
  RegisterSpreadsheetUnits();
  RegisterPrintingUnits();
  QTemporaryDir out;
  const std::string keys = out.path().toStdString();
  const std::string make = "cd '" + keys +
                           "' && openssl req -x509 -nodes -days 2 -newkey rsa:2048 -keyout k.pem -out c.pem -subj /CN=Bench "
                           "-addext keyUsage=digitalSignature 2>/dev/null && openssl pkcs12 -export -inkey k.pem -in c.pem "
                           "-passout pass:bench -out bench.pfx";
  if (std::system(make.c_str()) != 0) {
    std::fprintf(stderr, "openssl could not make the certificate\n");
    return 2;
  }
  try {
    auto spreadSheet = ThxCustomSpreadSheet::Create();
    spreadSheet->LoadFromFile(QString::fromStdString(file));
    ThxSpreadSheetReportLnk link;
    link.SetSpreadSheet(spreadSheet.get(), QStringLiteral("bench"));
    link.RebuildReport();

    ThxPSPDFExportOptions plain;
    plain.CompressStreams = true;
    ThxPSPDFExportOptions encrypted = plain;
    encrypted.Security.Enabled = true;
    encrypted.Security.UserPassword = QStringLiteral("user");
    encrypted.Security.OwnerPassword = QStringLiteral("owner");
    ThxPSPDFExportOptions signedOnly = plain;
    signedOnly.Signature.Enabled = true;
    signedOnly.Signature.Certificate = ThxX509Certificate(out.filePath(QStringLiteral("bench.pfx")), QStringLiteral("bench"));
    ThxPSPDFExportOptions both = encrypted;
    both.Signature = signedOnly.Signature;

    const std::pair<const char*, const ThxPSPDFExportOptions*> runs[] = {
      {"plain", &plain}, {"encrypted 128-bit", &encrypted}, {"signed", &signedOnly}, {"encrypted and signed", &both}};
    // Three interleaved rounds, the median of each: on a busy machine one run says little. Processor
    // time (user and system) is shown beside the wall-clock time, as it depends less on the load.
    auto cpu = [] {
      rusage usage{};
      getrusage(RUSAGE_SELF, &usage);
      return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    auto load = [] {
      QFile file(QStringLiteral("/proc/loadavg"));
      return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed().toStdString() : std::string("?");
    };
    std::printf("load average before: %s\n", load().c_str());
    if (argc > 2) {
      const int only = std::clamp(std::atoi(argv[2]), 0, 3);
      const double cpuStart = cpu();
      const auto start = std::chrono::steady_clock::now();
      hxPSPDFExportToFile(link, out.filePath(QStringLiteral("cells_1m.pdf")), *runs[only].second);
      std::printf("%s %.2f s  processor %.2f s\n", runs[only].first, Seconds(start), cpu() - cpuStart);
      return 0;
    }
    constexpr int kRuns = 4, kRounds = 3;
    double wall[kRuns][kRounds] = {}, processor[kRuns][kRounds] = {};
    qint64 sizes[kRuns] = {};
    for (int round = 0; round < kRounds; ++round)
      for (int i = 0; i < kRuns; ++i) {
        const QString pdf = out.filePath(QStringLiteral("cells_1m.pdf"));
        const double cpuStart = cpu();
        const auto start = std::chrono::steady_clock::now();
        hxPSPDFExportToFile(link, pdf, *runs[i].second);
        wall[i][round] = Seconds(start);
        processor[i][round] = cpu() - cpuStart;
        sizes[i] = QFile(pdf).size();
        std::printf("  round %d %-22s %7.2f s  processor %7.2f s\n", round + 1, runs[i].first, wall[i][round],
                    processor[i][round]);
        std::fflush(stdout);
      }
    std::printf("load average after: %s\n", load().c_str());
    auto median = [](double (&AValues)[kRounds]) {
      double sorted[kRounds];
      std::copy(AValues, AValues + kRounds, sorted);
      std::sort(sorted, sorted + kRounds);
      return sorted[kRounds / 2];
    };
    double medianWall[kRuns], medianProcessor[kRuns];
    for (int i = 0; i < kRuns; ++i) medianWall[i] = median(wall[i]), medianProcessor[i] = median(processor[i]);
    for (int i = 0; i < kRuns; ++i)
      std::printf("%-22s %7.2f s  %+6.1f %%   processor %7.2f s  %+6.1f %%  (%d pages, %lld KiB)\n", runs[i].first, medianWall[i],
                  (medianWall[i] / medianWall[0] - 1) * 100, medianProcessor[i], (medianProcessor[i] / medianProcessor[0] - 1) * 100, link.PageCount(),
                  (long long)(sizes[i] / 1024));
    std::printf("peak memory %ld MiB\n", StatusKb("VmHWM") / 1024);
  } catch (const EhxException& e) {
    std::fprintf(stderr, "%s\n", e.Message().toLocal8Bit().constData());
    return 1;
  }
  UnregisterPrintingUnits();
  UnregisterSpreadsheetUnits();
  return 0;
}
