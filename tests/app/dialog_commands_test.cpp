// The window's items that open the spreadsheet's dialogs (protection, find and replace, paste
// special) and the password the workbook asks for while opening an encrypted file.
#include "app/application.h"
#include "app/spreadsheet_rl_form.h"
#include "tests/app/app_test_support.h"

#include "platform/widgets/password_dialog.h"
#include "spreadsheet/core/model/protection/spreadsheet_protection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/dialogs/spreadsheet_dialog_helpers.h"
#include "spreadsheet/dialogs/spreadsheet_defined_name_dialogs.h"
#include "spreadsheet/dialogs/spreadsheet_find_and_replace_dialog.h"
#include "spreadsheet/dialogs/spreadsheet_protection_dialogs.h"
#include "spreadsheet/dialogs/spreadsheet_sheet_dialogs.h"
#include <QCheckBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>

namespace {

// Modal dialogs hold up the code that opens them, so these tests answer them through two hooks
// that a plain function call reaches. The password hook is set in the constructor and feeds on
// Passwords; the other is set by AnswerWithOK or by a test. Both post their answer with a zero
// timer, which fires from an event loop after the hook has returned. PasswordRequests and Captions
// record what was shown.
class DialogCommands : public ::testing::Test {
protected:
  DialogCommands() : Window(CommandLine())
  {
    // Each showing counts once and takes at most one entry from Passwords. With the queue empty
    // the dialog is rejected, which is how a test plays Cancel. For example, one queued wrong
    // password gives two requests: the first answers "wrong", the second cancels.
    ThxPasswordDialogForm::OnShowModal() = [this](ThxPasswordDialogForm* ADialog) {
      // ADialog is the timer's context object, so Qt drops the call if the dialog is destroyed
      // before the timer fires.
      QTimer::singleShot(0, ADialog, [this, ADialog] {
        ++PasswordRequests;
        if (!Passwords.empty()) {
          ADialog->edPassword->setText(Passwords.front());
          Passwords.pop_front();
          QTest::mouseClick(ADialog->btnOk, Qt::LeftButton);
        }
        // This line serves two cases: nothing was queued, or OK did not close the dialog. Either
        // way the modal loop ends and the test can go on to its checks.
        if (ADialog->isVisible()) ADialog->reject();
      });
    };
  }
  // The hooks outlive the fixture and their lambdas capture this. The destructor body runs before
  // the members are destroyed, so no later dialog can reach Passwords or Captions after they are
  // gone.
  ~DialogCommands() override
  {
    ThxPasswordDialogForm::OnShowModal() = nullptr;
    hxSpreadSheetDialogOnShowModal() = nullptr;
  }
  // The next protection dialog gets APassword (maybe empty) and OK.
  void AnswerWithOK(const QString& APassword)
  {
    // The hook stays installed until it is replaced or the fixture ends. Any dialog shown through
    // it meanwhile needs children with the object names edPassword and btnOK, because they are
    // looked up by those names.
    hxSpreadSheetDialogOnShowModal() = [this, APassword](QDialog* ADialog) {
      QTimer::singleShot(0, ADialog, [this, APassword, ADialog] {
        Captions << ADialog->windowTitle();
        ADialog->findChild<QLineEdit*>(QStringLiteral("edPassword"))->setText(APassword);
        Passwords.push_back(APassword);  // the confirmation
        // The click is delivered synchronously, so the confirmation can open before this call
        // returns. That is why its password is queued first; the constructor's hook takes it from
        // there.
        QTest::mouseClick(ADialog->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        if (ADialog->isVisible()) ADialog->reject();
      });
    };
  }
  ThxSpreadSheetTableView& Sheet() { return *Window.SpreadSheet().ActiveSheetAsTable(); }

  // Members are built in this order and destroyed in reverse. Home and Prompts therefore exist
  // before Window's constructor runs and are still there while Window is torn down.
  ThxTemporaryHome Home;
  ThxScriptedUserPrompts Prompts;
  QTemporaryDir Dir;
  TSpreadSheetRLForm Window;
  std::deque<QString> Passwords;
  int PasswordRequests = 0;
  QStringList Captions;
};

}  // namespace

TEST_F(DialogCommands, TheMenuProtectsAndUnprotectsTheSheetAndTheWorkbook)
{
  ASSERT_TRUE(Window.miProtection);
  // No menu is popped up here, so its signal is sent by hand before the caption is read.
  emit Window.miProtection->aboutToShow();
  EXPECT_EQ(Window.actProtectSheet->text(), QStringLiteral("Protect &Sheet..."));
  AnswerWithOK(QStringLiteral("pw"));
  Window.actProtectSheet->trigger();
  // The whole list is compared. The confirmation goes through the password hook, which records no
  // caption, so one protection adds one entry.
  EXPECT_EQ(Captions, QStringList{QStringLiteral("Protect Sheet")});
  EXPECT_TRUE(Sheet().OptionsProtection().Protected());
  EXPECT_EQ(Window.actProtectSheet->text(), QStringLiteral("Unprotect &Sheet..."));
  // Unprotecting asks for the password.
  Passwords = {QStringLiteral("pw")};
  Window.actProtectSheet->trigger();
  EXPECT_FALSE(Sheet().OptionsProtection().Protected());
  EXPECT_EQ(PasswordRequests, 2);  // the confirmation, then the question

  AnswerWithOK(QString());
  Window.actProtectWorkbook->trigger();
  EXPECT_EQ(Captions.last(), QStringLiteral("Protect Structure"));
  EXPECT_TRUE(Window.SpreadSheet().OptionsProtection().Protected());
  EXPECT_EQ(Window.actProtectWorkbook->text(), QStringLiteral("Unprotect &Workbook..."));
  Window.actProtectWorkbook->trigger();
  EXPECT_FALSE(Window.SpreadSheet().OptionsProtection().Protected());
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join('\n').toStdString();
}

TEST_F(DialogCommands, OpeningAnEncryptedWorkbookAsksForItsPassword)
{
  const QString fileName = Dir.filePath(QStringLiteral("secret.xlsx"));
  {
    auto workbook = ThxCustomSpreadSheet::Create<ThxSpreadSheet>();
    workbook->ActiveSheetAsTable()->CreateCell(0, 0)->SetText(QStringLiteral("hidden text"));
    workbook->SetPassword(QStringLiteral("Open sesame"));
    workbook->SaveToFile(fileName);
  }
  // Cancel: the open stops without a message and the window keeps its workbook.
  Prompts.FileNames = {fileName};
  // Passwords is empty, so the first showing is rejected. The file was written by a separate
  // workbook and the window's A1 was never filled, so a null A1 afterwards shows that nothing was
  // loaded.
  Window.actOpen->trigger();
  EXPECT_EQ(PasswordRequests, 1);
  EXPECT_TRUE(Prompts.Errors.isEmpty());
  EXPECT_EQ(Sheet().GetCell(0, 0), nullptr);

  Prompts.FileNames = {fileName};
  Passwords = {QStringLiteral("Open sesame")};
  Window.actOpen->trigger();
  // The counter runs through the whole test: one request from the cancelled open and one from this
  // one.
  EXPECT_EQ(PasswordRequests, 2);
  ASSERT_NE(Sheet().GetCell(0, 0), nullptr);
  EXPECT_EQ(Sheet().GetCell(0, 0)->AsString(), QStringLiteral("hidden text"));
  EXPECT_EQ(Window.edtCellEdit->text(), QStringLiteral("hidden text"));
}

TEST_F(DialogCommands, AWrongPasswordIsAskedForAgainAndCancelKeepsTheWorkbook)
{
  for (const char* extension : {"xlsx", "xls"}) {
    SCOPED_TRACE(extension);
    const QString fileName = Dir.filePath(QStringLiteral("secret.") + QLatin1String(extension));
    {
      auto workbook = ThxCustomSpreadSheet::Create<ThxSpreadSheet>();
      workbook->ActiveSheetAsTable()->CreateCell(0, 0)->SetText(QStringLiteral("hidden text"));
      workbook->SetPassword(QStringLiteral("Open sesame"));
      workbook->SaveToFile(fileName);
    }
    // The window's own workbook (without the password of the one opened before).
    Sheet().CreateCell(0, 0)->SetText(QStringLiteral("mine"));
    Window.SpreadSheet().ClearPassword();
    // Filling A1 changed the workbook. With the mark cleared, Open has no unsaved changes to ask
    // about, and no answer to such a question is queued here.
    Window.SpreadSheet().SetModified(false);
    // The sheet is fetched at each call because an open can replace it. A missing cell reads as an
    // empty string, so the comparison fails instead of dereferencing null.
    const auto a1 = [this] { return Sheet().GetCell(0, 0) ? Sheet().GetCell(0, 0)->AsString() : QString(); };

    // A wrong password, then Cancel: no message, and the window keeps its workbook.
    int requests = PasswordRequests;
    Prompts.FileNames = {fileName};
    Passwords = {QStringLiteral("wrong")};
    Window.actOpen->trigger();
    // The difference is taken because the counter carries over from the earlier opens and from the
    // other extension.
    EXPECT_EQ(PasswordRequests - requests, 2);
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join('\n').toStdString();
    EXPECT_EQ(a1(), QStringLiteral("mine"));
    EXPECT_EQ(Window.SpreadSheet().SheetCount(), 1);

    // Two wrong passwords, then the right one.
    requests = PasswordRequests;
    Prompts.FileNames = {fileName};
    Passwords = {QStringLiteral("wrong"), QStringLiteral("still wrong"), QStringLiteral("Open sesame")};
    Window.actOpen->trigger();
    EXPECT_EQ(PasswordRequests - requests, 3);
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join('\n').toStdString();
    EXPECT_EQ(a1(), QStringLiteral("hidden text"));
    Prompts.Errors.clear();
  }
}

TEST_F(DialogCommands, FindReplaceAndTheirKeysOpenTheOneDialog)
{
  Window.show();
  Window.actFind->trigger();
  ThxSpreadSheetFindAndReplaceDialogForm* form = ThxSpreadSheetFindAndReplaceDialogForm::Instance();
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->pcMain->currentIndex(), 0);
  EXPECT_EQ(form->SpreadSheet(), &Window.SpreadSheet());
  form->close();
  // Ctrl+H on the sheet.
  Window.hxSpreadSheet1->setFocus();
  QTest::keyClick(Window.hxSpreadSheet1, Qt::Key_H, Qt::ControlModifier);
  // The form was closed just before, so the same pointer here means that closing only hid it. Page
  // 0 is what Find opens and page 1 what Ctrl+H opens.
  EXPECT_EQ(ThxSpreadSheetFindAndReplaceDialogForm::Instance(), form);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->pcMain->currentIndex(), 1);
  form->close();
}

