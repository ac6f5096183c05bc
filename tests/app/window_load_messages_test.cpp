// What the window tells after opening a file: one warning that lists what the load dropped or cut
// (counted by kind, the first cells or parts named), the workbook there all the same; and a file
// that a reader could not take whole still opens rather than leaving an empty workbook unexplained.
#include "tests/app/app_test_support.h"

#include "spreadsheet/core/model/cells/spreadsheet_cells.h"
#include "spreadsheet/core/model/sheet/spreadsheet_table_view.h"
#include "spreadsheet/core/model/workbook/spreadsheet_control.h"

#include <QAction>

#include <functional>

namespace {

class WindowLoadMessages : public ::testing::Test {
protected:
  WindowLoadMessages() : Window(CommandLine()) {}

  void Open(const QString& AFileName)
  {
    Prompts.Errors.clear();
    Prompts.Warnings.clear();
    Prompts.FileNames.push_back(AFileName);
    Window.actOpen->trigger();
  }
  ThxSpreadSheetTableView* Sheet(const QString& ACaption) const
  {
    return dynamic_cast<ThxSpreadSheetTableView*>(Window.SpreadSheet().GetSheetByName(ACaption));
  }
  // The text a cell shows ("" for none).
  QString Shown(const QString& ASheet, int ARow, int AColumn) const
  {
    ThxSpreadSheetTableView* sheet = Sheet(ASheet);
    ThxSpreadSheetCell* cell = sheet ? sheet->GetCell(ARow, AColumn) : nullptr;
    return cell ? cell->AsString() : QString();
  }

  ThxTemporaryHome Home;
  ThxScriptedUserPrompts Prompts;
  QTemporaryDir Dir;
  TSpreadSheetRLForm Window;
};

QString PeerFile(const char* APath) { return SourceDir() + QStringLiteral("/tests/data/") + QString::fromLatin1(APath); }

}  // namespace

