// Formulas filled down a column, opened from a file on disk: the texts of one shape take one tree
// without a parse each, and every formula still reads, calculates, edits, undoes and saves as it
// did when each text was parsed on its own.
#include "spreadsheet/core/model/history/spreadsheet_history.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/formulas/formula.h"
#include "spreadsheet/formulas/formula_parallel_parse.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_test_support.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_writer_test_support.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace xlsxtest;

namespace filled_formulas {

constexpr int kRows = 3000;  // more than one batch of texts, rows of one to four digits

// The formula columns (C onwards): %1 the row, %2 the row below, %3 a row of the first three.
const char* const kColumns[] = {
  "A%1*2+B%1",                 // filled down
  "A%1+$A$%3",                 // filled down, its absolute reference differs from row to row
  "SUM(B%1:A%1)",              // corners the other way round
  "IF(A%1>B%1,A%2-1,B%1)&\"x\"",  // the row below, a string
  "$A%1*B$1+ROUND(A%1/7,2)",   // mixed references
  "sum(a%1,b%1)",              // lower case
  "A%1*2+ B%1",                // a space: one character longer than the first column
  "C%1+D%1*(E%1>0)",           // formulas that read formulas
};

// The sheet as a file holds it; with AShared, each column after the first row is a shared formula
// of the first row's text in groups of 700 rows.
QByteArray Workbook(bool AShared)
{
  QByteArray rows;
  for (int r = 1; r <= kRows; ++r) {
    const QByteArray n = QByteArray::number(r);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + QByteArray::number(r * 1.5) + "</v></c><c r=\"B" + n + "\"><v>" +
            QByteArray::number(r % 7) + "</v></c>";
    for (int c = 0; c < int(std::size(kColumns)); ++c) {
      const QByteArray column(1, char('C' + c));
      const QByteArray ref = column + n;
      const int group = (r - 1) / 700;
      const QByteArray si = QByteArray::number(c * 100 + group);
      // The absolute row of the second column changes every 5 rows: each a shape of its own.
      const QString text = QString::fromLatin1(kColumns[c])
                             .replace(QStringLiteral("%1"), QString::number(r))
                             .replace(QStringLiteral("%2"), QString::number(r + 1))
                             .replace(QStringLiteral("%3"), QString::number(1 + (r / 5) % 3));
      QByteArray xml = text.toUtf8().replace("&", "&amp;").replace(">", "&gt;").replace("\"", "&quot;");
      if (!AShared || c == 1) {
        rows += "<c r=\"" + ref + "\"><f>" + xml + "</f></c>";
      } else if ((r - 1) % 700 == 0) {
        const QByteArray last = column + QByteArray::number(std::min(kRows, r + 699));
        rows += "<c r=\"" + ref + "\"><f t=\"shared\" ref=\"" + ref + ":" + last + "\" si=\"" + si + "\">" + xml + "</f></c>";
      } else {
        rows += "<c r=\"" + ref + "\"><f t=\"shared\" si=\"" + si + "\"/></c>";
      }
    }
    rows += "</row>";
  }
  Package package;
  package.AddSheet(QStringLiteral("Filled"), Sheet(rows));
  return package.Build();
}

// Every formula cell: its reference, text and value.
QString FormulasText(ThxCustomSpreadSheet& ASpreadSheet)
{
  QStringList lines;
  ThxSpreadSheetTableView* sheet = Table(ASpreadSheet, 0);
  for (int r = 0; r < kRows; ++r)
    for (int c = 2; c < 2 + int(std::size(kColumns)); ++c) {
      ThxSpreadSheetCell* cell = sheet->GetCell(r, c);
      const ThxSpreadSheetFormula* formula = cell ? cell->AsFormula() : nullptr;
      lines << (cell ? cell->GetReference() : QStringLiteral("?")) + u' ' +
                 (formula ? formula->AsText() + QStringLiteral(" -> ") + formula->GetValueAsText() : QStringLiteral("no formula"));
    }
  return lines.join(u'\n');
}

// The line of one cell of FormulasText.
QString Line(const QString& AText, int ARow, int AColumn)
{
  return AText.section(u'\n', ARow * int(std::size(kColumns)) + AColumn - 2, ARow * int(std::size(kColumns)) + AColumn - 2);
}

struct TOpened {
  std::unique_ptr<ThxCustomSpreadSheet> Book;
  QString Loaded, Edited, Undone, Reopened;
};

// AFile opened, one formula of the first column typed anew, undone, typed again, saved and opened
// again, with the formulas' texts and values at each step.
TOpened OpenEditSave(const QString& AFile, const QString& ASaved)
{
  TOpened result;
  result.Book = ThxCustomSpreadSheet::Create();
  ThxCustomSpreadSheet& book = *result.Book;
  book.LoadFromFile(AFile);
  result.Loaded = FormulasText(book);
  book.OptionsBehavior().SetHistory(true);
  ThxSpreadSheetTableView* sheet = Table(book, 0);
  sheet->GetCell(1499, 2)->SetText(QStringLiteral("=A1500*10"));
  result.Edited = FormulasText(book);
  static_cast<ThxSpreadSheetHistory&>(book.History()).Undo();
  result.Undone = FormulasText(book);
  static_cast<ThxSpreadSheetHistory&>(book.History()).Redo();
  book.SaveToFile(ASaved);
  auto reopened = ThxCustomSpreadSheet::Create();
  reopened->LoadFromFile(ASaved);
  result.Reopened = FormulasText(*reopened);
  return result;
}

}  // namespace filled_formulas