TEST_F(DialogCommands, PasteSpecialPastesWhatIsChosen)
{
  Sheet().CreateCell(0, 0)->SetText(QStringLiteral("=1+1"));
  Sheet().Selection().SelectCell(0, 0);
  Window.actCopy->trigger();
  Sheet().Selection().SelectCell(2, 2);
  // This dialog has other controls than the protection ones, so it gets its own hook. If another
  // dialog appears, the cast yields null and it is rejected; its caption then fails the check
  // below instead of the test hanging.
  hxSpreadSheetDialogOnShowModal() = [this](QDialog* ADialog) {
    QTimer::singleShot(0, ADialog, [this, ADialog] {
      Captions << ADialog->windowTitle();
      if (auto* form = dynamic_cast<ThxSpreadSheetPasteSpecialDialogForm*>(ADialog)) {
        form->cbFormulas->setChecked(false);
        QTest::mouseClick(form->btnOk, Qt::LeftButton);
      }
      if (ADialog->isVisible()) ADialog->reject();
    });
  };
  Window.actPasteSpecial->trigger();
  EXPECT_EQ(Captions, QStringList{QStringLiteral("Paste Special")});
  ASSERT_NE(Sheet().GetCell(2, 2), nullptr);
  // A1 computes 2. With the formulas box unchecked, C3 must hold the bare number 2 and no formula.
  EXPECT_FALSE(Sheet().GetCell(2, 2)->IsFormula());
  EXPECT_EQ(Sheet().GetCell(2, 2)->AsFloat(), 2);
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join('\n').toStdString();
}

