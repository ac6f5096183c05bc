/*
 * Pins the conversions between pixels, stored column widths, character counts and space counts,
 * which rest on the widest digit of the helper's font. Most cases feed the helper fixed metrics,
 * so the numbers follow from arithmetic alone; the last one measures a real font. The helper
 * measures once and keeps the result until its font is set again.
 */
#include "spreadsheet/foundation/column_width_helper.h"

#include "tests/test_support.h"

#include <QFontDatabase>
#include <gtest/gtest.h>

namespace {

TEST(ColumnWidthHelper, UnitsWithASevenPixelDigit)
{
  const hxFixedFontMetrics metrics(7, 15, 4);
  ThxSpreadSheetExcelColumnWidthHelper helper(&metrics);
  EXPECT_EQ(helper.MaxDigitWidth(), 7);
  EXPECT_EQ(helper.TwoSpaceWidth(), 19);
  // Eight digits of 7 pixels plus 5 make 61 pixels; 61 / 7 = 8.714..., cut down to whole 256ths,
  // is 2230 / 256 = 8.7109375.
  EXPECT_DOUBLE_EQ(helper.CharsNumberToWidth(8), 8.7109375);
  EXPECT_EQ(helper.WidthToPixels(8.7109375), 61);
  EXPECT_EQ(helper.CharsNumberToPixels(8), 61);
  EXPECT_DOUBLE_EQ(helper.PixelsToWidth(64), 9.140625);
  EXPECT_EQ(helper.WidthToPixels(9.140625), 64);
  EXPECT_DOUBLE_EQ(helper.WidthToCharsNumber(9.140625), 8.43);
  EXPECT_EQ(helper.PixelsToCharsNumber(64), 8);
  EXPECT_EQ(helper.WidthToPixels(0), 0);
  EXPECT_EQ(helper.PixelsToSpacesNumber(19), 2);
  EXPECT_EQ(helper.PixelsToSpacesNumber(28), 3);  // 2.95 rounded
  EXPECT_EQ(helper.SpacesNumberToPixels(3), 29);  // 28.5 rounded away from zero
}

TEST(ColumnWidthHelper, PixelsSurviveTheRoundTrip)
{
  for (const int digit : {1, 5, 6, 7, 8, 9, 11, 14}) {
    const hxFixedFontMetrics metrics(digit);
    ThxSpreadSheetExcelColumnWidthHelper helper(&metrics);
    // Cutting to 256ths loses a little: 64 pixels become 9.140625, and times 7 that is 63.98, so
    // the way back must not simply truncate.
    for (int pixels = 0; pixels <= 2000; ++pixels)
      ASSERT_EQ(helper.WidthToPixels(helper.PixelsToWidth(pixels)), pixels) << "digit " << digit;
  }
}

TEST(ColumnWidthHelper, FontChangesAreMeasuredAgain)
{
  hxFixedFontMetrics metrics(7);
  metrics.SetCharWidth(u'0', 9);
  ThxSpreadSheetExcelColumnWidthHelper helper(&metrics);
  EXPECT_EQ(helper.MaxDigitWidth(), 9);
  metrics.SetCharWidth(u'0', 7);
  EXPECT_EQ(helper.MaxDigitWidth(), 9);  // cached
  hxFontDescription font = helper.Font();
  font.Bold = true;
  // Changing the metrics alone is not noticed; setting a different font drops the cached width.
  helper.SetFont(font);
  EXPECT_EQ(helper.MaxDigitWidth(), 7);

  const hxFixedFontMetrics empty(0, 0, 0);
  ThxSpreadSheetExcelColumnWidthHelper zero(&empty);
  // A digit width of zero is raised to 1, which keeps it usable as a divisor.
  EXPECT_EQ(zero.MaxDigitWidth(), 1);
  EXPECT_EQ(zero.PixelsToSpacesNumber(10), -1);
}

TEST(ColumnWidthHelper, DefaultFontMeasuresLikeOtherPrograms)
{
  if (!QFontDatabase::families().contains(hxResolveFontFamily(QStringLiteral("Calibri"))))
    HX_SKIP_MISSING("neither Calibri nor Carlito is installed");
  ThxSpreadSheetExcelColumnWidthHelper helper;
  ASSERT_EQ(helper.Font().Family, QStringLiteral("Calibri"));
  ASSERT_EQ(helper.Font().Size, 11);
  EXPECT_EQ(helper.MaxDigitWidth(), 7);
  EXPECT_EQ(helper.PixelsToCharsNumber(64), 8);
}

}  // namespace
