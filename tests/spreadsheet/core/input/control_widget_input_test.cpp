// Keys and the mouse on the control widget itself, with its real layout: typing into cells, the
// in-place editor over the cell, clicks on cells and headers, dragging a reference frame, and the
// picture afterwards.
#include "tests/spreadsheet/core/input/widget_input_support.h"

#include "spreadsheet/core/view/spreadsheet_formatted_text.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"

#include "spreadsheet/core/input/spreadsheet_editing_controller.h"
#include "spreadsheet/core/input/spreadsheet_inplace_edit.h"
#include "spreadsheet/core/input/spreadsheet_input_commands.h"
#include "spreadsheet/core/input/spreadsheet_table_view_controller.h"
#include "spreadsheet/core/model/sheet/spreadsheet_hyperlinks.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view_options.h"

#include <QTest>

#include <functional>


TEST_F(WidgetInput, TypingOpensTheEditorOverTheCellAndRightCommits)
{
  Sheet().Selection().SetFocused(1, 1, {});
  QTest::keyClicks(Widget.get(), QStringLiteral("5"));
  ASSERT_TRUE(Editing().IsEditing());
  ThxSpreadSheetInplaceEdit* edit = Editing().Edit();
  EXPECT_EQ(edit->parentWidget(), Widget.get());
  EXPECT_TRUE(edit->isVisible());
  EXPECT_TRUE(edit->geometry().contains(Center(1, 1))) << edit->geometry().x() << "," << edit->geometry().y();
  EXPECT_EQ(edit->Text(), QStringLiteral("5"));
  QTest::keyClick(edit, Qt::Key_Right);
  EXPECT_FALSE(Editing().IsEditing());
  EXPECT_FALSE(edit->isVisible());
  EXPECT_EQ(Text(1, 1), QStringLiteral("5"));
  EXPECT_EQ(Sheet().Selection().FocusedColumn(), 2);
  // The committed number is painted in its cell.
  EXPECT_GT(DarkPixels(Picture("typed"), CellRect(1, 1)), 3);
}

