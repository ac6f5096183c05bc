// What a workbook opened through the window takes from the workbook it replaces: nothing. Its
// protection, calculation and view options, date system, default font and palette are those the
// same file gets in a new window.
#include "app/spreadsheet_rl_form.h"
#include "tests/app/app_test_support.h"

#include "spreadsheet/core/model/names/spreadsheet_defined_names.h"
#include "spreadsheet/core/model/options/spreadsheet_options.h"
#include "spreadsheet/core/model/protection/spreadsheet_workbook_protection.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"
#include "spreadsheet/core/view/spreadsheet_control_widget.h"
#include "spreadsheet/core/view/spreadsheet_page_control.h"
#include "spreadsheet/foundation/spreadsheet_cell_styles.h"

#include <QAction>
#include <QTest>

namespace {

// Everything a file may set on the workbook beside its sheets, as one line.
QString WorkbookSettings(const ThxCustomSpreadSheet& S)
{
  const ThxSpreadSheetWorkbookProtectionOptions& protection = S.OptionsProtection();
  const ThxSpreadSheetOptionsBehavior& behavior = S.OptionsBehavior();
  const ThxSpreadSheetOptionsView& view = S.OptionsView();
  const ThxSpreadSheetFontHandle* font = S.CellStyles().Fonts().DefaultFont();
  return QStringLiteral("protected %1 structure %2 hash %3 | calc %4 iterate %5 x%6 | dates %7 r1c1 %8 grid %9 %10 "
                        "headers %11 formulas %12 zeros %13 scroll %14 %15 tabs %16 | font %17 %18 palette %19 | names %20 password %21")
    .arg(protection.Protected())
    .arg(protection.AllowChangeStructure())
    .arg(bool(protection.ProtectionInfo()))
    .arg(behavior.AutomaticCalculation())
    .arg(behavior.IterativeCalculation())
    .arg(behavior.IterativeCalculationMaxCount())
    .arg(int(view.DateTimeSystem()))
    .arg(view.R1C1Reference())
    .arg(view.GridLines())
    .arg(qint64(view.GridLineColor()))
    .arg(view.Headers())
    .arg(view.ShowFormulas())
    .arg(view.ZeroValues())
    .arg(view.HorizontalScrollBar())
    .arg(view.VerticalScrollBar())
    .arg(view.SheetTabs())
    .arg(font->Name())
    .arg(font->Size())
    .arg(S.CellStyles().Palette().size())
    .arg(S.DefinedNames().Count())
    .arg(S.Password().isEmpty() ? QStringLiteral("none") : QStringLiteral("set"));
}

// The sheet tabs' New button.
ThxSpreadSheetPageControlCellViewInfo* NewSheetButton(ThxSpreadSheetControlWidget& AWidget)
{
  ThxSpreadSheetPageControl& tabs = AWidget.PageControl();
  for (int i = 0; i < tabs.Cells().Count(); ++i) {
    auto* cell = static_cast<ThxSpreadSheetPageControlCellViewInfo*>(tabs.Cells().Item(i));
    if (cell->Kind() == ThxSpreadSheetPageControlCellViewInfo::kButton && cell->ButtonType == sspcbNew) return cell;
  }
  return nullptr;
}

class OpenedWorkbooks : public ::testing::Test {
protected:
  OpenedWorkbooks() : Window(CommandLine()) { Window.show(); }

  void Open(const QString& AFileName)
  {
    Prompts.FileNames.push_back(AFileName);
    Window.actOpen->trigger();
  }
  void SaveAs(const QString& AFileName)
  {
    Prompts.FileNames.push_back(AFileName);
    Window.actSave->trigger();
  }

  ThxTemporaryHome Home;
  ThxScriptedUserPrompts Prompts;
  QTemporaryDir Dir;
  TSpreadSheetRLForm Window;
};

}  // namespace

TEST_F(OpenedWorkbooks, AFileOpensAsInANewWindowWhateverWasOpenBefore)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  const QString data = SourceDir() + QStringLiteral("/tests/data/");
  // A structure-protected workbook with a password hash; one with the 1904 date system, its own
  // palette and Verdana for its default font.
  const QString protectedBook = corpus + QStringLiteral("/xlsx-poi/CVLKRA-KYC_Download_File_Structure_V3.1.xlsx");
  const QStringList previous = {protectedBook, corpus + QStringLiteral("/xls-poi/atp.xls")};
  const QStringList next = {
    data + QStringLiteral("csv/apostrophe_text.csv"),
    data + QStringLiteral("ods/workbook.ods"),
    corpus + QStringLiteral("/xls-poi/SimpleMultiCell.xls"),
    data + QStringLiteral("xmlss/office_export.xml"),
  };
  for (const QString& file : next) {
    QString fresh;
    {
      TSpreadSheetRLForm window(CommandLine());
      window.SpreadSheet().LoadFromFile(file);
      fresh = WorkbookSettings(window.SpreadSheet());
    }
    for (const QString& before : previous) {
      SCOPED_TRACE((QFileInfo(before).fileName() + QStringLiteral(", then ") + QFileInfo(file).fileName()).toStdString());
      Open(before);
      ASSERT_EQ(Window.SpreadSheet().OptionsProtection().Protected(), before == protectedBook);
      Open(file);
      ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
      EXPECT_EQ(WorkbookSettings(Window.SpreadSheet()), fresh);
      if (before != protectedBook) continue;

      // Sheets can be added again, and the saves carry no protection: reopened they are open.
      Window.hxSpreadSheet1->UpdateGeometry();
      ThxSpreadSheetPageControlCellViewInfo* button = NewSheetButton(*Window.hxSpreadSheet1);
      ASSERT_NE(button, nullptr);
      const int sheets = Window.SpreadSheet().SheetCount();
      const TRect b = button->BoundsRaw();
      QTest::mouseClick(Window.hxSpreadSheet1, Qt::LeftButton, {}, QPoint((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2));
      EXPECT_EQ(Window.SpreadSheet().SheetCount(), sheets + 1);
      for (const char* extension : {"xlsx", "xls"}) {
        const QString saved = Dir.filePath(QStringLiteral("saved.") + QLatin1String(extension));
        SaveAs(saved);
        auto again = ThxCustomSpreadSheet::Create<ThxSpreadSheet>();
        again->LoadFromFile(saved);
        EXPECT_FALSE(again->OptionsProtection().Protected()) << extension;
        EXPECT_FALSE(again->OptionsProtection().ProtectionInfo()) << extension;
      }
      // (An encrypted XLS is one xlrd refuses.)
      const std::optional<QString> peer =
        RunPythonOnFile(QStringLiteral("xlrd"), QStringLiteral("print(xlrd.open_workbook(sys.argv[1]).nsheets)"),
                        FileBytes(Dir.filePath(QStringLiteral("saved.xls"))), QStringLiteral("xls"));
      if (peer) EXPECT_EQ(peer->trimmed(), QString::number(sheets + 1));
    }
  }
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
}

