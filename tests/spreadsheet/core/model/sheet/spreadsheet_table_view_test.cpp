/*
 * Checks the table view as a whole: frozen panes, dimensions, protection, clearing, filling,
 * packing and the effects of merging on cell values. Cells are addressed as row, column, while
 * rectangles are left, top, right, bottom. Cells are locked by default, but that has an effect
 * only once the sheet is protected. The protection tests therefore unlock chosen cells first and
 * switch protection on last.
 */
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"

#include "spreadsheet/core/model/cells/spreadsheet_cell_style_helper.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"
#include "tests/spreadsheet/core/model/grid_test_support.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

namespace {

class GridView : public ::testing::Test, public TGridFixture {};

TEST_F(GridView, FrozenPanesClamp)
{
  Sheet().FreezePanes(2000000, 20000);
  // Both values are cut to the last valid index; below, -5 is raised to -1.
  EXPECT_EQ(Sheet().FrozenRow(), 1048575);
  EXPECT_EQ(Sheet().FrozenColumn(), 16383);
  Sheet().FreezePanes(-5, -5);
  EXPECT_EQ(Sheet().FrozenRow(), -1);
  EXPECT_EQ(Sheet().FrozenColumn(), -1);
}

TEST_F(GridView, DimensionsFollowCellsAndMerges)
{
  EXPECT_EQ(Sheet().Dimensions().Right, -1);
  Sheet().CreateCell(4, 2);
  Sheet().MergedCells().Add(TRect(5, 1, 6, 2));
  // Right comes from the merge, which reaches column 6, and Bottom from the cell in row 4, below
  // the merge. An empty sheet reports -1.
  EXPECT_EQ(Sheet().Dimensions().Right, 6);
  EXPECT_EQ(Sheet().Dimensions().Bottom, 4);
}

TEST_F(GridView, CanDeleteFollowsProtection)
{
  EXPECT_TRUE(Sheet().CanDelete());
  Sheet().OptionsProtection().SetAllowDeleteRows(true);
  Sheet().OptionsProtection().SetProtected(true);
  // The permission to delete rows is not enough by itself: under protection, whole rows must also
  // be selected.
  EXPECT_FALSE(Sheet().CanDelete());
  Sheet().Selection().SelectRows(2, 3);
  EXPECT_TRUE(Sheet().CanDelete());
}

TEST_F(GridView, ClearCasesOnAProtectedSheet)
{
  ThxSpreadSheetCell* locked = Sheet().CreateCell(0, 0);
  locked->SetAsInteger(1);
  ThxSpreadSheetCell* open = Sheet().CreateCell(1, 0);
  open->SetAsInteger(2);
  open->Style().SetLocked(false);
  Sheet().OptionsProtection().SetProtected(true);
  EXPECT_FALSE(Sheet().CanClearCells(TRect(0, 0, 0, 0)));
  EXPECT_FALSE(Sheet().CanClearCells(TRect(5, 5, 6, 6)));  // no cells: the default style is locked
  // One unlocked cell in the area is enough for a yes, although A1 is locked.
  EXPECT_TRUE(Sheet().CanClearCells(TRect(0, 0, 0, 1)));
  Sheet().ClearCells(TRect(0, 0, 0, 1), true, false);
  EXPECT_EQ(Sheet().GetCell(0, 0)->AsInteger(), 1);  // the locked cell is skipped
  // Clearing may empty the cell or drop it altogether, so both outcomes pass.
  EXPECT_TRUE(Sheet().GetCell(1, 0) == nullptr || Sheet().GetCell(1, 0)->IsEmpty());
  // Replacing data is checked more strictly than clearing: the locked cell raises an error instead
  // of being skipped.
  EXPECT_THROW(Sheet().CheckCanModifyDataInArea(cmmReplace, TRect(0, 0, 0, 0)), EhxSpreadSheetProtectionError);
}

TEST_F(GridView, EmptyClearOptionsDoNothing)
{
  Sheet().CreateCell(0, 0);
  Sheet().ClearCells(TRect(0, 0, 3, 3), ThxSpreadSheetTableViewClearCellsOptions());
  EXPECT_NE(Sheet().GetCell(0, 0), nullptr);  // not even packed
  // With both switches on, the emptied cell is dropped too, so GetCell returns null.
  Sheet().ClearCells(TRect(0, 0, 3, 3), true, true);
  EXPECT_EQ(Sheet().GetCell(0, 0), nullptr);
}

TEST_F(GridView, SetAreaValueChecksEveryCell)
{
  Sheet().CreateCell(0, 0)->Style().SetLocked(false);
  Sheet().OptionsProtection().SetProtected(true);
  // Cells are written one by one from the top. A1 is unlocked and takes the 5, then A2 falls under
  // the locked default style and raises. The value already written stays, and no cell is created
  // for A2.
  EXPECT_THROW(Sheet().SetAreaValue(TRect(0, 0, 0, 9), Variant(5)), EhxSpreadSheetProtectionError);
  EXPECT_EQ(Sheet().GetCell(0, 0)->AsInteger(), 5);
  EXPECT_EQ(Sheet().GetCell(1, 0), nullptr);
}

TEST_F(GridView, TextOverloadsRaiseWithTheirTexts)
{
  try {
    Sheet().CreateCell(QStringLiteral("1A"));
    FAIL();
  } catch (const EhxSpreadSheetError& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("The \"1A\" cell reference is invalid"));
  }
  // C5 is row 4, column 2 when counted from zero.
  ThxSpreadSheetCell* cell = Sheet().CreateCell(QStringLiteral("C5"));
  EXPECT_EQ(cell, Sheet().GetCell(4, 2));
}

