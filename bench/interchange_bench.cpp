// The interchange formats on a generated 200,000-cell sheet (20,000 rows of 10 columns: numbers,
// texts, 20 cell styles, merged areas and links): saving as an HTML page, writing and reading back
// as XML Spreadsheet 2003, and copying 100,000 cells into every clipboard format.
//
//   interchange_bench [--no-peer] [FOLDER]
//     FOLDER     also leaves book.html, book.xml, converted.html (book.xml read back and saved as
//                HTML) and the copy's clipboard data (clipboard-N.data, in the order of its formats)
//                in FOLDER, for other programs and for comparing the output of two builds
//     --no-peer  leaves LibreOffice out, for quick runs of ours alone
//   interchange_bench --make FILE     writes the sheet as XML Spreadsheet 2003 to FILE, as the run
//                                     above writes book.xml
//   interchange_bench --convert FILE  one conversion as the run above times it: FILE read and saved
//                                     as HTML (converted.html beside it); prints its wall-clock and
//                                     processor seconds, then the peak resident set (KiB)
//
// Every step prints its wall-clock seconds and the processor seconds it took (ours: this
// process; LibreOffice: its processes), since a loaded machine stretches the wall clock.
//
// When LibreOffice (soffice) is installed and --no-peer is not given, the same run times it converting the document this
// program wrote (book.xml) to an HTML page and to XML Spreadsheet 2003, with a profile of its own:
//   soffice --headless --convert-to html FOLDER/book.xml
//   soffice --headless --convert-to 'xml:MS Excel 2003 XML' FOLDER/book.xml
// and prints how many times faster ours is (aim: at least 10). The HTML conversion runs three
// times on both sides, taking turns, which are compared by their middle runs.
#include "platform/core/streams.h"
#include "spreadsheet/core/io/spreadsheet_load_save.h"
#include "spreadsheet/core/model/clipboard/spreadsheet_clipboard.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/formats/text/html_format.h"
#include "spreadsheet/formats/xmlss/xmlss_format.h"
#include "spreadsheet/formats/xmlss/xmlss_writer.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/spreadsheet_units.h"

#include "bench/bench_measures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace {

