// The workbook's default cell style, edited in place in the style pool.
#pragma once

#include "spreadsheet/foundation/spreadsheet_cell_style.h"

// The workbook's default cell style: its handle is always the pool's DefaultStyle itself. An edit
// works on a private copy as usual, but ends by copying the result into the pool's default style
// (whose identity never changes) instead of interning a new handle.
class ThxSpreadSheetDefaultCellStyle : public ThxSpreadSheetCellStyle {
public:
  explicit ThxSpreadSheetDefaultCellStyle(IhxSpreadSheetCellStyleOwner* AOwner);
  // All attributes to their defaults (no font, format, borders or brush of its own).
  void Reset();

protected:
  void CloneHandle() override;
  void DoSetHandle(ThxSpreadSheetCellStyleHandle* AValue) override;
  void ReplaceHandle() override;
  void ReleaseHandle() override;

private:
  bool FConstructed = false;
};
