// Border and fill patterns of cells and their painting: the monochrome pattern bitmaps, the
// process-wide brush tables (made by RegisterSpreadsheetPatterns at start-up), fills, border lines
// placed so that thick and thin neighbours meet cleanly, canvas helpers and the selection frame.
#pragma once

#include "platform/core/canvas.h"
#include "platform/core/colors.h"
#include "platform/core/geometry.h"
#include "spreadsheet/foundation/spreadsheet_style_enums.h"

#include <QImage>
#include <QString>
#include <QTransform>

#include <array>

class ThxSpreadSheetFontHandle;

// The styles of the four sides, indexed by TkxBorder (left, top, right, bottom).
using ThxSpreadSheetCellBorderStyles = std::array<ThxSpreadSheetCellBorderStyle, 4>;

// The line width of a border style in pixels (0 for sscbsNone, 3 for thick and double).
int hxSpreadSheetBorderStyleWidth(ThxSpreadSheetCellBorderStyle AStyle);
// The names of the pattern bitmaps of the styles ("SOLID", "DASHDOT", ...).
QString hxSpreadSheetBorderStyleBitmapName(ThxSpreadSheetCellBorderStyle AStyle);
QString hxSpreadSheetFillStyleBitmapName(ThxSpreadSheetCellFillStyle AStyle);
// A pattern bitmap by name as a 1-bit image (colour index 1 = a 1 bit); a null image for an
// unknown name.
QImage hxSpreadSheetPatternBitmap(const QString& AName);

// Makes the 18 fill brushes and the 30 border brushes (each border style unrotated for
// horizontal lines and rotated by 90 degrees clockwise for vertical ones). Counted: only the first
// call makes them and only the matching last Unregister frees them.
void RegisterSpreadsheetPatterns();
void UnregisterSpreadsheetPatterns();
bool hxSpreadSheetPatternsRegistered();
// The brush patterns; they must be registered.
const QImage& hxSpreadSheetFillBrush(ThxSpreadSheetCellFillStyle AStyle);
const QImage& hxSpreadSheetBorderBrush(ThxSpreadSheetCellBorderStyle AStyle, bool ARotated);

// Fills R: sscfsSolid with ABackgroundColor; a pattern with its 1 bits in ABackgroundColor and
// its 0 bits in AForegroundColor, aligned to the canvas's base origin.
void hxSpreadSheetDrawFill(hxCanvas& ACanvas, const TRect& R, TColor ABackgroundColor,
                           ThxSpreadSheetCellFillStyle AStyle, TColor AForegroundColor);
// Draws a border line filling R. A double line's gap (R shrunk by 1) takes ABackgroundColor and
// is excluded from the clip region afterwards.
void hxSpreadSheetDrawBorderLine(hxCanvas& ACanvas, const TRect& R, TColor AColor, bool AIsHorizontal,
                                 ThxSpreadSheetCellBorderStyle AStyle, TColor ABackgroundColor);
// Draws the border of one side of the cell rectangle R, placed by hxSpreadSheetCalculateBorderBounds.
void hxSpreadSheetDrawCellBorder(hxCanvas& ACanvas, const TRect& R, TColor AColor,
                                 const ThxSpreadSheetCellBorderStyles& ABorderStyles, TkxBorder ASide,
                                 TColor ABackgroundColor, bool ARightToLeft = false);
// All four sides of R in one style.
void hxSpreadSheetDrawCellBorders(hxCanvas& ACanvas, const TRect& R, TColor AColor,
                                  ThxSpreadSheetCellBorderStyle AStyle, TColor ABackgroundColor);
// The rectangle of the line of ASide of the cell rectangle R: it straddles the cell edge and its
// ends reach into the neighbouring lines so that lines of different widths meet cleanly.
TRect hxSpreadSheetCalculateBorderBounds(const TRect& R, TkxBorder ASide,
                                         const ThxSpreadSheetCellBorderStyles& ABorderStyles, bool ARightToLeft);

// The RGB value of AColor, or of ADefaultColor when AColor is clNone or clDefault.
TColor hxSpreadSheetColorToRGB(TColor AColor, TColor ADefaultColor);
bool hxSpreadSheetIsInvalidColor(TColor AColor);

// Sets the canvas font's pixels per inch (APixelsPerInch, or AFont's own when APixelsPerInch <= 0),
// assigns AFont and gives back the previous pixels per inch.
int hxSpreadSheetPrepareCanvasFont(hxCanvas& ACanvas, const ThxCanvasFont& AFont, int APixelsPerInch);
// The same for a font handle of the style pools (its own pixels per inch are 96).
int hxSpreadSheetPrepareCanvasFont(hxCanvas& ACanvas, const ThxSpreadSheetFontHandle& AFont, int APixelsPerInch);
// The canvas font of a font handle: name, charset, colour, size, pitch and style at 96 pixels per inch.
ThxCanvasFont hxSpreadSheetCanvasFont(const ThxSpreadSheetFontHandle& AFont);
// Restores the pixels per inch; the shared screen canvas also releases what it holds.
void hxSpreadSheetUnprepareCanvasFont(hxCanvas& ACanvas, int APrevious);

// The zoom in percent of a world transform: its horizontal scale x 100, rounded.
int hxSpreadSheetTransformZoom(const QTransform& ATransform);
// Saves the world transform; when it is scaled, puts an unscaled one with the same translation in
// its place and scales R by the zoom (at least 1 x 1 pixel). For crisp 1-pixel lines at any zoom.
void hxSpreadSheetResetCanvasScale(hxCanvas& ACanvas, TRect& R, QTransform& ASavedTransform);
void hxSpreadSheetRestoreCanvasScale(hxCanvas& ACanvas, const QTransform& ASavedTransform);

// Antialiased, high-quality drawing of paths, images and text, or fast aliased drawing.
void hxSpreadSheetSetCanvasAntialiasing(hxCanvas& ACanvas, bool AAntialiasing);

// Paints the frame of the selection: a 2-pixel frame with 5 x 5 corner squares and a faint fill.
class ThxSpreadSheetSelectionHelper {
public:
  // ABounds in unzoomed pixels; the canvas's world transform gives the zoom.
  static void Draw(hxCanvas& ACanvas, const TRect& ABounds, TColor AColor, TColor ABackgroundColor,
                   ThxSpreadSheetSelectionElements AElements, TkxCorners ACorners);
  // The 5 x 5 square of a corner of R.
  static TRect GetCornerBounds(const TRect& R, TkxCorner ACorner);
  // P lies on the 3-pixel frame band along the inside of R.
  static bool IsInFrame(const TRect& R, TPoint P);
};