TEST(XLSXFilledFormulas, FormulasOfOneShapeReadCalculateEditAndSaveAsEachParsedAlone)
{
  using namespace filled_formulas;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared formulas" : "a text in every cell");
    const QString file = dir.filePath(shared ? QStringLiteral("shared.xlsx") : QStringLiteral("filled.xlsx"));
    {
      QFile out(file);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(Workbook(shared));
    }
    hxSpreadSheetSetRecognizeFormulaShapes(false);
    const TOpened alone = OpenEditSave(file, dir.filePath(QStringLiteral("alone.xlsx")));
    hxSpreadSheetSetRecognizeFormulaShapes(true);
    const qint64 before = hxSpreadSheetTextsParsedOnWorkers();
    const TOpened recognised = OpenEditSave(file, dir.filePath(QStringLiteral("recognised.xlsx")));
    if (!shared) {
      EXPECT_GT(hxSpreadSheetTextsParsedOnWorkers() - before, kRows * 5);
    }

    EXPECT_EQ(alone.Loaded, recognised.Loaded) << xlsxwritetest::TextDiff(alone.Loaded, recognised.Loaded);
    EXPECT_EQ(alone.Edited, recognised.Edited) << xlsxwritetest::TextDiff(alone.Edited, recognised.Edited);
    EXPECT_EQ(alone.Undone, recognised.Undone) << xlsxwritetest::TextDiff(alone.Undone, recognised.Undone);
    EXPECT_EQ(alone.Reopened, recognised.Reopened) << xlsxwritetest::TextDiff(alone.Reopened, recognised.Reopened);

    // What the formulas give (so that a fault of both ways shows): rows of every length of
    // number, each reading its own row.
    const QString& loaded = recognised.Loaded;
    EXPECT_EQ(Line(loaded, 0, 2), QStringLiteral("C1 =A1*2+B1 -> 4"));
    EXPECT_EQ(Line(loaded, 9, 2), QStringLiteral("C10 =A10*2+B10 -> 33"));
    EXPECT_EQ(Line(loaded, 1499, 2), QStringLiteral("C1500 =A1500*2+B1500 -> 4502"));
    EXPECT_EQ(Line(loaded, 2999, 2), QStringLiteral("C3000 =A3000*2+B3000 -> 9004"));
    // The absolute row: 1 + (row / 5) % 3.
    EXPECT_EQ(Line(loaded, 3, 3), QStringLiteral("D4 =A4+$A$1 -> 7.5"));
    EXPECT_EQ(Line(loaded, 4, 3), QStringLiteral("D5 =A5+$A$2 -> 10.5"));
    EXPECT_EQ(Line(loaded, 9, 3), QStringLiteral("D10 =A10+$A$3 -> 19.5"));
    EXPECT_EQ(Line(loaded, 99, 4), QStringLiteral("E100 =SUM(A100:B100) -> 152"));
    EXPECT_EQ(Line(loaded, 99, 5), QStringLiteral("F100 =IF(A100>B100,A101-1,B100)&\"x\" -> 150.5x"));
    EXPECT_EQ(Line(loaded, 99, 6), QStringLiteral("G100 =$A100*B$1+ROUND(A100/7,2) -> 171.43"));
    EXPECT_EQ(Line(loaded, 99, 7), QStringLiteral("H100 =SUM(A100,B100) -> 152"));
    EXPECT_EQ(Line(loaded, 99, 9), QStringLiteral("J100 =C100+D100*(E100>0) -> 456.5"));

    // The typed formula is that cell's alone: its neighbours of the same shape keep theirs, and
    // what reads it follows.
    const QString& edited = recognised.Edited;
    EXPECT_EQ(Line(edited, 1499, 2), QStringLiteral("C1500 =A1500*10 -> 22500"));
    EXPECT_EQ(Line(edited, 1498, 2), QStringLiteral("C1499 =A1499*2+B1499 -> 4498"));
    EXPECT_EQ(Line(edited, 1500, 2), QStringLiteral("C1501 =A1501*2+B1501 -> 4506"));
    EXPECT_EQ(Line(edited, 1499, 9), Line(loaded, 1499, 9).replace(QStringLiteral("-> 6753.5"), QStringLiteral("-> 24751.5")));
    EXPECT_EQ(recognised.Undone, recognised.Loaded) << xlsxwritetest::TextDiff(recognised.Loaded, recognised.Undone);
    EXPECT_EQ(recognised.Reopened, recognised.Edited) << xlsxwritetest::TextDiff(recognised.Edited, recognised.Reopened);

    // The same workbook saved as XLS and in the native format reads its formulas a batch at a
    // time too: the same formulas and values as the XLSX, either way.
    for (const QString extension : {QStringLiteral(".xls"), QStringLiteral(".bin")}) {
      const QString saved = dir.filePath((shared ? QStringLiteral("shared") : QStringLiteral("filled")) + extension);
      recognised.Book->SaveToFile(saved);
      for (const bool shapes : {false, true}) {
        SCOPED_TRACE((extension + (shapes ? QStringLiteral(", shapes recognised") : QStringLiteral(", each text parsed alone"))).toStdString());
        hxSpreadSheetSetRecognizeFormulaShapes(shapes);
        const qint64 parsedBefore = hxSpreadSheetTextsParsedOnWorkers();
        auto reopened = ThxCustomSpreadSheet::Create();
        reopened->LoadFromFile(saved);
        EXPECT_EQ(FormulasText(*reopened), recognised.Edited) << xlsxwritetest::TextDiff(recognised.Edited, FormulasText(*reopened));
        if (shapes) EXPECT_GT(hxSpreadSheetTextsParsedOnWorkers() - parsedBefore, kRows * 5);
      }
    }
  }
}

