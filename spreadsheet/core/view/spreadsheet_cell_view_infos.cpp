/*
 * Lays out the cells of a table view and paints them. Layout is lazy: setters clear FCalculated,
 * and drawing, hit testing and invalidating call Calculate before they use any rectangle. A data
 * cell resolves its style into colours, font and alignment, then measures its text through the
 * installed text service, which later draws into the rectangle found. Painting runs in two stages,
 * fills and grid lines before styled borders, diagonals and the text of merged areas; the text of
 * single cells comes in a separate DrawText pass. FDisplayText, FTextBounds and FContentBounds
 * carry the layout's result to the drawing.
 */
#include "spreadsheet/core/view/spreadsheet_cell_view_infos.h"

#include "platform/widgets/unmirrored_canvas_scope.h"

#include "spreadsheet/core/view/spreadsheet_conditional_formatting_painter.h"
#include "spreadsheet/core/view/spreadsheet_formatted_text.h"

#include "platform/core/font_metrics.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/cells/spreadsheet_text_service.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"
#include "spreadsheet/core/view/spreadsheet_view_control.h"
#include "spreadsheet/foundation/cell_text_fit.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"
#include "spreadsheet/foundation/spreadsheet_patterns.h"

#include <QPolygon>

#include <array>
#include <cmath>
#include <functional>
#include <typeinfo>

// ---------------------------------------------------------------------------------------------
// Bases

void ThxSpreadSheetCustomCellViewInfo::Draw(hxCanvas& ACanvas, ThxSpreadSheetDrawingStage AStage)
{
  if (!CanDraw(ACanvas, AStage)) return;
  // DoCustomDraw and DoDraw get no stage argument, so the stage has to be stored before either
  // runs. A custom handler is asked once for each stage the item takes part in, and the default
  // drawing follows only if it declines.
  FDrawingStage = AStage;
  if (!DoCustomDraw(ACanvas)) DoDraw(ACanvas);
}

bool ThxSpreadSheetCellViewInfo::CanDraw(hxCanvas& ACanvas, ThxSpreadSheetDrawingStage AStage)
{
  // The visibility, the stages and the clip rectangle tested next are all results of the layout,
  // so it must be up to date first.
  Calculate();
  return FVisible && FSupportedDrawingStages.Contains(AStage) && ACanvas.RectVisible(FClipRect);
}

void ThxSpreadSheetCellViewInfo::CalculateBounds()
{
  // An item at 0..100 under a screen clip of 60..200 keeps 60..100. With nothing left it is
  // invisible, and is neither drawn nor invalidated.
  FClipRect = FBounds.Intersected(FScreenClipRect);
  FVisible = !FClipRect.IsEmpty();
}

void ThxSpreadSheetCellViewInfo::DoCalculate()
{
  CalculateBounds();
  FCalculated = true;
}

bool ThxSpreadSheetCellViewInfo::InitHitTest(ThxSpreadSheetHitTest& AHitTest)
{
  Calculate();
  // Tests the clipped rectangle and not the full bounds, so the part of a cell cut off by the
  // screen clip cannot be hit.
  if (!FClipRect.Contains(AHitTest.ActualHitPoint())) return false;
  AHitTest.SetHitObject(this);
  return true;
}

void ThxSpreadSheetCellViewInfo::Offset(int ADX, int ADY)
{
  FBounds = FBounds.Offset(ADX, ADY);
  FClipRect = FClipRect.Offset(ADX, ADY);
  // hxUnclippedRect is a marker compared by value. Moved along with the rest it would no longer
  // equal the marker and would start to act as a real limit.
  if (FScreenClipRect != hxUnclippedRect) FScreenClipRect = FScreenClipRect.Offset(ADX, ADY);
}

void ThxSpreadSheetCellViewInfo::Invalidate()
{
  Calculate();
  if (FVisible) InvalidateRect(FBounds);
}

ThxSpreadSheetCellViewInfo* ThxSpreadSheetCellViewInfoList::Item(int AIndex) const
{
  // AIndex must lie in 0..Count-1; it is not checked. The item is laid out before it is handed
  // over, so callers can read its rectangles directly.
  ThxSpreadSheetCellViewInfo* item = FItems[std::size_t(AIndex)].get();
  item->Calculate();
  return item;
}

ThxSpreadSheetCellViewInfo* ThxSpreadSheetCellViewInfoList::Add(std::unique_ptr<ThxSpreadSheetCellViewInfo> AItem)
{
  FItems.push_back(std::move(AItem));
  return FItems.back().get();
}

void ThxSpreadSheetCellViewInfoList::Clear(std::vector<std::unique_ptr<ThxSpreadSheetCellViewInfo>>* AKeep)
{
  // Permanent items move over to AKeep and leave empty pointers behind in the list, which is why
  // the clear has to follow before anything else walks it. Without AKeep the permanent items are
  // freed like the others.
  if (AKeep)
    for (auto& item : FItems)
      if (item->IsPermanent()) AKeep->push_back(std::move(item));
  FItems.clear();
}

void ThxSpreadSheetCellViewInfoList::Draw(hxCanvas& ACanvas)
{
  // The whole list passes the first stage before any item enters the second. Drawn item by item
  // instead, the fill of a later cell would cover the styled border of the one before it.
  Draw(ACanvas, dsFirst);
  Draw(ACanvas, dsSecond);
}

void ThxSpreadSheetCellViewInfoList::Draw(hxCanvas& ACanvas, ThxSpreadSheetDrawingStage AStage)
{
  for (auto& item : FItems) item->Draw(ACanvas, AStage);
}

bool ThxSpreadSheetCellViewInfoList::CalculateHitTest(ThxSpreadSheetHitTest& AHitTest, bool AReverse)
{
  const int count = Count();
  for (int i = 0; i < count; ++i) {
    // In reverse a list of 3 is asked in the order 2, 1, 0, so of two overlapping items the one
    // drawn later, and so on top, is hit. The first hit ends the search.
    ThxSpreadSheetCellViewInfo* item = FItems[std::size_t(AReverse ? count - 1 - i : i)].get();
    if (item->InitHitTest(AHitTest)) return true;
  }
  return false;
}

void ThxSpreadSheetCellViewInfoList::UpdateState()
{
  for (auto& item : FItems) item->UpdateState();
}

void ThxSpreadSheetCellViewInfoList::Offset(int ADX, int ADY)
{
  for (auto& item : FItems) item->Offset(ADX, ADY);
}

// ---------------------------------------------------------------------------------------------
// Table view view infos

ThxSpreadSheetTableViewCustomCellViewInfo::ThxSpreadSheetTableViewCustomCellViewInfo(ThxSpreadSheetTableViewInfo* AViewInfo)
  : ThxSpreadSheetCellViewInfo(AViewInfo), FViewInfo(AViewInfo)
{
}

ThxSpreadSheetTableView* ThxSpreadSheetTableViewCustomCellViewInfo::View() const { return FViewInfo->View(); }
ThxCustomSpreadSheet* ThxSpreadSheetTableViewCustomCellViewInfo::SpreadSheet() const { return View()->SpreadSheet(); }

bool ThxSpreadSheetTableViewCustomCellViewInfo::DoCustomDraw(hxCanvas& ACanvas)
{
  ThxSpreadSheetViewControl* control = FViewInfo->ViewControl();
  if (!control || !control->OnCustomDrawTableViewCommonCell) return false;
  bool handled = false;
  control->DoCustomDrawTableViewCommonCell(View(), ACanvas, this, handled);
  return handled;
}

