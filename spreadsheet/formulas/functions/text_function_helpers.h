// Text arithmetic under the text worksheet functions: character codes, cleaning, trimming, proper
// case, substitution, repetition, search, slicing, and numbers written as FIXED, DOLLAR and TEXT
// write them.
//
// Strings are UTF-16; lengths and positions count code units from 1. Functions that can fail
// return ecNone and set their result, or return the error code and leave the result alone. Count
// arguments are doubles as the worksheet passes them (truncated here); no text longer than
// hxTextLengthLimit is built from a count, and every loop is bounded by the texts involved.
#pragma once

#include "platform/core/variant.h"
#include "spreadsheet/foundation/spreadsheet_format_settings.h"
#include "spreadsheet/foundation/spreadsheet_values.h"

#include <QString>

// The longest text a count or repetition may ask for.
inline constexpr int hxTextLengthLimit = 32767;
// The largest minimum length of a radix text.
inline constexpr int hxTextBaseMinLengthLimit = 255;

// CHAR: the character of a code 1..255 in the ANSI code page (Windows-1252); ecValue otherwise.
ThxSpreadSheetFormulaErrorCode hxTextChar(double ACode, QString& AResult);
// CODE: the ANSI code of the first character (63, "?", for one the code page lacks); ecValue for
// an empty text.
ThxSpreadSheetFormulaErrorCode hxTextCode(const QString& AText, int& AResult);

// CLEAN: without the characters 0..31 (the text itself when it holds none).
QString hxTextClean(const QString& AText);
// TRIM: characters up to 32 removed from both ends, inner runs of spaces reduced to one space.
QString hxTextTrim(const QString& AText);
// PROPER: lower case, with the first character and every character after one without case
// (digits, spaces, punctuation) upper-cased by the ASCII rule ("a".."z" only).
QString hxTextProper(const QString& AText);

// SUBSTITUTE: every occurrence (AInstance < 0: none given) or only the AInstance-th one, counting
// occurrences that may overlap; ecValue for an instance below 1.
ThxSpreadSheetFormulaErrorCode hxTextSubstitute(const QString& AText, const QString& AOld, const QString& ANew,
                                                bool AHasInstance, double AInstance, QString& AResult);
// REPT: ecValue for a negative count or a result longer than hxTextLengthLimit.
ThxSpreadSheetFormulaErrorCode hxTextRept(const QString& AText, double ATimes, QString& AResult);

// FIND (case-sensitive) and SEARCH (wildcards, case ignored): the 1-based position at or after
// AStart; an empty find text gives AStart; ecValue when not found or AStart is outside
// 1..length of the text.
ThxSpreadSheetFormulaErrorCode hxTextFind(const QString& AFind, const QString& AWithin, double AStart, int& AResult);
ThxSpreadSheetFormulaErrorCode hxTextSearch(const QString& AFind, const QString& AWithin, double AStart,
                                            int& AResult);

// LEFT and RIGHT: ecValue for a negative count or one beyond hxTextLengthLimit.
ThxSpreadSheetFormulaErrorCode hxTextLeft(const QString& AText, double ACount, QString& AResult);
ThxSpreadSheetFormulaErrorCode hxTextRight(const QString& AText, double ACount, QString& AResult);
// MID: ecValue for a start below 1, a negative count or one beyond hxTextLengthLimit.
ThxSpreadSheetFormulaErrorCode hxTextMid(const QString& AText, double AStart, double ACount, QString& AResult);
// REPLACE: ACount characters from AStart replaced by ANew (appended when AStart lies beyond the
// text); ecValue as MID.
ThxSpreadSheetFormulaErrorCode hxTextReplace(const QString& AText, double AStart, double ACount, const QString& ANew,
                                             QString& AResult);

// The rounding of ROUND: to ADigits (truncated) decimal places, halves away from zero, values
// within a relative 1e-12 below a half counting as the half. ecNUM when the result is no number.
ThxSpreadSheetFormulaErrorCode hxTextRoundToDigits(long double ANumber, double ADigits, long double& AResult);
// FIXED: rounded to ADecimals places and written with that many decimals (none for a negative
// count), with thousands separators unless ANoCommas; the separators of ASettings.
ThxSpreadSheetFormulaErrorCode hxTextFixed(double ANumber, double ADecimals, bool ANoCommas,
                                           const FormatSettings& ASettings, QString& AResult);
// DOLLAR: as FIXED with separators, put into the currency pattern of the settings (positive or
// negative order of their locale record, the settings' currency text).
ThxSpreadSheetFormulaErrorCode hxTextDollar(double ANumber, double ADecimals,
                                            const ThxSpreadSheetFormatSettings& ASettings, QString& AResult);
// TEXT: the value written with a number format code (doubled quotes of both kinds unescaped
// first); an empty code gives the empty text for a number; ecValue when the format fails.
ThxSpreadSheetFormulaErrorCode hxTextFormatValue(const Variant& AValue, const QString& AFormatCode,
                                                 const ThxSpreadSheetCustomFormatSettings& ASettings,
                                                 QString& AResult);

// The digits of a radix text: ANumber (>= 0, truncated) in ARadix (2..36) with "0" padding up to
// AMinLength. ecNUM for a negative number, a radix outside 2..36, a negative minimum length or one
// beyond hxTextBaseMinLengthLimit.
ThxSpreadSheetFormulaErrorCode hxTextBase(double ANumber, double ARadix, double AMinLength, QString& AResult);
