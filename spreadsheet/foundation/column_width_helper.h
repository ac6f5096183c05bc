// Column width units of workbook files: widths are stored in characters of the workbook's default
// font (the width of its widest digit) plus a fixed padding of 5 pixels, in steps of 1/256;
// indents are stored in spaces. The sheet lays columns out in pixels at 96 pixels per inch.
#pragma once

#include "platform/core/font_metrics.h"

class ThxSpreadSheetExcelColumnWidthHelper {
public:
  // AMetrics: the metrics to measure with (not owned); nullptr measures with the process-wide ones.
  explicit ThxSpreadSheetExcelColumnWidthHelper(const hxFontMetrics* AMetrics = nullptr);

  const hxFontDescription& Font() const { return FFont; }
  // A changed font drops both measured widths.
  void SetFont(const hxFontDescription& AValue);

  // The widest of the digits "0" .. "9" in pixels, measured on first use; at least 1.
  int MaxDigitWidth();
  // The font's ascent plus descent, measured on first use.
  int TwoSpaceWidth();

  double CharsNumberToWidth(double ACharsNumber);
  int WidthToPixels(double AWidth);
  int CharsNumberToPixels(double ACharsNumber);
  double PixelsToWidth(int APixels);
  double WidthToCharsNumber(double AWidth);
  int PixelsToCharsNumber(int APixels);
  int PixelsToSpacesNumber(int APixels);
  int SpacesNumberToPixels(int ASpaceNumber);

private:
  static double CharsNumberToWidth(long double ACharsNumber, int ADigitWidth);
  const hxFontMetrics& Metrics() const;

  const hxFontMetrics* FMetrics;
  hxFontDescription FFont;
  int FMaxDigitWidth = 0;  // 0: not measured
  int FTwoSpaceWidth = 0;
};