void ThxSpreadSheetTableViewCustomCellViewInfo::Invalidate()
{
  Calculate();
  // FBounds is in content coordinates, while the view invalidates in screen coordinates, hence the
  // conversion.
  if (FVisible) View()->InvalidateRect(FViewInfo->ContentRectToScreenRect(FBounds));
}

// ---------------------------------------------------------------------------------------------
// Data cells

namespace {

const ThxSpreadSheetViewTextService*& InstalledTextService()
{
  // One slot shared by the setter and the getter: the function returns a reference to the static
  // pointer, so assigning to the call's result installs a service.
  static const ThxSpreadSheetViewTextService* service = nullptr;
  return service;
}

// The rows of a wrapped text in a width: the one rule its rectangle, its drawing and the automatic
// row height (the model's text service) all lay it out by.
QStringList WrappedTextRows(hxCanvas& ACanvas, const QString& AText, int AWidth)
{
  // A cell narrower than its margins can have a width of zero or less; the text is then laid out
  // in one pixel.
  return ThxSpreadSheetTextService::LayoutRows(hxGetFontMetrics(), ACanvas.Font().Description(), AText, std::max(1, AWidth), true);
}

} // namespace

const ThxSpreadSheetViewTextService& hxSpreadSheetViewTextService()
{
  static const ThxSpreadSheetViewTextService plain;
  return InstalledTextService() ? *InstalledTextService() : plain;
}

// Only the pointer is stored, so the service must outlive its use here. Passing nullptr brings the
// plain service back.
void hxSpreadSheetSetViewTextService(const ThxSpreadSheetViewTextService* AService) { InstalledTextService() = AService; }

int ThxSpreadSheetViewTextService::ShrinkToFitSize(hxCanvas& ACanvas, ThxSpreadSheetTableViewCustomDataCellViewInfo& AViewInfo,
                                                    const ThxCanvasFont& AFont, int AWidth) const
{
  ThxCanvasFont font = AFont;
  ACanvas.SetFont(font);
  // Goes down one size at a time and stops at 1 even if the text is still too wide. With widths of
  // 70, 64 and 58 at sizes 11, 10 and 9, a room of 60 gives 9. The canvas keeps the last font
  // tried, so the caller must set its own again.
  while (font.Size > 1 && ACanvas.TextWidth(AViewInfo.DisplayText()) > AWidth) {
    --font.Size;
    ACanvas.SetFont(font);
  }
  return font.Size;
}

// ABounds comes in as the room for the text and goes out with the text's size, still at the room's
// left and top. Placing it by the cell's alignment is left to the caller.
void ThxSpreadSheetViewTextService::CalculateTextBounds(hxCanvas& ACanvas, ThxSpreadSheetTableViewCustomDataCellViewInfo& AViewInfo,
                                                        TRect& ABounds) const
{
  const QString& text = AViewInfo.DisplayText();
  if (AViewInfo.Rotation() != 0) {
    // The rotated text's bounding box.
    if (AViewInfo.Rotation() == 255) {
      // Rotation 255 stacks the characters, one to a line. Three characters at a line height of 15
      // take 45 pixels in height and the widest character's width.
      const int lineHeight = ACanvas.TextHeight(QStringLiteral("Zq"));
      int width = 0;
      for (QChar c : text) width = std::max(width, ACanvas.TextWidth(QString(c)));
      ABounds.Right = ABounds.Left + width;
      ABounds.Bottom = ABounds.Top + lineHeight * int(text.size());
      return;
    }
    const QSize extent = ACanvas.TextExtent(text);
    // Text turned either way has the same box, so the sign is dropped. An extent of 100x20 at 30
    // degrees needs 86.6 + 10 across and 50 + 17.3 down, rounded up to 97x68.
    const double a = std::abs(AViewInfo.Rotation()) * M_PI / 180.0;
    const int w = int(std::ceil(extent.width() * std::cos(a) + extent.height() * std::sin(a)));
    const int h = int(std::ceil(extent.width() * std::sin(a) + extent.height() * std::cos(a)));
    ABounds.Right = ABounds.Left + w;
    ABounds.Bottom = ABounds.Top + h;
    return;
  }
  if (AViewInfo.Multiline()) {
    const QStringList rows = WrappedTextRows(ACanvas, text, ABounds.Width());
    // The rows are drawn breaking at the same width they were laid out in: a rectangle only as
    // wide as the widest row would break its last word again where drawing measures a little
    // wider, and cut it off.
    const int lineHeight = ACanvas.TextHeight(QStringLiteral("Zq"));
    // Only the height changes: three rows of 15 take 45 pixels, and a text that yields no rows
    // still takes one.
    ABounds.Bottom = ABounds.Top + lineHeight * std::max<int>(1, int(rows.size()));
    return;
  }
  const QSize extent = ACanvas.TextExtent(text);
  ABounds.Right = ABounds.Left + extent.width();
  ABounds.Bottom = ABounds.Top + extent.height();
}

void ThxSpreadSheetViewTextService::DrawText(hxCanvas& ACanvas, ThxSpreadSheetTableViewCustomDataCellViewInfo& AViewInfo,
                                             const TRect& ABounds) const
{
  const QString& text = AViewInfo.DisplayText();
  const int rotation = AViewInfo.Rotation();
  // (A single line's rectangle is the text's own: the layout measured it.)
  const ThxUnmirroredCanvasScope unmirrored(ACanvas, ABounds);
  if (rotation == 255) {
    const int lineHeight = ACanvas.TextHeight(QStringLiteral("Zq"));
    int y = ABounds.Top;
    for (QChar c : text) {
      const QString s(c);
      // Each character is centred in the column: one 8 pixels wide in a column of 12 starts 2
      // pixels in.
      ACanvas.TextOut(ABounds.Left + (ABounds.Width() - ACanvas.TextWidth(s)) / 2, y, s);
      y += lineHeight;
    }
    return;
  }
  if (rotation != 0) {
    QPainter& p = ACanvas.PreparedPainter();
    p.save();
    const QColor color = QColor(hxGetRValue(hxColorToRGB(ACanvas.Font().Color)), hxGetGValue(hxColorToRGB(ACanvas.Font().Color)),
                                hxGetBValue(hxColorToRGB(ACanvas.Font().Color)));
    p.setPen(color);
    p.setFont(ACanvas.Font().ToQFont());
    const QSize extent = ACanvas.TextExtent(text);
    // The origin goes to the middle of the rectangle, so that the text turns about its own centre
    // and fills the box that CalculateTextBounds measured for it.
    p.translate((ABounds.Left + ABounds.Right) / 2.0, (ABounds.Top + ABounds.Bottom) / 2.0);
    // QPainter turns clockwise for positive angles, so the sign is reversed to make a positive
    // rotation climb to the right.
    p.rotate(-rotation);
    const QFontMetrics metrics(p.font());
    // This drawText takes the baseline and not the top, hence the ascent added to the upper edge.
    p.drawText(QPointF(-extent.width() / 2.0, -extent.height() / 2.0 + metrics.ascent()), text);
    p.restore();
    return;
  }
  if (AViewInfo.Multiline()) {
    // Row by row, a line height apart, as CalculateTextBounds counted them: the rows drawn are the
    // rows the cell's clip and its automatic height make room for.
    ThxCanvasTextFlags flags;
    // Only right and centred rows are shifted; justified and distributed text starts at the left
    // like left-aligned text.
    if (AViewInfo.AlignHorz() == taRight) flags.Include(ctfRight);
    else if (AViewInfo.AlignHorz() == taCenterX) flags.Include(ctfCenter);
    flags = unmirrored.Flags(flags);
    const int lineHeight = ACanvas.TextHeight(QStringLiteral("Zq"));
    int y = ABounds.Top;
    for (const QString& row : WrappedTextRows(ACanvas, text, ABounds.Width())) {
      int x = ABounds.Left;
      if (flags.Contains(ctfRight)) x = ABounds.Right - ACanvas.TextWidth(row);
      else if (flags.Contains(ctfCenter)) x = ABounds.Left + (ABounds.Width() - ACanvas.TextWidth(row)) / 2;
      ACanvas.TextOut(x, y, row);
      y += lineHeight;
    }
    return;
  }
  // One line: the layout placed the text's rectangle already (a number too wide for its cell
  // starts at the left and is cut on the right by the clip).
  ACanvas.TextOut(ABounds.Left, ABounds.Top, text);
}

