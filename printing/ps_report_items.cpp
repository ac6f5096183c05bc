/*
 * Builds, measures, paints and streams the item tree of a report. DrawTree walks the cells from a
 * root, turns each child's parent-relative bounds into absolute ones, prunes what lies outside the
 * visible rectangle and calls Draw for one stage at a time. Items store a font index and an
 * optional border colour, and resolve both by climbing to the root cell, whose FOwner leads to the
 * report. Rows may be filled on demand: the row cells are added first, then SetRowMaker is called,
 * and NeedRows has to cover a row before its items can be painted.
 */
#include "printing/ps_report_items.h"

#include "printing/ps_emf_reader.h"
#include "printing/ps_report_stream.h"

#include <algorithm>
#include <cmath>

// Linear search, so equal fonts share one index. New fonts go to the end, which keeps the indexes
// already stored in items valid until Clear.
int ThxPSFontPool::Add(const ThxCanvasFont& AFont)
{
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] == AFont) return int(i);
  FItems.push_back(AFont);
  return int(FItems.size()) - 1;
}

// The reference points into the vector, so a later Add that reallocates it leaves the reference
// dangling; copy the font if the pool may grow meanwhile.
const ThxCanvasFont& ThxPSFontPool::Items(int AIndex) const
{
  static const ThxCanvasFont defaultFont;
  // An index outside the pool, such as one read from a stream, gives the default font instead of
  // an out-of-range access.
  if (AIndex < 0 || AIndex >= Count()) return defaultFont;
  return FItems[size_t(AIndex)];
}

// --- Border painter

ThxPSCellBorderPainter& ThxPSCellBorderPainter::Default()
{
  static ThxPSCellBorderPainter painter;
  return painter;
}

// The odd line of a band counts as the edge line itself, and an even band has its extra line after
// the edge. With 3 lines, before is 1: a left or top side juts 1 line out, a right or bottom side
// 2. With 2 lines, before is 0, giving 0 and 2. A thickness below 1 counts as 1.
int ThxPSCellBorderPainter::BorderOuterJut(TkxBorder ASide, int AThickness)
{
  const int before = (std::max(AThickness, 1) - 1) / 2;
  return (ASide == bLeft || ASide == bTop) ? before : std::max(AThickness, 1) - before;
}

int ThxPSCellBorderPainter::BorderInnerJut(TkxBorder ASide, int AThickness)
{
  // The rest of the band, so both juts add up to the thickness.
  return std::max(AThickness, 1) - BorderOuterJut(ASide, AThickness);
}

TRect ThxPSCellBorderPainter::GetBorderBounds(const ThxReportVisualItem& AItem, const TRect& R, TkxBorder ASide,
                                              int ALineThickness) const
{
  TThxPSEdgePatternClass pattern = AItem.SidePattern(ASide);
  const int t = pattern->Thickness();
  // The halving is done in whole lines before scaling to units, so the band shifts by full lines
  // only. For 3 lines of 2 units, before is 2 and width is 6: a left edge at 10 gives 8 to 14, a
  // right edge at 50 gives 48 to 54.
  const int before = (t - 1) / 2 * ALineThickness;
  const int width = t * ALineThickness;
  switch (ASide) {
  case bLeft: return TRect(R.Left - before, R.Top, R.Left - before + width, R.Bottom);
  case bTop: return TRect(R.Left, R.Top - before, R.Right, R.Top - before + width);
  case bRight: return TRect(R.Right - before, R.Top, R.Right - before + width, R.Bottom);
  case bBottom: return TRect(R.Left, R.Bottom - before, R.Right, R.Bottom - before + width);
  }
  return R;
}

void ThxPSCellBorderPainter::DrawBorders(const ThxReportVisualItem& AItem, ThxPSReportRenderCustomCanvas& ACanvas,
                                         const TRect& R, int ALineThickness) const
{
  // A transparent item does not paint its Color, so the background handed to the edge pattern is
  // the window colour instead.
  const TColor background = AItem.Transparent ? clWindow : AItem.Color;
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
    if (!AItem.CellSides.Contains(side)) continue;
    const TRect band = GetBorderBounds(AItem, R, side, ALineThickness);
    // Each band is tested by itself, because it can be visible where the item's rectangle is not.
    if (!ACanvas.IsRectVisible(band)) continue;
    ACanvas.FillEdge(band, background, AItem.SideColor(side), side == bLeft || side == bRight, AItem.SidePattern(side),
                     ALineThickness);
  }
}

