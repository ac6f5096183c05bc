/*
 * Checks that the workbook's default cell style edits the pool's default style object itself: the
 * handle stays the same through edits and Reset, while its values change and the workbook becomes
 * modified.
 */
#include "spreadsheet/core/model/cells/spreadsheet_default_cell_style.h"

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "tests/test_support.h"

#include <gtest/gtest.h>

TEST(WorkbookDefaultCellStyle, EditsChangeThePoolsDefaultStyleInPlace)
{
  auto S = ThxCustomSpreadSheet::Create();
  ThxSpreadSheetCellStyles& pool = S->CellStyles();
  ThxSpreadSheetCellStyleHandle* defaultStyle = pool.DefaultStyle();
  ThxSpreadSheetDefaultCellStyle& style = S->DefaultCellStyle();
  EXPECT_EQ(style.Handle(), defaultStyle);

  style.Font().SetSize(20);
  EXPECT_EQ(pool.DefaultStyle(), defaultStyle);
  EXPECT_EQ(style.Handle(), defaultStyle);
  EXPECT_EQ(defaultStyle->Font()->Size(), 20);
  EXPECT_TRUE(S->Modified());

  style.SetAlignHorzIndent(3);
  EXPECT_EQ(defaultStyle->AlignHorzIndent(), 3);
  // The edits above have already set the flag, so it is cleared to show that Reset sets it too.
  S->ClearModified();
  style.Reset();
  EXPECT_EQ(style.Handle(), defaultStyle);
  EXPECT_EQ(defaultStyle->AlignHorzIndent(), 0);
  EXPECT_NE(defaultStyle->Font()->Size(), 20);
  EXPECT_TRUE(S->Modified());
}
