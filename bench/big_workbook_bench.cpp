// Times what grows with the number of parts, links, sheets and texts of a big workbook, each at n,
// 2n and 4n, and prints the ratio per doubling (near 2 when the cost is linear, near 4 when it is
// quadratic), each the best of three runs:
//   links      an XLSX of one sheet with n external hyperlinks (a relationship each), opened
//   save-xlsx  that workbook saved as XLSX
//   save-xls   that workbook saved as XLS
//   parts      an XLSX of n sheets, each in a part of its own, opened
//   failed     the same with the last sheet's relationship id unknown: the time until the refusal
//   window     the XLSX of n sheets opened by the program's window (offscreen), from its making to
//              its first paint after the load
//   closing    a CSV of n distinct short texts: the freeing of the loaded workbook (the load's time
//              beside it)
//
//   big_workbook_bench [CASE [N]] [--peers]  one case (default every case, at the sizes below);
//                                  --peers also times Gnumeric (ssconvert) on the files, and
//                                  LibreOffice (soffice --headless --convert-to csv, its start
//                                  included) on those of links and texts (it takes minutes on
//                                  thousands of sheets: 113 s for 5,000, 404 s for 10,000, and
//                                  refuses 20,000)
//   big_workbook_bench write DIR   writes each opened case's files at n, 2n and 4n into DIR
//   big_workbook_bench open FILE [TARGET]  the seconds of opening FILE (a file of another maker,
//                                  tools/make_hyperlink_workbook.py's), and of saving it as TARGET
#include "app/application.h"
#include "app/spreadsheet_rl_form.h"
#include "platform/core/streams.h"
#include "platform/core/zip_package.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/spreadsheet_units.h"

#include "bench/bench_measures.h"
#include "bench/load_bench_support.h"
#include "bench/view_bench_support.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct TCase {
  const char* Name;
  int Size;  // the n of the figures
  const char* What;
  const char* FileCase;  // the case whose file it opens (the peers convert it)
  bool Office;           // LibreOffice converts it too
};

const TCase kCases[] = {
  {"links", 40000, "external hyperlinks of one sheet, open", "links", true},
  {"save-xlsx", 40000, "external hyperlinks of one sheet, save as XLSX", nullptr, false},
  {"save-xls", 40000, "external hyperlinks of one sheet, save as XLS", nullptr, false},
  {"parts", 5000, "sheets each in a part of its own, open", "parts", false},
  {"failed", 10000, "sheets, the last of an unknown relationship id, refused", "failed", false},
  {"window", 5000, "sheets opened by the window to its first paint", nullptr, false},
  {"closing", 250000, "distinct texts of a CSV, freeing the workbook", "closing", true},
};

const QByteArray kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const QByteArray kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

void WriteFile(const QString& AFileName, const QByteArray& AData)
{
  QFile file(AFileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(AData) != AData.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(AFileName));
    std::exit(1);
  }
}

// A package of the sheets given as worksheet parts (with their own relationships, when any), as
// openpyxl writes one.
struct TSheetPart {
  QByteArray Xml;
  QByteArray Rels;
};

QByteArray Package(const std::vector<TSheetPart>& ASheets, bool ALastIdUnknown = false)
{
  hxMemoryStream stream;
  ThxZIPStreamWriter zip(stream, 1);
  QByteArray types = "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                     "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                     "<Override PartName=\"/xl/workbook.xml\" "
                     "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
  QByteArray workbookRels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  QByteArray sheets;
  for (std::size_t i = 1; i <= ASheets.size(); ++i) {
    const QByteArray n = QByteArray::number(qulonglong(i));
    types += "<Override PartName=\"/xl/worksheets/sheet" + n +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    workbookRels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kRel + "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    const QByteArray id = ALastIdUnknown && i == ASheets.size() ? QByteArray("rIdUnknown") : "rId" + n;
    sheets += "<sheet name=\"Sheet" + n + "\" sheetId=\"" + n + "\" r:id=\"" + id + "\"/>";
    zip.AddFile(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i), ASheets[i - 1].Xml);
    if (!ASheets[i - 1].Rels.isEmpty()) zip.AddFile(QStringLiteral("xl/worksheets/_rels/sheet%1.xml.rels").arg(i), ASheets[i - 1].Rels);
  }
  zip.AddFile(QStringLiteral("[Content_Types].xml"), types + "</Types>");
  zip.AddFile(QStringLiteral("_rels/.rels"), "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                             "relationships\"><Relationship Id=\"rId1\" Type=\"" + kRel +
                                               "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  zip.AddFile(QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels + "</Relationships>");
  zip.AddFile(QStringLiteral("xl/workbook.xml"), "<?xml version=\"1.0\"?><workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
                                                   "\"><sheets>" + sheets + "</sheets></workbook>");
  zip.Finish();
  return stream.Data();
}

