// The cell edit box: what it shows when the active cell moves, and how each keystroke writes it
// back into a cell.
#include "app/spreadsheet_rl_form.h"
#include "tests/app/app_test_support.h"

#include "spreadsheet/core/input/spreadsheet_editing_controller.h"
#include "spreadsheet/core/input/spreadsheet_inplace_edit.h"
#include "spreadsheet/core/input/spreadsheet_table_view_controller.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/names/spreadsheet_formulas.h"
#include "spreadsheet/core/model/sheet/spreadsheet_merged_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/view/spreadsheet_table_view_info.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

class CellEditBox : public ::testing::Test {
protected:
  CellEditBox() : Window(CommandLine())
  {
    Window.show();
    Sheet = Window.SpreadSheet().ActiveSheetAsTable();
  }

  ThxSpreadSheetCell* Cell(int ARow, int AColumn) const { return Sheet->GetCell(ARow, AColumn); }

  ThxTemporaryHome Home;
  ThxScriptedUserPrompts Prompts;
  TSpreadSheetRLForm Window;
  ThxSpreadSheetTableView* Sheet = nullptr;
};

}  // namespace

TEST_F(CellEditBox, TypingEqualsOnePlusOneStoresTheTextUntilItIsAFormula)
{
  Sheet->Selection().SelectCell(1, 2);  // C2
  QTest::keyClicks(Window.edtCellEdit, QStringLiteral("=1+"));
  ThxSpreadSheetCell* cell = Cell(1, 2);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->DataType(), cdtString);
  EXPECT_EQ(cell->AsString(), QStringLiteral("=1+"));

  QTest::keyClick(Window.edtCellEdit, Qt::Key_1);
  ASSERT_TRUE(cell->IsFormula());
  EXPECT_EQ(cell->AsFormula()->AsText(), QStringLiteral("=1+1"));
  EXPECT_EQ(cell->AsVariant().ToDouble(), 2.0);
  EXPECT_TRUE(Window.SpreadSheet().Modified());

  // Taking the text away again empties the cell.
  for (int i = 0; i < 4; ++i) QTest::keyClick(Window.edtCellEdit, Qt::Key_Backspace);
  EXPECT_TRUE(Cell(1, 2) == nullptr || Cell(1, 2)->IsEmpty());
  EXPECT_TRUE(Prompts.Errors.isEmpty());
}

TEST_F(CellEditBox, MovingToACellShowsItsFormulaOrItsText)
{
  Sheet->CreateCell(3, 1)->SetText(QStringLiteral("1.5"));
  Sheet->CreateCell(4, 1)->SetText(QStringLiteral("=SUM(B4,2)"));
  Sheet->CreateCell(5, 1)->SetText(QStringLiteral("words"));
  struct TCase {
    int Row, Column;
    QString Expected;
  } cases[] = {
    {4, 1, QStringLiteral("=SUM(B4,2)")},
    {3, 1, QStringLiteral("1.5")},
    {5, 1, QStringLiteral("words")},
    {7, 7, QString()},
    {4, 1, QStringLiteral("=SUM(B4,2)")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expected.toStdString());
    Sheet->Selection().SelectCell(c.Row, c.Column);
    EXPECT_EQ(Window.edtCellEdit->text(), c.Expected);
  }
  // Looking never creates a cell.
  EXPECT_EQ(Cell(7, 7), nullptr);
  // The refresh writes nothing back.
  EXPECT_TRUE(Cell(4, 1)->IsFormula());
}

TEST_F(CellEditBox, WritesIntoTheTopLeftCellOfTheWholeSelection)
{
  Sheet->Selection().Add(TRect(3, 5, 4, 6));                          // D6:E7
  Sheet->Selection().Add(TRect(1, 2, 1, 2), Qt::ControlModifier);     // B3
  QTest::keyClicks(Window.edtCellEdit, QStringLiteral("7"));
  ASSERT_NE(Cell(2, 1), nullptr);
  EXPECT_EQ(Cell(2, 1)->AsVariant().ToDouble(), 7.0);
  EXPECT_EQ(Cell(5, 3), nullptr);
}

