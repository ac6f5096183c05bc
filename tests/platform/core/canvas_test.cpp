/*
 * Checks the canvas mainly by its pixels: a test paints into a small image of one known colour and
 * then reads single pixels or whole rectangles back. Where the image is read after an inner block,
 * the canvas has been destroyed first; other tests read while it is still alive. Tests that depend
 * on text sizes swap the process-wide font metrics for fixed ones, so that widths and heights can
 * be worked out by hand. Tests that need real glyphs name their fonts, and two of them skip when
 * no suitable font is installed. The remaining tests compare colour conversions, font sizes and
 * the visual order of mixed-direction text with expected values.
 */
#include "platform/core/canvas.h"
#include "platform/core/font_metrics.h"

#include "platform/core/text_placement.h"
#include "tests/test_support.h"

#include <QFontDatabase>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The format has no alpha channel, so what a pixel holds after blending is a plain colour that can
// be compared exactly.
QImage NewImage(int w, int h, TColor AColor = clWhite)
{
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(hxColorToQColor(AColor));
  return image;
}

// Converts back to TColor so that a pixel can be compared directly with the colour constants given
// to the canvas.
TColor Pixel(const QImage& AImage, int x, int y)
{
  return hxQColorToColor(AImage.pixelColor(x, y));
}

// A 2 x 2 checker: 1 bits at (0, 0) and (1, 1).
QImage Checker()
{
  // A new QImage holds uninitialised pixels, so all four are written. In this format setPixel
  // takes an index into the colour table, not a colour. The table is black and white, which lets
  // the pattern tests show that the brush takes its colours from the canvas instead.
  QImage image(2, 2, QImage::Format_Mono);
  image.setColorCount(2);
  image.setColor(0, qRgb(0, 0, 0));
  image.setColor(1, qRgb(255, 255, 255));
  image.setPixel(0, 0, 1);
  image.setPixel(1, 0, 0);
  image.setPixel(0, 1, 0);
  image.setPixel(1, 1, 1);
  return image;
}

// Pixels of AImage inside R that differ from AColor.
int CountOther(const QImage& AImage, const TRect& R, TColor AColor)
{
  // Right and Bottom are exclusive, as in the canvas fills, so the rectangle given to a fill can
  // be passed here unchanged. A result of 0 means that every pixel has the colour; it is also the
  // result for an empty rectangle.
  int count = 0;
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x)
      count += Pixel(AImage, x, y) != AColor;
  return count;
}

// Installs metrics of 7 pixels per character, ascent 14 and descent 4 for the life of the object.
// The setting is shared by the whole process, so the destructor puts the previous metrics back;
// without that, later tests would measure with the fixed ones.
class FixedMetricsScope {
public:
  FixedMetricsScope() : FPrevious(hxSetFontMetrics(std::make_unique<hxFixedFontMetrics>(7, 14, 4))) {}
  ~FixedMetricsScope() { hxSetFontMetrics(std::move(FPrevious)); }

private:
  std::unique_ptr<hxFontMetrics> FPrevious;
};

} // namespace

