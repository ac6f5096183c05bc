/*
 * Turns a cell's shared string with font runs into formatted text and back, imports and exports it
 * as RTF, and measures and draws it on the sheet. On the way to the screen a string passes through
 * ToFormattedText, is kept in the workbook's render cache by CachedRichText, and is split by
 * LayOut into lines of measured pieces. Bounds, drawing, shrinking and the model's size
 * calculation share that one layout, fed with widths from a canvas or from font metrics. Cells
 * without rich text go to the base services, as do rotated ones when bounds are calculated or text
 * is drawn. The services take effect once registered, and a count decides when they are removed.
 */
#include "spreadsheet/core/view/spreadsheet_formatted_text.h"

#include "platform/widgets/unmirrored_canvas_scope.h"

#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"

#include <functional>

namespace {

// A superscript or subscript gets its reduced size here, so a layout that needs the full size must
// go back to AProps.Size. An invalid colour means the run has none of its own and takes
// ADefaultColor.
ThxCanvasFont CanvasFontOf(const ThxFormattedTextCharProps& AProps, TColor ADefaultColor)
{
  ThxCanvasFont font;
  font.Name = AProps.FontName;
  font.Size = AProps.Script == ftsNone ? AProps.Size : hxSpreadSheetScriptFontSize(AProps.Size);
  font.Style = AProps.Style;
  font.Color = hxIsValidColor(AProps.Color) ? hxColorToRGB(AProps.Color) : ADefaultColor;
  return font;
}

// One laid-out line: pieces of spans with their x offsets.
struct TPiece {
  QString Text;
  ThxCanvasFont Font;
  // Measured from the left edge of the line, not of the cell; the horizontal alignment is added
  // when drawing.
  int X = 0;
  int Width = 0;
  // How far a superscript piece stands above the line's baseline (negative) or a subscript one below it.
  int Raise = 0;
};
struct TLine {
  std::vector<TPiece> Pieces;
  int Width = 0;
  // The largest ascent among the pieces. It fixes the baseline they share, so fonts of different
  // sizes line up at the bottom of their letters.
  int Ascent = 0;
  int Height = 0;
};

// What laying out needs of a canvas or of font metrics: the width of a text and the ascent and
// height of a font.
struct TRichMeasure {
  std::function<int(const ThxCanvasFont&, const QString&)> Width;
  std::function<std::pair<int, int>(const ThxCanvasFont&)> AscentAndHeight;
};

// Both functions hold the canvas by reference, so the result must not outlive it. Measuring leaves
// the canvas with the font measured last; code that draws afterwards has to set its own.
TRichMeasure CanvasMeasure(hxCanvas& ACanvas)
{
  return {[&ACanvas](const ThxCanvasFont& AFont, const QString& AText) {
            ACanvas.SetFont(AFont);
            return ACanvas.TextWidth(AText);
          },
          [&ACanvas](const ThxCanvasFont& AFont) {
            ACanvas.SetFont(AFont);
            const ThxCanvasTextMetrics metrics = ACanvas.TextMetrics();
            return std::make_pair(metrics.Ascent, metrics.Height());
          }};
}

// Carries over what hxFontMetrics measures by; the colour is dropped, as it has no bearing on the
// size.
hxFontDescription DescriptionOf(const ThxCanvasFont& AFont)
{
  hxFontDescription description;
  description.Family = AFont.Name;
  description.Size = AFont.Size;
  description.Bold = AFont.Style.Contains(fsBold);
  description.Italic = AFont.Style.Contains(fsItalic);
  description.Underline = AFont.Style.Contains(fsUnderline);
  description.StrikeOut = AFont.Style.Contains(fsStrikeOut);
  return description;
}

// The metrics object is captured by reference and must outlive the returned functions.
TRichMeasure MetricsMeasure(const hxFontMetrics& AMetrics)
{
  return {[&AMetrics](const ThxCanvasFont& AFont, const QString& AText) { return AMetrics.TextWidth(DescriptionOf(AFont), AText); },
          [&AMetrics](const ThxCanvasFont& AFont) {
            const hxFontDescription description = DescriptionOf(AFont);
            return std::make_pair(AMetrics.Ascent(description), AMetrics.Height(description));
          }};
}

// The rich text in lines (split at line breaks and, with word wrap, at spaces to fit AWidth).
std::vector<TLine> LayOut(const TRichMeasure& AMeasure, const ThxFormattedText& AText, TColor ADefaultColor, bool AWordWrap, int AWidth)
{
  // There is a line from the start, so lines.back() is valid throughout and an empty text still
  // yields one line.
  std::vector<TLine> lines(1);
  auto addPiece = [&](const QString& AText2, const ThxFormattedTextSpan& ASpan) {
    // Splitting gives empty parts, for example between two line breaks. Skipping them leaves such
    // a line at height 0, which the loop at the end relies on to recognise it.
    if (AText2.isEmpty()) return;
    TPiece piece;
    piece.Text = AText2;
    piece.Font = CanvasFontOf(ASpan.Props, ADefaultColor);
    piece.Width = AMeasure.Width(piece.Font, AText2);
    auto [ascent, height] = AMeasure.AscentAndHeight(piece.Font);
    if (ASpan.Props.Script != ftsNone) {
      // The smaller text stands a third of its run's full-size ascent above the baseline, or a
      // quarter below it; the line keeps the full size's height, and room for the lowered text.
      ThxCanvasFont full = piece.Font;
      full.Size = ASpan.Props.Size;
      const auto [fullAscent, fullHeight] = AMeasure.AscentAndHeight(full);
      // Taken from the small font, so it has to be computed before ascent and height are replaced
      // by the full-size values. With a full ascent of 12 and height of 15, a small descent of 2
      // and a raise of 3, a subscript needs max(15, 12 + 3 + 2) = 17. A superscript's raise is
      // negative and counts as 0 here, giving max(15, 14) = 15.
      const int descent = height - ascent;
      piece.Raise = hxSpreadSheetScriptRaise(ASpan.Props.Script == ftsSuperscript ? fsSuperscript : fsSubscript, fullAscent);
      ascent = fullAscent;
      height = std::max(fullHeight, fullAscent + std::max(0, piece.Raise) + descent);
    }
    TLine& line = lines.back();
    // The piece starts where the line ends so far, so X must be read before the line's width
    // grows.
    piece.X = line.Width;
    line.Width += piece.Width;
    line.Ascent = std::max(line.Ascent, ascent);
    line.Height = std::max(line.Height, height);
    line.Pieces.push_back(piece);
  };
  for (const ThxFormattedTextSpan& span : AText.Spans()) {
    // A span may contain line breaks. Its first part continues the current line, which may already
    // hold pieces of earlier spans, and each later part opens a new one: "ab\ncd" adds "ab" to the
    // current line and "cd" to the next.
    const QString text = AText.Text().mid(span.Start, span.Length);
    const QStringList parts = text.split(QLatin1Char('\n'));
    for (int i = 0; i < parts.size(); ++i) {
      if (i > 0) lines.emplace_back();
      if (!AWordWrap) {
        addPiece(parts[i], span);
        continue;
      }
      // Word by word, breaking before a word that does not fit.
      const QStringList words = parts[i].split(QLatin1Char(' '));
      const ThxCanvasFont font = CanvasFontOf(span.Props, ADefaultColor);
      for (int w = 0; w < words.size(); ++w) {
        // The space stays with the word before it, so joining the pieces gives back the text. The
        // last word of a part has no space after it.
        const QString word = w + 1 < words.size() ? words[w] + QLatin1Char(' ') : words[w];
        // The fit is tested without the trailing space, so a space alone pushes no word down: at a
        // width of 100, a line of 60 takes a word of 40, though with its space the line then
        // measures more than 100. A word wider than AWidth is not split; the test for a width
        // above 0 keeps an empty line from being added before it.
        if (lines.back().Width > 0 && lines.back().Width + AMeasure.Width(font, word.trimmed()) > AWidth) lines.emplace_back();
        addPiece(word, span);
      }
    }
  }
  // Empty lines keep the height of the default font.
  for (TLine& line : lines)
    if (line.Height == 0 && !AText.Spans().empty()) {
      // The first span's font stands in for the default. A text without spans has no font to ask,
      // and its line stays at height 0.
      const auto [ascent, height] = AMeasure.AscentAndHeight(CanvasFontOf(AText.Spans().front().Props, ADefaultColor));
      line.Ascent = ascent;
      line.Height = height;
    }
  return lines;
}

// Whether a line holds a character of a right-to-left script (or a mark that makes one).
bool HasRightToLeftText(const TLine& ALine)
{
  for (const TPiece& piece : ALine.Pieces)
    if (hxHasRightToLeftText(piece.Text)) return true;
  return false;
}

// The width of the widest line and the sum of the line heights.
QSize ExtentOf(const std::vector<TLine>& ALines)
{
  int width = 0, height = 0;
  for (const TLine& line : ALines) {
    width = std::max(width, line.Width);
    height += line.Height;
  }
  return QSize(width, height);
}

// A laid-out rich text kept in the workbook's render cache.
class TRichTextRender : public ThxSpreadSheetFormattedSharedStringRender {
public:
  explicit TRichTextRender(ThxFormattedText AText) : Text(std::move(AText)) {}
  ThxFormattedText Text;
};

// The returned reference points into the style or the workbook's font table, so it is for
// immediate use and not for keeping. AStyle may be null.
const ThxSpreadSheetFontHandle& StyleFontOf(const ThxSpreadSheetCell& ACell, const ThxSpreadSheetCellStyleHandle* AStyle)
{
  return AStyle && AStyle->Font() ? *AStyle->Font() : *ACell.SpreadSheet()->CellStyles().Fonts().DefaultFont();
}

// The cell's rich text in ADisplayFont: the runs built on the style's font, every size moved by the
// display font's difference; cached per (string, display font) in the workbook's render cache.
const ThxFormattedText& CachedRichText(const ThxSpreadSheetCell& ACell, const ThxSpreadSheetCellStyleHandle* AStyle,
                                       const ThxSpreadSheetFontHandle& ADisplayFont)
{
  // The reference returned at the end points into this cache and is good for as long as the entry
  // stays there. The callers copy the text before they change it.
  ThxSpreadSheetFormattedSharedStringCache& cache = ACell.SpreadSheet()->FormattedSharedStringCache();
  ThxSpreadSheetSharedString* string = ACell.AsSharedString();
  auto* displayFont = const_cast<ThxSpreadSheetFontHandle*>(&ADisplayFont);
  ThxSpreadSheetFormattedSharedStringRender* found = nullptr;
  if (!cache.TryGetRender(string, displayFont, found)) {
    const ThxSpreadSheetFontHandle& styleFont = StyleFontOf(ACell, AStyle);
    ThxFormattedText text = ThxSpreadSheetFormattedText::ToFormattedText(*string, styleFont);
    // Shifting by a difference keeps the runs' proportions in points: with a style font of 10
    // shown at 8, runs of 10 and 14 become 8 and 12.
    text.AdjustFontSize(ADisplayFont.Size() - styleFont.Size());
    cache.AddRender(string, displayFont, std::make_unique<TRichTextRender>(std::move(text)));
    // The cache has taken ownership of the new render, so it is looked up again to get the
    // pointer.
    cache.TryGetRender(string, displayFont, found);
  }
  // The cast is unchecked: it holds as long as the renders put into this cache are TRichTextRender
  // objects.
  return static_cast<TRichTextRender*>(found)->Text;
}

// The view info's rich text in its display font (a shrunk or conditional font included).
ThxFormattedText RichTextOf(ThxSpreadSheetTableViewCustomDataCellViewInfo& AViewInfo)
{
  ThxSpreadSheetCell* cell = AViewInfo.Cell();
  ThxSpreadSheetCellStyleHandle* style = AViewInfo.StyleHandle();
  const ThxSpreadSheetFontHandle& styleFont = StyleFontOf(*cell, style);
  const ThxSpreadSheetFontHandle* displayFont = &styleFont;
  if (cell->HasDisplayValueCache() && cell->DisplayValueCache().Font()) displayFont = cell->DisplayValueCache().Font();
  // A copy, because the size shift that follows must not reach the cached text. When the view
  // info's font has the display font's size, that shift is 0.
  ThxFormattedText text = CachedRichText(*cell, style, *displayFont);
  // A display font the cache does not know (one made for this paint only) shifts the sizes alike.
  text.AdjustFontSize(AViewInfo.TextFont().Size - displayFont->Size());
  return text;
}

// The count behind registering and unregistering, kept in a function so that it is initialised on
// first use.
int& ServiceRegistrations()
{
  static int count = 0;
  return count;
}

} // namespace

