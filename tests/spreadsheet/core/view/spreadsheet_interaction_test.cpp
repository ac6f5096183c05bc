/*
 * Drives the spreadsheet widget with synthetic mouse events and checks the model afterwards:
 * column and row sizes, sheet order and activation, outline groups and tab scrolling. The usual
 * path is to prepare the sheet or book, bring the layout up to date, take a target rectangle from
 * the view info, send events to it and read the result back. Rectangles come from the current
 * layout, so they have to be taken after the changes that move their targets.
 */
#include "tests/spreadsheet/core/view/view_test_support.h"

#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"
#include "spreadsheet/foundation/spreadsheet_references.h"

#include <QApplication>
#include <QMouseEvent>
#include <QThread>

namespace {

// Sends one event synchronously, so its effects are there when the call returns. AAt is in the
// widget's own coordinates. As Qt expects, a move names no button of its own, and AButtons is the
// state after the event, which is why releases pass Qt::NoButton.
void Mouse(QWidget& AWidget, QEvent::Type AType, QPoint AAt, Qt::MouseButtons AButtons = Qt::LeftButton)
{
  QMouseEvent event(AType, QPointF(AAt), AWidget.mapToGlobal(QPointF(AAt)), AType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    AButtons, Qt::NoModifier);
  QApplication::sendEvent(&AWidget, &event);
}

// Moves in two steps, by way of the midpoint, so the widget sees a drag under way before the
// pointer reaches its goal. The release comes at the goal itself.
void Drag(QWidget& AWidget, QPoint AFrom, QPoint ATo)
{
  Mouse(AWidget, QEvent::MouseButtonPress, AFrom);
  Mouse(AWidget, QEvent::MouseMove, (AFrom + ATo) / 2);
  Mouse(AWidget, QEvent::MouseMove, ATo);
  Mouse(AWidget, QEvent::MouseButtonRelease, ATo, Qt::NoButton);
}

} // namespace

TEST_F(ViewFixture, DraggingAColumnEdgeResizesItAtAnyZoom)
{
  struct Case {
    int Zoom, Move, Width;
  };
  // Mouse moves are in widget pixels, widths in unzoomed ones: at 200% a move of 20 adds 10, so 85
  // becomes 95. A move of -200 would give -115, and the width stops at 0.
  for (const Case c : {Case{100, 30, 115}, Case{200, 20, 95}, Case{100, -200, 0}}) {
    // Each case starts again from 85, since the one before has resized the column.
    Sheet().Columns().CreateItem(1)->SetSize(85);
    Sheet().Options().SetZoomFactor(c.Zoom);
    ThxSpreadSheetTableViewInfo& layout = Layout();
    const TRect header = layout.ContentRectToScreenRect(layout.GetCellBounds(0, 1));
    // The layout's rectangles are unzoomed, so the edge and the header's height are scaled to
    // widget pixels before the mouse is placed.
    const int edge = (header.Right + 1) * c.Zoom / 100;
    const int y = (layout.CellsArea().Top - 5) * c.Zoom / 100;
    Drag(*Widget, QPoint(edge - 1, y), QPoint(edge - 1 + c.Move, y));
    EXPECT_EQ(Sheet().Columns().GetItemSize(1), c.Width) << c.Zoom << " " << c.Move;
  }
  // Shrinking past the start hides the column and carries the rest to the one before.
  EXPECT_FALSE(Sheet().Columns().IsItemVisible(1));
  EXPECT_LT(Sheet().Columns().GetItemSize(0), 85);
}

TEST_F(ViewFixture, ResizingWithTheWholeSheetSelectedChangesTheDefaultSize)
{
  Sheet().Rows().CreateItem(5)->SetSize(40);
  // Must come before the drag: it is the selection of the whole sheet that turns the resizing of
  // one row into a new default.
  Sheet().Selection().SelectAll();
  ThxSpreadSheetTableViewInfo& layout = Layout();
  const TRect row = layout.ContentRectToScreenRect(layout.GetCellBounds(1, 0));
  const int x = layout.CellsArea().Left - 10;
  Drag(*Widget, QPoint(x, row.Bottom), QPoint(x, row.Bottom + 10));
  EXPECT_EQ(Sheet().Rows().DefaultSize(), 30);
  // Row 5 had a size of its own, 40, and loses it to the new default; row 1000 was never touched
  // and follows the default too.
  EXPECT_EQ(Sheet().Rows().GetItemSize(5), 30);
  EXPECT_EQ(Sheet().Rows().GetItemSize(1000), 30);
}

