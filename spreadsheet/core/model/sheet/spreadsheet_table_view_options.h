// The display options of one worksheet: default row height and column width, zoom, and seven
// switches that follow the control's view options (bDefault) or override them for this sheet.
#pragma once

#include "spreadsheet/core/model/sheet/spreadsheet_views.h"
#include "spreadsheet/foundation/spreadsheet_references.h"

class ThxSpreadSheetTableViewOptions : public ThxSpreadSheetCustomViewOptions {
public:
  static constexpr int MinZoomFactor = 45;
  static constexpr int MaxZoomFactor = 400;

  using ThxSpreadSheetCustomViewOptions::ThxSpreadSheetCustomViewOptions;

  // Pixels at the control's scale; at least 0.
  int DefaultColumnWidth() const { return FDefaultColumnWidth; }
  void SetDefaultColumnWidth(int AValue);
  int DefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultRowHeight(int AValue);
  // Percent, clamped to 45..400.
  int ZoomFactor() const { return FZoomFactor; }
  void SetZoomFactor(int AValue);

  ThxDefaultBoolean GridLines() const { return FGridLines; }
  void SetGridLines(ThxDefaultBoolean AValue) { SetSwitch(FGridLines, AValue, sscLayout); }
  ThxDefaultBoolean Headers() const { return FHeaders; }
  void SetHeaders(ThxDefaultBoolean AValue) { SetSwitch(FHeaders, AValue, sscLayout); }
  ThxDefaultBoolean HorizontalScrollBar() const { return FHorizontalScrollBar; }
  void SetHorizontalScrollBar(ThxDefaultBoolean AValue) { SetSwitch(FHorizontalScrollBar, AValue, sscLayout); }
  ThxDefaultBoolean ShowFormulas() const { return FShowFormulas; }
  void SetShowFormulas(ThxDefaultBoolean AValue) { SetSwitch(FShowFormulas, AValue, sscData); }
  ThxDefaultBoolean RightToLeftLayout() const { return FRightToLeftLayout; }
  void SetRightToLeftLayout(ThxDefaultBoolean AValue) { SetSwitch(FRightToLeftLayout, AValue, sscBiDiMode); }
  ThxDefaultBoolean VerticalScrollBar() const { return FVerticalScrollBar; }
  void SetVerticalScrollBar(ThxDefaultBoolean AValue) { SetSwitch(FVerticalScrollBar, AValue, sscLayout); }
  ThxDefaultBoolean ZeroValues() const { return FZeroValues; }
  void SetZeroValues(ThxDefaultBoolean AValue) { SetSwitch(FZeroValues, AValue, sscData); }

  // bTrue and bFalse answer themselves; bDefault the control's setting.
  bool ActualGridLines() const;
  bool ActualHeaders() const;
  bool ActualHorizontalScrollBar() const;
  bool ActualShowFormulas() const;
  bool ActualRightToLeftLayout() const;
  bool ActualVerticalScrollBar() const;
  bool ActualZeroValues() const;

  // The seven switches and the zoom (not the default sizes), then one layout change.
  void Assign(const ThxSpreadSheetTableViewOptions& ASource);
  // Both default sizes scaled by ANumerator / ADenominator.
  void ChangeScale(int ANumerator, int ADenominator) override;

private:
  void SetSwitch(ThxDefaultBoolean& AField, ThxDefaultBoolean AValue, ThxSpreadSheetChange AChange);

  int FDefaultColumnWidth = 85;
  int FDefaultRowHeight = 20;
  ThxDefaultBoolean FGridLines = bDefault;
  ThxDefaultBoolean FHeaders = bDefault;
  ThxDefaultBoolean FHorizontalScrollBar = bDefault;
  ThxDefaultBoolean FShowFormulas = bDefault;
  ThxDefaultBoolean FRightToLeftLayout = bDefault;
  ThxDefaultBoolean FVerticalScrollBar = bDefault;
  ThxDefaultBoolean FZeroValues = bDefault;
  int FZoomFactor = 100;
};
