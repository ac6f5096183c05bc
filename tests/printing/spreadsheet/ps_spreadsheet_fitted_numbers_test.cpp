// A workbook opened from disk prints every number whole, shortened or as "#" inside its own cell,
// as the screen shows it: in the report's items, on the page painted through the painter canvas
// and in the exported PDF; never a number cut or run into its neighbour.
#include "printing/pdf/pdf_export.h"
#include "printing/spreadsheet/ps_spreadsheet_link.h"
#include "printing/spreadsheet/ps_spreadsheet_report_cells.h"
#include "tests/printing/pdf/pdf_test_support.h"
#include "tests/test_support.h"

#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The item of sheet cell (row, column), counted from 0, in the built report (headings included).
const ThxReportCellSSString* ItemOf(const ThxReportCells& ACells, int ARow, int AColumn)
{
  for (int r = 0; r < ACells.Cells().CellCount(); ++r) {
    const ThxReportCell* row = ACells.Cells().Cells(r);
    for (int i = 0; i < row->DataItemCount(); ++i) {
      const auto* item = dynamic_cast<const ThxReportCellSSString*>(row->DataItems(i));
      if (item && item->RealRow == ARow + 1 && item->RealCol == AColumn + 1) return item;
    }
  }
  return nullptr;
}

bool AllHashes(const QString& AText) { return !AText.isEmpty() && AText.count(u'#') == AText.size(); }

}  // namespace