QByteArray LinksPackage(int ACount)
{
  TSheetPart sheet;
  sheet.Xml = "<?xml version=\"1.0\"?><worksheet xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><sheetData>";
  QByteArray links = "<hyperlinks>";
  sheet.Rels = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (int i = 1; i <= ACount; ++i) {
    const QByteArray n = QByteArray::number(i);
    const QByteArray url = "https://example.com/page/" + n;
    sheet.Xml += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>" + url + "</t></is></c></row>";
    links += "<hyperlink ref=\"A" + n + "\" r:id=\"rId" + n + "\"/>";
    sheet.Rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kRel + "/hyperlink\" Target=\"" + url + "\" TargetMode=\"External\"/>";
  }
  sheet.Xml += "</sheetData>" + links + "</hyperlinks></worksheet>";
  sheet.Rels += "</Relationships>";
  return Package({sheet});
}

QByteArray SheetsPackage(int ACount, bool ALastIdUnknown)
{
  std::vector<TSheetPart> sheets(static_cast<std::size_t>(ACount));
  for (int i = 0; i < ACount; ++i)
    sheets[std::size_t(i)].Xml = "<?xml version=\"1.0\"?><worksheet xmlns=\"" + kMain + "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>" +
                                 QByteArray::number(i + 1) + "</v></c></row></sheetData></worksheet>";
  return Package(sheets, ALastIdUnknown);
}

QByteArray TextsCsv(int ACount)
{
  QByteArray result;
  result.reserve(qsizetype(ACount) * 9);
  for (int i = 0; i < ACount; ++i) result += "t" + QByteArray::number(i, 36) + '\n';
  return result;
}

// The file a case opens at ASize, written into ADir.
QString WriteCase(const QString& AFileCase, int ASize, const QString& ADir)
{
  const QString base = ADir + QStringLiteral("/%1_%2").arg(AFileCase).arg(ASize);
  if (AFileCase == u"closing") {
    WriteFile(base + QStringLiteral(".csv"), TextsCsv(ASize));
    return base + QStringLiteral(".csv");
  }
  const QByteArray data = AFileCase == u"links" ? LinksPackage(ASize) : SheetsPackage(ASize, AFileCase == u"failed");
  WriteFile(base + QStringLiteral(".xlsx"), data);
  return base + QStringLiteral(".xlsx");
}

double TimeWindow(const QString& AFileName, const char* AProgram)
{
  hxBenchFirstPaint watch(std::chrono::steady_clock::now());
  QTemporaryDir settings;  // each window starts with no settings file of its own
  TSpreadSheetRLForm window({QString::fromLocal8Bit(AProgram), AFileName, QStringLiteral("/PP=") + settings.path()});
  window.installEventFilter(&watch);
  window.show();
  QCoreApplication::exec();
  return watch.Elapsed;
}

// Seconds of the case at ASize (the closing case also gives the load's in ALoad).
double RunCase(const QString& ACase, int ASize, const QString& ADir, const char* AProgram, double* ALoad)
{
  const QString fileCase = ACase.startsWith(u"save") ? QStringLiteral("links") : ACase == u"window" ? QStringLiteral("parts") : ACase;
  const QString file = WriteCase(fileCase, ASize, ADir);
  double result = 0;
  if (ACase == u"window") {
    result = TimeWindow(file, AProgram);
  } else {
    auto spreadSheet = ThxCustomSpreadSheet::Create();
    auto start = std::chrono::steady_clock::now();
    try {
      spreadSheet->LoadFromFile(file);
    } catch (const EhxException&) {
      if (ACase != u"failed") std::printf("%s: the load failed\n", qPrintable(ACase));
    }
    result = Seconds(start);
    if (ACase.startsWith(u"save")) {
      const QString target = ADir + (ACase == u"save-xls" ? QStringLiteral("/saved.xls") : QStringLiteral("/saved.xlsx"));
      start = std::chrono::steady_clock::now();
      spreadSheet->SaveToFile(target);
      result = Seconds(start);
      QFile::remove(target);
    } else if (ACase == u"closing") {
      if (ALoad) *ALoad = result;
      start = std::chrono::steady_clock::now();
      spreadSheet.reset();
      result = Seconds(start);
    }
  }
  QFile::remove(file);
  return result;
}