// This process's processor seconds.
double ProcessSeconds()
{
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The processor seconds of the child processes waited for so far.
double ChildrenSeconds()
{
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Keeps the copy's content in memory, away from the system clipboard.
class TStore : public IhxSpreadSheetClipboardStore {
public:
  const QMimeData* MimeData() const override { return FData.get(); }
  void SetMimeData(QMimeData* AData) override { FData.reset(AData); }
  void Clear() override { FData.reset(); }
  bool OwnsClipboard() const override { return true; }
  std::unique_ptr<QMimeData> FData;
};

void Generate(ThxCustomSpreadSheet& ASpreadSheet, int ARows)
{
  ThxSpreadSheetTableView& view = *ASpreadSheet.ActiveSheetAsTable();
  ThxSpreadSheetCellStyles& styles = ASpreadSheet.CellStyles();
  std::vector<Ref<ThxSpreadSheetCellStyleHandle>> palette;
  for (int i = 0; i < 20; ++i) {
    std::unique_ptr<ThxSpreadSheetCellStyleHandle> style = styles.DefaultStyle()->Clone();
    std::unique_ptr<ThxSpreadSheetBrushHandle> brush = style->Brush()->Clone();
    brush->SetBackgroundColor(hxRGB(200 + i * 2, 220, 255 - i * 5));
    style->SetBrush(styles.Brushes().AddBrush(std::move(brush)).Get());
    std::unique_ptr<ThxSpreadSheetFontHandle> font = style->Font()->Clone();
    font->SetStyle(i % 2 ? TFontStyles{fsBold} : TFontStyles{});
    style->SetFont(styles.Fonts().AddFont(std::move(font)).Get());
    palette.push_back(styles.AddStyle(std::move(style)));
  }
  ASpreadSheet.BeginUpdate();
  for (int row = 0; row < ARows; ++row)
    for (int column = 0; column < 10; ++column) {
      ThxSpreadSheetCell* cell = view.CreateCell(row, column);
      if (column % 3 == 0)
        cell->SetAsString(QStringLiteral("Text %1-%2").arg(row).arg(column));
      else
        cell->SetAsFloat(std::sin(row + column) * 1000);
      cell->SetStyleHandle(palette[std::size_t((row + column) % 20)].Get());
    }
  for (int row = 0; row < ARows; row += 50) view.MergedCells().Add(TRect(8, row, 9, row));
  for (int row = 0; row < ARows; row += 20) view.Hyperlinks().Add(row, 0)->SetValue(QStringLiteral("https://example.com/%1").arg(row));
  ASpreadSheet.EndUpdate();
}

// AXml written to AFileName, on the disk before anything reads it.
void WriteToDisk(const QString& AFileName, const hxMemoryStream& AXml)
{
  QSaveFile file(AFileName);
  if (file.open(QIODevice::WriteOnly)) file.write(AXml.Data());
  file.commit();
}

// One conversion of AFileName to HTML: converted.html beside it, the workbook freed within the time.
struct TConversion {
  double Wall = 0, Cpu = 0, Load = 0, Save = 0;
};

TConversion Convert(const QString& AFileName, const QString& AHtmlName)
{
  TConversion result;
  const auto start = std::chrono::steady_clock::now();
  const double cpu = ProcessSeconds();
  {
    auto converted = ThxCustomSpreadSheet::Create();
    converted->LoadFromFile(AFileName);
    result.Load = Seconds(start);
    converted->SaveToFile(AHtmlName);
    result.Save = Seconds(start) - result.Load;
  }
  result.Wall = Seconds(start);
  result.Cpu = ProcessSeconds() - cpu;
  return result;
}

// The modes that do one thing for another program: --make FILE and --convert FILE.
int Once(const char* AMode, const QString& AFileName)
{
  if (std::strcmp(AMode, "--make") == 0) {
    auto spreadSheet = ThxCustomSpreadSheet::Create();
    Generate(*spreadSheet, 20000);
    hxMemoryStream xml;
    {
      auto writer = hxSpreadSheetCreateWriter<ThxSpreadSheetXMLSSWriter>(spreadSheet.get(), &xml);
      writer->WriteData();
    }
    WriteToDisk(AFileName, xml);
    return QFile::exists(AFileName) ? 0 : 1;
  }
  const QString html = QFileInfo(AFileName).absolutePath() + QStringLiteral("/converted.html");
  QFile::remove(html);
  const TConversion c = Convert(AFileName, html);
  if (!QFile::exists(html)) return 1;
  std::printf("%.3f %.3f %ld\n", c.Wall, c.Cpu, StatusKb("VmHWM"));
  return 0;
}

}  // namespace

int main(int argc, char** argv)
{
  QGuiApplication app(argc, argv);
  RegisterSpreadsheetUnits();
  if (argc == 3 && (std::strcmp(argv[1], "--make") == 0 || std::strcmp(argv[1], "--convert") == 0)) {
    const int result = Once(argv[1], QString::fromLocal8Bit(argv[2]));
    UnregisterSpreadsheetUnits();
    return result;
  }
  QTemporaryDir temporary;
  bool peer = true;
  QString given;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-peer") == 0) {
      peer = false;
    } else if (argv[i][0] == '-') {  // an option we do not know, "--help" among them: never a folder
      std::printf("usage: %s [--no-peer] [FOLDER] | --make FILE | --convert FILE\n", argv[0]);
      UnregisterSpreadsheetUnits();
      return std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 ? 0 : 2;
    } else {
      given = QString::fromLocal8Bit(argv[i]);
    }
  }
  const QString folder = given.isEmpty() ? temporary.path() : given;
  QDir().mkpath(folder);

  auto spreadSheet = ThxCustomSpreadSheet::Create();
  Generate(*spreadSheet, 20000);
  std::printf("sheet: 20000 rows x 10 columns = 200000 cells, 20 styles, 400 merged areas, 1000 links\n");

  auto start = std::chrono::steady_clock::now();
  double cpu = ProcessSeconds();
  spreadSheet->SaveToFile(folder + QStringLiteral("/book.html"));
  const double htmlSeconds = Seconds(start);
  const double htmlCpu = ProcessSeconds() - cpu;
  std::printf("ours: saved as HTML in %.3f s, processor %.3f s (%lld bytes)\n", htmlSeconds, htmlCpu,
              static_cast<long long>(QFile(folder + QStringLiteral("/book.html")).size()));

  hxMemoryStream xml;
  start = std::chrono::steady_clock::now();
  cpu = ProcessSeconds();
  {
    auto writer = hxSpreadSheetCreateWriter<ThxSpreadSheetXMLSSWriter>(spreadSheet.get(), &xml);
    writer->WriteData();
  }
  const double xmlWriteSeconds = Seconds(start);
  const double xmlWriteCpu = ProcessSeconds() - cpu;
  std::printf("ours: written as XML Spreadsheet 2003 in %.3f s, processor %.3f s (%lld bytes)\n", xmlWriteSeconds, xmlWriteCpu,
              static_cast<long long>(xml.Size()));
  // On the disk before it is read back: the timed save's sync does not wait for this file too.
  WriteToDisk(folder + QStringLiteral("/book.xml"), xml);

  auto copy = ThxCustomSpreadSheet::Create();
  start = std::chrono::steady_clock::now();
  cpu = ProcessSeconds();
  xml.SetPosition(0);
  copy->LoadFromStream(xml, hxSpreadSheetFormatClass<ThxSpreadSheetXMLSSFormat>());
  const double xmlReadSeconds = Seconds(start);
  const double xmlReadCpu = ProcessSeconds() - cpu;
  std::printf("ours: read back as XML Spreadsheet 2003 in %.3f s, processor %.3f s\n", xmlReadSeconds, xmlReadCpu);

  // LibreOffice converts the same book.xml in turn with each of our conversions, so that a change
  // in the machine's load falls on both alike.
  const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  const bool withPeer = peer && !soffice.isEmpty();
  const QString profile = QUrl::fromLocalFile(temporary.path() + QStringLiteral("/profile")).toString();
  const QString out = temporary.path() + QStringLiteral("/libreoffice");
  struct TRun {
    double Wall = -1;
    double Cpu = -1;
  };
  const auto convert = [&](const QString& AFilter) {
    QProcess process;
    const auto begin = std::chrono::steady_clock::now();
    const double children = ChildrenSeconds();
    process.start(soffice, {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                            AFilter, QStringLiteral("--outdir"), out, folder + QStringLiteral("/book.xml")});
    if (!process.waitForFinished(600000) || process.exitCode() != 0) return TRun();
    return TRun{Seconds(begin), ChildrenSeconds() - children};
  };
  // The first start makes the profile; it is not timed.
  if (withPeer) convert(QStringLiteral("csv"));
  std::vector<TRun> htmlRuns;

  // What LibreOffice is timed doing: book.xml read from the disk and that workbook saved as HTML.
  // Both sides run it three times and are compared by their middle runs, a single run of either
  // being at the mercy of the machine's other work.
  std::vector<TConversion> conversions;
  for (int run = 0; run < 3; ++run) {
    conversions.push_back(Convert(folder + QStringLiteral("/book.xml"), folder + QStringLiteral("/converted.html")));
    if (withPeer) htmlRuns.push_back(convert(QStringLiteral("html")));
  }
  std::sort(conversions.begin(), conversions.end(), [](const TConversion& A, const TConversion& B) { return A.Wall < B.Wall; });
  const TConversion& conversion = conversions[1];
  const double convertSeconds = conversion.Wall;
  const double convertCpu = conversion.Cpu;
  std::printf("ours: book.xml read and saved as HTML in %.3f s (middle of %.3f, %.3f, %.3f), processor %.3f s (%lld bytes; read %.3f s, "
              "saved %.3f s, freed %.3f s)\n",
              convertSeconds, conversions[0].Wall, conversions[1].Wall, conversions[2].Wall, convertCpu,
              static_cast<long long>(QFile(folder + QStringLiteral("/converted.html")).size()), conversion.Load, conversion.Save,
              convertSeconds - conversion.Load - conversion.Save);

  TStore store;
  hxSpreadSheetSetClipboardStore(&store);
  ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
  view.Selection().Clear();
  view.Selection().Add(TRect(0, 0, 9, 9999), Qt::KeyboardModifiers());
  start = std::chrono::steady_clock::now();
  cpu = ProcessSeconds();
  view.CopyToClipboard();
  const double copySeconds = Seconds(start);
  const double copyCpu = ProcessSeconds() - cpu;
  qint64 bytes = 0;
  const QStringList formats = store.FData->formats();
  for (int i = 0; i < formats.size(); ++i) {
    const QByteArray data = store.FData->data(formats[i]);
    bytes += data.size();
    if (!given.isEmpty()) {
      QFile out(folder + QStringLiteral("/clipboard-%1.data").arg(i));
      if (out.open(QIODevice::WriteOnly)) out.write(data);
    }
  }
  std::printf("ours: copied 100000 cells into %d clipboard formats in %.3f s, processor %.3f s (%lld bytes; aim: under 0.5 s)\n",
              int(formats.size()), copySeconds, copyCpu, static_cast<long long>(bytes));
  // Each format on its own.
  ThxSpreadSheetTableViewClipboardHelper::EnumFormats([&](const ThxSpreadSheetCustomClipboardFormat& AFormat) {
    const auto formatStart = std::chrono::steady_clock::now();
    const double formatCpu = ProcessSeconds();
    QMimeData mime;
    if (ThxSpreadSheetClipboardDataRef data = AFormat.Build(&view, TRect(0, 0, 9, 9999), ccmCopy)) AFormat.SaveToClipboard(&mime, data);
    std::printf("  %s: %.3f s, processor %.3f s\n", qPrintable(AFormat.GetDescription()), Seconds(formatStart), ProcessSeconds() - formatCpu);
  });
  hxSpreadSheetSetClipboardStore(nullptr);

  if (!peer) {
    std::printf("LibreOffice: left out (--no-peer)\n");
  } else if (soffice.isEmpty()) {
    std::printf("LibreOffice: not installed; convert %s/book.xml to html and to 'xml:MS Excel 2003 XML' by hand "
                "(aim: ours at least 10 times faster)\n", qPrintable(folder));
  } else {
    std::sort(htmlRuns.begin(), htmlRuns.end(), [](const TRun& A, const TRun& B) { return A.Wall < B.Wall; });
    const TRun html = htmlRuns[1];
    const TRun xmlss = convert(QStringLiteral("xml:MS Excel 2003 XML"));
    // LibreOffice reads book.xml from the disk and writes the page: ours is timed doing the same.
    std::printf("LibreOffice: book.xml to HTML in %.3f s (middle of %.3f, %.3f, %.3f), processor %.3f s (ours, book.xml read and "
                "saved as HTML %.3f s, processor %.3f s: %.1f times faster, %.1f by processor; aim: at least 10)\n",
                html.Wall, htmlRuns[0].Wall, htmlRuns[1].Wall, htmlRuns[2].Wall, html.Cpu, convertSeconds, convertCpu,
                html.Wall / std::max(1e-9, convertSeconds),
                html.Cpu / std::max(1e-9, convertCpu));
    std::printf("LibreOffice: book.xml to XML Spreadsheet 2003 (read and written) in %.3f s, processor %.3f s (ours, write + read "
                "%.3f s, processor %.3f s: %.1f times faster, %.1f by processor; aim: at least 10)\n",
                xmlss.Wall, xmlss.Cpu, xmlWriteSeconds + xmlReadSeconds, xmlWriteCpu + xmlReadCpu,
                xmlss.Wall / std::max(1e-9, xmlWriteSeconds + xmlReadSeconds), xmlss.Cpu / std::max(1e-9, xmlWriteCpu + xmlReadCpu));
  }
  UnregisterSpreadsheetUnits();
  return 0;
}
