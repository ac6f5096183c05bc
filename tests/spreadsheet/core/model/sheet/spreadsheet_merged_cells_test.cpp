/*
 * Checks how a sheet's merge list adds, finds, visits and deletes merges, and how it widens a
 * rectangle to the merges that the rectangle cuts. Rectangles are given as left, top, right,
 * bottom, while FindCell takes the row before the column.
 */
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"

#include "tests/spreadsheet/core/model/grid_test_support.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

class GridMerges : public ::testing::Test, public TGridFixture {};

TEST_F(GridMerges, AddReplacesIntersectingMerges)
{
  ThxSpreadSheetMergedCellList& merges = Sheet().MergedCells();
  // A single cell is no merge: Add returns null and files nothing.
  EXPECT_EQ(merges.Add(TRect(1, 1, 1, 1)), nullptr);
  EXPECT_EQ(merges.Count(), 0);
  merges.Add(TRect(2, 2, 3, 3));                          // C3:D4
  // Both merges cover C3, so the older one goes entirely and D4 is free again.
  ThxSpreadSheetMergedCell* m = merges.Add(TRect(1, 1, 2, 2));  // B2:C3
  EXPECT_EQ(merges.Count(), 1);
  EXPECT_EQ(merges.FindCell(2, 2), m);
  EXPECT_EQ(merges.FindCell(2, 2), m);
  EXPECT_EQ(merges.FindCell(3, 3), nullptr);
  merges.Clear();
  EXPECT_EQ(merges.FindCell(2, 2), nullptr);
}

TEST_F(GridMerges, ExpandArea)
{
  ThxSpreadSheetMergedCellList& merges = Sheet().MergedCells();
  merges.Add(TRect(0, 3, 1, 5));  // A4:B6
  merges.Add(TRect(3, 3, 4, 5));  // D4:E6
  EXPECT_EQ(merges.ExpandArea(TRect(0, 4, 0, 4)), TRect(0, 3, 1, 5));
  EXPECT_EQ(merges.ExpandArea(TRect(0, 4, 10, 4)), TRect(0, 3, 10, 5));  // A4:B6 is cut by the left edge
  merges.Clear();
  merges.Add(TRect(1, 3, 1, 5));  // B4:B6
  EXPECT_EQ(merges.ExpandArea(TRect(1, 4, 1, 4)), TRect(1, 3, 1, 5));
  merges.Clear();
  merges.Add(TRect(3, 3, 4, 5));
  EXPECT_EQ(merges.ExpandArea(TRect(0, 4, 10, 4)), TRect(0, 4, 10, 4));  // strictly inside: unchanged
}

TEST_F(GridMerges, DeleteEnclosedOnlyAndEnumeratePerRow)
{
  ThxSpreadSheetMergedCellList& merges = Sheet().MergedCells();
  merges.Add(TRect(0, 0, 1, 2));
  merges.Add(TRect(5, 0, 9, 0));
  int visits = 0;
  // The merge spans rows 0 to 2, so it is visited three times.
  merges.EnumCells(TRect(0, 0, 1, 2), [&](ThxSpreadSheetMergedCell*) { ++visits; });
  EXPECT_EQ(visits, 3);
  // With true, only merges wholly inside go: F1:J1 runs to column 9, past the right edge 6.
  merges.DeleteItemsInArea(TRect(0, 0, 6, 5), true);
  EXPECT_EQ(merges.Count(), 1);
  EXPECT_EQ(merges.First()->Area(), TRect(5, 0, 9, 0));
}

}  // namespace