// ---------------------------------------------------------------------------------------------

ThxFormattedTextCharProps ThxSpreadSheetFormattedText::PropsOf(const ThxSpreadSheetFontHandle& AFont)
{
  ThxFormattedTextCharProps props;
  props.FontName = AFont.Name();
  props.Size = AFont.Size();
  // Passed on as it is, even when invalid; CanvasFontOf replaces an invalid colour when the text
  // is laid out.
  props.Color = AFont.Color();
  props.Style = AFont.Style();
  props.Script = AFont.Script() == fsSuperscript ? ftsSuperscript : AFont.Script() == fsSubscript ? ftsSubscript : ftsNone;
  return props;
}

// The reverse of PropsOf. The font table takes ownership of the new font, and the caller works
// with the reference that AddFont returns.
Ref<ThxSpreadSheetFontHandle> ThxSpreadSheetFormattedText::CreateFontHandle(ThxSpreadSheetFonts& AFontTable,
                                                                            const ThxFormattedTextCharProps& AProps)
{
  std::unique_ptr<ThxSpreadSheetFontHandle> font = AFontTable.CreateFont();
  font->SetName(AProps.FontName);
  font->SetSize(AProps.Size);
  font->SetColor(AProps.Color);
  font->SetStyle(AProps.Style);
  font->SetScript(AProps.Script == ftsSuperscript ? fsSuperscript : AProps.Script == ftsSubscript ? fsSubscript : fsNone);
  return AFontTable.AddFont(std::move(font));
}