// --- Visual items

ThxReportCells* ThxReportVisualItem::ReportCells() const
{
  // Only root cells have FOwner set, hence the climb. The result is null when the root does not
  // belong to a report; Font and SideColor have fallbacks for that.
  const ThxReportVisualItem* item = this;
  while (item->FParent) item = item->FParent;
  return item->FOwner;
}

TRect ThxReportVisualItem::AbsoluteRect() const
{
  TRect r = BoundsRect;
  // The loop adds the root's own origin too, so the result is in root coordinates as long as the
  // root's BoundsRect starts at 0, 0.
  for (const ThxReportVisualItem* parent = FParent; parent; parent = parent->FParent)
    r = r.Offset(parent->BoundsRect.Left, parent->BoundsRect.Top);
  return r;
}

const ThxCanvasFont& ThxReportVisualItem::Font() const
{
  static const ThxCanvasFont defaultFont;
  const ThxReportCells* cells = ReportCells();
  return cells ? cells->FontPool().Items(FontIndex) : defaultFont;
}

TColor ThxReportVisualItem::SideColor(TkxBorder ASide) const
{
  TColor color = Borders[ASide].Color;
  if (color == clDefault) color = BorderColor;
  if (color == clDefault) {
    const ThxReportCells* cells = ReportCells();
    // Without a report the fallback is the same colour that ThxReportCells::BorderColor starts
    // with.
    color = cells ? cells->BorderColor : clBtnShadow;
  }
  return color;
}

TThxPSEdgePatternClass ThxReportVisualItem::SidePattern(TkxBorder ASide) const
{
  return Borders[ASide].Pattern ? Borders[ASide].Pattern : ThxPSSolidEdgePattern::Instance();
}

// Grows R by the bands and never shrinks it. For R from 0 to 100 across, a one-line left border
// covers 0 to 1 and changes nothing, while a one-line right border covers 100 to 101 and moves
// Right to 101.
TRect ThxReportVisualItem::GetOuterBounds(const TRect& R, int ALineThickness) const
{
  TRect result = R;
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
    if (!CellSides.Contains(side)) continue;
    const TRect band = BorderPainter().GetBorderBounds(*this, R, side, ALineThickness);
    result.Left = std::min(result.Left, band.Left);
    result.Top = std::min(result.Top, band.Top);
    result.Right = std::max(result.Right, band.Right);
    result.Bottom = std::max(result.Bottom, band.Bottom);
  }
  return result;
}

void ThxReportVisualItem::Draw(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, TdxDrawStage AStage,
                               int ALineThickness)
{
  if (!Visible) return;
  // Fills have a stage of their own because a right or bottom border lies in the neighbour's first
  // column or row. Painted in one pass, the neighbour's fill would cover it.
  if (AStage == dsBackground) {
    if (!Transparent && ACanvas.IsRectVisible(R)) DrawBackground(ACanvas, R);
    return;
  }
  if (ACanvas.IsRectVisible(R)) DrawContent(ACanvas, R, ALineThickness);
  // Not tied to the visibility of R, since bands jut out of it; the painter checks each band.
  if (!CellSides.Empty()) DrawBorders(ACanvas, R, ALineThickness);
}

void ThxReportVisualItem::DrawBackground(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R)
{
  if (ContentPattern && !ContentPattern->Solid())
    ACanvas.FillRectEx(R, ContentBkColor, Color, ContentPattern);
  else
    ACanvas.FillRect(R, Color);
}

void ThxReportVisualItem::DrawBorders(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, int ALineThickness)
{
  BorderPainter().DrawBorders(*this, ACanvas, R, ALineThickness);
}

void ThxReportVisualItem::WriteData(ThxPSReportWriter& W) const
{
  // The order and types of these fields are the stream format. A change here needs the same change
  // at the same place in ReadData, and it shifts what descendants write afterwards.
  W.WriteRect(BoundsRect);
  W.WriteInteger(qint32(Color));
  W.WriteBoolean(Transparent);
  W.WriteFillPattern(ContentPattern);
  W.WriteInteger(qint32(ContentBkColor));
  W.WriteInteger(qint32(CellSides.Bits()));
  W.WriteInteger(qint32(BorderColor));
  W.WriteInteger(FontIndex);
  W.WriteBoolean(Visible);
}

