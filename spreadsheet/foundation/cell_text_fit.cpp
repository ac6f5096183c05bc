#include "spreadsheet/foundation/cell_text_fit.h"

#include "spreadsheet/foundation/number_format_elements.h"

#include <cmath>

bool hxSpreadSheetCellTextCanFit(const ThxSpreadSheetNumberFormatResult& AResult, ThxSpreadSheetCellDataType AValueType)
{
  return ThxNumberFormat::IsNumberType(AValueType) && AResult.IsText != bTrue && !AResult.Text.isEmpty();
}

QString hxSpreadSheetRepeatToFill(const QString& AText, int AWidth, const ThxSpreadSheetTextMeasure& AMeasure)
{
  // Whole repetitions only: the count one repetition's width gives is checked against the width
  // of the whole row, since widths in whole units add up to less than the row's own (a "#" of
  // 6.6 pixels measures 6, and 6 of them 39, not 36).
  const int one = AMeasure(AText);
  int count = one > 0 ? std::max(1, AWidth / one) : 1;
  while (count > 1 && AMeasure(AText.repeated(count)) > AWidth) --count;
  return AText.repeated(count);
}

QString hxSpreadSheetHashFill(int AWidth, const ThxSpreadSheetTextMeasure& AMeasure)
{
  return hxSpreadSheetRepeatToFill(QStringLiteral("#"), AWidth, AMeasure);
}

QString hxSpreadSheetFitCellText(const ThxSpreadSheetNumberFormatResult& AResult, ThxSpreadSheetCellDataType AValueType,
                                 double AValue, const FormatSettings& ASettings, int AWidth,
                                 const ThxSpreadSheetTextMeasure& AMeasure, int ATextWidth)
{
  const QString& text = AResult.Text;
  if (!hxSpreadSheetCellTextCanFit(AResult, AValueType)) return text;
  const int width = ATextWidth >= 0 ? ATextWidth : AMeasure(text);
  if (width <= AWidth) return text;
  // The General part, when the text has one that is the General text of this number (its sign
  // as shown: a negative section may show the magnitude).
  const int start = AResult.GeneralStart, length = AResult.GeneralLength;
  if (start >= 0 && length > 0 && start + length <= text.size() && std::isfinite(AValue)) {
    const QStringView part = QStringView(text).mid(start, length);
    const double shown = part.startsWith(u'-') ? -std::fabs(AValue) : std::fabs(AValue);
    if (part == hxNumberFormatGeneralText(shown, ASettings)) {
      const QStringView before = QStringView(text).left(start), after = QStringView(text).mid(start + length);
      for (const QString& form : hxNumberFormatShortGeneralTexts(shown, ASettings)) {
        const QString candidate = before.isEmpty() && after.isEmpty() ? form : before.toString() + form + after.toString();
        if (AMeasure(candidate) <= AWidth) return candidate;
      }
    }
  }
  return hxSpreadSheetHashFill(AWidth, AMeasure);
}
