// Sheet-wide helpers over cells: packing (dropping empty cells and default rows and columns),
// border merging between neighbours, the style a new cell or a position without a cell takes from
// its row and column, the style and value of a newly merged area, the distinct styles of an area,
// and the defined-name questions (references, bounding areas, header detection, name cleaning).
#pragma once

#include "platform/core/colors.h"
#include "platform/core/geometry.h"
#include "spreadsheet/foundation/spreadsheet_cell_style.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"

#include <QString>

#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class ThxCustomSpreadSheet;
class ThxSpreadSheetCell;
class ThxSpreadSheetCustomView;
class ThxSpreadSheetDefinedName;
class ThxSpreadSheetDefinedNames;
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

class ThxSpreadSheetDefinedNameHelper {
public:
  // The absolute A1 reference of the area with the sheet's caption ('Sheet 1'!$A$1:$B$2).
  static QString BuildReference(ThxSpreadSheetTableView* AView, const TRect& AArea);
  // Every name, in order, that is global or scoped to AView, refers to cells and is not internal;
  // nothing without a view.
  static void Enum(ThxSpreadSheetTableView* AView, const std::function<void(ThxSpreadSheetDefinedName*)>& AProc);
  // The first non-internal name whose bounding area lies on AView and equals AArea.
  static bool FindByArea(const ThxSpreadSheetDefinedNames& ADefinedNames, ThxSpreadSheetTableView* AView, const TRect& AArea,
                         ThxSpreadSheetDefinedName*& ADefinedName);
  // The union of the name's areas on its sheet; the invalid area when there is none.
  static TRect GetBoundingArea(const ThxSpreadSheetDefinedName* ADefinedName);
  static TRect GetBoundingArea(const ThxSpreadSheetDefinedName* ADefinedName, ThxSpreadSheetCustomView*& AView);
  // The edges of the area that hold texts usable as names (empty for a single cell).
  static TkxBorders GetHeaders(ThxSpreadSheetTableView* AView, const TRect& AArea);
  // The edges every area has (empty for no areas).
  static TkxBorders GetHeaders(ThxSpreadSheetTableView* AView, const std::vector<TRect>& AAreas);
  // The areas of the name's references that lie on one sheet: the name's scope, or for a
  // workbook-level name the sheet of its first reference (AView; nullptr when none).
  static std::vector<TRect> GetUsedAreas(const ThxSpreadSheetDefinedName* ADefinedName, ThxSpreadSheetCustomView*& AView);
  // The caption starts with "_xlnm._" ignoring case.
  static bool IsInternalDefinedName(const QString& ACaption);
  static bool IsInternalDefinedName(const ThxSpreadSheetDefinedName* ADefinedName);
  // Each break character of the control's format settings replaced by "_".
  static QString ReplaceIllegalChars(const QString& ACaption, ThxCustomSpreadSheet* ASpreadSheet);
};