TEST_F(CellEditBox, ShowsTheCellTypingWritesIntoAfterShiftArrowsAndDrags)
{
  // What the box shows is what a keystroke in it changes: the focused cell, where the selection
  // started.
  Sheet->CreateCell(0, 0)->SetText(QStringLiteral("one"));    // A1
  Sheet->CreateCell(0, 2)->SetText(QStringLiteral("three"));  // C1
  Sheet->CreateCell(2, 0)->SetText(QStringLiteral("aaa"));    // A3
  Sheet->CreateCell(2, 1)->SetText(QStringLiteral("bbb"));    // B3
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  ThxSpreadSheetTableViewInfo* layout = Window.hxSpreadSheet1->ActiveViewInfo();
  ASSERT_NE(layout, nullptr);
  const auto center = [layout](int ARow, int AColumn) {
    const TRect bounds = layout->GetCellBounds(ARow, AColumn);
    return QPoint((bounds.Left + bounds.Right) / 2, (bounds.Top + bounds.Bottom) / 2);
  };
  // Types an "x" at the end of the box.
  const auto typeX = [this] {
    Window.edtCellEdit->setFocus();
    Window.edtCellEdit->end(false);
    QTest::keyClick(Window.edtCellEdit, Qt::Key_X);
  };

  // A3, then Shift+Right.
  QTest::mouseClick(Window.hxSpreadSheet1, Qt::LeftButton, {}, center(2, 0));
  QTest::keyClick(Window.hxSpreadSheet1, Qt::Key_Right, Qt::ShiftModifier);
  ASSERT_EQ(Sheet->Selection().Area(), TRect(0, 2, 1, 2));
  EXPECT_EQ(Window.edtCellEdit->text(), QStringLiteral("aaa"));
  typeX();
  EXPECT_EQ(Cell(2, 0)->AsString(), QStringLiteral("aaax"));
  EXPECT_EQ(Cell(2, 1)->AsString(), QStringLiteral("bbb"));

  // Mouse drags along row 1, either way.
  const struct {
    int From, To;
    QString Shown, Written;
  } drags[] = {
    {0, 2, QStringLiteral("one"), QStringLiteral("onex")},
    {2, 0, QStringLiteral("three"), QStringLiteral("threex")},
  };
  for (const auto& d : drags) {
    SCOPED_TRACE(d.From);
    QTest::mousePress(Window.hxSpreadSheet1, Qt::LeftButton, {}, center(0, d.From));
    QTest::mouseMove(Window.hxSpreadSheet1, center(0, 1));
    QTest::mouseMove(Window.hxSpreadSheet1, center(0, d.To));
    QTest::mouseRelease(Window.hxSpreadSheet1, Qt::LeftButton, {}, center(0, d.To));
    ASSERT_EQ(Sheet->Selection().Area(), TRect(0, 0, 2, 0));
    EXPECT_EQ(Window.edtCellEdit->text(), d.Shown);
    typeX();
    EXPECT_EQ(Cell(0, d.From)->AsString(), d.Written);
  }
  EXPECT_EQ(Cell(0, 0)->AsString(), QStringLiteral("onex"));
  EXPECT_EQ(Cell(0, 2)->AsString(), QStringLiteral("threex"));
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
}

