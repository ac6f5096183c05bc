/*
 * Draws the printed cells of a sheet and reads and writes them in the report stream, with their
 * spilled text, data bars, icons, joined borders, diagonals and the arrow line of a comment. The
 * adapter turns the report's header and body rows into one grid, through which an item finds its
 * neighbours. CalculateBorderJoins compares an item's borders with theirs and leaves the outcome
 * in BorderSubs and BorderSlants, which the pattern border painter later reads to shorten and
 * slant the lines. So the adapter has to be bound, and the borders of the item and its neighbours
 * set, before the joins are calculated.
 */
#include "printing/spreadsheet/ps_spreadsheet_report_cells.h"

#include "printing/excel_edge_patterns.h"
#include "printing/ps_report_stream.h"

#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_scales.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// A side without a pattern of its own counts as not double.
bool IsDoubleLine(TThxPSEdgePatternClass APattern)
{
  return APattern && APattern->InheritsFrom(ThxPSDoubleLineSolidEdgePattern::Instance());
}

// Takes a null item as one without borders, so neighbours beyond the grid's edge need no check by
// the callers.
bool HasBorder(const ThxReportCellSSString* AItem, TkxBorder ASide) { return AItem && AItem->CellSides.Contains(ASide); }

bool HasDoubleBorder(const ThxReportCellSSString* AItem, TkxBorder ASide)
{
  return HasBorder(AItem, ASide) && IsDoubleLine(AItem->Borders[ASide].Pattern);
}

// Counted in lines, not in report units, and taken from SidePattern rather than from the item's
// own Borders entry; 0 means no border on that side.
int BorderThickness(const ThxReportCellSSString* AItem, TkxBorder ASide)
{
  return HasBorder(AItem, ASide) ? AItem->SidePattern(ASide)->Thickness() : 0;
}

// How many lines of the border lie inside the item. The painter is asked only for a border that
// has a thickness.
int InnerJut(const ThxReportCellSSString* AItem, TkxBorder ASide)
{
  const int t = BorderThickness(AItem, ASide);
  return t ? ThxPSCellBorderPainter::BorderInnerJut(ASide, t) : 0;
}

int OuterJut(const ThxReportCellSSString* AItem, TkxBorder ASide)
{
  const int t = BorderThickness(AItem, ASide);
  return t ? ThxPSCellBorderPainter::BorderOuterJut(ASide, t) : 0;
}

}  // namespace

// The weights add up to 1, so the result runs from 0 for black to 255 for white; pure red gives
// 76.5. The border contest uses it to prefer the darker of two equally thick lines.
double hxPSColorBrightness(TColor AColor)
{
  const TColor rgb = hxColorToRGB(AColor);
  return 0.3 * hxGetRValue(rgb) + 0.587 * hxGetGValue(rgb) + 0.113 * hxGetBValue(rgb);
}

// --- Adapter

void ThxPSGridCellsAdapter::SetReportCells(ThxReportCells* AReportCells)
{
  // The adapter holds a snapshot of plain row pointers: rows added or removed afterwards are not
  // seen until this is called again, and nullptr unbinds it.
  FReportCells = AReportCells;
  FRows.clear();
  FRowIndexes.clear();
  if (!AReportCells) return;
  // Header rows come first and body rows go on from them, so the row below the last header row is
  // the first body row and borders can join across that seam.
  for (ThxReportCell* root : {&AReportCells->HeaderCells(), &AReportCells->Cells()})
    for (int i = 0; i < root->CellCount(); ++i) {
      // The index is taken before the row is pushed, so it is the position the row is about to
      // get.
      FRowIndexes.emplace(root->Cells(i), int(FRows.size()));
      FRows.push_back(root->Cells(i));
    }
}

int ThxPSGridCellsAdapter::ColCount() const { return FRows.empty() ? 0 : FRows.front()->DataItemCount(); }

ThxReportCell* ThxPSGridCellsAdapter::GetRow(int ARow) const
{
  return ARow >= 0 && ARow < RowCount() ? FRows[size_t(ARow)] : nullptr;
}

// Gives nullptr for a position outside the grid and also for a data item of another class. The
// column is checked against its own row, as rows may differ in their number of items.
ThxReportCellSSString* ThxPSGridCellsAdapter::GetCell(int ACol, int ARow) const
{
  const ThxReportCell* row = GetRow(ARow);
  if (!row || ACol < 0 || ACol >= row->DataItemCount()) return nullptr;
  return dynamic_cast<ThxReportCellSSString*>(row->DataItems(ACol));
}

int ThxPSGridCellsAdapter::GetRowIndex(const ThxReportCell* ARow) const
{
  const auto it = FRowIndexes.find(ARow);
  return it == FRowIndexes.end() ? -1 : it->second;
}

// Needs no range check of its own: a step to column -1 or past the last row ends as nullptr in
// GetCell.
ThxReportCellSSString* ThxPSGridCellsAdapter::GetNeighborCell(int ACol, int ARow, TkxBorder ASide) const
{
  switch (ASide) {
  case bLeft: return GetCell(ACol - 1, ARow);
  case bRight: return GetCell(ACol + 1, ARow);
  case bTop: return GetCell(ACol, ARow - 1);
  case bBottom: return GetCell(ACol, ARow + 1);
  }
  return nullptr;
}

