// The report items that stand for worksheet cells: a text item with a content fill, a data bar, an
// icon, an indent and the extents its text may spill to; the cell item with four pattern borders
// whose ends are shortened (subs) and whose double lines are cut on a slant where borders meet; the
// border painter that draws them; the adapter that walks the built items as a grid; and a connection
// line item for connector shapes.
//
// Coordinates are report units. TextExtentLeft and TextExtentRight are in the coordinates of the
// item's row cell (like BoundsRect); 0 means "none".
#pragma once

#include "printing/ps_report_items.h"
#include "spreadsheet/foundation/spreadsheet_cell_style.h"

#include <QPoint>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

class ThxReportCellSSString;

enum ThxPSCellBorderCorner { cbcTopLeft, cbcTopRight, cbcBottomRight, cbcBottomLeft };
enum ThxPSCellBorderEnd { cbsTopLeft, cbsBottomRight };

// The built items by grid position: the header rows first, then the body rows; every row holds one
// item per printed column.
class ThxPSGridCellsAdapter {
public:
  explicit ThxPSGridCellsAdapter(ThxReportCells* AReportCells = nullptr) { SetReportCells(AReportCells); }
  void SetReportCells(ThxReportCells* AReportCells);
  ThxReportCells* ReportCells() const { return FReportCells; }

  int ColCount() const;
  int RowCount() const { return int(FRows.size()); }
  ThxReportCell* GetRow(int ARow) const;
  ThxReportCellSSString* GetCell(int ACol, int ARow) const;
  // The item across ASide (none at the grid's edges).
  ThxReportCellSSString* GetNeighborCell(const ThxReportCellSSString& AItem, TkxBorder ASide) const;
  // The left of item i of the first row; for i = ColCount the right edge of the last.
  int GetColOffset(int ACol) const;
  int GetColWidth(int ACol) const;
  int GetRowOffset(int ARow) const;
  int GetRowHeight(int ARow) const;
  // The grid position of an item (its index in its row, its row's index here); -1 when not found.
  int GetRowIndex(const ThxReportCell* ARow) const;
  // The item across ASide of the item at (ACol, ARow).
  ThxReportCellSSString* GetNeighborCell(int ACol, int ARow, TkxBorder ASide) const;

private:
  ThxReportCells* FReportCells = nullptr;
  std::vector<ThxReportCell*> FRows;
  std::unordered_map<const ThxReportCell*, int> FRowIndexes;
};

// A text item of a spreadsheet cell.
class ThxReportCellBaseSSString : public ThxReportCellString {
public:
  explicit ThxReportCellBaseSSString(ThxReportCell* AParent);

  // Made on first use: most items have none.
  ThxSpreadSheetCellDataBar& DataBar() const;
  bool HasDataBar() const { return FDataBar && !FDataBar->IsEmpty(); }
  int IconIndex = -1;
  int IconSize = 16;
  int TextAlignHorzIndent = 0;
  int TextExtentLeft = 0;
  int TextExtentRight = 0;

  TRect GetTextRect(const TRect& R) const override;
  void Draw(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, TdxDrawStage AStage, int ALineThickness) override;
  // Paints the data bar into R (the item's inner bounds).
  void DrawDataBar(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, int ALineThickness) const;
  // Paints the conditional formats' icon IconIndex in a square of IconSize at the left of R,
  // centred vertically.
  void DrawIcon(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R) const;
  // Scales the indent, the extents and the icon size by ANumerator / ADenominator.
  virtual void ConvertCoords(int ANumerator, int ADenominator);

  // After the text item's data: the extents, then from build 20140104 of version 4 the indent, and
  // from build 20150200 the icon and the data bar.
  void WriteData(ThxPSReportWriter& AWriter) const override;
  void ReadData(ThxPSReportReader& AReader) override;

protected:
  void WriteBaseData(ThxPSReportWriter& AWriter) const;
  void ReadBaseData(ThxPSReportReader& AReader);

private:
  mutable std::unique_ptr<ThxSpreadSheetCellDataBar> FDataBar;
};

// The item of every printed cell.
class ThxReportCellSSString : public ThxReportCellBaseSSString {
public:
  explicit ThxReportCellSSString(ThxReportCell* AParent);

