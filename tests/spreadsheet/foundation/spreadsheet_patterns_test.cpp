/*
 * Checks the drawing of cell fills, borders and selection frames by painting into small images and
 * comparing pixels. The fill and border functions take their pictures from tables that are
 * registered at start-up, so a failure there affects most of what follows. Background, foreground
 * and untouched paper have different colours, which lets one pixel tell where it came from.
 * Rectangles are half-open: right and bottom are the first column and row outside. Several tests
 * also check that the canvas gets its colours, origin or transform back, and that protected areas
 * survive later painting.
 */
#include "spreadsheet/foundation/spreadsheet_patterns.h"

#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// Back, Fore and Paper must stay three different colours, or the pixel checks could not tell a set
// bit, a clear bit and an unpainted pixel apart.
constexpr TColor Back = clRed;   // background colour of the fills, line colour of the borders
constexpr TColor Fore = clBlue;  // foreground colour of the fills, cell background of the borders
constexpr TColor Paper = clWhite;

QImage NewImage(int w, int h, TColor AColor = Paper)
{
  // A format without transparency, so that colours read back exactly as they were painted.
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(hxColorToQColor(AColor));
  return image;
}

TColor Pixel(const QImage& AImage, int x, int y)
{
  return hxQColorToColor(AImage.pixelColor(x, y));
}

using Hex8 = std::array<unsigned char, 8>;

// Looks up one pixel of an 8 x 8 picture that repeats in both directions. The shift 7 - x % 8 puts
// x = 0 at the high bit: for the row 0x33 (00110011), x = 2 shifts by 5 and gives 1. Coordinates
// must not be negative, because % would then give a negative index.
bool HexBit(const Hex8& ARows, int x, int y)
{
  return (ARows[std::size_t(y % 8)] >> (7 - x % 8)) & 1;
}

// A set bit in Rows stands for the background colour and a clear bit for the foreground, so 0xFF
// is a row without any foreground.
struct FillCase {
  ThxSpreadSheetCellFillStyle Style;
  Hex8 Rows;
};

// The expected pictures, row by row, leftmost pixel in the high bit.
const FillCase FillCases[] = {
  {sscfsGray75, {0xAA, 0x00, 0x55, 0x00, 0xAA, 0x00, 0x55, 0x00}},
  {sscfsGray50, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}},
  {sscfsGray25, {0xFF, 0x55, 0xFF, 0xAA, 0xFF, 0x55, 0xFF, 0xAA}},
  {sscfsGray12, {0xFF, 0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD}},
  {sscfsGray6, {0xFF, 0x77, 0xFF, 0xFF, 0xFF, 0xDD, 0xFF, 0xFF}},
  {sscfsHorzStrip, {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF}},
  {sscfsVertStrip, {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66}},
  {sscfsRevDiagonalStrip, {0x33, 0x99, 0xCC, 0x66, 0x33, 0x99, 0xCC, 0x66}},
  {sscfsDiagonalStrip, {0x99, 0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC}},
  {sscfsDiagCrossHatch, {0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC}},
  {sscfsThickCrossHatch, {0x11, 0x11, 0x44, 0x44, 0x11, 0x11, 0x44, 0x44}},
  {sscfsThinHorzStrip, {0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF}},
  {sscfsThinVertStrip, {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77}},
  {sscfsThinRevDiagonalStrip, {0x77, 0xBB, 0xDD, 0xEE, 0x77, 0xBB, 0xDD, 0xEE}},
  {sscfsThinDiagonalStrip, {0xBB, 0x77, 0xEE, 0xDD, 0xBB, 0x77, 0xEE, 0xDD}},
  // The two last styles show each other's bitmap names: diagonal hatching, then an orthogonal grid.
  {sscfsThinDiagCrossHatch, {0xAA, 0x77, 0xAA, 0xDD, 0xAA, 0x77, 0xAA, 0xDD}},
  {sscfsThinThickCrossHatch, {0x77, 0x00, 0x77, 0x77, 0x77, 0x00, 0x77, 0x77}},
};

// Counts pixels in a half-open rectangle, adding each comparison as 0 or 1. The rectangle must lie
// inside the image.
int CountColor(const QImage& AImage, const TRect& R, TColor AColor)
{
  int count = 0;
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x)
      count += Pixel(AImage, x, y) == AColor;
  return count;
}

} // namespace

