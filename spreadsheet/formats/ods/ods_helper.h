// Conversions from the attribute texts of OpenDocument styles and cells to the model's values.
#pragma once

#include "platform/core/colors.h"
#include "platform/core/canvas.h"
#include "spreadsheet/foundation/spreadsheet_style_enums.h"

#include <QString>
#include <QStringView>

enum ThxSpreadSheetODSValueType { sovtUnknown, sovtBoolean, sovtDate, sovtTime, sovtCurrency, sovtFloat, sovtString, sovtPercentage };

class ThxSpreadSheetODSHelper {
public:
  static ThxSpreadSheetDataAlignHorz StringToAlignHorz(QStringView S);
  static ThxSpreadSheetDataAlignVert StringToAlignVert(QStringView S);
  // The line style of a border from its width word and its line word.
  static ThxSpreadSheetCellBorderStyle StringToBorderStyle(QStringView S1, QStringView S2);
  // "#rrggbb" its colour, "transparent" clNone, empty (or unreadable) clDefault.
  static TColor StringToColor(QStringView S);
  static TFontPitch StringToFontPitch(QStringView S);
  // The leading integer of a length such as "10pt" (10.5pt gives 10); 8 when there is none.
  static int StringToFontSize(QStringView S);
  // The leading integer of "50%".
  static int StringToPercents(QStringView S);
  // A length with its unit in pixels (0 when it does not read).
  static int StringToSize(const QString& S);
  static ThxSpreadSheetODSValueType StringToValueType(QStringView S);
  // The same over the attribute's bytes.
  static ThxSpreadSheetODSValueType BytesToValueType(QByteArrayView S);
  // An ISO 8601 duration ("PT1H30M", "P1DT2H") as a fraction of days; days count, years and
  // months do not. No "P": 0.
  static double StringToTime(QStringView S);
  static bool IsBoldFontStyle(QStringView S);
  // The leading integer: leading spaces, one sign, digits; 0 when there are none.
  static int LeadingInteger(QStringView S);
};