double SsconvertSeconds(const QString& AInput, const QString& ADir)
{
  const QString ssconvert = QStandardPaths::findExecutable(QStringLiteral("ssconvert"));
  if (ssconvert.isEmpty()) return -1;
  const QString output = QDir(ADir).filePath(QStringLiteral("ssconvert.csv"));
  const hxBenchRun run = hxBenchRunProgram({ssconvert.toStdString(), AInput.toStdString(), output.toStdString()});
  const bool made = QFile::exists(output);
  QFile::remove(output);
  return run.Ok && made ? run.Seconds : -1;
}

void PrintRow(const char* AName, int ASize, const double (&ATimes)[3], const char* AWhat)
{
  const double r1 = ATimes[0] > 0 ? ATimes[1] / ATimes[0] : 0, r2 = ATimes[1] > 0 ? ATimes[2] / ATimes[1] : 0;
  std::printf("%-10s %8d %9.3f %9.3f %9.3f %6.2f %6.2f  %s\n", AName, ASize, ATimes[0], ATimes[1], ATimes[2], r1, r2, AWhat);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The window's settings go to a throw-away home, so that the user's own stay untouched.
  QTemporaryDir home;
  ::setenv("HOME", home.path().toLocal8Bit().constData(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  int one = 1;
  ThxApplication app(one, argv);
  RegisterSpreadsheetUnits();
  QTemporaryDir dir;
  if (!dir.isValid()) return 1;
  QString only;
  int size = 0;
  bool peers = false;
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg == u"--peers") peers = true;
    else if (only.isEmpty()) only = arg;
    else size = arg.toInt();
  }
  if (only == u"write") {
    const QString target = QString::fromLocal8Bit(argc > 2 ? argv[2] : ".");
    for (const char* fileCase : {"links", "parts", "failed", "closing"}) {
      int n = 0;
      for (const TCase& item : kCases)
        if (item.FileCase && qstrcmp(item.FileCase, fileCase) == 0 && qstrcmp(item.Name, fileCase) == 0) n = item.Size;
      for (int k : {1, 2, 4}) std::printf("%s\n", qPrintable(WriteCase(QString::fromLatin1(fileCase), n * k, target)));
    }
    return 0;
  }
  if (only == u"open" && argc > 2) {
    auto spreadSheet = ThxCustomSpreadSheet::Create();
    auto start = std::chrono::steady_clock::now();
    try {
      spreadSheet->LoadFromFile(QString::fromLocal8Bit(argv[2]));
    } catch (const EhxException& E) {
      std::printf("refused in %.3f s: %s\n", Seconds(start), qPrintable(E.Message()));
      return 1;
    }
    std::printf("open %.3f s", Seconds(start));
    if (argc > 3) {
      start = std::chrono::steady_clock::now();
      spreadSheet->SaveToFile(QString::fromLocal8Bit(argv[3]));
      std::printf(", save %.3f s", Seconds(start));
    }
    std::printf("\n");
    return 0;
  }
  std::printf("%-10s %8s %9s %9s %9s %6s %6s  %s\n", "case", "n", "t(n) s", "t(2n) s", "t(4n) s", "2n/n", "4n/2n", "what");
  for (const TCase& item : kCases) {
    const QString name = QString::fromLatin1(item.Name);
    if (!only.isEmpty() && only != name) continue;
    const int n = size > 0 ? size : item.Size;
    double times[3], loads[3] = {0, 0, 0};
    // Each figure is the best of three runs: the machine's other work only ever adds.
    for (int k = 0; k < 3; ++k) {
      times[k] = loads[k] = -1;
      for (int run = 0; run < 3; ++run) {
        double load = 0;
        const double t = RunCase(name, n << k, dir.path(), argv[0], &load);
        if (times[k] < 0 || t < times[k]) times[k] = t;
        if (loads[k] < 0 || load < loads[k]) loads[k] = load;
      }
    }
    PrintRow(item.Name, n, times, item.What);
    if (name == u"closing") PrintRow("", n, loads, "of which the load, for comparison");
    if (peers && item.FileCase) {
      double office[3], gnumeric[3];
      for (int k = 0; k < 3; ++k) {
        const QString file = WriteCase(QString::fromLatin1(item.FileCase), n << k, dir.path());
        office[k] = item.Office ? hxBenchSofficeCsvSeconds(file, QDir(dir.path()).filePath(QStringLiteral("soffice"))) : -1;
        gnumeric[k] = SsconvertSeconds(file, dir.path());
        QFile::remove(file);
      }
      if (item.Office) PrintRow("", n, office, "LibreOffice converting the file to CSV (start included)");
      PrintRow("", n, gnumeric, "Gnumeric (ssconvert) converting the file to CSV");
    }
  }
  UnregisterSpreadsheetUnits();
  return 0;
}
