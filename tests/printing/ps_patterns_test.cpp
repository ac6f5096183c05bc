// The edge and fill patterns: their masks and periods as tables, and what a canvas paints with them.
#include "printing/excel_edge_patterns.h"
#include "printing/excel_fill_patterns.h"
#include "printing/ps_render_canvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

// Compares the edge and fill pattern classes with literal tables, then paints through a render
// canvas and reads single pixels back. The table tests walk hxExcelEdgePatterns() and
// hxExcelFillPatterns() by index, so the order of the rows is itself an expectation. The painting
// tests build a CanvasFixture, fill one or two rectangles and end its painter before they look at
// the image. An edge mask paints its set bits in the line colour, while a fill mask shows the
// pattern colour on its zero bits.
struct EdgeCase {
  TThxPSEdgePatternClass Class;
  const char* Name;
  int Thickness;
  // Mask length in pixels along the line. Bit 0 is the first pixel: the dotted 0x33 sets pixels 0,
  // 1, 4 and 5 of its 8.
  int Period;
  // Number of mask rows, which Size() answers as its height. It equals Thickness except in the
  // wave, 3 thick with 4 rows of which the last is empty.
  int Height;
  std::vector<std::uint32_t> Masks;  // as they answer: cut to the period
  bool Solid;
};

TEST(PSEdgePatterns, MasksPeriodsAndNames)
{
  const std::vector<EdgeCase> cases = {
    {ThxPSMediumSolidEdgePattern::Instance(), "Medium Solid", 2, 1, 2, {1, 1}, true},
    {ThxPSThickSolidEdgePattern::Instance(), "Thick Solid", 3, 1, 3, {1, 1, 1}, true},
    {ThxPSDottedEdgePattern::Instance(), "Dotted", 1, 8, 1, {0x33}, false},
    {ThxPSDashedEdgePattern::Instance(), "Dashed", 1, 4, 1, {0xE}, false},
    {ThxPSDashDotDotEdgePattern::Instance(), "Dash Dot Dot", 1, 18, 1, {0x3F1C7}, false},
    {ThxPSDashDotEdgePattern::Instance(), "Dash Dot", 1, 18, 1, {0x07FC7}, false},
    {ThxPSSlantedDashDotEdgePattern::Instance(), "Slanted Dash Dot", 2, 18, 2, {0x3EFFE, 0x0F3FF}, false},
    {ThxPSMediumDashDotDotEdgePattern::Instance(), "Medium Dash Dot Dot", 2, 18, 2, {0x3F1C7, 0x3F1C7}, false},
    {ThxPSHairEdgePattern::Instance(), "Hair", 1, 8, 1, {0x55}, false},
    {ThxPSMediumDashDotEdgePattern::Instance(), "Medium Dash Dot", 2, 18, 2, {0x07FC7, 0x07FC7}, false},
    {ThxPSMediumDashedEdgePattern::Instance(), "Medium Dashed", 2, 12, 2, {0x1FF, 0x1FF}, false},
    {ThxPSDoubleLineSolidEdgePattern::Instance(), "Double Line", 3, 8, 3, {0xFF, 0, 0xFF}, false},
    {ThxPSDoubleWaveEdgePattern::Instance(), "", 5, 4, 5, {1, 10, 5, 10, 4}, false},
    {ThxPSHeavyWaveEdgePattern::Instance(), "", 5, 4, 5, {1, 11, 15, 14, 4}, false},
    {ThxPSWaveEdgePattern::Instance(), "", 3, 4, 4, {2, 5, 8, 0}, false},
    {ThxPSLongDashedEdgePattern::Instance(), "", 1, 24, 1, {0x00FFFF}, false},
    {ThxPSThickLongDashedEdgePattern::Instance(), "", 2, 24, 2, {0x00FFFF, 0x00FFFF}, false},
  };
  ASSERT_EQ(hxExcelEdgePatterns().size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const EdgeCase& c = cases[i];
    SCOPED_TRACE(c.Class->ClassName().toStdString());
    EXPECT_EQ(hxExcelEdgePatterns()[i], c.Class) << "registration order";
    EXPECT_EQ(c.Class->Name(), QString::fromUtf8(c.Name));
    EXPECT_EQ(c.Class->Thickness(), c.Thickness);
    EXPECT_EQ(c.Class->Size(), QSize(c.Period, c.Height));
    EXPECT_EQ(c.Class->Solid(), c.Solid);
    EXPECT_EQ(c.Class->RequiredBrushOrigin(), !c.Solid);
    for (int line = 0; line < c.Height; ++line)
      if (!c.Solid) {
        EXPECT_EQ(c.Class->Bits(line), c.Masks[size_t(line)]) << "line " << line;
      }
  }
  // InheritsFrom() relates the pattern classes through their instances: these thick forms descend
  // from their thin ones, while dotted has no tie to solid.
  EXPECT_TRUE(ThxPSThickLongDashedEdgePattern::Instance()->InheritsFrom(ThxPSLongDashedEdgePattern::Instance()));
  EXPECT_TRUE(ThxPSThickSolidEdgePattern::Instance()->InheritsFrom(ThxPSSolidEdgePattern::Instance()));
  EXPECT_FALSE(ThxPSDottedEdgePattern::Instance()->InheritsFrom(ThxPSSolidEdgePattern::Instance()));
  // Registered after the platform's solid kind, found by class name.
  EXPECT_EQ(hxPSEdgePatternsRepository().FindByClassName(QStringLiteral("ThxPSHairEdgePattern")),
            ThxPSHairEdgePattern::Instance());
  // The plain solid pattern has no row in the table above. It takes position 0 here, which moves
  // Medium Solid, first in hxExcelEdgePatterns(), to position 1.
  EXPECT_EQ(hxPSEdgePatternsRepository().IndexOf(ThxPSSolidEdgePattern::Instance()), 0);
  EXPECT_EQ(hxPSEdgePatternsRepository().IndexOf(ThxPSMediumSolidEdgePattern::Instance()), 1);
}

