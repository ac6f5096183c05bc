// The stored golden table (format codes times values as another spreadsheet program displays them)
// against our formatting. Rows where we deliberately differ are listed, with the reason, in
// golden_differences.tsv; every other row must match exactly.
#include "spreadsheet/foundation/spreadsheet_number_format.h"
#include "tests/test_support.h"

#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

QString DataDir()
{
  // Without HX_SOURCE_DIR the path is relative to the working directory, so the test then finds
  // its data only when started from the source root.
  const char* source = std::getenv("HX_SOURCE_DIR");
  return QString::fromLocal8Bit(source ? source : ".") + QStringLiteral("/tests/data/number_formats/");
}

// Rows of tab-separated fields, comment lines skipped.
QList<QStringList> ReadRows(const QString& AFileName)
{
  QList<QStringList> rows;
  QFile file(DataDir() + AFileName);
  // An unopened file gives no rows instead of an error. The size check in the test catches that
  // for the golden table; for the differences file it only means that no row counts as listed.
  if (!file.open(QIODevice::ReadOnly))
    return rows;
  const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
  for (const QString& line : lines)
    if (!line.isEmpty() && !line.startsWith(u'#'))
      rows.append(line.split(u'\t'));
  return rows;
}

// Joins format code, type and value. It needs at least three fields, which is why the test checks
// a row's size before calling it.
QString Key(const QStringList& ARow) { return ARow[0] + u'\t' + ARow[1] + u'\t' + ARow[2]; }

QString FormatRow(const QStringList& ARow)
{
  Variant value;
  // Type "n" is a number and "b" a boolean, true only for the exact text TRUE; whatever else
  // stands here is passed as text.
  if (ARow[1] == u"n")
    value = Variant(ARow[2].toDouble());
  else if (ARow[1] == u"b")
    value = Variant(ARow[2] == u"TRUE");
  else
    value = Variant(ARow[2]);
  ThxSpreadSheetCustomFormatSettings settings;
  ThxSpreadSheetNumberFormatResult result;
  hxSpreadSheetFormatValueWithSettings(value, ARow[0], settings, result);
  return result.Text;
}

}  // namespace

TEST(NumberFormatGolden, MatchesTheStoredTableExceptListedDifferences)
{
  const QList<QStringList> table = ReadRows(QStringLiteral("golden_table.tsv"));
  ASSERT_GT(table.size(), 200) << "golden table missing under " << DataDir().toStdString();
  QMap<QString, QStringList> differences;
  for (const QStringList& row : ReadRows(QStringLiteral("golden_differences.tsv"))) {
    ASSERT_GE(row.size(), 5) << row.join(u'|').toStdString();
    differences.insert(Key(row), row);
  }
  int matched = 0;
  for (const QStringList& row : table) {
    ASSERT_EQ(row.size(), 4) << row.join(u'|').toStdString();
    const QString ours = FormatRow(row);
    auto difference = differences.constFind(Key(row));
    if (difference != differences.constEnd()) {
      // A listed row must still differ from the stored text, so an entry that is no longer needed
      // fails here until it is removed from the list.
      EXPECT_NE(row[3], difference.value()[3]) << "listed difference now matches: " << Key(row).toStdString();
      EXPECT_EQ(ours, difference.value()[3]) << Key(row).toStdString() << " (" << difference.value()[4].toStdString() << ")";
      continue;
    }
    if (ours == row[3])
      ++matched;
    else  // one line, in the form of golden_differences.tsv
      ADD_FAILURE() << "unlisted difference:\n" << (Key(row) + u'\t' + ours + QStringLiteral("\t(theirs: ") + row[3] + u')').toStdString();
  }
  // Listed rows are not counted, so the list of differences cannot grow until hardly any row is
  // compared with the stored text.
  EXPECT_GT(matched, 150);
}