void ThxSpreadSheetTableViewCustomDataCellViewInfo::SetStyleHandle(ThxSpreadSheetCellStyleHandle* AHandle)
{
  FStyle = Ref<ThxSpreadSheetCellStyleHandle>(AHandle);
  // Colours, font, alignment and the text itself follow from the style, so the old layout no
  // longer holds.
  FCalculated = false;
}

bool ThxSpreadSheetTableViewCustomDataCellViewInfo::IsFillAligned() const
{
  return FStyle && FStyle->AlignHorz() == ssahFill;
}

void ThxSpreadSheetTableViewCustomDataCellViewInfo::CalculateStyle()
{
  const ThxSpreadSheetBrushHandle* brush = FStyle ? FStyle->Brush() : nullptr;
  const TColor background = brush ? brush->BackgroundColor() : clDefault;
  const TColor foreground = brush ? brush->ForegroundColor() : clDefault;
  // A missing brush and an invalid colour end alike, in the view's own content colours. Both
  // fields therefore hold a usable RGB value, which the drawing and the conditional style take as
  // they are.
  FBackgroundColor = hxSpreadSheetIsInvalidColor(background) ? FViewInfo->ContentColor() : hxColorToRGB(background);
  FForegroundColor = hxSpreadSheetIsInvalidColor(foreground) ? FViewInfo->ContentTextColor() : hxColorToRGB(foreground);
}

// Resolves the style and the value in a fixed order: font, colour, alignment, then the room for
// the text. CalculateTextBounds comes last because it and the text service read the fields set
// here, among them the rotation, the multiline flag and the alignment. A null ACell gives an empty
// text.
void ThxSpreadSheetTableViewCustomDataCellViewInfo::CalculateDisplayParams(ThxSpreadSheetCell* ACell)
{
  const ThxSpreadSheetFontHandle* font = FStyle && FStyle->Font() ? FStyle->Font() : nullptr;
  // The font is looked up in the cell's style, then in the default cell style, then in the
  // workbook's fonts, so that the line after these has one to read.
  ThxSpreadSheetCellStyleHandle* defaultStyle = FViewInfo->DefaultCellStyleHandle();
  if (!font && defaultStyle) font = defaultStyle->Font();
  if (!font) font = View()->CellStyles().Fonts().DefaultFont();
  FTextFont = font->GraphicObject();
  // A superscript or subscript cell is drawn in the smaller size its rich-text runs take (their
  // own script is laid out with the runs).
  const ThxSpreadSheetFontScript script = font->Script();
  FScript = script != fsNone && ACell && !ThxSpreadSheetFormattedTextService::IsFormattedTextValue(ACell) ? script : fsNone;
  // The full size is kept before the reduction, because CalculateTextBounds needs it to find the
  // baseline from which the script is raised or lowered.
  FScriptBaseSize = FTextFont.Size;
  if (FScript != fsNone) FTextFont.Size = hxSpreadSheetScriptFontSize(FTextFont.Size);
  TColor color = clDefault;
  ThxSpreadSheetNumberFormatResult value;
  ThxSpreadSheetCellDataType valueType = cdtBlank;
  if (ACell) {
    value = CellDisplayValue(ACell, &valueType);
    // A colour given by the number format comes first. After it come the font's own, the default
    // style's font and the view's content text colour, each used only when those before it are not
    // valid.
    color = value.Color;
  }
  if (!hxIsValidColor(color)) color = font->Color();
  if (!hxIsValidColor(color) && defaultStyle && defaultStyle->Font()) color = defaultStyle->Font()->Color();
  if (!hxIsValidColor(color)) color = FViewInfo->ContentTextColor();
  FTextColor = hxColorToRGB(color);
  FTextFont.Color = FTextColor;
  FDisplayText.clear();
  if (!ACell) {
    // An empty text gets a rectangle of no width at the left edge but of full height.
    FTextBounds = TRect(FContentBounds.Left, FContentBounds.Top, FContentBounds.Left, FContentBounds.Bottom);
    FIsNumeric = false;
    return;
  }
  // A cell without a style is laid out as general and bottom aligned.
  const ThxSpreadSheetDataAlignHorz alignHorz = FStyle ? FStyle->AlignHorz() : ssahGeneral;
  const ThxSpreadSheetDataAlignVert alignVert = FStyle ? FStyle->AlignVert() : ssavBottom;
  switch (alignHorz) {
  case ssahCenter:
  case ssahCenterContinuous: FAlignHorz = taCenterX; break;
  case ssahRight: FAlignHorz = taRight; break;
  case ssahJustify: FAlignHorz = taJustifyX; break;
  case ssahDistributed: FAlignHorz = taDistributeX; break;
  default: FAlignHorz = taLeft; break;
  }
  switch (alignVert) {
  case ssavTop: FAlignVert = taTop; break;
  case ssavCenter: FAlignVert = taCenterY; break;
  case ssavBottom: FAlignVert = taBottom; break;
  // The remaining vertical alignments become taDistributeY, which CalculateTextBounds places at
  // the top, just like taTop.
  default: FAlignVert = taDistributeY; break;
  }
  FIsNumeric = ACell->IsNumericValue();
  FMultiline = ACell->IsMultiline();
  FRotation = FStyle ? FStyle->TextAngle() : 0;
  TRect r = FContentBounds;
  // A number on one line has the room it has on paper, 2 pixels in from either side of its cell:
  // the pixel more on the left lets a default-width column hold 8 digits on screen as on paper.
  if (FIsNumeric && FRotation == 0 && !FMultiline) {
    r.Left -= 1;
    // The content rectangle is also the clip in DrawValue, so it has to grow with the room, or the
    // pixel gained would be cut off again.
    FContentBounds.Left = std::min(FContentBounds.Left, r.Left);
  }
  const int indent = FStyle ? FStyle->AlignHorzIndent() : 0;
  // General, centred and filled cells ignore the indent. In a room of 10..60 an indent of 9 gives
  // 19..60 when left aligned, 10..51 when right aligned and 19..51 when distributed.
  if (alignHorz == ssahLeft || alignHorz == ssahDistributed) r.Left += indent;
  if (alignHorz == ssahRight || alignHorz == ssahDistributed) r.Right -= indent;
  // General alignment follows the value's type: booleans and errors are centred, numbers and dates
  // go right, the rest left.
  if (alignHorz == ssahGeneral) {
    switch (valueType) {
    case cdtBoolean:
    case cdtError: FAlignHorz = taCenterX; break;
    case cdtCurrency:
    case cdtFloat:
    case cdtDateTime:
    case cdtInteger: FAlignHorz = taRight; break;
    default: FAlignHorz = taLeft; break;
    }
    // A number whose format turned it into text is aligned as text.
    if (value.IsText == bTrue && FAlignHorz == taRight) FAlignHorz = taLeft;
  }
  // A repeated fill is a single line at the bottom, whatever the vertical alignment and wrapping
  // ask for.
  if (alignHorz == ssahFill) {
    FAlignVert = taBottom;
    FMultiline = false;
  }
  CalculateTextBounds(r, ACell);
}

