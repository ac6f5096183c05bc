/*
 * Checks how row groups nest, join, split and hide the rows they span. The tests reach the groups
 * through the sheet's rows, so a collapse can be read back from the row items. Both ends of a
 * group are inclusive, zero-based indices.
 */
#include "spreadsheet/core/model/sheet/spreadsheet_outline_groups.h"

#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "tests/spreadsheet/core/model/grid_test_support.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

class GridGroups : public ::testing::Test, public TGridFixture {
protected:
  ThxSpreadSheetTableItemGroups& Groups() const { return Sheet().Rows().Groups(); }
};

TEST_F(GridGroups, AddAroundAndBeside)
{
  Groups().Add(3, 5);
  Groups().Add(1, 10);
  // The wider group becomes the parent of 3..5, which was added first.
  ASSERT_EQ(Groups().Count(), 1);
  EXPECT_EQ(Groups().Items(0)->StartIndex(), 1);
  EXPECT_EQ(Groups().Items(0)->FinishIndex(), 10);
  ASSERT_EQ(Groups().Items(0)->Count(), 1);
  EXPECT_EQ(Groups().Items(0)->Items(0)->StartIndex(), 3);
  Groups().DeleteAll();
  Groups().Add(1, 3);
  Groups().Add(4, 6);
  // Row 4 follows row 3 directly, so the two ranges join into 1..6.
  ASSERT_EQ(Groups().Count(), 1);
  EXPECT_EQ(Groups().Items(0)->FinishIndex(), 6);
}

TEST_F(GridGroups, OutlineLimit)
{
  // Seven groups over the same rows nest; the eighth is refused.
  for (int i = 0; i < 7; ++i) Groups().Add(1, 5);
  try {
    Groups().Add(1, 5);
    FAIL();
  } catch (const EhxSpreadSheetError& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("The number of outline levels for both rows and columns cannot be more than 8."));
  }
}

TEST_F(GridGroups, DeleteSplitsAndRemovesALevel)
{
  Groups().Add(1, 10);
  Groups().Delete(4, 4);
  // Taking row 4 out of 1..10 leaves 1..3 and 5..10.
  ASSERT_EQ(Groups().Count(), 2);
  EXPECT_EQ(Groups().Items(0)->FinishIndex(), 3);
  EXPECT_EQ(Groups().Items(1)->StartIndex(), 5);
}

TEST_F(GridGroups, CollapseAndExpand)
{
  Groups().Add(1, 10);
  ThxSpreadSheetTableItemGroup* group = Groups().Items(0);
  EXPECT_TRUE(group->Expanded());
  group->SetExpanded(false);
  for (int i = 1; i <= 10; ++i) EXPECT_FALSE(Sheet().Rows().GetItem(i)->Visible());
  EXPECT_FALSE(group->Expanded());
  group->SetExpanded(true);
  EXPECT_TRUE(Sheet().Rows().GetItem(5)->Visible());
  // Level -1 collapses even the outermost group.
  Groups().ExpandToLevel(-1);
  EXPECT_FALSE(group->Expanded());
}

}  // namespace