void ThxReportVisualItem::ReadData(ThxPSReportReader& R)
{
  R.ReadRect(BoundsRect);
  Color = TColor(R.ReadInteger());
  Transparent = R.ReadBoolean();
  ContentPattern = R.ReadFillPattern();
  ContentBkColor = TColor(R.ReadInteger());
  // Keeps the four side bits and drops stray ones: 0x1F becomes 0xF.
  CellSides = TkxBorders::FromBits(quint32(R.ReadInteger()) & 0xF);
  BorderColor = TColor(R.ReadInteger());
  FontIndex = R.ReadInteger();
  Visible = R.ReadBoolean();
}

// --- Texts

void ThxReportCellText::WriteData(ThxPSReportWriter& W) const
{
  // The base fields come first; ReadData relies on it.
  ThxAbstractReportCellData::WriteData(W);
  W.WriteString(Text);
  W.WriteInteger(int(TextAlignX));
  W.WriteInteger(int(TextAlignY));
  // The list of pointers in ReadData has to keep this exact order, or flags would silently swap.
  const bool flags[] = {Multiline, EndEllipsis, HidePrefix, AdjustFont, Fill, PreventLeftTextExceed, PreventTopTextExceed};
  for (bool flag : flags) W.WriteBoolean(flag);
}

void ThxReportCellText::ReadData(ThxPSReportReader& R)
{
  ThxAbstractReportCellData::ReadData(R);
  Text = R.ReadString();
  // A stored number outside the enumeration is pulled to its nearest end, so -1 becomes taLeft,
  // and no invalid alignment reaches TextFormat.
  TextAlignX = TkxTextAlignX(std::clamp(R.ReadInteger(), int(taLeft), int(taDistributeX)));
  TextAlignY = TkxTextAlignY(std::clamp(R.ReadInteger(), int(taTop), int(taDistributeY)));
  for (bool* flag : {&Multiline, &EndEllipsis, &HidePrefix, &AdjustFont, &Fill, &PreventLeftTextExceed, &PreventTopTextExceed})
    *flag = R.ReadBoolean();
}

unsigned ThxReportCellText::TextFormat() const
{
  unsigned format = hxTextFormat::Make(TextAlignX, TextAlignY);
  // Exactly one of WordBreak and SingleLine is set.
  if (Multiline) format |= hxTextFormat::WordBreak;
  else format |= hxTextFormat::SingleLine;
  if (EndEllipsis) format |= hxTextFormat::EndEllipsis;
  if (HidePrefix) format |= hxTextFormat::HidePrefix;
  if (PreventLeftTextExceed) format |= hxTextFormat::PreventLeftExceed;
  if (PreventTopTextExceed) format |= hxTextFormat::PreventTopExceed;
  return format | hxTextFormat::ExpandTabs;
}

// Only the left and right edges move in: a rectangle 100 wide leaves 96 for the text, at full
// height.
TRect ThxReportCellText::GetTextRect(const TRect& R) const { return R.Inflated(-hxPSTextOffset, 0); }

QString ThxReportCellText::DisplayText(const ThxCanvasFont& AFont, int AWidth) const
{
  if (!Fill || Text.isEmpty()) return Text;
  // For a text 30 wide in 100 units, the division gives 3 copies. If those three measure 101
  // together, the loop drops to 2. One copy remains even when it is wider than AWidth.
  const int width = hxGetFontMetrics().TextWidth(AFont.Description(), Text);
  // Guards the division below against a text that measures nothing.
  if (width <= 0) return Text;
  // Whole repetitions only: widths in whole units add up to less than the row's own.
  int count = std::max(1, AWidth / width);
  while (count > 1 && hxGetFontMetrics().TextWidth(AFont.Description(), Text.repeated(count)) > AWidth) --count;
  return Text.repeated(count);
}

// Only the width of R matters. The text is broken into rows with the same format, text rectangle
// and repetition that DrawContent uses, and the row heights are summed.
int ThxReportCellText::CalculateTextHeight(const ThxCanvasFont& AFont, const TRect& R) const
{
  if (Text.isEmpty()) return 0;
  const int width = GetTextRect(R).Width();
  const hxTextMeasurer measurer(AFont.Description());
  const TkxTextParams params = hxCalculateTextParams(TextFormat(), measurer.LineHeight());
  TkxTextRows rows;
  hxMakeTextRows(DisplayText(AFont, width), width, params, measurer, 0, rows);
  int height = 0;
  for (const TkxTextRow& row : rows) height += row.TextExtents.height();
  return height;
}

