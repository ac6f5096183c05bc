// Measuring a cell's text for automatic row heights and column widths.
#pragma once

#include "platform/core/font_metrics.h"
#include "platform/core/geometry.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"

#include <QString>
#include <QStringList>

// What measuring a cell's text needs of the cell (the grid fills it from the cell, its merged area,
// column and row).
class ThxSpreadSheetCell;

struct ThxSpreadSheetTextMeasureCell {
  // The cell measured (a rich-text service reads its runs), or nullptr.
  const ThxSpreadSheetCell* Cell = nullptr;
  QString DisplayText;
  ThxSpreadSheetCellStyleHandle* Style = nullptr;  // the cell's (or the display style's) handle
  bool MultiLine = false;
  // Bounds: the column width and row height, or the merged area's totals.
  int Width = 85;
  int Height = 20;
  bool IsMerged = false;
  int MergedColumnCount = 1;
  int MergedRowCount = 1;
  bool IsMergedTopLeft = true;
  // Conditional-formatting icon: index -1 for none.
  int IconIndex = -1;
  int IconWidth = 16;
};

// Measures cell text for automatic row heights and column widths. The service in force is a
// process-wide instance that the rich-text service replaces and restores.
class ThxSpreadSheetTextService {
public:
  virtual ~ThxSpreadSheetTextService() = default;

  // The size the cell's text needs; nullptr outputs are not wanted.
  virtual void MeasureSize(const hxFontMetrics& AMetrics, const ThxSpreadSheetTextMeasureCell& ACell, int* AWidth,
                           int* AHeight) const;
  // The text's extent within ABounds.
  virtual void CalculateSize(const hxFontMetrics& AMetrics, const ThxSpreadSheetTextMeasureCell& ACell,
                             const TRect& ABounds, bool AIsMerged, int* AWidth, int* AHeight) const;
  virtual bool IsFormattedEditValue() const { return false; }
  virtual bool IsFormattedTextValue() const { return false; }
  virtual bool IsRTFSupported() const { return false; }
  virtual bool ForceSetAsRTF() const { return false; }

  // The font description of a style handle's font (the pool's default font without one).
  static hxFontDescription FontOf(const ThxSpreadSheetCellStyleHandle* AStyle);
  // The text laid out in rows within AWidth pixels; with AWordBreak a line breaks where
  // hxTextBreakUnits lets it (after a word's blanks, beside an ideograph).
  static QStringList LayoutRows(const hxFontMetrics& AMetrics, const hxFontDescription& AFont, const QString& AText,
                                int AWidth, bool AWordBreak);
};

// The service in force; never nullptr.
const ThxSpreadSheetTextService& hxSpreadSheetTextService();
// The plain service (what an installed service falls back on).
const ThxSpreadSheetTextService& hxSpreadSheetTextServiceBase();
// Installs a service (not owned); nullptr restores the base service.
void hxSpreadSheetSetTextServiceClass(const ThxSpreadSheetTextService* AService);
void hxSpreadSheetResetTextServiceClass();
