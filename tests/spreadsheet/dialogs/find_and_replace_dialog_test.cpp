// Find and Replace worked through its controls: the search orders and wrapping, Find All's lines,
// Replace and Replace All with their counts, texts that stay texts, protection, undo, and the one
// dialog shared by the controls that opened it.
#include "dialog_test_support.h"
#include "modal_dialog_script.h"
#include "spreadsheet/core/model/history/spreadsheet_history.h"
#include "spreadsheet/dialogs/spreadsheet_find_and_replace_dialog.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>
#include <QHeaderView>
#include <QTreeView>

using namespace dlgtest;

namespace {

using TFind = ThxSpreadSheetFindAndReplaceDialogForm;

struct FindAndReplace : ::testing::Test, TDialogWorkbook, TModalDialogScript {
  // Opens the dialog the way Ctrl+F (0) or Ctrl+H (1) does.
  TFind& Open(int APage)
  {
    hxSpreadSheetShowFindAndReplaceDialog(Book.get(), APage);
    TFind* form = TFind::Instance();
    EXPECT_TRUE(form && form->isVisible());
    return *form;
  }
  void Type(TFind& AForm, const QString& AWhat, const QString& AWith = QString())
  {
    const bool replace = AForm.pcMain->currentIndex() == 1;
    Retype((replace ? AForm.cmbWhatReplace : AForm.cmbWhatFind)->lineEdit(), AWhat);
    if (replace) Retype(AForm.cmbWithReplace->lineEdit(), AWith);
  }
  QString Text(int ARow, int AColumn, ThxSpreadSheetTableView* ASheet = nullptr) const
  {
    ThxSpreadSheetCell* cell = (ASheet ? ASheet : &Sheet())->GetCell(ARow, AColumn);
    return cell ? cell->AsString() : QStringLiteral("<none>");
  }
  TPoint Focus() const { return Book->ActiveSheetAsTable()->Selection().FocusedCellPosition(); }
  static QStringList Line(TFind& AForm, int ARow)
  {
    QAbstractItemModel* model = AForm.mcFindAllResults->model();
    QStringList line;
    for (int c = 0; c < model->columnCount(); ++c) line << model->data(model->index(ARow, c)).toString();
    return line;
  }
};

}  // namespace

TEST_F(FindAndReplace, FindNextGoesOnByRowsOrColumnsAndWrapsRound)
{
  Sheet().CreateCell(0, 0)->SetText(QStringLiteral("Target"));  // A1
  Sheet().CreateCell(1, 2)->SetText(QStringLiteral("a target"));  // C2
  Sheet().CreateCell(2, 1)->SetText(QStringLiteral("TARGET!"));   // B3
  Sheet().Selection().SelectCell(4, 4);
  TFind& form = Open(0);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Find and Replace"));
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(form.isModal());
  EXPECT_FALSE(form.btnReplace->isVisible());
  Type(form, QStringLiteral("target"));
  struct TStep {
    int Mode;  // 0 by rows, 1 by columns
    TPoint Expected;
  };
  // From E5 the search wraps to A1, then goes on in its order.
  for (const TStep& step : {TStep{0, TPoint(0, 0)}, TStep{0, TPoint(2, 1)}, TStep{0, TPoint(1, 2)}, TStep{0, TPoint(0, 0)}}) {
    form.cmbSearchModeFind->setCurrentIndex(step.Mode);
    Click(form.btnFindNext);
    EXPECT_EQ(Focus(), step.Expected);
  }
  form.cmbSearchModeReplace->setCurrentIndex(1);  // the other page's box sets the option as well
  EXPECT_EQ(form.cmbSearchModeFind->currentIndex(), 1);
  Click(form.btnFindNext);
  EXPECT_EQ(Focus(), TPoint(1, 2));  // B3 comes before C2 by columns
  // Match case and entire cell narrow it down; nothing left gives the warning.
  Click(form.btnOptionsFind);
  EXPECT_EQ(form.btnOptionsFind->text(), QStringLiteral("Op&tions <<"));
  Press(form.chkEntireCellFind);
  EXPECT_TRUE(form.chkEntireCellReplace->isChecked());
  Click(form.btnFindNext);
  EXPECT_EQ(Focus(), TPoint(0, 0));
  Press(form.chkMatchCaseFind);
  Click(form.btnFindNext);
  EXPECT_EQ(Warnings, QStringList{QStringLiteral("A match cannot be found. Click Options to customize your search criteria.")});
  EXPECT_EQ(form.cmbWhatReplace->currentText(), QStringLiteral("target"));
  EXPECT_EQ(form.cmbWhatFind->itemText(0), QStringLiteral("target"));
}

