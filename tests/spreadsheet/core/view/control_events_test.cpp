// The control's stored workbook block ("Data"), the wait cursor around long operations (also
// when they fail), and the events of the sheet tabs.
#include "tests/spreadsheet/core/view/view_test_support.h"

#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/view/spreadsheet_page_control.h"
#include "spreadsheet/foundation/spreadsheet_exceptions.h"

#include "platform/core/streams.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>

#include <stdexcept>

namespace {

// Follows Qt's rules for mouse events: a move names no button but has the left one held, a release
// names the left one with none held any more. sendEvent delivers directly, so the effects can be
// checked right after the call.
void EventsMouse(QWidget& AWidget, QEvent::Type AType, QPoint AAt)
{
  QMouseEvent event(AType, QPointF(AAt), AWidget.mapToGlobal(QPointF(AAt)), AType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&AWidget, &event);
}

// overrideCursor is null while no override is set, hence the test before the shape is read.
bool WaitCursorShown() { return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor; }

// Finds the button by kind and type, not by position, since tabs share the same cell list. Null if
// there is none.
ThxSpreadSheetPageControlCellViewInfo* NewTabButton(ThxSpreadSheetPageControl& ATabs)
{
  for (int i = 0; i < ATabs.Cells().Count(); ++i) {
    auto* cell = static_cast<ThxSpreadSheetPageControlCellViewInfo*>(ATabs.Cells().Item(i));
    if (cell->Kind() == ThxSpreadSheetPageControlCellViewInfo::kButton && cell->ButtonType == sspcbNew) return cell;
  }
  return nullptr;
}

}  // namespace

TEST_F(ViewFixture, TheDataBlockIsALengthAndANativeWorkbook)
{
  Cell(2, 1)->SetText(QStringLiteral("kept"));
  Book().AddSheet(QStringLiteral("Other"));
  const QByteArray data = Book().Data();
  ASSERT_GT(data.size(), 4);
  // The count is stored with its lowest byte first. Each byte passes through quint8 because char
  // may be signed: 0xF0 would otherwise widen to 0xFFFFFFF0 and spoil the sum.
  const quint32 count = quint32(quint8(data[0])) | quint32(quint8(data[1])) << 8 | quint32(quint8(data[2])) << 16 |
                        quint32(quint8(data[3])) << 24;
  // The count leaves out its own four bytes.
  EXPECT_EQ(qint64(count), data.size() - 4);

  ThxSpreadSheetControlWidget other;
  other.SpreadSheet().SetData(data);
  ASSERT_EQ(other.SpreadSheet().SheetCount(), 2);
  EXPECT_EQ(other.SpreadSheet().Sheet(1)->Caption(), QStringLiteral("Other"));
  ThxSpreadSheetCell* cell = other.SpreadSheet().ActiveSheetAsTable()->GetCell(2, 1);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->DisplayText(), QStringLiteral("kept"));
  // Bytes after the counted block are not read; a block shorter than its count is refused and
  // the workbook from before stays.
  other.SpreadSheet().SetData(data + QByteArray("trailing"));
  EXPECT_EQ(other.SpreadSheet().SheetCount(), 2);
  // The content now has 10 bytes fewer than the count promises. The sheet count below shows that
  // the refusal comes before the old workbook is given up.
  EXPECT_THROW(other.SpreadSheet().SetData(data.left(data.size() - 10)), EhxException);
  EXPECT_EQ(other.SpreadSheet().SheetCount(), 2);
  EXPECT_FALSE(WaitCursorShown());
}