TEST_F(GridView, GetNextSheetSkipsHiddenSheets)
{
  auto* s2 = SpreadSheet->AddSheet();
  auto* s3 = static_cast<ThxSpreadSheetTableView*>(SpreadSheet->AddSheet());
  s2->SetVisible(false);
  EXPECT_EQ(Sheet().GetNextSheet(true), s3);
  s3->SetVisible(false);
  // With no other visible sheet left, the search comes round to the sheet it started from.
  EXPECT_EQ(Sheet().GetNextSheet(true), &Sheet());
}

TEST_F(GridView, PackKeepsWhatMattersAndDropsTheRest)
{
  Sheet().CreateCell(0, 0);                                  // empty, default: dropped
  Sheet().CreateCell(1, 0)->Style().Brush().SetBackgroundColor(0xFF);  // a fill: kept
  Sheet().Rows().CreateItem(5)->SetSize(40);                 // custom height: kept
  Sheet().Columns().CreateItem(7)->SetVisible(false);        // hidden: kept
  Sheet().Pack();
  EXPECT_EQ(Sheet().GetCell(0, 0), nullptr);
  EXPECT_NE(Sheet().GetCell(1, 0), nullptr);
  // Row 0 held only the dropped cell, so its row item goes too.
  EXPECT_EQ(Sheet().Rows().GetItem(0), nullptr);
  EXPECT_NE(Sheet().Rows().GetItem(5), nullptr);
  EXPECT_NE(Sheet().Columns().GetItem(7), nullptr);
}

TEST_F(GridView, MergingKeepsTheFirstValueInTheTopLeftCell)
{
  Sheet().CreateCell(0, 1)->SetAsInteger(5);
  Sheet().CreateCell(1, 1)->SetAsInteger(7);
  Sheet().MergedCells().Add(TRect(0, 0, 1, 1));
  // A1 had no value, so the 5 from B1 moves there. B1 and B2 are emptied, and the 7 is lost.
  EXPECT_EQ(Sheet().GetCell(0, 0)->AsInteger(), 5);
  EXPECT_TRUE(Sheet().GetCell(0, 1)->IsEmpty());
  EXPECT_TRUE(Sheet().GetCell(1, 1)->IsEmpty());
}

TEST_F(GridView, BordersMergeToTheStrongerOne)
{
  ThxSpreadSheetCell* a = Sheet().CreateCell(0, 0);
  ThxSpreadSheetCell* b = Sheet().CreateCell(0, 1);
  a->Style().Borders(bRight).SetStyle(sscbsThin);
  b->Style().Borders(bLeft).SetStyle(sscbsThick);
  ThxSpreadSheetCellStyleHelper::MergeBorders(&Sheet());
  // A1's right border and B1's left border are the same edge. Thick wins over thin, and both cells
  // end up with it.
  EXPECT_EQ(a->StyleHandle()->Borders()->BorderStyle(bRight), sscbsThick);
  EXPECT_EQ(b->StyleHandle()->Borders()->BorderStyle(bLeft), sscbsThick);
}

}  // namespace