void ThxSpreadSheetTableViewCustomDataCellViewInfo::CalculateTextBounds(const TRect& R, ThxSpreadSheetCell* ACell)
{
  // The text is fetched again and not taken from FDisplayText, which an earlier call may have
  // shortened or repeated for another width. CalculateCellBounds relies on this when it lays the
  // text out a second time beside an icon.
  FDisplayText = ACell ? CellDisplayValue(ACell).Text : QString();
  if (FDisplayText.isEmpty()) {
    FTextBounds = TRect(R.Left, R.Top, R.Left, R.Bottom);
    return;
  }
  if (FStyle && FStyle->AlignHorz() == ssahFill) {
    // The text repeated to fill the rectangle.
    hxCanvas& canvas = hxScreenCanvas();
    // The repeat count depends on measured widths, so the cell's font must be on the canvas before
    // the callback runs.
    canvas.SetFont(FTextFont);
    FDisplayText = hxSpreadSheetRepeatToFill(FDisplayText, R.Width(), [&canvas](const QString& AText) { return canvas.TextWidth(AText); });
  }
  // Shrink to fit: the font size is reduced until the text fits the width (cached with the width).
  if (FStyle && FStyle->States().Contains(csShrinkToFit) && !FStyle->States().Contains(csWordWrap) && FRotation == 0) {
    // ACell cannot be null here: without a cell the text is empty and the method has already
    // returned.
    ThxSpreadSheetCellDisplayValue& cache = ACell->DisplayValueCache();
    // The cached font holds for one width only; after a column is resized the widths differ and
    // the search runs again.
    if (cache.Font() && cache.ShrinkToFitCacheContentWidth == R.Width()) {
      FTextFont = cache.Font()->GraphicObject();
      // Taking over the cached font also replaced the colour, which may have come from the number
      // format, so it is put back.
      FTextFont.Color = FTextColor;
    } else {
      ThxCanvasFont font = FTextFont;
      font.Size = hxSpreadSheetViewTextService().ShrinkToFitSize(hxScreenCanvas(), *this, FTextFont, R.Width());
      ThxSpreadSheetFonts& fonts = View()->CellStyles().Fonts();
      const ThxSpreadSheetFontHandle* base = FStyle->Font() ? FStyle->Font() : fonts.DefaultFont();
      // The style's font may serve other cells too, so a copy takes the smaller size and goes into
      // the font table, and the cell's cache refers to that entry.
      std::unique_ptr<ThxSpreadSheetFontHandle> clone = base->Clone();
      clone->SetSize(font.Size);
      Ref<ThxSpreadSheetFontHandle> interned = fonts.AddFont(std::move(clone));
      cache.SetFont(interned.Get());
      cache.ShrinkToFitCacheContentWidth = R.Width();
      FTextFont.Size = font.Size;
    }
  }
  hxCanvas& canvas = hxScreenCanvas();
  // The shrinking above may have left another size on the canvas, and everything measured from
  // here on uses the canvas font.
  canvas.SetFont(FTextFont);
  TRect bounds = R;
  hxSpreadSheetViewTextService().CalculateTextBounds(canvas, *this, bounds);
  // Must come between measuring and aligning: it may put a shorter text and new bounds in place,
  // and the width and height used below have to be those of the final text.
  FitNumberText(canvas, R, ACell, bounds);
  const int width = bounds.Width(), height = bounds.Height();
  switch (FAlignHorz) {
  case taLeft: bounds.Left = R.Left; bounds.Right = R.Left + width; break;
  // A text 30 wide in a room of 10..60 is placed at 20..50. One wider than the room sticks out on
  // both sides.
  case taCenterX: bounds.Left = (R.Left + R.Right) / 2 - width / 2; bounds.Right = bounds.Left + width; break;
  case taRight: bounds.Right = R.Right; bounds.Left = R.Right - width; break;
  // Justified and distributed text takes at least the whole width of the room.
  default: bounds.Left = R.Left; bounds.Right = std::max(R.Right, R.Left + width); break;
  }
  bounds.Top = R.Top;
  bounds.Bottom = R.Top + height;
  if (FAlignVert == taBottom) {
    bounds.Bottom = R.Bottom;
    bounds.Top = R.Bottom - height;
  } else if (FAlignVert == taCenterY) {
    bounds.Top = (R.Top + R.Bottom) / 2 - height / 2;
    // Wrapped text higher than its cell starts at the top, so that its first rows show. With a
    // room of 0..20 and a height of 45 the centred top would be -12 and becomes 0.
    if (FMultiline) bounds.Top = std::max(bounds.Top, R.Top);
    bounds.Bottom = bounds.Top + height;
  }
  if (FScript != fsNone && FRotation == 0 && !FMultiline) {
    // Raised by a third of the style font's ascent above the baseline the style font would have,
    // or lowered by a quarter, and kept inside the rectangle.
    ThxCanvasFont full = FTextFont;
    full.Size = FScriptBaseSize;
    canvas.SetFont(full);
    const ThxCanvasTextMetrics line = canvas.TextMetrics();
    canvas.SetFont(FTextFont);
    const int ascent = canvas.TextMetrics().Ascent;
    // The top that a line in the style's full size would have under the same vertical alignment.
    // The script's baseline is worked out from that line, not from the smaller text's own height.
    int lineTop = R.Top;
    if (FAlignVert == taBottom) lineTop = R.Bottom - line.Height();
    else if (FAlignVert == taCenterY) lineTop = (R.Top + R.Bottom) / 2 - line.Height() / 2;
    const int baseline = lineTop + line.Ascent + hxSpreadSheetScriptRaise(FScript, line.Ascent);
    // Going up from the baseline by the smaller font's ascent gives the top at which the text is
    // drawn.
    bounds.Top = baseline - ascent;
    bounds.Bottom = bounds.Top + height;
    if (bounds.Bottom > R.Bottom) bounds = bounds.Offset(0, R.Bottom - bounds.Bottom);
    // The top is checked after the bottom, so a text higher than the rectangle keeps its top and
    // loses its lower part.
    if (bounds.Top < R.Top) bounds = bounds.Offset(0, R.Top - bounds.Top);
  }
  // A number never extends left of its rectangle.
  if (FIsNumeric) bounds.Left = std::max(bounds.Left, R.Left);
  // Rotated text stays inside its cell.
  if (FRotation != 0) {
    bounds.Left = std::max(bounds.Left, R.Left);
    bounds.Right = std::min(bounds.Right, R.Right);
  }
  // Stored only now that every adjustment is done; DrawValue hands this rectangle to the text
  // service unchanged.
  FTextBounds = bounds;
}

ThxSpreadSheetNumberFormatResult ThxSpreadSheetTableViewCustomDataCellViewInfo::CellDisplayValue(ThxSpreadSheetCell* ACell,
                                                                                                ThxSpreadSheetCellDataType* AType) const
{
  // The shown style's number format: a conditional format's differential style may bring its own.
  return ACell->DisplayValueWithFormat(FStyle ? FStyle->DataFormat() : nullptr, AType);
}