TEST_F(WidgetInput, FormulasCalculateAndTheFocusMovesDown)
{
  QTest::keyClicks(Widget.get(), QStringLiteral("2"));
  QTest::keyClick(Editing().Edit(), Qt::Key_Return);
  QTest::keyClicks(Widget.get(), QStringLiteral("=A1*21"));
  QTest::keyClick(Editing().Edit(), Qt::Key_Return);
  EXPECT_EQ(Sheet().GetCell(1, 0)->DisplayText(), QStringLiteral("42"));
  EXPECT_EQ(Sheet().Selection().FocusedRow(), 2);
  EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(WidgetInput, ClicksOnCellsAndHeadersSelect)
{
  QTest::mouseClick(Widget.get(), Qt::LeftButton, {}, Center(3, 2));
  EXPECT_EQ(Sheet().Selection().FocusedRow(), 3);
  EXPECT_EQ(Sheet().Selection().FocusedColumn(), 2);
  QTest::mouseClick(Widget.get(), Qt::LeftButton, Qt::ControlModifier, Center(5, 4));
  EXPECT_EQ(Sheet().Selection().Count(), 2);
  // The column header above column C selects the whole column.
  const TRect c = CellRect(0, 2);
  QTest::mouseClick(Widget.get(), Qt::LeftButton, {}, QPoint((c.Left + c.Right) / 2, c.Top - 5));
  ASSERT_EQ(Sheet().Selection().Count(), 1);
  EXPECT_EQ(Sheet().Selection().Items(0), TRect(2, 0, 2, hxSpreadSheetMaxRowIndex));
}

TEST_F(WidgetInput, KeysScrollTheFocusIntoView)
{
  for (int i = 0; i < 60; ++i) QTest::keyClick(Widget.get(), Qt::Key_Down);
  EXPECT_EQ(Sheet().Selection().FocusedRow(), 60);
  EXPECT_GE(Sheet().BottomRow(), 60);
  EXPECT_LE(Sheet().TopRow(), 60);
  QTest::keyClick(Widget.get(), Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(Sheet().TopRow(), 0);
}

TEST_F(WidgetInput, DraggingAReferenceFrameOnTheSheet)
{
  Sheet().Selection().SetFocused(4, 3, {});
  QTest::keyClicks(Widget.get(), QStringLiteral("=A1+B2"));
  ASSERT_TRUE(Editing().IsEditing());
  const TRect a1 = CellRect(0, 0);
  const QPoint onFrame((a1.Left + a1.Right) / 2, a1.Top + 1);
  QTest::mousePress(Widget.get(), Qt::LeftButton, {}, onFrame);
  QTest::mouseMove(Widget.get(), Center(1, 1));
  QTest::mouseMove(Widget.get(), Center(2, 2));
  QTest::mouseRelease(Widget.get(), Qt::LeftButton, {}, Center(2, 2));
  ASSERT_TRUE(Editing().IsEditing());
  EXPECT_EQ(Editing().Edit()->Text(), QStringLiteral("=C3+B2"));
  QTest::keyClick(Editing().Edit(), Qt::Key_Return);
  EXPECT_EQ(Text(4, 3), QStringLiteral("=C3+B2"));
}

TEST_F(WidgetInput, CtrlWheelZooms)
{
  QWheelEvent wheel(QPointF(Center(2, 2)), Widget->mapToGlobal(QPointF(Center(2, 2))), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(Widget.get(), &wheel);
  EXPECT_EQ(Sheet().Options().ZoomFactor(), 115);
}

TEST_F(WidgetInput, ZoomingKeepsTheFocusedCellInView)
{
  // The cell cursor near the bottom right corner of the window, then a zoom that pushes it out.
  const struct {
    const char* Name;
    std::function<void()> Zoom;
  } zooms[] = {
    {"Ctrl and the wheel",
     [this] {
       for (int i = 0; i < 10; ++i) {
         QWheelEvent wheel(QPointF(Center(1, 1)), Widget->mapToGlobal(QPointF(Center(1, 1))), QPoint(), QPoint(0, 120),
                           Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
         QApplication::sendEvent(Widget.get(), &wheel);
       }
     }},
    {"the zoom factor set", [this] { Sheet().Options().SetZoomFactor(250); }},
  };
  for (const auto& zoom : zooms) {
    SCOPED_TRACE(zoom.Name);
    Sheet().Options().SetZoomFactor(100);
    QTest::keyClick(Widget.get(), Qt::Key_Home, Qt::ControlModifier);
    const int row = Sheet().BottomRow() - 1, column = Sheet().RightColumn() - 1;
    ASSERT_GT(row, 4);
    ASSERT_GT(column, 2);
    Sheet().Selection().SetFocused(row, column, {});
    ASSERT_EQ(Sheet().TopRow(), 0);
    zoom.Zoom();
    ASSERT_GT(Sheet().Options().ZoomFactor(), 200);
    EXPECT_LE(Sheet().TopRow(), row);
    EXPECT_GE(Sheet().BottomRow(), row);
    EXPECT_LE(Sheet().LeftColumn(), column);
    EXPECT_GE(Sheet().RightColumn(), column);
  }
}

TEST_F(WidgetInput, DragsHeldPastTheEdgeScroll)
{
  // Held below the cells (over the tab bar) or right of them (over the scroll bar).
  const TRect client = Book().ClientBounds();
  struct TCase {
    const char* Name;
    bool Frame;  // the selection's frame is dragged (a move) instead of selecting
    QPoint Outside;
  } cases[] = {
    {"selection down", false, QPoint(Center(2, 2).x(), client.Bottom + 4)},
    {"selection right", false, QPoint(client.Right + 4, Center(2, 2).y())},
    {"frame down", true, QPoint(Center(2, 2).x(), client.Bottom + 4)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Sheet().SetTopRow(0);
    Sheet().SetLeftColumn(0);
    Sheet().GetCell(2, 2) ? void() : void(Cell(2, 2)->SetAsInteger(7));
    QTest::mouseClick(Widget.get(), Qt::LeftButton, {}, Center(2, 2));
    const int lastRow = Layout().LastVisibleRow(), lastColumn = Layout().LastVisibleColumn();
    const TRect c3 = CellRect(2, 2);
    const QPoint start = c.Frame ? QPoint((c3.Left + c3.Right) / 2, c3.Bottom - 1) : Center(2, 2);
    QTest::mousePress(Widget.get(), Qt::LeftButton, {}, start);
    QTest::mouseMove(Widget.get(), Center(3, 3));
    QTest::mouseMove(Widget.get(), c.Outside);
    const bool down = c.Outside.y() > client.Bottom;
    // A few ticks (a loaded machine may take longer for them than their 25 ms).
    for (int i = 0; i < 200 && (down ? Layout().LastVisibleRow() <= lastRow + 1 : Layout().LastVisibleColumn() <= lastColumn + 1); ++i)
      QTest::qWait(10);
    QTest::mouseRelease(Widget.get(), Qt::LeftButton, {}, c.Outside);
    if (down) EXPECT_GT(Layout().LastVisibleRow(), lastRow);
    else EXPECT_GT(Layout().LastVisibleColumn(), lastColumn);
    if (c.Frame) {
      // The value went with the frame to a row that was out of sight when the drag began.
      EXPECT_EQ(Sheet().GetCell(2, 2) ? Sheet().GetCell(2, 2)->DisplayText() : QString(), QString());
      bool found = false;
      for (int row = lastRow + 1; row <= Layout().LastVisibleRow() + 1 && !found; ++row)
        found = Sheet().GetCell(row, 2) && Sheet().GetCell(row, 2)->DisplayText() == QStringLiteral("7");
      EXPECT_TRUE(found);
    } else {
      const TRect& area = Sheet().Selection().Items(Sheet().Selection().Count() - 1);
      if (down) EXPECT_GT(area.Bottom, lastRow);
      else EXPECT_GT(area.Right, lastColumn);
    }
  }
}

// Each tick scrolls toward where the pointer is now: moved from below the cells to their right,
// the rows stop and the columns go on; back over the cells nothing scrolls. The band just inside
// the edge scrolls too (a pointer at the screen's edge cannot leave the sheet); the frozen cells
// do not.
TEST_F(WidgetInput, AutoScrollFollowsThePointerNow)
{
  const TRect client = Book().ClientBounds();
  const QPoint below(Center(2, 2).x(), client.Bottom + 4);
  const QPoint right(client.Right + 4, Center(2, 2).y());
  auto position = [this] { return QPoint(Sheet().LeftColumn(), Sheet().TopRow()); };
  // Ticks run every 25 ms; a loaded machine may take longer for the first ones.
  auto waitFor = [](const std::function<bool()>& ACondition) {
    for (int i = 0; i < 200 && !ACondition(); ++i) QTest::qWait(10);
    return ACondition();
  };
  QTest::mousePress(Widget.get(), Qt::LeftButton, {}, Center(2, 2));
  QTest::mouseMove(Widget.get(), Center(3, 3));
  QTest::mouseMove(Widget.get(), below);
  EXPECT_TRUE(waitFor([&] { return position().y() >= 2; }));
  const QPoint afterBelow = position();
  EXPECT_EQ(afterBelow.x(), 0);
  QTest::mouseMove(Widget.get(), right);
  EXPECT_TRUE(waitFor([&] { return position().x() >= 2; }));
  const QPoint afterRight = position();
  EXPECT_LE(afterRight.y(), afterBelow.y() + 1);  // at most the tick that was due
  // (The middle of the sheet: the cells under it moved.)
  const QPoint middle(Widget->width() / 2, Widget->height() / 2);
  QTest::mouseMove(Widget.get(), middle);
  const QPoint inside = position();
  QTest::qWait(150);
  EXPECT_EQ(position(), inside);
  QTest::mouseRelease(Widget.get(), Qt::LeftButton, {}, middle);

  struct TCase {
    const char* Name;
    bool Frozen;
    int PointerY;  // negative: that far below the top of the cells
    int Direction;  // of the rows: 1 down, -1 up, 0 none
  } cases[] = {
    {"in the band inside the bottom edge", false, client.Bottom - 5, 1},
    {"above the band", false, client.Bottom - 40, 0},
    {"over the frozen rows", true, -10, 0},
    {"over the column headers, frozen rows", true, 3, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Sheet().SetLeftColumn(0);
    Sheet().FreezePanes(c.Frozen ? 2 : -1, -1);
    Layout().Validate();
    // Scrolled down a little: scrolling up is possible.
    Layout().SetFirstScrollableRow(c.Frozen ? 10 : 0);
    Layout().Validate();
    const int top = Layout().FirstScrollableRow();
    const QPoint pointer(middle.x(), c.PointerY >= 0 ? c.PointerY : Layout().CellsArea().Top - c.PointerY);
    const QPoint start = c.Frozen ? Center(12, 2) : Center(2, 2);
    QTest::mousePress(Widget.get(), Qt::LeftButton, {}, start);
    QTest::mouseMove(Widget.get(), Center(c.Frozen ? 13 : 3, 3));
    QTest::mouseMove(Widget.get(), pointer);
    if (c.Direction != 0) waitFor([&] { return Layout().FirstScrollableRow() != top; });
    else QTest::qWait(150);
    QTest::mouseRelease(Widget.get(), Qt::LeftButton, {}, pointer);
    const int moved = Layout().FirstScrollableRow() - top;
    EXPECT_EQ(moved > 0 ? 1 : moved < 0 ? -1 : 0, c.Direction) << moved;
  }
}

TEST_F(WidgetInput, TheSheetsCursorsAreItsOwnImages)
{
  const QSize header = Layout().HeaderSize();
  const TRect a1 = CellRect(0, 0);
  struct TCase {
    const char* Name;
    QPoint Point;
    const char* Image;
  } cases[] = {
    {"column header", QPoint(Center(0, 1).x(), header.height() / 2), "select_column"},
    {"column resize zone", QPoint(a1.Right - 1, header.height() / 2), "size_columns"},
    {"row header", QPoint(header.width() / 2, Center(3, 0).y()), "select_row"},
    {"row resize zone", QPoint(header.width() / 2, a1.Bottom - 1), "size_rows"},
    {"corner", QPoint(header.width() / 2, header.height() / 2), "select_all"},
  };
  auto imageOf = [](const char* AName) {
    return QPixmap(QStringLiteral(":/hxspreadsheet/cursors/%1.png").arg(QLatin1String(AName))).toImage();
  };
  for (const TCase& c : cases) {
    const QCursor cursor = Widget->CursorAt(c.Point);
    ASSERT_EQ(cursor.shape(), Qt::BitmapCursor) << c.Name;
    EXPECT_EQ(cursor.pixmap().toImage(), imageOf(c.Image)) << c.Name;
  }
  // On a right-to-left sheet the row header (now on the right) points the other way.
  Sheet().Options().SetRightToLeftLayout(bTrue);
  QCoreApplication::processEvents();
  const QCursor mirrored = Widget->CursorAt(QPoint(Widget->width() - 1 - header.width() / 2, Center(3, 0).y()));
  EXPECT_EQ(mirrored.pixmap().toImage(), imageOf("select_row_rtl"));
}

TEST_F(WidgetInput, RichTextKeepsItsRunsInTheEditorAndTheStyleKeysMakeRuns)
{
  hxSpreadSheetRegisterFormattedTextService();
  ThxFormattedTextCharProps plain = ThxSpreadSheetFormattedText::PropsOf(*Book().CellStyles().Fonts().DefaultFont());
  ThxFormattedTextCharProps bold = plain;
  bold.Style.Include(fsBold);
  auto runs = [&](int ARow, int AColumn) {
    QString rtf;
    std::vector<std::pair<QString, bool>> result;
    if (!ThxSpreadSheetFormattedTextService::GetAsRTF(Sheet().GetCell(ARow, AColumn), rtf)) return result;
    const ThxFormattedText text = ThxFormattedTextConverterRTF::Import(rtf, plain);
    for (const ThxFormattedTextSpan& span : text.Spans())
      result.push_back({text.Text().mid(span.Start, span.Length), span.Props.Style.Contains(fsBold)});
    return result;
  };
  using TRuns = std::vector<std::pair<QString, bool>>;
  // A rich-text cell edited with F2 keeps its runs; typed text joins the run at the caret.
  ThxFormattedText text;
  text.Append(QStringLiteral("Bold"), bold);
  text.Append(QStringLiteral(" plain"), plain);
  ASSERT_TRUE(ThxSpreadSheetFormattedTextService::SetAsRTF(Cell(1, 1), ThxFormattedTextConverterRTF::Export(text)));
  QTest::mouseClick(Widget.get(), Qt::LeftButton, {}, Center(1, 1));
  QTest::keyClick(Widget.get(), Qt::Key_F2);
  ASSERT_TRUE(Editing().IsEditing());
  QTest::keyClicks(Editing().Edit(), QStringLiteral(" more"));
  QTest::keyClick(Editing().Edit(), Qt::Key_Return);
  EXPECT_EQ(runs(1, 1), (TRuns{{QStringLiteral("Bold"), true}, {QStringLiteral(" plain more"), false}}));
  // Ctrl+B on selected characters of a plain text (edited with F2, where the arrows move the
  // caret) makes a bold run.
  Cell(3, 1)->SetAsString(QStringLiteral("abc"));
  QTest::mouseClick(Widget.get(), Qt::LeftButton, {}, Center(3, 1));
  QTest::keyClick(Widget.get(), Qt::Key_F2);
  ASSERT_TRUE(Editing().IsEditing()) << Messages.join(u'|').toStdString();
  QTest::keyClick(Editing().Edit(), Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(Editing().Edit(), Qt::Key_B, Qt::ControlModifier);
  QTest::keyClick(Editing().Edit(), Qt::Key_Return);
  EXPECT_EQ(runs(3, 1), (TRuns{{QStringLiteral("ab"), false}, {QStringLiteral("c"), true}}));
  // A formula is never rich text, and plain typing stays plain.
  QTest::mouseClick(Widget.get(), Qt::LeftButton, {}, Center(5, 1));
  QTest::keyClicks(Widget.get(), QStringLiteral("plain"));
  ASSERT_TRUE(Editing().IsEditing()) << Messages.join(u'|').toStdString();
  QTest::keyClick(Editing().Edit(), Qt::Key_Return);
  EXPECT_TRUE(runs(5, 1).empty());
  EXPECT_EQ(Text(5, 1), QStringLiteral("plain"));
  hxSpreadSheetUnregisterFormattedTextService();
}

TEST_F(WidgetInput, ALinkToAFarPlaceScrollsItIntoView)
{
  ThxSpreadSheetHyperlink* link = Sheet().Hyperlinks().Add(0, 0);
  link->SetValue(QStringLiteral("=Sheet1!Z100"));
  ASSERT_FALSE(hxSpreadSheetAreaContainsCell(Layout().VisibleCells(), 99, 25));
  QTest::mouseClick(Widget.get(), Qt::LeftButton, {}, Center(0, 0));
  EXPECT_EQ(Sheet().Selection().FocusedRow(), 99);
  EXPECT_EQ(Sheet().Selection().FocusedColumn(), 25);
  EXPECT_TRUE(hxSpreadSheetAreaContainsCell(Layout().VisibleCells(), 99, 25));
  EXPECT_TRUE(Messages.isEmpty());
}
