// The Name Manager opened as Ctrl+F3 opens it, and the name editor it opens: the list and its
// sorting, deleting as one undo step, a reference changed in place, a new name proposed from the
// selection, and an edit that fails changing nothing.
#include "dialog_test_support.h"
#include "modal_dialog_script.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/dialogs/spreadsheet_defined_name_dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTreeWidget>

using namespace dlgtest;

namespace {

using TManager = ThxSpreadSheetDefinedNameManagerDialogForm;
using TEditor = ThxSpreadSheetDefinedNameEditDialogForm;

// Runs the Name Manager and its name editor as the user would, with buttons, keys and typed text,
// and checks the workbook's names, the undo history and the selection afterwards. The manager is
// modeless and there is at most one, so Open returns at once and hands out that instance. Its
// yes/no questions go through a replaced Confirm, which notes the text in Questions and replies
// with Answer. Closed dialogs are deleted later, so a test delivers the DeferredDelete events
// before it asks whether an editor or manager is gone.
struct DefinedNameDialogs : ::testing::Test, TDialogWorkbook, TModalDialogScript {
  DefinedNameDialogs()
  {
    // Answer is read when the question is asked, so a test can change it between two clicks. The
    // hook holds a pointer to this fixture and must be replaced before the fixture goes.
    TManager::Confirm() = [this](QWidget*, const QString& AText) {
      Questions << AText;
      return Answer;
    };
  }
  ~DefinedNameDialogs() override
  {
    // The manager goes first, while the workbook it was opened for still exists; the bases are
    // destroyed only after this body.
    hxSpreadSheetFreeDefinedNameManagerDialog();
    TManager::Confirm() = [](QWidget*, const QString&) { return false; };
  }
  TManager& Open()
  {
    hxSpreadSheetShowDefinedNameManagerDialog(Book.get());
    TManager* manager = TManager::Instance();
    EXPECT_TRUE(manager && manager->isVisible());
    return *manager;
  }
  static QStringList Column(TManager& AManager, int AColumn)
  {
    // Texts come in display order, so a comparison checks the sorting as well as the contents.
    QStringList result;
    for (int i = 0; i < AManager.lvDefinedNames->topLevelItemCount(); ++i) result << AManager.lvDefinedNames->topLevelItem(i)->text(AColumn);
    return result;
  }
  static void SelectRows(TManager& AManager, std::initializer_list<int> ARows)
  {
    // Rows are positions in the sorted list, not the order in which names were added; the old
    // selection is dropped first.
    AManager.lvDefinedNames->clearSelection();
    for (int row : ARows) AManager.lvDefinedNames->topLevelItem(row)->setSelected(true);
  }
  ThxSpreadSheetDefinedName* Name(const char* ACaption) const
  {
    return Book->DefinedNames().GetItemByName(QString::fromLatin1(ACaption), nullptr);
  }
  QStringList Questions;
  bool Answer = true;
};

}  // namespace

TEST_F(DefinedNameDialogs, OneManagerListsAndSortsTheNames)
{
  Sheet().CreateCell(0, 0)->SetAsFloat(5);
  Sheet().CreateCell(1, 0)->SetAsFloat(7);
  // Beta is added before Alpha, so a list that starts with Alpha has been sorted.
  Book->DefinedNames().Add(QStringLiteral("Beta"), QStringLiteral("=Sheet1!$A$1"));
  Book->DefinedNames().Add(QStringLiteral("Alpha"), QStringLiteral("=Sheet1!$A$2"));
  TManager& manager = Open();
  hxSpreadSheetShowDefinedNameManagerDialog(Book.get());  // Ctrl+F3 again
  EXPECT_EQ(TManager::Instance(), &manager);
  EXPECT_EQ(manager.windowTitle(), QStringLiteral("Name Manager"));
  EXPECT_EQ(Column(manager, 0), (QStringList{"Alpha", "Beta"}));
  // Alpha refers to A2 and Beta to A1, hence 7 before 5.
  EXPECT_EQ(Column(manager, 1), (QStringList{"7", "5"}));
  EXPECT_EQ(Column(manager, 3), (QStringList{"Workbook", "Workbook"}));
  // The first click on Value sorts upwards, 5 then 7; the next click on the same header turns the
  // order round.
  manager.lvDefinedNames->header()->sectionClicked(1);
  EXPECT_EQ(Column(manager, 0), (QStringList{"Beta", "Alpha"}));
  manager.lvDefinedNames->header()->sectionClicked(1);
  EXPECT_EQ(Column(manager, 0), (QStringList{"Alpha", "Beta"}));  // by Value, descending
  // A name made elsewhere joins the list.
  Book->DefinedNames().Add(QStringLiteral("Gamma"), QStringLiteral("=Sheet1!$A$3"));
  EXPECT_EQ(manager.lvDefinedNames->topLevelItemCount(), 3);
}

