// Loads ODS workbooks of 1, 4, 16 and 64 sheets of one cell each, every sheet ending the way
// LibreOffice ends it when its rows have a height of their own: a styled row repeated up to the
// sheet's last row, that last row apart, and a styled column repeated to its last column. Prints
// the load time and the peak memory of each, so that a sheet's cost shows apart from its cells'.
//
//   ods_sheets_bench [DIR [RUNS]]  the workbooks are written to DIR (default /tmp/ods_sheets_bench);
//                                  each measurement is the best of RUNS runs (default 3)
//   ods_sheets_bench --load FILE   one load through the control's load frame in this process (used
//                                  by the run above)
//
// Each load runs in a process of its own, so that the peak resident set is that of one load.
#include "platform/core/streams.h"
#include "platform/core/zip_package.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/spreadsheet_units.h"

#include "bench/load_bench_support.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const kNamespaces =
  "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
  "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
  "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
  "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
  "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\"";

// A workbook of ASheets sheets, each with the number of its sheet in A1.
QByteArray SheetsPackage(int ASheets)
{
  QByteArray body;
  for (int i = 0; i < ASheets; ++i)
    body += "<table:table table:name=\"Sheet" + QByteArray::number(i + 1) +
            "\"><table:table-column table:style-name=\"co1\" table:number-columns-repeated=\"16384\"/>"
            "<table:table-row table:style-name=\"ro1\"><table:table-cell office:value-type=\"float\" office:value=\"" +
            QByteArray::number(i + 1) + "\"><text:p>" + QByteArray::number(i + 1) +
            "</text:p></table:table-cell><table:table-cell table:number-columns-repeated=\"16383\"/></table:table-row>"
            "<table:table-row table:style-name=\"ro1\" table:number-rows-repeated=\"1048574\">"
            "<table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>"
            "<table:table-row table:style-name=\"ro1\"><table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>"
            "</table:table>";
  const QByteArray content =
    QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content ") + kNamespaces +
    " office:version=\"1.3\"><office:automatic-styles>"
    "<style:style style:name=\"co1\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"0.9in\"/></style:style>"
    "<style:style style:name=\"ro1\" style:family=\"table-row\"><style:table-row-properties style:row-height=\"0.25in\"/></style:style>"
    "</office:automatic-styles><office:body><office:spreadsheet>" +
    body + "</office:spreadsheet></office:body></office:document-content>";
  hxMemoryStream stream;
  {
    ThxZIPStreamWriter zip(stream);
    zip.AddFile(QStringLiteral("mimetype"), QByteArray("application/vnd.oasis.opendocument.spreadsheet"));
    zip.AddFile(QStringLiteral("content.xml"), content);
    zip.Finish();
  }
  return stream.Data();
}


}  // namespace

int main(int argc, char** argv)
{
  // The loads need no screen.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (argc == 3 && std::strcmp(argv[1], "--load") == 0) hxBenchLoadOnce(1, argv, argv[2]);
  if (argc > 3 || (argc > 1 && argv[1][0] == '-')) {
    std::printf("usage: %s [DIR [RUNS]] | --load FILE\n", argv[0]);
    return 2;
  }
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/ods_sheets_bench");
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  QDir().mkpath(dir);
  std::printf("%-7s %10s %12s %8s\n", "sheets", "seconds", "peak MB", "cells");
  for (int sheets : {1, 4, 16, 64}) {
    const QString file = QDir(dir).filePath(QStringLiteral("sheets_%1.ods").arg(sheets));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(SheetsPackage(sheets)) < 0) {
      std::printf("cannot write %s\n", qPrintable(file));
      return 1;
    }
    out.close();
    const hxBenchLoadMeasure best =
      hxBenchBest<hxBenchLoadMeasure>(runs, [&] { return hxBenchRunOwnLoad(argv[0], "--load", file.toStdString()); });
    if (!best.Ok)
      std::printf("%-7d %10s\n", sheets, "refused");
    else
      std::printf("%-7d %10.3f %12.1f %8ld\n", sheets, best.Seconds, best.PeakKb / 1024.0, best.Cells);
    std::fflush(stdout);
  }
  return 0;
}
