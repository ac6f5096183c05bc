// Real workbooks: every file of the desktop-application corpus loads and its cells equal what
// openpyxl reads from it (dumps in tests/data/xlsx_openpyxl, made by
// tools/dump_xlsx_with_openpyxl.py), and saved again it keeps the results of its formulas for
// programs that read without calculating (compared by tools/compare_xlsx_values_with_openpyxl.py
// when /usr/bin/python3 has openpyxl); every file of the many-producers corpus loads or is refused
// with a clear error, quickly, and those that other programs open load.
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/foundation/spreadsheet_values.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_test_support.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_writer_test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>

using namespace xlsxtest;

namespace {
QString DumpDir() { return SourceDir() + QStringLiteral("/tests/data/xlsx_openpyxl"); }

// Formula texts compared without "_xlfn." prefixes and blanks.
QString NormalizeFormula(QString AText)
{
  AText.remove(QStringLiteral("_xlfn."));
  AText.remove(u' ');
  AText.remove(u'\n');
  AText.remove(u'\r');
  return AText;
}
}  // namespace

TEST(XLSXCorpus, DesktopWorkbooksMatchOpenpyxl)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  const QDir dir(corpus + QStringLiteral("/xlsx-excel"));
  const QStringList files = dir.entryList({QStringLiteral("*.xlsx"), QStringLiteral("*.xlsm")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  int checkedCells = 0, checkedFormulas = 0;
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    QFile dumpFile(DumpDir() + u'/' + name + QStringLiteral(".txt"));
    ASSERT_TRUE(dumpFile.open(QIODevice::ReadOnly | QIODevice::Text)) << "no dump for " << name.toStdString();
    QStringList formulaTexts;
    std::unique_ptr<ThxCustomSpreadSheet> spreadSheet;
    try {
      spreadSheet = Load(ReadFileBytes(dir.filePath(name)), {ssmtWarning}, &formulaTexts);
    } catch (const EhxException& E) {
      ADD_FAILURE() << "load failed: " << E.Message().toStdString();
      continue;
    }
    // The formula texts as the reader resolved them, by sheet index and reference.
    QHash<QString, QString> formulas;
    for (const QString& item : formulaTexts) {
      const qsizetype space = item.indexOf(u' ');
      formulas.insert(item.left(space), item.mid(space + 1));
    }
    QTextStream input(&dumpFile);
    input.setEncoding(QStringConverter::Utf8);
    while (!input.atEnd()) {
      const QString line = input.readLine();
      if (line.isEmpty()) continue;
      ASSERT_FALSE(line.startsWith(u'!')) << line.toStdString();
      const QStringList fields = line.split(u'\t');
      ASSERT_GE(fields.size(), 4) << line.toStdString();
      const int sheetIndex = fields[0].toInt();
      ASSERT_LT(sheetIndex, spreadSheet->SheetCount()) << line.toStdString();
      auto* view = static_cast<ThxSpreadSheetTableView*>(spreadSheet->Sheet(sheetIndex));
      int row = -1, column = -1;
      hxSpreadSheetStringToCellReference(fields[1], row, column);
      ThxSpreadSheetCell* cell = view->GetCell(row, column);
      const QString& kind = fields[2];
      const QString value = UnescapeDumpText(fields.mid(3).join(u'\t'));
      if (kind == u"f") {
        ++checkedFormulas;
        const QString key = fields[0] + u':' + fields[1];
        ASSERT_TRUE(formulas.contains(key)) << line.toStdString();
        EXPECT_EQ(NormalizeFormula(formulas.value(key)), NormalizeFormula(value)) << line.toStdString();
        if (cell && cell->IsFormula())
          EXPECT_EQ(NormalizeFormula(cell->AsFormula()->AsText()), NormalizeFormula(value)) << line.toStdString();
        continue;
      }
      ++checkedCells;
      ASSERT_NE(cell, nullptr) << line.toStdString();
      if (kind == u"n" || kind == u"d") {
        const double expected = value.toDouble();
        const double actual = cell->AsFloat();
        EXPECT_LE(std::fabs(actual - expected), 1e-15 * std::max(1.0, std::fabs(expected))) << line.toStdString() << " got " << actual;
      } else if (kind == u"s")
        // openpyxl leaves the "_xHHHH_" escapes of control characters in the text; they stand
        // for the characters themselves.
        EXPECT_EQ(cell->AsString(), ThxXMLHelper::DecodeString(value)) << line.toStdString();
      else if (kind == u"b")
        EXPECT_EQ(cell->AsBoolean(), value == u"1") << line.toStdString();
      else if (kind == u"e")
        EXPECT_EQ(hxSpreadSheetErrorCodeToString(cell->AsError()), value) << line.toStdString();
    }
  }
  EXPECT_GT(checkedCells, 1000);
  RecordProperty("cells", checkedCells);
  RecordProperty("formulas", checkedFormulas);
}

