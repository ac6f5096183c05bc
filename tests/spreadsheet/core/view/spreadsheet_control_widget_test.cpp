#include "tests/spreadsheet/core/view/view_test_support.h"

#include "spreadsheet/core/model/options/spreadsheet_options.h"

TEST_F(ViewFixture, NewWidgetShowsSheet1WithHeadersTabsAndScrollBars)
{
  EXPECT_EQ(Book().SheetCount(), 1);
  const QImage image = Picture();
  ASSERT_EQ(image.size(), QSize(800, 600));
  ThxSpreadSheetTableViewInfo& layout = Layout();
  // Headers: the corner and the column header row are header-coloured, cells are white.
  const TRect cell = CellRect(0, 0);
  EXPECT_EQ(image.pixel(cell.Left + 10, cell.Top + 10), qRgb(255, 255, 255));
  EXPECT_NE(image.pixel(layout.CellsArea().Left + 10, layout.CellsArea().Top - 5), qRgb(255, 255, 255));
  // The tab bar with Sheet1 sits in the bottom strip, the scroll bars beside it.
  const TRect tabs = Widget->PageControl().Bounds();
  EXPECT_GT(tabs.Width(), 0);
  EXPECT_EQ(tabs.Bottom, 600);
  EXPECT_TRUE(Widget->IsScrollBarVisible(Qt::Vertical));
  EXPECT_TRUE(Widget->IsScrollBarVisible(Qt::Horizontal));
  EXPECT_GT(DarkPixels(image, tabs), 10);
}

TEST_F(ViewFixture, PaintingNeverMarksTheWorkbookModified)
{
  Cell(1, 1)->SetAsFloat(12.5);
  Book().ClearModified();
  const int passes = Layout().CellsVisited();
  Picture();
  Picture();
  EXPECT_FALSE(Book().Modified());
  EXPECT_EQ(Layout().CellsVisited(), passes);
}

TEST_F(ViewFixture, SampleSheetPicture)
{
  Cell(0, 0)->SetAsString(QStringLiteral("A long text that runs over its neighbours"));
  Cell(1, 1)->SetAsFloat(1234.5);
  Cell(2, 0)->SetAsString(QStringLiteral("Left"));
  Cell(3, 2)->SetAsBoolean(true);
  Sheet().Selection().Add(TRect(1, 1, 3, 4));
  Picture("sample");
}
