// Packing a worksheet: empty cells that add nothing to their row and column styles, and default
// rows and columns without cells, are dropped.
#pragma once

class ThxSpreadSheetTableView;

class ThxSpreadSheetTableViewPackHelper {
public:
  // Drops empty cells whose style adds nothing and default rows and columns without cells.
  // True when a cell was destroyed.
  static bool Pack(ThxSpreadSheetTableView* AView);
};