TEST_F(FindAndReplace, ValuesSeeTheShownTextAndFormulasTheValueText)
{
  ThxSpreadSheetCell* cell = Sheet().CreateCell(3, 3);
  cell->SetAsFloat(10);
  cell->Style().DataFormat().SetFormatCodeID(2);  // 0.00
  ASSERT_EQ(cell->DisplayText(), QStringLiteral("10.00"));
  Sheet().CreateCell(0, 0)->SetText(QStringLiteral("=2+2"));
  TFind& form = Open(0);
  Click(form.btnOptionsFind);
  struct TCase {
    int LookIn;
    const char* What;
    int Found;
  };
  for (const TCase& c : {TCase{1, "10.00", 1}, TCase{0, "10.00", 0}, TCase{0, "1", 1}, TCase{1, "1", 1}, TCase{0, "2+2", 1},
                         TCase{1, "4", 1}, TCase{1, "2+2", 0}}) {
    Warnings.clear();
    form.cmbLookInFind->setCurrentIndex(c.LookIn);
    Type(form, QString::fromUtf8(c.What));
    Click(form.btnFindAll);
    EXPECT_EQ(int(form.FoundReferences().size()), c.Found) << c.What << " look in " << c.LookIn;
    EXPECT_EQ(Warnings.size(), c.Found ? 0 : 1);
  }
  EXPECT_EQ(form.lbFoundCellsInfo->text(), QStringLiteral(" 0 cell(s) found"));
}

TEST_F(FindAndReplace, FindAllListsEveryMatchWithItsNameAndShowsTheFirst)
{
  ThxSpreadSheetTableView& first = Sheet();
  ThxSpreadSheetTableView& other = static_cast<ThxSpreadSheetTableView&>(*Book->AddSheet(QStringLiteral("Bob's")));
  Book->SetActiveSheet(&first);
  Sheet().CreateCell(0, 0)->SetText(QStringLiteral("key"));
  Sheet().CreateCell(2, 1)->SetText(QStringLiteral("=\"key\""));
  other.CreateCell(1, 1)->SetText(QStringLiteral("keys"));
  Book->DefinedNames().Add(QStringLiteral("First"), QStringLiteral("=Sheet1!$A$1"));
  Book->DefinedNames().Add(QStringLiteral("Quoted"), QStringLiteral("='Bob''s'!$B$2"));
  Book->DefinedNames().Add(QStringLiteral("Block"), QStringLiteral("=Sheet1!$A$1:$B$3"));
  Sheet().Selection().SelectCell(5, 5);
  TFind& form = Open(0);
  Click(form.btnOptionsFind);
  form.cmbWithinRangeFind->setCurrentIndex(1);
  Type(form, QStringLiteral("KEY"));
  Click(form.btnFindAll);
  ASSERT_EQ(form.FoundReferences().size(), 3u);
  EXPECT_TRUE(form.mcFindAllResults->isVisible());
  EXPECT_EQ(form.lbFoundCellsInfo->text(), QStringLiteral(" 3 cell(s) found"));
  EXPECT_EQ(Line(form, 0), (QStringList{"Sheet1", "First", "$A$1", "key", ""}));
  EXPECT_EQ(Line(form, 1), (QStringList{"Sheet1", "", "$B$3", "key", "=\"key\""}));
  EXPECT_EQ(Line(form, 2), (QStringList{"Bob's", "Quoted", "$B$2", "keys", ""}));
  EXPECT_EQ(Focus(), TPoint(0, 0));
  // Sorting by a column, then a click on a line shows its cell on its sheet.
  form.mcFindAllResults->header()->sectionClicked(2);
  EXPECT_EQ(Line(form, 0)[2], QStringLiteral("$A$1"));
  form.mcFindAllResults->header()->sectionClicked(2);
  EXPECT_EQ(Line(form, 0)[2], QStringLiteral("$B$3"));
  const int row = Line(form, 1)[0] == QStringLiteral("Bob's") ? 1 : 2;
  emit form.mcFindAllResults->clicked(form.mcFindAllResults->model()->index(row, 0));
  EXPECT_EQ(Book->ActiveSheet(), &other);
  EXPECT_EQ(Focus(), TPoint(1, 1));
  // A changed cell shows its new value in its line.
  other.GetCell(1, 1)->SetText(QStringLiteral("keyless"));
  EXPECT_EQ(Line(form, row)[3], QStringLiteral("keyless"));
}

