/*
 * Turns a grid, known only through virtual questions about counts, sizes, texts and formats, into
 * report cells. ConstructReport first picks the printed columns and rows and creates row cells
 * with their heights; FillRows then puts the items in, at once or through a row maker that runs
 * later. FColumns, FColumnOffsets and the two row lists tie the report back to the grid: entry i
 * of FBodyGridRows is the grid row behind body cell i, and MakeRows relies on that. Fonts must
 * enter the pool before any item is made, because items hold only font indexes.
 */
#include "printing/ps_grid_report_link.h"

#include "platform/core/colors.h"

#include <QPainter>

#include <algorithm>

// While this constructor runs, the virtual call reaches this class's version even in a derived
// link, so a derived class applies its own defaults in its own constructor.
TAbstracthxGridReportLink::TAbstracthxGridReportLink() { InternalRestoreDefaults(); }

void TAbstracthxGridReportLink::InternalRestoreDefaults()
{
  TBasehxReportLink::InternalRestoreDefaults();
  DrawMode = gdmBorrowSource;
  FixedColor = clBtnFace;
  FixedFont = ThxCanvasFont();
  FixedTransparent = false;
  Transparent = true;
  GridLineColor = clBtnShadow;
  HeadersOnEveryPage = true;
  FixedColsOnEveryPage = true;
  RowAutoHeight = false;
}

// A fixed cell has all four sides whatever the line settings are; other cells get the vertical and
// the horizontal pair separately.
TkxBorders TAbstracthxGridReportLink::GetCellSides(int ACol, int ARow) const
{
  TkxBorders sides;
  if (IsFixedCell(ACol, ARow) || IsDrawVertLines()) sides += TkxBorders{bLeft, bRight};
  if (IsFixedCell(ACol, ARow) || IsDrawHorzLines()) sides += TkxBorders{bTop, bBottom};
  return sides;
}

// The two indexes belong to the pool of the report last given to PrepareConstruct and mean nothing
// before that.
int TAbstracthxGridReportLink::GetSourceCellFontIndex(int ACol, int ARow) const
{
  return IsFixedCell(ACol, ARow) ? FFixedFontIndex : FFontIndex;
}

// An override may choose another item class by column and row, but has to return an item:
// AddRowItems uses the result without a check.
ThxReportCellString* TAbstracthxGridReportLink::CreateDataItem(ThxReportCell& ARowCell, int, int)
{
  return ARowCell.AddDataItem<ThxReportCellString>();
}

void TAbstracthxGridReportLink::InitializeItem(ThxReportCellString& AItem, int ACol, int ARow)
{
  const bool fixed = IsFixedCell(ACol, ARow);
  AItem.Text = GetCellText(ACol, ARow);
  AItem.CellSides = GetCellSides(ACol, ARow);
  AItem.BorderColor = GridLineColor;
  if (DrawMode == gdmBorrowSource) {
    AItem.Color = GetSourceCellColor(ACol, ARow);
    AItem.ContentBkColor = GetSourceCellContentBkColor(ACol, ARow);
    AItem.ContentPattern = GetSourceCellContentPattern(ACol, ARow);
    AItem.Transparent = GetSourceCellTransparent(ACol, ARow);
    AItem.FontIndex = GetSourceCellFontIndex(ACol, ARow);
    AItem.Multiline = GetSourceCellMultiline(ACol, ARow);
    AItem.TextAlignX = GetSourceCellTextAlignX(ACol, ARow);
    AItem.TextAlignY = GetSourceCellTextAlignY(ACol, ARow);
  } else {
    // The link's own settings replace the source's formats here. Content background, pattern and
    // multiline are not set, so the item keeps its initial values for them.
    AItem.Color = fixed ? FixedColor : Color;
    AItem.Transparent = fixed ? FixedTransparent : Transparent;
    AItem.FontIndex = fixed ? FFixedFontIndex : FFontIndex;
    AItem.TextAlignX = fixed ? taCenterX : taLeft;
    AItem.TextAlignY = GetCellTextAlignY(ACol, ARow);
  }
}

