// A name defined in the Name Manager with relative references: they are written from the cell that
// was active when the dialog opened, so every cell that uses the name reads the cells at the same
// offsets from itself; the reference keeps the text as it was typed.
#include "dialog_test_support.h"
#include "modal_dialog_script.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/dialogs/spreadsheet_defined_name_dialogs.h"

#include <QTreeWidget>

using namespace dlgtest;

namespace {

struct DefinedNameBaseCell : ::testing::Test, TDialogWorkbook, TModalDialogScript {
  DefinedNameBaseCell()
  {
    ThxSpreadSheetDefinedNameManagerDialogForm::Confirm() = [](QWidget*, const QString&) { return true; };
  }
  ~DefinedNameBaseCell() override
  {
    hxSpreadSheetFreeDefinedNameManagerDialog();
    ThxSpreadSheetDefinedNameManagerDialogForm::Confirm() = [](QWidget*, const QString&) { return false; };
  }
  ThxSpreadSheetDefinedNameManagerDialogForm& Open()
  {
    hxSpreadSheetShowDefinedNameManagerDialog(Book.get());
    return *ThxSpreadSheetDefinedNameManagerDialogForm::Instance();
  }
  double Value(const char* AReference) const { return Sheet().CreateCell(QString::fromLatin1(AReference))->AsFloat(); }
};

}  // namespace

TEST_F(DefinedNameBaseCell, RelativeReferencesCountFromTheActiveCell)
{
  for (int row = 0; row < 8; ++row) Sheet().CreateCell(row, 1)->SetAsFloat(row + 1);
  Select(TRect(2, 4, 2, 4));  // C5
  ThxSpreadSheetDefinedNameManagerDialogForm& manager = Open();
  Click(manager.btnCreate);
  ThxSpreadSheetDefinedNameEditDialogForm* editor = manager.EditDialog();
  ASSERT_TRUE(editor);
  Retype(editor->teName, QStringLiteral("SAME_ROW"));
  Retype(editor->beReference, QStringLiteral("=Sheet1!$B5"));
  Click(editor->btnOK);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ThxSpreadSheetDefinedName* name = Book->DefinedNames().GetItemByName(QStringLiteral("SAME_ROW"), nullptr);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->Reference(), QStringLiteral("=Sheet1!$B5"));
  Sheet().CreateCell(QStringLiteral("C5"))->SetText(QStringLiteral("=SAME_ROW"));
  Sheet().CreateCell(QStringLiteral("D7"))->SetText(QStringLiteral("=SAME_ROW"));
  EXPECT_EQ(Value("C5"), 5);
  EXPECT_EQ(Value("D7"), 7);

  // Changed in the manager with B2 active, the new text counts from B2.
  manager.close();
  hxSpreadSheetFreeDefinedNameManagerDialog();
  Select(TRect(1, 1, 1, 1));
  ThxSpreadSheetDefinedNameManagerDialogForm& again = Open();
  again.lvDefinedNames->topLevelItem(0)->setSelected(true);
  Retype(again.beReference, QStringLiteral("=Sheet1!$B1"));
  Click(again.btnApplyReference);
  EXPECT_EQ(name->Reference(), QStringLiteral("=Sheet1!$B1"));
  EXPECT_EQ(Value("C5"), 4);
  EXPECT_EQ(Value("D7"), 6);
}