void ThxSpreadSheetTableViewCustomDataCellViewInfo::FitNumberText(hxCanvas& ACanvas, const TRect& R, ThxSpreadSheetCell* ACell,
                                                                  TRect& ABounds)
{
  // A number too wide for its room is shortened or shown as "#", never cut. The room is the
  // rectangle's width, or its height for text turned upright; other turned text keeps its
  // projection inside the width. Stacked and wrapped text and the repeated fill stay as they are.
  if (!ACell || FMultiline || IsFillAligned() || FRotation == 255) return;
  // At 90 degrees either way the text runs along the cell's height, so the height is both the room
  // and the measured length.
  const bool upright = std::abs(FRotation) == 90;
  const int room = upright ? R.Height() : R.Width();
  const int textWidth = upright ? ABounds.Height() : ABounds.Width();
  // A text that fits leaves here, before the value is formatted again.
  if (textWidth <= room) return;
  ThxSpreadSheetCellDataType valueType = cdtBlank;
  const ThxSpreadSheetNumberFormatResult value = CellDisplayValue(ACell, &valueType);
  // The fitting starts from the formatted value, so it is skipped when the text shown is no longer
  // that value's own text.
  if (value.Text != FDisplayText || !hxSpreadSheetCellTextCanFit(value, valueType)) return;
  std::function<int(const QString&)> measure;
  if (FRotation == 0 || upright) {
    measure = [&ACanvas](const QString& AText) { return ACanvas.TextWidth(AText); };
  } else {
    // The turned text's horizontal extent, as the text service measures it.
    const double a = std::abs(FRotation) * M_PI / 180.0;
    const int lineHeight = ACanvas.TextHeight(QStringLiteral("Zq"));
    measure = [&ACanvas, a, lineHeight](const QString& AText) {
      // A candidate 100 wide with a line height of 20, turned by 60 degrees, takes 50 + 17.3
      // pixels across, rounded up to 68.
      return int(std::ceil(ACanvas.TextWidth(AText) * std::cos(a) + lineHeight * std::sin(a)));
    };
  }
  const QString fitted = hxSpreadSheetFitCellText(value, valueType, ACell->AsFloat(),
                                                  View()->SpreadSheet()->FormatSettings().Data(), room, measure,
                                                  FRotation == 0 || upright ? textWidth : -1);
  if (fitted == FDisplayText) return;
  FDisplayText = fitted;
  // Text and bounds must change together: the caller aligns by the size in ABounds, which still
  // belongs to the longer text until it is measured again from the full room.
  ABounds = R;
  hxSpreadSheetViewTextService().CalculateTextBounds(ACanvas, *this, ABounds);
}

void ThxSpreadSheetTableViewCustomDataCellViewInfo::PrepareCanvasFont(hxCanvas& ACanvas)
{
  ThxCanvasFont font = FTextFont;
  font.PixelsPerInch = 96;
  font.Color = FTextColor;
  ACanvas.SetFont(font);
  ACanvas.SetBrushColor(FBackgroundColor);
}

void ThxSpreadSheetTableViewCustomDataCellViewInfo::DrawValue(hxCanvas& ACanvas)
{
  // The text of the cell being edited is not painted.
  if (GetIsEditing() || FDisplayText.isEmpty()) return;
  // The clip is the content rectangle, which CalculateCellBounds widens for text running past its
  // cell, so the overflow shows up to the edge of the screen clip.
  const TRect r = FContentBounds.Intersected(FScreenClipRect);
  if (r.IsEmpty() || !ACanvas.RectVisible(r)) return;
  // All early returns lie above this line, so the saved clip region is restored on every path.
  ACanvas.SaveClipRegion();
  ACanvas.IntersectClipRect(r);
  PrepareCanvasFont(ACanvas);
  hxSpreadSheetViewTextService().DrawText(ACanvas, *this, FTextBounds);
  ACanvas.RestoreClipRegion();
}

bool ThxSpreadSheetTableViewCustomDataCellViewInfo::DoCustomDraw(hxCanvas& ACanvas)
{
  ThxSpreadSheetViewControl* control = FViewInfo->ViewControl();
  if (!control || !control->HasCustomDrawTableViewCell()) return false;
  // The handler starts with the cell's own font and background colour on the canvas.
  PrepareCanvasFont(ACanvas);
  bool handled = false;
  control->DoCustomDrawTableViewCell(View(), ACanvas, this, handled);
  // Remembers the paint in which the handler took over the cell. DrawText compares it with the
  // current count and adds no default text on top; once the count has moved on, the mark no longer
  // applies.
  if (handled) FCustomDrawnPaint = FViewInfo->PaintCount();
  return handled;
}

void ThxSpreadSheetTableViewCustomDataCellViewInfo::DrawText(hxCanvas& ACanvas)
{
  Calculate();
  if (FVisible && !FDisplayText.isEmpty() && FCustomDrawnPaint != FViewInfo->PaintCount()) DrawValue(ACanvas);
}

// ---------------------------------------------------------------------------------------------
// One cell

ThxSpreadSheetTableViewCellViewInfo::ThxSpreadSheetTableViewCellViewInfo(ThxSpreadSheetTableViewInfo* AViewInfo)
  : ThxSpreadSheetTableViewCustomDataCellViewInfo(AViewInfo)
{
}

ThxSpreadSheetTableViewCellViewInfo::~ThxSpreadSheetTableViewCellViewInfo() = default;

void ThxSpreadSheetTableViewCellViewInfo::SetConditionalStyle(std::unique_ptr<ThxSpreadSheetConditionalFormattingStyleViewInfo> AValue)
{
  FConditionalStyle = std::move(AValue);
  FCalculated = false;
}

int ThxSpreadSheetTableViewCellViewInfo::BorderWeight(ThxSpreadSheetCellBorderStyle AStyle)
{
  // Indexed by the border style's value, so the entries must stay in the order of the enumeration.
  // The heavier of two styles wins the shared line in SetBorder.
  static constexpr int weights[hxSpreadSheetBorderStyleCount] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 1};
  return weights[AStyle];
}

ThxSpreadSheetCellBorderStyle ThxSpreadSheetTableViewCellViewInfo::OwnBorderStyle(TkxBorder ASide, TColor* AColor, bool* AAuto) const
{
  const ThxSpreadSheetBordersHandle* borders = FStyle ? FStyle->Borders() : nullptr;
  if (AColor) *AColor = borders ? borders->BorderColor(ASide) : clDefault;
  if (AAuto) *AAuto = borders ? borders->BorderIsAuto(ASide) : false;
  return borders ? borders->BorderStyle(ASide) : sscbsDefault;
}