TEST_F(DefinedNameDialogs, DeletingTwoNamesIsOneUndoStep)
{
  for (const char* caption : {"One", "Two", "Three"}) Book->DefinedNames().Add(QString::fromLatin1(caption), QStringLiteral("=Sheet1!$B$2"));
  TManager& manager = Open();
  EXPECT_EQ(Column(manager, 0), (QStringList{"One", "Three", "Two"}));
  // In the sorted list One, Three, Two these rows are One and Two. Editing takes a single name, so
  // btnEdit is off while two are selected.
  SelectRows(manager, {0, 2});
  EXPECT_FALSE(manager.btnEdit->isEnabled());
  EXPECT_TRUE(manager.btnDelete->isEnabled());
  // Counted after the three names are added, so the later +1 is the deletion alone.
  const int actions = History().UndoActionCount();
  Answer = false;
  Click(manager.btnDelete);
  EXPECT_EQ(Book->DefinedNames().Count(), 3);
  Answer = true;
  // The refused deletion leaves the selection standing, so the second click needs no new
  // SelectRows.
  Click(manager.btnDelete);
  EXPECT_EQ(Questions, (QStringList{"Are you sure you want to delete the selected names?",
                                    "Are you sure you want to delete the selected names?"}));
  EXPECT_EQ(Book->DefinedNames().Count(), 1);
  EXPECT_EQ(Column(manager, 0), QStringList{"Three"});
  EXPECT_EQ(History().UndoActionCount(), actions + 1);
  History().Undo();
  EXPECT_EQ(Book->DefinedNames().Count(), 3);
  EXPECT_TRUE(Name("One") && Name("Two"));
}

TEST_F(DefinedNameDialogs, EnterInTheListEditsAndDeleteDeletes)
{
  for (const char* caption : {"One", "Two"}) Book->DefinedNames().Add(QString::fromLatin1(caption), QStringLiteral("=Sheet1!$B$2"));
  TManager& manager = Open();
  manager.lvDefinedNames->setFocus();
  SelectRows(manager, {1});
  QTest::keyClick(manager.lvDefinedNames, Qt::Key_Return);
  ASSERT_NE(manager.EditDialog(), nullptr);
  EXPECT_EQ(manager.EditDialog()->teName->text(), QStringLiteral("Two"));
  EXPECT_TRUE(manager.isVisible() == false);  // the editor stands in for the manager
  Click(manager.EditDialog()->btnCancel);
  // Deferred deletions wait for an event loop, which the test body does not run, so they are
  // delivered by hand before the test checks that the editor is gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(TManager::Instance(), &manager);
  EXPECT_EQ(manager.EditDialog(), nullptr);
  EXPECT_TRUE(manager.isVisible());
  // Delete asks for the one selected name; the keypad's Enter edits too.
  manager.lvDefinedNames->setFocus();
  SelectRows(manager, {0});
  QTest::keyClick(manager.lvDefinedNames, Qt::Key_Delete);
  // With one row selected the question quotes the name; with several it does not.
  EXPECT_EQ(Questions, QStringList{"Are you sure you want to delete the 'One' name?"});
  EXPECT_EQ(Column(manager, 0), QStringList{"Two"});
  SelectRows(manager, {0});
  QTest::keyClick(manager.lvDefinedNames, Qt::Key_Enter, Qt::KeypadModifier);
  ASSERT_NE(manager.EditDialog(), nullptr);
  Click(manager.EditDialog()->btnCancel);
  // A protected sheet's manager neither edits nor deletes from the keys, and stays open.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  manager.close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Closing destroys the manager, so the old reference is dead from here on and Open below makes a
  // new one, this time with the sheet protected.
  ASSERT_EQ(TManager::Instance(), nullptr);
  Sheet().OptionsProtection().SetProtected(true);
  TManager& locked = Open();
  // A row is selected, so it is the protection and not an empty selection that stops the keys.
  SelectRows(locked, {0});
  QTest::keyClick(locked.lvDefinedNames, Qt::Key_Delete);
  QTest::keyClick(locked.lvDefinedNames, Qt::Key_Return);
  EXPECT_EQ(Book->DefinedNames().Count(), 1);
  EXPECT_EQ(locked.EditDialog(), nullptr);
  EXPECT_TRUE(locked.isVisible());
}