TEST_F(OpenedWorkbooks, AFileThatDoesNotOpenLeavesTheWorkbookAsItWas)
{
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) HX_SKIP_MISSING("no corpus");
  // Refused by the reader once it has begun (a workbook of an older version).
  const QString broken = corpus + QStringLiteral("/xls-excel/biff4_no_format_no_window2.xls");
  for (const QString& before : {corpus + QStringLiteral("/xlsx-poi/CVLKRA-KYC_Download_File_Structure_V3.1.xlsx"),
                                corpus + QStringLiteral("/xls-poi/atp.xls")}) {
    SCOPED_TRACE(QFileInfo(before).fileName().toStdString());
    Open(before);
    const QString settings = WorkbookSettings(Window.SpreadSheet());
    const int sheets = Window.SpreadSheet().SheetCount();
    Prompts.Errors.clear();
    Open(broken);
    EXPECT_EQ(Prompts.Errors.size(), 1);
    EXPECT_EQ(Window.SpreadSheet().SheetCount(), sheets);
    EXPECT_EQ(WorkbookSettings(Window.SpreadSheet()), settings);
  }
}

TEST_F(OpenedWorkbooks, TheTextsOfAWorkbookThatGoesStayWithWhoeverHoldsThem)
{
  // Distinct texts, texts that repeat down a column and numbers; more rows than the texts of a
  // sheet that goes are released at a time.
  const int rows = 3000;
  QByteArray csv;
  for (int i = 0; i < rows; ++i)
    csv += "text " + QByteArray::number(i) + ",kind " + QByteArray::number(i % 5) + "," + QByteArray::number(i) + "\n";
  const QString big = Dir.filePath(QStringLiteral("texts.csv"));
  WriteFile(big, csv);
  const QString small = Dir.filePath(QStringLiteral("small.csv"));
  WriteFile(small, "x\ny\n");

  Open(big);
  ThxCustomSpreadSheet& workbook = Window.SpreadSheet();
  ASSERT_EQ(workbook.StringTable().UniqueCount(), rows + 5);
  // What callers took from the cells: copies of their texts and a string object itself.
  QStringList texts, shown;
  const ThxSpreadSheetTableView* sheet = workbook.ActiveSheetAsTable();
  for (int i = 0; i < rows; ++i) {
    texts << sheet->GetCell(i, 0)->AsString();
    shown << sheet->GetCell(i, 1)->DisplayText();
  }
  Ref<ThxSpreadSheetSharedString> held(sheet->GetCell(7, 0)->AsSharedString());
  ASSERT_TRUE(held);

  Open(small);
  ASSERT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'\n').toStdString();
  sheet = workbook.ActiveSheetAsTable();
  EXPECT_EQ(sheet->GetCell(0, 0)->AsString(), u"x");
  EXPECT_EQ(sheet->GetCell(1, 0)->AsString(), u"y");
  EXPECT_EQ(sheet->GetCell(0, 1), nullptr);
  // Every text of the workbook that went is gone from the table but the one still held.
  EXPECT_EQ(workbook.StringTable().UniqueCount(), 3);
  for (int i = 0; i < rows; ++i) {
    ASSERT_EQ(texts[i], QStringLiteral("text %1").arg(i));
    ASSERT_EQ(shown[i], QStringLiteral("kind %1").arg(i % 5));
  }
  EXPECT_EQ(held->Value(), u"text 7");
  EXPECT_EQ(held->RefCount(), 1);
  held = nullptr;
  EXPECT_EQ(workbook.StringTable().UniqueCount(), 2);

  // A string held past its window's end lives on by itself.
  {
    TSpreadSheetRLForm other(CommandLine());
    other.SpreadSheet().LoadFromFile(big);
    held = Ref<ThxSpreadSheetSharedString>(other.SpreadSheet().ActiveSheetAsTable()->GetCell(rows - 1, 0)->AsSharedString());
  }
  EXPECT_EQ(held->Value(), QStringLiteral("text %1").arg(rows - 1));
  EXPECT_EQ(held->Pool(), nullptr);
}