// Settles which line is drawn on a side shared with ANeighbor, whose opposite side competes with
// this cell's own. The result stays in FBorderStyle and FBorderColor, from which the drawing
// stages and DrawBorders work. ANeighbor may be null and then counts as having default borders.
void ThxSpreadSheetTableViewCellViewInfo::SetBorder(TkxBorder ASide, ThxSpreadSheetCellStyleHandle* ANeighbor)
{
  ThxSpreadSheetCellBorderStyle style;
  TColor color;
  if (FMergedCell) {
    const TRect& area = FMergedCell->Area();
    const bool outer = (ASide == bLeft && FColumn == area.Left) || (ASide == bRight && FColumn == area.Right) ||
                       (ASide == bTop && FRow == area.Top) || (ASide == bBottom && FRow == area.Bottom);
    // Sides inside a merged area are not drawn. In an area over columns 2 to 4 the cell in column
    // 3 has neither a left nor a right line, and keeps its top only in the area's first row.
    if (!outer) {
      FBorderStyle[ASide] = sscbsNone;
      FBorderColor[ASide] = clNone;
      FCalculated = false;
      return;
    }
  }
  bool ownAuto = false;
  TColor ownColor;
  const ThxSpreadSheetCellBorderStyle own = OwnBorderStyle(ASide, &ownColor, &ownAuto);
  // Indexed by the side itself, so it depends on the sides being numbered left, top, right, bottom
  // from 0.
  static constexpr TkxBorder opposite[4] = {bRight, bBottom, bLeft, bTop};
  const ThxSpreadSheetBordersHandle* theirBorders = ANeighbor ? ANeighbor->Borders() : nullptr;
  const ThxSpreadSheetCellBorderStyle theirs = theirBorders ? theirBorders->BorderStyle(opposite[ASide]) : sscbsDefault;
  const TColor theirColor = theirBorders ? theirBorders->BorderColor(opposite[ASide]) : clDefault;
  const bool theirAuto = theirBorders ? theirBorders->BorderIsAuto(opposite[ASide]) : false;
  // An automatic border weighs nothing, so an explicit line on the other side with any weight wins
  // over it.
  const int ownWeight = ownAuto ? 0 : BorderWeight(own);
  const int theirWeight = theirAuto ? 0 : BorderWeight(theirs);
  // A neighbour's weight of 5 beats an own weight of 2. At equal weight the cell keeps its own
  // line, unless that has no colour of its own; then the neighbour's line and colour are taken.
  if (theirWeight > ownWeight || (theirWeight == ownWeight && ownColor == clDefault)) {
    style = theirs;
    color = theirColor;
  } else {
    style = own;
    color = ownColor;
  }
  // The default style stands for the grid line, and a fill on either side of it hides the grid
  // line.
  if (style == sscbsDefault) {
    color = clDefault;
    const ThxSpreadSheetBrushHandle* theirBrush = ANeighbor ? ANeighbor->Brush() : nullptr;
    const ThxSpreadSheetBrushHandle* ownBrush = FStyle ? FStyle->Brush() : nullptr;
    if ((ownBrush && hxIsValidColor(ownBrush->BackgroundColor())) || (theirBrush && hxIsValidColor(theirBrush->BackgroundColor())))
      style = sscbsNone;
  }
  // A line without a valid colour is black, but a grid line takes the view's grid colour.
  if (!hxIsValidColor(color)) color = style == sscbsDefault ? FViewInfo->GridLineColor() : clBlack;
  if (style == sscbsDefault && !FViewInfo->HasGridLines()) style = sscbsNone;
  FBorderStyle[ASide] = style;
  FBorderColor[ASide] = hxColorToRGB(color);
  FCalculated = false;
}

void ThxSpreadSheetTableViewCellViewInfo::SetBorderNone(TkxBorder ASide)
{
  FBorderStyle[ASide] = sscbsNone;
  FBorderColor[ASide] = clNone;
  FCalculated = false;
}

TColor ThxSpreadSheetTableViewCellViewInfo::CommentMarkColor() const
{
  const TColor color = SpreadSheet()->OptionsView().CommentMarkColor();
  return color == clDefault ? clRed : color;
}

bool ThxSpreadSheetTableViewCellViewInfo::GetIsEditing() const
{
  const ThxSpreadSheetTableView* view = View();
  if (!view->IsEditing()) return false;
  const ThxSpreadSheetTableViewSelection& selection = view->Selection();
  const TPoint focused = selection.FocusedCellPosition();
  return focused.X == FColumn && focused.Y == FRow;
}

bool ThxSpreadSheetTableViewCellViewInfo::IsPermanent() const
{
  // The cell being edited survives the list's Clear when the caller collects permanent items.
  // While the view or the control is being destroyed it is not held back.
  return GetIsEditing() && !View()->IsDestroying() && !SpreadSheet()->IsDestroying();
}

void ThxSpreadSheetTableViewCellViewInfo::CalculateCellBounds()
{
  FCellBounds = FBounds;
  // For a merged cell this is the whole area, while FBounds stays the single cell. Background and
  // borders use FBounds; the content, the diagonals and the comment mark use the area.
  if (FMergedCell) FCellBounds = FViewInfo->GetAreaBounds(FRow, FColumn, FBounds, FMergedCell->Area());
  // Half of the bottom border lies inside the cell: a width of 3 takes 1 pixel from the content, a
  // width of 1 takes none.
  const int bottom = hxSpreadSheetBorderStyleWidth(OwnBorderStyle(bBottom)) / 2;
  FContentBounds = FCellBounds.Inflated(-3, -1, -2, -bottom);
  // Keeps the room the cell has by itself, before the text may widen FContentBounds;
  // HasTextOverflow compares the two.
  FOwnContentBounds = FContentBounds;
  // The mark of a comment sits in the top-right corner of the cell or of its merged area.
  const ThxSpreadSheetContainers& containers = View()->Containers();
  FHasComment = containers.CommentCount() > 0 && containers.FindCommentContainer(FRow, FColumn) &&
                (!FMergedCell || (FRow == FMergedCell->Area().Top && FColumn == FMergedCell->Area().Right));
  // A cell within a merged area shows no text itself; ThxSpreadSheetTableViewMergedCellViewInfo
  // draws it for the whole area.
  ThxSpreadSheetCell* cell = FMergedCell ? nullptr : FCell;
  CalculateStyle();
  CalculateDisplayParams(cell);
  // Takes over the extra pixel that CalculateDisplayParams gives a number on the left. Otherwise
  // such a number would count as overflowing even when it fits.
  FOwnContentBounds.Left = std::min(FOwnContentBounds.Left, FContentBounds.Left);
  if (FConditionalStyle && !FMergedCell) {
    // The icon takes the start of the content; the text gives way, or goes when hidden.
    FConditionalStyle->SetBackgroundColor(FBackgroundColor);
    FConditionalStyle->Calculate(FCellBounds, FContentBounds);
    if (!FConditionalStyle->ShowCellValue()) {
      FDisplayText.clear();
    } else if (FConditionalStyle->IconIndex() >= 0) {
      FContentBounds = FConditionalStyle->TextRect();
      FOwnContentBounds = FContentBounds;
      // The icon has narrowed the room, so the text is fitted and aligned a second time. The own
      // bounds were moved first, so that the space given to the icon is not taken for overflow.
      CalculateTextBounds(FContentBounds, cell);
    }
  }
  if (FMergedCell) {
    FTextBounds = TRect(FContentBounds.Left, FContentBounds.Top, FContentBounds.Left, FContentBounds.Bottom);
    FDisplayText.clear();
  } else if (!IsFillAligned() && !FDisplayText.isEmpty() && FRotation == 0) {
    // Widens the content to the text: with content at 3..48 and text at 3..90 the right edge
    // becomes 90, and HasTextOverflow then reports true.
    FContentBounds.Left = std::min(FContentBounds.Left, FTextBounds.Left);
    FContentBounds.Right = std::max(FContentBounds.Right, FTextBounds.Right);
  }
  CalculateDrawingStages();
}

bool ThxSpreadSheetTableViewCellViewInfo::HasTextOverflow() const
{
  return !FDisplayText.isEmpty() && (FContentBounds.Right > FOwnContentBounds.Right || FContentBounds.Left < FOwnContentBounds.Left);
}

