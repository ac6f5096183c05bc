// Every workbook of the desktop-application corpus that loads is saved and loaded again: cell
// values, formulas, styles, merged cells, names and sheet settings come back equal, and saving
// the loaded copy again gives the same parts.
#include "tests/spreadsheet/formats/xlsx/xlsx_writer_test_support.h"

#include "platform/core/xml_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace xlsxwritetest;

TEST(XLSXWriterRoundTrip, DesktopWorkbooksSaveAndLoadAgainUnchanged)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  const QDir dir(corpus + QStringLiteral("/xlsx-excel"));
  const QStringList files = dir.entryList({QStringLiteral("*.xlsx"), QStringLiteral("*.xlsm")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  int checked = 0;
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::unique_ptr<ThxCustomSpreadSheet> original;
    try {
      original = xlsxtest::Load(file.readAll());
    } catch (const EhxException&) {
      continue;  // the reader's tests cover files that do not load
    }
    QByteArray package;
    try {
      package = Save(*original);
    } catch (const EhxException& E) {
      ADD_FAILURE() << "save failed: " << E.Message().toStdString();
      continue;
    }
    // Saving packs the sheets first, so the saved state is described after the save.
    const QString expected = WorkbookText(*original);
    std::unique_ptr<ThxCustomSpreadSheet> loaded;
    try {
      loaded = xlsxtest::Load(package);
    } catch (const EhxException& E) {
      ADD_FAILURE() << "the saved file does not load: " << E.Message().toStdString();
      continue;
    }
    const QString actual = WorkbookText(*loaded);
    EXPECT_TRUE(actual == expected) << TextDiff(expected, actual);
    // A second save of the copy writes the same worksheets. (Reading a page setup makes the
    // scale mode "adjust to scale" from the default one, which the file then says.)
    const QByteArray again = Save(*loaded);
    for (int i = 0; i < loaded->SheetCount(); ++i) {
      const QString part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1);
      const QString adjust = QStringLiteral("<pageSetUpPr fitToPage=\"false\"/>");
      const QString first = Part(package, part).remove(adjust), second = Part(again, part).remove(adjust);
      qsizetype at = 0;
      while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
      EXPECT_TRUE(first == second) << part.toStdString() << " differs at " << at << ": " << first.mid(at - 80, 200).toStdString()
                                   << "\n  now: " << second.mid(at - 80, 200).toStdString();
    }
    ++checked;
  }
  EXPECT_GT(checked, 300);
  RecordProperty("workbooks", checked);
}

// A sheet part larger than the size from which the XML is parsed beside the reader's work (and
// inflated ahead of the parser) opens from disk with every cell it was saved with.
TEST(XLSXWriterRoundTrip, ALargeSheetOpensFromDiskWithEveryCell)
{
  auto original = ThxCustomSpreadSheet::Create();
  auto* sheet = static_cast<ThxSpreadSheetTableView*>(original->SheetCount() > 0 ? original->Sheet(0) : original->AddSheet());
  original->BeginUpdate();
  for (int row = 0; row < 6000; ++row) {
    sheet->CreateCell(row, 0)->SetAsFloat(row * 0.25 - 7);
    sheet->CreateCell(row, 1)->SetAsInteger(row * 3);
    sheet->CreateCell(row, 2)->SetAsString(QStringLiteral("text %1 \u00e9").arg(row % 700));
    sheet->CreateCell(row, 3)->SetAsBoolean(row % 3 == 0);
    sheet->CreateCell(row, 4)->SetAsString(QStringLiteral("unique <%1> & more").arg(row));
    sheet->CreateCell(row, 5)->SetAsFloat(1e6 / (row + 1));
    sheet->CreateCell(row, 6)->SetAsString(QStringLiteral("=A%1*2").arg(row + 1));
  }
  original->EndUpdate();
  const QByteArray package = Save(*original);
  ASSERT_GE(Part(package, QStringLiteral("xl/worksheets/sheet1.xml")).toUtf8().size(), ThxXmlReader::kThreadedReadSize);
  const QString expected = WorkbookText(*original);

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("large.xlsx"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(package) == package.size());
  file.close();
  auto loaded = ThxCustomSpreadSheet::Create();
  loaded->LoadFromFile(path);
  const QString actual = WorkbookText(*loaded);
  EXPECT_TRUE(actual == expected) << TextDiff(expected, actual);
}