ThxFormattedText ThxSpreadSheetFormattedText::ToFormattedText(const ThxSpreadSheetSharedString& AString,
                                                              const ThxSpreadSheetFontHandle& ADefaultFont)
{
  ThxFormattedText result;
  const QString& text = AString.Value();
  const ThxFormattedTextCharProps defaultProps = PropsOf(ADefaultFont);
  const auto* formatted = dynamic_cast<const ThxSpreadSheetFormattedSharedString*>(&AString);
  // A plain shared string, or a formatted one without runs, becomes a single stretch in the
  // default font.
  if (!formatted || formatted->Runs().Count() == 0) {
    result.Append(text, defaultProps);
    return result;
  }
  const ThxSpreadSheetFormattedSharedStringRuns& runs = formatted->Runs();
  // Run positions count from 1 and text positions from 0. The clamp keeps a position past the end
  // harmless: in a text of 11 characters a run at 20 starts at 11 and is empty.
  auto start = [&](int AIndex) { return std::clamp<int>(runs.Items(AIndex).StartIndex() - 1, 0, int(text.size())); };
  // Text ahead of the first run has no font of its own. With "Hello world" and a first run at 7,
  // start(0) is 6 and "Hello " takes the default font.
  if (start(0) > 0) result.Append(text.left(start(0)), defaultProps);
  for (int i = 0; i < runs.Count(); ++i) {
    const int from = start(i);
    // A run reaches to the start of the next one, the last to the end of the text. The max keeps
    // the length from going negative when starts are out of order; mid would read a length of -1
    // as the whole rest of the text.
    const int to = i + 1 < runs.Count() ? std::max(from, start(i + 1)) : int(text.size());
    const ThxSpreadSheetFontHandle* font = runs.Items(i).FontHandle();
    result.Append(text.mid(from, to - from), font ? PropsOf(*font) : defaultProps);
  }
  return result;
}

