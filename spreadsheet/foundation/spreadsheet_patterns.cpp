/*
 * Turns cell styles into pixels: small one-bit pictures are built from constant tables, kept as
 * ready-made brushes, and used to fill cells and draw border lines. RegisterSpreadsheetPatterns
 * must have run before a patterned fill, a dashed line or a double line is drawn; solid fills and
 * solid lines work without it. A cell border passes from the style's width, through the rectangle
 * that places the line, to the routine that paints it. Several routines leave areas excluded from
 * the canvas's clip region, so the order of painting matters. The rest prepares fonts, colours and
 * zoom, and paints the selection frame.
 */
#include "spreadsheet/foundation/spreadsheet_patterns.h"

#include "platform/core/hx_exception.h"
#include "platform/core/mul_div.h"
#include "spreadsheet/foundation/spreadsheet_cell_style_handles.h"

#include <QHash>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Bitmap names the picture that gives the dash pattern, and Width is the line's thickness in
// pixels. Styles can share a picture and differ in width alone: DASHDOT serves both a 1-pixel and
// a 2-pixel style.
struct BorderStyleInfo {
  const char* Bitmap;
  int Width;
};

// The style's enum value is the index, so the rows must stay in the order of the enum. sscbsNone
// has a picture like the others, which lets registration treat all rows alike, but its width of 0
// makes an empty line.
constexpr std::array<BorderStyleInfo, hxSpreadSheetBorderStyleCount> BorderStyleInfos = {{
  {"SOLID", 1},        // sscbsDefault
  {"HAIR", 1},         // sscbsHair
  {"DOTTED", 1},       // sscbsDotted
  {"DASHDOTDOT", 1},   // sscbsDashDotDot
  {"DASHDOT", 1},      // sscbsDashDot
  {"DASHED", 1},       // sscbsDashed
  {"SOLID", 1},        // sscbsThin
  {"DASHDOTDOT", 2},   // sscbsMediumDashDotDot
  {"SLANTED", 2},      // sscbsSlantedDashDot
  {"DASHDOT", 2},      // sscbsMediumDashDot
  {"MEDIUMDASHED", 2}, // sscbsMediumDashed
  {"SOLID", 2},        // sscbsMedium
  {"SOLID", 3},        // sscbsThick
  {"DOUBLE", 3},       // sscbsDouble
  {"SOLID", 0},        // sscbsNone
}};

// The thin diagonal cross-hatch shows the picture named THINTHICKCROSSHATCH and the thin-thick
// cross-hatch the one named THINDIAGCROSSHATCH (the bitmap names are crossed).
constexpr std::array<const char*, hxSpreadSheetFillStyleCount> FillStyleBitmaps = {
  "SOLID", "GRAY75", "GRAY50", "GRAY25", "GRAY12", "GRAY6",
  "HORZSTRIP", "VERTSTRIP", "REVDIAGONALSTRIP", "DIAGONALSTRIP", "DIAGCROSSHATCH", "THICKCROSSHATCH",
  "THINHORZSTRIP", "THINVERTSTRIP", "THINREVDIAGONALSTRIP", "THINDIAGONALSTRIP",
  "THINTHICKCROSSHATCH", "THINDIAGCROSSHATCH",
};

// 8 x 8 bitmaps, one byte per row from the top, the leftmost pixel in the high bit.
struct HexBitmap {
  const char* Name;
  std::array<unsigned char, 8> Rows;
};