void TAbstracthxGridReportLink::PrepareConstruct(ThxReportCells& AReportCells)
{
  AReportCells.BorderColor = GridLineColor;
  FFontIndex = AReportCells.FontPool().Add(Font);
  FFixedFontIndex = AReportCells.FontPool().Add(FixedFont);
}

void TAbstracthxGridReportLink::AddRowItems(ThxReportCell& ARowCell, int ARow)
{
  // The row's BoundsRect has to be set before this call, as the items take their height from it.
  // Their rectangles are relative to the row: widths 64 and 30 give the edges 0, 64 and 94, and
  // the second item spans 64 to 94.
  const int height = ARowCell.BoundsRect.Height();
  for (size_t i = 0; i < FColumns.size(); ++i) {
    ThxReportCellString* item = CreateDataItem(ARowCell, FColumns[i], ARow);
    item->BoundsRect = TRect(FColumnOffsets[i], 0, FColumnOffsets[i + 1], height);
    InitializeItem(*item, FColumns[i], ARow);
  }
}

// Goes through AddRowItems, so the texts are measured with the same fonts, widths and multiline
// setting that the final items get. Items that hold no text, or an empty one, do not count.
int TAbstracthxGridReportLink::MeasureRowHeight(ThxReportCells& AReportCells, int ARow, int AHeight)
{
  ThxReportCell scratch(nullptr);
  scratch.BoundsRect = TRect(0, 0, FColumnOffsets.back(), AHeight);
  AddRowItems(scratch, ARow);
  int result = AHeight;
  for (int i = 0; i < scratch.DataItemCount(); ++i) {
    const auto* item = dynamic_cast<const ThxReportCellText*>(scratch.DataItems(i));
    if (!item || item->Text.isEmpty()) continue;
    // The text keeps the text offset from the line above it.
    const int height = item->CalculateTextHeight(AReportCells.FontPool().Items(item->FontIndex), item->BoundsRect);
    if (height > 0) result = std::max(result, height + hxPSTextOffset);
  }
  return result;
}

bool TAbstracthxGridReportLink::RowStep(int AIndex)
{
  // The 64-bit product keeps large row numbers from overflowing, and the lower bound of 1 avoids
  // dividing by zero. Row 50 of 200 reports 25. AbortBuilding is read after the handler has run,
  // so a handler that sets it stops the build before this row is made.
  if (FMakingWhole && OnProgress) OnProgress(int(qint64(AIndex) * 100 / std::max<size_t>(FBodyGridRows.size(), 1)));
  return !AbortBuilding;
}

void TAbstracthxGridReportLink::MakeRows(ThxReportCells& AReportCells, int AFirst, int ALast)
{
  // Both ends are included, so the range 0 to -1 of a report without body rows makes nothing.
  for (int i = AFirst; i <= ALast && RowStep(i); ++i) AddRowItems(*AReportCells.Cells().Cells(i), FBodyGridRows[size_t(i)]);
}

void TAbstracthxGridReportLink::MakeHeaderRows(ThxReportCells& AReportCells)
{
  ThxReportCell& header = AReportCells.HeaderCells();
  for (int i = 0; i < header.CellCount(); ++i) AddRowItems(*header.Cells(i), FHeaderGridRows[size_t(i)]);
}