TEST(SpreadSheetPatterns, TablesAreRegisteredAtStartUp)
{
  // ASSERT, because without the tables the checks below would only repeat the same failure.
  ASSERT_TRUE(hxSpreadSheetPatternsRegistered());
  for (int i = 0; i < hxSpreadSheetFillStyleCount; ++i)
    EXPECT_FALSE(hxSpreadSheetFillBrush(ThxSpreadSheetCellFillStyle(i)).isNull()) << i;
  for (int i = 0; i < hxSpreadSheetBorderStyleCount; ++i) {
    const QImage& plain = hxSpreadSheetBorderBrush(ThxSpreadSheetCellBorderStyle(i), false);
    const QImage& rotated = hxSpreadSheetBorderBrush(ThxSpreadSheetCellBorderStyle(i), true);
    // The rotated picture is a quarter turn of the plain one, so width and height change places:
    // 18 x 8 becomes 8 x 18.
    EXPECT_EQ(rotated.size(), plain.size().transposed()) << i;
  }
  EXPECT_EQ(hxSpreadSheetFillBrush(sscfsSolid).size(), QSize(32, 32));
  // The widths are the lengths of the repeating rows that PatternedBorderLinesRunAlongTheLine
  // spells out: 18 for dash-dot-dot, 12 for medium dashed.
  EXPECT_EQ(hxSpreadSheetBorderBrush(sscbsDashDotDot, false).size(), QSize(18, 8));
  EXPECT_EQ(hxSpreadSheetBorderBrush(sscbsMediumDashed, false).size(), QSize(12, 8));
  // The crossed names are intended; the pixel rows in FillCases rely on the same exchange.
  EXPECT_EQ(hxSpreadSheetFillStyleBitmapName(sscfsThinDiagCrossHatch), QStringLiteral("THINTHICKCROSSHATCH"));
  EXPECT_EQ(hxSpreadSheetFillStyleBitmapName(sscfsThinThickCrossHatch), QStringLiteral("THINDIAGCROSSHATCH"));
  EXPECT_EQ(hxSpreadSheetBorderStyleBitmapName(sscbsSlantedDashDot), QStringLiteral("SLANTED"));
  // An unknown name gives a null image, which the caller can test for.
  EXPECT_TRUE(hxSpreadSheetPatternBitmap(QStringLiteral("NOSUCHPATTERN")).isNull());

  // Registration is counted: a nested pair leaves the tables in place.
  RegisterSpreadsheetPatterns();
  UnregisterSpreadsheetPatterns();
  EXPECT_TRUE(hxSpreadSheetPatternsRegistered());
}

TEST(SpreadSheetPatterns, BorderStyleWidths)
{
  // Indexed by the enum value, so the order matters: a style inserted in the middle shifts the
  // later entries. Width 0 belongs to the style that draws nothing.
  const int expected[hxSpreadSheetBorderStyleCount] = {1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 0};
  for (int i = 0; i < hxSpreadSheetBorderStyleCount; ++i)
    EXPECT_EQ(hxSpreadSheetBorderStyleWidth(ThxSpreadSheetCellBorderStyle(i)), expected[i]) << i;
}

TEST(SpreadSheetPatterns, FillsMatchTheirBitmapsPixelForPixel)
{
  for (const FillCase& c : FillCases) {
    QImage image = NewImage(20, 20);
    {
      hxCanvas canvas(image);
      // The corner (2, 3) is deliberately no multiple of 8. The expected bits are taken from the
      // image coordinates, so a pattern that started at the corner of the rectangle would fail;
      // adjoining cells thus show one unbroken pattern.
      hxSpreadSheetDrawFill(canvas, {2, 3, 18, 19}, Back, c.Style, Fore);
    }
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        const bool inside = x >= 2 && x < 18 && y >= 3 && y < 19;
        // For sscfsGray75 at (2, 4), row 4 is 0xAA (10101010), whose third bit is 1, so Back is
        // expected.
        const TColor expected = !inside ? Paper : HexBit(c.Rows, x, y) ? Back : Fore;
        ASSERT_EQ(Pixel(image, x, y), expected) << "style " << c.Style << " at " << x << "," << y;
      }
  }
}