TEST_F(DefinedNameDialogs, TheReferenceIsChangedInPlaceOrAskedAboutWhenLeft)
{
  Book->DefinedNames().Add(QStringLiteral("Spot"), QStringLiteral("=Sheet1!$A$1"));
  TManager& manager = Open();
  SelectRows(manager, {0});
  EXPECT_EQ(manager.beReference->text(), QStringLiteral("=Sheet1!$A$1"));
  // Apply is offered only once the text differs from the stored reference.
  EXPECT_FALSE(manager.btnApplyReference->isEnabled());
  Retype(manager.beReference, QStringLiteral("=Sheet1!$C$3"));
  EXPECT_TRUE(manager.btnApplyReference->isEnabled());
  Click(manager.btnApplyReference);
  EXPECT_EQ(Name("Spot")->Reference(), QStringLiteral("=Sheet1!$C$3"));
  // Closing with a change asks; No gives the change up.
  Retype(manager.beReference, QStringLiteral("=Sheet1!$D$4"));
  // The answer must be set before close, which asks while it runs.
  Answer = false;
  manager.close();
  EXPECT_EQ(Questions, QStringList{"Do you want to save the changes you made to the name reference?"});
  EXPECT_EQ(Name("Spot")->Reference(), QStringLiteral("=Sheet1!$C$3"));
}

TEST_F(DefinedNameDialogs, ANewNameTakesTheSelectionAndItsHeader)
{
  Sheet().CreateCell(0, 0)->SetText(QStringLiteral("Sales 2024"));
  Sheet().CreateCell(1, 0)->SetAsFloat(1);
  Sheet().CreateCell(2, 0)->SetAsFloat(2);
  // TRect is left, top, right, bottom: column 0 and rows 0 to 2, that is A1:A3.
  Sheet().Selection().Add(TRect(0, 0, 0, 2));
  TManager& manager = Open();
  Click(manager.btnCreate);
  TEditor* editor = manager.EditDialog();
  ASSERT_TRUE(editor);
  EXPECT_FALSE(manager.isVisible());
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("New Name"));
  // The proposal has no leading =, but the name stored on OK does, as the expectation further down
  // shows.
  EXPECT_EQ(editor->beReference->text(), QStringLiteral("Sheet1!$A$1:$A$3"));
  // The text of the top cell becomes the name, with the space turned into an underscore because a
  // name cannot contain one.
  EXPECT_EQ(editor->teName->text(), QStringLiteral("Sales_2024"));
  EXPECT_EQ(editor->cbScope->currentText(), QStringLiteral("Workbook"));
  EXPECT_TRUE(editor->cbScope->isEnabled());
  // The reference editor takes what the user selects; the user's selection comes back afterwards.
  editor->show();
  editor->activateWindow();
  editor->beReference->setFocus();
  // The focus change has to be delivered before the selection moves, since the editor follows the
  // selection only while it is linked to it.
  QCoreApplication::processEvents();
  Sheet().Selection().Add(TRect(1, 1, 2, 2));
  EXPECT_EQ(editor->beReference->text(), QStringLiteral("Sheet1!$B$2:$C$3"));
  editor->meComment->setPlainText(QStringLiteral("Monthly"));
  const int actions = History().UndoActionCount();
  Click(editor->btnOK);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ThxSpreadSheetDefinedName* name = Book->DefinedNames().GetItemByName(QStringLiteral("Sales_2024"), nullptr);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->Reference(), QStringLiteral("=Sheet1!$B$2:$C$3"));
  EXPECT_EQ(manager.EditDialog(), nullptr);
  EXPECT_TRUE(manager.isVisible());
  EXPECT_EQ(Sheet().Selection().Area(), TRect(0, 0, 0, 2));
  // The new name with its comment is one step of the history.
  EXPECT_EQ(History().UndoActionCount(), actions + 1);
  History().Undo();
  EXPECT_EQ(Book->DefinedNames().GetItemByName(QStringLiteral("Sales_2024"), nullptr), nullptr);
  History().Redo();
  // Looked up again because Undo took the name out of the workbook; the pointer from before must
  // not be used.
  name = Book->DefinedNames().GetItemByName(QStringLiteral("Sales_2024"), nullptr);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->Reference(), QStringLiteral("=Sheet1!$B$2:$C$3"));
  EXPECT_EQ(name->Comment(), QStringLiteral("Monthly"));
}