// Finds the item's position by searching its parent row, so it costs a pass over the columns; a
// caller that knows the position should use the other overload. The result is nullptr when the
// parent row is not in the bound snapshot.
ThxReportCellSSString* ThxPSGridCellsAdapter::GetNeighborCell(const ThxReportCellSSString& AItem, TkxBorder ASide) const
{
  const ThxReportCell* row = AItem.Parent();
  if (!row) return nullptr;
  int col = -1;
  for (int i = 0; i < row->DataItemCount(); ++i)
    if (row->DataItems(i) == &AItem) {
      col = i;
      break;
    }
  const int r = GetRowIndex(row);
  if (col < 0 || r < 0) return nullptr;
  return GetNeighborCell(col, r, ASide);
}

// Columns are measured on row 0. An index past the end gives the right edge of the last item,
// which lets GetColWidth work for the last column: with items at 0-50 and 50-120, GetColOffset(2)
// is 120 and GetColWidth(1) is 120 - 50 = 70.
int ThxPSGridCellsAdapter::GetColOffset(int ACol) const
{
  const ThxReportCell* row = GetRow(0);
  if (!row || row->DataItemCount() == 0) return 0;
  if (ACol >= row->DataItemCount()) return row->DataItems(row->DataItemCount() - 1)->BoundsRect.Right;
  return row->DataItems(std::max(ACol, 0))->BoundsRect.Left;
}

int ThxPSGridCellsAdapter::GetColWidth(int ACol) const { return GetColOffset(ACol + 1) - GetColOffset(ACol); }

// Unlike GetColOffset, an index past the last row gives 0 and not the bottom edge, so a row's
// height has to come from GetRowHeight and not from the difference of two offsets.
int ThxPSGridCellsAdapter::GetRowOffset(int ARow) const
{
  const ThxReportCell* row = GetRow(ARow);
  return row ? row->BoundsRect.Top : 0;
}

int ThxPSGridCellsAdapter::GetRowHeight(int ARow) const
{
  const ThxReportCell* row = GetRow(ARow);
  return row ? row->BoundsRect.Height() : 0;
}

// --- Base string item

ThxReportCellBaseSSString::ThxReportCellBaseSSString(ThxReportCell* AParent) : ThxReportCellString(AParent) {}

// Made on first use although the method is const: asking an item without a bar for it allocates a
// default one. Code that only wants to know whether there is a bar should ask HasDataBar.
ThxSpreadSheetCellDataBar& ThxReportCellBaseSSString::DataBar() const
{
  if (!FDataBar) FDataBar = std::make_unique<ThxSpreadSheetCellDataBar>();
  return *FDataBar;
}

// Starts from the inherited rectangle, makes room for the icon, then applies the indent on the
// aligned side (on both sides for distributed text). Spill extents come last because they replace
// an edge instead of moving it.
TRect ThxReportCellBaseSSString::GetTextRect(const TRect& R) const
{
  TRect result = ThxReportCellString::GetTextRect(R);
  if (IconIndex >= 0) result.Left += IconSize;
  if (TextAlignX == taLeft || TextAlignX == taDistributeX) result.Left += TextAlignHorzIndent;
  if (TextAlignX == taRight || TextAlignX == taDistributeX) result.Right -= TextAlignHorzIndent;
  // The extents are row coordinates; R is the item's absolute rectangle.
  const int rowLeft = R.Left - BoundsRect.Left;
  // An extent of 0 means that the text does not spill on that side. With R.Left 300,
  // BoundsRect.Left 100 and TextExtentRight 450, rowLeft is 200 and the text ends at 650.
  if (TextExtentLeft != 0) result.Left = rowLeft + TextExtentLeft;
  if (TextExtentRight != 0) result.Right = rowLeft + TextExtentRight;
  return result;
}

// The axis is placed on the whole rectangle, the bar's end on the inset one. With R from 0 to 104,
// a line of 1, the axis at 0.5 and the position at 0.2, the axis takes 52-53, the inset is 2-102
// and the bar runs leftwards from 52 to 22.
void ThxReportCellBaseSSString::DrawDataBar(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, int ALineThickness) const
{
  if (!HasDataBar()) return;
  const ThxSpreadSheetCellDataBar& bar = *FDataBar;
  const int axisLeft = R.Left + int(std::lround(R.Width() * double(bar.AxisPosition)));
  const TRect axis(axisLeft, R.Top, axisLeft + ALineThickness, R.Bottom);
  const TRect inset = R.Inflated(-2 * ALineThickness);
  const int barEnd = inset.Left + int(std::lround(inset.Width() * double(bar.Position)));
  const bool leftwards = bar.Position < bar.AxisPosition;
  const TRect barRect = leftwards ? TRect(barEnd, inset.Top, axis.Left, inset.Bottom) : TRect(axis.Right, inset.Top, barEnd, inset.Bottom);
  if (!barRect.IsEmpty()) {
    // Color2 is the colour of bars that run left of the axis; without one they take Color1 like
    // the others.
    ACanvas.FillRect(barRect, leftwards && bar.Color2 != clNone ? bar.Color2 : bar.Color1);
    if (bar.Border != clNone) ACanvas.DrawFrame(barRect, bar.Border, bar.Border, ALineThickness, {bLeft, bTop, bRight, bBottom});
  }
  // Drawn outside the test above, so the axis shows even when the bar is empty.
  if (bar.AxisColor != clNone) ACanvas.FillRect(axis, bar.AxisColor);
}