TEST_F(ViewFixture, TabsActivateAddAndReorderSheets)
{
  Book().AddSheet(QStringLiteral("Second"));
  // The tabs are laid out again here, so that the added sheet has a tab to be found.
  Widget->UpdateGeometry();
  ThxSpreadSheetPageControl& tabs = Widget->PageControl();
  ThxSpreadSheetPageControlCellViewInfo* second = tabs.TabOf(Book().Sheet(1));
  ASSERT_NE(second, nullptr);
  const TRect b = second->BoundsRaw();
  Mouse(*Widget, QEvent::MouseButtonPress, QPoint(b.Left + 5, b.Top + 5));
  Mouse(*Widget, QEvent::MouseButtonRelease, QPoint(b.Left + 5, b.Top + 5), Qt::NoButton);
  EXPECT_EQ(Book().ActiveSheetIndex(), 1);
  // Dragging "Second" onto the left half of "Sheet1" moves it to the front.
  const TRect first = tabs.TabOf(Book().Sheet(0))->BoundsRaw();
  Drag(*Widget, QPoint(b.Left + 5, b.Top + 5), QPoint(first.Left + 3, first.Top + 5));
  EXPECT_EQ(Book().Sheet(0)->Caption(), QStringLiteral("Second"));
  // The New button adds a sheet and activates it.
  ThxSpreadSheetPageControlCellViewInfo* newButton = nullptr;
  // The list mixes tabs and buttons, so Kind is tested before ButtonType is given a meaning.
  for (int i = 0; i < tabs.Cells().Count(); ++i) {
    auto* cell = static_cast<ThxSpreadSheetPageControlCellViewInfo*>(tabs.Cells().Item(i));
    if (cell->Kind() == ThxSpreadSheetPageControlCellViewInfo::kButton && cell->ButtonType == sspcbNew) newButton = cell;
  }
  ASSERT_NE(newButton, nullptr);
  const TRect n = newButton->BoundsRaw();
  Mouse(*Widget, QEvent::MouseButtonPress, QPoint(n.Left + 5, n.Top + 5));
  Mouse(*Widget, QEvent::MouseButtonRelease, QPoint(n.Left + 5, n.Top + 5), Qt::NoButton);
  EXPECT_EQ(Book().SheetCount(), 3);
  // The number in the caption is not the sheet's position: this is the third sheet, beside
  // "Second" and "Sheet1".
  EXPECT_EQ(Book().ActiveSheet()->Caption(), QStringLiteral("Sheet2"));
  // With every tab showing, the scroll buttons are disabled.
  for (int i = 0; i < tabs.Cells().Count(); ++i) {
    auto* cell = static_cast<ThxSpreadSheetPageControlCellViewInfo*>(tabs.Cells().Item(i));
    if (cell->Kind() == ThxSpreadSheetPageControlCellViewInfo::kButton && cell->ButtonType != sspcbNew)
      EXPECT_EQ(cell->State(), kxbsDisabled);
  }
}

TEST_F(ViewFixture, ProtectedStructureDisablesTheNewButton)
{
  // Set before the geometry is updated, as the button's state is read from the cells of that
  // layout.
  Book().OptionsBehavior().SetProtected(true);
  Widget->UpdateGeometry();
  ThxSpreadSheetPageControl& tabs = Widget->PageControl();
  for (int i = 0; i < tabs.Cells().Count(); ++i) {
    auto* cell = static_cast<ThxSpreadSheetPageControlCellViewInfo*>(tabs.Cells().Item(i));
    if (cell->Kind() == ThxSpreadSheetPageControlCellViewInfo::kButton && cell->ButtonType == sspcbNew)
      EXPECT_EQ(cell->State(), kxbsDisabled);
  }
}