TEST(SpreadSheetPatterns, SolidFillAndGrayShares)
{
  QImage image = NewImage(16, 16);
  hxCanvas canvas(image);
  hxSpreadSheetDrawFill(canvas, {0, 0, 8, 8}, Back, sscfsSolid, Fore);
  EXPECT_EQ(CountColor(image, {0, 0, 8, 8}, Back), 64);
  hxSpreadSheetDrawFill(canvas, {8, 0, 16, 8}, Back, sscfsGray6, Fore);
  // The rectangle covers one full 8 x 8 period. Rows 0x77 and 0xDD have two clear bits each and
  // the other six rows none, which makes 4.
  EXPECT_EQ(CountColor(image, {8, 0, 16, 8}, Fore), 4); // a few foreground dots
  hxSpreadSheetDrawFill(canvas, {0, 8, 8, 16}, Back, sscfsGray75, Fore);
  // Two rows of 0xAA and two of 0x55 hold 4 set bits each, 16 in all; the other 64 - 16 = 48
  // pixels are foreground.
  EXPECT_EQ(CountColor(image, {0, 8, 8, 16}, Fore), 48); // mostly foreground
}

TEST(SpreadSheetPatterns, FillStaysAlignedWithTheBaseOriginAndRestoresTheCanvas)
{
  QImage image = NewImage(16, 16);
  hxCanvas canvas(image);
  canvas.SetBaseOrigin({3, 5}); // logical (3, 5) lands on device (0, 0)
  // These values differ from what the fill needs for its own work, so anything it leaves changed
  // is caught by the checks at the end.
  canvas.SetTextColor(clGreen);
  canvas.SetBackgroundColor(clYellow);
  canvas.SetBrushOrigin({1, 1});
  canvas.SetBrushColor(clAqua);
  hxSpreadSheetDrawFill(canvas, {3, 5, 19, 21}, Back, sscfsDiagonalStrip, Fore);
  const Hex8 rows = {0x99, 0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC};
  // The pattern starts at logical (0, 0): device pixel (x, y) shows bit (x + 3, y + 5).
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(Pixel(image, x, y), HexBit(rows, x + 3, y + 5) ? Back : Fore) << x << "," << y;
  EXPECT_EQ(canvas.TextColor(), clGreen);
  EXPECT_EQ(canvas.BackgroundColor(), clYellow);
  EXPECT_EQ(canvas.BrushOrigin(), TPoint(1, 1));
  EXPECT_EQ(canvas.BrushStyle(), cbsSolid);
  EXPECT_EQ(canvas.BrushColor(), clAqua);
}

TEST(SpreadSheetPatterns, PatternedBorderLinesRunAlongTheLine)
{
  struct Case {
    ThxSpreadSheetCellBorderStyle Style;
    // One period of the pattern, where 1 is the line colour and 0 the cell background. Only the
    // slanted style has odd rows that differ from the even ones.
    std::string Row0, Row1; // bits from the left; Row1 for odd rows (empty: as Row0)
  };
  const Case cases[] = {
    {sscbsHair, "10101010", ""},
    {sscbsDotted, "11001100", ""},
    {sscbsDashed, "01110111", ""},
    {sscbsDashDotDot, "111000111000111111", ""},
    {sscbsDashDot, "111000111111111000", ""},
    {sscbsMediumDashDotDot, "111000111000111111", ""},
    {sscbsMediumDashDot, "111000111111111000", ""},
    {sscbsMediumDashed, "111111111000", ""},
    {sscbsSlantedDashDot, "011111111111011111", "111111111100111100"},
  };
  for (const Case& c : cases) {
    const int n = int(c.Row0.size());
    // At most 3, so a line that starts at 1 still fits into the 4 pixels across.
    const int w = hxSpreadSheetBorderStyleWidth(c.Style);
    // Expected bit at a bitmap row and a position along the line; the position wraps at the length
    // of the period.
    auto bit = [&](int row, int col) {
      const std::string& r = (row % 2 == 1 && !c.Row1.empty()) ? c.Row1 : c.Row0;
      return r[std::size_t(col % n)] == '1';
    };
    // Horizontal: the bitmap as it is.
    QImage h = NewImage(40, 4);
    {
      hxCanvas canvas(h);
      // The line starts at y = 1, so its first pixel row shows bitmap row 1, an odd one. For the
      // slanted style that means Row1 comes before Row0.
      hxSpreadSheetDrawBorderLine(canvas, {0, 1, 40, 1 + w}, Back, true, c.Style, Fore);
    }
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 40; ++x) {
        const TColor expected = (y < 1 || y >= 1 + w) ? Paper : bit(y, x) ? Back : Fore;
        ASSERT_EQ(Pixel(h, x, y), expected) << "style " << c.Style << " horizontal " << x << "," << y;
      }
    // Vertical: turned clockwise, so the row read from the left runs downwards; column x shows
    // bitmap row 7 - x.
    QImage v = NewImage(4, 40);
    {
      hxCanvas canvas(v);
      hxSpreadSheetDrawBorderLine(canvas, {1, 0, 1 + w, 40}, Back, false, c.Style, Fore);
    }
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 4; ++x) {
        // Column 1 shows bitmap row 6 and column 2 row 5, so here the slanted style starts with
        // Row0, the reverse of the horizontal case.
        const TColor expected = (x < 1 || x >= 1 + w) ? Paper : bit(7 - x, y) ? Back : Fore;
        ASSERT_EQ(Pixel(v, x, y), expected) << "style " << c.Style << " vertical " << x << "," << y;
      }
  }
}