void ThxReportCellBaseSSString::DrawIcon(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R) const
{
  // The large art: paper has more dots than the screen.
  const QImage& icon = hxSpreadSheetConditionalFormattingIconSets().Icon(IconIndex, true);
  // The text keeps its shift by IconSize in this case, because GetTextRect looks only at
  // IconIndex.
  if (icon.isNull()) return;
  // The inherited text rectangle is used on purpose: this class's own one already starts IconSize
  // further right, where the text goes. An icon of 16 in a height of 40 starts 12 below the top.
  const int left = ThxReportCellString::GetTextRect(R).Left, top = R.Top + (R.Height() - IconSize) / 2;
  ACanvas.StretchDrawGraphic(icon, TRect(left, top, left + IconSize, top + IconSize));
}

// Fill, data bar and icon belong to the background stage, text and borders to the other. When the
// background of a whole row is painted first, a neighbour's fill cannot cover text that spills
// over it.
void ThxReportCellBaseSSString::Draw(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, TdxDrawStage AStage,
                                     int ALineThickness)
{
  if (!Visible) return;
  if (AStage == dsBackground) {
    if (!ACanvas.IsRectVisible(R)) return;
    if (!Transparent) DrawBackground(ACanvas, R);
    if (HasDataBar()) DrawDataBar(ACanvas, R, ALineThickness);
    if (IconIndex >= 0) DrawIcon(ACanvas, R);
    return;
  }
  // Spilled text is not cut at the item: the clip of this stage is the text and the outer bounds.
  const TRect textRect = GetTextRect(R);
  const TRect outer = GetOuterBounds(R, ALineThickness);
  const TRect bounds(std::min(textRect.Left, outer.Left), std::min(textRect.Top, outer.Top),
                     std::max(textRect.Right, outer.Right), std::max(textRect.Bottom, outer.Bottom));
  if (ACanvas.IsRectVisible(bounds)) DrawContent(ACanvas, R, ALineThickness);
  // Borders follow the text so that the lines lie over it. They are not tied to the visibility
  // test above.
  if (!CellSides.Empty()) DrawBorders(ACanvas, R, ALineThickness);
}

// A zero denominator leaves the values as they are. The product is formed in 64 bits, since
// 2000000 * 1440 would already overflow an int, and the quotient is cut towards zero: 7 * 3 / 2
// gives 10.
void ThxReportCellBaseSSString::ConvertCoords(int ANumerator, int ADenominator)
{
  if (ADenominator == 0) return;
  auto scale = [&](int& AValue) { AValue = int(qint64(AValue) * ANumerator / ADenominator); };
  scale(TextAlignHorzIndent);
  scale(TextExtentLeft);
  scale(TextExtentRight);
  scale(IconSize);
}

void ThxReportCellBaseSSString::WriteData(ThxPSReportWriter& W) const
{
  ThxReportCellString::WriteData(W);
  WriteBaseData(W);
}

void ThxReportCellBaseSSString::ReadData(ThxPSReportReader& R)
{
  ThxReportCellString::ReadData(R);
  ReadBaseData(R);
}

// The fields, their order and the version conditions must stay the same as in ReadBaseData, or
// whatever follows in the stream is read from the wrong place.
void ThxReportCellBaseSSString::WriteBaseData(ThxPSReportWriter& W) const
{
  W.WriteInteger(TextExtentLeft);
  W.WriteInteger(TextExtentRight);
  if (W.PSVersion().AtLeast(4, 20140104)) W.WriteInteger(TextAlignHorzIndent);
  if (W.PSVersion().AtLeast(4, 20150200)) {
    W.WriteInteger(IconSize);
    W.WriteInteger(IconIndex);
    // A bar is written even for an item without one (DataBar() makes a default one), so the record
    // has the same layout for both.
    DataBar().SaveToStream(W);
  }
}

// With a stream too old to hold a field, the item keeps the value it had before.
void ThxReportCellBaseSSString::ReadBaseData(ThxPSReportReader& R)
{
  TextExtentLeft = R.ReadInteger();
  TextExtentRight = R.ReadInteger();
  if (R.PSVersion().AtLeast(4, 20140104)) TextAlignHorzIndent = R.ReadInteger();
  if (R.PSVersion().AtLeast(4, 20150200)) {
    IconSize = R.ReadInteger();
    IconIndex = R.ReadInteger();
    DataBar().LoadFromStream(R);
  }
}

// --- Cell item

void ThxReportCellSSString::WriteData(ThxPSReportWriter& W) const
{
  // Goes past ThxReportCellBaseSSString::WriteData on purpose: that one would write the base data
  // here, while this record holds it after the borders and the grid position.
  ThxReportCellString::WriteData(W);
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
    W.WriteInteger(qint32(Borders[side].Color));
    W.WriteEdgePattern(Borders[side].Pattern);
  }
  W.WriteInteger(BorderSlants);
  W.WriteInteger(BorderSubs);
  W.WriteInteger(RealCol);
  W.WriteInteger(RealRow);
  WriteBaseData(W);
}

