// Border merging between neighbouring cells: the weight that decides which of two facing borders
// wins, the border drawn between two positions, and the cell style helper that merges a cell's
// borders with its neighbours' and gives a new cell the style of its row and column.
#pragma once

#include "platform/core/colors.h"
#include "platform/core/geometry.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"

class ThxSpreadSheetCell;
class ThxSpreadSheetTableView;

// The weight that decides which of two facing borders is stronger.
int hxSpreadSheetBorderWeight(ThxSpreadSheetCellBorderStyle AStyle);
// The side facing ASide on the neighbour.
TkxBorder hxSpreadSheetFacingSide(TkxBorder ASide);

// The border drawn between a position with style AStyle and its neighbour (style ANeighbourStyle)
// on side ASide.
void hxSpreadSheetCalculateSharedBorder(TkxBorder ASide, const ThxSpreadSheetCellStyleHandle* AStyle,
                                        const ThxSpreadSheetCellStyleHandle* ANeighbourStyle,
                                        ThxSpreadSheetCellBorderStyle& ABorderStyle, TColor& AColor);

class ThxSpreadSheetCellStyleHelper {
public:
  // Every cell of the sheet merged with its neighbours, by weight (after loading).
  static void MergeBorders(ThxSpreadSheetTableView* AView);
  // One cell with its neighbours (nullptr: none on that side).
  static void MergeBorders(ThxSpreadSheetCell* ACell, ThxSpreadSheetCell* ALeftCell, ThxSpreadSheetCell* ATopCell,
                           ThxSpreadSheetCell* ARightCell, ThxSpreadSheetCell* ABottomCell, bool ATakeWeightIntoAccount);
  // ABorders with the facing borders of the neighbours applied (top, left, right, bottom); a
  // changed set is a new unpooled copy.
  static Ref<ThxSpreadSheetBordersHandle> MergeBorders(const Ref<ThxSpreadSheetBordersHandle>& ABorders, ThxSpreadSheetCell* ALeftCell,
                                                       ThxSpreadSheetCell* ATopCell, ThxSpreadSheetCell* ARightCell,
                                                       ThxSpreadSheetCell* ABottomCell, bool ATakeWeightIntoAccount);
  // The style of a new cell from its row and column and its neighbours.
  static void Calculate(ThxSpreadSheetCell* ACell);
};