void ThxReportCellText::DrawContent(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, int ALineThickness)
{
  if (Text.isEmpty()) return;
  const TRect textRect = GetTextRect(R);
  // A copy, because AdjustFont shrinks it below; the pool's font is shared by other items.
  ThxCanvasFont font = Font();
  // Steps the size down by one until the text fits or size 1 is reached. It measures the
  // unrepeated Text, and Fill then repeats it in the reduced font.
  if (AdjustFont && !Multiline) {
    while (font.Size > 1 && hxGetFontMetrics().TextWidth(font.Description(), Text) > textRect.Width()) --font.Size;
  }
  ACanvas.DrawText(textRect, DisplayText(font, textRect.Width()), font, TextFormat(), font.Color);
}

void ThxReportCellFormattedLabel::DrawContent(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, int ALineThickness)
{
  const ThxReportCells* cells = ReportCells();
  // LayOut needs at least one run and a report to take fonts from, so both are checked here before
  // it is called.
  if (Runs.empty() || !cells) {
    ThxReportCellString::DrawContent(ACanvas, R, ALineThickness);
    return;
  }
  const TRect textRect = GetTextRect(R);
  const std::vector<TLine> lines = LayOut(textRect.Width());
  int height = 0;
  for (const TLine& line : lines) height += line.Ascent + line.Descent;
  int top = textRect.Top;
  // A block 40 high in a rectangle from 0 to 100 starts at 30. Alignments other than centre and
  // bottom keep the top edge.
  if (TextAlignY == taCenterY) top = textRect.Top + (textRect.Height() - height) / 2;
  if (TextAlignY == taBottom) top = textRect.Bottom - height;
  // A block higher than the rectangle would start above it: 50 high, bottom-aligned in 0 to 20,
  // gives -30, which is raised to 0 so that the first line stays visible.
  if (PreventTopTextExceed) top = std::max(top, textRect.Top);
  ACanvas.SaveClipRgn();
  // The pieces are drawn with NoClip, so this region is what keeps them inside the text rectangle.
  ACanvas.IntersectClipRgn(textRect);
  for (const TLine& line : lines) {
    int x = textRect.Left;
    if (TextAlignX == taCenterX) x = (textRect.Left + textRect.Right - line.Width) / 2;
    if (TextAlignX == taRight) x = textRect.Right - line.Width;
    if (PreventLeftTextExceed) x = std::max(x, textRect.Left);
    // One baseline a line: each piece starts as far below the line's top as its font's ascent is
    // short of the largest.
    auto drawPiece = [&](const TPiece& APiece, const QString& AText, int AX, int AWidth) {
      const ThxCanvasFont& font = cells->FontPool().Items(APiece.FontIndex);
      // With a line ascent of 12, a piece of ascent 8 starts 4 below the line's top, which puts
      // both on one baseline. A Raise of -4 moves it back up to the top.
      const int pieceTop = top + line.Ascent - APiece.Ascent + APiece.Raise;
      ACanvas.DrawText(TRect(x + AX, pieceTop, x + AX + AWidth, pieceTop + line.Ascent + line.Descent), AText, font,
                       hxTextFormat::SingleLine | hxTextFormat::NoClip, font.Color);
    };
    // One right-to-left piece is enough to send the whole line through the visual ordering.
    bool rightToLeft = false;
    for (const TPiece& piece : line.Pieces) rightToLeft = rightToLeft || hxHasRightToLeftText(piece.Text);
    if (rightToLeft) {
      // Laid out whole, as the sheet draws it: a right-to-left run keeps its order across the pieces
      // (the words of a wrapped line, the runs of colour), each part where the line's layout puts it.
      std::vector<std::pair<QString, QFont>> pieces;
      for (const TPiece& piece : line.Pieces) pieces.emplace_back(piece.Text, cells->FontPool().Items(piece.FontIndex).ToQFont());
      for (const hxTextPiecePart& part : hxTextPiecePartsInVisualOrder(pieces)) {
        const TPiece& piece = line.Pieces[size_t(part.Piece)];
        const QString text = piece.Text.mid(part.Start, part.Length);
        // A part can be shorter than its piece, so the stored piece width does not apply and the
        // part is measured anew.
        drawPiece(piece, text, int(std::lround(part.X)),
                  hxGetFontMetrics().TextWidth(cells->FontPool().Items(piece.FontIndex).Description(), text));
      }
    } else {
      for (const TPiece& piece : line.Pieces) drawPiece(piece, piece.Text, piece.X, piece.Width);
    }
    top += line.Ascent + line.Descent;
  }
  ACanvas.RestoreClipRgn();
}