void ThxReportCellSSString::ReadData(ThxPSReportReader& R)
{
  // Skips the direct base class as WriteData does, so that the base data is read last. The sides
  // must be read in the order they were written.
  ThxReportCellString::ReadData(R);
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
    Borders[side].Color = TColor(R.ReadInteger());
    Borders[side].Pattern = R.ReadEdgePattern();
  }
  // Sixteen bits are enough for both values: four sides with four bits each.
  BorderSlants = std::uint16_t(R.ReadInteger());
  BorderSubs = std::uint16_t(R.ReadInteger());
  RealCol = R.ReadInteger();
  RealRow = R.ReadInteger();
  ReadBaseData(R);
}

ThxReportCellSSString::ThxReportCellSSString(ThxReportCell* AParent) : ThxReportCellBaseSSString(AParent)
{
  PreventLeftTextExceed = false;
  TextAlignY = taBottom;
}

// Each side owns four bits, one for each corner of its band: side 2 with corner 1 is bit 9, 0x200.
// The painter takes a side's four bits out together, so the layout has to match there.
void ThxReportCellSSString::SetBorderSlant(TkxBorder ASide, ThxPSCellBorderCorner ACorner, bool AValue)
{
  const std::uint16_t bit = std::uint16_t(1u << (ASide * 4 + ACorner));
  BorderSlants = AValue ? (BorderSlants | bit) : (BorderSlants & ~bit);
}

// Each side owns two fields of two bits, one for each end, holding the lines to take off there.
// The old value is cleared first and the new one held to 0-3, so it cannot run into the next
// field: side 1, end 1 and value 2 set 2 << 6, 0x80.
void ThxReportCellSSString::SetBorderSub(TkxBorder ASide, ThxPSCellBorderEnd AEnd, int AValue)
{
  const int shift = ASide * 4 + AEnd * 2;
  BorderSubs = std::uint16_t((BorderSubs & ~(3u << shift)) | (unsigned(std::clamp(AValue, 0, 3)) << shift));
}

// Headings use the default painter, so the shortened and slanted joins show only on the sheet's
// own cells.
const ThxPSCellBorderPainter& ThxReportCellSSString::BorderPainter() const
{
  if (IsFixed) return ThxPSCellBorderPainter::Default();
  return ThxPSCellPatternsBorderPainter::Instance();
}

void ThxReportCellSSString::DrawContent(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, int ALineThickness)
{
  if (TextAngle == 0 || Text.isEmpty() || IsRTF) {
    ThxReportCellBaseSSString::DrawContent(ACanvas, R, ALineThickness);
    return;
  }
  const TRect textRect = GetTextRect(R);
  const ThxCanvasFont& font = Font();
  TkxTextAlignX alignX = TextAlignX;
  // The turned text is placed by left, centre or right only; justified and distributed texts
  // become left.
  if (alignX != taLeft && alignX != taCenterX && alignX != taRight) alignX = taLeft;
  if (TextAngle != ThxPSReportRenderCustomCanvas::hxStackedTextAngle) {
    // A turned box wider than the item is centred in it, as the screen keeps it inside the cell.
    const QSize size = ACanvas.TextSize(font, Text);
    // The width of the box around the turned text, for angles up to 90 degrees: a text of 100 x 20
    // at 60 degrees needs 50 + 17.3 = 67.3, so in a rectangle 60 wide it is centred. The stacked
    // angle is left out as it marks a layout and is no number of degrees.
    const double a = std::abs(TextAngle) * M_PI / 180.0;
    if (size.width() * std::cos(a) + size.height() * std::sin(a) > textRect.Width()) alignX = taCenterX;
  }
  TkxTextAlignY alignY = TextAlignY == taCenterY || TextAlignY == taBottom ? TextAlignY : taTop;
  ACanvas.SaveClipRgn();
  // Turned text is cut at the item, unlike straight text, which may spill over its neighbours.
  ACanvas.IntersectClipRgn(R);
  ACanvas.RotatedTextOut(textRect, Text, font, font.Color, TextAngle, alignX, alignY);
  ACanvas.RestoreClipRgn();
}

// Diagonals go into the background stage after the base class has painted, so they lie over fill,
// bar and icon but under the text of the later stage.
void ThxReportCellSSString::Draw(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, TdxDrawStage AStage, int ALineThickness)
{
  ThxReportCellBaseSSString::Draw(ACanvas, R, AStage, ALineThickness);
  if (AStage == dsBackground && Visible && !IsFixed && HasDiagonals() && ACanvas.IsRectVisible(R)) DrawDiagonals(ACanvas, R, ALineThickness);
}

