// Comments made in the window: Shift+F2 on a cell opens the object dialog on a new comment, its
// text is typed there, and the comment is saved; openpyxl reads it back from XLSX, xlrd from XLS.
// Ctrl+Shift+O selects the commented cells.
// A focused comment box's context menu leaves out the hyperlink items of the focused cell.
#include "app/spreadsheet_rl_form.h"
#include "tests/app/app_test_support.h"

#include "spreadsheet/core/model/containers/spreadsheet_container_kinds.h"
#include "spreadsheet/core/model/containers/spreadsheet_containers.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/view/spreadsheet_control_widget.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QDialog>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class WindowComments : public ::testing::Test {
protected:
  WindowComments() : Window(CommandLine()) { Window.show(); }

  ThxSpreadSheetTableView& Sheet() { return *Window.SpreadSheet().ActiveSheetAsTable(); }
  QWidget* Control() { return Window.hxSpreadSheet1; }

  // Shift+F2 on the cell; the object dialog that opens gets AText on its text page and OK.
  void TypeComment(int ARow, int AColumn, const QString& AText)
  {
    Sheet().Selection().SetFocused(ARow, AColumn, {});
    bool answered = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("meText"));
      ASSERT_NE(text, nullptr);
      ASSERT_TRUE(text->isEnabled());
      text->setPlainText(AText);
      auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("btnOK"));
      ASSERT_NE(ok, nullptr);
      ok->click();
      answered = true;
    });
    QTest::keyClick(Control(), Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_TRUE(answered);
  }

  // What the Python script prints for the file (empty when python3 or the module is missing).
  static QString Peer(const QString& AModule, const QString& AScript, const QString& AFileName)
  {
    if (!HasPythonModule(AModule)) return QString();
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), AScript, AFileName});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  }

  ThxTemporaryHome Home;
  ThxScriptedUserPrompts Prompts;
  QTemporaryDir Dir;
  TSpreadSheetRLForm Window;
};

}  // namespace

TEST_F(WindowComments, CommentsTypedInTheWindowReachOtherReaders)
{
  TypeComment(1, 1, QStringLiteral("Check the total"));
  TypeComment(4, 2, QStringLiteral("Second note"));
  ASSERT_EQ(Sheet().Containers().CommentCount(), 2);
  ThxSpreadSheetCommentContainer* first = Sheet().Containers().FindCommentContainer(1, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->TextBox().TextAsString(), QStringLiteral("Check the total"));
  // A new comment stays hidden until the user shows it; the mark on the cell tells it is there.
  EXPECT_FALSE(first->Visible());

  // Ctrl+Shift+O selects both commented cells, the focus on the first one.
  QTest::keyClick(Control(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(Sheet().Selection().Count(), 2);
  EXPECT_EQ(Sheet().Selection().FocusedRow(), 1);
  EXPECT_EQ(Sheet().Selection().FocusedColumn(), 1);

  const QString xlsx = Dir.filePath(QStringLiteral("notes.xlsx"));
  const QString xls = Dir.filePath(QStringLiteral("notes.xls"));
  const QString native = Dir.filePath(QStringLiteral("notes.bin"));
  Window.SaveWorkbookAs(xlsx);
  Window.SaveWorkbookAs(xls);
  Window.SaveWorkbookAs(native);
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();

  const QString openpyxl = Peer(QStringLiteral("openpyxl"), QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for row in ws.iter_rows():
    for c in row:
        if c.comment: print(c.coordinate, c.comment.text.strip())
)"), xlsx);
  if (!openpyxl.isNull()) EXPECT_EQ(openpyxl, QStringLiteral("B2 Check the total\nC5 Second note"));
  const QString xlrd = Peer(QStringLiteral("xlrd"), QStringLiteral(R"(
import sys, xlrd
sh = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
for (r, c), note in sorted(sh.cell_note_map.items()): print(r, c, note.text.strip())
)"), xls);
  if (!xlrd.isNull()) EXPECT_EQ(xlrd, QStringLiteral("1 1 Check the total\n4 2 Second note"));

  // Our own readers give both comments back from every format.
  for (const QString& file : {xlsx, xls, native}) {
    Window.SpreadSheet().LoadFromFile(file);
    ASSERT_EQ(Sheet().Containers().CommentCount(), 2) << file.toStdString();
    ThxSpreadSheetCommentContainer* comment = Sheet().Containers().FindCommentContainer(4, 2);
    ASSERT_NE(comment, nullptr) << file.toStdString();
    EXPECT_EQ(comment->TextBox().TextAsString().trimmed(), QStringLiteral("Second note")) << file.toStdString();
  }

  // Deleting the focused cell's comment leaves the other one.
  Sheet().Selection().SetFocused(4, 2, {});
  Sheet().DeleteComments();
  EXPECT_EQ(Sheet().Containers().CommentCount(), 1);
}

TEST_F(WindowComments, AFocusedCommentBoxOffersNoHyperlinkItems)
{
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  TypeComment(1, 1, QStringLiteral("A note"));
  ThxSpreadSheetCommentContainer* comment = Sheet().Containers().FindCommentContainer(1, 1);
  ASSERT_NE(comment, nullptr);
  // The box shown at sheet pixels (200, 100)-(300, 160), the cell cursor on E9, far from B2.
  comment->SetVisible(true);
  comment->SetAnchorType(catAbsolute);
  comment->Calculator().UpdateAnchors(TRect(200, 100, 300, 160));
  Sheet().Selection().SetFocused(8, 4, {});
  Window.hxSpreadSheet1->repaint();
  QCoreApplication::processEvents();
  const QPoint first = [this] {
    const TRect bounds = Window.hxSpreadSheet1->ActiveViewInfo()->GetCellBounds(0, 0);
    return QPoint(bounds.Left, bounds.Top);
  }();
  const QPoint box = first + QPoint(250, 130);

  QStringList captions;
  Window.SpreadSheet().OnTableViewContextPopup = [&](ThxSpreadSheetTableView*, const QPoint&, QMenu* AMenu, bool& AHandled) {
    captions.clear();
    for (const QAction* action : AMenu->actions())
      if (!action->isSeparator()) captions << action->text();
    AHandled = true;  // the menu does not show
  };
  const auto rightClick = [this](const QPoint& AAt) {
    QTest::mouseClick(Control(), Qt::LeftButton, {}, AAt);
    QContextMenuEvent event(QContextMenuEvent::Mouse, AAt, Control()->mapToGlobal(AAt));
    QApplication::sendEvent(Control(), &event);
  };

  // The cell E9 offers its hyperlink; the comment box, focused, does not.
  const TRect e9 = Window.hxSpreadSheet1->ActiveViewInfo()->GetCellBounds(8, 4);
  rightClick(QPoint((e9.Left + e9.Right) / 2, (e9.Top + e9.Bottom) / 2));
  EXPECT_TRUE(captions.contains(QStringLiteral("&Hyperlink..."))) << captions.join(u'|').toStdString();
  Sheet().Selection().SetFocused(8, 4, {});
  rightClick(box);
  ASSERT_EQ(Sheet().Containers().FocusedContainer(), comment);
  EXPECT_FALSE(captions.isEmpty());
  for (const QString& caption : captions) EXPECT_FALSE(caption.contains(QStringLiteral("yperlink"))) << caption.toStdString();
  Window.SpreadSheet().OnTableViewContextPopup = nullptr;
}