  // Bit side * 4 + corner: the double line of that side is cut on a slant at that corner.
  std::uint16_t BorderSlants = 0;
  // Two bits per side and end (bit side * 4 + end * 2): lines the band is shortened by at that end.
  std::uint16_t BorderSubs = 0;
  int RealCol = -1;
  int RealRow = -1;
  bool IsFixed = false;
  bool IsMerged = false;
  bool IsNearMostLeft = false;
  bool IsNearMostTop = false;
  bool ClipContent = false;
  bool IsRTF = false;
  // A text of a superscript or subscript font (a ThxSpreadSheetFontScript; not streamed).
  int Script = 0;
  bool IsVirtual = false;
  // A number or date fitted to its cell at build time: it never spills (not streamed).
  bool IsNumber = false;
  // The text's angle, counter-clockwise (-90..90), or ThxPSReportRenderCustomCanvas's
  // hxStackedTextAngle for characters stacked one above the other; a turned text is one line inside
  // the item and never spills (not streamed).
  int TextAngle = 0;
  // The cell's diagonal lines, down from the top-left corner and up from the bottom-left, in one
  // colour and edge kind (nullptr: solid), drawn across the item under every text (not streamed).
  bool DiagonalDown = false;
  bool DiagonalUp = false;
  ThxPSCellBorder Diagonal{clNone, nullptr};
  bool IsNearMostTopOrLeft() const { return IsNearMostTop || IsNearMostLeft; }
  bool HasDiagonals() const { return (DiagonalDown || DiagonalUp) && Diagonal.Color != clNone; }

  bool BorderSlant(TkxBorder ASide, ThxPSCellBorderCorner ACorner) const { return BorderSlants & (1u << (ASide * 4 + ACorner)); }
  void SetBorderSlant(TkxBorder ASide, ThxPSCellBorderCorner ACorner, bool AValue);
  int BorderSub(TkxBorder ASide, ThxPSCellBorderEnd AEnd) const { return (BorderSubs >> (ASide * 4 + AEnd * 2)) & 3; }
  void SetBorderSub(TkxBorder ASide, ThxPSCellBorderEnd AEnd, int AValue);

  const ThxPSCellBorderPainter& BorderPainter() const override;
  TRect GetOuterBounds(const TRect& R, int ALineThickness) const override;
  // The diagonals come with the background, after the fill: under the texts of this item and of
  // those spilling into it, as the sheet paints them.
  void Draw(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, TdxDrawStage AStage, int ALineThickness) override;
  // The diagonal lines from where the item's grid lines cross at one corner to where they cross at
  // the other, as wide as their edge kind, its dashes laid along the line from its start.
  void DrawDiagonals(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, int ALineThickness) const;
  // A turned or stacked text as the screen shows it: its box placed by the alignments, centred in
  // the item when wider than it, clipped to the item.
  void DrawContent(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, int ALineThickness) override;

  // Joins the borders at the four corners (subs) and marks the slants of double lines, from the
  // neighbours the adapter finds; ACol and ARow are the item's place there when known.
  void CalculateBorderJoins(const ThxPSGridCellsAdapter& AAdapter, int ACol = -1, int ARow = -1);

  // After the text item's data: each side's border colour and edge kind, the slants, the subs, the
  // real column and row, then the base part.
  void WriteData(ThxPSReportWriter& AWriter) const override;
  void ReadData(ThxPSReportReader& AReader) override;
};

// The pattern border painter of the spreadsheet's items: bands shortened by their subs, double lines
// cut on a slant, and items at the top-left clipped below the headings.
class ThxPSCellPatternsBorderPainter : public ThxPSCellBorderPainter {
public:
  static ThxPSCellPatternsBorderPainter& Instance();
  TRect GetBorderBounds(const ThxReportVisualItem& AItem, const TRect& R, TkxBorder ASide, int ALineThickness) const override;
  void DrawBorders(const ThxReportVisualItem& AItem, ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R,
                   int ALineThickness) const override;
  // The band of a double-line side with its slanted corners moved along the band.
  QPolygon GetSlantedBand(const ThxReportCellSSString& AItem, const TRect& ABand, TkxBorder ASide, int ALineThickness) const;
};

// A connector shape's line with an arrow head at LinePoint1.
class ThxReportCellConnectionLine : public ThxReportCell {
public:
  explicit ThxReportCellConnectionLine(ThxReportCell* AParent);

  QPoint LinePoint1() const { return FLinePoint1; }
  QPoint LinePoint2() const { return FLinePoint2; }
  void SetLinePoint1(QPoint AValue);
  void SetLinePoint2(QPoint AValue);
  int ArrowSize() const { return FArrowSize; }
  const std::array<QPoint, 3>& ArrowPoints() const { return FArrowPoints; }
  void ConvertCoords(int ANumerator, int ADenominator);
  void DrawContent(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, int ALineThickness) override;
  // The two points after the cell's data; reading them recomputes the bounds and the arrow head.
  void WriteData(ThxPSReportWriter& AWriter) const override;
  void ReadData(ThxPSReportReader& AReader) override;
  void Draw(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, TdxDrawStage AStage, int ALineThickness) override;

private:
  void PointsChanged();
  QPoint FLinePoint1, FLinePoint2;
  std::array<QPoint, 3> FArrowPoints{};
  int FArrowSize = 6;
};

// 0.3 red + 0.587 green + 0.113 blue of a colour's RGB value.
double hxPSColorBrightness(TColor AColor);
