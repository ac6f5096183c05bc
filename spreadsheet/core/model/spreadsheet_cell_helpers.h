// Sheet-wide helpers over cells: packing (dropping empty cells and default rows and columns),
// border merging between neighbours, the style a new cell takes from its row and column, the
// style and value of a newly merged area, and the header detection for names made from a
// selection.
#pragma once

#include "platform/core/colors.h"
#include "platform/core/geometry.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"

#include <QString>

#include <vector>

class ThxSpreadSheetCell;
class ThxSpreadSheetMergedCell;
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

class ThxSpreadSheetTableViewPackHelper {
public:
  // Drops empty cells whose style adds nothing and default rows and columns without cells.
  // True when a cell was destroyed.
  static bool Pack(ThxSpreadSheetTableView* AView);
};

class ThxSpreadSheetTableViewMergedCellStyleHelper {
public:
  // The first non-blank value moves into the top-left cell; the style spreads over the area
  // with the edge borders on the outer sides.
  static void Calculate(ThxSpreadSheetMergedCell* AMergeCell, bool AUseActiveCellAsPattern = false);
};

class ThxSpreadSheetDefinedNameHelper {
public:
  // The caption starts with "_xlnm._" ignoring case.
  static bool IsInternalDefinedName(const QString& ACaption);
  // Each break character replaced by "_".
  static QString ReplaceIllegalChars(const QString& ACaption, const QString& ABreakChars);
};