TEST(SpreadSheetPatterns, SolidNoneAndDoubleBorderLines)
{
  QImage image = NewImage(20, 12);
  hxCanvas canvas(image);
  for (auto style : {sscbsDefault, sscbsThin, sscbsMedium, sscbsThick}) {
    canvas.FillRect({0, 0, 20, 12}, Paper);
    // The rectangle alone sets the thickness: 8 x 2 = 16 pixels are filled for each of these
    // styles, even for the thin one.
    hxSpreadSheetDrawBorderLine(canvas, {2, 2, 10, 4}, Back, true, style, Fore);
    EXPECT_EQ(CountColor(image, {0, 0, 20, 12}, Back), 16) << style;
  }
  canvas.FillRect({0, 0, 20, 12}, Paper);
  hxSpreadSheetDrawBorderLine(canvas, {2, 2, 10, 4}, Back, true, sscbsNone, Fore);
  // All 20 x 12 = 240 pixels are still paper, so the style without a line paints nothing.
  EXPECT_EQ(CountColor(image, {0, 0, 20, 12}, Paper), 240);

  // Double horizontal: first and last rows in the line colour, the gap in the cell background,
  // and the gap is left alone by later painting.
  hxSpreadSheetDrawBorderLine(canvas, {2, 2, 10, 5}, Back, true, sscbsDouble, Fore);
  // Double vertical.
  hxSpreadSheetDrawBorderLine(canvas, {14, 1, 17, 11}, Back, false, sscbsDouble, Fore);
  // The rectangle is 3 pixels high: rows 2 and 4 are full lines of 8, and row 3 is the gap,
  // shortened by one pixel at both ends to 6.
  EXPECT_EQ(CountColor(image, {2, 2, 10, 3}, Back), 8);
  EXPECT_EQ(CountColor(image, {2, 4, 10, 5}, Back), 8);
  EXPECT_EQ(CountColor(image, {3, 3, 9, 4}, Fore), 6);
  EXPECT_EQ(CountColor(image, {14, 1, 15, 11}, Back), 10);
  EXPECT_EQ(CountColor(image, {16, 1, 17, 11}, Back), 10);
  EXPECT_EQ(CountColor(image, {15, 2, 16, 10}, Fore), 8);
  // Painting over the whole image shows which pixels are protected. The gaps keep their colour,
  // while the two lines beside them turn green.
  canvas.FillRect({0, 0, 20, 12}, clGreen);
  EXPECT_EQ(CountColor(image, {3, 3, 9, 4}, Fore), 6);
  EXPECT_EQ(CountColor(image, {15, 2, 16, 10}, Fore), 8);
  EXPECT_EQ(Pixel(image, 2, 3), clGreen); // the ends of the gap row are not part of the gap
  EXPECT_EQ(Pixel(image, 2, 2), clGreen);
}

