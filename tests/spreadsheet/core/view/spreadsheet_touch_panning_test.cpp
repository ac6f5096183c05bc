#include "tests/spreadsheet/core/view/view_test_support.h"

#include "spreadsheet/core/model/rows_columns/spreadsheet_table_items.h"
#include "spreadsheet/core/model/sheet/spreadsheet_selection.h"

#include <QInputDevice>
#include <QPointingDevice>
#include <QTest>

namespace {

// The question a new control asks, replaced for one test.
class TouchScreenAnswer {
public:
  explicit TouchScreenAnswer(bool APresent) : FPrevious(ThxControl::SetTouchScreenQuery([APresent] { return APresent; })) {}
  ~TouchScreenAnswer() { ThxControl::SetTouchScreenQuery(FPrevious); }

private:
  ThxControl::TTouchScreenQuery FPrevious;
};

TEST(TouchScreens, ANewControlStartsWithTouchBarsWhenATouchScreenIsPresent)
{
  // Devices made here are not registered: only the list asked about holds them.
  QPointingDevice mouse(QStringLiteral("mouse"), 101, QInputDevice::DeviceType::Mouse, QPointingDevice::PointerType::Generic,
                        QInputDevice::Capability::Position, 1, 3);
  QPointingDevice pad(QStringLiteral("pad"), 102, QInputDevice::DeviceType::TouchPad, QPointingDevice::PointerType::Finger,
                      QInputDevice::Capability::Position, 5, 0);
  QPointingDevice screen(QStringLiteral("screen"), 103, QInputDevice::DeviceType::TouchScreen,
                         QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 10, 0);
  const struct {
    QList<const QInputDevice*> Devices;
    bool Touch;
  } cases[] = {{{}, false}, {{&mouse}, false}, {{&mouse, &pad}, false}, {{&mouse, &screen}, true}, {{nullptr, &screen}, true}};
  for (const auto& c : cases) EXPECT_EQ(ThxControl::HasTouchScreen(c.Devices), c.Touch) << c.Devices.size();

  for (bool present : {true, false}) {
    TouchScreenAnswer answer(present);
    ThxSpreadSheetControlWidget widget;
    widget.resize(800, 600);
    widget.UpdateGeometry();
    EXPECT_EQ(widget.ScrollbarMode(), present ? sbmTouch : sbmClassic);
    // Touch bars lie over the sheet, which keeps the whole width; classic ones take a strip.
    EXPECT_EQ(widget.SpreadSheet().ClientBounds().Right == 800, present);
    EXPECT_EQ(widget.ScrollBar(Qt::Vertical)->isHidden(), present);
  }
  // A registered touch screen is found among the application's devices.
  hxTestTouchScreen();
  EXPECT_TRUE(ThxControl::HasTouchScreen(QInputDevice::devices()));
}

class TouchPanning : public ViewFixture {
protected:
  void Show()
  {
    Cell(2999, 100)->SetAsFloat(1);
    Widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Widget.get()));
    Layout();
  }
  // A finger put down at AFrom, moved in small steps to ATo and lifted there.
  void Drag(QPoint AFrom, QPoint ATo)
  {
    QPointingDevice* screen = hxTestTouchScreen();
    QTest::touchEvent(Widget.get(), screen).press(0, AFrom);
    QCoreApplication::processEvents();
    for (int step = 1; step <= 10; ++step) {
      QTest::touchEvent(Widget.get(), screen).move(0, AFrom + (ATo - AFrom) * step / 10);
      QCoreApplication::processEvents();
    }
    QTest::touchEvent(Widget.get(), screen).release(0, ATo);
    QCoreApplication::processEvents();
  }
  int RowHeight(int AZoom) { return Layout().Rows().GetItemSize(0) * AZoom / 100; }
  int ColumnWidth(int AZoom) { return Layout().Columns().GetItemSize(0) * AZoom / 100; }
};