TEST_F(DefinedNameDialogs, AnEditThatFailsChangesNothingAndAProtectedSheetOnlyCloses)
{
  ThxSpreadSheetDefinedName* name = Book->DefinedNames().Add(QStringLiteral("Old"), QStringLiteral("=Sheet1!$A$1"));
  name->SetComment(QStringLiteral("before"));
  TManager& manager = Open();
  SelectRows(manager, {0});
  Click(manager.btnEdit);
  TEditor* editor = manager.EditDialog();
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("Edit Name"));
  // The scope is chosen when a name is made and cannot be changed here for an existing one.
  EXPECT_FALSE(editor->cbScope->isEnabled());
  EXPECT_EQ(editor->teName->text(), QStringLiteral("Old"));
  Retype(editor->teName, QStringLiteral("New"));
  editor->meComment->setPlainText(QStringLiteral("after"));
  // Caption and comment are good and only the reference is broken, so writing the fields one after
  // another would leave a half-made edit behind.
  Retype(editor->beReference, QStringLiteral("=Sheet1!+"));
  Click(editor->btnOK);
  EXPECT_EQ(Warnings.size(), 1);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(name->Caption(), QStringLiteral("Old"));
  EXPECT_EQ(name->Comment(), QStringLiteral("before"));
  EXPECT_EQ(name->Reference(), QStringLiteral("=Sheet1!$A$1"));
  // The same editor is still open with the new caption and comment in it; only the reference needs
  // correcting.
  Retype(editor->beReference, QStringLiteral("=Sheet1!$B$1"));
  Click(editor->btnOK);
  EXPECT_EQ(name->Caption(), QStringLiteral("New"));
  EXPECT_EQ(name->Comment(), QStringLiteral("after"));
  EXPECT_EQ(name->Reference(), QStringLiteral("=Sheet1!$B$1"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // Protected: only Close works.
  manager.close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Sheet().OptionsProtection().SetProtected(true);
  TManager& again = Open();
  SelectRows(again, {0});
  for (QWidget* control : {static_cast<QWidget*>(again.btnCreate), static_cast<QWidget*>(again.btnEdit),
                           static_cast<QWidget*>(again.btnDelete), static_cast<QWidget*>(again.beReference)})
    EXPECT_FALSE(control->isEnabled());
  EXPECT_TRUE(again.btnClose->isEnabled());
}

TEST_F(DefinedNameDialogs, TheReferenceEditorsButtonCollapsesTheDialogToOneField)
{
  Sheet().Selection().Add(TRect(0, 0, 0, 2));
  TManager& manager = Open();
  Click(manager.btnCreate);
  TEditor* editor = manager.EditDialog();
  ASSERT_TRUE(editor);
  editor->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
  const QSize full = editor->size();
  const auto button = [](QLineEdit* AEdit) {
    const QList<QToolButton*> buttons = AEdit->findChildren<QToolButton*>();
    return buttons.isEmpty() ? nullptr : buttons.first();
  };
  ASSERT_NE(button(editor->beReference), nullptr);
  Click(button(editor->beReference));
  EXPECT_TRUE(editor->IsCompactView());
  EXPECT_TRUE(editor->beAreaSelector->isVisible());
  EXPECT_TRUE(editor->beAreaSelector->isReadOnly());
  EXPECT_FALSE(editor->beReference->isVisible());
  EXPECT_FALSE(editor->teName->isVisible());
  EXPECT_FALSE(editor->btnOK->isVisible());
  EXPECT_LT(editor->height(), full.height() / 2);
  EXPECT_EQ(editor->beAreaSelector->text(), QStringLiteral("Sheet1!$A$1:$A$3"));
  // Cells selected meanwhile go to the field, and back into the editor when the dialog expands.
  Sheet().Selection().Add(TRect(2, 3, 3, 4));
  // Columns 2 to 3 and rows 3 to 4, counted from zero, read C4:D5.
  EXPECT_EQ(editor->beAreaSelector->text(), QStringLiteral("Sheet1!$C$4:$D$5"));
  Click(button(editor->beAreaSelector));
  EXPECT_FALSE(editor->IsCompactView());
  EXPECT_FALSE(editor->beAreaSelector->isVisible());
  EXPECT_TRUE(editor->teName->isVisible());
  EXPECT_EQ(editor->size(), full);
  EXPECT_EQ(editor->beReference->text(), QStringLiteral("Sheet1!$C$4:$D$5"));
  EXPECT_TRUE(editor->beReference->hasFocus());

  // Left to itself the dialog collapses only while the user drags a selection in the sheet.
  Book->Listeners()->NotifySelectionModeChanged(&Sheet(), smCells);
  EXPECT_TRUE(editor->IsCompactView());
  // The selection moves between the two notifications, as in a drag; smNone ends it and the dialog
  // expands with the text taken over.
  Sheet().Selection().Add(TRect(1, 1, 1, 1));
  Book->Listeners()->NotifySelectionModeChanged(&Sheet(), smNone);
  EXPECT_FALSE(editor->IsCompactView());
  EXPECT_EQ(editor->beReference->text(), QStringLiteral("Sheet1!$B$2"));
  // The sheet's window taking the focus leaves the editor linked to the selection.
  QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  // Sent straight to the edit with the reason Qt gives when another window becomes active; the
  // real focus stays where it is.
  QCoreApplication::sendEvent(editor->beReference, &away);
  Sheet().Selection().Add(TRect(4, 4, 4, 4));
  EXPECT_EQ(editor->beReference->text(), QStringLiteral("Sheet1!$E$5"));
  // Another field of the dialog taking it ends the link.
  editor->teName->setFocus();
  QCoreApplication::processEvents();
  Sheet().Selection().Add(TRect(5, 5, 5, 5));
  // F6 is selected now, yet the text stays at E5 because teName has the focus.
  EXPECT_EQ(editor->beReference->text(), QStringLiteral("Sheet1!$E$5"));
  Click(editor->btnCancel);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Cancel too gives back the selection the dialog opened with, although the test moved it four
  // times.
  EXPECT_EQ(Sheet().Selection().Area(), TRect(0, 0, 0, 2));
  EXPECT_EQ(Book->DefinedNames().Count(), 0);
}

TEST_F(DefinedNameDialogs, AReferenceEditorMarksATextThatIsNoReference)
{
  TManager& manager = Open();
  Click(manager.btnCreate);
  TEditor* editor = manager.EditDialog();
  ASSERT_TRUE(editor);
  QAction* mark = editor->beReference->findChild<QAction*>(QStringLiteral("actInvalidReference"));
  ASSERT_NE(mark, nullptr);
  // Marked are texts that stop short (an operator without its right side, a range without its end,
  // a sheet without a cell) and a sheet the workbook does not have. A formula is accepted, and an
  // empty text is left unmarked.
  const struct {
    const char* Text;
    bool Marked;
  } cases[] = {{"Sheet1!$B$2", false}, {"B2:C3", false}, {"=SUM(A1:A3)", false}, {"", false},
               {"A1+", true}, {"B2:", true}, {"Sheet1!", true}, {"Sheet9!A1", true}};
  for (const auto& c : cases) {
    Retype(editor->beReference, QString::fromLatin1(c.Text));
    EXPECT_EQ(mark->isVisible(), c.Marked) << c.Text;
  }
  Click(editor->btnCancel);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
