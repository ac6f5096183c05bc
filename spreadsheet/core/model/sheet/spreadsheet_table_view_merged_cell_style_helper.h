// The style and value of a newly merged area: the first non-blank value moves into the top-left
// cell, the pattern style spreads over the area with the edge borders on its outer sides.
#pragma once

class ThxSpreadSheetMergedCell;

class ThxSpreadSheetTableViewMergedCellStyleHelper {
public:
  // The first non-blank value moves into the top-left cell; the style spreads over the area
  // with the edge borders on the outer sides.
  static void Calculate(ThxSpreadSheetMergedCell* AMergeCell, bool AUseActiveCellAsPattern = false);
};
