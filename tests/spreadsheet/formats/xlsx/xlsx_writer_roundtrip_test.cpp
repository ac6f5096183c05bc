// Every workbook of the desktop-application corpus that loads is saved and loaded again: cell
// values, formulas, styles, merged cells, names and sheet settings come back equal, and saving
// the loaded copy again gives the same parts.
#include "tests/spreadsheet/formats/xlsx/xlsx_writer_test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace xlsxwritetest;

TEST(XLSXWriterRoundTrip, DesktopWorkbooksSaveAndLoadAgainUnchanged)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) GTEST_SKIP() << "no corpus";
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