TEST(SpreadSheetPatterns, BorderBounds)
{
  // The expected values follow from these edges: left 10, top 20, right 60, bottom 40.
  const TRect r(10, 20, 60, 40);
  const auto N = sscbsNone, T = sscbsThin, M = sscbsMedium, K = sscbsThick, D = sscbsDouble;
  struct Case {
    ThxSpreadSheetCellBorderStyles Styles; // left, top, right, bottom
    TkxBorder Side;
    bool RightToLeft;
    TRect Expected;
  };
  // Across its edge, a line of width 1 starts on the edge, and widths 2 and 3 start one pixel
  // before it: around 20, medium covers 19 to 21 and thick 19 to 22. Along the edge, the
  // neighbouring sides move the ends. For the thick left line with a medium top, (2 - 3 + 2) / 2 =
  // 0 keeps the upper end at 20, and the thick bottom side moves the lower end to 40 + 3 - 1 = 42.
  const Case cases[] = {
    // Thin lines straddle nothing and grow by 1 at the far end.
    {{T, T, T, T}, bLeft, false, {10, 20, 11, 41}},
    {{T, T, T, T}, bTop, false, {10, 20, 61, 21}},
    {{T, T, T, T}, bRight, false, {60, 20, 61, 41}},
    {{T, T, T, T}, bBottom, false, {10, 40, 61, 41}},
    // Medium top beside a thick left: left end out by (3 - 2 + 2) / 2 = 1, right end by 1.
    {{K, M, T, N}, bTop, false, {9, 19, 61, 21}},
    // Medium top, no left side, thick right: right end out by 3 - 1.
    {{N, M, K, N}, bTop, false, {10, 19, 62, 21}},
    // Thick top (3 wide, a third below the edge): thin left adds (1 - 3 + 2) / 2 = 0.
    {{T, K, M, N}, bTop, false, {10, 19, 61, 22}},
    {{K, M, N, K}, bLeft, false, {9, 20, 12, 42}},
    {{M, K, N, N}, bLeft, false, {9, 19, 11, 40}},
    {{N, N, N, D}, bBottom, false, {10, 39, 60, 42}},
    {{N, N, K, N}, bRight, false, {59, 20, 62, 40}},
    // None has width 0 and gives an empty line.
    {{N, N, N, N}, bTop, false, {10, 21, 61, 21}},
    // Right to left: the left side is placed on the right and the other way round, the
    // neighbours stay those given.
    {{T, T, T, T}, bLeft, true, {60, 20, 61, 41}},
    {{T, T, T, T}, bRight, true, {10, 20, 11, 41}},
    {{M, T, N, N}, bLeft, true, {59, 20, 61, 40}},
    {{M, K, N, N}, bLeft, true, {59, 19, 61, 40}},
    {{T, T, T, T}, bTop, true, {10, 20, 61, 21}},
  };
  // The message lists side, direction and the four styles, because the cases have no names of
  // their own.
  for (const Case& c : cases)
    EXPECT_EQ(hxSpreadSheetCalculateBorderBounds(r, c.Side, c.Styles, c.RightToLeft), c.Expected)
      << "side " << c.Side << " rtl " << c.RightToLeft << " styles " << c.Styles[0] << c.Styles[1] << c.Styles[2]
      << c.Styles[3];
}