// Gathers both diagonals as filled outlines in one path and paints it once, without an outline of
// its own. A diagonal without a pattern is drawn solid.
void ThxReportCellSSString::DrawDiagonals(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, int ALineThickness) const
{
  const TThxPSEdgePatternClass pattern = Diagonal.Pattern ? Diagonal.Pattern : ThxPSSolidEdgePattern::Instance();
  const double line = std::max(ALineThickness, 1);
  const bool solid = pattern->Solid();
  // A solid kind is one band of its thickness; any other lays its lines side by side across the
  // diagonal and its bits along it, each bit one line long.
  const int rows = solid ? std::max(pattern->Thickness(), 1) : std::max(pattern->Size().height(), 1);
  const int period = solid ? 1 : std::max(pattern->Size().width(), 1);
  // A pattern that does not require scaling keeps its bits at one unit, whatever the line
  // thickness. A scaled one of 3 rows with a line of 5 becomes 15 wide.
  const double bit = solid || !pattern->RequiredScaling() ? 1.0 : line;
  const double width = rows * (solid ? line : bit);
  // The item's left and top grid lines lie on its first line of units, its right and bottom ones on
  // the first line past it (its neighbours' left and top lines).
  const double half = line / 2;
  const double left = R.Left + half, top = R.Top + half, right = R.Right + half, bottom = R.Bottom + half;
  QPainterPath path;
  // Each run is traced first along and then across its line, so the outlines turn the same way and
  // their windings add up. With the odd-even rule the place where the two diagonals cross would
  // stay unpainted.
  path.setFillRule(Qt::WindingFill);
  auto addLine = [&](QPointF AFrom, QPointF ATo) {
    const QPointF delta = ATo - AFrom;
    const double length = std::hypot(delta.x(), delta.y());
    // An item without size has no direction, and the division below would be by zero.
    if (length <= 0) return;
    const QPointF along = delta / length, across(-along.y(), along.x());
    auto addRun = [&](double AStart, double AEnd, double ANear, double AFar) {
      // The number of bits is rounded up, so the last one may reach past the corner and is cut
      // here: a length of 10.5 with bits of 2 makes 6 bits, the last ending at 10.5 instead of 12.
      const QPointF a = AFrom + along * AStart, b = AFrom + along * std::min(AEnd, length);
      path.addPolygon(QPolygonF({a + across * ANear, b + across * ANear, b + across * AFar, a + across * AFar, a + across * ANear}));
      path.closeSubpath();
    };
    if (solid) {
      addRun(0, length, -width / 2, width / 2);
      return;
    }
    const int count = int(std::ceil(length / bit));
    for (int row = 0; row < rows; ++row) {
      const std::uint32_t mask = pattern->Bits(row);
      const double nearSide = -width / 2 + row * bit;
      int start = -1;
      // Goes one step past the last bit, where nothing is set, to close a run that reaches the
      // end. Set bits next to each other become one outline.
      for (int i = 0; i <= count; ++i) {
        // Bits are taken from the lowest up and repeat after the period, which must not exceed the
        // 32 bits of the mask. With period 4 and mask 0011, 8 bits give the runs 0-2 and 4-6.
        const bool set = i < count && (mask >> (i % period) & 1u);
        if (set && start < 0) start = i;
        if (!set && start >= 0) {
          addRun(start * bit, i * bit, nearSide, nearSide + bit);
          start = -1;
        }
      }
    }
  };
  if (DiagonalDown) addLine(QPointF(left, top), QPointF(right, bottom));
  if (DiagonalUp) addLine(QPointF(left, bottom), QPointF(right, top));
  if (path.isEmpty()) return;
  // Not past the grid lines around the item.
  ACanvas.SaveClipRgn();
  // One line further at the right and bottom, because the grid lines there lie just past R.
  ACanvas.IntersectClipRgn(TRect(R.Left, R.Top, R.Right + int(line), R.Bottom + int(line)));
  ACanvas.DrawPath(path, clNone, Diagonal.Color, 0);
  ACanvas.RestoreClipRgn();
}

// Each side whose border juts out moves its edge by one line. Draw uses the result to test
// visibility, and the border painter to clip.
TRect ThxReportCellSSString::GetOuterBounds(const TRect& R, int ALineThickness) const
{
  if (IsFixed) return R;
  TRect result = R;
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
    if (!CellSides.Contains(side) || ThxPSCellBorderPainter::BorderOuterJut(side, SidePattern(side)->Thickness()) == 0) continue;
    switch (side) {
    case bLeft: result.Left -= ALineThickness; break;
    case bTop: result.Top -= ALineThickness; break;
    case bRight: result.Right += ALineThickness; break;
    case bBottom: result.Bottom += ALineThickness; break;
    }
  }
  return result;
}