TEST_F(DialogCommands, CtrlF3TwiceShowsOneNameManager)
{
  Window.show();
  Window.SpreadSheet().DefinedNames().Add(QStringLiteral("Here"), QStringLiteral("=Sheet1!$A$1"));
  Window.hxSpreadSheet1->setFocus();
  QTest::keyClick(Window.hxSpreadSheet1, Qt::Key_F3, Qt::ControlModifier);
  ThxSpreadSheetDefinedNameManagerDialogForm* manager = ThxSpreadSheetDefinedNameManagerDialogForm::Instance();
  ASSERT_TRUE(manager);
  EXPECT_TRUE(manager->isVisible());
  EXPECT_EQ(manager->lvDefinedNames->topLevelItemCount(), 1);
  QTest::keyClick(Window.hxSpreadSheet1, Qt::Key_F3, Qt::ControlModifier);
  EXPECT_EQ(ThxSpreadSheetDefinedNameManagerDialogForm::Instance(), manager);
  // The manager is reached through a static Instance, not through the window, so the test frees it
  // itself while the window and its workbook still exist.
  hxSpreadSheetFreeDefinedNameManagerDialog();
}

TEST_F(DialogCommands, SmallDialogsAreWideEnoughForTheirWholeTitle)
{
  // The password question of Unprotect Sheet, narrower than its title bar's text ("Password
  // Protection — HX5 Preview").
  AnswerWithOK(QStringLiteral("pw"));
  Window.actProtectSheet->trigger();
  ASSERT_TRUE(Sheet().OptionsProtection().Protected());
  QString title;
  int width = 0, needed = 0;
  // This replaces the constructor's hook, and only now, because the confirmation above still
  // needed that one. It captures the locals by reference, which holds as the last dialog is opened
  // within this body.
  ThxPasswordDialogForm::OnShowModal() = [&](ThxPasswordDialogForm* ADialog) {
    QTimer::singleShot(0, ADialog, [&, ADialog] {
      title = ADialog->windowTitle();
      width = ADialog->width();
      needed = hxWindowTitleWidth(*ADialog);
      ADialog->reject();
    });
  };
  Window.actProtectSheet->trigger();
  // The title also proves that the hook ran. If it had not, width and needed would both be 0 and
  // the next comparison would pass by itself.
  EXPECT_EQ(title, QStringLiteral("Password Protection"));
  EXPECT_GE(width, needed);
}
