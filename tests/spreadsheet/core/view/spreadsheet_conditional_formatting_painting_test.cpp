// Conditional formatting on screen: the colour of a scale, the data bar and the icon of a cell,
// checked at chosen pixels at several zooms.
#include "tests/spreadsheet/core/view/view_test_support.h"

#include <QCoreApplication>

#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_rules.h"
#include "spreadsheet/core/model/conditional_formatting/spreadsheet_conditional_formatting_scales.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view_options.h"
#include "spreadsheet/core/view/spreadsheet_conditional_formatting_painter.h"

namespace {

// Shared steps of the painting tests: fill cells, add a rule through List(), set the zoom, take
// the picture, then compare pixels at places found with ZoomedCell. The picture and ZoomedCell
// must see the same zoom, so a test changes the zoom before both and not between them.
class ConditionalFormattingPaintFixture : public ViewFixture {
protected:
  // The values 0, 50 and 100 in B2:B4.
  void Values()
  {
    // With these numbers 50 lies exactly halfway between the smallest and the largest value, which
    // the blend and bar length expectations rely on.
    Cell(1, 1)->SetAsInteger(0);
    Cell(2, 1)->SetAsInteger(50);
    Cell(3, 1)->SetAsInteger(100);
  }
  ThxSpreadSheetConditionalFormatting& List() { return Sheet().ConditionalFormatting(); }
  // The cell's rectangle on the picture at the sheet's zoom (the layout is unzoomed).
  TRect ZoomedCell(int ARow, int AColumn)
  {
    // Each edge is scaled by itself and rounded down, so cells that share an edge still share it
    // when zoomed: at 150 an edge at 21 becomes 31 for both.
    const TRect r = CellRect(ARow, AColumn);
    const int zoom = Sheet().Options().ZoomFactor();
    return TRect(r.Left * zoom / 100, r.Top * zoom / 100, r.Right * zoom / 100, r.Bottom * zoom / 100);
  }
  // The pixel at the fractions of a cell's width and height.
  static QRgb At(const QImage& AImage, const TRect& R, double AX, double AY)
  {
    // The fractions must stay below 1 to hit the cell itself, and nothing is clamped here, so the
    // cell has to lie inside the picture.
    return AImage.pixel(R.Left + int(R.Width() * AX), R.Top + int(R.Height() * AY));
  }
  // Counts the pixels that pass ATest, with the right and bottom edges excluded. The rectangle is
  // clipped to the picture first, so one that is empty or wholly outside counts 0.
  static int CountPixels(const QImage& AImage, const TRect& R, const std::function<bool(QRgb)>& ATest)
  {
    int count = 0;
    for (int y = std::max(0, R.Top); y < std::min(AImage.height(), R.Bottom); ++y)
      for (int x = std::max(0, R.Left); x < std::min(AImage.width(), R.Right); ++x)
        if (ATest(AImage.pixel(x, y))) ++count;
    return count;
  }
  // The tolerance holds for each channel separately and includes its limit; alpha is not compared.
  static bool Near(QRgb A, QRgb B, int ATolerance = 3)
  {
    return std::abs(qRed(A) - qRed(B)) <= ATolerance && std::abs(qGreen(A) - qGreen(B)) <= ATolerance &&
           std::abs(qBlue(A) - qBlue(B)) <= ATolerance;
  }
};

TEST_F(ConditionalFormattingPaintFixture, AColorScaleFillsEachCellWithItsBlendAtEveryZoom)
{
  Values();
  auto* scale = List().Add<ThxSpreadSheetConditionalFormattingRuleTwoColorScale>(QStringLiteral("B2:B4"));
  scale->MinValue()->SetColor(hxRGB(255, 0, 0));
  scale->MaxValue()->SetColor(hxRGB(0, 255, 0));
  for (const int zoom : {100, 200}) {
    Sheet().Options().SetZoomFactor(zoom);
    const QImage image = Picture("cf_scale");
    // The left quarter of a number cell holds no text.
    EXPECT_EQ(At(image, ZoomedCell(1, 1), 0.2, 0.5), qRgb(255, 0, 0)) << zoom;
    // Halfway, red and green are both 127.5, and the exact comparison requires them to come out as
    // 128.
    EXPECT_EQ(At(image, ZoomedCell(2, 1), 0.2, 0.5), qRgb(128, 128, 0)) << zoom;
    EXPECT_EQ(At(image, ZoomedCell(3, 1), 0.2, 0.5), qRgb(0, 255, 0)) << zoom;
    // Outside the areas the sheet stays white.
    EXPECT_EQ(At(image, ZoomedCell(2, 3), 0.2, 0.5), qRgb(255, 255, 255)) << zoom;
  }
}

TEST_F(ConditionalFormattingPaintFixture, ADataBarReachesAsFarAsItsValueAtEveryZoom)
{
  Values();
  auto* bar = List().Add<ThxSpreadSheetConditionalFormattingRuleDataBar>(QStringLiteral("B2:B4"));
  // A solid fill has one colour along its whole length, so samples at different places can be
  // compared with the same value.
  bar->Style().SetFillMode(dbfmSolid);
  // A light colour: the hidden value's dark pixels would show on it.
  bar->Style().SetPositiveBarColor(hxRGB(120, 200, 255));
  bar->SetShowValue(false);
  for (const int zoom : {100, 150}) {
    Sheet().Options().SetZoomFactor(zoom);
    const QImage image = Picture("cf_bar");
    // The bar for 50 should end near the middle of its cell, so 0.25 lies on it and 0.75 beyond
    // it; the bar for 100 still covers 0.75.
    const TRect half = ZoomedCell(2, 1), full = ZoomedCell(3, 1);
    EXPECT_TRUE(Near(At(image, half, 0.25, 0.5), qRgb(120, 200, 255))) << zoom;
    EXPECT_EQ(At(image, half, 0.75, 0.5), qRgb(255, 255, 255)) << zoom;
    EXPECT_TRUE(Near(At(image, full, 0.75, 0.5), qRgb(120, 200, 255))) << zoom;
    // The bar keeps 2 pixels (zoomed) free at the top; the value is hidden.
    EXPECT_EQ(At(image, full, 0.5, 0.02), qRgb(255, 255, 255)) << zoom;
    EXPECT_EQ(DarkPixels(image, full.Inflated(-1)), 0) << zoom;
    // The smallest value has an empty bar.
    EXPECT_EQ(At(image, ZoomedCell(1, 1), 0.5, 0.5), qRgb(255, 255, 255)) << zoom;
  }
  // A gradient bar fades to white at its end.
  bar->Style().SetFillMode(dbfmGradient);
  // The loop left the zoom at 150.
  Sheet().Options().SetZoomFactor(100);
  const QImage image = Picture("cf_bar_gradient");
  // Red tells how far the fade has come, as it is 120 in the bar colour and 255 in white. A linear
  // fade over the cell gives about 133 at 0.1 and 241 at 0.9, within the limits below.
  const QRgb start = At(image, ZoomedCell(3, 1), 0.1, 0.5), end = At(image, ZoomedCell(3, 1), 0.9, 0.5);
  EXPECT_LT(qRed(start), qRed(end));
  EXPECT_LT(qRed(start), 160);
  EXPECT_GT(qRed(end), 230);
}

TEST_F(ConditionalFormattingPaintFixture, AnIconStandsBeforeTheValueAtEveryZoom)
{
  Values();
  List().Add<ThxSpreadSheetConditionalFormattingRuleIconSet>(QStringLiteral("B2:B4"));
  // The limits are loose enough for blended edge pixels, yet white fails on its high red and black
  // text on its low green.
  auto green = [](QRgb P) { return qGreen(P) > 120 && qRed(P) < 110 && qBlue(P) < 110; };
  auto red = [](QRgb P) { return qRed(P) > 170 && qGreen(P) < 90 && qBlue(P) < 90; };
  int greenAt100 = 0;
  for (const int zoom : {100, 200}) {
    Sheet().Options().SetZoomFactor(zoom);
    const QImage image = Picture("cf_icons");
    const TRect top = ZoomedCell(3, 1), low = ZoomedCell(1, 1);
    // The icon takes the first 16 pixels (zoomed) after the cell's 3-pixel margin.
    const TRect iconArea(top.Left, top.Top, top.Left + (3 + 16 + 1) * zoom / 100, top.Bottom);
    const int greens = CountPixels(image, iconArea, green);
    // The icon's area grows with the square of the zoom: more than 30 pixels are required at 100
    // and more than 120 at 200.
    EXPECT_GT(greens, 30 * zoom * zoom / 10000) << zoom;
    EXPECT_EQ(CountPixels(image, TRect(iconArea.Right, top.Top, top.Right, top.Bottom), green), 0) << zoom;
    EXPECT_GT(CountPixels(image, TRect(low.Left, low.Top, low.Left + 20 * zoom / 100, low.Bottom), red), 20) << zoom;
    // The value is still drawn, right-aligned beside the icon.
    EXPECT_GT(DarkPixels(image, TRect(top.Left + top.Width() / 2, top.Top + 2, top.Right - 1, top.Bottom - 1)), 0) << zoom;
    if (zoom == 100) greenAt100 = greens;
    // Twice the zoom should give about four times the pixels; asking for three leaves room for the
    // edges. This needs the pass at 100 to run first.
    if (zoom == 200) EXPECT_GT(greens, 3 * greenAt100);
  }
}

TEST_F(ConditionalFormattingPaintFixture, AMergedAreaIsFormattedWholeByItsTopLeftCell)
{
  // B2:C3 merged holds 100 under a red-to-green scale; D2:F2 merged holds 100 under a data bar.
  Cell(1, 1)->SetAsInteger(100);
  // The 0 in B5 gives the scale a minimum below 100, so that 100 takes the pure maximum colour.
  Cell(4, 1)->SetAsInteger(0);
  // TRect takes columns before rows and includes both ends, while Cell takes the row first: (3, 1,
  // 5, 1) further down is D2:F2.
  Sheet().MergedCells().Add(TRect(1, 1, 2, 2));
  // The rule covers column B only, so C2 and C3 can turn green only through the merged area.
  auto* scale = List().Add<ThxSpreadSheetConditionalFormattingRuleTwoColorScale>(QStringLiteral("B2:B5"));
  scale->MinValue()->SetColor(hxRGB(255, 0, 0));
  scale->MaxValue()->SetColor(hxRGB(0, 255, 0));
  Cell(1, 3)->SetAsInteger(100);
  Cell(4, 3)->SetAsInteger(0);
  Sheet().MergedCells().Add(TRect(3, 1, 5, 1));
  auto* bar = List().Add<ThxSpreadSheetConditionalFormattingRuleDataBar>(QStringLiteral("D2:D5"));
  bar->Style().SetFillMode(dbfmSolid);
  bar->Style().SetPositiveBarColor(hxRGB(120, 200, 255));
  bar->SetShowValue(false);
  for (const int zoom : {100, 150}) {
    Sheet().Options().SetZoomFactor(zoom);
    const QImage image = Picture("cf_merged");
    for (const auto& [row, column] : {std::pair{1, 1}, std::pair{1, 2}, std::pair{2, 1}, std::pair{2, 2}})
      EXPECT_EQ(At(image, ZoomedCell(row, column), 0.5, 0.5), qRgb(0, 255, 0)) << zoom << " " << row << "," << column;
    // The bar runs over the three columns of its area, its value hidden.
    for (const int column : {3, 4, 5})
      EXPECT_TRUE(Near(At(image, ZoomedCell(1, column), 0.5, 0.5), qRgb(120, 200, 255))) << zoom << " " << column;
    EXPECT_EQ(DarkPixels(image, ZoomedCell(1, 3).Inflated(-1)), 0) << zoom;
  }
}

TEST_F(ConditionalFormattingPaintFixture, OnARightToLeftSheetABarGrowsFromTheRight)
{
  Values();
  auto* bar = List().Add<ThxSpreadSheetConditionalFormattingRuleDataBar>(QStringLiteral("B2:B4"));
  bar->Style().SetFillMode(dbfmSolid);
  bar->Style().SetPositiveBarColor(hxRGB(120, 200, 255));
  bar->SetShowValue(false);
  Sheet().Options().SetRightToLeftLayout(bTrue);
  // Lets pending events run before the picture is taken, so work posted by the change of direction
  // is done.
  QCoreApplication::processEvents();
  const QImage image = Picture("cf_bar_rtl");
  const TRect half = CellRect(2, 1);
  // CellRect gives the left-to-right position, so it is mirrored in the widget's width. Left and
  // right swap roles: in a width of 800, a cell from 100 to 160 shows from 640 to 700.
  const TRect shown(Widget->width() - half.Right, half.Top, Widget->width() - half.Left, half.Bottom);
  EXPECT_TRUE(Near(At(image, shown, 0.75, 0.5), qRgb(120, 200, 255)));
  EXPECT_EQ(At(image, shown, 0.25, 0.5), qRgb(255, 255, 255));
}

TEST(TConditionalFormattingStyleViewInfoTest, TheBarLiesBetweenTheAxisAndItsPositionAndTheIconTakesTheTextsStart)
{
  ThxSpreadSheetCellDataBar bar;
  bar.Color1 = bar.Color2 = clBlue;
  bar.AxisColor = clBlack;
  // A third of the 90 pixel width puts the axis at 30, one pixel wide; position 0 then makes the
  // bar run from the left edge up to it.
  bar.AxisPosition = 1.0f / 3;
  bar.Position = 0;
  // With -1 no icon takes any room, so the text keeps the whole rectangle.
  ThxSpreadSheetConditionalFormattingStyleViewInfo negative(bar, -1, true);
  negative.Calculate(TRect(0, 0, 90, 20));
  EXPECT_EQ(negative.DataBarAxisBounds(), TRect(30, 0, 31, 20));
  EXPECT_EQ(negative.DataBarBounds(), TRect(0, 2, 30, 18));
  EXPECT_EQ(negative.TextRect(), TRect(0, 0, 90, 20));
  // A position equal to the axis leaves the bar no length.
  bar.Position = bar.AxisPosition;
  ThxSpreadSheetConditionalFormattingStyleViewInfo empty(bar, 3, true);
  // The icon is placed in the second rectangle: from its left edge 3 to 19, and centred on its
  // middle height 10, so from 2 to 18. The text follows 2 pixels later, at 21.
  empty.Calculate(TRect(0, 0, 90, 20), TRect(3, 1, 88, 19));
  EXPECT_TRUE(empty.DataBarBounds().IsEmpty());
  EXPECT_EQ(empty.IconBounds(), TRect(3, 2, 19, 18));
  EXPECT_EQ(empty.TextRect().Left, 21);
  EXPECT_EQ(empty.SupportedDrawingStages(), ThxSpreadSheetDrawingStages{dsSecond});
  // The bounds come from Calculate, so it has to run again after the direction changes. The icon
  // now ends at the content's right edge 88 and starts at 72, and the text stops 2 pixels before
  // it.
  empty.SetUseRightToLeftLayout(true);
  empty.Calculate(TRect(0, 0, 90, 20), TRect(3, 1, 88, 19));
  EXPECT_EQ(empty.IconBounds(), TRect(72, 2, 88, 18));
  EXPECT_EQ(empty.TextRect().Right, 70);
}

}  // namespace