TEST(PSFillPatterns, RowsNamesAndPatternPixels)
{
  struct FillCase {
    TThxPSFillPatternClass Class;
    const char* Name;
    // Rows 4 to 7 repeat these four. Each value holds its 8 pixels twice, as 0x1111 is 0x11 and
    // 0x11.
    std::array<std::uint16_t, 4> FirstRows;
    // Zero bits in the 8 x 8 square: for 75% Gray each row, 0x11 or 0x44, has 6 of them, and 8
    // rows make 48.
    int PatternPixels;  // of 64
  };
  const std::vector<FillCase> cases = {
    {ThxPSGray75FillPattern::Instance(), "75% Gray", {0x1111, 0x4444, 0x1111, 0x4444}, 48},
    {ThxPSGray25FillPattern::Instance(), "25% Gray", {0xEEEE, 0xBBBB, 0xEEEE, 0xBBBB}, 16},
    {ThxPSGray125FillPattern::Instance(), "12.5% Gray", {0xFFFF, 0xEEEE, 0xFFFF, 0xBBBB}, 8},
    {ThxPSGray625FillPattern::Instance(), "6.25% Gray", {0xFFFF, 0xFBFB, 0xFFFF, 0xBFBF}, 4},
    {ThxPSHorizontalStripeFillPattern::Instance(), "Horizontal Stripe", {0, 0, 0xFFFF, 0xFFFF}, 32},
    {ThxPSVerticalStripeFillPattern::Instance(), "Vertical Stripe", {0x9999, 0x9999, 0x9999, 0x9999}, 32},
    {ThxPSReverseDiagonalStripeFillPattern::Instance(), "Reverse Diagonal Stripe", {0xCCCC, 0x6666, 0x3333, 0x9999}, 32},
    {ThxPSDiagonalStripeFillPattern::Instance(), "Diagonal Stripe", {0xCCCC, 0x9999, 0x3333, 0x6666}, 32},
    {ThxPSDiagonalCrossHatchFillPattern::Instance(), "Diagonal Cross Hatch", {0xCCCC, 0xCCCC, 0x3333, 0x3333}, 32},
    {ThxPSThickCrossHatchFillPattern::Instance(), "Thick Cross Hatch", {0xCCCC, 0, 0x3333, 0}, 48},
    {ThxPSThinHorizontalStripeFillPattern::Instance(), "Thin Horizontal Stripe", {0, 0xFFFF, 0xFFFF, 0xFFFF}, 16},
    {ThxPSThinVerticalStripeFillPattern::Instance(), "Thin Vertical Stripe", {0xBBBB, 0xBBBB, 0xBBBB, 0xBBBB}, 16},
    {ThxPSThinReverseDiagonalStripeFillPattern::Instance(), "Thin Reverse Diagonal Stripe", {0xDDDD, 0xEEEE, 0x7777, 0xBBBB}, 16},
    {ThxPSThinDiagonalStripeFillPattern::Instance(), "Thin Diagonal Stripe", {0xEEEE, 0xDDDD, 0xBBBB, 0x7777}, 16},
    {ThxPSThinHorizontalCrossHatchFillPattern::Instance(), "Thin Horizontal Cross Hatch", {0, 0xBBBB, 0xBBBB, 0xBBBB}, 28},
    {ThxPSThinDiagonalCrossHatchFillPattern::Instance(), "Thin Diagonal Cross Hatch", {0xBBBB, 0x5555, 0xEEEE, 0x5555}, 24},
  };
  ASSERT_EQ(hxExcelFillPatterns().size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const FillCase& c = cases[i];
    SCOPED_TRACE(c.Class->ClassName().toStdString());
    EXPECT_EQ(hxExcelFillPatterns()[i], c.Class);
    EXPECT_EQ(c.Class->Name(), QString::fromUtf8(c.Name));
    EXPECT_EQ(c.Class->Dimensions(), QSize(8, 8));
    for (int row = 0; row < 8; ++row) EXPECT_EQ(c.Class->Bits(row), c.FirstRows[size_t(row % 4)]) << "row " << row;
    EXPECT_EQ(c.Class->PatternPixelCount(), c.PatternPixels);
  }
  // This class is not among those of hxExcelFillPatterns(), so it is counted on its own: half of
  // the 64 pixels.
  EXPECT_EQ(ThxPSGray50FillPattern::Instance()->PatternPixelCount(), 32);
}