// Changes this item only, so each neighbour needs its own call, and a later change of a border on
// either side calls for a new one. Without a position (a negative column or row) the item is
// searched for in its row. Old results are cleared first, so it can be repeated.
void ThxReportCellSSString::CalculateBorderJoins(const ThxPSGridCellsAdapter& AAdapter, int ACol, int ARow)
{
  BorderSubs = 0;
  BorderSlants = 0;
  // Indexed by the side's value; an entry stays null at the grid's edge or where the neighbour is
  // no cell item.
  ThxReportCellSSString* neighbors[4];
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom})
    neighbors[side] = ACol >= 0 && ARow >= 0 ? AAdapter.GetNeighborCell(ACol, ARow, side) : AAdapter.GetNeighborCell(*this, side);

  // Slants of the double lines.
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
    // The corners are those of the side's narrow band, not of the item. The two on the outer edge
    // depend on the neighbour across the side, the two on the inner edge on this item's own
    // crossing sides. With left and top both double, the left band is slanted at its top right and
    // the top band at its bottom left, so their inner lines meet.
    if (!HasDoubleBorder(this, side)) continue;
    const ThxReportCellSSString* far = neighbors[side];
    switch (side) {
    case bLeft:
      SetBorderSlant(side, cbcTopLeft, HasDoubleBorder(far, bTop));
      SetBorderSlant(side, cbcBottomLeft, HasDoubleBorder(far, bBottom));
      SetBorderSlant(side, cbcTopRight, HasDoubleBorder(this, bTop));
      SetBorderSlant(side, cbcBottomRight, HasDoubleBorder(this, bBottom));
      break;
    case bRight:
      SetBorderSlant(side, cbcTopRight, HasDoubleBorder(far, bTop));
      SetBorderSlant(side, cbcBottomRight, HasDoubleBorder(far, bBottom));
      SetBorderSlant(side, cbcTopLeft, HasDoubleBorder(this, bTop));
      SetBorderSlant(side, cbcBottomLeft, HasDoubleBorder(this, bBottom));
      break;
    case bTop:
      SetBorderSlant(side, cbcTopLeft, HasDoubleBorder(far, bLeft));
      SetBorderSlant(side, cbcTopRight, HasDoubleBorder(far, bRight));
      SetBorderSlant(side, cbcBottomLeft, HasDoubleBorder(this, bLeft));
      SetBorderSlant(side, cbcBottomRight, HasDoubleBorder(this, bRight));
      break;
    case bBottom:
      SetBorderSlant(side, cbcBottomLeft, HasDoubleBorder(far, bLeft));
      SetBorderSlant(side, cbcBottomRight, HasDoubleBorder(far, bRight));
      SetBorderSlant(side, cbcTopLeft, HasDoubleBorder(this, bLeft));
      SetBorderSlant(side, cbcTopRight, HasDoubleBorder(this, bRight));
      break;
    }
  }

  // The corner joins: the four arms meeting at a corner, in the order the contest visits them.
  struct TArm {
    // Not null: an arm names a neighbour only when that neighbour has the border, and this item
    // otherwise.
    const ThxReportCellSSString* Item;
    TkxBorder Side;
    bool Own;  // one of this item's two sides at the corner
  };
  struct TCorner {
    ThxPSCellBorderCorner Corner;
    TkxBorder Horz, Vert;  // this item's sides at the corner
  };
  static const TCorner corners[4] = {
    {cbcTopLeft, bTop, bLeft}, {cbcTopRight, bTop, bRight}, {cbcBottomRight, bBottom, bRight}, {cbcBottomLeft, bBottom, bLeft}};
  // A neighbour's arm, or this item's side facing it when the neighbour has none there.
  auto neighborArm = [&](TkxBorder AToward, TkxBorder ASide) -> TArm {
    const ThxReportCellSSString* n = neighbors[AToward];
    if (HasBorder(n, ASide)) return {n, ASide, false};
    return {this, AToward, false};
  };
  // At each corner the lines present are compared, and those of this item's two sides that do not
  // win are shortened there.
  for (const TCorner& c : corners) {
    TArm arms[4] = {};
    switch (c.Corner) {
    case cbcTopLeft:
      arms[0] = neighborArm(bLeft, bTop);
      arms[1] = neighborArm(bTop, bLeft);
      arms[2] = {this, bTop, true};
      arms[3] = {this, bLeft, true};
      break;
    case cbcTopRight:
      arms[0] = {this, bTop, true};
      arms[1] = neighborArm(bTop, bRight);
      arms[2] = neighborArm(bRight, bTop);
      arms[3] = {this, bRight, true};
      break;
    case cbcBottomRight:
      arms[0] = {this, bBottom, true};
      arms[1] = {this, bRight, true};
      arms[2] = neighborArm(bRight, bBottom);
      arms[3] = neighborArm(bBottom, bRight);
      break;
    case cbcBottomLeft:
      arms[0] = neighborArm(bLeft, bBottom);
      arms[1] = {this, bLeft, true};
      arms[2] = {this, bBottom, true};
      arms[3] = neighborArm(bBottom, bLeft);
      break;
    }
    // Contested when the arms present mix double and other lines, or differ in colour.
    bool anyDouble = false, anyOther = false, colorsDiffer = false;
    TColor color = clNone;
    bool first = true;
    for (const TArm& arm : arms) {
      if (!HasBorder(arm.Item, arm.Side)) continue;
      (IsDoubleLine(arm.Item->Borders[arm.Side].Pattern) ? anyDouble : anyOther) = true;
      // Compared as RGB, so that two notations of one colour do not count as a difference.
      const TColor armColor = hxColorToRGB(arm.Item->SideColor(arm.Side));
      if (first) color = armColor;
      else if (armColor != color) colorsDiffer = true;
      first = false;
    }
    // Lines of one kind and one colour can simply overlap at the corner, so their sides keep the
    // full length.
    if (!((anyDouble && anyOther) || colorsDiffer)) continue;

    const TArm* best = nullptr;
    int doubleCount = 0;
    std::vector<TkxBorder> doubleSides;
    for (const TArm& arm : arms) {
      if (!HasBorder(arm.Item, arm.Side)) continue;
      const bool isDouble = IsDoubleLine(arm.Item->Borders[arm.Side].Pattern);
      if (isDouble) {
        ++doubleCount;
        if (arm.Own) doubleSides.push_back(arm.Side);
      }
      if (!best) {
        best = &arm;
        continue;
      }
      // A double line leads only if it is the first one present; it does not displace another.
      if (isDouble) continue;
      const bool bestDouble = IsDoubleLine(best->Item->Borders[best->Side].Pattern);
      const int t = arm.Item->SidePattern(arm.Side)->Thickness(), bestT = best->Item->SidePattern(best->Side)->Thickness();
      // Any other line takes the lead from a double one, then the thicker wins, and at equal
      // thickness the darker: black takes it from gray. A full tie keeps the earlier arm, which is
      // why the order of the arms matters.
      if (bestDouble || t > bestT ||
          (t == bestT && hxPSColorBrightness(best->Item->SideColor(best->Side)) > hxPSColorBrightness(arm.Item->SideColor(arm.Side))))
        best = &arm;
    }
    // Two or more double arms win together, which leaves their joining to the slants. Otherwise
    // there is one winner at most, and none when the leading arm is not marked as this item's own.
    std::vector<TkxBorder> winners;
    if (doubleCount >= 2)
      winners = doubleSides;
    else if (best && best->Own)
      winners.push_back(best->Side);

    // Each of this item's sides that lost is shortened at this corner.
    for (TkxBorder side : {c.Horz, c.Vert}) {
      if (std::find(winners.begin(), winners.end(), side) != winners.end() || !HasBorder(this, side)) continue;
      const TkxBorder perpendicular = side == c.Horz ? c.Vert : c.Horz;
      // The lines the crossing border takes up, inside on the thicker of the two cells' parts,
      // plus its outer part. With inner parts of 1 and 2 and an outer part of 1 the side loses 3
      // lines, the most SetBorderSub can hold.
      const int sub = std::max(InnerJut(this, perpendicular), InnerJut(neighbors[side], perpendicular)) + OuterJut(this, perpendicular);
      // A horizontal side begins at the left and a vertical one at the top. At the bottom left
      // corner the bottom side is therefore shortened at its beginning and the left side at its
      // end.
      const bool atTopLeftEnd = (side == c.Horz) ? (perpendicular == bLeft) : (perpendicular == bTop);
      SetBorderSub(side, atTopLeftEnd ? cbsTopLeft : cbsBottomRight, sub);
    }
  }
}

