// A file's formula texts read on every core give the workbook that reading them one after the
// other gives: the same formulas, values, errors, warnings and the order they come in.
#include "platform/core/worker_threads.h"
#include "spreadsheet/formulas/formula_parallel_parse.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_test_support.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_writer_test_support.h"

#include <QDirIterator>

#include <gtest/gtest.h>

using namespace xlsxtest;

namespace {

// The workbook as text with the formula texts in the order the reader met them, then the first
// warning (which ends a load that ignores none).
QString LoadedWithFormulaTexts(const QByteArray& APackage)
{
  QString text;
  try {
    QStringList formulas;
    const std::unique_ptr<ThxCustomSpreadSheet> book = Load(APackage, {ssmtWarning}, &formulas);
    text = xlsxwritetest::WorkbookText(*book) + u'\n' + formulas.join(u'\n');
  } catch (const EhxException& E) {
    text = QStringLiteral("refused: ") + E.Message();
  }
  return text + FirstMessageLine(APackage);
}

struct TLoads {
  QString Serial;
  QString OneTextATask;  // every text to a worker of its own
  QString Default;
  qint64 OnWorkers = 0;  // texts parsed on workers by the last two loads
};

TLoads LoadThreeWays(const QByteArray& APackage)
{
  TLoads result;
  hxSetWorkerThreadLimit(1);
  result.Serial = LoadedWithFormulaTexts(APackage);
  hxSetWorkerThreadLimit(4);
  const qint64 before = hxSpreadSheetTextsParsedOnWorkers();
  hxSpreadSheetSetParallelParseTextsPerTask(1);
  result.OneTextATask = LoadedWithFormulaTexts(APackage);
  hxSpreadSheetSetParallelParseTextsPerTask(0);
  hxSetWorkerThreadLimit(0);
  result.Default = LoadedWithFormulaTexts(APackage);
  result.OnWorkers = hxSpreadSheetTextsParsedOnWorkers() - before;
  return result;
}

QByteArray Xml(QString AText)
{
  return AText.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'"', QStringLiteral("&quot;")).toUtf8();
}

}  // namespace

