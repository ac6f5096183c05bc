// A press on the grid whose release never reaches it (a modal box opened on the press, a dialog
// opened by a shortcut while the button was held): the press ends, and the sheet that took it is
// never reached again once it is gone.
#include "app/spreadsheet_rl_form.h"
#include "tests/app/app_test_support.h"

#include "spreadsheet/core/input/spreadsheet_editing_controller.h"
#include "spreadsheet/core/input/spreadsheet_inplace_edit.h"
#include "spreadsheet/core/input/spreadsheet_table_view_controller.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/view/spreadsheet_control_widget.h"
#include "spreadsheet/core/view/spreadsheet_page_control.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

namespace {

class LostMouseRelease : public ::testing::Test {
protected:
  LostMouseRelease() : Window(CommandLine()) { Window.show(); }
  ~LostMouseRelease() override
  {
    // QTest's own idea of the buttons held goes back to none.
    QTest::mouseRelease(Window.hxSpreadSheet1, Qt::LeftButton, {}, Center(0, 0));
  }

  ThxSpreadSheetTableView& Sheet() const { return *Window.SpreadSheet().ActiveSheetAsTable(); }
  QPoint Center(int ARow, int AColumn) const
  {
    const TRect bounds = Window.hxSpreadSheet1->ActiveViewInfo()->GetCellBounds(ARow, AColumn);
    return QPoint((bounds.Left + bounds.Right) / 2, (bounds.Top + bounds.Bottom) / 2);
  }
  // The mouse moved with no button down, as after a release the grid never saw.
  void MoveWithoutButton(const QPoint& AAt) const
  {
    QMouseEvent event(QEvent::MouseMove, QPointF(AAt), Window.hxSpreadSheet1->mapToGlobal(QPointF(AAt)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Window.hxSpreadSheet1, &event);
  }

  // The ways a user leaves a press without its release.
  enum TWay { kInvalidFormula, kHeldThroughSave, kResizeHeldThroughSave };
  void LeavePressHanging(TWay AWay)
  {
    Sheet().Selection().SelectCell(0, 0);
    if (AWay == kInvalidFormula) {
      // "=1)" typed into A1, then the press on C3: the sheet refuses the text and says so in a box,
      // which takes the release; the user presses OK, then Escape.
      QTest::keyClicks(Window.hxSpreadSheet1, QStringLiteral("=1)"));
      QTest::mousePress(Window.hxSpreadSheet1, Qt::LeftButton, {}, Center(2, 2));
      ASSERT_EQ(Prompts.Messages.size(), 1);
      ThxSpreadSheetInplaceEdit* editor = hxSpreadSheetTableViewController(&Sheet())->EditingController().Edit();
      ASSERT_NE(editor, nullptr);
      QTest::keyClick(editor, Qt::Key_Escape);
      return;
    }
    // The button held on C3 (or on the right edge of column B's header) while Ctrl+S opens the
    // save dialog, which is cancelled.
    ThxSpreadSheetTableViewInfo& layout = *Window.hxSpreadSheet1->ActiveViewInfo();
    const TRect header = layout.ContentRectToScreenRect(layout.GetCellBounds(0, 1));
    const QPoint edge(header.Right, layout.CellsArea().Top - 5);
    QTest::mousePress(Window.hxSpreadSheet1, Qt::LeftButton, {}, AWay == kResizeHeldThroughSave ? edge : Center(2, 2));
    Window.actSave->trigger();  // (its shortcut, Ctrl+S)
    ASSERT_FALSE(Prompts.LastFilter.isEmpty());
    Prompts.LastFilter.clear();
  }

  // Deletes the active sheet from its tab's menu.
  void DeleteActiveSheetFromTabMenu()
  {
    Prompts.WarningAnswers.push_back(true);
    bool chosen = false;
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("&Delete")) {
          menu->setActiveAction(action);
          chosen = true;
        }
      QTest::keyClick(menu, chosen ? Qt::Key_Return : Qt::Key_Escape);
    });
    const TRect tab = Window.hxSpreadSheet1->PageControl().TabOf(Window.SpreadSheet().ActiveSheet())->BoundsRaw();
    const QPoint at((tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, Window.hxSpreadSheet1->mapToGlobal(at));
    QApplication::sendEvent(Window.hxSpreadSheet1, &event);
    EXPECT_TRUE(chosen);
  }

  ThxTemporaryHome Home;
  ThxScriptedUserPrompts Prompts;
  TSpreadSheetRLForm Window;
};

}  // namespace

TEST_F(LostMouseRelease, MovesAfterwardsDragNothing)
{
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  for (const TWay way : {kInvalidFormula, kHeldThroughSave, kResizeHeldThroughSave}) {
    SCOPED_TRACE(way);
    Prompts.Messages.clear();
    LeavePressHanging(way);
    const TRect selected = Sheet().Selection().Area();
    const int width = Sheet().Columns().GetItemSize(1);
    MoveWithoutButton(Center(5, 4));
    MoveWithoutButton(Center(8, 6));
    EXPECT_EQ(Sheet().Selection().Area(), selected);
    EXPECT_EQ(Sheet().Columns().GetItemSize(1), width);
    // The next click selects its cell, as any click does.
    QTest::mouseClick(Window.hxSpreadSheet1, Qt::LeftButton, {}, Center(4, 1));
    EXPECT_EQ(Sheet().Selection().Area(), TRect(1, 4, 1, 4));
  }
}

TEST_F(LostMouseRelease, TheSheetThatTookThePressIsNotReachedOnceItIsGone)
{
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  const QString other = SourceDir() + QStringLiteral("/tests/data/csv/apostrophe_text.csv");
  for (const TWay way : {kInvalidFormula, kHeldThroughSave, kResizeHeldThroughSave})
    for (const bool deleteSheet : {false, true}) {
      SCOPED_TRACE(way);
      SCOPED_TRACE(deleteSheet);
      Window.SpreadSheet().CreateNew();
      Window.SpreadSheet().AddSheet();
      Window.hxSpreadSheet1->UpdateGeometry();
      Prompts.Messages.clear();
      LeavePressHanging(way);
      if (deleteSheet) {
        DeleteActiveSheetFromTabMenu();
        EXPECT_EQ(Window.SpreadSheet().SheetCount(), 1);
      } else {
        Prompts.SaveAnswers.push_back(scaDontSave);
        Prompts.FileNames.push_back(other);
        Window.actOpen->trigger();
        Prompts.SaveAnswers.clear();
      }
      Window.hxSpreadSheet1->UpdateGeometry();
      // The mouse over the grid, with the button QTest still holds and without it.
      QTest::mouseMove(Window.hxSpreadSheet1, Center(3, 3));
      MoveWithoutButton(Center(4, 4));
      Window.hxSpreadSheet1->Grab();
      QTest::mouseClick(Window.hxSpreadSheet1, Qt::LeftButton, {}, Center(1, 1));
      EXPECT_EQ(Sheet().Selection().Area(), TRect(1, 1, 1, 1));
    }
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
}