TEST_F(ViewFixture, OutlineGroupsGetAnAreaWithButtons)
{
  const int plainTop = Layout().CellsArea().Top;
  Sheet().Columns().Groups().Add(1, 3);
  ThxSpreadSheetTableViewInfo& layout = Layout();
  ASSERT_NE(layout.GroupingAreaTop(), nullptr);
  EXPECT_EQ(layout.GroupingAreaLeft(), nullptr);
  // The outline area takes its room from the top: the cells move down by exactly its measured
  // size.
  EXPECT_EQ(layout.CellsArea().Top, plainTop + layout.GroupingAreaTop()->MeasureSize());
  // One group and two level buttons ("1" and "2").
  ThxSpreadSheetCellViewInfoList& cells = layout.GroupingAreaTop()->Cells();
  // Item(0) is cast to a group without a check, so the test depends on the group coming before the
  // level buttons.
  ASSERT_EQ(cells.Count(), 3);
  auto* group = static_cast<ThxSpreadSheetTableViewGroupViewInfo*>(cells.Item(0));
  const TRect button = group->ExpandButtonRect();
  Picture("outline");
  // Clicking the expand button collapses the group: its columns hide.
  Mouse(*Widget, QEvent::MouseButtonPress, QPoint((button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2));
  Mouse(*Widget, QEvent::MouseButtonRelease, QPoint((button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2), Qt::NoButton);
  // Column 2 lies inside the group, which spans columns 1 to 3.
  EXPECT_FALSE(Sheet().Columns().IsItemVisible(2));
}

TEST_F(ViewFixture, ACollapsedGroupShowsItsButtonBesideTheSummaryRowAndAClickExpandsIt)
{
  // Rows 2-11 grouped and collapsed: the "+" stands beside row 12, and clicking it shows them again.
  Sheet().Rows().Groups().Add(1, 10);
  Sheet().Rows().Groups().Root().Items(0)->SetExpanded(false);
  ASSERT_FALSE(Sheet().Rows().IsItemVisible(5));
  ThxSpreadSheetTableViewInfo& layout = Layout();
  ASSERT_NE(layout.GroupingAreaLeft(), nullptr);
  ThxSpreadSheetTableViewGroupViewInfo* group = nullptr;
  ThxSpreadSheetCellViewInfoList& cells = layout.GroupingAreaLeft()->Cells();
  // Level buttons share the list and fail the cast; a group item whose expand button has no height
  // is passed over, as it offers nothing to click.
  for (int i = 0; i < cells.Count(); ++i)
    if (auto* item = dynamic_cast<ThxSpreadSheetTableViewGroupViewInfo*>(cells.Item(i)); item && item->ExpandButtonRect().Height() > 0)
      group = item;
  ASSERT_NE(group, nullptr);
  const TRect button = group->ExpandButtonRect();
  const TRect summary = CellRect(11, 0);
  const int middle = (button.Top + button.Bottom) / 2;
  // The button's middle may lie up to 2 pixels outside row 12, whose index is 11.
  EXPECT_GE(middle, summary.Top - 2);
  EXPECT_LE(middle, summary.Bottom + 2);
  Picture("collapsed_outline");
  const QPoint at((button.Left + button.Right) / 2, middle);
  Mouse(*Widget, QEvent::MouseButtonPress, at);
  Mouse(*Widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
  EXPECT_TRUE(Sheet().Rows().IsItemVisible(5));
  // The group's own flag is checked as well as the row, since the click has to change the state
  // that hides the rows.
  EXPECT_TRUE(Sheet().Rows().Groups().Root().Items(0)->Expanded());
}

TEST_F(ViewFixture, TabsScrollWithTheButtonsAndWhileATabIsDraggedToTheEdge)
{
  for (int i = 0; i < 30; ++i) Book().AddSheet();
  Widget->UpdateGeometry();
  ThxSpreadSheetPageControl& tabs = Widget->PageControl();
  // Scrolling can only be tested if the tabs overflow: the last one in view must come before the
  // last visible sheet.
  ASSERT_LT(tabs.LastVisiblePageIndex(), Book().VisibleSheetCount() - 1);
  // Searches the cells afresh at each call, so a state is read from the current layout. Gives
  // nullptr when there is no such button.
  auto button = [&](ThxSpreadSheetPageControlButton AType) -> ThxSpreadSheetPageControlCellViewInfo* {
    for (int i = 0; i < tabs.Cells().Count(); ++i) {
      auto* cell = static_cast<ThxSpreadSheetPageControlCellViewInfo*>(tabs.Cells().Item(i));
      if (cell->Kind() == ThxSpreadSheetPageControlCellViewInfo::kButton && cell->ButtonType == AType) return cell;
    }
    return nullptr;
  };
  ASSERT_NE(button(sspcbNext), nullptr);
  EXPECT_EQ(button(sspcbPrev)->State(), kxbsDisabled);
  EXPECT_NE(button(sspcbNext)->State(), kxbsDisabled);
  const TRect next = button(sspcbNext)->BoundsRaw();
  Mouse(*Widget, QEvent::MouseButtonPress, QPoint(next.Left + 3, next.Top + 3));
  Mouse(*Widget, QEvent::MouseButtonRelease, QPoint(next.Left + 3, next.Top + 3), Qt::NoButton);
  // One click moves the tabs on by one page, from index 0 to 1.
  EXPECT_EQ(tabs.FirstVisiblePageIndex(), 1);
  // A dragged tab held over the right end scrolls the tabs on.
  const TRect first = tabs.TabOf(tabs.GetVisiblePage(1))->BoundsRaw();
  Mouse(*Widget, QEvent::MouseButtonPress, QPoint(first.Left + 4, first.Top + 4));
  const QPoint edge(tabs.RightScrollArea().Left + 5, first.Top + 4);
  Mouse(*Widget, QEvent::MouseMove, edge);
  // The button stays down while the pointer rests. processEvents returns once nothing is pending,
  // so the sleeps are what let time pass: ten rounds give at least 300 ms for the repeated
  // scrolling.
  for (int i = 0; i < 10; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
    QThread::msleep(30);
  }
  // Handles what fell due during the last sleep.
  QCoreApplication::processEvents();
  // The drag began at index 1, so more than 2 means at least two further steps, not a single one.
  EXPECT_GT(tabs.FirstVisiblePageIndex(), 2);
  Mouse(*Widget, QEvent::MouseButtonRelease, edge, Qt::NoButton);
}
