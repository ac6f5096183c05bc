// The class library's FormatFloat: writes a number with a format string.
//
// Format syntax:
//   - up to three sections separated by ';': positive;negative;zero. The negative section is written
//     without a minus sign; an empty or missing section falls back to the first (which then writes
//     a leading '-' for negative values);
//   - '0' a digit that is always written, '#' a digit written only when significant;
//   - '.' the decimal point (FormatSettings.DecimalSeparator; written only when digits follow);
//   - ',' anywhere in the section groups the integer digits by thousands
//     (FormatSettings.ThousandSeparator);
//   - "E+", "E-", "e+", "e-" followed by '0's: scientific notation with at least that many exponent
//     digits ("+" writes the sign always, "-" only for negative exponents);
//   - text in '...' or "..." is written as it stands; any other character is literal.
// Rounding is half away from zero on the value's decimal digits (18 significant digits at most).
// Values of more than 18 integer digits in a fixed format, infinities and NaN fall back to the
// general notation ("1E20", "INF", "-INF", "NAN").
#pragma once

#include "platform/core/format_settings.h"

#include <QString>

QString hxFormatFloat(const QString& AFormat, double AValue, const FormatSettings& AFormatSettings);
