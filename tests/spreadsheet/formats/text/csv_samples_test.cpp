// Writes sample CSV files and the cell texts another program should read from them, for
// tools/check_csv_with_libreoffice.sh. Runs only when HX_CSV_SAMPLE_DIR names the output folder.
#include "tests/spreadsheet/formats/text/text_test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace texttest;

TEST(CSVSamples, WritesSamplesForOtherPrograms)
{
  const QString folder = qEnvironmentVariable("HX_CSV_SAMPLE_DIR");
  if (folder.isEmpty()) GTEST_SKIP() << "HX_CSV_SAMPLE_DIR is not set";
  ASSERT_TRUE(QDir().mkpath(folder));

  // Rows of cells: a leading "#" makes a number of the rest, "" leaves the cell out.
  const QList<QStringList> sheets[] = {
    {
      {"plain", "a,b", "say \"hi\"", "\"", "12\" pipe"},
      {"line1\r\nline2", "lf\nonly", "", "  blanks around  ", "\ttab"},
      {"007", "1.5", "TRUE", "=1+2", "-"},
      {"#1", "#-2", "#1.5", "#1234567", "#0.001"},
    },
    {
      {"Ωμέγα αβγ", "Привет, мир", "漢字かなカナ", "한국어"},
      {"😀👍🏽 emoji", "עברית", "العربية", "Grüße €"},
      {"", "", "", "last"},
    },
  };
  int number = 0;
  for (const QList<QStringList>& rows : sheets) {
    ++number;
    auto spreadSheet = ThxCustomSpreadSheet::Create();
    ThxSpreadSheetTableView& view = *spreadSheet->ActiveSheetAsTable();
    for (int r = 0; r < int(rows.size()); ++r)
      for (int c = 0; c < int(rows[r].size()); ++c) {
        const QString& text = rows[r][c];
        if (text.isEmpty()) continue;
        if (text.startsWith(u'#')) view.CreateCell(r, c)->SetAsFloat(text.mid(1).toDouble());
        else view.CreateCell(r, c)->SetAsString(text);
      }
    // What a reader should show: the display texts as this program shows them.
    QJsonArray expected;
    for (int r = 0; r < int(rows.size()); ++r) {
      QJsonArray cells;
      for (int c = 0; c < int(rows[r].size()); ++c) {
        ThxSpreadSheetCell* cell = view.GetCell(r, c);
        cells.append(cell ? (cell->DataType() == cdtString ? cell->AsString() : cell->DisplayText()) : QString());
      }
      expected.append(cells);
    }
    const QString base = QDir(folder).filePath(QStringLiteral("sample%1").arg(number));
    QFile csv(base + QStringLiteral(".csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write(Write<ThxSpreadSheetCSVWriter>(*spreadSheet));
    QFile json(base + QStringLiteral(".expected.json"));
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    json.write(QJsonDocument(expected).toJson());
  }
}