TEST(SpreadSheetPatterns, CellBordersAreDrawnAtTheirBounds)
{
  QImage image = NewImage(20, 20);
  hxCanvas canvas(image);
  // This overload uses one style for all four sides. Each line is 11 pixels long and the four
  // corner pixels are shared by two lines, hence 4 * 11 - 4 = 40.
  hxSpreadSheetDrawCellBorders(canvas, {5, 5, 15, 15}, Back, sscbsThin, Fore);
  // Thin frame: columns 5 and 15, rows 5 and 15, from 5 to 15 inclusive.
  EXPECT_EQ(CountColor(image, {0, 0, 20, 20}, Back), 4 * 11 - 4);
  // The right and bottom lines lie on column and row 15, just outside the half-open cell, where
  // the neighbouring cell begins.
  EXPECT_EQ(Pixel(image, 15, 15), Back);
  EXPECT_EQ(Pixel(image, 16, 15), Paper);
  EXPECT_EQ(Pixel(image, 6, 6), Paper);

  canvas.FillRect({0, 0, 20, 20}, Paper);
  const ThxSpreadSheetCellBorderStyles styles = {sscbsThick, sscbsDotted, sscbsNone, sscbsNone};
  hxSpreadSheetDrawCellBorder(canvas, {5, 5, 15, 15}, Back, styles, bLeft, Fore);
  // Columns 4..6; beside a thin top the thick line keeps its top, and with no bottom side it stops
  // at the cell's bottom edge: rows 5..14.
  EXPECT_EQ(CountColor(image, {4, 5, 7, 16}, Back), 30);
  // Mirrored, the left side moves to the right edge and covers columns 14 to 16. The first line is
  // still in the image but lies outside the counted area.
  hxSpreadSheetDrawCellBorder(canvas, {5, 5, 15, 15}, Back, styles, bLeft, Fore, true);
  EXPECT_EQ(CountColor(image, {14, 5, 17, 16}, Back), 30);
}

TEST(SpreadSheetPatterns, ColorHelpers)
{
  EXPECT_TRUE(hxSpreadSheetIsInvalidColor(clNone));
  EXPECT_TRUE(hxSpreadSheetIsInvalidColor(clDefault));
  EXPECT_FALSE(hxSpreadSheetIsInvalidColor(clBlack));
  // A colour that counts as invalid is replaced by the fallback, which is resolved in its turn:
  // clWindow comes back as white. A valid system colour such as clWindowText ignores the fallback.
  EXPECT_EQ(hxSpreadSheetColorToRGB(clDefault, clWindow), clWhite);
  EXPECT_EQ(hxSpreadSheetColorToRGB(clNone, clRed), clRed);
  EXPECT_EQ(hxSpreadSheetColorToRGB(clWindowText, clRed), clBlack);
  EXPECT_EQ(hxSpreadSheetColorToRGB(clBlue, clRed), clBlue);
}

TEST(SpreadSheetPatterns, PrepareAndUnprepareCanvasFont)
{
  QImage image = NewImage(4, 4);
  hxCanvas canvas(image);
  // A known start value that differs from both 96 and 120, so restoring it can be told from
  // leaving the new one in place.
  canvas.Font().PixelsPerInch = 72;
  ThxCanvasFont font;
  font.Name = QStringLiteral("Arial");
  font.Size = 10;
  font.PixelsPerInch = 120;

  // The return value is the canvas's old resolution, which the caller must keep and pass to
  // hxSpreadSheetUnprepareCanvasFont.
  int previous = hxSpreadSheetPrepareCanvasFont(canvas, font, 96);
  EXPECT_EQ(previous, 72);
  EXPECT_EQ(canvas.Font().PixelsPerInch, 96);
  EXPECT_EQ(canvas.Font().Name, QStringLiteral("Arial"));
  EXPECT_EQ(canvas.Font().Size, 10);
  hxSpreadSheetUnprepareCanvasFont(canvas, previous);
  EXPECT_EQ(canvas.Font().PixelsPerInch, 72);

  // With 0 the resolution of the font itself is used, here 120.
  previous = hxSpreadSheetPrepareCanvasFont(canvas, font, 0);
  EXPECT_EQ(canvas.Font().PixelsPerInch, 120);
  hxSpreadSheetUnprepareCanvasFont(canvas, previous);
  EXPECT_EQ(canvas.Font().PixelsPerInch, 72);
}