// Pieces are appended to the last line, and each takes the line's width so far as its X. Line
// height grows to the largest ascent and descent met. Runs must not be empty and the label must
// belong to a report.
std::vector<ThxReportCellFormattedLabel::TLine> ThxReportCellFormattedLabel::LayOut(int AWidth) const
{
  const ThxReportCells* cells = ReportCells();
  const hxFontMetrics& metrics = hxGetFontMetrics();
  // Starting with one line keeps lines.back() valid in addPiece.
  std::vector<TLine> lines(1);
  auto addPiece = [&](const QString& AText, const TRun& ARun, const hxFontDescription& ADescription) {
    // Empty text makes no piece, so a blank line stays empty and gets its height at the end.
    if (AText.isEmpty()) return;
    TLine& line = lines.back();
    TPiece piece{AText, ARun.FontIndex, line.Width, metrics.TextWidth(ADescription, AText), metrics.Ascent(ADescription)};
    int ascent = piece.Ascent, descent = metrics.Descent(ADescription);
    if (ARun.BaseFontIndex >= 0) {
      // The line is as high as the full-size text, with room for the lowered one.
      const hxFontDescription full = cells->FontPool().Items(ARun.BaseFontIndex).Description();
      const int fullAscent = metrics.Ascent(full);
      // With a full ascent of 12, a fraction of -1/3 gives -4, four units above the baseline. The
      // lower limit of 1 prevents a division by zero.
      piece.Raise = fullAscent * ARun.RaiseNumerator / std::max(1, ARun.RaiseDenominator);
      // Only lowered text can deepen the line: Raise 3 with descent 2 needs 5, against the full
      // font's 4. For raised text the Raise counts as 0.
      descent = std::max(metrics.Descent(full), std::max(0, piece.Raise) + descent);
      ascent = fullAscent;
    }
    line.Width += piece.Width;
    line.Ascent = std::max(line.Ascent, ascent);
    line.Descent = std::max(line.Descent, descent);
    line.Pieces.push_back(piece);
  };
  // Lines end at line breaks and, for a wrapped text, before a word that does not fit the width.
  for (const TRun& run : Runs) {
    const QString text = Text.mid(run.Start, run.Length);
    if (text.isEmpty()) continue;
    const hxFontDescription description = cells->FontPool().Items(run.FontIndex).Description();
    const QStringList parts = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
      // The first part continues the line the previous run ended on; only a line break inside the
      // run opens a new one.
      if (i > 0) lines.emplace_back();
      if (!Multiline) {
        addPiece(parts[i], run, description);
        continue;
      }
      const QStringList words = parts[i].split(QLatin1Char(' '));
      for (qsizetype w = 0; w < words.size(); ++w) {
        // The space removed by the split goes back to the word before it. The last word gets none,
        // so the next run joins it directly.
        const QString word = w + 1 < words.size() ? words[w] + QLatin1Char(' ') : words[w];
        // The word is measured without its space, which may hang over the edge: at width 100, a
        // line of 70 takes a word of 28 even if its space brings the total to 102. The check for a
        // width above 0 lets an overlong word start on the current empty line instead of leaving a
        // blank one.
        if (lines.back().Width > 0 && lines.back().Width + metrics.TextWidth(description, word.trimmed()) > AWidth) lines.emplace_back();
        addPiece(word, run, description);
      }
    }
  }
  // An empty line keeps the height of the first run's font.
  const hxFontDescription first = cells->FontPool().Items(Runs.front().FontIndex).Description();
  for (TLine& line : lines)
    if (line.Pieces.empty()) {
      line.Ascent = metrics.Ascent(first);
      line.Descent = metrics.Descent(first);
    }
  return lines;
}