// A canvas on a white image at one unit per pixel.
struct CanvasFixture {
  // The order of these members matters: the painter opens on the image and the canvas on the
  // painter, and destruction in reverse closes the painter while its image still exists.
  QImage Image;
  QPainter Painter;
  ThxPSReportRenderCanvas Canvas;
  explicit CanvasFixture(int AWidth, int AHeight)
    : Image(MakeImage(AWidth, AHeight)), Painter(&Image), Canvas(Painter)
  {
  }
  // Static, so that it can run in the initializer list before any member exists. The fill is
  // needed because a new QImage has undefined pixels.
  static QImage MakeImage(int AWidth, int AHeight)
  {
    QImage image(AWidth, AHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
  }
  bool Black(int X, int Y) const { return Image.pixel(X, Y) == qRgb(0, 0, 0); }
};

TEST(PSEdgePatterns, DottedBorderPaintsItsPeriodAlongBothOrientations)
{
  CanvasFixture f(24, 24);
  // A top border over 20 pixels from x = 2, and a left border down 20 pixels from y = 3.
  f.Canvas.FillEdge(TRect(2, 0, 22, 1), clWhite, clBlack, false, ThxPSDottedEdgePattern::Instance(), 1);
  // The fourth argument is true for a vertical line. The period starts at the rectangle's own
  // edge, here y = 3, and not at the image's origin.
  f.Canvas.FillEdge(TRect(0, 3, 1, 23), clWhite, clBlack, true, ThxPSDottedEdgePattern::Instance(), 1);
  f.Painter.end();
  std::vector<int> top, left;
  for (int i = 0; i < 20; ++i) {
    if (f.Black(2 + i, 0)) top.push_back(i);
    if (f.Black(0, 3 + i)) left.push_back(i);
  }
  // Two whole periods of 8 and half of a third fit in 20 pixels, so 16 and 17 are the last set
  // ones.
  const std::vector<int> expected = {0, 1, 4, 5, 8, 9, 12, 13, 16, 17};
  EXPECT_EQ(top, expected);
  EXPECT_EQ(left, expected);
}

TEST(PSEdgePatterns, DoubleLineKeepsItsMiddleLineInTheBackground)
{
  CanvasFixture f(12, 12);
  // The middle mask row is 0, and its pixels must take the background colour. Red on a white image
  // tells painted background from pixels left alone.
  f.Canvas.FillEdge(TRect(0, 0, 10, 3), clRed, clBlack, false, ThxPSDoubleLineSolidEdgePattern::Instance(), 1);
  f.Canvas.FillEdge(TRect(0, 4, 3, 12), clRed, clBlack, true, ThxPSDoubleLineSolidEdgePattern::Instance(), 1);
  f.Painter.end();
  for (int x = 0; x < 10; ++x) {
    EXPECT_TRUE(f.Black(x, 0));
    EXPECT_EQ(f.Image.pixel(x, 1), qRgb(255, 0, 0));
    EXPECT_TRUE(f.Black(x, 2));
  }
  for (int y = 4; y < 12; ++y) {
    EXPECT_TRUE(f.Black(0, y));
    EXPECT_EQ(f.Image.pixel(1, y), qRgb(255, 0, 0));
    EXPECT_TRUE(f.Black(2, y));
  }
}

TEST(PSEdgePatterns, PatternScalesWithTheLineThickness)
{
  // Two units per line: the dotted period becomes 16 pixels, two lines thick.
  CanvasFixture f(32, 4);
  f.Canvas.FillEdge(TRect(0, 0, 32, 2), clWhite, clBlack, false, ThxPSDottedEdgePattern::Instance(), 2);
  f.Painter.end();
  for (int x = 0; x < 32; ++x) {
    // Two pixels make one mask bit: x = 0 to 3 fall on bits 0 and 1 and are set, x = 4 to 7 on
    // bits 2 and 3 and are not.
    const bool set = (x / 2) % 4 < 2;
    EXPECT_EQ(f.Black(x, 0), set) << x;
    EXPECT_EQ(f.Black(x, 1), set) << x;
  }
}

TEST(PSFillPatterns, CanvasFillShowsThePatternColourOnTheZeroBits)
{
  for (auto [pattern, expected] : {std::pair{TThxPSFillPatternClass(ThxPSGray125FillPattern::Instance()), 8},
                                   std::pair{TThxPSFillPatternClass(ThxPSGray75FillPattern::Instance()), 48}}) {
    CanvasFixture f(16, 16);
    f.Canvas.FillRectEx(TRect(0, 0, 16, 16), clWhite, clBlack, pattern);
    f.Painter.end();
    int count = 0;
    // Counts a single 8 x 8 period of the 16 x 16 fill, so that the number is comparable with
    // PatternPixelCount().
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) count += f.Black(x, y);
    EXPECT_EQ(count, expected) << pattern->ClassName().toStdString();
  }
}

}  // namespace
