// The workbook's date system read from XLSX: dates are shown, formatted by TEXT(), taken apart by
// the date functions, typed and saved in that system.
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_test_support.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_writer_test_support.h"

#include <gtest/gtest.h>

using namespace xlsxtest;

namespace {
// One sheet: A1 the serial with the format "yyyy-mm-dd", B1 TEXT() of it, C1 to E1 YEAR, MONTH and
// DAY of it, F1 DATE(2020,3,1) and G1 a date typed as text after loading.
QByteArray DatePackage(bool A1904, const QByteArray& ASerial)
{
  Package package;
  if (A1904) package.WorkbookBefore = "<workbookPr date1904=\"1\"/>";
  package.Styles = QByteArray("<styleSheet ") + MainNs + ">"
    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd\"/></numFmts>"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
    "<borders count=\"1\"><border/></borders>"
    "<cellStyleXfs count=\"1\"><xf/></cellStyleXfs>"
    "<cellXfs count=\"2\"><xf/><xf numFmtId=\"164\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
  package.AddSheet(QStringLiteral("S"), Sheet("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>" + ASerial + "</v></c>"
                                              "<c r=\"B1\"><f>TEXT(A1,\"yyyy-mm-dd\")</f></c><c r=\"C1\"><f>YEAR(A1)</f></c>"
                                              "<c r=\"D1\"><f>MONTH(A1)</f></c><c r=\"E1\"><f>DAY(A1)</f></c>"
                                              "<c r=\"F1\"><f>DATE(2020,3,1)</f></c></row>"));
  return package.Build();
}
}  // namespace

TEST(XLSXDateSystem, DatesFollowTheWorkbooksSystem)
{
  // The same calendar dates in both systems, as LibreOffice shows them.
  const struct {
    bool Is1904;
    const char* Serial;
    const char* Shown;
    int Year, Month, Day;
    double March2020;  // DATE(2020,3,1)
  } cases[] = {
    {false, "43891", "2020-03-01", 2020, 3, 1, 43891},
    {true, "42429", "2020-03-01", 2020, 3, 1, 42429},
    {true, "0", "1904-01-01", 1904, 1, 1, 42429},
    {true, "1", "1904-01-02", 1904, 1, 2, 42429},
    {false, "61", "1900-03-01", 1900, 3, 1, 43891},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(std::string(item.Is1904 ? "1904 " : "1900 ") + item.Serial);
    auto spreadSheet = Load(DatePackage(item.Is1904, item.Serial));
    ASSERT_EQ(spreadSheet->OptionsView().ActualDateTimeSystem(), item.Is1904 ? dts1904 : dts1900);
    ThxSpreadSheetTableView* view = Table(*spreadSheet, 0);
    EXPECT_EQ(view->GetCell(0, 0)->DisplayText(), QString::fromLatin1(item.Shown));
    EXPECT_EQ(view->GetCell(0, 1)->DisplayText(), QString::fromLatin1(item.Shown));
    EXPECT_DOUBLE_EQ(view->GetCell(0, 2)->AsFormula()->ActualValue().ToDouble(), item.Year);
    EXPECT_DOUBLE_EQ(view->GetCell(0, 3)->AsFormula()->ActualValue().ToDouble(), item.Month);
    EXPECT_DOUBLE_EQ(view->GetCell(0, 4)->AsFormula()->ActualValue().ToDouble(), item.Day);
    EXPECT_DOUBLE_EQ(view->GetCell(0, 5)->AsFormula()->ActualValue().ToDouble(), item.March2020);

    // A date typed into a cell is a serial of the workbook's system.
    ThxSpreadSheetCell* typed = view->CreateCell(1, 0);
    typed->SetText(QStringLiteral("2020-03-01"));
    EXPECT_DOUBLE_EQ(typed->AsFloat(), item.March2020);

    // Saved, the workbook keeps its system and its serials; read back, it shows the same.
    const QByteArray saved = xlsxwritetest::Save(*spreadSheet);
    const QString workbook = xlsxwritetest::Part(saved, QStringLiteral("xl/workbook.xml"));
    EXPECT_EQ(workbook.contains(QStringLiteral("date1904=\"true\"")) || workbook.contains(QStringLiteral("date1904=\"1\"")), item.Is1904)
      << workbook.toStdString();
    EXPECT_TRUE(xlsxwritetest::Part(saved, QStringLiteral("xl/worksheets/sheet1.xml"))
                  .contains(QStringLiteral("<v>%1</v>").arg(QString::fromLatin1(item.Serial))));
    auto reloaded = Load(saved);
    EXPECT_EQ(Table(*reloaded, 0)->GetCell(0, 0)->DisplayText(), QString::fromLatin1(item.Shown));
  }
}