std::unique_ptr<ThxSpreadSheetFormattedSharedString> ThxSpreadSheetFormattedText::FromFormattedText(const ThxFormattedText& AText,
                                                                                                    ThxSpreadSheetFonts& AFontTable)
{
  auto result = std::make_unique<ThxSpreadSheetFormattedSharedString>(AText.Text());
  for (const ThxFormattedTextSpan& span : AText.Spans()) {
    Ref<ThxSpreadSheetFontHandle> font = CreateFontHandle(AFontTable, span.Props);
    // Back to positions counted from 1: a span starting at 6 becomes a run at 7, which
    // ToFormattedText reads as 6 again.
    result->Runs().Add(span.Start + 1, font.Get());
  }
  return result;
}

// The default font's properties are what the import starts from. An EhxRtfError from malformed
// input is not caught here and reaches the caller.
std::unique_ptr<ThxSpreadSheetFormattedSharedString> ThxSpreadSheetFormattedText::FromRtf(const QString& ARtf,
                                                                                          const ThxSpreadSheetFontHandle& ADefaultFont,
                                                                                          ThxSpreadSheetFonts& AFontTable)
{
  return FromFormattedText(ThxFormattedTextConverterRTF::Import(ARtf, PropsOf(ADefaultFont)), AFontTable);
}