TEST(CanvasColors, Conversions)
{
  // Red is in the lowest byte: 1 + 2 * 0x100 + 3 * 0x10000 = 0x030201.
  EXPECT_EQ(hxRGB(1, 2, 3), 0x030201);
  EXPECT_EQ(hxColorToRGB(clWindow), clWhite);
  EXPECT_EQ(hxColorToRGB(clWindowText), clBlack);
  EXPECT_EQ(hxColorToRGB(hxRGB(10, 20, 30)), hxRGB(10, 20, 30));
  EXPECT_EQ(hxColorToQColor(clRed), QColor(255, 0, 0));
  EXPECT_EQ(hxColorToQColor(clNone).alpha(), 0);
  EXPECT_EQ(hxQColorToColor(QColor(0, 0, 255)), clBlue);
  EXPECT_FALSE(hxIsValidColor(clNone));
  EXPECT_FALSE(hxIsValidColor(clDefault));
  EXPECT_TRUE(hxIsValidColor(clBlack));

  // An alpha colour has its bytes in the order alpha, red, green, blue, the reverse of TColor for
  // the three colours. clNone and clDefault have no RGB value, so each has a reserved alpha colour
  // that must convert back to it. For other values the way back drops the alpha, as 0x7F112233
  // shows.
  EXPECT_EQ(hxColorToAlphaColor(clNone), 0u);
  EXPECT_EQ(hxColorToAlphaColor(clDefault), 0x00010203u);
  EXPECT_EQ(hxColorToAlphaColor(hxRGB(0x11, 0x22, 0x33), 0x80), 0x80112233u);
  EXPECT_EQ(hxAlphaColorToColor(0), clNone);
  EXPECT_EQ(hxAlphaColorToColor(0x00010203u), clDefault);
  EXPECT_EQ(hxAlphaColorToColor(0x7F112233u), hxRGB(0x11, 0x22, 0x33));
}

TEST(CanvasFill, SolidFillCoversRectangleWithExclusiveEdges)
{
  QImage image = NewImage(10, 10);
  {
    hxCanvas canvas(image);
    canvas.FillRect({2, 3, 5, 7}, clRed);
    // With a clear brush, a fill that names no colour must paint nothing. If it painted, it would
    // cover the red rectangle and the white pixels checked below.
    canvas.SetBrushStyle(cbsClear);
    canvas.FillRect({0, 0, 10, 10});
  }
  EXPECT_EQ(CountOther(image, {2, 3, 5, 7}, clRed), 0);
  // The fill covers x 2 to 4 and y 3 to 6, so x = 5 and y = 7 are the first pixels past the
  // exclusive edges.
  EXPECT_EQ(Pixel(image, 5, 3), clWhite);
  EXPECT_EQ(Pixel(image, 2, 7), clWhite);
  EXPECT_EQ(Pixel(image, 1, 3), clWhite);
}

TEST(CanvasFill, PatternBrushUsesDeviceColoursAndOrigin)
{
  QImage image = NewImage(8, 8);
  {
    hxCanvas canvas(image);
    canvas.SetBrushPattern(Checker());
    canvas.SetBackgroundColor(clRed); // 1 bits
    canvas.SetTextColor(clBlue);      // 0 bits
    canvas.FillRect({0, 0, 4, 8});
    // The setter returns the origin it replaces, here the initial (0, 0).
    EXPECT_EQ(canvas.SetBrushOrigin({1, 0}), TPoint(0, 0));
    canvas.FillRect({4, 0, 8, 8});
  }
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // The right half was filled with the origin moved by one pixel, so its pattern is the left
      // one shifted right. At (4, 0) px is 3, which is odd and gives blue; without the shift it
      // would be red.
      const int px = x < 4 ? x : x - 1;
      EXPECT_EQ(Pixel(image, x, y), ((px + y) % 2 == 0) ? clRed : clBlue) << x << "," << y;
    }
}

TEST(CanvasFill, PatternStaysInDevicePixelsUnderScaling)
{
  QImage image = NewImage(8, 8);
  {
    hxCanvas canvas(image);
    canvas.SetWorldTransform(QTransform::fromScale(2, 2));
    canvas.SetBrushPattern(Checker());
    canvas.SetBackgroundColor(clRed);
    canvas.SetTextColor(clBlue);
    canvas.FillRect({0, 0, 4, 4});
  }
  // A 2x zoom covers all 8 x 8 pixels, but the checker keeps its 1-pixel cells.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(Pixel(image, x, y), ((x + y) % 2 == 0) ? clRed : clBlue) << x << "," << y;
}

