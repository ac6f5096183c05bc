// A workbook full of formulas, opened from disk as the window opens it, again and again on every
// core: each load calculates on the worker threads (number formats parsed there for the first time,
// texts turned into numbers, dates formatted) and shows what a load on one thread shows.
#include "platform/core/worker_threads.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/formulas/formula_controller.h"
#include "spreadsheet/formulas/formula_parallel.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace xlsxtest;

namespace formula_workbook_loads {

// Number formats of every kind the formatter builds: built-in ids, dates of the user's settings,
// dates and currencies of named locales, percentages, fractions.
const char* const kFormatCodes[] = {"0.00",          "yyyy-mm-dd hh:mm", "[$-407]dddd, d. mmmm yyyy", "0.0%",
                                    "#,##0.00 [$\xE2\x82\xAC-407]", "[$-40C]d mmmm yyyy", "# ?/?", "[h]:mm:ss"};
const int kBuiltInFormats[] = {0, 14, 22, 15};

QByteArray Styles()
{
  QByteArray numFmts, xfs;
  int count = 0;
  for (int id : kBuiltInFormats) {
    xfs += "<xf numFmtId=\"" + QByteArray::number(id) + "\" applyNumberFormat=\"1\"/>";
    ++count;
  }
  int id = 164;
  for (const char* code : kFormatCodes) {
    numFmts += "<numFmt numFmtId=\"" + QByteArray::number(id) + "\" formatCode=\"" + QByteArray(code) + "\"/>";
    xfs += "<xf numFmtId=\"" + QByteArray::number(id) + "\" applyNumberFormat=\"1\"/>";
    ++id;
    ++count;
  }
  return QByteArray("<?xml version=\"1.0\"?><styleSheet ") + MainNs + "><numFmts count=\"" +
         QByteArray::number(std::size(kFormatCodes)) + "\">" + numFmts +
         "</numFmts><fonts count=\"1\"><font/></fonts><fills count=\"1\"><fill/></fills><borders count=\"1\"><border/></borders>"
         "<cellXfs count=\"" + QByteArray::number(count) + "\">" + xfs + "</cellXfs></styleSheet>";
}

// ARows rows: a styled number, a number as text, and formulas that read them (no stored values, so
// that the load calculates them all).
QByteArray FormulaWorkbook(int ARows)
{
  const int styles = int(std::size(kBuiltInFormats) + std::size(kFormatCodes));
  QByteArray rows;
  for (int r = 1; r <= ARows; ++r) {
    const QByteArray n = QByteArray::number(r);
    rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" s=\"" + QByteArray::number(r % styles) + "\"><v>" +
            QByteArray::number(40000 + r * 1.25, 'g', 12) + "</v></c><c r=\"B" + n + "\" t=\"inlineStr\"><is><t>" +
            QByteArray::number(r % 97) + ".5</t></is></c>"
            "<c r=\"C" + n + "\"><f>A" + n + "*2</f></c>"
            "<c r=\"D" + n + "\" t=\"str\"><f>TEXT(A" + n + ",\"yyyy-mm-dd\")&amp;TEXT(B" + n + ",\"0.000\")</f></c>"
            "<c r=\"E" + n + "\"><f>VALUE(B" + n + ")+A" + n + "</f></c>"
            "<c r=\"F" + n + "\"><f>IF(ISNUMBER(A" + n + "),YEAR(A" + n + ")+MONTH(A" + n + "),0)</f></c>"
            "<c r=\"G" + n + "\"><f>B" + n + "*3+C" + n + "</f></c>"
            "<c r=\"H" + n + "\" t=\"str\"><f>A" + n + "&amp;\" \"&amp;E" + n + "</f></c></row>";
  }
  Package package;
  package.Styles = Styles();
  package.AddSheet(QStringLiteral("Sheet1"), Sheet(rows));
  return package.Build();
}

// Every cell's value and the text it shows.
QStringList CellTexts(ThxCustomSpreadSheet& AWorkbook)
{
  QStringList result;
  Table(AWorkbook, 0)->ForEachCell([&](ThxSpreadSheetCell* ACell) {
    const Variant value = ACell->IsFormula() ? ACell->GetFormula()->ActualValue() : ACell->AsVariant();
    result << ACell->GetReference() + u' ' + value.ToString() + u' ' + ACell->DisplayText();
    return true;
  });
  return result;
}

}  // namespace formula_workbook_loads

TEST(XLSXFormulaWorkbookLoads, EveryLoadOnTheWorkersShowsWhatALoadOnOneThreadShows)
{
  if (!hxSpreadSheetFormulaEngine()) GTEST_SKIP() << "no formula engine is installed";
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("formulas.xlsx"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(formula_workbook_loads::FormulaWorkbook(2500));
  }
  const int defaultMin = hxSpreadSheetParallelCalculationMinFormulas();
  hxSpreadSheetSetParallelCalculationMinFormulas(1);
  // The first loads on the workers come before any load on one thread, so that what is built on
  // first use (format tables, kept settings) is built there.
  QStringList first;
  hxSetWorkerThreadLimit(8);
  for (int load = 0; load < 4; ++load) {
    SCOPED_TRACE(load);
    auto workbook = ThxCustomSpreadSheet::Create<ThxSpreadSheet>();
    workbook->LoadFromFile(path);
    auto& engine = *static_cast<ThxSpreadSheetCustomFormulaController*>(workbook->FormulaController().EngineController());
    EXPECT_GT(engine.LastParallelCount(), size_t(engine.FormulaCount()) / 2);
    const QStringList texts = formula_workbook_loads::CellTexts(*workbook);
    if (load == 0)
      first = texts;
    else
      EXPECT_EQ(texts, first);
  }
  hxSetWorkerThreadLimit(1);
  auto serial = ThxCustomSpreadSheet::Create<ThxSpreadSheet>();
  serial->LoadFromFile(path);
  const QStringList serialTexts = formula_workbook_loads::CellTexts(*serial);
  hxSetWorkerThreadLimit(0);
  hxSpreadSheetSetParallelCalculationMinFormulas(defaultMin);
  ASSERT_EQ(serialTexts.size(), 2500 * 8);
  EXPECT_EQ(first, serialTexts);
  // A text turned into a number and added to a number of the General style.
  EXPECT_TRUE(serialTexts.contains(QStringLiteral("E12 40027.5 40027.5"))) << serialTexts.mid(88, 8).join(u'\n').toStdString();
}
