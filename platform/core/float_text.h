// Stands in for the class library's float-to-text and text-to-float routines: the engine relies on
// the General form with 15 significant digits and on a locale-independent reader that uses only the
// separators it is given.
#pragma once

#include "platform/core/format_settings.h"

#include <QString>

// General form with up to 15 significant digits, trailing zeros dropped: fixed notation while the
// decimal exponent is within -5 < e < 15, else scientific with an unpadded exponent
// ("0.1", "0.0001", "1E-5", "1.5E-7", "1E20", "1.23456789012346E17", "-2.5"). The settings'
// decimal separator is used. Negative zero gives "0"; NaN "NAN", infinities "INF" and "-INF".
QString hxFloatToStr(double value, const FormatSettings& settings);
QString hxFloatToStr(double value);  // with "." as the decimal separator

// Reads a decimal number: optional blanks (spaces), an optional sign, digits with at most one
// settings' decimal separator (at least one digit on either side of it, so "5." and ".5" read),
// an optional exponent ("E" or "e", optional sign, at least one digit), optional blanks. Nothing
// else is accepted: no thousand separators, no "." when the decimal separator is another
// character, no currency symbols or percent signs, no "INF"/"NAN". A value too large for a double
// does not read; one too small reads as 0. Returns false and leaves value unchanged when the text
// does not read.
bool hxTryStrToFloat(const QString& text, const FormatSettings& settings, double& value);
bool hxTryStrToFloat(const QString& text, double& value);  // with "." as the decimal separator

// The same for text written plainly in ASCII with "." as the separator and no blanks: count bytes
// of "[+-]digits[.digits][(E|e)[+-]digits]" with a digit in the mantissa, read as hxTryStrToFloat
// reads them. False, with value unchanged, for anything else, and also for a number out of the
// double's range (which hxTryStrToFloat may still read as 0): cheap enough to try on every text.
bool hxTryReadPlainFloat(const char* text, qsizetype count, double& value);
