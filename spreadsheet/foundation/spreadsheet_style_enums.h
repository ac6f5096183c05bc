// Enumerations of the cell style: border and fill styles, data alignment and the parts of
// the selection frame.
#pragma once

#include "platform/core/flag_set.h"

// Border line styles; each has a pattern bitmap and a line width in pixels (see
// hxSpreadSheetBorderStyleWidth in spreadsheet_patterns.h).
enum ThxSpreadSheetCellBorderStyle {
  sscbsDefault,
  sscbsHair,
  sscbsDotted,
  sscbsDashDotDot,
  sscbsDashDot,
  sscbsDashed,
  sscbsThin,
  sscbsMediumDashDotDot,
  sscbsSlantedDashDot,
  sscbsMediumDashDot,
  sscbsMediumDashed,
  sscbsMedium,
  sscbsThick,
  sscbsDouble,
  sscbsNone
};

// Cell fill styles; each has an 8x8 pattern bitmap.
enum ThxSpreadSheetCellFillStyle {
  sscfsSolid,
  sscfsGray75,
  sscfsGray50,
  sscfsGray25,
  sscfsGray12,
  sscfsGray6,
  sscfsHorzStrip,
  sscfsVertStrip,
  sscfsRevDiagonalStrip,
  sscfsDiagonalStrip,
  sscfsDiagCrossHatch,
  sscfsThickCrossHatch,
  sscfsThinHorzStrip,
  sscfsThinVertStrip,
  sscfsThinRevDiagonalStrip,
  sscfsThinDiagonalStrip,
  sscfsThinDiagCrossHatch,
  sscfsThinThickCrossHatch
};

enum ThxSpreadSheetDataAlignHorz {
  ssahGeneral,
  ssahLeft,
  ssahCenter,
  ssahRight,
  ssahFill,
  ssahJustify,
  ssahDistributed,
  // Centred across the selection: kept through the files that have it, shown and printed centred.
  ssahCenterContinuous
};

enum ThxSpreadSheetDataAlignVert {
  ssavTop,
  ssavCenter,
  ssavBottom,
  ssavJustify,
  ssavDistributed
};

enum ThxSpreadSheetSelectionElement {
  ssseFrame,
  ssseCorners,
  ssseBackground
};
using ThxSpreadSheetSelectionElements = FlagSet<ThxSpreadSheetSelectionElement>;

constexpr int hxSpreadSheetBorderStyleCount = sscbsNone + 1;
constexpr int hxSpreadSheetFillStyleCount = sscfsThinThickCrossHatch + 1;
