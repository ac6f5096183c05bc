// Times what grows with the size of a hostile or large file, each at n and at 2n, and prints the
// ratio of the two times (near 2 when the cost is linear, near 4 when it is quadratic):
//   names     an XML Spreadsheet with n defined names, opened and closed (the closing apart)
//   nested    an XLSX worksheet of n nested extension elements, opened
//   sheets    an XML Spreadsheet of n sheets of distinct names, opened
//   alike     an XML Spreadsheet of n sheets all of one name, opened (each gets a numbered name)
//   unnamed   an XML Spreadsheet of n sheets of an empty name, opened (each gets a default name)
//   xls       an XLS of n sheet records (written by our writer), opened
//   rows      an XML Spreadsheet of n rows in descending order, opened
//
//   scale_bench [CASE [N]]   one case (default every case, at the sizes below) at N and 2N
//   scale_bench write DIR    writes each case's file at its n into DIR (names.xml, nested.xlsx,
//                            sheets.xml, alike.xml, unnamed.xml, xls.xls, rows.xml), to time other programs on
//
// The files are written into a temporary folder and removed again; each load runs in this process.
#include "platform/core/streams.h"
#include "platform/core/zip_package.h"
#include "spreadsheet/core/io/spreadsheet_load_save.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/spreadsheet_units.h"

#include "bench/bench_measures.h"

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

struct TCase {
  const char* Name;
  int Size;  // the n of the figures
  const char* What;
};

const TCase kCases[] = {
  {"names", 25000, "defined names, open and close"},
  {"nested", 1000000, "nested elements in an XLSX worksheet"},
  {"sheets", 20000, "sheets of distinct names"},
  {"alike", 2000, "sheets of one name"},
  {"unnamed", 20000, "sheets of an empty name"},
  {"xls", 20000, "XLS sheet records"},
  {"rows", 200000, "rows in descending order"},
};

const QByteArray kXmlssHead = "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
                              "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                              "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n";

void WriteFile(const QString& AFileName, const QByteArray& AData)
{
  QFile file(AFileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(AData) != AData.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(AFileName));
    std::exit(1);
  }
}

QByteArray NamesWorkbook(int ACount)
{
  QByteArray result = kXmlssHead + "<Names>\n";
  for (int i = 1; i <= ACount; ++i)
    result += "<NamedRange ss:Name=\"Name_" + QByteArray::number(i) + "\" ss:RefersTo=\"=Sheet1!R" + QByteArray::number(i) + "C1\"/>\n";
  return result + "</Names>\n<Worksheet ss:Name=\"Sheet1\"><Table/></Worksheet>\n</Workbook>\n";
}

QByteArray SheetsWorkbook(int ACount, bool AAlike, bool AUnnamed = false)
{
  QByteArray result = kXmlssHead;
  for (int i = 1; i <= ACount; ++i)
    if (AUnnamed)
      result += "<Worksheet ss:Name=\"\"><Table/></Worksheet>\n";
    else
      result += "<Worksheet ss:Name=\"" + (AAlike ? QByteArray("Data") : "Sheet_" + QByteArray::number(i)) + "\"><Table/></Worksheet>\n";
  return result + "</Workbook>\n";
}

QByteArray DescendingRowsWorkbook(int ACount)
{
  QByteArray result = kXmlssHead + "<Worksheet ss:Name=\"Rows\"><Table>\n";
  for (int i = ACount; i >= 1; --i)
    result += "<Row ss:Index=\"" + QByteArray::number(i) + "\"><Cell><Data ss:Type=\"Number\">" + QByteArray::number(i) + "</Data></Cell></Row>\n";
  return result + "</Table></Worksheet>\n</Workbook>\n";
}