void ThxReportCellGraphic::DrawContent(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, int ALineThickness)
{
  QSize size = Image.size();
  if (!MetaFileData.isEmpty()) {
    const ThxEMFReader reader(MetaFileData);
    // The metafile's own size wins, since Image may be null then; with an invalid header the image
    // size stays in force.
    if (reader.Valid()) size = reader.Header().Size();
  }
  // Without a size nothing is painted, not even the outline.
  if (size.isEmpty()) return;
  TRect target = R;
  const int w = size.width(), h = size.height();
  switch (DrawMode) {
  case gdmNone: target = TRect::FromSize(R.Left, R.Top, w, h); break;
  case gdmCenter: target = TRect::FromSize(R.Left + (R.Width() - w) / 2, R.Top + (R.Height() - h) / 2, w, h); break;
  case gdmStretchProportional: {
    if (w <= 0 || h <= 0) return;
    // The smaller ratio fits both directions. A picture of 200 by 100 in a 100 by 100 cell gets
    // scale 0.5, so 100 by 50, starting 25 below the top.
    const double scale = std::min(double(R.Width()) / w, double(R.Height()) / h);
    const int sw = int(w * scale), sh = int(h * scale);
    target = TRect::FromSize(R.Left + (R.Width() - sw) / 2, R.Top + (R.Height() - sh) / 2, sw, sh);
    break;
  }
  // gdmStretch keeps the whole of R as target.
  default: break;
  }
  ACanvas.SaveClipRgn();
  // gdmNone and gdmCenter keep the natural size, which can exceed the cell.
  ACanvas.IntersectClipRgn(R);
  // The metafile takes precedence over the JPEG file, and that over the plain image.
  if (!MetaFileData.isEmpty())
    ACanvas.StretchDrawMetaFile(Image, MetaFileData, target);
  else if (JPEGData.isEmpty())
    ACanvas.StretchDrawGraphic(Image, target);
  else
    ACanvas.StretchDrawJPEG(Image, JPEGData, target);
  // The frame follows the cell rectangle R, not the scaled picture, and is painted last so that
  // the picture does not cover it.
  if (OutlineColor != clNone) ACanvas.DrawFrame(R, OutlineColor, OutlineColor, OutlineWidth, TkxBorders{bLeft, bTop, bRight, bBottom});
  ACanvas.RestoreClipRgn();
}

// --- Cells

void ThxReportCell::DrawTree(ThxPSReportRenderCustomCanvas& ACanvas, const TRect& R, const TRect& AVisible,
                             TdxDrawStage AStage, int ALineThickness)
{
  // Hiding a cell hides its whole subtree.
  if (!Visible) return;
  const int margin = 4 * ALineThickness;  // bands that jut out of their item
  // This prunes the children as well, so a child placed farther outside its cell than the margin
  // disappears together with the cell.
  if (!R.Inflated(margin).Intersects(AVisible)) return;
  // Comes before the clipping, so the cell's own borders can still jut out of R.
  Draw(ACanvas, R, AStage, ALineThickness);
  if (ClipChildren) {
    ACanvas.SaveClipRgn();
    ACanvas.IntersectClipRgn(R);
  }
  // Data items are painted before the child cells, so within a stage the child cells end up on
  // top.
  for (const auto& item : FDataItems) {
    const TRect r = item->BoundsRect.Offset(R.Left, R.Top);
    if (r.Inflated(margin).Intersects(AVisible)) item->Draw(ACanvas, r, AStage, ALineThickness);
  }
  for (const auto& cell : FCells) cell->DrawTree(ACanvas, cell->BoundsRect.Offset(R.Left, R.Top), AVisible, AStage, ALineThickness);
  if (ClipChildren) ACanvas.RestoreClipRgn();
}

// --- Report cells

ThxReportCells::ThxReportCells()
  : FCells(std::make_unique<ThxReportCell>(nullptr)), FHeaderCells(std::make_unique<ThxReportCell>(nullptr))
{
  FCells->FOwner = this;
  FHeaderCells->FOwner = this;
}

ThxReportCells::~ThxReportCells() = default;

ThxReportCell* ThxReportCells::AddOverlay()
{
  FOverlays.push_back(std::make_unique<ThxReportCell>(nullptr));
  // The overlay has no parent, so without this link its items would find no fonts or grid colour.
  FOverlays.back()->FOwner = this;
  return FOverlays.back().get();
}