TEST_F(WindowLoadMessages, AFileWithWarningsOpensAndOneMessageSaysWhatWasLeftOut)
{
  // Made by hand where no peer's file shows it: a CSV line one column wider than a sheet, and an
  // XML Spreadsheet whose formulas are over the limits (a stored value) or do not parse (none).
  const QString wideCsv = Dir.filePath(QStringLiteral("wide.csv"));
  WriteFile(wideCsv, "first" + QByteArray(",x").repeated(16384) + "\nsecond\n");
  const QString xmlss = Dir.filePath(QStringLiteral("limits.xml"));
  const QByteArray deep = QByteArray("ABS(").repeated(65) + "-3" + QByteArray(65, ')');
  WriteFile(xmlss, "<?xml version=\"1.0\"?><?mso-application progid=\"Excel.Sheet\"?>"
                   "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                   "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"Deep\"><Table><Row>"
                   "<Cell ss:Formula=\"=" + deep + "\"><Data ss:Type=\"Number\">3</Data></Cell>"
                   "<Cell ss:Formula=\"=1+*2\"/><Cell><Data ss:Type=\"Number\">7</Data></Cell></Row></Table></Worksheet></Workbook>");
  const QString corpus = CorpusDir();
  const struct {
    const char* Name;
    QString File;
    QStringList Told;                    // in the one warning; empty: no warning
    std::function<void()> CheckWorkbook;  // what the user sees of the workbook
  } cases[] = {
    {"a CSV cut at the sheet's last column", wideCsv,
     {QStringLiteral("more than 1048576 rows or 16384 columns; the values beyond them were not loaded")},
     [&] { EXPECT_EQ(Shown(QStringLiteral("Sheet1"), 1, 0), QStringLiteral("second")); }},
    // openpyxl stores no results: formulas over a table or a name defined on one, and formulas
    // nested deeper than the engine takes show #NAME?, each told, and the rest computes.
    {"formulas openpyxl wrote without results", PeerFile("xlsx_peers/openpyxl_unreadable_formulas.xlsx"),
     {QStringLiteral("- The formula of 'Data'!D1 cannot be read (=SUM(Sales[Qty])); the cell shows #NAME?"),
      QStringLiteral("  The formula of 'Data'!D2 cannot be read (=Sales[[#Headers],[Qty]]); the cell shows #NAME?"),
      QStringLiteral("  The formula of 'Data'!D3 cannot be read (=ROWS(Sales)); the cell shows #NAME?"),
      QStringLiteral("  and 5 more like these (8 in all)"), QStringLiteral("The defined name \"SalesQty\" was not loaded: The \"=Sales[Qty]\" reference")},
     [&] {
       for (int row : {0, 1, 2, 3, 4, 5, 6, 7}) EXPECT_EQ(Shown(QStringLiteral("Data"), row, 3), QStringLiteral("#NAME?")) << row;
       EXPECT_EQ(Shown(QStringLiteral("Data"), 0, 4), QStringLiteral("8"));
     }},
    {"a chart in an Excel workbook", corpus + QStringLiteral("/xlsx-excel/chart_area01.xlsx"),
     {QStringLiteral("The chart \"Chart 1\" on the \"Sheet1\" sheet was not loaded; saving the workbook drops it")},
     [&] { EXPECT_EQ(Shown(QStringLiteral("Sheet1"), 0, 0), QStringLiteral("1")); }},
    {"two charts in an Excel 97-2003 workbook", corpus + QStringLiteral("/xls-poi/WithTwoCharts.xls"),
     {QStringLiteral("- A chart on the \"Sheet2\" sheet was not loaded; saving the workbook drops it\n"
                     "  A chart on the \"Sheet3\" sheet was not loaded")},
     [&] { EXPECT_EQ(Window.SpreadSheet().SheetCount(), 3); }},
    {"a chart in a LibreOffice workbook", PeerFile("ods/lo/partial/chart_bar01.ods"),
     {QStringLiteral("- Charts and embedded objects were not loaded")}, [&] { EXPECT_EQ(Shown(QStringLiteral("Sheet1"), 1, 0), QStringLiteral("2")); }},
    {"formulas over the XML Spreadsheet limits", xmlss,
     {QStringLiteral("- The formula of 'Deep'!A1 is too long or nested too deeply (=ABS(ABS("),
      QStringLiteral("the cell keeps its stored value"), QStringLiteral("- The formula of 'Deep'!B1 cannot be read (=1+*2); the cell shows #NAME?")},
     [&] {
       EXPECT_EQ(Shown(QStringLiteral("Deep"), 0, 0), QStringLiteral("3"));
       EXPECT_EQ(Shown(QStringLiteral("Deep"), 0, 2), QStringLiteral("7"));
     }},
    // openpyxl's workbook without its theme part: the default theme's colours.
    {"an XLSX without its theme", PeerFile("xlsx_peers/openpyxl_theme_missing.xlsx"),
     {QStringLiteral("- The package has no \"xl/theme/theme1.xml\" part; it was not read")},
     [&] { EXPECT_EQ(Shown(QStringLiteral("Data"), 0, 1), QStringLiteral("42")); }},
    {"numbers beyond a double in an XLSX", PeerFile("xlsx_peers/openpyxl_numbers_beyond_range.xlsx"),
     {QStringLiteral("- The number in 'Numbers'!A1 is too large (1e999); the cell shows #NUM!"), QStringLiteral("(-1E400)")},
     [&] {
       EXPECT_EQ(Shown(QStringLiteral("Numbers"), 0, 0), QStringLiteral("#NUM!"));
       EXPECT_EQ(Shown(QStringLiteral("Numbers"), 0, 1), QStringLiteral("8"));
     }},
    {"a file with nothing to tell", PeerFile("xlsx_peers/openpyxl_texts.xlsx"), {}, [] {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (!QFile::exists(c.File)) {
      ADD_FAILURE() << "missing " << c.File.toStdString() << " (the corpus is needed beside the checkout)";
      continue;
    }
    Open(c.File);
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'|').toStdString();
    ASSERT_EQ(Prompts.Warnings.size(), c.Told.isEmpty() ? 0 : 1) << Prompts.Warnings.join(u'|').toStdString();
    for (const QString& told : c.Told)
      EXPECT_TRUE(Prompts.Warnings[0].contains(told)) << told.toStdString() << "\nin\n" << Prompts.Warnings[0].toStdString();
    c.CheckWorkbook();
  }
}

TEST_F(WindowLoadMessages, TablesOfAnExcelWorkbookAreToldAndTheirFormulasKeepTheirValues)
{
  if (CorpusDir().isEmpty()) HX_SKIP_MISSING("the corpus is not here");
  // Apache POI's file: every formula over a table keeps the value Excel stored with it.
  Open(CorpusDir() + QStringLiteral("/xlsx-poi/StructuredReferences.xlsx"));
  EXPECT_TRUE(Prompts.Errors.isEmpty());
  ASSERT_EQ(Prompts.Warnings.size(), 1);
  const QString& told = Prompts.Warnings[0];
  EXPECT_TRUE(told.startsWith(QStringLiteral("The file was opened, but not all of it could be loaded:\n"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("Tables were not loaded"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("(=\\_Prime.1[Name]); the cell keeps its stored value"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("(9 in all)"))) << told.toStdString();
  EXPECT_EQ(Window.SpreadSheet().SheetCount(), 2);
}

TEST_F(WindowLoadMessages, FormulasOverTwoSheetsOfOneOtherWorkbookOpen)
{
  // LibreOffice keeps the two sheets it read from the other workbook as tables whose long names
  // shrink to one sheet name: the workbook opens (it was refused, and without a word).
  Open(PeerFile("ods/lo/partial/external_two_sheets_of_one_book.ods"));
  EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'|').toStdString();
  ASSERT_TRUE(Sheet(QStringLiteral("Summary")));
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 2; ++column) {
      ThxSpreadSheetCell* cell = Sheet(QStringLiteral("Summary"))->GetCell(row, column);
      EXPECT_TRUE(cell && cell->IsFormula()) << row << ' ' << column;
    }
  EXPECT_LE(Prompts.Warnings.size(), 1);
}

TEST_F(WindowLoadMessages, OpenDocumentFilesPeersOpenOpenHereWithWhatWasLeftOutTold)
{
  const struct {
    const char* Name;
    const char* File;
    QStringList Told;  // in the one warning; empty: no warning
    QString A1;        // what the first sheet's A1 shows
  } cases[] = {
    {"twelve sheets ending in a styled run of every row", "ods/styled_row_runs.ods", {}, QStringLiteral("1")},
    {"a package without its mimetype member", "ods/no_mimetype.ods", {}, QStringLiteral("manifest")},
    {"damaged metadata and settings", "ods/damaged_meta_settings.ods",
     {QStringLiteral("The \"settings.xml\" part is damaged and was left out"), QStringLiteral("The \"meta.xml\" part is damaged and was left out")},
     QStringLiteral("cells")},
    {"no styles part", "ods/no_styles.ods", {QStringLiteral("The document has no \"styles.xml\" part; its cells take the default styles")},
     QStringLiteral("plain")},
    {"numbers past the largest double", "ods/huge_numbers.ods",
     {QStringLiteral("The number \"1e999\" of the cell 'Sheet1'!A1 is beyond the range of numbers; the cell shows #NUM!")}, QStringLiteral("#NUM!")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Open(PeerFile(c.File));
    EXPECT_TRUE(Prompts.Errors.isEmpty()) << Prompts.Errors.join(u'|').toStdString();
    // Each case is told apart: one that fails does not hide the next.
    EXPECT_EQ(Prompts.Warnings.size(), c.Told.isEmpty() ? 0 : 1) << Prompts.Warnings.join(u'|').toStdString();
    for (const QString& told : c.Told)
      EXPECT_TRUE(Prompts.Warnings.join(u'|').contains(told)) << told.toStdString() << "\nin\n" << Prompts.Warnings.join(u'|').toStdString();
    auto* sheet = dynamic_cast<ThxSpreadSheetTableView*>(Window.SpreadSheet().Sheet(0));
    ThxSpreadSheetCell* cell = sheet ? sheet->GetCell(0, 0) : nullptr;
    EXPECT_EQ(cell ? cell->DisplayText() : QString(), c.A1);
  }
}