TEST(CanvasFill, TranslucentFillBlendsOverWhatIsThere)
{
  QImage image = NewImage(4, 4);
  {
    hxCanvas canvas(image);
    // The last argument is an opacity out of 255, not a percentage: black at 10 over white leaves
    // 255 - 10 = 245. The check allows a difference of 1 for rounding.
    canvas.FillRectTranslucent({0, 0, 2, 4}, clBlack, 10);
    canvas.FillRectTranslucent({2, 0, 4, 4}, clBlack, 0);
  }
  const QColor c = image.pixelColor(0, 0);
  EXPECT_NEAR(c.red(), 245, 1);
  EXPECT_EQ(c.red(), c.green());
  EXPECT_EQ(Pixel(image, 3, 3), clWhite);
}

TEST(CanvasFill, FrameRectDrawsInsideTheRectangle)
{
  QImage image = NewImage(10, 10);
  {
    hxCanvas canvas(image);
    canvas.FrameRect({1, 1, 9, 9}, clRed, 2);
  }
  // A frame of width 2 in (1, 1, 9, 9) takes columns and rows 1 to 2 and 7 to 8. Thus (3, 3) and
  // (6, 6) are the outermost corners of the untouched inside, and (0, 0) and (9, 9) lie just
  // outside the rectangle.
  EXPECT_EQ(Pixel(image, 1, 1), clRed);
  EXPECT_EQ(Pixel(image, 2, 5), clRed);
  EXPECT_EQ(Pixel(image, 8, 8), clRed);
  EXPECT_EQ(Pixel(image, 7, 5), clRed);
  EXPECT_EQ(Pixel(image, 3, 3), clWhite);
  EXPECT_EQ(Pixel(image, 6, 6), clWhite);
  EXPECT_EQ(Pixel(image, 0, 0), clWhite);
  EXPECT_EQ(Pixel(image, 9, 9), clWhite);
}

TEST(CanvasCoordinates, WorldTransformAndBaseOrigin)
{
  QImage image = NewImage(20, 20);
  hxCanvas canvas(image);
  // The base origin is in device pixels and is subtracted after the transform. The left edge
  // becomes 1 * 2 + 3 - 1 = 4 and the top 2 * 2 - 1 = 3. Subtracting it before the scaling would
  // give a left edge of 3.
  canvas.SetWorldTransform(QTransform(2, 0, 0, 2, 3, 0));
  canvas.SetBaseOrigin({1, 1});
  EXPECT_EQ(canvas.LogicalToDevice({1, 2, 3, 4}), TRect(4, 3, 8, 7));
  EXPECT_EQ(canvas.DeviceToLogical({4, 3, 8, 7}), TRect(1, 2, 3, 4));
  canvas.FillRect({1, 2, 3, 4}, clRed);
  canvas.SetWorldTransform(QTransform());
  canvas.SetBaseOrigin({});
  EXPECT_EQ(CountOther(image, {4, 3, 8, 7}, clRed), 0);
  EXPECT_EQ(Pixel(image, 8, 3), clWhite);
  EXPECT_EQ(Pixel(image, 3, 3), clWhite);
}

