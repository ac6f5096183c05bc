// The cell look-up the formula engine reads through: it must find exactly the cells GetCell finds,
// whether the rows and cells are dense (found by position) or have gaps.
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"

#include "tests/spreadsheet/core/model/grid_test_support.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

class TableViewCellData : public ::testing::Test, public TGridFixture {
protected:
  // Every position of a small window (and just outside the sheet) agrees with GetCell.
  void ExpectSameAsGetCell(const char* AStage)
  {
    const IhxSpreadSheetViewData& AData = Sheet();
    for (int ARow = -1; ARow <= 12; ++ARow)
      for (int AColumn = -1; AColumn <= 8; ++AColumn)
        EXPECT_EQ(AData.GetCellData(ARow, AColumn), static_cast<const IhxSpreadSheetCellData*>(Sheet().GetCell(ARow, AColumn)))
            << AStage << " at row " << ARow << ", column " << AColumn;
  }
};

TEST_F(TableViewCellData, FindsTheCellsOfDenseAndSparseRows)
{
  for (int ARow = 0; ARow < 3; ++ARow)
    for (int AColumn = 0; AColumn < 4; ++AColumn) Sheet().CreateCell(ARow, AColumn)->SetAsFloat(ARow * 10 + AColumn);
  ExpectSameAsGetCell("dense block");

  // A row with gaps between its cells, a missing row before the next one, a row without cells.
  Sheet().CreateCell(3, 1)->SetAsFloat(31);
  Sheet().CreateCell(3, 3)->SetAsFloat(33);
  Sheet().CreateCell(5, 6)->SetAsFloat(56);
  Sheet().Rows().CreateItem(7);
  Sheet().CreateCell(9, 0)->SetAsFloat(90);
  ExpectSameAsGetCell("gaps");
  EXPECT_EQ(Sheet().GetCellData(3, 2), nullptr);
  EXPECT_EQ(Sheet().GetCellData(4, 0), nullptr);
  ASSERT_NE(Sheet().GetCellData(5, 6), nullptr);
  EXPECT_EQ(Sheet().GetCellData(5, 6)->GetValue().ToDouble(), 56);

  // Dropping a row shifts the positions of the rows after it.
  Sheet().Rows().DeleteItem(1);
  ExpectSameAsGetCell("a row deleted");
  EXPECT_EQ(Sheet().GetCellData(1, 0), nullptr);
  ASSERT_NE(Sheet().GetCellData(2, 3), nullptr);
  EXPECT_EQ(Sheet().GetCellData(2, 3)->GetValue().ToDouble(), 23);
}

}  // namespace