TEST_F(FindAndReplace, ReplaceAllCountsEveryOccurrence)
{
  struct TCase {
    const char* Text;
    const char* What;
    const char* With;
    bool Entire;
    const char* Result;
    int Count;
  };
  for (const TCase& c : {TCase{"aaaa", "a", "b", false, "bbbb", 4}, TCase{"aaaa", "a", "aa", false, "aaaaaaaa", 4},
                         TCase{"aAbA", "a", "", false, "b", 3}, TCase{"abc", "ABC", "x", true, "x", 1},
                         TCase{"abcd", "abc", "x", true, "abcd", 0}}) {
    Sheet().CreateCell(0, 0)->SetText(QString::fromUtf8(c.Text));
    TFind& form = Open(1);
    EXPECT_TRUE(form.btnReplaceAll->isVisible());
    Click(form.btnOptionsReplace);
    if (form.chkEntireCellReplace->isChecked() != c.Entire) Press(form.chkEntireCellReplace);
    Type(form, QString::fromUtf8(c.What), QString::fromUtf8(c.With));
    Informations.clear();
    Warnings.clear();
    Click(form.btnReplaceAll);
    EXPECT_EQ(Text(0, 0), QString::fromUtf8(c.Result)) << c.Text;
    EXPECT_EQ(form.ReplacementCount(), c.Count) << c.Text;
    if (c.Count)
      EXPECT_EQ(Informations, QStringList{QStringLiteral("All done. %1 replacement(s) were made.").arg(c.Count)});
    else
      EXPECT_EQ(Warnings.size(), 1);
    Click(form.btnOptionsReplace);
  }
}