TEST(CanvasClip, ExcludeIntersectSaveAndRestore)
{
  QImage image = NewImage(10, 10);
  hxCanvas canvas(image);
  // Without a clip region the clip box is still defined: it is the whole image.
  EXPECT_FALSE(canvas.HasClipRegion());
  EXPECT_EQ(canvas.ClipBox(), TRect(0, 0, 10, 10));

  canvas.ExcludeClipRect({2, 2, 4, 4});
  EXPECT_FALSE(canvas.RectVisible({2, 2, 4, 4}));
  // One visible pixel is enough: this rectangle overlaps the excluded one at (3, 3) but reaches
  // beyond it.
  EXPECT_TRUE(canvas.RectVisible({3, 3, 5, 5}));
  canvas.SaveClipRegion();
  canvas.IntersectClipRect({0, 0, 6, 6});
  // The box is the bounds of the region, so the hole at (2, 2, 4, 4) does not show in it. The
  // white pixels checked below prove that the hole still applies.
  EXPECT_EQ(canvas.ClipBox(), TRect(0, 0, 6, 6));
  canvas.FillRect({0, 0, 10, 10}, clRed);
  // Undoes only the intersection; the exclusion was made before the save and remains. The blue
  // fill lies outside the 6 x 6 clip, so it appears only if the restore reached the painter.
  canvas.RestoreClipRegion();
  EXPECT_EQ(canvas.ClipBox(), TRect(0, 0, 10, 10));
  canvas.FillRect({0, 8, 10, 10}, clBlue);

  EXPECT_EQ(Pixel(image, 0, 0), clRed);
  EXPECT_EQ(Pixel(image, 5, 5), clRed);
  EXPECT_EQ(Pixel(image, 2, 2), clWhite);
  EXPECT_EQ(Pixel(image, 3, 3), clWhite);
  EXPECT_EQ(Pixel(image, 6, 6), clWhite);
  EXPECT_EQ(Pixel(image, 9, 9), clBlue);

  // Excluding more than the image leaves an empty clip, which must hide everything and not be
  // taken for no clip at all.
  canvas.ExcludeClipRect({-5, -5, 50, 50});
  EXPECT_TRUE(canvas.ClipBox().IsEmpty());
  EXPECT_FALSE(canvas.RectVisible({0, 0, 10, 10}));
  canvas.ResetClipRegion();
  EXPECT_TRUE(canvas.RectVisible({0, 0, 10, 10}));
}

TEST(CanvasClip, ClipRectanglesFollowTheTransformAndStayInDevicePixels)
{
  QImage image = NewImage(10, 10);
  hxCanvas canvas(image);
  canvas.SetWorldTransform(QTransform::fromScale(2, 2));
  canvas.ExcludeClipRect({1, 1, 2, 2}); // device (2, 2, 4, 4)
  // The excluded rectangle was converted to device pixels when it was set, so changing the
  // transform afterwards must not move it.
  canvas.SetWorldTransform(QTransform());
  EXPECT_FALSE(canvas.RectVisible({2, 2, 4, 4}));
  EXPECT_TRUE(canvas.RectVisible({1, 1, 2, 2}));
  // QRegion takes a width and a height, so (2, 2, 2, 2) is the device rectangle with edges 2, 2,
  // 4, 4.
  EXPECT_EQ(canvas.ClipRegion(), QRegion(0, 0, 10, 10).subtracted(QRegion(2, 2, 2, 2)));
}

TEST(CanvasLines, LineToExcludesEndPointDottedAndXor)
{
  QImage image = NewImage(10, 4);
  hxCanvas canvas(image);
  canvas.SetPenColor(clRed);
  canvas.MoveTo(0, 0);
  canvas.LineTo(5, 0);
  // The pen position moves to the end point although that pixel is not painted, so a line
  // continued from here would paint it exactly once. This matters for XOR, where a pixel painted
  // twice disappears.
  EXPECT_EQ(canvas.PenPos(), TPoint(5, 0));
  canvas.SetPenStyle(cpsDot);
  canvas.MoveTo(0, 1);
  canvas.LineTo(6, 1);
  canvas.SetPenStyle(cpsSolid);
  canvas.SetPenMode(cpmXor);
  canvas.SetPenColor(clWhite);
  canvas.MoveTo(0, 2);
  canvas.LineTo(4, 2);
  canvas.MoveTo(0, 3);
  canvas.LineTo(4, 3);
  canvas.MoveTo(0, 3);
  canvas.LineTo(4, 3);

  EXPECT_EQ(CountOther(image, {0, 0, 5, 1}, clRed), 0);
  EXPECT_EQ(Pixel(image, 5, 0), clWhite);
  for (int x = 0; x < 6; ++x)
    EXPECT_EQ(Pixel(image, x, 1), x % 2 == 0 ? clRed : clWhite) << x;
  EXPECT_EQ(CountOther(image, {0, 2, 4, 3}, clBlack), 0); // white xor white
  EXPECT_EQ(CountOther(image, {0, 3, 10, 4}, clWhite), 0); // xor twice restores
}