// ---------------------------------------------------------------------------------------------

bool ThxSpreadSheetFormattedTextService::IsFormattedEditValue(const QString& AEditValue)
{
  if (!AEditValue.startsWith(hxRtfPrefix)) return false;
  try {
    // The same defaults serve the import and the comparison, so what counts as formatting is a
    // difference from them and not from a particular cell's font.
    const ThxFormattedTextCharProps defaults;
    return ThxFormattedTextConverterRTF::Import(AEditValue, defaults).HasFormatting(defaults);
  } catch (const EhxRtfError&) {
    // Text that has the prefix but cannot be parsed is treated as plain instead of failing the
    // edit.
    return false;
  }
}

// Accepts a null cell. The other methods use this test to choose between the rich text path and
// the base service; a formatted string counts even when it has no runs.
bool ThxSpreadSheetFormattedTextService::IsFormattedTextValue(const ThxSpreadSheetCell* ACell)
{
  return ACell && ACell->DataType() == cdtString && dynamic_cast<ThxSpreadSheetFormattedSharedString*>(ACell->AsSharedString());
}

bool ThxSpreadSheetFormattedTextService::GetAsRTF(ThxSpreadSheetCell* ACell, QString& AValue, bool ARichEditCompatibility)
{
  // On false AValue is left untouched.
  if (!IsFormattedTextValue(ACell)) return false;
  ThxSpreadSheetCellStyleHandle* style = ACell->StyleHandle();
  const ThxSpreadSheetFontHandle* font = style && style->Font() ? style->Font() : ACell->SpreadSheet()->CellStyles().Fonts().DefaultFont();
  AValue = ThxFormattedTextConverterRTF::Export(ThxSpreadSheetFormattedText::ToFormattedText(*ACell->AsSharedString(), *font),
                                                ARichEditCompatibility);
  return true;
}