int ThxReportCells::Width() const
{
  int width = 0;
  // The furthest right edge of rows and header rows; overlays do not count.
  for (int i = 0; i < FCells->CellCount(); ++i) width = std::max(width, FCells->Cells(i)->BoundsRect.Right);
  for (int i = 0; i < FHeaderCells->CellCount(); ++i) width = std::max(width, FHeaderCells->Cells(i)->BoundsRect.Right);
  return width;
}

int ThxReportCells::Height() const
{
  // Takes the last row's bottom without comparing, so rows have to be added from top to bottom.
  return FCells->CellCount() ? FCells->Cells(FCells->CellCount() - 1)->BoundsRect.Bottom : 0;
}

int ThxReportCells::HeaderHeight() const
{
  return FHeaderCells->CellCount() ? FHeaderCells->Cells(FHeaderCells->CellCount() - 1)->BoundsRect.Bottom : 0;
}

std::vector<int> ThxReportCells::ColumnEdges() const
{
  if (!ColumnOffsets.empty()) return ColumnOffsets;
  std::vector<int> edges;
  // A header row is preferred. A first row not yet made on demand has no items and yields just 0
  // and Width(), unless ColumnOffsets is set.
  const ThxReportCell* row = FHeaderCells->CellCount() ? FHeaderCells->Cells(0)
                             : FCells->CellCount()     ? FCells->Cells(0)
                                                       : nullptr;
  if (row) {
    for (int i = 0; i < row->DataItemCount(); ++i) edges.push_back(row->DataItems(i)->BoundsRect.Left);
    edges.push_back(Width());
  }
  std::sort(edges.begin(), edges.end());
  // Items sharing a left edge give one edge: lefts 0, 50, 50 and width 120 become 0, 50, 120.
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  if (edges.empty() || edges.front() != 0) edges.insert(edges.begin(), 0);
  return edges;
}

std::vector<int> ThxReportCells::RowEdges() const
{
  std::vector<int> edges{0};
  // No duplicates are removed, so row i lies between edges i and i + 1 even when its height is 0.
  for (int i = 0; i < FCells->CellCount(); ++i) edges.push_back(FCells->Cells(i)->BoundsRect.Bottom);
  return edges;
}

void ThxReportCells::SetRowMaker(TRowMaker AMaker)
{
  FRowMaker = std::move(AMaker);
  // Sized to the rows present now, which is why they must be added before this call.
  FRowsMade.assign(size_t(FCells->CellCount()), false);
  FMadeRows.clear();
  FKeepRows = false;
}

bool ThxReportCells::IsRowMade(int AIndex) const
{
  if (AIndex < 0 || AIndex >= FCells->CellCount()) return false;
  // Rows added after the maker was set are made whole.
  return !FRowMaker || size_t(AIndex) >= FRowsMade.size() || FRowsMade[size_t(AIndex)];
}

void ThxReportCells::NeedRows(int AFirst, int ALast)
{
  if (!FRowMaker) return;
  AFirst = std::max(AFirst, 0);
  ALast = std::min(ALast, int(FRowsMade.size()) - 1);
  // Rows outside the range lose their items here, so pointers to those items must not be held
  // across calls.
  if (!FKeepRows) {
    std::vector<int> kept;
    for (int index : FMadeRows) {
      if (index >= AFirst && index <= ALast) {
        kept.push_back(index);
        continue;
      }
      FCells->Cells(index)->ClearDataItems();
      FRowsMade[size_t(index)] = false;
    }
    FMadeRows = std::move(kept);
  }
  // The maker gets unbroken stretches of missing rows. For 3 to 8 with row 5 already made, it is
  // called with 3, 4 and then with 6, 8.
  for (int i = AFirst; i <= ALast;) {
    if (FRowsMade[size_t(i)]) {
      ++i;
      continue;
    }
    int last = i;
    while (last < ALast && !FRowsMade[size_t(last) + 1]) ++last;
    FRowMaker(i, last);
    for (int k = i; k <= last; ++k) {
      FRowsMade[size_t(k)] = true;
      // Rows that are kept are not listed, as the list only serves to empty them again.
      if (!FKeepRows) FMadeRows.push_back(k);
    }
    i = last + 1;
  }
}

void ThxReportCells::NeedAllRows()
{
  if (!FRowMaker) return;
  // Set before NeedRows so that the rows made so far are not emptied; it holds until SetRowMaker
  // resets it.
  FKeepRows = true;
  FMadeRows.clear();
  NeedRows(0, FCells->CellCount() - 1);
}
