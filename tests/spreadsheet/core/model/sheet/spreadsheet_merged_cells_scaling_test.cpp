// Many merges added and removed outside the reading state stay fast: the cost per merge must not
// grow with the number of merges already there.
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"

#include "spreadsheet/foundation/spreadsheet_references.h"

#include "tests/spreadsheet/core/model/grid_test_support.h"
#include "tests/test_support.h"

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace {

class GridMergesScaling : public ::testing::Test, public TGridFixture {};

TEST_F(GridMergesScaling, ManyMergesAddAndDeleteInLinearTime)
{
  ThxSpreadSheetMergedCellList& merges = Sheet().MergedCells();
  constexpr int kCount = 20000;
  QElapsedTimer timer;
  timer.start();
  SpreadSheet->BeginUpdate();
  for (int i = 0; i < kCount; ++i) merges.Add(TRect(0, i, 1, i));  // A:B of every row
  // One merge over rows that already hold merges replaces them.
  merges.Add(TRect(0, 100, 3, 199));
  EXPECT_EQ(merges.Count(), kCount - 100 + 1);
  EXPECT_EQ(merges.FindCell(150, 3), merges.Last());
  EXPECT_EQ(merges.FindCell(200, 1), merges.GetItem(100));
  // Removing most of them at once keeps the newest and the ones outside.
  merges.DeleteItemsInArea(TRect(0, 0, 1, kCount - 11), true);
  EXPECT_EQ(merges.Count(), 11);
  EXPECT_EQ(merges.FindCell(kCount - 1, 0)->Area(), TRect(0, kCount - 1, 1, kCount - 1));
  EXPECT_EQ(merges.FindCell(kCount - 20, 0), nullptr);
  SpreadSheet->EndUpdate();
  // Quadratic work would take minutes here (far longer under the sanitizers).
  EXPECT_LT(timer.elapsed(), 20000);
}

TEST_F(GridMergesScaling, WholeColumnAndRowMergesAnswerEveryQueryQuickly)
{
  ThxSpreadSheetMergedCellList& merges = Sheet().MergedCells();
  constexpr int kLastRow = hxSpreadSheetMaxRowIndex;
  QElapsedTimer timer;
  timer.start();
  merges.Add(TRect(0, 0, 1, 1));                                     // A1:B2, replaced by A:B
  ThxSpreadSheetMergedCell* columns = merges.Add(TRect(0, 0, 1, kLastRow));  // A:B
  ThxSpreadSheetMergedCell* small = merges.Add(TRect(3, 4, 4, 5));    // D5:E6
  ThxSpreadSheetMergedCell* row = merges.Add(TRect(6, 9, 16383, 9));  // G10 to the end of row 10
  ASSERT_NE(columns, nullptr);
  EXPECT_EQ(merges.Count(), 3);
  EXPECT_EQ(merges.FindCell(0, 0), columns);
  EXPECT_EQ(merges.FindCell(1, 1), columns);
  EXPECT_EQ(merges.FindCell(kLastRow, 0), columns);
  EXPECT_EQ(merges.FindCell(kLastRow, 1), columns);
  EXPECT_EQ(merges.FindCell(kLastRow, 2), nullptr);
  EXPECT_EQ(merges.FindCell(0, 2), nullptr);
  EXPECT_EQ(merges.FindCell(5, 4), small);
  EXPECT_EQ(merges.FindCell(9, 16383), row);
  EXPECT_EQ(merges.ExpandArea(1, 700000), TRect(0, 0, 1, kLastRow));
  EXPECT_EQ(merges.ExpandArea(TRect(1, 10, 2, 10)), TRect(0, 0, 2, kLastRow));
  EXPECT_EQ(merges.ExpandArea(TRect(2, 4, 3, 4)), TRect(2, 4, 4, 5));
  EXPECT_EQ(Sheet().Dimensions().Bottom, kLastRow);
  EXPECT_EQ(Sheet().Dimensions().Right, 16383);
  // Enumeration still meets a merge once per row of the area, in filing order within a row.
  std::vector<ThxSpreadSheetMergedCell*> met;
  merges.EnumCells(TRect(0, 4, 5, 5), [&](ThxSpreadSheetMergedCell* M) { met.push_back(M); });
  EXPECT_EQ(met, (std::vector<ThxSpreadSheetMergedCell*>{columns, small, columns, small}));
  met.clear();
  merges.EnumCells(TRect(0, 3, 5, 6), [&](ThxSpreadSheetMergedCell* M) { met.push_back(M); });
  EXPECT_EQ(std::count(met.begin(), met.end(), columns), 4);
  EXPECT_EQ(std::count(met.begin(), met.end(), small), 2);
  EXPECT_EQ(met.size(), 6u);
  int visits = 0;
  merges.EnumCells([&](ThxSpreadSheetMergedCell* M) { visits += M == columns; });
  EXPECT_EQ(visits, kLastRow + 1);
  std::vector<ThxSpreadSheetMergedCell*> found;
  merges.Extract(TRect(1, kLastRow, 1, kLastRow), found);
  EXPECT_EQ(found, std::vector<ThxSpreadSheetMergedCell*>{columns});
  EXPECT_TRUE(merges.HasItemsInArea(TRect(1, kLastRow, 1, kLastRow)));
  // A merge over the last row of A:B replaces it.
  ThxSpreadSheetMergedCell* bottom = merges.Add(TRect(1, kLastRow, 2, kLastRow));
  EXPECT_EQ(merges.Count(), 3);
  EXPECT_EQ(merges.FindCell(0, 0), nullptr);
  EXPECT_EQ(merges.FindCell(kLastRow, 2), bottom);
  // Whole columns merged again and again, and split, stay cheap. K:L cuts the merge of row 10.
  for (int i = 0; i < 50; ++i) {
    ThxSpreadSheetMergedCell* m = merges.Add(TRect(10, 0, 11, kLastRow));
    EXPECT_EQ(merges.FindCell(kLastRow, 11), m);
    merges.DeleteItemsInArea(TRect(10, 0, 11, kLastRow), true);
    EXPECT_EQ(merges.FindCell(kLastRow, 11), nullptr);
  }
  EXPECT_EQ(merges.Count(), 2);
  EXPECT_EQ(merges.FindCell(9, 6), nullptr);
  EXPECT_EQ(merges.FindCell(kLastRow, 1), bottom);
  // Filing a whole column under each of its rows took over a second per merge under the sanitizers.
  EXPECT_LT(timer.elapsed(), 3000);
}

}  // namespace