TEST(SpreadSheetPatterns, ResetAndRestoreCanvasScale)
{
  QImage image = NewImage(4, 4);
  hxCanvas canvas(image);
  QTransform saved;
  TRect r(10, 10, 20, 11);
  hxSpreadSheetResetCanvasScale(canvas, r, saved);
  EXPECT_EQ(r, TRect(10, 10, 20, 11)); // unscaled: nothing changes

  const QTransform zoomed(1.5, 0, 0, 1.5, 7, 9);
  canvas.SetWorldTransform(zoomed);
  // The scale moves from the canvas into the rectangle while the shift (7, 9) stays on the canvas.
  // The right edge becomes 20 * 1.5 = 30, and the bottom edge 11 * 1.5 = 16.5 is rounded to 17.
  hxSpreadSheetResetCanvasScale(canvas, r, saved);
  EXPECT_EQ(saved, zoomed);
  EXPECT_EQ(canvas.WorldTransform(), QTransform::fromTranslate(7, 9));
  EXPECT_EQ(r, TRect(15, 15, 30, 17));
  // Needs the transform that the matching reset saved. The next reset overwrites the variable, so
  // the pairs must not be nested on the same one.
  hxSpreadSheetRestoreCanvasScale(canvas, saved);
  EXPECT_EQ(canvas.WorldTransform(), zoomed);

  // Shrunk lines keep at least one pixel.
  canvas.SetWorldTransform(QTransform::fromScale(0.1, 0.1));
  TRect thin(10, 10, 13, 11);
  hxSpreadSheetResetCanvasScale(canvas, thin, saved);
  // Scaled by 0.1, the right edge 1.3 and the bottom edge 1.1 would fall together with the left
  // and top at 1, so both are pushed out to 2.
  EXPECT_EQ(thin, TRect(1, 1, 2, 2));
  hxSpreadSheetRestoreCanvasScale(canvas, saved);
}

TEST(SpreadSheetPatterns, CanvasAntialiasing)
{
  QImage image = NewImage(4, 4);
  hxCanvas canvas(image);
  hxSpreadSheetSetCanvasAntialiasing(canvas, true);
  // Joined with && for on and || for off, so one flag that did not follow the switch fails the
  // check.
  EXPECT_TRUE(canvas.Smoothing() && canvas.HighQualityInterpolation() && canvas.TextAntialiasing());
  hxSpreadSheetSetCanvasAntialiasing(canvas, false);
  EXPECT_FALSE(canvas.Smoothing() || canvas.HighQualityInterpolation() || canvas.TextAntialiasing());
}

