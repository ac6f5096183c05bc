#include "tests/spreadsheet/core/view/view_test_support.h"

#include <QPointingDevice>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

namespace {

class TouchScrollBars : public ViewFixture {
protected:
  void Show(TScrollbarMode AMode)
  {
    // Rows far down give the bars a range to scroll through.
    Cell(999, 0)->SetAsFloat(1);
    Widget->SetScrollbarMode(AMode);
    Widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Widget.get()));
    Layout();
  }
  ThxTouchScrollBar& Bar(Qt::Orientation AKind) { return *Widget->TouchScrollBar(AKind); }
  // The thumb's middle on the control.
  QPoint ThumbMiddle(Qt::Orientation AKind) { return Bar(AKind).mapTo(Widget.get(), Bar(AKind).ThumbRect().center()); }
  void WheelDown()
  {
    const QPointF at(400, 300);
    QWheelEvent wheel(at, Widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Widget.get(), &wheel);
  }
  static bool IsWhite(QRgb APixel) { return APixel == qRgb(255, 255, 255); }
};

TEST_F(TouchScrollBars, LieOverTheSheetShowWhileItScrollsAndFade)
{
  Show(sbmTouch);
  // The sheet keeps all but the tab bar's strip, and the tab bar takes the whole width.
  const TRect client = Book().ClientBounds();
  const TRect tabs = Widget->PageControl().Bounds();
  EXPECT_EQ(client, TRect(0, 0, 800, 600 - tabs.Height()));
  EXPECT_EQ(tabs.Width(), 800);
  EXPECT_TRUE(Widget->ScrollBar(Qt::Vertical)->isHidden());
  EXPECT_TRUE(Widget->ScrollBar(Qt::Horizontal)->isHidden());
  // The bars run along the cells: the vertical one from the cells' top down the right edge, ending
  // above the horizontal one, which starts at the cells' left edge.
  const int t = ThxTouchScrollBar::Thickness();
  const TRect cells = Layout().CellsArea();
  EXPECT_EQ(Bar(Qt::Vertical).geometry(), QRect(800 - t, cells.Top, t, client.Bottom - t - cells.Top));
  EXPECT_EQ(Bar(Qt::Horizontal).geometry(), QRect(cells.Left, client.Bottom - t, 800 - cells.Left, t));
  // Hidden until the sheet scrolls.
  EXPECT_TRUE(Bar(Qt::Vertical).isHidden());
  const QImage before = Picture();

  WheelDown();
  EXPECT_GT(Layout().FirstScrollableRow(), 0);
  ASSERT_FALSE(Bar(Qt::Vertical).isHidden());
  EXPECT_EQ(Bar(Qt::Vertical).Opacity(), 1.0);
  EXPECT_TRUE(Bar(Qt::Horizontal).isHidden());
  // A thin grey thumb over the cells: the cells still show beside it, inside the bar's strip.
  const QImage shown = Picture("touch_scroll_bar");
  const QPoint moved = ThumbMiddle(Qt::Vertical);
  EXPECT_NE(shown.pixel(moved), before.pixel(moved));
  EXPECT_LT(qGray(shown.pixel(moved)), 200);
  EXPECT_EQ(shown.pixel(Bar(Qt::Vertical).x() + 2, moved.y()), before.pixel(Bar(Qt::Vertical).x() + 2, moved.y()));

  // It fades away a moment after the scrolling stops, and the cell under it shows again.
  QTest::qWait(ThxTouchScrollBar::HoldMs / 2);
  EXPECT_FALSE(Bar(Qt::Vertical).isHidden());
  QTRY_VERIFY_WITH_TIMEOUT(Bar(Qt::Vertical).Opacity() < 1.0, 3 * ThxTouchScrollBar::HoldMs);
  QTRY_VERIFY_WITH_TIMEOUT(Bar(Qt::Vertical).isHidden(), 3 * ThxTouchScrollBar::HoldMs);
  EXPECT_EQ(Picture().pixel(moved), before.pixel(moved));

  // Back to classic bars: beside the sheet again.
  Widget->SetScrollbarMode(sbmClassic);
  EXPECT_FALSE(Widget->ScrollBar(Qt::Vertical)->isHidden());
  EXPECT_LT(Book().ClientBounds().Right, 800);
}

TEST_F(TouchScrollBars, DraggingTheThumbScrollsTheSheet)
{
  Show(sbmTouch);
  WheelDown();
  ThxTouchScrollBar& bar = Bar(Qt::Vertical);
  ASSERT_FALSE(bar.isHidden());
  const int before = Layout().FirstScrollableRow();
  const QPoint thumb = bar.ThumbRect().center();
  QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, thumb);
  QTest::mouseMove(&bar, thumb + QPoint(0, 40));
  QTest::mouseMove(&bar, thumb + QPoint(0, 80));
  // Held: the bar stays at full strength.
  QTest::qWait(ThxTouchScrollBar::HoldMs + ThxTouchScrollBar::FadeMs + 200);
  EXPECT_FALSE(bar.isHidden());
  EXPECT_EQ(bar.Opacity(), 1.0);
  QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, thumb + QPoint(0, 80));
  const int after = Layout().FirstScrollableRow();
  EXPECT_GT(after, before + 20);
  // The thumb went with the pointer and the sheet with the thumb.
  EXPECT_NEAR(bar.ThumbRect().center().y(), thumb.y() + 80, 2);
  EXPECT_EQ(bar.value(), after);
  QTRY_VERIFY_WITH_TIMEOUT(bar.isHidden(), 3 * ThxTouchScrollBar::HoldMs);

  // A finger does the same: the bar takes no touches, so they reach it as the pointer.
  WheelDown();
  ASSERT_FALSE(bar.isHidden());
  QPointingDevice* const screen = hxTestTouchScreen();
  const int top = Layout().FirstScrollableRow();
  const QPoint finger = bar.ThumbRect().center();
  QTest::touchEvent(&bar, screen).press(0, finger);
  QCoreApplication::processEvents();
  for (int dy = 10; dy <= 60; dy += 10) {
    QTest::touchEvent(&bar, screen).move(0, finger + QPoint(0, dy));
    QCoreApplication::processEvents();
  }
  QTest::touchEvent(&bar, screen).release(0, finger + QPoint(0, 60));
  QCoreApplication::processEvents();
  EXPECT_GT(Layout().FirstScrollableRow(), top + 20);
}

