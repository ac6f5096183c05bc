// XLSX files as other programs write them (fixtures in tests/data/xlsx_peers, written by openpyxl
// and LibreOffice): each loads with its values and formulas, saves, and the saved file reads back
// here and in openpyxl (formulas and cached values) or python3-xlrd.
#include "platform/core/streams.h"
#include "spreadsheet/core/io/spreadsheet_format_utilities.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_rules.h"
#include "spreadsheet/core/model/protection/spreadsheet_protection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/formats/xls/xls_format.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_test_support.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_writer_test_support.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {
using formattest::Table;

QByteArray PeerFixture(const QString& AName) { return ReadFileBytes(SourceDir() + QStringLiteral("/tests/data/xlsx_peers/") + AName); }
}  // namespace

TEST(XLSXPeerFiles, OpenpyxlTextsAndItsEmptyWorkbookProtection)
{
  // openpyxl writes an empty workbookProtection into every file, and texts with line ends and tabs.
  std::unique_ptr<ThxCustomSpreadSheet> spreadSheet = xlsxtest::Load(PeerFixture(QStringLiteral("openpyxl_texts.xlsx")));
  EXPECT_FALSE(spreadSheet->OptionsProtection().Protected());
  ThxSpreadSheetTableView* sheet = Table(*spreadSheet, 0);
  const QString texts[] = {QStringLiteral("_x0041\nend"), QStringLiteral("tab\there"), QStringLiteral("line1\r\nline2")};
  for (int row = 0; row < 3; ++row) EXPECT_EQ(sheet->GetCell(row, 0)->AsString(), texts[row]);

  // Saved as XLSX the texts keep their line ends and tabs as characters, which openpyxl reads back.
  const QByteArray package = xlsxwritetest::Save(*spreadSheet);
  EXPECT_TRUE(xlsxwritetest::Part(package, QStringLiteral("xl/sharedStrings.xml")).contains(QStringLiteral("<t xml:space=\"preserve\">_x0041\nend</t>")));
  EXPECT_EQ(xlsxtest::Load(package)->ActiveSheetAsTable()->GetCell(0, 0)->AsString(), texts[0]);
  const std::optional<QString> openpyxl = RunPythonOnFile(QStringLiteral("openpyxl"),
                                                          QStringLiteral("ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                                                         "print(repr([ws.cell(r, 1).value for r in range(1, 5)]))\n"),
                                                          package, QStringLiteral("xlsx"));
  // Saved as XLS the workbook is not encrypted: xlrd opens it.
  hxMemoryStream xls;
  hxSpreadSheetSaveToStream(*spreadSheet, xls, hxSpreadSheetFormatClass<ThxSpreadSheetXLSFormat>());
  const std::optional<QString> xlrd = RunPythonOnFile(QStringLiteral("xlrd"),
                                                      QStringLiteral("s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                                                     "print(repr(s.col_values(0)))\n"),
                                                      xls.Data(), QStringLiteral("xls"));
  if (!openpyxl || !xlrd) GTEST_SKIP() << "no openpyxl or xlrd";
  EXPECT_EQ(*openpyxl, QStringLiteral("['_x0041\\nend', 'tab\\there', 'line1\\r\\nline2', 42]\n"));
  EXPECT_EQ(*xlrd, QStringLiteral("['_x0041\\nend', 'tab\\there', 'line1\\r\\nline2', 42.0]\n"));
}