constexpr HexBitmap HexBitmaps[] = {
  {"HAIR", {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
  {"DOTTED", {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC}},
  {"DASHED", {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77}},
  {"DOUBLE", {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}},
  {"GRAY75", {0xAA, 0x00, 0x55, 0x00, 0xAA, 0x00, 0x55, 0x00}},
  {"GRAY50", {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}},
  {"GRAY25", {0xFF, 0x55, 0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA}},
  {"GRAY12", {0xFF, 0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD}},
  {"GRAY6", {0xFF, 0x77, 0xFF, 0xFF, 0xFF, 0xDD, 0xFF, 0xFF}},
  {"HORZSTRIP", {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF}},
  {"VERTSTRIP", {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66}},
  {"REVDIAGONALSTRIP", {0x33, 0x99, 0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66}},
  {"DIAGONALSTRIP", {0x99, 0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC}},
  {"DIAGCROSSHATCH", {0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC}},
  {"THICKCROSSHATCH", {0x11, 0x11, 0x44, 0x44, 0x11, 0x11, 0x44, 0x44}},
  {"THINHORZSTRIP", {0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF}},
  {"THINVERTSTRIP", {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77}},
  {"THINREVDIAGONALSTRIP", {0x77, 0xBB, 0xDD, 0xEE, 0x77, 0xBB, 0xDD, 0xEE}},
  {"THINDIAGONALSTRIP", {0xBB, 0x77, 0xEE, 0xDD, 0xBB, 0x77, 0xEE, 0xDD}},
  {"THINTHICKCROSSHATCH", {0xAA, 0x77, 0xAA, 0xDD, 0xAA, 0x77, 0xAA, 0xDD}},
  {"THINDIAGCROSSHATCH", {0x77, 0x00, 0x77, 0x77, 0x77, 0x00, 0x77, 0x77}},
};

// Wider bitmaps as rows of bits, from the top; every row repeats cyclically when fewer are given.
struct BitRowBitmap {
  const char* Name;
  int Height;
  // A null second row means that the first one is repeated for the whole height. When both are
  // given they must be equally long, because the width is measured on the first row only.
  const char* Rows[2];
};

constexpr BitRowBitmap BitRowBitmaps[] = {
  {"DASHDOTDOT", 8, {"111000111000111111", nullptr}},
  {"DASHDOT", 8, {"111000111111111000", nullptr}},
  {"MEDIUMDASHED", 8, {"111111111000", nullptr}},
  {"SLANTED", 8, {"011111111111011111", "111111111100111100"}},
};

// Index 0 is black and index 1 is white. The fill is needed because QImage leaves the pixels of a
// new image uninitialised.
QImage NewMonoImage(int AWidth, int AHeight)
{
  QImage image(AWidth, AHeight, QImage::Format_Mono);
  image.setColorCount(2);
  image.setColor(0, qRgb(0, 0, 0));
  image.setColor(1, qRgb(255, 255, 255));
  image.fill(0);
  return image;
}

// Looks for the name in three places: SOLID is made by code, the others come from the two tables.
// An unknown name falls through to a null image.
QImage MakeBitmap(const QString& AName)
{
  if (AName == QLatin1String("SOLID")) {
    QImage image = NewMonoImage(32, 32);
    image.fill(1);
    return image;
  }
  for (const HexBitmap& b : HexBitmaps)
    if (AName == QLatin1String(b.Name)) {
      QImage image = NewMonoImage(8, 8);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          image.setPixel(x, y, (b.Rows[std::size_t(y)] >> (7 - x)) & 1);
      return image;
    }
  for (const BitRowBitmap& b : BitRowBitmaps)
    if (AName == QLatin1String(b.Name)) {
      // With two rows, y % rowCount gives the first to even lines and the second to odd ones; with
      // one row it is always 0. DASHDOT is 18 characters long, so its image is 18 x 8.
      const int rowCount = b.Rows[1] ? 2 : 1;
      const int width = int(std::strlen(b.Rows[0]));
      QImage image = NewMonoImage(width, b.Height);
      for (int y = 0; y < b.Height; ++y)
        for (int x = 0; x < width; ++x)
          image.setPixel(x, y, b.Rows[y % rowCount][x] == '1' ? 1 : 0);
      return image;
    }
  return {};
}

// Turned by 90 degrees clockwise: the top row becomes the right column, so a pattern that runs
// left to right in a horizontal line runs top to bottom in a vertical one.
QImage RotatedClockwise(const QImage& ASource)
{
  const int w = ASource.width(), h = ASource.height();
  QImage image = NewMonoImage(h, w);
  // Here x and y run over the new image, whose width is the old height. Column h - 1 reads source
  // row 0, and going down it reads that row from left to right. An 18 x 8 picture becomes 8 x 18.
  for (int y = 0; y < w; ++y)
    for (int x = 0; x < h; ++x)
      image.setPixel(x, y, ASource.pixelIndex(y, h - 1 - x));
  return image;
}

// Bitmaps holds one picture for each name; the arrays hold the same pictures by style value, so
// painting needs no lookup by name. In BorderBrushes the second index is 0 for horizontal lines
// and 1 for the rotated picture of vertical ones.
struct PatternTables {
  QHash<QString, QImage> Bitmaps;
  std::array<QImage, hxSpreadSheetFillStyleCount> FillBrushes;
  std::array<std::array<QImage, 2>, hxSpreadSheetBorderStyleCount> BorderBrushes;
};

// Counts the registrations still open. Once a registration has finished, GTables stays set for as
// long as this is above 0.
int GRegistrationCount = 0;
std::unique_ptr<PatternTables> GTables;

// The single way to the brushes for painting: it throws when nothing is registered rather than
// following a null pointer.
const PatternTables& Tables()
{
  if (!GTables)
    throw EhxException(QStringLiteral("The spreadsheet patterns are not registered"));
  return *GTables;
}

// Fills R with a pattern in two device colours, the pattern aligned with the canvas's base
// origin; the canvas's brush, colours and origin are put back afterwards.
void FillPattern(hxCanvas& ACanvas, const TRect& R, const QImage& APattern, TColor ABackground, TColor AText)
{
  // The canvas is shared with the caller, so everything changed below is read first. ABackground
  // colours the 1 bits and AText the 0 bits, which is why border lines pass their line colour as
  // ABackground.
  const ThxCanvasBrushStyle brushStyle = ACanvas.BrushStyle();
  const TColor brushColor = ACanvas.BrushColor();
  const QImage brushPattern = ACanvas.BrushPattern();
  const TColor background = ACanvas.SetBackgroundColor(ABackground);
  const TColor text = ACanvas.SetTextColor(AText);
  // Tying the pattern to the base origin instead of to R lets neighbouring rectangles continue one
  // pattern without a visible seam.
  const TPoint origin = ACanvas.SetBrushOrigin(-ACanvas.BaseOrigin());
  ACanvas.SetBrushPattern(APattern);
  ACanvas.FillRect(R);
  ACanvas.SetBrushOrigin(origin);
  ACanvas.SetTextColor(text);
  ACanvas.SetBackgroundColor(background);
  ACanvas.SetBrushPattern(brushPattern);
  ACanvas.SetBrushColor(brushColor);
  ACanvas.SetBrushStyle(brushStyle);
}

// Each edge is scaled by itself, not the width and height. Two rectangles that share an edge
// therefore still share it after scaling, at any zoom.
TRect ScaledRect(const TRect& R, int AZoom)
{
  return {MulDiv(R.Left, AZoom, 100), MulDiv(R.Top, AZoom, 100), MulDiv(R.Right, AZoom, 100),
          MulDiv(R.Bottom, AZoom, 100)};
}

} // namespace

int hxSpreadSheetBorderStyleWidth(ThxSpreadSheetCellBorderStyle AStyle)
{
  return BorderStyleInfos[std::size_t(AStyle)].Width;
}

QString hxSpreadSheetBorderStyleBitmapName(ThxSpreadSheetCellBorderStyle AStyle)
{
  return QLatin1String(BorderStyleInfos[std::size_t(AStyle)].Bitmap);
}

QString hxSpreadSheetFillStyleBitmapName(ThxSpreadSheetCellFillStyle AStyle)
{
  return QLatin1String(FillStyleBitmaps[std::size_t(AStyle)]);
}

// While registered, the stored picture is returned, otherwise a new one is made. Both ways agree,
// because every name MakeBitmap knows is used by at least one style.
QImage hxSpreadSheetPatternBitmap(const QString& AName)
{
  if (GTables) {
    const auto it = GTables->Bitmaps.constFind(AName);
    return it != GTables->Bitmaps.constEnd() ? *it : QImage();
  }
  return MakeBitmap(AName);
}

void RegisterSpreadsheetPatterns()
{
  // Later calls only raise the count, so each of them needs its own Unregister call.
  if (GRegistrationCount++ > 0)
    return;
  auto tables = std::make_unique<PatternTables>();
  // Makes each picture once, although several styles name the same one. The reference points into
  // the hash and a later insertion can invalidate it, so it must be copied before the next call,
  // as both loops do.
  auto bitmap = [&](const QString& AName) -> const QImage& {
    auto it = tables->Bitmaps.find(AName);
    if (it == tables->Bitmaps.end())
      it = tables->Bitmaps.insert(AName, MakeBitmap(AName));
    return *it;
  };
  for (int i = 0; i < hxSpreadSheetFillStyleCount; ++i)
    tables->FillBrushes[std::size_t(i)] = bitmap(QLatin1String(FillStyleBitmaps[std::size_t(i)]));
  for (int i = 0; i < hxSpreadSheetBorderStyleCount; ++i) {
    const QImage& image = bitmap(QLatin1String(BorderStyleInfos[std::size_t(i)].Bitmap));
    tables->BorderBrushes[std::size_t(i)][0] = image;
    tables->BorderBrushes[std::size_t(i)][1] = RotatedClockwise(image);
  }
  // The tables are moved into place only when complete, so a lookup doesn't meet half-filled ones.
  GTables = std::move(tables);
}

void UnregisterSpreadsheetPatterns()
{
  // With a count of 0 the decrement is not evaluated, so a surplus call does nothing and the count
  // can't go negative. After three registrations the third call frees the tables, and references
  // to brushes taken earlier are then invalid.
  if (GRegistrationCount == 0 || --GRegistrationCount > 0)
    return;
  GTables.reset();
}

bool hxSpreadSheetPatternsRegistered()
{
  return GTables != nullptr;
}

const QImage& hxSpreadSheetFillBrush(ThxSpreadSheetCellFillStyle AStyle)
{
  return Tables().FillBrushes[std::size_t(AStyle)];
}

const QImage& hxSpreadSheetBorderBrush(ThxSpreadSheetCellBorderStyle AStyle, bool ARotated)
{
  return Tables().BorderBrushes[std::size_t(AStyle)][ARotated ? 1 : 0];
}

void hxSpreadSheetDrawFill(hxCanvas& ACanvas, const TRect& R, TColor ABackgroundColor,
                           ThxSpreadSheetCellFillStyle AStyle, TColor AForegroundColor)
{
  // A solid fill ignores AForegroundColor and needs no brush. Any other style throws here when the
  // patterns are not registered.
  if (AStyle == sscfsSolid)
    ACanvas.FillRect(R, ABackgroundColor);
  else
    FillPattern(ACanvas, R, hxSpreadSheetFillBrush(AStyle), ABackgroundColor, AForegroundColor);
}

void hxSpreadSheetDrawBorderLine(hxCanvas& ACanvas, const TRect& R, TColor AColor, bool AIsHorizontal,
                                 ThxSpreadSheetCellBorderStyle AStyle, TColor ABackgroundColor)
{
  switch (AStyle) {
    case sscbsNone:
      return;
    // These four differ only in thickness, and R already has it, so a plain fill is enough.
    case sscbsDefault:
    case sscbsThin:
    case sscbsMedium:
    case sscbsThick:
      ACanvas.FillRect(R, AColor);
      return;
    case sscbsDouble: {
      // Two lines, each 1 pixel thick, run along the long edges of R. For a horizontal line with R
      // from (0, 10) to (50, 13) they take rows 10 and 12, and the gap is row 11 from x = 1 up to
      // 49.
      const QImage& solid = hxSpreadSheetBorderBrush(sscbsThin, false);
      if (AIsHorizontal) {
        FillPattern(ACanvas, {R.Left, R.Top, R.Right, R.Top + 1}, solid, AColor, ABackgroundColor);
        FillPattern(ACanvas, {R.Left, R.Bottom - 1, R.Right, R.Bottom}, solid, AColor, ABackgroundColor);
      } else {
        FillPattern(ACanvas, {R.Left, R.Top, R.Left + 1, R.Bottom}, solid, AColor, ABackgroundColor);
        FillPattern(ACanvas, {R.Right - 1, R.Top, R.Right, R.Bottom}, solid, AColor, ABackgroundColor);
      }
      const TRect gap = R.Inflated(-1);
      ACanvas.FillRect(gap, ABackgroundColor);
      // Keeps whatever is painted later, such as a crossing border, from running through the gap.
      // The exclusion is not undone here.
      ACanvas.ExcludeClipRect(gap);
      return;
    }
    default:
      FillPattern(ACanvas, R, hxSpreadSheetBorderBrush(AStyle, !AIsHorizontal), AColor, ABackgroundColor);
      return;
  }
}

TRect hxSpreadSheetCalculateBorderBounds(const TRect& R, TkxBorder ASide,
                                         const ThxSpreadSheetCellBorderStyles& ABorderStyles, bool ARightToLeft)
{
  // Both helpers take the side as the style array names it. Only the placing of the line below
  // uses the mirrored side.
  auto width = [&](TkxBorder ABorder) { return hxSpreadSheetBorderStyleWidth(ABorderStyles[std::size_t(ABorder)]); };
  auto isNone = [&](TkxBorder ABorder) { return ABorderStyles[std::size_t(ABorder)] == sscbsNone; };
  const int w = width(ASide);
  // The part of the line beyond the edge pixel: 1 for a width of 3, and 0 for 1 or 2.
  const int e = w / 3;
  const TkxBorder side = ARightToLeft ? hxRightToLeftBorder(ASide) : ASide;
  TRect result = R;
  switch (side) {
    // A left line of width 3 at x = 100 covers pixels 99 to 101, one of width 2 covers 99 and 100,
    // one of width 1 covers 100. The bRight case gives the same pixels for R.Right = 100, so the
    // borders of two adjacent cells fall on each other. Top and bottom work likewise.
    case bLeft:
      result.Right = R.Left + e + 1;
      result.Left = result.Right - w;
      break;
    case bTop:
      result.Bottom = R.Top + e + 1;
      result.Top = result.Bottom - w;
      break;
    case bRight:
      result.Left = R.Right - w + 1 + e;
      result.Right = result.Left + w;
      break;
    case bBottom:
      result.Top = R.Bottom - w + 1 + e;
      result.Bottom = result.Top + w;
      break;
  }
  if (side == bTop || side == bBottom) {
    // A thin line is lengthened by one pixel to cover the edge pixel at its far end.
    if (w < 2)
      result.Right += 1;
    else {
      // The start moves out according to how much wider the crossing line is. Two lines of width 3
      // give (3 - 3 + 2) / 2 = 1, and a thin line crossing a thick one gives 0. Widths run from 1
      // to 3 here, so the result is never negative.
      if (!isNone(bLeft))
        result.Left -= (width(bLeft) - w + 2) / 2;
      // Reaches the outer edge of the crossing line: 2 pixels for a width of 3, and 1 pixel for a
      // width of 2 or 1.
      if (!isNone(bRight))
        result.Right += std::max(1, width(bRight) - 1);
    }
  } else {
    if (w < 2)
      result.Bottom += 1;
    else {
      if (!isNone(bTop))
        result.Top -= (width(bTop) - w + 2) / 2;
      if (!isNone(bBottom))
        result.Bottom += std::max(1, width(bBottom) - 1);
    }
  }
  return result;
}

void hxSpreadSheetDrawCellBorder(hxCanvas& ACanvas, const TRect& R, TColor AColor,
                                 const ThxSpreadSheetCellBorderStyles& ABorderStyles, TkxBorder ASide,
                                 TColor ABackgroundColor, bool ARightToLeft)
{
  hxSpreadSheetDrawBorderLine(ACanvas, hxSpreadSheetCalculateBorderBounds(R, ASide, ABorderStyles, ARightToLeft),
                              AColor, ASide == bTop || ASide == bBottom, ABorderStyles[std::size_t(ASide)],
                              ABackgroundColor);
}

void hxSpreadSheetDrawCellBorders(hxCanvas& ACanvas, const TRect& R, TColor AColor,
                                  ThxSpreadSheetCellBorderStyle AStyle, TColor ABackgroundColor)
{
  const ThxSpreadSheetCellBorderStyles styles = {AStyle, AStyle, AStyle, AStyle};
  // At the corners a later side paints over an earlier one, except where a double line has
  // excluded its gap. The right-to-left flag can stay at its default, since four equal styles look
  // the same mirrored.
  for (TkxBorder side : {bLeft, bTop, bRight, bBottom})
    hxSpreadSheetDrawCellBorder(ACanvas, R, AColor, styles, side, ABackgroundColor);
}

TColor hxSpreadSheetColorToRGB(TColor AColor, TColor ADefaultColor)
{
  // The default is converted too, so it may be a system colour, but it isn't itself tested for
  // clNone or clDefault.
  return hxColorToRGB(hxSpreadSheetIsInvalidColor(AColor) ? ADefaultColor : AColor);
}

bool hxSpreadSheetIsInvalidColor(TColor AColor)
{
  return AColor == clNone || AColor == clDefault;
}

// Pass the result to hxSpreadSheetUnprepareCanvasFont when done. That call restores the pixels per
// inch only; the name, size and style assigned here stay on the canvas.
int hxSpreadSheetPrepareCanvasFont(hxCanvas& ACanvas, const ThxCanvasFont& AFont, int APixelsPerInch)
{
  ThxCanvasFont& font = ACanvas.Font();
  const int previous = font.PixelsPerInch;
  font.PixelsPerInch = APixelsPerInch > 0 ? APixelsPerInch : AFont.PixelsPerInch;
  font.Assign(AFont);
  return previous;
}

ThxCanvasFont hxSpreadSheetCanvasFont(const ThxSpreadSheetFontHandle& AFont)
{
  ThxCanvasFont font;
  font.PixelsPerInch = 96;
  font.Name = AFont.Name();
  font.Charset = AFont.Charset();
  font.Color = AFont.Color();
  font.Size = AFont.Size();
  font.Pitch = AFont.Pitch();
  font.Style = AFont.Style();
  return font;
}

int hxSpreadSheetPrepareCanvasFont(hxCanvas& ACanvas, const ThxSpreadSheetFontHandle& AFont, int APixelsPerInch)
{
  return hxSpreadSheetPrepareCanvasFont(ACanvas, hxSpreadSheetCanvasFont(AFont), APixelsPerInch);
}

void hxSpreadSheetUnprepareCanvasFont(hxCanvas& ACanvas, int APrevious)
{
  ACanvas.Font().PixelsPerInch = APrevious;
  if (ACanvas.IsScreenCanvas())
    ACanvas.ReleaseHandle();
}

int hxSpreadSheetTransformZoom(const QTransform& ATransform)
{
  // The absolute value makes a mirrored sheet give a positive zoom: a scale of -1.5 yields 150.
  return int(std::lround(std::abs(ATransform.m11()) * 100));
}

namespace {

// The transform without its scale: a mirrored canvas (a right-to-left sheet) stays mirrored.
QTransform UnscaledTransform(const QTransform& ATransform)
{
  return QTransform(ATransform.m11() < 0 ? -1 : 1, 0, 0, 1, ATransform.dx(), ATransform.dy());
}

}  // namespace

void hxSpreadSheetResetCanvasScale(hxCanvas& ACanvas, TRect& R, QTransform& ASavedTransform)
{
  ASavedTransform = ACanvas.WorldTransform();
  // Unscaled canvases, mirrored or not, are left alone and R keeps its values. The saved transform
  // is set in either case, so the restoring call can apply the same test.
  if (std::abs(ASavedTransform.m11()) == 1)
    return;
  ACanvas.SetWorldTransform(UnscaledTransform(ASavedTransform));
  // The horizontal zoom is used for both axes. A rectangle 1 pixel wide at 20 percent would shrink
  // to nothing, so the lines below keep at least one pixel each way.
  R = ScaledRect(R, hxSpreadSheetTransformZoom(ASavedTransform));
  if (R.Width() < 1)
    R.Right = R.Left + 1;
  if (R.Height() < 1)
    R.Bottom = R.Top + 1;
}

void hxSpreadSheetRestoreCanvasScale(hxCanvas& ACanvas, const QTransform& ASavedTransform)
{
  if (std::abs(ASavedTransform.m11()) != 1)
    ACanvas.SetWorldTransform(ASavedTransform);
}

void hxSpreadSheetSetCanvasAntialiasing(hxCanvas& ACanvas, bool AAntialiasing)
{
  ACanvas.SetHighQualityInterpolation(AAntialiasing);
  ACanvas.SetSmoothing(AAntialiasing);
  ACanvas.SetTextAntialiasing(AAntialiasing);
}

// ---------------------------------------------------------------------------------------------
// ThxSpreadSheetSelectionHelper

void ThxSpreadSheetSelectionHelper::Draw(hxCanvas& ACanvas, const TRect& ABounds, TColor AColor,
                                         TColor ABackgroundColor, ThxSpreadSheetSelectionElements AElements,
                                         TkxCorners ACorners)
{
  // Painting is done in real pixels so that the frame keeps its thickness at any zoom. The
  // transform is put back on both ways out, normal and by exception, but the clip exclusions
  // remain for the caller's later painting.
  const QTransform saved = ACanvas.WorldTransform();
  ACanvas.SetWorldTransform(UnscaledTransform(saved));
  try {
    // The bounds are moved by one pixel before scaling and widened after it, so the widening
    // doesn't grow with the zoom. At 200 percent the edges 10 and 50 become 9 and 49, then 18 and
    // 98, and are widened last.
    const TRect b = ScaledRect(ABounds.Offset(-1, -1), hxSpreadSheetTransformZoom(saved)).Inflated(1, 1, 2, 2);
    // Corners come first and are then excluded together with a 1-pixel rim in the background
    // colour, so neither the translucent fill nor the frame paints over them.
    if (AElements.Contains(ssseCorners))
      for (TkxCorner corner : {coTopLeft, coTopRight, coBottomLeft, coBottomRight}) {
        if (!ACorners.Contains(corner))
          continue;
        const TRect square = GetCornerBounds(b, corner);
        ACanvas.FrameRect(square.Inflated(1), ABackgroundColor);
        ACanvas.FillRect(square, AColor);
        ACanvas.ExcludeClipRect(square.Inflated(1));
      }
    if (AElements.Contains(ssseBackground))
      ACanvas.FillRectTranslucent(b.Inflated(-3), AColor, 10);
    if (AElements.Contains(ssseFrame)) {
      ACanvas.FrameRect(b.Inflated(-2), ABackgroundColor);
      ACanvas.FrameRect(b, AColor, 2);
      const TRect outer = b.Inflated(1);
      const TRect inner = b.Inflated(-3);
      // A selection too small to have an inside is excluded as a whole. Otherwise four strips
      // cover just the ring, and the cells inside can still be painted.
      if (inner.IsEmpty())
        ACanvas.ExcludeClipRect(outer);
      else {
        // With b from (10, 10) to (60, 40), outer is (9, 9) to (61, 41) and inner (13, 13) to (57,
        // 37). The top and bottom strips take the full width, the side strips only rows 13 to 36,
        // so the strips don't overlap.
        ACanvas.ExcludeClipRect({outer.Left, outer.Top, outer.Right, inner.Top});
        ACanvas.ExcludeClipRect({outer.Left, inner.Bottom, outer.Right, outer.Bottom});
        ACanvas.ExcludeClipRect({outer.Left, inner.Top, inner.Left, inner.Bottom});
        ACanvas.ExcludeClipRect({inner.Right, inner.Top, outer.Right, inner.Bottom});
      }
    }
  } catch (...) {
    ACanvas.SetWorldTransform(saved);
    throw;
  }
  ACanvas.SetWorldTransform(saved);
}

TRect ThxSpreadSheetSelectionHelper::GetCornerBounds(const TRect& R, TkxCorner ACorner)
{
  // The square sticks out of R by one pixel on both axes. For R from 0 to 100 the left one covers
  // -1 to 3 and the right one 96 to 100.
  const int left = (ACorner == coTopLeft || ACorner == coBottomLeft) ? R.Left - 1 : R.Right - 4;
  const int top = (ACorner == coTopLeft || ACorner == coTopRight) ? R.Top - 1 : R.Bottom - 4;
  return TRect::FromSize(left, top, 5, 5);
}

bool ThxSpreadSheetSelectionHelper::IsInFrame(const TRect& R, TPoint P)
{
  // A point counts when it is in R but not in R shrunk by 3. Halfway down an R from x = 0 to 20,
  // that means x from 0 to 2 and from 17 to 19.
  return !R.IsEmpty() && R.Contains(P) && !R.Inflated(-3).Contains(P);
}