TEST_F(TouchScrollBars, HybridBarsShowForThePointerAndWidenUnderIt)
{
  Show(sbmHybrid);
  EXPECT_TRUE(Bar(Qt::Vertical).isHidden());
  QTest::mouseMove(Widget.get(), QPoint(300, 200));
  QTRY_VERIFY(!Bar(Qt::Vertical).isHidden());
  EXPECT_FALSE(Bar(Qt::Horizontal).isHidden());
  ThxTouchScrollBar& bar = Bar(Qt::Vertical);
  const int thin = bar.ThumbRect().width();
  EXPECT_EQ(thin, ThxTouchScrollBar::ThinThickness);
  // Under the pointer the bar widens to a track with a full thumb, and stays.
  QTest::mouseMove(&bar, QPoint(bar.width() / 2, bar.height() - 20));
  QTRY_VERIFY(bar.Expanded());
  EXPECT_GT(bar.ThumbRect().width(), thin);
  const QImage wide = Picture("hybrid_scroll_bar");
  const QPoint track = bar.mapTo(Widget.get(), QPoint(bar.width() / 2, bar.height() - 20));
  EXPECT_FALSE(IsWhite(wide.pixel(track)));
  QTest::qWait(ThxTouchScrollBar::HoldMs + ThxTouchScrollBar::FadeMs + 200);
  EXPECT_FALSE(bar.isHidden());
  // A press on the track below the thumb pages down.
  const int page = Layout().VisibleRowCount();
  QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar.width() / 2, bar.height() - 20));
  EXPECT_GE(Layout().FirstScrollableRow(), page - 1);
  EXPECT_LE(Layout().FirstScrollableRow(), page + 1);
  // Leaving it lets it fade.
  QTest::mouseMove(Widget.get(), QPoint(300, 200));
  QTRY_VERIFY(!bar.Expanded());
}

// Dragging the thumb of a classic or a touch bar, with the sheet scrolled far past its data: there
// the range ends at the first row shown, so the layout re-ranges the bar at every row it scrolls.
class ScrollBarThumbs : public TouchScrollBars {
protected:
  QAbstractSlider& Slider(TScrollbarMode AMode)
  {
    if (AMode != sbmClassic) return Bar(Qt::Vertical);
    return *Widget->ScrollBar(Qt::Vertical);
  }
  QPoint Thumb(TScrollbarMode AMode)
  {
    if (AMode != sbmClassic) return Bar(Qt::Vertical).ThumbRect().center();
    QScrollBar& bar = *Widget->ScrollBar(Qt::Vertical);
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_All;
    option.orientation = Qt::Vertical;
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = option.sliderValue = bar.sliderPosition();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar).center();
  }
};

TEST_F(ScrollBarThumbs, ADraggedThumbKeepsItsBarsRangeAndTheBarTakesTheLayoutsAtTheRelease)
{
  for (TScrollbarMode mode : {sbmClassic, sbmTouch}) {
    SCOPED_TRACE(mode);
    Show(mode);
    Sheet().SetTopRow(3000);
    QAbstractSlider& bar = Slider(mode);
    if (mode != sbmClassic) Bar(Qt::Vertical).Reveal();
    ASSERT_EQ(bar.maximum(), 3000);
    ASSERT_EQ(bar.value(), 3000);
    const QPoint thumb = Thumb(mode);
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, thumb);
    int last = Layout().FirstScrollableRow();
    for (int dy = 30; dy <= 150; dy += 30) {
      QTest::mouseMove(&bar, thumb - QPoint(0, dy));
      // The sheet follows the thumb up while the bar keeps the range it had when pressed.
      EXPECT_TRUE(Widget->ScrollBarsLocked()) << dy;
      EXPECT_LT(Layout().FirstScrollableRow(), last) << dy;
      last = Layout().FirstScrollableRow();
      EXPECT_EQ(bar.value(), last) << dy;
      EXPECT_EQ(bar.maximum(), 3000) << dy;
    }
    EXPECT_GT(last, 1000);
    // Let go: the bar takes the range the layout gives, which ends where the sheet now is.
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, thumb - QPoint(0, 150));
    EXPECT_FALSE(Widget->ScrollBarsLocked());
    EXPECT_EQ(Layout().FirstScrollableRow(), last);
    EXPECT_EQ(bar.maximum(), last);
    EXPECT_EQ(bar.value(), last);
    // Unlocked, the bar follows the layout again at once.
    WheelDown();
    EXPECT_GT(Layout().FirstScrollableRow(), last);
    EXPECT_EQ(bar.maximum(), Layout().FirstScrollableRow());
  }
}

} // namespace