// Has three outcomes: the cell takes a formatted shared string, or plain text with the run's font
// moved into the cell style, or false is returned and the cell keeps its value. Callers must be
// ready for the import's exception.
bool ThxSpreadSheetFormattedTextService::SetAsRTFValue(ThxSpreadSheetCell* ACell, const QString& AEditValue, bool AForce)
{
  if (!ACell || !AEditValue.startsWith(hxRtfPrefix)) return false;
  ThxCustomSpreadSheet* spreadSheet = ACell->SpreadSheet();
  ThxSpreadSheetFonts& fonts = spreadSheet->CellStyles().Fonts();
  ThxSpreadSheetCellStyleHandle* style = ACell->StyleHandle();
  const ThxSpreadSheetFontHandle* cellFont = style && style->Font() ? style->Font() : fonts.DefaultFont();
  const ThxFormattedTextCharProps defaults = ThxSpreadSheetFormattedText::PropsOf(*cellFont);
  // The import may raise; nothing has changed then.
  const ThxFormattedText text = ThxFormattedTextConverterRTF::Import(AEditValue, defaults);
  // The cache finds renders by the string's address, so those of the old string go before the cell
  // gives it up. Should another cell share that string, CachedRichText builds its render again on
  // the next use.
  if (ACell->AsSharedString()) spreadSheet->FormattedSharedStringCache().RemoveItems(ACell->AsSharedString());
  std::unique_ptr<ThxSpreadSheetFormattedSharedString> formatted = ThxSpreadSheetFormattedText::FromFormattedText(text, fonts);
  const int runs = formatted->Runs().Count();
  // In the single-run branch below, it comes down to whether the run differs from the cell's font.
  // One run equal to that font leaves the style alone, while a wholly bold text in a regular cell
  // changes it.
  const bool hasFormatting = runs > 1 || (runs == 1 && formatted->Runs().Items(0).StartIndex() > 1) ||
                             (runs == 1 && !(text.Spans().front().Props == defaults));
  // Formatting that varies within the text cannot be held by the cell's font: "Hello world" with a
  // bold "world" has two runs and needs the shared string. AForce keeps the shared string even for
  // a single run or none.
  if (AForce || runs > 1 || (runs == 1 && formatted->Runs().Items(0).StartIndex() > 1)) {
    // The local reference holds the string until the cell has been given it.
    Ref<ThxSpreadSheetSharedString> interned = spreadSheet->StringTable().Add(std::move(formatted));
    ACell->SetAsSharedString(interned.Get());
    return true;
  }
  if (runs == 1) {
    // One run: the cell's font takes it and the cell the plain text.
    if (hasFormatting) {
      ThxSpreadSheetCellStyle& cellStyle = ACell->Style();
      cellStyle.BeginUpdate();
      cellStyle.Font().Assign(*formatted->Runs().Items(0).FontHandle());
      cellStyle.EndUpdate();
    }
    ACell->AssignText(text.Text(), false, false);
    return true;
  }
  // Reached when the imported text has no spans and AForce is not set.
  return false;
}

void ThxSpreadSheetFormattedTextService::CalculateTextBounds(hxCanvas& ACanvas, ThxSpreadSheetTableViewCustomDataCellViewInfo& AViewInfo,
                                                             TRect& ABounds) const
{
  if (!IsFormattedTextValue(AViewInfo.Cell()) || AViewInfo.Rotation() != 0) {
    ThxSpreadSheetViewTextService::CalculateTextBounds(ACanvas, AViewInfo, ABounds);
    return;
  }
  const ThxFormattedText text = RichTextOf(AViewInfo);
  // The incoming width is the wrapping width, so the layout must come before Right is overwritten.
  // Left and Top stay, and the box grows from them.
  const QSize extent = ExtentOf(LayOut(CanvasMeasure(ACanvas), text, AViewInfo.TextColor(), AViewInfo.Multiline(), ABounds.Width()));
  ABounds.Right = ABounds.Left + extent.width();
  ABounds.Bottom = ABounds.Top + extent.height();
}