void TAbstracthxGridReportLink::ConstructReport(ThxReportCells& AReportCells)
{
  FBuildingCells = &AReportCells;
  PrepareConstruct(AReportCells);
  // Its destructor undoes the preparation on every way out from here, including the early return
  // on abort and an exception.
  struct TUnprepare {
    TAbstracthxGridReportLink* Link;
    ~TUnprepare()
    {
      Link->UnprepareConstruct();
      Link->FBuildingCells = nullptr;
    }
  } unprepare{this};

  const int colCount = GetColCount(), rowCount = GetRowCount();
  const int fixedCols = GetFixedColCount(), fixedRows = GetFixedRowCount();
  TRect part(0, 0, colCount, rowCount);
  if (HasSelectedArea()) {
    const TRect selection = GetSelectionRect();  // inclusive grid cells
    // The inclusive selection becomes a half-open range cut to the grid: columns 3 to 4 become 3
    // to 5. With one fixed column, columns 0, 3 and 4 are then printed, since fixed ones pass
    // whatever is selected.
    part = TRect(selection.Left, selection.Top, selection.Right + 1, selection.Bottom + 1).Intersected(part);
  }
  auto colPrinted = [&](int c) { return c < fixedCols || (c >= part.Left && c < part.Right); };
  auto rowPrinted = [&](int r) { return r < fixedRows || (r >= part.Top && r < part.Bottom); };

  FColumns.clear();
  // The leading edge 0 keeps back() valid when no column is printed; the report is then 0 wide.
  FColumnOffsets.assign(1, 0);
  FBodyGridRows.clear();
  FHeaderGridRows.clear();
  int repeatedWidth = 0;
  for (int c = 0; c < colCount; ++c) {
    if (!colPrinted(c) || !IsColVisible(c)) continue;
    FColumns.push_back(c);
    FColumnOffsets.push_back(FColumnOffsets.back() + std::max(0, GetSourceColWidth(c)));
    // Fixed columns come first, so the right edge of the last visible one is the width of them
    // all.
    if (c < fixedCols) repeatedWidth = FColumnOffsets.back();
  }
  AReportCells.ColumnOffsets = FColumnOffsets;
  AReportCells.FixedColumnsWidth = FixedColsOnEveryPage ? repeatedWidth : 0;
  // The rows first, without items: their heights are all pagination needs.
  int headerTop = 0, bodyTop = 0;
  for (int r = 0; r < rowCount; ++r) {
    if (AbortBuilding) return;
    if (!rowPrinted(r) || !IsRowVisible(r)) continue;
    // Without HeadersOnEveryPage the fixed rows join the body and print once. Header and body
    // count their tops separately, each from 0.
    const bool header = r < fixedRows && HeadersOnEveryPage;
    ThxReportCell* row = header ? AReportCells.HeaderCells().AddCell() : AReportCells.Cells().AddCell();
    (header ? FHeaderGridRows : FBodyGridRows).push_back(r);
    int& top = header ? headerTop : bodyTop;
    int height = std::max(0, GetSourceRowHeight(r));
    // A row of height 0 is not measured, so its texts cannot open it up again.
    if (RowAutoHeight && height > 0) height = MeasureRowHeight(AReportCells, r, height);
    row->BoundsRect = TRect(0, top, FColumnOffsets.back(), top + height);
    row->Transparent = true;
    top += height;
  }
  // 20 columns and 10001 body rows make 200020 items, above the default limit of 200000, so such a
  // report is filled on demand if the link can do it. Exactly 200000 is still made whole.
  FillRows(AReportCells, CanMakeRowsOnDemand() && qint64(FColumns.size()) * qint64(FBodyGridRows.size()) > OnDemandItemCount);
  if (!AbortBuilding && OnProgress) OnProgress(100);
}

void TAbstracthxGridReportLink::FillRows(ThxReportCells& AReportCells, bool AOnDemand)
{
  if (AOnDemand) {
    MakeHeaderRows(AReportCells);
    // The maker runs after ConstructReport has returned and UnprepareConstruct has been called.
    // The link, its column and row lists and the report must still be there unchanged when it
    // does.
    AReportCells.SetRowMaker([this, cells = &AReportCells](int AFirst, int ALast) { MakeRows(*cells, AFirst, ALast); });
    return;
  }
  FMakingWhole = true;
  MakeRows(AReportCells, 0, int(FBodyGridRows.size()) - 1);
  FMakingWhole = false;
  if (!AbortBuilding) MakeHeaderRows(AReportCells);
}

