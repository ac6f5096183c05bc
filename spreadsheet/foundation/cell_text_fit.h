// What a cell shows of its value in the width it has: the one rule the screen, the preview and
// the printed page share, each with its own way of measuring text.
#pragma once

#include "platform/core/format_settings.h"
#include "spreadsheet/foundation/spreadsheet_cell_data_type.h"
#include "spreadsheet/foundation/spreadsheet_number_format.h"

#include <QString>
#include <functional>

// The width of a text in the units of the width given to the rule (pixels of a canvas, points of a
// page), in the font the text is drawn with.
using ThxSpreadSheetTextMeasure = std::function<int(const QString&)>;

// The text to draw for a formatted value in AWidth:
// - a value that fits, a text, a Boolean, an error: its text unchanged;
// - a number whose General text (the whole text, or the General part of a format) does not fit:
//   that part shortened (fewer decimals rounded, then fewer mantissa digits in scientific form)
//   to the longest form that fits;
// - any other number, date or time that does not fit, and a General one that fits in no form:
//   "#" characters filling the width (at least one).
// AValue is the number the value holds (unused for other types). ATextWidth is the measured
// width of AResult.Text when the caller has it (-1: measured here), so a value that fits costs
// no measuring at all when the caller measured it already.
QString hxSpreadSheetFitCellText(const ThxSpreadSheetNumberFormatResult& AResult, ThxSpreadSheetCellDataType AValueType,
                                 double AValue, const FormatSettings& ASettings, int AWidth,
                                 const ThxSpreadSheetTextMeasure& AMeasure, int ATextWidth = -1);

// Whether the rule may change the text of a value of this type and result (a number shown as a
// number): callers skip measuring for everything else.
bool hxSpreadSheetCellTextCanFit(const ThxSpreadSheetNumberFormatResult& AResult, ThxSpreadSheetCellDataType AValueType);

// AText repeated as many whole times as fit AWidth (at least once): the "#" of a number that does
// not fit, the text of a cell aligned to fill.
QString hxSpreadSheetRepeatToFill(const QString& AText, int AWidth, const ThxSpreadSheetTextMeasure& AMeasure);

// "#" repeated to fill AWidth (at least one).
QString hxSpreadSheetHashFill(int AWidth, const ThxSpreadSheetTextMeasure& AMeasure);