TEST_F(FindAndReplace, TextsStayTextsAndABrokenFormulaStaysAsItWas)
{
  Sheet().CreateCell(0, 0)->SetAsString(QStringLiteral("00x23"));
  Sheet().CreateCell(1, 0)->SetAsString(QStringLiteral("1x2"));
  Sheet().CreateCell(2, 0)->SetAsString(QStringLiteral("x"));
  Sheet().CreateCell(3, 0)->SetAsFloat(5);  // 5 becomes 51 only when x matches: it does not
  Sheet().CreateCell(4, 0)->SetText(QStringLiteral("=1+2"));
  Sheet().CreateCell(5, 0)->SetAsFloat(123);
  TFind& form = Open(1);
  Type(form, QStringLiteral("x"), QStringLiteral("1"));
  Click(form.btnReplaceAll);
  EXPECT_EQ(Sheet().GetCell(0, 0)->DataType(), cdtString);
  EXPECT_EQ(Text(0, 0), QStringLiteral("00123"));
  EXPECT_EQ(Sheet().GetCell(1, 0)->DataType(), cdtString);
  EXPECT_EQ(Text(1, 0), QStringLiteral("112"));
  // "=x" typed would be a formula; a text stays a text.
  Type(form, QStringLiteral("1"), QStringLiteral("=y"));
  Click(form.btnOptionsReplace);
  Press(form.chkEntireCellReplace);
  Sheet().CreateCell(2, 0)->SetAsString(QStringLiteral("1"));
  Click(form.btnReplaceAll);
  EXPECT_EQ(Sheet().GetCell(2, 0)->DataType(), cdtString);
  EXPECT_EQ(Text(2, 0), QStringLiteral("=y"));
  Press(form.chkEntireCellReplace);
  // A formula whose new text is no formula is left alone and counted apart; numbers are typed again.
  Informations.clear();
  Type(form, QStringLiteral("+"), QStringLiteral("+*"));
  Click(form.btnReplaceAll);
  ASSERT_TRUE(Sheet().GetCell(4, 0)->IsFormula());
  EXPECT_EQ(Sheet().GetCell(4, 0)->AsFormula()->AsText(), QStringLiteral("=1+2"));
  ASSERT_EQ(Informations.size(), 1);
  EXPECT_TRUE(Informations[0].contains(QStringLiteral("1 formula(s) were left unchanged"))) << Informations[0].toStdString();
  Type(form, QStringLiteral("2"), QStringLiteral("9"));
  Click(form.btnReplaceAll);
  EXPECT_EQ(Sheet().GetCell(4, 0)->AsFormula()->AsText(), QStringLiteral("=1+9"));
  EXPECT_EQ(Sheet().GetCell(5, 0)->DataType(), cdtFloat);
  EXPECT_EQ(Sheet().GetCell(5, 0)->AsFloat(), 193);
}

TEST_F(FindAndReplace, ReplaceChangesTheFocusedCellThenFindsTheNextOneAndUndoesInOneStep)
{
  Sheet().CreateCell(0, 0)->SetText(QStringLiteral("cat"));
  Sheet().CreateCell(0, 1)->SetText(QStringLiteral("dog"));
  Sheet().CreateCell(3, 0)->SetText(QStringLiteral("cat and cat"));
  const int actions = History().UndoActionCount();
  Sheet().Selection().SelectCell(0, 1);
  TFind& form = Open(1);
  Type(form, QStringLiteral("cat"), QStringLiteral("cow"));
  Click(form.btnReplace);  // B1 holds no cat
  EXPECT_EQ(Warnings, QStringList{QStringLiteral("A match for replacement cannot be found. Click Options to customize your search criteria.")});
  Sheet().Selection().SelectCell(0, 0);
  Click(form.btnReplace);
  EXPECT_EQ(Text(0, 0), QStringLiteral("cow"));
  EXPECT_EQ(Focus(), TPoint(0, 3));  // the next match is focused
  EXPECT_EQ(History().UndoActionCount(), actions + 1);
  Click(form.btnReplaceAll);
  EXPECT_EQ(Text(3, 0), QStringLiteral("cow and cow"));
  EXPECT_EQ(History().UndoActionCount(), actions + 2);
  History().Undo();
  EXPECT_EQ(Text(3, 0), QStringLiteral("cat and cat"));
  EXPECT_EQ(Text(0, 0), QStringLiteral("cow"));
  History().Undo();
  EXPECT_EQ(Text(0, 0), QStringLiteral("cat"));
}