TEST_F(CellEditBox, TargetsTheCellTheGridTypesIntoAndShowsWhatIsTypedThere)
{
  // A selection extended up and left from its focused cell: Ctrl+End, then Ctrl+Shift+Home.
  Sheet->CreateCell(0, 0)->SetText(QStringLiteral("corner"));  // A1
  Sheet->CreateCell(23, 1)->SetText(QStringLiteral("end"));    // B24
  Window.hxSpreadSheet1->setFocus();
  QTest::keyClick(Window.hxSpreadSheet1, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(Window.hxSpreadSheet1, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(Sheet->Selection().Area(), TRect(0, 0, 1, 23));
  EXPECT_EQ(Window.edtCellEdit->text(), QStringLiteral("end"));
  EXPECT_EQ(Window.pnCellsRect->text(), QStringLiteral("B24"));

  // Typing in the grid edits B24; the box follows every keystroke, and shows the cell once the
  // editor closes, taken or dropped.
  QTest::keyClicks(Window.hxSpreadSheet1, QStringLiteral("Z"));
  EXPECT_EQ(Window.edtCellEdit->text(), QStringLiteral("Z"));
  ThxSpreadSheetInplaceEdit* editor = hxSpreadSheetTableViewController(Sheet)->EditingController().Edit();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, QStringLiteral("ed"));
  EXPECT_EQ(Window.edtCellEdit->text(), QStringLiteral("Zed"));
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_EQ(Cell(23, 1)->AsString(), QStringLiteral("end"));
  EXPECT_EQ(Window.edtCellEdit->text(), QStringLiteral("end"));

  // The box writes into B24 as well, and A1 keeps its text.
  QTest::keyClick(Window.hxSpreadSheet1, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(Window.hxSpreadSheet1, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
  Window.edtCellEdit->setFocus();
  Window.edtCellEdit->end(false);
  QTest::keyClick(Window.edtCellEdit, Qt::Key_S);
  EXPECT_EQ(Cell(23, 1)->AsString(), QStringLiteral("ends"));
  EXPECT_EQ(Cell(0, 0)->AsString(), QStringLiteral("corner"));
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
}

TEST_F(CellEditBox, RespectsProtectionAndHiddenFormulas)
{
  ThxSpreadSheetCell* hidden = Sheet->CreateCell(0, 0);
  hidden->SetText(QStringLiteral("=2*21"));
  hidden->Style().SetHidden(true);
  ThxSpreadSheetCell* open = Sheet->CreateCell(1, 0);
  open->SetText(QStringLiteral("=1+2"));
  open->Style().SetLocked(false);
  Sheet->CreateCell(2, 0)->SetText(QStringLiteral("locked"));
  Sheet->OptionsProtection().SetProtected(true);

  Sheet->Selection().SelectCell(1, 0);
  EXPECT_EQ(Window.edtCellEdit->text(), QStringLiteral("=1+2"));
  Sheet->Selection().SelectCell(0, 0);
  EXPECT_EQ(Window.edtCellEdit->text(), QString());

  // Typing into a locked cell: the protected-cell message, and nothing changes.
  Sheet->Selection().SelectCell(2, 0);
  QTest::keyClick(Window.edtCellEdit, Qt::Key_X);
  ASSERT_EQ(Prompts.Errors.size(), 1);
  EXPECT_EQ(Prompts.Errors[0], QStringLiteral("The cell that you are trying to change is protected and therefore read-only."));
  EXPECT_EQ(Cell(2, 0)->AsString(), QStringLiteral("locked"));
  EXPECT_EQ(Window.edtCellEdit->text(), QStringLiteral("locked"));

  // An unlocked cell takes the text.
  Sheet->Selection().SelectCell(1, 0);
  Window.edtCellEdit->selectAll();
  QTest::keyClicks(Window.edtCellEdit, QStringLiteral("9"));
  EXPECT_EQ(Cell(1, 0)->AsVariant().ToDouble(), 9.0);
  EXPECT_EQ(Prompts.Errors.size(), 1);

  // Without protection the hidden formula shows.
  Sheet->OptionsProtection().SetProtected(false);
  Sheet->Selection().SelectCell(0, 0);
  EXPECT_EQ(Window.edtCellEdit->text(), QStringLiteral("=2*21"));
}

TEST_F(CellEditBox, AClickOnACellInTheGridShowsItsText)
{
  Sheet->CreateCell(3, 2)->SetText(QStringLiteral("=4*5"));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
  ThxSpreadSheetTableViewInfo* layout = Window.hxSpreadSheet1->ActiveViewInfo();
  ASSERT_NE(layout, nullptr);
  const TRect bounds = layout->GetCellBounds(3, 2);
  QTest::mouseClick(Window.hxSpreadSheet1, Qt::LeftButton, {},
                    QPoint((bounds.Left + bounds.Right) / 2, (bounds.Top + bounds.Bottom) / 2));
  EXPECT_EQ(Sheet->Selection().FocusedRow(), 3);
  EXPECT_EQ(Window.edtCellEdit->text(), QStringLiteral("=4*5"));
}

TEST_F(CellEditBox, AnOpenedWorkbookOrAnotherSheetShowsItsOwnActiveCell)
{
  QTemporaryDir dir;
  const QString fileName = dir.filePath(QStringLiteral("book.xlsx"));
  {
    auto workbook = ThxCustomSpreadSheet::Create<ThxSpreadSheet>();
    ThxSpreadSheetTableView* first = workbook->ActiveSheetAsTable();
    first->CreateCell(0, 0)->SetText(QStringLiteral("top left"));
    first->CreateCell(4, 3)->SetText(QStringLiteral("=10/4"));
    first->Selection().SelectCell(4, 3);
    auto* second = static_cast<ThxSpreadSheetTableView*>(workbook->AddSheet(QStringLiteral("Second")));
    second->CreateCell(1, 1)->SetText(QStringLiteral("second sheet"));
    second->Selection().SelectCell(1, 1);
    workbook->SaveToFile(fileName);
  }
  Sheet->Selection().SelectCell(0, 5);
  QTest::keyClicks(Window.edtCellEdit, QStringLiteral("stale"));

  Prompts.SaveAnswers.push_back(scaDontSave);
  Prompts.FileNames.push_back(fileName);
  Window.actOpen->trigger();
  ASSERT_TRUE(Prompts.Errors.isEmpty());
  EXPECT_EQ(Window.edtCellEdit->text(), QStringLiteral("=10/4"));
  EXPECT_EQ(Window.pnCellsRect->text(), QStringLiteral("D5"));

  Window.SpreadSheet().SetActiveSheetIndex(1);
  EXPECT_EQ(Window.edtCellEdit->text(), QStringLiteral("second sheet"));
  EXPECT_EQ(Window.pnCellsRect->text(), QStringLiteral("B2"));
  Window.SpreadSheet().SetActiveSheetIndex(0);
  EXPECT_EQ(Window.edtCellEdit->text(), QStringLiteral("=10/4"));
  EXPECT_EQ(Window.pnCellsRect->text(), QStringLiteral("D5"));

  // A failed open brings the workbook back, and the box with it.
  WriteFile(dir.filePath(QStringLiteral("broken.xlsx")), QByteArray("not a package"));
  Prompts.FileNames.push_back(dir.filePath(QStringLiteral("broken.xlsx")));
  Window.actOpen->trigger();
  EXPECT_EQ(Prompts.Errors.size(), 1);
  EXPECT_EQ(Window.edtCellEdit->text(), QStringLiteral("=10/4"));
}

TEST_F(CellEditBox, FollowsTheActiveCellThroughEveryChangeOfItsContent)
{
  // Each step changes what the active cell holds without moving it; the box shows the new content,
  // so the next keystroke never writes a stale text back.
  Sheet->CreateCell(1, 0)->SetText(QStringLiteral("=1+1"));  // A2
  Sheet->CreateCell(0, 1)->SetText(QStringLiteral("text"));  // B1

  // A row inserted above the active cell: the formula moved down, the cell is empty.
  Sheet->Selection().Add(TRect(0, 1, hxSpreadSheetMaxColumnIndex, 1));
  ASSERT_EQ(Window.edtCellEdit->text(), QStringLiteral("=1+1"));
  Window.actInsertCells->trigger();
  EXPECT_EQ(Window.edtCellEdit->text(), QString());
  EXPECT_TRUE(Cell(2, 0)->IsFormula());

  // A column deleted: the active cell A1 now holds what B1 held.
  Sheet->Selection().Add(TRect(0, 0, 0, hxSpreadSheetMaxRowIndex));
  ASSERT_EQ(Window.edtCellEdit->text(), QString());
  Window.actDeleteCells->trigger();
  EXPECT_EQ(Window.edtCellEdit->text(), QStringLiteral("text"));

  // A merge of A7:B7 empties B7 and keeps A7, the box's cell.
  Sheet->CreateCell(6, 0)->SetText(QStringLiteral("keep"));
  Sheet->CreateCell(6, 1)->SetText(QStringLiteral("lost"));
  Sheet->Selection().SelectCell(6, 0);
  QTest::keyClick(Window.hxSpreadSheet1, Qt::Key_Right, Qt::ShiftModifier);
  ASSERT_EQ(Sheet->Selection().Area(), TRect(0, 6, 1, 6));
  ASSERT_EQ(Window.edtCellEdit->text(), QStringLiteral("keep"));
  Sheet->MergeSelected();
  ASSERT_EQ(Sheet->MergedCells().Count(), 1);
  EXPECT_EQ(Window.edtCellEdit->text(), QStringLiteral("keep"));
  EXPECT_TRUE(Cell(6, 1) == nullptr || Cell(6, 1)->IsEmpty());

  // A paste into the active cell A10.
  Sheet->CreateCell(9, 3)->SetText(QStringLiteral("pasted"));
  Sheet->CreateCell(9, 0)->SetText(QStringLiteral("old"));
  Sheet->Selection().SelectCell(9, 3);
  Window.actCopy->trigger();
  Sheet->Selection().SelectCell(9, 0);
  ASSERT_EQ(Window.edtCellEdit->text(), QStringLiteral("old"));
  Window.actPaste->trigger();
  ASSERT_EQ(Cell(9, 0)->AsString(), QStringLiteral("pasted"));
  EXPECT_EQ(Window.edtCellEdit->text(), QStringLiteral("pasted"));

  // Typing keeps the user's own text in the box, though the cell shows it otherwise.
  Sheet->Selection().SelectCell(12, 0);
  QTest::keyClicks(Window.edtCellEdit, QStringLiteral("1.50"));
  EXPECT_EQ(Window.edtCellEdit->text(), QStringLiteral("1.50"));
  EXPECT_EQ(Cell(12, 0)->AsFloat(), 1.5);
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
}