QByteArray NestedWorksheetPackage(int ADepth)
{
  const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  QByteArray sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                     "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>";
  sheet.reserve(sheet.size() + qsizetype(ADepth) * 11 + 64);
  // The sheet's extensions: every "ext" inside one gets a handler of its own.
  sheet += "<extLst>";
  for (int i = 0; i < ADepth; ++i) sheet += "<ext>";
  for (int i = 0; i < ADepth; ++i) sheet += "</ext>";
  sheet += "</extLst>";
  sheet += "</worksheet>";
  hxMemoryStream stream;
  ThxZIPStreamWriter zip(stream);
  zip.AddFile(QStringLiteral("[Content_Types].xml"),
              "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override "
              "PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>");
  zip.AddFile(QStringLiteral("_rels/.rels"), "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                                             "Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  zip.AddFile(QStringLiteral("xl/_rels/workbook.xml.rels"),
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + rel +
                "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
  zip.AddFile(QStringLiteral("xl/workbook.xml"), "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" +
                                                   rel.chopped(1) + "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
  zip.AddFile(QStringLiteral("xl/worksheets/sheet1.xml"), sheet);
  zip.Finish();
  return stream.Data();
}

void WriteXlsOfSheets(const QString& AFileName, int ACount)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  spreadSheet->BeginUpdate();
  for (int i = spreadSheet->SheetCount() + 1; i <= ACount; ++i) spreadSheet->AddSheet(QStringLiteral("Sheet_%1").arg(i));
  spreadSheet->EndUpdate();
  hxSpreadSheetSaveToFile(*spreadSheet, AFileName);
}

// Seconds of one load of the file (and, with AClose, of freeing the workbook after it, in AClosing).
double TimeLoad(const QString& AFileName, bool AClose = false, double* AClosing = nullptr)
{
  auto spreadSheet = ThxCustomSpreadSheet::Create();
  const auto start = std::chrono::steady_clock::now();
  spreadSheet->LoadFromFile(AFileName);
  const double load = Seconds(start);
  if (!AClose) return load;
  const auto closing = std::chrono::steady_clock::now();
  spreadSheet.reset();
  if (AClosing) *AClosing = Seconds(closing);
  return Seconds(start);
}

// Writes the case's file of size ASize into ADir under the case's name; its path.
QString WriteCase(const QString& ACase, int ASize, const QString& ADir)
{
  const QString base = ADir + u'/' + ACase;
  if (ACase == u"names") {
    WriteFile(base + QStringLiteral(".xml"), NamesWorkbook(ASize));
    return base + QStringLiteral(".xml");
  }
  if (ACase == u"nested") {
    WriteFile(base + QStringLiteral(".xlsx"), NestedWorksheetPackage(ASize));
    return base + QStringLiteral(".xlsx");
  }
  if (ACase == u"sheets" || ACase == u"alike" || ACase == u"unnamed") {
    WriteFile(base + QStringLiteral(".xml"), SheetsWorkbook(ASize, ACase == u"alike", ACase == u"unnamed"));
    return base + QStringLiteral(".xml");
  }
  if (ACase == u"xls") {
    WriteXlsOfSheets(base + QStringLiteral(".xls"), ASize);
    return base + QStringLiteral(".xls");
  }
  WriteFile(base + QStringLiteral(".xml"), DescendingRowsWorkbook(ASize));
  return base + QStringLiteral(".xml");
}

// Writes the case's file of size ASize into ADir and times its load.
double RunCase(const QString& ACase, int ASize, const QString& ADir, double* AClosing)
{
  const QString file = WriteCase(ACase, ASize, ADir);
  const double result = TimeLoad(file, ACase == u"names", AClosing);
  QFile::remove(file);
  return result;
}

}  // namespace

int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  RegisterSpreadsheetUnits();
  QTemporaryDir dir;
  if (!dir.isValid()) return 1;
  const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (only == u"write") {
    if (argc < 3) return 1;
    const QString target = QString::fromLocal8Bit(argv[2]);
    for (const TCase& item : kCases) std::printf("%s\n", qPrintable(WriteCase(QString::fromLatin1(item.Name), item.Size, target)));
    return 0;
  }
  const int size = argc > 2 ? std::atoi(argv[2]) : 0;
  std::printf("%-8s %9s %9s %9s %7s  %s\n", "case", "n", "t(n) s", "t(2n) s", "ratio", "what");
  for (const TCase& item : kCases) {
    const QString name = QString::fromLatin1(item.Name);
    if (!only.isEmpty() && only != name) continue;
    const int n = size > 0 ? size : item.Size;
    double closing = 0, closing2 = 0;
    const double t1 = RunCase(name, n, dir.path(), &closing);
    const double t2 = RunCase(name, 2 * n, dir.path(), &closing2);
    std::printf("%-8s %9d %9.3f %9.3f %7.2f  %s\n", item.Name, n, t1, t2, t1 > 0 ? t2 / t1 : 0.0, item.What);
    if (name == u"names")
      std::printf("%-8s %9d %9.3f %9.3f %7.2f  of which the closing\n", "", n, closing, closing2, closing > 0 ? closing2 / closing : 0.0);
    std::fflush(stdout);
  }
  return 0;
}
