// The database ranges of an ODS workbook opened through the window: the formulas naming them give
// LibreOffice's values, the lists of names leave them out, and a save in each format reopens with
// the same values and the same lists (openpyxl and xlrd read the saves too).
#include "app/spreadsheet_rl_form.h"
#include "tests/app/app_test_support.h"

#include "spreadsheet/core/input/spreadsheet_inplace_edit.h"
#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_name_helper.h"
#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/dialogs/spreadsheet_defined_name_dialogs.h"

#include <QAction>
#include <QTest>
#include <QTreeWidget>

namespace {

class ODSDatabaseRanges : public ::testing::Test {
protected:
  ODSDatabaseRanges() : Window(CommandLine()) { Window.show(); }
  ~ODSDatabaseRanges() override { hxSpreadSheetFreeDefinedNameManagerDialog(); }

  void Open(const QString& AFileName)
  {
    Prompts.FileNames.push_back(AFileName);
    Window.actOpen->trigger();
    ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
  }
  void SaveAs(const QString& AFileName)
  {
    Prompts.FileNames.push_back(AFileName);
    Window.actSave->trigger();
    ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
  }

  // The values of the formulas after F9, as the cells show them.
  QString FormulaValues()
  {
    Window.SpreadSheet().SetActiveSheetIndex(0);
    Window.hxSpreadSheet1->setFocus();
    QTest::keyClick(Window.hxSpreadSheet1, Qt::Key_F9);
    ThxSpreadSheetTableView* data = Window.SpreadSheet().ActiveSheetAsTable();
    QStringList shown;
    for (auto [row, column] : {std::pair{0, 1}, {0, 2}, {1, 1}}) {
      ThxSpreadSheetCell* cell = data->GetCell(row, column);
      shown << (cell ? cell->DisplayText() : QStringLiteral("(none)"));
    }
    return shown.join(u' ');
  }

  // The names the user meets: the name manager Ctrl+F3 opens, the completion of a typed word, the
  // names of the sheet's cells.
  QString ListedNames()
  {
    QStringList parts;
    Window.hxSpreadSheet1->setFocus();
    QTest::keyClick(Window.hxSpreadSheet1, Qt::Key_F3, Qt::ControlModifier);
    ThxSpreadSheetDefinedNameManagerDialogForm* manager = ThxSpreadSheetDefinedNameManagerDialogForm::Instance();
    if (!manager) return QStringLiteral("no name manager");
    QStringList managed;
    for (int i = 0; i < manager->lvDefinedNames->topLevelItemCount(); ++i) managed << manager->lvDefinedNames->topLevelItem(i)->text(0);
    hxSpreadSheetFreeDefinedNameManagerDialog();
    parts << QStringLiteral("manager: ") + managed.join(u',');
    QStringList completed;
    for (const char* word : {"My", "Sal", "To"})
      for (const ThxSpreadSheetAutoCompleteItem& item : hxSpreadSheetAutoCompleteSuggestions(&Window.SpreadSheet(), QLatin1String(word)))
        if (!item.IsFunction) completed << item.Text;
    parts << QStringLiteral("completion: ") + completed.join(u',');
    QStringList cells;
    ThxSpreadSheetDefinedNameHelper::Enum(Window.SpreadSheet().ActiveSheetAsTable(),
                                          [&cells](ThxSpreadSheetDefinedName* AName) { cells << AName->Caption(); });
    parts << QStringLiteral("sheet: ") + cells.join(u',');
    return parts.join(QStringLiteral(" | "));
  }

  ThxTemporaryHome Home;
  ThxScriptedUserPrompts Prompts;
  QTemporaryDir Dir;
  TSpreadSheetRLForm Window;
};

}  // namespace

TEST_F(ODSDatabaseRanges, FormulasReadThemAndTheListsLeaveThemOutInEverySave)
{
  // LibreOffice's save of lo/sources/database_ranges.fods: MyDB over Data.A1:A3 (1, 2, 3), Sales
  // over 'Other data'.A1:B3 (a header, 100, 200) and the named range Total over Data.A1:A2; the
  // formulas =SUM(MyDB), =SUM(Sales)+ROWS(Sales) and =COUNT(MyDB)*10+SUM(Total) are 6, 303 and
  // 33 in LibreOffice.
  const QString expectedValues = QStringLiteral("6 303 33");
  const QString expectedLists = QStringLiteral("manager: Total | completion: Total | sheet: Total");
  Open(SourceDir() + QStringLiteral("/tests/data/ods/lo/database_ranges.ods"));
  EXPECT_EQ(FormulaValues(), expectedValues);
  EXPECT_EQ(ListedNames(), expectedLists);

  for (const char* extension : {"xlsx", "xls", "bin"}) {
    SCOPED_TRACE(extension);
    const QString saved = Dir.filePath(QStringLiteral("database_ranges.") + QLatin1String(extension));
    Open(SourceDir() + QStringLiteral("/tests/data/ods/lo/database_ranges.ods"));
    SaveAs(saved);
    Open(saved);
    EXPECT_EQ(FormulaValues(), expectedValues);
    EXPECT_EQ(ListedNames(), expectedLists);
  }

  // The peers read the names as hidden ones and the values the saves hold.
  const std::optional<QString> xlsx = RunPythonOnFile(
    QStringLiteral("openpyxl"),
    QStringLiteral("book = openpyxl.load_workbook(sys.argv[1])\n"
                   "names = book.defined_names\n"
                   "names = names.values() if hasattr(names, 'values') else names.definedName\n"
                   "print(' '.join(sorted('%s%s=%s' % ('hidden ' if n.hidden else '', n.name, n.attr_text) for n in names)))\n"
                   "data = openpyxl.load_workbook(sys.argv[1], data_only=True)['Data']\n"
                   "print(data['B1'].value, data['C1'].value, data['B2'].value)"),
    FileBytes(Dir.filePath(QStringLiteral("database_ranges.xlsx"))), QStringLiteral("xlsx"));
  if (xlsx)
    EXPECT_EQ(xlsx->trimmed(), QStringLiteral("Total=Data!$A$1:$A$2 hidden MyDB=Data!$A$1:$A$3 hidden Sales='Other data'!$A$1:$B$3\n"
                                              "6 303 33"));
  const std::optional<QString> xls = RunPythonOnFile(
    QStringLiteral("xlrd"),
    QStringLiteral("book = xlrd.open_workbook(sys.argv[1])\n"
                   "print(' '.join(sorted('%s%s' % ('hidden ' if n.hidden else '', n.name) for n in book.name_obj_list)))\n"
                   "data = book.sheet_by_name('Data')\n"
                   "print('%g %g %g' % (data.cell_value(0, 1), data.cell_value(0, 2), data.cell_value(1, 1)))"),
    FileBytes(Dir.filePath(QStringLiteral("database_ranges.xls"))), QStringLiteral("xls"));
  if (xls) EXPECT_EQ(xls->trimmed(), QStringLiteral("Total hidden MyDB hidden Sales\n6 303 33"));
}