void ThxSpreadSheetFormattedTextService::DrawText(hxCanvas& ACanvas, ThxSpreadSheetTableViewCustomDataCellViewInfo& AViewInfo,
                                                  const TRect& ABounds) const
{
  if (!IsFormattedTextValue(AViewInfo.Cell()) || AViewInfo.Rotation() != 0) {
    ThxSpreadSheetViewTextService::DrawText(ACanvas, AViewInfo, ABounds);
    return;
  }
  const ThxFormattedText text = RichTextOf(AViewInfo);
  const std::vector<TLine> lines = LayOut(CanvasMeasure(ACanvas), text, AViewInfo.TextColor(), AViewInfo.Multiline(), ABounds.Width());
  int y = ABounds.Top;
  for (const TLine& line : lines) {
    int x = ABounds.Left;
    // Alignment is worked out for each line: in bounds 100 wide, a line of 60 starts 40 from the
    // left when aligned right and 20 when centred. Other alignments start at the left edge.
    if (AViewInfo.AlignHorz() == taRight) x = ABounds.Right - line.Width;
    else if (AViewInfo.AlignHorz() == taCenterX) x = ABounds.Left + (ABounds.Width() - line.Width) / 2;
    // The runs of a line keep their order on a mirrored sheet.
    const ThxUnmirroredCanvasScope unmirrored(ACanvas, TRect(x, y, x + line.Width, y + line.Height));
    if (HasRightToLeftText(line)) {
      // Laid out whole: a right-to-left run keeps its order across the pieces.
      std::vector<hxCanvas::TTextPiece> pieces;
      for (const TPiece& piece : line.Pieces) pieces.push_back({piece.Text, piece.Font, piece.Raise});
      // This call is given the baseline, not the top, and places the pieces itself, so their X
      // offsets are not used.
      ACanvas.TextPiecesOut(x, y + line.Ascent, pieces);
      y += line.Height;
      continue;
    }
    for (const TPiece& piece : line.Pieces) {
      ACanvas.SetFont(piece.Font);
      // Read after SetFont, as the metrics are those of the canvas's current font.
      const int ascent = ACanvas.TextMetrics().Ascent;
      // TextOut is given the top of the text, so the piece's own ascent is taken off the shared
      // baseline. On a line with ascent 12, a superscript with ascent 8 and raise -4 gets the top
      // y + 12 - 8 - 4 = y, level with the full-size text.
      ACanvas.TextOut(x + piece.X, y + line.Ascent - ascent + piece.Raise, piece.Text);
    }
    y += line.Height;
  }
}

int ThxSpreadSheetFormattedTextService::ShrinkToFitSize(hxCanvas& ACanvas, ThxSpreadSheetTableViewCustomDataCellViewInfo& AViewInfo,
                                                        const ThxCanvasFont& AFont, int AWidth) const
{
  ThxSpreadSheetCell* cell = AViewInfo.Cell();
  if (!IsFormattedTextValue(cell)) return ThxSpreadSheetViewTextService::ShrinkToFitSize(ACanvas, AViewInfo, AFont, AWidth);
  // Each trial moves every run by the step from the size tried before.
  const ThxSpreadSheetFontHandle& styleFont = StyleFontOf(*cell, AViewInfo.StyleHandle());
  // Asked for in the style font, so the cached text comes with its sizes unshifted; the copy is
  // what the trials change.
  ThxFormattedText text = CachedRichText(*cell, AViewInfo.StyleHandle(), styleFont);
  int previous = styleFont.Size();
  int size = AFont.Size;
  const TRichMeasure measure = CanvasMeasure(ACanvas);
  for (;; --size) {
    // The shift is relative to the last trial, so previous must follow size on each pass. With
    // both fonts at 11 the steps are 0, -1, -1, and a run of 14 is tried at 14, 13 and 12.
    text.AdjustFontSize(size - previous);
    previous = size;
    // Measured without wrapping, so the width of 0 is not used, though line breaks in the text
    // still split it. Size 1 ends the loop even if the text is still too wide.
    if (size <= 1 || ExtentOf(LayOut(measure, text, AViewInfo.TextColor(), false, 0)).width() <= AWidth) break;
  }
  // Matters when AFont.Size is already below 1 on entry.
  return std::max(1, size);
}