TEST(XLSXCorpus, ManyProducersLoadOrFailClearly)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  const QDir dir(corpus + QStringLiteral("/xlsx-poi"));
  const QStringList files = dir.entryList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  // The files other programs open (openpyxl among them; the list is kept in tests/data) load here.
  QSet<QString> openedByPeers;
  {
    QFile list(SourceDir() + QStringLiteral("/tests/data/xlsx_poi_opened_by_peers.txt"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly | QIODevice::Text));
    for (const QByteArray& line : list.readAll().split('\n'))
      if (!line.trimmed().isEmpty() && !line.startsWith('#')) openedByPeers.insert(QString::fromUtf8(line.trimmed()));
  }
  int loaded = 0, refused = 0;
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    QElapsedTimer timer;
    timer.start();
    try {
      Load(ReadFileBytes(dir.filePath(name)));
      ++loaded;
    } catch (const EhxException& E) {
      ++refused;
      EXPECT_FALSE(E.Message().isEmpty());
      // A refusal names its cause.
      EXPECT_NE(E.Message(), QStringLiteral("Unsupported document format"));
      EXPECT_FALSE(openedByPeers.contains(name)) << "other programs open it: " << E.Message().toStdString();
      std::printf("refused %s: %s\n", qPrintable(name), qPrintable(E.Message().left(160)));
    }
    EXPECT_LT(timer.elapsed(), 20000) << "took " << timer.elapsed() << " ms";
  }
  std::printf("xlsx-poi: %d loaded, %d refused\n", loaded, refused);
  EXPECT_GT(loaded, refused);
}

TEST(XLSXCorpus, DesktopWorkbooksKeepTheirCachedResultsWhenSaved)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  if (!HasPythonModule(QStringLiteral("openpyxl"))) HX_SKIP_MISSING("no openpyxl");
  const QDir dir(corpus + QStringLiteral("/xlsx-excel"));
  const QStringList files = dir.entryList({QStringLiteral("*.xlsx"), QStringLiteral("*.xlsm")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  QTemporaryDir temporary;
  ASSERT_TRUE(temporary.isValid());
  QFile list(temporary.filePath(QStringLiteral("pairs.txt")));
  ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Text));
  // Only the workbooks with formulas have cached results: openpyxl reads those (two loads each take
  // most of the time, so the others stay out of it).
  int compared = 0;
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    std::unique_ptr<ThxCustomSpreadSheet> spreadSheet;
    try {
      spreadSheet = Load(ReadFileBytes(dir.filePath(name)));
    } catch (const EhxException& E) {
      ADD_FAILURE() << "load failed: " << E.Message().toStdString();
      continue;
    }
    bool hasFormulas = false;
    for (int i = 0; i < spreadSheet->SheetCount() && !hasFormulas; ++i)
      if (auto* table = dynamic_cast<ThxSpreadSheetTableView*>(spreadSheet->Sheet(i)))
        table->ForEachCell([&hasFormulas](ThxSpreadSheetCell* ACell) { return !(hasFormulas = ACell->IsFormula()); });
    if (!hasFormulas) continue;
    ++compared;
    const QString saved = temporary.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".xlsx"));
    QFile out(saved);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(xlsxwritetest::Save(*spreadSheet));
    out.close();
    list.write((dir.filePath(name) + u'\t' + saved + u'\n').toUtf8());
  }
  list.close();
  QProcess process;
  process.start(QStringLiteral("/usr/bin/python3"),
                {SourceDir() + QStringLiteral("/tools/compare_xlsx_values_with_openpyxl.py"), list.fileName()});
  ASSERT_TRUE(process.waitForFinished(1800000));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  int same = 0;
  for (const QString& line : lines) {
    const QStringList fields = line.split(u'\t');
    if (fields.value(0) == u"ok")
      ++same;
    else
      ADD_FAILURE() << line.toStdString();
  }
  EXPECT_GE(compared, 9);  // the desktop workbooks with formulas
  EXPECT_EQ(same, compared);
  RecordProperty("workbooks", same);
}

TEST(XLSXCorpus, DiagonalBordersAreReadAndWrittenBack)
{
  // format09.xlsx: thin red diagonals, up in B4, down in B6, both in B8; B2's borders have none.
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  const std::unique_ptr<ThxCustomSpreadSheet> book = Load(ReadFileBytes(corpus + QStringLiteral("/xlsx-excel/format09.xlsx")));
  const std::unique_ptr<ThxCustomSpreadSheet> again = SaveAndLoad(*book);
  for (ThxCustomSpreadSheet* b : {book.get(), again.get()}) {
    const struct {
      int Row;
      bool Down, Up;
    } cells[] = {{1, false, false}, {3, false, true}, {5, true, false}, {7, true, true}};
    for (const auto& c : cells) {
      SCOPED_TRACE(c.Row + 1);
      const ThxSpreadSheetCell* cell = b->ActiveSheetAsTable()->GetCell(c.Row, 1);
      ASSERT_NE(cell, nullptr);
      const ThxSpreadSheetBordersHandle* borders = cell->StyleHandle()->Borders();
      ASSERT_NE(borders, nullptr);
      EXPECT_EQ(borders->DiagonalDown(), c.Down);
      EXPECT_EQ(borders->DiagonalUp(), c.Up);
      EXPECT_EQ(borders->HasDiagonals(), c.Down || c.Up);
      if (c.Down || c.Up) {
        EXPECT_EQ(borders->DiagonalStyle(), sscbsThin);
        EXPECT_EQ(hxColorToRGB(borders->DiagonalColor()), hxRGB(255, 0, 0));
      }
    }
  }
}