TEST(CanvasFont, HeightPixelsPerInchAndAssign)
{
  ThxCanvasFont font;
  font.Size = 11;
  // Heights are negative pixel sizes: 11 * 96 / 72 = 14.67 rounds to 15, and at 120 pixels per
  // inch 11 * 120 / 72 = 18.33 rounds to 18. The way back is 30 * 72 / 120 = 18 points.
  EXPECT_EQ(font.Height(), -15);
  font.PixelsPerInch = 120;
  EXPECT_EQ(font.Height(), -18);
  font.SetHeight(-30);
  EXPECT_EQ(font.Size, 18);

  ThxCanvasFont other;
  other.Name = QStringLiteral("Arial");
  other.Size = 20;
  other.Style = {fsBold};
  // Assign takes over the name and the size in points but keeps the target's own resolution, so
  // the same 20 points become a different pixel height.
  font.Assign(other);
  EXPECT_EQ(font.PixelsPerInch, 120);
  EXPECT_EQ(font.Name, QStringLiteral("Arial"));
  EXPECT_EQ(font.Size, 20);

  // The description's size has two forms: positive points at the default resolution, and a
  // negative pixel height at another one.
  EXPECT_EQ(other.Description().Size, 20);
  EXPECT_TRUE(other.Description().Bold);
  EXPECT_EQ(font.Description().Size, -33); // 20 pt at 120 pixels per inch
}

TEST(CanvasFont, MeasuresThroughTheProcessWideMetrics)
{
  FixedMetricsScope metrics;
  hxCanvas& canvas = hxScreenCanvas();
  EXPECT_TRUE(canvas.IsScreenCanvas());
  // Three characters of 7 pixels give 21, and ascent 14 plus descent 4 gives 18.
  EXPECT_EQ(canvas.TextExtent(QStringLiteral("abc")), QSize(21, 18));
  EXPECT_EQ(canvas.TextWidth(QString()), 0);
  EXPECT_EQ(canvas.TextMetrics().Ascent, 14);
  EXPECT_EQ(canvas.TextMetrics().Height(), 18);
}

TEST(CanvasText, TextIsDrawnInTheFontColourAndClipped)
{
  QImage image = NewImage(80, 40);
  {
    hxCanvas canvas(image);
    canvas.Font().Name = QStringLiteral("DejaVu Sans");
    canvas.Font().Size = 18;
    canvas.Font().Color = clRed;
    canvas.TextRect({0, 0, 40, 40}, 2, 2, QStringLiteral("WWWWWW"));
  }
  int red = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) {
      const QColor c = image.pixelColor(x, y);
      const bool inked = c != QColor(Qt::white);
      if (x >= 40) {
        ASSERT_FALSE(inked) << x << "," << y;
      }
      // Edge pixels are blends of red and white, so a pixel counts as red when its red clearly
      // exceeds its blue. The count guards against a false pass: if no text were drawn, the
      // clipping check above would hold too.
      red += inked && c.red() > c.blue() + 40;
    }
  EXPECT_GT(red, 20);
}

TEST(CanvasText, DrawTextPlacesSingleLines)
{
  FixedMetricsScope metrics;
  QImage image = NewImage(100, 40);
  hxCanvas canvas(image);
  canvas.Font().Name = QStringLiteral("DejaVu Sans");
  canvas.Font().Color = clBlack;
  canvas.DrawText({0, 0, 100, 40}, QStringLiteral("WW"), {ctfRight, ctfBottom});
  // Right-aligned at 100 - 14 and bottom-aligned at 40 - 18: nothing left of x = 86 or above y = 22.
  EXPECT_EQ(CountOther(image, {0, 0, 86, 40}, clWhite), 0);
  EXPECT_EQ(CountOther(image, {0, 0, 100, 22}, clWhite), 0);
  // The two checks before this one also hold for an empty image; this one proves that the text was
  // drawn.
  EXPECT_GT(CountOther(image, {86, 22, 100, 40}, clWhite), 0);
}

