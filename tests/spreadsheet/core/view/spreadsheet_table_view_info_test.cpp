#include "tests/spreadsheet/core/view/view_test_support.h"

#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/foundation/spreadsheet_references.h"

// An 800 x 600 control with a default sheet: the client area is what the scroll bars and the
// tab strip leave.
TEST_F(ViewFixture, DefaultSheetHeaderSizesAndVisibleCells)
{
  ThxSpreadSheetTableViewInfo& layout = Layout();
  const TRect client = Book().ClientBounds();
  ASSERT_GT(client.Width(), 700);
  ThxLookAndFeelPainter& painter = hxLookAndFeelPainter();
  // The row header is wide enough for "100" plus 4 pixels.
  EXPECT_EQ(layout.HeaderSize().width(), painter.ScaledHeaderWidth(layout.HeaderFont(), QStringLiteral("100")) + 4);
  EXPECT_EQ(layout.CellsArea().Left, layout.HeaderSize().width());
  EXPECT_EQ(layout.CellsArea().Top, layout.HeaderSize().height());
  // 85-pixel columns and 20-pixel rows, partly visible ones included in VisibleCells.
  const int width = client.Width() - layout.HeaderSize().width();
  const int height = client.Height() - layout.HeaderSize().height();
  EXPECT_EQ(layout.VisibleCells().Left, 0);
  EXPECT_EQ(layout.VisibleCells().Top, 0);
  EXPECT_EQ(layout.VisibleCells().Right, (width - 1) / 85);
  EXPECT_EQ(layout.VisibleCells().Bottom, (height - 1) / 20);
  EXPECT_EQ(layout.VisibleColumnCount(), width / 85);
  EXPECT_EQ(layout.VisibleRowCount(), height / 20);
  EXPECT_EQ(Sheet().RightColumn(), width / 85 - 1);
  EXPECT_EQ(Sheet().BottomRow(), height / 20 - 1);
  EXPECT_EQ(layout.GetPaneCount(), 1);
}

TEST_F(ViewFixture, RowHeaderGrowsWithTheDigitsOfTheLastVisibleRow)
{
  const int narrow = Layout().HeaderSize().width();
  Sheet().SetTopRow(1000000);
  EXPECT_EQ(Sheet().TopRow(), 1000000);
  const int wide = Layout().HeaderSize().width();
  EXPECT_GT(wide, narrow);
  ThxLookAndFeelPainter& painter = hxLookAndFeelPainter();
  const QString lastShown = QString::number(Layout().VisibleCells().Bottom + 1);
  EXPECT_GE(wide, painter.ScaledHeaderWidth(Layout().HeaderFont(), lastShown) + 4);
}

TEST_F(ViewFixture, PanesFollowTheFrozenRowsAndColumns)
{
  struct Case {
    int Row, Column, Panes;
  };
  for (const Case c : {Case{-1, -1, 1}, Case{2, -1, 2}, Case{-1, 1, 2}, Case{2, 1, 4}}) {
    Sheet().FreezePanes(c.Row, c.Column);
    ThxSpreadSheetTableViewInfo& layout = Layout();
    EXPECT_EQ(layout.GetPaneCount(), c.Panes) << c.Row << "," << c.Column;
    // One separator per frozen axis, each FrozenPaneSeparatorWidth wide.
    EXPECT_EQ(layout.BackgroundCells().Count(), (c.Row >= 0 ? 1 : 0) + (c.Column >= 0 ? 1 : 0));
    if (c.Column >= 0) EXPECT_EQ(layout.FrozenColumnSeparatorPosition(), layout.CellsArea().Left + 85 * (c.Column + 1));
    if (c.Row >= 0) EXPECT_EQ(layout.FrozenRowSeparatorPosition(), layout.CellsArea().Top + 20 * (c.Row + 1));
  }
}

