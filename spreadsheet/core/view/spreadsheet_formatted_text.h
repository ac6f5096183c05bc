// Rich text in cells: the conversion between a formatted shared string (runs of pooled fonts) and
// the rich text of platform_core, the exchange of "{\rtf" texts with the in-place editor, and the
// measuring and drawing of rich-text cells. Every other cell goes to the plain text service.
#pragma once

#include "platform/core/formatted_text.h"
#include "spreadsheet/core/model/cells/spreadsheet_text_service.h"
#include "spreadsheet/core/view/spreadsheet_cell_view_infos.h"
#include "spreadsheet/foundation/spreadsheet_shared_strings.h"

#include <algorithm>
#include <memory>

class ThxSpreadSheetCell;
class ThxSpreadSheetFonts;

class ThxSpreadSheetFormattedText {
public:
  // The character properties of a font handle (and back, interned in AFontTable).
  static ThxFormattedTextCharProps PropsOf(const ThxSpreadSheetFontHandle& AFont);
  static Ref<ThxSpreadSheetFontHandle> CreateFontHandle(ThxSpreadSheetFonts& AFontTable, const ThxFormattedTextCharProps& AProps);
  // The string's text and runs as rich text (a run without font takes ADefaultFont).
  static ThxFormattedText ToFormattedText(const ThxSpreadSheetSharedString& AString, const ThxSpreadSheetFontHandle& ADefaultFont);
  // A new formatted string (not interned) with a run at each change of properties, 1-based.
  static std::unique_ptr<ThxSpreadSheetFormattedSharedString> FromFormattedText(const ThxFormattedText& AText,
                                                                                ThxSpreadSheetFonts& AFontTable);
  static std::unique_ptr<ThxSpreadSheetFormattedSharedString> FromRtf(const QString& ARtf, const ThxSpreadSheetFontHandle& ADefaultFont,
                                                                      ThxSpreadSheetFonts& AFontTable);
};

// The prefix of an RTF edit value (case-sensitive).
inline const QString hxRtfPrefix = QStringLiteral("{\\rtf");

// Draws rich text on the sheet; while it is installed, rich text is also measured with its runs for
// best fit (the model's text service).
class ThxSpreadSheetFormattedTextService : public ThxSpreadSheetViewTextService {
public:
  // The value starts with "{\rtf" and, imported, carries any formatting.
  static bool IsFormattedEditValue(const QString& AEditValue);
  // The cell holds a formatted shared string.
  static bool IsFormattedTextValue(const ThxSpreadSheetCell* ACell);
  static bool IsRTFSupported() { return true; }
  // The cell's rich text as RTF (false for other cells).
  static bool GetAsRTF(ThxSpreadSheetCell* ACell, QString& AValue, bool ARichEditCompatibility = true);
  // Sets an RTF edit value: formatted text becomes a formatted shared string (also unformatted text
  // with AForce); otherwise the cell's font takes the one run's font and the cell the plain text.
  // False (nothing changed) for a value that is no RTF. Import errors propagate, the cell unchanged.
  static bool SetAsRTFValue(ThxSpreadSheetCell* ACell, const QString& AEditValue, bool AForce);
  static bool SetAsRTF(ThxSpreadSheetCell* ACell, const QString& AEditValue) { return SetAsRTFValue(ACell, AEditValue, false); }
  static bool ForceSetAsRTF(ThxSpreadSheetCell* ACell, const QString& AEditValue) { return SetAsRTFValue(ACell, AEditValue, true); }

  void CalculateTextBounds(hxCanvas& ACanvas, ThxSpreadSheetTableViewCustomDataCellViewInfo& AViewInfo, TRect& ABounds) const override;
  void DrawText(hxCanvas& ACanvas, ThxSpreadSheetTableViewCustomDataCellViewInfo& AViewInfo, const TRect& ABounds) const override;
  // Rich text shrinks with all its runs: each trial size moves every run alike.
  int ShrinkToFitSize(hxCanvas& ACanvas, ThxSpreadSheetTableViewCustomDataCellViewInfo& AViewInfo, const ThxCanvasFont& AFont,
                      int AWidth) const override;
  // Rich text measured with its runs (row heights and column widths by best fit); other cells as
  // plain text.
  static void CalculateSize(const hxFontMetrics& AMetrics, const ThxSpreadSheetTextMeasureCell& ACell, const TRect& ABounds,
                            bool AIsMerged, int* AWidth, int* AHeight);
  // A rich text is laid out from the workbook's font table while it is drawn: on the GUI thread only.
  bool DrawsOnAnyThread(const ThxSpreadSheetTableViewCustomDataCellViewInfo& AViewInfo) const override;
};

// Installs the formatted text service as the service in force (counted; the program does it at
// start-up) and puts the plain one back.
void hxSpreadSheetRegisterFormattedTextService();
void hxSpreadSheetUnregisterFormattedTextService();