TEST(SpreadSheetFittedNumbers, AnOpenedWorkbookPrintsNumbersWholeShortenedOrAsHashes)
{
  for (const char* file : {"narrow_columns.xlsx", "narrow_columns.ods"}) {
    SCOPED_TRACE(file);
    std::unique_ptr<ThxCustomSpreadSheet> book = ThxCustomSpreadSheet::Create();
    book->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/fitted_numbers/") + QLatin1String(file));
    ThxSpreadSheetReportLnk link;
    link.SetSpreadSheet(book.get(), QStringLiteral("hxSpreadSheet1"));
    link.ReportTitle.Mode = tmNone;
    link.RebuildReport();
    ASSERT_NE(link.ReportCells(), nullptr);
    const ThxReportCells& cells = *link.ReportCells();
    auto text = [&](int ARow, int AColumn) {
      const ThxReportCellSSString* item = ItemOf(cells, ARow, AColumn);
      return item ? item->Text : QStringLiteral("(none)");
    };
    // The screen's texts at the same widths (see the painting test of the same workbook).
    EXPECT_EQ(text(0, 0), QStringLiteral("1E+07"));
    EXPECT_EQ(text(0, 1), QStringLiteral("12345678"));
    EXPECT_EQ(text(1, 0), QStringLiteral("6E+10"));
    EXPECT_EQ(text(1, 1), QStringLiteral("6.1857E+10"));
    EXPECT_EQ(text(2, 1), QStringLiteral("-1234567.89"));
    EXPECT_TRUE(AllHashes(text(3, 0)) || text(3, 0) == QStringLiteral("39.48%")) << text(3, 0).toStdString();
    EXPECT_TRUE(AllHashes(text(4, 0))) << text(4, 0).toStdString();
    EXPECT_TRUE(AllHashes(text(5, 1))) << text(5, 1).toStdString();
    EXPECT_EQ(text(5, 2), QStringLiteral("12,345,678.50"));
    EXPECT_EQ(text(6, 0), QStringLiteral("A label wider than its cell"));
    EXPECT_EQ(text(1, 3), QStringLiteral("10.00"));
    EXPECT_EQ(text(2, 3), QStringLiteral("2.50"));
    // A fitted number does not spill: its text stays in its own item.
    for (int row = 0; row < 6; ++row)
      for (int column = 0; column < 3; ++column) {
        const ThxReportCellSSString* item = ItemOf(cells, row, column);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->TextExtentLeft, 0) << row << "," << column;
        EXPECT_EQ(item->TextExtentRight, 0) << row << "," << column;
      }

    // The PDF: the shortened texts and "###", the merged areas' values whole in their width, and
    // no number cut short.
    // HX_PRINT_FIXTURE_DIR keeps the PDFs, to lay them beside another program's.
    QTemporaryDir dir;
    const QString keep = QString::fromLocal8Bit(std::getenv("HX_PRINT_FIXTURE_DIR"));
    const QString pdf = (keep.isEmpty() ? dir.path() : keep) + QLatin1Char('/') + QLatin1String(file) + QStringLiteral(".pdf");
    hxPSPDFExportToFile(link, pdf, ThxPSPDFExportOptions());
    hxExpectQpdfClean(pdf);
    const ThxToolResult layout = hxRunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!layout.Found) continue;
    const QString page = layout.Output;
    for (const char* shown : {"1E+07", "12345678", "6E+10", "61857258123", "-1E+06", "-1234567.89", "-1234567.891", "39.48%",
                              "2020-01-01", "12,345,678.50", "###", "1.23457E+12", "61,857,258,123.45", "10.00", "2.50"})
      EXPECT_TRUE(page.contains(QLatin1String(shown))) << shown << "\n" << page.toStdString();
    // Every number-like word on the page is one of the values' whole or shortened texts, a
    // heading's row number, or hashes (a turned number fitted to its room as on screen).
    const QStringList allowed = {"12345678", "1E+07", "61857258123", "6.1857E+10", "6E+10", "61,857,258,123.45", "-1E+06", "-1234567.89", "-1234567.891", "39.48%",
                                 "2020-01-01", "12,345,678.50", "1.23457E+12", "1", "10.00", "2.50", "12345678.9", "12345679",
                                 "1.2E+07", "1.23E+07", "1.235E+07", "-1.2345E-05", "-1.23E-05", "-1E-05", "-1.2E-05", "-1.235E-05"};
    const QRegularExpression word(QStringLiteral("\\S+"));
    for (auto it = word.globalMatch(page); it.hasNext();) {
      const QString w = it.next().captured();
      if (!w.contains(QRegularExpression(QStringLiteral("[0-9]")))) continue;
      if (AllHashes(w) || allowed.contains(w) || w.toInt() > 0) continue;
      ADD_FAILURE() << "a cut or unexpected number on the page: " << w.toStdString() << "\n" << page.toStdString();
    }
    // A10 and B10 are turned upright in a row 0.6" tall (where the reader keeps the turn: the
    // ODS reader does not read cell rotations): printed turned, fitted to the row's height (not
    // to the narrow width, which gave "1E+07"), each inside its row.
    const ThxSpreadSheetCell* a10 = book->ActiveSheetAsTable()->GetCell(9, 0);
    ASSERT_NE(a10, nullptr);
    if (a10->StyleHandle()->TextAngle() != 90) continue;
    const ThxToolResult boxes = hxRunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpression box(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)<"));
    QStringList turned;
    for (auto it = box.globalMatch(boxes.Output); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      const double width = m.captured(3).toDouble() - m.captured(1).toDouble(), height = m.captured(4).toDouble() - m.captured(2).toDouble();
      if (height <= 2 * width) continue;
      turned << m.captured(5);
      EXPECT_LE(height, 0.6 * 72 + 1) << m.captured(5).toStdString();
    }
    turned.sort();
    EXPECT_EQ(turned, QStringList({"-1.23E-05", "1.23E+07"}));
  }
}

TEST(SpreadSheetFittedNumbers, ADefaultWidthColumnPrintsEightDigitsAsTheScreenShowsThem)
{
  // The workbook of the screen's test of the same name: eight digits whole, nine shortened.
  std::unique_ptr<ThxCustomSpreadSheet> book = ThxCustomSpreadSheet::Create();
  book->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/fitted_numbers/default_width.xlsx"));
  ThxSpreadSheetReportLnk link;
  link.SetSpreadSheet(book.get(), QStringLiteral("hxSpreadSheet1"));
  link.ReportTitle.Mode = tmNone;
  link.RebuildReport();
  ASSERT_NE(link.ReportCells(), nullptr);
  const char* expected[] = {"12345678", "99999999", "1.23E+08"};
  for (int row = 0; row < 3; ++row) {
    const ThxReportCellSSString* item = ItemOf(*link.ReportCells(), row, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Text, QLatin1String(expected[row])) << row;
  }
}
