// Styles that belong to no cell: the owner of a stand-alone style, and the style a position
// without a cell shows (its row and column styles merged, its borders shared with the neighbours).
#pragma once

#include "spreadsheet/foundation/spreadsheet_cell_style.h"

class ThxCustomSpreadSheet;
class ThxSpreadSheetTableView;

// The owner of a stand-alone style that belongs to no cell: it reads the workbook's pools and
// settings and has nothing to record when the style changes.
class ThxSpreadSheetDetachedCellStyleOwner : public IhxSpreadSheetCellStyleOwner {
public:
  explicit ThxSpreadSheetDetachedCellStyleOwner(ThxCustomSpreadSheet* ASpreadSheet) : FSpreadSheet(ASpreadSheet) {}
  ThxSpreadSheetFormatSettings* GetFormatSettings() override;
  void StyleChanged() override {}
  void StyleChanging() override {}
  void ProcessStyleChanges(ThxSpreadSheetCellStyleHandle*, ThxSpreadSheetCellStyleHandle*) override {}
  ThxSpreadSheetCellStyles* GetCellStyles() override;

private:
  ThxCustomSpreadSheet* FSpreadSheet;  // not owned
};

namespace hxDetail {
// Constructed before the style so that the style can read its owner from the start.
struct TFakeCellStyleOwnerHolder {
  explicit TFakeCellStyleOwnerHolder(ThxSpreadSheetTableView* AView);
  ThxSpreadSheetDetachedCellStyleOwner FOwnerLink;
};
}  // namespace hxDetail

// The style of a position that has no cell, as a cell there would show it.
class ThxSpreadSheetFakeCellStyle : private hxDetail::TFakeCellStyleOwnerHolder, public ThxSpreadSheetCellStyle {
public:
  // Starts at the default style.
  explicit ThxSpreadSheetFakeCellStyle(ThxSpreadSheetTableView* AOwner);

  ThxSpreadSheetTableView* View() const { return FView; }
  // The column style merged with the row style, each side's border shared with the style in force
  // at the neighbouring position (when that is on the sheet).
  void Calculate(int ARow, int AColumn);

private:
  ThxSpreadSheetTableView* FView;  // not owned
};