// The canvas keeps the clip and the Qt font it gave the painter last: what changes between two
// drawings must still reach the painter, each attribute of the font on its own.
TEST(CanvasText, EachChangeOfTheFontReachesTheNextText)
{
  // Draws the same text twice on one canvas, with the change in between, and returns the rightmost
  // inked column of the second drawing. The image is wiped after the first, so only the second is
  // measured. A canvas that went on using its first font would return the same column as the run
  // without a change.
  auto inkedWidth = [](const std::function<void(ThxCanvasFont&)>& AChange) {
    QImage image = NewImage(200, 60);
    hxCanvas canvas(image);
    canvas.Font().Name = QStringLiteral("DejaVu Sans");
    canvas.Font().Size = 10;
    canvas.Font().Color = clBlack;
    canvas.TextOut(0, 0, QStringLiteral("WWW"));  // the first font, kept by the canvas
    image.fill(Qt::white);
    AChange(canvas.Font());
    canvas.TextOut(0, 0, QStringLiteral("WWW"));
    int right = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 200; ++x)
        if (Pixel(image, x, y) != clWhite) right = std::max(right, x);
    return right;
  };
  const int plain = inkedWidth([](ThxCanvasFont&) {});
  EXPECT_GT(inkedWidth([](ThxCanvasFont& f) { f.Size = 20; }), plain + 10);
  EXPECT_GT(inkedWidth([](ThxCanvasFont& f) { f.PixelsPerInch = 192; }), plain + 10);
  EXPECT_GT(inkedWidth([](ThxCanvasFont& f) { f.Style = TFontStyles{fsBold}; }), plain);
  // A different family may be wider or narrower, so only a difference is required.
  EXPECT_NE(inkedWidth([](ThxCanvasFont& f) { f.Name = QStringLiteral("DejaVu Sans Mono"); }), plain);
}

TEST(CanvasClip, AClipChangedBetweenFillsIsApplied)
{
  QImage image = NewImage(10, 10);
  hxCanvas canvas(image);
  canvas.IntersectClipRect({0, 0, 5, 10});
  canvas.FillRect({0, 0, 10, 10}, clRed);
  canvas.ResetClipRegion();
  canvas.IntersectClipRect({5, 0, 10, 5});
  canvas.FillRect({0, 0, 10, 10}, clBlue);
  canvas.ResetClipRegion();
  // (9, 9) lies outside both earlier clips, so green there shows that the reset lifted the second
  // one. A stale first clip would already show as blue at (0, 9).
  canvas.FillRect({9, 9, 10, 10}, clGreen);
  EXPECT_EQ(Pixel(image, 0, 9), clRed);
  EXPECT_EQ(Pixel(image, 9, 0), clBlue);
  EXPECT_EQ(Pixel(image, 6, 6), clWhite);
  EXPECT_EQ(Pixel(image, 9, 9), clGreen);
}