namespace filled_formulas {

// The workbook as text with the value of every formula.
QString WorkbookWithValues(const QByteArray& APackage)
{
  try {
    const std::unique_ptr<ThxCustomSpreadSheet> book = Load(APackage);
    QString text = xlsxwritetest::WorkbookText(*book);
    for (int s = 0; s < book->SheetCount(); ++s) {
      ThxSpreadSheetTableView* view = Table(*book, s);
      for (const ThxSpreadSheetTableItem* item = view->Rows().First(); item; item = item->Next()) {
        const auto* row = static_cast<const ThxSpreadSheetTableRow*>(item);
        for (int i = 0; i < row->Cells()->Count(); ++i)
          if (const ThxSpreadSheetFormula* formula = row->Cells()->ItemAt(i)->AsFormula())
            text += u'\n' + row->Cells()->ItemAt(i)->GetReference() + QStringLiteral(" -> ") + formula->GetValueAsText();
      }
    }
    return text;
  } catch (const EhxException& E) {
    return QStringLiteral("refused: ") + E.Message();
  }
}

}  // namespace filled_formulas

TEST(XLSXFilledFormulas, CorpusFilesReadAsWhenEveryTextIsParsed)
{
  using namespace filled_formulas;
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  int files = 0;
  for (const QString& folder : {QStringLiteral("/xlsx-excel"), QStringLiteral("/xlsx-poi")}) {
    QDirIterator it(corpus + folder, {QStringLiteral("*.xlsx"), QStringLiteral("*.xlsm")}, QDir::Files);
    while (it.hasNext()) {
      const QString path = it.next();
      SCOPED_TRACE(path.toStdString());
      const QByteArray bytes = ReadFileBytes(path);
      hxSpreadSheetSetRecognizeFormulaShapes(false);
      const QString alone = WorkbookWithValues(bytes);
      hxSpreadSheetSetRecognizeFormulaShapes(true);
      const QString recognised = WorkbookWithValues(bytes);
      EXPECT_EQ(alone, recognised) << xlsxwritetest::TextDiff(alone, recognised);
      ++files;
    }
  }
  EXPECT_GT(files, 100);
}