TEST_F(FindAndReplace, WithinTheWorkbookHiddenAndProtectedSheetsAreLeftOut)
{
  ThxSpreadSheetTableView& first = Sheet();
  auto& hidden = static_cast<ThxSpreadSheetTableView&>(*Book->AddSheet(QStringLiteral("Hidden")));
  auto& third = static_cast<ThxSpreadSheetTableView&>(*Book->AddSheet(QStringLiteral("Third")));
  hidden.CreateCell(0, 0)->SetText(QStringLiteral("needle"));
  third.CreateCell(5, 5)->SetText(QStringLiteral("needle"));
  hidden.SetVisible(false);
  Book->SetActiveSheet(&first);
  TFind& form = Open(0);
  Click(form.btnOptionsFind);
  form.cmbWithinRangeFind->setCurrentIndex(1);
  Type(form, QStringLiteral("needle"));
  Click(form.btnFindNext);
  EXPECT_EQ(Book->ActiveSheet(), &third);
  EXPECT_EQ(Focus(), TPoint(5, 5));
  third.GetCell(5, 5)->SetText(QStringLiteral("hay"));
  Click(form.btnFindNext);  // every visible sheet tried: the hidden one never is
  EXPECT_EQ(Warnings.size(), 1);
  EXPECT_EQ(Book->ActiveSheet(), &third);

  // Replace All: within the sheet a protected sheet refuses, within the workbook it is skipped
  // (hidden sheets take part).
  third.GetCell(5, 5)->SetText(QStringLiteral("needle"));
  third.OptionsProtection().SetProtected(true);
  const QByteArray before = Bytes();
  form.pcMain->setCurrentIndex(1);
  Type(form, QStringLiteral("needle"), QStringLiteral("pin"));
  form.cmbWithinRangeReplace->setCurrentIndex(0);
  Warnings.clear();
  Click(form.btnReplaceAll);
  EXPECT_EQ(Warnings, QStringList{QStringLiteral(
                        "You cannot use this command on a protected sheet. To use this command you must first unprotect the sheet.")});
  EXPECT_EQ(Bytes(), before);
  form.cmbWithinRangeReplace->setCurrentIndex(1);
  Click(form.btnReplaceAll);
  EXPECT_EQ(Text(0, 0, &hidden), QStringLiteral("pin"));
  EXPECT_EQ(Text(5, 5, &third), QStringLiteral("needle"));
  EXPECT_EQ(form.ReplacementCount(), 1);
}

TEST_F(FindAndReplace, OneDialogServesEveryControlAndGoesWithTheLast)
{
  TFind& form = Open(0);
  hxSpreadSheetShowFindAndReplaceDialog(Book.get(), 1);
  EXPECT_EQ(TFind::Instance(), &form);
  EXPECT_EQ(form.pcMain->currentIndex(), 1);
  {
    auto other = ThxCustomSpreadSheet::Create();
    other->ActiveSheetAsTable()->CreateCell(0, 0)->SetText(QStringLiteral("x"));
    hxSpreadSheetShowFindAndReplaceDialog(other.get(), 0);
    EXPECT_EQ(form.SpreadSheet(), other.get());
    EXPECT_EQ(form.SpreadSheets().size(), 2u);
    Type(form, QStringLiteral("x"));
    Click(form.btnFindAll);
    EXPECT_EQ(form.FoundReferences().size(), 1u);
  }
  // The served control went: its lines went with it and the dialog closed.
  EXPECT_EQ(form.SpreadSheets().size(), 1u);
  EXPECT_TRUE(form.FoundReferences().empty());
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.SpreadSheet(), nullptr);
  Book.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TFind::Instance(), nullptr);
}

TEST_F(FindAndReplace, TheResultBoxIsTitledWithTheProgramsShownName)
{
  // The program's names as the window sets them; the system adds the shown name to any other title.
  const QString name = QCoreApplication::applicationName(), shown = QGuiApplication::applicationDisplayName();
  QCoreApplication::setApplicationName(QStringLiteral("HX5Preview"));
  QGuiApplication::setApplicationDisplayName(QStringLiteral("HX5 Preview"));
  hxSpreadSheetResetDialogMessages();
  Sheet().CreateCell(0, 0)->SetText(QStringLiteral("aa"));
  TFind& form = Open(1);
  Type(form, QStringLiteral("a"), QStringLiteral("b"));
  QString title, text;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      title = box->windowTitle();
      text = box->text();
      box->accept();
    }
  });
  watch.start(20);
  Click(form.btnReplaceAll);
  watch.stop();
  QCoreApplication::setApplicationName(name);
  QGuiApplication::setApplicationDisplayName(shown);
  EXPECT_EQ(Text(0, 0), QStringLiteral("bb"));
  EXPECT_EQ(text, QStringLiteral("All done. 2 replacement(s) were made."));
  EXPECT_EQ(title, QStringLiteral("HX5 Preview"));
}
