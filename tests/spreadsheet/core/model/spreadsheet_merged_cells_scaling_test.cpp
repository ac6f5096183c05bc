// Many merges added and removed outside the reading state stay fast: the cost per merge must not
// grow with the number of merges already there.
#include "spreadsheet/core/model/spreadsheet_merged_cells.h"

#include "tests/spreadsheet/core/model/grid_test_support.h"
#include "tests/test_support.h"

#include <QElapsedTimer>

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

}  // namespace