void TAbstracthxGridReportLink::WriteProperties(ThxPSPropertyWriter& W) const
{
  TBasehxReportLink::WriteProperties(W);
  W.Add(QStringLiteral("DrawMode"), int(DrawMode));
  W.Add(QStringLiteral("FixedColor"), int(FixedColor));
  W.AddFont(QStringLiteral("FixedFont"), FixedFont);
  W.Add(QStringLiteral("FixedTransparent"), FixedTransparent);
  W.Add(QStringLiteral("Transparent"), Transparent);
  W.Add(QStringLiteral("GridLineColor"), int(GridLineColor));
  W.Add(QStringLiteral("HeadersOnEveryPage"), HeadersOnEveryPage);
  W.Add(QStringLiteral("FixedColsOnEveryPage"), FixedColsOnEveryPage);
  W.Add(QStringLiteral("RowAutoHeight"), RowAutoHeight);
}

void TAbstracthxGridReportLink::ReadProperties(const ThxPSPropertyReader& R)
{
  TBasehxReportLink::ReadProperties(R);
  R.ReadEnum(QStringLiteral("DrawMode"), DrawMode, gdmBorrowSource);
  // The local starts as the current colour, so if Read leaves it alone, assigning it back changes
  // nothing.
  int color = FixedColor;
  R.Read(QStringLiteral("FixedColor"), color);
  FixedColor = color;
  R.ReadFont(QStringLiteral("FixedFont"), FixedFont);
  R.Read(QStringLiteral("FixedTransparent"), FixedTransparent);
  R.Read(QStringLiteral("Transparent"), Transparent);
  color = GridLineColor;
  R.Read(QStringLiteral("GridLineColor"), color);
  GridLineColor = color;
  R.Read(QStringLiteral("HeadersOnEveryPage"), HeadersOnEveryPage);
  R.Read(QStringLiteral("FixedColsOnEveryPage"), FixedColsOnEveryPage);
  R.Read(QStringLiteral("RowAutoHeight"), RowAutoHeight);
}

void TAbstracthxGridReportLink::PaintSample(QPainter& APainter, const QRect& ABounds, bool AShowHeadings, bool AShowGridLines) const
{
  constexpr int columns = 4, rows = 6;
  APainter.save();
  APainter.setClipRect(ABounds);
  APainter.fillRect(ABounds, Qt::white);
  const int heading = AShowHeadings ? 1 : 0;
  // Whole-number division may leave a strip free at the right: 203 pixels with headings give five
  // cells of 40.
  const int cellWidth = ABounds.width() / (columns + heading), cellHeight = std::min(22, ABounds.height() / (rows + heading));
  auto cellRect = [&](int ACol, int ARow) {
    return QRect(ABounds.left() + ACol * cellWidth, ABounds.top() + ARow * cellHeight, cellWidth, cellHeight);
  };
  for (int r = 0; r < rows + heading; ++r)
    for (int c = 0; c < columns + heading; ++c) {
      const bool fixed = c < heading || r < heading;
      const QRect rect = cellRect(c, r);
      const bool transparent = fixed ? FixedTransparent : Transparent;
      if (!transparent) APainter.fillRect(rect, hxColorToQColor(fixed ? FixedColor : Color));
      const ThxCanvasFont& font = fixed ? FixedFont : Font;
      QFont qfont = font.ToQFont();
      APainter.setFont(qfont);
      APainter.setPen(hxColorToQColor(font.Color == clDefault ? clWindowText : font.Color));
      QString text;
      if (c < heading && r >= heading) text = QString::number(r);
      else if (r < heading && c >= heading) text = QString(QChar(u'A' + c - heading));
      else if (!fixed) text = QString::number((r - heading + 1) * (c - heading + 1) * 10);
      APainter.drawText(rect.adjusted(2, 0, -2, 0), int(fixed ? Qt::AlignCenter : (Qt::AlignRight | Qt::AlignVCenter)), text);
      if (fixed || AShowGridLines) {
        APainter.setPen(hxColorToQColor(fixed ? clBtnShadow : GridLineColor));
        // A one-pixel pen draws a QRect's right and bottom lines one pixel outside it, so the
        // rectangle is shrunk to keep them in the cell.
        APainter.drawRect(rect.adjusted(0, 0, -1, -1));
      }
    }
  APainter.restore();
}
