/*
 * Exercises the row and column collections of a sheet: adding sizes up into positions and
 * distances, resizing, freezing, shifting and walking cells. The size tests change single items
 * made with CreateItem and compare the sums with multiples of the default size.
 */
#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"

#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "tests/spreadsheet/core/model/grid_test_support.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

class GridItems : public ::testing::Test, public TGridFixture {};

TEST_F(GridItems, SizeArithmeticWithHiddenRuns)
{
  ThxSpreadSheetTableColumns& columns = Sheet().Columns();
  const int d = columns.DefaultSize();
  // A position adds up the sizes before the index, while a distance includes both ends: 0 to 9 is
  // ten columns.
  EXPECT_EQ(columns.GetPosition(10), 10 * d);
  EXPECT_EQ(columns.GetDistance(0, 9), 10 * d);
  columns.CreateItem(3)->SetVisible(false);
  columns.CreateItem(4)->SetSize(0);
  // Columns 3 and 4 both drop out, one hidden and one of size 0, which leaves 10 - 2 = 8 default
  // sizes.
  EXPECT_EQ(columns.GetDistance(0, 9), 8 * d);
  EXPECT_EQ(columns.GetPosition(5), 3 * d);
  EXPECT_EQ(columns.GetNextVisibleItemIndex(2, true), 5);
  EXPECT_EQ(columns.GetNextVisibleItemIndex(5, false), 2);
  // Hidden counts out; visible with size 0 still counts, yet is not "visible".
  EXPECT_EQ(columns.CountVisibleItems(0, 9), 9);
  EXPECT_FALSE(columns.IsItemVisible(4));
  // Far indexes are limited to one past the last row and summed without overflow.
  EXPECT_EQ(Sheet().Rows().GetDistance(0, 2147483647), qint64(1048577) * Sheet().Rows().DefaultSize());
}

TEST_F(GridItems, ShowingAZeroSizedItemGivesDefaultSizeAndSizingShows)
{
  ThxSpreadSheetTableItem* item = Sheet().Rows().CreateItem(2);
  item->SetSize(0);
  item->SetVisible(false);
  // Shown with size 0 the row would still be unseen, so it goes back to the default size.
  item->SetVisible(true);
  EXPECT_TRUE(item->DefaultSize());
  EXPECT_EQ(item->Size(), Sheet().Rows().DefaultSize());
  item->SetVisible(false);
  item->SetSize(33);
  EXPECT_TRUE(item->Visible());
  EXPECT_EQ(item->Size(), 33);
}

TEST_F(GridItems, ResizeItemAcrossNeighboursAndHiddenRuns)
{
  ThxSpreadSheetTableColumns& columns = Sheet().Columns();
  const int d = columns.DefaultSize();
  // Column 5 gives up its whole d, and the remaining 10 come off column 4.
  columns.ResizeItem(5, -(d + 10));
  EXPECT_EQ(columns.GetItemSize(5), 0);
  EXPECT_EQ(columns.GetItemSize(4), d - 10);
  columns.CreateItem(8)->SetVisible(false);
  columns.CreateItem(9)->SetVisible(false);
  // With 8 and 9 hidden, the 25 go to the last column of the hidden run, which grows from 0.
  columns.ResizeItem(7, 25);
  EXPECT_EQ(columns.GetItemSize(9), 25);
  EXPECT_EQ(columns.GetItemSize(8), 0);
  EXPECT_EQ(columns.GetItemSize(7), d);
}

TEST_F(GridItems, FrozenSeparatorIsAddedAfterTheFrozenRow)
{
  Sheet().FreezePanes(2, -1);
  ThxSpreadSheetTableRows& rows = Sheet().Rows();
  const int d = rows.DefaultSize();
  // The separator's width less one is added behind frozen row 2, so row 2 keeps its position and
  // row 3 moves.
  const int extra = SpreadSheet->OptionsView().FrozenPaneSeparatorWidth() - 1;
  EXPECT_EQ(rows.GetPosition(2), 2 * d);
  EXPECT_EQ(rows.GetPosition(3), 3 * d + extra);
}

TEST_F(GridItems, ColumnShiftMovesItsCells)
{
  ThxSpreadSheetCell* a = Sheet().CreateCell(0, 2);
  ThxSpreadSheetCell* b = Sheet().CreateCell(4, 2);
  Sheet().Columns().ShiftIndexes(2, 1);
  // Equal pointers show that the cells themselves moved and were not made anew.
  EXPECT_EQ(Sheet().GetCell(0, 3), a);
  EXPECT_EQ(Sheet().GetCell(4, 3), b);
  EXPECT_EQ(Sheet().GetCell(0, 2), nullptr);
}

TEST_F(GridItems, ForEachCellWalksInBothDirections)
{
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) Sheet().CreateCell(r, c)->SetAsInteger(r * 3 + c);
  std::vector<int> forward, backward;
  // TRect takes left, top, right, bottom: columns 1 to 2 and rows 0 to 2, so row 0 yields 1 and 2.
  Sheet().Rows().ForEachCell(TRect(1, 0, 2, 2), [&](ThxSpreadSheetCell* C) { forward.push_back(C->AsInteger()); return true; });
  Sheet().Rows().ForEachCell(TRect(1, 0, 2, 2), [&](ThxSpreadSheetCell* C) { backward.push_back(C->AsInteger()); return true; }, false, false);
  EXPECT_EQ(forward, (std::vector<int>{1, 2, 4, 5, 7, 8}));
  EXPECT_EQ(backward, (std::vector<int>{8, 7, 5, 4, 2, 1}));
}

}  // namespace
