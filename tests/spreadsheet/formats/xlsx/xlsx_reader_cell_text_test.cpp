// Cell references, indexes and values are read straight from the part's bytes when they have the
// usual shape; every other spelling goes through the text readers. Both must give the same cells.
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "tests/spreadsheet/formats/xlsx/xlsx_test_support.h"

#include <gtest/gtest.h>

using namespace xlsxtest;

// Every spelling sits in one workbook, and the table further down names the cell each must give,
// so a reference, index or value taken straight from the bytes and one that took the slower way
// are held to the same result.
TEST(XLSXReaderCellText, UsualAndUnusualSpellingsGiveTheSameCells)
{
  // The second shared string is the UTF-8 form of two characters beyond ASCII. In E1 the literal
  // is split before the 7, because a hex escape takes as many hex digits as follow and would
  // swallow it.
  Package package;
  package.SharedStrings = QByteArray("<sst ") + MainNs + "><si><t>shared</t></si><si><t>\xc3\xa9\xe2\x82\xac</t></si></sst>";
  package.AddSheet(QStringLiteral("S"), Sheet(
    "<row r=\"1\"><c r=\"A1\"><v> 12 </v></c><c r=\"B1\"><v>+1.5</v></c><c r=\"C1\"><v>1e999</v></c>"
    "<c r=\"D1\"><v>_x0031_2</v></c><c r=\"E1\"><v>\xc2\xa0" "7</v></c><c r=\"F1\" t=\"s\"><v> 0 </v></c>"
    "<c r=\"G1\" t=\"b\"><v>true</v></c><c r=\"H1\" t=\"b\"><v> 0 </v></c><c r=\"i1\"><v>3</v></c>"
    "<c r=\"J1\" t=\"n\"><v>2.5</v></c><c r=\"L1\"><v>12a</v></c><c r=\"M1\" t=\"s\"><v>1</v></c><c r=\"AAA1\"><v>4</v></c></row>"
    "<row r=\" 3 \"><c><v>9</v></c><c r=\"$C$3\"><v>6</v></c></row>"
    "<row r=\"1048576\"><c r=\"XFD1048576\"><v>5</v></c></row>"));
  auto spreadSheet = Load(package.Build());
  auto* view = static_cast<ThxSpreadSheetTableView*>(spreadSheet->Sheet(0));

  // Rows and columns count from 0. AAA is 676 + 26 + 1 = 703, so column 702, and XFD is 24 * 676 +
  // 6 * 26 + 4 = 16384, so column 16383. The cell without a reference in row 3 starts that row at
  // column 0.
  const struct {
    int Row, Column;
    ThxSpreadSheetCellDataType Type;  // cdtFloat: any number
    const char* Text;                 // the string, or the number as text
  } cases[] = {
    {0, 0, cdtFloat, "12"},       {0, 1, cdtFloat, "1.5"},    {0, 2, cdtError, "#NUM!"},  // beyond a double
    {0, 3, cdtFloat, "12"},       {0, 4, cdtFloat, "7"},      {0, 5, cdtString, "shared"}, {0, 6, cdtBoolean, "1"},
    {0, 7, cdtBoolean, "0"},      {0, 8, cdtFloat, "3"},      {0, 9, cdtFloat, "2.5"},     {0, 11, cdtString, "12a"},
    {0, 12, cdtString, "\xc3\xa9\xe2\x82\xac"},               {0, 702, cdtFloat, "4"},     {2, 0, cdtFloat, "9"},
    {2, 2, cdtFloat, "6"},        {1048575, 16383, cdtFloat, "5"},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(testing::Message() << item.Row << ',' << item.Column);
    ThxSpreadSheetCell* cell = view->GetCell(item.Row, item.Column);
    // A missing cell ends the whole test here, since the checks below go through the pointer.
    ASSERT_NE(cell, nullptr);
    if (item.Type == cdtFloat) {
      ASSERT_TRUE(cell->IsNumericValue());
      EXPECT_DOUBLE_EQ(cell->AsFloat(), QByteArray(item.Text).toDouble());
    } else if (item.Type == cdtError) {
      ASSERT_EQ(cell->DataType(), cdtError);
      EXPECT_EQ(cell->AsString(), QString::fromUtf8(item.Text));
    } else if (item.Type == cdtBoolean) {
      ASSERT_EQ(cell->DataType(), cdtBoolean);
      EXPECT_EQ(cell->AsBoolean(), item.Text[0] == '1');
    } else {
      ASSERT_EQ(cell->DataType(), cdtString);
      EXPECT_EQ(cell->AsString(), QString::fromUtf8(item.Text));
    }
  }
}
