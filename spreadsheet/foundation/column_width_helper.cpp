/*
 * Converts column widths between a number of characters, the stored width and screen pixels, and
 * indents between pixels and spaces. The width conversions rest on the digit width of the current
 * font, which is measured at first use and kept until SetFont brings in a different font.
 * CharsNumberToWidth and WidthToPixels do the arithmetic, and the remaining width conversions are
 * built from these two.
 */
#include "spreadsheet/foundation/column_width_helper.h"

#include "platform/core/mul_div.h"

#include <algorithm>
#include <cmath>

namespace {

// Pixels of padding added to the digits of a column.
constexpr long double kPadding = 5;

// Intermediate results in extended precision, so that widths that are whole steps do not
// truncate to the step below.
using Extended = long double;

}  // namespace

ThxSpreadSheetExcelColumnWidthHelper::ThxSpreadSheetExcelColumnWidthHelper(const hxFontMetrics* AMetrics)
  : FMetrics(AMetrics)
{
}

void ThxSpreadSheetExcelColumnWidthHelper::SetFont(const hxFontDescription& AValue)
{
  if (FFont == AValue) return;
  FFont = AValue;
  FMaxDigitWidth = 0;
  FTwoSpaceWidth = 0;
}

const hxFontMetrics& ThxSpreadSheetExcelColumnWidthHelper::Metrics() const
{
  return FMetrics ? *FMetrics : hxGetFontMetrics();
}

int ThxSpreadSheetExcelColumnWidthHelper::MaxDigitWidth()
{
  // A font whose digits measure nothing would divide by zero below.
  if (FMaxDigitWidth == 0) FMaxDigitWidth = std::max(1, Metrics().MaxDigitWidth(FFont));
  return FMaxDigitWidth;
}

int ThxSpreadSheetExcelColumnWidthHelper::TwoSpaceWidth()
{
  if (FTwoSpaceWidth == 0) FTwoSpaceWidth = Metrics().Height(FFont);
  return FTwoSpaceWidth;
}

double ThxSpreadSheetExcelColumnWidthHelper::CharsNumberToWidth(double ACharsNumber)
{
  return CharsNumberToWidth(Extended(ACharsNumber), MaxDigitWidth());
}

double ThxSpreadSheetExcelColumnWidthHelper::CharsNumberToWidth(long double ACharsNumber, int ADigitWidth)
{
  const Extended d = ADigitWidth;
  // With digits 7 pixels wide, 10 characters give 75 / 7 = 10.714, cut down to 2742 / 256 =
  // 10.7109375.
  return double(std::trunc(((d * ACharsNumber + kPadding) / d) * 256) / 256);
}

int ThxSpreadSheetExcelColumnWidthHelper::WidthToPixels(double AWidth)
{
  const int d = MaxDigitWidth();
  // The integer 128 / d is about half a pixel in steps of 1/256 and makes up for the truncated
  // width: at d = 7, (18 + 2742) / 256 * 7 = 75.47 gives 75 pixels again.
  return int(std::trunc(((Extended(128 / d) + Extended(AWidth) * 256) / 256) * d));
}

int ThxSpreadSheetExcelColumnWidthHelper::CharsNumberToPixels(double ACharsNumber)
{
  return WidthToPixels(CharsNumberToWidth(ACharsNumber));
}

double ThxSpreadSheetExcelColumnWidthHelper::PixelsToWidth(int APixels)
{
  const int d = MaxDigitWidth();
  return CharsNumberToWidth((Extended(APixels) - kPadding) / d, d);
}

double ThxSpreadSheetExcelColumnWidthHelper::WidthToCharsNumber(double AWidth)
{
  const Extended d = MaxDigitWidth();
  // Takes the padding off and rounds to hundredths of a character: 75 pixels at d = 7 give 10.
  return double(std::trunc(((Extended(WidthToPixels(AWidth)) - kPadding) / d) * 100 + 0.5L) / 100);
}

int ThxSpreadSheetExcelColumnWidthHelper::PixelsToCharsNumber(int APixels)
{
  return int(std::trunc(WidthToCharsNumber(PixelsToWidth(APixels))));
}

int ThxSpreadSheetExcelColumnWidthHelper::PixelsToSpacesNumber(int APixels)
{
  return MulDiv(APixels, 2, TwoSpaceWidth());
}

int ThxSpreadSheetExcelColumnWidthHelper::SpacesNumberToPixels(int ASpaceNumber)
{
  return MulDiv(ASpaceNumber, TwoSpaceWidth(), 2);
}