// Texts that Qt lays out as their glyphs at their advances are drawn from the glyphs without
// shaping: they must look as Qt draws them, and a text Qt kerns (Carlito kerns "E-" and ".-",
// Liberation Sans "11") must still be drawn kerned.
TEST(CanvasText, TextsDrawnWithoutShapingLookAsQtDrawsThem)
{
  const QString texts[] = {QStringLiteral("1,040,001.25"), QStringLiteral("1.50E-05"), QStringLiteral("-.5"),
                           QStringLiteral("1111"), QStringLiteral("Row 51234 text that overflows"),
                           QStringLiteral("AVA Wa To. fi ffi"), QStringLiteral("x y"), QStringLiteral("Waffle office, LTA 'Yo' Tuff"),
                           QStringLiteral("caf\u00e9 au lait")};
  int drawn = 0;
  for (const char* family : {"Carlito", "Liberation Sans", "DejaVu Sans"}) {
    if (!QFontDatabase::families().contains(QString::fromLatin1(family))) continue;
    for (qreal scale : {1.0, 0.5, 2.0})
      for (bool bold : {false, true})
        for (const QString& text : texts) {
          ThxCanvasFont font;
          font.Name = QString::fromLatin1(family);
          font.Size = 11;
          font.Color = clBlack;
          if (bold) font.Style.Include(fsBold);
          QImage ours = NewImage(500, 60), qts = NewImage(500, 60);
          {
            hxCanvas canvas(ours);
            canvas.SetWorldTransform(QTransform::fromScale(scale, scale));
            canvas.Font() = font;
            canvas.TextOut(3, 2, text);
          }
          {
            QPainter painter(&qts);
            painter.setTransform(QTransform::fromScale(scale, scale));
            painter.setFont(font.ToQFont());
            painter.setPen(Qt::black);
            // Qt places text by its baseline and TextOut by its top, so the ascent is added to y =
            // 2 to put both at the same height.
            painter.drawText(QPointF(3, 2 + hxGetFontMetrics().Ascent(font.Description())), text);
          }
          EXPECT_TRUE(ours == qts) << family << " " << scale << " " << bold << " " << text.toStdString();
          ++drawn;
        }
  }
  // Each installed family adds 3 scales * 2 weights * 9 texts = 54 comparisons, so 0 means that
  // nothing was compared, which must not count as a pass.
  if (drawn == 0) HX_SKIP_MISSING("none of the test fonts is installed");
}

// A line of pieces with a right-to-left run cut into parts that each read in one direction, from left
// to right as Qt lays out the whole line: the run "עברית 123" reads from the right across the words
// of a wrapped line and across runs of colour, and each part's place grows from left to right.
TEST(CanvasTextPieces, PartsOfALineStandInTheOrderOfTheWholeLinesLayout)
{
  if (!QFontDatabase::families().contains(QStringLiteral("DejaVu Sans"))) HX_SKIP_MISSING("DejaVu Sans is not installed");
  ThxCanvasFont font;
  font.Name = QStringLiteral("DejaVu Sans");
  const QFont qfont = font.ToQFont();
  // In the third case the word is cut between two pieces: its second half, from piece 1, must
  // stand left of the first half from piece 0, because the word reads from the right. The digits
  // come further left still, but keep their own left-to-right order.
  struct TCase {
    std::vector<QString> Pieces;
    QString Parts;  // "piece:text" from left to right, joined by "|"
  } cases[] = {
    {{QStringLiteral("mixed עברית 123 text")}, QStringLiteral("0:mixed |0:123|0: |0:עברית|0: text")},
    {{QStringLiteral("mixed "), QStringLiteral("עברית "), QStringLiteral("123 "), QStringLiteral("text")},
     QStringLiteral("0:mixed |2:123|1: |1:עברית|2: |3:text")},
    {{QStringLiteral("mixed עב"), QStringLiteral("רית 123 text")}, QStringLiteral("0:mixed |1:123|1: |1:רית|0:עב|1: text")},
    {{QStringLiteral("plain "), QStringLiteral("text")}, QStringLiteral("0:plain |1:text")},
  };
  for (const TCase& c : cases) {
    std::vector<std::pair<QString, QFont>> pieces;
    for (const QString& piece : c.Pieces) pieces.emplace_back(piece, qfont);
    const std::vector<hxTextPiecePart> parts = hxTextPiecePartsInVisualOrder(pieces);
    QStringList got;
    for (size_t i = 0; i < parts.size(); ++i) {
      // Start and Length count within the part's own piece and in reading order, so mid() returns
      // the text as it was written, not mirrored.
      got << QStringLiteral("%1:%2").arg(parts[i].Piece).arg(c.Pieces[size_t(parts[i].Piece)].mid(parts[i].Start, parts[i].Length));
      if (i > 0) EXPECT_GT(parts[i].X, parts[i - 1].X) << got.join(u'|').toStdString();
    }
    EXPECT_EQ(got.join(u'|'), c.Parts);
  }
}