TEST_F(ViewFixture, LongOperationsShowTheWaitCursorAndRestoreItOnEveryPath)
{
  ASSERT_FALSE(WaitCursorShown());
  // Column 0 gets 5, 4, 3, 2, 1 from top to bottom, the reverse of the order asked for.
  for (int row = 0; row < 5; ++row) Cell(row, 0)->SetText(QString::number(5 - row));
  // Sorting: the comparisons run under the wait cursor.
  int compared = 0, underCursor = 0;
  Book().OnCompare = [&](ThxSpreadSheetCustomView*, const ThxSpreadSheetCellData*, const ThxSpreadSheetCellData*, int&) {
    ++compared;
    if (WaitCursorShown()) ++underCursor;
  };
  Sheet().SortByColumnValues(TRect(0, 0, 0, 4), {soAscending}, {0});
  // Without this the equality below would also hold for a sort that never called the handler, as 0
  // equals 0.
  EXPECT_GT(compared, 0);
  EXPECT_EQ(underCursor, compared);
  EXPECT_FALSE(WaitCursorShown());
  // A sort that fails halfway restores the pointer too.
  Book().OnCompare = [&](ThxSpreadSheetCustomView*, const ThxSpreadSheetCellData*, const ThxSpreadSheetCellData*, int&) {
    throw EhxSpreadSheetError(shxErrorInvalidReference);
  };
  // The exception comes from inside a comparison, so the cursor has to be restored while the stack
  // unwinds.
  EXPECT_THROW(Sheet().SortByColumnValues(TRect(0, 0, 0, 4), {soDescending}, {0}), EhxSpreadSheetError);
  EXPECT_FALSE(WaitCursorShown());
  // The throwing handler must not stay for the operations below.
  Book().OnCompare = nullptr;

  // Saving and loading report progress under the wait cursor.
  int progressUnderCursor = 0, progress = 0;
  Book().OnProgress = [&](ThxCustomSpreadSheet*, int) {
    ++progress;
    if (WaitCursorShown()) ++progressUnderCursor;
  };
  hxMemoryStream stream;
  Book().SaveToStream(stream);
  // Saving leaves the stream at its end; loading reads from the current position, so it has to be
  // rewound.
  stream.Seek(0, hxsoBeginning);
  Book().LoadFromStream(stream);
  EXPECT_GT(progress, 0);
  // Covers both directions at once: the counters run on from the save into the load.
  EXPECT_EQ(progressUnderCursor, progress);
  EXPECT_FALSE(WaitCursorShown());
  // A file that does not load leaves the pointer as it was.
  hxMemoryStream broken(QByteArray("not a workbook at all"));
  EXPECT_THROW(Book().LoadFromStream(broken), EhxException);
  EXPECT_FALSE(WaitCursorShown());

  // Inserting and filling.
  Sheet().Selection().Add(TRect(0, 0, 0, 3), {}, 0, 0);
  Sheet().FillCells(true);
  Sheet().InsertCells(TRect(0, 0, 0, 0), cmShiftCellsVertically);
  EXPECT_FALSE(WaitCursorShown());
}