void ThxSpreadSheetTableViewCellViewInfo::DoCalculate()
{
  CalculateStyle();
  ThxSpreadSheetCellViewInfo::DoCalculate();
  // The border setters only store the style and clear FCalculated, so the stages are derived from
  // the borders again with each layout.
  CalculateDrawingStages();
}

void ThxSpreadSheetTableViewCellViewInfo::CalculateDrawingStages()
{
  // Every cell has a first stage for its background. The second is added only for styled borders
  // or diagonals, which spares plain cells a second drawing.
  FSupportedDrawingStages = ThxSpreadSheetDrawingStages{dsFirst};
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom})
    if (FBorderStyle[side] != sscbsNone && FBorderStyle[side] != sscbsDefault) FSupportedDrawingStages.Include(dsSecond);
  const ThxSpreadSheetBordersHandle* borders = FStyle ? FStyle->Borders() : nullptr;
  // In a merged area the top-left cell alone draws the diagonals, since they span the whole area
  // and would otherwise be painted once per cell.
  FHasDiagonals = borders && borders->HasDiagonals() && !FIsOverflowCell &&
                  (!FMergedCell || (FRow == FMergedCell->Area().Top && FColumn == FMergedCell->Area().Left));
  if (FHasDiagonals) FSupportedDrawingStages.Include(dsSecond);
}

bool ThxSpreadSheetTableViewCellViewInfo::InitHitTest(ThxSpreadSheetHitTest& AHitTest)
{
  const bool hit = ThxSpreadSheetCellViewInfo::InitHitTest(AHitTest);
  // The code is passed on for a miss as well, with false.
  AHitTest.SetHitCode(hcCell, hit);
  return hit;
}

void ThxSpreadSheetTableViewCellViewInfo::DoDraw(hxCanvas& ACanvas) { DrawStage(ACanvas, FDrawingStage); }

void ThxSpreadSheetTableViewCellViewInfo::DrawStage(hxCanvas& ACanvas, ThxSpreadSheetDrawingStage AStage)
{
  if (AStage == dsFirst) {
    DrawBackground(ACanvas);
    if (FConditionalStyle) FConditionalStyle->Draw(ACanvas);
    if (FHasComment) DrawCommentMark(ACanvas);
  }
  // The text comes in a pass of its own after every cell's borders (DrawText), so that no border
  // of a later cell paints over text running into it.
  DrawBorders(ACanvas, AStage);
  if (AStage == dsSecond && FHasDiagonals) DrawDiagonals(ACanvas);
}

// Answers whether the cell can be drawn apart from the thread that paints the rest. It is true
// only for plain cells: this exact class, a solid fill, no conditional style and simple lines;
// anything else answers false.
bool ThxSpreadSheetTableViewCellViewInfo::DrawsOnAnyThread() const
{
  // Patterned fills and lines take their images from a cache shared by every canvas.
  if (typeid(*this) != typeid(ThxSpreadSheetTableViewCellViewInfo) || FConditionalStyle) return false;
  // A merged area's diagonals reach beyond the band of its first cell.
  if (FHasDiagonals && FMergedCell) return false;
  const ThxSpreadSheetBrushHandle* brush = FStyle ? FStyle->Brush() : nullptr;
  if (brush && brush->Style() != sscfsSolid) return false;
  for (ThxSpreadSheetCellBorderStyle style : FBorderStyle)
    if (style != sscbsNone && style != sscbsDefault && style != sscbsThin && style != sscbsMedium && style != sscbsThick) return false;
  return true;
}

bool ThxSpreadSheetTableViewCellViewInfo::DrawsStage(const hxCanvas& ACanvas, ThxSpreadSheetDrawingStage AStage) const
{
  // The same test as CanDraw but without laying the cell out, so the layout must already be up to
  // date when this is called.
  return FVisible && FSupportedDrawingStages.Contains(AStage) && ACanvas.RectVisible(FClipRect);
}

void ThxSpreadSheetTableViewCellViewInfo::DrawBackground(hxCanvas& ACanvas)
{
  const ThxSpreadSheetBrushHandle* brush = FStyle ? FStyle->Brush() : nullptr;
  // Without a brush the cell is filled solid with the background colour that CalculateStyle chose.
  const ThxSpreadSheetCellFillStyle fill = brush ? brush->Style() : sscfsSolid;
  hxSpreadSheetDrawFill(ACanvas, FBounds, FBackgroundColor, fill, FForegroundColor);
}

void ThxSpreadSheetTableViewCellViewInfo::DrawBorders(hxCanvas& ACanvas, ThxSpreadSheetDrawingStage AStage)
{
  TRect r = FBounds;
  QTransform saved;
  // Passes the rectangle along to be adapted to the reset scale, so the sides are drawn from r and
  // not from FBounds. The saved transform has to be restored after the loop.
  hxSpreadSheetResetCanvasScale(ACanvas, r, saved);
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
    const ThxSpreadSheetCellBorderStyle style = FBorderStyle[side];
    if (style == sscbsNone) continue;
    // Grid lines pass in the first stage only and styled lines in the second only, so a styled
    // line is never covered by a neighbour's grid line or fill.
    if ((style == sscbsDefault) != (AStage == dsFirst)) continue;
    hxSpreadSheetDrawCellBorder(ACanvas, r, FBorderColor[side], FBorderStyle, side, FBackgroundColor);
  }
  hxSpreadSheetRestoreCanvasScale(ACanvas, saved);
}

namespace {
// The dashes of a patterned border style as its straight borders paint them: the runs of painted and
// empty pixels along the first row of the style's brush (painted where the solid brush paints), from
// the first painted one, in units of the pen's width. None for a solid style.
QVector<qreal> MeasureBorderDashes(ThxSpreadSheetCellBorderStyle AStyle, int APenWidth)
{
  const QImage& brush = hxSpreadSheetBorderBrush(AStyle, false);
  const QImage& solid = hxSpreadSheetBorderBrush(sscbsThin, false);
  if (brush.isNull() || solid.isNull() || brush.width() < 2) return {};
  const QRgb painted = solid.pixel(0, 0);
  const int period = brush.width();
  // Qt's dash patterns begin with a dash, so the measuring starts at the first painted pixel and
  // wraps round the end of the row.
  int start = 0;
  while (start < period && brush.pixel(start, 0) != painted) ++start;
  if (start == period) return {};
  QVector<qreal> runs;
  bool on = true;
  int length = 0;
  for (int i = 0; i < period; ++i) {
    const bool pixel = brush.pixel((start + i) % period, 0) == painted;
    if (pixel != on) {
      // Qt counts dashes in pen widths. A row of 6 pixels, painted at 1 to 3 only, is read from
      // pixel 1 as 3 on and 3 off; that gives 3, 3 for a pen of 1 and 1, 1 for a pen of 3.
      runs << qreal(length) / APenWidth;
      on = pixel;
      length = 0;
    }
    ++length;
  }
  runs << qreal(length) / APenWidth;
  // A row painted throughout gives a single run and needs no pattern.
  if (runs.size() < 2) return {};
  // A last dash runs on into the first.
  if (runs.size() % 2 != 0) {
    // Qt wants pairs of dash and gap. Runs of 2, 2, 1, 1, 2 end with a dash that touches the next
    // period's first, so they become 4, 2, 1, 1.
    runs[0] += runs.back();
    runs.pop_back();
  }
  return runs;
}

// The dashes of each style drawn at its own line width (at least a pixel), measured once: they
// depend on the style alone.
const QVector<qreal>& BorderDashes(ThxSpreadSheetCellBorderStyle AStyle)
{
  // Filled on the first call and indexed by the style's value; the references returned stay valid
  // because the table is never changed afterwards.
  static const std::array<QVector<qreal>, hxSpreadSheetBorderStyleCount> dashes = [] {
    std::array<QVector<qreal>, hxSpreadSheetBorderStyleCount> table;
    for (int i = 0; i < hxSpreadSheetBorderStyleCount; ++i) {
      const auto style = ThxSpreadSheetCellBorderStyle(i);
      table[std::size_t(i)] = MeasureBorderDashes(style, std::max(1, hxSpreadSheetBorderStyleWidth(style)));
    }
    return table;
  }();
  return dashes[std::size_t(AStyle)];
}
}  // namespace

