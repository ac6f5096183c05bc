// The spreadsheet's report items: corner joins of differing borders, slanted double lines, the data
// bar, the clip next to the headings, the connection line's arrow head and the items in a report
// stream of each version.
#include "printing/spreadsheet/ps_spreadsheet_report_cells.h"

#include "printing/excel_edge_patterns.h"
#include "printing/excel_fill_patterns.h"
#include "printing/ps_report_stream.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

// A 3 x 3 grid of 20 x 20 items in the body rows.
struct TGrid {
  ThxReportCells Cells;
  ThxPSGridCellsAdapter Adapter;
  TGrid()
  {
    for (int r = 0; r < 3; ++r) {
      ThxReportCell* row = Cells.Cells().AddCell();
      row->BoundsRect = TRect(0, r * 20, 60, r * 20 + 20);
      for (int c = 0; c < 3; ++c) {
        auto* item = row->AddDataItem<ThxReportCellSSString>();
        item->BoundsRect = TRect(c * 20, 0, c * 20 + 20, 20);
        item->CellSides = {};
        item->Transparent = true;
      }
    }
    Adapter.SetReportCells(&Cells);
  }
  ThxReportCellSSString& At(int ACol, int ARow) { return *Adapter.GetCell(ACol, ARow); }
  void SetBorder(int ACol, int ARow, TkxBorder ASide, TThxPSEdgePatternClass APattern, TColor AColor)
  {
    ThxReportCellSSString& item = At(ACol, ARow);
    item.CellSides += ASide;
    item.Borders[ASide] = ThxPSCellBorder{AColor, APattern};
  }
};

QImage Paint(ThxReportCellBaseSSString& AItem, const TRect& R, TdxDrawStage AStage)
{
  QImage image(60, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  ThxPSReportRenderCanvas canvas(painter);
  canvas.SetCanvasExts(TPoint(60, 40), TRect(0, 0, 60, 40));
  AItem.Draw(canvas, R, AStage, 1);
  painter.end();
  return image;
}

}  // namespace