// --- Border painter

ThxPSCellPatternsBorderPainter& ThxPSCellPatternsBorderPainter::Instance()
{
  static ThxPSCellPatternsBorderPainter painter;
  return painter;
}

// Takes the stored line counts off the inherited band, in report units: 2 lines at a thickness of
// 3 take off 6. Items of other classes keep the whole band.
TRect ThxPSCellPatternsBorderPainter::GetBorderBounds(const ThxReportVisualItem& AItem, const TRect& R, TkxBorder ASide,
                                                      int ALineThickness) const
{
  TRect band = ThxPSCellBorderPainter::GetBorderBounds(AItem, R, ASide, ALineThickness);
  const auto* item = dynamic_cast<const ThxReportCellSSString*>(&AItem);
  if (!item) return band;
  const int head = item->BorderSub(ASide, cbsTopLeft) * ALineThickness;
  const int tail = item->BorderSub(ASide, cbsBottomRight) * ALineThickness;
  if (ASide == bLeft || ASide == bRight) {
    band.Top += head;
    band.Bottom -= tail;
  } else {
    band.Left += head;
    band.Right -= tail;
  }
  return band;
}

// A marked corner moves along the band towards its middle. In a vertical band 3 wide with a line
// of 1, a slant at the top right moves that corner down by 2 and leaves the outer line at full
// length.
QPolygon ThxPSCellPatternsBorderPainter::GetSlantedBand(const ThxReportCellSSString& AItem, const TRect& ABand, TkxBorder ASide,
                                                        int ALineThickness) const
{
  const int shift = 2 * ALineThickness;  // the double line's thickness less one line
  const bool vertical = ASide == bLeft || ASide == bRight;
  QPoint points[4] = {QPoint(ABand.Left, ABand.Top), QPoint(ABand.Right, ABand.Top), QPoint(ABand.Right, ABand.Bottom),
                      QPoint(ABand.Left, ABand.Bottom)};
  for (ThxPSCellBorderCorner corner : {cbcTopLeft, cbcTopRight, cbcBottomRight, cbcBottomLeft}) {
    if (!AItem.BorderSlant(ASide, corner)) continue;
    // The corner's value is the index, so the corner values must number the points clockwise from
    // the top left, as the array lists them.
    QPoint& p = points[corner];
    if (vertical)
      p.ry() += (corner == cbcTopLeft || corner == cbcTopRight) ? shift : -shift;
    else
      p.rx() += (corner == cbcTopLeft || corner == cbcBottomLeft) ? shift : -shift;
  }
  return QPolygon({points[0], points[1], points[2], points[3]});
}