void ThxSpreadSheetTableViewCellViewInfo::DrawDiagonals(hxCanvas& ACanvas)
{
  const ThxSpreadSheetBordersHandle* borders = FStyle ? FStyle->Borders() : nullptr;
  if (!borders || !borders->HasDiagonals()) return;
  // From corner to corner of the cell inside its left and top grid lines, as wide as the style's
  // line, in device pixels whatever the zoom; dashed and dotted ones in the dashes of the style's
  // straight borders, a double one as two thin lines a pixel apart.
  TRect r = FCellBounds;
  QTransform saved;
  hxSpreadSheetResetCanvasScale(ACanvas, r, saved);
  const ThxSpreadSheetCellBorderStyle style = borders->DiagonalStyle();
  const TColor color = hxIsValidColor(borders->DiagonalColor()) ? hxColorToRGB(borders->DiagonalColor()) : clBlack;
  const bool isDouble = style == sscbsDouble;
  // A double line is made of two strokes one pixel wide, so the style's own width is not used for
  // it.
  const int width = isDouble ? 1 : std::max(1, hxSpreadSheetBorderStyleWidth(style));
  QPen pen(QColor(hxGetRValue(color), hxGetGValue(color), hxGetBValue(color)), width);
  if (const QVector<qreal>& dashes = BorderDashes(style); !isDouble && !dashes.isEmpty()) {
    // Dashes as long as the pattern's, not lengthened by their caps.
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern(dashes);
  }
  QPainter& p = ACanvas.PreparedPainter();
  p.save();
  // The two lines of a double one stay apart drawn crisp, as the straight double borders are.
  p.setRenderHint(QPainter::Antialiasing, !isDouble);
  p.setPen(pen);
  // Half a pixel in from each edge, so the ends lie on the centres of the corner pixels: a
  // rectangle of 0..100 gives 0.5..99.5.
  const QRectF box(r.Left + 0.5, r.Top + 0.5, r.Width() - 1.0, r.Height() - 1.0);
  auto draw = [&](QPointF AFrom, QPointF ATo) {
    if (!isDouble) {
      p.drawLine(AFrom, ATo);
      return;
    }
    const QPointF along = ATo - AFrom;
    const qreal length = std::hypot(along.x(), along.y());
    // A cell one pixel wide and high leaves a line without length, and dividing by it would give
    // no direction.
    if (length <= 0) return;
    // The unit vector across the line: for a run of 30, 40 the length is 50 and the normal is
    // -0.8, 0.6. One step to either side puts the two strokes two pixels apart from centre to
    // centre, with a gap of one between them.
    const QPointF normal(-along.y() / length, along.x() / length);
    for (const qreal side : {-1.0, 1.0}) p.drawLine(AFrom + normal * side, ATo + normal * side);
  };
  if (borders->DiagonalDown()) draw(box.topLeft(), box.bottomRight());
  if (borders->DiagonalUp()) draw(box.bottomLeft(), box.topRight());
  p.restore();
  hxSpreadSheetRestoreCanvasScale(ACanvas, saved);
}

void ThxSpreadSheetTableViewCellViewInfo::DrawCommentMark(hxCanvas& ACanvas)
{
  QPainter& p = ACanvas.PreparedPainter();
  const TColor color = hxColorToRGB(CommentMarkColor());
  // With the right edge at 100 and the top at 0 the corners are (99, 1), (95, 1) and (99, 5),
  // which keeps the mark off the cell's outermost pixels.
  const TPoint pt(FCellBounds.Right - 1, FCellBounds.Top + 1);
  QPolygon triangle;
  triangle << QPoint(pt.X, pt.Y) << QPoint(pt.X - 4, pt.Y) << QPoint(pt.X, pt.Y + 4);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(hxGetRValue(color), hxGetGValue(color), hxGetBValue(color)));
  p.drawPolygon(triangle);
}

// ---------------------------------------------------------------------------------------------
// Merged areas

ThxSpreadSheetTableViewMergedCellViewInfo::ThxSpreadSheetTableViewMergedCellViewInfo(ThxSpreadSheetTableViewInfo* AViewInfo,
                                                                                     ThxSpreadSheetMergedCell* AMergedCell)
  : ThxSpreadSheetTableViewCustomDataCellViewInfo(AViewInfo), FMergedCell(AMergedCell)
{
  // Text, type and number format of the whole area come from this one cell.
  FCell = AMergedCell->ActiveCell();
}

const TRect& ThxSpreadSheetTableViewMergedCellViewInfo::Area() const { return FMergedCell->Area(); }

void ThxSpreadSheetTableViewMergedCellViewInfo::SetConditionalStyle(
  std::unique_ptr<ThxSpreadSheetConditionalFormattingStyleViewInfo> AValue)
{
  FConditionalStyle = std::move(AValue);
  FCalculated = false;
}

void ThxSpreadSheetTableViewMergedCellViewInfo::DoCalculate()
{
  // The background colour has to be known before it is handed to the conditional style below.
  CalculateStyle();
  ThxSpreadSheetCellViewInfo::DoCalculate();
  FContentBounds = FBounds.Inflated(-3, -1, -2, 0);
  if (FConditionalStyle) {
    // The bar spans the area; the icon takes the start of its content and the text gives way.
    FConditionalStyle->SetBackgroundColor(FBackgroundColor);
    FConditionalStyle->Calculate(FBounds, FContentBounds);
    // The room is narrowed before the text is laid out, so one layout is enough here, unlike in
    // CalculateCellBounds.
    if (FConditionalStyle->IconIndex() >= 0) FContentBounds = FConditionalStyle->TextRect();
  }
  CalculateDisplayParams(FCell);
  // Has to follow CalculateDisplayParams, which fills the text in again.
  if (FConditionalStyle && !FConditionalStyle->ShowCellValue()) FDisplayText.clear();
  // The covered cells paint the area's background and borders themselves, so the first stage is
  // needed only for a conditional bar or icon. The text waits for the second stage, after the
  // first-stage fills.
  FSupportedDrawingStages = FConditionalStyle ? ThxSpreadSheetDrawingStages{dsFirst, dsSecond} : ThxSpreadSheetDrawingStages{dsSecond};
}

void ThxSpreadSheetTableViewMergedCellViewInfo::DoDraw(hxCanvas& ACanvas)
{
  if (FDrawingStage == dsFirst) {
    if (FConditionalStyle) FConditionalStyle->Draw(ACanvas);
    return;
  }
  if (FDisplayText.isEmpty()) return;
  ++FDrawCount;
  DrawValue(ACanvas);
}