TEST_F(ViewFixture, PointsMapToCells)
{
  ThxSpreadSheetTableViewInfo& layout = Layout();
  const int left = layout.CellsArea().Left, top = layout.CellsArea().Top;
  struct Case {
    TPoint P;
    int Row, Column;
  };
  // A point on the boundary between two columns (rows) belongs to the left (upper) one.
  for (const Case c : {Case{{left + 10, top + 5}, 0, 0}, Case{{left + 85, top + 20}, 0, 0}, Case{{left + 86, top + 21}, 1, 1},
                       Case{{left + 3 * 85 + 1, top + 2 * 20 + 1}, 2, 3}}) {
    int row = -1, column = -1;
    EXPECT_TRUE(layout.GetCellAtPoint(c.P, row, column));
    EXPECT_EQ(row, c.Row) << c.P.X << "," << c.P.Y;
    EXPECT_EQ(column, c.Column) << c.P.X << "," << c.P.Y;
  }
  // Right of the last visible column: the last column touched by the cells area.
  int row = -1, column = -1;
  layout.GetCellAtPoint(TPoint(layout.Bounds().Right + 50, top + 5), row, column);
  EXPECT_EQ(column, layout.VisibleCells().Right);
  // Only the visible area, no nearest cell: a point on the headers gives nothing.
  EXPECT_FALSE(layout.GetCellAtPoint(TPoint(5, 5), row, column, false, true));
  EXPECT_EQ(row, -1);
}

TEST_F(ViewFixture, ScrollingClampsToTheLastRowAndColumnEvenWithFrozenPanes)
{
  for (const bool frozen : {false, true}) {
    Sheet().FreezePanes(frozen ? 3 : -1, frozen ? 2 : -1);
    ThxSpreadSheetTableViewInfo& layout = Layout();
    layout.SetFirstScrollableColumn(1000000);
    layout.SetFirstScrollableRow(100000000);
    layout.Validate();
    EXPECT_EQ(layout.FirstScrollableColumn(), hxSpreadSheetMaxColumnIndex);
    EXPECT_EQ(layout.FirstScrollableRow(), hxSpreadSheetMaxRowIndex);
    layout.SetFirstScrollableColumn(-5);
    layout.Validate();
    EXPECT_EQ(layout.FirstScrollableColumn(), frozen ? 3 : 0);
    // Every cell can be made visible, the last one included.
    EXPECT_TRUE(Sheet().MakeVisible(hxSpreadSheetMaxRowIndex, hxSpreadSheetMaxColumnIndex));
    EXPECT_TRUE(Sheet().MakeVisible(500, 300));
    EXPECT_LE(layout.FirstScrollableRow(), 500);
    EXPECT_GE(layout.LastVisibleRow(), 500);
  }
}

TEST_F(ViewFixture, ScrollBarCodesMoveTheFirstScrollableRow)
{
  ThxSpreadSheetTableViewInfo& layout = Layout();
  int pos = 0;
  layout.Scroll(Qt::Vertical, scLineDown, pos);
  EXPECT_EQ(layout.FirstScrollableRow(), 1);
  EXPECT_EQ(pos, 1);
  Sheet().Rows().CreateItem(2)->SetVisible(false);
  layout.Scroll(Qt::Vertical, scLineDown, pos);
  EXPECT_EQ(layout.FirstScrollableRow(), 3);  // the hidden row is skipped
  const int page = layout.VisibleRowCount();
  layout.Scroll(Qt::Vertical, scPageDown, pos);
  EXPECT_EQ(layout.FirstScrollableRow(), 3 + page);
  pos = 40;
  layout.Scroll(Qt::Vertical, scTrack, pos);
  EXPECT_EQ(layout.FirstScrollableRow(), 40);
  EXPECT_EQ(pos, 40);
}

TEST_F(ViewFixture, HitTestsWaitForAPendingLayout)
{
  ThxSpreadSheetTableViewInfo& layout = Layout();
  ThxSpreadSheetHitTest hitTest;
  hitTest.SetHitPoint(TPoint(layout.CellsArea().Left + 10, layout.CellsArea().Top + 10));
  layout.InitHitTest(hitTest);
  EXPECT_TRUE(hitTest.GetHitCode(hcCell));
  layout.SetIsDirty(true);
  layout.InitHitTest(hitTest);
  EXPECT_EQ(hitTest.HitObject(), nullptr);
  EXPECT_EQ(hitTest.HitCodes(), 0);
}