// Either output pointer may be null, and which of them are given decides whether the text wraps.
void ThxSpreadSheetFormattedTextService::CalculateSize(const hxFontMetrics& AMetrics, const ThxSpreadSheetTextMeasureCell& ACell,
                                                       const TRect& ABounds, bool AIsMerged, int* AWidth, int* AHeight)
{
  if (!IsFormattedTextValue(ACell.Cell)) {
    // Goes to the base service by name: the registered one may be TRichTextMeasureService, which
    // forwards to this method and would recurse without end.
    hxSpreadSheetTextServiceBase().CalculateSize(AMetrics, ACell, ABounds, AIsMerged, AWidth, AHeight);
    return;
  }
  const ThxSpreadSheetFontHandle& font = StyleFontOf(*ACell.Cell, ACell.Style);
  const ThxFormattedText text = CachedRichText(*ACell.Cell, ACell.Style, font);
  // Unbounded when only a width is wanted or no height; else wrapped in the bounds' width.
  const bool unbounded = !AHeight || AWidth;
  // Comes down to a multi-line cell that is not merged, with the height alone asked for. Asking
  // for the width, or for both, measures unwrapped lines.
  const bool wordWrap = ACell.MultiLine && !unbounded && !(AIsMerged && AHeight && !AWidth);
  const QSize extent = ExtentOf(LayOut(MetricsMeasure(AMetrics), text, clDefault, wordWrap, ABounds.Right - ABounds.Left));
  // The width gets 2 more than the text needs, so an extent of 50 is reported as 52; the height is
  // passed on as measured.
  if (AWidth) *AWidth = extent.width() + 2;
  if (AHeight) *AHeight = extent.height();
}

// True for the cells DrawText hands to the base service. Rich text drawn here reads the workbook's
// shared render cache and may add to it, so it answers false.
bool ThxSpreadSheetFormattedTextService::DrawsOnAnyThread(const ThxSpreadSheetTableViewCustomDataCellViewInfo& AViewInfo) const
{
  return !IsFormattedTextValue(AViewInfo.Cell()) || AViewInfo.Rotation() != 0;
}

namespace {
// The model's measuring of cell text with the runs of rich text.
class TRichTextMeasureService : public ThxSpreadSheetTextService {
public:
  void CalculateSize(const hxFontMetrics& AMetrics, const ThxSpreadSheetTextMeasureCell& ACell, const TRect& ABounds, bool AIsMerged,
                     int* AWidth, int* AHeight) const override
  {
    // Joins the model's virtual interface to the static method, so the model and the view measure
    // rich text by the same layout.
    ThxSpreadSheetFormattedTextService::CalculateSize(AMetrics, ACell, ABounds, AIsMerged, AWidth, AHeight);
  }
};
}  // namespace

void hxSpreadSheetRegisterFormattedTextService()
{
  // Both objects are static because the registry is given their addresses; they must last beyond
  // this call.
  static const ThxSpreadSheetFormattedTextService service;
  static const TRichTextMeasureService measuring;
  // Only the first registration installs the services; later ones just raise the count, and each
  // needs its own unregister call.
  if (ServiceRegistrations()++ == 0) {
    hxSpreadSheetSetViewTextService(&service);
    hxSpreadSheetSetTextServiceClass(&measuring);
  }
}

void hxSpreadSheetUnregisterFormattedTextService()
{
  // The first test keeps a surplus call from taking the count below 0. After two registrations,
  // one call brings the count to 1 and leaves the services in place; the second removes them.
  if (ServiceRegistrations() > 0 && --ServiceRegistrations() == 0) {
    hxSpreadSheetSetViewTextService(nullptr);
    hxSpreadSheetResetTextServiceClass();
  }
}