void ThxPSCellPatternsBorderPainter::DrawBorders(const ThxReportVisualItem& AItem, ThxPSReportRenderCustomCanvas& ACanvas,
                                                 const TRect& R, int ALineThickness) const
{
  const auto* item = dynamic_cast<const ThxReportCellSSString*>(&AItem);
  if (!item) {
    ThxPSCellBorderPainter::DrawBorders(AItem, ACanvas, R, ALineThickness);
    return;
  }
  ACanvas.SaveClipRgn();
  if (item->ClipContent) {
    // The bands of an item next to the headings stop at its own edge, so they never paint over them.
    TRect clip = item->GetOuterBounds(R, ALineThickness);
    if (item->IsNearMostTop) clip.Top = R.Top;
    if (item->IsNearMostLeft) clip.Left = R.Left;
    ACanvas.IntersectClipRgn(clip);
  }
  // A transparent item has no fill to hand over as the edge's background, so the window colour
  // stands in.
  const TColor background = item->Transparent ? clWindow : item->Color;
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
    if (!item->CellSides.Contains(side)) continue;
    const TRect band = GetBorderBounds(*item, R, side, ALineThickness);
    // Shortening at both ends can use up a short band, which is then left out.
    if (band.IsEmpty() || !ACanvas.IsRectVisible(band)) continue;
    const bool vertical = side == bLeft || side == bRight;
    const TThxPSEdgePatternClass pattern = item->SidePattern(side);
    // The sloped outline is needed only for a double line with at least one slant; other sides are
    // plain rectangles.
    const bool slanted = IsDoubleLine(item->Borders[side].Pattern) && (item->BorderSlants >> (side * 4) & 0xF);
    if (slanted)
      ACanvas.FillEdgeRegion(GetSlantedBand(*item, band, side, ALineThickness), background, item->SideColor(side), vertical,
                             pattern, ALineThickness);
    else
      ACanvas.FillEdge(band, background, item->SideColor(side), vertical, pattern, ALineThickness);
  }
  // Pairs with the save before the loop, so the clip does not carry over to the next item.
  ACanvas.RestoreClipRgn();
}

// --- Connection line

ThxReportCellConnectionLine::ThxReportCellConnectionLine(ThxReportCell* AParent) : ThxReportCell(AParent)
{
  // Without sides and fill, the item shows nothing but the line and its arrow.
  CellSides = {};
  Color = clWindowText;
  Transparent = true;
  PointsChanged();
}

void ThxReportCellConnectionLine::SetLinePoint1(QPoint AValue)
{
  FLinePoint1 = AValue;
  PointsChanged();
}

void ThxReportCellConnectionLine::SetLinePoint2(QPoint AValue)
{
  FLinePoint2 = AValue;
  PointsChanged();
}

// Scales the two points and the arrow only; bounds and arrow points are worked out again from
// them, so rounding cannot drive them apart.
void ThxReportCellConnectionLine::ConvertCoords(int ANumerator, int ADenominator)
{
  if (ADenominator == 0) return;
  auto scale = [&](int AValue) { return int(qint64(AValue) * ANumerator / ADenominator); };
  FArrowSize = scale(FArrowSize);
  FLinePoint1 = QPoint(scale(FLinePoint1.x()), scale(FLinePoint1.y()));
  FLinePoint2 = QPoint(scale(FLinePoint2.x()), scale(FLinePoint2.y()));
  PointsChanged();
}

void ThxReportCellConnectionLine::WriteData(ThxPSReportWriter& W) const
{
  ThxReportCell::WriteData(W);
  W.WritePoint(FLinePoint1);
  W.WritePoint(FLinePoint2);
}

void ThxReportCellConnectionLine::ReadData(ThxPSReportReader& R)
{
  ThxReportCell::ReadData(R);
  FLinePoint1 = R.ReadPoint();
  FLinePoint2 = R.ReadPoint();
  // The arrow points are not in the stream and have to be made from the points just read.
  PointsChanged();
}

// Must run after any change of the points or the arrow size, since drawing relies on the bounds
// and arrow points kept here.
void ThxReportCellConnectionLine::PointsChanged()
{
  BoundsRect = TRect(std::min(FLinePoint1.x(), FLinePoint2.x()), std::min(FLinePoint1.y(), FLinePoint2.y()),
                     std::max(FLinePoint1.x(), FLinePoint2.x()), std::max(FLinePoint1.y(), FLinePoint2.y()));
  // The arrow's tip is at point 1, and its wings open towards point 2 at 45 degrees to either
  // side. From (0, 0) to (100, 0) with size 10 they end at (7, 7) and (7, -7). If the points
  // coincide, the angle is 0 and the arrow stands as for a line to the right.
  const double theta = std::atan2(double(FLinePoint2.y() - FLinePoint1.y()), double(FLinePoint2.x() - FLinePoint1.x()));
  const double wing = M_PI / 4;
  auto wingPoint = [&](double AAngle) {
    return FLinePoint1 + QPoint(int(std::lround(FArrowSize * std::cos(AAngle))), int(std::lround(FArrowSize * std::sin(AAngle))));
  };
  FArrowPoints = {wingPoint(theta + wing), FLinePoint1, wingPoint(theta - wing)};
}

void ThxReportCellConnectionLine::Draw(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, TdxDrawStage AStage,
                                       int ALineThickness)
{
  // There is no visibility test on R: a level or upright line has bounds without height or width,
  // and the arrow's wings can lie outside them.
  if (Visible && AStage == dsForeground) DrawContent(ACanvas, R, ALineThickness);
}

void ThxReportCellConnectionLine::DrawContent(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, int ALineThickness)
{
  // The points are the item's own coordinates: R's origin is the bounds' top-left.
  const QPoint origin(R.Left - BoundsRect.Left, R.Top - BoundsRect.Top);
  ACanvas.Polyline(QPolygon({FLinePoint1 + origin, FLinePoint2 + origin}), Color, ALineThickness);
  ACanvas.Polygon(QPolygon({FArrowPoints[0] + origin, FArrowPoints[1] + origin, FArrowPoints[2] + origin}), Color, Color,
                  ALineThickness);
}
