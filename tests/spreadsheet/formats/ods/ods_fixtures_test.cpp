// The checked-in ODS fixtures (tools/make_ods_fixtures.py), opened from disk as a user opens them.
#include "tests/spreadsheet/formats/ods/ods_test_support.h"

#include "platform/core/streams.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"

#include <gtest/gtest.h>

using namespace odstest;

TEST(ODSFixtures, WorkbookOpensWithValuesFormulasStylesAndNames)
{
  auto S = ThxCustomSpreadSheet::Create();
  S->LoadFromFile(SourceDir() + QStringLiteral("/tests/data/ods/workbook.ods"));
  ASSERT_EQ(S->SheetCount(), 2);
  EXPECT_EQ(Table(*S, 0)->Caption(), QStringLiteral("Sales"));
  EXPECT_EQ(Table(*S, 1)->Caption(), QStringLiteral("Notes"));
  struct Expected {
    int Sheet, Row, Column;
    QString Text;
  } cells[] = {
    {0, 0, 0, QStringLiteral("Item")},
    {0, 1, 0, QStringLiteral("Tea")},
    {0, 2, 0, QStringLiteral("Coffee\r\nand milk")},
    {0, 1, 2, QStringLiteral("=B2*2")},
    {0, 2, 2, QStringLiteral("=B3*2")},
    {0, 3, 2, QStringLiteral("=SUM(C2:C3)")},
    {1, 0, 2, QStringLiteral("=Sales!C4+1")},
  };
  for (const Expected& e : cells) EXPECT_EQ(CellText(*S, e.Sheet, e.Row, e.Column), e.Text) << e.Row << "," << e.Column;
  ThxSpreadSheetTableView* sales = Table(*S, 0);
  EXPECT_DOUBLE_EQ(sales->GetCell(1, 1)->AsFloat(), 2.5);
  EXPECT_EQ(sales->GetCell(1, 1)->StyleHandle()->DataFormat()->FormatCode(), QStringLiteral("0.00"));
  ThxSpreadSheetCellStyleHandle* heading = sales->GetCell(0, 0)->StyleHandle();
  EXPECT_TRUE(heading->Font()->Style().Contains(fsBold));
  EXPECT_EQ(heading->Font()->Size(), 14);
  EXPECT_EQ(heading->Brush()->BackgroundColor(), hxRGB(255, 255, 0));
  EXPECT_EQ(sales->Columns().GetItem(0)->Size(), 144);
  EXPECT_EQ(sales->Rows().GetItem(0)->Size(), 48);
  // The styled trailing rows of the producer make no row items.
  EXPECT_EQ(sales->Rows().GetItem(4), nullptr);
  ASSERT_EQ(sales->MergedCells().Count(), 1);
  EXPECT_EQ(sales->MergedCells().First()->Area(), TRect(0, 3, 1, 3));
  EXPECT_EQ(sales->GetPrintArea(), TRect(0, 0, 2, 3));
  ThxSpreadSheetDefinedName* prices = S->DefinedNames().GetItemByName(QStringLiteral("Prices"), nullptr);
  ASSERT_NE(prices, nullptr);
  EXPECT_EQ(prices->Reference(), QStringLiteral("=Sales!$B$2:$B$3"));
  ThxSpreadSheetTableView* notes = Table(*S, 1);
  EXPECT_DOUBLE_EQ(notes->GetCell(0, 0)->AsDateTime(), 45351);
  EXPECT_FALSE(notes->GetCell(0, 1)->AsBoolean());
}

TEST(ODSFixtures, TemplateOpensByContent)
{
  hxFileStream file(SourceDir() + QStringLiteral("/tests/data/ods/template.ots"), hxfmOpenRead);
  QByteArray bytes(file.Size(), Qt::Uninitialized);
  file.ReadBuffer(bytes.data(), bytes.size());
  auto S = Load(bytes);
  ASSERT_EQ(S->SheetCount(), 1);
  EXPECT_DOUBLE_EQ(Table(*S)->GetCell(0, 0)->AsFloat(), 1);
}