TEST(XLSXParallelFormulas, EveryKindOfTextGivesTheFormulaOfTheSerialRead)
{
  // Texts a worker reads, texts it leaves to the model's thread (sheets, names, external
  // workbooks, nesting too deep) and texts that do not parse or are too long, mixed over more
  // rows than one batch of the default holds, among shared and array formulas.
  const QString deep = QString(70, u'(') + u'1' + QString(70, u')');
  QString longText = QStringLiteral("1");
  while (longText.size() <= 8200) longText += QStringLiteral("+1");
  const QStringList kinds = {
    QStringLiteral("A%1+B%1"), QStringLiteral("SUM(A%2:A%1)"), QStringLiteral("T!A1*2"), QStringLiteral("Rate*A%1"),
    QStringLiteral("IF(A%1>100,\"big\",\"small\")"), QStringLiteral("NOSUCHFUNC(A%1)"), QStringLiteral("A%1+"),
    QStringLiteral("SUM({1,2;3,4})"), QStringLiteral("#REF!A1+1"), QStringLiteral("[1]Sheet1!A1"), QStringLiteral("A%1/$A$1"),
    QStringLiteral("SUM(B%1:A%2)"), QStringLiteral("_xlfn.CONCAT(\"a\",A%1)"), QStringLiteral("sum(a%1,b%1)"),
    QStringLiteral("\"ß\"&UPPER(\"straße\")"), QStringLiteral("UnknownName+1"), QStringLiteral("'T'!B2+$A$1"),
    QStringLiteral("SUM(T:T!A1)"), QStringLiteral("A%1&\" \"&TEXT(A%1,\"0.00\")"), QStringLiteral("MAX(A$1:A$9)-MIN($A%2:A%1)")};
  QByteArray rows;
  const int rowCount = 20000;
  for (int r = 1; r <= rowCount; ++r) {
    const QByteArray n = QByteArray::number(r);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\"><v>" + QByteArray::number(r % 7) + "</v></c>";
    // %1 is the row, %2 one a few rows above.
    const QString text =
      QString(kinds[r % kinds.size()]).replace(QStringLiteral("%1"), QString::number(r)).replace(QStringLiteral("%2"), QString::number(std::max(1, r - 4)));
    rows += "<c r=\"C" + n + "\"><f>" + Xml(text) + "</f><v>0</v></c>";
    if (r % 500 == 1)
      rows += "<c r=\"D" + n + "\"><f t=\"shared\" ref=\"D" + n + ":D" + QByteArray::number(r + 3) + "\" si=\"" + QByteArray::number(r / 500) +
              "\">A" + n + "*3</f></c>";
    else if (r % 500 <= 3)
      rows += "<c r=\"D" + n + "\"><f t=\"shared\" si=\"" + QByteArray::number(r / 500) + "\"/></c>";
    if (r % 4000 == 5) rows += "<c r=\"F" + n + "\"><f>" + Xml(deep) + "</f></c>";
    if (r % 4000 == 7) rows += "<c r=\"F" + n + "\"><f>SUM(A:A)/A" + n + "</f></c>";
    if (r % 4000 == 6) rows += "<c r=\"F" + n + "\"><f>" + Xml(longText) + "</f></c>";
    if (r % 1000 == 7) rows += "<c r=\"E" + n + "\"><f t=\"array\" ref=\"E" + n + ":E" + QByteArray::number(r + 1) + "\">A" + n + ":A" + QByteArray::number(r + 1) + "*2</f></c>";
    rows += "</row>";
  }
  Package package;
  package.AddSheet(QStringLiteral("S"), Sheet(rows));
  package.AddSheet(QStringLiteral("T"), Sheet("<row r=\"1\"><c r=\"A1\"><v>5</v></c></row><row r=\"2\"><c r=\"B2\"><f>S!A2*S!A3</f></c></row>"));
  package.WorkbookExtra = "<definedNames><definedName name=\"Rate\">0.5</definedName></definedNames>";
  const TLoads loads = LoadThreeWays(package.Build());
  EXPECT_EQ(loads.Serial, loads.OneTextATask) << xlsxwritetest::TextDiff(loads.Serial, loads.OneTextATask);
  EXPECT_EQ(loads.Serial, loads.Default) << xlsxwritetest::TextDiff(loads.Serial, loads.Default);
  // Most kinds are read on the workers, both times (names are looked up there too); the range
  // of sheets T:T!A1 is left to the model's thread as other texts that name a sheet may be.
  EXPECT_GT(loads.OnWorkers, 2 * rowCount * 7 / 10);
  // What the serial read gives (so that a fault in both would show).
  EXPECT_TRUE(loads.Serial.contains(QStringLiteral("=SUM(A7:B11)"))) << loads.Serial.left(2000).toStdString();
  EXPECT_TRUE(loads.Serial.contains(QStringLiteral("first message: ")));
}

TEST(XLSXParallelFormulas, CorpusFilesLoadAsTheSerialReadLoadsThem)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  int files = 0;
  const qint64 before = hxSpreadSheetTextsParsedOnWorkers();
  hxSpreadSheetSetParallelParseTextsPerTask(1);
  for (const QString& folder : {QStringLiteral("/xlsx-excel"), QStringLiteral("/xlsx-poi")}) {
    QDirIterator it(corpus + folder, {QStringLiteral("*.xlsx"), QStringLiteral("*.xlsm")}, QDir::Files);
    while (it.hasNext()) {
      const QString path = it.next();
      SCOPED_TRACE(path.toStdString());
      const QByteArray bytes = ReadFileBytes(path);
      hxSetWorkerThreadLimit(1);
      const QString serial = LoadedWithFormulaTexts(bytes);
      hxSetWorkerThreadLimit(4);
      const QString parallel = LoadedWithFormulaTexts(bytes);
      EXPECT_EQ(serial, parallel) << xlsxwritetest::TextDiff(serial, parallel);
      ++files;
    }
  }
  hxSpreadSheetSetParallelParseTextsPerTask(0);
  hxSetWorkerThreadLimit(0);
  EXPECT_GT(files, 100);
  EXPECT_GT(hxSpreadSheetTextsParsedOnWorkers() - before, 1000);
}
