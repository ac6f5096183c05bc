/*
 * Checks the sizes measured for a cell's text, using fixed font metrics so that each expected
 * number can be worked out by hand.
 */
#include "spreadsheet/core/model/cells/spreadsheet_text_service.h"

#include "tests/test_support.h"

#include <gtest/gtest.h>

TEST(WorkbookTextService, MeasuresWithMarginsAndSkipsMultiRowMergedCells)
{
  hxFixedFontMetrics metrics(7, 14, 4);
  const ThxSpreadSheetTextService& service = hxSpreadSheetTextService();
  ThxSpreadSheetTextMeasureCell cell;
  cell.DisplayText = QStringLiteral("abcd");
  int width = -1, height = -1;
  service.MeasureSize(metrics, cell, &width, &height);
  EXPECT_EQ(width, 4 * 7 + 2 + 3 + 2);  // text + 2, margins left 3 and right 2
  EXPECT_EQ(height, 18 + 1);            // one row, top margin 1, no bottom border

  cell.IsMerged = true;
  cell.MergedRowCount = 2;
  service.MeasureSize(metrics, cell, nullptr, &height);
  EXPECT_EQ(height, 0);
  service.MeasureSize(metrics, cell, &width, nullptr);  // one column wide: measured
  EXPECT_EQ(width, 35);

  ThxSpreadSheetTextMeasureCell empty;
  service.MeasureSize(metrics, empty, &width, nullptr);
  EXPECT_EQ(width, 0);

  ThxSpreadSheetTextMeasureCell wrapped;
  wrapped.DisplayText = QStringLiteral("one two three");
  wrapped.MultiLine = true;
  // "one two" has seven characters and needs 7 * 7 = 49, more than the width of 40, so each word
  // takes its own line: three lines of 14 + 4 = 18.
  wrapped.Width = 40;
  service.MeasureSize(metrics, wrapped, nullptr, &height);
  EXPECT_EQ(height, 3 * 18 + 1);
}
