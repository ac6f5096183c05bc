// The distinct styles of an area of a worksheet, walked by its items and cells, and the cells and
// items an area needs before styles are written over it.
#pragma once

#include "platform/core/geometry.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"

#include <functional>
#include <unordered_map>
#include <unordered_set>

class ThxSpreadSheetTableView;

// The distinct styles of an area (for the Format Cells dialog), and the cells and items an area
// needs before styles are written over it.
class ThxSpreadSheetTableViewEnumCellStylesHelper {
public:
  // ARow or AColumn is -1 for a whole column's, a whole row's or the default style; AArea is the
  // normalised area being enumerated. The style of a position without a cell is calculated for
  // the call: keep a reference to hold it longer.
  using TProc = std::function<void(const ThxSpreadSheetCellStyleHandle* AStyle, int ARow, const TRect& AArea, int AColumn)>;

  // What one enumeration has already reported.
  class TCache {
  public:
    void Clear();
    // False when AStyle was reported before.
    bool AddStyle(const ThxSpreadSheetCellStyleHandle* AStyle) { return FStyles.insert(AStyle).second; }
    // False when the pair was met before.
    bool AddCrossStyle(const ThxSpreadSheetCellStyleHandle* ARowStyle, const ThxSpreadSheetCellStyleHandle* AColumnStyle)
    {
      return FCrossStyles[ARowStyle].insert(AColumnStyle).second;
    }

  private:
    std::unordered_set<const ThxSpreadSheetCellStyleHandle*> FStyles;
    std::unordered_map<const ThxSpreadSheetCellStyleHandle*, std::unordered_set<const ThxSpreadSheetCellStyleHandle*>> FCrossStyles;
  };

  explicit ThxSpreadSheetTableViewEnumCellStylesHelper(ThxSpreadSheetTableView* ASheet) : FSheet(ASheet) {}

  ThxSpreadSheetTableView* Sheet() const { return FSheet; }
  // Also the positions without cells (as the row and column styles make them).
  bool EnumDefaultStyles() const { return FEnumDefaultStyles; }
  void SetEnumDefaultStyles(bool AValue) { FEnumDefaultStyles = AValue; }

  // Whole sheets, columns and rows are walked by their items and cells, never position by
  // position.
  void ProcessArea(const TRect& AArea, const TProc& AProc);
  // A plain area gets a row item and a cell for every position, whole columns a column item
  // each, whole rows a row item each; the whole sheet needs nothing.
  void PrepareToSave(const TRect& AArea);

private:
  void ProcessDefaultStyles(const TRect& AArea, const TProc& AProc);

  TCache FCache;
  bool FEnumDefaultStyles = false;
  bool FHasEntireRowWithDefaultStyle = false;
  ThxSpreadSheetTableView* FSheet;  // not owned
};
