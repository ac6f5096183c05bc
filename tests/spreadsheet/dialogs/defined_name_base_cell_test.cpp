// A name defined in the Name Manager with relative references: they are written from the cell that
// was active when the dialog opened, so every cell that uses the name reads the cells at the same
// offsets from itself; the reference keeps the text as it was typed. Saved as XLSX, XLS or natively
// and reopened, the name keeps its meaning: files hold it as seen from A1.
#include "dialog_test_support.h"
#include "modal_dialog_script.h"
#include "spreadsheet/core/io/spreadsheet_load_save.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/names/spreadsheet_formula_services.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/dialogs/spreadsheet_defined_name_dialogs.h"
#include "tests/test_support.h"

#include <QTemporaryDir>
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
  // A name created in the open manager.
  void Create(ThxSpreadSheetDefinedNameManagerDialogForm& AManager, const QString& ACaption, const QString& AReference)
  {
    Click(AManager.btnCreate);
    ThxSpreadSheetDefinedNameEditDialogForm* editor = AManager.EditDialog();
    ASSERT_TRUE(editor);
    Retype(editor->teName, ACaption);
    Retype(editor->beReference, AReference);
    Click(editor->btnOK);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

std::string NameReference(ThxCustomSpreadSheet& ABook, const char* ACaption)
{
  const ThxSpreadSheetDefinedName* name = ABook.DefinedNames().GetItemByName(QString::fromLatin1(ACaption), nullptr);
  return name ? name->Reference().toStdString() : "<no name>";
}

double Number(ThxCustomSpreadSheet& ABook, const char* AReference)
{
  return ABook.ActiveSheetAsTable()->CreateCell(QString::fromLatin1(AReference))->AsFloat();
}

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

TEST_F(DefinedNameBaseCell, SavedWorkbooksKeepTheNamesMeaning)
{
  for (int row = 0; row < 8; ++row) {
    Sheet().CreateCell(row, 0)->SetAsFloat(10 * (row + 1));
    Sheet().CreateCell(row, 1)->SetAsFloat(row + 1);
  }
  Sheet().CreateCell(QStringLiteral("C8"))->SetAsFloat(300);
  Select(TRect(2, 4, 2, 4));  // C5
  ThxSpreadSheetDefinedNameManagerDialogForm& manager = Open();
  // Column B of the row that uses it; the cell two columns left of it and one row up.
  Create(manager, QStringLiteral("SAME_ROW"), QStringLiteral("=Sheet1!$B5"));
  Create(manager, QStringLiteral("UP_LEFT"), QStringLiteral("=Sheet1!A4"));
  manager.close();
  Sheet().CreateCell(QStringLiteral("C5"))->SetText(QStringLiteral("=SAME_ROW"));
  Sheet().CreateCell(QStringLiteral("D7"))->SetText(QStringLiteral("=SAME_ROW"));
  Sheet().CreateCell(QStringLiteral("C6"))->SetText(QStringLiteral("=UP_LEFT"));
  Sheet().CreateCell(QStringLiteral("E9"))->SetText(QStringLiteral("=UP_LEFT"));
  ASSERT_EQ(Value("C6"), 50);
  ASSERT_EQ(Value("E9"), 300);

  QTemporaryDir temporary;
  ASSERT_TRUE(temporary.isValid());
  const struct {
    const char* Extension;
    const char* SameRow;
    const char* UpLeft;
  } formats[] = {{"xlsx", "=Sheet1!$B1", "=Sheet1!XFC1048576"},
                 {"xls", "=Sheet1!$B1", "=Sheet1!XFC1048576"},
                 {"bin", "=Sheet1!$B1", "=Sheet1!XFC1048576"}};
  for (const auto& format : formats) {
    SCOPED_TRACE(format.Extension);
    const QString path = temporary.filePath(QStringLiteral("names.") + QString::fromLatin1(format.Extension));
    hxSpreadSheetSaveToFile(*Book, path);
    // While the workbook is open the names keep the texts as typed.
    EXPECT_EQ(NameReference(*Book, "SAME_ROW"), "=Sheet1!$B5");
    EXPECT_EQ(NameReference(*Book, "UP_LEFT"), "=Sheet1!A4");

    std::unique_ptr<ThxCustomSpreadSheet> reopened = ThxCustomSpreadSheet::Create();
    hxSpreadSheetLoadFromFile(*reopened, path);
    EXPECT_EQ(NameReference(*reopened, "SAME_ROW"), format.SameRow);
    EXPECT_EQ(NameReference(*reopened, "UP_LEFT"), format.UpLeft);
    // Cells typed after reopening read the same offsets as the saved ones.
    ThxSpreadSheetTableView& sheet = *reopened->ActiveSheetAsTable();
    sheet.CreateCell(QStringLiteral("F3"))->SetText(QStringLiteral("=SAME_ROW"));
    sheet.CreateCell(QStringLiteral("D3"))->SetText(QStringLiteral("=UP_LEFT"));
    reopened->FormulaController().Calculate();
    EXPECT_EQ(Number(*reopened, "C5"), 5);
    EXPECT_EQ(Number(*reopened, "D7"), 7);
    EXPECT_EQ(Number(*reopened, "C6"), 50);
    EXPECT_EQ(Number(*reopened, "E9"), 300);
    EXPECT_EQ(Number(*reopened, "F3"), 3);
    EXPECT_EQ(Number(*reopened, "D3"), 2);  // B2
  }

  // The peers read the names as seen from A1: openpyxl the XLSX text, xlrd the BIFF8 one.
  const std::optional<QString> openpyxl = RunPythonOnFile(
    QStringLiteral("openpyxl"),
    QStringLiteral("names = openpyxl.load_workbook(sys.argv[1]).defined_names\n"
                   "for n in ('SAME_ROW', 'UP_LEFT'):\n"
                   "    print(n, (names[n] if hasattr(names, 'keys') else names.get(n)).attr_text)\n"),
    ReadFileBytes(temporary.filePath(QStringLiteral("names.xlsx"))), QStringLiteral("xlsx"));
  if (!openpyxl) HX_SKIP_MISSING("python3-openpyxl");
  EXPECT_EQ(openpyxl->toStdString(), "SAME_ROW Sheet1!$B1\nUP_LEFT Sheet1!XFC1048576\n");
  const std::optional<QString> xlrd = RunPythonOnFile(
    QStringLiteral("xlrd"),
    QStringLiteral("from xlrd.formula import decompile_formula, FMLA_TYPE_NAME\n"
                   "book = xlrd.open_workbook(sys.argv[1])\n"
                   "for n in book.name_obj_list:\n"
                   "    print(n.name, decompile_formula(book, n.raw_formula, len(n.raw_formula), FMLA_TYPE_NAME, 0, 0))\n"),
    ReadFileBytes(temporary.filePath(QStringLiteral("names.xls"))), QStringLiteral("xls"));
  if (!xlrd) HX_SKIP_MISSING("python3-xlrd");
  // xlrd writes a single cell as an area of one cell.
  EXPECT_EQ(xlrd->toStdString(), "SAME_ROW Sheet1!$B1:$B1\nUP_LEFT Sheet1!IU65536:IU65536\n");
}