TEST(SpreadSheetReportCells, CornerContestsShortenTheLosingSides)
{
  const auto thin = ThxPSSolidEdgePattern::Instance();
  const auto thick = ThxPSThickSolidEdgePattern::Instance();
  struct TCase {
    const char* Name;
    TColor TopColor, RightColor;
    TThxPSEdgePatternClass Top, Right;
    int TopSub, RightSub;  // the top side's sub at its right end, the right side's at its top end
  };
  // The centre item's top and right meet at its top-right corner.
  const std::vector<TCase> cases = {
    {"thin and thick of one colour: not contested", clBlack, clBlack, thin, thick, 0, 0},
    // The right side loses: shortened by the thick top's inner jut (2) and outer jut (1).
    {"red thick against black thin: the thicker wins", clRed, clBlack, thick, thin, 0, 3},
    {"equal thickness: the darker wins", clBlack, hxRGB(200, 200, 200), thin, thin, 0, 1},
    // The darker right arm is met first in the right neighbour's place (the item's own right stands
    // in for it): a neighbour's arm wins, so both of the item's sides give way.
    {"equal thickness, the darker on the right", hxRGB(200, 200, 200), clBlack, thin, thin, 1, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TGrid grid;
    grid.SetBorder(1, 1, bTop, c.Top, c.TopColor);
    grid.SetBorder(1, 1, bRight, c.Right, c.RightColor);
    ThxReportCellSSString& item = grid.At(1, 1);
    item.CalculateBorderJoins(grid.Adapter);
    EXPECT_EQ(item.BorderSub(bTop, cbsBottomRight), c.TopSub);
    EXPECT_EQ(item.BorderSub(bRight, cbsTopLeft), c.RightSub);
  }
  EXPECT_NEAR(hxPSColorBrightness(clRed), 0.3 * 255, 1e-9);
  EXPECT_NEAR(hxPSColorBrightness(hxRGB(0, 0x82, 0)), 0.587 * 0x82, 1e-9);
}

TEST(SpreadSheetReportCells, MeetingDoubleLinesAreSlantedAndPaintADiagonal)
{
  const auto twice = ThxPSDoubleLineSolidEdgePattern::Instance();
  TGrid grid;
  grid.SetBorder(1, 1, bBottom, twice, clBlack);
  grid.SetBorder(1, 1, bRight, twice, clBlack);
  ThxReportCellSSString& item = grid.At(1, 1);
  item.CalculateBorderJoins(grid.Adapter);
  // The bottom band's inner right corner and the right band's inner bottom corner.
  EXPECT_TRUE(item.BorderSlant(bBottom, cbcTopRight));
  EXPECT_TRUE(item.BorderSlant(bRight, cbcBottomLeft));
  EXPECT_FALSE(item.BorderSlant(bBottom, cbcTopLeft));
  EXPECT_FALSE(item.BorderSlant(bRight, cbcTopLeft));
  const QPolygon band = ThxPSCellPatternsBorderPainter::Instance().GetSlantedBand(item, TRect(20, 39, 41, 42), bBottom, 1);
  EXPECT_EQ(band[1], QPoint(39, 39));  // moved left by two lines
  EXPECT_EQ(band[2], QPoint(41, 42));
}

TEST(SpreadSheetReportCells, DataBarRunsFromItsAxis)
{
  ThxReportCell row(nullptr);
  ThxReportCellSSString item(&row);
  item.BoundsRect = TRect(0, 0, 40, 20);
  item.CellSides = {};
  item.DataBar().Color1 = hxRGB(0, 0, 255);
  item.DataBar().Color2 = hxRGB(255, 0, 0);
  item.DataBar().AxisColor = clBlack;
  item.DataBar().AxisPosition = 0.5f;
  item.DataBar().Position = 0.25f;
  const QImage image = Paint(item, TRect(0, 0, 40, 20), dsBackground);
  // The axis at x = 20, the bar from 2 + 36 * 0.25 = 11 to 20 in Color2.
  EXPECT_EQ(image.pixel(20, 10), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(15, 10), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(11, 10), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(25, 10), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(15, 1), qRgb(255, 255, 255));  // inset by two lines
}

TEST(SpreadSheetReportCells, ItemsNextToTheHeadingsClipTheirThickBorders)
{
  ThxReportCell row(nullptr);
  ThxReportCellSSString item(&row);
  item.BoundsRect = TRect(10, 10, 40, 30);
  item.CellSides = {bTop};
  item.Borders[bTop] = ThxPSCellBorder{clBlack, ThxPSThickSolidEdgePattern::Instance()};
  const QImage free = Paint(item, item.BoundsRect, dsForeground);
  EXPECT_EQ(free.pixel(20, 9), qRgb(0, 0, 0));  // the thick band juts one line outwards
  item.IsNearMostTop = true;
  item.ClipContent = true;
  const QImage clipped = Paint(item, item.BoundsRect, dsForeground);
  EXPECT_EQ(clipped.pixel(20, 9), qRgb(255, 255, 255));
  EXPECT_EQ(clipped.pixel(20, 10), qRgb(0, 0, 0));
}

TEST(SpreadSheetReportCells, ConnectionLineArrowWings)
{
  ThxReportCellConnectionLine line(nullptr);
  line.SetLinePoint1(QPoint(0, 0));
  line.SetLinePoint2(QPoint(10, 0));
  EXPECT_EQ(line.ArrowPoints()[0], QPoint(4, 4));
  EXPECT_EQ(line.ArrowPoints()[1], QPoint(0, 0));
  EXPECT_EQ(line.ArrowPoints()[2], QPoint(4, -4));
  EXPECT_EQ(line.BoundsRect, TRect(0, 0, 10, 0));
  line.ConvertCoords(2, 1);
  EXPECT_EQ(line.ArrowSize(), 12);
  EXPECT_EQ(line.LinePoint2(), QPoint(20, 0));
}

TEST(SpreadSheetReportCells, ItemsRoundTripThroughTheReportStreamOfEachVersion)
{
  ThxReportCellSSString item(nullptr);
  item.BoundsRect = TRect(10, 0, 74, 20);
  item.Text = QStringLiteral("a & b");
  item.TextAlignX = taRight;
  item.Multiline = true;
  item.Transparent = false;
  item.Color = clRed;
  item.ContentPattern = ThxPSGray25FillPattern::Instance();
  item.CellSides = {bLeft, bBottom};
  item.FontIndex = 3;
  item.Borders[bLeft] = ThxPSCellBorder{clBlue, ThxPSDottedEdgePattern::Instance()};
  item.Borders[bBottom] = ThxPSCellBorder{clRed, ThxPSDoubleLineSolidEdgePattern::Instance()};
  item.SetBorderSlant(bBottom, cbcBottomRight, true);
  item.SetBorderSub(bLeft, cbsBottomRight, 2);
  item.RealCol = 7;
  item.RealRow = 9;
  item.TextExtentLeft = 4;
  item.TextExtentRight = 120;
  item.TextAlignHorzIndent = 9;
  item.IconIndex = 5;
  item.IconSize = 12;
  item.DataBar().Color1 = clBlue;
  item.DataBar().Position = 0.25f;

  // Which of the newer fields a version keeps; the others read back as a new item has them.
  const struct {
    ThxPSVersion Version;
    bool Indent, IconAndBar;
  } cases[] = {{{4, 20140103}, false, false}, {{4, 20140104}, true, false}, {{4, 20150200}, true, true},
               {{3, 20990000}, false, false}, {{5, 0}, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Version.Major << "." << c.Version.Build);
    hxMemoryStream stream;
    ThxPSReportWriter writer(stream, c.Version);
    item.WriteData(writer);
    writer.WriteInteger(0x5EA1);  // what follows the item in the stream
    stream.Seek(0, hxsoBeginning);
    ThxPSReportReader reader(stream, c.Version);
    ThxReportCellSSString copy(nullptr);
    copy.ReadData(reader);
    EXPECT_EQ(reader.ReadInteger(), 0x5EA1);
    EXPECT_EQ(copy.BoundsRect, item.BoundsRect);
    EXPECT_EQ(copy.Text, item.Text);
    EXPECT_EQ(copy.TextAlignX, taRight);
    EXPECT_TRUE(copy.Multiline);
    EXPECT_FALSE(copy.Transparent);
    EXPECT_EQ(copy.Color, clRed);
    EXPECT_EQ(copy.ContentPattern, ThxPSGray25FillPattern::Instance());
    EXPECT_EQ(copy.CellSides, item.CellSides);
    EXPECT_EQ(copy.FontIndex, 3);
    for (TkxBorder side : {bLeft, bTop, bRight, bBottom}) {
      EXPECT_EQ(copy.Borders[side].Color, item.Borders[side].Color) << side;
      EXPECT_EQ(copy.Borders[side].Pattern, item.Borders[side].Pattern) << side;
    }
    EXPECT_EQ(copy.BorderSlants, item.BorderSlants);
    EXPECT_EQ(copy.BorderSubs, item.BorderSubs);
    EXPECT_EQ(copy.RealCol, 7);
    EXPECT_EQ(copy.RealRow, 9);
    EXPECT_EQ(copy.TextExtentLeft, 4);
    EXPECT_EQ(copy.TextExtentRight, 120);
    EXPECT_EQ(copy.TextAlignHorzIndent, c.Indent ? 9 : 0);
    EXPECT_EQ(copy.IconIndex, c.IconAndBar ? 5 : -1);
    EXPECT_EQ(copy.IconSize, c.IconAndBar ? 12 : 16);
    EXPECT_EQ(copy.HasDataBar(), c.IconAndBar);
    if (c.IconAndBar) {
      EXPECT_FLOAT_EQ(copy.DataBar().Position, 0.25f);
    }
  }

  // A connection line reads its points as a change of them: bounds and arrow head follow.
  ThxReportCellConnectionLine line(nullptr);
  line.SetLinePoint1(QPoint(0, 0));
  line.SetLinePoint2(QPoint(10, 0));
  hxMemoryStream stream;
  ThxPSReportWriter writer(stream);
  line.WriteData(writer);
  stream.Seek(0, hxsoBeginning);
  ThxPSReportReader reader(stream);
  ThxReportCellConnectionLine copy(nullptr);
  copy.ReadData(reader);
  EXPECT_EQ(copy.LinePoint2(), QPoint(10, 0));
  EXPECT_EQ(copy.BoundsRect, TRect(0, 0, 10, 0));
  EXPECT_EQ(copy.ArrowPoints()[2], QPoint(4, -4));
}