TEST_F(TouchPanning, TheSheetFollowsTheFingerRowByRowAndColumnByColumn)
{
  Show();
  for (int zoom : {100, 200, 50}) {
    SCOPED_TRACE(zoom);
    Widget->SetZoomFactor(zoom);
    Sheet().SetTopRow(0);
    Sheet().SetLeftColumn(0);
    const int h = RowHeight(zoom), w = ColumnWidth(zoom);
    ASSERT_GT(h, 0);
    ASSERT_GT(w, 0);
    // Up by ten rows and a half: ten rows go out at the top.
    const QPoint start(500, 400);
    Drag(start, start - QPoint(0, 10 * h + h / 2));
    EXPECT_EQ(Layout().FirstScrollableRow(), 10);
    EXPECT_EQ(Layout().FirstScrollableColumn(), 0);
    // Left by two columns and a half, and a little down: two columns go out, no row comes back.
    Drag(start, start - QPoint(2 * w + w / 2, -h / 3));
    EXPECT_EQ(Layout().FirstScrollableColumn(), 2);
    EXPECT_EQ(Layout().FirstScrollableRow(), 10);
    // Down by four rows: four come back; far past the top stops at the first row.
    Drag(QPoint(500, 100), QPoint(500, 100 + 4 * h));
    EXPECT_EQ(Layout().FirstScrollableRow(), 6);
    Drag(QPoint(500, 50), QPoint(500, 50 + 8 * h));
    EXPECT_EQ(Layout().FirstScrollableRow(), 0);
  }
  // Panning is no click: the focused cell stays where it was.
  EXPECT_EQ(Sheet().Selection().FocusedRow(), 0);
  EXPECT_EQ(Sheet().Selection().FocusedColumn(), 0);
  // Touch bars show while a finger pans.
  Widget->SetScrollbarMode(sbmTouch);
  Widget->SetZoomFactor(100);
  Drag(QPoint(500, 400), QPoint(500, 200));
  EXPECT_GT(Layout().FirstScrollableRow(), 0);
  EXPECT_FALSE(Widget->TouchScrollBar(Qt::Vertical)->isHidden());
}

TEST_F(TouchPanning, APanningFingerLocksNoScrollBar)
{
  Show();
  // Past the data the bar's range ends at the first row shown, so each row panned re-ranges it.
  Sheet().SetTopRow(5000);
  QScrollBar& bar = *Widget->ScrollBar(Qt::Vertical);
  ASSERT_EQ(bar.maximum(), 5000);
  QPointingDevice* screen = hxTestTouchScreen();
  const QPoint start(500, 100);
  const int h = RowHeight(100);
  QTest::touchEvent(Widget.get(), screen).press(0, start);
  QCoreApplication::processEvents();
  for (int step = 1; step <= 4; ++step) {
    QTest::touchEvent(Widget.get(), screen).move(0, start + QPoint(0, step * 2 * h));
    QCoreApplication::processEvents();
    // The finger is still down: the bar follows every row the sheet scrolls.
    EXPECT_TRUE(Widget->IsPanning());
    EXPECT_FALSE(Widget->ScrollBarsLocked());
    EXPECT_LT(Layout().FirstScrollableRow(), 5000);
    EXPECT_EQ(bar.value(), Layout().FirstScrollableRow());
    EXPECT_EQ(bar.maximum(), Layout().FirstScrollableRow());
  }
  QTest::touchEvent(Widget.get(), screen).release(0, start + QPoint(0, 8 * h));
  QCoreApplication::processEvents();
}

TEST_F(TouchPanning, OnARightToLeftSheetAFingerGoingRightBringsLaterColumns)
{
  Sheet().Options().SetRightToLeftLayout(bTrue);
  Show();
  const int w = ColumnWidth(100);
  Drag(QPoint(200, 300), QPoint(200 + 3 * w + w / 2, 300));
  EXPECT_EQ(Layout().FirstScrollableColumn(), 3);
}

TEST_F(TouchPanning, ATapSelectsTheCellUnderTheFingerAndTheTabBarTakesTouchesAsClicks)
{
  Show();
  const TRect cell = CellRect(4, 2);
  QPointingDevice* screen = hxTestTouchScreen();
  const QPoint middle((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
  QTest::touchEvent(Widget.get(), screen).press(0, middle);
  QTest::touchEvent(Widget.get(), screen).move(0, middle + QPoint(1, 1));
  QTest::touchEvent(Widget.get(), screen).release(0, middle + QPoint(1, 1));
  QCoreApplication::processEvents();
  EXPECT_EQ(Sheet().Selection().FocusedRow(), 4);
  EXPECT_EQ(Sheet().Selection().FocusedColumn(), 2);
  EXPECT_EQ(Layout().FirstScrollableRow(), 0);

  // A touch on the tab bar is not panning: it reaches the tabs as the pointer.
  Book().AddSheet(QString());
  Widget->UpdateGeometry();
  ASSERT_EQ(Book().ActiveSheetIndex(), 0);
  auto* second = Widget->PageControl().TabOf(Book().Sheet(1));
  ASSERT_NE(second, nullptr);
  const TRect bounds = second->Bounds();
  const QPoint tab((bounds.Left + bounds.Right) / 2, (bounds.Top + bounds.Bottom) / 2);
  QTest::touchEvent(Widget.get(), screen).press(0, tab);
  QTest::touchEvent(Widget.get(), screen).release(0, tab);
  QCoreApplication::processEvents();
  EXPECT_EQ(Book().ActiveSheetIndex(), 1);
}

} // namespace