TEST(SpreadSheetSelectionHelper, CornerBoundsAndFrameHits)
{
  const TRect r(10, 20, 50, 60);
  // The handles are 5 x 5 squares that stand out one pixel beyond the rectangle: the first starts
  // at 10 - 1 = 9, and the bottom right one ends at 50 + 1 = 51.
  EXPECT_EQ(ThxSpreadSheetSelectionHelper::GetCornerBounds(r, coTopLeft), TRect(9, 19, 14, 24));
  EXPECT_EQ(ThxSpreadSheetSelectionHelper::GetCornerBounds(r, coTopRight), TRect(46, 19, 51, 24));
  EXPECT_EQ(ThxSpreadSheetSelectionHelper::GetCornerBounds(r, coBottomLeft), TRect(9, 56, 14, 61));
  EXPECT_EQ(ThxSpreadSheetSelectionHelper::GetCornerBounds(r, coBottomRight), TRect(46, 56, 51, 61));

  struct Case {
    TPoint P;
    bool Expected;
  };
  // The hit band is 3 pixels wide and lies inside the rectangle. From the left, x = 10 to 12 hit
  // and 13 misses; at the right, 47 to 49 hit, while 46 is too far in and 50 is already outside.
  const Case cases[] = {
    {{10, 20}, true}, {{12, 30}, true}, {{13, 30}, false}, {{30, 40}, false}, {{47, 40}, true},
    {{46, 40}, false}, {{49, 59}, true}, {{50, 40}, false}, {{9, 40}, false}, {{30, 57}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ThxSpreadSheetSelectionHelper::IsInFrame(r, c.P), c.Expected) << c.P.X << "," << c.P.Y;
  // A rectangle without width has no frame, so even its own corner point is no hit.
  EXPECT_FALSE(ThxSpreadSheetSelectionHelper::IsInFrame({10, 10, 10, 20}, {10, 10}));
}

TEST(SpreadSheetSelectionHelper, DrawsFrameCornerAndBackground)
{
  QImage image = NewImage(40, 30);
  hxCanvas canvas(image);
  const ThxSpreadSheetSelectionElements all = {ssseFrame, ssseCorners, ssseBackground};
  ThxSpreadSheetSelectionHelper::Draw(canvas, {10, 10, 30, 20}, clBlack, clWhite, all, {coBottomRight});
  // B = (8, 8, 31, 21): 2-pixel black frame, white ring inside it, faint fill further in.
  EXPECT_EQ(Pixel(image, 8, 12), clBlack);
  EXPECT_EQ(Pixel(image, 9, 12), clBlack);
  EXPECT_EQ(Pixel(image, 10, 12), clWhite);
  EXPECT_EQ(Pixel(image, 15, 8), clBlack);
  EXPECT_EQ(Pixel(image, 15, 9), clBlack);
  EXPECT_EQ(Pixel(image, 15, 10), clWhite);
  EXPECT_EQ(Pixel(image, 29, 12), clBlack);
  EXPECT_EQ(Pixel(image, 30, 12), clBlack);
  EXPECT_EQ(Pixel(image, 31, 12), clWhite);
  EXPECT_EQ(Pixel(image, 7, 12), clWhite);
  const QColor inside = image.pixelColor(15, 15);
  // The fill is a faint tint of the black frame colour over white paper; one step either way is
  // allowed for rounding in the blend.
  EXPECT_NEAR(inside.red(), 245, 1);
  // The corner square (27, 17, 32, 22), framed in white.
  EXPECT_EQ(CountColor(image, {27, 17, 32, 22}, clBlack), 25);
  EXPECT_EQ(Pixel(image, 26, 16), clWhite);
  EXPECT_EQ(Pixel(image, 32, 22), clWhite);

  // Later painting leaves the frame band and the corner alone.
  canvas.FillRect({0, 0, 40, 30}, clGreen);
  EXPECT_EQ(Pixel(image, 7, 12), clWhite); // the band reaches 1 pixel outside the frame
  EXPECT_EQ(Pixel(image, 10, 12), clWhite);
  EXPECT_EQ(Pixel(image, 8, 12), clBlack);
  EXPECT_EQ(Pixel(image, 32, 22), clWhite);
  // Only the frame band and the handle are protected. The tinted inside is painted over, so cell
  // contents drawn later can cover it.
  EXPECT_EQ(Pixel(image, 15, 15), clGreen);
  EXPECT_EQ(Pixel(image, 6, 12), clGreen);
  EXPECT_EQ(Pixel(image, 35, 25), clGreen);
  EXPECT_EQ(canvas.WorldTransform(), QTransform());
}

TEST(SpreadSheetSelectionHelper, DrawsAtTheZoomOfTheWorldTransform)
{
  QImage image = NewImage(80, 60);
  hxCanvas canvas(image);
  // Scale 2 with a shift of 5 to the right, so a mistake in either part moves the frame to other
  // columns.
  const QTransform zoomed(2, 0, 0, 2, 5, 0);
  canvas.SetWorldTransform(zoomed);
  ThxSpreadSheetSelectionHelper::Draw(canvas, {10, 10, 30, 20}, clBlack, clWhite, {ssseFrame}, {});
  EXPECT_EQ(canvas.WorldTransform(), zoomed);
  // B = (18, 18, 58, 38) grown to (17, 17, 60, 40), drawn unscaled and moved right by 5.
  EXPECT_EQ(Pixel(image, 22, 30), clBlack);
  EXPECT_EQ(Pixel(image, 23, 30), clBlack);
  EXPECT_EQ(Pixel(image, 21, 30), clWhite);
  EXPECT_EQ(Pixel(image, 30, 17), clBlack);
  EXPECT_EQ(Pixel(image, 30, 18), clBlack);
  EXPECT_EQ(Pixel(image, 30, 19), clWhite);
  EXPECT_EQ(Pixel(image, 30, 16), clWhite);
  // The right edge is exclusive: 60 + 5 = 65 is the first column outside, and 64 is the last black
  // one.
  EXPECT_EQ(Pixel(image, 64, 30), clBlack);
  EXPECT_EQ(Pixel(image, 65, 30), clWhite);
  // The frame measures 43 x 23 outside. Four sides of thickness 2 give 2 * (43 + 23) * 2 = 264, in
  // which the four 2 x 2 corners are counted twice, so 16 is taken off and 248 remain.
  EXPECT_EQ(CountColor(image, {0, 0, 80, 60}, clBlack), 2 * (43 + 23) * 2 - 16);
}