TEST(XLSXCorpus, TextFormulasGiveTheTextsTheWorkbookStored)
{
  // Apache POI's FormatChoiceTests.xlsx: column A holds =TEXT(Cn, Bn) for values and codes of one
  // section with a comparison ("[<10]#\" Wow\""), whose other values show as General; its last
  // rows have blank values and codes, whose TEXT is the empty text. openpyxl reads the results
  // the file stored.
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  const QByteArray file = ReadFileBytes(corpus + QStringLiteral("/xlsx-poi/FormatChoiceTests.xlsx"));
  const QString script = QStringLiteral("ws = openpyxl.load_workbook(sys.argv[1], data_only=True).active\n"
                                        "print('|'.join(ws.cell(r, 1).value or '' for r in range(2, ws.max_row + 1)))\n");
  const std::optional<QString> stored = RunPythonOnFile(QStringLiteral("openpyxl"), script, file, QStringLiteral("xlsx"));
  if (!stored) HX_SKIP_MISSING("no openpyxl");
  std::unique_ptr<ThxCustomSpreadSheet> book = Load(file);
  book->FormulaController().Calculate();
  ThxSpreadSheetTableView* sheet = book->ActiveSheetAsTable();
  QStringList computed;
  for (int row = 1; row <= sheet->Dimensions().Bottom; ++row) {
    ThxSpreadSheetCell* cell = sheet->GetCell(row, 0);
    computed << (cell ? cell->AsString() : QString());
  }
  EXPECT_GE(computed.count(QString()), 27);
  EXPECT_EQ(computed.join(u'|') + u'\n', *stored);
  // Saved, the results are what openpyxl reads.
  EXPECT_EQ(RunPythonOnFile(QStringLiteral("openpyxl"), script, xlsxwritetest::Save(*book), QStringLiteral("xlsx")), *stored);
}

TEST(XLSXCorpus, HiddenNamesAreReadHiddenAndStayHiddenWhenSaved)
{
  // Apache POI's dataValidationTableRange.xlsx: Excel hides the names of its queries
  // (ExternalData_1 of the first sheet, Query_from_RDS of the second); Measures is a name of the
  // user's.
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  std::unique_ptr<ThxCustomSpreadSheet> book = Load(ReadFileBytes(corpus + QStringLiteral("/xlsx-poi/dataValidationTableRange.xlsx")));
  const ThxSpreadSheetDefinedNames& names = book->DefinedNames();
  const ThxSpreadSheetDefinedName* query = names.GetItemByName(QStringLiteral("ExternalData_1"), book->Sheet(0));
  ASSERT_NE(query, nullptr);
  EXPECT_TRUE(query->Hidden());
  EXPECT_EQ(query->Reference(), QStringLiteral("='County Ranking'!$B$8:$C$46"));
  ASSERT_NE(names.GetItemByName(QStringLiteral("Query_from_RDS"), book->Sheet(1)), nullptr);
  EXPECT_TRUE(names.GetItemByName(QStringLiteral("Query_from_RDS"), book->Sheet(1))->Hidden());
  ASSERT_NE(names.GetItemByName(QStringLiteral("Measures"), nullptr), nullptr);
  EXPECT_FALSE(names.GetItemByName(QStringLiteral("Measures"), nullptr)->Hidden());
  // Saved, openpyxl reads the same names hidden.
  const std::optional<QString> hidden = RunPythonOnFile(
    QStringLiteral("openpyxl"),
    QStringLiteral("book = openpyxl.load_workbook(sys.argv[1])\n"
                   "items = lambda d: list(d.values()) if hasattr(d, 'values') else list(d.definedName)\n"
                   "names = items(book.defined_names)\n"
                   "for sheet in book.worksheets:\n"
                   "    names += items(sheet.defined_names) if hasattr(sheet, 'defined_names') else []\n"
                   "print(' '.join(sorted(n.name for n in names if n.hidden)))\n"),
    xlsxwritetest::Save(*book), QStringLiteral("xlsx"));
  if (!hidden) HX_SKIP_MISSING("no openpyxl");
  EXPECT_EQ(hidden->trimmed(), QStringLiteral("ExternalData_1 Query_from_RDS Query_from_RDS_1 Query_from_RDS_2 Query_from_RDS_3 "
                                              "Query_from_RDS_4 Query_from_RDS_5 Query_from_RDS_6 Query_from_RDS_7 Query_from_RDS_8"));
}