TEST_F(ViewFixture, SheetTabEventsTellOfNewTabsAndDrags)
{
  Book().AddSheet(QStringLiteral("Second"));
  // Lays the tabs out again, so that the added sheet has a tab with bounds before any are read.
  Widget->UpdateGeometry();
  ThxSpreadSheetPageControl& tabs = Widget->PageControl();
  // A handler of the New button takes it over: no sheet is added.
  int newClicks = 0;
  // Setting AHandled tells the control that the click is dealt with, which suppresses its own step
  // of adding a sheet.
  Book().OnPageControlNewTabButtonClick = [&](ThxCustomSpreadSheet*, bool& AHandled) {
    ++newClicks;
    AHandled = true;
  };
  ThxSpreadSheetPageControlCellViewInfo* newButton = NewTabButton(tabs);
  ASSERT_NE(newButton, nullptr);
  const TRect n = newButton->BoundsRaw();
  // A click needs both events on the same cell.
  EventsMouse(*Widget, QEvent::MouseButtonPress, QPoint(n.Left + 5, n.Top + 5));
  EventsMouse(*Widget, QEvent::MouseButtonRelease, QPoint(n.Left + 5, n.Top + 5));
  EXPECT_EQ(newClicks, 1);
  EXPECT_EQ(Book().SheetCount(), 2);

  // A tab drag: its start, the drop places offered, the end with the indexes before and after.
  QStringList events;
  // Captured by reference, so the same handlers refuse the first drag and accept the second.
  bool refuse = true;
  Book().OnPageControlTabStartDrag = [&](ThxCustomSpreadSheet*, int AIndex) { events << QStringLiteral("start %1").arg(AIndex); };
  Book().OnPageControlTabDragAndDrop = [&](ThxCustomSpreadSheet*, int AIndex, int ADrop, bool& AAccepted) {
    events << QStringLiteral("over %1 %2").arg(AIndex).arg(ADrop);
    AAccepted = !refuse;
  };
  Book().OnPageControlTabEndDrag = [&](ThxCustomSpreadSheet*, int AOld, int ANew) { events << QStringLiteral("end %1 %2").arg(AOld).arg(ANew); };
  // Looks the tabs up on each run, the dragged one by caption. The single move both starts the
  // drag and offers a drop place, so a run logs one "start", one "over" and one "end".
  auto dragSecondToFront = [&] {
    const TRect b = tabs.TabOf(Book().GetSheetByName(QStringLiteral("Second")))->BoundsRaw();
    const TRect first = tabs.TabOf(Book().Sheet(0))->BoundsRaw();
    EventsMouse(*Widget, QEvent::MouseButtonPress, QPoint(b.Left + 5, b.Top + 5));
    EventsMouse(*Widget, QEvent::MouseMove, QPoint(first.Left + 3, first.Top + 5));
    EventsMouse(*Widget, QEvent::MouseButtonRelease, QPoint(first.Left + 3, first.Top + 5));
  };
  // Refused: the sheet stays where it was.
  dragSecondToFront();
  // Second is dragged from index 1 over place 0. The end event comes even after a refusal, with
  // the same index twice; the accepted drag below ends with 1 and 0.
  EXPECT_EQ(events, (QStringList{QStringLiteral("start 1"), QStringLiteral("over 1 0"), QStringLiteral("end 1 1")}));
  EXPECT_EQ(Book().Sheet(1)->Caption(), QStringLiteral("Second"));
  events.clear();
  refuse = false;
  dragSecondToFront();
  EXPECT_EQ(events, (QStringList{QStringLiteral("start 1"), QStringLiteral("over 1 0"), QStringLiteral("end 1 0")}));
  EXPECT_EQ(Book().Sheet(0)->Caption(), QStringLiteral("Second"));
}

TEST_F(ViewFixture, ContextMenuEventsSeeTheBuiltMenuAndMayTakeOver)
{
  Widget->show();
  QStringList captions;
  ThxSpreadSheetTableView* popupView = nullptr;
  // Called with the menu already filled, so a handler can inspect or change it before it would
  // appear.
  Book().OnTableViewContextPopup = [&](ThxSpreadSheetTableView* AView, const QPoint&, QMenu* AMenu, bool& AHandled) {
    popupView = AView;
    for (const QAction* action : AMenu->actions())
      if (!action->isSeparator()) captions << action->text();
    AHandled = true;  // the menu does not show
  };
  const TRect cell = CellRect(2, 2);
  QContextMenuEvent onCell(QContextMenuEvent::Mouse, QPoint(cell.Left + 5, cell.Top + 5));
  QApplication::sendEvent(Widget.get(), &onCell);
  EXPECT_EQ(popupView, &Sheet());
  // The text of an action keeps its mnemonic mark, so the ampersand is part of the comparison. On
  // failure the captions found are printed.
  EXPECT_TRUE(captions.contains(QStringLiteral("Insert Co&mment..."))) << captions.join(u'|').toStdString();
  // The sheet tabs' menu has its own event.
  int tabPopups = 0;
  Book().OnPageControlContextPopup = [&](ThxCustomSpreadSheet*, const QPoint&, QMenu* AMenu, bool& AHandled) {
    ++tabPopups;
    EXPECT_FALSE(AMenu->actions().isEmpty());
    AHandled = true;
  };
  const TRect tab = Widget->PageControl().TabOf(Book().Sheet(0))->BoundsRaw();
  // Goes to the same widget as the event before; the position alone decides that the tabs' handler
  // is called.
  QContextMenuEvent onTab(QContextMenuEvent::Mouse, QPoint(tab.Left + 5, tab.Top + 5));
  QApplication::sendEvent(Widget.get(), &onTab);
  EXPECT_EQ(tabPopups, 1);
}
